// Blocks for many small records of one size (list nodes, the expressions and vectors of
// character maps): carved from large chunks without a header per block, a freed block
// kept for the next record of its size. The chunks stay with the process. Builds with
// AddressSanitizer take every record from the ordinary allocator instead, so that leak
// and use-after-free checks see each one.
#ifndef ZTRECORDPOOL_H
#define ZTRECORDPOOL_H

#include <cstddef>

// A block of at least bytes bytes, aligned for any record; never null (out of memory is
// fatal). Give it back with ZtFreeRecord and the same size.
void* ZtAllocRecord(std::size_t bytes);
void ZtFreeRecord(void* block, std::size_t bytes) noexcept;

// Blocks are aligned to 8 bytes, enough for every record class that uses them.
constexpr std::size_t kZtRecordAlignment = 8;

// Class-level allocation through the pool, for a record class and the classes derived
// from it (their destructors must be virtual when they are deleted through the base).
#define ZT_POOLED_RECORD(Class)                                                           \
    static void* operator new(std::size_t bytes)                                          \
    {                                                                                     \
        static_assert(alignof(Class) <= kZtRecordAlignment, "no more alignment needed"); \
        return ZtAllocRecord(bytes);                                                      \
    }                                                                                     \
    static void operator delete(void* block, std::size_t bytes) noexcept                  \
    {                                                                                     \
        ZtFreeRecord(block, bytes);                                                       \
    }

// A standard allocator over the pool, for containers of many small arrays (sizes up to
// 512 bytes come from the pool, larger ones from the ordinary allocator).
template <class T>
struct ZtRecordAllocator
{
    typedef T value_type;

    ZtRecordAllocator() noexcept = default;
    template <class U>
    ZtRecordAllocator(const ZtRecordAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= kZtRecordAlignment, "no more alignment needed");
        return static_cast<T*>(ZtAllocRecord(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { ZtFreeRecord(block, n * sizeof(T)); }
};

template <class T, class U>
bool operator==(const ZtRecordAllocator<T>&, const ZtRecordAllocator<U>&) noexcept
{
    return true;
}
template <class T, class U>
bool operator!=(const ZtRecordAllocator<T>&, const ZtRecordAllocator<U>&) noexcept
{
    return false;
}

#endif
