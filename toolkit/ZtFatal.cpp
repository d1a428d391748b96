#include "ZtFatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void ZtFatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

void ZtOutOfMemory(std::size_t bytes)
{
    std::fprintf(stderr, "out of memory (%zu bytes)\n", bytes);
    std::fflush(stderr);
    std::abort();
}
