/*
 * Checks how one body's vertices, elements, bones and vertex effects are turned into the named
 * sections of a ZaModelData. Arm builds a small model by hand, a test adds geometry to one body,
 * and exported() runs the export and hands back the data. In that data vertices and texture
 * coordinates are referred to by numbers starting at 1, elements are grouped by material, and
 * effects are grouped by the body or slider they belong to. Blanks in names become underscores.
 */
#include "ZagModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZaModelData.h"
#include "anim/model/ModelTestUtil.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagMaterial.h"
#include "ZagSliderGroup.h"

namespace {

using zagtest::addVertex;

// Bodies by hand: "upper arm" (1) at the top, "fore arm" (2) under it, 4 and "b 7" at the top.
struct Arm
{
    // A parent has to be added before its children, because add() looks it up in its slot; slot 0
    // is filled by setUpDefaults(). The ids leave gaps at 3, 5 and 6. No test gives the third
    // material to an element, so it must not turn up in the data.
    Arm()
    {
        model.setUpDefaults();
        upper = add(1, 0, "upper arm");
        fore = add(2, 1, "fore arm");
        four = add(4, 0, "b4");
        seven = add(7, 0, "b 7");
        skin.name = "light skin";
        skin.setId(1);
        cloth.name = "cloth";
        cloth.setId(2);
        unused.name = "unused";
        unused.setId(3);
    }
    // Links the body both ways and fills its slot without going through the model's editing calls.
    // The id must lie within the existing slots, and the stored parent id is set separately from
    // the parent pointer.
    ZagBody* add(int id, int parent, const char* name)
    {
        auto* b = new ZagBody;
        b->setId(id);
        b->setName(ZtStr(name));
        ZagBody* p = model.bodies[parent];
        b->setParent(p);
        b->setStoredParentId(parent);
        b->model = &model;
        p->children.append(b);
        model.bodies[id] = b;
        return b;
    }
    ZaModelData exported(ZagBody* b)
    {
        ZaModelData data;
        // The name is converted here and passed in, so "fore arm" arrives as "fore_arm", and the
        // section names are built from that.
        model.exportBodyGeometry(data, b, ZagModel::exportName(b->name()), b->vertices);
        return data;
    }

    ZagModel model;
    ZagBody* upper;
    ZagBody* fore;
    ZagBody* four;
    ZagBody* seven;
    ZagMaterial skin;
    ZagMaterial cloth;
    ZagMaterial unused;
};

// Indexing this list yields a pointer to the stored entry, hence the extra dereference.
const ZaMDMaterialGroup* group(const ZaMDGeometry& g, int i) { return *g.materialGroups[i]; }

} // namespace

