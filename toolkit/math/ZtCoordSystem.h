// The 4x4 float transform, for row vectors (v' = (v, 1)·M, "A first, then B" is A·B):
// rows 0-2 / columns 0-2 hold the linear part, row 3 / columns 0-2 the translation, and column 3
// is (0, 0, 0, 1) for an affine transform (a projection may hold other values there).
// Lengths in inches, angles in radians.
#ifndef ZTCOORDSYSTEM_H
#define ZTCOORDSYSTEM_H

#include <iosfwd>

#include "ZtArray.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"

class ZtCoordSystem {
public:
    float m[4][4];

    // The identity.
    constexpr ZtCoordSystem() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    // Linear part from r, translation from t, column 3 (0, 0, 0, 1).
    ZtCoordSystem(const ZtMatrix3& r, const ZtPoint& t);

    // Row r; M[r][c] is row r, column c.
    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }
    // The sixteen floats, row by row.
    float* data() { return &m[0][0]; }
    const float* data() const { return &m[0][0]; }

    // d on all four diagonal elements, 0 elsewhere.
    ZtCoordSystem& setIdentity(float d = 1.0f);
    // Only the four diagonal elements change.
    void setDiagonal(float d);
    void set(const ZtCoordSystem& other);
    void copyFrom(const ZtCoordSystem& other);

    void getRotation(ZtMatrix3& out) const;
    // Translation and column 3 stay.
    void setRotation(const ZtMatrix3& r);
    void getTranslation(ZtPoint& out) const;
    ZtPoint translation() const;
    void setTranslation(const ZtPoint& t);
    // Euler angles (stored by axis) of the linear part.
    void getEulerAngles(ZtPoint& angles, const ZtArray<int>& order) const;
    void getEulerAngles(ZtPoint& angles, int first, int second, int third) const;

    // "this =" operations below may take this transform as an input.
    // this = a·b over all sixteen elements.
    void setProduct(const ZtCoordSystem& a, const ZtCoordSystem& b);
    // this = this·other for affine transforms; column 3 is neither read nor written.
    void postMultiply(const ZtCoordSystem& other);
    // Rows 0-3, columns 0-2 times r (the translation is turned and scaled too).
    void postMultiply(const ZtMatrix3& r);
    // Linear part L' = r·L; translation and column 3 stay.
    void preMultiply(const ZtMatrix3& r);
    void setSum(const ZtCoordSystem& a, const ZtCoordSystem& b);
    void setSum(const ZtCoordSystem& src, float s);
    void setDifference(const ZtCoordSystem& a, const ZtCoordSystem& b);
    void setDifference(const ZtCoordSystem& src, float s);
    ZtCoordSystem& operator*=(float s);
    void setTranspose(const ZtCoordSystem& src);
    void transpose();

    // Edits in the transform's own axes (this = E·this).
    void translateX(float d);
    void translateY(float d);
    void translateZ(float d);
    void translate(float x, float y, float z);
    void translate(const ZtPoint& p);
    void preScale(float sx, float sy, float sz);
    void preScale(const ZtPoint& s);
    void rotateX(float a);
    void rotateY(float a);
    void rotateZ(float a);
    // Turn by a about the unit axis n (n is not normalised here).
    void rotate(const ZtPoint& n, float a);

    // Edits in the parent's axes (this = this·E).
    void postTranslateX(float d);
    void postTranslateY(float d);
    void postTranslateZ(float d);
    void postTranslate(float x, float y, float z);
    void postTranslate(const ZtPoint& p);
    void postScale(float sx, float sy, float sz);
    void postScale(const ZtPoint& s);
    void postRotateX(float a);
    void postRotateY(float a);
    void postRotateZ(float a);
    void postRotate(const ZtPoint& n, float a);
    // this = T(-p)·this·T(p): the transform acts about p.
    void aboutPivot(const ZtPoint& p);

    // Inverses, each for the kind of transform it names; none tests for singularity.
    void setRigidInverse(const ZtCoordSystem& src);        // rotation plus translation
    void setOrthogonalInverse(const ZtCoordSystem& src);   // orthogonal rows of any lengths
    void setAffineInverse(const ZtCoordSystem& src);       // any affine transform
    void rigidInvert();
    void orthogonalInvert();
    // General 4x4 inverse (adjugate over determinant); a singular transform gives non-finite
    // elements.
    void setInverse(const ZtCoordSystem& src);
    void invert();
    // Replaces the transform by its adjugate.
    void adjoint();

    // Laplace expansion over the rows and columns listed (n of each).
    float determinant(const int* rowList, const int* colList, int n) const;
    float minor(const int* rowList, const int* colList, int n, int rowPos, int colPos) const;
    float cofactor(const int* rowList, const int* colList, int n, int rowPos, int colPos) const;
    // The same over the whole 4x4.
    float determinant() const;
    float cofactor(int row, int col) const;

    // No element differs by more than 1e-4 (exactly 1e-4 passes).
    bool isClose(const ZtCoordSystem& other) const;
    // No element is NaN.
    bool isValid() const;
    // Valid, and column 3 exactly (0, 0, 0, 1).
    bool isAffine() const;
    bool hasOrthogonalRows() const;
    // Column 3 exactly (0, 0, 0, 1) and linear rows strictly within 1e-4 of unit length.
    bool hasUnitRows() const;

    // Linear part orthonormalised with ZtMatrix3::orthonormalizeBySeries.
    void orthonormalizeRotation();

    // Rotation blended with ZtInterpolateRotation, translation linearly; column 3 (0, 0, 0, 1).
    void setInterpolated(const ZtCoordSystem& from, const ZtCoordSystem& to, float t);
    // Three keys at times t0, t1, t2 (all different): rotation with ZtInterpolateRotation3,
    // translation with ZtQuadraticInterpolate.
    void setInterpolated(const ZtCoordSystem& k0, const ZtCoordSystem& k1, const ZtCoordSystem& k2,
                         float t0, float t1, float t2, float t);

    // The whole transform becomes a turn about Z.
    void setRotationZ(float a);

    // "[\n", rows 0-2 each followed by "\n ", row 3, "\n]"; values at precision 14, which
    // stays set; flushes.
    void printOn(std::ostream& os) const;
};

