// The drawable body's draw lists and vertex arrays: which elements are transparent,
// transparent subtrees and bones, grouping by material, the array-vertex map, the render
// elements built from the lists, deferral, animated geometry and texel transparency.
#include "ZagBody.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZagBodyTestSupport.h"
#include "ZagBodyUpdateContext.h"
#include "ZagRenderElement.h"
#include "ZagSliderGroup.h"
#include "ZgGL.h"

namespace {

using zagtest::addPolygon;
using zagtest::addStrip;
using zagtest::addTexturedPolygon;
using zagtest::addVertex;

// The transparent flag is set directly and not computed from the attributes, so a test can build
// combinations that disagree, such as a material marked opaque with alpha 0.5.
std::unique_ptr<ZagMaterial> material(bool transparent, float alpha = 1.0f, bool withAlpha = true)
{
    auto m = std::make_unique<ZagMaterial>();
    if (withAlpha)
        m->addAlpha()->value = alpha;
    m->transparent = transparent;
    return m;
}

// A triangle of its own vertices.
Zag_BodyElement* triangle(ZagBody& b, ZagMaterial* m, bool textured = false, bool texels = false)
{
    // Each call adds three new vertices, so triangles made here never share one. The texture
    // coordinates are listed in the order of the vertices.
    std::vector<ZagVertex*> v = {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0)};
    if (textured)
        return addTexturedPolygon(b, v, {{0, 0}, {1, 0}, {0, 1}}, m, texels);
    return addPolygon(b, v, m);
}

// The material's transparent flag is needed in each transparent case but is not enough: either the
// alpha attribute must be below 1, or the element must be textured and carry the texel flag. The
// element has to land in exactly one of the two lists.
TEST(ZagBodyDrawLists, WhichElementsAreTransparent)
{
    struct Case
    {
        std::string name;
        bool markedTransparent;
        float alpha;
        // When false, no alpha attribute is made and the alpha column is ignored; the 0.0 in the
        // fourth case therefore does not make the element transparent.
        bool withAlpha;
        bool textured;
        bool texels;
        bool expected;
    };
    const Case cases[] = {
        {"alpha below 1", true, 0.5f, true, false, false, true},
        {"not marked transparent", false, 0.5f, true, false, false, false},
        {"marked, alpha 1", true, 1.0f, true, false, false, false},
        {"marked, no alpha attribute", true, 0.0f, false, false, false, false},
        {"texture only, opaque texels", true, 1.0f, true, true, false, false},
        {"texture only, transparent texels", true, 1.0f, true, true, true, true},
        {"untextured ignores the texel flag", true, 1.0f, true, false, true, false},
    };
    for (const Case& c : cases) {
        auto m = material(c.markedTransparent, c.alpha, c.withAlpha);
        ZagBody b;
        triangle(b, m.get(), c.textured, c.texels);
        b.sortDrawLists();
        EXPECT_EQ(b.transparentElements.count(), c.expected ? 1 : 0) << c.name;
        EXPECT_EQ(b.opaqueElements.count(), c.expected ? 0 : 1) << c.name;
    }
}

// Only the triangle with the half-transparent material counts at first. As override, that material
// applies to all three, even to the one that had none. Its alpha override of 1 then beats its
// attribute of 0.5 and empties the transparent list.
TEST(ZagBodyDrawLists, OverridesAndFlatColour)
{
    auto half = material(true, 0.5f);
    auto opaque = material(false);
    ZagBody b;
    Zag_BodyElement* first = triangle(b, opaque.get());
    triangle(b, half.get());
    triangle(b, nullptr);   // no material: opaque, no crash
    b.sortDrawLists();
    ASSERT_EQ(b.transparentElements.count(), 1);
    EXPECT_EQ(b.opaqueElements.count(), 2);
    EXPECT_EQ(b.opaqueElements[0], first);

    b.overrideMaterial = half.get();
    b.sortDrawLists();
    EXPECT_EQ(b.transparentElements.count(), 3);

    // An alpha override in force wins over the attribute.
    half->setAlphaOverride(1.0f);
    b.sortDrawLists();
    EXPECT_EQ(b.transparentElements.count(), 0);
    half->clearAlphaOverride();

    // With a flat colour all elements go to the opaque list, even though this colour's alpha is
    // 0x80 and the transparent override material is still set. The lists do not choose the pass of
    // a flat colour.
    b.flatColorSet = true;
    b.flatColor = 0x800000FF;   // alpha below 255
    b.sortDrawLists();
    EXPECT_EQ(b.transparentElements.count(), 0);
    EXPECT_EQ(b.opaqueElements.count(), 3);
}

