/*
 * Checks 3x3 matrices, their composition from and decomposition into Euler angles, the filter that
 * keeps successive Euler triples continuous, and rotation vectors. Points are rows multiplied from
 * the left, and an order (first, second, third) composes as R(third)·R(second)·R(first), with
 * angles stored by axis number rather than by position in the order. Expected matrices come from
 * small helpers that use plain element arithmetic, so results are compared with a separate
 * calculation. Random cases use fixed seeds and repeat from run to run. Tests that set the global
 * filter mode share a fixture that restores it.
 */
#include "ZtMatrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "MathTestSupport.h"
#include "ZtArray.h"
#include "ZtStr.h"

namespace {

// Uses element access alone, so it does not depend on the multiplication under test. The sum goes
// into a new matrix, which lets a caller assign the result to one of the operands, as compose
// does.
ZtMatrix3 product(const ZtMatrix3& a, const ZtMatrix3& b)
{
    ZtMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

ZtMatrix3 transposed(const ZtMatrix3& a)
{
    ZtMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[j][i];
    return r;
}

// R(third)·R(second)·R(first) with the angles stored by axis.
ZtMatrix3 compose(const ZtPoint& angles, const int order[3])
{
    // Axis numbers start at 1 and elements at 0, hence the - 1: order zxy reads angles[2] for its
    // first factor. In a repeated order the first and third factor read the same element.
    ZtMatrix3 m = elementary(order[0], angles[order[0] - 1]);
    m = product(elementary(order[1], angles[order[1] - 1]), m);
    return product(elementary(order[2], angles[order[2] - 1]), m);
}

ZtArray<int> intArray(std::vector<int> values)
{
    ZtArray<int> a;
    // The size is set first, because the loop assigns to elements that must already exist.
    a.setSize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        a[static_cast<int>(i)] = values[i];
    return a;
}

ZtArray<float> floatArray(std::vector<float> values)
{
    ZtArray<float> a;
    a.setSize(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        a[static_cast<int>(i)] = values[i];
    return a;
}

struct Order { int a[3]; const char* name; };
// The position in this list is the order code: a test below compares entry n with ZtEulerOrder(n),
// so entries must not be rearranged. The three cyclic orders come first, then the three reversed
// ones.
const std::vector<Order> kDistinctOrders = {
    {{1, 2, 3}, "xyz"}, {{2, 3, 1}, "yzx"}, {{3, 1, 2}, "zxy"},
    {{1, 3, 2}, "xzy"}, {{2, 1, 3}, "yxz"}, {{3, 2, 1}, "zyx"},
};
// First and third axis are equal, so a triple stored by axis has room for just one of the two
// outer angles.
const std::vector<Order> kRepeatedOrders = {
    {{1, 2, 1}, "xyx"}, {{1, 3, 1}, "xzx"}, {{2, 1, 2}, "yxy"},
    {{2, 3, 2}, "yzy"}, {{3, 1, 3}, "zxz"}, {{3, 2, 3}, "zyz"},
};

std::vector<Order> allOrders()
{
    std::vector<Order> all = kDistinctOrders;
    all.insert(all.end(), kRepeatedOrders.begin(), kRepeatedOrders.end());
    return all;
}

// The axis an order of three different axes leaves out, or the unused axis of a repeated one.
int unusedAxis(const int order[3])
{
    // The three axis numbers add up to 6, so xzx gives 6 - 1 - 3 = 2, the Y axis. Three different
    // axes give 0, which must not be turned into an index by subtracting 1.
    return order[0] == order[2] ? 6 - order[0] - order[1] : 0;
}

// Keeps the global filter mode of each test to itself.
class ZtEulerFilterTest : public testing::Test {
protected:
    void SetUp() override { saved_ = ZtEulerFilterMode(); }
    void TearDown() override { ZtSetEulerFilterMode(saved_); }
    int saved_ = 1;
};

} // namespace

TEST(ZtMatrix3Test, InitialFilterModeIsOne)
{
    // Depends on no earlier test leaving the mode changed, which is what the fixture's restore is
    // for.
    EXPECT_EQ(1, ZtEulerFilterMode());
}

TEST(ZtMatrix3Test, ElementaryRotationsTurnTheAxesOfTheConvention)
{
    struct Case { int axis; ZtPoint from, to; };
    const std::vector<Case> cases = {
        {1, {0, 1, 0}, {0, 0, 1}},   // Rx: Y towards Z
        {2, {0, 0, 1}, {1, 0, 0}},   // Ry: Z towards X
        {3, {1, 0, 0}, {0, 1, 0}},   // Rz: X towards Y
    };
    for (const Case& c : cases) {
        // A new matrix is the identity, so a single rotate call leaves the elementary rotation
        // itself.
        ZtMatrix3 m;
        if (c.axis == 1) m.rotateX(kPi / 2);
        if (c.axis == 2) m.rotateY(kPi / 2);
        if (c.axis == 3) m.rotateZ(kPi / 2);
        EXPECT_TRUE(near(elementary(c.axis, kPi / 2), m, 1e-6f)) << "axis " << c.axis;
        ZtPoint out;
        ZtTransformPoint(out, c.from, m);
        EXPECT_TRUE(out.isClose(c.to)) << "axis " << c.axis << ": " << out;
    }
}

TEST(ZtMatrix3Test, SetFromEulerWorkedValue)
{
    ZtMatrix3 m;
    // Rows are the images of the axes. A quarter turn about Z takes X to Y and Y to -X, which
    // gives the rows (0, 1, 0) and (-1, 0, 0).
    m.setFromEuler(ZtPoint(0, 0, kPi / 2), 1, 2, 3);
    EXPECT_TRUE(near(ZtMatrix3(ZtPoint(0, 1, 0), ZtPoint(-1, 0, 0), ZtPoint(0, 0, 1)), m, 1e-6f)) << m;
}

TEST(ZtMatrix3Test, SetFromEulerComposesThirdSecondFirstAsWritten)
{
    const ZtPoint angles(0.3f, -0.7f, 1.1f);
    for (const Order& o : allOrders()) {
        ZtMatrix3 m;
        m.setFromEuler(angles, o.a[0], o.a[1], o.a[2]);
        EXPECT_TRUE(near(compose(angles, o.a), m, 2e-6f)) << o.name;

        // The array form and the free function are held to exact equality with the three-number
        // form, not to a tolerance.
        ZtMatrix3 fromArrays;
        ZtMatrix3& returned = fromArrays.setFromEuler(floatArray({0.3f, -0.7f, 1.1f}),
                                                      intArray({o.a[0], o.a[1], o.a[2]}));
        EXPECT_EQ(&fromArrays, &returned);
        EXPECT_EQ(m, fromArrays) << o.name;
        EXPECT_EQ(m, ZtRotationFromEuler(angles, intArray({o.a[0], o.a[1], o.a[2]}))) << o.name;
    }
}

TEST(ZtMatrix3Test, EulerRoundTripForDistinctAxes)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> outer(-3.1f, 3.1f);
    // The middle angle stays inside ±π/2, about 1.5708, the range in which an order of three
    // different axes gives one triple per rotation. Beyond it the same rotation would come back
    // with other angles.
    std::uniform_real_distribution<float> middle(-1.55f, 1.55f);
    for (const Order& o : kDistinctOrders) {
        for (int n = 0; n < 300; ++n) {
            ZtPoint angles;
            angles[o.a[0] - 1] = outer(rng);
            angles[o.a[1] - 1] = middle(rng);
            angles[o.a[2] - 1] = outer(rng);
            const ZtMatrix3 m = compose(angles, o.a);
            ZtPoint back;
            ZtEulerFromRotation(back, o.a[0], o.a[1], o.a[2], m);
            SCOPED_TRACE(testing::Message() << o.name << " " << angles << " -> " << back);
            ASSERT_TRUE(near(m, compose(back, o.a), 5e-6f));
            // The middle angle comes back as it was; the outer ones up to whole turns (near the
            // poles they come from a sum or difference), while they are well conditioned.
            ASSERT_NEAR(angles[o.a[1] - 1], back[o.a[1] - 1], 1e-3f);
            // Close to a pole the two outer axes nearly line up and small errors move the outer
            // angles a lot, so they are compared below 1.3, about 74°.
            if (std::fabs(angles[o.a[1] - 1]) < 1.3f) {
                for (int k : {o.a[0] - 1, o.a[2] - 1}) {
                    // Counts the whole turns between result and input. For an input of 3.0 and a
                    // result of -3.28 it is -1, and taking that turn off brings the result back to
                    // about 3.0.
                    const float turns = std::round((back[k] - angles[k]) / (2 * kPi));
                    ASSERT_NEAR(angles[k], back[k] - turns * 2 * kPi, 1e-4f) << k;
                    // Below 0.78, just under 45°, the outer angles must come back without any
                    // whole turn of difference.
                    if (std::fabs(angles[o.a[1] - 1]) < 0.78f) {
                        ASSERT_EQ(0.0f, turns) << k;
                    }
                }
            }
        }
    }
}

TEST(ZtMatrix3Test, EulerNearThePolesReproducesTheMatrix)
{
    // Middle angle at and next to ±90°: the sum or difference branch is taken.
    const std::vector<float> middles = {kPi / 2, -kPi / 2, 1.5707f, -1.5707f, 0.8f, -0.8f, 0.7854f};
    for (const Order& o : kDistinctOrders) {
        for (float mid : middles) {
            ZtPoint angles;
            angles[o.a[0] - 1] = 0.4f;
            angles[o.a[1] - 1] = mid;
            angles[o.a[2] - 1] = -1.2f;
            const ZtMatrix3 m = compose(angles, o.a);
            ZtPoint back;
            ZtEulerFromRotation(back, o.a[0], o.a[1], o.a[2], m);
            // At a pole the matrix fixes just the sum or difference of the outer angles, so the
            // recomposed matrix is compared and not the angles 0.4 and -1.2.
            EXPECT_TRUE(near(m, compose(back, o.a), 5e-6f)) << o.name << " middle " << mid << " " << back;
        }
    }
}

TEST(ZtMatrix3Test, EulerExactPoleIsSplitEvenly)
{
    // A quarter turn about Y in whole numbers, so the pole is met without rounding. The 9s in the
    // output make an unwritten element visible.
    const ZtMatrix3 ry(ZtPoint(0, 0, -1), ZtPoint(0, 1, 0), ZtPoint(1, 0, 0));
    ZtPoint angles(9, 9, 9);
    ZtEulerFromRotation(angles, 1, 2, 3, ry);
    EXPECT_EQ(0.0f, angles.x);
    EXPECT_FLOAT_EQ(kPi / 2, angles.y);
    EXPECT_EQ(0.0f, angles.z);
}

TEST(ZtMatrix3Test, RepeatedOrderKeepsThirdAngleAndUnusedElement)
{
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> outer(-3.1f, 3.1f);
    // Stays clear of 0 and π, the poles of a repeated order, where the first and third turn share
    // one direction. The sign alternates below to cover negative middle angles too.
    std::uniform_real_distribution<float> middle(0.05f, 3.09f);
    for (const Order& o : kRepeatedOrders) {
        const int unused = unusedAxis(o.a);
        for (int n = 0; n < 200; ++n) {
            const float a1 = outer(rng), a2 = middle(rng) * (n % 2 ? 1.0f : -1.0f), a3 = outer(rng);
            // R(first, a3)·R(second, a2)·R(first, a1)
            const ZtMatrix3 m = product(elementary(o.a[0], a3),
                                        product(elementary(o.a[1], a2), elementary(o.a[0], a1)));
            ZtPoint back;
            // A marker: the decomposition must not write the element of the unused axis.
            back[unused - 1] = 42.0f;
            ZtEulerFromRotation(back, o.a[0], o.a[1], o.a[2], m);
            SCOPED_TRACE(testing::Message() << o.name << " " << a1 << " " << a2 << " " << a3 << " -> " << back);
            ASSERT_EQ(42.0f, back[unused - 1]);
            // What is left of M once the surviving third and second angles are taken off is a
            // turn about the first axis.
            const ZtMatrix3 rest = product(transposed(product(elementary(o.a[0], back[o.a[0] - 1]),
                                                              elementary(o.a[1], back[o.a[1] - 1]))),
                                           m);
            const int f = o.a[0] - 1;
            // f is the zero-based first axis and the other two follow cyclically. For X this is
            // atan2(rest[1][2], rest[1][1]), the sine and cosine in the row of the Y axis.
            const float theta1 = std::atan2(rest[(f + 1) % 3][(f + 2) % 3], rest[(f + 1) % 3][(f + 1) % 3]);
            ASSERT_TRUE(near(elementary(o.a[0], theta1), rest, 2e-5f)) << rest;
        }
        // With equal outer angles the stored triple recomposes to the matrix itself.
        const ZtMatrix3 same = product(elementary(o.a[0], 0.6f),
                                       product(elementary(o.a[1], 1.0f), elementary(o.a[0], 0.6f)));
        ZtPoint back;
        ZtEulerFromRotation(back, o.a[0], o.a[1], o.a[2], same);
        // setFromEuler reads the shared element for both outer factors, so recomposing works here
        // because both outer angles are 0.6; with different ones the first angle would be lost.
        ZtMatrix3 again;
        again.setFromEuler(back, o.a[0], o.a[1], o.a[2]);
        EXPECT_TRUE(near(same, again, 5e-6f)) << o.name << " " << back;
    }
}

TEST(ZtMatrix3Test, RepeatedOrderStoresThirdAngleInFirstAxis)
{
    // X Y X with first 0.2, middle 0.5, third -0.9: X receives -0.9, Z stays.
    const ZtMatrix3 m = product(elementary(1, -0.9f), product(elementary(2, 0.5f), elementary(1, 0.2f)));
    ZtPoint angles(7, 7, 7);
    ZtEulerFromRotation(angles, 1, 2, 1, m);
    EXPECT_NEAR(-0.9f, angles.x, 1e-5f);
    EXPECT_NEAR(0.5f, angles.y, 1e-5f);
    EXPECT_EQ(7.0f, angles.z);
}

TEST(ZtMatrix3Test, IdentityDecomposesToZeroInEveryOrder)
{
    for (const Order& o : allOrders()) {
        ZtPoint angles(5, 5, 5);
        ZtIdentityMatrix3.getEulerAngles(angles, intArray({o.a[0], o.a[1], o.a[2]}));
        for (int axis = 1; axis <= 3; ++axis) {
            // A repeated order leaves one element at its preset 5, for xyx that of Z.
            const bool used = axis == o.a[0] || axis == o.a[1] || axis == o.a[2];
            EXPECT_EQ(used ? 0.0f : 5.0f, angles[axis - 1]) << o.name << " axis " << axis;
        }
    }
}

TEST(ZtMatrix3Test, InvalidOrderLeavesAnglesAlone)
{
    const ZtMatrix3 m = elementary(1, 0.5f);
    // Equal neighbours, axis 0, axis 4 and a two-element order are all refused, and the preset 3s
    // must survive.
    for (std::vector<int> order : std::vector<std::vector<int>>{{1, 1, 2}, {0, 2, 3}, {1, 2, 4}, {1, 2}}) {
        ZtPoint angles(3, 3, 3);
        ZtEulerFromRotation(angles, intArray(order), m);
        EXPECT_EQ(ZtPoint(3, 3, 3), angles);
    }
}

TEST(ZtMatrix3Test, OrderCodesNamesAndParsing)
{
    for (int code = 0; code < 6; ++code) {
        const ZtArray<int> order = ZtEulerOrder(code);
        ASSERT_EQ(3, order.count());
        EXPECT_EQ(kDistinctOrders[code].a[0], order[0]);
        EXPECT_EQ(kDistinctOrders[code].a[1], order[1]);
        EXPECT_EQ(kDistinctOrders[code].a[2], order[2]);
        // Turning a code into an order and back must give the same code for 0 to 5.
        EXPECT_EQ(code, ZtEulerOrderIndex(order));
        EXPECT_STREQ(kDistinctOrders[code].name, ZtEulerOrderName(code).chars());
    }
    EXPECT_EQ(0, ZtEulerOrder(6).count());
    EXPECT_EQ(0, ZtEulerOrder(-1).count());
    EXPECT_TRUE(ZtEulerOrderName(6).isNull());
    EXPECT_TRUE(ZtEulerOrderName(-1).isNull());

    struct IndexCase { std::vector<int> order; int code; };
    // An array that is no valid order gives 5, which is also the code of zyx, so a result of 5
    // does not prove that the input was valid.
    for (const IndexCase& c : std::vector<IndexCase>{
             {{1, 1, 2}, 5}, {{1, 2, 1}, 5}, {{1, 2}, 5}, {{}, 5}, {{1, 2, 3, 1}, 5}, {{3, 1, 2}, 2}})
        EXPECT_EQ(c.code, ZtEulerOrderIndex(intArray(c.order)));

    struct ParseCase { const char* name; bool ok; int code; };
    // Letter case may be mixed, but the length and the letters must match exactly. The preset -7
    // shows that a failed parse leaves the code alone.
    for (const ParseCase& c : std::vector<ParseCase>{{"ZYX", true, 5},
                                                     {"xyz", true, 0},
                                                     {"yZx", true, 1},
                                                     {"XzY", true, 3},
                                                     {"xyzw", false, -7},
                                                     {"xy", false, -7},
                                                     {"", false, -7},
                                                     {" xyz", false, -7},
                                                     {"xyx", false, -7}}) {
        int code = -7;
        EXPECT_EQ(c.ok, ZtParseEulerOrder(code, ZtStr(c.name))) << c.name;
        EXPECT_EQ(c.code, code) << c.name;
    }
    int code = -7;
    EXPECT_FALSE(ZtParseEulerOrder(code, ZtStr()));
    EXPECT_EQ(-7, code);
}

TEST_F(ZtEulerFilterTest, WrapsALastAngleNearAFullTurnInBothModes)
{
    const float prev[3] = {0, 0, 0};
    const float cur[3] = {0.1f, 0.2f, 6.2f};
    const int order[3] = {1, 2, 3};
    // 6.2 is more than a half turn from the previous 0, so one turn comes off: 6.2 - 6.2832 =
    // -0.0832. The other two angles are close enough to stay.
    for (int mode : {0, 1}) {
        float out[3] = {9, 9, 9};
        ZtMakeEulerContinuous(out, prev, cur, order, mode);
        EXPECT_NEAR(0.1f, out[0], 1e-6f) << mode;
        EXPECT_NEAR(0.2f, out[1], 1e-6f) << mode;
        EXPECT_NEAR(6.2f - 2 * kPi, out[2], 1e-6f) << mode;
    }
}

TEST_F(ZtEulerFilterTest, FlipModeSwitchesToTheOtherBranchBeforeWrapping)
{
    const float prev[3] = {0, 0, 0};
    const float cur[3] = {0.1f, 2.0f, 0.3f};
    const int order[3] = {1, 2, 3};
    float out[3];
    // The other branch adds π to both outer angles and replaces the middle one by π minus itself,
    // so 2.0 becomes 1.1416. The outer 3.2416 and 3.4416 then wrap to -3.0416 and -2.8416, which
    // is why switching has to come before wrapping.
    ZtMakeEulerContinuous(out, prev, cur, order, 1);
    EXPECT_NEAR(0.1f + kPi - 2 * kPi, out[0], 1e-5f);
    EXPECT_NEAR(kPi - 2.0f, out[1], 1e-5f);
    EXPECT_NEAR(0.3f + kPi - 2 * kPi, out[2], 1e-5f);
}

TEST_F(ZtEulerFilterTest, GlobalModeAndArrayForms)
{
    const float prev[3] = {0, 0, 0};
    const float cur[3] = {0.1f, 2.0f, 0.3f};
    const int order[3] = {1, 2, 3};
    for (int mode : {0, 1}) {
        float explicitMode[3];
        ZtMakeEulerContinuous(explicitMode, prev, cur, order, mode);
        // The forms without a mode argument read the global mode, so it is set before they run;
        // the call with an explicit mode supplies the reference.
        ZtSetEulerFilterMode(mode);
        EXPECT_EQ(mode, ZtEulerFilterMode());
        float global[3];
        ZtMakeEulerContinuous(global, prev, cur, order);
        ZtArray<float> out = floatArray({9, 9, 9});
        ZtMakeEulerContinuous(out, floatArray({0, 0, 0}), floatArray({0.1f, 2.0f, 0.3f}), intArray({1, 2, 3}));
        ZtArray<float> positional = floatArray({9, 9, 9});
        // Without an order argument the result must equal that of the order 1, 2, 3.
        ZtMakeEulerContinuous(positional, floatArray({0, 0, 0}), floatArray({0.1f, 2.0f, 0.3f}));
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(explicitMode[n], global[n]) << mode;
            EXPECT_EQ(explicitMode[n], out[n]) << mode;
            EXPECT_EQ(explicitMode[n], positional[n]) << mode;
        }
    }
    // Modes 0 and 1 differ here: the nearest triple keeps the current branch.
    float nearest[3], flipped[3];
    // The flipped triple is about (-3.04, 1.14, -2.84), as a whole farther from zero than (0.1,
    // 2.0, 0.3), so mode 0 keeps the middle at 2.0.
    ZtMakeEulerContinuous(nearest, prev, cur, order, 0);
    ZtMakeEulerContinuous(flipped, prev, cur, order, 1);
    EXPECT_NEAR(2.0f, nearest[1], 1e-6f);
    EXPECT_NEAR(kPi - 2.0f, flipped[1], 1e-5f);
}

