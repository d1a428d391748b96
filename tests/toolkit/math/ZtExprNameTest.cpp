/*
 * Pins down, with tables of exact texts, how names are escaped for use in expression text and read
 * back, how leading let definitions are skipped, and how a closing parenthesis is found. Escaping
 * and unescaping are checked against fixed examples first and then against each other over random
 * bytes. The two scanning functions take a ZtStr and are also run on very deep parentheses. The
 * tests share no state, so they can run in any order.
 */
#include "ZtExprName.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Digits and '.' need a backslash only at the start of a name, where they would read as a number;
// letters and '_' need none in either position, and the other bytes listed need one.
TEST(ZtExprNameTest, CharNeedsEscapeByPositionAndClass)
{
    struct Case {
        char c;
        bool first;
        bool expected;
    };
    const std::vector<Case> cases = {
        {'a', true, false},   {'Z', false, false},  {'_', true, false},   {'_', false, false},
        {'9', true, true},    {'9', false, false},  {'.', true, true},    {'.', false, false},
        {' ', false, true},   {'-', false, true},   {'+', false, true},   {':', false, true},
        {'(', false, true},   {'\\', false, true},  {'\t', false, true},  {'\n', true, true},
        // Bytes above 127 are not letters in the C locale the tests run in.
        {'\xE9', false, true}, {'\xFF', false, true}, {'\x80', true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exprNameCharNeedsEscape(c.c, c.first), c.expected)
            << "char " << static_cast<int>(static_cast<unsigned char>(c.c)) << " first " << c.first;
}

TEST(ZtExprNameTest, EscapeAndUnescapeExamples)
{
    struct Case {
        const char* name;
        const char* escaped;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"_", "_"},
        {"9", "\\9"},
        {"a9", "a9"},
        {".x", "\\.x"},
        {"a b", "a\\ b"},
        {"a\\b", "a\\\\b"},
        {"Left Arm", "Left\\ Arm"},
        {"2ndJoint", "\\2ndJoint"},
        {"arm.L_01", "arm.L_01"},
        {"a-b", "a\\-b"},
        {"Body:arm", "Body\\:arm"},
        {"\\", "\\\\"},
    };
    for (const Case& c : cases) {
        const ZtStr escaped = escapeExprName(c.name);
        // The empty name escapes to an empty text, which must still be a non-null string.
        EXPECT_FALSE(escaped.isNull()) << c.name;
        EXPECT_STREQ(escaped.chars(), c.escaped) << c.name;
        // Unescaping starts from the table's own text, not from the result above, so each
        // direction is checked by itself.
        EXPECT_STREQ(unescapeExprName(c.escaped).chars(), c.name) << c.escaped;
    }
}

// A backslash is dropped and the byte after it is kept as it stands. Three backslashes therefore
// give one: the first keeps the second, and the third has nothing after it and disappears.
TEST(ZtExprNameTest, UnescapeOfIrregularTexts)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a\\\\b", "a\\b"},   // a doubled backslash is one backslash
        {"a\\ b", "a b"},
        {"abc\\", "abc"},     // a single trailing backslash disappears
        {"\\", ""},
        {"\\\\\\", "\\"},
        {"\\a\\b", "ab"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(unescapeExprName(c.text).chars(), c.expected) << c.text;
}

TEST(ZtExprNameTest, EscapeRoundTripsOverRandomBytes)
{
    // The fixed seed repeats the same names on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20261219);
    // Zero is left out because it would end the C string early and the comparison with the whole
    // name would fail.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 2000; ++round) {
        // Now and then a name longer than the stream's first 1024-byte block.
        const int n = round % 200 == 0 ? 1500 : length(random);
        std::string name;
        for (int i = 0; i < n; ++i)
            name.push_back(static_cast<char>(byte(random)));
        const ZtStr escaped = escapeExprName(name.c_str());
        ASSERT_EQ(unescapeExprName(escaped.chars()).chars(), name) << "round " << round;
    }
}

// The result begins after the last leading definition and the spaces and newlines behind it. In
// the row with f(x; y), the semicolon inside the parentheses does not end the definition of b, so
// "a + b" remains. A definition without its closing semicolon uses up the whole text.
TEST(ZtExprNameTest, SkipLetDefinitions)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"  x + 1", "x + 1"},
        {"let a = 2; let b = a*2;\n b", "b"},
        {"let a = (1; 2); a", "a"},
        {"let a = 1", ""},
        {"let a = 1;", ""},
        {"\tlet a = 1; a", "\tlet a = 1; a"},   // a tab is not skipped
        {"let a = ((1; b", ""},
        {"let a = 1;\nlet b = f(x; y);  a + b", "a + b"},
        {"let\n a = 1;\n\n b", "b"},
        {"\\let a = 1; a", "a"},               // the escaped word still reads as let
        // Words that only begin with "let" are names, not definitions.
        {"letter = 1; x", "letter = 1; x"},
        {"lethal + 1", "lethal + 1"},
        {"let.x * 2", "let.x * 2"},
        {"let:a; b", "let:a; b"},
        {"let\\ x; y", "let\\ x; y"},
        // "let" not followed by a name is a name itself.
        {"let", "let"},
        {"let = 3; x", "let = 3; x"},
        {"let(1); x", "let(1); x"},
        {"let 2; x", "let 2; x"},
        {"let a = 1; letter", "letter"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(skipLetDefinitions(ZtStr(c.text)).chars(), c.expected) << c.text;
}

TEST(ZtExprNameTest, FindClosingParen)
{
    // In "f(a(b)c)d" the parenthesis at 1 closes at 7, because the pair at 3 and 5 lies inside it.
    struct Case {
        const char* text;
        int open;
        int expected;
    };
    const std::vector<Case> cases = {
        {"()", 0, 1},
        {"(a)", 0, 2},
        {"f(a(b)c)d", 1, 7},
        {"f(a(b)c)d", 3, 5},
        {"((", 0, 2},        // none: the length
        {"(()", 0, 3},
        {"a)(", 2, 3},
        {"(;)", 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findClosingParen(ZtStr(c.text), c.open), c.expected) << c.text << " at " << c.open;
}

TEST(ZtExprNameTest, DeepParenthesesNeedNoStack)
{
    // One call frame per level would exhaust the stack at this depth. The closed text has 800000
    // characters, so the match for index 0 is the last one, 799999.
    const int depth = 400000;
    const std::string closed = std::string(depth, '(') + std::string(depth, ')');
    EXPECT_EQ(findClosingParen(ZtStr(closed.c_str()), 0), 2 * depth - 1);
    const std::string open = std::string(depth, '(');
    EXPECT_EQ(findClosingParen(ZtStr(open.c_str()), 0), depth);

    // The skipper has to get past the whole nested value before it can accept the semicolon that
    // ends the definition.
    const std::string let = "let a = " + closed + "; b";
    EXPECT_STREQ(skipLetDefinitions(ZtStr(let.c_str())).chars(), "b");
}

}  // namespace
