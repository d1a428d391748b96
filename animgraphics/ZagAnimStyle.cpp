// The drawing style of an animation and of its body records, and the drawing switches.
#include "ZagAnim.h"

#include "ZagBody.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZtColor.h"

namespace {

// Every body of the subtree, depth first.
template <typename F>
void forBodySubtree(ZagBody* body, F f)
{
    if (!body)
        return;
    f(body);
    for (int i = 0; i < body->children.count(); ++i)
        forBodySubtree(body->children[i], f);
}

}  // namespace

void ZagAnim::setStyle(const ZagDrawStyle_t& s, bool recursive)
{
    // The struct copy below overwrites the flat colour, so it is saved first and put back when s
    // sets noFlatColor. With a flat colour of 7 here and 3 in s, the result is 7 if noFlatColor is
    // set and 3 if not.
    const int flatColor = style.flatColor;
    style = s;
    if (s.noFlatColor)
        style.flatColor = flatColor;
    // Children get the original s rather than the merged style, so under noFlatColor a child keeps
    // its own flat colour and does not inherit this animation's.
    if (recursive)
        forEachChild(&ZagAnim::setStyle, s, true);
}

// The body's own record is written first, which needs no model; the model is needed only to find
// the child bodies. Bodies without a record are passed over.
void ZagAnim::setBodyStyle(int bodyId, const ZagDrawStyle_t& s, bool withChildBodies)
{
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        record->style = s;
    if (!withChildBodies || !model_)
        return;
    ZagBody* body = model_->body(bodyId);
    if (!body)
        return;
    // Starts at the children because the body itself was handled above; forBodySubtree then covers
    // the deeper levels.
    for (int i = 0; i < body->children.count(); ++i)
        forBodySubtree(body->children[i], [&](ZagBody* b) {
            if (ZagAnimBodyData_t* record = bodyData(b->id()))
                record->style = s;
        });
}

const ZagDrawStyle_t* ZagAnim::bodyStyle(int bodyId) const
{
    const ZagAnimBodyData_t* record = bodyData(bodyId);
    return record ? &record->style : nullptr;
}

void ZagAnim::resetBodyStyles(bool recursive)
{
    for (int i = 0; i < bodyData_.count(); ++i) {
        ZagDrawStyle_t& s = bodyData_[i].style;
        // Only these three flags change. Other fields of the record's style, an override material
        // among them, keep their values.
        s.ownDrawMode = false;
        s.ownFlags = false;
        s.noFlatColor = true;
    }
    if (recursive)
        forEachChild(&ZagAnim::resetBodyStyles, true);
}

void ZagAnim::setDrawMode(int mode, bool recursive)
{
    style.drawMode = mode;
    if (recursive)
        forEachChild(&ZagAnim::setDrawMode, mode, true);
}

void ZagAnim::setWireframe(bool on, bool recursive)
{
    style.wireframe = on;
    if (recursive)
        forEachChild(&ZagAnim::setWireframe, on, true);
}

void ZagAnim::setDeformVertices(bool on, bool recursive)
{
    style.deformVertices = on;
    // Switching off also restores the vertices of the model's bodies, over the full range of
    // effectVertices, because clearing the flag alone does not touch vertices already deformed.
    // Switching on needs nothing beyond the flag.
    if (!on && model_)
        for (int i = 0; i < model_->bodies.count(); ++i)
            if (ZagBody* body = model_->bodies[i])
                body->restoreVertices(0, body->effectVertices.count());
    if (recursive)
        forEachChild(&ZagAnim::setDeformVertices, on, true);
}

void ZagAnim::setRecomputeNormals(bool on, bool recursive)
{
    style.recomputeNormals = on;
    if (recursive)
        forEachChild(&ZagAnim::setRecomputeNormals, on, true);
}

void ZagAnim::setBackFaceCulling(bool on, bool recursive)
{
    style.backFaceCulling = on;
    if (recursive)
        forEachChild(&ZagAnim::setBackFaceCulling, on, true);
}

void ZagAnim::setBonesPickOnly(bool on, bool recursive)
{
    style.bonesPickOnly = on;
    if (recursive)
        forEachChild(&ZagAnim::setBonesPickOnly, on, true);
}

void ZagAnim::setShowGeometry(bool on, bool recursive)
{
    showGeometry = on;
    if (recursive)
        forEachChild(&ZagAnim::setShowGeometry, on, true);
}

void ZagAnim::setShowBones(bool on, bool recursive)
{
    showBones = on;
    if (recursive)
        forEachChild(&ZagAnim::setShowBones, on, true);
}

