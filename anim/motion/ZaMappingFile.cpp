// The mapping file: title and version lines, the number of system variables, the
// body-map records, then keyword sections (MATERIAL_TEXTURE_INDEX_MAPS, BLEND_EFFECT_MAP,
// INCLUDE) up to the entry "END:" or the end of the input.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ZaMapping.h"
#include "ZtCharClass.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtLoadNesting.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtSystemEnv.h"
#include "ZtTaggedBlock.h"

namespace {

// Both header readers compare only as many characters as this title has, so text after it on the
// first line is accepted. Changing the wording makes existing files unreadable.
const char* const MappingTitle = "Zel Graphic Mapping File";
const float MappingVersion = 1.0f;
// The longest title line accepted, without its line end. The stream reader and the stdio reader
// size their buffers differently around this number, but both refuse a line of 81 characters.
const int HeaderLineLimit = 80;

// ---------------------------------------------------------------- files being loaded

// The mapping files being loaded, outermost first (ancestors only: a file included twice
// through different parents is no cycle), and the bounds of one top-level load.
ZtLoadNesting& loadingMappings()
{
    // One object for the whole process, built on first use. load and processIncludes must both go
    // through it: the chain of ancestors that reveals a cycle is built up across their mutual
    // calls, so a second instance would not see the files entered by the first.
    static ZtLoadNesting mappings("Mapping file \"%s\" includes itself.",
                                  "Mapping file \"%s\" nests its includes too deeply (more than 100 levels).",
                                  "Mapping file \"%s\" includes too many mapping files (more than 10000).");
    return mappings;
}

// ---------------------------------------------------------------- texts the file carries

// A '{' followed by nothing but blanks, tabs and maybe a comment reads as a block opening.
bool opensBlock(const char* text)
{
    // Every brace is tried, not just the first: in "{a{" the first is followed by a letter, but
    // the second ends the text, so the answer is true. "a{ # b" also counts as an opening, while
    // "a{b" does not.
    for (const char* brace = std::strchr(text, '{'); brace; brace = std::strchr(brace + 1, '{')) {
        const char* rest = brace + 1;
        while (ZtIsBlankByte(*rest))
            ++rest;
        if (*rest == '\0' || *rest == '#')
            return true;
    }
    return false;
}

// A value written after "KEY: " that reads back as written.
bool isWritableValue(const ZtStr& value)
{
    if (value.isNull())
        return false;
    const char* text = value.chars();
    const int n = value.length();
    if (std::strpbrk(text, "\r\n") || opensBlock(text))
        return false;
    // An empty but non-null value passes this function. The length test comes first because text[n
    // - 1] would lie before the text when n is 0.
    if (n > 0 && (ZtIsLocaleSpace(text[0]) ||
                  ZtIsLocaleSpace(text[n - 1]) || text[n - 1] == '\\'))
        return false;
    return true;
}

// One word at the start of a line inside a block body (a line whose first character is
// '#' is a comment there).
bool isWritableWord(const ZtStr& word)
{
    // Unlike a value, a word may not be empty: readSliders splits its text at white space, so a
    // missing name would make the id be taken for the name.
    if (word.isNull() || word.length() == 0 || word.chars()[0] == '#')
        return false;
    for (const char* p = word.chars(); *p; ++p)
        if (ZtIsLocaleSpace(*p) || *p == '{' || *p == '}')
            return false;
    return true;
}

// Applied both when writing and when reading, so the two sides agree on the limits. Id 0 stands
// for no variable and fails, which means that a slider set to 0 by compactSysVarIds makes the
// mapping unwritable until it gets an id again.
bool isSysVarIdInRange(int id)
{
    return id >= 1 && id <= ZaMaxSysVarId;
}

// The counterpart of the expansion readInclude applies to FILE_NAME. checkWritable tests the
// result of this same function, so write has to use it too, or the name tested would not be the
// name written.
ZtStr writtenFileName(const ZtStr& fileName)
{
    return ZtCollapseEnvVar(fileName, ZtDataDirVariableName(), nullptr);
}

// ---------------------------------------------------------------- reading helpers

// Reads one integer of a section's text. Entry: a number; End: only white space was left;
// Bad: something else.
enum class Number { Entry, End, Bad };

Number readNumber(std::istream& in, int& value)
{
    in >> std::ws;
    // The end is tested after skipping white space and before extracting. Testing after the
    // extraction would lose a last number with nothing behind it, since reading "5" at the very
    // end succeeds and sets the end flag as well.
    if (in.eof())
        return Number::End;
    in >> value;
    return in.fail() ? Number::Bad : Number::Entry;
}

}  // namespace

