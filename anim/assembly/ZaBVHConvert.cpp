/*
 * Converts BVH documents to a model, mapping and motion and back, and separately bakes the rest
 * rotations of bodies into new body maps and frames. Import walks the joints in one fixed
 * pre-order for both the bodies and the body maps, so body ids agree, and numbers the variables in
 * the order of the values in a row. Export first builds the joint tree, recording a value source
 * with every channel it appends, and then fills the rows from that list, so columns and channels
 * stay in step. The target document is assigned last, so an export that fails leaves it as it was.
 */
#include "ZaBVHConvert.h"

#include <map>
#include <memory>
#include <vector>

#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaBone.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtCoordSystem.h"
#include "ZtFatal.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

const float DegreesToRadians = 0.017453292f;
const float RadiansToDegrees = 57.2957763671875f;

// The joints in pre-order, each with the body id of its parent joint (0 for a root); the
// walk keeps its own stack, so nesting never deepens the call stack.
struct WalkedJoint
{
    // Points into the document, which has to stay alive and unchanged while the list is used.
    const ZaBVHJoint* joint;
    int parentId;
};

// Body ids are places in this list counted from 1. For a root A with children B and C, where B has
// a child D, the order is A, B, D, C with ids 1 to 4 and parent ids 0, 1, 2, 1. Import relies on a
// parent coming before its children.
std::vector<WalkedJoint> preorder(const ZaBVHDocument& bvh)
{
    std::vector<WalkedJoint> out;
    std::vector<std::pair<const ZaBVHJoint*, int> > pending;   // joint, index of its parent in out
    // Pushed last to first, because the stack hands back the newest entry first; the children
    // below are pushed the same way.
    for (int i = bvh.roots.count() - 1; i >= 0; --i)
        pending.push_back(std::make_pair(&bvh.roots[i], -1));
    while (!pending.empty()) {
        const std::pair<const ZaBVHJoint*, int> next = pending.back();
        pending.pop_back();
        // The stored index counts from 0 and body ids from 1, hence the + 1; the first joint in
        // the list is the parent with id 1.
        const int parentId = next.second < 0 ? 0 : next.second + 1;
        out.push_back(WalkedJoint{next.first, parentId});
        const int self = static_cast<int>(out.size()) - 1;
        for (int i = next.first->children.count() - 1; i >= 0; --i)
            pending.push_back(std::make_pair(&next.first->children[i], self));
    }
    return out;
}

// A transform that becomes a channel: a simple one with a variable, or a combination
// with at least one term.
bool isCounted(const ZaUnlockedTransform& t)
{
    if (t.isCombination())
        return t.combination()->termCount() > 0;
    return ZaUnlockedTransformList::simpleId(&t) != 0;
}

// Where the values of one exported channel come from; no transform gives 0.
struct ValueSource
{
    const ZaUnlockedTransform* transform;
    // The body's rest translation on the channel's axis, before scaling; 0 for a rotation.
    float offset;
};

class BVHBuilder
{
public:
    BVHBuilder(const ZaMapping& mapping, bool fillRotations, float scale, ZtStatusChain& status)
        : mapping_(mapping), fillRotations_(fillRotations), scale_(scale), status_(status)
    {
    }

    // The joint of body and those of its descendants; false after an error in status.
    bool build(ZaBVHJoint& joint, const ZaBody& body, int depth);

    // One entry per channel, in the order build appends them: a body's own channels before those
    // of its descendants. The index of an entry is its column in every exported row.
    std::vector<ValueSource> sources;

private:
    void addChannels(ZaBVHJoint& joint, const ZaBody& body);

    const ZaMapping& mapping_;
    bool fillRotations_;
    float scale_;
    ZtStatusChain& status_;
};

