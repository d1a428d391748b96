/*
 * Tests for the 3D point type and the functions built on it: normals, perpendiculars, bounds,
 * centroids, smoothing and the mesh arrays that hold points. Much of the attention goes to results
 * written through a reference that may also be an input, and to degenerate input, where some
 * functions return zero and others non-finite values. Exact comparison is used where the
 * arithmetic is exact, expectPointNear where a division or root may round.
 */
#include "ZtPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "MathTestSupport.h"

namespace {

// Sizes the array before filling it by index; an empty list gives an array of size 0.
ZtArray<ZtPoint> pointArray(const std::vector<ZtPoint>& points)
{
    ZtArray<ZtPoint> a;
    a.setSize(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        a[static_cast<int>(i)] = points[i];
    return a;
}

} // namespace

TEST(ZtPointTest, IsCloseAllowsExactlyOneTenThousandth)
{
    struct Case { ZtPoint a, b; bool close; };
    // The tolerance itself still counts as close. The negative offset and the swapped call below
    // check that the sign of the difference does not matter.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0.0001f, 0, 0}, true},
        {{0, 0, 0}, {0.0002f, 0, 0}, false},
        {{0, 0, 0}, {0, -0.0001f, 0}, true},
        {{0, 0, 0}, {0, 0, 0.0002f}, false},
        {{1, 2, 3}, {1, 2, 3}, true},
        {{0, 0, 0}, {0, 0.00015f, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.close, c.a.isClose(c.b)) << c.a << " vs " << c.b;
        EXPECT_EQ(c.close, c.b.isClose(c.a)) << c.b << " vs " << c.a;
    }
}

TEST(ZtPointTest, DefaultIsZeroAndArraySlotsAreZero)
{
    EXPECT_EQ(ZtPoint(0, 0, 0), ZtPoint());
    ZtDArray<ZtPoint> a;
    a.append(ZtPoint(1, 2, 3));
    // Growing from one slot to three keeps the first value and fills the new slots with zero
    // points.
    a.resize(3);
    EXPECT_EQ(ZtPoint(1, 2, 3), a[0]);
    EXPECT_EQ(ZtPoint(0, 0, 0), a[1]);
    EXPECT_EQ(ZtPoint(0, 0, 0), a[2]);
    EXPECT_FLOAT_EQ(5.0f, ZtPoint(3, 0, 4).length());
}

TEST(ZtPointTest, NormalizedDividesByLengthAndMayWriteIntoItself)
{
    ZtPoint out;
    // The length is 5, so 3 and -4 become 0.6 and -0.8.
    ZtPoint(3, 0, -4).normalized(out);
    expectPointNear(ZtPoint(0.6f, 0, -0.8f), out);

    ZtPoint p(0, 2, 0);
    // Works in place only if the length is taken before the first component is overwritten.
    p.normalized(p);
    EXPECT_EQ(ZtPoint(0, 1, 0), p);

    // No length test: a zero vector gives non-finite components.
    ZtPoint(0, 0, 0).normalized(out);
    // NaN compares unequal to itself, so an equality check could not be used. Callers that may
    // have a zero vector must test for it first.
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y) && std::isnan(out.z));
}

TEST(ZtPointTest, PrintsBracketedWithStreamFormat)
{
    std::ostringstream os;
    os << ZtPoint(1, 2.5f, -3);
    EXPECT_EQ("[ 1  2.5  -3 ]", os.str());

    std::ostringstream fixed;
    fixed.setf(std::ios::fixed);
    fixed.precision(2);
    fixed << ZtPoint(0.125f, 1, 0);
    // 0.125 is exact in binary and lies midway between 0.12 and 0.13; the tie goes to the even
    // digit.
    EXPECT_EQ("[ 0.12  1.00  0.00 ]", fixed.str());
}

