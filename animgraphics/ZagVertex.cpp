/*
 * Turns model vertices into drawable ones that own polymorphic effects, deforms them, edits their
 * body weights and writes them back as model vertices. Effects are told apart by their type
 * number, which decides each static_cast, so the number and the class must agree. The owning
 * body's weight is never stored: reading code recovers it as 1 minus the other weights, and
 * writing code skips it until the model form spells it out. Weight edits go through a map from
 * body id to weight, filled from the effects and then written back over them. Two free functions
 * give a face normal and a vertex order.
 */
#include "ZagVertex.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>

#include "ZagSliderGroup.h"
#include "ZtCoordSystem.h"

namespace {

bool isFlexKind(const Za_VertexEffect* e) { return e->type == 2 || e->type == 3; }

// Any type other than 2 is read as a flex2 effect, so callers test isFlexKind first.
float flexWeight(const Za_VertexEffect* e)
{
    return e->type == 2 ? static_cast<const ZagVertexFlexEffect*>(e)->weight
                        : static_cast<const ZagVertexFlex2Effect*>(e)->weight;
}

// A null map leaves ids unchanged. With a map of 3 entries, ids 0 to 2 are looked up, and 3 or a
// negative id gives -1.
int mapBody(int id, const ZtArray<int>* bodyIdMap)
{
    if (!bodyIdMap)
        return id;
    return id >= 0 && id < bodyIdMap->count() ? (*bodyIdMap)[id] : -1;
}

}  // namespace

void ZagVertexFlexEffect::applyToVertex(ZagVertex& vertex, const ZtCoordSystem& m)
{
    const float w = weight;
    // The old position is copied because vertex.x is overwritten before y and z are computed from
    // it.
    const ZtPoint p(vertex.x, vertex.y, vertex.z);
    // Row 3 of m is the translation. Subtracting it and then taking dot products with rows 0 to 2
    // inverts m as long as those rows are orthonormal. With no rotation, translation x 10, weight
    // 0.5 and x 4, d.x is -6 and the result is 0.5 * -6 + 0.5 * 4 = -1.
    const ZtPoint d(p.x - m[3][0], p.y - m[3][1], p.z - m[3][2]);
    vertex.x = w * (d.x * m[0][0] + d.y * m[0][1] + d.z * m[0][2]) + (1.0f - w) * p.x;
    vertex.y = w * (d.x * m[1][0] + d.y * m[1][1] + d.z * m[1][2]) + (1.0f - w) * p.y;
    vertex.z = w * (d.x * m[2][0] + d.y * m[2][1] + d.z * m[2][2]) + (1.0f - w) * p.z;
}

ZagVertexBlendEffect::ZagVertexBlendEffect(const ZaVertexBlendEffect& e,
                                           const ZtDArray<ZagSliderGroup*>& groups)
    : Zag_VertexEffect(4), delta(e.vector), sliderIndex(-1), sliderGroup(nullptr)
{
    for (int i = 0; i < groups.count(); ++i) {
        ZagSliderGroup* group = groups[i];
        if (!group || !(group->name == e.sliderGroup))
            continue;
        // A group without the slider would leave an index of -1 that readers take for a
        // position; such an effect keeps no group at all.
        const int index = group->indexOf(e.sliderName);
        if (index >= 0 && index < group->sliderNames.count()) {
            sliderGroup = group;
            sliderIndex = index;
        }
        // The search ends at the first group of that name even if it lacks the slider, so a later
        // group with the same name is not tried.
        break;
    }
}

