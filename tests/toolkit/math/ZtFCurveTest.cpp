/*
 * Checks the ZtFCurve keyframe curve from the outside: slopes, values, key editing, tangent rules,
 * value range, reversal, export and comparison. Most tests build a small curve with curveOf or
 * setKey, change it, then read it back through tangentValue, evaluate or the key getters. Expected
 * values come either from small chords worked out by hand or from a separate double-precision
 * Hermite formula, so the curve is not checked against itself. Many tests run a table of named
 * cases, with the case name printed on failure. In calls that take a side, 1 is the in side, 2 the
 * out side and 3 both. New curves have the flat end type, so tests about the outer slopes of end
 * keys often set end type 0 first.
 */
#include "ZtFCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ZtFCurveFile.h"
#include "ZtKeyTangents.h"
#include "ZtStatus.h"

namespace {

// Plain int copies, so the tables can mix the four kinds with raw numbers such as 0, 7 and 9 that
// are also passed as types.
const int Spline = ZtTangentSpline;
const int Fixed = ZtTangentFixed;
const int Flat = ZtTangentFlat;
const int Linear = ZtTangentLinear;

// The cubic Hermite segment in its basis form, in double: values p0, p1 and slopes m0, m1
// (per time unit) over [t0, t1].
double hermite(double t0, double p0, double m0, double t1, double p1, double m1, double t)
{
    // t1 must differ from t0, because h is a divisor. The slopes are per time unit while the basis
    // works on s in 0..1, so m0 and m1 are multiplied by h below. For keys (0, 0) and (10, 10)
    // with zero slopes at t = 2.5, s is 0.25, h01 is 0.15625 and the result is 1.5625, a number
    // that several tests use.
    double h = t1 - t0;
    double s = (t - t0) / h;
    double h00 = 2 * s * s * s - 3 * s * s + 1;
    double h10 = s * s * s - 2 * s * s + s;
    double h01 = -2 * s * s * s + 3 * s * s;
    double h11 = s * s * s - s * s;
    return h00 * p0 + h10 * h * m0 + h01 * p1 + h11 * h * m1;
}

// Its derivative by a central difference.
double hermiteSlope(double t0, double p0, double m0, double t1, double p1, double m1, double t)
{
    // The step works only because everything here is double: near 10 a float cannot resolve steps
    // much smaller than 1e-6, and the difference would be mostly rounding. A time within e of a
    // segment end is still fine, as the cubic simply continues past it.
    const double e = 1e-6;
    return (hermite(t0, p0, m0, t1, p1, m1, t + e) - hermite(t0, p0, m0, t1, p1, m1, t - e)) /
           (2 * e);
}

// Builds a curve by setting the given (time, value) pairs one after another, all with the same
// type on both sides. The end type stays at its default, flat, so spline end keys come out level
// unless the caller changes it.
ZtFCurve curveOf(const std::vector<std::pair<float, float>>& keys, int type = Spline)
{
    // No inserted flag is wanted here, so nullptr is passed. Two pairs with the same time would
    // give one key, since setKey on an existing time changes only the value.
    ZtFCurve c;
    for (const auto& k : keys)
        c.setKey(type, nullptr, k.first, k.second);
    return c;
}

// ---------------------------------------------------------------------------------------
// Slopes and values

TEST(ZtFCurveTest, SlopesFollowTheKindsAndEndType)
{
    // Each case holds a function that builds its curve rather than a finished curve, so set-up
    // steps such as setEndType stay next to the slopes they lead to.
    struct Case
    {
        const char* name;
        std::function<ZtFCurve()> make;
        std::vector<std::pair<float, float>> slopes;   // (in, out) per key
    };
    // An interior spline slope is the chord between the neighbouring keys: with (0, 0), (10, 10),
    // (20, 30) it is 30 / 20 = 1.5, whatever the middle value is. With end type 0 the end keys
    // take the chord of their only segment, 10 / 10 = 1 and 20 / 10 = 2. With the flat end type,
    // spline end keys are level on both sides, while a linear end key keeps its chord on the inner
    // side and is level only on the outer one.
    const std::vector<Case> cases = {
        {"two spline keys, flat ends", [] { return curveOf({{0, 0}, {10, 10}}); },
         {{0, 0}, {0, 0}}},
        {"two spline keys, no end type",
         [] {
             ZtFCurve c = curveOf({{0, 0}, {10, 10}});
             c.setEndType(0);
             return c;
         },
         {{1, 1}, {1, 1}}},
        {"interior spline: chord of the neighbours",
         [] { return curveOf({{0, 0}, {10, 10}, {20, 30}}); }, {{0, 0}, {1.5f, 1.5f}, {0, 0}}},
        {"interior spline between equal values", [] { return curveOf({{0, 0}, {10, 10}, {20, 0}}); },
         {{0, 0}, {0, 0}, {0, 0}}},
        {"no end type, three keys",
         [] {
             ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}});
             c.setEndType(0);
             return c;
         },
         {{1, 1}, {1.5f, 1.5f}, {2, 2}}},
        {"linear keys: chords, linear outer sides level",
         [] { return curveOf({{0, 0}, {10, 10}, {20, 30}}, Linear); },
         {{0, 1}, {1, 2}, {2, 0}}},
        {"flat keys", [] { return curveOf({{0, 0}, {10, 10}, {20, 30}}, Flat); },
         {{0, 0}, {0, 0}, {0, 0}}},
        {"fixed end type with an end slope",
         [] {
             ZtFCurve c = curveOf({{0, 5}, {10, 10}});
             c.setEndType(Fixed);
             c.setEndSlope(2);
             return c;
         },
         {{2, 2}, {2, 2}}},
        {"spline end type: the end keys follow their neighbours",
         [] {
             ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}});
             c.setEndType(Spline);
             return c;
         },
         {{1, 1}, {1.5f, 1.5f}, {2, 2}}},
        {"one key", [] { return curveOf({{3, 4}}); }, {{0, 0}}},
        {"one key, no end type",
         [] {
             ZtFCurve c = curveOf({{3, 4}});
             c.setEndType(0);
             return c;
         },
         {{0, 0}}},
        {"split key: linear in, flat out",
         [] {
             ZtFCurve c;
             c.setKey(Spline, nullptr, 0, 0);
             c.setKey(Linear, Flat, nullptr, 10, 10);
             c.setKey(Spline, nullptr, 20, 30);
             return c;
         },
         {{0, 0}, {1, 0}, {0, 0}}},
        {"fixed slope survives recomputation",
         [] {
             ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}}, Fixed);
             c.setTangentValue(1, 3, -0.75f);
             return c;
         },
         {{0, 0}, {-0.75f, -0.75f}, {0, 0}}},
    };
    for (const Case& c : cases) {
        ZtFCurve curve = c.make();
        // ASSERT rather than EXPECT, because the loop indexes c.slopes by key number and would run
        // past its end if the curve had more keys than the table.
        ASSERT_EQ(static_cast<int>(c.slopes.size()), curve.keyCount()) << c.name;
        for (int i = 0; i < curve.keyCount(); ++i) {
            // No evaluate call comes first, so tangentValue itself has to deliver slopes that are
            // up to date with the keys.
            EXPECT_FLOAT_EQ(c.slopes[i].first, curve.tangentValue(i, 1)) << c.name << " key " << i;
            EXPECT_FLOAT_EQ(c.slopes[i].second, curve.tangentValue(i, 2)) << c.name << " key " << i;
        }
    }
}

