/*
 * Checks the life of a drawing area, from the beginDraw and endDraw bracket to its projection,
 * clearing and background images. A recording subclass appends each window-system call to one
 * shared list, so the nesting tests can compare whole sequences, including how calls of two areas
 * interleave. The image tests instead clear a 200 by 100 frame and read back pixels and depths.
 * Which area is current, and whether nesting is allowed, is static state shared by all areas, so
 * the nesting tests have to put it back.
 */
#include "ZgDrawingArea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

std::vector<std::string> calls;

// Records every window-system call as "<name>.<operation>".
class RecordingArea : public ZgDrawingArea
{
public:
    // The default size equals the frame size of ZgDrawingAreaTest; the expected pixel positions
    // depend on the two agreeing.
    explicit RecordingArea(const char* n, int w = 200, int h = 100)
    {
        name = n;
        width = w;
        height = h;
    }
    void windowOperation() override { record("windowOperation"); }
    // The result decides how the outermost endDraw() goes on without nesting: false leaves the
    // area current and skips afterFrame and releaseCurrent.
    bool endFrame() override
    {
        record("endFrame");
        return frameEnds;
    }
    void beginFrame() override { record("beginFrame"); }
    void makeCurrent() override { record("makeCurrent"); }
    void afterFrame() override { record("afterFrame"); }
    void releaseCurrent() override { record("releaseCurrent"); }

    bool frameEnds = true;

private:
    void record(const char* what) { calls.push_back(std::string(name.chars()) + "." + what); }
};

typedef std::vector<std::string> Calls;

class ZgDrawingAreaTest : public GLTest
{
protected:
    int frameWidth() const override { return 200; }
    int frameHeight() const override { return 100; }
    void SetUp() override
    {
        GLTest::SetUp();
        calls.clear();
    }

    // One image of a single colour, kept alive by the test.
    ZgDrawingArea::BackgroundImage image(std::vector<uint32_t>& store, int w, int h, uint32_t colour,
                                         bool opaque, float depth)
    {
        // The returned record points into store, so store must stay alive and unchanged while the
        // image is in use. Each image needs its own store, because a second assign would overwrite
        // or move the pixels of the first. The casts make the product a size_t rather than an int.
        store.assign(size_t(w) * size_t(h), colour);
        ZgDrawingArea::BackgroundImage i;
        i.pixels = store.data();
        i.width = w;
        i.height = h;
        i.opaque = opaque;
        i.depth = depth;
        return i;
    }
};

class ZgDrawingAreaNestingTest : public ::testing::Test
{
protected:
    void SetUp() override { calls.clear(); }
    // The nesting switch is static and would otherwise stay off for the tests that follow.
    void TearDown() override { ZgDrawingArea::setNestedDrawing(true); }
};

} // namespace

TEST_F(ZgDrawingAreaNestingTest, TheSameAreaTwiceIsMadeCurrentOnce)
{
    RecordingArea a("A");
    a.beginDraw();
    EXPECT_EQ(&a, ZgDrawingArea::current());
    // A second begin on the area that is already current only deepens the bracket. The first
    // endDraw() therefore leaves it current, and only the second clears it.
    a.beginDraw();
    a.endDraw();
    EXPECT_EQ(&a, ZgDrawingArea::current());
    a.endDraw();
    EXPECT_EQ(nullptr, ZgDrawingArea::current());
    EXPECT_EQ(Calls{"A.makeCurrent"}, calls);
}

TEST_F(ZgDrawingAreaNestingTest, AnAreaInsideAnotherHandsTheContextBack)
{
    RecordingArea a("A"), b("B");
    a.beginDraw();
    // B remembers A in previousArea. When B's bracket closes, B gets its afterFrame and A is made
    // current again, since its own bracket is still open.
    b.beginDraw();
    EXPECT_EQ(&b, ZgDrawingArea::current());
    EXPECT_EQ(&a, b.previousArea);
    b.endDraw();
    EXPECT_EQ(&a, ZgDrawingArea::current());
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ((Calls{"A.makeCurrent", "B.makeCurrent", "B.afterFrame", "A.makeCurrent"}), calls);
    a.endDraw();
    EXPECT_EQ(nullptr, ZgDrawingArea::current());
    EXPECT_EQ(4u, calls.size());
}

