// Timecodes of a video clock: hours, minutes, seconds and frames with the clock's integer
// rate, their packed single-integer form, text form, drop-frame counting and arithmetic,
// the clock that gives the timecode of an animation frame and the fitting of a start
// timecode to observed (timecode, frame) pairs.
//
// Packed form: ((hour*3600 + minute*60 + second)*157 + frame)*158 + rate. Packed values
// are never negative and order timecodes by hour, minute, second, frame, then rate.
//
// Drop-frame counting always uses the 29.97 constants on a nominal 30 frames per second:
// two frame numbers skipped each minute except every tenth.
#ifndef ZTTIMECODE_H
#define ZTTIMECODE_H

#include "ZtArray.h"
#include "ZtStr.h"

// Time parts addressed by number: 1 hour, 2 minute, 3 second, 4 frame.
// Part number 1..4 to field index 0..3 and back; any other argument aborts.
int ZtTimecodePartIndex(int part);
int ZtTimecodePartFromIndex(int index);
// "hour", "minute", "second" or "frame". Any part outside 1..4 writes
// "Invalid timecode part.\n" to standard error and aborts.
const char* ZtTimecodePartName(int part);
// The largest valid value of a part: 23, 59, 59, rate-1 (156 when rate is 0); 0 for parts
// above 4. A part below 1 writes "Invalid timecode part.\n" and aborts.
int ZtTimecodePartLimit(int part, int rate);

class ZtTimecode
{
public:
    ZtTimecode() : hour(0), minute(0), second(0), frame(0), rate(0) {}
    ZtTimecode(int h, int m, int s, int f, int r) : hour(h), minute(m), second(s), frame(f), rate(r) {}

    // Seconds since midnight; the frame divided by fps in double precision (left out when
    // fps is not above 0).
    double toSeconds(int fps) const;
    // Frame number at fps counted from 00:00:00:00; with dropFrame the skipped frame
    // numbers are left out.
    int toFrameCount(int fps, bool dropFrame) const;
    // Sets all five fields (rate = fps) from a frame number, wrapped into one day by a true
    // modulo (fps*86400 frames, or 2,589,408 with dropFrame). An fps not above 0 gives an
    // invalid timecode: the four time fields -1.
    void setFromFrameCount(int count, int fps, bool dropFrame);
    // setFromFrameCount(floor(seconds*fps), fps, false); a count that is not a finite
    // number gives the invalid timecode too.
    void setFromSeconds(double seconds, int fps);

    // One frame forward or back at fps, wrapping around midnight; the rate is untouched.
    void increment(int fps);
    void decrement(int fps);
    // One carry pass from frame up to hour (limits fps-1, 59, 59, 23); the carry out of
    // the hour is dropped. A part more than one cycle above its limit stays above it.
    // Nothing changes when fps is not above 0.
    void carryOver(int fps);

    // The part (1..4) lies within 0..ZtTimecodePartLimit(part, rate).
    bool isPartValid(int part) const;
    bool isValid() const;

    void pack(int& packed) const;

    int hour;
    int minute;
    int second;
    int frame;
    int rate;   // integer frames per second; 0 = not given
};

int ZtPackTimecode(int hour, int minute, int second, int frame, int rate);
void ZtUnpackTimecode(const int& packed, ZtTimecode& tc);
int ZtPackedTimecodeRate(const int& packed);
// Unpack, replace the rate, pack again.
void ZtSetTimecodeRate(int& packed, int rate);
// -1, 0 or 1 by hour, minute, second and frame; rates are ignored.
int ZtCompareTimecodes(int a, int b);
// The timecode frames later (earlier when negative), counted at the timecode's own rate;
// the timecode unchanged when that rate is not above 0.
int ZtAddFramesToTimecode(const int& packed, int frames);
// Seconds from b to a the shorter way around the 24-hour clock; the first form counts
// frames at fps, the second at each timecode's own rate (frames left out at a rate not
// above 0).
double ZtTimecodeDifference(const int& a, const int& b, int fps);
double ZtTimecodeDifference(const int& a, const int& b);
// Position a fraction weight of the way from (a, fa) to (b, fb), b being the timecode
// after a (or a itself); outputs the timecode and its fraction.
void ZtInterpolateFramePosition(int& out, float& outFraction, const int& a, const int& b,
                                float fa, float fb, float weight);

