// The drawable body's deformation: from rest data every time, blend, flex under a pose,
// flex2 toward another body of the model (also toward a slot without body), frozen
// vertices and animated geometry driven by slider triples.
#include "ZagBody.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ZagBodyTestSupport.h"
#include "ZagBodyUpdateContext.h"
#include "ZagModel.h"
#include "ZagRenderElement.h"
#include "ZagSliderGroup.h"

namespace {

using zagtest::at;
using zagtest::expectNear;

// Points are row vectors here: q_j = p_x m[0][j] + p_y m[1][j] + p_z m[2][j] + m[3][j]. Rows 0 to
// 2 hold the images of the axes and row 3 the translation, so a point at the origin lands on row
// 3.
ZtPoint through(const ZtPoint& p, const ZtCoordSystem& m)
{
    ZtPoint q;
    for (int j = 0; j < 3; ++j)
        q[j] = p.x * m[0][j] + p.y * m[1][j] + p.z * m[2][j] + m[3][j];
    return q;
}

// The sliders share one name and start at 0, so the tests address them by index alone, and a blend
// adds nothing until a test sets its slider.
ZagSliderGroup group(int sliders)
{
    ZagSliderGroup g;
    for (int i = 0; i < sliders; ++i) {
        g.sliderNames.append(ZtStr("s"));
        g.sliderValues.append(0.0f);
    }
    return g;
}

// The effect adds delta times the value of slider index. Callers pass the new object straight to
// addEffect and keep no pointer to it.
ZagVertexBlendEffect* blend(ZagSliderGroup* g, int index, ZtPoint delta)
{
    auto* b = new ZagVertexBlendEffect;
    b->sliderGroup = g;
    b->sliderIndex = index;
    b->delta = delta;
    return b;
}

// Weight 0.5 against a translation of 10 takes 5 off the rest position: 1 - 5 = -4 in x. The
// second call passes no pose, so the flex has nothing to undo and the vertex returns to rest,
// which shows that each call starts from the rest data. The first call must also clear
// extentsValid, since the vertex has moved.
TEST(ZagBodyDeform, FlexUndoesHalfThePose)
{
    ZagBody body;
    ZagVertex* v = zagtest::addVertex(body, 1, 2, 3);
    v->addEffect(new ZagVertexFlexEffect(0.5f));
    body.rebuildEffectVertices();
    ZtCoordSystem pose;
    pose.setTranslation(ZtPoint(10, 0, 0));
    body.deformAllVertices(&pose);
    expectNear(at(*v), ZtPoint(-4, 2, 3), "moved by -5 in x");
    EXPECT_FALSE(body.extentsValid);
    body.deformAllVertices(nullptr);
    expectNear(at(*v), ZtPoint(1, 2, 3), "no pose: rest");
}

// At weight 1 the whole pose is undone. The translation is taken off first and the transposed
// rotation applied after: d = (1, 0, -5), then q = (0, -1, -5). The normal takes only the rotation
// and becomes (0, -1, 0). An untransposed rotation would give y = +1.
TEST(ZagBodyDeform, FlexRotatesPositionAndNormalByTheTransposedRotation)
{
    ZagBody body;
    ZagVertex* v = zagtest::addVertex(body, 1, 0, 0, ZtPoint(1, 0, 0));
    v->addEffect(new ZagVertexFlexEffect(1.0f));
    body.rebuildEffectVertices();
    ZtCoordSystem pose;   // rows: x -> y, y -> -x (a quarter turn), then (0, 0, 5)
    pose[0][0] = 0;
    pose[0][1] = 1;
    pose[1][0] = -1;
    pose[1][1] = 0;
    pose.setTranslation(ZtPoint(0, 0, 5));
    body.deformAllVertices(&pose);
    // q_i = R_i0 d_x + R_i1 d_y + R_i2 d_z with d = (1, 0, -5).
    expectNear(at(*v), ZtPoint(0, -1, -5), "position");
    expectNear(ZtPoint(v->normal[0], v->normal[1], v->normal[2]), ZtPoint(0, -1, 0), "normal");
    // Under the pose the vertex is back at its rest place.
    expectNear(through(at(*v), pose), ZtPoint(1, 0, 0), "carried back");
}

// Slider 1 at 0.25 times delta 2 moves x from 1 to 1.5; half of the pose's 4 is taken off y, 1 - 2
// = -1. The two effects with large deltas must drop out: one has no group, the other names slider
// 7 of a group of three. The second call would drift if it started from the first result.
TEST(ZagBodyDeform, BlendByTheSliderValueAndTwiceEqualsOnce)
{
    ZagSliderGroup g = group(3);
    ZagBody body;
    ZagVertex* v = zagtest::addVertex(body, 1, 1, 1);
    v->addEffect(blend(&g, 1, ZtPoint(2, 0, 0)));
    v->addEffect(blend(nullptr, -1, ZtPoint(100, 100, 100)));   // no group: nothing
    v->addEffect(blend(&g, 7, ZtPoint(0, 100, 0)));            // no such slider: nothing
    v->addEffect(new ZagVertexFlexEffect(0.5f));
    body.rebuildEffectVertices();
    g.sliderValues[1] = 0.25f;
    ZtCoordSystem pose;
    pose.setTranslation(ZtPoint(0, 4, 0));
    body.deformAllVertices(&pose);
    const ZtPoint once = at(*v);
    expectNear(once, ZtPoint(1.5f, -1, 1), "blend + flex");
    body.deformAllVertices(&pose);
    expectNear(at(*v), once, "twice");
}

TEST(ZagBodyDeform, FrozenVerticesKeepTheLastDeformation)
{
    ZagSliderGroup g = group(1);
    ZagBody body;
    ZagVertex* v = zagtest::addVertex(body, 0, 0, 0);
    v->addEffect(blend(&g, 0, ZtPoint(1, 0, 0)));
    body.rebuildEffectVertices();
    g.sliderValues[0] = 3;
    body.deformAllVertices(nullptr);
    // From here on the body ignores new slider values: x stays at 3 and goes neither to 5 nor back
    // to the rest value 0.
    body.freezeVertices = true;
    g.sliderValues[0] = 5;
    body.deformAllVertices(nullptr);
    EXPECT_EQ(v->x, 3.0f);
}

// Body 1 rotates and scales while body 2 keeps still; a vertex of body 1 fully bound to
// body 2 stays where it is in model space.
struct Flex2 : ::testing::Test
{
    // Slots 0 and 3 stay null, which TowardNoBodyChangesNothing uses. The still body's world
    // system equals its rest system, so binding a vertex to it has to cancel the rotation, scale
    // and shift of the moving body completely.
    Flex2()
    {
        model.bodies.resize(4, nullptr);
        model.bodies[1] = moving = new ZagBody;
        model.bodies[2] = still = new ZagBody;
        moving->model = &model;
        moving->restCoordSystem.setTranslation(ZtPoint(1, 0, 0));
        still->restCoordSystem.setTranslation(ZtPoint(0, 3, 0));
        still->worldCoordSystem = still->restCoordSystem;
        moving->worldCoordSystem.setRotationZ(0.7f);
        moving->worldCoordSystem.preScale(2, 2, 2);
        moving->worldCoordSystem.setTranslation(ZtPoint(1, 2, 0));
    }
    ZagVertex* vertexToward(int body, float weight)
    {
        ZagVertex* v = zagtest::addVertex(*moving, 0.5f, 1, 2, ZtPoint(0, 0, 1));
        v->addEffect(new ZagVertexFlex2Effect(weight, body));
        // Effects added after the last rebuild are not yet listed with their rest data, so this
        // has to follow addEffect and precede the deformation.
        moving->rebuildEffectVertices();
        return v;
    }
    ZagModel model;
    ZagBody* moving;
    ZagBody* still;
};

// The expected place is the rest vertex carried by the moving body's rest system: (0.5, 1, 2) +
// (1, 0, 0) = (1.5, 1, 2). The deformed local position has to reach it through the moved world
// system.
TEST_F(Flex2, TowardAStillBodyKeepsTheVertexInModelSpace)
{
    ZagVertex* v = vertexToward(2, 1.0f);
    moving->deformAllVertices(nullptr);
    expectNear(through(at(*v), moving->worldCoordSystem), through(ZtPoint(0.5f, 1, 2), moving->restCoordSystem),
               "model space");
    const ZtPoint once = at(*v);
    moving->deformAllVertices(nullptr);
    expectNear(at(*v), once, "twice");
}

TEST_F(Flex2, TowardNoBodyChangesNothing)
{
    // With four slots, 3 is an empty slot, 4 is one past the end, 1000 is far outside and -1 is
    // negative. At full weight a wrong lookup would show at once.
    for (int id : {3, 4, 1000, -1}) {
        // The vertex of the previous round was deleted by the test, so its pointer has to leave
        // the array before the body is used again.
        moving->vertices.resize(0);
        ZagVertex* v = vertexToward(id, 1.0f);
        moving->deformAllVertices(nullptr);
        expectNear(at(*v), ZtPoint(0.5f, 1, 2), "id " + std::to_string(id));
        delete v;
    }
    moving->vertices.resize(0);
    // Slot 2 of the model still holds a body, but the moving body can no longer reach it.
    moving->model = nullptr;
    ZagVertex* v = vertexToward(2, 1.0f);
    moving->deformAllVertices(nullptr);
    expectNear(at(*v), ZtPoint(0.5f, 1, 2), "no model");
}

// Every vertex follows sliders s, s + 1, s + 2 of one group.
struct Animated : ::testing::Test
{
    // Vertices 0 and 2 follow sliders 6, 7, 8 and vertices 1 and 3 follow 9, 10, 11, because s
    // flips between 6 and 9. Within a triple the deltas are the unit x, y and z axes in this
    // order.
    Animated() : g(group(12)), m(new ZagMaterial)
    {
        int s = 6;
        for (ZtPoint p : {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0), ZtPoint(0, 1, 0)}) {
            ZagVertex* v = zagtest::addVertex(body, p.x, p.y, p.z);
            v->addEffect(blend(&g, s, ZtPoint(1, 0, 0)));
            v->addEffect(blend(&g, s + 1, ZtPoint(0, 1, 0)));
            v->addEffect(blend(&g, s + 2, ZtPoint(0, 0, 1)));
            s = s == 6 ? 9 : 6;
        }
        zagtest::addPolygon(body, {body.vertices[0], body.vertices[1], body.vertices[2]}, m.get());
        zagtest::addPolygon(body, {body.vertices[0], body.vertices[2], body.vertices[3]}, m.get());
        body.rebuildEffectVertices();
    }
    // Members are destroyed in reverse order, so the body goes first, while the group and the
    // material its effects and polygons point to still exist.
    ZagSliderGroup g;
    std::unique_ptr<ZagMaterial> m;
    ZagBody body;
};