// ---------------------------------------------------------------- writing

bool ZaMapping::checkWritable() const
{
    // The list can hold two maps of one body, because adoptBodyMap overwrites only the index
    // entry. read refuses a repeated body id, so such a mapping has to be stopped here.
    std::set<int> ids;
    for (ZtList<ZaUnlockedBodyMap*>::ReadRange r(bodyMaps); r.begin != r.end; r.begin.next()) {
        const ZaUnlockedBodyMap* bodyMap = ZtList<ZaUnlockedBodyMap*>::cell(r.begin);
        if (!bodyMap->isWritable()) {
            ZtError("The body map of body %d cannot be written in the mapping file.", bodyMap->bodyId);
            return false;
        }
        if (!ids.insert(bodyMap->bodyId).second) {
            ZtError("The mapping holds more than one body map for body %d.", bodyMap->bodyId);
            return false;
        }
    }
    for (ZtList<ZaMaterialTextureIndexMap>::ReadRange r(materialTextureIndexMaps); r.begin != r.end;
         r.begin.next()) {
        const ZaMaterialTextureIndexMap& m = ZtList<ZaMaterialTextureIndexMap>::cell(r.begin);
        // The same two limits that readMaterialTextureIndexMaps enforces; a change to one side
        // needs the same change on the other.
        if (m.materialId < 1 || !isSysVarIdInRange(m.sysVarId)) {
            ZtError("The material texture index map %d %d cannot be written in the mapping file.",
                    m.materialId, m.sysVarId);
            return false;
        }
    }
    for (const ZaMappingSliderGroup& group : sliderGroups) {
        if (!isWritableValue(group.name)) {
            ZtError("The slider group name \"%s\" cannot be written in the mapping file.", group.name.chars());
            return false;
        }
        for (const ZaMappingSlider& slider : group.sliders) {
            if (!isWritableWord(slider.name) || !isSysVarIdInRange(slider.sysVarId)) {
                ZtError("The slider \"%s\" cannot be written in the mapping file.", slider.name.chars());
                return false;
            }
        }
    }
    for (ZtList<ZaMappingInclude*>::ReadRange r(includes); r.begin != r.end; r.begin.next()) {
        const ZaMappingInclude* include = ZtList<ZaMappingInclude*>::cell(r.begin);
        const ZtStr written = writtenFileName(include->fileName);
        // Two separate conditions: the collapsed name must survive as a line of text, and
        // expanding it must give back the stored name. The second catches a name whose own
        // characters would be taken as a variable reference on reading.
        if (!isWritableValue(written) || !ZtPathReadsBackAs(written, include->fileName)) {
            ZtError("The include file name \"%s\" cannot be written in the mapping file.",
                    include->fileName.chars());
            return false;
        }
    }
    return true;
}

