/*
 * Computes local and world coordinate systems of bodies from frames of system variables, and
 * matches the variables of one body hierarchy to those of another. A body map lists a body's
 * transforms in order, and the local functions use only those that ZaIsDrivenTransform accepts.
 * The table stores world systems by body id and builds a body's system on its parent's stored one,
 * so parents have to be added first. The comparing, pairing and matching functions walk two
 * hierarchies in step with an explicit stack, pairing children by position.
 */
#include "ZaBodyCoordSystem.h"

#include <utility>
#include <vector>

#include "ZaBody.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZaTransformValueSetter.h"
#include "ZtStatus.h"

namespace {

// The value of a system variable; 0 for an id the frame does not hold.
float sysVarValue(const ZaFrame& frame, int id)
{
    // Ids count from 1 while the frame counts from 0, so id 3 reads frame[2].
    return id >= 1 && id <= frame.count() ? frame[id - 1].value : 0.0f;
}

}  // namespace

// True for a combination or for a transform with a nonzero simple id. The functions below skip the
// others, which therefore leave the result unchanged.
bool ZaIsDrivenTransform(const ZaUnlockedTransform& t)
{
    return t.isCombination() || ZaUnlockedTransformList::simpleId(&t) != 0;
}

void ZaRotateAboutAxis(ZtMatrix3& m, int axis, float angle)
{
    // An axis other than 0 or 1 turns about z.
    if (axis == 0)
        m.rotateX(angle);
    else if (axis == 1)
        m.rotateY(angle);
    else
        m.rotateZ(angle);
}

void ZaLocalCoordSystem(ZtCoordSystem& out, const ZaFrame& frame, const ZaReadOnlyBodyMapWrapper& body)
{
    ZaLocalCoordSystem(out, frame, *body.bodyMap);
}

void ZaLocalCoordSystem(ZtCoordSystem& out, const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap)
{
    // The transforms work one after another on the same system, so the order of the map decides
    // the result. A map without driven transforms gives the identity.
    out.set(ZtIdentityCoordSystem);
    for (int i = 0; i < bodyMap.count(); ++i) {
        const ZaUnlockedTransform& t = *bodyMap[i];
        if (ZaIsDrivenTransform(t))
            t.applyTo(frame, out);
    }
}

void ZaLocalRotationAndTranslation(ZtMatrix3& rotation, ZtPoint& translation, const ZaFrame& frame,
                                   const ZaUnlockedBodyMap& bodyMap)
{
    ZtCoordSystem local;
    ZaLocalCoordSystem(local, frame, bodyMap);
    local.getRotation(rotation);
    local.getTranslation(translation);
}

void ZaRotationMatrix(ZtMatrix3& out, const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap)
{
    // Translations are passed over, and the rotations are applied in map order.
    out.set(ZtIdentityMatrix3);
    for (int i = 0; i < bodyMap.count(); ++i) {
        const ZaUnlockedTransform& t = *bodyMap[i];
        if (t.isRotation() && ZaIsDrivenTransform(t))
            ZaRotateAboutAxis(out, t.axis(), t.value(frame));
    }
}

// Collects one value per axis for either the rotations or the translations. An axis without a
// driven transform stays 0, and when two of the same kind share an axis the later one in the map
// wins.
static void drivenValues(ZtPoint& out, const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap, bool rotation)
{
    out = ZtPoint(0, 0, 0);
    for (int i = 0; i < bodyMap.count(); ++i) {
        const ZaUnlockedTransform& t = *bodyMap[i];
        if (t.isRotation() == rotation && ZaIsDrivenTransform(t))
            out[t.axis()] = t.value(frame);
    }
}

void ZaRotationValues(ZtPoint& out, const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap)
{
    drivenValues(out, frame, bodyMap, true);
}

void ZaTranslationValues(const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap, ZtPoint& out)
{
    drivenValues(out, frame, bodyMap, false);
}

void ZaBodyScale(const ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap, ZtPoint& out)
{
    const int ids[3] = {bodyMap.scaleX, bodyMap.scaleY, bodyMap.scaleZ};
    // A scale variable holds the difference from 1, so a value of 0.25 gives a scale of 1.25. An
    // axis without a positive id keeps 1, and so does an id beyond the frame, because sysVarValue
    // then gives 0.
    out = ZtPoint(1, 1, 1);
    for (int a = 0; a < 3; ++a)
        if (ids[a] > 0)
            out[a] = sysVarValue(frame, ids[a]) + 1.0f;
}

