#ifndef ZTCHARARRAY_H
#define ZTCHARARRAY_H

// Wrappers of the standard character-array functions. Each takes the destination's size for
// the caller's bookkeeping; the copying functions do not use it.

#include <cstdarg>
#include <cstddef>

char* ZtStrCopy(char* dst, size_t dstSize, const char* src);
// strncpy of n characters: a shorter source is padded with zero bytes up to n; no
// terminator is added when the source is longer.
char* ZtStrNCopy(char* dst, size_t dstSize, const char* src, size_t n);
char* ZtStrCat(char* dst, size_t dstSize, const char* src);

// vsnprintf into dstSize bytes: the output is cut and, for a non-zero size, always terminated.
// Returns vsnprintf's result (the length the full output would have).
int ZtVSNPrintf(char* dst, size_t dstSize, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
int ZtSNPrintf(char* dst, size_t dstSize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Grows a malloc'ed text with realloc to hold both texts and appends the second; returns the
// new pointer (a null text is taken as empty). Allocation failure reports and aborts.
char* ZtStrAppend(char* text, const char* tail);

// The last occurrence of a character (the terminator is not searched), or null.
const char* ZtStrRChr(const char* text, char c);

// A malloc'ed copy (free it with free). Allocation failure reports and aborts.
char* ZtStrDup(const char* text);

// 0 when the texts are equal with letters compared as upper case. Otherwise the first
// difference as the second text's character minus the first's, as stored (not case-folded);
// when the first text ends first, the second text's next character; when the second ends
// first, minus the first text's next character. Characters count as unsigned bytes.
int ZtStrCaseCompare(const char* a, const char* b);

#endif
