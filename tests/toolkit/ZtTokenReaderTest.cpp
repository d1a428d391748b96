/*
 * Exercises the token readers, which take text from the front of a ZtStr passed by reference and
 * report failures on a status chain. A typical case runs one reader and checks the result, the
 * value stored, the text left over and the messages. Integer and other calls made without a chain
 * argument report to the global chain, so the fixture clears it around each test and loops that
 * use it clear it between cases. The last test covers functions that move a plain character
 * pointer instead.
 */
#include "ZtTokenReader.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStatus.h"

namespace {

// Each step goes to an older message and puts it in front, so A followed by B gives "A|B"; an
// empty chain gives an empty text.
std::string messages(const ZtStatusChain& status)
{
    std::string out;
    for (ZtStatus* s = status.latest(); s; s = s->older())
        out = std::string(s->message().chars()) + (out.empty() ? "" : "|") + out;   // oldest first
    return out;
}

// Clears the global chain on both sides of a test: messages left by another test would join the
// expected text, and this one's must not leak on.
class TokenReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// Failures differ by cause: "2name" stays in the text for another reader, while blanks alone are
// consumed and leave an empty rest. The blank after a good identifier stays.
TEST_F(TokenReaderTest, Identifiers)
{
    struct Case
    {
        const char* text;
        const char* result;   // null: a null result
        const char* rest;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"  _name2 rest", "_name2", " rest", ""},
        {"\n\tabc", "abc", "", ""},
        {"2name", nullptr, "2name", "Invalid identifier."},
        {"   ", nullptr, "", "Expecting identifier."},
    };
    for (const Case& c : cases) {
        ZtStatusChain status;
        ZtStr text(c.text);
        ZtStr id = ZtReadIdentifier(text, status);
        if (c.result)
            EXPECT_EQ(id, c.result) << c.text;
        else
            EXPECT_TRUE(id.isNull()) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
        EXPECT_EQ(messages(status), c.error) << c.text;
    }
}

