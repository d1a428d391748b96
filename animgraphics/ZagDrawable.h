// A drawable that hangs on an animation: on the animation as a whole or on one body of
// its model. It knows where it hangs and can compute the rotation that keeps the
// orientation of a chosen reference body. The drawable owns nothing it points to.
#ifndef ZAGDRAWABLE_H
#define ZAGDRAWABLE_H

#include "ZgDrawable.h"

class ZaGenericBody;
class ZagAnim;
class ZagBody;

class ZagDrawable : public ZgDrawable
{
public:
    // Detached, no reference body, orientation mode 2.
    ZagDrawable() : ownerAnim(nullptr), ownerBodyId(-1), referenceBody(nullptr), orientationMode(2) {}
    // Hidden flag, name, reference body and orientation mode of other; detached.
    ZagDrawable(const ZagDrawable& other)
        : ZgDrawable(other), ownerAnim(nullptr), ownerBodyId(-1),
          referenceBody(other.referenceBody), orientationMode(other.orientationMode) {}
    ZagDrawable& operator=(const ZagDrawable&) = delete;
    ~ZagDrawable() override {}

    virtual bool isPickable() const { return false; }
    // Hangs on owner; at the body's id, or as a whole (-1) when body is null.
    virtual void attachToBody(ZagAnim* owner, ZaGenericBody* body);
    virtual void detach();
    // The rotation (no translation) that, applied first to the drawable's coordinates in
    // the space it hangs in, gives it the orientation of the reference body.
    virtual void bodyTransform(ZtCoordSystem& out);

    void setReferenceBody(ZagBody* body) { referenceBody = body; }
    // The owner model's body at ownerBodyId; null without an owner, a model or such a body.
    ZagBody* attachedBody() const;

    ZagAnim* ownerAnim;        // not owned; null when detached
    int ownerBodyId;           // -1: on the animation as a whole, or detached
    ZagBody* referenceBody;    // not owned; null for none
    // 2: no correction while hanging on the reference body; 1: the reference body's own
    // motion rotation is taken out too; other values: neither.
    int orientationMode;
};

#endif
