// Helpers shared by the animation-assembly tests: the global chain as texts, temporary
// directories, file text, environment variables set for one test and a recording client.
#ifndef ASSEMBLYTESTSUPPORT_H
#define ASSEMBLYTESTSUPPORT_H

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZaAnimData.h"
#include "ZtStatus.h"

typedef std::vector<std::string> Messages;

// Every message of the global chain, newest first; warnings marked "W: ".
inline Messages messages()
{
    Messages out;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        out.push_back(std::string(s->isWarning() ? "W: " : "") + s->message().chars());
    return out;
}

inline std::string fixture(const char* name)
{
    return std::string(RIGSMITH_FIXTURES) + "/" + name;
}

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

// The description's file text as write gives it.
inline std::string written(const ZaAnimData& data)
{
    std::ostringstream out;
    data.write(out);
    return out.str();
}

// A description read from text (header added); the global chain is emptied first.
inline void readText(ZaAnimData& data, const std::string& body)
{
    ZtGlobalStatus().clear();
    std::istringstream in("Zel Animation File\nv1.00\n" + body);
    data.read(in);
}

// A private directory, removed with its files when the object goes.
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/assembly.XXXXXX";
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

// Sets (or, with a null value, unsets) a variable for the object's lifetime.
class EnvSetting
{
public:
    EnvSetting(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvSetting()
    {
        if (hadOld_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_;
};

// Writes down every notification as "destroyed", "modified", "unmodified", "changed".
class RecordingClient : public ZaAnimData::Client
{
public:
    explicit RecordingClient(const char* name = "") : name_(name) {}
    void animDataDestroyed(ZaAnimData*) override { record("destroyed"); }
    void animDataBecameModified(ZaAnimData*) override { record("modified"); }
    void animDataBecameUnmodified(ZaAnimData*) override { record("unmodified"); }
    void animDataChanged(ZaAnimData*) override { record("changed"); }

    std::vector<std::string> calls;
    std::vector<std::string>* shared = nullptr;   // a log kept with other clients

private:
    void record(const char* what)
    {
        calls.push_back(what);
        if (shared)
            shared->push_back(name_ + what);
    }
    std::string name_;
};

#endif
