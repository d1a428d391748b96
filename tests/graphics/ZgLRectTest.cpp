/*
 * Checks a pixel rectangle class and the pixel drawing beneath it against a real frame buffer. The
 * fixture maps one unit to one pixel, so integer positions name exact pixels. A test builds a
 * pattern whose colours encode column and row, draws or reads it, and looks at single frame buffer
 * pixels to see where each source pixel landed. Frame buffer pixels compare with rgbaValue(),
 * pixels stored in a rectangle with abgr(). Storage tests plug in counting callbacks, which must
 * be set before the rectangle obtains storage.
 */
#include "ZgLRect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

class ZgLRectTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ZgViewport(0, frameWidth() - 1, 0, frameHeight() - 1);
        // The half-pixel margins put pixel centres on whole coordinates: x = 5 is the centre of
        // column 5, not the edge between columns 4 and 5, where rounding could pick either.
        ZgOrtho2D(-0.5f, frameWidth() - 0.5f, -0.5f, frameHeight() - 0.5f);
    }
};

// width x height pixels whose red is the column and green the row.
std::vector<uint32_t> pattern(int width, int height)
{
    std::vector<uint32_t> p;
    // Rows are the outer loop, so the pixel at (column, row) has index row * width + column; in
    // pattern(4, 2), index 7 is column 3 of row 1.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            p.push_back(abgr(column, row, 0x55, 0xFF));
    return p;
}

// Ledger shared by the two callbacks through the rectangle's userData. A refused request returns
// null and is not counted as allocated.
struct Allocations
{
    int allocated = 0;
    int freed = 0;
    bool refuse = false;
};

// count is in pixels, not bytes, and the block comes from new[], so it has to go back through
// countingFree.
void* countingAllocate(size_t count, void* user)
{
    Allocations* a = static_cast<Allocations*>(user);
    if (a->refuse)
        return nullptr;
    ++a->allocated;
    return new uint32_t[count];
}

void countingFree(void* storage, void* user)
{
    ++static_cast<Allocations*>(user)->freed;
    delete[] static_cast<uint32_t*>(storage);
}

// Both callbacks are replaced together, because a block from one allocator must not reach
// another's deallocator. The callers declare the counter before the rectangle, so it is destroyed
// after it.
void useCounter(ZgLRect& rect, Allocations& counter)
{
    rect.allocator = countingAllocate;
    rect.deallocator = countingFree;
    rect.userData = &counter;
}

} // namespace

TEST_F(ZgLRectTest, ReadTakesInclusiveBoundsAndReusesStorageOfEqualSize)
{
    Allocations counter;
    ZgLRect rect;
    useCounter(rect, counter);
    EXPECT_TRUE(rect.isEmpty());

    ASSERT_TRUE(rect.read(10, 20, 19, 29));
    EXPECT_EQ(10, rect.width());
    EXPECT_EQ(10, rect.height());
    const uint32_t* storage = rect.pixels();

    // 5 x 20 is 100 pixels like the 10 x 10 before, so the block is kept although the shape
    // differs.
    ASSERT_TRUE(rect.read(0, 0, 4, 19));   // another place, the same count
    EXPECT_EQ(storage, rect.pixels());
    EXPECT_EQ(5, rect.width());
    EXPECT_EQ(20, rect.height());
    EXPECT_EQ(1, counter.allocated);

    // 8 x 8 is 64 pixels, so a second block is allocated and the first one freed.
    ASSERT_TRUE(rect.read(0, 0, 7, 7));    // another count
    EXPECT_EQ(2, counter.allocated);
    EXPECT_EQ(1, counter.freed);

    rect.release();
    EXPECT_TRUE(rect.isEmpty());
    EXPECT_EQ(2, counter.freed);
    EXPECT_EQ(0, rect.x0());
    // y1 was 7 after the last read, so a zero here shows that release() resets the bounds too.
    EXPECT_EQ(0, rect.y1());
}

