/*
 * Tests the 4x4 transform against a plain matrix product and values worked by hand. Points are row
 * vectors, so the product a * b applies a first, row 3 holds the translation and column 3 produces
 * w. Two fixed transforms recur: one whose column 3 is not 0, 0, 0, 1, which shows what an
 * operation does to that column, and its affine twin. Inverses are tried on random transforms of
 * rising generality, and the later tests cover interpolation, printing and the placing of mesh
 * data.
 */
#include "ZtCoordSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "MathTestSupport.h"
#include "ZtQuaternion.h"

namespace {

// Needs four rows of at least four values; the indexing does not check. Rows stand as the matrix
// stores them, so the last one holds the translation and w.
ZtCoordSystem fromRows(std::vector<std::vector<float>> rows)
{
    ZtCoordSystem m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = rows[r][c];
    return m;
}

// Written as "not within tolerance", so a NaN difference counts as far; a plain greater-than test
// would let it pass. Overloads the 3x3 version of the support header.
bool near(const ZtCoordSystem& a, const ZtCoordSystem& b, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= tolerance))
                return false;
    return true;
}

// Lifts a 3x3 matrix to a transform without translation, so that edits which rotate or scale can
// be stated as a product of two 4x4 matrices.
ZtCoordSystem linear(const ZtMatrix3& r)
{
    return ZtCoordSystem(r, ZtPoint(0, 0, 0));
}

// A general (non-affine) transform and an affine one with shear and scale.
const ZtCoordSystem kGeneral = fromRows({{2, 1, 0, 0.5f}, {0, 3, 1, 0}, {1, 0, 1, -0.25f}, {4, -2, 1, 2}});
// Same linear part and translation as kGeneral, with column 3 reset to 0, 0, 0, 1.
const ZtCoordSystem kAffine = fromRows({{2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 1, 0}, {4, -2, 1, 1}});

// A minimal geometric object: meshData hands out the object's own array by reference, not a copy,
// and notes its two arguments so that the test can see they were passed on.
class GeoBox : public Zt_GeoObj {
public:
    ZtArray<ZtTMeshData>& meshData(unsigned long arg, Zt_GeoObj* other) override
    {
        lastArg = arg;
        lastOther = other;
        return meshes;
    }
    ZtArray<ZtTMeshData> meshes;
    unsigned long lastArg = 0;
    Zt_GeoObj* lastOther = nullptr;
};

} // namespace

TEST(ZtCoordSystemTest, ConstructionAndAccess)
{
    EXPECT_EQ(ZtIdentityCoordSystem, ZtCoordSystem());
    const ZtMatrix3 r = elementary(1, 0.4f);
    const ZtCoordSystem m(r, ZtPoint(1, 2, 3));
    EXPECT_EQ(0.0f, m[0][3]);
    EXPECT_EQ(1.0f, m[3][3]);
    ZtMatrix3 back;
    m.getRotation(back);
    EXPECT_EQ(r, back);
    EXPECT_EQ(ZtPoint(1, 2, 3), m.translation());
    ZtPoint t;
    m.getTranslation(t);
    EXPECT_EQ(ZtPoint(1, 2, 3), t);

    // kGeneral has a column 3 that the setters must not reset: setRotation writes the 3x3 part and
    // setTranslation the first three elements of row 3, leaving w at 2.
    ZtCoordSystem edited = kGeneral;
    edited.setRotation(r);
    EXPECT_EQ(0.5f, edited[0][3]);      // column 3 stays
    EXPECT_EQ(4.0f, edited[3][0]);      // translation stays
    edited.setTranslation(ZtPoint(7, 8, 9));
    EXPECT_EQ(2.0f, edited[3][3]);
    EXPECT_EQ(ZtPoint(7, 8, 9), edited.translation());

    ZtCoordSystem d = kGeneral;
    // All four diagonal elements change, w included, and the rest stays; setIdentity(2) below
    // clears the rest as well.
    d.setDiagonal(5);
    EXPECT_EQ(fromRows({{5, 1, 0, 0.5f}, {0, 5, 1, 0}, {1, 0, 5, -0.25f}, {4, -2, 1, 5}}), d);
    EXPECT_EQ(&d, &d.setIdentity(2));
    EXPECT_EQ(fromRows({{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}}), d);
    d.copyFrom(kAffine);
    EXPECT_EQ(kAffine, d);

    ZtPoint angles;
    ZtCoordSystem(elementary(3, 0.3f), ZtPoint(1, 1, 1)).getEulerAngles(angles, ZtEulerOrder(0));
    EXPECT_TRUE(angles.isClose(ZtPoint(0, 0, 0.3f))) << angles;
}

