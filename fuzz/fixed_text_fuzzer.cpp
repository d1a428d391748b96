// Differential fuzz target of the fixed-notation number text (ZtFixedText) and the general
// one (ZtGeneralText): for any double (and any float made double, as the writers give them)
// and 0 to 12 decimals, the text must be what printf's "%.*f" writes, and for 1 to 17
// significant digits what "%.*g" writes. The input is read as 8 bytes of a double, 4 of a
// float and one byte of decimals.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZtNumberText.h"
#include "fuzz_support.h"

namespace {

void compare(double value, int decimals)
{
    char expected[400];
    const int n = std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
    char text[ZtFixedTextRoom + 16];
    const int length = ZtFixedText(value, decimals, text);
    fuzzCheckEqual(std::string(expected, static_cast<size_t>(n)), std::string(text, static_cast<size_t>(length)),
                   "the fixed text differs from printf's");
}

void compareGeneral(double value, int precision)
{
    char expected[64];
    const int n = std::snprintf(expected, sizeof expected, "%.*g", precision, value);
    char text[ZtGeneralTextRoom];
    const int length = ZtGeneralText(value, precision, text);
    fuzzCheckEqual(std::string(expected, static_cast<size_t>(n)), std::string(text, static_cast<size_t>(length)),
                   "the general text differs from printf's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t bytes[13] = {0};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    double wide;
    std::memcpy(&wide, bytes, sizeof wide);
    float narrow;
    std::memcpy(&narrow, bytes + 8, sizeof narrow);
    const int decimals = bytes[12] % 13;
    compare(wide, decimals);
    compare(static_cast<double>(narrow), decimals);
    compare(static_cast<double>(narrow), 6);
    const int precision = 1 + bytes[12] % 17;
    compareGeneral(wide, precision);
    compareGeneral(static_cast<double>(narrow), precision);
    // A double read from the float's shortest text, as a file written in single precision gives.
    char shortest[32];
    const int n = std::snprintf(shortest, sizeof shortest, "%.9g", static_cast<double>(narrow));
    compareGeneral(std::strtod(std::string(shortest, static_cast<size_t>(n)).c_str(), nullptr), precision);
    return 0;
}
