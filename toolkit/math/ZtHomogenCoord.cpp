/*
 * Implements four-component coordinates and the 4x4 matrix made of four of them, with copying,
 * flat array access, transformation and printing. The matrix leaves the work on components to its
 * rows, while a coordinate's transform reads the matrix by row and column.
 */
#include "ZtHomogenCoord.h"

#include <ostream>

// The flag asks for zero, so false is what yields the identity.
const ZtHomogenMatrix ZtIdentityHomogenMatrix(false);
const ZtHomogenMatrix ZtZeroHomogenMatrix(true);

ZtHomogenCoord::~ZtHomogenCoord()
{
}

ZtHomogenCoord& ZtHomogenCoord::operator=(const ZtHomogenCoord& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    w = other.w;
    return *this;
}

void ZtHomogenCoord::set(float px, float py, float pz, float pw)
{
    x = px;
    y = py;
    z = pz;
    w = pw;
}

void ZtHomogenCoord::set(const float values[4])
{
    set(values[0], values[1], values[2], values[3]);
}

void ZtHomogenCoord::get(float values[4]) const
{
    values[0] = x;
    values[1] = y;
    values[2] = z;
    values[3] = w;
}

void ZtHomogenCoord::transform(const ZtHomogenMatrix& h)
{
    // All four results need the old components, so they are copied first and stored only at the
    // end. With an identity matrix whose row 3 is (10, 0, 0, 1), the coordinate (1, 2, 3, 1)
    // becomes (11, 2, 3, 1).
    const float v[4] = {x, y, z, w};
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = v[0] * h[0][c] + v[1] * h[1][c] + v[2] * h[2][c] + v[3] * h[3][c];
    set(r);
}

std::ostream& operator<<(std::ostream& os, const ZtHomogenCoord& c)
{
    os << "[ " << c.x << "  " << c.y << "  " << c.z << "  " << c.w << " ]";
    return os;
}

ZtHomogenMatrix::ZtHomogenMatrix(bool zero)
{
    // The rows are already zero from their default constructor, so only the diagonal is left to
    // set.
    if (!zero) {
        rows[0].x = 1.0f;
        rows[1].y = 1.0f;
        rows[2].z = 1.0f;
        rows[3].w = 1.0f;
    }
}

ZtHomogenMatrix::ZtHomogenMatrix(const ZtHomogenMatrix& other)
    : rows{other.rows[0], other.rows[1], other.rows[2], other.rows[3]}
{
}

ZtHomogenMatrix::ZtHomogenMatrix(const ZtHomogenCoord& r0, const ZtHomogenCoord& r1,
                                 const ZtHomogenCoord& r2, const ZtHomogenCoord& r3)
    : rows{r0, r1, r2, r3}
{
}

// The rows are destroyed in reverse order, row 3 first, as for any member array.
ZtHomogenMatrix::~ZtHomogenMatrix()
{
}

ZtHomogenMatrix ZtHomogenMatrix::transposeOf(const ZtHomogenMatrix& other)
{
    // A separate result lets a matrix be assigned its own transpose.
    ZtHomogenMatrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r][c] = other[c][r];
    return t;
}

ZtHomogenMatrix& ZtHomogenMatrix::operator=(const ZtHomogenMatrix& other)
{
    for (int r = 0; r < 4; ++r)
        rows[r] = other.rows[r];
    return *this;
}

void ZtHomogenMatrix::get(float values[16]) const
{
    // Row r starts at element 4 * r, so row 2 fills values[8] to values[11].
    for (int r = 0; r < 4; ++r)
        rows[r].get(values + 4 * r);
}

void ZtHomogenMatrix::set(const float values[16])
{
    for (int r = 0; r < 4; ++r)
        rows[r].set(values + 4 * r);
}

std::ostream& operator<<(std::ostream& os, const ZtHomogenMatrix& h)
{
    os << "[" << std::endl;
    for (int r = 0; r < 4; ++r)
        os << "  " << h[r] << std::endl;
    os << "]" << std::endl;
    return os;
}