TEST_F(ZgDrawingAreaNestingTest, WithoutNestingTheOutermostBracketOwnsTheFrame)
{
    // Without nesting, each beginDraw() calls makeCurrent, but beginFrame comes only with the
    // outermost one. Likewise the inner endDraw() records nothing, and the outer one ends the
    // frame, then calls afterFrame and releaseCurrent in that order.
    ZgDrawingArea::setNestedDrawing(false);
    RecordingArea a("A");
    a.beginDraw();
    a.beginDraw();
    a.endDraw();
    EXPECT_EQ(&a, ZgDrawingArea::current());
    a.endDraw();
    EXPECT_EQ(nullptr, ZgDrawingArea::current());
    EXPECT_EQ((Calls{"A.beginFrame", "A.makeCurrent", "A.makeCurrent", "A.endFrame", "A.afterFrame",
                     "A.releaseCurrent"}),
              calls);

    // A frame that does not end keeps the area current.
    calls.clear();
    a.frameEnds = false;
    a.beginDraw();
    a.endDraw();
    EXPECT_EQ(&a, ZgDrawingArea::current());
    EXPECT_EQ((Calls{"A.beginFrame", "A.makeCurrent", "A.endFrame"}), calls);
}

TEST_F(ZgDrawingAreaNestingTest, ActivateAndDestructionOfTheCurrentArea)
{
    {
        RecordingArea a("A");
        // activate() makes the area current with no bracket to close, so here it is the destructor
        // that has to clear current().
        a.activate();
        EXPECT_EQ(&a, ZgDrawingArea::current());
        EXPECT_EQ(Calls{"A.makeCurrent"}, calls);
    }
    EXPECT_EQ(nullptr, ZgDrawingArea::current());

    // Held by pointer so that the test can choose the moment of destruction, after C has already
    // gone.
    std::unique_ptr<RecordingArea> b(new RecordingArea("B"));
    {
        RecordingArea other("C");
        b->activate();
    }
    EXPECT_EQ(b.get(), ZgDrawingArea::current());   // only the current area clears it
    b.reset();
    EXPECT_EQ(nullptr, ZgDrawingArea::current());
}

TEST(ZgDrawingAreaRecordTest, DefaultsAndBackgroundImageRecords)
{
    RecordingArea area("A");
    ZgDrawingArea& plain = area;
    EXPECT_TRUE(ZgDrawingArea::BackgroundImage().pixels == nullptr);
    const ZgDrawingArea::BackgroundImage d;
    EXPECT_EQ(0, d.width);
    EXPECT_EQ(0, d.xOffset);
    EXPECT_EQ(1.0f, d.zoom);
    EXPECT_EQ(1.0f, d.xScale);
    EXPECT_EQ(1.0f, d.yScale);
    // This is the largest finite float, and a record holding it reports no depth.
    EXPECT_EQ(3.4028235e38f, d.depth);
    EXPECT_FALSE(d.hasDepth());
    EXPECT_EQ(1.0f, d.alphaScale);

    // Sets no field of its own, so the values read below are the base class's initial ones.
    // RecordingArea could not show them, because its constructor fills in the name and size.
    struct Bare : ZgDrawingArea
    {
        void windowOperation() override {}
        bool endFrame() override { return true; }
        void beginFrame() override {}
        void makeCurrent() override {}
        void releaseCurrent() override {}
    } fresh;
    EXPECT_TRUE(fresh.name.isNull());
    EXPECT_EQ(-1, fresh.width);
    EXPECT_EQ(-1, fresh.height);
    EXPECT_EQ(-1, fresh.depthBits);
    EXPECT_FALSE(fresh.rgbaMode);
    EXPECT_FALSE(fresh.clearDepth);
    EXPECT_TRUE(fresh.drawDepthImages);
    EXPECT_FALSE(fresh.backgroundHidden);
    EXPECT_EQ(nullptr, fresh.previousArea);

    // Start away from zero, so that the zeros must have been written by the call, which finds no
    // image in the list.
    int x = 7, y = 7;
    plain.backgroundImageOffset(x, y, 0);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);

    const uint32_t a = 1, b = 2;
    plain.setBackgroundImage(&a, 1, 1, true, 5.0f);
    plain.backgroundImages[0].xOffset = 4;
    plain.backgroundImages[0].yOffset = -3;
    plain.backgroundImages[0].zoom = 2.0f;
    plain.backgroundImages[0].alphaScale = 0.5f;
    // Setting an image again replaces pixels, size, opacity and depth in record 0 but keeps its
    // offsets, zoom and alpha scale, so the placement survives a change of picture.
    plain.setBackgroundImage(&b, 2, 3, false, ZgNoDepth);
    ASSERT_EQ(1, plain.backgroundImages.count());
    const ZgDrawingArea::BackgroundImage& kept = plain.backgroundImages[0];
    EXPECT_EQ(&b, kept.pixels);
    EXPECT_EQ(2, kept.width);
    EXPECT_EQ(3, kept.height);
    EXPECT_FALSE(kept.opaque);
    EXPECT_FALSE(kept.hasDepth());
    EXPECT_EQ(2.0f, kept.zoom);
    EXPECT_EQ(0.5f, kept.alphaScale);
    plain.backgroundImageOffset(x, y, 0);
    EXPECT_EQ(4, x);
    EXPECT_EQ(-3, y);
    plain.backgroundImageOffset(x, y, 1);   // no such image
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);

    plain.backgroundImages.resize(3);
    // The argument refers to an element of the very list that is being cut from three records to
    // one. Its values, such as xOffset 4, have to come through that.
    plain.setBackgroundImageRecord(plain.backgroundImages[0]);
    ASSERT_EQ(1, plain.backgroundImages.count());
    EXPECT_EQ(&b, plain.backgroundImages[0].pixels);
    EXPECT_EQ(4, plain.backgroundImages[0].xOffset);
}

