// An animation's frames: lookup in its own motion, the current frame and its passing down
// the tree, frame numbers between animations of a tree, the frame rate, and the motion
// groups saved from a tree.
#include "ZaMotion.h"
#include "ZaMotionGroup.h"
#include "ZagAnim.h"

// Finds frames of an animation's own motion by number and keeps the current frame in step through
// a tree of animations. Lookups go through an index from frame number to position, so whatever
// replaces the motion's frames has to rebuild it with indexMotionFrames(), as setMotion() and
// restoreMotions() do. Each child numbers its frames lower than its parent by its frameOffset, and
// the conversions, the current frame and the group functions all apply that one rule at each
// level. Motion groups mirror the tree, with child group i belonging to child i. Searches answer
// -1 or null when there is no such frame.
int ZagAnim::motionFrameCount() const
{
    const int n = frameIndexCount;
    return n < firstFrameNumber ? -1 : n;
}

bool ZagAnim::hasMotionFrames() const
{
    return motion_ && motion_->frameCount() >= firstFrameNumber;
}

int ZagAnim::nextMotionFrame(int f) const
{
    if (!hasMotionFrames())
        return -1;
    if (f < firstFrameNumber)
        f = firstFrameNumber - 1;
    if (f >= motionFrameCount())
        return -1;
    const ZtDArray<ZaFrame*>& frames = motion_->frames;
    // The index gives the position for f, and the following position holds the next frame. An f
    // below the first number starts at position 0, so nextMotionFrame(0) yields the first frame.
    const int p = f <= 0 ? 0 : indexedFramePosition(f) + 1;
    return p >= 0 && p < frames.count() ? frames[p]->id : -1;
}

int ZagAnim::previousMotionFrame(int f) const
{
    if (!motion_ || motion_->frameCount() == 0)
        return -1;
    // Nothing lies before the first frame, so an f at or below it ends here.
    if (nextMotionFrame(0) >= f)
        return -1;
    const int count = motionFrameCount();
    // Past the end the answer is the last number: with 10 as the count, f = 15 gives 10.
    if (f > count)
        return count;
    if (f < 2)
        return -1;
    const int p = indexedFramePosition(f - 1);
    if (p < 0 || p >= motion_->frames.count())
        return -1;
    const int id = motion_->frames[p]->id;
    return id < firstFrameNumber ? -1 : id;
}

ZaFrame* ZagAnim::motionFrame(int f) const
{
    if (!motion_ || f < 1 || f > frameIndexCount)
        return nullptr;
    const int p = indexedFramePosition(f);
    if (p < 0 || p >= motion_->frames.count())
        return nullptr;
    ZaFrame* frame = motion_->frames[p];
    // The position found for a number in a gap belongs to another frame, so the id has to be
    // compared.
    return frame->id == f ? frame : nullptr;
}

// The number is stored before the children are visited, because each child reads it back from its
// parent and then calls this method for its own children.
void ZagAnim::setCurrentFrame(int f)
{
    *currentFrameNumber = f;
    for (ZagAnim* child : children)
        child->followParentFrame();
}

void ZagAnim::followParentFrame()
{
    if (!parent)
        return;
    const int p = parent->currentFrame();
    // With offset 3, parent frame 10 becomes 7, while parent frame 3 would become 0 and is stored
    // as -1.
    setCurrentFrame(p > 0 && p - frameOffset > 0 ? p - frameOffset : -1);
}

void ZagAnim::setMotion(ZaMotion* motion)
{
    motion_ = motion;
    indexMotionFrames();
}

void ZagAnim::updateFrameRate()
{
    if (!motion_) {
        frameRate = -1.0f;
        return;
    }
    float rate = 0.0f;
    // A motion that reports no rate leaves the earlier frameRate in place.
    if (motion_->getFrameRate(rate))
        frameRate = rate;
}

// Frame numbers across a tree

int ZagAnim::offsetsUpTo(const ZagAnim* a, const ZagAnim* d)
{
    // The offset of a is left out. If a is null or not above d, the walk runs to the root and
    // includes the root's offset.
    int sum = 0;
    for (const ZagAnim* x = d; x && x != a; x = x->parent)
        sum += x->frameOffset;
    return sum;
}

int ZagAnim::frameToAncestor(const ZagAnim* a, const ZagAnim* d, int f)
{
    return f + offsetsUpTo(a, d);
}

int ZagAnim::frameFromAncestor(const ZagAnim* a, const ZagAnim* d, int f)
{
    return f - offsetsUpTo(a, d);
}

