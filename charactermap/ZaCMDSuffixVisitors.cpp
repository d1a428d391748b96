// The suffix and rename visitors, and ZaCharacterMap::addSourceSuffix built on them.
#include "ZaCMDSuffixVisitors.h"

#include <cstdint>

#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCMDVarGroup.h"
#include "ZaCharacterMap.h"

// Operations

AddSuffixOperation::AddSuffixOperation(const ZtStr& suffix_, const ZtDArray<ZaCMDVarBase*>& variables_,
                                       const ZtStr& targetSuffix_)
    : suffix(suffix_), variables(variables_), targetSuffix(targetSuffix_), names_(variables_)
{
}

void AddSuffixOperation::apply(ZtStr& text) const
{
    if (!text.isNull())
        addSuffixToSourceNames(text, suffix, names_, targetSuffix);
}

RenameOperation::RenameOperation(const ZtStr& oldName_, const ZtStr& newName_,
                                 const ZtDArray<ZaCMDVarBase*>& variables_)
    : oldName(oldName_), newName(newName_), variables(variables_), names_(variables_)
{
}

void RenameOperation::apply(ZtStr& text) const
{
    if (!text.isNull())
        renameVariableInText(text, oldName, newName, names_);
}

// Visitors

void AddSuffixToChannelVisitor::visit(ZaCMDChannelValue& channel)
{
    if (ZtStr* text = channel.editExpression())
        apply(*text);
}

void RenameVarChannelVisitor::visit(ZaCMDChannelValue& channel)
{
    if (ZtStr* text = channel.editExpression())
        apply(*text);
}

void AddSuffixToComplexVarExprVisitor::onScalar(ZaCMDScalarVar&) {}

void AddSuffixToComplexVarExprVisitor::onVector(ZaCMDVectorVar& variable)
{
    apply(variable.expression);
}

void AddSuffixToComplexVarExprVisitor::onRotation(ZaCMDRotVar& variable)
{
    apply(variable.expression);
}

void RenameVarComplexVarExprVisitor::onScalar(ZaCMDScalarVar&) {}

void RenameVarComplexVarExprVisitor::onVector(ZaCMDVectorVar& variable)
{
    apply(variable.expression);
}

void RenameVarComplexVarExprVisitor::onRotation(ZaCMDRotVar& variable)
{
    apply(variable.expression);
}

// The document's suffix operation

namespace {

// Names repeat all through a map (one source body in many expressions, mostly one shared
// string): while a suffix operation runs, names that shared a string share its suffixed
// form too, made once.
class SuffixedNames
{
public:
    SuffixedNames() = default;
    SuffixedNames(const SuffixedNames&) = delete;
    SuffixedNames& operator=(const SuffixedNames&) = delete;

    // The suffix appended to a name that is not null (nothing for an empty suffix).
    void append(ZtStr& name, const ZtStr& suffix)
    {
        if (name.isNull() || suffix.length() <= 0)
            return;
        const uintptr_t key = reinterpret_cast<uintptr_t>(name.chars()) ^
                              (reinterpret_cast<uintptr_t>(suffix.chars()) << 7);
        Slot& slot = slots_[(key >> 4) % Slots];
        // The old text is held, so that its address names no other text meanwhile.
        if (!slot.old.isNull() && slot.old.chars() == name.chars() && slot.suffix.chars() == suffix.chars()) {
            name = slot.result;
            return;
        }
        slot.old = name;
        slot.suffix = suffix;
        name.append(suffix.chars());
        slot.result = name;
    }

private:
    enum { Slots = 1024 };
    struct Slot
    {
        ZtStr old;
        ZtStr suffix;
        ZtStr result;
    };
    Slot slots_[Slots];
};

// The names of one suffix operation: the passes' bodies and explicit texts, the group
// descriptions and the variable and stream names, with the suffixed forms it made so far.
class SourceSuffixing
{
public:
    SourceSuffixing(const AddSuffixOperation& rule, const ZtStr& sourceSuffix, const ZtStr& targetSuffix)
        : rule_(rule), sourceSuffix_(sourceSuffix), targetSuffix_(targetSuffix)
    {
    }

    void source(ZtStr& name) { names_.append(name, sourceSuffix_); }
    void target(ZtStr& name) { names_.append(name, targetSuffix_); }

    void motionPass(ZaCMDMotionPass& pass)
    {
        for (ZaCMDBodyExprs& body : pass.bodySets) {
            target(body.targetName);
            for (ZaCMDMotionExpr* expr : body.exprs)
                motionExpr(*expr);
        }
    }