// Mixes plain and textured polygons and strips over two materials, and repeats texture pairs
// across elements, so that grouping, numbering and sharing of pairs are checked together.
TEST(ZagModelExport, ElementsBecomeNumberedListsPerMaterial)
{
    Arm a;
    ZagBody& b = *a.fore;
    std::vector<ZagVertex*> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(addVertex(b, float(i), float(i % 2), 0));
    zagtest::addPolygon(b, {v[0], v[1], v[2]}, &a.skin);
    zagtest::addTexturedPolygon(b, {v[1], v[2], v[3]}, {{0.5f, 0.25f}, {1, 0}, {0, 1}}, &a.cloth);
    zagtest::addTexturedPolygon(b, {v[2], v[3], v[4]}, {{0, 1}, {0.5f, 0.25f}, {0.75f, 0.25f}}, &a.cloth);
    zagtest::addStrip(b, {v[0], v[1], v[2], v[3]}, &a.skin);
    zagtest::addStrip(b, {v[1], v[2], v[3]}, &a.cloth, {}, {{0, 0}, {0.5f, 0.25f}, {1, 1}});
    b.bones.append(ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, 0, 2)));
    b.bones[0].material = &a.skin;

    const ZaModelData data = a.exported(&b);
    ASSERT_EQ(data.vertices.count(), 1);
    const ZaMDVertices& points = *data.vertices[0];
    EXPECT_EQ(points.name, "fore_arm_vertices");
    ASSERT_EQ(points.coordinates.count(), 5);
    // The coordinates follow the order of the body's vertices: index 3 is the fourth vertex, at
    // (3, 1, 0), which the lists refer to as 4.
    EXPECT_EQ(points.coordinates[3].x, 3.0f);
    EXPECT_TRUE(points.effects.isEmpty());

    ASSERT_EQ(data.geometries.count(), 1);
    const ZaMDGeometry& g = *data.geometries[0];
    EXPECT_EQ(g.bodyName, "fore_arm");
    EXPECT_EQ(g.verticesName, "fore_arm_vertices");
    // Each pair once, numbered in order of first use.
    const std::vector<std::pair<float, float>> coords = {{0.5f, 0.25f}, {1, 0}, {0, 1}, {0.75f, 0.25f}, {0, 0},
                                                         {1, 1}};
    // The three textured elements give nine pairs, but (0.5, 0.25) occurs in all three and (0, 1)
    // in two, which leaves six.
    ASSERT_EQ(g.textureCoordinates.count(), int(coords.size()));
    for (size_t i = 0; i < coords.size(); ++i) {
        EXPECT_EQ(g.textureCoordinates[int(i)].s, coords[i].first) << i;
        EXPECT_EQ(g.textureCoordinates[int(i)].t, coords[i].second) << i;
    }
    // skin first (the bone uses it), then cloth; the unused material has no group.
    ASSERT_EQ(g.materialGroups.count(), 2);
    const ZaMDMaterialGroup* skin = group(g, 0);
    EXPECT_EQ(skin->materialName, "light_skin");
    ASSERT_EQ(skin->bones.count(), 1);
    EXPECT_EQ(skin->bones[0].end.z, 2.0f);
    EXPECT_EQ(listsOf(skin->polygons), (std::vector<std::vector<int>>{{1, 2, 3}}));
    // Strips are kept apart from polygons even with the same material, and the untextured ones
    // hold vertex numbers only.
    EXPECT_EQ(listsOf(skin->triangleStrips), (std::vector<std::vector<int>>{{1, 2, 3, 4}}));
    const ZaMDMaterialGroup* cloth = group(g, 1);
    EXPECT_EQ(cloth->materialName, "cloth");
    // Each corner is a vertex number followed by a texture number. The second polygon uses
    // vertices 3, 4 and 5 with the pairs (0, 1), (0.5, 0.25) and (0.75, 0.25), numbered 3, 1 and
    // 4, which gives 3, 3, 4, 1, 5, 4.
    EXPECT_EQ(pairsOf(cloth->texturedPolygons),
              (std::vector<std::vector<int>>{{2, 1, 3, 2, 4, 3}, {3, 3, 4, 1, 5, 4}}));
    // The strip comes last, so its new pairs (0, 0) and (1, 1) get 5 and 6, while the middle
    // corner reuses 1.
    EXPECT_EQ(pairsOf(cloth->texturedTriangleStrips), (std::vector<std::vector<int>>{{2, 5, 3, 1, 4, 6}}));
    EXPECT_EQ(cloth->bones.count(), 0);
}

