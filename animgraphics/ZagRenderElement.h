// The render elements of a drawable body: batched drawing units over the body's vertex
// arrays (positions and normals of 3 floats, texture coordinates of 2 floats per array
// vertex), built when the body rebuilds its arrays. They point into the body's arrays,
// elements and materials and own only their index lists. Drawing needs a current context
// with the body's arrays bound. Also the array-vertex map the arrays are built from and
// the per-vertex slider binding of animated geometry.
#ifndef ZAGRENDERELEMENT_H
#define ZAGRENDERELEMENT_H

#include <map>
#include <vector>

#include "ZtArray.h"
#include "ZtCheckWord.h"

class Zag_BodyElement;
class ZagMaterial;
class ZagPolygon;
class ZagSliderGroup;
class ZagTMesh;
class ZagTexturedPolygon;
class ZagVertex;

// One array vertex: a vertex with the texture coordinates it is drawn with (or none) and
// the normal it is drawn with.
struct ZagArrayVertexKey
{
    ZagVertex* vertex = nullptr;
    bool hasCoords = false;
    float s = 0.0f;
    float t = 0.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};
};

// The key of vertex i of a polygon, textured polygon or strip (textured or not), with the
// vertex's normal (smooth) or the face normal (flat).
ZagArrayVertexKey ZagArrayKey(const Zag_BodyElement& element, int i, bool flat);

// Keys numbered from 0 in first-insertion order; equal keys (exact float comparison)
// share an index.
class ZagArrayVertexMap
{
public:
    // The key's index; a new key takes the next one.
    int insert(const ZagArrayVertexKey& key);
    // The key's index, or -1.
    int find(const ZagArrayVertexKey& key) const;
    int count() const { return static_cast<int>(keys_.size()); }
    const ZagArrayVertexKey& key(int i) const { return keys_[i]; }

private:
    struct Less
    {
        bool operator()(const ZagArrayVertexKey& a, const ZagArrayVertexKey& b) const;
    };
    std::map<ZagArrayVertexKey, int, Less> index_;
    std::vector<ZagArrayVertexKey> keys_;
};

// Three indices per triangle.
struct ZagTriangleList
{
    // Room for n triangles, none written.
    void init(int n);
    void append(unsigned a, unsigned b, unsigned c);
    // Fans (i0, i1, i2), (i0, i2, i3), ... of k indices appended.
    void appendFan(const unsigned* indices, int k);

    int triangleCount = 0;
    ZtDArray<unsigned> indices;
    int written = 0;
    int capacity = 0;
};

class Zag_BodyRenderElement
{
public:
    enum { Basic = 0, Strip = 1, PolygonGroup = 2, TexturedPolygonGroup = 3, AnimatedGeometry = 4 };

    Zag_BodyRenderElement(int type, bool transparent) : renderType(type), transparent(transparent) {}
    Zag_BodyRenderElement(const Zag_BodyRenderElement&) = delete;
    Zag_BodyRenderElement& operator=(const Zag_BodyRenderElement&) = delete;
    virtual ~Zag_BodyRenderElement();

    // The texture-coordinate array must be enabled.
    virtual bool isTextured() const = 0;
    // The element draws through the normal array.
    virtual bool hasNormals() const = 0;
    // Vertex normals; the material is applied first when asked and not current.
    virtual void drawSmooth(bool applyMaterial) = 0;
    // Face normals; the material is always applied when not current.
    virtual void drawFlat() = 0;

    bool isValid() const { return checkWord.isValid(); }

    ZtCheckWord<0xFF9182ULL> checkWord;
    int renderType;
    bool transparent;
};

// An element drawn by itself in immediate mode.
class ZagBasicRenderElement : public Zag_BodyRenderElement
{
public:
    ZagBasicRenderElement(Zag_BodyElement* element, bool transparent)
        : Zag_BodyRenderElement(Basic, transparent), element(element) {}
    bool isTextured() const override;
    bool hasNormals() const override { return false; }
    void drawSmooth(bool applyMaterial) override;
    void drawFlat() override;
    ZagMaterial* material() const;

