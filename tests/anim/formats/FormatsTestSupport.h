// Helpers shared by the skeleton-format tests: the global status chain as texts and a
// tokenizer over a section text positioned after its keyword, as a file reader leaves it
// (fixtures, files and the files of the installed test-model package: TestSupport.h).
#ifndef FORMATSTESTSUPPORT_H
#define FORMATSTESTSUPPORT_H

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
