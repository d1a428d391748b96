/*
 * Exercises the tagged text reader, from single entries up to whole trees, and the writer that
 * turns a tree back into text. Entry tests feed one text through a string stream, through PieceBuf
 * in pieces of several sizes and through ZtISStream, and require the same list of entries from
 * each. Tree tests read text into a ZtTaggedBlock, change it by dotted paths, then check lookups,
 * counts or the written text. Errors from tree operations are looked for in ZtGlobalStatus(),
 * which outlives a test, so tests that check it clear it first. The entry functions report to a
 * ZtStatusChain handed to them instead.
 */
#include "ZtTaggedBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <istream>
#include <streambuf>
#include <sstream>
#include <string>
#include <vector>

#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlockWriter.h"

namespace {

// Every entry of the text as "tag=value" (value lines) or "tag{value}" (blocks), one per
// element; a failure ends the list with "ERROR: <newest message>".
std::vector<std::string> readEntriesFrom(std::istream& in)
{
    std::vector<std::string> out;
    ZtStatusChain status;
    // The bound turns a reader that stops advancing into a test failure instead of an endless
    // loop. No text given to this helper may hold 100 entries or more.
    for (int guard = 0; guard < 100; ++guard) {
        // Fresh strings on each round let the check at the end of input see whether the reader
        // wrote to tag.
        ZtStr tag, value;
        bool isValue = false;
        if (!ZtReadTaggedEntry(in, tag, value, &isValue, status)) {
            out.push_back(std::string("ERROR: ") + status.latest()->message().chars());
            return out;
        }
        // A true result covers both an entry and the end of input, so the stream state has to tell
        // them apart. This relies on eof staying unset while a last entry without a line feed,
        // such as "B: 2", is delivered; otherwise that entry would be lost here.
        if (in.eof() || in.bad()) {
            EXPECT_TRUE(tag.isNull());
            return out;
        }
        out.push_back(std::string(tag.chars()) + (isValue ? "=" : "{") + value.chars() +
                      (isValue ? "" : "}"));
    }
    ADD_FAILURE() << "no end of input";
    return out;
}

// Hands out the text one character per call, with no get area (what an unbuffered
// device gives), or in get areas of a few characters at a time. Like a file buffer, each
// piece is copied into the same window, so that nothing read from an earlier piece
// survives a refill.
class PieceBuf : public std::streambuf
{
public:
    // A piece of 0 selects the mode without a get area. The window still gets one character then,
    // though it goes unused.
    PieceBuf(const std::string& text, size_t piece)
        : text_(text), piece_(piece), at_(0), window_(piece ? piece : 1)
    {
    }

protected:
    // In the mode without a get area this only peeks: at_ stays put, so repeated calls give the
    // same character until uflow takes it.
    int_type underflow() override
    {
        if (piece_ == 0)
            return at_ < text_.size() ? traits_type::to_int_type(text_[at_]) : traits_type::eof();
        // Characters remain in the window, so no refill is due and at_ must not move.
        if (gptr() != egptr())
            return traits_type::to_int_type(*gptr());
        if (at_ >= text_.size())
            return traits_type::eof();
        // The last piece may be shorter: a text of 20 characters in pieces of 16 arrives as 16 and
        // then 4.
        size_t n = std::min(piece_, text_.size() - at_);
        // Overwriting the whole window makes a pointer kept into an earlier piece see '@' instead
        // of text that happens to be still there.
        std::fill(window_.begin(), window_.end(), '@');
        std::copy(text_.begin() + static_cast<long>(at_), text_.begin() + static_cast<long>(at_ + n),
                  window_.begin());
        char* start = window_.data();
        // The get area ends after the n characters copied, so the '@' filling behind a short last
        // piece is not read as input.
        setg(start, start, start + n);
        at_ += n;
        return traits_type::to_int_type(*gptr());
    }
    // The inherited uflow takes its character by advancing the get pointer after underflow, which
    // cannot work without a get area. For a piece of 0 this override therefore moves at_ itself.
    int_type uflow() override
    {
        if (piece_ != 0)
            return std::streambuf::uflow();
        return at_ < text_.size() ? traits_type::to_int_type(text_[at_++]) : traits_type::eof();
    }

private:
    std::string text_;
    size_t piece_;
    // Offset of the next character to hand out without a get area, or of the next one to copy into
    // the window. In the second case it runs ahead of what the reader has consumed.
    size_t at_;
    std::vector<char> window_;
};

// The result from a string stream is the reference that the other sources are measured against.
std::vector<std::string> readEntries(const std::string& text)
{
    std::istringstream in(text);
    return readEntriesFrom(in);
}

// The entries read through an unbuffered source, sources in pieces of a few characters
// (lines and line breaks split at refills) and a text held in memory must all be those
// of the string stream.
void expectAllSourcesAlike(const std::string& text, const std::string& name)
{
    std::vector<std::string> expected = readEntries(text);
    // Pieces of 16 and 17 put their first refill one character apart, so a line break falling on
    // the edge of one lies inside the other. Pieces of 3 split nearly everything, and 64 holds
    // many of the short texts whole.
    for (size_t piece : {0, 3, 16, 17, 64}) {
        PieceBuf buf(text, piece);
        std::istream in(&buf);
        EXPECT_EQ(readEntriesFrom(in), expected) << name << ", pieces of " << piece;
    }
    // ZtISStream is given a bare pointer without a length, so it has no way to know of text behind
    // a zero byte. Such texts are compared through the other sources only.
    if (text.find('\0') == std::string::npos) {
        ZtISStream in(text.c_str());
        EXPECT_EQ(readEntriesFrom(in), expected) << name << ", in memory";
    }
}

// One input with the list readEntriesFrom must return for it, in that function's "tag=value" and
// "tag{body}" notation. The name only labels failures.
struct EntryCase
{
    const char* name;
    std::string text;
    std::vector<std::string> entries;
};

TEST(ZtReadTaggedEntry, ReadsEntriesAndReportsMalformedOnes)
{
    // Expected bodies show how the reader rewrites them: leading blanks of a line go, a comment
    // line shrinks to its line feed, and a line after a backslash is kept as it stands. So the
    // body "  A: 1\n  # note\n  B {\n    C: 2\n  }\n" comes back as "A: 1\n\nB {\nC: 2\n}\n". A
    // value continued over lines loses the backslash but keeps the line feed, while a body keeps
    // both, because it will be parsed again.
    const std::vector<EntryCase> cases = {
        {"trimmed value", "NAME:  a b  \n", {"NAME=a b"}},
        {"tag trimmed, colon anywhere", "  My Tag : x:y\n", {"My Tag=x:y"}},
        {"empty value", "EMPTY:\n", {"EMPTY="}},
        {"comments and blank lines skipped", "\n   \n# note\n  # more\nA: 1\n\n", {"A=1"}},
        {"hash inside a value is text", "A: 1 # not a comment\n", {"A=1 # not a comment"}},
        {"continuation keeps leading blanks", "V: first\\\n  second\nW: 2\n",
         {"V=first\n  second", "W=2"}},
        {"continuation twice", "V: a\\\nb\\\nc\n", {"V=a\nb\nc"}},
        {"continuation at end of input", "V: a\\\n", {"V=a"}},
        {"last entry without line feed", "A: 1\nB: 2", {"A=1", "B=2"}},
        {"CR LF line ends", "A: 1\r\nB {\r\n  C: 2\r\n}\r\n", {"A=1", "B{C: 2\n}"}},
        {"block with comment on its line", "B { # note\n  C: 1\n}\n", {"B{C: 1\n}"}},
        {"colon before brace is a value", "B: {\n", {"B={"}},
        {"nested body", "P {\n  A: 1\n  # note\n  B {\n    C: 2\n  }\n}\n",
         {"P{A: 1\n\nB {\nC: 2\n}\n}"}},
        {"closing brace with comment", "B {\n  C: 1\n}   # done\nD: 2\n", {"B{C: 1\n}", "D=2"}},
        {"nested closing with comment keeps only the brace", "B {\n X {\n  Y: 1\n } # c\n}\n",
         {"B{X {\nY: 1\n}\n}"}},
        {"closing brace last without line feed", "B {\n  C: 1\n}", {"B{C: 1\n}"}},
        {"empty block", "B {\n}\n", {"B{}"}},
        {"comment-only block is line feeds", "B {\n # a\n\n}\n", {"B{\n\n}"}},
        {"brace followed by text opens nothing", "B {\n  T: {x}\n  U {y\n}\n", {"B{T: {x}\nU {y\n}"}},
        {"brace not first is text", "B {\n  T: a }\n}\n", {"B{T: a }\n}"}},
        {"backslash joins body lines verbatim", "B {\n  E: a\\\n  } b\n}\n", {"B{E: a\\\n  } b\n}"}},
        {"backslash elsewhere is text", "B {\n  E: a\\b {\n  }\n}\n", {"B{E: a\\b {\n}\n}"}},
        {"CR never copied", "B {\n  E: a\rF: b\n}\n", {"B{E: aF: b\n}"}},
        {"missing separator", "  JUNK line\n", {"ERROR: No ':' or '{' following tag 'JUNK line'."}},
        {"text after opening brace", "B {}\n", {"ERROR: Invalid characters trailing '{' for 'B'."}},
        {"text after closing brace", "B {\n  C: 1\n} x\n",
         {"ERROR: Invalid character ('x') trailing '}' for 'B'."}},
        {"unclosed block", "B {\n  C: 1\n",
         {"ERROR: Hit end of file without reading '}' for tag B"}},
        {"unclosed nested block", "B {\n  C {\n  }\n",
         {"ERROR: Hit end of file without reading '}' for tag B"}},
        {"entries before an error are delivered", "A: 1\n?\n", {"A=1", "ERROR: No ':' or '{' following tag '?'."}},
        // Bodies taken as runs of the input, and what breaks a run.
        {"unindented body taken whole", "B {\nA: 1\nC {\nD: 2\n}\n}\nE: 3\n",
         {"B{A: 1\nC {\nD: 2\n}\n}", "E=3"}},
        {"blank lines and tabs in a body", "B {\n\t A: 1\n   \n\n \t\n  C: 2\n}\n",
         {"B{A: 1\n\n\n\nC: 2\n}"}},
        {"CR LF and lone CR in an unindented body", "B {\nA: 1\r\nC: 2\rD: 3\n}\r\n",
         {"B{A: 1\nC: 2D: 3\n}"}},
        {"joined line after a run", "B {\nA: 1\nE: a\\\n  b\nC: 2\n}\n", {"B{A: 1\nE: a\\\n  b\nC: 2\n}"}},
        // The CR ends the first piece of sixteen characters: its LF comes with the next.
        {"CR LF split by a refill after a backslash", "B {\nE: aaaaaaa\\\r\n  b\n}\n",
         {"B{E: aaaaaaa\\\n  b\n}"}},
        {"joined line ended by a CR", "B {\nE: a\\\n  b\r  C: 2\n}\n", {"B{E: a\\\n  bC: 2\n}"}},
        {"indentation of more than sixteen", "B {\n" + std::string(40, ' ') + "A: 1\n" +
                                                  std::string(17, ' ') + "\t}\n",
         {"B{A: 1\n}"}},
        {"blank line of more than sixteen", "B {\n" + std::string(20, ' ') + "\n" +
                                                std::string(16, '\t') + "\n}\n",
         {"B{\n\n}"}},
        {"brace late in a long line", "B {\n  NAME_LONGER_THAN_SIXTEEN {\n  }\n}\n",
         {"B{NAME_LONGER_THAN_SIXTEEN {\n}\n}"}},
        {"brace with text, then one that opens", "B {\n  X {y} and then Z {  # c\n  }\n}\n",
         {"B{X {y} and then Z {  # c\n}\n}"}},
        {"closing brace after long indentation", "B {\n  C {\n" + std::string(30, ' ') + "} # c\n}\n",
         {"B{C {\n}\n}"}},
        {"text after a long-indented closing brace", "B {\n" + std::string(18, ' ') + "}   x\n",
         {"ERROR: Invalid character ('x') trailing '}' for 'B'."}},
        {"colon late in a long tag", "A_TAG_NAME_OVER_SIXTEEN:  v\nB: 1\n",
         {"A_TAG_NAME_OVER_SIXTEEN=v", "B=1"}},
        {"colon before a brace makes a value", "B {: x\n", {"B {=x"}},
        {"white space around value and tag", " \t\v T \f: \t v \r\n", {"T=v"}},
    };
    // The first check pins the string stream's result to the written list; the second only
    // compares sources with one another. Both are needed, since sources could agree on a wrong
    // answer.
    for (const EntryCase& c : cases) {
        EXPECT_EQ(readEntries(c.text), c.entries) << c.name;
        expectAllSourcesAlike(c.text, c.name);
    }
}

TEST(ZtReadTaggedEntry, LinesAtTheLineReadersBlockSizeReadAlikeFromEverySource)
{
    // Head lines around the 255 characters the line reader takes at a time, with a CR at
    // the block's end, a zero byte, and bodies ending in the middle of a buffer.
    std::vector<std::pair<std::string, std::string>> cases;
    for (size_t n : {250, 251, 252, 253, 254, 255, 256, 257, 300, 600}) {
        // Each substr drops as many characters as the text around it adds, so the line before its
        // break has exactly n characters. For n = 255, "A: " and 252 x's make 255, and so do two
        // blanks, 251 x's and " {" in the block head.
        std::string x(n, 'x');
        cases.push_back({"value line " + std::to_string(n), "A: " + x.substr(3) + "\nB: 1\n"});
        cases.push_back({"CR at " + std::to_string(n), "A: " + x.substr(3) + "\r\nB: 1\n"});
        cases.push_back({"blanks " + std::to_string(n), std::string(n, ' ') + "A: 1\n"});
        cases.push_back({"block head " + std::to_string(n),
                         "  " + x.substr(4) + " {\n  C: 1\n}\nD: 2"});
        cases.push_back({"lone CR " + std::to_string(n), "A: " + x.substr(3) + "\rB: 1\n"});
    }
    // The length is passed explicitly because building a string from the literal alone would stop
    // at the zero byte. It counts 7 characters for the first line and 5 for the second.
    cases.push_back({"zero byte in a line", std::string("A: a\0b\nB: 2\n", 12)});
    cases.push_back({"zero byte in a body", std::string("B {\n C: a\0b\n}\n", 14)});
    cases.push_back({"only CRs", "A: 1\rB {\rC: 2\r}\r"});
    cases.push_back({"leading tab and form feed", "\t\fA: 1\n\v\n"});
    // No expected entries are written down for these texts: what the string stream gives is the
    // reference, so only differences between sources fail.
    for (const auto& c : cases)
        expectAllSourcesAlike(c.second, c.first);
}

TEST(ZtReadTaggedEntry, RepeatedShortEntriesAreIndependentStrings)
{
    // The same tag and value again and again: changing one entry's strings leaves the
    // others (and what later reads give) as they were read.
    std::istringstream in("NAME: a\nNAME: a\nNAME: b\nNAME: a\n");
    ZtStatusChain status;
    std::vector<ZtStr> tags, values;
    ZtStr tag, value;
    bool isValue = false;
    // tag and value are reused for all the reads, and the vectors take copies of them. A change to
    // a stored copy must therefore reach neither these two variables nor whatever the reader hands
    // out next.
    while (ZtNextEntry(in, tag, value, isValue, status) == ZtEntryResult::Entry) {
        tags.push_back(tag);
        values.push_back(value);
        // Only the first pair is changed, right after it was read, so that three more reads, two
        // of them with the same text, follow the change.
        if (values.size() == 1) {
            tags.back().append("_changed");
            values.back().toUpper();
        }
    }
    ASSERT_EQ(4u, values.size());
    EXPECT_STREQ("NAME_changed", tags[0].chars());
    EXPECT_STREQ("A", values[0].chars());
    // Index 2 is the one entry whose value was b in the input. The others must still read "a"
    // although the first copy was turned into "A".
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_STREQ("NAME", tags[i].chars()) << i;
        EXPECT_STREQ(i == 2 ? "b" : "a", values[i].chars()) << i;
    }
}

