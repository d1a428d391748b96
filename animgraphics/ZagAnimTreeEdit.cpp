// Motion editing across an animation tree: moving top bodies, shifting motions so that a
// position at one frame lands on the position at another, splicing with blended
// transitions, generating transition frames and saving motions into motion groups.
#include <algorithm>

#include "ZaAnimation.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaMotion.h"
#include "ZaMotionGroup.h"
#include "ZagAnimMotionEdit.h"
#include "ZagBody.h"
#include "ZagModel.h"

namespace {

// Gives the translation that carries from onto to. A null axes keeps all three components;
// otherwise axes must point at three flags, and a false flag zeroes its component. From (1, 2, 3)
// to (4, 6, 3) with flags true, false, true, the result moves by (3, 0, 0).
ZtCoordSystem translationBy(const ZtPoint& from, const ZtPoint& to, const bool* axes)
{
    ZtPoint d(to.x - from.x, to.y - from.y, to.z - from.z);
    if (axes) {
        if (!axes[0])
            d.x = 0;
        if (!axes[1])
            d.y = 0;
        if (!axes[2])
            d.z = 0;
    }
    ZtCoordSystem m;
    m.setTranslation(d);
    return m;
}

ZtCoordSystem rigidInverse(const ZtCoordSystem& m)
{
    ZtCoordSystem out;
    out.setRigidInverse(m);
    return out;
}

const ZaMapping& mappingOrNone(const ZaFixedVarMapping* mapping)
{
    static const ZaMapping none;
    return mapping ? static_cast<const ZaMapping&>(*mapping) : none;
}

// Reads the id of the last stored frame, which can differ from the frame count. A null or empty
// motion gives -1, so the length checks in the splices fail for it with any non-negative frame
// number. The id is the highest one only while frames are kept in ascending order.
int lastFrameId(const ZaMotion* motion)
{
    return motion && motion->frames.count() > 0 ? motion->frames[motion->frames.count() - 1]->id : -1;
}

// Same child counts, recursively.
bool sameShape(const ZagAnim& a, const ZagAnim& b)
{
    if (a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!sameShape(*a.children[i], *b.children[i]))
            return false;
    return true;
}

// The animation-data object's callbacks, passed on to the animation's.
struct TransitionContext
{
    ZagAnim* anim;
    ZagAnim::TransitionCallback fn;
    void* data;
};

// Matches the callback form ZaAnimation expects and unpacks user, which must point at a
// TransitionContext. The ZaAnimation argument is dropped because it is only the temporary wrapper;
// the caller's function gets the ZagAnim instead. With no function set it returns true.
bool passOn(ZaAnimation&, ZaMotion& output, void* user, int frameId)
{
    const TransitionContext* c = static_cast<const TransitionContext*>(user);
    return c->fn ? c->fn(c->anim, output, c->data, frameId) : true;
}

bool passOnFractional(ZaAnimation& animation, ZaMotion& output, void* user, int frameId, float)
{
    return passOn(animation, output, user, frameId);
}

// A temporary animation-data object over the animation's mapping and motion; released
// without deleting either.
class BorrowedAnimation
{
public:
    BorrowedAnimation(ZaFixedVarMapping* mapping, ZaMotion* motion)
    {
        animation.setMapping(mapping);
        animation.motion = motion;
    }
    // The body of the destructor runs before the animation member is destroyed, so both pointers
    // are already null when that member's own destructor runs.
    ~BorrowedAnimation()
    {
        animation.setMapping(nullptr);
        animation.motion = nullptr;
    }
    ZaAnimation animation;
};

}  // namespace

// --- Moving top bodies

void ZagAnim::moveDrivenTopBodies(const ZtCoordSystem& m, int from, int to, bool fromPrevious)
{
    ZtList<ZagBody*> tops;
    drivenTopBodies(tops);
    for (ZagBody* t : tops)
        applyGlobalTransformToBody(t, m, from, to, fromPrevious);
}

