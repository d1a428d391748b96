#include "ZtSStream.h"

#include <cfloat>
#include <cstdint>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <cmath>
#include <iostream>
#include <locale>
#include <system_error>

#include "ZtFatal.h"

namespace {

const int kBlockSize = 1024;

void abortWith(const char* message)
{
    std::cerr << message;
    std::cerr.flush();
    std::abort();
}

}  // namespace

ZtSStreamBuf::ZtSStreamBuf() : buf_(nullptr), size_(0), abortOnFailure_(true)
{
    buf_ = static_cast<char*>(std::malloc(kBlockSize));
    if (buf_) {
        size_ = kBlockSize;
        setp(buf_, buf_ + size_);
    }
}

ZtSStreamBuf::ZtSStreamBuf(const char* text) : buf_(nullptr), size_(0), abortOnFailure_(true)
{
    char* start = const_cast<char*>(text);
    setg(start, start, start + std::strlen(text));
}

ZtSStreamBuf::~ZtSStreamBuf()
{
    std::free(buf_);
}

int ZtSStreamBuf::sync()
{
    return 0;
}

ZtSStreamBuf::int_type ZtSStreamBuf::underflow()
{
    // A read buffer holds its whole text from the start.
    return traits_type::eof();
}

ZtSStreamBuf::int_type ZtSStreamBuf::overflow(int_type ch)
{
    if (!buf_) {
        if (abortOnFailure_)
            abortWith("\nUnable to allocate stream buffer, aborting.\n");
        return traits_type::eof();
    }
    if (pptr() != buf_ + size_)
        return 0;
    if (!grow(ch))
        return traits_type::eof();
    return traits_type::not_eof(ch);
}

bool ZtSStreamBuf::grow(int ch)
{
    long used = buf_ ? static_cast<long>(pptr() - buf_) : 0;
    size_ += kBlockSize;
    char* bigger = static_cast<char*>(std::realloc(buf_, size_));
    if (!bigger) {
        if (abortOnFailure_)
            ZtOutOfMemory(static_cast<size_t>(size_), "Unable to increase stream buffer size.");
        return false;
    }
    buf_ = bigger;
    char* point = buf_ + used;
    if (ch != traits_type::eof())
        *point++ = traits_type::to_char_type(ch);
    setp(point, buf_ + size_);
    return true;
}

void ZtSStreamBuf::setText(const char* text)
{
    if (!buf_)
        return;
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(size_)) {
        char* resized = static_cast<char*>(std::realloc(buf_, length));
        if (!resized) {
            if (abortOnFailure_)
                ZtOutOfMemory(length, "Unable to increase stream buffer size.");
            return;
        }
        buf_ = resized;
        size_ = static_cast<int>(length);
    }
    std::memcpy(buf_, text, length);
    setp(buf_, buf_ + size_);
    pbump(static_cast<int>(length));
}

void ZtSStreamBuf::dump() const
{
    std::cerr << "Buffer is '";
    if (buf_)
        std::cerr.write(buf_, pptr() - buf_);
    std::cerr << "'\n";
}

char* ZtSStreamBuf::terminatedText()
{
    if (pptr() == buf_ + size_ && !grow(traits_type::eof()))
        return nullptr;
    *pptr() = '\0';
    return buf_;
}

// The memory streams write and read numbers as the "C" locale has them, whatever the global
// locale; a caller may imbue another.
ZtOSStream::ZtOSStream() : ZtSStreamBase(), std::ostream(&buf_)
{
    if (getloc() != std::locale::classic())
        imbue(std::locale::classic());
}

ZtOSStream::~ZtOSStream() = default;

const char* ZtOSStream::text()
{
    return buf_.terminatedText();
}

ZtISStream::ZtISStream(const char* text) : ZtSStreamBase(text), std::istream(&buf_)
{
    if (getloc() != std::locale::classic())
        imbue(std::locale::classic());
}

ZtISStream::~ZtISStream() = default;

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

