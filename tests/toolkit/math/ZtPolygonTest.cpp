/*
 * Tests for polygon geometry: normals, containment, boxes, nearest points, barycentric weights,
 * ray hits and triangulation. Inputs are built as plain vectors and converted by small helpers,
 * and results are converted back so whole lists can be compared. Outputs are often preset to
 * values no case expects, which shows whether a failed call leaves them alone. Degenerate input
 * has its own cases throughout, because the functions answer it differently: with zero vectors,
 * false, non-finite weights or negative indices.
 */
#include "ZtPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MathTestSupport.h"

namespace {


ZtDArray<ZtPoint2D> polygon2D(const std::vector<ZtPoint2D>& points)
{
    ZtDArray<ZtPoint2D> a;
    for (const ZtPoint2D& p : points)
        a.append(p);
    return a;
}

// Copies the nested arrays into vectors, which compare by value and which the test framework can
// print when a check fails.
std::vector<std::vector<int> > triangleList(const ZtArray<ZtArray<int> >& triangles)
{
    std::vector<std::vector<int> > v;
    for (int k = 0; k < triangles.count(); ++k) {
        std::vector<int> t;
        for (int c = 0; c < triangles[k].count(); ++c)
            t.push_back(triangles[k][c]);
        v.push_back(t);
    }
    return v;
}

const Points unitSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(ZtPolygonTest, NewellNormal)
{
    struct Case
    {
        const char* name;
        Points polygon;
        ZtPoint normal;
    };
    // The normal has unit length and points to where the outline looks counter-clockwise. The
    // tilted square lies in the plane z = x, so its normal is (-1, 0, 1) divided by the root of 2.
    // Input without area gives the zero vector, so no division by a zero length may take place.
    const Case cases[] = {
        {"counter-clockwise", unitSquare, {0, 0, 1}},
        {"clockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        {"in the plane x = 2", {{2, 0, 0}, {2, 3, 0}, {2, 0, 3}}, {1, 0, 0}},
        {"tilted", {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}}, {-std::sqrt(0.5f), 0, std::sqrt(0.5f)}},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}},
        {"one point", {{1, 2, 3}}, {0, 0, 0}},
        {"empty", {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPointNear(c.normal, ZtPolygonNormal(polygon(c.polygon)));
    }
}

TEST(ZtPolygonTest, PointInPolygon2D)
{
    const std::vector<ZtPoint2D> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<ZtPoint2D> diamond = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};
    struct Case
    {
        const std::vector<ZtPoint2D>* polygon;
        float x;
        float y;
        int inside;
    };
    // Bottom and left edges belong to the square, top and right ones do not, so two squares
    // sharing an edge do not both claim a point on it. For the diamond, the line y = 1 runs
    // through two corners: from (-1, 1) both are crossed, an even count, while from (1, 1) only
    // one lies to either side.
    const Case cases[] = {
        {&square, 1, 1, 1},
        {&square, 3, 1, 0},
        {&square, 1, 0, 1},     // bottom edge
        {&square, 1, 2, 0},     // top edge
        {&square, 0, 1, 1},     // left edge
        {&square, 2, 1, 0},     // right edge
        {&square, -1, 0, 0},    // level with the bottom edge, outside
        {&diamond, 1, 1, 1},    // level with the left and right corners
        {&diamond, -1, 1, 0},   // the line through both corners: each counts once
        {&diamond, 3, 1, 0},
        {&diamond, 0.2f, 0.2f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, ZtPointInPolygon2D(polygon2D(*c.polygon), c.x, c.y))
            << (c.polygon == &square ? "square " : "diamond ") << c.x << ", " << c.y;
    EXPECT_EQ(0, ZtPointInPolygon2D(polygon2D({}), 0, 0));
}

TEST(ZtPolygonTest, BoxCornersAndBoundingBox)
{
    ZtDArray<ZtPoint> corners;
    // One slot more than the eight corners, to show that the function neither resizes the array
    // nor writes past corner 7.
    corners.resize(9, ZtPoint(7, 7, 7));
    ZtSetBoxCorners(corners, 0, 0, 0, 1, 2, 3);
    // Bit 0 of the index selects x, bit 1 y and bit 2 z, with a set bit meaning the maximum.
    // Corner 5, binary 101, is therefore (1, 0, 3).
    const Points expected = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0},
                             {0, 0, 3}, {1, 0, 3}, {0, 2, 3}, {1, 2, 3}};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(expected[static_cast<size_t>(k)], corners[k]) << k;
    EXPECT_EQ(9, corners.count());
    EXPECT_EQ(ZtPoint(7, 7, 7), corners[8]);

    float b[6];
    // The bounds come in pairs, minimum and maximum for each axis, whereas ZtSetBoxCorners takes
    // the three minima before the three maxima. Passing one on to the other needs reordering.
    ZtBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5],
                  polygon({{1, -2, 3}, {-4, 5, 0}, {2, 0, -6}}));
    EXPECT_EQ((std::vector<float>{-4, 2, -2, 5, -6, 3}), std::vector<float>(b, b + 6));

    // It starts from the first point, not from the float range.
    ZtBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5], polygon({{1, 2, 3}}));
    EXPECT_EQ((std::vector<float>{1, 1, 2, 2, 3, 3}), std::vector<float>(b, b + 6));
}

