// Helpers every folder's tests share: the messages of a status chain, whole files, fixture
// paths, a scratch directory, the standard error of a piece of code, an environment
// variable set for one scope, and the test models' files.
#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// The process's mapped address space in bytes (for limits set in a child process).
inline unsigned long long addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// Whether the tests run under AddressSanitizer, whose allocator and shadow memory change what
// address-space limits and allocation failures can show.
#if defined(__SANITIZE_ADDRESS__)
const bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool Sanitized = true;
#else
const bool Sanitized = false;
#endif
#else
const bool Sanitized = false;
#endif

#include "ZtStatus.h"

// The chain's message texts, newest first.
inline std::vector<std::string> messageTexts(const ZtStatusChain& chain)
{
    std::vector<std::string> out;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        out.push_back(s->message().chars());
    return out;
}

// The same, and the chain (the global one unless another is given) is emptied.
inline std::vector<std::string> takeMessageTexts(ZtStatusChain& chain = ZtGlobalStatus())
{
    std::vector<std::string> out = messageTexts(chain);
    chain.clear();
    return out;
}

// The same, each prefixed "E: " for an error and "W: " for any other message.
inline std::vector<std::string> taggedMessageTexts(const ZtStatusChain& chain = ZtGlobalStatus())
{
    std::vector<std::string> out;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        out.push_back(std::string(s->isError() ? "E: " : "W: ") + s->message().chars());
    return out;
}

// What a call finds newest on the global chain when it starts: nothing, an unrelated warning
// or an unrelated error. An error already newest stops a function where it says; a warning
// never does. Tests of that rule run each call once with each.
enum class Pending { Nothing, Warning, Error };
const Pending AllPendings[] = {Pending::Nothing, Pending::Warning, Pending::Error};

inline const char* pendingName(Pending pending)
{
    return pending == Pending::Nothing ? "nothing" : pending == Pending::Warning ? "warning" : "error";
}

// The tagged text of the message leavePending adds ("W: Earlier warning." or "E: Earlier
// error."), to write the expected messages of a table row; empty for Pending::Nothing.
inline std::vector<std::string> pendingTagged(Pending pending)
{
    if (pending == Pending::Warning)
        return {"W: Earlier warning."};
    if (pending == Pending::Error)
        return {"E: Earlier error."};
    return {};
}

// Empties the global chain and leaves the pending message newest on it.
inline void leavePending(Pending pending)
{
    ZtGlobalStatus().clear();
    if (pending == Pending::Warning)
        ZtWarning(ZtStr("Earlier warning."));
    else if (pending == Pending::Error)
        ZtError(ZtStr("Earlier error."));
}

// newest, then the pending message under it: the messages a call made with pending expects.
inline std::vector<std::string> withPending(std::vector<std::string> newest, Pending pending)
{
    for (const std::string& text : pendingTagged(pending))
        newest.push_back(text);
    return newest;
}

// The path of a file in the fixtures directory of the test's folder.
inline std::string fixture(const char* name)
{
    return std::string(RIGSMITH_FIXTURES) + "/" + name;
}

// The whole content of a file, "" when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file's content with text; false when it cannot be written.
inline bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return !out.fail();
}

// A fresh private directory under $TMPDIR (or /tmp), removed with everything in it when the
// object goes; path() is empty when none could be made.
class ScratchDir
{
public:
    explicit ScratchDir(const char* prefix = "rigsmith")
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()))
            path_ = buffer.data();
    }
    ~ScratchDir()
    {
        if (path_.empty())
            return;
        namespace fs = std::filesystem;
        std::error_code ignored;
        // Directories a test made unwritable or unreadable are opened up first.
        for (fs::recursive_directory_iterator it(path_, ignored), end; !ignored && it != end;
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                ::chmod(it->path().c_str(), 0700);
        ::chmod(path_.c_str(), 0700);
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of a name inside the directory.
    std::string at(const std::string& name) const { return path_ + "/" + name; }
    // The names directly inside, sorted (a failed save must leave no temporary file).
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (std::filesystem::directory_iterator it(path_, ignored), end; !ignored && it != end;
             it.increment(ignored))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// Collects what is written to the standard error (file descriptor 2, so also the C and C++
// streams and child processes) from construction until text() is first asked.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        std::cerr.flush();
        file_ = std::tmpfile();
        saved_ = ::dup(2);
        if (file_ && saved_ >= 0)
            ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture() { text(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (at the first call) and returns what was written.
    const std::string& text()
    {
        if (saved_ < 0)
            return text_;
        std::fflush(stderr);
        std::cerr.flush();
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
        if (file_) {
            std::rewind(file_);
            char chunk[4096];
            std::size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
                text_.append(chunk, n);
            std::fclose(file_);
            file_ = nullptr;
        }
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

// Sets (or, with a null value, unsets) an environment variable for the object's lifetime;
// the old value, or its absence, comes back afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

#ifndef RIGSMITH_TEST_MODELS_DIR
#define RIGSMITH_TEST_MODELS_DIR ""
#endif

// The paths under folder, in the order dpkg lists a package's files: each folder's entries
// by name, a folder's contents right after it.
inline void listFolderTree(const std::string& folder, std::vector<std::string>& paths)
{
    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        paths.push_back(path);
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error)))
            listFolderTree(path, paths);
    }
}

// The files of the test-model folder (the files of the Debian package assimp-testmodels;
// CMake's RIGSMITH_TEST_MODELS_DIR) whose paths end in one of the endings; empty when the
// folder is missing, so that a test that needs them fails.
inline std::vector<std::string> testModelFilesEndingIn(const std::vector<std::string>& endings)
{
    std::string folder = RIGSMITH_TEST_MODELS_DIR;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::vector<std::string> paths;
    if (!folder.empty())
        listFolderTree(folder, paths);
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        for (const std::string& ending : endings) {
            if (path.size() > ending.size() &&
                path.compare(path.size() - ending.size(), ending.size(), ending) == 0) {
                files.push_back(path);
                break;
            }
        }
    }
    return files;
}

// The first test-model file whose path ends in the ending; empty when there is none.
inline std::string testModelFile(const std::string& ending)
{
    const std::vector<std::string> files = testModelFilesEndingIn({ending});
    return files.empty() ? std::string() : files.front();
}

// The names of a directory's entries, sorted: a save that was refused leaves an existing output
// as it was and no temporary file beside it.
inline std::vector<std::string> directoryEntries(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ignored;
    for (std::filesystem::directory_iterator it(dir, ignored), end; !ignored && it != end;
         it.increment(ignored))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#endif
