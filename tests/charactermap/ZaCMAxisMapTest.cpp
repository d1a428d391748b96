/*
 * Checks the conversions between an axis type and its text, index and unit vector, the cross
 * product of two types, and the test that decides whether three types form a valid frame. The
 * loops cast plain integers to the type and rely on the order X, Y, Z, -X, -Y, -Z, so i % 3 gives
 * the coordinate and i < 3 the positive sign. No state passes between the tests.
 */
#include "ZaCMAxisMap.h"

#include <gtest/gtest.h>

#include "ZtStr.h"

namespace {

typedef ZaCMAxisMap::Type_t Axis;

TEST(ZaCMAxisMapTest, TextRoundTrip)
{
    const char* const names[] = {"X", "Y", "Z", "-X", "-Y", "-Z"};
    for (int i = 0; i < 6; ++i) {
        const Axis a = static_cast<Axis>(i);
        EXPECT_STREQ(axisMapName(a), names[i]);
        EXPECT_EQ(axisMapType(ZtStr(names[i])), a);
        EXPECT_EQ(axisMapTypeIndex(a), i);
    }
    // The match is exact: lower case, a plus sign, a space on either side or a doubled minus all
    // give Invalid.
    for (const char* bad : {"x", "+X", " X", "X ", "", "XY", "--X"})
        EXPECT_EQ(axisMapType(ZtStr(bad)), ZaCMAxisMap::Invalid) << bad;
    EXPECT_EQ(axisMapType(ZtStr()), ZaCMAxisMap::Invalid);
    // An out-of-range type gives the index -1 and a zero vector here, whereas axisMapName ends the
    // process on Invalid.
    EXPECT_EQ(axisMapTypeIndex(static_cast<Axis>(9)), -1);
    EXPECT_EQ(axisMapTypeVector(static_cast<Axis>(9)), ZtPoint(0, 0, 0));
}

TEST(ZaCMAxisMapTest, VectorsAndCross)
{
    EXPECT_EQ(axisMapTypeVector(ZaCMAxisMap::MinusY), ZtPoint(0, -1, 0));
    for (int i = 0; i < 6; ++i) {
        const Axis a = static_cast<Axis>(i);
        EXPECT_EQ(axisMapTypeOfVector(axisMapTypeVector(a)), a);
    }
    EXPECT_EQ(axisMapTypeCross(ZaCMAxisMap::PlusX, ZaCMAxisMap::PlusY), ZaCMAxisMap::PlusZ);
    EXPECT_EQ(axisMapTypeCross(ZaCMAxisMap::PlusY, ZaCMAxisMap::PlusX), ZaCMAxisMap::MinusZ);
    EXPECT_EQ(axisMapTypeCross(ZaCMAxisMap::MinusZ, ZaCMAxisMap::PlusX), ZaCMAxisMap::MinusY);
}

// Exactly the 24 signed permutations with determinant +1 are valid.
TEST(ZaCMAxisMapTest, OnlyRightHandedFramesAreValid)
{
    int valid = 0;
    // The value 6 lies one past the six axes, so a triple that holds it has to be refused.
    for (int a = 0; a < 7; ++a)
        for (int b = 0; b < 7; ++b)
            for (int c = 0; c < 7; ++c) {
                bool rightHanded = false;
                if (a < 6 && b < 6 && c < 6 && a % 3 != b % 3 && b % 3 != c % 3 && a % 3 != c % 3) {
                    int m[3][3] = {};
                    const int t[3] = {a, b, c};
                    // Each row is one signed unit vector. For a=1, b=3, c=2 the rows are (0,1,0),
                    // (-1,0,0), (0,0,1) and the determinant is 1.
                    for (int r = 0; r < 3; ++r)
                        m[r][t[r] % 3] = t[r] < 3 ? 1 : -1;
                    const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
                    rightHanded = det == 1;
                }
                const bool got =
                    isValidAxisMapping(static_cast<Axis>(a), static_cast<Axis>(b), static_cast<Axis>(c));
                EXPECT_EQ(got, rightHanded) << a << " " << b << " " << c;
                valid += got;
            }
    // Six orders of the axes times eight sign choices make 48 frames, and half of them have
    // determinant +1.
    EXPECT_EQ(valid, 24);
    EXPECT_TRUE(isValidAxisMapping(ZaCMAxisMap::PlusY, ZaCMAxisMap::MinusX, ZaCMAxisMap::PlusZ));
    EXPECT_FALSE(isValidAxisMapping(ZaCMAxisMap::PlusX, ZaCMAxisMap::PlusX, ZaCMAxisMap::PlusZ));
}

TEST(ZaCMAxisMapDeathTest, InvalidTypeIsAProgrammingError)
{
    EXPECT_DEATH(axisMapName(ZaCMAxisMap::Invalid), "Invalid axis map type\\.");
}

}  // namespace
