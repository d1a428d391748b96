// Body scalings of the drawable model: axes, undo before a new scaling, removal, flexing
// vertices blended toward the other body's scaling, effects toward no body, bones.
#include "ZagModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ZaModelData.h"
#include "ZaScaling.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZtStatus.h"
#include "anim/model/ModelTestUtil.h"

namespace {

using zagtest::at;
using zagtest::expectNear;

ZtPoint offsetOf(const ZagBody& b) { return b.localTransformRef().translation(); }

// "upper" (id 1, top level, at (1, 2, 3)) with "lower" (id 2, at (0, 5, 0) under it);
// slot 3 stays empty, "other" is id 4 at the top level.
struct Scalings : public ::testing::Test
{
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        ZaModelData data;
        data.addBody(bodySection("upper", 1, "GLOBAL", ZtPoint(1, 2, 3)));
        data.addBody(bodySection("lower", 2, "upper", ZtPoint(0, 5, 0)));
        data.addBody(bodySection("other", 4, "GLOBAL", ZtPoint(0, 0, 0)));
        model.setFromModelData(data);
        ASSERT_FALSE(ZtGlobalStatus().lastIsError());
        ASSERT_EQ(model.bodies.count(), 5);
        ASSERT_EQ(model.bodies[3], nullptr);
        upper = model.bodies[1];
        lower = model.bodies[2];
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // A vertex with an optional effect; the body's rest data are taken again.
    ZagVertex* vertex(ZagBody* b, ZtPoint p, Zag_VertexEffect* effect = nullptr)
    {
        ZagVertex* v = zagtest::addVertex(*b, p.x, p.y, p.z);
        if (effect)
            v->addEffect(effect);
        b->rebuildEffectVertices();
        return v;
    }

    ZagModel model;
    ZagBody* upper = nullptr;
    ZagBody* lower = nullptr;
};

// Uniform or per-axis factors along the identity axes; the correction keeps the body
// where it is unless given.
ZaBodyScaling bodyScaling(int id, ZtPoint factors, ZtPoint correction, ZtMatrix3 rotation = ZtMatrix3())
{
    ZaBodyScaling s;
    s.bodyId = id;
    s.weightedBodyId = id;
    s.rotation = rotation;
    s.scaling = factors;
    s.correction = correction;
    return s;
}

void add(ZaScaling& set, const ZaBodyScaling& s)
{
    ASSERT_TRUE(set.addBodyScaling(s, ZtGlobalStatus()));
}

} // namespace

TEST(ScalingsInSlotOrder, RestFramesFollowTheTransformsWhateverTheOrderOfTheSlots)
{
    // Each child in a lower slot than its parent; the top and the leaf are scaled, the
    // body between them and a body beside them are not.
    ZtGlobalStatus().clear();
    ZaModelData data;
    data.addBody(bodySection("top", 3, "GLOBAL", ZtPoint(1, 2, 3)));
    data.addBody(bodySection("mid", 2, "top", ZtPoint(0, 5, 0)));
    data.addBody(bodySection("leaf", 1, "mid", ZtPoint(0, 0, 1)));
    data.addBody(bodySection("side", 4, "GLOBAL", ZtPoint(4, 4, 4)));
    ZagModel model;
    model.setFromModelData(data);
    ASSERT_FALSE(ZtGlobalStatus().lastIsError());
    ZaScaling s;
    add(s, bodyScaling(3, ZtPoint(1, 1, 1), ZtPoint(10, 0, 0)));
    add(s, bodyScaling(1, ZtPoint(1, 1, 1), ZtPoint(0, 0, 2)));
    model.applyScalings(s);
    expectNear(model.body(3)->restCoordSystem.translation(), ZtPoint(10, 0, 0), "top");
    expectNear(model.body(2)->restCoordSystem.translation(), ZtPoint(10, 5, 0), "mid");
    expectNear(model.body(1)->restCoordSystem.translation(), ZtPoint(10, 5, 2), "leaf");
    expectNear(model.body(4)->restCoordSystem.translation(), ZtPoint(4, 4, 4), "side");
    ZtGlobalStatus().clear();
}

