// Geometry of points, segments, triangles and planar polygons, and ray intersections.
// Polygons list their vertices in order, the last joined to the first. Arithmetic is
// float unless a function says otherwise. None of the functions report errors:
// degenerate input gives the values stated with each.
#ifndef ZTPOLYGON_H
#define ZTPOLYGON_H

#include "ZtArray.h"
#include "ZtPoint.h"

// Unit normal by Newell's method, pointing to the side from which the vertices run
// counter-clockwise; (0, 0, 0) when the sum has length 0 (one point, collinear points,
// an empty polygon).
ZtPoint ZtPolygonNormal(const ZtArray<ZtPoint>& polygon);

// 1 when (x, y) is inside by the crossing-number rule, else 0 (0 for an empty polygon).
// A point on a bottom or left edge counts as inside, on a top or right edge as outside.
int ZtPointInPolygon2D(const ZtArray<ZtPoint2D>& polygon, float x, float y);

// Writes the eight corners of the box into points 0 to 7 (which must exist): bit 0 of
// the corner number selects max x, bit 1 max y, bit 2 max z.
void ZtSetBoxCorners(ZtArray<ZtPoint>& points, float xmin, float ymin, float zmin, float xmax,
                     float ymax, float zmax);

// The extent of the points per axis, starting from the first point; an empty array
// leaves the six values as they were.
void ZtBoundingBox(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ,
                   const ZtArray<ZtPoint>& points);

// The first three points span a triangle of non-zero area.
bool ZtTriangleHasArea(const ZtArray<ZtPoint>& points);

// The point of the segment from a to b nearest to p (a for a segment of zero length).
ZtPoint ZtNearestPointOnSegment(const ZtPoint& a, const ZtPoint& b, const ZtPoint& p);
ZtPoint2D ZtNearestPointOnSegment2D(const ZtPoint2D& a, const ZtPoint2D& b, const ZtPoint2D& p);

// out = (w0, w1, w2) with point = w0·t0 + w1·t1 + w2·t2 after projecting along the axis
// of the triangle normal's largest component. triangle holds t0, t1, t2 as nine floats.
// Weights may be negative outside the triangle; a triangle without area gives
// non-finite weights.
void ZtTriangleBarycentric(ZtPoint& out, const float point[3], const float triangle[9]);

// t with origin + t·direction on the plane (negative behind the origin); false, t
// untouched, when the direction is parallel to the plane.
bool ZtRayPlaneIntersection(float& t, const ZtPoint& origin, const ZtPoint& direction,
                            const ZtPoint& planePoint, const ZtPoint& planeNormal);

// t of the first hit in front of the origin on the side surface of the cylinder of the
// given radius around the segment from axisStart to axisEnd (the end caps are not
// tested). A grazing ray misses; a hit at t exactly 2.0 is rejected.
bool ZtRayCylinderIntersection(float& t, const ZtPoint& origin, const ZtPoint& direction,
                               const ZtPoint& axisStart, const ZtPoint& axisEnd, float radius);

// Splits the polygon into n − 2 triangles of three vertex indices by clipping convex
// corners, the one with the shortest diagonal first (no test that a corner holds no
// other vertex). Fewer than three points give no triangles. When no convex corner is
// left even after the normal of the remaining vertices is recomputed (collinear
// vertices, for one), it stops: triangles then holds those found so far and the result
// is false.
bool ZtTriangulatePolygon(const ZtArray<ZtPoint>& polygon, ZtArray<ZtArray<int> >& triangles);

// The point of the planar polygon (at least three points, taken as the fan from point 0)
// nearest to point. signedDistance (when not null) receives the distance, positive on
// the side the chosen fan triangle's normal points to; triangle (when not null) its
// vertex indices (0, k − 1, k), or (0, −2, −1) when no fan triangle has area.
ZtPoint ZtPolygonNearestPoint(const ZtArray<ZtPoint>& polygon, const ZtPoint& point,
                              float* signedDistance, int* triangle);

#endif