TEST_F(ZgDrawingAreaTest, SetUpProjectionPutsIntegersOnPixelCentresOrCallsTheCallback)
{
    RecordingArea area("A", 200, 100);
    ZgLineWidth(3);
    // Also stores the current GL line width in the area, with or without a projection callback;
    // the second call below sees 1.
    area.setUpProjection();
    EXPECT_EQ(3, area.lineWidth);
    float p[16];
    ZgGetProjectionMatrix(p);
    EXPECT_FLOAT_EQ(2.0f / 200.0f, p[0]);
    EXPECT_FLOAT_EQ(2.0f / 100.0f, p[5]);
    // The range is -0.5 to 199.5, so the translation is -(199.5 - 0.5) / 200 = -199 / 200, and
    // pixel 0 has its centre at x = 0.
    EXPECT_FLOAT_EQ(-199.0f / 200.0f, p[12]);   // x = -0.5 maps to -1
    ZgLineWidth(1);

    struct Seen { ZgDrawingArea* area = nullptr; void* data = nullptr; } seen;
    // The callback is a lambda without captures, so it reaches the local record only through the
    // user data pointer.
    area.projectionCallback = [](ZgDrawingArea* a, void* data) {
        static_cast<Seen*>(data)->area = a;
        static_cast<Seen*>(data)->data = data;
    };
    area.projectionUserData = &seen;
    ZgMatrixMode(1);
    // Starts from identity, so p[0] is still 1 if only the callback ran; the default projection
    // would have made it 0.01.
    ZgLoadIdentity();
    ZgMatrixMode(0);
    area.setUpProjection();
    EXPECT_EQ(&area, seen.area);
    EXPECT_EQ(&seen, seen.data);
    ZgGetProjectionMatrix(p);
    EXPECT_FLOAT_EQ(1.0f, p[0]);   // the default projection was not set
    EXPECT_EQ(1, area.lineWidth);
}

