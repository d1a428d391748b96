/*
 * Answers geometric questions about polygons, triangles, segments and rays with functions that
 * share no state, so they can be called in any order. ZtPolygonNormal is the common base: the
 * triangulation compares each corner with it, and the nearest-point search uses it to drop a point
 * onto the plane of each fan triangle. That search then asks ZtPointInPolygon2D whether the foot
 * of the perpendicular lies inside and, if not, tries the edges with ZtNearestPointOnSegment.
 */
#include "ZtPolygon.h"

#include <cmath>
#include <vector>

#include "ZtMatrix3.h"

ZtPoint ZtPolygonNormal(const ZtArray<ZtPoint>& polygon)
{
    const int n = polygon.count();
    if (n == 0)
        return ZtPoint();
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    // Each edge adds to all three sums, whose vector ends up twice the polygon's area long. The
    // unit square (0,0), (1,0), (1,1), (0,1) at z = 0 gets 2 in nz from its third edge, (1 − 0)·(1
    // + 1), and 0 from the others, so the normal is (0, 0, 1).
    auto addEdge = [&](const ZtPoint& a, const ZtPoint& b) {
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    };
    for (int i = 0; i < n - 1; ++i)
        addEdge(polygon[i], polygon[i + 1]);
    addEdge(polygon[n - 1], polygon[0]);
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len == 0.0f)
        return ZtPoint();
    return ZtPoint(nx / len, ny / len, nz / len);
}

int ZtPointInPolygon2D(const ZtArray<ZtPoint2D>& polygon, float x, float y)
{
    const int n = polygon.count();
    int inside = 0;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const ZtPoint2D& p = polygon[j];   // previous vertex
        const ZtPoint2D& c = polygon[i];   // current vertex
        // The two y tests differ only when the edge straddles the height y, which also keeps c.y −
        // p.y from being 0 in the division. A vertex lying exactly at y counts for one side only,
        // so a ray through it is not counted twice. For (0.5, 0.5) in the unit square only the
        // edge at x = 1 lies to the right, so inside flips once to 1.
        if ((y < c.y) != (y < p.y) && x < p.x + (c.x - p.x) * (y - p.y) / (c.y - p.y))
            inside ^= 1;
    }
    return inside;
}

void ZtSetBoxCorners(ZtArray<ZtPoint>& points, float xmin, float ymin, float zmin, float xmax,
                     float ymax, float zmax)
{
    for (int k = 0; k < 8; ++k)
        points[k] = ZtPoint((k & 1) ? xmax : xmin, (k & 2) ? ymax : ymin, (k & 4) ? zmax : zmin);
}

void ZtBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const ZtArray<ZtPoint>& points)
{
    if (points.count() == 0)
        return;
    // Starting from a real point rather than from extreme values means that a single point gives
    // min = max on each axis.
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    minZ = maxZ = points[0].z;
    for (int i = 1; i < points.count(); ++i) {
        const ZtPoint& p = points[i];
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
        if (p.z < minZ) minZ = p.z;
        if (p.z > maxZ) maxZ = p.z;
    }
}

bool ZtTriangleHasArea(const ZtArray<ZtPoint>& points)
{
    ZtPoint x;
    // The cross product of two sides is twice the area long, so any length above 0 will do. NaN
    // coordinates fail the comparison and count as no area.
    ZtCrossProduct(x, points[1] - points[0], points[2] - points[0]);
    return std::sqrt(ZtDotProduct(x, x)) > 0.0f;
}

ZtPoint ZtNearestPointOnSegment(const ZtPoint& a, const ZtPoint& b, const ZtPoint& p)
{
    ZtPoint d = b - a;
    float L = d.z * d.z + (d.x * d.x + d.y * d.y);
    if (L == 0.0f)
        return a;
    // L is the squared length, so t is already the fraction along the segment without a square
    // root. From (0,0,0) to (4,0,0) with p = (1,3,0), t = 4/16 = 0.25 and the result is (1,0,0).
    // The test for L = 0 above prevents 0/0.
    float t = ZtDotProduct(p - a, d) / L;
    if (t < 0.0f)
        return a;
    if (t > 1.0f)
        return b;
    return ZtPoint(a.x + t * d.x, a.y + t * d.y, a.z + t * d.z);
}

ZtPoint2D ZtNearestPointOnSegment2D(const ZtPoint2D& a, const ZtPoint2D& b, const ZtPoint2D& p)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float L = dx * dx + dy * dy;
    if (L == 0.0f)
        return a;
    float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / L;
    if (t < 0.0f)
        return a;
    if (t > 1.0f)
        return b;
    return ZtPoint2D(a.x + t * dx, a.y + t * dy);
}

