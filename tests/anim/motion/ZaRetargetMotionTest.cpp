/*
 * Carries small motions over to another model, another variable mapping or another frame rate, and
 * checks the resulting values and messages. A Rig supplies a model with its mapping, motionOf
 * turns rows of numbers into frames, and the function under test fills an output motion. Errors
 * and warnings do not come back from the call: they collect in the global status, which
 * taggedMessageTexts reads. That status is shared by all tests, so it has to be cleared before a
 * call whose messages are checked. In the error cases here the output motion stays without frames.
 */
#include "ZaRetargetMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "PoseTestUtil.h"
#include "ZaBody.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"

namespace {

// Root, hips (1), spine (2) under the hips, arm (3) under the spine; six DOF each, variables
// 1-6, 7-12, 13-18. hipsRest is the hips' rest placement.
struct Rig
{
    explicit Rig(const Mat4& hipsRest = trans4(0, 10, 0))
    {
        // This supplies the root body, id 0, which the hips name as their parent. A model built
        // without this call is refused as having no root body.
        model.addReferenceBody();
        model.createBody(1, 0, "hips", coordOf(hipsRest));
        model.createBody(2, 1, "spine", coordOf(rot4(0, 0.3) * trans4(0, 5, 0)));
        model.createBody(3, 2, "arm", coordOf(rot4(2, -0.4) * trans4(3, 0, 1)));
        // Mapping variables count from 1 but frame values from 0: the spine starts at variable 6 *
        // 2 - 5 = 7, which is value 6 of a frame.
        for (int b = 1; b <= 3; ++b)
            mapping.addBodyMap(sixDofMap(b, 6 * b - 5));
    }
    ZaModel model;
    ZaFixedVarMapping mapping;
};

// Each six holds three translations, then three rotations. The angles stay within pi, and the
// fifth value of a six within pi/2, because the tests compare values: a larger angle could come
// back as a different one for the same turn. The last row is the rest pose.
const std::vector<std::vector<float> > poses = {
    {1, 2, 3, 0.2f, -0.3f, 0.4f, 0, 0, 0, 0.5f, 0.1f, -0.2f, 0, 0, 0, -0.6f, 0.7f, 0.1f},
    {-4, 0, 2, 2.5f, 1.2f, -2.9f, 0.5f, 0, 0, -1.0f, -1.4f, 3.0f, 0, 1, 0, 0.01f, 0, -0.02f},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

ZaMotion motionOf(const std::vector<std::vector<float> >& values)
{
    ZaMotion m;
    // The variable count comes from the first row, so there must be at least one row.
    m.numSysVars = int(values[0].size());
    for (size_t i = 0; i < values.size(); ++i) {
        ZaFrame f(int(i) + 1, int(values[i].size()));
        for (size_t v = 0; v < values[i].size(); ++v)
            f[int(v)].value = values[i][v];
        if (i == 0)
            ZaSetTag(f.tags, "take", "3");
        // Every frame gets the number 777, but only the first is flagged as having a master
        // timecode. A test can thus tell whether the flag is carried over per frame, and not just
        // the number.
        f.masterTimecode = 777;
        f.noMasterTimecode = i != 0;
        f.masterFraction = 0.5f;
        m.insertFrame(f);
    }
    return m;
}

ZaSolveOptions verifying(bool strict)
{
    ZaSolveOptions o;
    o.verify = true;
    o.strict = strict;
    return o;
}

TEST(ZaRetargetMotionTest, OntoItselfKeepsTheValues)
{
    Rig rig;
    const ZaMotion source = motionOf(poses);
    ZaMotion out;
    ZtGlobalStatus().clear();
    // After the target mapping come the scale, whether to align the rest poses, whether to
    // consider only moving bodies, the solve options, and whether a body that is absent from the
    // target is a warning instead of an error.
    ZaRetargetMotion(out, rig.model, rig.mapping, source, rig.model, rig.mapping, 1.0f, false, false,
                     verifying(true), false);
    EXPECT_TRUE(taggedMessageTexts().empty());
    ASSERT_EQ(out.frameCount(), 3);
    for (int f = 0; f < 3; ++f)
        for (int v = 0; v < 18; ++v)
            EXPECT_NEAR((*out.frames[f])[v].value, poses[f][v], 1e-4) << f << " " << v;
    EXPECT_EQ(textOf(out.frames[0]->tags->findTag("take")), "3");
    EXPECT_FALSE(out.frames[0]->noMasterTimecode);
    EXPECT_EQ(out.frames[0]->masterTimecode, 777);
    EXPECT_TRUE(out.frames[1]->noMasterTimecode);
}

TEST(ZaRetargetMotionTest, ScaleCarriesTheSourceWorldPosition)
{
    Rig rig;
    const ZaMotion source = motionOf({poses[0]});
    ZaMotion out;
    ZtGlobalStatus().clear();
    ZaRetargetMotion(out, rig.model, rig.mapping, source, rig.model, rig.mapping, 0.5f, false, false,
                     ZaSolveOptions(), false);
    ASSERT_EQ(out.frameCount(), 1);
    // World translation of the hips (1, 2, 3) + (0, 10, 0) halved, less the rest placement.
    EXPECT_NEAR((*out.frames[0])[0].value, 0.5, 1e-5);
    // Height 2 + 10 = 12 is halved to 6, and the hips rest at 10, so the variable has to be -4.
    // The scale acts on positions only: the rotation below keeps its 0.4.
    EXPECT_NEAR((*out.frames[0])[1].value, 6 - 10, 1e-5);
    EXPECT_NEAR((*out.frames[0])[2].value, 1.5, 1e-5);
    EXPECT_NEAR((*out.frames[0])[5].value, 0.4, 1e-5);

    // With the hips at the origin the root translation is halved.
    Rig origin(identity4());
    // Emptied so that the frame read below can only come from the second call.
    out.clearFrames();
    ZaRetargetMotion(out, origin.model, origin.mapping, source, origin.model, origin.mapping, 0.5f, false, false,
                     ZaSolveOptions(), false);
    EXPECT_NEAR((*out.frames[0])[0].value, 0.5, 1e-5);
    EXPECT_NEAR((*out.frames[0])[1].value, 1, 1e-5);
    EXPECT_TRUE(taggedMessageTexts().empty());
}

TEST(ZaRetargetMotionTest, BodyChecks)
{
    struct Case
    {
        const char* name;
        bool moving, onlyMoving, warnings;
        std::vector<std::string> messages;
        int frames;
    };
    // An absent body is an error that leaves no frames, or a warning that lets all three through.
    // With onlyMoving it matters only if it moves, and the message then says so.
    const Case cases[] = {
        {"error", false, false, false, {"E: Body tail exists in the source but does not exist in the target."}, 0},
        {"warning", false, false, true, {"W: Body tail exists in the source but does not exist in the target."}, 3},
        {"still tail, only moving", false, true, false, {}, 3},
        {"moving tail, only moving", true, true, false,
         {"E: Body tail has motion in the source but does not exist in the target."}, 0},
    };
    for (const Case& c : cases) {
        Rig target, source;
        source.model.createBody(4, 1, "tail", ZtIdentityCoordSystem);
        source.mapping.addBodyMap(bodyMapOf(4, {{4, 19}}));
        std::vector<std::vector<float> > values = poses;
        for (auto& v : values)
            v.push_back(0);
        // The added column is variable 19, the tail's single one. A value of 0.5 in the second
        // frame alone is enough to make the tail a moving body.
        values[1][18] = c.moving ? 0.5f : 0.0f;
        ZaMotion out;
        ZtGlobalStatus().clear();
        ZaRetargetMotion(out, source.model, source.mapping, motionOf(values), target.model, target.mapping, 1, false,
                         c.onlyMoving, ZaSolveOptions(), c.warnings);
        EXPECT_EQ(taggedMessageTexts(), c.messages) << c.name;
        EXPECT_EQ(out.frameCount(), c.frames) << c.name;
    }
    ZtGlobalStatus().clear();
}

TEST(ZaRetargetMotionTest, StillLeafKeepsZeroWithOnlyMovingBodies)
{
    Rig rig;
    std::vector<std::vector<float> > values = poses;
    for (auto& v : values)
        for (int k = 12; k < 18; ++k)
            v[k] = 0.3f;   // the arm (a leaf) holds one pose throughout
    for (bool onlyMoving : {true, false}) {
        ZaMotion out;
        ZtGlobalStatus().clear();
        ZaRetargetMotion(out, rig.model, rig.mapping, motionOf(values), rig.model, rig.mapping, 1, false, onlyMoving,
                         ZaSolveOptions(), false);
        EXPECT_TRUE(taggedMessageTexts().empty());
        ASSERT_EQ(out.frameCount(), 3);
        for (int f = 0; f < 3; ++f) {
            // Stillness is judged by the arm's own variables: the hips and spine still carry it
            // through the world. With onlyMoving it is left at 0 and not given its constant 0.3,
            // while the hips follow the source either way.
            EXPECT_NEAR((*out.frames[f])[12].value, onlyMoving ? 0 : 0.3f, 1e-4) << f;
            EXPECT_NEAR((*out.frames[f])[0].value, values[f][0], 1e-4) << f;
        }
    }
}

TEST(ZaRetargetMotionTest, StructuralErrors)
{
    Rig rig;
    const ZaMotion source = motionOf(poses);
    ZaModel rootless;
    rootless.createBody(1, 0, "hips", ZtIdentityCoordSystem);
    ZaMotion out;
    ZtGlobalStatus().clear();
    ZaRetargetMotion(out, rig.model, rig.mapping, source, rootless, rig.mapping, 1, false, false, ZaSolveOptions(),
                     false);
    EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>{"E: The target model has no root body."});
    ZtGlobalStatus().clear();
    ZaRetargetMotion(out, rootless, rig.mapping, source, rig.model, rig.mapping, 1, false, false, ZaSolveOptions(),
                     false);
    EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>{"E: The source model has no root body."});
    EXPECT_EQ(out.frameCount(), 0);