// The steps climb the order of precedence: the bone's own material, then the body's override
// material, then the flat colour, then the global colour override. Each step reverses the answer
// of the one below it, so a swapped order would fail.
TEST(ZagBodyDrawLists, BoneTransparency)
{
    auto clear = material(true, 0.5f);
    auto solid = material(false);
    ZagBody b;
    b.addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0)));
    EXPECT_FALSE(b.hasTransparentBone());   // no material
    b.bones[0].material = solid.get();
    EXPECT_FALSE(b.hasTransparentBone());
    b.bones[0].material = clear.get();
    EXPECT_TRUE(b.hasTransparentBone());
    b.overrideMaterial = solid.get();
    EXPECT_FALSE(b.hasTransparentBone());
    b.overrideMaterial = nullptr;
    b.flatColorSet = true;
    // Only the top byte counts: 0xFF is opaque, 0x7F transparent.
    b.flatColor = 0xFF00FF00;
    EXPECT_FALSE(b.hasTransparentBone());
    b.flatColor = 0x7F00FF00;
    EXPECT_TRUE(b.hasTransparentBone());
    // The global colour override decides the alpha byte.
    ZgSetColorOverride(0xFF000000u, 0xFF000000u);
    EXPECT_FALSE(b.hasTransparentBone());
    // The colour override is global state and would change the alpha seen by later tests, so it is
    // taken back here.
    ZgSetColorOverride(0, 0);
}

// The tree is root with children a and b, and leaf under a. Only the leaf turns transparent, so
// root and a are marked through it while b stays unmarked.
TEST(ZagBodyDrawLists, TransparentSubtrees)
{
    auto clear = material(true, 0.5f);
    auto solid = material(false);
    ZagBody root, a, b, leaf;
    root.children.append(&a);
    root.children.append(&b);
    a.children.append(&leaf);
    triangle(root, solid.get());
    Zag_BodyElement* e = triangle(leaf, solid.get());
    ZagBodyUpdateContext context;
    EXPECT_FALSE(root.markTransparentSubtrees(&context));
    // The material changes behind the lists' back. The call with null still sees the old opaque
    // list; the call with a context sorts first and finds the change.
    e->material = clear.get();
    // Without a context the lists are not sorted again.
    EXPECT_FALSE(root.markTransparentSubtrees(nullptr));
    EXPECT_TRUE(root.markTransparentSubtrees(&context));
    EXPECT_TRUE(a.hasTransparentSubtree);
    EXPECT_TRUE(leaf.hasTransparentSubtree);
    EXPECT_FALSE(b.hasTransparentSubtree);
    // A transparent bone marks the body.
    b.addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0)));
    b.bones[0].material = clear.get();
    EXPECT_TRUE(b.markTransparentSubtrees(&context));
    // Locals are destroyed in reverse order, the leaf first and the root last, so the child lists
    // are emptied before the parents would be left with pointers to dead bodies.
    root.children.resize(0);
    a.children.resize(0);
}