TEST(ZtReadTaggedEntry, EndOfInputLeavesTagAndValueAlone)
{
    std::istringstream in("# only a comment\n");
    ZtStatusChain status;
    // Recognisable contents, unlike empty strings, would show if the call cleared or overwrote
    // them.
    ZtStr tag("keep"), value("this");
    bool isValue = true;
    // The comment is skipped and the end reached without an entry. That counts as success, so a
    // caller has to look at eof before using tag and value.
    EXPECT_TRUE(ZtReadTaggedEntry(in, tag, value, &isValue, status));
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(tag, "keep");
    EXPECT_EQ(value, "this");
    EXPECT_FALSE(status.hasMessages());
    // A null flag pointer is allowed.
    std::istringstream in2("A: 1\n");
    EXPECT_TRUE(ZtReadTaggedEntry(in2, tag, value, nullptr, status));
    EXPECT_EQ(value, "1");
}

TEST(ZtReadTaggedEntry, StreamStateAtTheEndIsTheLineReaders)
{
    // Whatever the last entry, the call that finds the end leaves end of file and fail.
    const std::ios::iostate atEnd = std::ios::eofbit | std::ios::failbit;
    for (const char* text : {"", "A: 1\n", "# c\n\n", "A: 1", "B {\n}\n", "B {\n}", "V: a\\\n"}) {
        // The pieces cover no get area, a refill every few characters and, with 1000, a single
        // window holding the whole text.
        for (size_t piece : {0, 3, 1000}) {
            PieceBuf buf(text, piece);
            std::istream in(&buf);
            ZtStatusChain status;
            // The loop ends as soon as the state is no longer good. For "A: 1" the first call must
            // leave the stream good and the second must set both bits; a reader that set eof alone
            // along with the entry would stop the loop early and fail the comparison below.
            for (int guard = 0; guard < 10 && in.good(); ++guard) {
                ZtStr tag, value;
                ASSERT_TRUE(ZtReadTaggedEntry(in, tag, value, nullptr, status)) << text;
            }
            EXPECT_EQ(in.rdstate(), atEnd) << text << ", pieces of " << piece;
            EXPECT_FALSE(status.hasMessages()) << text;
        }
    }
}