// The order of output is the order read expects: title, version, number of variables, number of
// body maps, the maps, then sections. No "END:" is written, as the end of the input closes the
// file equally well.
void ZaMapping::write(std::ostream& out) const
{
    if (!checkWritable())
        return;
    char version[32];
    // Gives "v1.0". The classic format keeps the decimal point a point whatever locale the program
    // runs in; ZaReadMappingHeader drops the one character before the number.
    ZtClassicFormat(version, sizeof version, "v%.1f\n", MappingVersion);
    out << MappingTitle << '\n' << std::flush;
    out << version;
    out << numSysVars_ << '\n' << std::flush;
    // read loops exactly this many times over the body-map records, so the count must match the
    // number of records written after it.
    out << bodyMaps.count() << '\n' << std::flush;
    for (ZtList<ZaUnlockedBodyMap*>::ReadRange r(bodyMaps); r.begin != r.end; r.begin.next())
        ZtList<ZaUnlockedBodyMap*>::cell(r.begin)->write(out);

    if (materialTextureIndexMaps.count() != 0) {
        out << "MATERIAL_TEXTURE_INDEX_MAPS {\n";
        for (ZtList<ZaMaterialTextureIndexMap>::ReadRange r(materialTextureIndexMaps); r.begin != r.end;
             r.begin.next()) {
            const ZaMaterialTextureIndexMap& m = ZtList<ZaMaterialTextureIndexMap>::cell(r.begin);
            out << "  " << m.materialId << ' ' << m.sysVarId << '\n';
        }
        out << "}\n";
    }
    // One section per group, because readBlendEffectMap stops after a single SLIDERS block.
    // SLIDER_GROUP has to come before SLIDERS for the same reason. Material maps and slider groups
    // both go ahead of the INCLUDE sections, since read refuses them after one.
    for (const ZaMappingSliderGroup& group : sliderGroups) {
        out << "BLEND_EFFECT_MAP {\n"
            << "  SLIDER_GROUP: " << group.name << '\n'
            << "  SLIDERS {\n";
        for (const ZaMappingSlider& slider : group.sliders)
            out << "    " << slider.name << ' ' << slider.sysVarId << '\n';
        out << "  }\n"
            << "}\n";
    }
    for (ZtList<ZaMappingInclude*>::ReadRange r(includes); r.begin != r.end; r.begin.next()) {
        const ZaMappingInclude* include = ZtList<ZaMappingInclude*>::cell(r.begin);
        out << "INCLUDE {\n"
            << "  FILE_NAME: " << writtenFileName(include->fileName) << '\n'
            << "  BODY_ID_OFFSET: " << include->bodyIdOffset << '\n';
        // An omitted offset reads back as -1, the starting value in readInclude. Another negative
        // number, such as -2, is written out and so kept as it is.
        if (include->sysVarIdOffset != -1)
            out << "  SYSTEM_VARIABLE_ID_OFFSET: " << include->sysVarIdOffset << '\n';
        out << "}\n";
    }
    out << std::flush;
}

std::ostream& operator<<(std::ostream& out, const ZaMapping& mapping)
{
    // A refused mapping leaves the stream untouched and sets no failure flag on it, so a caller
    // sees the refusal only on the global status chain.
    mapping.write(out);
    return out;
}

void ZaMapping::save(const char* path) const
{
    // A null path returns without a message; otherwise ZtCheckWritable is handed the global chain
    // for its own.
    if (!path || !ZtCheckWritable(path, ZtGlobalStatus()))
        return;
    // An error already newest, or a mapping the file cannot carry: nothing is written.
    if (ZtLastStatusIsError() || !checkWritable()) {
        ZtError("Unable to write '%s'.", path);
        return;
    }
    // The text goes to the file name handed to the callback, not to path. write repeats
    // checkWritable there, but the earlier call is what keeps a replacement from being started for
    // a mapping that cannot be written.
    const bool saved = ZtReplaceFile(ZtStr(path), [this](const char* file) {
        return ZtWriteCheckedFile(file, [this](std::ostream& out) { write(out); });
    });
    if (!saved)
        ZtError("Unable to write '%s'.", path);
}

// ---------------------------------------------------------------- header

