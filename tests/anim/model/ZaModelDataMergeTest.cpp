// Merging model data (materials, bodies, geometry) and resolving sub-model includes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "ZaModelData.h"

namespace {

using Names = std::vector<std::string>;

// Builds a body section for the tests. The default id of -1 leaves the id absent, which differs
// from id 0: body("finger", "hand") has none, while any id from 0 up is set.
ZaMDBody body(const char* name, const char* parent = "GLOBAL", int id = -1)
{
    ZaMDBody b;
    b.name = name;
    b.parentName = parent;
    if (id >= 0)
        b.id.set(id);
    return b;
}

Names materialNames(const ZaModelData& d)
{
    Names out;
    for (int i = 0; i < d.materials.count(); ++i)
        out.push_back(d.materials[i]->name.chars());
    return out;
}

// Packs each body into one string, so that a single comparison checks order, name, parent and id
// together. A body hand under GLOBAL with id 1 reads "hand<GLOBAL#1"; one without an id ends after
// the parent, as in "finger<hand".
Names bodyNames(const ZaModelData& d)
{
    Names out;
    for (int i = 0; i < d.bodies.count(); ++i) {
        const ZaMDBody& b = *d.bodies[i];
        std::string text = std::string(b.name.chars()) + "<" + b.parentName.chars();
        if (b.id.present)
            text += "#" + std::to_string(b.id.value);
        out.push_back(text);
    }
    return out;
}

// The MATERIAL of every group of every geometry.
Names groupMaterials(const ZaModelData& d)
{
    Names out;
    for (int i = 0; i < d.geometries.count(); ++i) {
        // The groups are pointers in a linked list, so each cell is fetched from the iterator
        // before its material is read. The result runs in geometry order, then group order, and
        // keeps repeats.
        ZtList<ZaMDMaterialGroup*>::ReadRange r(d.geometries[i]->materialGroups);
        for (; r.begin != r.end; r.begin.next())
            out.push_back(ZtList<ZaMDMaterialGroup*>::cell(r.begin)->materialName.chars());
    }
    return out;
}

Names includeNames(const ZaModelData& d)
{
    Names out;
    for (int i = 0; i < d.includes.count(); ++i)
        out.push_back(d.includes[i]->fileName.chars());
    return out;
}

// Returns the first geometry naming the body, or null when there is none, so callers assert on the
// result before using it. The pointer refers into d and must not outlive it.
ZaMDGeometry* geometryOf(const ZaModelData& d, const char* bodyName)
{
    for (int i = 0; i < d.geometries.count(); ++i)
        if (d.geometries[i]->bodyName == bodyName)
            return d.geometries[i];
    return nullptr;
}

// Clears the recorded messages on both sides of each test, because the tests compare the whole
// message list and a leftover from another test would make them fail.
class ZaModelDataMergeTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

// One row of the material table: what both documents hold before the merge and what this document
// must hold after it.
struct MaterialCase
{
    const char* what;
    // Pairs of name and content value, handed to materialSection. Two materials with the same
    // value count as equal in content, whatever their names.
    std::vector<std::pair<const char*, float>> here;
    std::vector<std::pair<const char*, float>> sub;
    // Appended to a name that is already taken. When it is empty, the search for a free name goes
    // straight to the counter.
    const char* suffix;
    Names materials;        // this document's materials afterwards
    Names subReferences;    // the merged geometry's group materials, one group per sub material
};

// Each row builds two documents, merges the second into the first and compares both the resulting
// materials and the references to them. A rename that missed the geometry would show up only in
// the second comparison.
TEST_F(ZaModelDataMergeTest, MaterialsAreReusedOrRenamedFree)
{
    // A taken name first gets the suffix and then a counter that starts at 2. With skin and skin_L
    // both taken, skin becomes skin_L_2. With no suffix and a sub-model that holds skin and
    // skin_2, its skin becomes skin_3, since skin_2 is reserved for the sub-model's own material,
    // which keeps its name.
    const std::vector<MaterialCase> cases = {
        {"free name kept", {}, {{"skin", 1}}, "_L", {"skin"}, {"skin"}},
        {"equal material of the same name reused", {{"skin", 1}}, {{"skin", 1}}, "_L", {"skin"}, {"skin"}},
        {"taken name takes the suffix", {{"skin", 1}}, {{"skin", 2}}, "_L", {"skin", "skin_L"}, {"skin_L"}},
        {"taken name without suffix counts", {{"skin", 1}}, {{"skin", 2}}, "", {"skin", "skin_2"}, {"skin_2"}},
        {"suffixed name taken too", {{"skin", 1}, {"skin_L", 3}}, {{"skin", 2}}, "_L",
         {"skin", "skin_L", "skin_L_2"}, {"skin_L_2"}},
        {"counter skips taken names", {{"skin", 1}, {"skin_2", 3}}, {{"skin", 2}}, "",
         {"skin", "skin_2", "skin_3"}, {"skin_3"}},
        {"equal material of another name added under its own", {{"cloth", 1}}, {{"skin", 1}}, "",
         {"cloth", "skin"}, {"skin"}},
        // Reused only when the first equal material bears its name; a later equal one of
        // that name only takes the name.
        {"first equal material bears another name", {{"cloth", 1}, {"skin", 1}}, {{"skin", 1}}, "",
         {"cloth", "skin", "skin_2"}, {"skin_2"}},
        {"first equal material bears another name, with suffix", {{"cloth", 1}, {"skin", 1}}, {{"skin", 1}},
         "_L", {"cloth", "skin", "skin_L"}, {"skin_L"}},
        {"first equal material bears the name", {{"skin", 1}, {"cloth", 1}}, {{"skin", 1}}, "",
         {"skin", "cloth"}, {"skin"}},
        // Renaming to a name the sub-model itself uses would merge two of its materials.
        {"counter skips names of the sub-model", {{"skin", 1}}, {{"skin", 2}, {"skin_2", 3}}, "",
         {"skin", "skin_3", "skin_2"}, {"skin_3", "skin_2"}},
        {"suffixed name held by the sub-model", {{"skin", 1}}, {{"skin", 2}, {"skin_L", 3}}, "_L",
         {"skin", "skin_L_2", "skin_L"}, {"skin_L_2", "skin_L"}},
    };
    for (const MaterialCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZaModelData here;
        for (const auto& m : c.here)
            here.addMaterial(materialSection(m.first, m.second));
        ZaModelData sub;
        // One group per sub material, in the same order, so that the group materials read after
        // the merge show where each reference ended up.
        ZaMDGeometry g;
        g.bodyName = "part";
        for (const auto& m : c.sub) {
            sub.addMaterial(materialSection(m.first, m.second));
            g.addMaterialGroup(group(m.first));
        }
        sub.addGeometry(g);
        here.mergeModelData(sub, 0, c.suffix);
        // Reusing or renaming a material is normal and must not be reported.
        EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
        EXPECT_EQ(c.materials, materialNames(here));
        EXPECT_EQ(c.subReferences, groupMaterials(here));
        Names subNames;
        for (const auto& m : c.sub)
            subNames.push_back(m.first);
        EXPECT_EQ(subNames, materialNames(sub));   // the sub-model is not changed
    }
}

// A sub-model of a hand: the bodies hand (id 1) and finger (no id), their geometry,
// vertices with a FLEX effect on finger, and a slider group.
ZaModelData handModel()
{
    ZaModelData d;
    d.addBody(body("hand", "GLOBAL", 1));
    d.addBody(body("finger", "hand"));
    // The slider group gives the merge something whose name must stay as it is: grip is expected
    // without the suffix.
    ZaMDSliderGroup sliders;
    sliders.name = "grip";
    d.addSliderGroup(sliders);
    ZaMDVertices v;
    // The name starts with the body's name, and the merge is expected to put the suffix behind
    // that part, giving hand_L_vertices and not hand_vertices_L.
    v.name = "hand_vertices";
    v.coordinates.append(ZtPoint(0, 0, 0));
    ZaMDFlexVEffects flex;
    flex.bodyName = "finger";
    v.effects.addFlexEffect(flex);
    d.addVertices(v);
    ZaMDGeometry g;
    g.bodyName = "hand";
    g.verticesName = "hand_vertices";
    d.addGeometry(g);
    return d;
}

// Every reference to a renamed body has to follow it: the parent of finger, the body of the
// geometry and the body of the flex effect. GLOBAL is no body of the sub-model and keeps its name.
TEST_F(ZaModelDataMergeTest, BodiesTakeSuffixAndIdOffset)
{
    ZaModelData here;
    here.addBody(body("torso", "GLOBAL", 1));
    // An unnamed group already in place, so the merged one must land at index 1 behind it.
    here.addSliderGroup(ZaMDSliderGroup());
    const ZaModelData sub = handModel();
    here.mergeModelData(sub, 100, "_L");
    EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
    // The offset of 100 turns id 1 into 101. The finger has no id and must not gain one from the
    // offset.
    EXPECT_EQ((Names{"torso<GLOBAL#1", "hand_L<GLOBAL#101", "finger_L<hand_L"}), bodyNames(here));
    ASSERT_EQ(1, here.geometries.count());
    EXPECT_STREQ("hand_L", here.geometries[0]->bodyName.chars());
    EXPECT_STREQ("hand_L_vertices", here.geometries[0]->verticesName.chars());
    ASSERT_EQ(1, here.vertices.count());
    EXPECT_STREQ("hand_L_vertices", here.vertices[0]->name.chars());
    EXPECT_STREQ("finger_L", (*here.vertices[0]->effects.flexEffects[0])->bodyName.chars());
    ASSERT_EQ(2, here.sliderGroups.count());
    EXPECT_STREQ("grip", here.sliderGroups[1]->name.chars());
    // The merge works on its own copies, so the same sub-model could be merged again with another
    // suffix.
    EXPECT_EQ((Names{"hand<GLOBAL#1", "finger<hand"}), bodyNames(sub));
}

// Materials are merged before bodies are checked, so they stay when the check fails. Nothing after
// them is added: no body, geometry, vertices or slider group.
TEST_F(ZaModelDataMergeTest, DuplicateBodyStopsMergeAfterMaterials)
{
    struct Case
    {
        const char* what;
        ZaMDBody existing;
        const char* message;
    };
    // Collisions are judged on the names and ids as they will be after the merge: hand's id 1 plus
    // 100 meets 101, and finger plus _L meets finger_L.
    const std::vector<Case> cases = {
        {"id", body("torso", "GLOBAL", 101), "E: Duplicate body id 101."},
        {"name", body("finger_L", "GLOBAL", 7), "E: Duplicate body name finger_L."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one global message list, so each starts by emptying it.
        clearStatus();
        ZaModelData here;
        here.addBody(c.existing);
        ZaModelData sub = handModel();
        sub.addMaterial(materialSection("skin", 1));
        here.mergeModelData(sub, 100, "_L");
        EXPECT_EQ(Names{c.message}, taggedMessageTexts());
        EXPECT_EQ(Names{"skin"}, materialNames(here));
        // In the name case the clash is with the second sub body, yet the first is not added
        // either: all bodies must pass before any goes in.
        EXPECT_EQ(1, here.bodies.count());
        EXPECT_EQ(0, here.geometries.count());
        EXPECT_EQ(0, here.vertices.count());
        EXPECT_EQ(0, here.sliderGroups.count());
    }
}

// Two VERTICES sections body_vertices of 8 points each: the points add up to 16 and every
// merged index, element and effect alike, is raised by 8.
TEST_F(ZaModelDataMergeTest, MergeGeometryOffsetsIndices)
{
    // base marks where a point came from: the x values run from base to base + 7, so a point of
    // the other model can be told from one already here.
    auto model = [](int base) {
        ZaModelData d;
        ZaMDVertices v;
        v.name = "body_vertices";
        for (int i = 0; i < 8; ++i)
            v.coordinates.append(ZtPoint(static_cast<float>(base + i), 0, 0));
        ZaMDFlexVEffects flex;
        flex.bodyName = "arm";
        flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, 2));
        v.effects.addFlexEffect(flex);
        ZaMDBlendVEffects blend;
        blend.sliderGroupName = "face";
        blend.sliderIndex = 0;
        blend.vectors.append(ZaMDBlendVEffects::Vector(0, 0, 1, 5));
        v.effects.addBlendEffect(blend);
        d.addVertices(v);
        ZaMDGeometry g;
        g.bodyName = "body";
        g.verticesName = "body_vertices";
        g.textureCoordinates.append(ZaTextureCoords(0, 0));
        g.textureCoordinates.append(ZaTextureCoords(1, 1));
        ZaMDMaterialGroup skin = group("skin");
        addList(skin.polygons, {1, 2, 3});
        // Pairs of vertex index and texture coordinate index. The merge has to shift the two by
        // different amounts, 8 for the points and 2 for the texture coordinates.
        ZaMDTVertexIndex textured[] = {{1, 1}, {2, 2}, {3, 1}};
        skin.texturedPolygons.appendList(textured, 3);
        skin.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0)));
        g.addMaterialGroup(skin);
        d.addGeometry(g);
        return d;
    };
    ZaModelData here = model(0);
    ZaModelData other = model(100);
    // A group that only the other model's body geometry has. It is added as a new group of the
    // existing geometry, with its indices shifted just like those of a shared group.
    ZaMDMaterialGroup cloth = group("cloth");
    addList(cloth.lines, {7, 8});
    other.geometries[0]->addMaterialGroup(cloth);
    // A second body whose vertices this document lacks.
    ZaMDVertices legVertices;
    legVertices.name = "leg_vertices";
    legVertices.coordinates.append(ZtPoint(5, 5, 5));
    other.addVertices(legVertices);
    ZaMDGeometry leg;
    leg.bodyName = "leg";
    leg.verticesName = "leg_vertices";
    ZaMDMaterialGroup legGroup = group("skin");
    // These indices must stay at 1, because the leg's vertices are taken over whole and there are
    // no earlier points to shift past.
    addList(legGroup.polygons, {1, 1, 1});
    leg.addMaterialGroup(legGroup);
    other.addGeometry(leg);

    // Unlike mergeModelData, this takes no suffix or id offset: sections of the same name are
    // joined instead of being kept apart.
    here.mergeGeometry(other);
    EXPECT_TRUE(taggedMessageTexts().empty());

    ASSERT_EQ(2, here.vertices.count());
    const ZaMDVertices& v = *here.vertices[0];
    ASSERT_EQ(16, v.coordinates.count());
    // Index 8 is the first appended point, the other model's first, whose x is its base of 100.
    EXPECT_EQ(100.0f, v.coordinates[8].x);
    ASSERT_EQ(2, v.effects.flexEffects.count());
    // The weight's index 2 becomes 2 + 8 = 10. The blend vector below goes from 5 to 13, while the
    // one already here stays at 5.
    EXPECT_EQ(10, (*v.effects.flexEffects[1])->weights[0].vertexIndex);
    ASSERT_EQ(2, v.effects.blendEffects.count());
    EXPECT_EQ(13, v.effects.blendEffects[1]->vectors[0].vertexIndex);
    EXPECT_EQ(5, v.effects.blendEffects[0]->vectors[0].vertexIndex);
    EXPECT_STREQ("leg_vertices", here.vertices[1]->name.chars());

    const ZaMDGeometry* body = geometryOf(here, "body");
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(4, body->textureCoordinateCount());
    // The two skin groups of body become one, cloth follows as a new group, and the last skin
    // belongs to leg: groups are joined only within the same geometry.
    EXPECT_EQ((Names{"skin", "cloth", "skin"}), groupMaterials(here));
    const ZaMDMaterialGroup& skin = **body->materialGroups[0];
    EXPECT_EQ((std::vector<int>{1, 2, 3, 9, 10, 11}), listValues(skin.polygons));
    ASSERT_EQ(6, skin.texturedPolygons.values.count());
    EXPECT_EQ(9, skin.texturedPolygons.values[3].vertexIndex);
    // Entry 3 is the other model's first pair, {1, 1}. Its vertex becomes 1 + 8 = 9 and its
    // texture coordinate 1 + 2 = 3, as two texture coordinates were already here.
    EXPECT_EQ(3, skin.texturedPolygons.values[3].textureCoordIndex);
    // Bones carry no indices and are simply appended; the two equal ones are not reduced to one.
    EXPECT_EQ(2, skin.bones.count());
    EXPECT_EQ((std::vector<int>{15, 16}), listValues((**body->materialGroups[1]).lines));
    const ZaMDGeometry* legAfter = geometryOf(here, "leg");
    ASSERT_NE(nullptr, legAfter);
    EXPECT_STREQ("leg_vertices", legAfter->verticesName.chars());
    EXPECT_EQ((std::vector<int>{1, 1, 1}), listValues((**legAfter->materialGroups[0]).polygons));
}