    // Body 9 is in the mapping but not in the model, so this fails on the source side before any
    // frame is made.
    ZaMapping beyond(rig.mapping);
    beyond.addBodyMap(bodyMapOf(9, {{1, 1}}));
    ZtGlobalStatus().clear();
    ZaRetargetMotion(out, rig.model, beyond, source, rig.model, rig.mapping, 1, false, false, ZaSolveOptions(), false);
    EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>{
                                    "E: The source dof specifies a body id (9) that doesn't exist in the source model."});

    // The arm is unmapped here as well, yet only the spine is reported: the check ends at the
    // first such body.
    ZaFixedVarMapping unmapped;
    unmapped.addBodyMap(sixDofMap(1, 1));
    ZtGlobalStatus().clear();
    ZaRetargetMotion(out, rig.model, rig.mapping, source, rig.model, unmapped, 1, false, false, ZaSolveOptions(),
                     false);
    EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>{
                                    "E: Body spine is mapped in the source but is not mapped in the target."});

    // Aligned rest poses must start from the same place.
    Rig moved(trans4(0, 12, 0));
    ZtGlobalStatus().clear();
    // This call asks for alignment, which brings in the comparison of body origins. The hips are 2
    // apart in height, more than the default tolerance allows.
    ZaRetargetMotion(out, rig.model, rig.mapping, source, moved.model, moved.mapping, 1, true, false, ZaSolveOptions(),
                     false);
    EXPECT_EQ(taggedMessageTexts(),
              (std::vector<std::string>{
                  "E: The origin of body hips is not in the same position in the source and target models.",
                  "E: The source body has a global position of [ 0  10  0 ], but the target body has a global "
                  "position of [ 0  12  0 ]\n"}));
    EXPECT_EQ(out.frameCount(), 0);
    ZtGlobalStatus().clear();
}

