// Helpers shared by the animation-assembly tests: the global chain as texts, a description's
// text and a recording client (fixtures, files, scratch directories and environment
// variables: TestSupport.h).
#ifndef ASSEMBLYTESTSUPPORT_H
#define ASSEMBLYTESTSUPPORT_H

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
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
