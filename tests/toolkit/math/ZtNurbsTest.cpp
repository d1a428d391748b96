/*
 * Checks the evaluation of NURBS curves and surfaces from the knot span search up to
 * triangulation, together with their storage and the vector arithmetic. The helpers build small
 * shapes whose exact points are known: they set orders and counts, call allocate(), then fill in
 * homogeneous control points. Sampling evaluates a shape on a regular grid of (resolution + 1)
 * squared points with u running fastest, and a curve is sampled into the same kind of grid with
 * identical rows. Triangulation hands its samples to a callback, which gathers them in a vector
 * shared at file scope.
 */
#include "ZtNurbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// The block comes from malloc and is passed to allocate(), which stores the pointer itself instead
// of copying the knots. The caller must therefore not free it.
double* knotVector(const std::vector<double>& values)
{
    double* k = static_cast<double*>(std::malloc(values.size() * sizeof(double)));
    for (size_t i = 0; i < values.size(); ++i)
        k[i] = values[i];
    return k;
}

// A surface of the given orders and knots with rows of homogeneous control points.
void makeSurface(ZtNurbsSurface& s, long uOrder, long vOrder, const std::vector<double>& uKnots,
                 const std::vector<double>& vKnots,
                 const std::vector<std::vector<Point4> >& rows)
{
    // Orders and counts have to be set before allocate(), which sizes its storage from them. Rows
    // run along v and the entries within a row along u, so rows must hold at least one row, and
    // the first one fixes uCount for the rest.
    s.uOrder = uOrder;
    s.vOrder = vOrder;
    s.vCount = static_cast<long>(rows.size());
    s.uCount = static_cast<long>(rows[0].size());
    s.allocate(knotVector(uKnots), knotVector(vKnots));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t q = 0; q < rows[r].size(); ++q)
            s.rows[static_cast<int>(r)][static_cast<int>(q)] = rows[r][q];
}

// The corners are placed so that the surface point at (u, v) is (u, v, 0), which lets the tests
// read expected positions straight from the parameters.
void makeBilinearPatch(ZtNurbsSurface& s)
{
    makeSurface(s, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1},
                {{{0, 0, 0, 1}, {1, 0, 0, 1}}, {{0, 1, 0, 1}, {1, 1, 0, 1}}});
}

// The quarter of the unit circle from (1, 0) to (0, 1) as a rational quadratic.
void makeQuarterCircle(ZtNurbsCurve& c)
{
    // The middle weight is the cosine of half the arc's angle, cos 45°, which is what makes the
    // quadratic an exact circle.
    const double w = std::sqrt(0.5);
    c.order = 3;
    c.count = 3;
    c.allocate(knotVector({0, 0, 0, 1, 1, 1}));
    c.points[0] = {1, 0, 0, 1};
    c.points[1] = {w, w, 0, w};   // (1, 1, 0) with weight w, premultiplied
    c.points[2] = {0, 1, 0, 1};
}

TEST(ZtNurbsTest, FindKnotSpan)
{
    // Order 3, five control points: spans 2 to 4 over [0, 3].
    const double knots[] = {0, 0, 0, 1, 2, 3, 3, 3};
    struct Case
    {
        double t;
        long span;
    };
    // A span includes its lower knot and excludes its upper one: knots[3] is 1, so t = 1.0 already
    // belongs to span 3, while 1.999 is still below knots[4] and stays there.
    const Case cases[] = {
        {0.0, 2}, {0.5, 2}, {1.0, 3}, {1.999, 3}, {2.0, 4}, {2.5, 4},
        {3.0, 4},                                 // the range's end belongs to the last span
        {3.5, 4}, {-1.0, 2},                      // outside the range: the nearest span
        {std::numeric_limits<double>::quiet_NaN(), 4},
    };
    // The 4 is the index of the last control point, not their number, and the 3 is the order.
    for (const Case& c : cases)
        EXPECT_EQ(c.span, ZtFindKnotSpan(knots, 4, 3, c.t)) << "t = " << c.t;
}