void ZagAnim::moveFullyDrivenTopBodies(const ZtCoordSystem& m, int from, int to, bool fromPrevious)
{
    ZtList<ZagBody*> tops;
    drivenTopBodies(tops);
    // A top body that is driven only in part is left where it is, unlike in moveDrivenTopBodies.
    for (ZagBody* t : tops)
        if (isFullyDriven(t))
            applyGlobalTransformToBody(t, m, from, to, fromPrevious);
}

void ZagAnim::moveTreeTopBodies(const ZtCoordSystem& m, int from, int to)
{
    if (motion_)
        moveDrivenTopBodies(m, from, to, true);
    for (ZagAnim* child : children) {
        ZtCoordSystem inverse;
        inverse.setOrthogonalInverse(child->placement);
        ZtCoordSystem carried;
        carried.setProduct(m, inverse);
        // A child numbers its frames frameOffset lower than its parent. With an offset of 5,
        // frames 20 to 40 here are frames 15 to 35 in the child. Each level subtracts its own
        // offset, so the shifts add up down the tree.
        child->moveTreeTopBodies(carried, from - child->frameOffset, to - child->frameOffset);
    }
}

void ZagAnim::moveDrivenTopBodiesAbout(const ZtCoordSystem& m, int from, int to, int pivotFrame)
{
    ZtCoordSystem about(m);
    // The pivot is measured once, before anything moves, and the one resulting transform serves
    // the whole range. Measuring it again in each frame would give every frame its own centre.
    about.aboutPivot(meanDrivenTopBodyOffset(pivotFrame));
    moveDrivenTopBodies(about, from, to, true);
}

// Moves frames from to to of the given motion by the step from the position at frameA to the
// position at frameB. Both positions come from this animation's own motion, not from the argument.
// If frame 30 is at (0, 0, 0) and frame 10 at (5, 0, 2), then frameA 30 and frameB 10 give a shift
// of (5, 0, 2).
void ZagAnim::shiftMotion(ZaMotion* motion, int from, int to, int frameA, int frameB, const bool* axes,
                          ZagBody* body)
{
    if (!motion)
        return;
    ZtPoint pA, pB;
    if (body) {
        ZtCoordSystem g;
        bodyGlobalCoordSystem(g, motionFrame(frameA), mapping_, body, true);
        pA = g.translation();
        bodyGlobalCoordSystem(g, motionFrame(frameB), mapping_, body, true);
        pB = g.translation();
    } else {
        pA = meanDrivenTopBodyOffset(frameA);
        pB = meanDrivenTopBodyOffset(frameB);
    }
    const ZtCoordSystem shift = translationBy(pA, pB, axes);
    // The moving methods work on motion_, so the argument takes its place for the one call and the
    // own motion is put back afterwards. The positions above have to be read before this swap.
    ZaMotion* own = motion_;
    setMotion(motion);
    moveDrivenTopBodies(shift, from, to, true);
    setMotion(own);
}

void ZagAnim::rotateTopBodyAbout(ZagBody* body, const ZtCoordSystem& m, int from, int to, int pivotFrame)
{
    ZagBody* top = drivenTopBodyOf(body);
    if (!top)
        return;
    ZtCoordSystem pivot;
    // The pivot is the place of the driven top body at pivotFrame, not that of the body passed in,
    // which may lie further down the chain.
    bodyMapTransform(pivot, motionFrame(pivotFrame), mapping_, top);
    rotateTopBodyAboutPoint(body, m, pivot.translation(), from, to);
}

void ZagAnim::rotateTopBodyAboutPoint(ZagBody* body, const ZtCoordSystem& m, const ZtPoint& pivot, int from, int to)
{
    ZagBody* top = drivenTopBodyOf(body);
    if (!top)
        return;
    ZtCoordSystem about(m);
    about.aboutPivot(pivot);
    postMultiplyBodyOverFrames(top, about, from, to, true);
}

