// Writing motion-capture sample files: the header part in its fixed order, the embedded
// reference skeleton, the constants, the samples, and the checked save by path.
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaASFText.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"
#include "ZtStreamTokenizer.h"
#include "ZtSystemEnv.h"

namespace {

// A '#' or a line break inside a text would end it early on reading, so callers refuse such a text
// instead of writing it.
bool holdsHashOrLineBreak(const std::string& s)
{
    return s.find_first_of("#\n\r") != std::string::npos;
}

// A null string holds neither character, so a string constant without a text passes this test.
bool holdsHashOrLineBreak(const ZtStr& s)
{
    return !s.isNull() && holdsHashOrLineBreak(std::string(s.chars(), static_cast<size_t>(s.length())));
}

// The constant as a message names it: its name, and its node when it has one.
ZtStr constantLabel(const ZaAMCConstant& c)
{
    // A null name is shown as an empty pair of quotes, so the message still has a place for it: a
    // null name on node hips gives "" of "hips".
    ZtStr label = ZtStr("\"") + ZtMessageQuote(c.name.isNull() ? ZtStr("") : c.name) + "\"";
    if (!c.node.isNull())
        label = label + " of \"" + ZtMessageQuote(c.node) + "\"";
    return label;
}

// Whether the section reader takes name back as the first token of a constant line.
bool nameReadsBack(const ZtStr& name)
{
    // Tests the name by reading it: a sample constant line goes through the tokenizer, and the
    // first token must equal the name. The limit of 80 matches the token buffer below, which has
    // 81 bytes to leave room for the closing zero.
    if (name.isNull() || name.length() == 0 || name.length() > 80)
        return false;
    // The name stands as in a real line, indented by two blanks and followed by a value, so the
    // tokenizer has to find its end by itself.
    std::istringstream in(std::string("  ") + name.chars() + " 0\n");
    ZtStreamTokenizer tokenizer(in);
    tokenizer.inKeyword = true;
    tokenizer.noLineNumbers = true;
    char token[81];
    tokenizer.nextTokenSkippingNewlines(token, sizeof token);
    // A name that the tokenizer splits or shortens comes back different, and so fails here.
    return name == token;
}

// Whether a node name reads back as one word after the value.
bool nodeReadsBack(const ZtStr& node)
{
    // A null node means the constant has none and passes, while a set but empty node is refused,
    // since no word would stand in its place. The characters searched for would split the word or
    // end the line's data.
    return node.isNull() ||
           (node.length() > 0 && node.length() <= 255 &&
            std::string(node.chars()).find_first_of(" \t\n\r(),#") == std::string::npos);
}

// Stops at the first constant that fails, so one call reports at most one constant. Nothing has
// been written by then, because the header runs this check ahead of its output.
bool constantsWritable(const ZaAMCConstantList& list, const char* section, ZtStatusChain& status)
{
    const bool override = std::string(section) == "const-override";
    for (const ZaAMCConstant* c : list) {
        // nameReadsBack comes first because it also turns away null names, so the '.' test runs on
        // a name that exists. That second test applies to the const-override section alone.
        if (!nameReadsBack(c->name) || (override && c->name.find('.'))) {
            status.error(ZtStr("Unable to write the :") + section + " constant " + constantLabel(*c) +
                         ": its name would not read back.");
            return false;
        }
        if (!nodeReadsBack(c->node)) {
            status.error(ZtStr("Unable to write the :") + section + " constant " + constantLabel(*c) +
                         ": its node name would not read back.");
            return false;
        }
        // The type test must stay in front of the cast, which is valid just for a string constant;
        // the float test below follows the same pattern.
        if (c->isString() && holdsHashOrLineBreak(static_cast<const ZaAMCStrConstant*>(c)->value)) {
            status.error(ZtStr("Unable to write the :") + section + " constant " + constantLabel(*c) +
                         ": its text holds a '#' or a line break, which would not read back.");
            return false;
        }
        if (c->isFloat() && !std::isfinite(static_cast<const ZaAMCFloatConstant*>(c)->value)) {
            status.error(ZtStr("Unable to write the :") + section + " constant " + constantLabel(*c) +
                         ": its value is not a finite number.");
            return false;
        }
    }
    return true;
}

void writeUnitLines(std::ostream& out, const ZaASFUnits& mass, const ZaASFUnits& length,
                    const ZaASFUnits& angle)
{
    // Unit 0 stands for a unit not given. With all three at 0 the keyword is left out too; with
    // the length alone given, the section is :units and one line.
    if (mass.unit == 0 && length.unit == 0 && angle.unit == 0)
        return;
    out << ":units\n";
    if (mass.unit != 0) {
        out << "  ";
        mass.writeMass(out);
        out << "\n";
    }
    if (length.unit != 0) {
        out << "  ";
        length.writeLength(out);
        out << "\n";
    }
    if (angle.unit != 0) {
        out << "  ";
        angle.writeAngle(out);
        out << "\n";
    }
}

void writeConstantSection(std::ostream& out, const char* keyword, const ZaAMCConstantList& list)
{
    if (list.empty())
        return;
    out << ":" << keyword << "\n";
    std::vector<ZaAMCConstantLine> lines;
    // Grouping decides which constants share a line, so the number of lines can differ from the
    // number of constants.
    ZaGroupAMCConstants(list, lines);
    for (const ZaAMCConstantLine& line : lines)
        ZaAMCWriteConstantLine(out, line);
}

// The flag passed to the skeleton writer depends on mode and imports. Mode 0 passes true whenever
// there are imports; mode 1 does so just while the skeleton has no roots. With mode 1, two imports
// and one root, the plain call is made. Any other mode leaves the two marker lines with nothing
// between them.
void writeReference(std::ostream& out, const ZaASFDocument& asf, int mode)
{
    out << ":asf-reference-begin\n";
    const bool imports = !asf.header.imports.empty();
    if ((mode == 0 && imports) || (mode == 1 && imports && asf.roots.count() == 0))
        asf.write(out, true);
    else if (mode == 0 || mode == 1)
        asf.write(out);   // the import form for imports not merged
    out << ":asf-reference-end\n";
}

}  // namespace

