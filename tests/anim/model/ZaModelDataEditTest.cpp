/*
 * Tests the queries and edits on a model document: lookups by name or id, conversion and
 * comparison of materials, walks with visitors, renaming, removal and index checks. Sections point
 * at one another by name, so many cases turn on null, empty, unknown and repeated names. Small
 * helpers add sections and return the pointer the document stores, which tests then compare or
 * change in place. Other helpers turn lists, visitor calls and whole documents into vectors or
 * text, so one comparison covers content and order.
 */
#include "ZaModelData.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "ZtStatus.h"

namespace {

// Keeps null and empty apart: a null string shows as "(null)", an empty one as nothing.
std::string text(const ZtStr& s)
{
    return s.isNull() ? "(null)" : s.chars();
}

std::vector<std::string> texts(const ZtList<ZtStr>& list)
{
    std::vector<std::string> out;
    ZtList<ZtStr>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(text(ZtList<ZtStr>::cell(r.begin)));
    return out;
}

// Returns the pointers held by the list, so comparing two results compares object identity and not
// content. The objects must outlive the use of the vector.
template <class T>
std::vector<T*> cells(const ZtList<T*>& list)
{
    std::vector<T*> out;
    typename ZtList<T*>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(ZtList<T*>::cell(r.begin));
    return out;
}

// The pointer returned is to the document's own body, not to the local one, so a test can set an
// id on it afterwards. The default parent "GLOBAL" makes a top-level body, and a null parent gives
// a null name.
ZaMDBody* addBody(ZaModelData& md, const char* name, const char* parent = "GLOBAL")
{
    ZaMDBody b;
    b.name = name;
    b.parentName = parent;
    return md.addBody(b);
}

// Null arguments leave null names. One material group is added per entry of materials, in that
// order; with no entries the geometry has no groups.
ZaMDGeometry* addGeometry(ZaModelData& md, const char* body, const char* vertices,
                          const std::vector<const char*>& materials = {})
{
    ZaMDGeometry g;
    g.bodyName = body;
    g.verticesName = vertices;
    for (const char* m : materials) {
        ZaMDMaterialGroup group;
        group.materialName = m;
        g.addMaterialGroup(group);
    }
    return md.addGeometry(g);
}

ZaMDVertices* addVertices(ZaModelData& md, const char* name, const std::vector<const char*>& flexBodies = {})
{
    ZaMDVertices v;
    v.name = name;
    for (const char* b : flexBodies) {
        ZaMDFlexVEffects flex;
        flex.bodyName = b;
        v.effects.addFlexEffect(flex);
    }
    return md.addVertices(v);
}

ZaMDMaterial* addMaterial(ZaModelData& md, const char* name)
{
    ZaMDMaterial m;
    m.name = name;
    return md.addMaterial(m);
}

// A null entry in the list reads "(entry null)", which differs from the "(null)" of a material
// without a name.
std::vector<std::string> materialNames(const ZaModelData& md)
{
    std::vector<std::string> out;
    for (int i = 0; i < md.materials.count(); ++i)
        out.push_back(md.materials[i] ? text(md.materials[i]->name) : "(entry null)");
    return out;
}

TEST(ZaModelDataEdit, BodyLookups)
{
    struct Case
    {
        std::vector<int> ids;   // -100: no id
        int max;
    };
    // The maximum starts at 0, so ids that are absent or negative, such as -3, still give 0.
    const std::vector<Case> cases = {
        {{}, 0}, {{-100, -100}, 0}, {{-100, -3}, 0}, {{4, 9}, 9}, {{9, -100, 4}, 9}, {{0}, 0},
    };
    for (const Case& c : cases) {
        ZaModelData md;
        // The body is added in the init part of the if, whatever the id; -100 merely skips setting
        // it. This keeps bodies without an id in the document for maxBodyId to pass over.
        for (int id : c.ids)
            if (ZaMDBody* b = addBody(md, "b"); id != -100)
                b->id.set(id);
        EXPECT_EQ(md.maxBodyId(), c.max);
    }

    ZaModelData md;
    ZaMDBody* root = addBody(md, "root");
    ZaMDBody* arm = addBody(md, "arm", "root");
    ZaMDBody* leg = addBody(md, "leg", "root");
    ZaMDBody* orphan = addBody(md, "orphan", nullptr);
    // The lookups below must step over null entries. findBody(0) finds no match while the ids are
    // absent, so it runs through to this one.
    md.bodies.append(nullptr);
    arm->id.set(2);
    leg->id.set(2);
    // arm and leg share id 2, and the first in document order wins.
    EXPECT_EQ(md.findBody(2), arm);
    EXPECT_EQ(md.findBody(0), nullptr);   // ids absent, not 0
    root->id.set(0);
    EXPECT_EQ(md.findBody(0), root);

    ZtList<ZaMDBody*> children;
    md.findChildBodies(children, ZtStr("root"));
    EXPECT_EQ(cells(children), (std::vector<ZaMDBody*>{arm, leg}));
    ZtList<ZaMDBody*> roots;
    md.findChildBodies(roots, ZtStr("GLOBAL"));
    EXPECT_EQ(cells(roots), std::vector<ZaMDBody*>{root});
    ZtList<ZaMDBody*> nullParent;
    md.findChildBodies(nullParent, ZtStr());
    EXPECT_EQ(cells(nullParent), std::vector<ZaMDBody*>{orphan});
}

TEST(ZaModelDataEdit, SectionLookupsMatchNamesExactly)
{
    ZaModelData md;
    ZaMDGeometry* arm1 = addGeometry(md, "arm", "v");
    ZaMDGeometry* noBody = addGeometry(md, nullptr, "v");
    ZaMDGeometry* arm2 = addGeometry(md, "arm", nullptr);
    addGeometry(md, "Arm", nullptr);
    ZtList<ZaMDGeometry*> found;
    md.findGeometries(found, ZtStr("arm"));
    EXPECT_EQ(cells(found), (std::vector<ZaMDGeometry*>{arm1, arm2}));
    ZtList<ZaMDGeometry*> none;
    // One geometry has a null body name, yet asking for null finds nothing.
    md.findGeometries(none, ZtStr());
    EXPECT_TRUE(cells(none).empty());
    (void)noBody;

    addVertices(md, nullptr);
    ZaMDVertices* empty = addVertices(md, "");
    ZaMDVertices* v1 = addVertices(md, "v");
    addVertices(md, "v");
    EXPECT_EQ(md.findVertices(ZtStr("v")), v1);
    EXPECT_EQ(md.findVertices(ZtStr("")), empty);
    // findVertices treats null as no name at all, although a section without a name comes first in
    // the list. findMaterial differs: it finds the unnamed material below.
    EXPECT_EQ(md.findVertices(ZtStr()), nullptr);
    EXPECT_EQ(md.findVertices(ZtStr("w")), nullptr);

    ZaMDMaterial* unnamed = addMaterial(md, nullptr);
    ZaMDMaterial* skin = addMaterial(md, "skin");
    EXPECT_EQ(md.findMaterial(ZtStr("skin")), skin);
    EXPECT_EQ(md.findMaterial(ZtStr()), unnamed);
    EXPECT_EQ(md.findMaterial(ZtStr("")), nullptr);
}

TEST(ZaModelDataEdit, UsedMaterialNamesOnceInOrderOfFirstUse)
{
    ZaModelData md;
    addGeometry(md, "a", nullptr, {"skin", "cloth"});
    addGeometry(md, "b", nullptr, {"skin", "metal", "cloth"});
    ZtList<ZtStr> used;
    // Names already in the list count as seen. Geometry a adds skin and cloth; b then brings skin,
    // metal and cloth, which are all present, so the result stays metal, skin, cloth.
    used.append(ZtStr("metal"));
    md.usedMaterialNames(used);
    EXPECT_EQ(texts(used), (std::vector<std::string>{"metal", "skin", "cloth"}));

    ZtList<ZtStr> fresh;
    md.usedMaterialNames(fresh);
    EXPECT_EQ(texts(fresh), (std::vector<std::string>{"skin", "cloth", "metal"}));
}

TEST(ZaModelDataEdit, TextureNamesOfTheKnownKinds)
{
    ZaModelData md;
    ZaMDMaterial m;
    // Types 0, 1 and 2 are taken up; -1 and 5 are passed over without an error.
    for (int type : {0, 1, 2, -1, 5}) {
        ZaMDTexture t;
        t.name.format("type%d.tif", type);
        t.type = type;
        m.textures.append(t);
    }
    md.addMaterial(m);
    md.materials.append(nullptr);
    // The same material goes in twice. Names are appended without checking for repeats, so
    // type0.tif to type2.tif come out twice after kept.tif.
    md.addMaterial(m);
    ZtDArray<ZtStr> textures;
    textures.append(ZtStr("kept.tif"));
    md.textureNames(textures);
    std::vector<std::string> got;
    for (int i = 0; i < textures.count(); ++i)
        got.push_back(textures[i].chars());
    EXPECT_EQ(got, (std::vector<std::string>{"kept.tif", "type0.tif", "type1.tif", "type2.tif", "type0.tif",
                                             "type1.tif", "type2.tif"}));
}

// EXPECT_DEATH runs the statement in a child process and matches the text on its error output, so
// the abort does not end the test program. TypeCount is expected to abort, whereas the test above
// has -1 and 5 skipped.
TEST(ZaModelDataEditDeathTest, TextureNamesAbortOnTheEndMarker)
{
    ZaModelData md;
    ZaMDMaterial m;
    ZaMDTexture t;
    t.type = ZaMDTexture::TypeCount;
    m.textures.append(t);
    md.addMaterial(m);
    ZtDArray<ZtStr> textures;
    EXPECT_DEATH(md.textureNames(textures), "invalid texture type");
}

TEST(ZaModelDataEdit, ToMaterialAddsPresentAttributesInFixedOrder)
{
    struct Case
    {
        const char* what;
        void (*fill)(ZaMDMaterial&);
        std::vector<int> kinds;
        bool transparent;
    };
    // The kind numbers fix the order, whatever order the attributes were set in: diffuse is 2,
    // shininess 4 and alpha 5. A material becomes transparent when alpha is present and below 1,
    // so 0.999 and 0 count while 1 and 1.5 do not.
    const std::vector<Case> cases = {
        {"nothing", [](ZaMDMaterial&) {}, {}, false},
        {"all, set in reverse",
         [](ZaMDMaterial& m) {
             m.alpha.set(1.0f);
             m.shininess.set(8);
             m.specular.set(ZaMDRGB(1, 1, 1));
             m.diffuse.set(ZaMDRGB(0.5f, 0.5f, 0.5f));
             m.ambient.set(ZaMDRGB(0.1f, 0.1f, 0.1f));
             m.emission.set(ZaMDRGB(0, 0, 0));
         },
         {0, 1, 2, 3, 4, 5}, false},
        {"alpha below one", [](ZaMDMaterial& m) { m.alpha.set(0.999f); }, {5}, true},
        {"alpha above one", [](ZaMDMaterial& m) { m.alpha.set(1.5f); }, {5}, false},
        {"alpha zero", [](ZaMDMaterial& m) { m.alpha.set(0.0f); }, {5}, true},
        {"diffuse and shininess", [](ZaMDMaterial& m) { m.shininess.set(2); m.diffuse.set(ZaMDRGB()); }, {2, 4}, false},
    };
    for (const Case& c : cases) {
        ZaMDMaterial section;
        section.name = "mat";
        c.fill(section);
        const ZaMaterial m = section.toMaterial();
        std::vector<int> kinds;
        for (const Za_MatAttr* a : cells(m.attributes))
            kinds.push_back(a->kind);
        EXPECT_EQ(kinds, c.kinds) << c.what;
        EXPECT_EQ(m.transparent, c.transparent) << c.what;
        EXPECT_EQ(m.name, "mat");
        EXPECT_EQ(m.id, 0);
    }

    ZaMDMaterial section;
    section.diffuse.set(ZaMDRGB(0.25f, 0.5f, 0.75f));
    section.shininess.set(12);
    ZaMDTexture t;
    t.name = "env.tif";
    t.alphaOverrideImage = "a.tif";
    t.type = 1;
    t.unit = 3;
    section.textures.append(t);
    // A texture with no name is carried over too, as the second entry with a null file name.
    section.textures.append(ZaMDTexture());
    const ZaMaterial m = section.toMaterial();
    const std::vector<Za_MatAttr*> attrs = cells(m.attributes);
    ASSERT_EQ(attrs.size(), 2u);
    const Za_MatRGBAttr* diffuse = dynamic_cast<const ZaMatDiffuseAttr*>(attrs[0]);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->red, 0.25f);
    EXPECT_EQ(diffuse->green, 0.5f);
    EXPECT_EQ(diffuse->blue, 0.75f);
    ASSERT_NE(dynamic_cast<const ZaMatShininessAttr*>(attrs[1]), nullptr);
    EXPECT_EQ(static_cast<const Za_MatFAttr*>(attrs[1])->value, 12.0f);
    ASSERT_EQ(m.textures.count(), 2);
    EXPECT_EQ(m.textures[0].imageSource, 0);
    EXPECT_EQ(m.textures[0].type, 1);
    // The unit 3 set above is not carried over: the converted texture reports -1.
    EXPECT_EQ(m.textures[0].unit, -1);
    EXPECT_EQ(m.textures[0].fileName, "env.tif");
    EXPECT_EQ(m.textures[0].alphaOverrideImage, "a.tif");
    EXPECT_TRUE(m.textures[1].fileName.isNull());
}

