/*
 * Implements ownership, copying, comparison, validity checks and text output for the three kinds
 * of pass and their per-body sets. Passes keep their sets by value, while the motion and IK sets
 * keep heap expressions by pointer, so copying a set clones its expressions and destroying it
 * deletes them. The list templates at the top do that work for both set types. Writing runs from
 * pass to set to expression, and a ZaCMDValueOwner object for the pass, then for the body, stays
 * alive around the output it covers. Validity checks go down the same levels.
 */
#include "ZaCMDPass.h"

#include <ostream>

#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDWriter.h"

namespace {

// Deletes the objects a pointer list owns, last first, and frees the cells.
template <class T>
void deleteOwned(ZtList<T*>& list)
{
    // Two things are freed per entry: the object, then the heap cell that held its pointer. The
    // object must go first, because its address is read from the cell.
    while (list.count() != 0) {
        T** cell = static_cast<T**>(list.remove(list.lastNode()));
        delete *cell;
        delete cell;
    }
}

template <class T>
void appendClones(ZtList<T*>& to, const ZtList<T*>& from)
{
    // Elements already in the target list stay, so a caller that wants a replacement clears it
    // first, as the assign() methods do. Order is kept.
    typename ZtList<T*>::ReadRange r(from);
    for (; r.begin != r.end; r.begin.next())
        to.append(ZtList<T*>::cell(r.begin)->clone());
}

// Equal counts and no unequal pair, in order.
template <class T>
bool pointerListsEqual(const ZtList<T*>& a, const ZtList<T*>& b)
{
    // With equal counts the loop needs an end test on one range only; the other runs out at the
    // same step. Two empty lists are equal.
    if (a.count() != b.count())
        return false;
    typename ZtList<T*>::ReadRange ra(a);
    typename ZtList<T*>::ReadRange rb(b);
    for (; ra.begin != ra.end; ra.begin.next(), rb.begin.next())
        if (*ZtList<T*>::cell(ra.begin) != *ZtList<T*>::cell(rb.begin))
            return false;
    return true;
}

template <class T>
bool valueListsEqual(const ZtList<T>& a, const ZtList<T>& b)
{
    if (a.count() != b.count())
        return false;
    typename ZtList<T>::ReadRange ra(a);
    typename ZtList<T>::ReadRange rb(b);
    // Needs only operator== from the element type, and compares the values themselves rather than
    // what a pointer refers to.
    for (; ra.begin != ra.end; ra.begin.next(), rb.begin.next())
        if (!(ZtList<T>::cell(ra.begin) == ZtList<T>::cell(rb.begin)))
            return false;
    return true;
}

// Every element of a value list carries its check word and is valid; the word is tested
// first.
template <class T>
bool valuesValid(const ZtList<T>& list)
{
    typename ZtList<T>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next()) {
        const T& value = ZtList<T>::cell(r.begin);
        // The short circuit matters for types whose isValid() is virtual: the call would go
        // through an object whose check word has already shown it to be wrong.
        if (value.checkWord != T::CheckWord || !value.isValid())
            return false;
    }
    return true;
}

// Every expression carries the check word and is valid; the word is tested first.
template <class T>
bool exprsValid(const ZtList<T*>& list)
{
    typename ZtList<T*>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next()) {
        const T* expr = ZtList<T*>::cell(r.begin);
        if (expr->checkWord != T::CheckWord || !expr->isValid())
            return false;
    }
    return true;
}

// A new default element appended to a value list; returns it.
template <class T>
T* appendNew(ZtList<T>& list)
{
    // The base class append takes the cell itself, so the pointer returned is the element in the
    // list and the caller can fill it in place. The list owns it from here on.
    T* cell = new T;
    list.ZtDoubleLinkedList::append(cell);
    return cell;
}

