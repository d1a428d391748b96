// Body elements without a context: building from model elements with shared vertices,
// the strip rule and its polygons, normals, extents, reversal and vertex access.
#include "ZagBodyElement.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaFlexiblePolygon.h"
#include "ZaPolygon.h"
#include "ZagBone.h"
#include "ZtRedBlackTree.h"

namespace {

// Vertices owned by the test; elements point into them.
struct Points
{
    explicit Points(const std::vector<ZtPoint>& p) : storage(p.size())
    {
        // The vector already has its final size here, so the addresses collected stay valid as
        // long as it is not resized or the struct copied.
        for (size_t i = 0; i < p.size(); ++i) {
            storage[i].set(p[i].x, p[i].y, p[i].z);
            pointers.append(&storage[i]);
        }
    }
    std::vector<ZagVertex> storage;
    ZtDArray<ZagVertex*> pointers;
};

// The tree of new vertices deletes what it holds at the end of a test.
struct Tree
{
    ~Tree()
    {
        // The tree stores untyped pointers, so the callback has to cast back to the vertex type
        // before deleting, or the destructor would not run.
        tree.clear([](void* v, void*) { delete static_cast<ZagVertex*>(v); });
    }
    ZtRedBlackTree tree;
};

ZtArray<int> ints(const std::vector<int>& v)
{
    ZtArray<int> out;
    out.setSize(static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        out[static_cast<int>(i)] = v[i];
    return out;
}

// A zigzag strip in the xy plane.
const std::vector<ZtPoint> zigzag = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}};

// Each triangle after the first joins a new vertex to an edge of the one before. Normally that
// edge holds the two latest vertices; a flag on vertex i makes the next triangle keep the older
// one instead. With the flag on 3, triangle {2, 1, 3} is followed by {3, 1, 4} and not {2, 3, 4}.
// A flag on the last vertex changes no triangle, as none follows, but still sets hasSwaps.
TEST(ZagBodyElementTest, StripRuleGivesTrianglesAndNormals)
{
    struct Case
    {
        const char* name;
        std::vector<int> swaps;
        std::vector<std::vector<int>> triangles;
        // The sign follows from the corner order. For {0, 1, 2} the cross product (c - b) x (a -
        // b) is (1, -1, 0) x (0, -1, 0), with z = -1; for {3, 1, 4} it is (2, -1, 0) x (1, 0, 0),
        // with z = 1.
        std::vector<float> normalZ;   // per triangle
    } cases[] = {
        {"no swaps", {0, 0, 0, 0, 0}, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, {-1, -1, -1}},
        {"swap at 3", {0, 0, 0, 1, 0}, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}, {-1, -1, 1}},
        {"swap at 2", {0, 0, 1, 0, 0}, {{0, 1, 2}, {0, 2, 3}, {3, 2, 4}}, {-1, 1, 1}},
        {"swap at 4", {0, 0, 0, 0, 1}, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}, {-1, -1, -1}},
        {"swap at 3 and 4", {0, 0, 0, 1, 1}, {{0, 1, 2}, {2, 1, 3}, {3, 1, 4}}, {-1, -1, 1}},
    };
    for (const Case& c : cases) {
        Points points(zigzag);
        ZagTMesh mesh;
        mesh.setStrip(points.pointers, ints(c.swaps));
        EXPECT_EQ(mesh.hasSwaps, c.swaps != std::vector<int>(5, 0) ? 1 : 0) << c.name;
        ZtDArray<ZagPolygon> polygons;
        mesh.toPolygons(polygons);
        ASSERT_EQ(polygons.count(), 3) << c.name;
        for (int t = 0; t < 3; ++t) {
            const ZagPolygon& p = polygons[t];
            EXPECT_EQ(p.elementType, 0);
            ASSERT_EQ(p.vertexCount, 3);
            // Addresses are compared, not positions: the polygons must point at the strip's own
            // vertices.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(p.vertices[k], &points.storage[c.triangles[t][k]]) << c.name << " triangle " << t;
            EXPECT_EQ(p.normal, ZtPoint(0, 0, c.normalZ[t])) << c.name << " triangle " << t;
            // Normals are stored as three floats per vertex, and a triangle's normal sits at the
            // vertex that completes it. Triangle 2 belongs to vertex 4, so its z is at index 14.
            EXPECT_EQ(mesh.normals[3 * (t + 2) + 2], c.normalZ[t]) << c.name;
        }
        // Normal 2 is copied into 0 and 1.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(mesh.normals[k], mesh.normals[6 + k]) << c.name;
            EXPECT_EQ(mesh.normals[3 + k], mesh.normals[6 + k]) << c.name;
        }
    }
}