bool ZaAMCHeader::checkWritableTexts(ZtStatusChain& status) const
{
    // The version tests here mirror writeOpeningLines: before 2.1 the name and the path are not
    // written, so their content cannot spoil the file and is not checked.
    if (version >= 2.1f && name.isSet() && holdsHashOrLineBreak(name.text())) {
        status.error(ZtStr("Unable to write the name \"") + ZtMessageQuote(ZtStr(name.text().c_str())) +
                     "\": it holds a '#' or a line break, which would not read back.");
        return false;
    }
    if (version >= 2.1f && asfPath.isSet() && holdsHashOrLineBreak(asfPath.text())) {
        status.error(ZtStr("Unable to write the :asf path \"") + ZtMessageQuote(ZtStr(asfPath.text().c_str())) +
                     "\": it holds a '#' or a line break, which would not read back.");
        return false;
    }
    if (version < 2.1f)
        return true;
    // The overrides are checked after the constants pass, so a failure in the first list leaves
    // one message, not two.
    return constantsWritable(constants, "const", status) &&
           constantsWritable(constantOverrides, "const-override", status);
}

namespace {

// The comment lines, then (from version 2.1) :version, :name and :asf, then the sample
// rate and (from version 2.1) the sample offset.
void writeOpeningLines(std::ostream& out, const ZaAMCHeader& h)
{
    const bool from21 = h.version >= 2.1f;
    // The comment goes out exactly as stored, without an added line break, so its text must bring
    // its own '#' signs and line ends.
    if (h.comment.isSet())
        out << h.comment.text();
    if (from21) {
        out << ":version ";
        // Two decimals, so version 2.1 is written as 2.10.
        ZtWriteFixed(out, 2, h.version);
        out << "\n";
        if (h.name.isSet())
            out << ":name " << h.name.text() << "\n";
        if (h.asfPath.isSet()) {
            ZtStr path(h.asfPath.text().c_str());
            // The variable name is put into a local copy; the header keeps its path as it was.
            path.collapseEnvVar(ZtDataDirVariableName());
            out << ":asf " << path.chars() << "\n";
        }
    }
    if (h.samplesPerSecond > 0.0f)
        out << ":samples-per-second " << h.samplesPerSecond << "\n";
    if (from21 && h.sampleOffset != 0)
        out << ":sample-offset " << h.sampleOffset << "\n";
}

// One end of the frame range: the value with 4 decimals, or unknown; a blank after it.
void writeRangeEnd(std::ostream& out, bool unknown, float value)
{
    if (unknown)
        out << "unknown ";
    else {
        ZtWriteFixed(out, 4, value);
        out << " ";
    }
}

void writeFrameRange(std::ostream& out, const ZaAMCHeader& h)
{
    // Written as a negated test so that a rate that is not a number is left out along with zero
    // and negative ones. Without a rate the whole line goes, even when both ends are known. With
    // start 1, an unknown end and rate 24 the line reads ":frame-range 1.0000 unknown 24.0000".
    if (!(h.framesPerSecond > 0.0f))
        return;
    out << ":frame-range ";
    writeRangeEnd(out, h.startUnknown, h.start);
    writeRangeEnd(out, h.endUnknown, h.end);
    ZtWriteFixed(out, 4, h.framesPerSecond);
    out << "\n";
}

void writeTimecodeSpecs(std::ostream& out, const std::vector<ZaAMCTimecodeSpec>& specs)
{
    if (specs.empty())
        return;
    out << ":timecode-specification\n";
    for (const ZaAMCTimecodeSpec& spec : specs) {
        out << "  ";
        spec.printOn(out);
        out << "\n";
    }
}

// One blank and the body name, when the entry names one.
void writeBody(std::ostream& out, const ZtStr& body)
{
    // The blank belongs to the body, so a line without a body has no trailing blank.
    if (!body.isNull())
        out << " " << body.chars();
}

void writeScaleFactors(std::ostream& out, const ZtList<ZaAMCScaleFactor>& list)
{
    for (int i = 0; i < list.count(); ++i) {
        const ZaAMCScaleFactor& e = *list[i];
        out << ":scale ";
        ZtWriteFixed(out, 4, e.factor);
        writeBody(out, e.body);
        out << "\n";
    }
}

void writeRotateOffsets(std::ostream& out, const ZtList<ZaAMCRotateOffset>& list)
{
    for (int i = 0; i < list.count(); ++i) {
        const ZaAMCRotateOffset& e = *list[i];
        out << ":rotate-offset ";
        // A blank follows each of the three angles because the axis order comes next on the line.
        for (int k = 0; k < 3; ++k) {
            ZtWriteFloat(out, e.angles[k]);
            out << " ";
        }
        ZaWriteAxisOrder(out, e.order);
        writeBody(out, e.body);
        out << "\n";
    }
}

void writeTranslateOffsets(std::ostream& out, const ZtList<ZaAMCTranslateOffset>& list)
{
    for (int i = 0; i < list.count(); ++i) {
        const ZaAMCTranslateOffset& e = *list[i];
        out << ":translate-offset ";
        for (int k = 0; k < 3; ++k) {
            // Blanks go between the numbers only, since writeBody brings its own; one after the
            // third would double it.
            if (k > 0)
                out << " ";
            ZtWriteFloat(out, e.offset[k]);
        }
        writeBody(out, e.body);
        out << "\n";
    }
}

// The lines of version 2.1 and later between the sample offset and the :asf-scale groups.
void writeMotionDescription(std::ostream& out, const ZaAMCHeader& h, const ZaASFUnits& mass,
                            const ZaASFUnits& length, const ZaASFUnits& angle)
{
    writeFrameRange(out, h);
    if (h.documentation.isSet())
        ZaWriteDocumentation(out, h.documentation.str());
    writeUnitLines(out, mass, length, angle);
    writeTimecodeSpecs(out, h.timecodeSpecs);
    writeScaleFactors(out, h.scaleFactors);
    writeRotateOffsets(out, h.rotateOffsets);
    writeTranslateOffsets(out, h.translateOffsets);
}

// The data mode line, and in version 1.1 the angle line; false after the message when
// the stream failed.
bool writeDataFormat(std::ostream& out, const ZaAMCHeader& h, const ZaASFUnits& angle, ZtStatusChain& status)
{
    // A data mode other than 0 or 1 writes no line and is not reported.
    if (h.dataMode == 0)
        out << ":fully-specified\n";
    else if (h.dataMode == 1)
        out << ":fully-specified-by-channel\n";
    if (out.fail()) {
        status.error("Unable to write data format.");
        return false;
    }
    if (h.version == 1.1f) {
        // Any unit other than degrees, an unset one included, is written as radians.
        out << (angle.unit == ZaASFUnits::Degrees ? ":degrees\n" : ":radians\n");
        if (out.fail()) {
            status.error("Unable to write angular units.");
            return false;
        }
    }
    return true;
}

// From version 2.1: the reference skeleton, the constants and the :samples line. Nothing
// after a reference skeleton that failed (its messages are on the global chain).
void writeClosingSections(std::ostream& out, const ZaAMCHeader& h)
{
    if (h.referenceASF) {
        writeReference(out, *h.referenceASF, h.referenceWriteMode);
        // This looks at the newest message of the global chain, whoever left it. The end marker is
        // already out by then, but the constants and the :samples line are not.
        if (ZtLastStatusIsError())
            return;
    }
    writeConstantSection(out, "const", h.constants);
    writeConstantSection(out, "const-override", h.constantOverrides);
    out << ":samples\n";
}

}  // namespace

