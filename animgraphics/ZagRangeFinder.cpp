// Frame-range searches over an animation tree, and the animation's searches through a
// default finder.
#include "ZagRangeFinder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ZagAnim.h"

namespace {

[[noreturn]] void invalidDirection()
{
    std::fputs("Invalid search direction.\n", stderr);
    std::abort();
}

// The nearer of p and n (either may be -1) to f; a tie decided by direction.
int nearer(int f, int p, int n, int direction)
{
    if (n == -1)
        return p;
    if (p == -1)
        return n;
    // Direction matters only on an exact tie, so an invalid one aborts only then. For f = 10, p =
    // 8 and n = 12 both distances are 2: direction 0 gives 12, direction 1 gives 8.
    const long below = long(f) - p;
    const long above = long(n) - f;
    if (below < above)
        return p;
    if (above < below)
        return n;
    if (direction == 0)
        return n;
    if (direction == 1)
        return p;
    invalidDirection();
}

}  // namespace

int ZagRangeFinder::firstOwnFrame(const ZagAnim* a) const
{
    return nextOwnFrame(a, a->firstFrameNumber - 1);
}

int ZagRangeFinder::nextFrame(const ZagAnim* a, int f) const
{
    const int g = f < a->firstFrameNumber ? a->firstFrameNumber - 1 : f;
    int r = nextOwnFrame(a, g);
    for (const ZagAnim* k : a->children) {
        // Subtracting the offset turns the parent's number into the child's, and adding it turns
        // the answer back: at offset 10, a search after 12 asks the child after 2, and its frame 3
        // comes back as 13.
        const int e = nextFrame(k, g - k->frameOffset);
        if (e == -1)
            continue;
        const int v = e + k->frameOffset;
        if (v >= a->firstFrameNumber && (r == -1 || v < r))
            r = v;
    }
    return r;
}

int ZagRangeFinder::previousFrame(const ZagAnim* a, int f) const
{
    int r = previousOwnFrame(a, f);
    for (const ZagAnim* k : a->children) {
        const int e = previousFrame(k, f - k->frameOffset);
        if (e == -1)
            continue;
        const int v = e + k->frameOffset;
        // f is not raised here, so a child may answer with a frame before the parent's start: its
        // frame 3 at offset -5 is -2, rejected when the parent starts at 1. That child's earlier
        // frames lie lower still, so no second try is needed.
        if (v >= a->firstFrameNumber && (r == -1 || v > r))
            r = v;
    }
    return r;
}

int ZagRangeFinder::firstFrame(const ZagAnim* a) const
{
    return nextFrame(a, a->firstFrameNumber - 1);
}

int ZagRangeFinder::lastFrame(const ZagAnim* a) const
{
    if (firstFrame(a) == -1)
        return -1;
    int r = hasOwnFrames(a) ? lastOwnFrame(a) : 0;
    // Children without frames are skipped because their -1 plus the offset would pass for a frame;
    // at offset 20 it would read as 19.
    for (const ZagAnim* k : a->children)
        if (firstFrame(k) != -1)
            r = std::max(r, lastFrame(k) + k->frameOffset);
    return r;
}

bool ZagRangeFinder::isFrame(const ZagAnim* a, int f) const
{
    return nextFrame(a, f - 1) == f;
}

bool ZagRangeFinder::isOwnFrame(const ZagAnim* a, int f) const
{
    return nextOwnFrame(a, f - 1) == f;
}

int ZagRangeFinder::stepFrames(const ZagAnim* a, int f, int n) const
{
    if (f == -1)
        return -1;
    // A step past the last frame gives -1, and the next one starts over, so the -1 uses up a step.
    // With first frame number 1 and frames 1, 5 and 9, two steps from 9 go to -1 and then to 1.
    int g = f;
    for (int i = 0; i < n; ++i)
        g = nextFrame(a, g);
    if (n > 0 && g != f)
        return g;
    return isOwnFrame(a, f) ? f : -1;
}

int ZagRangeFinder::stepOwnFrames(const ZagAnim* a, int f, int n) const
{
    if (f == -1)
        return -1;
    int g = f;
    for (int i = 0; i < n; ++i)
        g = nextOwnFrame(a, g);
    return g;
}

