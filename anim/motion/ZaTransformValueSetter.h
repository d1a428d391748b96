// Writing a transform's amount into a frame without changing the variables of a fixed
// set, and the partial combination it writes through.
#ifndef ZATRANSFORMVALUESETTER_H
#define ZATRANSFORMVALUESETTER_H

#include "ZaSysVarComb.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"

class ZaFrame;
class ZaUnlockedTransform;
class ZaUnlockedTransformList;
struct ZaFixedSysVarSet;

// A short-lived view of one transform and a fixed set; it owns neither, and both must
// outlive it. An id is fixed when the set is given, enabled and holds the id.
class ZaTransformValueSetter
{
public:
    ZaTransformValueSetter(const ZaUnlockedTransform& transform, const ZaFixedSysVarSet* fixed);
    // The setter of one DOF code (1..6) of a body map's list: the list's first transform
    // for the code. Empty without a list, without such a transform, or when it is a simple
    // transform with id 0 (a locked channel).
    ZaTransformValueSetter(const ZaUnlockedTransformList* list, const ZaFixedSysVarSet* fixed, int dofCode);
    // An empty setter.
    ZaTransformValueSetter() : transform_(nullptr), fixed_(nullptr) {}
    // False for an empty setter; the operations below but setValue need a transform.
    bool hasTransform() const { return transform_ != nullptr; }

    bool isFixed(int id) const;
    const ZaUnlockedTransform& transform() const { return *transform_; }

    // Writes x as the transform's amount; only variables that are not fixed change (a
    // simple transform whose id is fixed, or a combination whose ids all are, writes
    // nothing). An empty setter writes nothing.
    void setValue(ZaFrame& frame, float x) const;
    // The transform's ids that are not fixed, in order.
    ZtDArray<int> freeSysVarIds() const;
    // The transform uses the id and it is not fixed.
    bool isFreeSysVar(int id) const;
    // A simple transform with an id above 0 that is not fixed: stores it, true. Otherwise
    // false, id untouched.
    bool freeSimpleSysVarId(int& id) const;
    // The kind's name, except that a simple transform whose id is fixed is named as the
    // matching combination kind.
    const char* kindName(bool abbreviated) const;

private:
    ZtCheckWord<0xFDCA9ULL> checkWord_;
    const ZaUnlockedTransform* transform_;
    const ZaFixedSysVarSet* fixed_;
};

// The combination with every variable that is fixed for the setter replaced by its value
// in the frame (added to the constant): it has the same value in that frame, and writing
// it changes only the free variables.
class ZaPartialSysVarComb : public ZaSysVarComb
{
public:
    ZaPartialSysVarComb(const ZaTransformValueSetter& setter, const ZaSysVarComb& comb,
                        const ZaFrame& frame);
};

#endif
