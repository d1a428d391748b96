// Drawing of drawable bodies in a real context: which pass draws which material, override
// materials, flat colours and marked bodies seen in pixels; axis lengths, the wire box and
// the tree walk's pushes seen through feedback mode and the modelview stack depth.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagDrawContext.h"
#include "ZagModel.h"
#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

using zagtest::addPolygon;
using zagtest::addVertex;

// A lit material that shows its emission colour whatever the lights.
std::unique_ptr<ZagMaterial> emissive(float r, float g, float b, float alpha = 1.0f)
{
    // An alpha attribute is added only below 1, so an opaque material has none. Transparency is
    // computed from the attributes, so computeTransparency has to come after they are set.
    auto m = std::make_unique<ZagMaterial>();
    ZaMatEmissionAttr* e = m->addEmission();
    e->red = r;
    e->green = g;
    e->blue = b;
    if (alpha < 1.0f)
        m->addAlpha()->value = alpha;
    m->transparent = m->computeTransparency();
    m->prepare();
    return m;
}

// A square from (x0, y0) to (x1, y1) at z = 0.
void addSquare(ZagBody& b, float x0, float y0, float x1, float y1, ZagMaterial* m)
{
    // The corners run counterclockwise as seen from +z, the viewer's side. A braced list is
    // evaluated left to right, so the vertices are also added to the body in this order.
    addPolygon(b, {addVertex(b, x0, y0, 0), addVertex(b, x1, y0, 0), addVertex(b, x1, y1, 0), addVertex(b, x0, y1, 0)},
               m);
}

// The flags a pre-draw callback sets on every body.
struct Flags
{
    // The first three fields are inputs a test chooses before a walk; the two vectors are filled
    // by setFlags and grow over several walks unless the test clears them.
    bool marked = false;
    int axesMode = 0;
    bool showBoundingBox = false;
    std::vector<int> depths;   // modelview stack depth seen per call
    std::vector<int> ids;
};

// Hooked in as preDrawBody with a Flags object as its data. The flags have to be set on each visit
// because the walk resets them on the body afterwards. Returning false lets the walk go on: the
// body is still drawn and its children are visited.
bool setFlags(ZagBody* body, const ZagDrawContext&, ZtCoordSystem&, void* data)
{
    auto* f = static_cast<Flags*>(data);
    body->showGeometry = true;
    body->marked = f->marked;
    body->axesMode = f->axesMode;
    body->showBoundingBox = f->showBoundingBox;
    // Index 0 is the modelview stack, as in ZgMatrixMode(0); 1 is the projection.
    f->depths.push_back(ZgMatrixStackDepth(0));
    f->ids.push_back(body->id());
    return false;
}

class ZagBodyDrawGLTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ZgMatrixMode(1);
        ZgLoadIdentity();
        // Four world units span the window in x and y. The pixel lookups below use (x + 2) * 16,
        // so they count on a window of 64 by 64 pixels; changing this range or the window size
        // means changing that factor.
        ZgOrtho(-2, 2, -2, 2, -10, 10);
        ZgMatrixMode(0);
        ZgLoadIdentity();
        body.setId(1);
    }

    void TearDown() override
    {
        // The materials are locals of the tests and are already destroyed here, so the static
        // pointer is cleared before release() runs. Both steps come before the base class takes
        // down the GL context.
        ZagMaterial::current = nullptr;
        ZagMaterial::release();
        GLTest::TearDown();
    }

    // Clears to black and walks the body in one pass.
    void walk(bool transparentPass, bool markedPass = false)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The callback receives the fixture's flags, so a test changes what the next walk shows by
        // writing to them, not to the body, whose own flags are overwritten on the visit.
        ZagDrawContext c;
        c.preDrawBody = setFlags;
        c.preDrawData = &flags;
        c.transparentPass = transparentPass;
        c.markedPass = markedPass;
        body.drawTree(c, true);
        ZagMaterial::release();
    }

    // The order matters: sorting fills the opaque and transparent lists, and marking with a null
    // context reads them without sorting again. The mark decides whether a transparent pass enters
    // the body at all.
    void ready()
    {
        body.sortDrawLists();
        body.markTransparentSubtrees(nullptr);
    }

    // The pixel at the world point (x, y).
    uint32_t at(float x, float y) const { return pixel(int((x + 2) * 16), int((y + 2) * 16)); }
    // A white pixel within one of the vertical line at x.
    bool boxLineAt(float x, float y) const
    {
        // A line may be rasterised one column to either side of the computed one, so three columns
        // are tried. The mask drops the top byte, so alpha plays no part.
        for (int d = -1; d <= 1; ++d)
            if ((pixel(int((x + 2) * 16) + d, int((y + 2) * 16)) & 0xFFFFFF) == 0xFFFFFFu)
                return true;
        return false;
    }

    ZagBody body;
    Flags flags;
};

