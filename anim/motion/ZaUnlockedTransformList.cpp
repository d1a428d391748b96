/*
 * Makes single-axis transforms from DOF codes and keeps them in an ordered list of owned pointers.
 * Transforms made or copied here pass through appendOwned, insertOwned or replace, which ignore
 * the null a factory returns for a bad code or kind. The queries dereference entries unchecked, so
 * a null must not get in through the inherited append. They scan from the front, so with two
 * transforms on one DOF the earlier one is found. addMissingDOFs completes the six DOFs and relies
 * on normalize for the final order; both replace and normalize can destroy transforms, which
 * leaves pointers taken earlier from the finders dangling.
 */
#include "ZaUnlockedTransformList.h"

#include <set>

#include "ZtDoubleLinkedList.h"

namespace {

bool isTranslationKind(int kind)
{
    return kind == ZaKindTranslation || kind == ZaKindCombTranslation;
}

bool isRotationKind(int kind)
{
    return kind == ZaKindRotation || kind == ZaKindCombRotation;
}

// The id of a simple transform; 0 for a combination.
int simpleIdOf(const ZaUnlockedTransform& t)
{
    // The casts rely on kind() matching the concrete class, which the constructors fix.
    switch (t.kind()) {
    case ZaKindTranslation: return static_cast<const ZaTranslation&>(t).sysVarId();
    case ZaKindRotation: return static_cast<const ZaRotation&>(t).sysVarId();
    default: return 0;
    }
}

// A combination, or a simple transform whose id is not 0.
bool isDriven(const ZaUnlockedTransform& t)
{
    // A negative id also counts as driven here, although sysVarIds lists only ids above 0.
    return t.isCombination() || simpleIdOf(t) != 0;
}

}  // namespace

// ---------------------------------------------------------------- factories

void ZaDOFAxisAndKind(int dof, int& axis, int& kind)
{
    if (dof < 1 || dof > 6)
        return;
    // Codes run X, Y, Z within each group of three: code 5 gives (5 - 1) % 3 = 1, the Y axis, and
    // being above 3 it is a rotation.
    axis = (dof - 1) % 3;
    kind = dof <= 3 ? ZaKindTranslation : ZaKindRotation;
}

ZaUnlockedTransform* ZaNewTransform(int dof, int id)
{
    // The value -1 matches no kind, so a code outside 1..6, which leaves both variables untouched,
    // falls through to the null return.
    int axis = -1;
    int kind = -1;
    ZaDOFAxisAndKind(dof, axis, kind);
    if (kind == ZaKindTranslation)
        return new ZaTranslation(axis, id);
    if (kind == ZaKindRotation)
        return new ZaRotation(axis, id);
    return nullptr;
}

ZaUnlockedTransform* ZaNewCombTransform(int dof, const ZtArray<int>& ids,
                                        const ZtArray<float>& coefficients, float constant)
{
    // As in ZaNewTransform, -1 survives a bad code and leads to null. The constructors take the
    // coefficients before the ids, the reverse of this function's parameters.
    int axis = -1;
    int kind = -1;
    ZaDOFAxisAndKind(dof, axis, kind);
    if (kind == ZaKindTranslation)
        return new ZaCombTranslation(axis, coefficients, ids, constant);
    if (kind == ZaKindRotation)
        return new ZaCombRotation(axis, coefficients, ids, constant);
    return nullptr;
}