// The put area of any stream buffer. Storing into it and stepping the put position is
// what sputc does while there is room, which sputn's text comes to.
struct PutArea : std::streambuf
{
    static bool store(std::streambuf* buffer, const char* text, std::streamsize n)
    {
        char* (std::streambuf::*next)() const = &PutArea::pptr;
        char* (std::streambuf::*end)() const = &PutArea::epptr;
        void (std::streambuf::*step)(int) = &PutArea::pbump;
        char* at = (buffer->*next)();
        if (!at || (buffer->*end)() - at < n || n > 0x7fffffff)
            return false;
        std::memcpy(at, text, static_cast<size_t>(n));
        (buffer->*step)(static_cast<int>(n));
        return true;
    }
};

}  // namespace

void ZtPutText(std::ostream& out, const char* text, size_t length)
{
    const std::streamsize n = static_cast<std::streamsize>(length);
    // What the write's sentry would do besides testing the state: flush a tied stream
    // before, and a unit-buffered one after. Without either, the buffer takes the text.
    if (out.rdstate() == std::ios_base::goodbit && !out.tie() &&
        !(out.flags() & std::ios_base::unitbuf)) {
        std::streambuf* buffer = out.rdbuf();
        if (!PutArea::store(buffer, text, n) && buffer->sputn(text, n) != n)
            out.setstate(std::ios_base::badbit);
        return;
    }
    out.write(text, n);
}

bool ZtHasDefaultFormat(const std::ostream& out)
{
    const std::ios_base::fmtflags defaults = std::ios_base::skipws | std::ios_base::dec;
    return out.flags() == defaults && out.width() == 0 && out.getloc() == std::locale::classic();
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

int ZtDecimalText(long value, char* text)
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
    // Negative zero keeps its sign through the general path.
    if (value > -1e6 && value < 1e6) {
        const long whole = static_cast<long>(value);
        if (static_cast<double>(whole) == value && (whole != 0 || !std::signbit(value))) {
            // The usual small numbers digit by digit, the rest by ZtDecimalText.
            if (whole >= 0 && whole < 1000) {
                const int digits = whole < 10 ? 1 : whole < 100 ? 2 : 3;
                long rest = whole;
                for (int i = digits - 1; i >= 0; --i) {
                    text[i] = static_cast<char>('0' + rest % 10);
                    rest /= 10;
                }
                return digits;
            }
            return ZtDecimalText(whole, text);
        }
    }
    // The stream formats in the "C" locale whatever the process locale is.
    const char* point = std::localeconv()->decimal_point;
    if (point[0] != '.' || point[1] != '\0')
        return -1;
    // A value that is exactly a whole number of millionths or coarser, with at most six
    // digits in all, is written by "%g" digit for digit: no rounding, no exponent.
    if (value != 0 && std::fabs(value) < 1e6) {   // negative zero is left to "%g"
        double scale = 1;
        for (int decimals = 1; decimals <= 6; ++decimals) {
            scale *= 10;
            double scaled = std::nearbyint(value * scale);
            if (std::fabs(scaled) >= 1e6)
                break;
            if (std::fma(value, scale, -scaled) != 0)
                continue;
            long digits = static_cast<long>(std::fabs(scaled));
            long unit = static_cast<long>(scale);
            int length = 0;
            if (value < 0)
                text[length++] = '-';
            length += ZtDecimalText(digits / unit, text + length);
            text[length++] = '.';
            long fraction = digits % unit;
            for (int i = decimals - 1; i >= 0; --i) {
                text[length + i] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            return length + decimals;
        }
    }
    return std::snprintf(text, 32, "%.*g", 6, value);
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

void ZtTextBlock::add(const char* text, size_t n)
{
    while (n > 0) {
        if (used_ == static_cast<size_t>(Size))
            flush();
        const size_t free = static_cast<size_t>(Size) - used_;
        const size_t piece = n < free ? n : free;
        std::memcpy(text_ + used_, text, piece);
        used_ += piece;
        text += piece;
        n -= piece;
    }
}

void ZtTextBlock::add(const char* text)
{
    add(text, std::strlen(text));
}

void ZtTextBlock::flush()
{
    if (used_ > 0)
        ZtPutText(out_, text_, used_);
    used_ = 0;
}