void ZtTriangleBarycentric(ZtPoint& out, const float point[3], const float triangle[9])
{
    const ZtPoint t0(triangle[0], triangle[1], triangle[2]);
    const ZtPoint t1(triangle[3], triangle[4], triangle[5]);
    const ZtPoint t2(triangle[6], triangle[7], triangle[8]);
    const ZtPoint P(point[0], point[1], point[2]);
    const ZtPoint n = ZtTriangleNormal(t0, t1, t2);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);

    // Drop the axis of the largest normal component; the cyclic order keeps the
    // projected triangle's orientation.
    int u, v;
    if (az > ay && az > ax) {
        u = 0;
        v = 1;
    } else if (ay > ax) {
        u = 2;
        v = 0;
    } else {
        u = 1;
        v = 2;
    }
    const float t0u = t0[u], t0v = t0[v], t1u = t1[u], t1v = t1[v], t2u = t2[u], t2v = t2[v];
    const float Pu = P[u], Pv = P[v];
    // den is twice the signed area of the projected triangle, and the weights are sub-areas over
    // it, so the winding cancels. For (0,0), (1,0), (0,1) and the point (0.25, 0.5), den = 1 and
    // the weights are 0.25, 0.25 and 0.5. The third is taken as the remainder to make the sum 1.
    const float den = (t1u - t2u) * (t2v - t0v) - (t1v - t2v) * (t2u - t0u);
    const float w0 = ((t1v - t2v) * (Pu - t2u) - (t1u - t2u) * (Pv - t2v)) / den;
    const float w1 = ((t2v - t0v) * (Pu - t2u) - (Pv - t2v) * (t2u - t0u)) / den;
    const float w2 = 1.0f - (w0 + w1);
    out = ZtPoint(w0, w1, w2);
}

bool ZtRayPlaneIntersection(float& t, const ZtPoint& origin, const ZtPoint& direction,
                            const ZtPoint& planePoint, const ZtPoint& planeNormal)
{
    float h = ZtDotProduct(direction, planeNormal);
    if (h == 0.0f)
        return false;
    // The normal need not be of unit length, since its scale cancels. From (0,0,5) along (0,0,−1)
    // to the plane z = 0 with normal (0,0,2), t = (0 − 10)/−2 = 5.
    t = (ZtDotProduct(planePoint, planeNormal) - ZtDotProduct(origin, planeNormal)) / h;
    return true;
}

bool ZtRayCylinderIntersection(float& t, const ZtPoint& origin, const ZtPoint& direction,
                               const ZtPoint& axisStart, const ZtPoint& axisEnd, float radius)
{
    // An orthonormal frame: the axis, then two unit directions across it, so that the
    // across components measure true distances from the axis.
    ZtPoint span = axisEnd - axisStart;
    const float len = span.length();
    const ZtPoint axis(span.x / len, span.y / len, span.z / len);
    ZtPoint e1;
    ZtPerpendicular(e1, axis);
    const float e1Length = e1.length();
    e1 = ZtPoint(e1.x / e1Length, e1.y / e1Length, e1.z / e1Length);
    ZtPoint e2;
    ZtCrossProduct(e2, axis, e1);
    const ZtMatrix3 M(axis, e1, e2);

    ZtPoint D, O;
    ZtTransformPointByTranspose(D, M, direction);
    ZtTransformPointByTranspose(O, M, origin - axisStart);

    // Only the components across the axis enter the quadratic for distance = radius; double keeps
    // the squares and their difference accurate. Radius 1, an origin 5 away and a unit direction
    // straight at the axis give qa = 1, qb = −10, qc = 24, disc = 4 and a near root of 4.
    const double dy = D.y, dz = D.z, oy = O.y, oz = O.z, r = radius;
    const double qa = dy * dy + dz * dz;
    const double qb = 2.0 * (dy * oy + dz * oz);
    const double qc = oy * oy + oz * oz - r * r;
    const double disc = qb * qb - 4.0 * qa * qc;
    // A ray parallel to the axis has qa = 0 and qb = 0, so disc is 0 and it leaves here before the
    // division by qa. The negated form also turns away NaN.
    if (!(disc > 0.0))
        return false;

    float hit = static_cast<float>((-qb - std::sqrt(disc)) / (2.0 * qa));
    // The near root is behind or at the origin when the ray starts inside the cylinder; the far
    // root is then the wall ahead.
    if (!(hit > 0.0f)) {
        hit = static_cast<float>((std::sqrt(disc) - qb) / (2.0 * qa));
        if (!(hit > 0.0f))
            return false;
    }
    const float along = D.x * hit + O.x;
    if (!(along > 0.0f && along < len))
        return false;
    if (hit == 2.0f)
        return false;
    t = hit;
    return true;
}