TEST_F(ZgLRectTest, ReadThenDrawAtIsExact)
{
    const std::vector<uint32_t> data = pattern(20, 12);
    ZgDrawPixelsAt(data.data(), 5, 7, 20, 12, ZgNoDepth, 1.0f);
    EXPECT_EQ(rgbaValue(0, 0, 0x55, 0xFF), pixel(5, 7));
    EXPECT_EQ(rgbaValue(19, 11, 0x55, 0xFF), pixel(24, 18));
    // The pattern ends at column 5 + 20 - 1 = 24, so column 25 must still be clear.
    EXPECT_EQ(0u, pixel(25, 18));

    ZgLRect grabbed;
    ASSERT_TRUE(grabbed.read(5, 7, 24, 18));
    EXPECT_EQ(std::vector<uint32_t>(data), std::vector<uint32_t>(grabbed.pixels(), grabbed.pixels() + data.size()));
    EXPECT_EQ(abgr(3, 2, 0x55, 0xFF), grabbed.pixel(3, 2));

    // Clearing first makes sure that what is found below comes from drawAt() and not from the
    // earlier draw.
    glClear(GL_COLOR_BUFFER_BIT);
    grabbed.drawAt(30, 40);
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 20; ++column)
            ASSERT_EQ(rgbaValue(column, row, 0x55, 0xFF), pixel(30 + column, 40 + row)) << column << "," << row;
    EXPECT_EQ(0u, pixel(29, 40));
    // Row 40 + 12 = 52 is the first one above the copy, as column 29 is the last one left of it.
    EXPECT_EQ(0u, pixel(30, 52));

    glClear(GL_COLOR_BUFFER_BIT);
    grabbed.draw();   // at its own place
    EXPECT_EQ(rgbaValue(0, 0, 0x55, 0xFF), pixel(5, 7));
    EXPECT_EQ(rgbaValue(19, 11, 0x55, 0xFF), pixel(24, 18));
}

TEST_F(ZgLRectTest, DrawAtANegativePlaceShowsTheUpperRightPart)
{
    const std::vector<uint32_t> data = pattern(100, 100);
    ZgLRect rect(data.data(), 0, 99, 0, 99);
    // OpenGL drops a whole image whose raster position is clipped, so a start at -50 needs care to
    // leave the visible part. Source pixel (50, 50) lands on (0, 0), and the last one, 99, on 99 -
    // 50 = 49.
    rect.drawAt(-50, -50);
    EXPECT_EQ(rgbaValue(50, 50, 0x55, 0xFF), pixel(0, 0));
    EXPECT_EQ(rgbaValue(99, 99, 0x55, 0xFF), pixel(49, 49));
    EXPECT_EQ(rgbaValue(60, 53, 0x55, 0xFF), pixel(10, 3));
    EXPECT_EQ(0u, pixel(50, 0));
    EXPECT_EQ(0u, pixel(0, 50));
}

TEST_F(ZgLRectTest, DrawingRestoresMatricesAndAlphaScale)
{
    float projection[16];
    ZgGetProjectionMatrix(projection);
    const uint32_t half = abgr(0x10, 0x20, 0x30, 0xFF);
    ZgDrawPixelsAt(&half, 3, 4, 1, 1, ZgNoDepth, 0.5f);
    // Alpha 255 * 0.5 = 127.5 is stored as 0x80; the colour components are not scaled.
    EXPECT_EQ(rgbaValue(0x10, 0x20, 0x30, 0x80), pixel(3, 4));

    // The alpha scale is lasting pixel transfer state: left at 0.5, it would fade later transfers
    // as well.
    GLfloat alphaScale = 0;
    glGetFloatv(GL_ALPHA_SCALE, &alphaScale);
    EXPECT_EQ(1.0f, alphaScale);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);
    EXPECT_EQ(1, ZgMatrixStackDepth(0));
    EXPECT_EQ(1, ZgMatrixStackDepth(1));
    float after[16];
    ZgGetProjectionMatrix(after);
    // Exact comparison is meant: a restored matrix is the same numbers, not a recomputed one.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], after[i]);

    // Every draw gives its crash-information entry back (the stack holds ten).
    for (int i = 0; i < 12; ++i)
        ZgDrawPixelsAt(&half, i, 0, 1, 1, ZgNoDepth, 1.0f);
}