TEST_F(ZgDrawingAreaTest, ClearUsesAlphaZeroAndClearsDepthOnRequest)
{
    RecordingArea area("A", 200, 100);
    area.rgbaMode = true;
    // Red is the lowest byte: 0xFF3040FF gives red FF, green 40 and blue 30, and the alpha in the
    // frame is 0 rather than the top byte.
    area.clearValue = 0xFF3040FFu;   // the alpha byte is not used
    // The buffer holds 0.25 while the clear value is 0.75, so the depth read back tells whether
    // clear() touched the depth buffer.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(0.75);
    area.clear();
    EXPECT_EQ(rgbaValue(0xFF, 0x40, 0x30, 0), pixel(0, 0));
    EXPECT_EQ(rgbaValue(0xFF, 0x40, 0x30, 0), pixel(199, 99));
    float depth = 0;
    // The bounds are first and last column, then first and last row, so this reads the one pixel
    // (5, 5).
    ZgReadDepth(&depth, 5, 5, 5, 5);
    EXPECT_NEAR(0.25f, depth, 1e-6f);

    area.clearDepth = true;
    area.clear();
    ZgReadDepth(&depth, 5, 5, 5, 5);
    EXPECT_NEAR(0.75f, depth, 1e-6f);
}

TEST_F(ZgDrawingAreaTest, ImagesAreCentredThenShiftedAndZoomed)
{
    // x and y are the expected lower left corner, floor((window - shown) / 2 + offset), where
    // shown is the size times both zoom factors. For 30 columns at 1.5 * 2 that is 90 shown and
    // (200 - 90) / 2 = 55; for 41 columns shifted by -100 it is floor(-20.5) = -21, where
    // truncation would give -20.
    struct Case { int w, h; float zoom, xScale, yScale; int xOffset, yOffset; int x, y, shownW, shownH; };
    const Case cases[] = {
        {100, 50, 1, 1, 1, 0, 0, 50, 25, 100, 50},
        {100, 50, 1, 1, 1, 3, -4, 53, 21, 100, 50},
        {50, 25, 2, 1, 1, 0, 0, 50, 25, 100, 50},
        {30, 20, 1.5f, 2, 1, 0, 0, 55, 35, 90, 30},
        {101, 51, 1, 1, 1, 0, 0, 49, 24, 101, 51},     // floor of x.5
        {40, 10, 1, 1, 1, -100, 0, -20, 45, 40, 10},   // partly left of the window
        {41, 11, 1, 1, 1, -100, -50, -21, -6, 41, 11}, // floor below zero
    };
    RecordingArea area("A", 200, 100);
    area.rgbaMode = true;
    for (const Case& c : cases) {
        // Red is the image column, green the row.
        std::vector<uint32_t> pixels;
        for (int row = 0; row < c.h; ++row)
            for (int column = 0; column < c.w; ++column)
                pixels.push_back(abgr(column, row, 0xFF, 0xFF));
        area.setBackgroundImage(pixels.data(), c.w, c.h, true, ZgNoDepth);
        ZgDrawingArea::BackgroundImage& i = area.backgroundImages[0];
        // All five fields are set for every case, because setBackgroundImage keeps those of the
        // previous one.
        i.zoom = c.zoom;
        i.xScale = c.xScale;
        i.yScale = c.yScale;
        i.xOffset = c.xOffset;
        i.yOffset = c.yOffset;
        area.clear();
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " +
                                 std::to_string(c.xOffset) + "," + std::to_string(c.yOffset);
        // The window pixel (wx, wy) shows image column (wx - x) / zoomX, row (wy - y) / zoomY.
        const int left = std::max(c.x, 0), bottom = std::max(c.y, 0);
        // An image that starts left of the window must be cut, not moved: with x = -20 the
        // window's column 0 shows image column 20.
        const int column = int((left - c.x) / (c.xScale * c.zoom));
        const int row = int((bottom - c.y) / (c.yScale * c.zoom));
        EXPECT_EQ(rgbaValue(column, row, 0xFF, 0xFF), pixel(left, bottom)) << what;
        // The last image pixel must land on the last shown window pixel, and the pixels just
        // beyond it must be background. Together these pin the size as well as the position.
        EXPECT_EQ(rgbaValue(c.w - 1, c.h - 1, 0xFF, 0xFF), pixel(c.x + c.shownW - 1, c.y + c.shownH - 1)) << what;
        EXPECT_EQ(0u, pixel(c.x + c.shownW, c.y + c.shownH - 1)) << what;
        EXPECT_EQ(0u, pixel(c.x + c.shownW - 1, c.y + c.shownH)) << what;
        if (c.x > 0) {
            EXPECT_EQ(0u, pixel(c.x - 1, bottom)) << what;
        }
        if (c.y > 0) {
            EXPECT_EQ(0u, pixel(left, c.y - 1)) << what;
        }
    }
    GLfloat zoom[2];
    glGetFloatv(GL_ZOOM_X, &zoom[0]);
    glGetFloatv(GL_ZOOM_Y, &zoom[1]);
    EXPECT_EQ(1.0f, zoom[0]);
    EXPECT_EQ(1.0f, zoom[1]);
}

