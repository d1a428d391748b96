/*
 * Exercises the in-memory model document by itself: records are filled by hand, stored through the
 * add methods, and then looked up, counted, copied, cleared or turned into a matrix. Storing takes
 * a copy and returns a pointer to it, so many tests change or clear the source afterwards and
 * check that the stored record or the copy stays as it was. Some pointer arrays are given null
 * entries on purpose, because lookups have to skip them and copies have to keep them in place.
 * Small conversion helpers turn the library's arrays into standard vectors, which gtest can
 * compare and print.
 */
#include "ZaModelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZtMatrix3.h"

namespace {

// Keeps the given order and any duplicates, since setSliders is tested on both.
ZtDArray<ZtStr> names(const std::vector<const char*>& list)
{
    ZtDArray<ZtStr> out;
    for (const char* n : list)
        out.append(ZtStr(n));
    return out;
}

// Converts to std::string so that a whole slider list can be compared in one expectation and
// printed when it fails.
std::vector<std::string> strings(const ZtArray<ZtStr>& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.count(); ++i)
        out.push_back(a[i].chars());
    return out;
}

// Copies the range from items() to items() + count(), so an empty array gives an empty vector.
template <class T>
std::vector<T> values(const ZtArray<T>& a)
{
    return std::vector<T>(a.items(), a.items() + a.count());
}

// Returns its argument unchanged. It exists for the parentheses of the call: a bare braced list
// such as {3, 2, 1} inside EXPECT_EQ would be split at its commas into separate macro arguments.
std::vector<int> ints(const std::vector<int>& v) { return v; }

// Makes a group that has a material name and no elements; the caller adds polygons to the stored
// copy.
ZaMDMaterialGroup groupWith(const char* material)
{
    ZaMDMaterialGroup g;
    g.materialName = material;
    return g;
}

TEST(ZaModelData, NewRecordsHoldTheirDefaults)
{
    ZaModelData md;
    EXPECT_FALSE(md.bodiesExternal);
    EXPECT_FALSE(md.materialsExternal);
    EXPECT_EQ(md.lengthUnit.name, "INCHES");
    EXPECT_EQ(md.lengthUnit.scale, 1.0f);
    EXPECT_EQ(md.angleUnit.name, "RADIANS");
    EXPECT_EQ(md.angleUnit.scale, 1.0f);
    EXPECT_TRUE(md.combineVertexNormals);
    EXPECT_TRUE(md.isEmpty());
    EXPECT_TRUE(md.hasNoSections());

    ZaMDBody body;
    EXPECT_TRUE(body.name.isNull());
    // The present flag, not the value, tells whether an id was given: value is 0 here although no
    // id has been set.
    EXPECT_FALSE(body.id.present);
    EXPECT_EQ(body.id.value, 0);
    EXPECT_EQ(body.coordinateSystem.translation, ZtPoint(0, 0, 0));
    EXPECT_EQ(body.coordinateSystem.rotation, ZtPoint(0, 0, 0));
    EXPECT_EQ(values(body.coordinateSystem.rotationOrder), ints({3, 2, 1}));
    EXPECT_TRUE(body.parentName.isNull());

    ZaMDInclude include;
    EXPECT_TRUE(include.fileName.isNull());
    // The suffix starts as a non-null string of no characters, unlike fileName, which starts null.
    // Code that tests isNull() therefore sees the two fields differently.
    EXPECT_FALSE(include.bodyNameSuffix.isNull());
    EXPECT_EQ(include.bodyNameSuffix, "");
    EXPECT_EQ(include.bodyIdOffset, 0);

    ZaMDTexture texture;
    EXPECT_EQ(texture.type, 0);
    EXPECT_EQ(texture.unit, -1);
    ZaMDBlendVEffects blend;
    EXPECT_EQ(blend.sliderIndex, -1);
    ZaMDMaterialGroup group;
    EXPECT_EQ(group.lineWidth, 1);
    EXPECT_EQ(group.elementCount(), 0);
    ZaMDMaterial material;
    // Each of these properties carries its own present flag, so a material can tell a property
    // that was left out from one that was set to some value.
    EXPECT_FALSE(material.emission.present || material.ambient.present || material.diffuse.present ||
                 material.specular.present || material.shininess.present || material.alpha.present);
}

