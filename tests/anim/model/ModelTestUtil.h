// Helpers shared by the model-data tests: the global status chain as a list of texts.
#ifndef MODELTESTUTIL_H
#define MODELTESTUTIL_H

#include <sstream>
#include <string>
#include <vector>

#include "ZtStatus.h"

// Every message of the global chain, newest first, each prefixed "E: " or "W: ".
inline std::vector<std::string> statusMessages()
{
    std::vector<std::string> out;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        out.push_back(std::string(s->isError() ? "E: " : "W: ") + s->message().chars());
    return out;
}

// The newest message's text, "" when the chain is empty.
inline std::string newestMessage()
{
    const ZtStatus* s = ZtGlobalStatus().latest();
    return s ? std::string(s->message().chars()) : std::string();
}

inline void clearStatus()
{
    ZtGlobalStatus().clear();
}

// An input stream over a copy of the text.
inline std::istringstream input(const std::string& text)
{
    return std::istringstream(text);
}

#endif
