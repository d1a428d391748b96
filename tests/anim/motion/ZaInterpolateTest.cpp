/*
 * Checks pose interpolation at three levels: a spline through coordinate systems, the blend of two
 * frames with their tags and timecode, and the in-place solving of motion frames that lie between
 * key frames. Expected splines are assembled from the two-key and three-key
 * ZtInterpolateCoordSystem calls, so these tests pin down which keys shape a segment and how two
 * curves are blended, not the rotation maths itself. Body maps name variables from 1 while frames
 * are indexed from 0, so variable 6 is target[5].
 */
#include "ZaInterpolate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "PoseTestUtil.h"
#include "ZaBodyCoordSystem.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZtCatmullRomSpline.h"

namespace {

// The wrapper keeps the address of the map, not a copy, so the map has to outlive each use of the
// wrapper.
ZaWritableBodyMapWrapper writable(const ZaUnlockedBodyMap& map)
{
    ZaWritableBodyMapWrapper w;
    w.bodyMap = &map;
    return w;
}

// Four keys with different turns and an x translation of 0, 10, 40, 90 (a quadratic at the
// first three).
struct FourKeys
{
    FourKeys()
    {
        const float xs[4] = {0, 10, 40, 90};
        for (int i = 0; i < 4; ++i) {
            parameters.append(10.0f * (i + 1));
            values.append(coordOf(rot4(2, 0.3 * i) * rot4(0, -0.2 * i * i) * trans4(xs[i], i, 0)));
        }
        // The translation row is turned by the rotation: keep it plain for the checks.
        for (int i = 0; i < 4; ++i)
            values[i].setTranslation(ZtPoint(xs[i], float(i), 0));
    }
    ZtDArray<float> parameters;
    ZtDArray<ZtCoordSystem> values;
};

// Outer segments have a neighbour key on one side only and follow a single three-key curve. The
// middle segment has two such curves and blends them.
TEST(ZtCatmullRomSplineTest, SegmentsOfFourKeys)
{
    FourKeys k;
    ZtCatmullRomSpline<ZtCoordSystem> spline(k.parameters, k.values);
    const ZtArray<ZtCoordSystem>& v = k.values;
    ZtCoordSystem got, expected, p, q;

    spline.valueAt(got, 15);
    ZtInterpolateCoordSystem(expected, v[0], v[1], v[2], 10, 20, 30, 15);
    EXPECT_TRUE(got.isClose(expected));
    // Lagrange weights at 15 through 10, 20, 30: 0.375, 0.75, -0.125.
    EXPECT_NEAR(got[3][0], 0 * 0.375 + 10 * 0.75 + 40 * -0.125, 1e-4);

    spline.valueAt(got, 25);
    ZtInterpolateCoordSystem(p, v[0], v[1], v[2], 10, 20, 30, 25);
    ZtInterpolateCoordSystem(q, v[1], v[2], v[3], 20, 30, 40, 25);
    // 25 lies halfway from key 20 to key 30, so the curve through the first three keys and the one
    // through the last three count equally: (25 - 20) / (30 - 20) = 0.5.
    ZtInterpolateCoordSystem(expected, p, q, 0.5f);
    EXPECT_TRUE(got.isClose(expected));
    // The x values are 10 * i * i, so both curves give x = 22.5 here. It is their rotations that
    // differ, and without that this check could not tell a blend from p alone.
    EXPECT_FALSE(got.isClose(p));

    spline.valueAt(got, 35);
    ZtInterpolateCoordSystem(expected, v[1], v[2], v[3], 20, 30, 40, 35);
    EXPECT_TRUE(got.isClose(expected));

    // The curve passes through the keys.
    for (int i = 0; i < 4; ++i) {
        spline.valueAt(got, 10.0f * (i + 1));
        EXPECT_TRUE(got.isClose(v[i])) << i;
    }
}

// Each spline is built after its keys are appended and evaluated before the next append, so the
// result does not depend on whether the spline copies the arrays or refers to them.
TEST(ZtCatmullRomSplineTest, FewKeysAndManyKeys)
{
    FourKeys k;
    ZtCoordSystem got, expected;
    ZtDArray<float> p;
    ZtDArray<ZtCoordSystem> v;
    ZtCatmullRomSpline<ZtCoordSystem> none(p, v);
    got = coordOf(trans4(7, 7, 7));
    none.valueAt(got, 3);   // nothing is written without keys
    EXPECT_FLOAT_EQ(got[3][0], 7);

    p.append(k.parameters[0]);
    v.append(k.values[0]);
    ZtCatmullRomSpline<ZtCoordSystem> one(p, v);
    // With one key the parameter has no influence: 123 is far from the key at 10 and still gives
    // that key exactly.
    one.valueAt(got, 123);
    EXPECT_EQ(got, k.values[0]);

    p.append(k.parameters[1]);
    v.append(k.values[1]);
    ZtCatmullRomSpline<ZtCoordSystem> two(p, v);
    two.valueAt(got, 12.5f);
    // Two keys leave no third point for a curve, so the blend is the plain one at (12.5 - 10) /
    // (20 - 10) = 0.25.
    ZtInterpolateCoordSystem(expected, v[0], v[1], 0.25f);
    EXPECT_TRUE(got.isClose(expected));

    // Six keys: 35 lies in the inner segment of keys 1..4.
    ZtDArray<float> p6;
    ZtDArray<ZtCoordSystem> v6;
    for (int i = 0; i < 6; ++i) {
        p6.append(10.0f * (i + 1));
        v6.append(coordOf(rot4(1, 0.2 * i) * trans4(i * i, 0, 0)));
    }
    ZtCatmullRomSpline<ZtCoordSystem> six(p6, v6);
    ZtCoordSystem a, b;
    six.valueAt(got, 35);
    ZtInterpolateCoordSystem(a, v6[1], v6[2], v6[3], 20, 30, 40, 35);
    ZtInterpolateCoordSystem(b, v6[2], v6[3], v6[4], 30, 40, 50, 35);
    // 35 lies between the keys 30 and 40, at (35 - 30) / 10 = 0.5. The outermost keys, 10 and 60,
    // take no part.
    ZtInterpolateCoordSystem(expected, a, b, 0.5f);
    EXPECT_TRUE(got.isClose(expected));
}

TEST(ZaInterpolateBodyValuesTest, ThreeRotationsTurnTheShortWay)
{
    const float turn = 350.0f * 3.14159265f / 180.0f;
    const ZaFrame a = frameOf(1, {0, 0, 0, 0, 0, 0});
    const ZaFrame b = frameOf(2, {2, 4, 6, 0, 0, turn});
    ZaFrame target(3, 6);
    const ZaUnlockedBodyMap full = sixDofMap(1, 1);
    // With all three rotations mapped, 350 degrees is the same orientation as -10, so the halfway
    // pose is at -5 degrees.
    ZaInterpolateBodyValues(target, a, b, writable(full), 0.5f);
    EXPECT_FLOAT_EQ(target[0].value, 1);
    EXPECT_FLOAT_EQ(target[2].value, 3);
    EXPECT_NEAR(target[5].value, -5 * 3.14159265 / 180, 1e-4);   // not 175 degrees
    EXPECT_NEAR(target[3].value, 0, 1e-5);

    // Only a Z rotation: linear in the angle.
    const ZaUnlockedBodyMap onlyZ = bodyMapOf(1, {{6, 6}});
    // The target still holds -5 degrees from the call above. A lone angle is not wrapped, so it
    // must now become 350 / 2 = 175 degrees.
    ZaInterpolateBodyValues(target, a, b, writable(onlyZ), 0.5f);
    EXPECT_NEAR(target[5].value, turn / 2, 1e-5);
}

TEST(ZaFrameInterpolateTest, TagsTimecodesAndAttributes)
{
    ZaMapping mapping;
    ZaUnlockedBodyMap map = bodyMapOf(1, {{1, 1}, {6, 2}});
    map.attributes.append(ZaBodyMapAttribute("weight", 0, ZaBodyMapAttribute::Double));
    mapping.addBodyMap(map);
    ZaFrame a = frameOf(1, {0, 0, 10});
    ZaFrame b = frameOf(2, {4, 1, 20});
    ZaSetTag(a.tags, "who", "a");
    ZaSetTag(b.tags, "who", "b");
    ZaSetTag(b.tags, "body1.weight", "8");
    b.masterTimecode = 1234;
    b.noMasterTimecode = false;
    b.masterFraction = 0.25f;
    for (float t : {0.25f, 0.5f, std::nanf("")}) {
        ZaFrame out(9, 3);
        out.interpolate(a, b, mapping, false, t);
        // Written as a negation so that NaN counts as b: every comparison with NaN is false.
        // Exactly 0.5 goes to b as well.
        const bool fromB = !(t < 0.5f);
        EXPECT_EQ(textOf(out.tags->findTag("who")), fromB ? "b" : "a") << t;
        EXPECT_EQ(textOf(out.tags->findTag("body1.weight")), "8") << t;   // only b has it
        EXPECT_EQ(out.noMasterTimecode, !fromB) << t;
        // NaN never equals itself, so this skips the value checks for it. For 0.25 the values are
        // 1 and 12.5, for 0.5 they are 2 and 15.
        if (t == t) {
            EXPECT_FLOAT_EQ(out[0].value, 4 * t);
            EXPECT_FLOAT_EQ(out[2].value, 10 + 10 * t);   // a variable no body map drives
        }
    }
    // Merging keeps this frame's tags and adds a's and b's, attributes left out.
    ZaFrame out(9, 3);
    ZaSetTag(out.tags, "mine", "1");
    out.interpolate(a, b, mapping, true, 0.5f);
    EXPECT_EQ(textOf(out.tags->findTag("mine")), "1");
    EXPECT_TRUE(out.tags->hasTag("who"));
    // Both frames carry "who", so the merge needs a second name for the one that would clash.
    EXPECT_TRUE(out.tags->hasTag("who2"));
}

TEST(ZaSplineInterpolateBodyTest, SolvesFramesBetweenKeys)
{
    const ZaUnlockedBodyMap map = sixDofMap(1, 1);
    ZaMotion base;
    for (int id : {1, 2, 3, 4, 6, 7}) {   // frame 5 missing
        ZaFrame f = frameOf(id, {0, 0, 0, 0, 0, 0});
        base.insertFrame(f);
    }
    base.findFrame(1)->operator[](5).value = 0.0f;
    base.findFrame(4)->operator[](5).value = 0.6f;
    base.findFrame(7)->operator[](5).value = 0.9f;
    base.findFrame(4)->operator[](0).value = 3.0f;
    base.findFrame(7)->operator[](0).value = 9.0f;

    // The solver writes into the motion it is given, so base stays as the reference for the keys
    // and the expected curve.
    ZaMotion motion(base);
    ZtDArray<int> keys;
    for (int id : {1, 4, 7, 8})   // 8 names no frame: dropped
        keys.append(id);
    ZaSplineInterpolateBody(motion, keys, writable(map));
    // Keys untouched.
    EXPECT_EQ(*motion.findFrame(4), *base.findFrame(4));
    // Frame 2 lies on the parabola through the three keys.
    ZtCoordSystem k1, k4, k7, expected, got;
    ZaLocalCoordSystem(k1, *base.findFrame(1), map);
    ZaLocalCoordSystem(k4, *base.findFrame(4), map);
    ZaLocalCoordSystem(k7, *base.findFrame(7), map);
    for (int id : {2, 3, 6}) {
        // Three keys allow only one parabola, so frames on both sides of key 4 are compared with
        // the same curve. Frame ids serve as the parameters.
        ZtInterpolateCoordSystem(expected, k1, k4, k7, 1, 4, 7, float(id));
        ZaLocalCoordSystem(got, *motion.findFrame(id), map);
        EXPECT_TRUE(got.isClose(expected)) << id;
    }
    // Quadratic through (1, 0), (4, 3), (7, 9) at 2: weights 5/9, 5/9, -1/9, so 2/3.
    EXPECT_NEAR((*motion.findFrame(2))[0].value, 3 * 5.0 / 9 - 9 * 1.0 / 9, 1e-4);

    // Keys that are not strictly ascending change nothing.
    ZaMotion untouched(base);
    ZtDArray<int> bad;
    for (int id : {1, 7, 4})
        bad.append(id);
    ZaSplineInterpolateBody(untouched, bad, writable(map));
    EXPECT_EQ(untouched, base);
    // An empty key list is accepted too and must leave the motion as it was.
    ZaSplineInterpolateBody(untouched, ZtDArray<int>(), writable(map));
    EXPECT_EQ(untouched, base);
}

}  // namespace
