/*
 * Walks expression texts byte by byte to find, suffix, rename or collect the names in them,
 * without parsing the expression. Variable edits go through one identifier walk, which hands
 * matching names to a callback that may change the text and returns where to go on. Suffixing
 * first copies the text with suffixes put before reference dots, then runs that walk on the
 * result. Suffixing and collecting share one test for the "T:" marker, so both agree on what a
 * target is.
 */
#include "ZaCMDTextScan.h"

#include <string>

#include "ZaCMDVarGroup.h"
#include "ZtCharClass.h"

namespace {

// Number of backslashes ending at position last (last < 0: none).
int backslashesEndingAt(const char* s, int last)
{
    int n = 0;
    while (last >= 0 && s[last] == '\\') {
        ++n;
        --last;
    }
    return n;
}

}  // namespace

// Variable names

ZaCMDVarNames::ZaCMDVarNames(const ZtArray<ZaCMDVarBase*>& variables)
{
    // The names are copied, so a variable renamed later is still looked up under its old name
    // until a new set is built.
    for (int i = 0; i < variables.count(); ++i) {
        const ZaCMDVarBase* v = variables[i];
        if (v && !v->name.isNull())
            names_.insert(std::string(v->name.chars(), static_cast<size_t>(v->name.length())));
    }
}

bool ZaCMDVarNames::contains(const char* name, int length) const
{
    if (names_.empty())
        return false;
    return names_.count(std::string(name, static_cast<size_t>(length))) != 0;
}

// Name positions

bool isTargetMarker(const ZtStr& text, int t)
{
    // Callers pass positions computed as start - 2 or i - 1 without checking them, so a negative t
    // must be answered with false here.
    const char* s = text.chars();
    const int n = text.length();
    if (t < 0 || t + 1 >= n || s[t] != 'T' || s[t + 1] != ':')
        return false;
    if (t == 0)
        return true;
    // An odd run of backslashes escapes the T; an even one ends in an escaped backslash,
    // which the T continues.
    if (backslashesEndingAt(s, t - 1) > 0)
        return false;
    if (ZtIsWordByte(s[t - 1]))
        return false;
    // An escaped character before the T is part of a name too.
    return backslashesEndingAt(s, t - 2) % 2 == 0;
}

int skipToNameStart(const ZtStr& text, int start)
{
    const char* s = text.chars();
    const int n = text.length();
    // Digits are passed over, so "2ab" starts at 'a' and a plain number such as "1.5" offers no
    // name.
    for (int i = start < 0 ? 0 : start; i < n; ++i) {
        const char c = s[i];
        if (ZtIsLetterByte(c) || c == '_' || (c == '\\' && i + 1 < n))
            return i;
    }
    return n;
}

// Variable references

void forEachVariableName(ZtStr& text, const ZaCMDVarNames& variables, ForEachVarFunc& func)
{
    if (variables.empty())
        return;
    int p = 0;
    for (;;) {
        // Fetched again on each round, because the callback may have changed the text and its
        // length.
        const char* s = text.chars();
        const int n = text.length();
        while (p < n && !ZtIsLetterByte(s[p]) && s[p] != '_')
            ++p;
        if (p >= n)
            return;
        int e = p;
        // The whole word is taken before the look-up, so a variable "arm" does not match inside
        // "arm2".
        while (e < n && ZtIsWordByte(s[e]))
            ++e;
        if (variables.contains(s + p, e - p)) {
            const int next = func.onName(text, p, e);
            // A callback that neither advanced nor changed the text would be met again.
            p = (next > p || text.length() != n) ? (next < 0 ? 0 : next) : e;
        } else {
            p = e;
        }
    }
}

void forEachVariableName(ZtStr& text, const ZtArray<ZaCMDVarBase*>& variables, ForEachVarFunc& func)
{
    forEachVariableName(text, ZaCMDVarNames(variables), func);
}

int AddSuffixForEachVar::onName(ZtStr& text, int start, int end)
{
    if (skipTargets_ && start >= 2 && isTargetMarker(text, start - 2))
        return end;
    if (suffix_.length() == 0)
        return end;
    // Going on behind the suffix keeps the new name from being matched again: "arm+1" with "_L"
    // becomes "arm_L+1", and the walk resumes at 5, on the '+'.
    text.insert(end, suffix_.chars());
    return end + suffix_.length();
}

int RenameForEachVar::onName(ZtStr& text, int start, int end)
{
    const int length = end - start;
    if (length != oldName_.length() || text.substring(start, length) != oldName_)
        return end;
    // With an empty new name this returns start itself; the walk accepts that because the text got
    // shorter.
    text.replace(start, length, newName_.chars());
    return start + newName_.length();
}

// Suffixes

