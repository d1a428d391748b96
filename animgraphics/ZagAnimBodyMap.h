// Bodies of several animations grouped by animation, and sets of animations. Both order
// their animations by pointer value; nothing is owned.
#ifndef ZAGANIMBODYMAP_H
#define ZAGANIMBODYMAP_H

#include <map>
#include <set>

#include "ZagAnim.h"
#include "ZtArray.h"
#include "ZtList.h"

class ZagAnimBodyMap : public std::map<ZagAnim*, std::set<ZagBody*>>
{
public:
    // Adds body to anim's set; true when the pair was not there yet.
    bool insert(ZagAnim* anim, ZagBody* body);
    // Empties the map, then inserts every pair in array order.
    void assign(const ZtDArray<ZagAnimBody_t>& pairs);
    bool contains(ZagAnim* anim) const;
    bool contains(ZagAnim* anim, ZagBody* body) const;
    // Some animation's set is not empty.
    bool hasBodies() const;
    // The sum of the sizes of all sets.
    int bodyCount() const;
    // Appends every animation, in map order.
    void animations(ZtList<ZagAnim*>& out) const;
};

class ZagAnimSet : public std::set<ZagAnim*>
{
public:
    // Inserts every element into target.
    void copyInto(ZagAnimSet& target) const;
    // Inserts the animation of every pair, in array order; answers the number of pairs.
    int insertAnimations(const ZtDArray<ZagAnimBody_t>& pairs);
};

#endif
