/*
 * Renames bodies and variables throughout a character map and drops variables that nothing uses.
 * For bodies, renameBodiesWith drives the walk: expression texts are split into tokens by
 * renameBodyReferences, which changes only tokens it finds in the given lists, while names held in
 * fields are rewritten directly. The optional collect array turns the same walk into a search for
 * variable uses, which is how removeUnusedVariables learns what to keep. Within one run a name
 * must meet its rule only once, since a second pass could add a prefix twice. Renaming a single
 * variable takes a separate path through visitors and RenameOperation.
 */
#include "ZaCMDRename.h"

#include <algorithm>

#include "ZaCMDBodyNames.h"
#include "ZaCMDChannelValue.h"
#include "ZaCMDGoalParts.h"
#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCMDRules.h"
#include "ZaCMDSuffixVisitors.h"
#include "ZaCMDVarGroup.h"
#include "ZaCMDVisitor.h"
#include "ZaCharacterMap.h"
#include "ZtExprName.h"
#include "ZtStatus.h"

namespace {

// Everything that separates names in an expression text: the operators and
// punctuation of the expression language and white space (line feeds included, so
// that the lines of a multi-line text are scanned like one line).
const char* const TokenDelimiters = "!<>()=,+-*/[]&; \t\n\r\f\v";

// Compares with the names one after another, so variableNames needs no sorting, unlike the body
// lists. The caller passes the name unescaped but not yet rewritten, because the variables still
// have their old names in this array.
bool isVariableName(const ZtArray<ZtStr>& variableNames, const ZtStr& name)
{
    for (int i = 0; i < variableNames.count(); ++i)
        if (variableNames[i] == name)
            return true;
    return false;
}

// renameBodyReferences over fixed name arrays and rules.
class NameFilter
{
public:
    // Stores references, not copies, so the arrays and the rules must outlive the filter;
    // renameSourceSide keeps it on the stack for the length of one run. collect may be null, and
    // then no uses are recorded.
    NameFilter(const ZtArray<ZtStr>& sources, const ZtArray<ZtStr>& targets,
               const ZtArray<ZtStr>& variables, const BodyRenameRules& r, ZtDArray<ZtStr>* c)
        : sourceNames(sources), targetNames(targets), variableNames(variables), rules(r), collect(c)
    {
    }
    virtual ~NameFilter() {}

    // The filter itself stays unchanged, yet a call may append to the array behind collect, so the
    // order of the calls decides the order of the collected names.
    virtual ZtStr filter(const ZtStr& text) const
    {
        return renameBodyReferences(text, sourceNames, targetNames, variableNames, rules, collect);
    }

    const ZtArray<ZtStr>& sourceNames;
    const ZtArray<ZtStr>& targetNames;
    const ZtArray<ZtStr>& variableNames;
    const BodyRenameRules& rules;
    ZtDArray<ZtStr>* collect;
};

// Filters a channel's driver expression and, for an explicit channel, its expression.
class NameFilterVisitor : public ZaCMDChannelVisitor
{
public:
    explicit NameFilterVisitor(const NameFilter* filter) : filter_(filter) {}