TEST(ZtReadTaggedEntry, LongBodiesAndLinesSurviveChunking)
{
    std::string longLine(3000, 'x');
    std::string text = "B {\n";
    std::string expected;
    // The body comes to over 600,000 characters in 200 lines. The expected text lacks only the two
    // leading blanks of each line: "  L0: xxx..." must come back as "L0: xxx...".
    for (int i = 0; i < 200; ++i) {
        text += "  L" + std::to_string(i) + ": " + longLine + "\n";
        expected += "L" + std::to_string(i) + ": " + longLine + "\n";
    }
    text += "}\n";
    std::istringstream in(text);
    ZtStatusChain status;
    ZtStr tag, value;
    ASSERT_TRUE(ZtReadTaggedEntry(in, tag, value, nullptr, status));
    // Building the string from the pointer and the reported length checks that length too, where
    // the pointer alone would stop at the first zero byte.
    EXPECT_EQ(std::string(value.chars(), value.length()), expected);
}

// Every entry of the text at every level, each block's body read again through a stream
// over the value just returned (with its scope, as the section readers do), so that the
// noted block ends are used when shapes are on: "depth:tag=value" and "depth:tag{" ...
// "depth:}" lines, the body's whole text after "{", and the messages at the end.
void readNested(std::istream& in, int depth, ZtStatusChain& status, std::string& out)
{
    // The limit is far higher than in readEntriesFrom because one level may hold thousands of
    // blocks. It applies to each level separately.
    for (int guard = 0; guard < 100000; ++guard) {
        ZtStr tag, value;
        bool isValue = false;
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isValue, status);
        // A malformed entry leaves its mark in the output and then ends this level, like the end
        // of input. The caller's level goes on with its next entry.
        if (next == ZtEntryResult::Malformed)
            out += std::to_string(depth) + ":malformed\n";
        if (next != ZtEntryResult::Entry)
            return;
        out += std::to_string(depth) + ":" + tag.chars() + (isValue ? "=" : "{") +
               std::string(value.chars(), static_cast<size_t>(value.length())) + "\n";
        if (!isValue) {
            // Stream and scope are both given the characters of value, so it must stay alive and
            // unchanged until the body is read. The recursive call has its own tag and value for
            // that reason.
            ZtISStream body(value.chars());
            ZtShapedTextScope shape(body.rdbuf(), value.chars());
            readNested(body, depth + 1, status, out);
            // Written even when the body ended in a malformed entry, so the output shows at which
            // level reading resumed.
            out += std::to_string(depth) + ":}\n";
        }
    }
    ADD_FAILURE() << "no end of input";
}

