#ifndef ZTFILEREPLACE_H
#define ZTFILEREPLACE_H

// Saving a file so that an existing one is replaced only by a complete, checked new file.

#include <sys/types.h>

#include <functional>
#include <ostream>

#include "ZtStr.h"

// Opens file as a possibly compressed output stream (ZtCompOFStream, messages to the global
// chain), calls write, and closes the stream, waiting for a compressor. True when the stream
// opened, stayed good through write and closed cleanly; a write failure adds
// "Unable to write file \"%s\"." to the global chain. plain: no compressor whatever the
// name's ending (for formats always read as plain files). An error already newest on the
// global chain makes it return false at once: nothing is opened, written or added.
bool ZtWriteCheckedFile(const char* file, const std::function<void(std::ostream&)>& write,
                        bool plain = false);

// Saves through writeTo, which is given path and writes the complete file there with a
// ZtCompOFStream (directly or through ZtWriteCheckedFile), answering whether it succeeded.
// Only those streams write into the temporary: any other stream opened on path would
// write the output itself.
// For a new file or an existing regular file, the save first creates a temporary file
// beside the file the path finally refers to (symbolic links followed) and keeps its
// descriptor: the stream writes into it (the compressor chosen by path's own ending), and
// only after writeTo succeeded, a compressed output is not empty, the mode (0666 less the
// umask for a new file, the old mode and, where permitted, owner otherwise) is set and the
// data are synced, and the temporary is confirmed to be still the file created, is it
// renamed over the output. On any failure it is removed and the output left alone; when no
// temporary file can be made nothing is written. A terminating signal (SIGTERM, SIGINT,
// SIGHUP, SIGQUIT) or running out of memory while the save is open removes the temporary
// and stops the compressor. An output that exists but is not a regular file (a device, a
// pipe) is written directly. Messages go to the global chain; true when saved. Callers
// check writability (ZtCheckWritable) first. A hard link to the output is not kept.
// An error already newest on the global chain (one left there before the call counts)
// makes it return false before anything is made: writeTo is not called, the output stays
// as it was, no temporary file is left and no message is added, so the caller's own test
// of the newest message sees the error and adds its context.
bool ZtReplaceFile(const ZtStr& path, const std::function<bool(const char* file)>& writeTo);

// True when file is the path of an open replacing save, so that a stream opened on it
// writes into the save's temporary file rather than into file itself.
bool ZtIsOpenSave(const char* file);

// For the output stream: when file is the path of an open replacing save, a new descriptor
// (close-on-exec) of its temporary file, emptied; -1 otherwise.
int ZtOpenSaveDescriptor(const char* file);
// For the output stream: the compressor child writing the open save of file (0: none).
void ZtSetOpenSaveChild(const char* file, pid_t child);

// Stops the compressors and removes the temporary files of every open save. Safe in a
// signal handler; the saves then fail.
void ZtAbandonOpenSaves();

// Tests only: called with the temporary file's path after writeTo succeeded, before the
// final steps (null: none).
void ZtSetReplaceFileTestHook(void (*hook)(const char* temporary));

#endif
