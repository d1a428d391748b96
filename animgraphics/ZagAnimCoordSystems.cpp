// An animation's placement, the posing of its bodies from the mapping and a motion frame,
// slider values from a frame, and where bodies and points lie in the space of the
// animation or of an ancestor. Transforms are for row vectors: A x B applies A first.
#include <algorithm>
#include <vector>

#include "ZaBodyCoordSystem.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZgGL.h"
#include "ZtFatal.h"

namespace {

// The middle of the body's extents (computed first when stale); the origin otherwise.
ZtPoint bodyPoint(ZagBody* body, bool centre)
{
    if (!centre)
        return ZtPoint(0, 0, 0);
    if (!body->extentsValid)
        body->computeExtents();
    // Extents of -1 to 3 along x give (-1 + 3) * 0.5 = 1.
    return ZtPoint((body->minX + body->maxX) * 0.5f, (body->minY + body->maxY) * 0.5f,
                   (body->minZ + body->maxZ) * 0.5f);
}

// Returns the result by value, so that the point read and the point written are separate
// variables.
ZtPoint transformed(const ZtPoint& p, const ZtCoordSystem& m)
{
    ZtPoint out;
    ZtTransformPoint(out, p, m);
    return out;
}

}  // namespace

// Placement

void ZagAnim::copyCoordSystem(ZtCoordSystem& out) const
{
    out.set(placement);
}

void ZagAnim::setPlacement(const ZtCoordSystem& m)
{
    placement.set(m);
}

// Starting from the identity leaves nothing of the earlier placement in elements that the later
// setters do not write. The scale goes in last, on top of the rotation, and decomposePlacement
// reads it back as the lengths of the rotation's rows.
void ZagAnim::setPlacement(const ZtPoint& position, const ZtMatrix3& rotation, const float scale[3])
{
    placement.setIdentity();
    placement.setTranslation(position);
    placement.setRotation(rotation);
    placement.preScale(scale[0], scale[1], scale[2]);
}

// The turns go in as z, y, x, and decomposePlacement asks for its angles with the axes 3, 2, 1.
// Change both orders together, or a placement taken apart and set again comes out different.
void ZagAnim::setPlacementEuler(const ZtPoint& position, const ZtPoint& angles, const float scale[3])
{
    ZtMatrix3 rotation;
    rotation.rotateZ(angles.z);
    rotation.rotateY(angles.y);
    rotation.rotateX(angles.x);
    setPlacement(position, rotation, scale);
}

// Splits the placement into translation, row lengths as scale, and the angles of the rotation left
// once the scale is divided out. Being lengths, the scales are never negative.
void ZagAnim::decomposePlacement(ZtPoint& position, ZtPoint& angles, ZtPoint& scale) const
{
    placement.getTranslation(position);
    ZtMatrix3 rotation;
    placement.getRotation(rotation);
    float lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = rotation[i].length();
        // A row (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A row of zeros stays as it is,
        // which avoids a division by zero, and reports scale 0.
        if (lengths[i] != 0.0f)
            rotation[i] = ZtPoint(rotation[i].x / lengths[i], rotation[i].y / lengths[i], rotation[i].z / lengths[i]);
    }
    scale = ZtPoint(lengths[0], lengths[1], lengths[2]);
    ZtEulerFromRotation(angles, 3, 2, 1, rotation);
}

// The matrix m applies after the placement, in the space around the animation. The destination is
// also the left operand, which setProduct has to allow; the descendant loops below depend on that
// too.
void ZagAnim::postMultiplyPlacement(const ZtCoordSystem& m)
{
    placement.setProduct(placement, m);
}

// Body transforms for a frame

bool ZagAnim::bodyFrameCoordSystem(ZtCoordSystem& out, const ZagBody* body, const ZaFrame* frame) const
{
    // On failure out is left unset. Callers read false as a body without a pose of its own:
    // updateWorldCoordSystems puts in the identity, the vertex updates pass null, and preDrawBody
    // multiplies nothing.
    if (!mapping_ || !hasMotion() || !frame)
        return false;
    // Wrappers are indexed by body id and reach only to the greatest mapped id. With maps for ids
    // 1 and 4 there are five slots: id 7 fails the range test and id 2 fails isNull.
    const int id = body->id();
    if (id < 0 || id >= bodyMapWrappers.count() || bodyMapWrappers[id].isNull())
        return false;
    ZaLocalCoordSystem(out, *frame, *bodyMapWrappers[id]->bodyMap);
    return true;
}