// Channels keep the order of the transforms in the body map, and transforms without a variable
// give none. A body without a map gets no channels at all, not even the filled rotations.
void BVHBuilder::addChannels(ZaBVHJoint& joint, const ZaBody& body)
{
    const ZaUnlockedBodyMap* map = mapping_.bodyMap(body.id());
    if (!map)
        return;
    const ZtPoint rest = body.m_transform.translation();
    bool rotation[3] = {false, false, false};
    for (int i = 0; i < map->count(); ++i) {
        const ZaUnlockedTransform* t = (*map)[i];
        if (!t || !isCounted(*t))
            continue;
        const int channel = t->dofCode() - 1;   // the DOF codes tx .. rz follow the channel order
        joint.channels.append(static_cast<ZaBVHJoint::Channel>(channel));
        if (t->isRotation()) {
            rotation[channel - ZaBVHJoint::Xrotation] = true;
            sources.push_back(ValueSource{t, 0.0f});
        } else {
            // The channel doubles as the axis index here, since the codes for tx, ty and tz less 1
            // are 0, 1 and 2.
            sources.push_back(ValueSource{t, rest[channel]});
        }
    }
    // The rotation axes the map left out are added after the mapped channels, in x, y, z order,
    // with a source that writes 0 in every row.
    if (fillRotations_)
        for (int axis = 0; axis < 3; ++axis)
            if (!rotation[axis]) {
                joint.channels.append(static_cast<ZaBVHJoint::Channel>(ZaBVHJoint::Xrotation + axis));
                sources.push_back(ValueSource{nullptr, 0.0f});
            }
}

// The channels are added before the recursion, which keeps the sources in pre-order. After a
// failure the sources already recorded remain, so the builder is of no further use.
bool BVHBuilder::build(ZaBVHJoint& joint, const ZaBody& body, int depth)
{
    if (depth > ZaBVHJoint::MaxDepth) {
        status_.error("Unable to export body \"%s\" to BVH: it is nested more than %d levels deep.",
                      body.name().isNull() ? "" : body.name().chars(), static_cast<int>(ZaBVHJoint::MaxDepth));
        return false;
    }
    joint.name = body.name();
    addChannels(joint, body);
    const ZtPoint offset = body.m_transform.translation();
    joint.offset = ZtPoint(offset.x * scale_, offset.y * scale_, offset.z * scale_);
    if (body.childCount() == 0) {
        // An end site is written just for a leaf with exactly one bone whose end is away from the
        // origin; a leaf with several bones gets none.
        if (body.bones().count() == 1) {
            const ZtPoint end = body.bones()[0]->end;
            if (!(end == ZtPoint(0.0f, 0.0f, 0.0f)))
                joint.endSite = ZtPoint(end.x * scale_, end.y * scale_, end.z * scale_);
        }
        return true;
    }
    // Sized once before the recursion, because build holds a reference to an element while it
    // fills the levels below.
    joint.children.resize(body.childCount());
    for (int i = 0; i < body.childCount(); ++i) {
        const ZaBody* child = static_cast<const ZaBody*>(body.child(i));
        // An error newest in status after a child, an earlier one too, ends the export.
        if (!build(joint.children[i], *child, depth + 1) || status_.lastIsError()) {
            joint.children.resize(0);
            return false;
        }
    }
    return true;
}

// One exported row of the frame.
void fillRow(ZaBVHFrame& row, const ZaFrame& frame, const std::vector<ValueSource>& sources, float scale,
             bool addOffsets)
{
    // Rotations go from radians to degrees and are not scaled. With value 2, rest offset 3 and
    // scale 10, a translation becomes 50 with addOffsets and 20 without.
    row.values.resize(static_cast<int>(sources.size()));
    for (size_t i = 0; i < sources.size(); ++i) {
        const ValueSource& s = sources[i];
        float v = 0.0f;
        if (s.transform) {
            if (s.transform->isRotation())
                v = s.transform->value(frame) * RadiansToDegrees;
            else
                v = (s.transform->value(frame) + (addOffsets ? s.offset : 0.0f)) * scale;
        }
        row.values[static_cast<int>(i)] = v;
    }
}

} // namespace

