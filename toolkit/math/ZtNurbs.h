// Rational B-spline curves and surfaces in double precision, their sampling into grids
// of points with normals, and the small double-precision vectors the sampling uses.
#ifndef ZTNURBS_H
#define ZTNURBS_H

#include "ZtArray.h"

struct ZtSurfSample;

// A homogeneous control point: the Euclidean point is (x/w, y/w, z/w), so a weighted
// point is stored premultiplied by its weight.
struct Point4
{
    double x;
    double y;
    double z;
    double w;
};

struct ZtVector2d
{
    double x;
    double y;
};

struct ZtVector3d
{
    double x;
    double y;
    double z;

    double squaredLength() const;
    double length() const;
    void negate();
    // Divides by the length when it is not 0; returns the length.
    double normalize();
    // Scales to the given length when the length is not 0.
    void setLength(double len);
    // out = this + b
    void add(const ZtVector3d& b, ZtVector3d& out) const;
    // out = this − b
    void subtract(const ZtVector3d& b, ZtVector3d& out) const;
    // out = this · b component by component
    void multiply(const ZtVector3d& b, ZtVector3d& out) const;
    double dot(const ZtVector3d& b) const;
    // out = this × b (out may be this or b)
    void cross(const ZtVector3d& b, ZtVector3d& out) const;
    // out = this + (b − this)·a
    void lerp(const ZtVector3d& b, ZtVector3d& out, double a) const;
    double distance(const ZtVector3d& b) const;
};

// Vectors from malloc, released with free by the caller; null when malloc fails.
ZtVector3d* ZtNewVector3d(double x, double y, double z);
ZtVector3d* ZtDuplicateVector3d(const ZtVector3d& v);
// result = (a·p.x + b·q.x, a·p.z + b·q.z)
void ZtCombineXZ(const ZtVector3d& p, const ZtVector3d& q, ZtVector2d& result, double a, double b);

// A tensor-product surface: vCount rows of uCount control points. The knot vectors hold
// count + order values each and are owned (malloc'd); the parameter range is
// [uKnots[uOrder − 1], uKnots[uCount]] in u, likewise in v.
class ZtNurbsSurface
{
public:
    long uCount;
    long vCount;
    long uOrder;
    long vOrder;
    double* uKnots;
    double* vKnots;
    ZtDArray<ZtDArray<Point4> > rows;

    ZtNurbsSurface() : uCount(0), vCount(0), uOrder(0), vOrder(0), uKnots(nullptr), vKnots(nullptr) {}
    ~ZtNurbsSurface() { freeKnots(); }
    ZtNurbsSurface(const ZtNurbsSurface&) = delete;             // see ZtCopyNurbsSurface
    ZtNurbsSurface& operator=(const ZtNurbsSurface&) = delete;

    // Takes the given knot vectors (malloc'd; ownership passes to the surface) or, for a
    // null pointer, allocates count + order doubles; then sizes the rows to vCount rows of
    // uCount points. A knot vector that cannot be allocated writes "Ran out of memory\n"
    // to standard error and ends the process with status -1. A knot vector the surface
    // already owns is freed when it is replaced.
    void allocate(double* uk, double* vk);
    void freeKnots();

    // The point at (u, v) into the sample's first three values and, for non-null
    // pointers, the partial derivatives, which carry the span width of the basis
    // derivatives. Parameters outside the range extrapolate from the nearest span.
    void evaluate(ZtSurfSample& sample, ZtVector3d* du, ZtVector3d* dv, double u, double v) const;
};

// A curve: count control points of the given order and count + order owned knots.
class ZtNurbsCurve
{
public:
    long order;
    long count;
    double* knots;
    ZtDArray<Point4> points;

    ZtNurbsCurve() : order(0), count(0), knots(nullptr) {}
    ~ZtNurbsCurve() { freeKnots(); }
    ZtNurbsCurve(const ZtNurbsCurve&) = delete;
    ZtNurbsCurve& operator=(const ZtNurbsCurve&) = delete;

    // As ZtNurbsSurface::allocate: the given or a new knot vector, then count points.
    void allocate(double* k);
    void freeKnots();
};

// Makes "to" a deep copy of "from" (counts, orders, new knot vectors, control points).
void ZtCopyNurbsSurface(const ZtNurbsSurface& from, ZtNurbsSurface& to);

// The knot span of t for knots of count + order values (last = count − 1): the highest
// index whose knot is not above t, last at the range's end. Parameters outside the range
// (or NaN) give the nearest span, order − 1 or last.
long ZtFindKnotSpan(const double* knots, long last, long order, double t);
// The order non-zero basis values at t: out[m] is the function of index span − m.
// knots[span] < knots[span + 1] must hold.
void ZtBSplineBasis(long span, const double* knots, long order, double* out, double t);
// Their derivatives times the span width knots[span + 1] − knots[span], same layout.
void ZtBSplineBasisDerivatives(long span, const double* knots, long order, double* out, double t);

// One sample: point, unit normal (0 when the cross product of the partial derivatives has
// length 0), that length, and the parameters.
struct ZtSurfSample
{
    double x;
    double y;
    double z;
    double nx;
    double ny;
    double nz;
    double normalLength;
    double u;
    double v;
};

// (n + 1)² samples on a regular grid of the parameter range; the sample at u step j and
// v step i at index j + i·(n + 1).
class ZtSurfSampleGrid
{
public:
    long resolution;
    ZtDArray<ZtSurfSample> samples;

    ZtSurfSampleGrid() : resolution(0) {}
    // Builds the grid at resolution n. A resolution below 1 gives no samples.
    ZtSurfSampleGrid(const ZtNurbsSurface& surface, long n);
    void build(const ZtNurbsSurface& surface);
};

// A sampled curve: the resolution and the grid, absent (null) until sampled; owns the grid.
class ZtCurveSamples
{
public:
    long resolution;
    ZtSurfSampleGrid* grid;

    ZtCurveSamples() : resolution(0), grid(nullptr) {}
    ~ZtCurveSamples() { delete grid; }
    ZtCurveSamples(const ZtCurveSamples&) = delete;
    ZtCurveSamples& operator=(const ZtCurveSamples&) = delete;
};

// Samples the curve as a one-row surface at the given resolution: n + 1 identical rows of
// n + 1 points, normals and normal lengths 0. A previous grid is replaced.
void ZtSampleNurbsCurve(ZtCurveSamples& out, const ZtNurbsCurve& curve, unsigned long n);

// Samples the surface at resolution 20 and passes two triangles per grid cell:
// (S(a,b), S(a+1,b+1), S(a+1,b)) and (S(a,b), S(a,b+1), S(a+1,b+1)).
void ZtTriangulateNurbsSurface(const ZtNurbsSurface& surface,
                               void (*triangle)(const ZtSurfSample&, const ZtSurfSample&,
                                                const ZtSurfSample&));

#endif