TEST_F(ZgLRectTest, DepthGoesThroughTheProjectionAndIsKeptInsideTheClipVolume)
{
    ZgMatrixMode(1);
    ZgLoadIdentity();
    ZgFrustum(-1, 1, -1, 1, 1, 100);
    ZgMatrixMode(0);
    glEnable(GL_DEPTH_TEST);
    // Depth is written only while the depth test is enabled; GL_ALWAYS lets the draw pass whatever
    // the buffer holds.
    glDepthFunc(GL_ALWAYS);

    // Window depth of a point at view distance d in front of the camera.
    const auto projected = [](float d) {
        // Third row of the frustum matrix for near 1 and far 100, applied to eye z = -d. For d =
        // 10 it gives 8.1818; divided by w = d and moved to 0..1 that is 0.90909.
        const float zClip = -(100.0f + 1.0f) / (100.0f - 1.0f) * -d - 2.0f * 100.0f * 1.0f / (100.0f - 1.0f);
        return (zClip / d + 1.0f) / 2.0f;
    };
    struct Case { float depth; float windowDepth; };
    // A depth outside the frustum is clamped, not clipped away. Beyond the far plane the
    // normalised depth becomes 0.9999, in the window 0.99995; at 0.5 the formula would give about
    // -3, which is held at window depth 0.
    const Case cases[] = {
        {10.0f, projected(10.0f)},
        {50.0f, projected(50.0f)},
        {1000.0f, (0.9999f + 1.0f) / 2.0f},     // beyond the far plane
        {ZgNoDepth, (0.9999f + 1.0f) / 2.0f},   // no depth
        {0.5f, 0.0f},                           // before the near plane
    };
    const uint32_t white = abgr(255, 255, 255, 255);
    for (const Case& c : cases) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
        ZgDrawPixelsAt(&white, 8, 9, 1, 1, c.depth, 1.0f);
        EXPECT_EQ(0xFFFFFFFFu, pixel(8, 9)) << c.depth;
        float depth = -1;
        // Both x bounds come first here, then both y bounds: the single pixel (8, 9).
        ZgReadDepth(&depth, 8, 8, 9, 9);
        EXPECT_NEAR(c.windowDepth, depth, 1e-5f) << c.depth;
    }
    glDisable(GL_DEPTH_TEST);
}

TEST_F(ZgLRectTest, ConstructorTakesBothXBoundsFirst)
{
    const std::vector<uint32_t> data = pattern(4, 2);
    // Unlike read() and setBounds(), which take x0, y0, x1, y1. Pixel coordinates count from the
    // rectangle's own corner, so (3, 1) below lies at window position (4, 11).
    ZgLRect rect(data.data(), 1, 4, 10, 11);
    EXPECT_EQ(1, rect.x0());
    EXPECT_EQ(4, rect.x1());
    EXPECT_EQ(10, rect.y0());
    EXPECT_EQ(11, rect.y1());
    EXPECT_EQ(4, rect.width());
    EXPECT_EQ(2, rect.height());
    EXPECT_EQ(abgr(3, 1, 0x55, 0xFF), rect.pixel(3, 1));
    rect.setPixel(3, 1, 7);
    EXPECT_EQ(7u, rect.pixel(3, 1));
    EXPECT_EQ(data[7], abgr(3, 1, 0x55, 0xFF));   // the data were copied

    ZgLRect copy(rect);
    EXPECT_EQ(7u, copy.pixel(3, 1));
    EXPECT_NE(rect.pixels(), copy.pixels());
    ZgLRect other;
    ASSERT_TRUE(other.setBounds(0, 0, 9, 9));
    other = rect;   // another count: new storage of the right size
    EXPECT_EQ(4, other.width());
    EXPECT_EQ(2, other.height());
    EXPECT_EQ(7u, other.pixel(3, 1));
    // Self-assignment must not free or overwrite the pixels before copying them.
    other = other;
    EXPECT_EQ(7u, other.pixel(3, 1));
}

