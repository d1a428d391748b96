/*
 * Checks quaternion arithmetic, conversion to and from rotation matrices, and interpolation
 * between orientations, partly on hand-worked values and partly on random rotations. The random
 * tests draw a unit quaternion, build a matrix from it and compare the two routes to one result.
 * Each generator has a fixed seed, so a failing iteration can be repeated. Matrices act on row
 * vectors, which decides the order of factors wherever two rotations are combined.
 */
#include "ZtQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "MathTestSupport.h"
#include "ZtMatrix3.h"

namespace {

// Compares component by component with an inclusive bound, so a tolerance of 0 demands equal
// values. q and -q count as different here although they describe the same rotation; a caller that
// accepts either must test both signs.
bool near(const ZtQuaternion& a, const ZtQuaternion& b, float tolerance)
{
    return std::fabs(a.w - b.w) <= tolerance && std::fabs(a.x - b.x) <= tolerance &&
           std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

ZtQuaternion randomUnit(std::mt19937& rng)
{
    // Four independent normal values, scaled to unit length, favour no direction, so the rotations
    // are spread uniformly.
    std::normal_distribution<float> n;
    ZtQuaternion q(n(rng), n(rng), n(rng), n(rng));
    return q.scaled(1.0f / std::sqrt(q.dot(q)));
}

ZtMatrix3 randomRotation(std::mt19937& rng)
{
    return ZtMatrix3(randomUnit(rng));
}

} // namespace

// For failure messages only.
std::ostream& operator<<(std::ostream& os, const ZtQuaternion& q)
{
    return os << "(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
}

TEST(ZtQuaternionTest, WorkedValues)
{
    ZtQuaternion q(0, 0, 0, 0);
    // q starts with w = 0, so the 1 read back shows that the conversion wrote it. The identity
    // must come out exactly, hence no tolerance.
    ZtQuaternionFromRotation(ZtIdentityMatrix3, q);
    EXPECT_EQ(1.0f, q.w);
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);

    // A quaternion holds half the angle: a quarter turn about axis 3 gives w = z = cos(45°), about
    // 0.7071.
    ZtQuaternionFromRotation(elementary(3, kPi / 2), q);
    EXPECT_TRUE(near(ZtQuaternion(std::cos(kPi / 4), 0, 0, std::sin(kPi / 4)), q, 1e-6f)) << q;

    // Fixes the sense of rotation: a positive angle about z carries the x axis onto the y axis.
    const ZtPoint turned = ZtQuaternion(std::cos(kPi / 4), 0, 0, std::sin(kPi / 4)).rotate(ZtPoint(1, 0, 0));
    EXPECT_TRUE(turned.isClose(ZtPoint(0, 1, 0))) << turned;
}

TEST(ZtQuaternionTest, ArithmeticOperations)
{
    const ZtQuaternion a(1, 2, 3, 4), b(-2, 0.5f, 1, -1);
    EXPECT_FLOAT_EQ(-2 + 1 + 3 - 4, a.dot(b));
    const ZtQuaternion sum = a + b;
    // The components are small multiples of one half, which floats hold exactly, so these checks
    // can use a tolerance of 0.
    EXPECT_TRUE(near(ZtQuaternion(-1, 2.5f, 4, 3), sum, 0));
    EXPECT_TRUE(near(ZtQuaternion(-1, -2, -3, -4), -a, 0));
    EXPECT_TRUE(near(ZtQuaternion(2, 4, 6, 8), a.scaled(2), 0));
    EXPECT_TRUE(near(ZtQuaternion(1, -2, -3, -4), a.conjugate(), 0));
    // Hamilton product: i·j = k, j·i = -k.
    EXPECT_TRUE(near(ZtQuaternion(0, 0, 0, 1), ZtQuaternion(0, 1, 0, 0) * ZtQuaternion(0, 0, 1, 0), 0));
    EXPECT_TRUE(near(ZtQuaternion(0, 0, 0, -1), ZtQuaternion(0, 0, 1, 0) * ZtQuaternion(0, 1, 0, 0), 0));
    const ZtQuaternion p = a * b;
    // w = wa·wb − ua·ub; u = wa·ub + wb·ua + ua × ub
    EXPECT_FLOAT_EQ(-2 - (1 + 3 - 4), p.w);
    // For x this is wa·xb + wb·xa = 0.5 - 4, plus the cross term ya·zb - za·yb = -3 - 4, together
    // -10.5. The same pattern gives y = -1 and z = -8.5.
    EXPECT_FLOAT_EQ(0.5f - 4 + (3 * -1 - 4 * 1), p.x);
    EXPECT_FLOAT_EQ(1 - 6 + (4 * 0.5f - 2 * -1), p.y);
    EXPECT_FLOAT_EQ(-1 - 8 + (2 * 1 - 3 * 0.5f), p.z);
}

