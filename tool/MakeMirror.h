// The makemirror operation: a character map whose motion pass mirrors each left body of
// an animation onto its right twin and back.
#ifndef MAKEMIRROR_H
#define MAKEMIRROR_H

#include <iosfwd>

#include "CommandLineOperationHandlerInterface.h"
#include "ZtStr.h"

// Reads the animation description at animationPath, sets up its animation (model,
// mapping, motion, body scalings, the textures of the materials; nothing is drawn) and
// saves to outputPath a map with one "Motion Pass" of mirrored channel expressions. The
// reports after reading and after the set-up, the missing-mirror warnings and the mirror
// error go to out; the report after the save goes to standard error. Returns 0 when the
// map was saved without an error and 1 otherwise.
int makeMirror(const ZtStr& animationPath, const ZtStr& outputPath, const MakeMirrorOptions& options,
               std::ostream& out);

#endif
