/*
 * Turns a wanted local rotation and translation into values for a body's driven variables, and
 * builds the pose deltas on top of that solve. The rotation becomes Euler angles in the body's own
 * axis order, and the translations are then worked out from the angles that were kept, so the
 * rotations have to be settled first. The delta functions compute a wanted pose and pass it to the
 * same solve, but use plain angle arithmetic when a rotation axis is not driven. Nothing is
 * remembered between calls; the results live in the frame passed in.
 */
#include "ZaSolveBodyValues.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaTransformValueSetter.h"
#include "ZtStatus.h"

namespace {

const float quarterTurn = 1.5707964f;
const float halfTurn = 3.1415927f;

// Handles either the rotations or the translations of the list, as the flag says. Locked entries
// are skipped, and an axis that occurs twice gives both driven entries the same value.
void setDrivenValues(ZaFrame& frame, const ZaWritableBodyMapWrapper& body, const ZtPoint& values, bool rotation)
{
    const ZaUnlockedBodyMap& map = *body.bodyMap;
    for (int i = 0; i < map.count(); ++i) {
        const ZaUnlockedTransform& t = *map[i];
        if (t.isRotation() == rotation && ZaIsDrivenTransform(t))
            ZaTransformValueSetter(t, body.fixedSet).setValue(frame, values[t.axis()]);
    }
}

// Decides whether a delta can go through a rotation matrix: with an axis missing, the angles of a
// general rotation could not all be stored.
bool allRotationsDriven(const ZaUnlockedBodyMap& map)
{
    return map.hasUnlockedRX() && map.hasUnlockedRY() && map.hasUnlockedRZ();
}

std::string joined(const ZtPoint& p)
{
    std::ostringstream out;
    out << double(p.x) << "," << double(p.y) << "," << double(p.z);
    return out.str();
}

}  // namespace

// Axes are 0-based in the transforms but 1-based in the result. A list with RZ then RX gives 3, 1
// from the first loop and the missing 2 from the second, so the order is a permutation of 1 to 3
// even for a body without rotations.
void ZaBodyAxisOrder(int order[3], const ZaUnlockedBodyMap& bodyMap)
{
    int n = 0;
    bool seen[4] = {false, false, false, false};
    for (int i = 0; i < bodyMap.count() && n < 3; ++i) {
        const ZaUnlockedTransform& t = *bodyMap[i];
        if (!t.isRotation() || t.axis() < 0 || t.axis() > 2 || seen[t.axis() + 1])
            continue;
        seen[t.axis() + 1] = true;
        order[n++] = t.axis() + 1;
    }
    for (int a = 1; a <= 3 && n < 3; ++a)
        if (!seen[a])
            order[n++] = a;
}

void ZaSetRotationValues(ZaFrame& frame, const ZaWritableBodyMapWrapper& body, const ZtPoint& angles)
{
    setDrivenValues(frame, body, angles, true);
}

// The array is indexed by axis, X first, and not by the body's rotation order.
void ZaSetRotationValuesFromArray(ZaFrame& frame, const ZaWritableBodyMapWrapper& body, const float* angles)
{
    ZaSetRotationValues(frame, body, ZtPoint(angles[0], angles[1], angles[2]));
}

void ZaSetTranslationValues(ZaFrame& frame, const ZaWritableBodyMapWrapper& body, const ZtPoint& values)
{
    setDrivenValues(frame, body, values, false);
}

