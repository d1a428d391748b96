/*
 * Wraps the C string functions and adds malloc-based copying and appending and a comparison that
 * ignores case. The copying wrappers check no bounds, so the caller must provide enough room.
 * ZtStrDup and ZtStrAppend share one failure path that ends the process, so they never return
 * null.
 */
#include "ZtCharArray.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZtFatal.h"

namespace {

[[noreturn]] void allocationFailed(size_t bytes)
{
    char detail[128];
    std::snprintf(detail, sizeof detail, "Unable to allocate memory!\nAttempted to allocate %zu elements, total size: %zu.",
                  bytes, bytes);
    ZtOutOfMemory(bytes, detail);
}

} // namespace

char* ZtStrCopy(char* dst, size_t, const char* src)
{
    return std::strcpy(dst, src);
}

char* ZtStrNCopy(char* dst, size_t, const char* src, size_t n)
{
    return std::strncpy(dst, src, n);
}

char* ZtStrCat(char* dst, size_t, const char* src)
{
    return std::strcat(dst, src);
}

int ZtVSNPrintf(char* dst, size_t dstSize, const char* format, va_list args)
{
    return std::vsnprintf(dst, dstSize, format, args);
}

int ZtSNPrintf(char* dst, size_t dstSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(dst, dstSize, format, args);
    va_end(args);
    return n;
}

char* ZtStrAppend(char* text, const char* tail)
{
    const size_t a = text ? std::strlen(text) : 0;
    const size_t b = tail ? std::strlen(tail) : 0;
    // The old pointer is dead after this call, and tail must not point into text, because realloc
    // may move the block before the tail is copied.
    char* grown = static_cast<char*>(std::realloc(text, a + b + 1));
    if (!grown)
        allocationFailed(a + b + 1);
    if (b)
        std::memcpy(grown + a, tail, b);
    grown[a + b] = '\0';
    return grown;
}

const char* ZtStrRChr(const char* text, char c)
{
    // For this character strrchr would return the terminator's position instead of null.
    if (c == '\0')
        return nullptr;
    return std::strrchr(text, c);
}

char* ZtStrDup(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy)
        allocationFailed(n);
    std::memcpy(copy, text, n);
    return copy;
}

int ZtStrCaseCompare(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (; *p && *q; ++p, ++q) {
        // Case folding decides equality only: "a" against "b" gives 98 - 97 = 1, but "a" against
        // "B" gives 66 - 97 = -31.
        if (std::toupper(*p) != std::toupper(*q))
            return int(*q) - int(*p);
    }
    if (!*p && !*q)
        return 0;
    // For example, "ab" against "abc" gives 99, the code of 'c', and the reverse gives -99.
    return !*p ? int(*q) : -int(*p);
}