// Slider 6 is the x slider of vertices 0 and 2, slider 10 the y slider of vertices 1 and 3.
// Vertices 0, 1 and 2 are checked although the call passes 3 and 0: with animated geometry the
// range does not limit what moves. extentsValid must stay set, unlike after deformAllVertices in
// the first test.
TEST_F(Animated, FirstSliderMovesXWhateverTheRange)
{
    body.sortDrawLists();
    ASSERT_NE(body.animatedGeometry, nullptr);
    g.sliderValues[6] = 1.0f;
    g.sliderValues[10] = -2.0f;
    body.extentsValid = true;
    body.deformVertices(3, 0, nullptr);
    expectNear(at(*body.vertices[0]), ZtPoint(1, 0, 0), "vertex 0");
    expectNear(at(*body.vertices[1]), ZtPoint(1, -2, 0), "vertex 1");
    expectNear(at(*body.vertices[2]), ZtPoint(2, 1, 0), "vertex 2");
    EXPECT_TRUE(body.extentsValid);
    // Values are added to the rest positions, not to the last result.
    body.deformVertices(0, 1, nullptr);
    expectNear(at(*body.vertices[0]), ZtPoint(1, 0, 0), "again");
    // A group that lost its sliders leaves the vertices alone.
    g.sliderValues.resize(4);
    // With four sliders left, the triples at 6 and 9 are out of range. Vertex 0 keeps the last
    // result, x = 1, and does not fall back to its rest x of 0.
    body.deformAllVertices(nullptr);
    expectNear(at(*body.vertices[0]), ZtPoint(1, 0, 0), "short group");
}

