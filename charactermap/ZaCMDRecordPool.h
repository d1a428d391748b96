// Blocks for the many small records of character maps (expressions, goals, vectors held
// out of line, channel extras): carved from large chunks without a header per block, a
// freed block kept for the next record of its size. The chunks stay with the process.
// Builds with AddressSanitizer take every record from the ordinary allocator instead, so
// that leak and use-after-free checks see each one.
#ifndef ZACMDRECORDPOOL_H
#define ZACMDRECORDPOOL_H

#include <cstddef>

// A block of at least bytes bytes, aligned for any record; never null (out of memory is
// fatal). Give it back with cmdFreeRecord and the same size.
void* cmdAllocRecord(std::size_t bytes);
void cmdFreeRecord(void* block, std::size_t bytes) noexcept;

// Blocks are aligned to 8 bytes, enough for every record class that uses them.
constexpr std::size_t kCmdRecordAlignment = 8;

// Class-level allocation through the pool, for a record class and the classes derived
// from it (their destructors must be virtual when they are deleted through the base).
#define ZA_CMD_POOLED_RECORD(Class)                                                       \
    static void* operator new(std::size_t bytes)                                          \
    {                                                                                     \
        static_assert(alignof(Class) <= kCmdRecordAlignment, "pooled records need no more"); \
        return cmdAllocRecord(bytes);                                                     \
    }                                                                                     \
    static void operator delete(void* block, std::size_t bytes) noexcept                 \
    {                                                                                     \
        cmdFreeRecord(block, bytes);                                                      \
    }

#endif
