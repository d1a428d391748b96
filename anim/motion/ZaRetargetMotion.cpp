/*
 * Builds new motions out of existing ones: by posing another model's bodies after the source's, by
 * moving values from one variable mapping to another, or by picking frames at another rate.
 * Retargeting checks the bodies, prepares tables indexed by body id, then for each source frame
 * computes the source's world systems and walks the target tree to solve the variables. Results go
 * through insertFrame into an output that is not cleared first. Failures are reported on the
 * global status chain, which also steers control: retargeting and conversion refuse to go on when
 * an error is already newest there.
 */
#include "ZaRetargetMotion.h"

#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ZaBody.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZtStatus.h"

namespace {

void addMessage(const std::string& text, bool warning)
{
    if (warning)
        ZtWarning(ZtStr(text.c_str()));
    else
        ZtError(ZtStr(text.c_str()));
}

// Tags, master timecode and fraction of the source frame.
void takeFrameDetails(ZaFrame& frame, const ZaFrame& from)
{
    ZaAssignTags(frame.tags, from.tags, true);
    frame.takeMasterTimecode(from);
}

// Null means that the body has no variables to solve: its id is out of range, it is unmapped, or
// ZaRetargetMotion dropped its map. The map returned belongs to the target mapping, not to the
// record.
const ZaUnlockedBodyMap* writableMapOf(const ZaRetargetRecord& record, int id)
{
    if (id < 0 || id >= record.maps.count() || record.maps[id].isNull())
        return nullptr;
    return record.maps[id]->bodyMap;
}

// Step 1 of retargeting: every source body map must have a place in the target. False
// after an error.
bool checkBodies(const ZaModel& sourceModel, const ZaMapping& sourceMapping, const ZaMotion& source,
                 const ZaModel& targetModel, const ZaFixedVarMapping& targetMapping, float scale, bool align,
                 bool onlyMoving, const ZaSolveOptions& options, bool warnings)
{
    for (ZtList<ZaUnlockedBodyMap*>::ReadRange r(sourceMapping.bodyMaps); r.begin != r.end; r.begin.next()) {
        const ZaUnlockedBodyMap* map = ZtList<ZaUnlockedBodyMap*>::cell(r.begin);
        const int id = map->bodyId;
        if (id < 0 || id >= sourceModel.bodies.count()) {
            ZtError("The source dof specifies a body id (%d) that doesn't exist in the source model.", id);
            return false;
        }
        const ZaBody* sourceBody = sourceModel.body(id);
        if (!sourceBody)
            continue;
        const std::string name = sourceBody->name().chars();
        // The two models are paired by body name; their ids need not agree.
        const ZaBody* targetBody = targetModel.findBody(sourceBody->name().chars());
        if (!targetBody) {
            const bool moves = ZaBodyMoves(id, sourceMapping, source);
            if (onlyMoving && !moves)
                continue;
            addMessage("Body " + name + (onlyMoving ? " has motion in the source " : " exists in the source ") +
                           "but does not exist in the target.",
                       warnings);
            // The flag softens this case alone: an unmapped or misplaced target body below is an
            // error either way.
            if (warnings)
                continue;
            return false;
        }
        if (!targetMapping.bodyMap(targetBody->id())) {
            if (!onlyMoving) {
                ZtError(ZtStr(("Body " + name + " is mapped in the source but is not mapped in the target.").c_str()));
                return false;
            }
            // With onlyMoving, an unmapped target is accepted while its source body stays still,
            // and it goes on to the position test.
            if (ZaBodyMoves(id, sourceMapping, source)) {
                ZtError(ZtStr(("Body " + name + " has motion in the source but is not mapped in the target.").c_str()));
                return false;
            }
        }
        if (align) {
            ZtCoordSystem s, t;
            ZaRestWorldCoordSystem(s, *sourceBody);
            ZaRestWorldCoordSystem(t, *targetBody);
            // The source's rest position is scaled before comparing: (0, 100, 0) at scale 0.5
            // matches a target body at (0, 50, 0).
            const ZtPoint sp = s.translation() * scale;
            const ZtPoint tp = t.translation();
            const ZtPoint d(sp.x - tp.x, sp.y - tp.y, sp.z - tp.z);
            if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > options.translationTolerance) {
                std::ostringstream text;
                text << "The source body has a global position of " << sp
                     << ", but the target body has a global position of " << tp << "\n";
                ZtError(ZtStr(text.str().c_str()));
                ZtError(ZtStr(("The origin of body " + name + " is not in the same position in the source and "
                               "target models.").c_str()));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// All the tables are indexed by target body id, so the walk needs no search by name. The entries
// point into the source model and into targetMapping, so both must outlive the record.
ZaRetargetRecord::ZaRetargetRecord(const ZaModel& target, const ZaModel& source,
                                   const ZaFixedVarMapping& targetMapping)
    : rest(target.bodies.count())
{
    const int n = target.bodies.count();
    bodies.resize(n, nullptr);
    maps.resize(n);
    for (int id = 0; id < n; ++id)
        if (const ZaBody* b = target.body(id))
            bodies[id] = source.findBody(b->name().chars());
    for (ZtList<ZaUnlockedBodyMap*>::ReadRange r(targetMapping.bodyMaps); r.begin != r.end; r.begin.next()) {
        const ZaUnlockedBodyMap* map = ZtList<ZaUnlockedBodyMap*>::cell(r.begin);
        // Body maps naming no target body count as unmapped.
        if (map->bodyId < 0 || map->bodyId >= n || !target.body(map->bodyId))
            continue;
        ZaWritableBodyMapWrapper w;
        w.bodyMap = map;
        w.fixedSet = &targetMapping.fixedSet;
        // When two maps name the same body, the later one in the list wins.
        maps[map->bodyId] = ZtWrapperPtr<ZaWritableBodyMapWrapper>(w);
    }
    if (const ZaBody* root = target.body(0))
        rest.addRestSystems(*root);
}

// Walks the target tree with its own stack, a parent before its children, because a child is
// solved against the pose its parent really reached. A body with a source and a map is solved, one
// with just a map is posed by the values already in the frame, and one without a map follows its
// parent rigidly.
void ZaRetargetBody(ZaFrame& frame, const ZaModel& sourceModel, const ZaBodyCoordSystemTable& sourceWorld,
                    const ZaBodyCoordSystemTable& sourceRest, const ZaRetargetRecord& record, const ZaBody& first,
                    float scale, const ZtCoordSystem& parent, bool alignRestPoses, ZaSolveOptions options)
{
    (void)sourceModel;
    struct Step
    {
        const ZaBody* body;
        ZtCoordSystem parent;
        bool firstChild;   // the first body, or the first child of its parent
    };
    std::vector<Step> stack(1, Step{&first, parent, true});
    while (!stack.empty()) {
        // A copy, since the pushes below may reallocate the stack.
        const Step step = stack.back();
        stack.pop_back();
        // After each child an error newest, an older one too, skips the later children;
        // every body left on the stack then is such a later child.
        if (!step.firstChild && ZtLastStatusIsError())
            return;
        const ZaBody& b = *step.body;
        const int id = b.id();
        const ZaBody* s = id >= 0 && id < record.bodies.count() ? record.bodies[id] : nullptr;
        const ZaUnlockedBodyMap* map = writableMapOf(record, id);
        const ZtCoordSystem* sourceSystem = s ? sourceWorld.system(s->id()) : nullptr;
        if (s && !sourceSystem)
            s = nullptr;   // a source body outside the source hierarchy counts as missing

        ZtCoordSystem placed;   // P·Wp
        // Where the body stands before its own variables act: its fixed local transform followed
        // by the parent's system.
        b.localTransform(placed);
        placed.postMultiply(step.parent);
        ZtCoordSystem childParent = placed;
        bool posed = true;
        if (s && map) {
            ZtCoordSystem m = *sourceSystem;
            m.setTranslation(m.translation() * scale);
            ZtCoordSystem o;
            const ZtCoordSystem* sr = sourceRest.system(s->id());
            const ZtCoordSystem* tr = record.rest.system(id);
            if (alignRestPoses && sr && tr) {
                // The offset between the rest orientations, O = Sr·Tr⁻¹. With the source at rest,
                // O⁻¹·Sr gives the target its own rest orientation. The translation is cleared so
                // that the body's origin still comes from the scaled source.
                ZtCoordSystem trInverse;
                trInverse.setRigidInverse(*tr);
                o.setProduct(*sr, trInverse);
                o.setTranslation(ZtPoint(0, 0, 0));
            }
            ZtCoordSystem oInverse, placedInverse, wanted;
            oInverse.setRigidInverse(o);
            placedInverse.setRigidInverse(placed);
            // Solves local·placed = O⁻¹·M for local, hence the inverse of placed on the right. The
            // second product overwrites its own left operand, so setProduct has to allow that.
            wanted.setProduct(oInverse, m);
            wanted.setProduct(wanted, placedInverse);
            if (!ZaSetLocalCoordSystem(wanted, frame, *record.maps[id], nullptr, options)) {
                ZtError(ZtStr((std::string("Couldn't accurately set the position of body ") + b.name().chars()).c_str()));
                // Strict solving leaves the error newest and drops this body's subtree; the test
                // at the top of the loop then ends the walk. Otherwise the error is turned into a
                // warning, so that it does not stop the bodies still waiting.
                if (options.strict)
                    posed = false;
                else
                    ZtGlobalStatus().latest()->setWarning();
            }
            // Read back from the frame instead of taking wanted, as the solver may have fallen
            // short; the children then correct for what their parent really does.
            ZtCoordSystem local;
            ZaLocalCoordSystem(local, frame, *map);
            childParent.setProduct(local, placed);
        } else if (!s && map) {
            ZtCoordSystem local;
            ZaLocalCoordSystem(local, frame, *map);
            childParent.setProduct(local, placed);
        }
        if (!posed)
            continue;
        const size_t firstPushed = stack.size();
        // Pushed from last to first, so that the children are popped in their own order.
        for (int i = b.childCount() - 1; i >= 0; --i)
            if (const ZaBody* c = static_cast<const ZaBody*>(b.child(i)))
                stack.push_back(Step{c, childParent, false});
        // The size test keeps a childless body from marking a sibling that is already waiting.
        if (stack.size() > firstPushed)
            stack.back().firstChild = true;
    }
}

// Everything that can be refused for the motion as a whole is refused before the first frame is
// built. A frame that fails later ends the call, but the frames inserted before it stay in output.
void ZaRetargetMotion(ZaMotion& output, const ZaModel& sourceModel, const ZaMapping& sourceMapping,
                      const ZaMotion& source, const ZaModel& targetModel, const ZaFixedVarMapping& targetMapping,
                      float scale, bool alignRestPoses, bool onlyMovingBodies, ZaSolveOptions options,
                      bool missingBodiesAsWarnings)
{
    // An error newest before the call stops the operation after the body check, even when
    // a warning of the check now lies on top of it.
    const bool pending = ZtLastStatusIsError();
    const ZaBody* sourceRoot = sourceModel.body(0);
    const ZaBody* targetRoot = targetModel.body(0);
    if (!sourceRoot || !targetRoot) {
        ZtError("The %s model has no root body.", sourceRoot ? "target" : "source");
        return;
    }
    if (!checkBodies(sourceModel, sourceMapping, source, targetModel, targetMapping, scale, alignRestPoses,
                     onlyMovingBodies, options, missingBodiesAsWarnings) ||
        pending || ZtLastStatusIsError())
        return;

    ZaBodyCoordSystemTable sourceRest(sourceModel.bodies.count());
    sourceRest.addRestSystems(*sourceRoot);
    ZaRetargetRecord record(targetModel, sourceModel, targetMapping);
    if (onlyMovingBodies) {
        for (int id = 0; id < record.maps.count(); ++id) {
            const ZaBody* target = targetModel.body(id);
            const ZaBody* s = record.bodies[id];
            // A leaf whose source body stays still loses its map, so it is not solved. A body with
            // children keeps its map, because its pose carries on to them.
            if (!record.maps[id].isNull() && target && target->childCount() == 0 && s &&
                !ZaBodyMoves(s->id(), sourceMapping, source))
                record.maps[id] = ZtWrapperPtr<ZaWritableBodyMapWrapper>();
        }
    }

    const int sourceIds = sourceModel.bodies.count();
    ZaReadOnlyBodyMapArray sourceMaps;
    sourceMaps.resize(sourceIds);
    for (ZtList<ZaUnlockedBodyMap*>::ReadRange r(sourceMapping.bodyMaps); r.begin != r.end; r.begin.next()) {
        const ZaUnlockedBodyMap* map = ZtList<ZaUnlockedBodyMap*>::cell(r.begin);
        if (map->bodyId >= 0 && map->bodyId < sourceIds) {
            ZaReadOnlyBodyMapWrapper w;
            w.bodyMap = map;
            sourceMaps[map->bodyId] = ZtWrapperPtr<ZaReadOnlyBodyMapWrapper>(w);
        }
    }
    for (int f = 0; f < source.frames.count(); ++f) {
        const ZaFrame* from = source.frames[f];
        if (!from)
            continue;
        // A new frame and a new world table each time, so no pose carries over from the previous
        // source frame.
        ZaFrame frame(from->id, targetMapping.numSysVars());
        ZaBodyCoordSystemTable world(sourceIds);
        world.addFrameSystems(*sourceRoot, sourceMaps, *from);
        ZaRetargetBody(frame, sourceModel, world, sourceRest, record, *targetRoot, scale, ZtIdentityCoordSystem,
                       alignRestPoses, options);
        if (ZtLastStatusIsError()) {
            ZtError("Could not convert frame %d", int(from->id));
            return;
        }
        takeFrameDetails(frame, *from);
        output.insertFrame(frame);
    }
}

// Pairs the transforms of each body's two maps by position, giving every target variable a list of
// source ids, then fills the frames from those lists. The pairing is complete before the first
// insert, so incompatible mappings leave output as it was.
void ZaConvertMotion(ZaMotion& output, const ZaMotion& source, const ZaFixedVarMapping& sourceMapping,
                     const ZaFixedVarMapping& targetMapping)
{
    // An error already newest skips the pairing and ends in the two closing messages.
    bool ok = !ZtLastStatusIsError();
    int count = targetMapping.numSysVars();
    // A body map may use ids above the mapping's own count; taking the larger keeps tid - 1 inside
    // lists.
    if (targetMapping.maxBodyMapSysVarId() > count)
        count = targetMapping.maxBodyMapSysVarId();
    std::vector<std::vector<int> > lists(count);
    for (ZtList<ZaUnlockedBodyMap*>::ReadRange r(targetMapping.bodyMaps); ok && r.begin != r.end; r.begin.next()) {
        const ZaUnlockedBodyMap* t = ZtList<ZaUnlockedBodyMap*>::cell(r.begin);
        const ZaUnlockedBodyMap* s = sourceMapping.bodyMap(t->bodyId);
        if (!s) {
            ZtError("Could not find mapping for body id %d.", t->bodyId);
            ok = false;
            break;
        }
        for (int i = 0; i < s->count(); ++i) {
            // A shorter target map cannot take the source's values.
            if (i >= t->count()) {
                ok = false;
                break;
            }
            const ZaUnlockedTransform& tt = *(*t)[i];
            const int tid = ZaUnlockedTransformList::simpleId(&tt);
            // Tested before the source transform, so a target slot that takes no value accepts any
            // counterpart.
            if (tt.isCombination() || targetMapping.fixedSet.isFixed(tid) || tid <= 0)
                continue;
            const ZaUnlockedTransform& st = *(*s)[i];
            const int sid = ZaUnlockedTransformList::simpleId(&st);
            // Values are copied without conversion, so a rotation can feed only a rotation, and
            // the source must be a single variable that is not fixed.
            if (st.isCombination() || st.isRotation() != tt.isRotation() || sid == 0 ||
                sourceMapping.fixedSet.isFixed(sid)) {
                ok = false;
                break;
            }
            lists[tid - 1].push_back(sid);
        }
        if (!ok)
            ZtError("The body maps for body %d do not match.", t->bodyId);
    }
    if (!ok) {
        ZtError("Body mappings are incompatible.");
        ZtError("Unable to convert motion.");
        return;
    }
    for (int f = 0; f < source.frames.count(); ++f) {
        const ZaFrame* from = source.frames[f];
        if (!from)
            continue;
        ZaFrame frame(from->id, count);
        for (int v = 0; v < count; ++v) {
            // Takes the mean of the listed sources: 10 and 20 give 15. An id outside the frame
            // adds 0 but still counts in the divisor, so 10 and a missing one give 5.
            float sum = 0;
            for (int id : lists[v])
                sum += id >= 1 && id <= from->count() ? (*from)[id - 1].value : 0.0f;
            frame[v].value = lists[v].empty() ? 0.0f : sum / float(lists[v].size());
        }
        takeFrameDetails(frame, *from);
        output.insertFrame(frame);
    }
}

// Output frame k is a copy of the source frame whose id is nearest to k·b/a, without
// interpolation. A ratio of 2 takes ids 2, 4, 6; a ratio of 0.5 takes 1, 1, 2, 2, repeating
// frames.
void ZaResampleMotion(ZaMotion& output, const ZaMotion& source, float a, float b)
{
    const float r = b / a;
    // Also catches a == 0, where the division gives an infinity or a NaN.
    if (!std::isfinite(r) || !(r > 0)) {
        ZtError("Invalid resampling rate %g.", double(r));
        return;
    }
    if (source.frames.count() == 0 || !source.frames[source.frames.count() - 1])
        return;
    const int last = source.frames[source.frames.count() - 1]->id;
    // The loop must reach the last id before k passes INT_MAX.
    if ((double(last) + 1.0) / double(r) >= double(INT_MAX)) {
        ZtError("Invalid resampling rate %g.", double(r));
        return;
    }
    for (int k = 1; k < INT_MAX; ++k) {
        const float at = float(k) * r + 0.5f;
        // Ends once the rounded id would pass the last one: with last 10 and ratio 2, k = 5 gives
        // 10.5 and takes id 10, while k = 6 gives 12.5 and stops. It also keeps the conversion to
        // int in range.
        if (double(at) >= double(last) + 1.0)
            break;
        const int id = int(at);
        // Small ratios round the first steps down to 0: at 0.25, k = 1 gives 0.75 and is skipped,
        // and k = 2 gives id 1.
        if (id <= 0)
            continue;
        // An id missing from the source leaves k unused, so gaps in the source show up as gaps in
        // the output.
        if (const ZaFrame* frame = source.findFrame(id)) {
            ZaFrame copy(*frame);
            copy.id = k;
            output.insertFrame(copy);
        }
    }
}
