// Positions of bodies of several animations of one tree in one animation's space: means
// over bodies, the driven top bodies' mean offset, world systems of (animation, body)
// pairs, their box corners and the box around them.
#include <algorithm>
#include <set>
#include <vector>

#include "ZaFixedVarMapping.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtPolygon.h"

namespace {

// Climbs the parent links; an animation without a parent is its own top. The argument must not be
// null.
const ZagAnim* topOf(const ZagAnim* a)
{
    while (a->parent)
        a = a->parent;
    return a;
}

// The per-animation body-id cache of world systems.
struct WorldCache
{
    explicit WorldCache(const ZagModel& model)
    {
        coords.setSize(model.bodies.count());
        // A false flag means the system at that index has not been computed yet, so an entry of
        // coords has meaning only where done is true. Both arrays are indexed by body id.
        done.setSize(model.bodies.count(), false);
    }
    ZtArray<ZtCoordSystem> coords;
    ZtArray<bool> done;
};

// The pairs grouped by animation, groups in the order of their first pair.
std::vector<std::pair<ZagAnim*, std::vector<int>>> groupPairs(const ZtDArray<ZagAnimBody_t>& pairs)
{
    std::vector<std::pair<ZagAnim*, std::vector<int>>> groups;
    for (int i = 0; i < pairs.count(); ++i) {
        // A linear search keeps the groups in first-seen order. Pairs whose animations are A, B, A
        // give (A, {0, 2}) and (B, {1}); the numbers are indices into pairs, so results can go
        // back to their original places.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const std::pair<ZagAnim*, std::vector<int>>& g) { return g.first == pairs[i].anim; });
        if (it == groups.end())
            groups.push_back(std::make_pair(pairs[i].anim, std::vector<int>(1, i)));
        else
            it->second.push_back(i);
    }
    return groups;
}

// World systems of the group's bodies from frame f, carried by K into the caller's space.
void fillGroup(ZtArray<ZtCoordSystem>& systems, ZtArray<bool>& done, const ZtDArray<ZagAnimBody_t>& pairs,
               const ZagAnim& anim, const std::vector<int>& members, const ZaFrame* f, const ZtCoordSystem& k)
{
    // Body ids belong to one model and the cached systems to one frame, so the cache is made anew
    // for each group and must not be shared between groups.
    WorldCache cache(*anim.model());
    for (int i : members) {
        const ZagBody* body = pairs[i].body;
        // The pair keeps done[i] false, and callers must then ignore systems[i].
        if (!body || body->id() < 0 || body->id() >= cache.coords.count())
            continue;
        anim.bodyWorldCoordSystemCached(body, f, cache.coords, cache.done);
        // The body's system comes first and k second: from the body to its animation's space, then
        // on to the caller's. Swapping the factors would give a different placement.
        systems[i].setProduct(cache.coords[body->id()], k);
        done[i] = true;
    }
}

void resetSystems(ZtArray<ZtCoordSystem>& systems, ZtArray<bool>& done, int n)
{
    // The caller may pass arrays filled by an earlier call. Going through size 0 drops the old
    // elements, so that no done flag from that call is taken for a result of this one.
    systems.setSize(0);
    systems.setSize(n);
    done.setSize(0);
    done.setSize(n, false);
}

// Writes the corners packed, eight for each pair that is done, so a corner's index does not tell
// its pair. With three pairs and the second undone there are 16 corners, and 8 to 15 belong to the
// third pair.
void boxCorners(ZtDArray<ZtPoint>& corners, const ZtDArray<ZagAnimBody_t>& pairs,
                const ZtArray<ZtCoordSystem>& systems, const ZtArray<bool>& done)
{
    corners.resize(8 * pairs.count());
    ZtArray<ZtPoint> box;
    box.setSize(8);
    int written = 0;
    for (int i = 0; i < pairs.count(); ++i) {
        if (!done[i])
            continue;
        ZagBody* body = pairs[i].body;
        // A body with neither elements nor bones has nothing to measure; a cube from -1 to 1 in
        // its own space stands for it, so it still counts in the box.
        if (body->elementCount <= 0 && body->bones.count() == 0) {
            ZtSetBoxCorners(box, -1, -1, -1, 1, 1, 1);
        } else {
            // The extents are computed on first need and kept in the body, so this call can change
            // the bodies although the pairs are const.
            if (!body->extentsValid)
                body->computeExtents();
            ZtSetBoxCorners(box, body->minX, body->minY, body->minZ, body->maxX, body->maxY, body->maxZ);
        }
        for (int c = 0; c < 8; ++c)
            ZtTransformPoint(corners[written++], box[c], systems[i]);
    }
    corners.resize(written);
}

// The world systems of the pairs' bodies relative to this animation: transform(top, out, a)
// places a below the top of the tree, and frameOf(a, f) gives a's frame or false to leave
// a's bodies undone.
template <class Transform, class FrameOf>
void worldSystems(const ZagAnim* self, ZtArray<ZtCoordSystem>& systems, ZtArray<bool>& done,
                  const ZtDArray<ZagAnimBody_t>& pairs, Transform transform, FrameOf frameOf)
{
    resetSystems(systems, done, pairs.count());
    const ZagAnim* top = topOf(self);
    ZtCoordSystem mine;
    transform(top, mine, self);
    ZtCoordSystem toMine;
    // Both placements are known relative to the top of the tree, so the way from another animation
    // to this one leads up to the top and back down through this inverse.
    toMine.setRigidInverse(mine);
    for (const auto& group : groupPairs(pairs)) {
        const ZagAnim* a = group.first;
        // Pairs without an animation, or whose animation has no model, stay undone.
        if (!a || !a->model())
            continue;
        const ZaFrame* f = nullptr;
        if (!frameOf(*a, f))
            continue;
        ZtCoordSystem k;
        transform(top, k, a);
        // k held the step from a's space to the top's; after this it goes all the way into self's
        // space. It is the same for all bodies of the group, so it is worked out once.
        k.setProduct(k, toMine);
        fillGroup(systems, done, pairs, *a, group.second, f, k);
    }
}

}  // namespace

