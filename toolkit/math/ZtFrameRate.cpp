/*
 * Converts frame rates between index, name and frames per second through one constant table, and
 * finds the rate that matches or neighbours a given value. The lookups share a range check, and
 * the rounding to a supported rate builds on the index search.
 */
#include "ZtFrameRate.h"

#include <cmath>
#include <cstdlib>

#include "ZtStr.h"

namespace {

const float kRateTolerance = 1e-4f;
const int kRateCount = 10;   // rates 0..9

struct RateEntry
{
    const char* name;
    float value;
};

// Positions must equal the ZtFrameRate values, which index this table directly, and the values
// must not fall, since the search for the nearest lower rate relies on rising order.
const RateEntry kRates[kRateCount] = {
    {"23.976", 24.0f / 1.001f},
    {"24", 24.0f},
    {"25", 25.0f},
    {"29.97", 30.0f / 1.001f},
    {"29.97df", 30.0f / 1.001f},
    {"30", 30.0f},
    {"47.952", 48.0f / 1.001f},
    {"48", 48.0f},
    {"59.94", 60.0f / 1.001f},
    {"60", 60.0f},
};

bool isTableRate(int rate)
{
    if (rate == 10)
        abort();   // 10 is not a frame rate
    return rate >= 0 && rate < kRateCount;
}

}  // namespace

ZtStr& ZtFrameRateName(ZtStr& name, const ZtFrameRate& rate)
{
    if (isTableRate(rate))
        name = kRates[rate].name;
    else
        name = ZtStr();
    return name;
}

float ZtFrameRateValue(const ZtFrameRate& rate)
{
    return isTableRate(rate) ? kRates[rate].value : 0.0f;
}

void ZtFrameRateSettings(float& value, bool& dropFrame, ZtFrameRate rate)
{
    value = ZtFrameRateValue(rate);
    dropFrame = rate == ZtFrameRate29_97DF;
}

ZtFrameRate ZtFrameRateFromName(const ZtStr& name)
{
    for (int r = 0; r < kRateCount; ++r)
        if (name == kRates[r].name)
            return static_cast<ZtFrameRate>(r);
    return ZtFrameRateNone;
}

ZtFrameRate ZtFrameRateIndex(bool dropFrame, bool exact, float value)
{
    ZtFrameRate best = ZtFrameRateNone;
    for (int r = 0; r < kRateCount; ++r) {
        if ((r == ZtFrameRate29_97DF) != dropFrame)
            continue;
        float rateValue = kRates[r].value;
        // The tolerance lets rounded input match: 23.976 differs from 24 / 1.001 by about
        // 0.000024.
        if (std::fabs(rateValue - value) <= kRateTolerance)
            return static_cast<ZtFrameRate>(r);
        // Later hits overwrite earlier ones, so the highest lower rate remains: 26 leaves 25.
        if (value > rateValue)
            best = static_cast<ZtFrameRate>(r);
    }
    return exact ? ZtFrameRateNone : best;
}

float ZtSupportedFrameRate(bool dropFrame, float value)
{
    if (ZtFrameRateIndex(dropFrame, true, value) != ZtFrameRateNone)
        return value;
    if (dropFrame)
        return kRates[ZtFrameRate29_97].value;
    if (value - kRates[ZtFrameRate60].value > kRateTolerance)
        return kRates[ZtFrameRate60].value;
    ZtFrameRate below = ZtFrameRateIndex(false, false, value);
    if (below == ZtFrameRateNone)
        return kRates[ZtFrameRate23_976].value;
    // The next entry is the drop-frame rate, which must be skipped: 29.98 gives 30.
    if (below == ZtFrameRate29_97)
        return kRates[ZtFrameRate30].value;
    if (below >= ZtFrameRate60)
        return kRates[ZtFrameRate60].value;
    // For 26, below is 25 and the result 29.97.
    return kRates[below + 1].value;
}
