// Section readers of the keyword model file: UNITS, BODY with COORDINATE_SYSTEM,
// SLIDER_GROUP, MATERIAL with TEXTURE, INCLUDE.
#include "ZaModelDataReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZaMDEntryReader.h"
#include "ZtFile.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"
#include "ZtSystemEnv.h"

namespace {

// LENGTH or ANGLE: a scale factor, then one of two unit words in any case.
bool readUnit(ZtStr value, const ZtStr& keyword, const char* first, const char* second,
              ZaMDUnit& unit)
{
    // The value is taken apart from the front: the number first, then the unit word from what
    // readFloat leaves, so "2.5 meters" gives scale 2.5 and the word "meters". The string is this
    // function's own copy, so the caller's value stays whole.
    ZtStatusChain& status = ZtGlobalStatus();
    float scale = 0.0f;
    if (!value.readFloat(&scale, status)) {
        status.error("Unable to read %s scale factor.", keyword.chars());
        return false;
    }
    ZtStr word = value.readIdentifier(status);
    if (word.isNull()) {
        status.error("Unable to read %s units.", keyword.chars());
        return false;
    }
    if (word.compareNoCase(first) != 0 && word.compareNoCase(second) != 0) {
        status.error("Unsupported %s units \"%s\".", keyword.chars(), word.chars());
        return false;
    }
    // Both fields are set only after number and word have passed, so a failed entry leaves the
    // unit as it was. The word keeps the spelling it was read with, so code that looks at the name
    // must compare without regard to case.
    unit.name = word;
    unit.scale = scale;
    return true;
}

// The expanded path, joined to directory when that is not null and the path is relative.
ZtStr texturePath(const ZtStr& value, const ZtStr& directory)
{
    ZtStr path(value);
    // Variables are expanded before the test for a leading slash, so a path whose variable expands
    // to an absolute directory counts as absolute and is not joined.
    path.expandPathVars();
    if (!directory.isNull() && path.chars()[0] != '/')
        path = ZtJoinPath(directory, path);
    return path;
}

bool readColor(const ZtStr& value, const char* keyword, ZaMDOptional<ZaMDRGB>& color)
{
    // readPoint works on a copy because the value is const. The three numbers become red, green
    // and blue in that order, with no range test, and the optional colour is set only when all
    // were read.
    ZtStr text(value);
    ZtPoint rgb;
    if (!text.readPoint(rgb, ZtGlobalStatus())) {
        ZtError("Unable to read value for %s.", keyword);
        return false;
    }
    color.set(ZaMDRGB(rgb.x, rgb.y, rgb.z));
    return true;
}

bool readScalar(const ZtStr& value, const char* keyword, ZaMDOptional<float>& scalar)
{
    // Same pattern as readColor: on failure the optional keeps its earlier state, so an unset
    // value stays distinguishable from a given 0.
    ZtStr text(value);
    float v = 0.0f;
    if (!text.readFloat(&v, ZtGlobalStatus())) {
        ZtError("Unable to read value for %s.", keyword);
        return false;
    }
    scalar.set(v);
    return true;
}

// Gives 1, 2 or 3 for X, Y and Z in any case, and 0 for any other word. ZaMDReadCoordinateSystem
// stores these codes in rotationOrder and uses them as indices, so the numbering must not change
// on one side only.
int axisCode(const ZtStr& word)
{
    if (word.compareNoCase("X") == 0)
        return 1;
    if (word.compareNoCase("Y") == 0)
        return 2;
    if (word.compareNoCase("Z") == 0)
        return 3;
    return 0;
}

// Reads one name per line up to '}' or the end of the text and returns the place where it stopped,
// with the brace not consumed, because readSliders passes that position on to ZaMDFinishBlock. The
// group is touched only at the end; an invalid name leaves it unchanged.
char* readSliderNames(ZaMDSliderGroup& group, char* text, ZtStatusChain& status)
{
    std::vector<ZtStr> names;
    names.reserve(50);
    char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0' || *p == '}')
            break;
        ZtStr name;
        if (!ZaMDReadName(p, name, status)) {
            status.error("Invalid slider name.");
            return p;
        }
        if (*p != '\n')
            break;   // a name that the end of the text follows is not taken
        // Steps over the line end, since the blank skipping at the top of the loop takes only
        // spaces and tabs.
        ++p;
        names.push_back(name);
    }
    // strcmp order is by character code and case-sensitive, so "Zip" comes before "ant". A search
    // in the sorted names has to use the same order.
    std::sort(names.begin(), names.end(),
              [](const ZtStr& a, const ZtStr& b) { return strcmp(a.chars(), b.chars()) < 0; });
    // std::unique drops only neighbouring duplicates and therefore needs the sort before it: b, a,
    // b is sorted to a, b, b and ends as a, b.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const ZtStr& a, const ZtStr& b) {
                                return strcmp(a.chars(), b.chars()) == 0;
                            }),
                names.end());
    ZtDArray<ZtStr> sorted;
    for (const ZtStr& n : names)
        sorted.append(n);
    // This replaces the group's sliders, so a second SLIDERS block in one group does not add to
    // the first. An empty block gives a group with no sliders.
    ZaMDSetSortedSliders(group, sorted);
    return p;
}

