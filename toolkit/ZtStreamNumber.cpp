#include "ZtStreamNumber.h"
#include "ZtCharClass.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace {

// Steps over an optional sign; true for '-'.
inline bool takeSign(const char*& p, const char* last)
{
    if (p == last || (*p != '+' && *p != '-'))
        return false;
    return *p++ == '-';
}

const double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of a short decimal text in one correctly rounded step: its digits make a whole
// number below 2^53 and the power of ten that scales it is at most 10^22, so both are exact
// doubles and one multiplication or division rounds their exact product or quotient once,
// as strtod rounds the text. False for any other text.
bool shortDecimal(const char* p, const char* last, double* value)
{
    const bool negative = takeSign(p, last);
    uint64_t mantissa = 0;
    int significant = 0;   // digits from the first that is not 0
    // The value is mantissa times 10^scale. One step down for every digit after the point:
    // 64 bits, which no text in memory can count beyond.
    int64_t scale = 0;
    bool digits = false;
    for (; p != last && ZtIsDigitByte(*p); ++p) {
        digits = true;
        if (mantissa == 0 && *p == '0')
            continue;
        if (++significant > 19)
            return false;
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (p != last && *p == '.') {
        for (++p; p != last && ZtIsDigitByte(*p); ++p) {
            digits = true;
            --scale;
            if (mantissa == 0 && *p == '0')
                continue;
            if (++significant > 19)
                return false;
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = takeSign(p, last);
        if (p == last || !ZtIsDigitByte(*p))
            return false;
        int exponent = 0;
        for (; p != last && ZtIsDigitByte(*p); ++p) {
            if (exponent > 10000)
                return false;
            exponent = exponent * 10 + (*p - '0');
        }
        scale += negativeExponent ? -exponent : exponent;
    }
    if (!digits || p != last || mantissa > (uint64_t(1) << 53))
        return false;
    double number = static_cast<double>(mantissa);
    if (mantissa != 0) {
        if (scale < -22 || scale > 22)
            return false;
        number = scale < 0 ? number / PowersOfTen[-scale] : number * PowersOfTen[scale];
    }
    *value = negative ? -number : number;
    return true;
}

// The power of ten of the first digit that is not 0 in a decimal text (saturated far beyond
// the double range); the text has such a digit. Rare: kept out of the callers' fast paths.
__attribute__((noinline, cold)) long decimalOrder(const char* p, const char* last)
{
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    long order = 0;   // of the first significant digit, the units being 0
    bool seen = false;
    for (; p != last && ZtIsDigitByte(*p); ++p) {
        if (seen)
            ++order;
        else
            seen = *p != '0';
    }
    if (p != last && *p == '.') {
        long place = -1;
        for (++p; p != last && ZtIsDigitByte(*p); ++p, --place)
            if (!seen && *p != '0') {
                seen = true;
                order = place;
            }
    }
    long exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = takeSign(p, last);
        for (; p != last && ZtIsDigitByte(*p); ++p)
            if (exponent < 100000000000000000L)
                exponent = exponent * 10 + (*p - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    return order + exponent;
}

// The "C" locale, for the conversions that must not follow the process's locale.
locale_t classicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

}  // namespace

double ZtDecimalValue(const char* first, const char* last)
{
    double number = 0.0;
    if (shortDecimal(first, last, &number))
        return number;
    const char* start = first != last && *first == '+' ? first + 1 : first;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(start, last, value);
    if (result.ec == std::errc() && result.ptr == last)
        return value;
    // Beyond the double range (the digits are not all 0): strtod's overflow and underflow
    // values, told apart by the decimal exponent of the first significant digit.
    const bool negative = first != last && *first == '-';
    const double beyond = decimalOrder(first, last) >= 0 ? HUGE_VAL : 0.0;
    return negative ? -beyond : beyond;
}

double ZtClassicStrtod(const char* text, char** end)
{
    return strtod_l(text, end, classicLocale());
}

float ZtClassicStrtof(const char* text, char** end)
{
    return strtof_l(text, end, classicLocale());
}

int ZtClassicFormat(char* text, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = ZtClassicFormatV(text, size, format, arguments);
    va_end(arguments);
    return length;
}

int ZtClassicFormatV(char* text, size_t size, const char* format, va_list arguments)
{
    ZtClassicLocaleScope classic;
    return std::vsnprintf(text, size, format, arguments);
}

ZtClassicLocaleScope::ZtClassicLocaleScope() : previous_(uselocale(classicLocale()))
{
}

ZtClassicLocaleScope::~ZtClassicLocaleScope()
{
    uselocale(static_cast<locale_t>(previous_));
}
