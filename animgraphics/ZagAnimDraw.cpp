// The drawing passes of an animation: the model walk with its body callbacks, the
// attached drawables and children, the bone pass and the tree passes.
#include "ZagAnim.h"

#include <cmath>
#include <vector>

#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZagBody.h"
#include "ZagDrawContext.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZagPicker.h"
#include "ZgDrawable.h"
#include "ZgGL.h"
#include "ZgTexture.h"

// Mode 0 shows a selected body with a bounding box and mode 1 with a highlight material; other
// values show neither. Being static, this and the members below are shared by the animations.
int ZagAnim::highlightMode = 0;
ZagMaterial* ZagAnim::selectedHighlightMaterial = nullptr;
ZagMaterial* ZagAnim::currentHighlightMaterial = nullptr;
unsigned ZagAnim::selectedBoxColor = 0xFFFFFF;
unsigned ZagAnim::currentBoxColor = 0x00FFFF;

namespace {

// A drawable takes part unless hidden, or not pickable while picking.
bool takesPart(const ZagDrawable* d)
{
    return d && !d->hidden && (d->isPickable() || !ZagPicker::inProgress());
}

// Collected before drawing, so that a caller can tell which drawable is really the last to be
// drawn. With a visible one followed by a hidden one, the first already counts as last.
std::vector<ZagDrawable*> participants(const ZtList<ZagDrawable*>& list)
{
    std::vector<ZagDrawable*> out;
    for (ZagDrawable*& d : list)
        if (takesPart(d))
            out.push_back(d);
    return out;
}

// The data pointer is the animation itself, stored by drawAt in preDrawData, so it must be exactly
// a ZagAnim pointer for the cast to hold.
bool callPreDraw(ZagBody* body, const ZagDrawContext& context, ZtCoordSystem& pose, void* data)
{
    return static_cast<ZagAnim*>(data)->preDrawBody(body, context, pose);
}

void callPostDraw(ZagBody* body, const ZagDrawContext& context, bool hasChildren, void* data)
{
    static_cast<ZagAnim*>(data)->postDrawBody(body, context, hasChildren);
}

// The style a body is drawn with: its record's overrides over the animation's.
struct EffectiveStyle
{
    int drawMode;
    bool wireframe;
    bool deformVertices;
    bool hasFlatColor;
    int flatColor;
    ZagMaterial* material;
};

// Each group has its own switch: ownDrawMode for the draw mode, and ownFlags for wireframe and
// deformation together. The colour flag is negative, so a body with noFlatColor set still takes
// the animation's colour when the animation has one.
EffectiveStyle effectiveStyle(const ZagDrawStyle_t& anim, const ZagDrawStyle_t& own)
{
    EffectiveStyle e;
    e.drawMode = own.ownDrawMode ? own.drawMode : anim.drawMode;
    e.wireframe = own.ownFlags ? own.wireframe : anim.wireframe;
    e.deformVertices = own.ownFlags ? own.deformVertices : anim.deformVertices;
    e.hasFlatColor = !own.noFlatColor || !anim.noFlatColor;
    e.flatColor = !own.noFlatColor ? own.flatColor : anim.flatColor;
    e.material = own.overrideMaterial ? own.overrideMaterial : anim.overrideMaterial;
    return e;
}

// The body's normal look: flat colour, override material or its own materials.
void applyLook(ZagBody* body, const EffectiveStyle& e, bool usePalette, bool skipCheck)
{
    // A flat colour wins over an override material, which wins over the body's own materials. The
    // last branch also clears the override, so that one from an earlier draw does not linger.
    if (e.hasFlatColor)
        body->setFlatColor(static_cast<unsigned>(e.flatColor));
    else if (e.material)
        body->setOverrideMaterial(e.material, !usePalette, skipCheck);
    else {
        body->useMaterials();
        body->clearOverrideMaterial(skipCheck);
    }
}

const ZagAnimBodyData_t& noRecord()
{
    // One shared blank record for bodies without their own. It is const, so no caller can write
    // settings into it.
    static const ZagAnimBodyData_t record;
    return record;
}

}  // namespace

