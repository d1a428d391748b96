// The mirrored channel expression texts of one body pair.
#include "MakeMirrorDetails.h"

#include <ios>

#include "ZaMapping.h"
#include "ZagBody.h"
#include "ZtExprName.h"
#include "ZtSStream.h"

namespace MakeMirrorDetails {

namespace {

// Reflecting across the plane x = 0 negates the x of a position, but keeps the x of a rotation and
// negates its y and z; hence the opposite signs in the two texts.
const char kTransSigns[] = "[-1,1,1]";
const char kRotSigns[] = "[1,-1,-1]";
// This is kTransSigns followed by a half turn about Y, which negates x and z: (x, y, z) goes to
// (-x, y, z) and then to (x, y, -z).
const char kGlobalZPosSigns[] = "[1,1,-1]";
const char kGlobalZPrefix[] = "rotY(180)+";

const ZaUnlockedBodyMap* bodyMapOf(const ZagBody& body, const ZaMapping& mapping)
{
    // The count of the by-id body maps, not of the list.
    const int id = body.id();
    if (id < 0 || id >= mapping.bodyMapIndex.count())
        return nullptr;
    return mapping.bodyMapIndex[id];
}

ZtStr degreesText(float radians)
{
    const float halfTurns = 180.0f * radians;
    const float degrees = static_cast<float>(static_cast<double>(halfTurns) / 3.141592653589793);
    return numberText(degrees);
}

}  // namespace

bool drivesTranslation(const ZagBody& body, const ZaMapping& mapping)
{
    const ZaUnlockedBodyMap* map = bodyMapOf(body, mapping);
    return map && map->hasUnlockedTranslation();
}

bool drivesRotation(const ZagBody& body, const ZaMapping& mapping)
{
    const ZaUnlockedBodyMap* map = bodyMapOf(body, mapping);
    return map && map->hasUnlockedRotation();
}

ZtStr numberText(float value)
{
    ZtOSStream out;
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(4);
    out << static_cast<double>(value);
    ZtStr text(out.text());
    // The fixed format leaves a decimal point that stops the trimming: 100 goes from "100.0000" to
    // "100." to "100". A value of -0.00001 goes from "-0.0000" to "-0" and ends as "0", so that
    // rotationText can drop it.
    while (text.endsWith("0"))
        text = text.dropRight(1);
    if (text.endsWith("."))
        text = text.dropRight(1);
    if (text == "-0")
        text = "0";
    return text;
}

// Builds a sum of axis rotations from the Euler angles, leaving out those that print as 0. The
// result is a null string when none is left, which mirrorExpressionTexts tests. Angles of 90 about
// Z and -180 about X give "(rotZ(90)+rotX(180))".
ZtStr rotationText(const ZtMatrix3& rotation)
{
    ZtPoint angles;
    ZtEulerFromRotation(angles, 3, 2, 1, rotation);
    const char axisLetters[3] = {'Z', 'Y', 'X'};
    const float axisAngles[3] = {angles.z, angles.y, angles.x};
    ZtStr joined;
    int terms = 0;
    for (int i = 0; i < 3; ++i) {
        ZtStr t = degreesText(axisAngles[i]);
        if (t == "0")
            continue;
        // A half turn is the same in both directions, so it gets one spelling.
        if (t == "-180")
            t = "180";
        ZtStr term("rot");
        term.appendFill(1, axisLetters[i]);
        term = term + "(" + t + ")";
        joined = terms == 0 ? term : joined + "+" + term;
        ++terms;
    }
    // mirrorExpressionTexts puts a minus sign before this text; without the parentheses it would
    // reach the first term only.
    if (terms > 1)
        joined = "(" + joined + ")";
    return joined;
}

ZtMatrix3 reflectionMatrix(const ZtPoint& axis)
{
    ZtMatrix3 m;
    for (int k = 0; k < 3; ++k) {
        ZtPoint unit(0, 0, 0);
        unit[k] = 1.0f;
        if (axis.x == unit.x && axis.y == unit.y && axis.z == unit.z)
            m[k][k] = -1.0f;
    }
    return m;
}

// Places the source's global rotation between two reflections, which cancel each other's change of
// handedness, then multiplies by the inverse of the mirror body's. When the two bodies already
// mirror each other, the offset is the identity up to rounding.
ZtMatrix3 mirrorRotationOffset(const ZtCoordSystem& sourceGlobal, const ZtCoordSystem& mirrorGlobal)
{
    ZtCoordSystem s;
    s.setRotation(reflectionMatrix(ZtPoint(1, 0, 0)));
    ZtCoordSystem mirrorInverse;
    mirrorInverse.setRigidInverse(mirrorGlobal);
    ZtCoordSystem d;
    d.setProduct(s, sourceGlobal);
    d.setProduct(d, s);
    d.setProduct(d, mirrorInverse);
    ZtMatrix3 offset;
    d.getRotation(offset);
    return offset;
}

MirrorExpressionTexts mirrorExpressionTexts(const MirrorChannels& channels, const Options& options)
{
    MirrorExpressionTexts texts;
    const ZtStr prefix = options.globalZ && channels.topBody ? ZtStr(kGlobalZPrefix) : ZtStr("");
    const ZtStr r = rotationText(channels.offset);
    const ZtStr source = escapeExprName(channels.sourceName.isNull() ? "" : channels.sourceName.chars());
    if (channels.translations) {
        if (options.pos) {
            // The half turn is already in the signs here, so pos takes neither the prefix nor the
            // offset.
            texts.pos = "pos=" + source + ".pos*" + (options.globalZ ? kGlobalZPosSigns : kTransSigns);
        } else {
            ZtStr trans = "trans=" + prefix;
            if (!r.isNull())
                trans = trans + r + "+";
            texts.trans = trans + source + ".trans*" + kTransSigns;
        }
    }
    if (channels.rotations) {
        // An r of rotZ(90) and the name l_arm give "rot=rotZ(90)+l_arm.rot*[1,-1,-1]-rotZ(90)"
        // when there is no prefix.
        if (!r.isNull())
            texts.rot = "rot=" + prefix + r + "+" + source + ".rot*" + kRotSigns + "-" + r;
        else
            texts.rot = "rot=" + prefix + source + ".rot*" + kRotSigns;
    }
    return texts;
}

MirrorChannels mirrorChannels(const ZagBody& source, const ZagBody& mirror, const ZaMapping& mapping,
                              ZagAccumulatedCoordSystems& systems)
{
    // This reference is still used after the lookup of the mirror body, so that lookup must not
    // move the entry.
    const ZtCoordSystem& sourceGlobal = systems.of(source);
    const ZtCoordSystem& mirrorGlobal = systems.of(mirror);
    MirrorChannels channels;
    channels.sourceName = source.name();
    // A channel must be unlocked in the maps of both bodies; a body without a map counts as
    // locked.
    channels.translations = drivesTranslation(source, mapping) && drivesTranslation(mirror, mapping);
    channels.rotations = drivesRotation(source, mapping) && drivesRotation(mirror, mapping);
    // A body without a parent gets no prefix.
    channels.topBody = source.parent() != nullptr && source.parentId() == 0;
    channels.offset = mirrorRotationOffset(sourceGlobal, mirrorGlobal);
    return channels;
}

MirrorChannels mirrorChannels(const ZagBody& source, const ZagBody& mirror, const ZaMapping& mapping)
{
    ZagAccumulatedCoordSystems systems;
    return mirrorChannels(source, mirror, mapping, systems);
}

MirrorExpressionTexts mirrorExpressionTexts(const ZagBody& source, const ZagBody& mirror,
                                            const ZaMapping& mapping, const Options& options)
{
    return mirrorExpressionTexts(mirrorChannels(source, mirror, mapping), options);
}

}  // namespace MakeMirrorDetails
