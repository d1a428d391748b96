// Fuzz target of the timecode parser, with the format -> parse round trip of every text
// that parses: the formatted text parses to the same parts, rate and drop-frame setting
// and formats to the same text again. Accepted timecodes also go through the packed
// form, the frame count (without drop frame) and one frame forward and back, and their own
// rate (0 included) goes through the rate-taking functions.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTimecode.h"
#include "fuzz_support.h"

namespace {

bool sameParts(const ZtTimecode& a, const ZtTimecode& b)
{
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
           a.frame == b.frame && a.rate == b.rate;
}

std::string format(const ZtTimecode& tc, bool dropFrame, float fraction)
{
    ZtStr out;
    ZtTimecodeToString(out, tc, dropFrame, true, fraction);
    return std::string(out.chars(), static_cast<size_t>(out.length()));
}

void checkRoundTrip(const ZtTimecode& tc, bool dropFrame, float fraction)
{
    std::string once = format(tc, dropFrame, fraction);
    ZtTimecode again;
    float againFraction = 0.0f;
    bool againDrop = false;
    if (!ZtParseTimecode(once.c_str(), again, againFraction, againDrop, true))
        fuzzFail("a formatted timecode does not parse", once, "");
    if (!sameParts(tc, again) || dropFrame != againDrop || (fraction == -1.0f) != (againFraction == -1.0f))
        fuzzFail("a formatted timecode parses to other parts", once, format(again, againDrop, againFraction));
    fuzzCheckEqual(once, format(again, againDrop, againFraction), "format(parse(x)) is not a fixpoint");
}

void checkPacked(const char* text, const ZtTimecode& tc)
{
    int packed = -1;
    fuzzCheck(ZtParseTimecode(text, packed, false), "the packed parse refuses a timecode");
    fuzzCheck(packed >= 0, "a negative packed timecode");
    ZtTimecode unpacked;
    ZtUnpackTimecode(packed, unpacked);
    fuzzCheck(sameParts(tc, unpacked), "pack and unpack change the timecode");
    fuzzCheck(ZtPackedTimecodeRate(packed) == tc.rate, "the packed rate differs");
}

void checkClock(const ZtTimecode& tc)
{
    if (tc.rate <= 0)
        return;
    ZtTimecode counted;
    counted.setFromFrameCount(tc.toFrameCount(tc.rate, false), tc.rate, false);
    fuzzCheck(sameParts(tc, counted), "the frame count does not give the timecode back");

    ZtTimecode stepped = tc;
    stepped.increment(tc.rate);
    stepped.decrement(tc.rate);
    fuzzCheck(sameParts(tc, stepped), "a frame forward and back changes the timecode");
}

// The timecode's own rate (0 when none was given, as a file may give it) in the rate-taking
// functions: none traps, a rate above 0 gives valid timecodes for counts days away, a rate
// of 0 the documented failure values.
void checkRates(const ZtTimecode& tc, bool dropFrame)
{
    const int rate = tc.rate;
    const int count = tc.toFrameCount(rate > 0 ? rate : 30, false);
    ZtTimecode wrapped;
    wrapped.setFromFrameCount(count * 7 - 3, rate, dropFrame && rate == 30);
    fuzzCheck(wrapped.isValid() == (rate > 0), "a frame count days away gives a wrong timecode");
    int packed = 0;
    tc.pack(packed);
    const int added = ZtAddFramesToTimecode(packed, -count * 5 + 1);
    ZtTimecode unpacked;
    ZtUnpackTimecode(added, unpacked);
    fuzzCheck(rate > 0 ? unpacked.isValid() : added == packed, "adding frames gives a wrong timecode");
    const ZtTimecodeClock clock(static_cast<float>(rate), static_cast<float>(tc.frame), ZtFractionalTimecode(packed, 0.0f), 1);
    clock.timecodeAt(count);
    int shown = 0;
    if (ZtTimecodeOfFrame(shown, "00:00:00:00", dropFrame, 1, count, nullptr, static_cast<float>(rate),
                          static_cast<float>(tc.second)))
        fuzzCheck(shown >= 0, "a negative packed timecode of a frame");
    ZtGlobalStatus().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStatusScope scope;
    std::string text = fuzzCString(data, size);

    ZtTimecode tc;
    float fraction = 0.0f;
    bool dropFrame = false;
    if (!ZtParseTimecode(text.c_str(), tc, fraction, dropFrame, true)) {
        fuzzCheck(ZtLastStatusIsError(), "a refused timecode without an error");
        ZtGlobalStatus().clear();
        ZtParseTimecode(text.c_str(), tc, fraction, dropFrame, false);
        fuzzCheck(!ZtGlobalStatus().hasMessages(), "a silent parse reported");
        return 0;
    }
    fuzzCheck(tc.isValid(), "an accepted timecode that is not valid");
    checkRoundTrip(tc, dropFrame, fraction);
    checkPacked(text.c_str(), tc);
    checkClock(tc);
    checkRates(tc, dropFrame);
    return 0;
}
