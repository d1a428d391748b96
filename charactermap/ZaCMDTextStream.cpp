#include "ZaCMDTextStream.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <vector>

#include <locale.h>
#include <stdlib.h>

#include "ZaCMDChannelValue.h"
#include "ZtCharClass.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtStreamNumber.h"
#include "ZtTokenReader.h"

namespace {

// The idle istreams, owned here; a stream in use is owned by its ZaCMDTextStream until it
// comes back. Streams nest (a block read inside another): the pool is a stack.
std::vector<std::unique_ptr<std::istream>>& idleStreams()
{
    static std::vector<std::unique_ptr<std::istream>> idle;
    return idle;
}

}  // namespace

ZaCMDTextStream::ZaCMDTextStream(const char* text) : buf_(text), shape_(&buf_, text), stream_(nullptr)
{
    std::vector<std::unique_ptr<std::istream>>& idle = idleStreams();
    if (idle.empty()) {
        stream_ = new std::istream(&buf_);
        return;
    }
    stream_ = idle.back().release();
    idle.pop_back();
    // The state of a fresh stream: formatting as constructed, no error bits.
    stream_->flags(std::ios_base::skipws | std::ios_base::dec);
    stream_->width(0);
    stream_->precision(6);
    stream_->exceptions(std::ios_base::goodbit);
    stream_->rdbuf(&buf_);   // also clears the state
}

ZaCMDTextStream::~ZaCMDTextStream()
{
    stream_->rdbuf(nullptr);
    idleStreams().emplace_back(stream_);
}

int ZaCMDTextStream::idleCount()
{
    return static_cast<int>(idleStreams().size());
}

bool cmdScanDecimal(const char* text, bool streamRules, double* value)
{
    const char* p = text;
    if (streamRules) {
        while (ZtIsSpaceByte(*p))
            ++p;
    }
    const char* start = p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!streamRules && *p == '0' && (p[1] == 'x' || p[1] == 'X'))
        return false;   // strtod reads a hexadecimal number here

    // The significant digits (leading zeros dropped) and the power of ten they stand at;
    // exact while they fit in 19 digits.
    uint64_t digits = 0;
    int significant = 0;
    int exponent = 0;
    bool anyDigit = false;
    bool fits = true;
    auto take = [&](char c, bool fraction) {
        anyDigit = true;
        if (digits == 0 && c == '0') {
            exponent -= fraction ? 1 : 0;
            return;
        }
        if (significant == 19) {
            fits = false;
            return;
        }
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        ++significant;
        exponent -= fraction ? 1 : 0;
    };
    while (ZtIsDigitByte(*p))
        take(*p++, false);
    if (*p == '.') {
        ++p;
        while (ZtIsDigitByte(*p))
            take(*p++, true);
    }
    if (!anyDigit)
        return false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negativePower = false;
        if (*q == '+' || *q == '-')
            negativePower = *q++ == '-';
        if (ZtIsDigitByte(*q)) {
            int power = 0;
            while (ZtIsDigitByte(*q)) {
                if (power < 100000)
                    power = power * 10 + (*q - '0');
                ++q;
            }
            exponent += negativePower ? -power : power;
            p = q;
        } else if (streamRules) {
            return false;   // the extraction takes the 'e' and then fails
        }
        // strtod leaves an 'e' without digits unread.
    }

    // Digits and power of ten both exact doubles: one correctly rounded operation gives
    // the double nearest to the decimal, which is what strtod gives.
    static const double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (fits && (digits == 0 || (digits <= (uint64_t(1) << 53) && exponent >= -22 && exponent <= 22))) {
        double number = static_cast<double>(digits);
        if (digits != 0)
            number = exponent >= 0 ? number * powersOfTen[exponent] : number / powersOfTen[-exponent];
        *value = negative ? -number : number;
        return true;
    }
    if (!streamRules)
        return false;
    const size_t length = static_cast<size_t>(p - start);
    char token[64];
    if (length >= sizeof token)
        return false;
    std::memcpy(token, start, length);
    token[length] = '\0';
    *value = ZtClassicStrtod(token, nullptr);
    return true;
}

bool cmdScanPlainNumber(const char* text, double* value)
{
    return cmdScanDecimal(text, true, value);
}

void cmdReadChannelText(const char* text, ZaCMDChannelValue& value, bool simpleEntry, bool rangeAllowed)
{
    double number = 0.0;
    if (simpleEntry && cmdScanPlainNumber(text, &number)) {
        setSimpleChannelValue(value, number, false);
        return;
    }
    ZaCMDTextStream in(text);
    readChannelValue(in, value, simpleEntry, rangeAllowed);
}

bool cmdReadBoolWord(const ZtStr& value, int* flag)
{
    // The words the token reader takes, ignoring case, when they open the value without
    // blanks before them; anything else takes the reader's own way.
    const char* p = value.chars();
    const int length = value.length();
    int n = 0;
    while (n < length && n <= 5 && ZtIsLocaleAlnum(p[n]))
        ++n;
    if (n > 0 && n <= 5 && !value.isNull()) {
        // The classic locale's upper case: a to z only.
        char word[5];
        for (int i = 0; i < n; ++i)
            word[i] = p[i] >= 'a' && p[i] <= 'z' ? static_cast<char>(p[i] - ('a' - 'A')) : p[i];
        auto is = [&word, n](const char* w) { return std::memcmp(word, w, static_cast<size_t>(n)) == 0; };
        int found = -1;
        switch (n) {
        case 1: found = is("1") ? 1 : is("0") ? 0 : -1; break;
        case 2: found = is("ON") ? 1 : is("NO") ? 0 : -1; break;
        case 3: found = is("YES") ? 1 : is("OFF") ? 0 : -1; break;
        case 4: found = is("TRUE") ? 1 : -1; break;
        default: found = is("FALSE") ? 0 : -1; break;
        }
        if (found >= 0) {
            *flag = found;
            return true;
        }
    }
    ZtStr text = value;
    return ZtReadBool(text, flag, ZtGlobalStatus());
}
