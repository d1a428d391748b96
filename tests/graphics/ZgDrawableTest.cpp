/*
 * Exercises drawing helpers in an OpenGL context and judges them by read-back pixels, matrices and
 * GL state. Recording drawables note the state they find at the moment they are drawn, since a
 * helper may have put that state back by the time it returns; each one also plots a single point,
 * so its position can be checked in the frame. The tests set up matrices and flags first, call one
 * helper, then compare the records, the pixels and the state left behind. The lists of draw calls
 * and of texts are shared by all tests, so they have to be emptied before a test relies on them.
 */
#include "ZgDrawable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ZgDrawingArea.h"
#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

// An area whose window-system side does nothing.
class PlainArea : public ZgDrawingArea
{
public:
    // The depth bits are a parameter because the depth offset is computed from those of the
    // current area.
    PlainArea(int w, int h, int bits)
    {
        width = w;
        height = h;
        depthBits = bits;
    }
    void windowOperation() override {}
    bool endFrame() override { return true; }
    void beginFrame() override {}
    void makeCurrent() override {}
    void releaseCurrent() override {}
};

// What a drawable saw on entry to draw(). The flags are captured there because the tests expect
// the caller's depth test and matrices to be back once ZgDrawOverlays returns.
struct DrawCall
{
    std::string name;
    bool moreFollow;
    bool depthTest;
    bool identityModelview;
};

std::vector<DrawCall> drawCalls;

class RecordingDrawable : public ZgDrawable
{
public:
    RecordingDrawable(const char* n, float x, float y) : x_(x), y_(y) { name = n; }
    // Takes the snapshot before drawing anything, then plots one white point, so that a single lit
    // pixel shows where the projection in force puts (x_, y_).
    void draw(bool moreFollow) override
    {
        float mv[16];
        ZgGetModelviewMatrix(mv);
        bool identity = true;
        // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so i % 5 == 0 picks the ones.
        // The comparison is exact, which suits a loaded identity but not one reached by
        // multiplying.
        for (int i = 0; i < 16; ++i)
            identity = identity && mv[i] == ((i % 5 == 0) ? 1.0f : 0.0f);
        // Comparing with GL_TRUE yields a bool; a GLboolean inside the braces would be a narrowing
        // conversion.
        drawCalls.push_back({name.chars(), moreFollow, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, identity});
        ZgSetColorOpaque(0xFFFFFF);
        ZgBeginPoints();
        ZgVertex2f(x_, y_);
        ZgEndPoints();
    }

private:
    float x_, y_;
};

class ZgDrawableTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        drawCalls.clear();
    }
};

