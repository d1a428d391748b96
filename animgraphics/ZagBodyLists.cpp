/*
 * Flattens trees of animations and bodies into (animation, body) pairs, reshapes such lists, and
 * finds slider variables that nothing uses. Plain listing is a recursive parent-first walk, so its
 * order follows the model. Widening and grouping pass through containers keyed by pointer, so
 * their order follows addresses and can differ between runs. The slider search marks uses from two
 * sources, blend effects collected by UsedSlidersVisitor and variables driven by the mapping, and
 * then reports the mapping's sliders left unmarked.
 */
#include "ZagBodyLists.h"

#include <algorithm>
#include <map>
#include <vector>

#include "ZaFixedVarMapping.h"
#include "ZagModel.h"
#include "ZagSliderGroup.h"
#include "ZagVertex.h"

// body must not be null, since it is read without a test; the callers here filter out null
// children first.
void ZagAppendBodySubtree(ZtDArray<ZagAnimBody_t>& out, ZagAnim* anim, ZagBody* body)
{
    out.append(ZagAnimBody_t{anim, body});
    for (int i = 0; i < body->childCount(); ++i)
        if (ZagBody* child = body->child(i))
            ZagAppendBodySubtree(out, anim, child);
}

void ZagAppendAllBodies(ZtDArray<ZagAnimBody_t>& out, ZagAnim* anim, bool recursive)
{
    ZagModel* model = anim->model();
    // Starting at the children of body 0 keeps that body out of the list. An animation without a
    // model adds nothing itself, but its child animations are still visited.
    if (ZagBody* root = model ? model->body(0) : nullptr)
        for (int i = 0; i < root->childCount(); ++i)
            if (ZagBody* child = root->child(i))
                ZagAppendBodySubtree(out, anim, child);
    if (recursive)
        for (ZagAnim* child : anim->children)
            if (child)
                ZagAppendAllBodies(out, child, true);
}

std::unique_ptr<ZtDArray<ZagAnimBody_t>> ZagAllBodies(ZagAnim* anim, bool recursive)
{
    auto out = std::make_unique<ZtDArray<ZagAnimBody_t>>();
    ZagAppendAllBodies(*out, anim, recursive);
    return out;
}

void ZagExpandToDescendants(ZtDArray<ZagAnimBody_t>& out, const ZtDArray<ZagAnimBody_t>& selection)
{
    // Serves as both the result and the record of visited bodies, so duplicates in the selection
    // collapse here.
    std::set<std::pair<ZagAnim*, ZagBody*>> pairs;
    for (int i = 0; i < selection.count(); ++i)
        pairs.insert(std::make_pair(selection[i].anim, selection[i].body));
    // A subtree already entered from another selected body is not walked again.
    std::vector<ZagBody*> pending;
    // With A above B above C, and A and B selected, the pass from A finds B already in the set and
    // stops there; the pass from B then adds C.
    for (int i = 0; i < selection.count(); ++i) {
        ZagAnim* anim = selection[i].anim;
        pending.assign(1, selection[i].body);
        while (!pending.empty()) {
            ZagBody* b = pending.back();
            pending.pop_back();
            for (int c = b ? b->childCount() - 1 : -1; c >= 0; --c) {
                ZagBody* child = b->child(c);
                if (child && pairs.insert(std::make_pair(anim, child)).second)
                    pending.push_back(child);
            }
        }
    }
    // The selection is no longer read from here on, so out may be the same array.
    out.resize(0);
    out.resize(int(pairs.size()));
    int k = 0;
    for (const auto& p : pairs)
        out[k++] = ZagAnimBody_t{p.first, p.second};
}

void ZagGroupBodiesByAnimation(ZtList<ZagAnim*>& anims, ZtList<ZtDArray<ZagBody*>*>& lists,
                               const ZtDArray<ZagAnimBody_t>& pairs)
{
    std::map<ZagAnim*, std::vector<ZagBody*>> byAnim;
    for (int i = 0; i < pairs.count(); ++i)
        byAnim[pairs[i].anim].push_back(pairs[i].body);
    // anims and lists grow in step and neither is cleared, so equal indices match only if both had
    // the same length on entry.
    for (const auto& entry : byAnim) {
        anims.append(entry.first);
        std::unique_ptr<ZtDArray<ZagBody*>> bodies(new ZtDArray<ZagBody*>());
        bodies->resize(int(entry.second.size()));
        for (size_t j = 0; j < entry.second.size(); ++j)
            (*bodies)[int(j)] = entry.second[j];
        lists.append(bodies.release());
    }
}

void UsedSlidersVisitor::visit(ZagVertex& vertex)
{
    for (int i = 0; i < vertex.effects.count(); ++i) {
        const Zag_VertexEffect* effect = vertex.effects[i];
        // The type test is what makes the static_cast below valid.
        if (!effect || effect->type != Za_VertexEffect::Blend)
            continue;
        const ZagVertexBlendEffect* blend = static_cast<const ZagVertexBlendEffect*>(effect);
        if (blend->sliderGroup)
            used_->insert(std::make_pair(blend->sliderGroup, blend->sliderIndex));
    }
}

void ZagUnusedSliderVariables(ZtDArray<int>& out, const ZagAnim* anim)
{
    // Emptied before the early return, so a missing model or mapping leaves no old ids behind.
    out.resize(0);
    ZagModel* model = anim->model();
    const ZaFixedVarMapping* mapping = anim->mapping();
    if (!model || !mapping)
        return;
    const int n = mapping->numSysVars();
    // One slot more than the count lets ids 1..n index directly: n = 3 gives four flags, with slot
    // 0 unused.
    std::vector<bool> used(size_t(std::max(n, 0)) + 1, false);
    auto inRange = [n](int id) { return id >= 1 && id <= n; };

    UsedSlidersVisitor::SliderSet effects;
    UsedSlidersVisitor visitor(&effects);
    model->acceptVertexVisitor(visitor);
    for (const auto& e : effects) {
        const ZagSliderGroup* group = e.first;
        // An effect may carry an index beyond its group's names; it then marks nothing.
        if (e.second < 0 || e.second >= group->sliderNames.count())
            continue;
        const int id = mapping->sliderSysVarId(group->sliderNames[e.second], group->name.chars());
        if (inRange(id))
            used[size_t(id)] = true;
    }

    ZtDArray<int> driven;
    mapping->usedSysVarIds(driven);
    std::set<int> sliderIds;
    for (const ZaMappingSliderGroup& group : mapping->sliderGroups)
        for (const ZaMappingSlider& slider : group.sliders) {
            const int id = slider.sysVarId;
            if (!inRange(id))
                continue;
            // The binary search relies on driven being in ascending order.
            if (std::binary_search(driven.items(), driven.items() + driven.count(), id))
                used[size_t(id)] = true;
            sliderIds.insert(id);
        }
    // Walking the set gives ascending ids, each once even when several sliders share a variable.
    for (int id : sliderIds)
        if (!used[size_t(id)])
            out.append(id);
}
