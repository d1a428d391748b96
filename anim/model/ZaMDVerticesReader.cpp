// The VERTICES section reader: NAME, COORDINATES and EFFECTS with FLEX and BLEND.
#include "ZaModelDataReader.h"

#include <cstring>
#include <istream>
#include <memory>

#include "ZaMDEntryReader.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "ZtTokenReader.h"

namespace {

// Leaves the cursor on the closing brace or the terminating zero, or where ZaMDReadFloat3 stopped
// on a failure, which the caller recognises from status.
char* readCoordinates(ZaMDVertices& vertices, char* text, ZtStatusChain& status)
{
    ZtDArray<ZtPoint>& points = vertices.coordinates;
    // The array is used as a buffer from slot 0, so a second COORDINATES block replaces the first.
    // The starting size must not be zero, since the doubling below would then never grow it.
    points.resize(100);
    int position = 0;
    char* p = text;
    for (;;) {
        ZaMDSkipBlanks(p);
        if (*p == '\0' || *p == '}')
            break;
        ZtPoint point;
        if (!ZaMDReadFloat3(p, point, status))
            return p;
        // Doubling keeps the number of reallocations low: 250 points take the array through 100,
        // 200 and 400 slots before the final trim.
        if (position == points.count())
            points.resize(points.count() * 2);
        points[position++] = point;
        ZaMDSkipLine(p, false);   // text after the third number is ignored
    }
    // Drops the unused slots so that count() is the number of points read; 250 points in 400 slots
    // end as 250.
    points.resize(position);
    return p;
}

// Each entry is three numbers followed by a vertex index. Vectors are appended, so several VECTORS
// blocks in one BLEND add up.
char* readVectors(ZaMDBlendVEffects& blend, char* text, ZtStatusChain& status)
{
    char* p = text;
    for (;;) {
        ZaMDSkipBlanks(p);
        if (*p == '}')
            return p;
        ZtPoint v;
        // Shortcut for the unit axes in their exact spelling with single blanks; anything else,
        // such as "1.0 0 0", goes through the general number reader. Only five of the six matched
        // characters are consumed: for "1 0 0 12" the cursor stops at " 12" and the index is read
        // from there.
        if (strncmp(p, "1 0 0 ", 6) == 0) {
            v.set(1.0f, 0.0f, 0.0f);
            p += 5;
        } else if (strncmp(p, "0 1 0 ", 6) == 0) {
            v.set(0.0f, 1.0f, 0.0f);
            p += 5;
        } else if (strncmp(p, "0 0 1 ", 6) == 0) {
            v.set(0.0f, 0.0f, 1.0f);
            p += 5;
        } else if (!ZaMDReadFloat3(p, v, status)) {
            return p;
        }
        int index = 0;
        if (!ZaMDReadVertexIndex(p, index, status))
            return p;
        blend.vectors.append(ZaMDBlendVEffects::Vector(v.x, v.y, v.z, index));
        ZaMDSkipLine(p, true);
    }
}

// SLIDER_GROUP, SLIDER_NAME or VECTORS at the cursor.
bool readBlendEntry(char*& cursor, ZtStatusChain& status, ZtStr& sliderGroupName,
                    ZtStr& sliderName, ZaMDBlendVEffects& blend)
{
    // True means that the entry was recognised, not that it was read well, so the caller still has
    // to look at status. The short circuit tries SLIDER_NAME only when SLIDER_GROUP did not match.
    if (ZaMDReadNameEntry("SLIDER_GROUP", sliderGroupName, cursor, status) ||
        ZaMDReadNameEntry("SLIDER_NAME", sliderName, cursor, status))
        return true;
    if (!ZaMDMatchBlockKeyword(cursor, "VECTORS"))
        return false;
    cursor = readVectors(blend, cursor, status);
    ZaMDFinishBlock(cursor, "VECTORS", status);
    return true;
}

// The entries of a BLEND block and the slider lookup; the start of the text after any
// failure.
char* readBlend(ZaMDBlendVEffects& blend, char* text, ZtStr& sliderGroupName,
                const ZtArray<ZaMDSliderGroup*>& sliderGroups, ZtStatusChain& status)
{
    // Local to one block, unlike the group name: each BLEND must name its own slider.
    ZtStr sliderName;
    char* cursor = text;
    for (;;) {
        ZaMDSkipBlanks(cursor);
        if (readBlendEntry(cursor, status, sliderGroupName, sliderName, blend)) {
            if (status.lastIsError())
                break;
            continue;
        }
        if (*cursor == '\0' || *cursor == '}')
            break;
        // An unknown entry is passed over. Its outcome is taken from a mark set just before the
        // skip, not from lastIsError as for the known entries.
        const ZtStatusMark skipping(status);
        cursor = ZaMDSkipEntry(cursor, status);
        if (skipping.failed())
            break;
    }
    if (status.lastIsError())
        return text;
    // The lookups wait until the whole block has been read, so the names may come before or after
    // VECTORS. The group name may also come from an earlier BLEND of the same EFFECTS block, which
    // is why it is the caller's variable.
    if (sliderGroupName.isNull()) {
        status.error("No SLIDER_GROUP specified in BLEND section.");
        return text;
    }
    if (sliderName.isNull()) {
        status.error("No SLIDER_NAME specified in BLEND section.");
        return text;
    }
    const ZaMDSliderGroup* group = ZaMDFindSliderGroup(sliderGroups, sliderGroupName);
    if (!group) {
        status.error("Invalid SLIDER_GROUP '%s' specified.", sliderGroupName.chars());
        return text;
    }
    int index = group->findSlider(sliderName);
    if (index < 0) {
        status.error("Invalid SLIDER_NAME '%s' specified.", sliderName.chars());
        return text;
    }
    // Stored only once both lookups have succeeded, so the index always belongs to the group named
    // beside it.
    blend.sliderIndex = index;
    blend.sliderGroupName = sliderGroupName;
    return cursor;
}

// False means that the cursor is not at a BLEND block and another reader may try; true means that
// it was one, even if reading it failed.
bool readBlendBlock(ZaMDVertexEffects& effects, char*& cursor, ZtStatusChain& status,
                    ZtStr& sliderGroupName, const ZtArray<ZaMDSliderGroup*>& sliderGroups)
{
    if (!ZaMDMatchBlockKeyword(cursor, "BLEND"))
        return false;
    std::unique_ptr<ZaMDBlendVEffects> blend(new ZaMDBlendVEffects);
    cursor = readBlend(*blend, cursor, sliderGroupName, sliderGroups, status);
    // On success the effects list takes over the object; otherwise the unique_ptr deletes it on
    // return. The test comes before ZaMDFinishBlock, so an error reported there does not undo the
    // append.
    if (!status.lastIsError())
        effects.blendEffects.append(blend.release());
    ZaMDFinishBlock(cursor, "BLEND", status);
    return true;
}

// Returns true for a FLEX block whether or not it could be read, as readBlendBlock does for BLEND.
// The body is copied out first because ZaMDReadFlex works on a stream, not on a cursor.
bool readFlexBlock(ZaMDVertexEffects& effects, char*& cursor, ZtStatusChain& status)
{
    if (!ZaMDMatchBlockKeyword(cursor, "FLEX"))
        return false;
    ZtStr text;
    if (!ZaMDReadBlockText(text, cursor, "FLEX", status))
        return true;
    ZtISStream in(text.chars());
    ZaMDFlexVEffects* flex = new ZaMDFlexVEffects;
    ZaMDReadFlex(*flex, in);   // reports to the global chain
    if (ZtLastStatusIsError()) {
        // Repeats the failure on the chain passed in, since that is the one the callers test.
        status.error("Unable to read FLEX effect.");
        delete flex;
    } else {
        effects.flexEffects.append(flex);
    }
    return true;
}

} // namespace