TEST(ZtNurbsTest, BasisValuesAndDerivatives)
{
    // Quadratic Bézier knots: the Bernstein polynomials, highest index first.
    const double bezier[] = {0, 0, 0, 1, 1, 1};
    // At x = 0.25 the three values are 0.0625, 0.375 and 0.5625, and the derivatives 0.5, 1 and
    // -1.5.
    for (double x : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        double out[3], d[3];
        ZtBSplineBasis(2, bezier, 3, out, x);
        EXPECT_NEAR(x * x, out[0], 1e-15) << x;
        EXPECT_NEAR(2 * x * (1 - x), out[1], 1e-15) << x;
        EXPECT_NEAR((1 - x) * (1 - x), out[2], 1e-15) << x;
        ZtBSplineBasisDerivatives(2, bezier, 3, d, x);
        EXPECT_NEAR(2 * x, d[0], 1e-15) << x;
        EXPECT_NEAR(2 - 4 * x, d[1], 1e-15) << x;
        EXPECT_NEAR(-2 * (1 - x), d[2], 1e-15) << x;
    }

    // Over [0, 2] the derivatives come multiplied by the span width 2, which gives the
    // derivatives with respect to the unit parameter x/2.
    const double wide[] = {0, 0, 0, 2, 2, 2};
    // x = 1 is the unit parameter 0.5, where 2t, 2 - 4t and -2(1 - t) give 1, 0 and -1. Plain
    // derivatives by x would be half as large.
    double d[3];
    ZtBSplineBasisDerivatives(2, wide, 3, d, 1.0);
    EXPECT_NEAR(1.0, d[0], 1e-15);
    EXPECT_NEAR(0.0, d[1], 1e-15);
    EXPECT_NEAR(-1.0, d[2], 1e-15);

    // Cubic on non-uniform knots: a partition of unity whose derivatives sum to 0.
    const double cubic[] = {0, 0, 0, 0, 0.5, 2, 3, 3, 3, 3};
    // The values reach all three non-empty spans: 0.1 lies in span 3, 0.5 sits exactly on a knot
    // and opens span 4, 1.0 is inside that span, and 2.7 is in span 5.
    for (double x : {0.1, 0.5, 1.0, 2.7}) {
        long span = ZtFindKnotSpan(cubic, 5, 4, x);
        double out[4], der[4];
        ZtBSplineBasis(span, cubic, 4, out, x);
        ZtBSplineBasisDerivatives(span, cubic, 4, der, x);
        EXPECT_NEAR(1.0, out[0] + out[1] + out[2] + out[3], 1e-14) << x;
        EXPECT_NEAR(0.0, der[0] + der[1] + der[2] + der[3], 1e-14) << x;
        for (double b : out)
            EXPECT_GE(b, 0.0);
    }

    // Order 1: the one function is 1 and does not change.
    const double step[] = {0, 1};
    double one[1];
    ZtBSplineBasis(0, step, 1, one, 0.3);
    EXPECT_EQ(1.0, one[0]);
    ZtBSplineBasisDerivatives(0, step, 1, one, 0.3);
    EXPECT_EQ(0.0, one[0]);
}

TEST(ZtNurbsTest, BilinearPatchGrid)
{
    ZtNurbsSurface s;
    makeBilinearPatch(s);
    // Resolution counts the steps per direction, not the points: 2 steps give 3 points each way
    // and 9 samples.
    ZtSurfSampleGrid grid(s, 2);
    ASSERT_EQ(9, grid.samples.count());
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            const ZtSurfSample& p = grid.samples[j + i * 3];
            SCOPED_TRACE(testing::Message() << "u step " << j << ", v step " << i);
            EXPECT_DOUBLE_EQ(0.5 * j, p.u);
            EXPECT_DOUBLE_EQ(0.5 * i, p.v);
            EXPECT_DOUBLE_EQ(0.5 * j, p.x);
            EXPECT_DOUBLE_EQ(0.5 * i, p.y);
            EXPECT_DOUBLE_EQ(0.0, p.z);
            EXPECT_DOUBLE_EQ(0.0, p.nx);
            EXPECT_DOUBLE_EQ(0.0, p.ny);
            EXPECT_DOUBLE_EQ(1.0, p.nz);
            // The partial derivatives are (1, 0, 0) and (0, 1, 0), and their cross product (0, 0,
            // 1) has length 1.
            EXPECT_DOUBLE_EQ(1.0, p.normalLength);
        }
}

TEST(ZtNurbsTest, HomogeneousPointsAreDividedByTheirWeight)
{
    ZtNurbsSurface s;
    // Four equal control points make the surface a single point, (2, 2, 2) / 2 = (1, 1, 1), so
    // both derivatives must vanish. A forgotten division by the weight would show as 2.
    Point4 p = {2, 2, 2, 2};
    makeSurface(s, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}, {{p, p}, {p, p}});
    ZtSurfSample sample;
    ZtVector3d du, dv;
    s.evaluate(sample, &du, &dv, 0.3, 0.6);
    EXPECT_DOUBLE_EQ(1.0, sample.x);
    EXPECT_DOUBLE_EQ(1.0, sample.y);
    EXPECT_DOUBLE_EQ(1.0, sample.z);
    EXPECT_DOUBLE_EQ(0.0, du.length());
    EXPECT_DOUBLE_EQ(0.0, dv.length());
}

