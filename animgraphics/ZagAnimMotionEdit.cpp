// Motion editing of one animation: a body's local system changed in frames and solved back
// into the values, changes spread over ranges, smoothing, re-timing, filling frames
// between keys and splicing one motion into another.
#include "ZagAnimMotionEdit.h"

#include <algorithm>

#include "ZaAnimation.h"
#include "ZaBodyCoordSystem.h"
#include "ZaChangeBodyMotion.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaInterpolate.h"
#include "ZaMotion.h"
#include "ZaSolveBodyValues.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtInterpCurve.h"
#include "ZtQuaternion.h"

namespace {

// false, true, 0.1, 0.1
ZaSolveOptions solveOptions()
{
    ZaSolveOptions o;
    o.verify = false;
    o.strict = true;
    o.rotationTolerance = 0.1f;
    o.translationTolerance = 0.1f;
    return o;
}

float reshape(const ZtInterpCurve* curve, float t)
{
    // Without a curve the change stays linear.
    return curve ? curve->valueAt(t) : t;
}

// The wrapper points into the mapping, which must outlive it. Callers test isNull() before using
// the result, since a body may have no map.
ZaWritableBodyMapWrapper entryOf(const ZaFixedVarMapping& mapping, int bodyId)
{
    ZaWritableBodyMapWrapper w;
    w.bodyMap = mapping.bodyMap(bodyId);
    w.fixedSet = &mapping.fixedSet;
    return w;
}

bool isIdentity(const ZtMatrix3& r)
{
    // The comparison is exact, so a rotation off by rounding alone still counts as a change in
    // spreadBodyChange().
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (r[i][j] != (i == j ? 1.0f : 0.0f))
                return false;
    return true;
}

bool isZero(const ZtPoint& p)
{
    return p.x == 0 && p.y == 0 && p.z == 0;
}

ZtCoordSystem halfway(const ZtCoordSystem& a, const ZtCoordSystem& b, float t)
{
    ZtCoordSystem out;
    out.setInterpolated(a, b, t);
    return out;
}

const ZaMapping& noMapping()
{
    // Lets fillFrames() bind a reference even when the animation has no mapping.
    static const ZaMapping empty;
    return empty;
}

}  // namespace

// Repeats the step from a to b once more: the rotation is rb·raᵀ·rb and the translation 2b - a, so
// 1 then 3 gives 5. Both inputs are read completely before out is written, so out may be one of
// them.
void ZagExtrapolateCoordSystem(ZtCoordSystem& out, const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    ZtMatrix3 ra, rb, rat, step, r;
    a.getRotation(ra);
    b.getRotation(rb);
    rat.setTranspose(ra);
    step.setProduct(rb, rat);
    r.setProduct(step, rb);
    const ZtPoint ta = a.translation(), tb = b.translation();
    out.setIdentity();
    out.setRotation(r);
    out.setTranslation(ZtPoint(2 * tb.x - ta.x, 2 * tb.y - ta.y, 2 * tb.z - ta.z));
}

// --- Single coordinate-system edits

bool ZagAnim::setBodyCoordSystemAt(ZagBody* body, const ZtCoordSystem& m, int frame, bool fromPrevious)
{
    const BodyMapWrapper w = body ? bodyMapWrapper(body->id()) : BodyMapWrapper();
    ZaFrame* f = motionFrame(frame);
    if (w.isNull() || !f)
        return false;
    // Before the first frame previousMotionFrame() gives -1, for which motionFrame() returns null,
    // and the frame then serves as its own reference.
    const ZaFrame* previous = fromPrevious ? motionFrame(previousMotionFrame(frame)) : nullptr;
    // The solver writes into *f, so the reference has to be a copy taken beforehand.
    const ZaFrame itself(*f);
    return ZaSetLocalCoordSystem(m, *f, *w, previous ? previous : &itself, solveOptions());
}