bool ZaReadMappingHeader(std::istream& in)
{
    // 80 characters and the terminating null. getline sets the fail flag when a longer line does
    // not fit, so an overlong first line ends as a read error and not as a wrong title.
    char line[HeaderLineLimit + 1];
    in.getline(line, sizeof line);
    if (in.fail()) {
        ZtError("Error reading file.");
        return false;
    }
    if (std::strncmp(line, MappingTitle, std::strlen(MappingTitle)) != 0) {
        ZtError("Invalid datafile header id.");
        return false;
    }
    // Drops one character, whatever it is, where the file has its "v". For a line "1.0" without
    // the letter, the 1 would be lost, ".0" read as 0, and the version refused.
    in.get();
    float version = 0.0f;
    in >> version;
    if (in.fail()) {
        ZtError("Unable to read datafile version number.");
        return false;
    }
    // Versions from 1.0 up to but not including 2.0 pass, so 1.5 is accepted. The negated form
    // also turns away a value that is not a number, for which both comparisons are false.
    if (!(version >= 1.0f && version < 2.0f)) {
        ZtError("Unsupported datafile version %.2f.  Application uses version %.2f.", version, 1.0);
        return false;
    }
    return true;
}

// Repeats the checks of ZaReadMappingHeader with stdio on a file it opens itself, and reads
// nothing past the version. The two must accept the same headers, so a change to title, limit or
// version range belongs in both.
bool ZaIsMappingFile(const char* path)
{
    // Only a file that is there but no regular file adds its own message.
    ZtStatusChain quiet;
    const int fd = path && ZtCheckReadable(path, quiet) ? ZtOpenRegularFile(path, ZtGlobalStatus()) : -1;
    FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!file) {
        // When fdopen fails, no FILE has taken over the descriptor and it must be closed here.
        // After success, the fclose at the end closes both.
        if (fd >= 0)
            ::close(fd);
        ZtError("Unable to open file '%s'.", path ? path : "");
        return false;
    }
    bool valid = false;
    // Room for 80 characters, the line end and the null. fgets keeps the line end, so a full
    // buffer without one means the line is longer than the limit; a shorter text without one is
    // merely the end of the file.
    char line[HeaderLineLimit + 2];
    float version = 0.0f;
    ZtClassicLocaleScope classic;   // the version's decimal point
    if (!std::fgets(line, sizeof line, file) ||
        (!std::strchr(line, '\n') && std::strlen(line) > static_cast<size_t>(HeaderLineLimit))) {
        ZtError("Unable to read file.");
    } else if (std::strncmp(line, MappingTitle, std::strlen(MappingTitle)) != 0) {
        ZtError("Invalid datafile header id.");
    } else if (std::fscanf(file, "%*c%f", &version) != 1) {
        ZtError("Unable to read datafile version number.");
    } else if (!(version >= 1.0f && version < 2.0f)) {
        ZtError("Unsupported datafile version %.2f.  Application uses version %.2f.", version, 1.0);
    } else {
        valid = true;
    }
    if (!valid) {
        ZtError("Unable to validate datafile header.");
        ZtError("Invalid datafile.");
    }
    std::fclose(file);
    return valid;
}

// ---------------------------------------------------------------- reading