TEST(ZtQuaternionTest, MatrixConversionsAgree)
{
    std::mt19937 rng(2024);
    for (int n = 0; n < 500; ++n) {
        const ZtQuaternion q = randomUnit(rng);
        const ZtMatrix3 m(q);
        // The rows start at 9 so that an entry left unwritten by set would show up in the exact
        // comparison with the constructor's result.
        ZtMatrix3 viaSet(ZtPoint(9, 9, 9), ZtPoint(9, 9, 9), ZtPoint(9, 9, 9));
        viaSet.set(q);
        SCOPED_TRACE(testing::Message() << q);
        ASSERT_EQ(m, viaSet);
        ASSERT_TRUE(m.hasUnitRows());
        ASSERT_TRUE(m.hasOrthogonalRows());
        ASSERT_TRUE(m.hasPositiveDeterminant());

        // Back to a quaternion: the same up to sign.
        ZtQuaternion back;
        ZtQuaternionFromRotation(m, back);
        // Matrix entries are made of products of two components, so negating all four leaves the
        // matrix unchanged and the sign cannot be recovered.
        ASSERT_TRUE(near(q, back, 2e-5f) || near(-q, back, 2e-5f)) << back;

        // rotate is v·M.
        const ZtPoint v(0.3f, -1.2f, 2.0f);
        ZtPoint byMatrix;
        ZtTransformPoint(byMatrix, v, m);
        ASSERT_TRUE(q.rotate(v).isClose(byMatrix));

        // Under row vectors the product a·b turns by b first, then by a.
        const ZtQuaternion b = randomUnit(rng);
        ZtMatrix3 ba;
        ba.setProduct(ZtMatrix3(b), m);
        ASSERT_TRUE(near(ba, ZtMatrix3(q * b), 1e-5f));
    }
}

TEST(ZtQuaternionTest, SlerpTakesThePathAsGiven)
{
    const ZtQuaternion a(std::cos(0.2f), std::sin(0.2f), 0, 0);
    const ZtQuaternion b(std::cos(0.9f), 0, std::sin(0.9f), 0);
    ZtQuaternion out;
    // The usual slerp formula divides by the sine of the angle between the ends, which is 0 for
    // equal ends and for opposite ones. Both cases must return a itself, exactly.
    ZtSlerp(out, a, a, 0.3f);
    EXPECT_TRUE(near(a, out, 0));
    ZtSlerp(out, a, b, 0);
    EXPECT_TRUE(near(a, out, 1e-6f)) << out;
    ZtSlerp(out, a, b, 1);
    EXPECT_TRUE(near(b, out, 1e-6f)) << out;
    ZtSlerp(out, a, -a, 0.5f);   // d = -1: no turn to the short way, a itself
    EXPECT_TRUE(near(a, out, 0)) << out;

    // Half way about one axis: the half angle.
    const ZtQuaternion from(1, 0, 0, 0), to(std::cos(1.0f), 0, 0, std::sin(1.0f));
    ZtSlerp(out, from, to, 0.5f);
    EXPECT_TRUE(near(ZtQuaternion(std::cos(0.5f), 0, 0, std::sin(0.5f)), out, 1e-6f)) << out;
    // With the far sign the long way round is taken, not the mirrored short one.
    ZtSlerp(out, from, -to, 0.5f);
    // -to equals (cos(π - 1), 0, 0, -sin(π - 1)), so it lies π - 1 away from the start, turning
    // the other way about z. Half of that is about 1.07, against 0.5 on the short path.
    const float half = (kPi - 1.0f) / 2;
    EXPECT_TRUE(near(ZtQuaternion(std::cos(half), 0, 0, -std::sin(half)), out, 1e-5f)) << out;
}

TEST(ZtQuaternionTest, InterpolateRotationBetweenTwoKeys)
{
    ZtMatrix3 out;
    ZtMatrix3& returned = ZtInterpolateRotation(out, ZtIdentityMatrix3, elementary(3, kPi / 2), 0.5f);
    EXPECT_EQ(&out, &returned);
    EXPECT_TRUE(near(elementary(3, kPi / 4), out, 1e-5f)) << out;

    std::mt19937 rng(7);
    for (int n = 0; n < 100; ++n) {
        const ZtMatrix3 from = randomRotation(rng), to = randomRotation(rng);
        // Comparing matrices avoids the sign question, since q and -q give the same one.
        ZtInterpolateRotation(out, from, to, 0);
        ASSERT_TRUE(near(from, out, 1e-5f));
        ZtInterpolateRotation(out, from, to, 1);
        ASSERT_TRUE(near(to, out, 2e-4f)) << out << to;
    }
}