namespace {

// Returns the first motion frame after to, or -1 when the motion ends before that, so a caller can
// carry on from there.
int multiplyOverFrames(ZagAnim& anim, ZagBody* body, const ZtCoordSystem& m, int from, int to, bool fromPrevious,
                       bool post)
{
    int f = anim.hasMotionFrame(from) ? from : anim.nextMotionFrame(from);
    for (; f != -1 && f <= to; f = anim.nextMotionFrame(f)) {
        ZtCoordSystem local;
        ZagAnim::bodyMapTransform(local, anim.motionFrame(f), anim.mapping(), body);
        if (post)
            local.setProduct(local, m);
        else
            local.setProduct(m, local);
        // Frames are taken in ascending order, so with fromPrevious each one is solved against a
        // frame that has already been changed. A frame that cannot be set does not stop the loop.
        anim.setBodyCoordSystemAt(body, local, f, fromPrevious);
    }
    return f;
}

}  // namespace

int ZagAnim::postMultiplyBodyOverFrames(ZagBody* body, const ZtCoordSystem& m, int from, int to, bool fromPrevious)
{
    return multiplyOverFrames(*this, body, m, from, to, fromPrevious, true);
}

int ZagAnim::preMultiplyBodyOverFrames(ZagBody* body, const ZtCoordSystem& m, int from, int to, bool fromPrevious)
{
    return multiplyOverFrames(*this, body, m, from, to, fromPrevious, false);
}

int ZagAnim::applyGlobalTransformToBody(ZagBody* body, const ZtCoordSystem& m, int from, int to, bool fromPrevious)
{
    ZtCoordSystem g;
    ZagBody::accumulateCoordSystem(*body, g);
    const float s = body->scale();
    // The scale is taken out because the orthogonal inverse below holds only for a system without
    // scale. A zero scale has no reciprocal and is passed over.
    if (s != 0)
        g.preScale(1 / s, 1 / s, 1 / s);
    ZtCoordSystem inverse;
    inverse.setOrthogonalInverse(g);
    ZtCoordSystem carried;
    // Builds g·m·g⁻¹. Appended to the local system and followed by g, it gives local·g·m, which is
    // m applied in the outer system.
    carried.setProduct(g, m);
    carried.setProduct(carried, inverse);
    return postMultiplyBodyOverFrames(body, carried, from, to, fromPrevious);
}

// --- Ranges

void ZagAnim::interpolateBodyBetween(ZaMotion& motion, int a, int b, const ZaWritableBodyMapWrapper& entry,
                                     const ZtInterpCurve* curve)
{
    const ZaFrame* fa = motion.findFrame(a);
    const ZaFrame* fb = motion.findFrame(b);
    // Equal ends would divide by zero in the weight below.
    if (!fa || !fb || entry.isNull() || b == a)
        return;
    const ZaFrame frameA(*fa), frameB(*fb);
    // Only frames strictly between a and b are written. With a = 10 and b = 14, frame 11 gets t =
    // 0.25 before the curve reshapes it.
    for (int e = motion.stepFrameId(a, 1); e != -1 && e < b; e = motion.stepFrameId(e, 1)) {
        const float t = reshape(curve, float(e - a) / float(b - a));
        ZaInterpolateBodyValues(*motion.findFrame(e), frameA, frameB, entry, t);
    }
}

// A body without a map is passed over, but its child bodies are still visited.
void ZagAnim::interpolateBodyTree(const ZagBody* body, ZaMotion& motion, const ZaFixedVarMapping& mapping, int a,
                                  int b, bool withChildBodies, const ZtInterpCurve* curve)
{
    const ZaWritableBodyMapWrapper entry = entryOf(mapping, body->id());
    if (!entry.isNull())
        interpolateBodyBetween(motion, a, b, entry, curve);
    if (withChildBodies)
        for (int i = 0; i < body->childCount(); ++i)
            interpolateBodyTree(body->child(i), motion, mapping, a, b, true, curve);
}

// The same key frames serve the whole subtree, and as above an unmapped body does not end the
// descent.
void ZagAnim::splineBodyTree(const ZagBody* body, ZaMotion& motion, const ZaFixedVarMapping& mapping,
                             const ZtArray<int>& keyFrames, bool withChildBodies)
{
    const ZaWritableBodyMapWrapper entry = entryOf(mapping, body->id());
    if (!entry.isNull())
        ZaSplineInterpolateBody(motion, ZtDArray<int>(keyFrames), entry);
    if (withChildBodies)
        for (int i = 0; i < body->childCount(); ++i)
            splineBodyTree(body->child(i), motion, mapping, keyFrames, true);
}

