/*
 * Tests a name matcher built on regular expressions and a rewriter that swaps prefixes and
 * suffixes of names. Wildcard patterns are first converted to an anchored expression and so must
 * fit the whole name, whereas plain expressions may match anywhere in it. A separate escaping
 * function lets a literal name be placed inside an expression. Tables pair inputs with results,
 * and null strings are made visible so that they cannot pass for empty ones.
 */
#include "ZtStrMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the null string a text of its own, so that a comparison tells it from "".
std::string str(const ZtStr& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

TEST(ZtStrMatcherTest, WildcardPatternsMatchWholeNames)
{
    struct Case
    {
        const char* pattern;
        bool ignoreCase;
        const char* name;
        bool matches;
    };
    // In a wildcard, '?' stands for one character, '*' for any number including none, and '|'
    // separates alternatives that must each fit the whole name. That is why "walk.cmx" and
    // "walk.gz" both fail against "*.cm|*.cm.gz".
    const std::vector<Case> cases = {
        {"take?.cm", false, "take1.cm", true},
        {"take?.cm", false, "take10.cm", false},
        {"take?.cm", false, "take1xcm", false},   // '.' is literal
        {"*.cm|*.cm.gz", false, "walk.cm", true},
        {"*.cm|*.cm.gz", false, "walk.cm.gz", true},
        {"*.cm|*.cm.gz", false, "walk.cmx", false},
        {"*.cm|*.cm.gz", false, "walk.gz", false},
        {"[ab]*", false, "arm", true},           // brackets keep their meaning
        {"[ab]*", false, "back", true},
        {"[ab]*", false, "cab", false},
        {"cm", false, "walk.cm", false},         // anchored at both ends
        {"*", false, "", true},
        {"a+b", false, "a+b", true},             // '+' is literal
        {"a+b", false, "aab", false},
        {"f(1)", false, "f(1)", true},           // parentheses are literal
        {"f(1)", false, "f1", false},
        {"$x^", false, "$x^", true},
        {"*.CM", false, "walk.cm", false},
        {"*.CM", true, "walk.cm", true},
    };
    for (const Case& c : cases) {
        ZtStrMatcher matcher;
        // The second argument selects wildcard conversion, the third ignores case.
        matcher.setPattern(c.pattern, true, c.ignoreCase);
        ASSERT_TRUE(matcher.isCompiled()) << c.pattern;
        EXPECT_EQ(matcher.matches(c.name), c.matches) << c.pattern << " against " << c.name;
    }
}

TEST(ZtStrMatcherTest, WildcardConversionText)
{
    // Every alternative needs anchors of its own, since '|' binds more loosely than '^' and '$':
    // "^a|b$" would also accept "ax".
    EXPECT_EQ(str(ZtStrMatcher::wildcardToRegex("*.cm|*.cm.gz")), "^.*\\.cm$|^.*\\.cm\\.gz$");
    EXPECT_EQ(str(ZtStrMatcher::wildcardToRegex("a?(b)+$^")), "^a.\\(b\\)\\+\\$\\^$");

    ZtStrMatcher matcher;
    matcher.setPattern("x?", true, false);
    // pattern() gives the converted expression, not the wildcard that was set.
    EXPECT_EQ(str(matcher.pattern()), "^x.$");
}

TEST(ZtStrMatcherTest, PlainExpressionsMatchAnywhere)
{
    ZtStrMatcher matcher;
    // Without conversion '+' means repetition, so "b+c" finds "bbbc" inside "abbbcd". A null name
    // matches nothing.
    matcher.setPattern("b+c", false, false);
    EXPECT_TRUE(matcher.matches("abbbcd"));
    EXPECT_FALSE(matcher.matches("ac"));
    EXPECT_FALSE(matcher.matches(nullptr));
}

TEST(ZtStrMatcherTest, PatternThatDoesNotCompileMatchesNothing)
{
    ZtStrMatcher matcher;
    EXPECT_FALSE(matcher.matches("anything"));   // nothing set yet

    // "a*" matches any text, even an empty one, so if it survived the failed pattern set next, the
    // two checks after that would return true.
    matcher.setPattern("a*", false, false);
    ASSERT_TRUE(matcher.isCompiled());
    matcher.setPattern("[unclosed", false, false);   // replaces the compiled one
    EXPECT_FALSE(matcher.isCompiled());
    EXPECT_FALSE(matcher.matches("[unclosed"));
    EXPECT_FALSE(matcher.matches(""));

    matcher.setPattern("ok", false, false);   // usable again afterwards
    EXPECT_TRUE(matcher.matches("look"));

    // A null pattern also discards the working expression "ok".
    matcher.setPattern(nullptr, true, false);
    EXPECT_FALSE(matcher.isCompiled());
    EXPECT_TRUE(matcher.pattern().isNull());
}

TEST(ZtStrMatcherTest, EscapeRegexChars)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    // The nine characters of the second case each gain a backslash. Brackets, '|', '}' and the
    // backslash itself do not, so a name holding them is not fully literal in an expression.
    const std::vector<Case> cases = {
        {"take1.0", "take1\\.0"},
        {".+$^*?(){", "\\.\\+\\$\\^\\*\\?\\(\\)\\{"},
        {"[a]|b}\\", "[a]|b}\\"},   // left alone
        {"", ""},
    };
    for (const Case& c : cases) {
        ZtStr text(c.text);
        EXPECT_EQ(str(escapeRegexChars(text)), c.escaped) << c.text;
    }

    // An escaped name used inside an expression matches only itself.
    ZtStr prefix("pose(1.0)");
    ZtStrMatcher matcher;
    // The expression becomes "pose\(1\.0\)[0-9]*$", where only the appended part acts as a
    // pattern.
    matcher.setPattern((escapeRegexChars(prefix) + "[0-9]*$").chars(), false, false);
    EXPECT_TRUE(matcher.matches("pose(1.0)12"));
    EXPECT_FALSE(matcher.matches("pose1x0)12"));
}