// Turns a value counted from 1 into an index from 0. With 4 frames, 2.7 gives 1, 9 gives 3 and NaN
// gives 0. The caller makes sure there is at least one frame.
int ZagAnim::textureFrameIndex(float value, int frames)
{
    // Clamped as a float first, so that a huge value or NaN never reaches the conversion.
    float v = value;
    if (!(v >= 1.0f))
        v = 1.0f;
    if (v > static_cast<float>(frames))
        v = static_cast<float>(frames);
    // The conversion cuts the fraction off, so the index changes only at whole values.
    return static_cast<int>(v) - 1;
}

// Entry points

void ZagAnim::draw(bool push)
{
    // The override material needs its display list before the body callbacks use it. The plain
    // entry points leave this step out.
    prepareOverrideMaterial();
    drawAt(placement, push, false, false, false, false);
}

// The number is written through the pointer and not put back, so the animation stays at this frame
// after the draw.
void ZagAnim::drawFrame(bool push, int frameNumber)
{
    prepareOverrideMaterial();
    *currentFrameNumber = frameNumber;
    drawAt(placement, push, false, false, false, false);
}

void ZagAnim::drawWithMatrix(const ZtCoordSystem& m, bool push)
{
    prepareOverrideMaterial();
    drawAt(m, push, false, false, false, false);
}

void ZagAnim::drawPlain(const ZtCoordSystem& m, bool push)
{
    drawAt(m, push, false, false, false, false);
}

void ZagAnim::drawPlain(bool push)
{
    drawAt(placement, push, false, false, false, false);
}

void ZagAnim::drawTransparent(const ZtCoordSystem& m, bool push)
{
    drawAt(m, push, true, false, false, false);
}

void ZagAnim::drawFramePlain(bool push, int frameNumber)
{
    *currentFrameNumber = frameNumber;
    drawAt(placement, push, false, false, false, false);
}

// The pass

