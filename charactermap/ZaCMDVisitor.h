// The visitor interfaces of the character-map model: channel visitors (every channel
// value of an expression, a variable group or a whole document), variable visitors
// (every scalar, vector and rotation variable; never a group), the by-kind variable
// visitor and the name callback of the expression-text scans.
//
// Walks take the read-only form and call it synchronously in a fixed order. A channel
// handed to a visitor is valid for that call only (a vector that holds its defaults hands
// over channels made for the visit). A modifying visitor runs through a walk inside its
// adapter (ZaCMDUnconstChannelVisitor, ZaCMDUnconstVarVisitor), which hands each object
// on as modifiable; the walked objects are then modifiable ones.
#ifndef ZACMDVISITOR_H
#define ZACMDVISITOR_H

#include "ZtStr.h"

class ZaCMDChannelValue;
class ZaCMDVarBase;
class ZaCMDScalarVar;
class ZaCMDVectorVar;
class ZaCMDRotVar;

class ZaCMDConstChannelVisitor
{
public:
    virtual ~ZaCMDConstChannelVisitor() {}
    virtual void visit(const ZaCMDChannelValue& channel) = 0;
    // True when a visit of a channel that holds its defaults does nothing: a vector that
    // holds its defaults is then passed over.
    virtual bool ignoresDefaults() const { return false; }
};

class ZaCMDChannelVisitor
{
public:
    virtual ~ZaCMDChannelVisitor() {}
    virtual void visit(ZaCMDChannelValue& channel) = 0;
    virtual bool ignoresDefaults() const { return false; }   // as the read-only form's
};

// A read-only channel visitor forwarding every channel to a modifying one.
class ZaCMDUnconstChannelVisitor : public ZaCMDConstChannelVisitor
{
public:
    explicit ZaCMDUnconstChannelVisitor(ZaCMDChannelVisitor& wrapped) : wrapped_(wrapped) {}
    void visit(const ZaCMDChannelValue& channel) override
    {
        wrapped_.visit(const_cast<ZaCMDChannelValue&>(channel));
    }
    bool ignoresDefaults() const override { return wrapped_.ignoresDefaults(); }

private:
    ZaCMDChannelVisitor& wrapped_;
};

// Called with scalar, vector and rotation variables only.
class ZaCMDConstVarVisitor
{
public:
    virtual ~ZaCMDConstVarVisitor() {}
    virtual void visit(const ZaCMDVarBase& variable) = 0;
};

class ZaCMDVarVisitor
{
public:
    virtual ~ZaCMDVarVisitor() {}
    virtual void visit(ZaCMDVarBase& variable) = 0;
};

// A read-only variable visitor forwarding every variable to a modifying one.
class ZaCMDUnconstVarVisitor : public ZaCMDConstVarVisitor
{
public:
    explicit ZaCMDUnconstVarVisitor(ZaCMDVarVisitor& wrapped) : wrapped_(wrapped) {}
    void visit(const ZaCMDVarBase& variable) override { wrapped_.visit(const_cast<ZaCMDVarBase&>(variable)); }

private:
    ZaCMDVarVisitor& wrapped_;
};

// Variables by kind (modifiable). Not deleted through this interface.
class VarVisitor
{
public:
    virtual void onScalar(ZaCMDScalarVar& variable) = 0;
    virtual void onVector(ZaCMDVectorVar& variable) = 0;
    virtual void onRotation(ZaCMDRotVar& variable) = 0;

protected:
    ~VarVisitor() {}
};

// The name callback of an expression-text scan: called with the text and the start and
// end (one past the last character) of a name in it that names a variable; may change
// the text and returns the position at which the scan continues.
class ForEachVarFunc
{
public:
    virtual ~ForEachVarFunc() {}
    virtual int onName(ZtStr& text, int start, int end) = 0;
};

#endif