// Gives the bodies of the subtree their pose for the frame and refreshes the world systems that
// attached children and bones are later drawn from, so it has to run before those are drawn. A
// null frame puts the bodies in their unposed place.
void ZagAnim::updateWorldCoordSystems(ZagBody* body, const ZaFrame* frame)
{
    ZagWalkSubtree(body, [&](ZagBody* b) {
        ZtCoordSystem pose;
        // The identity is written explicitly because a failed lookup leaves pose unset; it also
        // replaces whatever pose the body had from an earlier frame.
        if (!frame || !bodyFrameCoordSystem(pose, b, frame))
            pose.setIdentity();
        b->updateWorldCoordSystem(pose);
        return true;
    });
}

// Follows the pairs made by setUpSliders and writes straight into the model's slider values.
// Sliders that belong to no pair are left alone.
void ZagAnim::applySliders(const ZaFrame* frame)
{
    for (int g = 0; g < sliderGroupMaps.count(); ++g) {
        const ZagSliderGroupMap& map = sliderGroupMaps[g];
        ZagSliderGroup* group = map.modelGroup;
        // A mapping group without a counterpart in the model has nothing to write to.
        if (!group)
            continue;
        for (int i = 0; i < map.maps.count(); ++i) {
            const ZagSliderMap& pair = map.maps[i];
            if (pair.modelSlider < 0 || pair.modelSlider >= group->sliderValues.count())
                continue;
            // Tested before the variable id, so a null frame zeroes a paired slider even when its
            // id is out of range.
            if (!frame) {
                group->sliderValues[pair.modelSlider] = 0.0f;
                continue;
            }
            // A slider whose variable the frame does not hold keeps its value.
            if (pair.sysVarId < 1 || pair.sysVarId > frame->count())
                continue;
            // Variable ids count from 1 and frame positions from 0, so id 5 reads position 4.
            group->sliderValues[pair.modelSlider] = (*frame)[pair.sysVarId - 1].value;
        }
    }
}

// Without a motion, or when no frame is found for the current number, the null frame sets the
// paired sliders to 0.
void ZagAnim::applyCurrentSliders()
{
    applySliders(hasMotion() ? frame(false) : nullptr);
}

// World systems and sliders are brought to the frame first, so that the deformation works on
// values of one and the same frame. The world systems are refreshed for the whole model, from body
// 0 down, even though one body is deformed.
void ZagAnim::updateBodyVertices(ZagBody* body, const ZaFrame* frame, int first, int count)
{
    if (model_ && model_->body(0))
        updateWorldCoordSystems(model_->body(0), frame);
    applySliders(frame);
    ZtCoordSystem pose;
    // The pose is passed on only when the lookup filled it; null stands for a body without one.
    body->deformVertices(first, count, bodyFrameCoordSystem(pose, body, frame) ? &pose : nullptr);
}

void ZagAnim::updateAllBodyVertices(ZagBody* body, const ZaFrame* frame)
{
    if (model_ && model_->body(0))
        updateWorldCoordSystems(model_->body(0), frame);
    applySliders(frame);
    ZtCoordSystem pose;
    body->deformAllVertices(bodyFrameCoordSystem(pose, body, frame) ? &pose : nullptr);
}

// Refreshes world systems and sliders once for the whole model and then deforms body by body.
// Calling updateAllBodyVertices in a loop would repeat that shared work for each body.
void ZagAnim::updateBodies(const ZaFrame* frame)
{
    if (!model_)
        return;
    if (model_->body(0))
        updateWorldCoordSystems(model_->body(0), frame);
    applySliders(frame);
    for (int i = 0; i < model_->bodies.count(); ++i) {
        ZagBody* body = model_->bodies[i];
        // The body array may have empty slots.
        if (!body)
            continue;
        ZtCoordSystem pose;
        body->deformAllVertices(bodyFrameCoordSystem(pose, body, frame) ? &pose : nullptr);
    }
}

