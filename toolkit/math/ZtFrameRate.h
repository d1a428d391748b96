// The supported video frame rates.
//
// Rate values are single-precision frames per second; the fractional NTSC rates are the
// nominal rate divided by 1.001 in single precision. Every comparison with a table value
// allows 1e-4.
#ifndef ZTFRAMERATE_H
#define ZTFRAMERATE_H

#include "ZtStr.h"

// 0..9 in rising order; 10 is not a rate (asking its name or value aborts) and
// ZtFrameRateNone (11) is what the searches return when nothing matches.
enum ZtFrameRate : int
{
    ZtFrameRate23_976 = 0,     // "23.976"
    ZtFrameRate24 = 1,         // "24"
    ZtFrameRate25 = 2,         // "25"
    ZtFrameRate29_97 = 3,      // "29.97"
    ZtFrameRate29_97DF = 4,    // "29.97df", the only drop-frame rate
    ZtFrameRate30 = 5,         // "30"
    ZtFrameRate47_952 = 6,     // "47.952"
    ZtFrameRate48 = 7,         // "48"
    ZtFrameRate59_94 = 8,      // "59.94"
    ZtFrameRate60 = 9,         // "60"
    ZtFrameRateNone = 11
};

// The rate's name; a null string for ZtFrameRateNone (and anything else outside 0..10).
// Returns name.
ZtStr& ZtFrameRateName(ZtStr& name, const ZtFrameRate& rate);
// Frames per second; 0 for ZtFrameRateNone.
float ZtFrameRateValue(const ZtFrameRate& rate);
// Stores the value and whether the rate is the drop-frame one.
void ZtFrameRateSettings(float& value, bool& dropFrame, ZtFrameRate rate);

// The first rate whose name equals the text exactly (case matters), else ZtFrameRateNone.
ZtFrameRate ZtFrameRateFromName(const ZtStr& name);

// The rate within 1e-4 of value. With dropFrame only "29.97df" is looked at, without it
// every other rate. When none matches: ZtFrameRateNone if exact, else the highest rate
// looked at that lies below value (ZtFrameRateNone when value lies below all of them).
ZtFrameRate ZtFrameRateIndex(bool dropFrame, bool exact, float value);

// A rate the table supports for value: value itself when it matches a rate; with
// dropFrame otherwise 29.97; 60 above 60; 23.976 below 23.976; else the next rate up
// (never "29.97df").
float ZtSupportedFrameRate(bool dropFrame, float value);

#endif
