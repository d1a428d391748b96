/*
 * Checks how a document of named sections becomes a run-time model with ids and pointers, and what
 * is left in the model when a step fails. Documents come from text once and otherwise from small
 * builders, and then pass through toModel or through its separate steps for materials, bodies and
 * geometry. Geometry looks bodies and materials up in the target model, so those have to be added
 * before it. Errors are reported through a status log shared by the whole process, which is why
 * tests and table loops clear it before they look at messages.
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

// gtest makes a new fixture object for each test, so model starts fresh, but the status log
// outlives it and is cleared on both sides. The builders are static so that lambdas without
// captures, stored as plain function pointers in the case tables, can call them.
class ZaModelDataToModelTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }

    // A negative id means that none is given, and the body then receives a running id on
    // conversion. A body that really carries a negative id has to be set up by hand.
    static ZaMDBody body(const char* name, const char* parent, int id = -1)
    {
        ZaMDBody b;
        b.name = name;
        b.parentName = parent;
        if (id >= 0)
            b.id.set(id);
        return b;
    }

    static ZaMDMaterial material(const char* name)
    {
        ZaMDMaterial m;
        m.name = name;
        return m;
    }

    // A VERTICES section of n points (i, 0, 0) for i = 0 .. n-1.
    static ZaMDVertices points(const char* name, int n)
    {
        // Point i is (i, i * i, 0), so four points are (0, 0), (1, 1), (2, 4) and (3, 9) in the
        // plane. No two coincide, so a repeated coordinate in an element can come only from a
        // repeated index.
        ZaMDVertices v;
        v.name = name;
        for (int i = 0; i < n; ++i)
            v.coordinates.append(ZtPoint(static_cast<float>(i), static_cast<float>(i * i), 0.0f));
        return v;
    }

    // A null vertices argument leaves verticesName unset, which is how a geometry without a
    // VERTICES section is made.
    static ZaMDGeometry geometry(const char* body, const char* vertices)
    {
        ZaMDGeometry g;
        g.bodyName = body;
        if (vertices)
            g.verticesName = vertices;
        return g;
    }

    // One body "b" with 4 points and a material "m".
    static void basicDocument(ZaModelData& d)
    {
        d.addBody(body("b", "GLOBAL"));
        d.addMaterial(material("m"));
        d.addVertices(points("b_vertices", 4));
    }

    // The text has to begin with the two header lines, as kSmallModel does.
    static void readText(ZaModelData& d, const std::string& text)
    {
        std::istringstream in(text);
        d.readWithHeader(in, ZtStr(), false);
    }

    // Lists the names in the order in which the model holds them, so tests can check order and
    // renaming together.
    std::vector<std::string> materialNames() const
    {
        std::vector<std::string> names;
        ZtList<ZaMaterial*>::ReadRange r(model.materials);
        for (; r.begin != r.end; r.begin.next())
            names.push_back(ZtList<ZaMaterial*>::cell(r.begin)->name.chars());
        return names;
    }

    ZaModel model;
};

// A GEOMETRY for body "b" with one polygon of material "m".
void polygonGeometry(ZaModelData& d, const char* vertices, std::vector<int> indices)
{
    // Indices count from 1, so with the four points of basicDocument the valid ones are 1 to 4.
    // Nothing is checked here; wrong indices are stored as given and show up on conversion.
    ZaMDGeometry g;
    g.bodyName = "b";
    if (vertices)
        g.verticesName = vertices;
    ZaMDMaterialGroup mg;
    mg.materialName = "m";
    mg.polygons.appendList(indices.data(), static_cast<int>(indices.size()));
    g.addMaterialGroup(mg);
    d.addGeometry(g);
}

// A slider group "face" with the sliders, a BLEND effect on the first VERTICES section with
// one vector at the vertex index, then polygonGeometry.
void blendGeometry(ZaModelData& d, const std::vector<const char*>& sliders, int sliderIndex, int vertex)
{
    // Needs a document that already has a VERTICES section, since the effect is attached to its
    // first one. The slider index and vertex are stored unchecked, so tests can pass bad values
    // for either.
    ZaMDSliderGroup sg;
    sg.name = "face";
    ZtDArray<ZtStr> names;
    for (const char* n : sliders)
        names.append(ZtStr(n));
    sg.setSliders(names);
    d.addSliderGroup(sg);
    ZaMDBlendVEffects b;
    b.sliderGroupName = "face";
    b.sliderIndex = sliderIndex;
    b.vectors.append(ZaMDBlendVEffects::Vector(0, 0, 1, vertex));
    d.vertices[0]->effects.addBlendEffect(b);
    polygonGeometry(d, "b_vertices", {1, 2, 3});
}

// The leg gives an id and the other two bodies do not, so given and running ids mix. Vertex 2 has
// a FLEX to the leg's parent, a FLEX to another body and a BLEND, which covers the three effect
// kinds. The leg's one material group holds a single element of each of five kinds.
const char* const kSmallModel =
    "Zel Graphic Model File\n"
    "v2.00\n"
    "UNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 DEGREES\n}\n"
    "COMBINE_VERTEX_NORMALS: false\n"
    "BODY {\n  NAME: hips\n  COORDINATE_SYSTEM {\n    TRANSLATION: 1 2 3\n"
    "    ROTATION: 0 0 1.5707963 Z Y X\n  }\n  PARENT_NAME: global\n}\n"
    "BODY {\n  NAME: leg\n  ID: 10\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 -4 0\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: hips\n}\n"
    "BODY {\n  NAME: foot\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 -5 0\n"
    "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: leg\n}\n"
    "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    blink\n    smile\n  }\n}\n"
    "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0.5 0.25\n}\n"
    "VERTICES {\n  NAME: leg_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    1 1 0\n    0 1 0\n  }\n"
    "  EFFECTS {\n"
    "    BLEND {\n      SLIDER_GROUP: face\n      SLIDER_NAME: smile\n      VECTORS {\n        0 0 1 2\n      }\n    }\n"
    "    FLEX {\n      BODY: hips\n      WEIGHTS: 0.5 2\n    }\n"
    "    FLEX {\n      BODY: foot\n      WEIGHTS: 0.25 2\n    }\n"
    "  }\n}\n"
    "GEOMETRY {\n  BODY: leg\n  VERTICES: leg_vertices\n  TEXTURE_COORDINATES {\n    0 0\n    1 0\n    1 1\n  }\n"
    "  MATERIAL_GROUP {\n    MATERIAL: skin\n    BONES {\n      0 0 0 0 -4 0\n    }\n"
    "    POLYGONS {\n      1 2 3 4\n    }\n    TEXTURED_POLYGONS {\n      1/1 2/2 3/3\n    }\n"
    "    TRIANGLE_STRIPS {\n      1 2 3 4\n    }\n    LINES {\n      1 4\n    }\n  }\n}\n";

TEST_F(ZaModelDataToModelTest, SmallKeywordModel)
{
    ZaModelData d;
    readText(d, kSmallModel);
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    d.toModel(model);
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();

    EXPECT_FALSE(model.combineVertexNormals);
    ASSERT_EQ(1, model.sliderGroups.count());
    // The list is as long as the highest id plus one: the ids in use are 0, 1, 10 and 11, hence 12
    // places for four bodies.
    ASSERT_EQ(12, model.bodies.count());
    ASSERT_NE(nullptr, model.body(0));
    EXPECT_EQ(ZtStr("ReferenceSystemZero"), model.body(0)->name());
    // Running ids: the first body 1, then the given 10 and 11 after it.
    const struct { int id; const char* name; int parent; } bodies[] = {{1, "hips", 0}, {10, "leg", 1}, {11, "foot", 10}};
    // Checks the parent both as an id and as a pointer, because the model keeps the two side by
    // side and they have to agree.
    for (const auto& c : bodies) {
        const ZaBody* b = model.body(c.id);
        ASSERT_NE(nullptr, b) << c.name;
        EXPECT_EQ(ZtStr(c.name), b->name());
        EXPECT_EQ(c.parent, b->parentId()) << c.name;
        EXPECT_EQ(model.body(c.parent), b->parent()) << c.name;
    }
    // The angle is radians although UNITS says degrees: a quarter turn about z.
    const ZaBody* hips = model.body(1);
    // The cosine of a quarter turn is 0 and its sine 1. The absolute value leaves the direction of
    // the turn open; the translation sits in row 3.
    EXPECT_NEAR(0.0f, hips->m_transform.m[0][0], 1e-6);
    EXPECT_NEAR(1.0f, std::fabs(hips->m_transform.m[0][1]), 1e-6);
    EXPECT_FLOAT_EQ(1.0f, hips->m_transform.m[3][0]);
    EXPECT_FLOAT_EQ(3.0f, hips->m_transform.m[3][2]);

    const ZaBody* leg = model.body(10);
    ASSERT_EQ(1, leg->polygons().count());
    ASSERT_EQ(1, leg->texturedPolygons().count());
    ASSERT_EQ(1, leg->tMeshes().count());
    ASSERT_EQ(1, leg->lines().count());
    ASSERT_EQ(1, leg->bones().count());
    EXPECT_EQ(1, leg->bones()[0]->materialId);
    // The six BONES numbers are two points, 0 0 0 and 0 -4 0, so the end has y = -4.
    EXPECT_FLOAT_EQ(-4.0f, leg->bones()[0]->end.y);

    // Vertex 2 carries the FLEX entries in FLEX order (parent: kind 2, other body: kind 3
    // with its id), then the BLEND vector.
    const ZaPolygon* p = leg->polygons()[0];
    EXPECT_EQ(10, p->bodyId);
    EXPECT_EQ(1, p->materialId);
    ASSERT_EQ(4, p->vertices.count());
    // Polygon 1 2 3 4 makes position 1 the vertex with index 2, the one that the effects name.
    const ZaVertex& v = p->vertices[1];
    ASSERT_EQ(3, v.effects.count());
    // The type number decides which class the effect may be cast to, so it is checked before the
    // casts. The parent effect is checked for its weight alone, while the one to another body also
    // carries that body's id, 11 for the foot.
    EXPECT_EQ(2, v.effects[0]->type);
    EXPECT_FLOAT_EQ(0.5f, static_cast<const ZaVertexFlexEffect*>(v.effects[0])->weight);
    ASSERT_EQ(3, v.effects[1]->type);
    EXPECT_EQ(11, static_cast<const ZaVertexFlex2Effect*>(v.effects[1])->bodyId);
    ASSERT_EQ(4, v.effects[2]->type);
    const ZaVertexBlendEffect* blend = static_cast<const ZaVertexBlendEffect*>(v.effects[2]);
    EXPECT_EQ(ZtStr("face"), blend->sliderGroup);
    EXPECT_EQ(ZtStr("smile"), blend->sliderName);
    EXPECT_FLOAT_EQ(1.0f, blend->vector.z);
    EXPECT_EQ(0, p->vertices[0].effects.count());
    // The mesh's copy of the same point carries its own clones.
    EXPECT_EQ(3, leg->tMeshes()[0]->vertices[1].effects.count());
    // Different pointers show that each vertex has its own effect objects, although both come from
    // the same point of the VERTICES section.
    EXPECT_NE(v.effects[0], leg->tMeshes()[0]->vertices[1].effects[0]);

    const ZaTexturedPolygon* tp = leg->texturedPolygons()[0];
    ASSERT_EQ(3, tp->textureCoords.count());
    // The third pair is 3/3, so it takes the third texture coordinate, 1 1.
    EXPECT_FLOAT_EQ(1.0f, tp->textureCoords[2].t);
    const ZaTMesh* mesh = leg->tMeshes()[0];
    // The mesh has one swap flag for each of its four vertices.
    ASSERT_EQ(4, mesh->swapFlags.count());
    EXPECT_EQ(0, mesh->swapFlags[3]);
}

// The reference body is made even when the document has no bodies. It has id 0 and parent id -1,
// so it has no parent.
TEST_F(ZaModelDataToModelTest, EmptyDocumentGivesTheReferenceBody)
{
    ZaModelData d;
    d.toModel(model);
    EXPECT_FALSE(ZtLastStatusIsError());
    ASSERT_EQ(1, model.bodies.count());
    EXPECT_EQ(ZtStr("ReferenceSystemZero"), model.body(0)->name());
    EXPECT_EQ(-1, model.body(0)->parentId());
}

// Bodies are added in document order and the first error ends the step. Those added before it stay
// in the model, and those after it are not tried, even where they would be valid.
TEST_F(ZaModelDataToModelTest, BodyErrorsStopTheBodies)
{
    struct Case
    {
        const char* name;
        std::vector<ZaMDBody> bodies;
        std::string message;
        int added;   // bodies besides the reference body
    };
    // A running id is the previous body's id plus one, not the highest plus one: after ids 2 and 1
    // the third body gets 2, which is taken. Valid ids run from 1 to 1000000. A parent must
    // already be in the model, so a child listed before its parent fails.
    const std::vector<Case> cases = {
        {"id 0 is the reference body", {body("a", "GLOBAL", 0)},
         "Unable to add body \"a\": its id 0 is outside 1 to 1000000.", 0},
        {"running id after a given one", {body("a", "GLOBAL", 1), body("b", "GLOBAL")}, "", 2},
        {"id above the limit", {body("a", "GLOBAL", 1000001), body("b", "GLOBAL")},
         "Unable to add body \"a\": its id 1000001 is outside 1 to 1000000.", 0},
        {"id taken", {body("a", "GLOBAL", 3), body("b", "a", 3), body("c", "GLOBAL")},
         "Unable to add body \"b\": its id 3 is already taken by body \"a\".", 1},
        {"running id runs into a given one", {body("a", "GLOBAL", 2), body("b", "GLOBAL", 1), body("c", "GLOBAL")},
         "Unable to add body \"c\": its id 2 is already taken by body \"a\".", 2},
        {"missing parent", {body("a", "GLOBAL"), body("b", "nobody"), body("c", "a")},
         "Body \"b\" specifies a parent body, \"nobody\", that does not exist.", 1},
        {"parent after its child", {body("b", "a"), body("a", "GLOBAL")},
         "Body \"b\" specifies a parent body, \"a\", that does not exist.", 0},
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaModelData d;
        for (const ZaMDBody& b : c.bodies)
            d.addBody(b);
        ZaModel m;
        d.addBodiesToModel(m);
        // An empty message marks a case that has to succeed.
        if (c.message.empty()) {
            EXPECT_FALSE(ZtLastStatusIsError()) << c.name;
        } else {
            EXPECT_TRUE(ZtLastStatusIsError()) << c.name;
            EXPECT_EQ(c.message, newestMessage()) << c.name;
        }
        // bodyCount() leaves out the reference body, unlike bodies.count(), and the line below
        // checks that this body exists even when the first document body is refused.
        EXPECT_EQ(c.added, m.bodyCount()) << c.name;
        EXPECT_NE(nullptr, m.body(0)) << c.name;
    }
}

TEST_F(ZaModelDataToModelTest, NegativeGivenIdIsRefused)
{
    ZaModelData d;
    ZaMDBody b = body("a", "GLOBAL");
    // Set directly because the body() helper would take -3 to mean that no id is given.
    b.id.set(-3);
    d.addBody(b);
    d.toModel(model);
    EXPECT_EQ("Unable to add body \"a\": its id -3 is outside 1 to 1000000.", newestMessage());
    EXPECT_EQ(1, model.bodies.count());
}

TEST_F(ZaModelDataToModelTest, MaterialNamesAndTheBoneMaterial)
{
    ZaModelData d;
    d.addMaterial(material("skin"));
    d.addMaterial(material("bone_material"));
    d.addMaterial(material("skin"));
    d.addMaterial(material("skin"));
    d.addMaterial(material("bone_material"));

    // Repeated names get a number: the second and third "skin" become "skin_2" and "skin_3".
    // "bone_material" is the exception, as its repeat is left out, so five materials become four.
    std::map<ZtStr, ZtStr> renames = d.addMaterialsToModel(model, true, false);
    EXPECT_EQ((std::vector<std::string>{"skin", "bone_material", "skin_2", "skin_3"}), materialNames());
    // The table has one entry for each written name and holds the latest new name, so "skin" leads
    // to "skin_3" and not to "skin_2". The size is checked first because operator[] on the next
    // line would insert a missing key.
    ASSERT_EQ(1u, renames.size());
    EXPECT_EQ(ZtStr("skin_3"), renames[ZtStr("skin")]);
    EXPECT_EQ(4, model.findMaterial("skin_3")->id);

    ZaModel other;
    // With both flags turned round, the bone material and the repeated "skin" are left out. One
    // material with id 1 remains and nothing is renamed.
    renames = d.addMaterialsToModel(other, false, true);
    EXPECT_TRUE(renames.empty());
    ZtList<ZaMaterial*>::ReadRange r(other.materials);
    ASSERT_EQ(1, other.materials.count());
    EXPECT_EQ(ZtStr("skin"), ZtList<ZaMaterial*>::cell(r.begin)->name);
    EXPECT_EQ(1, ZtList<ZaMaterial*>::cell(r.begin)->id);
}

TEST_F(ZaModelDataToModelTest, GeometryUsesMaterialNamesAsWritten)
{
    // Under toModel the renames are not passed on: "skin" is the first skin.
    ZaModelData d;
    basicDocument(d);
    d.addMaterial(material("skin"));
    d.addMaterial(material("skin"));
    ZaMDGeometry g = geometry("b", "b_vertices");
    ZaMDMaterialGroup mg = group("skin");
    // The temporary vector lives until the end of this statement, so appendList has to take over
    // the three values before then.
    mg.polygons.appendList(std::vector<int>{1, 2, 3}.data(), 3);
    g.addMaterialGroup(mg);
    d.addGeometry(g);
    d.toModel(model);
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    ASSERT_EQ(1u, model.polygons.size());
    EXPECT_EQ(model.findMaterial("skin")->id, model.polygons[0]->materialId);

    // With the rename table the group names skin_2; a table naming a missing material fails.
    ZaModel m2;
    // The steps are run by hand here, in the order that geometry needs: materials and bodies
    // first, then the geometry with the table that maps "skin" to "skin_2".
    const std::map<ZtStr, ZtStr> renames = d.addMaterialsToModel(m2, true, false);
    d.addBodiesToModel(m2);
    d.addGeometryToModel(m2, true, &renames);
    ASSERT_EQ(1u, m2.polygons.size());
    EXPECT_EQ(m2.findMaterial("skin_2")->id, m2.polygons[0]->materialId);

    ZaModel m3;
    d.addBodiesToModel(m3);
    // Adds the first "skin" under its written name. The table still sends the group to "skin_2",
    // and the lookup does not fall back to the written name, so the conversion fails although
    // "skin" exists.
    m3.addMaterial(d.materials[1]->toMaterial());
    d.addGeometryToModel(m3, true, &renames);
    EXPECT_EQ("MATERIAL_GROUP specifies a material, \"skin_2\" (renamed from \"skin\"), that does not exist.",
              newestMessage());
}

// Each case starts from a document that would convert and breaks one thing, so the message can be
// tied to that single change.
TEST_F(ZaModelDataToModelTest, GeometryErrors)
{
    struct Case
    {
        const char* name;
        void (*edit)(ZaModelData&);
        std::string message;
    };
    // The four points allow indices 1 to 4, so both 0 and 5 are refused. Message texts are
    // compared exactly, including the index, slider or name that caused the error.
    const std::vector<Case> cases = {
        {"unknown body",
         [](ZaModelData& d) { d.addGeometry(geometry("nobody", "b_vertices")); },
         "GEOMETRY section specifies a body, \"nobody\", that does not exist."},
        {"index beyond the points", [](ZaModelData& d) { polygonGeometry(d, "b_vertices", {1, 2, 5}); },
         "Unable to convert GEOMETRY section for body \"b\"."},
        {"index 0", [](ZaModelData& d) { polygonGeometry(d, "b_vertices", {0, 2, 3}); },
         "Unable to convert GEOMETRY section for body \"b\"."},
        {"no VERTICES section", [](ZaModelData& d) { polygonGeometry(d, nullptr, {1, 2, 3}); },
         "Unable to convert GEOMETRY section for body \"b\": it has elements but no VERTICES section."},
        {"missing VERTICES section", [](ZaModelData& d) { polygonGeometry(d, "other", {1, 2, 3}); },
         "Unable to convert GEOMETRY section for body \"b\": its VERTICES section, \"other\", does not exist."},
        {"FLEX index",
         [](ZaModelData& d) {
             ZaMDFlexVEffects f;
             f.bodyName = "b";
             // Index 5 is one past the last point. The effect is checked by itself: the polygon
             // uses just vertices 1 to 3 and the geometry is still refused.
             f.weights.append(ZaMDFlexVEffects::Weight(0.5f, 5));
             d.vertices[0]->effects.addFlexEffect(f);
             polygonGeometry(d, "b_vertices", {1, 2, 3});
         },
         "Unable to convert GEOMETRY section for body \"b\": a FLEX effect references a vertex (5) that does not "
         "exist."},
        {"BLEND index", [](ZaModelData& d) { blendGeometry(d, {}, -1, -2); },
         "Unable to convert GEOMETRY section for body \"b\": a BLEND effect references a vertex (-2) that does "
         "not exist."},
        {"BLEND slider index", [](ZaModelData& d) { blendGeometry(d, {"smile"}, 1, 2); },
         "Unable to convert GEOMETRY section for body \"b\": a BLEND effect names slider 1 of slider group "
         "\"face\", which has 1 sliders."},
        {"texture coordinate index",
         [](ZaModelData& d) {
             ZaMDGeometry g = geometry("b", "b_vertices");
             g.textureCoordinates.append(ZaTextureCoords(0, 0));
             ZaMDMaterialGroup mg = group("m");
             // Each pair is a vertex index and a texture coordinate index, both counted from 1.
             // There is one texture coordinate, so the last pair, {3, 2}, asks for a second that
             // is not there.
             const ZaMDTVertexIndex pairs[] = {{1, 1}, {2, 1}, {3, 2}};
             mg.texturedTriangleStrips.appendList(pairs, 3);
             g.addMaterialGroup(mg);
             d.addGeometry(g);
         },
         "Unable to convert GEOMETRY section for body \"b\": a texture coordinate index (2) is out of range."},
        {"FLEX to a missing body",
         [](ZaModelData& d) {
             ZaMDFlexVEffects f;
             f.bodyName = "ghost";
             // Vertex 1 is valid, so the unknown body name is the one thing wrong here.
             f.weights.append(ZaMDFlexVEffects::Weight(0.5f, 1));
             d.vertices[0]->effects.addFlexEffect(f);
             polygonGeometry(d, "b_vertices", {1, 2, 3});
         },
         "A flexible vertex effect on body \"b\" flexes to a non-existing body \"ghost\"."},
        {"missing material", [](ZaModelData& d) { d.materials[0]->name = "other"; polygonGeometry(d, "b_vertices", {1, 2, 3}); },
         "MATERIAL_GROUP specifies a material, \"m\", that does not exist."},
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaModelData d;
        basicDocument(d);
        c.edit(d);
        ZaModel m;
        d.toModel(m);
        EXPECT_TRUE(ZtLastStatusIsError()) << c.name;
        EXPECT_EQ(c.message, newestMessage()) << c.name;
        // A refused geometry must leave neither polygons nor meshes behind in the model.
        EXPECT_TRUE(m.polygons.empty() && m.tMeshes.empty()) << c.name;
    }
}

// A BLEND effect that names an unknown slider group stops the geometry without any message, unlike
// an unknown body or material. Callers cannot learn of this from the status; the absence of
// polygons is the only sign checked here.
TEST_F(ZaModelDataToModelTest, MissingSliderGroupEndsSilently)
{
    ZaModelData d;
    basicDocument(d);
    ZaMDBlendVEffects b;
    b.sliderGroupName = "missing";
    b.vectors.append(ZaMDBlendVEffects::Vector(0, 0, 1, 2));
    d.vertices[0]->effects.addBlendEffect(b);
    ZaMDGeometry g = geometry("b", "b_vertices");
    ZaMDMaterialGroup mg = group("m");
    mg.polygons.appendList(std::vector<int>{1, 2, 3}.data(), 3);
    g.addMaterialGroup(mg);
    d.addGeometry(g);
    d.toModel(model);
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_TRUE(model.polygons.empty());
}

// Neighbouring vertices with equal coordinates are reduced to one first, and the element is then
// dropped if too few are left: fewer than three for a polygon, fewer than two for a line. Both
// steps give warnings, and strips go through neither.
TEST_F(ZaModelDataToModelTest, DegenerateElementsAreDroppedWithWarnings)
{
    struct Case
    {
        const char* name;
        std::vector<int> indices;
        int kind;   // 0 polygon, 1 textured polygon, 2 line, 3 strip
        std::vector<std::string> messages;
        int kept;   // vertices of the element made, 0 for none
    };
    const std::string dup = "W: Duplicate vertex coordinates in polygon removed.";
    // A polygon is closed, so {1, 2, 3, 1} loses its last vertex because it equals the first. {1,
    // 2, 2} shrinks to two vertices and is dropped; its later message is listed first. Texts are
    // matched exactly, and the plain polygon's drop message has no full stop while the textured
    // one's has. The strip {1, 1, 2} keeps its three vertices.
    const std::vector<Case> cases = {
        {"repeat inside", {1, 2, 2, 3}, 0, {dup}, 3},
        {"closing repeat", {1, 2, 3, 1}, 0, {dup}, 3},
        {"two left", {1, 2, 2}, 0, {"W: Degenerate polygon removed", dup}, 0},
        {"textured two left", {1, 2, 2}, 1, {"W: Degenerate polygon removed.", dup}, 0},
        {"line of one point", {3, 3}, 2, {"W: Degenerate line removed.", dup}, 0},
        {"line of two", {1, 4}, 2, {}, 2},
        {"strip of two kept", {1, 2}, 3, {}, 2},
        {"strip keeps repeats", {1, 1, 2}, 3, {}, 3},
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaModelData d;
        basicDocument(d);
        ZaMDGeometry g = geometry("b", "b_vertices");
        // One texture coordinate is enough, as each textured pair built below refers to number 1.
        g.textureCoordinates.append(ZaTextureCoords(0.5f, 0.5f));
        ZaMDMaterialGroup mg = group("m");
        const int n = static_cast<int>(c.indices.size());
        // Textured polygons take index pairs, so they need their own branch; the other kinds share
        // plain indices and differ just in the list that receives them.
        if (c.kind == 1) {
            std::vector<ZaMDTVertexIndex> pairs;
            for (int i : c.indices)
                pairs.emplace_back(i, 1);
            mg.texturedPolygons.appendList(pairs.data(), n);
        } else {
            (c.kind == 0 ? mg.polygons : c.kind == 2 ? mg.lines : mg.triangleStrips).appendList(c.indices.data(), n);
        }
        g.addMaterialGroup(mg);
        d.addGeometry(g);
        ZaModel m;
        d.toModel(m);
        EXPECT_EQ(c.messages, taggedMessageTexts()) << c.name;
        // Stays 0 when the model received no element of the tested kind, which matches the kept
        // value of the dropped cases.
        int made = 0;
        if (c.kind == 0 && !m.polygons.empty())
            made = m.polygons[0]->vertices.count();
        if (c.kind == 1 && !m.texturedPolygons.empty())
            made = m.texturedPolygons[0]->vertices.count();
        if (c.kind == 2 && !m.lines.empty())
            made = m.lines[0]->vertices.count();
        if (c.kind == 3 && !m.tMeshes.empty())
            made = m.tMeshes[0]->vertices.count();
        EXPECT_EQ(c.kept, made) << c.name;
    }
}

// toModel brings bones along, while addGeometryToModel does so only when its second argument is
// true. Leaving them out is not an error.
TEST_F(ZaModelDataToModelTest, BonesOnlyWhenAsked)
{
    ZaModelData d;
    basicDocument(d);
    ZaMDGeometry g = geometry("b", nullptr);   // bones need no VERTICES
    ZaMDMaterialGroup mg = group("m");
    mg.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0)));
    g.addMaterialGroup(mg);
    d.addGeometry(g);

    d.toModel(model);
    EXPECT_FALSE(ZtLastStatusIsError()) << newestMessage();
    EXPECT_EQ(1u, model.bones.size());

    ZaModel m;
    // Puts in what comes before geometry, so that body "b" can be found. The null table in the
    // next call means that no material names are replaced.
    d.toModelWithoutGeometry(m);
    d.addGeometryToModel(m, false, nullptr);
    EXPECT_FALSE(ZtLastStatusIsError());
    EXPECT_TRUE(m.bones.empty());
}

}  // namespace
