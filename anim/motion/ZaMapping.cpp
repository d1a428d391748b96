/*
 * Holds the body maps, sliders and includes of a mapping, and renumbers, compares and merges them.
 * The list owns the body maps and keeps their order, while the index only points to them by body
 * id, so a change to one must be carried over to the other. The stored number of system variables
 * does not follow changes by itself: addBodyMap, compactSysVarIds and merge recompute it, whereas
 * removing body maps or calling renumberSysVars leaves it as it was. Refused operations report
 * through ZtError and return false or 0.
 */
#include "ZaMapping.h"

#include <algorithm>
#include <set>

#include "ZaBody.h"
#include "ZaModel.h"
#include "ZtStatus.h"

namespace {

typedef ZtList<ZaUnlockedBodyMap*> BodyMapList;

bool isBodyIdInRange(long long id)
{
    return id >= 0 && id <= ZaMaxBodyId;
}

void reportBodyId(int id)
{
    ZtError("Invalid body id %d: body ids run from 0 to %d.", id, ZaMaxBodyId);
}

// The body maps of a list, in order.
std::vector<ZaUnlockedBodyMap*> bodyMapsOf(const BodyMapList& list)
{
    // Copies only the pointers; the body maps still belong to the list. Callers can thus add to
    // the list while they walk the copy.
    std::vector<ZaUnlockedBodyMap*> out;
    for (BodyMapList::ReadRange r(list); r.begin != r.end; r.begin.next())
        out.push_back(BodyMapList::cell(r.begin));
    return out;
}

// The start value is also the result for an empty array, so calls can be chained to carry a
// maximum along.
int largest(const ZtDArray<int>& ids, int start)
{
    for (int i = 0; i < ids.count(); ++i)
        start = std::max(start, ids[i]);
    return start;
}

}  // namespace

// ---------------------------------------------------------------- life

ZaMapping::ZaMapping() : numSysVars_(0) {}

// Stores how many different ids there are, not the highest one: ids 1, 2 and 7 give 3 here, while
// updateNumSysVars would give 7.
ZaMapping::ZaMapping(const BodyMapList& list) : numSysVars_(countDistinctSysVars(list))
{
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(list))
        addBodyMapCopy(*bodyMap);
}

// Leaves the work to the assignment, which first clears; that is harmless here, as the members are
// already constructed and empty.
ZaMapping::ZaMapping(const ZaMapping& other) : numSysVars_(0)
{
    *this = other;
}

ZaMapping& ZaMapping::operator=(const ZaMapping& other)
{
    // Needed because clear() would delete the body maps about to be copied.
    if (this == &other)
        return *this;
    clear();
    // The number is taken over as stored, not recomputed, and addBodyMapCopy does not change it.
    numSysVars_ = other.numSysVars_;
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(other.bodyMaps))
        addBodyMapCopy(*bodyMap);
    sliderGroups = other.sliderGroups;
    materialTextureIndexMaps = other.materialTextureIndexMaps;
    // Each mapping deletes its own includes, so the copy needs new objects and not the same
    // pointers.
    for (ZtList<ZaMappingInclude*>::ReadRange r(other.includes); r.begin != r.end; r.begin.next())
        includes.append(new ZaMappingInclude(*ZtList<ZaMappingInclude*>::cell(r.begin)));
    return *this;
}

ZaMapping::~ZaMapping()
{
    clear();
}

void ZaMapping::clear()
{
    while (bodyMaps.count() != 0) {
        // remove() hands back the cell, which is a separate allocation holding the pointer. Both
        // the cell and the body map have to be deleted, and the pointer must be read out before
        // the cell goes.
        ZaUnlockedBodyMap** cell = static_cast<ZaUnlockedBodyMap**>(bodyMaps.remove(bodyMaps.lastNode()));
        ZaUnlockedBodyMap* bodyMap = *cell;
        delete cell;
        // Two body maps may share an id, and the index then points to just one of them, so the
        // entry is cleared only when it is this one.
        if (bodyMap->bodyId >= 0 && bodyMap->bodyId < bodyMapIndex.count() &&
            bodyMapIndex[bodyMap->bodyId] == bodyMap)
            bodyMapIndex[bodyMap->bodyId] = nullptr;
        delete bodyMap;
    }
    // The index keeps its length; only its entries become null.
    for (int i = 0; i < bodyMapIndex.count(); ++i)
        bodyMapIndex[i] = nullptr;
    sliderGroups.clear();
    numSysVars_ = 0;
    materialTextureIndexMaps.clear();
    clearIncludes();
}