// The SLIDERS block: keyword and opener, the name list, then its closing line.
bool readSliders(ZaMDSliderGroup& group, char*& cursor, ZtStatusChain& status)
{
    // The return value tells only whether a SLIDERS block stood at the cursor, not whether it was
    // read well; ZaMDReadSliderGroup looks for errors in the chain afterwards. Without a match it
    // can go on to treat the text as another entry.
    if (!ZaMDMatchBlockKeyword(cursor, "SLIDERS"))
        return false;
    cursor = readSliderNames(group, cursor, status);
    ZaMDFinishBlock(cursor, "SLIDERS", status);
    return true;
}

} // namespace

// Entries may come in any order and neither is required: a unit that is not mentioned keeps its
// value, and a repeated one is overwritten by the last. There is no result; failures are left in
// the global chain.
void ZaModelData::readUnits(std::istream& in)
{
    ZtStr keyword, value;
    bool isLine = false;
    while (ZtNextEntry(in, keyword, value, isLine) == ZtEntryResult::Entry) {
        bool ok;
        if (keyword.compareNoCase("LENGTH") == 0)
            ok = readUnit(value, keyword, "INCHES", "METERS", lengthUnit);
        else if (keyword.compareNoCase("ANGLE") == 0)
            ok = readUnit(value, keyword, "DEGREES", "RADIANS", angleUnit);
        else {
            ZtError("Unrecognized key word \"%s\".", keyword.chars());
            ok = false;
        }
        if (!ok)
            return;
    }
}

// The text comes without its final period, which is added here. It is passed as an argument and
// not as the format, because it may contain a keyword from the file with a percent sign in it.
void ZaMDReportBodyError(const ZaMDBody& body, const char* text)
{
    if (body.name.isNull())
        ZtError("%s.", text);
    else
        ZtError("%s for body \"%s\".", text, body.name.chars());
}

// NAME and COORDINATE_SYSTEM are required, ID and PARENT_NAME are optional, and the order is free.
// Fields are filled as entries arrive, so after an error the body may be partly set. Messages
// carry the body's name only if NAME came before the faulty entry.
void ZaMDReadBody(ZaMDBody& body, std::istream& in)
{
    ZtStatusChain& status = ZtGlobalStatus();
    bool haveSystem = false;
    ZtStr keyword, value;
    bool isLine = false;
    // Kept outside the loop so that the code after it can tell a normal end from a malformed
    // entry.
    ZtEntryResult next;
    while ((next = ZtNextEntry(in, keyword, value, isLine)) == ZtEntryResult::Entry) {
        if (keyword.compareNoCase("NAME") == 0) {
            if (!isLine) {
                ZtError("Invalid value for NAME in BODY section.");
                return;
            }
            if (!value.isValidBodyName(status))
                return;
            body.name = value;
        } else if (keyword.compareNoCase("ID") == 0) {
            ZtStr text(value);
            int id = 0;
            if (!text.readInt(&id, status)) {
                ZaMDReportBodyError(body, "Unable to read ID");
                return;
            }
            body.id.set(id);
        } else if (keyword.compareNoCase("COORDINATE_SYSTEM") == 0) {
            // The nested block is read from a stream over its own text, so its reader cannot run
            // on into the entries of the body.
            ZtISStream block(value.chars());
            if (!ZaMDReadCoordinateSystem(body.coordinateSystem, block)) {
                ZaMDReportBodyError(body, "Unable to read COORDINATE_SYSTEM section");
                return;
            }
            haveSystem = true;
        } else if (keyword.compareNoCase("PARENT_NAME") == 0) {
            if (!isLine) {
                ZaMDReportBodyError(body, "Invalid value for PARENT_NAME");
                return;
            }
            if (ZaMDHasBlank(value)) {
                // Reported, yet reading goes on; the section fails in the end.
                ZtError("Body names cannot contain spaces.");
                ZaMDReportBodyError(body, "Invalid value for PARENT_NAME");
            }
            body.parentName = value;
        } else {
            ZtStr text;
            text.format("Unrecognized key word \"%s\" in BODY section", keyword.chars());
            ZaMDReportBodyError(body, text.chars());
            return;
        }
    }
    // Leaving here keeps a malformed entry from also being reported as a missing NAME or
    // COORDINATE_SYSTEM, which may merely follow it.
    if (next == ZtEntryResult::Malformed)
        return;   // a malformed entry
    if (body.name.isNull())
        ZtError("No NAME specified in BODY section.");
    else if (!haveSystem)
        ZtError("No COORDINATE_SYSTEM specified in BODY section.");
}

