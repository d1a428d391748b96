// Turning a motion into another: retargeting onto another model (bodies matched by name,
// posed from the root down to match the source's world systems), conversion between two
// mappings of one model, and resampling by a fixed step of frame ids.
#ifndef ZARETARGETMOTION_H
#define ZARETARGETMOTION_H

#include "ZaBodyCoordSystem.h"
#include "ZaSolveBodyValues.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtArray.h"
#include "ZtWrapperPtr.h"

class ZaBody;
class ZaFixedVarMapping;
class ZaFrame;
class ZaMapping;
class ZaModel;
class ZaMotion;

// Built once per retargeting; every array is indexed by target body id.
struct ZaRetargetRecord
{
    ZaRetargetRecord(const ZaModel& target, const ZaModel& source, const ZaFixedVarMapping& targetMapping);

    ZtDArray<ZaBody*> bodies;                                   // the source body of the same name
    ZtDArray<ZtWrapperPtr<ZaWritableBodyMapWrapper> > maps;     // the target's body maps
    ZaBodyCoordSystemTable rest;                                // the target's rest pose
};

// Poses the target body and its descendants in the frame; parent is the parent's achieved
// world system. Misses are errors (with strict) or warnings. After each child an error
// newest on the chain, one left there before the call too, skips the remaining children.
void ZaRetargetBody(ZaFrame& frame, const ZaModel& sourceModel, const ZaBodyCoordSystemTable& sourceWorld,
                    const ZaBodyCoordSystemTable& sourceRest, const ZaRetargetRecord& record, const ZaBody& body,
                    float scale, const ZtCoordSystem& parent, bool alignRestPoses, ZaSolveOptions options);

// Converts every frame of the source motion into output, or stops at the first error
// (frames converted before it stay). scale multiplies source world positions. With an
// error already newest, the bodies are checked and reported but no frame is converted.
void ZaRetargetMotion(ZaMotion& output, const ZaModel& sourceModel, const ZaMapping& sourceMapping,
                      const ZaMotion& source, const ZaModel& targetModel, const ZaFixedVarMapping& targetMapping,
                      float scale, bool alignRestPoses, bool onlyMovingBodies, ZaSolveOptions options,
                      bool missingBodiesAsWarnings);

// Every target variable takes the value, or the mean, of the source variables in the same
// places of the body maps; nothing is written when the body maps do not match or an error
// is already newest.
void ZaConvertMotion(ZaMotion& output, const ZaMotion& source, const ZaFixedVarMapping& sourceMapping,
                     const ZaFixedVarMapping& targetMapping);

// Output frame k is a copy of source frame round(k·b / a), for k = 1, 2, ... while that
// id does not pass the last source id; missing source frames leave gaps. A rate b / a
// that is not a positive finite number, or too small to reach the last id, is refused.
void ZaResampleMotion(ZaMotion& output, const ZaMotion& source, float a, float b);

#endif
