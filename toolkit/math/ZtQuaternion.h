// Quaternions (scalar first), spherical interpolation, and the interpolation of rotations
// between two or three keys. Conventions as ZtMatrix3.h: row vectors, v' = v·M.
// Nothing here normalises: rotations are unit quaternions supplied by the caller.
#ifndef ZTQUATERNION_H
#define ZTQUATERNION_H

#include "ZtPoint.h"

class ZtMatrix3;

class ZtQuaternion {
public:
    float w;
    float x;
    float y;
    float z;

    // The identity rotation (1, 0, 0, 0).
    constexpr ZtQuaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    constexpr ZtQuaternion(float qw, float qx, float qy, float qz) : w(qw), x(qx), y(qy), z(qz) {}

    // w·w' + x·x' + y·y' + z·z'
    float dot(const ZtQuaternion& other) const;
    // All four components times s.
    ZtQuaternion scaled(float s) const;
    // (w, -x, -y, -z)
    ZtQuaternion conjugate() const;
    // v turned by this unit quaternion: the same turn as v·M for the matrix of the quaternion.
    ZtPoint rotate(const ZtPoint& v) const;
};

// Hamilton product: w = wa·wb − ua·ub, u = wa·ub + wb·ua + ua × ub.
ZtQuaternion operator*(const ZtQuaternion& a, const ZtQuaternion& b);
ZtQuaternion operator+(const ZtQuaternion& a, const ZtQuaternion& b);
ZtQuaternion operator-(const ZtQuaternion& q);

// Quaternion of the rotation M, built from its X Y Z Euler angles; the sign of w is as it
// comes out.
void ZtQuaternionFromRotation(const ZtMatrix3& m, ZtQuaternion& out);

// Spherical interpolation from a (t = 0) to b (t = 1) as the inputs are given: no turn
// towards the shorter arc. Gives a when the two are parallel or antiparallel.
void ZtSlerp(ZtQuaternion& out, const ZtQuaternion& a, const ZtQuaternion& b, float t);

// Rotation a fraction t of the way from one rotation to another (from at 0, to at 1).
// Returns out.
ZtMatrix3& ZtInterpolateRotation(ZtMatrix3& out, const ZtMatrix3& from, const ZtMatrix3& to, float t);
// Rotation at time t of the quadratic through three keys at times t0, t1, t2 (all different).
// Returns out.
ZtMatrix3& ZtInterpolateRotation3(ZtMatrix3& out, const ZtMatrix3& k0, const ZtMatrix3& k1,
                                  const ZtMatrix3& k2, float t0, float t1, float t2, float t);
// Value at t of the quadratic through (t0, y0), (t1, y1), (t2, y2); the times must differ.
float ZtQuadraticInterpolate(float t0, float y0, float t1, float y1, float t2, float y2, float t);
// 1 − (linear sample of the table of n values at fraction t from 0 to 1); n > 0, t >= 0.
float ZtSampleTableComplement(const float* table, int n, float t);

#endif
