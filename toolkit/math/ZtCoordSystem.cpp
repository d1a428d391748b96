/*
 * Implements a 4x4 float transform for row vectors: a point multiplies from the left, so rows 0 to
 * 2 hold the local axes, row 3 the translation, and column 3 is (0, 0, 0, 1) while the transform
 * is affine. Edits in local axes multiply on the left and change the upper rows or add them into
 * row 3; the post edits multiply on the right and change columns, the translation included.
 * Several edits copy out the upper-left 3x3, change it and write it back. Determinants, minors and
 * cofactors share one recursive expansion over index lists. The inverses differ in what they
 * assume about the source, so the caller must pick one whose assumption holds.
 */
#include "ZtCoordSystem.h"

#include <cmath>
#include <ostream>

#include "ZtQuaternion.h"

const ZtCoordSystem ZtIdentityCoordSystem;

namespace {

// The angle is in radians. sincosf is a GNU extension, not standard C++, so the trigonometry of
// this code is gathered behind this one call.
void sinCos(float a, float& s, float& c)
{
    ::sincosf(a, &s, &c);
}

// Axis-angle matrix of the rotation-vector form for a unit axis n (not normalised here).
ZtMatrix3 axisRotation(const ZtPoint& n, float a)
{
    // The signs follow the row-vector convention: for n = (0, 0, 1) and a quarter turn, s = 1 and
    // c = 0 give r[0][1] = 1 and r[1][0] = -1, so the x axis turns to the y axis. A column-vector
    // formula would turn the other way.
    float s, c;
    sinCos(a, s, c);
    const float t = 1.0f - c;
    ZtMatrix3 r;
    r[0][0] = t * n.x * n.x + c;
    r[1][1] = t * n.y * n.y + c;
    r[2][2] = t * n.z * n.z + c;
    r[0][1] = t * n.x * n.y + n.z * s;
    r[1][0] = t * n.x * n.y - n.z * s;
    r[1][2] = t * n.y * n.z + n.x * s;
    r[2][1] = t * n.y * n.z - n.x * s;
    r[2][0] = t * n.x * n.z + n.y * s;
    r[0][2] = t * n.x * n.z - n.y * s;
    return r;
}

// Laplace expansion along the first listed row of a row-by-row 4x4.
float laplace(const float* m, const int* rowList, const int* colList, int n)
{
    // The lists hold row and column indices from 0 to 3, so any square selection can be expanded.
    // An empty selection counts as 0, and a single entry ends the recursion.
    if (n < 1)
        return 0.0f;
    if (n == 1)
        return m[rowList[0] * 4 + colList[0]];
    int rows[4], cols[4];
    ZtRemoveIndex(rows, rowList, n, 0);
    float det = 0.0f;
    // Row position 0 is used up here; each step drops one column position and recurses on the
    // rest. The sign alternates with the position in the list, not with the column number: for
    // columns {1, 3} the entry in column 1 has the plus sign.
    for (int k = 0; k < n; ++k) {
        ZtRemoveIndex(cols, colList, n, k);
        const float term = m[rowList[0] * 4 + colList[k]] * laplace(m, rows, cols, n - 1);
        det += (k % 2 == 0) ? term : -term;
    }
    return det;
}

// rowPos and colPos are positions within the lists, not matrix indices: with rows {1, 3} and
// rowPos 0, row 1 is dropped and row 3 remains.
float laplaceMinor(const float* m, const int* rowList, const int* colList, int n, int rowPos,
                   int colPos)
{
    int rows[4], cols[4];
    ZtRemoveIndex(rows, rowList, n, rowPos);
    ZtRemoveIndex(cols, colList, n, colPos);
    return laplace(m, rows, cols, n - 1);
}

float laplaceCofactor(const float* m, const int* rowList, const int* colList, int n, int rowPos,
                      int colPos)
{
    const float minor = laplaceMinor(m, rowList, colList, n, rowPos, colPos);
    return (rowPos + colPos) % 2 == 0 ? minor : -minor;
}

const int kAll[4] = {0, 1, 2, 3};

// Lists longer than four entries do not fit the 4x4.
int clampCount(int n)
{
    // Keeps the four-entry index buffers of the expansion from being overrun; with a count of 6
    // the first four entries are used and the rest ignored.
    return n > 4 ? 4 : n;
}

} // namespace

