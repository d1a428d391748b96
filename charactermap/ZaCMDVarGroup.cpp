/*
 * Implements scalar, vector, rotation and group variables as a tree in which a group owns heap
 * copies of its children. Copying a group runs through assign, addCopy and the typed adds, which
 * make a new node per child and recurse through addGroup for nested groups. Searches, collections
 * and walks go over the children in index order, ask a child for its kind through the as...
 * functions and recurse where asGroup answers. Writing is virtual: a group opens its block and
 * calls write on its children, while vectors and rotations share one helper and differ there in
 * the type word alone.
 */
#include "ZaCMDVarGroup.h"

#include <ostream>

#include "ZaCMDVisitor.h"
#include "ZaCMDWriter.h"

namespace {

// NAME, TYPE and the VALUE block of a vector or rotation variable.
void writeTripleVar(std::ostream& out, const char* fileType, const ZtStr& name, int32_t valueType,
                    const ZtStr& expression, const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                    const ZaCMDChannelValue& z)
{
    cmdOpenBlock(out, "VARIABLE");
    cmdWriteEntry(out, "NAME", name);
    cmdWriteWordEntry(out, "TYPE", fileType);
    cmdOpenBlock(out, "VALUE");
    // The vector's constant also serves rotations, because both enums give Explicit the value 1.
    // Other values, 0 or 2 for example, take the INTERACTIVE branch, where an expression the
    // variable may hold is not written and so is lost on a save and reload.
    if (valueType == ZaCMDVectorVar::Explicit) {
        cmdWriteLine(out, "TYPE: EXPLICIT");
        if (!expression.isNull())
            writeExpressionLine(out, "EXPRESSION", expression);
    } else {
        cmdWriteLine(out, "TYPE: INTERACTIVE");
    }
    cmdWriteChannel(out, "X", x, true);
    cmdWriteChannel(out, "Y", y, true);
    cmdWriteChannel(out, "Z", z, true);
    cmdCloseBlock(out);
    cmdCloseBlock(out);
}

}  // namespace

// ZaCMDScalarVar

ZaCMDScalarVar::ZaCMDScalarVar(const ZtStr& n, const ZaCMDChannelValue& v) : ZaCMDVarBase(n), value(v) {}

ZaCMDScalarVar::ZaCMDScalarVar(const ZaCMDScalarVar& other) : ZaCMDVarBase(other), value(other.value) {}

ZaCMDVarBase* ZaCMDScalarVar::clone() const
{
    return new ZaCMDScalarVar(*this);
}

bool ZaCMDScalarVar::isValid() const
{
    // Tests the channel alone; the variable's own check word is tested by isValid of the group
    // that holds it.
    return value.checkWord == ZaCMDChannelValue::CheckWord;
}

bool ZaCMDScalarVar::equals(const ZaCMDVarBase& other) const
{
    // asScalar gives null for the other kinds, so the pointer has to be tested before name and
    // value are read through it.
    const ZaCMDScalarVar* scalar = other.asScalar();
    return scalar && name == scalar->name && value == scalar->value;
}

void ZaCMDScalarVar::write(std::ostream& out) const
{
    cmdOpenBlock(out, "VARIABLE");
    cmdWriteEntry(out, "NAME", name);
    cmdWriteLine(out, "TYPE: SCALAR");
    cmdWriteChannel(out, "VALUE", value, true);
    cmdCloseBlock(out);
}

// ZaCMDVectorVar

ZaCMDVectorVar::ZaCMDVectorVar(const ZtStr& n, const ZtStr& expr, int32_t type, const ZaCMDChannelValue& xv,
                               const ZaCMDChannelValue& yv, const ZaCMDChannelValue& zv)
    : ZaCMDVarBase(n), valueType(type), expression(expr), x(xv), y(yv), z(zv)
{
}

ZaCMDVectorVar::ZaCMDVectorVar(const ZaCMDVectorVar& other)
    : ZaCMDVarBase(other), valueType(other.valueType), expression(other.expression), x(other.x), y(other.y),
      z(other.z)
{
}

ZaCMDVarBase* ZaCMDVectorVar::clone() const
{
    return new ZaCMDVectorVar(*this);
}

bool ZaCMDVectorVar::isValid() const
{
    return x.checkWord == ZaCMDChannelValue::CheckWord && y.checkWord == ZaCMDChannelValue::CheckWord &&
           z.checkWord == ZaCMDChannelValue::CheckWord;
}