// Coordinate systems of a body through a mapping

void ZagAnim::bodyMapTransform(ZtCoordSystem& out, const ZaFrame* frame, const ZaMapping* mapping,
                               const ZagBody* body)
{
    // Works from the mapping passed in, not from the wrappers of this animation, and turns a
    // missing pose into the identity.
    if (!ZaFramePose(frame, mapping)(*body, out))
        out.setIdentity();
}

// Changes the current matrix without saving it, so a caller that needs the old one pushes it
// first.
void ZagAnim::multiplyBodyMapTransform(const ZaFrame* frame, const ZaUnlockedBodyMap* entry)
{
    ZtCoordSystem m;
    if (frame && entry)
        ZaLocalCoordSystem(m, *frame, *entry);
    ZgMultMatrix(m.data());
}

void ZagAnim::bodyGlobalCoordSystem(ZtCoordSystem& out, const ZaFrame* frame, const ZaMapping* mapping,
                                    const ZagBody* body, bool withOwnMotion)
{
    // Every body but a starting one without its own motion multiplies its body-map
    // transform, the identity where it has none.
    const ZaFramePose mapped(frame, mapping);
    const auto pose = [&](const ZaGenericBody& b, ZtCoordSystem& motion) {
        // The body is matched by address, so only the starting one loses its motion. For a hand
        // under an arm this gives the hand's unposed place on the arm as posed by the frame.
        if (&b == body && !withOwnMotion)
            return false;
        if (!mapped(b, motion))
            motion.setIdentity();
        return true;
    };
    ZaBodyWorldWalk(pose, true).accumulate(out, body);
}

// Fills the system of the body and of those ancestors that are not done yet, so that later calls
// for the same frame can start from them. The caller sizes both arrays past the greatest body id
// and clears done when the frame changes, or systems of the old frame are reused.
void ZagAnim::bodyWorldCoordSystemCached(const ZaGenericBody* body, const ZaFrame* frame,
                                         ZtArray<ZtCoordSystem>& coords, ZtArray<bool>& done) const
{
    // The bodies not done yet, from the body up to one done or body 0, without recursion (a
    // chain may be as deep as the model): the nearest on the stack, the rest in a vector.
    enum { Near = 16 };
    // A chain of 20 bodies puts 16 here and 4 in the vector; shorter chains need no vector
    // storage.
    const ZaGenericBody* nearBodies[Near];
    std::vector<const ZaGenericBody*> farBodies;
    int pending = 0;
    const ZaGenericBody* b = body;
    for (; b; ++pending, b = b->parent()) {
        const int id = b->id();
        // The id is tested before it serves as an index into done and coords.
        if (id < 0 || id >= coords.count() || id >= done.count())
            ZtFatal("ZagAnim::bodyWorldCoordSystemCached: body id %d is outside the arrays.", id);
        // The bound ends the climb even if the parent links form a loop.
        if (done[id] || id == 0 || pending >= ZaWalkBodyBound)
            break;
        if (pending < Near)
            nearBodies[pending] = b;
        else
            farBodies.push_back(b);
    }
    // Body 0 is the top of the tree and gets the identity once; the chain below builds on it.
    if (b && b->id() == 0 && !done[0]) {
        coords[0].setIdentity();
        done[0] = true;
    }
    // Then each on its parent's system (b above the first), from the top down.
    const ZaBodyWorldWalk walk(ZaFramePose(frame, mapping_), true);
    // Asked for body 7 in the chain 0, 3, 7, the climb collects 7 and 3 and stops at 0. Going
    // backwards then makes 3 on coords[0] and 7 on coords[3], so a parent is ready before its
    // child.
    for (int i = pending - 1; i >= 0; --i) {
        // Position 17 of the chain is the second entry of the vector, 17 - 16 = 1.
        const ZaGenericBody& made = i < Near ? *nearBodies[i] : *farBodies[i - Near];
        const int parentId = b ? b->id() : -1;
        const int id = made.id();
        // A null parent system is passed when there is no parent, or when the climb stopped at the
        // bound on a body that is not done.
        walk.ontoParent(coords[id], made, parentId >= 0 && done[parentId] ? &coords[parentId] : nullptr);
        done[id] = true;
        // The body just made is the parent of the next one.
        b = &made;
    }
}