TEST_F(ZgLRectTest, EmptyRectanglesCopyAndDrawAsEmpty)
{
    ZgLRect empty;
    // Since width is x1 - x0 + 1, it cannot tell whether pixels exist; isEmpty() has to be asked.
    EXPECT_EQ(1, empty.width());   // bounds 0 claim one pixel
    ZgLRect copy(empty);
    EXPECT_TRUE(copy.isEmpty());

    const std::vector<uint32_t> data = pattern(3, 3);
    ZgLRect full(data.data(), 0, 2, 0, 2);
    full = empty;
    EXPECT_TRUE(full.isEmpty());

    empty.draw();
    empty.drawAt(5, 5);
    EXPECT_EQ(0u, pixel(0, 0));
    EXPECT_EQ(0u, pixel(5, 5));

    ZgLRect other(data.data(), 0, 2, 0, 2);
    other.replaceColor(empty, data[0]);
    EXPECT_EQ(data[0], other.pixel(0, 0));
    empty.replaceColor(other, 0);
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(ZgLRectTest, RefusedOrImpossibleStorageLeavesTheRectangleEmpty)
{
    Allocations counter;
    counter.refuse = true;
    ZgLRect rect;
    useCounter(rect, counter);
    EXPECT_FALSE(rect.setBounds(0, 0, 3, 3));
    EXPECT_TRUE(rect.isEmpty());
    EXPECT_FALSE(rect.read(0, 0, 3, 3));
    EXPECT_TRUE(rect.isEmpty());

    const std::vector<uint32_t> data = pattern(2, 2);
    const ZgLRect source(data.data(), 0, 1, 0, 1);
    // Assignment reports no failure, so emptiness is the only sign of it. The target keeps its own
    // refusing allocator rather than taking the source's.
    rect = source;
    EXPECT_TRUE(rect.isEmpty());

    // Reversed bounds hold no pixel at all.
    ZgLRect reversed;
    EXPECT_FALSE(reversed.read(10, 10, 5, 20));
    EXPECT_TRUE(reversed.isEmpty());
    // Here x runs properly from 0 to 3, but y from 5 to 4 gives a height of 0.
    EXPECT_FALSE(reversed.setBounds(0, 5, 3, 4));
    EXPECT_TRUE(reversed.isEmpty());
}

TEST_F(ZgLRectTest, ReplaceColorWithASmallerSourceChangesOnlyTheOverlap)
{
    const uint32_t key = abgr(1, 2, 3, 4);
    const std::vector<uint32_t> keyed(4 * 3, key);
    ZgLRect rect(keyed.data(), 0, 3, 0, 2);
    const std::vector<uint32_t> small = pattern(2, 2);
    const ZgLRect source(small.data(), 0, 1, 0, 1);
    rect.setPixel(1, 1, 9);   // not the key: stays

    rect.replaceColor(source, key);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            // Expectations are layered: the key outside the 2 x 2 overlap, the source inside it,
            // and last the 9 at (1, 1), which lies in the overlap but did not match the key. The
            // source is read only within its own bounds.
            uint32_t want = key;
            if (row < 2 && column < 2)
                want = source.pixel(column, row);
            if (row == 1 && column == 1)
                want = 9;
            EXPECT_EQ(want, rect.pixel(column, row)) << column << "," << row;
        }
}