void ZagAnim::placeBodyPoint(ZagBody* body, const ZtPoint& localPoint, const ZtPoint& target, int from, int to)
{
    ZagBody* top = drivenTopBodyOf(body);
    if (!top)
        return;
    // Starts at from if that frame exists, otherwise at the next one that does, and ends when
    // nextMotionFrame gives -1 or passes to. Gaps in the numbering are therefore skipped.
    for (int n = hasMotionFrame(from) ? from : nextMotionFrame(from); n != -1 && n <= to; n = nextMotionFrame(n)) {
        ZtPoint q;
        bodyToGlobal(q, motionFrame(n), mapping_, body, localPoint);
        // The point's distance from the target differs from frame to frame, so each frame gets its
        // own translation over the range n to n. A point at (1, 0, 0) with target (3, 0, 0) moves
        // the top body by (2, 0, 0) in that frame alone.
        postMultiplyBodyOverFrames(top, translationBy(q, target, nullptr), n, n, true);
    }
}

void ZagAnim::setBodyGlobalTransform(ZagBody* body, const ZtCoordSystem& target, int frame, int from, int to)
{
    ZagBody* top = drivenTopBodyOf(body);
    if (!top)
        return;
    ZtCoordSystem g;
    bodyGlobalCoordSystem(g, motionFrame(frame), mapping_, body, true);
    ZtCoordSystem r;
    r.setProduct(rigidInverse(g), target);
    r.setProduct(r, g);
    postMultiplyBodyOverFrames(top, r, from, to, true);
}

void ZagAnim::alignBodies(ZagBody* body, int frameA, ZagBody* other, int frameB, int from, int to)
{
    ZagBody* top = drivenTopBodyOf(other);
    if (!top)
        return;
    ZtCoordSystem a, b;
    bodyGlobalCoordSystem(a, motionFrame(frameA), mapping_, body, true);
    bodyGlobalCoordSystem(b, motionFrame(frameB), mapping_, other, true);
    ZtCoordSystem r;
    // Post-multiplying b by this product cancels b and leaves a, so other at frameB takes the
    // placement body has at frameA. The same correction is applied to the whole range, which keeps
    // the movement within it.
    r.setProduct(rigidInverse(b), a);
    postMultiplyBodyOverFrames(top, r, from, to, true);
}

// --- Splicing

bool ZagAnim::spliceTree(int a, int b, int k, TransitionCallback fn, void* data, const ZtInterpCurve* curve,
                         ZtList<ZagMotionSpliceRecord>* records)
{
    const int last = lastFrameId(motion_);
    // Both stretches must lie within the motion. With a 10, b 20 and k 30 the second one ends at
    // 40, so a last id of 39 skips the splice here. Skipping is not a failure: the children are
    // still visited and may be long enough themselves.
    if (motion_ && last >= b && last >= k + (b - a)) {
        ZaMotion out;
        // The result goes into a separate motion because motion_ supplies both inputs and must
        // stay unchanged until the splice is complete.
        if (!spliceMotion(*motion_, a, b, *motion_, k, mappingOrNone(mapping_), out, fn, this, data, curve))
            return false;
        if (records) {
            ZagMotionSpliceRecord r;
            r.source = r.other = r.target = this;
            r.sourceFrom = a;
            r.sourceTo = b;
            r.otherFrom = k;
            r.otherTo = k + b - a;
            r.sourceHasMasterTimecode = r.otherHasMasterTimecode = motion_->hasTimecode(ZtStr("master"));
            records->append(r);
        }
        *motion_ = out;
        // The frames have just been replaced, so the frame index has to be rebuilt before frames
        // are looked up by number again.
        indexMotionFrames();
    }
    // A false from any child ends the walk at once. Animations spliced before that keep their new
    // motions; alignedSplice deals with this by saving the motions first and restoring them
    // afterwards.
    for (ZagAnim* child : children)
        if (!child->spliceTree(a - child->frameOffset, b - child->frameOffset, k - child->frameOffset, fn, data,
                               curve, records))
            return false;
    return true;
}