    void ikPass(ZaCMDIKPass& pass)
    {
        for (ZaCMDBodyIKExprs& body : pass.bodySets) {
            target(body.targetName);
            for (ZaCMDIKExpr* expr : body.exprs)
                ikExpr(*expr);
        }
        for (ZaCMDBodyTransformWeights& bodyWeights : pass.transformWeights)
            target(bodyWeights.bodyName);
        for (ZtStr& name : pass.unaffectedBodies)
            target(name);
    }

    // The DESCRIPTION of every direct sub-group (not of deeper ones).
    void subGroupDescriptions(ZaCMDVarGroup& group)
    {
        for (int i = 0; i < group.children.count(); ++i)
            if (ZaCMDVarGroup* sub = group.children[i]->asGroup())
                source(sub->description);
    }

private:
    void namedSource(ZaCMDSourceBody& body)
    {
        if (body.kind == ZaCMDSourceBody::Named)
            source(body.name);
    }

    // The position and orientation parts of motion expressions and IK goals alike; a
    // coordinate-system name other than "Global" names a source body.
    void posPart(ZaCMDPosBase& pos)
    {
        target(pos.relativeTargetBody);
        namedSource(pos.source);
        source(pos.relativeSourceBody);
        source(pos.curveVariable);
        if (pos.coordinateSystem != "Global")
            source(pos.coordinateSystem);
    }

    void orientPart(ZaCMDOrientBase& orient)
    {
        target(orient.relativeTargetBody);
        namedSource(orient.source);
        source(orient.relativeSourceBody);
        source(orient.curveVariable);
    }

    void motionExpr(ZaCMDMotionExpr& expr)
    {
        if (expr.isExplicit) {
            rule_.apply(expr.explicitText);
            return;
        }
        if (expr.isTrans() || expr.isRot() || expr.isDOF() || expr.isAttr()) {
            namedSource(static_cast<ZaCMDTrans&>(expr).source);
        } else if (expr.isOrient()) {
            orientPart(static_cast<ZaCMDOrient&>(expr));
        } else if (expr.isPos()) {
            posPart(static_cast<ZaCMDPos&>(expr));
        }
    }

    void ikExpr(ZaCMDIKExpr& expr)
    {
        if (expr.isExplicit) {
            rule_.apply(expr.explicitText);
            return;
        }
        if (expr.isPos())
            posPart(static_cast<ZaCMDIPos&>(expr));
        else if (expr.isOrient())
            orientPart(static_cast<ZaCMDIOrient&>(expr));
        // Floors and limits name no body.
    }

    const AddSuffixOperation& rule_;
    const ZtStr& sourceSuffix_;
    const ZtStr& targetSuffix_;
    SuffixedNames names_;
};

}  // namespace

void ZaCharacterMap::addSourceSuffix(const ZtStr& sourceSuffix, const ZtStr& targetSuffix)
{
    // 1. The variables whose names the texts may use (unnamed sub-groups descended only).
    ZtDArray<ZaCMDVarBase*> variables;
    collectVariables(variables);

    // 2. Every channel's expression.
    {
        AddSuffixToChannelVisitor visitor(sourceSuffix, variables, targetSuffix);
        visitChannels(visitor);
    }
    // 3. The expressions of vector and rotation variables.
    AddSuffixToComplexVarExprVisitor rule(sourceSuffix, variables, targetSuffix);
    visitVarKinds(rule);

    // 4. The passes' body names and explicit texts.
    SourceSuffixing suffixing(rule, sourceSuffix, targetSuffix);
    for (ZaCMDPass* p : passes) {
        if (p->isMotionPass())
            suffixing.motionPass(*static_cast<ZaCMDMotionPass*>(p));
        else if (p->isIKPass())
            suffixing.ikPass(*static_cast<ZaCMDIKPass*>(p));
    }

    // 5. Sub-group descriptions, then the variables' own names.
    suffixing.subGroupDescriptions(globalVars);
    for (ZaCMDPass* p : passes) {
        if (p->isVarPass())
            suffixing.subGroupDescriptions(static_cast<ZaCMDVarPass*>(p)->group);
    }
    collectVariables(variables);
    for (int i = 0; i < variables.count(); ++i)
        suffixing.source(variables[i]->name);

    // 6. Timecode-stream rules.
    for (ZaCMTimecodeStreamRule& stream : timecodeRules) {
        suffixing.target(stream.targetName);
        for (int i = 0; i < stream.targetBodies.count(); ++i)
            suffixing.target(stream.targetBodies[i]);
        if (stream.kind == ZaCMTimecodeStreamRule::CopySourceStream && stream.sourceName != "master")
            suffixing.source(stream.sourceName);
    }
}

void ZaCharacterMap::addSourceSuffix(const ZtStr& suffix)
{
    addSourceSuffix(suffix, suffix);
}