TEST(ZaRetargetMotionTest, AlignedRestPoseGivesTheTargetRestPose)
{
    // The source's hips point differently at rest; the bodies below them move with them,
    // so the origin check gets room.
    Rig source(rot4(2, 0.5) * trans4(0, 10, 0));
    Rig target;
    ZaSolveOptions options;
    options.translationTolerance = 100;
    const ZaMotion still = motionOf({poses[2]});
    for (bool align : {true, false}) {
        ZaMotion out;
        ZtGlobalStatus().clear();
        ZaRetargetMotion(out, source.model, source.mapping, still, target.model, target.mapping, 1, align, false,
                         options, false);
        EXPECT_TRUE(taggedMessageTexts().empty());
        ASSERT_EQ(out.frameCount(), 1);
        // Without alignment the world orientation is carried over, so the target's hips must turn
        // by the 0.5 that the source has at rest. With alignment, rest maps to rest and the value
        // is 0.
        EXPECT_NEAR((*out.frames[0])[5].value, align ? 0 : 0.5, 1e-5) << align;
        // Only rotations are compared, since the origins of the spine and arm differ between the
        // two rigs at rest.
        if (align) {
            for (int body = 0; body < 3; ++body)
                for (int v = 3; v < 6; ++v)
                    EXPECT_NEAR((*out.frames[0])[6 * body + v].value, 0, 1e-5) << body << " " << v;
        }
    }
}