TEST_F(ZtEulerFilterTest, OrderArrangesAnglesByPosition)
{
    // Order Z X Y: the middle angle is the X element. With previous middle 0 and current
    // middle 2.0 mode 1 takes the other branch, which shows the arrangement.
    const float prev[3] = {0, 0, 0};
    const float cur[3] = {2.0f, 0.3f, 0.1f};   // x (middle), y (third), z (first)
    const int order[3] = {3, 1, 2};
    float out[3];
    ZtMakeEulerContinuous(out, prev, cur, order, 1);
    EXPECT_NEAR(kPi - 2.0f, out[0], 1e-5f);
    // The outer angles 0.3 + π and 0.1 + π each lose one turn, which leaves 0.3 - π and 0.1 - π.
    EXPECT_NEAR(0.3f - kPi, out[1], 1e-5f);
    EXPECT_NEAR(0.1f - kPi, out[2], 1e-5f);
}

TEST_F(ZtEulerFilterTest, OtherModes)
{
    const float prev[3] = {0, 0, 0};
    const float cur[3] = {0.1f, 2.0f, 6.3f};
    float out[3] = {9, 9, 9};
    const int order[3] = {1, 2, 3};
    // Mode 2 neither switches nor wraps: 6.3 comes through although it is more than a full turn
    // from 0.
    ZtMakeEulerContinuous(out, prev, cur, order, 2);
    EXPECT_EQ(0.1f, out[0]);
    EXPECT_EQ(2.0f, out[1]);
    EXPECT_EQ(6.3f, out[2]);

    // Without an order the output is left untouched.
    ZtSetEulerFilterMode(2);
    ZtArray<float> positional = floatArray({9, 9, 9});
    ZtMakeEulerContinuous(positional, floatArray({0, 0, 0}), floatArray({0.1f, 2.0f, 6.3f}));
    EXPECT_EQ(9.0f, positional[0]);
    EXPECT_EQ(9.0f, positional[1]);
    EXPECT_EQ(9.0f, positional[2]);
}