void ZagAnim::bodyPositionAt(ZtPoint& out, ZagBody* body, int frameNumber) const
{
    ZtCoordSystem m;
    // Without a model, mapping or motion, or with frame number -1, no frame is read and the
    // position follows from the body's own accumulated systems.
    if (model_ && mapping_ && motion_ && frameNumber != -1)
        bodyGlobalCoordSystem(m, motionFrame(frameNumber), mapping_, body, true);
    else
        ZagBody::accumulateCoordSystem(*body, m);
    ZtTransformPoint(out, ZtPoint(0, 0, 0), m);
}

// Walks the two lists in step: the i-th body belongs to the i-th animation. n starts at the number
// of bodies and drops by one for each body that cannot be measured, so the mean is over the
// measured ones. Four bodies with three animations, one of them lacking the frame, divide the sum
// by 2. When none is left, ok is false and out is untouched.
void ZagAnim::averageBodyPosition(bool useCentres, ZtPoint& out, const ZtList<ZagAnim*>& anims,
                                  const ZtList<ZagBody*>& bodies, int frameNumber, bool& ok) const
{
    int n = bodies.count();
    ok = false;
    if (n < 1)
        return;
    ZtPoint sum(0, 0, 0);
    auto a = anims.begin();
    for (auto b = bodies.begin(); b != bodies.end(); ++b) {
        if (a == anims.end()) {   // a shorter animation list: the rest cannot be measured
            --n;
            continue;
        }
        const ZagAnim* anim = *a;
        ++a;
        // frameNumber counts in this animation's frames; d is the matching frame of the body's own
        // animation.
        const int d = frameFromAncestor(this, anim, frameNumber);
        // Only an animation with model, mapping and motion can fail for want of a frame. The
        // others are measured without one by the calls below.
        if (anim->model_ && anim->mapping_ && anim->motion_ && !anim->motionFrame(d)) {
            --n;
            continue;
        }
        ZtPoint p;
        if (useCentres)
            anim->bodyCentreAt(p, *b, d);
        else
            anim->bodyPositionAt(p, *b, d);
        ZtPoint q;
        // The points come from different animations and must be in this animation's space before
        // they are added.
        descendantPoint(q, anim, p, d, nullptr);
        sum.x += q.x;
        sum.y += q.y;
        sum.z += q.z;
    }
    if (n < 1)
        return;
    out = ZtPoint(sum.x / float(n), sum.y / float(n), sum.z / float(n));
    ok = true;
}

void ZagAnim::averageBodyCentre(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                                int frameNumber, bool& ok) const
{
    averageBodyPosition(true, out, anims, bodies, frameNumber, ok);
}

void ZagAnim::averageBodyOrigin(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                                int frameNumber, bool& ok) const
{
    averageBodyPosition(false, out, anims, bodies, frameNumber, ok);
}

void ZagAnim::averagePositionOfBodies(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                                      bool& ok) const
{
    averagePosition(false, out, anims, bodies, ok);
}

void ZagAnim::averageTopBodyPosition(ZtPoint& out, int frameNumber, bool& ok)
{
    ZtList<ZagBody*> bodies;
    ZtList<ZagAnim*> anims;
    // Fills both lists in step, as averageBodyOrigin needs them.
    collectMappedTopBodies(bodies, anims);
    averageBodyOrigin(out, anims, bodies, frameNumber, ok);
}

