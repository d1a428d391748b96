// Body coordinate systems: a body's local system in a frame from its body map, the world
// walk through the parents (a frame or the rest pose, scaled or not), tables of world
// systems for a hierarchy, the change of a body between two frames, and the checks run
// before values are carried from body to body.
//
// Row vectors: p·M, A·B applies A first. A local system is Tn·...·T1 for the body map's
// transforms t1 ... tn (the first is outermost). Angles in radians, lengths in inches.
// A frame stores a scale s as s - 1.
#ifndef ZABODYCOORDSYSTEM_H
#define ZABODYCOORDSYSTEM_H

#include <map>

#include "ZaBody.h"
#include "ZaMapping.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtArray.h"
#include "ZtCoordSystem.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtWrapperPtr.h"

class ZaFixedVarMapping;
class ZaFrame;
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

// ---- the world walk
// A body's world system W = S·L·P·Wp, for the body and each parent up to, not including,
// body 0 (the model's root, whose own transforms never count): S the body's uniform scale
// in a scaled walk, L its local system where the walk's pose gives one, P its rest
// placement, Wp the parent's. A walk ends at a missing parent and after ZaWalkBodyBound
// bodies, so that a parent cycle cannot hold it. Column 3 stays (0, 0, 0, 1).

// The most bodies a walk passes.
const int ZaWalkBodyBound = ZaMaxBodyId + 1;

// Whether a walk that has passed `steps` bodies goes on at b.
inline bool ZaWalkGoesOn(const ZaGenericBody* b, int steps)
{
    return b && b->id() != 0 && steps < ZaWalkBodyBound;
}

// Poses of a walk: pose(body, L) fills L and answers whether the walk multiplies it.
// The rest pose: no body has a local system.
struct ZaRestPose
{
    bool operator()(const ZaGenericBody&, ZtCoordSystem&) const { return false; }
};

// The body map of the body's id, from a mapping or an array of body maps by id (ids beyond
// the array have none), applied in the frame; no local systems without a frame or maps.
class ZaFramePose
{
public:
    ZaFramePose(const ZaFrame* frame, const ZaMapping* mapping) : frame_(frame), mapping_(mapping) {}
    ZaFramePose(const ZaFrame* frame, const ZaReadOnlyBodyMapArray& maps) : frame_(frame), maps_(&maps) {}
    bool operator()(const ZaGenericBody& body, ZtCoordSystem& local) const
    {
        const ZaUnlockedBodyMap* map = frame_ ? mapFor(body.id()) : nullptr;
        if (map)
            ZaLocalCoordSystem(local, *frame_, *map);
        return map != nullptr;
    }

private:
    const ZaUnlockedBodyMap* mapFor(int id) const
    {
        if (mapping_)
            return mapping_->bodyMap(id);
        if (!maps_ || id < 0 || id >= maps_->count() || (*maps_)[id].isNull())
            return nullptr;
        return (*maps_)[id]->bodyMap;
    }

    const ZaFrame* frame_;
    const ZaMapping* mapping_ = nullptr;
    const ZaReadOnlyBodyMapArray* maps_ = nullptr;
};

// The walk of one pose, scaled or not. Its two groupings of the same product give
// different roundings; each caller keeps the one it has always had.
template <class Pose>
class ZaBodyWorldWalk
{
public:
    ZaBodyWorldWalk(Pose pose, bool scaled) : pose_(pose), scaled_(scaled) {}

    // out = W multiplied up from the body: out·S·L·P for each body in turn. It also ends
    // before `until`, an ancestor whose system the caller multiplies on. A null body gives
    // the identity.
    void accumulate(ZtCoordSystem& out, const ZaGenericBody* body, const ZaGenericBody* until = nullptr) const
    {
        out.set(ZtIdentityCoordSystem);
        const ZaGenericBody* b = body;
        for (int steps = 0; b != until && ZaWalkGoesOn(b, steps); ++steps, b = b->parent()) {
            if (scaled_) {
                const float s = b->scale();
                out.postScale(s, s, s);
            }
            ZtCoordSystem m;
            if (pose_(*b, m))
                out.postMultiply(m);
            b->localTransform(m);
            out.postMultiply(m);
        }
    }

    // out = S·((L·P)·parentWorld) in full products, S·(L·P) without a parent system: the
    // step of a cache that keeps one system per body, made parents first.
    void ontoParent(ZtCoordSystem& out, const ZaGenericBody& body, const ZtCoordSystem* parentWorld) const
    {
        ZtCoordSystem m, local;
        body.localTransform(m);
        if (pose_(body, local))
            m.setProduct(local, m);
        if (parentWorld)
            m.setProduct(m, *parentWorld);
        if (scaled_) {
            const float s = body.scale();
            m.preScale(s, s, s);
        }
        out = m;
    }

private:
    Pose pose_;
    bool scaled_;
};

// Rest placement P(b)·P(parent)·... up to, not including, body 0.
void ZaRestWorldCoordSystem(ZtCoordSystem& out, const ZaGenericBody& body);
// L·P·Wp walked up to, not including, body 0 (L the identity for a body without a map).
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