TEST(ZtCoordSystemTest, ProductsAndArithmetic)
{
    // The result is also an operand, first the left and then the right one; storing elements
    // before the inputs are read would spoil the later sums.
    ZtCoordSystem m = kGeneral;
    m.setProduct(m, kAffine);
    EXPECT_TRUE(near(product(kGeneral, kAffine), m, 1e-5f));
    m = kAffine;
    m.setProduct(kGeneral, m);
    EXPECT_TRUE(near(product(kGeneral, kAffine), m, 1e-5f));

    // postMultiply of affine transforms equals the full product.
    const ZtCoordSystem other(elementary(2, 0.7f), ZtPoint(1, -1, 2));
    m = kAffine;
    m.postMultiply(other);
    EXPECT_TRUE(near(product(kAffine, other), m, 1e-5f));
    // Column 3 is neither read nor written.
    m = kGeneral;
    m.postMultiply(other);
    EXPECT_EQ(0.5f, m[0][3]);
    EXPECT_EQ(2.0f, m[3][3]);

    const ZtMatrix3 r = elementary(3, 0.5f);
    m = kGeneral;
    m.postMultiply(r);
    ZtCoordSystem expected = product(kGeneral, linear(r));
    for (int i = 0; i < 4; ++i)
        expected[i][3] = kGeneral[i][3];
    EXPECT_TRUE(near(expected, m, 1e-5f));

    m = kAffine;
    m.preMultiply(r);
    EXPECT_TRUE(near(product(linear(r), kAffine), m, 1e-5f));

    // The elements are small multiples of 0.25, which a float holds exactly, so going there and
    // back can be compared with EXPECT_EQ.
    m.setSum(kGeneral, kAffine);
    m.setDifference(m, kAffine);
    EXPECT_EQ(kGeneral, m);
    m.setSum(kGeneral, 1);
    m.setDifference(m, 1);
    EXPECT_EQ(kGeneral, m);
    m *= 2;
    EXPECT_EQ(8.0f, m[3][0]);
    m = kGeneral;
    m.transpose();
    EXPECT_EQ(0.5f, m[3][0]);
    EXPECT_EQ(4.0f, m[0][3]);
    m.setTranspose(m);
    EXPECT_EQ(kGeneral, m);
}

