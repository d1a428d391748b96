/*
 * Tests a singular value decomposition, the rank and pseudo-inverse derived from it, and the
 * column dot product. Random matrices are judged by properties that any correct answer has:
 * orthonormal factors, a product that restores the input, and the Moore–Penrose identities. Their
 * singular values are also compared with an independent double-precision calculation. Special
 * inputs such as near identities, diagonals, non-finite values and empty matrices have worked
 * expectations. In each case compute runs first, and the factors, rank and pseudo-inverse are read
 * from the same object afterwards.
 */
#include "ZtSVD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The values are listed row by row. The vector must hold at least rows * columns of them, as the
// copy does not check its length.
ZtFloatMatrix makeMatrix(int rows, int columns, const std::vector<float>& values)
{
    ZtFloatMatrix a(rows, columns);
    for (int i = 0; i < rows * columns; ++i)
        a.values[i] = values[static_cast<size_t>(i)];
    return a;
}

// Deterministic values in [-1, 1].
ZtFloatMatrix randomMatrix(int rows, int columns, unsigned seed)
{
    ZtFloatMatrix a(rows, columns);
    // Unsigned arithmetic wraps by definition, so a seed gives the same matrix on each run without
    // relying on a library distribution. Sixteen bits of the state are scaled: 0 becomes -1 and
    // 65535 becomes 65535 / 32767.5 - 1 = 1.
    unsigned state = seed * 2654435761u + 12345u;
    for (int i = 0; i < rows * columns; ++i) {
        state = state * 1103515245u + 12345u;
        a.values[i] = static_cast<float>((state >> 8) & 0xffff) / 32767.5f - 1.0f;
    }
    return a;
}

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations in double, descending.
std::vector<double> symmetricEigenvalues(std::vector<std::vector<double> > a)
{
    // The matrix was taken by value, so the rotations below work on a private copy and leave its
    // eigenvalues on the diagonal.
    const size_t n = a.size();
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (size_t p = 0; p < n; ++p)
            for (size_t q = p + 1; q < n; ++q)
                off += a[p][q] * a[p][q];
        // The limit is absolute and applies to a sum of squares, so it is met once the entries
        // above the diagonal are around 1e-15. The sweep count bounds the work if rounding keeps
        // the sum above it.
        if (off < 1e-30)
            break;
        for (size_t p = 0; p < n; ++p)
            for (size_t q = p + 1; q < n; ++q) {
                // An entry that is already zero needs no rotation, and it would be a zero divisor
                // in theta.
                if (a[p][q] == 0.0)
                    continue;
                double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                // Takes the smaller of the two possible tangents, so a rotation never exceeds 45°
                // and earlier progress is not undone by large turns. For the block [2 1; 1 2]
                // theta is 0 and t is 1, which leaves 1 and 3 on the diagonal.
                double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                // The columns are rotated first, then the rows of that result. Both passes are
                // needed: together they form JᵀAJ, which stays symmetric and keeps the
                // eigenvalues.
                for (size_t k = 0; k < n; ++k) {
                    double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (size_t k = 0; k < n; ++k) {
                    double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
            }
    }
    std::vector<double> values;
    for (size_t i = 0; i < n; ++i)
        values.push_back(a[i][i]);
    // Sorting through reverse iterators puts the largest value first, the order that the
    // decomposition also uses.
    std::sort(values.rbegin(), values.rend());
    return values;
}

// Singular values of A as square roots of the eigenvalues of AᵀA, descending.
std::vector<double> referenceSingularValues(const ZtFloatMatrix& A)
{
    const size_t n = A.columns;
    // AᵀA is n x n, so n values come back even when A has fewer rows. For a 1 x 3 input that is 3
    // values, while the decomposition reports 2; the caller compares just the reported ones.
    std::vector<std::vector<double> > ata(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            for (uint64_t k = 0; k < A.rows; ++k)
                ata[i][j] += static_cast<double>(A.at(k, i)) * A.at(k, j);
    std::vector<double> values = symmetricEigenvalues(ata);
    // Rounding can turn an eigenvalue that should be 0 into a tiny negative number, whose square
    // root would be NaN.
    for (double& v : values)
        v = std::sqrt(std::max(v, 0.0));
    return values;
}

// Requires a.columns to equal b.rows, which is not checked. Sums are kept in double and rounded
// once per entry, so the tolerances mostly measure the decomposition and not this product.
ZtFloatMatrix multiply(const ZtFloatMatrix& a, const ZtFloatMatrix& b)
{
    ZtFloatMatrix c(a.rows, b.columns);
    for (uint64_t i = 0; i < a.rows; ++i)
        for (uint64_t j = 0; j < b.columns; ++j) {
            double sum = 0.0;
            for (uint64_t k = 0; k < a.columns; ++k)
                sum += static_cast<double>(a.at(i, k)) * b.at(k, j);
            c.at(i, j) = static_cast<float>(sum);
        }
    return c;
}

ZtFloatMatrix transpose(const ZtFloatMatrix& a)
{
    ZtFloatMatrix t(a.columns, a.rows);
    for (uint64_t i = 0; i < a.rows; ++i)
        for (uint64_t j = 0; j < a.columns; ++j)
            t.at(j, i) = a.at(i, j);
    return t;
}

void expectMatrixNear(const ZtFloatMatrix& expected, const ZtFloatMatrix& actual, float tol,
                      const char* what)
{
    // A size mismatch leaves this helper before any entry is read out of range. The calling test
    // carries on, because a fatal assertion returns from the current function only.
    ASSERT_EQ(expected.rows, actual.rows) << what;
    ASSERT_EQ(expected.columns, actual.columns) << what;
    for (uint64_t i = 0; i < expected.rows; ++i)
        for (uint64_t j = 0; j < expected.columns; ++j)
            EXPECT_NEAR(expected.at(i, j), actual.at(i, j), tol) << what << " at " << i << "," << j;
}

// Columns 0..count-1 of M are orthonormal.
void expectOrthonormalColumns(const ZtFloatMatrix& M, int count, const char* what)
{
    // Pairing each column with itself checks for unit length, and with the others for a right
    // angle. count must not exceed the number of columns in M.
    for (int a = 0; a < count; ++a)
        for (int b = 0; b < count; ++b) {
            double dot = 0.0;
            for (uint64_t i = 0; i < M.rows; ++i)
                dot += static_cast<double>(M.at(i, a)) * M.at(i, b);
            EXPECT_NEAR(a == b ? 1.0 : 0.0, dot, 1e-5) << what << " columns " << a << "," << b;
        }
}

// U·diag(s)·Vᵀ over the first min(nu, n) values.
ZtFloatMatrix reconstruct(const ZtSVD& svd)
{
    ZtFloatMatrix A(svd.m, svd.n);
    // s can be longer than U is wide. A 2 x 3 input has nu = 2 but three values, so a third term
    // would read a column that U lacks. In the full 4 x 3 form n is the limit instead.
    int terms = std::min(svd.nu, svd.n);
    for (int i = 0; i < svd.m; ++i)
        for (int j = 0; j < svd.n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < terms; ++k)
                sum += static_cast<double>(svd.U.at(i, k)) * svd.s[k] * svd.V.at(j, k);
            A.at(i, j) = static_cast<float>(sum);
        }
    return A;
}

// One size to decompose, with the form of U to ask for. For 3 x 2 the thin form gives U two
// columns and the full form three.
struct Shape
{
    int rows;
    int columns;
    bool thin;
};

TEST(ZtSVDTest, RandomMatricesDecomposeAndPseudoInvert)
{
    // Covers square, wide and tall inputs, since the widths of U and the length of s depend on
    // which side is shorter.
    const Shape shapes[] = {{3, 3, true}, {3, 3, false}, {2, 3, true}, {2, 3, false},
                            {3, 2, true}, {3, 2, false}, {4, 3, false}, {1, 3, true}};
    for (const Shape& shape : shapes) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(testing::Message() << shape.rows << "x" << shape.columns
                                            << (shape.thin ? " thin" : " full") << " seed " << seed);
            ZtFloatMatrix A = randomMatrix(shape.rows, shape.columns, seed);
            ZtSVD svd;
            ASSERT_TRUE(svd.compute(A, shape.thin, true, true));

            const int m = shape.rows, n = shape.columns;
            EXPECT_EQ(m, svd.m);
            EXPECT_EQ(n, svd.n);
            EXPECT_EQ(shape.thin ? std::min(m, n) : m, svd.nu);
            // One value more than the row count is kept when there are enough columns: 2 x 3 gives
            // 3 values and 1 x 3 gives 2. The surplus one has to be near zero to match the
            // reference.
            ASSERT_EQ(std::min(m + 1, n), svd.s.count());
            EXPECT_EQ(static_cast<uint64_t>(m), svd.U.rows);
            EXPECT_EQ(static_cast<uint64_t>(svd.nu), svd.U.columns);
            EXPECT_EQ(static_cast<uint64_t>(n), svd.V.rows);
            EXPECT_EQ(static_cast<uint64_t>(n), svd.V.columns);

            std::vector<double> reference = referenceSingularValues(A);
            for (int k = 0; k < svd.s.count(); ++k) {
                EXPECT_GE(svd.s[k], 0.0f);
                if (k > 0) {
                    EXPECT_GE(svd.s[k - 1], svd.s[k]);
                }
                EXPECT_NEAR(reference[static_cast<size_t>(k)], svd.s[k], 2e-5);
            }
            expectOrthonormalColumns(svd.U, svd.nu, "U");
            expectOrthonormalColumns(svd.V, n, "V");
            expectMatrixNear(A, reconstruct(svd), 2e-5f, "U·S·Vᵀ");

            // Moore–Penrose identities.
            ZtFloatMatrix P = svd.pseudoInverse(true);
            ASSERT_EQ(static_cast<uint64_t>(n), P.rows);
            ASSERT_EQ(static_cast<uint64_t>(m), P.columns);
            ZtFloatMatrix AP = multiply(A, P), PA = multiply(P, A);
            expectMatrixNear(A, multiply(AP, A), 1e-4f, "A·P·A");
            // The tolerance is wider here because P grows with the reciprocal of the smallest
            // singular value kept, and its rounding errors grow with it.
            expectMatrixNear(P, multiply(PA, P), 1e-3f, "P·A·P");
            expectMatrixNear(AP, transpose(AP), 1e-4f, "(A·P)ᵀ");
            expectMatrixNear(PA, transpose(PA), 1e-4f, "(P·A)ᵀ");
        }
    }
}

