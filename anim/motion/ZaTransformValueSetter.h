// Writing a transform's amount into a frame without changing the variables of a fixed
// set, and the partial combination it writes through.
#ifndef ZATRANSFORMVALUESETTER_H
#define ZATRANSFORMVALUESETTER_H

#include "ZaSysVarComb.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"

class ZaFrame;
class ZaUnlockedTransform;
struct ZaFixedSysVarSet;

// A short-lived view of one transform and a fixed set; it owns neither, and both must
// outlive it. An id is fixed when the set is given, enabled and holds the id.
class ZaTransformValueSetter
{
public:
    ZaTransformValueSetter(const ZaUnlockedTransform& transform, const ZaFixedSysVarSet* fixed);

    bool isFixed(int id) const;
    const ZaUnlockedTransform& transform() const { return *transform_; }

    // Writes x as the transform's amount; only variables that are not fixed change (a
    // simple transform whose id is fixed, or a combination whose ids all are, writes
    // nothing).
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
