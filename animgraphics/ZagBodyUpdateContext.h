// The work record a model build passes through its steps, so that each body rebuilds its
// vertex arrays once, when deferral ends.
#ifndef ZAGBODYUPDATECONTEXT_H
#define ZAGBODYUPDATECONTEXT_H

#include <map>
#include <set>

class ZagBody;

class ZagBodyUpdateContext
{
public:
    ZagBodyUpdateContext() : deferred(false) {}
    ZagBodyUpdateContext(const ZagBodyUpdateContext&) = delete;
    ZagBodyUpdateContext& operator=(const ZagBodyUpdateContext&) = delete;

    // While deferred: records the body and answers true (do not rebuild now). Otherwise
    // counts the request and answers false.
    bool request(ZagBody* body);
    // Rebuild requests counted outside deferral.
    int requestCount(ZagBody* body) const;
    // On: forgets the recorded bodies. Off: rebuilds each recorded body once, then forgets.
    void setDeferred(bool on);

    bool deferred;
    std::set<ZagBody*> deferredBodies;   // not owned

private:
    std::map<ZagBody*, int> requestCounts_;
};

#endif