TEST_F(ZtEulerFilterTest, FilteredTriplesKeepTheRotation)
{
    std::mt19937 rng(4242);
    // Two angles from this range can be up to 12 apart, so closing the gap may take two whole
    // turns.
    std::uniform_real_distribution<float> angle(-6.0f, 6.0f);
    for (const Order& o : allOrders()) {
        const bool repeated = o.a[0] == o.a[2];
        for (int mode : {0, 1}) {
            for (int n = 0; n < 200; ++n) {
                float prev[3] = {angle(rng), angle(rng), angle(rng)};
                float cur[3] = {angle(rng), angle(rng), angle(rng)};
                const int unused = unusedAxis(o.a);
                if (repeated)
                    cur[unused - 1] = prev[unused - 1] = 0.0f;
                // Starts as a copy of cur because a repeated order leaves the unused element
                // unwritten, and the point built from out below reads all three.
                float out[3] = {cur[0], cur[1], cur[2]};
                ZtMakeEulerContinuous(out, prev, cur, o.a, mode);
                const ZtPoint c(cur[0], cur[1], cur[2]), r(out[0], out[1], out[2]);
                SCOPED_TRACE(testing::Message() << o.name << " mode " << mode << " " << c << " -> " << r);
                // Whichever triple the filter picks, it must still describe the rotation of cur.
                ASSERT_TRUE(near(compose(c, o.a), compose(r, o.a), 2e-5f));
                // Each chosen angle lies within a half turn of the previous one.
                for (int k = 0; k < 3; ++k) {
                    if (!(repeated && k == unused - 1)) {
                        ASSERT_LE(std::fabs(out[k] - prev[k]), kPi + 1e-4f) << k;
                    }
                }
            }
        }
    }
}

