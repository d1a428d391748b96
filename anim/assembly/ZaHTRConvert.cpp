/*
 * Turns a parsed HTR document into a model, a mapping and a motion, and builds such a document
 * from them again. On import the bodies come first, then the base positions set their rest
 * transforms, then the body maps hand out system variable numbers, and last the frames are filled
 * through those maps. Translations in the file's rows are turned by the segment's rest rotation,
 * so export applies that rotation and import its transpose. The imported motion and the exported
 * document are touched only at the end, once the checks before them have passed.
 */
#include "ZaHTRConvert.h"

#include <initializer_list>
#include <map>
#include <vector>

#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtCoordSystem.h"
#include "ZtFatal.h"
#include "ZtMatrix3.h"
#include "ZtNameIndex.h"
#include "ZtStatus.h"

namespace {

const float DegreesToRadians = 0.017453292f;
const float RadiansToDegrees = 57.2957763671875f;

// A null string becomes an empty one, so it can be passed for a %s in the messages below.
const char* text(const ZtStr& s)
{
    return s.isNull() ? "" : s.chars();
}

bool isOneOf(const ZtStr& value, std::initializer_list<const char*> names)
{
    // A null value matches no name, so a header without the field ends in its caller's
    // "Unsupported" error.
    if (value.isNull())
        return false;
    for (const char* name : names)
        if (value.compareNoCase(name) == 0)
            return true;
    return false;
}

// File angles to radians (import) or radians to file angles (export); false for other units.
bool rotationFactor(const ZtStr& units, bool toFile, float& factor)
{
    // With DEGREES a file angle of 90 becomes 1.5708 on import, and 1.5708 becomes 90 on export.
    // When the units are unknown, factor keeps its old value.
    if (isOneOf(units, {"DEGREES", "DEGREE"}))
        factor = toFile ? RadiansToDegrees : DegreesToRadians;
    else if (isOneOf(units, {"RADIANS", "RADIAN"}))
        factor = 1.0f;
    else
        return false;
    return true;
}

// Inches to file lengths; false for units the export cannot write.
bool exportCalibrationFactor(const ZtStr& units, float& factor)
{
    // Used by the export alone; the import asks the header for its factor. With CM, 2 inches are
    // written as 5.08.
    if (isOneOf(units, {"MM"}))
        factor = 25.4f;
    else if (isOneOf(units, {"CM"}))
        factor = 2.54f;
    else if (isOneOf(units, {"IN", "INCH", "INCHES"}))
        factor = 1.0f;
    else if (isOneOf(units, {"FOOT", "FEET"}))
        factor = 0.083333336f;
    else
        return false;
    return true;
}

// The axis numbers of EulerRotationOrder; false unless it is three of X, Y, Z (any case).
bool eulerOrder(const ZtStr& order, int axes[3])
{
    // "ZXY" gives 3, 1, 2. A bad letter can leave axes partly filled, so it holds an order only
    // after true.
    if (order.isNull() || order.length() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        switch (order.chars()[i]) {
        case 'X': case 'x': axes[i] = 1; break;
        case 'Y': case 'y': axes[i] = 2; break;
        case 'Z': case 'z': axes[i] = 3; break;
        default: return false;
        }
    }
    return true;
}

// The order in which rotations get their system variables on import. It matches the 3, 2, 1 given
// to setFromEuler for the base positions.
ZtArray<int> importOrder()
{
    ZtArray<int> order;
    order.setSize(3);
    order[0] = 3;
    order[1] = 2;
    order[2] = 1;
    return order;
}

// The body of every base position, in list order; false after the error of one that
// names no body.
bool basePositionBodies(const ZaModel& model, const ZaHTRDocument& htr,
                        std::vector<std::pair<const ZaHTRBasePosition*, ZaBody*> >& out)
{
    const ZtSlotNameIndex slots = model.bodySlotsByName();
    for (const ZaHTRBasePosition& base : htr.basePositions) {
        ZaBody* body = base.name.isNull() ? nullptr : model.body(slots.first(base.name));
        if (!body) {
            ZtError("Unable to import HTR base position \"%s\": the hierarchy has no segment of that name.",
                    text(base.name));
            return false;
        }
        // The pointer goes into the document's own list, so the document must stay unchanged while
        // out is in use.
        out.push_back(std::make_pair(&base, body));
    }
    return true;
}

// Defined further down in the second unnamed namespace, which is the same namespace within this
// source file.
bool htrBodyMap(ZaUnlockedBodyMap& map, int& nextSysVar, const ZtArray<int>& rotationOrder,
                const ZaHTRSegMotion& segment);

// The body maps of the segments with motion data, in base-position order, ids from 1;
// the next free id.
int addSegmentBodyMaps(ZaMapping& mapping, const ZaHTRDocument& htr,
                       const std::vector<std::pair<const ZaHTRBasePosition*, ZaBody*> >& bodies)
{
    const ZtArray<int> order = importOrder();
    ZtNameIndex<const ZaHTRSegMotion*> segments;   // the first of each name, as findSegMotion
    for (int i = 0; i < htr.segMotions.count(); ++i)
        segments.addFirst(htr.segMotions[i].name, &htr.segMotions[i]);
    int next = 1;
    bool added = false;
    for (const auto& entry : bodies) {
        const ZaHTRSegMotion* const* segment = segments.find(entry.first->name);
        ZaUnlockedBodyMap map(entry.second->id());
        // Only htrBodyMap advances next. A base position without a segment, or with one that uses
        // no channel, gets no map and leaves no hole in the numbering.
        if (segment && htrBodyMap(map, next, order, **segment)) {
            mapping.addBodyMapCopy(map);
            added = true;
        }
    }
    // As addHTRBodyMap for each: the count of system variables once, after the last map.
    if (added)
        mapping.updateNumSysVars();
    return next;
}

// The first rotation transform about the axis (0..2) when it is driven; null otherwise.
const ZaUnlockedTransform* drivenRotation(const ZaUnlockedBodyMap& map, int axis)
{
    for (int i = 0; i < map.count(); ++i) {
        const ZaUnlockedTransform* t = map[i];
        // The first rotation about the axis decides. If it is not driven, a later one about the
        // same axis is not looked for.
        if (t && t->isRotation() && t->axis() == axis)
            return ZaIsDrivenTransform(*t) ? t : nullptr;
    }
    return nullptr;
}

// The value of a simple translation's variable; 0 without one or when it is locked.
float translationValue(const ZaUnlockedTransform* t, const ZaFrame& frame)
{
    if (!t || ZaUnlockedTransformList::simpleId(t) == 0)
        return 0.0f;
    return t->value(frame);
}

// One exported frame row of a segment whose body has a map.
void exportFrame(ZaHTRFrame& row, const ZaFrame& frame, const ZaUnlockedBodyMap& map, const ZtMatrix3& rest,
                 float lengthFactor, float angleFactor, const int order[3])
{
    if (map.hasUnlockedTX()) {
        const ZtPoint t(translationValue(map.txTransform(), frame) * lengthFactor,
                        translationValue(map.tyTransform(), frame) * lengthFactor,
                        translationValue(map.tzTransform(), frame) * lengthFactor);
        // The file's translation is turned by the rest rotation; ZaImportHTR undoes this with the
        // transposed rotation.
        ZtPoint moved;
        ZtTransformPoint(moved, t, rest);
        row.tx = moved.x;
        row.ty = moved.y;
        row.tz = moved.z;
    }
    // An axis without a driven rotation keeps the angle 0.
    ZtPoint angles(0.0f, 0.0f, 0.0f);
    for (int axis = 0; axis < 3; ++axis)
        if (const ZaUnlockedTransform* t = drivenRotation(map, axis))
            angles[axis] = t->value(frame);
    // The map's rotation axes in list order, each once, then the missing ones in X, Y, Z order.
    int axes[3];
    // seen counts axes from 0 and axes holds them from 1. A map that lists Z and then X gives 3, 1
    // here, and the loop after it adds the missing Y as 2.
    int n = 0;
    bool seen[3] = {false, false, false};
    for (int i = 0; i < map.count() && n < 3; ++i) {
        const ZaUnlockedTransform* t = map[i];
        if (t && t->isRotation() && t->axis() >= 0 && t->axis() < 3 && !seen[t->axis()]) {
            seen[t->axis()] = true;
            axes[n++] = t->axis() + 1;
        }
    }
    // setFromEuler needs three axes. A missing one has angle 0, so its place in the order does not
    // change the rotation.
    for (int axis = 0; axis < 3; ++axis)
        if (!seen[axis])
            axes[n++] = axis + 1;
    ZtMatrix3 m;
    // The rotation is composed in the map's order and taken apart in the file's order. The three
    // angles may therefore differ from the motion's values while the orientation stays the same.
    m.setFromEuler(angles, axes[0], axes[1], axes[2]);
    ZtPoint out;
    ZtEulerFromRotation(out, order[0], order[1], order[2], m);
    row.rx = out.x * angleFactor;
    row.ry = out.y * angleFactor;
    row.rz = out.z * angleFactor;
}

} // namespace

