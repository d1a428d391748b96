// Scaling of built bodies (vertices, bones, children's offsets) and generated bones.
#include "ZagModelBodyScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaMaterial.h"
#include "ZaModelData.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZtStatus.h"
#include "anim/model/ModelTestUtil.h"

namespace {

struct Segment
{
    ZtPoint start;
    ZtPoint end;
};

bool operator==(const Segment& a, const Segment& b) { return a.start == b.start && a.end == b.end; }

std::ostream& operator<<(std::ostream& os, const Segment& s) { return os << s.start << " -> " << s.end; }

std::vector<Segment> segments(const ZagBody& body)
{
    std::vector<Segment> out;
    for (int i = 0; i < body.bones.count(); ++i)
        out.push_back({body.bones[i].start, body.bones[i].end});
    return out;
}

ZtPoint offsetOf(const ZagBody& body) { return body.localTransformRef().translation(); }

ZtPoint position(const ZagVertex& v) { return ZtPoint(v.x, v.y, v.z); }

// upper (1) at the origin under the root, with a triangle; lower (2) at (0, -2, 0) under
// upper, with a triangle; hand (3) at (0, -1, 0) under lower, with one bone.
struct Arm : public ::testing::Test
{
    // Some tests call this again by hand to start over: it rebuilds the model in place and fetches
    // the body pointers anew, as those taken before the rebuild must not be used afterwards.
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        ZaModelData data;
        data.addBody(bodySection("upper", 1, "GLOBAL", ZtPoint(0, 0, 0)));
        data.addBody(bodySection("lower", 2, "upper", ZtPoint(0, -2, 0)));
        data.addBody(bodySection("hand", 3, "lower", ZtPoint(0, -1, 0)));
        model.setFromModelData(data);
        ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
        upper = model.body(1);
        lower = model.body(2);
        hand = model.body(3);
        // The corners reach 1 along each axis, so an extent after scaling by 2 or 3 reads directly
        // as the factor.
        for (ZagBody* b : {upper, lower}) {
            ZagVertex* a = zagtest::addVertex(*b, 0, 0, 0);
            ZagVertex* c = zagtest::addVertex(*b, 1, 0, 0);
            ZagVertex* d = zagtest::addVertex(*b, 0, 1, 1);
            zagtest::addPolygon(*b, {a, c, d}, nullptr);
        }
        // Exactly one bone on a childless body is the case that bone generation leaves alone;
        // tests clear it to reach the other one.
        hand->addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, -0.5f, 0)));
        model.refreshBodies();
    }

    void TearDown() override { ZtGlobalStatus().clear(); }

    ZagMaterial* addNamedMaterial(const char* name)
    {
        ZaMaterial m;
        m.name = name;
        return model.material(model.addMaterial(m));
    }

    ZagModel model;
    ZagBody* upper = nullptr;
    ZagBody* lower = nullptr;
    ZagBody* hand = nullptr;
};

} // namespace

// Ids count from 1 in the order of adding. Two materials share a name, and the lower id, 2, is
// answered. Upper and lower case differ.
TEST_F(Arm, MaterialIdByNameAnswersTheFirstOrMinusOne)
{
    addNamedMaterial("skin");
    addNamedMaterial("bone_material");
    addNamedMaterial("bone_material");
    EXPECT_EQ(model.materialIdByName(ZtStr("bone_material")), 2);
    EXPECT_EQ(model.materialIdByName(ZtStr("skin")), 1);
    EXPECT_EQ(model.materialIdByName(ZtStr("Bone_material")), -1);
    EXPECT_EQ(model.materialIdByName(ZtStr()), -1);
}

