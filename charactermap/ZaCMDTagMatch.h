// The keyword test of the character-map readers' dispatch: answers exactly what
// tag == keyword answers (strcmp on the tag's characters, a null tag equals no keyword),
// but settles almost every test on the length alone.
#ifndef ZACMDTAGMATCH_H
#define ZACMDTAGMATCH_H

#include <cstddef>
#include <cstring>

#include "ZtStr.h"

template <size_t N>
inline bool cmdTagIs(const ZtStr& tag, const char (&keyword)[N])
{
    static_assert(N > 1, "a keyword has characters");
    const int length = tag.length();   // 0 for the null tag
    const char* chars = tag.chars();
    // A longer text equals the keyword under strcmp only when a zero byte ends it there.
    if (length != static_cast<int>(N - 1) && !(length > static_cast<int>(N - 1) && chars[N - 1] == '\0'))
        return false;
    return std::memcmp(chars, keyword, N - 1) == 0;
}

#endif