TEST(ZtPolygonTest, TriangleHasArea)
{
    EXPECT_TRUE(ZtTriangleHasArea(polygon(unitSquare)));
    // Legs of a thousandth give an area of only 5e-7, which still has to count. The threshold must
    // stay below that.
    EXPECT_TRUE(ZtTriangleHasArea(polygon({{0, 0, 0}, {1e-3f, 0, 0}, {0, 0, 1e-3f}})));
    EXPECT_FALSE(ZtTriangleHasArea(polygon({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}})));
    EXPECT_FALSE(ZtTriangleHasArea(polygon({{1, 1, 1}, {1, 1, 1}, {3, 0, 0}})));
}

TEST(ZtPolygonTest, NearestPointOnSegment)
{
    struct Case
    {
        ZtPoint a;
        ZtPoint b;
        ZtPoint p;
        ZtPoint nearest;
    };
    // The point is projected onto the line and held between the ends. For the fourth case the
    // projection is at 4 / 8, the middle. A segment of zero length has no direction to project on,
    // so its start is returned before that division matters.
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, 5, 0}, {1, 0, 0}},
        {{0, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {0, 0, 0}},
        {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 0, 0}},
        {{0, 0, 0}, {0, 2, 2}, {0, 0, 2}, {0, 1, 1}},
        {{1, 1, 1}, {1, 1, 1}, {5, 5, 5}, {1, 1, 1}},   // zero length: the start
    };
    for (const Case& c : cases)
        expectPointNear(c.nearest, ZtNearestPointOnSegment(c.a, c.b, c.p));
    struct Case2D
    {
        ZtPoint2D a, b, p, nearest;
    };
    const Case2D cases2D[] = {
        {{0, 0}, {2, 0}, {1, 5}, {1, 0}},
        {{0, 0}, {2, 0}, {-1, 1}, {0, 0}},
        {{0, 0}, {2, 0}, {3, 0}, {2, 0}},
        {{0, 0}, {2, 2}, {2, 0}, {1, 1}},
        {{3, 3}, {3, 3}, {0, 0}, {3, 3}},
    };
    for (const Case2D& c : cases2D) {
        ZtPoint2D n = ZtNearestPointOnSegment2D(c.a, c.b, c.p);
        EXPECT_NEAR(c.nearest.x, n.x, 1e-6f);
        EXPECT_NEAR(c.nearest.y, n.y, 1e-6f);
    }
}