void ZaMapping::clearIncludes()
{
    while (includes.count() != 0) {
        ZaMappingInclude** cell = static_cast<ZaMappingInclude**>(includes.remove(includes.lastNode()));
        delete *cell;
        delete cell;
    }
}

// ---------------------------------------------------------------- body maps

bool ZaMapping::adoptBodyMap(ZaUnlockedBodyMap* bodyMap)
{
    // Takes ownership in every case: a body map with an invalid id is deleted here, so the caller
    // must not use the pointer after false. Null gives false without a message.
    if (!bodyMap)
        return false;
    const int id = bodyMap->bodyId;
    if (!isBodyIdInRange(id)) {
        reportBodyId(id);
        delete bodyMap;
        return false;
    }
    // An id already present is not refused. The list then holds both body maps, and the index
    // leads to the newer one.
    bodyMaps.append(bodyMap);
    // The index grows just far enough, with null for the gaps: id 5 in an empty index makes 6
    // entries.
    if (id >= bodyMapIndex.count())
        bodyMapIndex.resize(id + 1, nullptr);
    bodyMapIndex[id] = bodyMap;
    return true;
}

bool ZaMapping::addBodyMapCopy(const ZaUnlockedBodyMap& bodyMap)
{
    return adoptBodyMap(new ZaUnlockedBodyMap(bodyMap));
}

// Returns the highest system variable id in use, also when the body map was refused; a refusal
// shows only in the reported error.
int ZaMapping::addBodyMap(const ZaUnlockedBodyMap& bodyMap)
{
    addBodyMapCopy(bodyMap);
    return updateNumSysVars();
}

ZaUnlockedBodyMap* ZaMapping::bodyMap(int bodyId) const
{
    return bodyId >= 0 && bodyId < bodyMapIndex.count() ? bodyMapIndex[bodyId] : nullptr;
}

namespace {

// Removes and deletes every body map of the list for which drop is true, clearing the
// index entries that point to them.
template <class Drop>
void removeBodyMaps(BodyMapList& list, ZtDArray<ZaUnlockedBodyMap*>& index, Drop drop)
{
    // Runs from the back so that a removal does not shift the positions still to be visited.
    for (int position = list.count() - 1; position >= 0; --position) {
        ZaUnlockedBodyMap* bodyMap = *list[position];
        if (!drop(*bodyMap))
            continue;
        // Deletes only the cell. The body map was read out above and is still needed for its id
        // and the index check.
        delete static_cast<ZaUnlockedBodyMap**>(list.remove(position));
        const int id = bodyMap->bodyId;
        if (id >= 0 && id < index.count() && index[id] == bodyMap)
            index[id] = nullptr;
        delete bodyMap;
    }
}

}  // namespace

// Removes every body map with this id, not just the one the index points to.
void ZaMapping::removeBodyMap(int bodyId)
{
    removeBodyMaps(bodyMaps, bodyMapIndex, [bodyId](const ZaUnlockedBodyMap& b) { return b.bodyId == bodyId; });
    if (bodyId >= 0 && bodyId < bodyMapIndex.count())
        bodyMapIndex[bodyId] = nullptr;
}

// Only rotation and translation count: a body map whose remaining content is scale or attributes
// is removed too.
void ZaMapping::removeUndrivenBodyMaps()
{
    removeBodyMaps(bodyMaps, bodyMapIndex, [](const ZaUnlockedBodyMap& b) {
        return !b.hasUnlockedRotation() && !b.hasUnlockedTranslation();
    });
}

// Nothing to move, be it the same id or no body map at from, counts as success. The body map keeps
// its place in the list; only its id and the index entries change.
bool ZaMapping::moveBodyMap(int from, int to)
{
    if (from == to || from < 0 || from >= bodyMapIndex.count() || !bodyMapIndex[from])
        return true;
    if (!isBodyIdInRange(to)) {
        reportBodyId(to);
        return false;
    }
    ZaUnlockedBodyMap* moved = bodyMapIndex[from];
    bodyMapIndex[from] = nullptr;
    moved->bodyId = to;
    if (to >= bodyMapIndex.count())
        bodyMapIndex.resize(to + 1, nullptr);
    bodyMapIndex[to] = moved;
    return true;
}

