// Singular value decomposition of a float matrix, A = U·diag(s)·Vᵀ, by Householder
// bidiagonalisation and implicit-shift QR sweeps, all in single precision (the plane
// rotations take their hypot in double, rounded to float).
#ifndef ZTSVD_H
#define ZTSVD_H

#include <cstdint>

#include "ZtArray.h"

// A dense float matrix stored row by row: element (i, j) at values[i·columns + j].
class ZtFloatMatrix
{
public:
    ZtDArray<float> values;
    uint64_t rows;
    uint64_t columns;

    ZtFloatMatrix() : rows(0), columns(0) {}
    // rows × columns zeros.
    ZtFloatMatrix(uint64_t r, uint64_t c) : rows(0), columns(0) { setZero(r, c); }

    // Becomes rows × columns zeros (the storage is resized only when the count differs).
    void setZero(uint64_t r, uint64_t c);
    // Becomes the n × n identity.
    void setIdentity(uint64_t n);

    float& at(uint64_t i, uint64_t j) { return values[static_cast<int>(i * columns + j)]; }
    float at(uint64_t i, uint64_t j) const { return values[static_cast<int>(i * columns + j)]; }
};

// Rows firstRow up to (not including) endRow of one column of a matrix.
struct ZtColumnRange
{
    const ZtFloatMatrix* matrix;
    uint64_t column;
    uint64_t firstRow;
    uint64_t endRow;
};

// Σ a[i]·b[i] over the rows of a, paired with the rows of b from its first row on,
// accumulated in float. b holds at least as many rows as a.
float ZtColumnDot(const ZtColumnRange& a, const ZtColumnRange& b);

class ZtSVD
{
public:
    ZtFloatMatrix U;      // left singular vectors, m × nu
    ZtFloatMatrix V;      // right singular vectors, n × n
    ZtDArray<float> s;    // singular values, descending after a successful compute
    int m;                // rows of the decomposed matrix
    int n;                // columns
    int nu;               // columns of U: min(m, n) when thin, else m
    bool thin;            // the thin flag of the last compute

    ZtSVD() : m(0), n(0), nu(0), thin(false) {}

    // Decomposes A. U is computed only with wantU and V only with wantV, except by the
    // identity shortcut (thin only: A within 1e-6 of [I | 0] or [I; 0]), which sets both.
    // Returns false when the QR sweeps do not converge within their bound (non-finite
    // input, for one); the record then holds the last iterate, neither sign-fixed nor
    // sorted.
    bool compute(const ZtFloatMatrix& A, bool thinU, bool wantU, bool wantV);

    // Number of stored singular values above max(m, n)·s[0]·2^-23; 0 when none are stored.
    int numericalRank() const;

    // The n × m pseudo-inverse V·diag(r)·Uᵀ; with cut, values below the rank tolerance are
    // dropped, without it only exact zeros. Needs U and V from the last compute.
    ZtFloatMatrix pseudoInverse(bool cut) const;

    static const float eps;    // 2^-23
    static const float tiny;   // 2^-126

private:
    bool identityShortcut(const ZtFloatMatrix& A);
};

#endif
