// In-place number extraction against the standard stream's own: the tricky forms (signs,
// hexadecimal and inf/nan words, partial exponents, values beyond or below the range, long
// digit runs, rounding ties), what is stored and taken on failure, and the end reached.
#include "ZtStreamNumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

template <class T>
struct Expected
{
    bool ok;
    T value;
    long taken;
    bool atEnd;
};

// What operator>> of a string stream over text does (white space not skipped).
template <class T>
Expected<T> streamRead(const std::string& text)
{
    std::stringbuf buffer(text);
    std::istream in(&buffer);
    T value = 7;
    in >> std::noskipws >> value;
    return {!in.fail(), value, static_cast<long>(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in)),
            in.eof()};
}

std::string bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return std::to_string(b);
}

TEST(ZtStreamNumberTest, DoublesAsTheStreamReadsThem)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
        long taken;
    };
    const Case cases[] = {
        {"1.5 ", true, 1.5, 3},
        {"+1.5 ", true, 1.5, 4},
        {"-0 ", true, -0.0, 2},
        {"+.5x", true, 0.5, 3},
        {"5.e1,", true, 50, 4},
        {"000012.25;", true, 12.25, 9},
        {"0x1A", true, 0, 1},          // no hexadecimal: the x stays
        {"1e5e3", true, 1e5, 3},
        {"1.2.3", true, 1.2, 3},
        {"1e5.5", true, 1e5, 3},
        {"1-2", true, 1, 1},
        {"1e", false, 0, 2},           // a partial exponent is taken and fails
        {"1e+ ", false, 0, 3},
        {"1E-x", false, 0, 3},
        {". ", false, 0, 1},
        {"-.e1", false, 0, 2},
        {"- 1", false, 0, 1},
        {"+", false, 0, 1},
        {"e5", false, 0, 0},
        {"inf", false, 0, 0},
        {"nan", false, 0, 0},
        {"-infinity", false, 0, 1},
        {"1e400 ", false, DBL_MAX, 5},     // beyond the range: the largest value, failed
        {"-1e400 ", false, -DBL_MAX, 6},
        {"1.7976931348623159e308 ", false, DBL_MAX, 22},
        {"1.7976931348623158e308 ", true, DBL_MAX, 22},
        {"1e-400 ", true, 0, 6},           // below it: zero, read
        {"-1e-400 ", true, -0.0, 7},
        {"4.9e-324 ", true, 4.9e-324, 8},
        {"2.4703282292062327e-324 ", true, 0, 23},
        {"9007199254740993 ", true, 9007199254740992.0, 16},   // a tie goes to even
        {"9007199254740995 ", true, 9007199254740996.0, 16},
        {"0.1 ", true, 0.1, 3},
        {"", false, 0, 0},
        {" 1", false, 0, 0},               // white space is the caller's
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        double value = 7;
        const ZtExtraction e = ZtExtractDouble(text.data(), text.data() + text.size(), &value);
        EXPECT_EQ(e.ok, c.ok) << text;
        EXPECT_EQ(bits(value), bits(c.value)) << text;
        EXPECT_EQ(e.next - text.data(), c.taken) << text;
        const Expected<double> stream = streamRead<double>(text);
        EXPECT_EQ(e.ok, stream.ok) << text;
        EXPECT_EQ(bits(value), bits(stream.value)) << text;
        EXPECT_EQ(e.next - text.data(), stream.taken) << text;
        EXPECT_EQ(e.atEnd, stream.atEnd) << text;
    }
}

TEST(ZtStreamNumberTest, LongDigitRunsRoundOnce)
{
    // 800 digits: the conversion sees all of them, as strtod does.
    const std::string digits = "0." + std::string(400, '0') + "1" + std::string(399, '9') + "e400 ";
    double value = 0;
    const ZtExtraction e = ZtExtractDouble(digits.data(), digits.data() + digits.size(), &value);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(bits(value), bits(std::strtod(digits.c_str(), nullptr)));
    EXPECT_EQ(bits(value), bits(streamRead<double>(digits).value));
    // Half way between two doubles, decided only by the last of many digits.
    const std::string tie = "9007199254740993" + std::string(300, '0') + "1e-300 ";
    ZtExtractDouble(tie.data(), tie.data() + tie.size(), &value);
    EXPECT_EQ(bits(value), bits(std::strtod(tie.c_str(), nullptr)));
}