int ZagRangeFinder::countFrames(const ZagAnim* a, int from, int to) const
{
    if (from == -1 || to == -1 || firstFrame(a) == -1)
        return 0;
    // Starting one below lets from itself count. With frames 1, 5 and 9 and the range 5 to 9, d
    // goes 4, 5, 9 and n ends at 2.
    int d = std::max(from, a->firstFrameNumber) - 1;
    int n = 0;
    while (d < to) {
        d = nextFrame(a, d);
        // -1 has to end the loop, since a search from it could start over at the first frame.
        if (d == -1 || d > to)
            break;
        ++n;
    }
    return n;
}

int ZagRangeFinder::nearestFrame(const ZagAnim* a, int f, int direction) const
{
    if (isFrame(a, f))
        return f;
    return nearer(f, previousFrame(a, f), nextFrame(a, f), direction);
}

int ZagRangeFinder::nearestOwnFrame(const ZagAnim* a, int f, int direction) const
{
    if (isOwnFrame(a, f))
        return f;
    return nearer(f, previousOwnFrame(a, f), nextOwnFrame(a, f), direction);
}

void ZagRangeFinder::collectRanges(std::map<ZagAnim*, std::pair<int, int>>& ranges, ZagAnim* a) const
{
    int first = nextOwnFrame(a, a->firstFrameNumber - 1);
    int last = lastOwnFrame(a);
    for (ZagAnim* k : a->children) {
        // The recursion comes first because it creates the child's entry read below, which stays
        // in the child's own numbering.
        collectRanges(ranges, k);
        const std::pair<int, int>& child = ranges[k];
        if (child.first == -1)
            continue;
        const int kLast = child.second + k->frameOffset;
        const int kFirst = child.first + k->frameOffset;
        // last is settled before first because both tests take first == -1 to mean no range yet.
        // Own frames 1 to 10 and a child's 1 to 5 at offset 8, thus 9 to 13, give 1 to 13.
        if (first == -1 || kLast > last)
            last = kLast;
        if (first == -1 || kFirst < first)
            first = kFirst;
    }
    ranges.insert(std::make_pair(a, std::make_pair(first, last)));
}

// ZagDefaultRangeFinder

bool ZagDefaultRangeFinder::hasOwnFrames(const ZagAnim* a) const
{
    return a->hasMotion();
}

int ZagDefaultRangeFinder::previousOwnFrame(const ZagAnim* a, int f) const
{
    return a->previousMotionFrame(f);
}

int ZagDefaultRangeFinder::nextOwnFrame(const ZagAnim* a, int f) const
{
    return a->nextMotionFrame(f);
}

int ZagDefaultRangeFinder::lastOwnFrame(const ZagAnim* a) const
{
    return a->frameCount();
}

// The animation's searches, each through a default finder made for the call.

bool ZagAnim::isFrame(int f) const
{
    return ZagDefaultRangeFinder().isFrame(this, f);
}

bool ZagAnim::hasFrames() const
{
    return ZagDefaultRangeFinder().firstFrame(this) != -1;
}

int ZagAnim::firstFrameOfTree() const
{
    return ZagDefaultRangeFinder().firstFrame(this);
}

int ZagAnim::lastFrameOfTree() const
{
    return ZagDefaultRangeFinder().lastFrame(this);
}

int ZagAnim::previousFrame(int f) const
{
    return ZagDefaultRangeFinder().previousFrame(this, f);
}

int ZagAnim::stepFrames(int f, int n) const
{
    return ZagDefaultRangeFinder().stepFrames(this, f, n);
}

int ZagAnim::nearestFrame(int f, int direction) const
{
    return ZagDefaultRangeFinder().nearestFrame(this, f, direction);
}

int ZagAnim::nearestOwnFrame(int f, int direction) const
{
    return ZagDefaultRangeFinder().nearestOwnFrame(this, f, direction);
}

int ZagAnim::countFrames(int from, int to) const
{
    if (!hasFrames())
        return 0;
    int d = std::max(from, firstFrameNumber) - 1;
    int n = 0;
    while (d < to) {
        d = stepFrames(d, 1);
        if (d == -1 || d > to)
            break;
        ++n;
    }
    return n;
}

bool ZagAnim::hasFrameBetween(int from, int to) const
{
    if (!hasFrames())
        return false;
    // One step from just before the range finds the first frame at or after its start. With frames
    // 1, 5 and 9, the range 6 to 8 steps from 5 to 9, which is past 8.
    const int e = stepFrames(std::max(from, firstFrameNumber) - 1, 1);
    return e != -1 && e <= to;
}