// Each later element of the material is swapped into the slot after the group; the
// collected group keeps its order, the displaced elements may not.
TEST(ZagBodyDrawLists, GroupingByMaterialSwapsEachMatchBehindTheGroup)
{
    auto m1 = material(false), m2 = material(false), m3 = material(false);
    ZagBody b;
    ZagMaterial* order[] = {m1.get(), m2.get(), m1.get(), m3.get(), m2.get(), m1.get()};
    std::vector<Zag_BodyElement*> made;
    for (ZagMaterial* m : order)
        made.push_back(triangle(b, m));
    ZagBodyUpdateContext context;
    b.groupElementsByMaterial(context);
    // Starting from 0 1 2 3 4 5, element 2 swaps with 1 to give 0 2 1 3 4 5, then 5 swaps with 1
    // to give 0 2 5 3 4 1. That completes m1; element 3 is alone in m3, and 4 and 1 already stand
    // together in m2, with their order reversed.
    const std::vector<Zag_BodyElement*> expected = {made[0], made[2], made[5], made[3], made[4], made[1]};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.elements[i], expected[i]) << i;
}

// Two triangles sharing an edge at an angle; the shared vertices have one vertex normal.
TEST(ZagBodyDrawLists, ArrayVerticesAreSharedByKey)
{
    // An array vertex is a vertex together with a normal and optional coordinates. The two faces
    // stand at a right angle, and the 0.7 normals of v0 and v1 match neither, so each of these
    // vertices needs one smooth entry and one flat entry per face.
    auto m = material(false);
    ZagBody b;
    ZagVertex* v0 = addVertex(b, 0, 0, 0, ZtPoint(0, 0.7f, 0.7f));
    ZagVertex* v1 = addVertex(b, 1, 0, 0, ZtPoint(0, 0.7f, 0.7f));
    ZagVertex* v2 = addVertex(b, 0, 1, 0);
    ZagVertex* v3 = addVertex(b, 0, 0, -1);
    addPolygon(b, {v0, v1, v2}, m.get());
    addPolygon(b, {v1, v0, v3}, m.get());
    b.sortDrawLists();
    ZagArrayVertexMap map;
    // The map is built a second time with the same elements, so its numbering matches the arrays
    // that sortDrawLists has just filled. A corner enters its smooth key first and its flat key
    // next, which is why keys 0 and 1 both belong to v0.
    ZagBody::buildArrayVertexMap(b.elementCount, b.elements.items(), map);
    // v0, v1: one smooth and two flat each; v2: flat equals smooth (0, 0, 1); v3: two.
    EXPECT_EQ(map.count(), 3 + 3 + 1 + 2);
    EXPECT_EQ(map.key(0).vertex, v0);
    EXPECT_EQ(map.key(1).vertex, v0);
    EXPECT_EQ(map.key(1).normal[2], 1.0f);
    EXPECT_EQ(b.positionArray.count(), 3 * map.count());
    EXPECT_EQ(b.normalArray.count(), 3 * map.count());
    EXPECT_EQ(b.texCoordArray.count(), 2 * map.count());
    ASSERT_EQ(b.renderElementCount, 1);
    auto* group = static_cast<ZagPolyGroupRenderElement*>(b.renderElements[0]);
    ASSERT_EQ(group->renderType, Zag_BodyRenderElement::PolygonGroup);
    // Entries 0 to 2 are the corners v0, v1, v2 and entries 3 to 5 are v1, v0, v3. So v0 stands at
    // 0 and 4, v1 at 1 and 3: equal indices in the smooth list, different ones in the flat list.
    const ZtDArray<unsigned>& s = group->smoothTriangles.indices;
    const ZtDArray<unsigned>& f = group->flatTriangles.indices;
    EXPECT_EQ(s[0], s[4]);   // v0 in both
    EXPECT_EQ(s[1], s[3]);   // v1 in both
    EXPECT_NE(f[0], f[4]);
    EXPECT_NE(f[1], f[3]);
    EXPECT_EQ(f[2], s[2]);   // v2: the flat key is the smooth one
    // An index counts array vertices, not floats: index i has its position at 3i to 3i + 2, and
    // its normal's y at 3i + 1.
    for (int i = 0; i < 6; ++i) {
        const ZagArrayVertexKey& k = map.key(int(s[i]));
        EXPECT_EQ(b.positionArray[3 * s[i]], k.vertex->x);
        EXPECT_EQ(b.normalArray[3 * s[i] + 1], k.vertex->normal[1]);
    }
}