TEST(ZaModelDataEdit, FindEqualMaterialName)
{
    ZaModelData md;
    ZaMDMaterial red;
    red.diffuse.set(ZaMDRGB(1, 0, 0));
    ZaMDTexture t;
    t.name = "t.tif";

    ZaMDMaterial* plainRed = md.addMaterial(red);
    plainRed->name = "plain_red";
    ZaMDMaterial* texturedRed = md.addMaterial(red);
    texturedRed->name = "textured_red";
    texturedRed->textures.append(t);

    ZaMDMaterial wanted(red);
    wanted.name = "wanted";
    wanted.textures.append(t);
    // Names take no part in the comparison. With textures ignored, both sections equal wanted and
    // the first one wins; with textures compared, plain_red drops out because it has none.
    EXPECT_EQ(md.findEqualMaterialName(wanted, false), "plain_red");
    EXPECT_EQ(md.findEqualMaterialName(wanted, true), "textured_red");
    wanted.textures[0].unit = 5;   // not carried into the model: still equal
    EXPECT_EQ(md.findEqualMaterialName(wanted, true), "textured_red");
    // The extra attribute makes wanted differ from both sections, and no match gives a null name.
    wanted.alpha.set(0.5f);
    EXPECT_TRUE(md.findEqualMaterialName(wanted, false).isNull());
}

