/*
 * Checks how :documentation text and axis orders such as "xyz" are read and written. readDoc()
 * runs a section through the reader and gathers the text, the errors and the token that follows;
 * written() gives the writer's output as a string. Errors arrive in a global status, so tests that
 * call the parsers directly clear it first.
 */
#include "ZaASFText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"

namespace {

struct DocResult
{
    ZtStr text;
    std::string errors;
    std::string after;
};

// The following token is fetched only after an error-free read, so after stays empty when errors
// is not.
DocResult readDoc(const std::string& section, float version)
{
    SectionInput in(section, version);
    DocResult r;
    ZaReadDocumentation(in.tokenizer, r.text);
    r.errors = errorText();
    if (r.errors.empty())
        r.after = in.next();
    return r;
}

std::string written(const ZtStr& text)
{
    std::ostringstream out;
    ZaWriteDocumentation(out, text);
    return out.str();
}

TEST(ZaASFTextTest, DocumentationReads)
{
    struct Case
    {
        const char* section;
        float version;
        const char* text;
    };
    // In the 2.x cases the first text line's indentation comes off the later lines too: two tabs
    // go from a line with three, leaving one. The 1.1 case keeps the blanks and accepts an
    // unindented line. Blank lines before the text vanish, those inside it stay.
    const Case cases[] = {
        {":documentation\n  first line\n    second\n:root\n", 2.1f, "first line\n  second"},
        {":documentation   # a note\n\n\n  only\n:root\n", 2.1f, "only"},
        {":documentation\n  keep this   # not this\n:root\n", 2.1f, "keep this"},
        {":documentation\n  one\n\n  three\n:root\n", 2.2f, "one\n\nthree"},
        {":documentation\n  ok\nbad line\n:root\n", 1.1f, "  ok\nbad line"},
        {":documentation\n\t\ttabbed\n\t\t\tmore\n:root\n", 2.1f, "tabbed\n\tmore"},
        {":documentation\n  indented :colon\n:root\n", 2.1f, "indented :colon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        DocResult r = readDoc(c.section, c.version);
        EXPECT_EQ(r.errors, "");
        EXPECT_STREQ(r.text.chars(), c.text);
        // The next keyword follows without an end-of-section token.
        EXPECT_EQ(r.after, ":root");
    }
}

TEST(ZaASFTextTest, DocumentationRoundTrip)
{
    // Two blanks are what the writer puts before unindented text: reading strips them and writing
    // restores them, so the strings match exactly.
    const std::string section = ":documentation\n  first line\n    second\n";
    DocResult r = readDoc(section + ":root\n", 2.1f);
    EXPECT_EQ(written(r.text), section);
    DocResult again = readDoc(written(r.text), 2.1f);
    EXPECT_EQ(again.text, r.text);
}

TEST(ZaASFTextTest, DocumentationErrors)
{
    DocResult r = readDoc(":documentation\n  fine\n\nStarts with a letter\n:root\n", 2.1f);
    EXPECT_EQ(r.errors, "Line 4:  Expecting white-space at the beginning of document line.");
    EXPECT_TRUE(r.text.isNull());

    r = readDoc(":documentation extra words\n  a\n", 2.1f);
    EXPECT_EQ(r.errors, "Line 1:  Unexpected \"extra\" encountered.");
    EXPECT_TRUE(r.text.isNull());
}

// A motion file's reader hands over a fresh tokenizer at the first text line, with the
// section open and the default version, which tests no indentation.
TEST(ZaASFTextTest, DocumentationFromALineStart)
{
    std::istringstream in("  indented\nplain  # cut\n:samples\n");
    ZtStreamTokenizer tokenizer(in);
    tokenizer.inKeyword = true;
    tokenizer.noLineNumbers = true;
    ZtGlobalStatus().clear();
    ZtStr text;
    ZaReadDocumentation(tokenizer, text);
    EXPECT_EQ(errorText(), "");
    EXPECT_STREQ(text.chars(), "  indented\nplain");
    char token[81];
    tokenizer.nextToken(token, sizeof token);
    EXPECT_STREQ(token, ":samples");
}

TEST(ZaASFTextTest, DocumentationAtEndOfInput)
{
    // A section without text gives an empty string; null is kept for a failed read.
    DocResult r = readDoc(":documentation", 2.1f);
    EXPECT_EQ(r.errors, "");
    EXPECT_STREQ(r.text.chars(), "");
    EXPECT_FALSE(r.text.isNull());
}

TEST(ZaASFTextTest, DocumentationWriter)
{
    struct Case
    {
        const char* text;
        const char* out;
    };
    // Text that starts without white space gets two blanks before its lines, even the empty last
    // line of "a\n". Text that is already indented goes out unchanged.
    const Case cases[] = {
        {"a\n  b", ":documentation\n  a\n    b\n"},
        {" a\n\n\tb", ":documentation\n a\n\n\tb\n"},
        {"a\n", ":documentation\n  a\n  \n"},
        {"", ":documentation\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.text), c.out);
}

std::vector<int> codes(const ZtArray<int>& a)
{
    return std::vector<int>(a.items(), a.items() + a.count());
}

TEST(ZaASFTextTest, AxisOrders)
{
    struct Case
    {
        const char* value;
        std::vector<int> order;
        const char* error;
    };
    // x, y and z give 1, 2 and 3 in either case. "xyzx" repeats x but reports the general error,
    // so the length is judged before duplicates; "xxy" has the right length and gets as far as the
    // duplicate check.
    const Case cases[] = {
        {"xyz", {1, 2, 3}, ""},
        {"XZY", {1, 3, 2}, ""},
        {"zYx", {3, 2, 1}, ""},
        {"xxy", {}, "Duplicate x axis specified in value for rotorder."},
        {"yzY", {}, "Duplicate y axis specified in value for rotorder."},
        {"xy", {}, "Invalid value for rotorder."},
        {"xyzx", {}, "Invalid value for rotorder."},
        {"xwz", {}, "Invalid axis specification."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ZtGlobalStatus().clear();
        EXPECT_EQ(codes(ZaParseAxisOrder(c.value, "rotorder")), c.order);
        EXPECT_EQ(errorText(), c.error);
    }
    ZtGlobalStatus().clear();

    ZtArray<int> order;
    order.setSize(3);
    order[0] = 3;
    order[1] = 1;
    order[2] = 2;
    std::ostringstream out;
    ZaWriteAxisOrder(out, order);
    // The code 7 stands for no axis and writes nothing: 3, 1, 2 gives "zxy", then 3, 7, 2 adds
    // "zy".
    order[1] = 7;
    ZaWriteAxisOrder(out, order);
    EXPECT_EQ(out.str(), "zxyzy");
}

}  // namespace