void ZagAnim::drawAt(const ZtCoordSystem& m, bool push, bool transparentPass, bool passAArg, bool passBArg,
                     bool markedPass)
{
    // The entry points and tree passes come together here. These early exits lie before the first
    // push, so that the pushes and pops below stay balanced.
    if (!pickable && ZagPicker::inProgress())
        return;
    // A marked pass goes on without transparent geometry, because its bodies are chosen by their
    // mark.
    if (!markedPass && transparentPass && (!model_ || !model_->hasTransparentGeometry()))
        return;
    if (palettePending) {
        for (int i = 0; i < paletteMaterials.count(); ++i)
            if (paletteMaterials[i])
                paletteMaterials[i]->prepare();
        palettePending = false;
    }
    ZagPicker::pushDrawStack(this);
    // The offset changes the projection, so that matrix is saved and later restored after the
    // attachments, which share the offset. Matrix mode 0 has to be current again before the push
    // below, or the push would go to the wrong stack.
    if (depthOffset) {
        ZgMatrixMode(1);
        ZgPushMatrix();
        ZtCoordSystem projection;
        ZgGetMatrix(projection.data());
        ZgApplyDepthOffset(projection, 1);
        ZgLoadMatrix(projection.data());
        ZgMatrixMode(0);
    }
    if (push)
        ZgPushMatrix();
    // Without push this matrix stays applied after the return, and undoing it is the caller's
    // task.
    ZgMultMatrix(m.data());

    const bool attachedChild = hasBodyAttachedChild();
    bool bodiesVisible = true;
    // With allBodiesMarked set, the ordinary passes need the bodies only for a selected one or to
    // carry an attached child.
    if (allBodiesMarked && !markedPass)
        bodiesVisible = hasSelectedBody() || attachedChild;
    bool walk = true;
    if ((passAArg && !passA) || !bodiesVisible) {
        // Attached children are placed by the world systems of their bodies, so the walk still has
        // to run for them even when no body is shown.
        if (!attachedChild)
            walk = false;
        else
            bodiesVisible = false;   // still posed for the attached children
    }
    // A motion needs a current frame above 0 that can be found; without a motion a model is
    // enough. When this fails the bodies are left out, but the attachments below are still drawn.
    if (walk && !((motion_ && currentFrame() > 0 && frame(false)) || (model_ && !motion_)))
        walk = false;
    if (walk) {
        const ZaFrame* f = mapping_ && motion_ ? frame(false) : nullptr;
        // World systems are refreshed only if something will read them. With draw mode 2 or hidden
        // geometry, and neither bones nor attached children, the work is saved.
        if (model_ && model_->body(0) &&
            (needsBonePass(true) || attachedChild || (style.drawMode != 2 && showGeometry)))
            updateWorldCoordSystems(model_->body(0), f);
        if (bodiesVisible) {
            applySliders(f);
            // A frame is taken only when there is a mapping, so the mapping needs no test of its
            // own here.
            if (f && model_)
                for (const ZaMaterialTextureIndexMap& entry : mapping_->materialTextureIndexMaps) {
                    ZagMaterial* material = model_->material(entry.materialId);
                    // Ids count from 1, as for the sliders; an entry the frame does not cover
                    // leaves the texture as it was.
                    if (!material || entry.sysVarId < 1 || entry.sysVarId > f->count())
                        continue;
                    ZgTexture* texture = material->enabledTexture();
                    if (!texture || texture->frames.count() < 1)
                        continue;
                    material->setTextureFrame(textureFrameIndex((*f)[entry.sysVarId - 1].value,
                                                                texture->frames.count()));
                }
        }
        ZagDrawContext context;
        context.preDrawBody = callPreDraw;
        context.preDrawData = this;
        context.postDrawBody = callPostDraw;
        context.postDrawData = this;
        context.passB = passBArg;
        context.transparentPass = transparentPass;
        context.recomputeNormals = style.recomputeNormals;
        context.axesOfMarked = axesOfMarked;
        context.markedPass = markedPass;
        // The palette is passed on only when its eight materials are there; otherwise the model
        // gets null.
        context.paletteMaterials = usePalette && paletteMaterials.count() == 8 ? &paletteMaterials : nullptr;
        // Remembered because postDrawBody sets the same state again after each attached drawable.
        appliedCulling = markedPass ? true : style.backFaceCulling;
        ZgSetBackFaceCulling(appliedCulling);
        ZgSetFlatShading(flatShading != 0);
        ZgSetTwoSidedLighting(twoSidedLighting);
        // The model is drawn when the member passB and the argument agree. With the member set and
        // an ordinary pass, only attached children are drawn; with the member clear and a pass B,
        // nothing is.
        if (passB == passBArg) {
            if (bodiesVisible && model_ && model_->body(0))
                model_->draw(context);
        } else if (!passBArg)
            drawAttachedChildren();
    }

    // Attachments belong to the ordinary pass alone; drawn in the others as well, they would
    // appear several times.
    if (drawAttachments && !transparentPass && !passAArg && !passBArg) {
        ZagPicker::pushDrawStack(nullptr);
        const std::vector<ZagDrawable*> list = participants(afterModelDrawables);
        // Each drawable but the last is asked to keep the matrix for the one after it.
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->draw(i + 1 < list.size());
        ZagPicker::popDrawStack();
    }

    // Undone in the projection's own mode, and then mode 0 is set again so that the pop below
    // reaches the right stack.
    if (depthOffset) {
        ZgMatrixMode(1);
        ZgPopMatrix();
        ZgMatrixMode(0);
    }
    if (push)
        ZgPopMatrix();
    ZagPicker::popDrawStack();
}

// Called by the model for a body before its geometry: it copies the effective style into the
// body's fields and applies the frame's pose. The result tells the model whether pose was filled
// and multiplied in.
bool ZagAnim::preDrawBody(ZagBody* body, const ZagDrawContext& context, ZtCoordSystem& pose)
{
    const ZagAnimBodyData_t* found = bodyData(body->id());
    const ZagAnimBodyData_t& record = found ? *found : noRecord();
    const EffectiveStyle e = effectiveStyle(style, record.style);

    bool highlighted = false;
    // Left out while picking, where only hits count and not the look.
    if (!ZagPicker::inProgress() && record.selected) {
        if (highlightMode == 0) {
            body->showBoundingBox = true;
            body->boxColor = record.current ? currentBoxColor : selectedBoxColor;
        } else if (highlightMode == 1) {
            ZagMaterial* m = record.current ? currentHighlightMaterial : selectedHighlightMaterial;
            if (m)
                body->setOverrideMaterial(m, true, context.markedPass);
            // Keeps applyLook further down from replacing the highlight with the normal look.
            highlighted = true;
        }
    }
    body->freezeVertices = !e.deformVertices;
    body->axisSize = axisSizePercent;
    if (record.marked)
        body->marked = true;
    if (record.showAxes)
        body->axesMode = labelAxes ? 2 : 1;
    // Body 0 takes no drawing style, look, geometry or bones, yet it still gets the highlight,
    // axes and pose handled outside this block.
    if (body->id() != 0) {
        if (e.drawMode == 1)
            body->flatShading = true;
        else if (e.drawMode == 2)
            body->drawAsBox = true;
        if (e.wireframe)
            body->wireframe = true;
        if (!highlighted)
            applyLook(body, e, usePalette, context.markedPass);
        if (showGeometry)
            body->showGeometry = true;
        if (showBones)
            body->showBones = true;
        if (style.bonesPickOnly)
            body->bonesPickOnly = true;
    }
    if (mapping_ && motion_ && bodyFrameCoordSystem(pose, body, frame(false))) {
        // The matrix is not popped here. It stays applied for the body and what is drawn after it
        // in the walk.
        ZgMultMatrix(pose.data());
        return true;
    }
    return false;
}

