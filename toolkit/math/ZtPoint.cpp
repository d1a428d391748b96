/*
 * Provides single-precision point and vector arithmetic, plus bounds, centroid and smoothing over
 * point arrays. The functions keep no shared state; the triangle normal and the perpendicular both
 * build on the cross product.
 */
#include "ZtPoint.h"

#include <cmath>
#include <ostream>

bool ZtPoint::isClose(const ZtPoint& other) const
{
    // The tolerance applies per axis and not to the distance, and closeness does not carry over: a
    // may be close to b and b to c without a being close to c.
    return std::fabs(x - other.x) <= 1e-4f && std::fabs(y - other.y) <= 1e-4f &&
           std::fabs(z - other.z) <= 1e-4f;
}

float ZtPoint::length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void ZtPoint::normalized(ZtPoint& out) const
{
    // The length must not be 0, as the division is not guarded.
    const float l = length();
    out.set(x / l, y / l, z / l);
}

std::ostream& operator<<(std::ostream& os, const ZtPoint& p)
{
    os << "[ " << p.x << "  " << p.y << "  " << p.z << " ]";
    return os;
}

float ZtDotProduct(const ZtPoint& a, const ZtPoint& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void ZtCrossProduct(ZtPoint& out, const ZtPoint& a, const ZtPoint& b)
{
    // Locals hold the result until all inputs are read, so out may be a or b.
    const float cx = a.y * b.z - a.z * b.y;
    const float cy = a.z * b.x - a.x * b.z;
    const float cz = a.x * b.y - a.y * b.x;
    out.x = cx;
    out.y = cy;
    out.z = cz;
}

ZtPoint ZtTriangleNormal(const ZtPoint& p, const ZtPoint& q, const ZtPoint& r)
{
    ZtPoint n;
    // Corners running counterclockwise give a normal towards the viewer: (0,0,0), (1,0,0), (0,1,0)
    // yields (0,0,1). A triangle of zero area keeps the zero vector.
    ZtCrossProduct(n, r - q, p - q);
    const float len = n.length();
    if (len > 0.0f) {
        n.x /= len;
        n.y /= len;
        n.z /= len;
    }
    return n;
}

void ZtPerpendicular(ZtPoint& out, const ZtPoint& v)
{
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    ZtPoint e;
    // Picks an axis other than that of the largest component, so it cannot be parallel to a
    // non-zero v. For (0,0,5) the y axis gives (-5,0,0); the result is not normalized.
    if (ax >= ay && ax >= az)
        e.set(0.0f, 0.0f, 1.0f);
    else if (ay > ax && ay >= az)
        e.set(1.0f, 0.0f, 0.0f);
    else
        e.set(0.0f, 1.0f, 0.0f);
    ZtCrossProduct(out, v, e);
}

void ZtPointBounds(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const ZtArray<ZtPoint>& points)
{
    // Inverted start values let the first point set both limits; an empty array leaves min above
    // max.
    minX = minY = minZ = 3.4028235e38f;
    maxX = maxY = maxZ = -3.4028235e38f;
    for (int i = 0; i < points.count(); ++i) {
        const ZtPoint& p = points[i];
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
        if (p.z < minZ) minZ = p.z;
        if (p.z > maxZ) maxZ = p.z;
    }
}

void ZtWeightedCentroid(ZtPoint& out, const ZtArray<ZtPoint>& points, const ZtArray<float>& weights)
{
    float sx = 0.0f, sy = 0.0f, sz = 0.0f, sw = 0.0f;
    const int n = points.count();
    for (int i = 0; i < n; ++i) {
        const float w = weights[i];
        sx += w * points[i].x;
        sy += w * points[i].y;
        sz += w * points[i].z;
        sw += w;
    }
    // The weights must not sum to 0. For x values 0 and 4 with weights 1 and 3, the result is 12 /
    // 4 = 3.
    out.set(sx / sw, sy / sw, sz / sw);
}

void ZtSmoothPoints(ZtArray<ZtPoint>& points)
{
    const int n = points.count();
    if (n < 2)
        return;
    // Results go to a second array so that each point is computed from unsmoothed neighbours. The
    // two points at either end stay fixed.
    ZtArray<ZtPoint> q;
    q.setSize(n);
    q[0] = points[0];
    q[1] = points[1];
    q[n - 2] = points[n - 2];
    q[n - 1] = points[n - 1];
    if (n > 4) {
        for (int i = 2; i <= n - 3; ++i) {
            for (int c = 0; c < 3; ++c) {
                const float pm2 = points[i - 2][c], pm1 = points[i - 1][c], p0 = points[i][c];
                const float pp1 = points[i + 1][c], pp2 = points[i + 2][c];
                // The weights work out to -1/8, 1/2, 1/4, 1/2, -1/8 and sum to 1, so evenly spaced
                // points on a line stay put, while 0, 0, 8, 0, 0 gives 2 in the middle.
                q[i][c] = 0.5f * (0.5f * (pm1 + pp1) +
                                  0.5f * (0.5f * (2.0f * pm1 - pm2 + 2.0f * pp1 - pp2) + p0));
            }
        }
    }
    for (int i = 0; i < n; ++i)
        points[i] = q[i];
}
