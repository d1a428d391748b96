// Numbers taken from bytes in place, exactly as the standard streams' extraction takes them
// in the "C" locale (operator>> for double and int on a stream with the default flags,
// white space already skipped), and decimal texts converted exactly as strtod converts them
// in the "C" locale.
#ifndef ZTSTREAMNUMBER_H
#define ZTSTREAMNUMBER_H

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>

#include "ZtCharClass.h"

// One extraction over the bytes [first, last).
struct ZtExtraction
{
    const char* next;   // the first byte not taken
    bool ok;            // false where the stream sets failbit
    // The bytes ran out before the number ended: the stream sets eofbit when last is the
    // end of its input; otherwise the answer depends on the bytes after last.
    bool atEnd;
};

// operator>>(double&): an optional sign, digits with at most one decimal point, then 'e' or
// 'E' (after a digit) with an optional sign and digits, as far as that grammar goes; the
// bytes taken must then read whole as a strtod number without hexadecimal or inf and nan
// forms. Stored: the number; 0 for bytes that are no number; +-DBL_MAX, and a failure,
// beyond the double range; a tiny number becomes a subnormal or zero.
inline ZtExtraction ZtExtractDouble(const char* first, const char* last, double* value);
// operator>>(int&): an optional sign and decimal digits, read as a long, then narrowed to
// int. Stored: the number; 0 without digits; INT_MIN or INT_MAX beyond int.
inline ZtExtraction ZtExtractInt(const char* first, const char* last, int* value);

// What strtod answers for a text it takes whole: an optional sign, digits with an optional
// decimal point (a digit on one side at least) and an optional exponent with digits.
// Beyond the double range +-HUGE_VAL; below it a subnormal or a zero of the text's sign.
double ZtDecimalValue(const char* first, const char* last);

// strtod and strtof as the "C" locale has them (hexadecimal, inf and nan forms included),
// whatever locale the process has set.
double ZtClassicStrtod(const char* text, char** end);
float ZtClassicStrtof(const char* text, char** end);
// snprintf in the "C" locale: the decimal point of "%f", "%g" and "%e" is always '.'.
int ZtClassicFormat(char* text, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int ZtClassicFormatV(char* text, size_t size, const char* format, va_list arguments)
    __attribute__((format(printf, 3, 0)));

// While it lives, the C library's conversions of this thread (the scanf family among them)
// follow the "C" locale.
class ZtClassicLocaleScope
{
public:
    ZtClassicLocaleScope();
    ~ZtClassicLocaleScope();
    ZtClassicLocaleScope(const ZtClassicLocaleScope&) = delete;
    ZtClassicLocaleScope& operator=(const ZtClassicLocaleScope&) = delete;

private:
    void* previous_;
};

// The extractions are inline: the readers call them for every number.

inline ZtExtraction ZtExtractDouble(const char* first, const char* last, double* value)
{
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    // Digits, a decimal point and digits: a digit on one side at least makes a mantissa.
    const char* digits = p;
    while (p != last && ZtIsDigitByte(*p))
        ++p;
    bool mantissa = p != digits;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && ZtIsDigitByte(*p))
            ++p;
        mantissa = mantissa || p != fraction;
    }
    bool exponent = false;
    bool exponentDigits = false;
    // 'e' or 'E' after a digit, an optional sign and digits.
    if (mantissa && p != last && (*p == 'e' || *p == 'E')) {
        exponent = true;
        ++p;
        if (p != last && (*p == '+' || *p == '-'))
            ++p;
        const char* exponentFirst = p;
        while (p != last && ZtIsDigitByte(*p))
            ++p;
        exponentDigits = p != exponentFirst;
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

inline ZtExtraction ZtExtractInt(const char* first, const char* last, int* value)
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
    for (; p != last && ZtIsDigitByte(*p); ++p) {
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

#endif
