// The drawable body's geometry: building from in-memory model data (duplicates, groups,
// effects, indices the data does not hold), welding and pruning vertices, element
// management, extents, bones and the materials in use.
#include "ZagBody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "ZaModelData.h"
#include "ZaPolygon.h"
#include "ZagSliderGroup.h"

namespace {

// Model data of one body: vertices at (i, i*i, 0) for index i (1-based) unless given.
struct Data
{
    // Coordinates are stored from 0 while model data counts from 1, so index 3 reads
    // coordinates[2], which is (3, 9, 0). The points lie on a parabola, so no two coincide and no
    // three are in line: a vertex is dropped as a repeat only where a test repeats an index or
    // moves a point. A count of 0 leaves the list empty.
    explicit Data(int vertexCount)
    {
        for (int i = 1; i <= vertexCount; ++i)
            vertices.coordinates.append(ZtPoint(float(i), float(i * i), 0.0f));
    }
    // The group lives on the heap behind a unique_ptr, so the returned reference and the raw
    // pointer in list stay valid when a later call makes the vector grow. Two groups may carry the
    // same material name; they remain separate groups.
    ZaMDMaterialGroup& group(const char* material)
    {
        groups.emplace_back(new ZaMDMaterialGroup);
        groups.back()->materialName = material;
        list.append(groups.back().get());
        return *groups.back();
    }
    // The built elements point straight at these materials, so the Data object has to outlive any
    // look at an element's material.
    ZagMaterial* material(const char* name)
    {
        owned.emplace_back(new ZagMaterial);
        owned.back()->name = name;
        materials.append(owned.back().get());
        return owned.back().get();
    }
    // Passing false hands over a null vertex pointer, which stands for model data without a vertex
    // section, while groups, materials and the rest are still passed.
    void build(ZagBody& body, bool withVertices = true)
    {
        body.buildGeometry(list, withVertices ? &vertices : nullptr, texCoords, bodies, materials, sliderGroups);
    }