// Records every call as "body:what".
struct Recorder : ZaMDBodyGeometryVisitor, ZaMDBodyMaterialGroupVisitor, ZaMDBodyVerticesVisitor, ZaMDElementVisitor
{
    void visit(const ZaMDBody& b, const ZaMDGeometry& g) override
    {
        calls.push_back(text(b.name) + ":" + text(g.verticesName));
    }
    void visit(const ZaMDBody& b, const ZaMDMaterialGroup& g) override
    {
        calls.push_back(text(b.name) + ":" + text(g.materialName));
    }
    void visit(const ZaMDBody& b, const ZaMDVertices& v) override
    {
        calls.push_back(text(b.name) + ":" + text(v.name) + "/" + std::to_string(v.coordinates.count()));
    }
    // Serves the plain and the textured lists: index turns one entry into the number to print. A
    // list without entries records just its label, such as "P", so an empty list still shows as a
    // call.
    template <class T>
    void add(const char* what, const ZaMDIndexView<T>& list, int (*index)(const T&))
    {
        std::string s = what;
        for (int64_t i = 0; i < list.count; ++i)
            s += " " + std::to_string(index(list.items[i]));
        calls.push_back(s);
    }
    static int plain(const int& v) { return v; }
    // Packs both indices into one number, so {1, 2} prints as 12. This stays unambiguous while
    // texture indices are between 0 and 9.
    static int textured(const ZaMDTVertexIndex& v) { return v.vertexIndex * 10 + v.textureCoordIndex; }
    void polygon(const ZaMDIndexView<int>& l) override { add("P", l, plain); }
    void texturedPolygon(const ZaMDIndexView<ZaMDTVertexIndex>& l) override { add("TP", l, textured); }
    void triangleStrip(const ZaMDIndexView<int>& l) override { add("S", l, plain); }
    void texturedTriangleStrip(const ZaMDIndexView<ZaMDTVertexIndex>& l) override { add("TS", l, textured); }