bool ZtTriangulatePolygon(const ZtArray<ZtPoint>& polygon, ZtArray<ZtArray<int> >& triangles)
{
    const int n = polygon.count();
    std::vector<int> found;   // three indices per triangle
    bool complete = true;

    if (n >= 3) {
        // The remaining vertices form a circular list: next[i] is the vertex after i, so clipping
        // a corner is one link change and the original indices stay valid for the output.
        std::vector<int> next(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            next[static_cast<std::size_t>(k)] = k + 1 < n ? k + 1 : 0;
        int start = 0;
        int remaining = n;
        ZtPoint N = ZtPolygonNormal(polygon);
        bool recomputed = false;

        while (remaining > 2) {
            int best = -1;
            float bestDiagonal = 0.0f;
            int g = start;
            do {
                const int m = next[static_cast<std::size_t>(g)];
                const int o = next[static_cast<std::size_t>(m)];
                const ZtPoint tn = ZtTriangleNormal(polygon[g], polygon[m], polygon[o]);
                // The corner at m is convex when its normal agrees with the polygon's. Repeated or
                // collinear vertices give a zero normal and are never picked.
                if (N.z * tn.z + (N.x * tn.x + N.y * tn.y) > 0.0f) {
                    float diagonal = (polygon[g] - polygon[o]).length();
                    // The strict comparison keeps the first of equal diagonals. In a unit square
                    // all are √2, so vertex 0 wins and the result is (0,1,2), then (0,2,3).
                    if (best < 0 || diagonal < bestDiagonal) {
                        best = g;
                        bestDiagonal = diagonal;
                    }
                }
                g = next[static_cast<std::size_t>(g)];
            } while (g != start);

            if (best >= 0) {
                const int m = next[static_cast<std::size_t>(best)];
                const int o = next[static_cast<std::size_t>(m)];
                found.push_back(best);
                found.push_back(m);
                found.push_back(o);
                next[static_cast<std::size_t>(best)] = o;
                // m is now out of the list; a walk that began there would never come back to start
                // and the do loop would not end.
                if (m == start)
                    start = o;
                --remaining;
                // A successful clip changes the ring, so a later stall may recompute the normal
                // once more.
                recomputed = false;
                continue;
            }

            // No convex corner: once per stall, try again with the normal of what is
            // left; a second fruitless visit would repeat itself, so give up.
            if (recomputed) {
                complete = false;
                break;
            }
            ZtDArray<ZtPoint> ring;
            int k = start;
            do {
                ring.append(polygon[k]);
                k = next[static_cast<std::size_t>(k)];
            } while (k != start);
            N = ZtPolygonNormal(ring);
            recomputed = true;
        }
    }

    const int count = static_cast<int>(found.size() / 3);
    triangles.setSize(count);
    for (int k = 0; k < count; ++k) {
        ZtArray<int>& tri = triangles[k];
        tri.setSize(3);
        for (int c = 0; c < 3; ++c)
            tri[c] = found[static_cast<std::size_t>(3 * k + c)];
    }
    return complete;
}

ZtPoint ZtPolygonNearestPoint(const ZtArray<ZtPoint>& polygon, const ZtPoint& P,
                              float* signedDistance, int* triangle)
{
    float bestDistance = 3.4028235e38f;
    ZtPoint best;
    int bestK = -1;
    float bestSigned = 0.0f;
    // This reads vertex 0 before any count test, so the polygon must not be empty.
    const ZtPoint& p0 = polygon[0];

    for (int k = 2; k < polygon.count(); ++k) {
        ZtDArray<ZtPoint> T;
        T.resize(3);
        T[0] = p0;
        T[1] = polygon[k - 1];
        T[2] = polygon[k];
        // A triangle without area has no normal and so no plane to project onto.
        if (!ZtTriangleHasArea(T))
            continue;

        const ZtPoint N = ZtPolygonNormal(T);
        const float v = (P.z - p0.z) * N.z + ((P.x - p0.x) * N.x + (P.y - p0.y) * N.y);
        const ZtPoint Q(P.x - v * N.x, P.y - v * N.y, P.z - v * N.z);

        // Project along the axis of the largest normal component.
        int a, b;
        // Dropping the dominant axis keeps the flat triangle from collapsing to a line. The order
        // of the two kept axes is free here, because the crossing test ignores winding.
        if (std::fabs(N.x) > std::fabs(N.y) && std::fabs(N.x) > std::fabs(N.z)) {
            a = 1;
            b = 2;
        } else if (std::fabs(N.y) > std::fabs(N.z)) {
            a = 0;
            b = 2;
        } else {
            a = 0;
            b = 1;
        }
        ZtDArray<ZtPoint2D> flat;
        flat.resize(3);
        for (int i = 0; i < 3; ++i)
            flat[i] = ZtPoint2D(T[i][a], T[i][b]);

        ZtPoint candidate;
        float distance;
        if (ZtPointInPolygon2D(flat, Q[a], Q[b])) {
            candidate = Q;
            distance = (P - Q).length();
        } else {
            candidate = T[2];
            distance = (P - candidate).length();
            const ZtPoint* edges[3][2] = {{&T[2], &T[0]}, {&T[0], &T[1]}, {&T[1], &T[2]}};
            for (auto& edge : edges) {
                ZtPoint c = ZtNearestPointOnSegment(*edge[0], *edge[1], P);
                float d = (P - c).length();
                if (d < distance) {
                    candidate = c;
                    distance = d;
                }
            }
        }

        // On equal distances the earlier triangle stays, so a point above a shared diagonal
        // reports the smaller k.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
            bestK = k;
            bestSigned = ZtDotProduct(P - candidate, ZtPolygonNormal(T));
        }
    }

    if (signedDistance)
        *signedDistance = bestSigned;
    if (triangle) {
        triangle[0] = 0;
        triangle[1] = bestK - 1;
        triangle[2] = bestK;
    }
    return best;
}
