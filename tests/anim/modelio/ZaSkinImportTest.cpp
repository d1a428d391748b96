/*
 * Checks how OBJ and keyword skins become body geometry and materials, from parsing through group
 * matching to the rebuilt model. A group name is filtered by prefix and suffix and matched to a
 * body; what finds no body goes to 'stray_element_body'. Some tests import into a ZaModelData
 * filled from a model, where the index lists can be read directly, and others go through ZaModel,
 * which takes the same data back into bodies. Messages go to one process-wide status chain, so
 * tests that read it clear it first. Vertex and texture indices count from 1, and each body
 * numbers its own points in order of first use.
 */
#include "ZaSkinImport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ModelBuild.h"
#include "ZaASFDocument.h"
#include "ModelioTestUtil.h"
#include "anim/model/ModelTestUtil.h"
#include "ZtStatus.h"

namespace {

// Walks the whole chain from the newest entry back, so an error is found even with later warnings
// on top of it.
bool anyError(const ZtStatusChain& chain)
{
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        if (s->isError())
            return true;
    return false;
}

// Needs the exact text, so the tests pin the wording, including counts and double blanks.
bool hasMessage(const ZtStatusChain& chain, const std::string& text)
{
    for (const std::string& m : messageTexts(chain))
        if (m == text)
            return true;
    return false;
}

// A model: root, left_arm (1) under it, left_hand (2) under left_arm.
void armModel(ZaModel& model)
{
    startModel(model);
    addBody(model, 1, 0, "left_arm");
    addBody(model, 2, 1, "left_hand");
}

// Gives null for several geometries as well as for none, so a body that wrongly got a second one
// fails the caller's null check.
const ZaMDGeometry* geometryOf(const ZaModelData& data, const char* body)
{
    ZtList<ZaMDGeometry*> found;
    data.findGeometries(found, ZtStr(body));
    return found.count() == 1 ? *found[0] : nullptr;
}

// Flattens the points to x, y, z, so point n of a polygon, counted from 1, starts at index 3 * (n
// - 1). It relies on the vertices section being named after the body with "_vertices" behind it,
// and gives an empty list if there is none.
std::vector<float> coordinatesOf(const ZaModelData& data, const char* body)
{
    std::vector<float> out;
    const ZaMDVertices* v = data.findVertices(ZtStr(body) + "_vertices");
    if (v)
        for (int i = 0; i < v->coordinates.count(); ++i) {
            out.push_back(v->coordinates[i].x);
            out.push_back(v->coordinates[i].y);
            out.push_back(v->coordinates[i].z);
        }
    return out;
}

// Accepts a null geometry, so that it can be chained onto geometryOf and the caller has one null
// to test.
const ZaMDMaterialGroup* groupOf(const ZaMDGeometry* g, const char* material)
{
    return g ? g->findMaterialGroup(ZtStr(material)) : nullptr;
}

// A document of vertices at (i, 0, 0) and (i, 1, 0) pairs; nothing else.
void addVertices(ZaWFObject& doc, int n)
{
    // With i from 0 the point is (i / 2, i % 2, i % 3) in whole numbers: vertex 3 is (1, 0, 2) and
    // vertex 5 is (2, 0, 1). Six vertices are all different, so sharing by position cannot be
    // mistaken for sharing by index.
    for (int i = 0; i < n; ++i)
        doc.addVertex(ZaWFVertex(static_cast<float>(i / 2), static_cast<float>(i % 2), static_cast<float>(i % 3)));
}

ZaWFElement face(std::initializer_list<int> indices, ZaWFGroup* group = nullptr)
{
    ZaWFElement e;
    // Kind 2 is a face and kind 1 a line; tests that need a line change it afterwards. Without a
    // group the element counts as ungrouped.
    e.kind = 2;
    for (int i : indices)
        e.addVertexIndex(i);
    if (group)
        e.addGroup(group);
    return e;
}

// The imports report into the global status, which outlives a test, so it is emptied on both
// sides: before, so that old messages cannot satisfy a check, and after, so that none leak into
// the next test.
struct SkinFixture : public ::testing::Test
{
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

}  // namespace

// --- The whole road: OBJ with MTL, filter L_ -> left_, stray body

TEST_F(SkinFixture, GroupsGoToTheirBodiesAndTheRestToTheStrayBody)
{
    ZaWFSkin skin;
    // read returns true on failure, hence the inverted check.
    ASSERT_FALSE(skin.read(fixture("skin.obj").c_str(), ZtGlobalStatus(), false));
    ASSERT_EQ(skin.library.materials.count(), 2);

    ZaModel model;
    armModel(model);
    ZaModelData data;
    // The data has to know the bodies before the import, since group names are matched against
    // them.
    data.fromModel(model, true);
    data.importSkinGroups(skin, ZtStr(), "L_", "left_", "", "", 1.0f, false, false, false, false);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    EXPECT_TRUE(hasMessage(ZtGlobalStatus(), "Added 2 ungrouped elements to body 'stray_element_body'."));
    EXPECT_TRUE(hasMessage(ZtGlobalStatus(),
                           "Material 'skin' contains both a texture map and a reflection map.  "
                           "The reflection map will be ignored."));

    // left_arm: the textured quad, then the triangle and the continued face sharing vertex 2 and 1.
    const ZaMDGeometry* arm = geometryOf(data, "left_arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->verticesName, ZtStr("left_arm_vertices"));
    // Six points serve three faces: the triangle 2, 5, 6 and the face 1, 2, 3 reuse points that
    // the textured quad brought in, and add just 5 and 6.
    EXPECT_EQ(coordinatesOf(data, "left_arm"),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}));
    ASSERT_EQ(arm->textureCoordinates.count(), 4);
    EXPECT_EQ(arm->textureCoordinates[2].s, 1.0f);
    EXPECT_EQ(arm->textureCoordinates[2].t, 1.0f);
    ASSERT_EQ(arm->materialGroups.count(), 2);
    ASSERT_NE(groupOf(arm, "skin"), nullptr);
    // Each corner of a textured polygon is a pair, vertex index then texture index.
    EXPECT_EQ(pairsOf(groupOf(arm, "skin")->texturedPolygons), (std::vector<std::vector<int>>{{1, 1, 2, 2, 3, 3, 4, 4}}));
    EXPECT_EQ(groupOf(arm, "skin")->polygons.listCount(), 0);
    ASSERT_NE(groupOf(arm, "nails"), nullptr);
    EXPECT_EQ(listsOf(groupOf(arm, "nails")->polygons), (std::vector<std::vector<int>>{{2, 5, 6}, {1, 2, 3}}));

