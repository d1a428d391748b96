// The geometric elements of a drawable body: polygons, textured polygons, triangle strips,
// textured triangle strips and lines (bones are in ZagBone.h). An element points into the
// vertices its body owns and never deletes them; it owns only its own arrays. Drawing is
// immediate-mode OpenGL and needs a current context; the element never applies its material.
#ifndef ZAGBODYELEMENT_H
#define ZAGBODYELEMENT_H

#include "ZaMaterial.h"
#include "ZagTexelCoverage.h"
#include "ZagVertex.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtPoint.h"

class ZaFlexiblePolygon;
class ZaPolygon;
class ZaTMesh;
class ZaTexturedPolygon;
class ZaTexturedTMesh;
class ZagMaterial;
class ZagSliderGroup;
class ZtRedBlackTree;

class Zag_BodyElement
{
public:
    enum { Polygon = 0, TexturedPolygon = 4, TMesh = 5, TexturedTMesh = 6, Bone = 7, Line = 8 };

    explicit Zag_BodyElement(int kind) : elementType(kind), material(nullptr) {}
    // The material is copied.
    Zag_BodyElement(const Zag_BodyElement& other, int kind) : elementType(kind), material(other.material) {}
    Zag_BodyElement& operator=(const Zag_BodyElement&) = delete;
    virtual ~Zag_BodyElement() {}

    // Extents; an element without vertices answers +3.4028235e38 for the minima and
    // -3.4028235e38 for the maxima.
    virtual float minX() const = 0;
    virtual float maxX() const = 0;
    virtual float minY() const = 0;
    virtual float maxY() const = 0;
    virtual float minZ() const = 0;
    virtual float maxZ() const = 0;
    // At least one vertex holds an effect.
    virtual bool hasFlexibleVertex() const = 0;
    virtual void drawSmooth() = 0;   // vertex normals
    virtual void drawFlat() = 0;     // face normals
    virtual void drawOutline() = 0;  // white line loop
    // Smooth drawing without texture coordinates.
    virtual void draw() { drawSmooth(); }
    virtual void reverseWinding() = 0;

    // The tag holds and the material is null or valid.
    bool isValid() const;
    // The vertex pointers and their count for polygons and strips (textured or not); null,
    // count untouched, for every other kind.
    ZagVertex** vertices(int& count);

    int elementType;
    ZtCheckWord<0xFF9182ULL> checkWord;
    ZagMaterial* material;   // not owned; may be null
};

class ZagPolygon : public Zag_BodyElement
{
public:
    ZagPolygon() : Zag_BodyElement(Polygon), vertexCount(0), sprite(0) {}
    ZagPolygon(const ZagPolygon& other) : ZagPolygon(other, other.elementType) {}
    // Material, normal, sprite flag and a copy of the pointer array.
    ZagPolygon(const ZagPolygon& other, int kind);

    // From a model polygon: its vertices converted with the groups and shared through the
    // body's tree of new vertices (an existing vertex at the same position wins).
    void build(const ZaPolygon& polygon, ZtRedBlackTree& newVertices, const ZtDArray<ZagSliderGroup*>& groups);
    // The same from a flexible polygon; a vertex of negative mode gains a flex effect of 1.
    void build(const ZaFlexiblePolygon& polygon, ZtRedBlackTree& newVertices,
               const ZtDArray<ZagSliderGroup*>& groups);
    void computeNormal();
    void setVertices(const ZtArray<ZagVertex*>& v);
    void renameFlexBody(int oldId, int newId);
    // A vertex pointer occurs twice or more.
    bool hasRepeatedVertex() const;

    float minX() const override;
    float maxX() const override;
    float minY() const override;
    float maxY() const override;
    float minZ() const override;
    float maxZ() const override;
    bool hasFlexibleVertex() const override;
    void drawSmooth() override;
    void drawFlat() override;
    void drawOutline() override;
    void reverseWinding() override;

    ZtDArray<ZagVertex*> vertices;   // vertexCount pointers; the vertices are not owned
    int vertexCount;
    ZtPoint normal;                  // unit, or zero for a degenerate polygon
    int sprite;                      // non-zero: a textured polygon turned toward the viewer
};

class ZagTexturedPolygon : public ZagPolygon
{
public:
    ZagTexturedPolygon() : hasTransparentTexels(false) { elementType = TexturedPolygon; }
    // Kind 4, no texture coordinates.
    explicit ZagTexturedPolygon(const ZagPolygon& polygon)
        : ZagPolygon(polygon, TexturedPolygon), hasTransparentTexels(false) {}

    // As the polygon's build, with the sprite flag and the texture coordinates.
    void build(const ZaTexturedPolygon& polygon, ZtRedBlackTree& newVertices,
               const ZtDArray<ZagSliderGroup*>& groups);
    // vertexCount records from the first of coords (which holds at least that many).
    void setTextureCoords(const ZtArray<ZaTextureCoords>& coords);
    // hasTransparentTexels: whether the polygon shows a non-opaque texel of its material's
    // first enabled texture (false without material, such a texture, or when the material
    // marks its texture opaque, or for a texture that is not two-dimensional).
    void computeTexelTransparency(ZagTexelSumCache& cache);

    void drawSmooth() override;
    void drawFlat() override;
    void draw() override { ZagPolygon::drawSmooth(); }
    void reverseWinding() override;

    ZtDArray<ZaTextureCoords> texCoords;
    bool hasTransparentTexels;

private:
    void drawTextured();
};

