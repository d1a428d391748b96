// The toolkit's number conversions and its own streams under a locale whose decimal point is
// ',' (set with setlocale, or as the C++ global locale) give what the "C" locale gives.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "TestSupport.h"
#include "ZtCompStream.h"
#include "ZtNumberText.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtStreamNumber.h"
#include "ZtTokenReader.h"

namespace {

// Gives the raw bits as a decimal integer. Unlike a comparison of doubles, this tells 0 from -0
// and lets a NaN equal itself.
std::string bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return std::to_string(b);
}

// One conversion, as a text that shows every bit and where it stopped.
struct Conversion
{
    const char* name;
    // Returns everything observable about one conversion as a single text, so two locales can be
    // compared with one string comparison.
    std::function<std::string(const char*)> run;
};

const Conversion conversions[] = {
    {"ZtDecimalValue",
     [](const char* text) {
         // Only the plain decimals it is given: texts from_chars takes whole.
         const char* last = text + std::strlen(text);
         double ignored = 0;
         // The character set excludes hex, infinity, NaN and blanks. from_chars must then reach
         // the end, which drops "1.5e" and "1,5". An out-of-range text such as "2.5e400" is still
         // consumed whole and so stays in.
         if (std::strpbrk(text, "xXiInN ") || std::from_chars(text, last, ignored).ptr != last)
             return std::string("-");
         return bits(ZtDecimalValue(text, text + std::strlen(text)));
     }},
    {"ZtClassicStrtod",
     [](const char* text) {
         char* end = nullptr;
         const double v = ZtClassicStrtod(text, &end);
         // The offset shows where parsing stopped: 3 for "1.5abc" and 1 for "1,5".
         return bits(v) + " " + std::to_string(end - text);
     }},
    {"ZtClassicStrtof",
     [](const char* text) {
         char* end = nullptr;
         const float v = ZtClassicStrtof(text, &end);
         // Widening a float to double is exact, so no difference is lost by sharing bits().
         return bits(static_cast<double>(v)) + " " + std::to_string(end - text);
     }},
    {"ZtStr::toDouble",
     [](const char* text) {
         // Starts at 0 so that a refused text which leaves v alone still gives a defined result.
         double v = 0;
         const bool ok = ZtStr(text).toDouble(&v, true);
         return bits(v) + (ok ? " ok" : " refused");
     }},
    {"ZtReadDouble",
     [](const char* text) {
         // A named variable, because the call may change the string; what is left of it belongs to
         // the compared result.
         ZtStr s(text);
         double v = 0;
         // A local chain lets the messages be counted without leaving them on the global one.
         ZtStatusChain status;
         const bool ok = ZtReadDouble(s, &v, true, status);
         return bits(v) + (ok ? " ok " : " refused ") + (s.isNull() ? "" : s.chars()) + " " +
                std::to_string(messageTexts(status).size());
     }},
};

// The list covers overflow and underflow of both signs, a decimal just above the largest double,
// hex, infinity and NaN, and incomplete or trailing text. "2.5" and "1,5" are the telling ones: a
// conversion that followed a comma locale would stop at the point in the first and take the whole
// of the second.
const char* const texts[] = {"2.5",     "-0.125",  "2.5e400", "-2.5e400", "2.5e-400", "-2.5e-400", "1.7976931348623159e308",
                             "0x1.8p1", "-0X.4P2", "inf",     "-Infinity", "nan",     "NAN(12)",   " 1.5",
                             "1.5e",    "1.5abc",  ".5",      "5.",       "1,5"};

TEST(ZtClassicNumbersTest, ConversionsIgnoreTheLocale)
{
    const CommaLocale& comma = CommaLocale::get();
    // Such a locale has to be installed on the machine. Without one the test is skipped, as it
    // could not show anything.
    if (comma.name().empty())
        GTEST_SKIP() << "No locale with ',' as decimal point: " << comma.why();
    for (const Conversion& c : conversions) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(c.name) + " of '" + text + "'");
            // Taken before any LocaleScope exists, so it is the baseline for both ways below.
            const std::string inC = c.run(text);
            // The C library's own conversion in the "C" locale is the reference.
            if (std::strcmp(c.name, "ZtClassicStrtod") == 0) {
                char* end = nullptr;
                const double v = std::strtod(text, &end);
                EXPECT_EQ(inC, bits(v) + " " + std::to_string(end - text));
            }
            for (LocaleWay way : {LocaleWay::CLibrary, LocaleWay::Global}) {
                SCOPED_TRACE(localeWayName(way));
                // Lives for one pass of the loop, so one way of setting the locale is over before
                // the next begins.
                LocaleScope scope(way, comma.name());
                EXPECT_EQ(c.run(text), inC);
            }
        }
    }
}

