// The scaling operations of one drawable body: the inverse record, the origin offset and
// the scaling of its vertices, flexing vertices and children's offsets.
#include "ZagBody.h"

#include <iostream>

#include "ZaScaling.h"
#include "ZagBodyUpdateContext.h"

namespace {

ZtCoordSystem diagonal(const ZtPoint& f)
{
    ZtCoordSystem s;
    s[0][0] = f.x;
    s[1][1] = f.y;
    s[2][2] = f.z;
    return s;
}

// Undoes a scaling factor by factor, 2 becoming 0.5; the factors must be nonzero.
ZtPoint reciprocal(const ZtPoint& f) { return ZtPoint(1.0f / f.x, 1.0f / f.y, 1.0f / f.z); }

// R^T x S x R: into the scaling axes, scaled, back.
ZtCoordSystem alongAxes(const ZtPoint& factors, const ZtMatrix3& r)
{
    const ZtCoordSystem rotation(r, ZtPoint());
    ZtCoordSystem out;
    // Products apply from left to right: the transpose first, then the scaling, then the rotation.
    // out is both a factor and the destination, which setProduct has to allow.
    out.setTranspose(rotation);
    out.setProduct(out, diagonal(factors));
    out.setProduct(out, rotation);
    return out;
}

// R x S x R^T: the map a child's offset takes.
ZtCoordSystem acrossAxes(const ZtPoint& factors, const ZtMatrix3& r)
{
    const ZtCoordSystem rotation(r, ZtPoint());
    ZtCoordSystem transposed;
    transposed.setTranspose(rotation);
    ZtCoordSystem out;
    out.setProduct(rotation, diagonal(factors));
    out.setProduct(out, transposed);
    return out;
}

// Works on a copy, so the caller's point stays as it was.
ZtPoint through(const ZtPoint& p, const ZtCoordSystem& m)
{
    ZtPoint q = p;
    q.transform(m);
    return q;
}

// Changes the position only; the vertex keeps its effects.
void placeVertex(ZagVertex& v, const ZtPoint& p)
{
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

void transformVertices(ZtDArray<ZagVertex*>& vertices, const ZtCoordSystem& m)
{
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i])
            vertices[i]->transform(m);
}

// An id outside the array gives null, which the child loops below skip.
ZagBody* bodyAt(const ZtArray<ZagBody*>& bodies, int id)
{
    return id >= 0 && id < bodies.count() ? bodies[id] : nullptr;
}

} // namespace

void ZagBody::inverseScaling(const ZaBodyScaling& s, ZaBodyScaling& out) const
{
    out.bodyId = s.bodyId;
    out.weightedBodyId = s.weightedBodyId;
    out.childBodies = s.childBodies;
    out.setRotation(s.rotation);
    out.checkRotation();
    // A zero factor has no reciprocal and becomes 1, so that axis is left alone; a factor of 4
    // becomes 0.25.
    for (int i = 0; i < 3; ++i)
        out.scaling[i] = s.scaling[i] == 0.0f ? 1.0f : 1.0f / s.scaling[i];
    // Taken from drawTransform as it stands: a call before setOffset records the unscaled origin,
    // a call after it records the scaling's own correction.
    out.correction = drawTransform.translation();
}

void ZagBody::setOffset(const ZaBodyScaling& s)
{
    // There is room for one saved offset. A second setOffset without a restoreOffset between them
    // would overwrite the original origin.
    savedOffset = localTransform_.translation();
    localTransform_.setTranslation(s.correction);
    localTransform_[3][3] = 1.0f;
    drawTransform.setTranslation(s.correction);
    drawTransform[3][3] = 1.0f;
    updateRestCoordSystem();
}

void ZagBody::restoreOffset()
{
    localTransform_.setTranslation(savedOffset);
    localTransform_[3][3] = 1.0f;
    drawTransform.setTranslation(savedOffset);
    drawTransform[3][3] = 1.0f;
}

// Places each effect vertex at its rest position scaled along this body's axes, then lets every
// flex effect pull it by its weight towards where the parent's scaling would put it. o is the
// origin the body is about to get, while localTransform_ must still hold the old one, so this has
// to run before the offset is changed.
void ZagBody::scaleEffectVertices(const ZtPoint& a, const ZtMatrix3& ra, const ZtPoint& o, const ZtPoint& b,
                                  const ZtMatrix3& rb)
{
    const ZtCoordSystem own = alongAxes(a, ra);
    const ZtCoordSystem parentScale = alongAxes(b, rb);
    ZtCoordSystem placed(localTransform_);
    placed.setTranslation(o);
    ZtCoordSystem back;
    // A rigid inverse is enough only while the local transform holds just rotation and
    // translation.
    back.setRigidInverse(placed);

    for (int r = 0; r < effectVertices.count(); ++r) {
        ZagBody_EffectVertex& e = effectVertices[r];
        ZagVertex* v = e.vertex;
        if (!v)
            continue;
        // Working from the stored rest position, not the vertex's present one, keeps repeated
        // calls from adding up.
        const ZtPoint& P = e.restPosition;
        const ZtPoint q = through(P, own);
        ZtPoint position = q;
        for (int k = 0; k < v->effects.count(); ++k) {
            const int type = v->effects[k]->type;
            if (type == 2) {
                const float w = static_cast<const ZagVertexFlexEffect*>(v->effects[k])->weight;
                // Out to the parent's frame by the old placement, scaled there, then back by the
                // new placement.
                ZtPoint t = through(P, localTransform_);
                t = through(t, parentScale);
                t = through(t, back);
                // With q.x = 2, t.x = 3 and weight 0.5 the vertex lands at x = 2.5. Several flex
                // effects add their shares, each measured from the same q.
                position += w * (t - q);
            } else if (type == 3) {
                std::cerr << "Flex2 scaling not implemented!\n";
            }
        }
        placeVertex(*v, position);
    }
    // The vertices have moved, so extents computed earlier no longer hold.
    extentsValid = false;
}