TEST_F(Scalings, FactorsActAlongTheRotationsRows)
{
    ZagVertex* v = vertex(upper, ZtPoint(1, 1, 1));
    ZtMatrix3 quarterTurn;   // the first scaling axis is the body's Y axis
    quarterTurn[0] = ZtPoint(0, 1, 0);
    quarterTurn[1] = ZtPoint(-1, 0, 0);
    quarterTurn[2] = ZtPoint(0, 0, 1);
    ZaScaling s;
    add(s, bodyScaling(1, ZtPoint(2, 1, 1), ZtPoint(1, 2, 3), quarterTurn));
    model.applyScalings(s);
    expectNear(at(*v), ZtPoint(1, 2, 1), "Y doubled, X kept");
    expectNear(offsetOf(*upper), ZtPoint(1, 2, 3), "origin as corrected");
}

TEST_F(Scalings, NewOriginsMoveTheBodyAndItsSubtree)
{
    ZagVertex* v = vertex(lower, ZtPoint(1, 0, 0));
    ZaScaling s;
    add(s, bodyScaling(1, ZtPoint(1, 1, 1), ZtPoint(10, 0, 0)));
    add(s, bodyScaling(2, ZtPoint(3, 3, 3), ZtPoint(0, 7, 0)));
    model.applyScalings(s);
    expectNear(offsetOf(*upper), ZtPoint(10, 0, 0), "upper moved");
    expectNear(offsetOf(*lower), ZtPoint(0, 7, 0), "lower moved");
    expectNear(lower->restCoordSystem.translation(), ZtPoint(10, 7, 0), "rest frame follows");
    expectNear(at(*v), ZtPoint(3, 0, 0), "vertex scaled in its own body");
    // The undo record keeps the translations from before, last id first.
    ASSERT_TRUE(model.undoScaling);
    ASSERT_TRUE(model.undoScaling->hasBodyScaling(1));
    ASSERT_TRUE(model.undoScaling->hasBodyScaling(2));
    expectNear(model.undoScaling->bodyScaling(1).correction, ZtPoint(1, 2, 3), "undo of upper");
    expectNear(model.undoScaling->bodyScaling(2).correction, ZtPoint(0, 5, 0), "undo of lower");
    expectNear(model.undoScaling->bodyScaling(2).scaling, ZtPoint(1.0f / 3, 1.0f / 3, 1.0f / 3), "reciprocals");
}

TEST_F(Scalings, ALaterScalingStartsFromTheUnscaledModel)
{
    ZagVertex* v = vertex(upper, ZtPoint(1, 2, 3));
    ZagVertex* w = vertex(lower, ZtPoint(-1, 0, 4));
    ZaScaling a;
    add(a, bodyScaling(1, ZtPoint(2, 3, 4), ZtPoint(5, 5, 5)));
    add(a, bodyScaling(2, ZtPoint(0.5f, 0.5f, 2), ZtPoint(0, 1, 0)));
    ZaScaling b;
    add(b, bodyScaling(1, ZtPoint(3, 1, 1), ZtPoint(0, 0, 1)));

    model.applyScalings(a);
    model.applyScalings(b);
    expectNear(at(*v), ZtPoint(3, 2, 3), "upper as after B alone");
    expectNear(at(*w), ZtPoint(-1, 0, 4), "lower unscaled again");
    expectNear(offsetOf(*upper), ZtPoint(0, 0, 1), "upper origin from B");
    expectNear(offsetOf(*lower), ZtPoint(0, 5, 0), "lower origin restored");
    ASSERT_TRUE(model.undoScaling);
    EXPECT_FALSE(model.undoScaling->hasBodyScaling(2));
    expectNear(model.undoScaling->bodyScaling(1).correction, ZtPoint(1, 2, 3), "undo holds the unscaled origin");
}

