/*
 * Gathers the source and target body names used in a character map into two sorted sets and
 * derives the prefix and suffix that the names of a set share. collectBodyNames walks global
 * variables, then passes by kind, then channels, and adds to the same two sets throughout;
 * duplicates vanish on insertion. Expression texts go through collectBodyReferences, which is
 * given both sets, while structured fields add their names directly. bodyNameAffixes runs that
 * walk first and then reduces the two sets separately.
 */
#include "ZaCMDBodyNames.h"

#include "ZaCMDChannelValue.h"
#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCMDTextScan.h"
#include "ZaCMDVarGroup.h"
#include "ZaCharacterMap.h"
#include "ZtDiagnostics.h"

const char* const ZaCMDStrayBodyName = "stray_element_body";

std::set<ZtStr> removeStrayAndRoot(const std::set<ZtStr>& names, bool withoutRoot)
{
    std::set<ZtStr> out(names);
    out.erase(ZtStr(ZaCMDStrayBodyName));
    if (withoutRoot)
        out.erase(ZtStr("root"));
    return out;
}

void setCommonAffixesOfSet(ZtStr& prefix, ZtStr& suffix, const std::set<ZtStr>& names, bool withoutRoot)
{
    // The filter matters because one odd name ruins the result: man_hip and man_knee share the
    // prefix man_, but with root in the set nothing would be common.
    prefix.setCommonAffixes(suffix, removeStrayAndRoot(names, withoutRoot));
}

ZtStr commonSuffixOfSet(const std::set<ZtStr>& names)
{
    if (names.empty())
        return ZtStr("");
    ZtCommonSuffixFinder finder;
    // The filter may leave no names at all, for example when the set holds just root; the loop
    // then adds nothing and the finder's result is returned as it is.
    for (const ZtStr& name : removeStrayAndRoot(names, true))
        finder.add(name);
    return finder.result();
}

void ExplicitBodyNameVisitor::visit(const ZaCMDChannelValue& channel)
{
    if (channel.isExplicit() && !channel.expression().isNull())
        collectBodyReferences(sources_, targets_, channel.expression());
}

void collectVariableBodyReferences(std::set<ZtStr>& sources, std::set<ZtStr>& targets,
                                   const ZaCMDVarGroup& group)
{
    for (int i = 0; i < group.children.count(); ++i) {
        const ZaCMDVarBase* child = group.children[i];
        // Groups recurse with the same two sets, so nesting depth makes no difference to the
        // result. A child that is neither group, vector nor rotation matches no branch and adds
        // nothing.
        if (const ZaCMDVarGroup* nested = child->asGroup()) {
            collectVariableBodyReferences(sources, targets, *nested);
        } else if (const ZaCMDVectorVar* vector = child->asVector()) {
            if (vector->isExplicit() && !vector->expression.isNull())
                collectBodyReferences(sources, targets, vector->expression);
        } else if (const ZaCMDRotVar* rotation = child->asRotation()) {
            if (rotation->isExplicit() && !rotation->expression.isNull())
                collectBodyReferences(sources, targets, rotation->expression);
        }
    }
}

namespace {

void addIfSet(std::set<ZtStr>& names, const ZtStr& name)
{
    if (!name.isNull())
        names.insert(name);
}

void collectMotionPassNames(const ZaCMDMotionPass& pass, std::set<ZtStr>& sources, std::set<ZtStr>& targets)
{
    for (ZaCMDBodyExprs& item : pass.bodySets) {
        const ZaCMDBodyExprs& body = item;
        targets.insert(body.targetName);
        for (const ZaCMDMotionExpr* expr : body.exprs) {
            if (expr->isExplicit) {
                // An explicit expression contributes just what its text refers to; the continue
                // keeps its source field out of the sets.
                collectBodyReferences(sources, targets, expr->explicitText);
                continue;
            }
            // Stays null for an expression kind that none of the tests below match, and the check
            // after them then skips it. The last cast serves four kinds, so it holds only while
            // these derive from ZaCMDTrans.
            const ZaCMDSourceBody* source = nullptr;
            if (expr->isPos())
                source = &static_cast<const ZaCMDPos*>(expr)->source;
            else if (expr->isOrient())
                source = &static_cast<const ZaCMDOrient*>(expr)->source;
            else if (expr->isTrans() || expr->isRot() || expr->isDOF() || expr->isAttr())
                source = &static_cast<const ZaCMDTrans*>(expr)->source;
            if (source && source->kind == ZaCMDSourceBody::Named)
                addIfSet(sources, source->name);
        }
    }
}

void collectIKPassNames(const ZaCMDIKPass& pass, std::set<ZtStr>& sources, std::set<ZtStr>& targets)
{
    {
        for (ZtStr& name : pass.unaffectedBodies)
            targets.insert(name);
    }
    {
        for (ZaCMDBodyTransformWeights& bodyWeights : pass.transformWeights)
            targets.insert(bodyWeights.bodyName);
    }
    for (ZaCMDBodyIKExprs& item : pass.bodySets) {
        const ZaCMDBodyIKExprs& body = item;
        targets.insert(body.targetName);
        for (const ZaCMDIKExpr* goal : body.exprs) {
            if (goal->isExplicit)
                collectBodyReferences(sources, targets, goal->explicitText);
            // There is no continue before this, unlike in the motion pass: an explicit position or
            // orientation goal adds its text's references and its source name too.
            if (goal->isPos())
                addIfSet(sources, static_cast<const ZaCMDIPos*>(goal)->source.name);
            else if (goal->isOrient())
                addIfSet(sources, static_cast<const ZaCMDIOrient*>(goal)->source.name);
        }
    }
}

}  // namespace

void collectBodyNames(const ZaCharacterMap& map, std::set<ZtStr>& sources, std::set<ZtStr>& targets)
{
    collectVariableBodyReferences(sources, targets, map.globalVars);
    for (const ZaCMDPass* p : map.passes) {
        if (p->isMotionPass())
            collectMotionPassNames(*static_cast<const ZaCMDMotionPass*>(p), sources, targets);
        else if (p->isIKPass())
            collectIKPassNames(*static_cast<const ZaCMDIKPass*>(p), sources, targets);
        else if (p->isVarPass())
            collectVariableBodyReferences(sources, targets, static_cast<const ZaCMDVarPass*>(p)->group);
    }
    // The visitor holds references to the caller's sets, so its finds join those made above.
    ExplicitBodyNameVisitor visitor(sources, targets);
    map.visitChannels(visitor);
}

void bodyNameAffixes(const ZaCharacterMap& map, ZtStr& sourcePrefix, ZtStr& targetPrefix,
                     ZtStr& sourceSuffix, ZtStr& targetSuffix)
{
    sourcePrefix = "";
    targetPrefix = "";
    sourceSuffix = "";
    targetSuffix = "";
    std::set<ZtStr> sources;
    std::set<ZtStr> targets;
    collectBodyNames(map, sources, targets);
    setCommonAffixesOfSet(sourcePrefix, sourceSuffix, sources, true);
    setCommonAffixesOfSet(targetPrefix, targetSuffix, targets, true);
}
