/*
 * Runs short texts through ZtStreamTokenizer and compares the tokens, line counts and remaining
 * input with values written out by hand. The helpers either drain a tokenizer up to the empty
 * token at the end of input or take a single token, and both turn the marker tokens into readable
 * text. Because the tokenizer keeps its place and its line count between calls, the order of calls
 * within a test matters. The last test checks the ZtDOFChannel names and numbers and needs no
 * tokenizer.
 */
#include "ZtStreamTokenizer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ZtStatus.h"

namespace {

// Line-break and end-of-section tokens shown readably.
const char* const NL = "<NL>";
const char* const END = "<END>";

std::string shown(const char* token)
{
    if (ZtStreamTokenizer::lineBreakToken == token)
        return NL;
    if (ZtStreamTokenizer::endOfSectionToken == token)
        return END;
    return token;
}

// Every token up to the empty one at the end of input.
std::vector<std::string> tokens(ZtStreamTokenizer& tokenizer, int size = 81)
{
    std::vector<std::string> out;
    std::vector<char> buffer(static_cast<size_t>(size));
    // The bound ends the loop even if the empty token does not come; the overlong list then fails
    // the comparison instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        tokenizer.nextToken(buffer.data(), size);
        if (buffer[0] == '\0')
            break;
        out.push_back(shown(buffer.data()));
    }
    return out;
}

// The size is both the buffer's length and the limit given to nextToken. The operatorChars flag is
// set before the first token is read, so it holds for the whole text.
std::vector<std::string> tokens(const std::string& text, int size = 81, bool operatorChars = false)
{
    std::istringstream in(text);
    ZtStreamTokenizer tokenizer(in);
    tokenizer.operatorChars = operatorChars;
    return tokens(tokenizer, size);
}

std::string next(ZtStreamTokenizer& tokenizer)
{
    char buffer[81];
    tokenizer.nextToken(buffer, sizeof buffer);
    return shown(buffer);
}

