// Merging one in-memory model into another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelBuild.h"
#include "ModelioTestUtil.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaPolygon.h"
#include "ZtStatus.h"

namespace {

using Messages = std::vector<std::string>;

// The one diffuse value goes into all three channels; it is what makes two test materials equal or
// different.
ZaMaterial material(int id, const char* name, float diffuse)
{
    ZaMaterial m;
    m.id = id;
    m.name = name;
    m.addAttribute(ZaMatDiffuseAttr(diffuse, diffuse, diffuse));
    return m;
}

// Keeps the order of the model's list, so a test can also check that added materials come last.
std::vector<std::string> materialNames(const ZaModel& model)
{
    std::vector<std::string> out;
    ZtList<ZaMaterial*>::ReadRange r(model.materials);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(ZtList<ZaMaterial*>::cell(r.begin)->name.chars());
    return out;
}

// The target with material 1 "a" (0.5) and 2 "b" (0.5), body 1 "base".
void makeTarget(ZaModel& model)
{
    // Both materials have the same values and differ only in name, which the reuse cases below
    // depend on.
    startModel(model);
    addBody(model, 1, 0, "base");
    model.addMaterial(material(1, "a", 0.5f));
    model.addMaterial(material(2, "b", 0.5f));
}

} // namespace

TEST(ModelMerge, MaterialsAreReusedOrNamedFree)
{
    // The target starts with two materials, so a count of 2 means reuse and 3 means a copy was
    // added. For "a" with 0.9 the name is taken: without a suffix it becomes "a_2", with "_s" it
    // becomes "a_s". The last row shows that a free name is kept even when a suffix is given.
    struct Case
    {
        const char* what;
        const char* name;
        float diffuse;
        const char* suffix;
        const char* expected;   // the name the merged polygon's material has
        int materialCount;
    } cases[] = {
        {"equal with the same name", "a", 0.5f, nullptr, "a", 2},
        {"same name, other values", "a", 0.9f, nullptr, "a_2", 3},
        {"same name, other values, suffix", "a", 0.9f, "_s", "a_s", 3},
        {"new name, equal values", "c", 0.5f, nullptr, "c", 3},
        // The first equal material is "a", not "b": b is added, its name taken.
        {"first equal one bears another name", "b", 0.5f, nullptr, "b_2", 3},
        {"unused name", "d", 0.7f, "_s", "d", 3},
    };
    for (const Case& c : cases) {
        // The status is global, so an error left by an earlier case would otherwise be read as one
        // from this merge.
        ZtGlobalStatus().clear();
        ZaModel target;
        makeTarget(target);
        ZaModel other;
        startModel(other);
        addBody(other, 1, 0, "limb");
        // Id 4 does not exist in the target. The polygon must come out with the id the material
        // has there, so the test looks the name up through the polygon.
        other.addMaterial(material(4, c.name, c.diffuse));
        addPolygon(other, 1, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)}, 4);
        target.merge(other, 10, c.suffix);
        EXPECT_FALSE(ZtLastStatusIsError()) << c.what;
        EXPECT_EQ(c.materialCount, target.materials.count()) << c.what;
        // Body 1 shifted by the offset 10.
        const ZaBody* limb = target.body(11);
        ASSERT_TRUE(limb) << c.what;
        ASSERT_EQ(1, limb->polygons().count()) << c.what;
        const ZaMaterial* used = target.findMaterial(limb->polygons()[0]->materialId);
        ASSERT_TRUE(used) << c.what;
        EXPECT_STREQ(c.expected, used->name.chars()) << c.what;
    }
    // A suffixed name that is taken too gets the counter after the suffix.
    ZaModel target;
    makeTarget(target);
    target.addMaterial(material(3, "a_s", 0.1f));
    ZaModel other;
    startModel(other);
    other.addMaterial(material(1, "a", 0.9f));
    // Offset 0 causes no clash here, as the other model has no body below its root.
    target.merge(other, 0, "_s");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a_s", "a_s_2"}), materialNames(target));
    // Ids 1 to 3 are in use, so the added material gets 4.
    EXPECT_EQ(4, target.findMaterial("a_s_2")->id);
}

