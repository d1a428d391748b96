// A named timecode stream: the bodies driven by one timecode, with its rate and
// drop-frame setting. A value type, kept in ZtArray<ZtTimecodeStream> and
// ZtDArray<ZtTimecodeStream>.
#ifndef ZTTIMECODESTREAM_H
#define ZTTIMECODESTREAM_H

#include <cstdint>

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtFrameRate.h"
#include "ZtStr.h"

class ZtTimecodeStream
{
public:
    // Null name, no bodies, rate 0 and drop frame -1 (neither set).
    ZtTimecodeStream();

    // Names (null equals only null), body names pairwise in order, rate, drop frame and
    // the auxiliary fields; a floating-point field that is not a number never compares
    // equal.
    bool operator==(const ZtTimecodeStream& other) const;
    bool operator!=(const ZtTimecodeStream& other) const { return !(*this == other); }

    // ZtFrameRateNone when the rate or the drop-frame setting is not set; else the table
    // rate that matches the stream's exactly.
    ZtFrameRate frameRate() const;
    // The rate's value, and drop frame 1 for "29.97df", 0 otherwise.
    void setFrameRate(ZtFrameRate rate);

    ZtCheckWord<0x82a72f, uint32_t> checkWord;   // tells kind and liveness only
    ZtStr name;
    ZtDArray<ZtStr> bodies;   // names of the bodies the stream drives
    float auxValue;           // copied and compared, never read or written by the files
    unsigned char auxFlag;    // the same
    float rate;               // frames per second; 0 = not set
    int32_t dropFrame;        // -1 not set, 0 off, 1 on
    unsigned char auxFlag2;   // copied and compared
};

#endif