bool ZaMapping::read(std::istream& in, bool withIncludes)
{
    if (in.fail()) {
        ZtError("Unable to open file.");
        return false;
    }
    if (!ZaReadMappingHeader(in)) {
        ZtError("Unable to validate datafile header.");
        ZtError("Invalid datafile.");
        ZtError("Unable to read file.");
        return false;
    }
    // Comes only after the header has been accepted, so a stream that is no mapping file leaves
    // the present contents alone. Failures beyond this point have already cost the old contents.
    clear();

    int declared = 0;
    if (!(in >> declared)) {
        ZtError("Error reading number of variables\n");
        return false;
    }
    numSysVars_ = declared;
    int records = 0;
    if (!(in >> records)) {
        ZtError("Error reading number of bodies\n");
        return false;
    }

    // Needed because adoptBodyMap does not refuse a repeated id: it would enter the later map over
    // the earlier one in the index while both stayed in the list.
    std::set<int> seen;
    int lastBodyId = 0;
    for (int i = 0; i < records; ++i) {
        std::unique_ptr<ZaUnlockedBodyMap> bodyMap(ZaReadBodyMap(in));
        if (!bodyMap) {
            clear();
            ZtError("Unable to read Body Map.  Last successfully read body map was for body %d.", lastBodyId);
            ZtError("Unable to read file.");
            return false;
        }
        if (!seen.insert(bodyMap->bodyId).second) {
            ZtError("The mapping for body %d is specified multiple times.", bodyMap->bodyId);
            return false;
        }
        // Noted before ownership passes on, since adoptBodyMap deletes a map whose body id it
        // refuses. The number stays 0 in the error message when the very first record cannot be
        // read.
        lastBodyId = bodyMap->bodyId;
        if (!adoptBodyMap(bodyMap.release()))
            return false;
    }

    bool includeRead = false;
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        // The end of the input and a malformed entry both leave the loop here; the status check
        // behind the loop tells them apart.
        if (ZtNextEntry(in, tag, value, isValue) != ZtEntryResult::Entry)
            break;
        const bool materials = tag == "MATERIAL_TEXTURE_INDEX_MAPS";
        const bool blend = tag == "BLEND_EFFECT_MAP";
        if ((materials || blend) && includeRead) {
            ZtError("%s must be specified before IMPORT.", tag.chars());
            return false;
        }
        // After each section an error newest (an older one too) stops the reading.
        ZtISStream text(value.chars());
        if (materials) {
            readMaterialTextureIndexMaps(text);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read material texture index maps.");
                return false;
            }
        } else if (blend) {
            readBlendEffectMap(text);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to blend effect map.");
                return false;
            }
        } else if (tag == "INCLUDE") {
            readInclude(text);
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read include.");
                return false;
            }
            includeRead = true;
        } else if (tag == "END") {
            break;
        } else {
            ZtError(ZtStr("Invalid tag '") + tag + "' in mapping file.");
            break;
        }
    }

    if (ZtLastStatusIsError()) {
        ZtError("Unable to read file.");
        return false;
    }
    // The declared number serves only for the warning; the largest id in use replaces it. With 12
    // declared and 10 the largest id, the mapping ends up with 10. This must precede the includes,
    // as one with a negative offset is numbered after this mapping's own variables.
    const int used = updateNumSysVars();
    if (used != declared)
        ZtWarning("Mapping file specifies %d variables, but actually uses %d variables.", declared, used);
    if (withIncludes)
        processIncludes();
    return !ZtLastStatusIsError();
}

void ZaMapping::readMaterialTextureIndexMaps(std::istream& in)
{
    for (;;) {
        int materialId = 0;
        int sysVarId = 0;
        const Number first = readNumber(in, materialId);
        if (first == Number::End)
            return;
        // End counts as an error for the second number, since a material id without its variable
        // id is half an entry. Entries appended before a bad one stay in the list.
        if (first == Number::Bad || readNumber(in, sysVarId) != Number::Entry) {
            ZtError("Invalid material texture index map entry.");
            return;
        }
        if (materialId < 1) {
            ZtError("Invalid material id '%d' specified.", materialId);
            return;
        }
        if (!isSysVarIdInRange(sysVarId)) {
            ZtError("Invalid sysvar id '%d' specified.", sysVarId);
            return;
        }
        ZaMaterialTextureIndexMap map;
        map.materialId = materialId;
        map.sysVarId = sysVarId;
        materialTextureIndexMaps.append(map);
    }
}

