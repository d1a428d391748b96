/*
 * Checks the conversions between colours as floats, as packed integers and as text, along with
 * blending. A packed colour keeps red in the low byte and blue in the third, so its hex text reads
 * blue, green, red. The byte split and join helpers go the other way and start from the high byte,
 * which matters when the two are combined.
 */
#include "ZtColor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ZtPoint.h"

TEST(ZtColor, PackPutsRedInTheLowByteAndRounds)
{
    // Each component is scaled by 255 and rounded: 0.5 gives 127.5 + 0.5 = 128, or 0x80. A red of
    // 2.0 gives 510, or 0x1fe, which spills into the byte of green.
    struct Case {
        float r, g, b;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, 0x0080ff},
        {0.0f, 0.0f, 1.0f, 0xff0000},
        {0.0f, 0.0f, 0.0f, 0},
        {1.0f, 1.0f, 1.0f, 0xffffff},
        {0.5f / 255.0f, 0.49f / 255.0f, 0.0f, 0x000001},  // + 0.5, then truncated
        {2.0f, 0.0f, 0.0f, 0x1fe},                        // no clamping
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r << " " << k.g << " " << k.b);
        EXPECT_EQ(ZtPackColor(k.r, k.g, k.b), k.expected);
    }

    float r, g, b;
    ZtUnpackColor(&r, &g, &b, 0x0080ff);
    EXPECT_FLOAT_EQ(r, 1.0f);
    // Not 0.5: rounding to a byte makes the round trip inexact for most values.
    EXPECT_FLOAT_EQ(g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
}

TEST(ZtColor, TextTakesTheLowByteLastAndParsesBack)
{
    const int packed = ZtPackColor(1.0f, 0.5f, 0.0f);
    EXPECT_STREQ(ZtColorText(packed).chars(), "#0080ff");
    EXPECT_STREQ(ZtColorText(0x0a0b0c).chars(), "#0a0b0c");
    int back = 0;
    EXPECT_TRUE(ZtParseColorText(&back, "#0080ff"));
    EXPECT_EQ(back, packed);
}

TEST(ZtColor, ParseColor)
{
    // start and end bound the colour inside the text, with end one past its last character: "
    // 0x1f " gives 2 and 6. After '#' exactly six digits are needed, while a lower-case "0x" also
    // takes fewer. The numbers in refused rows are not compared.
    struct Case {
        const char* text;
        bool ok;
        int value, start, end;
    };
    const Case cases[] = {
        {"  0x1f ", true, 0x1f, 2, 6},
        {"#0080ff", true, 0x0080ff, 0, 7},
        {"\t#A0b0C0\n", true, 0xa0b0c0, 1, 8},
        {"0x10 rest", true, 0x10, 0, 4},
        {"#12345", false, 0, 0, 0},
        {"#1234567", false, 0, 0, 0},
        {"0X10", false, 0, 0, 0},
        {"#12345g", false, 0, 0, 0},
        {"0x", false, 0, 0, 0},
        {"0xg1", false, 0, 0, 0},
        {"0x1g", false, 0, 0, 0},
        {"ff0000", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"   ", false, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << '"' << k.text << '"');
        // -1 appears as no expected value, so it shows that a refused text leaves value untouched.
        int value = -1, start = -1, end = -1;
        EXPECT_EQ(ZtParseColor(&value, &start, &end, k.text), k.ok);
        if (k.ok) {
            EXPECT_EQ(value, k.value);
            EXPECT_EQ(start, k.start);
            EXPECT_EQ(end, k.end);
        } else {
            EXPECT_EQ(value, -1);
        }
    }
}

TEST(ZtColor, ParseColorTextMustTakeTheWholeText)
{
    // Blanks around the colour, which ZtParseColor skips, are refused here.
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"0x1f", true}, {"#00ff00", true}, {" #00ff00", false}, {"#00ff00 ", false}, {"0x1f 2", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        int value = 0;
        EXPECT_EQ(ZtParseColorText(&value, k.text), k.ok);
    }
}

TEST(ZtColor, LerpClampsAndThePackedFormTruncates)
{
    ZtPoint p;
    ZtLerpColor(p, 0x000000, 0x0080ff, 0.5f);
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    // Green goes from 0 to 0x80, which is 128, and half of that is 64.
    EXPECT_FLOAT_EQ(p.y, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    ZtLerpColor(p, 0x000000, 0xffffff, 2.0f);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.z, 1.0f);
    ZtLerpColor(p, 0x000000, 0xffffff, -1.0f);
    EXPECT_EQ(p.y, 0.0f);

    EXPECT_EQ(ZtLerpPackedColor(0x000000, 0xffffff, 0.5f), 0x7f7f7f);  // 127.5 truncated
    EXPECT_EQ(ZtLerpPackedColor(0x0000ff, 0xff0000, 0.0f), 0x0000ff);
    EXPECT_EQ(ZtLerpPackedColor(0x0000ff, 0xff0000, 1.0f), 0xff0000);
}

TEST(ZtColor, SplitAndJoinBytesTakeTheFirstFromTheHighByte)
{
    char a, b, c;
    // The top byte 0xff lies outside the three colour bytes and must not show up in any result.
    ZtSplitColorBytes(&a, &b, &c, 0xff123456u);
    EXPECT_EQ(a, 0x12);
    EXPECT_EQ(b, 0x34);
    EXPECT_EQ(c, 0x56);
    int packed = 0;
    // Only the low byte of each argument counts: 0x112 becomes 0x12 and 0x156 becomes 0x56.
    // Otherwise the extra bits would run into the neighbouring component.
    ZtJoinColorBytes(&packed, 0x112, 0x34, 0x156);
    EXPECT_EQ(packed, 0x123456);
}

TEST(ZtColor, FloatColourInterpolationAndPrinting)
{
    struct Case {
        float t;
        float expected;
    };
    const ZtFColor black(0, 0, 0), white(1, 1, 1);
    const Case cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        // The factor is the share of the second colour and is limited to 0 to 1, so 1.5 gives
        // plain white.
        ZtFColor c(black, white, k.t);
        EXPECT_FLOAT_EQ(c.red, k.expected);
        EXPECT_FLOAT_EQ(c.green, k.expected);
        EXPECT_FLOAT_EQ(c.blue, k.expected);
    }
    std::ostringstream os;
    ZtFColor(1.0f, 0.5f, 0.0f).printOn(os);
    EXPECT_EQ(os.str(), "[ 1, 0.5, 0 ]");
}
