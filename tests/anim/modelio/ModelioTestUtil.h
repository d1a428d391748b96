// Helpers shared by the model-import tests: keyword lines of a file text (message lists,
// fixtures, files, scratch directories and the files of the installed test-model package:
// TestSupport.h).
#ifndef MODELIOTESTUTIL_H
#define MODELIOTESTUTIL_H

#include <cctype>
#include <sstream>
#include <string>

#include "TestSupport.h"

// How many lines start, in their first column, with the keyword followed by white space
// or the line's end.
inline int countKeywordLines(const std::string& text, const std::string& keyword)
{
    int count = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, keyword.size(), keyword) != 0)
            continue;
        if (line.size() == keyword.size() || std::isspace(static_cast<unsigned char>(line[keyword.size()])))
            ++count;
    }
    return count;
}

#endif