// Copies a matrix so that two states can be compared exactly as vectors. The query must return no
// more than 16 values, as glGetFloatv writes without knowing the size of the buffer.
std::vector<float> matrix(GLenum which)
{
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

bool finite(const ZtPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The text hook receives only the string and no user pointer, so what it records has to live in a
// global.
std::vector<std::string> textsDrawn;
void recordText(const char* text) { textsDrawn.push_back(text); }

} // namespace

TEST(ZgDrawablePrintTest, PrintsTheNameOrNull)
{
    RecordingDrawable named("Body", 0, 0);
    RecordingDrawable unnamed("", 0, 0);
    // Replaces the name set by the constructor with a default-constructed one, the value that
    // prints as NULL.
    unnamed.name = ZtStr();
    const struct { const ZgDrawable* d; const char* want; } cases[] = {
        {&named, "drawable name = [Body]"},
        {&unnamed, "drawable name = [NULL]"},
    };
    for (const auto& c : cases) {
        std::ostringstream os;
        os << *c.d;
        EXPECT_EQ(c.want, os.str());
    }
    EXPECT_TRUE(named.isValid());
    EXPECT_EQ(622883, named.validityTag());
    EXPECT_EQ(0, named.hidden);
}

TEST_F(ZgDrawableTest, OverlaysDrawTheVisibleOnesInPixelExactProjection)
{
    PlainArea area(64, 64, 24);
    RecordingDrawable a("a", 10, 5), hidden("hidden", 20, 20), b("b", 30, 7), c("c", 63, 63);
    hidden.hidden = 1;
    ZtList<ZgDrawable*> list;
    list.append(&a).append(&hidden).append(&b).append(&c);

    // Mode 1 selects the projection stack and mode 0 the modelview stack. Both get a matrix other
    // than identity, so a failure to restore either one shows up below, and the identity seen
    // inside draw() must come from ZgDrawOverlays.
    ZgMatrixMode(1);
    ZgFrustum(-1, 1, -1, 1, 1, 10);
    ZgMatrixMode(0);
    ZgTranslate(1, 2, 3);
    const std::vector<float> projection = matrix(GL_PROJECTION_MATRIX);
    const std::vector<float> modelview = matrix(GL_MODELVIEW_MATRIX);
    glEnable(GL_DEPTH_TEST);

    ZgDrawOverlays(area, list);
    ASSERT_EQ(3u, drawCalls.size());
    // moreFollow is true for a and b and false for c, the last visible one; the hidden entry takes
    // no turn.
    const bool follows[] = {true, true, false};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names[i], drawCalls[i].name);
        EXPECT_EQ(follows[i], drawCalls[i].moreFollow) << i;
        EXPECT_FALSE(drawCalls[i].depthTest) << i;
        EXPECT_TRUE(drawCalls[i].identityModelview) << i;
    }
    // The point at (10, 5) lights that pixel while its right and upper neighbours stay dark, so an
    // error of one pixel in the projection would be caught. (63, 63) checks the far corner of the
    // 64x64 area.
    EXPECT_EQ(0xFFFFFFFFu, pixel(10, 5));
    EXPECT_EQ(0u, pixel(11, 5));
    EXPECT_EQ(0u, pixel(10, 6));
    EXPECT_EQ(0xFFFFFFFFu, pixel(30, 7));
    EXPECT_EQ(0xFFFFFFFFu, pixel(63, 63));
    EXPECT_EQ(0u, pixel(20, 20));

    EXPECT_EQ(projection, matrix(GL_PROJECTION_MATRIX));
    EXPECT_EQ(modelview, matrix(GL_MODELVIEW_MATRIX));
    // A depth of 1 is the bottom of a GL matrix stack, so no push is left without its pop.
    EXPECT_EQ(1, ZgMatrixStackDepth(0));
    EXPECT_EQ(1, ZgMatrixStackDepth(1));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ZgDrawableTest, OverlaysOfHiddenDrawablesTouchNothing)
{
    PlainArea area(64, 64, 24);
    RecordingDrawable a("a", 10, 5);
    a.hidden = 1;
    ZtList<ZgDrawable*> list;
    list.append(&a);
    // The depth test is off here, the opposite of the previous test, so restoring a fixed value
    // instead of the caller's would be noticed.
    glDisable(GL_DEPTH_TEST);
    ZgMatrixMode(1);
    ZgFrustum(-1, 1, -1, 1, 1, 10);   // projection mode stays selected
    const std::vector<float> projection = matrix(GL_PROJECTION_MATRIX);

    ZgDrawOverlays(area, list);
    ZgDrawOverlays(area, ZtList<ZgDrawable*>());
    EXPECT_TRUE(drawCalls.empty());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_PROJECTION, mode);
    EXPECT_EQ(projection, matrix(GL_PROJECTION_MATRIX));
    ZgMatrixMode(0);
}

TEST_F(ZgDrawableTest, ProjectionModelviewIsTheProductOpenGLUses)
{
    ZgMatrixMode(1);
    // The lopsided frustum, with the translation and rotation below, makes the two matrices not
    // commute, so multiplying them in the wrong order gives a different result.
    ZgFrustum(-1, 2, -1, 1, 1, 50);
    ZgMatrixMode(0);
    ZgTranslate(1, -2, -5);
    ZgRotateY(0.3f);
    ZtCoordSystem projection, modelview, want, got;
    ZgGetProjectionMatrix(projection.data());
    ZgGetModelviewMatrix(modelview.data());
    want.setProduct(modelview, projection);   // row vectors: modelview first

    ZgMatrixMode(1);   // any mode on entry
    ZgGetProjectionModelview(got);
    EXPECT_TRUE(want.isClose(got)) << want << got;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);
    EXPECT_EQ(1, ZgMatrixStackDepth(0));
    float after[16];
    ZgGetModelviewMatrix(after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(modelview.data()[i], after[i]);
}