TEST(ModelMerge, BodiesShiftedRenamedAndHungUnderTheRoot)
{
    ZtGlobalStatus().clear();
    ZaModel target;
    makeTarget(target);
    ZaModel other;
    startModel(other);
    addBody(other, 1, 0, "hip", ZtPoint(1, 2, 3));
    addBody(other, 2, 1, "knee", ZtPoint(0, 0, -4));
    other.addMaterial(material(1, "m", 0.3f));
    // Material 7 exists nowhere; material 1 is the other's "m".
    addPolygon(other, 2, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)}, 7);
    addPolygon(other, 2, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)}, 1);
    ZaBone bone;
    bone.bodyId = 1;
    bone.materialId = 1;
    bone.end = ZtPoint(0, 0, -4);
    other.addBone(bone);
    ZaMDSliderGroup group;
    group.name = "faces";
    other.sliderGroups.append(new ZaMDSliderGroup(group));

    // The offset 5 turns bodies 1 and 2 into 6 and 7. The parent id 0 is not shifted: hip hangs
    // from the target's own root, while knee follows its parent to 6.
    target.merge(other, 5, "_L");
    ASSERT_FALSE(ZtLastStatusIsError());
    const ZaBody* hip = target.body(6);
    const ZaBody* knee = target.body(7);
    ASSERT_TRUE(hip);
    ASSERT_TRUE(knee);
    EXPECT_STREQ("hip_L", hip->name().chars());
    EXPECT_EQ(0, hip->parentId());
    EXPECT_EQ(target.body(0), hip->parent());
    EXPECT_EQ(6, knee->parentId());
    EXPECT_EQ(hip, knee->parent());
    EXPECT_EQ(ZtPoint(1, 2, 3), hip->m_transform.translation());
    ASSERT_EQ(2, knee->polygons().count());
    // A material id unknown to the other model becomes 0 instead of being carried over as 7.
    EXPECT_EQ(0, knee->polygons()[0]->materialId);
    EXPECT_EQ(3, knee->polygons()[1]->materialId);   // "m" added as 3
    EXPECT_EQ(7, knee->polygons()[1]->bodyId);
    ASSERT_EQ(1, hip->bones().count());
    EXPECT_EQ(6, hip->bones()[0]->bodyId);
    // The bone and the second polygon both used material 1, and both must follow it to 3, not to
    // the target's own material 1.
    EXPECT_EQ(3, hip->bones()[0]->materialId);
    EXPECT_TRUE(target.findSliderGroup(ZtStr("faces")));
}

TEST(ModelMerge, FlexEffectsShiftedOnce)
{
    ZtGlobalStatus().clear();
    ZaModel target;
    startModel(target);
    ZaModel other;
    startModel(other);
    addBody(other, 3, 0, "arm");
    addBody(other, 5, 3, "hand");
    // Id 15 is 5 plus the offset used below. An effect toward 5 that was shifted twice would end
    // at 25 rather than 15, and since 15 is also a body of the other model, a second shift would
    // find it a valid id.
    addBody(other, 15, 3, "thumb");
    ZaPolygon polygon;
    polygon.bodyId = 3;
    ZtArray<ZaVertex> v = verticesOf({ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)});
    v[0].addEffect(new ZaVertexFlex2Effect(0.25f, 5));
    v[0].addEffect(new ZaVertexFlex2Effect(0.5f, 15));
    polygon.setVertices(v);
    other.addPolygon(3, polygon);
    ZaTMesh mesh;
    mesh.bodyId = 3;
    // Polygon and mesh are filled from the same array, so shifting the effects for one must not
    // shift them again for the other.
    mesh.vertices = v;
    // One swap flag for each of the three vertices.
    mesh.swapFlags.setSize(3, 0);
    other.addTMesh(3, mesh);

    target.merge(other, 10, nullptr);
    ASSERT_FALSE(ZtLastStatusIsError());
    const ZaBody* arm = target.body(13);
    ASSERT_TRUE(arm);
    ASSERT_TRUE(target.body(25));
    const ZaVertex* shifted[] = {&arm->polygons()[0]->vertices[0], &arm->tMeshes()[0]->vertices[0]};
    for (const ZaVertex* vertex : shifted) {
        ASSERT_EQ(2, vertex->effects.count());
        // The casts rely on both effects having been added as flex2 effects; the order of adding
        // is kept, 5 to 15 first and 15 to 25 second.
        EXPECT_EQ(15, static_cast<const ZaVertexFlex2Effect*>(vertex->effects[0])->bodyId);
        EXPECT_EQ(25, static_cast<const ZaVertexFlex2Effect*>(vertex->effects[1])->bodyId);
    }
    EXPECT_EQ(13, arm->tMeshes()[0]->bodyId);
}

