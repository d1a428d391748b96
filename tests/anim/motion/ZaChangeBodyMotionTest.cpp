/*
 * Copies the motion of one body onto another over a range of frames and checks which variables and
 * frames change. Where variables can be matched, their values are copied directly; with a filter
 * of all six DOFs and no match, the pose itself is transferred through the destination's map. A
 * reference motion turns the source into a delta applied on top of it. Source and destination
 * motions are built from small value functions, so an expected number can be read off the frame
 * and variable ids. Messages gather in the global status, which is cleared before a call whose
 * messages are checked.
 */
#include "ZaChangeBodyMotion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "PoseTestUtil.h"
#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"

namespace {

// Root, hips (1) and leg (2) under the hips.
struct Skeleton
{
    Skeleton()
    {
        model.addReferenceBody();
        model.createBody(1, 0, "hips", coordOf(trans4(0, 10, 0)));
        model.createBody(2, 1, "leg", coordOf(trans4(0, -5, 0)));
    }
    const ZaBody& hips() const { return *model.body(1); }
    ZaModel model;
};

// Builds one frame per listed id; gaps in the list become missing frames. The value function
// receives the variable id counted from 1, although the frame is indexed from 0.
ZaMotion motionOf(const std::vector<int>& ids, int numSysVars, float (*value)(int id, int var))
{
    ZaMotion m;
    m.numSysVars = numSysVars;
    for (int id : ids) {
        ZaFrame f(id, numSysVars);
        for (int v = 0; v < numSysVars; ++v)
            f[v].value = value(id, v + 1);
        m.insertFrame(f);
    }
    return m;
}

ZtDArray<int> filterOf(const std::vector<int>& indices)
{
    ZtDArray<int> f;
    for (int i : indices)
        f.append(i);
    return f;
}

// Variable 1 carries the frame id, so a copied value tells which source frame it came from. The
// other variables are the same in all frames.
float byFrameId(int id, int var) { return var == 1 ? float(id) : 0.1f * var; }
float zero(int, int) { return 0.0f; }

// Destination range 20 to 23 is fed from source frame 5 on, keeping the distance: 20 takes 5, 21
// takes 6 and 23 takes 8. Destination frame 22 does not exist, so source frame 7 is skipped, not
// shifted onto 23.
TEST(ZaChangeBodyMotionTest, SourceFiveGoesToDestinationTwenty)
{
    Skeleton s;
    ZaMapping sourceMapping;
    sourceMapping.addBodyMap(sixDofMap(1, 1));
    ZaFixedVarMapping destinationMapping;
    destinationMapping.addBodyMap(sixDofMap(1, 11));
    const ZaMotion source = motionOf({4, 5, 6, 7, 8, 9}, 6, byFrameId);
    ZaMotion destination = motionOf({18, 19, 20, 21, 23, 24}, 16, zero);
    const ZtDArray<int> filter = filterOf({0, 1, 2, 3, 4, 5});
    ZtGlobalStatus().clear();
    ZaChangeBodyMotion(s.hips(), destinationMapping, destination, s.hips(), sourceMapping, source, 20, 23, 5,
                       false, nullptr, 1, &filter);
    EXPECT_TRUE(taggedMessageTexts().empty());
    const std::vector<std::pair<int, float> > expected = {{18, 0}, {19, 0}, {20, 5}, {21, 6}, {23, 8}, {24, 0}};
    for (const auto& e : expected) {
        EXPECT_FLOAT_EQ((*destination.findFrame(e.first))[10].value, e.second) << e.first;
        // Source variable 2 is 0.2 in all frames and lands in variable 12. A nonzero expected id
        // marks the frames inside the range.
        EXPECT_FLOAT_EQ((*destination.findFrame(e.first))[11].value, e.second ? 0.2f : 0.0f) << e.first;
        // Variable 1 belongs to no destination body map and must keep its zero.
        EXPECT_FLOAT_EQ((*destination.findFrame(e.first))[0].value, 0) << e.first;
    }
}

TEST(ZaChangeBodyMotionTest, OneSourceVariableFeedsTwoPairedBodies)
{
    Skeleton s;
    ZaMapping sourceMapping;
    sourceMapping.addBodyMap(bodyMapOf(1, {{1, 1}}));
    sourceMapping.addBodyMap(bodyMapOf(2, {{1, 1}}));
    ZaFixedVarMapping destinationMapping;
    destinationMapping.addBodyMap(bodyMapOf(1, {{1, 3}}));
    destinationMapping.addBodyMap(bodyMapOf(2, {{1, 4}}));
    const ZaMotion source = motionOf({1}, 1, byFrameId);
    ZaMotion destination = motionOf({1}, 4, zero);
    const ZtDArray<int> filter = filterOf({0});
    ZtGlobalStatus().clear();
    // With descendants included, source variable 1 is met twice, at the hips and at the leg. It
    // must reach both targets, 3 and 4.
    ZaChangeBodyMotion(s.hips(), destinationMapping, destination, s.hips(), sourceMapping, source, 1, 1, 1, true,
                       nullptr, 1, &filter);
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_FLOAT_EQ((*destination.findFrame(1))[2].value, 1);
    EXPECT_FLOAT_EQ((*destination.findFrame(1))[3].value, 1);
}

TEST(ZaChangeBodyMotionTest, AmbiguityFallsBackToPositionMatching)
{
    Skeleton s;
    ZaMapping sourceMapping;
    sourceMapping.addBodyMap(bodyMapOf(1, {{1, 1}, {2, 2}}));
    ZaFixedVarMapping destinationMapping;
    // Source tx could go to 11 or 12, so matching by DOF is undecided. Matching by position pairs
    // 1 with 11, then meets source ty against destination tx and stops with the second message
    // below.
    destinationMapping.addBodyMap(bodyMapOf(1, {{1, 11}, {1, 12}, {2, 13}}));   // two free x candidates
    const ZaMotion source = motionOf({1}, 2, byFrameId);
    ZaMotion destination = motionOf({1}, 13, zero);
    const ZaMotion before(destination);
    const ZtDArray<int> filter = filterOf({0, 1});
    ZtGlobalStatus().clear();
    ZaChangeBodyMotion(s.hips(), destinationMapping, destination, s.hips(), sourceMapping, source, 1, 1, 1, false,
                       nullptr, 1, &filter);
    EXPECT_EQ(taggedMessageTexts(),
              (std::vector<std::string>{
                  "E: Unable to change the motion of body 'hips'.",
                  "E: The transformation order for source body 'hips' and destination body 'hips' do not match."}));
    // The first position did match, yet nothing is written: the motion changes only after the
    // whole correspondence has been found.
    EXPECT_EQ(destination, before);
    ZtGlobalStatus().clear();
}

TEST(ZaChangeBodyMotionTest, FullFilterWithoutCorrespondenceCopiesPoses)
{
    Skeleton s;
    ZaMapping sourceMapping;
    sourceMapping.addBodyMap(bodyMapOf(1, {{6, 1}}));
    ZaFixedVarMapping destinationMapping;
    ZtArray<int> ids;
    ZtArray<float> coefficients;
    ids.setSize(1, 2);
    coefficients.setSize(1, 0.5f);
    ZaUnlockedBodyMap comb(1);
    comb.append(6, ids, coefficients, 0.0f);   // rz = 0.5 · variable 2: no equal coefficient
    destinationMapping.addBodyMap(comb);
    // The source pose is a turn of 0.4. The destination computes rz as half of variable 2, so that
    // variable must become 0.4 / 0.5 = 0.8.
    const ZaMotion source = motionOf({1}, 1, [](int, int) { return 0.4f; });
    ZaMotion destination = motionOf({1}, 2, zero);
    const ZtDArray<int> filter = filterOf({0, 1, 2, 3, 4, 5});
    ZtGlobalStatus().clear();
    ZaChangeBodyMotion(s.hips(), destinationMapping, destination, s.hips(), sourceMapping, source, 1, 1, 1, false,
                       nullptr, 1, &filter);
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_NEAR((*destination.findFrame(1))[1].value, 0.8f, 1e-5);
}

TEST(ZaChangeBodyMotionTest, ZeroDeltaOverAReferenceGivesTheReferencePose)
{
    Skeleton s;
    ZaMapping sourceMapping;
    sourceMapping.addBodyMap(sixDofMap(1, 1));
    ZaFixedVarMapping destinationMapping;
    destinationMapping.addBodyMap(sixDofMap(1, 1));
    const ZaMotion source = motionOf({1, 2, 3}, 6, zero);
    // Frame 2 is left out on purpose. The angles reach 3 + 0.6 = 3.6 in frame 3, where one
    // rotation has several angle triples, so the check compares matrices instead of variables.
    const ZaMotion reference = motionOf({1, 3}, 6, [](int id, int var) { return 0.1f * var + id; });
    // The value 9 marks untouched variables: it must survive in frame 2 and be replaced in frames
    // 1 and 3.
    ZaMotion destination = motionOf({1, 2, 3}, 6, [](int, int) { return 9.0f; });
    ZtGlobalStatus().clear();
    ZaChangeBodyMotion(s.hips(), destinationMapping, destination, s.hips(), sourceMapping, source, 1, 3, 1, false,
                       &reference, 1, nullptr);
    EXPECT_TRUE(taggedMessageTexts().empty());
    // The same pose (angles may come back as the equivalent triple).
    for (int id : {1, 3}) {
        ZtCoordSystem got, wanted;
        ZaLocalCoordSystem(got, *destination.findFrame(id), *destinationMapping.bodyMap(1));
        ZaLocalCoordSystem(wanted, *reference.findFrame(id), *destinationMapping.bodyMap(1));
        EXPECT_LT(maxDifference(mat4Of(got), mat4Of(wanted)), 1e-5) << id;
    }
    // No reference frame for 2: unchanged.
    EXPECT_FLOAT_EQ((*destination.findFrame(2))[0].value, 9);
}

TEST(ZaChangeBodyMotionTest, PoseCopySkipsMissingDestinationChildren)
{
    Skeleton source, destination;
    ZaModel flat;
    flat.addReferenceBody();
    flat.createBody(1, 0, "hips", ZtIdentityCoordSystem);   // no leg
    ZaMapping sourceMapping;
    sourceMapping.addBodyMap(bodyMapOf(1, {{1, 1}}));
    sourceMapping.addBodyMap(bodyMapOf(2, {{1, 2}}));
    ZaFixedVarMapping destinationMapping;
    destinationMapping.addBodyMap(bodyMapOf(1, {{1, 1}}));
    const ZaFrame from = frameOf(1, {3, 4});
    ZaFrame to(1, 2);
    // The source leg holds 4, but the destination hips have no child to receive it. The hips are
    // still copied, and variable 2 of the target keeps the zero it was created with.
    ZaCopyLocalCoordSystems(source.hips(), sourceMapping, from, *flat.body(1), destinationMapping, to, true);
    EXPECT_FLOAT_EQ(to[0].value, 3);
    EXPECT_FLOAT_EQ(to[1].value, 0);
}

}  // namespace
