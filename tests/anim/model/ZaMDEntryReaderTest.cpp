/*
 * Tests the small parsers that read names, indices, floats and block markers from a text buffer.
 * They work on a cursor into writable, null-terminated text, so each case copies its literal into
 * a string and points at its first character. Most move the cursor by reference and return whether
 * they succeeded, while the one that skips an entry returns the new position instead. Reasons for
 * a failure go into a status chain, made new for each case so that messages do not mix.
 */
#include "ZaMDEntryReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZtStatus.h"


TEST(ZaMDEntryReader, NamesAndIndices)
{
    struct NameCase
    {
        std::string text;
        bool ok;
        const char* name;
    };
    // Blanks after a name are skipped, but a blank with more text behind it is refused, and so is
    // a backslash. An empty line is a valid name.
    const std::vector<NameCase> names = {
        { "left_arm\n", true, "left_arm" },
        { "left_arm \t\n", true, "left_arm" },
        { "\n", true, "" },
        { "left arm\n", false, nullptr },
        { "left\\\n", false, nullptr },
        { "tab\there\n", false, nullptr },
    };
    for (const NameCase& c : names) {
        ZtStatusChain chain;
        std::string text = c.text;
        char* cursor = &text[0];
        ZtStr name;
        EXPECT_EQ(ZaMDReadName(cursor, name, chain), c.ok) << c.text;
        if (c.ok) {
            EXPECT_STREQ(name.chars(), c.name);
            // An empty name has to come back as an empty string, not as a null one.
            EXPECT_FALSE(name.isNull());
            // The line break is left for the caller to consume.
            EXPECT_EQ(*cursor, '\n');
        } else {
            EXPECT_STREQ(chain.latest()->message().chars(), "Names cannot contain spaces.");
        }
    }

    struct IndexCase
    {
        const char* text;
        int index;   // 0: refused
    };
    // Nine digits are accepted and ten refused, which keeps the value within a 32-bit int. Spaces
    // may come first, but a tab, a sign or a leading zero may not.
    const std::vector<IndexCase> indices = {
        { "7 ", 7 }, { "  123456789\n", 123456789 }, { "1000000000", 0 }, { "0", 0 },
        { "012", 0 }, { "-3", 0 }, { "+3", 0 }, { "\t3", 0 },
    };
    for (const IndexCase& c : indices) {
        ZtStatusChain chain;
        std::string text = c.text;
        char* cursor = &text[0];
        // Starting at -1 shows that a refusal really writes 0 to the index.
        int index = -1;
        EXPECT_EQ(ZaMDReadVertexIndex(cursor, index, chain), c.index != 0) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
        if (c.index == 0) {
            EXPECT_STREQ(chain.latest()->message().chars(), "Invalid vertex index value.");
        }
    }
}

TEST(ZaMDEntryReader, KeywordsMatchWholeWordsOnly)
{
    struct Case
    {
        const char* text;
        const char* keyword;
        bool matches;
    };
    // Case counts, and a longer word such as LINES2 does not match on its first letters. The brace
    // may touch the keyword, and a # comment may follow it.
    const std::vector<Case> cases = {
        { "LINES {\n", "LINES", true },
        { "LINES_X {\n", "LINES", false },
        { "LINES2 {\n", "LINES", false },
        { "lines {\n", "LINES", false },
        { "LINES{ # open\n", "LINES", true },
        { "LINES { x\n", "LINES", false },   // text after the brace: no block opener
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        char* cursor = &text[0];
        EXPECT_EQ(ZaMDMatchBlockKeyword(cursor, c.keyword), c.matches) << c.text;
    }
}

// An entry ends at its line break after ':' or at the matching brace after '{'. In the third case
// the first } closes x and the second closes OTHER, so skipping stops at NEXT. The separator must
// touch the tag when it is a colon: "OTHER : a" is refused.
TEST(ZaMDEntryReader, SkipEntry)
{
    struct Case
    {
        std::string text;
        const char* rest;      // what follows the skipped entry; null: refused
        const char* message;
    };
    const std::vector<Case> cases = {
        { "OTHER: a b\nNEXT", "NEXT", nullptr },
        { "OTHER: a \\\nstill\nNEXT", "NEXT", nullptr },   // a backslash continues the line
        { "OTHER {\nx {\n}\n}\nNEXT", "NEXT", nullptr },    // nested blocks are skipped whole
        { "OTHER : a\nNEXT", nullptr, "No ':' or '{' following tag 'OTHER'." },
        { "\nNEXT", nullptr, "No ':' or '{' following tag ''." },
        { "OTHER {\nx\n", nullptr, "Hit end of file without reading '}' for tag OTHER" },
    };
    for (const Case& c : cases) {
        ZtStatusChain chain;
        std::string text = c.text;
        char* end = ZaMDSkipEntry(&text[0], chain);
        if (c.rest) {
            EXPECT_FALSE(chain.hasMessages()) << c.text;
            EXPECT_STREQ(end, c.rest) << c.text;
        } else {
            ASSERT_TRUE(chain.latest()) << c.text;
            EXPECT_STREQ(chain.latest()->message().chars(), c.message) << c.text;
        }
    }
}

TEST(ZaMDEntryReader, BlockClosingLine)
{
    // A failure leaves two messages, first the cause and then the section it happened in.
    struct Case
    {
        std::string text;
        std::vector<std::string> messages;   // oldest first
    };
    const std::vector<Case> cases = {
        { "}\nrest", {} },
        { "}   # done\nrest", {} },
        { "}", {} },
        { "} x\n", { "Invalid character ('x') trailing '}'.", "Error at end of COORDINATES section." } },
        { "", { "Hit end of file without reading '}'.", "Error at end of COORDINATES section." } },
    };
    for (const Case& c : cases) {
        ZtStatusChain chain;
        std::string text = c.text;
        char* cursor = &text[0];
        EXPECT_EQ(ZaMDCheckBlockEnd(cursor, "COORDINATES", chain), c.messages.empty()) << c.text;
        std::vector<std::string> got;
        // The chain runs from newest to oldest, so inserting at the front restores the order in
        // which the messages arose.
        for (const ZtStatus* s = chain.latest(); s; s = s->older())
            got.insert(got.begin(), s->message().chars());
        EXPECT_EQ(got, c.messages) << c.text;
        if (c.messages.empty()) {
            // On success the cursor has passed the line break, or stands at the end of the text if
            // there was none.
            EXPECT_TRUE(*cursor == 0 || std::string(cursor) == "rest") << c.text;
        }
    }
}

TEST(ZaMDEntryReader, Floats)
{
    struct Case
    {
        const char* text;
        bool ok;
        float value;
        const char* rest;
    };
    const std::vector<Case> cases = {
        { "1 2", true, 1.0f, " 2" },
        { "0\n", true, 0.0f, "\n" },
        { "  -2.5e1 x", true, -25.0f, " x" },
        { "10 ", true, 10.0f, " " },
        { "\n 3", true, 3.0f, "" },   // the conversion skips line breaks
        { "x", false, 0.0f, "x" },
        { "}", false, 0.0f, "}" },
    };
    for (const Case& c : cases) {
        ZtStatusChain chain;
        std::string text = c.text;
        char* cursor = &text[0];
        // 99 is no expected result, so the refused cases prove that the value is set to 0. They
        // also leave the cursor where it was.
        float value = 99.0f;
        EXPECT_EQ(ZaMDReadFloat(cursor, value, chain), c.ok) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
        if (!c.ok) {
            EXPECT_STREQ(chain.latest()->message().chars(), "Invalid float value.");
        }
    }
}