// The expected offset is -64 * units / 2^bits, with bits capped at 16 and negative bits treated as
// 16. For 8 bits and 1 unit that is -64 / 256 = -0.25.
TEST_F(ZgDrawableTest, DepthOffsetFollowsTheCurrentAreasDepthBits)
{
    struct Case { int bits; int units; bool withArea; double offset; };
    const Case cases[] = {
        {24, 1, true, -64.0 / 65536.0},   // above 16 counts as 16
        {16, 1, true, -64.0 / 65536.0},
        {8, 1, true, -64.0 / 256.0},
        {24, 3, true, -192.0 / 65536.0},
        {24, -1, true, 64.0 / 65536.0},
        {-1, 1, true, -64.0 / 65536.0},   // unset
        {-5, 1, true, -64.0 / 65536.0},
        {24, 1, false, -64.0 / 65536.0},  // no area being drawn
    };
    ZtCoordSystem frustum;
    ZgMatrixMode(1);
    ZgFrustum(-1, 1, -1, 1, 1, 10);
    ZgGetProjectionMatrix(frustum.data());
    ZgLoadIdentity();
    ZgMatrixMode(0);
    for (const Case& c : cases) {
        PlainArea area(64, 64, c.bits);
        // beginDraw() makes this the current area, whose depth bits then apply. Without it there
        // is no current area and 16 bits are expected.
        if (c.withArea)
            area.beginDraw();
        ZtCoordSystem identity;
        ZgApplyDepthOffset(identity, c.units);
        // In an identity matrix [3][3] is 1 and [3][2] is 0, so [3][2] becomes the offset itself.
        // The values are small multiples of powers of two, exact in float, hence EXPECT_EQ.
        EXPECT_EQ(float(c.offset), identity[3][2]) << c.bits << " bits, " << c.units << " units";

        // A general projection: column 2 gains column 3 times the offset.
        ZtCoordSystem p = frustum;
        ZgApplyDepthOffset(p, c.units);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                // Adding offset * w to z shifts every depth by the same amount after the divide by
                // w. In this frustum [2][3] is -1, so with 8 bits [2][2] goes from -11/9 to -11/9
                // + 0.25.
                float want = frustum[row][column];
                if (column == 2)
                    want += frustum[row][3] * float(c.offset);
                EXPECT_FLOAT_EQ(want, p[row][column]) << row << "," << column;
            }
        if (c.withArea)
            area.endDraw();
    }
    EXPECT_EQ(nullptr, ZgDrawingArea::current());
}

TEST_F(ZgDrawableTest, FlatTriangleHasTheUnitNormalOfItsEdges)
{
    ZgOrtho2D(-0.5f, 63.5f, -0.5f, 63.5f);
    ZgSetColorOpaque(0xFFFFFF);
    // The edges (30, 0, 0) and (0, 30, 0) have the cross product (0, 0, 900), which must arrive as
    // (0, 0, 1). The slanted side is x + y = 50, so (15, 15) is inside and (35, 35) outside.
    ZgDrawFlatTriangle(ZtPoint(10, 10, 0), ZtPoint(40, 10, 0), ZtPoint(10, 40, 0));
    float n[3];
    glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_FLOAT_EQ(0, n[0]);
    EXPECT_FLOAT_EQ(0, n[1]);
    EXPECT_FLOAT_EQ(1, n[2]);
    EXPECT_EQ(0xFFFFFFFFu, pixel(15, 15));
    EXPECT_EQ(0u, pixel(35, 35));
    EXPECT_FALSE(ZgInsideBeginEnd());

    // Edges (0, 0, 1) and (0, 3, 0) give (-3, 0, 0), so -1 shows both the normalising and the
    // order of the product.
    ZgDrawFlatTriangle(ZtPoint(0, 0, 0), ZtPoint(0, 0, 1), ZtPoint(0, 3, 0));
    glGetFloatv(GL_CURRENT_NORMAL, n);
    EXPECT_FLOAT_EQ(-1, n[0]);
}

TEST(ZgArrowTest, CrossVectorsAreAcrossTheDirectionAndFinite)
{
    const float r3 = 1.0f / std::sqrt(3.0f);
    struct Case { ZtPoint n; bool formula; };
    const Case cases[] = {
        {{0, 0, 1}, true}, {{1, 0, 0}, true}, {{0, 1, 0}, true}, {{0, 0, -1}, true},
        {{0.267261f, 0.534522f, 0.801784f}, true}, {{r3, r3, r3}, true},
        {{-r3, r3, r3}, false}, {{r3, -r3, -r3}, false},   // the formula gives zero here
    };
    for (const Case& c : cases) {
        ZtPoint p, q;
        ZgArrow::crossVectors(c.n, p, q);
        EXPECT_TRUE(finite(p) && finite(q)) << c.n;
        // Rules out a p that has almost vanished, which would pass the perpendicular checks below
        // without being of any use. For (-r3, r3, r3) the plain formula gives 1/3 - 1/3 = 0 in
        // each component.
        EXPECT_GT(p.length(), 0.1f) << c.n;
        EXPECT_NEAR(0, ZtDotProduct(p, c.n), 1e-6f) << c.n;
        EXPECT_NEAR(0, ZtDotProduct(q, c.n), 1e-6f) << c.n;
        EXPECT_NEAR(0, ZtDotProduct(p, q), 1e-6f) << c.n;
        if (c.formula) {
            // Exactly the formula, not normalised again.
            const ZtPoint n = c.n;
            EXPECT_EQ(ZtPoint(n.x * n.y + n.z * n.z, n.y * n.z - n.x * n.x, -n.x * n.z - n.y * n.y), p);
        } else {
            EXPECT_NEAR(1.0f, p.length(), 1e-6f);
        }
        // q has to be n x p in that order; swapping the operands would flip its sign.
        ZtPoint nq;
        ZtCrossProduct(nq, c.n, p);
        EXPECT_EQ(nq, q);
    }
}