    ZaMDVertices vertices;
    ZtDArray<ZaTextureCoords> texCoords;
    std::vector<std::unique_ptr<ZaMDMaterialGroup>> groups;
    // Raw pointers to the objects that groups owns, in the order the groups were added; this is
    // the form buildGeometry takes.
    ZtList<ZaMDMaterialGroup*> list;
    std::vector<std::unique_ptr<ZagMaterial>> owned;
    ZtDArray<ZagMaterial*> materials;
    // Stays empty unless a test calls Bodies::addTo. A body named by a flex effect can then not be
    // found in it.
    ZtDArray<ZagBody*> bodies;
    ZtDArray<ZagSliderGroup*> sliderGroups;
};

// A body "arm" (id 2) under "upper" (id 1) under the reference body.
struct Bodies
{
    // An id has to be set before the body is used as a parent, because link copies parent.id() at
    // once. Setting the id of upper after linking arm would leave arm with an old stored parent
    // id.
    Bodies()
    {
        root.setId(0);
        root.setName("ReferenceSystemZero");
        upper.setId(1);
        upper.setName("upper");
        link(upper, root);
        arm.setId(2);
        arm.setName("arm");
        link(arm, upper);
        other.setId(5);
        other.setName("other");
        link(other, root);
    }
    // Three things describe one link and have to agree: the parent pointer, the stored parent id
    // and the parent's list of children. Some operations go by the stored id, such as
    // removeFlexEffectsOf in the flex weight test.
    static void link(ZagBody& child, ZagBody& parent)
    {
        child.setParent(&parent);
        child.setStoredParentId(parent.id());
        parent.children.append(&child);
    }
    // The ids 0, 1, 2 and 5 land at positions 0 to 3, so for the last body id and position differ.
    // Code that took an id for an array index would fail on it.
    void addTo(Data& d)
    {
        for (ZagBody* b : {&root, &upper, &arm, &other})
            d.bodies.append(b);
    }
    ZagBody root, upper, arm, other;
};

// Turns vertex pointers back into the 1-based indices they were built from. This holds while x is
// left as the constructor set it; a vertex moved onto another reads as that other one. Small whole
// numbers are exact in a float, so the cast loses nothing.
std::vector<int> indicesOf(ZagVertex* const* v, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(int(v[i]->x));   // vertex i sits at x = i
    return out;
}

// A line is read through its own vertices and vertexCount, the other kinds through the common
// vertices(n), which also fills in the count. The type has to be tested first, since the
// static_cast checks nothing at run time.
std::vector<int> elementIndices(Zag_BodyElement* e)
{
    int n = 0;
    if (e->elementType == Zag_BodyElement::Line)
        return indicesOf(static_cast<ZagLine*>(e)->vertices.items(), static_cast<ZagLine*>(e)->vertexCount);
    ZagVertex** v = e->vertices(n);
    return indicesOf(v, n);
}

// A vertex equal to the one before it is dropped, and so is a last vertex equal to the first of a
// polygon. What is left must be at least 3 vertices for a polygon or 2 for a line. So {1, 2, 2, 3,
// 1} loses the second 2 and the closing 1 and gives {1, 2, 3}, while {1, 2, 1} falls to two and
// makes no element.
TEST(ZagBodyBuild, ConsecutiveDuplicatesAndShortElements)
{
    struct Case
    {
        const char* what;
        std::vector<int> polygon;   // empty: not used
        std::vector<int> line;
        std::vector<int> expected;  // empty: no element
    };
    const std::vector<Case> cases = {
        {"closing repeat", {1, 2, 2, 3, 1}, {}, {1, 2, 3}},
        {"run of three", {1, 2, 2, 2, 3}, {}, {1, 2, 3}},
        {"one vertex", {1, 1, 1}, {}, {}},
        {"two left", {1, 2, 1}, {}, {}},
        {"line of one", {}, {4, 4}, {}},
        {"line", {}, {4, 5, 5}, {4, 5}},
        {"plain", {3, 1, 2}, {}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        Data d(8);
        d.material("m");
        ZaMDMaterialGroup& g = d.group("m");
        if (!c.polygon.empty())
            g.polygons.appendList(c.polygon.data(), int(c.polygon.size()));
        if (!c.line.empty())
            g.lines.appendList(c.line.data(), int(c.line.size()));
        ZagBody body;
        d.build(body);
        // With no element expected there is no elements[0] to look at, so the case ends after the
        // count.
        if (c.expected.empty()) {
            EXPECT_EQ(body.elementCount, 0) << c.what;
            continue;
        }
        ASSERT_EQ(body.elementCount, 1) << c.what;
        EXPECT_EQ(elementIndices(body.elements[0]), c.expected) << c.what;
        EXPECT_EQ(body.elements[0]->material, d.materials[0]) << c.what;
    }
}

TEST(ZagBodyBuild, DuplicatesArePositionsNotIndices)
{
    Data d(4);
    d.vertices.coordinates[3] = d.vertices.coordinates[0];   // vertex 4 sits on vertex 1
    d.material("m");
    // The four indices all differ, so comparing indices would keep the whole list. Comparing
    // positions finds that the last vertex closes the ring on the first and drops it. Had it been
    // kept, its x of 1 would make the result read {1, 2, 3, 1}.
    const int polygon[] = {1, 2, 3, 4};
    d.group("m").polygons.appendList(polygon, 4);
    ZagBody body;
    d.build(body);
    ASSERT_EQ(body.elementCount, 1);
    EXPECT_EQ(elementIndices(body.elements[0]), (std::vector<int>{1, 2, 3}));
}

TEST(ZagBodyBuild, EveryKindWithItsMaterialAndVerticesSharedWithinAGroup)
{
    Data d(6);
    d.texCoords.append(ZaTextureCoords(0.1f, 0.2f));
    d.texCoords.append(ZaTextureCoords(0.3f, 0.4f));
    d.texCoords.append(ZaTextureCoords(0.5f, 0.6f));
    d.material("m");
    ZaMDMaterialGroup& g = d.group("m");
    g.lineWidth = 3;
    const int polygon[] = {1, 2, 3};
    const int strip[] = {2, 3, 4, 5};
    const int line[] = {5, 6};
    // Pairs of vertex index and texture coordinate index, both counted from 1. As a polygon the
    // second pair repeats vertex 1 and goes, which leaves coordinates 3, 2 and 1, so s is 0.5,
    // then 0.3, and the last t is 0.2.
    const ZaMDTVertexIndex textured[] = {{1, 3}, {1, 2}, {4, 2}, {5, 1}};
    g.polygons.appendList(polygon, 3);
    g.triangleStrips.appendList(strip, 4);
    g.lines.appendList(line, 2);
    g.texturedPolygons.appendList(textured, 4);
    // Starting one pair later skips the first {1, 3}, so this strip has vertices 1, 4, 5 with no
    // repeat and keeps its three coordinates.
    g.texturedTriangleStrips.appendList(textured + 1, 3);
    ZagBody body;
    d.build(body);
    ASSERT_EQ(body.elementCount, 5);
    // Elements come out by kind in this fixed order, not in the order the lists were filled above:
    // the strip was filled before the textured polygon but is built after it. The casts below rely
    // on these positions.
    const int kinds[] = {Zag_BodyElement::Polygon, Zag_BodyElement::TexturedPolygon, Zag_BodyElement::TMesh,
                         Zag_BodyElement::TexturedTMesh, Zag_BodyElement::Line};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(body.elements[i]->elementType, kinds[i]);
    // Vertices 1..6 made once each, in the order first used, and shared by the elements.
    ASSERT_EQ(body.vertices.count(), 6);
    EXPECT_EQ(static_cast<ZagPolygon*>(body.elements[0])->vertices[0], body.vertices[0]);
    // The strip begins at vertex 2, which the first polygon already made as the second entry.
    // Comparing pointers shows that the object itself is shared; equal coordinates would not prove
    // that.
    EXPECT_EQ(static_cast<ZagTMesh*>(body.elements[2])->vertices[0], body.vertices[1]);
    auto* tp = static_cast<ZagTexturedPolygon*>(body.elements[1]);
    ASSERT_EQ(tp->vertexCount, 3);   // 1 (pair 3) 1 (pair 2) dropped with its pair
    ASSERT_EQ(tp->texCoords.count(), 3);
    EXPECT_EQ(tp->texCoords[0].s, 0.5f);
    EXPECT_EQ(tp->texCoords[1].s, 0.3f);
    EXPECT_EQ(tp->texCoords[2].t, 0.2f);
    auto* tm = static_cast<ZagTexturedTMesh*>(body.elements[3]);
    ASSERT_EQ(tm->texCoords.count(), 3);
    EXPECT_EQ(tm->swapFlags[2], 0);
    EXPECT_EQ(static_cast<ZagLine*>(body.elements[4])->lineWidth, 3);
}

TEST(ZagBodyBuild, MissingMaterialIsReportedAndTheGroupGoesOn)
{
    Data d(3);
    d.material("present");
    const int polygon[] = {1, 2, 3};
    ZaMDMaterialGroup& g = d.group("skin");
    g.polygons.appendList(polygon, 3);
    g.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0)));
    ZagBody body;
    // Capturing has to start before the build and is read after it. The whole text is compared, so
    // the message must appear exactly once for the group, although both its polygon and its bone
    // lack the material.
    testing::internal::CaptureStderr();
    d.build(body);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't find material skin\n");
    ASSERT_EQ(body.elementCount, 1);
    EXPECT_EQ(body.elements[0]->material, nullptr);
    ASSERT_EQ(body.bones.count(), 1);
    EXPECT_EQ(body.bones[0].material, nullptr);
    EXPECT_GT(body.bones[0].polygons.count(), 0);   // the bone built its geometry
}