    void visit(ZaCMDChannelValue& channel) override
    {
        // A null driver expression means the channel has none, and it must stay null. The driver
        // text and the explicit text are tested separately, so a channel with both gets both
        // filtered, the driver text first.
        if (!channel.driverExpression().isNull())
            channel.setDriverExpression(filter_->filter(channel.driverExpression()));
        if (channel.isExplicit())
            channel.setExpression(filter_->filter(channel.expression()));
    }

private:
    const NameFilter* filter_;
};

void rewriteName(ZtStr& name, const ZtNameRewriter& rule)
{
    name = rule.rewrite(name);
}

void rewriteIfSet(ZtStr& name, const ZtNameRewriter& rule)
{
    // Null means that no name is set and has to stay so: a rule that adds a prefix could otherwise
    // make a body name out of nothing.
    if (!name.isNull())
        name = rule.rewrite(name);
}

// A curve variable is a variable use: collected, and renamed with the variables.
void renameCurveVariable(ZtStr& curveVariable, const ZtNameRewriter& curveRule,
                         const BodyRenameRules& rules, ZtDArray<ZtStr>* collect)
{
    // Returning here also keeps null names out of collect, where they would stand as uses of a
    // variable.
    if (curveVariable.isNull())
        return;
    // Appended before the rewrite, so collect holds the old name, as it does for uses found in
    // texts. The name is not looked up among the known variables first, so collect can also hold a
    // name that no variable has.
    if (collect)
        collect->append(curveVariable);
    if (rules.renameVariables)
        curveVariable = curveRule.rewrite(curveVariable);
}

// The explicit texts of every expression (Expr: ZaCMDMotionExpr or ZaCMDIKExpr) of the
// body sets.
template <class Expr, class BodySet>
void filterBodySetTexts(const ZtList<BodySet>& bodySets, const NameFilter& filter)
{
    typename ZtList<BodySet>::ReadRange s(bodySets);
    for (; s.begin != s.end; s.begin.next()) {
        typename ZtList<Expr*>::ReadRange e(ZtList<BodySet>::cell(s.begin).exprs);
        for (; e.begin != e.end; e.begin.next()) {
            Expr* expr = ZtList<Expr*>::cell(e.begin);
            // The lists are only read; the text is changed through the stored pointer, in the
            // expression object itself. The name fields beside the text are left to
            // renameMotionPassSources and renameIKPassSources, which treat explicit and other
            // expressions alike.
            if (expr->isExplicit)
                expr->explicitText = filter.filter(expr->explicitText);
        }
    }
}

void filterExplicitTexts(ZaCharacterMap& map, const NameFilter& filter)
{
    // Every motion pass before every IK pass: collect gets the names in that order.
    {
        for (ZaCMDPass* p : map.passes) {
            if (p->isMotionPass())
                filterBodySetTexts<ZaCMDMotionExpr>(static_cast<ZaCMDMotionPass*>(p)->bodySets, filter);
        }
    }
    {
        for (ZaCMDPass* p : map.passes) {
            if (p->isIKPass())
                filterBodySetTexts<ZaCMDIKExpr>(static_cast<ZaCMDIKPass*>(p)->bodySets, filter);
        }
    }
    // The list holds pointers to the variables, so assigning an expression below edits the
    // variable itself. A variable that is neither a vector nor a rotation is passed over.
    ZtList<ZaCMDVarBase*> explicitVars;
    map.collectExplicitVars(explicitVars);
    for (ZaCMDVarBase* variable : explicitVars) {
        if (ZaCMDVectorVar* vector = variable->asVector())
            vector->expression = filter.filter(vector->expression);
        else if (ZaCMDRotVar* rotation = variable->asRotation())
            rotation->expression = filter.filter(rotation->expression);
    }
}

void renameMotionPassSources(ZaCMDMotionPass& pass, const BodyRenameRules& rules,
                             const ZtNameRewriter& curveRule, ZtDArray<ZtStr>* collect)
{
    for (ZaCMDBodyExprs& body : pass.bodySets) {
        for (ZaCMDMotionExpr* expr : body.exprs) {
            if (expr->isPos()) {
                ZaCMDPos* pos = static_cast<ZaCMDPos*>(expr);
                // The source's name counts as a source body name only for the Named kind; for
                // other kinds it is left as it stands.
                if (pos->source.kind == ZaCMDSourceBody::Named)
                    rewriteName(pos->source.name, rules.sourceRule);
                renameCurveVariable(pos->curveVariable, curveRule, rules, collect);
                renameCoordinateSystem(*pos, rules);
            } else if (expr->isOrient()) {
                ZaCMDOrient* orient = static_cast<ZaCMDOrient*>(expr);
                if (orient->source.kind == ZaCMDSourceBody::Named)
                    rewriteName(orient->source.name, rules.sourceRule);
                renameCurveVariable(orient->curveVariable, curveRule, rules, collect);
            } else if (expr->isTrans() || expr->isRot() || expr->isDOF() || expr->isAttr()) {
                // One cast serves four kinds, which holds only while all of them derive from
                // ZaCMDTrans. A further kind may join this condition only if it does too.
                ZaCMDTrans* trans = static_cast<ZaCMDTrans*>(expr);
                if (trans->source.kind == ZaCMDSourceBody::Named)
                    rewriteName(trans->source.name, rules.sourceRule);
            }
        }
    }
}

void renameIKPassSources(ZaCMDIKPass& pass, const BodyRenameRules& rules,
                         const ZtNameRewriter& curveRule, ZtDArray<ZtStr>* collect)
{
    for (ZaCMDBodyIKExprs& body : pass.bodySets) {
        for (ZaCMDIKExpr* goal : body.exprs) {
            // A goal whose source is the target itself names target bodies as its
            // relative source; only a named source's names are source names. The curve
            // variable is a variable use whatever the source.
            if (goal->isPos()) {
                ZaCMDIPos* pos = static_cast<ZaCMDIPos*>(goal);
                if (pos->source.kind == ZaCMDSourceBody::Named) {
                    rewriteName(pos->source.name, rules.sourceRule);
                    rewriteIfSet(pos->relativeSourceBody, rules.sourceRule);
                }
                renameCurveVariable(pos->curveVariable, curveRule, rules, collect);
                // The relative target body is a target name whatever kind of source the goal has,
                // so it stands outside the test for a named source and goes through the target
                // rule.
                rewriteIfSet(pos->relativeTargetBody, rules.targetRule);
                renameCoordinateSystem(*pos, rules);
            } else if (goal->isOrient()) {
                ZaCMDIOrient* orient = static_cast<ZaCMDIOrient*>(goal);
                if (orient->source.kind == ZaCMDSourceBody::Named) {
                    rewriteName(orient->source.name, rules.sourceRule);
                    rewriteIfSet(orient->relativeSourceBody, rules.sourceRule);
                }
                renameCurveVariable(orient->curveVariable, curveRule, rules, collect);
                rewriteIfSet(orient->relativeTargetBody, rules.targetRule);
            }
        }
    }
}

// Everything that runs when a rule changes names or variable uses are collected.
void renameSourceSide(ZaCharacterMap& map, const BodyRenameRules& rules, const ZtArray<ZtStr>& sourceNames,
                      const ZtArray<ZtStr>& targetNames, const ZtArray<ZtStr>& variableNames,
                      ZtDArray<ZtStr>* collect)
{
    // Texts come first, then channels, then the curve variables of the passes, and collect is
    // filled in that order. removeUnusedVariables compares two such arrays element by element, so
    // the walk must visit things in the same order on each run.
    NameFilter filter(sourceNames, targetNames, variableNames, rules, collect);
    filterExplicitTexts(map, filter);
    NameFilterVisitor visitor(&filter);
    map.visitChannels(visitor);

    ZtNameRewriter curveRule(rules.sourceRule);
    curveRule.exceptions.erase(ZtStr("root"));

    {
        for (ZaCMDPass* p : map.passes) {
            if (p->isMotionPass())
                renameMotionPassSources(*static_cast<ZaCMDMotionPass*>(p), rules, curveRule, collect);
            else if (p->isIKPass())
                renameIKPassSources(*static_cast<ZaCMDIKPass*>(p), rules, curveRule, collect);
        }
    }

    if (rules.renameVariables) {
        // The children are passed one by one, so the name and description of the global group
        // itself stay. For a variable pass, below, the group itself is passed: if it has a name,
        // that name is rewritten and its children are not visited.
        for (int i = 0; i < map.globalVars.children.count(); ++i)
            renameVariableNames(*map.globalVars.children[i], rules.sourceRule);
        for (ZaCMDPass* p : map.passes) {
            if (p->isVarPass())
                renameVariableNames(static_cast<ZaCMDVarPass*>(p)->group, rules.sourceRule);
        }
    }

    {
        for (ZaCMTimecodeStreamRule& item : map.timecodeRules) {
            ZaCMTimecodeStreamRule& rule = item;
            // The stream name "master" is reserved and never rewritten. The source name matters
            // only to a copying rule, so rules of other kinds are skipped.
            if (rule.kind == ZaCMTimecodeStreamRule::CopySourceStream && rule.sourceName != "master")
                rewriteName(rule.sourceName, rules.sourceRule);
        }
    }

    for (ZaCMConstantOverrideMap& item : map.constantOverrideMaps) {
        ZaCMConstantOverrideMap& overrides = item;
        // The target name of a constant override is rewritten here and not in renameTargetSide.
        // That works because this function also runs when only the target rule changes names;
        // doing it in both places would apply the rule twice.
        rewriteName(overrides.targetBodyName, rules.targetRule);
        rewriteIfSet(overrides.sourceBodyName, rules.sourceRule);
    }
}

// The target names outside expression texts, when the target rule changes names.
void renameTargetSide(ZaCharacterMap& map, const ZtNameRewriter& targetRule)
{
    {
        for (ZaCMDPass* p : map.passes) {
            if (p->isMotionPass()) {
                for (ZaCMDBodyExprs& body : static_cast<ZaCMDMotionPass*>(p)->bodySets)
                    rewriteName(body.targetName, targetRule);
            } else if (p->isIKPass()) {
                ZaCMDIKPass* ik = static_cast<ZaCMDIKPass*>(p);
                {
                    for (ZaCMDBodyIKExprs& item : ik->bodySets)
                        rewriteName(item.targetName, targetRule);
                }
                {
                    // Each name gives one entry in the new list, in the same order, even if two
                    // names become equal through the rule.
                    ZtList<ZtStr> renamed;
                    for (ZtStr& name : ik->unaffectedBodies)
                        renamed.append(targetRule.rewrite(name));
                    ik->unaffectedBodies = renamed;
                }
                for (ZaCMDBodyTransformWeights& bodyWeights : ik->transformWeights)
                    rewriteName(bodyWeights.bodyName, targetRule);
            }
        }
    }
    for (ZaCMTimecodeStreamRule& item : map.timecodeRules) {
        ZaCMTimecodeStreamRule& rule = item;
        if (rule.targetName != "master")
            rewriteName(rule.targetName, targetRule);
        // The bodies of the stream are renamed even when the stream is "master", since only the
        // stream name is reserved.
        for (int i = 0; i < rule.targetBodies.count(); ++i)
            rewriteName(rule.targetBodies[i], targetRule);
    }
}

void renameBodiesWith(ZaCharacterMap& map, const BodyRenameRules& rules, const ZtList<ZtStr>& sourceList,
                      const ZtList<ZtStr>& targetList, const ZtArray<ZtStr>& variableNames,
                      ZtDArray<ZtStr>* collect)
{
    const bool targetChanges = ruleChangesNames(rules.targetRule);
    // A collecting run has to walk the map even if neither rule changes a name, so collect alone
    // is enough to enter. A change in the target rule alone enters too, because texts, relative
    // target bodies and constant overrides are handled on the source side.
    if (ruleChangesNames(rules.sourceRule) || targetChanges || collect) {
        // Callers may give their lists in any order. They are sorted once here, because each token
        // of each text is then looked up by binary search.
        ZtDArray<ZtStr> sourceNames;
        ZtDArray<ZtStr> targetNames;
        sortedNames(sourceList, sourceNames);
        sortedNames(targetList, targetNames);
        renameSourceSide(map, rules, sourceNames, targetNames, variableNames, collect);
    }
    if (targetChanges)
        renameTargetSide(map, rules.targetRule);
}

ZtDArray<ZtStr> toArray(const ZtList<ZtStr>& list)
{
    ZtDArray<ZtStr> out;
    for (ZtStr& name : list)
        out.append(name);
    return out;
}

// The variable uses found by a collecting run with default rules on a copy.
ZtDArray<ZtStr> variableUses(const ZaCharacterMap& map, const ZtArray<ZtStr>& variableNames)
{
    // The walk needs a map it may write to, and the caller's map is const. Whatever it rewrites,
    // such as a name escaped in a different way, stays in the copy and is dropped with it.
    ZaCharacterMap copy(map);
    BodyRenameRules rules;
    // With empty body lists no token can pass for a body. A name shared by a body and a variable
    // therefore counts as a use of the variable, and the variable is kept.
    ZtList<ZtStr> none;
    ZtDArray<ZtStr> collect;
    renameBodiesWith(copy, rules, none, none, variableNames, &collect);
    // Uses are not made unique: a variable used in three places appears three times.
    return collect;
}

void filterGroupInto(const ZaCMDVarGroup& from, ZaCMDVarGroup& into, const std::set<ZtStr>& names,
                     const ZtStr& keepSuffix)
{
    for (int i = 0; i < from.children.count(); ++i) {
        const ZaCMDVarBase* child = from.children[i];
        if (const ZaCMDVarGroup* group = child->asGroup()) {
            // An unnamed group cannot be used by name, so it is always filtered child by child.
            // keepSuffix is not tested on groups, only on the variables inside them.
            if (!group->name.isNull() && names.count(group->name)) {
                into.addCopy(*group);
                continue;
            }
            ZaCMDVarGroup kept(group->name);
            kept.description = group->description;
            filterGroupInto(*group, kept, names, keepSuffix);
            // A group left without children is dropped, and so is one that was empty before the
            // filtering.
            if (kept.hasChildren())
                into.addCopy(kept);
        } else if (child->name.endsWith(keepSuffix) || names.count(child->name)) {
            into.addCopy(*child);
        }
    }
}

ZtList<ZtStr> withoutSuffix(const ZtList<ZtStr>& list, const ZtStr& suffix)
{
    ZtList<ZtStr> out;
    for (ZtStr& item : list) {
        // With the suffix "_L" (length 2), "arm_L" becomes "arm", while "spine" passes through
        // unchanged. The result has one entry for each entry of the list, in the same order.
        const ZtStr& name = item;
        out.append(name.endsWith(suffix) ? name.dropRight(suffix.length()) : name);
    }
    return out;
}

}  // namespace

