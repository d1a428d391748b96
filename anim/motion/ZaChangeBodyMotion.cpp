/*
 * Carries the motion of one body onto another over a range of frames, by system variable or by
 * solving each destination body for its source body's local system. With a filter, the variable
 * uses of both sides are matched into parallel arrays: keys[k] is a source variable, targets[k]
 * the destination variables it feeds. When that matching fails, a comparison of transforms builds
 * the arrays instead. The two frame lists are then walked together by id at a constant offset. A
 * matching pair writes the destination frame directly, or, with a reference motion, a scratch
 * frame whose change is laid over the reference frame.
 */
#include "ZaChangeBodyMotion.h"

#include <set>
#include <utility>

#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZaSolveBodyValues.h"
#include "ZaTransformValueSetter.h"
#include "ZtStatus.h"

namespace {

// The source body comes first, the destination body second.
typedef std::pair<const ZaGenericBody*, const ZaGenericBody*> BodyPair;

// Walks the bodies with an explicit stack and files uses by variable id, so a variable shared by
// several transforms or bodies collects several uses. The caller passes a null fixed set for the
// source side, whose variables are only read.
void collectUses(ZaSysVarUseTable& table, const ZaGenericBody& first, const ZaMapping& mapping,
                 const ZaFixedSysVarSet* fixed, bool descendants, const ZtDArray<int>& filter)
{
    std::vector<const ZaGenericBody*> stack(1, &first);
    while (!stack.empty()) {
        const ZaGenericBody* body = stack.back();
        stack.pop_back();
        if (const ZaUnlockedBodyMap* map = mapping.bodyMap(body->id())) {
            for (int i = 0; i < map->count(); ++i) {
                const ZaUnlockedTransform& t = *(*map)[i];
                const int id = ZaUnlockedTransformList::simpleId(&t);
                // Without a combination and with id 0 there is no variable to record.
                if (!t.isCombination() && id == 0)
                    continue;
                const ZaTransformValueSetter setter(t, fixed);
                if (!ZaDOFFilterContains(filter, setter, !t.isRotation()))
                    continue;
                if (const ZaSysVarComb* comb = t.combination()) {
                    // A combination gives one use per unfixed term. With terms 0.5 of variable 4
                    // and 2 of variable 9, both get a use on the same channel; if 4 is fixed, only
                    // 9 is filed.
                    for (int k = 0; k < comb->termCount(); ++k)
                        if (!setter.isFixed(comb->termId(k)))
                            table[comb->termId(k)].push_back(
                                {comb->termId(k), t.channelIndex(), comb->termCoefficient(k), body->id()});
                } else if (!setter.isFixed(id)) {
                    table[id].push_back({id, t.channelIndex(), 1.0f, body->id()});
                }
            }
        }
        if (!descendants)
            continue;
        // Pushed last to first, so that child 0 is popped, and its whole subtree visited, before
        // child 1.
        for (int c = body->childCount() - 1; c >= 0; --c)
            if (body->child(c))
                stack.push_back(body->child(c));
    }
}

// Order and repeats do not matter: {5, 4, 3, 2, 1, 0, 0} passes, while {0, 1, 2} fails when index
// 3 is looked for.
bool holdsAllSix(const ZtDArray<int>& filter)
{
    for (int index = 0; index < 6; ++index) {
        bool found = false;
        for (int i = 0; i < filter.count() && !found; ++i)
            found = filter[i] == index;
        if (!found)
            return false;
    }
    return true;
}

// Source variable -> destination variables by matching uses; false when a use is ambiguous.
bool correspondByUses(ZtDArray<int>& keys, ZtDArray<ZtDArray<int> >& targets, const ZaSysVarUseTable& sourceUses,
                      const ZaSysVarUseTable& destinationUses, const std::map<int, int>& pairing)
{
    // Destination variables already given away. No two source variables share a target, and the
    // map's order lets lower source ids choose first.
    std::set<int> taken;
    for (const auto& source : sourceUses) {
        std::set<int> unique;
        std::vector<std::set<int> > ambiguous;
        for (const ZaSysVarUse& u : source.second) {
            const auto paired = pairing.find(u.bodyId);
            const int body = paired == pairing.end() ? 0 : paired->second;
            std::set<int> candidates;
            for (const auto& destination : destinationUses) {
                if (taken.count(destination.first))
                    continue;
                // Body, channel and coefficient must all agree, the coefficient exactly.
                for (const ZaSysVarUse& d : destination.second)
                    if (d.bodyId == body && d.channel == u.channel && d.coefficient == u.coefficient)
                        candidates.insert(destination.first);
            }
            if (candidates.size() == 1)
                unique.insert(*candidates.begin());
            else if (candidates.size() > 1)
                ambiguous.push_back(candidates);
        }
        // A use with several candidates is settled only by the variable's other uses. Candidates
        // {12} and {12, 15} settle on 12; {12, 15} alone shares nothing and fails, and so does
        // {12, 15} beside both {12} and {15}, which shares two.
        for (const std::set<int>& a : ambiguous) {
            int shared = 0;
            for (int id : a)
                shared += int(unique.count(id));
            if (shared != 1)
                return false;
        }
        taken.insert(unique.begin(), unique.end());
        // A source variable without a counterpart is left out without failing the match, so a
        // successful result can still have no keys.
        if (unique.empty())
            continue;
        keys.append(source.first);
        targets.resize(targets.count() + 1);
        for (int id : unique)
            targets[targets.count() - 1].append(id);
    }
    return true;
}

// Needs a frame with exactly this id. The frame count returned otherwise keeps the main loop from
// starting, so a missing first source or destination frame means that no frame is changed.
int positionOf(const ZaMotion& motion, int id)
{
    const int at = motion.lowerBoundIndex(id);
    return at < motion.frames.count() && motion.frames[at] && motion.frames[at]->id == id ? at
                                                                                             : motion.frames.count();
}

}  // namespace