TEST(ZagBodyBuild, GroupsMakeTheirOwnVerticesAndWeldingMergesThem)
{
    Bodies b;
    Data d(8);
    b.addTo(d);
    d.material("m1");
    d.material("m2");
    const int first[] = {7, 1, 2};
    const int second[] = {3, 7, 4};
    d.group("m1").polygons.appendList(first, 3);
    d.group("m2").polygons.appendList(second, 3);
    ZaMDFlexVEffects flex;
    flex.bodyName = "upper";
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, 7));
    d.vertices.effects.addFlexEffect(flex);
    d.build(b.arm);
    // Vertex 7 is used by both groups, and sharing stops at the group, so 3 + 3 = 6 vertices are
    // made and two of them sit at the same place.
    ASSERT_EQ(b.arm.vertices.count(), 6);
    ZagVertex* a = static_cast<ZagPolygon*>(b.arm.elements[0])->vertices[0];
    ZagVertex* c = static_cast<ZagPolygon*>(b.arm.elements[1])->vertices[1];
    ASSERT_NE(a, c);
    EXPECT_EQ(a->x, 7.0f);
    EXPECT_EQ(c->x, 7.0f);
    // Different weights on the two copies, a flex2 on one, a blend on the other.
    static_cast<ZagVertexFlexEffect*>(a->effects[0])->weight = 0.2f;
    static_cast<ZagVertexFlexEffect*>(c->effects[0])->weight = 0.6f;
    a->addEffect(new ZagVertexFlex2Effect(0.3f, 5));
    auto* blend = new ZagVertexBlendEffect;
    blend->delta = ZtPoint(1, 2, 3);
    c->addEffect(blend);

    // Welding averages flex weights over the two merged copies, and a copy without the effect
    // counts as 0. The parent weights give (0.2 + 0.6) / 2 = 0.4, and the weight toward body 5
    // gives (0.3 + 0) / 2 = 0.15. The blend delta is not averaged: its z stays 3 although one copy
    // had no blend.
    b.arm.weldVertices();
    ASSERT_EQ(b.arm.vertices.count(), 5);
    ZagVertex* merged = static_cast<ZagPolygon*>(b.arm.elements[0])->vertices[0];
    EXPECT_EQ(static_cast<ZagPolygon*>(b.arm.elements[1])->vertices[1], merged);
    ASSERT_EQ(merged->effects.count(), 3);
    // The type numbers match the classes used in the casts: 2 is ZagVertexFlexEffect toward the
    // parent, 3 is ZagVertexFlex2Effect toward a body given by id, and 4 is ZagVertexBlendEffect.
    ASSERT_EQ(merged->effects[0]->type, 2);   // parent (id 1) before body 5
    EXPECT_FLOAT_EQ(static_cast<ZagVertexFlexEffect*>(merged->effects[0])->weight, 0.4f);
    ASSERT_EQ(merged->effects[1]->type, 3);
    EXPECT_FLOAT_EQ(static_cast<ZagVertexFlex2Effect*>(merged->effects[1])->weight, 0.15f);
    EXPECT_EQ(static_cast<ZagVertexFlex2Effect*>(merged->effects[1])->bodyId, 5);
    ASSERT_EQ(merged->effects[2]->type, 4);
    EXPECT_EQ(static_cast<ZagVertexBlendEffect*>(merged->effects[2])->delta.z, 3.0f);
    // The list counts vertices and not effects, so the merged vertex with its three effects makes
    // one entry.
    EXPECT_EQ(b.arm.effectVertices.count(), 1);
    EXPECT_TRUE(b.arm.hasDeformingEffects);
}

TEST(ZagBodyBuild, WeldingKeepsLinesOnLiveVertices)
{
    Data d(4);
    d.material("m");
    const int p1[] = {1, 2, 3};
    const int p2[] = {3, 4, 1};
    const int line[] = {3, 4};
    d.group("m").polygons.appendList(p1, 3);
    ZaMDMaterialGroup& g2 = d.group("m");
    g2.polygons.appendList(p2, 3);
    g2.lines.appendList(line, 2);
    // The groups are built one after the other, so the elements are the first group's polygon, the
    // second group's polygon and then its line, which is why the line is found at position 2.
    ZagBody body;
    d.build(body);
    body.weldVertices();
    // The line used the second group's vertex 3, which welding replaced.
    auto* l = static_cast<ZagLine*>(body.elements[2]);
    EXPECT_EQ(l->vertices[0], static_cast<ZagPolygon*>(body.elements[0])->vertices[2]);
    // The groups make 3 + 3 vertices. Vertices 1 and 3 exist twice and are merged, which leaves 4.
    EXPECT_EQ(body.vertices.count(), 4);
    EXPECT_EQ(elementIndices(l), (std::vector<int>{3, 4}));
}

TEST(ZagBodyBuild, WeldingOnTheReferenceBodyCountsFlexForNoBody)
{
    Data d(3);
    d.material("m");
    const int p[] = {1, 2, 3};
    d.group("m").polygons.appendList(p, 3);
    ZaMDFlexVEffects flex;
    flex.bodyName = "nobody";
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, 1));
    d.vertices.effects.addFlexEffect(flex);
    ZagBody root;
    root.setId(0);
    d.build(root);
    ASSERT_EQ(root.vertices[0]->effects.count(), 1);
    // No two vertices coincide here, so the count stays 3 and nothing is merged. The flex effect
    // still goes, because the body with id 0 has no parent that it could follow: welding rebuilds
    // the weights even for a vertex that has no duplicate.
    root.weldVertices();
    EXPECT_EQ(root.vertices.count(), 3);
    for (int i = 0; i < root.vertices.count(); ++i)
        EXPECT_EQ(root.vertices[i]->effects.count(), 0);
}

