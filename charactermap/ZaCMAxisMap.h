// Signed axes of a target axis mapping and their text form.
//
// A mapping is three axes in target-axis order; X Y Z is the identity and the default.
// A mapping is usable only when it forms a right-handed frame (isValidAxisMapping).
// "A programming error" below: "Invalid axis map type." and a line feed go to the
// standard error stream and the process aborts.
#ifndef ZACMAXISMAP_H
#define ZACMAXISMAP_H

#include <cstdint>

#include "ZtArray.h"
#include "ZtPoint.h"

class ZtStr;

struct ZaCMAxisMap
{
    enum Type_t : int32_t {
        PlusX = 0,
        PlusY = 1,
        PlusZ = 2,
        MinusX = 3,
        MinusY = 4,
        MinusZ = 5,
        Invalid = 6   // the text parser's answer for any other text
    };
};

// "X", "Y", "Z", "-X", "-Y", "-Z"; Invalid or any other value is a programming error.
const char* axisMapName(ZaCMAxisMap::Type_t type);
// The type whose text equals the string exactly (case matters, no blanks), else Invalid.
ZaCMAxisMap::Type_t axisMapType(const ZtStr& text);
// The value as 0..5; Invalid is a programming error; any other value gives -1.
int axisMapTypeIndex(ZaCMAxisMap::Type_t type);
// As axisMapTypeIndex, with every value outside 0..5 a programming error.
int axisMapTypeIndexStrict(ZaCMAxisMap::Type_t type);
// The unit vector (PlusX 1 0 0 … MinusZ 0 0 -1); Invalid is a programming error; any
// other value gives 0 0 0.
ZtPoint axisMapTypeVector(ZaCMAxisMap::Type_t type);
// PlusX when x is 1, MinusX when x is -1, PlusY / MinusY by y, PlusZ when z is 1,
// MinusZ otherwise (exact comparisons, in that order).
ZaCMAxisMap::Type_t axisMapTypeOfVector(const ZtPoint& v);
// The axis of the cross product a x b of the two unit vectors.
ZaCMAxisMap::Type_t axisMapTypeCross(ZaCMAxisMap::Type_t a, ZaCMAxisMap::Type_t b);
// True when b lies on another axis than a and c is the axis of a x b (a right-handed
// frame). Values outside 0..5 never form a valid mapping.
bool isValidAxisMapping(ZaCMAxisMap::Type_t a, ZaCMAxisMap::Type_t b, ZaCMAxisMap::Type_t c);

// An array of exactly three entries X Y Z.
void setIdentityAxisMap(ZtArray<ZaCMAxisMap::Type_t>& map);

#endif