std::string readAllLevels(const std::string& text, bool shapes)
{
    // The switch is not tied to any object and keeps its setting after the call. It is turned on
    // again below so that later tests do not inherit this run's choice.
    ZtSetBlockShapesEnabled(shapes);
    ZtStatusChain status;
    std::string out;
    std::istringstream in(text);
    readNested(in, 0, status, out);
    // The messages become part of the result, so two runs that give the same entries but report
    // different errors still compare as different.
    std::ostringstream messages;
    status.report(messages);
    ZtSetBlockShapesEnabled(true);
    return out + "--\n" + messages.str();
}

TEST(ZtReadTaggedEntry, NestedBlocksReadAlikeWithNotedEnds)
{
    const std::string deep = "A {\n  B {\n    C {\n      D: 1\n    }\n    E: 2\n  }\n  F {\n  }\n}\nG: 3\n";
    // The texts place braces, comments, continued lines and lone CRs where a noted block end could
    // differ from the one found by scanning. No expected output is written down: reading with
    // shapes off is the reference for reading with them on.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain", deep},
        {"indented with tabs and CRLF", "A {\r\n\tB {\r\n\t\tC: 1\r\n\t}\r\n\t# B {\r\n}\r\n"},
        {"a lone CR joins two lines", "A {\n  B {\n    C: 1\r    D {\n    }\n  }\n}\n"},
        {"a lone CR before a closing brace", "A {\n  B {\n    C: 1\r}\n  }\n}\n"},
        {"an opening line continued", "A {\n  B { # see \\\n  C: 1\n  }\n  }\n}\n"},
        {"a value continued", "A {\n  B {\n    C: one \\\n  two\n  }\n}\n"},
        {"a vertical tab after the brace", "A {\n  B {\v\n    C {\n    }\n  }\n  D: 1\n}\n"},
        {"a value line ending in a brace", "A {\n  B: x {\n    C: 1\n  }\n  D {\n    E: 2\n  }\n}\n"},
        {"a brace in a comment", "A {\n  B { # {\n    C: 1\n  }\n}\n"},
        {"a zero byte", std::string("A {\n  B {\n    C\0: 1\n  }\n}\n", 25)},
        {"an unclosed inner block", "A {\n  B {\n    C {\n  }\n}\n"},
        {"text after an inner brace", "A {\n  B {\n    C: 1\n  } x\n}\n"},
        {"a malformed inner line", "A {\n  B {\n    C\n    D {\n    }\n  }\n}\n"},
        {"empty blocks", "A {\n  B {\n  }\n  C {\n    D {\n    }\n  }\n}\n"},
        {"a long opening line", "A {\n  " + std::string(300, 'L') + " {\n    C: 1\n  }\n}\n"},
        {"a brace line without a line feed", "A {\n  B {\n  }"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAllLevels(c.text, true), readAllLevels(c.text, false)) << c.name;

    // Many sibling blocks, deep nesting, and bodies larger than the gathering buffer keeps.
    std::string big = "TOP {\n";
    // Each BODY adds a name and two further levels. With TOP at depth 0, BODY is at 1, X at 2, Y
    // at 3 and the Z entry at 4.
    for (int i = 0; i < 3000; ++i)
        big += "  BODY {\n    NAME: b" + std::to_string(i) + "\n    X {\n      Y {\n        Z: " +
               std::to_string(i) + "\n      }\n    }\n  }\n";
    big += "}\n";
    const std::string expected = readAllLevels(big, false);
    EXPECT_EQ(readAllLevels(big, true), expected);
    // Two equally truncated results would pass the comparison above. Finding the Z of the last
    // sibling proves that the reference run got through the whole text.
    EXPECT_NE(expected.find("4:Z=2999"), std::string::npos);
}