// A pixel holds red in the lowest byte, then green, then blue. The limits 200 and 60 leave room
// for rounding but not for half strength: a colour blended to about 128 would fail.
bool isRed(uint32_t p) { return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && ((p >> 16) & 0xFF) < 60; }
bool isGreen(uint32_t p) { return (p & 0xFF) < 60 && ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 60; }
bool isBlue(uint32_t p) { return (p & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && ((p >> 16) & 0xFF) > 200; }
// Exact zero works because the tests clear to black; the top byte is masked out since the clear
// colour has alpha 1.
bool isBlack(uint32_t p) { return (p & 0xFFFFFF) == 0; }

// Alpha 0.5 has to appear in the transparent pass only and alpha 1 in the opaque pass only, with
// vertex arrays and without. Each case builds its own body and material, so no list or mark
// carries over from the case before.
TEST_F(ZagBodyDrawGLTest, EachMaterialDrawsOnlyInItsOwnPass)
{
    struct Case
    {
        float alpha;
        bool transparentPass;
        bool drawn;
    };
    const Case cases[] = {{0.5f, true, true}, {0.5f, false, false}, {1.0f, false, true}, {1.0f, true, false}};
    for (bool arrays : {true, false}) {
        ZagVertexArraysInUse = arrays;
        for (const Case& c : cases) {
            ZagBody b;
            b.setId(1);
            auto m = emissive(1, 0, 0, c.alpha);
            addSquare(b, -1, -1, 1, 1, m.get());
            b.sortDrawLists();
            b.markTransparentSubtrees(nullptr);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            ZagDrawContext ctx;
            ctx.preDrawBody = setFlags;
            ctx.preDrawData = &flags;
            ctx.transparentPass = c.transparentPass;
            b.drawTree(ctx, true);
            ZagMaterial::release();
            EXPECT_EQ(isRed(at(0.5f, 0.5f)), c.drawn)
                << "alpha " << c.alpha << (c.transparentPass ? " transparent" : " opaque") << " pass, arrays "
                << arrays;
            // The material of this round is destroyed at the closing brace, so the static pointer
            // to it must be dropped now.
            ZagMaterial::current = nullptr;
        }
    }
    // The switch is global; later tests expect it on.
    ZagVertexArraysInUse = true;
}

// The left square is opaque red, the right one green with alpha 0.5, with a gap around x = 0. The
// override has to win over both materials and also over their passes: the green square moves to
// the opaque pass and turns blue, and the transparent pass is left empty.
TEST_F(ZagBodyDrawGLTest, AnOpaqueOverrideReplacesEveryMaterial)
{
    auto red = emissive(1, 0, 0);
    auto green = emissive(0, 1, 0, 0.5f);
    auto blue = emissive(0, 0, 1);
    addSquare(body, -1.5f, -1, -0.25f, 1, red.get());
    addSquare(body, 0.25f, -1, 1.5f, 1, green.get());
    ready();
    walk(false);
    EXPECT_TRUE(isRed(at(-1, 0)));
    EXPECT_TRUE(isBlack(at(1, 0)));   // the transparent one waits for its pass

    // No ready() follows, so the expectations below also require the change of pass to take effect
    // without the test sorting the lists again.
    body.setOverrideMaterial(blue.get(), true, false);
    for (bool flat : {false, true}) {
        ZagDrawContext c;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // This loop uses no callback, and the previous walk reset showGeometry, so it is set by
        // hand before each draw.
        body.showGeometry = true;
        body.flatShading = flat;
        body.drawTree(c, true);
        ZagMaterial::release();
        EXPECT_TRUE(isBlue(at(-1, 0))) << "flat " << flat;
        EXPECT_TRUE(isBlue(at(1, 0))) << "flat " << flat;
    }
    walk(true);
    EXPECT_TRUE(isBlack(at(-1, 0)));
    EXPECT_TRUE(isBlack(at(1, 0)));

    body.clearOverrideMaterial(false);
    EXPECT_EQ(body.overrideMaterial, nullptr);
    walk(true);
    EXPECT_TRUE(isGreen(at(1, 0)));
}

// The colour has alpha in its top byte, then blue, green and red: 0xFF00FF00 is opaque green,
// 0x80FF0000 blue with alpha 128. The alpha byte picks the pass in place of the opaque red
// material, so the mark is renewed after each new colour; otherwise the transparent pass would go
// by the old one.
TEST_F(ZagBodyDrawGLTest, AFlatColourDrawsInThePassItsAlphaChooses)
{
    auto red = emissive(1, 0, 0);
    addSquare(body, -1, -1, 1, 1, red.get());
    ready();

    body.setFlatColor(0xFF00FF00u);   // opaque green
    body.markTransparentSubtrees(nullptr);
    walk(true);
    EXPECT_TRUE(isBlack(at(0.5f, 0.5f)));
    walk(false);
    EXPECT_TRUE(isGreen(at(0.5f, 0.5f)));

    body.setFlatColor(0x80FF0000u);   // half-transparent blue
    body.markTransparentSubtrees(nullptr);
    walk(false);
    EXPECT_TRUE(isBlack(at(0.5f, 0.5f)));
    // The marked transparent pass draws the whole body in the colour.
    flags.marked = true;
    walk(true, true);
    EXPECT_TRUE(isBlue(at(0.5f, 0.5f)));

    body.useMaterials();
    EXPECT_FALSE(body.flatColorSet);
    flags.marked = false;
    walk(false);
    EXPECT_TRUE(isRed(at(0.5f, 0.5f)));
}

// The square reaches x = 1 and the box stands 0.5 outside it, hence the line at 1.5. The first
// walk has to show the box without the red inside, the second neither, and the third, with the
// mark taken off, the geometry again.
TEST_F(ZagBodyDrawGLTest, AMarkedBodyInAnUnmarkedPassShowsOnlyAxesAndBox)
{
    auto red = emissive(1, 0, 0);
    addSquare(body, 0.25f, 0.25f, 1, 1, red.get());
    ready();
    body.axisSize = 5;   // short axes, away from the square
    flags.marked = true;
    flags.axesMode = 1;
    flags.showBoundingBox = true;
    walk(false);
    EXPECT_TRUE(isBlack(at(0.6f, 0.6f)));            // no geometry
    EXPECT_TRUE(boxLineAt(1.5f, 0.6f));   // the box line at x = 1.5 in white

    walk(true);   // nothing of a marked body outside its passes, and no box in a transparent pass
    EXPECT_FALSE(boxLineAt(1.5f, 0.6f));

    flags.marked = false;
    walk(false);
    EXPECT_TRUE(isRed(at(0.6f, 0.6f)));
    // The walk reset the flags afterwards.
    EXPECT_FALSE(body.marked);
    EXPECT_FALSE(body.showGeometry);
    EXPECT_EQ(body.axesMode, 0);
    EXPECT_TRUE(body.pickable);
}

// ---------------------------------------------------------------------------------------
// Feedback mode

struct FeedbackVertex
{
    float x, y, z;
};

// One record of the feedback buffer: the GL token that tells its kind, and its vertices already
// turned back to world coordinates.
struct Primitive
{
    GLfloat token;
    std::vector<FeedbackVertex> vertices;
};

// Inherits the body, the flags and TearDown. SetUp calls GLTest::SetUp directly, past its own base
// class, because the projection here has to be a hundred times wider.
class ZagBodyFeedbackTest : public ZagBodyDrawGLTest
{
protected:
    // Feedback reports primitives after clipping, so the volume has to hold whole axes and boxes;
    // their lengths in these tests stay at about 10 or less.
    static constexpr float range = 200.0f;

    void SetUp() override
    {
        GLTest::SetUp();
        ZgMatrixMode(1);
        ZgLoadIdentity();
        ZgOrtho(-range, range, -range, range, -range, range);
        ZgMatrixMode(0);
        ZgLoadIdentity();
        body.setId(1);
    }

    // The primitives the function draws, in world coordinates.
    template <class F>
    std::vector<Primitive> feedback(F draw)
    {
        // The buffer has to be handed over before feedback mode is entered. Switching back to
        // GL_RENDER returns the number of floats written, or a negative number if they did not
        // fit; the loop then does not run and the list comes back empty.
        std::vector<GLfloat> buffer(200000);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const int n = glRenderMode(GL_RENDER);
        std::vector<Primitive> out;
        // Undoes viewport and projection: half the window width gives 0, the full width +200.
        // Depth runs the other way, 0 at the near plane giving z = +200 and 1 giving -200. The
        // result equals world coordinates only while the modelview matrix the test starts from is
        // the identity.
        auto point = [&](int& i) {
            FeedbackVertex v;
            v.x = (buffer[i] / gl.width() * 2 - 1) * range;
            v.y = (buffer[i + 1] / gl.height() * 2 - 1) * range;
            v.z = (1 - 2 * buffer[i + 2]) * range;
            i += 3;
            return v;
        };
        for (int i = 0; i < n;) {
            Primitive p;
            // GL_3D writes three floats per vertex. A polygon token is followed by its vertex
            // count, a line token by two vertices, and a pass-through token by one value that is
            // no vertex and is skipped. Reading a wrong count would put the loop out of step for
            // the rest of the buffer.
            p.token = buffer[i++];
            int count = 0;
            if (p.token == GL_POLYGON_TOKEN)
                count = static_cast<int>(buffer[i++]);
            else if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN)
                count = 2;
            else if (p.token == GL_PASS_THROUGH_TOKEN) {
                ++i;
                continue;
            } else
                count = 1;
            for (int k = 0; k < count; ++k)
                p.vertices.push_back(point(i));
            out.push_back(p);
        }
        return out;
    }

    static float maxX(const std::vector<Primitive>& ps)
    {
        // With no primitives the start value -1e30 comes back, so an EXPECT_NEAR on an empty
        // drawing fails and cannot pass by chance.
        float m = -1e30f;
        for (const auto& p : ps)
            for (const auto& v : p.vertices)
                m = std::max(m, v.x);
        return m;
    }
};