TEST(ZtQuaternionTest, InterpolateRotationThroughThreeKeys)
{
    std::mt19937 rng(8);
    for (int n = 0; n < 100; ++n) {
        ZtMatrix3 k1 = randomRotation(rng);
        // Keys within a quarter turn or so of the middle one, as successive keys are.
        ZtMatrix3 d0, d2, k0, k2;
        // The offset vectors have lengths of about 0.62 and 0.73, well under a quarter turn when
        // read as radians.
        ZtRotationFromVector(d0, ZtPoint(0.5f, -0.3f, 0.2f));
        ZtRotationFromVector(d2, ZtPoint(-0.1f, 0.6f, 0.4f));
        k0.setProduct(d0, k1);
        k2.setProduct(d2, k1);
        ZtMatrix3 out;
        // The key times 1, 2 and 4 are deliberately uneven in the call, and the last argument is
        // the time asked for. At a key's own time the result must be that key.
        ZtMatrix3& returned = ZtInterpolateRotation3(out, k0, k1, k2, 1, 2, 4, 2);
        ASSERT_EQ(&out, &returned);
        ASSERT_TRUE(near(k1, out, 1e-6f));
        ZtInterpolateRotation3(out, k0, k1, k2, 1, 2, 4, 1);
        ASSERT_TRUE(near(k0, out, 1e-5f));
        ZtInterpolateRotation3(out, k0, k1, k2, 1, 2, 4, 4);
        ASSERT_TRUE(near(k2, out, 1e-5f));
    }
    // One axis: angles follow the quadratic through (0, 0), (1, 0.1), (2, 0.4).
    ZtMatrix3 out;
    // The quadratic is 0.1·t², so t = 1.5 gives 0.225. Straight interpolation between the last two
    // keys would give 0.25 and fail.
    ZtInterpolateRotation3(out, ZtIdentityMatrix3, elementary(3, 0.1f), elementary(3, 0.4f), 0, 1, 2, 1.5f);
    EXPECT_TRUE(near(elementary(3, 0.225f), out, 1e-5f)) << out;
}

TEST(ZtQuaternionTest, QuadraticInterpolation)
{
    struct Case { float t0, y0, t1, y1, t2, y2, t, value; };
    for (const Case& c : std::vector<Case>{{0, 0, 1, 1, 2, 4, 1.5f, 2.25f},
                                           {0, 0, 1, 1, 2, 4, 0, 0},
                                           {0, 0, 1, 1, 2, 4, 2, 4},
                                           {-1, 3, 2, 3, 5, 3, 10, 3},        // constant
                                           {1, 2, 3, 6, 4, 8, 0, 0},          // a line
                                           {2, 1, 0, 5, 1, 2, 3, 2},          // times out of order: t² - 4t + 5
                                           {0, 1, 0.5f, 0.25f, 1, 0, 0.25f, 0.5625f}})
        EXPECT_NEAR(c.value, ZtQuadraticInterpolate(c.t0, c.y0, c.t1, c.y1, c.t2, c.y2, c.t), 1e-5f)
            << c.t0 << " " << c.t1 << " " << c.t2 << " at " << c.t;
}

TEST(ZtQuaternionTest, SampleTableComplement)
{
    // Entries are spaced evenly over t from 0 to 1, and the result is 1 minus the interpolated
    // entry. With four entries t = 0.5 falls at position 1.5, midway between 0.5 and 0.75, so the
    // sample is 0.625 and the result 0.375.
    const float two[2] = {0, 1};
    const float four[4] = {0, 0.5f, 0.75f, 1};
    const float one[1] = {0.25f};
    struct Case { const float* table; int n; float t, value; };
    for (const Case& c : std::vector<Case>{{two, 2, 0.25f, 0.75f},
                                           {two, 2, 1, 0},
                                           {two, 2, 0, 1},
                                           {four, 4, 0.5f, 1 - 0.625f},
                                           {four, 4, 1, 0},
                                           {one, 1, 0.5f, 0.75f},
                                           // Beyond the table's end the last value holds.
                                           {four, 4, 1.5f, 0},
                                           {four, 4, 7, 0}})
        EXPECT_FLOAT_EQ(c.value, ZtSampleTableComplement(c.table, c.n, c.t)) << c.n << " " << c.t;
}