TEST(ZtCoordSystemTest, TransformPoints)
{
    ZtCoordSystem m = ZtIdentityCoordSystem;
    m.setTranslation(ZtPoint(10, 0, 0));
    ZtPoint out;
    ZtTransformPoint(out, ZtPoint(1, 2, 3), m);
    EXPECT_EQ(ZtPoint(11, 2, 3), out);
    // Doubles w too: (1, 2, 3, 1) becomes (2, 4, 6, 2), and dividing by w gives the point back.
    m.setIdentity(2);
    ZtTransformPoint(out, ZtPoint(1, 2, 3), m);
    EXPECT_EQ(ZtPoint(1, 2, 3), out);

    // Full products with the division by w.
    const float v[4] = {1, 2, 3, 1};
    float h[4];
    // Each component is v times a column: h is (9, 5, 6, 1.75), and the point below is the first
    // three divided by 1.75.
    ZtTransformHomogen(h, v, kGeneral);
    EXPECT_FLOAT_EQ(1 * 2 + 3 * 1 + 4, h[0]);
    EXPECT_FLOAT_EQ(1 + 6 - 2, h[1]);
    EXPECT_FLOAT_EQ(2 + 3 + 1, h[2]);
    EXPECT_FLOAT_EQ(0.5f - 0.75f + 2, h[3]);
    ZtTransformPoint(out, ZtPoint(1, 2, 3), kGeneral);
    EXPECT_TRUE(out.isClose(ZtPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3])));
    ZtPoint p(1, 2, 3);
    p.transform(kGeneral);
    EXPECT_EQ(out, p);

    float c[4];
    // Here each component is a row of kGeneral times v, giving (4.5, 9, 3.75, 5), so the division
    // is by 5.
    ZtTransformHomogenByTranspose(c, kGeneral, v);
    EXPECT_FLOAT_EQ(2 + 2 + 0.5f, c[0]);
    EXPECT_FLOAT_EQ(6 + 3, c[1]);
    EXPECT_FLOAT_EQ(1 + 3 - 0.25f, c[2]);
    EXPECT_FLOAT_EQ(4 - 4 + 3 + 2, c[3]);
    ZtTransformPointByTranspose(out, kGeneral, ZtPoint(1, 2, 3));
    EXPECT_TRUE(out.isClose(ZtPoint(c[0] / c[3], c[1] / c[3], c[2] / c[3])));
    p.set(1, 2, 3);
    p.transformByTranspose(kGeneral);
    EXPECT_EQ(out, p);

    // In place.
    float w[4] = {1, 2, 3, 1};
    ZtTransformHomogen(w, w, kGeneral);
    EXPECT_EQ(h[0], w[0]);
    EXPECT_EQ(h[3], w[3]);
    float copy[4];
    ZtCopy4(copy, w);
    EXPECT_EQ(w[2], copy[2]);
}

