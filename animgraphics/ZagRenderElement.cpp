/*
 * Turns a body's polygons and strips into index lists over shared vertex arrays and draws them
 * with vertex normals or face normals. A key joins a vertex with its texture coordinates and
 * normal, the map numbers the keys, and the strip and group builds look the same keys up again, so
 * vertices must not change between filling the map and building. Animated geometry bypasses the
 * map: it fills the position and normal arrays itself and copies the positions afresh before
 * drawing. Building has to come before drawing, since the draw calls use the lists and counts it
 * leaves behind.
 */
#include "ZagRenderElement.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>

#include "ZagBodyElement.h"
#include "ZagMaterial.h"
#include "ZagVertex.h"

namespace {

void applyIfNotCurrent(ZagMaterial* m)
{
    // A null material leaves the OpenGL state as the previous element set it.
    if (m && ZagMaterial::current != m)
        m->apply();
}

// Float order with NaN after every number, so that the map stays ordered.
bool floatLess(float a, float b)
{
    const bool na = std::isnan(a);
    const bool nb = std::isnan(b);
    if (na || nb)
        return !na && nb;
    return a < b;
}

// Being built on floatLess, it takes two NaNs as equal, which == would not; 0.0 and -0.0 are equal
// too.
bool floatEqual(float a, float b) { return !floatLess(a, b) && !floatLess(b, a); }

// The key's array index; 0 for a key the map lacks (a null vertex), so that no index
// points outside the arrays.
unsigned arrayIndex(const ZagArrayVertexMap& map, const ZagArrayVertexKey& key)
{
    const int i = map.find(key);
    return i < 0 ? 0u : static_cast<unsigned>(i);
}

void drawIndices(GLenum mode, const ZtDArray<unsigned>& indices, int count)
{
    // The indices are passed as a client memory pointer, so no element array buffer may be bound;
    // OpenGL would then read the pointer as an offset.
    if (count > 0 && indices.items())
        glDrawElements(mode, count, GL_UNSIGNED_INT, indices.items());
}

} // namespace

// Keys

ZagArrayVertexKey ZagArrayKey(const Zag_BodyElement& element, int i, bool flat)
{
    ZagArrayVertexKey key;
    const ZtDArray<ZaTextureCoords>* coords = nullptr;
    switch (element.elementType) {
    case Zag_BodyElement::TexturedPolygon:
        coords = &static_cast<const ZagTexturedPolygon&>(element).texCoords;
        // fall through
    case Zag_BodyElement::Polygon: {
        const auto& p = static_cast<const ZagPolygon&>(element);
        key.vertex = p.vertices[i];
        if (flat) {
            key.normal[0] = p.normal.x;
            key.normal[1] = p.normal.y;
            key.normal[2] = p.normal.z;
        }
        break;
    }
    case Zag_BodyElement::TexturedTMesh:
        coords = &static_cast<const ZagTexturedTMesh&>(element).texCoords;
        // fall through
    case Zag_BodyElement::TMesh: {
        const auto& m = static_cast<const ZagTMesh&>(element);
        key.vertex = m.vertices[i];
        // Strip normals are stored as three floats per strip vertex: vertex 4 reads floats 12 to
        // 14 and so needs a count of at least 15. With fewer, the key keeps a zero normal.
        if (flat && m.normals.count() >= 3 * (i + 1)) {
            const float* face = &m.normals[3 * i];
            key.normal[0] = face[0];
            key.normal[1] = face[1];
            key.normal[2] = face[2];
        }
        break;
    }
    default:
        return key;
    }
    // A vertex beyond the end of the coordinates gets a key without any, which is a different key
    // from one with coordinates (0, 0).
    if (coords && i < coords->count()) {
        key.hasCoords = true;
        key.s = (*coords)[i].s;
        key.t = (*coords)[i].t;
    }
    if (!flat && key.vertex) {
        key.normal[0] = key.vertex->normal[0];
        key.normal[1] = key.vertex->normal[1];
        key.normal[2] = key.vertex->normal[2];
    }
    return key;
}

