/*
 * Turns the leading number of a token into a float or an int, and words the refusal of a number
 * that is not finite.
 */
#include "ZaASFNumbers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ZtStatus.h"
#include "ZtStreamNumber.h"

bool ZaReadLeadingFloat(const char* token, float* value, ZtStatusChain& chain)
{
    char* end = nullptr;
    // A null token skips the conversion and is refused below like a token without digits.
    float v = token ? ZtClassicStrtof(token, &end) : 0.0f;
    if (!token || end == token) {
        chain.error("Invalid number.");
        return false;
    }
    *value = v;
    return true;
}

bool ZaReadLeadingFloat(const char* token, float* value)
{
    return ZaReadLeadingFloat(token, value, ZtGlobalStatus());
}

bool ZaReadLeadingInt(const char* token, int* value)
{
    // strtol accepts what "%d" accepts; unlike sscanf it tells an overflow apart.
    char* end = nullptr;
    errno = 0;
    long v = token ? std::strtol(token, &end, 10) : 0;
    if (!token || end == token) {
        ZtError("Invalid number.");
        return false;
    }
    // ERANGE covers what a long cannot hold; the comparisons catch the rest where long is wider
    // than int, such as 3000000000.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

ZtStr ZaNotFiniteMessage(const char* token, const char* what)
{
    return ZtStr("Invalid value of ") + ZtMessageQuote(ZtStr(token ? token : "")) + " for " + what + ".";
}
