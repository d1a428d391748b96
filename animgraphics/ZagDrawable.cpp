/*
 * Keeps a drawable's place on an animation and computes the rotation that turns it to a reference
 * body's orientation. The place is stored as owner and body id and looked up in the owner's model
 * at each use. The rotation grows by pre-multiplication: first the inverse of the hanging body's
 * world rotation, then the reference body's world rotation, then in mode 1 the inverse of its own
 * motion, so the factor added last acts first.
 */
#include "ZagDrawable.h"

#include "ZaBodyCoordSystem.h"
#include "ZaFrame.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"

void ZagDrawable::attachToBody(ZagAnim* owner, ZaGenericBody* body)
{
    ownerAnim = owner;
    ownerBodyId = body ? body->id() : -1;
}

void ZagDrawable::detach()
{
    ownerAnim = nullptr;
    ownerBodyId = -1;
}

ZagBody* ZagDrawable::attachedBody() const
{
    if (!ownerAnim || !ownerAnim->model())
        return nullptr;
    return ownerAnim->model()->body(ownerBodyId);
}

namespace {

// The rotation part of a transform: the transform with a zero translation.
ZtCoordSystem rotationPart(const ZtCoordSystem& m)
{
    ZtCoordSystem r(m);
    r.setTranslation(ZtPoint(0, 0, 0));
    return r;
}

// out := r x out (r acts first).
void preMultiply(ZtCoordSystem& out, const ZtCoordSystem& r)
{
    out.setProduct(r, out);
}

}  // namespace

void ZagDrawable::bodyTransform(ZtCoordSystem& out)
{
    out.setIdentity(1.0f);
    bool ownMotionOnly = false;   // straight to taking out the reference body's own motion
    if (ownerBodyId != -1) {
        ZagBody* a = attachedBody();
        if (a == referenceBody) {
            if (orientationMode == 2)
                return;
            // When hanging on the reference body itself, its world rotation and the inverse of it
            // would cancel, so both are skipped.
            ownMotionOnly = true;
        } else if (a) {
            ZtCoordSystem inverse;
            inverse.setOrthogonalInverse(rotationPart(a->worldCoordSystem));
            preMultiply(out, inverse);
        }
    } else if (!referenceBody && orientationMode == 2) {
        return;
    }
    if (!referenceBody)
        return;
    if (!ownMotionOnly)
        preMultiply(out, rotationPart(referenceBody->worldCoordSystem));
    if (orientationMode != 1 || !ownerAnim)
        return;
    // Without a body map, a motion or a frame, out keeps the product built so far.
    const ZtWrapperPtr<ZaWritableBodyMapWrapper> wrapper = ownerAnim->bodyMapWrapper(referenceBody->id());
    if (wrapper.isNull() || !ownerAnim->hasMotion())
        return;
    const ZaFrame* frame = ownerAnim->frame(false);
    if (!frame)
        return;
    ZtCoordSystem local;
    ZaLocalCoordSystem(local, *frame, *wrapper->bodyMap);
    ZtCoordSystem inverse;
    inverse.setOrthogonalInverse(rotationPart(local));
    preMultiply(out, inverse);
}