// Two geometries naming one VERTICES section: the points are appended for each, the
// elements of both use the offset recorded first.
TEST_F(ZaModelDataMergeTest, MergeGeometryKeepsFirstOffsetOfName)
{
    ZaModelData here;
    ZaMDVertices v;
    v.name = "shared";
    v.coordinates.append(ZtPoint(0, 0, 0));
    here.addVertices(v);
    ZaModelData other;
    // v is reused with a second point after being added to here. The expected total relies on here
    // keeping its own copy with one point.
    v.coordinates.append(ZtPoint(1, 0, 0));
    other.addVertices(v);
    for (const char* name : {"a", "b"}) {
        ZaMDGeometry g;
        g.bodyName = name;
        g.verticesName = "shared";
        ZaMDMaterialGroup m = group("skin");
        addList(m.lines, {1, 2});
        g.addMaterialGroup(m);
        other.addGeometry(g);
    }
    here.mergeGeometry(other);
    // One point of here plus the two shared points, appended once for a and once for b: 1 + 2 + 2
    // = 5.
    EXPECT_EQ(5, here.vertices[0]->coordinates.count());
    ASSERT_EQ(2, here.geometries.count());
    EXPECT_EQ((std::vector<int>{2, 3}), listValues((**here.geometries[0]->materialGroups[0]).lines));
    // The recorded offset is 1, the point count before the first append, so b's {1, 2} also
    // becomes {2, 3}. An offset taken anew for b would be 3 and give {4, 5}.
    EXPECT_EQ((std::vector<int>{2, 3}), listValues((**here.geometries[1]->materialGroups[0]).lines));
}

