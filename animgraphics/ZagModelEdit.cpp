// Body editing of the drawable model: adding, inserting, renumbering and removing bodies
// with every reference to them kept consistent, and the operations over all bodies.
#include "ZagModel.h"

#include <memory>
#include <vector>

#include "ZaBody.h"
#include "ZaBone.h"
#include "ZaModel.h"
#include "ZagBody.h"
#include "ZtFatal.h"

namespace {

// Id 0 fails, so neither addChildBody nor changeBodyId can put a body into slot 0.
bool inIdRange(int id) { return id >= 1 && id <= ZaMaxBodyId; }

// child under parent: parent pointer, model, rest frame, parent id, appended.
void linkUnder(ZagBody* child, ZagBody* parent)
{
    // The child is not taken out of a former parent's list here. A caller that moves a child
    // between living parents has to call removeChild first, as insertParentBody does, or the child
    // would be listed twice.
    child->setParent(parent);
    child->model = parent->model;
    child->updateRestCoordSystem();
    child->setStoredParentId(parent->id());
    parent->children.append(child);
}

} // namespace

// The checks all come before the first change to the model, and the code after them relies on
// ZtFatal not returning.
ZagBody* ZagModel::addChildBody(ZagBody* parent, int id)
{
    if (!inIdRange(id))
        ZtFatal("addChildBody: body id %d is outside 1 to %d.", id, ZaMaxBodyId);
    // The parent is looked up again by id, so the link goes to the body this model holds in that
    // slot.
    ZagBody* p = parent ? body(parent->id()) : nullptr;
    if (!p)
        ZtFatal("addChildBody: the parent of body %d is not a body of the model.", id);
    if (body(id))
        ZtFatal("addChildBody: slot %d already holds a body.", id);
    auto b = std::make_unique<ZagBody>();
    b->setId(id);
    b->setLocalTransform(ZtCoordSystem());
    b->axisMaterials = &axisMaterials;
    // Slots are indexed by body id, and new gaps are filled with null. With 4 slots and id 9 the
    // array grows to 10, leaving slots 4 to 8 empty.
    if (id >= bodies.count())
        bodies.resize(id + 1, nullptr);
    // The unique_ptr keeps ownership until the slot array is large enough, so a throwing resize
    // does not leak the body.
    ZagBody* added = b.release();
    bodies[id] = added;
    linkUnder(added, p);
    ++bodyCount;
    return added;
}

ZagBody* ZagModel::insertParentBody(ZagBody* body_, int id)
{
    ZagBody* b = body_ ? body(body_->id()) : nullptr;
    ZagBody* p = b ? b->parent() : nullptr;
    if (!p)
        ZtFatal("insertParentBody: the body is not a body of the model with a parent.");
    // The old parent id is read before relinking because the flex weights are still stored against
    // it.
    const int oldParentId = p->id();
    p->removeChild(b->id());
    ZagBody* inserted = addChildBody(p, id);
    linkUnder(b, inserted);
    // Only the parent side changes for the moved body. Inserting 9 between 2 and 5 turns the pair
    // (2, 5) into (9, 5), while the other bodies get the same ids on both sides.
    renumberFlexReferences(oldParentId, b->id(), inserted->id(), b->id());
    return inserted;
}

void ZagModel::changeBodyId(int from, int to)
{
    ZagBody* b = from >= 1 ? body(from) : nullptr;
    if (!b)
        ZtFatal("changeBodyId: slot %d holds no body that can move.", from);
    if (!inIdRange(to))
        ZtFatal("changeBodyId: body id %d is outside 1 to %d.", to, ZaMaxBodyId);
    if (body(to))
        ZtFatal("changeBodyId: slot %d already holds a body.", to);
    // Children keep the parent's id next to the parent pointer. The pointer stays valid because
    // the object does not move, but the stored id has to follow.
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i] != b && bodies[i]->parentId() == from)
            bodies[i]->setStoredParentId(to);
    if (to >= bodies.count())
        bodies.resize(to + 1, nullptr);
    b->setId(to);
    bodies[from] = nullptr;
    bodies[to] = b;
    trimBodies();
    // The body already carries its new id here, which is how renumberFlexReferences recognises it;
    // its parent is unchanged, so the same parent id goes in twice.
    renumberFlexReferences(b->parentId(), from, b->parentId(), to);
    for (ZaMuscle* m : muscles)
        m->replaceBodyId(from, to);
}

