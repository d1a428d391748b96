// Filling frames between other frames: a body's values between two frames, the blend of
// two whole frames (ZaFrame::interpolate) and a smooth curve through a body's local
// systems at key frames.
#ifndef ZAINTERPOLATE_H
#define ZAINTERPOLATE_H

#include "ZaUnlockedBodyMap.h"
#include "ZtArray.h"

class ZaFrame;
class ZaMotion;

// Writes the body's values, scale and numeric attributes at weight t between a and b into
// target; three rotations are blended as one rotation, Euler angles kept continuous with a.
void ZaInterpolateBodyValues(ZaFrame& target, const ZaFrame& a, const ZaFrame& b,
                             const ZaWritableBodyMapWrapper& body, float t);

// Solves the body's values in every frame strictly between the first and the last key that
// is not a key, on the curve through the body's local systems at the keys. Nothing without
// keys or with key ids not strictly ascending; key ids naming no frame are dropped.
void ZaSplineInterpolateBody(ZaMotion& motion, const ZtDArray<int>& keyIds, const ZaWritableBodyMapWrapper& body);

#endif
