// Writing a motion back in the format an animation was set up from: the system's motion
// file, AMC through the animation's skeleton and AMC header, HTR or BVH.
#ifndef ZAGEXPORTMOTION_H
#define ZAGEXPORTMOTION_H

#include "ZtStr.h"

class ZaAnimData;
class ZaAnimSourceData;
class ZaMotion;
class ZagAnim;
struct ZaAMCFrameRange;

// The file is written only when no error is newest before the save, neither one of the
// export's steps nor one left on the global chain before the call; an existing file then
// stays as it was. Every message goes to the global chain. range is written into an AMC
// header, comment into an HTR file.
void ZagExportMotion(const ZaMotion& motion, const ZtStr& path, const ZagAnim& anim, const ZaAnimData& description,
                     const ZaAnimSourceData& source, const ZaAMCFrameRange& range, const ZtStr& comment);

#endif
