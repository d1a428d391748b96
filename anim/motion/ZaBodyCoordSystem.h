// Body coordinate systems: a body's local system in a frame from its body map, world
// systems through the parents, tables of them for a hierarchy, the change of a body
// between two frames, and the checks run before values are carried from body to body.
//
// Row vectors: p·M, A·B applies A first. A local system is Tn·...·T1 for the body map's
// transforms t1 ... tn (the first is outermost). Angles in radians, lengths in inches.
// A frame stores a scale s as s - 1.
#ifndef ZABODYCOORDSYSTEM_H
#define ZABODYCOORDSYSTEM_H

#include <map>

#include "ZaUnlockedBodyMap.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtWrapperPtr.h"

class ZaBody;
class ZaFixedVarMapping;
class ZaFrame;
class ZaGenericBody;
class ZaMapping;
class ZaMotion;
class ZaTransformValueSetter;
class ZaUnlockedTransform;

typedef ZtDArray<ZtWrapperPtr<ZaReadOnlyBodyMapWrapper> > ZaReadOnlyBodyMapArray;

// A combination, or a simple kind with a system variable id.
bool ZaIsDrivenTransform(const ZaUnlockedTransform& t);
// m rotated by angle about axis 0 (x), 1 (y) or any other (z).
void ZaRotateAboutAxis(ZtMatrix3& m, int axis, float angle);

// The body map must not be null.
void ZaLocalCoordSystem(ZtCoordSystem& out, const ZaFrame& frame, const ZaReadOnlyBodyMapWrapper& body);
void ZaLocalCoordSystem(ZtCoordSystem& out, const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap);
void ZaLocalRotationAndTranslation(ZtMatrix3& rotation, ZtPoint& translation, const ZaFrame& frame,
                                   const ZaUnlockedBodyMap& bodyMap);
// The product of the driven rotations alone.
void ZaRotationMatrix(ZtMatrix3& out, const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap);
// By axis: the value of the last driven rotation (translation) about (along) it; 0 without.
void ZaRotationValues(ZtPoint& out, const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap);
void ZaTranslationValues(const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap, ZtPoint& out);
// (1, 1, 1), each component with a scale id above 0 its value + 1.
void ZaBodyScale(const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap, ZtPoint& out);
void ZaSetBodyScale(ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap, const ZtPoint& scale);

// The change (rotation, translation) taking the body's local system in b to the one in a.
// Mode 1: rotation = RBᵀ·RA; other modes RA·RBᵀ; exactly equal rotations give the
// identity. Translation tA - tB, carried by RBᵀ in mode 2.
void ZaLocalCoordSystemDelta(ZtMatrix3& rotation, ZtPoint& translation, const ZaUnlockedBodyMap& bodyMap,
                             const ZaFrame& a, const ZaFrame& b, int mode);

// Rest placement P(b)·P(parent)·... up to, not including, body 0.
void ZaRestWorldCoordSystem(ZtCoordSystem& out, const ZaGenericBody& body);
// L·P·Wp walked up to, not including, body 0 (L the identity for a body without a map).
// The walk stops at a missing parent or after ZaMaxBodyId + 1 steps.
void ZaWorldCoordSystem(ZtCoordSystem& out, const ZaGenericBody& body, const ZaMapping& mapping,
                        const ZaFrame& frame);
// The same with the body maps given by body id (ids beyond the array have none).
void ZaWorldCoordSystem(ZtCoordSystem& out, const ZaGenericBody& body, const ZaReadOnlyBodyMapArray& maps,
                        const ZaFrame& frame);

// World systems of a hierarchy. The owner sizes index to the number of body ids, fills it
// with -1 and then adds one hierarchy.
class ZaBodyCoordSystemTable
{
public:
    ZaBodyCoordSystemTable() {}
    explicit ZaBodyCoordSystemTable(int bodyIds) { index.resize(bodyIds, -1); }

    // The system of a body id; null when it has none (ids beyond index included).
    const ZtCoordSystem* system(int bodyId) const;
    // P(b) times the parent's system; P(b) alone when the parent has none.
    ZtCoordSystem restWorldCoordSystem(const ZaBody& body) const;
    // The body and its descendants, depth first, parent before children.
    void addRestSystems(const ZaBody& first);
    // L·P·S with L the body's local system when maps holds a map at its id.
    void addFrameSystems(const ZaBody& first, const ZaReadOnlyBodyMapArray& maps, const ZaFrame& frame);

    ZtDArray<ZtCoordSystem> systems;
    ZtDArray<int> index;

private:
    void add(const ZaBody& body, const ZtCoordSystem& system);
};

// Whether a variable of the body's map changes in the motion; false without frames.
bool ZaBodyMoves(int bodyId, const ZaMapping& mapping, const ZaMotion& motion);
// Same shape below a and b (child counts, by position); reports the first difference.
bool ZaCompareHierarchies(const ZaGenericBody& a, const ZaGenericBody& b, bool descendants);
// Enters b's id -> a's id, and the children by position; false when child counts differ.
bool ZaPairBodyIds(std::map<int, int>& pairing, const ZaGenericBody& a, const ZaGenericBody& b,
                   bool descendants);

// Appends a correspondence source variable -> destination variables for each matching pair
// of driven transforms; mismatches go to the global chain as errors.
void ZaMatchBodyTransforms(ZtDArray<int>& keys, ZtDArray<ZtDArray<int> >& targets,
                           const ZaGenericBody& destination, const ZaFixedVarMapping& destinationMapping,
                           const ZaGenericBody& source, const ZaMapping& sourceMapping, bool descendants,
                           const ZtDArray<int>& filter);
void ZaAddSysVarCorrespondence(ZtDArray<int>& keys, ZtDArray<ZtDArray<int> >& targets, int sourceId,
                               int destinationId);
// DOF index: axis (0 outside 0..2) plus 3 unless translation.
bool ZaDOFFilterContains(const ZtDArray<int>& filter, const ZaTransformValueSetter& setter, bool translation,
                         int& index);
bool ZaDOFFilterContains(const ZtDArray<int>& filter, const ZaTransformValueSetter& setter, bool translation);

#endif