void ZaSetBodyScale(ZaFrame& frame, const ZaUnlockedBodyMap& bodyMap, const ZtPoint& scale)
{
    const int ids[3] = {bodyMap.scaleX, bodyMap.scaleY, bodyMap.scaleZ};
    // The reverse of ZaBodyScale: a scale of 1.25 is stored as 0.25. Axes whose id is not positive
    // or lies past the frame's end are skipped, leaving the frame as it was.
    for (int a = 0; a < 3; ++a)
        if (ids[a] > 0 && ids[a] <= frame.count())
            frame[ids[a] - 1].value = scale[a] - 1.0f;
}

// Gives the change from frame b to frame a in the body's local system. The transpose of b's
// rotation serves as its inverse, which holds for a pure rotation. Mode 1 puts that transpose
// first in the product; the other modes put it last.
void ZaLocalCoordSystemDelta(ZtMatrix3& rotation, ZtPoint& translation, const ZaUnlockedBodyMap& bodyMap,
                             const ZaFrame& a, const ZaFrame& b, int mode)
{
    ZtMatrix3 ra, rb, rbT;
    ZtPoint ta, tb;
    ZaLocalRotationAndTranslation(ra, ta, a, bodyMap);
    ZaLocalRotationAndTranslation(rb, tb, b, bodyMap);
    rbT.setTranspose(rb);
    // Equal rotations give an exact identity, where the product could carry rounding errors.
    if (ra == rb)
        rotation.set(ZtIdentityMatrix3);
    else if (mode == 1)
        rotation.setProduct(rbT, ra);
    else
        rotation.setProduct(ra, rbT);
    translation = ZtPoint(ta.x - tb.x, ta.y - tb.y, ta.z - tb.z);
    // Only mode 2 also passes the translation difference through b's transposed rotation. The
    // result goes to a separate point, so the source is not overwritten while it is being read.
    if (mode == 2) {
        ZtPoint carried;
        ZtTransformPoint(carried, translation, rbT);
        translation = carried;
    }
}

void ZaRestWorldCoordSystem(ZtCoordSystem& out, const ZaGenericBody& body)
{
    ZaBodyWorldWalk(ZaRestPose(), false).accumulate(out, &body);
}

void ZaWorldCoordSystem(ZtCoordSystem& out, const ZaGenericBody& body, const ZaMapping& mapping,
                        const ZaFrame& frame)
{
    ZaBodyWorldWalk(ZaFramePose(&frame, &mapping), false).accumulate(out, &body);
}

void ZaWorldCoordSystem(ZtCoordSystem& out, const ZaGenericBody& body, const ZaReadOnlyBodyMapArray& maps,
                        const ZaFrame& frame)
{
    ZaBodyWorldWalk(ZaFramePose(&frame, maps), false).accumulate(out, &body);
}

// ---- the table

const ZtCoordSystem* ZaBodyCoordSystemTable::system(int bodyId) const
{
    // Two lookups: index turns the body id into a position in systems. An id outside index, or an
    // entry that is no valid position, gives null.
    if (bodyId < 0 || bodyId >= index.count())
        return nullptr;
    const int at = index[bodyId];
    return at >= 0 && at < systems.count() ? &systems[at] : nullptr;
}

ZtCoordSystem ZaBodyCoordSystemTable::restWorldCoordSystem(const ZaBody& body) const
{
    ZtCoordSystem out;
    body.localTransform(out);
    const ZaBody* parent = body.parent();
    // Uses whatever system the table holds for the parent, so after a posed parent was added this
    // is the rest transform on top of the parent's pose. Without a parent, or with a parent not in
    // the table, the local transform is returned alone.
    if (const ZtCoordSystem* s = parent ? system(parent->id()) : nullptr)
        out.postMultiply(*s);
    return out;
}

void ZaBodyCoordSystemTable::add(const ZaBody& body, const ZtCoordSystem& system)
{
    systems.append(system);
    const int id = body.id();
    // Adding a body again points its id at the newer system, while the older one stays in the
    // array. A system whose id lies outside index is appended but cannot be found through
    // system().
    if (id >= 0 && id < index.count())
        index[id] = systems.count() - 1;
}

// Depth first, parent before children, children in order, without recursion.
template <class Visit>
static void walkHierarchy(const ZaBody& first, Visit visit)
{
    std::vector<const ZaBody*> stack(1, &first);
    while (!stack.empty()) {
        const ZaBody* b = stack.back();
        stack.pop_back();
        visit(*b);
        // Pushed last to first because the stack pops from its end: for children A and B, A and
        // its whole subtree are visited before B.
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (const ZaBody* c = static_cast<const ZaBody*>(b->child(i)))
                stack.push_back(c);
    }
}

void ZaBodyCoordSystemTable::addRestSystems(const ZaBody& first)
{
    // Relies on the walk's parent-first order, since restWorldCoordSystem looks up the parent's
    // entry, which the visit before has to have added.
    walkHierarchy(first, [this](const ZaBody& b) { add(b, restWorldCoordSystem(b)); });
}