namespace {

// The map addHTRBodyMap adds; false when the segment uses no channel.
bool htrBodyMap(ZaUnlockedBodyMap& map, int& nextSysVar, const ZtArray<int>& rotationOrder,
                const ZaHTRSegMotion& segment)
{
    // Entries 0 to 2 are the translations and 3 to 5 the rotations about X, Y and Z. Entry 6
    // counts as a used channel but gets no system variable here.
    ZtArray<int> used;
    used.setSize(7, 0);
    segment.usedChannels(used);
    bool any = false;
    for (int i = 0; i < 7; ++i)
        any = any || used[i];
    if (!any)
        return false;
    // One used translation channel brings all three, because turning by the rest rotation can
    // spread a single file axis over X, Y and Z. With tx, rx and rz used, order 3, 2, 1 and
    // nextSysVar at 1, the translations get 1 to 3, Z gets 4, X gets 5, and nextSysVar ends at 6.
    if (used[0] || used[1] || used[2])
        for (int dof = 1; dof <= 3; ++dof)
            map.append(dof, nextSysVar++);
    for (int i = 0; i < rotationOrder.count(); ++i) {
        const int axis = rotationOrder[i];
        // Tested before axis serves as an index into used. Axis 3 reads entry 5 and appends
        // transform code 6.
        if (axis < 1 || axis > 3)
            ZtFatal("Invalid dof in switch.");
        if (used[3 + axis - 1])
            map.append(3 + axis, nextSysVar++);
    }
    map.addMissingDOFs();
    return true;
}

}  // namespace

