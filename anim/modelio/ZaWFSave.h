// The checked replacing save shared by the OBJ and MTL writers.
#ifndef ZAWFSAVE_H
#define ZAWFSAVE_H

#include <functional>
#include <ostream>

#include "ZtStr.h"

class ZtStatusChain;

// Saves path through write; the messages go to status. An error already newest on status
// stops the save before anything is created ("Unable to open '%s'." when openMessage is
// set, else "Unable to write '%s'."), and an existing file stays as it was. Otherwise the
// save is judged by its own messages. compressed: ".Z", ".gz" and ".jpeg" names pass through the compressor; otherwise
// the file is written as it stands. An unwritable path gives ZtCheckWritable's messages,
// followed by "Unable to open '%s'." when openMessage is set; a stream that does not open
// gives "Unable to open '%s'."; a stream failing while written or closed, or an output that
// cannot be replaced, "Unable to write '%s'.". True when saved.
bool ZaWFSaveText(const ZtStr& path, ZtStatusChain& status, bool compressed, bool openMessage,
                  const std::function<void(std::ostream&)>& write);

#endif