ZagVertex::ZagVertex(const ZaVertex& v, const ZtDArray<ZagSliderGroup*>& groups) : ZtPoint(v.x, v.y, v.z)
{
    for (int i = 0; i < v.effects.count(); ++i) {
        const Za_VertexEffect* e = v.effects[i];
        if (!e)
            continue;
        switch (e->type) {
        case 0: {
            const auto* m = static_cast<const ZaVertexMorphL1V2Effect*>(e);
            auto* out = new ZagVertexMorphL1V2Effect;
            out->op = m->op;
            out->vn = m->vn;
            out->lv = m->lv;
            out->uv = m->uv;
            addEffect(out);
            break;
        }
        case 1:
            addEffect(new ZagVertexBulgeEffect(*static_cast<const ZaVertexBulgeEffect*>(e)));
            break;
        case 2: {
            const float w = static_cast<const ZaVertexFlexEffect*>(e)->weight;
            if (w != 0.0f)
                addEffect(new ZagVertexFlexEffect(w));
            break;
        }
        case 3: {
            const auto* f = static_cast<const ZaVertexFlex2Effect*>(e);
            if (f->weight != 0.0f)
                addEffect(new ZagVertexFlex2Effect(f->weight, f->bodyId));
            break;
        }
        case 4:
            // The effect is added even when its group or slider was not found; toModelVertex
            // leaves it out on the way back.
            addEffect(new ZagVertexBlendEffect(*static_cast<const ZaVertexBlendEffect*>(e), groups));
            break;
        default:
            std::cout << "Unknown vertex effect\n" << std::flush;
            break;
        }
    }
}

ZagVertex::ZagVertex(const ZagVertex& other) : ZtPoint(other)
{
    normal[0] = other.normal[0];
    normal[1] = other.normal[1];
    normal[2] = other.normal[2];
    copyEffects(other);
}

ZagVertex& ZagVertex::operator=(const ZagVertex& other)
{
    // Without this test, deleteEffects would destroy the very effects that copyEffects is about to
    // clone.
    if (this == &other)
        return *this;
    ZtPoint::operator=(other);
    normal[0] = other.normal[0];
    normal[1] = other.normal[1];
    normal[2] = other.normal[2];
    deleteEffects();
    copyEffects(other);
    return *this;
}

ZagVertex::~ZagVertex() { deleteEffects(); }

// Overwrites the list without deleting, so this vertex must hold no effects on entry; assignment
// calls deleteEffects first. The entries of other must not be null, since the clone is made
// through them.
void ZagVertex::copyEffects(const ZagVertex& other)
{
    effects.resize(other.effects.count(), nullptr);
    for (int i = 0; i < other.effects.count(); ++i)
        effects[i] = other.effects[i]->cloneDrawable();
}

void ZagVertex::deleteEffects()
{
    for (int i = 0; i < effects.count(); ++i)
        delete effects[i];
    effects.resize(0);
}

bool ZagVertex::effectsValid() const
{
    for (int i = 0; i < effects.count(); ++i)
        if (!effects[i] || !effects[i]->isValid())
            return false;
    return true;
}

bool ZagVertex::hasEffect(const Zag_VertexEffect* e) const
{
    // Compares pointers, so an equal clone does not count as held.
    for (int i = 0; i < effects.count(); ++i)
        if (effects[i] == e)
            return true;
    return false;
}

float ZagVertex::flexWeightSum() const
{
    // Adds flex2 weights whatever body they name, even the owner, whereas collectFlexWeights
    // passes over those naming the owner.
    float sum = 0.0f;
    for (int i = 0; i < effects.count(); ++i)
        if (isFlexKind(effects[i]))
            sum += flexWeight(effects[i]);
    return sum;
}

void ZagVertex::addEffect(Zag_VertexEffect* e) { effects.append(e); }

void ZagVertex::removeEffect(Zag_VertexEffect* e)
{
    // An effect the vertex does not hold is left undeleted and stays with the caller. When e is
    // already last, the move below assigns it to itself harmlessly.
    for (int i = 0; i < effects.count(); ++i) {
        if (effects[i] != e)
            continue;
        const int last = effects.count() - 1;
        effects[i] = effects[last];
        effects.resize(last);
        delete e;
        return;
    }
}

void ZagVertex::applyEffects(const ZtPoint& rest, const ZtCoordSystem& transform)
{
    // Starting from rest keeps repeated calls from accumulating. Within one call, each effect
    // works on the position left by the one before it.
    x = rest.x;
    y = rest.y;
    z = rest.z;
    for (int i = 0; i < effects.count(); ++i)
        effects[i]->applyToVertex(*this, transform);
}

// Flex effects store no body id and are untouched. If the vertex already has an effect toward
// newId, both remain, and collectFlexWeights adds their weights together.
void ZagVertex::renameFlexBody(int oldId, int newId)
{
    for (int i = 0; i < effects.count(); ++i)
        if (effects[i]->type == 3) {
            auto* f = static_cast<ZagVertexFlex2Effect*>(effects[i]);
            if (f->bodyId == oldId)
                f->bodyId = newId;
        }
}

