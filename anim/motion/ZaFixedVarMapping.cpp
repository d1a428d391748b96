/*
 * Answers which of a body's variables and degrees of freedom are closed to editing, by checking
 * the body map's ids against the fixed set.
 */
#include "ZaFixedVarMapping.h"

ZtDArray<int> ZaFixedVarMapping::fixedSysVarIds(int id) const
{
    ZtDArray<int> out;
    const ZaUnlockedBodyMap* b = bodyMap(id);
    if (!fixedSet.enabled || !b)
        return out;
    ZtDArray<int> ids;
    b->sysVarIds(ids);
    for (int i = 0; i < ids.count(); ++i)
        if (fixedSet.isFixed(ids[i]))
            out.append(ids[i]);
    return out;
}

ZtDArray<int> ZaFixedVarMapping::fixedDOFs(int id) const
{
    ZtDArray<int> out;
    const ZaUnlockedBodyMap* b = bodyMap(id);
    if (!fixedSet.enabled || !b)
        return out;
    for (int i = 0; i < b->count(); ++i) {
        const ZtDArray<int> ids = (*b)[i]->sysVarIds();
        // A transform counts only when all its ids are fixed: with ids 4 and 9 and only 4 fixed,
        // its DOF code is left out.
        bool all = ids.count() > 0;
        for (int k = 0; all && k < ids.count(); ++k)
            all = fixedSet.isFixed(ids[k]);
        if (all)
            out.append((*b)[i]->dofCode());
    }
    return out;
}

void ZaFixedVarMapping::bodiesUsingSysVar(ZtDArray<int>& out, int id) const
{
    out.resize(0);
    if (fixedSet.isFixed(id))
        return;
    ZaMapping::bodiesUsingSysVar(out, id);
}

bool ZaFixedVarMapping::sameVariableSet(const ZaFixedVarMapping& other) const
{
    // Two empty sets fix nothing, so their enabled flags need not agree.
    if (fixedSet.ids.empty() && other.fixedSet.ids.empty())
        return true;
    return fixedSet.ids == other.fixedSet.ids && fixedSet.enabled == other.fixedSet.enabled;
}