// Gives every joint a body map, even one without channels. The body ids repeat the numbering of
// ZaBuildBVHBodies, and the variable ids count the channels of all joints from 1, matching the
// order in which setFromBVH copies the row values.
void ZaMapping::addBVHBodyMaps(const ZaBVHDocument& bvh, bool positionsIncludeOffset, float scale)
{
    int next = 1;
    int bodyId = 1;
    for (const WalkedJoint& walked : preorder(bvh)) {
        const ZaBVHJoint& joint = *walked.joint;
        ZaExtBodyMap map(bodyId++);
        for (int i = 0; i < joint.channels.count(); ++i) {
            const int channel = joint.channels[i];
            ZtArray<int> ids;
            ids.setSize(1, next++);
            // BVH rotations are in degrees, so the variable keeps the degrees of the file and the
            // coefficient turns them into radians. The codes 4 to 6 stand for rx to rz.
            if (channel >= ZaBVHJoint::Xrotation && channel <= ZaBVHJoint::Zrotation) {
                ZtArray<float> coefficients;
                coefficients.setSize(1, DegreesToRadians);
                map.append(4 + channel - ZaBVHJoint::Xrotation, ids, coefficients, 0.0f);
            } else if (channel >= ZaBVHJoint::Xposition && channel <= ZaBVHJoint::Zposition) {
                // When positions include the joint offset, it is subtracted again, since the body
                // already has it as its rest translation. With offset 10, scale 0.5 and a position
                // of 12, the result is 0.5 * 12 - 5 = 1.
                const float b = positionsIncludeOffset ? scale * joint.offset[channel] : 0.0f;
                // Nothing to scale or shift, so a simple transform with the variable alone will
                // do.
                if (b == 0.0f && scale == 1.0f) {
                    map.append(1 + channel, ids[0]);
                } else {
                    ZtArray<float> coefficients;
                    coefficients.setSize(1, scale);
                    map.append(1 + channel, ids, coefficients, -b);
                }
            } else {
                ZtFatal("invalid axis.");
            }
        }
        map.addMissingDOFs();
        addBodyMapCopy(map);
    }
    // As addBodyMap for each: the count of system variables once, after the last map.
    if (bodyId > 1)
        updateNumSysVars();
}

// Frame ids run from 1. The first row sets the number of variables: extra values in a later row
// are dropped, and missing ones stay as the new frame has them. Without rows the motion is left
// alone, its frame rate included.
void ZaMotion::setFromBVH(const ZaBVHDocument& bvh)
{
    const int rows = bvh.frames.count();
    if (rows == 0)
        return;
    const int n = bvh.frames[0].values.count();
    auto frameOf = [&](int i) {
        std::unique_ptr<ZaFrame> frame(new ZaFrame(i + 1, n));
        const ZtDArray<float>& values = bvh.frames[i].values;
        for (int v = 0; v < n && v < values.count(); ++v)
            (*frame)[v].value = values[v];
        return frame;
    };
    if (frames.count() == 0) {
        // Ascending ids into an empty motion: the frames as insertFrame would place them.
        frames.resize(rows, nullptr);
        // The motion takes over the frame from the unique_ptr, and as insertFrame is bypassed,
        // numSysVars has to be set by hand below.
        for (int i = 0; i < rows; ++i)
            frames[i] = frameOf(i).release();
        numSysVars = n;
    } else {
        // The frame passed in lives only until the end of the statement.
        for (int i = 0; i < rows; ++i)
            insertFrame(*frameOf(i));
    }
    // No rate for a frame time of 0 or less, nor for one so small that the rate is infinite.
    if (bvh.frameTime > 0.0f) {
        const float rate = 1.0f / bvh.frameTime;
        if (rate <= 3.4028235e38f)
            setFrameRate(rate);
    }
}

// Creates the bodies in pre-order under the reference body, so the parent of each one exists by
// then. Lengths are multiplied by scale, the same factor the body maps need. An error stops the
// work with the bodies made so far left in the model.
void ZaBuildBVHBodies(ZaModel& model, const ZaBVHDocument& bvh, float scale)
{
    ZtStatusMark mark;
    model.addReferenceBody();
    const int material = model.nextFreeMaterialId();
    model.addBoneMaterial(material);
    if (mark.failed())
        return;

    int id = 1;
    for (const WalkedJoint& walked : preorder(bvh)) {
        const ZaBVHJoint& joint = *walked.joint;
        ZtStr name = joint.name;
        name.replaceAll(" ", "_");
        ZtCoordSystem transform;
        transform.setTranslation(ZtPoint(joint.offset.x * scale, joint.offset.y * scale, joint.offset.z * scale));
        if (!model.createBody(id, walked.parentId, name.isNull() ? nullptr : name.chars(), transform))
            return;
        // An end site becomes a bone of the joint's own body, running to the scaled end point.
        if (joint.endSite) {
            ZaBone bone;
            bone.bodyId = id;
            bone.materialId = material;
            bone.end = ZtPoint(joint.endSite->x * scale, joint.endSite->y * scale, joint.endSite->z * scale);
            model.addBone(bone);
        }
        ++id;
    }
    model.addSkeletonBones(material, false, false);

    // Repeated names, numbered in id order.
    std::map<ZtStr, int> uses;
    // All names are counted before the first is changed, so that the first of several equal names
    // is numbered too: two bodies named Hand become Hand1 and Hand2. This covers all bodies of the
    // model.
    for (int i = 0; i < model.bodies.count(); ++i)
        if (const ZaBody* b = model.bodies[i])
            if (!b->name().isNull())
                ++uses[b->name()];
    std::map<ZtStr, int> numbered;
    for (int i = 0; i < model.bodies.count(); ++i) {
        ZaBody* b = model.bodies[i];
        if (!b || b->name().isNull() || uses[b->name()] < 2)
            continue;
        // A copy, because appending the number changes the name that serves as the key.
        const ZtStr original = b->name();
        b->m_name.appendFormat("%d", ++numbered[original]);
    }
}