// isEmpty() ignores includes, while hasNoSections() counts them. A document holding just an
// include is therefore empty and yet has a section; one record of any kind in the table makes both
// return false.
TEST(ZaModelData, EmptinessCountsIncludesOnlyForHasNoSections)
{
    ZaModelData includesOnly;
    includesOnly.addInclude(ZaMDInclude());
    EXPECT_TRUE(includesOnly.isEmpty());
    EXPECT_FALSE(includesOnly.hasNoSections());

    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*add)(ZaModelData&);
    };
    const std::vector<Case> cases = {
        {"body", [](ZaModelData& m) { m.addBody(ZaMDBody()); }},
        {"slider group", [](ZaModelData& m) { m.addSliderGroup(ZaMDSliderGroup()); }},
        {"material", [](ZaModelData& m) { m.addMaterial(ZaMDMaterial()); }},
        {"vertices", [](ZaModelData& m) { m.addVertices(ZaMDVertices()); }},
        {"geometry", [](ZaModelData& m) { m.addGeometry(ZaMDGeometry()); }},
    };
    for (const Case& c : cases) {
        ZaModelData m;
        c.add(m);
        EXPECT_FALSE(m.isEmpty()) << c.what;
        EXPECT_FALSE(m.hasNoSections()) << c.what;
    }
}

