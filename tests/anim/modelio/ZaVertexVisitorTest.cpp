// Vertex visitors, bounding spheres, localising, posing and world transforms.
#include "ZaVertexVisitor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ModelBuild.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaPolygon.h"

namespace {

void expectNear(const ZtPoint& expected, const ZtPoint& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// Takes the vertex as its ZtPoint part, so results compare as plain positions.
ZtPoint at(const ZaPolygon* p, int i) { return static_cast<const ZtPoint&>(p->vertices[i]); }

// The point of a body's frame in world coordinates, one local transform at a time.
ZtPoint toWorld(const ZaModel& model, int bodyId, const ZtPoint& p)
{
    ZtPoint out = p;
    // Goes from the body up through its parents, so the innermost transform is applied first. It
    // stops at body 0, which leaves the root's own transform out of the result.
    for (const ZaBody* b = model.body(bodyId); b && b->id() != 0; b = b->parent()) {
        ZtPoint next;
        ZtTransformPoint(next, out, b->m_transform);
        out = next;
    }
    return out;
}

} // namespace

TEST(VertexVisitor, BoundingSphere)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "empty");
    addBody(model, 2, 0, "point");
    addBody(model, 3, 0, "box");
    addPolygon(model, 2, {ZtPoint(1, 2, 3)});
    // The box must span both polygons of body 3, from (0, 0, 0) to (2, 4, 4), so its centre is (1,
    // 2, 2). The radius is half the diagonal: sqrt(4 + 16 + 16) / 2 = 3.
    addPolygon(model, 3, {ZtPoint(0, 0, 0), ZtPoint(2, 0, 0), ZtPoint(2, 4, 0)});
    addPolygon(model, 3, {ZtPoint(0, 0, 4)});
    struct Case
    {
        int body;
        ZtPoint centre;
        float radius;
    } cases[] = {
        {1, ZtPoint(0, 0, 0), 1.0f},
        {2, ZtPoint(1, 2, 3), 0.0f},
        {3, ZtPoint(1, 2, 2), 3.0f},
    };
    for (const Case& c : cases) {
        ZtPoint centre;
        // Starts at a value that no case expects, so a radius left unwritten fails the check, even
        // for the empty body.
        float radius = -1;
        model.bodyBoundingSphere(*model.body(c.body), centre, radius);
        EXPECT_EQ(c.centre, centre) << c.body;
        EXPECT_FLOAT_EQ(c.radius, radius) << c.body;
    }
}

TEST(VertexVisitor, BoundingBoxIgnoresNaN)
{
    float minX = 0, maxX = 1, minY = 0, maxY = 1, minZ = 0, maxZ = 1;
    BoundingBoxVisitor box(&minX, &maxX, &minY, &maxY, &minZ, &maxZ);
    // Comparisons with NaN are false, so x moves neither limit. The other coordinates of the same
    // vertex still count: 5 raises maxY from 1, and -5 lowers minZ from 0.
    box.visit(ZaVertex(NAN, 5, -5));
    EXPECT_EQ(0.0f, minX);
    EXPECT_EQ(1.0f, maxX);
    EXPECT_EQ(5.0f, maxY);
    EXPECT_EQ(-5.0f, minZ);
}

TEST(VertexVisitor, LocalisedThenPosedGivesBackTheWorld)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a", ZtPoint(1, 2, 3), 0.3f);
    addBody(model, 2, 1, "b", ZtPoint(0, 0, 5), -0.7f);
    addBody(model, 3, 1, "c", ZtPoint(-2, 1, 0), 1.1f);
    const ZtPoint world[] = {ZtPoint(4, -1, 2), ZtPoint(0.5f, 7, -3), ZtPoint(-6, 2, 9)};
    // Added first, so that polygons[id] is the polygon of body id in the loops below. It has two
    // vertices and the others three, which the last loop allows for.
    addPolygon(model, 0, {world[0], world[1]});
    for (int id = 1; id <= 3; ++id)
        addPolygon(model, id, {world[0], world[1], world[2]});

    model.localizeVertices();
    // The root's own vertices stay; every other vertex now sits in its body's frame.
    EXPECT_EQ(world[0], at(model.polygons[0], 0));
    for (int id = 1; id <= 3; ++id)
        for (int i = 0; i < 3; ++i)
            expectNear(world[i], toWorld(model, id, at(model.polygons[id], i)), 1e-5f, "localised");

    // Without a mapping and a frame the bodies are at rest, so posing takes the local vertices
    // back to the world positions they started from.
    model.poseVertices(nullptr, nullptr);
    for (int id = 0; id <= 3; ++id)
        for (int i = 0; i < (id == 0 ? 2 : 3); ++i)
            expectNear(world[i], at(model.polygons[id], i), 1e-5f, "posed");
}

