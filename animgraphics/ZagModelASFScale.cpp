// The :asf-scale sections of an AMC header on a drawable model: the uniform factors of the
// root children, the body scalings the sections give over a skeleton, and the sections
// that give the factors back.
#include <cmath>
#include <set>
#include <vector>

#include "ZaAMCConstant.h"
#include "ZaScaling.h"
#include "ZagBody.h"
#include "ZagModel.h"

namespace {

// A root child of this name is never scaled by the sections nor written into them.
const char* const StrayElementBodyName = "stray_element_body";
const float FactorTolerance = 0.0001f;

bool isStray(const ZagBody& body) { return body.name() == StrayElementBodyName; }

// Factor changes in these functions go through here, so the rest coordinate system is updated
// after each stored factor.
void setFactor(ZagBody& body, float factor)
{
    body.scaleFactor = factor;
    body.updateRestCoordSystem();
}

// The children of the reference body in order, null slots skipped.
std::vector<ZagBody*> rootChildren(const ZagModel& model)
{
    std::vector<ZagBody*> out;
    if (ZagBody* root = model.body(0))
        for (int i = 0; i < root->childCount(); ++i)
            if (ZagBody* c = root->child(i))
                out.push_back(c);
    return out;
}

} // namespace

bool ZagModel::applyASFScaleFactors(const ZtList<ZaAMCASFScaleSection>& sections)
{
    const std::vector<ZagBody*> children = rootChildren(*this);
    // Parallel to children and filled before each reset to 1, so the final test compares with the
    // factors found on entry.
    std::vector<float> before;
    for (ZagBody* c : children) {
        before.push_back(c->scaleFactor);
        if (c->scaleFactor != 1.0f)
            setFactor(*c, 1.0f);
    }
    if (sections.count() > 0) {
        std::set<ZtStr> named;
        for (const ZaAMCASFScaleSection& section : sections) {
            // The negated test also skips a NaN factor, along with zero and negative ones.
            if (section.body.isNull() || !(section.factor > 0.0f))
                continue;
            for (ZagBody* c : children) {
                if (c->name() != section.body)
                    continue;
                if (!isStray(*c)) {
                    // A later section naming the same child overwrites an earlier one: factors 2
                    // then 3 leave 3.
                    setFactor(*c, section.factor);
                    named.insert(section.body);
                }
                break;
            }
        }
        for (const ZaAMCASFScaleSection& section : sections) {
            // With children a and b and the sections a 2, unnamed 3, unnamed 4, child a keeps 2
            // and b gets 3; the break leaves the 4 unread.
            if (!section.body.isNull() || !(section.factor > 0.0f))
                continue;
            for (ZagBody* c : children)
                if (!isStray(*c) && named.count(c->name()) == 0)
                    setFactor(*c, section.factor);
            break;
        }
    }
    // A child at 2 that was reset to 1 and then set to 2 again counts as unchanged.
    for (size_t i = 0; i < children.size(); ++i)
        if (std::fabs(children[i]->scaleFactor - before[i]) > FactorTolerance)
            return true;
    return false;
}

bool ZagModel::applyASFScaleScalings(const ZtList<ZaAMCASFScaleSection>& sections, const ZaASFDocument& asf)
{
    ZaScaling scaling;
    scaling.buildFromASFScale(sections, asf);
    bool changed = false;
    // Without a body id above 0 or an include there is nothing to apply, so a scaling still in
    // force from an earlier call is undone instead; with none in force the answer is false.
    if (scaling.highestBodyId() > 0 || scaling.includes.count() > 0) {
        applyScalings(scaling);
        changed = true;
    } else if (undoScaling) {
        removeScalings();
        changed = true;
    }
    scaling.clear();
    return changed;
}

void ZagModel::asfScaleSections(ZtList<ZaAMCASFScaleSection>& list) const
{
    int appended = 0;
    bool allEqual = true;
    float common = 1.0f;
    for (const ZagBody* c : rootChildren(*this)) {
        if (isStray(*c))
            continue;
        ZaAMCASFScaleSection section;
        section.factor = c->scaleFactor;
        section.body = c->name();
        list.append(section);
        // Comparing each factor exactly with the one before is enough: 2, 2, 2 collapses to one
        // unnamed section, while 2, 2, 3 keeps three named ones. A single child collapses too.
        if (appended > 0 && c->scaleFactor != common)
            allEqual = false;
        common = c->scaleFactor;
        ++appended;
    }
    if (appended > 0 && allEqual) {
        list.clear();
        ZaAMCASFScaleSection section;
        section.factor = common;
        list.append(section);
    }
}