TEST_F(Arm, GeneratedBonesFollowTheChildren)
{
    ZagMaterial* bone = addNamedMaterial("bone_material");
    struct Case
    {
        std::string title;
        std::vector<ZtPoint> children;
        std::vector<Segment> oldBones;
        bool boneWhenChildless;
        std::vector<Segment> expected;
        bool generated;   // false: the old bones stay
    };
    const ZtPoint o(0, 0, 0);
    // Points are in the parent's own frame. One child, or children at the same point, give one
    // bone from the origin to them. Children apart give a stem from the origin to their mean, then
    // a bone from there to each child not at the mean: (2, 0, 0) and (0, 2, 0) meet at (1, 1, 0),
    // three bones in all. With one child at the mean, three children give three bones, not four. A
    // childless body gets one zero-length bone if asked, unless it has exactly one bone already.
    const std::vector<Case> cases = {
        {"one child", {ZtPoint(1, 2, 3)}, {{o, ZtPoint(5, 5, 5)}}, false, {{o, ZtPoint(1, 2, 3)}}, true},
        {"two children at one point", {ZtPoint(0, 4, 0), ZtPoint(0, 4, 0)}, {}, false, {{o, ZtPoint(0, 4, 0)}}, true},
        {"two children apart",
         {ZtPoint(2, 0, 0), ZtPoint(0, 2, 0)},
         {},
         false,
         {{o, ZtPoint(1, 1, 0)}, {ZtPoint(1, 1, 0), ZtPoint(2, 0, 0)}, {ZtPoint(1, 1, 0), ZtPoint(0, 2, 0)}},
         true},
        {"three children, one at the mean",
         {ZtPoint(3, 0, 0), ZtPoint(0, 0, 0), ZtPoint(-3, 0, 0)},
         {},
         false,
         {{o, o}, {o, ZtPoint(3, 0, 0)}, {o, ZtPoint(-3, 0, 0)}},
         true},
        {"childless, asked, no bone", {}, {}, true, {{o, o}}, true},
        {"childless, asked, two bones", {}, {{o, ZtPoint(1, 0, 0)}, {o, ZtPoint(2, 0, 0)}}, true, {{o, o}}, true},
        {"childless, asked, exactly one bone", {}, {{o, ZtPoint(1, 0, 0)}}, true, {{o, ZtPoint(1, 0, 0)}}, false},
        {"childless, not asked", {}, {{o, ZtPoint(1, 0, 0)}, {o, ZtPoint(2, 0, 0)}}, false,
         {{o, ZtPoint(1, 0, 0)}, {o, ZtPoint(2, 0, 0)}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ZagModel m;
        ZaModelData data;
        // Placed away from the origin, so that a bone built in model space instead of the parent's
        // own would show.
        data.addBody(bodySection("parent", 1, "GLOBAL", ZtPoint(7, 7, 7)));
        for (size_t i = 0; i < c.children.size(); ++i)
            data.addBody(bodySection(("child" + std::to_string(i)).c_str(), static_cast<int>(i) + 2, "parent",
                                     c.children[i]));
        m.setFromModelData(data);
        ZagBody* parent = m.body(1);
        ASSERT_NE(parent, nullptr);
        // These bones are given no material, which lets the check below tell kept bones from
        // generated ones.
        for (const Segment& s : c.oldBones)
            parent->addBone(ZagBone(s.start, s.end));
        parent->generateBones(bone, c.boneWhenChildless);
        EXPECT_EQ(segments(*parent), c.expected);
        for (int i = 0; i < parent->bones.count(); ++i) {
            EXPECT_EQ(parent->bones[i].material, c.generated ? bone : nullptr);
            EXPECT_GT(parent->bones[i].vertices.count(), 0);   // outline built
        }
    }
}

// Generation does nothing without a material, and body 0, the reference body, gets no bones even
// when a material is given.
TEST_F(Arm, GeneratedBonesNeedAMaterialAndABodyAboveTheRoot)
{
    const std::vector<Segment> before = segments(*upper);
    upper->generateBones(nullptr, true);
    EXPECT_EQ(segments(*upper), before);
    ZagBody* root = model.body(0);
    root->generateBones(addNamedMaterial("bone_material"), true);
    EXPECT_EQ(root->bones.count(), 0);
    model.generateBones(0, nullptr, true);
    EXPECT_EQ(upper->bones.count(), 0);
}

TEST_F(Arm, BoneTreeWithANewOrAGivenMaterial)
{
    addNamedMaterial("skin");
    bool created = false;
    // With -1 no material is given. No bone_material exists yet, so one is added after skin with
    // id 2, and created is set.
    model.generateBoneTree(-1, true, &created);
    EXPECT_TRUE(created);
    ASSERT_EQ(model.materialCount(), 2);
    ZagMaterial* bone = model.material(2);
    EXPECT_EQ(bone->name, "bone_material");
    const ZtPoint o(0, 0, 0);
    EXPECT_EQ(segments(*upper), (std::vector<Segment>{{o, ZtPoint(0, -2, 0)}}));
    EXPECT_EQ(segments(*lower), (std::vector<Segment>{{o, ZtPoint(0, -1, 0)}}));
    EXPECT_EQ(segments(*hand), (std::vector<Segment>{{o, ZtPoint(0, -0.5f, 0)}}));   // its one bone stays
    EXPECT_EQ(upper->bones[0].material, bone);

    // Preset to true to show that the call writes the flag in both cases, not just when it adds a
    // material.
    created = true;
    model.generateBoneTree(1, true, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(model.materialCount(), 2);
    EXPECT_EQ(upper->bones[0].material, model.material(1));
    model.generateBoneTree(1, false, nullptr);   // no flag to set
}

// The given parent itself is left out: lower has a child and would get a bone if it were covered.
// Hand keeps its single bone until clearBones, then gets the zero-length one.
TEST_F(Arm, ModelBonesOnlyBelowTheGivenParent)
{
    ZagMaterial* bone = addNamedMaterial("bone_material");
    model.generateBones(2, bone, true);
    EXPECT_EQ(upper->bones.count(), 0);
    EXPECT_EQ(lower->bones.count(), 0);
    EXPECT_EQ(segments(*hand), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, -0.5f, 0)}}));
    hand->clearBones();
    model.generateBones(2, bone, true);
    EXPECT_EQ(segments(*hand), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, 0, 0)}}));
}