TEST_F(ZgDrawableTest, ArrowWithALineShaftHasASolidHeadBeyondIt)
{
    ZgOrtho(-0.5f, 63.5f, -0.5f, 63.5f, -100, 100);
    ZgSetColorOpaque(0xFFFFFF);
    ZgArrow arrow;
    arrow.origin = ZtPoint(10, 32, 0);
    arrow.direction = ZtPoint(40, 0, 0);
    arrow.tip = ZtPoint(50, 32, 0);
    arrow.halfWidth = 2;
    arrow.hasHead = 1;
    arrow.lineWidth = 2;
    // The head takes the last fifth: 0.8 * 40 puts its base at x = 42 and the apex at 50. The base
    // radius is 4 * 2 = 8, which has shrunk to 7 at x = 43, so rows 26 and 38 are lit and 41 is
    // not.
    arrow.draw();
    EXPECT_EQ(2, ZgGetLineWidth());
    EXPECT_EQ(0xFFFFFFFFu, pixel(11, 32));   // shaft
    EXPECT_EQ(0xFFFFFFFFu, pixel(40, 32));
    EXPECT_EQ(0u, pixel(20, 35));
    EXPECT_EQ(0xFFFFFFFFu, pixel(43, 38));   // head base reaches 4 x halfWidth
    EXPECT_EQ(0xFFFFFFFFu, pixel(43, 26));
    EXPECT_EQ(0u, pixel(43, 41));
    EXPECT_EQ(0xFFFFFFFFu, pixel(49, 32));   // apex at the full end
    EXPECT_EQ(0u, pixel(52, 32));
    EXPECT_EQ(0u, pixel(40, 36));            // no head before 0.8
}

TEST_F(ZgDrawableTest, SolidArrowAlongTheDegenerateDiagonalStillHasAShaft)
{
    ZgOrtho(-0.5f, 63.5f, -0.5f, 63.5f, -100, 100);
    ZgSetColorOpaque(0xFFFFFF);
    textsDrawn.clear();
    ZgSetTextHooks(ZgTextHooks{recordText, nullptr, nullptr, nullptr, nullptr, nullptr});
    ZgArrow arrow;
    arrow.origin = ZtPoint(40, 20, 0);
    // Points along (-1, 1, 1), where the cross vector formula yields zero; without the fallback
    // the shaft would have no width. On screen it runs from (40, 20) to (20, 40), with its middle
    // at (30, 30).
    arrow.direction = ZtPoint(-20, 20, 20);
    arrow.tip = ZtPoint(20, 40, 20);
    arrow.halfWidth = 3;
    arrow.label = "X";
    arrow.draw();
    EXPECT_EQ(0xFFFFFFFFu, pixel(30, 30));   // middle of the shaft
    EXPECT_EQ(0xFFFFFFFFu, pixel(22, 38));
    EXPECT_EQ(0u, pixel(20, 20));
    EXPECT_EQ(0u, pixel(45, 45));
    EXPECT_EQ(std::vector<std::string>{"X"}, textsDrawn);
    float x, y, z;
    // The label is expected to leave the raster position at the arrow's tip.
    ZgGetRasterPos(x, y, z);
    EXPECT_EQ(ZtPoint(20, 40, 20), ZtPoint(x, y, z));
    float n[3];
    glGetFloatv(GL_CURRENT_NORMAL, n);   // the cap's, against the direction
    EXPECT_TRUE(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]));
    // The hooks outlive this test, so they are cleared to keep later ones from calling recordText.
    ZgSetTextHooks(ZgTextHooks{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
}
