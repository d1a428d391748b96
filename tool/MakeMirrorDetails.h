// The parts of the makemirror operation: pairing each mapped body with its mirror twin by
// the side prefixes of their names, the mirror error of the rest pose, and the mirrored
// channel expression texts of one pair.
#ifndef MAKEMIRRORDETAILS_H
#define MAKEMIRRORDETAILS_H

#include <iosfwd>
#include <optional>
#include <utility>

#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtStr.h"

class ZaCharacterMap;
class ZaMapping;
class ZagAccumulatedCoordSystems;
class ZagBody;
class ZagModel;

namespace MakeMirrorDetails {

struct Options
{
    bool pos = false;       // -pos: position expressions instead of translation expressions
    bool globalZ = false;   // -global_z: top bodies mirrored across the world's Z axis
};

// Neither body is owned; both belong to the animation's model.
struct MirrorBodyPair
{
    ZagBody* body = nullptr;         // the source
    ZagBody* mirrorBody = nullptr;   // the target
};

// A null text: no such expression is written.
struct MirrorExpressionTexts
{
    ZtStr pos;
    ZtStr trans;
    ZtStr rot;
};

struct MirrorError
{
    float meanError = 0.0f;            // root-mean-square distance
    std::optional<int> worstPair;      // index into the pairs; absent when no distance is above 0
    float worstSquaredError = 0.0f;    // the largest squared distance
};

// --- Pairs and the mirror error

// The name with its side prefix swapped ("l_" and "r_", "lf_" and "rf_", "lm_" and "rm_",
// "lb_" and "rb_", "lw_" and "rw_", "chr_l_" and "chr_r_"; case-sensitive, the first
// matching row decides); a name without one is returned as it is.
ZtStr mirrorBodyName(const ZtStr& name);

// One pair per body that the mapping drives and whose mirror body exists, in ascending
// body id; a body without a side prefix pairs with itself. Each mapped body without a
// mirror body prints a warning line to out.
ZtDArray<MirrorBodyPair> findMirrorBodyPairs(const ZagModel& model, const ZaMapping& mapping,
                                             std::ostream& out);

// The body's origin in world coordinates through its accumulated rest coordinate system
// (scalings in, no motion).
ZtPoint bodyOrigin(const ZagBody& body);

// (origin of body, origin of mirrorBody) for every pair in order.
ZtDArray<std::pair<ZtPoint, ZtPoint> > mirrorBodyPositions(const ZtDArray<MirrorBodyPair>& pairs);

// How far each pair's body, reflected across the plane x = 0, lies from its mirror body.
MirrorError computeMirrorError(const ZtDArray<MirrorBodyPair>& pairs);
// The same from the positions of mirrorBodyPositions.
MirrorError computeMirrorError(const ZtDArray<std::pair<ZtPoint, ZtPoint> >& positions);

// True when the mean error is a finite number. Otherwise false after an error on the
// status chain naming the first pair whose rest position or distance is NaN or infinite.
bool checkMirrorError(const MirrorError& error, const ZtDArray<MirrorBodyPair>& pairs);

// The report lines of the error: the mean, the worst distance and, when there is a worst
// pair, its body names.
void printMirrorError(std::ostream& out, const MirrorError& error, const ZtDArray<MirrorBodyPair>& pairs);

// --- Channel expressions

// The mapping holds a body map at the body's id that drives a translation, respectively a
// rotation.
bool drivesTranslation(const ZagBody& body, const ZaMapping& mapping);
bool drivesRotation(const ZagBody& body, const ZaMapping& mapping);

// Fixed notation with at most four decimals, trailing zeros and a trailing point dropped;
// "-0" becomes "0".
ZtStr numberText(float value);

// The rotation as Z, Y, X Euler terms in degrees joined by "+" ("rotZ(10)", or
// "(rotZ(10)+rotX(-90))" for more than one term); null when every angle prints as 0.
ZtStr rotationText(const ZtMatrix3& rotation);

// The identity with -1 on the diagonal element of the axis when it is exactly one of the
// unit axes; any other vector gives the identity.
ZtMatrix3 reflectionMatrix(const ZtPoint& axis);

// The rotation part of S * sourceGlobal * S * inverse(mirrorGlobal), S the reflection
// across the plane x = 0; mirrorGlobal must be rigid.
ZtMatrix3 mirrorRotationOffset(const ZtCoordSystem& sourceGlobal, const ZtCoordSystem& mirrorGlobal);

// The channels of one pair as the texts are assembled: whether both bodies drive a
// translation, respectively a rotation, whether the source hangs directly below the
// reference body, and the rotation offset between the mirrored source and the target.
struct MirrorChannels
{
    ZtStr sourceName;
    bool translations = false;
    bool rotations = false;
    bool topBody = false;
    ZtMatrix3 offset;
};

// The channels of the pair (source, mirror): those that both bodies drive in the mapping,
// the rotation offset between their global rest systems (taken from systems, which keeps
// them for the next pairs).
MirrorChannels mirrorChannels(const ZagBody& source, const ZagBody& mirror, const ZaMapping& mapping);
MirrorChannels mirrorChannels(const ZagBody& source, const ZagBody& mirror, const ZaMapping& mapping,
                              ZagAccumulatedCoordSystems& systems);

// The source's name is written escaped as an expression name.
MirrorExpressionTexts mirrorExpressionTexts(const MirrorChannels& channels, const Options& options);

// The texts of the pair (source, mirror): mirrorExpressionTexts of mirrorChannels.
MirrorExpressionTexts mirrorExpressionTexts(const ZagBody& source, const ZagBody& mirror,
                                            const ZaMapping& mapping, const Options& options);

// --- The map

// Appends a new "Motion Pass" to the map's passes with one body set per pair, in order:
// the mirror body as target, the explicit pos, trans and rot expressions of the pair's
// texts that are not null, each reading the source body by name. A pair without texts
// still gets its (empty) set. False after an error on the status chain when a pair's
// rotation offset, which its texts would hold, is not finite; the map is then incomplete.
bool addMirrorMotionPass(ZaCharacterMap& map, const ZtDArray<MirrorBodyPair>& pairs, const ZaMapping& mapping,
                         const Options& options);

}  // namespace MakeMirrorDetails

#endif
