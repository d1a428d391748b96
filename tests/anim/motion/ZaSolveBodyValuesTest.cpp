/*
 * Checks the solver that turns a wanted body coordinate system back into system variable values.
 * The wanted system comes from a driven frame or a product of matrices, the solver fills a frame
 * through a body map, and the result is compared as values or evaluated again. Misses show in the
 * return value and in the global status, which outlives a test, so tests that read it clear it
 * first. The delta tests at the end take the difference of two frames and put it back.
 */
#include "ZaSolveBodyValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "PoseTestUtil.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFixedSysVarSet.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"

namespace {

// The wrapper points at both arguments, so the map and the fixed set must outlive it.
ZaWritableBodyMapWrapper writable(const ZaUnlockedBodyMap& map, const ZaFixedSysVarSet* fixed = nullptr)
{
    ZaWritableBodyMapWrapper w;
    w.bodyMap = &map;
    w.fixedSet = fixed;
    return w;
}

ZaSolveOptions verifying()
{
    ZaSolveOptions o;
    o.verify = true;
    return o;
}

TEST(ZaSolveBodyValuesTest, AllDrivenPosesComeBack)
{
    const ZaUnlockedBodyMap map = sixDofMap(1, 1);
    const std::vector<std::vector<float> > poses = {
        {0, 0, 0, 0, 0, 0},        {1, -2, 3, 0.4f, 0.3f, -0.2f}, {5, 6, 7, 2.8f, -1.2f, 3.0f},
        {-1, 0, 2, -2.9f, 1.5f, -3.1f}, {0, 0, 0, 0.01f, -1.55f, 0.7f},
    };
    for (const auto& p : poses) {
        const ZaFrame source = frameOf(1, {p[0], p[1], p[2], p[3], p[4], p[5]});
        ZtCoordSystem wanted;
        ZaLocalCoordSystem(wanted, source, map);
        ZaFrame solved(1, 6);
        ZtGlobalStatus().clear();
        // The source frame doubles as the previous frame, so the solver picks the very triple that
        // drove the pose. Several triples give the same rotation, and comparing values would
        // otherwise be ambiguous.
        EXPECT_TRUE(ZaSetLocalCoordSystem(wanted, solved, writable(map), &source, verifying()));
        EXPECT_TRUE(taggedMessageTexts().empty());
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(solved[i].value, p[i], 1e-5) << i << " of pose " << p[3];
        // Without a previous frame the continuity runs against (0, 0, 0): the pose is the same.
        ZaFrame fresh(1, 6);
        ZaSetLocalCoordSystem(wanted, fresh, writable(map), nullptr, ZaSolveOptions());
        ZtCoordSystem back;
        ZaLocalCoordSystem(back, fresh, map);
        EXPECT_LT(maxDifference(mat4Of(back), mat4Of(wanted)), 1e-5);
    }
}

TEST(ZaSolveBodyValuesTest, ContinuityFollowsThePreviousFrame)
{
    const ZaUnlockedBodyMap map = sixDofMap(1, 1);
    const ZaFrame previous = frameOf(1, {0, 0, 0, 6.2f, 0.1f, -6.0f});
    // 6.3 lies past a full turn of 6.2832, where a matrix shows just 0.0168, and -6.1 looks like
    // 0.1832. The previous 6.2 and -6.0 decide the turns: 0.0168 + 6.2832 = 6.3 and 0.1832 -
    // 6.2832 = -6.1.
    const ZaFrame source = frameOf(2, {0, 0, 0, 6.3f, 0.1f, -6.1f});
    ZtCoordSystem wanted;
    ZaLocalCoordSystem(wanted, source, map);
    ZaFrame solved(2, 6);
    ZaSetLocalCoordSystem(wanted, solved, writable(map), &previous, ZaSolveOptions());
    EXPECT_NEAR(solved[3].value, 6.3f, 1e-4);
    EXPECT_NEAR(solved[5].value, -6.1f, 1e-4);
}

TEST(ZaSolveBodyValuesTest, RotationBeforeTranslationIsCarriedBack)
{
    // rz tx ty: the translation row is (tx, ty, 0)·Rz.
    const ZaUnlockedBodyMap map = bodyMapOf(1, {{6, 1}, {1, 2}, {2, 3}});
    const double a = 0.6;
    // The translation row of the product is no longer (3, -1, 0), so the solver has to undo Rz
    // before it can write tx and ty.
    const Mat4 wanted = trans4(3, -1, 0) * rot4(2, a);   // (3, -1, 0) carried by Rz
    ZaFrame solved(1, 3);
    ZtGlobalStatus().clear();
    EXPECT_TRUE(ZaSetLocalCoordSystem(coordOf(wanted), solved, writable(map), nullptr, verifying()));
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_NEAR(solved[0].value, a, 1e-6);
    EXPECT_NEAR(solved[1].value, 3, 1e-5);
    EXPECT_NEAR(solved[2].value, -1, 1e-5);
    ZtCoordSystem back;
    ZaLocalCoordSystem(back, solved, map);
    EXPECT_NEAR(back[3][0], wanted[3][0], 1e-5);
    EXPECT_NEAR(back[3][1], wanted[3][1], 1e-5);
}

TEST(ZaSolveBodyValuesTest, OnlyZDrivenTakesTheEquivalentTriple)
{
    // Variable 0 leaves rx and ry in the axis order without a variable to write, so the angles
    // they need are lost.
    const ZaUnlockedBodyMap map = bodyMapOf(1, {{4, 0}, {5, 0}, {6, 1}});
    const double x = 3, y = 0.2, z = 0.5;
    // The product lists the rotations in reverse of the map: X, first in the map, stands
    // rightmost.
    const Mat4 wanted = rot4(2, z) * rot4(1, y) * rot4(0, x);
    ZaFrame solved(1, 1);
    ZtGlobalStatus().clear();
    EXPECT_FALSE(ZaSetLocalCoordSystem(coordOf(wanted), solved, writable(map), nullptr, verifying()));
    // (3 + pi, pi - 0.2, 0.5 + pi) after the continuity step; only Z is written.
    const double pi = 3.14159265358979;
    EXPECT_NEAR(solved[0].value, z + pi, 1e-5);
    // The newest message comes first, so the angles were reported before the miss. X and Y are 0
    // in the modified angles because nothing drives them.
    const std::vector<std::string> messages = taggedMessageTexts();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].rfind("E: Desired angles = ", 0), 0u) << messages[1];
    EXPECT_NE(messages[1].find("\nModified angles = 0,0,"), std::string::npos) << messages[1];
    EXPECT_EQ(messages[0].rfind("E: Rotation would be off by ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[0].substr(messages[0].size() - 10), " radians.\n");
    ZtGlobalStatus().clear();
}

TEST(ZaSolveBodyValuesTest, FixedVariableShowsInTheTranslationMiss)
{
    const ZaUnlockedBodyMap map = sixDofMap(1, 1);
    ZaFixedSysVarSet fixed;
    // Ids count from 1, so id 2 is ty, the value at index 1. It stays at 4 while 2 is wanted,
    // which makes the miss 4 - 2 = 2; tx and tz are solved exactly.
    fixed.ids.insert(2);
    ZaFrame solved = frameOf(1, {0, 4, 0, 0, 0, 0});
    ZtGlobalStatus().clear();
    EXPECT_FALSE(ZaSetLocalCoordSystem(coordOf(trans4(1, 2, 3)), solved, writable(map, &fixed), nullptr,
                                       verifying()));
    EXPECT_FLOAT_EQ(solved[1].value, 4);
    EXPECT_EQ(taggedMessageTexts(), (std::vector<std::string>{"E: Desired translation: 1,2,3\nActual translation: 1,4,3",
                                                          "E: Translation would be off by 2 inches."}));
    ZtGlobalStatus().clear();
}

TEST(ZaSolveBodyValuesTest, IncompleteAxisOrderIsCompleted)
{
    int order[3];
    // Rz comes first, then rx; the second rz adds no axis, and the missing Y goes to the end,
    // giving 3, 1, 2. A map without rotations falls back to 1, 2, 3.
    ZaBodyAxisOrder(order, bodyMapOf(1, {{6, 1}, {4, 2}, {6, 3}}));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{3, 1, 2}));
    ZaBodyAxisOrder(order, bodyMapOf(1, {{1, 1}}));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 3}));

    // Only rz and rx: a wanted turn about X and Z comes back.
    const ZaUnlockedBodyMap map = bodyMapOf(1, {{6, 1}, {4, 2}});
    const Mat4 wanted = rot4(0, 0.3) * rot4(2, -0.4);
    ZaFrame solved(1, 2);
    ZtGlobalStatus().clear();
    EXPECT_TRUE(ZaSetLocalCoordSystem(coordOf(wanted), solved, writable(map), nullptr, verifying()));
    EXPECT_NEAR(solved[0].value, -0.4, 1e-5);
    EXPECT_NEAR(solved[1].value, 0.3, 1e-5);
    ZtGlobalStatus().clear();
}

