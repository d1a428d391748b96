// A motion's timecode queries, the fractions of runs of equal timecodes, and the
// re-derivation of master timecodes from a fitted start.
#include <cmath>
#include <cstdlib>

#include "ZaMotion.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"

namespace {

// The stream kept in a frame's own fields, masterTimecode and noMasterTimecode; hasTimecode looks
// for other names among the tags.
const char* const kMaster = "master";

}  // namespace

// Makes one pass in frame order and does not assume that the timecodes ascend: one end is the
// earliest frame at or after tcFirst, the other the latest frame at or before tcLast. With frames
// 1 to 4 at successive timecodes A, B, C and D, the range B to C gives ids 2 and 3.
ZaFrameIdRange ZaMotion::frameRangeForTimecodes(int tcFirst, int tcLast) const
{
    bool haveFirst = false;
    bool haveLast = false;
    ZaFrameIdRange range = {0, 0, true};
    for (int i = 0; i < frames.count(); ++i) {
        const ZaFrame& f = *frames[i];
        if (f.noMasterTimecode)
            continue;
        if (!haveFirst && ZtCompareTimecodes(f.masterTimecode, tcFirst) >= 0) {
            range.first = f.id;
            haveFirst = true;
        }
        // No flag guards this end: a later match overwrites an earlier one, so the last one
        // stands.
        if (ZtCompareTimecodes(f.masterTimecode, tcLast) <= 0) {
            range.last = f.id;
            haveLast = true;
        }
    }
    if (!haveFirst || !haveLast)
        return ZaFrameIdRange{0, 0, true};
    range.invalid = false;
    return range;
}

void ZaMotion::addTimecodeNames(std::set<ZtStr>& names) const
{
    for (int i = 0; i < frames.count(); ++i)
        frames[i]->addTimecodeNames(names);
}

bool ZaMotion::hasTimecode(const ZtStr& name) const
{
    // The master timecode is marked absent by a flag, while a named stream is present when its tag
    // is. A frame's tags may be null, so the pointer is tested first.
    const bool master = name == kMaster;
    const ZtStr tagName = ZaTimecodeTagName(name);
    for (int i = 0; i < frames.count(); ++i) {
        const ZaFrame& f = *frames[i];
        if (master ? !f.noMasterTimecode : (f.tags && f.tags->hasTag(tagName)))
            return true;
    }
    return false;
}

// The first pass measures the mean run length, the second steps the fraction by its reciprocal. At
// four frames per timecode the step is 0.25 and the fractions are 0.125, 0.375, 0.625 and 0.875;
// the next frame's 1.125 loses 1 because its timecode changed, and starts again at 0.125.
void ZaMotion::restripeFractions(const ZtStr& name)
{
    // The average length of the runs of equal timecodes; the first run and the run still
    // open at the end are left out, a run ended by a frame without the timecode is not.
    int runStart = -1;
    bool firstRunPending = true;
    long runs = 0;
    long lengths = 0;
    for (int i = 0; i < frames.count(); ++i) {
        const ZaFrame& f = *frames[i];
        if (!f.hasTimecode(name)) {
            if (runStart >= 0) {
                ++runs;
                lengths += i - runStart;
                runStart = -1;
            }
            continue;
        }
        if (runStart < 0) {
            runStart = i;
        } else if (f.getTimecode(name) != frames[runStart]->getTimecode(name)) {
            if (firstRunPending) {
                firstRunPending = false;
            } else {
                ++runs;
                lengths += i - runStart;
            }
            runStart = i;
        }
    }
    // Two runs without a gap between them already end here: the first is left out and the second
    // is still open. The stored fractions then stay, and the division below never sees 0 runs.
    if (runs == 0)
        return;
    float step = 1.0f / (static_cast<float>(lengths) / static_cast<float>(runs));
    float fraction = 0.5f * step;
    bool first = true;
    int previous = 0;
    for (int i = 0; i < frames.count(); ++i) {
        ZaFrame& f = *frames[i];
        if (!f.hasTimecode(name))
            continue;
        const int tc = f.getTimecode(name);
        if (!first && tc != previous)
            fraction -= 1.0f;
        // A fraction that leaves 0..1 is put back just inside, and the step is corrected by half
        // the miss. A fifth frame on one timecode at step 0.25 reaches 1.125, so the step drops to
        // 0.1875 and the fraction becomes 0.99.
        if (fraction <= 0.0f) {
            step -= 0.5f * fraction;
            fraction = 0.01f;
        } else if (fraction >= 1.0f) {
            step -= 0.5f * (fraction - 1.0f);
            fraction = 0.99f;
        }
        f.setTimecode(name, tc, fraction);
        fraction += step;
        previous = tc;
        first = false;
    }
}