    // left_hand: the same two faces with its own coordinates.
    const ZaMDGeometry* hand = geometryOf(data, "left_hand");
    ASSERT_NE(hand, nullptr);
    // The hand's points are numbered afresh: the arm's 2, 5, 6 become 1, 2, 3, and its 1, 2, 3
    // become 4, 1, 5. No index may refer to the arm's list.
    EXPECT_EQ(coordinatesOf(data, "left_hand"), (std::vector<float>{1, 0, 0, 2, 0, 0, 2, 1, 0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(hand->textureCoordinates.count(), 0);
    ASSERT_EQ(hand->materialGroups.count(), 1);
    EXPECT_EQ(listsOf(groupOf(hand, "nails")->polygons), (std::vector<std::vector<int>>{{1, 2, 3}, {4, 1, 5}}));

    // The stray body: the ungrouped face, then the curve's 21 points and 20 lines.
    const ZaMDBody* stray = data.findBody(ZtStr("stray_element_body"));
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->parentName, ZtStr("GLOBAL"));
    ASSERT_TRUE(stray->id.present);
    // The model uses ids 0 to 2, so the new body gets 3.
    EXPECT_EQ(stray->id.value, 3);
    const ZaMDGeometry* rest = geometryOf(data, "stray_element_body");
    ASSERT_NE(rest, nullptr);
    const std::vector<float> c = coordinatesOf(data, "stray_element_body");
    // Three points of the face plus 21 samples of the curve, at three floats each.
    ASSERT_EQ(c.size(), 3u * 24u);
    EXPECT_EQ(std::vector<float>(c.begin(), c.begin() + 9), (std::vector<float>{2, 0, 0, 2, 1, 0, 1, 0, 0}));
    // Point 4 is the first sample and starts at index 9; the last sample is point 24 and starts at
    // 3 * 23.
    EXPECT_NEAR(c[9], 0.0f, 1e-6f);      // the curve starts at its first control point
    EXPECT_NEAR(c[3 * 23], 1.0f, 1e-6f); // and ends at its last, (1, 1, 0)
    EXPECT_NEAR(c[3 * 23 + 1], 1.0f, 1e-6f);
    const ZaMDMaterialGroup* def = groupOf(rest, "default_material");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(listsOf(def->polygons), (std::vector<std::vector<int>>{{1, 2, 3}}));
    ASSERT_EQ(def->lines.listCount(), 20);
    // Each line joins two neighbouring samples, so 21 samples give 20 lines, from 4-5 to 23-24.
    EXPECT_EQ(listsOf(def->lines)[0], (std::vector<int>{4, 5}));
    EXPECT_EQ(listsOf(def->lines)[19], (std::vector<int>{23, 24}));

    // Materials: Kd, Ks, Ka, d, Ns in that order; the decal resolved against the OBJ's directory.
    ZaModel rebuilt;
    data.toModel(rebuilt);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    const ZaMaterial* skinMaterial = rebuilt.findMaterial("skin");
    ASSERT_NE(skinMaterial, nullptr);
    // One attribute for each of the five MTL values; the texture is kept in a separate list.
    EXPECT_EQ(skinMaterial->attributes.count(), 5);
    ASSERT_EQ(skinMaterial->textures.count(), 1);
    EXPECT_EQ(skinMaterial->textures[0].type, ZaTexture::Decal2D);
    EXPECT_EQ(std::string(skinMaterial->textures[0].fileName.chars()),
              std::string(ZtAbsolutePath(RIGSMITH_FIXTURES).chars()) + "/skin.tif");
    ASSERT_NE(rebuilt.findMaterial("default_material"), nullptr);
}

TEST_F(SkinFixture, ModelImportRebuildsTheModelFromItsData)
{
    ZaModel model;
    armModel(model);
    ZaSkinFileParams params;
    // The prefix pair L_ and left_ has the effect it had in the test above, so the same groups
    // reach the same bodies, this time inside the model.
    params.path = fixture("skin.obj").c_str();
    params.replacePrefix = "L_";
    params.withPrefix = "left_";
    params.replaceSuffix = "";
    params.withSuffix = "";
    ZtPath library;
    model.importSkinFile(params, &library, false, false, false);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    EXPECT_EQ(std::string(library.path().chars()), std::string(ZtAbsolutePath(RIGSMITH_FIXTURES).chars()) + "/skin.mtl");
    const ZaBody* arm = model.findBody("left_arm");
    const ZaBody* hand = model.findBody("left_hand");
    const ZaBody* stray = model.findBody("stray_element_body");
    ASSERT_TRUE(arm && hand && stray);
    EXPECT_EQ(arm->polygons().count(), 2);
    EXPECT_EQ(arm->texturedPolygons().count(), 1);
    EXPECT_EQ(hand->polygons().count(), 2);
    EXPECT_EQ(stray->id(), 3);
    // The parent written as GLOBAL in the data has become body 0, the root.
    EXPECT_EQ(stray->parentId(), 0);
    EXPECT_EQ(stray->polygons().count(), 1);
    EXPECT_EQ(stray->lines().count(), 20);
    // The library's two materials plus the default one used by the ungrouped elements.
    EXPECT_EQ(model.materials.count(), 3);

    // A second import creates no material: the materials warning, new coordinates appended.
    ZtGlobalStatus().clear();
    // The library pointer may be null. All three materials exist by now, so none is created, and
    // the faces are added to the earlier ones: 2 + 2 = 4 on the arm.
    model.importSkinFile(params, nullptr, false, false, false);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    const std::vector<std::string> m = messageTexts(ZtGlobalStatus());
    bool warned = false;
    // Searches for part of a message, unlike hasMessage, as this text may have more around it.
    for (const std::string& text : m)
        warned = warned || text.find("Skin file does not specify any materials to be used.\n"
                                     "Default material 'default_material' created for use with all elements.") !=
                               std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_EQ(model.findBody("left_arm")->polygons().count(), 4);
    EXPECT_EQ(model.materials.count(), 3);
}

// --- Name filter

TEST(ZaSkinFilterTest, PrefixAndSuffixReplacement)
{
    // An empty replace string matches every name, so the new part is simply added: "arm" becomes
    // "left_arm". A replace string that does not match leaves the name alone, and null acts like
    // an empty string. "L" is shorter than the suffix "_L", so the comparison must not reach
    // before the start of the name.
    struct Case
    {
        const char *name, *replacePrefix, *withPrefix, *replaceSuffix, *withSuffix, *expected;
    } cases[] = {
        {"L_arm", "", "", "", "", "L_arm"},
        {"L_arm", "L_", "left_", "", "", "left_arm"},
        {"arm", "L_", "left_", "", "", "arm"},
        {"arm", "", "left_", "", "", "left_arm"},
        {"arm", nullptr, "left_", nullptr, nullptr, "left_arm"},
        {"arm_L", "", "", "_L", "_left", "arm_left"},
        {"arm", "", "", "_L", "_left", "arm"},
        {"L", "", "", "_L", "_left", "L"},
        {"arm", "", "", "", "_x", "arm_x"},
        {"L_arm_R", "L_", "", "_R", "", "arm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ZaFilterSkinGroupName(c.name, c.replacePrefix, c.withPrefix, c.replaceSuffix,
                                                    c.withSuffix)
                                  .chars()),
                  c.expected)
            << c.name << " " << (c.replacePrefix ? c.replacePrefix : "(null)");
}

// --- Links and library failures leave no error

TEST_F(SkinFixture, LinkAndLibraryFailuresLeaveWarningsOnly)
{
    struct Case
    {
        const char* label;
        const char* link;   // null: none
        const char* objText;
        // '@' stands for the scratch directory, whose name is known just at run time; the loop
        // puts it in.
        std::string expectedWarning;
        // An unknown link or an unreadable skin stops the import, so not even the stray body
        // appears. With a library that cannot be read the face is still imported, with the default
        // material.
        int expectedStrayPolygons;   // -1: no stray body
    } cases[] = {
        {"unknown link", "nobody", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         "The skin specifies link \"nobody\" that has no corresponding body name in the model.", -1},
        {"empty link", "", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         "The skin specifies link \"\" that has no corresponding body name in the model.", -1},
        {"missing library", nullptr, "mtllib absent.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n",
         "Unable to read material library '@/absent.mtl'.", 1},
        {"unreadable library", nullptr, "mtllib bad.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n",
         "Unable to read material library '@/bad.mtl'.", 1},
        {"unreadable skin", nullptr, "v 0 0 0\nf 1 x\n", "Unable to import skin file '@/skin.obj' into model.", -1},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        // A new directory for each case keeps the files of one from being found by the next.
        ScratchDir dir;
        ASSERT_FALSE(dir.path().empty());
        writeFile(dir.at("skin.obj"), c.objText);
        // Written in every case but named just by "unreadable library"; its Ns value is not a
        // number, which makes the read fail.
        writeFile(dir.at("bad.mtl"), "newmtl red\nNs x\n");
        ZaModel model;
        armModel(model);
        model.importSkin(dir.at("skin.obj").c_str(), c.link ? ZtStr(c.link) : ZtStr(), "", "", "", "", 1.0f,
                         nullptr, true, false);
        // The failures have to end up as warnings, so that a caller testing for errors carries on
        // with the model it has.
        EXPECT_FALSE(anyError(ZtGlobalStatus())) << c.label;
        std::string expected = c.expectedWarning;
        const size_t at = expected.find('@');
        // Messages without '@' are compared as they stand.
        if (at != std::string::npos)
            expected.replace(at, 1, dir.path());
        EXPECT_TRUE(hasMessage(ZtGlobalStatus(), expected)) << c.label;
        const ZaBody* stray = model.findBody("stray_element_body");
        if (c.expectedStrayPolygons < 0) {
            EXPECT_EQ(stray, nullptr) << c.label;
        } else {
            ASSERT_NE(stray, nullptr) << c.label;
            ASSERT_EQ(stray->polygons().count(), c.expectedStrayPolygons) << c.label;
            // The polygon holds a material id, so the name has to be looked up in the model.
            const ZaMaterial* m = model.findMaterial(stray->polygons()[0]->materialId);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(std::string(m->name.chars()), "default_material") << c.label;
        }
    }
}

TEST_F(SkinFixture, LinkLimitsTheCandidateBodies)
{
    ZaWFSkin skin;
    addVertices(skin, 3);
    ZaWFGroup* arm = skin.addGroup("left_arm");
    ZaWFGroup* hand = skin.addGroup("left_hand");
    skin.addElement(face({1, 2, 3}, arm));
    skin.addElement(face({1, 2, 3}, hand));
    ZaModel model;
    armModel(model);
    // The link restricts the candidates to left_hand and what lies below it. The group left_arm
    // has a body of that name in the model, but it is outside the link, so its face goes to the
    // stray body.
    model.importSkinGroups(skin, "left_hand", "", "", "", "", 1.0f, false, false, false, false);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    EXPECT_EQ(model.findBody("left_arm")->polygons().count(), 0);
    EXPECT_EQ(model.findBody("left_hand")->polygons().count(), 1);
    ASSERT_NE(model.findBody("stray_element_body"), nullptr);
    EXPECT_EQ(model.findBody("stray_element_body")->polygons().count(), 1);
    EXPECT_TRUE(hasMessage(ZtGlobalStatus(), "Added 1 elements from group(s) left_arm to body 'stray_element_body'."));
}

// --- The stray report

TEST_F(SkinFixture, StrayGroupNamesAreListedUpToTwentyOne)
{
    // The two counts lie on either side of the limit: 21 names fit, while 22 are cut after g20 and
    // marked.
    for (int n : {21, 22}) {
        ZtGlobalStatus().clear();
        ZaWFSkin skin;
        addVertices(skin, 3);
        std::string names;
        for (int i = 0; i < n; ++i) {
            const std::string name = "g" + std::to_string(i);
            skin.addElement(face({1, 2, 3}, skin.addGroup(name.c_str())));
            // Collects the first 21 names, g0 to g20, joined the way the report joins them.
            if (i < 21)
                names += (i ? ", " : "") + name;
        }
        if (n > 21)
            names += " [TRUNCATED]";
        ZaModel model;
        armModel(model);
        model.importSkinGroups(skin, ZtStr(), "", "", "", "", 1.0f, false, false, false, false);
        EXPECT_TRUE(hasMessage(ZtGlobalStatus(), "Added " + std::to_string(n) + " elements from group(s) " + names +
                                                     " to body 'stray_element_body'."))
            << n;
        // Just the list of names is cut; the faces all arrive.
        EXPECT_EQ(model.findBody("stray_element_body")->polygons().count(), n);
    }
}

TEST_F(SkinFixture, StrayBodyTakesTheSlotPastTheHighestId)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a");
    addBody(model, 5, 0, "b");   // ids 2 to 4 free: the body count would collide with 3
    ZaWFSkin skin;
    addVertices(skin, 3);
    // A face in the default group matches no body and therefore makes the stray body necessary.
    skin.addElement(face({1, 2, 3}, skin.addGroup(ZaWFDefaultGroupName)));
    ZaWFElement line = face({1, 2});
    // Turns the copy into a line with two points. It has no group, so it can be used for both
    // models below.
    line.kind = 1;
    skin.addElement(line);
    model.importSkinGroups(skin, ZtStr(), "", "", "", "", 1.0f, false, false, false, false);
    const ZaBody* stray = model.findBody("stray_element_body");
    ASSERT_NE(stray, nullptr);
    // The highest id is 5, so the new body gets 6 and leaves the gap from 2 to 4 unfilled.
    EXPECT_EQ(stray->id(), 6);
    EXPECT_EQ(stray->lines().count(), 0);   // lines are never imported