void ZagModel::removeBody(int id)
{
    ZagBody* b = id >= 1 ? body(id) : nullptr;
    if (!b)
        ZtFatal("removeBody: slot %d holds no body that can be removed.", id);
    ZagBody* p = body(b->parentId());

    // Going backwards keeps the indices still to be visited valid when an entry is removed.
    for (int i = muscles.count() - 1; i >= 0; --i) {
        ZaMuscle* m = *muscles[i];
        if (!m->hasBody(id))
            continue;
        delete m;
        // The array holds pointers to separately allocated ZaMuscle pointers, so the holder is
        // freed as well as the muscle itself.
        delete static_cast<ZaMuscle**>(muscles.remove(i));
    }

    for (int i = 0; i < bodies.count(); ++i) {
        ZagBody* o = bodies[i];
        if (!o || o == b)
            continue;
        o->removeFlexEffectsOf(id);
        if (o->parent() != b)
            continue;
        // Children move up to the grandparent, so removing 5 from the chain 2, 5, 7 leaves 7 under
        // 2.
        if (p) {
            linkUnder(o, p);
        } else {
            // A parentless body's children become roots.
            o->setParent(nullptr);
            o->updateRestCoordSystem();
            o->setStoredParentId(-1);
        }
    }
    if (p)
        p->removeChild(id);

    bodies[id] = nullptr;
    trimBodies();
    // Deletion comes last: the loop above still compares parent pointers with b, and by now slots,
    // children and muscles no longer refer to it.
    delete b;
    --bodyCount;
}

void ZagModel::renumberFlexReferences(int oldParentId, int oldId, int newParentId, int newId)
{
    for (int i = 1; i < bodies.count(); ++i) {
        ZagBody* b = bodies[i];
        if (!b)
            continue;
        // The body that now has newId may have changed its own id or its parent, so both halves of
        // the pair are passed. Any other body keeps its parent and only has mentions of oldId
        // redirected.
        if (b->id() == newId) {
            b->transferFlexWeights(oldParentId, oldId, newParentId, newId);
        } else {
            const int parentId = b->parentId();
            b->transferFlexWeights(parentId, oldId, parentId, newId);
        }
    }
}

// Over all bodies

void ZagModel::setBoneSides(int sides)
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->setBoneSides(sides);
}

void ZagModel::updateBones()
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->updateBones();
}

namespace {

void clearElementsAndVertices(ZagBody& b)
{
    b.clearGeometry();
    // No draw list or render element may keep a deleted element.
    b.updateDrawLists();
}

} // namespace

void ZagModel::removeElementsAndVertices()
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            clearElementsAndVertices(*bodies[i]);
}

void ZagModel::removeGeometry()
{
    for (int i = 0; i < bodies.count(); ++i) {
        if (!bodies[i])
            continue;
        clearElementsAndVertices(*bodies[i]);
        bodies[i]->clearBones();
    }
}

// Only the body in slot 0 receives the transform; without one the call does nothing.
void ZagModel::appendTransform(const ZtCoordSystem& m)
{
    if (bodies.count() > 0 && bodies[0])
        bodies[0]->appendTransform(m);
}

void ZagModel::copyBodyHierarchy(ZaBodyHierarchy& hierarchy)
{
    std::vector<std::unique_ptr<ZaBody>> copies;
    ZtDArray<ZaBody*> byId;
    // The array has the same slots as bodies, with null for empty ones, so a record's index is its
    // body's slot.
    byId.resize(bodies.count(), nullptr);
    for (int i = 0; i < bodies.count(); ++i) {
        if (!bodies[i])
            continue;
        copies.push_back(std::make_unique<ZaBody>());
        bodies[i]->fillBodyObj(*copies.back());
        byId[i] = copies.back().get();
    }
    // byId only borrows the records. They are owned by copies and destroyed when this method
    // returns.
    ZaCopyBodyHierarchy(hierarchy, byId);
}