bool ZaSolveBodyValues(const ZtMatrix3& rotation, const ZtPoint& translation, ZaFrame& frame,
                       const ZaWritableBodyMapWrapper& body, const ZaFrame* previous, ZaSolveOptions options)
{
    const ZaUnlockedBodyMap& map = *body.bodyMap;
    int order[3];
    ZaBodyAxisOrder(order, map);

    ZtPoint angles;
    ZtEulerFromRotation(angles, order[0], order[1], order[2], rotation);
    // Without a previous frame the angles are made continuous with zero.
    ZtPoint before(0, 0, 0);
    if (previous)
        ZaRotationValues(before, *previous, map);
    float current[3] = {angles.x, angles.y, angles.z};
    const float prior[3] = {before.x, before.y, before.z};
    float desired[3];
    ZtMakeEulerContinuous(desired, prior, current, order);

    const bool driven[3] = {map.hasUnlockedRX(), map.hasUnlockedRY(), map.hasUnlockedRZ()};
    // An angle on an undriven axis is dropped below, so it should be near a whole turn. Adding
    // half a turn to the first and last angles and reflecting the middle one describes the same
    // rotation: an undriven first angle of 3.1 becomes about 6.24, only 0.04 short of a full turn.
    // One flip is enough to try, as a second would lead back to the same rotation angles plus
    // whole turns.
    for (int a = 0; a < 3; ++a) {
        if (!driven[a] && std::fabs(desired[a]) > quarterTurn) {
            desired[order[0] - 1] += halfTurn;
            desired[order[1] - 1] = halfTurn - desired[order[1] - 1];
            desired[order[2] - 1] += halfTurn;
            break;
        }
    }
    ZtPoint modified(desired[0], desired[1], desired[2]);
    for (int a = 0; a < 3; ++a)
        if (!driven[a])
            modified[a] = 0.0f;
    ZaSetRotationValues(frame, body, modified);

    // Each translation is the wanted one carried back through the driven rotations before it.
    ZtMatrix3 m;
    // Axes without a translation in the list stay 0 here. Locked translations get a value too,
    // which the setter step skips but the verification below still compares.
    ZtPoint wanted(0, 0, 0);
    for (int i = 0, handled = 0; i < map.count() && handled < 3; ++i) {
        const ZaUnlockedTransform& t = *map[i];
        if (!t.isRotation()) {
            ZtPoint carried;
            ZtTransformPointByTranspose(carried, m, translation);
            wanted[t.axis()] = carried[t.axis()];
            ++handled;
        } else if (ZaIsDrivenTransform(t)) {
            // Uses the angles that were kept, not the desired ones, so the translations fit the
            // rotation handed to the frame.
            ZaRotateAboutAxis(m, t.axis(), modified[t.axis()]);
        }
    }
    ZaSetTranslationValues(frame, body, wanted);

    if (!options.verify)
        return true;
    bool ok = true;
    ZtPoint now;
    // Reads the values back from the frame, since fixed variables may have kept others than those
    // just passed in.
    ZaRotationValues(now, frame, map);
    ZtMatrix3 rebuilt, rebuiltT, off;
    rebuilt.setFromEuler(now, order[0], order[1], order[2]);
    rebuiltT.setTranspose(rebuilt);
    // The product is the identity when both rotations agree; otherwise the length of its rotation
    // vector is the angle between them.
    off.setProduct(rotation, rebuiltT);
    ZtPoint vector;
    ZtRotationVector(off, vector);
    const float rotationMiss = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
    if (rotationMiss > options.rotationTolerance) {
        ZtError(ZtStr(("Desired angles = " + joined(ZtPoint(desired[0], desired[1], desired[2])) +
                       "\nModified angles = " + joined(modified) + "\n").c_str()));
        std::ostringstream text;
        text << "Rotation would be off by " << double(rotationMiss) << " radians.\n";
        ZtError(ZtStr(text.str().c_str()));
        ok = false;
    }
    ZtPoint actual;
    ZaTranslationValues(frame, map, actual);
    const ZtPoint d(actual.x - wanted.x, actual.y - wanted.y, actual.z - wanted.z);
    const float translationMiss = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (translationMiss > options.translationTolerance) {
        std::ostringstream text;
        text << "Translation would be off by " << double(translationMiss) << " inches.";
        ZtError(ZtStr(text.str().c_str()));
        ZtError(ZtStr(("Desired translation: " + joined(wanted) + "\nActual translation: " + joined(actual)).c_str()));
        ok = false;
    }
    return ok;
}

bool ZaSetLocalCoordSystem(const ZtCoordSystem& wanted, ZaFrame& frame, const ZaWritableBodyMapWrapper& body,
                           const ZaFrame* previous, ZaSolveOptions options)
{
    ZtMatrix3 rotation;
    wanted.getRotation(rotation);
    return ZaSolveBodyValues(rotation, wanted.translation(), frame, body, previous, options);
}

