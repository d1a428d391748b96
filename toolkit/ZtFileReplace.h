#ifndef ZTFILEREPLACE_H
#define ZTFILEREPLACE_H

// Saving a file so that an existing one is replaced only by a complete, checked new file.

#include <functional>
#include <ostream>

#include "ZtStr.h"

// Opens file as a possibly compressed output stream (ZtCompOFStream, messages to the global
// chain), calls write, and closes the stream, waiting for a compressor. True when the stream
// opened, stayed good through write and closed cleanly; a write failure adds
// "Unable to write file \"%s\"." to the global chain.
bool ZtWriteCheckedFile(const char* file, const std::function<void(std::ostream&)>& write);

// Saves through writeTo, which writes the complete file at the name it is given and answers
// whether it succeeded. For a new path or an existing regular file, writeTo writes a temporary
// file beside the output (the compression ending kept last, so the same compressor runs) that
// is renamed over the output only after writeTo succeeded; on any failure it is removed. A new
// output gets 0666 less the umask; an existing one keeps its mode (and its owner where
// permitted); a symbolic link's target is replaced, not the link. An output that is not a
// regular file (a device, a pipe, a dangling link), or whose directory cannot take a new
// file, is written in place. Messages go to the global chain; true when saved. Callers check
// writability (ZtCheckWritable) first. A hard link to the output is not kept.
bool ZtReplaceFile(const ZtStr& path, const std::function<bool(const char* file)>& writeTo);

#endif