TEST(ZagBodyBuild, FlexEntriesFollowTheParentOrANamedBody)
{
    Bodies b;
    Data d(5);
    b.addTo(d);
    d.material("m");
    const int p[] = {1, 2, 3, 4, 5};
    d.group("m").polygons.appendList(p, 5);
    struct Entry
    {
        const char* body;
        float weight;
        int vertex;
    };
    // Seen from arm, "upper" is the parent and gives type 2, while "other" is neither arm nor its
    // parent and gives type 3 with id 5. Vertex 5 is named by no entry and serves as the control.
    const Entry entries[] = {{"upper", 0.25f, 1}, {"other", 0.5f, 2}, {"missing", 0.75f, 3}, {"other", 0.0f, 4}};
    for (const Entry& e : entries) {
        ZaMDFlexVEffects flex;
        flex.bodyName = e.body;
        flex.weights.append(ZaMDFlexVEffects::Weight(e.weight, e.vertex));
        d.vertices.effects.addFlexEffect(flex);
    }
    d.build(b.arm);
    ZagVertex* const* v = static_cast<ZagPolygon*>(b.arm.elements[0])->vertices.items();
    ASSERT_EQ(v[0]->effects.count(), 1);
    EXPECT_EQ(v[0]->effects[0]->type, 2);
    ASSERT_EQ(v[1]->effects.count(), 1);
    ASSERT_EQ(v[1]->effects[0]->type, 3);
    EXPECT_EQ(static_cast<ZagVertexFlex2Effect*>(v[1]->effects[0])->bodyId, 5);
    ASSERT_EQ(v[2]->effects.count(), 1);
    EXPECT_EQ(v[2]->effects[0]->type, 2);   // no such body: toward the parent
    EXPECT_EQ(v[3]->effects.count(), 0);    // weight 0
    EXPECT_EQ(v[4]->effects.count(), 0);
}

TEST(ZagBodyBuild, BlendEffectsKeepTheGroupOnlyForASliderItHolds)
{
    Data d(3);
    d.material("m");
    const int p[] = {1, 2, 3};
    d.group("m").polygons.appendList(p, 3);
    ZagSliderGroup face;
    face.name = "face";
    face.sliderNames.append("smile");
    face.sliderNames.append("frown");
    // Names and values are kept at the same length. With two sliders the valid indices are 0 and
    // 1, so of the indices tried below 1 is the last valid one, 2 lies just past the end and -1
    // lies before the start.
    face.sliderValues.resize(2, 0.0f);
    d.sliderGroups.append(&face);
    const int sliderIndex[] = {1, 2, -1, 0};
    const char* group[] = {"face", "face", "face", "absent"};
    for (int i = 0; i < 3; ++i) {
        ZaMDBlendVEffects blend;
        blend.sliderGroupName = group[i];
        blend.sliderIndex = sliderIndex[i];
        blend.vectors.append(ZaMDBlendVEffects::Vector(1, 0, 0, i + 1));
        d.vertices.effects.addBlendEffect(blend);
    }
    // A second blend on vertex 1, added after the one for "face". The two stay separate effects in
    // the order they were added, so this one is found at position 1.
    ZaMDBlendVEffects absent;
    absent.sliderGroupName = "absent";
    absent.sliderIndex = 0;
    absent.vectors.append(ZaMDBlendVEffects::Vector(0, 0, 1, 1));
    d.vertices.effects.addBlendEffect(absent);
    ZagBody body;
    d.build(body);
    ZagVertex* const* v = static_cast<ZagPolygon*>(body.elements[0])->vertices.items();
    auto blendOf = [](ZagVertex* x, int k) { return static_cast<ZagVertexBlendEffect*>(x->effects[k]); };
    ASSERT_EQ(v[0]->effects.count(), 2);
    EXPECT_EQ(blendOf(v[0], 0)->sliderGroup, &face);
    EXPECT_EQ(blendOf(v[0], 0)->sliderIndex, 1);
    EXPECT_EQ(blendOf(v[0], 1)->sliderGroup, nullptr);   // no such group
    ASSERT_EQ(v[1]->effects.count(), 1);
    EXPECT_EQ(blendOf(v[1], 0)->sliderGroup, nullptr);   // slider 2 of 2
    // When the slider can't be resolved, the group is cleared and the index becomes -1, even
    // though the data said 2. The effect itself is kept with its delta, as the check on the third
    // vertex shows.
    EXPECT_EQ(blendOf(v[1], 0)->sliderIndex, -1);
    ASSERT_EQ(v[2]->effects.count(), 1);
    EXPECT_EQ(blendOf(v[2], 0)->sliderGroup, nullptr);   // slider -1
    EXPECT_EQ(blendOf(v[2], 0)->delta.x, 1.0f);
}

TEST(ZagBodyBuild, IndicesTheDataDoesNotHoldAreSkipped)
{
    Bodies b;
    Data d(8);
    b.addTo(d);
    for (int i = 0; i < 4; ++i)
        d.texCoords.append(ZaTextureCoords(0.25f * i, 0.0f));
    d.material("m");
    ZaMDMaterialGroup& g = d.group("m");
    const int polygon[] = {1, 2, 3};
    const int outside[] = {1, 9, 2};
    // One bad index discards the whole element and not just the entry: without the 0 this line
    // would still have the two vertices it needs, yet no line is built.
    const int zero[] = {0, 1, 2};
    g.polygons.appendList(polygon, 3);
    g.polygons.appendList(outside, 3);
    g.lines.appendList(zero, 3);
    const ZaMDTVertexIndex goodStrip[] = {{4, 1}, {5, 2}, {6, 4}};
    // There are 4 texture coordinates, so 4 in the strip above is the last valid index and 5 here
    // is one too many. The vertex indices of this strip are all valid, so the texture index alone
    // rejects it.
    const ZaMDTVertexIndex badStrip[] = {{4, 1}, {5, 5}, {6, 2}};
    g.texturedTriangleStrips.appendList(goodStrip, 3);
    g.texturedTriangleStrips.appendList(badStrip, 3);
    ZaMDFlexVEffects flex;
    flex.bodyName = "upper";
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, 9));
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, -3));
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, 2));
    d.vertices.effects.addFlexEffect(flex);
    ZaMDBlendVEffects blend;
    blend.vectors.append(ZaMDBlendVEffects::Vector(1, 1, 1, 9));
    blend.vectors.append(ZaMDBlendVEffects::Vector(1, 1, 1, 0));
    d.vertices.effects.addBlendEffect(blend);
    d.build(b.arm);
    ASSERT_EQ(b.arm.elementCount, 2);
    EXPECT_EQ(b.arm.elements[0]->elementType, Zag_BodyElement::Polygon);
    EXPECT_EQ(b.arm.elements[1]->elementType, Zag_BodyElement::TexturedTMesh);
    // Vertices 1 to 3 come from the polygon and 4 to 6 from the good strip. The data holds 8, but
    // 7 and 8 are used by no element and are not made.
    EXPECT_EQ(b.arm.vertices.count(), 6);
    int effects = 0;
    for (int i = 0; i < b.arm.vertices.count(); ++i)
        effects += b.arm.vertices[i]->effects.count();
    EXPECT_EQ(effects, 1);   // only the weight on vertex 2

    // No VERTICES section: nothing is made, bones still are.
    Data none(0);
    none.material("m");
    ZaMDMaterialGroup& g2 = none.group("m");
    g2.polygons.appendList(polygon, 3);
    g2.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0)));
    ZagBody empty;
    // Bones carry their own end points and need no vertex data, so they are built even with the
    // null vertex pointer.
    none.build(empty, false);
    EXPECT_EQ(empty.elementCount, 0);
    EXPECT_EQ(empty.vertices.count(), 0);
    EXPECT_EQ(empty.bones.count(), 1);
}

