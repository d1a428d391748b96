/*
 * Implements quaternion arithmetic and blends rotations, either as quaternions or as matrices. The
 * matrix versions express the turn between keys as a vector, scale or combine such vectors, and
 * apply the result to a reference key. The quadratic and table functions at the end work on plain
 * numbers and share nothing with the rest.
 */
#include "ZtQuaternion.h"

#include <cmath>

#include "ZtMatrix3.h"

float ZtQuaternion::dot(const ZtQuaternion& o) const
{
    return w * o.w + x * o.x + y * o.y + z * o.z;
}

ZtQuaternion ZtQuaternion::scaled(float s) const
{
    return ZtQuaternion(w * s, x * s, y * s, z * s);
}

ZtQuaternion ZtQuaternion::conjugate() const
{
    return ZtQuaternion(w, -x, -y, -z);
}

// Expands q·v·q* to v + 2w(u × v) + 2u × (u × v), which holds for unit length only. A quarter turn
// about z has w = z = 0.7071: (1,0,0) gives t = (0, 1.4142, 0) and the result (0, 1, 0).
ZtPoint ZtQuaternion::rotate(const ZtPoint& v) const
{
    const ZtPoint u(x, y, z);
    ZtPoint t;
    ZtCrossProduct(t, u, v);
    t = 2.0f * t;
    ZtPoint ut;
    ZtCrossProduct(ut, u, t);
    return v + w * t + ut;
}

// Order matters: for unit quaternions, (a·b).rotate(v) equals a.rotate(b.rotate(v)).
ZtQuaternion operator*(const ZtQuaternion& a, const ZtQuaternion& b)
{
    const ZtPoint ua(a.x, a.y, a.z), ub(b.x, b.y, b.z);
    ZtPoint c;
    ZtCrossProduct(c, ua, ub);
    const ZtPoint u = a.w * ub + b.w * ua + c;
    return ZtQuaternion(a.w * b.w - ZtDotProduct(ua, ub), u.x, u.y, u.z);
}

ZtQuaternion operator+(const ZtQuaternion& a, const ZtQuaternion& b)
{
    return ZtQuaternion(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
}

ZtQuaternion operator-(const ZtQuaternion& q)
{
    return ZtQuaternion(-q.w, -q.x, -q.y, -q.z);
}

void ZtQuaternionFromRotation(const ZtMatrix3& m, ZtQuaternion& out)
{
    ZtPoint a;
    ZtEulerFromRotation(a, 1, 2, 3, m);
    float sx, cx, sy, cy, sz, cz;
    ::sincosf(a.x / 2.0f, &sx, &cx);
    ::sincosf(a.y / 2.0f, &sy, &cy);
    ::sincosf(a.z / 2.0f, &sz, &cz);
    const ZtQuaternion qx(cx, sx, 0.0f * sx, 0.0f * sx);
    const ZtQuaternion qy(cy, 0.0f * sy, sy, 0.0f * sy);
    const ZtQuaternion qz(cz, 0.0f * sz, 0.0f * sz, sz);
    out = (qx * qy) * qz;
}

void ZtSlerp(ZtQuaternion& out, const ZtQuaternion& a, const ZtQuaternion& b, float t)
{
    const float d = a.dot(b);
    const float st = std::sqrt(1.0f - d * d);
    const float theta = std::acos(d);
    // If rounding takes |d| above 1, st is NaN, the test fails and a is returned, so the NaN in
    // theta is never used.
    if (st > 0.0f) {
        const float wa = static_cast<float>(
            std::sin(static_cast<double>((1.0f - t) * theta)) / static_cast<double>(st));
        const float wb = static_cast<float>(
            std::sin(static_cast<double>(t * theta)) / static_cast<double>(st));
        out = a.scaled(wa) + b.scaled(wb);
    } else {
        out = a;
    }
}

ZtMatrix3& ZtInterpolateRotation(ZtMatrix3& out, const ZtMatrix3& from, const ZtMatrix3& to, float t)
{
    ZtMatrix3 ft;
    ft.setTranspose(from);
    ZtMatrix3 r;
    // r is the turn that leads from one key to the other: r·from = to, because fromᵀ·from is the
    // identity.
    r.setProduct(to, ft);
    ZtPoint v;
    ZtRotationVector(r, v);
    v = v * t;
    ZtMatrix3 step;
    ZtRotationFromVector(step, v);
    out.setProduct(step, from);
    return out;
}

ZtMatrix3& ZtInterpolateRotation3(ZtMatrix3& out, const ZtMatrix3& k0, const ZtMatrix3& k1,
                                  const ZtMatrix3& k2, float t0, float t1, float t2, float t)
{
    ZtMatrix3 k1t;
    k1t.setTranspose(k1);
    ZtMatrix3 p0, p2;
    p0.setProduct(k0, k1t);
    p2.setProduct(k2, k1t);
    ZtPoint r0, r2;
    ZtRotationVector(p0, r0);
    ZtRotationVector(p2, r2);
    const float b = t0 - t1;
    const float a = t2 - t1;
    const float d = t - t1;
    const float den = b * a * (a - b);
    // These weights are 1 at their own key and 0 at the other two. For times 0, 1, 2 and t = 1.5,
    // den = −2, w0 = −0.125 and w2 = 0.375.
    const float w0 = a * d * (a - d) / den;
    const float w2 = b * d * (d - b) / den;
    ZtMatrix3 step;
    ZtRotationFromVector(step, w0 * r0 + w2 * r2);
    // The copy lets out be the same object as k1.
    const ZtMatrix3 middle(k1);
    out.setProduct(step, middle);
    return out;
}

float ZtQuadraticInterpolate(float t0, float y0, float t1, float y1, float t2, float y2, float t)
{
    // r equals (t0 − t1)(t0 − t2)(t1 − t2), so two equal times make it 0.
    const float r = (t1 * t2 - (t1 + t2 - t0) * t0) * (t1 - t2);
    const float alpha = ((t1 - t2) * y0 + (t2 - t0) * y1 + (t0 - t1) * y2) / r;
    const float beta = ((t2 * t2 - t1 * t1) * y0 + (t0 * t0 - t2 * t2) * y1 + (t1 * t1 - t0 * t0) * y2) / r;
    const float gamma = ((t1 - t2) * t1 * t2 * y0 + t2 * t0 * (t2 - t0) * y1 + t0 * t1 * (t0 - t1) * y2) / r;
    return alpha * t * t + beta * t + gamma;
}

float ZtSampleTableComplement(const float* table, int n, float t)
{
    float x = static_cast<float>(n - 1) * t;
    // Fractions outside 0..1 (or NaN) would index outside the table: hold them at its ends.
    if (!(x >= 0.0f))
        x = 0.0f;
    else if (x > static_cast<float>(n - 1))
        x = static_cast<float>(n - 1);
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    const float a = table[i];
    // The last entry has no successor, so it stands in for its own neighbour. With n = 5 and t =
    // 0.6, x = 2.4 blends table[2] and table[3] as 0.6 and 0.4.
    const float b = i + 1 < n ? table[i + 1] : a;
    return 1.0f - ((1.0f - f) * a + f * b);
}