TEST(ZtNurbsTest, RationalCurveSamplesLieOnTheCircle)
{
    ZtNurbsCurve c;
    makeQuarterCircle(c);
    ZtCurveSamples samples;
    EXPECT_EQ(nullptr, samples.grid);
    ZtSampleNurbsCurve(samples, c, 8);
    ASSERT_NE(nullptr, samples.grid);
    EXPECT_EQ(8, samples.resolution);
    // The curve fills a square grid, 9 by 9 samples for resolution 8. The first 9 form row 0,
    // which the loop below walks.
    ASSERT_EQ(81, samples.grid->samples.count());
    for (int j = 0; j <= 8; ++j) {
        const ZtSurfSample& p = samples.grid->samples[j];
        EXPECT_NEAR(1.0, std::hypot(p.x, p.y), 1e-14) << j;
        EXPECT_DOUBLE_EQ(j / 8.0, p.u);
    }
    EXPECT_DOUBLE_EQ(1.0, samples.grid->samples[0].x);
    EXPECT_NEAR(1.0, samples.grid->samples[8].y, 1e-15);

    // The tangent, through the quotient rule: 2·w·(P1 − P0) at the start.
    ZtNurbsSurface s;
    const double w = std::sqrt(0.5);
    // A single row of order 1 is constant in v, which turns the curve into a surface that
    // evaluate() accepts.
    makeSurface(s, 3, 1, {0, 0, 0, 1, 1, 1}, {0, 1},
                {{{1, 0, 0, 1}, {w, w, 0, w}, {0, 1, 0, 1}}});
    ZtSurfSample sample;
    ZtVector3d du;
    // A null pointer skips the v derivative. At u = 0 the homogeneous derivative is 2(w - 1, w, 0,
    // w - 1), and the quotient rule removes 2(w - 1) from x, leaving (0, 2w), about (0, 1.414).
    s.evaluate(sample, &du, nullptr, 0.0, 0.0);
    EXPECT_NEAR(0.0, du.x, 1e-14);
    EXPECT_NEAR(2 * w, du.y, 1e-14);
    s.evaluate(sample, &du, nullptr, 0.4, 0.0);
    EXPECT_NEAR(0.0, du.x * sample.x + du.y * sample.y, 1e-14);   // perpendicular to the radius
}

TEST(ZtNurbsTest, CurveGridHasIdenticalRowsWithoutNormals)
{
    ZtNurbsCurve c;
    makeQuarterCircle(c);
    ZtCurveSamples samples;
    ZtSampleNurbsCurve(samples, c, 4);
    ZtSampleNurbsCurve(samples, c, 4);   // a second sampling replaces the grid
    ASSERT_EQ(25, samples.grid->samples.count());
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            const ZtSurfSample& first = samples.grid->samples[j];
            const ZtSurfSample& p = samples.grid->samples[j + 5 * i];
            // Exact equality is intended: a row must repeat the first bit for bit, not merely come
            // close to it.
            EXPECT_EQ(first.x, p.x);
            EXPECT_EQ(first.y, p.y);
            EXPECT_EQ(first.z, p.z);
            EXPECT_EQ(0.0, p.nx);
            EXPECT_EQ(0.0, p.ny);
            EXPECT_EQ(0.0, p.nz);
            EXPECT_EQ(0.0, p.normalLength);
            // Rows share their points but still carry their own v parameter.
            EXPECT_DOUBLE_EQ(i / 4.0, p.v);
        }
}

TEST(ZtNurbsTest, GridEndRoundedPastTheRangeStaysOnTheLastSpan)
{
    // 0.3 + (0.9 - 0.3)·1/1 rounds to just above 0.9; the last control point is still reached.
    ZtNurbsSurface s;
    makeSurface(s, 2, 2, {0.3, 0.3, 0.9, 0.9}, {0.3, 0.3, 0.9, 0.9},
                {{{0, 0, 0, 1}, {1, 0, 0, 1}}, {{0, 1, 0, 1}, {1, 1, 0, 1}}});
    // The test means something only if the rounding really overshoots, so it stops here if the sum
    // does not exceed 0.9.
    ASSERT_GT(0.3 + (0.9 - 0.3) * 1.0 / 1.0, 0.9);
    ZtSurfSampleGrid grid(s, 1);
    ASSERT_EQ(4, grid.samples.count());
    // With 2 samples per row, index 3 is u step 1, v step 1, the far corner. The tolerance leaves
    // room for the tiny overshoot in the parameter.
    EXPECT_NEAR(1.0, grid.samples[3].x, 1e-12);
    EXPECT_NEAR(1.0, grid.samples[3].y, 1e-12);
    EXPECT_NEAR(1.0, grid.samples[3].nz, 1e-12);
}

