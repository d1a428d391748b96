/*
 * Reads and writes motion documents in the line-based htr text format: a header, a segment
 * hierarchy, a table of base positions and one section of frame lines per segment. LineSource
 * delivers lines with one line of push-back, sectionLine stops a section reader at the next '['
 * line, and HTRReader dispatches on that line and fills the document. The hierarchy has to come
 * before base positions and motions, which may only name known segments. Errors go to the global
 * status; the document's read methods return nothing, so callers look there. Padding with rest
 * frames is bounded by the size of the input.
 */
#include "ZaHTRDocument.h"
#include "ZaHTRFrameLine.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>

#include "ZaTextFileSave.h"
#include "ZtCharClass.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtStreamScanner.h"
#include "ZtTextBlock.h"
#include "ZtTokenReader.h"

namespace {

const char* const kSevenNames[] = {"Tx", "Ty", "Tz", "Rx", "Ry", "Rz"};

void writeFixed(std::ostream& out, float value)
{
    ZtWriteFixed(out, 6, value);
}

// The lines of the input: a carriage return before the line break is dropped.
class LineSource
{
public:
    explicit LineSource(std::istream& in) : in_(in) {}

    // False at the end of the input, or after "Error reading line." when the stream broke.
    bool next(std::string& line)
    {
        // getline also fails at a normal end of input, so only a broken stream gives the message.
        if (!std::getline(in_, line)) {
            if (in_.bad())
                ZtError("Error reading line.");
            return false;
        }
        // Counted before a carriage return is dropped, so "ab\r\n" counts as 4 bytes. The added 1
        // stands for the line break, also on a last line that has none.
        consumed_ += static_cast<long long>(line.size()) + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }
    // A line read ahead and handed back once.
    void pushBack(const std::string& line)
    {
        // There is one slot: a second pushBack before a take would overwrite the first line. next
        // ignores the slot, so code that follows a section reader must use take.
        pending_ = line;
        hasPending_ = true;
    }
    bool take(std::string& line)
    {
        if (hasPending_) {
            hasPending_ = false;
            line = pending_;
            return true;
        }
        return next(line);
    }
    // The bytes of the lines read so far, line breaks included.
    long long consumed() const { return consumed_; }

private:
    std::istream& in_;
    std::string pending_;
    bool hasPending_ = false;
    long long consumed_ = 0;
};

// The next line of a section, trailing white space removed, empty and '#' lines skipped;
// false at the section's end (a '[' line, handed back) or the end of the input.
bool sectionLine(LineSource& lines, std::string& line)
{
    while (lines.take(line)) {
        // Only the first column counts, here and for '#' below: an indented '[' or '#' is treated
        // as section content. The line handed back is the one readSections sees next.
        if (!line.empty() && line[0] == '[') {
            lines.pushBack(line);
            return false;
        }
        while (!line.empty() && ZtIsLocaleSpace(line.back()))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        return true;
    }
    return false;
}

// An identifier after leading white space, cut off the text; null when there is none.
ZtStr takeIdentifier(ZtStr& text)
{
    // The local chain keeps a failed extraction out of the global status; callers report it with a
    // message that names what was expected.
    ZtStatusChain quiet;
    return text.readIdentifier(quiet);
}

bool takeFloat(ZtStr& text, float* value)
{
    return text.readFloat(value);
}

bool takeInt(ZtStr& text, int* value)
{
    return text.readInt(value);
}

void valueError(const char* keyword)
{
    ZtError("Unable to read value for \"%s\".", keyword);
}

// [Header] entries: each reads the value of its keyword from the rest of the line into
// the header; false after the message.
typedef bool (*HeaderEntryReader)(ZtStr& line, const char* keyword, ZaHTRHeader& header);

// The identifier that is the value of keyword; false after the message when there is none.
bool takeWordValue(ZtStr& line, const char* keyword, ZtStr& value)
{
    value = takeIdentifier(line);
    if (value.isNull()) {
        valueError(keyword);
        return false;
    }
    return true;
}

// The member pointer is a template argument so that each instance has the plain signature the
// keyword table stores. The field is written only after a value was read.
template <ZtStr ZaHTRHeader::*Field>
bool readHeaderWord(ZtStr& line, const char* keyword, ZaHTRHeader& header)
{
    ZtStr value;
    if (!takeWordValue(line, keyword, value))
        return false;
    header.*Field = value;
    return true;
}

template <float ZaHTRHeader::*Field>
bool readHeaderNumber(ZtStr& line, const char* keyword, ZaHTRHeader& header)
{
    if (!takeFloat(line, &(header.*Field))) {
        valueError(keyword);
        return false;
    }
    return true;
}

// The motion sections are padded to NumFrames rest frames each, so the counts decide
// allocations: bounded here.
bool readCount(ZtStr& line, const char* keyword, int& field, int other, int most)
{
    // The partner count is the one read so far, so whichever of NumSegments and NumFrames comes
    // later is tested with the product: 20 segments and then 1000 frames are compared as 20000
    // slots. The product is formed as long long because that of two ints can overflow an int. On
    // failure the field keeps its old value, so the stored counts stay within the limit.
    int value = 0;
    if (!takeInt(line, &value) || value < 0 || value > most ||
        static_cast<long long>(value) * other > ZaHTRDocument::MaxFrameSlots) {
        valueError(keyword);
        return false;
    }
    field = value;
    return true;
}

bool readNumSegments(ZtStr& line, const char* keyword, ZaHTRHeader& header)
{
    return readCount(line, keyword, header.numSegments, header.numFrames, ZaHTRDocument::MaxSegments);
}

bool readNumFrames(ZtStr& line, const char* keyword, ZaHTRHeader& header)
{
    return readCount(line, keyword, header.numFrames, header.numSegments, INT_MAX);
}

bool readEulerRotationOrder(ZtStr& line, const char* keyword, ZaHTRHeader& header)
{
    ZtStr value;
    if (!takeWordValue(line, keyword, value))
        return false;
    // The length is tested first so that the loop does not read past a shorter value. The letters
    // are stored in the case they were written.
    bool valid = value.length() == 3;
    for (int i = 0; valid && i < 3; ++i)
        valid = std::strchr("XYZxyz", value.chars()[i]) != nullptr;
    if (!valid) {
        ZtError("Invalid EulerRotationOrder \"%s\".", value.chars());
        return false;
    }
    header.eulerRotationOrder = value;
    return true;
}

bool readCalibrationUnits(ZtStr& line, const char* keyword, ZaHTRHeader& header)
{
    ZtStr value;
    if (!takeWordValue(line, keyword, value))
        return false;
    // Fewer units than calibrationToInches knows: feet are refused here.
    if (value != "cm" && value != "mm" && value != "in") {
        ZtError("Unrecognized value \"%s\" for CalibrationUnits.", value.chars());
        return false;
    }
    header.calibrationUnits = value;
    return true;
}

// One character, then only blanks or blanks and a '#' comment.
bool readGlobalAxisOfGravity(ZtStr& line, const char*, ZaHTRHeader& header)
{
    line.stripLeadingSpace();
    if (line.length() == 0) {
        ZtError("No value specified for \"GlobalAxisofGravity\".");
        return false;
    }
    const ZtStr text(line.chars());
    const char axis = line.chars()[0];
    ZtStr rest = line.from(1);
    // The length before stripping tells whether a blank preceded the '#'. For "Y # up" the rest
    // shrinks from 5 characters to 4 and passes; for "Y#up" it stays at 3 and is refused.
    const int restLength = rest.length();
    rest.stripLeadingSpace();
    if (rest.length() > 0 && (rest.chars()[0] != '#' || rest.length() == restLength)) {
        ZtError("Invalid value \"%s\" for \"GlobalAxisofGravity\".", text.chars());
        return false;
    }
    header.globalAxisOfGravity = axis;
    return true;
}

// One character and nothing after it; no value gives the character 0.
bool readBoneLengthAxis(ZtStr& line, const char*, ZaHTRHeader& header)
{
    line.stripLeadingSpace();
    // With the character 0, ZaHTRHeader::write leaves the line out again. A comment after the
    // character is refused here, unlike for the gravity axis.
    const char axis = line.length() > 0 ? line.chars()[0] : 0;
    if (line.length() > 1) {
        ZtError("Invalid value \"%s\" for \"BoneLengthAxis\".", line.chars());
        return false;
    }
    header.boneLengthAxis = axis;
    return true;
}

struct HeaderEntry
{
    const char* keyword;
    HeaderEntryReader read;
};

// A new keyword needs a reader of the common signature and a row here. Readers are handed the
// table's spelling, so messages show that one and not the case used in the input.
const HeaderEntry kHeaderEntries[] = {
    {"FileType", readHeaderWord<&ZaHTRHeader::fileType>},
    {"DataType", readHeaderWord<&ZaHTRHeader::dataType>},
    {"FileVersion", readHeaderNumber<&ZaHTRHeader::fileVersion>},
    {"NumSegments", readNumSegments},
    {"NumFrames", readNumFrames},
    {"DataFrameRate", readHeaderNumber<&ZaHTRHeader::dataFrameRate>},
    {"EulerRotationOrder", readEulerRotationOrder},
    {"CalibrationUnits", readCalibrationUnits},
    {"RotationUnits", readHeaderWord<&ZaHTRHeader::rotationUnits>},
    {"GlobalAxisofGravity", readGlobalAxisOfGravity},
    {"BoneLengthAxis", readBoneLengthAxis},
    {"ScaleFactor", readHeaderNumber<&ZaHTRHeader::scaleFactor>},
};

// The entry of a keyword, compared without case; null for a keyword not in the table.
const HeaderEntry* findHeaderEntry(const ZtStr& keyword)
{
    for (const HeaderEntry& e : kHeaderEntries)
        if (keyword.compareNoCase(e.keyword) == 0)
            return &e;
    return nullptr;
}

// The [Header] section into header; false after its first error.
bool readHeaderSection(LineSource& lines, ZaHTRHeader& header)
{
    // CalibrationUnits is the one entry that must be present; any other that is missing leaves the
    // header's initial value. An entry given twice overwrites the first.
    bool haveCalibration = false;
    std::string raw;
    while (sectionLine(lines, raw)) {
        ZtStr line(raw.c_str());
        const ZtStr keyword = takeIdentifier(line);
        if (keyword.isNull()) {
            ZtError("Unable to read header entry.");
            return false;
        }
        const HeaderEntry* entry = findHeaderEntry(keyword);
        if (!entry) {
            ZtError("Unexpected keyword \"%s\".", keyword.chars());
            return false;
        }
        if (!entry->read(line, entry->keyword, header))
            return false;
        // The reader's address identifies the entry, which saves a second keyword comparison.
        if (entry->read == readCalibrationUnits)
            haveCalibration = true;
    }
    if (!haveCalibration) {
        ZtError("CalibrationUnits is not specified.");
        return false;
    }
    return true;
}

// Finds the [Header] line and reads the section into a fresh header; true when it read.
// The messages of a failed header are removed again, the older ones kept.
bool findAndReadHeader(LineSource& lines, ZaHTRHeader& out)
{
    std::string line;
    bool found = false;
    // The first line that is neither empty nor a '#' comment decides: if it does not begin with
    // [Header], the search stops there. A line of blanks decides too, since next does not trim
    // blanks.
    while (lines.next(line)) {
        if (line.empty() || line[0] == '#')
            continue;
        found = ZtStr(line.c_str()).comparePrefixNoCase("[Header]") == 0;
        break;
    }
    if (!found)
        return false;
    // Taken after the search, so a read error reported there is kept. The section is read into a
    // local header, and out changes only on success.
    const ZtStatusChain before = ZtGlobalStatus();
    ZaHTRHeader header;
    // An error newest afterwards, one left before included, fails the header.
    const bool ok = readHeaderSection(lines, header) && !ZtLastStatusIsError();
    if (!ok) {
        ZtGlobalStatus() = before;
        return false;
    }
    out = header;
    return true;
}

bool readSevenValues(ZtStr& line, float* values[7], const char* seventh)
{
    // Values are stored as they are read, so a failure leaves the earlier columns filled; the
    // message names the first column that failed.
    for (int i = 0; i < 7; ++i) {
        if (!takeFloat(line, values[i])) {
            if (i < 6)
                ZtError("Unable to read %s.", kSevenNames[i]);
            else
                ZtError("Unable to read %s.", seventh);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ZaHTRReadPlainFrameLine(const char* line, ZaHTRFrame& out)
{
    // A strict fast path: false tells the caller to try the general readers, not that the line is
    // wrong, and out is untouched then. What follows the seventh number is not looked at.
    const char* const last = line + std::strlen(line);
    // Each number ends at white space or the line's end.
    const auto ends = [last](const char* p) { return p == last || ZtIsLocaleSpace(*p); };
    const char* p = line;
    while (ZtIsLocaleSpace(*p))
        ++p;
    ZaHTRFrame frame;
    // The sign is not counted as a digit. At most 9 digits are taken because 999999999 fits an int
    // while a number of ten digits may not; longer ones go to the general reader.
    const char* const digits = *p == '+' || *p == '-' ? p + 1 : p;
    const ZtExtraction number = ZtScanNumber(p, last, &frame.frame);
    if (!number.ok || number.next - digits > 9 || !ends(number.next))
        return false;
    p = number.next;
    float* values[7] = {&frame.tx, &frame.ty, &frame.tz, &frame.rx, &frame.ry, &frame.rz, &frame.sf};
    for (float* value : values) {
        while (ZtIsLocaleSpace(*p))
            ++p;
        double converted = 0.0;
        const ZtExtraction taken = ZtScanNumber(p, last, &converted);
        // The range is checked before narrowing, since converting a double outside the range of
        // float is undefined.
        if (!taken.ok || !ends(taken.next) || !ZtFitsFloat(converted))
            return false;
        *value = static_cast<float>(converted);
        p = taken.next;
    }
    out = frame;
    return true;
}

bool ZaHTRReadFrameNumber(ZtStr& line, int* number)
{
    return takeInt(line, number);
}

bool ZaHTRReadFrameValues(ZtStr& line, ZaHTRFrame& frame)
{
    float* values[7] = {&frame.tx, &frame.ty, &frame.tz, &frame.rx, &frame.ry, &frame.rz, &frame.sf};
    return readSevenValues(line, values, "Scale Factor");
}

namespace {

class HTRReader
{
public:
    HTRReader(ZaHTRDocument& doc, std::istream& in, int maxFrames, long long inputSize)
        : doc(doc), lines(in), maxFrames(maxFrames), inputSize(inputSize)
    {
    }

    void read();

private:
    bool readSections();
    bool readHierarchy();
    bool readBasePositions();
    // The section's lines into motion.frames (kept: the first of them, no rest frames yet);
    // frameLines tells how many lines it held.
    bool readMotion(ZaHTRSegMotion& motion, bool kept, int& frameLines);
    // Whether the rest frames so far, and the frames an import makes beyond the longest
    // section's lines, stay within the input's bound; "Unable to read value for
    // "NumFrames"." when they do not.
    bool restFramesFit();

    ZaHTRDocument& doc;
    LineSource lines;
    int maxFrames;
    long long inputSize;
    // The segment names readHierarchy has accepted. They are compared byte for byte, so "Hips" and
    // "hips" are two segments.
    std::unordered_set<std::string> children;
    // The rest frames the kept sections were padded with, the frame lines of the longest
    // kept section, and the kept sections.
    long long restFrames = 0;
    int mostLines = 0;
    int keptSections = 0;
};

void HTRReader::read()
{
    // The check runs once more at the end because a file without motion sections never reaches the
    // one in the loop. Its result is not needed here: a failure is already in the status.
    if (readSections())
        restFramesFit();
}

bool HTRReader::restFramesFit()
{
    // A caller that does not know the size passes 0, and then the bytes read so far set the bound.
    const long long bytes = std::max(inputSize, lines.consumed());
    // Frames the header states beyond the longest section: 100 stated and 40 lines give 60.
    const long long importFrames = std::max(0, doc.header.numFrames - mostLines);
    if (ZaHTRDocument::restFramesCost(restFrames, importFrames, keptSections) <= ZaHTRDocument::inputBound(bytes))
        return true;
    valueError("NumFrames");
    return false;
}

bool HTRReader::readSections()
{
    if (!findAndReadHeader(lines, doc.header)) {
        ZtError("File does not contain htr data.");
        return false;
    }
    // Slots are filled in the order of the motion sections, not of the hierarchy; slots beyond the
    // last section keep their initial state.
    doc.segMotions.resize(doc.header.numSegments);
    std::unordered_set<std::string> withMotion;
    int motions = 0;
    std::string line;
    while (lines.take(line)) {
        std::string trimmed = line;
        while (!trimmed.empty() && ZtIsLocaleSpace(trimmed.back()))
            trimmed.pop_back();
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const ZtStr text(trimmed.c_str());
        // The fixed section names are tested before the general '[' case, so a segment whose
        // bracketed name begins like one of them cannot have a motion section.
        if (text.comparePrefixNoCase("[SegmentNames&Hierarchy]") == 0) {
            if (!readHierarchy()) {
                ZtError("Unable to read [SegmentNames&Hierarchy] section.");
                return false;
            }
        } else if (text.comparePrefixNoCase("[BasePosition]") == 0) {
            if (!readBasePositions()) {
                ZtError("Unable to read [BasePosition] section.");
                return false;
            }
        } else if (text.comparePrefixNoCase("[EndOfFile]") == 0) {
            return true;
        } else if (trimmed[0] == '[') {
            const size_t close = trimmed.find(']');
            if (close == std::string::npos) {
                ZtError("Expecting ']'.");
                return false;
            }
            // For "[hips]" close is 5, and the 4 characters from index 1 are "hips". Text after
            // the bracket is ignored.
            const std::string name = trimmed.substr(1, close - 1);
            if (!children.count(name)) {
                ZtError("Motion specified for unknown segment \"%s\".", name.c_str());
                return false;
            }
            ZaHTRSegMotion motion;
            motion.name = ZtStr(name.c_str());
            // A section beyond NumSegments is refused after it was read: its frames are
            // read but not kept, so that a count the header states allocates nothing for it.
            int frameLines = 0;
            if (!readMotion(motion, motions < doc.segMotions.count(), frameLines)) {
                ZtError("Unable to read motion for segment \"%s\".", name.c_str());
                return false;
            }
            // Tested before the slot count, so a repeated segment gets the more exact of the two
            // messages.
            if (withMotion.count(name)) {
                ZtError("Motion specified for segment \"%s\" more than once.", name.c_str());
                return false;
            }
            if (motions >= doc.segMotions.count()) {
                ZtError("Too many motion segments specified for %s.", name.c_str());
                return false;
            }
            // The rest frames after the section's lines, once they fit the input.
            const int keep = maxFrames < 1 ? doc.header.numFrames : maxFrames;
            // With NumFrames 100, maxFrames 0 and 40 lines, keep is 100 and 60 rest frames join
            // the total; with maxFrames 1, keep is 1 and nothing is padded. The total spans all
            // kept sections, and it is tested before the resize below so that a refused count
            // takes no memory for padding.
            restFrames += keep - std::min(keep, frameLines);
            mostLines = std::max(mostLines, frameLines);
            ++keptSections;
            if (!restFramesFit())
                return false;
            motion.frames.resize(keep);
            withMotion.insert(name);
            // The slot is claimed only after the checks above, and swap hands the frames over
            // without copying them.
            ZaHTRSegMotion& slot = doc.segMotions[motions++];
            slot.name = motion.name;
            slot.frames.swap(motion.frames);
        } else {
            ZtError("Unexpected section \"%s\".", trimmed.c_str());
            return false;
        }
    }
    return true;
}

bool HTRReader::readHierarchy()
{
    std::string raw;
    while (sectionLine(lines, raw)) {
        ZtStr line(raw.c_str());
        const ZtStr child = takeIdentifier(line);
        if (child.isNull()) {
            ZtError("Unable to read segment name.");
            return false;
        }
        const ZtStr parent = takeIdentifier(line);
        if (parent.isNull()) {
            ZtError("Unable to read segment parent name.");
            return false;
        }
        // Apart from the word GLOBAL, in any letter case, a parent has to be a segment listed
        // earlier. The child joins the set only after the test, so another segment that names
        // itself as parent is refused.
        if (children.count(child.chars())) {
            ZtError("Duplicate segment name \"%s\".", child.chars());
            return false;
        }
        if (parent.compareNoCase("GLOBAL") != 0 && !children.count(parent.chars())) {
            ZtError("Segment \"%s\" specifies a non-existent parent \"%s\".", child.chars(), parent.chars());
            return false;
        }
        children.insert(child.chars());
        doc.hierarchy.appendPair(ZaTagPair(child, parent));
    }
    return true;
}

bool HTRReader::readBasePositions()
{
    std::string raw;
    while (sectionLine(lines, raw)) {
        ZtStr line(raw.c_str());
        const ZtStr name = takeIdentifier(line);
        if (name.isNull()) {
            ZtError("Unable to read segment name.");
            return false;
        }
        if (!children.count(name.chars())) {
            ZtError("Unknown segment \"%s\".", name.chars());
            return false;
        }
        ZaHTRBasePosition row;
        row.name = name;
        float* values[7] = {&row.tx, &row.ty, &row.tz, &row.rx, &row.ry, &row.rz, &row.boneLength};
        if (!readSevenValues(line, values, "BoneLength"))
            return false;
        // Rows keep the order of the file, and a segment listed twice gives two rows.
        doc.basePositions.append(row);
    }
    return true;
}

bool HTRReader::readMotion(ZaHTRSegMotion& motion, bool kept, int& frameLines)
{
    // This is the number of frames stored, not read: lines beyond it are still parsed, checked and
    // counted, so a partial read reports the same malformed lines as a full one.
    const int keep = !kept ? 0 : maxFrames < 1 ? doc.header.numFrames : maxFrames;
    int given = 0;
    int previous = 0;
    std::string raw;
    while (sectionLine(lines, raw)) {
        ZaHTRFrame frame;
        // The plain reader takes the number and the seven values at once. If it declines, the line
        // is read again in two steps, and the number is checked before the values are read.
        const bool plain = ZaHTRReadPlainFrameLine(raw.c_str(), frame);
        ZtStr line;
        if (!plain) {
            line = ZtStr(raw.c_str());
            if (!ZaHTRReadFrameNumber(line, &frame.frame)) {
                ZtError("Unable to read frame number.");
                return false;
            }
        }
        if (frame.frame <= 0) {
            ZtError("Invalid frame number (%d).", frame.frame);
            return false;
        }
        // Gaps are allowed: frames numbered 1, 5 and 9 land in slots 0, 1 and 2.
        if (given > 0 && frame.frame <= previous) {
            ZtError("Frames are not in ascending order.");
            return false;
        }
        if (!plain && !ZaHTRReadFrameValues(line, frame))
            return false;
        if (given >= doc.header.numFrames) {
            ZtError("Too many frames specified.");
            return false;
        }
        // With keep at 5000 the array grows to 1024, 2048, 4096 and then 5000. Testing given
        // against keep / 2 prevents a doubling past keep and with it an int overflow. The caller
        // brings the array to its final length.
        if (given < keep) {
            // Grown with the lines read, never past what is kept.
            if (given == motion.frames.count())
                motion.frames.resize(given == 0 ? std::min(keep, 1024) : given > keep / 2 ? keep : 2 * given);
            motion.frames[given] = frame;
        }
        previous = frame.frame;
        frameLines = ++given;
        // Polled once per 100 lines to keep the cost low. On a cancel the frames read so far are
        // dropped, and the caller adds its message for the segment.
        if (given % 100 == 0) {
            ZtStatusMark mark;
            if (ZtCheckCanceled() || mark.failed()) {
                motion.name = ZtStr();
                motion.frames.resize(0);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Header

void ZaHTRHeader::reset()
{
    // The version, the frame rate and the two axis characters are not touched here.
    scaleFactor = 1.0f;
    fileType = dataType = eulerRotationOrder = calibrationUnits = rotationUnits = ZtStr();
    numSegments = numFrames = 0;
}

float ZaHTRHeader::calibrationToInches() const
{
    // The factor multiplies a length in file units: 254 mm times 0.03937008 is about 10 inches.
    // Null or unknown units count as inches.
    const ZtStr& u = calibrationUnits;
    if (u.isNull())
        return 1.0f;
    if (u.compareNoCase("MM") == 0)
        return 0.03937008f;
    if (u.compareNoCase("CM") == 0)
        return 0.39370078f;
    if (u.compareNoCase("FT") == 0 || u.compareNoCase("FOOT") == 0 || u.compareNoCase("FEET") == 0)
        return 12.0f;
    return 1.0f;   // "IN", "INCH", "INCHES" and any other text
}

void ZaHTRHeader::write(std::ostream& out) const
{
    // A null text or an axis of 0 has no value to write, so its whole line is left out.
    auto text = [&](const char* keyword, const ZtStr& value) {
        if (!value.isNull())
            out << keyword << ' ' << value.chars() << '\n';
    };
    auto axis = [&](const char* keyword, char value) {
        if (value != 0)
            out << keyword << ' ' << value << '\n';
    };
    out << "[Header]\n";
    text("FileType", fileType);
    text("DataType", dataType);
    out << "FileVersion " << fileVersion << '\n';
    out << "NumSegments " << numSegments << '\n';
    out << "NumFrames " << numFrames << '\n';
    out << "DataFrameRate " << dataFrameRate << '\n';
    text("EulerRotationOrder", eulerRotationOrder);
    text("CalibrationUnits", calibrationUnits);
    text("RotationUnits", rotationUnits);
    axis("GlobalAxisofGravity", globalAxisOfGravity);
    axis("BoneLengthAxis", boneLengthAxis);
    out << "ScaleFactor ";
    writeFixed(out, scaleFactor);
    out << '\n';
}

// ---------------------------------------------------------------------------------------
// Segment motions

void ZaHTRSegMotion::usedChannels(ZtArray<int>& used) const
{
    // The array must already have 7 elements, in the order Tx, Ty, Tz, Rx, Ry, Rz, SF.
    for (int i = 0; i < 7; ++i)
        used[i] = 0;
    int found = 0;
    for (int f = 0; f < frames.count() && found < 7; ++f) {
        const ZaHTRFrame& fr = frames[f];
        const float values[7] = {fr.tx, fr.ty, fr.tz, fr.rx, fr.ry, fr.rz, fr.sf};
        for (int i = 0; i < 7; ++i) {
            // A channel is unused while it stays at its rest value, 1 for the scale and 0 for the
            // others. The negated equality makes a NaN count as used. Once all 7 are marked, the
            // scan over the frames ends early.
            const float rest = i == 6 ? 1.0f : 0.0f;
            if (!used[i] && !(values[i] == rest)) {
                used[i] = 1;
                ++found;
            }
        }
    }
}

void ZaHTRSegMotion::write(std::ostream& out) const
{
    // Both paths must produce the same text, so a change to the columns belongs in both. The block
    // path is taken only for a stream with default formatting; otherwise the numbers go through
    // the stream, where its settings can act on them.
    if (ZtHasDefaultFormat(out)) {
        // What the stream writes below, built in blocks.
        ZtTextBlock text(out);
        text.add('[');
        text.add(name.isNull() ? "" : name.chars());
        text.add("]\n#Fr\tTx\tTy\tTz\tRx\tRy\tRz\tSF\n");
        for (int f = 0; f < frames.count(); ++f) {
            const ZaHTRFrame& fr = frames[f];
            // readMotion refuses frame numbers below 1, so such frames are not written.
            if (fr.frame < 1)
                continue;
            text.addInteger(fr.frame);
            const float values[7] = {fr.tx, fr.ty, fr.tz, fr.rx, fr.ry, fr.rz, fr.sf};
            for (float v : values) {
                text.add('\t');
                text.addFixed(v, 6);
            }
            text.add('\n');
        }
        return;
    }
    out << '[' << (name.isNull() ? "" : name.chars()) << "]\n";
    out << "#Fr\tTx\tTy\tTz\tRx\tRy\tRz\tSF\n";
    for (int f = 0; f < frames.count(); ++f) {
        const ZaHTRFrame& fr = frames[f];
        if (fr.frame < 1)
            continue;
        out << fr.frame << '\t';
        const float values[6] = {fr.tx, fr.ty, fr.tz, fr.rx, fr.ry, fr.rz};
        for (float v : values) {
            writeFixed(out, v);
            out << '\t';
        }
        writeFixed(out, fr.sf);
        out << '\n';
    }
}

// ---------------------------------------------------------------------------------------
// Document

ZaHTRDocument::ZaHTRDocument(const ZaHTRDocument& other)
{
    *this = other;
}

ZaHTRDocument& ZaHTRDocument::operator=(const ZaHTRDocument& other)
{
    if (this == &other)
        return *this;
    header = other.header;
    hierarchy.assign(other.hierarchy, true);
    basePositions = other.basePositions;
    segMotions = other.segMotions;
    return *this;
}

void ZaHTRDocument::clear()
{
    header.reset();
    hierarchy.clear();
    basePositions.clear();
    segMotions.resize(0);
}

const ZaTagPair* ZaHTRDocument::findHierarchyEntry(const ZtStr& name) const
{
    for (ZaTagList::ReadRange r(hierarchy); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& pair = ZaTagList::pair(r.begin);
        // The first entry with the name wins. The result points into the hierarchy list and lasts
        // only as long as that entry.
        if (pair.name == name)
            return &pair;
    }
    return nullptr;
}

ZaHTRSegMotion* ZaHTRDocument::findSegMotion(const ZtStr& name)
{
    // Casting the const away is valid because this object is not const. The result points into
    // segMotions, so it should not be kept over a resize.
    return const_cast<ZaHTRSegMotion*>(static_cast<const ZaHTRDocument*>(this)->findSegMotion(name));
}

const ZaHTRSegMotion* ZaHTRDocument::findSegMotion(const ZtStr& name) const
{
    for (int i = 0; i < segMotions.count(); ++i)
        if (segMotions[i].name == name)
            return &segMotions[i];
    return nullptr;
}

void ZaHTRDocument::read(std::istream& in, int maxFrames)
{
    // With no size known, the bound on rest frames rests on the lines read so far.
    readSized(in, maxFrames, 0);
}

void ZaHTRDocument::readSized(std::istream& in, int maxFrames, long long inputSize)
{
    // Old content goes first, so after a failed read the document can hold only what was read
    // before the failure.
    clear();
    HTRReader reader(*this, in, maxFrames, inputSize);
    reader.read();
}

void ZaHTRDocument::readFromFile(const char* path, int maxFrames)
{
    const char* shown = path ? path : "";
    ZtCompIFStream in;
    // Created before the open so that it covers what the open reports.
    ZtStatusMark openMark;
    in.open(shown, ZtGlobalStatus());
    // What the open reported ends the read; an error left before the call fails the header
    // search below, and the read is then reported as failed.
    if (in.fail() || openMark.failed()) {
        in.close();
        return;
    }
    readSized(in, maxFrames, in.fileSize());
    in.close();
    // The reader returns no result, so the newest status tells whether it failed; this message
    // then adds the path to the more detailed ones before it.
    if (ZtLastStatusIsError())
        ZtError("Unable to read file '%s'.", shown);
}

void ZaHTRDocument::readFile(const char* path)
{
    readFromFile(path, 0);
}

void ZaHTRDocument::readFileFirstFrames(const char* path)
{
    // One frame is stored per segment, but the motion sections are still read and checked in full.
    // A section without frame lines gets one rest frame.
    readFromFile(path, 1);
}

bool ZaHTRDocument::isHTRFile(const char* path)
{
    if (!path)
        return false;
    // The probe leaves the global status as it found it: messages of the open go to a local chain,
    // and whatever the header search adds is dropped when the copy is put back. Only the header is
    // read, so true says nothing about the later sections.
    const ZtStatusChain before = ZtGlobalStatus();
    ZtStatusChain quiet;
    ZtCompIFStream in;
    in.open(path, quiet);
    bool is = false;
    if (!in.fail() && !quiet.lastIsError()) {
        LineSource lines(in);
        ZaHTRHeader header;
        is = findAndReadHeader(lines, header);
    }
    in.close();
    ZtGlobalStatus() = before;
    return is;
}

void ZaHTRDocument::write(std::ostream& out) const
{
    // The sections come out in the order the reader depends on, with the hierarchy before the data
    // that names its segments. The '#' lines are titles that reading skips.
    out << "# Hierarchical Translation and Rotation (.htr) file\n";
    header.write(out);
    if (out.fail()) {
        ZtError("Unable to write header.");
        return;
    }
    out << "[SegmentNames&Hierarchy]\n#CHILD\tPARENT\n";
    for (ZaTagList::ReadRange r(hierarchy); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& pair = ZaTagList::pair(r.begin);
        out << (pair.name.isNull() ? "" : pair.name.chars()) << '\t' << (pair.value.isNull() ? "" : pair.value.chars())
            << '\n';
    }
    out << "[BasePosition]\n#SegmentName Tx, Ty, Tz, Rx, Ry, Rz, BoneLength\n";
    ZtList<ZaHTRBasePosition>::ReadRange r(basePositions);
    for (; r.begin != r.end; r.begin.next()) {
        const ZaHTRBasePosition& b = ZtList<ZaHTRBasePosition>::cell(r.begin);
        out << (b.name.isNull() ? "" : b.name.chars());
        const float values[7] = {b.tx, b.ty, b.tz, b.rx, b.ry, b.rz, b.boneLength};
        for (float v : values) {
            out << '\t';
            writeFixed(out, v);
        }
        out << '\n';
    }
    out << "#Beginning of Data. Separated by tabs.\n";
    // A slot without a name has no segment to belong to, so it is left out.
    for (int i = 0; i < segMotions.count(); ++i)
        if (!segMotions[i].name.isNull())
            segMotions[i].write(out);
}

void ZaHTRDocument::writeFile(const char* path, const char* comment) const
{
    ZtStr block("# ");
    ZtStr wrapped = ZtStr(comment ? comment : "").wordWrapped(75, 8);
    // Each break in the wrapped text is followed by "# ", so the lines "a" and "b" become "# a"
    // and "# b". Without the mark, the header search would take a comment line for the first real
    // line and give up.
    for (int i = 0; i < wrapped.length(); ++i) {
        const char c = wrapped.chars()[i];
        if (c == '\n')
            block.append("\n# ");
        else
            block.append(ZtStr(&wrapped.chars()[i], 1).chars());
    }
    block.append("\n");

    // The stream reports a failed open itself; the save adds no message of its own there.
    ZaSaveTextFile(path, nullptr, "Unable to write file '%s'.", [&](std::ostream& out) {
        out << block.chars();
        write(out);
    });
}
