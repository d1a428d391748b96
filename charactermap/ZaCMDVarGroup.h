// Variables of a character map: the abstract variable, the scalar, vector and rotation
// variables and the variable group that the document (its global variables) and
// variable-definition passes hold by value.
//
// A group owns its children (variables and nested groups) and deletes them through
// their virtual destructors; every add stores a copy; names may repeat. Callers test the
// kind of a variable with asScalar, asVector, asRotation and asGroup, in that order.
#ifndef ZACMDVARGROUP_H
#define ZACMDVARGROUP_H

#include <cstdint>
#include <iosfwd>

#include "ZaCMDChannelValue.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtStr.h"

class ZaCMDScalarVar;
class ZaCMDVectorVar;
class ZaCMDRotVar;
class ZaCMDVarGroup;
class ZaCMDConstChannelVisitor;
class ZaCMDConstVarVisitor;
class VarVisitor;

class ZaCMDVarBase
{
public:
    enum : uint64_t { CheckWord = 0xA123BC };

    ZaCMDVarBase() : name() {}
    explicit ZaCMDVarBase(const ZtStr& n) : name(n) {}
    virtual ~ZaCMDVarBase() = default;

    virtual ZaCMDVarBase* clone() const = 0;
    // Each kind answers itself from its own pair; null otherwise.
    virtual const ZaCMDScalarVar* asScalar() const { return nullptr; }
    virtual ZaCMDScalarVar* asScalar() { return nullptr; }
    virtual const ZaCMDVectorVar* asVector() const { return nullptr; }
    virtual ZaCMDVectorVar* asVector() { return nullptr; }
    virtual const ZaCMDRotVar* asRotation() const { return nullptr; }
    virtual ZaCMDRotVar* asRotation() { return nullptr; }
    virtual const ZaCMDVarGroup* asGroup() const { return nullptr; }
    virtual ZaCMDVarGroup* asGroup() { return nullptr; }
    virtual bool isValid() const = 0;
    // Same kind and equal contents (the pairwise test of group equality).
    virtual bool equals(const ZaCMDVarBase& other) const = 0;
    // The variable's block (VARIABLE or VARIABLE_GROUP) at the current indentation.
    virtual void write(std::ostream& out) const = 0;

    ZtCheckWord<CheckWord> checkWord;
    ZtStr name;   // NAME; null for an unnamed group

protected:
    ZaCMDVarBase(const ZaCMDVarBase& other) = default;

private:
    ZaCMDVarBase& operator=(const ZaCMDVarBase&) = delete;
};

class ZaCMDScalarVar : public ZaCMDVarBase
{
public:
    ZaCMDScalarVar(const ZtStr& name, const ZaCMDChannelValue& value);
    ZaCMDScalarVar(const ZaCMDScalarVar& other);

    ZaCMDVarBase* clone() const override;
    const ZaCMDScalarVar* asScalar() const override { return this; }
    ZaCMDScalarVar* asScalar() override { return this; }
    // The channel value carries its check word.
    bool isValid() const override;
    // A scalar with an equal name and value.
    bool equals(const ZaCMDVarBase& other) const override;
    // "VARIABLE {", NAME, "TYPE: SCALAR", the channel as VALUE (ranges allowed), "}".
    void write(std::ostream& out) const override;

    ZaCMDChannelValue value;   // VALUE
};

// Vector and rotation variables: the same fields, the file types VECTOR and ROTATION.
class ZaCMDVectorVar : public ZaCMDVarBase
{
public:
    enum ValueType { Interactive = 0, Explicit = 1 };   // any value but 1 is interactive

    ZaCMDVectorVar(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                   const ZaCMDChannelValue& x, const ZaCMDChannelValue& y, const ZaCMDChannelValue& z);
    ZaCMDVectorVar(const ZaCMDVectorVar& other);

    bool isExplicit() const { return valueType == Explicit; }

    ZaCMDVarBase* clone() const override;
    const ZaCMDVectorVar* asVector() const override { return this; }
    ZaCMDVectorVar* asVector() override { return this; }
    // x, y and z carry their check words.
    bool isValid() const override;
    // A vector with equal name, value type, expression and channels.
    bool equals(const ZaCMDVarBase& other) const override;
    // "VARIABLE {", NAME, "TYPE: VECTOR", the VALUE block, "}".
    void write(std::ostream& out) const override;

    int32_t valueType;   // 1 EXPLICIT, otherwise INTERACTIVE
    ZtStr expression;    // EXPRESSION of an explicit vector; null when none
    ZaCMDChannelValue x;
    ZaCMDChannelValue y;
    ZaCMDChannelValue z;
};