// Uses the same helper as the import of a whole document, so both number alike. A segment without
// a used channel leaves the mapping and nextSysVar as they were.
void ZaMapping::addHTRBodyMap(int& nextSysVar, int bodyId, const ZtArray<int>& rotationOrder,
                              const ZaHTRSegMotion& segment)
{
    ZaUnlockedBodyMap map(bodyId);
    if (htrBodyMap(map, nextSysVar, rotationOrder, segment))
        addBodyMap(map);
}

void ZaBuildHTRBodies(ZaModel& model, const ZaHTRDocument& htr)
{
    ZtStatusMark mark;
    model.addReferenceBody();
    if (mark.failed())
        return;
    // Built once and extended as bodies are made. A parent listed after its child is not in it
    // yet, so that child ends the walk with an error.
    ZtSlotNameIndex slots = model.bodySlotsByName();
    int id = 1;
    for (ZaTagList::ReadRange r(htr.hierarchy); r.begin != r.end; r.begin.next(), ++id) {
        const ZaTagPair& pair = ZaTagList::pair(r.begin);
        int parentId = 0;
        // GLOBAL in any case puts the body under the reference body, id 0, while a null parent is
        // an error. The pairs (Hips, GLOBAL) and (Spine, Hips) give Hips id 1 under 0 and Spine id
        // 2 under 1.
        if (pair.value.isNull() || pair.value.compareNoCase("GLOBAL") != 0) {
            const ZaBody* parent = pair.value.isNull() ? nullptr : model.body(slots.first(pair.value));
            if (!parent) {
                ZtError("Parent \"%s\" does not exist for \"%s\".", text(pair.value), text(pair.name));
                return;
            }
            parentId = parent->id();
        }
        const ZaBody* made = model.createBody(id, parentId, pair.name.isNull() ? nullptr : pair.name.chars(),
                                              ZtIdentityCoordSystem);
        if (!made)
            return;
        // The name is taken from the made body, so the index follows what the model holds rather
        // than the document's spelling.
        slots.add(made->name(), id);
        // The walk stops after an entry that leaves an error newest, an earlier one too.
        if (ZtLastStatusIsError())
            return;
    }
}