bool ZaMDReadCoordinateSystem(ZaMDCoordinateSystem& system, std::istream& in)
{
    ZtStatusChain& status = ZtGlobalStatus();
    system.translation.set(-1.0f, -1.0f, -1.0f);
    system.rotation.set(-1.0f, -1.0f, -1.0f);
    if (system.rotationOrder.count() != 3)
        system.rotationOrder.setSize(3);
    // -1 marks a position not yet given. It cannot clash with a real entry, as axis codes are 1 to
    // 3.
    for (int i = 0; i < 3; ++i)
        system.rotationOrder[i] = -1;

    // Flags record what was read, because the starting value -1 is also a legal coordinate and
    // proves nothing.
    bool haveTranslation = false, haveRotation = false;
    ZtStr keyword, value;
    bool isLine = false;
    ZtEntryResult next;
    while ((next = ZtNextEntry(in, keyword, value, isLine)) == ZtEntryResult::Entry) {
        if (keyword.compareNoCase("TRANSLATION") == 0) {
            ZtStr text(value);
            ZtPoint p;
            if (!text.readPoint(p, status)) {
                ZtError("Unable to read value for TRANSLATION.");
                return false;
            }
            system.translation = p;
            haveTranslation = true;
        } else if (keyword.compareNoCase("ROTATION") == 0) {
            ZtStr text(value);
            ZtPoint p;
            // readPoint takes the three angles and leaves the axis words in text for the loop
            // below. "10 20 30 Z X Y" gives rotation (10, 20, 30) and rotationOrder 3, 1, 2.
            if (!text.readPoint(p, status)) {
                ZtError("Unable to read value for ROTATION.");
                return false;
            }
            system.rotation = p;
            // Indexed by axis code, so element 0 is unused. It starts afresh for each ROTATION
            // entry.
            bool seen[4] = { false, false, false, false };
            for (int position = 0; position < 3; ++position) {
                ZtStr word = text.readIdentifier(status);
                if (word.isNull())
                    return false;
                int axis = axisCode(word);
                if (axis == 0)
                    continue;   // leaves the position as it was
                // "X X Z" stops at the second word: code 1 is already marked, and "XYZ"[0] puts X
                // into the message.
                if (seen[axis]) {
                    ZtError("The \"%c\" component of the rotation order is specified more than "
                            "once in the COORDINATE_SYSTEM section.", "XYZ"[axis - 1]);
                    return false;
                }
                seen[axis] = true;
                system.rotationOrder[position] = axis;
            }
            // Catches words that were no axis: "X Q Z" leaves 1, -1, 3, and the -1 in the middle
            // ends the section with an error.
            for (int i = 0; i < 3; ++i) {
                if (system.rotationOrder[i] == -1) {
                    ZtError("The rotation order has not been fully specified.");
                    return false;
                }
            }
            haveRotation = true;
        } else {
            ZtError("Unrecognized key word \"%s\" in COORDINATE_SYSTEM section.",
                    keyword.chars());
            return false;
        }
    }
    if (next == ZtEntryResult::Malformed)
        return false;   // a malformed entry
    if (!haveTranslation) {
        ZtError("No TRANSLATION specified in COORDINATE_SYSTEM section.");
        return false;
    }
    if (!haveRotation) {
        ZtError("No ROTATION specified in COORDINATE_SYSTEM section.");
        return false;
    }
    return true;
}

