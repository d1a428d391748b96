// The TANGENTS block of a curve key in the keyword text files, its records, writers and
// readers.
//
// Tangent types: 1 spline (slope from the neighbouring keys), 2 fixed (slope given by the
// tangent's value), 3 flat (slope 0), 4 linear (slope of the line to the neighbouring key).
// 0 and numbers above 4 are no tangent types.
//
// Block text, at indent I:
//   I TANGENTS {
//   I   TYPE: <keyword>            tied key: one tangent for both sides
//   I   VALUE: <value>             fixed tangents only
//   I   IN { ... }  I   OUT { ... }  split key: one tangent per side, four blanks deep
//   I }
// Numbers are written with the stream's current floating-point format; a 3-vector value
// is x, y and z separated by single blanks.
//
// Sides, as the readers take them: 3 the TANGENTS body itself, 1 an IN body, 2 an OUT
// body. Side 0 with a TYPE or VALUE entry aborts the program.
#ifndef ZTKEYTANGENTS_H
#define ZTKEYTANGENTS_H

#include <iosfwd>

#include "ZtPoint.h"
#include "ZtStr.h"

class ZtStatusChain;
class ZtTaggedBlockWriter;

enum ZtTangentType
{
    ZtTangentSpline = 1,
    ZtTangentFixed = 2,
    ZtTangentFlat = 3,
    ZtTangentLinear = 4
};

// "spline", "fixed", "flat", "linear" for 1..4; null for anything else.
const char* ZtTangentTypeKeyword(int type);

// The tangents of a function-curve key, as the writers take them and the function-curve
// file keeps them. Default: tied, both types spline, both values 0 (the reader's preset).
template <class T>
struct ZtFCurveKeyTangentsT
{
    bool tied = true;                 // one tangent for both sides: in type and in value
    int inType = ZtTangentSpline;     // side towards the previous key
    int outType = ZtTangentSpline;    // side towards the next key
    T inValue = T();                  // slope of a fixed in tangent
    T outValue = T();                 // slope of a fixed out tangent
};

// The tangents as the channel-value reader fills them. Default: tied, tied type spline,
// everything else 0 (that reader's preset).
template <class T>
struct ZtKeyTangentsT
{
    bool tied = true;                 // the tied type and tied value apply to both sides
    int tiedType = ZtTangentSpline;
    int inType = 0;
    int outType = 0;
    T tiedValue = T();
    T inValue = T();
    T outValue = T();
};

typedef ZtFCurveKeyTangentsT<float> ZtFCurveKeyTangents;
typedef ZtFCurveKeyTangentsT<ZtPoint> ZtFCurveVectorKeyTangents;
typedef ZtKeyTangentsT<float> ZtKeyTangents;
typedef ZtKeyTangentsT<ZtPoint> ZtVectorKeyTangents;

// The lines of one tangent at the given indent: "TYPE: <keyword>", and for a fixed tangent
// "VALUE: <value>". A type outside 1..4 writes nothing.
void ZtWriteKeyTangent(std::ostream& out, int type, const float& value, ZtStr& indent);
void ZtWriteKeyTangent(std::ostream& out, int type, const ZtPoint& value, ZtStr& indent);

// A whole TANGENTS block at the indent; the indent is changed during the call and left
// as it was given.
void ZtWriteKeyTangents(std::ostream& out, const ZtFCurveKeyTangents& tangents, ZtStr& indent);
void ZtWriteKeyTangents(std::ostream& out, const ZtFCurveVectorKeyTangents& tangents,
                        ZtStr& indent);

// Reads the entries of a TANGENTS body (side 3), an IN body (1) or an OUT body (2) from a
// stream holding only that body. Only the fields an entry names change: at side 3 TYPE
// sets the tied type and tied, VALUE the tied value; at sides 1 and 2 TYPE and VALUE
// untie the record and set that side. IN and OUT blocks are read at side 3 only. Every
// message, the entry reader's included, goes to the chain given. The caller presets the record and looks at the chain's newest message afterwards.
void ZtReadKeyTangents(std::istream& in, ZtKeyTangents& tangents, int side,
                       ZtStatusChain& status);
void ZtReadKeyTangents(std::istream& in, ZtVectorKeyTangents& tangents, int side,
                       ZtStatusChain& status);

// The lines of one tangent through the keyword-text writer, at its indent. Type 0 aborts;
// other types outside 1..4 write nothing.
void ZtWriteFCurveTangent(ZtTaggedBlockWriter& writer, int type, float value);

// The function-curve file's TANGENTS reader (sides as above), reporting to the global
// status chain. At side 3 TYPE sets both types and VALUE both values, the tied flag stays;
// at sides 1 and 2 the record is untied and one side set.
void ZtReadFCurveTangents(std::istream& in, ZtFCurveKeyTangents& tangents, int side);

#endif
