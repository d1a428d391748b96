/*
 * Fills frames from other frames, either by blending two of them or by laying a smooth curve
 * through key frames. The blend of whole frames first mixes all values linearly and then lets each
 * body map write its own values again, because rotations need more than a mix of their angles. The
 * curve handles one body: it gathers the body's local systems at the keys, then solves the frames
 * in between in ascending order, handing each solve the frame before it. Both write straight into
 * the frames they are given.
 */
#include "ZaInterpolate.h"

#include <set>

#include "ZaBodyCoordSystem.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZaSolveBodyValues.h"
#include "ZaTransformValueSetter.h"
#include "ZtCatmullRomSpline.h"
#include "ZtQuaternion.h"

namespace {

// A single system variable with id 0 names no value, so there is nothing to blend or store.
// Combinations are tested first because simpleId is meant for the others.
bool isLocked(const ZaUnlockedTransform& t)
{
    return !t.isCombination() && ZaUnlockedTransformList::simpleId(&t) == 0;
}

// Relies on the numeric types standing together in the enumeration, from Float to Boolean.
bool isNumeric(const ZaBodyMapAttribute& a)
{
    return a.type >= ZaBodyMapAttribute::Float && a.type <= ZaBodyMapAttribute::Boolean;
}

}  // namespace

// Other channels are stored at once, while rotations are only collected, since how they blend
// depends on how many there are. Locked rotations do not count, so a body with one of its three
// locked is blended angle by angle.
void ZaInterpolateBodyValues(ZaFrame& target, const ZaFrame& a, const ZaFrame& b,
                             const ZaWritableBodyMapWrapper& body, float t)
{
    const ZaUnlockedBodyMap& map = *body.bodyMap;
    int collected = 0;
    float values[3] = {0, 0, 0};
    const ZaUnlockedTransform* byAxis[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < map.count(); ++i) {
        const ZaUnlockedTransform& tr = *map[i];
        if (isLocked(tr))
            continue;
        const float va = tr.value(a);
        const float v = va + (tr.value(b) - va) * t;
        if (!tr.isRotation()) {
            ZaTransformValueSetter(tr, body.fixedSet).setValue(target, v);
            continue;
        }
        ++collected;
        // An axis outside 0..2 goes to slot 2, which keeps the array index in range.
        const int axis = tr.axis() >= 0 && tr.axis() <= 2 ? tr.axis() : 2;
        values[axis] = v;
        byAxis[axis] = &tr;
    }
    // Angles mixed one by one can turn the wrong way: halfway between 170 and -170 degrees they
    // give 0, while the short turn passes 180. So both poses become matrices, are blended as one
    // rotation and are turned back into angles in the body's own axis order.
    if (collected == 3) {
        ZtMatrix3 ra, rb, r;
        ZaRotationMatrix(ra, a, map);
        ZaRotationMatrix(rb, b, map);
        ZtInterpolateRotation(r, ra, rb, t);
        int order[3];
        ZaBodyAxisOrder(order, map);
        ZtPoint angles;
        ZtEulerFromRotation(angles, order[0], order[1], order[2], r);
        float previous[3];
        for (int axis = 0; axis < 3; ++axis)
            previous[axis] = byAxis[axis] ? byAxis[axis]->value(a) : 0.0f;
        float current[3] = {angles.x, angles.y, angles.z};
        float out[3];
        // One rotation has many sets of Euler angles; this picks the set that follows on from a's
        // angles, so the curve does not jump.
        ZtMakeEulerContinuous(out, previous, current, order);
        ZaSetRotationValues(target, body, ZtPoint(out[0], out[1], out[2]));
    } else if (collected > 0) {
        ZaSetRotationValues(target, body, ZtPoint(values[0], values[1], values[2]));
    }

    ZtPoint sa, sb;
    ZaBodyScale(a, map, sa);
    ZaBodyScale(b, map, sb);
    ZaSetBodyScale(target, map,
                   ZtPoint(sa.x + (sb.x - sa.x) * t, sa.y + (sb.y - sa.y) * t, sa.z + (sb.z - sa.z) * t));

    for (int i = 0; i < map.attributes.count(); ++i) {
        const ZaBodyMapAttribute& attribute = map.attributes[i];
        if (!isNumeric(attribute))
            continue;
        double va = 0, vb = 0;
        const bool hasA = attribute.value(va, map.bodyId, a);
        const bool hasB = attribute.value(vb, map.bodyId, b);
        // An attribute found in both frames is blended, one found in a single frame is taken over
        // unchanged at any weight, and one found in neither is not written.
        if (hasA && hasB)
            attribute.storeValue(target, map.bodyId, va + (vb - va) * double(t));
        else if (hasA || hasB)
            attribute.storeValue(target, map.bodyId, hasA ? va : vb);
    }
}