class ZaCMDRotVar : public ZaCMDVarBase
{
public:
    enum ValueType { Interactive = 0, Explicit = 1 };

    ZaCMDRotVar(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                const ZaCMDChannelValue& x, const ZaCMDChannelValue& y, const ZaCMDChannelValue& z);
    ZaCMDRotVar(const ZaCMDRotVar& other);

    bool isExplicit() const { return valueType == Explicit; }

    ZaCMDVarBase* clone() const override;
    const ZaCMDRotVar* asRotation() const override { return this; }
    ZaCMDRotVar* asRotation() override { return this; }
    bool isValid() const override;
    bool equals(const ZaCMDVarBase& other) const override;
    // "VARIABLE {", NAME, "TYPE: ROTATION", the VALUE block, "}".
    void write(std::ostream& out) const override;

    int32_t valueType;
    ZtStr expression;
    ZaCMDChannelValue x;
    ZaCMDChannelValue y;
    ZaCMDChannelValue z;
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

    // Each appends a copy and returns it.
    ZaCMDScalarVar* addScalar(const ZaCMDScalarVar& variable);
    ZaCMDVectorVar* addVector(const ZaCMDVectorVar& variable);
    ZaCMDRotVar* addRotation(const ZaCMDRotVar& variable);
    // A new group with the given one's name, then assigned from it (a deep copy).
    ZaCMDVarGroup* addGroup(const ZaCMDVarGroup& group);
    // Built from the arguments (the channels copied), then appended as above.
    ZaCMDVectorVar* addVector(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                              const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                              const ZaCMDChannelValue& z);
    ZaCMDRotVar* addRotation(const ZtStr& name, const ZtStr& expression, int32_t valueType,
                             const ZaCMDChannelValue& x, const ZaCMDChannelValue& y,
                             const ZaCMDChannelValue& z);
    // A scalar, vector or rotation by its kind; a group is not added (null).
    ZaCMDVarBase* add(const ZaCMDVarBase& variable);
    // Any child kind, groups included (a deep copy); returns the copy.
    ZaCMDVarBase* addCopy(const ZaCMDVarBase& variable);

    int childCount() const { return children.count(); }
    bool hasChildren() const { return children.count() > 0; }
    // The first scalar, vector or rotation of that name, depth first through nested
    // groups; group names are never matched.
    const ZaCMDVarBase* findVariable(const ZtStr& name) const;
    ZaCMDVarBase* findVariable(const ZtStr& name);
    bool hasVariable(const ZtStr& name) const { return findVariable(name) != nullptr; }
    // Scalars, vectors and rotations, nested groups included.
    int countVariables() const;
    // Appends every scalar, vector and rotation in child order, descending only into
    // nested groups without a name.
    void collectVariables(ZtDArray<ZaCMDVarBase*>& out) const;
    // Appends the names of the scalars, vectors and rotations in child order; a named
    // nested group gives its own name, an unnamed one the names inside it.
    void collectNames(ZtList<ZtStr>& out) const;
    // Appends every explicit variable (a scalar whose channel is explicit, a vector or
    // rotation of value type EXPLICIT), all nested groups descended.
    void collectExplicitVariables(ZtList<ZaCMDVarBase*>& out) const;

    // Walks, children in order, nested groups at their position: every channel value
    // (a scalar's value; x, y, z of a vector or rotation); every scalar, vector and
    // rotation; every variable by its kind.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const;
    void visitVars(ZaCMDConstVarVisitor& visitor) const;
    void visitVarKinds(VarVisitor& visitor);

    ZaCMDVarBase* clone() const override;
    const ZaCMDVarGroup* asGroup() const override { return this; }
    ZaCMDVarGroup* asGroup() override { return this; }
    // Every child carries the variable check word (nested groups are not descended).
    bool isValid() const override;
    bool equals(const ZaCMDVarBase& other) const override;
    // Equal names, descriptions and child counts, children pairwise equal.
    bool operator==(const ZaCMDVarGroup& other) const;
    bool operator!=(const ZaCMDVarGroup& other) const { return !(*this == other); }

    // "VARIABLE_GROUP {", DESCRIPTION (quoted and escaped; a null description sets the
    // stream's bad state), NAME when not null, the children, "}".
    void write(std::ostream& out) const override;
    // The children's blocks only, in order (the document's and a pass's group).
    void writeChildren(std::ostream& out) const;

    ZtCheckWord<GroupCheckWord> groupCheckWord;
    ZtStr description;                   // DESCRIPTION
    ZtDArray<ZaCMDVarBase*> children;    // owned, in definition order

private:
    ZaCMDVarGroup& operator=(const ZaCMDVarGroup&) = delete;
    ZaCMDVarBase* append(ZaCMDVarBase* child);
};

#endif
