/*
 * Evaluates rational B-spline surfaces, samples them on a regular parameter grid with normals, and
 * passes the grid on as triangles. Evaluation finds the knot span of each parameter, computes the
 * basis functions that are non-zero there, and sums the control points they weight. Control points
 * are homogeneous: x, y and z are summed as stored and divided by the summed w, so they must
 * already be multiplied by their weight. A curve takes the same path as a surface of order 1 in v.
 * Knot vectors are malloc blocks owned through raw pointers, so they are released with free.
 */
#include "ZtNurbs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------------------
// Vectors

double ZtVector3d::squaredLength() const { return x * x + y * y + z * z; }

double ZtVector3d::length() const { return std::sqrt(squaredLength()); }

void ZtVector3d::negate()
{
    x = -x;
    y = -y;
    z = -z;
}

// Returns the length from before the division, so (3, 0, 4) becomes (0.6, 0, 0.8) and gives 5. A
// zero vector is left alone and gives 0.
double ZtVector3d::normalize()
{
    double len = length();
    if (len != 0.0) {
        x /= len;
        y /= len;
        z /= len;
    }
    return len;
}

// A zero vector has no direction and stays zero; a negative len reverses the vector.
void ZtVector3d::setLength(double len)
{
    double old = length();
    if (old != 0.0) {
        double f = len / old;
        x *= f;
        y *= f;
        z *= f;
    }
}

void ZtVector3d::add(const ZtVector3d& b, ZtVector3d& out) const
{
    out.x = x + b.x;
    out.y = y + b.y;
    out.z = z + b.z;
}

void ZtVector3d::subtract(const ZtVector3d& b, ZtVector3d& out) const
{
    out.x = x - b.x;
    out.y = y - b.y;
    out.z = z - b.z;
}

void ZtVector3d::multiply(const ZtVector3d& b, ZtVector3d& out) const
{
    out.x = x * b.x;
    out.y = y * b.y;
    out.z = z * b.z;
}

double ZtVector3d::dot(const ZtVector3d& b) const { return x * b.x + y * b.y + z * b.z; }

// The results are held in locals first because out may be this vector or b; writing out.x directly
// would spoil the x still needed for the other two components.
void ZtVector3d::cross(const ZtVector3d& b, ZtVector3d& out) const
{
    double cx = y * b.z - z * b.y;
    double cy = z * b.x - x * b.z;
    double cz = x * b.y - y * b.x;
    out.x = cx;
    out.y = cy;
    out.z = cz;
}

void ZtVector3d::lerp(const ZtVector3d& b, ZtVector3d& out, double a) const
{
    out.x = x + (b.x - x) * a;
    out.y = y + (b.y - y) * a;
    out.z = z + (b.z - z) * a;
}

double ZtVector3d::distance(const ZtVector3d& b) const
{
    ZtVector3d d;
    subtract(b, d);
    return d.length();
}

// The block comes from malloc, so the caller releases it with free, not delete. Returns null when
// memory runs out, unlike the knot allocation below, which ends the process.
ZtVector3d* ZtNewVector3d(double x, double y, double z)
{
    ZtVector3d* v = static_cast<ZtVector3d*>(std::malloc(sizeof(ZtVector3d)));
    if (v) {
        v->x = x;
        v->y = y;
        v->z = z;
    }
    return v;
}

ZtVector3d* ZtDuplicateVector3d(const ZtVector3d& v)
{
    return ZtNewVector3d(v.x, v.y, v.z);
}

void ZtCombineXZ(const ZtVector3d& p, const ZtVector3d& q, ZtVector2d& result, double a, double b)
{
    result.x = a * p.x + b * q.x;
    result.y = a * p.z + b * q.z;
}

// ---------------------------------------------------------------------------------------
// Knots and basis functions

