// The drawable camera model, its recognition, the camera bodies below a pose body and the
// camera values in motion frames.
#include "ZagCamera.h"

#include <cmath>
#include <cstring>

#include "ZaCamera.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaModel.h"
#include "ZagBody.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZtStatus.h"

namespace {

const char* const PoseName = "CameraPose";

// The first match wins; callers must expect null when the model has no such material.
ZagMaterial* cameraMaterial(const ZagModel& model)
{
    ZtList<ZagMaterial*> found;
    model.findMaterials("camera", found);
    return found.count() > 0 ? *found[0] : nullptr;
}

// The body of that name exists with that id (and, when parentId is not -2, that parent).
bool hasCameraBody(const ZagModel& model, const char* name, int id, int parentId)
{
    const ZagBody* b = model.findBody(name);
    return b && b->id() == id && (parentId == -2 || b->parentId() == parentId);
}

bool checkCameraModel(const ZagModel& model, bool withImage)
{
    // With the image bodies the count only turns away small models; the tests by name and id below
    // settle the rest. Without them the model must have exactly three bodies, so a camera with
    // image bodies does not pass as a plain one.
    if (withImage ? model.bodyCount <= 2 : model.bodyCount != 3)
        return false;
    const ZagBody* pose = model.findBody(PoseName);
    // The first test proves that pose exists, and evaluation stops there if it fails, so
    // pose->id() is not reached with a null pose.
    if (!hasCameraBody(model, PoseName, 1, 0) || !hasCameraBody(model, "CameraFilmBack", 2, -2)
        || !hasCameraBody(model, "CameraFocalLength", 3, pose->id()))
        return false;
    if (withImage
        && (!hasCameraBody(model, "CameraImageOffset", 4, 1) || !hasCameraBody(model, "CameraImageScale", 5, 1)))
        return false;
    return true;
}

const ZaUnlockedTransformList* bodyMapOf(const ZagBody* body, const ZaMapping& mapping)
{
    // A null body gives a null map, so callers need no test of their own.
    return body ? mapping.bodyMap(body->id()) : nullptr;
}

}  // namespace

int ZagDefaultCameraColor()
{
    return 65284;
}

bool ZagIsDefaultCameraMapping(const ZaFixedVarMapping* mapping)
{
    return ZaIsDefaultCameraMapping(mapping);
}

bool ZagIsCameraMapping(const ZaMapping* mapping)
{
    return ZaIsCameraMapping(mapping);
}

// ---------------------------------------------------------------------------------------
// Camera model

void ZagModel::makeCameraModel()
{
    ZaModel legacy;
    ZaMakeCameraModel(legacy);
    setFromLegacyModel(legacy);
    // After a failed conversion the model's materials are left alone; callers learn of the failure
    // from the same status.
    if (ZtLastStatusIsError())
        return;
    if (ZagMaterial* m = cameraMaterial(*this)) {
        // Clearing comes first so that it cannot undo the colour and the unlit setting.
        m->clearAttributes();
        m->flatColor = static_cast<unsigned>(ZagDefaultCameraColor());
        m->lit = false;
    }
}

void ZagModel::makeCameraModelAndMapping(ZaMapping& mapping, int rotationOrder)
{
    makeCameraModel();
    // The mapping is filled only for a model that was built; on an error it stays as the caller
    // passed it.
    if (!ZtLastStatusIsError())
        ZaMakeCameraMapping(mapping, rotationOrder);
}

bool ZagModel::isCameraModel() const
{
    return checkCameraModel(*this, false);
}

bool ZagModel::isFullCameraModel() const
{
    return checkCameraModel(*this, true);
}

void ZagModel::setCameraColor(int color)
{
    // A model without a camera material is left unchanged, and cameraColor then keeps answering
    // the default.
    if (ZagMaterial* m = cameraMaterial(*this)) {
        m->flatColor = static_cast<unsigned>(color);
        m->lit = false;
    }
}

int ZagModel::cameraColor() const
{
    const ZagMaterial* m = cameraMaterial(*this);
    return m ? static_cast<int>(m->flatColor) : ZagDefaultCameraColor();
}

// ---------------------------------------------------------------------------------------
// Camera bodies

ZagBody* ZagFindChildBodyByName(const ZagBody* body, const char* name)
{
    if (!body || !name)
        return nullptr;
    for (int i = 0; i < body->childCount(); ++i) {
        ZagBody* c = body->child(i);
        // Unnamed children are passed over, since their name must not reach strcmp. The comparison
        // is exact and case-sensitive, and only direct children are looked at.
        if (c && !c->name().isNull() && std::strcmp(c->name().chars(), name) == 0)
            return c;
    }
    return nullptr;
}

// Finds the camera bodies among the children of a pose body, whose own name may have text around
// the base name. That text must appear in the same way around each child's name, which keeps
// several cameras in one model apart.
bool ZagFindCameraBodies(ZagBody* pose, bool withImage, ZagCameraBodies& out)
{
    if (!pose || pose->name().isNull())
        return false;
    const char* name = pose->name().chars();
    const char* at = std::strstr(name, PoseName);
    if (!at)
        return false;
    // A pose named LeftCameraPose2 gives the prefix Left and the suffix 2, so the film back is
    // sought as LeftCameraFilmBack2.
    const ZtStr prefix(name, static_cast<int>(at - name));
    const ZtStr suffix(at + std::strlen(PoseName));
    auto child = [&](const char* base) {
        const ZtStr full = prefix + base + suffix;
        return ZagFindChildBodyByName(pose, full.chars());
    };
    ZagBody* filmBack = child("CameraFilmBack");
    ZagBody* focalLength = child("CameraFocalLength");
    if (!filmBack || !focalLength)
        return false;
    ZagBody* imageOffset = nullptr;
    ZagBody* imageScale = nullptr;
    if (withImage) {
        imageOffset = child("CameraImageOffset");
        imageScale = child("CameraImageScale");
        if (!imageOffset || !imageScale)
            return false;
    }
    // out is written only once every required body is found, so a failed search leaves it as it
    // was. A search without image bodies sets both image pointers to null.
    out.pose = pose;
    out.filmBack = filmBack;
    out.focalLength = focalLength;
    out.imageOffset = imageOffset;
    out.imageScale = imageScale;
    return true;
}

