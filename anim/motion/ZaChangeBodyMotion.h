// Replacing the motion of a body (and, when asked, its descendants) over a range of frames
// by the motion of a body of another motion, by system variable (with a DOF filter) or by
// pose; with a reference motion the carried values form a change laid over it.
#ifndef ZACHANGEBODYMOTION_H
#define ZACHANGEBODYMOTION_H

#include <map>
#include <vector>

#include "ZtArray.h"

class ZaFixedVarMapping;
class ZaFrame;
class ZaGenericBody;
class ZaMapping;
class ZaMotion;
struct ZaFixedSysVarSet;

// One use of a system variable by a transform.
struct ZaSysVarUse
{
    int sysVarId;
    int channel;        // ZaUnlockedTransform::channelIndex
    float coefficient;  // 1 for a simple transform
    int bodyId;
};

typedef std::map<int, std::vector<ZaSysVarUse> > ZaSysVarUseTable;

// Adds the uses of the body's (and descendants') driven transforms that the DOF filter
// holds; variables of the mapping's enabled fixed set give none.
void ZaCollectSysVarUses(ZaSysVarUseTable& table, const ZaGenericBody& body, const ZaFixedVarMapping& mapping,
                         bool descendants, const ZtDArray<int>& filter);

// Poses each destination body like its source body (children paired by position;
// destination children that do not exist are skipped).
void ZaCopyLocalCoordSystems(const ZaGenericBody& sourceBody, const ZaMapping& sourceMapping,
                             const ZaFrame& sourceFrame, const ZaGenericBody& destinationBody,
                             const ZaFixedVarMapping& destinationMapping, ZaFrame& destinationFrame,
                             bool descendants);

// Source frame firstSource + k goes to destination frame firstDestination + k, up to
// lastDestination. reference (may be null): the destination frame becomes the reference
// frame of its id changed by the carried values, in the delta mode; a destination frame
// without a reference frame stays unchanged. filter (may be null) names the DOF indices
// to carry by variable. Mismatches, or an error already newest when it starts, are
// reported and change nothing.
void ZaChangeBodyMotion(const ZaGenericBody& destinationBody, const ZaFixedVarMapping& destinationMapping,
                        ZaMotion& destination, const ZaGenericBody& sourceBody, const ZaMapping& sourceMapping,
                        const ZaMotion& source, int firstDestination, int lastDestination, int firstSource,
                        bool descendants, const ZaMotion* reference, int mode, const ZtDArray<int>* filter);

#endif
