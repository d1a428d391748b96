// 3x3 float rotation (and rotation-with-scale) matrix, Euler angles in every axis order,
// rotation vectors and the Euler continuity filter.
//
// Conventions: points are row vectors, the image of v is v·M, and "A first, then B" is A·B.
//   Rx(a) = [1 0 0; 0 c s; 0 -s c], Ry(a) = [c 0 -s; 0 1 0; s 0 c], Rz(a) = [c s 0; -s c 0; 0 0 1]
// Angles are radians. Euler orders are three axis numbers (1 X, 2 Y, 3 Z); the second differs
// from the first and the third, the first and third may be equal (a repeated order). Angle
// triples are stored by axis: element (axis number - 1) holds the angle about that axis.
#ifndef ZTMATRIX3_H
#define ZTMATRIX3_H

#include <iosfwd>

#include "ZtPoint.h"

class ZtStr;
class ZtQuaternion;

// Axis numbering of the enumeration (differs from the 1-based Euler order numbers).
enum ZtAxis { ZtXAxis = 0, ZtYAxis = 1, ZtZAxis = 2 };

class ZtMatrix3 {
public:
    ZtPoint rows[3];

    // The identity.
    constexpr ZtMatrix3() : rows{ZtPoint(1, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1)} {}
    constexpr ZtMatrix3(const ZtPoint& r0, const ZtPoint& r1, const ZtPoint& r2) : rows{r0, r1, r2} {}
    // The rotation matrix of q (see set(const ZtQuaternion&)).
    explicit ZtMatrix3(const ZtQuaternion& q);

    // Row i; M[i][j] is row i, column j.
    ZtPoint& operator[](int i) { return rows[i]; }
    const ZtPoint& operator[](int i) const { return rows[i]; }

    // Every "set" below reads all of its inputs before writing, so an input may be this matrix.
    void set(const ZtMatrix3& other);
    // Rotation matrix of q (no normalisation; q should be a unit quaternion).
    void set(const ZtQuaternion& q);
    void setIdentity(float d = 1.0f);
    ZtMatrix3& makeIdentity(float d = 1.0f);
    // Only the three diagonal elements change.
    void setDiagonal(float d);
    void setTranspose(const ZtMatrix3& src);
    ZtMatrix3& transpose();
    // this = a·b
    void setProduct(const ZtMatrix3& a, const ZtMatrix3& b);
    void setScaled(const ZtMatrix3& src, float s);
    ZtMatrix3& operator*=(float s);
    void setSum(const ZtMatrix3& a, const ZtMatrix3& b);
    void setSum(const ZtMatrix3& src, float s);
    ZtMatrix3& operator+=(const ZtMatrix3& other);
    void setDifference(const ZtMatrix3& a, const ZtMatrix3& b);
    void setDifference(const ZtMatrix3& src, float s);

    float determinant() const;
    // General inverse through the cross products of the columns; no test for a zero determinant.
    void setInverse(const ZtMatrix3& src);
    // Inverse of a matrix whose rows are orthogonal, of any (non-zero) lengths.
    void setOrthogonalInverse(const ZtMatrix3& src);
    void orthogonalInvert();

    // No element differs by more than 1e-4 (exactly 1e-4 passes).
    bool isClose(const ZtMatrix3& other) const;
    // No element is NaN.
    bool isValid() const;
    bool hasPositiveDeterminant() const;
    // Normalised rows pairwise within 1e-4 of orthogonal.
    bool hasOrthogonalRows() const;
    // Each row's length strictly within 1e-4 of 1 (computed in double).
    bool hasUnitRows() const;

    // this = Rx(a)·this (a turn about the matrix's own axis), likewise Y and Z.
    void rotateX(float a);
    void rotateY(float a);
    void rotateZ(float a);
    // this = this·Rx(a), likewise Y and Z.
    void postRotateX(float a);
    void postRotateY(float a);
    void postRotateZ(float a);
    // this = this·diag(sx, sy, sz)
    void postScale(float sx, float sy, float sz);
    // Multiplies the component of every row along v's direction by |v|; v must not be zero.
    void scaleAlong(const ZtPoint& v);
    void scaleRowAlong(int row, const ZtPoint& v);
    // Two passes of row, column normalisation and averaging with the cofactor matrix.
    void orthonormalize();
    // M = M·(MᵀM)^(-1/2) by a nine-term series; only for matrices close to orthonormal.
    void orthonormalizeBySeries();
    // Replaces a rotation by the rotation about one axis that best matches it.
    // An axis other than ZtXAxis, ZtYAxis, ZtZAxis ends the process.
    void keepRotationAbout(ZtAxis axis);