// Measures how this motion differs from the reference at a and at b, then gives the frames between
// the reference pose plus a blend of the two differences. The end frames supply the differences
// and are not written.
void ZagAnim::spreadBodyChange(const ZaMotion& reference, int a, int b, const ZaWritableBodyMapWrapper& entry,
                               int mode, const ZtInterpCurve* curve)
{
    const ZaFrame* ownA = motionFrame(a);
    const ZaFrame* ownB = motionFrame(b);
    const ZaFrame* refA = reference.findFrame(a);
    const ZaFrame* refB = reference.findFrame(b);
    if (entry.isNull() || !ownA || !ownB || !refA || !refB || b == a)
        return;
    ZtMatrix3 r1, r2;
    ZtPoint t1, t2;
    ZaLocalCoordSystemDelta(r1, t1, *entry.bodyMap, *ownA, *refA, mode);
    ZaLocalCoordSystemDelta(r2, t2, *entry.bodyMap, *ownB, *refB, mode);
    // With no change at either end the frames between keep their present values instead of being
    // rebuilt from the reference.
    if (isIdentity(r1) && isIdentity(r2) && isZero(t1) && isZero(t2))
        return;
    if (a >= frameCount())
        return;
    for (int d = nextMotionFrame(a); d != -1 && d < b; d = nextMotionFrame(d)) {
        const ZaFrame* refD = reference.findFrame(d);
        // A frame missing from the reference ends the spread; frames already written stay changed.
        if (!refD)
            return;
        const float t = reshape(curve, float(d - a) / float(b - a));
        ZtMatrix3 r;
        ZtInterpolateRotation(r, r1, r2, t);
        // For a = 10, b = 14 and d = 11, t is 0.25 without a curve, so x changes of 0 and 8 at the
        // ends give 2.
        const ZtPoint tr(t1.x * (1 - t) + t2.x * t, t1.y * (1 - t) + t2.y * t, t1.z * (1 - t) + t2.z * t);
        const ZaFrame refCopy(*refD);
        ZaApplyLocalCoordSystemDelta(*motionFrame(d), entry, r, tr, refCopy, mode);
    }
}

void ZagAnim::spreadChangeOfAllBodies(const ZaMotion& reference, int a, int b, int mode, const ZtInterpCurve* curve)
{
    if (!mapping_ || !model_)
        return;
    // Runs over the maps rather than the body tree, so maps whose body is not in the model have to
    // be filtered out.
    for (ZaUnlockedBodyMap* m : mapping_->bodyMaps)
        if (model_->body(m->bodyId))
            spreadBodyChange(reference, a, b, entryOf(*mapping_, m->bodyId), mode, curve);
}

// Works in three steps: the differences from target are taken at the key frames into a scratch
// motion, splined across the frames between, and then applied to this motion. Bodies without a map
// are left out of each step.
void ZagAnim::changeBodiesMotion(const ZaMotion& target, const ZtArray<int>& frames,
                                 const ZtArray<ZaGenericBody*>& bodies, int mode)
{
    if (!mapping_ || !motion_ || frames.count() == 0)
        return;
    // The keys are checked before anything is written: each must exist in both motions and they
    // must strictly ascend. A bad list therefore leaves this motion as it was.
    for (int i = 0; i < frames.count(); ++i)
        if (!motionFrame(frames[i]) || !target.findFrame(frames[i]) || (i > 0 && frames[i] <= frames[i - 1]))
            return;
    const int first = frames[0], last = frames[frames.count() - 1];
    ZaMotion work;
    // The scratch motion needs every number in the range, not just the keys, so that the spline
    // has frames to fill: keys 5 and 9 give frames 5 to 9.
    for (int id = first; id <= last; ++id)
        work.appendFrame(ZaFrame(id, motion_->numSysVars));
    work.setNumSysVars(motion_->numSysVars);
    const ZtDArray<int> keys(frames);
    for (int k = 0; k < bodies.count(); ++k) {
        const ZaWritableBodyMapWrapper entry = entryOf(*mapping_, bodies[k]->id());
        if (entry.isNull())
            continue;
        for (int i = 0; i < frames.count(); ++i)
            ZaApplyFrameDelta(*work.findFrame(frames[i]), entry, *motionFrame(frames[i]),
                              *target.findFrame(frames[i]), mode);
    }
    for (int k = 0; k < bodies.count(); ++k) {
        const ZaWritableBodyMapWrapper entry = entryOf(*mapping_, bodies[k]->id());
        if (!entry.isNull())
            ZaSplineInterpolateBody(work, keys, entry);
    }
    // The splined changes laid over the target, into this motion.
    for (int k = 0; k < bodies.count(); ++k)
        if (!entryOf(*mapping_, bodies[k]->id()).isNull())
            ZaChangeBodyMotion(*bodies[k], *mapping_, *motion_, *bodies[k], *mapping_, work, first, last, first,
                               false, &target, mode, nullptr);
}