TEST_F(ZtEulerFilterTest, OtherBranchIsRecognisedForEveryOrder)
{
    // current is the same rotation as the continuous triple, written on the other branch;
    // both modes bring it back next to previous.
    for (const Order& o : allOrders()) {
        const bool repeated = o.a[0] == o.a[2];
        float want[3] = {0, 0, 0};
        want[o.a[0] - 1] = 0.2f;
        want[o.a[1] - 1] = 0.3f;
        // First and third share one element in a repeated order, so both have to be 0.2 there.
        want[o.a[2] - 1] = repeated ? 0.2f : -0.4f;
        float cur[3] = {want[0], want[1], want[2]};
        cur[o.a[0] - 1] += kPi;
        // The other branch of a repeated order negates the middle angle, 0.3 to -0.3; with three
        // different axes it becomes π - 0.3, about 2.8416.
        cur[o.a[1] - 1] = repeated ? -0.3f : kPi - 0.3f;
        // Moves by -π in effect, one turn away from +π and the same rotation: -0.4 becomes about
        // -3.5416.
        cur[o.a[2] - 1] = want[o.a[2] - 1] + kPi - 2 * kPi;
        if (repeated)
            cur[o.a[0] - 1] = cur[o.a[2] - 1];
        // A small offset, so prev points to the right branch without being the answer itself.
        const float prev[3] = {want[0] + 0.01f, want[1] - 0.01f, want[2] + 0.01f};
        // Guards the setup: unless both triples describe one rotation, the filter results below
        // mean nothing.
        ASSERT_TRUE(near(compose(ZtPoint(want[0], want[1], want[2]), o.a),
                         compose(ZtPoint(cur[0], cur[1], cur[2]), o.a), 1e-5f)) << o.name;
        for (int mode : {0, 1}) {
            float out[3] = {cur[0], cur[1], cur[2]};
            ZtMakeEulerContinuous(out, prev, cur, o.a, mode);
            for (int axis = 1; axis <= 3; ++axis) {
                if (axis == o.a[0] || axis == o.a[1] || axis == o.a[2]) {
                    EXPECT_NEAR(want[axis - 1], out[axis - 1], 1e-5f)
                        << o.name << " mode " << mode << " axis " << axis;
                }
            }
        }
    }
}

