/*
 * Converts signed axes between enum value, text, index and unit vector, and decides whether three
 * of them form a right-handed frame. The values run in two groups of three, so type % 3 gives the
 * axis and a value from 3 up means minus; the name table and the vector code rely on that order.
 * The frame check goes from enum to vectors, takes their cross product and turns it back into an
 * enum.
 */
#include "ZaCMAxisMap.h"

#include "ZtFatal.h"
#include "ZtStr.h"

namespace {

const char* const axisNames[] = {"X", "Y", "Z", "-X", "-Y", "-Z"};

[[noreturn]] void invalidAxisMapType()
{
    ZtFatal("Invalid axis map type.");
}

bool inRange(ZaCMAxisMap::Type_t type)
{
    return type >= ZaCMAxisMap::PlusX && type <= ZaCMAxisMap::MinusZ;
}

}  // namespace

const char* axisMapName(ZaCMAxisMap::Type_t type)
{
    if (!inRange(type))
        invalidAxisMapType();
    return axisNames[type];
}

ZaCMAxisMap::Type_t axisMapType(const ZtStr& text)
{
    if (text.isNull())
        return ZaCMAxisMap::Invalid;
    for (int i = 0; i < 6; ++i)
        if (text == axisNames[i])
            return static_cast<ZaCMAxisMap::Type_t>(i);
    return ZaCMAxisMap::Invalid;
}

int axisMapTypeIndex(ZaCMAxisMap::Type_t type)
{
    if (type == ZaCMAxisMap::Invalid)
        invalidAxisMapType();
    return inRange(type) ? static_cast<int>(type) : -1;
}

int axisMapTypeIndexStrict(ZaCMAxisMap::Type_t type)
{
    if (!inRange(type))
        invalidAxisMapType();
    return static_cast<int>(type);
}

ZtPoint axisMapTypeVector(ZaCMAxisMap::Type_t type)
{
    if (type == ZaCMAxisMap::Invalid)
        invalidAxisMapType();
    if (!inRange(type))
        return ZtPoint(0.0f, 0.0f, 0.0f);
    ZtPoint v(0.0f, 0.0f, 0.0f);
    // MinusY is 4: 4 % 3 picks component 1, and 4 is not below MinusX (3), so the result is 0 -1
    // 0.
    v[type % 3] = type < ZaCMAxisMap::MinusX ? 1.0f : -1.0f;
    return v;
}

ZaCMAxisMap::Type_t axisMapTypeOfVector(const ZtPoint& v)
{
    if (v.x == 1.0f)
        return ZaCMAxisMap::PlusX;
    if (v.x == -1.0f)
        return ZaCMAxisMap::MinusX;
    if (v.y == 1.0f)
        return ZaCMAxisMap::PlusY;
    if (v.y == -1.0f)
        return ZaCMAxisMap::MinusY;
    if (v.z == 1.0f)
        return ZaCMAxisMap::PlusZ;
    return ZaCMAxisMap::MinusZ;
}

ZaCMAxisMap::Type_t axisMapTypeCross(ZaCMAxisMap::Type_t a, ZaCMAxisMap::Type_t b)
{
    ZtPoint c;
    ZtCrossProduct(c, axisMapTypeVector(a), axisMapTypeVector(b));
    return axisMapTypeOfVector(c);
}

bool isValidAxisMapping(ZaCMAxisMap::Type_t a, ZaCMAxisMap::Type_t b, ZaCMAxisMap::Type_t c)
{
    if (!inRange(a) || !inRange(b) || !inRange(c))
        return false;
    // Parallel axes have a zero cross product, which axisMapTypeOfVector would answer with MinusZ,
    // so X, X, -Z would pass without this test.
    if (a % 3 == b % 3)
        return false;
    return c == axisMapTypeCross(a, b);
}

void setIdentityAxisMap(ZtArray<ZaCMAxisMap::Type_t>& map)
{
    map.setSize(3);
    map[0] = ZaCMAxisMap::PlusX;
    map[1] = ZaCMAxisMap::PlusY;
    map[2] = ZaCMAxisMap::PlusZ;
}
