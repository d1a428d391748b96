// Transitions between frames of an animation's motion, the frame queries and placement of
// an animation, and the world transforms of bodies at rest or in a frame.
#include <cmath>
#include <climits>
#include <memory>

#include "ZaAnimation.h"
#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZtFatal.h"
#include "ZtInterpCurve.h"
#include "ZtStatus.h"

namespace {

const int EaseSamples = 100;

void reportMissingFrame(long long id)
{
    ZtError("Frame %lld needed by the transition does not exist.", id);
}

// Every id from from to to (either way round) is a frame of the motion; otherwise false
// after naming the first that is missing.
bool hasFrames(const ZaMotion* motion, const ZaMotion* output, int from, int to)
{
    // A transition appends to output while it is still reading the source, so one motion used for
    // both would change under the copying loops.
    if (output && output == motion)
        ZtFatal("ZaAnimation: a transition cannot write into the motion it reads.");
    if (!motion || motion->frameCount() == 0) {
        reportMissingFrame(from);
        return false;
    }
    const int low = from < to ? from : to;
    const int high = from < to ? to : from;
    // With frames 1, 2 and 4 and a range of 1 to 4, expected reaches 3, id 4 is larger, and 3 is
    // reported. The wide type lets the count step past a range that ends at INT_MAX.
    long long expected = low;
    for (int p = motion->lowerBoundIndex(low); p < motion->frameCount() && expected <= high; ++p) {
        const int id = motion->frames[p]->id;
        if (id > expected)
            break;
        if (id == expected)
            ++expected;
    }
    if (expected <= high) {
        reportMissingFrame(expected);
        return false;
    }
    return true;
}

// The ids a transition writes stay within the int range: from the first blended id up to
// the last source frame renumbered.
bool idsFit(const ZaMotion& motion, long long firstRenumbered, int sourceFrom)
{
    // Needs a motion with frames, which hasFrames has established by then. With a last id of 100,
    // sourceFrom 20 and a first new id of 30, the highest id is 30 + 80 = 110.
    const long long last = motion.frames[motion.frameCount() - 1]->id;
    const long long end = firstRenumbered + (last > sourceFrom ? last - sourceFrom : 0);
    if (end > INT_MAX || firstRenumbered < INT_MIN) {
        ZtError("The transition would give frame ids beyond %d.", INT_MAX);
        return false;
    }
    return true;
}

// Builds the output by appending, so the calls have to come in rising id order: the untouched
// start, the blends, then the renumbered rest. Construction dereferences the animation's motion,
// so hasFrames must have passed first. The curve is held by pointer and must outlive the object.
class Transition
{
public:
    Transition(ZaAnimation& animation, ZaMotion& output, int from, int to, const ZtInterpCurve* curve)
        : animation_(animation), source_(*animation.motion), output_(output), from_(from), to_(to), curve_(curve)
    {
    }

    // Copies of the source frames from the first up to id last.
    void copyUpTo(long long last)
    {
        // Stopping at the first larger id relies on the source frames being in ascending id order.
        for (int p = 0; p < source_.frameCount() && source_.frames[p]->id <= last; ++p)
            output_.appendFrame(*source_.frames[p]);
    }

    // Source frame r and those after it with ids running on from k, gaps kept.
    void appendRest(int r, long long k)
    {
        while (r != -1) {
            const ZaFrame* frame = source_.findFrame(r);
            if (!frame)
                return;
            output_.appendFrame(*frame)->id = static_cast<int>(k);
            const int next = source_.stepFrameId(r, 1);
            // The new id advances by the same step as the source id: 20, 21, 25 starting at 14
            // become 14, 15, 19. The callers' idsFit check keeps the narrowing to int in range.
            if (next != -1)
                k += static_cast<long long>(next) - r;
            r = next;
        }
    }