TEST(ZaRetargetMotionTest, MissesAreErrorsOnlyWhenStrict)
{
    Rig source, target;
    ZaFixedVarMapping stiff;   // the hips cannot turn
    stiff.addBodyMap(bodyMapOf(1, {{1, 1}, {2, 2}, {3, 3}}));
    stiff.addBodyMap(sixDofMap(2, 7));
    stiff.addBodyMap(sixDofMap(3, 13));
    stiff.setNumSysVars(18);
    // This pose turns the hips by 0.2, -0.3 and 0.4, which the stiff mapping has no variables for,
    // so a miss is certain.
    const ZaMotion motion = motionOf({poses[0]});
    ZaMotion out;
    ZtGlobalStatus().clear();
    ZaRetargetMotion(out, source.model, source.mapping, motion, target.model, stiff, 1, false, false, verifying(true),
                     false);
    std::vector<std::string> m = taggedMessageTexts();
    // Further bodies may be reported after the hips, so only the first two messages are pinned
    // down.
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[0], "E: Could not convert frame 1");
    EXPECT_EQ(m[1], "E: Couldn't accurately set the position of body hips");
    EXPECT_EQ(out.frameCount(), 0);

    ZtGlobalStatus().clear();
    // The same miss without strict is a warning, and the inexact frame is kept.
    ZaRetargetMotion(out, source.model, source.mapping, motion, target.model, stiff, 1, false, false,
                     verifying(false), false);
    m = taggedMessageTexts();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0], "W: Couldn't accurately set the position of body hips");
    EXPECT_EQ(out.frameCount(), 1);
    ZtGlobalStatus().clear();
}