// The ids come in list order, not sorted, and an id held by two body maps appears twice.
void ZaMapping::bodyIds(ZtDArray<int>& ids) const
{
    ids.resize(0);
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps))
        ids.append(bodyMap->bodyId);
}

// ---------------------------------------------------------------- system variables

int ZaMapping::maxBodyMapSysVarId() const
{
    // Covers transforms, attributes and the three scale ids. Starting at 0 gives 0 for a mapping
    // without body maps and keeps negative ids from counting.
    int highest = 0;
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps)) {
        ZtDArray<int> ids;
        bodyMap->sysVarIds(ids);
        highest = largest(ids, highest);
        for (int i = 0; i < bodyMap->attributes.count(); ++i)
            highest = std::max(highest, bodyMap->attributes[i].sysVarId);
        highest = std::max(highest, std::max(bodyMap->scaleX, std::max(bodyMap->scaleY, bodyMap->scaleZ)));
    }
    return highest;
}

// The number is the highest id, so gaps count: ids 2 and 9 alone give 9, which a frame needs for
// id 9 to have an element. Sliders are included because they may use an id that no body map does.
int ZaMapping::updateNumSysVars()
{
    int highest = maxBodyMapSysVarId();
    for (const ZaMappingSliderGroup& group : sliderGroups)
        for (const ZaMappingSlider& slider : group.sliders)
            highest = std::max(highest, slider.sysVarId);
    numSysVars_ = highest;
    return numSysVars_;
}

void ZaMapping::usedSysVarIds(ZtDArray<int>& out) const
{
    // The set drops duplicates and sorts; compactSysVarIds relies on the ascending order when it
    // takes the last id as the highest.
    std::set<int> used;
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps)) {
        ZtDArray<int> ids;
        bodyMap->sysVarIds(ids);
        for (int i = 0; i < ids.count(); ++i)
            used.insert(ids[i]);
    }
    out.resize(static_cast<int>(used.size()));
    int i = 0;
    for (int id : used)
        out[i++] = id;
}

// Closes the gaps in the numbering. Used ids 2, 5 and 9 make a table of 9 entries that sends 2 to
// 1, 5 to 2 and 9 to 3, with 0 for the rest. The result lists the old ids in their new order, the
// form ZaFrame::selectValues takes to bring the values of a frame along.
ZtDArray<int> ZaMapping::compactSysVarIds()
{
    ZtDArray<int> used;
    usedSysVarIds(used);
    // The table covers every id in use (and every slider id), whatever the stored count.
    int size = used.count() ? std::max(0, used[used.count() - 1]) : 0;
    // The limit keeps one stray slider id from making the table huge. A slider whose id no
    // transform uses finds 0 in the table and so ends up without a system variable.
    for (const ZaMappingSliderGroup& group : sliderGroups)
        for (const ZaMappingSlider& slider : group.sliders)
            size = std::max(size, std::min(slider.sysVarId, ZaMaxSysVarId));
    ZtDArray<int> table;
    table.resize(size, 0);
    for (int i = 0; i < used.count(); ++i)
        if (used[i] >= 1 && used[i] <= size)
            table[used[i] - 1] = i + 1;
    renumberSysVars(table);
    // Has to follow the renumbering, as it reads the new ids.
    updateNumSysVars();
    return used;
}

// Entry i of the table is the new id for old id i + 1. Slider ids outside the table stay as they
// are. The stored number of system variables is not updated here.
void ZaMapping::renumberSysVars(const ZtArray<int>& table)
{
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps))
        bodyMap->renumberSysVars(table);
    for (ZaMappingSliderGroup& group : sliderGroups)
        for (ZaMappingSlider& slider : group.sliders)
            if (slider.sysVarId >= 1 && slider.sysVarId <= table.count())
                slider.sysVarId = table[slider.sysVarId - 1];
}

// Counts each id once, however many transforms use it.
int ZaMapping::countDistinctSysVars(const BodyMapList& list)
{
    std::set<int> seen;
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(list)) {
        ZtDArray<int> ids;
        bodyMap->sysVarIds(ids);
        for (int i = 0; i < ids.count(); ++i)
            seen.insert(ids[i]);
    }
    return static_cast<int>(seen.size());
}

