// The makemirror operation: a character map whose motion pass mirrors each left body of
// an animation onto its right twin and back.
#ifndef MAKEMIRROR_H
#define MAKEMIRROR_H

#include <iosfwd>

#include "CommandLineOperationHandlerInterface.h"
#include "ZtStr.h"

// Reads the animation description at animationPath and saves the mirror map to outputPath,
// reporting the global status chain to out. Returns 0 when the map was saved without an
// error and 1 otherwise.
//
// This build has no mirror-map builder: the function records the error
// "makemirror is not available in this build.", reports the chain to out and returns 1.
int makeMirror(const ZtStr& animationPath, const ZtStr& outputPath, const MakeMirrorOptions& options,
               std::ostream& out);

#endif
