// Body constants: the (body, constant, value) records that a skeleton's overridable
// constants and a motion header's per-body :const-override entries become, with the
// builders of their lists. A list owns its constants (allocated with new); its holder
// deletes them (ZaDeleteBodyConstants).
#ifndef ZABODYCONSTANT_H
#define ZABODYCONSTANT_H

#include <iosfwd>

#include "ZaAMCValues.h"
#include "ZtList.h"

class ZaAMCHeader;
class ZaASFDocument;
class ZaASFNode;

class ZaBodyConstant
{
public:
    virtual ~ZaBodyConstant() {}
    virtual bool isString() const { return false; }
    virtual bool isFloat() const { return false; }
    // A new constant of the same kind with copies of every field; the caller owns it.
    virtual ZaBodyConstant* clone() const = 0;
    // "body name: [lhumerus] const name: [color] value: [red]"; an unset name as NULL.
    // No line break.
    virtual void printOn(std::ostream& out) const = 0;
    // The same kind, the same names (unset equals only unset) and the same value.
    virtual bool equals(const ZaBodyConstant& other) const = 0;

    ZaOptionalText bodyName;       // unset when the node has no name
    ZaOptionalText constantName;

protected:
    ZaBodyConstant() {}
    ZaBodyConstant(const ZaBodyConstant&) = default;
    ZaBodyConstant& operator=(const ZaBodyConstant&) = default;

    void printNames(std::ostream& out) const;
    bool sameNames(const ZaBodyConstant& other) const;
};

class ZaBodyStringConstant : public ZaBodyConstant
{
public:
    ZaBodyStringConstant() {}
    ZaBodyStringConstant(const ZaBodyStringConstant&) = default;

    bool isString() const override { return true; }
    ZaBodyConstant* clone() const override { return new ZaBodyStringConstant(*this); }
    void printOn(std::ostream& out) const override;   // an unset value as [null]
    bool equals(const ZaBodyConstant& other) const override;

    ZaOptionalText value;   // unset when the source had none
};

class ZaBodyFloatConstant : public ZaBodyConstant
{
public:
    ZaBodyFloatConstant() : value(0.0f) {}
    ZaBodyFloatConstant(const ZaBodyFloatConstant&) = default;

    bool isFloat() const override { return true; }
    ZaBodyConstant* clone() const override { return new ZaBodyFloatConstant(*this); }
    void printOn(std::ostream& out) const override;   // the stream's own number format
    bool equals(const ZaBodyConstant& other) const override;   // a NaN equals nothing

    float value;
};

// The overridable constants of every root, each followed by its bones depth first
// (children in bone order), appended to list.
void ZaAddASFBodyConstants(ZtList<ZaBodyConstant*>& list, const ZaASFDocument& asf);
// The node's overridable constants in constant order, then those of its children.
// A constant whose stored kind does not fit its declared type gives none.
void ZaAddASFNodeBodyConstants(ZtList<ZaBodyConstant*>& list, const ZaASFDocument& asf,
                               const ZaASFNode& node);
// One constant per :const-override entry that names a body, bodies in byte order.
void ZaAddAMCBodyConstants(ZtList<ZaBodyConstant*>& list, const ZaAMCHeader& header);
// Deletes every constant of the list and empties it.
void ZaDeleteBodyConstants(ZtList<ZaBodyConstant*>& list);

#endif