TEST(ZtPointTest, CrossProductMayWriteIntoAnInput)
{
    const ZtPoint a(1, 2, 3), b(4, 5, 6);
    ZtPoint out;
    ZtCrossProduct(out, a, b);
    EXPECT_EQ(ZtPoint(-3, 6, -3), out);

    ZtPoint inA = a;
    // The inputs must be read before the output is written. If x were stored first, y would be
    // computed from -3 instead of 1 and come out as 3 * 4 + 3 * 6 = 30, not 6.
    ZtCrossProduct(inA, inA, b);
    EXPECT_EQ(ZtPoint(-3, 6, -3), inA);
    ZtPoint inB = b;
    ZtCrossProduct(inB, a, inB);
    EXPECT_EQ(ZtPoint(-3, 6, -3), inB);
}

TEST(ZtPointTest, TriangleNormal)
{
    struct Case { ZtPoint p, q, r, normal; };
    // The normal follows the right-hand rule for the order p, q, r: the first triangle runs
    // clockwise seen from +z and so faces -z. Without area the result is the zero vector, not NaN
    // as with normalized().
    const std::vector<Case> cases = {
        {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},      // other winding
        {{5, 0, 0}, {0, 0, 0}, {0, 7, 0}, {0, 0, -1}},      // unit length whatever the size
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},       // collinear
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},       // one point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << c.q << c.r);
        expectPointNear(c.normal, ZtTriangleNormal(c.p, c.q, c.r));
    }
}

TEST(ZtPointTest, PerpendicularAvoidsTheLargestAxis)
{
    struct Case { ZtPoint v, out; };
    // The result is the cross product of v with a coordinate axis that is not its largest
    // component, so it cannot vanish unless v is zero. For (1, 3, 0) the X axis gives (0, 0, -3).
    // It is not normalised.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 0}},
        {{2, 2, 1}, {2, -2, 0}},     // x and y tie: Z axis
        {{1, 3, 0}, {0, 0, -3}},     // y largest: X axis
        {{0, 1, 1}, {0, 1, -1}},     // y and z tie, y above x: X axis
        {{1, 1, 3}, {-3, 0, 1}},     // z largest: Y axis
        {{-4, 1, 2}, {1, 4, 0}},     // magnitudes decide, not signs
    };
    for (const Case& c : cases) {
        ZtPoint out;
        ZtPerpendicular(out, c.v);
        EXPECT_EQ(c.out, out) << c.v;
        EXPECT_FLOAT_EQ(0.0f, ZtDotProduct(out, c.v)) << c.v;
    }
    ZtPoint alias(1, 3, 0);
    ZtPerpendicular(alias, alias);
    EXPECT_EQ(ZtPoint(0, 0, -3), alias);
}

TEST(ZtPointTest, PointBoundsStartFromLargestFloats)
{
    float x0 = 1, x1 = 1, y0 = 1, y1 = 1, z0 = 1, z1 = 1;
    // Without points the start values remain, so each minimum lies above its maximum. A caller can
    // recognise an empty set by that.
    ZtPointBounds(x0, x1, y0, y1, z0, z1, ZtArray<ZtPoint>());
    EXPECT_EQ(3.4028235e38f, x0);
    EXPECT_EQ(-3.4028235e38f, x1);
    EXPECT_EQ(3.4028235e38f, y0);
    EXPECT_EQ(-3.4028235e38f, y1);
    EXPECT_EQ(3.4028235e38f, z0);
    EXPECT_EQ(-3.4028235e38f, z1);

    ZtPointBounds(x0, x1, y0, y1, z0, z1, pointArray({{1, -2, 3}, {-1, 5, 0}, {0, 0, 7}}));
    EXPECT_EQ(-1.0f, x0);
    EXPECT_EQ(1.0f, x1);
    EXPECT_EQ(-2.0f, y0);
    EXPECT_EQ(5.0f, y1);
    EXPECT_EQ(0.0f, z0);
    EXPECT_EQ(7.0f, z1);

    // A single point is both minimum and maximum.
    ZtPointBounds(x0, x1, y0, y1, z0, z1, pointArray({{2, 3, 4}}));
    EXPECT_EQ(2.0f, x0);
    EXPECT_EQ(2.0f, x1);
    EXPECT_EQ(4.0f, z0);
    EXPECT_EQ(4.0f, z1);
}

