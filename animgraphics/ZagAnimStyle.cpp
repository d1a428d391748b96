// The drawing style of an animation and of its body records, and the drawing switches.
#include "ZagAnim.h"

#include "ZagBody.h"
#include "ZagModel.h"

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
    const int flatColor = style.flatColor;
    style = s;
    if (s.noFlatColor)
        style.flatColor = flatColor;
    if (recursive)
        forEachChild(&ZagAnim::setStyle, s, true);
}

void ZagAnim::setBodyStyle(int bodyId, const ZagDrawStyle_t& s, bool withChildBodies)
{
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        record->style = s;
    if (!withChildBodies || !model_)
        return;
    ZagBody* body = model_->body(bodyId);
    if (!body)
        return;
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
    if (passB || (record && record->marked))
        return false;
    if (record && record->style.ownFlags)
        return record->style.castShadows && !record->style.wireframe;
    return style.castShadows && !style.wireframe;
}
