/*
 * Ends the process, either by printing a formatted report and aborting or, when memory runs out,
 * by abandoning open saves and exiting with a fixed message.
 */
#include "ZtFatal.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "ZtFileReplace.h"
#include "ZtSignal.h"

namespace {

void newFailed()
{
    // A new-handler is not told the size, so 0 is passed.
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
    // Done here because _exit runs no exit handlers.
    ZtAbandonOpenSaves();
    std::fflush(stderr);
    ZtWriteStderr("ERROR: Out of memory.\n");
    if (detail && *detail) {
        ZtWriteStderr(detail);
        ZtWriteStderr("\n");
    }
    ::_exit(1);
}

void ZtInstallOutOfMemoryHandler()
{
    std::set_new_handler(newFailed);
}