BodyRenameRules::BodyRenameRules() : renameVariables(true)
{
    sourceRule.addException(ZaCMDStrayBodyName);
    targetRule.addException(ZaCMDStrayBodyName);
}

bool ruleChangesNames(const ZtNameRewriter& rule)
{
    // Exceptions are not looked at. Replacing the prefix "L_" by "L_" gives false, replacing it by
    // "R_" gives true, even if the rule excepts every name in use.
    return rule.oldPrefix != rule.newPrefix || rule.oldSuffix != rule.newSuffix;
}

ZtStr renameBodyReferences(const ZtStr& text, const ZtArray<ZtStr>& sourceNames,
                           const ZtArray<ZtStr>& targetNames, const ZtArray<ZtStr>& variableNames,
                           const BodyRenameRules& rules, ZtDArray<ZtStr>* collect)
{
    if (text.isNull() ||
        (!ruleChangesNames(rules.sourceRule) && !ruleChangesNames(rules.targetRule) && !collect))
        return text;
    ZtStr result(text);
    ZtStr rest(text);
    while (!rest.isNull()) {
        // Taken before takeToken shortens rest, and counted from the end, because replacements
        // change the length of the front part only. If "hips.tx+knee.ty" (15 characters) has
        // become "m_hips.tx+knee.ty" (17), the part still to be scanned is the same tail in both,
        // so its length finds it in result.
        const int restLength = rest.length();
        ZtStr token = rest.takeToken(TokenDelimiters);
        // Only delimiters were left, so no further name can follow.
        if (token.isNull())
            break;
        int dot;
        // Drops the channel part: in "hips.tx" the last dot is at 4, leaving "hips", and "a.b.tx"
        // leaves "a.b". If a backslash stands before the last dot, that dot belongs to the name
        // and the token stays whole.
        if (token.findLast('.', &dot)) {
            if (dot == 0)
                continue;   // a number such as .5: no name
            if (token.chars()[dot - 1] != '\\')
                token = token.substring(0, dot);
        }

        ZtStr newText;
        // A colon is not a delimiter, so the prefix arrives as part of the token. It is cut off
        // before unescaping and put back afterwards, since it is not part of the body name.
        if (token.comparePrefix("T:") == 0) {
            ZtStr name = unescapeExprName(token.chars() + 2);
            if (name.length() == 0)
                continue;
            ZtStr renamed = rules.targetRule.rewrite(name);
            // The lists hold the names as they are after the renaming, so the rewritten name is
            // looked up, not the old one. If the rule turns "arm_L" into "arm", the reference
            // changes only when "arm" is in the list.
            if (sortedNamesContain(targetNames, renamed))
                newText = ZtStr("T:") + escapeExprName(renamed.chars());
        } else {
            ZtStr name = unescapeExprName(token.chars());
            ZtStr renamed = rules.sourceRule.rewrite(name);
            // Bodies are tested before variables: a token that matches both is taken as a body
            // reference and is not collected. The variable test below uses the old name, because
            // variableNames was gathered before the renaming.
            if (sortedNamesContain(sourceNames, renamed)) {
                newText = escapeExprName(renamed.chars());
            } else if ((rules.renameVariables || collect) && isVariableName(variableNames, name)) {
                if (collect)
                    collect->append(name);
                if (rules.renameVariables)
                    newText = escapeExprName(renamed.chars());
            }
        }
        // newText is still null when the token matched nothing. The comparison is with the token
        // as written, so the same name with other escapes still counts as a change.
        if (newText.isNull() || newText == token)
            continue;

        // The token is the first occurrence in the part of the text not yet scanned.
        ZtStr tail = result.right(restLength);
        tail.replaceFirst(token.chars(), newText.chars());
        // The front, already scanned, is joined to the edited tail. The channel part was not in
        // the token, so it stays behind the new name.
        result = result.substring(0, result.length() - restLength) + tail;
    }
    return result;
}