TEST(ZagBodyElementTest, ThreeVertexStripHasThreeEqualNormals)
{
    // Here c - b is (-2, 0, 3) and a - b is (-2, 0, 0). Their cross product is (0, -6, 0), which
    // becomes (0, -1, 0) at unit length.
    Points points({{0, 0, 0}, {2, 0, 0}, {0, 0, 3}});
    ZagTMesh mesh;
    mesh.setStrip(points.pointers, ints({0, 0, 0}));
    ASSERT_EQ(mesh.normals.count(), 9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.normals[3 * i], 0.0f);
        EXPECT_EQ(mesh.normals[3 * i + 1], -1.0f);   // (c - b) x (a - b), unit length
        EXPECT_EQ(mesh.normals[3 * i + 2], 0.0f);
    }
}

TEST(ZagBodyElementTest, TexturedStripTrianglesTakeTheirCoordinates)
{
    Points points(zigzag);
    ZagTexturedTMesh mesh;
    mesh.setStrip(points.pointers, ints({0, 0, 0, 1, 0}));
    ZtArray<ZaTextureCoords> coords;
    coords.setSize(5);
    // Every vertex gets its own coordinate pair, so a triangle that picked up the wrong corner
    // would show in s.
    for (int i = 0; i < 5; ++i)
        coords[i] = ZaTextureCoords(0.1f * i, 1.0f - 0.1f * i);
    mesh.setTextureCoords(coords);
    ZtDArray<ZagTexturedPolygon*> out;
    out.append(nullptr);   // appended after what is there
    mesh.toTexturedPolygons(out);
    ASSERT_EQ(out.count(), 4);
    const int last[3] = {3, 1, 4};   // the third triangle with the swap at 3
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out[3]->vertices[k], &points.storage[last[k]]);
        EXPECT_FLOAT_EQ(out[3]->texCoords[k].s, 0.1f * last[k]);
        EXPECT_TRUE(out[3]->texCoords[k].isValid());
    }
    // Element type 4 is the textured polygon, the same value a built ZagTexturedPolygon carries.
    EXPECT_EQ(out[3]->elementType, 4);
    // The polygons were allocated by the call and belong to the caller. Entry 0 is the null put in
    // above.
    for (int i = 1; i < 4; ++i)
        delete out[i];
}