bool ZagArrayVertexMap::Less::operator()(const ZagArrayVertexKey& a, const ZagArrayVertexKey& b) const
{
    // std::less gives unrelated pointers a total order, which the built-in < does not promise.
    if (a.vertex != b.vertex)
        return std::less<ZagVertex*>()(a.vertex, b.vertex);
    if (a.hasCoords != b.hasCoords)
        return !a.hasCoords;
    if (a.hasCoords) {
        if (!floatEqual(a.s, b.s))
            return floatLess(a.s, b.s);
        if (!floatEqual(a.t, b.t))
            return floatLess(a.t, b.t);
    }
    for (int k = 0; k < 3; ++k)
        if (!floatEqual(a.normal[k], b.normal[k]))
            return floatLess(a.normal[k], b.normal[k]);
    return false;
}

int ZagArrayVertexMap::insert(const ZagArrayVertexKey& key)
{
    auto found = index_.find(key);
    if (found != index_.end())
        return found->second;
    // The index is taken before the key is stored, so it is also the key's position in keys_, and
    // key(i) gives back what was inserted.
    const int i = count();
    index_.emplace(key, i);
    keys_.push_back(key);
    return i;
}

int ZagArrayVertexMap::find(const ZagArrayVertexKey& key) const
{
    auto found = index_.find(key);
    return found == index_.end() ? -1 : found->second;
}

// Triangle lists

void ZagTriangleList::init(int n)
{
    indices.resize(0);
    indices.resize(3 * n, 0u);
    triangleCount = n;
    // capacity and written count indices, not triangles: two triangles make a capacity of 6.
    capacity = 3 * n;
    written = 0;
}

void ZagTriangleList::append(unsigned a, unsigned b, unsigned c)
{
    // A triangle that does not fit is dropped whole, so written stays a multiple of 3.
    if (written + 3 > capacity)
        return;
    indices[written] = a;
    indices[written + 1] = b;
    indices[written + 2] = c;
    written += 3;
}

void ZagTriangleList::appendFan(const unsigned* idx, int k)
{
    // k corners give k - 2 triangles, and fewer than 3 give none. Five corners make (0, 1, 2), (0,
    // 2, 3) and (0, 3, 4), all sharing the first.
    for (int j = 2; j < k; ++j)
        append(idx[0], idx[j - 1], idx[j]);
}

// Render elements

Zag_BodyRenderElement::~Zag_BodyRenderElement() {}

bool ZagBasicRenderElement::isTextured() const
{
    return element && (element->elementType == Zag_BodyElement::TexturedPolygon ||
                       element->elementType == Zag_BodyElement::TexturedTMesh);
}

ZagMaterial* ZagBasicRenderElement::material() const { return element ? element->material : nullptr; }

void ZagBasicRenderElement::drawSmooth(bool applyMaterial)
{
    if (applyMaterial)
        applyIfNotCurrent(material());
    element->drawSmooth();
}

void ZagBasicRenderElement::drawFlat()
{
    applyIfNotCurrent(material());
    element->drawFlat();
}

ZagTMeshRenderElement& ZagTMeshRenderElement::operator=(const ZagTMeshRenderElement& other)
{
    if (this == &other)
        return *this;
    // The base class's assignment is deleted, so its fields are copied one by one; the check word
    // is left alone. Both elements then point to the same mesh but hold their own index lists.
    renderType = other.renderType;
    transparent = other.transparent;
    mesh = other.mesh;
    indexCount = other.indexCount;
    smoothIndices.resize(0);
    flatIndices.resize(0);
    if (indexCount > 0) {
        smoothIndices = other.smoothIndices;
        flatIndices = other.flatIndices;
    }
    return *this;
}

void ZagTMeshRenderElement::build(const ZagArrayVertexMap& map)
{
    indexCount = mesh->vertexCount;
    smoothIndices.resize(0);
    flatIndices.resize(0);
    if (indexCount <= 0) {
        indexCount = 0;
        return;
    }
    smoothIndices.resize(indexCount);
    flatIndices.resize(indexCount);
    for (int i = 0; i < indexCount; ++i) {
        // The map must already hold both the smooth and the flat key of each strip vertex, because
        // a key it lacks silently becomes index 0.
        smoothIndices[i] = arrayIndex(map, ZagArrayKey(*mesh, i, false));
        flatIndices[i] = arrayIndex(map, ZagArrayKey(*mesh, i, true));
    }
}

