/*
 * Turns a body's polygons and strips into faces linked across shared edges, then classifies and
 * draws them as shadow volumes. Building runs in a fixed order: collect faces, pair edges,
 * flood-fill groups, since edges and groups hold pointers into the face array, which must not grow
 * or move afterwards. Each update brings the light into body coordinates, refreshes the lit flags
 * and silhouettes where they may have changed, and tests the near plane per group. Drawing reads
 * only those stored results, so it shows the light of the last update.
 */
#include "ZagShadowVolume.h"

#include <GL/gl.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "ZagBody.h"
#include "ZagBodyElement.h"
#include "ZagMaterial.h"
#include "ZagVertex.h"
#include "ZgDrawable.h"
#include "ZgGL.h"
#include "ZtArray.h"
#include "ZtPlaneClipper.h"

namespace {

float dot(const float* n, const ZtPoint& p)
{
    return n[0] * p.x + n[1] * p.y + n[2] * p.z;
}

ZtPoint cross(const ZtPoint& a, const ZtPoint& b)
{
    return ZtPoint(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A direction rather than a point: w = 0 places it infinitely far along the ray from the light
// through p. A light at (0, 0, 10, 1) and a vertex at (1, 0, 0) give (1, 0, -10, 0).
void vertexAtInfinity(const ZagVertex* p, const ZaLightPosAttr& l)
{
    glVertex4f(p->x - l.x, p->y - l.y, p->z - l.z, 0.0f);
}

void vertex(const ZagVertex* p)
{
    glVertex3f(p->x, p->y, p->z);
}

// One vertex with effects is enough to make a face do without its stored normal, so that
// facesLight works from the current vertex positions instead.
bool anyEffects(ZagVertex* const* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (v[i]->hasEffects())
            return true;
    return false;
}

// Pairs the edges of the faces as in a volume's edge building.
void pairEdges(std::vector<ZagShadowFace>& faces)
{
    // Vertices are matched by address, not by position: two vertices at the same place but stored
    // separately do not join their faces. The edge pointers kept here stay valid because each edge
    // array is sized once, before its edges are entered.
    std::map<const ZagVertex*, ZtDArray<ZagShadowEdge*> > byStart;
    for (ZagShadowFace& f : faces) {
        const int n = static_cast<int>(f.vertices.size());
        f.edges.assign(n, ZagShadowEdge());
        for (int i = 0; i < n; ++i) {
            ZagShadowEdge& e = f.edges[i];
            e.face = &f;
            e.start = f.vertices[i];
            e.end = f.vertices[(i + 1) % n];
            byStart[e.start].append(&e);
        }
    }
    for (ZagShadowFace& f : faces) {
        for (ZagShadowEdge& e : f.edges) {
            if (e.neighbour)
                continue;
            // A partner runs the other way, from e.end to e.start, so two faces join only if they
            // are wound consistently. When three faces share an edge, two of them pair up and the
            // remaining one keeps a border edge.
            auto found = byStart.find(e.end);
            if (found == byStart.end())
                continue;
            const ZtDArray<ZagShadowEdge*>& candidates = found->second;
            for (int k = 0; k < candidates.count(); ++k) {
                ZagShadowEdge* o = candidates[k];
                if (o->end != e.start || o->face == &f || o->neighbour)
                    continue;
                e.neighbour = o->face;
                o->neighbour = &f;
                // Right for a freshly built volume, where both faces are still unlit; faces that
                // already have differing lit flags need updateSilhouettes afterwards.
                e.silhouette = false;
                o->silhouette = false;
                break;
            }
        }
    }
}

// Clips the convex polygon with the plane, keeping the side the normal points to; false
// when nothing is left.
bool clipKeep(ZtArray<ZtPoint>& polygon, const ZtPoint& point, const ZtPoint& normal)
{
    ZtPlaneClipper clipper(point, normal);
    clipper.clip(polygon, 0);
    if (clipper.polygons.empty() || clipper.polygons[0].vertexIndices.size() < 3)
        return false;
    const std::vector<int32_t>& idx = clipper.polygons[0].vertexIndices;
    ZtArray<ZtPoint> out;
    out.setSize(static_cast<int>(idx.size()));
    for (size_t i = 0; i < idx.size(); ++i)
        out[static_cast<int>(i)] = clipper.vertices[idx[i]].point;
    // Replaced only on success; when false is returned the caller's polygon is still the unclipped
    // one.
    polygon = out;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Faces

bool ZagShadowFace::facesLight(const ZagShadowContext& context) const
{
    // With normal (0, 0, 1), P = (0, 0, 2) and a light at (0, 0, 5, 1) the result is 5 - 2 = 3, so
    // the face is lit. For a directional light Lw is 0, the position of the face drops out and
    // only the angle counts.
    const ZaLightPosAttr& l = *context.bodyLight;
    float n[3];
    const ZagVertex* p;
    if (normal) {
        n[0] = normal[0];
        n[1] = normal[1];
        n[2] = normal[2];
        p = vertices.front();
    } else {
        // The Newell sum uses every vertex, so it also serves polygons bent out of their plane.
        // Only the sign of the result matters, which is why it is not normalised. The
        // counterclockwise triangle (0,0), (1,0), (0,1) in the XY plane sums to (0, 0, 1).
        n[0] = n[1] = n[2] = 0.0f;
        const size_t count = vertices.size();
        for (size_t i = 0; i < count; ++i) {
            const ZagVertex& a = *vertices[i];
            const ZagVertex& b = *vertices[(i + 1) % count];
            n[0] += (a.y - b.y) * (a.z + b.z);
            n[1] += (a.z - b.z) * (a.x + b.x);
            n[2] += (a.x - b.x) * (a.y + b.y);
        }
        p = vertices.back();
    }
    return n[0] * l.x + n[1] * l.y + n[2] * l.z - dot(n, *p) * l.w >= 0.0f;
}

// Reads the neighbours' lit flags, so those of the whole group must be settled before this is
// called on any face.
void ZagShadowFace::updateSilhouettes()
{
    for (ZagShadowEdge& e : edges)
        e.silhouette = !e.neighbour || e.neighbour->lit != lit;
}

// ---------------------------------------------------------------------------------------
// Groups

bool ZagShadowGroup::update(bool lightMoved, ZagShadowContext& context)
{
    if (lightMoved || !rigid) {
        bool changed = false;
        for (ZagShadowFace* f : faces) {
            // A stored normal does not deform, so with the light at rest the earlier answer still
            // holds.
            if (!lightMoved && f->normal)
                continue;
            const bool l = f->facesLight(context);
            if (l != f->lit)
                changed = true;
            f->lit = l;
        }
        // A separate loop after all light tests, because a silhouette depends on both faces of an
        // edge. It covers the whole group since a changed face also affects the edges of unchanged
        // neighbours.
        if (changed)
            for (ZagShadowFace* f : faces)
                f->updateSilhouettes();
    }
    // Repeated even when no face changed: the camera can move the near rectangle relative to the
    // body while the light stays put in body coordinates.
    nearClipped = nearPlaneInside(context);
    return nearClipped;
}

bool ZagShadowGroup::nearPlaneInside(const ZagShadowContext& context) const
{
    if (!closed)
        return true;
    // The eye looks along negative Z, so the near rectangle lies at -frustumNear. It is then moved
    // into body coordinates, where the vertices and the light already are.
    const float zNear = -context.frustumNear;
    ZtArray<ZtPoint> rect;
    rect.setSize(4);
    rect[0] = ZtPoint(context.frustumLeft, context.frustumTop, zNear);
    rect[1] = ZtPoint(context.frustumLeft, context.frustumBottom, zNear);
    rect[2] = ZtPoint(context.frustumRight, context.frustumBottom, zNear);
    rect[3] = ZtPoint(context.frustumRight, context.frustumTop, zNear);
    for (int i = 0; i < 4; ++i)
        rect[i].transform(*context.eyeToBody);

    bool first = true;
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};
    for (const ZagShadowFace* f : faces) {
        for (const ZagShadowEdge& e : f->edges) {
            // Each vertex of a face starts one of its edges, so visiting the edge starts covers
            // all vertices.
            const float c[3] = {e.start->x, e.start->y, e.start->z};
            for (int k = 0; k < 3; ++k) {
                if (first || c[k] < lo[k])
                    lo[k] = c[k];
                if (first || c[k] > hi[k])
                    hi[k] = c[k];
            }
            first = false;
        }
    }

    // The box as a small volume: corner k at the maximum on X, Y, Z for bits 0, 1, 2.
    ZagVertex corners[8];
    for (int k = 0; k < 8; ++k) {
        corners[k].x = (k & 1) ? hi[0] : lo[0];
        corners[k].y = (k & 2) ? hi[1] : lo[1];
        corners[k].z = (k & 4) ? hi[2] : lo[2];
    }
    static const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Each side lists its corners counterclockwise seen from outside, matching the normal above.
    // This gives every box edge an opposite partner in pairEdges and fixes the direction of the
    // clipping normals below.
    static const int sideCorners[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                                          {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    ZagShadowVolume box;
    box.faces.resize(6);
    for (int s = 0; s < 6; ++s) {
        ZagShadowFace& f = box.faces[s];
        for (int k = 0; k < 4; ++k)
            f.vertices.push_back(&corners[sideCorners[s][k]]);
        f.normal = normals[s];
        f.lit = f.facesLight(context);
    }
    // The box's shadow lies behind all of its lit sides, so the rectangle is cut down to the part
    // behind each. With the light straight above and the box top at z = 1, a rectangle at z = 3
    // vanishes here and the answer is false.
    for (const ZagShadowFace& f : box.faces) {
        if (!f.lit)
            continue;
        const ZtPoint n(-f.normal[0], -f.normal[1], -f.normal[2]);
        if (!clipKeep(rect, *f.vertices[0], n))
            return false;
    }
    pairEdges(box.faces);
    for (ZagShadowFace& f : box.faces)
        f.updateSilhouettes();
    const ZaLightPosAttr& l = *context.bodyLight;
    for (const ZagShadowFace& f : box.faces) {
        if (!f.lit)
            continue;
        // Going through lit sides only takes each silhouette edge once and in a known direction,
        // so that the cross product points into the shadow. For an edge along +X of a top side lit
        // from above, d is (0, 0, -1) and the normal is +Y, towards the side's interior.
        for (const ZagShadowEdge& e : f.edges) {
            if (!e.silhouette)
                continue;
            const ZtPoint& a = *e.start;
            const ZtPoint& b = *e.end;
            // Points from the light to a for a positional light with w = 1, and is simply -L for a
            // directional one.
            const ZtPoint d(a.x * l.w - l.x, a.y * l.w - l.y, a.z * l.w - l.z);
            const ZtPoint ab(b.x - a.x, b.y - a.y, b.z - a.z);
            ZtPoint n = cross(ab, d);
            const float length = n.length();
            if (length > 0.0f)
                n = ZtPoint(n.x / length, n.y / length, n.z / length);
            if (!clipKeep(rect, a, n))
                return false;
        }
    }
    // Some of the rectangle survived every plane. This is also the answer when the light is inside
    // the box: no side is lit then, and nothing is clipped.
    return true;
}

void ZagShadowGroup::draw(const ZagShadowContext& context) const
{
    const ZaLightPosAttr& l = *context.bodyLight;
    // A directional light sends all vertices to the same point at infinity, so there is no far cap
    // to draw.
    const bool infinite = context.drawInfiniteCaps && l.w != 0.0f;
    if (context.drawNearCaps) {
        // The offset projection is pushed for the unlit caps alone and popped before the lit caps
        // and the sides, which use the caller's projection. The matrix mode goes back to 0 each
        // time, as later calls expect.
        if (context.offsetDarkCap) {
            ZgMatrixMode(1);
            ZgPushMatrix();
            ZtCoordSystem projection;
            ZgGetProjectionMatrix(&projection.m[0][0]);
            ZgApplyDepthOffset(projection, -1);
            ZgLoadMatrix(projection.data());
            ZgMatrixMode(0);
        }
        for (const ZagShadowFace* f : faces) {
            if (f->lit)
                continue;
            glBegin(GL_POLYGON);
            // Reversed, so that this cap winds as if it faced the light, like the lit caps further
            // down. The cap at infinity swaps this: lit faces are reversed and unlit ones keep
            // their order.
            for (auto v = f->vertices.rbegin(); v != f->vertices.rend(); ++v)
                vertex(*v);
            glEnd();
        }
        if (context.offsetDarkCap) {
            ZgMatrixMode(1);
            ZgPopMatrix();
            ZgMatrixMode(0);
        }
    }
    for (const ZagShadowFace* f : faces) {
        if (f->lit) {
            // Skips the sides of the lit face as well, so a shared silhouette edge is then
            // extruded from its unlit face alone.
            if (context.skipLitFaces)
                continue;
            if (context.drawNearCaps) {
                glBegin(GL_POLYGON);
                for (const ZagVertex* v : f->vertices)
                    vertex(v);
                glEnd();
            }
            if (infinite) {
                glBegin(GL_POLYGON);
                for (auto v = f->vertices.rbegin(); v != f->vertices.rend(); ++v)
                    vertexAtInfinity(*v, l);
                glEnd();
            }
        } else if (infinite) {
            glBegin(GL_POLYGON);
            for (const ZagVertex* v : f->vertices)
                vertexAtInfinity(v, l);
            glEnd();
        }
        if (!context.drawSides)
            continue;
        for (const ZagShadowEdge& e : f->edges) {
            if (!e.silhouette)
                continue;
            if (context.showSilhouettes) {
                // The line needs depth and stencil tests off and colour writes on; the pop
                // restores the caller's state before the side polygon is emitted.
                glPushAttrib(GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
                glDisable(GL_STENCIL_TEST);
                glDisable(GL_DEPTH_TEST);
                glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                ZagSetFlatColor(0xFF00FFu, 255);
                ZgBeginLineStrip();
                ZgVertex3f(e.start->x, e.start->y, e.start->z);
                ZgVertex3f(e.end->x, e.end->y, e.end->z);
                ZgEndLineStrip();
                glPopAttrib();
            }
            // A shared silhouette edge is met from both of its faces, once in each direction.
            // Taking the ends by lit state gives both visits the same winding: for a lit edge P to
            // Q and its unlit partner Q to P, a is Q and b is P either way.
            const ZagVertex* a = f->lit ? e.end : e.start;
            const ZagVertex* b = f->lit ? e.start : e.end;
            if (l.w != 0.0f) {
                glBegin(GL_POLYGON);
                vertex(a);
                vertex(b);
                vertexAtInfinity(b, l);
                vertexAtInfinity(a, l);
                glEnd();
            } else {
                // Under a directional light both extruded corners coincide at -L, so the quad
                // shrinks to a triangle.
                glBegin(GL_TRIANGLES);
                vertex(a);
                vertex(b);
                glVertex4f(-l.x, -l.y, -l.z, 0.0f);
                glEnd();
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Volume

ZagShadowVolume::ZagShadowVolume() : lightPosition(0.0f, 0.0f, 0.0f, -1.0f) {}

ZagShadowVolume::~ZagShadowVolume() {}

// Must finish before buildEdges, since appending a face can move the others. Vertices and normals
// are referenced in the body's elements, not copied, so those have to outlive the volume. Other
// element types add no faces.
void ZagShadowVolume::addBodyFaces(ZagBody* body)
{
    for (int i = 0; i < body->elementCount; ++i) {
        Zag_BodyElement* e = body->elements[i];
        switch (e->elementType) {
        case Zag_BodyElement::Polygon:
        case Zag_BodyElement::TexturedPolygon: {
            auto* p = static_cast<ZagPolygon*>(e);
            // An empty polygon would leave the light test without a vertex to read.
            if (p->vertexCount < 1)
                break;
            ZagShadowFace f;
            f.vertices.assign(p->vertices.items(), p->vertices.items() + p->vertexCount);
            if (!anyEffects(p->vertices.items(), p->vertexCount))
                f.normal = &p->normal.x;
            faces.push_back(std::move(f));
            break;
        }
        case Zag_BodyElement::TMesh:
        case Zag_BodyElement::TexturedTMesh: {
            auto* m = static_cast<ZagTMesh*>(e);
            const int n = m->vertexCount;
            // Three floats per triangle, found at 3 * triangle. A strip has fewer triangles than
            // vertices, so 3 * n floats cover them all; with fewer, the faces compute their
            // normals from the vertices.
            const bool normals = m->normals.count() >= 3 * n;
            ZagForEachStripTriangle(n, m->swapFlags.count() >= n ? m->swapFlags.items() : nullptr,
                                    [&](int triangle, int a, int b, int c) {
                                        ZagShadowFace f;
                                        ZagVertex* v[3] = {m->vertices[a], m->vertices[b], m->vertices[c]};
                                        f.vertices.assign(v, v + 3);
                                        if (normals && !anyEffects(v, 3))
                                            f.normal = &m->normals[3 * triangle];
                                        faces.push_back(std::move(f));
                                    });
            break;
        }
        default:
            break;
        }
    }
}

void ZagShadowVolume::buildEdges()
{
    pairEdges(faces);
}

// Needs the neighbours from buildEdges. A group is open as soon as one edge of one of its faces
// has no neighbour, and not rigid as soon as one face lacks a stored normal.
void ZagShadowVolume::buildGroups()
{
    groups.clear();
    std::vector<bool> marked(faces.size(), false);
    std::map<const ZagShadowFace*, size_t> index;
    for (size_t i = 0; i < faces.size(); ++i)
        index[&faces[i]] = i;
    for (size_t start = 0; start < faces.size(); ++start) {
        if (marked[start])
            continue;
        groups.emplace_back();
        ZagShadowGroup& g = groups.back();
        // Each entry is a face and the next edge to look at, which replaces recursion, so a large
        // mesh cannot exhaust the call stack. When edge 0 of A leads to B, (A, 1) and then (B, 0)
        // are pushed: B is followed to its end before A resumes at edge 1.
        std::vector<std::pair<ZagShadowFace*, size_t> > stack;
        marked[start] = true;
        g.faces.push_back(&faces[start]);
        stack.emplace_back(&faces[start], 0);
        while (!stack.empty()) {
            ZagShadowFace* f = stack.back().first;
            size_t k = stack.back().second;
            stack.pop_back();
            for (; k < f->edges.size(); ++k) {
                ZagShadowFace* n = f->edges[k].neighbour;
                if (!n) {
                    g.closed = false;
                    continue;
                }
                const size_t ni = index[n];
                if (marked[ni])
                    continue;
                stack.emplace_back(f, k + 1);
                marked[ni] = true;
                g.faces.push_back(n);
                stack.emplace_back(n, 0);
                break;
            }
        }
        for (const ZagShadowFace* f : g.faces)
            if (!f->normal)
                g.rigid = false;
    }
}

// The body's modelview matrix must be current, because its inverse carries both the light and the
// near rectangle into body coordinates.
void ZagShadowVolume::update(ZagShadowContext& context)
{
    ZtCoordSystem m;
    ZgGetMatrix(&m.m[0][0]);
    ZtCoordSystem inverse;
    inverse.setOrthogonalInverse(m);
    const float in[4] = {context.light->x, context.light->y, context.light->z, context.light->w};
    float out[4];
    ZtTransformHomogen(out, in, inverse);
    // Compared with the last position accepted, not with that of the previous call, so slow drift
    // is not lost: two steps of 0.0006 along one axis add up to 0.0012, and the second one counts
    // as a move.
    const float old[4] = {lightPosition.x, lightPosition.y, lightPosition.z, lightPosition.w};
    bool moved = false;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(double(out[i]) - double(old[i])) >= 0.001)
            moved = true;
    if (moved) {
        lightPosition.x = out[0];
        lightPosition.y = out[1];
        lightPosition.z = out[2];
        lightPosition.w = out[3];
    }
    context.eyeToBody = &inverse;
    context.bodyLight = &lightPosition;
    for (ZagShadowGroup& g : groups)
        g.update(moved, context);
    context.eyeToBody = nullptr;   // the inverse lives only for this call
}

void ZagShadowVolume::draw(ZagShadowContext& context)
{
    context.bodyLight = &lightPosition;
    for (const ZagShadowGroup& g : groups) {
        // The two values of zPassGroups split the groups without overlap, so one draw with each
        // covers every group once. nearClipped must come from an update with the current view.
        if ((g.closed && !g.nearClipped) != context.zPassGroups)
            continue;
        unsigned mask = 0;
        unsigned bits = 0;
        if (context.showVolumes) {
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The colour override is saved and put back by hand, separately from the attributes
            // that glPushAttrib keeps.
            ZgGetColorOverride(mask, bits);
            ZgSetColorOverride(0xFF000000u, 0x3F000000u);
            const Za_LightRGBAttr* c = context.lightColor;
            ZagSetFlatColor(c ? c->red : 1.0f, c ? c->green : 1.0f, c ? c->blue : 1.0f, 1.0f);
            ZgBlendFunc(6, 7);
        }
        g.draw(context);
        if (context.showVolumes) {
            glPopAttrib();
            ZgSetColorOverride(mask, bits);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The body's volume

void ZagBody::buildShadowVolume()
{
    // The old volume goes first. The new one is owned locally until all three building steps are
    // done, then the body takes over the raw pointer.
    deleteShadowVolume();
    auto volume = std::make_unique<ZagShadowVolume>();
    volume->addBodyFaces(this);
    volume->buildEdges();
    volume->buildGroups();
    shadowVolume = volume.release();
}
