// Scans of character-map expression texts: the variable names a text uses, the source
// and target body references it makes (name.channel, a target written T:name.channel),
// adding suffixes to them and renaming a variable. The scans never evaluate a text and
// report nothing; every text is accepted. A backslash makes the next character part of
// a name.
//
// Target references: a body reference is a target reference exactly when "T:" stands
// directly before its first character and that T does not continue a name (it is not
// preceded by a letter, a digit, an underscore or an escaped character, and is not
// itself escaped). An identifier directly after such a "T:" is never a variable
// reference.
#ifndef ZACMDTEXTSCAN_H
#define ZACMDTEXTSCAN_H

#include <set>
#include <string>
#include <unordered_set>

#include "ZaCMDVisitor.h"
#include "ZtArray.h"
#include "ZtStr.h"

class ZaCMDVarBase;

// The names of a list of scalar, vector and rotation variables, for the scans' name
// look-ups (null names are left out). The list itself is not kept.
class ZaCMDVarNames
{
public:
    ZaCMDVarNames() {}
    explicit ZaCMDVarNames(const ZtArray<ZaCMDVarBase*>& variables);

    bool contains(const char* name, int length) const;
    bool empty() const { return names_.empty(); }

private:
    std::unordered_set<std::string> names_;
};

// True when text[t] is a 'T' followed by ':' that marks the name after it as a target
// name (the T does not continue a name and is not escaped).
bool isTargetMarker(const ZtStr& text, int t);

// The first position at or after start whose character is a letter (C locale), an
// underscore or a backslash that is not the last character; the text length when none.
int skipToNameStart(const ZtStr& text, int start);

// Calls func.onName(text, start, end) for every identifier of the text (a letter or
// underscore, then letters, digits and underscores; other characters are passed over)
// that equals the name of one of the variables, and goes on at the position it returns.
void forEachVariableName(ZtStr& text, const ZtArray<ZaCMDVarBase*>& variables, ForEachVarFunc& func);
void forEachVariableName(ZtStr& text, const ZaCMDVarNames& variables, ForEachVarFunc& func);

// Inserts sourceSuffix before the '.' of every source body reference and appends it to
// every identifier that names one of the variables; targetSuffix goes before the '.' of
// every target reference (an empty one leaves them alone). A '.' at the start of the
// text, a '.' before a digit (a number), an escaped '.', the last character and the
// character right after a suffixed '.' are never taken as reference ends.
void addSuffixToSourceNames(ZtStr& text, const ZtStr& sourceSuffix, const ZtArray<ZaCMDVarBase*>& variables,
                            const ZtStr& targetSuffix = ZtStr(""));
void addSuffixToSourceNames(ZtStr& text, const ZtStr& sourceSuffix, const ZaCMDVarNames& variables,
                            const ZtStr& targetSuffix = ZtStr(""));

// Replaces every identifier that equals oldName, when oldName is the name of one of the
// variables, by newName.
void renameVariableInText(ZtStr& text, const ZtStr& oldName, const ZtStr& newName,
                          const ZtArray<ZaCMDVarBase*>& variables);
void renameVariableInText(ZtStr& text, const ZtStr& oldName, const ZtStr& newName,
                          const ZaCMDVarNames& variables);

// Adds the name of every body reference of the text (escapes kept) to targets when it is
// a target reference, else to sources.
void collectBodyReferences(std::set<ZtStr>& sources, std::set<ZtStr>& targets, const ZtStr& text);

// The name callbacks of the scans.

// Appends the suffix to the name and continues after it. With skipTargets an identifier
// directly after a target marker "T:" is left alone (it names a target body).
class AddSuffixForEachVar : public ForEachVarFunc
{
public:
    AddSuffixForEachVar(const ZtStr& suffix, bool skipTargets) : suffix_(suffix), skipTargets_(skipTargets) {}
    int onName(ZtStr& text, int start, int end) override;

private:
    ZtStr suffix_;
    bool skipTargets_;
};

// Replaces a name equal to oldName by newName.
class RenameForEachVar : public ForEachVarFunc
{
public:
    RenameForEachVar(const ZtStr& oldName, const ZtStr& newName) : oldName_(oldName), newName_(newName) {}
    int onName(ZtStr& text, int start, int end) override;

private:
    ZtStr oldName_;
    ZtStr newName_;
};

#endif