void ZaMapping::bodiesUsingSysVar(ZtDArray<int>& out, int id) const
{
    out.resize(0);
    // Id 0 stands for no system variable, so it must not match; out is already empty at this
    // point.
    if (id == 0)
        return;
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps))
        if (bodyMap->usesSysVar(id))
            out.append(bodyMap->bodyId);
}

// Appends to out without emptying it first, unlike bodiesUsingSysVar. The pointers lead into this
// mapping's body maps and hold only as long as those do.
void ZaMapping::transformsUsingSysVar(ZtList<ZaUnlockedTransform*>& out, int id) const
{
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps))
        for (int i = 0; i < bodyMap->count(); ++i)
            if ((*bodyMap)[i]->usesSysVar(id))
                out.append((*bodyMap)[i]);
}

bool ZaMapping::sharesSysVar(const ZaUnlockedTransform* transform) const
{
    if (!transform)
        return false;
    const ZtDArray<int> ids = transform->sysVarIds();
    for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps))
        for (int i = 0; i < bodyMap->count(); ++i) {
            const ZaUnlockedTransform* other = (*bodyMap)[i];
            // The transform is recognised by its address, so an equal copy of it would count as
            // another transform.
            if (other == transform)
                continue;
            for (int k = 0; k < ids.count(); ++k)
                if (other->usesSysVar(ids[k]))
                    return true;
        }
    return false;
}

void ZaMapping::bodiesSharingSysVars(ZtDArray<int>& out, const ZaUnlockedTransform* transform) const
{
    out.resize(0);
    if (!transform)
        return;
    const ZtDArray<int> ids = transform->sysVarIds();
    // The set lists each body once and in ascending order. The transform's own body is among them
    // when another of its transforms uses one of the ids.
    std::set<int> bodies;
    for (int k = 0; k < ids.count(); ++k)
        for (ZaUnlockedBodyMap* bodyMap : bodyMapsOf(bodyMaps))
            for (int i = 0; i < bodyMap->count(); ++i)
                if ((*bodyMap)[i] != transform && (*bodyMap)[i]->usesSysVar(ids[k]))
                    bodies.insert(bodyMap->bodyId);
    for (int id : bodies)
        out.append(id);
}

// ---------------------------------------------------------------- sliders, includes

const ZaMappingSliderGroup* ZaMapping::findSliderGroup(const ZtStr& name) const
{
    // With two groups of the same name, the first is found.
    for (const ZaMappingSliderGroup& group : sliderGroups)
        if (group.name == name)
            return &group;
    return nullptr;
}

ZaMappingSliderGroup* ZaMapping::findSliderGroup(const ZtStr& name)
{
    // Shares the search of the const version. Casting const away is allowed because this object is
    // not const here.
    return const_cast<ZaMappingSliderGroup*>(static_cast<const ZaMapping*>(this)->findSliderGroup(name));
}

int ZaMapping::sliderSysVarId(const ZtStr& slider, const char* group) const
{
    // The search goes on after a group that lacks the slider, so a later group of the same name
    // can still supply it. The result 0 means not found.
    for (const ZaMappingSliderGroup& g : sliderGroups) {
        if (!(g.name == group))
            continue;
        for (const ZaMappingSlider& s : g.sliders)
            if (s.name == slider)
                return s.sysVarId;
    }
    return 0;
}

void ZaMapping::removeSliderGroup(const ZtStr& name)
{
    // remove_if only moves the groups to keep to the front; erase then drops the rest. All groups
    // of that name go, and an unknown name changes nothing.
    sliderGroups.erase(std::remove_if(sliderGroups.begin(), sliderGroups.end(),
                                      [&](const ZaMappingSliderGroup& g) { return g.name == name; }),
                       sliderGroups.end());
}

// Only notes the include with its offsets; nothing is read or merged here. The list owns the
// object until clearIncludes deletes it.
void ZaMapping::addInclude(const ZtStr& fileName, int bodyIdOffset, int sysVarIdOffset)
{
    ZaMappingInclude* include = new ZaMappingInclude;
    include->fileName = fileName;
    include->bodyIdOffset = bodyIdOffset;
    include->sysVarIdOffset = sysVarIdOffset;
    includes.append(include);
}