TEST_F(ZgDrawingAreaTest, ImagesAreDrawnFarthestFirst)
{
    // Nearer images are smaller, so only the right order leaves a ring of each colour.
    const uint32_t red = abgr(255, 0, 0, 255), green = abgr(0, 255, 0, 255), blue = abgr(0, 0, 255, 255);
    // Indices into images, whose depths are 5, 7 and 10. The result must not depend on the order
    // in which they were appended.
    const int orders[][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
    RecordingArea area("A", 200, 100);
    area.rgbaMode = true;
    std::vector<uint32_t> store[3];
    const ZgDrawingArea::BackgroundImage images[3] = {
        image(store[0], 10, 10, red, true, 5.0f),
        image(store[1], 20, 20, green, true, 7.0f),
        image(store[2], 40, 40, blue, true, 10.0f),
    };
    for (const auto& order : orders) {
        area.backgroundImages.resize(0);
        for (int k : order)
            area.backgroundImages.append(images[k]);
        area.clear();
        EXPECT_EQ(rgbaValue(255, 0, 0, 255), pixel(100, 50)) << order[0] << order[1] << order[2];
        // Centred at (100, 50), blue covers columns 80 to 119, green 90 to 109 and red 95 to 104.
        // So (92, 42) lies only in green and blue, (82, 32) only in blue, and (79, 29) outside all
        // three.
        EXPECT_EQ(rgbaValue(0, 255, 0, 255), pixel(92, 42)) << order[0] << order[1] << order[2];
        EXPECT_EQ(rgbaValue(0, 0, 255, 255), pixel(82, 32)) << order[0] << order[1] << order[2];
        EXPECT_EQ(0u, pixel(79, 29));
    }
}

TEST_F(ZgDrawingAreaTest, TranslucentImagesBlendWithoutDepthWritesAndDepthOnesNeedTheSecondPass)
{
    RecordingArea area("A", 200, 100);
    area.rgbaMode = true;
    area.clearValue = 0x000000;
    // GL writes depth only while the depth test is enabled. With GL_ALWAYS every fragment passes,
    // so an unwanted depth write would replace the 1.0 cleared here.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);

    std::vector<uint32_t> flatStore, deepStore;
    area.backgroundImages.append(image(flatStore, 20, 20, abgr(255, 0, 0, 128), false, ZgNoDepth));
    ZgDrawingArea::BackgroundImage deep = image(deepStore, 10, 10, abgr(0, 255, 0, 128), false, 3.0f);
    deep.xOffset = 50;
    area.backgroundImages.append(deep);

    // With this off, clear() draws only images without depth; the green one, with depth 3, has to
    // stay out.
    area.drawDepthImages = false;
    area.clear();
    const uint32_t blended = pixel(100, 50);
    EXPECT_NEAR(128, int(blended & 0xFF), 1);   // half of full red over black
    float depth = 0;
    ZgReadDepth(&depth, 100, 100, 50, 50);
    EXPECT_EQ(1.0f, depth);                     // no depth written
    EXPECT_EQ(0u, pixel(150, 50));              // the image with depth waits for the second pass
    // clear() must leave depth writes on and blending off, whatever it switched for the
    // translucent image.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(GL_TRUE, mask);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    area.drawDepthImages = true;
    area.clear();
    EXPECT_EQ(rgbaValue(0, 255, 0, 128), pixel(150, 50));   // drawn unblended

    // Hiding the background leaves only the clear colour, for images with and without depth alike.
    area.backgroundHidden = true;
    area.clear();
    EXPECT_EQ(0u, pixel(100, 50));
    EXPECT_EQ(0u, pixel(150, 50));
    glDisable(GL_DEPTH_TEST);
}