TEST(ZtCoordSystemTest, LocalAndParentEditsMultiplyOnEachSide)
{
    const ZtPoint n(0, 0.6f, 0.8f);
    const float a = 0.45f;
    ZtMatrix3 rn;
    ZtRotationFromVector(rn, n * a);
    struct Case {
        const char* name;
        void (*edit)(ZtCoordSystem&);
        ZtCoordSystem left;    // this = left·this
    };
    // The edits are plain function pointers, so their lambdas cannot capture n and a and repeat
    // the numbers; these must stay equal to the ones above.
    const std::vector<Case> local = {
        {"translateX", [](ZtCoordSystem& m) { m.translateX(1.5f); }, translation(1.5f, 0, 0)},
        {"translateY", [](ZtCoordSystem& m) { m.translateY(-2); }, translation(0, -2, 0)},
        {"translateZ", [](ZtCoordSystem& m) { m.translateZ(3); }, translation(0, 0, 3)},
        {"translate", [](ZtCoordSystem& m) { m.translate(ZtPoint(1, 2, 3)); }, translation(1, 2, 3)},
        {"preScale", [](ZtCoordSystem& m) { m.preScale(ZtPoint(2, 3, 4)); },
         linear(ZtMatrix3(ZtPoint(2, 0, 0), ZtPoint(0, 3, 0), ZtPoint(0, 0, 4)))},
        {"rotate", [](ZtCoordSystem& m) { m.rotate(ZtPoint(0, 0.6f, 0.8f), 0.45f); }, linear(rn)},
    };
    for (const Case& c : local) {
        // Starting from kGeneral shows that column 3 takes part: translateX(1.5) adds 1.5 times
        // row 0 to row 3, so [3][0] becomes 3 + 4 = 7 and w becomes 0.75 + 2 = 2.75.
        ZtCoordSystem m = kGeneral;
        c.edit(m);
        EXPECT_TRUE(near(product(c.left, kGeneral), m, 1e-5f)) << c.name << m;
    }
    // In this table the member named left is used as the right-hand factor. postTranslateX(1.5)
    // adds 1.5 times column 3 to column 0, so [0][0] becomes 2 + 0.75 = 2.75.
    const std::vector<Case> parent = {
        {"postTranslateX", [](ZtCoordSystem& m) { m.postTranslateX(1.5f); }, translation(1.5f, 0, 0)},
        {"postTranslateY", [](ZtCoordSystem& m) { m.postTranslateY(-2); }, translation(0, -2, 0)},
        {"postTranslateZ", [](ZtCoordSystem& m) { m.postTranslateZ(3); }, translation(0, 0, 3)},
        {"postTranslate", [](ZtCoordSystem& m) { m.postTranslate(1, 2, 3); }, translation(1, 2, 3)},
        {"postScale", [](ZtCoordSystem& m) { m.postScale(2, 3, 4); },
         linear(ZtMatrix3(ZtPoint(2, 0, 0), ZtPoint(0, 3, 0), ZtPoint(0, 0, 4)))},
        {"postRotateX", [](ZtCoordSystem& m) { m.postRotateX(0.3f); }, linear(elementary(1, 0.3f))},
        {"postRotateY", [](ZtCoordSystem& m) { m.postRotateY(0.3f); }, linear(elementary(2, 0.3f))},
        {"postRotateZ", [](ZtCoordSystem& m) { m.postRotateZ(0.3f); }, linear(elementary(3, 0.3f))},
        {"postRotate", [](ZtCoordSystem& m) { m.postRotate(ZtPoint(0, 0.6f, 0.8f), 0.45f); }, linear(rn)},
    };
    for (const Case& c : parent) {
        ZtCoordSystem m = kGeneral;
        c.edit(m);
        EXPECT_TRUE(near(product(kGeneral, c.left), m, 1e-5f)) << c.name << m;
    }

    // The local rotations turn the linear part only.
    struct Rot { int axis; void (*edit)(ZtCoordSystem&); };
    for (const Rot& c : std::vector<Rot>{{1, [](ZtCoordSystem& m) { m.rotateX(0.3f); }},
                                         {2, [](ZtCoordSystem& m) { m.rotateY(0.3f); }},
                                         {3, [](ZtCoordSystem& m) { m.rotateZ(0.3f); }}}) {
        ZtCoordSystem m = kGeneral;
        c.edit(m);
        // The full product would also turn column 3, putting -0.25 * sin(0.3) into [1][3] for the
        // X turn where rotateX leaves 0; hence the loop restores rows 0 to 2. Row 3 passes through
        // this product unchanged.
        ZtCoordSystem expected = product(linear(elementary(c.axis, 0.3f)), kGeneral);
        for (int i = 0; i < 3; ++i)
            expected[i][3] = kGeneral[i][3];
        EXPECT_TRUE(near(expected, m, 1e-5f)) << c.axis;
        EXPECT_EQ(kGeneral.translation(), m.translation());
    }
}

TEST(ZtCoordSystemTest, TranslateFollowsOwnAxesPostTranslateTheParents)
{
    // After the quarter turn row 0 is (0, 1, 0), so a step of 1 along the transform's own X raises
    // y from 5 to 6, while the parent's X raises x.
    ZtCoordSystem m(elementary(3, kPi / 2), ZtPoint(5, 5, 5));
    ZtCoordSystem post = m;
    m.translateX(1);
    EXPECT_TRUE(m.translation().isClose(ZtPoint(5, 6, 5))) << m.translation();
    post.postTranslateX(1);
    EXPECT_TRUE(post.translation().isClose(ZtPoint(6, 5, 5))) << post.translation();

    // About a pivot: the pivot itself stays where the transform's linear part leaves it.
    ZtCoordSystem pivoted(elementary(3, kPi / 2), ZtPoint(0, 0, 0));
    pivoted.aboutPivot(ZtPoint(1, 1, 0));
    ZtPoint out;
    ZtTransformPoint(out, ZtPoint(1, 1, 0), pivoted);
    EXPECT_TRUE(out.isClose(ZtPoint(1, 1, 0))) << out;
    // The offset from the pivot, (1, 0, 0), turns into (0, 1, 0) and is added to (1, 1, 0) again.
    ZtTransformPoint(out, ZtPoint(2, 1, 0), pivoted);
    EXPECT_TRUE(out.isClose(ZtPoint(1, 2, 0))) << out;
}