TEST(ZagBodyBuild, VerticesGrowInStepsAndAreTrimmedToThoseMade)
{
    Data d(250);
    d.material("m");
    std::vector<int> big;
    for (int i = 1; i <= 250; ++i)
        big.push_back(i);
    d.group("m").polygons.appendList(big.data(), 250);
    ZagBody body;
    d.build(body);
    // The build itself cuts vertices to the number made. The elements array keeps its spare
    // storage until trimElements, so its count() is not the number of elements; elementCount is.
    EXPECT_EQ(body.vertices.count(), 250);
    EXPECT_EQ(body.elements.count(), 500);   // storage grows by 500
    body.trimElements();
    EXPECT_EQ(body.elements.count(), 1);
}

// Element management

struct Elements : ::testing::Test
{
    // Makes a polygon without vertices, which is enough for tests about lists and materials, and
    // hands it to the body. The material may be null.
    ZagPolygon* polygon(ZagMaterial* m)
    {
        auto* p = new ZagPolygon;
        p->material = m;
        body.addElement(p);
        return p;
    }
    ZagBody body;
    ZagMaterial m1, m2, m3;
};

TEST_F(Elements, MainMaterialIsTheMostUsedFirstSeen)
{
    for (ZagMaterial* m : {&m1, &m2, &m2, &m1, &m3})
        polygon(m);
    polygon(nullptr);
    body.chooseMainMaterial();
    // At this point m1 and m2 are used twice each, m3 once and null once. The tie goes to m1,
    // which was met first; one more polygon gives m2 three uses and it wins.
    EXPECT_EQ(body.mainMaterial, &m1);
    polygon(&m2);
    body.chooseMainMaterial();
    EXPECT_EQ(body.mainMaterial, &m2);
    ZagBody none;
    none.chooseMainMaterial();
    EXPECT_EQ(none.mainMaterial, nullptr);
}

TEST_F(Elements, CollectMaterialsListsBonesFirstAndNullOnce)
{
    ZagBone bone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0));
    bone.material = &m3;
    body.addBone(bone);
    polygon(&m1);
    polygon(&m3);
    ZtDArray<ZagMaterial*> out;
    body.collectMaterials(out);
    ASSERT_EQ(out.count(), 2);
    EXPECT_EQ(out[0], &m3);
    EXPECT_EQ(out[1], &m1);

    polygon(nullptr);
    polygon(nullptr);
    // The same array is passed again while it still holds two entries. It ends with three and not
    // five, so entries from the earlier call are not repeated, and the two polygons without
    // material add a single null.
    body.collectMaterials(out);
    ASSERT_EQ(out.count(), 3);
    EXPECT_EQ(out[2], nullptr);
    EXPECT_FALSE(body.hasTransparentMaterial());   // a null entry is not transparent
    m1.transparent = true;
    EXPECT_TRUE(body.hasTransparentMaterial());
    EXPECT_TRUE(body.usesMaterial(&m3));
    EXPECT_FALSE(body.usesMaterial(&m2));
    // Starts at a value that no element kind is expected to have, so the check below shows that
    // the call wrote the kind of the element it found.
    int kind = -1;
    EXPECT_TRUE(body.hasElementWithoutMaterial(&kind));
    EXPECT_EQ(kind, Zag_BodyElement::Polygon);
}

TEST_F(Elements, RemoveElementFromTheDrawListsAndTheElements)
{
    ZagPolygon* a = polygon(&m1);
    ZagPolygon* b = polygon(&m1);
    ZagPolygon* c = polygon(&m1);
    body.opaqueElements.append(a);
    body.opaqueElements.append(b);
    body.opaqueElements.append(c);
    body.transparentElements.append(c);

    // An element that was never added gives false, and neither the elements nor the draw lists
    // change.
    ZagPolygon stranger;
    EXPECT_FALSE(body.removeElement(&stranger));
    EXPECT_EQ(body.elementCount, 3);
    EXPECT_EQ(body.opaqueElements.count(), 3);

    EXPECT_TRUE(body.removeElement(a));
    EXPECT_EQ(body.elementCount, 2);
    EXPECT_EQ(body.elements[0], c);   // the last moved in
    // Removing a moves c from the last place into the gap, giving c, b, and the freed slot is set
    // to null. The order of elements is therefore not kept by a single removal.
    EXPECT_EQ(body.elements[2], nullptr);
    ASSERT_EQ(body.opaqueElements.count(), 2);
    EXPECT_EQ(body.opaqueElements[0], c);

    EXPECT_TRUE(body.removeElement(c));   // from the transparent list only
    EXPECT_EQ(body.transparentElements.count(), 0);
    EXPECT_EQ(body.opaqueElements.count(), 2);
    EXPECT_EQ(body.elementCount, 1);
    // The opaque list still names c, which is no longer one of the body's elements, so the list is
    // emptied before the body is torn down.
    body.opaqueElements.resize(0);
}