TEST(ZtFCurveTest, ValuesAreHermiteSegmentsAndEndLines)
{
    struct Case
    {
        const char* name;
        std::function<ZtFCurve()> make;
        // The time is float, as the curve takes it, while the expected value and slope are double
        // and come from the reference formula or from hand calculation.
        float time;
        double value;
        double slope;
    };
    auto twoKeys = [] { return curveOf({{0, 0}, {10, 10}}); };
    auto noEnds = [] {
        ZtFCurve c = curveOf({{0, 0}, {10, 10}});
        c.setEndType(0);
        return c;
    };
    auto threeKeys = [] { return curveOf({{0, 0}, {10, 10}, {20, 30}}); };
    auto fixedEnds = [] {
        ZtFCurve c = curveOf({{0, 5}, {10, 10}});
        c.setEndType(Fixed);
        c.setEndSlope(2);
        return c;
    };
    // Outside the keys the curve goes on as a straight line with the end key's outer slope. With
    // end slope 2 and keys (0, 5) and (10, 10), time -1 gives 5 - 2 = 3 and time 12 gives 10 + 2 *
    // 2 = 14. At the last key of the flat-ended curve both sides are level, so the mean slope
    // there is 0.
    const std::vector<Case> cases = {
        {"middle", twoKeys, 5, 5, 1.5},
        {"quarter", twoKeys, 2.5f, 1.5625, hermiteSlope(0, 0, 0, 10, 10, 0, 2.5)},
        {"before the first key: level", twoKeys, -3, 0, 0},
        {"after the last key: level", twoKeys, 13, 10, 0},
        {"at a key: its value, mean slope", twoKeys, 10, 10, 0},
        {"no end type: a line", noEnds, 2.5f, 2.5, 1},
        {"no end type, before", noEnds, -1, -1, 1},
        {"no end type, after", noEnds, 12, 12, 1},
        {"three keys, first segment", threeKeys, 5, hermite(0, 0, 0, 10, 10, 1.5, 5),
         hermiteSlope(0, 0, 0, 10, 10, 1.5, 5)},
        {"three keys, second segment", threeKeys, 17, hermite(10, 10, 1.5, 20, 30, 0, 17),
         hermiteSlope(10, 10, 1.5, 20, 30, 0, 17)},
        {"three keys, at the middle key", threeKeys, 10, 10, 1.5},
        {"fixed end slope, one before", fixedEnds, -1, 3, 2},
        {"fixed end slope, after", fixedEnds, 12, 14, 2},
        {"fixed end slope, inside", fixedEnds, 4, hermite(0, 5, 2, 10, 10, 2, 4),
         hermiteSlope(0, 5, 2, 10, 10, 2, 4)},
    };
    for (const Case& c : cases) {
        ZtFCurve curve = c.make();
        EXPECT_NEAR(c.value, curve.evaluate(c.time), 1e-5) << c.name;
        // The slope tolerance is wider than the one for values, since several expected slopes are
        // themselves numerical differences.
        EXPECT_NEAR(c.slope, curve.slopeAt(c.time), 1e-4) << c.name;
    }
}

TEST(ZtFCurveTest, SlopeAtAKeyIsTheMeanOfItsSides)
{
    ZtFCurve c;
    c.setKey(Spline, nullptr, 0, 0);
    c.setKey(Linear, Flat, nullptr, 10, 10);   // in 1, out 0
    c.setKey(Spline, nullptr, 20, 30);
    // The in side is the chord from (0, 0) to (10, 10), which is 1, and the flat out side is 0, so
    // the mean is 0.5.
    EXPECT_FLOAT_EQ(0.5f, c.slopeAt(10));
}

// ---------------------------------------------------------------------------------------
// Keys

TEST(ZtFCurveTest, KeySearch)
{
    ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}});
    struct Case
    {
        float time;
        int find, next, previous;
    };
    // Columns are time, find, next, previous. findKey needs an exact time, and nextKey and
    // previousKey are strict: at time 10 they give keys 2 and 0, not key 1 itself. -1 stands for
    // no such key.
    const std::vector<Case> cases = {
        {-1, -1, 0, -1}, {0, 0, 1, -1}, {5, -1, 1, 0},
        {10, 1, 2, 0},   {20, 2, -1, 1}, {25, -1, -1, 2},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.find, c.findKey(k.time)) << k.time;
        EXPECT_EQ(k.find >= 0, c.hasKey(k.time)) << k.time;
        EXPECT_EQ(k.next, c.nextKey(k.time)) << k.time;
        EXPECT_EQ(k.previous, c.previousKey(k.time)) << k.time;
    }
    float first = 99, last = 99;
    EXPECT_TRUE(c.timeRange(first, last));
    EXPECT_EQ(0.0f, first);
    EXPECT_EQ(20.0f, last);
    ZtFCurve empty;
    // A curve without keys has no range and says so by returning false; the searches on it answer
    // -1.
    EXPECT_FALSE(empty.timeRange(first, last));
    EXPECT_EQ(0.0f, first);
    EXPECT_EQ(-1, empty.findKey(0));
    EXPECT_EQ(-1, empty.nextKey(0));
}

