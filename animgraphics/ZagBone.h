// A model bone drawn as a closed prism of `sides` faces around its segment, kept both as
// polygons (start cap, end cap, one quadrilateral per side) and as triangle arrays for
// filled drawing. Drawing needs a current OpenGL context.
#ifndef ZAGBONE_H
#define ZAGBONE_H

#include "ZagBodyElement.h"
#include "ZtArray.h"
#include "ZtPoint.h"

struct ZaMDBone;
class ZagMaterial;

// The radius of every bone prism, in model length units.
extern float ZagBoneRadius;

// Polygons as indexed triangles: each polygon a fan from its first corner, every corner
// with its position and its polygon's face normal.
class ZagTriangleArrays
{
public:
    ZagTriangleArrays() : triangleCount(0) {}
    void build(const ZtDArray<ZagPolygon*>& polygons);
    void draw() const;
    int triangleCount;
    ZtDArray<int> indices;       // three per triangle
    ZtDArray<float> positions;   // three per corner
    ZtDArray<float> normals;     // three per corner
};

class ZagBone : public Zag_BodyElement
{
public:
    ZagBone();
    ZagBone(const ZtPoint& start, const ZtPoint& end);
    // Material, polygon materials, the segment and the side count; no geometry, lit.
    ZagBone(const ZagBone& other);
    ZagBone& operator=(const ZagBone&) = delete;
    ~ZagBone() override;

    void setFromModelBone(const ZaMDBone& bone);
    void rebuild();
    // Polygons deleted, polygons and vertices emptied, no override material.
    void clearGeometry();
    // The bounds a rebuild with that radius and side count would give.
    void extent(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ, float radius,
                int sides) const;
    void renameFlexBody(int oldId, int newId);

    // Filled drawing: the given material (when not current), then unlit the flat colour
    // over the arrays; lit with no material the polygon materials polygon by polygon when
    // given, else the bone's material over the arrays.
    void draw(const ZtDArray<ZagMaterial*>* polygonMaterials, ZagMaterial* material);
    // The same in polygon line mode.
    void drawOutline(const ZtDArray<ZagMaterial*>* polygonMaterials, ZagMaterial* material);
    // Polygon i in materials[i] (the bone's material beyond the array), face normals.
    void drawPolygons(const ZtDArray<ZagMaterial*>& materials);

    float minX() const override { return boundsMin.x; }
    float maxX() const override { return boundsMax.x; }
    float minY() const override { return boundsMin.y; }
    float maxY() const override { return boundsMax.y; }
    float minZ() const override { return boundsMin.z; }
    float maxZ() const override { return boundsMax.z; }
    bool hasFlexibleVertex() const override { return false; }
    void drawSmooth() override { drawFlat(); }
    void drawFlat() override { draw(polygonMaterials, overrideMaterial); }
    void drawOutline() override { drawOutline(polygonMaterials, overrideMaterial); }
    using Zag_BodyElement::draw;
    void reverseWinding() override {}

    ZtDArray<ZagVertex> vertices;        // ring around start, then ring around end
    ZtDArray<ZagPolygon*> polygons;      // owned
    ZagMaterial* overrideMaterial;       // not owned
    unsigned flatColor;                  // 0xBBGGRR, drawn when !lit
    bool lit;
    int sides;
    ZtPoint start;
    ZtPoint end;
    ZtPoint boundsMin;
    ZtPoint boundsMax;
    const ZtDArray<ZagMaterial*>* polygonMaterials;   // not owned; may be null
    ZagTriangleArrays arrays;
};

#endif
