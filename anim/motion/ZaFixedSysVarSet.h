// The system variables that editing must not write: an enabled flag and a set of ids.
// An id is fixed only while the set is enabled and holds it.
#ifndef ZAFIXEDSYSVARSET_H
#define ZAFIXEDSYSVARSET_H

#include <set>

struct ZaFixedSysVarSet
{
    bool isFixed(int id) const { return enabled && ids.count(id) != 0; }

    bool enabled = true;
    std::set<int> ids;
};

// An id is fixed for a holder of this pointer when the set exists and fixes it.
inline bool ZaIsFixedSysVar(const ZaFixedSysVarSet* set, int id)
{
    return set && set->isFixed(id);
}

#endif
