// An animation drawn and picked in a real context: body colours in pixels, the passes
// that draw nothing, the draw stack, texture frames from the motion, and pick hits.
#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagAnimTreeTestSupport.h"
#include "ZagBodyTestSupport.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZagPicker.h"
#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

using zagtest::addPolygon;
using zagtest::addVertex;

// A square from (x0, y0) to (x1, y1) at depth z.
void addSquare(ZagBody& b, float x0, float y0, float x1, float y1, float z = 0)
{
    // With x0 < x1 and y0 < y1 the corners run counter-clockwise as seen by the viewer, which is
    // OpenGL's default front face; the order matters once back faces are culled.
    addPolygon(b, {addVertex(b, x0, y0, z), addVertex(b, x1, y0, z), addVertex(b, x1, y1, z), addVertex(b, x0, y1, z)},
               nullptr);
}

// Packed opaque colours, red in the low byte.
const unsigned kRed = 0xFF0000FFu;
const unsigned kGreen = 0xFF00FF00u;
// From the top byte down the order is alpha, blue, green, red, so this is opaque blue.
const unsigned kBlue = 0xFFFF0000u;

// The limits of 200 and 60 leave room for shading and rounding, where comparing with 255 and 0
// would not. isBlack is exact, but ignores the alpha byte.
bool isRed(uint32_t p) { return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && ((p >> 16) & 0xFF) < 60; }
bool isGreen(uint32_t p) { return (p & 0xFF) < 60 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 60; }
bool isBlue(uint32_t p) { return (p & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && ((p >> 16) & 0xFF) > 200; }
bool isBlack(uint32_t p) { return (p & 0xFFFFFF) == 0; }

// Draws a blue square over the whole view and counts its calls.
struct Backdrop : ZagDrawable
{
    // The square lies at depth -1, behind the bodies at depth 0, so with depth testing it shows
    // only where no body is drawn.
    void draw(bool) override
    {
        ++calls;
        ZgSetColorOpaque(kBlue);
        glBegin(GL_QUADS);
        glVertex3f(-2, -2, -1);
        glVertex3f(2, -2, -1);
        glVertex3f(2, 2, -1);
        glVertex3f(-2, 2, -1);
        glEnd();
    }
    int calls = 0;
};

// Body 1 left, body 2 right, body 3 over body 1 and nearer the viewer (hidden by default
// through being left without geometry until a test adds it).
class ZagAnimDrawGLTest : public GLTest
{
protected:
    // The context must exist before any matrix call. Matrix mode 1 receives the projection, and
    // mode 0 is left current for drawing. The view is 4 units wide and high, and larger z is
    // nearer the viewer.
    void SetUp() override
    {
        GLTest::SetUp();
        // Immediate mode: the bodies here are built without their vertex arrays.
        ZagVertexArraysInUse = false;
        ZgMatrixMode(1);
        ZgLoadIdentity();
        ZgOrtho(-2, 2, -2, 2, -10, 10);
        ZgMatrixMode(0);
        ZgLoadIdentity();
        model = zagtree::makeModel({{1, 0}, {2, 0}, {3, 0}});
        addSquare(*model->body(1), -1.5f, -1, -0.25f, 1);
        addSquare(*model->body(2), 0.25f, -1, 1.5f, 1);
        // Comes after the squares are added; a test that gives body 3 geometry has to call it
        // again.
        model->updateDrawLists();
        anim.setModel(model.get());
        anim.setBodyStyle(1, flat(kRed), false);
        anim.setBodyStyle(2, flat(kGreen), false);
    }

    // The fixture's animation outlives drawables local to a test, so a pointer left behind by a
    // test that stopped early is dropped here. The material state is released while the context
    // still exists, and the vertex array switch is global, so it is turned on again for other
    // tests.
    void TearDown() override
    {
        anim.afterModelDrawables.clear();
        ZagMaterial::current = nullptr;
        ZagMaterial::release();
        ZagVertexArraysInUse = true;
        GLTest::TearDown();
    }

    // noFlatColor has to be cleared along with setting the colour; a style that leaves it set
    // falls back to the animation's own style.
    static ZagDrawStyle_t flat(unsigned colour)
    {
        ZagDrawStyle_t s;
        s.flatColor = static_cast<int>(colour);
        s.noFlatColor = false;
        return s;
    }

    // Clears depth as well as colour; otherwise a second drawing in the same test would be
    // compared with the depths of the first.
    void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Converts world units to pixels at 16 per unit, counted from the view's corner at (-2, -2):
    // the point (-1, 0) is pixel (16, 32).
    uint32_t at(float x, float y) const { return pixel(int((x + 2) * 16), int((y + 2) * 16)); }

    // Picks at the world point (x, y) while drawing runs.
    template <typename F>
    ZtArray<ZagPickAnimBody> pick(float x, float y, F drawing)
    {
        // Uses the same scale as at(), so one world point serves both for reading pixels and for
        // picking. The hits are read after end(), once the drawing has been recorded.
        ZagPicker::begin((x + 2) * 16, (y + 2) * 16);
        drawing();
        ZagPicker::end();
        return ZagPicker::hits();
    }

    std::unique_ptr<ZagModel> model;
    ZagAnim anim;
};

// The black samples lie in the gap between the bodies, from -0.25 to 0.25, and above their top
// edge at y = 1. Drawing must also leave the matrix stack and the picker's draw stack as deep as
// it found them.
TEST_F(ZagAnimDrawGLTest, BodiesShowTheirFlatColours)
{
    clear();

    anim.draw(false);
    EXPECT_TRUE(isRed(at(-1, 0)));
    EXPECT_TRUE(isGreen(at(1, 0)));
    EXPECT_TRUE(isBlack(at(0, 0)));
    EXPECT_TRUE(isBlack(at(-1, 1.5f)));
    EXPECT_EQ(ZgMatrixStackDepth(0), 1);
    EXPECT_EQ(ZagPicker::drawStack.count(), 0);
}

TEST_F(ZagAnimDrawGLTest, TheRecordsOverridesWinAndMarkedBodiesWaitForTheirPass)
{
    // The marked pass is a transparent pass: a translucent colour shows in it.
    anim.setBodyStyle(1, flat(0x800000FFu), false);
    // A default style carries no flat colour, so body 2 takes the animation's blue, while body 1
    // keeps the colour of its own record.
    anim.setBodyStyle(2, ZagDrawStyle_t(), false);
    anim.style.flatColor = static_cast<int>(kBlue);
    anim.style.noFlatColor = false;
    anim.markBodyAndUpdate(1);
    clear();
    anim.draw(false);
    EXPECT_TRUE(isBlack(at(-1, 0)));   // marked
    EXPECT_TRUE(isBlue(at(1, 0)));     // the animation's colour
    clear();
    anim.drawMarkedBodies(anim.placement, true);
    // Alpha 0x80 blends red at about half strength over black, near 128, which is why the limit is
    // 100 and isRed is not used.
    EXPECT_GT(at(-1, 0) & 0xFF, 100u);
    EXPECT_TRUE(isBlack(at(1, 0)));
}

// With every body marked and none selected, the normal pass skips the bodies but still has to call
// the after-model drawables.
TEST_F(ZagAnimDrawGLTest, AllMarkedAndNoneSelectedDrawsOnlyTheAfterModelDrawables)
{
    Backdrop backdrop;
    anim.addDrawable(&backdrop);
    anim.markAllBodies(false);
    clear();
    anim.draw(false);
    EXPECT_EQ(backdrop.calls, 1);
    EXPECT_TRUE(isBlue(at(-1, 0)));
    EXPECT_TRUE(isBlue(at(1, 0)));
    // A selected body brings the bodies back; a selected body shows its box.
    anim.selectBody(2);
    clear();
    anim.draw(false);
    // Black and blue are both accepted; the check rules out body 1's red, since that body is still
    // marked.
    EXPECT_TRUE(isBlack(at(-1, 0)) || isBlue(at(-1, 0)));
    anim.removeDrawable(&backdrop);
}

TEST_F(ZagAnimDrawGLTest, ATransparentPassWithoutTransparentGeometryPushesNothing)
{
    Backdrop backdrop;
    anim.addDrawable(&backdrop);
    anim.addTransparentDrawable(&backdrop);
    // Pushes an entry first, so that an unmatched pop would show up as well as an unmatched push.
    ZagPicker::pushDrawStack(&anim);
    const int stack = ZagPicker::drawStack.count();
    clear();
    anim.drawTransparent(anim.placement, true);
    EXPECT_EQ(ZagPicker::drawStack.count(), stack);
    EXPECT_EQ(backdrop.calls, 0);
    EXPECT_EQ(ZgMatrixStackDepth(0), 1);
    // The tree pass still draws the transparent-pass drawables.
    anim.drawTransparentTree(true);
    // The drawable is in both the after-model and the transparent list; a count of one shows that
    // this pass calls it from just one of them.
    EXPECT_EQ(backdrop.calls, 1);
    ZagPicker::popDrawStack();
    anim.removeDrawable(&backdrop);
    anim.removeTransparentDrawable(&backdrop);
}

TEST_F(ZagAnimDrawGLTest, AHiddenAfterBodyDrawableStillRestoresTheState)
{
    Backdrop hidden;
    hidden.hidden = 1;
    anim.addBodyDrawable(1, &hidden);
    // Culling and two-sided lighting are both off by default in OpenGL, so finding them on after
    // the drawing shows that the animation's settings are in force.
    anim.style.backFaceCulling = true;
    anim.twoSidedLighting = true;
    clear();
    anim.draw(false);
    EXPECT_EQ(hidden.calls, 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint twoSided = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, 1);
    anim.removeBodyDrawable(1, &hidden);
}

// Values count frames from 1 and the result from 0: 3.7 of 5 frames is truncated to 3 and gives
// index 2, while 7.9 is limited to 5 and gives 4. NaN gives 0. The clamp has to come first,
// because converting a float outside the range of int is undefined in C++.
TEST(ZagAnimTextureFrame, ValuesAreClampedBeforeTheyAreTruncated)
{
    const struct {
        float value;
        int frames;
        int index;
    } cases[] = {
        {0.0f, 5, 0}, {7.9f, 5, 4}, {-0.5f, 5, 0}, {1e30f, 5, 4},
        {std::numeric_limits<float>::quiet_NaN(), 5, 0}, {3.7f, 5, 2}, {-1e30f, 5, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZagAnim::textureFrameIndex(c.value, c.frames), c.index) << c.value;
}

TEST_F(ZagAnimDrawGLTest, TheMotionChoosesTextureFrames)
{
    auto tex = zagtest::texture(1, 1);
    std::vector<std::unique_ptr<ZgTexture2d>> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(zagtest::texture(1, 1));
        tex->frames.append(frames.back().get());
    }
    auto* material = new ZagMaterial;
    material->addTexture(tex.get(), true);
    model->materials.append(material);
    ZaFixedVarMapping mapping;
    ZaMotion motion;
    ZaFrame f(1, 2);
    f[0].value = 7.9f;
    motion.appendFrame(f);
    anim.setMapping(&mapping);
    anim.setMotion(&motion);
    anim.setCurrentFrame(1);
    // Ids 0 and 7 name no value of the frame: the texture is left alone.
    for (int var : {0, 7, 1}) {
        ZaMaterialTextureIndexMap entry;
        entry.materialId = 1;
        entry.sysVarId = var;
        mapping.materialTextureIndexMaps.append(entry);
        // No valid index is negative, so -7 still being there afterwards proves that the drawing
        // did not touch the texture.
        tex->currentFrame = -7;
        anim.draw(false);
        EXPECT_EQ(tex->currentFrame, var == 1 ? 4 : -7) << var;
    }
    // Changes the frame held by the motion, reached through findFrame, rather than the local f.
    motion.findFrame(1)->operator[](0).value = std::numeric_limits<float>::quiet_NaN();
    anim.draw(false);
    EXPECT_EQ(tex->currentFrame, 0);
    // The textures, mapping and motion are local to this test, while the model and animation
    // belong to the fixture and live longer, so the links are cut before the locals are destroyed.
    material->removeTextures();
    anim.setMapping(nullptr);
    anim.setMotion(nullptr);
}

// Picking

TEST_F(ZagAnimDrawGLTest, PickingFindsTheBodyUnderThePoint)
{
    ZtArray<ZagPickAnimBody> hits = pick(-1, 0, [&] { anim.draw(false); });
    ASSERT_EQ(hits.count(), 1);
    EXPECT_EQ(hits[0].anim, &anim);
    EXPECT_EQ(hits[0].body, model->body(1));
    EXPECT_GE(hits[0].depth, 0.0f);
    EXPECT_LT(hits[0].depth, 1.0f);
    hits = pick(1, 0, [&] { anim.draw(false); });
    ASSERT_EQ(hits.count(), 1);
    EXPECT_EQ(hits[0].body, model->body(2));
    EXPECT_EQ(pick(0, 1.7f, [&] { anim.draw(false); }).count(), 0);
    EXPECT_EQ(ZagPicker::drawStack.count(), 0);
    EXPECT_FALSE(ZagPicker::inProgress());
}

// Both bodies cover the point, and picking reports the hidden one too. Window depth runs from 0 at
// the near side to 1 at the far side: with the range of -10 to 10, z = 2 gives 0.4 and z = 0 gives
// 0.5.
TEST_F(ZagAnimDrawGLTest, TheNearerOfTwoBodiesHasTheSmallerDepth)
{
    addSquare(*model->body(3), -1.2f, -0.5f, -0.5f, 0.5f, 2);
    model->updateDrawLists();
    const ZtArray<ZagPickAnimBody> hits = pick(-1, 0, [&] { anim.draw(false); });
    ASSERT_EQ(hits.count(), 2);
    // The order of the hits is not assumed. If one body were missing, the choice would fall on the
    // other hit and the body checks below would fail.
    const ZagPickAnimBody& far = hits[0].body == model->body(1) ? hits[0] : hits[1];
    const ZagPickAnimBody& near = hits[0].body == model->body(3) ? hits[0] : hits[1];
    EXPECT_EQ(far.body, model->body(1));
    EXPECT_EQ(near.body, model->body(3));
    EXPECT_LT(near.depth, far.depth);
}

// The flag applies to picking alone: no hit and no table entry there, yet the same animation still
// shows its pixels in a normal drawing.
TEST_F(ZagAnimDrawGLTest, ANonPickableAnimationDrawsNothingWhilePicking)
{
    anim.pickable = false;
    const int before = ZagPicker::entryCount;
    EXPECT_EQ(pick(-1, 0, [&] { anim.draw(false); }).count(), 0);
    EXPECT_EQ(ZagPicker::entryCount, before);
    clear();
    anim.draw(false);
    EXPECT_TRUE(isRed(at(-1, 0)));
}

// Hits are not merged by body: each drawing makes its own table entry, so drawing twice gives two
// hits for body 1.
TEST_F(ZagAnimDrawGLTest, EveryDrawingOfABodyIsAnEntryAndNoHitIsEmpty)
{
    const ZtArray<ZagPickAnimBody> hits = pick(-1, 0, [&] {
        anim.draw(false);
        anim.draw(false);
    });
    ASSERT_EQ(hits.count(), 2);
    for (int i = 0; i < hits.count(); ++i) {
        EXPECT_EQ(hits[i].anim, &anim);
        EXPECT_EQ(hits[i].body, model->body(1));
    }
}

// The newest table entry of the body.
int entryOf(const ZagBody* body)
{
    // Searches from the end, so a body drawn several times yields its latest entry. The index
    // found doubles as the body's selection name; -1 means it was not drawn.
    for (int i = ZagPicker::entryCount - 1; i >= 0; --i)
        if (ZagPicker::entries[i].body == body)
            return i;
    return -1;
}

// A small quad around the pick point under the name.
void namedQuad(int name)
{
    // Replaces the current selection name, so the quad is recorded under it. The name must be
    // loaded before glBegin, as OpenGL does not allow it inside a primitive.
    ZgLoadName(name);
    glBegin(GL_QUADS);
    glVertex3f(-1.2f, -0.2f, 0);
    glVertex3f(-0.8f, -0.2f, 0);
    glVertex3f(-0.8f, 0.2f, 0);
    glVertex3f(-1.2f, 0.2f, 0);
    glEnd();
}

TEST_F(ZagAnimDrawGLTest, NamesOutsideTheTableAndRepeatedNamesGiveNoEmptyHits)
{
    int name = -1;
    const ZtArray<ZagPickAnimBody> hits = pick(-1, 0, [&] {
        anim.draw(false);
        // Looked up inside the drawing, since the body has no entry until it has been drawn.
        name = entryOf(model->body(1));
        namedQuad(1 << 30);   // the application's own name
        namedQuad(name);      // the body's name in a second record
    });
    // Two are counted but just one is returned: neither the foreign name nor the repeated one may
    // turn into a hit without a body.
    EXPECT_EQ(ZagPicker::hitCount, 2);
    ASSERT_EQ(hits.count(), 1);
    EXPECT_EQ(hits[0].body, model->body(1));
}

// The names alternate, so nearly every quad closes a record: 20000 records of four ints are 80000
// ints. Records that were complete before the buffer filled must still give proper hits, so the
// test asks for at least one hit and checks the body of each.
TEST_F(ZagAnimDrawGLTest, AnOverflowingSelectionBufferKeepsTheCompleteRecords)
{
    const ZtArray<ZagPickAnimBody> hits = pick(-1, 0, [&] {
        anim.draw(false);
        const int name = entryOf(model->body(1));
        // Each name change after a hit writes a record of four ints.
        for (int i = 0; i < 20000; ++i)
            namedQuad(i % 2 ? name : 1 << 30);
    });
    ASSERT_GE(hits.count(), 1);
    for (int i = 0; i < hits.count(); ++i)
        EXPECT_EQ(hits[i].body, model->body(1));
}

}  // namespace