// Points and turns of a body through bodyGlobalCoordSystem (own motion included)

void ZagAnim::bodyToGlobal(ZtPoint& out, const ZaFrame* frame, const ZaMapping* mapping, const ZagBody* body,
                           const ZtPoint& p)
{
    ZtCoordSystem g;
    bodyGlobalCoordSystem(g, frame, mapping, body, true);
    ZtTransformPoint(out, p, g);
}

void ZagAnim::bodyToLocal(ZtPoint& out, const ZaFrame* frame, const ZaMapping* mapping, const ZagBody* body,
                          const ZtPoint& p)
{
    ZtCoordSystem g;
    bodyGlobalCoordSystem(g, frame, mapping, body, true);
    // An orthogonal inverse undoes a system only while its rotation rows have unit length and
    // stand at right angles, so a body's system has to stay free of scale here.
    ZtTransformPoint(out, p, ZtOrthogonalInverse(g));
}

// Only the rotation part of the body's system is used, since a turn has no position. In row-vector
// order r applies first and the inverse then carries the result into the body's space.
void ZagAnim::bodyRotationToLocal(ZtMatrix3& out, const ZaFrame* frame, const ZaMapping* mapping,
                                  const ZagBody* body, const ZtMatrix3& r)
{
    ZtCoordSystem g;
    bodyGlobalCoordSystem(g, frame, mapping, body, true);
    ZtMatrix3 rotation;
    g.getRotation(rotation);
    ZtMatrix3 inverse;
    inverse.setOrthogonalInverse(rotation);
    out.setProduct(r, inverse);
}

// Shared by the current-frame queries below. Without a motion it answers with the body's unposed
// system and succeeds. With a motion but no usable frame it fails and leaves out unset.
bool ZagAnim::currentBodySystem(ZtCoordSystem& out, const ZagBody* body) const
{
    if (!hasMotion()) {
        ZagBody::globalCoordSystem(out, body);
        return true;
    }
    const ZaFrame* current = frame(false);
    if (!current)
        return false;
    bodyGlobalCoordSystem(out, current, mapping_, body, true);
    return true;
}

// When ok comes back false, out still holds what the caller had in it, so ok has to be tested
// first.
void ZagAnim::bodyToGlobalAtCurrentFrame(ZtPoint& out, const ZagBody* body, const ZtPoint& p, bool& ok) const
{
    ZtCoordSystem g;
    ok = currentBodySystem(g, body);
    if (ok)
        ZtTransformPoint(out, p, g);
}

void ZagAnim::bodyToLocalAtCurrentFrame(ZtPoint& out, const ZagBody* body, const ZtPoint& p, bool& ok) const
{
    ZtCoordSystem g;
    ok = currentBodySystem(g, body);
    if (ok)
        ZtTransformPoint(out, p, ZtOrthogonalInverse(g));
}

void ZagAnim::bodyRotationToLocalAtCurrentFrame(ZtMatrix3& out, const ZagBody* body, const ZtMatrix3& r,
                                                bool& ok) const
{
    ZtCoordSystem g;
    ok = currentBodySystem(g, body);
    // Returning here keeps the caller's matrix unchanged.
    if (!ok)
        return;
    ZtMatrix3 rotation;
    g.getRotation(rotation);
    ZtMatrix3 inverse;
    inverse.setOrthogonalInverse(rotation);
    out.setProduct(r, inverse);
}

// Falls back to the body's unposed system when model, mapping or motion is absent, and has no flag
// to tell the caller so.
void ZagAnim::bodyToLocalAtFrame(ZtPoint& out, const ZagBody* body, const ZtPoint& p, int frameNumber) const
{
    if (model_ && mapping_ && hasMotion()) {
        bodyToLocal(out, motion()->findFrame(frameNumber), mapping_, body, p);
        return;
    }
    ZagBody::toLocal(out, body, p);
}

