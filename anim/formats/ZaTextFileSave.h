#ifndef ZATEXTFILESAVE_H
#define ZATEXTFILESAVE_H

#include <functional>
#include <ostream>

// Saves a text document through the checked replacing save, in its own messages scope.
// openFailed and writeFailed are printf formats taking the path as their one %s; a null
// openFailed reports nothing of its own when the file cannot be opened (the stream's
// messages stand), but the save still fails with writeFailed when nothing else was said.
// A null path is refused quietly. Returns whether the file was replaced.
bool ZaSaveTextFile(const char* path, const char* openFailed, const char* writeFailed,
                    const std::function<void(std::ostream& out)>& write);

#endif