bool ZagTMeshRenderElement::isTextured() const { return mesh && mesh->elementType == Zag_BodyElement::TexturedTMesh; }

ZagMaterial* ZagTMeshRenderElement::material() const { return mesh ? mesh->material : nullptr; }

void ZagTMeshRenderElement::drawSmooth(bool applyMaterial)
{
    if (applyMaterial)
        applyIfNotCurrent(material());
    drawIndices(GL_TRIANGLE_STRIP, smoothIndices, indexCount);
}

void ZagTMeshRenderElement::drawFlat()
{
    applyIfNotCurrent(material());
    drawIndices(GL_TRIANGLE_STRIP, flatIndices, indexCount);
}

namespace {

template <class P>
void buildGroup(const ZagArrayVertexMap& map, const std::vector<P*>& run, ZagTriangleList& smooth,
                ZagTriangleList& flat)
{
    // Counts the triangles the fans will produce, so that append never runs out of room: polygons
    // of 4 and 5 vertices give 2 + 3 = 5 triangles, or 15 indices.
    int n = 0;
    for (const P* p : run)
        if (p->vertexCount > 2)
            n += p->vertexCount - 2;
    smooth.init(n);
    flat.init(n);
    std::vector<unsigned> idx;
    // Pass 0 fills the smooth list and pass 1 the flat one, with the same triangles in the same
    // order; only the normal in the keys differs.
    for (int pass = 0; pass < 2; ++pass) {
        for (const P* p : run) {
            idx.assign(p->vertexCount > 0 ? p->vertexCount : 0, 0u);
            for (int i = 0; i < p->vertexCount; ++i)
                idx[i] = arrayIndex(map, ZagArrayKey(*p, i, pass == 1));
            (pass == 0 ? smooth : flat).appendFan(idx.data(), p->vertexCount);
        }
    }
}

} // namespace

void ZagPolyGroupRenderElement::build(const ZagArrayVertexMap& map, const std::vector<ZagPolygon*>& run)
{
    buildGroup(map, run, smoothTriangles, flatTriangles);
    material = run.empty() ? nullptr : run.front()->material;
}

void ZagTPolyGroupRenderElement::build(const ZagArrayVertexMap& map, const std::vector<ZagTexturedPolygon*>& run)
{
    buildGroup(map, run, smoothTriangles, flatTriangles);
    material = run.empty() ? nullptr : run.front()->material;
}

void ZagPolyGroupRenderElement::drawSmooth(bool applyMaterial)
{
    if (applyMaterial)
        applyIfNotCurrent(material);
    drawIndices(GL_TRIANGLES, smoothTriangles.indices, smoothTriangles.written);
}

void ZagPolyGroupRenderElement::drawFlat()
{
    applyIfNotCurrent(material);
    drawIndices(GL_TRIANGLES, flatTriangles.indices, flatTriangles.written);
}

ZagAnimatedGeoRenderElement::ZagAnimatedGeoRenderElement(ZagMaterial* material, ZtDArray<float>* positions,
                                                         ZtDArray<ZagVertex*>* bodyVertices)
    : Zag_BodyRenderElement(AnimatedGeometry, false),
      material(material),
      positions(positions),
      bodyVertices(bodyVertices),
      flatFirst(0),
      flatPending(true)
{
}

ZagAnimatedGeoRenderElement::~ZagAnimatedGeoRenderElement()
{
    flatCorners.resize(0);
    flatPending = true;
}