ZaUnlockedTransform* ZaCopyTransform(const ZaUnlockedTransform& t)
{
    // The base class is abstract and has no clone method, so the copy is chosen by kind. Simple
    // kinds are rebuilt from axis and id; combinations use their copy constructors, which carry
    // the terms and the constant along.
    switch (t.kind()) {
    case ZaKindTranslation: return new ZaTranslation(t.axis(), simpleIdOf(t));
    case ZaKindRotation: return new ZaRotation(t.axis(), simpleIdOf(t));
    case ZaKindCombTranslation: return new ZaCombTranslation(static_cast<const ZaCombTranslation&>(t));
    case ZaKindCombRotation: return new ZaCombRotation(static_cast<const ZaCombRotation&>(t));
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- list

ZaUnlockedTransformList::ZaUnlockedTransformList(const ZaUnlockedTransformList& other)
    : ZtDArray<ZaUnlockedTransform*>()
{
    appendCopies(other);
}

ZaUnlockedTransformList& ZaUnlockedTransformList::operator=(const ZaUnlockedTransformList& other)
{
    // Without the self-assignment test, destroyTransforms would empty the source before it is
    // copied.
    if (this != &other) {
        destroyTransforms();
        appendCopies(other);
    }
    return *this;
}

ZaUnlockedTransformList::~ZaUnlockedTransformList()
{
    destroyTransforms();
}

void ZaUnlockedTransformList::destroyTransforms()
{
    for (int i = count() - 1; i >= 0; --i)
        delete (*this)[i];
    // Dropping the pointers after the deletes lets the list be filled again and keeps the
    // destructor from deleting them twice.
    resize(0);
}

void ZaUnlockedTransformList::appendOwned(ZaUnlockedTransform* t)
{
    // Takes ownership. Ignoring null lets callers pass a factory's result straight in, so a bad
    // DOF code adds nothing.
    if (t)
        ZtDArray<ZaUnlockedTransform*>::append(t);
}

void ZaUnlockedTransformList::insertOwned(int position, ZaUnlockedTransform* t)
{
    if (!t)
        return;
    // The base insert is named explicitly because this class's own insert overloads hide it. A
    // position of count() or beyond, or a negative one, appends.
    if (position >= 0 && position < count())
        ZtDArray<ZaUnlockedTransform*>::insert(position, t);
    else
        ZtDArray<ZaUnlockedTransform*>::append(t);
}

void ZaUnlockedTransformList::appendCopies(const ZaUnlockedTransformList& other)
{
    // The count is taken before the loop; when a list is appended to itself, testing count() each
    // time would never end.
    const int n = other.count();   // other may be this list
    for (int i = 0; i < n; ++i)
        appendOwned(ZaCopyTransform(*other[i]));
}

void ZaUnlockedTransformList::appendCopy(const ZaUnlockedTransform& transform)
{
    appendOwned(ZaCopyTransform(transform));
}

void ZaUnlockedTransformList::append(int dof, int id)
{
    appendOwned(ZaNewTransform(dof, id));
}

void ZaUnlockedTransformList::append(int dof, const ZtArray<int>& ids, const ZtArray<float>& coefficients,
                                     float constant)
{
    appendOwned(ZaNewCombTransform(dof, ids, coefficients, constant));
}

void ZaUnlockedTransformList::insert(int position, int dof, int id)
{
    insertOwned(position, ZaNewTransform(dof, id));
}

void ZaUnlockedTransformList::insert(int position, int dof, const ZtArray<int>& ids,
                                     const ZtArray<float>& coefficients, float constant)
{
    insertOwned(position, ZaNewCombTransform(dof, ids, coefficients, constant));
}

void ZaUnlockedTransformList::replace(int index, const ZaUnlockedTransform& transform)
{
    if (index < 0 || index >= count())
        return;
    // The copy is made before anything is changed, so an unknown kind leaves the old transform in
    // place.
    ZaUnlockedTransform* copy = ZaCopyTransform(transform);
    if (!copy)
        return;
    ZaUnlockedTransform* old = (*this)[index];
    (*this)[index] = copy;
    delete old;   // transform may have been this one
}

// ---------------------------------------------------------------- queries

ZaUnlockedTransform* ZaUnlockedTransformList::find(int kind, int axis) const
{
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->kind() == kind && (*this)[i]->axis() == axis)
            return (*this)[i];
    return nullptr;
}

ZaUnlockedTransform* ZaUnlockedTransformList::transformForChannel(int channel) const
{
    // Simple and combination transforms share channels, so either can be returned, unlike find,
    // which wants the exact kind.
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->channelIndex() == channel)
            return (*this)[i];
    return nullptr;
}

ZaUnlockedTransform* ZaUnlockedTransformList::transformForDOF(int dof) const
{
    if (dof < 1 || dof > 6)
        return nullptr;
    const int axis = (dof - 1) % 3;
    const bool rotation = dof > 3;
    for (int i = 0; i < count(); ++i) {
        const ZaUnlockedTransform* t = (*this)[i];
        if (t->axis() == axis && (rotation ? isRotationKind(t->kind()) : isTranslationKind(t->kind())))
            return (*this)[i];
    }
    return nullptr;
}

int ZaUnlockedTransformList::simpleId(const ZaUnlockedTransform* t)
{
    return t ? simpleIdOf(*t) : 0;
}