void ZagBody::scaleEffectVerticesBetween(const ZaBodyScaling& s1, const ZaBodyScaling& s2)
{
    scaleEffectVertices(s1.scaling, s1.rotation, s1.correction, s2.scaling, s2.rotation);
}

void ZagBody::unscaleEffectVertices(const ZaBodyScaling& s1, const ZaBodyScaling& s2)
{
    // savedOffset is the origin the body returns to, so setOffset must have run before, and
    // restoreOffset must wait until this is done.
    scaleEffectVertices(reciprocal(s1.scaling), s1.rotation, savedOffset, reciprocal(s2.scaling), s2.rotation);
}

void ZagBody::scaleVerticesAndChildren(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies)
{
    ::transformVertices(vertices, alongAxes(s.scaling, s.rotation));
    const ZtCoordSystem offsetMap = acrossAxes(s.scaling, s.rotation);
    for (int i = 0; i < s.childBodies.count(); ++i) {
        ZagBody* child = bodyAt(bodies, s.childBodies[i]);
        // A body listed as its own child would be scaled twice, so it is skipped.
        if (!child || child == this)
            continue;
        // Copied before the child is changed, because the vertex map below still needs the old
        // placement.
        const ZtCoordSystem before(child->localTransform_);
        ZtCoordSystem after(before);
        // Only the child's origin is scaled; its rotation stays. With factors (2, 1, 1) and no
        // rotations, an origin at x = 3 moves to 6. A child vertex at x = 1 lies at 4 in this
        // body's frame, is scaled to 8, and comes back as 2.
        after.setTranslation(through(before.translation(), offsetMap));
        child->setLocalTransform(after);
        child->updateRestCoordSystem();
        // Each child vertex: into this body's frame by the old placement, scaled there,
        // back by the new placement.
        ZtCoordSystem back;
        back.setAffineInverse(after);
        ZtCoordSystem carry;
        carry.setProduct(before, offsetMap);
        carry.setProduct(carry, back);
        ::transformVertices(child->vertices, carry);
        child->extentsValid = false;
    }
    extentsValid = false;
}

void ZagBody::unscaleVerticesAndChildren(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies)
{
    const ZtPoint inverse = reciprocal(s.scaling);
    ::transformVertices(vertices, alongAxes(inverse, s.rotation));
    const ZtCoordSystem offsetMap = acrossAxes(inverse, s.rotation);
    for (int i = 0; i < s.childBodies.count(); ++i) {
        ZagBody* child = bodyAt(bodies, s.childBodies[i]);
        if (!child || child == this)
            continue;
        const ZtCoordSystem scaled(child->localTransform_);
        ZtCoordSystem unscaled(scaled);
        // The reverse of the scaling step: with factor 2 and no rotations an origin at x = 6
        // returns to 3, and a child vertex at x = 2 goes to 8, then 4, then back to 1.
        unscaled.setTranslation(through(scaled.translation(), offsetMap));
        child->setLocalTransform(unscaled);
        child->updateRestCoordSystem();
        ZtCoordSystem back;
        back.setAffineInverse(unscaled);
        ZtCoordSystem carry;
        carry.setProduct(scaled, offsetMap);
        carry.setProduct(carry, back);
        ::transformVertices(child->vertices, carry);
        child->extentsValid = false;
    }
    extentsValid = false;
}

// The order matters: scaling starts from restored vertices, and rest positions and draw lists are
// refreshed only after both vertices and offset have changed.
void ZagBody::applyScaling(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies)
{
    restoreAllVertices();
    scaleVerticesAndChildren(s, bodies);
    setOffset(s);
    storeRestPositions();
    updateDrawLists();
}

void ZagBody::applyScalingWithParent(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies,
                                     const ZaBodyScaling& parentScaling)
{
    restoreAllVertices();
    scaleVerticesAndChildren(s, bodies);
    // Must come before setOffset, which replaces the old origin it reads from localTransform_, and
    // before the rest positions it starts from are stored anew.
    scaleEffectVertices(s.scaling, s.rotation, s.correction, parentScaling.scaling, parentScaling.rotation);
    setOffset(s);
    storeRestPositions();
    updateDrawLists();
}

// Takes the same record that was applied, not the one from inverseScaling; the reciprocals are
// formed inside.
void ZagBody::removeScaling(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies)
{
    restoreAllVertices();
    unscaleVerticesAndChildren(s, bodies);
    restoreOffset();
    storeRestPositions();
    updateDrawLists();
}

void ZagBody::removeScalingWithParent(const ZaBodyScaling& s, const ZtArray<ZagBody*>& bodies,
                                      const ZaBodyScaling& parentScaling)
{
    restoreAllVertices();
    unscaleVerticesAndChildren(s, bodies);
    // Reads the scaled origin from localTransform_ and the original one from savedOffset, so it
    // precedes restoreOffset.
    unscaleEffectVertices(s, parentScaling);
    restoreOffset();
    storeRestPositions();
    updateDrawLists();
}
