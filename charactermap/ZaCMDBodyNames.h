// The body names that a character map refers to: the sets of source and target body
// names that its expressions, body sets and goals use, and the common prefixes and
// suffixes of such sets.
//
// Name sets are std::set<ZtStr> (sorted, no duplicates). The special names
// "stray_element_body" (never a real body) and, where asked, "root" are left out before
// common affixes are computed. Nothing here reports messages.
#ifndef ZACMDBODYNAMES_H
#define ZACMDBODYNAMES_H

#include <set>

#include "ZaCMDVisitor.h"
#include "ZtStr.h"

class ZaCharacterMap;
class ZaCMDVarGroup;

// "stray_element_body"
extern const char* const ZaCMDStrayBodyName;

// A copy of the names without "stray_element_body" and, when withoutRoot, without "root".
std::set<ZtStr> removeStrayAndRoot(const std::set<ZtStr>& names, bool withoutRoot);

// The common prefix and suffix (ZtStr::setCommonAffixes: never overlapping within one
// name; empty for fewer than two names) of removeStrayAndRoot of the names.
void setCommonAffixesOfSet(ZtStr& prefix, ZtStr& suffix, const std::set<ZtStr>& names, bool withoutRoot);

// The common suffix of the names without "stray_element_body" and "root": the empty
// string for an empty set, for fewer than two names and when they share no end.
ZtStr commonSuffixOfSet(const std::set<ZtStr>& names);

// Collects the body references of the expression of every explicit channel value: a
// reference after "T:" into targets, any other into sources. Channels of other types,
// and driver expressions, are passed over.
class ExplicitBodyNameVisitor : public ZaCMDConstChannelVisitor
{
public:
    ExplicitBodyNameVisitor(std::set<ZtStr>& sources, std::set<ZtStr>& targets)
        : sources_(sources), targets_(targets)
    {
    }
    void visit(const ZaCMDChannelValue& channel) override;

private:
    std::set<ZtStr>& sources_;
    std::set<ZtStr>& targets_;
};

// The body references in the expressions of the group's explicit vector and rotation
// variables, nested groups (named or not) included. Scalars and interactive variables
// are skipped.
void collectVariableBodyReferences(std::set<ZtStr>& sources, std::set<ZtStr>& targets,
                                   const ZaCMDVarGroup& group);

// Adds every body name that the map refers to: the global variables' expressions; per
// pass in order, a copy-motion pass's body-set targets, the references of its explicit
// texts and the named sources (kind 0) of its other expressions; an IK pass's
// unaffected bodies, transform-weight bodies and body-set targets, the references of
// its explicit goals and the source names (any kind) of its position and orientation
// goals; a variable pass's variables' expressions; last the explicit channel values of
// the whole map (ExplicitBodyNameVisitor).
void collectBodyNames(const ZaCharacterMap& map, std::set<ZtStr>& sources, std::set<ZtStr>& targets);

// The common prefix and suffix of the map's source body names and of its target body
// names (collectBodyNames; "stray_element_body" and "root" left out). All four are the
// empty string first.
void bodyNameAffixes(const ZaCharacterMap& map, ZtStr& sourcePrefix, ZtStr& targetPrefix,
                     ZtStr& sourceSuffix, ZtStr& targetSuffix);

#endif