TEST(ZaConvertMotionTest, AveragesAndRefusesMismatches)
{
    ZaFixedVarMapping source, target;
    source.addBodyMap(bodyMapOf(1, {{1, 1}, {2, 2}, {4, 3}}));
    source.addBodyMap(bodyMapOf(2, {{1, 4}}));
    // Maps are matched by body and DOF, not by variable number. Variable 0 means that the DOF
    // feeds nothing, so the source's 7 is dropped.
    target.addBodyMap(bodyMapOf(1, {{1, 1}, {2, 0}, {4, 2}}));
    target.addBodyMap(bodyMapOf(2, {{1, 1}}));   // variable 1 fed by source 1 and 4
    target.setNumSysVars(3);                      // variable 3 fed by none
    ZaMotion motion;
    motion.insertFrame(frameOf(5, {2, 7, 0.5f, 6}));
    ZaMotion out;
    ZtGlobalStatus().clear();
    ZaConvertMotion(out, motion, source, target);
    EXPECT_TRUE(taggedMessageTexts().empty());
    ASSERT_EQ(out.frameCount(), 1);
    EXPECT_EQ(out.frames[0]->id, 5);
    // The mean of the two sources, (2 + 6) / 2 = 4. Variable 2 takes the 0.5 of DOF 4, and
    // variable 3, fed by none, is 0.
    EXPECT_FLOAT_EQ((*out.frames[0])[0].value, 4);
    EXPECT_FLOAT_EQ((*out.frames[0])[1].value, 0.5f);
    EXPECT_FLOAT_EQ((*out.frames[0])[2].value, 0);

    struct Case { const char* name; ZaUnlockedBodyMap t; std::string first; };
    const Case cases[] = {
        {"kind", bodyMapOf(1, {{4, 1}}), "E: The body maps for body 1 do not match."},
        {"shorter target", bodyMapOf(1, {{1, 1}}), "E: The body maps for body 1 do not match."},
        {"no source map", bodyMapOf(3, {{1, 1}}), "E: Could not find mapping for body id 3."},
    };
    for (const Case& c : cases) {
        ZaFixedVarMapping bad;
        bad.addBodyMap(c.t);
        ZaMotion none;
        ZtGlobalStatus().clear();
        ZaConvertMotion(none, motion, source, bad);
        EXPECT_EQ(taggedMessageTexts(), (std::vector<std::string>{"E: Unable to convert motion.",
                                                              "E: Body mappings are incompatible.", c.first}))
            << c.name;
        EXPECT_EQ(none.frameCount(), 0) << c.name;
    }
    ZtGlobalStatus().clear();
}

TEST(ZaResampleMotionTest, StepsAndRefusedRates)
{
    ZaMotion source;
    for (int id = 1; id <= 13; ++id)
        if (id != 8)
            source.insertFrame(frameOf(id, {float(id)}));
    ZaMotion out;
    ZtGlobalStatus().clear();
    // The step through the source is the last argument over the one before, 120 / 30 = 4, so
    // output frame k takes source frame 4k. A missing source frame leaves a gap in the ids: 12
    // becomes frame 3, not 2.
    ZaResampleMotion(out, source, 30, 120);
    EXPECT_TRUE(taggedMessageTexts().empty());
    ASSERT_EQ(out.frameCount(), 2);   // 4 and 12; 8 is missing
    EXPECT_EQ(out.frames[0]->id, 1);
    EXPECT_FLOAT_EQ((*out.frames[0])[0].value, 4);
    EXPECT_EQ(out.frames[1]->id, 3);
    EXPECT_FLOAT_EQ((*out.frames[1])[0].value, 12);

    out.clearFrames();
    ZaResampleMotion(out, source, 2, 1);   // 0.5: k = 1 gives 1, 2 gives 1, 3 gives 2 ...
    // Halves round up, so k = 25 and 26 both give 13, the last source frame, and k = 27 would give
    // 14. Of those 26 frames, k = 15 and 16 fall on the missing 8.
    EXPECT_EQ(out.frameCount(), 26 - 2);
    EXPECT_FLOAT_EQ((*out.findFrame(2))[0].value, 1);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float a, b; const char* message; };
    // The message shows the step, b / a, and not the rates. It must be finite and positive, and
    // 1e-30 is refused too: 13 source frames would need about 1.3e31 output frames.
    const Case cases[] = {{0, 120, "E: Invalid resampling rate inf."}, {30, 0, "E: Invalid resampling rate 0."},
                          {30, -1, "E: Invalid resampling rate -0.0333333."}, {1, nan, "E: Invalid resampling rate nan."},
                          {1e30f, 1, "E: Invalid resampling rate 1e-30."}};
    for (const Case& c : cases) {
        ZaMotion none;
        ZtGlobalStatus().clear();
        ZaResampleMotion(none, source, c.a, c.b);
        EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>{c.message}) << c.a << " " << c.b;
        EXPECT_EQ(none.frameCount(), 0);
    }
    ZaMotion empty, none;
    ZtGlobalStatus().clear();
    // A motion without frames is not an error: the result is empty and nothing is reported.
    ZaResampleMotion(none, empty, 30, 120);
    EXPECT_EQ(none.frameCount(), 0);
    EXPECT_TRUE(taggedMessageTexts().empty());
}

}  // namespace