// insert returns the index of an equal key, or the next free index for a new one. The nine inserts
// below therefore leave six keys, and a failed find returns -1 without adding any.
TEST(ZagBodyDrawLists, ArrayKeysTellTextureCoordinatesAndNormalsApart)
{
    ZagVertex v;
    auto key = [&](bool coords, float s, float t, float nz) {
        ZagArrayVertexKey k;
        k.vertex = &v;
        k.hasCoords = coords;
        k.s = s;
        k.t = t;
        k.normal[2] = nz;
        return k;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZagArrayVertexMap map;
    EXPECT_EQ(map.insert(key(true, 0.5f, 0.0f, 1)), 0);
    EXPECT_EQ(map.insert(key(false, 0.5f, 0.0f, 1)), 1);   // no pair: another key
    EXPECT_EQ(map.insert(key(false, 0.9f, 0.9f, 1)), 1);   // coordinates of "none" ignored
    EXPECT_EQ(map.insert(key(true, 0.5f, 0.25f, 1)), 2);
    EXPECT_EQ(map.insert(key(true, 0.5f, 0.0f, -1)), 3);
    EXPECT_EQ(map.insert(key(true, 0.5f, 0.0f, 0.0f)), 4);
    EXPECT_EQ(map.insert(key(true, 0.5f, 0.0f, -0.0f)), 4);   // equal floats
    // NaN is not equal to itself under ==. The map must still treat the two keys as the same, or
    // each NaN normal would add an entry and lookups in an ordered map would break down.
    EXPECT_EQ(map.insert(key(true, 0.5f, 0.0f, nan)), 5);
    EXPECT_EQ(map.insert(key(true, 0.5f, 0.0f, nan)), 5);     // stays ordered
    EXPECT_EQ(map.find(key(true, 0.5f, 0.25f, 1)), 2);
    EXPECT_EQ(map.find(key(true, 0.5f, 0.25f, 2)), -1);
    EXPECT_EQ(map.count(), 6);
}

// A polygon of n corners gives n - 2 triangles around its first corner: here 0 1 2 and 0 2 3, that
// is, six indices for two triangles.
TEST(ZagBodyDrawLists, QuadBecomesAFan)
{
    auto m = material(false);
    ZagBody b;
    addPolygon(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 1, 1, 0), addVertex(b, 0, 1, 0)},
               m.get());
    b.sortDrawLists();
    auto* g = static_cast<ZagPolyGroupRenderElement*>(b.renderElements[0]);
    ASSERT_EQ(g->smoothTriangles.triangleCount, 2);
    ASSERT_EQ(g->smoothTriangles.written, 6);
    const unsigned* i = g->smoothTriangles.indices.items();
    // Normals equal the face normal: smooth and flat keys coincide, indices 0..3.
    EXPECT_EQ(std::vector<unsigned>(i, i + 6), (std::vector<unsigned>{0, 1, 2, 0, 2, 3}));
}

// Reduces each render element to its type number and material, so a whole list can be compared at
// once. Types 2 and 3, plain and textured groups, share one class; 1 is a strip and 0 a single
// element. Another type gets a null material. Each element is also checked with isValid() on the
// way.
std::vector<std::pair<int, ZagMaterial*>> kindsAndMaterials(const ZagBody& b)
{
    std::vector<std::pair<int, ZagMaterial*>> out;
    for (int i = 0; i < b.renderElementCount; ++i) {
        Zag_BodyRenderElement* r = b.renderElements[i];
        ZagMaterial* m = nullptr;
        if (r->renderType == 2 || r->renderType == 3)
            m = static_cast<ZagPolyGroupRenderElement*>(r)->material;
        else if (r->renderType == 1)
            m = static_cast<ZagTMeshRenderElement*>(r)->material();
        else if (r->renderType == 0)
            m = static_cast<ZagBasicRenderElement*>(r)->material();
        out.emplace_back(r->renderType, m);
        EXPECT_TRUE(r->isValid());
    }
    return out;
}