TEST(ZagBodyElementTest, BuildersShareVerticesByPosition)
{
    // Declared before the polygons and so destroyed after them, because they point at vertices the
    // tree owns.
    Tree tree;
    ZtDArray<ZagSliderGroup*> groups;
    ZaPolygon a, b;
    ZtArray<ZaVertex> va, vb;
    va.setSize(3);
    vb.setSize(3);
    va[0] = ZaVertex(0, 0, 0), va[1] = ZaVertex(1, 0, 0), va[2] = ZaVertex(0, 1, 0);
    vb[0] = ZaVertex(1, 0, 0), vb[1] = ZaVertex(1, 1, 0), vb[2] = ZaVertex(0, 1, 0);
    vb[0].addEffect(new ZaVertexFlex2Effect(0.5f, 4));   // effects do not keep vertices apart
    a.setVertices(va);
    b.setVertices(vb);
    ZagPolygon pa, pb;
    pa.build(a, tree.tree, groups);
    pb.build(b, tree.tree, groups);
    // Six corners at four distinct positions: (1, 0, 0) and (0, 1, 0) occur in both polygons and
    // are stored once.
    EXPECT_EQ(tree.tree.count(), 4);
    EXPECT_EQ(pa.vertices[1], pb.vertices[0]);
    EXPECT_EQ(pa.vertices[2], pb.vertices[2]);
    // Polygon a was built first, from a vertex without effects. The lookup for b found that one,
    // so the effect on vb[0] does not reach the shared vertex. Build order therefore matters.
    EXPECT_FALSE(pa.vertices[1]->hasEffects());   // the first vertex made wins
    EXPECT_EQ(pa.normal, ZtPoint(0, 0, 1));

    // A strip reuses them too and copies the swap flags.
    ZaTMesh strip;
    strip.vertices.resize(3);
    strip.vertices[0] = ZaVertex(0, 0, 0), strip.vertices[1] = ZaVertex(1, 1, 0), strip.vertices[2] = ZaVertex(5, 5, 5);
    strip.swapFlags.resize(3, 0);
    strip.swapFlags[2] = 1;
    ZagTMesh mesh;
    mesh.build(strip, tree.tree, groups);
    EXPECT_EQ(mesh.vertexCount, 3);
    EXPECT_EQ(mesh.hasSwaps, 1);
    EXPECT_EQ(mesh.vertices[0], pa.vertices[0]);
    EXPECT_EQ(mesh.vertices[1], pb.vertices[1]);
    // Two of the strip's positions were already in the tree, so only (5, 5, 5) is added to the
    // four.
    EXPECT_EQ(tree.tree.count(), 5);
}

TEST(ZagBodyElementTest, TexturedBuildersTakeSpriteFlagAndCoordinates)
{
    Tree tree;
    ZtDArray<ZagSliderGroup*> groups;
    ZaTexturedPolygon model;
    ZtArray<ZaVertex> v;
    v.setSize(3);
    v[0] = ZaVertex(0, 0, 0), v[1] = ZaVertex(1, 0, 0), v[2] = ZaVertex(0, 1, 0);
    model.setVertices(v);
    ZtArray<ZaTextureCoords> coords;
    coords.setSize(3);
    coords[0] = ZaTextureCoords(0, 0), coords[1] = ZaTextureCoords(1, 0), coords[2] = ZaTextureCoords(0, 1);
    model.setTextureCoords(coords);
    // The model's recordFlag is what the builder turns into the sprite flag checked below.
    model.recordFlag = 1;
    ZagTexturedPolygon p;
    p.build(model, tree.tree, groups);
    EXPECT_EQ(p.elementType, 4);
    EXPECT_EQ(p.sprite, 1);
    ASSERT_EQ(p.texCoords.count(), 3);
    EXPECT_EQ(p.texCoords[1].s, 1.0f);
    EXPECT_EQ(p.texCoords[2].t, 1.0f);
    EXPECT_FALSE(p.hasTransparentTexels);

    ZaTexturedTMesh strip;
    strip.vertices.resize(3);
    strip.vertices[0] = ZaVertex(0, 0, 0), strip.vertices[1] = ZaVertex(1, 0, 0), strip.vertices[2] = ZaVertex(2, 1, 0);
    strip.swapFlags.resize(3, 0);
    strip.setTextureCoords(coords.items());
    ZagTexturedTMesh mesh;
    mesh.build(strip, tree.tree, groups);
    EXPECT_EQ(mesh.elementType, 6);
    ASSERT_EQ(mesh.texCoords.count(), 3);
    EXPECT_EQ(mesh.texCoords[2].t, 1.0f);
    // Sharing works across element kinds: the strip and the polygon went through the same tree, so
    // (1, 0, 0) is one vertex for both.
    EXPECT_EQ(mesh.vertices[1], p.vertices[1]);
}

