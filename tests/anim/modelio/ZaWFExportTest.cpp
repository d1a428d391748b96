/*
 * Exports small models to Wavefront skins and checks the faces, groups, shared records and
 * materials that come out. The helpers build materials and triangle strips and turn group lists
 * and index arrays into standard vectors, so that one comparison covers a whole list. Strip
 * decoding and material conversion are also tested alone, without an export around them. The last
 * test goes the whole way: it exports a model, writes it to disk, reads it back and imports it
 * into a second model. Tests that look at the global status chain clear it first, since messages
 * left there would count against them.
 */
#include "ZaWFExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ModelBuild.h"
#include "ModelioTestUtil.h"
#include "ZtStatus.h"

namespace {

std::vector<std::string> groupNames(const ZaWFElement& e)
{
    std::vector<std::string> out;
    // A null group is listed as "(null)", so a bad list shows up as a readable mismatch instead of
    // a crash.
    for (const ZaWFGroup* g : e.groups)
        out.push_back(g ? g->name.chars() : "(null)");
    return out;
}

std::vector<int> indices(const ZtDArray<int>& a)
{
    return std::vector<int>(a.items(), a.items() + a.count());
}

void addMaterial(ZaModel& model, int id, const char* name)
{
    ZaMaterial m;
    m.id = id;
    m.name = name;
    // Gives the material a diffuse colour, which the check on the exported library's "cloth"
    // relies on.
    m.addDiffuseAttr();
    model.addMaterial(m);
}

ZaTMesh strip(int n, int materialId)
{
    ZaTMesh mesh;
    mesh.materialId = materialId;
    mesh.vertices.resize(n);
    // The y values alternate between 0 and 1, so three neighbouring vertices never lie on one line
    // and each triangle has an area.
    for (int i = 0; i < n; ++i)
        mesh.vertices[i] = ZaVertex(ZtPoint(static_cast<float>(i), static_cast<float>(i % 2), 0));
    mesh.swapFlags.resize(n, 0);
    return mesh;
}

}  // namespace

