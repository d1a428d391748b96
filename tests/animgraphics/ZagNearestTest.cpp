// The face walk of a body and the nearest vertex and surface point searches.
#include "ZagBodyTriangleWalk.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ZagAnim.h"
#include "ZagBodyElement.h"
#include "ZagBodyTestSupport.h"
#include "ZagBone.h"

using namespace zagtest;

namespace {

// Drains body walks and nearest-point searches and compares what they give with small bodies laid
// out by hand. faces() runs one walk to its end and keeps the vertices of each face, so a test can
// check the whole order at once. The Surfaces fixture offers a strip and a polygon at two heights,
// between which the searches have to choose. The triangle and barycentric coordinates a search
// writes then go to surfacePoint(), which turns them back into a position.
std::vector<std::vector<ZagVertex*>> faces(ZagBody& body)
{
    std::vector<std::vector<ZagVertex*>> out;
    ZagBodyTriangleWalk walk(&body);
    while (!walk.atEnd()) {
        int count = 0;
        ZagVertex** v = walk.next(count);
        // The vertices are copied before the next call, so the result does not depend on how long
        // the returned array stays valid.
        out.emplace_back(v, v + count);
    }
    return out;
}

TEST(ZagBodyTriangleWalk, StripsFollowTheSwapRuleAndPolygonsComeWhole)
{
    ZagBody body;
    ZagVertex* a = addVertex(body, 0, 0, 0);
    ZagVertex* b = addVertex(body, 1, 0, 0);
    ZagVertex* c = addVertex(body, 0, 1, 0);
    ZagVertex* d = addVertex(body, 1, 1, 0);
    ZagVertex* e = addVertex(body, 0, 2, 0);
    addStrip(body, {a, b, c, d, e}, nullptr);
    addPolygon(body, {a, b, d, c}, nullptr);
    addStrip(body, {c, d, e}, nullptr);
    typedef std::vector<ZagVertex*> F;
    // Faces come in the order they were added, strips split and polygons whole. In the first strip
    // d enters as c moves to slot 0, giving (c, b, d); then e enters as d moves to slot 1, giving
    // (c, d, e). The slot alternates, which keeps the winding.
    EXPECT_EQ(faces(body), (std::vector<F>{{a, b, c}, {c, b, d}, {c, d, e}, {a, b, d, c}, {c, d, e}}));

    // A swap flag keeps the slot that is replaced next.
    ZagBody swapped;
    a = addVertex(swapped, 0, 0, 0);
    b = addVertex(swapped, 1, 0, 0);
    c = addVertex(swapped, 0, 1, 0);
    d = addVertex(swapped, 1, 1, 0);
    e = addVertex(swapped, 0, 2, 0);
    addStrip(swapped, {a, b, c, d, e}, nullptr, {0, 0, 0, 1, 0});
    // The flag at index 3 belongs to d. When e arrives, slot 0 is replaced again instead of slot
    // 1, so (c, b, d) becomes (d, b, e).
    EXPECT_EQ(faces(swapped), (std::vector<F>{{a, b, c}, {c, b, d}, {d, b, e}}));
}

TEST(ZagBodyTriangleWalk, ABodyWithoutFacesEndsAtOnce)
{
    ZagBody body;
    ZagBodyTriangleWalk walk(&body);
    EXPECT_TRUE(walk.atEnd());
}

// A unit square at z = 0 as a strip, and a triangle at z = 5.
struct Surfaces : ::testing::Test
{
    Surfaces()
    {
        a = addVertex(body, 0, 0, 0);
        b = addVertex(body, 1, 0, 0);
        c = addVertex(body, 0, 1, 0);
        d = addVertex(body, 1, 1, 0);
        addStrip(body, {a, b, c, d}, nullptr);
        far1 = addVertex(body, 0, 0, 5);
        far2 = addVertex(body, 1, 0, 5);
        far3 = addVertex(body, 0, 1, 5);
        addPolygon(body, {far1, far2, far3}, nullptr);
    }
    ZagBody body;
    ZagVertex *a, *b, *c, *d, *far1, *far2, *far3;
    ZagAnim anim;
};

TEST_F(Surfaces, TheNearestFaceGivesPointTriangleAndBarycentric)
{
    ZagVertex* tri[3] = {nullptr, nullptr, nullptr};
    float along = -1;
    // The square is 1 away and the far triangle 4. As 0.75 + 0.5 is more than 1, the point lies
    // beyond the diagonal from b to c.
    const ZtPoint p = ZagAnim::nearestBodySurfacePoint(&body, ZtPoint(0.75f, 0.5f, 1), &along, tri);
    EXPECT_NEAR(p.x, 0.75f, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // Only the size is checked, so either sign passes.
    EXPECT_NEAR(std::fabs(along), 1.0f, 1e-5f);
    // The second strip triangle (c, b, d) holds the point.
    EXPECT_EQ(std::vector<ZagVertex*>(tri, tri + 3), (std::vector<ZagVertex*>{c, b, d}));

    ZtPoint bary;
    ZagVertex* t2[3];
    // At z = 4.5 the triangle is 0.5 away and the square 4.5, so the far face wins.
    anim.nearestSurfacePoint(t2, bary, nullptr, ZtPoint(0.2f, 0.2f, 4.5f), &body, nullptr);
    EXPECT_EQ(t2[0], far1);
    ZtPoint back;
    anim.surfacePoint(back, &body, nullptr, t2, bary);
    EXPECT_NEAR(back.x, 0.2f, 1e-5f);
    EXPECT_NEAR(back.y, 0.2f, 1e-5f);
    EXPECT_NEAR(back.z, 5.0f, 1e-5f);
    // After the body moves the same coordinates follow it.
    for (ZagVertex* v : {far1, far2, far3})
        v->x += 10;
    anim.surfacePoint(back, &body, nullptr, t2, bary);
    EXPECT_NEAR(back.x, 10.2f, 1e-5f);
}

TEST_F(Surfaces, NearestVertex)
{
    EXPECT_EQ(anim.nearestVertex(ZtPoint(0.9f, 1.2f, 0.1f), &body, nullptr), d);
    // The midpoint between a and far1 is z = 2.5, so 2.6 is just nearer to far1.
    EXPECT_EQ(anim.nearestVertex(ZtPoint(0, 0, 2.6f), &body, nullptr), far1);
    ZagBody empty;
    EXPECT_EQ(anim.nearestVertex(ZtPoint(0, 0, 0), &empty, nullptr), nullptr);
}

TEST(ZagNearest, ABodyWithoutFacesGivesTheOriginAndNoTriangle)
{
    // The body has a vertex and a bone but no face, so a surface search must not fall back on the
    // vertex.
    ZagBody bones;
    addVertex(bones, 3, 3, 3);
    bones.addBone(ZagBone());
    // This is not a vertex; only its address is compared, to see whether the search wrote to the
    // array.
    ZagVertex* marker = reinterpret_cast<ZagVertex*>(&bones);
    ZagVertex* tri[3] = {marker, marker, marker};
    float along = 7;
    ZtPoint p = ZagAnim::nearestBodySurfacePoint(&bones, ZtPoint(1, 2, 3), &along, tri);
    EXPECT_EQ(p, ZtPoint(0, 0, 0));
    EXPECT_EQ(along, 0.0f);
    EXPECT_EQ(tri[0], marker);   // untouched

    ZagAnim anim;
    ZtPoint bary(9, 9, 9);
    // Unlike the static search above, this one clears the triangle.
    p = anim.nearestSurfacePoint(tri, bary, &along, ZtPoint(1, 2, 3), &bones, nullptr);
    EXPECT_EQ(p, ZtPoint(0, 0, 0));
    EXPECT_EQ(bary, ZtPoint(0, 0, 0));
    EXPECT_EQ(tri[0], nullptr);
    EXPECT_EQ(tri[2], nullptr);
    ZtPoint out(5, 5, 5);
    // With a null triangle the point is set to the origin, not left at (5, 5, 5).
    anim.surfacePoint(out, &bones, nullptr, tri, ZtPoint(1, 0, 0));
    EXPECT_EQ(out, ZtPoint(0, 0, 0));
}

}  // namespace