namespace {

double* allocateKnots(long count)
{
    // At least one value is requested, since malloc(0) may return null and would look like
    // exhausted memory.
    std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 1;
    double* knots = static_cast<double*>(std::malloc(n * sizeof(double)));
    if (!knots) {
        std::fputs("Ran out of memory\n", stderr);
        std::exit(-1);
    }
    return knots;
}

// Replaces an owned knot vector by the given one, or by a new one of count values.
void takeKnots(double*& owned, double* given, long count)
{
    double* knots = given ? given : allocateKnots(count);
    // A given vector that is already the owned one must survive. The given block is owned from
    // here on and is later passed to free, so it has to come from malloc.
    if (owned && owned != knots)
        std::free(owned);
    owned = knots;
}

double* copyKnots(const double* from, long count)
{
    double* knots = allocateKnots(count);
    if (from && count > 0)
        std::memcpy(knots, from, static_cast<std::size_t>(count) * sizeof(double));
    return knots;
}

} // namespace

// Returns the span s with t[s] <= x < t[s + 1], kept between order - 1 and last. With knots 0 0 0
// 1 2 2 2, order 3 and last 3, x = 0.5 gives 2, x = 1.5 gives 3, and the end value 2 gives 3.
long ZtFindKnotSpan(const double* t, long last, long order, double x)
{
    // Also for x beyond the range's end and NaN, so that no span past the knots is used.
    if (!(x < t[last + 1]))
        return last;
    // Within the range this finds what a search down from the last knot finds; below
    // the range it stops at the first span.
    long span = last;
    while (span > order - 1 && x < t[span])
        --span;
    return span;
}

// Fills out[j] with the order-k basis function of control point s - j, raising the order in place
// from 1 to k. With knots 0 0 1 1, s = 1, k = 2 and x = 0.25, out becomes 0.25, 0.75. Since a + b
// is 1 at each step, the values keep summing to 1, up to rounding.
void ZtBSplineBasis(long s, const double* t, long k, double* out, double x)
{
    out[0] = 1.0;
    for (long i = 2; i <= k; ++i) {
        out[i - 1] = 0.0;
        // Runs downwards because out[m - 1] must still hold the lower-order value when it is read.
        for (long m = i - 1; m >= 1; --m) {
            long g = s + 1 - m;
            double a = 0.0;
            double b = 1.0;
            // For s below k - 2 the index would fall before the first knot; the whole lower value
            // then goes to out[m]. Otherwise the divisor spans at least t[s] to t[s + 1], so it is
            // non-zero whenever that span is not empty.
            if (g >= 0) {
                a = (x - t[g]) / (t[g + i - 1] - t[g]);
                b = 1.0 - a;
            }
            double lower = out[m - 1];
            out[m] = b * lower + out[m];
            out[m - 1] = a * lower;
        }
    }
}

// Differences the basis of order k - 1, in the same reversed layout. The factor d scales the
// result to a derivative per knot span rather than per unit of x: with knots 0 0 2 2, s = 1 and k
// = 2 the values are 1 and -1, not 0.5 and -0.5.
void ZtBSplineBasisDerivatives(long s, const double* t, long k, double* out, double x)
{
    ZtBSplineBasis(s, t, k - 1, out, x);
    // For order 1 this also clears the 1 just written to out[0], as a constant has derivative
    // zero.
    out[k - 1] = 0.0;
    double d = t[s + 1] - t[s];
    for (long i = s - k + 1; i <= s - 1; ++i) {
        long m = s - i;
        double e = out[m - 1];
        double f = static_cast<double>(k - 1) * d / (t[i + k] - t[i + 1]);
        out[m - 1] = f * e;
        out[m] = out[m] - f * e;
    }
}

// ---------------------------------------------------------------------------------------
// Surfaces and curves

void ZtNurbsSurface::allocate(double* uk, double* vk)
{
    // Counts and orders must be set before this call, since they size the knot vectors and the
    // net. Without a given vector the new knots are uninitialised.
    takeKnots(uKnots, uk, uCount + uOrder);
    takeKnots(vKnots, vk, vCount + vOrder);
    // The net is indexed by v first and u second, as evaluate reads it.
    rows.resize(static_cast<int>(vCount));
    for (int r = 0; r < rows.count(); ++r)
        rows[r].resize(static_cast<int>(uCount));
}

void ZtNurbsSurface::freeKnots()
{
    std::free(uKnots);
    std::free(vKnots);
    // Clearing the pointers makes a second call harmless, since free accepts null.
    uKnots = nullptr;
    vKnots = nullptr;
}