TEST_F(TokenReaderTest, Integers)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
        const char* rest;
    };
    const std::vector<Case> cases = {
        {"-12abc", true, -12, "abc"},
        {"  +7 8", true, 7, " 8"},
        {"abc", false, 99, "abc"},
        {"", false, 99, ""},
    };
    for (const Case& c : cases) {
        ZtStr text(c.text);
        // 99 is a marker that must survive a failed read, since ZtReadInt stores only on success.
        int value = 99;
        EXPECT_EQ(ZtReadInt(text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
        EXPECT_EQ(messages(ZtGlobalStatus()), c.ok ? "" : "Invalid integer value.") << c.text;
        // Without this the message from "abc" would still be there when the empty text is checked.
        ZtGlobalStatus().clear();
    }
    // readLong stores the value also on failure.
    ZtStatusChain status;
    ZtStr text("x");
    long value = 5;
    EXPECT_FALSE(ZtReadLong(text, &value, status));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(messages(status), "Invalid integer value.");
}

TEST_F(TokenReaderTest, UnsignedWithBaseZero)
{
    struct Case
    {
        const char* text;
        unsigned value;
        const char* rest;
    };
    // The prefix picks the base: 0x1F is 16 + 15 = 31, 017 is octal, 8 + 7 = 15, and 42 is
    // decimal.
    const std::vector<Case> cases = {{"0x1F", 31, ""}, {"017 x", 15, " x"}, {" 42", 42, ""}};
    for (const Case& c : cases) {
        ZtStr text(c.text);
        unsigned value = 0;
        EXPECT_TRUE(ZtReadUnsigned(text, &value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
    ZtStr bad("zz");
    unsigned long value = 3;
    EXPECT_FALSE(ZtReadUnsigned(bad, &value));
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(bad, "zz");
    EXPECT_EQ(messages(ZtGlobalStatus()), "Invalid integer value.");
}

TEST_F(TokenReaderTest, Booleans)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
        const char* rest;
    };
    // Words match in mixed or upper case, and a word ends at a comma or blank, which stays in the
    // text. A value of -1 means that nothing was stored.
    const std::vector<Case> cases = {
        {"yes,", true, 1, ","}, {"  Off rest", true, 0, " rest"}, {"1", true, 1, ""},
        {"FALSE", true, 0, ""}, {"maybe", false, -1, "maybe"},   {",", false, -1, ","},
    };
    for (const Case& c : cases) {
        ZtStatusChain status;
        ZtStr text(c.text);
        int value = -1;
        EXPECT_EQ(ZtReadBool(text, &value, status), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
        EXPECT_EQ(messages(status), c.ok ? "" : "Invalid boolean value.") << c.text;
    }
}

TEST_F(TokenReaderTest, Numbers)
{
    const double inf = HUGE_VAL;
    struct Case
    {
        const char* text;
        bool report;
        bool ok;
        double stored;   // -1: nothing stored
        const char* rest;
        const char* error;
    };
    // An empty text stores nothing, but the other failures still store what was converted: 0 for
    // "abc", infinity for "1e999". Infinity and NaN are refused even when spelled out. With report
    // false the result is the same and the chain stays empty.
    const std::vector<Case> cases = {
        {"1.5e2 x", true, true, 150.0, " x", ""},
        {"", true, false, -1.0, "", "No value given."},
        {"", false, false, -1.0, "", ""},
        {"abc", true, false, 0.0, "abc", "Invalid floating point value."},
        {"abc", false, false, 0.0, "abc", ""},
        {"inf", true, false, inf, "inf", "Invalid floating point value."},
        {"nan", true, false, NAN, "nan", "Invalid floating point value."},
        {"1e999", true, false, inf, "1e999", "Invalid floating point value."},
    };
    for (const Case& c : cases) {
        ZtStatusChain status;
        ZtStr text(c.text);
        double value = -1.0;
        EXPECT_EQ(ZtReadDouble(text, &value, c.report, status), c.ok) << c.text;
        // NaN is unequal to itself, so the "nan" case needs the isnan pair.
        EXPECT_TRUE(value == c.stored || (std::isnan(value) && std::isnan(c.stored)))
            << c.text << " stored " << value;
        EXPECT_EQ(text, c.rest) << c.text;
        EXPECT_EQ(messages(status), c.error) << c.text;
    }
    ZtStr text("2.25");
    float f = 0.0f;
    EXPECT_TRUE(ZtReadFloat(text, &f));
    EXPECT_EQ(f, 2.25f);
    ZtStr bad("x");
    // Unlike ZtReadDouble, which stores 0 for "abc", the float reader leaves its target alone on
    // failure.
    f = 7.0f;
    EXPECT_FALSE(ZtReadFloat(bad, &f));
    EXPECT_EQ(f, 7.0f);

    // A finite double beyond the float range would be an infinite float: refused and left
    // in place; the largest float as written with nine digits still reads.
    struct FloatCase
    {
        const char* text;
        bool ok;
        float stored;
        const char* rest;
    };
    const std::vector<FloatCase> floatCases = {
        {" 1e39 x", false, 7.0f, "1e39 x"},
        {"-4e55", false, 7.0f, "-4e55"},
        {"3.40282347e+38", true, 3.40282347e+38f, ""},
    };
    for (const FloatCase& c : floatCases) {
        ZtStatusChain status;
        ZtStr t(c.text);
        float v = 7.0f;
        EXPECT_EQ(ZtReadFloat(t, &v, status), c.ok) << c.text;
        EXPECT_EQ(v, c.stored) << c.text;
        // The text " 1e39 x" loses its leading blank even though the number is refused.
        EXPECT_EQ(t, c.rest) << c.text;
        EXPECT_EQ(messages(status), c.ok ? "" : "Invalid floating point value.") << c.text;
    }
}

TEST_F(TokenReaderTest, Points)
{
    ZtStatusChain status;
    ZtPoint p(9, 9, 9);
    ZtStr text(" 1 2.5 -3 rest");
    EXPECT_TRUE(ZtReadPoint(text, p, status));
    EXPECT_EQ(p, ZtPoint(1, 2.5f, -3));
    EXPECT_EQ(text, " rest");

    struct Case
    {
        const char* text;
        const char* numberError;
        const char* componentError;
    };
    // The number reader reports first and the point reader adds which component failed; "1 1e39 3"
    // shows that a component must also fit in a float.
    const std::vector<Case> cases = {
        {"1 2", "No value given.", "Invalid Z component"},
        {"1 x 3", "Invalid floating point value.", "Invalid Y component"},
        {"", "No value given.", "Invalid X component"},
        {"1 1e39 3", "Invalid floating point value.", "Invalid Y component"},
    };
    for (const Case& c : cases) {
        ZtStatusChain chain;
        ZtPoint q(9, 9, 9);
        ZtStr t(c.text);
        EXPECT_FALSE(ZtReadPoint(t, q, chain)) << c.text;
        EXPECT_EQ(q, ZtPoint(9, 9, 9)) << c.text;
        EXPECT_EQ(t, c.text) << c.text;   // the bad point stays in place
        // Both messages on the chain given (oldest first), none on the global one.
        EXPECT_EQ(messages(chain), std::string(c.numberError) + "|" + c.componentError) << c.text;
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << c.text;
    }

    ZtList<ZtPoint> list;
    // A line break separates points as a blank does, and the trailing blanks do not count as the
    // start of a third point.
    ZtStr many("1 2 3\n 4 5 6  ");
    EXPECT_TRUE(ZtReadPointList(many, list));
    EXPECT_EQ(list.count(), 2);
    ZtStr broken("1 2 3 4 5");
    ZtList<ZtPoint> partial;
    // The first point is complete and stays in the list; 4 5 lacks a Z, so the call fails with a
    // count of 1.
    EXPECT_FALSE(ZtReadPointList(broken, partial));
    EXPECT_EQ(partial.count(), 1);
}

TEST_F(TokenReaderTest, ColorsAndRates)
{
    ZtStr text(" #0080ff next");
    int color = 0;
    EXPECT_TRUE(ZtReadColor(text, &color));
    EXPECT_EQ(color, 0x0080ff);
    EXPECT_EQ(text, " next");
    ZtStr hex("0x1f");
    EXPECT_TRUE(ZtReadColor(hex, &color));
    EXPECT_EQ(color, 0x1f);
    // Six digits after the # were read above; five are refused and the text stays whole.
    ZtStr bad("#12345");
    EXPECT_FALSE(ZtReadColor(bad, &color));
    EXPECT_EQ(bad, "#12345");
    EXPECT_EQ(messages(ZtGlobalStatus()), "Invalid color value.");
    ZtGlobalStatus().clear();

    ZtStatusChain status;
    ZtStr rate("30 rest");
    int index = -1;
    EXPECT_TRUE(ZtReadTimecodeRate(rate, &index, status));
    EXPECT_NE(index, 11);
    EXPECT_EQ(rate, " rest");
    for (const char* rateText : {"29.97DF", "", "bogus\tx"}) {
        ZtStatusChain chain;
        ZtStr t(rateText);
        EXPECT_FALSE(ZtReadTimecodeRate(t, &index, chain)) << rateText;
        EXPECT_EQ(messages(chain), "Unsupported timecode rate.") << rateText;
        EXPECT_EQ(t, rateText) << rateText;
    }
}

TEST_F(TokenReaderTest, TokensUntilAndExpect)
{
    ZtStatusChain status;
    ZtStr text("  alpha beta");
    ZtStr token;
    // The separator is consumed with the token, leaving "beta" without a blank in front.
    EXPECT_TRUE(ZtReadToken(text, " ", token, status));
    EXPECT_EQ(token, "alpha");
    EXPECT_EQ(text, "beta");
    EXPECT_TRUE(ZtReadToken(text, " ", token, status));
    EXPECT_EQ(token, "beta");
    // With no separator left the text becomes null. The next call then fails and sets the token to
    // an empty, non-null text instead of leaving "beta" in it.
    EXPECT_TRUE(text.isNull());
    EXPECT_FALSE(ZtReadToken(text, " ", token, status));
    EXPECT_EQ(token, "");
    EXPECT_FALSE(token.isNull());
    EXPECT_EQ(messages(status), "Expecting token.");

    ZtStr line("name = value");
    // Stops in front of the character and keeps the blank before it, so a second call returns an
    // empty token at once, with success.
    EXPECT_TRUE(ZtReadUntil(line, '=', token));
    EXPECT_EQ(token, "name ");
    EXPECT_EQ(line, "= value");
    EXPECT_TRUE(ZtReadUntil(line, '=', token));
    EXPECT_EQ(token, "");
    EXPECT_FALSE(ZtReadUntil(line, ';', token));
    EXPECT_EQ(messages(ZtGlobalStatus()), "';' expected.");

    ZtStatusChain chain;
    ZtStr e("  -> x");
    EXPECT_TRUE(ZtExpect(e, "->", chain));
    EXPECT_EQ(e, " x");
    // Leading blanks are skipped even when the match fails, so " x" becomes "x".
    EXPECT_FALSE(ZtExpect(e, "->", chain));
    EXPECT_EQ(e, "x");
    EXPECT_EQ(messages(chain), "'->' expected.");
}

TEST_F(TokenReaderTest, QuotedTexts)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* token;
        const char* rest;
        const char* error;         // on the chain given
        const char* globalError;   // on the global chain
    };
    // A backslash takes the next character literally: in the fourth case the pair is one backslash
    // and the quote after it closes, in the last the quote is escaped and nothing closes. A
    // missing opening quote leaves the text whole and is reported on the global chain although
    // another is given; a missing closing quote uses the given chain, and the opening quote is
    // already consumed.
    const std::vector<Case> cases = {
        {"\"a\\\"b\" rest", true, "a\"b", " rest", "", ""},
        {"  \"x\\\\y\"", true, "x\\y", "", "", ""},
        {"\"\"", true, "", "", "", ""},
        {"\"a\\\\\" b", true, "a\\", " b", "", ""},
        {"noquote", false, "keep", "noquote", "", "'\"' expected."},
        {"\"open", false, "keep", "open", "No closing '\"' found.", ""},
        {"\"esc\\\"", false, "keep", "esc\\\"", "No closing '\"' found.", ""},
    };
    for (const Case& c : cases) {
        ZtStatusChain status;
        ZtStr text(c.text);
        ZtStr token("keep");
        EXPECT_EQ(ZtReadQuoted(text, token, status), c.ok) << c.text;
        EXPECT_EQ(token, c.token) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
        EXPECT_EQ(messages(status), c.error) << c.text;
        EXPECT_EQ(messages(ZtGlobalStatus()), c.globalError) << c.text;
        ZtGlobalStatus().clear();
    }
    ZtStr single("'it\\'s' x");
    ZtStr token;
    EXPECT_TRUE(ZtReadSingleQuoted(single, token));
    EXPECT_EQ(token, "it's");
    EXPECT_EQ(single, " x");
}

TEST_F(TokenReaderTest, SkippingLinesAndSpace)
{
    ZtStr text("first\nsecond");
    ZtSkipLine(text);
    EXPECT_EQ(text, "second");
    // The last line has no break, so the text becomes empty but not null.
    ZtSkipLine(text);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(text.isNull());

    ZtStr comments("\n  \n# one\n   # two\n\n  data # kept\n");
    // With true, blank lines and lines starting with # are skipped; the # after data is not
    // reached.
    ZtSkipSpace(comments, true);
    EXPECT_EQ(comments, "data # kept\n");
    ZtStr noComments("  # one\nx");
    ZtSkipSpace(noComments, false);
    EXPECT_EQ(noComments, "# one\nx");
    ZtStr stop("  \n  x");
    // The third argument ends the skipping in front of a line break.
    ZtSkipSpace(stop, false, true);
    EXPECT_EQ(stop, "\n  x");
}

TEST_F(TokenReaderTest, CharacterCursors)
{
    struct Case
    {
        const char* text;
        int stop;       // the character returned
        int consumed;   // characters the cursor moved
    };
    // The cursor ends one past the break that is returned: in "ab\r\n" that is the \r, after 3
    // characters, with the \n still ahead. At the end of the text the result is -1 and the cursor
    // stays on the terminator.
    const std::vector<Case> lineEnds = {{"abc\ndef", '\n', 4}, {"ab\r\n", '\r', 3}, {"abc", -1, 3}, {"", -1, 0}};
    for (const Case& c : lineEnds) {
        const char* cursor = c.text;
        EXPECT_EQ(ZtSkipToLineEnd(&cursor), c.stop) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
    }
    // ZtSkipComment starts from the character already taken ('#' here).
    const std::vector<Case> comments = {
        {" note\nnext", '\n', 6},
        {" a\\\nb\nnext", '\n', 6},      // a backslash before the line break continues it
        {" a\\\r\nb\rnext", '\r', 7},
        {" a\\", -1, 3},
        {"", -1, 0},
    };
    for (const Case& c : comments) {
        const char* cursor = c.text;
        EXPECT_EQ(ZtSkipComment('#', &cursor), c.stop) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
    }
}

}  // namespace