TEST_F(Scalings, RemoveRestoresAndIsANoOpWithoutAScaling)
{
    ZagVertex* v = vertex(upper, ZtPoint(1, 2, 3));
    ZagVertex* w = vertex(lower, ZtPoint(-1, 0, 4));
    model.removeScalings();
    EXPECT_FALSE(model.undoScaling);
    expectNear(at(*v), ZtPoint(1, 2, 3), "nothing applied: nothing moves");

    ZaScaling s;
    add(s, bodyScaling(1, ZtPoint(2, 3, 4), ZtPoint(5, 5, 5)));
    add(s, bodyScaling(2, ZtPoint(0.5f, 4, 2), ZtPoint(0, 1, 0)));
    model.applyScalings(s);
    model.removeScalings();
    EXPECT_FALSE(model.undoScaling);
    expectNear(at(*v), ZtPoint(1, 2, 3), "upper vertex back");
    expectNear(at(*w), ZtPoint(-1, 0, 4), "lower vertex back");
    expectNear(offsetOf(*upper), ZtPoint(1, 2, 3), "upper origin back");
    expectNear(offsetOf(*lower), ZtPoint(0, 5, 0), "lower origin back");
    model.removeScalings();
    expectNear(at(*v), ZtPoint(1, 2, 3), "a second removal does nothing");
}

// A vertex of the unscaled "lower" bound to the scaled "upper": upper doubles in place,
// so the vertex's place in upper's frame, (1, 5, 0), would go to (2, 10, 0), which is
// (2, 5, 0) in lower's frame.
TEST_F(Scalings, FlexingVerticesFollowTheOtherBodysScalingByTheirWeight)
{
    struct Case
    {
        const char* what;
        Zag_VertexEffect* effect;
        ZtPoint expected;
    };
    const Case cases[] = {
        {"flex 0.5 toward the parent", new ZagVertexFlexEffect(0.5f), ZtPoint(1.5f, 2.5f, 0)},
        {"flex 1 toward the parent", new ZagVertexFlexEffect(1.0f), ZtPoint(2, 5, 0)},
        {"flex 0 stays", new ZagVertexFlexEffect(0.0f), ZtPoint(1, 0, 0)},
        {"flex2 0.5 toward upper", new ZagVertexFlex2Effect(0.5f, 1), ZtPoint(1.5f, 2.5f, 0)},
        {"flex2 toward the unscaled body 4", new ZagVertexFlex2Effect(0.5f, 4), ZtPoint(1, 0, 0)},
    };
    std::vector<ZagVertex*> vs;
    for (const Case& c : cases)
        vs.push_back(vertex(lower, ZtPoint(1, 0, 0), c.effect));
    ZaScaling s;
    add(s, bodyScaling(1, ZtPoint(2, 2, 2), ZtPoint(1, 2, 3)));
    model.applyScalings(s);
    for (size_t i = 0; i < vs.size(); ++i)
        expectNear(at(*vs[i]), cases[i].expected, cases[i].what);
    // The scaled places are the new rest data.
    for (int r = 0; r < lower->effectVertices.count(); ++r)
        expectNear(lower->effectVertices[r].restPosition, at(*lower->effectVertices[r].vertex), "rest stored");
}

// Flex effects of a top-level body read slot 0 of all three transform arrays; flex2
// effects toward no body (an empty slot, beyond the slots, negative) add nothing.
TEST_F(Scalings, EffectsTowardTheReferenceBodyOrNoBody)
{
    ZagVertex* flex = vertex(upper, ZtPoint(1, 0, 0), new ZagVertexFlexEffect(0.5f));
    ZagVertex* toReference = vertex(upper, ZtPoint(1, 0, 0), new ZagVertexFlex2Effect(0.5f, 0));
    ZagVertex* toEmpty = vertex(upper, ZtPoint(1, 0, 0), new ZagVertexFlex2Effect(0.5f, 3));
    ZagVertex* beyond = vertex(upper, ZtPoint(1, 0, 0), new ZagVertexFlex2Effect(0.5f, 500));
    ZagVertex* negative = vertex(upper, ZtPoint(1, 0, 0), new ZagVertexFlex2Effect(0.5f, -2));
    ZaScaling s;
    // Doubled and moved by (10, 0, 0): the point held in model space sits at (-9, 0, 0)
    // in the moved frame; half-way between it and p1 = (2, 0, 0) is (-3.5, 0, 0).
    add(s, bodyScaling(1, ZtPoint(2, 2, 2), ZtPoint(11, 2, 3)));
    model.applyScalings(s);
    for (ZagVertex* v : {flex, toReference}) {
        EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
        expectNear(at(*v), ZtPoint(-3.5f, 0, 0), "half held in model space");
    }
    for (ZagVertex* v : {toEmpty, beyond, negative})
        expectNear(at(*v), ZtPoint(2, 0, 0), "at p1");
}