void ZaMDSetSortedSliders(ZaMDSliderGroup& group, const ZtArray<ZtStr>& names)
{
    group.sliders = names;
    // The names must already be sorted and unique; that is not tested here. Being in order, they
    // need only the identity as index: three names give 0, 1, 2.
    group.sortedIndex.setSize(names.count());
    for (int i = 0; i < names.count(); ++i)
        group.sortedIndex[i] = i;
}

// Takes NAME and SLIDERS entries in any order and skips every other entry. Neither is demanded
// here, so a caller that needs a name or sliders has to test the group itself. A closing brace is
// left at the cursor for the caller.
char* ZaMDReadSliderGroup(ZaMDSliderGroup& group, char* text, ZtStatusChain& status)
{
    char* cursor = text;
    for (;;) {
        ZaMDSkipBlanks(cursor);
        if (ZaMDReadNameEntry("NAME", group.name, cursor, status) ||
            readSliders(group, cursor, status)) {
            // Both readers report a match even when the entry was bad, so the chain has to be
            // asked before the loop continues.
            if (status.lastIsError())
                return cursor;
            continue;
        }
        if (*cursor == '\0' || *cursor == '}')
            return cursor;
        // The mark is set just before the skip, so that the question after it concerns this skip
        // and not messages that were in the chain earlier.
        const ZtStatusMark skipping(status);
        cursor = ZaMDSkipEntry(cursor, status);
        if (skipping.failed())
            return cursor;
    }
}

void ZaMDReadMaterial(ZaMDMaterial& material, std::istream& in, const ZtStr& directory)
{
    // The two tables run in parallel: the keyword at index i fills the slot at index i. A new
    // colour needs an entry at the same place in both and a higher loop bound below.
    static const char* const colors[4] = { "EMISSION", "AMBIENT", "DIFFUSE", "SPECULAR" };
    ZaMDOptional<ZaMDRGB>* const slots[4] = { &material.emission, &material.ambient,
                                              &material.diffuse, &material.specular };
    ZtStr keyword, value;
    bool isLine = false;
    ZtEntryResult next;
    while ((next = ZtNextEntry(in, keyword, value, isLine)) == ZtEntryResult::Entry) {
        int color = -1;
        for (int i = 0; i < 4; ++i)
            if (keyword.compareNoCase(colors[i]) == 0)
                color = i;
        if (color >= 0) {
            if (!readColor(value, colors[color], *slots[color]))
                return;
        } else if (keyword.compareNoCase("NAME") == 0) {
            // A one-line name with blanks gets two messages, the particular reason and then the
            // general one; a NAME given in another form gets only the second.
            if (isLine && ZaMDHasBlank(value))
                ZtError("Material names cannot contain spaces.");
            if (!isLine || ZaMDHasBlank(value)) {
                ZtError("Invalid value for NAME in MATERIAL section.");
                return;
            }
            material.name = value;
        } else if (keyword.compareNoCase("SHININESS") == 0) {
            if (!readScalar(value, "SHININESS", material.shininess))
                return;
        } else if (keyword.compareNoCase("ALPHA") == 0) {
            if (!readScalar(value, "ALPHA", material.alpha))
                return;
        } else if (keyword.compareNoCase("TEXTURE") == 0) {
            // Read into a local record and appended only when no error is newest in the chain, so
            // the material gets no half-read texture. Each TEXTURE block adds one more, in file
            // order.
            ZaMDTexture texture;
            ZtISStream block(value.chars());
            ZaMDReadTexture(texture, block, directory);
            // ZaMDReadTexture returns nothing, so the newest message is the only sign of failure.
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read TEXTURE section.");
                return;
            }
            material.textures.append(texture);
        } else if (keyword.compareNoCase("VERTEX_SHADER") == 0 ||
                   keyword.compareNoCase("FRAGMENT_SHADER") == 0) {
            // accepted and ignored
        } else {
            ZtError("Unrecognized key word \"%s\".", keyword.chars());
            return;
        }
    }
    if (next == ZtEntryResult::Malformed)
        return;   // a malformed entry
    // NAME is the only required entry. Colours, shininess and alpha that were not given stay
    // unset, and a material without textures passes.
    if (material.name.isNull())
        ZtError("No NAME specified in MATERIAL section.");
}

