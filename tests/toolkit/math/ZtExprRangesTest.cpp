/*
 * Checks the functions that find the variable names in an expression's text, tell whether a name
 * is used there and replace it. The finder gives ranges of character offsets, which rangeTexts
 * cuts back into strings so that the tables can list plain names. Tokenizer errors land in the
 * global status chain, which the tests share, so the fixture empties it around each test and the
 * tests then assert on what it holds.
 */
#include "ZtExprRanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZtStatus.h"

namespace {

class ExprRangesTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// The text each range covers, in order.
std::vector<std::string> rangeTexts(const std::string& text)
{
    const ZtDArray<ZtIntRange> ranges = exprNameRanges(text.c_str());
    std::vector<std::string> out;
    for (int i = 0; i < ranges.count(); ++i) {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        // A range must not be empty, and its end is exclusive, so an end equal to the text's
        // length is still valid.
        EXPECT_LE(0, ranges[i].start) << text;
        EXPECT_LT(ranges[i].start, ranges[i].end) << text;
        EXPECT_LE(ranges[i].end, static_cast<int>(text.size())) << text;
        out.push_back(text.substr(ranges[i].start, ranges[i].end - ranges[i].start));
    }
    return out;
}

TEST_F(ExprRangesTest, RangesOfVariableNames)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // function names and parameter names are skipped
        {"a + sin(b) * f(c = d, e)", {"a", "b", "d", "e"}},
        {"f(a, b = 1, c)", {"a", "c"}},
        {"sin (a)", {"a"}},
        {"f(g(a) = b)", {"a", "b"}},
        // a name before '=' elsewhere is a name
        {"x = a; y = b", {"x", "a", "y", "b"}},
        {"f(a == b)", {"a", "b"}},
        {"[a = 1, b]", {"a", "b"}},
        // keywords and built-in names count
        {"(let k = a; k * pi)", {"let", "k", "a", "k", "pi"}},
        // names as written, escapes included
        {"Left\\ Arm.x + 1", {"Left\\ Arm.x"}},
        {"a.b:c_1 * \\1x", {"a.b:c_1", "\\1x"}},
        {"a\\", {"a\\"}},
        {"_a\nb", {"_a", "b"}},
        {"a += b", {"a", "b"}},
        // no names
        {"", {}},
        {"1.5 + 2e3 * (4)", {}},
        {"sin(1)", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rangeTexts(c.text), c.names) << c.text;
    // Nothing clears the chain between rows, so this one check covers the whole table.
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());

    const ZtDArray<ZtIntRange> ranges = exprNameRanges("Left\\ Arm.x + 1");
    ASSERT_EQ(ranges.count(), 1);
    EXPECT_EQ(ranges[0].start, 0);
    EXPECT_EQ(ranges[0].end, 11);
}

// Tokenizer errors go to the global chain; the scan goes on after them.
TEST_F(ExprRangesTest, TokenizerErrorsAreReportedAndSkipped)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> names;
        const char* message;
    };
    const Case cases[] = {
        {"a # b", {"a", "b"}, "Symbol '#' is invalid."},
        {"a + 1.x", {"a", "x"}, "No digit following '.' in number"},
        {"!a", {"a"}, "Unknown operator '!'."},
    };
    for (const Case& c : cases) {
        // Without this, a row that reports nothing would be compared with the message of the row
        // before.
        ZtGlobalStatus().clear();
        EXPECT_EQ(rangeTexts(c.text), c.names) << c.text;
        ASSERT_TRUE(ZtGlobalStatus().latest() != nullptr) << c.text;
        EXPECT_STREQ(ZtGlobalStatus().latest()->message().chars(), c.message) << c.text;
    }
}

TEST_F(ExprRangesTest, UsesName)
{
    struct Case
    {
        const char* text;
        const char* name;
        bool used;
    };
    // Only a whole name matches: "ab" is not found in "a+b", nor "a" in "ab".
    const Case cases[] = {
        {"a+b", "a", true},
        {"a+b", "b", true},
        {"a+b", "ab", false},
        {"ab", "a", false},
        {"sin(a)", "sin", false},
        {"f(c = d)", "c", false},
        {"f(c = d)", "d", true},
        {"Left\\ Arm.x + 1", "Left\\ Arm.x", true},
        {"Left\\ Arm.x + 1", "Left Arm.x", false},   // compared as written
        {"2 * pi", "pi", true},
        {"(let k = 1; k)", "let", true},
        {"", "a", false},
        {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exprUsesName(c.text, c.name), c.used) << c.text << " / " << c.name;
}

TEST_F(ExprRangesTest, ReplaceName)
{
    struct Case
    {
        const char* text;
        const char* name;
        const char* replacement;
        const char* expected;
    };
    // Rows that shrink or grow the text check that later ranges still hit their names: "a+a+a"
    // goes from 5 characters to 2 or to 11. In "sin(sin) + sin" the function name stays and the
    // other two change.
    const Case cases[] = {
        {"a + ab + a", "a", "x1", "x1 + ab + x1"},
        {"sin(sin) + sin", "sin", "s", "sin(s) + s"},
        {"f(c = c)", "c", "d", "f(c = d)"},
        {"Left\\ Arm.x+Left\\ Arm.x", "Left\\ Arm.x", "Right\\ Arm.x", "Right\\ Arm.x+Right\\ Arm.x"},
        {"a  +\n  b", "b", "longer_name", "a  +\n  longer_name"},
        {"a+a+a", "a", "", "++"},
        {"a+a+a", "a", "bbb", "bbb+bbb+bbb"},
        {"b", "a", "x", "b"},
        {"", "a", "x", ""},
        {"Left Arm", "Left Arm", "x", "Left Arm"},   // two names, neither is the escaped name
    };
    for (const Case& c : cases)
        EXPECT_STREQ(replaceExprName(c.text, c.name, c.replacement).chars(), c.expected) << c.text;
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());

    // This comes after the check for an empty chain because '#' reports an error; the names on
    // both sides of it are replaced all the same.
    EXPECT_STREQ(replaceExprName("a # a", "a", "b").chars(), "b # b");
    ASSERT_TRUE(ZtGlobalStatus().latest() != nullptr);
    EXPECT_STREQ(ZtGlobalStatus().latest()->message().chars(), "Symbol '#' is invalid.");
}

}  // namespace