TEST_F(ZtEulerFilterTest, RepeatedOrderLeavesUnusedOutputElement)
{
    const float prev[3] = {0.1f, 0.2f, 0.3f};
    const float cur[3] = {0.15f, 0.25f, 0.35f};
    const int order[3] = {3, 1, 3};   // Z X Z: Y unused
    float out[3] = {8, 8, 8};
    // Both used angles are 0.05 from the previous ones, so they pass unchanged, and the marker 8
    // shows whether the Y element was written.
    ZtMakeEulerContinuous(out, prev, cur, order, 1);
    EXPECT_EQ(8.0f, out[1]);
    EXPECT_NEAR(0.15f, out[0], 1e-6f);
    EXPECT_NEAR(0.35f, out[2], 1e-6f);
}

TEST(ZtMatrix3Test, HalfTurnSideAndWrapping)
{
    struct SideCase { float x; int side; };
    // The side follows the sign of the cosine: 5.0 lies past 3π/2, about 4.712, and gives 1, while
    // -4.0 lies between -3π/2 and -π/2 and gives -1. The floats nearest ±π/2 must give 0, neither
    // side.
    for (const SideCase& c : std::vector<SideCase>{{0.0f, 1},
                                                   {2.0f, -1},
                                                   {-2.0f, -1},
                                                   {1.5707964f, 0},
                                                   {-1.5707964f, 0},
                                                   {1.5f, 1},
                                                   {kPi, -1},
                                                   {2 * kPi + 0.1f, 1},
                                                   {5.0f, 1},
                                                   {-4.0f, -1}})
        EXPECT_EQ(c.side, ZtHalfTurnSide(c.x)) << c.x;

    struct WrapCase { float reference, a, result; };
    // Whole turns are added until the angle is within a half turn of the reference. For reference
    // 10 and angle 0, one turn gives 6.283, still 3.717 away, and two give 12.566, which is 2.566
    // away.
    for (const WrapCase& c : std::vector<WrapCase>{{0, 6.2f, 6.2f - 2 * kPi},
                                                   {0, -7.0f, -7.0f + 2 * kPi},
                                                   {10, 0, 4 * kPi},
                                                   {0, 3.0f, 3.0f},
                                                   {0, -3.0f, -3.0f},
                                                   {1, 4.0f, 4.0f}})
        EXPECT_NEAR(c.result, ZtWrapNear(c.reference, c.a), 1e-5f) << c.reference << " " << c.a;
}

