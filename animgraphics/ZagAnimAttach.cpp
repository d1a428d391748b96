// Drawables and child animations hung on an animation or one of its bodies, moving a
// child to another parent, and the containers that group bodies by animation.
#include "ZagAnim.h"
#include "ZagAnimBodyMap.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtFatal.h"

namespace {

// The record of a body the caller promises exists.
ZagAnimBodyData_t& recordOf(ZagAnim& anim, int bodyId, const char* operation)
{
    ZagAnimBodyData_t* record = anim.bodyData(bodyId);
    if (!record)
        ZtFatal("ZagAnim::%s: the animation has no body %d.", operation, bodyId);
    return *record;
}

// Null when the animation has no model; a drawable hung on a body is then attached with the same
// null body as one hung on the whole animation.
ZagBody* modelBody(const ZagAnim& anim, int bodyId)
{
    return anim.model() ? anim.model()->body(bodyId) : nullptr;
}

}  // namespace

void ZagAnim::addDrawable(ZagDrawable* d)
{
    afterModelDrawables.append(d);
    d->attachToBody(this, nullptr);
}

void ZagAnim::addTransparentDrawable(ZagDrawable* d)
{
    transparentPassDrawables.append(d);
    d->attachToBody(this, nullptr);
}

void ZagAnim::addBoneDrawable(ZagDrawable* d)
{
    bonePassDrawables.append(d);
    d->attachToBody(this, nullptr);
}

void ZagAnim::addBodyDrawable(int bodyId, ZagDrawable* d)
{
    // The record is looked up first, so a missing body reaches ZtFatal before any list has
    // changed.
    recordOf(*this, bodyId, "addBodyDrawable").afterBodyDrawables.append(d);
    d->attachToBody(this, modelBody(*this, bodyId));
}

void ZagAnim::addBodyBoneDrawable(int bodyId, ZagDrawable* d)
{
    recordOf(*this, bodyId, "addBodyBoneDrawable").bonePassDrawables.append(d);
    d->attachToBody(this, modelBody(*this, bodyId));
}

// A child is held twice over: in children for the tree, and in a drawable list so that it is
// drawn. With 3 children, position 1 makes it the second, 3 or any negative value puts it last,
// and 4 is fatal.
void ZagAnim::addChild(ZagAnim* child, int position, int bodyId)
{
    ZagAnimBodyData_t* record = bodyId == -1 ? nullptr : &recordOf(*this, bodyId, "addChild");
    // The cast keeps the comparison signed; against the unsigned size, -1 would become a huge
    // number and be refused.
    if (position > int(children.size()))
        ZtFatal("ZagAnim::addChild: position %d is beyond the %d children.", position, int(children.size()));
    if (position < 0)
        children.push_back(child);
    else
        children.insert(children.begin() + position, child);

    child->parent = this;
    if (!record) {
        child->parentBody = nullptr;
        addDrawable(child);
    } else {
        ZagBody* body = modelBody(*this, bodyId);
        child->parentBody = body;
        record->attachedChildren.append(child);
        record->afterBodyDrawables.append(child);
        child->attachToBody(this, body);
    }
    child->setLabelAxes(labelAxes);
    // The child's frame is the parent's less its offset: parent frame 30 and offset 10 give 20.
    child->setCurrentFrame(currentFrame() - child->frameOffset);
}

// Undoes what addChild did under the old parent, then adds again. Position counts the children
// left after the removal, so within the same parent of 3 it may be at most 2.
// childAnimationRemoved is not called here, unlike in removeChild.
void ZagAnim::reparent(ZagAnim* newParent, int bodyId, int position)
{
    ZagAnim* p = parent;
    if (p) {
        if (parentBody) {
            // The id must be read while parentBody is still set, since both body lists are found
            // by it.
            const int parentBodyId = parentBody->id();
            p->removeBodyDrawable(parentBodyId, this);
            p->removeAttachedChildEntry(parentBodyId, this);
            parentBody = nullptr;
        } else {
            p->removeDrawable(this);
        }
        p->removeChildEntry(this);
        parent = nullptr;
    }
    newParent->addChild(this, position, bodyId);
}

// ZagAnimBodyMap

bool ZagAnimBodyMap::insert(ZagAnim* anim, ZagBody* body)
{
    // Indexing creates an empty set for an animation not seen before, so the animation is present
    // from here on.
    return (*this)[anim].insert(body).second;
}

void ZagAnimBodyMap::assign(const ZtDArray<ZagAnimBody_t>& pairs)
{
    clear();
    for (int i = 0; i < pairs.count(); ++i)
        insert(pairs[i].anim, pairs[i].body);
}

bool ZagAnimBodyMap::contains(ZagAnim* anim) const
{
    // True even when the animation's set is empty, which hasBodies would not count.
    return find(anim) != end();
}

bool ZagAnimBodyMap::contains(ZagAnim* anim, ZagBody* body) const
{
    const auto it = find(anim);
    return it != end() && it->second.count(body) != 0;
}

bool ZagAnimBodyMap::hasBodies() const
{
    for (const auto& entry : *this)
        if (!entry.second.empty())
            return true;
    return false;
}

int ZagAnimBodyMap::bodyCount() const
{
    int n = 0;
    // A body listed under two animations counts twice.
    for (const auto& entry : *this)
        n += int(entry.second.size());
    return n;
}

void ZagAnimBodyMap::animations(ZtList<ZagAnim*>& out) const
{
    for (const auto& entry : *this)
        out.append(entry.first);
}

// ZagAnimSet

void ZagAnimSet::copyInto(ZagAnimSet& target) const
{
    target.std::set<ZagAnim*>::insert(begin(), end());
}

int ZagAnimSet::insertAnimations(const ZtDArray<ZagAnimBody_t>& pairs)
{
    for (int i = 0; i < pairs.count(); ++i)
        std::set<ZagAnim*>::insert(pairs[i].anim);
    // Duplicates count too: three pairs naming two animations return 3, though the set grows by
    // two at most.
    return pairs.count();
}
