// The ordered DOF transforms of one body and the factories that make transforms from DOF
// codes (1 tx, 2 ty, 3 tz, 4 rx, 5 ry, 6 rz).
//
// List order is the order of application: the first transform is nearest the parent.
// The list owns its transforms: copies are deep (each transform copied by kind), and
// replacing, dropping or destroying the list destroys them.
#ifndef ZAUNLOCKEDTRANSFORMLIST_H
#define ZAUNLOCKEDTRANSFORMLIST_H

#include "ZaUnlockedTransform.h"
#include "ZtArray.h"
#include "ZtList.h"

class ZtDoubleLinkedList;

// Axis (0..2) and kind (ZaKindTranslation or ZaKindRotation) of a DOF code; both left
// untouched for a code outside 1..6.
void ZaDOFAxisAndKind(int dof, int& axis, int& kind);
// New transforms on the code's axis (owned by the caller); null for a code outside 1..6.
ZaUnlockedTransform* ZaNewTransform(int dof, int id);
// The arrays must have the same length.
ZaUnlockedTransform* ZaNewCombTransform(int dof, const ZtArray<int>& ids,
                                        const ZtArray<float>& coefficients, float constant);
// A new transform of the same class, axis and id or combination; null for an unknown kind.
ZaUnlockedTransform* ZaCopyTransform(const ZaUnlockedTransform& transform);

class ZaUnlockedTransformList : public ZtDArray<ZaUnlockedTransform*>
{
public:
    ZaUnlockedTransformList() {}
    ZaUnlockedTransformList(const ZaUnlockedTransformList& other);
    ZaUnlockedTransformList& operator=(const ZaUnlockedTransformList& other);
    ~ZaUnlockedTransformList() override;   // destroys what is still in the list

    // Destroys every transform, last first, and empties the list.
    void destroyTransforms();

    void appendCopies(const ZaUnlockedTransformList& other);
    void appendCopy(const ZaUnlockedTransform& transform);
    // Append or insert a new transform made from a DOF code; a code outside 1..6 adds
    // nothing. insert puts it before position when 0 <= position < count, else appends.
    void append(int dof, int id);
    void append(int dof, const ZtArray<int>& ids, const ZtArray<float>& coefficients, float constant);
    void insert(int position, int dof, int id);
    void insert(int position, int dof, const ZtArray<int>& ids, const ZtArray<float>& coefficients,
                float constant);
    // A copy of transform replaces (and destroys) the one at index; nothing outside the list.
    void replace(int index, const ZaUnlockedTransform& transform);
    using ZtDArray<ZaUnlockedTransform*>::append;

    // Finders: the first matching transform, or null.
    ZaUnlockedTransform* find(int kind, int axis) const;
    ZaUnlockedTransform* transformForChannel(int channel) const;
    // A translation kind on the axis for codes 1..3, a rotation kind for 4..6.
    ZaUnlockedTransform* transformForDOF(int dof) const;
    // The first simple transform on the axis; combinations are not considered.
    ZaUnlockedTransform* txTransform() const { return find(ZaKindTranslation, 0); }
    ZaUnlockedTransform* tyTransform() const { return find(ZaKindTranslation, 1); }
    ZaUnlockedTransform* tzTransform() const { return find(ZaKindTranslation, 2); }
    ZaUnlockedTransform* rxTransform() const { return find(ZaKindRotation, 0); }
    ZaUnlockedTransform* ryTransform() const { return find(ZaKindRotation, 1); }
    ZaUnlockedTransform* rzTransform() const { return find(ZaKindRotation, 2); }
    // The id of that simple transform; 0 without one.
    int txSysVarId() const { return simpleId(txTransform()); }
    int tySysVarId() const { return simpleId(tyTransform()); }
    int tzSysVarId() const { return simpleId(tzTransform()); }
    int rxSysVarId() const { return simpleId(rxTransform()); }
    int rySysVarId() const { return simpleId(ryTransform()); }
    int rzSysVarId() const { return simpleId(rzTransform()); }

    // Driven: a combination on the axis, or a simple transform with an id other than 0.
    bool hasUnlockedRX() const { return hasUnlocked(true, 0); }
    bool hasUnlockedRY() const { return hasUnlocked(true, 1); }
    bool hasUnlockedRZ() const { return hasUnlocked(true, 2); }
    bool hasUnlockedTX() const { return hasUnlocked(false, 0); }
    bool hasUnlockedTY() const { return hasUnlocked(false, 1); }
    bool hasUnlockedTZ() const { return hasUnlocked(false, 2); }
    bool hasUnlockedRotation() const;
    bool hasUnlockedTranslation() const;

    // The DOF code at index; -1 outside the list.
    int dofCodeAt(int index) const;
    // Empties codes, then appends dofCodeAt(0..5): always six entries.
    void dofCodes(ZtList<int>& codes) const;
    // The rotation codes among the first six, as axis numbers 1..3, from element 0; no
    // more than the array's count is written.
    void rotationOrder(ZtArray<int>& order) const;
    // Axis + 1 of every rotation, in list order, from element 0; the caller gives room
    // (the array form writes no more than its count).
    void rotationAxes(int* axes) const;
    void rotationAxes(ZtArray<int>& axes) const;
    // Empties out, then appends the axis numbers of the rotations, in list order, whose
    // axis is driven.
    void drivenRotationOrder(ZtDArray<int>& out) const;

    // Appends a heap cell holding a pointer to every transform that uses the id, as a
    // ZtList<ZaUnlockedTransform*> holds them; the caller frees the cells, not the transforms.
    void transformsUsing(ZtDoubleLinkedList& out, int id) const;
    bool usesSysVar(int id) const;
    // Every transform's ids in list order, repeats kept, appended to out.
    void sysVarIds(ZtDArray<int>& out) const;
    void translationSysVarIds(ZtDArray<int>& out) const;
    void rotationSysVarIds(ZtDArray<int>& out) const;
    // Id n in 1..table.count() becomes table[n - 1]; other ids stay.
    void renumberSysVars(const ZtArray<int>& table);

    // Appends a locked transform for each DOF that has none (tx, ty, tz, rx, ry, rz),
    // then normalize.
    void addMissingDOFs();
    // Driven transforms first, in their order; then each undriven DOF after its anchor:
    // tx at 0, ty after the first X translation, tz after the first Y translation, rz
    // after the first Z translation, ry after the first Z rotation, rx after the first Y
    // rotation. Locked transforms not placed again are destroyed.
    void normalize();

    // The id of a simple transform as stored (any sign); 0 for a combination or null.
    static int simpleId(const ZaUnlockedTransform* t);

private:
    bool hasUnlocked(bool rotation, int axis) const;
    void appendOwned(ZaUnlockedTransform* t);
    void insertOwned(int position, ZaUnlockedTransform* t);
};

#endif
