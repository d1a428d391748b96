#include "ZtFatal.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ZtFileReplace.h"

namespace {

// Straight to the descriptor: no buffer, no allocation.
void writeText(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void newFailed()
{
    ZtOutOfMemory(0);
}

}  // namespace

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

void ZtOutOfMemory(std::size_t, const char* detail)
{
    ZtAbandonOpenSaves();
    std::fflush(stderr);
    writeText("ERROR: Out of memory.\n");
    if (detail && *detail) {
        writeText(detail);
        writeText("\n");
    }
    ::_exit(1);
}

void ZtInstallOutOfMemoryHandler()
{
    std::set_new_handler(newFailed);
}