TEST_F(Elements, RemoveElementsKeepsAddressOrderAndDeletesEachOnce)
{
    std::vector<ZagPolygon*> p;
    for (int i = 0; i < 5; ++i)
        p.push_back(polygon(&m1));
    // Filled from last to first, so the order found after the removal can't be left over from the
    // order of insertion.
    for (int i = 4; i >= 0; --i)
        body.opaqueElements.append(p[i]);
    body.transparentElements.append(p[1]);
    // One element is listed twice and there is a null. The repeat must count once and the null
    // must be ignored, which leaves 5 - 2 = 3 elements.
    ZtDArray<Zag_BodyElement*> gone;
    gone.append(p[1]);
    gone.append(p[3]);
    gone.append(p[1]);
    gone.append(nullptr);
    body.removeElements(gone);
    ASSERT_EQ(body.elementCount, 3);
    // Heap addresses need not rise with the order of allocation, so the expected order has to be
    // sorted and can't be taken from p. Both elements and the opaque list must end up in it.
    std::vector<Zag_BodyElement*> expected = {p[0], p[2], p[4]};
    std::sort(expected.begin(), expected.end());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body.elements[i], expected[i]);
        EXPECT_EQ(body.opaqueElements[i], expected[i]);
    }
    EXPECT_EQ(body.opaqueElements.count(), 3);
    EXPECT_EQ(body.transparentElements.count(), 0);
    body.opaqueElements.resize(0);
}

TEST_F(Elements, MakeTexturedReplacesPolygonsAndStrips)
{
    ZagVertex v[3];
    for (int i = 0; i < 3; ++i)
        v[i].x = float(i);
    ZtDArray<ZagVertex*> pv;
    for (ZagVertex& x : v)
        pv.append(&x);
    ZagPolygon* p = polygon(&m2);
    p->setVertices(pv);
    auto* strip = new ZagTMesh;
    strip->setStrip(pv, ZtDArray<int>());
    body.addElement(strip);
    auto* line = new ZagLine;
    body.addElement(line);

    // The textured element takes the place of the old one, so positions 1 and 2 still mean the
    // strip and the line in the calls below. Material and vertices carry over, with one zero
    // coordinate for each of the three vertices. A line has no textured form here and comes back
    // unchanged.
    Zag_BodyElement* t = body.makeTextured(0);
    ASSERT_EQ(t->elementType, Zag_BodyElement::TexturedPolygon);
    EXPECT_EQ(t->material, &m2);
    EXPECT_EQ(static_cast<ZagTexturedPolygon*>(t)->texCoords.count(), 3);
    EXPECT_EQ(static_cast<ZagTexturedPolygon*>(t)->texCoords[2].s, 0.0f);
    EXPECT_EQ(body.makeTextured(1)->elementType, Zag_BodyElement::TexturedTMesh);
    EXPECT_EQ(body.makeTextured(2), line);
    // The vertices are locals of this test while the body belongs to the fixture and lives longer.
    // Clearing now makes sure that no element still points at them once the test body ends.
    body.clearGeometry();
}

TEST_F(Elements, CopyElementBuildsTheSameKindHere)
{
    Bodies b;
    Data d(4);
    d.material("m");
    const int polygonList[] = {1, 2, 3};
    const int strip[] = {1, 2, 3, 4};
    const int line[] = {1, 2};
    ZaMDMaterialGroup& g = d.group("m");
    g.polygons.appendList(polygonList, 3);
    g.triangleStrips.appendList(strip, 4);
    g.lines.appendList(line, 2);
    // The list of bodies is left empty here, but "upper" is arm's parent and an unknown name also
    // leads to the parent, so vertex 1 of arm gets a parent flex of 0.5 either way.
    ZaMDFlexVEffects flex;
    flex.bodyName = "upper";
    flex.weights.append(ZaMDFlexVEffects::Weight(0.5f, 1));
    d.vertices.effects.addFlexEffect(flex);
    d.build(b.arm);
    ASSERT_EQ(b.arm.elementCount, 3);

    // A line is not copied: the answer is the last element before (none here).
    EXPECT_EQ(b.other.copyElement(*b.arm.elements[2], 2, 1, nullptr), nullptr);
    Zag_BodyElement* copy = b.other.copyElement(*b.arm.elements[0], 2, 1, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->elementType, Zag_BodyElement::Polygon);
    EXPECT_EQ(copy->material, d.materials[0]);
    EXPECT_EQ(elementIndices(copy), (std::vector<int>{1, 2, 3}));
    // Vertex 1 followed "upper" (the old parent) by 0.5; here it follows body 1 by flex2.
    ZagVertex* v = static_cast<ZagPolygon*>(copy)->vertices[0];
    // The numbers 2 and 1 passed to copyElement are the ids of arm and of its parent. The parent
    // flex can't stay as it was, because the parent of other is the root, so it turns into a flex2
    // that names body 1.
    ASSERT_EQ(v->effects.count(), 2);
    EXPECT_EQ(v->effects[0]->type, 3);
    EXPECT_EQ(static_cast<ZagVertexFlex2Effect*>(v->effects[0])->bodyId, 1);
    EXPECT_FLOAT_EQ(static_cast<ZagVertexFlex2Effect*>(v->effects[0])->weight, 0.5f);
    Zag_BodyElement* strip2 = b.other.copyElement(*b.arm.elements[1], 2, 1, nullptr);
    ASSERT_NE(strip2, nullptr);
    EXPECT_EQ(strip2->elementType, Zag_BodyElement::TMesh);
    EXPECT_EQ(b.other.copyElement(*b.arm.elements[2], 2, 1, nullptr), strip2);
    // The copied polygon brought vertices 1, 2 and 3, and the strip reused them and added vertex
    // 4. Copies wait in newVertices and join vertices only when adoptNewVertices is called, which
    // lets several copied elements share them.
    EXPECT_EQ(b.other.newVertices.count(), 4);
    b.other.adoptNewVertices();
    EXPECT_EQ(b.other.vertices.count(), 4);
}