namespace {

bool spliceTreesWalk(ZagAnim& self, ZagAnim* target, int a, int n, ZagAnim* other, int k,
                     ZagAnim::TransitionCallback fn, void* data, const ZtInterpCurve* curve,
                     ZtList<ZagMotionSpliceRecord>* records)
{
    // Here n is a length and b the last frame included: a 10 and n 5 give b 14. With k 100 the
    // other stretch ends at 104, which is both n + k - 1 in the check and b + k - a in the record.
    const int b = a + n - 1;
    ZaMotion* mine = self.motion();
    ZaMotion* theirs = other->motion();
    const auto enough = [&](const ZaMotion* m) {
        return m && m->frames.count() >= self.firstFrameNumber && m->frames.count() >= 1;
    };
    if (enough(mine) && enough(theirs) && lastFrameId(mine) >= b && lastFrameId(theirs) >= n + k - 1) {
        ZaMotion out;
        if (!ZagAnim::spliceMotion(*mine, a, b, *theirs, k, mappingOrNone(self.mapping()), out, fn, &self, data,
                                   curve))
            return false;
        if (target->motion())
            *target->motion() = out;
        else
            target->setMotion(new ZaMotion(out));   // owned by whoever tears the tree down
        if (records) {
            ZagMotionSpliceRecord r;
            r.source = &self;
            r.sourceFrom = a;
            r.sourceTo = b;
            r.other = other;
            r.otherFrom = k;
            r.otherTo = b + k - a;
            r.sourceHasMasterTimecode = mine->hasTimecode(ZtStr("master"));
            r.otherHasMasterTimecode = theirs->hasTimecode(ZtStr("master"));
            r.target = target;
            records->append(r);
        }
        target->indexMotionFrames();
    }
    for (size_t i = 0; i < self.children.size(); ++i) {
        ZagAnim* child = self.children[i];
        ZagAnim* otherChild = other->children[i];
        // Start frames are converted separately, since the two trees may give matching children
        // different offsets. With a 50, k 80 and offsets 10 and 20, the children start at 40 and
        // 60. The length n needs no conversion.
        if (!spliceTreesWalk(*child, target->children[i], a - child->frameOffset, n, otherChild,
                             k - otherChild->frameOffset, fn, data, curve, records))
            return false;
    }
    return true;
}

}  // namespace

bool ZagAnim::spliceTrees(ZagAnim* target, int a, int n, ZagAnim* other, int k, TransitionCallback fn, void* data,
                          const ZtInterpCurve* curve, ZtList<ZagMotionSpliceRecord>* records)
{
    // The walk indexes the children of all three trees with one counter and makes no checks of its
    // own, so the shapes must match before it starts. Only child counts are compared, not mappings
    // or motions.
    if (!target || !other || !sameShape(*this, *target) || !sameShape(*this, *other))
        return false;
    return spliceTreesWalk(*this, target, a, n, other, k, fn, data, curve, records);
}

bool ZagAnim::alignedSplice(ZaMotionGroup& result, int a, int b, int k, const bool* axes, TransitionCallback fn,
                            void* data, const ZtInterpCurve* curve, ZagAnim* anim, ZagBody* body,
                            ZtList<ZagMotionSpliceRecord>* records)
{
    ZaMotionGroup saved;
    saveMotions(saved);
    ZaMotionGroup shifted(saved);
    // Moves everything from frame k to the end of the tree so that the position at k lands on the
    // position at a, before the two stretches are blended. The work is done on a copy, and saved
    // keeps the motions as they were.
    shiftMotionsInGroup(shifted, k, lastFrameOfTree(), k, a, axes, anim, body);
    restoreMotions(shifted);
    const bool answer = spliceTree(a, b, k, fn, data, curve, records);
    // The spliced motions have to be collected before the saved ones are put back. Both steps also
    // run when the splice fails, so the tree ends with its earlier motions either way and result
    // holds whatever the splice had reached.
    saveMotions(result);
    restoreMotions(saved);
    return answer;
}

// --- Transitions

bool ZagAnim::addTransition(int a, int b, int k, ZaMotion* target, const ZtInterpCurve* curve, TransitionCallback fn,
                            void* data)
{
    BorrowedAnimation temporary(mapping_, motion_);
    // The context lives on the stack and is passed by address, so it is valid only until this call
    // returns. The same holds for the other two transition methods.
    TransitionContext context = {this, fn, data};
    return temporary.animation.addTransition(a, b, k, target, curve, passOn, &context);
}