// "hh:mm:ss:ff", with ';' before the frames in drop frame, the fraction's ".dddd" unless
// fraction is -1, and "/rate" when withRate and the rate is above 0. fraction is -1 or a
// finite number. Each returns out.
ZtStr& ZtTimecodeToString(ZtStr& out, const ZtTimecode& tc, bool dropFrame, bool withRate,
                          float fraction);
ZtStr& ZtTimecodeToString(ZtStr& out, const int& packed, bool dropFrame, bool withRate,
                          float fraction);
ZtStr& ZtTimecodeToString(ZtStr& out, const ZtTimecode& tc, bool withRate);
ZtStr& ZtTimecodeToString(ZtStr& out, const int& packed, bool withRate);

// Reads "hh:mm:ss:ff" with optional ';' before the frames (drop frame), ".fraction" and
// "/rate". Returns false on the first fault, after adding its message as an error to the
// global status chain when report is true; the parts read before the fault stay in tc.
// fraction is -1 when none is given. The packed forms write their output only on success.
bool ZtParseTimecode(const char* text, ZtTimecode& tc, float& fraction, bool& dropFrame,
                     bool report);
bool ZtParseTimecode(const char* text, int& packed, float& fraction, bool& dropFrame,
                     bool report);
bool ZtParseTimecode(const char* text, int& packed, bool report);
bool ZtParseTimecode(const char* text, ZtTimecode& tc, bool report);

// A packed timecode with a fraction of a frame (0 <= fraction < 1). Ordered by packed
// value, then by fraction.
struct ZtFractionalTimecode
{
    ZtFractionalTimecode() : timecode(0), fraction(0.0f) {}
    ZtFractionalTimecode(int packed, float f) : timecode(packed), fraction(f) {}

    bool operator<(const ZtFractionalTimecode& other) const;
    bool operator>(const ZtFractionalTimecode& other) const { return other < *this; }
    bool operator==(const ZtFractionalTimecode& other) const;
    bool operator!=(const ZtFractionalTimecode& other) const { return !(*this == other); }

    int timecode;
    float fraction;
};

// A packed timecode and the animation frame id at which it was seen.
struct ZtTimecodeFrame
{
    ZtTimecodeFrame() : timecode(0), frame(0) {}
    ZtTimecodeFrame(int packed, int frameId) : timecode(packed), frame(frameId) {}

    int timecode;
    int frame;
};

// The timecode shown by each animation frame, given the timecode at one of them.
class ZtTimecodeClock
{
public:
    ZtTimecodeClock(float timecodeRate, float animationRate, const ZtFractionalTimecode& start,
                    int startFrame);

    // The start itself when the animation rate is not above 0 (or either rate is beyond
    // a clock); the start's packed timecode unchanged when its rate is not above 0.
    ZtFractionalTimecode timecodeAt(int frame) const;

    float timecodeRate;    // frames per second of the video clock
    float animationRate;   // frames per second of the animation
    ZtFractionalTimecode start;
    int startFrame;        // the animation frame that shows start
};

// The packed timecode (rate = timecodeRate rounded) that animation frame shows when
// startFrame shows startText; fractionOut, when not null, receives the fraction of a
// frame. Returns false, leaving both outputs untouched, when startText does not parse (the
// parser's message is then the newest error of the global status chain), after "Invalid
// timecode frame rate %d." when timecodeRate rounds to a rate outside 1..157, and after
// "Invalid animation frame rate %g." when animationRate is not above 0.
[[nodiscard]] bool ZtTimecodeOfFrame(int& packedOut, const char* startText, bool dropFrame,
                                     int startFrame, int frame, float* fractionOut,
                                     float timecodeRate, float animationRate);

// The pairs whose timecode (rate ignored) differs from the clock's at the pair's frame.
int ZtCountTimecodeMismatches(const ZtArray<ZtTimecodeFrame>& pairs, const ZtTimecodeClock& clock);
// For each pair, the timecode that animation frame 1 shows if that pair is right, its
// fraction rounded up to hundredths; distinct, in rising order. None when timecodeRate
// rounds to a rate outside 1..157.
ZtDArray<ZtFractionalTimecode> ZtTimecodeStartCandidates(const ZtArray<ZtTimecodeFrame>& pairs,
                                                         float timecodeRate, float animationRate);
// The timecode of animation frame 1 that agrees with most pairs (the largest one among
// equals); packed 0 with fraction 0 when there are no pairs or candidates.
ZtFractionalTimecode ZtFitTimecodeStart(const ZtArray<ZtTimecodeFrame>& pairs, float timecodeRate,
                                        float animationRate);

#endif