// Turns a missing frame into the identity, which a caller cannot tell apart from a body that
// really lies there.
void ZagAnim::bodyCoordSystemAtCurrentFrame(ZtCoordSystem& out, const ZagBody* body) const
{
    if (!currentBodySystem(out, body))
        out.setIdentity();
}

void ZagAnim::bodyCoordSystemAtCurrentFrame(ZtCoordSystem& out, int bodyId) const
{
    const ZagBody* body = model_ ? model_->body(bodyId) : nullptr;
    if (!body) {
        out.setIdentity();
        return;
    }
    bodyCoordSystemAtCurrentFrame(out, body);
}

// The withOwnMotion choice matters only with a motion; without one the result is the body's
// unposed system either way.
void ZagAnim::bodyCoordSystemAt(ZtCoordSystem& out, const ZagBody* body, int frameNumber, bool withOwnMotion) const
{
    if (!hasMotion()) {
        ZagBody::globalCoordSystem(out, body);
        return;
    }
    bodyGlobalCoordSystem(out, motionFrame(frameNumber), mapping_, body, withOwnMotion);
}

// An unknown body or a missing frame gives the identity, while a missing mapping or motion gives
// the unposed system. The motion argument only changes where the frame is looked up: the mapping
// stays this animation's, and without a motion of its own the argument is not consulted.
void ZagAnim::bodyCoordSystemInFrame(ZtCoordSystem& out, int bodyId, int frameNumber, const ZaMotion* motion) const
{
    const ZagBody* body = model_ ? model_->body(bodyId) : nullptr;
    if (!body) {
        out.setIdentity();
        return;
    }
    if (!mapping_ || !hasMotion()) {
        ZagBody::globalCoordSystem(out, body);
        return;
    }
    const ZaFrame* f = motion ? motion->findFrame(frameNumber) : motionFrame(frameNumber);
    if (!f) {
        out.setIdentity();
        return;
    }
    bodyGlobalCoordSystem(out, f, mapping_, body, true);
}

// Between animations

void ZagAnim::attachmentTransform(ZtCoordSystem& out, int frame, const ZaMotion* motion) const
{
    // Both links are needed. A child with a parent but no parent body sits directly in the
    // parent's space, hence the identity.
    if (!parent || !parentBody) {
        out.setIdentity();
        return;
    }
    // The offset turns this animation's frame number into the parent's: frame 10 with offset 5
    // poses the parent's body at frame 15.
    parent->bodyCoordSystemInFrame(out, parentBody->id(), frame + frameOffset, motion);
}

void ZagAnim::attachmentTransformAtCurrentFrame(ZtCoordSystem& out) const
{
    attachmentTransform(out, currentFrame(), nullptr);
}

// Despite the name this climbs one level only: the placement applies first, then the parent's
// body, which gives the space of the parent. The descendant methods chain the levels.
void ZagAnim::worldPlacement(ZtCoordSystem& out, int frame, const ZaMotion* motion) const
{
    ZtCoordSystem attachment;
    attachmentTransform(attachment, frame, motion);
    out.setProduct(placement, attachment);
}

void ZagAnim::worldPlacementAtCurrentFrame(ZtCoordSystem& out) const
{
    ZtCoordSystem attachment;
    attachmentTransformAtCurrentFrame(attachment);
    out.setProduct(placement, attachment);
}

// Unlike attachmentTransformAtCurrentFrame, this poses the parent at the parent's own current
// frame, so frameOffset plays no part and the fallback rules of frameAt apply.
void ZagAnim::attachmentCoordSystem(ZtCoordSystem& out) const
{
    if (!parent || !parentBody) {
        out.setIdentity();
        return;
    }
    parent->bodyCoordSystemAtCurrentFrame(out, parentBody);
}

void ZagAnim::currentWorldPlacement(ZtCoordSystem& out) const
{
    ZtCoordSystem attachment;
    attachmentCoordSystem(attachment);
    out.setProduct(placement, attachment);
}