// Runs each test from inside the fixture directory. The working directory belongs to the whole
// process, so it is saved first and restored afterwards for the tests that follow.
class ZaModelDataIncludeTest : public ZaModelDataMergeTest
{
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it has to be called by hand to clear the
        // messages.
        ZaModelDataMergeTest::SetUp();
        char buffer[4096];
        ASSERT_NE(nullptr, getcwd(buffer, sizeof buffer));
        previous = buffer;
        // INCLUDE file names are opened as written, relative to the working directory.
        ASSERT_EQ(0, chdir(RIGSMITH_FIXTURES));
    }
    void TearDown() override
    {
        ASSERT_EQ(0, chdir(previous.c_str()));
        ZaModelDataMergeTest::TearDown();
    }

    // Read without includes, then resolve them, as the animation set-up does.
    ZaModelData load(const char* name)
    {
        ZaModelData d;
        d.readFile(name, false);
        // Checked between the two steps, so that messages seen by a test after load come from
        // resolving the includes and not from reading the file. EXPECT is used because ASSERT
        // returns void and cannot stand in a function that returns a value.
        EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
        d.includeSubModels(ZtGlobalStatus());
        return d;
    }

    // Looks for one whole message, with its tag, at any position. It serves the nested failures,
    // where the test does not fix how many messages surround the one that matters.
    bool holds(const Names& messages, const std::string& text)
    {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }

    std::string previous;
};

