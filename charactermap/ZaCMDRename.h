// Renaming inside a character map: the rules that rewrite source and target body names,
// the rewriting of body references inside expression texts, and the helpers of the
// document's rename operations (ZaCharacterMap::renameBodies, renameVariable,
// referencedVariableNames, removeUnusedVariables, stripCommonSuffix; defined in
// ZaCMDRename.cpp).
//
// Body references in expression texts have the form name.channel; a target reference
// carries the prefix "T:" (T:name.channel); a backslash escapes the next character of a
// name. Nothing here reports messages except ZaCharacterMap::renameVariable.
#ifndef ZACMDRENAME_H
#define ZACMDRENAME_H

#include <set>

#include "ZtArray.h"
#include "ZtList.h"
#include "ZtStr.h"
#include "ZtStrMatcher.h"

class ZaCMDVarBase;
class ZaCMDVarGroup;
class ZaCMDPosBase;

// The pair of body-name rules. By default both rules keep "stray_element_body" and
// change nothing (null prefixes and suffixes); renameVariables is true.
class BodyRenameRules
{
public:
    BodyRenameRules();

    ZtNameRewriter sourceRule;   // source body names (and, with renameVariables, variables)
    ZtNameRewriter targetRule;   // target body names
    bool renameVariables;        // variable names and their uses go through sourceRule
};

// True when the old prefix differs from the new one or the old suffix from the new one.
bool ruleChangesNames(const ZtNameRewriter& rule);

// The text with its body references rewritten. Tokens are the runs between the
// characters ! < > ( ) = , + - * / [ ] & ; and white space; a token's channel part
// (from its last '.' that no backslash escapes) is dropped. A source token whose
// rewritten name is in sourceNames becomes the escaped rewritten name; a token "T:name"
// whose rewritten name is in targetNames becomes "T:" and the escaped rewritten name.
// Otherwise a token equal to one of variableNames is a variable use: it is appended to
// collect (when given) and, when rules.renameVariables is set, rewritten by the source
// rule. The token is replaced as written (escapes included). sourceNames and
// targetNames must be sorted ascending (sortedNames). A null text, or rules that change
// nothing with no collect array, give the text unchanged.
ZtStr renameBodyReferences(const ZtStr& text, const ZtArray<ZtStr>& sourceNames,
                           const ZtArray<ZtStr>& targetNames, const ZtArray<ZtStr>& variableNames,
                           const BodyRenameRules& rules, ZtDArray<ZtStr>* collect);

// out becomes the list's names in order, then sorted ascending by ZtStr ordering.
void sortedNames(const ZtList<ZtStr>& list, ZtDArray<ZtStr>& out);
// True when the sorted array holds the name (binary search).
bool sortedNamesContain(const ZtArray<ZtStr>& sorted, const ZtStr& name);

// A scalar, vector or rotation variable gets its name rewritten by the rule. A named
// group gets its own name rewritten and is not descended; an unnamed group gets its
// description rewritten and its children are renamed in turn.
void renameVariableNames(ZaCMDVarBase& variable, const ZtNameRewriter& rule);

// A coordinate system other than null and "Global" goes through the source rule.
void renameCoordinateSystem(ZaCMDPosBase& part, const BodyRenameRules& rules);

// The group keeps, in order, the variables whose name is in names or ends with
// keepSuffix (copies), and the nested groups that still hold a child after the same
// filtering; a named nested group whose own name is in names (a use of the group by its
// name) is kept whole. Its name and description stay.
void keepVariables(ZaCMDVarGroup& group, const std::set<ZtStr>& names, const ZtStr& keepSuffix);

#endif
