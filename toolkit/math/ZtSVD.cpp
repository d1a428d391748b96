/*
 * Factors a matrix as A = U·diag(s)·Vᵀ and derives the rank and pseudo-inverse from the factors.
 * compute reduces a copy of A to two diagonals, s and e, by reflections, builds U and V from those
 * reflections, and then rotates e away until s holds the singular values in descending order.
 * Every rotation of s and e is repeated on the columns of U or V, which keeps the product equal to
 * A. numericalRank and pseudoInverse only read the stored results, so compute has to come first.
 */
#include "ZtSVD.h"

#include <algorithm>
#include <cmath>

// The convergence tests use tiny + eps·(neighbours): the relative part follows the scale of the
// matrix, while tiny lets values below the normal float range count as zero.
const float ZtSVD::eps = 1.1920929e-7f;   // 2^-23
const float ZtSVD::tiny = 1.1754944e-38f; // 2^-126

void ZtFloatMatrix::setZero(uint64_t r, uint64_t c)
{
    rows = r;
    columns = c;
    // The element count is narrowed to int, so r·c must fit. Storage is kept when only the shape
    // changes, for example from 2×3 to 3×2.
    int count = static_cast<int>(r * c);
    if (values.count() != count)
        values.resize(count);
    for (int i = 0; i < count; ++i)
        values[i] = 0.0f;
}

void ZtFloatMatrix::setIdentity(uint64_t n)
{
    setZero(n, n);
    for (uint64_t i = 0; i < n; ++i)
        at(i, i) = 1.0f;
}

// The length comes from a alone; b.endRow is not read, so b must have at least as many rows from
// its firstRow.
float ZtColumnDot(const ZtColumnRange& a, const ZtColumnRange& b)
{
    float sum = 0.0f;
    uint64_t j = b.firstRow;
    for (uint64_t i = a.firstRow; i < a.endRow; ++i, ++j)
        sum += a.matrix->at(i, a.column) * b.matrix->at(j, b.column);
    return sum;
}

namespace {

// hypot in double, rounded to float.
float hypotf2(float a, float b)
{
    // Squares that overflow a float, such as (1e30)², still fit in a double.
    return static_cast<float>(std::hypot(static_cast<double>(a), static_cast<double>(b)));
}

// Σ over rows first..end-1 of column c of M times column d.
float columnDot(const ZtFloatMatrix& M, int c, int d, int first, int end)
{
    ZtColumnRange a = {&M, static_cast<uint64_t>(c), static_cast<uint64_t>(first),
                       static_cast<uint64_t>(end)};
    ZtColumnRange b = {&M, static_cast<uint64_t>(d), static_cast<uint64_t>(first),
                       static_cast<uint64_t>(end)};
    return ZtColumnDot(a, b);
}

// Rotates columns j and k of M by (cs, sn): (Mj, Mk) = (cs·Mj + sn·Mk, −sn·Mj + cs·Mk).
void rotateColumns(ZtFloatMatrix& M, int rows, int j, int k, float cs, float sn)
{
    for (int i = 0; i < rows; ++i) {
        // t holds the new element of column j, because the next line still needs the old one.
        float t = cs * M.at(i, j) + sn * M.at(i, k);
        M.at(i, k) = -sn * M.at(i, j) + cs * M.at(i, k);
        M.at(i, j) = t;
    }
}

void swapColumns(ZtFloatMatrix& M, int rows, int j, int k)
{
    for (int i = 0; i < rows; ++i)
        std::swap(M.at(i, j), M.at(i, k));
}

void fillZero(ZtDArray<float>& a, int count)
{
    a.resize(count);
    for (int i = 0; i < count; ++i)
        a[i] = 0.0f;
}

} // namespace

// Fills s, U and V directly when A is the identity to within 1e-6 per element, whatever compute's
// want flags say. NaN fails the negated test. An empty matrix passes, as there is no element to
// test.
bool ZtSVD::identityShortcut(const ZtFloatMatrix& A)
{
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            float want = i == j ? 1.0f : 0.0f;
            if (!(std::fabs(A.at(i, j) - want) <= 1e-6f))
                return false;
        }

    // min(m, n) unit values, then zeros.
    int ones = std::min(m, n);
    fillZero(s, n);
    for (int i = 0; i < ones; ++i)
        s[i] = 1.0f;
    V.setIdentity(n);
    if (m < n) {
        U.setZero(m, nu);
        for (int i = 0; i < m && i < nu; ++i)
            U.at(i, i) = 1.0f;
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                V.at(i, j) = A.at(i, j);
    } else {
        U = A;
    }
    return true;
}