// The inverse of a transform whose rows are orthogonal (of any lengths), as a value.
inline ZtCoordSystem ZtOrthogonalInverse(const ZtCoordSystem& m)
{
    ZtCoordSystem inverse;
    inverse.setOrthogonalInverse(m);
    return inverse;
}

bool operator==(const ZtCoordSystem& a, const ZtCoordSystem& b);
inline bool operator!=(const ZtCoordSystem& a, const ZtCoordSystem& b) { return !(a == b); }
// "[\n", each row as "  [ " and the values each followed by " ", "]\n"; then "\n]"; no flush.
std::ostream& operator<<(std::ostream& os, const ZtCoordSystem& m);
// One row of printOn: "[", each of the four values at precision 14 followed by "  ", "]", flush.
void ZtPrintRow4(std::ostream& os, const float row[4]);

// The identity, constant-initialised before any dynamic start-up code runs.
extern const ZtCoordSystem ZtIdentityCoordSystem;

// out = (p, 1)·M with x, y, z divided by the fourth component.
void ZtTransformPoint(ZtPoint& out, const ZtPoint& p, const ZtCoordSystem& m);
// out = M·(p, 1) as a column, x, y, z divided by the fourth component.
void ZtTransformPointByTranspose(ZtPoint& out, const ZtCoordSystem& m, const ZtPoint& p);
// out = v·M for a four-component row (out may be v).
void ZtTransformHomogen(float out[4], const float v[4], const ZtCoordSystem& m);
// out = M·v for a four-component column (out may be v).
void ZtTransformHomogenByTranspose(float out[4], const ZtCoordSystem& m, const float v[4]);
void ZtCopy4(float out[4], const float in[4]);

// out.setInterpolated(...) for either form; returns out.
ZtCoordSystem& ZtInterpolateCoordSystem(ZtCoordSystem& out, const ZtCoordSystem& from,
                                        const ZtCoordSystem& to, float t);
ZtCoordSystem& ZtInterpolateCoordSystem(ZtCoordSystem& out, const ZtCoordSystem& k0,
                                        const ZtCoordSystem& k1, const ZtCoordSystem& k2,
                                        float t0, float t1, float t2, float t);

// Plain sixteen-float (row by row) routines.
// out = a·b, written as it goes: out must be distinct from a and b.
void ZtMultiplyMatrix4(float out[16], const float a[16], const float b[16]);
// a = a·b through a temporary.
void ZtMultiplyMatrix4InPlace(float a[16], const float b[16]);
float ZtDeterminant4(const float m[16]);
float ZtCofactor4(const float m[16], int row, int col);
// out = the n entries of in without the one at position pos (n - 1 entries).
void ZtRemoveIndex(int* out, const int* in, int n, int pos);

// A geometric object placed in its parent's coordinates by transform.
class Zt_GeoObj {
public:
    virtual ~Zt_GeoObj();
    // The object's triangle meshes in its own coordinates; the two arguments are passed
    // through from the caller.
    virtual ZtArray<ZtTMeshData>& meshData(unsigned long arg, Zt_GeoObj* other) = 0;

    ZtCoordSystem transform;
};

// out = copy of obj's mesh data, every point transformed by obj.transform; returns out.
ZtArray<ZtTMeshData>& ZtTMeshDataFromGeoObj(ZtArray<ZtTMeshData>& out, Zt_GeoObj& obj,
                                            unsigned long arg, Zt_GeoObj* other);

#endif