TEST(ZtCoordSystemTest, InversesUndoTheirKindOfTransform)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> u(-2, 2);
    for (int n = 0; n < 100; ++n) {
        ZtMatrix3 r;
        ZtRotationFromVector(r, ZtPoint(u(rng), u(rng), u(rng)));
        const ZtPoint t(u(rng), u(rng), u(rng));
        const ZtCoordSystem rigid(r, t);
        // Scaling whole rows keeps them at right angles but not at unit length, which is the
        // difference between the orthogonal and the rigid kind.
        ZtMatrix3 scaledRows = r;
        scaledRows[0] = scaledRows[0] * 2.5f;
        scaledRows[1] = scaledRows[1] * 0.5f;
        scaledRows[2] = scaledRows[2] * 1.5f;
        const ZtCoordSystem orthogonal(scaledRows, t);
        ZtCoordSystem affine = orthogonal;
        affine[1][0] += 0.7f;   // shear
        ZtCoordSystem general = affine;
        general[0][3] = 0.1f;
        general[2][3] = -0.05f;
        general[3][3] = 1.5f;

        struct Case { const char* name; const ZtCoordSystem& src; void (*inverse)(ZtCoordSystem&, const ZtCoordSystem&); };
        // A source is paired with a routine for its own kind or a wider one, so a rigid transform
        // also goes through the orthogonal and affine inverses. The in-place entries copy the
        // source first and then invert the copy from itself.
        const std::vector<Case> cases = {
            {"rigid", rigid, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o.setRigidInverse(s); }},
            {"orthogonal/rigid src", rigid, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o.setOrthogonalInverse(s); }},
            {"orthogonal", orthogonal, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o.setOrthogonalInverse(s); }},
            {"affine", affine, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o.setAffineInverse(s); }},
            {"affine/rigid src", rigid, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o.setAffineInverse(s); }},
            {"general", general, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o.setInverse(s); }},
            {"general/affine src", affine, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o.setInverse(s); }},
            {"invert", general, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o = s; o.invert(); }},
            {"rigidInvert", rigid, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o = s; o.rigidInvert(); }},
            {"orthogonalInvert", orthogonal, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o = s; o.orthogonalInvert(); }},
            {"setInverse in place", general, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o = s; o.setInverse(o); }},
            {"setRigidInverse in place", rigid, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o = s; o.setRigidInverse(o); }},
            {"setAffineInverse in place", affine, [](ZtCoordSystem& o, const ZtCoordSystem& s) { o = s; o.setAffineInverse(o); }},
        };
        for (const Case& c : cases) {
            // Filled with unrelated values, so an element the routine fails to write spoils the
            // product.
            ZtCoordSystem inv = kGeneral;
            c.inverse(inv, c.src);
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(near(ZtIdentityCoordSystem, product(c.src, inv), 3e-4f)) << product(c.src, inv);
            ASSERT_TRUE(near(ZtIdentityCoordSystem, product(inv, c.src), 3e-4f)) << product(inv, c.src);
        }
        // The affine routines compose with postMultiply as well.
        ZtCoordSystem inv;
        inv.setRigidInverse(rigid);
        // postMultiply leaves column 3 as it is, so this also needs the inverse to have set it to
        // 0, 0, 0, 1.
        inv.postMultiply(rigid);
        ASSERT_TRUE(near(ZtIdentityCoordSystem, inv, 1e-4f));
        inv.setOrthogonalInverse(orthogonal);
        inv.postMultiply(orthogonal);
        ASSERT_TRUE(near(ZtIdentityCoordSystem, inv, 1e-4f));
    }
}

