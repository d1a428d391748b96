// Drawable vertices: conversion from and to model vertices, flex deformation, the flex
// weight operations, effect editing and face normals.
#include "ZagVertex.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZagBodyElement.h"
#include "ZagSliderGroup.h"
#include "ZtCoordSystem.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

// Both flex kinds in one flat form, so that drawable and model vertices can be checked against the
// same kind of list.
struct Flex
{
    int kind;     // 2 flex, 3 flex2
    float weight;
    int body;     // flex2 only
};

// Weights are compared exactly, so the expected values have to be the same floats the code yields.
// The body is ignored for kind 2, which stores none.
bool operator==(const Flex& a, const Flex& b)
{
    return a.kind == b.kind && a.weight == b.weight && (a.kind == 2 || a.body == b.body);
}

std::ostream& operator<<(std::ostream& os, const Flex& f)
{
    return os << (f.kind == 2 ? "flex(" : "flex2(") << f.weight << (f.kind == 3 ? ", " + std::to_string(f.body) : "") << ")";
}

// Keeps the order of the effects and passes over the other kinds, so a test that cares about those
// has to check effects.count() as well. The casts are unchecked and rely on the type number
// matching the class.
std::vector<Flex> flexOf(const ZagVertex& v)
{
    std::vector<Flex> out;
    for (int i = 0; i < v.effects.count(); ++i) {
        const Zag_VertexEffect* e = v.effects[i];
        if (e->type == 2)
            out.push_back({2, static_cast<const ZagVertexFlexEffect*>(e)->weight, 0});
        else if (e->type == 3)
            out.push_back({3, static_cast<const ZagVertexFlex2Effect*>(e)->weight,
                           static_cast<const ZagVertexFlex2Effect*>(e)->bodyId});
    }
    return out;
}

std::vector<Flex> flexOf(const ZaVertex& v)
{
    std::vector<Flex> out;
    for (int i = 0; i < v.effects.count(); ++i) {
        const Za_VertexEffect* e = v.effects[i];
        if (e->type == 2)
            out.push_back({2, static_cast<const ZaVertexFlexEffect*>(e)->weight, 0});
        else if (e->type == 3)
            out.push_back({3, static_cast<const ZaVertexFlex2Effect*>(e)->weight,
                           static_cast<const ZaVertexFlex2Effect*>(e)->bodyId});
    }
    return out;
}

// The caller owns the vertex, and the vertex owns the effects added to it. One branch is cast to
// the base class because two pointers to different derived classes have no common type in a
// conditional expression.
ZagVertex* vertexWith(const std::vector<Flex>& flex)
{
    auto* v = new ZagVertex;
    for (const Flex& f : flex)
        v->addEffect(f.kind == 2 ? static_cast<Zag_VertexEffect*>(new ZagVertexFlexEffect(f.weight))
                                 : new ZagVertexFlex2Effect(f.weight, f.body));
    return v;
}

// A model effect of a kind the drawable model does not know.
class StrangeEffect : public Za_VertexEffect
{
public:
    // The conversion knows the kinds 0 to 4, so 5 is the first number outside them.
    StrangeEffect() : Za_VertexEffect(5) {}
    void read(std::istream&) override {}
    void write(std::ostream&) const override {}
    Za_VertexEffect* clone() const override { return new StrangeEffect; }
};

// The caller owns the result and either adds it to a model vertex or keeps it in a smart pointer.
// Tests further down expect the vector (1, 2, 3) set here.
ZaVertexBlendEffect* blendEffect(const char* group, const char* slider)
{
    auto* e = new ZaVertexBlendEffect;
    e->vector = ZtPoint(1, 2, 3);
    e->sliderGroup = group;
    e->sliderName = slider;
    return e;
}

