// Motion groups: a tree of motions. A group may hold one motion and any number of child
// groups, each owned through a ZaMotionGroupRef; copies are deep all the way down.
#ifndef ZAMOTIONGROUP_H
#define ZAMOTIONGROUP_H

#include "ZtArray.h"

class ZaMotion;
class ZaMotionGroup;

// The owning reference to one group; it is never null and never shared.
class ZaMotionGroupRef
{
public:
    ZaMotionGroupRef();                              // a new empty group
    ZaMotionGroupRef(const ZaMotionGroup& group);    // a deep copy of group
    ZaMotionGroupRef(const ZaMotionGroupRef& other); // a deep copy of other's group
    // Refills the group it holds as a deep copy of other's; the group object stays.
    ZaMotionGroupRef& operator=(const ZaMotionGroupRef& other);
    ~ZaMotionGroupRef();

    // Destroys the group and holds a new deep copy of group.
    void reset(const ZaMotionGroup& group);

    ZaMotionGroup& group() { return *group_; }
    const ZaMotionGroup& group() const { return *group_; }
    ZaMotionGroup* operator->() { return group_; }
    const ZaMotionGroup* operator->() const { return group_; }

private:
    ZaMotionGroup* group_;
};

class ZaMotionGroup
{
public:
    ZaMotionGroup();
    ZaMotionGroup(const ZaMotionGroup& other);
    ZaMotionGroup& operator=(const ZaMotionGroup& other);   // clear, then copyFrom
    ~ZaMotionGroup();

    const ZaMotion* motion() const { return motion_; }
    ZaMotion* motion() { return motion_; }
    void setMotion(const ZaMotion& motion);   // holds a copy, replacing any motion
    void clearMotion();
    // Destroys the motion and every child group.
    void clear();
    // Deep copy of other into this (empty or just cleared) group. Without a motion in
    // other, this group's motion is left alone.
    void copyFrom(const ZaMotionGroup& other);

    // The child groups in order. A slot added by resizing already holds a new empty
    // group: assign to it.
    ZtDArray<ZaMotionGroupRef> children;

private:
    ZaMotion* motion_;
};

#endif