// ---------------------------------------------------------------- comparison

namespace {

// Every body map of a equals each body map of b with its id and has at least one, and
// every body map of b was so matched.
bool bodyMapsMatch(const BodyMapList& a, const BodyMapList& b)
{
    // The order of the body maps does not matter. The flags are needed because equal counts do not
    // prove a match: ids 1 and 1 against 1 and 2 can pass the loop, and only the unflagged 2 shows
    // the difference.
    const std::vector<ZaUnlockedBodyMap*> mine = bodyMapsOf(a);
    const std::vector<ZaUnlockedBodyMap*> theirs = bodyMapsOf(b);
    std::vector<bool> flagged(theirs.size(), false);
    for (const ZaUnlockedBodyMap* x : mine) {
        bool found = false;
        for (size_t j = 0; j < theirs.size(); ++j) {
            if (theirs[j]->bodyId != x->bodyId)
                continue;
            if (*theirs[j] != *x)
                return false;
            flagged[j] = true;
            found = true;
        }
        if (!found)
            return false;
    }
    return std::find(flagged.begin(), flagged.end(), false) == flagged.end();
}

// Here the order counts, for groups as well as for the sliders in them. Sizes are compared before
// the elements, so no index runs past the shorter list.
bool sameSliders(const std::vector<ZaMappingSliderGroup>& a, const std::vector<ZaMappingSliderGroup>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i].name == b[i].name) || a[i].sliders.size() != b[i].sliders.size())
            return false;
        for (size_t k = 0; k < a[i].sliders.size(); ++k)
            if (!(a[i].sliders[k].name == b[i].sliders[k].name) ||
                a[i].sliders[k].sysVarId != b[i].sliders[k].sysVarId)
                return false;
    }
    return true;
}

bool sameMaterialMaps(const ZtList<ZaMaterialTextureIndexMap>& a, const ZtList<ZaMaterialTextureIndexMap>& b)
{
    if (a.count() != b.count())
        return false;
    ZtList<ZaMaterialTextureIndexMap>::ReadRange ra(a);
    ZtList<ZaMaterialTextureIndexMap>::ReadRange rb(b);
    // Testing the end of one range is enough, as both lists have the same count and advance
    // together.
    for (; ra.begin != ra.end; ra.begin.next(), rb.begin.next()) {
        const ZaMaterialTextureIndexMap& x = ZtList<ZaMaterialTextureIndexMap>::cell(ra.begin);
        const ZaMaterialTextureIndexMap& y = ZtList<ZaMaterialTextureIndexMap>::cell(rb.begin);
        if (x.materialId != y.materialId || x.sysVarId != y.sysVarId)
            return false;
    }
    return true;
}

// Compares what the includes hold and not their addresses, so a copied mapping equals its source.
bool sameIncludes(const ZtList<ZaMappingInclude*>& a, const ZtList<ZaMappingInclude*>& b)
{
    if (a.count() != b.count())
        return false;
    ZtList<ZaMappingInclude*>::ReadRange ra(a);
    ZtList<ZaMappingInclude*>::ReadRange rb(b);
    for (; ra.begin != ra.end; ra.begin.next(), rb.begin.next()) {
        const ZaMappingInclude* x = ZtList<ZaMappingInclude*>::cell(ra.begin);
        const ZaMappingInclude* y = ZtList<ZaMappingInclude*>::cell(rb.begin);
        if (!(x->fileName == y->fileName) || x->bodyIdOffset != y->bodyIdOffset ||
            x->sysVarIdOffset != y->sysVarIdOffset)
            return false;
    }
    return true;
}

// The model's name of a body, or null when the model has no such body (or no name).
const ZtStr* bodyName(const ZaModel* model, int id)
{
    // A null model is allowed; the messages then give the body's id in place of its name.
    const ZaBody* body = model ? model->body(id) : nullptr;
    return body && !body->name().isNull() ? &body->name() : nullptr;
}

}  // namespace

// The stored number of system variables is not compared, so two mappings that differ only in it
// are equal.
bool ZaMapping::operator==(const ZaMapping& other) const
{
    return bodyMaps.count() == other.bodyMaps.count() && bodyMapsMatch(bodyMaps, other.bodyMaps) &&
           sameSliders(sliderGroups, other.sliderGroups) &&
           sameMaterialMaps(materialTextureIndexMaps, other.materialTextureIndexMaps) &&
           sameIncludes(includes, other.includes);
}

