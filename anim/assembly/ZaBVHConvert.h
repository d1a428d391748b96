// BVH documents to a model, a mapping and a motion, and back. Joints and bodies are
// visited in pre-order (roots in order, each followed by its children, depth first);
// body ids and system variables are numbered from 1 in that order, channel k of the walk
// being system variable k. BVH rotations are degrees, the system's radians; lengths are
// multiplied by a scale factor both ways. ZaMapping::addBVHBodyMaps and
// ZaMotion::setFromBVH are defined here too. Failures go to the global status chain unless
// a chain is given.
#ifndef ZABVHCONVERT_H
#define ZABVHCONVERT_H

#include "ZaBVHDocument.h"

class ZaMapping;
class ZaModel;
class ZaMotion;
class ZtStatusChain;

// Bodies, then body maps, then frames (each step only when no error is newest after the
// one before, whichever step left it) into an empty model, mapping and motion.
void ZaImportBVH(ZaModel& model, ZaMapping& mapping, ZaMotion& motion, const ZaBVHDocument& bvh,
                 bool positionsIncludeOffset, float scale);
// The reference body, one body per joint (blanks in names made "_", repeated names
// numbered 1, 2 ... in id order), end-site bones and stick bones, all of one new bone
// material. Stops at the first body the model refuses.
void ZaBuildBVHBodies(ZaModel& model, const ZaBVHDocument& bvh, float scale);
// Fills the document from a model, mapping and motion: a joint per body below the
// reference body, a channel per driven transform of its map (with fillRotations the
// missing rotations added), a row per frame id from 1 to the last (with fillGaps the
// missing ids repeat the frame before). Rotations are written in degrees, lengths times
// scale (translations plus the rest offset with addOffsets). A hierarchy nested too deep
// for a BVH file, or more rows than one can hold, is an error in status and leaves the
// document unchanged; so does an error newest in status after any joint's child (one left
// there before the call too).
void ZaBuildBVHDocument(ZaBVHDocument& bvh, const ZaModel& model, const ZaMapping& mapping,
                        const ZaMotion& motion, bool fillRotations, bool fillGaps, float frameTime, float scale,
                        bool addOffsets, ZtStatusChain* status);
// A mapping and motion for the model without its rest rotations: each body with a rest
// rotation gets translations and Z, Y, X rotations that carry the rest rotation in every
// frame; other bodies with a map keep their degrees of freedom. The model is not changed.
void ZaBakeRestRotations(ZaMapping& newMapping, ZaMotion& newMotion, const ZaModel& model,
                         const ZaMapping& mapping, const ZaMotion& motion);

#endif
