// The faces of a body as a walk, and the nearest vertex and surface point of a body.
#include "ZagAnim.h"
#include "ZagBodyTriangleWalk.h"

#include "ZagBody.h"
#include "ZagBodyElement.h"
#include "ZtPolygon.h"

// The walk

namespace {

bool isVisited(const Zag_BodyElement* e)
{
    const int k = e ? e->elementType : -1;
    return k == Zag_BodyElement::Polygon || k == Zag_BodyElement::TexturedPolygon ||
           k == Zag_BodyElement::TMesh || k == Zag_BodyElement::TexturedTMesh;
}

// Reads e without a null check: next() passes only elements at which advance() stopped, and those
// are non-null.
bool isStrip(const Zag_BodyElement* e)
{
    return e->elementType == Zag_BodyElement::TMesh || e->elementType == Zag_BodyElement::TexturedTMesh;
}

}  // namespace

// Moves to the first polygon or mesh at once, so atEnd() is already true for a null body or one
// without such elements.
ZagBodyTriangleWalk::ZagBodyTriangleWalk(ZagBody* b) : body(b)
{
    triangle.setSize(3);
    for (int i = 0; i < 3; ++i)
        triangle[i] = nullptr;
    advance();
}

// elementIndex stays on a strip until its last triangle is handed out, so this remains false while
// triangles are left.
bool ZagBodyTriangleWalk::atEnd() const
{
    return !body || elementIndex >= body->elements.count();
}

void ZagBodyTriangleWalk::advance()
{
    while (!atEnd() && !isVisited(body->elements[elementIndex]))
        ++elementIndex;
}

// Position 0 tells next() to start a fresh element. The triangle array is left alone because
// next() may still return it after this call.
void ZagBodyTriangleWalk::leaveStrip()
{
    stripPosition = 0;
    stripVertices = nullptr;
    stripSwaps = nullptr;
    stripSize = 0;
    replaceSlot = -1;
    ++elementIndex;
    advance();
}

// Returns the corners of the next face and their number. A polygon gives its own vertex array, a
// strip the walk's triangle array, which the following call overwrites. Null can come back even
// after atEnd() was false, when only strips of fewer than three vertices remained.
ZagVertex** ZagBodyTriangleWalk::next(int& count)
{
    if (stripPosition == 0) {
        if (atEnd())
            return nullptr;
        Zag_BodyElement* e = body->elements[elementIndex];
        if (!isStrip(e)) {
            ZagPolygon* polygon = static_cast<ZagPolygon*>(e);
            count = polygon->vertexCount;
            ++elementIndex;
            advance();
            return polygon->vertices.items();
        }
        ZagTMesh* strip = static_cast<ZagTMesh*>(e);
        stripVertices = strip->vertices.items();
        // Flags are used only if they cover the whole strip; otherwise the replaced slot simply
        // alternates.
        stripSwaps = strip->swapFlags.count() >= strip->vertexCount ? strip->swapFlags.items() : nullptr;
        stripSize = strip->vertexCount;
        if (stripSize < 3) {
            // Too short for a triangle: no face.
            leaveStrip();
            return next(count);
        }
        for (int i = 0; i < 3; ++i)
            triangle[i] = stripVertices[i];
        count = 3;
        if (stripSize == 3)
            leaveStrip();
        else {
            stripPosition = 3;
            replaceSlot = 0;
        }
        return triangle.items();
    }
    // For a strip v0 to v4 without swaps the triangles are (v0, v1, v2), (v2, v1, v3) and (v2, v3,
    // v4); alternating the slot keeps the winding the same.
    triangle[replaceSlot] = triangle[2];
    triangle[2] = stripVertices[stripPosition];
    count = 3;
    // The flag acts on the following triangle: set at v3, it keeps slot 0, so v4 gives (v3, v1,
    // v4), turning about v1 as a fan does.
    if (!stripSwaps || !stripSwaps[stripPosition])
        replaceSlot = 1 - replaceSlot;
    ++stripPosition;
    if (stripPosition >= stripSize)
        leaveStrip();
    return triangle.items();
}

// Searches

