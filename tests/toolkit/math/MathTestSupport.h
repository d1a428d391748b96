// Helpers the mathematics tests share: reference rotations, translations and a matrix product
// written out independently of the code under test, tolerant comparisons, and point arrays.
#ifndef MATHTESTSUPPORT_H
#define MATHTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtExprNamespace.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"

const float kPi = 3.14159265358979f;

typedef std::vector<ZtPoint> Points;

// The rotation by a radians about one axis (1 X, 2 Y, 3 Z), rows as the matrix stores them.
inline ZtMatrix3 elementary(int axis, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    switch (axis) {
    case 1: return ZtMatrix3(ZtPoint(1, 0, 0), ZtPoint(0, c, s), ZtPoint(0, -s, c));
    case 2: return ZtMatrix3(ZtPoint(c, 0, -s), ZtPoint(0, 1, 0), ZtPoint(s, 0, c));
    default: return ZtMatrix3(ZtPoint(c, s, 0), ZtPoint(-s, c, 0), ZtPoint(0, 0, 1));
    }
}

// Every element within tolerance (a NaN never is).
inline bool near(const ZtMatrix3& a, const ZtMatrix3& b, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(a[i][j] - b[i][j]) <= tolerance))
                return false;
    return true;
}

// The product a * b written out independently of the code under test (row vectors: a
// acts first).
inline ZtCoordSystem product(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    ZtCoordSystem r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    return r;
}

// The translation by (x, y, z).
inline ZtCoordSystem translation(float x, float y, float z)
{
    ZtCoordSystem m;
    m.setTranslation(ZtPoint(x, y, z));
    return m;
}

// The points as the array the polygon functions take.
inline ZtDArray<ZtPoint> polygon(const Points& points)
{
    ZtDArray<ZtPoint> a;
    for (const ZtPoint& p : points)
        a.append(p);
    return a;
}

// Plain variables of the three value kinds, for scopes the expression tests build.
class TestScalarVar : public ZtExprNamespace::ScalarVar
{
public:
    float value() const override { return value_; }
    void setValue(float v) override { value_ = v; }

private:
    float value_ = 0.0f;
};

class TestVectVar : public ZtExprNamespace::VectVar
{
public:
    const ZtPoint& value() const override { return value_; }
    void setValue(const ZtPoint& v) override { value_ = v; }

private:
    ZtPoint value_;
};

class TestRotVar : public ZtExprNamespace::RotVar
{
public:
    const ZtMatrix3& value() const override { return value_; }
    void setValue(const ZtMatrix3& v) override { value_ = v; }

private:
    ZtMatrix3 value_;
};

inline void expectPointNear(const ZtPoint& expected, const ZtPoint& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

#endif