void ZaAMCHeader::write(std::ostream& out, ZtStatusChain& status) const
{
    // Checked before the first byte goes out, so a refused header leaves the stream untouched.
    if (!checkWritableTexts(status))
        return;
    writeOpeningLines(out, *this);
    // Resolved units, when present, replace all three of the header's own units together; the two
    // sources are not mixed.
    const ZaASFUnits& length = resolvedUnits ? resolvedUnits->length : lengthUnits;
    const ZaASFUnits& angle = resolvedUnits ? resolvedUnits->angle : angleUnits;
    const ZaASFUnits& mass = resolvedUnits ? resolvedUnits->mass : massUnits;
    if (version >= 2.1f)
        writeMotionDescription(out, *this, mass, length, angle);
    for (int i = 0; i < asfScaleSections.count(); ++i)
        asfScaleSections[i]->printOn(out);
    if (!writeDataFormat(out, *this, angle, status))
        return;
    if (version >= 2.1f)
        writeClosingSections(out, *this);
}

void ZaAMCDocument::write(std::ostream& out, ZtStatusChain& status)
{
    // The given chain's newest message decides; messages of the skeleton writer and
    // "Unable to write sample." go to the global chain, which a mark watches.
    ZtStatusMark global;
    // The qualified call picks the header's writer; a plain write(out, status) would call this
    // method again without end.
    ZaAMCHeader::write(out, status);
    // A document without samples ends after its header and is no error.
    if (status.lastIsError() || global.failed() || samples.count() == 0)
        return;
    for (int i = 0; i < samples.count(); ++i) {
        samples[i].write(out, *this, status);
        if (status.lastIsError()) {
            ZtError("Unable to write sample.");
            return;
        }
        // Comparing with the sample before is enough, since that one already matched its own
        // predecessor: counts 30, 30, 29 stop at the third. The differing sample is already in the
        // stream when the message is made.
        if (i > 0 && samples[i].dofGroups.count() != samples[i - 1].dofGroups.count()) {
            status.error("The number of skeleton nodes in sample %d differs from the number of skeleton "
                         "nodes in previous samples.",
                         samples[i].number);
            return;
        }
    }
}

