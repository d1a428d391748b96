#include "ZaMotionGroup.h"

#include "ZaMotion.h"

ZaMotionGroupRef::ZaMotionGroupRef() : group_(new ZaMotionGroup) {}

ZaMotionGroupRef::ZaMotionGroupRef(const ZaMotionGroup& group) : group_(new ZaMotionGroup(group)) {}

ZaMotionGroupRef::ZaMotionGroupRef(const ZaMotionGroupRef& other)
    : group_(new ZaMotionGroup(*other.group_))
{
}

ZaMotionGroupRef& ZaMotionGroupRef::operator=(const ZaMotionGroupRef& other)
{
    if (this != &other && group_ != other.group_)
        *group_ = *other.group_;
    return *this;
}

ZaMotionGroupRef::~ZaMotionGroupRef()
{
    delete group_;
}

void ZaMotionGroupRef::reset(const ZaMotionGroup& group)
{
    // The copy is made first: group may lie inside the tree about to go.
    ZaMotionGroup* copy = new ZaMotionGroup(group);
    delete group_;
    group_ = copy;
}

ZaMotionGroup::ZaMotionGroup() : motion_(nullptr) {}

ZaMotionGroup::ZaMotionGroup(const ZaMotionGroup& other) : ZaMotionGroup()
{
    copyFrom(other);
}

ZaMotionGroup& ZaMotionGroup::operator=(const ZaMotionGroup& other)
{
    if (this == &other)
        return *this;
    // other may be a descendant of this group: copy it before clearing.
    const ZaMotionGroup source(other);
    clear();
    copyFrom(source);
    return *this;
}

ZaMotionGroup::~ZaMotionGroup()
{
    clear();
}

void ZaMotionGroup::setMotion(const ZaMotion& motion)
{
    ZaMotion* copy = new ZaMotion(motion);
    delete motion_;
    motion_ = copy;
}

void ZaMotionGroup::clearMotion()
{
    delete motion_;
    motion_ = nullptr;
}

void ZaMotionGroup::clear()
{
    clearMotion();
    children.resize(0);
}

void ZaMotionGroup::copyFrom(const ZaMotionGroup& other)
{
    if (this == &other)
        return;
    if (other.motion_)
        setMotion(*other.motion_);
    const int n = other.children.count();
    if (n > children.count())
        children.resize(0);
    // Shrinking destroys the surplus groups; growing gives each new slot an empty group,
    // which the assignment below fills.
    children.resize(n);
    for (int i = 0; i < n; ++i)
        children[i] = other.children[i];
}