TEST(ZtFCurveTest, MovesTakeTheKeysAndLeaveUsableCurves)
{
    ZtFCurve a;
    bool inserted = false;
    a.setKey(Spline, &inserted, 1, 10);
    a.setKey(Spline, &inserted, 2, 20);
    // A deep copy taken before the first move gives something to compare with, since a itself can
    // no longer serve once it has been moved from.
    const ZtFCurve copy = a;
    ZtFCurve b(std::move(a));
    EXPECT_TRUE(b == copy);
    ZtFCurve c;
    // The target of the move assignment already has a key at 5, which must be gone afterwards for
    // c to equal the copy.
    c.setKey(Flat, &inserted, 5, 50);
    c = std::move(b);
    EXPECT_TRUE(c == copy);
    // Moved-from curves still take keys and copies.
    a.setKey(Linear, &inserted, 3, 30);
    // The count of 1 shows that the move left a without its two old keys, so only the new key at 3
    // is there.
    EXPECT_EQ(1, a.keyCount());
    b = a;
    EXPECT_TRUE(b == a);
}

TEST(ZtFCurveTest, SettingKeysKeepsTimeOrder)
{
    ZtFCurve c;
    bool inserted = false;
    // setKey returns the index at which the key ends up, not the order of the call: 10 goes to
    // index 0, then 0 also goes to index 0 and pushes 10 up, 20 goes to 2, and 5 lands at 1
    // between 0 and 10.
    EXPECT_EQ(0, c.setKey(Spline, &inserted, 10, 1));
    EXPECT_TRUE(inserted);
    EXPECT_EQ(0, c.setKey(Flat, &inserted, 0, 2));
    EXPECT_EQ(2, c.setKey(Linear, &inserted, 20, 3));
    EXPECT_EQ(1, c.setKey(Fixed, Flat, &inserted, 5, 4));
    EXPECT_TRUE(inserted);
    // Values in time order, not in the order they were set; each value must have moved together
    // with its time.
    const float times[] = {0, 5, 10, 20};
    const float values[] = {2, 4, 1, 3};
    ASSERT_EQ(4, c.keyCount());
    for (int i = 0; i < 4; ++i) {
        float t = -1, v = -1;
        c.getKey(t, v, i);
        EXPECT_EQ(times[i], t);
        EXPECT_EQ(values[i], v);
        EXPECT_EQ(times[i], c.keyTime(i));
        EXPECT_EQ(values[i], c.keyValue(i));
    }
    // The tangent record travelled with its key.
    EXPECT_EQ(Flat, c.tangentType(0, 1));
    EXPECT_TRUE(c.isTied(0));
    EXPECT_EQ(Fixed, c.tangentType(1, 1));
    EXPECT_EQ(Flat, c.tangentType(1, 2));
    EXPECT_FALSE(c.isTied(1));
    EXPECT_EQ(Spline, c.tangentType(2, 3));
    EXPECT_EQ(Linear, c.tangentType(3, 2));
    EXPECT_FALSE(c.isTied(3));   // a linear key is never tied
    EXPECT_EQ(Spline, c.tangentType(3, 7));   // another side reads as spline
    EXPECT_EQ(0.0f, c.tangentValue(3, 7));
}

TEST(ZtFCurveTest, SettingAnExistingKeyChangesOnlyItsValue)
{
    ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}});
    // Untying has to come first. On a tied key setTangentType would make both sides flat, and
    // there would be no fixed out side with its own slope to protect below.
    c.setTangentsTied(1, false);
    c.setTangentType(1, 1, Flat);   // flat in, fixed out at 1.5
    // Starts as true so that the check for false proves that setKey wrote to it.
    bool inserted = true;
    // The Linear passed here is ignored because a key already exists at 10; tie, side types and
    // the fixed slope 1.5 stay as they were.
    EXPECT_EQ(1, c.setKey(Linear, &inserted, 10, 99));
    EXPECT_FALSE(inserted);
    EXPECT_EQ(99.0f, c.keyValue(1));
    EXPECT_FALSE(c.isTied(1));
    EXPECT_EQ(Flat, c.tangentType(1, 1));
    EXPECT_EQ(Fixed, c.tangentType(1, 2));
    EXPECT_FLOAT_EQ(1.5f, c.tangentValue(1, 2));
    EXPECT_EQ(3, c.keyCount());
}

TEST(ZtFCurveTest, RemovingAndChangingKeys)
{
    ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}});
    c.setTangentType(2, 3, Flat);
    // Evaluating first makes the curve work out its slopes for three keys. The removal must then
    // cause them to be worked out again, or the value at 5 would still rest on the old neighbour.
    c.evaluate(5);
    c.removeKey(10);
    ASSERT_EQ(2, c.keyCount());
    EXPECT_EQ(20.0f, c.keyTime(1));
    EXPECT_EQ(Flat, c.tangentType(1, 3));
    // With the key at 10 gone, one segment from (0, 0) to (20, 30) remains, level at both ends:
    // the first key by the flat end type, the last by its own flat type as well.
    EXPECT_NEAR(hermite(0, 0, 0, 20, 30, 0, 5), c.evaluate(5), 1e-5);

    c.setValueAtTime(20, 40);
    EXPECT_NEAR(hermite(0, 0, 0, 20, 40, 0, 5), c.evaluate(5), 1e-5);
    c.setKeyValue(0, 10);
    EXPECT_NEAR(hermite(0, 10, 0, 20, 40, 0, 5), c.evaluate(5), 1e-5);

    c.clear();
    EXPECT_EQ(0, c.keyCount());
    c.setKey(Spline, nullptr, 1, 1);
    c.clearKeys();
    EXPECT_EQ(0, c.keyCount());
    // The emptied curve must equal a new one. Equality does not look at the end type or end slope,
    // so this is a statement about keys only.
    EXPECT_EQ(ZtFCurve(), c);
}

// ---------------------------------------------------------------------------------------
// Tangent-type rules

