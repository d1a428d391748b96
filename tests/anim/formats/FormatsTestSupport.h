// Helpers shared by the skeleton-format tests: the global status chain as texts, the frame
// counts of a hierarchy file and a tokenizer over a section text positioned after its
// keyword, as a file reader leaves it (fixtures, files and the files of the installed
// test-model package: TestSupport.h).
#ifndef FORMATSTESTSUPPORT_H
#define FORMATSTESTSUPPORT_H

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"

// Every error of the global chain, oldest first.
inline std::vector<std::string> errors()
{
    std::vector<std::string> out;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        if (s->isError())
            out.insert(out.begin(), s->message().chars());
    return out;
}

// The errors joined by " | ", oldest first ("" when none).
inline std::string errorText()
{
    std::string joined;
    for (const std::string& e : errors())
        joined += (joined.empty() ? "" : " | ") + e;
    return joined;
}

// A motion-capture hierarchy file's "Frames:" count and its number of non-blank lines
// after "Frame Time:" (both -1 when the line is missing).
inline void countBVHFrames(const std::string& file, int& frames, int& frameLines)
{
    std::ifstream raw(file);
    std::string line;
    frames = -1;
    frameLines = -1;
    while (std::getline(raw, line)) {
        if (line.compare(0, 7, "Frames:") == 0)
            frames = std::stoi(line.substr(7));
        else if (line.compare(0, 11, "Frame Time:") == 0)
            frameLines = 0;
        else if (frameLines >= 0 && line.find_first_not_of(" \t\r") != std::string::npos)
            ++frameLines;
    }
}

// A section text read through a tokenizer: the first token (the section keyword) is
// read as a file reader reads it, so the tokenizer stands right after it.
class SectionInput
{
public:
    explicit SectionInput(const std::string& text, float version = 2.1f) : in_(text), tokenizer(in_)
    {
        ZtGlobalStatus().clear();
        tokenizer.version = version;
        char keyword[1025];
        tokenizer.nextTokenSkippingNewlines(keyword, sizeof keyword);
        this->keyword = keyword;
    }
    ~SectionInput() { ZtGlobalStatus().clear(); }

    // The next token after the reader's, shown readably.
    std::string next()
    {
        char token[1025];
        tokenizer.nextTokenSkippingNewlines(token, sizeof token);
        if (ZtStreamTokenizer::endOfSectionToken == token)
            return "<END>";
        return token;
    }

private:
    std::istringstream in_;

public:
    ZtStreamTokenizer tokenizer;
    std::string keyword;
};

#endif