void sortedNames(const ZtList<ZtStr>& list, ZtDArray<ZtStr>& out)
{
    // Sized first and then filled by index, so the loop must produce exactly count() names.
    // Duplicates are kept; they do no harm to the binary search.
    out.resize(list.count());
    int i = 0;
    for (ZtStr& name : list)
        out[i++] = name;
    if (out.count() > 1)
        std::sort(out.items(), out.items() + out.count(),
                  [](const ZtStr& a, const ZtStr& b) { return a < b; });
}

bool sortedNamesContain(const ZtArray<ZtStr>& sorted, const ZtStr& name)
{
    // The array must be in the order that sortedNames produces with operator<; otherwise a name
    // that is present can be missed. An empty array gives high = -1, and the loop does not start.
    int low = 0;
    int high = sorted.count() - 1;
    while (low <= high) {
        // For five names the first probe is 0 + (4 - 0) / 2 = 2; if the name sorts after it, low
        // becomes 3 and the next probe is 3. Written this way, the sum cannot overflow.
        const int middle = low + (high - low) / 2;
        if (sorted[middle] == name)
            return true;
        if (name < sorted[middle])
            high = middle - 1;
        else
            low = middle + 1;
    }
    return false;
}

void renameVariableNames(ZaCMDVarBase& variable, const ZtNameRewriter& rule)
{
    ZaCMDVarGroup* group = variable.asGroup();
    if (!group) {
        variable.name = rule.rewrite(variable.name);
        return;
    }
    if (!group->name.isNull()) {
        group->name = rule.rewrite(group->name);
        return;
    }
    group->description = rule.rewrite(group->description);
    for (int i = 0; i < group->children.count(); ++i)
        renameVariableNames(*group->children[i], rule);
}

