// Stick bones, the standard materials and the small model operations.
#include "ZaModelUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ModelBuild.h"
#include "ZaBone.h"
#include "ZaMapping.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaModelData.h"

namespace {

// A bone cut down to what a case table can spell out: its body and its two end points. The
// material is left out, so a test that cares about it has to check it separately, as the first one
// below does.
struct BoneText
{
    int body;
    ZtPoint start;
    ZtPoint end;
    bool operator==(const BoneText& o) const { return body == o.body && start == o.start && end == o.end; }
};

// gtest picks this operator up and prints both bone lists in readable form when a comparison
// fails.
std::ostream& operator<<(std::ostream& out, const BoneText& b)
{
    return out << b.body << " " << b.start << " -> " << b.end;
}

// Dereferences each entry, so the model must hold no null bone here; the test that inserts one
// walks the list itself. The order is kept, because the tests also fix the order in which bones
// are created.
std::vector<BoneText> bonesOf(const ZaModel& model)
{
    std::vector<BoneText> out;
    for (const ZaBone* b : model.bones)
        out.push_back({b->bodyId, b->start, b->end});
    return out;
}

std::vector<std::string> namesOf(ZtList<ZaBody*>& list)
{
    std::vector<std::string> out;
    ZtList<ZaBody*>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(ZtList<ZaBody*>::cell(r.begin)->name().chars());
    return out;
}

const ZtPoint O(0, 0, 0);

} // namespace

TEST(SkeletonBones, ChainsForksAndFlags)
{
    // Body 1 sits at (9, 9, 9), yet its bones start at O: end points are in the frame of the body
    // that has the bone. One child gives one bone to the child's offset. Two children at different
    // offsets give a zero-length bone plus one bone per child, and two children at one offset
    // collapse into a single bone.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, ZtPoint>> children;   // of body 1, ids 2, 3, ...
        bool leaf, zeroLength;
        std::vector<BoneText> bones;
    } cases[] = {
        {"chain", {{2, ZtPoint(0, 0, 5)}}, false, false, {{1, O, ZtPoint(0, 0, 5)}}},
        {"chain with leaf bones", {{2, ZtPoint(0, 0, 5)}}, true, false,
         {{1, O, ZtPoint(0, 0, 5)}, {2, O, ZtPoint(0, 0, 5)}}},
        {"chain with zero-length leaves", {{2, ZtPoint(0, 0, 5)}}, true, true,
         {{1, O, ZtPoint(0, 0, 5)}, {2, O, O}}},
        {"two children", {{2, ZtPoint(2, 0, 0)}, {3, ZtPoint(-2, 0, 0)}}, false, false,
         {{1, O, O}, {1, O, ZtPoint(2, 0, 0)}, {1, O, ZtPoint(-2, 0, 0)}}},
        {"two children at one point", {{2, ZtPoint(1, 0, 0)}, {3, ZtPoint(1, 0, 0)}}, false, false,
         {{1, O, ZtPoint(1, 0, 0)}}},
    };
    for (const Case& c : cases) {
        ZaModel model;
        startModel(model);
        addBody(model, 1, 0, "a", ZtPoint(9, 9, 9));
        for (const auto& child : c.children)
            addBody(model, child.first, 1, "child", child.second);
        // Only a and its children get bones; the root has none.
        model.addSkeletonBonesBelow(0, 4, c.leaf, c.zeroLength);
        std::vector<BoneText> expected = c.bones;
        EXPECT_EQ(expected, bonesOf(model)) << c.what;
        for (const ZaBone* b : model.bones)
            EXPECT_EQ(4, b->materialId) << c.what;
    }
}

// Below a (1): b (2) with a child d (4), and a leaf c (3).
static void startForkedChain(ZaModel& model)
{
    // b and c lie at different offsets, so a counts as a real fork and gets three bones, as in the
    // "two children" case.
    startModel(model);
    addBody(model, 1, 0, "a");
    addBody(model, 2, 1, "b", ZtPoint(2, 0, 0));
    addBody(model, 3, 1, "c", ZtPoint(-2, 0, 0));
    addBody(model, 4, 2, "d", ZtPoint(0, 1, 0));
}