TEST_F(ZtEulerFilterTest, NonFiniteAnglesDoNotHang)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Infinities and NaN must come back as they are. At 1e20 neighbouring floats are much farther
    // apart than one turn, so taking off turns one by one would change nothing and would not end.
    EXPECT_EQ(inf, ZtWrapNear(0, inf));
    EXPECT_EQ(-inf, ZtWrapNear(0, -inf));
    EXPECT_TRUE(std::isnan(ZtWrapNear(0, std::nanf(""))));
    EXPECT_EQ(1e20f, ZtWrapNear(0, 1e20f));
    const float prev[3] = {0, 0, 0};
    const float cur[3] = {inf, 0.5f, -inf};
    const int order[3] = {1, 2, 3};
    float out[3];
    ZtMakeEulerContinuous(out, prev, cur, order, 0);
    EXPECT_NEAR(0.5f, out[1], 1e-6f);
}

TEST(ZtMatrix3Test, AngleFromSineAndAtan2)
{
    struct Case { float s, c, angle; };
    // The sine is limited to ±1, so 2 counts as 1 and gives π/2. A negative second argument
    // selects the other angle with that sine, π - asin(s): for -2 this is π + π/2. Zero counts as
    // positive.
    for (const Case& k : std::vector<Case>{{0.5f, 1, kPi / 6},
                                           {0.5f, -1, kPi - kPi / 6},
                                           {2.0f, 1, kPi / 2},
                                           {-2.0f, -1, kPi + kPi / 2},
                                           {0.0f, 0, 0}})
        EXPECT_NEAR(k.angle, ZtAngleFromSine(k.s, k.c), 1e-6f) << k.s << " " << k.c;
    float out = 0;
    // The result is both returned and stored in the first argument. The coordinates follow as y,
    // then x, so (1, -1) is 135°.
    EXPECT_FLOAT_EQ(3 * kPi / 4, ZtAtan2(out, 1, -1));
    EXPECT_FLOAT_EQ(3 * kPi / 4, out);
}

TEST(ZtMatrix3Test, RotationVectors)
{
    ZtPoint v(1, 1, 1);
    ZtRotationVector(ZtIdentityMatrix3, v);
    EXPECT_EQ(ZtPoint(0, 0, 0), v);
    // Filled with 5s, so the identity for a zero vector has to be written by the call.
    ZtMatrix3 m(ZtPoint(5, 5, 5), ZtPoint(5, 5, 5), ZtPoint(5, 5, 5));
    ZtRotationFromVector(m, ZtPoint(0, 0, 0));
    EXPECT_EQ(ZtIdentityMatrix3, m);
    // The vector lies along the axis and its length is the angle in radians.
    ZtRotationVector(elementary(3, kPi / 2), v);
    EXPECT_TRUE(v.isClose(ZtPoint(0, 0, kPi / 2))) << v;
    ZtRotationFromVector(m, ZtPoint(0, 0, 0.7f));
    EXPECT_TRUE(near(elementary(3, 0.7f), m, 1e-6f));
    // Small turns take the short path: twice the vector part.
    ZtRotationVector(elementary(1, 0.0005f), v);
    EXPECT_NEAR(0.0005f, v.x, 1e-7f);

    std::mt19937 rng(99);
    std::uniform_real_distribution<float> component(-1.8f, 1.8f);
    for (int n = 0; n < 500; ++n) {
        const ZtPoint r(component(rng), component(rng), component(rng));
        // Components up to 1.8 allow lengths up to about 3.118. Close to π a turn about r and one
        // about -r nearly coincide, so the vector could come back reversed; such samples are left
        // out.
        if (r.length() >= 3.1f)
            continue;
        ZtRotationFromVector(m, r);
        SCOPED_TRACE(testing::Message() << r);
        // v·M turns about the axis: the axis stays, a perpendicular turns by |r|.
        ZtPoint axis = r;
        axis.transform(m);
        ASSERT_TRUE(axis.isClose(r));
        ZtPoint perp, turned;
        ZtPerpendicular(perp, r);
        // With unit length, the dot product of the vector and its image is the cosine of the turn.
        perp = perp * (1.0f / perp.length());
        ZtTransformPoint(turned, perp, m);
        ASSERT_NEAR(std::cos(r.length()), ZtDotProduct(perp, turned), 1e-5f);
        ZtPoint back;
        ZtRotationVector(m, back);
        ASSERT_TRUE(back.isClose(r)) << back;
    }
}

TEST(ZtMatrix3Test, ArithmeticReadsInputsBeforeWriting)
{
    // The determinant is 1·(0 - 24) - 2·(0 - 20) + 3·(0 - 5) = 1, so the matrix has an inverse.
    const ZtMatrix3 a(ZtPoint(1, 2, 3), ZtPoint(0, 1, 4), ZtPoint(5, 6, 0));
    const ZtMatrix3 b = elementary(2, 0.4f);
    ZtMatrix3 m = a;
    // The target is also an operand, here on the left and below on the right. Writing elements
    // while still reading them would mix new values into the sums.
    m.setProduct(m, b);
    EXPECT_TRUE(near(product(a, b), m, 1e-6f));
    m = b;
    m.setProduct(a, m);
    EXPECT_TRUE(near(product(a, b), m, 1e-6f));
    m = a;
    m.setTranspose(m);
    EXPECT_EQ(transposed(a), m);
    m = a;
    ZtTransposeMatrix3(m, m);
    EXPECT_EQ(transposed(a), m);
    m = a;
    EXPECT_EQ(transposed(a), m.transpose());

    EXPECT_FLOAT_EQ(1.0f, a.determinant());
    m.setInverse(a);
    EXPECT_TRUE(near(ZtIdentityMatrix3, product(a, m), 1e-5f)) << m;
    m = a;
    m.setInverse(m);
    EXPECT_TRUE(near(ZtIdentityMatrix3, product(m, a), 1e-5f));

    m = a;
    m *= 2;
    EXPECT_EQ(ZtMatrix3(ZtPoint(2, 4, 6), ZtPoint(0, 2, 8), ZtPoint(10, 12, 0)), m);
    // A scalar goes to all nine elements, not just the diagonal: row (0, 1, 4) becomes (1, 2, 5).
    // Taking a off again leaves a matrix of ones, and adding a and subtracting 1 returns to a.
    m.setSum(a, 1);
    EXPECT_EQ(ZtMatrix3(ZtPoint(2, 3, 4), ZtPoint(1, 2, 5), ZtPoint(6, 7, 1)), m);
    m.setDifference(m, a);
    EXPECT_EQ(ZtMatrix3(ZtPoint(1, 1, 1), ZtPoint(1, 1, 1), ZtPoint(1, 1, 1)), m);
    m += a;
    m.setDifference(m, 1);
    EXPECT_EQ(a, m);
    // setDiagonal keeps the other six elements, while makeIdentity(3) sets them to 0.
    m.setDiagonal(7);
    EXPECT_EQ(ZtMatrix3(ZtPoint(7, 2, 3), ZtPoint(0, 7, 4), ZtPoint(5, 6, 7)), m);
    EXPECT_EQ(ZtMatrix3(ZtPoint(3, 0, 0), ZtPoint(0, 3, 0), ZtPoint(0, 0, 3)), m.makeIdentity(3));
    EXPECT_EQ(ZtIdentityMatrix3, ZtMatrix3());
}

