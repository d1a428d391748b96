/*
 * Implements 3x3 matrix arithmetic and the passage between rotation matrices, Euler angles,
 * quaternions and rotation vectors. Points are row vectors, so row n is the image of axis n and in
 * a product the left factor acts first; the signs in the rotation builders rest on this. Euler
 * angles are stored by axis, while a separate order tells the sequence of the turns. Extraction
 * yields one of several equivalent triples, and the continuity filter then picks the one that
 * follows a previous triple. The filter's default mode is a global variable, on which
 * keepRotationAbout depends as well.
 */
#include "ZtMatrix3.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "ZtArray.h"
#include "ZtFatal.h"
#include "ZtQuaternion.h"
#include "ZtStr.h"

// Relies on the default constructor giving the identity, as do elementaryRotation, setFromEuler
// and orthonormalizeBySeries.
const ZtMatrix3 ZtIdentityMatrix3;

namespace {

const float kPi = 3.1415927f;
const float kHalfPi = 1.5707964f;
const float kTwoPi = 6.2831855f;
const double kTwoPiD = 6.283185307179586;
// Just above the sine of 45 degrees. Once the middle angle's sine (its cosine for a repeated
// order) reaches this size, ZtEulerFromRotation finds the outer angles through their sum or
// difference.
const double kPoleThreshold = 0.70711;

// 0 takes the nearest triple, 1 decides by the side of the middle angle; with other values
// filterInPosition copies the current triple unchanged.
int gEulerFilterMode = 1;

void sinCos(float a, float& s, float& c)
{
    ::sincosf(a, &s, &c);
}

// Two-argument arctangent in double on float values, rounded to float.
float atan2d(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// Elementary rotation about axis number 1 (X), 2 (Y) or 3 (Z); other numbers give the identity.
ZtMatrix3 elementaryRotation(int axis, float a)
{
    float s, c;
    sinCos(a, s, c);
    switch (axis) {
    case 1:
        // With row vectors, row (0, c, s) means that a positive angle about X turns Y towards Z.
        // The other two axes follow cyclically: Z towards X, and X towards Y.
        return ZtMatrix3(ZtPoint(1, 0, 0), ZtPoint(0, c, s), ZtPoint(0, -s, c));
    case 2:
        return ZtMatrix3(ZtPoint(c, 0, -s), ZtPoint(0, 1, 0), ZtPoint(s, 0, c));
    case 3:
        return ZtMatrix3(ZtPoint(c, s, 0), ZtPoint(-s, c, 0), ZtPoint(0, 0, 1));
    default:
        return ZtMatrix3();
    }
}

bool validAxis(int a)
{
    return a >= 1 && a <= 3;
}

// Three axis numbers, the second differing from the first and the third.
bool validOrder(int first, int second, int third)
{
    return validAxis(first) && validAxis(second) && validAxis(third) && second != first &&
           second != third;
}

bool validOrder(const int order[3])
{
    return validOrder(order[0], order[1], order[2]);
}

// True when the second axis follows the first cyclically: 1 then 2, 2 then 3, 3 then 1. So 3, 1, 2
// is even and 1, 3, 2 is odd.
bool evenParity(int first, int second)
{
    return second == (first % 3) + 1;
}

// The order in an array of at least three; false when it is shorter.
bool orderFromArray(const ZtArray<int>& order, int out[3])
{
    if (order.count() < 3)
        return false;
    out[0] = order[0];
    out[1] = order[1];
    out[2] = order[2];
    return true;
}

float rowLength(const ZtPoint& r)
{
    return r.length();
}

// Determinant of the 2x2 minor of m without row r and column c.
float minor2(const ZtMatrix3& m, int r, int c)
{
    int r0 = r == 0 ? 1 : 0;
    int r1 = r == 2 ? 1 : 2;
    int c0 = c == 0 ? 1 : 0;
    int c1 = c == 2 ? 1 : 2;
    return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
}

// a > reference + half turn: whole turns off; stops when a step no longer changes a
// (infinite or very large values), so that no input can hang the loop.
float wrapNear(float reference, float a)
{
    // With reference 3 and a = -3, the second loop adds one turn and returns about 3.283, which is
    // 0.283 away instead of 6. A NaN fails both comparisons and comes back as it is.
    while (a > reference + kPi) {
        float next = a - kTwoPi;
        if (next == a)
            break;
        a = next;
    }
    while (a < reference - kPi) {
        float next = a + kTwoPi;
        if (next == a)
            break;
        a = next;
    }
    return a;
}

// b moved by whole turns nearest to p, a half turn rounding upwards.
float nearestTurn(float p, float b)
{
    // Finds the number of turns by division, where wrapNear steps. For p = 3 and b = -3, q is
    // about 0.955, k becomes 1 and the result is about 3.283.
    float q = static_cast<float>(static_cast<double>(p - b) / kTwoPiD);
    float k = std::floor(q + 0.5f);
    return static_cast<float>(static_cast<double>(b) + static_cast<double>(k) * kTwoPiD);
}

// The equivalent triple of the other branch of the middle angle.
void alternativeTriple(float alt[3], const float cur[3], bool repeatedOrder)
{
    // Half a turn on both outer angles together with the mirrored middle angle gives the same
    // rotation. For three different axes (0, 1, 0) becomes about (3.14, 2.14, 3.14).
    alt[0] = cur[0] + kPi;
    alt[1] = repeatedOrder ? -cur[1] : kPi - cur[1];
    alt[2] = cur[2] + kPi;
}

// Works on triples in order of rotation, not by axis; the middle element must be the angle of the
// second turn.
void filterInPosition(float out[3], const float prev[3], const float cur[3], int mode,
                      bool repeatedOrder)
{
    if (mode == 0) {
        ZtNearestEulerTriple(out, prev, cur, repeatedOrder);
    } else if (mode == 1) {
        ZtFlipEulerTriple(out, prev, cur, repeatedOrder);
    } else {
        out[0] = cur[0];
        out[1] = cur[1];
        out[2] = cur[2];
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction and arithmetic

ZtMatrix3::ZtMatrix3(const ZtQuaternion& q)
{
    set(q);
}

void ZtMatrix3::set(const ZtMatrix3& other)
{
    rows[0] = other.rows[0];
    rows[1] = other.rows[1];
    rows[2] = other.rows[2];
}

// Expects a unit quaternion, as the diagonal is built from 1 minus doubled squares. A quarter turn
// about Z, w = z = 0.7071, gives zz2 = 1 and the rows (0, 1, 0), (-1, 0, 0) and (0, 0, 1).
void ZtMatrix3::set(const ZtQuaternion& q)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    const float xx2 = (x + x) * x;
    const float yy2 = (y + y) * y;
    const float zz2 = (z + z) * z;
    rows[0][0] = 1.0f - yy2 - zz2;
    rows[1][1] = 1.0f - zz2 - xx2;
    rows[2][2] = 1.0f - xx2 - yy2;
    rows[0][1] = 2.0f * (x * y + w * z);
    rows[1][0] = 2.0f * (x * y - w * z);
    rows[1][2] = 2.0f * (y * z + w * x);
    rows[2][1] = 2.0f * (y * z - w * x);
    rows[2][0] = 2.0f * (z * x + y * w);
    rows[0][2] = 2.0f * (z * x - y * w);
}

void ZtMatrix3::setIdentity(float d)
{
    rows[0].set(d, 0, 0);
    rows[1].set(0, d, 0);
    rows[2].set(0, 0, d);
}

ZtMatrix3& ZtMatrix3::makeIdentity(float d)
{
    setIdentity(d);
    return *this;
}

// Leaves the six entries off the diagonal as they are, whereas setIdentity clears them.
void ZtMatrix3::setDiagonal(float d)
{
    rows[0][0] = d;
    rows[1][1] = d;
    rows[2][2] = d;
}

void ZtMatrix3::setTranspose(const ZtMatrix3& src)
{
    // The copy lets src be this matrix; otherwise entries already overwritten would be read again.
    const ZtMatrix3 s(src);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = s[j][i];
}

ZtMatrix3& ZtMatrix3::transpose()
{
    float t = rows[0][1]; rows[0][1] = rows[1][0]; rows[1][0] = t;
    t = rows[0][2]; rows[0][2] = rows[2][0]; rows[2][0] = t;
    t = rows[1][2]; rows[1][2] = rows[2][1]; rows[2][1] = t;
    return *this;
}

// The result grows in a matrix of its own, so either factor may be this matrix, as the calls in
// setFromEuler and orthonormalizeBySeries need. For a row vector a acts before b.
void ZtMatrix3::setProduct(const ZtMatrix3& a, const ZtMatrix3& b)
{
    ZtMatrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    set(r);
}

// Each entry depends only on the entry at the same place, so src may be this matrix. The sums and
// differences below work the same way.
void ZtMatrix3::setScaled(const ZtMatrix3& src, float s)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = src[i][j] * s;
}

ZtMatrix3& ZtMatrix3::operator*=(float s)
{
    setScaled(*this, s);
    return *this;
}

void ZtMatrix3::setSum(const ZtMatrix3& a, const ZtMatrix3& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = a[i][j] + b[i][j];
}

void ZtMatrix3::setSum(const ZtMatrix3& src, float s)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = src[i][j] + s;
}

ZtMatrix3& ZtMatrix3::operator+=(const ZtMatrix3& other)
{
    setSum(*this, other);
    return *this;
}

void ZtMatrix3::setDifference(const ZtMatrix3& a, const ZtMatrix3& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = a[i][j] - b[i][j];
}

void ZtMatrix3::setDifference(const ZtMatrix3& src, float s)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = src[i][j] - s;
}