TEST(ZaWFExportTest, TriangleStrips)
{
    struct Case
    {
        const char* label;
        int n;
        // A flag on vertex 3 changes the triangle that ends at vertex 4, not the one that ends at
        // 3. Unflagged, that triangle is {2, 3, 4} and drops vertex 1; flagged, it is {3, 1, 4},
        // which keeps 1 and drops 2.
        std::vector<int> swaps;   // vertex positions with the swap flag
        std::vector<std::vector<int>> expected;
    } cases[] = {
        {"plain strip", 6, {}, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}},
        {"three vertices", 3, {}, {{0, 1, 2}}},
        {"swap at 3", 5, {3}, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}},
    };
    for (const Case& c : cases) {
        ZaTMesh mesh = strip(c.n, 1);
        for (int i : c.swaps)
            mesh.swapFlags[i] = 1;
        ZaTriangleStripIterator it(mesh);
        std::vector<std::vector<int>> got;
        // The caller must compare c with the vertex count before each next. A strip of n vertices
        // yields n - 2 triangles, so 6 vertices give four. Every second triangle of the plain
        // strip has its first two corners exchanged, which keeps the facing the same along the
        // strip.
        while (it.c < c.n) {
            int t[3];
            it.next(t);
            got.push_back({t[0], t[1], t[2]});
        }
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST(ZaWFExportTest, GroupsFacesAndSharedRecords)
{
    ZtGlobalStatus().clear();
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "torso");
    addBody(model, 2, 1, "skin");   // a body named like a material
    addBody(model, 3, 0, "head");
    addMaterial(model, 1, "skin");
    addMaterial(model, 2, "cloth");
    addPolygon(model, 1, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)}, 1);
    addPolygon(model, 2, {ZtPoint(1, 0, 0), ZtPoint(0, 1, 0), ZtPoint(1, 1, 0)}, 2);
    addPolygon(model, 3, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 0, 1)}, 9);   // no such material
    ZaTexturedPolygon tp;
    tp.materialId = 2;
    tp.setVertices(verticesOf({ZtPoint(0, 0, 0), ZtPoint(2, 0, 0), ZtPoint(0, 2, 0)}));
    ZtArray<ZaTextureCoords> coords;
    coords.setSize(3);
    // The first and last coordinates are equal on purpose: they must end up as one texture vertex,
    // giving the indices 1, 2, 1.
    coords[0] = ZaTextureCoords(0.5f, 0.5f);
    coords[1] = ZaTextureCoords(1, 0);
    coords[2] = ZaTextureCoords(0.5f, 0.5f);
    tp.setTextureCoords(coords);
    model.addTexturedPolygon(3, tp);
    ZaTMesh mesh = strip(4, 1);
    model.addTMesh(3, mesh);
    model.addTMesh(3, strip(2, 1));   // too short: no triangle

    ZaWFSkin skin;
    ZaExportModelToWavefront(skin, model, 0, 2.0f);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());

    std::vector<std::string> groups;
    for (const ZaWFGroup* g : skin.groups)
        groups.push_back(g->name.chars());
    // Material groups come before body groups. The body keeps the name "skin", and the material's
    // group gets the suffix "_material" to stay distinct.
    EXPECT_EQ(groups, (std::vector<std::string>{"skin_material", "cloth", "torso", "skin", "head"}));

    // Three plain polygons, one textured polygon and two triangles from the strip of four make
    // six. The strip of two vertices adds nothing.
    ASSERT_EQ(skin.elements.size(), 6u);
    const ZaWFElement& first = *skin.elements[0];
    EXPECT_EQ(first.kind, 2);
    EXPECT_EQ(std::string(first.material.chars()), "skin");
    EXPECT_EQ(groupNames(first), (std::vector<std::string>{"torso", "skin_material"}));
    // Indices count from 1. The second polygon reuses positions 2 and 3 and adds 4; the third
    // reuses 1 and 2 and adds 5.
    EXPECT_EQ(indices(first.vertexIndices()), (std::vector<int>{1, 2, 3}));
    // Positions shared across bodies by unscaled value.
    EXPECT_EQ(indices(skin.elements[1]->vertexIndices()), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(groupNames(*skin.elements[1]), (std::vector<std::string>{"skin", "cloth"}));
    // An unknown material id: no material, no material group.
    EXPECT_TRUE(skin.elements[2]->material.isNull());
    EXPECT_EQ(groupNames(*skin.elements[2]), (std::vector<std::string>{"head"}));
    EXPECT_EQ(indices(skin.elements[2]->vertexIndices()), (std::vector<int>{1, 2, 5}));
    // Texture vertices shared by value.
    EXPECT_EQ(indices(skin.elements[3]->textureIndices()), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(skin.textureCoords.size(), 2u);
    // The strip's two triangles.
    EXPECT_EQ(skin.elements[4]->count(), 3);
    EXPECT_EQ(skin.elements[5]->count(), 3);
    EXPECT_TRUE(skin.elements[4]->textureIndices().count() == 0);
    // Faces in a row of one body and material share their group list.
    EXPECT_TRUE(skin.elements[4]->groups.shares(skin.elements[5]->groups));
    EXPECT_FALSE(skin.elements[0]->groups.shares(skin.elements[1]->groups));

    ASSERT_GE(skin.vertices.size(), 2u);
    EXPECT_EQ(skin.vertices[1].x, 2.0f);   // scaled
    // Group membership is kept on the faces, not on the vertices.
    EXPECT_TRUE(skin.vertices[0].groups.empty());

    // The unknown material id 9 adds no entry to the library.
    ASSERT_EQ(skin.library.materials.count(), 2);
    EXPECT_NE(skin.library.find("skin_material"), nullptr);
    EXPECT_NE(skin.library.find("cloth"), nullptr);
    EXPECT_TRUE(skin.library.find("cloth")->diffuse.has_value());
}

// An export into a new skin, after the skin of an earlier one is gone, gives its faces the
// new skin's groups.
TEST(ZaWFExportTest, FacesOfEachExportReferToItsOwnGroups)
{
    ZaModel model;
    startModel(model);
    addMaterial(model, 1, "skin");
    addBody(model, 1, 0, "torso");
    model.addTMesh(1, strip(5, 1));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each skin is freed before the next round allocates one, possibly at the same address. A
        // group pointer kept from an earlier export would then show up as one that is missing from
        // skin->groups.
        std::unique_ptr<ZaWFSkin> skin(new ZaWFSkin);
        ZaExportModelToWavefront(*skin, model, 0, 1.0f);
        ASSERT_EQ(3u, skin->elements.size());
        for (const ZaWFElement* e : skin->elements) {
            // No body is called "skin" here, so the material's group keeps its plain name.
            EXPECT_EQ(groupNames(*e), (std::vector<std::string>{"torso", "skin"}));
            for (const ZaWFGroup* g : e->groups)
                EXPECT_NE(std::find(skin->groups.begin(), skin->groups.end(), g), skin->groups.end());
        }
    }
}