// Has no recursive switch: the value goes down to the children on every call, as it does in
// setAxisSizePercent.
void ZagAnim::setAxesOfMarked(bool on)
{
    axesOfMarked = on;
    forEachChild(&ZagAnim::setAxesOfMarked, on);
}

void ZagAnim::setAxisSizePercent(float percent)
{
    axisSizePercent = percent;
    forEachChild(&ZagAnim::setAxisSizePercent, percent);
}

void ZagAnim::setFlatShading(int mode, bool recursive)
{
    flatShading = mode;
    if (recursive)
        forEachChild(&ZagAnim::setFlatShading, mode, true);
}

void ZagAnim::setTwoSidedLighting(bool on, bool recursive)
{
    twoSidedLighting = on;
    if (recursive)
        forEachChild(&ZagAnim::setTwoSidedLighting, on, true);
}

bool ZagAnim::bodyCastsShadow(int bodyId) const
{
    const ZagAnimBodyData_t* record = bodyData(bodyId);
    // These conditions come before any style: a marked body or an animation with passB set casts
    // no shadow, whatever its flags say.
    if (passB || (record && record->marked))
        return false;
    // A record with ownFlags replaces the animation's flags and is not combined with them. A body
    // with ownFlags, castShadows on and wireframe off casts a shadow even if the animation's style
    // has castShadows off.
    if (record && record->style.ownFlags)
        return record->style.castShadows && !record->style.wireframe;
    return style.castShadows && !style.wireframe;
}

// Override material and palette tint

void ZagAnim::setOverrideMaterial(ZagMaterial* m, bool recursive)
{
    // The old pointer is kept because the model's override materials need clearing only if one was
    // set before. The new material is recorded in the style and used here for the palette tint;
    // this method does not assign it to bodies.
    ZagMaterial* before = style.overrideMaterial;
    style.overrideMaterial = m;
    if (model_) {
        if (before)
            model_->clearOverrideMaterials();
        if (m) {
            // The palette takes the diffuse colour of the new material, or white if it has no such
            // attribute. The weight comes from this animation's own style, so in a recursive call
            // children may tint the same colour more or less strongly.
            const Za_MatAttr* a = m->findAttribute(Za_MatAttr::Diffuse);
            const ZtFColor white(1, 1, 1);
            const ZtFColor& c = a ? static_cast<const ZtFColor&>(*static_cast<const Za_MatRGBAttr*>(a)) : white;
            tintPalette(c, style.tintWeight);
        } else
            clearPaletteTint();
    }
    if (recursive)
        forEachChild(&ZagAnim::setOverrideMaterial, m, true);
}

void ZagAnim::tintPalette(const ZtFColor& colour, float weight)
{
    bool pending = false;
    for (int i = 0; i < paletteMaterials.count(); ++i) {
        ZagMaterial* p = paletteMaterials[i];
        if (!p)
            continue;
        // setTint stands first in the condition so that it runs for each palette material, even
        // when the display list is missing. A true result or a displayList below 1 leaves the
        // palette pending.
        if (p->setTint(colour.red, colour.green, colour.blue, weight) || p->displayList < 1)
            pending = true;
    }
    // Assigned from scratch on each call, so an empty palette, or one with nothing left to
    // prepare, ends as not pending.
    palettePending = pending;
}

void ZagAnim::clearPaletteTint()
{
    // Weight 0 stands for no tint. Going through tintPalette also brings palettePending up to
    // date.
    tintPalette(ZtFColor(0, 0, 0), 0.0f);
}

bool ZagAnim::hasPreparedPalette() const
{
    for (int i = 0; i < paletteMaterials.count(); ++i)
        if (paletteMaterials[i] && paletteMaterials[i]->displayList > 0)
            return true;
    return false;
}

// Drops references to m from the body records, the style and the model's bodies. m is only
// compared by address and not dereferenced here. The palette and the highlight materials are not
// searched.
void ZagAnim::forgetMaterial(const ZagMaterial* m, bool recursive)
{
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].style.overrideMaterial == m)
            bodyData_[i].style.overrideMaterial = nullptr;
    if (style.overrideMaterial == m)
        style.overrideMaterial = nullptr;
    if (model_)
        for (int i = 0; i < model_->bodies.count(); ++i) {
            ZagBody* b = model_->bodies[i];
            if (b && b->overrideMaterial == m)
                b->clearOverrideMaterial(false);
        }
    if (recursive)
        forEachChild(&ZagAnim::forgetMaterial, m, true);
}

