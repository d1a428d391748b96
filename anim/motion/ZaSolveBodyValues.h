// Solving a body's system-variable values for a wanted local coordinate system, and the
// operations that carry a change of pose (a delta) from one frame to another.
//
// Every write goes through ZaTransformValueSetter with the wrapper's fixed set: fixed
// variables keep their values. Angles in radians, lengths in inches.
#ifndef ZASOLVEBODYVALUES_H
#define ZASOLVEBODYVALUES_H

#include "ZaUnlockedBodyMap.h"
#include "ZtCoordSystem.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"

class ZaFixedVarMapping;
class ZaFrame;
class ZaGenericBody;

struct ZaSolveOptions
{
    bool verify = false;               // check the result and report misses as errors
    bool strict = true;                // for hierarchy walks: a miss stops the walk
    float rotationTolerance = 0.1f;    // radians
    float translationTolerance = 0.1f; // inches
};

// The body's axis order (1 X, 2 Y, 3 Z): its rotations' axes in list order, locked ones
// included, repeats dropped and missing axes appended.
void ZaBodyAxisOrder(int order[3], const ZaUnlockedBodyMap& bodyMap);

// Writes the body's values so that its local system has the wanted rotation and
// translation row; previous (may be null) is the frame the angles are kept continuous
// with. True without verification, or when both misses are within the tolerances.
bool ZaSolveBodyValues(const ZtMatrix3& rotation, const ZtPoint& translation, ZaFrame& frame,
                       const ZaWritableBodyMapWrapper& body, const ZaFrame* previous, ZaSolveOptions options);
bool ZaSetLocalCoordSystem(const ZtCoordSystem& wanted, ZaFrame& frame, const ZaWritableBodyMapWrapper& body,
                           const ZaFrame* previous, ZaSolveOptions options);

// Each driven rotation (translation) in list order takes the value of its axis.
void ZaSetRotationValues(ZaFrame& frame, const ZaWritableBodyMapWrapper& body, const ZtPoint& angles);
void ZaSetRotationValuesFromArray(ZaFrame& frame, const ZaWritableBodyMapWrapper& body, const float* angles);
void ZaSetTranslationValues(ZaFrame& frame, const ZaWritableBodyMapWrapper& body, const ZtPoint& values);

// Poses the body in target as its pose in reference changed by the delta: mode 1 R·D and
// t + dt, other modes D·R and t + dt·R.
bool ZaApplyLocalCoordSystemDelta(ZaFrame& target, const ZaWritableBodyMapWrapper& body, const ZtMatrix3& rotation,
                                  const ZtPoint& translation, const ZaFrame& reference, int mode);
// Stores into target the change that takes the body from b to a.
void ZaApplyFrameDelta(ZaFrame& target, const ZaWritableBodyMapWrapper& body, const ZaFrame& a, const ZaFrame& b,
                       int mode);
// The reverse: the change stored in delta applied to reference, written into target.
void ZaApplyDeltaFrame(ZaFrame& target, const ZaWritableBodyMapWrapper& body, const ZaFrame& delta,
                       const ZaFrame& reference, int mode);
// ZaApplyDeltaFrame for the body (when the mapping maps it) and, when asked, its
// descendants by position.
void ZaApplyDeltaFrameToHierarchy(ZaFrame& target, const ZaGenericBody& body, const ZaFixedVarMapping& mapping,
                                  const ZaFrame& delta, const ZaFrame& reference, int mode, bool descendants);

#endif