// Only the vertex with mode -1 gains an effect, a flex effect of weight 1. Mode 2 with an empty
// group list and the untouched default mode both leave the vertex plain.
TEST(ZagBodyElementTest, NegativeModeFlexibleVertexGainsFullFlex)
{
    Tree tree;
    ZtDArray<ZagSliderGroup*> groups;
    ZaFlexiblePolygon model;
    model.setVertexCount(3);
    model.vertices[0].set(0, 0, 0);
    model.vertices[1].set(1, 0, 0);
    model.vertices[2].set(0, 1, 0);
    model.vertices[1].mode = -1;
    model.vertices[2].mode = 2;
    ZagPolygon p;
    p.build(model, tree.tree, groups);
    ASSERT_EQ(p.vertexCount, 3);
    EXPECT_FALSE(p.vertices[0]->hasEffects());
    // Fatal on failure, because the next lines index effects[0].
    ASSERT_EQ(p.vertices[1]->effects.count(), 1);
    // Type 2 is the flex effect, which is what makes the cast on the next line valid.
    EXPECT_EQ(p.vertices[1]->effects[0]->type, 2);
    EXPECT_EQ(static_cast<ZagVertexFlexEffect*>(p.vertices[1]->effects[0])->weight, 1.0f);
    EXPECT_FALSE(p.vertices[2]->hasEffects());
    // One flexible vertex is enough for the whole polygon to count as flexible.
    EXPECT_TRUE(p.hasFlexibleVertex());
}

TEST(ZagBodyElementTest, Extents)
{
    const float big = 3.4028235e38f;
    // All coordinates are negative, so a maximum that started from 0 instead of a very low value
    // would be caught.
    Points negative({{-1, -2, -3}, {-4, -5, -6}});
    ZagPolygon polygon;
    polygon.setVertices(negative.pointers);
    ZagTMesh mesh;
    mesh.setStrip(negative.pointers, ints({0, 0}));
    ZagLine line;
    line.setVertices(negative.pointers);
    Zag_BodyElement* elements[] = {&polygon, &mesh, &line};
    // The calls go through the base class, so each element type answers with its own extents. The
    // strip has only two vertices and no triangle, yet still reports them.
    for (Zag_BodyElement* e : elements) {
        EXPECT_EQ(e->minX(), -4.0f) << e->elementType;
        EXPECT_EQ(e->maxX(), -1.0f) << e->elementType;
        EXPECT_EQ(e->minY(), -5.0f) << e->elementType;
        EXPECT_EQ(e->maxY(), -2.0f) << e->elementType;
        EXPECT_EQ(e->minZ(), -6.0f) << e->elementType;
        EXPECT_EQ(e->maxZ(), -3.0f) << e->elementType;
    }
    ZagPolygon empty;
    // With no vertices the minimum stays at the largest float and the maximum at its negative.
    // Merging such a result with another element's extents by min and max leaves the other
    // unchanged.
    EXPECT_EQ(empty.minX(), big);
    EXPECT_EQ(empty.maxZ(), -big);
}