// Restoring writes position and normal back from the rest data. storeRestPositions turns the
// current x = 7 into the new rest value, so later restores give 7 and no longer 1. The flex effect
// is there to give the vertex an entry in effectVertices.
TEST(ZagBodyDeform, RestoreAndStoreRestData)
{
    ZagBody body;
    ZagVertex* v = zagtest::addVertex(body, 1, 2, 3, ZtPoint(0, 1, 0));
    v->addEffect(new ZagVertexFlexEffect(1));
    body.rebuildEffectVertices();
    v->x = 9;
    v->normal[1] = 5;
    body.restoreAllVertices();
    EXPECT_EQ(v->x, 1);
    EXPECT_EQ(v->normal[1], 1);
    v->x = 7;
    body.storeRestPositions();
    body.restoreAllVertices();
    EXPECT_EQ(v->x, 7);
    v->x = 8;
    body.resetVertices();
    EXPECT_EQ(v->x, 7);
    EXPECT_EQ(body.effectVertices[0].restPosition.x, 7);
}

// Empty slots 0 and 2, the index one past the end and a negative index all give null, so callers
// need one null check and no range check.
TEST(ZagModel, BodyLooksUpItsSlots)
{
    ZagModel model;
    model.bodies.resize(3, nullptr);
    model.bodies[1] = new ZagBody;
    EXPECT_EQ(model.body(1), model.bodies[1]);
    EXPECT_EQ(model.body(0), nullptr);
    EXPECT_EQ(model.body(2), nullptr);
    EXPECT_EQ(model.body(3), nullptr);
    EXPECT_EQ(model.body(-1), nullptr);
}

} // namespace