TEST_F(Arm, ScaleBonesScalesOffsetsAndRegeneratesWithTheBoneMaterial)
{
    struct Case
    {
        const char* materialName;   // null: none
        bool regenerated;
    };
    // Both spellings count as the bone material here, although materialIdByName tells them apart.
    for (const Case c : {Case{"bone_material", true}, Case{"Bone_material", true}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.materialName ? c.materialName : "no bone material");
        // Each case needs a fresh model: the offset of hand would otherwise be scaled twice, and
        // the last case needs a model with no bone material left in it.
        SetUp();
        ZagMaterial* material = c.materialName ? addNamedMaterial(c.materialName) : nullptr;
        // An end with a value on each axis, together with three different factors, shows a mix-up
        // of axes: (1, -1, 1) becomes (2, -3, 4).
        lower->addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(1, -1, 1)));
        model.scaleBones(lower, 2, 3, 4);
        EXPECT_EQ(offsetOf(*hand), ZtPoint(0, -3, 0));
        EXPECT_FLOAT_EQ(hand->restCoordSystem.m[3][1], -5.0f);   // -2 + -3
        EXPECT_EQ(offsetOf(*lower), ZtPoint(0, -2, 0));          // the body's own offset stays
        if (c.regenerated) {
            // The regenerated bone replaces the scaled one and ends at the child's new offset, so
            // it has to be built from the offsets after their scaling.
            EXPECT_EQ(segments(*lower), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, -3, 0)}}));
            EXPECT_EQ(lower->bones[0].material, material);
        } else {
            EXPECT_EQ(segments(*lower), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(2, -3, 4)}}));
        }
        // The child's own bone is not touched.
        EXPECT_EQ(segments(*hand), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, -0.5f, 0)}}));
    }
}

// The childless rules hold here too: the one bone is scaled from -0.5 to -1 and kept, even with a
// bone material present.
TEST_F(Arm, ScaleBonesOfAChildlessBodyKeepsItsScaledBones)
{
    addNamedMaterial("bone_material");
    model.scaleBones(hand, 2, 2, 2);
    EXPECT_EQ(segments(*hand), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, -1, 0)}}));
    EXPECT_FLOAT_EQ(hand->bones[0].boundsMin.y, -1.0f);   // outline rebuilt
    // Without bones a childless body gets the zero bone.
    hand->clearBones();
    model.scaleBones(hand, 2, 2, 2);
    EXPECT_EQ(segments(*hand), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, 0, 0)}}));
    model.scaleBones(nullptr, 2, 2, 2);
}

