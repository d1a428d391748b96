#include "ZaCMDVarGroup.h"

#include <ostream>

#include "ZaCMDWriter.h"

ZaCMDVarGroup::ZaCMDVarGroup() : ZaCMDVarBase(), groupCheckWord(GroupCheckWord), description(), children() {}

ZaCMDVarGroup::ZaCMDVarGroup(const ZtStr& n)
    : ZaCMDVarBase(n), groupCheckWord(GroupCheckWord), description(), children()
{
}

ZaCMDVarGroup::ZaCMDVarGroup(const ZaCMDVarGroup& other)
    : ZaCMDVarBase(other.name), groupCheckWord(GroupCheckWord), description(), children()
{
    assign(other);
}

ZaCMDVarGroup::~ZaCMDVarGroup()
{
    clear();
    groupCheckWord = 0;
}

void ZaCMDVarGroup::clear()
{
    name = ZtStr();
    description = ZtStr();
    for (int i = children.count() - 1; i >= 0; --i)
        delete children[i];
    children.setSize(0);
}

void ZaCMDVarGroup::assign(const ZaCMDVarGroup& other)
{
    if (&other == this)
        return;
    clear();
    name = other.name;
    description = other.description;
    for (int i = 0; i < other.children.count(); ++i)
        addCopy(*other.children[i]);
}

ZaCMDVarBase* ZaCMDVarGroup::addCopy(const ZaCMDVarBase& variable)
{
    ZaCMDVarBase* copy = variable.clone();
    children.append(copy);
    return copy;
}

ZaCMDVarGroup* ZaCMDVarGroup::addGroup(const ZaCMDVarGroup& group)
{
    return addCopy(group)->asGroup();
}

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

ZaCMDVarBase* ZaCMDVarGroup::clone() const
{
    return new ZaCMDVarGroup(*this);
}

bool ZaCMDVarGroup::isValid() const
{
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
    cmdWriteQuotedEntry(out, "DESCRIPTION", description);
    if (!name.isNull())
        cmdWriteEntry(out, "NAME", name);
    writeChildren(out);
    cmdCloseBlock(out);
}

void ZaCMDVarGroup::writeChildren(std::ostream& out) const
{
    for (int i = 0; i < children.count(); ++i)
        children[i]->write(out);
}
