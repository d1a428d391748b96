#include "ZtFatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fatalOn(std::FILE* stream, const char* format, va_list args)
{
    std::vfprintf(stream, format, args);
    std::fputc('\n', stream);
    std::fflush(stream);
    std::abort();
}

}  // namespace

void ZtFatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    fatalOn(stderr, format, args);
}

void ZtFatalOn(std::FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    fatalOn(stream, format, args);
}

void ZtOutOfMemory(std::size_t bytes)
{
    std::fprintf(stderr, "out of memory (%zu bytes)\n", bytes);
    std::fflush(stderr);
    std::abort();
}
