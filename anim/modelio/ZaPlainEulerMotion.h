// A motion re-expressed for a model whose bodies may rest differently from the source
// model's, every moving body given plain channels: tx, ty, tz, then rotations about Z, Y
// and X, each driven by its own system variable.
#ifndef ZAPLAINEULERMOTION_H
#define ZAPLAINEULERMOTION_H

#include "ZtArray.h"

class ZaMapping;
class ZaModel;
class ZaMotion;
class ZaUnlockedTransform;
class ZaUnlockedTransformList;

// One entry per DOF code 1 to 6 (tx, ty, tz, rx, ry, rz): the list's first transform of
// that DOF when it is driven (a combination, or a variable other than 0), else null. All
// null without a list. The transforms stay the list's.
ZtArray<const ZaUnlockedTransform*> ZaDrivenDOFTransforms(const ZaUnlockedTransformList* list);

// outMotion becomes the source motion with, for every body of target whose body the
// source model also has, new values in new variables numbered from 1; the body maps of
// those channels are appended to outMapping. A body without source body map whose rest
// orientation agrees exactly between the models is left out. Angles in radians.
void ZaConvertToPlainEulerMotion(ZaMapping& outMapping, ZaMotion& outMotion, const ZaModel& target,
                                 const ZaModel& source, const ZaMapping& sourceMapping,
                                 const ZaMotion& sourceMotion);

#endif