    std::vector<std::string> calls;
};

TEST(ZaModelDataEdit, WalksFollowBodiesInDocumentOrder)
{
    ZaModelData md;
    addBody(md, "hand", "arm");
    md.bodies.append(nullptr);
    addBody(md, "arm");
    addBody(md, "nothing");
    addGeometry(md, "arm", "arm_vertices", {"skin", "cloth"});
    addGeometry(md, "hand", "missing", {"nail"});
    addGeometry(md, "arm", "arm_vertices", {});
    addGeometry(md, nullptr, "arm_vertices", {"never"});
    addGeometry(md, "ghost", "arm_vertices", {"never"});
    addVertices(md, "other");
    // Two sections bear this name. The first has one coordinate and the second none, so the "/1"
    // expected below shows that the first is taken.
    addVertices(md, "arm_vertices")->coordinates.append(ZtPoint());
    addVertices(md, "arm_vertices");

    Recorder geometries;
    // The walk goes through the bodies and gives the geometries of each. hand was added first, so
    // its geometry comes out before those of arm. The geometries with a null or unknown body are
    // not reached.
    md.visitGeometries(static_cast<ZaMDBodyGeometryVisitor&>(geometries));
    EXPECT_EQ(geometries.calls, (std::vector<std::string>{"hand:missing", "arm:arm_vertices", "arm:arm_vertices"}));

    Recorder groups;
    md.visitMaterialGroups(static_cast<ZaMDBodyMaterialGroupVisitor&>(groups));
    EXPECT_EQ(groups.calls, (std::vector<std::string>{"hand:nail", "arm:skin", "arm:cloth"}));

    // A section used by two geometries of a body is visited twice; a missing one never.
    Recorder sections;
    md.visitVertices(static_cast<ZaMDBodyVerticesVisitor&>(sections));
    EXPECT_EQ(sections.calls, (std::vector<std::string>{"arm:arm_vertices/1", "arm:arm_vertices/1"}));
}

