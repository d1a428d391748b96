// Writing the "Zel Animation File" and saving it through the checked replacing save.
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "ZaAnimData.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtFrameRate.h"
#include "ZtNameIndex.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"
#include "ZtTaggedBlock.h"
#include "ZtTaggedBlockWriter.h"

namespace {

const char kTitle[] = "Zel Animation File";
const float kVersion = 1.0f;

std::ostream& indent(std::ostream& out, int level)
{
    for (int i = 0; i < level; ++i)
        out << "  ";
    return out;
}

// False, after the message, when the stream has failed.
bool checked(std::ostream& out, const char* message)
{
    if (!out.fail())
        return true;
    ZtError("%s", message);
    return false;
}

bool isSet(const ZtPath& p)
{
    return !p.path().isNull();
}

// A source path whose entry the reader ignores when empty is written only with a text.
bool hasText(const ZtPath& p)
{
    return p.path().length() > 0;
}

// tag, ": " and the value at the level; a value's lines are joined by a backslash and a
// line feed, a final backslash gets a blank so that it does not join the next line.
void writeEntry(std::ostream& out, int level, const char* tag, const ZtStr& value)
{
    ZtTaggedBlockWriter writer(out, level);
    if (value.length() > 0 && value.chars()[value.length() - 1] == '\\')
        writer.writeEntry(tag, (value + " ").chars());
    else
        writer.writeEntry(tag, value.chars());
}

ZtStr writtenPath(const ZtStr& path)
{
    ZtStr written = path;
    written.collapseEnvVar(ZtDataDirVariableName());
    return written;
}

// The entry of a path; false after the message when the stream failed.
bool writePathEntry(std::ostream& out, int level, const char* tag, const ZtPath& p, const char* message)
{
    writeEntry(out, level, tag, writtenPath(p.path()));
    return message ? checked(out, message) : true;
}

bool isDefaultStream(const ZtTimecodeStream& s)
{
    return s.name == "master" && s.bodies.count() == 0 && s.rate == 30.0f && s.dropFrame == 0;
}

bool writeSkinUnits(std::ostream& out, int level, int units)
{
    if (units < SkeletonUnits || units > Inches)
        return true;   // a code without a name is not written
    indent(out, level) << "SKIN_UNITS: ";
    ZaWriteUnitsName(out, units);
    return checked(out, "Unable to write SKIN_UNITS entry.");
}

void writeNameFilterPair(std::ostream& out, int level, const char* replaceTag, const ZtStr& replace,
                         const char* withTag, const ZtStr& with)
{
    if (replace.length() == 0 && with.length() == 0)
        return;
    indent(out, level) << replaceTag << ": ";
    ZtWriteQuoted(out, replace.chars());
    out << '\n';
    indent(out, level) << withTag << ": ";
    ZtWriteQuoted(out, with.chars());
    out << '\n';
}

void writeAdditionalSkins(std::ostream& out, int d, const ZtDArray<ZaASFSkin>& skins)
{
    indent(out, d) << "ADDITIONAL_SKINS {\n";
    for (int i = 0; i < skins.count(); ++i) {
        const ZaASFSkin& s = skins[i];
        indent(out, d + 1) << "SKIN {\n";
        writePathEntry(out, d + 2, "PATH", s.path, nullptr);
        writeEntry(out, d + 2, "NAME", s.name);
        writeEntry(out, d + 2, "LINK", s.link);
        indent(out, d + 2) << "UNITS {\n";
        const ZtStr unitName = s.units.lengthUnitName();
        if (!unitName.isNull())
            indent(out, d + 3) << "TYPE: " << unitName << '\n';
        indent(out, d + 3) << "OPERATION: " << (s.units.multiply ? "MULTIPLY_BY" : "DIVIDE_BY") << '\n';
        indent(out, d + 3) << "FACTOR: " << s.units.factor << '\n';
        indent(out, d + 2) << "}\n";
        if (s.prefixFrom.length() || s.prefixTo.length() || s.suffixFrom.length() || s.suffixTo.length()) {
            indent(out, d + 2) << "NAME_FILTER {\n";
            writeNameFilterPair(out, d + 3, "REPLACE_PREFIX", s.prefixFrom, "WITH_PREFIX", s.prefixTo);
            writeNameFilterPair(out, d + 3, "REPLACE_SUFFIX", s.suffixFrom, "WITH_SUFFIX", s.suffixTo);
            indent(out, d + 2) << "}\n";
        }
        indent(out, d + 1) << "}\n";
    }
    indent(out, d) << "}\n";
}

void writeStream(std::ostream& out, int d, const ZtTimecodeStream& s)
{
    indent(out, d) << "TIMECODE_STREAM {\n";
    writeEntry(out, d + 1, "NAME", s.name);
    if (s.bodies.count() > 0) {
        indent(out, d + 1) << "BODIES {\n";
        for (int i = 0; i < s.bodies.count(); ++i)
            indent(out, d + 2) << s.bodies[i].chars() << '\n';
        indent(out, d + 1) << "}\n";
    }
    indent(out, d + 1) << "FRAMES_PER_SECOND: ";
    if (s.rate == 0.0f)
        out << "unknown";
    else
        out << s.rate;
    out << '\n';
    indent(out, d + 1) << "DROP_FRAME: "
                       << (s.dropFrame == -1 ? "unknown" : (s.dropFrame == 1 ? "true" : "false")) << '\n';
    indent(out, d) << "}\n";
}

// False, after the message, when the value would not read back from its place (an entry
// line unless said otherwise).
bool carried(const char* what, const ZtStr& value, ZtValuePlace place = ZtValuePlace::EntryLine)
{
    bool ok = ZtLineCarriesValue(value, place);
    if (ok && place == ZtValuePlace::EntryLine && value.length() > 0) {
        // Empty lines inside the value would be lost when its lines are joined.
        ok = !value.find("\n\n") && value.chars()[0] != '\n' && value.chars()[value.length() - 1] != '\n';
    }
    if (!ok)
        ZtError(ZtStr("The value of ") + what + " cannot be written: \"" + ZtMessageQuote(value) + "\".");
    return ok;
}

bool carriedPath(const char* what, const ZtPath& p)
{
    return isSet(p) ? carried(what, writtenPath(p.path())) : true;
}

// The entries whose reading drops a compression ending: a path that still ends in one
// would lose it on reading.
bool carriedSourcePath(const char* what, const ZtPath& p)
{
    if (!carriedPath(what, p))
        return false;
    if (!isSet(p))
        return true;
    ZtStr suffix;
    ZtStripCompressionSuffix(p.path().chars(), &suffix);
    if (suffix.isNull())
        return true;
    ZtError(ZtStr("The value of ") + what + " cannot be written: \"" + ZtMessageQuote(writtenPath(p.path())) + "\".");
    return false;
}

// The NOTES block at level d: the text unchanged, a line feed added when it has none at its
// end, and the closing brace at the start of a line.
void writeNotes(std::ostream& out, int d, const ZtStr& notes)
{
    indent(out, d) << "NOTES {\n" << notes;
    if (notes.length() == 0 || notes.chars()[notes.length() - 1] != '\n')
        out << '\n';
    out << "}\n";
}

// The NOTES block as written reads back to the text written and nothing else (the reader
// removes blanks at line starts, empties comment lines, drops carriage returns and keeps
// only the brace of a nested block's closing line).
bool notesReadBack(const ZtStr& notes)
{
    std::ostringstream out;
    writeNotes(out, 0, notes);
    const std::string written = out.str();
    const size_t head = std::strlen("NOTES {\n");
    const std::string text = written.substr(head, written.size() - head - std::strlen("}\n"));
    std::istringstream in(written);
    ZtStatusChain trial;   // the trial's messages are not the save's
    ZtStr tag, value;
    bool isValue = false;
    if (ZtNextEntry(in, tag, value, isValue, trial) != ZtEntryResult::Entry || isValue || tag != "NOTES" ||
        std::string(value.chars(), static_cast<size_t>(value.length())) != text)
        return false;
    return ZtNextEntry(in, tag, value, isValue, trial) == ZtEntryResult::End;
}

// Notes are written as a block: their lines must not end the block early or leave one open,
// and the block must give the text back unchanged.
bool carriedNotes(const ZtStr& notes)
{
    int depth = 0;
    bool ok = !std::memchr(notes.chars(), '\r', static_cast<size_t>(notes.length()));
    ZtDArray<ZtStr> lines = notes.lines();
    for (int i = 0; ok && i < lines.count(); ++i) {
        ZtStr line = lines[i];
        line.stripLeadingSpace();
        line.stripTrailingSpace();
        if (line.length() > 0 && line.chars()[line.length() - 1] == '\\')
            ok = false;   // it would join the next line
        else if (line.length() > 0 && line.chars()[0] == '}')
            ok = --depth >= 0;
        else if (line.length() > 0 && line.chars()[line.length() - 1] == '{')
            ++depth;
    }
    ok = ok && depth == 0 && notesReadBack(notes);
    if (!ok)
        ZtError(ZtStr("The value of NOTES cannot be written: \"") + ZtMessageQuote(notes) + "\".");
    return ok;
}

// A quoted text stays on its line.
bool carriedQuoted(const char* what, const ZtStr& text)
{
    const size_t n = static_cast<size_t>(text.length());
    if (!std::memchr(text.chars(), '\n', n) && !std::memchr(text.chars(), '\r', n))
        return true;
    ZtError(ZtStr("The value of ") + what + " cannot be written: \"" + ZtMessageQuote(text) + "\".");
    return false;
}

// A user-data tree reads back when every name is one word without ':', '{' or '.', every
// value reads back from its entry line and no block below the top is empty (the tree's
// reader drops it). At the top, where entries are read as entries of the description, no
// name is a keyword, and no value entry's name is an occurrence or follows an entry of its
// name (a value line there replaces the first of its name).
bool carriedUserData(const ZtTaggedBlock& node, bool top)
{
    static const char* const keywords[] = {
        "PARENT_BODY", "MODEL", "MAPPING", "MOTION", "SCALING", "FRAME_RATE", "EMGMAP", "EMGDATA", "NOTES",
        "ASF", "AMC", "SKIN_UNITS", "ADDITIONAL_SKINS", "ENABLED_SKINS", "REPLACE_TRANSFORMS_WITH_AMC_VALUES",
        "REPLACE_FRAME_OFFSET_WITH_AMC_VALUE", "HTR", "BVH", "LINEAR_UNITS", "SKIN", "AUDIO",
        "TIMECODE_STREAM", "ANIMATION"};
    ZtNameIndex<bool> earlier;   // the names of the children before this one, at the top
    for (int i = 0; i < node.childCount(); ++i) {
        const ZtTaggedBlock& child = *node.child(i);
        const ZtStr& name = child.name();
        bool ok = ZtLineCarriesValue(name, ZtValuePlace::ListWord) && !name.find('.') && !name.find(':') &&
                  !name.find('{');
        for (int k = 0; ok && top && k < static_cast<int>(sizeof keywords / sizeof *keywords); ++k)
            ok = name != keywords[k];
        if (ok && !top)
            ok = !child.value().isNull() || child.childCount() > 0;   // an empty block is dropped
        if (ok && top && !child.value().isNull()) {
            int occurrence = 0;
            ok = ZtTaggedPathComponent(name, &occurrence) == name && occurrence == 0 && !earlier.find(name);
        }
        if (top)
            earlier.set(name, true);
        if (ok && !child.value().isNull())
            ok = carried(name.chars(), child.value());
        else if (ok)
            ok = carriedUserData(child, false);
        else
            ZtError(ZtStr("The user data entry \"") + ZtMessageQuote(name) + "\" cannot be written.");
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

bool ZaAnimData::checkWritableTexts() const
{
    if (!carriedUserData(userData, true))
        return false;
    if (!parentBody.isNull() && !carried("PARENT_BODY", parentBody))
        return false;
    if (kind == KindOwnFiles) {
        if (!carriedSourcePath("MODEL", model) || !carriedPath("MAPPING", mapping) ||
            !carriedSourcePath("MOTION", motion) ||
            !carriedPath("SCALING", scaling) || !carriedPath("EMGMAP", emgMap) || !carriedPath("EMGDATA", emgData))
            return false;
        if (!notes.isNull() && !carriedNotes(notes))
            return false;
    } else if (kind == KindASF) {
        if (!carriedPath("ASF", asf) || !carriedSourcePath("AMC", amc))
            return false;
        for (int i = 0; i < additionalSkins.count(); ++i) {
            const ZaASFSkin& s = additionalSkins[i];
            if (!carriedPath("PATH", s.path) || !carried("NAME", s.name) || !carried("LINK", s.link) ||
                !carriedQuoted("REPLACE_PREFIX", s.prefixFrom) || !carriedQuoted("WITH_PREFIX", s.prefixTo) ||
                !carriedQuoted("REPLACE_SUFFIX", s.suffixFrom) || !carriedQuoted("WITH_SUFFIX", s.suffixTo))
                return false;
        }
    } else if (kind == KindHTR || kind == KindBVH) {
        if (!carriedPath(kind == KindHTR ? "HTR" : "BVH", kind == KindHTR ? htr : bvh) || !carriedSourcePath("SKIN", skin))
            return false;
    }
    // The audio block is read line by line: its file name takes one line.
    if (!carriedPath("FILENAME", audioFile) || (isSet(audioFile) && !carriedQuoted("FILENAME", audioFile.path())))
        return false;
    for (int i = 0; i < timecodeStreams.count(); ++i) {
        const ZtTimecodeStream& s = timecodeStreams[i];
        if (isDefaultStream(s))
            continue;
        if (!carried("NAME", s.name))
            return false;
        for (int b = 0; b < s.bodies.count(); ++b)
            if (!carried("BODIES", s.bodies[b], ZtValuePlace::ListWord))
                return false;
    }
    ZtList<ZaAnimData*>::ReadRange r(subAnimations);
    for (; r.begin != r.end; r.begin.next()) {
        const ZaAnimData* sub = ZtList<ZaAnimData*>::cell(r.begin);
        if (sub->path.isNull() ? !sub->checkWritableTexts() : !carried("ANIMATION", writtenPath(sub->path)))
            return false;
    }
    return true;
}

void ZaWriteUnitsName(std::ostream& out, int units)
{
    static const char* const names[] = {"SkeletonUnits", "Centimeters", "Inches"};
    if (units >= SkeletonUnits && units <= Inches)
        out << names[units] << '\n';
}

void ZaAnimData::writePath(std::ostream& out, const ZtStr& p)
{
    out << writtenPath(p).chars();   // a null text would fail the stream
}

void ZaAnimData::write(std::ostream& out) const
{
    ZtWriteDataFileHeader(out, kTitle, kVersion);
    if (!checked(out, "Unable to write header version."))
        return;
    writeBody(out, 0);
}

void ZaAnimData::writeBody(std::ostream& out, int d) const
{
    if (!parentBody.isNull())
        writeEntry(out, d, "PARENT_BODY", parentBody);

    if (kind == KindOwnFiles) {
        if (hasText(model) && !writePathEntry(out, d, "MODEL", model, "Unable to write model."))
            return;
        if (hasText(mapping) && !writePathEntry(out, d, "MAPPING", mapping, "Unable to write mapping."))
            return;
        if (hasText(motion) && !writePathEntry(out, d, "MOTION", motion, "Unable to write motion."))
            return;
        if (hasText(scaling) && !writePathEntry(out, d, "SCALING", scaling, "Unable to write scaling."))
            return;
        if (frameRateSet)
            indent(out, d) << "FRAME_RATE: " << frameRate << '\n';
        if (isSet(emgMap))
            writePathEntry(out, d, "EMGMAP", emgMap, nullptr);
        if (isSet(emgData))
            writePathEntry(out, d, "EMGDATA", emgData, nullptr);
        if (!notes.isNull())
            writeNotes(out, d, notes);
    } else if (kind == KindASF) {
        if (hasText(asf) && !writePathEntry(out, d, "ASF", asf, "Unable to write ASF entry."))
            return;
        if (hasText(amc) && !writePathEntry(out, d, "AMC", amc, "Unable to write AMC entry."))
            return;
        if (skinUnitsSet && !writeSkinUnits(out, d, skinUnits))
            return;
        if (additionalSkins.count() > 0)
            writeAdditionalSkins(out, d, additionalSkins);
        if (enabledSkinsGiven) {
            indent(out, d) << "ENABLED_SKINS: ";
            for (int i = 0; i < enabledSkins.count(); ++i)
                out << (i ? " " : "") << enabledSkins[i];
            out << '\n';
            if (!checked(out, "Unable to write ENABLED_SKINS entry."))
                return;
        }
    } else if (kind == KindHTR || kind == KindBVH) {
        if (kind == KindHTR && hasText(htr) && !writePathEntry(out, d, "HTR", htr, "Unable to write HTR entry."))
            return;
        if (kind == KindBVH && hasText(bvh)) {
            if (!writePathEntry(out, d, "BVH", bvh, "Unable to write BVH entry."))
                return;
            indent(out, d) << "LINEAR_UNITS: ";
            ZaWriteUnitsName(out, linearUnits);
            if (!checked(out, "Unable to write LINEAR_UNITS entry."))
                return;
        }
        if (hasText(skin) && !writePathEntry(out, d, "SKIN", skin, "Unable to write SKIN entry."))
            return;
        if (skinUnitsSet && !writeSkinUnits(out, d, skinUnits))
            return;
    }

    if (isSet(audioFile)) {
        indent(out, d) << "AUDIO {\n";
        writePathEntry(out, d + 1, "FILENAME", audioFile, nullptr);
        indent(out, d + 1) << "ENABLED: " << (audioEnabled ? "true" : "false") << '\n';
        if (audioTimecodeRate != ZtFrameRate29_97 && audioTimecodeRate >= ZtFrameRate23_976 &&
            audioTimecodeRate <= ZtFrameRate60) {
            ZtStr rateName;
            ZtFrameRateName(rateName, static_cast<ZtFrameRate>(audioTimecodeRate));
            indent(out, d + 1) << "TIMECODE_RATE: " << rateName << '\n';
        }
        indent(out, d) << "}\n";
    }

    for (int i = 0; i < timecodeStreams.count(); ++i)
        if (!isDefaultStream(timecodeStreams[i]))
            writeStream(out, d, timecodeStreams[i]);

    ZtList<ZaAnimData*>::ReadRange r(subAnimations);
    for (; r.begin != r.end; r.begin.next()) {
        const ZaAnimData* sub = ZtList<ZaAnimData*>::cell(r.begin);
        if (sub->path.isNull()) {
            indent(out, d) << "ANIMATION {\n";
            sub->writeBody(out, d + 1);
            indent(out, d) << "}\n";
        } else {
            writeEntry(out, d, "ANIMATION", writtenPath(sub->path));
        }
        if (out.fail())
            return;
    }

    const ZtStr indentation(std::string(static_cast<size_t>(2 * d), ' ').c_str());
    userData.write(out, &indentation);
}

// ---------------------------------------------------------------------------------------
// Saving

namespace {

// Saves data to file; "Unable to create" is the message of a file that cannot be made, in
// the form given. An error already newest stops it before anything is made.
bool saveTo(const ZaAnimData& data, const char* file, const char* createMessage)
{
    if (ZtLastStatusIsError()) {
        ZtError("Unable to save \"%s\".", file);
        return false;
    }
    ZtStatusMark mark;
    if (!data.checkWritableTexts()) {
        ZtError("Unable to save \"%s\".", file);
        return false;
    }
    if (!ZtCheckWritable(file, ZtGlobalStatus())) {
        ZtError(createMessage, file);
        return false;
    }
    bool opened = false;
    bool saved = ZtReplaceFile(ZtStr(file), [&](const char* target) {
        return ZtWriteCheckedFile(target, [&](std::ostream& out) {
            opened = true;
            data.write(out);
        });
    });
    if (!opened) {
        ZtError(createMessage, file);
        return false;
    }
    if (saved && !mark.failed())
        return true;
    if (!mark.failed())
        ZtError("Unable to save \"%s\".", file);
    return false;
}

}  // namespace

void ZaAnimData::save()
{
    if (path.isNull()) {
        ZtError("Unable to save the animation description: it has no path of its own.");
        return;
    }
    const ZtStr file = path;
    if (saveTo(*this, file.chars(), "Unable to create \"%s\"."))
        setModified(false);
}

void ZaAnimData::save(const char* file)
{
    if (saveTo(*this, file ? file : "", "Unable to create '%s'."))
        setModified(false);
}