TEST(ZtFCurveTest, TangentTypeRules)
{
    // One case is a middle key in a known state, one setTangentType call on it, and the state
    // expected afterwards. The outer keys stay the same in all cases, so slope changes come from
    // the middle key alone.
    struct Case
    {
        const char* name;
        bool tied;             // middle key set tied with inType, else untied in/out
        int inType, outType;
        int side, type;
        bool expectTied;
        int expectIn, expectOut;
        float inSlope, outSlope;   // NAN: not checked
    };
    // Keys (0, 0), (10, 10), (20, 30); the middle one's spline slope is 1.5.
    const std::vector<Case> cases = {
        {"tied: in side sets both", true, Spline, Spline, 1, Flat, true, Flat, Flat, 0, 0},
        {"tied: out side sets both", true, Spline, Spline, 2, Fixed, true, Fixed, Fixed, 1.5f, 1.5f},
        {"tied: linear unties", true, Spline, Spline, 3, Linear, false, Linear, Linear, 1, 2},
        {"tied: any side number", true, Flat, Flat, 99, Spline, true, Spline, Spline, 1.5f, 1.5f},
        {"tied: no tangent type is stored, kinds stay", true, Flat, Flat, 3, 7, true, 7, 7, 0, 0},
        {"untied spline, in flat: out turns fixed at its slope", false, Spline, Spline, 1, Flat,
         false, Flat, Fixed, 0, 1.5f},
        {"untied spline, out linear: in turns fixed", false, Spline, Spline, 2, Linear, false,
         Fixed, Linear, 1.5f, 2},
        {"untied, in spline makes both spline", false, Flat, Linear, 1, Spline, false, Spline,
         Spline, 1.5f, 1.5f},
        {"untied, out spline makes both spline", false, Flat, Linear, 2, Spline, false, Spline,
         Spline, 1.5f, 1.5f},
        {"untied, the other side is no spline: it stays", false, Flat, Linear, 1, Fixed, false,
         Fixed, Linear, 0, 2},
        {"untied, side 3 sets both and keeps the tie", false, Fixed, Flat, 3, Flat, false, Flat,
         Flat, 0, 0},
        {"untied, side 3 spline", false, Linear, Linear, 3, Spline, false, Spline, Spline, 1.5f,
         1.5f},
        {"untied, unknown side does nothing", false, Flat, Flat, 5, Spline, false, Flat, Flat, 0, 0},
        {"untied, no tangent type on one side", false, Flat, Linear, 2, 9, false, Flat, 9, 0, 2},
    };
    for (const Case& c : cases) {
        ZtFCurve curve;
        curve.setKey(Spline, nullptr, 0, 0);
        if (c.tied)
            curve.setKey(c.inType, nullptr, 10, 10);
        else
            curve.setKey(c.inType, c.outType, nullptr, 10, 10);
        curve.setKey(Spline, nullptr, 20, 30);
        // These three checks confirm the starting state. If it were wrong, the results after the
        // call would say nothing about the rule, so the test stops here.
        ASSERT_EQ(c.tied, curve.isTied(1)) << c.name;
        ASSERT_EQ(c.inType, curve.tangentType(1, 1)) << c.name;
        ASSERT_EQ(c.outType, curve.tangentType(1, 2)) << c.name;

        curve.setTangentType(1, c.side, c.type);
        EXPECT_EQ(c.expectTied, curve.isTied(1)) << c.name;
        EXPECT_EQ(c.expectIn, curve.tangentType(1, 1)) << c.name;
        EXPECT_EQ(c.expectOut, curve.tangentType(1, 2)) << c.name;
        if (!std::isnan(c.inSlope)) {
            EXPECT_FLOAT_EQ(c.inSlope, curve.tangentValue(1, 1)) << c.name;
        }
        if (!std::isnan(c.outSlope)) {
            EXPECT_FLOAT_EQ(c.outSlope, curve.tangentValue(1, 2)) << c.name;
        }
    }
}

TEST(ZtFCurveTest, InsertedSplitKeysKeepTheInvariants)
{
    // An untied key never has spline on one side only: spline in with flat out turns the
    // in side fixed (at the spline slope it had).
    ZtFCurve c = curveOf({{0, 0}, {20, 30}});
    // The same rule as for setTangentType, applied when the key is inserted: the in side cannot
    // stay spline beside a flat out side.
    c.setKey(Spline, Flat, nullptr, 10, 10);
    EXPECT_EQ(Fixed, c.tangentType(1, 1));
    EXPECT_EQ(Flat, c.tangentType(1, 2));
}

TEST(ZtFCurveTest, Tying)
{
    struct Case
    {
        const char* name;
        int inType, outType;
        float inSlope, outSlope;
        int expectType;
        float expectIn, expectOut;
    };
    // Tying keeps the type only where both sides already agree in type and slope: flat with flat,
    // or fixed with equal slopes. Otherwise the key becomes spline with the chord of its
    // neighbours, 30 / 20 = 1.5. Linear on both sides also becomes spline, because a linear key
    // cannot be tied.
    const std::vector<Case> cases = {
        {"fixed 1 and 2 become spline", Fixed, Fixed, 1, 2, Spline, 1.5f, 1.5f},
        {"equal fixed slopes stay fixed", Fixed, Fixed, 2, 2, Fixed, 2, 2},
        {"flat stays flat", Flat, Flat, 0, 0, Flat, 0, 0},
        {"linear becomes spline", Linear, Linear, 0, 0, Spline, 1.5f, 1.5f},
        {"different types become spline", Flat, Linear, 0, 0, Spline, 1.5f, 1.5f},
    };
    for (const Case& c : cases) {
        ZtFCurve curve = curveOf({{0, 0}, {20, 30}});
        curve.setKey(c.inType, c.outType, nullptr, 10, 10);
        // Only fixed sides keep a slope that is given to them, so the slopes in the table are set
        // for fixed keys alone. They must be set before the tie, which compares them.
        if (c.inType == Fixed) {
            curve.setTangentValue(1, 1, c.inSlope);
            curve.setTangentValue(1, 2, c.outSlope);
        }
        curve.setTangentsTied(1, true);
        EXPECT_TRUE(curve.isTied(1)) << c.name;
        EXPECT_EQ(c.expectType, curve.tangentType(1, 1)) << c.name;
        EXPECT_EQ(c.expectType, curve.tangentType(1, 2)) << c.name;
        EXPECT_FLOAT_EQ(c.expectIn, curve.tangentValue(1, 1)) << c.name;
        EXPECT_FLOAT_EQ(c.expectOut, curve.tangentValue(1, 2)) << c.name;

        // Untying only clears the flag.
        curve.setTangentsTied(1, false);
        EXPECT_FALSE(curve.isTied(1)) << c.name;
        EXPECT_EQ(c.expectType, curve.tangentType(1, 2)) << c.name;
    }
}