// Climbs from d until it meets this animation and appends one level at a time, so the placement of
// d applies first. When d is this animation, the result is the identity. When d is not below it,
// the climb goes on to the top of d's tree.
void ZagAnim::descendantTransform(ZtCoordSystem& out, const ZagAnim* d, int frame, const ZaMotion* motion) const
{
    out.setIdentity();
    int f = frame;
    for (const ZagAnim* level = d; level && level != this; level = level->parent) {
        ZtCoordSystem m;
        level->worldPlacement(m, f, motion);
        out.setProduct(out, m);
        // Added after the level is used, to give the number in its parent's terms. From frame 10
        // with offsets 5 and then -2, the first level runs at 10 and the second at 15, which looks
        // up 13 in its own parent.
        f += level->frameOffset;
    }
}

// Each level starts from its own current frame number, where descendantTransform carries one
// number up through the offsets.
void ZagAnim::descendantTransformAtCurrentFrames(ZtCoordSystem& out, const ZagAnim* d) const
{
    out.setIdentity();
    for (const ZagAnim* level = d; level && level != this; level = level->parent) {
        ZtCoordSystem m;
        level->worldPlacementAtCurrentFrame(m);
        out.setProduct(out, m);
    }
}

// Here each parent is posed at its own current frame, through currentWorldPlacement, and no offset
// is used.
void ZagAnim::currentDescendantTransform(ZtCoordSystem& out, const ZagAnim* d) const
{
    out.setIdentity();
    for (const ZagAnim* level = d; level && level != this; level = level->parent) {
        ZtCoordSystem m;
        level->currentWorldPlacement(m);
        out.setProduct(out, m);
    }
}

// This animation serves as the common ancestor, so both arguments should be it or lie below it.
void ZagAnim::transformBetween(ZtCoordSystem& out, const ZagAnim* from, const ZagAnim* to) const
{
    ZtCoordSystem a, b;
    descendantTransformAtCurrentFrames(a, from);
    descendantTransformAtCurrentFrames(b, to);
    out.setProduct(a, ZtOrthogonalInverse(b));
}

void ZagAnim::descendantPoint(ZtPoint& out, const ZagAnim* d, const ZtPoint& p, int frame,
                              const ZaMotion* motion) const
{
    ZtCoordSystem t;
    descendantTransform(t, d, frame, motion);
    ZtTransformPoint(out, p, t);
}

void ZagAnim::pointInDescendant(ZtPoint& out, const ZagAnim* d, const ZtPoint& p, int frame,
                                const ZaMotion* motion) const
{
    ZtCoordSystem t;
    descendantTransform(t, d, frame, motion);
    ZtTransformPoint(out, p, ZtOrthogonalInverse(t));
}

