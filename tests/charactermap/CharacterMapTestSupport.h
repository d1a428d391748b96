// Helpers shared by the character-map tests.
#ifndef CHARACTERMAPTESTSUPPORT_H
#define CHARACTERMAPTESTSUPPORT_H

#include <string>
#include <vector>

#include "ZtStatus.h"

// The global chain's messages, newest first, as "E:" or "W:" and the text; the chain is
// emptied.
inline std::vector<std::string> takeMessages()
{
    std::vector<std::string> out;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        out.push_back(std::string(s->isError() ? "E:" : "W:") + s->message().chars());
    ZtGlobalStatus().clear();
    return out;
}

// The newest messages of the chain must be these, in this order (older ones are not
// looked at).
inline std::string newestMismatch(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    for (size_t i = 0; i < want.size(); ++i) {
        if (i >= got.size())
            return "missing message " + want[i];
        if (got[i] != want[i])
            return "message " + std::to_string(i) + ": got '" + got[i] + "', want '" + want[i] + "'";
    }
    return std::string();
}

#endif