    // The blend at weight t written with id; false after an error.
    bool appendBlend(float t, int id)
    {
        const float w = curve_ ? curve_->valueAt(t) : t;
        // Turns the weight into a position on the source's id axis: from 10 to 20 at weight 0.25
        // gives 12.5, so frames 12 and 13 are blended half and half.
        const float e = static_cast<float>(from_) + static_cast<float>(static_cast<long long>(to_) - from_) * w;
        // Phrased as a negated range test so that a NaN fails too. Such a position has no id to
        // name, so from_ is reported instead.
        if (!(e >= static_cast<float>(INT_MIN) && e < static_cast<float>(INT_MAX))) {
            reportMissingFrame(from_);
            return false;
        }
        const int f = static_cast<int>(e);
        const ZaFrame* a = source_.findFrame(f);
        if (!a) {
            reportMissingFrame(f);
            return false;
        }
        const float fraction = e - static_cast<float>(f);
        // A position exactly on a frame copies it without looking for f + 1, which need not exist
        // when to is the motion's last frame.
        if (!(fraction > 0.0f)) {
            output_.appendFrame(*a)->id = id;
            return true;
        }
        const ZaFrame* b = source_.findFrame(f + 1);
        if (!b) {
            reportMissingFrame(static_cast<long long>(f) + 1);
            return false;
        }
        ZaFrame blended(*a);   // interpolate blends the values this frame holds
        const ZaMapping none;
        blended.interpolate(*a, *b, animation_.mapping ? *animation_.mapping : none, false, fraction);
        blended.id = id;
        output_.appendFrame(blended);
        return true;
    }

private:
    ZaAnimation& animation_;
    const ZaMotion& source_;
    ZaMotion& output_;
    int from_;
    int to_;
    const ZtInterpCurve* curve_;
};

// The 100-sample ease curve of a transition over distance D in d steps with the start and
// end speeds alpha and beta: the weight at t is the distance covered s / D of the cubic
// that starts at 0 with slope alpha and reaches D at d with slope beta.
void buildEaseCurve(ZtInterpFloatArrayCurve& curve, float distance, float steps, float alpha, float beta)
{
    // These coefficients make the cubic meet its end conditions. For a distance of 10 in 5 steps
    // with both speeds 1, e is -0.4 and g is 3, and x = 2.5 gives s = 5, half the way. Neither
    // distance nor steps may be zero; addEasedTransition sees to that.
    const float e = (-2.0f * distance / steps + alpha + beta) / steps;
    const float g = 3.0f * distance / steps - 2.0f * alpha - beta;
    const float low = distance < 0.0f ? distance : 0.0f;
    const float high = distance < 0.0f ? 0.0f : distance;
    curve.samples.resize(EaseSamples);
    // The samples hold the share of the distance still to go, so they run from 1 to 0. Both ends
    // are set outright, free of rounding.
    curve.samples[0] = 1.0f;
    curve.samples[EaseSamples - 1] = 0.0f;
    for (int i = 1; i < EaseSamples - 1; ++i) {
        const float x = static_cast<float>(i) * steps / static_cast<float>(EaseSamples - 1);
        float s = ((x * e + g) * x / steps + alpha) * x;
        // High speeds can make the cubic swing past either end. The clamp keeps s between 0 and
        // the distance, which is negative when to lies before from, so the samples stay within 0
        // to 1.
        if (s < low)
            s = low;
        else if (s > high)
            s = high;
        curve.samples[i] = 1.0f - s / distance;
    }
}

}  // namespace

// Distance over average speed gives the steps; 1 is added for the starting frame and 0.5 for
// rounding. From 10 to 20 at speeds 1 and 1 this is 11.5, cut to 11. A speed sum that is NaN or
// not positive, or a count outside int, gives 2: the end frames with nothing between.
int ZaTransitionFrameCount(int from, int to, float startSpeed, float endSpeed)
{
    const float speeds = startSpeed + endSpeed;
    if (!(speeds > 0.0f))
        return 2;
    const float count = static_cast<float>(static_cast<long long>(to) - from) / (speeds * 0.5f) + 1.5f;
    if (!(count > static_cast<float>(INT_MIN) && count < static_cast<float>(INT_MAX)))
        return 2;
    return static_cast<int>(count);
}

