// The common-affix members of ZtStr, beside the other name helpers.
#include "ZtStr.h"

#include "ZtDiagnostics.h"

// Narrows a running prefix name by name, starting from the first: "wire_a" and "wire_b" leave
// "wire_". Fewer than two names give the empty string.
void ZtStr::setCommonPrefix(const std::set<ZtStr>& names)
{
    *this = "";
    if (names.size() < 2)
        return;
    for (const ZtStr& name : names) {
        if (length() == 0) {
            *this = name;
            continue;
        }
        if (*this == ZtNoMatchMarker)
            continue;
        int n = length() < name.length() ? length() : name.length();
        const char* a = chars();
        const char* b = name.chars();
        int shared = 0;
        while (shared < n && a[shared] == b[shared])
            ++shared;
        // An empty string means that no name has been taken yet, so the marker records that
        // nothing is shared; with "" here the next name would start a new prefix.
        if (shared == 0)
            *this = ZtNoMatchMarker;
        else if (shared < length())
            *this = substring(0, shared);
    }
    if (*this == ZtNoMatchMarker)
        *this = "";
}

void ZtStr::setCommonAffixes(ZtStr& suffix, const std::set<ZtStr>& names)
{
    setCommonPrefix(names);
    ZtCommonSuffixFinder finder;
    for (const ZtStr& name : names)
        finder.add(name);
    suffix = finder.result();

    int prefixLength = length();
    int suffixLength = suffix.length();
    int overlap = 0;
    for (const ZtStr& name : names) {
        int nameLength = name.length();
        if (nameLength <= prefixLength + suffixLength &&
            name.comparePrefix(chars()) == 0 && name.endsWith(suffix)) {
            // Prefix "a_" and suffix "_b" both claim the underscore of "a_b": 2 + 2 - 3 = 1. The
            // largest such overlap is cut from both, leaving "a" and "b".
            int o = prefixLength + suffixLength - nameLength;
            if (o > overlap)
                overlap = o;
        }
    }
    if (overlap > 0) {
        *this = dropRight(overlap);
        suffix = suffix.from(overlap);
    }
}
