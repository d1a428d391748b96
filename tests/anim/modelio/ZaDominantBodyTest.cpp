/*
 * Checks that each polygon can be handed to the body its vertex weights pull toward most, without
 * moving it in the rest pose. The weight totals are first tested alone on bare vertex arrays, then
 * through a whole model: build bodies, add a polygon, attach effects to the model's own element,
 * run the move. Results are read back from the body lists and the model's lists, which must agree.
 * Places are compared in world space, because a vertex's local coordinates change with its body.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ModelBuild.h"
#include "ZaDominantBody.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZtStatus.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

// Takes p in the frame of the given body and carries it through that body's accumulated transform.
// A polygon changing from body 3 to 5 gets new local coordinates, so only the results of two such
// calls can be compared.
ZtPoint restWorld(const ZaModel& model, int bodyId, const ZtPoint& p)
{
    ZtCoordSystem w;
    ZaAccumulateBodyTransform(w, model.body(bodyId));
    ZtPoint out;
    ZtTransformPoint(out, p, w);
    return out;
}

void addFlex2(ZaPolygon& p, int bodyId, float weight)
{
    // Every vertex gets a new effect object of its own, so none is shared between vertices.
    for (int i = 0; i < p.vertices.count(); ++i)
        p.vertices[i].addEffect(new ZaVertexFlex2Effect(weight, bodyId));
}

void addFlex(ZaPolygon& p, float weight)
{
    for (int i = 0; i < p.vertices.count(); ++i)
        p.vertices[i].addEffect(new ZaVertexFlexEffect(weight));
}

// Bodies 3 (below 1) and 5 (below the root), placed apart and turned.
struct TwoBodies
{
    // The three bodies are turned by different angles (0.3, 0.5, -0.4) as well as offset, so a
    // move that handled only translation would miss the expected rest places.
    TwoBodies()
    {
        startModel(model);
        addBody(model, 1, 0, "one", ZtPoint(1, 0, 0), 0.3f);
        addBody(model, 3, 1, "three", ZtPoint(0, 2, 0), 0.5f);
        addBody(model, 5, 0, "five", ZtPoint(2, 1, 4), -0.4f);
    }
    ZaModel model;
};

// The corners do not lie on one line, and the third leaves the z = 0 plane.
const std::vector<ZtPoint> corners = {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 1)};

TEST(ElementMapIndexerTest, LookupRemoveInsert)
{
    ZaPolygon a, b, c;
    std::vector<ZaPolygon*> v = {&a, &b, &a};
    ZaElementMapIndexer<ZaPolygon> indexer(v);
    EXPECT_EQ(indexer.lookup(&a), 2);   // listed twice: the last position
    EXPECT_EQ(indexer.lookup(&b), 1);
    EXPECT_EQ(indexer.lookup(&c), -1);  // never inserted
    indexer.remove(&b);
    indexer.remove(&c);                 // absent: nothing
    EXPECT_EQ(indexer.lookup(&b), -1);
    // A second insert replaces the stored position: 4, then 0, reads back as 0.
    indexer.insert(&c, 4);
    indexer.insert(&c, 0);
    EXPECT_EQ(indexer.lookup(&c), 0);
}

TEST(DominantBodyTest, Table)
{
    TwoBodies f;
    const ZaBody& three = *f.model.body(3);
    // Weight not claimed by effects counts for the own body, here 3. With 0.7 toward 5 on three
    // vertices, 5 gets 2.1 and 3 keeps 0.9. With 0.5 on two vertices both reach 1.0 and the
    // smaller id wins. In the own-id row, counting the 0.9 for body 3 would beat 0.6, so the
    // answer 5 shows that it is left out.
    struct Case { const char* what; std::vector<std::vector<std::pair<int, float>>> effects; int id; float weight; } cases[] = {
        // (body id, weight) per effect; body -2 marks a flex effect (toward the parent, 1)
        {"no effects", {{}, {}, {}}, 3, 3.0f},
        {"0.7 toward 5", {{{5, 0.7f}}, {{5, 0.7f}}, {{5, 0.7f}}}, 5, 2.1f},
        {"tie goes to the smaller id", {{{5, 0.5f}}, {{5, 0.5f}}}, 3, 1.0f},
        {"tie with a smaller other", {{{2, 0.5f}}, {{2, 0.5f}}}, 2, 1.0f},
        {"flex counts toward the parent", {{{-2, 0.8f}}, {{-2, 0.8f}}}, 1, 1.6f},
        {"own id in an effect counts nothing", {{{3, 0.9f}, {5, 0.6f}}}, 5, 0.6f},
        {"no vertices", {}, -1, 0.0f},
    };
    for (const Case& c : cases) {
        ZtDArray<ZaVertex> v;
        // One vertex per inner list. The outer list of the last case is empty, which gives id -1
        // and weight 0.
        v.resize(static_cast<int>(c.effects.size()));
        for (size_t i = 0; i < c.effects.size(); ++i)
            for (const auto& e : c.effects[i])
                v[static_cast<int>(i)].addEffect(e.first == -2 ? static_cast<Za_VertexEffect*>(new ZaVertexFlexEffect(e.second))
                                                               : new ZaVertexFlex2Effect(e.second, e.first));
        // No case expects -7, so a weight that was never written is noticed, also for the empty
        // array.
        float weight = -7.0f;
        EXPECT_EQ(ZaDominantBodyId(v, three, weight), c.id) << c.what;
        EXPECT_NEAR(weight, c.weight, 1e-5f) << c.what;
    }
}

TEST(DominantBodyTest, TriangleMovesToItsDominantBodyKeepingItsRestPlace)
{
    TwoBodies f;
    ZaPolygon* p = addPolygon(f.model, 3, {corners[0], corners[1], corners[2]}, 4);
    addFlex2(*p, 5, 0.7f);
    // Vertex 0 now splits into 0.7 for 5, 0.1 for 1 and 0.2 for 3. The totals are 2.1 for body 5,
    // 0.8 for body 3 and 0.1 for body 1.
    p->vertices[0].addEffect(new ZaVertexFlex2Effect(0.1f, 1));
    f.model.movePolygonsToDominantBodies();

    EXPECT_EQ(f.model.body(3)->polygons().count(), 0);
    ASSERT_EQ(f.model.body(5)->polygons().count(), 1);
    ASSERT_EQ(f.model.polygons.size(), 1u);
    // The element is fetched from the new body's list; p is not used after the move, since the
    // element there need not be the same object.
    const ZaPolygon* moved = f.model.body(5)->polygons()[0];
    EXPECT_EQ(f.model.polygons[0], moved);
    EXPECT_EQ(moved->bodyId, 5);
    EXPECT_EQ(moved->materialId, 4);
    ASSERT_EQ(moved->vertices.count(), 3);
    EXPECT_EQ(moved->vertexCount, 3);
    for (int i = 0; i < 3; ++i) {
        expectPointNear(restWorld(f.model, 3, corners[static_cast<size_t>(i)]),
                        restWorld(f.model, 5, moved->vertices[i]), 1e-4f);
        // The effect toward 5 would now name the polygon's own body, so it is dropped.
        const int left = i == 0 ? 1 : 0;   // only the effect toward body 1 stays
        EXPECT_EQ(moved->vertices[i].effects.count(), left);
    }
}

TEST(DominantBodyTest, TexturedPolygonMovesWithItsCoordinates)
{
    TwoBodies f;
    ZaPolygon base;
    base.bodyId = 3;
    base.setVertices(verticesOf({corners[0], corners[1], corners[2]}));
    ZtDArray<ZaTextureCoords> coords;
    coords.resize(3);
    for (int i = 0; i < 3; ++i) {
        coords[i].s = 0.1f * static_cast<float>(i);
        coords[i].t = 0.5f;
    }
    ZaTexturedPolygon* p = f.model.addTexturedPolygon(3, ZaTexturedPolygon(base, coords));
    // The effects go on the element the model returned, not on base, which only served to build
    // it.
    addFlex2(*p, 5, 0.7f);
    f.model.movePolygonsToDominantBodies();
    ASSERT_EQ(f.model.body(5)->texturedPolygons().count(), 1);
    ASSERT_EQ(f.model.texturedPolygons.size(), 1u);
    const ZaTexturedPolygon* moved = f.model.body(5)->texturedPolygons()[0];
    ASSERT_EQ(moved->textureCoords.count(), 3);
    // The s values 0, 0.1 and 0.2 differ by vertex, so 0.2 at index 2 shows that the order was
    // kept too.
    EXPECT_FLOAT_EQ(moved->textureCoords[2].s, 0.2f);
    expectPointNear(restWorld(f.model, 3, corners[1]),
                    restWorld(f.model, 5, moved->vertices[1]), 1e-4f);
}

TEST(DominantBodyTest, PolygonsThatStay)
{
    // No effects; a dominant id naming no body; ties kept by the smaller, own id.
    for (int kind = 0; kind < 3; ++kind) {
        TwoBodies f;
        ZaPolygon* p = addPolygon(f.model, 3, {corners[0], corners[1], corners[2]});
        // Body 9 gets 2.1 against 0.9 for body 3, but with no body 9 there is nowhere to move to.
        if (kind == 1)
            addFlex2(*p, 9, 0.7f);
        if (kind == 2)
            addFlex2(*p, 5, 0.5f);
        f.model.movePolygonsToDominantBodies();
        ASSERT_EQ(f.model.body(3)->polygons().count(), 1) << kind;
        // The pointer is compared as well: a polygon that stays is the same object, not a rebuilt
        // one.
        EXPECT_EQ(f.model.body(3)->polygons()[0], p) << kind;
        EXPECT_EQ(f.model.polygons.size(), 1u) << kind;
        EXPECT_EQ(p->vertices[0].x, 0.0f) << kind;
    }
}

TEST(DominantBodyTest, PolygonShrinkingBelowThreeVerticesDisappears)
{
    TwoBodies f;
    addPolygon(f.model, 3, {corners[0], corners[1], corners[2]});   // stays
    // Two corners coincide, leaving only two distinct places. The weights favour body 5, yet the
    // polygon must end up in neither body nor in the model's list.
    ZaPolygon* p = addPolygon(f.model, 3, {corners[0], corners[0], corners[1]});
    addFlex2(*p, 5, 0.7f);
    f.model.movePolygonsToDominantBodies();
    EXPECT_EQ(f.model.body(3)->polygons().count(), 1);
    EXPECT_EQ(f.model.body(5)->polygons().count(), 0);
    ASSERT_EQ(f.model.polygons.size(), 1u);
    EXPECT_EQ(f.model.polygons[0], f.model.body(3)->polygons()[0]);
}

TEST(DominantBodyTest, PolygonMovedToALaterBodyIsExaminedAgain)
{
    // Body 3 hangs from body 8, body 5 from body 4. Half toward 5 and half toward the parent:
    // in body 3 the tie of 5 and 8 gives 5; in body 5 the flex weight counts toward 4,
    // whose tie with 5 gives 4, a body already passed.
    ZaModel model;
    startModel(model);
    addBody(model, 8, 0, "eight", ZtPoint(1, 0, 0), 0.3f);
    addBody(model, 3, 8, "three", ZtPoint(0, 2, 0), 0.5f);
    addBody(model, 4, 0, "four", ZtPoint(0, 0, 3), 1.0f);
    addBody(model, 5, 4, "five", ZtPoint(2, 1, 0), -0.4f);
    ZaPolygon* other = addPolygon(model, 4, {corners[0], corners[1], corners[2]});
    ZaPolygon* p = addPolygon(model, 3, {corners[0], corners[1], corners[2]});
    // In body 3 this gives 1.5 to 5 and 1.5 to the parent 8. In body 5 the first effect is gone,
    // so parent 4 and body 5 get 1.5 each.
    addFlex2(*p, 5, 0.5f);
    addFlex(*p, 0.5f);
    model.movePolygonsToDominantBodies();

    EXPECT_EQ(model.body(3)->polygons().count(), 0);
    EXPECT_EQ(model.body(5)->polygons().count(), 0);
    // Looked at again in body 4, the flex weight would tie the root with 4 at 1.5 and the smaller
    // id 0 would win. The polygon stays here because body 4 was already passed.
    ASSERT_EQ(model.body(4)->polygons().count(), 2);
    EXPECT_EQ(model.body(4)->polygons()[0], other);
    const ZaPolygon* moved = model.body(4)->polygons()[1];
    EXPECT_EQ(moved->bodyId, 4);
    // Every element the model holds is listed by its body, once.
    ASSERT_EQ(model.polygons.size(), 2u);
    // The order of the model's list is left open; only its contents count.
    EXPECT_TRUE((model.polygons[0] == other && model.polygons[1] == moved) ||
                (model.polygons[1] == other && model.polygons[0] == moved));
    for (int i = 0; i < 3; ++i) {
        expectPointNear(restWorld(model, 3, corners[static_cast<size_t>(i)]),
                        restWorld(model, 4, moved->vertices[i]), 1e-4f);
        ASSERT_EQ(moved->vertices[i].effects.count(), 1);
        EXPECT_EQ(moved->vertices[i].effects[0]->type, Za_VertexEffect::Flex);
    }
}

}  // namespace