void ZagAnim::descendantPointAtCurrentFrames(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const
{
    ZtCoordSystem t;
    descendantTransformAtCurrentFrames(t, d);
    ZtTransformPoint(out, p, t);
}

void ZagAnim::pointInDescendantAtCurrentFrames(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const
{
    ZtCoordSystem t;
    descendantTransformAtCurrentFrames(t, d);
    ZtTransformPoint(out, p, ZtOrthogonalInverse(t));
}

void ZagAnim::currentDescendantPoint(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const
{
    ZtCoordSystem t;
    currentDescendantTransform(t, d);
    ZtTransformPoint(out, p, t);
}

void ZagAnim::currentPointInDescendant(ZtPoint& out, const ZagAnim* d, const ZtPoint& p) const
{
    ZtCoordSystem t;
    currentDescendantTransform(t, d);
    ZtTransformPoint(out, p, ZtOrthogonalInverse(t));
}

// The frame number chooses only the pose of the body inside d. The placements from d upwards come
// from the current frames of their levels.
void ZagAnim::descendantBodyCoordSystem(ZtCoordSystem& out, int frame, const ZagAnim* d, const ZagBody* body) const
{
    // The motion and mapping are those of d, since the body belongs to its model. Without a motion
    // the null frame leaves the bodies unposed.
    bodyGlobalCoordSystem(out, d->hasMotion() ? d->motionFrame(frame) : nullptr, d->mapping_, body, true);
    for (const ZagAnim* level = d; level && level != this; level = level->parent) {
        ZtCoordSystem m;
        level->worldPlacementAtCurrentFrame(m);
        out.setProduct(out, m);
    }
}

void ZagAnim::descendantBodyCoordSystem(ZtCoordSystem& out, int frame, const ZagAnim* d, int bodyId) const
{
    const ZagBody* body = d->model_ ? d->model_->body(bodyId) : nullptr;
    // An unknown id gives the plain identity, without even the placement of d.
    if (!body) {
        out.setIdentity();
        return;
    }
    descendantBodyCoordSystem(out, frame, d, body);
}

// Positions of bodies

void ZagAnim::bodyCentreAt(ZtPoint& out, ZagBody* body, int frameNumber) const
{
    const ZtPoint c = bodyPoint(body, true);
    // Frame number -1 asks for the unposed position, which is also the answer when model, mapping
    // or motion is absent.
    if (model_ && mapping_ && hasMotion() && frameNumber != -1) {
        bodyToGlobal(out, motionFrame(frameNumber), mapping_, body, c);
        return;
    }
    ZagBody::toGlobal(out, body, c);
}

void ZagAnim::bodyCentreAtCurrentFrame(ZtPoint& out, ZagBody* body, bool& ok) const
{
    bodyToGlobalAtCurrentFrame(out, body, bodyPoint(body, true), ok);
}

// The body's own point (0, 0, 0) is carried through, so the result is the translation of its
// current system.
void ZagAnim::bodyOriginAtCurrentFrame(ZtPoint& out, ZagBody* body, bool& ok) const
{
    bodyToGlobalAtCurrentFrame(out, body, bodyPoint(body, false), ok);
}

// Ignores motion and frame and uses the body's unposed system.
void ZagAnim::bodyCentre(ZtPoint& out, ZagBody* body) const
{
    ZagBody::toGlobal(out, body, bodyPoint(body, true));
}

void ZagAnim::bodyOrigin(ZtPoint& out, ZagBody* body) const
{
    ZagBody::toGlobal(out, body, bodyPoint(body, false));
}

// Pairs the two lists by position and averages in this animation's space. With 3 animations and 2
// bodies, only the first 2 pairs are looked at.
void ZagAnim::averagePosition(bool centres, ZtPoint& out, const ZtList<ZagAnim*>& anims,
                              const ZtList<ZagBody*>& bodies, bool& ok) const
{
    const int pairs = std::min(anims.count(), bodies.count());
    // Sums in double, so that adding many floats loses little precision.
    double sum[3] = {0, 0, 0};
    int used = 0;
    for (int i = 0; i < pairs; ++i) {
        const ZagAnim* anim = *anims[i];
        ZagBody* body = *bodies[i];
        // An animation without a model, or with a mapped motion but no frame to show, has no
        // position to contribute.
        if (!anim->model_ || (anim->mapping_ && anim->hasMotion() && !anim->frame(false)))
            continue;
        ZtPoint p;
        bool found = false;
        if (centres)
            anim->bodyCentreAtCurrentFrame(p, body, found);
        else
            anim->bodyOriginAtCurrentFrame(p, body, found);
        if (!found)
            continue;
        ZtCoordSystem t;
        // Points from different animations can be averaged only after they are brought into one
        // common space.
        currentDescendantTransform(t, anim);
        const ZtPoint q = transformed(p, t);
        sum[0] += q.x;
        sum[1] += q.y;
        sum[2] += q.z;
        ++used;
    }
    // Skipped pairs do not weigh in: 3 pairs with 1 skipped are divided by 2. With none left, out
    // keeps its old value and ok is false.
    ok = used != 0;
    if (ok)
        out = ZtPoint(float(sum[0] / used), float(sum[1] / used), float(sum[2] / used));
}

void ZagAnim::averageCentre(ZtPoint& out, const ZtList<ZagAnim*>& anims, const ZtList<ZagBody*>& bodies,
                            bool& ok) const
{
    averagePosition(true, out, anims, bodies, ok);
}

// A body whose map has translation and rotation both locked does not count as driven. Whether a
// motion is present plays no part.
bool ZagAnim::isBodyDriven(const ZagBody* body) const
{
    const ZaUnlockedBodyMap* entry = mapping_ ? mapping_->bodyMap(body->id()) : nullptr;
    return entry && (entry->hasUnlockedTranslation() || entry->hasUnlockedRotation());
}