TEST_F(ZagBodyFeedbackTest, AxisLengthsFollowTheExtentsAndTheReferenceBodyUsesFullSize)
{
    // Extents -3..5, 1..4, -2..-1: the smallest axis value is 2, the length 2 + 8.
    addPolygon(body, {addVertex(body, -3, 1, -2), addVertex(body, 5, 1, -2), addVertex(body, 5, 4, -1)}, nullptr);
    // The lengths come from the stored extents, so they are computed after the polygon is added.
    // axisSize is a percentage: 50 turns the 10 into 5.
    body.computeExtents();
    const float tol = 0.1f;
    EXPECT_NEAR(maxX(feedback([&] { body.drawAxes(false); })), 10.0f, tol);
    body.axisSize = 50;
    EXPECT_NEAR(maxX(feedback([&] { body.drawAxes(false); })), 5.0f, tol);

    ZagBody empty;
    empty.setId(2);
    empty.axisSize = 50;
    EXPECT_NEAR(maxX(feedback([&] { empty.drawAxes(false); })), 5.0f, tol);   // 10 x 50 / 100
    // Id 0 makes this the reference body. Its axes stay at 10 although axisSize is 50 and its
    // triangle reaches to 40.
    ZagBody reference;
    reference.setId(0);
    reference.axisSize = 50;
    addPolygon(reference, {addVertex(reference, 0, 0, 0), addVertex(reference, 40, 0, 0), addVertex(reference, 0, 40, 0)},
               nullptr);
    EXPECT_NEAR(maxX(feedback([&] { reference.drawAxes(false); })), 10.0f, tol);
}

