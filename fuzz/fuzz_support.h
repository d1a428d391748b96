// Helpers shared by the fuzz targets: the input as text and the checks that stop a run.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "ZtStatus.h"

// The input as a string; it may hold zero bytes.
inline std::string fuzzText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input up to its first zero byte, as a zero-terminated reader sees it.
inline std::string fuzzCString(const uint8_t* data, size_t size)
{
    std::string text = fuzzText(data, size);
    return std::string(text.c_str());
}

// Every input starts and ends with an empty global chain, so messages of one input
// never reach the next and the chain holds nothing between inputs.
class FuzzStatusScope
{
public:
    FuzzStatusScope() { ZtGlobalStatus().clear(); }
    ~FuzzStatusScope() { ZtGlobalStatus().clear(); }
    FuzzStatusScope(const FuzzStatusScope&) = delete;
    FuzzStatusScope& operator=(const FuzzStatusScope&) = delete;
};

// A broken invariant: both texts on standard error, then abort, which the fuzzer and the
// replay driver both count as a crash.
[[noreturn]] inline void fuzzFail(const char* what, const std::string& first,
                                  const std::string& second)
{
    fprintf(stderr, "FUZZ CHECK FAILED: %s\n--- first (%zu bytes)\n%s\n--- second (%zu bytes)\n%s\n---\n",
            what, first.size(), first.c_str(), second.size(), second.c_str());
    abort();
}

inline void fuzzCheck(bool condition, const char* what)
{
    if (!condition)
        fuzzFail(what, "", "");
}

inline void fuzzCheckEqual(const std::string& first, const std::string& second, const char* what)
{
    if (first != second)
        fuzzFail(what, first, second);
}

#endif
