// Taking drawables and child animations out of an animation's lists, the queries on
// the animation tree and on the lists, and the recursive label-axes setting.
#include <algorithm>
#include <ostream>

#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"

namespace {

// Removes the first cell holding value; false when there is none.
template <class T>
bool removeFirst(ZtList<T>& list, const T& value)
{
    // Indexing yields a pointer to the cell, and remove hands that cell back for deletion here.
    // With pointer elements only the cell is freed, not the drawable or animation it refers to.
    for (int i = 0; i < list.count(); ++i)
        if (*list[i] == value) {
            delete static_cast<T*>(list.remove(i));
            return true;
        }
    return false;
}

template <class T>
bool holds(const ZtList<T>& list, const T& value)
{
    for (const T& v : list)
        if (v == value)
            return true;
    return false;
}

// Takes d out of the list and detaches it; nothing when it is not there.
void takeOut(ZtList<ZagDrawable*>& list, ZagDrawable* d)
{
    // A drawable not found in this list is not detached, because it may be attached through
    // another one.
    if (removeFirst(list, d))
        d->detach();
}

}  // namespace

void ZagAnim::removeDrawable(ZagDrawable* d)
{
    takeOut(afterModelDrawables, d);
}

void ZagAnim::removeTransparentDrawable(ZagDrawable* d)
{
    takeOut(transparentPassDrawables, d);
}

void ZagAnim::removeBoneDrawable(ZagDrawable* d)
{
    takeOut(bonePassDrawables, d);
}

void ZagAnim::removeBodyDrawable(int bodyId, ZagDrawable* d)
{
    // A missing body is silently ignored here, whereas addBodyDrawable treats it as fatal.
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        takeOut(record->afterBodyDrawables, d);
}

void ZagAnim::removeBodyBoneDrawable(int bodyId, ZagDrawable* d)
{
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        takeOut(record->bonePassDrawables, d);
}

void ZagAnim::removeAttachedChildEntry(int bodyId, ZagAnim* child)
{
    // Drops the bookkeeping entry only; the detaching happens in removeBodyDrawable, which callers
    // run as well.
    if (ZagAnimBodyData_t* record = bodyData(bodyId))
        removeFirst(record->attachedChildren, child);
}

void ZagAnim::removeChildEntry(ZagAnim* child)
{
    // std::remove moves the kept children forward in their order and erase cuts off the tail. The
    // two links below are cleared even when nothing matched, so child must belong to this
    // animation.
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    child->parent = nullptr;
    child->parentBody = nullptr;
}

// For a child added without a body. The notification comes last, when the child has left the lists
// and its parent is already null.
void ZagAnim::removeChild(ZagAnim* child)
{
    removeDrawable(child);
    removeChildEntry(child);
    childAnimationRemoved(child);
}

// The counterpart for a child hung on a body, which sits in two lists of that body's record as
// well as in children.
void ZagAnim::removeBodyChild(int bodyId, ZagAnim* child)
{
    removeAttachedChildEntry(bodyId, child);
    removeBodyDrawable(bodyId, child);
    removeChildEntry(child);
    childAnimationRemoved(child);
}

// Queries

bool ZagAnim::hasDrawable(const ZagDrawable* d) const
{
    // The list stores non-const pointers, so the cast only makes the types match; the drawable is
    // compared by address and not touched.
    return holds(afterModelDrawables, const_cast<ZagDrawable*>(d));
}

bool ZagAnim::hasTransparentDrawable(const ZagDrawable* d) const
{
    return holds(transparentPassDrawables, const_cast<ZagDrawable*>(d));
}

bool ZagAnim::hasBodyDrawable(int bodyId, const ZagDrawable* d) const
{
    const ZagAnimBodyData_t* record = bodyData(bodyId);
    return record && holds(record->afterBodyDrawables, const_cast<ZagDrawable*>(d));
}

bool ZagAnim::isAncestor(const ZagAnim* a) const
{
    // The walk starts at the parent, so an animation is not its own ancestor.
    for (const ZagAnim* p = parent; p; p = p->parent)
        if (p == a)
            return true;
    return false;
}

int ZagAnim::childPosition() const
{
    if (!parent)
        return -1;
    const std::vector<ZagAnim*>& siblings = parent->children;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    // The index counts from 0, so the third child gives 2; -1 is also the answer for an animation
    // without a parent.
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

bool ZagAnim::hasBodyAttachedChild() const
{
    for (const ZagAnim* child : children)
        if (child->parentBody)
            return true;
    return false;
}

int ZagAnim::childCount(bool recursive) const
{
    int n = int(children.size());
    // With two children, one of which has three of its own, the plain count is 2 and the recursive
    // one 5.
    if (recursive)
        for (const ZagAnim* child : children)
            n += child->childCount(true);
    return n;
}

bool ZagAnim::ownsBody(const ZaGenericBody* b) const
{
    for (const ZagAnim* child : children)
        if (child->ownsBody(b))
            return true;
    // Ids may repeat between models, so the body found under b's id must be b itself. A null b
    // gives false.
    return model_ && b && model_->body(b->id()) == b;
}

int ZagAnim::attachedChildCount() const
{
    int n = 0;
    // Counts the entries in the body records, so children hung on the animation as a whole are
    // left out; childCount includes them.
    for (int i = 0; i < bodyData_.count(); ++i)
        n += bodyData_[i].attachedChildren.count();
    return n;
}

bool ZagAnim::hasAttachedChildren() const
{
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].attachedChildren.count() != 0)
            return true;
    return false;
}

bool ZagAnim::hasBodyDrawables() const
{
    for (int i = 0; i < bodyData_.count(); ++i)
        if (bodyData_[i].afterBodyDrawables.count() != 0)
            return true;
    return false;
}

void ZagAnim::printDrawables(std::ostream& out) const
{
    if (afterModelDrawables.count() == 0) {
        out << "  There are no drawables on this animation.\n";
        return;
    }
    out << "  The list of drawables on this animation are:\n";
    // A null name is printed as an empty string, as streaming a null character pointer is
    // undefined.
    for (const ZagDrawable* d : afterModelDrawables)
        out << "    " << (d->name.isNull() ? "" : d->name.chars()) << "\n";
}

void ZagAnim::setLabelAxes(bool on)
{
    labelAxes = on;
    // Each child runs this same method, so the setting reaches the whole subtree; addChild relies
    // on that to bring a new child into line.
    forEachChild(&ZagAnim::setLabelAxes, on);
}