TEST(SkeletonBones, AppliedTwiceReplaces)
{
    ZaModel model;
    startForkedChain(model);
    model.addSkeletonBones(1, true, false);
    const std::vector<BoneText> once = bonesOf(model);
    model.addSkeletonBones(1, true, false);
    EXPECT_EQ(once.size(), bonesOf(model).size());
    // A bone is listed in the model and again in its body. Together with the size check above,
    // equal sums show that the second call dropped the old bones from both places.
    EXPECT_EQ(once.size(), size_t(model.body(1)->bones().count() + model.body(2)->bones().count() +
                                  model.body(3)->bones().count() + model.body(4)->bones().count()));
    // Depth first: a's three bones, then b's, d's, then c's.
    ASSERT_EQ(6u, once.size());
    // The fork at a gives 3 bones, b with its one child gives 1, and the leaves d and c give 1
    // each because leaf bones are on: 3 + 1 + 1 + 1 = 6. The indices 0, 3, 4 and 5 are where each
    // body's bones begin.
    EXPECT_EQ(1, once[0].body);
    EXPECT_EQ(2, once[3].body);
    EXPECT_EQ(4, once[4].body);
    EXPECT_EQ(3, once[5].body);
}

TEST(SkeletonBones, BonesThereBeforeGoOnlyWithTheirBodysNewOnes)
{
    // Below body 1: b (2) with a child d (4), and a leaf c (3). Bones of a (1), b and c and a
    // null entry are there before.
    struct Case
    {
        bool leaf;
        // Without leaf bones only b, which has a child, gets a new bone: a and c keep their old
        // ones and the new one is appended, giving 1, 3, 2. With leaf bones b, d and c are all
        // rebuilt depth first behind a's old bone, giving 1, 2, 4, 3.
        std::vector<int> bodies;   // of the model's bones afterwards, in order
    } cases[] = {
        {false, {1, 3, 2}},       // b's old bone and the null go; c keeps its own
        {true, {1, 2, 4, 3}},     // every body below 1 gets new bones
    };
    for (const Case& c : cases) {
        ZaModel model;
        startForkedChain(model);
        for (int id : {1, 2, 3}) {
            ZaBone old;
            old.bodyId = id;
            old.materialId = 9;
            ASSERT_NE(nullptr, model.addBone(old));
        }
        // The list is now a, null, b, c, so the null sits between a bone that stays and one that
        // is replaced.
        model.bones.insert(model.bones.begin() + 1, nullptr);
        model.addSkeletonBonesBelow(1, 4, c.leaf, false);
        std::vector<int> bodies;
        for (const ZaBone* b : model.bones) {
            ASSERT_NE(nullptr, b);
            bodies.push_back(b->bodyId);
        }
        EXPECT_EQ(c.bodies, bodies) << "leaf bones " << c.leaf;
        // Material 9 marks an old bone and 4 a new one. The first bone is a's old one, since the
        // call starts below body 1; the last is new in both cases, b's or c's.
        EXPECT_EQ(9, model.bones[0]->materialId);
        EXPECT_EQ(4, model.bones.back()->materialId);
        EXPECT_EQ(1, model.body(2)->bones().count());
    }
}