TEST(ZtPointTest, WeightedCentroidUsesOnlyAsManyWeightsAsPoints)
{
    ZtArray<float> weights;
    weights.setSize(3);
    weights[0] = 1;
    weights[1] = 3;
    weights[2] = 1000;   // beyond the points: not used
    ZtPoint out;
    // The sum is divided by the weights used: 3 * (4, 8, -4) / (1 + 3) = (3, 6, -3). Including the
    // third weight in the divisor would give almost zero.
    ZtWeightedCentroid(out, pointArray({{0, 0, 0}, {4, 8, -4}}), weights);
    EXPECT_EQ(ZtPoint(3, 6, -3), out);
}

TEST(ZtPointTest, SmoothPoints)
{
    struct Case { std::vector<float> in, out; };
    // The first two and last two points stay fixed, so fewer than five points do not change. A
    // lone 8 becomes 4, 2, 4: a point keeps a quarter of itself and takes half of each neighbour.
    // In 0, 1, 2, 3, 4 that alone would give 2.5 in the middle, so the farther points must count
    // negatively to restore 2.
    const std::vector<Case> cases = {
        {{1, 5}, {1, 5}},
        {{1, 5, -2}, {1, 5, -2}},
        {{1, 5, -2, 7}, {1, 5, -2, 7}},
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},              // evenly spaced: unchanged
        {{0, 0, 1, 0, 0}, {0, 0, 0.25f, 0, 0}},
        // Every inner point is computed from the old points, not from already smoothed ones.
        {{0, 0, 1, 0, 0, 0}, {0, 0, 0.25f, 0.5f, 0, 0}},
        {{0, 0, 0, 8, 0, 0, 0}, {0, 0, 4, 2, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<ZtPoint> in;
        // Different multiples per component would reveal one that is mixed up or left out.
        for (float v : c.in)
            in.push_back(ZtPoint(v, 2 * v, -v));
        ZtArray<ZtPoint> points = pointArray(in);
        ZtSmoothPoints(points);
        ASSERT_EQ(static_cast<int>(c.out.size()), points.count());
        for (size_t i = 0; i < c.out.size(); ++i) {
            const float v = c.out[i];
            expectPointNear(ZtPoint(v, 2 * v, -v), points[static_cast<int>(i)]);
        }
    }
}

TEST(ZtPointTest, MeshDataArraysCopyDeeply)
{
    EXPECT_EQ(48u, sizeof(ZtTMeshData));
    ZtArray<ZtTMeshData> meshes;
    meshes.setSize(2);
    meshes[0].points.append(ZtPoint(1, 2, 3));
    meshes[0].indices.append(7);
    meshes[1].indices.append(1);

    // Each element's inner arrays must be copied too. A bytewise copy would share their storage,
    // and the writes below would show up in the original.
    ZtArray<ZtTMeshData> copy(meshes);
    copy[0].points[0].x = 9;
    copy[0].indices[0] = 8;
    ASSERT_EQ(2, copy.count());
    EXPECT_EQ(1.0f, meshes[0].points[0].x);
    EXPECT_EQ(7, meshes[0].indices[0]);
    EXPECT_EQ(0, copy[1].points.count());
    EXPECT_EQ(1, copy[1].indices[0]);
}

TEST(ZtPoint2DTest, HoldsTwoFloatsInOrder)
{
    const ZtPoint2D p(1.5f, -2);
    EXPECT_EQ(1.5f, p.x);
    EXPECT_EQ(-2.0f, p.y);
    // No padding, so an array of these points can be read as a plain run of x, y pairs.
    EXPECT_EQ(2 * sizeof(float), sizeof(ZtPoint2D));
    EXPECT_EQ(0.0f, ZtPoint2D().x);
}