TEST_F(Scalings, BonesMoveBothEndsAndRebuild)
{
    upper->addBone(ZagBone(ZtPoint(0, 0, 1), ZtPoint(0, 0, 10)));
    ASSERT_EQ(upper->bones.count(), 1);
    ZaScaling s;
    add(s, bodyScaling(1, ZtPoint(1, 1, 2), ZtPoint(1, 2, 3)));
    model.applyScalings(s);
    const ZagBone& bone = upper->bones[0];
    expectNear(bone.start, ZtPoint(0, 0, 2), "start");
    expectNear(bone.end, ZtPoint(0, 0, 20), "end");
    EXPECT_EQ(bone.vertices.count(), 8);
    EXPECT_NEAR(bone.boundsMax.z, 20, 1e-4);
    EXPECT_NEAR(bone.boundsMin.z, 2, 1e-4);
}

TEST_F(Scalings, AZeroFactorIsUndoneAsOne)
{
    ZagVertex* v = vertex(upper, ZtPoint(1, 2, 3));
    ZaScaling s;
    add(s, bodyScaling(1, ZtPoint(0, 2, 4), ZtPoint(1, 2, 3)));
    model.applyScalings(s);
    expectNear(at(*v), ZtPoint(0, 4, 12), "x flattened");
    ASSERT_TRUE(model.undoScaling);
    expectNear(model.undoScaling->bodyScaling(1).scaling, ZtPoint(1, 0.5f, 0.25f), "0 gives 1");
    model.removeScalings();
    expectNear(at(*v), ZtPoint(0, 2, 3), "a flattened axis stays flat");
}

TEST_F(Scalings, TheCallersScalingSurvivesAndTheUndoRecordMayBeApplied)
{
    ZagVertex* v = vertex(upper, ZtPoint(1, 2, 3));
    auto s = std::make_unique<ZaScaling>();
    add(*s, bodyScaling(1, ZtPoint(2, 2, 2), ZtPoint(4, 4, 4)));
    const ZaScaling copy(*s);
    model.applyScalings(*s);
    model.applyScalings(*s);
    EXPECT_TRUE(*s == copy);
    expectNear(at(*v), ZtPoint(2, 4, 6), "applied once, not twice");

    // The model's own undo record as the new scaling: it is replaced while in use. The
    // scaling is undone first, then the record (halving, origin (1, 2, 3)) applied.
    model.applyScalings(*model.undoScaling);
    expectNear(at(*v), ZtPoint(0.5f, 1, 1.5f), "halved from unscaled");
    expectNear(offsetOf(*upper), ZtPoint(1, 2, 3), "origin of the record");
    ASSERT_TRUE(model.undoScaling);
    expectNear(model.undoScaling->bodyScaling(1).scaling, ZtPoint(2, 2, 2), "the new undo doubles");
    s.reset();
    model.removeScalings();
    expectNear(at(*v), ZtPoint(1, 2, 3), "removal after the caller's set is gone");
}

TEST_F(Scalings, ASecondRecordOfOneBodyIsReported)
{
    ZaScaling s;
    add(s, bodyScaling(2, ZtPoint(2, 2, 2), ZtPoint(0, 5, 0)));
    ZaScaling undo;
    model.buildUndoScaling(s, undo);
    EXPECT_FALSE(ZtGlobalStatus().lastIsError());
    model.buildUndoScaling(s, undo);
    ASSERT_TRUE(ZtGlobalStatus().lastIsError());
    EXPECT_EQ(std::string(ZtGlobalStatus().latest()->message().chars()), "There is already a body scaling for body 2.");
}

TEST_F(Scalings, ClearDropsTheUndoRecordAndAnEmptyModelScalesNothing)
{
    ZaScaling s;
    add(s, bodyScaling(1, ZtPoint(2, 2, 2), ZtPoint(1, 2, 3)));
    model.applyScalings(s);
    ASSERT_TRUE(model.undoScaling);
    model.clear();
    EXPECT_FALSE(model.undoScaling);
    // A model without bodies: nothing to scale, nothing recorded.
    model.applyScalings(s);
    ASSERT_TRUE(model.undoScaling);
    EXPECT_EQ(model.undoScaling->highestBodyId(), 0);
    model.removeScalings();
    EXPECT_FALSE(model.undoScaling);
}
