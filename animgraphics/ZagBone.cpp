/*
 * Builds a prism around a bone's segment and draws it. A rebuild gets two rings of points, stores
 * them as vertices, makes polygons whose corners point into that vertex array, and flattens the
 * polygons into triangle arrays. Drawing uses the flat arrays, or goes polygon by polygon when
 * separate materials apply. Changing the segment, side count or radius has no visible effect until
 * the next rebuild.
 */
#include "ZagBone.h"

#include <GL/gl.h>

#include "ZaBone.h"
#include "ZaModelData.h"
#include "ZagMaterial.h"
#include "ZgGL.h"
#include "ZtPolygon.h"

float ZagBoneRadius = 0.15f;

void ZagTriangleArrays::build(const ZtDArray<ZagPolygon*>& polygons)
{
    int triangles = 0;
    int corners = 0;
    for (int i = 0; i < polygons.count(); ++i) {
        const int n = polygons[i]->vertexCount;
        corners += n;
        // A polygon of n corners fans into n - 2 triangles. A four-sided prism has 6
        // quadrilaterals, hence 24 corners, 12 triangles and 36 indices.
        if (n > 2)
            triangles += n - 2;
    }
    indices.resize(3 * triangles, 0);
    positions.resize(3 * corners, 0.0f);
    normals.resize(3 * corners, 0.0f);
    // Index of the current polygon's first corner. Corners are not shared between polygons,
    // because each carries its own polygon's normal.
    int base = 0;
    int t = 0;
    for (int i = 0; i < polygons.count(); ++i) {
        const ZagPolygon& p = *polygons[i];
        for (int k = 0; k < p.vertexCount; ++k) {
            const int at = 3 * (base + k);
            positions[at] = p.vertices[k]->x;
            positions[at + 1] = p.vertices[k]->y;
            positions[at + 2] = p.vertices[k]->z;
            normals[at] = p.normal.x;
            normals[at + 1] = p.normal.y;
            normals[at + 2] = p.normal.z;
        }
        // A quadrilateral with base 4 gives the triangles 4, 5, 6 and 4, 6, 7.
        for (int k = 2; k < p.vertexCount; ++k) {
            indices[t++] = base;
            indices[t++] = base + k - 1;
            indices[t++] = base + k;
        }
        base += p.vertexCount;
    }
    triangleCount = triangles;
}

void ZagTriangleArrays::draw() const
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.items());
    glNormalPointer(GL_FLOAT, 0, normals.items());
    glDrawElements(GL_TRIANGLES, 3 * triangleCount, GL_UNSIGNED_INT, indices.items());
    // Switched off again so that later drawing does not read these arrays.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

ZagBone::ZagBone()
    : Zag_BodyElement(Bone), overrideMaterial(nullptr), flatColor(0), lit(true), sides(4),
      polygonMaterials(nullptr)
{
}

ZagBone::ZagBone(const ZtPoint& s, const ZtPoint& e) : ZagBone()
{
    start = s;
    end = e;
}

// The source's polygons point into its own vertices, so they are not shared; the copy draws
// nothing until it is rebuilt.
ZagBone::ZagBone(const ZagBone& other)
    : Zag_BodyElement(other, Bone), overrideMaterial(nullptr), flatColor(0), lit(true), sides(other.sides),
      start(other.start), end(other.end), polygonMaterials(other.polygonMaterials)
{
}

ZagBone::~ZagBone()
{
    clearGeometry();
    lit = true;
}

void ZagBone::setFromModelBone(const ZaMDBone& bone)
{
    start = bone.start;
    end = bone.end;
    rebuild();
}

void ZagBone::clearGeometry()
{
    // Polygons go before the vertices they point to.
    for (int i = 0; i < polygons.count(); ++i)
        delete polygons[i];
    polygons.resize(0);
    vertices.resize(0);
    // rebuild passes through here too, so an override material must be set again after each
    // rebuild.
    overrideMaterial = nullptr;
}