TEST_F(Arm, ScaleBranchWholeOrVerticesOnly)
{
    addNamedMaterial("bone_material");
    model.scaleBranch(upper, false, 2);
    EXPECT_EQ(position(*upper->vertices[2]), ZtPoint(0, 2, 2));
    EXPECT_EQ(position(*lower->vertices[1]), ZtPoint(2, 0, 0));
    EXPECT_EQ(offsetOf(*lower), ZtPoint(0, -4, 0));
    EXPECT_EQ(offsetOf(*hand), ZtPoint(0, -2, 0));
    // The sum of -4 for lower and -2 for hand: both offsets are doubled and the rest frames follow
    // down the branch.
    EXPECT_FLOAT_EQ(hand->restCoordSystem.m[3][1], -6.0f);
    EXPECT_EQ(segments(*upper), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, -4, 0)}}));
    EXPECT_EQ(segments(*hand), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, -1, 0)}}));
    EXPECT_TRUE(upper->extentsValid);
    EXPECT_FLOAT_EQ(lower->maxX, 2.0f);   // extents follow the draw-list update

    SetUp();
    // With vertices only, the offsets and bones stay, so the shapes grow by 3 in place without the
    // bodies moving apart.
    model.scaleBranch(upper, true, 3);
    EXPECT_EQ(position(*upper->vertices[1]), ZtPoint(3, 0, 0));
    EXPECT_EQ(position(*lower->vertices[2]), ZtPoint(0, 3, 3));
    EXPECT_EQ(offsetOf(*lower), ZtPoint(0, -2, 0));
    EXPECT_EQ(segments(*hand), (std::vector<Segment>{{ZtPoint(0, 0, 0), ZtPoint(0, -0.5f, 0)}}));
    EXPECT_FLOAT_EQ(lower->maxX, 3.0f);
}

TEST_F(Arm, ScaleBodyLeavesTheDescendantsVertices)
{
    // The offset of the direct child is part of scaling upper and goes from -2 to -4, but lower's
    // vertices and the offset of hand under it are not.
    model.scaleBody(upper, false, 2);
    EXPECT_EQ(position(*upper->vertices[1]), ZtPoint(2, 0, 0));
    EXPECT_EQ(position(*lower->vertices[1]), ZtPoint(1, 0, 0));
    EXPECT_EQ(offsetOf(*lower), ZtPoint(0, -4, 0));
    EXPECT_EQ(offsetOf(*hand), ZtPoint(0, -1, 0));
    EXPECT_FLOAT_EQ(upper->maxX, 2.0f);

    SetUp();
    model.scaleBody(upper, true, 2);
    EXPECT_EQ(position(*upper->vertices[1]), ZtPoint(2, 0, 0));
    EXPECT_EQ(offsetOf(*lower), ZtPoint(0, -2, 0));
}

TEST_F(Arm, FactorOneChangesNothingNotEvenTheDrawLists)
{
    addNamedMaterial("bone_material");
    for (bool verticesOnly : {false, true}) {
        for (ZagBody* b : {upper, lower, hand})
            b->extentsValid = false;   // an update would recompute them
        model.scaleBranch(upper, verticesOnly, 1.0f);
        model.scaleBody(upper, verticesOnly, 1.0f);
        for (ZagBody* b : {upper, lower, hand})
            EXPECT_FALSE(b->extentsValid);
        EXPECT_EQ(position(*upper->vertices[1]), ZtPoint(1, 0, 0));
        EXPECT_EQ(offsetOf(*lower), ZtPoint(0, -2, 0));
        // A bone material is present, so a real rescaling would have given upper a bone toward
        // lower.
        EXPECT_EQ(upper->bones.count(), 0);
        EXPECT_EQ(hand->bones[0].end, ZtPoint(0, -0.5f, 0));
    }
    // With factor 2 the calls cannot count as a scaling by 1, so it is the null body itself that
    // they have to cope with.
    model.scaleBranch(nullptr, false, 2);
    model.scaleBody(nullptr, false, 2);
}

TEST_F(Arm, TransformedVerticesBecomeTheRestPositions)
{
    // The effect gives this vertex a stored rest position apart from its current one. The list of
    // effect vertices is rebuilt before the rest positions are stored.
    lower->vertices[1]->addEffect(new ZagVertexFlexEffect(0.5f));
    lower->rebuildEffectVertices();
    lower->storeRestPositions();
    ZtCoordSystem shift;
    shift.setTranslation(ZtPoint(0, 0, 5));
    ZagTransformDescendantVertices(upper, shift);
    EXPECT_EQ(position(*upper->vertices[1]), ZtPoint(1, 0, 0));   // the body itself stays
    EXPECT_EQ(position(*lower->vertices[1]), ZtPoint(1, 0, 5));
    // Spoils the current position on purpose: restoring yields (1, 0, 5) only if the transform
    // also reached the stored rest position; otherwise Z would be 0 again.
    lower->vertices[1]->x = 99;
    lower->restoreAllVertices();
    EXPECT_EQ(position(*lower->vertices[1]), ZtPoint(1, 0, 5));
    EXPECT_FLOAT_EQ(lower->maxZ, 6.0f);   // extents refreshed by the draw-list update
    ZagTransformDescendantVertices(nullptr, shift);
}