void renameCoordinateSystem(ZaCMDPosBase& part, const BodyRenameRules& rules)
{
    if (!part.coordinateSystem.isNull() && part.coordinateSystem != "Global")
        part.coordinateSystem = rules.sourceRule.rewrite(part.coordinateSystem);
}

void keepVariables(ZaCMDVarGroup& group, const std::set<ZtStr>& names, const ZtStr& keepSuffix)
{
    // The result is built in a separate group because filterGroupInto still reads the children of
    // the old one; only then is the old content replaced.
    ZaCMDVarGroup kept(group.name);
    kept.description = group.description;
    filterGroupInto(group, kept, names, keepSuffix);
    group.assign(kept);
}

// The document's operations

void ZaCharacterMap::renameBodies(const BodyRenameRules& rules, const ZtList<ZtStr>& sourceList,
                                  const ZtList<ZtStr>& targetList, ZtDArray<ZtStr>* collect)
{
    // The names are copied out before the run. It rewrites the variables as well, and the texts
    // are searched for the old names.
    ZtList<ZtStr> names;
    globalVars.collectNames(names);
    renameBodiesWith(*this, rules, sourceList, targetList, toArray(names), collect);
}

void ZaCharacterMap::renameBodies(const BodyRenameRules& rules, const ZtList<ZtStr>& sourceList,
                                  const ZtList<ZtStr>& targetList)
{
    renameBodies(rules, sourceList, targetList, nullptr);
}