bool ZaUnlockedTransformList::hasUnlocked(bool rotation, int axis) const
{
    // The whole list is searched, so a locked transform does not hide a driven one later on the
    // same axis.
    for (int i = 0; i < count(); ++i) {
        const ZaUnlockedTransform* t = (*this)[i];
        if (t->isRotation() == rotation && t->axis() == axis && isDriven(*t))
            return true;
    }
    return false;
}

bool ZaUnlockedTransformList::hasUnlockedRotation() const
{
    return hasUnlockedRX() || hasUnlockedRY() || hasUnlockedRZ();
}

bool ZaUnlockedTransformList::hasUnlockedTranslation() const
{
    return hasUnlockedTX() || hasUnlockedTY() || hasUnlockedTZ();
}

int ZaUnlockedTransformList::dofCodeAt(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    return (*this)[index]->dofCode();
}

void ZaUnlockedTransformList::dofCodes(ZtList<int>& codes) const
{
    // Positions past the end of the list give -1, so a list of four transforms yields four codes
    // and then -1 twice.
    codes.clear();
    for (int i = 0; i < 6; ++i)
        codes.append(dofCodeAt(i));
}

void ZaUnlockedTransformList::rotationOrder(ZtArray<int>& order) const
{
    int next = 0;
    // Codes 4..6 become 1..3, so tx, rz, rx writes 3, 1. Elements beyond the rotations found keep
    // their old values.
    for (int i = 0; i < 6 && next < order.count(); ++i) {
        const int code = dofCodeAt(i);
        if (code >= 4 && code <= 6)
            order[next++] = code - 3;
    }
}

void ZaUnlockedTransformList::rotationAxes(int* axes) const
{
    // Nothing limits the writes here, so the buffer needs one element per rotation in the list,
    // repeated axes included.
    int next = 0;
    for (int i = 0; i < count(); ++i) {
        const ZaUnlockedTransform* t = (*this)[i];
        if (t->isRotation() && t->axis() >= 0 && t->axis() <= 2)
            axes[next++] = t->axis() + 1;
    }
}

void ZaUnlockedTransformList::rotationAxes(ZtArray<int>& axes) const
{
    int next = 0;
    for (int i = 0; i < count() && next < axes.count(); ++i) {
        const ZaUnlockedTransform* t = (*this)[i];
        if (t->isRotation() && t->axis() >= 0 && t->axis() <= 2)
            axes[next++] = t->axis() + 1;
    }
}

void ZaUnlockedTransformList::drivenRotationOrder(ZtDArray<int>& out) const
{
    out.resize(0);
    for (int i = 0; i < count(); ++i) {
        const ZaUnlockedTransform* t = (*this)[i];
        if (!t->isRotation() || t->axis() < 0 || t->axis() > 2)
            continue;
        // The test is on the axis, not on this transform: a locked rotation is listed too when
        // another rotation on its axis is driven, so an axis number can appear twice.
        if (hasUnlocked(true, t->axis()))
            out.append(t->axis() + 1);
    }
}

void ZaUnlockedTransformList::transformsUsing(ZtDoubleLinkedList& out, int id) const
{
    // Each cell is a separately allocated pointer, while the transform it points to still belongs
    // to this list.
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->usesSysVar(id))
            out.append(new ZaUnlockedTransform*((*this)[i]));
}

bool ZaUnlockedTransformList::usesSysVar(int id) const
{
    for (int i = 0; i < count(); ++i)
        if ((*this)[i]->usesSysVar(id))
            return true;
    return false;
}

namespace {

void appendIds(const ZaUnlockedTransform& t, ZtDArray<int>& out)
{
    // A locked simple transform gives an empty array and so adds nothing.
    const ZtDArray<int> ids = t.sysVarIds();
    for (int k = 0; k < ids.count(); ++k)
        out.append(ids[k]);
}

}  // namespace

void ZaUnlockedTransformList::sysVarIds(ZtDArray<int>& out) const
{
    for (int i = 0; i < count(); ++i)
        appendIds(*(*this)[i], out);
}

void ZaUnlockedTransformList::translationSysVarIds(ZtDArray<int>& out) const
{
    for (int i = 0; i < count(); ++i)
        if (isTranslationKind((*this)[i]->kind()))
            appendIds(*(*this)[i], out);
}

void ZaUnlockedTransformList::rotationSysVarIds(ZtDArray<int>& out) const
{
    for (int i = 0; i < count(); ++i)
        if (isRotationKind((*this)[i]->kind()))
            appendIds(*(*this)[i], out);
}

