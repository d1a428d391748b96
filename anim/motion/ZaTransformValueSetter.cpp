/*
 * Writes an amount through one transform while leaving the variables of a fixed set alone.
 * setValue has two paths: a simple transform is skipped when its id is fixed, and a combination is
 * first reduced to a partial one whose constant has absorbed the fixed terms. The id queries and
 * kindName dereference the transform, so an empty setter has to be screened out with hasTransform
 * before they are called.
 */
#include "ZaTransformValueSetter.h"

#include "ZaFixedSysVarSet.h"
#include "ZaFrame.h"
#include "ZaUnlockedTransform.h"
#include "ZaUnlockedTransformList.h"

ZaTransformValueSetter::ZaTransformValueSetter(const ZaUnlockedTransform& transform,
                                               const ZaFixedSysVarSet* fixed)
    : transform_(&transform), fixed_(fixed)
{
}

ZaTransformValueSetter::ZaTransformValueSetter(const ZaUnlockedTransformList* list, const ZaFixedSysVarSet* fixed,
                                               int dofCode)
    : transform_(nullptr), fixed_(fixed)
{
    const ZaUnlockedTransform* t = list ? list->transformForDOF(dofCode) : nullptr;
    // simpleId is asked only of a transform that is not a combination; a combination is kept even
    // if all its terms are fixed.
    if (t && !t->isCombination() && ZaUnlockedTransformList::simpleId(t) == 0)
        t = nullptr;   // a locked channel
    transform_ = t;
}

bool ZaTransformValueSetter::isFixed(int id) const
{
    return ZaIsFixedSysVar(fixed_, id);
}

void ZaTransformValueSetter::setValue(ZaFrame& frame, float x) const
{
    if (!transform_)
        return;
    if (const ZaSysVarComb* comb = transform_->combination()) {
        ZaPartialSysVarComb(*this, *comb, frame).setValue(frame, x);
        return;
    }
    // A locked transform gives no ids and goes on to its own setValue, where id 0 matches no frame
    // slot and nothing is written.
    const ZtDArray<int> ids = transform_->sysVarIds();
    if (ids.count() > 0 && isFixed(ids[0]))
        return;
    transform_->setValue(frame, x);
}

ZtDArray<int> ZaTransformValueSetter::freeSysVarIds() const
{
    const ZtDArray<int> ids = transform_->sysVarIds();
    ZtDArray<int> free;
    for (int i = 0; i < ids.count(); ++i)
        if (!isFixed(ids[i]))
            free.append(ids[i]);
    return free;
}

bool ZaTransformValueSetter::isFreeSysVar(int id) const
{
    return transform_->usesSysVar(id) && !isFixed(id);
}

bool ZaTransformValueSetter::freeSimpleSysVarId(int& id) const
{
    if (transform_->isCombination())
        return false;
    const ZtDArray<int> ids = transform_->sysVarIds();   // empty when locked
    if (ids.count() == 0 || isFixed(ids[0]))
        return false;
    id = ids[0];
    return true;
}

const char* ZaTransformValueSetter::kindName(bool abbreviated) const
{
    int kind = transform_->kind();
    const ZtDArray<int> ids = transform_->sysVarIds();   // a simple kind: [id] when driven
    if (!transform_->isCombination() && ids.count() > 0 && isFixed(ids[0]))
        kind = kind == ZaKindTranslation ? ZaKindCombTranslation : ZaKindCombRotation;
    return ZaTransformKindName(kind, abbreviated);
}

ZaPartialSysVarComb::ZaPartialSysVarComb(const ZaTransformValueSetter& setter,
                                         const ZaSysVarComb& comb, const ZaFrame& frame)
{
    float sum = 0.0f;
    for (int i = 0; i < comb.termCount(); ++i) {
        const int id = comb.termId(i);
        // Take 2 * variable 1 + 3 * variable 2 + 1, with variable 2 fixed and 4 in the frame: the
        // term for variable 1 is kept, sum becomes 12 and the constant 13. A fixed id the frame
        // does not hold adds nothing.
        if (!setter.isFixed(id))
            addTerm(id, comb.termCoefficient(i));
        else if (holds(frame, id))
            sum = comb.termCoefficient(i) * frame[id - 1].value + sum;
    }
    setConstant(sum + comb.constant());
}