// Sorting the draw lists does not bring equal materials together: the last m1 triangle opens a
// third group, although the first group has the same material. Joining them takes
// groupElementsByMaterial beforehand, which is not called here.
TEST(ZagBodyDrawLists, PolygonGroupsCloseOnMaterialChange)
{
    auto m1 = material(false), m2 = material(false);
    ZagBody b;
    for (ZagMaterial* m : {m1.get(), m1.get(), m2.get(), m1.get()})
        triangle(b, m);
    b.sortDrawLists();
    using V = std::vector<std::pair<int, ZagMaterial*>>;
    EXPECT_EQ(kindsAndMaterials(b), (V{{2, m1.get()}, {2, m2.get()}, {2, m1.get()}}));
    auto* first = static_cast<ZagPolyGroupRenderElement*>(b.renderElements[0]);
    EXPECT_EQ(first->smoothTriangles.triangleCount, 2);
}

// One plain and one textured group can be open at the same time, so the first three triangles need
// only two groups. A group enters the list when it is closed, not when it is opened, so the
// textured one comes first.
TEST(ZagBodyDrawLists, TexturedAndPlainGroupsRunApart)
{
    auto m1 = material(false), m2 = material(false);
    ZagBody b;
    triangle(b, m1.get());
    triangle(b, m1.get(), true);
    triangle(b, m1.get());
    // The texel flag alone does not make this triangle transparent, since m1 is not marked so; it
    // stays in the opaque list and only splits the group.
    triangle(b, m1.get(), true, true);   // texel flag differs: a new textured group
    triangle(b, nullptr);                // does not join m1's group: closes it
    triangle(b, m2.get());
    Zag_BodyElement* line = new ZagLine;
    line->material = m2.get();
    b.addElement(line);
    b.sortDrawLists();
    using V = std::vector<std::pair<int, ZagMaterial*>>;
    // Textured group (m1, flag false) closed by the flagged one; polygon group (m1, m1)
    // closed by the polygon without material; the line at once; at the end the open
    // polygon group (null, taking m2), then the open textured group.
    EXPECT_EQ(kindsAndMaterials(b), (V{{3, m1.get()}, {2, m1.get()}, {0, m2.get()}, {2, nullptr}, {3, m1.get()}}));
    EXPECT_TRUE(b.renderElements[1]->hasNormals());
    EXPECT_TRUE(b.renderElements[0]->isTextured());
}

// In the test above, the group opened without material did appear, after a triangle with m2 had
// joined it. Here none joins, and the group is dropped.
TEST(ZagBodyDrawLists, GroupWithoutMaterialAtTheEndYieldsNothing)
{
    ZagBody b;
    triangle(b, nullptr);
    b.sortDrawLists();
    EXPECT_EQ(b.renderElementCount, 0);
}

TEST(ZagBodyDrawLists, StripsFlexibleElementsAndTransparentFlags)
{
    auto m = material(false);
    auto clear = material(true, 0.5f);
    ZagBody b;
    ZagTMesh* strip = addStrip(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0),
                                   addVertex(b, 1, 1, 0)},
                               m.get(), {0, 0, 0, 1});
    Zag_BodyElement* flexible = triangle(b, m.get());
    // A vertex with an effect that fits no animated geometry keeps its polygon out of the groups:
    // it becomes a single element of type 0, although it shares its material with the strip.
    static_cast<ZagPolygon*>(flexible)->vertices[0]->addEffect(new ZagVertexFlexEffect(0.5f));
    triangle(b, clear.get());
    b.sortDrawLists();
    ASSERT_EQ(b.renderElementCount, 3);
    auto* r = static_cast<ZagTMeshRenderElement*>(b.renderElements[0]);
    ASSERT_EQ(r->renderType, 1);
    // One index per strip vertex. The {0, 0, 0, 1} given above would show up here as extra indices
    // if swaps were written out.
    EXPECT_EQ(r->indexCount, 4);   // swap flags play no part
    EXPECT_EQ(r->mesh, strip);
    EXPECT_EQ(b.renderElements[1]->renderType, 0);
    EXPECT_FALSE(b.renderElements[1]->transparent);
    EXPECT_EQ(b.renderElements[2]->renderType, 2);
    EXPECT_TRUE(b.renderElements[2]->transparent);
    // The copy has its own index arrays.
    ZagTMeshRenderElement copy(nullptr, true);
    copy = *r;
    EXPECT_EQ(copy.indexCount, 4);
    EXPECT_NE(copy.smoothIndices.items(), r->smoothIndices.items());
    EXPECT_EQ(copy.flatIndices[3], r->flatIndices[3]);
    EXPECT_FALSE(copy.transparent);
}