// Returns false only when the sweeps run out of passes; s, U and V are then left half-way and
// should not be used.
bool ZtSVD::compute(const ZtFloatMatrix& A, bool thinU, bool wantU, bool wantV)
{
    m = static_cast<int>(A.rows);
    n = static_cast<int>(A.columns);
    thin = thinU;
    // A 5×3 matrix gets 3 columns in U when thin and 5 when full.
    nu = thin ? std::min(m, n) : m;

    if (thin && identityShortcut(A))
        return true;

    if (m == 0 || n == 0) {
        // Nothing to decompose: zero values, an empty U and an identity V.
        fillZero(s, std::min(m + 1, n));
        if (wantU)
            U.setZero(m, nu);
        if (wantV)
            V.setIdentity(n);
        return true;
    }

    ZtFloatMatrix W = A;
    // A wide matrix leaves a bidiagonal form one larger than its row count, hence m + 1: 2×5 needs
    // three entries.
    fillZero(s, std::min(m + 1, n));
    if (wantU)
        U.setZero(m, nu);
    if (wantV)
        V.setZero(n, n);
    ZtDArray<float> e;
    fillZero(e, n);
    ZtDArray<float> work;
    fillZero(work, m);

    // nct counts the column reflections and nrt the row reflections; a row or column part with a
    // single element left needs none. A 4×3 matrix has nct = 3 and nrt = 1.
    const int nct = std::min(m - 1, n);
    const int nrt = std::max(0, std::min(n - 2, m));

    // Householder bidiagonalisation.
    for (int k = 0; k < std::max(nct, nrt); ++k) {
        if (k < nct) {
            s[k] = std::sqrt(columnDot(W, k, k, k, m));
            if (s[k] != 0.0f) {
                // Taking the pivot's sign makes the scaled pivot non-negative, so adding 1 cannot
                // cancel. The column (3, 4) gives s = 5, the vector (1.6, 0.8) and, after the
                // negation below, the diagonal value −5.
                if (W.at(k, k) < 0.0f)
                    s[k] = -s[k];
                for (int i = k; i < m; ++i)
                    W.at(i, k) /= s[k];
                W.at(k, k) += 1.0f;
            }
            s[k] = -s[k];
        }
        for (int j = k + 1; j < n; ++j) {
            if (k < nct && s[k] != 0.0f) {
                // The scaling makes the vector's squared length twice its pivot, so dividing by
                // the pivot gives the whole reflection factor. Row k is final after this, and e
                // picks it up for the row reflection.
                float t = -columnDot(W, k, j, k, m) / W.at(k, k);
                for (int i = k; i < m; ++i)
                    W.at(i, j) += t * W.at(i, k);
            }
            e[j] = W.at(k, j);
        }
        if (wantU && k < nct)
            for (int i = k; i < m; ++i)
                U.at(i, k) = W.at(i, k);
        if (k < nrt) {
            float sum = 0.0f;
            for (int i = k + 1; i < n; ++i)
                sum += e[i] * e[i];
            e[k] = std::sqrt(sum);
            if (e[k] != 0.0f) {
                if (e[k + 1] < 0.0f)
                    e[k] = -e[k];
                for (int i = k + 1; i < n; ++i)
                    e[i] /= e[k];
                e[k + 1] += 1.0f;
            }
            e[k] = -e[k];
            // work first collects W times the row vector, so that the update below can run column
            // by column.
            if (k + 1 < m && e[k] != 0.0f) {
                for (int i = k + 1; i < m; ++i)
                    work[i] = 0.0f;
                for (int j = k + 1; j < n; ++j)
                    for (int i = k + 1; i < m; ++i)
                        work[i] += e[j] * W.at(i, j);
                for (int j = k + 1; j < n; ++j) {
                    float t = -e[j] / e[k + 1];
                    for (int i = k + 1; i < m; ++i)
                        W.at(i, j) += t * work[i];
                }
            }
            if (wantV)
                for (int i = k + 1; i < n; ++i)
                    V.at(i, k) = e[i];
        }
    }

    // The bidiagonal matrix of order p.
    int p = std::min(n, m + 1);
    // With no reflection for this column, its diagonal value is still in W.
    if (nct < n)
        s[nct] = W.at(nct, nct);
    if (m < p)
        s[p - 1] = 0.0f;
    if (nrt + 1 < p)
        e[nrt] = W.at(nrt, p - 1);
    // The sweeps read one element past the active block's last e; this zero ends the chain there.
    e[p - 1] = 0.0f;

    if (wantU) {
        for (int j = nct; j < nu; ++j) {
            for (int i = 0; i < m; ++i)
                U.at(i, j) = 0.0f;
            U.at(j, j) = 1.0f;
        }
        // Applying the reflections from last to first means that each one only touches rows and
        // columns from k on. The stored vector turns into column k itself: (1.6, 0.8) becomes
        // (−0.6, −0.8), and times s = −5 that is the original (3, 4).
        for (int k = nct - 1; k >= 0; --k) {
            if (s[k] != 0.0f) {
                for (int j = k + 1; j < nu; ++j) {
                    float t = -columnDot(U, k, j, k, m) / U.at(k, k);
                    for (int i = k; i < m; ++i)
                        U.at(i, j) += t * U.at(i, k);
                }
                for (int i = k; i < m; ++i)
                    U.at(i, k) = -U.at(i, k);
                U.at(k, k) += 1.0f;
                for (int i = 0; i < k - 1; ++i)
                    U.at(i, k) = 0.0f;
            } else {
                for (int i = 0; i < m; ++i)
                    U.at(i, k) = 0.0f;
                U.at(k, k) = 1.0f;
            }
        }
    }

    if (wantV) {
        // Row reflection k starts at element k + 1, so column k ends as a plain unit vector once
        // its stored vector has been applied to the later columns.
        for (int k = n - 1; k >= 0; --k) {
            if (k < nrt && e[k] != 0.0f) {
                for (int j = k + 1; j < n; ++j) {
                    float t = -columnDot(V, k, j, k + 1, n) / V.at(k + 1, k);
                    for (int i = k + 1; i < n; ++i)
                        V.at(i, j) += t * V.at(i, k);
                }
            }
            for (int i = 0; i < n; ++i)
                V.at(i, k) = 0.0f;
            V.at(k, k) = 1.0f;
        }
    }

    // QR sweeps. A float sweep converges in a few passes per value; the bound only stops
    // input that cannot converge (non-finite elements).
    const int pp = p - 1;
    const long maxPasses = 100L * p + 100;
    long passes = 0;
    while (p > 0) {
        if (++passes > maxPasses)
            return false;

        int k;
        // Searches upwards for the nearest negligible e, which cuts off an independent block below
        // it. If the cut is right above p − 1, or p is 1, the last value stands alone and has
        // converged.
        for (k = p - 2; k >= 0; --k) {
            if (std::fabs(e[k]) <= tiny + eps * (std::fabs(s[k]) + std::fabs(s[k + 1]))) {
                e[k] = 0.0f;
                break;
            }
        }

        int kase;
        if (k == p - 2) {
            kase = 4;
        } else {
            int ks;
            // Within the block, a negligible s must be dealt with before a shifted step: at the
            // end it is case 1, further up case 2, and with none the ordinary step is case 3.
            for (ks = p - 1; ks > k; --ks) {
                float t = (ks != p ? std::fabs(e[ks]) : 0.0f) +
                          (ks != k + 1 ? std::fabs(e[ks - 1]) : 0.0f);
                if (std::fabs(s[ks]) <= tiny + eps * t) {
                    s[ks] = 0.0f;
                    break;
                }
            }
            if (ks == k) {
                kase = 3;
            } else if (ks == p - 1) {
                kase = 1;
            } else {
                kase = 2;
                k = ks;
            }
        }
        // From here on, k is the first index of the active block.
        ++k;

        switch (kase) {
        case 1: {   // negligible s[p-1]: chase e[p-2] out
            float f = e[p - 2];
            e[p - 2] = 0.0f;
            for (int j = p - 2; j >= k; --j) {
                float t = hypotf2(s[j], f);
                float cs = s[j] / t;
                float sn = f / t;
                s[j] = t;
                // The element above the block is already zero, or does not exist for k = 0, so the
                // chase stops here.
                if (j != k) {
                    f = -sn * e[j - 1];
                    e[j - 1] = cs * e[j - 1];
                }
                if (wantV)
                    rotateColumns(V, n, j, p - 1, cs, sn);
            }
            break;
        }
        case 2: {   // split at negligible s[k-1]
            float f = e[k - 1];
            e[k - 1] = 0.0f;
            for (int j = k; j < p; ++j) {
                float t = hypotf2(s[j], f);
                float cs = s[j] / t;
                float sn = f / t;
                s[j] = t;
                f = -sn * e[j];
                e[j] = cs * e[j];
                if (wantU)
                    rotateColumns(U, m, j, k - 1, cs, sn);
            }
            break;
        }
        case 3: {   // one implicit-shift QR step
            // Dividing by the largest element involved keeps the products below from overflowing
            // or vanishing.
            float scale = std::max(
                std::max(std::max(std::max(std::fabs(s[p - 1]), std::fabs(s[p - 2])),
                                  std::fabs(e[p - 2])),
                         std::fabs(s[k])),
                std::fabs(e[k]));
            float sp = s[p - 1] / scale;
            float spm1 = s[p - 2] / scale;
            float epm1 = e[p - 2] / scale;
            float sk = s[k] / scale;
            float ek = e[k] / scale;
            float b = ((spm1 + sp) * (spm1 - sp) + epm1 * epm1) * 0.5f;
            float q = (sp * epm1) * (sp * epm1);
            float shift = 0.0f;
            // The shift aims at the eigenvalue of the trailing 2×2 part of BᵀB nearest its last
            // element, for fast convergence. With spm1 = 2, sp = 1, epm1 = 1: b = 2, q = 1, shift
            // = 1/(2 + 2.236) = 0.236, and the eigenvalue is 1 − 0.236 = 0.764. Giving the root
            // b's sign avoids cancellation, and the guard avoids 0/0.
            if (b != 0.0f || q != 0.0f) {
                shift = std::sqrt(b * b + q);
                if (b < 0.0f)
                    shift = -shift;
                shift = q / (b + shift);
            }
            float f = (sk + sp) * (sk - sp) + shift;
            float g = sk * ek;
            // g carries the element that sticks out of the two diagonals. Each round moves it on
            // with one rotation from the right, recorded in V, and one from the left, recorded in
            // U, until it drops off the end.
            for (int j = k; j < p - 1; ++j) {
                float t = hypotf2(f, g);
                float cs = f / t;
                float sn = g / t;
                if (j != k)
                    e[j - 1] = t;
                f = cs * s[j] + sn * e[j];
                e[j] = cs * e[j] - sn * s[j];
                g = sn * s[j + 1];
                s[j + 1] = cs * s[j + 1];
                if (wantV)
                    rotateColumns(V, n, j, j + 1, cs, sn);
                t = hypotf2(f, g);
                cs = f / t;
                sn = g / t;
                s[j] = t;
                f = cs * e[j] + sn * s[j + 1];
                s[j + 1] = -sn * e[j] + cs * s[j + 1];
                g = sn * e[j + 1];
                e[j + 1] = cs * e[j + 1];
                // For a wide matrix the block may reach index m, but U has no such column.
                if (wantU && j < m - 1)
                    rotateColumns(U, m, j, j + 1, cs, sn);
            }
            e[p - 2] = f;
            break;
        }
        default: {  // convergence of s[k]: make it non-negative, then sort it into place
            if (s[k] <= 0.0f) {
                // Negating the value together with its column of V leaves the product unchanged; a
                // negative zero becomes plain 0.
                s[k] = s[k] < 0.0f ? -s[k] : 0.0f;
                if (wantV)
                    for (int i = 0; i < n; ++i)
                        V.at(i, k) = -V.at(i, k);
            }
            // The values behind k are already in order, so this is an insertion: 3 in front of 5,
            // 4 moves back twice and gives 5, 4, 3.
            while (k < pp && s[k] < s[k + 1]) {
                std::swap(s[k], s[k + 1]);
                if (wantV && k < n - 1)
                    swapColumns(V, n, k, k + 1);
                if (wantU && k < m - 1)
                    swapColumns(U, m, k, k + 1);
                ++k;
            }
            --p;
            break;
        }
        }
    }
    return true;
}