TEST(ZaModelDataEdit, VisitElementsGivesEachListInKindOrder)
{
    ZaMDGeometry g;
    ZaMDMaterialGroup first;
    const int poly[] = {1, 2, 3, 4};
    const ZaMDTVertexIndex tv[] = {{1, 2}, {3, 4}, {5, 6}};
    // Strips go in first, yet the calls are expected by kind: polygons, textured polygons,
    // triangle strips, textured strips. Lines and bones have no call. The second polygon starts at
    // poly + 1 and so reads 2 3 4.
    first.triangleStrips.appendList(poly, 4);
    first.polygons.appendList(poly, 3);
    first.polygons.appendList(poly + 1, 3);
    first.texturedTriangleStrips.appendList(tv, 3);
    first.texturedPolygons.appendList(tv, 2);
    first.lines.appendList(poly, 2);
    first.bones.append(ZaMDBone());
    g.addMaterialGroup(first);
    g.materialGroups.append(nullptr);
    ZaMDMaterialGroup second;
    // A list of length 0 is still a list and is visited with a count of 0, which gives the last
    // "P".
    second.polygons.appendList(poly, 0);
    g.addMaterialGroup(second);

    Recorder r;
    g.visitElements(r);
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"P 1 2 3", "P 2 3 4", "TP 12 34", "S 1 2 3 4", "TS 12 34 56", "P"}));
}

TEST(ZaModelDataEdit, RenameMaterialEverywhere)
{
    ZaModelData md;
    addMaterial(md, "skin");
    addMaterial(md, "cloth");
    addMaterial(md, "skin");
    addGeometry(md, "a", nullptr, {"skin", "cloth"});
    addGeometry(md, nullptr, nullptr, {"skin"});
    md.renameMaterial("skin", "cloth");   // nothing checks that the new name is free
    // Both sections named skin are renamed, so three sections now share one name; nothing merges
    // them.
    EXPECT_EQ(materialNames(md), (std::vector<std::string>{"cloth", "cloth", "cloth"}));
    ZtList<ZtStr> used;
    md.usedMaterialNames(used);
    EXPECT_EQ(texts(used), std::vector<std::string>{"cloth"});

    md.renameMaterial(nullptr, "x");      // a null C string names only null names
    EXPECT_EQ(materialNames(md), (std::vector<std::string>{"cloth", "cloth", "cloth"}));
    addMaterial(md, nullptr);
    md.renameMaterial(nullptr, "named");
    EXPECT_EQ(materialNames(md).back(), "named");
}

// A small document for renameBodies: bodies (name, parent), VERTICES sections (name, FLEX
// bodies), geometries (body, VERTICES name).
struct RenameDoc
{
    // A nullptr stands for a null name. The struct holds plain pointers and copies no text, so the
    // strings must outlive it.
    std::vector<std::pair<const char*, const char*>> bodies;
    std::vector<std::pair<const char*, std::vector<const char*>>> vertices;
    std::vector<std::pair<const char*, const char*>> geometries;
};

// The first rename case starts as "bodies: arm<GLOBAL hand<arm vertices: arm_vertices[arm,hand,]
// geometries: arm/x hand/(null)". The angle bracket leads to the parent, and square brackets hold
// the FLEX bodies.
std::string show(const RenameDoc& d)
{
    auto s = [](const char* p) { return std::string(p ? p : "(null)"); };
    std::string out = "bodies:";
    for (const auto& b : d.bodies)
        out += " " + s(b.first) + "<" + s(b.second);
    out += " vertices:";
    for (const auto& v : d.vertices) {
        out += " " + s(v.first) + "[";
        for (const char* f : v.second)
            out += s(f) + ",";
        out += "]";
    }
    out += " geometries:";
    for (const auto& g : d.geometries)
        out += " " + s(g.first) + "/" + s(g.second);
    return out;
}

// The document in the form of show.
std::string show(const ZaModelData& md)
{
    // The pointers collected here reach into the document's strings, so they are turned into text
    // before this function returns. Entries are read without a null check, so the document must
    // hold no null ones.
    RenameDoc d;
    std::vector<std::vector<const char*>> flex(md.vertices.count());
    for (int i = 0; i < md.bodies.count(); ++i)
        d.bodies.push_back({md.bodies[i]->name.isNull() ? nullptr : md.bodies[i]->name.chars(),
                            md.bodies[i]->parentName.isNull() ? nullptr : md.bodies[i]->parentName.chars()});
    for (int i = 0; i < md.vertices.count(); ++i) {
        for (ZaMDFlexVEffects* f : cells(md.vertices[i]->effects.flexEffects))
            flex[i].push_back(f->bodyName.isNull() ? nullptr : f->bodyName.chars());
        d.vertices.push_back({md.vertices[i]->name.isNull() ? nullptr : md.vertices[i]->name.chars(), flex[i]});
    }
    for (int i = 0; i < md.geometries.count(); ++i)
        d.geometries.push_back({md.geometries[i]->bodyName.isNull() ? nullptr : md.geometries[i]->bodyName.chars(),
                                md.geometries[i]->verticesName.isNull() ? nullptr
                                                                        : md.geometries[i]->verticesName.chars()});
    return show(d);
}