// Passes the mapping's fixed set along, which keeps fixed destination variables from becoming
// candidates in the matching by uses.
void ZaCollectSysVarUses(ZaSysVarUseTable& table, const ZaGenericBody& body, const ZaFixedVarMapping& mapping,
                         bool descendants, const ZtDArray<int>& filter)
{
    collectUses(table, body, mapping, &mapping.fixedSet, descendants, filter);
}

// Reads the pose from the source frame and has ZaSetLocalCoordSystem solve for destination values,
// so the two bodies may be built from different transforms. A pair lacking a body map on either
// side is not posed, but its children are still visited.
void ZaCopyLocalCoordSystems(const ZaGenericBody& sourceBody, const ZaMapping& sourceMapping,
                             const ZaFrame& sourceFrame, const ZaGenericBody& destinationBody,
                             const ZaFixedVarMapping& destinationMapping, ZaFrame& destinationFrame,
                             bool descendants)
{
    std::vector<BodyPair> stack(1, {&sourceBody, &destinationBody});
    while (!stack.empty()) {
        const ZaGenericBody* s = stack.back().first;
        const ZaGenericBody* d = stack.back().second;
        stack.pop_back();
        const ZaUnlockedBodyMap* sourceMap = sourceMapping.bodyMap(s->id());
        const ZaUnlockedBodyMap* destinationMap = destinationMapping.bodyMap(d->id());
        if (sourceMap && destinationMap) {
            ZtCoordSystem local;
            ZaLocalCoordSystem(local, sourceFrame, *sourceMap);
            // The wrapper points into the destination mapping, which must outlive the call;
            // through it the solver receives the fixed set.
            ZaWritableBodyMapWrapper w;
            w.bodyMap = destinationMap;
            w.fixedSet = &destinationMapping.fixedSet;
            ZaSetLocalCoordSystem(local, destinationFrame, w, nullptr, ZaSolveOptions());
        }
        if (!descendants)
            continue;
        // Source children the destination lacks are skipped.
        for (int i = s->childCount() - 1; i >= 0; --i)
            if (i < d->childCount() && s->child(i) && d->child(i))
                stack.push_back({s->child(i), d->child(i)});
    }
}

