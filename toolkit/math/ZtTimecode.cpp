/*
 * Converts times of day between separate fields, one packed int, frame counts, seconds and text,
 * and maps animation frames to timecodes. The packed int is the common currency: frame arithmetic
 * unpacks it, turns the fields into a frame count, wraps that into one day and packs the result
 * again. Parsing fills the fields part by part and packs them only after the whole text has
 * passed. The clock moves a start timecode along by an exact ratio of two rates, and the start
 * fitting at the end tries one such clock for each candidate start.
 */
#include "ZtTimecode.h"

#include <cctype>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "ZtCharClass.h"
#include "ZtFatal.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtStreamNumber.h"

namespace {

// The packed layout is ((seconds of day)·157 + frame)·158 + rate. Its largest valid value,
// 23:59:59 with frame 156 and rate 157, is 86400·157·158 - 1 = 2,143,238,399, which still fits a
// signed 32-bit int; there is little room to raise either factor.
const int kFrameFactor = 157;               // one more than the largest frame number
const int kRateFactor = 158;                // one more than the largest rate
const int kMaxRate = 157;
const int kHourFactor = 3600 * kFrameFactor;   // 565200
const int kMinuteFactor = 60 * kFrameFactor;   // 9420

// 29.97 drop-frame counting on a nominal 30 frames per second.
const int kDropMinute = 1798;               // frame numbers in a minute with a drop
// Ten minutes hold 18000 nominal numbers less 2 in each of nine minutes, the tenth dropping none:
// 18000 - 18 = 17982.
const int kDropTenMinutes = 17982;          // frame numbers in ten minutes
const int kDropDay = 144 * kDropTenMinutes; // 2,589,408 frame numbers in a day


int& fieldOfPart(ZtTimecode& tc, int part)
{
    // The index call aborts on a part outside 1 to 4, so the default branch is reached for the
    // frame alone.
    switch (ZtTimecodePartIndex(part)) {
    case 0: return tc.hour;
    case 1: return tc.minute;
    case 2: return tc.second;
    default: return tc.frame;
    }
}

int fieldOfPart(const ZtTimecode& tc, int part)
{
    // Casting const away lets both overloads share one switch; the field is only read here and
    // handed back by value.
    return fieldOfPart(const_cast<ZtTimecode&>(tc), part);
}

}  // namespace

int ZtTimecodePartIndex(int part)
{
    if (part < 1 || part > 4)
        abort();
    return part - 1;
}

int ZtTimecodePartFromIndex(int index)
{
    if (index < 0 || index > 3)
        abort();
    return index + 1;
}

const char* ZtTimecodePartName(int part)
{
    switch (part) {
    case 1: return "hour";
    case 2: return "minute";
    case 3: return "second";
    case 4: return "frame";
    default: ZtFatal("Invalid timecode part.");
    }
}

// The largest value allowed in a part, inclusive. With rate 0, meaning no rate is known, a frame
// may go up to 156, the largest the packed form can hold. A part above 4 gives 0, while one below
// 1 is fatal.
int ZtTimecodePartLimit(int part, int rate)
{
    switch (part) {
    case 1: return 23;
    case 2:
    case 3: return 59;
    case 4: return rate == 0 ? kFrameFactor - 1 : rate - 1;
    default:
        if (part < 1)
            ZtFatal("Invalid timecode part.");
        return 0;
    }
}

double ZtTimecode::toSeconds(int fps) const
{
    // Without a positive rate the frame field has no length in seconds, so it is left out rather
    // than divided by zero.
    const double whole = hour * 3600.0 + minute * 60.0 + second;
    return fps > 0 ? whole + frame / static_cast<double>(fps) : whole;
}

int ZtTimecode::toFrameCount(int fps, bool dropFrame) const
{
    // In 64 bits: a rate or parts read from a file must not overflow on the way.
    int64_t x = static_cast<int64_t>(fps) * (hour * 3600LL + minute * 60LL + second) + frame;
    // Takes away two numbers per nominal minute of 1800 and gives them back for each tenth minute.
    // 00:01:00;02 at 30 is x = 1802, giving 1802 - 2 = 1800; 00:10:00;00 is x = 18000, giving
    // 18000 - 20 + 2 = 17982.
    if (dropFrame)
        x = x - 2 * (x / 1800) + 2 * (x / 18000);
    return static_cast<int>(x);
}