void ZaUnlockedTransformList::renumberSysVars(const ZtArray<int>& table)
{
    // Each stored id is looked up once, so exchanges work: with the table 2, 1, id 1 becomes 2 and
    // id 2 becomes 1. A table entry of 0 locks a simple transform.
    const int n = table.count();
    for (int i = 0; i < count(); ++i) {
        ZaUnlockedTransform* t = (*this)[i];
        if (ZaSysVarComb* comb = t->combination()) {
            for (int k = 0; k < comb->termCount(); ++k) {
                const int id = comb->termId(k);
                if (id >= 1 && id <= n)
                    comb->setTermId(k, table[id - 1]);
            }
        } else {
            const int id = simpleIdOf(*t);
            if (id >= 1 && id <= n)
                t->setSysVarId(table[id - 1]);
        }
    }
}

// ---------------------------------------------------------------- normal form

void ZaUnlockedTransformList::addMissingDOFs()
{
    // Indexed directly by DOF code 1..6; element 0 is unused.
    bool present[7] = {false, false, false, false, false, false, false};
    for (int i = 0; i < count(); ++i)
        present[(*this)[i]->dofCode()] = true;
    for (int dof = 1; dof <= 6; ++dof)
        if (!present[dof])
            append(dof, 0);
    normalize();
}

namespace {

// Channel indices (ZtDOFChannel order): 0 rx, 1 ry, 2 rz, 3 tx, 4 ty, 5 tz.
enum { ChannelRX = 0, ChannelRY = 1, ChannelRZ = 2, ChannelTX = 3, ChannelTY = 4, ChannelTZ = 5 };

int positionOfChannel(const ZtDArray<ZaUnlockedTransform*>& list, int channel)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i]->channelIndex() == channel)
            return i;
    return -1;
}

}  // namespace

void ZaUnlockedTransformList::normalize()
{
    // Holds the same pointers as the list, not copies. The list itself stays unchanged until the
    // end, so the lookups below still see the old order.
    ZtDArray<ZaUnlockedTransform*> placed;
    for (int i = 0; i < count(); ++i)
        if (isDriven(*(*this)[i]))
            placed.append((*this)[i]);

    // Each undriven DOF: its channel, whether it is driven, and its anchor's channel
    // (-1: position 0).
    struct Step
    {
        int channel;
        bool driven;
        // Steps run in anchor order, so an undriven anchor is already placed when the next step
        // looks for it. With rx and ty driven, in that order, and the rest locked, the result is
        // tx, rx, ty, tz, rz, ry.
        int anchor;
    };
    const Step steps[] = {
        {ChannelTX, hasUnlockedTX(), -1},       {ChannelTY, hasUnlockedTY(), ChannelTX},
        {ChannelTZ, hasUnlockedTZ(), ChannelTY}, {ChannelRZ, hasUnlockedRZ(), ChannelTZ},
        {ChannelRY, hasUnlockedRY(), ChannelRZ}, {ChannelRX, hasUnlockedRX(), ChannelRY},
    };
    for (const Step& step : steps) {
        if (step.driven)
            continue;
        ZaUnlockedTransform* t = transformForChannel(step.channel);
        if (!t)
            continue;
        if (step.anchor < 0) {
            placed.insert(0, t);
            continue;
        }
        const int at = positionOfChannel(placed, step.anchor);
        // Without its anchor the transform is not placed and is destroyed below. addMissingDOFs
        // avoids this by filling every DOF first.
        if (at < 0)
            continue;
        if (at + 1 < placed.count())
            placed.insert(at + 1, t);
        else
            placed.append(t);
    }

    // Of several locked transforms on one undriven DOF only the first was placed, and a locked one
    // beside a driven one was not placed at all. The set tells these leftovers from the transforms
    // to keep.
    std::set<const ZaUnlockedTransform*> kept;
    for (int i = 0; i < placed.count(); ++i)
        kept.insert(placed[i]);
    for (int i = 0; i < count(); ++i)
        if (!kept.count((*this)[i]))
            delete (*this)[i];
    // The base assignment takes the pointers themselves; the list's own assignment would destroy
    // the transforms and make copies. It must follow the deletes, which still need the old
    // contents.
    ZtDArray<ZaUnlockedTransform*>::operator=(placed);
}