TEST(ZagModelExport, SectionsLeftOut)
{
    {
        // Bones only, no vertices: no VERTICES section and no VERTICES name.
        Arm a;
        a.upper->bones.append(ZagBone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0)));
        a.upper->bones[0].material = &a.skin;
        const ZaModelData data = a.exported(a.upper);
        EXPECT_EQ(data.vertices.count(), 0);
        ASSERT_EQ(data.geometries.count(), 1);
        // A null name tells a reader that the geometry has no vertices section to refer to.
        EXPECT_TRUE(data.geometries[0]->verticesName.isNull());
        EXPECT_EQ(data.geometries[0]->textureCoordinates.count(), 0);
    }
    {
        // Lines only: the vertices are written, the geometry is not.
        Arm a;
        auto* line = new ZagLine;
        ZtDArray<ZagVertex*> v;
        v.append(addVertex(*a.upper, 0, 0, 0));
        v.append(addVertex(*a.upper, 1, 0, 0));
        line->setVertices(v);
        line->material = &a.skin;
        a.upper->addElement(line);
        const ZaModelData data = a.exported(a.upper);
        // The two sections are decided separately: the vertices are written because they exist,
        // the geometry only if some element in it can be written.
        EXPECT_EQ(data.vertices.count(), 1);
        EXPECT_EQ(data.geometries.count(), 0);
    }
    {
        // Nothing at all.
        Arm a;
        // This body has neither vertices nor elements, so no empty sections may appear.
        const ZaModelData data = a.exported(a.four);
        EXPECT_TRUE(data.isEmpty());
    }
    {
        // Elements without material are not written.
        Arm a;
        zagtest::addPolygon(*a.upper,
                            {addVertex(*a.upper, 0, 0, 0), addVertex(*a.upper, 1, 0, 0), addVertex(*a.upper, 0, 1, 0)},
                            nullptr);
        const ZaModelData data = a.exported(a.upper);
        EXPECT_EQ(data.geometries.count(), 0);
    }
}

// Three vertices flex toward several bodies, and the export turns this round into one entry per
// body with a list of vertices and weights. The entries come out as 7, 4, 1, as the vertices
// mention them, not sorted by id.
TEST(ZagModelExport, FlexBodiesInOrderOfFirstMention)
{
    Arm a;
    ZagBody& b = *a.fore;
    ZagVertex* v0 = addVertex(b, 0, 0, 0);
    ZagVertex* v1 = addVertex(b, 1, 0, 0);
    ZagVertex* v2 = addVertex(b, 2, 0, 0);
    v0->addEffect(new ZagVertexFlex2Effect(0.25f, 7));
    v0->addEffect(new ZagVertexFlex2Effect(0.5f, 4));
    // Names no body itself; the export has to look up the parent, body 1, and gives this weight to
    // "upper_arm".
    v1->addEffect(new ZagVertexFlexEffect(0.75f));
    v1->addEffect(new ZagVertexFlex2Effect(0.125f, 4));
    v2->addEffect(new ZagVertexFlex2Effect(0.5f, 1));    // the parent by id: one FLEX with the flex weight
    v2->addEffect(new ZagVertexFlex2Effect(0.5f, 99));   // no such body
    v2->addEffect(new ZagVertexFlex2Effect(0.5f, 0));    // the reference body
    const ZaModelData data = a.exported(&b);
    ASSERT_EQ(data.vertices.count(), 1);
    const ZtList<ZaMDFlexVEffects*>& flex = data.vertices[0]->effects.flexEffects;
    // Body 99 does not exist and body 0 is the reference body, so neither gets an entry and three
    // remain.
    ASSERT_EQ(flex.count(), 3);
    const ZaMDFlexVEffects* f7 = *flex[0];
    const ZaMDFlexVEffects* f4 = *flex[1];
    const ZaMDFlexVEffects* f1 = *flex[2];
    EXPECT_EQ(f7->bodyName, "b_7");
    ASSERT_EQ(f7->weights.count(), 1);
    EXPECT_EQ(f7->weights[0].vertexIndex, 1);
    EXPECT_EQ(f7->weights[0].weighting, 0.25f);
    EXPECT_EQ(f4->bodyName, "b4");
    ASSERT_EQ(f4->weights.count(), 2);
    EXPECT_EQ(f4->weights[1].vertexIndex, 2);
    EXPECT_EQ(f1->bodyName, "upper_arm");
    // The flex effect of the second vertex and the flex2 effect of the third both lead to body 1,
    // so they share one entry, with 0.75 for vertex 2 and a second weight for vertex 3.
    ASSERT_EQ(f1->weights.count(), 2);
    EXPECT_EQ(f1->weights[0].vertexIndex, 2);
    EXPECT_EQ(f1->weights[0].weighting, 0.75f);
    EXPECT_EQ(f1->weights[1].vertexIndex, 3);
}