namespace {

// Fills the frames between b and c of target from reshaped times in the animation's motion. A null
// body handles whole frames; otherwise only that body's values are written, and its child bodies
// follow if asked for. False means that the callback stopped the work or a frame was missing, with
// earlier frames already written.
bool retimeBody(ZagAnim& anim, ZaMotion& target, const ZagBody* body, bool withChildBodies, int b, int c,
                const ZtInterpCurve* curve, ZagAnim::TransitionCallback callback, void* data)
{
    ZaWritableBodyMapWrapper entry;
    if (body) {
        entry = entryOf(*anim.mapping(), body->id());
        // An unmapped body counts as done, and the walk does not go on to its child bodies.
        if (entry.isNull())
            return true;
    }
    // Frames b and c themselves are not written.
    for (int i = 1; i < c - b; ++i) {
        const int e = b + i;
        if (callback && !callback(&anim, target, data, e))
            return false;
        const float t = reshape(curve, float(i) / float(c - b));
        // With b = 10, c = 20 and a curve value of 0.32, p is 13.2, so frames 13 and 14 are
        // blended with a fraction of 0.2.
        const float p = float(b) + t * float(c - b);
        const int h = int(p);
        const float fraction = p - float(h);
        ZaFrame* out = target.findFrame(e);
        const ZaFrame* fh = anim.motionFrame(h);
        const ZaFrame* fh1 = anim.motionFrame(h + 1);
        // Frame h + 1 may be missing only when whole frames are copied and p falls exactly on h;
        // blending one body reads it even at fraction 0.
        if (!out || !fh || ((body || fraction > 0) && !fh1))
            return false;
        if (body) {
            ZaInterpolateBodyValues(*out, *fh, *fh1, entry, fraction);
        } else if (fraction > 0) {
            out->interpolate(*fh, *fh1, *anim.mapping(), false, fraction);
        } else {
            out->setValues(*fh);
        }
    }
    if (body && withChildBodies)
        for (int i = 0; i < body->childCount(); ++i)
            if (!retimeBody(anim, target, body->child(i), true, b, c, curve, callback, data))
                return false;
    return true;
}

}  // namespace

bool ZagAnim::retimeRange(ZaMotion& target, const ZagBody* body, bool withChildBodies, int b, int c,
                          const ZtInterpCurve* curve, TransitionCallback callback, void* data)
{
    // retimeBody() dereferences the mapping without a test of its own.
    if (!mapping_ || !motion_)
        return false;
    return retimeBody(*this, target, body, withChildBodies, b, c, curve, callback, data);
}

bool ZagAnim::fillFrames(int from, int to, ZaMotion& out, const ZtInterpCurve* curve, TransitionCallback callback,
                         void* data)
{
    int a = firstMotionFrame();
    if (a == -1)
        return true;
    // Frames before from are copied as they are. If the motion ends first there is nothing to
    // fill, which counts as success.
    while (a < from) {
        out.appendFrame(*motionFrame(a));
        a = nextMotionFrame(a);
        if (a == -1)
            return true;
    }
    const ZaMapping& mapping = mapping_ ? static_cast<const ZaMapping&>(*mapping_) : noMapping();
    if (a < to) {
        // With to present as a key, the next key after any n below it exists and lies no further
        // than to, so k1 cannot become -1 in the loop.
        if (!hasMotionFrame(to))
            return false;
        // Starting with k1 at a makes the first pass copy frame a as a key and look up the key
        // after it.
        int k0 = a, k1 = a;
        for (int n = a; n < to; ++n) {
            if (n == k1) {
                out.appendFrame(*motionFrame(n));
                k0 = n;
                k1 = nextMotionFrame(n);
                continue;
            }
            // The callback runs only for frames made here, not for copied keys.
            if (callback && !callback(this, out, data, n))
                return false;
            const ZaFrame& f0 = *motionFrame(k0);
            const ZaFrame& f1 = *motionFrame(k1);
            ZaFrame blended(f0);
            blended.id = n;
            // Between keys 10 and 14, frame 11 gets weight 0.25 before the curve.
            blended.interpolate(f0, f1, mapping, false, reshape(curve, float(n - k0) / float(k1 - k0)));
            out.appendFrame(blended);
        }
    }
    // The loop above stops short of to, so to is copied here. If a was already at or past to,
    // copying starts at a and nothing was blended.
    for (int f = std::max(a, to); f != -1; f = nextMotionFrame(f))
        if (const ZaFrame* frame = motionFrame(f))
            out.appendFrame(*frame);
    return true;
}

