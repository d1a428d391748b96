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
    SuffixedNames() { active() = this; }
    ~SuffixedNames() { active() = nullptr; }
    SuffixedNames(const SuffixedNames&) = delete;
    SuffixedNames& operator=(const SuffixedNames&) = delete;

    static SuffixedNames*& active()
    {
        static thread_local SuffixedNames* names = nullptr;
        return names;
    }

    void append(ZtStr& name, const ZtStr& suffix)
    {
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

void appendSuffix(ZtStr& name, const ZtStr& suffix)
{
    if (name.isNull() || suffix.length() <= 0)
        return;
    if (SuffixedNames* names = SuffixedNames::active())
        names->append(name, suffix);
    else
        name.append(suffix.chars());
}

// A coordinate-system name other than "Global" names a source body.
void appendToCoordinateSystem(ZtStr& name, const ZtStr& suffix)
{
    if (name != "Global")
        appendSuffix(name, suffix);
}

void appendToNamedSource(ZaCMDSourceBody& source, const ZtStr& suffix)
{
    if (source.kind == ZaCMDSourceBody::Named)
        appendSuffix(source.name, suffix);
}

void suffixMotionExpr(ZaCMDMotionExpr& expr, const AddSuffixOperation& rule, const ZtStr& sourceSuffix,
                      const ZtStr& targetSuffix)
{
    if (expr.isExplicit) {
        rule.apply(expr.explicitText);
        return;
    }
    if (expr.isTrans() || expr.isRot() || expr.isDOF() || expr.isAttr()) {
        appendToNamedSource(static_cast<ZaCMDTrans&>(expr).source, sourceSuffix);
    } else if (expr.isOrient()) {
        ZaCMDOrient& orient = static_cast<ZaCMDOrient&>(expr);
        appendSuffix(orient.relativeTargetBody, targetSuffix);
        appendToNamedSource(orient.source, sourceSuffix);
        appendSuffix(orient.relativeSourceBody, sourceSuffix);
        appendSuffix(orient.curveVariable, sourceSuffix);
    } else if (expr.isPos()) {
        ZaCMDPos& pos = static_cast<ZaCMDPos&>(expr);
        appendSuffix(pos.relativeTargetBody, targetSuffix);
        appendToNamedSource(pos.source, sourceSuffix);
        appendSuffix(pos.relativeSourceBody, sourceSuffix);
        appendSuffix(pos.curveVariable, sourceSuffix);
        appendToCoordinateSystem(pos.coordinateSystem, sourceSuffix);
    }
}

void suffixIKExpr(ZaCMDIKExpr& expr, const AddSuffixOperation& rule, const ZtStr& sourceSuffix,
                  const ZtStr& targetSuffix)
{
    if (expr.isExplicit) {
        rule.apply(expr.explicitText);
        return;
    }
    if (expr.isPos()) {
        ZaCMDIPos& pos = static_cast<ZaCMDIPos&>(expr);
        appendSuffix(pos.relativeTargetBody, targetSuffix);
        appendToNamedSource(pos.source, sourceSuffix);
        appendSuffix(pos.relativeSourceBody, sourceSuffix);
        appendSuffix(pos.curveVariable, sourceSuffix);
        appendToCoordinateSystem(pos.coordinateSystem, sourceSuffix);
    } else if (expr.isOrient()) {
        ZaCMDIOrient& orient = static_cast<ZaCMDIOrient&>(expr);
        appendSuffix(orient.relativeTargetBody, targetSuffix);
        appendToNamedSource(orient.source, sourceSuffix);
        appendSuffix(orient.relativeSourceBody, sourceSuffix);
        appendSuffix(orient.curveVariable, sourceSuffix);
    }
    // Floors and limits name no body.
}

void suffixMotionPass(ZaCMDMotionPass& pass, const AddSuffixOperation& rule, const ZtStr& sourceSuffix,
                      const ZtStr& targetSuffix)
{
    for (ZaCMDBodyExprs& item : pass.bodySets) {
        ZaCMDBodyExprs& body = item;
        appendSuffix(body.targetName, targetSuffix);
        for (ZaCMDMotionExpr* item2 : body.exprs)
            suffixMotionExpr(*item2, rule, sourceSuffix, targetSuffix);
    }
}

void suffixIKPass(ZaCMDIKPass& pass, const AddSuffixOperation& rule, const ZtStr& sourceSuffix,
                  const ZtStr& targetSuffix)
{
    {
        for (ZaCMDBodyIKExprs& item : pass.bodySets) {
            ZaCMDBodyIKExprs& body = item;
            appendSuffix(body.targetName, targetSuffix);
            for (ZaCMDIKExpr* item2 : body.exprs)
                suffixIKExpr(*item2, rule, sourceSuffix, targetSuffix);
        }
    }
    {
        for (ZaCMDBodyTransformWeights& bodyWeights : pass.transformWeights)
            appendSuffix(bodyWeights.bodyName, targetSuffix);
    }
    for (ZtStr& name : pass.unaffectedBodies)
        appendSuffix(name, targetSuffix);
}

// The DESCRIPTION of every direct sub-group (not of deeper ones).
void suffixSubGroupDescriptions(ZaCMDVarGroup& group, const ZtStr& suffix)
{
    for (int i = 0; i < group.children.count(); ++i)
        if (ZaCMDVarGroup* sub = group.children[i]->asGroup())
            appendSuffix(sub->description, suffix);
}

}  // namespace

void ZaCharacterMap::addSourceSuffix(const ZtStr& sourceSuffix, const ZtStr& targetSuffix)
{
    SuffixedNames names;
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
    for (ZaCMDPass* p : passes) {
        if (p->isMotionPass())
            suffixMotionPass(*static_cast<ZaCMDMotionPass*>(p), rule, sourceSuffix, targetSuffix);
        else if (p->isIKPass())
            suffixIKPass(*static_cast<ZaCMDIKPass*>(p), rule, sourceSuffix, targetSuffix);
    }

    // 5. Sub-group descriptions, then the variables' own names.
    suffixSubGroupDescriptions(globalVars, sourceSuffix);
    {
        for (ZaCMDPass* p : passes) {
            if (p->isVarPass())
                suffixSubGroupDescriptions(static_cast<ZaCMDVarPass*>(p)->group, sourceSuffix);
        }
    }
    collectVariables(variables);
    for (int i = 0; i < variables.count(); ++i)
        appendSuffix(variables[i]->name, sourceSuffix);

    // 6. Timecode-stream rules.
    for (ZaCMTimecodeStreamRule& item : timecodeRules) {
        ZaCMTimecodeStreamRule& stream = item;
        appendSuffix(stream.targetName, targetSuffix);
        for (int i = 0; i < stream.targetBodies.count(); ++i)
            appendSuffix(stream.targetBodies[i], targetSuffix);
        if (stream.kind == ZaCMTimecodeStreamRule::CopySourceStream && stream.sourceName != "master")
            appendSuffix(stream.sourceName, sourceSuffix);
    }
}

void ZaCharacterMap::addSourceSuffix(const ZtStr& suffix)
{
    addSourceSuffix(suffix, suffix);
}