template <class T>
void writeExprBody(std::ostream& out, const ZtStr& targetName, const ZtList<T*>& exprs)
{
    // Declared before the first entry so that it covers the TARGET name as well as the
    // expressions, and released only after both blocks are closed.
    ZaCMDValueOwner owner(ZaCMDValueOwner::Body, targetName);
    cmdOpenBlock(out, "BODY");
    cmdWriteEntry(out, "TARGET", targetName);
    cmdOpenBlock(out, "EXPR");
    typename ZtList<T*>::ReadRange r(exprs);
    for (; r.begin != r.end; r.begin.next())
        ZtList<T*>::cell(r.begin)->write(out);
    // Closes EXPR, then BODY.
    cmdCloseBlock(out);
    cmdCloseBlock(out);
}

}  // namespace

// ZaCMDBodyExprs

ZaCMDBodyExprs::ZaCMDBodyExprs() : targetName(), exprs() {}

ZaCMDBodyExprs::ZaCMDBodyExprs(const ZaCMDBodyExprs& other) : targetName(), exprs()
{
    // Works on a set that is already constructed and empty, so the clearing inside assign() finds
    // nothing to delete.
    assign(other);
}

ZaCMDBodyExprs::~ZaCMDBodyExprs()
{
    clearExprs();
}

void ZaCMDBodyExprs::assign(const ZaCMDBodyExprs& other)
{
    // Without this test, assigning a set to itself would delete the expressions before they could
    // be cloned.
    if (&other == this)
        return;
    targetName = other.targetName;
    clearExprs();
    appendClones(exprs, other.exprs);
}

void ZaCMDBodyExprs::clearExprs()
{
    deleteOwned(exprs);
}

ZaCMDMotionExpr* ZaCMDBodyExprs::addExpr(ZaCMDMotionExpr* expr)
{
    // The expression must come from new and belong to no other set, since clearExprs() deletes it;
    // adding one pointer twice would delete it twice.
    exprs.append(expr);
    return expr;
}

bool ZaCMDBodyExprs::isValid() const
{
    return exprsValid(exprs);
}

bool ZaCMDBodyExprs::operator==(const ZaCMDBodyExprs& other) const
{
    return targetName == other.targetName && pointerListsEqual(exprs, other.exprs);
}

void ZaCMDBodyExprs::write(std::ostream& out) const
{
    writeExprBody(out, targetName, exprs);
}

// ZaCMDBodyIKExprs

ZaCMDBodyIKExprs::ZaCMDBodyIKExprs() : targetName(), exprs() {}

ZaCMDBodyIKExprs::ZaCMDBodyIKExprs(const ZaCMDBodyIKExprs& other)
    : targetName(), exprs()
{
    assign(other);
}

ZaCMDBodyIKExprs::~ZaCMDBodyIKExprs()
{
    clearExprs();
}

bool ZaCMDBodyIKExprs::isValid() const
{
    return exprsValid(exprs);
}

void ZaCMDBodyIKExprs::assign(const ZaCMDBodyIKExprs& other)
{
    // Same guard as in the motion set: clearing comes before cloning, so the source must be a
    // different object.
    if (&other == this)
        return;
    targetName = other.targetName;
    clearExprs();
    appendClones(exprs, other.exprs);
}

void ZaCMDBodyIKExprs::clearExprs()
{
    deleteOwned(exprs);
}

ZaCMDIKExpr* ZaCMDBodyIKExprs::addExpr(ZaCMDIKExpr* expr)
{
    exprs.append(expr);
    return expr;
}

bool ZaCMDBodyIKExprs::operator==(const ZaCMDBodyIKExprs& other) const
{
    return targetName == other.targetName && pointerListsEqual(exprs, other.exprs);
}

void ZaCMDBodyIKExprs::write(std::ostream& out) const
{
    writeExprBody(out, targetName, exprs);
}

// ZaCMDBodyTransformWeights

const char* transformWeightDofWord(int32_t dof)
{
    // The order follows the Dof enum, rotations first, and not the tx to rz order the motion
    // reader uses. Code 4 gives "ty"; -1 and 6 give null.
    static const char* const words[] = {"rx", "ry", "rz", "tx", "ty", "tz"};
    return dof >= 0 && dof < 6 ? words[dof] : nullptr;
}