void ZagBone::rebuild()
{
    clearGeometry();
    const int n = sides > 0 ? sides : 0;
    ZtDArray<ZtPoint> points;
    ZaMakeBoneCylinder(points, start, end, n, ZagBoneRadius);
    ZtBoundingBox(boundsMin.x, boundsMax.x, boundsMin.y, boundsMax.y, boundsMin.z, boundsMax.z, points);
    // Sized once, before any address is taken: a later resize could move the vertices and leave
    // the polygons' corner pointers dangling.
    vertices.resize(points.count());
    for (int i = 0; i < points.count(); ++i)
        vertices[i].set(points[i].x, points[i].y, points[i].z);
    // Fewer than three sides make no prism; the arrays are then built empty, though bounds and
    // vertices are already set.
    if (n < 3 || points.count() < 2 * n) {
        arrays.build(polygons);
        return;
    }
    polygons.resize(n + 2, nullptr);
    for (int i = 0; i < n + 2; ++i)
        polygons[i] = new ZagPolygon;
    auto finish = [this](ZagPolygon* p, const ZtArray<ZagVertex*>& corners) {
        p->vertices = corners;
        p->vertexCount = corners.count();
        p->material = material;
        // The first three corners decide the normal, so their order sets which way the face
        // points.
        p->normal = ZtTriangleNormal(*corners[0], *corners[1], *corners[2]);
    };
    ZtDArray<ZagVertex*> ring;
    ring.resize(n, nullptr);
    // The start ring is taken backwards so that the two caps face opposite ways: with n = 4 the
    // start cap is 3, 2, 1, 0 and the end cap 4, 5, 6, 7.
    for (int i = 0; i < n; ++i)
        ring[i] = &vertices[n - 1 - i];
    finish(polygons[0], ring);
    for (int i = 0; i < n; ++i)
        ring[i] = &vertices[n + i];
    finish(polygons[1], ring);
    ZtDArray<ZagVertex*> quad;
    quad.resize(4, nullptr);
    // The modulo closes the ring: with n = 4 the last side is 3, 0, 4, 7.
    for (int i = 0; i < n; ++i) {
        quad[0] = &vertices[i];
        quad[1] = &vertices[(i + 1) % n];
        quad[2] = &vertices[n + (i + 1) % n];
        quad[3] = &vertices[n + i];
        finish(polygons[2 + i], quad);
    }
    arrays.build(polygons);
}

void ZagBone::extent(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ, float radius,
                     int n) const
{
    // Works on temporary points, so the bone's own geometry and bounds stay unchanged.
    ZtDArray<ZtPoint> points;
    ZaMakeBoneCylinder(points, start, end, n > 0 ? n : 0, radius);
    ZtBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points);
}

void ZagBone::renameFlexBody(int oldId, int newId)
{
    for (int i = 0; i < vertices.count(); ++i)
        vertices[i].renameFlexBody(oldId, newId);
    for (int i = 0; i < polygons.count(); ++i)
        polygons[i]->renameFlexBody(oldId, newId);
}

void ZagBone::draw(const ZtDArray<ZagMaterial*>* pm, ZagMaterial* given)
{
    if (given && given != ZagMaterial::current)
        given->apply();
    // The flat colour is set after any given material has been applied, and so takes effect over
    // it.
    if (!lit) {
        ZagSetFlatColor(flatColor, 255);
        arrays.draw();
        return;
    }
    if (!given && pm) {
        drawPolygons(*pm);
        return;
    }
    if (!given && material && material != ZagMaterial::current)
        material->apply();
    arrays.draw();
}

void ZagBone::drawOutline(const ZtDArray<ZagMaterial*>* pm, ZagMaterial* given)
{
    // Saves the polygon mode, so line mode ends with this call.
    glPushAttrib(GL_POLYGON_BIT);
    ZgPolygonMode(1);
    draw(pm, given);
    glPopAttrib();
}

void ZagBone::drawPolygons(const ZtDArray<ZagMaterial*>& materials)
{
    for (int i = 0; i < polygons.count(); ++i) {
        ZagMaterial* m = i < materials.count() ? materials[i] : material;
        // Without a material the polygon is drawn in whatever state is current.
        if (m && m != ZagMaterial::current)
            m->apply();
        polygons[i]->drawFlat();
    }
}