    Zag_BodyElement* element;   // not owned
};

// A strip drawn as one indexed triangle strip (swap flags play no part).
class ZagTMeshRenderElement : public Zag_BodyRenderElement
{
public:
    ZagTMeshRenderElement(ZagTMesh* mesh, bool transparent)
        : Zag_BodyRenderElement(Strip, transparent), mesh(mesh), indexCount(0) {}
    ZagTMeshRenderElement& operator=(const ZagTMeshRenderElement& other);
    void build(const ZagArrayVertexMap& map);
    bool isTextured() const override;
    bool hasNormals() const override { return true; }
    void drawSmooth(bool applyMaterial) override;
    void drawFlat() override;
    ZagMaterial* material() const;

    ZagTMesh* mesh;   // not owned; kind 5 or 6
    ZtDArray<unsigned> smoothIndices;
    int indexCount;
    ZtDArray<unsigned> flatIndices;
};

// A run of polygons of one material drawn as two indexed triangle lists.
class ZagPolyGroupRenderElement : public Zag_BodyRenderElement
{
public:
    explicit ZagPolyGroupRenderElement(bool transparent) : ZagPolyGroupRenderElement(PolygonGroup, transparent) {}
    // The material becomes the first polygon's.
    void build(const ZagArrayVertexMap& map, const std::vector<ZagPolygon*>& run);
    bool isTextured() const override { return false; }
    bool hasNormals() const override { return true; }
    void drawSmooth(bool applyMaterial) override;
    void drawFlat() override;

    ZagMaterial* material = nullptr;   // not owned
    ZagTriangleList smoothTriangles;
    ZagTriangleList flatTriangles;

protected:
    ZagPolyGroupRenderElement(int type, bool transparent) : Zag_BodyRenderElement(type, transparent) {}
};

class ZagTPolyGroupRenderElement : public ZagPolyGroupRenderElement
{
public:
    explicit ZagTPolyGroupRenderElement(bool transparent)
        : ZagPolyGroupRenderElement(TexturedPolygonGroup, transparent) {}
    void build(const ZagArrayVertexMap& map, const std::vector<ZagTexturedPolygon*>& run);
    bool isTextured() const override { return true; }
};

// All polygons of a body whose vertices follow slider triples: array vertex i is body
// vertex i, the flat copies follow from flatFirst on.
class ZagAnimatedGeoRenderElement : public Zag_BodyRenderElement
{
public:
    ZagAnimatedGeoRenderElement(ZagMaterial* material, ZtDArray<float>* positions,
                                ZtDArray<ZagVertex*>* bodyVertices);
    ~ZagAnimatedGeoRenderElement() override;
    // Sizes positions and normals to (V + 3n) x 3 floats and fills both.
    void build(ZtDArray<float>& normals, const std::vector<ZagPolygon*>& polygons);
    bool isTextured() const override { return false; }
    bool hasNormals() const override { return true; }
    void drawSmooth(bool applyMaterial) override;
    void drawFlat() override;

    ZagMaterial* material;                 // not owned
    ZtDArray<float>* positions;            // the body's
    ZtDArray<ZagVertex*>* bodyVertices;    // the body's
    ZagTriangleList triangles;
    int flatFirst;
    bool flatPending;
    ZtDArray<int> flatCorners;

private:
    void copyPositions(int first, int count, const int* corners);
};

// Per body vertex the index of its first slider, and the group whose values drive them.
class ZagAnimatedGeometry
{
public:
    ZagAnimatedGeometry() : sliderGroup(nullptr) {}
    ZagAnimatedGeometry(const ZagAnimatedGeometry&) = delete;
    ZagAnimatedGeometry& operator=(const ZagAnimatedGeometry&) = delete;
    virtual ~ZagAnimatedGeometry();

    ZtDArray<int> firstSlider;
    ZagSliderGroup* sliderGroup;   // not owned
};

#endif