bool ZagAnim::averageTreeTopBodyPosition(ZtPoint& out, ZagAnim* sub, bool skipMarked,
                                         const std::set<ZtStr>* excludedNames)
{
    ZtList<ZagBody*> bodies;
    ZtList<ZagAnim*> anims;
    sub->collectTreeTopBodies(bodies, anims, skipMarked);
    if (excludedNames) {
        ZtList<ZagBody*> keptBodies;
        ZtList<ZagAnim*> keptAnims;
        auto a = anims.begin();
        // A body and its animation are kept or dropped together; filtering one list alone would
        // pair later bodies with the wrong animations.
        for (auto b = bodies.begin(); b != bodies.end() && a != anims.end(); ++b, ++a)
            if (!excludedNames->count((*b)->name())) {
                keptBodies.append(*b);
                keptAnims.append(*a);
            }
        bodies = keptBodies;
        anims = keptAnims;
    }
    ZtPoint p;
    bool ok = false;
    // The mean is taken in sub's space and only then carried into this one's. When every body was
    // excluded or none could be measured, the result is false and out is unchanged.
    sub->averagePosition(true, p, anims, bodies, ok);
    if (!ok)
        return false;
    currentDescendantPoint(out, sub, p);
    return true;
}

ZtPoint ZagAnim::meanDrivenTopBodyOffset(int frameNumber) const
{
    ZtList<ZagBody*> tops;
    drivenTopBodies(tops);
    ZtPoint sum(0, 0, 0);
    // Without driven top bodies the offset is zero, which also avoids a division by zero below.
    if (tops.count() == 0)
        return sum;
    const ZaFrame* f = motionFrame(frameNumber);
    for (ZagBody* t : tops) {
        ZtCoordSystem m;
        bodyMapTransform(m, f, mapping_, t);
        const ZtPoint p = m.translation();
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
    }
    const float n = float(tops.count());
    return ZtPoint(sum.x / n, sum.y / n, sum.z / n);
}

// frameNumber counts in the frames of reference and is converted for each animation through the
// top of the tree. It chooses the frame of the bodies only; how the animations sit relative to
// each other is taken at their current frames.
void ZagAnim::bodyWorldSystemsAt(ZtArray<ZtCoordSystem>& systems, ZtArray<bool>& done,
                                 const ZtDArray<ZagAnimBody_t>& pairs, const ZagAnim* reference,
                                 int frameNumber) const
{
    const ZagAnim* top = topOf(this);
    worldSystems(
        this, systems, done, pairs,
        [](const ZagAnim* t, ZtCoordSystem& out, const ZagAnim* a) { t->descendantTransformAtCurrentFrames(out, a); },
        [&](const ZagAnim& a, const ZaFrame*& f) {
            const int d = frameBetween(top, reference, frameNumber, &a);
            // An animation that has mapping and motion but not this frame leaves its bodies
            // undone. One without a motion goes on with a null frame.
            if (a.mapping_ && a.motion_ && !a.hasMotionFrame(d))
                return false;
            f = a.motion_ ? a.motionFrame(d) : nullptr;
            return true;
        });
}

void ZagAnim::currentBodyWorldSystems(ZtArray<ZtCoordSystem>& systems, ZtArray<bool>& done,
                                      const ZtDArray<ZagAnimBody_t>& pairs) const
{
    worldSystems(
        this, systems, done, pairs,
        [](const ZagAnim* t, ZtCoordSystem& out, const ZagAnim* a) { t->currentDescendantTransform(out, a); },
        [](const ZagAnim& a, const ZaFrame*& f) {
            f = a.motion_ ? a.frame(false) : nullptr;
            // The bodies are left out only when mapping and motion exist but there is no current
            // frame.
            return !(a.mapping_ && a.motion_ && !f);
        });
}

void ZagAnim::bodyBoxCornersAt(ZtDArray<ZtPoint>& corners, const ZtDArray<ZagAnimBody_t>& pairs,
                               const ZagAnim* reference, int frameNumber) const
{
    ZtArray<ZtCoordSystem> systems;
    ZtArray<bool> done;
    bodyWorldSystemsAt(systems, done, pairs, reference, frameNumber);
    boxCorners(corners, pairs, systems, done);
}

void ZagAnim::currentBodyBoxCorners(ZtDArray<ZtPoint>& corners, const ZtDArray<ZagAnimBody_t>& pairs) const
{
    ZtArray<ZtCoordSystem> systems;
    ZtArray<bool> done;
    currentBodyWorldSystems(systems, done, pairs);
    boxCorners(corners, pairs, systems, done);
}

bool ZagAnim::boundingBoxAt(ZtDArray<ZtPoint>& box, const ZtDArray<ZagAnimBody_t>& pairs, const ZagAnim* reference,
                            int frameNumber) const
{
    ZtDArray<ZtPoint> corners;
    bodyBoxCornersAt(corners, pairs, reference, frameNumber);
    // With no body placed there is nothing to enclose, and box keeps what the caller had in it.
    if (corners.count() == 0)
        return false;
    float minX, maxX, minY, maxY, minZ, maxZ;
    ZtBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, corners);
    box.resize(8);
    // The box is aligned to this animation's axes, since the corners are already in its space. It
    // encloses the bodies' transformed boxes, so it can be larger than the bodies themselves.
    ZtSetBoxCorners(box, minX, minY, minZ, maxX, maxY, maxZ);
    return true;
}