TEST(ZtFCurveTest, TangentValuesOfOtherSidesChangeNothing)
{
    ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}}, Fixed);
    // The key is tied, yet each call writes only the side it names: the tie governs types, not
    // slope values. Side 8 names no side, so 100 is dropped. Reading side 3 gives the in slope,
    // here 4.
    c.setTangentValue(1, 1, 4);
    c.setTangentValue(1, 2, -4);
    c.setTangentValue(1, 8, 100);
    EXPECT_FLOAT_EQ(4, c.tangentValue(1, 1));
    EXPECT_FLOAT_EQ(4, c.tangentValue(1, 3));
    EXPECT_FLOAT_EQ(-4, c.tangentValue(1, 2));
    // A value given to a side that is not fixed is replaced by the next recomputation.
    c.setTangentType(1, 3, Flat);
    c.setTangentValue(1, 3, 7);
    EXPECT_FLOAT_EQ(0, c.tangentValue(1, 1));
}

// ---------------------------------------------------------------------------------------
// End type (mended: it marks the curve for recomputation)

TEST(ZtFCurveTest, ChangingTheEndTypeOfAnEvaluatedCurveTakesEffect)
{
    ZtFCurve c = curveOf({{0, 0}, {10, 10}});
    // This evaluation is needed so that the change of end type meets slopes that were already
    // worked out. The value moves from 1.5625 on the level-ended cubic to 2.5 on the straight line
    // with slope 1.
    EXPECT_FLOAT_EQ(1.5625f, c.evaluate(2.5f));
    c.setEndType(0);
    EXPECT_EQ(0, c.endType());
    EXPECT_FLOAT_EQ(2.5f, c.evaluate(2.5f));
    EXPECT_FLOAT_EQ(-1, c.evaluate(-1));
    c.setEndType(Flat);
    EXPECT_EQ(Flat, c.endType());
    EXPECT_FLOAT_EQ(1.5625f, c.evaluate(2.5f));

    // A fixed end type keeps the outer slopes it had, unless an end slope is present.
    c.setEndType(0);
    // Brings the outer slopes to 1 under end type 0 before the switch to fixed, which then keeps
    // them: time -2 gives 0 - 2 * 1 = -2. With the end slope 0.5 the same time gives -1, and time
    // 12 gives 10 + 2 * 0.5 = 11.
    c.evaluate(0);
    c.setEndType(Fixed);
    EXPECT_FLOAT_EQ(-2, c.evaluate(-2));
    c.setEndSlope(0.5f);
    EXPECT_FLOAT_EQ(0.5f, c.endSlope());
    EXPECT_FLOAT_EQ(-1, c.evaluate(-2));
    EXPECT_FLOAT_EQ(11, c.evaluate(12));

    // A number outside the tangent types is not stored as an end type but becomes 0, no end type.
    // This differs from setTangentType, which stores such a number on the key.
    for (int bad : {5, -1}) {
        c.setEndType(bad);
        EXPECT_EQ(0, c.endType()) << bad;
    }
}

// ---------------------------------------------------------------------------------------
// Value range

TEST(ZtFCurveTest, ValueRange)
{
    auto twoKeys = [] { return curveOf({{0, 0}, {10, 10}}); };
    auto noEnds = [] {
        ZtFCurve c = curveOf({{0, 0}, {10, 10}});
        c.setEndType(0);
        return c;
    };
    struct Case
    {
        const char* name;
        std::function<ZtFCurve()> make;
        float t0, t1;
        float low, high;
    };
    // The result is (low, high) over the closed interval, and the lines outside the keys count
    // too: with slope 1 at the ends, -5 to 15 gives exactly -5 and 15, while level ends give 0 and
    // 10. An interval of zero length is allowed and gives the value at that instant twice.
    const std::vector<Case> cases = {
        {"beyond both ends", twoKeys, -5, 15, 0, 10},
        {"one instant inside", twoKeys, 5, 5, 5, 5},
        {"one instant at a key", twoKeys, 10, 10, 10, 10},
        {"inside one segment", twoKeys, 2.5f, 5, 1.5625f, 5},
        {"sloped ends", noEnds, -5, 15, -5, 15},
        {"before the first key only", noEnds, -5, -2, -5, -2},
        {"one instant before the first key", noEnds, -5, -5, -5, -5},
        {"one instant after the last key", noEnds, 12, 12, 12, 12},
        {"after the last key only", noEnds, 11, 13, 11, 13},
    };
    for (const Case& c : cases) {
        ZtFCurve curve = c.make();
        std::pair<float, float> r = curve.valueRange(c.t0, c.t1);
        EXPECT_NEAR(c.low, r.first, 1e-5) << c.name;
        EXPECT_NEAR(c.high, r.second, 1e-5) << c.name;
    }
}

