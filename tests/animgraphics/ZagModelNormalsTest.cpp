/*
 * Checks how vertex normals are merged where different bodies touch, so that the seam between them
 * is shaded smoothly. Most tests place bodies and vertices by hand, call
 * combineVertexNormalsAcrossBodies directly and compare the raw sums of the normals, which that
 * call does not bring to unit length. The last one goes through reading a model text, where the
 * build decides whether to merge and the resulting normals do have unit length.
 */
#include "ZagModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZtStatus.h"

namespace {

const float HalfPi = 1.57079632679f;

// A model with the reference body and bodies added by hand.
struct Model
{
    Model() { model.setUpDefaults(); }

    // Links a body in by hand, with the parent pointer, the stored parent id, the parent's child
    // list and the model's table all set to agree. The id is also the index into that table, and
    // the parent must already be in it.
    ZagBody* add(int id, int parent, ZtPoint translation = ZtPoint(), float rotationZ = 0.0f)
    {
        auto* b = new ZagBody;
        b->setId(id);
        b->setName(ZtStr(("body" + std::to_string(id)).c_str()));
        ZtCoordSystem m;
        m.setRotationZ(rotationZ);
        m.setTranslation(translation);
        b->setLocalTransform(m);
        ZagBody* p = model.bodies[parent];
        b->setParent(p);
        b->setStoredParentId(parent);
        b->model = &model;
        p->children.append(b);
        model.bodies[id] = b;
        ++model.bodyCount;
        return b;
    }
    ZagModel model;
};

ZtPoint normalOf(const ZagVertex* v) { return ZtPoint(v->normal[0], v->normal[1], v->normal[2]); }

void expectNormal(const ZagVertex* v, ZtPoint expected, const std::string& what)
{
    const ZtPoint n = normalOf(v);
    EXPECT_NEAR(n.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(n.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(n.z, expected.z, 1e-5f) << what;
}

} // namespace

TEST(ZagModelNormals, PairsOfDifferentBodiesWithinTheTolerance)
{
    struct Case
    {
        const char* what;
        float gap;
        bool sameBody;
        bool merged;
    };
    // The tolerance is tried closely from both sides. In float, 1 + 0.01 rounds to about
    // 1.00999999, so that pair lies just inside 0.01, while 0.0101 lies outside. Vertices of one
    // body are left alone even when they coincide.
    const Case cases[] = {
        {"coincident", 0.0f, false, true},
        {"0.01 apart", 0.01f, false, true},
        {"0.0101 apart", 0.0101f, false, false},
        {"same body", 0.0f, true, false},
    };
    for (const Case& c : cases) {
        Model m;
        ZagBody* a = m.add(1, 0);
        ZagBody* b = c.sameBody ? a : m.add(2, 0);
        ZagVertex* va = zagtest::addVertex(*a, 1, 2, 3, ZtPoint(0, 0, 1));
        ZagVertex* vb = zagtest::addVertex(*b, 1 + c.gap, 2, 3, ZtPoint(1, 0, 0));
        m.model.combineVertexNormalsAcrossBodies();
        // The merged normal is the plain sum (0, 0, 1) + (1, 0, 0), and both vertices get it.
        expectNormal(va, c.merged ? ZtPoint(1, 0, 1) : ZtPoint(0, 0, 1), c.what);
        expectNormal(vb, c.merged ? ZtPoint(1, 0, 1) : ZtPoint(1, 0, 0), c.what);
    }
}

TEST(ZagModelNormals, ThreeBodiesMeetingAtOnePoint)
{
    Model m;
    // Three different axes make a double count visible. If pairs were summed in place one after
    // another, the first two would become (1, 1, 0), the first and third (1, 1, 1), and the second
    // would end as (2, 2, 1). The sums therefore have to come from the original normals.
    const ZtPoint normals[3] = {ZtPoint(1, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1)};
    std::vector<ZagVertex*> v;
    for (int i = 0; i < 3; ++i)
        v.push_back(zagtest::addVertex(*m.add(i + 1, 0), 0, 0, 0, normals[i]));
    m.model.combineVertexNormalsAcrossBodies();
    for (int i = 0; i < 3; ++i)
        expectNormal(v[i], ZtPoint(1, 1, 1), "vertex " + std::to_string(i));
}

TEST(ZagModelNormals, MergeInModelSpaceRotatedBack)
{
    // Body 2 hangs under body 1, moved by (5, 0, 0) and turned 90 degrees about Z: its
    // local (0, -5, 0) lies at the model's (0, 0, 0)... through (row vector) p R + t.
    Model m;
    ZagBody* a = m.add(1, 0, ZtPoint(1, 0, 0));
    ZagBody* b = m.add(2, 1, ZtPoint(4, 0, 0), HalfPi);
    // Model position of b's local (x, y): (x cos - y sin, x sin + y cos) + (5, 0).
    ZagVertex* va = zagtest::addVertex(*a, 4, 1, 0, ZtPoint(0, 0, 1));   // model (5, 1, 0)
    ZagVertex* vb = zagtest::addVertex(*b, 1, 0, 0, ZtPoint(1, 0, 0));   // model (5, 1, 0), normal (0, 1, 0)
    ZtDArray<ZtCoordSystem> world;
    world.resize(m.model.bodies.count());
    // The caller supplies the transform of the starting body; the call fills in those of the
    // bodies below it, at the index of their ids.
    world[0].setIdentity();
    m.model.computeWorldTransforms(world, m.model.bodies[0]);
    // Row 3 holds the translation: 1 from body 1 plus 4 from body 2.
    EXPECT_NEAR(world[2][3][0], 5, 1e-5f);
    // Row 0 is where the local x axis points, here along the model's y after the quarter turn.
    EXPECT_NEAR(world[2][0][1], 1, 1e-5f);
    m.model.combineVertexNormalsAcrossBodies();
    // Body 1 is only moved, not turned, so the model-space sum (0, 0, 1) + (0, 1, 0) is unchanged
    // in its frame.
    expectNormal(va, ZtPoint(0, 1, 1), "body 1 in its frame");
    // (0, 1, 1) in model space is (1, 0, 1) in body 2's frame.
    expectNormal(vb, ZtPoint(1, 0, 1), "body 2 in its frame");
}

TEST(ZagModelNormals, UnsearchablePointsKeepTheirNormals)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Model m;
    ZagBody* a = m.add(1, 0);
    ZagBody* b = m.add(2, 0);
    // Each of these points is given to both bodies, so the pairs would merge if position alone
    // decided. Huge coordinates and NaN are left out of the search instead.
    const ZtPoint far[3] = {ZtPoint(1e30f, 0, 0), ZtPoint(nan, 0, 0), ZtPoint(0, -1e30f, 0)};
    std::vector<ZagVertex*> va;
    std::vector<ZagVertex*> vb;
    for (const ZtPoint& p : far) {
        va.push_back(zagtest::addVertex(*a, p.x, p.y, p.z, ZtPoint(0, 0, 1)));
        vb.push_back(zagtest::addVertex(*b, p.x, p.y, p.z, ZtPoint(1, 0, 0)));
    }
    // An ordinary pair in the same bodies shows that the points above do not keep the rest from
    // merging.
    ZagVertex* ordinaryA = zagtest::addVertex(*a, 0, 0, 0, ZtPoint(0, 0, 1));
    ZagVertex* ordinaryB = zagtest::addVertex(*b, 0, 0, 0, ZtPoint(1, 0, 0));
    m.model.combineVertexNormalsAcrossBodies();
    for (size_t i = 0; i < va.size(); ++i) {
        expectNormal(va[i], ZtPoint(0, 0, 1), "far a " + std::to_string(i));
        expectNormal(vb[i], ZtPoint(1, 0, 0), "far b " + std::to_string(i));
    }
    expectNormal(ordinaryA, ZtPoint(1, 0, 1), "ordinary");
    expectNormal(ordinaryB, ZtPoint(1, 0, 1), "ordinary");
}

// Two triangles sharing an edge, one in each body, facing +Z and +X.
TEST(ZagModelNormals, BuildMergesOnlyWhenAskedAndWithTwoBodies)
{
    // Triangle a lies in the XY plane and faces +Z; triangle b has the corners (0, 0, 0), (0, 1,
    // 0), (0, 0, 1) and faces +X. They share the edge from the origin to (0, 1, 0).
    auto text = [](bool combine, bool secondGeometry) {
        std::string s = "Zel Graphic Model File\nv2.00\n";
        s += std::string("COMBINE_VERTEX_NORMALS: ") + (combine ? "true" : "false") + "\n";
        for (const char* name : {"a", "b"})
            s += std::string("BODY {\n  NAME: ") + name +
                 "\n  PARENT_NAME: GLOBAL\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
                 "    ROTATION: 0 0 0 Z Y X\n  }\n}\n";
        s += "MATERIAL {\n  NAME: m\n  DIFFUSE: 1 1 1\n}\n";
        s += "VERTICES {\n  NAME: a_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n";
        s += "VERTICES {\n  NAME: b_vertices\n  COORDINATES {\n    0 0 0\n    0 1 0\n    0 0 1\n  }\n}\n";
        s += "GEOMETRY {\n  BODY: a\n  VERTICES: a_vertices\n  MATERIAL_GROUP {\n    MATERIAL: m\n"
             "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";
        if (secondGeometry)
            s += "GEOMETRY {\n  BODY: b\n  VERTICES: b_vertices\n  MATERIAL_GROUP {\n    MATERIAL: m\n"
                 "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";
        return s;
    };
    // The sum (1, 0, 1) has length sqrt(2), so each part of the unit normal is about 0.7071.
    const float k = 1.0f / std::sqrt(2.0f);
    struct Case
    {
        bool combine;
        bool second;
        ZtPoint sharedA;   // normal of a's vertex at the origin after the build
    };
    const Case cases[] = {
        {true, true, ZtPoint(k, 0, k)},
        {false, true, ZtPoint(0, 0, 1)},
        {true, false, ZtPoint(0, 0, 1)},
    };
    for (const Case& c : cases) {
        // These tests have no fixture, so the shared status is cleared here for each case.
        ZtGlobalStatus().clear();
        std::istringstream in(text(c.combine, c.second));
        ZagModel model;
        model.read(in, ".");
        ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
        const ZagBody* a = model.findBody("a");
        // Searched by position, since the order of the vertices after the build is not relied on.
        // All of a's vertices have z 0, so x and y are enough.
        const ZagVertex* origin = nullptr;
        for (int i = 0; i < a->vertices.count(); ++i)
            if (a->vertices[i]->x == 0 && a->vertices[i]->y == 0)
                origin = a->vertices[i];
        ASSERT_NE(origin, nullptr);
        expectNormal(origin, c.sharedA, std::string(c.combine ? "combine" : "apart") + (c.second ? " two" : " one"));
    }
}