TEST(ZaModelDataEdit, RenameBodies)
{
    struct Case
    {
        const char* what;
        std::map<ZtStr, ZtStr> names;
        RenameDoc before;
        RenameDoc after;
    };
    // A section called X_vertices follows body X through the map, and body names match as a whole:
    // "to" leaves torso alone. A geometry's reference follows the section it names, as leg_l does
    // with arm_l_vertices; if that section is missing, the reference is rebuilt from the new body
    // name, so arm/x becomes arm_l/arm_l_vertices. A null reference stays null. With a and b
    // swapped, a name goes through the map once, so a ends as b and is not turned back.
    const std::vector<Case> cases = {
        {"one body renamed with its references",
         {{"arm", "arm_l"}},
         {{{"arm", "GLOBAL"}, {"hand", "arm"}}, {{"arm_vertices", {"arm", "hand"}}}, {{"arm", "x"}, {"hand", nullptr}}},
         {{{"arm_l", "GLOBAL"}, {"hand", "arm_l"}},
          {{"arm_l_vertices", {"arm_l", "hand"}}},
          {{"arm_l", "arm_l_vertices"}, {"hand", nullptr}}}},
        {"a reference to a missing section is rebuilt from its body",
         {},
         {{{"torso", "GLOBAL"}}, {}, {{"torso", "x"}}},
         {{{"torso", "GLOBAL"}}, {}, {{"torso", "torso_vertices"}}}},
        {"names not ending in _vertices stay, and so do references to them",
         {{"torso", "chest"}, {"to", "wrong"}},
         {{{"torso", "GLOBAL"}}, {{"torso_verts", {}}, {"abc", {}}, {"", {}}}, {{"torso", "torso_verts"}}},
         {{{"chest", "GLOBAL"}}, {{"torso_verts", {}}, {"abc", {}}, {"", {}}}, {{"chest", "torso_verts"}}}},
        {"a section shared with another body keeps one name",
         {{"arm", "arm_l"}, {"leg", "leg_l"}},
         {{{"arm", "GLOBAL"}, {"leg", "GLOBAL"}}, {{"arm_vertices", {}}}, {{"leg", "arm_vertices"}, {"arm", "arm_vertices"}}},
         {{{"arm_l", "GLOBAL"}, {"leg_l", "GLOBAL"}},
          {{"arm_l_vertices", {}}},
          {{"leg_l", "arm_l_vertices"}, {"arm_l", "arm_l_vertices"}}}},
        {"a section of an unmapped body keeps its name; the bare suffix stays",
         {{"arm", "arm_l"}},
         {{}, {{"leg_vertices", {"arm"}}, {"_vertices", {}}}, {{"leg", "leg_vertices"}}},
         {{}, {{"leg_vertices", {"arm_l"}}, {"_vertices", {}}}, {{"leg", "leg_vertices"}}}},
        {"swapped names follow the map once",
         {{"a", "b"}, {"b", "a"}},
         {{{"a", "b"}, {"b", "GLOBAL"}}, {{"a_vertices", {"b"}}, {"b_vertices", {"a"}}}, {{"a", "a_vertices"}, {"b", "b_vertices"}}},
         {{{"b", "a"}, {"a", "GLOBAL"}}, {{"b_vertices", {"a"}}, {"a_vertices", {"b"}}}, {{"b", "b_vertices"}, {"a", "a_vertices"}}}},
    };
    for (const Case& c : cases) {
        ZaModelData md;
        for (const auto& b : c.before.bodies)
            addBody(md, b.first, b.second);
        for (const auto& v : c.before.vertices)
            addVertices(md, v.first, v.second);
        for (const auto& g : c.before.geometries)
            addGeometry(md, g.first, g.second);
        md.renameBodies(c.names);
        EXPECT_EQ(show(md), show(c.after)) << c.what;
    }

    // Materials, BLEND effects and includes are not renamed.
    ZaModelData md;
    // The material, group, slider group and include all use the body's name, so a rename that went
    // by text alone would change them too.
    addBody(md, "arm");
    addMaterial(md, "arm");
    ZaMDBlendVEffects blend;
    blend.sliderGroupName = "arm";
    addVertices(md, "arm_vertices")->effects.addBlendEffect(blend);
    addGeometry(md, "arm", "arm_vertices", {"arm"});
    ZaMDInclude include;
    include.fileName = "arm";
    include.bodyNameSuffix = "arm";
    md.addInclude(include);
    md.renameBodies({{"arm", "arm_r"}});
    EXPECT_EQ(md.materials[0]->name, "arm");
    EXPECT_EQ(md.vertices[0]->effects.blendEffects[0]->sliderGroupName, "arm");
    EXPECT_EQ((*md.geometries[0]->materialGroups[0])->materialName, "arm");
    EXPECT_EQ(md.includes[0]->fileName, "arm");
    EXPECT_EQ(md.includes[0]->bodyNameSuffix, "arm");
    EXPECT_EQ(md.bodies[0]->name, "arm_r");
}

