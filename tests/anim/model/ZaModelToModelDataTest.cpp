/*
 * Checks how a ZaModel is turned into the sections of a ZaModelData, by fromModel for a whole
 * model and by addBodyFromModel for one body. The tests fill a model through the fixture's
 * helpers, convert it and then look into the resulting body, material, vertex and geometry
 * sections. Elements refer to the vertices of their body by indexes that start at 1, and the
 * second argument of fromModel decides whether equal positions are stored once or for each use.
 * The last test goes from text to data, to a model, back to data and to text again, and expects no
 * difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "ZaModel.h"
#include "ZaModelData.h"

namespace {

// The lists of an index-list set, one vector per list.
template <class T>
std::vector<std::vector<T>> listsOf(const ZaMDIndexLists<T>& lists)
{
    // Copies the lists into plain vectors, which compare with == and print in a failure message. A
    // list is given by the pointer to its first entry and its size.
    std::vector<std::vector<T>> out;
    for (int i = 0; i < lists.listCount(); ++i)
        out.emplace_back(lists.list(i), lists.list(i) + lists.listSize(i));
    return out;
}

// Gives list i as pairs of vertex index and texture coordinate index, the two numbers that the
// text form writes as 1/1.
std::vector<std::pair<int, int>> pairsOf(const ZaMDIndexLists<ZaMDTVertexIndex>& lists, int i)
{
    std::vector<std::pair<int, int>> out;
    for (int k = 0; k < lists.listSize(i); ++k)
        out.emplace_back(lists.list(i)[k].vertexIndex, lists.list(i)[k].textureCoordIndex);
    return out;
}

class ZaModelToModelDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearStatus();
        // The reference body must exist before a test creates bodies with parent 0.
        model.addReferenceBody();
    }
    void TearDown() override { clearStatus(); }

    void addMaterial(int id, const char* name)
    {
        ZaMaterial m;
        m.id = id;
        m.name = name;
        model.addMaterial(m);
    }

    // Lets a test write its positions as plain coordinates; the vertices carry no effects until
    // the test adds them.
    static ZtDArray<ZaVertex> corners(const std::vector<ZtPoint>& points)
    {
        ZtDArray<ZaVertex> v;
        for (const ZtPoint& p : points)
            v.append(ZaVertex(p));
        return v;
    }

    void addPolygon(int body, int material, const ZtDArray<ZaVertex>& v)
    {
        ZaPolygon p;
        p.bodyId = body;
        p.materialId = material;
        p.setVertices(v);
        model.addPolygon(body, p);
    }

    void addMesh(int body, int material, const ZtDArray<ZaVertex>& v)
    {
        ZaTMesh m;
        m.bodyId = body;
        m.materialId = material;
        m.vertices = v;
        // One flag for each vertex, all zero, so the strip is walked without swaps.
        m.swapFlags.resize(v.count(), 0);
        model.addTMesh(body, m);
    }

    void addBone(int body, int material)
    {
        ZaBone b;
        b.bodyId = body;
        b.materialId = material;
        b.end = ZtPoint(0, 1, 0);
        model.addBone(b);
    }

    // Six quadrilaterals over the eight corners of the unit cube.
    void addCube(int body)
    {
        // The three bits of i are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z. Corner
        // 6, binary 110, is (0, 1, 1).
        auto c = [](int i) { return ZtPoint(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)); };
        // Each corner occurs in three faces, which makes 24 vertices over 8 positions.
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces)
            addPolygon(body, 1, corners({c(f[0]), c(f[1]), c(f[2]), c(f[3])}));
    }

    ZaModel model;
};

TEST_F(ZaModelToModelDataTest, CubeWithAndWithoutSharing)
{
    model.createBody(1, 0, "box", ZtIdentityCoordSystem);
    addMaterial(1, "paint");
    addCube(1);

    std::vector<std::vector<int>> shared;
    // The shared case has to run first, because the second pass is compared with the lists it
    // saved.
    for (bool share : {true, false}) {
        ZaModelData d;
        d.fromModel(model, share);
        ASSERT_EQ(1, d.vertices.count());
        EXPECT_EQ(ZtStr("box_vertices"), d.vertices[0]->name);
        // With sharing each of the 8 corners is stored once; without it the 6 faces store 4
        // coordinates each.
        EXPECT_EQ(share ? 8 : 24, d.vertices[0]->coordinates.count());
        ASSERT_EQ(1, d.geometries.count());
        ASSERT_EQ(1, d.geometries[0]->materialGroups.count());
        const ZaMDMaterialGroup* g = *d.geometries[0]->materialGroups[0];
        EXPECT_EQ(ZtStr("paint"), g->materialName);
        const std::vector<std::vector<int>> lists = listsOf(g->polygons);
        ASSERT_EQ(6u, lists.size());
        for (const auto& list : lists) {
            ASSERT_EQ(4u, list.size());
            for (int i : list) {
                // The range holds without sharing too. The first two faces, 0 1 3 2 and 4 6 7 5,
                // already touch all eight corners, so the first point at any position is among
                // entries 1 to 8 even when 24 are stored.
                EXPECT_GE(i, 1);
                EXPECT_LE(i, 8);
            }
        }
        if (share)
            shared = lists;
        else
            EXPECT_EQ(shared, lists);   // every index names the first point at its position
    }
}

TEST_F(ZaModelToModelDataTest, BodySections)
{
    ZtCoordSystem t;
    t.setRotation(ZtRotationFromEuler(ZtPoint(0.25f, -0.5f, 1.0f), ZtArray<int>(ZtIntArray(3, 3, -1))));
    t.setTranslation(ZtPoint(1, 2, 3));
    model.createBody(1, 0, "left arm", t);
    model.createBody(2, 1, "left hand", ZtIdentityCoordSystem);
    model.createBody(3, 0, "head", ZtIdentityCoordSystem);
    // A parent of -1 puts this body outside the tree of the reference body. It and its child 5 get
    // no section, which leaves three of the five.
    model.createBody(4, -1, "loose", ZtIdentityCoordSystem);
    model.createBody(5, 4, "below loose", ZtIdentityCoordSystem);

    ZaModelData d;
    d.fromModel(model, true);
    ASSERT_EQ(3, d.bodies.count());
    // Spaces in names become underscores. The parent names have to change in the same way, or
    // "left_hand" would name a parent that no section defines. A body directly under the reference
    // body gets GLOBAL.
    const struct { const char* name; int id; const char* parent; } expected[] = {
        {"left_arm", 1, "GLOBAL"}, {"left_hand", 2, "left_arm"}, {"head", 3, "GLOBAL"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ZtStr(expected[i].name), d.bodies[i]->name);
        EXPECT_TRUE(d.bodies[i]->id.present);
        EXPECT_EQ(expected[i].id, d.bodies[i]->id.value);
        EXPECT_EQ(ZtStr(expected[i].parent), d.bodies[i]->parentName);
    }
    const ZaMDCoordinateSystem& cs = d.bodies[0]->coordinateSystem;
    // Axes 3, 2, 1 are the order that the text form writes as Z Y X.
    EXPECT_EQ((std::vector<int>{3, 2, 1}), (std::vector<int>{cs.rotationOrder[0], cs.rotationOrder[1], cs.rotationOrder[2]}));
    EXPECT_FLOAT_EQ(2.0f, cs.translation.y);
    // The angles are computed back from the matrix, hence the tolerance. The middle angle of -0.5
    // stays clear of a quarter turn, where the other two could no longer be told apart.
    EXPECT_NEAR(0.25f, cs.rotation.x, 1e-5);
    EXPECT_NEAR(-0.5f, cs.rotation.y, 1e-5);
    EXPECT_NEAR(1.0f, cs.rotation.z, 1e-5);
    // Bodies without elements get neither a GEOMETRY nor a VERTICES section.
    EXPECT_EQ(0, d.geometries.count());
    EXPECT_EQ(0, d.vertices.count());
}

TEST_F(ZaModelToModelDataTest, MaterialGroupsAndBonesOnlyBodies)
{
    model.createBody(1, 0, "arm", ZtIdentityCoordSystem);
    model.createBody(2, 0, "leg", ZtIdentityCoordSystem);
    addMaterial(3, "three");
    addMaterial(7, "seven");
    addPolygon(1, 3, corners({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    addPolygon(1, 7, corners({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}));
    addBone(1, 7);
    addBone(2, 3);

    ZaModelData d;
    d.fromModel(model, true);
    ASSERT_EQ(2, d.materials.count());
    // Only arm has a set of vertices. A bone carries its own end points, so leg, which has nothing
    // but a bone, needs none.
    ASSERT_EQ(1, d.vertices.count());
    ASSERT_EQ(2, d.geometries.count());
    const ZaMDGeometry* arm = d.geometries[0];
    EXPECT_EQ(ZtStr("arm_vertices"), arm->verticesName);
    ASSERT_EQ(2, arm->materialGroups.count());
    // The polygon with material 3 was added first, yet material 7 leads because the bone on arm
    // uses it.
    EXPECT_EQ(ZtStr("seven"), (*arm->materialGroups[0])->materialName);   // bones first
    EXPECT_EQ(ZtStr("three"), (*arm->materialGroups[1])->materialName);
    EXPECT_EQ(1, (*arm->materialGroups[0])->bones.count());
    // The two polygons share two corners. The positions get the numbers 1 (0,0,0), 2 (1,0,0), 3
    // (0,1,0) and 4 (0,0,1), so the second polygon is 1, 2, 4.
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 2, 4}}), listsOf((*arm->materialGroups[0])->polygons));

    const ZaMDGeometry* leg = d.geometries[1];
    EXPECT_EQ(ZtStr("leg"), leg->bodyName);
    // The body still gets its GEOMETRY section for the bone, but without the name of a vertex set.
    EXPECT_TRUE(leg->verticesName.isNull());
    ASSERT_EQ(1, leg->materialGroups.count());
    EXPECT_EQ(1, (*leg->materialGroups[0])->bones.count());
    EXPECT_EQ(0, (*leg->materialGroups[0])->polygons.listCount());
}

TEST_F(ZaModelToModelDataTest, MaterialSections)
{
    ZaMaterial m;
    m.id = 4;
    m.name = "glass";
    m.addDiffuseAttr()->set(0.1f, 0.2f, 0.3f);
    m.addAlphaAttr()->value = 0.25f;
    m.addAlphaAttr()->value = 0.5f;   // a later one overwrites
    ZaTexture t;
    t.fileName = "a.tif";
    t.type = ZaTexture::CubeEnvironment;
    t.unit = 3;
    m.textures.append(t);
    model.addMaterial(m);

    ZaModelData d;
    d.fromModel(model, true);
    ASSERT_EQ(1, d.materials.count());
    const ZaMDMaterial* s = d.materials[0];
    EXPECT_EQ(ZtStr("glass"), s->name);
    // Attributes that the material never received must stay absent and not appear with default
    // values.
    EXPECT_FALSE(s->emission.present || s->ambient.present || s->specular.present || s->shininess.present);
    ASSERT_TRUE(s->diffuse.present);
    EXPECT_FLOAT_EQ(0.3f, s->diffuse.value.blue);
    ASSERT_TRUE(s->alpha.present);
    EXPECT_FLOAT_EQ(0.5f, s->alpha.value);
    ASSERT_EQ(1, s->textures.count());
    EXPECT_EQ(ZtStr("a.tif"), s->textures[0].name);
    EXPECT_EQ(ZaMDTexture::CubeEnvironment, s->textures[0].type);
    // The unit 3 set on the texture above is not carried into the section.
    EXPECT_EQ(-1, s->textures[0].unit);
    EXPECT_TRUE(s->textures[0].alphaOverrideImage.isNull());
}

TEST_F(ZaModelToModelDataTest, VertexEffects)
{
    model.createBody(1, 0, "hip", ZtIdentityCoordSystem);
    model.createBody(2, 1, "thigh", ZtIdentityCoordSystem);
    model.createBody(5, 0, "other", ZtIdentityCoordSystem);
    addMaterial(1, "m");
    ZaMDSliderGroup face;
    face.name = "face";
    ZtDArray<ZtStr> sliders;
    // The order matters: blink gets index 0 and smile index 1, which the blend section is checked
    // against below.
    sliders.append(ZtStr("blink"));
    sliders.append(ZtStr("smile"));
    face.setSliders(sliders);
    ZtList<ZaMDSliderGroup*> groups;
    groups.append(&face);
    model.setSliderGroups(groups);

    ZtDArray<ZaVertex> v = corners({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // This effect names no body and pulls towards the parent, hip. The second one on the same
    // vertex names body 5 itself, so the vertex ends up in two FLEX sections.
    v[0].addEffect(new ZaVertexFlexEffect(0.5f));
    v[0].addEffect(new ZaVertexFlex2Effect(0.25f, 5));
    // Draws no message: the list checked below holds nothing but the warning about the missing
    // slider group.
    v[1].addEffect(new ZaVertexMorphL1V2Effect);
    ZaVertexBlendEffect* known = new ZaVertexBlendEffect;
    known->sliderGroup = "face";
    known->sliderName = "smile";
    known->vector = ZtPoint(0, 0, 2);
    v[1].addEffect(known);
    ZaVertexBlendEffect* unknown = new ZaVertexBlendEffect;
    // No group called "body" was given to the model, so this effect cannot be turned into a slider
    // index.
    unknown->sliderGroup = "body";
    unknown->sliderName = "bulge";
    v[2].addEffect(unknown);
    addPolygon(2, 1, v);
    // A second polygon shares the first corner with another weight: the first vertex wins.
    ZtDArray<ZaVertex> w = corners({{0, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    w[0].addEffect(new ZaVertexFlexEffect(0.9f));
    addPolygon(2, 1, w);

    ZaModelData d;
    d.fromModel(model, true);
    ASSERT_EQ(1, d.sliderGroups.count());
    // Only the blend effect with the missing group goes, with a warning.
    EXPECT_EQ((std::vector<std::string>{
                  "W: Blend effects of body \"thigh\" name a slider group, \"body\", that does not exist; they "
                  "were dropped."}),
              taggedMessageTexts());
    ASSERT_EQ(1, d.vertices.count());
    const ZaMDVertices* set = d.vertices[0];
    // The first polygon brings three positions. The second repeats two of them and adds (0, 0, 1),
    // which makes four.
    EXPECT_EQ(4, set->coordinates.count());
    ASSERT_EQ(2, set->effects.flexEffects.count());
    const ZaMDFlexVEffects* toHip = *set->effects.flexEffects[0];
    EXPECT_EQ(ZtStr("hip"), toHip->bodyName);
    // One entry although two polygon corners at this position carry a weight: 0.5 was met first
    // and 0.9 is left out.
    ASSERT_EQ(1, toHip->weights.count());
    EXPECT_FLOAT_EQ(0.5f, toHip->weights[0].weighting);
    EXPECT_EQ(1, toHip->weights[0].vertexIndex);
    const ZaMDFlexVEffects* toOther = *set->effects.flexEffects[1];
    EXPECT_EQ(ZtStr("other"), toOther->bodyName);
    EXPECT_EQ(1, toOther->weights[0].vertexIndex);
    ASSERT_EQ(1, set->effects.blendEffects.count());
    const ZaMDBlendVEffects* blend = set->effects.blendEffects[0];
    EXPECT_EQ(ZtStr("face"), blend->sliderGroupName);
    // Slider indexes count from 0, unlike the vertex indexes around them, which count from 1: the
    // effect sits on v[1] and is stored with vertex index 2.
    EXPECT_EQ(1, blend->sliderIndex);
    ASSERT_EQ(1, blend->vectors.count());
    EXPECT_EQ(2, blend->vectors[0].vertexIndex);
    EXPECT_FLOAT_EQ(2.0f, blend->vectors[0].z);
    ASSERT_EQ(1, d.geometries.count());
    EXPECT_EQ(ZtStr("thigh_vertices"), d.geometries[0]->verticesName);
}

TEST_F(ZaModelToModelDataTest, TriangleStripsInTheVertexTable)
{
    model.createBody(1, 0, "b", ZtIdentityCoordSystem);
    addMaterial(1, "m");
    // A strip of four vertices stands for two triangles, walked as (0, 1, 2) and (2, 1, 3).
    addMesh(1, 1, corners({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    addMesh(1, 1, corners({{5, 0, 0}, {6, 0, 0}}));   // too short for a triangle

    ZaMDVertexTable table(*model.body(1));
    EXPECT_EQ(6, table.count());   // shared: the walk's positions once each
    // The table itself counts from 0. The four positions of the first mesh take 0 to 3, so (5, 0,
    // 0) is 4 here, while a list in the document would call it 5. A position that is not in the
    // table gives -1.
    EXPECT_EQ(4, table.indexOf(ZaVertex(5, 0, 0)));
    EXPECT_EQ(5, table.indexOf(ZaVertex(6, 0, 0)));
    EXPECT_EQ(-1, table.indexOf(ZaVertex(7, 0, 0)));

    ZaModelData d;
    d.fromModel(model, false);
    // Without sharing the walk adds (0, 1, 2) and (2, 1, 3); the short strip its two.
    EXPECT_EQ(8, d.vertices[0]->coordinates.count());
    const ZaMDMaterialGroup* g = *d.geometries[0]->materialGroups[0];
    // Entries 1 to 6 hold the corners 0, 1, 2, 2, 1, 3 of the walk. The strip names the first
    // entry at each position, so its corners are 1, 2, 3 and 6; the short strip follows with 7 and
    // 8.
    EXPECT_EQ((std::vector<std::vector<int>>{{1, 2, 3, 6}, {7, 8}}), listsOf(g->triangleStrips));

    // Written and read back, the short strip is a valid list that the reader drops itself.
    std::stringstream file;
    d.write(file);
    ZaModelData back;
    back.readWithHeader(file, ZtStr(), false);
    // The message about the dropped strip must not count as an error, so a document with such a
    // strip can still be loaded.
    EXPECT_FALSE(ZtLastStatusIsError()) << newestMessage();
    EXPECT_EQ("Degenerate triangle strip removed.", newestMessage());
    ASSERT_EQ(1, back.geometries.count());
    EXPECT_EQ(1, (*back.geometries[0]->materialGroups[0])->triangleStrips.listCount());
}

TEST_F(ZaModelToModelDataTest, TexturedElementsShareCoordinates)
{
    model.createBody(1, 0, "b", ZtIdentityCoordSystem);
    addMaterial(1, "m");
    ZaTexturedPolygon p;
    p.bodyId = 1;
    p.materialId = 1;
    p.setVertices(corners({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    ZtDArray<ZaTextureCoords> c;
    c.append(ZaTextureCoords(0, 0));
    c.append(ZaTextureCoords(1, 0));
    c.append(ZaTextureCoords(0, 0));
    p.setTextureCoords(c);
    model.addTexturedPolygon(1, p);

    ZaModelData d;
    d.fromModel(model, true);
    EXPECT_EQ(2, d.geometries[0]->textureCoordinates.count());
    const ZaMDMaterialGroup* g = *d.geometries[0]->materialGroups[0];
    // The third corner has the same texture coordinates as the first, so it refers to entry 1
    // again. Vertex and texture indexes are shared independently of each other: the positions
    // differ and run from 1 to 3.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 1}}), pairsOf(g->texturedPolygons, 0));
}

TEST_F(ZaModelToModelDataTest, FlexiblePolygonsOnlyAndAddBodyFromModel)
{
    model.createBody(1, 0, "skin", ZtIdentityCoordSystem);
    model.createBody(2, 1, "cloth", ZtIdentityCoordSystem);
    addMaterial(1, "m");
    addMaterial(2, "n");
    ZaFlexiblePolygon f;
    f.bodyId = 1;
    f.materialId = 1;
    f.vertices.resize(3);
    std::vector<ZaFlexiblePolygon*> list(1, &f);
    model.setFlexiblePolygons(1, list);
    addPolygon(2, 2, corners({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));

    ZaModelData d;
    d.fromModel(model, true);
    ASSERT_EQ(2, d.vertices.count());
    // Flexible polygons leave their body with an empty vertex set and a GEOMETRY section that
    // names it but has no material groups, as no other element of the body supplies any.
    EXPECT_EQ(0, d.vertices[0]->coordinates.count());
    EXPECT_EQ(ZtStr("skin_vertices"), d.geometries[0]->verticesName);
    EXPECT_EQ(0, d.geometries[0]->materialGroups.count());

    // One body: its section with parent name, the material it uses once, VERTICES, GEOMETRY.
    ZaModelData one;
    one.addBodyFromModel(model, 2, true);
    // Added a second time on purpose. The body, vertex and geometry sections are appended again,
    // while the material already present is not repeated.
    one.addBodyFromModel(model, 2, true);
    ASSERT_EQ(2, one.bodies.count());
    // The parent is given by name even though this document has no section for body skin.
    EXPECT_EQ(ZtStr("skin"), one.bodies[0]->parentName);
    ASSERT_EQ(1, one.materials.count());
    EXPECT_EQ(ZtStr("n"), one.materials[0]->name);
    EXPECT_EQ(2, one.vertices.count());
    EXPECT_EQ(2, one.geometries.count());
}

// fromModel(toModel(d)) written out is d written out, for a document in the form the
// conversion produces (ids given, order Z Y X, parents first, default units).
TEST_F(ZaModelToModelDataTest, RoundTripThroughAModel)
{
    // The sections follow the order in which the conversion writes them, for example the bones'
    // material group before that of skin. The first polygon uses the four coordinates in their
    // listed order, so a rebuilt table numbers them alike. The ids 1 and 4 leave a gap that has to
    // survive the trip.
    const std::string text =
        "Zel Graphic Model File\nv2.00\n"
        "COMBINE_VERTEX_NORMALS: false\n"
        "BODY {\n  NAME: hips\n  ID: 1\n  COORDINATE_SYSTEM {\n    TRANSLATION: 1 2 3\n"
        "    ROTATION: 0 0 0.5 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n"
        "BODY {\n  NAME: leg\n  ID: 4\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 -4 0\n"
        "    ROTATION: 0.25 0 0 Z Y X\n  }\n  PARENT_NAME: hips\n}\n"
        "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    blink\n    smile\n  }\n}\n"
        "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0.5 0.25\n  ALPHA: 0.5\n"
        "  TEXTURE {\n    NAME: /tex/skin.tif\n    TYPE: 2D_ENV\n  }\n}\n"
        "MATERIAL {\n  NAME: bone_material\n  DIFFUSE: 1 1 1\n}\n"
        "VERTICES {\n  NAME: leg_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    1 1 0\n    0 1 0\n  }\n"
        "  EFFECTS {\n"
        "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        0 0 1 2\n      }\n    }\n"
        "    FLEX {\n      BODY: hips\n      WEIGHTS: 0.5 2\n    }\n"
        "  }\n}\n"
        "GEOMETRY {\n  BODY: leg\n  VERTICES: leg_vertices\n  TEXTURE_COORDINATES {\n    0 0\n    1 0\n  }\n"
        "  MATERIAL_GROUP {\n    MATERIAL: bone_material\n    BONES {\n      0 0 0 0 -4 0\n    }\n  }\n"
        "  MATERIAL_GROUP {\n    MATERIAL: skin\n"
        "    POLYGONS {\n      1 2 3 4\n    }\n    TEXTURED_POLYGONS {\n      1/1 2/2 3/1\n    }\n"
        "    TRIANGLE_STRIPS {\n      1 2 3 4\n    }\n    LINES {\n      1 4\n    }\n  }\n}\n";
    ZaModelData d;
    std::istringstream in(text);
    d.readWithHeader(in, ZtStr(), false);
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();

    ZaModel m;
    d.toModel(m);
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    ZaModelData back;
    back.fromModel(m, true);
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();

    std::ostringstream expected, got;
    // Both documents go through the same writer, so the comparison does not depend on how the
    // literal above lays out its text and numbers.
    d.write(expected);
    back.write(got);
    EXPECT_EQ(expected.str(), got.str());
    // Data lost when the text was first read would be missing on both sides and still compare
    // equal. These two checks make sure that the flex weights and the rotation angles are really
    // there.
    EXPECT_NE(std::string::npos, got.str().find("WEIGHTS"));
    EXPECT_NE(std::string::npos, got.str().find("ROTATION: 0.25 0 0 Z Y X"));
}

}  // namespace