TEST(ZtNameRewriterTest, Rewrite)
{
    struct Case
    {
        const char* oldPrefix;
        const char* newPrefix;
        const char* oldSuffix;
        const char* newSuffix;
        const char* name;
        const char* expected;
    };
    // A null pair changes nothing, while an empty old text fits every name, so the new text is
    // simply added: "arm" becomes "src_arm" or "arm_2". Prefix and suffix are both applied, and a
    // result that would be empty leaves the name as it was.
    const std::vector<Case> cases = {
        {"L_", "R_", nullptr, nullptr, "L_arm", "R_arm"},
        {"L_", "R_", nullptr, nullptr, "arm", "arm"},
        {"L_", "R_", nullptr, nullptr, "xL_arm", "xL_arm"},   // only at the start
        {"L_", "R_", nullptr, nullptr, "L_L_arm", "R_L_arm"},  // first occurrence only
        {"", "src_", nullptr, nullptr, "arm", "src_arm"},
        {nullptr, "src_", nullptr, nullptr, "arm", "src_arm"}, // null old text taken as empty
        {nullptr, nullptr, "_l", "_r", "arm_l", "arm_r"},
        {nullptr, nullptr, "_l", "_r", "l", "l"},               // shorter than the suffix
        {nullptr, nullptr, "_l", "_r", "arm_l_x", "arm_l_x"},
        {nullptr, nullptr, "", "_2", "arm", "arm_2"},
        {"L_", "R_", "_l", "_r", "L_arm_l", "R_arm_r"},
        {"L_", "", nullptr, nullptr, "L_", "L_"},               // would become empty
        {nullptr, nullptr, "arm", "", "arm", "arm"},
        {"A", "A", "x", "x", "Arm_x", "Arm_x"},                 // equal pairs change nothing
        {"L_", "R_", nullptr, nullptr, nullptr, nullptr},       // null name
    };
    for (const Case& c : cases) {
        ZtNameRewriter rewriter;
        rewriter.setPrefixes(ZtStr(c.oldPrefix), ZtStr(c.newPrefix));
        rewriter.setSuffixes(ZtStr(c.oldSuffix), ZtStr(c.newSuffix));
        // Passing both sides through str lets a null result be compared as well.
        EXPECT_EQ(str(rewriter.rewrite(ZtStr(c.name))), str(ZtStr(c.expected)))
            << (c.name ? c.name : "<null>");
    }
}

TEST(ZtNameRewriterTest, ExceptionsStayUnchanged)
{
    ZtNameRewriter rewriter;
    rewriter.setPrefixes("L_", "R_");
    // The empty old suffix adds "_m" to every name not excepted. "L_hand" therefore changes at
    // both ends, while "L_stray" escapes the suffix as well as the prefix.
    rewriter.setSuffixes("", "_m");
    rewriter.addException("L_stray");
    EXPECT_EQ(str(rewriter.rewrite("L_stray")), "L_stray");
    EXPECT_EQ(str(rewriter.rewrite("L_hand")), "R_hand_m");
}

}  // namespace