void ZaCharacterMap::renameVariable(const ZtStr& oldName, const ZtStr& newName, ZtStatusChain& status)
{
    // Checked before anything is touched, so the map is unchanged after the error. Otherwise two
    // variables would share one name and their uses could no longer be told apart.
    if (hasVariable(newName)) {
        status.error("A variable named \"%s\" already exists.", newName.chars());
        return;
    }
    ZtDArray<ZaCMDVarBase*> variables;
    collectVariables(variables);
    RenameVarChannelVisitor channels(oldName, newName, variables);
    visitChannels(channels);
    RenameVarComplexVarExprVisitor expressions(oldName, newName, variables);
    visitVarKinds(expressions);

    // Uses are rewritten first and the variables themselves last, so while the visitors and this
    // operation work, the collected variables still have their old name.
    const RenameOperation rename(oldName, newName, variables);
    for (ZaCMDPass* p : passes) {
        if (p->isMotionPass()) {
            for (ZaCMDBodyExprs& body : static_cast<ZaCMDMotionPass*>(p)->bodySets) {
                for (ZaCMDMotionExpr* expr : body.exprs) {
                    ZtStr* curveVariable = nullptr;
                    if (expr->isPos())
                        curveVariable = &static_cast<ZaCMDPos*>(expr)->curveVariable;
                    else if (expr->isOrient())
                        curveVariable = &static_cast<ZaCMDOrient*>(expr)->curveVariable;
                    // An explicit expression keeps its curve variable beside its text.
                    if (expr->isExplicit)
                        rename.apply(expr->explicitText);
                    // A curve variable is a bare name and not an expression, so it is compared
                    // whole and needs no scan for tokens.
                    if (curveVariable && *curveVariable == oldName)
                        *curveVariable = newName;
                }
            }
        } else if (p->isIKPass()) {
            for (ZaCMDBodyIKExprs& item : static_cast<ZaCMDIKPass*>(p)->bodySets) {
                for (ZaCMDIKExpr* goal : item.exprs) {
                    if (goal->isExplicit)
                        rename.apply(goal->explicitText);
                    ZtStr* curveVariable = nullptr;
                    if (goal->isPos())
                        curveVariable = &static_cast<ZaCMDIPos*>(goal)->curveVariable;
                    else if (goal->isOrient())
                        curveVariable = &static_cast<ZaCMDIOrient*>(goal)->curveVariable;
                    if (curveVariable && *curveVariable == oldName)
                        *curveVariable = newName;
                }
            }
        }
    }

    collectVariables(variables);
    // Meeting the same variable twice does no harm: after the first time its name is newName.
    for (int i = 0; i < variables.count(); ++i)
        if (variables[i]->name == oldName)
            variables[i]->name = newName;
}