TEST(StandardMaterials, AttributesInOrder)
{
    // The first index of rgb is the attribute's position, which is also its kind; the second is
    // red, green, blue. Row 1 is the ambient colour, compared again through the model data further
    // down.
    struct Expected
    {
        const char* name;
        float rgb[4][3];
        float shininess;
    } expected[] = {
        {"default_material", {{0, 0, 0}, {0.1402f, 0.1429f, 0.1429f}, {0.5f, 0.5f, 0.5f}, {0.1959f, 0.1959f, 0.1959f}}, 60},
        {"bone_material", {{0, 0, 0}, {0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f}, {0, 0, 0}}, 30},
    };
    ZaModel model;
    model.addDefaultMaterial(3);
    model.addBoneMaterial(4);
    for (int k = 0; k < 2; ++k) {
        const ZaMaterial* m = model.findMaterial(3 + k);
        ASSERT_TRUE(m);
        EXPECT_STREQ(expected[k].name, m->name.chars());
        // The casts below are unchecked, so the layout has to hold first: colours at positions 0
        // to 3, single floats at 4 and 5.
        ASSERT_EQ(6, m->attributes.count());
        for (int a = 0; a < 4; ++a) {
            const auto* c = static_cast<const Za_MatRGBAttr*>(*m->attributes[a]);
            EXPECT_EQ(a, c->kind) << expected[k].name;
            EXPECT_EQ(expected[k].rgb[a][0], c->red);
            EXPECT_EQ(expected[k].rgb[a][1], c->green);
            EXPECT_EQ(expected[k].rgb[a][2], c->blue);
        }
        EXPECT_EQ(expected[k].shininess, static_cast<const Za_MatFAttr*>(*m->attributes[4])->value);
        EXPECT_EQ(1.0f, static_cast<const Za_MatFAttr*>(*m->attributes[5])->value);
    }

    ZaModelData data;
    data.addDefaultMaterial();
    const ZaMDMaterial* md = data.findMaterial(ZtStr("default_material"));
    ASSERT_TRUE(md);
    EXPECT_TRUE(md->emission.present && md->ambient.present && md->diffuse.present && md->specular.present &&
                md->shininess.present && md->alpha.present);
    EXPECT_EQ(0.1402f, md->ambient.value.red);
    EXPECT_EQ(60.0f, md->shininess.value);
    // The section converts back into the model material.
    EXPECT_TRUE(ZaMaterialAttributesEqual(md->toMaterial(), *model.findMaterial(3)));

    // One string serves both calls, so the second name has to replace the first and not be added
    // to it.
    ZtStr name;
    ZaDefaultMaterialName(name);
    EXPECT_STREQ("default_material", name.chars());
    ZaBoneMaterialName(name);
    EXPECT_STREQ("bone_material", name.chars());
}

TEST(ModelUtil, AccumulateBodyMasses)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a");
    addBody(model, 2, 1, "b");
    addBody(model, 3, 2, "c");
    addBody(model, 4, 1, "d");
    ZtDArray<ZaBodyMass> masses;
    masses.append(ZaBodyMass(1, 1.0f));
    masses.append(ZaBodyMass(3, 2.0f));   // b has no entry
    masses.append(ZaBodyMass(4, 4.0f));
    // The sums are written back into the entries: a becomes 1 + 2 + 4 = 7, while c and d have
    // nothing below them and keep 2 and 4. b gets no entry of its own but still passes c's mass
    // up.
    EXPECT_EQ(7.0f, ZaAccumulateBodyMasses(masses, *model.body(0)));
    EXPECT_EQ(3, masses.count());
    EXPECT_EQ(7.0f, masses[0].mass);
    EXPECT_EQ(2.0f, masses[1].mass);
    EXPECT_EQ(4.0f, masses[2].mass);
    // A new array is needed because the call above has already overwritten the masses it was
    // given.
    ZtDArray<ZaBodyMass> fresh;
    fresh.append(ZaBodyMass(3, 2.0f));
    EXPECT_EQ(2.0f, ZaAccumulateBodyMasses(fresh, *model.body(2)));   // b: its descendants' sum
}