ZtCoordSystem::ZtCoordSystem(const ZtMatrix3& r, const ZtPoint& t)
    : m{{r[0][0], r[0][1], r[0][2], 0},
        {r[1][0], r[1][1], r[1][2], 0},
        {r[2][0], r[2][1], r[2][2], 0},
        {t.x, t.y, t.z, 1}}
{
}

// Overwrites all sixteen elements, so d also lands in m[3][3]; setDiagonal, by contrast, leaves
// the elements off the diagonal as they were.
ZtCoordSystem& ZtCoordSystem::setIdentity(float d)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? d : 0.0f;
    return *this;
}

void ZtCoordSystem::setDiagonal(float d)
{
    for (int r = 0; r < 4; ++r)
        m[r][r] = d;
}

void ZtCoordSystem::set(const ZtCoordSystem& other)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = other.m[r][c];
}

void ZtCoordSystem::copyFrom(const ZtCoordSystem& other)
{
    set(other);
}

// Copies the upper-left 3x3 as it stands, so any scale in the axes comes along with the rotation.
void ZtCoordSystem::getRotation(ZtMatrix3& out) const
{
    for (int r = 0; r < 3; ++r)
        out[r].set(m[r][0], m[r][1], m[r][2]);
}

// Leaves the translation and column 3 alone, which lets the local rotations edit the axes without
// moving the origin.
void ZtCoordSystem::setRotation(const ZtMatrix3& rot)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = rot[r][c];
}

// Reads row 3 without dividing by m[3][3], so the result is the position of the origin only while
// that element is 1.
void ZtCoordSystem::getTranslation(ZtPoint& out) const
{
    out.set(m[3][0], m[3][1], m[3][2]);
}

ZtPoint ZtCoordSystem::translation() const
{
    return ZtPoint(m[3][0], m[3][1], m[3][2]);
}

void ZtCoordSystem::setTranslation(const ZtPoint& t)
{
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

// The 3x3 is handed over as stored; scale is not divided out first.
void ZtCoordSystem::getEulerAngles(ZtPoint& angles, const ZtArray<int>& order) const
{
    ZtMatrix3 r;
    getRotation(r);
    ZtEulerFromRotation(angles, order, r);
}

void ZtCoordSystem::getEulerAngles(ZtPoint& angles, int first, int second, int third) const
{
    ZtMatrix3 r;
    getRotation(r);
    ZtEulerFromRotation(angles, first, second, third, r);
}

// ---------------------------------------------------------------------------------------
// Products and arithmetic

void ZtCoordSystem::setProduct(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    // The product is built in a local because ZtMultiplyMatrix4 writes its output while still
    // reading its inputs; this way a or b may be this object. For row vectors, a is applied first,
    // then b.
    ZtCoordSystem r;
    ZtMultiplyMatrix4(r.data(), a.data(), b.data());
    set(r);
}

// Shorter product for two affine transforms: column 3 is neither read nor written, and both are
// taken to have (0, 0, 0, 1) there. For a perspective matrix use setProduct.
void ZtCoordSystem::postMultiply(const ZtCoordSystem& o)
{
    float r[4][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    // o's translation is added once, as if m[3][3] were 1: a shift of 1 along x followed by one of
    // 2 gives 1 * 1 + 2 = 3.
    for (int j = 0; j < 3; ++j)
        r[3][j] = m[3][0] * o.m[0][j] + m[3][1] * o.m[1][j] + m[3][2] * o.m[2][j] + o.m[3][j];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
}

void ZtCoordSystem::postMultiply(const ZtMatrix3& rot)
{
    // Row 3 is included, so the translation turns about the parent's origin together with the
    // axes. Column 3 stays.
    for (int i = 0; i < 4; ++i) {
        ZtPoint row(m[i][0], m[i][1], m[i][2]);
        ZtTransformPoint(row, row, rot);
        m[i][0] = row.x;
        m[i][1] = row.y;
        m[i][2] = row.z;
    }
}

// The rotation is applied before the present axes, and the translation is kept, so the object
// turns in place.
void ZtCoordSystem::preMultiply(const ZtMatrix3& rot)
{
    ZtMatrix3 l;
    getRotation(l);
    l.setProduct(rot, l);
    setRotation(l);
}

// Works on all sixteen elements, so the sum of two affine transforms has m[3][3] = 2 and is no
// longer affine by isAffine.
void ZtCoordSystem::setSum(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = a.m[r][c] + b.m[r][c];
}

// Adds s to every element, not just to the diagonal.
void ZtCoordSystem::setSum(const ZtCoordSystem& src, float s)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = src.m[r][c] + s;
}

void ZtCoordSystem::setDifference(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = a.m[r][c] - b.m[r][c];
}

void ZtCoordSystem::setDifference(const ZtCoordSystem& src, float s)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = src.m[r][c] - s;
}