TEST(ZtSVDTest, SingularValuesAloneMatchTheFullDecomposition)
{
    ZtFloatMatrix A = randomMatrix(3, 3, 9);
    ZtSVD full, valuesOnly;
    ASSERT_TRUE(full.compute(A, true, true, true));
    // The last two flags ask for U and V. Leaving both out must not change the values beyond
    // rounding.
    ASSERT_TRUE(valuesOnly.compute(A, true, false, false));
    ASSERT_EQ(full.s.count(), valuesOnly.s.count());
    for (int k = 0; k < full.s.count(); ++k)
        EXPECT_NEAR(full.s[k], valuesOnly.s[k], 1e-6f);
}

TEST(ZtSVDTest, IdentityShortcutOnlyForTheThinFormAndWithinTolerance)
{
    ZtFloatMatrix I = makeMatrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    ZtSVD svd;
    // For an identity in the thin form, U and V are filled in although neither was requested.
    ASSERT_TRUE(svd.compute(I, true, false, false));   // the shortcut sets U and V regardless
    ASSERT_EQ(3, svd.s.count());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(1.0f, svd.s[k]);
    expectMatrixNear(I, svd.U, 0.0f, "U");
    expectMatrixNear(I, svd.V, 0.0f, "V");

    // Within 1e-6 the input itself becomes U.
    ZtFloatMatrix near = makeMatrix(3, 3, {1, 5e-7f, 0, 0, 1, 0, 0, 0, 1.0000005f});
    ASSERT_TRUE(svd.compute(near, true, true, true));
    expectMatrixNear(near, svd.U, 0.0f, "U of a near identity");
    // The value is exactly 1 even though the input was slightly off, which shows that the shortcut
    // was taken.
    EXPECT_EQ(1.0f, svd.s[0]);

    // 2e-6 off takes the full algorithm: the values split around 1.
    ZtFloatMatrix off = makeMatrix(3, 3, {1, 2e-6f, 0, 0, 1, 0, 0, 0, 1});
    // With an off-diagonal entry e the outer values are about 1 + e/2 and 1 - e/2, here 1 ± 1e-6.
    // That is several float steps away from 1, so the strict comparisons can see the split.
    ASSERT_TRUE(svd.compute(off, true, true, true));
    EXPECT_GT(svd.s[0], 1.0f);
    EXPECT_LT(svd.s[2], 1.0f);

    // Without the thin flag the identity goes through the full algorithm too.
    ASSERT_TRUE(svd.compute(I, false, true, true));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(1.0f, svd.s[k], 1e-6f);
    expectMatrixNear(I, reconstruct(svd), 1e-6f, "identity");
}

