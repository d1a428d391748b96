// Body scalings of the drawable model: applying a scaling set in place, keeping the
// scaling that undoes it, and removing it again.
#include <unordered_set>
#include <vector>

#include "ZagModel.h"

#include "ZagBody.h"
#include "ZagBodyUpdateContext.h"
#include "ZtStatus.h"

namespace {

ZtPoint through(const ZtPoint& p, const ZtCoordSystem& m)
{
    ZtPoint q = p;
    q.transform(m);
    return q;
}

// transpose(R) x S x R of a body scaling: into its axes, scaled, back.
ZtCoordSystem scaleTransformOf(const ZaBodyScaling& s)
{
    const ZtCoordSystem rotation(s.rotation, ZtPoint());
    ZtCoordSystem factors;
    factors[0][0] = s.scaling.x;
    factors[1][1] = s.scaling.y;
    factors[2][2] = s.scaling.z;
    ZtCoordSystem out;
    out.setTranspose(rotation);
    out.setProduct(out, factors);
    out.setProduct(out, rotation);
    return out;
}

// The transforms of one scaling step, indexed by body id: to model space before the
// scaling and after the new origins are set, and each body's scaling transform.
struct ScalingFrames
{
    ZtDArray<ZtCoordSystem> oldWorld;
    ZtDArray<ZtCoordSystem> newWorld;
    ZtDArray<ZtCoordSystem> scaleTransform;
};

void restoreVerticesOfAll(const ZtDArray<ZagBody*>& bodies)
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->restoreAllVertices();
}

void storeRestPositionsOfAll(const ZtDArray<ZagBody*>& bodies)
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->storeRestPositions();
}

// Every scaled body takes its origin-to-origin correction as its translation; the set
// of those bodies.
std::unordered_set<const ZagBody*> setNewOrigins(const ZtDArray<ZagBody*>& bodies, const ZaScaling& scaling)
{
    std::unordered_set<const ZagBody*> scaled;
    for (int i = 1; i < bodies.count(); ++i) {
        ZagBody* b = bodies[i];
        if (!b || !scaling.hasBodyScaling(i))
            continue;
        ZtCoordSystem local(b->localTransformRef());
        local.setTranslation(scaling.bodyScaling(i).correction);
        local[3][3] = 1.0f;
        b->setLocalTransform(local);
        scaled.insert(b);
    }
    return scaled;
}

// The rest frames below the topmost scaled bodies, each body once, once every transform
// is set: as each scaled body's update of its subtree in turn would leave them.
void updateScaledRestFrames(const ZtDArray<ZagBody*>& bodies, const std::unordered_set<const ZagBody*>& scaled)
{
    std::vector<ZagBody*> pending;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && !bodies[i]->parent())
            pending.push_back(bodies[i]);
    while (!pending.empty()) {
        ZagBody* b = pending.back();
        pending.pop_back();
        if (scaled.count(b)) {
            b->updateRestCoordSystem();
            continue;
        }
        for (int c = b->childCount() - 1; c >= 0; --c)
            pending.push_back(b->child(c));
    }
}

void setScaleTransforms(ScalingFrames& frames, const ZtDArray<ZagBody*>& bodies, const ZaScaling& scaling)
{
    for (int i = 1; i < bodies.count(); ++i)
        if (bodies[i] && scaling.hasBodyScaling(i))
            frames.scaleTransform[i] = scaleTransformOf(scaling.bodyScaling(i));
}

void scaleBodyBones(ZagBody& b, const ZtCoordSystem& ownScale)
{
    for (int k = 0; k < b.bones.count(); ++k) {
        ZagBone& bone = b.bones[k];
        bone.start.transform(ownScale);
        bone.rebuild();
        bone.end.transform(ownScale);
        bone.rebuild();
    }
}

// The other body and the weight of a flex effect (kind 2 towards the parent, kind 3
// towards the body it names); false for other kinds.
bool flexTowards(const Zag_VertexEffect* effect, const ZagBody& b, int& other, float& w)
{
    if (effect->type == 2) {
        other = b.parentId();
        w = static_cast<const ZagVertexFlexEffect*>(effect)->weight;
        return true;
    }
    if (effect->type == 3) {
        const auto* f2 = static_cast<const ZagVertexFlex2Effect*>(effect);
        other = f2->bodyId;
        w = f2->weight;
        return true;
    }
    return false;
}