// While deferred, the four requests of two kinds only note the body once and build nothing. Ending
// the deferral carries out a single rebuild, so the count goes to 1, not 4. A request outside
// deferral runs at once and raises it to 2; updateDrawLists also brings the extents up to date.
TEST(ZagBodyDrawLists, DeferredRequestsRebuildOnce)
{
    auto m = material(false);
    ZagBody b;
    triangle(b, m.get());
    ZagBodyUpdateContext context;
    context.setDeferred(true);
    for (int i = 0; i < 3; ++i)
        b.rebuildVertexArrays(context);
    b.sortDrawLists(context);
    EXPECT_EQ(b.renderElementCount, 0);
    EXPECT_EQ(context.requestCount(&b), 0);
    EXPECT_EQ(context.deferredBodies.size(), 1u);
    context.setDeferred(false);
    EXPECT_EQ(context.requestCount(&b), 1);
    EXPECT_EQ(b.renderElementCount, 1);
    EXPECT_TRUE(context.deferredBodies.empty());
    b.updateDrawLists(context);
    EXPECT_EQ(context.requestCount(&b), 2);
    EXPECT_TRUE(b.extentsValid);
}

// Vertices on sliders s, s + 1, s + 2 of one group with polygons of one material.
struct AnimatedBody
{
    // Builds the exact pattern that sortDrawLists recognises as animated geometry: each vertex has
    // three blends on one group, with consecutive sliders and unit deltas in the order x, y, z.
    // Here all four vertices use the same triple, by default 6, 7, 8, which fits into the 12
    // sliders.
    explicit AnimatedBody(int firstSlider = 6) : g(), m(material(false))
    {
        for (int i = 0; i < 12; ++i) {
            g.sliderNames.append(ZtStr("s"));
            g.sliderValues.append(0.0f);
        }
        const ZtPoint axes[3] = {ZtPoint(1, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1)};
        for (ZtPoint p : {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0), ZtPoint(0, 1, 0)}) {
            ZagVertex* v = addVertex(body, p.x, p.y, p.z);
            for (int k = 0; k < 3; ++k) {
                auto* e = new ZagVertexBlendEffect;
                e->sliderGroup = &g;
                e->sliderIndex = firstSlider + k;
                e->delta = axes[k];
                v->addEffect(e);
            }
        }
        addPolygon(body, {body.vertices[0], body.vertices[1], body.vertices[2], body.vertices[3]}, m.get());
        body.rebuildEffectVertices();
    }
    // The body is declared last and so destroyed first, before the group and the material that its
    // effects and its polygon point to.
    ZagSliderGroup g;
    std::unique_ptr<ZagMaterial> m;
    ZagBody body;
};