bool ZaCMDVectorVar::equals(const ZaCMDVarBase& other) const
{
    const ZaCMDVectorVar* v = other.asVector();
    return v && name == v->name && valueType == v->valueType && expression == v->expression && x == v->x &&
           y == v->y && z == v->z;
}

void ZaCMDVectorVar::write(std::ostream& out) const
{
    writeTripleVar(out, "VECTOR", name, valueType, expression, x, y, z);
}

// ZaCMDRotVar

ZaCMDRotVar::ZaCMDRotVar(const ZtStr& n, const ZtStr& expr, int32_t type, const ZaCMDChannelValue& xv,
                         const ZaCMDChannelValue& yv, const ZaCMDChannelValue& zv)
    : ZaCMDVarBase(n), valueType(type), expression(expr), x(xv), y(yv), z(zv)
{
}

ZaCMDRotVar::ZaCMDRotVar(const ZaCMDRotVar& other)
    : ZaCMDVarBase(other), valueType(other.valueType), expression(other.expression), x(other.x), y(other.y),
      z(other.z)
{
}

ZaCMDVarBase* ZaCMDRotVar::clone() const
{
    return new ZaCMDRotVar(*this);
}

bool ZaCMDRotVar::isValid() const
{
    return x.checkWord == ZaCMDChannelValue::CheckWord && y.checkWord == ZaCMDChannelValue::CheckWord &&
           z.checkWord == ZaCMDChannelValue::CheckWord;
}

bool ZaCMDRotVar::equals(const ZaCMDVarBase& other) const
{
    const ZaCMDRotVar* r = other.asRotation();
    return r && name == r->name && valueType == r->valueType && expression == r->expression && x == r->x &&
           y == r->y && z == r->z;
}

void ZaCMDRotVar::write(std::ostream& out) const
{
    writeTripleVar(out, "ROTATION", name, valueType, expression, x, y, z);
}

// ZaCMDVarGroup

ZaCMDVarGroup::ZaCMDVarGroup() : ZaCMDVarBase(), description(), children() {}

ZaCMDVarGroup::ZaCMDVarGroup(const ZtStr& n)
    : ZaCMDVarBase(n), description(), children()
{
}

// The children are rebuilt by assign and not copied as pointers: two groups sharing child pointers
// would both delete them in their destructors.
ZaCMDVarGroup::ZaCMDVarGroup(const ZaCMDVarGroup& other)
    : ZaCMDVarBase(other.name), description(), children()
{
    assign(other);
}

ZaCMDVarGroup::~ZaCMDVarGroup()
{
    clear();
}

// Pointers to children that the add, find and collect functions handed out dangle after this call.
void ZaCMDVarGroup::clear()
{
    name = ZtStr();
    description = ZtStr();
    for (int i = children.count() - 1; i >= 0; --i)
        delete children[i];
    // Drops the deleted pointers, so that a later clear, such as the destructor's, does not delete
    // them again.
    children.setSize(0);
}

void ZaCMDVarGroup::assign(const ZaCMDVarGroup& other)
{
    // Without this test clear would delete the children before they are copied. For the same
    // reason other must not be a group nested inside this one.
    if (&other == this)
        return;
    clear();
    name = other.name;
    description = other.description;
    for (int i = 0; i < other.children.count(); ++i)
        addCopy(*other.children[i]);
}

// Takes ownership: child must come from new and must not be deleted by the caller, since clear
// deletes it.
ZaCMDVarBase* ZaCMDVarGroup::append(ZaCMDVarBase* child)
{
    children.append(child);
    return child;
}

// The returned pointer refers to the stored copy and stays owned by the group; it lets the caller
// edit the variable in place.
ZaCMDScalarVar* ZaCMDVarGroup::addScalar(const ZaCMDScalarVar& variable)
{
    ZaCMDScalarVar* copy = new ZaCMDScalarVar(variable);
    append(copy);
    return copy;
}

ZaCMDVectorVar* ZaCMDVarGroup::addVector(const ZaCMDVectorVar& variable)
{
    ZaCMDVectorVar* copy = new ZaCMDVectorVar(variable);
    append(copy);
    return copy;
}

ZaCMDRotVar* ZaCMDVarGroup::addRotation(const ZaCMDRotVar& variable)
{
    ZaCMDRotVar* copy = new ZaCMDRotVar(variable);
    append(copy);
    return copy;
}