// An early return keeps what the model and mapping have received so far, and motion is still
// untouched then. Callers learn of the failure from the global status chain.
void ZaImportHTR(ZaModel& model, ZaMapping& mapping, ZaMotion& motion, const ZaHTRDocument& htr)
{
    model.addBoneMaterial(1);
    float angleFactor = 1.0f;
    if (!rotationFactor(htr.header.rotationUnits, false, angleFactor)) {
        ZtError("Unsupported RotationUnits \"%s\".", text(htr.header.rotationUnits));
        return;
    }
    const float lengthFactor = htr.header.calibrationToInches();

    ZaBuildHTRBodies(model, htr);
    if (ZtLastStatusIsError())
        return;

    std::vector<std::pair<const ZaHTRBasePosition*, ZaBody*> > bodies;
    if (!basePositionBodies(model, htr, bodies))
        return;
    std::map<ZtStr, ZaBody*> bodyOfSegment;
    for (const auto& entry : bodies) {
        const ZaHTRBasePosition& base = *entry.first;
        bodyOfSegment[base.name] = entry.second;
        ZtMatrix3 rotation;
        rotation.setFromEuler(ZtPoint(base.rx * angleFactor, base.ry * angleFactor, base.rz * angleFactor), 3, 2, 1);
        // Replaces the identity transform from ZaBuildHTRBodies. The frame import below reads its
        // rest rotation back from here, so this must come first.
        entry.second->m_transform = ZtCoordSystem(
            rotation, ZtPoint(base.tx * lengthFactor, base.ty * lengthFactor, base.tz * lengthFactor));
    }
    // One past the last system variable, so next - 1 is their count, and 0 when no segment got a
    // map.
    const int next = addSegmentBodyMaps(mapping, htr, bodies);

    model.addSkeletonBones(1, false, false);

    // The segments that drive a body map, each with its body's rest rotation transposed.
    struct Driven
    {
        const ZaHTRSegMotion* segment;
        const ZaUnlockedBodyMap* map;
        ZtMatrix3 restTransposed;
    };
    std::vector<Driven> driven;
    for (int i = 0; i < htr.segMotions.count(); ++i) {
        const ZaHTRSegMotion& segment = htr.segMotions[i];
        if (segment.name.isNull())
            continue;
        const auto found = bodyOfSegment.find(segment.name);
        if (found == bodyOfSegment.end())
            continue;
        const ZaUnlockedBodyMap* map = mapping.bodyMap(found->second->id());
        if (!map)
            continue;
        Driven d;
        d.segment = &segment;
        d.map = map;
        // The transpose of a rotation is its inverse. It is worked out once per segment here
        // instead of once per frame.
        found->second->m_transform.getRotation(d.restTransposed);
        d.restTransposed.transpose();
        driven.push_back(d);
    }

    const int numFrames = htr.header.numFrames < 0 ? 0 : htr.header.numFrames;
    // Multiplied as long long, since 100000 frames of 30000 variables would overflow an int.
    // Without variables a frame still counts as one value, so the number of frames stays limited
    // too.
    const long long slots = static_cast<long long>(numFrames) * (next - 1 > 1 ? next - 1 : 1);
    if (slots > ZaHTRDocument::MaxFrameSlots) {
        ZtError("Unable to import HTR motion: %d frames of %d system variables are more than %d values.",
                numFrames, next - 1, static_cast<int>(ZaHTRDocument::MaxFrameSlots));
        return;
    }
    ZaMotion built(next - 1, numFrames);
    for (int k = 0; k < numFrames; ++k) {
        ZaFrame& frame = *built.frames[k];
        for (const Driven& d : driven) {
            // A segment gives nothing to the frames it lacks (rest slots included).
            if (k >= d.segment->frames.count() || d.segment->frames[k].frame < 1)
                continue;
            const ZaHTRFrame& f = d.segment->frames[k];
            // The last driven segment that has this row sets the id. A frame that no segment
            // reaches keeps the id it got from ZaMotion.
            frame.id = f.frame;
            // htrBodyMap drives all three translations or none, so X answers for them all.
            if (d.map->hasUnlockedTX()) {
                ZtPoint t;
                ZtTransformPoint(t, ZtPoint(f.tx * lengthFactor, f.ty * lengthFactor, f.tz * lengthFactor),
                                 d.restTransposed);
                const ZaUnlockedTransform* axes[3] = {d.map->txTransform(), d.map->tyTransform(),
                                                      d.map->tzTransform()};
                for (int a = 0; a < 3; ++a)
                    if (axes[a])
                        axes[a]->setValue(frame, t[a]);
            }
            // Rotations need only the unit factor, not the rest rotation. The arrays go by axis,
            // so the order of the transforms in the map does not matter, and an axis without a
            // variable is skipped.
            const float angles[3] = {f.rx, f.ry, f.rz};
            const bool drives[3] = {d.map->hasUnlockedRX(), d.map->hasUnlockedRY(), d.map->hasUnlockedRZ()};
            const ZaUnlockedTransform* rotations[3] = {d.map->rxTransform(), d.map->ryTransform(),
                                                       d.map->rzTransform()};
            for (int a = 0; a < 3; ++a)
                if (drives[a] && rotations[a])
                    rotations[a]->setValue(frame, angles[a] * angleFactor);
        }
    }
    // Handed over without a copy: built takes the old frames with it.
    motion.frames.swap(built.frames);
    // The count must move together with the frames, whose size it describes.
    motion.numSysVars = built.numSysVars;
    motion.properties.swap(built.properties);
    // Set after the swaps, which would otherwise replace it. A rate of 0 or less leaves the
    // motion's rate alone.
    if (htr.header.dataFrameRate > 0.0f)
        motion.setFrameRate(htr.header.dataFrameRate);
}