TEST(ZtMatrix3Test, RotateAndPostRotateMultiplyOnEachSide)
{
    const ZtMatrix3 a(ZtPoint(1, 2, 3), ZtPoint(0, 1, 4), ZtPoint(5, 6, 0));
    const float angle = 0.35f;
    for (int axis = 1; axis <= 3; ++axis) {
        // rotate puts the elementary rotation on the left and postRotate on the right. With row
        // vectors the left factor acts first, so the two must not be swapped.
        ZtMatrix3 pre = a, post = a;
        if (axis == 1) { pre.rotateX(angle); post.postRotateX(angle); }
        if (axis == 2) { pre.rotateY(angle); post.postRotateY(angle); }
        if (axis == 3) { pre.rotateZ(angle); post.postRotateZ(angle); }
        EXPECT_TRUE(near(product(elementary(axis, angle), a), pre, 1e-5f)) << axis;
        EXPECT_TRUE(near(product(a, elementary(axis, angle)), post, 1e-5f)) << axis;
    }
    ZtMatrix3 scaled = a;
    // Scaling from the right multiplies the columns by 2, 3 and 4: row (1, 2, 3) becomes (2, 6,
    // 12).
    scaled.postScale(2, 3, 4);
    EXPECT_EQ(ZtMatrix3(ZtPoint(2, 6, 12), ZtPoint(0, 3, 16), ZtPoint(10, 18, 0)), scaled);
}

TEST(ZtMatrix3Test, ScaleAlongScalesTheComponentAlongTheVector)
{
    ZtMatrix3 m;
    // The direction of the vector is the scaling axis and its length the factor, so this doubles x
    // and leaves y and z.
    m.scaleAlong(ZtPoint(2, 0, 0));
    EXPECT_TRUE(near(ZtMatrix3(ZtPoint(2, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1)), m, 1e-6f));
    m.setIdentity();
    m.scaleAlong(ZtPoint(0, 0.6f, 0.8f));   // unit vector: no change
    EXPECT_TRUE(near(ZtIdentityMatrix3, m, 1e-6f));
    m.setIdentity();
    m.scaleAlong(ZtPoint(0, 3, 3));          // length 3√2 along (0, 1, 1)/√2
    ZtPoint along(0, 1, 1), across(0, 1, -1), x(1, 0, 0);
    // Along the vector each component grows from 1 to 3√2, about 4.243; the two directions
    // perpendicular to it must stay as they are.
    along.transform(m);
    across.transform(m);
    x.transform(m);
    EXPECT_TRUE(along.isClose(ZtPoint(0, 3 * std::sqrt(2.0f), 3 * std::sqrt(2.0f)))) << along;
    EXPECT_TRUE(across.isClose(ZtPoint(0, 1, -1))) << across;
    EXPECT_TRUE(x.isClose(ZtPoint(1, 0, 0))) << x;
}