// Alpha

bool ZagAnim::applyAlpha(float a, bool recursive)
{
    // Each step runs regardless of earlier results; changed only gathers whether any of them
    // reported a change, which setAlpha uses to decide on updating the draw lists. alpha_ is not
    // written here.
    bool changed = false;
    if (model_ && model_->setAlphaOverride(a))
        changed = true;
    // The two highlight materials are static members shared by all animations, so a recursive call
    // visits them again for each child.
    for (ZagMaterial* h : {selectedHighlightMaterial, currentHighlightMaterial})
        if (h && h->setAlphaOverride(a))
            changed = true;
    if (style.overrideMaterial && style.overrideMaterial->setAlphaOverride(a))
        changed = true;
    for (int i = 0; i < bodyData_.count(); ++i)
        if (ZagMaterial* o = bodyData_[i].style.overrideMaterial)
            if (o->setAlphaOverride(a))
                changed = true;
    for (int i = 0; i < paletteMaterials.count(); ++i)
        if (paletteMaterials[i] && paletteMaterials[i]->setAlphaOverride(a))
            changed = true;
    if (recursive)
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i]->applyAlpha(a, true))
                changed = true;
    return changed;
}

namespace {

// The clearing step of clearAlpha for one animation (the palette keeps its alpha).
bool clearOwnAlpha(ZagAnim& anim)
{
    bool changed = false;
    if (anim.model() && anim.model()->clearAlphaOverrides())
        changed = true;
    for (ZagMaterial* h : {ZagAnim::selectedHighlightMaterial, ZagAnim::currentHighlightMaterial})
        if (h && h->clearAlphaOverride())
            changed = true;
    if (anim.style.overrideMaterial && anim.style.overrideMaterial->clearAlphaOverride())
        changed = true;
    for (int i = 0; i < anim.bodyData_.count(); ++i)
        if (ZagMaterial* o = anim.bodyData_[i].style.overrideMaterial)
            if (o->clearAlphaOverride())
                changed = true;
    // The value -1 means that no alpha is set; reapplyAlpha tests for exactly this number, so it
    // must not be used as a real alpha.
    anim.alpha_ = -1.0f;
    return changed;
}

// alpha_ := a over the subtree.
void storeAlpha(ZagAnim& anim, float a, bool recursive)
{
    anim.alpha_ = a;
    if (recursive)
        for (ZagAnim* c : anim.children)
            storeAlpha(*c, a, true);
}

bool clearTreeAlpha(ZagAnim& anim, bool recursive)
{
    bool changed = clearOwnAlpha(anim);
    // The recursive call is the condition itself, so children are cleared even after changed has
    // become true.
    if (recursive)
        for (ZagAnim* c : anim.children)
            if (clearTreeAlpha(*c, true))
                changed = true;
    return changed;
}

}  // namespace

void ZagAnim::setAlpha(bool, bool recursive, float a)
{
    // Stored over the same range that applyAlpha covers, so that a later reapplyAlpha finds the
    // value in each animation reached. The unnamed first parameter has no effect.
    storeAlpha(*this, a, recursive);
    if (applyAlpha(a, recursive) && model_)
        model_->updateDrawLists();
}

void ZagAnim::clearAlpha(bool, bool recursive)
{
    if (clearTreeAlpha(*this, recursive) && model_)
        model_->updateDrawLists();
}

void ZagAnim::reapplyAlpha(bool recursive)
{
    // The apply step is not recursive because each animation has its own alpha_. With 0.5 here and
    // -1 in a child, this animation gets 0.5 and the child's overrides are cleared; a recursive
    // apply would push 0.5 onto the child.
    if (alpha_ != -1.0f)
        applyAlpha(alpha_, false);
    else
        clearOwnAlpha(*this);
    if (recursive)
        forEachChild(&ZagAnim::reapplyAlpha, true);
}

bool ZagAnim::hasMaterialAlphaOverride(bool recursive) const
{
    if (model_ && model_->hasAlphaOverride())
        return true;
    // A material counts as overridden when its noAlphaOverride is false. Palette materials and the
    // override materials of single bodies are not consulted.
    for (const ZagMaterial* h : {selectedHighlightMaterial, currentHighlightMaterial})
        if (h && !h->noAlphaOverride)
            return true;
    if (style.overrideMaterial && !style.overrideMaterial->noAlphaOverride)
        return true;
    if (recursive)
        for (const ZagAnim* c : children)
            if (c->hasMaterialAlphaOverride(true))
                return true;
    return false;
}