void ZaBuildHTRMapping(ZaMapping& mapping, const ZaHTRDocument& htr)
{
    // A scratch model that ends with this call. The maps refer to bodies by id, and the ids agree
    // with those of ZaImportHTR because both use the same body builder.
    ZaModel model;
    ZaBuildHTRBodies(model, htr);
    if (ZtLastStatusIsError())
        return;
    std::vector<std::pair<const ZaHTRBasePosition*, ZaBody*> > bodies;
    if (basePositionBodies(model, htr, bodies))
        addSegmentBodyMaps(mapping, htr, bodies);
}

void ZaBuildHTRDocument(ZaHTRDocument& htr, const ZaHTRHeader& header, const ZaTagList& hierarchy,
                        const ZaModel& model, const ZaMapping& mapping, const ZaMotion& motion,
                        ZtStatusChain* status)
{
    ZtStatusChain& chain = status ? *status : ZtGlobalStatus();
    float angleFactor = 1.0f;
    float lengthFactor = 1.0f;
    int order[3];
    // Units and order are checked before any work, and htr is first written after the last
    // possible error return.
    if (!rotationFactor(header.rotationUnits, true, angleFactor)) {
        chain.error("Unsupported RotationUnits \"%s\".", text(header.rotationUnits));
        return;
    }
    if (!exportCalibrationFactor(header.calibrationUnits, lengthFactor)) {
        chain.error("Unsupported CalibrationUnits \"%s\".", text(header.calibrationUnits));
        return;
    }
    if (!eulerOrder(header.eulerRotationOrder, order)) {
        chain.error("Unsupported EulerRotationOrder \"%s\".", text(header.eulerRotationOrder));
        return;
    }

    // In hierarchy order, which also becomes the order of the base positions and segments. Only
    // the segment name is looked up; the parent is copied as given.
    std::vector<const ZaBody*> bodies;
    const ZtSlotNameIndex slots = model.bodySlotsByName();
    for (ZaTagList::ReadRange r(hierarchy); r.begin != r.end; r.begin.next()) {
        const ZtStr& name = ZaTagList::pair(r.begin).name;
        const ZaBody* body = name.isNull() ? nullptr : model.body(slots.first(name));
        if (!body) {
            chain.error("Unable to export HTR segment \"%s\": the model has no body of that name.", text(name));
            return;
        }
        bodies.push_back(body);
    }

    ZtList<ZaHTRBasePosition> basePositions;
    ZtDArray<ZaHTRSegMotion> segMotions;
    segMotions.resize(static_cast<int>(bodies.size()));
    for (size_t i = 0; i < bodies.size(); ++i) {
        const ZaBody& body = *bodies[i];
        ZtMatrix3 rest;
        body.m_transform.getRotation(rest);
        const ZtPoint t = body.m_transform.translation();
        ZtPoint angles;
        // The rest rotation is taken apart in the header's order, the same one exportFrame uses
        // for the rows.
        ZtEulerFromRotation(angles, order[0], order[1], order[2], rest);
        ZaHTRBasePosition base;
        base.name = body.name();
        base.tx = t.x * lengthFactor;
        base.ty = t.y * lengthFactor;
        base.tz = t.z * lengthFactor;
        base.rx = angles.x * angleFactor;
        base.ry = angles.y * angleFactor;
        base.rz = angles.z * angleFactor;
        base.boneLength = 0.0f;
        basePositions.append(base);

        ZaHTRSegMotion& segment = segMotions[static_cast<int>(i)];
        segment.name = body.name();
        segment.frames.resize(motion.frameCount());
        const ZaUnlockedBodyMap* map = mapping.bodyMap(body.id());
        for (int f = 0; f < motion.frameCount(); ++f) {
            ZaHTRFrame& row = segment.frames[f];
            // Each row carries the motion's own frame id, not its index. For a body without a map
            // this is the only field set.
            row.frame = motion.frames[f]->id;
            if (map)
                exportFrame(row, *motion.frames[f], *map, rest, lengthFactor, angleFactor, order);
        }
    }

    htr.header = header;
    htr.hierarchy.assign(hierarchy, true);
    htr.basePositions = basePositions;
    htr.segMotions = segMotions;
    // Read after the header copy, so the motion's rate wins; without one the given header's rate
    // stays.
    float rate = 0.0f;
    if (motion.getFrameRate(rate))
        htr.header.dataFrameRate = rate;
}
