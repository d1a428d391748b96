// Writing the "Zel Animation File" and saving it through the checked replacing save.
#include <ostream>
#include <string>

#include "ZaAnimData.h"
#include "ZtDataFileHeader.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtFrameRate.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"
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

// tag, the written path, a line feed; false after the message when the stream failed.
bool writePathEntry(std::ostream& out, int level, const char* tag, const ZtPath& p, const char* message)
{
    indent(out, level) << tag << ": ";
    ZaAnimData::writePath(out, p.path());
    out << '\n';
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
        indent(out, d + 2) << "PATH: ";
        ZaAnimData::writePath(out, s.path.path());
        out << '\n';
        indent(out, d + 2) << "NAME: " << s.name.chars() << '\n';
        indent(out, d + 2) << "LINK: " << s.link.chars() << '\n';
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
    indent(out, d + 1) << "NAME: " << s.name.chars() << '\n';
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

}  // namespace

void ZaWriteUnitsName(std::ostream& out, int units)
{
    static const char* const names[] = {"SkeletonUnits", "Centimeters", "Inches"};
    if (units >= SkeletonUnits && units <= Inches)
        out << names[units] << '\n';
}

void ZaAnimData::writePath(std::ostream& out, const ZtStr& p)
{
    ZtStr written = p;
    written.collapseEnvVar(ZtDataDirVariableName());
    out << written.chars();   // a null text would fail the stream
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
        indent(out, d) << "PARENT_BODY: " << parentBody << '\n';

    if (kind == KindOwnFiles) {
        if (isSet(model) && !writePathEntry(out, d, "MODEL", model, "Unable to write model."))
            return;
        if (isSet(mapping) && !writePathEntry(out, d, "MAPPING", mapping, "Unable to write mapping."))
            return;
        if (isSet(motion) && !writePathEntry(out, d, "MOTION", motion, "Unable to write motion."))
            return;
        if (isSet(scaling) && !writePathEntry(out, d, "SCALING", scaling, "Unable to write scaling."))
            return;
        if (frameRateSet)
            indent(out, d) << "FRAME_RATE: " << frameRate << '\n';
        if (isSet(emgMap))
            writePathEntry(out, d, "EMGMAP", emgMap, nullptr);
        if (isSet(emgData))
            writePathEntry(out, d, "EMGDATA", emgData, nullptr);
        if (!notes.isNull()) {
            // Block text ends with its line feed; one is added only when it is missing.
            indent(out, d) << "NOTES {\n" << notes;
            if (notes.length() == 0 || notes.chars()[notes.length() - 1] != '\n')
                out << '\n';
            out << "}\n";
        }
    } else if (kind == KindASF) {
        if (isSet(asf) && !writePathEntry(out, d, "ASF", asf, "Unable to write ASF entry."))
            return;
        if (isSet(amc) && !writePathEntry(out, d, "AMC", amc, "Unable to write AMC entry."))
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
        if (kind == KindHTR && isSet(htr) && !writePathEntry(out, d, "HTR", htr, "Unable to write HTR entry."))
            return;
        if (kind == KindBVH && isSet(bvh)) {
            if (!writePathEntry(out, d, "BVH", bvh, "Unable to write BVH entry."))
                return;
            indent(out, d) << "LINEAR_UNITS: ";
            ZaWriteUnitsName(out, linearUnits);
            if (!checked(out, "Unable to write LINEAR_UNITS entry."))
                return;
        }
        if (isSet(skin) && !writePathEntry(out, d, "SKIN", skin, "Unable to write SKIN entry."))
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
            indent(out, d) << "ANIMATION: ";
            writePath(out, sub->path);
            out << '\n';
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

// Saves data to file judged by this save's own messages; "Unable to create" is the
// message of a file that cannot be made, in the form given.
bool saveTo(const ZaAnimData& data, const char* file, const char* createMessage)
{
    ZtStatusMark mark;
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
    ZtOwnMessages scope;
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
    ZtOwnMessages scope;
    if (saveTo(*this, file ? file : "", "Unable to create '%s'."))
        setModified(false);
}