void ZagVertex::removeFlexEffectsOf(int bodyId, int parentBody)
{
    int count = effects.count();
    int i = 0;
    while (i < count) {
        Zag_VertexEffect* e = effects[i];
        const bool match = (e->type == 3 && static_cast<ZagVertexFlex2Effect*>(e)->bodyId == bodyId) ||
                           (e->type == 2 && bodyId == parentBody);
        if (!match) {
            ++i;
            continue;
        }
        // The last unchecked effect fills the gap and i stays put, so the moved effect is tested
        // next. The weight removed passes to the owner, whose share is implied.
        effects[i] = effects[count - 1];
        --count;
        delete e;
    }
    effects.resize(count);
}

void ZagVertex::clearFlexEffects()
{
    int kept = 0;
    for (int i = 0; i < effects.count(); ++i) {
        if (isFlexKind(effects[i]))
            delete effects[i];
        else
            effects[kept++] = effects[i];
    }
    effects.resize(kept);
}

// With owner 3, parent 1, a flex of 0.25 and a flex2 of 0.5 toward body 5, the map becomes 1:
// 0.25, 5: 0.5, 3: 0.25 and the result is 0.25. Entries already in the map are added to and count
// toward the remainder, except the owner's, which is replaced.
float ZagVertex::collectFlexWeights(std::map<int, float>& weights, int ownerBody, int parentBody) const
{
    for (int i = 0; i < effects.count(); ++i) {
        const Zag_VertexEffect* e = effects[i];
        if (e->type == 2) {
            weights[parentBody] += static_cast<const ZagVertexFlexEffect*>(e)->weight;
        } else if (e->type == 3) {
            const auto* f = static_cast<const ZagVertexFlex2Effect*>(e);
            if (f->bodyId != ownerBody)
                weights[f->bodyId] += f->weight;
        }
    }
    float remainder = 1.0f;
    if (!weights.empty()) {
        float others = 0.0f;
        for (const auto& entry : weights)
            if (entry.first != ownerBody)
                others += entry.second;
        remainder = 1.0f - others;
        // The test is exact: the owner goes without a new entry only when the other weights leave
        // precisely 0.
        if (remainder == 0.0f)
            return 0.0f;
    }
    weights[ownerBody] = remainder;
    return remainder;
}

void ZagVertex::setFlexWeights(const std::map<int, float>& weights, int ownerBody, int parentBody)
{
    clearFlexEffects();
    for (const auto& entry : weights) {
        if (entry.first == ownerBody)
            continue;
        if (entry.first == parentBody)
            addEffect(new ZagVertexFlexEffect(entry.second));
        else
            addEffect(new ZagVertexFlex2Effect(entry.second, entry.first));
    }
}

// The map includes the owner's remainder, so weight can move from or to the owner as well. With
// owner 3 and weights 1: 0.25, 3: 0.75, moving body 1 to 3 leaves no stored flex effect, which
// implies an owner weight of 1. Weights are read against the old parent and written against the
// new one, so an effect may change between flex and flex2 even if nothing moves.
void ZagVertex::moveFlexWeight(int fromBody, int toBody, int ownerBody, int parentBody, int newParentBody)
{
    std::map<int, float> weights;
    collectFlexWeights(weights, ownerBody, parentBody);
    auto from = weights.find(fromBody);
    if (toBody != fromBody && from != weights.end()) {
        // The weight is copied first because erase invalidates the iterator.
        const float w = from->second;
        weights.erase(from);
        weights[toBody] += w;
    }
    setFlexWeights(weights, ownerBody, newParentBody);
}

