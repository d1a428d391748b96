/*
 * Pins down the tagged text format from both sides: the exact text the writer produces, and which
 * values survive being written and read again. The first tests compare stream output with literal
 * strings. The later ones put a value in a block, read it back with ZtReadTaggedEntry, and require
 * ZtLineCarriesValue to say yes exactly when the same value returns. The helper readBack does that
 * round trip for one of three places: an entry's value, a line of a block, or a word of a block.
 */
#include "ZtTaggedBlockWriter.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtPoint.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "ZtTimecode.h"
#include "ZtTokenReader.h"

namespace {

TEST(ZtTaggedBlockWriter, EntriesJoinLinesWithoutIndentingContinuations)
{
    struct Case
    {
        const char* value;
        int depth;
        const char* expected;
    };
    // Newlines become a backslash and a newline, and empty lines vanish, so "a\n\n\nb\n" gives
    // "a\" followed by "b". Depth indents the tag by two spaces per level but not the
    // continuation: at depth 1 "first\n  second" keeps just its own two spaces before "second". A
    // null value is written like an empty one.
    const std::vector<Case> cases = {
        {"plain", 0, "T: plain\n"},
        {"", 0, "T: \n"},
        {nullptr, 0, "T: \n"},
        {"first\n  second", 1, "  T: first\\\n  second\n"},
        {"a\n\n\nb\n", 0, "T: a\\\nb\n"},
        {"\n\nonly\n", 2, "    T: only\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        ZtTaggedBlockWriter writer(out, c.depth);
        writer.writeEntry(ZtStr("T"), c.value);
        EXPECT_EQ(out.str(), c.expected) << (c.value ? c.value : "(null)");
    }
}

TEST(ZtTaggedBlockWriter, BlocksLinesAndTypedValues)
{
    std::ostringstream out;
    ZtTaggedBlockWriter writer(out);
    // Block lines gain two spaces on top of their own, so "  y" comes out with four, and the empty
    // line is dropped.
    writer.writeBlock(ZtStr("B"), ZtStr("x\n\n  y\n"));
    // Neither a null nor an empty string may add a line: the expected text goes straight from "}"
    // to "OUTER {".
    writer.writeLines(ZtStr());
    writer.writeLines(ZtStr(""));
    writer.openBlock(ZtStr("OUTER"));
    // Coordinates print with six significant digits and no trailing zeros: 0.1234567f becomes
    // 0.123457 and -2.0f becomes -2.
    writer.writePoint(ZtStr("P"), ZtPoint(1.5f, -2.0f, 0.1234567f));
    // The last argument selects the 0x prefix. The stream's number base must be restored
    // afterwards, or the plain 255 written further down would appear as ff.
    writer.writeHex(ZtStr("H"), 255, true);
    writer.writeHex(ZtStr("N"), 0xabcUL, false);
    writer.writeQuoted(ZtStr("Q"), "a\"b\\c");
    writer.closeBlock();
    out << 255;   // left in decimal
    EXPECT_EQ(out.str(),
              "B {\n"
              "  x\n"
              "    y\n"
              "}\n"
              "OUTER {\n"
              "  P: 1.5 -2 0.123457\n"
              "  H: 0xff\n"
              "  N: abc\n"
              "  Q: \"a\\\"b\\\\c\"\n"
              "}\n"
              "255");
}

TEST(ZtTaggedBlockWriter, TimecodeAndPathEntries)
{
    int packed = 0;
    ZtStr expected;
    // The expected text comes from the converter itself, so this checks the tag and line around
    // the timecode, not the timecode's own format.
    ZtTimecodeToString(expected, packed, true);
    std::ostringstream out;
    ZtTaggedBlockWriter writer(out);
    writer.writeTimecode(ZtStr("TC"), packed, true);
    EXPECT_EQ(out.str(), std::string("TC: ") + expected.chars() + "\n");

    std::ostringstream paths;
    ZtTaggedBlockWriter pathWriter(paths);
    pathWriter.writePath(ZtStr("FILE"), ZtStr("/elsewhere/model.mdl"));
    EXPECT_EQ(paths.str(), "FILE: /elsewhere/model.mdl\n");

    // A path below the data directory is written as a reference to its variable.
    ScopedEnv data("ORVAN_DATA_DIR", "/studio/data/");
    // The variable's value ends in a slash, yet the result has exactly one slash between the
    // variable's name and the rest of the path.
    std::ostringstream below;
    ZtTaggedBlockWriter belowWriter(below);
    belowWriter.writePath(ZtStr("FILE"), ZtStr("/studio/data/models/a.mdl"));
    EXPECT_EQ(below.str(), "FILE: $ORVAN_DATA_DIR/models/a.mdl\n");
}

TEST(ZtWriteQuoted, ReadsBackThroughTheQuotedReader)
{
    for (const char* text : {"", "plain", "a\"b", "back\\slash", "\\\"", "end\\", "\"\"\\\\"}) {
        std::ostringstream out;
        ZtWriteQuoted(out, text);
        // The reader consumes what it reads from this string, so an empty remainder proves that
        // the closing quote was found at the very end and not at an escaped one inside.
        ZtStr written(out.str().c_str());
        ZtStr token;
        ZtStatusChain status;
        EXPECT_TRUE(ZtReadQuoted(written, token, status)) << text;
        EXPECT_EQ(token, text) << out.str();
        EXPECT_EQ(written, "") << out.str();
    }
    std::ostringstream null;
    ZtWriteQuoted(null, nullptr);
    EXPECT_EQ(null.str(), "\"\"");
}

// What the reader gives back for the value written at the place inside a block "B":
// the entry's value, or the block's non-empty lines (trimmed) or words; "!" when the
// written text does not read as one block holding one entry.
std::vector<std::string> readBack(const std::string& value, ZtValuePlace place)
{
    std::ostringstream out;
    ZtTaggedBlockWriter writer(out);
    writer.openBlock(ZtStr("B"));
    // The entry is spelled out by hand because writeEntry drops empty lines, which would change
    // values such as "a\n\nb" before the reader saw them. A value ending in a backslash gets a
    // blank after it; otherwise that backslash would join the next line to the value.
    if (place == ZtValuePlace::EntryLine) {
        out << writer.indentation() << "K: ";
        for (char c : value)
            out << (c == '\n' ? "\\\n" : std::string(1, c));
        out << (!value.empty() && value.back() == '\\' ? " \n" : "\n");
    } else {
        out << writer.indentation() << value << '\n';
    }
    writer.closeBlock();
    // A following entry shows whether the block ended where it should: a value that opens or
    // closes a block shifts the end, and NEXT is then not the next tag read.
    out << "NEXT: 1\n";

    const std::vector<std::string> failed = {"!"};
    ZtStatusChain status;
    const std::string written = out.str();
    ZtISStream in(written.c_str());
    ZtStr tag, body;
    bool isValue = true;
    if (!ZtReadTaggedEntry(in, tag, body, &isValue, status) || isValue || tag != "B")
        return failed;
    ZtStr nextTag, nextValue;
    if (!ZtReadTaggedEntry(in, nextTag, nextValue, &isValue, status) || nextTag != "NEXT")
        return failed;
    std::vector<std::string> values;
    if (place == ZtValuePlace::EntryLine) {
        ZtISStream inner(body.chars());
        ZtStr key, read;
        if (!ZtReadTaggedEntry(inner, key, read, &isValue, status) || key != "K" || !isValue)
            return failed;
        // A successful read with a null tag means the input is used up. Anything else means that
        // the value spilled into a second entry.
        ZtStr more, moreValue;
        if (!ZtReadTaggedEntry(inner, more, moreValue, &isValue, status) || !more.isNull())
            return failed;
        values.push_back(read.chars());
        return values;
    }
    // Words also split at blanks, so "two words" comes back as two values and no longer equals the
    // single one written.
    const char* separators = place == ZtValuePlace::ListLine ? "\n" : " \t\r\n";
    std::string text = body.chars();
    size_t start = 0;
    // The last piece has no separator after it, so stop becomes the text's size and start then
    // passes it, ending the loop. An empty piece is dropped by the trimming below.
    while (start <= text.size()) {
        size_t stop = text.find_first_of(separators, start);
        if (stop == std::string::npos)
            stop = text.size();
        std::string piece = text.substr(start, stop - start);
        size_t first = piece.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string::npos)
            values.push_back(piece.substr(first, piece.find_last_not_of(" \t\n\v\f\r") - first + 1));
        start = stop + 1;
    }
    return values;
}

const char* placeName(ZtValuePlace place)
{
    return place == ZtValuePlace::EntryLine ? "entry" : place == ZtValuePlace::ListLine ? "line" : "word";
}

TEST(ZtLineCarriesValue, Cases)
{
    struct Case
    {
        const char* value;
        bool entry, line, word;
    };
    // A leading '#' or '}' is harmless after a key but not at the start of a block's line, so "#1"
    // and "}" suit only an entry. A '{' matters when just blanks or a comment follow it: "a{b" is
    // fine everywhere, "ankle{" nowhere. Outer blanks would be trimmed away, so " lead" fails in
    // all three places.
    const std::vector<Case> cases = {
        {"ankle", true, true, true},
        {"", true, false, false},
        {"two words", true, true, false},
        {"a:b", true, true, true},
        {"a{b", true, true, true},
        {"ankle{", false, false, false},
        {"g_{ ", false, false, false},
        {"x { # note", false, false, false},
        {"#1", true, false, false},
        {"}x", true, false, false},
        {"}", true, false, false},
        {" lead", false, false, false},
        {"trail\t", false, false, false},
        {"line\nfeed", true, false, false},
        {"a\n{", true, false, false},
        {"a\n\nb", true, false, false},
        {"a\n  b", true, false, false},
        {"end\\", true, false, false},
        {"a\\\nb", true, false, false},
        {"cr\rhere", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.entry, ZtLineCarriesValue(ZtStr(c.value), ZtValuePlace::EntryLine)) << c.value;
        EXPECT_EQ(c.line, ZtLineCarriesValue(ZtStr(c.value), ZtValuePlace::ListLine)) << c.value;
        EXPECT_EQ(c.word, ZtLineCarriesValue(ZtStr(c.value), ZtValuePlace::ListWord)) << c.value;
    }
    EXPECT_TRUE(ZtLineCarriesValue(ZtStr(), ZtValuePlace::EntryLine));
    EXPECT_FALSE(ZtLineCarriesValue(ZtStr(), ZtValuePlace::ListLine));
    // The explicit length keeps the zero byte in the string; without it the literal would end at
    // "a", which an entry can carry.
    EXPECT_FALSE(ZtLineCarriesValue(ZtStr("a\0b", 3), ZtValuePlace::EntryLine));
    // The length form looks at every byte, past a zero byte and past the first '{'.
    for (ZtValuePlace place : {ZtValuePlace::EntryLine, ZtValuePlace::ListLine, ZtValuePlace::ListWord}) {
        EXPECT_FALSE(ZtLineCarriesValue("a{b\0c", 5, place)) << placeName(place);
        EXPECT_FALSE(ZtLineCarriesValue("a{b\rc", 5, place)) << placeName(place);
        EXPECT_EQ(place != ZtValuePlace::ListWord, ZtLineCarriesValue("\xe9t\xe9 x", 5, place)) << placeName(place);
    }
    EXPECT_TRUE(ZtLineCarriesValue(nullptr, 0, ZtValuePlace::EntryLine));
}

// Every text of up to five characters from the format's special characters: the
// predicate holds exactly when the written text reads back as the value.
TEST(ZtLineCarriesValue, AgreesWithTheReader)
{
    // An array of single characters has no terminating zero, so sizeof gives exactly the ten
    // letters.
    const char alphabet[] = {'a', ' ', '\t', '\n', '\r', '#', '{', '}', ':', '\\'};
    const int letters = sizeof alphabet;
    for (ZtValuePlace place : {ZtValuePlace::EntryLine, ZtValuePlace::ListLine, ZtValuePlace::ListWord}) {
        for (int length = 1; length <= 5; ++length) {
            int total = 1;
            for (int i = 0; i < length; ++i)
                total *= letters;
            // The digits of n in base ten pick the letters, lowest digit first: with length 2, n =
            // 27 gives '}' and then a tab. Counting to total therefore visits each text of that
            // length once.
            for (int n = 0; n < total; ++n) {
                std::string value;
                for (int i = 0, rest = n; i < length; ++i, rest /= letters)
                    value += alphabet[rest % letters];
                // The failure marker "!" cannot pass for a value here, since '!' is not in the
                // alphabet.
                const bool reads = readBack(value, place) == std::vector<std::string>{value};
                ASSERT_EQ(reads, ZtLineCarriesValue(ZtStr(value.c_str()), place))
                    << placeName(place) << " \"" << value << "\"";
            }
        }
    }
}

// Longer texts, with one special character at every place (so at every place in and
// between the eight-byte steps of the scan), agree with the reader too; a zero byte at
// any place never reads back.
TEST(ZtLineCarriesValue, AgreesWithTheReaderAtEveryPlaceOfALongerText)
{
    // Besides the format's own characters there are near misses: 'z' and '|' sit on either side of
    // '{', '\x0e' follows '\r', and '\xfb' and '\x8d' are '{' and '\r' with the high bit set. A
    // scan of several bytes at once must not confuse them.
    const char specials[] = {'\n', '\r', '{', '#', '}', '\\', ' ', '\t', '\x0e', '\x01', 'z', '|', '\xfb', '\x8d'};
    for (ZtValuePlace place : {ZtValuePlace::EntryLine, ZtValuePlace::ListLine, ZtValuePlace::ListWord}) {
        // Lengths run from just under one eight-byte step to two bytes past three steps, so
        // leftover tails of every size occur.
        for (size_t length = 7; length <= 26; ++length) {
            for (size_t at = 0; at < length; ++at) {
                for (char special : specials) {
                    std::string value(length, 'a');
                    value[at] = special;
                    const bool reads = readBack(value, place) == std::vector<std::string>{value};
                    ASSERT_EQ(reads, ZtLineCarriesValue(value.data(), value.size(), place))
                        << placeName(place) << " \"" << value << "\"";
                    // A '{' with only blanks after it opens a block wherever it stands.
                    std::string opening = std::string(length, 'a') + "{ ";
                    // The index stays below length, so the "{ " at the end is never overwritten.
                    opening[at] = special;
                    ASSERT_EQ(readBack(opening, place) == std::vector<std::string>{opening},
                              ZtLineCarriesValue(opening.data(), opening.size(), place))
                        << placeName(place) << " \"" << opening << "\"";
                }
                std::string zero(length, 'a');
                zero[at] = '\0';
                // The reader is not consulted here because readBack passes its text on as a C
                // string, which would end at the zero byte.
                EXPECT_FALSE(ZtLineCarriesValue(zero.data(), zero.size(), place)) << at;
            }
        }
    }
}

}  // namespace
