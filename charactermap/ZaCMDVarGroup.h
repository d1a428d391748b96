// Variables of a character map: the abstract variable and the variable group that the
// document (its global variables) and variable-definition passes hold by value.
//
// A group owns its children (variables and nested groups) and deletes them through
// their virtual destructors; every add stores a copy. The variable kinds (scalar,
// vector, rotation) derive from ZaCMDVarBase.
#ifndef ZACMDVARGROUP_H
#define ZACMDVARGROUP_H

#include <cstdint>
#include <iosfwd>

#include "ZtArray.h"
#include "ZtStr.h"

class ZaCMDVarGroup;

class ZaCMDVarBase
{
public:
    enum : uint64_t { CheckWord = 0xA123BC };

    ZaCMDVarBase() : checkWord(CheckWord), name() {}
    explicit ZaCMDVarBase(const ZtStr& n) : checkWord(CheckWord), name(n) {}
    virtual ~ZaCMDVarBase() { checkWord = 0; }

    virtual ZaCMDVarBase* clone() const = 0;
    // Null except for a group.
    virtual const ZaCMDVarGroup* asGroup() const { return nullptr; }
    virtual ZaCMDVarGroup* asGroup() { return nullptr; }
    virtual bool isValid() const = 0;
    // Same kind and equal contents.
    virtual bool equals(const ZaCMDVarBase& other) const = 0;
    // The variable's block (VARIABLE or VARIABLE_GROUP) at the current indentation.
    virtual void write(std::ostream& out) const = 0;

    uint64_t checkWord;
    ZtStr name;   // NAME; null for an unnamed group

protected:
    ZaCMDVarBase(const ZaCMDVarBase& other) : checkWord(CheckWord), name(other.name) {}

private:
    ZaCMDVarBase& operator=(const ZaCMDVarBase&) = delete;
};

class ZaCMDVarGroup : public ZaCMDVarBase
{
public:
    enum : uint64_t { GroupCheckWord = 0x22243F };

    ZaCMDVarGroup();                              // null name and description, no children
    explicit ZaCMDVarGroup(const ZtStr& name);
    ZaCMDVarGroup(const ZaCMDVarGroup& other);    // deep copy
    ~ZaCMDVarGroup() override;

    // Name and description null, every child deleted.
    void clear();
    // A deep copy of other (nothing when other is this group).
    void assign(const ZaCMDVarGroup& other);
    // Appends a copy (clone) of the variable or group; returns the copy.
    ZaCMDVarBase* addCopy(const ZaCMDVarBase& variable);
    // Appends a deep copy of the group; returns the copy.
    ZaCMDVarGroup* addGroup(const ZaCMDVarGroup& group);

    int childCount() const { return children.count(); }
    bool hasChildren() const { return children.count() > 0; }
    // The first variable (not group) of that name, depth first through nested groups.
    const ZaCMDVarBase* findVariable(const ZtStr& name) const;
    bool hasVariable(const ZtStr& name) const { return findVariable(name) != nullptr; }

    ZaCMDVarBase* clone() const override;
    const ZaCMDVarGroup* asGroup() const override { return this; }
    ZaCMDVarGroup* asGroup() override { return this; }
    // Every child carries the variable check word (nested groups are not descended).
    bool isValid() const override;
    bool equals(const ZaCMDVarBase& other) const override;
    // Equal names, descriptions and child counts, children pairwise equal.
    bool operator==(const ZaCMDVarGroup& other) const;
    bool operator!=(const ZaCMDVarGroup& other) const { return !(*this == other); }

    // The VARIABLE_GROUP block of this group.
    void write(std::ostream& out) const override;
    // The children's blocks only, in order (the document's and a pass's group).
    void writeChildren(std::ostream& out) const;

    uint64_t groupCheckWord;
    ZtStr description;                   // DESCRIPTION
    ZtDArray<ZaCMDVarBase*> children;    // owned, in definition order

private:
    ZaCMDVarGroup& operator=(const ZaCMDVarGroup&) = delete;
};

#endif
