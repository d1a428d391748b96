// Free helpers of the body scaling and masses of a drawable model; the members are
// ZagModel's and ZagBody's (ZagModelASFScale.cpp, ZagModelMasses.cpp, ZagModelBodyScale.cpp).
#ifndef ZAGMODELBODYSCALE_H
#define ZAGMODELBODYSCALE_H

#include "ZaModelUtil.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"

class ZagBody;

// Every record of a body below (and of) body becomes its own mass plus its descendants';
// the result is body's total. Body 0 has no record; nothing for a null body (0).
float ZagAccumulateBodyMasses(ZtDArray<ZaBodyMass>& masses, ZagBody* body);

// The vertices of every descendant of body (not the body itself) transformed by m, depth
// first, each body's draw lists updated after its own. Nothing for a null body.
void ZagTransformDescendantVertices(ZagBody* body, const ZtCoordSystem& m);

#endif
