// Body marking, selection, the current body, body axes and body filters.
#include "ZagAnim.h"

#include "ZaFixedVarMapping.h"
#include "ZaUnlockedBodyMap.h"
#include "ZagAnimBodyMap.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtDoubleLinkedList.h"

// Shared by all animations, so selection orders can be compared across them. It starts at 1
// because latestSelectedBody takes 0 to mean that nothing was found.
uint64_t ZagAnim::selectionCounter = 1;

// Marking

void ZagAnim::markBodyAndUpdate(int bodyId)
{
    markBody(bodyId);
    updateAllBodiesMarked();
}

void ZagAnim::unmarkBodyAndUpdate(int bodyId)
{
    unmarkBody(bodyId);
    updateAllBodiesMarked();
}

void ZagAnim::markAllBodies(bool recursive)
{
    for (int i = 0; i < bodyData_.count(); ++i)
        markBody(bodyData_[i].bodyId);
    // Children update their own state in their own call, so the update below is for this animation
    // alone.
    if (recursive)
        forEachChild(&ZagAnim::markAllBodies, true);
    updateAllBodiesMarked();
}

void ZagAnim::unmarkAllBodies(bool recursive)
{
    for (int i = 0; i < bodyData_.count(); ++i)
        unmarkBody(bodyData_[i].bodyId);
    if (recursive)
        forEachChild(&ZagAnim::unmarkAllBodies, true);
    updateAllBodiesMarked();
}

void ZagAnim::markAllBodiesExcept(int bodyId)
{
    // Without a model nothing is marked and the update is skipped as well.
    if (!model_)
        return;
    // Marks are only added: the excepted body keeps the mark it has, and is not unmarked.
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].bodyId != bodyId)
            markBody(bodyData_[i].bodyId);
    updateAllBodiesMarked();
}

void ZagAnim::markSelectedBodies()
{
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].selected)
            markBody(bodyData_[i].bodyId);
    updateAllBodiesMarked();
}

void ZagAnim::markUnselectedBodies()
{
    for (int i = 0; i < bodyData_.count(); ++i)
        if (!bodyData_[i].selected)
            markBody(bodyData_[i].bodyId);
    updateAllBodiesMarked();
}

// Unlike the other group operations, this one and unmarkBodies do not call updateAllBodiesMarked;
// a caller that relies on that state has to bring it up to date. Null entries are skipped.
void ZagAnim::markBodies(const ZtList<ZaGenericBody*>& bodies)
{
    for (ZaGenericBody*& b : bodies)
        if (b)
            markBody(b->id());
}

void ZagAnim::unmarkBodies(const ZtList<ZaGenericBody*>& bodies)
{
    for (ZaGenericBody*& b : bodies)
        if (b)
            unmarkBody(b->id());
}

bool ZagAnim::isMarked(int bodyId) const
{
    // An id without a record counts as unmarked.
    const ZagAnimBodyData_t* record = bodyData(bodyId);
    return record && record->marked;
}

bool ZagAnim::hasMarkedBody(bool recursive) const
{
    if (markedCount() > 0)
        return true;
    if (recursive)
        for (const ZagAnim* child : children)
            if (child->hasMarkedBody(true))
                return true;
    return false;
}

int ZagAnim::markedCount() const
{
    int n = 0;
    for (int i = 0; i < bodyData_.count(); ++i)
        n += bodyData_[i].marked ? 1 : 0;
    return n;
}

int ZagAnim::markedCount(bool recursive) const
{
    int n = markedCount();
    if (recursive)
        for (const ZagAnim* child : children)
            n += child->markedCount(true);
    return n;
}

void ZagAnim::collectMarkedBodyIds(ZtDoubleLinkedList& ids) const
{
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].marked)
            ids.append(new int(bodyData_[i].bodyId));
}

// Selection and the current body

void ZagAnim::selectBody(int bodyId)
{
    if (ZagAnimBodyData_t* record = bodyData(bodyId)) {
        record->selected = true;
        // Selecting a body again gives it a new, higher order, so it becomes the latest even if it
        // was selected before.
        record->selectionOrder = selectionCounter++;
    }
}

bool ZagAnim::isSelected(int bodyId) const
{
    const ZagAnimBodyData_t* record = bodyData(bodyId);
    return record && record->selected;
}

bool ZagAnim::hasSelectedBody() const
{
    return selectedCount() > 0;
}

int ZagAnim::selectedCount() const
{
    int n = 0;
    for (int i = 0; i < bodyData_.count(); ++i)
        n += bodyData_[i].selected ? 1 : 0;
    return n;
}