// ownerBody and parentBody are ids before mapping, while skipBody and newParentBody are compared
// with mapped ids. Mixing the two numberings would drop the wrong body or choose the wrong effect
// kind.
void ZagVertex::toModelVertex(ZaVertex& out, int ownerBody, int skipBody, int parentBody, int newParentBody,
                              const ZtArray<int>* bodyIdMap, ZtDArray<ZagSliderGroup*>& usedGroups) const
{
    out.x = x;
    out.y = y;
    out.z = z;
    float sum = 0.0f;
    for (int i = 0; i < effects.count(); ++i) {
        const Zag_VertexEffect* e = effects[i];
        if (e->type == 4) {
            const auto* b = static_cast<const ZagVertexBlendEffect*>(e);
            ZagSliderGroup* group = b->sliderGroup;
            // Without a group the slider cannot be named; such an effect is left out.
            if (!group || b->sliderIndex < 0 || b->sliderIndex >= group->sliderNames.count())
                continue;
            auto* m = new ZaVertexBlendEffect;
            m->vector = b->delta;
            m->sliderGroup = group->name;
            m->sliderName = group->sliderNames[b->sliderIndex];
            bool known = false;
            // The search keeps each group from being appended twice, also across vertices that
            // share the list.
            for (int g = 0; g < usedGroups.count() && !known; ++g)
                known = usedGroups[g] == group;
            if (!known)
                usedGroups.append(group);
            out.addEffect(m);
        } else if (isFlexKind(e)) {
            const int body = e->type == 2 ? parentBody : static_cast<const ZagVertexFlex2Effect*>(e)->bodyId;
            const float w = flexWeight(e);
            // Summed before the skip test, so a skipped body's weight is not handed to the owner.
            // With 0.25 toward a skipped body, the owner is still written with 0.75.
            if (body != ownerBody)
                sum += w;
            const int mapped = mapBody(body, bodyIdMap);
            if (mapped != skipBody)
                out.addEffect(ZagMakeModelFlexEffect(mapped, newParentBody, w));
        }
    }
    const float remainder = 1.0f - sum;
    const int owner = mapBody(ownerBody, bodyIdMap);
    // A vertex with no flex effects has a remainder of 1 and gets one effect giving the owner its
    // full weight, unless the owner is skipped.
    if (owner != skipBody && remainder != 0.0f)
        out.addEffect(ZagMakeModelFlexEffect(owner, newParentBody, remainder));
}

void ZagVertex::toModelVertices(ZtArray<ZaVertex>& out, ZagVertex* const* vertices, int ownerBody, int skipBody,
                                int parentBody, int newParentBody, const ZtArray<int>* bodyIdMap,
                                ZtDArray<ZagSliderGroup*>& usedGroups)
{
    // The size of out sets the number of vertices, so the caller sizes it beforehand and supplies
    // at least that many non-null pointers.
    for (int i = 0; i < out.count(); ++i)
        vertices[i]->toModelVertex(out[i], ownerBody, skipBody, parentBody, newParentBody, bodyIdMap, usedGroups);
}

// Both ids must use the same numbering, since their equality alone selects the kind.
Za_VertexEffect* ZagMakeModelFlexEffect(int body, int parentBody, float weight)
{
    if (body == parentBody)
        return new ZaVertexFlexEffect(weight);
    return new ZaVertexFlex2Effect(weight, body);
}

ZtPoint ZagFaceNormal(ZagVertex* const* vertices, int count)
{
    ZtPoint n;
    for (int i = 0; i < count; ++i) {
        const ZagVertex& a = *vertices[i];
        // The modulo joins the last vertex to the first. For the unit square (0,0), (1,0), (1,1),
        // (0,1) at z 0, only the third edge contributes, (1 - 0) * (1 + 1) = 2 to n.z, and scaling
        // gives (0, 0, 1). Reversing the loop flips the sign.
        const ZagVertex& b = *vertices[(i + 1) % count];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const float length = n.length();
    if (length > 0.0f)
        return ZtPoint(n.x / length, n.y / length, n.z / length);
    return ZtPoint();
}

// Coordinates must not be NaN: the comparison would then return 1 in both directions, which is no
// usable order for a tree. There is no tolerance, so positions differing in the last bit are
// distinct.
int ZagCompareVertexPositions(void* pa, void* pb)
{
    const ZagVertex& a = *static_cast<const ZagVertex*>(pa);
    const ZagVertex& b = *static_cast<const ZagVertex*>(pb);
    if (a.z != b.z)
        return a.z < b.z ? -1 : 1;
    if (a.y != b.y)
        return a.y < b.y ? -1 : 1;
    if (a.x != b.x)
        return a.x < b.x ? -1 : 1;
    return 0;
}
