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
    for (int i = 0; i < count; ++i)
        if (bodies[i])
            bodies[i]->restoreAllVertices();

    // Slot 0 and every slot the walk does not reach stay the identity: a flex effect of a
    // top-level body reads slot 0 of all three.
    ZtDArray<ZtCoordSystem> oldWorld;
    ZtDArray<ZtCoordSystem> newWorld;
    ZtDArray<ZtCoordSystem> scaleTransform;
    oldWorld.resize(count, ZtCoordSystem());
    newWorld.resize(count, ZtCoordSystem());
    scaleTransform.resize(count, ZtCoordSystem());
    if (count > 0)
        computeWorldTransforms(oldWorld, bodies[0]);

    std::unordered_set<const ZagBody*> scaled;
    for (int i = 1; i < count; ++i) {
        ZagBody* b = bodies[i];
        if (!b || !scaling.hasBodyScaling(i))
            continue;
        ZtCoordSystem local(b->localTransformRef());
        local.setTranslation(scaling.bodyScaling(i).correction);
        local[3][3] = 1.0f;
        b->setLocalTransform(local);
        scaled.insert(b);
    }
    // The rest frames below the topmost scaled bodies, each body once, once every
    // transform is set: as each scaled body's update of its subtree in turn would leave them.
    std::vector<ZagBody*> pending;
    for (int i = 0; i < count; ++i)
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
    if (count > 0)
        computeWorldTransforms(newWorld, bodies[0]);

    for (int i = 1; i < count; ++i)
        if (bodies[i] && scaling.hasBodyScaling(i))
            scaleTransform[i] = scaleTransformOf(scaling.bodyScaling(i));

    // The other body of a flex effect counts only when it is a body of this model.
    auto isBody = [&](int id) { return id >= 0 && id < count && bodies[id] != nullptr; };

    for (int i = 1; i < count; ++i) {
        ZagBody* b = bodies[i];
        if (!b)
            continue;
        const int own = b->id();
        if (own < 0 || own >= count)
            continue;
        const ZtCoordSystem& ownScale = scaleTransform[own];

        for (int k = 0; k < b->bones.count(); ++k) {
            ZagBone& bone = b->bones[k];
            bone.start.transform(ownScale);
            bone.rebuild();
            bone.end.transform(ownScale);
            bone.rebuild();
        }

        ZtCoordSystem ownNewInverse;
        ownNewInverse.setRigidInverse(newWorld[own]);
        for (int n = 0; n < b->vertices.count(); ++n) {
            ZagVertex* v = b->vertices[n];
            if (!v)
                continue;
            const ZtPoint p0(v->x, v->y, v->z);
            const ZtPoint p1 = through(p0, ownScale);
            ZtPoint r = p1;
            for (int e = 0; e < v->effects.count(); ++e) {
                const Zag_VertexEffect* effect = v->effects[e];
                int other;
                float w;
                if (effect->type == 2) {
                    other = b->parentId();
                    w = static_cast<const ZagVertexFlexEffect*>(effect)->weight;
                } else if (effect->type == 3) {
                    const auto* f2 = static_cast<const ZagVertexFlex2Effect*>(effect);
                    other = f2->bodyId;
                    w = f2->weight;
                } else {
                    continue;
                }
                if (!isBody(other))
                    continue;
                ZtCoordSystem otherOldInverse;
                otherOldInverse.setRigidInverse(oldWorld[other]);
                ZtPoint q = through(p0, oldWorld[own]);
                q = through(q, otherOldInverse);
                q = through(q, scaleTransform[other]);
                q = through(q, newWorld[other]);
                q = through(q, ownNewInverse);
                r += w * (q - p1);
            }
            v->x = r.x;
            v->y = r.y;
            v->z = r.z;
        }
        b->extentsValid = false;
    }

    for (int i = 0; i < count; ++i)
        if (bodies[i])
            bodies[i]->storeRestPositions();
}
