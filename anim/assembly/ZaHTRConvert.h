// HTR documents to a model, a mapping and a motion, and back. Inside the system lengths
// are inches and angles radians; the HTR header's CalibrationUnits and RotationUnits name
// the file's. Bodies get ids 1, 2, 3 ... in hierarchy order under the reference body; the
// import's Euler order is always Z, Y, X (axis numbers 3, 2, 1). ZaMapping::addHTRBodyMap
// is defined here too. Failures go to the global status chain unless a chain is given.
#ifndef ZAHTRCONVERT_H
#define ZAHTRCONVERT_H

#include "ZaHTRDocument.h"

class ZaMapping;
class ZaModel;
class ZaMotion;
class ZtStatusChain;

// Fills an empty model, mapping and motion from the document: bodies with their base
// positions and stick bones (material 1), a body map per segment with motion data, and
// NumFrames frames (the frame rate from DataFrameRate when above 0). Stops after the
// bodies when an error is newest then.
void ZaImportHTR(ZaModel& model, ZaMapping& mapping, ZaMotion& motion, const ZaHTRDocument& htr);
// The reference body and one body per hierarchy entry (identity transforms); a parent
// must come before its children. Stops after the first entry that fails or leaves an
// error newest (one left there before the call too).
void ZaBuildHTRBodies(ZaModel& model, const ZaHTRDocument& htr);
// The mapping that ZaImportHTR makes of the document, alone; nothing when an error is
// newest after the bodies.
void ZaBuildHTRMapping(ZaMapping& mapping, const ZaHTRDocument& htr);
// Fills the document from a model, mapping and motion: the header is a copy of the given
// one (DataFrameRate from the motion's frame rate when it has one), the hierarchy a copy
// of the given (segment, parent) pairs, and per segment its base position and one row a
// motion frame. Units or an Euler order the export cannot write, or a segment without a
// body of its name, are errors in status and leave the document unchanged.
void ZaBuildHTRDocument(ZaHTRDocument& htr, const ZaHTRHeader& header, const ZaTagList& hierarchy,
                        const ZaModel& model, const ZaMapping& mapping, const ZaMotion& motion,
                        ZtStatusChain* status);

#endif