bool ZagHasCameraBodies(ZagBody* pose)
{
    ZagCameraBodies b;
    return ZagFindCameraBodies(pose, true, b) || ZagFindCameraBodies(pose, false, b);
}

// ---------------------------------------------------------------------------------------
// Camera setters

ZagCameraSetters::ZagCameraSetters(ZagBody* pose, const ZaFixedVarMapping& mapping)
{
    ZagCameraBodies b;
    // The fuller search goes first, because the plain one also succeeds on a camera with image
    // bodies and would leave their pointers null.
    const bool full = ZagFindCameraBodies(pose, true, b);
    // With neither set of bodies the setters stay as default constructed.
    if (!full && !ZagFindCameraBodies(pose, false, b))
        return;
    const ZaFixedSysVarSet* fixed = &mapping.fixedSet;
    // Width and height come from the same body map and differ only in the last argument; the image
    // offset and scale pairs below follow the same pattern.
    filmBackWidth = ZaTransformValueSetter(bodyMapOf(b.filmBack, mapping), fixed, 1);
    filmBackHeight = ZaTransformValueSetter(bodyMapOf(b.filmBack, mapping), fixed, 2);
    focalLength = ZaTransformValueSetter(bodyMapOf(b.focalLength, mapping), fixed, 1);
    if (full) {
        imageOffsetX = ZaTransformValueSetter(bodyMapOf(b.imageOffset, mapping), fixed, 1);
        imageOffsetY = ZaTransformValueSetter(bodyMapOf(b.imageOffset, mapping), fixed, 2);
        imageScaleX = ZaTransformValueSetter(bodyMapOf(b.imageScale, mapping), fixed, 1);
        imageScaleY = ZaTransformValueSetter(bodyMapOf(b.imageScale, mapping), fixed, 2);
    }
}

bool ZagCameraSetters::readFilmBack(ZagFilmBack& out, const ZaFrame& frame) const
{
    if (!filmBackWidth.hasTransform() || !filmBackHeight.hasTransform())
        return false;
    const float w = filmBackWidth.transform().value(frame);
    const float h = filmBackHeight.transform().value(frame);
    // A zero height would divide by zero in the aspect, and a zero width is refused as well; out
    // is not touched in either case.
    if (h == 0.0f || w == 0.0f)
        return false;
    // A width of 3 and a height of 4 give a diagonal of 5 and an aspect of 0.75.
    out.diagonal = std::sqrt(w * w + h * h);
    out.aspect = w / h;
    return true;
}

bool ZagCameraSetters::readFocalLength(ZagFocalLength& out, const ZaFrame& frame) const
{
    if (!focalLength.hasTransform())
        return false;
    const float v = focalLength.transform().value(frame);
    // Zero counts as no focal length, and out keeps its old value.
    if (v == 0.0f)
        return false;
    out.value = v;
    return true;
}

bool ZagCameraSetters::readImage(ZagCameraImage& out, const ZaFrame& frame) const
{
    auto read = [&](const ZaTransformValueSetter& s, float fallback) {
        return s.hasTransform() ? s.transform().value(frame) : fallback;
    };
    // Every field is filled: a missing transform gives the neutral value, 1 for a scale and 0 for
    // an offset. The result is true if at least one value came from the frame.
    out.scaleX = read(imageScaleX, 1.0f);
    out.scaleY = read(imageScaleY, 1.0f);
    out.offsetX = read(imageOffsetX, 0.0f);
    out.offsetY = read(imageOffsetY, 0.0f);
    return imageScaleX.hasTransform() || imageScaleY.hasTransform() || imageOffsetX.hasTransform()
           || imageOffsetY.hasTransform();
}

bool ZagCameraSetters::writeFilmBack(ZaFrame& frame, const ZagFilmBack& in) const
{
    // Both transforms are required before anything is written, so the frame does not get a width
    // without its height.
    if (!filmBackWidth.hasTransform() || !filmBackHeight.hasTransform())
        return false;
    // Inverts readFilmBack: with width = aspect * height, the diagonal is height * sqrt(aspect^2 +
    // 1). A diagonal of 5 and an aspect of 0.75 give k = 1.25, width 3 and height 4. k is at least
    // 1, so the divisions below are well defined.
    const float k = std::sqrt(in.aspect * in.aspect + 1.0f);
    const float width = in.aspect * in.diagonal / k;
    const float height = in.diagonal / k;
    filmBackWidth.setValue(frame, width);
    filmBackHeight.setValue(frame, height);
    return true;
}

bool ZagCameraSetters::writeFocalLength(ZaFrame& frame, const ZagFocalLength& in) const
{
    if (!focalLength.hasTransform())
        return false;
    focalLength.setValue(frame, in.value);
    return true;
}

// Counterpart of readImage over the same four setters; unlike the other two writers it reports no
// outcome.
void ZagCameraSetters::writeImage(ZaFrame& frame, const ZagCameraImage& in) const
{
    imageOffsetX.setValue(frame, in.offsetX);
    imageOffsetY.setValue(frame, in.offsetY);
    imageScaleX.setValue(frame, in.scaleX);
    imageScaleY.setValue(frame, in.scaleY);
}