namespace {

// Frames in one day at fps: drop-frame days hold fewer frame numbers.
int64_t framesPerDay(int fps, bool dropFrame)
{
    // The drop-frame day is a fixed count whatever fps is, because the dropping pattern is defined
    // at a nominal 30.
    return dropFrame ? kDropDay : static_cast<int64_t>(fps) * 86400;
}

// n wrapped into 0 .. day-1 by a true modulo.
int64_t wrapIntoDay(int64_t n, int64_t day)
{
    // The remainder in C++ takes the sign of n, so a negative count needs one day added: -1
    // becomes day - 1, the last frame of the previous day.
    n %= day;
    return n < 0 ? n + day : n;
}

// The fields of the timecode of frame number n (already wrapped into the day) at fps > 0.
void setFromWrappedCount(ZtTimecode& tc, int64_t n, int fps, bool dropFrame)
{
    if (dropFrame) {
        const int64_t tens = n / kDropTenMinutes;
        const int64_t rest = n % kDropTenMinutes;
        // Truncation toward zero: the first two numbers of a block add nothing.
        n += 18 * tens + 2 * ((rest - 2) / kDropMinute);
        // The drop-frame constants count at 30 frames per second; at another rate the
        // frame number is kept within the day.
        n %= framesPerDay(fps, false);
    }
    tc.rate = fps;
    tc.frame = static_cast<int>(n % fps);
    const int64_t t = n / fps;
    tc.hour = static_cast<int>(t / 3600);
    tc.minute = static_cast<int>((t % 3600) / 60);
    tc.second = static_cast<int>(t % 60);
}

// What the rate-taking setters leave for a rate that is not above 0: an invalid timecode.
void setInvalid(ZtTimecode& tc, int fps)
{
    // A field of -1 fails isPartValid, so isValid reports false for the result.
    tc.hour = tc.minute = tc.second = tc.frame = -1;
    tc.rate = fps;
}

}  // namespace

void ZtTimecode::setFromFrameCount(int count, int fps, bool dropFrame)
{
    // This test must come before the wrapping, which would otherwise take a remainder by a day of
    // zero frames.
    if (fps <= 0) {
        setInvalid(*this, fps);
        return;
    }
    setFromWrappedCount(*this, wrapIntoDay(count, framesPerDay(fps, dropFrame)), fps, dropFrame);
}

void ZtTimecode::setFromSeconds(double seconds, int fps)
{
    // Floor rather than truncation keeps times before midnight on the right frame: -0.5 s at 24 is
    // -12 frames, which wraps to 23:59:59:12.
    const double frames = std::floor(seconds * fps);
    if (fps <= 0 || !std::isfinite(frames)) {
        setInvalid(*this, fps);
        return;
    }
    // Wrapped in double precision first, so that no count beyond an int is converted.
    const double day = static_cast<double>(framesPerDay(fps, false));
    double wrapped = std::fmod(frames, day);
    // fmod keeps the sign of its first operand, so a negative remainder is moved up by one day.
    if (wrapped < 0)
        wrapped += day;
    setFromWrappedCount(*this, static_cast<int64_t>(wrapped), fps, false);
}

// Steps one frame by rippling a carry upwards and stopping at the first field with room; after
// 23:59:59 the hour returns to 0. It counts without dropping numbers, and it uses the fps given,
// neither reading nor changing the stored rate.
void ZtTimecode::increment(int fps)
{
    if (frame + 1 < fps) {
        ++frame;
        return;
    }
    frame = 0;
    if (second + 1 <= 59) {
        ++second;
        return;
    }
    second = 0;
    if (minute + 1 <= 59) {
        ++minute;
        return;
    }
    minute = 0;
    hour = hour + 1 > 23 ? 0 : hour + 1;
}

// The mirror of increment: borrows from the next field up until one can give, so 00:00:00:00 at 24
// becomes 23:59:59:23.
void ZtTimecode::decrement(int fps)
{
    if (frame - 1 >= 0) {
        --frame;
        return;
    }
    frame = fps - 1;
    if (second - 1 >= 0) {
        --second;
        return;
    }
    second = 59;
    if (minute - 1 >= 0) {
        --minute;
        return;
    }
    minute = 59;
    hour = hour - 1 < 0 ? 23 : hour - 1;
}

