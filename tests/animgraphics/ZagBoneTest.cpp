// Bone prisms without a context: geometry of a rebuild, caps, triangle arrays, extents
// and copies.
#include "ZagBone.h"

#include <gtest/gtest.h>

#include "ZaModelData.h"

namespace {

// The bone has four sides, so a rebuild gives two rings of 4 vertices and 2 caps plus 4 side
// quads. Each quad fans into 2 triangles: 6 * 2 = 12 triangles and 36 indices. Corners are not
// shared between polygons, so 6 * 4 = 24 corners of 3 floats make 72 values.
TEST(ZagBoneTest, RebuildMakesAClosedPrism)
{
    ZagBone bone;
    ZagMaterial* material = reinterpret_cast<ZagMaterial*>(0x10);   // carried, never used here
    bone.material = material;
    bone.setFromModelBone(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 0, 10)));
    ASSERT_EQ(bone.vertices.count(), 8);
    ASSERT_EQ(bone.polygons.count(), 6);
    EXPECT_EQ(bone.arrays.triangleCount, 12);
    EXPECT_EQ(bone.arrays.indices.count(), 36);
    EXPECT_EQ(bone.arrays.positions.count(), 72);   // 24 corners
    EXPECT_EQ(bone.arrays.normals.count(), 72);

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bone.vertices[i].z, 0.0f);
        EXPECT_EQ(bone.vertices[4 + i].z, 10.0f);
    }
    // Start cap: the first ring reversed; end cap: the second ring in order.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(bone.polygons[0]->vertices[k], &bone.vertices[3 - k]);
        EXPECT_EQ(bone.polygons[1]->vertices[k], &bone.vertices[4 + k]);
    }
    // The reversed vertex order of the start cap is what turns its normal against the end cap's.
    EXPECT_EQ(bone.polygons[0]->normal, -bone.polygons[1]->normal);
    EXPECT_NEAR(bone.polygons[0]->normal.length(), 1.0f, 1e-6);
    // Side i: (i, i+1, n+i+1, n+i), the last wrapping round.
    const int last[4] = {3, 0, 4, 7};
    // Sides follow the two caps, so side i is polygon 2 + i and the last is polygon 5. With i = 3
    // and n = 4, i + 1 wraps to 0, which gives 3, 0, 4, 7.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(bone.polygons[5]->vertices[k], &bone.vertices[last[k]]);
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(bone.polygons[p]->material, material);
        EXPECT_EQ(bone.polygons[p]->elementType, 0);
    }
    // The fans: polygon 0 gives (0, 1, 2), (0, 2, 3); polygon 1 starts at corner 4.
    const int fans[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(bone.arrays.indices[i], fans[i]) << i;
    // Corner 4 is the end cap's first vertex with the end cap's normal.
    EXPECT_EQ(bone.arrays.positions[12 + 2], 10.0f);
    // Corner 4 starts at float 4 * 3 = 12, and the 2 picks its z.
    EXPECT_EQ(bone.arrays.normals[12 + 2], bone.polygons[1]->normal.z);

    EXPECT_EQ(bone.minZ(), 0.0f);
    EXPECT_EQ(bone.maxZ(), 10.0f);
    float e[6];
    // The results come as min and max of x, then y, then z. For this radius and four sides they
    // must equal the bounds of the built vertices.
    bone.extent(e[0], e[1], e[2], e[3], e[4], e[5], ZagBoneRadius, 4);
    EXPECT_EQ(e[0], bone.minX());
    EXPECT_EQ(e[1], bone.maxX());
    EXPECT_EQ(e[3], bone.maxY());
    EXPECT_GT(bone.maxX() - bone.minX(), 0.0f);
    EXPECT_LE(bone.maxX() - bone.minX(), 2 * ZagBoneRadius + 1e-6f);
    EXPECT_FALSE(bone.hasFlexibleVertex());
    int count = -1;
    // The member named vertices hides the base class method of that name, so the call has to be
    // qualified.
    EXPECT_EQ(bone.Zag_BodyElement::vertices(count), nullptr);
}

TEST(ZagBoneTest, ExtentAtRadiusZeroIsTheSegment)
{
    ZagBone bone(ZtPoint(1, 2, 3), ZtPoint(4, 6, 8));
    float e[6];
    bone.extent(e[0], e[1], e[2], e[3], e[4], e[5], 0.0f, 4);
    const float want[6] = {1, 4, 2, 6, 3, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(e[i], want[i], 1e-6) << i;
    EXPECT_EQ(bone.vertices.count(), 0);   // nothing built
}

TEST(ZagBoneTest, CopyHasNoGeometryAndIsLit)
{
    ZtDArray<ZagMaterial*> materials;
    ZagBone bone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0));
    bone.polygonMaterials = &materials;
    bone.rebuild();
    bone.lit = false;
    bone.flatColor = 0xFF;
    // Set after the rebuild, which would clear it and leave the copy's null proving nothing.
    bone.overrideMaterial = reinterpret_cast<ZagMaterial*>(0x20);
    ZagBone copy(bone);
    EXPECT_EQ(copy.vertices.count(), 0);
    EXPECT_EQ(copy.polygons.count(), 0);
    EXPECT_EQ(copy.arrays.triangleCount, 0);
    EXPECT_TRUE(copy.lit);
    EXPECT_EQ(copy.flatColor, 0u);
    EXPECT_EQ(copy.overrideMaterial, nullptr);
    // The copy points to the same material list, so that list must outlive both bones.
    EXPECT_EQ(copy.polygonMaterials, &materials);
    EXPECT_EQ(copy.end, ZtPoint(1, 0, 0));
    EXPECT_EQ(copy.sides, 4);
    EXPECT_EQ(copy.elementType, 7);
    copy.rebuild();
    EXPECT_EQ(copy.arrays.triangleCount, 12);
    // A rebuild drops the override material.
    bone.rebuild();
    EXPECT_EQ(bone.overrideMaterial, nullptr);
    bone.clearGeometry();
    EXPECT_EQ(bone.polygons.count(), 0);
    EXPECT_EQ(bone.vertices.count(), 0);
}

TEST(ZagBoneTest, TriangleArraysOfNoPolygonsAreEmpty)
{
    ZagTriangleArrays arrays;
    ZagBone bone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0));
    bone.rebuild();
    // Filled first, so that the empty build below shows old contents being dropped.
    arrays.build(bone.polygons);
    EXPECT_EQ(arrays.triangleCount, 12);
    arrays.build(ZtDArray<ZagPolygon*>());
    EXPECT_EQ(arrays.triangleCount, 0);
    EXPECT_EQ(arrays.indices.count(), 0);
    EXPECT_EQ(arrays.positions.count(), 0);
    EXPECT_EQ(arrays.normals.count(), 0);
}

}  // namespace