TEST(ModelMerge, ClashesStopTheMerge)
{
    struct Case
    {
        // Each row lets a single check fail. Offset 0 keeps id 1, which is taken, while "_x" makes
        // the name free. Offset 1 gives the free id 2 but leaves the name "base". In the last row
        // "top" gets in as 11 before "base" clashes at 12.
        const char* what;
        int offset;
        const char* suffix;
        Messages messages;
        bool firstMerged;
    } cases[] = {
        {"duplicate id", 0, "_x", {"Using the specified body id offset (0) would result in a duplicate body id for body 1 (base)."}, false},
        {"duplicate name", 1, "", {"Using the specified body suffix ()  would result in a duplicate body name (base)."}, false},
        {"clash below a merged body", 10, nullptr, {"Using the specified body suffix ()  would result in a duplicate body name (base)."}, true},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaModel target;
        makeTarget(target);
        ZaModel other;
        startModel(other);
        if (c.firstMerged) {
            addBody(other, 1, 0, "top");
            addBody(other, 2, 1, "base");
            // A sibling after the clashing body, there to show that the merge stops instead of
            // going on with the next one.
            addBody(other, 3, 1, "later");
        } else {
            addBody(other, 1, 0, "base");
        }
        ZaMDSliderGroup group;
        group.name = "faces";
        other.sliderGroups.append(new ZaMDSliderGroup(group));
        target.merge(other, c.offset, c.suffix);
        // The whole list is compared, so a second message after the first clash would fail the
        // case.
        EXPECT_EQ(c.messages, messageTexts(ZtGlobalStatus())) << c.what;
        // The root is not counted, so the untouched target has 1. In the last row "top" makes it
        // 2: bodies merged before the clash are not taken back, and "later" is not added.
        EXPECT_EQ(c.firstMerged ? 2 : 1, target.bodyCount()) << c.what;
        // A clash also keeps the slider groups out, even when some bodies were already merged.
        EXPECT_FALSE(target.findSliderGroup(ZtStr("faces"))) << c.what;
    }
    // The errors provoked here must not be left for the tests that follow.
    ZtGlobalStatus().clear();
}

TEST(ModelMerge, WithoutRootOnlyMaterialsAndSliderGroups)
{
    ZtGlobalStatus().clear();
    ZaModel target;
    makeTarget(target);
    // startModel is not called, so there is no root to take bodies from. That is no error, and
    // materials and slider groups are merged all the same.
    ZaModel other;
    other.addMaterial(material(1, "z", 0.2f));
    ZaMDSliderGroup group;
    group.name = "faces";
    other.sliderGroups.append(new ZaMDSliderGroup(group));
    target.merge(other, 3, nullptr);
    EXPECT_FALSE(ZtLastStatusIsError());
    EXPECT_EQ(1, target.bodyCount());
    EXPECT_TRUE(target.findMaterial("z"));
    EXPECT_TRUE(target.findSliderGroup(ZtStr("faces")));
}