TEST(ZaModelData, AddReturnsTheStoredCopyAndItsIndex)
{
    ZaModelData md;
    ZaMDBody body;
    body.name = "a";
    // Starts at a value that is no valid index, so the 0 expected after the first add must have
    // been written by addBody.
    int index = -1;
    ZaMDBody* first = md.addBody(body, &index);
    EXPECT_EQ(index, 0);
    ZaMDBody* second = md.addBody(body, &index);   // same name: simply appended
    EXPECT_EQ(index, 1);
    // The returned pointer refers to the document's own copy. Changing the local body further down
    // must therefore not reach it, and edits meant for the document have to go through this
    // pointer.
    EXPECT_NE(first, &body);
    EXPECT_EQ(md.bodies[0], first);
    EXPECT_EQ(md.bodies[1], second);
    body.name = "changed";
    EXPECT_EQ(first->name, "a");

    ZaMDMaterial material;
    material.name = "m";
    material.alpha.set(0.5f);
    ZaMDTexture texture;
    texture.name = "t.tif";
    material.textures.append(texture);
    // The nested texture array has to come along with the copy, as does the present flag of alpha.
    ZaMDMaterial* stored = md.addMaterial(material, &index);
    EXPECT_EQ(stored->textures.count(), 1);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(md.materials[0]->alpha.present);
    ZaMDVertices* v = md.addVertices(ZaMDVertices(), &index);
    EXPECT_EQ(v, md.vertices[0]);
    ZaMDGeometry* g0 = md.addGeometry(ZaMDGeometry(), &index);
    ZaMDGeometry* g1 = md.addGeometry(ZaMDGeometry(), &index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(g0, md.geometries[0]);
    EXPECT_EQ(g1, md.geometries[1]);
}

// The lists lie end to end in one values array, and offsets holds one entry more than there are
// lists. List i runs from offsets[i] up to, but not including, offsets[i + 1].
TEST(ZaModelData, IndexListsKeepOffsets)
{
    struct Case
    {
        std::vector<std::vector<int>> lists;
        std::vector<int> values;
        std::vector<unsigned long> offsets;
    };
    // Lists {1, 2, 3} and {3, 4} give offsets 0, 3, 5, so the second has 5 - 3 = 2 values. An
    // empty list repeats the offset before it: {}, {7}, {} gives 0, 0, 1, 1. Without any list the
    // single 0 is still there.
    const std::vector<Case> cases = {
        {{}, {}, {0}},
        {{{1, 2, 3}, {3, 4}}, {1, 2, 3, 3, 4}, {0, 3, 5}},
        {{{}, {7}, {}}, {7}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        ZaMDIndexLists<int> lists;
        for (const std::vector<int>& l : c.lists)
            lists.appendList(l.data(), static_cast<int>(l.size()));
        EXPECT_EQ(values(lists.values), c.values);
        EXPECT_EQ(values(lists.offsets), c.offsets);
        ASSERT_EQ(lists.listCount(), static_cast<int>(c.lists.size()));
        for (int i = 0; i < lists.listCount(); ++i)
            EXPECT_EQ(std::vector<int>(lists.list(i), lists.list(i) + lists.listSize(i)), c.lists[i]);

        // Copied before the clear, so the last check shows that the copy has storage of its own.
        // Clearing must bring back the leading 0 in offsets, because the next appended list starts
        // from it.
        ZaMDIndexLists<int> copy(lists);
        lists.clear();
        EXPECT_EQ(lists.listCount(), 0);
        EXPECT_EQ(values(lists.offsets), std::vector<unsigned long>{0});
        EXPECT_EQ(values(copy.values), c.values);
    }
}

TEST(ZaModelData, SetSlidersKeepsOrderAndIndexesByName)
{
    ZaMDSliderGroup group;
    EXPECT_EQ(group.findSlider(ZtStr("a")), -1);

    group.setSliders(names({"b", "c", "a"}));
    EXPECT_EQ(strings(group.sliders), (std::vector<std::string>{"b", "c", "a"}));
    // The sliders keep their given order and the index sorts them by position: "a" is at 2, "b" at
    // 0 and "c" at 1, hence 2, 0, 1.
    EXPECT_EQ(values(group.sortedIndex), ints({2, 0, 1}));

    const std::vector<const char*> given = {"smile", "blink_l", "jaw", "Brow", "blink_r", "a", "zz", "mouth_w"};
    // Replaces the earlier three names rather than adding to them, which is why "b" is expected to
    // be missing below.
    group.setSliders(names(given));
    struct Case
    {
        const char* name;
        int position;
    };
    // Names that must not be found, chosen around the sorted order: before the first entry, after
    // the last ("zzz" follows "zz"), between two entries, and prefixes of real names such as
    // "blink" for "blink_l". "B" also shows that upper and lower case are kept apart.
    std::vector<Case> cases = {{"", -1}, {"0", -1}, {"b", -1}, {"blink", -1}, {"mouth", -1}, {"zzz", -1}, {"B", -1}};
    for (int i = 0; i < static_cast<int>(given.size()); ++i)
        cases.push_back({given[i], i});
    for (const Case& c : cases)
        EXPECT_EQ(group.findSlider(ZtStr(c.name)), c.position) << c.name;

    // The index lists positions in ascending strcmp order.
    for (int i = 1; i < group.sortedIndex.count(); ++i)
        EXPECT_LT(group.sliders[group.sortedIndex[i - 1]].compare(group.sliders[group.sortedIndex[i]].chars()), 0);

    // Duplicates are found at one of their positions.
    group.setSliders(names({"x", "y", "x"}));
    // "x" stands at 0 and 2 and either answer is accepted, so callers must not count on getting
    // the first one.
    const int x = group.findSlider(ZtStr("x"));
    EXPECT_TRUE(x == 0 || x == 2);
    EXPECT_EQ(group.findSlider(ZtStr("y")), 1);
}

TEST(ZaModelData, FindSliderGroupAndSetSliderGroups)
{
    ZaModelData md;
    ZaMDSliderGroup face;
    face.name = "face";
    face.setSliders(names({"a"}));
    ZaMDSliderGroup hands;
    hands.name = "hands";
    // The null entry takes index 0, so the lookups below have to step over it and the first real
    // group is at index 1.
    md.sliderGroups.append(nullptr);
    md.addSliderGroup(face);
    md.addSliderGroup(hands);
    md.addSliderGroup(face);
    // "face" was added twice, at 1 and 3, and the earlier one is found. A null name matches
    // nothing, not even the null entry.
    EXPECT_EQ(ZaMDFindSliderGroup(md.sliderGroups, ZtStr("face")), md.sliderGroups[1]);
    EXPECT_EQ(ZaMDFindSliderGroup(md.sliderGroups, ZtStr("hands")), md.sliderGroups[2]);
    EXPECT_EQ(ZaMDFindSliderGroup(md.sliderGroups, ZtStr("feet")), nullptr);
    EXPECT_EQ(ZaMDFindSliderGroup(md.sliderGroups, ZtStr()), nullptr);

    ZtDArray<ZaMDSliderGroup> replacement;
    replacement.append(hands);
    // Replaces the four entries, the null one included, with copies of the given groups.
    md.setSliderGroups(replacement);
    ASSERT_EQ(md.sliderGroups.count(), 1);
    EXPECT_EQ(md.sliderGroups[0]->name, "hands");
}

// elementCount() adds up the bones and the index lists, not the vertices in them. hasElements()
// leaves bones out, so a group of two bones counts 2 elements and still answers false.
TEST(ZaModelData, ElementCountAndHasElements)
{
    const int poly[] = {1, 2, 3};
    const ZaMDTVertexIndex tpoly[] = {{1, 1}, {2, 2}, {3, 3}};
    struct Case
    {
        const char* what;
        void (*fill)(ZaMDMaterialGroup&, const int*, const ZaMDTVertexIndex*);
        int count;
        bool hasElements;
    };
    const std::vector<Case> cases = {
        {"bones only",
         [](ZaMDMaterialGroup& g, const int*, const ZaMDTVertexIndex*) {
             g.bones.append(ZaMDBone());
             g.bones.append(ZaMDBone());
         },
         2, false},
        {"two bones, a polygon and a line",
         [](ZaMDMaterialGroup& g, const int* p, const ZaMDTVertexIndex*) {
             g.bones.append(ZaMDBone());
             g.bones.append(ZaMDBone());
             // The same array serves both lists: the polygon takes its three indices, the line the
             // first two. With the two bones this makes 2 + 1 + 1 = 4 elements.
             g.polygons.appendList(p, 3);
             g.lines.appendList(p, 2);
         },
         4, true},
        {"a triangle strip", [](ZaMDMaterialGroup& g, const int* p, const ZaMDTVertexIndex*) { g.triangleStrips.appendList(p, 3); },
         1, true},
        {"textured kinds",
         [](ZaMDMaterialGroup& g, const int*, const ZaMDTVertexIndex* t) {
             g.texturedPolygons.appendList(t, 3);
             g.texturedTriangleStrips.appendList(t, 3);
             g.texturedTriangleStrips.appendList(t, 3);
         },
         3, true},
    };
    for (const Case& c : cases) {
        ZaMDMaterialGroup g;
        c.fill(g, poly, tpoly);
        EXPECT_EQ(g.elementCount(), c.count) << c.what;
        EXPECT_EQ(g.hasElements(), c.hasElements) << c.what;
        ZaMDGeometry geometry;
        // The empty group comes first, so the geometry must look beyond its first group to find
        // elements.
        geometry.addMaterialGroup(ZaMDMaterialGroup());
        geometry.addMaterialGroup(g);
        EXPECT_EQ(geometry.hasElements(), c.hasElements) << c.what;

        // Moves both fields away from their defaults, so the checks after clear() prove that they
        // are reset; lineWidth goes back to 1, not 0.
        g.materialName = "m";
        g.lineWidth = 3;
        g.clear();
        EXPECT_TRUE(g.materialName.isNull());
        EXPECT_EQ(g.elementCount(), 0);
        EXPECT_EQ(g.lineWidth, 1);
        EXPECT_EQ(values(g.polygons.offsets), std::vector<unsigned long>{0});
    }
}

TEST(ZaModelData, VertexEffectsAppendBlendFirstAndCopyDeeply)
{
    ZaMDVertexEffects effects;
    ZaMDFlexVEffects flex;
    flex.bodyName = "arm";
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, 3));
    effects.addFlexEffect(flex);
    ZaMDBlendVEffects blend;
    blend.sliderGroupName = "face";
    blend.sliderIndex = 2;
    // The last argument is the vertex index and the first three are the vector, as the check on
    // vertexIndex 4 below shows.
    blend.vectors.append(ZaMDBlendVEffects::Vector(1, 2, 3, 4));
    effects.addBlendEffect(blend);
    // A null entry has to survive append, copying and assignment, which keeps the later positions
    // unchanged.
    effects.blendEffects.append(nullptr);

    ZaMDVertexEffects more;
    more.addBlendEffect(ZaMDBlendVEffects());
    // Appended effects follow the ones already there: the blank blend effect stays at 0, "face"
    // lands at 1 and the null entry at 2.
    more.append(effects);
    ASSERT_EQ(more.blendEffects.count(), 3);
    EXPECT_TRUE(more.blendEffects[0]->sliderGroupName.isNull());
    EXPECT_EQ(more.blendEffects[1]->sliderGroupName, "face");
    EXPECT_EQ(more.blendEffects[1]->sliderIndex, 2);
    EXPECT_EQ(more.blendEffects[1]->vectors[0].vertexIndex, 4);
    EXPECT_EQ(more.blendEffects[2], nullptr);
    ASSERT_EQ(more.flexEffects.count(), 1);
    // Elements of flexEffects need one more dereference than those of blendEffects. The star
    // reaches the pointer to the effect itself, so this compares the effect objects, not the array
    // slots.
    EXPECT_NE(*more.flexEffects[0], *effects.flexEffects[0]);
    EXPECT_EQ((*more.flexEffects[0])->bodyName, "arm");

    ZaMDVertices section;
    section.name = "arm_vertices";
    section.coordinates.append(ZtPoint(1, 2, 3));
    section.addEffects(effects);
    ZaMDVertices copy(section);
    section.clear();
    EXPECT_TRUE(section.name.isNull());
    EXPECT_EQ(section.coordinates.count(), 0);
    EXPECT_TRUE(section.effects.isEmpty());
    EXPECT_EQ(copy.name, "arm_vertices");
    EXPECT_EQ(copy.coordinates[0], ZtPoint(1, 2, 3));
    EXPECT_EQ(copy.effects.blendEffects.count(), 2);
    EXPECT_EQ(copy.effects.flexEffects.count(), 1);

    // Drops the effects and leaves the coordinates, unlike clear(), which empties the whole
    // section.
    copy.clearEffects();
    EXPECT_TRUE(copy.effects.isEmpty());
    EXPECT_EQ(copy.coordinates.count(), 1);

    effects = more;
    EXPECT_EQ(effects.blendEffects.count(), 3);
    EXPECT_EQ(effects.blendEffects[2], nullptr);
    // Appending a record to itself doubles it, 3 to 6 and 1 to 2. A loop that tested the live
    // count while adding would never reach its end, so the count has to be fixed beforehand.
    effects.append(effects);
    EXPECT_EQ(effects.blendEffects.count(), 6);
    EXPECT_EQ(effects.flexEffects.count(), 2);
}