namespace {

// The SLIDERS text as (name, id) pairs; false after reporting.
bool readSliders(std::istream& in, std::vector<ZaMappingSlider>& sliders)
{
    for (;;) {
        ZaMappingSlider slider;
        in >> std::ws;
        if (in.eof())
            return true;
        if (!(in >> slider.name)) {
            ZtError("Unable to read slider name from SLIDERS section.");
            return false;
        }
        if (!(in >> slider.sysVarId)) {
            ZtError("Unable to read sysvar id from SLIDERS section.");
            return false;
        }
        if (!isSysVarIdInRange(slider.sysVarId)) {
            ZtError("Invalid sysvar id '%d' specified.", slider.sysVarId);
            return false;
        }
        sliders.push_back(slider);
    }
}

}  // namespace

// Handles one group per section. Finding SLIDERS completes the group and returns at once, so the
// name must have been read by then and anything after the block is not looked at.
void ZaMapping::readBlendEffectMap(std::istream& in)
{
    ZtStr groupName;
    bool haveGroup = false;
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        if (ZtNextEntry(in, tag, value, isValue) != ZtEntryResult::Entry)
            return;
        if (tag.compareNoCase("SLIDER_GROUP") == 0) {
            if (!isValue) {
                ZtError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
                return;
            }
            if (std::strpbrk(value.chars(), " \t")) {
                ZtError("Slider group names cannot contain spaces.");
                ZtError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
            }
            groupName = value;
            haveGroup = true;
        } else if (tag.compareNoCase("SLIDERS") == 0) {
            ZtISStream text(value.chars());
            ZaMappingSliderGroup group;
            if (!readSliders(text, group.sliders))
                return;
            std::set<ZtStr> names;
            for (const ZaMappingSlider& slider : group.sliders)
                names.insert(slider.name);
            // The set holds each name once, so a smaller set means a repeat. For smile, blink,
            // smile it has 2 names against 3 sliders; sorted as blink, smile, smile, the equal
            // neighbours show up at i = 2. Only names are compared, so a repeat with the same id
            // is refused too.
            if (names.size() != group.sliders.size()) {
                // The first name, in sorted order, that occurs twice.
                std::vector<ZtStr> sorted;
                for (const ZaMappingSlider& slider : group.sliders)
                    sorted.push_back(slider.name);
                std::sort(sorted.begin(), sorted.end());
                for (size_t i = 1; i < sorted.size(); ++i) {
                    if (sorted[i] == sorted[i - 1]) {
                        ZtError(ZtStr("Slider ") + sorted[i] + " appears multiple times with different mappings.");
                        return;
                    }
                }
            }
            if (!haveGroup) {
                ZtError("No SLIDER_GROUP specified in BLEND_EFFECT_MAP section.");
                return;
            }
            group.name = groupName;
            sliderGroups.push_back(group);
            return;
        } else {
            ZtError(ZtStr("Unrecognized key word \"") + tag + "\" in BLEND_EFFECT_MAP section.");
            return;
        }
    }
}

// Collects the keys in whatever order they come, a later one replacing an earlier one, and adds
// the entry only once the whole block has been read. An error on the way leaves the list of
// includes unchanged.
void ZaMapping::readInclude(std::istream& in)
{
    ZtStr fileName;
    int bodyIdOffset = 0;
    int sysVarIdOffset = -1;
    for (;;) {
        ZtStr tag;
        ZtStr value;
        bool isValue = false;
        const ZtEntryResult result = ZtNextEntry(in, tag, value, isValue);
        if (result == ZtEntryResult::Malformed)
            return;
        if (result == ZtEntryResult::End)
            break;
        if (tag.compareNoCase("FILE_NAME") == 0) {
            fileName = ZtExpandPathVars(value.isNull() ? ZtStr("") : value);
        } else if (tag.compareNoCase("BODY_ID_OFFSET") == 0 ||
                   tag.compareNoCase("SYSTEM_VARIABLE_ID_OFFSET") == 0) {
            ZtStr text = value.isNull() ? ZtStr("") : value;
            int number = 0;
            if (!text.readInt(&number)) {
                ZtError("Invalid value for %s.", tag.chars());
                return;
            }
            (tag.compareNoCase("BODY_ID_OFFSET") == 0 ? bodyIdOffset : sysVarIdOffset) = number;
        } else {
            ZtError(ZtStr("Unrecognized key word \"") + tag + "\".");
            return;
        }
    }
    // Still null when no FILE_NAME key was seen; the two offsets have usable defaults, the name
    // has none.
    if (fileName.isNull()) {
        ZtError("No FILE_NAME specified.");
        return;
    }
    addInclude(fileName, bodyIdOffset, sysVarIdOffset);
}