int ZtSVD::numericalRank() const
{
    if (s.count() == 0)
        return 0;
    // s[0] is the largest value after compute. For a 3×3 matrix with s[0] = 10 the limit is about
    // 3.6e-6. An all-zero s gives 0, as the comparison is strict.
    float tol = static_cast<float>(std::max(m, n)) * s[0] * eps;
    int rank = 0;
    for (int i = 0; i < s.count(); ++i)
        if (s[i] > tol)
            ++rank;
    return rank;
}

// Forms V·diag(r)·Uᵀ, so compute must have filled both U and V.
ZtFloatMatrix ZtSVD::pseudoInverse(bool cut) const
{
    ZtFloatMatrix P(n, m);
    if (numericalRank() == 0)
        return P;

    float tol = static_cast<float>(std::max(m, n)) * s[0] * eps;
    ZtDArray<float> r;
    fillZero(r, s.count());
    for (int k = 0; k < s.count(); ++k) {
        // With cut, values below the rank limit count as zero; without it, only exact zeros do.
        // For a 2×2 matrix with s = (2, 1e-9), cut gives r = (0.5, 0), while otherwise the second
        // entry is 1e9 and dominates the result.
        if (cut)
            r[k] = tol > std::fabs(s[k]) ? 0.0f
                                          : static_cast<float>(1.0 / static_cast<double>(s[k]));
        else
            r[k] = s[k] != 0.0f ? static_cast<float>(1.0 / static_cast<double>(s[k])) : 0.0f;
    }

    // A full U can have more columns than V; the surplus ones have no singular value and are left
    // out.
    const int kEnd = std::min(nu, n);
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            for (int k = kEnd - 1; k >= 0; --k)
                P.at(i, j) += r[k] * V.at(i, k) * U.at(j, k);
    return P;
}
