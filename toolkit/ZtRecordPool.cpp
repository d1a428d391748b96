#include "ZtRecordPool.h"

#include <cstdlib>
#include <new>
#include <type_traits>

#include <sys/mman.h>

#include "ZtFatal.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZT_PLAIN_RECORDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_PLAIN_RECORDS 1
#endif
#endif

#ifdef ZT_PLAIN_RECORDS

void* ZtAllocRecord(std::size_t bytes)
{
    return ::operator new(bytes);
}

void ZtFreeRecord(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}

#else

namespace {

constexpr std::size_t kGrain = 8;           // block sizes and alignment (records need no more)
constexpr std::size_t kLargest = 512;       // larger records use the ordinary allocator
constexpr std::size_t kChunkBytes = 64 * 1024;          // the first chunk
constexpr std::size_t kLargestChunkBytes = 512 * 1024;
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeBlock
{
    FreeBlock* next;
};

struct Pool
{
    FreeBlock* freeBlocks[kClasses] = {};
    char* next = nullptr;   // the unused rest of the newest chunk
    char* end = nullptr;
    std::size_t chunkBytes = kChunkBytes;   // of the next chunk
};

// Constant-initialized and trivially destroyed: usable from any static's constructor or
// destructor, since records may outlive every static.
Pool thePool;
static_assert(std::is_trivially_destructible<Pool>::value, "the pool outlives every static");

std::size_t classOf(std::size_t bytes)
{
    return (bytes + kGrain - 1) / kGrain - 1;
}

}  // namespace

void* ZtAllocRecord(std::size_t bytes)
{
    if (bytes == 0 || bytes > kLargest)
        return ::operator new(bytes);
    const std::size_t c = classOf(bytes);
    const std::size_t size = (c + 1) * kGrain;
    Pool& p = thePool;
    if (FreeBlock* b = p.freeBlocks[c]) {
        p.freeBlocks[c] = b->next;
        return b;
    }
    if (static_cast<std::size_t>(p.end - p.next) < size) {
        // The rest of the old chunk goes to the free lists of the sizes it still holds.
        while (static_cast<std::size_t>(p.end - p.next) >= kGrain) {
            const std::size_t rest = static_cast<std::size_t>(p.end - p.next);
            const std::size_t k = (rest >= kLargest ? kLargest : rest) / kGrain - 1;
            FreeBlock* b = reinterpret_cast<FreeBlock*>(p.next);
            b->next = p.freeBlocks[k];
            p.freeBlocks[k] = b;
            p.next += (k + 1) * kGrain;
        }
        // Chunks grow with use; their pages are mapped at once rather than one fault at a
        // time.
        const std::size_t chunkBytes = p.chunkBytes;
        void* mapped = ::mmap(nullptr, chunkBytes, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mapped == MAP_FAILED)
            ZtOutOfMemory(chunkBytes);
        if (p.chunkBytes < kLargestChunkBytes)
            p.chunkBytes *= 2;
        char* chunk = static_cast<char*>(mapped);
        p.next = chunk;
        p.end = chunk + chunkBytes;
    }
    void* block = p.next;
    p.next += size;
    return block;
}

void ZtFreeRecord(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes == 0 || bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = classOf(bytes);
    Pool& p = thePool;
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = p.freeBlocks[c];
    p.freeBlocks[c] = b;
}

#endif