void addSuffixToSourceNames(ZtStr& text, const ZtStr& sourceSuffix, const ZaCMDVarNames& variables,
                            const ZtStr& targetSuffix)
{
    if (text.isNull())
        return;
    const char* s = text.chars();
    const int n = text.length();
    std::string out;
    out.reserve(static_cast<size_t>(n) + 16);
    bool changed = false;

    // The walk may jump ahead of the copying loop, which still copies each character and keeps the
    // name state current.
    int next = 0;              // the next character the reference walk examines
    bool inName = false;       // the previous character belongs to a name
    int runStart = 0;          // where that name began
    bool escapedNext = false;  // the previous character was an escaping backslash
    for (int i = 0; i < n; ++i) {
        const char c = s[i];
        const bool escaped = escapedNext;
        if (i == next && i < n - 1) {
            // The jump past a source '.' can land on an escaped character: in "a.\.b" the walk
            // resumes at the second dot, which must not count as a reference end.
            if (escaped || c != '.') {
                next = (!escaped && c == '\\') ? i + 2 : i + 1;
            } else if (i == 0 || ZtIsDigitByte(s[i + 1])) {
                // In "1.5" the dot belongs to a number, so no suffix goes in. Reading s[i + 1] is
                // in range because the last character is not examined.
                next = i + 1;
            } else if (inName && runStart >= 2 && isTargetMarker(text, runStart - 2)) {
                // For "T:hip.tx" the run starts at 2 and the marker is found at 0, so "hip" takes
                // the target suffix.
                if (targetSuffix.length() > 0) {
                    out.append(targetSuffix.chars(), static_cast<size_t>(targetSuffix.length()));
                    changed = true;
                }
                next = i + 1;
            } else {
                if (sourceSuffix.length() > 0) {
                    out.append(sourceSuffix.chars(), static_cast<size_t>(sourceSuffix.length()));
                    changed = true;
                }
                next = i + 2;
            }
        }
        out.push_back(c);

        escapedNext = false;
        bool nameChar;
        if (escaped) {
            nameChar = true;
        } else if (c == '\\' && i + 1 < n) {
            nameChar = true;
            escapedNext = true;
        } else {
            nameChar = ZtIsWordByte(c);
        }
        if (nameChar && !inName)
            runStart = i;
        inName = nameChar;
    }
    if (changed)
        text = ZtStr(out.c_str(), static_cast<int>(out.size()));

    // Running after the dot pass prevents a double suffix: if "hip" is also a variable, "hip.tx"
    // is already "hip_L.tx" by now, and "hip_L" no longer matches "hip".
    if (sourceSuffix.length() > 0) {
        AddSuffixForEachVar func(sourceSuffix, true);
        forEachVariableName(text, variables, func);
    }
}

void addSuffixToSourceNames(ZtStr& text, const ZtStr& sourceSuffix, const ZtArray<ZaCMDVarBase*>& variables,
                            const ZtStr& targetSuffix)
{
    // Builds the name set on each call; for many texts over one variable list, build it once and
    // use the other overload.
    addSuffixToSourceNames(text, sourceSuffix, ZaCMDVarNames(variables), targetSuffix);
}

// Renaming

void renameVariableInText(ZtStr& text, const ZtStr& oldName, const ZtStr& newName, const ZaCMDVarNames& variables)
{
    if (text.isNull() || oldName.length() == 0 || !variables.contains(oldName.chars(), oldName.length()))
        return;
    RenameForEachVar func(oldName, newName);
    forEachVariableName(text, variables, func);
}

void renameVariableInText(ZtStr& text, const ZtStr& oldName, const ZtStr& newName,
                          const ZtArray<ZaCMDVarBase*>& variables)
{
    renameVariableInText(text, oldName, newName, ZaCMDVarNames(variables));
}

// Body references

void collectBodyReferences(std::set<ZtStr>& sources, std::set<ZtStr>& targets, const ZtStr& text)
{
    const char* s = text.chars();
    const int n = text.length();
    int p = 0;
    for (;;) {
        // Traced on "T:hip.tx + arm.ty": the marker moves the start to 2, the dot at 5 puts "hip"
        // in targets, "tx" ends without a dot and is dropped, then "arm" goes to sources.
        int nameStart = skipToNameStart(text, p);
        bool target = false;
        bool escapedNext = false;
        int i = nameStart;
        while (i < n) {
            const char ch = s[i];
            if (escapedNext) {
                escapedNext = false;
                ++i;
            } else if (ch == ':' && isTargetMarker(text, i - 1)) {
                // The name after the marker is a target name only when it follows at once.
                nameStart = skipToNameStart(text, i + 1);
                // In "T: hip.tx" the blank separates marker and name, so "hip" counts as a source.
                target = nameStart == i + 1;
                i = nameStart;
            } else if (ch == '\\') {
                escapedNext = true;
                ++i;
            } else if (ZtIsWordByte(ch)) {
                ++i;
            } else {
                break;
            }
        }
        // A found name start consumes at least one character, so no progress means the text has no
        // further name.
        if (i == nameStart)
            return;
        if (i >= n || s[i] != '.') {
            p = i;
            continue;
        }
        const ZtStr name(s + nameStart, i - nameStart);
        (target ? targets : sources).insert(name);
        p = i;
    }
}