TEST_F(Elements, ClearGeometryExceptBonesKeepsBoneElementsInOrder)
{
    polygon(&m1);
    auto* first = new ZagBone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0));
    body.addElement(first);
    body.addElement(new ZagLine);
    // These bones are added as elements, between other kinds, and are not the entries of the bones
    // array. After the clearing they close up to positions 0 and 1 in their old order;
    // clearGeometry then removes them too.
    auto* second = new ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0));
    body.addElement(second);
    body.vertices.append(new ZagVertex);
    body.clearGeometryExceptBones();
    ASSERT_EQ(body.elementCount, 2);
    EXPECT_EQ(body.elements[0], first);
    EXPECT_EQ(body.elements[1], second);
    EXPECT_EQ(body.vertices.count(), 0);
    body.clearGeometry();
    EXPECT_EQ(body.elementCount, 0);
}

TEST_F(Elements, CopyElementCarriesTextureCoordinatesAndTheTexelFlag)
{
    Bodies b;
    Data d(4);
    for (int i = 0; i < 4; ++i)
        d.texCoords.append(ZaTextureCoords(0.1f * (i + 1), 0.5f));
    d.material("m");
    // Vertex and coordinate indices run in opposite directions, so a copy that mixed them up would
    // show. The s values in vertex order are 0.4, 0.3, 0.2 and 0.1; the polygon takes the first
    // three pairs and the strip all four.
    const ZaMDTVertexIndex textured[] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}};
    ZaMDMaterialGroup& g = d.group("m");
    g.texturedPolygons.appendList(textured, 3);
    g.texturedTriangleStrips.appendList(textured, 4);
    d.build(b.arm);
    ASSERT_EQ(b.arm.elementCount, 2);
    static_cast<ZagTexturedPolygon*>(b.arm.elements[0])->hasTransparentTexels = true;
    static_cast<ZagTexturedTMesh*>(b.arm.elements[1])->hasTransparentTexels = true;

    for (int i = 0; i < 2; ++i) {
        Zag_BodyElement* copy = b.other.copyElement(*b.arm.elements[i], 2, 1, &d.sliderGroups);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->elementType, b.arm.elements[i]->elementType);
        const ZtDArray<ZaTextureCoords>& coords =
            i == 0 ? static_cast<ZagTexturedPolygon*>(copy)->texCoords : static_cast<ZagTexturedTMesh*>(copy)->texCoords;
        ASSERT_EQ(coords.count(), i == 0 ? 3 : 4);
        EXPECT_FLOAT_EQ(coords[0].s, 0.4f);
        EXPECT_FLOAT_EQ(coords[2].s, 0.2f);
        EXPECT_TRUE(i == 0 ? static_cast<ZagTexturedPolygon*>(copy)->hasTransparentTexels
                           : static_cast<ZagTexturedTMesh*>(copy)->hasTransparentTexels);
    }
    b.other.adoptNewVertices();
}

TEST_F(Elements, RemoveUnusedVerticesMarksAndDeletes)
{
    Data d(5);
    d.material("m");
    const int p[] = {1, 2, 3};
    d.group("m").polygons.appendList(p, 3);
    ZaMDBlendVEffects blend;
    blend.vectors.append(ZaMDBlendVEffects::Vector(1, 0, 0, 2));
    d.vertices.effects.addBlendEffect(blend);
    ZagBody b2;
    d.build(b2);
    // Two loose vertices, one of them with an effect.
    auto* loose = new ZagVertex;
    loose->addEffect(new ZagVertexFlexEffect(0.5f));
    b2.vertices.append(loose);
    b2.vertices.append(new ZagVertex);
    // The loose vertices were appended directly to the array, so effectVertices doesn't know them
    // until it is rebuilt. It then holds vertex 2 with its blend and the loose vertex with its
    // flex.
    b2.rebuildEffectVertices();
    ASSERT_EQ(b2.effectVertices.count(), 2);
    b2.removeUnusedVertices();
    EXPECT_EQ(b2.vertices.count(), 3);
    ASSERT_EQ(b2.effectVertices.count(), 1);
    EXPECT_EQ(b2.effectVertices[0].vertex->x, 2.0f);
    // Removal uses the normal itself to mark vertices in use, so normals can't be relied on after
    // it unless they had been computed before.
    EXPECT_EQ(b2.vertices[0]->normal[0], 1.0f);   // the mark stays without computed normals

    b2.computeNormals();
    b2.removeUnusedVertices();
    // With computed normals the marks are replaced by a fresh computation. The points (1, 1), (2,
    // 4), (3, 9) have edges (1, 3) and (1, 5), whose cross product is 1 * 5 - 3 * 1 = 2, so the
    // normal points to +z.
    EXPECT_FLOAT_EQ(b2.vertices[0]->normal[2], 1.0f);   // recomputed: the polygon faces +z
}

TEST_F(Elements, VertexNormalsAccumulateOverPolygonsAndStripTriangles)
{
    Data d(4);
    d.vertices.coordinates[0] = ZtPoint(0, 0, 0);
    d.vertices.coordinates[1] = ZtPoint(1, 0, 0);
    d.vertices.coordinates[2] = ZtPoint(0, 1, 0);
    d.vertices.coordinates[3] = ZtPoint(1, 1, 0);
    d.material("m");
    const int strip[] = {1, 2, 3, 4};
    d.group("m").triangleStrips.appendList(strip, 4);
    ZagBody b2;
    d.build(b2);
    // The strip gives the triangles 1, 2, 3 and 2, 3, 4, whose raw vertex orders wind in opposite
    // directions: +z and -z. Every second triangle has to be flipped, or the sums at the shared
    // vertices 2 and 3 would cancel to zero and could not be brought to length 1. Accumulating has
    // to come before normalizing.
    b2.accumulateVertexNormals();
    b2.normalizeVertexNormals();
    for (int i = 0; i < 4; ++i) {
        const float* n = b2.vertices[i]->normal;
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5) << i;
        EXPECT_NEAR(std::fabs(n[2]), 1.0f, 1e-5) << i;
    }
}

