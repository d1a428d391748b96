// Motion editing of an animation and across an animation tree: the shared callback type,
// the record of one splice, and the coordinate-system step used by smoothing.
#ifndef ZAGANIMMOTIONEDIT_H
#define ZAGANIMMOTIONEDIT_H

#include "ZagAnim.h"
#include "ZtCoordSystem.h"

// Called with the animation, the motion being built, the caller's data and a frame id;
// false stops the operation.
typedef ZagAnim::TransitionCallback ZagTransitionCallback;

// One animation whose motion was spliced.
struct ZagMotionSpliceRecord
{
    ZagAnim* source = nullptr;      // supplied the first part
    int sourceFrom = 0;             // blended range in the source
    int sourceTo = 0;
    bool sourceHasMasterTimecode = false;
    ZagAnim* other = nullptr;       // supplied the frames blended into, and the rest
    int otherFrom = 0;
    int otherTo = 0;                // otherFrom + sourceTo - sourceFrom
    bool otherHasMasterTimecode = false;
    ZagAnim* target = nullptr;      // received the result
};

// The step from a to b taken once more beyond b: rotation Rb · Raᵀ · Rb, translation
// 2 tb - ta, last column (0, 0, 0, 1).
void ZagExtrapolateCoordSystem(ZtCoordSystem& out, const ZtCoordSystem& a, const ZtCoordSystem& b);

#endif