void ZagAnim::postDrawBody(ZagBody* body, const ZagDrawContext& context, bool hasChildBodies)
{
    // Attached drawables appear in the ordinary pass only, the same rule drawAt keeps for those
    // after the model.
    if (!drawAttachments || context.passB || context.markedPass || context.transparentPass)
        return;
    ZagAnimBodyData_t* record = bodyData(body->id());
    if (!record)
        return;
    const int n = record->afterBodyDrawables.count();
    int i = 0;
    for (ZagDrawable*& d : record->afterBodyDrawables) {
        const bool last = ++i >= n;
        // The last drawable has to keep the matrix only if child bodies still need it. The count
        // includes hidden drawables, so a hidden last one just leaves the one before it with true.
        if (takesPart(d))
            d->draw(last ? hasChildBodies : true);
        // A drawable may leave other state behind, so culling, shading and lighting are set back
        // before the walk goes on.
        ZgSetBackFaceCulling(appliedCulling);
        ZgSetFlatShading(flatShading != 0);
        ZgSetTwoSidedLighting(twoSidedLighting);
    }
}

void ZagAnim::deselectBody(int bodyId)
{
    ZagAnimBodyData_t* record = bodyData(bodyId);
    if (!record)
        return;
    record->selected = false;
    record->selectionOrder = 0;
    ZagBody* body = model_ ? model_->body(bodyId) : nullptr;
    if (!body)
        return;
    // The highlight material was set on the body itself, so the normal look is put back here at
    // once and does not wait for the next draw.
    applyLook(body, effectiveStyle(style, record->style), usePalette, false);
    model_->updateDrawLists();
}

// Attached children and the bone pass

bool ZagAnim::needsBonePass(bool recursive) const
{
    // Looks at hidden flags alone, not at picking, and so may ask for a pass in which nothing
    // takes part. Besides drawBones, drawAt uses the answer to decide whether world systems are
    // needed.
    for (ZagDrawable*& d : bonePassDrawables)
        if (d && !d->hidden)
            return true;
    for (int i = 0; i < bodyData_.count(); ++i)
        for (ZagDrawable*& d : bodyData_[i].bonePassDrawables)
            if (d && !d->hidden)
                return true;
    if (style.bonesPickOnly && model_)
        return true;
    if (recursive)
        for (const ZagAnim* c : children)
            if (c->needsBonePass(true))
                return true;
    return false;
}

// Reads the world systems of the parent bodies, so they have to be up to date, as they are when
// drawAt calls this. The matrix is saved here, hence draw without its own push.
void ZagAnim::drawAttachedChildren()
{
    for (size_t i = 0; i < children.size(); ++i) {
        ZagAnim* c = children[i];
        if (c->hidden || !c->parentBody)
            continue;
        ZgPushMatrix();
        ZgMultMatrix(c->parentBody->worldCoordSystem.data());
        c->draw(false);
        ZgPopMatrix();
    }
}