bool ZagAnim::addFractionalTransition(int a, int b, ZaMotion* target, const ZtInterpCurve* curve,
                                      TransitionCallback fn, float frameCount, void* data)
{
    BorrowedAnimation temporary(mapping_, motion_);
    TransitionContext context = {this, fn, data};
    return temporary.animation.addFractionalTransition(a, b, target, curve, passOnFractional, frameCount, &context);
}

bool ZagAnim::addEasedTransition(int a, int b, int k, ZaMotion* target, TransitionCallback fn, float startSpeed,
                                 float endSpeed, void* data)
{
    BorrowedAnimation temporary(mapping_, motion_);
    TransitionContext context = {this, fn, data};
    return temporary.animation.addEasedTransition(a, b, k, target, passOn, startSpeed, endSpeed, &context);
}

// --- Motion groups

namespace {

// Child group i exists for every child (growing by 10 at a time), then the array is cut
// to the child count.
template <class Save>
void saveChildren(const ZagAnim& anim, ZaMotionGroup& group, Save save)
{
    const int n = int(anim.children.size());
    for (int i = 0; i < n; ++i) {
        while (group.children.count() <= i)
            group.children.resize(group.children.count() + 10);
        save(*anim.children[size_t(i)], group.children[i].group());
    }
    // Removes the surplus from growing in tens, as well as child groups left from an earlier use.
    // Twelve children filled into an empty group grow it to 10, then 20, and this cuts it to 12.
    group.children.resize(n);
}

}  // namespace

void ZagAnim::saveMotions(ZaMotionGroup& group) const
{
    saveChildren(*this, group, [](const ZagAnim& child, ZaMotionGroup& g) { child.saveMotions(g); });
    if (motion_)
        group.setMotion(*motion_);
    else
        group.clearMotion();
}

void ZagAnim::saveFrame(ZaMotionGroup& group, int frameNumber) const
{
    saveChildren(*this, group, [frameNumber](const ZagAnim& child, ZaMotionGroup& g) {
        child.saveFrame(g, frameNumber - child.frameOffset);
    });
    if (!motion_) {
        group.clearMotion();
        return;
    }
    ZaMotion single;
    // If the frame does not exist, single stays empty and the group receives a motion without
    // frames. That differs from an animation with no motion at all, whose group is cleared above.
    if (const ZaFrame* f = motionFrame(frameNumber))
        single.insertFrame(*f);
    group.setMotion(single);
}

void ZagAnim::shiftMotionsInGroup(ZaMotionGroup& group, int from, int to, int frameA, int frameB, const bool* axes,
                                  ZagAnim* anim, ZagBody* body)
{
    ZtPoint pA, pB;
    if (body) {
        if (!anim)
            return;
        // Frame numbers arrive in this animation's numbering and must be converted to that of anim
        // before the lookup. If either frame is missing the method returns with the group
        // untouched.
        const ZaFrame* fa = anim->motionFrame(frameFromAncestor(this, anim, frameA));
        const ZaFrame* fb = anim->motionFrame(frameFromAncestor(this, anim, frameB));
        if (!fa || !fb)
            return;
        ZtCoordSystem g;
        bodyGlobalCoordSystem(g, fb, anim->mapping(), body, true);
        descendantPointAtCurrentFrames(pB, anim, g.translation());
        bodyGlobalCoordSystem(g, fa, anim->mapping(), body, true);
        descendantPointAtCurrentFrames(pA, anim, g.translation());
    } else {
        ZtList<ZagBody*> bodies;
        ZtList<ZagAnim*> anims;
        collectMappedTopBodies(bodies, anims);
        bool okB = false, okA = false;
        averageBodyCentre(pB, anims, bodies, frameB, okB);
        averageBodyCentre(pA, anims, bodies, frameA, okA);
        if (!okA || !okB)
            return;   // an average that cannot be taken leaves everything as it was
    }
    const ZtCoordSystem shift = translationBy(pA, pB, axes);
    // The positions were measured on the tree's current motions. Only now are the group's motions
    // put into the tree, moved, and saved back into the group; own then restores the tree.
    // Measuring after the exchange would use the group's positions instead.
    ZaMotionGroup own;
    saveMotions(own);
    restoreMotions(group);
    moveTreeTopBodies(shift, from, to);
    saveMotions(group);
    restoreMotions(own);
}
