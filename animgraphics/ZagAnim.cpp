// The animation's construction, copying and destruction, its virtual table and the body
// marks.
#include "ZagAnim.h"

#include "ZaBodyConstant.h"
#include "ZaFixedVarMapping.h"
#include "ZagMaterial.h"

ZagDrawStyle_t ZagAnim::newAnimationStyle()
{
    ZagDrawStyle_t s;
    s.backFaceCulling = false;
    return s;
}

ZagAnim::ZagAnim()
{
    name = "Animation";
}

ZagAnim::ZagAnim(ZagModel* model, ZaFixedVarMapping* mapping, ZaMotion* motion, ZaScaling* scaling)
{
    name = "Animation";
    model_ = model;
    motion_ = motion;
    scaling_ = scaling;
    // The call is virtual, but during construction it runs ZagAnim's own setMapping, even when a
    // derived object is being built.
    setMapping(mapping);
    if (model_)
        rebuildOwnBodyData();
}

// currentFrameNumber is deliberately left to its initializer: it points at the copy's own
// ownFrameNumber, starting at 0. Copying the pointer would make both animations share one frame
// number.
ZagAnim::ZagAnim(const ZagAnim& other) : ZagDrawable(other)
{
    // Only the upward links are set; nothing here enters the copy in the parent's children.
    parent = other.parent;
    parentBody = other.parentBody;
    model_ = other.model_;
    motion_ = other.motion_;
    scaling_ = other.scaling_;
    pickable = other.pickable;
    twoSidedLighting = other.twoSidedLighting;
    placement = other.placement;
    frameFallback = other.frameFallback;
    alpha_ = other.alpha_;
    setMapping(other.mapping_);
}

ZagAnim::~ZagAnim()
{
    // Must run before children is cleared, because it recurses through that list; the child
    // pointers still in it must be valid here.
    unmarkTree();
    transparentPassDrawables.clear();
    afterModelDrawables.clear();
    children.clear();
    for (int i = 0; i < paletteMaterials.count(); ++i)
        delete paletteMaterials[i];
    paletteMaterials.resize(0);
    for (ZaBodyConstant* c : asfBodyConstants)
        delete c;
    asfBodyConstants.clear();
    for (ZaBodyConstant* c : amcBodyConstants)
        delete c;
    amcBodyConstants.clear();
    // The remaining arrays and lists go with the members; animTag becomes 0 before the
    // drawable parts are destroyed.
}

void ZagAnim::unmarkTree()
{
    for (int i = 0; i < bodyData_.count(); ++i)
        unmarkBody(bodyData_[i].bodyId);
    // Leaves allBodiesMarked false, except in an animation without records, where it becomes true.
    updateAllBodiesMarked();
    for (ZagAnim* child : children)
        if (child)
            child->unmarkTree();
}

void ZagAnim::copySettingsFrom(const ZagAnim& other)
{
    hidden = other.hidden;
    name = other.name;
    model_ = other.model_;
    motion_ = other.motion_;
    placement = other.placement;
    // The whole-style assignment below would overwrite this colour, so it is saved first. With an
    // own flatColor of 255 and a source whose noFlatColor is true, the result holds 255 but does
    // not apply it.
    const int ownFlatColor = style.flatColor;
    style = other.style;
    if (other.style.noFlatColor) {
        style.flatColor = ownFlatColor;
        style.noFlatColor = true;
    }
    *currentFrameNumber = *other.currentFrameNumber;
    labelAxes = other.labelAxes;
    axesOfMarked = other.axesOfMarked;
    depthOffset = other.depthOffset;
    passB = other.passB;
    passA = other.passA;
    frameFallback = other.frameFallback;
    ownerAnim = nullptr;
    ownerBodyId = -1;
    // The wrappers, slider maps and frame index follow the new mapping and motion.
    setMapping(other.mapping_);
    // Needs motion_ already replaced above, since the index stores positions in that motion's
    // frame array.
    indexMotionFrames();
    if (model_)
        rebuildOwnBodyData();
}

void ZagAnim::childAnimationRemoved(ZagAnim* child)
{
    // Passed up, so that the top animation hears of it.
    if (parent)
        parent->childAnimationRemoved(child);
}

// Body records and marks

ZagAnimBodyData_t* ZagAnim::bodyData(int bodyId)
{
    if (bodyId < 0 || bodyId >= bodyIndex.count())
        return nullptr;
    // Ids may have gaps: for bodies 0 and 2, bodyIndex is 0, -1, 1, so id 2 gives the record at
    // position 1 and id 1 gives null.
    const int j = bodyIndex[bodyId];
    return j >= 0 && j < bodyData_.count() ? &bodyData_[j] : nullptr;
}

const ZagAnimBodyData_t* ZagAnim::bodyData(int bodyId) const
{
    // The non-const overload only looks the record up, so casting const away modifies nothing.
    return const_cast<ZagAnim*>(this)->bodyData(bodyId);
}

void ZagAnim::markBody(int bodyId)
{
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        record->marked = true;
}

void ZagAnim::unmarkBody(int bodyId)
{
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        record->marked = false;
}

void ZagAnim::updateAllBodiesMarked()
{
    allBodiesMarked = true;
    for (int i = 0; i < bodyData_.count(); ++i)
        if (!bodyData_[i].marked) {
            allBodiesMarked = false;
            return;
        }
}