void ZagAnim::drawBones(bool push)
{
    if (!needsBonePass(true))
        return;
    if (push)
        ZgPushMatrix();
    ZgMultMatrix(placement.data());
    // Children without a parent body are drawn here in this animation's space. Attached ones
    // follow below, under the body that carries them.
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->hidden && !children[i]->parentBody)
            children[i]->drawBones(true);
    for (ZagDrawable* d : participants(bonePassDrawables))
        d->draw(true);
    const ZaFrame* f = frame(false);
    // With a motion but no frame the bodies have no pose to show, so they and their attached
    // children are left out.
    if (!(motion_ && !f)) {
        // Refreshed here too, because the bone pass does not count on an earlier drawAt for the
        // same frame.
        if (model_ && model_->body(0))
            updateWorldCoordSystems(model_->body(0), f);
        const bool allBones = style.bonesPickOnly && showBones;
        const ZtDArray<ZagMaterial*>* palette =
            usePalette && paletteMaterials.count() == 8 ? &paletteMaterials : nullptr;
        for (int i = 0; i < bodyData_.count(); ++i) {
            ZagAnimBodyData_t& record = bodyData_[i];
            // Unless bones are wanted for the whole model, a body with no drawables and no
            // attached children needs no matrix work.
            if (!allBones && record.bonePassDrawables.count() == 0 && record.attachedChildren.count() == 0)
                continue;
            ZagBody* body = model_ ? model_->body(record.bodyId) : nullptr;
            ZgPushMatrix();
            // If the model has no body for the record, its drawables are drawn in the animation's
            // space.
            if (body)
                ZgMultMatrix(body->worldCoordSystem.data());
            for (ZagAnim*& c : record.attachedChildren)
                if (c)
                    c->drawBones(true);
            for (ZagDrawable* d : participants(record.bonePassDrawables))
                d->draw(true);
            // Marked bodies get no bones here. In highlight mode 1 a selected body takes the
            // highlight material in place of the style's override.
            if (body && !record.marked && allBones) {
                ZagMaterial* m = style.overrideMaterial;
                if (record.selected && highlightMode == 1)
                    m = record.current ? currentHighlightMaterial : selectedHighlightMaterial;
                body->drawBones(true, false, palette, style.drawMode == 2, style.wireframe, style.drawMode == 1, m);
            }
            ZgPopMatrix();
        }
    }
    if (push)
        ZgPopMatrix();
}

// Tree passes

namespace {

typedef void (ZagAnim::*TreePass)(bool);

// The children in the current (the animation's) space.
void drawChildren(ZagAnim& anim, TreePass pass)
{
    const size_t n = anim.children.size();
    for (size_t i = 0; i < n; ++i) {
        ZagAnim* c = anim.children[i];
        if (c->hidden)
            continue;
        // An attached child sits under its body's world system, so the matrix is saved here and
        // the child needs no push. This is why the parent's own drawAt has to come before its
        // children.
        if (c->parentBody) {
            ZgPushMatrix();
            ZgMultMatrix(c->parentBody->worldCoordSystem.data());
            (c->*pass)(false);
            ZgPopMatrix();
        } else
            (c->*pass)(i + 1 < n);
    }
}

}  // namespace

void ZagAnim::drawTreeAt(const ZtCoordSystem& m, bool push)
{
    // Switched off during the call so that the drawables after the model and bodies are left out,
    // then set back to what it was.
    const bool attachments = drawAttachments;
    drawAttachments = false;
    // Pushes whatever the argument says, because m is multiplied in again below for the children;
    // without this it would apply twice.
    drawAt(m, true, false, false, false, false);
    drawAttachments = attachments;
    if (push)
        ZgPushMatrix();
    ZgMultMatrix(m.data());
    drawChildren(*this, &ZagAnim::drawTree);
    if (push)
        ZgPopMatrix();
}

void ZagAnim::drawTree(bool push)
{
    drawTreeAt(placement, push);
}

void ZagAnim::drawTreePassA(const ZtCoordSystem& m, bool push)
{
    drawAt(m, true, false, true, false, false);
    if (push)
        ZgPushMatrix();
    ZgMultMatrix(m.data());
    // The cast picks the overload that takes only a bool, which draws the child at its own
    // placement.
    drawChildren(*this, static_cast<TreePass>(&ZagAnim::drawTreePassA));
    if (push)
        ZgPopMatrix();
}

void ZagAnim::drawTreePassA(bool push)
{
    drawTreePassA(placement, push);
}

void ZagAnim::drawTreePassB(const ZtCoordSystem& m, bool push)
{
    // Same steps as pass A, but drawAt now draws the model only if the member passB is set.
    drawAt(m, true, false, false, true, false);
    if (push)
        ZgPushMatrix();
    ZgMultMatrix(m.data());
    drawChildren(*this, static_cast<TreePass>(&ZagAnim::drawTreePassB));
    if (push)
        ZgPopMatrix();
}

void ZagAnim::drawTreePassB(bool push)
{
    drawTreePassB(placement, push);
}

void ZagAnim::drawMarkedBodies(const ZtCoordSystem& m, bool push)
{
    if (markedCount() > 0)
        drawAt(m, push, true, false, false, true);
}