TEST(ZtFCurveTest, ValueRangeFindsOvershootInsideSegments)
{
    // Steep fixed slopes overshoot both ends of the segments; compare with dense sampling
    // of the Hermite basis.
    ZtFCurve c;
    c.setEndType(0);   // the fixed end sides keep their own slopes
    c.setKey(Fixed, nullptr, 0, 0);
    c.setKey(Fixed, nullptr, 10, 0);
    c.setKey(Fixed, nullptr, 30, 5);
    // With slope 3 at both ends and equal values, the first segment runs up to about 2.89 near t =
    // 2.11 and down to about -2.89 near t = 7.89, though both its keys are at 0. A range taken
    // from key values alone would miss this.
    c.setTangentValue(0, 3, 3);
    c.setTangentValue(1, 3, 3);
    c.setTangentValue(2, 3, -1);
    struct Interval
    {
        float t0, t1;
    };
    // The intervals cover different mixes of extremes and borders: 2..8 holds both turning points
    // of the first segment, 5..25 spans a key, -1..31 includes both end lines, and 12..14 has no
    // turning point, so its borders decide.
    for (const Interval& iv : std::vector<Interval>{{0, 30}, {2, 8}, {5, 25}, {-1, 31}, {12, 14}}) {
        double low = 1e30, high = -1e30;
        for (int i = 0; i <= 30000; ++i) {
            double t = iv.t0 + (iv.t1 - iv.t0) * i / 30000.0;
            double v;
            // The same curve written out by hand: a line of slope 3 before the first key, two
            // cubics, and a line of slope -1 after the last key at (30, 5).
            if (t < 0)
                v = 3 * t;
            else if (t <= 10)
                v = hermite(0, 0, 3, 10, 0, 3, t);
            else if (t <= 30)
                v = hermite(10, 0, 3, 30, 5, -1, t);
            else
                v = 5 - (t - 30);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        std::pair<float, float> r = c.valueRange(iv.t0, iv.t1);
        // The sampled extreme can miss the true one slightly, as a sample rarely falls right on
        // the turning point, hence a wider tolerance than in the test above.
        EXPECT_NEAR(low, r.first, 1e-3) << iv.t0 << ".." << iv.t1;
        EXPECT_NEAR(high, r.second, 1e-3) << iv.t0 << ".." << iv.t1;
    }
}

// ---------------------------------------------------------------------------------------
// Reversal, insertion on the curve, copying keys

TEST(ZtFCurveTest, ReverseMirrorsTheCurveInTime)
{
    ZtFCurve c = curveOf({{0, 0}, {10, 10}});
    c.reverse();
    ASSERT_EQ(2, c.keyCount());
    EXPECT_EQ(0.0f, c.keyTime(0));
    EXPECT_EQ(10.0f, c.keyValue(0));
    EXPECT_EQ(10.0f, c.keyTime(1));
    EXPECT_EQ(0.0f, c.keyValue(1));

    // A curve with split and fixed keys: the reversed curve at first + last - t is the
    // original at t, and the side types swap.
    ZtFCurve d;
    d.setEndType(0);
    d.setKey(Fixed, nullptr, 2, 1);
    d.setTangentValue(0, 3, 2);
    d.setKey(Flat, Linear, nullptr, 5, 4);
    d.setKey(Spline, nullptr, 12, -3);
    ZtFCurve r = d;
    r.reverse();
    // First and last times are 2 and 12, so the mirror of t is 14 - t. Times 0 and 14 lie outside
    // the keys and check the mirrored end lines as well.
    for (float t : {0.0f, 2.0f, 3.0f, 5.0f, 8.5f, 12.0f, 14.0f})
        EXPECT_NEAR(d.evaluate(t), r.evaluate(14 - t), 1e-4) << t;
    EXPECT_EQ(Linear, r.tangentType(1, 1));
    EXPECT_EQ(Flat, r.tangentType(1, 2));
    // Running time backwards changes the sign of slopes: the first key's fixed 2 becomes -2 on
    // what is now the last key.
    EXPECT_FLOAT_EQ(-2, r.tangentValue(2, 3));

    ZtFCurve empty;
    empty.reverse();
    EXPECT_EQ(0, empty.keyCount());
}

TEST(ZtFCurveTest, InsertKeyOnTheCurve)
{
    ZtFCurve c = curveOf({{0, 0}, {10, 10}, {20, 30}});
    // Value and slope at 15 have to be read from an unchanged copy, because the insertion alters
    // the curve.
    ZtFCurve before = c;
    bool inserted = false;
    int index = c.insertKey(Fixed, &inserted, 15);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(2, index);
    EXPECT_FLOAT_EQ(before.evaluate(15), c.keyValue(2));
    EXPECT_FLOAT_EQ(before.slopeAt(15), c.tangentValue(2, 3));
    EXPECT_TRUE(c.isTied(2));
    // A fixed key with the curve's slope keeps the shape of its segment.
    for (float t : {11.0f, 13.0f, 15.0f, 17.5f, 19.0f})
        EXPECT_NEAR(before.evaluate(t), c.evaluate(t), 0.05) << t;

    // A key already stands at 10, so its index is returned, the flag is cleared and the given type
    // is not applied.
    EXPECT_EQ(1, c.insertKey(Flat, &inserted, 10));
    EXPECT_FALSE(inserted);
    EXPECT_EQ(Spline, c.tangentType(1, 3));
}

TEST(ZtFCurveTest, CopyKey)
{
    // No end type: the outer sides of the end keys keep their own slopes.
    ZtFCurve source;
    source.setEndType(0);
    source.setKey(Fixed, nullptr, 0, 1);
    source.setTangentValue(0, 3, 0.5f);
    source.setKey(Fixed, Flat, nullptr, 4, 2);
    source.setTangentValue(1, 1, -2);
    source.setKey(Spline, nullptr, 8, 3);

    // Onto new times.
    ZtFCurve target;
    target.setEndType(0);
    // The last argument is an offset added to the source key's time, not the new time: key 1 at
    // time 4 lands at 104.
    target.copyKey(source, 0, 100);
    target.copyKey(source, 1, 100);
    ASSERT_EQ(2, target.keyCount());
    EXPECT_EQ(100.0f, target.keyTime(0));
    EXPECT_EQ(1.0f, target.keyValue(0));
    EXPECT_TRUE(target.isTied(0));
    EXPECT_EQ(Fixed, target.tangentType(0, 3));
    EXPECT_FLOAT_EQ(0.5f, target.tangentValue(0, 3));
    EXPECT_FALSE(target.isTied(1));
    EXPECT_EQ(Fixed, target.tangentType(1, 1));
    EXPECT_EQ(Flat, target.tangentType(1, 2));
    EXPECT_FLOAT_EQ(-2, target.tangentValue(1, 1));

    // Onto existing keys: the tie follows the source.
    target.copyKey(source, 1, 96);   // tied fixed key at 100 becomes the untied one
    EXPECT_EQ(2.0f, target.keyValue(0));
    EXPECT_FALSE(target.isTied(0));
    EXPECT_EQ(Fixed, target.tangentType(0, 1));
    EXPECT_EQ(Flat, target.tangentType(0, 2));
    EXPECT_FLOAT_EQ(-2, target.tangentValue(0, 1));
    // 8 + 96 = 104, the key that was copied untied from source key 1; here the copy has to restore
    // a tie.
    target.copyKey(source, 2, 96);   // spline onto the untied key at 104
    EXPECT_TRUE(target.isTied(1));
    EXPECT_EQ(Spline, target.tangentType(1, 3));
    EXPECT_EQ(3.0f, target.keyValue(1));

    // Within one curve, before the source index: the source's own slope is copied.
    source.copyKey(source, 1, -10);
    ASSERT_EQ(4, source.keyCount());
    EXPECT_EQ(-6.0f, source.keyTime(0));
    EXPECT_FLOAT_EQ(-2, source.tangentValue(0, 1));
    EXPECT_EQ(Flat, source.tangentType(0, 2));
}

// ---------------------------------------------------------------------------------------
// Export and import

TEST(ZtFCurveTest, EffectiveTieAndExport)
{
    struct Case
    {
        const char* name;
        int endType;
        int keyType;
        bool effective;
        int exportType;   // of the first key
    };
    // The end type governs the outer side of the first and last key. If it differs from the key's
    // own type, or is fixed, the two sides can part and the tie no longer holds in effect, though
    // isTied and the exported flag stay true. End type 0 leaves the tie whole, and interior keys
    // are not affected.
    const std::vector<Case> cases = {
        {"end type equal to the key's", Flat, Flat, true, Flat},
        {"end type other than the key's", Flat, Spline, false, Spline},
        {"fixed end type breaks the tie", Fixed, Fixed, false, Fixed},
        {"no end type", 0, Spline, true, Spline},
    };
    for (const Case& c : cases) {
        ZtFCurve curve;
        curve.setEndType(c.endType);
        curve.setKey(c.keyType, nullptr, 0, 0);
        curve.setKey(c.keyType, nullptr, 10, 10);
        curve.setKey(c.keyType, nullptr, 20, 30);
        EXPECT_EQ(c.effective, curve.isEffectivelyTied(0)) << c.name;
        EXPECT_EQ(c.effective, curve.isEffectivelyTied(2)) << c.name;
        EXPECT_TRUE(curve.isEffectivelyTied(1)) << c.name;
        ZtFCurveData data;
        curve.getData(data);
        ASSERT_EQ(3u, data.keys().size()) << c.name;
        EXPECT_TRUE(data.keys()[0].tangents.tied) << c.name;
        EXPECT_EQ(c.exportType, data.keys()[0].tangents.inType) << c.name;
        EXPECT_EQ(c.exportType, data.keys()[0].tangents.outType) << c.name;
    }

    // A broken tie exports the inner side: the first key its out slope, the last its in.
    ZtFCurve curve;
    curve.setEndType(Flat);
    curve.setKey(Fixed, nullptr, 0, 0);
    curve.setTangentValue(0, 3, 0.5f);
    curve.setKey(Fixed, nullptr, 10, 10);
    curve.setTangentValue(1, 3, -0.25f);
    ZtFCurveData data;
    curve.getData(data);
    // On the curve the outer in side reads 0 from the flat end type, but the export writes the
    // inner slope 0.5 on both sides, so the tied record stays consistent.
    EXPECT_EQ(0.0f, curve.tangentValue(0, 1));   // the outer side follows the end type
    EXPECT_FLOAT_EQ(0.5f, data.keys()[0].tangents.inValue);
    EXPECT_FLOAT_EQ(0.5f, data.keys()[0].tangents.outValue);
    EXPECT_FLOAT_EQ(-0.25f, data.keys()[1].tangents.inValue);
}

TEST(ZtFCurveTest, ExportImportRoundTrip)
{
    // The keys cover tied and untied ones, all four kinds and fixed slopes on one side or both, so
    // that each form of record goes through the export and the import.
    ZtFCurve curve;
    curve.setKey(Spline, nullptr, 0, 0);
    curve.setKey(Fixed, nullptr, 3, 2);
    curve.setTangentValue(1, 3, -1.5f);
    curve.setKey(Flat, Linear, nullptr, 7, 4);
    curve.setKey(Linear, nullptr, 9, 1);
    curve.setKey(Flat, nullptr, 12, 6);
    curve.setKey(Fixed, Flat, nullptr, 15, 5);
    curve.setTangentValue(5, 1, 0.75f);

    ZtFCurveData data;
    curve.getData(data);
    ZtFCurve back;
    back.setKey(Spline, nullptr, 100, 100);   // replaced by the import
    back.setData(data);
    EXPECT_TRUE(back == curve);
    for (float t = -2; t < 18; t += 0.5f)
        EXPECT_FLOAT_EQ(curve.evaluate(t), back.evaluate(t)) << t;

    // Records out of time order are sorted by the import; a repeated time changes the key.
    ZtFCurveData shuffled;
    // Key 3 is the linear key at 9. It goes in twice, around the earlier key at 0, and only the
    // second copy gets the value 8. The import must sort the two times and let the later record
    // win, leaving two keys.
    shuffled.keys().push_back(data.keys()[3]);
    shuffled.keys().push_back(data.keys()[0]);
    shuffled.keys().push_back(data.keys()[3]);
    shuffled.keys().back().value = 8;
    ZtFCurve sorted;
    sorted.setData(shuffled);
    ASSERT_EQ(2, sorted.keyCount());
    EXPECT_EQ(0.0f, sorted.keyTime(0));
    EXPECT_EQ(9.0f, sorted.keyTime(1));
    EXPECT_EQ(8.0f, sorted.keyValue(1));
    EXPECT_FALSE(sorted.isTied(1));
    EXPECT_EQ(Linear, sorted.tangentType(1, 1));
}

TEST(ZtFCurveTest, WriteGivesTheFileBody)
{
    ZtFCurve curve;
    curve.setKey(Flat, nullptr, 1, 2);
    curve.setKey(Fixed, Linear, nullptr, 3, 4);
    curve.setTangentValue(1, 1, 0.5f);
    std::ostringstream out;
    curve.write(out);
    // A tied key is written with a single TYPE, an untied one with separate IN and OUT blocks.
    // VALUE appears among the tangents only for the fixed side; flat and linear slopes follow from
    // the keys and are left out.
    EXPECT_EQ("KEY {\n  TIME: 1\n  VALUE: 2\n  TANGENTS {\n    TYPE: flat\n  }\n}\n"
              "KEY {\n  TIME: 3\n  VALUE: 4\n  TANGENTS {\n    IN {\n      TYPE: fixed\n"
              "      VALUE: 0.5\n    }\n    OUT {\n      TYPE: linear\n    }\n  }\n}\n",
              out.str());
}

// ---------------------------------------------------------------------------------------
// Comparison and copies

TEST(ZtFCurveTest, EqualityDoesNotDependOnWhetherACurveWasEvaluated)
{
    ZtFCurve a = curveOf({{0, 0}, {10, 10}, {20, 30}});
    ZtFCurve b = curveOf({{0, 0}, {10, 10}, {20, 30}});
    // Only a is evaluated, so its slopes are worked out while those of b may still be pending.
    // Both orders of comparison must bring the two to the same state first.
    a.evaluate(5);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b == a);
    EXPECT_TRUE(a.isClose(b));

    ZtFCurve c = b;
    c.setKeyValue(2, 31);
    EXPECT_FALSE(b == c);
    EXPECT_TRUE(b != c);

    // End type and end slope are not compared; the slopes they give are.
    ZtFCurve d = b;
    // The linear end type leaves the end keys level, just as flat does, so the curves stay equal.
    // End type 0 gives them slopes 1 and 2 instead of 0, and that difference shows.
    d.setEndType(Linear);
    EXPECT_TRUE(b == d);
    d.setEndType(0);
    EXPECT_FALSE(b == d);
}