// A list with one group, Face, whose sliders are Smile at 0 and Brow at 1. The list points at the
// member face, so the object has to outlive the vertices bound to it, and a copy's list would
// still point into the original.
struct Groups
{
    Groups()
    {
        face.name = "Face";
        ZtArray<ZagSliderSetting> sliders;
        sliders.setSize(2);
        sliders[0].name = "Smile";
        sliders[1].name = "Brow";
        face.setSliders(sliders);
        list.append(&face);
    }
    ZagSliderGroup face;
    ZtDArray<ZagSliderGroup*> list;
};

TEST(ZagVertexTest, ConvertsModelEffects)
{
    Groups groups;
    ZaVertex model(1, 2, 3);
    auto* morph = new ZaVertexMorphL1V2Effect;
    morph->op = ZtPoint(4, 5, 6);
    morph->vn = 7;
    morph->lv = 0.5f;
    morph->uv = 0.25f;
    model.addEffect(morph);
    auto* bulge = new ZaVertexBulgeEffect;
    bulge->bo = ZtPoint(1, 1, 1);
    bulge->bc = ZtPoint(2, 2, 2);
    bulge->br = 3;
    bulge->vn = 4;
    bulge->fv = 5;
    model.addEffect(bulge);
    // The effects of weight 0 stand in the middle, so dropping them also has to leave the order of
    // the remaining ones intact.
    model.addEffect(new ZaVertexFlexEffect(0.0f));
    model.addEffect(new ZaVertexFlex2Effect(0.0f, 4));
    model.addEffect(new ZaVertexFlexEffect(0.5f));
    model.addEffect(new ZaVertexFlex2Effect(0.25f, 9));
    model.addEffect(blendEffect("Face", "Smile"));

    ZagVertex v(model, groups.list);
    EXPECT_EQ(ZtPoint(v.x, v.y, v.z), ZtPoint(1, 2, 3));
    EXPECT_TRUE(v.isValid());
    EXPECT_TRUE(v.effectsValid());
    ASSERT_EQ(v.effects.count(), 5);   // the two of weight 0 are gone
    // The effects were added in the order of their type numbers, so each type equals its position
    // once the zero weights are gone.
    const std::vector<int> kinds = {0, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v.effects[i]->type, kinds[i]);
    auto* m = static_cast<ZagVertexMorphL1V2Effect*>(v.effects[0]);
    EXPECT_EQ(m->op, ZtPoint(4, 5, 6));
    EXPECT_EQ(m->vn, 7);
    EXPECT_EQ(m->lv, 0.5f);
    EXPECT_EQ(m->uv, 0.25f);
    auto* b = static_cast<ZagVertexBulgeEffect*>(v.effects[1]);
    EXPECT_EQ(b->bc, ZtPoint(2, 2, 2));
    EXPECT_EQ(b->br, 3.0f);
    EXPECT_EQ(b->vn, 4);
    EXPECT_EQ(b->fv, 5.0f);
    EXPECT_EQ(flexOf(v), (std::vector<Flex>{{2, 0.5f, 0}, {3, 0.25f, 9}}));
    EXPECT_FLOAT_EQ(v.flexWeightSum(), 0.75f);
    auto* blend = static_cast<ZagVertexBlendEffect*>(v.effects[4]);
    // The group name is resolved to a pointer and the slider name to a position during the
    // conversion. The vertex refers to the caller's group, not to a copy.
    EXPECT_EQ(blend->sliderGroup, &groups.face);
    EXPECT_EQ(blend->sliderIndex, 0);
    EXPECT_EQ(blend->delta, ZtPoint(1, 2, 3));
}

TEST(ZagVertexTest, WeightZeroEffectsLeaveNoEffects)
{
    Groups groups;
    ZaVertex model(0, 0, 0);
    model.addEffect(new ZaVertexFlexEffect(0.0f));
    model.addEffect(new ZaVertexFlex2Effect(0.0f, 3));
    ZagVertex v(model, groups.list);
    EXPECT_FALSE(v.hasEffects());
    EXPECT_EQ(v.flexWeightSum(), 0.0f);
}