// The quad has V = 4 vertices and n = 2 triangles. The arrays hold the four shared vertices first
// and then 3n = 6 separate corners for flat shading, so flatFirst is 4 and each array has 30
// floats.
TEST(ZagBodyDrawLists, AnimatedGeometryGivesOneRenderElement)
{
    AnimatedBody a;
    a.body.sortDrawLists();
    ASSERT_NE(a.body.animatedGeometry, nullptr);
    EXPECT_EQ(a.body.animatedGeometry->sliderGroup, &a.g);
    EXPECT_EQ(a.body.animatedGeometry->firstSlider[3], 6);
    ASSERT_EQ(a.body.renderElementCount, 1);
    auto* r = static_cast<ZagAnimatedGeoRenderElement*>(a.body.renderElements[0]);
    EXPECT_EQ(r->renderType, 4);
    EXPECT_FALSE(r->transparent);
    EXPECT_EQ(r->material, a.m.get());
    EXPECT_EQ(r->flatFirst, 4);
    EXPECT_FALSE(r->flatPending);
    // (V + 3n) x 3 floats, the flat copies after V.
    EXPECT_EQ(a.body.positionArray.count(), (4 + 6) * 3);
    EXPECT_EQ(a.body.normalArray.count(), (4 + 6) * 3);
    EXPECT_EQ(r->triangles.written, 6);
    EXPECT_EQ(r->flatCorners.count(), 6);
    // The fan's corners are 0 1 2 0 2 3, so flat corner 4 is vertex 2. Its copy stands at array
    // vertex 4 + 4 = 8.
    EXPECT_EQ(r->flatCorners[4], 2);
    EXPECT_EQ(a.body.positionArray[3 * (4 + 4)], 1.0f);   // copy of vertex 2's x
}

// Each case breaks one condition of the pattern and leaves the others intact, so a failure names
// the condition that is no longer checked. The body must then fall back to ordinary render
// elements.
TEST(ZagBodyDrawLists, AnimatedGeometryNeedsExactTriples)
{
    struct Case
    {
        std::string name;
        // Changes the fresh body before its lists are sorted. A plain function pointer is enough
        // because the lambdas capture nothing.
        void (*spoil)(AnimatedBody&);
    };
    const Case cases[] = {
        {"delta not a unit axis", [](AnimatedBody& a) {
             static_cast<ZagVertexBlendEffect*>(a.body.vertices[1]->effects[1])->delta = ZtPoint(0, 2, 0);
         }},
        {"sliders not consecutive", [](AnimatedBody& a) {
             // The third effect should follow slider 8; with 3 the vertex's sliders run 6, 7, 3.
             static_cast<ZagVertexBlendEffect*>(a.body.vertices[2]->effects[2])->sliderIndex = 3;
         }},
        {"another group", [](AnimatedBody& a) {
             // Static, because the effect keeps the group's address after the lambda has returned.
             static ZagSliderGroup other;
             static_cast<ZagVertexBlendEffect*>(a.body.vertices[0]->effects[0])->sliderGroup = &other;
         }},
        {"a fourth effect", [](AnimatedBody& a) { a.body.vertices[3]->addEffect(new ZagVertexFlexEffect(0.2f)); }},
        {"a vertex without effects", [](AnimatedBody& a) {
             // No polygon uses this vertex, yet it has to rule out the animated form for the whole
             // body.
             addVertex(a.body, 5, 5, 5);
             a.body.rebuildEffectVertices();
         }},
        {"a strip", [](AnimatedBody& a) {
             addStrip(a.body, {a.body.vertices[0], a.body.vertices[1], a.body.vertices[2]}, a.m.get());
         }},
        {"no material", [](AnimatedBody& a) { a.body.elements[0]->material = nullptr; }},
    };
    for (const Case& c : cases) {
        AnimatedBody a;
        // The pattern is looked for during sorting, so a change made after sortDrawLists would go
        // unnoticed.
        c.spoil(a);
        a.body.sortDrawLists();
        EXPECT_EQ(a.body.animatedGeometry, nullptr) << c.name;
        // The loop may have nothing to visit, as a lone triangle group without material yields no
        // render element; the null check above still covers that case.
        for (int i = 0; i < a.body.renderElementCount; ++i)
            EXPECT_NE(a.body.renderElements[i]->renderType, 4) << c.name;
    }
}