// The same part arrives twice and stays distinct only through its suffixes and ids: hand_L with
// 101 and hand_R with 201. Includes that have been resolved leave the list.
TEST_F(ZaModelDataIncludeTest, FileIncludedTwiceWithSuffixesAndOffsets)
{
    const ZaModelData d = load("include_twice.mdl");
    EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
    EXPECT_EQ(0, d.includes.count());
    EXPECT_EQ((Names{"torso<GLOBAL#1", "hand_L<GLOBAL#101", "finger_L<hand_L", "hand_R<GLOBAL#201",
                     "finger_R<hand_R"}),
              bodyNames(d));
    // One skin serves both copies, while nail is renamed for each side. The group references must
    // then name the nail of their own side.
    EXPECT_EQ((Names{"skin", "nail", "nail_L", "nail_R"}), materialNames(d));
    EXPECT_EQ((Names{"skin", "nail_L", "skin", "nail_R"}), groupMaterials(d));
    ASSERT_EQ(2, d.vertices.count());
    EXPECT_STREQ("hand_R_vertices", d.vertices[1]->name.chars());
    EXPECT_STREQ("finger_R", (*d.vertices[1]->effects.flexEffects[0])->bodyName.chars());
    EXPECT_STREQ("hand_R_vertices", d.geometries[1]->verticesName.chars());
}

