/*
 * Converts colours between floats, packed integers and text. Two byte orders share the plain int
 * type, and nothing marks which one a value has. ZtPackColor(1, 0, 0) gives 0x0000ff, which
 * ZtColorText writes as "#0000ff", so mixing the two groups swaps the first and third components.
 * ZtParseColor yields the order that ZtColorText reads.
 */
#include "ZtColor.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "ZtCharClass.h"
#include "ZtPoint.h"

namespace {

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float lerp(float a, float b, float t)
{
    return a * (1.0f - t) + b * t;
}

// Truncated to int, then placed by unsigned arithmetic (no clamping).
unsigned truncated(float v)
{
    // The step through int keeps negative values defined, since converting a negative float
    // straight to unsigned is not.
    return static_cast<unsigned>(static_cast<int>(v));
}

float byteAt(int packed, int shift)
{
    return static_cast<float>((static_cast<unsigned>(packed) >> shift) & 0xffu) / 255.0f;
}

bool endsToken(char c)
{
    return c == '\0' || ZtIsLocaleSpace(c);
}

} // namespace

// A t outside 0..1 extrapolates before the clamp: 0.2 and 0.6 at t = 3 give 1.4, stored as 1.
ZtFColor::ZtFColor(const ZtFColor& a, const ZtFColor& b, float t)
    : red(clamp01(lerp(a.red, b.red, t))),
      green(clamp01(lerp(a.green, b.green, t))),
      blue(clamp01(lerp(a.blue, b.blue, t)))
{
}

ZtFColor::~ZtFColor() {}

void ZtFColor::printOn(std::ostream& os) const
{
    os << "[ " << red << ", " << green << ", " << blue << " ]";
}

// Components must lie in 0..1, because no byte is masked: a red of 2.0 becomes 510 (0x1fe), whose
// bit 8 lands in green.
int ZtPackColor(float red, float green, float blue)
{
    const unsigned r = truncated(red * 255.0f + 0.5f);
    const unsigned g = truncated(green * 255.0f + 0.5f);
    const unsigned b = truncated(blue * 255.0f + 0.5f);
    return static_cast<int>(r | (g << 8) | (b << 16));
}

void ZtUnpackColor(float* red, float* green, float* blue, int packed)
{
    *red = byteAt(packed, 0);
    *green = byteAt(packed, 8);
    *blue = byteAt(packed, 16);
}

void ZtLerpColor(ZtPoint& out, int a, int b, float t)
{
    out.x = clamp01(lerp(byteAt(a, 0), byteAt(b, 0), t));
    out.y = clamp01(lerp(byteAt(a, 8), byteAt(b, 8), t));
    out.z = clamp01(lerp(byteAt(a, 16), byteAt(b, 16), t));
}

int ZtLerpPackedColor(int a, int b, float t)
{
    ZtPoint c;
    ZtLerpColor(c, a, b, t);
    // Without the added 0.5 of ZtPackColor, 0.5 becomes 127 here and 128 there.
    const unsigned r = truncated(c.x * 255.0f);
    const unsigned g = truncated(c.y * 255.0f);
    const unsigned bl = truncated(c.z * 255.0f);
    return static_cast<int>(r | (g << 8) | (bl << 16));
}

void ZtSplitColorBytes(char* first, char* second, char* third, unsigned packed)
{
    *first = static_cast<char>((packed >> 16) & 0xffu);
    *second = static_cast<char>((packed >> 8) & 0xffu);
    *third = static_cast<char>(packed & 0xffu);
}

// The masks also undo sign extension, so a negative char from ZtSplitColorBytes joins back as its
// original byte.
void ZtJoinColorBytes(int* packed, unsigned first, unsigned second, unsigned third)
{
    *packed = static_cast<int>(((first & 0xffu) << 16) | ((second & 0xffu) << 8) | (third & 0xffu));
}

ZtStr ZtColorText(const int& packed)
{
    const unsigned v = static_cast<unsigned>(packed);
    ZtStr text;
    text.format("#%02x%02x%02x", (v >> 16) & 0xffu, (v >> 8) & 0xffu, v & 0xffu);
    return text;
}

bool ZtParseColor(int* packed, int* start, int* end, const char* text)
{
    const char* p = text;
    while (*p && ZtIsLocaleSpace(*p))
        ++p;
    if (!*p)
        return false;
    const char* digits;
    const char* q;
    unsigned long value;
    if (p[0] == '0') {
        // The tests run left to right, so a text ending after "0" is never read past its
        // terminator.
        if (p[1] != 'x' || !ZtIsLocaleHexDigit(p[2]))
            return false;
        digits = p + 2;
        for (q = digits; ZtIsLocaleHexDigit(*q); ++q) {}
        value = std::strtoul(digits, nullptr, 16);
    } else if (p[0] == '#') {
        digits = p + 1;
        for (q = digits; ZtIsLocaleHexDigit(*q); ++q) {}
        if (q - digits != 6)
            return false;
        char pair[3] = {0, 0, 0};
        unsigned parts[3];
        // pair[2] stays 0 and ends each two-digit string: "#0a1b2c" gives 0x0a, 0x1b and 0x2c,
        // joined as 0x0a1b2c.
        for (int i = 0; i < 3; ++i) {
            pair[0] = digits[2 * i];
            pair[1] = digits[2 * i + 1];
            parts[i] = static_cast<unsigned>(std::strtoul(pair, nullptr, 16));
        }
        value = (parts[0] << 16) | (parts[1] << 8) | parts[2];
    } else {
        return false;
    }
    // Rejects a token with other characters attached, such as "0x12g".
    if (!endsToken(*q))
        return false;
    *packed = static_cast<int>(static_cast<unsigned>(value));
    if (start)
        *start = static_cast<int>(p - text);
    if (end)
        *end = static_cast<int>(q - text);
    return true;
}

bool ZtParseColorText(int* packed, const char* text)
{
    int start = 0;
    int end = 0;
    int value = 0;
    if (!ZtParseColor(&value, &start, &end, text))
        return false;
    // Surrounding white space fails too: " 0xff" starts at 1, and "0xff " ends at 4 of 5. The
    // local value keeps *packed untouched then.
    if (start != 0 || end != static_cast<int>(std::strlen(text)))
        return false;
    *packed = value;
    return true;
}
