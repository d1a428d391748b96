// Hand-made geometry for the pose tests: elementary matrices in double precision,
// multiplied here and not by the code under test, and small body maps and models.
#ifndef POSETESTUTIL_H
#define POSETESTUTIL_H

#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "ZaFrame.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtCoordSystem.h"

typedef std::array<std::array<double, 4>, 4> Mat4;

inline Mat4 identity4()
{
    Mat4 m{};
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1;
    return m;
}

// Row-vector elementary moves: p·M.
inline Mat4 rot4(int axis, double a)
{
    Mat4 m = identity4();
    const double c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m[i][i] = c;
    m[i][j] = s;
    m[j][i] = -s;
    m[j][j] = c;
    return m;
}

inline Mat4 trans4(double x, double y, double z)
{
    Mat4 m = identity4();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

inline Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

inline Mat4 mat4Of(const ZtCoordSystem& cs)
{
    Mat4 m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = cs[i][j];
    return m;
}

inline ZtCoordSystem coordOf(const Mat4& m)
{
    ZtCoordSystem cs;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cs[i][j] = float(m[i][j]);
    return cs;
}

inline double maxDifference(const Mat4& a, const Mat4& b)
{
    double d = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            d = std::fmax(d, std::fabs(a[i][j] - b[i][j]));
    return d;
}

// A body map of (DOF code, system-variable id) pairs in list order.
inline ZaUnlockedBodyMap bodyMapOf(int bodyId, std::initializer_list<std::pair<int, int> > dofs)
{
    ZaUnlockedBodyMap map(bodyId);
    for (const auto& d : dofs)
        map.append(d.first, d.second);
    return map;
}

// tx ty tz rx ry rz driven by first .. first + 5.
inline ZaUnlockedBodyMap sixDofMap(int bodyId, int first)
{
    return bodyMapOf(bodyId, {{1, first}, {2, first + 1}, {3, first + 2}, {4, first + 3}, {5, first + 4},
                              {6, first + 5}});
}

inline ZaFrame frameOf(int id, std::initializer_list<float> values)
{
    ZaFrame f(id, int(values.size()));
    int i = 0;
    for (float v : values)
        f[i++].value = v;
    return f;
}

#endif