// Brings fields that have run over back into range, lowest first, since each carry feeds the next
// field. One span at most is taken off a field, which is enough for the field-by-field sum of two
// valid timecodes: seconds of 59 + 59 plus a carry make 119, leaving 59 and a carry of 1. A carry
// out of the hour is discarded, so the day wraps. Negative fields are not borrowed for.
void ZtTimecode::carryOver(int fps)
{
    if (fps <= 0)
        return;
    int* parts[4] = {&frame, &second, &minute, &hour};
    const int limits[4] = {fps - 1, 59, 59, 23};
    int carry = 0;
    for (int i = 0; i < 4; ++i) {
        int v = *parts[i] + carry;
        carry = 0;
        if (v > limits[i]) {
            v -= limits[i] + 1;
            carry = 1;
        }
        *parts[i] = v;
    }
}

bool ZtTimecode::isPartValid(int part) const
{
    int v = fieldOfPart(*this, part);
    // The frame limit depends on the stored rate, so the rate must be set before the frame is
    // judged.
    return v >= 0 && v <= ZtTimecodePartLimit(part, rate);
}

bool ZtTimecode::isValid() const
{
    for (int part = 1; part <= 4; ++part)
        if (!isPartValid(part))
            return false;
    return true;
}

void ZtTimecode::pack(int& packed) const
{
    packed = ZtPackTimecode(hour, minute, second, frame, rate);
}

// Writes the fields as digits of a mixed-radix number with the rate lowest. 01:00:00:00 at 24
// gives 3600·157·158 + 24 = 89,301,624. Fields beyond their range spill into their neighbours, and
// unpacking then yields different fields.
int ZtPackTimecode(int hour, int minute, int second, int frame, int rate)
{
    // 32-bit arithmetic; unsigned so that out-of-range fields wrap instead of overflowing.
    uint32_t v = static_cast<uint32_t>(hour) * 3600u + static_cast<uint32_t>(minute) * 60u +
                 static_cast<uint32_t>(second);
    v = (v * kFrameFactor + static_cast<uint32_t>(frame)) * kRateFactor + static_cast<uint32_t>(rate);
    return static_cast<int>(v);
}

// Undoes the packing by peeling off the rate first and then dividing from the largest unit down.
// For 89,301,624 the remainder by 158 is 24 and the quotient 565200 is exactly one hour.
void ZtUnpackTimecode(const int& packed, ZtTimecode& tc)
{
    int v = packed;
    tc.rate = v % kRateFactor;
    int q = v / kRateFactor;
    tc.hour = q / kHourFactor;
    int rest = q - tc.hour * kHourFactor;
    tc.minute = rest / kMinuteFactor;
    rest -= tc.minute * kMinuteFactor;
    tc.second = rest / kFrameFactor;
    tc.frame = rest % kFrameFactor;
}

int ZtPackedTimecodeRate(const int& packed)
{
    return packed % kRateFactor;
}

// Relabels the rate and leaves the four fields as they are: nothing is rescaled or clamped, so
// frame 29 stays 29 even when the new rate is 24.
void ZtSetTimecodeRate(int& packed, int rate)
{
    ZtTimecode tc;
    ZtUnpackTimecode(packed, tc);
    tc.rate = rate;
    tc.pack(packed);
}

// Compares hour, minute, second and frame in that order and ignores the rates, so equal fields at
// 24 and 30 give 0, although their packed ints differ.
int ZtCompareTimecodes(int a, int b)
{
    ZtTimecode ta, tb;
    ZtUnpackTimecode(a, ta);
    ZtUnpackTimecode(b, tb);
    const int pa[4] = {ta.hour, ta.minute, ta.second, ta.frame};
    const int pb[4] = {tb.hour, tb.minute, tb.second, tb.frame};
    for (int i = 0; i < 4; ++i) {
        if (pa[i] < pb[i])
            return -1;
        if (pa[i] > pb[i])
            return 1;
    }
    return 0;
}

namespace {

// Adds a signed number of frames, counted without dropping, and keeps the rate of the timecode.
// The count is 64-bit because the clock can ask for more frames than an int holds.
int addFrames(const int& packed, int64_t frames)
{
    ZtTimecode tc;
    ZtUnpackTimecode(packed, tc);
    // Without a rate there is no way to carry frames into seconds, so the value is returned
    // unchanged.
    if (tc.rate <= 0)
        return packed;
    const int64_t day = framesPerDay(tc.rate, false);
    // Wrapping the addend first keeps the sum small; the second wrap below handles the passage
    // over midnight. At 24, 23:59:59:23 plus 1 is 2,073,600, which becomes 0.
    const int64_t n = tc.toFrameCount(tc.rate, false) + wrapIntoDay(frames, day);
    setFromWrappedCount(tc, wrapIntoDay(n, day), tc.rate, false);
    int result;
    tc.pack(result);
    return result;
}

}  // namespace