TEST(ZtSVDTest, IdentityShortcutWithFewerRowsCountsMinimumOnes)
{
    // [I | 0] of 2 x 3 has rank 2, not 3.
    ZtFloatMatrix A = makeMatrix(2, 3, {1, 0, 0, 0, 1, 0});
    ZtSVD svd;
    ASSERT_TRUE(svd.compute(A, true, true, true));
    // The length still follows min(m + 1, n) = 3, so the entry beyond the two ones must be an
    // explicit zero. Counting it as a one would raise the rank to 3.
    ASSERT_EQ(3, svd.s.count());
    EXPECT_EQ(1.0f, svd.s[0]);
    EXPECT_EQ(1.0f, svd.s[1]);
    EXPECT_EQ(0.0f, svd.s[2]);
    EXPECT_EQ(2, svd.numericalRank());
    expectMatrixNear(makeMatrix(2, 2, {1, 0, 0, 1}), svd.U, 0.0f, "U");
    expectMatrixNear(makeMatrix(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}), svd.V, 0.0f, "V");
    // The rows of A are orthonormal, so its pseudo-inverse is simply its transpose.
    expectMatrixNear(transpose(A), svd.pseudoInverse(true), 0.0f, "pseudo-inverse");

    // More rows than columns: [I; 0] keeps n ones and U is the input.
    ZtFloatMatrix B = makeMatrix(3, 2, {1, 0, 0, 1, 0, 0});
    ASSERT_TRUE(svd.compute(B, true, true, true));
    ASSERT_EQ(2, svd.s.count());
    EXPECT_EQ(2, svd.numericalRank());
    expectMatrixNear(B, svd.U, 0.0f, "U");
}

