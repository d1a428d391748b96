/*
 * Checks the conversion of a motion made for one skeleton into a motion for another, in which
 * every converted body has plain rz, ry, rx channels and, if needed, three translations. Each test
 * builds a target model a and a source model b, a source mapping and a few frames, then reads the
 * resulting mapping and motion. Channels are compared as text such as "tx:0 rz:1", where 0 means
 * locked, and values by position: variable n of a frame is at index n - 1. The pose test
 * recomputes the expected transforms with matrices of its own, so it does not lean on the
 * conversion's arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ModelBuild.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaPlainEulerMotion.h"
#include "anim/motion/PoseTestUtil.h"

namespace {

// Root, body 1 below it and body 2 below body 1, each placed by (offset, turn about z).
struct Skeleton
{
    // The defaults give the source pose; a test that needs a differing target passes turns or a
    // new knee offset, and the hip's offset is the same in all of them.
    Skeleton(float turn1 = 0.0f, float turn2 = 0.0f, const ZtPoint& offset2 = ZtPoint(0, 1, 0))
    {
        startModel(model);
        addBody(model, 1, 0, "hip", ZtPoint(1, 0, 0), turn1);
        addBody(model, 2, 1, "knee", offset2, turn2);
    }
    ZaModel model;
};

// Builds frames with ids 10, 11, ... so that a test can tell copied ids from renumbered ones. The
// kind and the frame rate are set for the same reason: both have to turn up in the result.
ZaMotion motionOf(const std::vector<std::vector<float>>& frames)
{
    ZaMotion m;
    int id = 10;
    for (const auto& values : frames) {
        ZtDArray<float> v;
        v.resize(static_cast<int>(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            v[static_cast<int>(i)] = values[i];
        m.appendFrame(ZaFrame(id++, v));
    }
    // The first frame decides the variable count, so all frames passed in must have the same
    // length.
    m.numSysVars = frames.empty() ? 0 : static_cast<int>(frames[0].size());
    m.kind = 1;
    m.setProperty(ZtStr("FRAME_RATE"), ZtStr("30.000000"));
    return m;
}

// "dof:id" per transform of the body map, "none" without one.
std::string channels(const ZaMapping& mapping, int bodyId)
{
    const ZaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
    if (!map)
        return "none";
    std::string out;
    for (int i = 0; i < map->count(); ++i) {
        const ZaUnlockedTransform& t = *(*map)[i];
        // A transform without variables is locked and shows as 0. One that combines several
        // variables shows just the first.
        const int id = t.sysVarIds().count() ? t.sysVarIds()[0] : 0;
        out += (out.empty() ? "" : " ") + std::string(ZaDOFName(t.dofCode())) + ":" + std::to_string(id);
    }
    return out;
}

Mat4 inverseOf(const Mat4& m)
{
    ZtCoordSystem c = coordOf(m), inverse;
    inverse.setInverse(c);   // the general inverse, not the one the code uses
    return mat4Of(inverse);
}

Mat4 parentWorld(const ZaBody& body)
{
    Mat4 w = identity4();
    // Multiplies from the nearest parent outwards and stops at body 0, whose own transform is left
    // out. A body directly below the root therefore gets the identity.
    for (const ZaGenericBody* b = body.parent(); b && b->id() != 0; b = b->parent()) {
        ZtCoordSystem l;
        b->localTransform(l);
        w = w * mat4Of(l);
    }
    return w;
}

Mat4 localOf(const ZaBody& body)
{
    ZtCoordSystem l;
    body.localTransform(l);
    return mat4Of(l);
}

TEST(PlainEulerMotionTest, IdenticalModelsReproduceASourceRotation)
{
    // With equal rest poses the change of frame is the identity, so the z turn has to come through
    // unchanged and the other two angles stay 0.
    Skeleton a, b;
    ZaMapping source;
    addBodyMap(source, 1, {{6, 1}});
    const ZaMotion motion = motionOf({{0.25f}, {-1.0f}});
    ZaMapping outMapping;
    ZaMotion outMotion;
    ZaConvertToPlainEulerMotion(outMapping, outMotion, a.model, b.model, source, motion);

    // The source turns the hip but never moves it, so the translations are locked and take no
    // variable; the rotations are numbered from 1 in the order rz, ry, rx.
    EXPECT_EQ(channels(outMapping, 1), "tx:0 ty:0 tz:0 rz:1 ry:2 rx:3");
    EXPECT_EQ(channels(outMapping, 2), "none");   // same rest orientation, no source map
    EXPECT_EQ(outMapping.numSysVars(), 3);
    ASSERT_EQ(outMotion.frameCount(), 2);
    EXPECT_EQ(outMotion.numSysVars, 3);
    EXPECT_EQ(outMotion.kind, 1);
    EXPECT_EQ(outMotion.getProperty(ZtStr("FRAME_RATE")), ZtStr("30.000000"));
    const float expected[2] = {0.25f, -1.0f};
    for (int i = 0; i < 2; ++i) {
        const ZaFrame& f = *outMotion.frames[i];
        EXPECT_EQ(f.id, 10 + i);
        ASSERT_EQ(f.count(), 3);
        EXPECT_NEAR(f[0].value, expected[i], 1e-5f);   // rz
        EXPECT_NEAR(f[1].value, 0.0f, 1e-5f);
        EXPECT_NEAR(f[2].value, 0.0f, 1e-5f);
    }
}

TEST(PlainEulerMotionTest, ReposedBodiesRebuildTheSourcePoseInTheirOwnFrames)
{
    Skeleton a(0.4f, -0.7f, ZtPoint(0.5f, 2, 0));   // target: bodies turned, knee moved
    Skeleton b;
    ZaMapping source;
    // The hip has tx, tz and three rotations driven but no ty; the knee has ry alone. One driven
    // translation is enough to give the hip all three, and one driven rotation gives the knee all
    // three: 6 + 3 = 9 variables.
    addBodyMap(source, 1, {{1, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}});
    addBodyMap(source, 2, {{5, 6}});
    const ZaMotion motion = motionOf({{0.5f, -2.0f, 0.3f, 0.2f, -0.6f, 1.1f}, {0.0f, 1.0f, -0.5f, 0.9f, 0.4f, -0.2f}});
    ZaMapping outMapping;
    ZaMotion outMotion;
    ZaConvertToPlainEulerMotion(outMapping, outMotion, a.model, b.model, source, motion);

    EXPECT_EQ(channels(outMapping, 1), "tx:1 ty:2 tz:3 rz:4 ry:5 rx:6");
    EXPECT_EQ(channels(outMapping, 2), "tx:0 ty:0 tz:0 rz:7 ry:8 rx:9");
    EXPECT_EQ(outMotion.numSysVars, 9);
    for (int body = 1; body <= 2; ++body) {
        const ZaBody& p = *a.model.body(body);
        const ZaBody& q = *b.model.body(body);
        // k carries the difference between the two rest poses of a body, parents included. For
        // equal skeletons it is the identity and the wanted transform is the source transform
        // itself; otherwise the source transform is re-expressed through k.
        const Mat4 k = localOf(p) * parentWorld(p) * inverseOf(parentWorld(q)) * inverseOf(localOf(q));
        for (int i = 0; i < 2; ++i) {
            ZtCoordSystem f, e;
            ZaLocalCoordSystem(f, *motion.frames[i], *source.bodyMap(body));
            ZaLocalCoordSystem(e, *outMotion.frames[i], *outMapping.bodyMap(body));
            const Mat4 wanted = inverseOf(k) * (mat4Of(f) * k);
            // Row 3 holds the translation. The knee's is locked, so the wanted one is copied over
            // it and the comparison is left with the rotation.
            Mat4 got = mat4Of(e);
            if (body == 2)   // locked translations: only the turn is carried
                for (int c = 0; c < 3; ++c)
                    got[3][c] = wanted[3][c];
            EXPECT_LT(maxDifference(got, wanted), 1e-4) << "body " << body << " frame " << i;
        }
    }
}

TEST(PlainEulerMotionTest, UndrivenBodiesTurnedAtRestGetIdentityRotations)
{
    Skeleton a(0.0f, 0.3f);   // the knee rests turned in the target
    Skeleton b;
    ZaMapping source;
    // Two frames without values: the converted motion still needs a frame for each, now filled
    // with three zero angles.
    const ZaMotion motion = motionOf({{}, {}});
    ZaMapping outMapping;
    ZaMotion outMotion;
    ZaConvertToPlainEulerMotion(outMapping, outMotion, a.model, b.model, source, motion);
    EXPECT_EQ(channels(outMapping, 1), "none");
    EXPECT_EQ(channels(outMapping, 2), "tx:0 ty:0 tz:0 rz:1 ry:2 rx:3");
    for (int i = 0; i < 2; ++i)
        for (int v = 0; v < 3; ++v)
            EXPECT_NEAR((*outMotion.frames[i])[v].value, 0.0f, 1e-5f);
}

TEST(PlainEulerMotionTest, CombinationTranslationGivesThreeDrivenTranslations)
{
    Skeleton a, b;
    ZaMapping source;
    ZaUnlockedBodyMap map(1);
    ZtDArray<int> ids;
    ids.append(1);
    ids.append(2);
    ZtDArray<float> coefficients;
    coefficients.append(1.0f);
    coefficients.append(0.5f);
    map.append(2, ids, coefficients, 0.25f);   // ty = 0.25 + v1 + 0.5 v2
    source.addBodyMap(map);
    const ZaMotion motion = motionOf({{1.0f, 2.0f}});
    ZaMapping outMapping;
    ZaMotion outMotion;
    ZaConvertToPlainEulerMotion(outMapping, outMotion, a.model, b.model, source, motion);
    EXPECT_EQ(channels(outMapping, 1), "tx:1 ty:2 tz:3 rz:4 ry:5 rx:6");
    ASSERT_EQ(outMotion.frames[0]->count(), 6);
    // Variable 2, ty, holds the evaluated sum: 0.25 + 1 + 0.5 * 2 = 2.25. The combination itself
    // is gone from the new mapping.
    EXPECT_NEAR((*outMotion.frames[0])[1].value, 2.25f, 1e-5f);
}

TEST(PlainEulerMotionTest, MissingSourceBodiesAreSkippedAndEarlierBodyMapsStay)
{
    Skeleton a, b;
    addBody(a.model, 3, 2, "foot", ZtPoint(0, 0, 1), 0.5f);   // not in the source model
    ZaMapping source;
    addBodyMap(source, 1, {{6, 1}});
    addBodyMap(source, 3, {{6, 2}});
    const ZaMotion motion = motionOf({{0.1f, 0.2f}});
    ZaMapping outMapping;
    // This map is there before the call and keeps its variable 40, while new variables still start
    // at 1 and the motion's count covers just those.
    addBodyMap(outMapping, 7, {{1, 40}});
    ZaMotion outMotion;
    ZaConvertToPlainEulerMotion(outMapping, outMotion, a.model, b.model, source, motion);
    EXPECT_EQ(channels(outMapping, 3), "none");
    EXPECT_EQ(channels(outMapping, 1), "tx:0 ty:0 tz:0 rz:1 ry:2 rx:3");
    EXPECT_EQ(channels(outMapping, 7), "tx:40 ty:0 tz:0 rx:0 ry:0 rz:0");
    EXPECT_EQ(outMotion.numSysVars, 3);
}

TEST(PlainEulerMotionTest, ConvertingInPlace)
{
    // The same mapping and motion are input and output, so nothing may be overwritten while it is
    // still being read.
    Skeleton a(0.2f), b;
    ZaMapping mapping;
    addBodyMap(mapping, 1, {{6, 1}});
    ZaMotion motion = motionOf({{0.5f}});
    ZaConvertToPlainEulerMotion(mapping, motion, a.model, b.model, mapping, motion);
    ASSERT_EQ(motion.frameCount(), 1);
    // The knee's own turn matches the source, but the hip above it is turned by 0.2, so its
    // overall rest orientation differs. Two bodies with three rotations each make 6.
    EXPECT_EQ(motion.numSysVars, 6);   // the knee, turned with the hip, is converted too
    EXPECT_EQ(channels(mapping, 2), "tx:0 ty:0 tz:0 rz:4 ry:5 rx:6");
    EXPECT_NEAR((*motion.frames[0])[0].value, 0.5f, 1e-5f);   // a turn about z stays a turn about z
}

TEST(PlainEulerMotionTest, DrivenDOFTransforms)
{
    ZaUnlockedBodyMap map(1);
    map.append(1, 0);   // locked tx
    map.append(6, 3);
    map.append(6, 4);   // a second rz: the first counts
    map.append(5, 0);
    // The result has one slot per degree of freedom, at its code minus 1, so rz with code 6 lands
    // in slot 5. Locked transforms leave their slot null, and a null map still gives six slots.
    const ZtArray<const ZaUnlockedTransform*> driven = ZaDrivenDOFTransforms(&map);
    ASSERT_EQ(driven.count(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(driven[i], nullptr) << i;
    EXPECT_EQ(driven[5], map[1]);
    const ZtArray<const ZaUnlockedTransform*> none = ZaDrivenDOFTransforms(nullptr);
    ASSERT_EQ(none.count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(none[i], nullptr);
}

}  // namespace