// This frame's own count decides how many values are blended, so it must be sized beforehand. Tags
// are assigned before the body maps run, so that the copy cannot overwrite attributes they store.
void ZaFrame::interpolate(const ZaFrame& a, const ZaFrame& b, const ZaMapping& mapping, bool merge, float t)
{
    // Values a frame does not hold count as 0.
    for (int i = 0; i < count(); ++i) {
        const float va = i < a.count() ? a[i].value : 0.0f;
        const float vb = i < b.count() ? b[i].value : 0.0f;
        (*this)[i].value = va * (1.0f - t) + t * vb;
    }
    if (!merge) {
        // A weight that is not a number picks b.
        const ZaFrame& nearer = t < 0.5f ? a : b;
        ZaAssignTags(tags, nearer.tags, true);
        takeMasterTimecode(nearer);
    }
    // Collects the tags of numeric attributes, which are already blended. Without the exclusion,
    // mergeTags would add a's and b's values again under numbered names.
    std::set<ZtStr> attributeTags;
    for (ZtList<ZaUnlockedBodyMap*>::ReadRange r(mapping.bodyMaps); r.begin != r.end; r.begin.next()) {
        const ZaUnlockedBodyMap* map = ZtList<ZaUnlockedBodyMap*>::cell(r.begin);
        if (!map)
            continue;
        ZaWritableBodyMapWrapper body;
        body.bodyMap = map;
        ZaInterpolateBodyValues(*this, a, b, body, t);
        for (int i = 0; i < map->attributes.count(); ++i)
            if (isNumeric(map->attributes[i]))
                attributeTags.insert(map->attributes[i].tagName(map->bodyId));
    }
    // With a master timecode in both frames, the position between them replaces the one taken from
    // the nearer frame. Otherwise what is there stays.
    if (a.hasTimecode("master") && b.hasTimecode("master")) {
        ZaInterpolateMasterTimecode(masterTimecode, masterFraction, a, b, t);
        noMasterTimecode = false;
    }
    if (merge) {
        // The order matters: a tag found in both frames keeps its name from a, and b's gets a
        // number appended.
        mergeTags(a, &attributeTags);
        mergeTags(b, &attributeTags);
    }
}

void ZaSplineInterpolateBody(ZaMotion& motion, const ZtDArray<int>& keyIds, const ZaWritableBodyMapWrapper& body)
{
    for (int k = 1; k < keyIds.count(); ++k)
        if (keyIds[k] <= keyIds[k - 1])
            return;
    ZtDArray<float> parameters;
    ZtDArray<ZtCoordSystem> values;
    ZtDArray<int> keys;
    for (int k = 0; k < keyIds.count(); ++k) {
        const ZaFrame* frame = motion.findFrame(keyIds[k]);
        if (!frame)
            continue;
        // The three arrays grow together, so one index means the same key in each, even after
        // missing frames were dropped.
        keys.append(keyIds[k]);
        parameters.append(float(keyIds[k]));
        ZtCoordSystem local;
        ZaLocalCoordSystem(local, *frame, *body.bodyMap);
        values.append(local);
    }
    if (keys.count() == 0)
        return;
    // The frame id is the curve's parameter, so keys spaced unevenly keep their true distances.
    ZtCatmullRomSpline<ZtCoordSystem> spline(parameters, values);
    const int first = keys[0];
    const int last = keys[keys.count() - 1];
    // Only frames that exist can be posed, so the walk goes over the motion's frames.
    const ZaFrame* previous = nullptr;
    int nextKey = 0;
    int lastId = 0;
    bool anyId = false;
    for (int f = motion.lowerBoundIndex(first); f < motion.frames.count(); ++f) {
        ZaFrame* frame = motion.frames[f];
        if (!frame)
            continue;
        const int id = frame->id;
        if (id > last)
            break;
        if (anyId && id == lastId)
            continue;   // one frame per id, as a lookup by id finds it
        anyId = true;
        lastId = id;
        // The index only moves forward, as the ids ascend. With keys 1, 5 and 9, frame 3 stops at
        // key 5 and is solved, while frame 5 matches it and is left as it is.
        while (nextKey < keys.count() && keys[nextKey] < id)
            ++nextKey;
        if (nextKey < keys.count() && keys[nextKey] == id) {
            ++nextKey;
            // A key frame is not solved, but the next frame still has to follow on from it.
            previous = frame;
            continue;
        }
        ZtCoordSystem wanted;
        spline.valueAt(wanted, float(id));
        ZaSetLocalCoordSystem(wanted, *frame, body, previous, ZaSolveOptions());
        previous = frame;
    }
}
