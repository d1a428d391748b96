/*
 * Sends allocations through one replaceable realloc-style function, held in a file-wide pointer,
 * and ends the process when a request cannot be met, so callers of ZtArrayReallocate never see
 * null. Blocks go back through std::free whichever function is installed, so a replacement must
 * return blocks that free accepts.
 */
#include "ZtArray.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ZtFatal.h"

namespace {

void* standardRealloc(void* block, std::size_t bytes)
{
    return std::realloc(block, bytes);
}

ZtArrayReallocator currentReallocator = standardRealloc;

}  // namespace

ZtArrayReallocator ZtSetArrayReallocator(ZtArrayReallocator reallocator)
{
    ZtArrayReallocator previous = currentReallocator;
    currentReallocator = reallocator ? reallocator : standardRealloc;
    return previous;
}

void ZtArrayReportAllocationFailure(long count, std::size_t elementSize)
{
    unsigned long long total = static_cast<unsigned long long>(count) * elementSize;
    char detail[128];
    std::snprintf(detail, sizeof detail, "Unable to allocate memory!\nAttempted to allocate %ld elements, total size: %llu.",
                  count, total);
    ZtOutOfMemory(static_cast<std::size_t>(total), detail);
}

void* ZtArrayReallocate(void* block, long count, std::size_t elementSize)
{
    // Stays null when the size check skips the call, which leads to the report. The check divides
    // because the product itself could wrap around; elementSize must not be 0.
    void* result = nullptr;
    // A negative count or a size that does not fit is a failed allocation too.
    if (count > 0 && static_cast<unsigned long long>(count) <= SIZE_MAX / elementSize)
        result = currentReallocator(block, static_cast<std::size_t>(count) * elementSize);
    if (!result)
        ZtArrayReportAllocationFailure(count, elementSize);
    return result;
}

void ZtArrayFree(void* block)
{
    std::free(block);
}
