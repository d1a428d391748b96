// Mirror body pairs and the mirror error of the rest pose.
#include "MakeMirrorDetails.h"

#include <cmath>
#include <ostream>

#include "ZaMapping.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtSStream.h"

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

}  // namespace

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
    ZagAccumulatedCoordSystems systems;
    auto origin = [&systems](const ZagBody& body) {
        ZtPoint out;
        ZtTransformPoint(out, ZtPoint(0, 0, 0), systems.of(body));
        return out;
    };
    ZtDArray<std::pair<ZtPoint, ZtPoint> > positions;
    for (int i = 0; i < pairs.count(); ++i)
        positions.append(std::make_pair(origin(*pairs[i].body), origin(*pairs[i].mirrorBody)));
    return positions;
}

MirrorError computeMirrorError(const ZtDArray<MirrorBodyPair>& pairs)
{
    return computeMirrorError(mirrorBodyPositions(pairs));
}

MirrorError computeMirrorError(const ZtDArray<std::pair<ZtPoint, ZtPoint> >& positions)
{
    MirrorError error;
    const int n = positions.count();
    if (n == 0)
        return error;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const ZtPoint& a = positions[i].first;
        const ZtPoint& b = positions[i].second;
        // a reflected across the plane x = 0.
        const float dx = -a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        const float e = dx * dx + dy * dy + dz * dz;
        sum += e;
        if (e > error.worstSquaredError) {
            error.worstSquaredError = e;
            error.worstPair = i;
        }
    }
    error.meanError = std::sqrt(sum / static_cast<float>(n));
    return error;
}

void printMirrorError(std::ostream& out, const MirrorError& error, const ZtDArray<MirrorBodyPair>& pairs)
{
    out << "x_mirror_error: ";
    writeDefaultNumber(out, error.meanError);
    out << "\n";
    out << "worst error is ";
    writeDefaultNumber(out, std::sqrt(error.worstSquaredError));
    out << "\n";
    if (error.worstPair && *error.worstPair >= 0 && *error.worstPair < pairs.count()) {
        const MirrorBodyPair& pair = pairs[*error.worstPair];
        out << "  " << textOf(pair.body->name()) << " -> " << textOf(pair.mirrorBody->name()) << "\n";
    }
}

}  // namespace MakeMirrorDetails
