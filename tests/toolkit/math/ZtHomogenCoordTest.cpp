/*
 * Exercises the four-component row vector and the 4x4 matrix made of four such rows: construction,
 * access, assignment, transform, transposition and text output. A vector multiplies the matrix
 * from the left, so matrix rows 0 to 3 are weighted by x, y, z and w. Inputs are whole numbers or
 * exact binary fractions, which lets the checks use equality instead of a tolerance.
 */
#include "ZtHomogenCoord.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

namespace {

void expectCoord(float x, float y, float z, float w, const ZtHomogenCoord& c)
{
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(z, c.z);
    EXPECT_EQ(w, c.w);
}

// A derived coordinate, as the positional light attribute is.
class Derived : public ZtHomogenCoord {
public:
    // The flag belongs to the test and must outlive the object, because it is read after the
    // delete.
    explicit Derived(bool* destroyed) : destroyed_(destroyed) {}
    ~Derived() override { *destroyed_ = true; }
    bool* destroyed_;
};

} // namespace

TEST(ZtHomogenCoordTest, ConstructionAndAccess)
{
    expectCoord(0, 0, 0, 0, ZtHomogenCoord());
    ZtHomogenCoord c(1, 2, 3, 4);
    expectCoord(1, 2, 3, 4, ZtHomogenCoord(c));
    ZtHomogenCoord d;
    EXPECT_EQ(&d, &(d = c));
    expectCoord(1, 2, 3, 4, d);
    const float values[4] = {5, 6, 7, 8};
    d.set(values);
    expectCoord(5, 6, 7, 8, d);
    d.set(-1, -2, -3, -4);
    float out[4];
    d.get(out);
    EXPECT_EQ(-1.0f, out[0]);
    EXPECT_EQ(-4.0f, out[3]);

    EXPECT_TRUE(std::has_virtual_destructor<ZtHomogenCoord>::value);
    bool destroyed = false;
    // Deleting through the base pointer reaches the derived destructor because the base destructor
    // is virtual.
    ZtHomogenCoord* base = new Derived(&destroyed);
    delete base;
    EXPECT_TRUE(destroyed);
}

TEST(ZtHomogenCoordTest, TransformIsRowTimesMatrix)
{
    ZtHomogenCoord c(1, 2, 3, 1);
    c.transform(ZtIdentityHomogenMatrix);
    expectCoord(1, 2, 3, 1, c);
    c.transform(ZtZeroHomogenMatrix);
    expectCoord(0, 0, 0, 0, c);

    // For (1, 2, 3, 1) this gives x' = 1·1 + 1·5 = 6 and z' = 2·3 + 3·1 = 9.
    const float rows[16] = {1, 2, 0, 0, 0, 1, 3, 0, 0, 0, 1, 4, 5, 0, 0, 1};
    ZtHomogenMatrix h;
    h.set(rows);
    ZtHomogenCoord v(1, 2, 3, 1);
    v.transform(h);
    // x' = x·H00 + y·H10 + z·H20 + w·H30 and so on; every input read before writing.
    expectCoord(1 + 5, 2 + 2, 6 + 3, 12 + 1, v);
}

TEST(ZtHomogenCoordTest, MatrixConstruction)
{
    const ZtHomogenMatrix zero;
    // The flag asks for zero: false gives the identity, true the same matrix as the default
    // constructor.
    const ZtHomogenMatrix identity(false);
    const ZtHomogenMatrix alsoZero(true);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(0.0f, zero[r][c]);
            EXPECT_EQ(0.0f, alsoZero[r][c]);
            EXPECT_EQ(0.0f, ZtZeroHomogenMatrix[r][c]);
            EXPECT_EQ(r == c ? 1.0f : 0.0f, identity[r][c]);
            EXPECT_EQ(r == c ? 1.0f : 0.0f, ZtIdentityHomogenMatrix[r][c]);
        }
    }

    // Sixteen different values, so a swapped row or column shows; get must return them row by row.
    const ZtHomogenMatrix rows(ZtHomogenCoord(1, 2, 3, 4), ZtHomogenCoord(5, 6, 7, 8),
                               ZtHomogenCoord(9, 10, 11, 12), ZtHomogenCoord(13, 14, 15, 16));
    float values[16];
    rows.get(values);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<float>(i + 1), values[i]);
    ZtHomogenMatrix copy(rows);
    expectCoord(9, 10, 11, 12, copy[2]);
    ZtHomogenMatrix assigned;
    EXPECT_EQ(&assigned, &(assigned = rows));
    expectCoord(13, 14, 15, 16, assigned[3]);

    // Row 0 of the transpose is column 0 of the source, and transposing twice must give the source
    // back.
    const ZtHomogenMatrix t = ZtHomogenMatrix::transposeOf(rows);
    expectCoord(1, 5, 9, 13, t[0]);
    expectCoord(4, 8, 12, 16, t[3]);
    const ZtHomogenMatrix back = ZtHomogenMatrix::transposeOf(t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(rows[r][c], back[r][c]);
}

TEST(ZtHomogenCoordTest, Printing)
{
    std::ostringstream coord;
    coord << ZtHomogenCoord(1, 2.5f, -3, 0.25f);
    EXPECT_EQ("[ 1  2.5  -3  0.25 ]", coord.str());

    std::ostringstream matrix;
    matrix << ZtIdentityHomogenMatrix;
    // The matrix form ends with a line feed, the single vector form does not.
    EXPECT_EQ("[\n"
              "  [ 1  0  0  0 ]\n"
              "  [ 0  1  0  0 ]\n"
              "  [ 0  0  1  0 ]\n"
              "  [ 0  0  0  1 ]\n"
              "]\n",
              matrix.str());
}