// Zeros between the point and the first significant digit, however many, each lower the
// power of ten once: an exponent that brings it back only part of the way leaves the
// value where strtod puts it.
TEST(ZtStreamNumberTest, LongZeroRunsAfterThePointKeepTheirScale)
{
    struct Case
    {
        size_t zeros;
        const char* digits;   // after the zeros
        const char* exponent;
    };
    const Case cases[] = {
        {21, "1", "e22"},        {21, "1", "e0"},       {22, "15", "e1"},         {30, "1", "e31"},
        {30, "1", "e8"},         {1500, "1", "e1000"},  {1500, "1", "e1501"},     {1500, "25", "e1502"},
        {100100, "1", "e100009"}, {100100, "1", "e100110"}, {1000005, "1", "e100009"},
        {1000005, "3", "e-5"},   {1000005, "", "e100009"}, {2000000, "7", "e100000"}, {2000000, "7", ""},
    };
    for (const Case& c : cases)
        for (const char* sign : {"", "-"}) {
            const std::string text = std::string(sign) + "0." + std::string(c.zeros, '0') + c.digits + c.exponent;
            SCOPED_TRACE(std::string(sign) + std::to_string(c.zeros) + " zeros, " + c.digits + c.exponent);
            EXPECT_EQ(bits(ZtDecimalValue(text.data(), text.data() + text.size())),
                      bits(std::strtod(text.c_str(), nullptr)));
            double value = 7;
            const std::string token = text + " ";
            const ZtExtraction e = ZtExtractDouble(token.data(), token.data() + token.size(), &value);
            EXPECT_EQ(e.next - token.data(), static_cast<long>(text.size()));
            const Expected<double> stream = streamRead<double>(token);
            EXPECT_EQ(e.ok, stream.ok);
            EXPECT_EQ(bits(value), bits(stream.value));
        }
}

TEST(ZtStreamNumberTest, IntsAsTheStreamReadsThem)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
        long taken;
    };
    const Case cases[] = {
        {"42 ", true, 42, 2},
        {"+42 ", true, 42, 3},
        {"-0 ", true, 0, 2},
        {"007x", true, 7, 3},
        {"0x10", true, 0, 1},
        {"1.5", true, 1, 1},
        {"1e5", true, 1, 1},
        {"2147483647 ", true, INT_MAX, 10},
        {"-2147483648 ", true, INT_MIN, 11},
        {"2147483648 ", false, INT_MAX, 10},
        {"-2147483649 ", false, INT_MIN, 11},
        {"99999999999999999999 ", false, INT_MAX, 20},    // beyond long too
        {"-99999999999999999999 ", false, INT_MIN, 21},
        {"-", false, 0, 1},
        {"--1", false, 0, 1},
        {"+-1", false, 0, 1},
        {"x", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        int value = 7;
        const ZtExtraction e = ZtExtractInt(text.data(), text.data() + text.size(), &value);
        EXPECT_EQ(e.ok, c.ok) << text;
        EXPECT_EQ(value, c.value) << text;
        EXPECT_EQ(e.next - text.data(), c.taken) << text;
        const Expected<int> stream = streamRead<int>(text);
        EXPECT_EQ(e.ok, stream.ok) << text;
        EXPECT_EQ(value, stream.value) << text;
        EXPECT_EQ(e.next - text.data(), stream.taken) << text;
        EXPECT_EQ(e.atEnd, stream.atEnd) << text;
    }
}

// A number that reaches the end of the bytes given says so: the bytes after it may go on.
TEST(ZtStreamNumberTest, TheEndOfThePartIsReported)
{
    const std::string text = "12.5e3 7";
    double d = 0;
    for (size_t cut = 0; cut <= 6; ++cut)
        EXPECT_TRUE(ZtExtractDouble(text.data(), text.data() + cut, &d).atEnd) << cut;
    EXPECT_FALSE(ZtExtractDouble(text.data(), text.data() + 7, &d).atEnd);
    int i = 0;
    EXPECT_TRUE(ZtExtractInt(text.data(), text.data() + 2, &i).atEnd);
    EXPECT_FALSE(ZtExtractInt(text.data(), text.data() + 3, &i).atEnd);
}

TEST(ZtStreamNumberTest, DecimalValuesAreStrtods)
{
    // Short texts take one multiplication or division; the others, beyond 2^53, 19 digits or
    // a power of 10^22, the general conversion.
    for (const char* text : {"+1.5", "-0", "5.", ".5", "1.e5", "+.5", "-0e5", "0.000000", "-0.000000", "0.163313",
                             "-17.3198", "0.1", "0.3", "9007199254740992", "9007199254740993", "1e22", "1e23",
                             "1.5e-22", "1e-23", "123456789012345678", "1234567890123456789",
                             "12345678901234567890", "00000000000000000000000001.5", ".000000000000000000000001",
                             "1e-400", "-1e-400", "1e400", "-1e400", "4.9e-324", "2.4703282292062328e-324",
                             "2.2250738585072014e-308", "0.30000000000000004", "123456789012345678901234567890",
                             "1e+0022", "7e-10000", "7e10000", "2.5e400", "-2.5e-400", "1.7976931348623157e308",
                             "1.7976931348623158e308", "1.7976931348623159e308", "-1.7976931348623159e308",
                             "2.4703282292062327e-324", "-2.4703282292062327e-324", "0.00000e99999", ".5e309",
                             "0.0001e-320", "100000000000000000000000000e282", "1e99999999999999999999999",
                             "-1e-99999999999999999999999", "0.0000000000000000000000000000000000000001e-290",
                             "1000000000000000000000000000000000000000e-363"}) {
        EXPECT_EQ(bits(ZtDecimalValue(text, text + std::strlen(text))), bits(std::strtod(text, nullptr))) << text;
    }
}

}  // namespace