void ZtNurbsCurve::allocate(double* k)
{
    takeKnots(knots, k, count + order);
    points.resize(static_cast<int>(count));
}

void ZtNurbsCurve::freeKnots()
{
    std::free(knots);
    knots = nullptr;
}

void ZtCopyNurbsSurface(const ZtNurbsSurface& from, ZtNurbsSurface& to)
{
    // Copying onto itself would otherwise free the source knots before they are read.
    if (&from == &to)
        return;
    to.freeKnots();
    to.uCount = from.uCount;
    to.vCount = from.vCount;
    to.uOrder = from.uOrder;
    to.vOrder = from.vOrder;
    to.uKnots = copyKnots(from.uKnots, from.uCount + from.uOrder);
    to.vKnots = copyKnots(from.vKnots, from.vCount + from.vOrder);
    to.rows = from.rows;
}

void ZtNurbsSurface::evaluate(ZtSurfSample& sample, ZtVector3d* du, ZtVector3d* dv, double u,
                              double v) const
{
    long su = ZtFindKnotSpan(uKnots, uCount - 1, uOrder, u);
    long sv = ZtFindKnotSpan(vKnots, vCount - 1, vOrder, v);
    std::vector<double> Nu(static_cast<std::size_t>(uOrder));
    std::vector<double> Nv(static_cast<std::size_t>(vOrder));
    std::vector<double> Du(du ? static_cast<std::size_t>(uOrder) : 0);
    std::vector<double> Dv(dv ? static_cast<std::size_t>(vOrder) : 0);
    ZtBSplineBasis(su, uKnots, uOrder, Nu.data(), u);
    ZtBSplineBasis(sv, vKnots, vOrder, Nv.data(), v);
    if (du)
        ZtBSplineBasisDerivatives(su, uKnots, uOrder, Du.data(), u);
    if (dv)
        ZtBSplineBasisDerivatives(sv, vKnots, vOrder, Dv.data(), v);

    double X = 0, Y = 0, Z = 0, W = 0;
    double Xu = 0, Yu = 0, Zu = 0, Wu = 0;
    double Xv = 0, Yv = 0, Zv = 0, Wv = 0;
    // Just vOrder by uOrder control points have influence here, 16 for a bicubic surface. The
    // basis arrays run backwards from the span, hence the indices sv - r and su - q.
    for (long r = sv - vOrder + 1; r <= sv; ++r) {
        const ZtDArray<Point4>& row = rows[static_cast<int>(r)];
        double nv = Nv[static_cast<std::size_t>(sv - r)];
        for (long q = su - uOrder + 1; q <= su; ++q) {
            const Point4& P = row[static_cast<int>(q)];
            double nu = Nu[static_cast<std::size_t>(su - q)];
            double B = nv * nu;
            X += B * P.x;
            Y += B * P.y;
            Z += B * P.z;
            W += B * P.w;
            if (du) {
                double Bu = nv * Du[static_cast<std::size_t>(su - q)];
                Xu += Bu * P.x;
                Yu += Bu * P.y;
                Zu += Bu * P.z;
                Wu += Bu * P.w;
            }
            if (dv) {
                double Bv = Dv[static_cast<std::size_t>(sv - r)] * nu;
                Xv += Bv * P.x;
                Yv += Bv * P.y;
                Zv += Bv * P.z;
                Wv += Bv * P.w;
            }
        }
    }

    sample.x = X / W;
    sample.y = Y / W;
    sample.z = Z / W;
    double W2 = W * W;
    if (du) {
        // Quotient rule for X / W: with X = 6, W = 2, Xu = 4 and Wu = 1 the result is (8 - 6) / 4
        // = 0.5.
        du->x = (Xu * W - Wu * X) / W2;
        du->y = (Yu * W - Wu * Y) / W2;
        du->z = (Zu * W - Wu * Z) / W2;
    }
    if (dv) {
        dv->x = (Xv * W - Wv * X) / W2;
        dv->y = (Yv * W - Wv * Y) / W2;
        dv->z = (Zv * W - Wv * Z) / W2;
    }
}