void ZagAnimatedGeoRenderElement::build(ZtDArray<float>& normals, const std::vector<ZagPolygon*>& polygons)
{
    ZtDArray<ZagVertex*>& v = *bodyVertices;
    const int V = v.count();
    std::map<const ZagVertex*, unsigned> arrayIndex;
    for (int i = 0; i < V; ++i)
        arrayIndex.emplace(v[i], static_cast<unsigned>(i));
    int n = 0;
    for (const ZagPolygon* p : polygons)
        if (p->vertexCount > 2)
            n += p->vertexCount - 2;
    positions->resize(0);
    normals.resize(0);
    // The V body vertices come first, then one separate copy per triangle corner, since a corner
    // shared by several faces needs a different normal for each. With V = 8 and 6 quads, n is 12,
    // which makes 8 + 36 = 44 array vertices and 132 floats.
    positions->resize(3 * (V + 3 * n), 0.0f);
    normals.resize(3 * (V + 3 * n), 0.0f);
    for (int i = 0; i < V; ++i) {
        if (!v[i])
            continue;
        (*positions)[3 * i] = v[i]->x;
        (*positions)[3 * i + 1] = v[i]->y;
        (*positions)[3 * i + 2] = v[i]->z;
        for (int k = 0; k < 3; ++k)
            normals[3 * i + k] = v[i]->normal[k];
    }
    triangles.init(n);
    std::vector<const ZagPolygon*> triangleOwner;
    std::vector<unsigned> idx;
    for (const ZagPolygon* p : polygons) {
        idx.assign(p->vertexCount > 0 ? p->vertexCount : 0, 0u);
        for (int i = 0; i < p->vertexCount; ++i) {
            auto found = arrayIndex.find(p->vertices[i]);
            idx[i] = found == arrayIndex.end() ? 0u : found->second;
        }
        triangles.appendFan(idx.data(), p->vertexCount);
        // Uses the same bounds as appendFan, so that entry t names the polygon of triangle t.
        for (int j = 2; j < p->vertexCount; ++j)
            triangleOwner.push_back(p);
    }
    flatFirst = V;
    flatPending = false;
    flatCorners.resize(0);
    flatCorners.resize(3 * n, 0);
    for (int c = 0; c < 3 * n; ++c) {
        flatCorners[c] = static_cast<int>(triangles.indices[c]);
        // Corner 7 belongs to triangle 7 / 3 = 2; with V = 8 its normal goes to array vertex 15,
        // floats 45 to 47.
        const ZtPoint& face = triangleOwner[c / 3]->normal;
        normals[3 * (V + c)] = face.x;
        normals[3 * (V + c) + 1] = face.y;
        normals[3 * (V + c) + 2] = face.z;
    }
    copyPositions(V, 3 * n, flatCorners.items());
}

void ZagAnimatedGeoRenderElement::copyPositions(int first, int count, const int* corners)
{
    ZtDArray<ZagVertex*>& v = *bodyVertices;
    ZtDArray<float>& p = *positions;
    for (int i = 0; i < count; ++i) {
        const int src = corners ? corners[i] : i;
        const int dst = first + i;
        // A source or target out of range, or a null vertex, is skipped and the position already
        // in the array stays.
        if (src < 0 || src >= v.count() || !v[src] || 3 * dst + 2 >= p.count())
            continue;
        p[3 * dst] = v[src]->x;
        p[3 * dst + 1] = v[src]->y;
        p[3 * dst + 2] = v[src]->z;
    }
}

void ZagAnimatedGeoRenderElement::drawSmooth(bool applyMaterial)
{
    if (applyMaterial)
        applyIfNotCurrent(material);
    // Vertices may have moved since the last draw, so their positions are copied again; the
    // normals stay as build left them.
    copyPositions(0, flatFirst, nullptr);
    drawIndices(GL_TRIANGLES, triangles.indices, triangles.written);
}

void ZagAnimatedGeoRenderElement::drawFlat()
{
    applyIfNotCurrent(material);
    if (flatPending)
        return;
    copyPositions(flatFirst, flatCorners.count(), flatCorners.items());
    // The flat corners lie in the arrays in drawing order, three per triangle from flatFirst on,
    // so no index list is needed.
    if (triangles.written > 0)
        glDrawArrays(GL_TRIANGLES, flatFirst, triangles.written);
}

ZagAnimatedGeometry::~ZagAnimatedGeometry() {}