// Also the recursive step for included files: processIncludes calls it on a fresh mapping, and
// read calls processIncludes again. The result of read is not used, as the status chain carries
// the same answer.
bool ZaMapping::load(const ZtStr& path, bool withIncludes)
{
    ZtCompIFStream in;
    in.open(path.chars(), ZtGlobalStatus());
    // An error newest after opening, the stream's own or one left before the call.
    if (ZtLastStatusIsError())
        return false;
    if (!in.is_open() || in.fail()) {
        ZtError("Unable to open file '%s'.", path.chars());
        return false;
    }
    {
        // A top-level load; an included file was entered by processIncludes.
        const auto topLevel = loadingMappings().enterTopLevel(path, ZtGlobalStatus());
        read(in, withIncludes);
    }
    in.close();
    if (ZtLastStatusIsError()) {
        ZtError("Unable to read file '%s'.", path.chars());
        return false;
    }
    return true;
}

bool ZaMapping::processIncludes()
{
    // With nothing to include the answer is true even if an older error is newest on the chain.
    if (includes.count() == 0)
        return true;
    // Loading and merging are separate passes, so a file that fails to load leaves this mapping's
    // body maps as they were. loaded[i] belongs to entries[i]; the entries are borrowed from
    // includes, which has to stay unchanged until the last merge.
    std::vector<std::unique_ptr<ZaMapping>> loaded;
    std::vector<const ZaMappingInclude*> entries;
    for (ZtList<ZaMappingInclude*>::ReadRange r(includes); r.begin != r.end; r.begin.next())
        entries.push_back(ZtList<ZaMappingInclude*>::cell(r.begin));

    // Processing on its own (the mapping was read without it) starts a top-level load.
    const auto topLevel = loadingMappings().enterTopLevel(ZtStr(), ZtGlobalStatus());
    for (const ZaMappingInclude* include : entries) {
        std::unique_ptr<ZaMapping> sub(new ZaMapping);
        // Lasts for one pass of the loop, so the file counts as an ancestor only while it and its
        // own includes load. Including B twice in a row is therefore fine, while A including B
        // including A is refused. When entry is refused, load is skipped and the status check
        // below ends the call.
        ZtLoadNesting::Scope scope(loadingMappings(), include->fileName, ZtGlobalStatus());
        if (scope.entered())
            sub->load(include->fileName, true);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to include sub-mapping.");
            return false;
        }
        loaded.push_back(std::move(sub));
    }
    for (size_t i = 0; i < loaded.size(); ++i) {
        // Merged in file order, which matters for entries with a negative offset. If this mapping
        // has 10 variables and the first include uses 1 to 4, they become 11 to 14, and the next
        // such include starts at 15.
        merge(*loaded[i], entries[i]->bodyIdOffset, entries[i]->sysVarIdOffset);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to include sub-mapping.");
            return false;
        }
    }
    // Frees the entries that the local pointers refer to, so it can only come after the merges. It
    // also keeps a second call from merging the same files again.
    clearIncludes();
    // The number is the largest id, not a count of ids in use: variables 1 to 3 merged with an
    // offset of 100 become 101 to 103, and the number becomes at least 103.
    updateNumSysVars();
    return true;
}