TEST_F(ZaModelDataIncludeTest, NestedIncludesResolveDepthFirst)
{
    ZaModelData d;
    // Passing true makes readFile resolve the includes itself, so no separate call follows.
    d.readFile("include_outer.mdl", true);
    EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
    EXPECT_EQ(0, d.includes.count());
    // Suffixes pile up from the innermost file outwards: hand becomes hand_P when it is merged
    // into the middle model, then hand_P_M when that is merged into the outer one.
    EXPECT_EQ((Names{"outer<GLOBAL#1", "middle_M<GLOBAL#12", "hand_P_M<GLOBAL#1011", "finger_P_M<hand_P_M"}),
              bodyNames(d));
}

TEST_F(ZaModelDataIncludeTest, MissingFileMergesNothing)
{
    const ZaModelData d = load("include_missing.mdl");
    const Names messages = taggedMessageTexts();
    ASSERT_FALSE(messages.empty());
    // Messages are listed newest first, so the front one is the summary reported after the
    // underlying error.
    EXPECT_EQ("E: Unable to include sub-model.", messages.front());
    // Both includes stay listed and no body has come in from include_part.mdl, so one unreadable
    // sub-model holds back the others as well.
    EXPECT_EQ((Names{"include_part.mdl", "include_nothere.mdl"}), includeNames(d));
    EXPECT_EQ(Names{"torso<GLOBAL#1"}, bodyNames(d));
}