TEST(ZtNurbsTest, ResolutionBelowOneGivesNoSamples)
{
    ZtNurbsSurface s;
    makeBilinearPatch(s);
    ZtSurfSampleGrid grid(s, 0);
    EXPECT_EQ(0, grid.samples.count());
}

TEST(ZtNurbsTest, AllocateAndCopy)
{
    ZtNurbsSurface s;
    // A direction needs count + order knots: 3 + 2 = 5 in u and 2 + 2 = 4 in v.
    s.uCount = 3;
    s.vCount = 2;
    s.uOrder = 2;
    s.vOrder = 2;
    double* given = knotVector({0, 0, 0.5, 1, 1});
    // A null knot argument makes allocate() provide the array itself; the test then writes the v
    // knots.
    s.allocate(given, nullptr);
    EXPECT_EQ(given, s.uKnots);
    ASSERT_NE(nullptr, s.vKnots);
    for (int i = 0; i < 4; ++i)
        s.vKnots[i] = i < 2 ? 0.0 : 1.0;
    ASSERT_EQ(2, s.rows.count());
    ASSERT_EQ(3, s.rows[0].count());
    ASSERT_EQ(3, s.rows[1].count());
    s.rows[1][2] = {4, 5, 6, 1};

    ZtNurbsSurface copy;
    ZtCopyNurbsSurface(s, copy);
    EXPECT_EQ(3, copy.uCount);
    EXPECT_EQ(2, copy.vCount);
    EXPECT_EQ(2, copy.uOrder);
    EXPECT_EQ(2, copy.vOrder);
    // The copy needs knot arrays of its own. With shared pointers, the writes to the copy further
    // down would change the source, and freeing the knots of one surface would leave the other
    // with dangling pointers.
    ASSERT_NE(s.uKnots, copy.uKnots);
    ASSERT_NE(s.vKnots, copy.vKnots);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.uKnots[i], copy.uKnots[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.vKnots[i], copy.vKnots[i]);
    EXPECT_EQ(5.0, copy.rows[1][2].y);
    copy.rows[1][2].y = 9;
    copy.uKnots[2] = 0.25;
    EXPECT_EQ(5.0, s.rows[1][2].y);
    EXPECT_EQ(0.5, s.uKnots[2]);

    // The pointers are reset as well as freed, so a later reader sees null and not a stale
    // address.
    s.freeKnots();
    EXPECT_EQ(nullptr, s.uKnots);
    EXPECT_EQ(nullptr, s.vKnots);

    ZtNurbsCurve c;
    c.count = 4;
    c.order = 3;
    c.allocate(nullptr);
    ASSERT_NE(nullptr, c.knots);
    EXPECT_EQ(4, c.points.count());
}

TEST(ZtNurbsTest, KnotAllocationFailureEndsTheProcess)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on the oversized request before malloc can fail";
#else
    ZtNurbsCurve c;
    // About 2^58 knots of 8 bytes come to roughly 2^61 bytes. That still fits a 64-bit size, so
    // the product does not wrap to a small request, yet it is more than malloc can supply. The
    // shift relies on a 64-bit long.
    c.count = 1L << 58;
    c.order = 2;
    EXPECT_EXIT(c.allocate(nullptr), testing::ExitedWithCode(255), "Ran out of memory");
#endif
}

// The callback receives three samples and nothing that identifies its caller, so the results have
// to travel through this shared vector. A test must clear it before triangulating.
std::vector<ZtSurfSample> received;

void collect(const ZtSurfSample& a, const ZtSurfSample& b, const ZtSurfSample& c)
{
    received.push_back(a);
    received.push_back(b);
    received.push_back(c);
}