TEST(ZtCoordSystemTest, DeterminantsAndCofactors)
{
    // det(kGeneral) expanded by hand along the first row.
    const float det = kGeneral.determinant();
    ZtCoordSystem inv;
    inv.setInverse(kGeneral);
    EXPECT_NEAR(1.0f / det, inv.determinant(), 1e-5f);
    EXPECT_FLOAT_EQ(det, ZtDeterminant4(kGeneral.data()));
    EXPECT_FLOAT_EQ(ZtIdentityCoordSystem.determinant(), 1.0f);
    EXPECT_FLOAT_EQ(16.0f, ZtCoordSystem().setIdentity(2).determinant());
    // Laplace along row 0 with the cofactors.
    float sum = 0;
    // Gives 2 * 7.25 + 1 * 3 + 0 + 0.5 * -7 = 14, the determinant.
    for (int k = 0; k < 4; ++k)
        sum += kGeneral[0][k] * kGeneral.cofactor(0, k);
    EXPECT_FLOAT_EQ(det, sum);
    EXPECT_FLOAT_EQ(kGeneral.cofactor(2, 1), ZtCofactor4(kGeneral.data(), 2, 1));

    // Sub-lists: rows 1, 3 and columns 0, 2 give the 2x2 determinant.
    const int rows[2] = {1, 3}, cols[2] = {0, 2};
    // The chosen elements are 0, 1 over 4, 1, so the result is -4. A size of 1 uses the first
    // entry of each list, and a size of 0 gives 0.
    EXPECT_FLOAT_EQ(0 * 1 - 1 * 4, kGeneral.determinant(rows, cols, 2));
    EXPECT_FLOAT_EQ(kGeneral[1][0], kGeneral.determinant(rows, cols, 1));
    EXPECT_EQ(0.0f, kGeneral.determinant(rows, cols, 0));
    // The last two arguments are places in the lists, not matrix indices: dropping place 0 from
    // both leaves row 3 and column 2, and dropping places 0 and 1 leaves row 3 and column 0, with
    // a negative sign.
    EXPECT_FLOAT_EQ(kGeneral[3][2], kGeneral.minor(rows, cols, 2, 0, 0));
    EXPECT_FLOAT_EQ(-kGeneral[3][0], kGeneral.cofactor(rows, cols, 2, 0, 1));

    int out[3];
    const int in[4] = {0, 1, 2, 3};
    ZtRemoveIndex(out, in, 4, 1);
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(2, out[1]);
    EXPECT_EQ(3, out[2]);

    // The adjugate is the inverse times the determinant.
    ZtCoordSystem adj = kGeneral;
    adj.adjoint();
    ZtCoordSystem scaled = inv;
    scaled *= det;
    EXPECT_TRUE(near(scaled, adj, 1e-4f)) << adj << scaled;

    // A singular transform gives non-finite elements rather than a made-up answer.
    ZtCoordSystem singular = fromRows({{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    // Row 1 is twice row 0, so the determinant is 0 and no inverse exists.
    inv.setInverse(singular);
    EXPECT_FALSE(std::isfinite(inv[0][0]));
}

TEST(ZtCoordSystemTest, Predicates)
{
    ZtCoordSystem m;
    EXPECT_TRUE(m.isAffine());
    m[3][3] = 2;
    EXPECT_FALSE(m.isAffine());
    EXPECT_FALSE(m.hasUnitRows());
    EXPECT_TRUE(m.isValid());

    // Row 1 has length 1, from 0.36 + 0.64, but its dot product with row 0 is 0.6. The next
    // transform is the reverse: lengths 3, 2 and 0.5 at right angles.
    const ZtCoordSystem shear = linear(ZtMatrix3(ZtPoint(1, 0, 0), ZtPoint(0.6f, 0.8f, 0), ZtPoint(0, 0, 1)));
    EXPECT_TRUE(shear.hasUnitRows());
    EXPECT_FALSE(shear.hasOrthogonalRows());
    const ZtCoordSystem scaled = linear(ZtMatrix3(ZtPoint(0, 3, 0), ZtPoint(-2, 0, 0), ZtPoint(0, 0, 0.5f)));
    EXPECT_TRUE(scaled.hasOrthogonalRows());
    EXPECT_FALSE(scaled.hasUnitRows());
    ZtCoordSystem longRow = ZtIdentityCoordSystem;
    longRow[2][2] = 1.0001f;
    EXPECT_FALSE(longRow.hasUnitRows());
    longRow[2][2] = 1.00009f;
    EXPECT_TRUE(longRow.hasUnitRows());

    ZtCoordSystem close = ZtIdentityCoordSystem;
    close[3][1] = 0.0001f;
    EXPECT_TRUE(close.isClose(ZtIdentityCoordSystem));
    close[3][1] = 0.0002f;
    EXPECT_FALSE(close.isClose(ZtIdentityCoordSystem));
    EXPECT_TRUE(close != ZtIdentityCoordSystem);

    ZtCoordSystem nan;
    nan[1][3] = std::nanf("");
    // A single NaN, here in column 3, makes the transform invalid and unequal even to itself.
    EXPECT_FALSE(nan.isValid());
    EXPECT_FALSE(nan.isAffine());
    EXPECT_FALSE(nan == nan);
}

TEST(ZtCoordSystemTest, OrthonormalizeRotationKeepsTranslation)
{
    ZtMatrix3 r = elementary(1, 0.5f);
    r[0][1] += 0.01f;
    r[2][2] *= 0.99f;
    ZtCoordSystem m(r, ZtPoint(1, 2, 3));
    m[0][3] = 0.25f;
    m.orthonormalizeRotation();
    ZtMatrix3 l;
    m.getRotation(l);
    EXPECT_TRUE(l.hasUnitRows());
    EXPECT_TRUE(l.hasOrthogonalRows());
    EXPECT_EQ(ZtPoint(1, 2, 3), m.translation());
    EXPECT_EQ(0.25f, m[0][3]);
}

TEST(ZtCoordSystemTest, InterpolationBetweenKeys)
{
    const ZtCoordSystem from(ZtIdentityMatrix3, ZtPoint(0, 0, 0));
    const ZtCoordSystem to(elementary(3, kPi / 2), ZtPoint(2, 4, -6));
    // Prefilled with kGeneral, whose column 3 is not affine, so isAffine below shows that the call
    // resets that column.
    ZtCoordSystem out = kGeneral;
    ZtCoordSystem& returned = ZtInterpolateCoordSystem(out, from, to, 0.5f);
    EXPECT_EQ(&out, &returned);
    EXPECT_TRUE(near(ZtCoordSystem(elementary(3, kPi / 4), ZtPoint(1, 2, -3)), out, 1e-5f)) << out;
    EXPECT_TRUE(out.isAffine());

    // Three keys: translations (0,0,0), (1,0,0), (4,0,0) at times 0, 1, 2 give 2.25 at 1.5.
    const ZtCoordSystem k0(ZtIdentityMatrix3, ZtPoint(0, 0, 0));
    const ZtCoordSystem k1(elementary(3, 0.1f), ZtPoint(1, 0, 0));
    const ZtCoordSystem k2(elementary(3, 0.4f), ZtPoint(4, 0, 0));
    out = kGeneral;
    // Translations and angles follow t * t and 0.1 * t * t, so at 1.5 they are 2.25 and 0.225; a
    // straight line from the second key to the third would give 2.5 and 0.25.
    ZtInterpolateCoordSystem(out, k0, k1, k2, 0, 1, 2, 1.5f);
    EXPECT_TRUE(out.translation().isClose(ZtPoint(2.25f, 0, 0))) << out;
    EXPECT_TRUE(near(ZtCoordSystem(elementary(3, 0.225f), ZtPoint(2.25f, 0, 0)), out, 1e-5f)) << out;
    out.setInterpolated(k0, k1, k2, 0, 1, 2, 1);
    EXPECT_TRUE(near(k1, out, 1e-6f));
}

TEST(ZtCoordSystemTest, SixteenFloatRoutines)
{
    ZtCoordSystem z;
    z.setRotationZ(kPi / 2);
    EXPECT_TRUE(near(ZtCoordSystem(elementary(3, kPi / 2), ZtPoint(0, 0, 0)), z, 1e-6f));
    ZtCoordSystem full = kGeneral;
    // Replaces the whole transform: the old translation and column 3 are gone, and an angle of 0
    // leaves the identity.
    full.setRotationZ(0);
    EXPECT_EQ(ZtIdentityCoordSystem, full);

    float out[16];
    ZtMultiplyMatrix4(out, kGeneral.data(), kAffine.data());
    const ZtCoordSystem expected = product(kGeneral, kAffine);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.data()[i], out[i]) << i;
    ZtCoordSystem a = kGeneral;
    // The first argument is both the left factor and the result. The comparison can be exact
    // because the sums involved fit in a float without rounding.
    ZtMultiplyMatrix4InPlace(a.data(), kAffine.data());
    EXPECT_EQ(expected, a);
}

TEST(ZtCoordSystemTest, Printing)
{
    ZtCoordSystem m;
    m.setTranslation(ZtPoint(1.5f, -2, 1.0f / 3));
    std::ostringstream printed;
    // Sets the stream to 14 digits and leaves it so, as the check below shows; 1/3 held as a float
    // then prints as 0.33333334326744. The operator gets a fresh stream with the default of 6
    // digits.
    m.printOn(printed);
    EXPECT_EQ("[\n[1  0  0  0  ]\n [0  1  0  0  ]\n [0  0  1  0  ]\n [1.5  -2  0.33333334326744  1  ]\n]",
              printed.str());
    EXPECT_EQ(14, printed.precision());

    std::ostringstream streamed;
    streamed << m;
    EXPECT_EQ("[\n  [ 1 0 0 0 ]\n  [ 0 1 0 0 ]\n  [ 0 0 1 0 ]\n  [ 1.5 -2 0.333333 1 ]\n\n]", streamed.str());
}

TEST(ZtCoordSystemTest, MeshDataOfAGeometricObjectIsPlaced)
{
    GeoBox box;
    box.meshes.setSize(2);
    box.meshes[0].points.append(ZtPoint(1, 0, 0));
    box.meshes[0].points.append(ZtPoint(0, 1, 0));
    box.meshes[0].indices.append(0);
    box.meshes[0].indices.append(1);
    box.meshes[1].points.append(ZtPoint(0, 0, 2));
    // A quarter turn about Z and then 10 along X: (1, 0, 0) becomes (0, 1, 0) and then (10, 1, 0),
    // and (0, 1, 0) ends at (9, 0, 0).
    box.transform = ZtCoordSystem(elementary(3, kPi / 2), ZtPoint(10, 0, 0));

    ZtArray<ZtTMeshData> out;
    ZtArray<ZtTMeshData>& returned = ZtTMeshDataFromGeoObj(out, box, 17ul, &box);
    EXPECT_EQ(&out, &returned);
    EXPECT_EQ(17ul, box.lastArg);
    EXPECT_EQ(&box, box.lastOther);
    ASSERT_EQ(2, out.count());
    EXPECT_TRUE(out[0].points[0].isClose(ZtPoint(10, 1, 0))) << out[0].points[0];
    EXPECT_TRUE(out[0].points[1].isClose(ZtPoint(9, 0, 0))) << out[0].points[1];
    EXPECT_TRUE(out[1].points[0].isClose(ZtPoint(10, 0, 2))) << out[1].points[0];
    EXPECT_EQ(1, out[0].indices[1]);
    // The object's own data stays in its own coordinates.
    EXPECT_EQ(ZtPoint(1, 0, 0), box.meshes[0].points[0]);
}