void ZaBodyCoordSystemTable::addFrameSystems(const ZaBody& first, const ZaReadOnlyBodyMapArray& maps,
                                             const ZaFrame& frame)
{
    walkHierarchy(first, [&](const ZaBody& b) {
        // Starts from the rest transform on the parent's stored system, so a parent's motion
        // carries down to its children.
        ZtCoordSystem s = restWorldCoordSystem(b);
        ZtCoordSystem local;
        // When the pose yields a local system, it is multiplied ahead of the rest system;
        // otherwise the body keeps its rest placement relative to the parent.
        if (ZaFramePose(&frame, maps)(b, local)) {
            local.postMultiply(s);
            s = local;
        }
        add(b, s);
    });
}

// ---- structural checks

bool ZaBodyMoves(int bodyId, const ZaMapping& mapping, const ZaMotion& motion)
{
    const ZaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
    // The first frame is the reference for the comparison, so a missing one means no motion is
    // reported.
    if (!map || motion.frames.count() == 0 || !motion.frames[0])
        return false;
    ZtDArray<int> ids;
    map->sysVarIds(ids);
    const ZaFrame& first = *motion.frames[0];
    for (int k = 0; k < ids.count(); ++k) {
        const float v0 = sysVarValue(first, ids[k]);
        // The comparison is exact, with no tolerance. Written as a negated equality, it also
        // counts a NaN as movement. Null frames are skipped, and an id that a frame does not hold
        // compares as 0.
        for (int f = 0; f < motion.frames.count(); ++f)
            if (motion.frames[f] && !(sysVarValue(*motion.frames[f], ids[k]) == v0))
                return true;
    }
    return false;
}

bool ZaCompareHierarchies(const ZaGenericBody& a, const ZaGenericBody& b, bool descendants)
{
    if (!descendants)
        return true;
    std::vector<std::pair<const ZaGenericBody*, const ZaGenericBody*> > stack(1, {&a, &b});
    while (!stack.empty()) {
        const ZaGenericBody* x = stack.back().first;
        const ZaGenericBody* y = stack.back().second;
        stack.pop_back();
        // Only the child counts are compared; the names serve the message. The walk ends at the
        // first difference.
        if (x->childCount() != y->childCount()) {
            ZtError("The number of children (%d) of body %s does not match the number of children (%d) of body %s.",
                    x->childCount(), x->name().chars(), y->childCount(), y->name().chars());
            return false;
        }
        // A position where either child is null is left out, along with everything below it.
        for (int i = x->childCount() - 1; i >= 0; --i)
            if (x->child(i) && y->child(i))
                stack.push_back({x->child(i), y->child(i)});
    }
    return true;
}

bool ZaPairBodyIds(std::map<int, int>& pairing, const ZaGenericBody& a, const ZaGenericBody& b, bool descendants)
{
    std::vector<std::pair<const ZaGenericBody*, const ZaGenericBody*> > stack(1, {&a, &b});
    while (!stack.empty()) {
        const ZaGenericBody* x = stack.back().first;
        const ZaGenericBody* y = stack.back().second;
        stack.pop_back();
        // The key is the id from b and the value the id from a. insert keeps an existing entry, so
        // the first pairing found for an id stands.
        pairing.insert({y->id(), x->id()});
        if (!descendants)
            continue;
        // Pairs entered before the mismatch, including this one, stay in the map when false is
        // returned.
        if (x->childCount() != y->childCount())
            return false;
        for (int i = x->childCount() - 1; i >= 0; --i)
            if (x->child(i) && y->child(i))
                stack.push_back({x->child(i), y->child(i)});
    }
    return true;
}

void ZaAddSysVarCorrespondence(ZtDArray<int>& keys, ZtDArray<ZtDArray<int> >& targets, int sourceId,
                               int destinationId)
{
    // keys and targets run parallel: targets[k] holds the destinations of keys[k]. A source id
    // that is already present gets a new entry and is not merged.
    keys.append(sourceId);
    targets.resize(targets.count() + 1);
    targets[targets.count() - 1].append(destinationId);
}

bool ZaDOFFilterContains(const ZtDArray<int>& filter, const ZaTransformValueSetter& setter, bool translation,
                         int& index)
{
    const int axis = setter.transform().axis();
    // Translations about x, y and z take 0 to 2 and rotations 3 to 5, so a y rotation is 1 + 3 =
    // 4. An axis out of range counts as x. The index is set even when the filter does not contain
    // it, and an empty filter contains nothing.
    index = (axis >= 0 && axis <= 2 ? axis : 0) + (translation ? 0 : 3);
    for (int i = 0; i < filter.count(); ++i)
        if (filter[i] == index)
            return true;
    return false;
}

bool ZaDOFFilterContains(const ZtDArray<int>& filter, const ZaTransformValueSetter& setter, bool translation)
{
    int index = 0;
    return ZaDOFFilterContains(filter, setter, translation, index);
}

