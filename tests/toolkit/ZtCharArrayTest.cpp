/*
 * Checks the C string helpers for comparing, copying, formatting, appending and searching, mostly
 * at the points where they differ from what a caller might expect. Buffers are filled with 'X'
 * beforehand, so a test sees which bytes a call wrote and which it left alone.
 */
#include "ZtCharArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(ZtCharArray, CaseCompareGivesTheSecondCharacterMinusTheFirst)
{
    // The sign is the reverse of strcmp: "abc" against "abd" gives +1. A text that ends first
    // counts as a zero byte there.
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc", "ABC", 0},
        {"Hello World", "hELLO wORLD", 0},
        {"abc", "abd", 'd' - 'c'},
        {"abd", "abc", 'c' - 'd'},
        {"Ab", "aC", 'C' - 'b'},       // the difference as stored, not case-folded
        {"a", "ab", 'b'},              // the first ends first
        {"ab", "a", -'b'},             // the second ends first
        {"", "Z", 'Z'},
        {"x\xe9", "x", -0xe9},         // bytes count as unsigned
        {"[", "{", '{' - '['},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << '"' << k.a << "\" \"" << k.b << '"');
        EXPECT_EQ(ZtStrCaseCompare(k.a, k.b), k.expected);
    }
}

TEST(ZtCharArray, NCopyPadsAShortSourceAndLeavesALongOneUnterminated)
{
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    // Two characters are copied and zeros fill up to the count of 5, so the last three bytes keep
    // their X.
    ZtStrNCopy(buf, sizeof buf, "ab", 5);
    EXPECT_EQ(std::string(buf, 8), std::string("ab\0\0\0XXX", 8));

    std::memset(buf, 'X', sizeof buf);
    ZtStrNCopy(buf, sizeof buf, "abcdefgh", 4);
    EXPECT_EQ(std::string(buf, 8), "abcdXXXX");

    char text[16];
    ZtStrCopy(text, sizeof text, "ab");
    ZtStrCat(text, sizeof text, "cd");
    EXPECT_STREQ(text, "abcd");
}

TEST(ZtCharArray, SNPrintfCutsAndTerminates)
{
    char buf[6];
    std::memset(buf, 'X', sizeof buf);
    // The result is the full length of "abc-1234", 8, although only five characters and the
    // terminator fit.
    EXPECT_EQ(ZtSNPrintf(buf, sizeof buf, "%s-%d", "abc", 1234), 8);
    EXPECT_STREQ(buf, "abc-1");

    char untouched = 'X';
    // With size 0 not even a terminator may be written.
    ZtSNPrintf(&untouched, 0, "%d", 5);
    EXPECT_EQ(untouched, 'X');
}

TEST(ZtCharArray, AppendGrowsAMallocedText)
{
    char* text = ZtStrDup("rig");
    // The text may move when it grows, so the result must replace the old pointer. The caller
    // releases it with free.
    text = ZtStrAppend(text, "smith");
    EXPECT_STREQ(text, "rigsmith");
    text = ZtStrAppend(text, "");
    EXPECT_STREQ(text, "rigsmith");
    std::free(text);

    char* fresh = ZtStrAppend(nullptr, "abc");
    EXPECT_STREQ(fresh, "abc");
    std::free(fresh);
}

TEST(ZtCharArray, RChrFindsTheLastOccurrenceButNeverTheTerminator)
{
    const char* text = "a/b/c";
    EXPECT_EQ(ZtStrRChr(text, '/'), text + 3);
    EXPECT_EQ(ZtStrRChr(text, 'a'), text);
    EXPECT_EQ(ZtStrRChr(text, 'x'), nullptr);
    // strrchr would return the address of the terminator here.
    EXPECT_EQ(ZtStrRChr(text, '\0'), nullptr);
}