void ZaMDReadTexture(ZaMDTexture& texture, std::istream& in, const ZtStr& directory)
{
    ZtStr keyword, value;
    bool isLine = false;
    ZtEntryResult next;
    while ((next = ZtNextEntry(in, keyword, value, isLine)) == ZtEntryResult::Entry) {
        if (keyword.compareNoCase("NAME") == 0) {
            if (isLine && ZaMDHasBlank(value))
                ZtError("TEXTURE names cannot contain spaces.");
            if (!isLine || ZaMDHasBlank(value)) {
                ZtError("Invalid value for NAME in TEXTURE section.");
                return;
            }
            texture.name = texturePath(value, directory);
        } else if (keyword.compareNoCase("ALPHA_OVERRIDE_IMAGE") == 0) {
            // Only the one-line form is demanded here; unlike NAME, this path may contain blanks.
            if (!isLine) {
                ZtError("Invalid value for ALPHA_OVERRIDE_IMAGE in TEXTURE section.");
                return;
            }
            texture.alphaOverrideImage = texturePath(value, directory);
        } else if (keyword.compareNoCase("TYPE") == 0) {
            if (!isLine) {
                ZtError("Invalid value for TYPE in TEXTURE section.");
                return;
            }
            // An unknown word leaves the type unchanged, but its error stays in the chain, where
            // ZaMDReadMaterial looks once the texture has been read.
            if (value.compareNoCase("2D_DECAL") == 0)
                texture.type = ZaMDTexture::Decal2D;
            else if (value.compareNoCase("2D_ENV") == 0)
                texture.type = ZaMDTexture::Environment2D;
            else if (value.compareNoCase("CUBE_ENV") == 0)
                texture.type = ZaMDTexture::CubeEnvironment;
            else
                ZtError("Invalid value for TYPE in TEXTURE section.");   // reading goes on
        } else if (keyword.compareNoCase("UNIT") == 0) {
            if (!isLine) {
                ZtError("Invalid value for UNIT in TEXTURE section.");
                return;
            }
            ZtStr text(value);
            int unit = 0;
            if (!text.readInt(&unit, ZtGlobalStatus())) {
                ZtError("Unable to read value for UNIT in TEXTURE section.");
                return;
            }
            texture.unit = unit;
        } else if (keyword.compareNoCase("S_ATTRIBUTES") == 0 ||
                   keyword.compareNoCase("T_ATTRIBUTES") == 0) {
            // The attributes themselves are not used; their presence alone makes the texture an
            // environment map. The last entry wins: TYPE 2D_DECAL followed by S_ATTRIBUTES ends as
            // Environment2D, the reverse order as Decal2D.
            texture.type = ZaMDTexture::Environment2D;
        } else {
            ZtError("Unrecognized key word \"%s\".", keyword.chars());
            return;
        }
    }
    if (next == ZtEntryResult::Malformed)
        return;   // a malformed entry
    if (texture.name.isNull())
        ZtError("No NAME specified in TEXTURE section.");
}

void ZaMDReadInclude(ZaMDInclude& include, std::istream& in)
{
    // All three fields are reset first, so a record used before carries nothing over, and a null
    // fileName at the end means that FILE_NAME was missing.
    include.fileName = ZtStr();
    include.bodyIdOffset = 0;
    include.bodyNameSuffix = "";
    ZtStr keyword, value;
    bool isLine = false;
    ZtEntryResult next;
    while ((next = ZtNextEntry(in, keyword, value, isLine)) == ZtEntryResult::Entry) {
        if (keyword.compareNoCase("FILE_NAME") == 0) {
            // ZtExpandPathVars returns the path and no success flag, so a mark set before the call
            // is used to notice an expansion that failed.
            ZtStatusMark expansion;
            include.fileName = ZtExpandPathVars(value);
            if (expansion.failed())
                return;
        } else if (keyword.compareNoCase("BODY_ID_OFFSET") == 0) {
            ZtStr text(value);
            int offset = 0;
            if (!text.readInt(&offset, ZtGlobalStatus())) {
                ZtError("Invalid value for %s.", keyword.chars());
                return;
            }
            include.bodyIdOffset = offset;
        } else if (keyword.compareNoCase("BODY_NAME_SUFFIX") == 0) {
            // Taken as it stands, in one-line or block form, and without a test for blanks.
            include.bodyNameSuffix = value;
        } else {
            ZtError("Unrecognized key word \"%s\".", keyword.chars());
            return;
        }
    }
    if (next == ZtEntryResult::Malformed)
        return;   // a malformed entry
    // Only FILE_NAME is required. Its path has had variables expanded but, unlike texture paths,
    // is not joined to a directory here, and the file is not opened.
    if (include.fileName.isNull())
        ZtError("No FILE_NAME specified.");
}