float ZtMatrix3::determinant() const
{
    const ZtMatrix3& m = *this;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) +
           m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Row n of the inverse is the cross product of the other two columns divided by the determinant.
// The columns are copied first, so src may be this matrix. A determinant of 0 is not caught and
// leaves infinities or NaNs.
void ZtMatrix3::setInverse(const ZtMatrix3& src)
{
    const float d = src.determinant();
    ZtPoint c0(src[0][0], src[1][0], src[2][0]);
    ZtPoint c1(src[0][1], src[1][1], src[2][1]);
    ZtPoint c2(src[0][2], src[1][2], src[2][2]);
    ZtPoint r0, r1, r2;
    ZtCrossProduct(r0, c1, c2);
    ZtCrossProduct(r1, c2, c0);
    ZtCrossProduct(r2, c0, c1);
    rows[0].set(r0.x / d, r0.y / d, r0.z / d);
    rows[1].set(r1.x / d, r1.y / d, r1.z / d);
    rows[2].set(r2.x / d, r2.y / d, r2.z / d);
}

// Valid only for rows at right angles to each other; their lengths may differ. The unit rows are
// transposed and each column is then divided by the length of the row it came from: diagonal 2, 4,
// 5 becomes 0.5, 0.25, 0.2. A zero row divides by 0.
void ZtMatrix3::setOrthogonalInverse(const ZtMatrix3& src)
{
    const float d0 = rowLength(src[0]);
    const float d1 = rowLength(src[1]);
    const float d2 = rowLength(src[2]);
    ZtMatrix3 m(src);
    m[0] = ZtPoint(m[0].x / d0, m[0].y / d0, m[0].z / d0);
    m[1] = ZtPoint(m[1].x / d1, m[1].y / d1, m[1].z / d1);
    m[2] = ZtPoint(m[2].x / d2, m[2].y / d2, m[2].z / d2);
    m.transpose();
    m.postScale(1.0f / d0, 1.0f / d1, 1.0f / d2);
    set(m);
}

