// Helpers shared by the skeleton-format tests: the global status chain as texts and a
// tokenizer over a section text positioned after its keyword, as a file reader leaves it.
#ifndef FORMATSTESTSUPPORT_H
#define FORMATSTESTSUPPORT_H

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// The files that dpkg lists for a package whose names end in ending (dpkg run with an
// argument vector); empty when the package is not installed.
inline std::vector<std::string> packageFilesEndingIn(const char* package, const std::string& ending)
{
    std::vector<std::string> files;
    int fds[2];
    if (pipe(fds) != 0)
        return files;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execlp("dpkg", "dpkg", "-L", package, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string listing;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        listing.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() > ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            files.push_back(line);
    return files;
}

#endif
