// Frame-range searches over an animation tree. A finder says which frame numbers are an
// animation's own frames; the tree searches combine them with the children's, each child
// seen in its parent's numbering (its own numbers plus its frame offset). Frame numbers
// are ints; -1 means none. A child frame below the parent's first frame number is never
// an answer.
#ifndef ZAGRANGEFINDER_H
#define ZAGRANGEFINDER_H

#include <map>
#include <utility>

class ZagAnim;

class ZagRangeFinder
{
public:
    virtual ~ZagRangeFinder() {}
    // The first own frame: nextOwnFrame(a, firstFrameNumber - 1).
    virtual int firstOwnFrame(const ZagAnim* a) const;
    virtual int finalOwnFrame(const ZagAnim* a) const { return lastOwnFrame(a); }
    virtual bool hasOwnFrames(const ZagAnim* a) const = 0;
    // The own frame before, respectively after, number f; -1 when none.
    virtual int previousOwnFrame(const ZagAnim* a, int f) const = 0;
    virtual int nextOwnFrame(const ZagAnim* a, int f) const = 0;
    virtual int lastOwnFrame(const ZagAnim* a) const = 0;

    // Tree searches.
    int nextFrame(const ZagAnim* a, int f) const;
    int previousFrame(const ZagAnim* a, int f) const;
    int firstFrame(const ZagAnim* a) const;
    int lastFrame(const ZagAnim* a) const;
    bool isFrame(const ZagAnim* a, int f) const;
    bool isOwnFrame(const ZagAnim* a, int f) const;
    // f stepped n times forward (from -1 a step starts at the first frame); when that
    // comes back to f (or n is 0): f when it is an own frame, else -1. -1 for f = -1.
    int stepFrames(const ZagAnim* a, int f, int n) const;
    int stepOwnFrames(const ZagAnim* a, int f, int n) const;
    // The frames of the tree in from..to (from raised to the first frame number).
    int countFrames(const ZagAnim* a, int from, int to) const;
    // f when it is a frame, else the nearer of the previous and next; at a tie direction
    // 0 takes the next, 1 the previous; any other direction aborts.
    int nearestFrame(const ZagAnim* a, int f, int direction) const;
    int nearestOwnFrame(const ZagAnim* a, int f, int direction) const;
    // (first, last) of the subtree of a and of every descendant; present entries stay.
    void collectRanges(std::map<ZagAnim*, std::pair<int, int>>& ranges, ZagAnim* a) const;
};

// Own frames are the frames of the animation's motion.
class ZagDefaultRangeFinder : public ZagRangeFinder
{
public:
    ~ZagDefaultRangeFinder() override {}
    bool hasOwnFrames(const ZagAnim* a) const override;
    int previousOwnFrame(const ZagAnim* a, int f) const override;
    int nextOwnFrame(const ZagAnim* a, int f) const override;
    // The frame count: the last frame's number, or -1.
    int lastOwnFrame(const ZagAnim* a) const override;
};

#endif