ZtPoint ZagAnim::nearestBodySurfacePoint(const ZagBody* body, const ZtPoint& q, float* normalDistance,
                                         ZagVertex* triangle[3])
{
    // These values are the answer when no face qualifies: the origin, with a normal distance of 0.
    ZtPoint best(0, 0, 0);
    float bestDistance = 3.4028235e38f;
    float bestNormal = 0.0f;
    ZagVertex* bestTriangle[3] = {nullptr, nullptr, nullptr};

    ZagBodyTriangleWalk walk(const_cast<ZagBody*>(body));
    ZtArray<ZtPoint> points;
    while (!walk.atEnd()) {
        int count = 0;
        ZagVertex** face = walk.next(count);
        // A face needs three corners.
        if (!face || count < 3)
            continue;
        points.setSize(count);
        for (int i = 0; i < count; ++i)
            points[i] = *face[i];
        float along = 0.0f;
        // The -1 entries show afterwards whether a fan triangle was found; the indices refer to
        // face.
        int corners[3] = {0, -1, -1};
        const ZtPoint p = ZtPolygonNearestPoint(points, q, &along, corners);
        // No fan triangle with area: the face has no nearest point.
        if (corners[1] < 0 || corners[2] < 0)
            continue;
        const float d = (p - q).length();
        // The strict comparison keeps the earliest face when several are equally near, as on a
        // shared edge.
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
            bestNormal = along;
            for (int i = 0; i < 3; ++i)
                bestTriangle[i] = face[corners[i]];
        }
    }
    if (normalDistance)
        *normalDistance = bestNormal;
    // Without a face the caller's array is left untouched, so callers must preset it to tell the
    // cases apart.
    if (triangle && bestTriangle[0])
        for (int i = 0; i < 3; ++i)
            triangle[i] = bestTriangle[i];
    return best;
}

// Compares squared distances, which gives the same order without a root. Among equally near
// vertices the first in the body's list wins.
ZagVertex* ZagAnim::nearestVertex(const ZtPoint& q, ZagBody* body, const ZaFrame* frame)
{
    if (!body || body->vertices.count() == 0)
        return nullptr;
    updateAllBodyVertices(body, frame);
    ZagVertex* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < body->vertices.count(); ++i) {
        ZagVertex* v = body->vertices[i];
        if (!v)
            continue;
        const ZtPoint d = *v - q;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!best || d2 < bestDistance) {
            best = v;
            bestDistance = d2;
        }
    }
    return best;
}

// A null frame measures the vertices as they currently stand. The triangle and barycentric weights
// returned can be passed to surfacePoint to find the same spot in another frame.
ZtPoint ZagAnim::nearestSurfacePoint(ZagVertex* triangle[3], ZtPoint& barycentric, float* normalDistance,
                                     const ZtPoint& q, ZagBody* body, const ZaFrame* frame)
{
    if (frame && body)
        updateAllBodyVertices(body, frame);
    ZagVertex* corners[3] = {nullptr, nullptr, nullptr};
    const ZtPoint p = nearestBodySurfacePoint(body, q, normalDistance, corners);
    for (int i = 0; i < 3; ++i)
        triangle[i] = corners[i];
    barycentric = ZtPoint(0, 0, 0);
    // Without a face there is no triangle to take coordinates in.
    if (!corners[0] || !corners[1] || !corners[2])
        return p;
    // Corners packed one after another as x, y, z, so the second corner's y is t[4].
    float t[9];
    for (int i = 0; i < 3; ++i) {
        t[3 * i] = corners[i]->x;
        t[3 * i + 1] = corners[i]->y;
        t[3 * i + 2] = corners[i]->z;
    }
    const float point[3] = {p.x, p.y, p.z};
    ZtTriangleBarycentric(barycentric, point, t);
    return p;
}

// Weighted sum of the corners: weights (0.5, 0.5, 0) give the midpoint of the first two. The
// result is the origin if a corner is missing. out and barycentric must be different objects,
// because out is zeroed before the weights are read.
void ZagAnim::surfacePoint(ZtPoint& out, ZagBody* body, const ZaFrame* frame, ZagVertex* const triangle[3],
                           const ZtPoint& barycentric)
{
    if (frame && body)
        updateAllBodyVertices(body, frame);
    out = ZtPoint(0, 0, 0);
    if (!triangle || !triangle[0] || !triangle[1] || !triangle[2])
        return;
    const float w[3] = {barycentric.x, barycentric.y, barycentric.z};
    for (int i = 0; i < 3; ++i) {
        out.x += triangle[i]->x * w[i];
        out.y += triangle[i]->y * w[i];
        out.z += triangle[i]->z * w[i];
    }
}

// Leaves out unchanged when there is no body, the index is out of range or the entry has no
// vertex.
void ZagAnim::effectVertexPosition(ZtPoint& out, const ZaFrame* frame, ZagBody* body, int index)
{
    if (!body)
        return;
    updateBodyVertices(body, frame, index, 1);
    if (body && index >= 0 && index < body->effectVertices.count() && body->effectVertices[index].vertex)
        out = *body->effectVertices[index].vertex;
}