int ZtAddFramesToTimecode(const int& packed, int frames)
{
    return addFrames(packed, frames);
}

namespace {

// Takes a difference of two times of day as the shorter way round the clock: 23:59:59 minus
// 00:00:01 is 86398 s, returned as -2. Exactly half a day either way keeps its sign.
double shorterWayAround(double d)
{
    if (d > 43200.0)
        return d - 86400.0;
    if (d < -43200.0)
        return d + 86400.0;
    return d;
}

}  // namespace

// Both frames are read at the fps given, whatever rates the two values carry.
double ZtTimecodeDifference(const int& a, const int& b, int fps)
{
    ZtTimecode ta, tb;
    ZtUnpackTimecode(a, ta);
    ZtUnpackTimecode(b, tb);
    return shorterWayAround(ta.toSeconds(fps) - tb.toSeconds(fps));
}

double ZtTimecodeDifference(const int& a, const int& b)
{
    ZtTimecode ta, tb;
    ZtUnpackTimecode(a, ta);
    ZtUnpackTimecode(b, tb);
    // Each side uses its own rate, so timecodes at 24 and 30 can be subtracted in seconds; a side
    // with rate 0 loses its frame part.
    return shorterWayAround(ta.toSeconds(ta.rate) - tb.toSeconds(tb.rate));
}

void ZtInterpolateFramePosition(int& out, float& outFraction, const int& a, const int& b,
                                float fa, float fb, float weight)
{
    const int ta = a;
    const int tb = b;
    // Differing timecodes are taken to be one frame apart, so b sits at fb + 1 measured from a.
    // With fa = 0.5, fb = 0.25 and weight 0.8, p = 0.1 + 1.0 = 1.1, which is b with fraction 0.1;
    // with weight 0.5, p = 0.875 stays on a.
    float p = ta != tb ? (1.0f - weight) * fa + weight * (fb + 1.0f)
                       : (1.0f - weight) * fa + weight * fb;
    if (p >= 1.0f) {
        out = tb;
        outFraction = p - 1.0f;
    } else {
        out = ta;
        outFraction = p;
    }
}

ZtStr& ZtTimecodeToString(ZtStr& out, const ZtTimecode& tc, bool dropFrame, bool withRate,
                          float fraction)
{
    out.format("%02d:%02d:%02d%c%02d", tc.hour, tc.minute, tc.second, dropFrame ? ';' : ':',
               tc.frame);
    // Exactly -1 marks "no fraction", the same value the parser leaves when the text has none.
    if (fraction != -1.0f) {
        char buffer[64];
        ZtClassicFormat(buffer, sizeof buffer, "%.4f", static_cast<double>(fraction));
        // The text is appended from the point on, so 0.25, printed as 0.2500, adds .2500 directly
        // after the frame number.
        const char* point = strchr(buffer, '.');
        if (point)
            out.append(point);
    }
    if (withRate && tc.rate > 0)
        out.appendFormat("/%d", tc.rate);
    return out;
}

ZtStr& ZtTimecodeToString(ZtStr& out, const int& packed, bool dropFrame, bool withRate,
                          float fraction)
{
    ZtTimecode tc;
    ZtUnpackTimecode(packed, tc);
    return ZtTimecodeToString(out, tc, dropFrame, withRate, fraction);
}

ZtStr& ZtTimecodeToString(ZtStr& out, const ZtTimecode& tc, bool withRate)
{
    return ZtTimecodeToString(out, tc, false, withRate, -1.0f);
}

ZtStr& ZtTimecodeToString(ZtStr& out, const int& packed, bool withRate)
{
    return ZtTimecodeToString(out, packed, false, withRate, -1.0f);
}