// The translation row goes with row vectors, so mode 1 applies the delta after the reference
// rotation, in the parent's axes, while other modes apply it before, in the body's own axes. The
// default options do not verify, so the result is true whatever was reached.
bool ZaApplyLocalCoordSystemDelta(ZaFrame& target, const ZaWritableBodyMapWrapper& body, const ZtMatrix3& rotation,
                                  const ZtPoint& translation, const ZaFrame& reference, int mode)
{
    ZtMatrix3 r, wantedRotation;
    ZtPoint t, wantedTranslation;
    ZaLocalRotationAndTranslation(r, t, reference, *body.bodyMap);
    if (mode == 1) {
        wantedRotation.setProduct(r, rotation);
        wantedTranslation = ZtPoint(t.x + translation.x, t.y + translation.y, t.z + translation.z);
    } else {
        wantedRotation.setProduct(rotation, r);
        ZtPoint carried;
        ZtTransformPoint(carried, translation, r);
        wantedTranslation = ZtPoint(t.x + carried.x, t.y + carried.y, t.z + carried.z);
    }
    return ZaSolveBodyValues(wantedRotation, wantedTranslation, target, body, nullptr, ZaSolveOptions());
}

void ZaApplyFrameDelta(ZaFrame& target, const ZaWritableBodyMapWrapper& body, const ZaFrame& a, const ZaFrame& b,
                       int mode)
{
    const ZaUnlockedBodyMap& map = *body.bodyMap;
    ZtMatrix3 rotation;
    ZtPoint translation;
    ZaLocalCoordSystemDelta(rotation, translation, map, a, b, mode);
    if (allRotationsDriven(map)) {
        ZaSolveBodyValues(rotation, translation, target, body, nullptr, ZaSolveOptions());
        return;
    }
    // Writes the translation with no rotation to carry it through. This must come before the angle
    // differences are stored, because the solve writes the driven rotations as well. The angles of
    // a and b are read only afterwards, so target has to be a separate frame from both.
    ZaSolveBodyValues(ZtIdentityMatrix3, translation, target, body, nullptr, ZaSolveOptions());
    ZtPoint ra, rb;
    ZaRotationValues(ra, a, map);
    ZaRotationValues(rb, b, map);
    // Angles of 0.5 in a and 0.2 in b store 0.3.
    ZaSetRotationValues(target, body, ZtPoint(ra.x - rb.x, ra.y - rb.y, ra.z - rb.z));
}

void ZaApplyDeltaFrame(ZaFrame& target, const ZaWritableBodyMapWrapper& body, const ZaFrame& delta,
                       const ZaFrame& reference, int mode)
{
    const ZaUnlockedBodyMap& map = *body.bodyMap;
    ZtMatrix3 rotation;
    ZtPoint translation;
    ZaLocalRotationAndTranslation(rotation, translation, delta, map);
    if (allRotationsDriven(map)) {
        ZaApplyLocalCoordSystemDelta(target, body, rotation, translation, reference, mode);
        return;
    }
    // Takes over the reference rotation and applies just the translation delta; the driven angles
    // are then overwritten with the sums. Here too target is written before the angles are read,
    // so it must be neither delta nor reference.
    ZaApplyLocalCoordSystemDelta(target, body, ZtIdentityMatrix3, translation, reference, mode);
    ZtPoint rr, rd;
    ZaRotationValues(rr, reference, map);
    ZaRotationValues(rd, delta, map);
    // Undoes the subtraction in ZaApplyFrameDelta: 0.2 in the reference plus a stored 0.3 gives
    // 0.5 again.
    ZaSetRotationValues(target, body, ZtPoint(rr.x + rd.x, rr.y + rd.y, rr.z + rd.z));
}

void ZaApplyDeltaFrameToHierarchy(ZaFrame& target, const ZaGenericBody& body, const ZaFixedVarMapping& mapping,
                                  const ZaFrame& delta, const ZaFrame& reference, int mode, bool descendants)
{
    std::vector<const ZaGenericBody*> stack(1, &body);
    while (!stack.empty()) {
        const ZaGenericBody* b = stack.back();
        stack.pop_back();
        // An unmapped body is left alone, but its children are still visited.
        if (const ZaUnlockedBodyMap* map = mapping.bodyMap(b->id())) {
            ZaWritableBodyMapWrapper w;
            w.bodyMap = map;
            w.fixedSet = &mapping.fixedSet;
            ZaApplyDeltaFrame(target, w, delta, reference, mode);
        }
        if (!descendants)
            continue;
        // Pushed last to first, so that the first child is popped first and the walk runs parent
        // before child in child order.
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (b->child(i))
                stack.push_back(b->child(i));
    }
}