// Scales m[3][3] too, so a nonzero factor does not enlarge transformed points: ZtTransformPoint
// divides by a fourth component that grew by the same factor. Use preScale or postScale to change
// size.
ZtCoordSystem& ZtCoordSystem::operator*=(float s)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] *= s;
    return *this;
}

void ZtCoordSystem::setTranspose(const ZtCoordSystem& src)
{
    // The copy allows src to be this object, as transpose() needs; without it, elements below the
    // diagonal would be overwritten before they were read.
    const ZtCoordSystem s(src);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = s.m[c][r];
}

void ZtCoordSystem::transpose()
{
    setTranspose(*this);
}

// ---------------------------------------------------------------------------------------
// Edits in local axes

void ZtCoordSystem::translateX(float d)
{
    translate(d, 0.0f, 0.0f);
}

void ZtCoordSystem::translateY(float d)
{
    translate(0.0f, d, 0.0f);
}

void ZtCoordSystem::translateZ(float d)
{
    translate(0.0f, 0.0f, d);
}

// The offset is measured along the rows, so it turns and scales with them: with row 0 at (0, 2,
// 0), translateX(3) moves the origin by (0, 6, 0).
void ZtCoordSystem::translate(float x, float y, float z)
{
    for (int c = 0; c < 4; ++c)
        m[3][c] += x * m[0][c] + y * m[1][c] + z * m[2][c];
}

void ZtCoordSystem::translate(const ZtPoint& p)
{
    translate(p.x, p.y, p.z);
}

// Stretches the local axes and leaves row 3, so the origin stays where it is.
void ZtCoordSystem::preScale(float sx, float sy, float sz)
{
    for (int c = 0; c < 4; ++c) {
        m[0][c] *= sx;
        m[1][c] *= sy;
        m[2][c] *= sz;
    }
}

void ZtCoordSystem::preScale(const ZtPoint& s)
{
    preScale(s.x, s.y, s.z);
}

void ZtCoordSystem::rotateX(float a)
{
    ZtMatrix3 l;
    getRotation(l);
    l.rotateX(a);
    setRotation(l);
}

void ZtCoordSystem::rotateY(float a)
{
    ZtMatrix3 l;
    getRotation(l);
    l.rotateY(a);
    setRotation(l);
}

void ZtCoordSystem::rotateZ(float a)
{
    ZtMatrix3 l;
    getRotation(l);
    l.rotateZ(a);
    setRotation(l);
}

// n must have unit length, since axisRotation does not normalise it. Unlike rotateX, rotateY and
// rotateZ, this also combines column 3 of the upper rows, which matters only when that column is
// not zero there.
void ZtCoordSystem::rotate(const ZtPoint& n, float a)
{
    const ZtMatrix3 r = axisRotation(n, a);
    // Each new row mixes all three old ones, so none may be stored until all are computed.
    float rows[3][4];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            rows[i][c] = r[i][0] * m[0][c] + r[i][1] * m[1][c] + r[i][2] * m[2][c];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
            m[i][c] = rows[i][c];
}

// ---------------------------------------------------------------------------------------
// Edits in parent axes

void ZtCoordSystem::postTranslateX(float d)
{
    postTranslate(d, 0.0f, 0.0f);
}

void ZtCoordSystem::postTranslateY(float d)
{
    postTranslate(0.0f, d, 0.0f);
}

void ZtCoordSystem::postTranslateZ(float d)
{
    postTranslate(0.0f, 0.0f, d);
}