void ZtMatrix3::orthogonalInvert()
{
    setOrthogonalInverse(*this);
}

// ---------------------------------------------------------------------------------------
// Tests

bool operator==(const ZtMatrix3& a, const ZtMatrix3& b)
{
    // Written as a negated equality so that a NaN on either side makes the matrices unequal, even
    // when a matrix is compared with itself.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(a[i][j] == b[i][j]))
                return false;
    return true;
}

// The tolerance is absolute and holds for each entry by itself, whatever the size of the numbers.
// The negated comparison makes a NaN count as not close.
bool ZtMatrix3::isClose(const ZtMatrix3& other) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(rows[i][j] - other[i][j]) <= 1e-4f))
                return false;
    return true;
}

// Looks for NaN only; infinite entries pass.
bool ZtMatrix3::isValid() const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::isnan(rows[i][j]))
                return false;
    return true;
}

// Expands along the third row, where determinant() uses the first, so rounding may differ close to
// 0. Zero and NaN give false.
bool ZtMatrix3::hasPositiveDeterminant() const
{
    const ZtMatrix3& m = *this;
    return (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * m[2][2] +
               (m[0][1] * m[1][2] - m[1][1] * m[0][2]) * m[2][0] +
               (m[1][0] * m[0][2] - m[1][2] * m[0][0]) * m[2][1] >
           0.0f;
}

// Rows are brought to unit length first, so scale has no influence on the tolerance. A zero row
// turns into NaNs, which fail the comparisons and give false.
bool ZtMatrix3::hasOrthogonalRows() const
{
    ZtPoint r[3];
    for (int i = 0; i < 3; ++i) {
        const float l = rowLength(rows[i]);
        r[i].set(rows[i].x / l, rows[i].y / l, rows[i].z / l);
    }
    return std::fabs(ZtDotProduct(r[0], r[1])) <= 1e-4f &&
           std::fabs(ZtDotProduct(r[0], r[2])) <= 1e-4f &&
           std::fabs(ZtDotProduct(r[1], r[2])) <= 1e-4f;
}

bool ZtMatrix3::hasUnitRows() const
{
    for (int i = 0; i < 3; ++i) {
        const double x = rows[i].x, y = rows[i].y, z = rows[i].z;
        if (!(std::fabs(std::sqrt(x * x + y * y + z * z) - 1.0) < 1e-4))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Rotation and scale edits

void ZtMatrix3::rotateX(float a)
{
    float s, c;
    sinCos(a, s, c);
    // Both old rows are needed for both new ones, hence the copies. The result is the elementary
    // rotation times this matrix: for a row vector the new turn comes before the matrix.
    const ZtPoint r1 = rows[1], r2 = rows[2];
    rows[1] = c * r1 + s * r2;
    rows[2] = c * r2 - s * r1;
}

void ZtMatrix3::rotateY(float a)
{
    float s, c;
    sinCos(a, s, c);
    const ZtPoint r0 = rows[0], r2 = rows[2];
    rows[0] = c * r0 - s * r2;
    rows[2] = s * r0 + c * r2;
}

void ZtMatrix3::rotateZ(float a)
{
    float s, c;
    sinCos(a, s, c);
    const ZtPoint r0 = rows[0], r1 = rows[1];
    rows[0] = c * r0 + s * r1;
    rows[1] = c * r1 - s * r0;
}

// Multiplies the rotation on the right by mixing columns, so a row vector is turned after the
// matrix has acted. The first new column must not feed the second, hence the saved c1 and c2.
void ZtMatrix3::postRotateX(float a)
{
    float s, c;
    sinCos(a, s, c);
    for (int i = 0; i < 3; ++i) {
        const float c1 = rows[i][1], c2 = rows[i][2];
        rows[i][1] = c * c1 - s * c2;
        rows[i][2] = s * c1 + c * c2;
    }
}

void ZtMatrix3::postRotateY(float a)
{
    float s, c;
    sinCos(a, s, c);
    for (int i = 0; i < 3; ++i) {
        const float c0 = rows[i][0], c2 = rows[i][2];
        rows[i][0] = c * c0 + s * c2;
        rows[i][2] = c * c2 - s * c0;
    }
}

void ZtMatrix3::postRotateZ(float a)
{
    float s, c;
    sinCos(a, s, c);
    for (int i = 0; i < 3; ++i) {
        const float c0 = rows[i][0], c1 = rows[i][1];
        rows[i][0] = c * c0 - s * c1;
        rows[i][1] = s * c0 + c * c1;
    }
}

void ZtMatrix3::postScale(float sx, float sy, float sz)
{
    for (int i = 0; i < 3; ++i) {
        rows[i][0] *= sx;
        rows[i][1] *= sy;
        rows[i][2] *= sz;
    }
}

// Stretches the part of the row that lies along v by the length of v and leaves the rest. For v =
// (0, 0, 3) and row (1, 0, 2), m is 4/3 and the row becomes (1, 0, 6). A v of length 1 changes
// nothing; one of length 0 divides by 0.
void ZtMatrix3::scaleRowAlong(int row, const ZtPoint& v)
{
    ZtPoint& r = rows[row];
    const float l = v.length();
    const float m = ((ZtDotProduct(r, v) / l) * (l - 1.0f)) / l;
    r = r + m * v;
}

void ZtMatrix3::scaleAlong(const ZtPoint& v)
{
    scaleRowAlong(0, v);
    scaleRowAlong(1, v);
    scaleRowAlong(2, v);
}

// Brings rows and then columns to unit length and averages the result with its cofactor matrix,
// twice over. A rotation equals its own cofactor matrix, so the average pulls towards one. The
// determinant must be positive: for a mirrored orthonormal matrix the cofactors are the negated
// entries and the average is zero.
void ZtMatrix3::orthonormalize()
{
    for (int pass = 0; pass < 2; ++pass) {
        ZtMatrix3 x(*this);
        for (int i = 0; i < 3; ++i) {
            const float l = rowLength(x[i]);
            x[i].set(x[i].x / l, x[i].y / l, x[i].z / l);
        }
        for (int j = 0; j < 3; ++j) {
            const float l = std::sqrt(x[0][j] * x[0][j] + x[1][j] * x[1][j] + x[2][j] * x[2][j]);
            for (int i = 0; i < 3; ++i)
                x[i][j] /= l;
        }
        ZtMatrix3 c;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                c[r][col] = ((r + col) % 2 == 0 ? 1.0f : -1.0f) * minor2(x, r, col);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                rows[r][col] = 0.5f * (x[r][col] + c[r][col]);
    }
}

// Multiplies the matrix M by the series for the inverse square root of I + X, where X is M
// transposed times M, less I. It suits matrices already near orthonormal, as the series converges
// only for small X. For 1.1 times the identity X is 0.21, and the terms 1 - 0.105 + 0.0165 -
// 0.0029 and so on approach 1/1.1 = 0.909.
void ZtMatrix3::orthonormalizeBySeries()
{
    static const float coefficients[9] = {-0.5f,           0.375f,         -0.3125f,
                                          0.2734375f,      -0.24609375f,   0.2255859375f,
                                          -0.20947265625f, 0.196380615234375f,
                                          -0.1854705810546875f};
    ZtMatrix3 mt;
    mt.setTranspose(*this);
    ZtMatrix3 x;
    x.setProduct(mt, *this);
    x.setDifference(x, ZtIdentityMatrix3);
    ZtMatrix3 s;        // identity
    ZtMatrix3 power(x); // X^(k+1)
    for (int k = 0; k < 9; ++k) {
        ZtMatrix3 term;
        term.setScaled(power, coefficients[k]);
        s += term;
        power.setProduct(power, x);
    }
    setProduct(*this, s);
}

// Splits the rotation into Euler angles with the wanted axis first in the order, sets the other
// two angles to 0 and rebuilds the matrix from the one that is left. Scale in the old matrix is
// lost.
void ZtMatrix3::keepRotationAbout(ZtAxis axis)
{
    int order[3];
    switch (axis) {
    case ZtXAxis: order[0] = 1; order[1] = 3; order[2] = 2; break;
    case ZtYAxis: order[0] = 2; order[1] = 1; order[2] = 3; break;
    case ZtZAxis: order[0] = 3; order[1] = 2; order[2] = 1; break;
    default:
        ZtFatal("ZtMatrix3::keepRotationAbout(): invalid axis %d.", static_cast<int>(axis));
    }
    const int t = static_cast<int>(axis);
    const int o1 = order[1] - 1, o2 = order[2] - 1;

    ZtPoint angles;
    ZtEulerFromRotation(angles, order[0], order[1], order[2], *this);
    const float theta = angles[t];
    const float current[3] = {angles.x, angles.y, angles.z};

    // Two targets with the other angles at 0, half a turn apart about the kept axis. The filter
    // moves the same triple towards each of them in the current global mode.
    float prevA[3] = {0, 0, 0};
    float prevB[3] = {0, 0, 0};
    prevA[t] = theta;
    prevB[t] = theta + kPi;
    float a[3] = {current[0], current[1], current[2]};
    float b[3] = {current[0], current[1], current[2]};
    ZtMakeEulerContinuous(a, prevA, current, order);
    ZtMakeEulerContinuous(b, prevB, current, order);

    const double sumA = std::fabs(static_cast<double>(a[o1])) + std::fabs(static_cast<double>(a[o2]));
    const double sumB = std::fabs(static_cast<double>(b[o1])) + std::fabs(static_cast<double>(b[o2]));
    // The candidate whose two discarded angles are smaller in sum loses less rotation; on a tie b
    // is taken.
    float* chosen = sumB > sumA ? a : b;
    chosen[o1] = 0.0f;
    chosen[o2] = 0.0f;
    setFromEuler(ZtPoint(chosen[0], chosen[1], chosen[2]), order[0], order[1], order[2]);
}

// ---------------------------------------------------------------------------------------
// Euler angles

void ZtEulerFromRotation(ZtPoint& angles, int first, int second, int third, const ZtMatrix3& m)
{
    if (!validOrder(first, second, third))
        return;
    const int i = first - 1;
    const int j = second - 1;
    float t1, t2, t3;
    if (first != third) {
        const int k = third - 1;
        // The size of the middle angle's cosine. Being a root it is not negative, which keeps t2
        // within a quarter turn of 0.
        const float cy = std::sqrt(m[k][j] * m[k][j] + m[k][k] * m[k][k]);
        t2 = atan2d(m[k][i], cy);
        if (m[k][i] >= kPoleThreshold) {
            // These sums carry the factor 1 + sin(t2), which stays large here, while the entries
            // used for the single angles shrink with cos(t2). Only t1 + t3 is therefore well
            // determined; the other pole uses 1 - sin(t2) and t1 - t3 in the same way.
            const float sum = atan2d(m[i][j] + m[j][k], m[j][j] - m[i][k]);
            // Exactly at the pole t1 and t3 turn about the same line and only their sum is fixed,
            // so it is split evenly between them.
            t1 = cy != 0.0f ? atan2d(-m[k][j], m[k][k]) : 0.5f * sum;
            t3 = sum - t1;
        } else if (m[k][i] <= -kPoleThreshold) {
            const float diff = atan2d(-(m[i][j] - m[j][k]), m[j][j] + m[i][k]);
            t1 = cy != 0.0f ? atan2d(-m[k][j], m[k][k]) : 0.5f * diff;
            t3 = t1 - diff;
        } else {
            t1 = atan2d(-m[k][j], m[k][k]);
            t3 = atan2d(-m[j][i], m[i][i]);
        }
    } else {
        // The remaining axis, as the three indexes add up to 3. In a repeated order the middle
        // angle comes from its cosine on the diagonal and lies between 0 and a half turn.
        const int k = 3 - i - j;
        const float sy = std::sqrt(m[i][j] * m[i][j] + m[i][k] * m[i][k]);
        t2 = atan2d(sy, m[i][i]);
        if (m[i][i] >= kPoleThreshold) {
            const float sum = atan2d(m[j][k] - m[k][j], m[j][j] + m[k][k]);
            t1 = sy != 0.0f ? atan2d(m[i][j], -m[i][k]) : 0.5f * sum;
            t3 = sum - t1;
        } else if (m[i][i] <= -kPoleThreshold) {
            const float diff = atan2d(m[j][k] + m[k][j], m[j][j] - m[k][k]);
            t1 = sy != 0.0f ? atan2d(m[i][j], -m[i][k]) : 0.5f * diff;
            t3 = t1 - diff;
        } else {
            t1 = atan2d(m[i][j], -m[i][k]);
            t3 = atan2d(m[j][i], m[k][i]);
        }
    }
    // The formulas above hold for cyclic orders; in the others each turn appears with its sign
    // reversed.
    if (!evenParity(first, second)) {
        t1 = -t1;
        t2 = -t2;
        t3 = -t3;
    }
    // Results go in by axis, not by position: for the order 3, 1, 2 the first angle lands in z.
    angles[first - 1] = t1;
    angles[second - 1] = t2;
    angles[third - 1] = t3;
}

void ZtEulerFromRotation(ZtPoint& angles, const ZtArray<int>& order, const ZtMatrix3& m)
{
    int o[3];
    if (orderFromArray(order, o))
        ZtEulerFromRotation(angles, o[0], o[1], o[2], m);
}

void ZtMatrix3::getEulerAngles(ZtPoint& angles, const ZtArray<int>& order) const
{
    ZtEulerFromRotation(angles, order, *this);
}

void ZtMatrix3::getEulerAngles(ZtPoint& angles, int first, int second, int third) const
{
    ZtEulerFromRotation(angles, first, second, third, *this);
}

// Each further turn is multiplied on the left, so the order 1, 2, 3 gives Z times Y times X and a
// row vector is turned about Z first. ZtEulerFromRotation takes the product apart under the same
// convention. Axis numbers outside 1 to 3 are skipped.
void ZtMatrix3::setFromEuler(const ZtPoint& angles, int first, int second, int third)
{
    const int axes[3] = {first, second, third};
    ZtMatrix3 m;
    for (int n = 0; n < 3; ++n) {
        const int axis = axes[n];
        if (!validAxis(axis))
            continue;
        const ZtMatrix3 r = elementaryRotation(axis, angles[axis - 1]);
        if (n == 0)
            m = r;
        else
            m.setProduct(r, m);
    }
    set(m);
}

// With fewer than three angles or axes the matrix keeps its old contents; ZtRotationFromEuler then
// returns the identity it started from.
ZtMatrix3& ZtMatrix3::setFromEuler(const ZtArray<float>& angles, const ZtArray<int>& order)
{
    int o[3];
    if (angles.count() >= 3 && orderFromArray(order, o))
        setFromEuler(ZtPoint(angles[0], angles[1], angles[2]), o[0], o[1], o[2]);
    return *this;
}

ZtMatrix3 ZtRotationFromEuler(const ZtPoint& angles, const ZtArray<int>& order)
{
    ZtArray<float> a;
    a.setSize(3);
    a[0] = angles.x;
    a[1] = angles.y;
    a[2] = angles.z;
    ZtMatrix3 m;
    m.setFromEuler(a, order);
    return m;
}

namespace {
// The row number is the order's code and must match the place in kOrderNames. Codes 0 to 2 are the
// cyclic orders, 3 to 5 the others.
const int kOrders[6][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {1, 3, 2}, {2, 1, 3}, {3, 2, 1}};
const char* const kOrderNames[6] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
} // namespace

ZtArray<int> ZtEulerOrder(int code)
{
    ZtArray<int> order;
    if (code < 0 || code > 5)
        return order;   // no order of that code: an empty array
    order.setSize(3);
    order[0] = kOrders[code][0];
    order[1] = kOrders[code][1];
    order[2] = kOrders[code][2];
    return order;
}

// An order not in the table, or one without exactly three entries, gives 5, the same as the order
// 3, 2, 1; callers cannot tell the two apart.
int ZtEulerOrderIndex(const ZtArray<int>& order)
{
    if (order.count() == 3)
        for (int code = 0; code < 6; ++code)
            if (order[0] == kOrders[code][0] && order[1] == kOrders[code][1] &&
                order[2] == kOrders[code][2])
                return code;
    return 5;
}

ZtStr ZtEulerOrderName(int code)
{
    if (code < 0 || code > 5)
        return ZtStr();
    return ZtStr(kOrderNames[code]);
}

// Letter case does not matter. On failure code keeps the value it had.
bool ZtParseEulerOrder(int& code, const ZtStr& name)
{
    if (name.isNull())
        return false;
    for (int c = 0; c < 6; ++c) {
        if (name.compareNoCase(kOrderNames[c]) == 0) {
            code = c;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Continuity filter

int ZtEulerFilterMode()
{
    return gEulerFilterMode;
}

void ZtSetEulerFilterMode(int mode)
{
    gEulerFilterMode = mode;
}

int ZtHalfTurnSide(float x)
{
    const float q = static_cast<float>(-static_cast<double>(x) / kTwoPiD);
    const float k = std::floor(q + 0.5f);
    const float y = static_cast<float>(static_cast<double>(x) + static_cast<double>(k) * kTwoPiD);
    if (y > -kHalfPi && y < kHalfPi)
        return 1;
    if (y < -kHalfPi || y > kHalfPi)
        return -1;
    return 0;
}

// Moves both equivalent triples to within half a turn of the previous angles and keeps the one
// with the smaller sum of squared differences. On a tie the current branch stays.
void ZtNearestEulerTriple(float out[3], const float previous[3], const float current[3],
                          bool repeatedOrder)
{
    float alt[3];
    alternativeTriple(alt, current, repeatedOrder);
    float a[3], b[3];
    float distA = 0.0f, distB = 0.0f;
    for (int n = 0; n < 3; ++n) {
        a[n] = wrapNear(previous[n], current[n]);
        b[n] = wrapNear(previous[n], alt[n]);
        const double da = a[n] - previous[n];
        const double db = b[n] - previous[n];
        distA = static_cast<float>(static_cast<double>(distA) + da * da);
        distB = static_cast<float>(static_cast<double>(distB) + db * db);
    }
    const float* chosen = distB >= distA ? a : b;
    out[0] = chosen[0];
    out[1] = chosen[1];
    out[2] = chosen[2];
}

void ZtFlipEulerTriple(float out[3], const float previous[3], const float current[3],
                       bool repeatedOrder)
{
    // A repeated order's middle angle changes sign between the two branches, so its side is
    // that of the sine rather than the cosine.
    const float shift = repeatedOrder ? kHalfPi : 0.0f;
    float base[3] = {current[0], current[1], current[2]};
    // Opposite sides add up to 0, as do two angles both exactly on the border. With three
    // different axes, a previous middle angle of 1.7 and a current one of 1.4 lie on opposite
    // sides, so the other branch with 3.14 - 1.4 = 1.74 is taken.
    if (ZtHalfTurnSide(previous[1] - shift) + ZtHalfTurnSide(current[1] - shift) == 0)
        alternativeTriple(base, current, repeatedOrder);
    for (int n = 0; n < 3; ++n)
        out[n] = nearestTurn(previous[n], base[n]);
}

// The arrays are indexed by axis, the filter works by position, so values are permuted on the way
// in and back on the way out. The local copies let out be the same array as previous or current.
// An invalid order leaves out untouched.
void ZtMakeEulerContinuous(float out[3], const float previous[3], const float current[3],
                           const int order[3], int mode)
{
    if (!validOrder(order))
        return;
    float prev[3], cur[3], res[3];
    for (int n = 0; n < 3; ++n) {
        prev[n] = previous[order[n] - 1];
        cur[n] = current[order[n] - 1];
    }
    filterInPosition(res, prev, cur, mode, order[0] == order[2]);
    for (int n = 0; n < 3; ++n)
        out[order[n] - 1] = res[n];
}

void ZtMakeEulerContinuous(float out[3], const float previous[3], const float current[3],
                           const int order[3])
{
    ZtMakeEulerContinuous(out, previous, current, order, gEulerFilterMode);
}

void ZtMakeEulerContinuous(ZtArray<float>& out, const ZtArray<float>& previous,
                           const ZtArray<float>& current, const ZtArray<int>& order)
{
    int o[3];
    if (out.count() < 3 || previous.count() < 3 || current.count() < 3 || !orderFromArray(order, o))
        return;
    ZtMakeEulerContinuous(out.items(), previous.items(), current.items(), o, gEulerFilterMode);
}

// Without an order the triples are taken as already standing in order of rotation about three
// different axes. In a mode other than 0 or 1 out is not written, whereas the overloads with an
// order copy the current angles.
void ZtMakeEulerContinuous(ZtArray<float>& out, const ZtArray<float>& previous,
                           const ZtArray<float>& current)
{
    const int mode = gEulerFilterMode;
    if (mode != 0 && mode != 1)
        return;
    if (out.count() < 3 || previous.count() < 3 || current.count() < 3)
        return;
    float res[3];
    filterInPosition(res, previous.items(), current.items(), mode, false);
    out[0] = res[0];
    out[1] = res[1];
    out[2] = res[2];
}

float ZtWrapNear(float reference, float a)
{
    return wrapNear(reference, a);
}

float ZtAngleFromSine(float s, float c)
{
    // Rounding can push a sine slightly past 1, for which asin would return NaN.
    if (s > 1.0f)
        s = 1.0f;
    else if (s < -1.0f)
        s = -1.0f;
    float a = std::asin(s);
    // Only the sign of c counts: s = 0.5 gives 0.524, or 2.618 when c is negative. Results run
    // from minus a quarter turn to three quarters.
    if (c < 0.0f)
        a = kPi - a;
    return a;
}

float ZtAtan2(float& out, float y, float x)
{
    out = std::atan2(y, x);
    return out;
}

// ---------------------------------------------------------------------------------------
// Points, rotation vectors, printing

void ZtTransposeMatrix3(ZtMatrix3& out, const ZtMatrix3& src)
{
    out.setTranspose(src);
}

// All three sums are finished before out is set, since ZtPoint::transform passes the same point as
// input and output.
void ZtTransformPoint(ZtPoint& out, const ZtPoint& v, const ZtMatrix3& m)
{
    const float x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0];
    const float y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1];
    const float z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2];
    out.set(x, y, z);
}

// For a pure rotation this undoes ZtTransformPoint, the transpose being the inverse.
void ZtTransformPointByTranspose(ZtPoint& out, const ZtMatrix3& m, const ZtPoint& v)
{
    const float x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z;
    const float y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z;
    const float z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z;
    out.set(x, y, z);
}

void ZtPoint::transform(const ZtMatrix3& m)
{
    ZtTransformPoint(*this, *this, m);
}

void ZtPoint::transformByTranspose(const ZtMatrix3& m)
{
    ZtTransformPointByTranspose(*this, m, *this);
}

// The direction of the result is the axis and its length the angle. An angle above half a turn is
// replaced by the shorter way round: 3.5 becomes about -2.783, which reverses the vector.
void ZtRotationVector(const ZtMatrix3& m, ZtPoint& out)
{
    ZtQuaternion q;
    ZtQuaternionFromRotation(m, q);
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    float angle = static_cast<float>(2.0 * std::atan2(static_cast<double>(s), static_cast<double>(q.w)));
    if (angle > kPi)
        angle -= kTwoPi;
    else if (angle < -kPi)
        angle += kTwoPi;
    // Near zero rotation s may be 0, so the division is avoided and twice the vector part is used,
    // a half angle and its sine being almost equal there.
    if (static_cast<double>(s) > 0.001)
        out.set(q.x * angle / s, q.y * angle / s, q.z * angle / s);
    else
        out.set(2.0f * q.x, 2.0f * q.y, 2.0f * q.z);
}

void ZtRotationFromVector(ZtMatrix3& out, const ZtPoint& v)
{
    const float theta = v.length();
    // The negated test catches a NaN length along with 0, neither of which gives an axis to divide
    // out.
    if (!(theta > 0.0f)) {
        out.setIdentity();
        return;
    }
    const float nx = v.x / theta, ny = v.y / theta, nz = v.z / theta;
    float s, c;
    sinCos(theta, s, c);
    const float t = 1.0f - c;
    out[0][0] = t * nx * nx + c;
    out[1][1] = t * ny * ny + c;
    out[2][2] = t * nz * nz + c;
    // The sign of the sine terms follows the row-vector layout: for an axis along Z, row 0 comes
    // to (c, s, 0), as in elementaryRotation.
    out[0][1] = t * nx * ny + nz * s;
    out[1][0] = t * nx * ny - nz * s;
    out[1][2] = t * ny * nz + nx * s;
    out[2][1] = t * ny * nz - nx * s;
    out[2][0] = t * nx * nz + ny * s;
    out[0][2] = t * nx * nz - ny * s;
}

void ZtPrintRow3(std::ostream& os, const ZtPoint& row)
{
    os << "[";
    for (int j = 0; j < 3; ++j) {
        // The precision is not put back, so the stream keeps 14 digits after the call, and after
        // printOn as well.
        os.precision(14);
        os << row[j] << "  ";
    }
    os << "]";
    os.flush();
}

void ZtMatrix3::printOn(std::ostream& os) const
{
    os << "[\n";
    ZtPrintRow3(os, rows[0]);
    os << "\n ";
    ZtPrintRow3(os, rows[1]);
    os << "\n ";
    ZtPrintRow3(os, rows[2]);
    os << "\n]";
    os.flush();
}

// Uses the precision the stream already has and does not flush, unlike printOn.
std::ostream& operator<<(std::ostream& os, const ZtMatrix3& m)
{
    os << "[\n";
    for (int i = 0; i < 3; ++i) {
        os << "  [ ";
        for (int j = 0; j < 3; ++j)
            os << m[i][j] << " ";
        os << "]\n";
    }
    os << "\n]";
    return os;
}