TEST(ZtMatrix3Test, Predicates)
{
    // The two rows bracket the tolerance: a length of 1.00009 still counts as one, 1.0001 no
    // longer does.
    const ZtMatrix3 unitRow(ZtPoint(1.00009f, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1));
    const ZtMatrix3 longRow(ZtPoint(1.0001f, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1));
    EXPECT_TRUE(unitRow.hasUnitRows());
    EXPECT_FALSE(longRow.hasUnitRows());

    ZtMatrix3 zero(ZtPoint(0, 0, 0), ZtPoint(0, 0, 0), ZtPoint(0, 0, 0));
    ZtMatrix3 tenth = zero;
    tenth[1][2] = 0.0001f;
    // A difference of exactly the limit still counts as close. The negative value below shows that
    // the size of the difference matters and not its sign.
    EXPECT_TRUE(zero.isClose(tenth));
    tenth[1][2] = -0.0002f;
    EXPECT_FALSE(zero.isClose(tenth));

    // The second row has length √(0.36 + 0.64) = 1 but a dot product of 0.6 with the first, so it
    // passes one test and fails the other.
    const ZtMatrix3 shear(ZtPoint(1, 0, 0), ZtPoint(0.6f, 0.8f, 0), ZtPoint(0, 0, 1));
    EXPECT_TRUE(shear.hasUnitRows());
    EXPECT_FALSE(shear.hasOrthogonalRows());
    // The rows are perpendicular with lengths 3, 2 and 0.5, and the determinant is 3.
    const ZtMatrix3 scaledRot(ZtPoint(0, 3, 0), ZtPoint(-2, 0, 0), ZtPoint(0, 0, 0.5f));
    EXPECT_TRUE(scaledRot.hasOrthogonalRows());
    EXPECT_FALSE(scaledRot.hasUnitRows());
    EXPECT_TRUE(scaledRot.hasPositiveDeterminant());
    const ZtMatrix3 mirror(ZtPoint(-1, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1));
    EXPECT_FALSE(mirror.hasPositiveDeterminant());
    EXPECT_TRUE(elementary(2, 2.5f).hasPositiveDeterminant());

    ZtMatrix3 nan;
    EXPECT_TRUE(nan.isValid());
    nan[2][1] = std::nanf("");
    EXPECT_FALSE(nan.isValid());
    // NaN is unequal to itself, so a matrix that holds one differs from itself too.
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

TEST(ZtMatrix3Test, OrthogonalInverse)
{
    // Scaling from the left gives perpendicular rows of length 2, 0.5 and 3. A plain transpose
    // would not do as inverse: its product with m has 4, 0.25 and 9 on the diagonal.
    ZtMatrix3 m = product(ZtMatrix3(ZtPoint(2, 0, 0), ZtPoint(0, 0.5f, 0), ZtPoint(0, 0, 3)),
                          product(elementary(1, 0.3f), elementary(3, -1.1f)));
    ZtMatrix3 inv;
    inv.setOrthogonalInverse(m);
    EXPECT_TRUE(near(ZtIdentityMatrix3, product(m, inv), 1e-5f));
    EXPECT_TRUE(near(ZtIdentityMatrix3, product(inv, m), 1e-5f));
    ZtMatrix3 inPlace = m;
    inPlace.orthogonalInvert();
    EXPECT_TRUE(near(inv, inPlace, 1e-6f));
}

TEST(ZtMatrix3Test, Orthonormalisation)
{
    const ZtMatrix3 rot = product(elementary(1, 0.3f), product(elementary(2, -0.8f), elementary(3, 2.0f)));
    ZtMatrix3 noisy = rot;
    noisy[0][1] += 0.01f;
    noisy[2][0] -= 0.015f;
    noisy[1][1] *= 1.02f;
    // Both methods must meet the same limits: 0 is orthonormalize, 1 the series form.
    for (int method = 0; method < 2; ++method) {
        ZtMatrix3 m = noisy;
        if (method == 0)
            m.orthonormalize();
        else
            m.orthonormalizeBySeries();
        EXPECT_TRUE(m.hasUnitRows()) << method << m;
        EXPECT_TRUE(m.hasOrthogonalRows()) << method << m;
        EXPECT_TRUE(near(rot, m, 0.02f)) << method << m;
        // A matrix that is already a rotation must come through nearly unchanged.
        ZtMatrix3 exact = rot;
        if (method == 0)
            exact.orthonormalize();
        else
            exact.orthonormalizeBySeries();
        EXPECT_TRUE(near(rot, exact, 1e-6f)) << method;
    }
}

TEST(ZtMatrix3Test, KeepRotationAbout)
{
    // Decomposed with the kept axis first and the other two in reverse cyclic order.
    struct Case { ZtAxis axis; int order[3]; };
    for (const Case& c : std::vector<Case>{{ZtXAxis, {1, 3, 2}}, {ZtYAxis, {2, 1, 3}}, {ZtZAxis, {3, 2, 1}}}) {
        // -2.5 and 3.0 lie beyond a quarter turn, where an angle taken from the sine alone would
        // come out wrong.
        for (float angle : {0.7f, -2.5f, 3.0f}) {
            // The wanted turn followed by small tilts about the other two axes.
            ZtPoint angles;
            angles[c.order[0] - 1] = angle;
            angles[c.order[1] - 1] = 0.1f;
            angles[c.order[2] - 1] = -0.05f;
            const ZtMatrix3 m = compose(angles, c.order);
            const int number = c.order[0];
            ZtMatrix3 kept = m;
            kept.keepRotationAbout(c.axis);
            EXPECT_TRUE(near(elementary(number, angle), kept, 1e-5f))
                << "axis " << number << " angle " << angle << kept;
            // With no tilt to remove, the rotation must stay as it is.
            ZtMatrix3 pure = elementary(number, angle);
            pure.keepRotationAbout(c.axis);
            EXPECT_TRUE(near(elementary(number, angle), pure, 1e-5f)) << number << " " << angle;
        }
    }
}

TEST(ZtMatrix3DeathTest, KeepRotationAboutAnInvalidAxisStops)
{
    ZtMatrix3 m;
    // The cast makes an axis that is none of the three, and the call must end the process instead
    // of returning.
    EXPECT_DEATH(m.keepRotationAbout(static_cast<ZtAxis>(3)), "");
}

TEST(ZtMatrix3Test, TransformPoints)
{
    const ZtMatrix3 a(ZtPoint(1, 2, 3), ZtPoint(0, 1, 4), ZtPoint(5, 6, 0));
    const ZtPoint v(1, -1, 2);
    ZtPoint out;
    ZtTransformPoint(out, v, a);
    // The point is a row, so x = 1·1 - 1·0 + 2·5 = 11. With the transpose x is the dot product
    // with row 0, 1·1 - 1·2 + 2·3 = 5.
    EXPECT_EQ(ZtPoint(11, 13, -1), out);
    ZtTransformPointByTranspose(out, a, v);
    EXPECT_EQ(ZtPoint(5, 7, -1), out);
    ZtPoint p = v;
    p.transform(a);
    EXPECT_EQ(ZtPoint(11, 13, -1), p);
    p = v;
    p.transformByTranspose(a);
    EXPECT_EQ(ZtPoint(5, 7, -1), p);
}

TEST(ZtMatrix3Test, Printing)
{
    const ZtMatrix3 m(ZtPoint(1, 0.5f, 0), ZtPoint(0, 1, 0), ZtPoint(-2, 0, 1.0f / 3));
    std::ostringstream printed;
    m.printOn(printed);
    // printOn writes with 14 digits, so the float nearest 1/3 shows as 0.33333334326744, and the
    // stream keeps that precision afterwards. The << operator uses the caller's six digits and
    // leaves them set.
    EXPECT_EQ("[\n[1  0.5  0  ]\n [0  1  0  ]\n [-2  0  0.33333334326744  ]\n]", printed.str());
    EXPECT_EQ(14, printed.precision());

    std::ostringstream streamed;
    streamed << m;
    EXPECT_EQ("[\n  [ 1 0.5 0 ]\n  [ 0 1 0 ]\n  [ -2 0 0.333333 ]\n\n]", streamed.str());
    EXPECT_EQ(6, streamed.precision());
}
