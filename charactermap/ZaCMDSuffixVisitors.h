// The visitors through which ZaCharacterMap::addSourceSuffix and the renaming of a
// variable reach every channel expression and every vector and rotation variable
// expression of a map (ZaCMDTextScan.h gives the text rules). Each holds references to
// the suffix or names and to the map's gathered variables, which must outlive it; the
// variables' names are read when the visitor is built.
#ifndef ZACMDSUFFIXVISITORS_H
#define ZACMDSUFFIXVISITORS_H

#include "ZaCMDTextScan.h"
#include "ZaCMDVisitor.h"
#include "ZtArray.h"
#include "ZtStr.h"

class ZaCMDVarBase;

// The suffix rule on one text: sourceSuffix on source references and variable names,
// targetSuffix on target references.
class AddSuffixOperation
{
public:
    AddSuffixOperation(const ZtStr& suffix, const ZtDArray<ZaCMDVarBase*>& variables,
                       const ZtStr& targetSuffix = ZtStr(""));
    // Nothing for a null text.
    void apply(ZtStr& text) const;

protected:
    const ZtStr& suffix;
    const ZtDArray<ZaCMDVarBase*>& variables;
    const ZtStr targetSuffix;

private:
    ZaCMDVarNames names_;
};

// The rename rule on one text: an identifier equal to oldName, when oldName names one of
// the variables, becomes newName.
class RenameOperation
{
public:
    RenameOperation(const ZtStr& oldName, const ZtStr& newName, const ZtDArray<ZaCMDVarBase*>& variables);
    void apply(ZtStr& text) const;

protected:
    const ZtStr& oldName;
    const ZtStr& newName;
    const ZtDArray<ZaCMDVarBase*>& variables;

private:
    ZaCMDVarNames names_;
};

// A channel's expression (not its driver expression), when not null.
class AddSuffixToChannelVisitor : public ZaCMDChannelVisitor, public AddSuffixOperation
{
public:
    using AddSuffixOperation::AddSuffixOperation;
    void visit(ZaCMDChannelValue& channel) override;
    // Only an expression text changes; a channel holding its defaults has none.
    bool ignoresDefaults() const override { return true; }
};

class RenameVarChannelVisitor : public ZaCMDChannelVisitor, public RenameOperation
{
public:
    using RenameOperation::RenameOperation;
    void visit(ZaCMDChannelValue& channel) override;
    // Only an expression text changes; a channel holding its defaults has none.
    bool ignoresDefaults() const override { return true; }
};

// The expression of a vector or rotation variable, when not null; scalars are left alone.
class AddSuffixToComplexVarExprVisitor : public VarVisitor, public AddSuffixOperation
{
public:
    using AddSuffixOperation::AddSuffixOperation;
    virtual ~AddSuffixToComplexVarExprVisitor() {}
    void onScalar(ZaCMDScalarVar& variable) override;
    void onVector(ZaCMDVectorVar& variable) override;
    void onRotation(ZaCMDRotVar& variable) override;
};

class RenameVarComplexVarExprVisitor : public VarVisitor, public RenameOperation
{
public:
    using RenameOperation::RenameOperation;
    virtual ~RenameVarComplexVarExprVisitor() {}
    void onScalar(ZaCMDScalarVar& variable) override;
    void onVector(ZaCMDVectorVar& variable) override;
    void onRotation(ZaCMDRotVar& variable) override;
};

#endif
