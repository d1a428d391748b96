#include "ZtRecordPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Block
{
    unsigned char* at;
    std::size_t bytes;
    unsigned char mark;
};

void fill(const Block& b)
{
    std::memset(b.at, b.mark, b.bytes);
}

bool intact(const Block& b)
{
    for (std::size_t i = 0; i < b.bytes; ++i)
        if (b.at[i] != b.mark)
            return false;
    return true;
}

// Blocks of every size around the pooled ones, over many chunks, freed and taken again
// in between: each stays aligned and keeps what was written into it.
TEST(ZtRecordPool, BlocksNeitherOverlapNorMoveThroughReuse)
{
    std::vector<Block> blocks;
    unsigned char mark = 1;
    auto take = [&](std::size_t bytes) {
        Block b{static_cast<unsigned char*>(ZtAllocRecord(bytes)), bytes, mark};
        mark = static_cast<unsigned char>(mark % 250 + 1);
        ASSERT_NE(b.at, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.at) % kZtRecordAlignment, 0u) << bytes;
        fill(b);
        blocks.push_back(b);
    };
    for (int round = 0; round < 40; ++round)
        for (std::size_t bytes = 1; bytes <= 600; bytes += (bytes < 64 ? 1 : 7))
            take(bytes);
    // Every other block back, then as many again of shifted sizes.
    std::vector<Block> kept;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % 2) {
            ZtFreeRecord(blocks[i].at, blocks[i].bytes);
        } else {
            kept.push_back(blocks[i]);
        }
    }
    const std::size_t freed = blocks.size() - kept.size();
    blocks = kept;
    for (std::size_t i = 0; i < freed; ++i)
        take(1 + (i * 37) % 520);
    for (const Block& b : blocks)
        ASSERT_TRUE(intact(b)) << b.bytes;
    for (const Block& b : blocks)
        ZtFreeRecord(b.at, b.bytes);
    ZtFreeRecord(nullptr, 16);   // nothing to give back
}

}  // namespace