ZaCMDVarGroup* ZaCMDVarGroup::addGroup(const ZaCMDVarGroup& group)
{
    ZaCMDVarGroup* copy = new ZaCMDVarGroup(group.name);
    append(copy);
    // Recurses through addCopy and back into addGroup for nested groups, so the whole subtree is
    // duplicated. The copy already belongs to this group while it is being filled.
    copy->assign(group);
    return copy;
}

ZaCMDVectorVar* ZaCMDVarGroup::addVector(const ZtStr& n, const ZtStr& expression, int32_t valueType,
                                         const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                                         const ZaCMDChannelValue& z)
{
    // The temporary lasts for this statement only; the overload it is passed to stores a heap copy
    // of its own.
    return addVector(ZaCMDVectorVar(n, expression, valueType, x, y, z));
}

ZaCMDRotVar* ZaCMDVarGroup::addRotation(const ZtStr& n, const ZtStr& expression, int32_t valueType,
                                        const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                                        const ZaCMDChannelValue& z)
{
    return addRotation(ZaCMDRotVar(n, expression, valueType, x, y, z));
}

ZaCMDVarBase* ZaCMDVarGroup::add(const ZaCMDVarBase& variable)
{
    if (const ZaCMDScalarVar* s = variable.asScalar())
        return addScalar(*s);
    if (const ZaCMDVectorVar* v = variable.asVector())
        return addVector(*v);
    if (const ZaCMDRotVar* r = variable.asRotation())
        return addRotation(*r);
    // A group answers null to all three tests and ends up here, so callers that may pass one must
    // check the result or use addCopy.
    return nullptr;
}

ZaCMDVarBase* ZaCMDVarGroup::addCopy(const ZaCMDVarBase& variable)
{
    if (const ZaCMDVarGroup* g = variable.asGroup())
        return addGroup(*g);
    return add(variable);
}

// The first match in depth-first order wins. With the children group {b}, a, b, a search for "b"
// returns the one inside the group, because the group is searched before the later siblings.
const ZaCMDVarBase* ZaCMDVarGroup::findVariable(const ZtStr& wanted) const
{
    for (int i = 0; i < children.count(); ++i) {
        const ZaCMDVarBase* child = children[i];
        if (const ZaCMDVarGroup* group = child->asGroup()) {
            if (const ZaCMDVarBase* found = group->findVariable(wanted))
                return found;
        } else if (child->name == wanted) {
            return child;
        }
    }
    return nullptr;
}

ZaCMDVarBase* ZaCMDVarGroup::findVariable(const ZtStr& wanted)
{
    // The cast selects the const overload; without it this function would call itself without end.
    // Removing const from the result is legitimate because this group is not const here.
    return const_cast<ZaCMDVarBase*>(static_cast<const ZaCMDVarGroup*>(this)->findVariable(wanted));
}

int ZaCMDVarGroup::countVariables() const
{
    int total = 0;
    for (int i = 0; i < children.count(); ++i) {
        const ZaCMDVarGroup* group = children[i]->asGroup();
        // A group counts for its contents and not for itself: a scalar beside a group of two
        // vectors gives 3, and an empty group adds 0.
        total += group ? group->countVariables() : 1;
    }
    return total;
}

void ZaCMDVarGroup::collectVariables(ZtDArray<ZaCMDVarBase*>& out) const
{
    for (int i = 0; i < children.count(); ++i) {
        ZaCMDVarBase* child = children[i];
        if (const ZaCMDVarGroup* group = child->asGroup()) {
            // A named group is skipped with all its contents. For the children a, unnamed group
            // {b} and group G {c}, the result is a and b, whereas collectNames gives a, b and G.
            // Entries already in out are kept.
            if (group->name.isNull())
                group->collectVariables(out);
        } else {
            out.append(child);
        }
    }
}

void ZaCMDVarGroup::collectNames(ZtList<ZtStr>& out) const
{
    for (int i = 0; i < children.count(); ++i) {
        const ZaCMDVarBase* child = children[i];
        const ZaCMDVarGroup* group = child->asGroup();
        if (group && group->name.isNull())
            group->collectNames(out);
        else
            out.append(child->name);
    }
}