TEST(ZtStreamTokenizerTest, TokenSequences)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> expected;
    };
    // END closes a section that a keyword at a line start has opened. In the first case :version
    // opens one, so NL, END comes before :name; in "x :a\n:b\n" the :a stands inside a line and
    // opens none, so :b follows its NL directly.
    const std::vector<Case> cases = {
        {":version 1.10\n:name walk\n", {":version", "1.10", NL, END, ":name", "walk", NL}},
        {"(1.5, 2)\n# comment\nx\n", {"1.5", "2", NL, "x", NL}},
        {"a\n\n\n  \t\nb\n", {"a", NL, "b", NL}},            // one line break per line with tokens
        {"\n\n# lead\n:a 1\n", {":a", "1", NL}},              // nothing before the first token
        {"a b", {"a", "b"}},                                  // no line feed at the end
        {"x :a\n:b\n", {"x", ":a", NL, ":b", NL}},            // only keywords at a line start count
        {":a\n:b\n:c\n", {":a", NL, END, ":b", NL, END, ":c", NL}},
        {"<a>b<", {"<", "a", ">", "b", "<"}},
        {"a/b*c", {"a/b*c"}},
        {"\"a \\\" b\" c\n", {"\"a \\\" b\"", "c", NL}},      // escaped quote keeps its backslash
        {"\"open\nnext\n", {"\"open", NL, "next", NL}},       // unclosed quote ends at the line feed
        {"\"x(y), z\"", {"\"x(y), z\""}},
        {"w1#c\nw2", {"w1", NL, "w2"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

// With the flag set, '/' and '*' become tokens of their own, while the minus sign stays with its
// number in -1. Without it "a/b*c" is one token, as the sequences above expect.
TEST(ZtStreamTokenizerTest, OperatorCharacters)
{
    EXPECT_EQ(tokens("a/b*c -1/2\n", 81, true),
              (std::vector<std::string>{"a", "/", "b", "*", "c", "-1", "/", "2", NL}));
}

// Four bytes hold three characters and the terminator, so abcdefg comes out as abc, def and g with
// nothing lost. A quoted token is cut the same way, and its closing quote may be left as a token
// of its own.
TEST(ZtStreamTokenizerTest, LongTokensAreCutAtTheBuffer)
{
    EXPECT_EQ(tokens("abcdefg h\n", 4), (std::vector<std::string>{"abc", "def", "g", "h", NL}));
    EXPECT_EQ(tokens("\"abcde\"\n", 4), (std::vector<std::string>{"\"ab", "cde", "\"", NL}));
}

// The text holds five line feeds, so the count goes from 1 to 6. Feeds after a comment, on an
// empty line and inside the parentheses count too, though not each of them yields a line-break
// token.
TEST(ZtStreamTokenizerTest, CountsLines)
{
    std::istringstream in("a\n# comment\n\n(b,\nc)\nd");
    ZtStreamTokenizer tokenizer(in);
    EXPECT_EQ(tokenizer.line, 1);
    tokens(tokenizer);
    EXPECT_EQ(tokenizer.line, 6);
}

TEST(ZtStreamTokenizerTest, EndOfInputStaysEmpty)
{
    std::istringstream in("a\n");
    ZtStreamTokenizer tokenizer(in);
    EXPECT_EQ(next(tokenizer), "a");
    EXPECT_EQ(next(tokenizer), NL);
    EXPECT_EQ(next(tokenizer), "");
    EXPECT_EQ(next(tokenizer), "");
}

TEST(ZtStreamTokenizerTest, SkippingNewlines)
{
    std::istringstream in("a\n\nb\n");
    ZtStreamTokenizer tokenizer(in);
    char buffer[16];
    tokenizer.nextTokenSkippingNewlines(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "a");
    tokenizer.nextTokenSkippingNewlines(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "b");
    tokenizer.nextTokenSkippingNewlines(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

// Each call returns true as soon as it has taken one line feed: the first takes the blank, the
// comma and a feed, the second just the next feed. The third meets x, returns false and leaves
// that byte in the stream.
TEST(ZtStreamTokenizerTest, SkipBlanksStopsAfterALineBreak)
{
    std::istringstream in(" ,\n\nx");
    ZtStreamTokenizer tokenizer(in);
    EXPECT_TRUE(tokenizer.skipBlanks(true));
    EXPECT_EQ(tokenizer.line, 2);
    EXPECT_TRUE(tokenizer.skipBlanks(true));
    EXPECT_EQ(tokenizer.line, 3);
    EXPECT_FALSE(tokenizer.skipBlanks(true));
    EXPECT_EQ(in.peek(), 'x');
}

// With false as the second argument the line feed stays in the input for the next token. The text
// keeps its leading blank but loses the comment together with the blanks before it.
TEST(ZtStreamTokenizerTest, RestOfLineWithoutCounting)
{
    std::istringstream in(":documentation some text # note \t\n:next 1\n");
    ZtStreamTokenizer tokenizer(in);
    EXPECT_EQ(next(tokenizer), ":documentation");
    ZtStr text;
    EXPECT_TRUE(tokenizer.readRestOfLine(text, false));
    EXPECT_STREQ(text.chars(), " some text");
    EXPECT_EQ(tokenizer.line, 1);
    EXPECT_EQ(next(tokenizer), NL);   // the line is counted with its line-break token
    EXPECT_EQ(tokenizer.line, 2);
    ZtStr untouched("kept");
    EXPECT_FALSE(tokenizer.readRestOfLine(untouched, false));   // a keyword line follows
    EXPECT_STREQ(untouched.chars(), "kept");
    EXPECT_EQ(next(tokenizer), END);
    EXPECT_EQ(next(tokenizer), ":next");
}

// With true as the second argument the call takes the line feed itself and counts it at once. The
// carriage return before it is not part of the text.
TEST(ZtStreamTokenizerTest, RestOfLineCounted)
{
    std::istringstream in(":a rest  \r\nb\nlast");
    ZtStreamTokenizer tokenizer(in);
    EXPECT_EQ(next(tokenizer), ":a");
    ZtStr text;
    EXPECT_TRUE(tokenizer.readRestOfLine(text, true));
    EXPECT_STREQ(text.chars(), " rest  ");   // trailing blanks go only with a comment
    EXPECT_EQ(tokenizer.line, 2);
    EXPECT_EQ(next(tokenizer), "b");         // no line-break token for a counted line
    EXPECT_EQ(next(tokenizer), NL);
    EXPECT_TRUE(tokenizer.readRestOfLine(text, false));   // the last line has no line feed
    EXPECT_STREQ(text.chars(), "last");
    EXPECT_FALSE(tokenizer.readRestOfLine(text, false));  // end of input
    EXPECT_EQ(next(tokenizer), "");
    EXPECT_FALSE(in.bad());
}

TEST(ZtStreamTokenizerTest, PrefixLineNumber)
{
    // The status chain is shared by the whole process, so it is emptied before the test and again
    // at its end.
    ZtStatusChain& chain = ZtGlobalStatus();
    chain.clear();
    std::istringstream in("");
    ZtStreamTokenizer tokenizer(in);
    tokenizer.line = 7;

    tokenizer.prefixLineNumber(0);   // empty chain: nothing happens
    EXPECT_FALSE(chain.hasMessages());

    ZtError("Older problem.");
    ZtWarning("Bad value.");
    // The argument is added to the current line, 7 + 1 = 8. Only the newest message is rewritten;
    // it stays a warning, and the older one keeps its text.
    tokenizer.prefixLineNumber(1);
    ASSERT_NE(chain.latest(), nullptr);
    EXPECT_STREQ(chain.latest()->message().chars(), "Line 8:  Bad value.");
    EXPECT_TRUE(chain.latest()->isWarning());
    ASSERT_NE(chain.latest()->older(), nullptr);
    EXPECT_STREQ(chain.latest()->older()->message().chars(), "Older problem.");
    EXPECT_EQ(chain.latest()->older()->older(), nullptr);

    // The offset may be negative, 7 - 7 = 0, and a second tag goes in front of the first instead
    // of replacing it.
    tokenizer.tagErrorWithLine(-7);
    EXPECT_STREQ(chain.latest()->message().chars(), "Line 0:  Line 8:  Bad value.");

    tokenizer.noLineNumbers = true;
    tokenizer.prefixLineNumber(0);
    EXPECT_STREQ(chain.latest()->message().chars(), "Line 0:  Line 8:  Bad value.");
    chain.clear();
}

TEST(ZtDOFChannelTest, NamesAndNumbers)
{
    struct Case
    {
        int index;
        const char* upper;
        const char* lower;
        int number;
    };
    // Indices put the rotations first, numbers the translations: a rotation's number is its index
    // plus 4 (RY, 1 to 5), a translation's its index minus 2 (TX, 3 to 1).
    const std::vector<Case> cases = {
        {0, "RX", "rx", 4}, {1, "RY", "ry", 5}, {2, "RZ", "rz", 6},
        {3, "TX", "tx", 1}, {4, "TY", "ty", 2}, {5, "TZ", "tz", 3},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ZtDOFChannelName(c.index, false), c.upper);
        EXPECT_STREQ(ZtDOFChannelName(c.index, true), c.lower);
        EXPECT_EQ(ZtDOFChannelToNumber(static_cast<unsigned>(c.index)), c.number) << c.upper;
        EXPECT_EQ(static_cast<int>(ZtDOFChannelFromNumber(static_cast<unsigned>(c.number))), c.index) << c.upper;
        std::ostringstream out;
        out << static_cast<ZtDOFChannel>(c.index);
        EXPECT_EQ(out.str(), c.upper);
    }
    // Outside the range the answers differ by function: a name is null, the number is -1, and a
    // number without a channel falls back to TX.
    EXPECT_EQ(ZtDOFChannelName(6, false), nullptr);
    EXPECT_EQ(ZtDOFChannelName(-1, true), nullptr);
    EXPECT_EQ(ZtDOFChannelToNumber(6), -1);
    EXPECT_EQ(ZtDOFChannelFromNumber(0), ZtDOF_TX);
    EXPECT_EQ(ZtDOFChannelFromNumber(7), ZtDOF_TX);

    // Writing a value that is no channel sets the stream's badbit and puts out no text.
    std::ostringstream out;
    out << static_cast<ZtDOFChannel>(6);
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(out.str(), "");
}

}  // namespace