// Weighting by column 3 makes this the full right-hand product. In an affine transform w is 0 for
// the axes and 1 for row 3, so only the translation moves, by exactly (x, y, z).
void ZtCoordSystem::postTranslate(float x, float y, float z)
{
    for (int r = 0; r < 4; ++r) {
        const float w = m[r][3];
        m[r][0] += x * w;
        m[r][1] += y * w;
        m[r][2] += z * w;
    }
}

void ZtCoordSystem::postTranslate(const ZtPoint& p)
{
    postTranslate(p.x, p.y, p.z);
}

// Scales the translation as well as the axes: an origin at x = 3 ends at x = 6 for sx = 2, where
// preScale would leave it at 3.
void ZtCoordSystem::postScale(float sx, float sy, float sz)
{
    for (int r = 0; r < 4; ++r) {
        m[r][0] *= sx;
        m[r][1] *= sy;
        m[r][2] *= sz;
    }
}

void ZtCoordSystem::postScale(const ZtPoint& s)
{
    postScale(s.x, s.y, s.z);
}

void ZtCoordSystem::postRotateX(float a)
{
    float s, c;
    sinCos(a, s, c);
    for (int r = 0; r < 4; ++r) {
        // Both old columns are saved because each new value needs both. A quarter turn takes (0,
        // 1, 0) to (0, 0, 1).
        const float c1 = m[r][1], c2 = m[r][2];
        m[r][1] = c * c1 - s * c2;
        m[r][2] = s * c1 + c * c2;
    }
}

void ZtCoordSystem::postRotateY(float a)
{
    float s, c;
    sinCos(a, s, c);
    for (int r = 0; r < 4; ++r) {
        // The sine signs are swapped compared with X and Z, keeping the cyclic sense: a quarter
        // turn takes (0, 0, 1) to (1, 0, 0).
        const float c0 = m[r][0], c2 = m[r][2];
        m[r][0] = c * c0 + s * c2;
        m[r][2] = c * c2 - s * c0;
    }
}

void ZtCoordSystem::postRotateZ(float a)
{
    float s, c;
    sinCos(a, s, c);
    for (int r = 0; r < 4; ++r) {
        // A quarter turn takes (1, 0, 0) to (0, 1, 0), the same sense as axisRotation about z.
        const float c0 = m[r][0], c1 = m[r][1];
        m[r][0] = c * c0 - s * c1;
        m[r][1] = s * c0 + c * c1;
    }
}

void ZtCoordSystem::postRotate(const ZtPoint& n, float a)
{
    postMultiply(axisRotation(n, a));
}

// Wraps the present transform between a shift by -p applied first and a shift by p applied last,
// so it acts about p instead of the origin. For a pure scale of 2 and p = (1, 0, 0), the first
// step sets x of the translation to -2 and the second to -1; the point x = 1 then maps to 2 - 1 =
// 1.
void ZtCoordSystem::aboutPivot(const ZtPoint& p)
{
    translate(-p);
    postTranslate(p);
}

// ---------------------------------------------------------------------------------------
// Inverses

void ZtCoordSystem::setRigidInverse(const ZtCoordSystem& src)
{
    // The copy is what lets rigidInvert pass this object as its own source.
    const ZtCoordSystem s(src);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = s.m[c][r];
    // Each component is minus the old translation's dot product with one old axis, that is, the
    // translation turned back and negated.
    for (int i = 0; i < 3; ++i)
        m[3][i] = -(s.m[3][0] * s.m[i][0] + s.m[3][1] * s.m[i][1] + s.m[3][2] * s.m[i][2]);
    m[0][3] = 0.0f;
    m[1][3] = 0.0f;
    m[2][3] = 0.0f;
    m[3][3] = 1.0f;
}

// For perpendicular rows of any nonzero length. The lengths are divided out, the rigid rest is
// inverted, and the reciprocal lengths are applied last, in parent axes. With lengths (2, 1, 1)
// and a translation of x = 4, the rigid inverse has x = -4 and the scaling makes it -2, so 4 maps
// back to 4 * 0.5 - 2 = 0. A row of length zero leads to division by zero.
void ZtCoordSystem::setOrthogonalInverse(const ZtCoordSystem& src)
{
    ZtCoordSystem s(src);
    float d[3];
    for (int r = 0; r < 3; ++r) {
        d[r] = std::sqrt(s.m[r][0] * s.m[r][0] + s.m[r][1] * s.m[r][1] + s.m[r][2] * s.m[r][2]);
        for (int c = 0; c < 3; ++c)
            s.m[r][c] /= d[r];
    }
    s.rigidInvert();
    s.postScale(1.0f / d[0], 1.0f / d[1], 1.0f / d[2]);
    set(s);
}