TEST(VertexVisitor, PosingWithFlexEffects)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "turned");
    addBody(model, 2, 0, "still", ZtPoint(0, 3, 0));
    addBody(model, 4, 0, "beyond the gap", ZtPoint(0, 0, 8));
    ZaPolygon polygon;
    polygon.bodyId = 1;
    // Five copies of one point on one body, so a difference after posing can only come from the
    // effects. Vertex 0 has none and is the reference.
    ZtArray<ZaVertex> v =
        verticesOf({ZtPoint(1, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 0, 0)});
    // If the reference turns to (0, 1, 0), this vertex must end at (0.5, 0.5, 0).
    v[1].addEffect(new ZaVertexFlexEffect(0.5f));
    // Body 2 has no body map and stays still. Its place at (0, 3, 0) must not shift the vertex,
    // which full weight leaves at (1, 0, 0).
    v[2].addEffect(new ZaVertexFlex2Effect(1.0f, 2));
    v[3].addEffect(new ZaVertexFlex2Effect(1.0f, 99));   // beyond the bodies: ignored
    v[4].addEffect(new ZaVertexFlex2Effect(1.0f, 3));    // an empty slot: ignored
    polygon.setVertices(v);
    model.addPolygon(1, polygon);
    ZaMapping mapping;
    addBodyMap(mapping, 1, {{6, 1}});
    ZaFrame frame(1, 1);
    frame[0] = ZaVar(float(M_PI / 2));

    // Copied before either model is posed, because poseVertices overwrites the vertices in place.
    ZaModel unflexed(model);
    unflexed.poseVertices(nullptr, nullptr);
    model.poseVertices(&mapping, &frame);
    const ZaPolygon* posed = model.polygons[0];
    const ZtPoint rotated = at(posed, 0);
    // The checks fix the length and the plane of the turn but not its direction: (0, 1, 0) and (0,
    // -1, 0) both pass.
    EXPECT_NEAR(1.0f, rotated.length(), 1e-6f);
    EXPECT_NEAR(0.0f, ZtDotProduct(rotated, ZtPoint(1, 0, 0)), 1e-6f);
    EXPECT_NEAR(0.0f, rotated.z, 1e-6f);
    // Weight 0.5 toward its own rest: halfway between rotated and unrotated.
    expectNear((rotated + ZtPoint(1, 0, 0)) * 0.5f, at(posed, 1), 1e-6f, "flex");
    // Weight 1 toward an unmoved body: the rest position.
    expectNear(ZtPoint(1, 0, 0), at(posed, 2), 1e-5f, "flex2");
    expectNear(rotated, at(posed, 3), 1e-6f, "flex2 beyond the bodies");
    expectNear(rotated, at(posed, 4), 1e-6f, "flex2 to an empty slot");
    EXPECT_EQ(1, posed->vertices[1].effects.count());
    // Without a mapping the effects are ignored.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ZtPoint(1, 0, 0), at(unflexed.polygons[0], i));
}

TEST(VertexVisitor, WorldTransformsAtRestAndPosed)
{
    ZaModel model;
    startModel(model);
    model.body(0)->m_transform.setTranslation(ZtPoint(0, 0, 7));
    addBody(model, 1, 0, "a", ZtPoint(1, 0, 0));
    addBody(model, 2, 1, "b", ZtPoint(0, 2, 0));
    ZaMapping mapping;
    addBodyMap(mapping, 2, {{3, 1}});
    ZaFrame frame(1, 1);
    frame[0] = ZaVar(4.0f);
    ZtArray<ZtCoordSystem> rest, posed;
    // Both arrays get one slot per body before the calls, and the results are read by body id.
    rest.setSize(model.bodies.count());
    posed.setSize(model.bodies.count());
    ZaComputeRestWorldSystems(rest, model, 0);
    ZaComputePosedWorldSystems(posed, model, &mapping, &frame, 0);
    // The parentless root: the identity at rest, its own transform posed.
    EXPECT_EQ(ZtPoint(0, 0, 0), rest[0].translation());
    EXPECT_EQ(ZtPoint(0, 0, 7), posed[0].translation());
    EXPECT_EQ(ZtPoint(1, 2, 0), rest[2].translation());
    // The root's 7 and the mapped 4 add up to z = 11. The rest system above has neither.
    EXPECT_EQ(ZtPoint(1, 2, 11), posed[2].translation());

    // A body map of a missing frame or body changes nothing.
    ZtCoordSystem m;
    // Body 7 has no body map. Body 2 has one, but the null frame gives it no values.
    ZaApplyBodyMapTransforms(m, &mapping, &frame, 7);
    ZaApplyBodyMapTransforms(m, &mapping, nullptr, 2);
    EXPECT_EQ(ZtIdentityCoordSystem, m);

    ZtPoint p(5, 5, 5);
    ZtCoordSystem rigid = placement(ZtPoint(1, 2, 3), 0.4f);
    ZtPoint moved;
    ZtTransformPoint(moved, p, rigid);
    ZaUntransformRigid(moved, rigid);
    expectNear(p, moved, 1e-5f, "rigid inverse");
}
