// The animation container and its set-up from a description of the system's own files,
// and the holder of the source documents of an animation set-up.
#include "ZaAnimation.h"

#include <memory>

#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"
#include "ZaAnimData.h"
#include "ZaCamera.h"
#include "ZaFixedVarMapping.h"
#include "ZaHTRDocument.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZaScaling.h"
#include "ZaTagList.h"
#include "ZtStatus.h"

namespace {

// Degrees to radians in single precision.
const float DegreesToRadians = 0.017453292f;
// Given as the model or mapping path, this selects the built-in camera set-up and no file is read
// for that part.
const char* const CameraPath = "[camera]";

// The documents of the own files while they load; deleted unless handed over.
struct LoadedFiles
{
    std::unique_ptr<ZaModel> model;
    std::unique_ptr<ZaFixedVarMapping> mapping;
    std::unique_ptr<ZaMotion> motion;
    std::unique_ptr<ZaScaling> scaling;
};

// A null path means the description leaves this part out; its document then stays null, which is
// not an error.
bool isSet(const ZtPath& p)
{
    return !p.path().isNull();
}

// MODEL, MAPPING, MOTION and SCALING in that order; false at the first after which an
// error is newest, an earlier one too.
bool loadOwnFiles(const ZaAnimData& d, LoadedFiles& files)
{
    if (isSet(d.model)) {
        files.model.reset(new ZaModel);
        if (d.model.path() == CameraPath)
            ZaMakeCameraModel(*files.model);
        else
            files.model->readFile(d.model.path().chars());
        if (ZtLastStatusIsError())
            return false;
    }
    if (isSet(d.mapping)) {
        if (d.mapping.path() == CameraPath) {
            ZaMapping camera;
            ZaMakeCameraMapping(camera, 5);
            files.mapping.reset(new ZaFixedVarMapping(camera));
        } else {
            files.mapping.reset(new ZaFixedVarMapping);
            files.mapping->load(d.mapping.path(), true);
        }
        if (ZtLastStatusIsError())
            return false;
    }
    if (isSet(d.motion)) {
        files.motion.reset(new ZaMotion);
        files.motion->load(d.motion.path().chars());
        if (ZtLastStatusIsError())
            return false;
    }
    if (isSet(d.scaling)) {
        files.scaling.reset(new ZaScaling);
        files.scaling->load(d.scaling.path().chars(), true);
        if (ZtLastStatusIsError())
            return false;
        // Scaling is handled last because it acts on the model read above. Without a model it is
        // still loaded and kept, but applied to nothing.
        if (files.model)
            files.model->applyScaling(*files.scaling);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ZaAnimation

ZaAnimation::ZaAnimation()
    : parentBody(nullptr), model(nullptr), mapping(nullptr), motion(nullptr), scaling(nullptr),
      translation(0.0f, 0.0f, 0.0f), rotation(0.0f, 0.0f, 0.0f), scale(1.0f, 1.0f, 1.0f), frameRate(-1.0f),
      settingFlag1(true), settingInt1(0), settingFlag2(true), settingInt2(0), settingInt3(0)
{
}

// Copies the child records recursively but shares the documents: model, mapping, motion and
// scaling point to the same objects in both animations, and parentBody to the same body. Calling
// clear() on one therefore leaves the other with dangling pointers, so just one of them may
// release the documents.
ZaAnimation::ZaAnimation(const ZaAnimation& other)
    : parentBody(other.parentBody), model(other.model), mapping(other.mapping), motion(other.motion),
      scaling(other.scaling), translation(other.translation), rotation(other.rotation), scale(other.scale),
      frameRate(other.frameRate), name(other.name), settingFlag1(other.settingFlag1),
      settingInt1(other.settingInt1), settingFlag2(other.settingFlag2), settingInt2(other.settingInt2),
      settingInt3(other.settingInt3)
{
    for (const ZaAnimation* child : other.children)
        children.append(new ZaAnimation(*child));
}

// Deletes the child records but not the documents, here or in the children. This lets setUp drop a
// temporary record whose documents live on in its copy; clear() is what frees them.
ZaAnimation::~ZaAnimation()
{
    for (ZaAnimation* child : children)
        delete child;
    children.clear();
}

// Frees the documents as well as the children. Each child is cleared before it is deleted, since
// its destructor would leave its documents behind, and the children go before the model because
// their parentBody may point into it. Placement, name and frame rate keep their values.
void ZaAnimation::clear()
{
    for (ZaAnimation* child : children) {
        child->clear();
        delete child;
    }
    children.clear();
    delete scaling;
    scaling = nullptr;
    delete motion;
    motion = nullptr;
    delete mapping;   // its variable-id set, then the mapping
    mapping = nullptr;
    delete model;
    model = nullptr;
}

void ZaAnimation::updateFrameRate()
{
    if (!motion) {
        frameRate = -1.0f;
        return;
    }
    // A motion that yields no rate leaves the earlier frameRate in place; -1 is set here just when
    // there is no motion.
    float rate = 0.0f;
    if (motion->getFrameRate(rate))
        frameRate = rate;
}

// Loads into temporary holders first, so a failure returns before this animation has been changed.
// Once the documents are handed over it can no longer fail: trouble with a sub-animation is
// reported and that child skipped or left unattached, while the parent still succeeds.
bool ZaAnimation::setUp(const ZaAnimData& d, bool withChildren, int passThrough, ZaAnimationSetUpCallback callback,
                        void* user)
{
    LoadedFiles files;
    switch (d.kind) {
    case ZaAnimData::KindASF:
        ZtError("ASF type animations are not supported.");
        return false;
    case ZaAnimData::KindBVH:
        ZtError("BVH type animations are not supported.");
        return false;
    case ZaAnimData::KindHTR:
        ZtError("HTR type animations are not supported.");
        return false;
    case ZaAnimData::KindOwnFiles:
        if (!loadOwnFiles(d, files))
            return false;
        break;
    default:   // unset: nothing to load
        break;
    }

    // Ownership passes to the animation here. The model, scaling and motion pointers are
    // overwritten without deleting what they held, so the animation should be new or cleared. The
    // frame rate is read from the motion and has to follow it.
    model = files.model.release();
    setMapping(files.mapping.release());
    scaling = files.scaling.release();
    motion = files.motion.release();
    updateFrameRate();

    d.translation(translation);
    ZtPoint degrees;
    d.rotation(degrees);
    rotation = ZtPoint(degrees.x * DegreesToRadians, degrees.y * DegreesToRadians, degrees.z * DegreesToRadians);
    d.scale(scale);

    if (withChildren) {
        for (const ZaAnimData* sub : d.subAnimations) {
            std::unique_ptr<ZaAnimation> child(new ZaAnimation);
            // Remembers where the status list stands before the child loads. Turning the child's
            // error into a warning also matters to its siblings, because loadOwnFiles gives up
            // whenever the newest status is an error.
            const ZtStatusMark mark;
            if (!child->setUp(*sub, true, passThrough, callback, user)) {
                // Only an error of the child's own becomes a warning; an earlier one stands.
                if (mark.failed())
                    if (ZtStatus* newest = ZtGlobalStatus().latest())
                        newest->setWarning();
                continue;
            }
            if (!sub->parentBody.isNull()) {
                // The name is looked up in this animation's model, not the child's. If it is not
                // found the child is still added, with parentBody null.
                ZaBody* body = model ? model->findBody(sub->parentBody.chars()) : nullptr;
                if (!model)
                    ZtWarning("Animation is a child of body %s but the parent animation has no model.",
                              sub->parentBody.chars());
                else if (!body)
                    ZtWarning("Animation is a child of body %s but the parent animation has no body with that name.",
                              sub->parentBody.chars());
                else
                    child->parentBody = body;
            }
            // The copy shares the child's documents; the child record goes without them.
            children.append(new ZaAnimation(*child));
        }
    }

    // Children's callbacks run before their parent's. For a sub-animation, *this is the temporary
    // record that is copied and deleted afterwards, and its parentBody is not yet set, so a
    // callback must not keep its address; changes it makes to copied fields such as the placement
    // do carry over.
    if (callback)
        callback(*this, d, user);
    return true;
}

// Returns null on failure. The caller owns the result and needs clear() before deleting it if the
// documents are to go too.
ZaAnimation* ZaAnimation::create(const ZaAnimData& d, bool withChildren, int passThrough,
                                 ZaAnimationSetUpCallback callback, void* user)
{
    std::unique_ptr<ZaAnimation> animation(new ZaAnimation);
    if (!animation->setUp(d, withChildren, passThrough, callback, user))
        return nullptr;
    return animation.release();
}

namespace {

// The description at path with its sub-animation files; false when an error is newest
// afterwards, an earlier one too.
bool loadDescription(ZaAnimData& d, const char* path, bool withChildren)
{
    d.load(path);
    if (withChildren && !ZtLastStatusIsError()) {
        d.path = path;   // the top of the sub-animation loads, so that a cycle back to it is seen
        d.loadSubAnimations();
    }
    return !ZtLastStatusIsError();
}

}  // namespace

// The description is local to this call, so a callback must not hold on to the reference it
// receives. If the description fails to load, the animation is left unchanged.
bool ZaAnimation::setUpFromFile(ZaAnimation& animation, const char* path, bool withChildren, int passThrough,
                                ZaAnimationSetUpCallback callback, void* user)
{
    ZaAnimData d;
    if (!loadDescription(d, path, withChildren))
        return false;
    return animation.setUp(d, withChildren, passThrough, callback, user);
}

ZaAnimation* ZaAnimation::createFromFile(const char* path, bool withChildren, int passThrough,
                                         ZaAnimationSetUpCallback callback, void* user)
{
    ZaAnimData d;
    if (!loadDescription(d, path, withChildren))
        return nullptr;
    return create(d, withChildren, passThrough, callback, user);
}

// ---------------------------------------------------------------------------------------
// ZaAnimSourceData

ZaAnimSourceData::ZaAnimSourceData()
    : builtFromObjSkin(false), asfDocument(nullptr), amcHeader(nullptr), htrHeader(nullptr), htrTags(nullptr),
      bvhFrameTime(0.0f), modelDataAsRead(nullptr), mappingAsRead(nullptr), scalingAsRead(nullptr)
{
}

// Deletes the held documents and nulls the pointers, so a second call does no harm. After
// shareFrom two holders point to the same documents, and just one of them may be cleared.
void ZaAnimSourceData::clear()
{
    delete asfDocument;
    delete amcHeader;
    delete htrHeader;
    delete htrTags;
    timecodeStreams.resize(0);
    delete modelDataAsRead;
    delete mappingAsRead;
    delete scalingAsRead;
    builtFromObjSkin = false;
    asfDocument = nullptr;
    amcHeader = nullptr;
    htrHeader = nullptr;
    htrTags = nullptr;
    bvhFrameTime = 0.0f;
    modelDataAsRead = nullptr;
    mappingAsRead = nullptr;
    scalingAsRead = nullptr;
}

// Makes a separate copy of each document that is present, unlike shareFrom, so original and copy
// can be cleared independently. The caller owns the returned holder.
ZaAnimSourceData* ZaAnimSourceData::clone() const
{
    std::unique_ptr<ZaAnimSourceData> copy(new ZaAnimSourceData);
    copy->builtFromObjSkin = builtFromObjSkin;
    if (asfDocument)
        copy->asfDocument = new ZaASFDocument(*asfDocument);
    if (amcHeader) {
        copy->amcHeader = new ZaAMCHeader;
        *copy->amcHeader = *amcHeader;
    }
    copy->timecodeStreams = timecodeStreams;
    if (htrHeader)
        copy->htrHeader = new ZaHTRHeader(*htrHeader);
    if (htrTags)
        copy->htrTags = new ZaTagList(*htrTags);
    copy->bvhFrameTime = bvhFrameTime;
    if (modelDataAsRead)
        copy->modelDataAsRead = new ZaModelData(*modelDataAsRead);
    if (mappingAsRead)
        copy->mappingAsRead = new ZaMapping(*mappingAsRead);
    if (scalingAsRead) {
        copy->scalingAsRead = new ZaScaling;
        *copy->scalingAsRead = *scalingAsRead;
    }
    return copy.release();
}

// Moves the documents over: shareFrom copies the shared set, the mapping and scaling it leaves out
// are added here, and the other holder is then emptied without deleting anything. Pointers already
// held here are overwritten, not freed. The self check keeps the emptying from wiping the object's
// own contents.
void ZaAnimSourceData::takeFrom(ZaAnimSourceData& other)
{
    if (&other == this)
        return;
    shareFrom(other);
    mappingAsRead = other.mappingAsRead;
    scalingAsRead = other.scalingAsRead;

    other.builtFromObjSkin = false;
    other.asfDocument = nullptr;
    other.amcHeader = nullptr;
    other.timecodeStreams.resize(0);
    other.htrHeader = nullptr;
    other.htrTags = nullptr;
    other.bvhFrameTime = 0.0f;
    other.modelDataAsRead = nullptr;
    other.mappingAsRead = nullptr;
    other.scalingAsRead = nullptr;
}

// Copies pointers, not documents, so both holders refer to the same objects. mappingAsRead and
// scalingAsRead are left as they were in this holder; takeFrom depends on that split and sets them
// itself.
void ZaAnimSourceData::shareFrom(const ZaAnimSourceData& other)
{
    if (&other == this)
        return;
    asfDocument = other.asfDocument;
    amcHeader = other.amcHeader;
    htrHeader = other.htrHeader;
    htrTags = other.htrTags;
    modelDataAsRead = other.modelDataAsRead;
    timecodeStreams = other.timecodeStreams;
    builtFromObjSkin = other.builtFromObjSkin;
    bvhFrameTime = other.bvhFrameTime;
}
