// Mirror body pairs and the mirror error of the rest pose.
#include "MakeMirrorDetails.h"

#include <cmath>
#include <ostream>

#include "ZaMapping.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtSStream.h"
#include "ZtStatus.h"

namespace MakeMirrorDetails {

namespace {

struct NamePair
{
    ZtStr left;
    ZtStr right;
};

// Built afresh for every name, in the order that decides between overlapping prefixes.
ZtArray<NamePair> mirrorNameTable()
{
    static const char* const prefixes[6][2] = {
        {"l_", "r_"}, {"lf_", "rf_"}, {"lm_", "rm_"}, {"lb_", "rb_"}, {"lw_", "rw_"}, {"chr_l_", "chr_r_"},
    };
    ZtArray<NamePair> table;
    // The row count 6 also stands in the array bound and in the loop; all three must change
    // together.
    table.setSize(6);
    for (int i = 0; i < 6; ++i) {
        table[i].left = prefixes[i][0];
        table[i].right = prefixes[i][1];
    }
    return table;
}

bool mapsBody(const ZaMapping& mapping, int id)
{
    // The count of the by-id body maps, not of the list.
    return id >= 0 && id < mapping.bodyMapIndex.count() && mapping.bodyMapIndex[id] != nullptr;
}

const char* textOf(const ZtStr& s)
{
    return s.isNull() ? "" : s.chars();
}

// The number in the stream's default format, whatever the caller's stream was left with.
void writeDefaultNumber(std::ostream& out, double value)
{
    ZtOSStream text;
    text << value;
    out << text.text();
}

// The squared distance of the first point, reflected across the plane x = 0, from the second.
float squaredMirrorDistance(const std::pair<ZtPoint, ZtPoint>& position)
{
    const ZtPoint& a = position.first;
    const ZtPoint& b = position.second;
    // For example, (2, 1, 0) against (-2, 1, 3) gives dx = -2 + 2 = 0, dy = 0 and dz = -3, so 9. A
    // body paired with itself at x = 0.1 gives dx = -0.2, so 0.04.
    const float dx = -a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Meant for non-finite values only; a finite one would come out as "inf" or "-inf".
const char* notFiniteText(float value)
{
    return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
}

}  // namespace

// Swaps the first matching prefix in either direction: "l_arm" gives "r_arm" and "r_arm" gives
// "l_arm". A name without a listed prefix, such as "spine", comes back unchanged, so
// findMirrorBodyPairs looks it up as its own mirror.
ZtStr mirrorBodyName(const ZtStr& name)
{
    if (name.isNull())
        return name;
    const ZtArray<NamePair> table = mirrorNameTable();
    for (int i = 0; i < table.count(); ++i) {
        const NamePair& pair = table[i];
        if (name.comparePrefix(pair.left.chars()) == 0)
            return pair.right + name.from(pair.left.length());
        if (name.comparePrefix(pair.right.chars()) == 0)
            return pair.left + name.from(pair.right.length());
    }
    return name;
}

// Walks the bodies in model order and pairs each mapped one with the body found under its mirrored
// name. The mirror itself needs no map, and two mapped sides yield two pairs, one in each
// direction. The pairs hold pointers to the model's bodies, which must outlive them.
ZtDArray<MirrorBodyPair> findMirrorBodyPairs(const ZagModel& model, const ZaMapping& mapping,
                                             std::ostream& out)
{
    ZtDArray<MirrorBodyPair> pairs;
    const ZtSlotNameIndex slots = model.bodySlotsByName();
    for (int i = 0; i < model.bodies.count(); ++i) {
        ZagBody* body = model.bodies[i];
        if (!body || !mapsBody(mapping, body->id()))
            continue;
        const ZtStr mirrorName = mirrorBodyName(body->name());
        ZagBody* mirror = model.body(slots.first(mirrorName.chars()));
        if (!mirror) {
            out << "WARNING: Could not find mirror body for body " << textOf(body->name()) << "\n";
            continue;
        }
        MirrorBodyPair pair;
        pair.body = body;
        pair.mirrorBody = mirror;
        pairs.append(pair);
    }
    return pairs;
}

ZtPoint bodyOrigin(const ZagBody& body)
{
    ZtPoint origin;
    ZagBody::toGlobal(origin, &body, ZtPoint(0, 0, 0));
    return origin;
}

ZtDArray<std::pair<ZtPoint, ZtPoint> > mirrorBodyPositions(const ZtDArray<MirrorBodyPair>& pairs)
{
    // One set of accumulated systems serves the whole list, as the same body can occur in several
    // pairs.
    ZagAccumulatedCoordSystems systems;
    auto origin = [&systems](const ZagBody& body) {
        ZtPoint out;
        ZtTransformPoint(out, ZtPoint(0, 0, 0), systems.of(body));
        return out;
    };
    // Each position keeps the index of its pair; worstPair and checkMirrorError rely on that.
    ZtDArray<std::pair<ZtPoint, ZtPoint> > positions;
    for (int i = 0; i < pairs.count(); ++i)
        positions.append(std::make_pair(origin(*pairs[i].body), origin(*pairs[i].mirrorBody)));
    return positions;
}

MirrorError computeMirrorError(const ZtDArray<MirrorBodyPair>& pairs)
{
    return computeMirrorError(mirrorBodyPositions(pairs));
}

// The mean is a root mean square, while the worst error stays squared: squared distances of 16 and
// 2 give a mean of sqrt(18 / 2) = 3 and a worst of 16, which printMirrorError shows as 4. An empty
// list returns the default error.
MirrorError computeMirrorError(const ZtDArray<std::pair<ZtPoint, ZtPoint> >& positions)
{
    MirrorError error;
    const int n = positions.count();
    if (n == 0)
        return error;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float e = squaredMirrorDistance(positions[i]);
        sum += e;
        // Ties keep the earlier pair. A NaN never compares greater, so it shows up in the mean
        // only.
        if (e > error.worstSquaredError) {
            error.worstSquaredError = e;
            error.worstPair = i;
        }
    }
    error.meanError = std::sqrt(sum / static_cast<float>(n));
    return error;
}

// The pairs must be the list that the error was computed from. On a non-finite mean the positions
// are computed again to find the first cause, going through coordinates and squared distance pair
// by pair and blaming the sum last.
bool checkMirrorError(const MirrorError& error, const ZtDArray<MirrorBodyPair>& pairs)
{
    // The distances are never negative: a finite mean means that every one is finite.
    if (std::isfinite(error.meanError))
        return true;
    const ZtDArray<std::pair<ZtPoint, ZtPoint> > positions = mirrorBodyPositions(pairs);
    for (int i = 0; i < positions.count(); ++i) {
        const ZagBody* bodies[2] = {pairs[i].body, pairs[i].mirrorBody};
        const ZtPoint* origins[2] = {&positions[i].first, &positions[i].second};
        for (int k = 0; k < 2; ++k)
            for (int c = 0; c < 3; ++c)
                if (!std::isfinite((*origins[k])[c])) {
                    ZtError("Unable to compute the mirror error: the rest position of body \"%s\" holds %s.",
                            textOf(bodies[k]->name()), notFiniteText((*origins[k])[c]));
                    return false;
                }
        // Finite coordinates can still overflow here: a difference of 1e20 squares to 1e40, above
        // the float limit of about 3.4e38.
        const float e = squaredMirrorDistance(positions[i]);
        if (!std::isfinite(e)) {
            ZtError("Unable to compute the mirror error: the squared distance of body \"%s\" from body \"%s\" "
                    "is %s.",
                    textOf(bodies[0]->name()), textOf(bodies[1]->name()), notFiniteText(e));
            return false;
        }
    }
    // Each distance was finite, so it is the float sum that overflowed, as it does for two
    // distances of 2e38.
    ZtError("Unable to compute the mirror error: the squared distances add up to %s.",
            notFiniteText(error.meanError));
    return false;
}

void printMirrorError(std::ostream& out, const MirrorError& error, const ZtDArray<MirrorBodyPair>& pairs)
{
    out << "x_mirror_error: ";
    writeDefaultNumber(out, error.meanError);
    out << "\n";
    out << "worst error is ";
    writeDefaultNumber(out, std::sqrt(error.worstSquaredError));
    out << "\n";
    // The index comes from the error and the list from the caller, so the range is checked before
    // use.
    if (error.worstPair && *error.worstPair >= 0 && *error.worstPair < pairs.count()) {
        const MirrorBodyPair& pair = pairs[*error.worstPair];
        out << "  " << textOf(pair.body->name()) << " -> " << textOf(pair.mirrorBody->name()) << "\n";
    }
}

}  // namespace MakeMirrorDetails