// Never built: it only carries the build from a model flexible polygon.
class ZagFlexiblePolygon : public Zag_BodyElement
{
public:
    void build(const ZaFlexiblePolygon& polygon, ZtRedBlackTree& newVertices,
               const ZtDArray<ZagSliderGroup*>& groups);

    float minX() const override;
    float maxX() const override;
    float minY() const override;
    float maxY() const override;
    float minZ() const override;
    float maxZ() const override;
    void drawSmooth() override;
    void drawFlat() override;
    void drawOutline() override;

    ZtDArray<ZagFlexibleVertex*> vertices;
    int vertexCount;
    ZtPoint normal;

protected:
    ZagFlexiblePolygon() : Zag_BodyElement(Polygon), vertexCount(0) {}
};

// A triangle strip. Its triangles follow the strip rule: slots hold vertices 0 and 1 and
// the first is replaced next; at vertex i >= 2 a swap flag switches that choice, the
// triangle is (slot 1, slot 2, vertex i), vertex i takes the chosen slot and the choice
// switches.
class ZagTMesh : public Zag_BodyElement
{
public:
    ZagTMesh() : ZagTMesh(TMesh) {}
    explicit ZagTMesh(int kind) : Zag_BodyElement(kind), hasSwaps(0), vertexCount(0) {}
    ZagTMesh(const ZagTMesh& other, int kind);

    void build(const ZaTMesh& mesh, ZtRedBlackTree& newVertices, const ZtDArray<ZagSliderGroup*>& groups);
    // Both arrays hold one entry per strip vertex.
    void setStrip(const ZtArray<ZagVertex*>& v, const ZtArray<int>& swaps);
    // Normal i of triangle i (c - b) x (a - b), unit when longer than 0; normal 2 copied
    // to 0 and 1.
    void computeNormals();
    // One kind-0 polygon per triangle appended, with the material and normal i.
    void toPolygons(ZtDArray<ZagPolygon>& out) const;
    void renameFlexBody(int oldId, int newId);

    float minX() const override;
    float maxX() const override;
    float minY() const override;
    float maxY() const override;
    float minZ() const override;
    float maxZ() const override;
    bool hasFlexibleVertex() const override;
    // Nothing when the strip has swaps (a strip cannot show them).
    void drawSmooth() override;
    void drawFlat() override;
    void drawOutline() override { drawFlat(); }
    void reverseWinding() override;

    ZtDArray<ZagVertex*> vertices;   // strip order; not owned
    ZtDArray<int> swapFlags;
    int hasSwaps;
    ZtDArray<float> normals;         // three per strip vertex
    int vertexCount;

protected:
    void drawStrip(bool faceNormals, const ZtDArray<ZaTextureCoords>* coords);
    void copyStripFrom(const ZaTMesh& mesh, ZtRedBlackTree& newVertices, const ZtDArray<ZagSliderGroup*>& groups);
};

class ZagTexturedTMesh : public ZagTMesh
{
public:
    ZagTexturedTMesh() : ZagTMesh(TexturedTMesh), hasTransparentTexels(false) {}
    explicit ZagTexturedTMesh(const ZagTMesh& mesh) : ZagTMesh(mesh, TexturedTMesh), hasTransparentTexels(false) {}

    void build(const ZaTexturedTMesh& mesh, ZtRedBlackTree& newVertices, const ZtDArray<ZagSliderGroup*>& groups);
    // vertexCount records from the first of coords (which holds at least that many).
    void setTextureCoords(const ZtArray<ZaTextureCoords>& coords);
    // One new textured polygon (owned by the caller) per triangle appended.
    void toTexturedPolygons(ZtDArray<ZagTexturedPolygon*>& out) const;

    // Swap flags are not consulted.
    void drawSmooth() override;
    void drawFlat() override;
    void draw() override { ZagTMesh::drawSmooth(); }
    void reverseWinding() override;

    ZtDArray<ZaTextureCoords> texCoords;
    bool hasTransparentTexels;
};

class ZagLine : public Zag_BodyElement
{
public:
    ZagLine() : Zag_BodyElement(Line), vertexCount(0), lineWidth(1) {}
    ZagLine(const ZagLine& other, int kind);

    void setVertices(const ZtArray<ZagVertex*>& v);
    void renameFlexBody(int oldId, int newId);

    float minX() const override;
    float maxX() const override;
    float minY() const override;
    float maxY() const override;
    float minZ() const override;
    float maxZ() const override;
    bool hasFlexibleVertex() const override;
    void drawSmooth() override;
    void drawFlat() override;
    void drawOutline() override;
    void reverseWinding() override;

    ZtDArray<ZagVertex*> vertices;   // not owned
    int vertexCount;
    int lineWidth;
};

// Calls f(i, a, b, c) for each strip triangle i >= 2 with its three strip vertex indices.
template <class F>
void ZagForEachStripTriangle(int count, const int* swapFlags, F f)
{
    int slot[2] = {0, 1};
    int replace = 0;
    for (int i = 2; i < count; ++i) {
        if (swapFlags && swapFlags[i])
            replace ^= 1;
        f(i, slot[0], slot[1], i);
        slot[replace] = i;
        replace ^= 1;
    }
}

// The vertex made from a model vertex shared through the tree: an existing vertex at the
// same position is returned and v deleted; otherwise v is inserted and returned.
ZagVertex* ZagShareVertex(ZagVertex* v, ZtRedBlackTree& newVertices);

#endif