void ZaMotion::restripeAllFractions()
{
    if (frames.count() == 0)
        return;
    std::set<ZtStr> names;
    addTimecodeNames(names);
    for (const ZtStr& name : names)
        restripeFractions(name);
}

bool ZaMotion::restripeTimecode(int maxDeviation, ZtStatusChain& status, float timecodeRate,
                                float frameRate)
{
    if (frameRate == 0.0f && !getFrameRate(frameRate)) {
        status.error("Unable to determine the frame rate of the motion.");
        return false;
    }
    // The clock divides by both rates.
    const double roundedRate = std::floor(static_cast<double>(timecodeRate) + 0.5);
    // Written as negated comparisons so that a NaN is refused too. A rate of 29.97 rounds to 30
    // for the packed timecodes, while the fit and the clock get it unrounded.
    if (!(roundedRate >= 1 && roundedRate <= 157) || !(frameRate >= 0.001f)) {
        status.error("Unable to restripe timecode: invalid timecode rate %g or frame rate %g.",
                     static_cast<double>(timecodeRate), static_cast<double>(frameRate));
        return false;
    }
    const int rate = static_cast<int>(roundedRate);
    ZtDArray<ZtTimecodeFrame> pairs;
    for (int i = 0; i < frames.count(); ++i)
        if (!frames[i]->noMasterTimecode)
            pairs.append(ZtTimecodeFrame(frames[i]->masterTimecode, frames[i]->id));
    if (pairs.count() == 0) {
        status.error("At least one frame of the motion must have timecode.");
        return false;
    }
    ZtFractionalTimecode start = ZtFitTimecodeStart(pairs, timecodeRate, frameRate);
    ZtSetTimecodeRate(start.timecode, rate);
    const ZtTimecodeClock clock(timecodeRate, frameRate, start, 1);

    // The whole check runs before the first write, so a refusal leaves the motion unchanged.
    // Without it, frames lacking a timecode are accepted and receive one below.
    if (maxDeviation >= 0) {
        for (int i = 0; i < frames.count(); ++i) {
            const ZaFrame& f = *frames[i];
            if (f.noMasterTimecode) {
                status.error("Frame %d must already have timecode.", f.id);
                status.error("Restripe timecode failed closeness requirement of %d timecode frame(s).",
                             maxDeviation);
                return false;
            }
            ZtTimecode expected;
            ZtUnpackTimecode(clock.timecodeAt(f.id).timecode, expected);
            ZtTimecode own;
            ZtUnpackTimecode(f.masterTimecode, own);
            // Counts the stored timecode at the restriping rate, whatever rate it was packed with.
            // A difference equal to maxDeviation still passes.
            own.rate = rate;
            const long long difference =
                static_cast<long long>(expected.toFrameCount(expected.rate, false)) -
                own.toFrameCount(rate, false);
            if (std::llabs(difference) > maxDeviation) {
                status.error("Restripe timecode failed closeness requirement of %d timecode frame(s).",
                             maxDeviation);
                return false;
            }
        }
    }
    for (int i = 0; i < frames.count(); ++i) {
        frames[i]->masterTimecode = clock.timecodeAt(frames[i]->id).timecode;
        frames[i]->noMasterTimecode = false;
    }
    // The old fractions belonged to the replaced timecodes, so they are derived again from the new
    // runs.
    restripeFractions(ZtStr(kMaster));
    return true;
}