TEST(ZagVertexTest, UnknownKindIsReportedOnStandardOutputAndLeftOut)
{
    Groups groups;
    ZaVertex model(0, 0, 0);
    model.addEffect(new StrangeEffect);
    model.addEffect(new ZaVertexFlexEffect(0.5f));
    // The constructor itself prints the message, so the capture has to start before the vertex is
    // built.
    testing::internal::CaptureStdout();
    ZagVertex v(model, groups.list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown vertex effect\n");
    // The unknown effect does not stop the conversion: the flex effect after it still arrives.
    EXPECT_EQ(flexOf(v), (std::vector<Flex>{{2, 0.5f, 0}}));
}

// A blend effect binds only to a slider its group holds; otherwise it has no group.
TEST(ZagVertexTest, BlendEffectBindsOnlyToAnExistingSlider)
{
    Groups groups;
    ZagSliderGroup other;
    other.name = "Face";   // a second group of that name is never consulted
    ZtArray<ZagSliderSetting> frown;
    frown.setSize(1);
    frown[0].name = "Frown";
    other.setSliders(frown);
    groups.list.append(&other);
    struct Case
    {
        const char* group;
        const char* slider;
        bool bound;
        int index;
    } cases[] = {
        {"Face", "Brow", true, 1},
        {"Face", "Smile", true, 0},
        {"Face", "Frown", false, -1},   // the first group of the name lacks it
        {"Face", "Missing", false, -1},
        {"Body", "Brow", false, -1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZaVertexBlendEffect> model(blendEffect(c.group, c.slider));
        ZagVertexBlendEffect e(*model, groups.list);
        // Group and index are bound together or not at all. Even when the group exists but lacks
        // the slider, the pointer stays null and the index -1.
        EXPECT_EQ(e.sliderGroup, c.bound ? &groups.face : nullptr) << c.group << "/" << c.slider;
        EXPECT_EQ(e.sliderIndex, c.index) << c.group << "/" << c.slider;
    }
}

TEST(ZagVertexTest, UnboundBlendEffectMovesNothingAndIsNotWrittenBack)
{
    Groups groups;
    ZaVertex model(1, 1, 1);
    model.addEffect(blendEffect("Face", "Missing"));
    ZagVertex v(model, groups.list);
    ASSERT_EQ(v.effects.count(), 1);
    // The effects start from the rest position passed in, not from the (1, 1, 1) the vertex holds,
    // so with nothing to move it the vertex ends at (2, 3, 4).
    v.applyEffects(ZtPoint(2, 3, 4), ZtCoordSystem());
    EXPECT_EQ(ZtPoint(v.x, v.y, v.z), ZtPoint(2, 3, 4));
    ZaVertex out;
    ZtDArray<ZagSliderGroup*> used;
    // Owner and skipped body are both 3, which keeps the owner's remaining weight from being
    // written as a flex effect. The count of 0 below therefore speaks for the blend effect alone.
    v.toModelVertex(out, 3, 3, 2, 2, nullptr, used);
    EXPECT_EQ(out.effects.count(), 0);
    EXPECT_EQ(used.count(), 0);
}

TEST(ZagVertexTest, FlexEffectAppliesTheWeightedInverseTransform)
{
    ZtCoordSystem turn;   // row vectors: x goes to y, y to -x
    turn[0][0] = 0, turn[0][1] = 1;
    turn[1][0] = -1, turn[1][1] = 0;
    // The vertex moves from its rest position toward the inversely transformed one by the weight.
    // For rest (1, 2, 3) and a translation by the same amount the inverse gives the origin, so
    // weight 0.5 ends halfway, at (0.5, 1, 1.5).
    struct Case
    {
        float weight;
        ZtCoordSystem m;
        ZtPoint rest;
        ZtPoint want;
    } cases[] = {
        {1.0f, translation(1, 2, 3), ZtPoint(1, 2, 3), ZtPoint(0, 0, 0)},
        {0.5f, translation(1, 2, 3), ZtPoint(1, 2, 3), ZtPoint(0.5f, 1, 1.5f)},
        {0.0f, translation(1, 2, 3), ZtPoint(1, 2, 3), ZtPoint(1, 2, 3)},
        {1.0f, turn, ZtPoint(1, 0, 0), ZtPoint(0, -1, 0)},   // the inverse turn
        {1.0f, turn, ZtPoint(0, 1, 0), ZtPoint(1, 0, 0)},
    };
    for (const Case& c : cases) {
        ZagVertex v;
        v.addEffect(new ZagVertexFlexEffect(c.weight));
        v.applyEffects(c.rest, c.m);
        EXPECT_NEAR(v.x, c.want.x, 1e-6) << c.weight;
        EXPECT_NEAR(v.y, c.want.y, 1e-6) << c.weight;
        EXPECT_NEAR(v.z, c.want.z, 1e-6) << c.weight;
    }
    // Two flex effects: the second starts where the first left the vertex.
    ZagVertex v;
    v.addEffect(new ZagVertexFlexEffect(0.5f));
    v.addEffect(new ZagVertexFlexEffect(0.5f));
    // The first effect takes 2 halfway to 0, giving 1; the second takes 1 halfway to -1, giving 0.
    // If both started from the rest position, the result would be 1.
    v.applyEffects(ZtPoint(2, 0, 0), translation(2, 0, 0));
    EXPECT_FLOAT_EQ(v.x, 0.0f);   // 2 -> 1 -> 0
}

TEST(ZagVertexTest, CollectFlexWeights)
{
    using Map = std::map<int, float>;
    // The owner is body 3 and its parent body 2. The result is what the other bodies leave of 1,
    // and it is also stored under the owner unless it is 0. A flex effect counts for the parent:
    // 0.25 from it and 0.25 from the flex2 effect on body 2 make 0.5. An effect that names the
    // owner is not subtracted, so only the 0.25 of body 5 counts and 0.75 remains.
    struct Case
    {
        const char* name;
        std::vector<Flex> effects;
        float result;
        Map weights;
    } cases[] = {
        {"two others", {{3, 0.25f, 5}, {3, 0.25f, 7}}, 0.5f, {{3, 0.5f}, {5, 0.25f}, {7, 0.25f}}},
        {"full sum", {{3, 0.5f, 5}, {3, 0.5f, 7}}, 0.0f, {{5, 0.5f}, {7, 0.5f}}},
        {"none", {}, 1.0f, {{3, 1.0f}}},
        {"flex to the parent", {{2, 0.25f, 0}, {3, 0.25f, 2}}, 0.5f, {{2, 0.5f}, {3, 0.5f}}},
        {"toward the owner skipped", {{3, 0.25f, 3}, {3, 0.25f, 5}}, 0.75f, {{3, 0.75f}, {5, 0.25f}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZagVertex> v(vertexWith(c.effects));
        Map weights;
        EXPECT_FLOAT_EQ(v->collectFlexWeights(weights, 3, 2), c.result) << c.name;
        // The maps are compared exactly, which works because quarters and halves have exact float
        // values.
        EXPECT_EQ(weights, c.weights) << c.name;
    }
}

TEST(ZagVertexTest, SetAndMoveFlexWeights)
{
    std::unique_ptr<ZagVertex> v(vertexWith({{3, 0.25f, 5}, {3, 0.25f, 7}}));
    // The 0.25 of body 5 joins the 0.25 that body 7 already has, in a single effect. The owner's
    // own 0.5 is not stored, as it follows from the rest.
    v->moveFlexWeight(5, 7, 3, 2, 2);
    EXPECT_EQ(flexOf(*v), (std::vector<Flex>{{3, 0.5f, 7}}));

    // Ascending ids; the owner skipped, the parent as a flex effect; others stay in order.
    ZagVertex w;
    w.addEffect(new ZagVertexMorphL1V2Effect);
    w.addEffect(new ZagVertexFlex2Effect(0.9f, 1));
    w.addEffect(new ZagVertexBulgeEffect);
    // The map replaces the flex effects the vertex had, so the 0.9 on body 1 becomes 0.1. The
    // owner's 0.6 is left out because it is what the other three leave of 1.
    w.setFlexWeights({{9, 0.1f}, {3, 0.6f}, {2, 0.2f}, {1, 0.1f}}, 3, 2);
    ASSERT_EQ(w.effects.count(), 5);
    EXPECT_EQ(w.effects[0]->type, 0);
    EXPECT_EQ(w.effects[1]->type, 1);
    EXPECT_EQ(flexOf(w), (std::vector<Flex>{{3, 0.1f, 1}, {2, 0.2f, 0}, {3, 0.1f, 9}}));

    // Moving to a new parent turns the old parent's weight into flex2.
    std::unique_ptr<ZagVertex> p(vertexWith({{2, 0.4f, 0}}));
    // Moving from 8 to 8 shifts no weight, so only the change of parent from 2 to 6 acts. A flex
    // effect names no body and means the current parent; left as it was, it would now pull toward
    // body 6.
    p->moveFlexWeight(8, 8, 3, 2, 6);
    EXPECT_EQ(flexOf(*p), (std::vector<Flex>{{3, 0.4f, 2}}));
}

TEST(ZagVertexTest, RemoveAndClearFlexEffects)
{
    // Each removal moves the last entry in, which is examined again.
    ZagVertex v;
    v.addEffect(new ZagVertexFlex2Effect(0.1f, 5));
    v.addEffect(new ZagVertexMorphL1V2Effect);
    v.addEffect(new ZagVertexFlexEffect(0.2f));
    v.addEffect(new ZagVertexFlex2Effect(0.3f, 6));
    v.addEffect(new ZagVertexFlex2Effect(0.4f, 5));
    // The first entry goes and the last one, also of body 5, takes its place. If the loop moved on
    // without looking at that slot again, the 0.4 would survive. The entry of body 6 then moves to
    // the front, which gives the order expected below.
    v.removeFlexEffectsOf(5, 2);
    EXPECT_EQ(v.effects.count(), 3);
    EXPECT_EQ(flexOf(v), (std::vector<Flex>{{3, 0.3f, 6}, {2, 0.2f, 0}}));
    // Body 2 is also passed as the parent, so the flex effect, which names no body, counts as
    // belonging to it and is removed.
    v.removeFlexEffectsOf(2, 2);
    EXPECT_EQ(flexOf(v), (std::vector<Flex>{{3, 0.3f, 6}}));
    v.renameFlexBody(6, 11);
    EXPECT_EQ(flexOf(v), (std::vector<Flex>{{3, 0.3f, 11}}));
    v.addEffect(new ZagVertexBulgeEffect);
    // Unlike removeFlexEffectsOf, this keeps the order of what remains. The flex effect is first
    // in the list, and moving the last entry into its place would put the bulge effect before the
    // morph effect.
    v.clearFlexEffects();
    ASSERT_EQ(v.effects.count(), 2);
    EXPECT_EQ(v.effects[0]->type, 0);
    EXPECT_EQ(v.effects[1]->type, 1);
}

TEST(ZagVertexTest, RemoveEffect)
{
    ZagVertex v;
    auto* a = new ZagVertexFlexEffect(0.1f);
    auto* b = new ZagVertexFlexEffect(0.2f);
    auto* c = new ZagVertexFlexEffect(0.3f);
    v.addEffect(a);
    v.addEffect(b);
    v.addEffect(c);
    // This effect lives on the stack and was never added to the vertex. Removing it must neither
    // change the list nor delete it, since deleting a stack object is undefined behaviour.
    ZagVertexFlexEffect foreign(0.5f);
    v.removeEffect(&foreign);
    EXPECT_EQ(v.effects.count(), 3);
    EXPECT_EQ(v.effects[0], a);
    EXPECT_EQ(v.effects[2], c);
    EXPECT_TRUE(foreign.isValid());
    v.removeEffect(a);
    ASSERT_EQ(v.effects.count(), 2);
    // The last effect fills the gap, so the order changes from a, b, c to c, b. Positions held
    // from before a removal are no longer valid.
    EXPECT_EQ(v.effects[0], c);
    EXPECT_EQ(v.effects[1], b);
    EXPECT_TRUE(v.hasEffect(b));
    EXPECT_FALSE(v.hasEffect(&foreign));
}

TEST(ZagVertexTest, CopiesOwnTheirEffects)
{
    std::unique_ptr<ZagVertex> v(vertexWith({{3, 0.25f, 5}}));
    v->normal[2] = 1.0f;
    ZagVertex copy(*v);
    ASSERT_EQ(copy.effects.count(), 1);
    EXPECT_NE(copy.effects[0], v->effects[0]);
    // Destroys the original before the copy is read. With shared effects the checks below would
    // read freed memory.
    v.reset();
    EXPECT_TRUE(copy.effectsValid());
    EXPECT_EQ(flexOf(copy), (std::vector<Flex>{{3, 0.25f, 5}}));
    EXPECT_EQ(copy.normal[2], 1.0f);
}

TEST(ZagVertexTest, ToModelVertex)
{
    ZtArray<int> map;
    // Bodies without an entry map to -1. Only 3 and 5 have one here, going to 0 and 4.
    map.setSize(6, -1);
    map[3] = 0;
    map[5] = 4;
    // The owner is always body 3. Whatever the stored weights leave of 1 is written out as an
    // effect toward it: as flex2 in general, as flex when the owner is the new parent, and not at
    // all when it is 0 or the owner is skipped. In the mapped case body 7 is dropped, but its 0.25
    // still counts as used, so the owner, now 0, gets 0.5 and not 0.75.
    struct Case
    {
        const char* name;
        std::vector<Flex> effects;
        int skipBody;
        int parentBody;
        int newParentBody;
        const ZtArray<int>* map;
        std::vector<Flex> want;
    } cases[] = {
        {"to a new parent", {{3, 0.25f, 5}}, -1, 2, 2, nullptr, {{3, 0.25f, 5}, {3, 0.75f, 3}}},
        {"the owner is the parent", {{3, 0.25f, 5}}, -1, 2, 3, nullptr, {{3, 0.25f, 5}, {2, 0.75f, 0}}},
        {"flex to the parent", {{2, 0.5f, 0}}, -1, 2, 2, nullptr, {{2, 0.5f, 0}, {3, 0.5f, 3}}},
        {"no remainder", {{3, 1.0f, 5}}, -1, 2, 2, nullptr, {{3, 1.0f, 5}}},
        {"skipped owner", {{3, 0.25f, 5}}, 3, 2, 2, nullptr, {{3, 0.25f, 5}}},
        // 7 lies beyond the map and becomes -1, the skipped id
        {"mapped", {{3, 0.25f, 5}, {3, 0.25f, 7}}, -1, 2, 2, &map, {{3, 0.25f, 4}, {3, 0.5f, 0}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZagVertex> v(vertexWith(c.effects));
        v->set(1, 2, 3);
        v->addEffect(new ZagVertexMorphL1V2Effect);
        ZaVertex out;
        ZtDArray<ZagSliderGroup*> used;
        v->toModelVertex(out, 3, c.skipBody, c.parentBody, c.newParentBody, c.map, used);
        EXPECT_EQ(ZtPoint(out.x, out.y, out.z), ZtPoint(1, 2, 3)) << c.name;
        EXPECT_EQ(flexOf(out), c.want) << c.name;
        // flexOf passes over other kinds, so only the total count shows that nothing else was
        // written.
        EXPECT_EQ(out.effects.count(), static_cast<int>(c.want.size())) << c.name;   // morph dropped
    }
}

TEST(ZagVertexTest, ToModelVerticesNamesBlendSlidersAndCollectsGroups)
{
    Groups groups;
    ZaVertex model(0, 0, 0);
    model.addEffect(blendEffect("Face", "Smile"));
    ZagVertex a(model, groups.list), b(model, groups.list);
    ZagVertex* vertices[] = {&a, &b};
    ZtArray<ZaVertex> out;
    out.setSize(2);
    ZtDArray<ZagSliderGroup*> used;
    ZagVertex::toModelVertices(out, vertices, 3, 3, 2, 2, nullptr, used);
    // Both vertices use the same group, which is collected once.
    ASSERT_EQ(used.count(), 1);
    EXPECT_EQ(used[0], &groups.face);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(out[i].effects.count(), 1);
        ASSERT_EQ(out[i].effects[0]->type, 4);
        auto* e = static_cast<ZaVertexBlendEffect*>(out[i].effects[0]);
        // The drawable effect holds a pointer and a position, so both names are looked up in the
        // group again when writing.
        EXPECT_STREQ(e->sliderGroup.chars(), "Face");
        EXPECT_STREQ(e->sliderName.chars(), "Smile");
        EXPECT_EQ(e->vector, ZtPoint(1, 2, 3));
    }
}

TEST(ZagVertexTest, MakeModelFlexEffect)
{
    // A body equal to the parent gives a flex effect, which needs no id; any other body gives a
    // flex2 effect that stores it. The caller owns the result.
    std::unique_ptr<Za_VertexEffect> flex(ZagMakeModelFlexEffect(2, 2, 0.5f));
    ASSERT_EQ(flex->type, 2);
    EXPECT_EQ(static_cast<ZaVertexFlexEffect*>(flex.get())->weight, 0.5f);
    std::unique_ptr<Za_VertexEffect> flex2(ZagMakeModelFlexEffect(4, 2, 0.25f));
    ASSERT_EQ(flex2->type, 3);
    EXPECT_EQ(static_cast<ZaVertexFlex2Effect*>(flex2.get())->bodyId, 4);
}

TEST(ZagVertexTest, FaceNormal)
{
    // Points that run counter-clockwise seen from +z give a normal toward +z. The normal has
    // length 1 whatever the size of the face: the triangle with sides of 5 has the cross product
    // (0, 25, 0) and gives (0, 1, 0). Where no direction exists the result is the zero vector, not
    // a division by zero.
    struct Case
    {
        const char* name;
        std::vector<ZtPoint> points;
        ZtPoint want;
    } cases[] = {
        {"unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
        {"clockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        {"scaled triangle in xz", {{0, 0, 0}, {0, 0, 5}, {5, 0, 0}}, {0, 1, 0}},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0}},
        {"empty", {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Sized once before any address is taken. Growing the vector inside the loop could move
        // the vertices and leave the pointers in loop dangling.
        std::vector<ZagVertex> storage(c.points.size());
        std::vector<ZagVertex*> loop;
        for (size_t i = 0; i < c.points.size(); ++i) {
            storage[i].set(c.points[i].x, c.points[i].y, c.points[i].z);
            loop.push_back(&storage[i]);
        }
        // For the empty case data() may be null, so a count of 0 must not lead to a read.
        EXPECT_EQ(ZagFaceNormal(loop.data(), static_cast<int>(loop.size())), c.want) << c.name;
    }
}

TEST(ZagVertexTest, HasRepeatedVertex)
{
    // A repeat means the same vertex object, so pointers are what matters; no coordinates are set
    // here. The vertices are on the stack and serve several polygons in turn, so a polygon must
    // not delete them.
    ZagVertex a, b, c;
    struct Case
    {
        std::vector<ZagVertex*> vertices;
        bool want;
    } cases[] = {
        {{}, false},
        {{&a, &b, &c}, false},
        {{&a, &b, &a}, true},
        {{&a, &a}, true},
    };
    for (const Case& k : cases) {
        ZagPolygon p;
        ZtArray<ZagVertex*> v;
        v.setSize(static_cast<int>(k.vertices.size()));
        for (size_t i = 0; i < k.vertices.size(); ++i)
            v[static_cast<int>(i)] = k.vertices[i];
        p.setVertices(v);
        EXPECT_EQ(p.hasRepeatedVertex(), k.want) << k.vertices.size();
    }
}

}  // namespace