TEST(ZtPolygonTest, Barycentric)
{
    struct Case
    {
        const char* name;
        float triangle[9];
        float point[3];
        ZtPoint weights;
    };
    // Nine floats hold the three corners in turn, and the weights belong to them in that order.
    // They add up to 1 even outside, where some turn negative: (2, 0, 0) is -1 times corner 0 plus
    // 2 times corner 1. Distance from the plane has no effect, and neither does the winding.
    const Case cases[] = {
        {"corner 0", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 0}, {1, 0, 0}},
        {"corner 1", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        {"corner 2", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 0}, {0, 0, 1}},
        {"inside", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0.25f, 0.25f, 0}, {0.5f, 0.25f, 0.25f}},
        {"off the plane", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0.25f, 0.25f, 9}, {0.5f, 0.25f, 0.25f}},
        {"outside", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {2, 0, 0}, {-1, 2, 0}},
        {"plane x = 0", {0, 0, 0, 0, 1, 0, 0, 0, 1}, {3, 0.25f, 0.25f}, {0.5f, 0.25f, 0.25f}},
        {"plane y = 0", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0.25f, -3, 0.25f}, {0.5f, 0.25f, 0.25f}},
        {"clockwise in plane y = 0", {0, 0, 0, 0, 0, 1, 1, 0, 0}, {0.5f, 0, 0.25f}, {0.25f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZtPoint w;
        ZtTriangleBarycentric(w, c.point, c.triangle);
        expectPointNear(c.weights, w);
    }

    const float flat[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    const float p[3] = {0.5f, 0.5f, 0.5f};
    ZtPoint w;
    // Without area the weights come from a division by zero, so a caller has to check the triangle
    // or the result.
    ZtTriangleBarycentric(w, p, flat);
    EXPECT_FALSE(std::isfinite(w.x));
}

TEST(ZtPolygonTest, RayPlaneIntersection)
{
    float t = -7;
    EXPECT_TRUE(ZtRayPlaneIntersection(t, ZtPoint(0, 0, 5), ZtPoint(0, 0, -1), ZtPoint(0, 0, 0),
                                       ZtPoint(0, 0, 1)));
    EXPECT_EQ(5.0f, t);
    // t counts multiples of the direction vector: (1 - 5) / 2 = -2. The normal's length of 3
    // cancels out. A negative t still returns true, so callers wanting only forward hits must test
    // the sign.
    EXPECT_TRUE(ZtRayPlaneIntersection(t, ZtPoint(0, 0, 5), ZtPoint(0, 0, 2), ZtPoint(0, 0, 1),
                                       ZtPoint(0, 0, 3)));
    EXPECT_EQ(-2.0f, t);   // behind the origin
    t = -7;
    // A ray parallel to the plane returns false and leaves t as it was.
    EXPECT_FALSE(ZtRayPlaneIntersection(t, ZtPoint(0, 0, 5), ZtPoint(1, 0, 0), ZtPoint(0, 0, 0),
                                        ZtPoint(0, 0, 1)));
    EXPECT_EQ(-7.0f, t);
}

TEST(ZtPolygonTest, RayCylinderIntersection)
{
    // The cylinder of radius 1 around the z axis from z = 0 to z = 10.
    struct Case
    {
        const char* name;
        ZtPoint origin;
        ZtPoint direction;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {"through the side", {-5, 0, 5}, {1, 0, 0}, true, 4},
        {"from inside", {0, 0, 5}, {1, 0, 0}, true, 1},
        {"scaled direction", {-6, 0, 5}, {2, 0, 0}, true, 2.5f},   // direction is not normalised
        {"beyond the end", {-5, 0, 12}, {1, 0, 0}, false, 0},
        {"below the start", {-5, 0, -1}, {1, 0, 0}, false, 0},
        {"past the side", {-5, 2, 5}, {1, 0, 0}, false, 0},
        {"grazing", {-5, 1, 5}, {1, 0, 0}, false, 0},
        {"pointing away", {-5, 0, 5}, {-1, 0, 0}, false, 0},
        {"along the axis", {0, 0, -5}, {0, 0, 1}, false, 0},
        // Enters above the end; the exit inside the length is not tried.
        {"enters beyond the end", {-5, 0, 12}, {1, 0, -0.4f}, false, 0},
        {"t exactly 2", {-3, 0, 5}, {1, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        float t = -7;
        bool hit = ZtRayCylinderIntersection(t, c.origin, c.direction, ZtPoint(0, 0, 0),
                                             ZtPoint(0, 0, 10), 1.0f);
        EXPECT_EQ(c.hit, hit) << c.name;
        // A miss must leave t at its preset value.
        EXPECT_FLOAT_EQ(c.hit ? c.t : -7.0f, t) << c.name;
    }
}

TEST(ZtPolygonTest, RayCylinderRadiusHoldsForAnObliqueAxis)
{
    // Axis along (1, 1, 1); rays across it at distances 0.9 and 1.1 from the axis point
    // (5, 5, 5), in the direction u perpendicular to the axis.
    const float s2 = std::sqrt(0.5f), s6 = 1.0f / std::sqrt(6.0f);
    const ZtPoint u(s2, -s2, 0);
    const ZtPoint w(s6, s6, -2 * s6);   // perpendicular to the axis and to u
    const ZtPoint centre(5, 5, 5);
    for (float distance : {0.9f, 1.1f}) {
        ZtPoint origin = centre + w * distance - u * 5.0f;
        float t = -7;
        bool hit = ZtRayCylinderIntersection(t, origin, u, ZtPoint(0, 0, 0), ZtPoint(10, 10, 10), 1.0f);
        if (distance < 1.0f) {
            EXPECT_TRUE(hit);
            // The ray starts 5 before its closest approach and meets the surface half a chord
            // earlier: for 0.9 that is 5 - 0.436 = 4.564.
            EXPECT_NEAR(5.0f - std::sqrt(1.0f - distance * distance), t, 1e-4f);
        } else {
            EXPECT_FALSE(hit);
        }
    }
}

TEST(ZtPolygonTest, TriangulatePolygon)
{
    struct Case
    {
        const char* name;
        Points polygon;
        std::vector<std::vector<int> > triangles;
    };
    // Each triple is the corner cut off, in the middle, between its two neighbours in the ring. In
    // the dart, corner 3 is convex but its triangle contains corner 1, so it cannot be cut first.
    // In the last case corner 0 goes first because the diagonal from 4 to 1 is only 0.6 long.
    const Case cases[] = {
        {"square", unitSquare, {{0, 1, 2}, {0, 2, 3}}},
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}},
        // Reflex corner at 1; the shortest diagonals go first.
        {"dart", {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {2, 3, 0}}, {{1, 2, 3}, {3, 0, 1}}},
        // Clockwise seen from +z: the normal follows the polygon.
        {"clockwise square", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {0, 2, 3}}},
        // The start vertex leaves the ring first.
        {"start clipped", {{0, 0, 0}, {3, -0.3f, 0}, {5, -1, 0}, {5, 1, 0}, {3, 0.3f, 0}},
         {{4, 0, 1}, {1, 2, 3}, {1, 3, 4}}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZtArray<int> > triangles;
        EXPECT_TRUE(ZtTriangulatePolygon(polygon(c.polygon), triangles)) << c.name;
        EXPECT_EQ(c.triangles, triangleList(triangles)) << c.name;
    }

    // A convex polygon in a tilted plane: n − 2 triangles that cover its area once.
    Points hexagon;
    for (int k = 0; k < 6; ++k) {
        float a = static_cast<float>(k) * 3.14159265f / 3.0f;
        // Setting z equal to x tilts the plane by 45 degrees, which stretches the area by the root
        // of 2.
        hexagon.push_back(ZtPoint(std::cos(a), std::sin(a), std::cos(a)));
    }
    ZtDArray<ZtArray<int> > triangles;
    ASSERT_TRUE(ZtTriangulatePolygon(polygon(hexagon), triangles));
    ASSERT_EQ(4, triangles.count());
    float area = 0;
    for (int k = 0; k < 4; ++k) {
        ZtPoint x;
        const ZtArray<int>& t = triangles[k];
        ZtCrossProduct(x, hexagon[t[1]] - hexagon[t[0]], hexagon[t[2]] - hexagon[t[0]]);
        // Adds sizes without sign, so overlapping triangles would make the sum too large instead
        // of cancelling.
        area += 0.5f * x.length();
    }
    EXPECT_NEAR(1.5f * std::sqrt(3.0f) * std::sqrt(2.0f), area, 1e-4f);
}

TEST(ZtPolygonTest, TriangulationWithoutConvexCornersGivesUp)
{
    struct Case
    {
        const char* name;
        Points polygon;
        std::vector<std::vector<int> > triangles;
    };
    // The bow tie's two halves wind opposite ways and cancel, so it has no normal to judge corners
    // by. For the spike, triangles found before the failure stay in the output; corners 0, 1 and 4
    // are left over, all at y = 0. A false result therefore does not mean an empty list.
    const Case cases[] = {
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}},
        {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {}},
        // The spike goes; what remains lies on one line.
        {"spike on a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0.5f, 0, 0}},
         {{1, 2, 3}, {1, 3, 4}}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZtArray<int> > triangles;
        EXPECT_FALSE(ZtTriangulatePolygon(polygon(c.polygon), triangles)) << c.name;
        EXPECT_EQ(c.triangles, triangleList(triangles)) << c.name;
    }

    ZtDArray<ZtArray<int> > none;
    // Fewer than three points count as success with no triangles.
    EXPECT_TRUE(ZtTriangulatePolygon(polygon({{0, 0, 0}, {1, 0, 0}}), none));
    EXPECT_EQ(0, none.count());
}

