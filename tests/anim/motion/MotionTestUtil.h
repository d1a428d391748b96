// Helpers shared by the motion tests: a chain's messages as texts and tag lists as text.
#ifndef MOTIONTESTUTIL_H
#define MOTIONTESTUTIL_H

#include <string>
#include <vector>

#include "ZaTagList.h"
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

#endif