TEST(ZtFindBlockEnd, FindsTheClosingLineInPlace)
{
    struct Case
    {
        const char* body;
        int closeAt;   // offset of the closing '}', -1 for an error
        int afterAt;   // offset after the closing line
        const char* error;
    };
    // Offsets count from the start of the body. In the first row "  A: 1" takes 0 to 5 and its
    // line feed 6, so the brace is at 7 and the text after its line at 9. In the fourth row the
    // brace at 8 follows a backslash and line feed, belongs to the joined line, and is passed over
    // for the one at 10.
    const std::vector<Case> cases = {
        {"  A: 1\n}\nrest", 7, 9, nullptr},
        {"  X {\n  }\n}", 10, 11, nullptr},
        {"A: 1\r\n} # c\r\nB", 6, 13, nullptr},
        {"  E: a\\\n}\n}\n", 10, 12, nullptr},
        {"A: 1\n", -1, -1, "Hit end of file without reading '}' for tag T"},
        {"} z\n", -1, -1, "Invalid character ('z') trailing '}' for 'T'."},
    };
    for (const Case& c : cases) {
        // ZtFindBlockEnd takes a pointer to modifiable characters, so each body is copied out of
        // its literal first. The returned pointers lie in this copy and are turned into offsets
        // from its start.
        std::string text = c.body;
        ZtStatusChain status;
        std::pair<char*, char*> found = ZtFindBlockEnd(&text[0], ZtStr("T"), status);
        if (!c.error) {
            EXPECT_FALSE(status.hasMessages()) << c.body;
            EXPECT_EQ(found.first - text.data(), c.closeAt) << c.body;
            EXPECT_EQ(found.second - text.data(), c.afterAt) << c.body;
        } else {
            // Equal pointers are the mark of failure. After a success they differ by at least the
            // closing brace itself.
            EXPECT_EQ(found.first, found.second) << c.body;
            ASSERT_TRUE(status.hasMessages()) << c.body;
            EXPECT_EQ(status.latest()->message(), c.error) << c.body;
        }
    }
}

TEST(ZtReportHelpers, WriteTheMessages)
{
    // Both reports go to the same chain, so latest() has to move on to the second message.
    ZtStatusChain status;
    ZtReportMissingTagSeparator(ZtStr("foo bar"), status);
    EXPECT_EQ(status.latest()->message(), "No ':' or '{' following tag 'foo bar'.");
    ZtReportUnclosedBlock(ZtStr("PASS"), status);
    EXPECT_EQ(status.latest()->message(), "Hit end of file without reading '}' for tag PASS");
}

TEST(ZtCharQueue, CollectsAcrossChunks)
{
    ZtCharQueue queue;
    ASSERT_TRUE(queue.isValid());
    EXPECT_EQ(queue.size(), 0u);
    std::string expected;
    // Cycling through the alphabet gives neighbours different letters, so a character lost,
    // doubled or swapped where storage continues shows up in the comparison.
    for (int i = 0; i < 2500; ++i) {
        char c = static_cast<char>('a' + i % 26);
        ASSERT_TRUE(queue.push(c));
        expected += c;
    }
    std::string block(1500, 'Z');
    // Adding a block after 2500 single characters tests that it continues behind them, for 4000
    // characters in all.
    ASSERT_TRUE(queue.push(block.data(), block.size()));
    expected += block;
    ASSERT_EQ(queue.size(), expected.size());
    // copyTo receives only a pointer, so the destination must already have room for size()
    // characters.
    std::string out(queue.size(), '\0');
    queue.copyTo(&out[0]);
    EXPECT_EQ(out, expected);
    // Releasing leaves the queue empty and invalid, which isValid() has to report from then on.
    queue.release();
    EXPECT_FALSE(queue.isValid());
    EXPECT_EQ(queue.size(), 0u);
}

TEST(ZtTaggedPath, SplitsComponents)
{
    struct Case
    {
        const char* component;
        const char* name;
        int occurrence;
    };
    // Trailing digits count from one in the text and from zero in the result: "PASS2" is
    // occurrence 1 of PASS and "PASS10" is occurrence 9. The component stays whole, with
    // occurrence 0, when its digits start with a zero ("PASS0", "A00"), when no name would be left
    // ("123"), or when the number is too large for an int ("B99999999999").
    const std::vector<Case> cases = {
        {"PASS", "PASS", 0},     {"PASS1", "PASS", 0},   {"PASS2", "PASS", 1},
        {"PASS12", "PASS", 11},  {"PASS0", "PASS0", 0},  {"PASS10", "PASS", 9},
        {"123", "123", 0},       {"A00", "A00", 0},      {"B99999999999", "B99999999999", 0},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no row expects, shows whether the call stored an occurrence at
        // all.
        int occurrence = -1;
        EXPECT_EQ(ZtTaggedPathComponent(ZtStr(c.component), &occurrence), c.name) << c.component;
        EXPECT_EQ(occurrence, c.occurrence) << c.component;
    }
    // The parent is what precedes the last dot, so both a path without a dot and one that begins
    // with its only dot have an empty parent.
    EXPECT_EQ(ZtTaggedPathParent(ZtStr("A.B.C")), "A.B");
    EXPECT_EQ(ZtTaggedPathParent(ZtStr("A")), "");
    EXPECT_EQ(ZtTaggedPathParent(ZtStr(".A")), "");
}

// Whatever read reports goes to ZtGlobalStatus() and not to the caller; a test that cares about
// errors must clear that before calling and look at it afterwards. The text is passed as a bare
// pointer and should hold no zero byte.
ZtTaggedBlock readTree(const std::string& text)
{
    ZtTaggedBlock root;
    ZtISStream in(text.c_str());
    root.read(in);
    return root;
}

// With a null indentation the children start in the first column. The root itself gets no line and
// no braces.
std::string writeTree(const ZtTaggedBlock& root)
{
    std::ostringstream out;
    root.write(out, nullptr);
    return out.str();
}