ZaCMDBodyTransformWeights::ZaCMDBodyTransformWeights() : bodyName(), weights() {}

bool ZaCMDBodyTransformWeights::isValid() const
{
    // Only check words are tested here; the range of a dof code is tested when the weights are
    // written.
    for (ZaCMDTransformWeight& weight : weights)
        if (weight.checkWord != ZaCMDTransformWeight::CheckWord)
            return false;
    return true;
}

bool ZaCMDBodyTransformWeights::operator==(const ZaCMDBodyTransformWeights& other) const
{
    return bodyName == other.bodyName && valueListsEqual(weights, other.weights);
}

void ZaCMDBodyTransformWeights::write(std::ostream& out) const
{
    cmdWriteEntry(out, "NAME", bodyName);
    cmdOpenBlock(out, "WEIGHTS");
    if (weights.count() > 0) {
        out << cmdIndent().indent.chars();
        ZtList<ZaCMDTransformWeight>::ReadRange r(weights);
        // Weights (0, 10) and (4, 50) come out as "rx 10 ty 50": the blank goes before each pair
        // but the first. An empty list skips the line and leaves an empty WEIGHTS block.
        for (bool first = true; r.begin != r.end; r.begin.next(), first = false) {
            const ZaCMDTransformWeight& w = ZtList<ZaCMDTransformWeight>::cell(r.begin);
            const char* word = transformWeightDofWord(w.dof);
            if (!word) {
                // A code with no word cannot be written, so the stream is marked bad; the caller
                // learns of the failure from the stream state, as nothing is returned.
                out.setstate(std::ios::badbit);
                break;
            }
            out << (first ? "" : " ") << word << ' ' << w.weight;
        }
        out << '\n';
    }
    cmdCloseBlock(out);
}

// ZaCMDPass

ZaCMDPass::ZaCMDPass(const ZtStr& label) : kindLabel(label), name(label), disabled(false) {}

void ZaCMDPass::writePassName(std::ostream& out) const
{
    // A pass still named after its kind needs no entry, because the constructor gives a new pass
    // that same name. An IK pass named "IK Pass" writes nothing here; one renamed "Arms" writes
    // the entry.
    if (name != kindLabel)
        cmdWriteWordEntry(out, "PASS_NAME", quoteText(name, false).chars());
}

// ZaCMDMotionPass

const char* const ZaCMDMotionPass::KindLabel = "Motion Pass";

ZaCMDMotionPass::ZaCMDMotionPass() : ZaCMDPass(KindLabel), bodySets() {}

ZaCMDMotionPass::~ZaCMDMotionPass()
{
    bodySets.clear();
}

ZaCMDPass* ZaCMDMotionPass::clone() const
{
    ZaCMDMotionPass* copy = new ZaCMDMotionPass;
    copy->kindLabel = kindLabel;
    copy->name = name;
    copy->disabled = disabled;
    // Copies the sets by value, and the copy constructor of a set clones its expressions, so the
    // two passes share none.
    copy->bodySets.append(bodySets);
    return copy;
}

bool ZaCMDMotionPass::isValid() const
{
    return valuesValid(bodySets);
}

ZaCMDBodyExprs* ZaCMDMotionPass::addBodySet()
{
    return appendNew(bodySets);
}

bool ZaCMDMotionPass::operator==(const ZaCMDMotionPass& other) const
{
    // The kind label takes no part in the comparison.
    return name == other.name && disabled == other.disabled && valueListsEqual(bodySets, other.bodySets);
}

void ZaCMDMotionPass::write(std::ostream& out) const
{
    ZaCMDValueOwner owner(ZaCMDValueOwner::Pass, name);
    cmdOpenBlock(out, "COPY_MOTION");
    writePassName(out);
    for (ZaCMDBodyExprs& body : bodySets)
        body.write(out);
    cmdWriteYesNoEntry(out, "DISABLED", disabled);
    cmdCloseBlock(out);
}

// ZaCMDIKPass

const char* const ZaCMDIKPass::KindLabel = "IK Pass";