    // Lines alone make no stray body; forcing makes an empty one.
    ZaModel other;
    armModel(other);
    ZaWFSkin lines;
    addVertices(lines, 2);
    lines.addElement(line);
    other.importSkinGroups(lines, ZtStr(), "", "", "", "", 1.0f, false, false, false, false);
    EXPECT_EQ(other.findBody("stray_element_body"), nullptr);
    // The last argument forces the stray body, even though no face goes there.
    other.importSkinGroups(lines, ZtStr(), "", "", "", "", 1.0f, false, false, false, true);
    ASSERT_NE(other.findBody("stray_element_body"), nullptr);
    EXPECT_FALSE(other.findBody("stray_element_body")->hasGeometry());
}

// --- Materials

TEST(ZaSkinMaterialTest, TexturePaths)
{
    // Overwrites an existing value, so the result does not depend on the environment the tests run
    // in.
    setenv("SKINTEST_TEX", "/data", 1);
    // A relative path is joined to the directory and then tidied: "sub/../maps/./wood.tif" becomes
    // "/skins/maps/wood.tif". Absolute paths ignore the directory. "../../../wood.tif" would climb
    // above the root from "/skins" and is returned as given, as is a path with an unset variable
    // when there is no directory.
    struct Case
    {
        const char *path, *directory, *expected;
    } cases[] = {
        {"$SKINTEST_TEX/wood.tif", "/skins", "/data/wood.tif"},
        {"wood.tif", "/skins", "/skins/wood.tif"},
        {"wood.tif", nullptr, "wood.tif"},
        {"sub/../maps/./wood.tif", "/skins", "/skins/maps/wood.tif"},
        {"/abs/wood.tif", "/skins", "/abs/wood.tif"},
        {"../../../wood.tif", "/skins", "../../../wood.tif"},
        {"$SKINTEST_UNSET_VAR/w.tif", nullptr, "$SKINTEST_UNSET_VAR/w.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ZaResolveTexturePath(c.path, c.directory ? ZtStr(c.directory) : ZtStr()).chars()),
                  c.expected)
            << c.path;
    EXPECT_TRUE(ZaResolveTexturePath(ZtStr(), "/skins").isNull());
}

TEST(ZaSkinMaterialTest, ConversionOrderAndTextures)
{
    // These tests do not use the fixture, so they clear the global status themselves.
    ZtGlobalStatus().clear();
    ZaWFMaterial both;
    both.name = "both";
    both.shininess = 5.0f;
    both.alpha = 0.5f;
    both.ambient = ZtFColor(0.1f, 0.2f, 0.3f);
    both.specular = ZtFColor(0.4f, 0.4f, 0.4f);
    both.diffuse = ZtFColor(0.5f, 0.6f, 0.7f);
    both.textureMap = "tex.tif";
    both.reflectionMap = "env.rfl";
    both.dissolveMap = "mask.tif";
    ZaMaterial m;
    ZaMaterialFromWFMaterial(m, both, 7, "/skins");
    EXPECT_EQ(m.id, 7);
    std::vector<int> kinds;
    for (int i = 0; i < m.attributes.count(); ++i)
        kinds.push_back((*m.attributes[i])->kind);
    // The order is fixed by the conversion and not by the order in which the values were set
    // above.
    EXPECT_EQ(kinds, (std::vector<int>{Za_MatAttr::Diffuse, Za_MatAttr::Specular, Za_MatAttr::Ambient,
                                       Za_MatAttr::Alpha, Za_MatAttr::Shininess}));
    EXPECT_EQ(static_cast<const Za_MatFAttr*>(*m.attributes[4])->value, 5.0f);   // Ns unchanged
    ASSERT_EQ(m.textures.count(), 1);
    EXPECT_EQ(m.textures[0].type, ZaTexture::Decal2D);
    EXPECT_EQ(m.textures[0].unit, -1);
    EXPECT_EQ(std::string(m.textures[0].fileName.chars()), "/skins/tex.tif");
    // With a texture map present, the dissolve map becomes its alpha image, resolved against the
    // same directory.
    EXPECT_EQ(std::string(m.textures[0].alphaOverrideImage.chars()), "/skins/mask.tif");
    EXPECT_TRUE(hasMessage(ZtGlobalStatus(), "Material 'both' contains both a texture map and a reflection map.  "
                                             "The reflection map will be ignored."));

    ZtGlobalStatus().clear();
    ZaWFMaterial env;
    env.name = "env";
    env.reflectionMap = "env.rfl";
    env.dissolveMap = "mask.tif";
    ZaMaterial e;
    // Without a directory the name stays relative. An environment texture takes no alpha image, so
    // the dissolve map is left out, and nothing is reported.
    ZaMaterialFromWFMaterial(e, env, 1, ZtStr());
    ASSERT_EQ(e.textures.count(), 1);
    EXPECT_EQ(e.textures[0].type, ZaTexture::Environment2D);
    EXPECT_EQ(std::string(e.textures[0].fileName.chars()), "env.rfl");
    EXPECT_TRUE(e.textures[0].alphaOverrideImage.isNull());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST(ZaSkinMaterialTest, LookupsReuseConvertOrFallBack)
{
    ZtGlobalStatus().clear();
    ZaModel model;
    startModel(model);
    ZaModelData data;
    // The target works on the model and the data together: ids come back from the lookups, while
    // the converted materials appear in data.materials.
    ZaSkinImportTarget target(model, data);
    ZaWFMaterialLibrary library;
    ZaWFMaterial red;
    red.name = "red";
    library.addMaterial(red);
    library.path.setPath("/skins/lib.mtl");

    bool created = true;
    const int redId = target.materialId(library, "red", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(redId, 1);
    // The second lookup finds the converted material by name, so it returns the same id and clears
    // the flag.
    EXPECT_EQ(target.materialId(library, "red", &created), 1);
    EXPECT_FALSE(created);
    // A null name asks for the default material, which is created on first need and gets the next
    // id, 2.
    const int def = target.materialId(library, ZtStr(), &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(def, 2);
    // "green" is not in the library, so each lookup falls back to the default material. Its name
    // is recorded once however often it is asked for.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(target.materialId(library, "green", &created), 2);
    EXPECT_FALSE(created);
    EXPECT_EQ(data.materials.count(), 2);   // red and the default, once each

    // One missing name, then three.
    ZaReportMissingSkinMaterials(library);
    EXPECT_EQ(std::string(ZtGlobalStatus().latest()->message().chars()),
              "Material library \"/skins/lib.mtl\" does not contain the material named \"green\".\n"
              "Using material \"default_material\" (gray).");
    // Reporting empties the record, so the names listed next come just from the lookups that
    // follow.
    EXPECT_TRUE(ZaMissingSkinMaterials().empty());
    // "a" is asked for twice but recorded once, leaving three names. The flag pointer may be null.
    for (const char* n : {"a", "b", "a", "c"})
        target.materialId(library, n, nullptr);
    // While suppressed, a report prints nothing and keeps the names, so they can go into one later
    // report. The setting is global and has to be set back to 0.
    ZaSetMissingMaterialReportSuppressed(1);
    ZaReportMissingSkinMaterials(library);
    EXPECT_EQ(ZaMissingSkinMaterials().size(), 3u);
    ZaSetMissingMaterialReportSuppressed(0);
    ZaReportMissingSkinMaterials(library);
    EXPECT_EQ(std::string(ZtGlobalStatus().latest()->message().chars()),
              "Material library \"/skins/lib.mtl\" does not contain the following materials: a, b, c.\n"
              "Using material \"default_material\" (gray).");
    EXPECT_FALSE(anyError(ZtGlobalStatus()));

    // An empty library records nothing.
    ZaWFMaterialLibrary empty;
    // A library with no materials is not a source of missing names: the lookup falls back without
    // recording "zzz".
    target.materialId(empty, "zzz", nullptr);
    EXPECT_TRUE(ZaMissingSkinMaterials().empty());
    ZtGlobalStatus().clear();
}

// --- Faces, surfaces and curves

TEST_F(SkinFixture, RepeatedVerticesAndDegenerateFaces)
{
    // Vertex 5 lies where vertex 1 does. With removal on, corners are compared by position, so 1 5
    // 2 3 becomes a triangle. With removal off they are told apart by index, and the four corners
    // get four points of the body. A face left with fewer than three corners is dropped, and a
    // message appears where reporting is on.
    struct Case
    {
        const char* label;
        std::vector<int> indices;
        bool removeRepeated;
        bool report;
        std::vector<int> expectedPolygon;   // empty: dropped
        std::vector<std::string> expectedWarnings;   // oldest first
    } cases[] = {
        {"closing repeat removed", {1, 2, 3, 4, 1}, true, false, {1, 2, 3, 4}, {}},
        {"closing repeat kept", {1, 2, 3, 4, 1}, false, false, {1, 2, 3, 4, 1}, {}},
        {"repeat left two points",
         {1, 1, 2},
         true,
         true,
         {},
         {"Duplicate vertex position of 0,0,0 removed from polygon.  Offending OBJ (f)ace element has these vertex "
          "indices: 1 1 2 \n",
          "Degenerate polygon removed."}},
        {"same place under two indices", {1, 5, 2, 3}, true, false, {1, 2, 3}, {}},
        {"same place kept apart", {1, 5, 2, 3}, false, false, {1, 2, 3, 4}, {}},
        {"two vertices", {1, 2}, false, true, {}, {"Degenerate polygon removed."}},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaWFSkin skin;
        for (const ZtPoint& p : {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0), ZtPoint(0, 1, 0),
                                 ZtPoint(0, 0, 0)})
            skin.addVertex(ZaWFVertex(p.x, p.y, p.z));
        ZaWFElement e;
        e.kind = 2;
        for (int i : c.indices)
            e.addVertexIndex(i);
        skin.addElement(e);
        ZaModel model;
        armModel(model);
        ZaModelData data;
        data.fromModel(model, true);
        // Imports the whole skin into body 1 without looking at group names.
        data.importWavefrontObject(1, skin, c.removeRepeated, c.report, 1.0f);
        std::vector<std::string> warnings = messageTexts(ZtGlobalStatus());
        // The chain is read newest first, while the table lists the messages in the order they
        // were made.
        std::reverse(warnings.begin(), warnings.end());
        EXPECT_EQ(warnings, c.expectedWarnings) << c.label;
        const ZaMDGeometry* g = geometryOf(data, "left_arm");
        if (c.expectedPolygon.empty()) {
            // A dropped face may leave no geometry at all or an empty one; both are accepted.
            EXPECT_TRUE(g == nullptr || !g->hasElements()) << c.label;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.label;
        const ZaMDMaterialGroup* group = groupOf(g, "default_material");
        ASSERT_NE(group, nullptr) << c.label;
        EXPECT_EQ(listsOf(group->polygons), (std::vector<std::vector<int>>{c.expectedPolygon})) << c.label;
    }
}

TEST_F(SkinFixture, TexturedOnlyWhenEveryTextureIndexExists)
{
    // The skin has two texture records, so just 1 and 2 are valid. One bad index makes the whole
    // face untextured; the face itself is still imported.
    struct Case
    {
        const char* label;
        std::vector<int> textureIndices;
        bool textured;
    } cases[] = {
        {"all valid", {1, 2, 1}, true},
        {"index 0", {1, 0, 2}, false},
        {"beyond the records", {1, 2, 3}, false},
        {"negative", {1, -1, 2}, false},
    };
    for (const Case& c : cases) {
        ZaWFSkin skin;
        addVertices(skin, 3);
        skin.addTextureCoord(ZaWFVertex(0.5f, 0.25f, 0.0f));
        skin.addTextureCoord(ZaWFVertex(1.0f, 0.0f, 0.0f));
        ZaWFElement e;
        e.kind = 2;
        for (int i = 0; i < 3; ++i) {
            e.addVertexIndex(i + 1);
            // Sets the texture index of the vertex added just before, so the two calls must stay
            // in this order.
            e.setLastTextureIndex(c.textureIndices[static_cast<size_t>(i)]);
        }
        skin.addElement(e);
        ZaModel model;
        armModel(model);
        ZaModelData data;
        data.fromModel(model, true);
        // An earlier texture coordinate of the body is shared by value.
        ZaMDGeometry before;
        before.bodyName = "left_arm";
        // Equal to the skin's second texture record, which therefore maps to this existing entry
        // 1, while the first record is appended as 2. The face's indices 1, 2, 1 become 2, 1, 2,
        // giving the pairs 1-2, 2-1, 3-2 and two coordinates in all.
        before.textureCoordinates.append(ZaTextureCoords(1.0f, 0.0f));
        data.addGeometry(before);
        data.importWavefrontObject(1, skin, false, false, 1.0f);
        const ZaMDMaterialGroup* group = groupOf(geometryOf(data, "left_arm"), "default_material");
        ASSERT_NE(group, nullptr) << c.label;
        EXPECT_EQ(group->texturedPolygons.listCount(), c.textured ? 1 : 0) << c.label;
        EXPECT_EQ(group->polygons.listCount(), c.textured ? 0 : 1) << c.label;
        if (c.textured) {
            EXPECT_EQ(pairsOf(group->texturedPolygons), (std::vector<std::vector<int>>{{1, 2, 2, 1, 3, 2}}));
            EXPECT_EQ(geometryOf(data, "left_arm")->textureCoordinates.count(), 2);
        }
    }
}

TEST_F(SkinFixture, VerticesAreSharedWithinOneBodyOnly)
{
    ZaWFSkin skin;
    addVertices(skin, 6);
    ZaWFGroup* arm = skin.addGroup("left_arm");
    ZaWFGroup* both = skin.addGroup("left_hand");
    skin.addElement(face({1, 5, 2}, arm));
    ZaWFElement shared = face({5, 3, 4}, arm);
    // An element in two groups is imported into both bodies, and each body adds the points it
    // needs.
    shared.addGroup(both);
    skin.addElement(shared);
    ZaModel model;
    armModel(model);
    ZaModelData data;
    data.fromModel(model, true);
    data.importSkinGroups(skin, ZtStr(), "", "", "", "", 2.0f, false, false, false, false);
    // The first face puts skin vertices 1, 5, 2 at points 1, 2, 3. The second, 5 3 4, finds 5 at
    // point 2 and adds 4 and 5. The hand knows nothing of that and starts at 1.
    EXPECT_EQ(listsOf(groupOf(geometryOf(data, "left_arm"), "default_material")->polygons),
              (std::vector<std::vector<int>>{{1, 2, 3}, {2, 4, 5}}));
    EXPECT_EQ(listsOf(groupOf(geometryOf(data, "left_hand"), "default_material")->polygons),
              (std::vector<std::vector<int>>{{1, 2, 3}}));
    EXPECT_EQ(coordinatesOf(data, "left_hand"), (std::vector<float>{4, 0, 2, 2, 0, 4, 2, 2, 0}));   // scaled
    EXPECT_EQ(data.findBody(ZtStr("stray_element_body")), nullptr);

    // A second import appends after the coordinates and reuses the material group.
    data.importWavefrontObject(1, skin, false, false, 1.0f);
    const ZaMDGeometry* g = geometryOf(data, "left_arm");
    EXPECT_EQ(g->materialGroups.count(), 1);
    // The arm had 5 points. The new import does not look for matches among them, so its first face
    // starts at 6, and its 5 points bring the total to 10.
    EXPECT_EQ(listsOf(groupOf(g, "default_material")->polygons)[2], (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(coordinatesOf(data, "left_arm").size(), 3u * 10u);
}

TEST_F(SkinFixture, SplinesAreSampled)
{
    ZaWFSkin skin;
    // A grid of 3 by 3 control points at (i, j, i * j); vertex 9 is the far corner (2, 2, 4).
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            skin.addVertex(ZaWFVertex(static_cast<float>(i), static_cast<float>(j), static_cast<float>(i * j)));
    ZaWFSurface* s = new ZaWFSurface;
    s->degreeU = 2;
    s->degreeV = 2;
    for (int k = 1; k <= 9; ++k)
        s->element.addVertexIndex(k);
    // Six knots with degree 2 leave 6 - 2 - 1 = 3 control points each way, matching the nine
    // references. Repeating the end knots three times makes the surface reach its corner points,
    // which the checks below use.
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) {
        s->parmU.append(f);
        s->parmV.append(f);
    }
    skin.bsplineSurfaces.push_back(s);
    ZaWFCurve* c = new ZaWFCurve;
    c->degree = 1;
    c->element.addVertexIndex(1);
    c->element.addVertexIndex(9);
    // Degree 1 with four knots leaves two control points, a straight line from vertex 1 to vertex
    // 9.
    for (float f : {0.0f, 0.0f, 1.0f, 1.0f})
        c->parmU.append(f);
    skin.bsplineCurves.push_back(c);

    ZaModel model;
    armModel(model);
    ZaModelData data;
    data.fromModel(model, true);
    data.importWavefrontObject(1, skin, false, false, 1.0f);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    const ZaMDMaterialGroup* group = groupOf(geometryOf(data, "left_arm"), "default_material");
    ASSERT_NE(group, nullptr);
    // The surface is sampled at 21 by 21 points, which gives 20 * 20 cells of two triangles each,
    // 800 in all. The curve adds 21 points and 20 lines behind the surface's 441.
    EXPECT_EQ(group->polygons.listCount(), 800);
    EXPECT_EQ(group->lines.listCount(), 20);
    EXPECT_EQ(coordinatesOf(data, "left_arm").size(), 3u * (441u + 21u));
    EXPECT_EQ(listsOf(group->polygons)[0], (std::vector<int>{1, 2, 3}));
    const std::vector<float> coords = coordinatesOf(data, "left_arm");
    EXPECT_NEAR(coords[3 * 440 + 0], 2.0f, 1e-5f);   // the far corner of the surface
    EXPECT_NEAR(coords[3 * 440 + 2], 4.0f, 1e-5f);
    EXPECT_NEAR(coords[3 * 461 + 1], 2.0f, 1e-5f);   // the curve's end, vertex 9
}

// Element references are tested before use: a bad element is skipped with a warning.
TEST_F(SkinFixture, InvalidSplinesAndFacesAreSkipped)
{
    const std::string curveWarning =
        "Unable to import a B-spline curve of the skin: its degree, knots or vertex references are invalid.";
    const std::string surfaceWarning =
        "Unable to import a B-spline surface of the skin: its degree, knots or vertex references are invalid.";
    const std::string faceWarning = "Unable to import a face of the skin: it references a vertex that does not exist.";
    // The number of control points is knots - degree - 1 and must be at least degree + 1. Six
    // knots of degree 2 give 3, which is enough; five give 2 and three give 0. A surface needs the
    // product of both directions: 4 knots of degree 1 give 2 each way, so 4 references. The skin
    // has four vertices, so 5, 9, 0 and -2 are out of range. The huge degree is there because
    // adding 1 to it would overflow an int.
    struct Case
    {
        const char* label;
        int kind;   // 0 curve, 1 surface, 2 face
        int degree;
        int knots;
        std::vector<int> refs;
        bool is2D;
        std::string warning;   // empty: imported
    } cases[] = {
        {"good curve", 0, 2, 6, {1, 2, 3}, false, ""},
        {"negative degree", 0, -1, 6, {1, 2, 3}, false, curveWarning},
        {"count below one", 0, 2, 3, {1, 2, 3}, false, curveWarning},
        {"fewer control points than the order", 0, 2, 5, {1, 2, 3}, false, curveWarning},
        {"too few references", 0, 2, 6, {1, 2}, false, curveWarning},
        {"reference beyond the vertices", 0, 2, 6, {1, 2, 5}, false, curveWarning},
        {"reference zero", 0, 2, 6, {0, 1, 2}, false, curveWarning},
        {"huge degree", 0, 2147483647, 6, {1, 2, 3}, false, curveWarning},
        {"curv2", 0, 2, 6, {1, 2, 3}, true, curveWarning},
        {"good surface", 1, 1, 4, {1, 2, 3, 4}, false, ""},
        {"surface too few references", 1, 1, 4, {1, 2, 3}, false, surfaceWarning},
        {"surface negative degree", 1, -2, 4, {1, 2, 3, 4}, false, surfaceWarning},
        {"surface count below one", 1, 1, 2, {1, 2, 3, 4}, false, surfaceWarning},
        {"surface fewer control points than the order", 1, 1, 3, {1, 2, 3, 4}, false, surfaceWarning},
        {"surface reference beyond", 1, 1, 4, {1, 2, 3, 9}, false, surfaceWarning},
        {"face reference beyond", 2, 0, 0, {1, 2, 5}, false, faceWarning},
        {"face reference negative", 2, 0, 0, {1, -2, 3}, false, faceWarning},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaWFSkin skin;
        addVertices(skin, 4);
        ZaWFElement e;
        for (int r : c.refs)
            e.addVertexIndex(r);
        std::vector<float> knots;
        // The first half of the knots is 0 and the rest 1, so six knots are 0 0 0 1 1 1, and the
        // order of the values is never what makes a case fail.
        for (int k = 0; k < c.knots; ++k)
            knots.push_back(k < c.knots / 2 ? 0.0f : 1.0f);
        if (c.kind == 0) {
            ZaWFCurve* curve = new ZaWFCurve;
            curve->degree = c.degree;
            curve->is2D = c.is2D;
            curve->element = e;
            for (float f : knots)
                curve->parmU.append(f);
            skin.bsplineCurves.push_back(curve);
        } else if (c.kind == 1) {
            ZaWFSurface* surface = new ZaWFSurface;
            // One degree and one knot list serve both directions, so a bad value affects both.
            surface->degreeU = surface->degreeV = c.degree;
            surface->element = e;
            for (float f : knots) {
                surface->parmU.append(f);
                surface->parmV.append(f);
            }
            skin.bsplineSurfaces.push_back(surface);
        } else {
            e.kind = 2;
            skin.addElement(e);
        }
        ZaModel model;
        armModel(model);
        model.importWavefrontObject(1, skin, false, false, 1.0f);
        EXPECT_FALSE(anyError(ZtGlobalStatus())) << c.label;
        const ZaBody* arm = model.findBody("left_arm");
        if (c.warning.empty()) {
            EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << c.label;
            EXPECT_TRUE(arm->hasGeometry()) << c.label;
        } else {
            // Exactly one message: a bad element is reported once and leaves nothing behind in the
            // body.
            EXPECT_EQ(messageTexts(ZtGlobalStatus()), (std::vector<std::string>{c.warning})) << c.label;
            EXPECT_FALSE(arm->hasGeometry()) << c.label;
        }
    }
}

TEST_F(SkinFixture, IntoBodyFrameMovesPointsIntoTheBody)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "left_arm", ZtPoint(10, 0, 0));
    addBody(model, 2, 1, "left_hand", ZtPoint(0, 5, 0));
    ZaWFSkin skin;
    // The hand's origin is at (10, 0, 0) + (0, 5, 0) = (10, 5, 0), so the first point lands on its
    // origin. Subtracting just the hand's own offset would leave x at 10.
    skin.addVertex(ZaWFVertex(10, 5, 0));
    skin.addVertex(ZaWFVertex(11, 5, 0));
    skin.addVertex(ZaWFVertex(10, 6, 0));
    skin.addElement(face({1, 2, 3}));
    ZaModelData data;
    data.fromModel(model, true);
    // Returns the number of elements imported. No group is given, and the ungrouped face is taken.
    EXPECT_EQ(data.importWavefrontGroup(skin, 2, nullptr, true, 1.0f, false, false), 1);
    EXPECT_EQ(coordinatesOf(data, "left_hand"), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
}

// --- Lists of skin files

// A keyword skin for left_hand: one polygon of "hand_material".
const char* const HandSkinText =
    "Zel Graphic Model File\nv2.00\n"
    "BODY {\n  NAME: left_hand\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n"
    "MATERIAL {\n  NAME: hand_material\n  DIFFUSE: 1 0 0\n}\n"
    "VERTICES {\n  NAME: left_hand_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
    "GEOMETRY {\n  BODY: left_hand\n  VERTICES: left_hand_vertices\n"
    "  MATERIAL_GROUP {\n    MATERIAL: hand_material\n    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";

// An error left newest before a keyword skin's import fails its read: nothing is imported,
// and no error is turned into a warning, so the earlier one stays newest or under the
// read's own errors. A warning changes nothing.
TEST_F(SkinFixture, AKeywordSkinImportsNothingAfterAnEarlierError)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    writeFile(dir.at("hand.mdl"), HandSkinText);
    // Runs the same import with each kind of message already waiting in the global status; just an
    // error may change the outcome.
    for (Pending pending : AllPendings) {
        ZaModel model;
        startModel(model);
        addBody(model, 1, 0, "left_arm");
        addBody(model, 2, 1, "left_hand");
        ZaSkinFileParams skin;
        skin.path = dir.at("hand.mdl").c_str();
        skin.replacePrefix = skin.withPrefix = skin.replaceSuffix = skin.withSuffix = "";
        // Left after the model is built and right before the import, so that the import is the
        // first to meet it.
        leavePending(pending);
        model.importSkinFile(skin, nullptr, false, false, false);
        const std::vector<std::string> tagged = taggedMessageTexts();
        const bool stopped = pending == Pending::Error;
        EXPECT_EQ(ZtLastStatusIsError(), stopped) << pendingName(pending);
        EXPECT_EQ(std::count(tagged.begin(), tagged.end(), "W: Unable to import skin file '" + dir.at("hand.mdl") +
                                                              "' into model."),
                  0)
            << pendingName(pending);
        if (pending != Pending::Nothing) {
            ASSERT_FALSE(tagged.empty());
            // The texts run from newest to oldest, so the message that was there first has to be
            // the last one.
            EXPECT_EQ(tagged.back(), pendingTagged(pending)[0]) << pendingName(pending);
        }
        // Both the polygon and the material must be absent when the import was stopped: no part of
        // the skin may get through.
        EXPECT_EQ(model.findBody("left_hand")->polygons().count(), stopped ? 0 : 1) << pendingName(pending);
        EXPECT_EQ(model.findMaterial("hand_material") != nullptr, !stopped) << pendingName(pending);
        ZtGlobalStatus().clear();
    }
}

TEST_F(SkinFixture, ListImportsObjSkinsThenKeywordSkins)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A keyword skin for left_hand, listed first.
    writeFile(dir.at("hand.mdl"), HandSkinText);
    writeFile(dir.at("arm.obj"), "v 10 0 0\nv 11 0 0\nv 10 1 0\ng left_arm\nf 1 2 3\n");
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "left_arm", ZtPoint(10, 0, 0));
    addBody(model, 2, 1, "left_hand", ZtPoint(0, 5, 0));
    ZtArray<ZaSkinFileParams> skins;
    skins.setSize(2);
    skins[0].path = dir.at("hand.mdl").c_str();
    skins[1].path = dir.at("arm.obj").c_str();
    // All four filter strings are set to empty, so the group left_arm is matched by its own name.
    for (int i = 0; i < 2; ++i)
        skins[i].replacePrefix = skins[i].withPrefix = skins[i].replaceSuffix = skins[i].withSuffix = "";
    // The two kinds are told apart here because the list import handles them in separate passes,
    // whatever their place in the list.
    EXPECT_TRUE(skins[0].isModelDataFile());
    EXPECT_FALSE(skins[1].isModelDataFile());
    model.importSkinFiles(skins, nullptr, true, false, false);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    // The OBJ skin was localised into left_arm; the keyword skin, imported after, was not moved.
    const ZaBody* arm = model.findBody("left_arm");
    ASSERT_EQ(arm->polygons().count(), 1);
    // The skin has this point at x = 11 and the arm's origin is at 10, so 1 is left.
    EXPECT_EQ(arm->polygons()[0]->vertices[1].x, 1.0f);
    const ZaBody* hand = model.findBody("left_hand");
    ASSERT_EQ(hand->polygons().count(), 1);
    // The keyword file already has this point at x = 1. Had it been moved into the hand's frame,
    // whose origin has x = 10, it would be -9.
    EXPECT_EQ(hand->polygons()[0]->vertices[1].x, 1.0f);
    EXPECT_NE(model.findMaterial("hand_material"), nullptr);
}

// --- Real files

TEST_F(SkinFixture, InstalledObjModelsImportOntoOneBody)
{
    const std::vector<std::string> files = testModelFilesEndingIn({".obj"});
    ASSERT_FALSE(files.empty()) << "the package assimp-testmodels is not installed";
    int imported = 0;
    for (const std::string& path : files) {
        // Reading reports into a chain of its own, so a file that cannot be read is skipped
        // without disturbing the global status.
        ZtStatusChain status;
        ZaWFSkin skin;
        if (skin.read(path.c_str(), status, false) || anyError(status))
            continue;
        ZtGlobalStatus().clear();
        ZaModel model;
        startModel(model);
        addBody(model, 1, 0, "model");
        model.importWavefrontObject(1, skin, true, false, 1.0f);
        EXPECT_FALSE(anyError(ZtGlobalStatus())) << path;
        size_t faces = 0;
        // Geometry is demanded just of files that have faces; one with nothing but points may
        // leave the body empty.
        for (const ZaWFElement* e : skin.elements)
            faces += e && e->kind == 2 ? 1 : 0;
        if (faces != 0) {
            EXPECT_TRUE(model.body(1)->hasGeometry()) << path;
        }
        ++imported;
    }
    // Guards against a run in which nearly all files were skipped and the loop proved nothing.
    EXPECT_GT(imported, 10);
}

// --- The record, the library choice and the localising entry point

TEST(ZaSkinFileParamsTest, FromASFSkinTakesOnlyTheGivenPairs)
{
    ZaASFSkin asf;
    asf.path = ZtPath(ZtStr("/skins/body.obj"));
    asf.link = "root";
    // The expected scale is 1 / 2.54 = 0.3937, centimetres expressed in inches.
    asf.units = ZaASFUnits(1.0f, true, ZaASFUnits::Centimetres);
    asf.prefixFrom = "L_";
    asf.prefixTo = "left_";
    ZaSkinFileParams params;
    params.replaceSuffix = "";
    // Set beforehand so that the check can tell a suffix left alone from one overwritten with an
    // empty string.
    params.withSuffix = "_kept";
    params.setFromASFSkin(asf);
    EXPECT_EQ(std::string(params.path.chars()), "/skins/body.obj");
    EXPECT_EQ(std::string(params.link.chars()), "root");
    EXPECT_EQ(std::string(params.replacePrefix.chars()), "L_");
    EXPECT_EQ(std::string(params.withPrefix.chars()), "left_");
    EXPECT_EQ(std::string(params.withSuffix.chars()), "_kept");   // suffix pair not set in the skin
    EXPECT_NEAR(params.scale, 0.39370078f, 1e-6f);
    EXPECT_FALSE(params.isModelDataFile());
}

TEST_F(SkinFixture, LibraryNameResolvedAgainstTheObjDirectoryFirst)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0700), 0);
    // The library is named without a path and lies next to the OBJ file, not in the scratch
    // directory itself, so it can be found through the OBJ's directory.
    writeFile(dir.at("sub/skin.obj"), "mtllib lib.mtl\nv 0 0 0\n");
    writeFile(dir.at("sub/lib.mtl"), "newmtl near\n");
    ZaWFSkin skin;
    ASSERT_FALSE(skin.read(dir.at("sub/skin.obj").c_str(), ZtGlobalStatus(), false));
    ASSERT_NE(skin.library.find("near"), nullptr);
    EXPECT_EQ(std::string(skin.library.directory.chars()), dir.at("sub"));

    // A name that exists only as written (here: absolute) is used as written.
    writeFile(dir.at("other.mtl"), "newmtl far\n");
    // The name is already absolute, so joining it to the OBJ's directory leads nowhere and the
    // name as written has to be tried as well, without a warning for the first attempt.
    writeFile(dir.at("sub/abs.obj"), "mtllib " + dir.at("other.mtl") + "\nv 0 0 0\n");
    ZaWFSkin second;
    ASSERT_FALSE(second.read(dir.at("sub/abs.obj").c_str(), ZtGlobalStatus(), false));
    EXPECT_NE(second.library.find("far"), nullptr);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST_F(SkinFixture, ImportSkinLocalisesIntoTheBodyFrames)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    writeFile(dir.at("arm.obj"), "v 10 0 0\nv 11 0 0\nv 10 1 0\ng arm\nf 1 2 3\n");
    // The path given below starts with this variable, so the import has to expand it before
    // opening the file.
    setenv("SKINTEST_DIR", dir.path().c_str(), 1);
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "left_arm", ZtPoint(10, 0, 0));
    ZtPath library;
    // The group is called arm, and the empty prefix to replace means "left_" is put in front,
    // which gives left_arm.
    model.importSkin("$SKINTEST_DIR/arm.obj", ZtStr(), "", "left_", "", "", 1.0f, &library, true, false);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    const ZaBody* arm = model.findBody("left_arm");
    ASSERT_EQ(arm->polygons().count(), 1);
    // The arm's origin is at x = 10, so the points at 10 and 11 become 0 and 1.
    EXPECT_EQ(arm->polygons()[0]->vertices[0].x, 0.0f);
    EXPECT_EQ(arm->polygons()[0]->vertices[1].x, 1.0f);
    ASSERT_NE(model.findBody("stray_element_body"), nullptr);   // always made here
}

