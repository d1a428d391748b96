// How much mass each system variable moves: body masses from the size of their geometry,
// summed over the body tree, collected through the mapping's body maps.
#ifndef ZAMODELMASSES_H
#define ZAMODELMASSES_H

#include "ZaModelUtil.h"
#include "ZtArray.h"

class ZaMapping;
class ZaModel;

// One body mass per body with a non-zero id (its box volume; 1 without geometry and
// bones, or when no vertex widened the box), summed over the tree from body 0 (no sums
// without body 0), then ZaComputeSysVarMasses.
void ZaComputeModelSysVarMasses(ZtDArray<float>& masses, const ZaModel& model, const ZaMapping& mapping);
// The array sized to the mapping's number of system variables (earlier entries kept), then
// each body map's mass added to the entries of the variables its transforms use
// (|coefficient| x mass for a combination). Ids outside the array add nothing.
void ZaComputeSysVarMasses(ZtDArray<float>& masses, const ZtDArray<ZaBodyMass>& bodyMasses,
                           const ZaMapping& mapping);

#endif
