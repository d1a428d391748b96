#ifndef ZATEXTFILESAVE_H
#define ZATEXTFILESAVE_H

#include <functional>
#include <ostream>

// Saves a text document through the checked replacing save. openFailed and writeFailed are
// printf formats taking the path as their one %s; with a null openFailed a file that will not
// open leaves only the stream's own messages. writeFailed also covers a save that failed
// without saying why, and a write that leaves an error newest. A null path is refused
// quietly. An error already newest once the path passed the writability check creates and
// replaces nothing: write runs into a scratch stream (adding its own context), then
// writeFailed. Returns whether the file was replaced.
bool ZaSaveTextFile(const char* path, const char* openFailed, const char* writeFailed,
                    const std::function<void(std::ostream& out)>& write);

#endif