TEST(ZaSkinBodyNamesTest, BodyAndDescendants)
{
    ZaModel model;
    armModel(model);
    addBody(model, 3, 0, "other");
    addBody(model, 4, 2, "finger");
    std::set<ZtStr> names;
    // Collects the body itself and all levels below it, so finger, two levels down, is in and the
    // arm's sibling other is not. The set is ordered, which makes the result alphabetical.
    ZaModel::collectBodyNames(*model.findBody("left_arm"), names);
    std::vector<std::string> got;
    for (const ZtStr& n : names)
        got.push_back(n.chars());
    EXPECT_EQ(got, (std::vector<std::string>{"finger", "left_arm", "left_hand"}));
}

TEST_F(SkinFixture, BodyNamesWithBlanksKeepTheirGeometry)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "left arm");
    ZaWFSkin skin;
    addVertices(skin, 3);
    skin.addElement(face({1, 2, 3}, skin.addGroup("left")));
    // The suffix " arm" turns the group "left" into "left arm". The model is rebuilt from data
    // that refers to bodies by name, so the blank must not split the name on the way.
    model.importSkinGroups(skin, ZtStr(), "", "", "", " arm", 1.0f, false, false, false, false);
    EXPECT_FALSE(anyError(ZtGlobalStatus()));
    ASSERT_NE(model.body(1), nullptr);
    EXPECT_EQ(model.body(1)->polygons().count(), 1);
    EXPECT_EQ(model.findBody("stray_element_body"), nullptr);
}