// Settles how to carry the values first and touches destination frames only after the error check,
// so a reported mismatch leaves the motion as it was.
void ZaChangeBodyMotion(const ZaGenericBody& destinationBody, const ZaFixedVarMapping& destinationMapping,
                        ZaMotion& destination, const ZaGenericBody& sourceBody, const ZaMapping& sourceMapping,
                        const ZaMotion& source, int firstDestination, int lastDestination, int firstSource,
                        bool descendants, const ZaMotion* reference, int mode, const ZtDArray<int>* filter)
{
    ZtDArray<int> keys;
    ZtDArray<ZtDArray<int> > targets;
    if (filter) {
        ZaSysVarUseTable sourceUses, destinationUses;
        collectUses(sourceUses, sourceBody, sourceMapping, nullptr, descendants, *filter);
        ZaCollectSysVarUses(destinationUses, destinationBody, destinationMapping, descendants, *filter);
        std::map<int, int> pairing;
        // The destination is passed first because the pairing is keyed by the second body's ids:
        // it leads from source id to destination id, as the matching needs.
        bool ok = ZaPairBodyIds(pairing, destinationBody, sourceBody, descendants) &&
                  correspondByUses(keys, targets, sourceUses, destinationUses, pairing);
        if (ok && keys.count() == 0 && holdsAllSix(*filter)) {
            filter = nullptr;   // nothing to carry by variable: copy poses
        } else if (!ok) {
            // A failed match may have appended some keys before it gave up; they must go before
            // the other matching appends its own.
            keys.resize(0);
            targets.resize(0);
            ZaMatchBodyTransforms(keys, targets, destinationBody, destinationMapping, sourceBody, sourceMapping,
                                  descendants, *filter);
        }
    } else {
        ZaCompareHierarchies(sourceBody, destinationBody, descendants);
    }
    // A mismatch reported above, or an error already newest before the call.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to change the motion of body '%s'%s.", destinationBody.name().chars(),
                descendants ? " and descendants" : "");
        return;
    }

    // Takes the carried values when there is a reference, so that the destination frame can be
    // built from the reference frame and the change.
    ZaFrame scratch(1, destination.numSysVars);
    // Computed in 64 bits so that distant frame ids cannot overflow. With firstDestination 100 and
    // firstSource 1 the offset is 99, and source frame 5 goes to destination frame 104.
    const long long offset = (long long)firstDestination - firstSource;
    int i = positionOf(source, firstSource);
    int j = positionOf(destination, firstDestination);
    while (i < source.frames.count() && j < destination.frames.count()) {
        const ZaFrame* from = source.frames[i];
        ZaFrame* to = destination.frames[j];
        if (!from) {
            ++i;
            continue;
        }
        if (!to) {
            ++j;
            continue;
        }
        const int m = to->id;
        // Relies on frames sorted by id, as does the stepping below: no later frame can be in
        // range.
        if (m > lastDestination)
            break;
        const long long s = from->id + offset;
        // The side that is behind moves on, so gaps are passed over. At offset 99 with source
        // frames 1, 2 and 4, destination frame 102 finds no source frame 3 and stays unchanged,
        // while 103 still gets frame 4.
        if (s < m) {
            ++i;
            continue;
        }
        if (s > m) {
            ++j;
            continue;
        }
        const ZaFrame* referenceFrame = reference ? reference->findFrame(m) : nullptr;
        if (!reference || referenceFrame) {
            ZaFrame& target = reference ? scratch : *to;
            if (filter) {
                for (int k = 0; k < keys.count(); ++k) {
                    const int key = keys[k];
                    // Ids start at 1, so id n is at index n - 1. A source id outside the frame
                    // carries 0; a target id outside the frame is skipped.
                    const float value = key >= 1 && key <= from->count() ? (*from)[key - 1].value : 0.0f;
                    for (int t = 0; t < targets[k].count(); ++t)
                        if (targets[k][t] >= 1 && targets[k][t] <= target.count())
                            target[targets[k][t] - 1].value = value;
                }
            } else {
                ZaCopyLocalCoordSystems(sourceBody, sourceMapping, *from, destinationBody, destinationMapping,
                                        target, descendants);
            }
            if (reference)
                ZaApplyDeltaFrameToHierarchy(*to, destinationBody, destinationMapping, scratch, *referenceFrame,
                                             mode, descendants);
        }
        ++i;
        ++j;
    }
}