void ZaCMDVarGroup::collectExplicitVariables(ZtList<ZaCMDVarBase*>& out) const
{
    for (int i = 0; i < children.count(); ++i) {
        ZaCMDVarBase* child = children[i];
        // Starts false for each child and stays false for a group, whose recursive call has
        // already appended its explicit variables; the group itself is therefore not appended.
        bool isExplicit = false;
        if (const ZaCMDVarGroup* group = child->asGroup())
            group->collectExplicitVariables(out);
        else if (const ZaCMDScalarVar* s = child->asScalar())
            isExplicit = s->value.isExplicit();
        else if (const ZaCMDVectorVar* v = child->asVector())
            isExplicit = v->isExplicit();
        else if (const ZaCMDRotVar* r = child->asRotation())
            isExplicit = r->isExplicit();
        if (isExplicit)
            out.append(child);
    }
}

void ZaCMDVarGroup::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    for (int i = 0; i < children.count(); ++i) {
        const ZaCMDVarBase* child = children[i];
        if (const ZaCMDScalarVar* s = child->asScalar()) {
            visitor.visit(s->value);
        } else if (const ZaCMDVectorVar* v = child->asVector()) {
            visitor.visit(v->x);
            visitor.visit(v->y);
            visitor.visit(v->z);
        } else if (const ZaCMDRotVar* r = child->asRotation()) {
            visitor.visit(r->x);
            visitor.visit(r->y);
            visitor.visit(r->z);
        } else if (const ZaCMDVarGroup* g = child->asGroup()) {
            g->visitChannels(visitor);
        }
    }
}

void ZaCMDVarGroup::visitVars(ZaCMDConstVarVisitor& visitor) const
{
    for (int i = 0; i < children.count(); ++i) {
        const ZaCMDVarBase* child = children[i];
        // The visitor sees the contents of a group but is not told of the group itself.
        if (const ZaCMDVarGroup* g = child->asGroup())
            g->visitVars(visitor);
        else
            visitor.visit(*child);
    }
}

// The visitor receives the stored variables by non-const reference, so its changes land directly
// in the group.
void ZaCMDVarGroup::visitVarKinds(VarVisitor& visitor)
{
    for (int i = 0; i < children.count(); ++i) {
        ZaCMDVarBase* child = children[i];
        if (ZaCMDScalarVar* s = child->asScalar())
            visitor.onScalar(*s);
        else if (ZaCMDVectorVar* v = child->asVector())
            visitor.onVector(*v);
        else if (ZaCMDRotVar* r = child->asRotation())
            visitor.onRotation(*r);
        else if (ZaCMDVarGroup* g = child->asGroup())
            g->visitVarKinds(visitor);
    }
}

ZaCMDVarBase* ZaCMDVarGroup::clone() const
{
    return new ZaCMDVarGroup(*this);
}

bool ZaCMDVarGroup::isValid() const
{
    // Looks at the children's own check words and does not call their isValid, so bad channel
    // check words go unnoticed here. A group without children is valid.
    for (int i = 0; i < children.count(); ++i)
        if (children[i]->checkWord != ZaCMDVarBase::CheckWord)
            return false;
    return true;
}

bool ZaCMDVarGroup::equals(const ZaCMDVarBase& other) const
{
    const ZaCMDVarGroup* group = other.asGroup();
    return group && *this == *group;
}

bool ZaCMDVarGroup::operator==(const ZaCMDVarGroup& other) const
{
    // The counts must match before the loop, which indexes both arrays with the same i. Order
    // matters too: a, b differs from b, a.
    if (name != other.name || description != other.description ||
        children.count() != other.children.count())
        return false;
    for (int i = 0; i < children.count(); ++i)
        if (!children[i]->equals(*other.children[i]))
            return false;
    return true;
}

void ZaCMDVarGroup::write(std::ostream& out) const
{
    cmdOpenBlock(out, "VARIABLE_GROUP");
    // A missing description cannot simply be left out of the file, because readVariableGroup
    // refuses a group that has no DESCRIPTION.
    if (description.isNull()) {
        cmdWriteEntry(out, "DESCRIPTION", description);   // sets the bad state
    } else {
        cmdWriteWordEntry(out, "DESCRIPTION", quoteText(description, false).chars());
    }
    // Leaving NAME out keeps an unnamed group unnamed after reloading, and collectVariables and
    // collectNames descend only into unnamed groups.
    if (!name.isNull())
        cmdWriteEntry(out, "NAME", name);
    writeChildren(out);
    cmdCloseBlock(out);
}

// Writes no enclosing block and neither the name nor the description of this group, so a caller
// that needs those must use write.
void ZaCMDVarGroup::writeChildren(std::ostream& out) const
{
    for (int i = 0; i < children.count(); ++i)
        children[i]->write(out);
}