TEST(ZaDeltaTest, FrameDeltaThenDeltaFrameRestoresA)
{
    const ZaFrame a = frameOf(1, {1, 2, 3, 0.5f, -0.3f, 1.1f});
    const ZaFrame b = frameOf(2, {-2, 0.5f, 1, -0.2f, 0.6f, 0.4f});
    const ZaUnlockedBodyMap full = sixDofMap(1, 1);
    for (int mode : {0, 1, 2}) {
        ZaFrame delta(3, 6), restored(4, 6);
        ZaApplyFrameDelta(delta, writable(full), a, b, mode);
        ZaApplyDeltaFrame(restored, writable(full), delta, b, mode);
        ZtMatrix3 ra, rr;
        ZtPoint ta, tr;
        ZaLocalRotationAndTranslation(ra, ta, a, full);
        ZaLocalRotationAndTranslation(rr, tr, restored, full);
        EXPECT_TRUE(ra.isClose(rr)) << mode;
        if (mode != 0)
            EXPECT_TRUE(ta.isClose(tr)) << mode << " " << tr;
        else
            EXPECT_FALSE(ta.isClose(tr));   // the translation comes back only in modes 1 and 2
    }

    // Not every rotation driven: rotation values are differences and sums per axis.
    const ZaUnlockedBodyMap partial = bodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}, {6, 6}});
    ZaFrame delta(3, 6), restored(4, 6);
    ZaApplyFrameDelta(delta, writable(partial), a, b, 1);
    // Per axis the delta is a minus b: 1.1 - 0.4 = 0.7 for rz and 1 - (-2) = 3 for tx. Adding b
    // gives back 1.1 and 1.
    EXPECT_NEAR(delta[5].value, 1.1f - 0.4f, 1e-6);
    EXPECT_NEAR(delta[0].value, 3, 1e-6);
    ZaApplyDeltaFrame(restored, writable(partial), delta, b, 1);
    EXPECT_NEAR(restored[5].value, 1.1f, 1e-6);
    EXPECT_NEAR(restored[0].value, 1, 1e-6);
}

TEST(ZaDeltaTest, HierarchyAppliesToMappedDescendants)
{
    ZaModel model;
    model.addReferenceBody();
    model.createBody(1, 0, "hips", ZtIdentityCoordSystem);
    model.createBody(2, 1, "leg", ZtIdentityCoordSystem);
    ZaFixedVarMapping mapping;
    mapping.addBodyMap(bodyMapOf(1, {{1, 1}}));
    mapping.addBodyMap(bodyMapOf(2, {{2, 2}}));
    const ZaFrame delta = frameOf(1, {1, 2});
    const ZaFrame reference = frameOf(1, {10, 20});
    for (bool descendants : {false, true}) {
        // A fresh frame per pass shows what was written: 1 + 10 = 11 for the body itself, and 2 +
        // 20 = 22 for its child when descendants are included. Otherwise the child's variable
        // stays 0.
        ZaFrame target(1, 2);
        ZaApplyDeltaFrameToHierarchy(target, *model.body(1), mapping, delta, reference, 1, descendants);
        EXPECT_FLOAT_EQ(target[0].value, 11);
        EXPECT_FLOAT_EQ(target[1].value, descendants ? 22 : 0);
    }
}

}  // namespace