bool ZagAnim::fillFrames(int from, int to, ZaMotion& out, TransitionCallback callback, void* data)
{
    return fillFrames(from, to, out, nullptr, callback, data);
}

bool ZagAnim::smoothBody(ZaMotion& target, const ZaMotion& source, int a, int b, const ZaWritableBodyMapWrapper& entry)
{
    if (entry.isNull())
        return false;
    // A sliding window: during the loop w[0] to w[4] are frames n - 3 to n + 1, and w[2], frame n
    // - 1, is the one being smoothed.
    ZtCoordSystem w[5];
    for (int k = 0; k < 4; ++k) {
        const ZaFrame* f = source.findFrame(a + k);
        if (!f)
            return false;
        ZaLocalCoordSystem(w[k], *f, *entry.bodyMap);
    }
    // Writes frames a + 2 to b - 2, because each needs two neighbours on both sides: 10 to 20
    // changes 12 to 18. The source must hold every number from a to b; a gap returns false with
    // the earlier frames already written.
    for (int n = a + 3; n < b; ++n) {
        const ZaFrame* next = source.findFrame(n + 1);
        const ZaFrame* middle = source.findFrame(n - 1);
        ZaFrame* out = target.findFrame(n - 1);
        if (!next || !middle || !out)
            return false;
        ZaLocalCoordSystem(w[4], *next, *entry.bodyMap);
        ZtCoordSystem e1, e2;
        // The two frames on each side are extended to predict the middle one, e1 from the left and
        // e2 from the right.
        ZagExtrapolateCoordSystem(e1, w[0], w[1]);
        ZagExtrapolateCoordSystem(e2, w[4], w[3]);
        const ZtCoordSystem towards = halfway(e1, e2, 0.5f);
        const ZtCoordSystem between = halfway(w[1], w[3], 0.5f);
        // Two thirds of the neighbours' midpoint and one third of the prediction, then averaged
        // with the original. For translations 0, 1, 5, 3, 4 the midpoint and prediction are both
        // 2, so the 5 becomes 3.5.
        const ZtCoordSystem q = halfway(between, towards, 0.33333334f);
        const ZtCoordSystem r = halfway(q, w[2], 0.5f);
        const ZaFrame reference(*middle);
        ZaSetLocalCoordSystem(r, *out, entry, &reference, solveOptions());
        // The window moves on with values read from source, so the smoothed result does not feed
        // into later frames of the same pass.
        for (int k = 0; k < 4; ++k)
            w[k] = w[k + 1];
    }
    return true;
}

bool ZagAnim::smoothBodyTree(ZaMotion& target, const ZagBody* body, bool withChildBodies, int a, int b, int pass,
                             SmoothCallback callback, void* data)
{
    if (!motion_ || !mapping_ || !body)
        return false;
    const ZaWritableBodyMapWrapper entry = entryOf(*mapping_, body->id());
    if (!entry.isNull()) {
        // The result is not tested, so a body that could not be smoothed does not stop the others;
        // the callback is still called for it.
        smoothBody(target, *motion_, a, b, entry);
        if (callback && !callback(this, target, data, pass, float(body->id())))
            return false;
    }
    if (withChildBodies)
        for (int i = 0; i < body->childCount(); ++i)
            if (!smoothBodyTree(target, body->child(i), true, a, b, pass, callback, data))
                return false;
    return true;
}