// Takes entries in any order until a closing brace or the end of the text, and leaves the cursor
// on it for the caller. Unknown entries are skipped; the first error ends the loop.
char* ZaMDReadVertices(ZaMDVertices& vertices, char* text,
                       const ZtArray<ZaMDSliderGroup*>& sliderGroups, ZtStatusChain& status)
{
    char* cursor = text;
    for (;;) {
        ZaMDSkipBlanks(cursor);
        if (ZaMDReadNameEntry("NAME", vertices.name, cursor, status)) {
            // name set
        } else if (ZaMDMatchBlockKeyword(cursor, "COORDINATES")) {
            cursor = readCoordinates(vertices, cursor, status);
            ZaMDFinishBlock(cursor, "COORDINATES", status);
        } else if (ZaMDMatchBlockKeyword(cursor, "EFFECTS")) {
            // ZaMDReadVertexEffects only appends, so without this a second EFFECTS block would add
            // to the first instead of replacing it.
            vertices.effects.clear();
            cursor = ZaMDReadVertexEffects(vertices.effects, cursor, sliderGroups, status);
            ZaMDFinishBlock(cursor, "EFFECTS", status);
        } else if (*cursor == '\0' || *cursor == '}') {
            return cursor;
        } else {
            cursor = ZaMDSkipEntry(cursor, status);
        }
        if (status.lastIsError())
            return cursor;
    }
}

char* ZaMDReadVertexEffects(ZaMDVertexEffects& effects, char* text,
                            const ZtArray<ZaMDSliderGroup*>& sliderGroups, ZtStatusChain& status)
{
    ZtStr sliderGroupName;   // shared by the BLEND blocks of this EFFECTS block
    char* cursor = text;
    for (;;) {
        ZaMDSkipBlanks(cursor);
        if (readFlexBlock(effects, cursor, status) ||
            readBlendBlock(effects, cursor, status, sliderGroupName, sliderGroups)) {
            if (status.lastIsError())
                return cursor;
        } else if (*cursor == '\0' || *cursor == '}') {
            return cursor;
        } else {
            const ZtStatusMark skipping(status);
            cursor = ZaMDSkipEntry(cursor, status);
            if (skipping.failed())
                return cursor;
        }
    }
}