// ---------------------------------------------------------------------------------------
// Sampling

ZtSurfSampleGrid::ZtSurfSampleGrid(const ZtNurbsSurface& surface, long n) : resolution(n)
{
    build(surface);
}

void ZtSurfSampleGrid::build(const ZtNurbsSurface& surface)
{
    const long n = resolution;
    if (n < 1) {
        // The parameter steps would divide by 0.
        samples.resize(0);
        return;
    }
    samples.resize(static_cast<int>((n + 1) * (n + 1)));
    // The valid range runs from knot order - 1 to knot count; for order 4, four points and knots 0
    // 0 0 0 1 1 1 1 that is 0 to 1.
    const double ua = surface.uKnots[surface.uOrder - 1];
    const double ub = surface.uKnots[surface.uCount];
    const double va = surface.vKnots[surface.vOrder - 1];
    const double vb = surface.vKnots[surface.vCount];
    const double dn = static_cast<double>(n);
    for (long i = 0; i <= n; ++i) {
        double v = va + (vb - va) * static_cast<double>(i) / dn;
        for (long j = 0; j <= n; ++j) {
            double u = ua + (ub - ua) * static_cast<double>(j) / dn;
            // One row of n + 1 samples per v value: for n = 20, i = 2 and j = 3 the index is 45.
            ZtSurfSample& sample = samples[static_cast<int>(j + i * (n + 1))];
            ZtVector3d du, dv, normal;
            surface.evaluate(sample, &du, &dv, u, v);
            du.cross(dv, normal);
            double len = normal.length();
            // The partial derivatives can be zero or parallel, for example where an edge collapses
            // to a point; a zero normal then replaces a division by zero.
            if (len != 0.0) {
                normal.x /= len;
                normal.y /= len;
                normal.z /= len;
            } else {
                normal.x = normal.y = normal.z = 0.0;
            }
            sample.nx = normal.x;
            sample.ny = normal.y;
            sample.nz = normal.z;
            sample.normalLength = len;
            sample.u = u;
            sample.v = v;
        }
    }
}

// Wraps the curve as a one-row surface whose single v basis function is 1, so the n + 1 grid rows
// all repeat the same curve points. The v derivative is zero, and with it the normals and
// normalLength.
void ZtSampleNurbsCurve(ZtCurveSamples& out, const ZtNurbsCurve& curve, unsigned long n)
{
    ZtNurbsSurface surface;
    surface.uOrder = curve.order;
    surface.uCount = curve.count;
    surface.vOrder = 1;
    surface.vCount = 1;
    surface.uKnots = copyKnots(curve.knots, curve.count + curve.order);
    surface.vKnots = allocateKnots(2);
    surface.vKnots[0] = 0.0;
    surface.vKnots[1] = 1.0;
    surface.rows.resize(1);
    surface.rows[0] = curve.points;

    out.resolution = static_cast<long>(n);
    // Replaces an earlier result, so out.grid must be null or a grid created with new.
    delete out.grid;
    out.grid = new ZtSurfSampleGrid(surface, out.resolution);
}

// Calls triangle 800 times, twice for each of 20 by 20 cells. The samples belong to the local
// grid, so the callback must copy whatever it keeps.
void ZtTriangulateNurbsSurface(const ZtNurbsSurface& surface,
                               void (*triangle)(const ZtSurfSample&, const ZtSurfSample&,
                                                const ZtSurfSample&))
{
    const long n = 20;
    ZtSurfSampleGrid grid(surface, n);
    auto S = [&](long a, long b) -> const ZtSurfSample& {
        return grid.samples[static_cast<int>(b + a * (n + 1))];
    };
    for (long a = 0; a < n; ++a)
        for (long b = 0; b < n; ++b) {
            // Both triangles share the diagonal from S(a, b) to S(a + 1, b + 1). As a steps along
            // v and b along u, their corners run counter-clockwise in the u, v plane, which agrees
            // with the du x dv normals.
            triangle(S(a, b), S(a + 1, b + 1), S(a + 1, b));
            triangle(S(a, b), S(a, b + 1), S(a + 1, b + 1));
        }
}