// The parent of this body is the reference body, so even a plain flex effect is left out. The
// vertices section is still written, with empty effects.
TEST(ZagModelExport, FlexTowardTheReferenceBodyWritesNothing)
{
    Arm a;
    addVertex(*a.upper, 0, 0, 0)->addEffect(new ZagVertexFlexEffect(0.5f));
    const ZaModelData data = a.exported(a.upper);
    ASSERT_EQ(data.vertices.count(), 1);
    EXPECT_TRUE(data.vertices[0]->effects.isEmpty());
}

// The effects are created out of order on purpose: the later slider group first, and the vertices
// alternating. The result must follow the model's group list and then the vertex order.
TEST(ZagModelExport, BlendVectorsBySliderGroupAndSlider)
{
    Arm a;
    ZaMDSliderGroup section;
    section.name = "face";
    ZtDArray<ZtStr> sliders;
    sliders.append(ZtStr("frown"));
    sliders.append(ZtStr("smile"));
    section.setSliders(sliders);
    for (int i = 0; i < 2; ++i) {
        auto* g = new ZagSliderGroup;
        g->set(section);
        g->id = i + 1;
        a.model.sliderGroups.append(g);
    }
    // Both groups were set from the same section and would share the name "face", so the second is
    // renamed to tell the entries apart.
    a.model.sliderGroups[1]->name = "body";
    // The group is an index into the model's list, and a negative one stands for an effect without
    // a group. Only z is set, which makes it the mark by which a vector is recognised below.
    auto blend = [&](ZagVertex* v, int group, int slider, float dz) {
        auto* e = new ZagVertexBlendEffect;
        e->delta = ZtPoint(0, 0, dz);
        e->sliderIndex = slider;
        e->sliderGroup = group < 0 ? nullptr : a.model.sliderGroups[group];
        v->addEffect(e);
    };
    ZagVertex* v0 = addVertex(*a.upper, 0, 0, 0);
    ZagVertex* v1 = addVertex(*a.upper, 1, 0, 0);
    blend(v0, 1, 1, 1.0f);
    blend(v1, 0, 1, 2.0f);
    blend(v0, 0, 1, 3.0f);
    blend(v1, -1, -1, 4.0f);   // without group: left out
    const ZaModelData data = a.exported(a.upper);
    ASSERT_EQ(data.vertices.count(), 1);
    const ZtDArray<ZaMDBlendVEffects*>& blends = data.vertices[0]->effects.blendEffects;
    // There is one entry for each group and slider that is used, so three usable effects give two
    // entries. Slider 0 has no effects and gets none.
    ASSERT_EQ(blends.count(), 2);
    EXPECT_EQ(blends[0]->sliderGroupName, "face");
    EXPECT_EQ(blends[0]->sliderIndex, 1);
    // Both vertices blend with slider 1 of "face", so they share this entry: 3.0 from the first
    // vertex, then 2.0 from the second.
    ASSERT_EQ(blends[0]->vectors.count(), 2);
    // Vertex order, not effect-creation order.
    EXPECT_EQ(blends[0]->vectors[0].vertexIndex, 1);
    EXPECT_EQ(blends[0]->vectors[0].z, 3.0f);
    EXPECT_EQ(blends[0]->vectors[1].vertexIndex, 2);
    EXPECT_EQ(blends[1]->sliderGroupName, "body");
    ASSERT_EQ(blends[1]->vectors.count(), 1);
    EXPECT_EQ(blends[1]->vectors[0].z, 1.0f);
}

TEST(ZagModelExport, RestPositionsAreWritten)
{
    Arm a;
    ZagVertex* v = addVertex(*a.upper, 1, 2, 3);
    v->addEffect(new ZagVertexFlex2Effect(0.5f, 4));
    a.upper->rebuildEffectVertices();
    // The rest positions must be stored while x is still 1; stored after the change below, they
    // would hold the deformed 10.
    a.upper->storeRestPositions();
    v->x = 10;   // deformed
    const ZaModelData data = a.exported(a.upper);
    ASSERT_EQ(data.vertices.count(), 1);
    // The vertex itself still holds 10, so the 1 can only come from the stored rest position.
    EXPECT_EQ(data.vertices[0]->coordinates[0].x, 1.0f);
}
