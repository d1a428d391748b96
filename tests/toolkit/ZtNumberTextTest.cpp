/*
 * Compares the number writers with the two references they must match byte for byte: what a
 * standard stream writes and what printf writes. The stream writers are run on fresh and on
 * altered streams, and the text functions on plain buffers, where the returned length marks the
 * end of the text. Edge values are listed by hand, and a large seeded sample covers the default
 * text. Other tests cover when a stream counts as having the default format and what happens under
 * a C locale with a decimal comma.
 */
#include "ZtNumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CommaLocale.h"

TEST(ZtWriteNumberTest, Output)
{
    struct Case {
        const char* name;
        void (*write)(std::ostream&);
        const char* expected;
    };
    // Floats come out with up to nine significant digits, enough to tell any two apart, so 0.1f
    // shows as 0.100000001. With no decimals 2.5 lies exactly between 2 and 3 and goes to the even
    // 2.
    const std::vector<Case> cases = {
        {"fixed float", [](std::ostream& o) { ZtWriteFixed(o, 3, 1.5f); }, "1.500"},
        {"fixed double", [](std::ostream& o) { ZtWriteFixed(o, 2, 2.0 / 3.0); }, "0.67"},
        {"fixed zero decimals", [](std::ostream& o) { ZtWriteFixed(o, 0, 2.5); }, "2"},
        {"float 0.1", [](std::ostream& o) { ZtWriteFloat(o, 0.1f); }, "0.100000001"},
        {"float whole", [](std::ostream& o) { ZtWriteFloat(o, 1.0f); }, "1"},
        {"float large", [](std::ostream& o) { ZtWriteFloat(o, 1e20f); }, "1.00000002e+20"},
        {"double 0.1", [](std::ostream& o) { ZtWriteDouble(o, 0.1); }, "0.1"},
        {"double third", [](std::ostream& o) { ZtWriteDouble(o, 1.0 / 3.0); }, "0.3333333333333333"},
        {"double large", [](std::ostream& o) { ZtWriteDouble(o, 1e300); }, "1e+300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream's own notation and precision must neither affect the text nor be changed by
        // the call. If they did take part, fixed with precision 3 would turn 0.1f into 0.100.
        for (std::ios_base::fmtflags flags : {std::ios_base::fmtflags(), std::ios_base::fixed,
                                              std::ios_base::scientific}) {
            std::ostringstream out;
            out.flags(flags);
            out.precision(3);
            c.write(out);
            EXPECT_EQ(out.str(), c.expected);
            EXPECT_EQ(out.flags(), flags);
            EXPECT_EQ(out.precision(), 3);
        }
    }
}

// A fresh stream takes the writer's own text; one set otherwise the stream's: both as the
// stream writes the value in fixed notation.
TEST(ZtWriteNumberTest, FixedOnAFreshStreamAsTheStreamWritesIt)
{
    const double values[] = {0.0, -0.0, 0.5, 2.5, -2.5, 1.0 / 3.0, 123456.789, -1e-7, 1e20, 3.4028234663852886e38,
                             1e300, 4.9e-324, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
    // The texts get long here: 1e300 has 301 digits before the point, so 65 decimals make 367
    // characters.
    for (double value : values)
        for (int decimals : {0, 1, 2, 4, 6, 9, 64, 65}) {
            SCOPED_TRACE(std::to_string(value) + " with " + std::to_string(decimals) + " decimals");
            std::ostringstream expected;
            expected << std::fixed << std::setprecision(decimals) << value;
            std::ostringstream fresh;
            ZtWriteFixed(fresh, decimals, value);
            EXPECT_EQ(fresh.str(), expected.str());
            std::ostringstream asFloat;
            // Widening a float to double is exact, so the float overload must write what the
            // stream writes for the widened value.
            ZtWriteFixed(asFloat, decimals, static_cast<float>(value));
            std::ostringstream expectedFloat;
            expectedFloat << std::fixed << std::setprecision(decimals) << static_cast<double>(static_cast<float>(value));
            EXPECT_EQ(asFloat.str(), expectedFloat.str());
            std::ostringstream signedOut;
            // showpos makes the stream differ from a fresh one, and the sign it asks for has to
            // appear: 0.5 with one decimal is +0.5.
            signedOut << std::showpos;
            ZtWriteFixed(signedOut, decimals, value);
            std::ostringstream expectedSigned;
            expectedSigned << std::showpos << std::fixed << std::setprecision(decimals) << value;
            EXPECT_EQ(signedOut.str(), expectedSigned.str());
        }
}

namespace {

// A new stream writes six significant digits and picks the notation by size, so 999999.5 gives
// 1e+06.
std::string streamDefault(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(ZtDefaultNumberTextTest, WritesWhatAFreshStreamWrites)
{
    // The values around a million sit where the notation changes: 999999 keeps all its digits,
    // while 999999.5 rounds up to seven and takes the exponent form.
    const double doubles[] = {0.0, -0.0, 1.0, -1.0, 9.0, -9.0, 10.0, -10.0, 100.0, 999999.0, -999999.0, 1e6, 999999.5, 999999.9999999,
                              0.1, 1.0 / 3.0, -2.5e-5, 1e-4, 1e-300, 4.9e-324, 1e15, 9007199254740993.0,
                              1e300, -1.7976931348623157e308, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN()};
    for (double v : doubles) {
        char text[32];
        int n = ZtDefaultDoubleText(v, text);
        // A result of -1 would turn into a huge size_t in the string constructor below, so the
        // test stops here first.
        ASSERT_GE(n, 0);
        EXPECT_EQ(streamDefault(v), std::string(text, static_cast<size_t>(n))) << streamDefault(v);
    }
    // The smallest long has no positive counterpart, so a writer that simply negates its argument
    // would overflow on it.
    const long longs[] = {0, 7, -7, 1000000, -999999, std::numeric_limits<long>::max(),
                          std::numeric_limits<long>::min()};
    for (long v : longs) {
        char text[24];
        int n = ZtIntegerText(v, text);
        EXPECT_EQ(std::to_string(v), std::string(text, static_cast<size_t>(n)));
    }
}

// Copying the bytes keeps the exact bit pattern, NaN payloads included, without reading an integer
// through a double pointer.
double fromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values of each kind the default text must write as "%g" does: every exponent and bit
// pattern (subnormals and NaN payloads among them), floats made double, short decimals and
// their neighbours, ties at the sixth digit, integers about the small-integer path's limit,
// powers of ten and the values that round to them.
std::vector<double> generalSamples()
{
    std::vector<double> values = {0.0, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed gives the same samples in every run, so a reported difference can be
    // reproduced.
    std::mt19937_64 random(77);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(fromBits(random()));
        // Exponents run from -1075 to 1024, one step past both ends of the double range: the top
        // gives infinity and the bottom rounds to zero or to the smallest subnormal.
        const int exponent = static_cast<int>(random() % 2100) - 1075;
        // Dropping 11 of 64 bits leaves 53, and the division by 2 to the 53rd makes them a
        // fraction from 0 up to but not including 1.
        values.push_back(std::ldexp(1.0 + static_cast<double>(random() >> 11) / 9007199254740992.0, exponent));
        const uint32_t floatBits = static_cast<uint32_t>(random());
        float narrow;
        std::memcpy(&narrow, &floatBits, sizeof narrow);
        values.push_back(static_cast<double>(narrow));
        // The remainder is made a signed long before the subtraction; in the generator's unsigned
        // type, anything below 10000000 would wrap around. A draw of 11234567 with divisor 100
        // gives 12345.67.
        const double scaled = static_cast<double>(static_cast<long>(random() % 20000000) - 10000000) /
                              std::pow(10.0, static_cast<double>(random() % 9));
        values.push_back(scaled);
        values.push_back(std::nextafter(scaled, HUGE_VAL));
        values.push_back(std::nextafter(scaled, -HUGE_VAL));
        // Seven digits ending in 5: a tie at six digits where the value is exact.
        const double tie = static_cast<double>((static_cast<long>(random() % 900000) + 100000) * 10 + 5);
        values.push_back(tie * std::pow(10.0, static_cast<double>(static_cast<int>(random() % 40) - 20)));
        // Scaling by a power of two stays exact, unlike most powers of ten above. Halving 1234565
        // gives 617282.5, again a tie at six digits, which goes to the even 617282.
        values.push_back(std::ldexp(tie, -static_cast<int>(random() % 30)));
        values.push_back(std::ldexp(static_cast<double>(static_cast<long>(random() % 2000001) - 1000000),
                                    static_cast<int>(random() % 80) - 40));
    }
    // This range crosses the million, where six digits stop being enough and the text changes from
    // plain digits to the exponent form.
    for (long whole = 999000; whole <= 1001000; ++whole)
        for (double value : {static_cast<double>(whole), whole + 0.5, std::nextafter(static_cast<double>(whole), 0.0)}) {
            values.push_back(value);
            values.push_back(-value);
        }
    // Both ends lie outside the double range: the power for -325 is zero and the one for 309 is
    // infinity.
    for (int exponent = -325; exponent <= 309; ++exponent) {
        const double power = std::pow(10.0, exponent);
        // The factors sit on either side of a six-digit rounding edge: 9.9999949999 goes down to
        // 9.99999, while 9.999995 is so close to the half that the stored binary value decides
        // whether a new decade is reached.
        for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL), 9.999995 * power,
                             9.9999949999 * power, 0.9999995 * power, 1.000005 * power}) {
            values.push_back(value);
            values.push_back(-value);
        }
    }
    return values;
}

// The default text is "%g" in the "C" locale, byte for byte, on every kind of value.
TEST(ZtDefaultNumberTextTest, WritesWhatPrintfWritesForG)
{
    // snprintf takes its decimal point from the C locale, so a locale left changed elsewhere would
    // falsify the expected texts.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    int differences = 0;
    for (double value : generalSamples()) {
        char expected[64];
        const int n = std::snprintf(expected, sizeof expected, "%g", value);
        char text[ZtGeneralTextRoom];
        const int length = ZtDefaultDoubleText(value, text);
        // Lengths are compared first, so a -1 counts as a difference and memcmp reads only bytes
        // that both texts have.
        if (length != n || std::memcmp(text, expected, static_cast<size_t>(n)) != 0) {
            char bits[32];
            // Hexadecimal notation shows the value exactly; neighbouring samples may look alike in
            // decimal.
            std::snprintf(bits, sizeof bits, "%a", value);
            ADD_FAILURE() << bits << ": '" << std::string(text, static_cast<size_t>(length < 0 ? 0 : length))
                          << "' for '" << expected << "'";
            // There are about 200,000 samples, so one mistake could flood the log; ten reports are
            // enough.
            if (++differences == 10)
                return;
        }
    }
}

// Where the C library's decimal point is ',', integers of at most six digits are still
// written and every other value is left to the stream (-1).
TEST(ZtDefaultNumberTextTest, LeavesOtherValuesToTheStreamUnderACommaLocale)
{
    const CommaLocale& comma = CommaLocale::get();
    if (comma.name().empty())
        GTEST_SKIP() << "No locale with ',' as decimal point: " << comma.why();
    LocaleScope scope(LocaleWay::CLibrary, comma.name());
    struct Case
    {
        double value;
        const char* text;   // null: -1
    };
    // Short integers contain no decimal point, so the locale cannot matter to them. Negative zero
    // and infinity have none either, but are left to the stream all the same, as is 1e6 with its
    // seven digits.
    const Case cases[] = {{0.0, "0"},        {7.0, "7"},           {-999999.0, "-999999"}, {123456.0, "123456"},
                          {-0.0, nullptr},   {0.5, nullptr},       {1e6, nullptr},         {-1e6, nullptr},
                          {999999.5, nullptr}, {1e-300, nullptr},  {std::numeric_limits<double>::infinity(), nullptr}};
    for (const Case& c : cases) {
        char text[ZtGeneralTextRoom];
        const int length = ZtDefaultDoubleText(c.value, text);
        if (c.text)
            EXPECT_EQ(std::string(text, static_cast<size_t>(length < 0 ? 0 : length)), c.text) << c.value;
        else
            EXPECT_EQ(length, -1) << c.value;
    }
}

TEST(ZtDefaultNumberTextTest, OnlyAnUntouchedFormatIsTheDefault)
{
    struct Case
    {
        const char* name;
        void (*change)(std::ostream&);
        bool isDefault;
    };
    // A fresh stream has skipws set, so clearing it counts as a change although it concerns input
    // only. A pending width would pad the number. The added numpunct writes as the classic one
    // does, yet the locale is a different one, and that alone gives false.
    const std::vector<Case> cases = {
        {"fresh", [](std::ostream&) {}, true},
        {"precision is not part of it", [](std::ostream& o) { o.precision(3); }, true},
        {"hex", [](std::ostream& o) { o << std::hex; }, false},
        {"showpos", [](std::ostream& o) { o << std::showpos; }, false},
        {"fixed", [](std::ostream& o) { o << std::fixed; }, false},
        {"no skipws", [](std::ostream& o) { o << std::noskipws; }, false},
        {"width", [](std::ostream& o) { o.width(4); }, false},
        {"another locale", [](std::ostream& o) { o.imbue(std::locale(std::locale::classic(), new std::numpunct<char>)); },
         false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        c.change(out);
        EXPECT_EQ(c.isDefault, ZtHasDefaultFormat(out)) << c.name;
    }
}

// The answer a stream remembers about its locale is forgotten with every new locale or
// copied format, in whichever order they come.
TEST(ZtDefaultNumberTextTest, ARememberedLocaleFollowsImbueAndCopyfmt)
{
    // The locale takes over the facet and deletes it when its last user is gone. It writes numbers
    // as the classic locale does, but compares unequal to it.
    const std::locale other(std::locale::classic(), new std::numpunct<char>);
    struct Step
    {
        const char* name;
        void (*change)(std::ostream& out, std::ostream& otherLocale, std::ostream& fresh);
        bool isDefault;
    };
    // The steps share one stream and build on each other, so their order matters. In the last one
    // the flags are back at their defaults, and the answer stays false because of the locale
    // imbued in the step before.
    const std::vector<Step> steps = {
        {"fresh", [](std::ostream&, std::ostream&, std::ostream&) {}, true},
        {"asked again", [](std::ostream&, std::ostream&, std::ostream&) {}, true},
        {"imbued", [](std::ostream& o, std::ostream& x, std::ostream&) { o.imbue(x.getloc()); }, false},
        {"imbued back", [](std::ostream& o, std::ostream&, std::ostream&) { o.imbue(std::locale::classic()); }, true},
        {"format of another locale's stream", [](std::ostream& o, std::ostream& x, std::ostream&) { o.copyfmt(x); },
         false},
        {"format of a fresh stream", [](std::ostream& o, std::ostream&, std::ostream& f) { o.copyfmt(f); }, true},
        {"imbued once more", [](std::ostream& o, std::ostream& x, std::ostream&) { o.imbue(x.getloc()); }, false},
        {"dec again after hex", [](std::ostream& o, std::ostream&, std::ostream&) { o << std::hex << std::dec; },
         false},
    };
    // otherLocale is not asked before its format is copied, so it has no answer of its own to pass
    // on; out must then drop the true it remembered one step earlier.
    std::ostringstream out, otherLocale, fresh;
    otherLocale.imbue(other);
    ZtHasDefaultFormat(fresh);   // remembers, so that copyfmt copies a remembered answer
    for (const Step& step : steps) {
        step.change(out, otherLocale, fresh);
        EXPECT_EQ(step.isDefault, ZtHasDefaultFormat(out)) << step.name;
    }
    // A stream that copies a remembering one's format forgets what it copied when it gets
    // another locale.
    std::ostringstream copy;
    copy.copyfmt(fresh);
    EXPECT_TRUE(ZtHasDefaultFormat(copy));
    copy.imbue(other);
    EXPECT_FALSE(ZtHasDefaultFormat(copy));
}
}  // namespace

// The fixed-notation text is printf's "%.*f": ties to even on exact halves, the sign of a
// negative zero and of negatives that round to zero, the longest values, inf and nan.
TEST(ZtFixedTextTest, WritesWhatPrintfWrites)
{
    // Some exact halves at two decimals: 0.125 gives 0.12 and 0.375 gives 0.38, the even neighbour
    // each time. The float -1e-7 with six decimals keeps its sign as -0.000000.
    const double values[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1e-7, 5e-7, -5e-7, 4.9999995e-7,
                             0.0000005, 123456.0000005, 1e20, -1e22, 3.4028234663852886e38,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             static_cast<double>(0.1f), static_cast<double>(16777217.0f), static_cast<double>(-1e-7f),
                             static_cast<double>(std::numeric_limits<float>::max())};
    for (double value : values) {
        for (int decimals : {0, 1, 2, 6, 12}) {
            // The largest double has 309 digits before the point; with the point and 12 decimals
            // that is 322 characters and the terminator.
            char expected[400];
            const int n = std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            // The added 12 matches the largest number of decimals in the loop and has to grow with
            // it.
            char text[ZtFixedTextRoom + 12];
            const int length = ZtFixedText(value, decimals, text);
            EXPECT_EQ(std::string(text, static_cast<size_t>(length)), std::string(expected, static_cast<size_t>(n)))
                << value << " with " << decimals;
        }
    }
}

// The general text is printf's "%.*g" at the precisions the motion writers use: the switch
// to the exponent form, trailing zeros dropped, negative zero, float values widened, the
// extremes, inf and nan.
TEST(ZtGeneralTextTest, WritesWhatPrintfWrites)
{
    // The notation depends on the exponent after rounding: 9.99999999e-5 becomes 0.0001 up to
    // precision 8 but stays 9.99999999e-05 from 9 on. Likewise 1234567890 needs precision 10 to be
    // written without an exponent.
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-4, 9.99999999e-5, 1e-5, 123456789.0, 1234567890.0,
                             1e15, 1e16, 9999999999999999.0, 1e17, -2.5e-300, 0.1, 1.0 / 3.0, 100.0,
                             std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             static_cast<double>(0.1f), static_cast<double>(-17.4236f), static_cast<double>(16777217.0f),
                             static_cast<double>(std::numeric_limits<float>::max()),
                             static_cast<double>(std::numeric_limits<float>::denorm_min()),
                             // digits taken from the shortest form: decade and binade edges
                             7e10, -7e10, 9.37220001, -17.3197994, 8.0, 9.999999999999998, 1.0000000000000002,
                             0.00015, 1.5e-5, 123456.789, 1785144626051493.0, 4.5, 0.3, 2.0 / 3.0};
    for (double value : values) {
        // The shortest digits of a value do not serve every precision: 0.1 is 0.1 at 16 digits but
        // 0.10000000000000001 at 17.
        for (int precision = 1; precision <= 17; ++precision) {
            char expected[64];
            const int n = std::snprintf(expected, sizeof expected, "%.*g", precision, value);
            char text[ZtGeneralTextRoom];
            const int length = ZtGeneralText(value, precision, text);
            EXPECT_EQ(std::string(text, static_cast<size_t>(length)), std::string(expected, static_cast<size_t>(n)))
                << value << " with " << precision;
        }
    }
}
