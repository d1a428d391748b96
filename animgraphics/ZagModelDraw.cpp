// Drawing of the drawable model: the body-tree walk, lights, display lists of the
// materials, alpha overrides and override materials.
#include "ZagBody.h"
#include "ZagDrawContext.h"
#include "ZagLight.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZtStatus.h"

// The walk starts at the body in slot 0, which must exist, and drawTree takes it from there. This
// method itself sets up neither lights nor material display lists; enableLightsAndPrepare does
// both as a separate step.
void ZagModel::draw(ZagDrawContext& context)
{
    bodies[0]->drawTree(context, true);
}

void ZagModel::drawDefault()
{
    ZagDrawContext context;
    draw(context);
}

void ZagModel::enableLights()
{
    int index = 0;
    for (ZagLight* light : lights) {
        if (!light->on)
            continue;
        // Indices 0 to 6 are handed out, so at most seven lights are applied; one more that is on
        // gives the warning and ends the loop. A light that is off uses up no index: on, off, on
        // yields 0 and 1.
        if (index == 7) {
            ZtWarning("Too many lights are on.  Ignoring extra lights.");
            return;
        }
        light->apply(index++);
    }
}

// The count is not capped, so it can exceed the number of lights enableLights applies.
int ZagModel::enabledLightCount() const
{
    int n = 0;
    for (ZagLight* light : lights)
        if (light->on)
            ++n;
    return n;
}

void ZagModel::enableLightsAndPrepare()
{
    enableLights();
    prepareMaterials();
}

void ZagModel::prepareMaterials()
{
    for (int i = 0; i < axisMaterials.count(); ++i)
        if (axisMaterials[i])
            axisMaterials[i]->prepare();
    // Unlike the axis materials, which are prepared on each call, a model material is prepared
    // only while its displayList is 0.
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->displayList == 0)
            materials[i]->prepare();
}

void ZagModel::deleteDisplayLists()
{
    for (int i = 0; i < axisMaterials.count(); ++i)
        if (axisMaterials[i])
            axisMaterials[i]->deleteDisplayList();
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->displayList > 0)
            materials[i]->deleteDisplayList();
}

// The loop does not stop at the first change, because the override has to reach the remaining
// materials too.
bool ZagModel::setAlphaOverride(float alpha)
{
    bool changed = false;
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->displayList == 0 && materials[i]->setAlphaOverride(alpha))
            changed = true;
    return changed;
}

bool ZagModel::hasAlphaOverride() const
{
    // Override materials of bodies count whatever their displayList holds; the model's own
    // materials count only while theirs is 0.
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->overrideMaterial && !bodies[i]->overrideMaterial->noAlphaOverride)
            return true;
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->displayList == 0 && !materials[i]->noAlphaOverride)
            return true;
    return false;
}

bool ZagModel::clearAlphaOverrides()
{
    bool changed = false;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->overrideMaterial && bodies[i]->overrideMaterial->clearAlphaOverride())
            changed = true;
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->displayList == 0 && materials[i]->clearAlphaOverride())
            changed = true;
    return changed;
}

void ZagModel::clearOverrideMaterials()
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->clearOverrideMaterial(false);
}