TEST_F(Elements, FlexWeightsMoveBetweenBodiesAndAreRemoved)
{
    Bodies b;
    auto* v = new ZagVertex;
    v->addEffect(new ZagVertexFlex2Effect(0.5f, 5));
    v->addEffect(new ZagVertexFlexEffect(0.25f));
    b.arm.vertices.append(v);
    b.arm.transferFlexWeights(1, 5, 1, 7);   // body 5 renumbered 7
    ASSERT_EQ(v->effects.count(), 2);
    float toSeven = 0.0f;
    float toParent = 0.0f;
    // Weights are summed by kind and not read at fixed positions, since the order of the effects
    // after a transfer is not part of what is tested.
    for (int i = 0; i < v->effects.count(); ++i) {
        if (v->effects[i]->type == 3) {
            EXPECT_EQ(static_cast<ZagVertexFlex2Effect*>(v->effects[i])->bodyId, 7);
            toSeven += static_cast<ZagVertexFlex2Effect*>(v->effects[i])->weight;
        } else if (v->effects[i]->type == 2) {
            toParent += static_cast<ZagVertexFlexEffect*>(v->effects[i])->weight;
        }
    }
    EXPECT_FLOAT_EQ(toSeven, 0.5f);
    EXPECT_FLOAT_EQ(toParent, 0.25f);
    // The stored parent id of arm is 1, so this removes the type 2 effect, which carries no body
    // id of its own. The effect toward body 7 has to survive it.
    b.arm.removeFlexEffectsOf(1);   // the parent by the stored parent id
    ASSERT_EQ(v->effects.count(), 1);
    EXPECT_EQ(v->effects[0]->type, 3);
    b.arm.removeFlexEffectsOf(7);
    EXPECT_EQ(v->effects.count(), 0);
}

// Extents

TEST(ZagBodyExtents, ElementsBonesOrNothing)
{
    ZagBody empty;
    // A body with nothing to measure reports a box from -1 to 1 on each axis, which gives size 2
    // and radius 1. Asking for the size also fills the cached limits read below.
    EXPECT_FLOAT_EQ(empty.extentSize(), 2.0f);
    EXPECT_TRUE(empty.extentsValid);
    EXPECT_EQ(empty.minY, -1.0f);
    EXPECT_EQ(empty.maxZ, 1.0f);
    EXPECT_FLOAT_EQ(empty.extentRadius(), 1.0f);

    ZagBody bones;
    bones.addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, 0, 10)));
    ASSERT_EQ(bones.bones.count(), 1);
    const ZagBone& bone = bones.bones[0];
    EXPECT_FLOAT_EQ(bones.minX, bone.minX() - 0.06f);
    EXPECT_FLOAT_EQ(bones.maxX, bone.maxX() + 0.06f);
    EXPECT_FLOAT_EQ(bones.minZ, bone.minZ() - 0.06f);
    // Bones get a margin of 0.06 on every side, so the end at z = 10 gives 10.06. addBone
    // refreshes the cache itself; no computeExtents is needed before reading it.
    EXPECT_FLOAT_EQ(bones.maxZ, 10.06f);
    // A second bone inside the first changes nothing: its own value is compared.
    bones.addBone(ZagBone(ZtPoint(0, 0, 1), ZtPoint(0, 0, 9.98f)));
    EXPECT_FLOAT_EQ(bones.maxZ, 10.06f);
    float e[6];
    bones.boundingExtents(e[0], e[1], e[2], e[3], e[4], e[5], 0.0f, 0);
    EXPECT_FLOAT_EQ(e[4], -0.06f);
    EXPECT_FLOAT_EQ(e[5], 10.06f);
    bones.clearBones();
    EXPECT_EQ(bones.maxX, 1.0f);

    // Adding an element does not refresh the cache until computeExtents runs.
    Data d(3);
    d.material("m");
    const int p[] = {1, 2, 3};
    d.group("m").polygons.appendList(p, 3);
    ZagBody body;
    // Fills the cache with the default box first, so the stale value after the build can be told
    // from the real one: maxX stays 1 although the vertices reach x = 3.
    body.computeExtents();
    d.build(body);
    EXPECT_EQ(body.maxX, 1.0f);
    body.computeExtents();
    EXPECT_EQ(body.minX, 1.0f);
    EXPECT_EQ(body.maxX, 3.0f);
    EXPECT_EQ(body.maxY, 9.0f);
    // The box runs from 1 to 3 in x, from 1 to 9 in y and is flat in z. The size is the longest
    // side, 9 - 1 = 8; the radius is the largest distance from zero along an axis, 9, and not the
    // length of the corner vector.
    EXPECT_FLOAT_EQ(body.extentSize(), 8.0f);
    EXPECT_FLOAT_EQ(body.extentRadius(), 9.0f);

    ZagBody nothing;
    // Unlike the cached limits, boundingExtents has no default box. Without geometry it returns
    // minimum above maximum, which leaves a box unchanged when the two are merged by min and max.
    nothing.boundingExtents(e[0], e[1], e[2], e[3], e[4], e[5], 0.0f, 0);
    EXPECT_EQ(e[0], FLT_MAX);
    EXPECT_EQ(e[5], -FLT_MAX);
}

TEST(ZagBodyExtents, PrintExtentsLine)
{
    ZagBody body;
    body.setId(3);
    body.setName("hand");
    std::ostringstream out;
    // Nothing computed the extents beforehand, yet the default box is printed. The line gives name
    // and id, then the minimum and maximum for x, y and z in turn.
    body.printExtents(out);
    EXPECT_EQ(out.str(), "hand (3): -1 1, -1 1, -1 1\n");
}

} // namespace