TEST(ZaWFExportTest, BodySelection)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a");
    addBody(model, 2, 1, "b");
    addBody(model, 3, 0, "c");
    struct Case
    {
        // A body id selects that body and those below it, so 1 also brings in its child "b". Id 0
        // and ids without a body, here 4 and -1, select everything. Bodies without polygons still
        // get a group.
        int bodyId;
        std::vector<std::string> groups;
    } cases[] = {
        {0, {"a", "b", "c"}}, {1, {"a", "b"}}, {2, {"b"}}, {3, {"c"}}, {4, {"a", "b", "c"}}, {-1, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        ZaWFSkin skin;
        ZaExportModelToWavefront(skin, model, c.bodyId, 1.0f);
        std::vector<std::string> groups;
        for (const ZaWFGroup* g : skin.groups)
            groups.push_back(g->name.chars());
        EXPECT_EQ(groups, c.groups) << c.bodyId;
    }
}

TEST(ZaWFExportTest, MaterialConversion)
{
    ZaMaterial m;
    m.name = "m";
    m.addEmissionAttr();
    m.addAttribute(ZaMatAmbientAttr(0.1f, 0.2f, 0.3f));
    m.addAttribute(ZaMatDiffuseAttr(1, 0, 0));
    m.addAttribute(ZaMatDiffuseAttr(0, 1, 0));   // a later one replaces
    m.addAttribute(ZaMatShininessAttr(20));
    m.addAttribute(ZaMatAlphaAttr(0.25f));
    ZaWFMaterial out;
    ZaWFMaterialFromMaterial(out, m);
    EXPECT_EQ(std::string(out.name.chars()), "m");
    // Stops the test here if a value is unset, because the lines below dereference the optionals.
    ASSERT_TRUE(out.ambient && out.diffuse && out.shininess && out.alpha);
    EXPECT_FALSE(out.specular.has_value());
    EXPECT_EQ(out.ambient->blue, 0.3f);
    EXPECT_EQ(out.diffuse->green, 1.0f);
    EXPECT_EQ(*out.shininess, 20.0f);
    EXPECT_EQ(*out.alpha, 0.25f);
    EXPECT_TRUE(out.textureMap.isNull());
}

// Export, write, read back and import onto one body: the polygons and positions stay.
TEST(ZaWFExportTest, ExportWriteReadImportKeepsPolygons)
{
    ZtGlobalStatus().clear();
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a");
    addBody(model, 2, 1, "b");
    addMaterial(model, 1, "red");
    addPolygon(model, 1, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0), ZtPoint(0, 1, 0)}, 1);
    addPolygon(model, 2, {ZtPoint(1, 0, 0), ZtPoint(2, 0.5f, 0), ZtPoint(1, 1, 0.25f)}, 1);
    ZaWFSkin skin;
    ZaExportModelToWavefront(skin, model, 0, 1.0f);

    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A bare file name, since the library is written next to out.obj.
    skin.materialLibrary = "out.mtl";
    skin.write(ZtStr(dir.at("out.obj").c_str()), ZtGlobalStatus());
    skin.library.write(dir.at("out.mtl").c_str(), ZtGlobalStatus());
    ASSERT_FALSE(ZtLastStatusIsError());

    ZaWFSkin back;
    // The read returns false on success.
    ASSERT_FALSE(back.read(dir.at("out.obj").c_str(), ZtGlobalStatus(), false));
    ZaModel target;
    startModel(target);
    addBody(target, 1, 0, "all");
    target.importWavefrontObject(1, back, true, false, 1.0f);
    EXPECT_FALSE(ZtLastStatusIsError());
    const ZaBody* all = target.findBody("all");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->polygons().count(), 2);
    // The polygons of both bodies are flattened into one list, 4 * 3 + 3 * 3 = 21 numbers. The
    // coordinates are exact in binary and short in decimal, so they can be compared without a
    // tolerance after the trip through text.
    std::vector<float> positions;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < all->polygons()[i]->vertices.count(); ++k) {
            const ZaVertex& v = all->polygons()[i]->vertices[k];
            positions.insert(positions.end(), {v.x, v.y, v.z});
        }
    EXPECT_EQ(positions, (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 2, 0.5f, 0, 1, 1, 0.25f}));
    // The target hands out its own material ids, so the material is looked up through the polygon
    // and compared by name.
    const ZaMaterial* red = target.findMaterial(all->polygons()[0]->materialId);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(std::string(red->name.chars()), "red");
}