// The test is one-sided: a body map here that the source lacks is accepted, while one that only
// the source has fails. The first difference is reported and ends the comparison.
bool ZaMapping::compareTransforms(const ZaMapping& source, const ZaModel* model) const
{
    const std::vector<ZaUnlockedBodyMap*> targets = bodyMapsOf(bodyMaps);
    const std::vector<ZaUnlockedBodyMap*> sources = bodyMapsOf(source.bodyMaps);
    std::vector<bool> flagged(sources.size(), false);
    for (const ZaUnlockedBodyMap* t : targets) {
        for (size_t j = 0; j < sources.size(); ++j) {
            if (sources[j]->bodyId != t->bodyId)
                continue;
            if (*sources[j] != *t) {
                if (const ZtStr* name = bodyName(model, t->bodyId))
                    ZtError("The transformations do not match for body \"%s\".", name->chars());
                else
                    ZtError("The transformations do not match for body with id of %d.", t->bodyId);
                return false;
            }
            flagged[j] = true;
        }
    }
    // A source body map still unflagged has no partner with its id here.
    for (size_t j = 0; j < sources.size(); ++j) {
        if (flagged[j])
            continue;
        if (const ZtStr* name = bodyName(model, sources[j]->bodyId))
            ZtError("The source model has extra transformations for body \"%s\".", name->chars());
        else
            ZtError("The source model has extra transformations for body with id of %d.", sources[j]->bodyId);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- merging

int ZaMapping::merge(const ZaMapping& other, int bodyIdOffset, int sysVarIdOffset)
{
    // A negative offset means to continue after the ids already in use.
    if (sysVarIdOffset < 0)
        sysVarIdOffset = numSysVars_;
    const int n = std::max(0, other.numSysVars_);
    // New ids start at offset + 1, so an offset of at least numSysVars_ cannot touch existing
    // ones. When other has no system variables there is nothing to overlap.
    if (n >= 1 && sysVarIdOffset < numSysVars_) {
        ZtError("The resulting mapping would have overlapping system variable ids.");
        return 0;
    }
    // The sum is made in long long because a large offset would overflow an int before the
    // comparison.
    if (static_cast<long long>(sysVarIdOffset) + n > ZaMaxSysVarId) {
        ZtError("The resulting mapping would have system variable ids above %d.", ZaMaxSysVarId);
        return 0;
    }
    ZtDArray<int> table;
    table.resize(n, 0);
    // With 10 system variables here, 3 in other and a negative offset, the table holds 11, 12 and
    // 13, so other's id 1 becomes 11.
    for (int i = 0; i < n; ++i)
        table[i] = sysVarIdOffset + i + 1;

    // Only body maps are taken over; sliders, texture maps and includes of other are not. The
    // pointers are collected beforehand, so the walk does not reach body maps added on the way.
    for (ZaUnlockedBodyMap* source : bodyMapsOf(other.bodyMaps)) {
        const long long newId = static_cast<long long>(bodyIdOffset) + source->bodyId;
        // Stricter than adoptBodyMap, which also takes id 0.
        if (newId < 1 || newId > ZaMaxBodyId) {
            ZtError("The resulting body id %lld would be invalid.", newId);
            return 0;
        }
        const int id = static_cast<int>(newId);
        // Also finds body maps added earlier in this loop, so two in other with the same id are
        // refused as well.
        if (bodyMap(id)) {
            ZtError("The resulting mapping would contain two mappings for body id %d.", id);
            return 0;
        }
        // The changes are made on a copy, so other keeps its ids.
        ZaUnlockedBodyMap copy(*source);
        copy.bodyId = id;
        copy.renumberSysVars(table);
        addBodyMapCopy(copy);
    }
    return updateNumSysVars();
}

// The first mapping is copied and its includes dropped before the second is merged in, so the
// result has no includes. The second must not be this mapping unless the first is too, because the
// assignment would replace it before it is read. Returns what merge returns, 0 after an error.
int ZaMapping::assignAndMerge(const ZaMapping& first, const ZaMapping& second, int bodyIdOffset,
                              int sysVarIdOffset)
{
    *this = first;
    clearIncludes();
    return merge(second, bodyIdOffset, sysVarIdOffset);
}