// Stops after a step when the newest global status is an error, even one from before the call;
// whatever was added until then stays.
void ZaImportBVH(ZaModel& model, ZaMapping& mapping, ZaMotion& motion, const ZaBVHDocument& bvh,
                 bool positionsIncludeOffset, float scale)
{
    ZaBuildBVHBodies(model, bvh, scale);
    if (ZtLastStatusIsError())
        return;
    mapping.addBVHBodyMaps(bvh, positionsIncludeOffset, scale);
    if (ZtLastStatusIsError())
        return;
    motion.setFromBVH(bvh);
}

void ZaBuildBVHDocument(ZaBVHDocument& bvh, const ZaModel& model, const ZaMapping& mapping,
                        const ZaMotion& motion, bool fillRotations, bool fillGaps, float frameTime, float scale,
                        bool addOffsets, ZtStatusChain* status)
{
    ZtStatusChain& chain = status ? *status : ZtGlobalStatus();

    // The rows: every frame id from 1 to the last frame's id that has a frame, or with
    // fillGaps every id.
    const int frameCount = motion.frameCount();
    // Taking the last frame's id as the highest relies on the frames being sorted by id.
    const int last = frameCount > 0 ? motion.frames[frameCount - 1]->id : 0;
    int rows = 0;
    if (fillGaps) {
        rows = last > 0 ? last : 0;
    } else {
        // Must count by the same test as the fill loop below, which writes one row per counted
        // frame. For ids 0, 1, 2, 2, 5 this gives 3 rows, from frames 1, 2 and the first 5-free
        // repeat skipped; fillGaps gives 5.
        for (int i = 0; i < frameCount; ++i) {
            const int id = motion.frames[i]->id;
            if (id >= 1 && id <= last && (i == 0 || motion.frames[i - 1]->id != id))
                ++rows;
        }
    }
    if (rows > ZaBVHReader::MaxFrames) {
        chain.error("Unable to export BVH motion: %d frames are more than a BVH file can hold (%d).", rows,
                    static_cast<int>(ZaBVHReader::MaxFrames));
        return;
    }

    BVHBuilder builder(mapping, fillRotations, scale, chain);
    ZtDArray<ZaBVHJoint> roots;
    // The reference body itself is not exported; its children become the roots.
    if (const ZaBody* reference = model.body(0)) {
        roots.resize(reference->childCount());
        for (int i = 0; i < reference->childCount(); ++i)
            if (!builder.build(roots[i], *static_cast<const ZaBody*>(reference->child(i)), 1) ||
                chain.lastIsError())
                return;
    }

    ZtDArray<ZaBVHFrame> frames;
    frames.resize(rows);
    int r = 0;
    if (fillGaps) {
        const ZaFrame* previous = nullptr;
        for (int id = 1; id <= last; ++id) {
            if (const ZaFrame* found = motion.findFrame(id))
                previous = found;
            // A missing id repeats the last frame found, and ids before the first one found take
            // the motion's first frame. For frames 3 and 6, rows 1 to 5 show frame 3 and row 6
            // shows frame 6.
            fillRow(frames[r++], previous ? *previous : *motion.frames[0], builder.sources, scale, addOffsets);
        }
    } else {
        for (int i = 0; i < frameCount; ++i) {
            const ZaFrame& frame = *motion.frames[i];
            if (frame.id >= 1 && frame.id <= last && (i == 0 || motion.frames[i - 1]->id != frame.id))
                fillRow(frames[r++], frame, builder.sources, scale, addOffsets);
        }
    }

    bvh.roots = roots;
    bvh.frameTime = frameTime;
    bvh.frames = frames;
}