    // Euler angles (stored by axis) whose composition in the order gives this matrix.
    void getEulerAngles(ZtPoint& angles, const ZtArray<int>& order) const;
    void getEulerAngles(ZtPoint& angles, int first, int second, int third) const;
    // this = R(third)·R(second)·R(first), each by the angle stored for its axis.
    void setFromEuler(const ZtPoint& angles, int first, int second, int third);
    // Angles and order as arrays of three.
    ZtMatrix3& setFromEuler(const ZtArray<float>& angles, const ZtArray<int>& order);

    // "[\n", the rows separated by "\n ", "\n]"; values at precision 14, which stays set; flushes.
    void printOn(std::ostream& os) const;
};

// All nine elements equal (a NaN element is never equal).
bool operator==(const ZtMatrix3& a, const ZtMatrix3& b);
inline bool operator!=(const ZtMatrix3& a, const ZtMatrix3& b) { return !(a == b); }
// "[\n", each row as "  [ " and the values each followed by " ", "]\n"; then "\n]"; no flush.
std::ostream& operator<<(std::ostream& os, const ZtMatrix3& m);
// One row of printOn: "[", each value at precision 14 followed by "  ", "]", flush.
void ZtPrintRow3(std::ostream& os, const ZtPoint& row);

// The identity, constant-initialised before any dynamic start-up code runs.
extern const ZtMatrix3 ZtIdentityMatrix3;

// out = transpose of src (out may be src).
void ZtTransposeMatrix3(ZtMatrix3& out, const ZtMatrix3& src);
// out = v·M
void ZtTransformPoint(ZtPoint& out, const ZtPoint& v, const ZtMatrix3& m);
// out = M·v, v taken as a column.
void ZtTransformPointByTranspose(ZtPoint& out, const ZtMatrix3& m, const ZtPoint& v);

// Rotation vector (axis times angle, radians) of the rotation M, through its quaternion.
void ZtRotationVector(const ZtMatrix3& m, ZtPoint& out);
// Rotation matrix of the rotation vector v (the identity for a zero vector).
void ZtRotationFromVector(ZtMatrix3& out, const ZtPoint& v);

// Euler decomposition; with a repeated order the element of the unused axis keeps its value.
void ZtEulerFromRotation(ZtPoint& angles, const ZtArray<int>& order, const ZtMatrix3& m);
void ZtEulerFromRotation(ZtPoint& angles, int first, int second, int third, const ZtMatrix3& m);
// Matrix of angles (stored by axis) in an order of three axis numbers.
ZtMatrix3 ZtRotationFromEuler(const ZtPoint& angles, const ZtArray<int>& order);

// Order codes: 0 "xyz", 1 "yzx", 2 "zxy", 3 "xzy", 4 "yxz", 5 "zyx".
// Axis numbers of a code from 0 to 5.
ZtArray<int> ZtEulerOrder(int code);
// Code of an order array; anything else (repeated orders included) gives 5.
int ZtEulerOrderIndex(const ZtArray<int>& order);
// Name of a code; other codes give a null string.
ZtStr ZtEulerOrderName(int code);
// Case-insensitive match with the six names; stores the code and returns true on a match,
// otherwise returns false and leaves the code.
bool ZtParseEulerOrder(int& code, const ZtStr& name);

// Continuity filter: out becomes the triple equivalent to current that lies nearest to previous
// (mode 0) or on previous's side of the middle half turn (mode 1, the initial mode).
// Triples stored by axis, with the global mode:
void ZtMakeEulerContinuous(float out[3], const float previous[3], const float current[3],
                           const int order[3]);
// ... with an explicit mode (modes other than 0 and 1 copy the used elements of current):
void ZtMakeEulerContinuous(float out[3], const float previous[3], const float current[3],
                           const int order[3], int mode);
// ... with arrays of three:
void ZtMakeEulerContinuous(ZtArray<float>& out, const ZtArray<float>& previous,
                           const ZtArray<float>& current, const ZtArray<int>& order);
// Triples already in order position and no order known (treated as three different axes);
// modes other than 0 and 1 leave out untouched.
void ZtMakeEulerContinuous(ZtArray<float>& out, const ZtArray<float>& previous,
                           const ZtArray<float>& current);
int ZtEulerFilterMode();
void ZtSetEulerFilterMode(int mode);

// The two filter modes on triples in order position. repeatedOrder selects the equivalent
// triple of an order whose first and third axes are equal.
void ZtNearestEulerTriple(float out[3], const float previous[3], const float current[3],
                          bool repeatedOrder = false);
void ZtFlipEulerTriple(float out[3], const float previous[3], const float current[3],
                       bool repeatedOrder = false);
// 1 when x lies within a quarter turn of 0 (modulo a full turn), -1 when it is further away,
// 0 exactly on the quarter turn.
int ZtHalfTurnSide(float x);

// a moved by whole turns to within a half turn of reference.
float ZtWrapNear(float reference, float a);
// asin of s clamped to [-1, 1]; pi minus that when c < 0.
float ZtAngleFromSine(float s, float c);
// out = atan2(y, x); returns it.
float ZtAtan2(float& out, float y, float x);

#endif