// Has no result: errors go to the global status, and the caller must check it before using flex.
void ZaMDReadFlex(ZaMDFlexVEffects& flex, std::istream& in)
{
    ZtStr keyword, value;
    bool isLine = false;
    while (ZtNextEntry(in, keyword, value, isLine) == ZtEntryResult::Entry) {
        if (keyword.compareNoCase("BODY") == 0) {
            // A blank in the name gives two messages, this one for the cause and the general one
            // below; a value that is not on the keyword's line gets only the second.
            if (isLine && ZaMDHasBlank(value))
                ZtError("Body names cannot contain spaces.");
            if (!isLine || ZaMDHasBlank(value)) {
                ZtError("Invalid value for BODY in FLEX section.");
                return;
            }
            flex.bodyName = value;
        } else if (keyword.compareNoCase("WEIGHTS") == 0) {
            ZtISStream pairs(value.chars());
            ZtDArray<ZaMDFlexVEffects::Weight>& weights = flex.weights;
            int position = 0;
            for (;;) {
                // Trailing blanks are consumed before the end test, otherwise they would be taken
                // for the start of another pair and reported as an unreadable weighting.
                pairs >> std::ws;
                if (pairs.peek() == std::char_traits<char>::eof())
                    break;
                double weighting = 0.0;
                if (!(pairs >> weighting) || !ZtFitsFloat(weighting)) {
                    ZtError("Unable to read weighting in WEIGHTS section.");
                    return;
                }
                int index = 0;
                if (!(pairs >> index)) {
                    ZtError("Unable to read vertex index in WEIGHTS section.");
                    return;
                }
                // Vertex indices in the file start at 1, so zero is refused as well as negative
                // numbers.
                if (index <= 0) {
                    ZtError("Invalid vertex index (%d) in WEIGHTS section.", index);
                    return;
                }
                if (position == weights.count())
                    weights.resize(weights.count() + 100);
                // The weight comes first in the text: "0.5 3 0.25 7" gives weight 0.5 for vertex 3
                // and 0.25 for vertex 7.
                weights[position++] = ZaMDFlexVEffects::Weight(static_cast<float>(weighting), index);
            }
            weights.resize(position);
        } else {
            ZtError("Unrecognized key word \"%s\".", keyword.chars());
            return;
        }
    }
}

void ZaMDReadVertices(ZaMDVertices& vertices, std::istream& in,
                      const ZtArray<ZaMDSliderGroup*>& sliderGroups)
{
    // The wrappers from here on let the cursor readers work on a stream. The text object must
    // outlive the call, because the reader walks through its characters.
    ZaMDStreamText text(in);
    ZaMDReadVertices(vertices, text.text(), sliderGroups, ZtGlobalStatus());
}

void ZaMDReadSliderGroup(ZaMDSliderGroup& group, std::istream& in)
{
    ZaMDStreamText text(in);
    ZaMDReadSliderGroup(group, text.text(), ZtGlobalStatus());
}

void ZaMDReadGeometry(ZaMDGeometry& geometry, std::istream& in,
                      const ZtArray<ZaMDMaterial*>* materials)
{
    ZaMDStreamText text(in);
    ZaMDReadGeometry(geometry, text.text(), materials, ZtGlobalStatus());
}

void ZaMDVertexEffects::read(std::istream& in, const ZtArray<ZaMDSliderGroup*>& sliderGroups,
                             ZtStatusChain& status)
{
    ZaMDStreamText text(in);
    ZaMDReadVertexEffects(*this, text.text(), sliderGroups, status);
}

void ZaMDBlendVEffects::read(std::istream& in, const ZtArray<ZaMDSliderGroup*>& sliderGroups,
                             ZtStatusChain& status)
{
    ZaMDStreamText text(in);
    // Starts without a group for every call, so the text must hold its own SLIDER_GROUP.
    ZtStr sliderGroupName;
    readBlend(*this, text.text(), sliderGroupName, sliderGroups, status);
}

void ZaMDVertices::readCoordinates(std::istream& in)
{
    int count = 0;
    for (;;) {
        ZtPoint point;
        if (!ZaMDReadXYZ(in, point))
            break;
        // Grows in steps of 100 and is trimmed after the loop: starting from an empty array, 130
        // points use 200 slots and end as 130.
        if (count == coordinates.count())
            coordinates.resize(count + 100);   // zeroed points
        coordinates[count++] = point;
    }
    coordinates.resize(count);
}
