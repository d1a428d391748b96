/*
 * Gathers rebuild requests in a set while deferral is on, counts them per body while it is off,
 * and replays the set when deferral ends.
 */
#include "ZagBodyUpdateContext.h"

#include "ZagBody.h"

bool ZagBodyUpdateContext::request(ZagBody* body)
{
    if (deferred) {
        deferredBodies.insert(body);
        return true;
    }
    ++requestCounts_[body];
    return false;
}

int ZagBodyUpdateContext::requestCount(ZagBody* body) const
{
    auto found = requestCounts_.find(body);
    // Asking about an uncounted body adds no map entry.
    return found == requestCounts_.end() ? 0 : found->second;
}

void ZagBodyUpdateContext::setDeferred(bool on)
{
    deferred = on;
    if (on) {
        deferredBodies.clear();
        return;
    }
    // Rebuilding asks this context again, now undeferred; the set is not touched meanwhile.
    std::set<ZagBody*> waiting;
    waiting.swap(deferredBodies);
    for (ZagBody* body : waiting)
        body->rebuildVertexArrays(*this);
}