// The count includes from and to. From 10 to 20 with count 5 and no curve, frames up to 10 are
// copied, ids 11, 12 and 13 come from positions 12.5, 15 and 17.5, and source frame 20 becomes 14.
// Output is not emptied first, and a failure partway leaves the frames already written.
bool ZaAnimation::addTransition(int from, int to, int count, ZaMotion* output, const ZtInterpCurve* curve,
                                ZaTransitionCallback callback, void* user)
{
    if (!output || !hasFrames(motion, output, from, to))
        return false;
    const long long renumbered = count >= 2 ? static_cast<long long>(from) + count - 1 : from + (count == 1);
    if (!idsFit(*motion, renumbered, to))
        return false;
    Transition transition(*this, *output, from, to, curve);
    if (count >= 2) {
        transition.copyUpTo(from);
        for (int i = 1; i <= count - 2; ++i) {
            // Runs before the blend with this id is added; returning false ends the transition
            // without an error being raised here.
            if (callback && !callback(*this, *output, user, from + i))
                return false;
            if (!transition.appendBlend(static_cast<float>(i) / static_cast<float>(count - 1), from + i))
                return false;
        }
        transition.appendRest(to, renumbered);
    } else if (count == 1) {
        // A single blend at weight 0.5 stands in for both from and to, so the copy ends before
        // from and the rest begins after to.
        transition.copyUpTo(from - 1LL);
        if (!transition.appendBlend(0.5f, from))
            return false;
        transition.appendRest(motion->stepFrameId(to, 1), from + 1LL);
    } else {
        // Nothing is blended: the frame after to follows directly on the one before from and takes
        // the id from.
        transition.copyUpTo(from - 1LL);
        transition.appendRest(motion->stepFrameId(to, 1), from);
    }
    return true;
}

// Blends sit at whole steps along a length m = count - 1 that may be fractional. From 10 to 20
// with count 4.5 and no curve, m is 3.5, ids 11, 12 and 13 get weights of about 0.29, 0.57 and
// 0.86, and source frame 21 continues as 14. With a whole m the last weight is 1, which lands on
// to itself.
bool ZaAnimation::addFractionalTransition(int from, int to, ZaMotion* output, const ZtInterpCurve* curve,
                                          ZaFractionalTransitionCallback callback, float count, void* user)
{
    if (!output || !hasFrames(motion, output, from, to))
        return false;
    const float m = count - 1.0f;
    const float lastId = static_cast<float>(from) + count - 1.0f;
    // Refuses NaN and infinity, and bounds m so that the int counter of the blend loop cannot
    // overflow.
    if (!std::isfinite(count) || !(m < static_cast<float>(INT_MAX)) ||
        !(lastId >= static_cast<float>(INT_MIN) && lastId < static_cast<float>(INT_MAX))) {
        ZtError("Invalid number of transition frames %g.", static_cast<double>(count));
        return false;
    }
    const int next = motion->stepFrameId(to, 1);
    const long long restId = static_cast<long long>(static_cast<int>(lastId)) + (next == -1 ? 0 : next - to);
    if (next != -1 && !idsFit(*motion, restId, next))
        return false;
    Transition transition(*this, *output, from, to, curve);
    transition.copyUpTo(from);
    for (int d = 1; static_cast<float>(d) <= m; ++d) {
        if (callback && !callback(*this, *output, user, from + d, static_cast<float>(d)))
            return false;
        if (!transition.appendBlend(static_cast<float>(d) / m, from + d))
            return false;
    }
    transition.appendRest(next, restId);
    return true;
}

bool ZaAnimation::addEasedTransition(int from, int to, int count, ZaMotion* output, ZaTransitionCallback callback,
                                     float startSpeed, float endSpeed, void* user)
{
    // Below 2 there is no run of blends to shape, and a zero distance would be a divisor in
    // buildEaseCurve.
    if (count < 2 || to == from)
        return addTransition(from, to, count, output, nullptr, callback, user);
    ZtInterpFloatArrayCurve curve;
    buildEaseCurve(curve, static_cast<float>(static_cast<long long>(to) - from), static_cast<float>(count - 1),
                   startSpeed, endSpeed);
    return addTransition(from, to, count, output, &curve, callback, user);
}

bool ZaAnimation::addEasedTransition(int from, int to, ZaMotion* output, ZaTransitionCallback callback,
                                     float startSpeed, float endSpeed, void* user)
{
    return addEasedTransition(from, to, ZaTransitionFrameCount(from, to, startSpeed, endSpeed), output, callback,
                              startSpeed, endSpeed, user);
}

// ---------------------------------------------------------------------------------------
// Frames and placement

int ZaAnimation::firstFrameId() const
{
    return motion && motion->frameCount() > 0 ? motion->frames[0]->id : -1;
}

int ZaAnimation::lastFrameId() const
{
    return motion && motion->frameCount() > 0 ? motion->frames[motion->frameCount() - 1]->id : -1;
}

int ZaAnimation::nextFrameId(int id) const
{
    return motion && motion->frameCount() > 0 ? motion->stepFrameId(id, 1) : -1;
}