TEST(ZtNurbsTest, TriangulationPassesTwoTrianglesPerCell)
{
    ZtNurbsSurface s;
    makeBilinearPatch(s);
    received.clear();
    // No resolution is passed: the triangulation uses 20 steps per direction, giving 20 * 20 cells
    // of two triangles with three corners, 2400 samples.
    ZtTriangulateNurbsSurface(s, collect);
    ASSERT_EQ(static_cast<size_t>(20 * 20 * 2 * 3), received.size());
    // Cell (row 0, column 0): (S(0,0), S(1,1), S(1,0)) then (S(0,0), S(0,1), S(1,1)), where
    // S(a, b) is v step a and u step b.
    const double step = 1.0 / 20;
    // The pairs are (u, v), the reverse of the index order in S(a, b): S(1,0) is one step in v and
    // appears as {0, step}.
    const double expected[6][2] = {{0, 0}, {step, step}, {0, step}, {0, 0}, {step, 0}, {step, step}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(expected[k][0], received[static_cast<size_t>(k)].u, 1e-15) << k;
        EXPECT_NEAR(expected[k][1], received[static_cast<size_t>(k)].v, 1e-15) << k;
    }
    // The last triangle ends at the far corner.
    EXPECT_DOUBLE_EQ(1.0, received.back().x);
    EXPECT_DOUBLE_EQ(1.0, received.back().y);
}

TEST(ZtNurbsTest, VectorOperations)
{
    ZtVector3d zero = {0, 0, 0};
    // normalize() returns the length found beforehand. A zero vector has no direction, so both it
    // and setLength() must leave the zeros alone and not divide by zero.
    EXPECT_EQ(0.0, zero.normalize());
    EXPECT_EQ(0.0, zero.x);
    zero.setLength(3.0);
    EXPECT_EQ(0.0, zero.length());

    ZtVector3d v = {3, 4, 0};
    EXPECT_EQ(25.0, v.squaredLength());
    EXPECT_EQ(5.0, v.normalize());
    EXPECT_DOUBLE_EQ(0.6, v.x);
    EXPECT_DOUBLE_EQ(0.8, v.y);
    // Scaling (0.6, 0.8, 0) to length 10 gives (6, 8, 0), and negation then makes y -8.
    v.setLength(10.0);
    EXPECT_DOUBLE_EQ(6.0, v.x);
    v.negate();
    EXPECT_DOUBLE_EQ(-8.0, v.y);

    ZtVector3d a = {1, 2, 3}, b = {4, 6, 8}, out;
    // The argument is subtracted from the object, so x is 1 - 4 = -3.
    a.subtract(b, out);
    EXPECT_EQ(-3.0, out.x);
    EXPECT_EQ(-4.0, out.y);
    EXPECT_EQ(-5.0, out.z);
    a.add(b, out);
    EXPECT_EQ(11.0, out.z);
    a.multiply(b, out);
    EXPECT_EQ(12.0, out.y);
    // The dot product is 4 + 12 + 24, and the distance comes from the differences 3, 4 and 5: 9 +
    // 16 + 25 = 50.
    EXPECT_EQ(40.0, a.dot(b));
    EXPECT_DOUBLE_EQ(std::sqrt(50.0), a.distance(b));
    // The fraction runs from a toward b: 1 + 0.25 * 3 = 1.75 and 3 + 0.25 * 5 = 4.25.
    a.lerp(b, out, 0.25);
    EXPECT_DOUBLE_EQ(1.75, out.x);
    EXPECT_DOUBLE_EQ(4.25, out.z);

    ZtVector3d x = {1, 0, 0}, y = {0, 1, 0};
    x.cross(y, out);
    EXPECT_EQ(1.0, out.z);
    x.cross(y, x);   // the output may be an input
    EXPECT_EQ(0.0, x.x);
    // If cross() wrote x before reading its inputs, x.x would already be 0 when z is computed, and
    // z would come out as 0.
    EXPECT_EQ(1.0, x.z);

    // Both functions return separate heap blocks that the caller owns and releases with free(),
    // not delete.
    ZtVector3d* n = ZtNewVector3d(1, 2, 3);
    ZtVector3d* d = ZtDuplicateVector3d(*n);
    ASSERT_NE(nullptr, d);
    EXPECT_NE(n, d);
    EXPECT_EQ(3.0, d->z);
    std::free(n);
    std::free(d);

    ZtVector2d r;
    // The y components are ignored, hence the conspicuous 100s. The results are 1 * 2 + 3 * 0.5 =
    // 3.5 from x and 2 * 2 + 4 * 0.5 = 6 from z.
    ZtCombineXZ(ZtVector3d{1, 100, 2}, ZtVector3d{3, 100, 4}, r, 2.0, 0.5);
    EXPECT_EQ(3.5, r.x);
    EXPECT_EQ(6.0, r.y);
}

} // namespace