TEST(ZtFCurveTest, IsCloseAllowsOneTenThousandth)
{
    struct Case
    {
        const char* name;
        std::function<void(ZtFCurve&)> change;
        bool close;
    };
    // The base curve has fixed keys, with slope 2 on both sides of the last one. Its out side is
    // the outer side, which the flat end type holds at 0, so writing 9 there makes no difference.
    // The same change on the in side would count.
    const std::vector<Case> cases = {
        {"itself", [](ZtFCurve&) {}, true},
        {"value within", [](ZtFCurve& c) { c.setKeyValue(0, 0.00005f); }, true},
        {"value beyond", [](ZtFCurve& c) { c.setKeyValue(0, 0.0002f); }, false},
        {"fixed slope within", [](ZtFCurve& c) { c.setTangentValue(1, 3, 2.00005f); }, true},
        {"fixed slope beyond", [](ZtFCurve& c) { c.setTangentValue(1, 1, 2.001f); }, false},
        {"outer slope that the end type overrides",
         [](ZtFCurve& c) { c.setTangentValue(1, 2, 9.0f); }, true},
        {"tie differs", [](ZtFCurve& c) { c.setTangentsTied(1, false); }, false},
        {"a key more", [](ZtFCurve& c) { c.setKey(Fixed, nullptr, 30, 0); }, false},
    };
    for (const Case& c : cases) {
        ZtFCurve a = curveOf({{0, 0}, {10, 10}}, Fixed);
        a.setTangentValue(1, 3, 2);
        ZtFCurve b = a;
        c.change(b);
        // Checked both ways round, since the result must not depend on which curve is asked.
        EXPECT_EQ(c.close, a.isClose(b)) << c.name;
        EXPECT_EQ(c.close, b.isClose(a)) << c.name;
    }
    ZtFCurve a;
    EXPECT_TRUE(a.isClose(a));
}