TEST(ZtTaggedBlock, FindEnsureAddCount)
{
    ZtTaggedBlock root;
    ZtTaggedBlock* pass = root.add(ZtStr("PASS"));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(root.childCount(), 1);

    // One PASS exists, so asking for the third creates the second as well. That makes three
    // children, with the returned node last.
    ZtTaggedBlock* third = root.ensure(ZtStr("PASS3"));
    EXPECT_EQ(root.childCount(), 3);
    EXPECT_EQ(third, root.child(2));
    EXPECT_EQ(root.count(ZtStr("PASS")), 3);
    // The number picks the parent: NAME is created below the second PASS, while the first and
    // third stay empty.
    root.setValue(ZtStr("PASS2.NAME"), ZtStr("walk"));
    const ZtTaggedBlock* name = root.find(ZtStr("PASS2.NAME"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->value(), "walk");
    EXPECT_EQ(root.find(ZtStr("PASS2..NAME")), name);   // empty components skipped
    EXPECT_EQ(root.find(ZtStr("PASS4")), nullptr);
    EXPECT_EQ(root.find(ZtStr("")), nullptr);
    EXPECT_EQ(root.find(ZtStr("PASS2.NAME.X")), nullptr);
    EXPECT_EQ(root.count(ZtStr("PASS2.NAME")), 1);
    EXPECT_EQ(root.count(ZtStr("NOPE.NAME")), 0);
    EXPECT_EQ(root.count(ZtStr("")), 0);

    // add takes the last component whole: "KEY2" is a name here.
    ZtTaggedBlock* key = root.add(ZtStr("PASS2.KEY2"));
    EXPECT_EQ(key->name(), "KEY2");
    EXPECT_EQ(root.count(ZtStr("PASS2.KEY2")), 1);
    // ensure creates parents that are missing.
    root.ensure(ZtStr("NEW.DEEP"));
    EXPECT_NE(root.find(ZtStr("NEW.DEEP")), nullptr);
}

TEST(ZtTaggedBlock, SetValueRemoveAndEmptyAncestors)
{
    ZtTaggedBlock root;
    root.setValue(ZtStr("A.B.C"), ZtStr("1"));
    root.setValue(ZtStr("X"), ZtStr("2"));
    ASSERT_NE(root.find(ZtStr("A.B.C")), nullptr);
    // An empty value removes the node instead of storing it. The removal then climbs: B has lost
    // its only child and goes, then A for the same reason, while X keeps the root from being
    // empty.
    root.setValue(ZtStr("A.B.C"), ZtStr(""));
    EXPECT_EQ(root.find(ZtStr("A")), nullptr);   // B and A were left empty
    EXPECT_EQ(root.childCount(), 1);

    // Setting the value a node has leaves its children alone.
    ZtTaggedBlock tree = readTree("B {\n  C: 1\n}\n");
    ZtTaggedBlock* b = tree.find(ZtStr("B"));
    ASSERT_NE(b, nullptr);
    // B is a block and its value is already empty, so this changes nothing. Without that check it
    // would be treated like the removal above and take C with it.
    tree.setValue(ZtStr("B"), ZtStr());
    EXPECT_EQ(b->childCount(), 1);
    // A non-empty value replaces the children.
    tree.setValue(ZtStr("B"), ZtStr("v"));
    EXPECT_EQ(b->childCount(), 0);
    EXPECT_EQ(b->value(), "v");

    tree.setValueFormat(ZtStr("N"), "%d-%s", 7, "x");
    EXPECT_EQ(tree.find(ZtStr("N"))->value(), "7-x");

    ZtTaggedBlock other = readTree("K: 1\nL {\n  M: 2\n}\n");
    // The children of other are copied below COPY. The second call passes a node with a value and
    // no children, and it must replace the former contents completely while the node is still
    // found as COPY.
    tree.setBlock(ZtStr("COPY"), other);
    EXPECT_EQ(tree.find(ZtStr("COPY.L.M"))->value(), "2");
    tree.setBlock(ZtStr("COPY"), *other.find(ZtStr("K")));
    EXPECT_EQ(tree.find(ZtStr("COPY"))->value(), "1");
    EXPECT_EQ(tree.find(ZtStr("COPY"))->childCount(), 0);

    // Removing a child by address; an address that is not a child changes nothing.
    ZtTaggedBlock* n = tree.find(ZtStr("N"));
    int before = tree.childCount();
    ZtTaggedBlock stranger;
    // removeChild takes the pointer by reference and sets it to null once the child is gone, so it
    // needs a variable. For a node that is not a child the pointer must come back untouched.
    ZtTaggedBlock* strangerPtr = &stranger;
    tree.removeChild(strangerPtr);
    EXPECT_EQ(strangerPtr, &stranger);
    tree.removeChild(n);
    EXPECT_EQ(n, nullptr);
    EXPECT_EQ(tree.childCount(), before - 1);
}

TEST(ZtTaggedBlock, CopyEqualityAndCheckWord)
{
    ZtTaggedBlock a = readTree("A: 1\nB {\n  C: 2\n}\n");
    ZtTaggedBlock b(a);
    EXPECT_TRUE(b.isValid());
    EXPECT_TRUE(a == b);
    b.setValue(ZtStr("B.C"), ZtStr("3"));
    EXPECT_EQ(a.find(ZtStr("B.C"))->value(), "2");   // deep copy
    EXPECT_TRUE(a != b);
    b = a;
    EXPECT_TRUE(a == b);
    // Assigning a node's own child to it.
    ZtTaggedBlock* child = b.find(ZtStr("B"));
    // The source lies inside the tree being replaced, so the assignment must not destroy it before
    // it has been copied. Afterwards child points to a node that no longer belongs to b and must
    // not be used.
    b = *child;
    EXPECT_EQ(b.name(), "B");
    EXPECT_EQ(b.find(ZtStr("C"))->value(), "2");
    // Clearing drops the children but keeps the name that came with the assignment.
    b.clear();
    EXPECT_EQ(b.childCount(), 0);
    EXPECT_EQ(b.name(), "B");
}

TEST(ZtTaggedBlock, ReaderDropsEmptyEntriesAndKeepsWhatPrecedesAnError)
{
    ZtGlobalStatus().clear();
    // E, B and C hold nothing and leave no node. In P the line "?" ends the reading of that block,
    // so Q stays and R is not read, but the root carries on behind P's closing brace and still
    // gets Z.
    ZtTaggedBlock tree = readTree("E:\nB {\n}\nC {\n # only\n}\nA: 1\nP {\n  Q: 1\n  ?\n  R: 2\n}\nZ: 3\n");
    EXPECT_EQ(writeTree(tree), "A: 1\nP {\n  Q: 1\n}\nZ: 3\n");
    ASSERT_TRUE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(ZtGlobalStatus().latest()->message(), "No ':' or '{' following tag '?'.");
    ZtGlobalStatus().clear();
}

TEST(ZtTaggedBlock, DeepNestingIsBounded)
{
    ZtGlobalStatus().clear();
    // Far more levels than the reader accepts. L0 to L99 are the 100 permitted ones, so L100 is
    // the first to be refused and is named in the message.
    const int levels = 5000;
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "L" + std::to_string(i) + " {\n";
    text += "V: 1\n";
    for (int i = 0; i < levels; ++i)
        text += "}\n";
    text += "AFTER: 2\n";
    ZtTaggedBlock tree = readTree(text);
    ASSERT_TRUE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(ZtGlobalStatus().latest()->message(),
              "Block 'L100' is nested too deeply (more than 100 levels).");
    // Refusing the inner block must not stop the outer level: the entry behind all the closing
    // braces is still read.
    EXPECT_NE(tree.find(ZtStr("AFTER")), nullptr);
    ZtGlobalStatus().clear();
}

TEST(ZtTaggedBlock, WriteAndReadBackEqual)
{
    ZtTaggedBlock root;
    root.setValue(ZtStr("NAME"), ZtStr("walk cycle"));
    root.setValue(ZtStr("PASS.NAME"), ZtStr("first"));
    root.setValue(ZtStr("PASS2.NAME"), ZtStr("second"));
    // Each line feed inside a value is written with a backslash before it. The lines that follow
    // get no indentation, because the reader keeps their leading blanks and would make added ones
    // part of the value.
    root.setValue(ZtStr("PASS2.EXPR"), ZtStr("a +\n  b\nc"));
    // A backslash at the end of a value would join the next line to it. The writer puts a blank
    // after it, which the reader trims off again.
    root.setValue(ZtStr("PASS2.DEEP.PATH"), ZtStr("C:\\data\\"));
    // Here a backslash precedes the line feed, so two appear in the output: the first belongs to
    // the value and the second marks the continuation.
    root.setValue(ZtStr("PASS2.DEEP.TAIL"), ZtStr("x\\\ny"));
    root.setValue(ZtStr("HASH"), ZtStr("# not a comment"));
    root.setValue(ZtStr("BRACES"), ZtStr("{ }"));
    std::string text = writeTree(root);
    EXPECT_EQ(text,
              "NAME: walk cycle\n"
              "PASS {\n"
              "  NAME: first\n"
              "}\n"
              "PASS {\n"
              "  NAME: second\n"
              "  EXPR: a +\\\n"
              "  b\\\n"
              "c\n"
              "  DEEP {\n"
              "    PATH: C:\\data\\ \n"
              "    TAIL: x\\\\\n"
              "y\n"
              "  }\n"
              "}\n"
              "HASH: # not a comment\n"
              "BRACES: { }\n");
    ZtGlobalStatus().clear();
    ZtTaggedBlock back = readTree(text);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    // The trees are compared, not their texts, so a value that changed on the way out and back is
    // caught. On failure the tree read back is printed.
    EXPECT_TRUE(back == root) << writeTree(back);
}

TEST(ZtTaggedBlock, WriteIndentationAndNullName)
{
    ZtTaggedBlock root;
    root.setValue(ZtStr("A.B"), ZtStr("1"));
    std::ostringstream out;
    // The string's characters are not printed; only its length plays a part. Five characters give
    // four blanks before A, and B one level down gets six.
    ZtStr five("12345");
    root.write(out, &five);
    EXPECT_EQ(out.str(), "    A {\n      B: 1\n    }\n");

    std::ostringstream self;
    // Unlike write, writeSelf includes the node's own name and braces around its children.
    root.find(ZtStr("A"))->writeSelf(self, nullptr);
    EXPECT_EQ(self.str(), "A {\n  B: 1\n}\n");

    std::ostringstream bad;
    // A node without a name has no tag to write, and writeSelf reports that by setting the
    // stream's bad bit.
    ZtTaggedBlock unnamed;
    unnamed.writeSelf(bad, nullptr);
    EXPECT_TRUE(bad.bad());
}

}  // namespace

