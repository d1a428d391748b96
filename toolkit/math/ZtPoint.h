// Three-component float point / direction vector, the 2D point, and free vector helpers.
// Lengths are in inches unless a file says otherwise; all arithmetic is float.
#ifndef ZTPOINT_H
#define ZTPOINT_H

#include <iosfwd>

#include "ZtArray.h"

class ZtMatrix3;
class ZtCoordSystem;

// A point or a direction: nothing in the type tells the two apart.
// Plain value type; copying is member-wise. A default point is (0, 0, 0).
class ZtPoint {
public:
    float x;
    float y;
    float z;

    constexpr ZtPoint() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr ZtPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}

    // Component by index: 0 x, 1 y, 2 z (no bounds test beyond that).
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    void set(float px, float py, float pz) { x = px; y = py; z = pz; }

    // True when every component differs by at most 1e-4 (exactly 1e-4 is close).
    bool isClose(const ZtPoint& other) const;
    // sqrt(x² + y² + z²).
    float length() const;
    // out = this point divided by its length (a zero point gives non-finite components).
    void normalized(ZtPoint& out) const;

    // p = p·M (row vector times 3x3 matrix).
    void transform(const ZtMatrix3& m);
    // p = M·p, the point taken as a column.
    void transformByTranspose(const ZtMatrix3& m);
    // p = (p, 1)·M, then x, y, z divided by the fourth component.
    void transform(const ZtCoordSystem& m);
    // Column (x, y, z, 1) multiplied by M from the left, then divided by the fourth component.
    void transformByTranspose(const ZtCoordSystem& m);

    ZtPoint& operator+=(const ZtPoint& o) { x += o.x; y += o.y; z += o.z; return *this; }
    ZtPoint& operator-=(const ZtPoint& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    ZtPoint& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};

inline ZtPoint operator+(const ZtPoint& a, const ZtPoint& b) { return ZtPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
inline ZtPoint operator-(const ZtPoint& a, const ZtPoint& b) { return ZtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
inline ZtPoint operator-(const ZtPoint& a) { return ZtPoint(-a.x, -a.y, -a.z); }
inline ZtPoint operator*(const ZtPoint& a, float s) { return ZtPoint(a.x * s, a.y * s, a.z * s); }
inline ZtPoint operator*(float s, const ZtPoint& a) { return ZtPoint(a.x * s, a.y * s, a.z * s); }
// Exact component-wise comparison (a NaN component is never equal).
inline bool operator==(const ZtPoint& a, const ZtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const ZtPoint& a, const ZtPoint& b) { return !(a == b); }

// Writes "[ x  y  z ]" with the stream's current number format; no line end.
std::ostream& operator<<(std::ostream& os, const ZtPoint& p);

// a·b = ((a.x·b.x + a.y·b.y) + a.z·b.z) in float.
float ZtDotProduct(const ZtPoint& a, const ZtPoint& b);
// out = a × b; all inputs are read first, so out may be a or b.
void ZtCrossProduct(ZtPoint& out, const ZtPoint& a, const ZtPoint& b);
// Unit normal (r − q) × (p − q); (0, 0, 0) when that product has zero length.
ZtPoint ZtTriangleNormal(const ZtPoint& p, const ZtPoint& q, const ZtPoint& r);
// out = v × e with e a unit axis other than v's largest; not normalised.
void ZtPerpendicular(ZtPoint& out, const ZtPoint& v);
// Per-axis extent of the points; an empty array leaves ±3.4028235e38 (min = +max float).
void ZtPointBounds(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const ZtArray<ZtPoint>& points);
// out = Σ wᵢ·pᵢ / Σ wᵢ; the weight array holds at least as many values as there are points,
// and the caller sees to a non-zero weight sum.
void ZtWeightedCentroid(ZtPoint& out, const ZtArray<ZtPoint>& points, const ZtArray<float>& weights);
// Smooths the inner points in place (arrays of up to four points stay as they are).
// The array holds at least two points.
void ZtSmoothPoints(ZtArray<ZtPoint>& points);

// Two-dimensional point: x, y in this order. A default point is (0, 0).
class ZtPoint2D {
public:
    float x;
    float y;

    constexpr ZtPoint2D() : x(0.0f), y(0.0f) {}
    constexpr ZtPoint2D(float px, float py) : x(px), y(py) {}
};

// Triangle-mesh data: the points and the vertex indices, which go unchanged to the model builder.
class ZtTMeshData {
public:
    ZtDArray<ZtPoint> points;
    ZtDArray<int> indices;
};

#endif
