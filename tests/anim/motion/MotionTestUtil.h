// Helpers shared by the motion tests: a chain's messages as texts and tag lists as text.
#ifndef MOTIONTESTUTIL_H
#define MOTIONTESTUTIL_H

#include <string>
#include <vector>

#include <sstream>

#include "ZaTagList.h"
#include "ZaUnlockedTransformList.h"
#include "ZtStatus.h"

// Every message of the chain, newest first, each prefixed "E: " or "W: ".
inline std::vector<std::string> messagesOf(const ZtStatusChain& chain)
{
    std::vector<std::string> out;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        out.push_back(std::string(s->isError() ? "E: " : "W: ") + s->message().chars());
    return out;
}

inline std::vector<std::string> globalMessages()
{
    return messagesOf(ZtGlobalStatus());
}

// The pairs as "name=value" joined by "|"; a null value shows as "<null>", a null list as
// "<none>".
inline std::string pairsOf(const ZaTagList* tags)
{
    if (!tags)
        return "<none>";
    std::string out;
    for (ZaTagList::ReadRange r(*tags); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& p = ZaTagList::pair(r.begin);
        if (!out.empty())
            out += "|";
        out += std::string(p.name.chars()) + "=" + (p.value.isNull() ? "<null>" : p.value.chars());
    }
    return out;
}

// A string's text, "<null>" for the null string.
inline std::string textOf(const ZtStr& s)
{
    return s.isNull() ? "<null>" : std::string(s.chars());
}

// A transform list as "tx=1 ty=0 tz=(0.5+8*2+9*-1) ...": DOF name and id, or the
// combination's constant and terms in parentheses.
inline std::string transformsOf(const ZaUnlockedTransformList& list)
{
    std::ostringstream out;
    for (int i = 0; i < list.count(); ++i) {
        const ZaUnlockedTransform& t = *list[i];
        out << (i ? " " : "") << ZaDOFName(t.dofCode()) << "=";
        if (const ZaSysVarComb* comb = t.combination()) {
            out << "(" << comb->constant();
            for (int k = 0; k < comb->termCount(); ++k)
                out << "+" << comb->termId(k) << "*" << comb->termCoefficient(k);
            out << ")";
        } else {
            const ZtDArray<int> ids = t.sysVarIds();
            out << (ids.count() ? ids[0] : 0);
        }
    }
    return out.str();
}

#endif
