// The drawable model: the owner of the drawable bodies of one character model, indexed by
// body id (slot 0 the reference body; slots may be null).
#ifndef ZAGMODEL_H
#define ZAGMODEL_H

#include <cstdint>

#include "ZtArray.h"

class ZagBody;

class ZagModel
{
public:
    ZagModel() : validityTag(0x661774a) {}
    ZagModel(const ZagModel&) = delete;
    ZagModel& operator=(const ZagModel&) = delete;
    // Deletes every body.
    ~ZagModel();

    // The body in slot id; null for a negative id or one beyond the slots.
    ZagBody* body(int id) const;

    uint64_t validityTag;
    ZtDArray<ZagBody*> bodies;   // owned
};

#endif