TEST(ModelUtil, DrivenBodies)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a");
    addBody(model, 2, 1, "a1");
    addBody(model, 3, 0, "b");
    addBody(model, 4, 3, "b1");
    addBody(model, 5, 2, "leaf");
    ZaMapping mapping;
    addBodyMap(mapping, 2, {{6, 1}});
    addBodyMap(mapping, 3, {{1, 2}});
    addBodyMap(mapping, 4, {{2, 3}});
    addBodyMap(mapping, 5, {});   // locked only
    EXPECT_TRUE(ZaHasDrivenDescendant(*model.body(1), mapping));
    // a1 is driven itself, but only bodies below it count, and its one child has a map without any
    // driven transform.
    EXPECT_FALSE(ZaHasDrivenDescendant(*model.body(2), mapping));
    EXPECT_FALSE(ZaHasDrivenDescendant(*model.body(5), mapping));
    ZtList<ZaBody*> top;
    // b1 is driven too but is left out, because b above it already is.
    ZaFindTopDrivenBodies(top, model, mapping);
    // a is walked (with a1 found) before b.
    EXPECT_EQ((std::vector<std::string>{"a1", "b"}), namesOf(top));
    // This model never went through startModel, so the walk has to cope with having no bodies and
    // leave the list empty.
    ZaModel empty;
    ZtList<ZaBody*> none;
    ZaFindTopDrivenBodies(none, empty, mapping);
    EXPECT_EQ(0, none.count());
}

TEST(ModelUtil, LocalTransformComparisons)
{
    // The pairs sit on either side of the tolerances. Offsets 0.0009 apart still match and 0.002
    // apart do not; turns 0.0005 apart match and 0.003 apart do not.
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a", ZtPoint(1, 2, 3), 0.5f);
    addBody(model, 2, 0, "near", ZtPoint(1.0009f, 2, 3), 0.5005f);
    addBody(model, 3, 0, "far", ZtPoint(1.002f, 2, 3), 0.503f);
    EXPECT_TRUE(ZaSameLocalRotation(*model.body(1), *model.body(2)));
    EXPECT_TRUE(ZaSameLocalTranslation(*model.body(1), *model.body(2)));
    EXPECT_FALSE(ZaSameLocalRotation(*model.body(1), *model.body(3)));
    EXPECT_FALSE(ZaSameLocalTranslation(*model.body(1), *model.body(3)));
}

TEST(ModelUtil, FlexEffects)
{
    ZaVertex v(1, 2, 3);
    // When both ids are equal the effect has type 2 and carries just the weight; otherwise it has
    // type 3 and names the first id as its body. The second call for body 5 adds another effect
    // instead of merging, which makes four.
    ZaAddFlexEffect(v, 4, 4, 0.25f);
    ZaAddFlexEffect(v, 5, 4, 0.5f);
    ZaAddFlexEffect(v, 6, 4, 0.5f);
    ZaAddFlexEffect(v, 5, 4, 0.1f);
    ASSERT_EQ(4, v.effects.count());
    EXPECT_EQ(2, v.effects[0]->type);
    EXPECT_EQ(0.25f, static_cast<ZaVertexFlexEffect*>(v.effects[0])->weight);
    EXPECT_EQ(3, v.effects[1]->type);
    EXPECT_EQ(5, static_cast<ZaVertexFlex2Effect*>(v.effects[1])->bodyId);
    v.removeFlex2EffectsForBody(5);
    ASSERT_EQ(2, v.effects.count());
    // Counts by body, with 0 standing for the type 2 effect, so the check does not depend on the
    // order that removal leaves behind.
    std::map<int, int> kinds;
    for (int i = 0; i < v.effects.count(); ++i)
        kinds[v.effects[i]->type == 3 ? static_cast<ZaVertexFlex2Effect*>(v.effects[i])->bodyId : 0]++;
    EXPECT_EQ((std::map<int, int>{{0, 1}, {6, 1}}), kinds);
}

TEST(ModelUtil, GridCellKeysOrderByXThenYThenZ)
{
    // Each pair lets one coordinate decide: a before b by x although b's y and z are smaller, a
    // before c by z, c before d by y although 6 > 0 in z. Equal keys must compare false both ways,
    // or an ordered container could not recognise them as the same cell.
    const ZaGridCellKey a{1, 5, 5}, b{2, 0, 0}, c{1, 5, 6}, d{1, 6, 0};
    ZaGridCellKeyLess less;
    EXPECT_TRUE(less(a, b));
    EXPECT_TRUE(less(a, c));
    EXPECT_TRUE(less(c, d));
    EXPECT_FALSE(less(a, a));
    EXPECT_FALSE(less(b, a));
}