namespace {

// Records a parse fault in the global chain when asked to, and fails.
bool parseFault(bool report, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool parseFault(bool report, const char* format, ...)
{
    if (report) {
        ZtStr text;
        va_list args;
        va_start(args, format);
        text.formatV(format, args);
        va_end(args);
        ZtError(text);
    }
    return false;
}

// Where long is wider than int, a plain cast could turn a huge number into a small, plausible one;
// clamping keeps it visibly out of range.
int clampToInt(long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// Reads hour:minute:second:frame with an optional .fraction and /rate; "01:02:03;04.5/30" gives
// frame 4, fraction 0.5, rate 30 and dropFrame true. Signals failure by returning false, with a
// message when report is set. The fields of tc are written as they are read, so after a failure tc
// may be partly filled; its rate is set only on success. text must not be null.
bool ZtParseTimecode(const char* text, ZtTimecode& tc, float& fraction, bool& dropFrame,
                     bool report)
{
    fraction = -1.0f;
    dropFrame = false;
    int r = 0;
    std::string rest(text);

    // The rate stands last in the text but is read first, because the limit of the frame part
    // depends on it. Without one r stays 0 and frames up to 156 are accepted.
    std::string::size_type slash = rest.find('/');
    if (slash != std::string::npos) {
        std::string rateText = rest.substr(slash + 1);
        if (rateText.empty())
            return parseFault(report, "No value given for timecode frame rate.");
        // Range-checked as a long so that a huge number cannot wrap into a valid rate.
        long value = 0;
        if (!ZtStr(rateText.c_str()).toLong(&value) || value <= 0)
            return parseFault(report, "Invalid value \"%s\" given for timecode frame rate.",
                              rateText.c_str());
        if (value > kMaxRate)
            return parseFault(report, "The timecode frame rate cannot be greater than %d.",
                              kMaxRate);
        r = static_cast<int>(value);
        rest.erase(slash);
    }

    for (int part = 1; part <= 4; ++part) {
        const char* name = ZtTimecodePartName(part);
        if (rest.empty())
            return parseFault(report, "No value given for %s.", name);
        // strtol would silently skip leading white space, so it is refused before the call.
        if (ZtIsLocaleSpace(rest[0]))
            return parseFault(report, "Invalid character ' ' in timecode.");

        const char* start = rest.c_str();
        char* end = nullptr;
        long value = strtol(start, &end, 10);
        if (end == start) {
            // No digits were read; the text up to the next colon serves for the message. In
            // "01::03:04" the minute is cut to nothing and is reported as missing rather than
            // invalid.
            std::string cut = rest.substr(0, rest.find(':'));
            if (cut.empty())
                return parseFault(report, "No value given for %s.", name);
            return parseFault(report, "Invalid value (%s) for %s.", cut.c_str(), name);
        }
        rest.erase(0, static_cast<std::string::size_type>(end - start));

        int stored = clampToInt(value);
        fieldOfPart(tc, part) = stored;
        int limit = ZtTimecodePartLimit(part, r);
        // The test uses the unclamped long; the clamped copy serves for storage and the message.
        if (value < 0 || value > limit)
            return parseFault(report, "Invalid value (%d) for %s.  Valid range of value is 0-%d.",
                              stored, name, limit);

        if (part < 4) {
            // Text that ends here is not refused at once: the next pass finds it empty and names
            // the missing part.
            if (!rest.empty()) {
                char separator = rest[0];
                // A semicolon is accepted only between second and frame, where it marks drop-frame
                // counting.
                if (separator == ';' && part == 3)
                    dropFrame = true;
                else if (separator != ':')
                    return parseFault(report, "Expecting separator character '%c' after %s.",
                                      separator, name);
                rest.erase(0, 1);
            }
            continue;
        }

        if (!rest.empty() && rest[0] == '.') {
            float fractionValue = 0.0f;
            // The leading 0 turns ".25" into "0.25" before conversion.
            if (!ZtStr(("0" + rest).c_str()).toFloat(&fractionValue, false))
                return parseFault(report, "Invalid value \"%s\" for timecode fraction.",
                                  rest.c_str());
            fraction = fractionValue;
            rest.clear();
        }
        if (!rest.empty())
            return parseFault(report, "Unexpected extra characters \"%s\" in timecode.",
                              rest.c_str());
    }

    tc.rate = r;
    return true;
}

bool ZtParseTimecode(const char* text, int& packed, float& fraction, bool& dropFrame,
                     bool report)
{
    ZtTimecode tc;
    if (!ZtParseTimecode(text, tc, fraction, dropFrame, report))
        return false;
    // Packing happens only after a successful parse, so the caller's packed value survives a
    // failure.
    tc.pack(packed);
    return true;
}

bool ZtParseTimecode(const char* text, int& packed, bool report)
{
    float fraction;
    bool dropFrame;
    return ZtParseTimecode(text, packed, fraction, dropFrame, report);
}

bool ZtParseTimecode(const char* text, ZtTimecode& tc, bool report)
{
    float fraction;
    bool dropFrame;
    return ZtParseTimecode(text, tc, fraction, dropFrame, report);
}

// Orders by the packed int first, where the time outweighs the rate for valid fields, and then by
// fraction. The sorted set of candidate starts relies on this order to sort and to merge
// duplicates.
bool ZtFractionalTimecode::operator<(const ZtFractionalTimecode& other) const
{
    if (timecode != other.timecode)
        return timecode < other.timecode;
    return fraction < other.fraction;
}

bool ZtFractionalTimecode::operator==(const ZtFractionalTimecode& other) const
{
    return timecode == other.timecode && fraction == other.fraction;
}

ZtTimecodeClock::ZtTimecodeClock(float timecodeRate_, float animationRate_,
                                 const ZtFractionalTimecode& start_, int startFrame_)
    : timecodeRate(timecodeRate_), animationRate(animationRate_), start(start_),
      startFrame(startFrame_)
{
}

// The start is shown at startFrame, and each animation frame moves it by T/A timecode frames,
// worked out in integers so that no error builds up over long ranges. At rates 24 and 30, T =
// 24024 and A = 30030; three frames on, e = 72072 gives q = 2 and r = 12012, a fraction of 0.4.
ZtFractionalTimecode ZtTimecodeClock::timecodeAt(int frame) const
{
    // Both rates in units of 1/1001 frame per second, so that 30/1.001 becomes 30000.
    const float scale = 1001.0f;
    const float scaledTimecode = std::floor(scale * timecodeRate + 0.5f);
    const float scaledAnimation = std::floor(scale * animationRate + 0.5f);
    // Rates beyond what a clock can show (or not numbers) leave the start as it is.
    const float limit = 1e9f;
    // The bound also protects the 64-bit product below: a frame distance under 2^32 times 1e9 is
    // about 4.3e18, within int64_t. Written as a negated test, it turns away NaN too.
    if (!(scaledAnimation > 0.0f && scaledAnimation < limit && std::fabs(scaledTimecode) < limit))
        return start;
    const int64_t T = static_cast<int64_t>(scaledTimecode);
    const int64_t A = static_cast<int64_t>(scaledAnimation);
    const int64_t e = (static_cast<int64_t>(frame) - startFrame) * T +
                      static_cast<int64_t>(std::trunc(start.fraction * static_cast<float>(A)));
    // Floor division keeps r in 0 to A - 1 for frames before the start. Half a timecode frame
    // back, e / A truncates to 0; lowering q to -1 gives the previous frame with fraction 0.5.
    int64_t q = e / A;
    if (e % A != 0 && (e < 0) != (A < 0))
        --q;   // floor division
    const int64_t r = e - q * A;
    return ZtFractionalTimecode(addFrames(start.timecode, q),
                                static_cast<float>(r) / static_cast<float>(A));
}

// Gives the timecode shown at an animation frame when startText is shown at startFrame. The
// rounded timecodeRate and the dropFrame argument decide the counting; the rate and separator
// written in the text are parsed but not used. packedOut and the fraction are written only on
// success.
bool ZtTimecodeOfFrame(int& packedOut, const char* startText, bool dropFrame, int startFrame,
                       int frame, float* fractionOut, float timecodeRate, float animationRate)
{
    // Counting needs a whole number of frames per second, so 29.97 becomes 30, while the unrounded
    // rate still sets the speed below.
    const float rounded = std::floor(timecodeRate + 0.5f);
    if (!(rounded >= 1.0f && rounded <= static_cast<float>(kMaxRate))) {
        ZtError("Invalid timecode frame rate %d.",
                std::isfinite(rounded) && std::fabs(rounded) < 1e9f ? static_cast<int>(rounded) : 0);
        return false;
    }
    const float t = static_cast<float>(static_cast<int64_t>(frame) - startFrame) * (timecodeRate / animationRate);
    // The quotient is checked after the division: a zero rate makes it infinite or NaN, and the
    // negated comparison also catches a NaN rate.
    if (!(animationRate > 0.0f) || !std::isfinite(t)) {
        ZtError("Invalid animation frame rate %g.", static_cast<double>(animationRate));
        return false;
    }
    const double whole = std::floor(static_cast<double>(t));

    ZtTimecode tc;
    if (!ZtParseTimecode(startText, tc, true))
        return false;

    const int fps = static_cast<int>(rounded);
    tc.rate = fps;
    // The count wraps into the day, so the frames ahead are wrapped first.
    const int64_t day = framesPerDay(fps, dropFrame);
    // fmod keeps the sign, so a frame before startFrame gives a negative count here, which
    // wrapIntoDay brings back into the day.
    const int64_t ahead = static_cast<int64_t>(std::fmod(whole, static_cast<double>(day)));
    setFromWrappedCount(tc, wrapIntoDay(ahead + tc.toFrameCount(fps, dropFrame), day), fps, dropFrame);
    tc.pack(packedOut);
    if (fractionOut)
        *fractionOut = t - static_cast<float>(whole);
    return true;
}

// Counts the pairs whose timecode differs from what the clock shows at the same frame; the
// fractions play no part.
int ZtCountTimecodeMismatches(const ZtArray<ZtTimecodeFrame>& pairs, const ZtTimecodeClock& clock)
{
    int mismatches = 0;
    for (int i = 0; i < pairs.count(); ++i) {
        int seen = pairs[i].timecode;
        int shown = clock.timecodeAt(pairs[i].frame).timecode;
        // Clearing both rates makes the packed ints equal exactly when their fields match,
        // whatever rate each side carried.
        ZtSetTimecodeRate(seen, 0);
        ZtSetTimecodeRate(shown, 0);
        if (seen != shown)
            ++mismatches;
    }
    return mismatches;
}

// Works out, for each pair, the start at frame 1 that would show its timecode at its frame, by
// running a clock anchored at the pair to frame 1. The set removes duplicates and returns the
// starts in rising order. A rate that does not round into 1 to 157 gives an empty list.
ZtDArray<ZtFractionalTimecode> ZtTimecodeStartCandidates(const ZtArray<ZtTimecodeFrame>& pairs,
                                                         float timecodeRate, float animationRate)
{
    ZtDArray<ZtFractionalTimecode> candidates;
    const float rounded = std::floor(timecodeRate + 0.5f);
    if (!(rounded >= 1.0f && rounded <= static_cast<float>(kMaxRate)))
        return candidates;
    const int fps = static_cast<int>(rounded);
    std::set<ZtFractionalTimecode> sorted;
    for (int i = 0; i < pairs.count(); ++i) {
        int packed = pairs[i].timecode;
        ZtSetTimecodeRate(packed, fps);
        ZtTimecodeClock clock(timecodeRate, animationRate, ZtFractionalTimecode(packed, 0.0f),
                              pairs[i].frame);
        ZtFractionalTimecode c = clock.timecodeAt(1);
        // Round the fraction up to hundredths.
        int hundredths = static_cast<int>(-std::floor(-100.0f * c.fraction));
        c.fraction = static_cast<float>(hundredths / 100.0);
        sorted.insert(c);
    }
    for (const ZtFractionalTimecode& c : sorted)
        candidates.append(c);
    return candidates;
}

// Chooses the candidate start that disagrees with the fewest pairs, testing each candidate against
// each pair, so the work grows with the square of their number.
ZtFractionalTimecode ZtFitTimecodeStart(const ZtArray<ZtTimecodeFrame>& pairs, float timecodeRate,
                                        float animationRate)
{
    ZtDArray<ZtFractionalTimecode> candidates =
        ZtTimecodeStartCandidates(pairs, timecodeRate, animationRate);
    // No pairs, or an unusable timecode rate, yields a zero start whose packed rate is also 0.
    if (candidates.count() == 0)
        return ZtFractionalTimecode(0, 0.0f);

    ZtFractionalTimecode best;
    int bestMismatches = 0;
    for (int i = 0; i < candidates.count(); ++i) {
        // The candidates were computed for frame 1, so the clock must be anchored there too.
        ZtTimecodeClock clock(timecodeRate, animationRate, candidates[i], 1);
        int mismatches = ZtCountTimecodeMismatches(pairs, clock);
        // Candidates rise, so a later one with as few mismatches is the larger.
        if (i == 0 || mismatches < bestMismatches ||
            (mismatches == bestMismatches && candidates[i] > best)) {
            best = candidates[i];
            bestMismatches = mismatches;
        }
    }
    return best;
}
