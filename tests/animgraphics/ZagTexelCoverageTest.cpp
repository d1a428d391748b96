// Texel coverage of textured polygons: the summed-area decisions, the wrap of repeating
// textures, the texel scan, other texture kinds, and coordinates too large or not
// numbers answering at once.
#include "ZagTexelCoverage.h"

#include <chrono>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ZaMaterial.h"
#include "ZagBodyTestSupport.h"

namespace {

using Coords = std::vector<std::pair<float, float>>;
using Texels = std::vector<std::pair<int, int>>;

bool covers(ZgTexture& t, const Coords& st)
{
    std::vector<ZaTextureCoords> c;
    for (auto& p : st)
        c.emplace_back(p.first, p.second);
    ZgTexelSumTable sums;
    ZgBuildTransparencySums(sums, t.pixels, t.width, t.height, t.components);
    return ZagCoversTransparentTexels(&t, c.data(), static_cast<int>(c.size()), sums);
}

struct Case
{
    std::string name;
    int w, h;
    Texels clear;   // texels with alpha 0
    Coords st;
    bool expected;
};

TEST(ZagTexelCoverage, Cases)
{
    const Case cases[] = {
        // All coordinates in one point on a texel corner: no texel covered.
        {"coincident", 4, 4, {{1, 1}}, {{0.25f, 0.25f}, {0.25f, 0.25f}, {0.25f, 0.25f}}, false},
        {"no coordinates", 4, 4, {{1, 1}}, {}, false},
        // Whole texture inside the quad, one transparent texel.
        {"whole tile inside", 4, 4, {{2, 3}},
         {{-0.1f, -0.1f}, {1.1f, -0.1f}, {1.1f, 1.1f}, {-0.1f, 1.1f}}, true},
        // Left half over a texture whose transparent texels are all on the right.
        {"opaque half", 4, 4, {{2, 0}, {3, 1}, {2, 3}},
         {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, 1.0f}}, false},
        // Right half, all transparent: every piece full.
        {"full half", 4, 2, {{2, 0}, {3, 0}, {2, 1}, {3, 1}},
         {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}}, true},
        // -0.5 .. 0.5 wraps into two tiles; the transparent texel is (3, 3), i.e. (-1, -1).
        {"wrap finds texel of the other tile", 4, 4, {{3, 3}},
         {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true},
        {"wrap over opaque part", 4, 4, {{1, 1}},
         {{-0.5f, -0.5f}, {-0.26f, -0.5f}, {-0.26f, -0.26f}, {-0.5f, -0.26f}}, false},
        // Triangle over the lower-left half of a mixed box; texel (3, 3) in the box only.
        {"texel outside the triangle", 4, 4, {{3, 3}, {0, 3}},
         {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.6f}}, false},
        {"texel inside the triangle", 4, 4, {{0, 0}, {3, 3}},
         {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.6f}}, true},
        {"opaque texture", 4, 4, {}, {{0.0f, 0.0f}, {0.9f, 0.0f}, {0.9f, 0.9f}}, false},
        // A whole tile inside the polygon answers true from the corners alone (the caller
        // asks only for textures with transparent texels).
        {"whole tile by corners", 4, 4, {}, {{-0.1f, -0.1f}, {3.0f, -0.1f}, {3.0f, 3.0f}, {-0.1f, 3.0f}}, true},
    };
    for (const Case& c : cases) {
        auto t = zagtest::texture(c.w, c.h, c.clear);
        EXPECT_EQ(covers(*t, c.st), c.expected) << c.name;
    }
}

TEST(ZagTexelCoverage, OtherTextureKindsAnswerFalse)
{
    ZgTextureSphere sphere;
    sphere.allocatePixels(2, 2, 4);
    std::memset(sphere.pixels, 0, 16);   // every texel transparent
    ZgTexelSumTable sums;
    ZgBuildTransparencySums(sums, sphere.pixels, 2, 2, 4);
    const ZaTextureCoords c[3] = {ZaTextureCoords(0, 0), ZaTextureCoords(1, 0), ZaTextureCoords(0, 1)};
    EXPECT_FALSE(ZagCoversTransparentTexels(&sphere, c, 3, sums));
}

// Coordinates from a file must not drive the loops: each answers true at once.
TEST(ZagTexelCoverage, HugeOrInvalidCoordinatesAnswerAtOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<std::string, Coords>> cases = {
        {"1e9", {{0.0f, 0.0f}, {1e9f, 0.0f}, {1e9f, 1e9f}}},
        {"-1e9", {{-1e9f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}}},
        {"NaN", {{0.0f, 0.0f}, {nan, 0.5f}, {0.5f, 0.5f}}},
        {"infinite", {{0.0f, 0.0f}, {inf, 0.5f}, {0.5f, 0.5f}}},
        {"65 periods", {{0.0f, 0.0f}, {65.5f, 0.0f}, {65.5f, 0.1f}}},
        // 64 periods each way on 1024 texels: a mixed region of more than 2^24 texels.
        {"long scan", {{0.05f, 0.05f}, {63.9f, 0.05f}, {63.9f, 63.9f}}},
    };
    auto t = zagtest::texture(1024, 1024, {{0, 0}});
    const auto start = std::chrono::steady_clock::now();
    for (auto& c : cases)
        EXPECT_TRUE(covers(*t, c.second)) << c.first;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ZagTexelCoverage, SixtyFourPeriodsAreStillDecided)
{
    auto t = zagtest::texture(2, 2, {{1, 1}});
    // A thin strip along the bottom rows over 64 periods sees only opaque texels (row 0).
    EXPECT_FALSE(covers(*t, {{0.0f, 0.0f}, {64.0f, 0.0f}, {64.0f, 0.4f}, {0.0f, 0.4f}}));
}

// The cache builds a texture's table once and frees every table.
TEST(ZagTexelCoverage, CacheKeepsOneTablePerPixelBuffer)
{
    auto a = zagtest::texture(2, 2, {{0, 0}});
    auto b = zagtest::texture(2, 2);
    ZagTexelSumCache cache;
    const ZgTexelSumTable* first = &ZagTexelSums(cache, *a);
    EXPECT_EQ(&ZagTexelSums(cache, *a), first);
    EXPECT_NE(&ZagTexelSums(cache, *b), first);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(ZgCountTransparentTexels(*first, 0, 0, 2, 2), 1);
    ZagClearTexelSumCache(cache);
    EXPECT_TRUE(cache.empty());
}

} // namespace
