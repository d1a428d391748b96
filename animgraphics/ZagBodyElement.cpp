/*
 * Builds, measures, converts and draws the polygons, triangle strips and lines of a body. Each
 * build turns model vertices into ZagVertex objects and passes them through a tree of new
 * vertices, so elements that meet at a position can point to one vertex. vertexCount is set from
 * the finished pointer array, after which polygons and strips compute and store their face
 * normals. Smooth drawing reads the normals held by the vertices, while flat drawing of polygons
 * and strips reads the stored ones, so those must be computed first. Reversing the winding changes
 * the element's own arrays and normals and leaves the shared vertices alone.
 */
#include "ZagBodyElement.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <set>

#include "ZaFlexiblePolygon.h"
#include "ZaPolygon.h"
#include "ZagMaterial.h"
#include "ZgGL.h"
#include "ZtRedBlackTree.h"

namespace {

// The largest finite float. As a starting minimum, or negated as a starting maximum, it gives way
// to any ordinary coordinate.
const float FloatMax = 3.4028235e38f;

// Scans one axis (0 x, 1 y, 2 z) of the pointed-to vertices. The loop stops at the smaller of
// count and the array length, so a count that is too large cannot read past the end. With no
// vertices the starting value is returned, which lets a caller merge extents without a special
// case: min(3.4e38, 2) is still 2.
template <class V>
float extentOf(const ZtDArray<V*>& v, int count, int axis, bool wantMax)
{
    float r = wantMax ? -FloatMax : FloatMax;
    for (int i = 0; i < count && i < v.count(); ++i) {
        const float c = (*v[i])[axis];
        if (wantMax ? c > r : c < r)
            r = c;
    }
    return r;
}

template <class V>
bool anyEffects(const ZtDArray<V*>& v, int count)
{
    for (int i = 0; i < count && i < v.count(); ++i)
        if (v[i]->hasEffects())
            return true;
    return false;
}

// Renames in the vertices themselves, so other elements that point to the same vertices see the
// new id too.
template <class V>
void renameAll(ZtDArray<V*>& v, int count, int oldId, int newId)
{
    for (int i = 0; i < count && i < v.count(); ++i)
        v[i]->renameFlexBody(oldId, newId);
}

// Swaps from both ends inward: five entries exchange 0 with 4 and 1 with 3, and entry 2 stays.
// Arrays of zero or one entry are left as they are.
template <class T>
void reverseArray(ZtDArray<T>& a)
{
    for (int i = 0, j = a.count() - 1; i < j; ++i, --j) {
        T t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}

// Reverses plain records (texture coordinates) without going through assignment twice.
void reverseCoords(ZtDArray<ZaTextureCoords>& a)
{
    for (int i = 0, j = a.count() - 1; i < j; ++i, --j) {
        const float s = a[i].s, t = a[i].t;
        a[i].s = a[j].s;
        a[i].t = a[j].t;
        a[j].s = s;
        a[j].t = t;
    }
}

// The pointer array of the model vertices, converted and shared.
void buildVertices(ZtDArray<ZagVertex*>& out, const ZtDArray<ZaVertex>& in, int count,
                   ZtRedBlackTree& newVertices, const ZtDArray<ZagSliderGroup*>& groups)
{
    // A negative or excessive count means all the model's vertices.
    if (count < 0 || count > in.count())
        count = in.count();
    // After this call several entries of out may hold the same pointer, because model vertices at
    // one position collapse to one shared vertex. The array keeps its full length all the same, so
    // indices still match those of the model.
    out.resize(count, nullptr);
    for (int i = 0; i < count; ++i)
        out[i] = ZagShareVertex(new ZagVertex(in[i], groups), newVertices);
}

void copyCoords(ZtDArray<ZaTextureCoords>& out, const ZaTextureCoords* in, int count)
{
    // Emptied before the test, so a null or empty source leaves no coordinates from an earlier
    // build behind.
    out.resize(0);
    if (!in || count <= 0)
        return;
    out.resize(count);
    for (int i = 0; i < count; ++i) {
        out[i].s = in[i].s;
        out[i].t = in[i].t;
    }
}

// The colour is set before the begin call of each outline and stays current after it.
void setWhite() { ZagSetFlatColor(0xFFFFFFu, 255); }

}  // namespace

// Takes over v: after the call the caller may use only the returned pointer, since v may be gone.
// Nothing is merged into an existing vertex here, so whatever only the new one carried, such as
// its effects, is dropped with it.
ZagVertex* ZagShareVertex(ZagVertex* v, ZtRedBlackTree& newVertices)
{
    auto* shared = static_cast<ZagVertex*>(newVertices.findOrInsert(v, ZagCompareVertexPositions));
    if (shared != v)
        delete v;
    return shared;
}

// Base

bool Zag_BodyElement::isValid() const
{
    return checkWord.isValid() && (!material || material->isValid());
}

// The casts are static and rely on elementType alone, so the kind must agree with the real class
// of the object. The result points into the element's own array: it must not be freed, and it
// should be fetched again after the array is resized.
ZagVertex** Zag_BodyElement::vertices(int& count)
{
    switch (elementType) {
    case Polygon:
    case TexturedPolygon: {
        auto* p = static_cast<ZagPolygon*>(this);
        count = p->vertexCount;
        return p->vertices.items();
    }
    case TMesh:
    case TexturedTMesh: {
        auto* m = static_cast<ZagTMesh*>(this);
        count = m->vertexCount;
        return m->vertices.items();
    }
    default:
        return nullptr;
    }
}

// Polygon

ZagPolygon::ZagPolygon(const ZagPolygon& other, int kind)
    : Zag_BodyElement(other, kind), vertices(other.vertices), vertexCount(other.vertexCount),
      normal(other.normal), sprite(other.sprite)
{
}

void ZagPolygon::build(const ZaPolygon& polygon, ZtRedBlackTree& newVertices,
                       const ZtDArray<ZagSliderGroup*>& groups)
{
    buildVertices(vertices, polygon.vertices, polygon.vertexCount, newVertices, groups);
    vertexCount = vertices.count();
    // Needs both the vertex array and vertexCount, so it comes last.
    computeNormal();
}

void ZagPolygon::build(const ZaFlexiblePolygon& polygon, ZtRedBlackTree& newVertices,
                       const ZtDArray<ZagSliderGroup*>& groups)
{
    const int count = polygon.vertices.count();
    vertices.resize(count, nullptr);
    for (int i = 0; i < count; ++i) {
        const ZaFlexibleVertex& in = polygon.vertices[i];
        // Holds the vertex until it is handed to the tree, so it is not lost if adding the effect
        // throws.
        std::unique_ptr<ZagVertex> v(new ZagVertex(in, groups));
        // The effect has to be added before sharing, because sharing may delete this vertex.
        if (in.mode < 0)
            v->addEffect(new ZagVertexFlexEffect(1.0f));
        vertices[i] = ZagShareVertex(v.release(), newVertices);
    }
    vertexCount = count;
    computeNormal();
}

// The normal is a stored result. It does not follow later changes to the vertices or their
// positions, so this must be called again after them.
void ZagPolygon::computeNormal() { normal = ZagFaceNormal(vertices.items(), vertexCount); }

void ZagPolygon::setVertices(const ZtArray<ZagVertex*>& v)
{
    vertices = v;
    vertexCount = vertices.count();
    computeNormal();
}

void ZagPolygon::renameFlexBody(int oldId, int newId) { renameAll(vertices, vertexCount, oldId, newId); }

// Compares pointers, not coordinates. Pointers A, B, A give a set of 2 against a count of 3, hence
// true. Separate vertex objects at equal positions do not count as repeated.
bool ZagPolygon::hasRepeatedVertex() const
{
    std::set<const ZagVertex*> seen;
    for (int i = 0; i < vertexCount; ++i)
        seen.insert(vertices[i]);
    return static_cast<int>(seen.size()) < vertexCount;
}

float ZagPolygon::minX() const { return extentOf(vertices, vertexCount, 0, false); }
float ZagPolygon::maxX() const { return extentOf(vertices, vertexCount, 0, true); }
float ZagPolygon::minY() const { return extentOf(vertices, vertexCount, 1, false); }
float ZagPolygon::maxY() const { return extentOf(vertices, vertexCount, 1, true); }
float ZagPolygon::minZ() const { return extentOf(vertices, vertexCount, 2, false); }
float ZagPolygon::maxZ() const { return extentOf(vertices, vertexCount, 2, true); }
bool ZagPolygon::hasFlexibleVertex() const { return anyEffects(vertices, vertexCount); }

void ZagPolygon::drawSmooth()
{
    ZgBeginPolygon();
    // In OpenGL a vertex call takes the normal current at that moment, so each normal must be sent
    // before its vertex.
    for (int i = 0; i < vertexCount; ++i) {
        ZgNormal3fv(vertices[i]->normal);
        ZgVertex3fv(&vertices[i]->x);
    }
    ZgEndPolygon();
}

void ZagPolygon::drawFlat()
{
    ZgBeginPolygon();
    // Sent once: it stays current for all the vertices that follow.
    ZgNormal3fv(&normal.x);
    for (int i = 0; i < vertexCount; ++i)
        ZgVertex3fv(&vertices[i]->x);
    ZgEndPolygon();
}

void ZagPolygon::drawOutline()
{
    setWhite();
    ZgBeginLineLoop();
    for (int i = 0; i < vertexCount; ++i)
        ZgVertex3fv(&vertices[i]->x);
    ZgEndLineLoop();
}

void ZagPolygon::reverseWinding()
{
    reverseArray(vertices);
    // The negated normal matches the reversed order without being computed again.
    normal = -normal;
}

// Textured polygon

void ZagTexturedPolygon::build(const ZaTexturedPolygon& polygon, ZtRedBlackTree& newVertices,
                               const ZtDArray<ZagSliderGroup*>& groups)
{
    // Must run first: it sets the vertexCount that limits the coordinates copied below.
    ZagPolygon::build(static_cast<const ZaPolygon&>(polygon), newVertices, groups);
    sprite = polygon.recordFlag;
    copyCoords(texCoords, polygon.textureCoords.items(),
               vertexCount < polygon.textureCoords.count() ? vertexCount : polygon.textureCoords.count());
}

void ZagTexturedPolygon::setTextureCoords(const ZtArray<ZaTextureCoords>& coords)
{
    copyCoords(texCoords, coords.items(), vertexCount < coords.count() ? vertexCount : coords.count());
}

void ZagTexturedPolygon::drawTextured()
{
    glBegin(GL_POLYGON);
    for (int i = 0; i < vertexCount; ++i) {
        glNormal3fv(vertices[i]->normal);
        // A vertex beyond the coordinates reuses the last texture coordinate sent, as OpenGL keeps
        // it current.
        if (i < texCoords.count())
            glTexCoord2f(texCoords[i].s, texCoords[i].t);
        glVertex3fv(&vertices[i]->x);
    }
    glEnd();
}

// Draws a sprite by rebuilding the rotation part of the modelview matrix. The polygon keeps its
// own y axis and turns about it toward the viewer, while its centre stays where it was in eye
// space. The vertices are not changed.
void ZagTexturedPolygon::drawSmooth()
{
    // The test for zero vertices also protects the division by vertexCount below.
    if (!sprite || vertexCount == 0) {
        drawTextured();
        return;
    }
    // The centre is the plain average of the vertices, so a vertex that occurs twice weighs
    // double.
    ZtPoint q;
    for (int i = 0; i < vertexCount; ++i)
        q += *vertices[i];
    q *= 1.0f / static_cast<float>(vertexCount);

    ZgPushMatrix();
    float m[16];
    ZgGetModelviewMatrix(m);
    // OpenGL matrices are stored by columns, so m[0..2], m[4..6] and m[8..10] are the images of
    // the x, y and z axes. The matrix is captured by reference: the same lambda gives the old
    // rotation now and the new one after m is changed.
    auto times3x3 = [&m](const ZtPoint& p) {
        return ZtPoint(p.x * m[0] + p.y * m[4] + p.z * m[8], p.x * m[1] + p.y * m[5] + p.z * m[9],
                       p.x * m[2] + p.y * m[6] + p.z * m[10]);
    };
    const ZtPoint a = times3x3(q);
    // The new z axis is eye x crossed with the polygon's y axis, and the new x axis is y crossed
    // with that. For a polygon turned 90 degrees about y, u is (0,1,0), w becomes (0,0,1) and v
    // (1,0,0), so the turn is undone.
    const ZtPoint u(m[4], m[5], m[6]);
    ZtPoint w;
    ZtCrossProduct(w, ZtPoint(1.0f, 0.0f, 0.0f), u);
    const float length = w.length();
    if (length > 0.0f)
        w *= 1.0f / length;
    ZtPoint v;
    ZtCrossProduct(v, u, w);
    m[0] = v.x, m[1] = v.y, m[2] = v.z;
    m[8] = w.x, m[9] = w.y, m[10] = w.z;
    // Moves the translation by the shift the new rotation gave the centre. With that 90 degree
    // turn and q = (0,0,1), a is (1,0,0) and b is (0,0,1). Adding (1,0,-1) puts the centre back at
    // the old place.
    const ZtPoint b = times3x3(q);
    m[12] += a.x - b.x;
    m[13] += a.y - b.y;
    m[14] += a.z - b.z;
    ZgLoadMatrix(m);
    drawTextured();
    ZgPopMatrix();
}

void ZagTexturedPolygon::drawFlat()
{
    ZgBeginPolygon();
    ZgNormal3fv(&normal.x);
    for (int i = 0; i < vertexCount; ++i) {
        if (i < texCoords.count()) {
            const float st[2] = {texCoords[i].s, texCoords[i].t};
            ZgTexCoord2fv(st);
        }
        ZgVertex3fv(&vertices[i]->x);
    }
    ZgEndPolygon();
}

void ZagTexturedPolygon::reverseWinding()
{
    // Coordinates are matched to vertices by index, so both arrays have to be reversed together.
    ZagPolygon::reverseWinding();
    if (texCoords.count() >= 2)
        reverseCoords(texCoords);
}

// Flexible polygon

void ZagFlexiblePolygon::build(const ZaFlexiblePolygon& polygon, ZtRedBlackTree& newVertices,
                               const ZtDArray<ZagSliderGroup*>& groups)
{
    const int count = polygon.vertices.count();
    vertices.resize(count, nullptr);
    for (int i = 0; i < count; ++i) {
        const ZaFlexibleVertex& in = polygon.vertices[i];
        std::unique_ptr<ZagFlexibleVertex> v(new ZagFlexibleVertex);
        // The flexible vertex starts out empty, so its base part is assigned from a converted
        // temporary. The mode and effect are set afterwards, before the vertex is offered to the
        // tree.
        ZagVertex converted(in, groups);
        static_cast<ZagVertex&>(*v) = converted;
        v->mode = in.mode;
        if (in.mode < 0)
            v->addEffect(new ZagVertexFlexEffect(1.0f));
        // A vertex already in the tree at this position may be a plain vertex; the
        // flexible polygon keeps its own in that case.
        ZagFlexibleVertex* raw = v.get();
        ZagVertex* shared = static_cast<ZagVertex*>(newVertices.findOrInsert(raw, ZagCompareVertexPositions));
        // Null when the vertex found at this position is not a flexible one.
        ZagFlexibleVertex* kept = dynamic_cast<ZagFlexibleVertex*>(shared);
        // If the tree took the new vertex, the unique_ptr must let go of it. If an existing
        // flexible vertex is used instead, the unique_ptr deletes the new one at the end of the
        // pass.
        if (shared == raw)
            vertices[i] = v.release();
        else if (kept)
            vertices[i] = kept;
        else
            vertices[i] = v.release();
    }
    vertexCount = count;
    // An array of ZagFlexibleVertex pointers cannot be passed as an array of ZagVertex pointers,
    // although each single pointer converts, so a converted copy is made for the normal.
    ZtDArray<ZagVertex*> plain;
    plain.resize(count, nullptr);
    for (int i = 0; i < count; ++i)
        plain[i] = vertices[i];
    normal = ZagFaceNormal(plain.items(), count);
}

float ZagFlexiblePolygon::minX() const { return extentOf(vertices, vertexCount, 0, false); }
float ZagFlexiblePolygon::maxX() const { return extentOf(vertices, vertexCount, 0, true); }
float ZagFlexiblePolygon::minY() const { return extentOf(vertices, vertexCount, 1, false); }
float ZagFlexiblePolygon::maxY() const { return extentOf(vertices, vertexCount, 1, true); }
float ZagFlexiblePolygon::minZ() const { return extentOf(vertices, vertexCount, 2, false); }
float ZagFlexiblePolygon::maxZ() const { return extentOf(vertices, vertexCount, 2, true); }

void ZagFlexiblePolygon::drawSmooth()
{
    ZgBeginPolygon();
    for (int i = 0; i < vertexCount; ++i) {
        ZgNormal3fv(vertices[i]->normal);
        ZgVertex3fv(&vertices[i]->x);
    }
    ZgEndPolygon();
}

void ZagFlexiblePolygon::drawFlat()
{
    ZgBeginPolygon();
    ZgNormal3fv(&normal.x);
    for (int i = 0; i < vertexCount; ++i)
        ZgVertex3fv(&vertices[i]->x);
    ZgEndPolygon();
}

void ZagFlexiblePolygon::drawOutline()
{
    setWhite();
    ZgBeginLineLoop();
    for (int i = 0; i < vertexCount; ++i)
        ZgVertex3fv(&vertices[i]->x);
    ZgEndLineLoop();
}

// Triangle strip

ZagTMesh::ZagTMesh(const ZagTMesh& other, int kind)
    : Zag_BodyElement(other, kind), vertices(other.vertices), swapFlags(other.swapFlags),
      hasSwaps(other.hasSwaps), normals(other.normals), vertexCount(other.vertexCount)
{
}

void ZagTMesh::copyStripFrom(const ZaTMesh& mesh, ZtRedBlackTree& newVertices,
                             const ZtDArray<ZagSliderGroup*>& groups)
{
    buildVertices(vertices, mesh.vertices, mesh.vertices.count(), newVertices, groups);
    vertexCount = vertices.count();
    swapFlags.resize(vertexCount, 0);
    hasSwaps = 0;
    for (int i = 0; i < vertexCount; ++i) {
        // Flags missing from a shorter model array count as no swap, so swapFlags has one entry
        // for each strip vertex.
        swapFlags[i] = i < mesh.swapFlags.count() ? mesh.swapFlags[i] : 0;
        if (swapFlags[i])
            hasSwaps = 1;
    }
    computeNormals();
}

void ZagTMesh::build(const ZaTMesh& mesh, ZtRedBlackTree& newVertices, const ZtDArray<ZagSliderGroup*>& groups)
{
    copyStripFrom(mesh, newVertices, groups);
}

// Takes the pointers as given, with no conversion and no sharing through a tree.
void ZagTMesh::setStrip(const ZtArray<ZagVertex*>& v, const ZtArray<int>& swaps)
{
    vertices = v;
    vertexCount = vertices.count();
    swapFlags.resize(vertexCount, 0);
    hasSwaps = 0;
    for (int i = 0; i < vertexCount; ++i) {
        swapFlags[i] = i < swaps.count() ? swaps[i] : 0;
        if (swapFlags[i])
            hasSwaps = 1;
    }
    computeNormals();
}

void ZagTMesh::computeNormals()
{
    normals.resize(3 * vertexCount, 0.0f);
    // Entries 0 and 1 have no triangle of their own, so with fewer than three vertices they stay
    // zero.
    for (int i = 0; i < normals.count(); ++i)
        normals[i] = 0.0f;
    ZagForEachStripTriangle(vertexCount, swapFlags.items(), [this](int i, int ia, int ib, int ic) {
        const ZtPoint& a = *vertices[ia];
        const ZtPoint& b = *vertices[ib];
        const ZtPoint& c = *vertices[ic];
        ZtPoint n;
        // With a = (0,0,0), b = (1,0,0) and c = (0,1,0) this is (-1,1,0) x (-1,0,0) = (0,0,1), so
        // a counter-clockwise triangle faces the viewer. A triangle without area keeps a zero
        // normal.
        ZtCrossProduct(n, c - b, a - b);
        const float length = n.length();
        if (length > 0.0f)
            n *= 1.0f / length;
        normals[3 * i] = n.x;
        normals[3 * i + 1] = n.y;
        normals[3 * i + 2] = n.z;
    });
    // Each triangle's normal is stored at its last vertex, which is the one OpenGL takes the
    // colour from under flat shading. The first two vertices end no triangle and borrow the first
    // triangle's normal.
    if (vertexCount >= 3)
        for (int k = 0; k < 3; ++k)
            normals[k] = normals[3 + k] = normals[6 + k];
}

void ZagTMesh::toPolygons(ZtDArray<ZagPolygon>& out) const
{
    // Five vertices without swaps give (0,1,2), (2,1,3) and (2,3,4). A swap at vertex 3 leaves the
    // first two as they are and makes the last (3,1,4).
    ZagForEachStripTriangle(vertexCount, swapFlags.items(), [this, &out](int i, int a, int b, int c) {
        ZagPolygon p;
        p.material = material;
        p.vertices.resize(3, nullptr);
        p.vertices[0] = vertices[a];
        p.vertices[1] = vertices[b];
        p.vertices[2] = vertices[c];
        p.vertexCount = 3;
        // Uses the stored normal, so computeNormals must have run since the strip last changed.
        p.normal = ZtPoint(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        out.append(p);
    });
}

void ZagTMesh::renameFlexBody(int oldId, int newId) { renameAll(vertices, vertexCount, oldId, newId); }

float ZagTMesh::minX() const { return extentOf(vertices, vertexCount, 0, false); }
float ZagTMesh::maxX() const { return extentOf(vertices, vertexCount, 0, true); }
float ZagTMesh::minY() const { return extentOf(vertices, vertexCount, 1, false); }
float ZagTMesh::maxY() const { return extentOf(vertices, vertexCount, 1, true); }
float ZagTMesh::minZ() const { return extentOf(vertices, vertexCount, 2, false); }
float ZagTMesh::maxZ() const { return extentOf(vertices, vertexCount, 2, true); }
bool ZagTMesh::hasFlexibleVertex() const { return anyEffects(vertices, vertexCount); }

// Sends the vertices in array order and lets OpenGL form the triangles, which is the strip rule
// with no swaps. Face normals are read three floats per vertex, so entry 3 * i belongs to vertex
// i.
void ZagTMesh::drawStrip(bool faceNormals, const ZtDArray<ZaTextureCoords>* coords)
{
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < vertexCount; ++i) {
        glNormal3fv(faceNormals ? &normals[3 * i] : vertices[i]->normal);
        if (coords && i < coords->count())
            glTexCoord2f((*coords)[i].s, (*coords)[i].t);
        glVertex3fv(&vertices[i]->x);
    }
    glEnd();
}

void ZagTMesh::drawSmooth()
{
    if (!hasSwaps)
        drawStrip(false, nullptr);
}

void ZagTMesh::drawFlat()
{
    if (!hasSwaps)
        drawStrip(true, nullptr);
}

void ZagTMesh::reverseWinding()
{
    reverseArray(vertices);
    reverseArray(swapFlags);
    for (int i = 0; i < normals.count(); ++i)
        normals[i] = -normals[i];
}

// Textured triangle strip

void ZagTexturedTMesh::build(const ZaTexturedTMesh& mesh, ZtRedBlackTree& newVertices,
                             const ZtDArray<ZagSliderGroup*>& groups)
{
    // Sets vertexCount, which limits the texture coordinates copied below.
    copyStripFrom(mesh, newVertices, groups);
    texCoords.resize(0);
    if (mesh.textureCoords)
        setTextureCoords(*mesh.textureCoords);
}

void ZagTexturedTMesh::setTextureCoords(const ZtArray<ZaTextureCoords>& coords)
{
    copyCoords(texCoords, coords.items(), vertexCount < coords.count() ? vertexCount : coords.count());
}

void ZagTexturedTMesh::toTexturedPolygons(ZtDArray<ZagTexturedPolygon*>& out) const
{
    // Existing entries of out are kept and the new ones follow them. With 2 entries and a strip of
    // 5 vertices, out grows to 5 and the three triangles fill entries 2 to 4.
    int triangles = vertexCount > 2 ? vertexCount - 2 : 0;
    int next = out.count();
    out.resize(next + triangles, nullptr);
    ZagForEachStripTriangle(vertexCount, swapFlags.items(), [&](int i, int a, int b, int c) {
        std::unique_ptr<ZagTexturedPolygon> p(new ZagTexturedPolygon);
        p->material = material;
        const int corner[3] = {a, b, c};
        p->vertices.resize(3, nullptr);
        p->vertexCount = 3;
        // All or nothing: unless each strip vertex has a coordinate, the triangles get none.
        p->texCoords.resize(texCoords.count() >= vertexCount ? 3 : 0);
        for (int k = 0; k < 3; ++k) {
            p->vertices[k] = vertices[corner[k]];
            if (p->texCoords.count()) {
                p->texCoords[k].s = texCoords[corner[k]].s;
                p->texCoords[k].t = texCoords[corner[k]].t;
            }
        }
        p->normal = ZtPoint(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        out[next++] = p.release();
    });
}

// These pass the coordinates to the shared strip drawing directly. The untextured draw() goes
// through ZagTMesh::drawSmooth instead and so does test for swaps.
void ZagTexturedTMesh::drawSmooth() { drawStrip(false, &texCoords); }
void ZagTexturedTMesh::drawFlat() { drawStrip(true, &texCoords); }

void ZagTexturedTMesh::reverseWinding()
{
    ZagTMesh::reverseWinding();
    reverseCoords(texCoords);
}

// Line

ZagLine::ZagLine(const ZagLine& other, int kind)
    : Zag_BodyElement(other, kind), vertices(other.vertices), vertexCount(other.vertexCount),
      lineWidth(other.lineWidth)
{
}

// A line has no face normal, so replacing the pointers and the count is enough.
void ZagLine::setVertices(const ZtArray<ZagVertex*>& v)
{
    vertices = v;
    vertexCount = vertices.count();
}

void ZagLine::renameFlexBody(int oldId, int newId) { renameAll(vertices, vertexCount, oldId, newId); }

float ZagLine::minX() const { return extentOf(vertices, vertexCount, 0, false); }
float ZagLine::maxX() const { return extentOf(vertices, vertexCount, 0, true); }
float ZagLine::minY() const { return extentOf(vertices, vertexCount, 1, false); }
float ZagLine::maxY() const { return extentOf(vertices, vertexCount, 1, true); }
float ZagLine::minZ() const { return extentOf(vertices, vertexCount, 2, false); }
float ZagLine::maxZ() const { return extentOf(vertices, vertexCount, 2, true); }
bool ZagLine::hasFlexibleVertex() const { return anyEffects(vertices, vertexCount); }

void ZagLine::drawSmooth()
{
    // OpenGL does not accept a width change between begin and end, so it is set first.
    ZgLineWidth(lineWidth);
    ZgBeginLineStrip();
    for (int i = 0; i < vertexCount; ++i) {
        ZgNormal3fv(vertices[i]->normal);
        ZgVertex3fv(&vertices[i]->x);
    }
    ZgEndLineStrip();
}

void ZagLine::drawFlat()
{
    ZgBeginLineStrip();
    for (int i = 0; i < vertexCount; ++i)
        ZgVertex3fv(&vertices[i]->x);
    ZgEndLineStrip();
}

void ZagLine::drawOutline()
{
    setWhite();
    ZgBeginLineLoop();
    for (int i = 0; i < vertexCount; ++i)
        ZgVertex3fv(&vertices[i]->x);
    ZgEndLineLoop();
}

// Only the order changes, as a line stores no normals to negate.
void ZagLine::reverseWinding() { reverseArray(vertices); }