void ZaAMCDocument::writeFile(const char* path, ZtStatusChain& status)
{
    // An error newest on the given chain, left there before the call or by the check of the
    // values, refuses the save before anything is created.
    ZtStatusMark global;
    // Messages print this with %s, which must not be given a null pointer.
    const char* shown = path ? path : "";
    if (!path || !ZtCheckWritable(path, status))
        return;
    // The result is not used; the messages left on the two chains decide below.
    checkFiniteValues(status);
    if (status.lastIsError() || global.failed()) {
        if (ZtFileExists(shown))
            status.error("The AMC data one or more invalid floating point values, save aborted.  The existing "
                         "file \"%s\" has not be overwritten.",
                         shown);
        else
            status.error("The AMC data has one or more invalid floating point values, save aborted.");
        return;
    }
    // write makes this check again through the header, but doing it here refuses the save before a
    // file is opened.
    if (!checkWritableTexts(status)) {
        status.error("Unable to write \"%s\".", shown);
        return;
    }
    // Set when the file could not be opened, so that the closing message does not follow the more
    // exact one.
    bool reported = false;
    // The callback writes to the name it is handed, while messages show the path the caller asked
    // for. Its result tells ZtReplaceFile whether the new content is complete.
    const bool saved = ZtReplaceFile(ZtStr(path), [&](const char* file) {
        ZtCompOFStream out;
        out.open(file, status);
        if (!out.good()) {
            out.close(status);
            status.error("Unable to create \"%s\".", shown);
            reported = true;
            return false;
        }
        ZtStatusMark writeGlobal;
        write(out, status);
        // The stream state is read before closing, and the close then happens even after a failed
        // write. Closing can itself report an error, so the chain is tested once more in the
        // return.
        const bool wrote = !status.lastIsError() && !writeGlobal.failed() && !out.fail();
        const bool closed = out.close(status);
        return wrote && closed && !status.lastIsError();
    });
    if (!saved && !reported)
        status.error("Unable to write \"%s\".", shown);
}