TEST(ZtPolygonTest, PolygonNearestPoint)
{
    struct Case
    {
        const char* name;
        Points polygon;
        ZtPoint point;
        ZtPoint nearest;
        float signedDistance;
        std::vector<int> triangle;
    };
    // The polygon is treated as a fan from corner 0, and the triple names the triangle used. The
    // middle of the square lies on both; the first is reported. The signed distance is measured to
    // the plane, not to the nearest point: beyond the corner it is 1, although that point is about
    // 1.73 away. Without area the indices contain negative values, so check them before use.
    const Case cases[] = {
        {"above", unitSquare, {0.5f, 0.5f, 2}, {0.5f, 0.5f, 0}, 2, {0, 1, 2}},
        {"below", unitSquare, {0.5f, 0.5f, -3}, {0.5f, 0.5f, 0}, -3, {0, 1, 2}},
        {"beside", unitSquare, {2, 0.5f, 0}, {1, 0.5f, 0}, 0, {0, 1, 2}},
        {"over the second fan triangle", unitSquare, {0.2f, 0.8f, 1}, {0.2f, 0.8f, 0}, 1, {0, 2, 3}},
        {"beyond a corner", unitSquare, {-1, 2, 1}, {0, 1, 0}, 1, {0, 2, 3}},
        {"vertical", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {3, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, 3,
         {0, 1, 2}},
        {"no area", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {5, 5, 5}, {0, 0, 0}, 0, {0, -2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float d = 99;
        int triangle[3] = {9, 9, 9};
        ZtPoint n = ZtPolygonNearestPoint(polygon(c.polygon), c.point, &d, triangle);
        expectPointNear(c.nearest, n);
        EXPECT_NEAR(c.signedDistance, d, 1e-6f);
        EXPECT_EQ(c.triangle, std::vector<int>(triangle, triangle + 3));
        // Both extra outputs are optional; passing null must not change the nearest point.
        expectPointNear(c.nearest, ZtPolygonNearestPoint(polygon(c.polygon), c.point, nullptr, nullptr));
    }
}

} // namespace