ZtDArray<ZtStr> ZaCharacterMap::referencedVariableNames() const
{
    // Only names from the global variables are searched for; removeUnusedVariables makes its own
    // search for those of the variable passes.
    ZtList<ZtStr> names;
    globalVars.collectNames(names);
    return variableUses(*this, toArray(names));
}

void ZaCharacterMap::removeUnusedVariables(const ZtStr& keepSuffix)
{
    ZtDArray<ZtStr> used = referencedVariableNames();
    // Repeats because dropping a variable also drops the uses in its expression. If only a uses b
    // and nothing uses a, the first round finds b used and removes a, the second finds no use and
    // removes b, and the third sees no change and stops.
    for (;;) {
        std::set<ZtStr> names(used.items(), used.items() + used.count());
        keepVariables(globalVars, names, keepSuffix);
        ZtDArray<ZtStr> again = referencedVariableNames();
        if (cmdStringArraysEqual(again, used))
            break;
        used = again;
    }

    // The uses of the variables of the variable passes, which the global names above do
    // not find.
    ZtList<ZtStr> passNames;
    {
        for (const ZaCMDPass* p : passes) {
            if (p->isVarPass())
                static_cast<const ZaCMDVarPass*>(p)->group.collectNames(passNames);
        }
    }
    std::set<ZtStr> names(used.items(), used.items() + used.count());
    if (passNames.count() > 0) {
        // Searched only after the global variables have been thinned out, so the expressions of
        // those already dropped no longer count as uses.
        ZtDArray<ZtStr> passUses = variableUses(*this, toArray(passNames));
        names.insert(passUses.items(), passUses.items() + passUses.count());
    }
    // Global uses are in names too, so a pass variable that shares its name with a used global
    // variable is kept.
    for (ZaCMDPass* p : passes) {
        if (p->isVarPass())
            keepVariables(static_cast<ZaCMDVarPass*>(p)->group, names, keepSuffix);
    }
}

void ZaCharacterMap::stripCommonSuffix(const ZtList<ZtStr>& targetList, const ZtList<ZtStr>& sourceList)
{
    std::set<ZtStr> targets;
    {
        for (ZtStr& item : targetList)
            targets.insert(item);
    }
    // The suffix is worked out from the target names alone and then taken off the names of both
    // sides. The set makes a name listed twice count once.
    const ZtStr suffix = commonSuffixOfSet(targets);
    if (suffix.length() == 0)
        return;

    BodyRenameRules rules;
    rules.sourceRule.exceptions.erase(ZtStr("root"));
    rules.targetRule.exceptions.erase(ZtStr("root"));
    // renameVariables is still true from the constructor, so variables that the source rule
    // matches lose the suffix too, together with their uses.
    rules.sourceRule.setSuffixes(suffix, "");
    rules.targetRule.setSuffixes(suffix, "");
    // Texts name the bodies by their new names in both lists.
    renameBodies(rules, withoutSuffix(sourceList, suffix), withoutSuffix(targetList, suffix), nullptr);
}
