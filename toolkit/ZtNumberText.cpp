#include "ZtNumberText.h"

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <locale>
#include <ostream>
#include <system_error>

#include "ZtTextBlock.h"

namespace {

// Beyond this many decimals the stream writes the value itself.
const int FixedTextDecimals = 64;

template <typename T>
void writeFixed(std::ostream& out, int decimals, T value)
{
    if (decimals >= 0 && decimals <= FixedTextDecimals && ZtHasDefaultFormat(out)) {
        char text[ZtFixedTextRoom + FixedTextDecimals];
        ZtPutText(out, text, static_cast<size_t>(ZtFixedText(static_cast<double>(value), decimals, text)));
        return;
    }
    std::ios_base::fmtflags flags = out.flags();
    std::streamsize precision = out.precision();
    out.precision(decimals);
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out << static_cast<double>(value);
    out.precision(precision);
    out.flags(flags);
}

}  // namespace

void ZtWriteFixed(std::ostream& out, int decimals, float value)
{
    writeFixed(out, decimals, value);
}

void ZtWriteFixed(std::ostream& out, int decimals, double value)
{
    writeFixed(out, decimals, value);
}

void ZtWriteFloat(std::ostream& out, float value)
{
    std::ios_base::fmtflags flags = out.flags();
    std::streamsize precision = out.precision();
    out.precision(9);
    out.unsetf(std::ios_base::floatfield);
    out << value;
    out.precision(precision);
    out.flags(flags);
}

void ZtWriteDouble(std::ostream& out, double value)
{
    char text[ZtGeneralTextRoom + 1];
    text[ZtGeneralText(value, 16, text)] = '\0';
    out << text;
}

namespace {

// The stream word that remembers a seen "C" locale, and its bits.
int classicLocaleWord()
{
    static const int index = std::ios_base::xalloc();
    return index;
}
const long ClassicSeen = 1;   // the locale was found to be the "C" one
const long Watched = 2;       // forgetClassic is registered with the stream

void forgetClassic(std::ios_base::event event, std::ios_base& stream, int index)
{
    if (event == std::ios_base::imbue_event || event == std::ios_base::copyfmt_event)
        stream.iword(index) &= ~ClassicSeen;
}

}  // namespace

bool ZtHasDefaultFormat(std::ostream& out)
{
    const std::ios_base::fmtflags defaults = std::ios_base::skipws | std::ios_base::dec;
    if (out.flags() != defaults || out.width() != 0)
        return false;
    long& word = out.iword(classicLocaleWord());
    if (word & ClassicSeen)
        return true;
    if (out.getloc() != std::locale::classic())
        return false;
    if (!(word & Watched)) {
        out.register_callback(forgetClassic, classicLocaleWord());
        word |= Watched;
    }
    word |= ClassicSeen;
    return true;
}

int ZtStreamDoubleText(std::ostream& out, double value, char* text)
{
    if (out.precision() != 6 || !ZtHasDefaultFormat(out))
        return -1;
    return ZtDefaultDoubleText(value, text);
}

int ZtIntegerText(long value, char* text)
{
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                        : static_cast<unsigned long>(value);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int length = 0;
    if (value < 0)
        text[length++] = '-';
    while (count > 0)
        text[length++] = digits[--count];
    return length;
}

int ZtDefaultDoubleText(double value, char* text)
{
    // Integers below a million have at most six digits: "%g" writes them as they are.
    // Negative zero keeps its sign through the general text.
    if (value > -1e6 && value < 1e6) {
        const long whole = static_cast<long>(value);
        if (static_cast<double>(whole) == value && (whole != 0 || !std::signbit(value))) {
            // The usual small numbers digit by digit, the rest by ZtIntegerText.
            if (whole >= 0 && whole < 1000) {
                const int digits = whole < 10 ? 1 : whole < 100 ? 2 : 3;
                long rest = whole;
                for (int i = digits - 1; i >= 0; --i) {
                    text[i] = static_cast<char>('0' + rest % 10);
                    rest /= 10;
                }
                return digits;
            }
            return ZtIntegerText(whole, text);
        }
    }
    const char* point = std::localeconv()->decimal_point;
    if (point[0] != '.' || point[1] != '\0')
        return -1;
    return ZtGeneralText(value, 6, text);
}

namespace {

// printf's words for a value that is not finite, with the sign bit of a NaN shown too.
int notFiniteText(double value, char* text)
{
    const char* word = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                         : (value < 0 ? "-inf" : "inf");
    const size_t length = std::strlen(word);
    std::memcpy(text, word, length);
    return static_cast<int>(length);
}

}  // namespace

int ZtFixedText(double value, int decimals, char* text)
{
    if (std::isfinite(value)) {
        const std::to_chars_result result =
            std::to_chars(text, text + ZtFixedTextRoom + decimals, value, std::chars_format::fixed, decimals);
        if (result.ec == std::errc())
            return static_cast<int>(result.ptr - text);
    }
    return notFiniteText(value, text);
}

namespace {

// "%.*g" built from the shortest digits that read back as value, where they are provably
// the digits that precision rounds value to: at most precision of them, not a power of ten
// (value might then lie below it, in the decade under), and a normal value whose spacing is
// finer than a unit of the last place kept, so that value lies within half such a unit of
// the digits. -1 where that is not shown; the caller then asks for the rounding itself.
int generalFromShortest(double value, int precision, char* text)
{
    if (!(std::fabs(value) >= DBL_MIN))
        return -1;
    char shortest[40];
    const std::to_chars_result result =
        std::to_chars(shortest, shortest + sizeof shortest - 1, value, std::chars_format::scientific);
    if (result.ec != std::errc())
        return -1;
    *result.ptr = '\0';   // the exponent is read up to here
    const char* p = shortest;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') {
            if (count == precision)
                return -1;
            digits[count++] = *p;
        }
    ++p;
    const bool negativeExponent = *p == '-';
    int exponent = 0;
    for (++p; *p; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;
    if (count == 1 && digits[0] == '1')
        return -1;
    // The exponent frexp gives: value is a normal number.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int binary = static_cast<int>((bits >> 52) & 0x7ff) - 1022;
    // The spacing above value is 2^(binary - 53); the unit kept is 10^(exponent - precision + 1).
    if (!(binary - 53 < (exponent - precision + 1) * 3.321928094887362 - 1e-9))
        return -1;
    if (exponent < -4 || exponent >= precision) {
        const size_t length = static_cast<size_t>(result.ptr - shortest);
        std::memcpy(text, shortest, length);
        return static_cast<int>(length);
    }
    char* out = text;
    if (negative)
        *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        std::memcpy(out, digits, static_cast<size_t>(count));
        return static_cast<int>(out + count - text);
    }
    for (int i = 0; i <= exponent; ++i)
        *out++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
        *out++ = '.';
        for (int i = exponent + 1; i < count; ++i)
            *out++ = digits[i];
    }
    return static_cast<int>(out - text);
}

}  // namespace

int ZtGeneralText(double value, int precision, char* text)
{
    if (value == 0.0) {
        if (std::signbit(value)) {
            text[0] = '-';
            text[1] = '0';
            return 2;
        }
        text[0] = '0';
        return 1;
    }
    if (std::isfinite(value)) {
        const int fast = generalFromShortest(value, precision, text);
        if (fast >= 0)
            return fast;
        const std::to_chars_result result =
            std::to_chars(text, text + ZtGeneralTextRoom, value, std::chars_format::general, precision);
        if (result.ec == std::errc())
            return static_cast<int>(result.ptr - text);
    }
    return notFiniteText(value, text);
}