// Finds the highest order among the selected bodies. With orders 3 and 7 selected and 9 no longer
// selected, the answer is 7. With none selected, body is null and order 0; without a model, order
// can be set while body stays null.
void ZagAnim::latestSelectedBody(ZagBody*& body, int& order) const
{
    body = nullptr;
    order = 0;
    for (int i = 0; i < bodyData_.count(); ++i) {
        const ZagAnimBodyData_t& record = bodyData_[i];
        // Orders are compared as ints.
        const int o = static_cast<int>(record.selectionOrder);
        if (record.selected && o > order) {
            order = o;
            body = model_ ? model_->body(record.bodyId) : nullptr;
        }
    }
}

void ZagAnim::setCurrentBody(int bodyId)
{
    // Clearing first keeps at most one body current. An id without a record therefore leaves no
    // current body at all.
    clearCurrentBody();
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        record->current = true;
}

void ZagAnim::clearCurrentBody()
{
    for (int i = 0; i < bodyData_.count(); ++i)
        bodyData_[i].current = false;
}

bool ZagAnim::isCurrent(int bodyId) const
{
    const ZagAnimBodyData_t* record = bodyData(bodyId);
    return record && record->current;
}

ZagBody* ZagAnim::currentSelectedBody() const
{
    if (!model_)
        return nullptr;
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].selected && bodyData_[i].current)
            return model_->body(bodyData_[i].bodyId);
    return nullptr;
}

// Axes

void ZagAnim::setShowAxes(int bodyId, bool on)
{
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        record->showAxes = on;
}

bool ZagAnim::showsAxes(const ZaGenericBody* body) const
{
    const ZagAnimBodyData_t* record = body ? bodyData(body->id()) : nullptr;
    return record && record->showAxes;
}

int ZagAnim::showAxesCount() const
{
    int n = 0;
    for (int i = 0; i < bodyData_.count(); ++i)
        n += bodyData_[i].showAxes ? 1 : 0;
    return n;
}

void ZagAnim::setShowAxesOfAllBodies(bool on)
{
    // Body 0 is passed over and keeps its flag; setShowAxes can still change it by id.
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].bodyId != 0)
            bodyData_[i].showAxes = on;
    forEachChild(&ZagAnim::setShowAxesOfAllBodies, on);
}

// Body filters

bool ZagAnim::bodyMatches(const ZagBody* b, const ZagBodyFilter& f, bool& descend) const
{
    descend = true;
    if (!b || b->id() == 0)
        return false;
    if (f.noDescent)
        descend = false;
    if (f.driven || f.translatesXYZ || f.rotatesXYZ) {
        // Ids beyond the mapping's body maps have no variables that could satisfy these
        // conditions.
        if (!mapping_ || b->id() >= mapping_->bodyMapCount())
            return false;
        const ZaUnlockedBodyMap* entry = mapping_->bodyMap(b->id());
        if (!entry)
            return false;
        // For driven, one unlocked translation or rotation is enough, while the XYZ conditions ask
        // for all three axes.
        if (f.driven && !entry->hasUnlockedTranslation() && !entry->hasUnlockedRotation())
            return false;
        if (f.translatesXYZ && !(entry->hasUnlockedTX() && entry->hasUnlockedTY() && entry->hasUnlockedTZ()))
            return false;
        if (f.rotatesXYZ && !(entry->hasUnlockedRX() && entry->hasUnlockedRY() && entry->hasUnlockedRZ()))
            return false;
    }
    if (f.unmarkedOnly && isMarked(b->id())) {
        // Being marked shuts out the whole subtree, even unmarked bodies below.
        descend = false;
        return false;
    }
    // Only the topmost match of a branch is taken. In a chain 1, 2, 3 where 2 and 3 are driven, a
    // driven filter yields just 2.
    descend = false;
    return true;
}

void ZagAnim::collectBodies(ZagAnimBodyMap& out, const ZagBody* b, const ZagBodyFilter& f)
{
    if (!b)
        return;
    // b itself is not tested, only what lies below it.
    for (int i = 0; i < b->children.count(); ++i) {
        ZagBody* c = b->children[i];
        bool descend = false;
        if (bodyMatches(c, f, descend))
            out.insert(this, c);
        if (descend)
            collectBodies(out, c, f);
    }
}

void ZagAnim::collectBodiesOfTree(ZagAnimBodyMap& out, const ZagBodyFilter& f, bool recursive)
{
    // The search starts under body 0, which bodyMatches would refuse anyway.
    if (model_)
        collectBodies(out, model_->body(0), f);
    if (recursive)
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->collectBodiesOfTree(out, f, true);
}