int ZagAnim::frameBetween(const ZagAnim* a, const ZagAnim* from, int f, const ZagAnim* to)
{
    // Goes up to a and down again: with offset 5 for from and 3 for to, both directly below a,
    // frame 4 becomes 6.
    return f + offsetsUpTo(a, from) - offsetsUpTo(a, to);
}

float ZagAnim::frameToAncestor(const ZagAnim* a, const ZagAnim* d, float f)
{
    return f + static_cast<float>(offsetsUpTo(a, d));
}

float ZagAnim::frameFromAncestor(const ZagAnim* a, const ZagAnim* d, float f)
{
    return f - static_cast<float>(offsetsUpTo(a, d));
}

float ZagAnim::frameBetween(const ZagAnim* a, const ZagAnim* from, float f, const ZagAnim* to)
{
    return f + static_cast<float>(offsetsUpTo(a, from) - offsetsUpTo(a, to));
}

namespace {

bool inTree(const ZagAnim* root, const ZagAnim* target)
{
    if (root == target)
        return true;
    for (const ZagAnim* child : root->children)
        if (inTree(child, target))
            return true;
    return false;
}

}  // namespace

int ZagAnim::frameInDescendant(const ZagAnim* root, const ZagAnim* target, int f)
{
    // The membership test comes first because offsetsUpTo() would return a sum even for an
    // unrelated target.
    if (!root || !inTree(root, target))
        return -1;
    return f - offsetsUpTo(root, target);
}

// State of a tree

bool ZagAnim::isEmpty() const
{
    if (model_ || mapping_ || motion_ || scaling_)
        return false;
    for (const ZagAnim* child : children)
        if (!child->isEmpty())
            return false;
    return true;
}

// One animation holding model, mapping and motion together is enough; parts spread over several
// animations do not count.
bool ZagAnim::isComplete() const
{
    if (model_ && mapping_ && motion_)
        return true;
    for (const ZagAnim* child : children)
        if (child->isComplete())
            return true;
    return false;
}

bool ZagAnim::canShowFrames(const ZagAnim* ancestor, const ZagAnim* d)
{
    for (const ZagAnim* x = d; x && x != ancestor; x = x->parent) {
        if (!x->model_)
            return false;
        // An animation lacking a mapping or a motion passes on its model alone.
        if (x->mapping_ && x->hasMotion() && !x->frame(false))
            return false;
    }
    return true;
}

// Motion groups

namespace {

// Enough child groups for every child: a group stored from another tree is not read.
bool coversChildren(const ZaMotionGroup& group, const ZagAnim& anim)
{
    return group.children.count() >= static_cast<int>(anim.children.size());
}

}  // namespace

void ZagAnim::restoreMotions(const ZaMotionGroup& group)
{
    // A mismatch skips this animation and everything below it, but its siblings are still
    // restored.
    if (!coversChildren(group, *this))
        return;
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->restoreMotions(group.children[static_cast<int>(i)].group());
    if (motion_ && group.motion()) {
        *motion_ = *group.motion();
        // The copied motion may have other frame numbers, so the old index no longer fits.
        indexMotionFrames();
    }
}

void ZagAnim::restoreFrame(const ZaMotionGroup& group, int f, int at)
{
    if (!coversChildren(group, *this))
        return;
    for (size_t i = 0; i < children.size(); ++i) {
        ZagAnim* child = children[i];
        // Both numbers move into the child's numbering: f = 10 and at = 12 with offset 4 become 6
        // and 8.
        child->restoreFrame(group.children[static_cast<int>(i)].group(), f - child->frameOffset,
                            at - child->frameOffset);
    }
    // The children are already done, so a missing frame here does not hold them back.
    if (!motion_ || !hasMotionFrame(at) || !group.motion())
        return;
    if (const ZaFrame* q = group.motion()->findFrame(f))
        motion_->setFrame(*q);
}

bool ZagAnim::frameMatchesGroup(const ZaMotionGroup& group, int f, int at) const
{
    if (!coversChildren(group, *this))
        return false;
    for (size_t i = 0; i < children.size(); ++i) {
        const ZagAnim* child = children[i];
        if (!child->frameMatchesGroup(group.children[static_cast<int>(i)].group(),
                                      f - child->frameOffset, at - child->frameOffset))
            return false;
    }
    if (!motion_)
        return true;
    if (!group.motion())
        return false;
    const ZaFrame* q = group.motion()->findFrame(f);
    const ZaFrame* own = motionFrame(at);
    // A frame absent on both sides counts as a match.
    if (!q)
        return own == nullptr;
    return own && *own == *q;
}