// Without geometry the box is fixed at -2..2 and the margin 0.5 is not added, or the corners would
// lie at 2.5. The test also fixes the order and direction of the edges: a ring on the low z side,
// a ring on the high one, then the four links.
TEST_F(ZagBodyFeedbackTest, TheWireBoxOfAnEmptyBodySpansMinusTwoToTwo)
{
    const auto prims = feedback([&] { body.drawWireBox(0.5f); });
    // Corner k takes the maximum on X, Y, Z by bits 0, 1, 2.
    auto corner = [](int k) {
        return FeedbackVertex{(k & 1) ? 2.0f : -2.0f, (k & 2) ? 2.0f : -2.0f, (k & 4) ? 2.0f : -2.0f};
    };
    const int segments[][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {7, 6}, {6, 4}, {4, 5}, {5, 7},
                               {0, 4}, {2, 6}, {3, 7}, {1, 5}};
    ASSERT_EQ(prims.size(), 12u);
    for (size_t i = 0; i < prims.size(); ++i) {
        const FeedbackVertex a = corner(segments[i][0]);
        const FeedbackVertex b = corner(segments[i][1]);
        ASSERT_EQ(prims[i].vertices.size(), 2u);
        EXPECT_NEAR(prims[i].vertices[0].x, a.x, 0.05f) << i;
        EXPECT_NEAR(prims[i].vertices[0].y, a.y, 0.05f) << i;
        EXPECT_NEAR(prims[i].vertices[0].z, a.z, 0.05f) << i;
        EXPECT_NEAR(prims[i].vertices[1].x, b.x, 0.05f) << i;
        EXPECT_NEAR(prims[i].vertices[1].y, b.y, 0.05f) << i;
        EXPECT_NEAR(prims[i].vertices[1].z, b.z, 0.05f) << i;
    }

    // With geometry the margin counts.
    addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 1, 1, 1)}, nullptr);
    body.computeExtents();
    const auto grown = feedback([&] { body.drawWireBox(0.5f); });
    // The triangle spans 0..1 on each axis, so the margin widens it to -0.5..1.5. The first vertex
    // drawn is corner 0, the minimum.
    EXPECT_NEAR(maxX(grown), 1.5f, 0.05f);
    EXPECT_NEAR(grown[0].vertices[0].x, -0.5f, 0.05f);
}

