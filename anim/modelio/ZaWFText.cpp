/*
 * Reads statement keywords and floats from a character stream, leaving the rest of the line to the
 * caller.
 */
#include "ZaWFText.h"
#include "ZtCharClass.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <istream>
#include <limits>

ZaWFReadResult ZaWFReadKeyword(std::istream& in, std::string& keyword)
{
    keyword.clear();
    // "usemtl x" stops after six characters with the space unread; "v 1" stops at the space.
    // Leading white space gives an empty keyword with ZaWFRead.
    while (keyword.size() < 6) {
        int c = in.get();
        if (c == std::char_traits<char>::eof())
            return in.bad() || !in.eof() ? ZaWFReadFailed : ZaWFAtEnd;
        if (ZtIsLocaleSpace(static_cast<char>(c))) {
            in.unget();
            break;
        }
        keyword += static_cast<char>(c);
    }
    return ZaWFRead;
}

void ZaWFSkipLine(std::istream& in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

bool ZaWFStoredFloat(double value, float* out)
{
    // Tested before the cast, since converting an out-of-range double to float is undefined.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
        return false;
    *out = static_cast<float>(value);
    return true;
}

bool ZaWFExtractFloat(std::istream& in, float* value)
{
    double number;
    return static_cast<bool>(in >> number) && ZaWFStoredFloat(number, value);
}