TEST(ZaModelData, CopiesAreDeepAndKeepNullEntries)
{
    ZaModelData md;
    md.bodiesExternal = true;
    md.combineVertexNormals = false;
    md.lengthUnit = ZaMDUnit("CM", 2.54f);
    ZaMDBody body;
    body.name = "root";
    body.id.set(1);
    md.addBody(body);
    ZaMDMaterial material;
    material.name = "skin";
    material.diffuse.set(ZaMDRGB(1, 0, 0));
    md.addMaterial(material);
    ZaMDVertices section;
    section.name = "root_vertices";
    section.coordinates.append(ZtPoint(1, 1, 1));
    md.addVertices(section);
    ZaMDGeometry geometry;
    geometry.bodyName = "root";
    geometry.verticesName = "root_vertices";
    geometry.textureCoordinates.append(ZaTextureCoords(0.5f, 0.25f));
    const int poly[] = {1, 1, 1};
    // addMaterialGroup returns the stored group, so the polygon goes straight into the geometry's
    // copy.
    geometry.addMaterialGroup(groupWith("skin"))->polygons.appendList(poly, 3);
    // One null material group here and one null geometry below check that copying handles null at
    // both levels and keeps the counts.
    geometry.materialGroups.append(nullptr);
    md.addGeometry(geometry);
    md.geometries.append(nullptr);
    ZaMDInclude include;
    include.fileName = "sub.mdl";
    md.addInclude(include);
    ZaMDSliderGroup sliders;
    sliders.name = "face";
    md.addSliderGroup(sliders);

    ZaModelData copy(md);
    ZaModelData assigned;
    // Gives the target a body of its own, so the count of 1 after the assignment shows that old
    // content is replaced, not added to.
    assigned.addBody(ZaMDBody());
    assigned = md;
    for (ZaModelData* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->bodiesExternal);
        EXPECT_FALSE(c->combineVertexNormals);
        EXPECT_EQ(c->lengthUnit.name, "CM");
        EXPECT_EQ(c->lengthUnit.scale, 2.54f);
        EXPECT_EQ(c->angleUnit.name, "RADIANS");
        ASSERT_EQ(c->bodies.count(), 1);
        EXPECT_NE(c->bodies[0], md.bodies[0]);
        EXPECT_EQ(c->bodies[0]->id.value, 1);
        ASSERT_EQ(c->materials.count(), 1);
        EXPECT_TRUE(c->materials[0]->diffuse.present);
        EXPECT_FALSE(c->materials[0]->ambient.present);
        ASSERT_EQ(c->geometries.count(), 2);
        EXPECT_EQ(c->geometries[1], nullptr);
        ASSERT_EQ(c->geometries[0]->materialGroups.count(), 2);
        EXPECT_NE(*c->geometries[0]->materialGroups[0], *md.geometries[0]->materialGroups[0]);
        EXPECT_EQ((*c->geometries[0]->materialGroups[0])->polygons.listCount(), 1);
        EXPECT_EQ(*c->geometries[0]->materialGroups[1], nullptr);
        EXPECT_EQ(c->geometries[0]->textureCoordinates[0].t, 0.25f);
        EXPECT_EQ(c->includes.count(), 1);
        EXPECT_EQ(c->sliderGroups.count(), 1);
        EXPECT_EQ(c->vertices.count(), 1);
    }

    // Changing the original leaves the copies alone.
    md.bodies[0]->name = "other";
    (*md.geometries[0]->materialGroups[0])->polygons.clear();
    EXPECT_EQ(copy.bodies[0]->name, "root");
    EXPECT_EQ((*copy.geometries[0]->materialGroups[0])->polygons.listCount(), 1);

    // Self-assignment keeps everything.
    ZaModelData& same = copy;
    // Source and target are the same object here, so an assignment that cleared itself before
    // reading would lose the body.
    copy = same;
    EXPECT_EQ(copy.bodies.count(), 1);
    EXPECT_EQ(copy.lengthUnit.name, "CM");

    ZaMDGeometry g(geometry);
    // The local geometry is still intact because the document stored a copy. A cleared record can
    // be filled again by assignment, and the null group counts among the 2 groups.
    g.clear();
    EXPECT_TRUE(g.bodyName.isNull());
    EXPECT_TRUE(g.verticesName.isNull());
    EXPECT_EQ(g.textureCoordinateCount(), 0);
    EXPECT_EQ(g.materialGroups.count(), 0);
    g = geometry;
    EXPECT_EQ(g.textureCoordinateCount(), 1);
    EXPECT_EQ(g.materialGroups.count(), 2);
}