TEST(ZtFCurveTest, CopiesAreDeep)
{
    ZtFCurve a = curveOf({{0, 0}, {10, 10}});
    ZtFCurve b(a);
    ZtFCurve c;
    c = a;
    // Each copy is changed in a different respect, a key in one, a tangent type and the end type
    // in the other, and a is then checked for all of them. The additional key also makes b report
    // more memory than a.
    b.setKey(Flat, nullptr, 5, 50);
    c.setTangentType(0, 3, Fixed);
    c.setEndType(0);
    EXPECT_EQ(2, a.keyCount());
    EXPECT_EQ(Spline, a.tangentType(0, 3));
    EXPECT_EQ(Flat, a.endType());
    EXPECT_FLOAT_EQ(1.5625f, a.evaluate(2.5f));
    EXPECT_GT(b.memorySize(), a.memorySize());

    // Curves live in growable arrays, which move them bitwise.
    ZtDArray<ZtFCurve> curves;
    for (int i = 0; i < 20; ++i)
        curves.append(curveOf({{0, 0}, {10, static_cast<float>(i)}}));
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(i), curves[i].evaluate(10)) << i;
}

TEST(ZtFCurveTest, UntouchedCurvesBehaveAsNewOnesEverywhere)
{
    // A change to one curve without keys never shows in another.
    ZtFCurve changed;
    // The curve has no keys yet, so these calls have to give it settings of its own. fresh is made
    // afterwards, and a default altered by mistake would show there as linear and 3.
    changed.setEndType(Linear);
    changed.setEndSlope(3);
    ZtFCurve fresh;
    EXPECT_EQ(Flat, fresh.endType());
    EXPECT_FLOAT_EQ(0, fresh.endSlope());
    EXPECT_EQ(Linear, changed.endType());

    // Copies and assignments from and to untouched curves, both ways.
    ZtFCurve keyed = curveOf({{0, 0}, {10, 10}});
    keyed.setEndType(Fixed);
    ZtFCurve copyOfFresh(fresh);
    copyOfFresh.setKey(Flat, nullptr, 1, 1);
    EXPECT_EQ(0, fresh.keyCount());
    ZtFCurve target;
    target = keyed;
    EXPECT_EQ(2, target.keyCount());
    EXPECT_EQ(Fixed, target.endType());
    // Assigning from an untouched curve must drop both the keys and the end type. The end type is
    // checked by itself because equality would not reveal it.
    target = fresh;
    EXPECT_EQ(0, target.keyCount());
    EXPECT_EQ(Flat, target.endType());
    EXPECT_TRUE(target == fresh);
    // Writing to target after it was assigned from fresh must not add the key to fresh, which is
    // checked two lines on.
    target.setKey(Spline, nullptr, 2, 4);
    EXPECT_FLOAT_EQ(4, target.evaluate(2));
    EXPECT_EQ(0, fresh.keyCount());
    ZtFCurve cleared = keyed;
    cleared.clear();
    EXPECT_TRUE(cleared == fresh);
}

// ---------------------------------------------------------------------------------------
// Abort paths, each once in a child

TEST(ZtFCurveDeathTest, SideOrTypeZeroAborts)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto curve = [] { return curveOf({{0, 0}, {10, 10}}); };
    EXPECT_DEATH(curve().setTangentType(0, 3, 0), "type 0");
    // The key is untied first because a tied key takes its new type whatever side is named; the
    // side number matters only when the sides are separate.
    EXPECT_DEATH(
        {
            ZtFCurve c = curve();
            c.setTangentsTied(0, false);
            c.setTangentType(0, 0, Flat);
        },
        "side 0");
    EXPECT_DEATH(curve().tangentType(0, 0), "side 0");
    EXPECT_DEATH(curve().tangentValue(0, 0), "side 0");
    EXPECT_DEATH(curve().setTangentValue(0, 0, 1), "side 0");
    // A type number of 6 in an imported record is not kept as it is: it reaches the curve as type
    // 0, which is what the message names.
    EXPECT_DEATH(
        {
            ZtFCurveData data;
            ZtFCurveData::Key k;
            k.tangents.inType = k.tangents.outType = 6;
            data.keys().push_back(k);
            ZtFCurve c;
            c.setData(data);
        },
        "type 0");
}

} // namespace