void ZagAnim::drawMarkedTree(bool push)
{
    drawMarkedBodies(placement, true);
    if (push)
        ZgPushMatrix();
    ZgMultMatrix(placement.data());
    drawChildren(*this, &ZagAnim::drawMarkedTree);
    if (push)
        ZgPopMatrix();
}

// Counts hidden children too, although drawChildren skips them, so true does not promise that
// something will be drawn.
bool ZagAnim::hasTransparentContent() const
{
    if ((model_ && model_->hasTransparentGeometry()) || transparentPassDrawables.count() > 0)
        return true;
    for (const ZagAnim* c : children)
        if (c->hasTransparentContent())
            return true;
    return false;
}

void ZagAnim::drawTransparentPassDrawables()
{
    for (ZagDrawable* d : participants(transparentPassDrawables))
        d->draw(true);
}

// The model's transparent geometry comes first, then this animation's drawables, then the
// children. A branch without transparent content ends here before any matrix work.
void ZagAnim::drawTransparentTree(bool push)
{
    if (!hasTransparentContent())
        return;
    drawAt(placement, true, true, false, false, false);
    if (push)
        ZgPushMatrix();
    ZgMultMatrix(placement.data());
    drawTransparentPassDrawables();
    drawChildren(*this, &ZagAnim::drawTransparentTree);
    if (push)
        ZgPopMatrix();
}

// Tree queries, lights and display lists

bool ZagAnim::treeHasElements() const
{
    if (model_ && model_->hasElements())
        return true;
    for (const ZagAnim* c : children)
        if (c->treeHasElements())
            return true;
    return false;
}

bool ZagAnim::treeHasBones() const
{
    if (model_ && model_->hasBones())
        return true;
    for (const ZagAnim* c : children)
        if (c->treeHasBones())
            return true;
    return false;
}

bool ZagAnim::treeHasEnabledLights() const
{
    if (model_ && model_->enabledLightCount() > 0)
        return true;
    for (const ZagAnim* c : children)
        if (c->treeHasEnabledLights())
            return true;
    return false;
}

void ZagAnim::enableTreeLights()
{
    if (model_)
        model_->enableLights();
    for (ZagAnim* c : children)
        c->enableTreeLights();
}

void ZagAnim::prepareOverrideMaterial()
{
    // A displayList below 1 means that the material has not been prepared yet.
    if (style.overrideMaterial && style.overrideMaterial->displayList < 1)
        style.overrideMaterial->prepare();
}

// Does the preparation for a whole model, and for the tree when recursive, ahead of drawing.
// Shared materials are met several times, so the check skips those that already have a list; the
// palette is prepared on each call.
void ZagAnim::prepareMaterials(bool recursive)
{
    if (model_)
        model_->prepareMaterials();
    auto prepare = [](ZagMaterial* m) {
        if (m && m->displayList < 1)
            m->prepare();
    };
    prepare(selectedHighlightMaterial);
    prepare(currentHighlightMaterial);
    prepare(style.overrideMaterial);
    for (int i = 0; i < bodyData_.count(); ++i)
        prepare(bodyData_[i].style.overrideMaterial);
    for (int i = 0; i < paletteMaterials.count(); ++i)
        if (paletteMaterials[i])
            paletteMaterials[i]->prepare();
    if (recursive)
        for (ZagAnim* c : children)
            c->prepareMaterials(true);
}

// The counterpart of prepareMaterials. The highlight materials are static, so releasing them takes
// their lists from other animations as well. Afterwards draw prepares only the style's override
// material again; the rest need prepareMaterials.
void ZagAnim::deleteDisplayLists(bool recursive)
{
    if (model_)
        model_->deleteDisplayLists();
    auto release = [](ZagMaterial* m) {
        if (m && m->displayList > 0)
            m->deleteDisplayList();
    };
    release(selectedHighlightMaterial);
    release(currentHighlightMaterial);
    release(style.overrideMaterial);
    for (int i = 0; i < bodyData_.count(); ++i)
        release(bodyData_[i].style.overrideMaterial);
    for (int i = 0; i < paletteMaterials.count(); ++i)
        if (paletteMaterials[i])
            paletteMaterials[i]->deleteDisplayList();
    if (recursive)
        for (ZagAnim* c : children)
            c->deleteDisplayLists(true);
}