// Compares bit patterns, since == treats 0.0 and -0.0 as equal and would miss a sign lost in a
// zero component.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ZagBodyElementTest, ReversingTwiceRestoresOrderAndNormal)
{
    Points points(zigzag);
    ZagPolygon polygon;
    ZtArray<ZagVertex*> square;
    square.setSize(4);
    for (int i = 0; i < 4; ++i)
        square[i] = points.pointers[i];
    polygon.setVertices(square);
    const ZtPoint normal = polygon.normal;
    polygon.reverseWinding();
    // The order becomes 3, 2, 1, 0, and the normal is negated along with it.
    EXPECT_EQ(polygon.vertices[0], points.pointers[3]);
    EXPECT_EQ(polygon.normal, -normal);
    EXPECT_TRUE(std::signbit(polygon.normal.x));   // negated, not recomputed
    polygon.reverseWinding();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(polygon.vertices[i], points.pointers[i]);
    EXPECT_TRUE(sameBits(polygon.normal.x, normal.x) && sameBits(polygon.normal.z, normal.z));

    ZagTexturedTMesh mesh;
    mesh.setStrip(points.pointers, ints({0, 0, 0, 1, 0}));
    ZtArray<ZaTextureCoords> coords;
    coords.setSize(5);
    for (int i = 0; i < 5; ++i)
        coords[i] = ZaTextureCoords(float(i), 0);
    mesh.setTextureCoords(coords);
    // Copied up front, because reversing changes the mesh's normals in place.
    const ZtDArray<float> normals = mesh.normals;
    mesh.reverseWinding();
    EXPECT_EQ(mesh.vertices[0], points.pointers[4]);
    // Flags move with their vertices: index 3 of 5 becomes 4 - 3 = 1.
    EXPECT_EQ(mesh.swapFlags[1], 1);
    EXPECT_EQ(mesh.texCoords[0].s, 4.0f);
    // The vertices change places but the normals do not. Each keeps its index and only flips its
    // sign, here at the z of vertex 4.
    EXPECT_EQ(mesh.normals[12 + 2], -normals[12 + 2]);   // negated in place
    mesh.reverseWinding();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mesh.vertices[i], points.pointers[i]);
        EXPECT_EQ(mesh.swapFlags[i], i == 3 ? 1 : 0);
        EXPECT_EQ(mesh.texCoords[i].s, float(i));
    }
    // Two negations cancel exactly, so even the sign of a zero has to come back.
    for (int i = 0; i < normals.count(); ++i)
        EXPECT_TRUE(sameBits(mesh.normals[i], normals[i])) << i;

    ZagTexturedPolygon textured(polygon);
    textured.texCoords.resize(4);
    // Each s holds its own index, so the reversed order can be read off directly.
    for (int i = 0; i < 4; ++i)
        textured.texCoords[i].s = float(i);
    textured.reverseWinding();
    EXPECT_EQ(textured.texCoords[0].s, 3.0f);
    EXPECT_EQ(textured.vertices[0], points.pointers[3]);

    ZagLine line;
    line.setVertices(square);
    line.reverseWinding();
    EXPECT_EQ(line.vertices[0], points.pointers[3]);
}

// Polygons and strips hand out their vertex array and write its length. Lines and bones return
// null and leave the count argument untouched, so a caller must check the pointer before using the
// count.
TEST(ZagBodyElementTest, VertexAccessAndCopies)
{
    Points points(zigzag);
    ZagPolygon polygon;
    polygon.setVertices(points.pointers);
    ZagTMesh mesh;
    mesh.setStrip(points.pointers, ints({0, 0, 0, 0, 0}));
    ZagLine line;
    line.setVertices(points.pointers);
    ZagBone bone;
    struct Case
    {
        Zag_BodyElement* element;
        bool hasArray;
    } cases[] = {{&polygon, true}, {&mesh, true}, {&line, false}, {&bone, false}};
    for (const Case& c : cases) {
        // A value no element would report, so an untouched count can be told from a written one.
        int count = -7;
        ZagVertex** v = c.element->vertices(count);
        EXPECT_EQ(v != nullptr, c.hasArray) << c.element->elementType;
        EXPECT_EQ(count, c.hasArray ? 5 : -7) << c.element->elementType;
        EXPECT_TRUE(c.element->isValid());
    }
    ZagTexturedTMesh textured(mesh);
    EXPECT_EQ(textured.elementType, 6);
    EXPECT_EQ(textured.vertexCount, 5);
    // The plain strip has no texture coordinates to copy, so they must be set on the new one
    // before use.
    EXPECT_EQ(textured.texCoords.count(), 0);
    ZagLine thick(line, 8);
    // The 8 passed to the constructor does not end up in lineWidth, which reads 1 on the copy.
    EXPECT_EQ(thick.lineWidth, 1);
    EXPECT_EQ(thick.vertices[4], points.pointers[4]);
}

TEST(ZagBodyElementTest, RenameFlexBodyReachesEveryVertex)
{
    Points points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Only the middle vertex carries an effect, tied to body 4. The other two check that vertices
    // without effects pass through the rename.
    points.storage[1].addEffect(new ZagVertexFlex2Effect(0.5f, 4));
    ZagPolygon polygon;
    polygon.setVertices(points.pointers);
    EXPECT_TRUE(polygon.hasFlexibleVertex());
    // The polygon changes the effect in the vertex it points to, so any other element sharing that
    // vertex sees body 9 as well.
    polygon.renameFlexBody(4, 9);
    EXPECT_EQ(static_cast<ZagVertexFlex2Effect*>(points.storage[1].effects[0])->bodyId, 9);
}

}  // namespace