// The new maps and frames describe the same poses for bodies whose rest rotation is the identity;
// the model itself is not changed here. newMotion must not be the same object as motion, whose
// values are still read after newMotion has been resized.
void ZaBakeRestRotations(ZaMapping& newMapping, ZaMotion& newMotion, const ZaModel& model,
                         const ZaMapping& mapping, const ZaMotion& motion)
{
    newMotion = motion;
    newMotion.setNumSysVars(0);

    // The new body maps first, then every frame sized once and filled body by body.
    struct Baked
    {
        // Belongs to the old mapping; null for a body that had no map but has a rest rotation.
        const ZaUnlockedBodyMap* old;
        ZaExtBodyMap map;
        bool restRotation;
        ZtMatrix3 rest;
    };
    std::vector<std::unique_ptr<Baked> > baked;
    int n = 0;
    for (int id = 0; id < model.bodies.count(); ++id) {
        const ZaBody* body = model.bodies[id];
        if (!body)
            continue;
        std::unique_ptr<Baked> b(new Baked);
        b->old = mapping.bodyMap(body->id());
        body->m_transform.getRotation(b->rest);
        b->restRotation = b->rest != ZtIdentityMatrix3;
        // Neither a map nor a rest rotation: there is nothing to carry over.
        if (!b->old && !b->restRotation)
            continue;
        b->map.bodyId = body->id();
        if (b->restRotation) {
            const bool translates = b->old && b->old->hasUnlockedTranslation();
            // Variable 0 leaves the translation without a variable when the old map had none
            // unlocked. A rotated body thus takes 6 new variables or 3.
            for (int dof = 1; dof <= 3; ++dof)
                b->map.append(dof, translates ? ++n : 0);
            // Appended as rz, ry, rx, so entries 3, 4 and 5 of the map are z, y and x. This has to
            // match the 3, 2, 1 order of the angles extracted below.
            for (int dof = 6; dof >= 4; --dof)
                b->map.append(dof, ++n);
        } else {
            for (int i = 0; i < b->old->count(); ++i) {
                const ZaUnlockedTransform* t = (*b->old)[i];
                // A combination is replaced by one variable of its own, which receives its
                // computed value in every frame.
                b->map.append(t->dofCode(), isCounted(*t) ? ++n : 0);
            }
        }
        baked.push_back(std::move(b));
    }
    newMotion.setNumSysVars(n);

    for (int f = 0; f < motion.frameCount() && f < newMotion.frameCount(); ++f) {
        const ZaFrame& oldFrame = *motion.frames[f];
        ZaFrame& newFrame = *newMotion.frames[f];
        for (const std::unique_ptr<Baked>& b : baked) {
            if (!b->restRotation) {
                for (int i = 0; i < b->old->count(); ++i)
                    if (isCounted(*(*b->old)[i]))
                        b->map[i]->setValue(newFrame, (*b->old)[i]->value(oldFrame));
                continue;
            }
            ZtCoordSystem w;
            if (b->old)
                ZaLocalCoordSystem(w, oldFrame, *b->old);
            ZtPoint t;
            // The old translation was along the axes of the rotated body; turning it by the rest
            // rotation expresses it along the unrotated axes.
            ZtTransformPoint(t, w.translation(), b->rest);
            ZtMatrix3 rotation;
            w.getRotation(rotation);
            // The rest rotation goes into the motion, so even a body without an old map gets its
            // rest angles in every frame.
            rotation.setProduct(rotation, b->rest);
            ZtPoint angles;
            ZtEulerFromRotation(angles, 3, 2, 1, rotation);
            for (int axis = 0; axis < 3; ++axis) {
                b->map[axis]->setValue(newFrame, t[axis]);
                // Turns the axis into the map entry: x (0) goes to entry 5, y to 4 and z to 3.
                b->map[3 + (2 - axis)]->setValue(newFrame, angles[axis]);
            }
        }
    }
    // The old maps are no longer read at this point, and the count of variables is updated once
    // after the last copy.
    for (const std::unique_ptr<Baked>& b : baked)
        newMapping.addBodyMapCopy(b->map);
    if (!baked.empty())
        newMapping.updateNumSysVars();
}