TEST(ZaModelDataEdit, Removals)
{
    ZaModelData md;
    addMaterial(md, "unused");
    ZaMDMaterial* skin = addMaterial(md, "skin");
    addMaterial(md, "spare");
    ZaMDMaterial* cloth = addMaterial(md, "cloth");
    ZaMDMaterial* skin2 = addMaterial(md, "skin");
    // Use is decided by name, so both sections called skin stay while unused and spare go. The
    // rest keep their order and their pointers, so kept sections are not copied.
    addGeometry(md, "a", "a_vertices", {"cloth", "skin"});
    md.removeUnusedMaterials();
    ASSERT_EQ(md.materials.count(), 3);
    EXPECT_EQ(md.materials[0], skin);
    EXPECT_EQ(md.materials[1], cloth);
    EXPECT_EQ(md.materials[2], skin2);

    ZaModelData noGeometry;
    addMaterial(noGeometry, "a");
    addMaterial(noGeometry, "b");
    noGeometry.removeUnusedMaterials();
    EXPECT_EQ(noGeometry.materials.count(), 0);

    ZaMDVertices* keep1 = addVertices(md, "b");
    addVertices(md, "a_vertices");
    ZaMDVertices* keep2 = addVertices(md, nullptr);
    addVertices(md, "a_vertices");
    // Takes out both sections of that name, not just the first, and keeps the order of the others.
    md.removeVertices(ZtStr("a_vertices"));
    ASSERT_EQ(md.vertices.count(), 2);
    EXPECT_EQ(md.vertices[0], keep1);
    EXPECT_EQ(md.vertices[1], keep2);
    // Here null does match the section without a name, although findVertices returns nothing for a
    // null name.
    md.removeVertices(ZtStr());
    ASSERT_EQ(md.vertices.count(), 1);
    EXPECT_EQ(md.vertices[0], keep1);

    ZaMDGeometry* b = addGeometry(md, "b", nullptr);
    addGeometry(md, "a", nullptr);
    ZaMDGeometry* c = addGeometry(md, "c", nullptr);
    // Two geometries belong to a by now, the one from the start of the test and the one between b
    // and c; both go.
    md.removeGeometries(ZtStr("a"));
    ASSERT_EQ(md.geometries.count(), 2);
    EXPECT_EQ(md.geometries[0], b);
    EXPECT_EQ(md.geometries[1], c);

    md.addInclude(ZaMDInclude());
    md.addInclude(ZaMDInclude());
    md.removeIncludes();
    EXPECT_EQ(md.includes.count(), 0);

    // Clears geometries together with the vertices sections and leaves the three materials in
    // place.
    md.removeGeometry();
    EXPECT_EQ(md.geometries.count(), 0);
    EXPECT_EQ(md.vertices.count(), 0);
    EXPECT_EQ(md.materials.count(), 3);
}

