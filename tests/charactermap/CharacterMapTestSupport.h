// Helpers shared by the character-map tests (files and scratch directories: TestSupport.h).
#ifndef CHARACTERMAPTESTSUPPORT_H
#define CHARACTERMAPTESTSUPPORT_H

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtStatus.h"

// The first two lines of every character-map file.
inline const std::string Header = "Zel Character Map File\nv1.00\n";

// Messages as indented lines, for failure output.
inline std::string describe(const std::vector<std::string>& got)
{
    std::string s;
    for (const std::string& m : got)
        s += "\n  " + m;
    return s;
}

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
