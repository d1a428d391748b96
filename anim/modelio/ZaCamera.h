// The camera as a character: a fixed model whose bodies carry the camera's pose and optical
// parameters, a fixed mapping driving them from system variables, and camera motions. The
// full camera has five bodies and 13 system variables, the basic one the first three bodies
// and 9 variables (no image offset, no image scale).
//
// Rotation-order codes: 0 X Y Z, 1 Y Z X, 2 Z X Y, 3 X Z Y, 4 Y X Z, 5 Z Y X (a code outside
// 0..5 builds order 5).
#ifndef ZACAMERA_H
#define ZACAMERA_H

#include "ZaFixedVarMapping.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtPoint.h"

class ZaFrame;
class ZaMapping;
class ZaModel;
class ZaMotion;

// --- Model: the reference body, the camera bodies, material 2 "camera" and the 17
// polygons of "CameraPose", built into the model (normally an empty one).
void ZaMakeCameraModel(ZaModel& model);
void ZaMakeBasicCameraModel(ZaModel& model);
void ZaBuildCameraModel(ZaModel& model, bool basic);

// Strict: exactly the camera's bodies with the camera's ids; loose: the bodies by name
// under the right parents. model may be null (false).
bool ZaCheckCameraBodies(const ZaModel* model, bool strict, bool basic);
bool ZaHasBasicCameraBodies(const ZaModel* model);
bool ZaHasCameraBodies(const ZaModel* model);
bool ZaIsBasicCameraModel(const ZaModel* model);
bool ZaIsCameraModel(const ZaModel* model);
int ZaCameraTrivialCheck();
int ZaCameraTrivialCheck2();

// --- Mapping: the camera body maps added to the mapping (its earlier contents stay).
void ZaMakeCameraMapping(ZaMapping& mapping, int rotationOrder);
void ZaMakeBasicCameraMapping(ZaMapping& mapping);
void ZaBuildCameraMapping(ZaMapping& mapping, bool basic, int rotationOrder);

// The full camera mapping of the rotation order that its CameraPose body map uses.
bool ZaIsCameraMapping(const ZaMapping* mapping);
bool ZaMatchesCameraMapping(const ZaMapping& mapping);

// The basic camera mapping of order 5, flag set and an empty set; built on first use and
// kept for the life of the process.
const ZaFixedVarMapping& ZaDefaultCameraMapping();
int ZaDefaultCameraSysVarCount();   // 9
int ZaCameraSysVarCount();          // 13
// Equal mappings, the same ids in the set and the same flag as the default one.
bool ZaIsDefaultCameraMapping(const ZaFixedVarMapping* mapping);
// The mapping compared as one with the flag set and an empty set.
bool ZaEqualsDefaultCameraMapping(const ZaMapping* mapping);
// The full camera mapping of that order, the flag set, the set emptied.
void ZaSetCameraMapping(ZaFixedVarMapping& mapping, int rotationOrder);

// The CameraPose body map (body 1), or null.
const ZaUnlockedBodyMap* ZaCameraPoseMap(const ZaMapping& mapping);
// The body map of id 1 .. 5 with the object's set (a null body map when there is none).
ZaWritableBodyMapWrapper ZaCameraPoseTransforms(const ZaFixedVarMapping& mapping);
ZaWritableBodyMapWrapper ZaCameraFilmBackTransforms(const ZaFixedVarMapping& mapping);
ZaWritableBodyMapWrapper ZaCameraFocalLengthTransforms(const ZaFixedVarMapping& mapping);
ZaWritableBodyMapWrapper ZaCameraImageOffsetTransforms(const ZaFixedVarMapping& mapping);
ZaWritableBodyMapWrapper ZaCameraImageScaleTransforms(const ZaFixedVarMapping& mapping);

// --- Motion
bool ZaIsCameraMotion(const ZaMotion* motion);       // 9 variables
bool ZaIsFullCameraMotion(const ZaMotion* motion);   // 13 variables
// A basic camera motion widened to 13 variables, the image scale (12, 13) at 1.
void ZaInitCameraMotion(ZaMotion& motion);
// 13 variables, frames first..last (1..n when first is below 2) with the default camera
// values; none when last is below first.
void ZaMakeCameraMotion(ZaMotion& motion, int first, int last);

// --- Frame values through the variables driving the camera bodies' transforms. Values of
// a body map the mapping lacks, or of a variable the frame does not hold, are not written;
// the getters then give 0 (film back, focal length), 0 and 0 (image offset) or 1 and 1
// (image scale).
void ZaSetCameraPose(ZaFrame& frame, const ZaMapping& mapping, const ZtPoint& translation,
                     const ZtPoint& rotation);
void ZaGetCameraFilmBack(const ZaFrame& frame, const ZaMapping& mapping, float& width, float& height);
void ZaSetCameraFilmBack(ZaFrame& frame, const ZaMapping& mapping, float width, float height);
float ZaGetCameraFocalLength(const ZaFrame& frame, const ZaMapping& mapping);
void ZaSetCameraFocalLength(ZaFrame& frame, const ZaMapping& mapping, float focalLength);
void ZaGetCameraImageOffset(const ZaFrame& frame, const ZaMapping& mapping, float& x, float& y);
void ZaSetCameraImageOffset(ZaFrame& frame, const ZaMapping& mapping, float x, float y);
void ZaGetCameraImageScale(const ZaFrame& frame, const ZaMapping& mapping, float& x, float& y);
void ZaSetCameraImageScale(ZaFrame& frame, const ZaMapping& mapping, float x, float y);

#endif