// A strip over a 4 x 1 texture whose texel 2 is transparent: the first triangle spans
// texels 0 and 1 only, the second covers the centre of texel 2.
TEST(ZagBodyDrawLists, HalfTransparentTexturedStripBecomesWeldedTriangles)
{
    // Texel 2 covers s from 0.5 to 0.75, with its centre at 0.625. The first triangle stays at s
    // <= 0.5. The second has the corners (0, 1), (0.5, 0) and (1, 1) and spans 0.25 to 0.75 at
    // half height, so it reaches that centre.
    auto tex = zagtest::texture(4, 1, {{2, 0}});
    ZagMaterial m;
    m.addTexture(tex.get(), true);
    m.textureTransparent = true;
    m.transparent = true;
    ZagBody b;
    b.setId(3);
    std::vector<ZagVertex*> v = {addVertex(b, 0, 0, 0), addVertex(b, 0, 1, 0), addVertex(b, 1, 0, 0),
                                 addVertex(b, 1, 1, 0)};
    addStrip(b, v, &m, {}, {{0.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}});
    ZagTexelSumCache cache;
    b.computeTextureTransparency(cache);
    // The strip is split because its triangles differ; only the flagged one then has to be drawn
    // in the transparent pass. Two separate triangles would need six vertices, and welding brings
    // them back to four.
    ASSERT_EQ(b.elementCount, 2);
    int flagged = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(b.elements[i]->elementType, Zag_BodyElement::TexturedPolygon);
        flagged += static_cast<ZagTexturedPolygon*>(b.elements[i])->hasTransparentTexels ? 1 : 0;
    }
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(b.vertices.count(), 4);   // the copies' vertices are welded
    EXPECT_EQ(cache.size(), 1u);
    b.sortDrawLists();
    EXPECT_EQ(b.transparentElements.count(), 1);
    // The cache belongs to the caller and lives on after the computation, so the test empties it
    // itself.
    ZagBody::clearTexelSumCache(cache);
}

// Texel 1, the right half from s = 0.5, is the transparent one. The flags given at the start are
// wrong on purpose where they can be: left has to lose its flag, right has to gain one. none and
// marked lose theirs although they lie in the right half, one for want of a material, the other
// because its material is not marked textureTransparent.
TEST(ZagBodyDrawLists, TexelFlagsOfPolygonsAndWholeStrips)
{
    auto tex = zagtest::texture(2, 1, {{1, 0}});
    ZagMaterial m;
    m.addTexture(tex.get(), true);
    m.textureTransparent = true;
    ZagMaterial opaqueTexture;
    opaqueTexture.addTexture(tex.get(), true);
    opaqueTexture.textureTransparent = false;
    ZagBody b;
    auto* left = addTexturedPolygon(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0)},
                                    {{0, 0}, {0.4f, 0}, {0, 1}}, &m, true);
    auto* right = addTexturedPolygon(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0)},
                                     {{0.6f, 0}, {1, 0}, {1, 1}}, &m);
    auto* none = addTexturedPolygon(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0)},
                                    {{0.6f, 0}, {1, 0}, {1, 1}}, nullptr, true);
    auto* marked = addTexturedPolygon(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0)},
                                      {{0.6f, 0}, {1, 0}, {1, 1}}, &opaqueTexture, true);
    auto* whole = static_cast<ZagTexturedTMesh*>(
        addStrip(b, {addVertex(b, 5, 0, 0), addVertex(b, 5, 1, 0), addVertex(b, 6, 0, 0), addVertex(b, 6, 1, 0)},
                 &m, {}, {{0.6f, 0}, {0.6f, 1}, {1, 0}, {1, 1}}));
    ZagTexelSumCache cache;
    b.computeTextureTransparency(cache);
    EXPECT_FALSE(left->hasTransparentTexels);
    EXPECT_TRUE(right->hasTransparentTexels);
    EXPECT_FALSE(none->hasTransparentTexels);
    EXPECT_FALSE(marked->hasTransparentTexels);
    EXPECT_TRUE(whole->hasTransparentTexels);
    // The strip lies entirely at s >= 0.6, so its triangles agree. It is flagged as a whole and
    // stays one element, unlike the mixed strip in the test above.
    EXPECT_EQ(b.elementCount, 5);
    ZagBody::clearTexelSumCache(cache);
}

} // namespace
