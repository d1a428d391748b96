// Clipping of polygons given as point arrays: a mesh against one plane with shared
// vertices and a cap over the cut, a polygon against an axis-aligned rectangle, and a
// segment against a plane. Polygons list their vertices in order, the last joined to
// the first.
#ifndef ZTPLANECLIPPER_H
#define ZTPLANECLIPPER_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <utility>
#include <vector>

#include "ZtArray.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"

// Cuts faces with the plane through planePoint with normal planeNormal (any length) and
// keeps what lies on the side the normal points to. Every clipped face adds to the
// clipper; nothing resets it. Vertices are shared by exact coordinates, and the point
// of a cut edge is computed once, from its lower-indexed vertex to the higher one, so
// neighbouring faces get the very same point.
class ZtPlaneClipper
{
public:
    struct Vertex
    {
        ZtPoint point;
        bool positive;   // strictly on the kept side; a point on the plane is not
    };

    struct Polygon
    {
        unsigned long tag;
        std::vector<int32_t> vertexIndices;   // into vertices, in the face's order
    };

    struct PointLess
    {
        bool operator()(const ZtPoint& a, const ZtPoint& b) const
        {
            if (a.x < b.x) return true;
            if (b.x < a.x) return false;
            if (a.y < b.y) return true;
            if (b.y < a.y) return false;
            return a.z < b.z;
        }
    };

    ZtPoint planePoint;
    ZtPoint planeNormal;
    std::vector<Vertex> vertices;                          // index = position
    std::map<ZtPoint, int32_t, PointLess> vertexIndex;     // exact coordinates → index
    std::map<std::pair<int32_t, int32_t>, int32_t> cutEdges;   // (lower, higher) → cut vertex
    std::vector<std::pair<int32_t, int32_t> > cutSegments; // (entry, exit) per crossed face
    std::vector<Polygon> polygons;                         // kept parts, in clipping order

    ZtPlaneClipper(const ZtPoint& point, const ZtPoint& normal);

    // Clips one face; may add vertices, one cut segment and one polygon.
    void clip(const ZtArray<ZtPoint>& polygon, unsigned long tag);

    // The kept polygons as point arrays with their tags, then the cap over the cut (tag
    // capTag) when the cut segments chain into an outline of at least three vertices.
    // out and tags are sized to exactly the number of polygons.
    void getPolygons(ZtArray<ZtDArray<ZtPoint> >& out, unsigned long capTag,
                     ZtArray<unsigned long>& tags) const;

    void clipPolygon(const ZtArray<ZtPoint>& points, unsigned long tag);
    // Index of the vertex with exactly these coordinates, added when new.
    int32_t addVertex(const ZtPoint& point);
    // Index of the vertex where the plane cuts the edge between vertices a and b.
    int32_t cutEdgeVertex(int32_t a, int32_t b);
    // Chains the cut segments into closed loops; on success outline holds the entry
    // vertices of the loop through segment 0. False when a segment's exit is entered by
    // no segment (an open cut) or when there are no segments.
    bool chainCutSegments(std::vector<int32_t>& outline) const;

private:
    bool isPositive(const ZtPoint& p) const;
};

// out = the point where the line through p and q meets the plane (p and q on different
// sides, so the line is not parallel to it).
void ZtSegmentPlaneIntersection(ZtPoint& out, const ZtPoint& p, const ZtPoint& q,
                                const ZtPoint& planePoint, const ZtPoint& planeNormal);
// The part of the segment strictly on the normal's side; false when there is none.
bool ZtClipSegmentToPlane(ZtPoint& outStart, ZtPoint& outEnd, const ZtPoint& start,
                          const ZtPoint& end, const ZtPoint& planePoint,
                          const ZtPoint& planeNormal);

// One side of a rectangle. axis 0 is x, 1 is y. With upper 0 the inside is
// coordinate ≥ value, otherwise coordinate ≤ value; the line itself is inside.
struct ZtAxisBoundary
{
    int32_t axis;
    float value;
    int32_t upper;
};

// out = the part of in inside the rectangle in x and y, z interpolated along the edges.
// An empty in leaves out as it was.
void ZtClipPolygonToRect(ZtDArray<ZtPoint>& out, const ZtArray<ZtPoint>& in, float xmin,
                         float xmax, float ymin, float ymax);
// out = the part of in inside the boundary (one pass; out may be in).
void ZtClipPolygonToBoundary(ZtDArray<ZtPoint>& out, const ZtArray<ZtPoint>& in,
                             const ZtAxisBoundary& boundary);
// Every point lies strictly outside the boundary (true for an empty polygon).
bool ZtPolygonOutsideBoundary(const ZtArray<ZtPoint>& polygon, const ZtAxisBoundary& boundary);
// out = the point where the segment from a to b meets the boundary line.
void ZtBoundaryCrossing(ZtPoint& out, const ZtAxisBoundary& boundary, const ZtPoint& a,
                        const ZtPoint& b);

// "XAxis" for 0, "YAxis" for 1, "ZAxis" for any other value; no line end.
std::ostream& operator<<(std::ostream& os, const ZtAxis& axis);

#endif
