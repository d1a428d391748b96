// The two ways the program ends on its own: a broken promise of a caller (a fatal report)
// and memory that cannot be had (the allocation-failure report).
#ifndef ZTFATAL_H
#define ZTFATAL_H

#include <cstddef>
#include <cstdio>

// Prints the formatted text and a line feed to the standard error stream and aborts.
[[noreturn]] void ZtFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same on another stream (a report that has always gone to the standard output).
[[noreturn]] void ZtFatalOn(std::FILE* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The one allocation-failure report, for an allocation of `bytes` bytes that failed:
// removes the temporary file of an open save (and stops its compressor), prints
// "ERROR: Out of memory." and, when given, the detail line to standard error, and ends
// the process with exit status 1.
[[noreturn]] void ZtOutOfMemory(std::size_t bytes, const char* detail = nullptr);

// Makes a failed operator new end in ZtOutOfMemory (std::set_new_handler).
void ZtInstallOutOfMemoryHandler();

#endif