ZaCMDIKPass::ZaCMDIKPass()
    : ZaCMDPass(KindLabel), bodySets(), unaffectedBodies(), transformWeights(), accuracy(DefaultAccuracy)
{
}

ZaCMDIKPass::~ZaCMDIKPass()
{
    // Emptied in reverse order of declaration, the order in which the members themselves are
    // destroyed.
    transformWeights.clear();
    unaffectedBodies.clear();
    bodySets.clear();
}

ZaCMDPass* ZaCMDIKPass::clone() const
{
    // Starts from a default pass because the base class forbids copying, so a field added to the
    // class must be added here too or the clone keeps its default.
    ZaCMDIKPass* copy = new ZaCMDIKPass;
    copy->kindLabel = kindLabel;
    copy->name = name;
    copy->disabled = disabled;
    copy->bodySets.append(bodySets);
    copy->unaffectedBodies.append(unaffectedBodies);
    copy->transformWeights.append(transformWeights);
    copy->accuracy = accuracy;
    return copy;
}

bool ZaCMDIKPass::isValid() const
{
    // Unaffected bodies are plain strings without a check word, so they are not examined.
    return valuesValid(bodySets) && valuesValid(transformWeights);
}

ZaCMDBodyIKExprs* ZaCMDIKPass::addBodySet()
{
    return appendNew(bodySets);
}

void ZaCMDIKPass::write(std::ostream& out) const
{
    ZaCMDValueOwner owner(ZaCMDValueOwner::Pass, name);
    cmdOpenBlock(out, "APPLY_IK");
    writePassName(out);
    cmdWriteEntry(out, "ACCURACY", static_cast<int>(accuracy));
    {
        for (ZaCMDBodyIKExprs& body : bodySets)
            body.write(out);
    }
    if (transformWeights.count() > 0) {
        cmdOpenBlock(out, "BODY_TRANSFORM_WEIGHTS");
        // All bodies share one block: each adds a NAME entry followed by its own WEIGHTS block.
        for (ZaCMDBodyTransformWeights& bodyWeights : transformWeights)
            bodyWeights.write(out);
        cmdCloseBlock(out);
    }
    if (unaffectedBodies.count() > 0) {
        cmdOpenBlock(out, "UNAFFECTED_BODIES");
        for (ZtStr& item : unaffectedBodies) {
            // Names are written as bare lines with no key, so the check is told that the value
            // stands on a list line. It runs before the name is output.
            if (cmdCheckingValues())
                cmdCheckValue("UNAFFECTED_BODIES name", item, ZtValuePlace::ListLine);
            out << cmdIndent().indent.chars();
            item.printOn(out);
            out << '\n';
        }
        cmdCloseBlock(out);
    }
    cmdWriteYesNoEntry(out, "DISABLED", disabled);
    cmdCloseBlock(out);
}

// ZaCMDVarPass

const char* const ZaCMDVarPass::KindLabel = "Var Pass";

ZaCMDVarPass::ZaCMDVarPass() : ZaCMDPass(KindLabel), group() {}

ZaCMDVarPass::~ZaCMDVarPass()
{
    group.clear();
}

ZaCMDPass* ZaCMDVarPass::clone() const
{
    ZaCMDVarPass* copy = new ZaCMDVarPass;
    copy->kindLabel = kindLabel;
    copy->name = name;
    copy->disabled = disabled;
    copy->group.assign(group);
    return copy;
}

bool ZaCMDVarPass::isValid() const
{
    // The group is a member, not a list element, so its check word is tested here directly, before
    // its own isValid() is called.
    return group.groupCheckWord == ZaCMDVarGroup::GroupCheckWord && group.isValid();
}

void ZaCMDVarPass::write(std::ostream& out) const
{
    ZaCMDValueOwner owner(ZaCMDValueOwner::Pass, name);
    cmdOpenBlock(out, "DEFINE_VARIABLES");
    writePassName(out);
    // Writes just the contents of the group, since the DEFINE_VARIABLES block already encloses
    // them.
    group.writeChildren(out);
    cmdCloseBlock(out);
}