namespace {

// Completes "does not have a%s rotation", giving "an x", "a y" or "a z".
const char* const axisArticle[3] = {"n x", " y", " z"};

// One body pair; false when matching stopped at an error (the children are then not matched).
bool matchOneBody(ZtDArray<int>& keys, ZtDArray<ZtDArray<int> >& targets, const ZaGenericBody& destination,
                  const ZaFixedVarMapping& destinationMapping, const ZaGenericBody& source,
                  const ZaMapping& sourceMapping, const ZtDArray<int>& filter)
{
    const ZaUnlockedBodyMap* d = destinationMapping.bodyMap(destination.id());
    const ZaUnlockedBodyMap* s = sourceMapping.bodyMap(source.id());
    const char* dName = destination.name().chars();
    const char* sName = source.name().chars();
    // Two bodies without maps agree, so the walk goes on to their children.
    if (!d && !s)
        return true;
    if (!d) {
        ZtError("Destination body '%s' has no transformations, but the source body '%s' does.", dName, sName);
        return false;
    }
    if (!s) {
        ZtError("Source body '%s' has no transformations, but the destination body '%s' does.", sName, dName);
        return false;
    }
    // Goes by position over the destination's transforms, so source transforms past its count are
    // not examined.
    for (int i = 0; i < d->count(); ++i) {
        const ZaUnlockedTransform& dt = *(*d)[i];
        // A shorter source map cannot match the destination's order.
        const bool rotation = i < s->count() ? (*s)[i]->isRotation() : dt.isRotation();
        const char* mismatch =
            rotation ? "The transformation order for the source body '%s' and the destination body '%s' do not match."
                     : "The transformation order for source body '%s' and destination body '%s' do not match.";
        if (i >= s->count()) {
            ZtError(mismatch, sName, dName);
            return false;
        }
        const ZaUnlockedTransform& st = *(*s)[i];
        const int sid = ZaUnlockedTransformList::simpleId(&st);
        // Such a source transform has no single variable to pass on, so the position is skipped
        // whatever the destination holds there.
        if (st.isCombination() || sid == 0)
            continue;
        const int simpleKind = rotation ? ZaKindRotation : ZaKindTranslation;
        const int did = ZaUnlockedTransformList::simpleId(&dt);
        // The destination has to be a plain transform of the same kind and axis, and its variable
        // must not be fixed. An id of 0 is let through here and dealt with after the filter.
        if (dt.isCombination() || (did > 0 && destinationMapping.fixedSet.isFixed(did)) ||
            dt.kind() != simpleKind || dt.axis() != st.axis()) {
            ZtError(mismatch, sName, dName);
            return false;
        }
        // Tested before the missing id, so a destination without a variable is an error only for a
        // degree of freedom the filter asks for.
        if (!ZaDOFFilterContains(filter, ZaTransformValueSetter(dt, &destinationMapping.fixedSet), !rotation))
            continue;
        if (did == 0) {
            const int axis = dt.axis() >= 0 && dt.axis() <= 2 ? dt.axis() : 0;
            ZtError(rotation ? "The destination body '%s' does not have a%s rotation."
                             : "The destination body '%s' does not have a%s translation.",
                    dName, axisArticle[axis]);
            return false;
        }
        // Correspondences added before a later error in the same body stay in keys and targets.
        ZaAddSysVarCorrespondence(keys, targets, sid, did);
    }
    return true;
}

}  // namespace

void ZaMatchBodyTransforms(ZtDArray<int>& keys, ZtDArray<ZtDArray<int> >& targets,
                           const ZaGenericBody& destination, const ZaFixedVarMapping& destinationMapping,
                           const ZaGenericBody& source, const ZaMapping& sourceMapping, bool descendants,
                           const ZtDArray<int>& filter)
{
    std::vector<std::pair<const ZaGenericBody*, const ZaGenericBody*> > stack(1, {&destination, &source});
    while (!stack.empty()) {
        const ZaGenericBody* d = stack.back().first;
        const ZaGenericBody* s = stack.back().second;
        stack.pop_back();
        // A failed pair drops only its own subtree; pairs still on the stack, such as its
        // siblings, are matched as usual.
        if (!matchOneBody(keys, targets, *d, destinationMapping, *s, sourceMapping, filter) || !descendants)
            continue;
        // The two bodies themselves are already matched by now, so a differing child count leaves
        // their correspondences in place and stops only the descent.
        if (d->childCount() != s->childCount()) {
            ZtError("Source body '%s' and destination body '%s' have a different number of children.",
                    s->name().chars(), d->name().chars());
            continue;
        }
        for (int i = d->childCount() - 1; i >= 0; --i)
            if (d->child(i) && s->child(i))
                stack.push_back({d->child(i), s->child(i)});
    }
}