void ZaAnimation::bodyWorldTransform(ZtCoordSystem& out, int bodyId, int frameId) const
{
    // The identity stays for an unknown body, and also for an unknown frame when mapping and
    // motion are set; the rest pose is used just when one of those two is absent. The animation's
    // own placement is not applied.
    out.set(ZtIdentityCoordSystem);
    const ZaBody* body = model ? model->body(bodyId) : nullptr;
    if (!body)
        return;
    if (mapping && motion) {
        if (const ZaFrame* frame = motion->findFrame(frameId))
            ZaFrameBodyWorldTransform(out, *frame, *mapping, *body);
        return;
    }
    ZaRestBodyWorldTransform(out, *body);
}

void ZaAnimation::placementTransform(ZtCoordSystem& out) const
{
    // Rotations do not commute, so the order of these calls is part of the result. The angles are
    // in radians, as setUp stores them.
    out.setIdentity();
    out.setTranslation(translation);
    out.rotateZ(rotation.z);
    out.rotateY(rotation.y);
    out.rotateX(rotation.x);
    out.preScale(scale);
}

// ---------------------------------------------------------------------------------------
// Body transforms

void ZaFrameBodyWorldTransform(ZtCoordSystem& out, const ZaFrame& frame, const ZaMapping& mapping,
                               const ZaGenericBody& body)
{
    ZaBodyWorldWalk(ZaFramePose(&frame, &mapping), true).accumulate(out, &body);
}

void ZaRestBodyWorldTransform(ZtCoordSystem& out, const ZaGenericBody& body)
{
    ZaRestWorldCoordSystem(out, body);
}

void ZaBodyMapLocalTransform(ZtCoordSystem& out, const ZaFrame& frame, const ZaMapping& mapping,
                             const ZaGenericBody& body)
{
    if (const ZaUnlockedBodyMap* map = mapping.bodyMap(body.id()))
        ZaLocalCoordSystem(out, frame, *map);
    else
        out.set(ZtIdentityCoordSystem);
}

void ZaBodyPointToWorld(ZtPoint& out, const ZaFrame& frame, const ZaMapping& mapping, const ZaGenericBody& body,
                        const ZtPoint& point)
{
    ZtCoordSystem w;
    ZaFrameBodyWorldTransform(w, frame, mapping, body);
    ZtTransformPoint(out, point, w);
}

void ZaBodyPointToWorld(ZtPoint& out, const ZaGenericBody& body, const ZtPoint& point)
{
    ZtCoordSystem w;
    ZaRestBodyWorldTransform(w, body);
    ZtTransformPoint(out, point, w);
}

void ZaWorldPointToBody(ZtPoint& out, const ZaFrame& frame, const ZaMapping& mapping, const ZaGenericBody& body,
                        const ZtPoint& point)
{
    ZtCoordSystem w;
    ZaFrameBodyWorldTransform(w, frame, mapping, body);
    // Inverts in place. An orthogonal inverse is the true inverse for rotation and translation
    // without scale, so this relies on the body transform having none.
    w.setOrthogonalInverse(w);
    ZtTransformPoint(out, point, w);
}

void ZaWorldPointToBody(ZtPoint& out, const ZaGenericBody& body, const ZtPoint& point)
{
    ZtCoordSystem w;
    ZaRestBodyWorldTransform(w, body);
    w.setOrthogonalInverse(w);
    ZtTransformPoint(out, point, w);
}

namespace {

void rotationToBody(ZtMatrix3& out, const ZtCoordSystem& w, const ZtMatrix3& world)
{
    ZtMatrix3 r;
    w.getRotation(r);
    ZtMatrix3 inverse;
    inverse.setOrthogonalInverse(r);
    // Takes the body's own rotation out of the given one. For a body turned 30 degrees about z, a
    // world rotation of 90 degrees about z becomes 60.
    out.setProduct(world, inverse);
}

}  // namespace

void ZaWorldRotationToBody(ZtMatrix3& out, const ZaFrame& frame, const ZaMapping& mapping,
                           const ZaGenericBody& body, const ZtMatrix3& world)
{
    ZtCoordSystem w;
    ZaFrameBodyWorldTransform(w, frame, mapping, body);
    rotationToBody(out, w, world);
}

void ZaWorldRotationToBody(ZtMatrix3& out, const ZaGenericBody& body, const ZtMatrix3& world)
{
    ZtCoordSystem w;
    ZaRestBodyWorldTransform(w, body);
    rotationToBody(out, w, world);
}
