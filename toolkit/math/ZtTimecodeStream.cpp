/*
 * Compares streams by value and converts between a ZtFrameRate and the stored pair of rate and
 * drop-frame setting.
 */
#include "ZtTimecodeStream.h"

ZtTimecodeStream::ZtTimecodeStream()
    : auxValue(0.0f), auxFlag(0), rate(0.0f), dropFrame(-1), auxFlag2(0)
{
}

bool ZtTimecodeStream::operator==(const ZtTimecodeStream& other) const
{
    // Equal counts let the loop below index both arrays with the same i.
    if (name != other.name || bodies.count() != other.bodies.count())
        return false;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] != other.bodies[i])
            return false;
    // Plain float equality: NaN on either side compares unequal.
    return rate == other.rate && dropFrame == other.dropFrame && auxValue == other.auxValue &&
           auxFlag == other.auxFlag && auxFlag2 == other.auxFlag2;
}

ZtFrameRate ZtTimecodeStream::frameRate() const
{
    // An unset -1 must stop here: the dropFrame == 1 test below would turn it into plain non-drop.
    if (rate == 0.0f || dropFrame == -1)
        return ZtFrameRateNone;
    return ZtFrameRateIndex(dropFrame == 1, true, rate);
}

void ZtTimecodeStream::setFrameRate(ZtFrameRate r)
{
    rate = ZtFrameRateValue(r);
    // Never leaves -1, even for ZtFrameRateNone.
    dropFrame = r == ZtFrameRate29_97DF ? 1 : 0;
}