// In contrast to an unreadable file, a failure during the merge itself comes too late to leave the
// document untouched: the materials have been added and the include is gone, while the bodies are
// as before.
TEST_F(ZaModelDataIncludeTest, DuplicateIdKeepsMaterialsAndDropsIncludes)
{
    const ZaModelData d = load("include_dupid.mdl");
    EXPECT_EQ((Names{"E: Unable to include file include_part.mdl.", "E: Duplicate body id 101."}), taggedMessageTexts());
    EXPECT_EQ(0, d.includes.count());
    EXPECT_EQ(Names{"torso<GLOBAL#101"}, bodyNames(d));
    EXPECT_EQ((Names{"skin", "nail"}), materialNames(d));
}

// A file that includes itself, directly or through another, fails like an unreadable
// sub-model instead of recursing without end.
TEST_F(ZaModelDataIncludeTest, IncludeCycleFails)
{
    struct Case
    {
        const char* file;
        const char* repeated;   // the file named in the cycle message
        const char* body;
        const char* include;
    };
    // The message names the file that is met again during resolving. load has finished reading the
    // top file by then, so in the second row the repeat is found at include_cycle_b.mdl and not at
    // the file that was loaded.
    const std::vector<Case> cases = {
        {"include_self.mdl", "./include_self.mdl", "self<GLOBAL", "./include_self.mdl"},
        {"include_cycle_a.mdl", "include_cycle_b.mdl", "a<GLOBAL", "include_cycle_b.mdl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        clearStatus();
        const ZaModelData d = load(c.file);
        const Names messages = taggedMessageTexts();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ("E: Unable to include sub-model.", messages.front());
        EXPECT_TRUE(holds(messages, std::string("E: Model file \"") + c.repeated +
                                        "\" includes itself, directly or through its sub-models."))
            << ::testing::PrintToString(messages);
        // The outcome matches that of a missing file: only the document's own body is there and
        // its include is still listed.
        EXPECT_EQ(Names{c.body}, bodyNames(d));
        EXPECT_EQ(Names{c.include}, includeNames(d));
    }
}

// An error already newest when includes are resolved stops at the first sub-model: nothing
// is merged and every INCLUDE stays.
TEST_F(ZaModelDataIncludeTest, EarlierErrorStopsAtTheFirstSubModel)
{
    ZaModelData d;
    d.readFile("include_twice.mdl", false);
    ASSERT_TRUE(taggedMessageTexts().empty());
    // Taken before resolving, to be compared afterwards as proof that neither list changed.
    const Names bodies = bodyNames(d);
    const Names includes = includeNames(d);
    ASSERT_EQ(2u, includes.size());
    // Goes into the same global status that is passed to includeSubModels, which is how the
    // earlier error reaches it.
    ZtError("An earlier step failed.");
    d.includeSubModels(ZtGlobalStatus());
    EXPECT_EQ((Names{"E: Unable to include sub-model.", "E: An earlier step failed."}), taggedMessageTexts());
    EXPECT_EQ(includes, includeNames(d));
    EXPECT_EQ(bodies, bodyNames(d));
}

// An include with no file name is passed over without a message and stays in the list; it is not
// treated as a file that failed to open.
TEST_F(ZaModelDataIncludeTest, IncludeWithoutFileNameChangesNothing)
{
    ZaModelData d;
    d.addBody(body("torso"));
    d.addInclude(ZaMDInclude());
    d.includeSubModels(ZtGlobalStatus());
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_EQ(1, d.includes.count());
    EXPECT_EQ(1, d.bodies.count());
}

// Sub-models nest at most 100 levels below the top-level model.
TEST_F(ZaModelDataIncludeTest, NestingDeeperThanAHundredLevelsIsRefused)
{
    // Must be a writable array, not a pointer to a literal: mkdtemp replaces the six X characters
    // in place.
    char pattern[] = "/tmp/modelnestingXXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    const std::string dir = pattern;
    // Gives the full path, so the generated includes are found although the fixture directory is
    // the working directory.
    auto file = [&](int i) { return dir + "/m" + std::to_string(i) + ".mdl"; };
    struct Case
    {
        int files;   // m0 includes m1, ... up to m<files-1>
        bool loads;
    };
    // The limit counts levels below m0. With 101 files the deepest is m100, at level 100, and
    // loads; with 102 files m101 would be at level 101. The second round rewrites the same files,
    // and m100 now gets an include.
    for (const Case& c : {Case{101, true}, Case{102, false}}) {
        SCOPED_TRACE(c.files);
        clearStatus();
        for (int i = 0; i < c.files; ++i) {
            // Opened inside the loop body, so each file is flushed and closed before the models
            // are loaded.
            std::ofstream out(file(i));
            // A minimal model with one body. The number in its name keeps the bodies distinct, so
            // that no duplicate name can stop the merges.
            out << "Zel Graphic Model File\nv2.00\nBODY {\n  NAME: b" << i << "\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
                << "  PARENT_NAME: GLOBAL\n}\n";
            if (i + 1 < c.files)
                out << "INCLUDE {\n  FILE_NAME: " << file(i + 1) << "\n}\n";
        }
        const ZaModelData d = load(file(0).c_str());
        const Names messages = taggedMessageTexts();
        if (c.loads) {
            EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
            // One body from each file, m0 to m100, which shows that every level was merged.
            EXPECT_EQ(101, d.bodies.count());
            continue;
        }
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ("E: Unable to include sub-model.", messages.front());
        // The file named is m100, the last one allowed, because it is its include that would go
        // past the limit.
        EXPECT_TRUE(holds(messages, "E: Model file \"" + file(100) +
                                        "\" nests its includes too deeply (more than 100 levels)."))
            << ::testing::PrintToString(messages);
        // Only m0's own body remains: the refusal at the bottom of the chain keeps all the levels
        // above it from being merged into the top model.
        EXPECT_EQ(1, d.bodies.count());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