TEST(ZtSVDTest, DiagonalMatricesSortAndFixSigns)
{
    // Pairs a diagonal with its absolute values in descending order and the number that are not
    // zero. For {1, -2, 0} the values are {2, 1, 0}: the minus sign has to move into U or V, which
    // the reconstruction check confirms.
    struct Case
    {
        std::vector<float> diagonal;
        std::vector<float> values;
        int rank;
    };
    const Case cases[] = {
        {{1, 3, 2}, {3, 2, 1}, 3},
        {{1, -2, 0}, {2, 1, 0}, 2},
        {{0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        // Only the diagonal is assigned, so this relies on a new matrix starting out as zeros.
        ZtFloatMatrix A(3, 3);
        for (int i = 0; i < 3; ++i)
            A.at(i, i) = c.diagonal[static_cast<size_t>(i)];
        ZtSVD svd;
        ASSERT_TRUE(svd.compute(A, true, true, true));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(c.values[static_cast<size_t>(k)], svd.s[k], 1e-6f) << "value " << k;
        EXPECT_EQ(c.rank, svd.numericalRank());
        expectMatrixNear(A, reconstruct(svd), 1e-6f, "U·S·Vᵀ");
    }

    // diag(1, 3, 2): the largest value comes from the second axis.
    ZtFloatMatrix A = makeMatrix(3, 3, {1, 0, 0, 0, 3, 0, 0, 0, 2});
    ZtSVD svd;
    ASSERT_TRUE(svd.compute(A, true, true, true));
    // A singular pair may have both its vectors negated without changing the product, so only
    // magnitudes are compared. The values 3, 2, 1 come from axes 1, 2, 0, which are the rows where
    // the columns of V have their unit entry.
    EXPECT_NEAR(1.0f, std::fabs(svd.U.at(1, 0)), 1e-6f);
    EXPECT_NEAR(1.0f, std::fabs(svd.V.at(1, 0)), 1e-6f);
    EXPECT_NEAR(1.0f, std::fabs(svd.V.at(2, 1)), 1e-6f);
    EXPECT_NEAR(1.0f, std::fabs(svd.V.at(0, 2)), 1e-6f);
}

TEST(ZtSVDTest, PseudoInverseCutDropsValuesBelowTheTolerance)
{
    ZtFloatMatrix A = makeMatrix(2, 2, {1, 0, 0, 1e-9f});
    ZtSVD svd;
    ASSERT_TRUE(svd.compute(A, true, true, true));
    EXPECT_EQ(1, svd.numericalRank());
    // With the cut, 1e-9 is treated as zero and its reciprocal is left out. Without it the same
    // value contributes 1 / 1e-9 = 1e9, which would swamp the rest of the inverse.
    expectMatrixNear(makeMatrix(2, 2, {1, 0, 0, 0}), svd.pseudoInverse(true), 0.0f, "cut");
    ZtFloatMatrix uncut = svd.pseudoInverse(false);
    EXPECT_NEAR(1e9f, uncut.at(1, 1), 1e3f);

    // An all-zero matrix inverts to the n x m zero matrix.
    ZtFloatMatrix zero(2, 3);
    ASSERT_TRUE(svd.compute(zero, true, true, true));
    EXPECT_EQ(0, svd.numericalRank());
    // Even with the cut turned off, an exact zero must not be inverted, or the result would hold
    // infinities or NaN.
    expectMatrixNear(ZtFloatMatrix(3, 2), svd.pseudoInverse(false), 0.0f, "zero");
}

TEST(ZtSVDTest, NonFiniteInputStopsWithFailure)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> inputs[] = {
        {1, 2, 3, 4, nan, 6, 7, 8, 9},
        {1, 2, 3, 4, inf, 6, 7, 8, 9},
        {nan, nan, nan, nan, nan, nan, nan, nan, nan},
    };
    for (const std::vector<float>& values : inputs) {
        ZtSVD svd;
        // compute has to end and report false for such input. The values array must still have its
        // normal length, so a caller can index it after a failure. The thin flag is off, which
        // keeps the identity shortcut out of play.
        EXPECT_FALSE(svd.compute(makeMatrix(3, 3, values), false, true, true));
        EXPECT_EQ(3, svd.s.count());
    }
}

TEST(ZtSVDTest, EmptyMatrices)
{
    ZtSVD svd;
    // Having no rows or no columns counts as success with rank 0. For 3 x 0 the length rule gives
    // min(4, 0) = 0 values.
    EXPECT_TRUE(svd.compute(ZtFloatMatrix(0, 3), false, true, true));
    EXPECT_EQ(0, svd.numericalRank());
    EXPECT_TRUE(svd.compute(ZtFloatMatrix(3, 0), false, true, true));
    EXPECT_EQ(0, svd.s.count());
    EXPECT_EQ(0, svd.numericalRank());
}

TEST(ZtSVDTest, ColumnDotPairsRowsFromEachRangesStart)
{
    ZtFloatMatrix a = makeMatrix(3, 2, {1, 2, 3, 4, 5, 6});
    ZtFloatMatrix b = makeMatrix(2, 1, {10, 100});
    // A range names a matrix by pointer, a column, a first row and an end row that is not
    // included. Row 1 of a meets row 0 of b, giving 4·10 + 6·100 = 640.
    ZtColumnRange ra = {&a, 1, 1, 3};   // 4, 6
    ZtColumnRange rb = {&b, 0, 0, 2};   // 10, 100
    EXPECT_EQ(640.0f, ZtColumnDot(ra, rb));
    // Equal first and end rows make an empty range, which gives 0 although the other range has two
    // rows.
    ZtColumnRange empty = {&a, 0, 2, 2};
    EXPECT_EQ(0.0f, ZtColumnDot(empty, rb));
}

} // namespace