// Text the toolkit writes or reads for the files: the same bytes whatever the locale.
struct Written
{
    const char* name;
    // Takes no input: each case writes or reads fixed values and returns the outcome as text.
    std::function<std::string()> run;
};

TEST(ZtClassicNumbersTest, WrittenAndReadTextIgnoresTheLocale)
{
    const CommaLocale& comma = CommaLocale::get();
    if (comma.name().empty())
        GTEST_SKIP() << "No locale with ',' as decimal point: " << comma.why();
    ScratchDir dir("classic-numbers");
    ASSERT_FALSE(dir.path().empty());
    const std::string saved = dir.path() + "/saved.txt";
    const Written cases[] = {
        {"ZtClassicFormat",
         [] {
             char text[64];
             ZtClassicFormat(text, sizeof text, "%.4f %g %e %d", 2.5, 0.125, 1e-5, 1234567);
             return std::string(text);
         }},
        {"ZtStr::format", [] { return std::string(ZtStr().format("%.9g %f", 1.5, 0.25).chars()); }},
        {"ZtWriteDouble",
         [] {
             ZtOSStream out;
             ZtWriteDouble(out, 1.0 / 3);
             ZtWriteDouble(out, -2.5e-300);
             return std::string(out.text());
         }},
        {"ZtOSStream",
         [] {
             ZtOSStream out;
             // The point in 2.5 and the seven digits of 1234567 are both sensitive: a stream with
             // a comma locale would print ',' and might insert group separators.
             out << 2.5 << ' ' << 1234567 << ' ' << 0.1f;
             ZtWriteFixed(out, 3, 1.25);
             ZtWriteFloat(out, 0.1f);
             return std::string(out.text());
         }},
        {"ZtISStream",
         [] {
             // "1.000" must read as 1. Where '.' separates thousands, a stream following the
             // locale could take it for 1000.
             ZtISStream in("2.5 1.000 3");
             double a = 0, b = 0;
             int c = 0;
             in >> a >> b >> c;
             return bits(a) + " " + bits(b) + " " + std::to_string(c) + (in.fail() ? " failed" : "");
         }},
        {"ZtCompOFStream and ZtCompIFStream by path",
         [saved] {
             {
                 // The writer is closed and destroyed before the file is opened for reading, so
                 // all of its output is in the file by then.
                 ZtCompOFStream out;
                 out.open(saved.c_str(), ZtGlobalStatus());
                 out << 2.5 << ' ' << 1234567 << ' ' << 0.75f << '\n';
                 out.close(ZtGlobalStatus());
             }
             ZtCompIFStream in;
             in.open(saved.c_str(), ZtGlobalStatus());
             double a = 0, c = 0;
             long b = 0;
             in >> a >> b >> c;
             // Joins the bytes in the file, the values read back and the number of messages. An
             // error in opening or closing therefore changes the text, and taking the messages
             // keeps them out of the next run.
             return readFile(saved) + bits(a) + " " + std::to_string(b) + " " + bits(c) +
                    (in.fail() ? " failed" : "") + " " + std::to_string(takeMessageTexts().size());
         }},
    };
    for (const Written& c : cases) {
        SCOPED_TRACE(c.name);
        // The same function outside any LocaleScope is the reference.
        const std::string inC = c.run();
        for (LocaleWay way : {LocaleWay::CLibrary, LocaleWay::Global}) {
            SCOPED_TRACE(localeWayName(way));
            LocaleScope scope(way, comma.name());
            EXPECT_EQ(c.run(), inC);
        }
    }
}

}  // namespace
