#ifndef ZTCOLOR_H
#define ZTCOLOR_H

// Colours: the float colour ZtFColor, the packed integer form and the text form "#rrggbb".
//
// Packed colours hold one byte per component. The float conversions (pack, unpack, lerp)
// put red in bits 0-7, green in 8-15 and blue in 16-23 (the byte order OpenGL takes). The
// byte split/join functions and the text form take their first component from bits 16-23,
// the second from 8-15 and the third from 0-7.

#include <iosfwd>

#include "ZtStr.h"

class ZtPoint;

// Red, green and blue, each 0..1. Polymorphic so that colour attributes can derive from it.
class ZtFColor {
public:
    ZtFColor() : red(0.0f), green(0.0f), blue(0.0f) {}  // black
    ZtFColor(float r, float g, float b) : red(r), green(g), blue(b) {}
    // The colour between a and b at t: each component a * (1 - t) + b * t, clamped to 0..1.
    ZtFColor(const ZtFColor& a, const ZtFColor& b, float t);
    ZtFColor(const ZtFColor&) = default;
    ZtFColor& operator=(const ZtFColor&) = default;
    virtual ~ZtFColor();

    void set(float r, float g, float b) { red = r; green = g; blue = b; }
    // "[ r, g, b ]" in the stream's float format.
    void printOn(std::ostream& os) const;

    float red;
    float green;
    float blue;
};

// Each component times 255 plus 0.5, truncated; red in the low byte. No clamping.
int ZtPackColor(float red, float green, float blue);
// Packed (red low) to three floats, each byte / 255.
void ZtUnpackColor(float* red, float* green, float* blue, int packed);
// Two packed colours (red low) interpolated at t and clamped to 0..1: x red, y green, z blue.
void ZtLerpColor(ZtPoint& out, int a, int b, float t);
// ZtLerpColor packed again with each component times 255, truncated; red low.
int ZtLerpPackedColor(int a, int b, float t);

// first = bits 16-23, second = bits 8-15, third = bits 0-7.
void ZtSplitColorBytes(char* first, char* second, char* third, unsigned packed);
// first << 16 | second << 8 | third, each taken to 8 bits.
void ZtJoinColorBytes(int* packed, unsigned first, unsigned second, unsigned third);

// "#%02x%02x%02x" of bits 16-23, 8-15 and 0-7.
ZtStr ZtColorText(const int& packed);
// Reads a colour token after leading white space: "0x" and hexadecimal digits, or "#" and
// exactly six hexadecimal digits, followed by white space or the end. On success stores the
// value, the token's start and the position after it (start and end may be null) and returns
// true; otherwise returns false and stores nothing.
bool ZtParseColor(int* packed, int* start, int* end, const char* text);
// ZtParseColor that must take the whole text.
bool ZtParseColorText(int* packed, const char* text);

#endif
