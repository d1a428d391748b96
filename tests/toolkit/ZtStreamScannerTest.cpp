// The scanner's words, lines and numbers: over a buffer that hands out a few bytes at a time
// (every piece size, so that a token meets the buffer's end at every byte), over one buffer,
// and over a stream it may not scan, each read comes out as the stream's own reading of the
// same input: the same token or value, the same bytes taken, the same stream state.
#include "ZtStreamScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>

#include "PieceStreamBuffer.h"
#include "ZtCharClass.h"

namespace {

const char LineStops[] = "\n\r{";

std::string stateOf(const std::istream& in)
{
    std::string state;
    state += in.eof() ? 'E' : '-';
    state += in.fail() ? 'F' : '-';
    state += in.bad() ? 'B' : '-';
    return state;
}

std::string shown(const char* first, const char* last)
{
    return "[" + std::string(first, last) + "]";
}

std::string valueText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

std::string valueText(int value)
{
    return std::to_string(value);
}

// The trace with the stream's state and the bytes left after the steps.
std::string ended(std::istream& in, const std::string& trace)
{
    const std::string state = stateOf(in);
    in.clear();
    const std::string left(std::istreambuf_iterator<char>(in), {});
    return trace + state + " [" + left + "]";
}

// Each step of ops through the scanner: w word, l line up to LineStops, e line end, d double,
// i int; then the stream's state and what is left.
std::string scanned(std::istream& in, const std::string& ops)
{
    std::string trace;
    {
        ZtStreamView view(in);
        ZtStreamScanner scanner(view);
        for (const char op : ops) {
            ZtScanToken token;
            trace += op;
            if (op == 'w') {
                trace += scanner.word(token) ? shown(token.first, token.last) : "-";
            } else if (op == 'l') {
                if (scanner.line(LineStops, token))
                    trace += shown(token.first, token.last) + static_cast<char>(token.stop);
                else
                    trace += "-";
            } else if (op == 'e') {
                trace += "TOA"[scanner.lineEnd()];
            } else if (op == 'd' || op == 'i') {
                double d = 7.0;
                int i = 7;
                const ZtStreamScanner::NumberRead read = op == 'd' ? scanner.number(&d) : scanner.number(&i);
                trace += "RBN"[read];
                if (read != ZtStreamScanner::NoInput)
                    trace += op == 'd' ? valueText(d) : valueText(i);
            }
            trace += ' ';
        }
    }
    return ended(in, trace);
}

// The same steps as the stream's own reading takes them.
std::string streamed(std::istream& in, const std::string& ops)
{
    std::string trace;
    for (const char op : ops) {
        trace += op;
        if (op == 'w') {
            std::string word;
            if (in >> word) {
                in.get();   // the byte after the word
                trace += shown(word.data(), word.data() + word.size());
            } else {
                trace += "-";
            }
        } else if (op == 'l') {
            std::string line;
            int c;
            while ((c = in.get()) != EOF && (c == 0 || !std::strchr(LineStops, c)))
                line += static_cast<char>(c);
            trace += c == EOF ? std::string("-") : shown(line.data(), line.data() + line.size()) + static_cast<char>(c);
        } else if (op == 'e') {
            int c;
            while ((c = in.get()) != EOF && c != '\n' && ZtIsSpaceByte(c)) {
            }
            if (c != EOF && c != '\n')
                in.unget();
            trace += c == '\n' ? 'T' : c == EOF ? 'A' : 'O';
        } else if (op == 'd' || op == 'i') {
            double d = 7.0;
            int i = 7;
            int c;
            while ((c = in.peek()) != EOF && ZtIsSpaceByte(c))
                in.get();
            if (c == EOF) {
                trace += 'N';
            } else {
                const bool read = op == 'd' ? static_cast<bool>(in >> d) : static_cast<bool>(in >> i);
                trace += read ? 'R' : 'B';
                trace += op == 'd' ? valueText(d) : valueText(i);
            }
        }
        trace += ' ';
    }
    return ended(in, trace);
}

struct Case
{
    std::string input;
    const char* ops;
};

const Case Cases[] = {
    // Words: the byte after a word is taken; a word that ends the input counts.
    {"HIERARCHY\nROOT Hips", "www"},
    {"  a\tbb\n\nccc  ", "wwww"},
    {"", "w"},
    {" \n\t ", "ww"},
    {std::string("a\0b c", 5), "ww"},
    {"ROOT  Hips\n{", "wl"},
    {"word\n\nnext", "we"},
    {"a  b", "w"},
    // Lines: up to a line feed, carriage return or '{' (taken), the end of input drops it.
    {" Hips {\n  OFFSET", "lw"},
    {"name\r\nnext\n", "lll"},
    {"no stop here", "l"},
    {"{", "ll"},
    {std::string("a\0b{x", 5), "lw"},
    // Line ends: blanks, then a line feed taken or another byte left.
    {"  \t\n5", "ed"},
    {"  \r\n", "ee"},
    {"   x", "ew"},
    {"", "e"},
    {"\n\n", "eee"},
    // Doubles: what operator>> takes, its failures, and the end of the input.
    {"1.5 -2.25e3 +0.125 .5 7.", "ddddd"},
    {"1e5e 2", "ddd"},
    {"1e 3", "dd"},
    {"1e+ 3", "dd"},
    {"-", "d"},
    {"- 3", "dd"},
    {".", "d"},
    {"0x1p3", "dw"},
    {"12abc", "dw"},
    {"1.5.5", "dd"},
    {"1e400 1", "dd"},
    {"-1e400", "d"},
    {"1e-400 4.9e-324", "dd"},
    {"0.30000000000000001665 123456789012345678901234567890", "dd"},
    {"   ", "d"},
    {"", "dd"},
    {"3.25", "dw"},
    {"nan inf", "dd"},
    {"1.0\n", "de"},
    // Ints: a long first, then narrowed.
    {"42 -17 +3 007", "iiii"},
    {"2147483647 2147483648 -2147483648 -2147483649", "iiii"},
    {"99999999999999999999999 1", "ii"},
    {"12.5", "iw"},
    {"+ 1", "ii"},
    {"x", "iw"},
    {"", "i"},
    // After a failure the stream takes nothing more.
    {"x 1 word", "dwi"},
    // Mixed, as a hierarchy and its motion read.
    {"OFFSET 0.0 1.5 -2\nCHANNELS 3 Xposition", "wdddwiw"},
    {"Frames: 2\nFrame Time: 0.033\n\n\n", "wiwwdee"},
};

TEST(ZtStreamScannerTest, EveryReadComesOutAsTheStreamReadsIt)
{
    for (const Case& c : Cases) {
        const std::string& input = c.input;
        std::istringstream reference(input);
        const std::string expected = streamed(reference, c.ops);
        SCOPED_TRACE("input \"" + input + "\", steps " + c.ops + ", the stream's reading " + expected);
        {
            std::istringstream whole(input);
            EXPECT_EQ(scanned(whole, c.ops), expected) << "one buffer";
        }
        {
            std::istringstream tied(input);
            std::ostringstream out;
            tied.tie(&out);
            EXPECT_EQ(scanned(tied, c.ops), expected) << "a stream the scanner may not scan";
        }
        for (size_t size = 1; size <= input.size(); ++size) {
            PieceStreamBuffer buffer(input, size);
            std::istream in(&buffer);
            EXPECT_EQ(scanned(in, c.ops), expected) << "pieces of " << size;
        }
    }
}

struct InViewCase
{
    std::string input;
    size_t most;
    ZtStreamScanner::SpaceClass space;
    bool found;   // over one buffer
    const char* word;
    int stop;
};

// The word a reader takes from the view, up to white space or a count of bytes, and the
// answer that the view cannot tell (the stream reads it then).
TEST(ZtStreamScannerTest, AWordInViewIsTheSameOverEveryBufferOrLeftToTheStream)
{
    const ZtStreamScanner::SpaceClass C = ZtStreamScanner::CSpace;
    const ZtStreamScanner::SpaceClass Locale = ZtStreamScanner::LocaleSpace;
    const InViewCase cases[] = {
        {"vn 1 2", 6, Locale, true, "vn", ' '},
        {"usemtlX", 6, Locale, true, "usemtl", 'X'},
        {"mtllib", 6, Locale, true, "mtllib", EOF},   // the count reached with the view's end
        {"v", 6, Locale, false, "", 0},              // might go on past the view
        {"", 6, Locale, false, "", 0},
        {" v", 6, Locale, true, "", ' '},            // no white space skipped
        {"f\t1", 6, Locale, true, "f", '\t'},
        {"Hips\v0", SIZE_MAX, C, true, "Hips", '\v'},
        {"root", SIZE_MAX, C, false, "", 0},
        {"#x\ny", SIZE_MAX, C, true, "#x", '\n'},
    };
    for (const InViewCase& c : cases) {
        SCOPED_TRACE("input \"" + c.input + "\"");
        {
            std::istringstream in(c.input);
            ZtStreamView view(in);
            ZtStreamScanner scanner(view);
            ZtScanToken word;
            ASSERT_EQ(scanner.wordInView(word, c.most, c.space), c.found);
            if (c.found) {
                EXPECT_EQ(std::string(word.first, word.last), c.word);
                EXPECT_EQ(word.stop, c.stop);
                EXPECT_EQ(view.next, word.first) << "nothing taken";
            }
        }
        for (size_t size = 1; size <= c.input.size(); ++size) {
            PieceStreamBuffer buffer(c.input, size);
            std::istream in(&buffer);
            ZtStreamView view(in);
            ZtStreamScanner scanner(view);
            ZtScanToken word;
            const bool found = scanner.wordInView(word, c.most, c.space);
            const size_t held = static_cast<size_t>(view.end - view.next);
            if (found) {
                EXPECT_TRUE(c.found) << "pieces of " << size;
                EXPECT_EQ(std::string(word.first, word.last), c.word) << "pieces of " << size;
                if (word.size() < held) {
                    EXPECT_EQ(word.stop, c.stop) << "pieces of " << size;
                }
            } else {
                // Only a word that reaches the view's end, short of the count, is left.
                EXPECT_TRUE(!c.found || (std::strlen(c.word) >= held && held < c.most)) << "pieces of " << size;
            }
        }
    }
}

// A line the view holds whole, up to its line feed, with or without the carriage return.
TEST(ZtStreamScannerTest, ALineInViewEndsAtItsLineFeed)
{
    struct LineCase
    {
        const char* input;
        bool dropReturn;
        bool found;
        const char* line;
    };
    const LineCase cases[] = {
        {"one\ntwo", false, true, "one"},  {"one\r\ntwo", false, true, "one\r"},
        {"one\r\ntwo", true, true, "one"}, {"\r\n", true, true, ""},
        {"\n", true, true, ""},            {"no break", false, false, ""},
        {"", false, false, ""},             {"a\rb\n", true, true, "a\rb"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.input + "\"");
        const std::string input = c.input;
        for (size_t size = 1; size <= std::max<size_t>(1, input.size()); ++size) {
            PieceStreamBuffer buffer(input, size);
            std::istream in(&buffer);
            ZtStreamView view(in);
            ZtStreamScanner scanner(view);
            if (view.next == view.end)
                view.fill();
            const bool whole = static_cast<size_t>(view.end - view.next) == input.size();
            ZtScanToken line;
            const bool found = scanner.lineInView(view.next, line, c.dropReturn);
            if (whole) {
                ASSERT_EQ(found, c.found) << "pieces of " << size;
            }
            if (found) {
                EXPECT_EQ(std::string(line.first, line.last), c.line) << "pieces of " << size;
                EXPECT_EQ(line.stop, '\n');
            } else {
                EXPECT_EQ(std::memchr(view.next, '\n', static_cast<size_t>(view.end - view.next)), nullptr);
            }
        }
    }
}

}  // namespace
