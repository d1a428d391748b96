// Helpers shared by the model-import tests: message lists of a chain, temporary
// directories, file text and the files of the installed test-model package.
#ifndef MODELIOTESTUTIL_H
#define MODELIOTESTUTIL_H

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZtStatus.h"

// Every message of the chain, newest first.
inline std::vector<std::string> messagesOf(const ZtStatusChain& chain)
{
    std::vector<std::string> out;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        out.push_back(s->message().chars());
    return out;
}

inline std::string fixture(const char* name)
{
    return std::string(RIGSMITH_FIXTURES) + "/" + name;
}

// The whole content of a file, "" when it cannot be read.
inline std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A private directory, removed with its files when the object goes.
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/modelio.XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempDir()
    {
        if (path_.empty())
            return;
        pid_t child = fork();
        if (child == 0) {
            execlp("rm", "rm", "-rf", path_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status;
        if (child > 0)
            waitpid(child, &status, 0);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    std::string file(const char* name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The files that dpkg lists for the package whose name ends in one of the endings (an
// argument vector, no shell). Empty when the package is not installed.
inline std::vector<std::string> packageFiles(const char* package,
                                             const std::vector<std::string>& endings)
{
    std::vector<std::string> files;
    int fds[2];
    if (pipe(fds) != 0)
        return files;
    pid_t child = fork();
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
    int status;
    if (child > 0)
        waitpid(child, &status, 0);
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        for (const std::string& ending : endings) {
            if (line.size() > ending.size() &&
                line.compare(line.size() - ending.size(), ending.size(), ending) == 0) {
                files.push_back(line);
                break;
            }
        }
    }
    return files;
}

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