// p0 of body own carried by the scaling of body other: through other's frame before the
// scaling, scaled, and back through the frames after it.
ZtPoint followedBy(const ZtPoint& p0, int own, int other, const ScalingFrames& frames,
                   const ZtCoordSystem& ownNewInverse)
{
    ZtCoordSystem otherOldInverse;
    otherOldInverse.setRigidInverse(frames.oldWorld[other]);
    ZtPoint q = through(p0, frames.oldWorld[own]);
    q = through(q, otherOldInverse);
    q = through(q, frames.scaleTransform[other]);
    q = through(q, frames.newWorld[other]);
    return through(q, ownNewInverse);
}

// Each vertex scaled with its body, then moved by its flex weights towards where the
// other bodies' scalings put it. The other body counts only when it is a body of the model.
void scaleVertices(ZagBody& b, int own, const ScalingFrames& frames, const ZtDArray<ZagBody*>& bodies)
{
    const int count = bodies.count();
    const ZtCoordSystem& ownScale = frames.scaleTransform[own];
    ZtCoordSystem ownNewInverse;
    ownNewInverse.setRigidInverse(frames.newWorld[own]);
    for (int n = 0; n < b.vertices.count(); ++n) {
        ZagVertex* v = b.vertices[n];
        if (!v)
            continue;
        const ZtPoint p0(v->x, v->y, v->z);
        const ZtPoint p1 = through(p0, ownScale);
        ZtPoint r = p1;
        for (int e = 0; e < v->effects.count(); ++e) {
            int other;
            float w;
            if (!flexTowards(v->effects[e], b, other, w))
                continue;
            if (other < 0 || other >= count || !bodies[other])
                continue;
            r += w * (followedBy(p0, own, other, frames, ownNewInverse) - p1);
        }
        v->x = r.x;
        v->y = r.y;
        v->z = r.z;
    }
}

} // namespace

void ZagModel::applyScalings(const ZaScaling& scaling)
{
    // Applying the undo record itself: work from a copy, since the record goes first.
    std::unique_ptr<ZaScaling> own;
    const ZaScaling* wanted = &scaling;
    if (wanted == undoScaling.get()) {
        own = std::make_unique<ZaScaling>(scaling);
        wanted = own.get();
    }

    ZagBodyUpdateContext context;
    context.setDeferred(true);
    if (undoScaling) {
        applyScalingTransforms(*undoScaling);
        refreshBodies(context);
        undoScaling.reset();
    }
    undoScaling = std::make_unique<ZaScaling>();
    buildUndoScaling(*wanted, *undoScaling);
    applyScalingTransforms(*wanted);
    refreshBodies(context);
    context.setDeferred(false);
}

void ZagModel::removeScalings()
{
    if (!undoScaling)
        return;
    applyScalingTransforms(*undoScaling);
    ZagBodyUpdateContext context;
    refreshBodies(context);
    undoScaling.reset();
}

void ZagModel::applyScalingTransformsAndRefresh(const ZaScaling& scaling, ZagBodyUpdateContext& context)
{
    applyScalingTransforms(scaling);
    refreshBodies(context);
}

void ZagModel::buildUndoScaling(const ZaScaling& applied, ZaScaling& undo) const
{
    for (int id = bodies.count() - 1; id >= 1; --id) {
        if (!bodies[id] || !applied.hasBodyScaling(id))
            continue;
        ZaBodyScaling inverse;
        bodies[id]->inverseScaling(applied.bodyScaling(id), inverse);
        undo.addBodyScaling(inverse, ZtGlobalStatus());
    }
}

void ZagModel::applyScalingTransforms(const ZaScaling& scaling)
{
    const int count = bodies.count();
    restoreVerticesOfAll(bodies);

    // Slot 0 and every slot the walk does not reach stay the identity: a flex effect of a
    // top-level body reads slot 0 of all three.
    ScalingFrames frames;
    frames.oldWorld.resize(count, ZtCoordSystem());
    frames.newWorld.resize(count, ZtCoordSystem());
    frames.scaleTransform.resize(count, ZtCoordSystem());
    if (count > 0)
        computeWorldTransforms(frames.oldWorld, bodies[0]);

    updateScaledRestFrames(bodies, setNewOrigins(bodies, scaling));
    if (count > 0)
        computeWorldTransforms(frames.newWorld, bodies[0]);

    setScaleTransforms(frames, bodies, scaling);

    for (int i = 1; i < count; ++i) {
        ZagBody* b = bodies[i];
        if (!b)
            continue;
        const int own = b->id();
        if (own < 0 || own >= count)
            continue;
        scaleBodyBones(*b, frames.scaleTransform[own]);
        scaleVertices(*b, own, frames, bodies);
        b->extentsValid = false;
    }

    storeRestPositionsOfAll(bodies);
}