// The root is drawn one level above the base. The first two children get a level of their own,
// base + 2, while the last may use up the root's level, base + 1, because nobody needs that matrix
// afterwards. At the end the stack is back at its starting depth.
TEST_F(ZagBodyFeedbackTest, TheWalkPushesForEveryChildButTheLast)
{
    ZagBody kids[3];
    for (int i = 0; i < 3; ++i) {
        kids[i].setId(i + 2);
        kids[i].setParent(&body);
        body.children.append(&kids[i]);
    }
    ZagDrawContext c;
    c.preDrawBody = setFlags;
    c.preDrawData = &flags;
    const int base = ZgMatrixStackDepth(0);
    body.drawTree(c, true);
    EXPECT_EQ(flags.ids, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(flags.depths, (std::vector<int>{base + 1, base + 2, base + 2, base + 1}));
    EXPECT_EQ(ZgMatrixStackDepth(0), base);

    // A transparent pass skips a subtree without transparent geometry before any push.
    flags.ids.clear();
    c.transparentPass = true;
    // Set by hand, without marking. The callback must not run either, which the empty id list
    // shows.
    body.hasTransparentSubtree = false;
    body.drawTree(c, true);
    EXPECT_TRUE(flags.ids.empty());
    EXPECT_EQ(ZgMatrixStackDepth(0), base);
    // The children are locals that die before the fixture's body, so they are detached first.
    body.children.resize(0);
}

TEST_F(ZagBodyFeedbackTest, TheSolidBoxHasSixFacesAndNothingWithoutGeometry)
{
    EXPECT_TRUE(feedback([&] { body.drawSolidBox(); }).empty());
    addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 1, 2, 3)}, nullptr);
    body.computeExtents();
    glEnable(GL_CULL_FACE);   // every face is wound to face outwards
    glCullFace(GL_BACK);
    const auto faces = feedback([&] { body.drawSolidBox(); });
    glDisable(GL_CULL_FACE);
    // From the front only the +z face shows (the driver may split it into triangles).
    ASSERT_FALSE(faces.empty());
    for (const auto& p : faces)
        for (const auto& v : p.vertices)
            EXPECT_NEAR(v.z, 3.0f, 0.05f);
}

// The eye looks along -z, so z = -5 is farthest and has to come first for back-to-front drawing.
// The second half changes only the modelview matrix, which shows that the order comes from view
// depth and not from the body's own z. The matrix needs no reset here, as SetUp loads the
// identity.
TEST_F(ZagBodyFeedbackTest, DepthSortPutsTheFarthestFirst)
{
    ZagPolygon* near = addPolygon(body, {addVertex(body, 0, 0, 5), addVertex(body, 1, 0, 5), addVertex(body, 1, 1, 5)},
                                  nullptr);
    ZagPolygon* far = addPolygon(body, {addVertex(body, 0, 0, -5), addVertex(body, 1, 0, -5), addVertex(body, 1, 1, -5)},
                                 nullptr);
    ZagPolygon* mid = addPolygon(body, {addVertex(body, 0, 0, 0), addVertex(body, 1, 0, 0), addVertex(body, 1, 1, 0)},
                                 nullptr);
    ZtDArray<Zag_BodyElement*> list;
    list.append(near);
    list.append(far);
    list.append(mid);
    body.depthSortElements(list);
    EXPECT_EQ(list[0], far);
    EXPECT_EQ(list[1], mid);
    EXPECT_EQ(list[2], near);
    // Turned half around Y the order reverses.
    ZgRotateY(3.14159265f);
    body.depthSortElements(list);
    EXPECT_EQ(list[0], near);
    EXPECT_EQ(list[2], far);
}

} // namespace