TEST(ZaModelData, BodyTransformation)
{
    struct Case
    {
        ZtPoint rotation;
        std::vector<int> order;
        ZtPoint translation;
    };
    const std::vector<Case> cases = {
        {ZtPoint(0, 0, 0), {3, 2, 1}, ZtPoint(0, 0, 0)},
        {ZtPoint(0.3f, -0.2f, 1.1f), {3, 2, 1}, ZtPoint(1, 2, 3)},
        {ZtPoint(0.3f, -0.2f, 1.1f), {1, 2, 3}, ZtPoint(-4, 0, 0.5f)},
        {ZtPoint(2.0f, 0, 0), {2, 3, 1}, ZtPoint(0, 7, 0)},
    };
    for (const Case& c : cases) {
        ZaMDBody body;
        body.coordinateSystem.rotation = c.rotation;
        body.coordinateSystem.translation = c.translation;
        // The array is sized first, so that the loop can write its three entries by index.
        body.coordinateSystem.rotationOrder.setSize(3);
        for (int i = 0; i < 3; ++i)
            body.coordinateSystem.rotationOrder[i] = c.order[i];
        ZtCoordSystem out;
        out.setIdentity(5.0f);   // every element is written
        body.transformation(out);

        // The expected rotation comes from the same angles and order, so exact equality holds. The
        // loop pins where the values go: rotation in the upper 3 by 3, zeros beside it, and
        // translation in row 3.
        const ZtMatrix3 r = ZtRotationFromEuler(c.rotation, body.coordinateSystem.rotationOrder);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(out[row][col], r[row][col]) << row << col;
            EXPECT_EQ(out[row][3], 0.0f);
        }
        EXPECT_EQ(out[3][0], c.translation.x);
        EXPECT_EQ(out[3][1], c.translation.y);
        EXPECT_EQ(out[3][2], c.translation.z);
        EXPECT_EQ(out[3][3], 1.0f);
    }

    // A quarter turn about Z takes X to Y before the translation.
    ZaMDBody turned;
    // With the default order, (1, 0, 0) turns to (0, 1, 0), and adding (1, 2, 3) gives (1, 3, 3).
    // The comparison uses isClose because the float angle is not an exact quarter turn.
    turned.coordinateSystem.rotation = ZtPoint(0, 0, 1.57079632679f);
    turned.coordinateSystem.translation = ZtPoint(1, 2, 3);
    ZtCoordSystem t;
    turned.transformation(t);
    ZtPoint p(1, 0, 0);
    p.transform(t);
    EXPECT_TRUE(p.isClose(ZtPoint(1, 3, 3))) << p.x << " " << p.y << " " << p.z;

    ZaMDCoordinateSystem cs;
    // Holds four values starting at 0.5 in steps of 0.25; setRotation uses the first three.
    ZtFloatArray angles(4, 0.5f, 0.25f);
    cs.setRotation(angles);
    EXPECT_EQ(cs.rotation, ZtPoint(0.5f, 0.75f, 1.0f));
    ZtArray<int> order;
    // Starts with the wrong size, so the reset must set the length to 3 as well as the values.
    order.setSize(5);
    EXPECT_EQ(values(ZaMDResetRotationOrder(order)), ints({3, 2, 1}));
    // The old text must be replaced, not extended: the result is the body name followed by
    // "_vertices".
    ZtStr name("old");
    EXPECT_EQ(ZaMDVerticesNameForBody(name, ZtStr("arm")), "arm_vertices");
}

} // namespace