bool ZagAnim::smoothMotion(ZaMotion& target, const ZagBody* body, bool withChildBodies, int a, int b, int passes,
                           SmoothCallback callback, void* data)
{
    if (!motion_)
        return false;
    // The target starts as a full copy, so frames and bodies outside the smoothed part keep their
    // values. With passes below 1 it remains that copy and the result is true.
    target = *motion_;
    bool ok = true;
    ZaMotion* own = motion_;
    for (int pass = 1; pass <= passes && ok; ++pass) {
        ZaMotion previous;
        // Each later pass reads the result of the one before. It needs its own copy because
        // smoothBody() must not read the motion it is writing.
        if (pass > 1) {
            previous = target;
            motion_ = &previous;   // smoothBody reads frames by id; the index is not needed
        }
        ok = smoothBodyTree(target, body, withChildBodies, a, b, pass, callback, data);
        // Has to be put back before previous goes out of scope at the end of this pass, or motion_
        // would dangle.
        motion_ = own;
    }
    return ok;
}

bool ZagAnim::smoothMotion(ZaMotion& target, int a, int b, int passes, SmoothCallback callback, void* data)
{
    // Body 0 stands for the whole model. Without a model the null body makes the first pass return
    // false, after target has been copied.
    return smoothMotion(target, model_ ? model_->body(0) : nullptr, true, a, b, passes, callback, data);
}

bool ZagAnim::spliceMotion(const ZaMotion& A, int a, int last, const ZaMotion& B, int b, const ZaMapping& mapping,
                           ZaMotion& out, TransitionCallback callback, ZagAnim* anim, void* data,
                           const ZtInterpCurve* curve)
{
    // The motions may differ in their number of system variables, so every frame is brought to the
    // larger count before it is blended or appended.
    const int n = std::max(A.numSysVars, B.numSysVars);
    out.setNumSysVars(n);
    int pa = 0;
    for (; pa < A.frames.count() && A.frames[pa]->id <= a; ++pa) {
        ZaFrame f(*A.frames[pa]);
        f.setNumSysVars(n);
        out.appendFrame(f);
    }
    if (pa >= A.frames.count())
        return false;   // A must hold frames up to last
    int d = A.frames[pa]->id;
    // The first frame of B numbered above b, just as pa now stands at the first frame of A above
    // a.
    int pb = B.lowerBoundIndex(b + 1);
    // B has nothing to add after b, so the result ends with the frames of A up to a.
    if (pb >= B.frames.count())
        return true;
    while (d < last) {
        if (callback && !callback(anim, out, data, d))
            return false;
        // Frames are paired by position, not by number: the first of A after a with the first of B
        // after b, and so on. The numbers come from A.
        ZaFrame fa(*A.frames[pa]), fb(*B.frames[pb]);
        fa.setNumSysVars(n);
        fb.setNumSysVars(n);
        ZaFrame blended(fa);
        blended.id = d;
        // The weight moves from A towards B: with a = 10 and last = 14, frames 11, 12 and 13 get
        // 0.25, 0.5 and 0.75 without a curve.
        const float t = last == a ? 1.0f : reshape(curve, float(d - a) / float(last - a));
        blended.interpolate(fa, fb, mapping, true, t);
        out.appendFrame(blended);
        ++pa;
        ++pb;
        // B running out during the blend is a normal end, while A running out before last is a
        // failure.
        if (pb >= B.frames.count())
            return true;
        if (pa >= A.frames.count())
            return false;
        d = A.frames[pa]->id;
    }
    // The rest of B is renumbered to follow on, keeping its own gaps. If d is 14 and the next
    // frame of B is 33, the shift is -19, so 33 and 34 become 14 and 15.
    const int shift = d - B.frames[pb]->id;
    for (; pb < B.frames.count(); ++pb) {
        ZaFrame f(*B.frames[pb]);
        f.setNumSysVars(n);
        f.id = B.frames[pb]->id + shift;
        out.appendFrame(f);
    }
    return true;
}

int ZagAnim::transitionFrameCount(int from, int to, float startSpeed, float endSpeed)
{
    return ZaTransitionFrameCount(from, to, startSpeed, endSpeed);
}

ZtPoint ZagAnim::rotationValues(const ZaFrame* frame, const ZaUnlockedBodyMap& entry)
{
    ZtPoint out(0, 0, 0);
    // A null frame leaves the values at zero.
    if (frame)
        ZaRotationValues(out, *frame, entry);
    return out;
}
