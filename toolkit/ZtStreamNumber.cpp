#include "ZtStreamNumber.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

double ZtDecimalValue(const char* first, const char* last)
{
    const char* start = first != last && *first == '+' ? first + 1 : first;
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(start, last, value);
    if (result.ec == std::errc() && result.ptr == last)
        return value;
    // Beyond the range from_chars answers for: strtod's overflow and underflow values.
    const std::string text(first, last);
    return std::strtod(text.c_str(), nullptr);
}

ZtExtraction ZtExtractDouble(const char* first, const char* last, double* value)
{
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    bool mantissa = false;   // a digit before the exponent
    bool point = false;
    bool exponent = false;
    bool exponentDigits = false;
    while (p != last) {
        const char c = *p;
        if (isDigit(c)) {
            (exponent ? exponentDigits : mantissa) = true;
        } else if (c == '.' && !point && !exponent) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            exponent = true;
            if (p + 1 != last && (p[1] == '+' || p[1] == '-'))
                ++p;
        } else {
            break;
        }
        ++p;
    }
    ZtExtraction result = {p, false, p == last};
    // The stream converts what it took with strtod, which must take all of it.
    if (!mantissa || (exponent && !exponentDigits)) {
        *value = 0.0;
        return result;
    }
    const double number = ZtDecimalValue(first, p);
    if (std::isinf(number)) {
        *value = number > 0 ? DBL_MAX : -DBL_MAX;
        return result;
    }
    *value = number;
    result.ok = true;
    return result;
}

ZtExtraction ZtExtractInt(const char* first, const char* last, int* value)
{
    const char* p = first;
    bool negative = false;
    if (p != last && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    bool digits = false;
    // The long the stream reads first, with its overflow test.
    const unsigned long max = negative ? 0UL - static_cast<unsigned long>(LONG_MIN)
                                       : static_cast<unsigned long>(LONG_MAX);
    unsigned long number = 0;
    bool overflow = false;
    for (; p != last && isDigit(*p); ++p) {
        digits = true;
        const unsigned long digit = static_cast<unsigned long>(*p - '0');
        if (number > max / 10) {
            overflow = true;
        } else {
            number *= 10;
            overflow |= number > max - digit;
            number += digit;
        }
    }
    ZtExtraction result = {p, false, p == last};
    long wide;
    if (!digits) {
        *value = 0;
        return result;
    }
    if (overflow)
        wide = negative ? LONG_MIN : LONG_MAX;
    else
        wide = negative ? static_cast<long>(0UL - number) : static_cast<long>(number);
    if (wide < INT_MIN) {
        *value = INT_MIN;
        return result;
    }
    if (wide > INT_MAX) {
        *value = INT_MAX;
        return result;
    }
    *value = static_cast<int>(wide);
    result.ok = true;
    return result;
}