TEST(ZtTaggedBlock, OccurrenceNumbersDoNotDriveUnboundedAllocation)
{
    ZtGlobalStatus().clear();
    ZtTaggedBlock root;
    // Ensuring an occurrence creates the siblings missing before it, so this number would ask for
    // two billion nodes. The call returns null and must add none of them.
    EXPECT_EQ(nullptr, root.ensure("PASS2000000000"));
    // The bound holds for a number in the middle of a path as well, where add has to create the
    // parents.
    EXPECT_EQ(nullptr, root.add("PASS2000000000.NAME"));
    // setValue hands nothing back to check here, so the unchanged child count and the global
    // status have to show the refusal.
    root.setValue("PASS2000000000", "x");
    EXPECT_EQ(0, root.childCount());
    ASSERT_TRUE(ZtLastStatusIsError());
    EXPECT_STREQ("Occurrence 2000000000 of tag 'PASS' is out of range.",
                 ZtGlobalStatus().latest()->message().chars());
    ZtGlobalStatus().clear();

    // Below the bound the missing siblings are still created.
    ASSERT_NE(nullptr, root.ensure("PASS100"));
    EXPECT_EQ(100, root.count("PASS"));
    EXPECT_FALSE(ZtLastStatusIsError());
}

TEST(ZtTaggedBlock, PathsDoNotMultiplyNewNodesNorNestBeyondTheReader)
{
    std::string deepest;   // MaxReadDepth components
    // Joins MaxReadDepth components with dots. At 100 levels that is 199 characters, and ".B"
    // makes tooDeep 201, one more than the message quotes.
    for (int i = 0; i < ZtTaggedBlock::MaxReadDepth; ++i)
        deepest += i == 0 ? "A" : ".A";
    const std::string tooDeep = deepest + ".B";
    struct Case
    {
        std::string path;
        std::string message;   // the newest message when refused; empty when created
    };
    // The bound is on all the nodes one call would create: A500.B500 needs 500 + 500 = 1000 and
    // passes, while A500.B501 needs 1001 and fails. The message names the component at which the
    // total went over.
    const std::vector<Case> cases = {
        // Each component alone stays below the bound; together they do not.
        {"A500.B501", "Occurrence 501 of tag 'B' is out of range."},
        {"A500.B500", ""},
        {"A1001", "Occurrence 1001 of tag 'A' is out of range."},
        {"A1000", ""},
        // (the path is quoted by its first 200 bytes)
        {tooDeep, "Tag path '" + tooDeep.substr(0, 200) + "...' is nested too deeply (more than 100 levels)."},
        {deepest, ""},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        // A new tree for each row, because nodes left by an earlier path would lower the number
        // that the next one has to create.
        ZtTaggedBlock root;
        ZtTaggedBlock* node = root.ensure(c.path.c_str());
        EXPECT_EQ(c.message.empty(), node != nullptr) << c.path;
        if (c.message.empty()) {
            EXPECT_FALSE(ZtLastStatusIsError()) << c.path;
            continue;
        }
        ASSERT_TRUE(ZtLastStatusIsError()) << c.path;
        EXPECT_EQ(c.message, ZtGlobalStatus().latest()->message().chars()) << c.path;
    }
    ZtGlobalStatus().clear();
}

