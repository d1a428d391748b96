// The mapping an animation holds: a mapping followed by the set of system variables that
// editing must not write.
#ifndef ZAFIXEDVARMAPPING_H
#define ZAFIXEDVARMAPPING_H

#include "ZaFixedSysVarSet.h"
#include "ZaMapping.h"

class ZaFixedVarMapping : public ZaMapping
{
public:
    ZaFixedVarMapping() {}
    explicit ZaFixedVarMapping(const ZaMapping& mapping) : ZaMapping(mapping) {}

    // Empty unless the set is enabled and the body id has a body map: the ids of its
    // transforms (in order, repeats kept) that are in the set.
    ZtDArray<int> fixedSysVarIds(int bodyId) const;
    // Under the same conditions: the DOF code of each transform that has ids, all fixed.
    ZtDArray<int> fixedDOFs(int bodyId) const;
    // As the mapping's, but nothing for an id the enabled set holds.
    void bodiesUsingSysVar(ZtDArray<int>& bodyIds, int id) const;
    // Both sets empty, or the same ids and the same enabled flag.
    bool sameVariableSet(const ZaFixedVarMapping& other) const;

    ZaFixedSysVarSet fixedSet;
};

#endif