// Accepts skew as well as scale, as long as column 3 of src is (0, 0, 0, 1) and its 3x3 can be
// inverted. Both parts of src are read before anything is stored, so src may be this object.
void ZtCoordSystem::setAffineInverse(const ZtCoordSystem& src)
{
    ZtMatrix3 l;
    src.getRotation(l);
    ZtMatrix3 inv;
    inv.setInverse(l);
    ZtPoint t;
    // The inverse translation is -(t * inv): the old one carried through the inverted axes, then
    // negated.
    ZtTransformPoint(t, src.translation(), inv);
    setRotation(inv);
    setTranslation(-t);
    m[0][3] = 0.0f;
    m[1][3] = 0.0f;
    m[2][3] = 0.0f;
    m[3][3] = 1.0f;
}

void ZtCoordSystem::rigidInvert()
{
    setRigidInverse(*this);
}

void ZtCoordSystem::orthogonalInvert()
{
    setOrthogonalInverse(*this);
}

// General inverse, perspective included, from 2x2 subdeterminants: s0 to s5 come from rows 0 and
// 1, c0 to c5 from rows 2 and 3. For a diagonal of (2, 1, 1, 1), s0 = 2 and c5 = 1 give det = 2,
// and b[0][0] = 1 becomes 0.5.
void ZtCoordSystem::setInverse(const ZtCoordSystem& src)
{
    const float (&a)[4][4] = src.m;
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    // a refers to src itself, not to a copy, so the results wait here until the last read; that
    // makes inverting in place possible.
    float b[4][4];
    b[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
    b[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
    b[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
    b[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
    b[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
    b[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
    b[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
    b[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
    b[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
    b[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
    b[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
    b[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
    b[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
    b[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
    b[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
    b[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;
    // det is not tested: a singular source leaves infinite or NaN elements, of which isValid
    // detects the NaN ones.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = b[r][c] / det;
}

// Same result in principle as setInverse on itself, but by way of the cofactors of the transpose
// divided by the determinant. The determinant is not tested for zero.
void ZtCoordSystem::invert()
{
    const float det = determinant();
    transpose();
    // cofactor() reads m, so storing results directly would spoil the ones still to come.
    float t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r][c] = cofactor(r, c) / det;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = t[r][c];
}

// The inverse without the division by the determinant; it needs no nonzero determinant, and
// multiplied by the old transform it gives the determinant times the identity.
void ZtCoordSystem::adjoint()
{
    // The cofactors are taken from the whole transposed transform before any is stored.
    transpose();
    float t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r][c] = cofactor(r, c);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = t[r][c];
}

// Determinant of the rows and columns listed, each index from 0 to 3; {0, 1, 2} for both with n =
// 3 gives that of the upper-left 3x3.
float ZtCoordSystem::determinant(const int* rowList, const int* colList, int n) const
{
    return laplace(data(), rowList, colList, clampCount(n));
}

float ZtCoordSystem::minor(const int* rowList, const int* colList, int n, int rowPos, int colPos) const
{
    return laplaceMinor(data(), rowList, colList, clampCount(n), rowPos, colPos);
}

float ZtCoordSystem::cofactor(const int* rowList, const int* colList, int n, int rowPos, int colPos) const
{
    return laplaceCofactor(data(), rowList, colList, clampCount(n), rowPos, colPos);
}

float ZtCoordSystem::determinant() const
{
    return laplace(data(), kAll, kAll, 4);
}

// With the full lists, positions and matrix indices coincide, so row and col can be passed
// straight on.
float ZtCoordSystem::cofactor(int row, int col) const
{
    return laplaceCofactor(data(), kAll, kAll, 4, row, col);
}

float ZtDeterminant4(const float m[16])
{
    return laplace(m, kAll, kAll, 4);
}

float ZtCofactor4(const float m[16], int row, int col)
{
    return laplaceCofactor(m, kAll, kAll, 4, row, col);
}

// Keeps the order of the remaining entries, on which the signs of the expansion depend: {0, 1, 2,
// 3} without position 1 is {0, 2, 3}. A pos outside the list removes nothing, and out then needs
// room for all n entries.
void ZtRemoveIndex(int* out, const int* in, int n, int pos)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (i != pos)
            out[k++] = in[i];
}

// ---------------------------------------------------------------------------------------
// Tests

bool operator==(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    // Exact comparison; written as a negated equality, so a NaN element makes even a transform and
    // itself unequal.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.m[r][c] == b.m[r][c]))
                return false;
    return true;
}

// The tolerance is absolute and the same for axes and translation, so it does not grow with large
// coordinates. The negated test also refuses NaN differences, including that of two equal
// infinities.
bool ZtCoordSystem::isClose(const ZtCoordSystem& other) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(m[r][c] - other.m[r][c]) <= 1e-4f))
                return false;
    return true;
}

// Looks for NaN alone; infinite elements pass.
bool ZtCoordSystem::isValid() const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::isnan(m[r][c]))
                return false;
    return true;
}

// Column 3 is compared exactly, so rounding left there by a general product or inverse can make
// this false.
bool ZtCoordSystem::isAffine() const
{
    return isValid() && m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f;
}

bool ZtCoordSystem::hasOrthogonalRows() const
{
    ZtMatrix3 l;
    getRotation(l);
    return l.hasOrthogonalRows();
}

// Also demands an exactly affine column 3, which hasOrthogonalRows does not look at.
bool ZtCoordSystem::hasUnitRows() const
{
    if (!(m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f))
        return false;
    ZtMatrix3 l;
    getRotation(l);
    return l.hasUnitRows();
}

void ZtCoordSystem::orthonormalizeRotation()
{
    ZtMatrix3 l;
    getRotation(l);
    l.orthonormalizeBySeries();
    setRotation(l);
}

// ---------------------------------------------------------------------------------------
// Interpolation

void ZtCoordSystem::setInterpolated(const ZtCoordSystem& from, const ZtCoordSystem& to, float t)
{
    ZtMatrix3 a, b, r;
    from.getRotation(a);
    to.getRotation(b);
    ZtInterpolateRotation(r, a, b, t);
    const ZtPoint ta = from.translation(), tb = to.translation();
    // Both sources have been read completely by now, so either may be this object. Resetting first
    // also gives the result an affine column 3, whatever the sources had.
    setIdentity();
    setRotation(r);
    setTranslation(ZtPoint((tb.x - ta.x) * t + ta.x, (tb.y - ta.y) * t + ta.y, (tb.z - ta.z) * t + ta.z));
}

// Three-key form: t0, t1 and t2 are the parameter values of the keys and t is on the same scale,
// not a fraction from 0 to 1.
void ZtCoordSystem::setInterpolated(const ZtCoordSystem& k0, const ZtCoordSystem& k1,
                                    const ZtCoordSystem& k2, float t0, float t1, float t2, float t)
{
    ZtMatrix3 r0, r1, r2, r;
    k0.getRotation(r0);
    k1.getRotation(r1);
    k2.getRotation(r2);
    ZtInterpolateRotation3(r, r0, r1, r2, t0, t1, t2, t);
    const ZtPoint p0 = k0.translation(), p1 = k1.translation(), p2 = k2.translation();
    ZtPoint p;
    for (int i = 0; i < 3; ++i)
        p[i] = ZtQuadraticInterpolate(t0, p0[i], t1, p1[i], t2, p2[i], t);
    setIdentity();
    setRotation(r);
    setTranslation(p);
}

ZtCoordSystem& ZtInterpolateCoordSystem(ZtCoordSystem& out, const ZtCoordSystem& from,
                                        const ZtCoordSystem& to, float t)
{
    out.setInterpolated(from, to, t);
    return out;
}

ZtCoordSystem& ZtInterpolateCoordSystem(ZtCoordSystem& out, const ZtCoordSystem& k0,
                                        const ZtCoordSystem& k1, const ZtCoordSystem& k2,
                                        float t0, float t1, float t2, float t)
{
    out.setInterpolated(k0, k1, k2, t0, t1, t2, t);
    return out;
}

// Replaces the whole transform, translation included, whereas rotateZ and postRotateZ add a turn
// to what is there.
void ZtCoordSystem::setRotationZ(float a)
{
    float s, c;
    sinCos(a, s, c);
    setIdentity();
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
}

// ---------------------------------------------------------------------------------------
// Points and plain arrays

void ZtTransformPoint(ZtPoint& out, const ZtPoint& p, const ZtCoordSystem& m)
{
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    float r[4];
    ZtTransformHomogen(r, v, m);
    out.set(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}

// Multiplies the matrix by the point as a column, so row 3 feeds the divisor instead of shifting
// the point: with a pure translation of (1, 0, 0), the point (1, 0, 0) gives (1, 0, 0, 2) and so
// (0.5, 0, 0).
void ZtTransformPointByTranspose(ZtPoint& out, const ZtCoordSystem& m, const ZtPoint& p)
{
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    float r[4];
    ZtTransformHomogenByTranspose(r, m, v);
    out.set(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}

// No division here. A fourth component of 0 leaves out the translation, which suits directions.
// The result passes through a local, so out may be v.
void ZtTransformHomogen(float out[4], const float v[4], const ZtCoordSystem& m)
{
    float r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
    ZtCopy4(out, r);
}

void ZtTransformHomogenByTranspose(float out[4], const ZtCoordSystem& m, const float v[4])
{
    float r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = m.m[i][0] * v[0] + m.m[i][1] * v[1] + m.m[i][2] * v[2] + m.m[i][3] * v[3];
    ZtCopy4(out, r);
}

void ZtCopy4(float out[4], const float in[4])
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    out[3] = in[3];
}

void ZtPoint::transform(const ZtCoordSystem& m)
{
    ZtTransformPoint(*this, *this, m);
}

void ZtPoint::transformByTranspose(const ZtCoordSystem& m)
{
    ZtTransformPointByTranspose(*this, m, *this);
}

// Writes out as it goes, so out must not overlap a or b; use ZtMultiplyMatrix4InPlace to replace
// a.
void ZtMultiplyMatrix4(float out[16], const float a[16], const float b[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] +
                             a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
}

void ZtMultiplyMatrix4InPlace(float a[16], const float b[16])
{
    float t[16];
    ZtMultiplyMatrix4(t, a, b);
    for (int i = 0; i < 16; ++i)
        a[i] = t[i];
}

// ---------------------------------------------------------------------------------------
// Printing

void ZtPrintRow4(std::ostream& os, const float row[4])
{
    os << "[";
    for (int c = 0; c < 4; ++c) {
        // The precision stays set on the stream after the call, so numbers the caller prints later
        // are affected too.
        os.precision(14);
        os << row[c] << "  ";
    }
    os << "]";
    os.flush();
}

void ZtCoordSystem::printOn(std::ostream& os) const
{
    os << "[\n";
    // Row 3 is printed apart because the first three are followed by a line break and an indenting
    // blank, and the last by the closing bracket.
    for (int r = 0; r < 3; ++r) {
        ZtPrintRow4(os, m[r]);
        os << "\n ";
    }
    ZtPrintRow4(os, m[3]);
    os << "\n]";
    os.flush();
}

// Unlike printOn, this uses the stream's own precision and does not flush.
std::ostream& operator<<(std::ostream& os, const ZtCoordSystem& m)
{
    os << "[\n";
    for (int r = 0; r < 4; ++r) {
        os << "  [ ";
        for (int c = 0; c < 4; ++c)
            os << m.m[r][c] << " ";
        os << "]\n";
    }
    os << "\n]";
    return os;
}

// ---------------------------------------------------------------------------------------
// Geometric objects

Zt_GeoObj::~Zt_GeoObj()
{
}

// Replaces the contents of out with the object's meshes and moves their points out of the object's
// local space by its transform. other is merely passed on to meshData; its transform is not
// applied here.
ZtArray<ZtTMeshData>& ZtTMeshDataFromGeoObj(ZtArray<ZtTMeshData>& out, Zt_GeoObj& obj,
                                            unsigned long arg, Zt_GeoObj* other)
{
    out = obj.meshData(arg, other);
    for (int e = 0; e < out.count(); ++e) {
        // Must be a reference, since the points are changed in place within out.
        ZtDArray<ZtPoint>& points = out[e].points;
        for (int i = 0; i < points.count(); ++i)
            points[i].transform(obj.transform);
    }
    return out;
}