namespace {

// The child a path of one component names, found by walking the children as a short list.
const ZtTaggedBlock* nthChildNamed(const ZtTaggedBlock& node, const char* name, int occurrence)
{
    // occurrence counts from zero and is lowered only when the name matches, since && skips the
    // decrement otherwise. Among A, B, A with occurrence 1, the first A lowers it to 0, B leaves
    // it alone and the second A is returned.
    for (const ZtTaggedBlock& child : node.children())
        if (child.name() == name && occurrence-- == 0)
            return &child;
    return nullptr;
}

// Every name and occurrence is found and counted as a walk of the list finds them.
void expectFoundAsByWalk(const ZtTaggedBlock& root, const std::string& step)
{
    // "Z" is absent from the tree at first, so names without any child are checked too.
    for (const char* name : {"A", "B", "C", "D", "Z"}) {
        int walked = 0;
        for (const ZtTaggedBlock& child : root.children())
            walked += child.name() == name ? 1 : 0;
        EXPECT_EQ(walked, root.count(name)) << step << ": count of " << name;
        // Going up to 30 passes the last occurrence of a name, where both the walk and find must
        // give null.
        for (int occurrence = 0; occurrence < 30; ++occurrence) {
            // Paths count from one, so occurrence 0 of A is looked up as "A1".
            const std::string path = name + std::to_string(occurrence + 1);
            EXPECT_EQ(nthChildNamed(root, name, occurrence), root.find(path.c_str())) << step << ": " << path;
        }
    }
}

}  // namespace

TEST(ZtTaggedBlock, ManyChildrenAreFoundAsAShortListFindsThem)
{
    ZtGlobalStatus().clear();
    std::string text;
    // Sixty children in turn give 15 of each name, spread evenly, so neighbours never share a
    // name.
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 60; ++i)
        text += std::string(names[i % 4]) + ": " + std::to_string(i) + "\n";
    ZtTaggedBlock root = readTree(text);
    ASSERT_EQ(60, root.childCount());
    expectFoundAsByWalk(root, "read");

    root.setValue("B3", "changed");
    EXPECT_EQ(root.find("B3")->value(), "changed");
    expectFoundAsByWalk(root, "value replaced");
    // Removing the second C moves the later ones up: what was C3 must now be found as C2.
    root.setValue("C2", "");   // from the middle
    expectFoundAsByWalk(root, "middle removed");
    // The child with value 59 is the fifteenth D and also the last of all.
    root.setValue("D15", "");   // the last child
    expectFoundAsByWalk(root, "last removed");
    // Fourteen D's are left, so six are appended to reach the twentieth.
    root.ensure("D20");   // missing siblings appended
    expectFoundAsByWalk(root, "ensured");
    root.add("A");
    expectFoundAsByWalk(root, "added");
    // Renames through the pointers the tree hands out.
    root.child(5)->setName("A");
    expectFoundAsByWalk(root, "renamed");
    *root.child(7) = ZtTaggedBlock(ZtStr("Z"));
    expectFoundAsByWalk(root, "assigned");
    // Positions at the front, twice in a row, and further inside make the children behind each gap
    // shift by different amounts.
    for (int at : {0, 0, 17, 3, 30, 1}) {
        ZtTaggedBlock* gone = root.child(at);
        root.removeChild(gone);
        expectFoundAsByWalk(root, "removed at " + std::to_string(at));
        root.setValue("A", "first A");   // found by index after the removal
        expectFoundAsByWalk(root, "set after removal at " + std::to_string(at));
    }
    // Reading into a tree that already has children appends to them, so "late" becomes the last B.
    ZtISStream more("B: late\nZ: 9\n");
    root.read(more);
    expectFoundAsByWalk(root, "read more");
    ZtTaggedBlock copy(root);
    expectFoundAsByWalk(copy, "copied");
    EXPECT_TRUE(copy == root);
    // Down to a short list again.
    while (root.childCount() > 3) {
        // removeChild clears the pointer it is given, so the last child is fetched anew on each
        // round.
        ZtTaggedBlock* last = root.child(root.childCount() - 1);
        root.removeChild(last);
    }
    expectFoundAsByWalk(root, "short again");
    EXPECT_FALSE(ZtLastStatusIsError());
}

TEST(ZtNextEntryTest, TellsEntryEndAndMalformedApart)
{
    ZtISStream in("A: 1\nB {\n  C: 2\n}\nD: 3");
    ZtStr tag, value;
    bool isValue = false;
    ZtStatusChain chain;
    ASSERT_EQ(ZtNextEntry(in, tag, value, isValue, chain), ZtEntryResult::Entry);
    EXPECT_STREQ(tag.chars(), "A");
    EXPECT_TRUE(isValue);
    ASSERT_EQ(ZtNextEntry(in, tag, value, isValue, chain), ZtEntryResult::Entry);
    EXPECT_STREQ(tag.chars(), "B");
    EXPECT_FALSE(isValue);
    ASSERT_EQ(ZtNextEntry(in, tag, value, isValue, chain), ZtEntryResult::Entry);  // no final line feed
    EXPECT_STREQ(value.chars(), "3");
    // The third entry came without a line feed and was still reported as an entry; only the call
    // after it says End.
    EXPECT_EQ(ZtNextEntry(in, tag, value, isValue, chain), ZtEntryResult::End);
    // ZtNextEntry clears tag at the end, whereas ZtReadTaggedEntry leaves the caller's strings as
    // they were.
    EXPECT_TRUE(tag.isNull());
    EXPECT_FALSE(chain.hasMessages());

    ZtISStream bad("no separator\n");
    // Having no ':' or '{' on the line gives Malformed and adds an error to the chain, which was
    // still empty after the normal end above.
    EXPECT_EQ(ZtNextEntry(bad, tag, value, isValue, chain), ZtEntryResult::Malformed);
    EXPECT_TRUE(chain.lastIsError());
}