TEST(ZaModelDataEdit, CheckVertexIndicesStopsAtTheFirstBadIndex)
{
    struct Case
    {
        const char* what;
        std::vector<int> polygons, lines, strips;
        std::vector<ZaMDTVertexIndex> texturedPolygons, texturedStrips;
        std::vector<std::string> messages;
    };
    // Indices are checked against 8 vertices and count from 1, so 1 to 8 pass, 9 does not exist
    // and 0 or -1 is invalid. Texture indices are not looked at: {8, 99} and {1, 0} pass.
    const std::vector<Case> cases = {
        {"all good", {1, 2, 8}, {8, 1}, {3, 4, 5}, {{8, 99}}, {{1, 0}}, {}},
        {"polygon past the end", {1, 2, 9}, {}, {}, {}, {}, {"A POLYGON references a vertex (9) that does not exist."}},
        {"line at 0", {}, {0, 1}, {}, {}, {}, {"A LINE references a vertex using an invalid index (0)."}},
        {"negative strip", {}, {}, {2, -1}, {}, {}, {"A TRIANGLE_STRIP references a vertex using an invalid index (-1)."}},
        {"textured polygon", {}, {}, {}, {{1, 1}, {12, 1}}, {}, {"A TEXTURED_POLYGON references a vertex (12) that does not exist."}},
        {"textured strip", {}, {}, {}, {}, {{0, 1}}, {"A TEXTURED_TRIANGLE_STRIP references a vertex using an invalid index (0)."}},
        {"only the first is reported, in kind order", {1, 10, 11}, {0}, {-5}, {{20, 1}}, {{30, 1}},
         {"A POLYGON references a vertex (10) that does not exist."}},
        {"textured polygons before strips", {}, {}, {9}, {{9, 1}}, {}, {"A TEXTURED_POLYGON references a vertex (9) that does not exist."}},
    };
    for (const Case& c : cases) {
        ZaMDMaterialGroup g;
        g.polygons.appendList(c.polygons.data(), static_cast<int>(c.polygons.size()));
        g.lines.appendList(c.lines.data(), static_cast<int>(c.lines.size()));
        g.triangleStrips.appendList(c.strips.data(), static_cast<int>(c.strips.size()));
        g.texturedPolygons.appendList(c.texturedPolygons.data(), static_cast<int>(c.texturedPolygons.size()));
        g.texturedTriangleStrips.appendList(c.texturedStrips.data(), static_cast<int>(c.texturedStrips.size()));
        g.bones.append(ZaMDBone());   // bones are not checked
        ZtStatusChain status;
        g.checkVertexIndices(8, status);
        // At most one message is expected per group: with bad indices in all five kinds, the
        // polygon's 10 ends the check, and the 11 after it is not reported.
        EXPECT_EQ(messageTexts(status), c.messages) << c.what;
        if (status.hasMessages()) {
            EXPECT_TRUE(status.latest()->isError());
        }
    }

    ZtStatusChain status;
    EXPECT_TRUE(ZaMDCheckVertexIndex(1, 1, "X", status));
    // With no vertices at all, even index 1 lies past the end.
    EXPECT_FALSE(ZaMDCheckVertexIndex(1, 0, "X", status));
    EXPECT_EQ(messageTexts(status), std::vector<std::string>{"A X references a vertex (1) that does not exist."});
}

TEST(ZaModelDataEdit, RemoveTextureCoordinatesKeepsVertexIndices)
{
    ZaMDGeometry g;
    ZaMDMaterialGroup group;
    const int poly[] = {1, 2, 3};
    // The second number of a pair is the texture index, which is lost; the vertex indices 4 to 10
    // must survive.
    const ZaMDTVertexIndex tpoly[] = {{4, 1}, {5, 2}, {6, 3}};
    const ZaMDTVertexIndex tstrip[] = {{7, 1}, {8, 2}, {9, 3}, {10, 4}};
    group.polygons.appendList(poly, 3);
    group.texturedPolygons.appendList(tpoly, 3);
    group.texturedTriangleStrips.appendList(tstrip, 4);
    group.texturedTriangleStrips.appendList(tstrip, 3);
    g.addMaterialGroup(group);
    g.addMaterialGroup(group);
    g.textureCoordinates.append(ZaTextureCoords(0, 1));
    // Textured lists become plain ones, placed after those already there: 4 5 6 follows 1 2 3 as a
    // polygon, and the strips keep their lengths of 4 and 3.
    g.removeTextureCoordinates();
    EXPECT_EQ(g.textureCoordinateCount(), 0);

    Recorder r;
    g.visitElements(r);
    const std::vector<std::string> oneGroup = {"P 1 2 3", "P 4 5 6", "S 7 8 9 10", "S 7 8 9"};
    std::vector<std::string> expected = oneGroup;
    expected.insert(expected.end(), oneGroup.begin(), oneGroup.end());
    EXPECT_EQ(r.calls, expected);
    for (ZaMDMaterialGroup* m : cells(g.materialGroups)) {
        EXPECT_EQ(m->texturedPolygons.listCount(), 0);
        EXPECT_EQ(m->texturedTriangleStrips.values.count(), 0);
        // An index list with no entries still holds one offset, so a cleared list must be left
        // with 1 and not 0.
        EXPECT_EQ(m->texturedTriangleStrips.offsets.count(), 1);
    }
}

TEST(ZaModelDataEdit, FlexEffectUniqueVertexIndices)
{
    struct Case
    {
        std::vector<int> indices;
        bool unique;
    };
    // A repeat must be found wherever it stands: 3 1 3 has another index in between, 5 5 has not.
    // An effect without weights counts as unique.
    const std::vector<Case> cases = {{{}, true}, {{1}, true}, {{1, 2, 3}, true}, {{3, 1, 3}, false}, {{5, 5}, false}};
    for (const Case& c : cases) {
        ZaMDFlexVEffects f;
        for (int i : c.indices)
            f.weights.append(ZaMDFlexVEffects::Weight(0.5f, i));
        EXPECT_EQ(f.hasUniqueVertexIndices(), c.unique) << c.indices.size();
    }
}

} // namespace
