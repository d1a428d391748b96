/*
 * Compares, reads and writes the rule sections of a character map: includes, timecode streams,
 * root scaling, frame tags and constant overrides. A reader takes its section entry by entry with
 * ZtNextEntry, passes a nested block to a helper through a ZaCMDTextStream, and appends a record
 * only after its checks. Most helpers return nothing and report failure through the global status,
 * which the reader must test before it uses the record. The writers produce the same tags and
 * leave out what the readers fill in by default. Tables of words tie the method numbers to their
 * spelling in both directions.
 */
#include "ZaCMDRules.h"

#include <cfloat>
#include <cmath>
#include <istream>
#include <ostream>

#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCMDWriter.h"
#include "ZtFrameRate.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"
#include "ZtTaggedBlock.h"
#include "ZtTimecode.h"
#include "ZtTokenReader.h"

// Records

ZaCMInclude::ZaCMInclude() : fileName(), suffix("") {}

// Both the file and the suffix count, so the same file included under two suffixes gives two
// different includes.
bool ZaCMInclude::operator==(const ZaCMInclude& other) const
{
    return fileName == other.fileName && suffix == other.suffix;
}

// The timecode, the two rates and the drop-frame flag have values from the start, but they matter
// only to a rule of kind CalculateTargetStream.
ZaCMTimecodeStreamRule::ZaCMTimecodeStreamRule()
    : kind(Unset), targetName(), sourceName(), startTimecode("00:00:00:00"),
      timecodeFps(30.0f), animFps(60.0f), dropFrame(false), targetBodies()
{
}

// After the common fields, only the fields that the kind uses are compared: two copying rules that
// differ just in animFps are equal. A new field needs its place in the matching case, or changes
// to it go unnoticed.
bool ZaCMTimecodeStreamRule::operator==(const ZaCMTimecodeStreamRule& other) const
{
    if (targetName != other.targetName || !cmdStringArraysEqual(targetBodies, other.targetBodies) ||
        kind != other.kind)
        return false;
    switch (kind) {
    case CopySourceStream:
        return sourceName == other.sourceName;
    case CalculateTargetStream:
        return startTimecode == other.startTimecode && timecodeFps == other.timecodeFps &&
               animFps == other.animFps && dropFrame == other.dropFrame;
    default:
        return true;
    }
}

ZaCMRootScalingRule::ZaCMRootScalingRule()
    : kind(Unset), targetRootBody(), sourceRootBody(), scaleFactor(1.0f)
{
}

// As with timecode rules, a field that the kind does not use is ignored: two copying rules with
// different scale factors are equal.
bool ZaCMRootScalingRule::operator==(const ZaCMRootScalingRule& other) const
{
    if (kind != other.kind || targetRootBody != other.targetRootBody)
        return false;
    if (kind == CopySource)
        return sourceRootBody == other.sourceRootBody;
    if (kind == SetScaleFactor)
        return scaleFactor == other.scaleFactor;
    return true;
}

ZaCMFrameTagRule::ZaCMFrameTagRule() : pattern(), method(TransferWhenNotInTarget) {}

bool ZaCMFrameTagRule::operator==(const ZaCMFrameTagRule& other) const
{
    return pattern == other.pattern && method == other.method;
}

ZaCMConstantOverrideMap::ZaCMConstantOverrideMap() : targetBodyName(), sourceBodyName(), constants() {}

ZaCMConstantOverrideMap::ZaCMConstantOverrideMap(const ZaCMConstantOverrideMap& other)
    : targetBodyName(other.targetBodyName), sourceBodyName(other.sourceBodyName),
      constants(other.constants)
{
}

ZaCMConstantOverrideMap& ZaCMConstantOverrideMap::operator=(const ZaCMConstantOverrideMap& other)
{
    targetBodyName = other.targetBodyName;
    sourceBodyName = other.sourceBodyName;
    constants = other.constants;
    return *this;
}

ZaCMConstantOverrideMap::~ZaCMConstantOverrideMap() {}

// The constants are compared position by position, so the same overrides in another order make the
// maps unequal. The counts are compared first, which keeps the index valid in both arrays.
bool ZaCMConstantOverrideMap::operator==(const ZaCMConstantOverrideMap& other) const
{
    if (targetBodyName != other.targetBodyName || sourceBodyName != other.sourceBodyName ||
        constants.count() != other.constants.count())
        return false;
    for (int i = 0; i < constants.count(); ++i)
        if (!(constants[i] == other.constants[i]))
            return false;
    return true;
}

namespace {

// The position of a word is the number stored in the rule: "NeverTransfer" is read as 2, and 2 is
// written as "NeverTransfer". A changed order would silently change the meaning of rules, and the
// lookups expect exactly three words.
const char* const frameTagWords[] = {"Transfer", "TransferWhenNotInTarget", "NeverTransfer"};
// The same scheme for constants: "CopyValueFromSource" is 1. These numbers end up in mapMethod.
const char* const mapMethodWords[] = {"DoNotCopyValueFromSource", "CopyValueFromSource",
                                      "UseTargetDefaultValue"};

// The index of the word in a table of three, or -1.
int wordIndex(const char* const words[3], const ZtStr& word)
{
    for (int i = 0; i < 3; ++i)
        if (word == words[i])
            return i;
    return -1;
}

template <class T>
bool listsEqual(const ZtList<T>& a, const ZtList<T>& b)
{
    // With equal counts checked first, the loop has to test only the end of a; b is stepped along
    // and cannot run out earlier.
    if (a.count() != b.count())
        return false;
    typename ZtList<T>::ReadRange ra(a);
    typename ZtList<T>::ReadRange rb(b);
    for (; ra.begin != ra.end; ra.begin.next(), rb.begin.next())
        if (ZtList<T>::cell(ra.begin) != ZtList<T>::cell(rb.begin))
            return false;
    return true;
}

// The words of a TARGET_BODIES block, split at blanks, tabs, carriage returns and line
// feeds.
ZtDArray<ZtStr> splitNames(const ZtStr& text)
{
    ZtDArray<ZtStr> names;
    const char* p = text.chars();
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        // False only after trailing white space. For "hips knee\n" the two words are appended,
        // then the line feed is skipped and start stands at the terminator, so no empty name is
        // added.
        if (p > start)
            names.append(ZtStr(start, static_cast<int>(p - start)));
    }
    return names;
}

// Lets readTimecodeSection refuse a second rule for the same stream. The comparison is exact,
// which works because stream names have had their white space removed by then.
bool hasTargetName(const ZtList<ZaCMTimecodeStreamRule>& rules, const ZtStr& name)
{
    for (ZaCMTimecodeStreamRule& rule : rules)
        if (rule.targetName == name)
            return true;
    return false;
}

// Takes out white space inside the value as well as around it, so "my stream" becomes "mystream".
// It works on a copy; the caller's value stays.
ZtStr withoutSpace(const ZtStr& value)
{
    ZtStr text = value;
    text.removeAllSpace();
    return text;
}

// COPY_SOURCE_STREAM: the rule becomes kind 3 with SOURCE_NAME.
void readCopySourceStream(std::istream& in, ZaCMTimecodeStreamRule& rule)
{
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        // An entry counts only in its proper form, names on a line and TARGET_BODIES as a block.
        // The wrong form is ignored like an unknown tag, so a required name given that way is
        // reported as missing below.
        if (cmdTagIs(tag, "TARGET_NAME") && isLine) {
            rule.targetName = withoutSpace(value);
        } else if (cmdTagIs(tag, "TARGET_BODIES") && !isLine) {
            rule.targetBodies = splitNames(value);
        } else if (cmdTagIs(tag, "SOURCE_NAME") && isLine) {
            rule.sourceName = withoutSpace(value);
            rule.kind = ZaCMTimecodeStreamRule::CopySourceStream;
        }
    }
    if (rule.targetName.isNull())
        ZtError("No TARGET_NAME specified.");
    if (rule.sourceName.isNull())
        ZtError("No SOURCE_NAME specified.");
}

// The supported rate nearest to value among those for the drop-frame setting (with it
// only 29.97df); a tie goes to the lower rate.
float nearestTimecodeRate(bool dropFrame, float value)
{
    float best = 0.0f;
    double bestDistance = 0.0;
    bool found = false;
    for (int r = ZtFrameRate23_976; r <= ZtFrameRate60; ++r) {
        // With drop frame set, this skips every rate except 29.97df; without it, it skips only
        // that one.
        if ((r == ZtFrameRate29_97DF) != dropFrame)
            continue;
        const float rate = ZtFrameRateValue(static_cast<ZtFrameRate>(r));
        const double distance = std::fabs(static_cast<double>(rate) - static_cast<double>(value));
        // The first candidate is taken at any distance, which is what found is for. The strict
        // comparison keeps the earlier of two equally near rates, so a tie goes to the lower rate
        // only while the enumerators run in ascending order.
        if (!found || distance < bestDistance) {
            best = rate;
            bestDistance = distance;
            found = true;
        }
    }
    return best;
}

// CALCULATE_TARGET_STREAM: the rule becomes kind 4.
void readCalculateTargetStream(std::istream& in, ZaCMTimecodeStreamRule& rule)
{
    // The value -1 stands for "not given" and is tested after the loop. The values are gathered in
    // locals and reach the rule only at the end, once every check has passed.
    float timecodeFps = -1.0f;
    float animFps = -1.0f;
    ZtStr start;
    bool dropFrameGiven = false;
    bool dropFrame = false;
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        // Handled before the test for lines, because this is the one entry of the section that has
        // to be a block.
        if (cmdTagIs(tag, "TARGET_BODIES")) {
            if (!isLine)
                rule.targetBodies = splitNames(value);
            continue;
        }
        if (!isLine)
            continue;
        if (cmdTagIs(tag, "TARGET_NAME")) {
            rule.targetName = withoutSpace(value);
        } else if (cmdTagIs(tag, "START_TIMECODE")) {
            // The parse only checks the value: its results are dropped and the text is stored as
            // written. Drop frame is taken from the DROP_FRAME entry, not from the timecode.
            ZtTimecode timecode;
            float fraction;
            bool drop;
            if (!ZtParseTimecode(value.chars(), timecode, fraction, drop, true)) {
                ZtError("Invalid value \"%s\" for START_TIMECODE.", value.chars());
                return;
            }
            start = value;
        } else if (cmdTagIs(tag, "TIMECODE_FPS")) {
            if (!cmdReadFloat(value, &timecodeFps)) {
                ZtError("Unable to read %s.", tag.chars());
                return;
            }
        } else if (cmdTagIs(tag, "ANIM_FPS")) {
            if (!cmdReadFloat(value, &animFps)) {
                ZtError("Unable to read %s.", tag.chars());
                return;
            }
            // Tested as soon as it is read, so a given -1 is reported as invalid and cannot be
            // mistaken for a missing entry later.
            if (animFps <= 0.0f) {
                ZtError("Invalid value \"%f\" for ANIM_FPS.", static_cast<double>(animFps));
                return;
            }
        } else if (cmdTagIs(tag, "DROP_FRAME")) {
            ZtStr text = value;
            int flag;
            if (!ZtReadBool(text, &flag, ZtGlobalStatus())) {
                ZtError("Invalid value for DROP_FRAME.");
                return;
            }
            dropFrame = flag != 0;
            dropFrameGiven = true;
        }
    }
    // Presence can be checked only after the loop, since the entries may come in any order. The
    // first one missing ends the function, so just one of them is reported.
    if (rule.targetName.isNull()) {
        ZtError("No TARGET_NAME specified.");
        return;
    }
    if (start.isNull()) {
        ZtError("No START_TIMECODE specified.");
        return;
    }
    if (timecodeFps == -1.0f) {
        ZtError("No TIMECODE_FPS specified.");
        return;
    }
    if (animFps == -1.0f) {
        ZtError("No ANIM_FPS specified.");
        return;
    }
    if (!dropFrameGiven) {
        ZtError("No DROP_FRAME specified.");
        return;
    }
    const float supported = nearestTimecodeRate(dropFrame, timecodeFps);
    // A difference of up to 0.0001 is taken as rounding in the text and the value stays as read.
    // Anything further off is replaced with a warning and is no error: 100 without drop frame
    // becomes 60, the nearest rate in the range.
    if (std::fabs(supported - timecodeFps) > 0.0001f) {
        ZtWarning("Unsupported timecode rate in CALCULATE_TARGET_STREAM section. Adjusting timecode "
                  "rate from %f to a supported rate of %.3f.",
                  static_cast<double>(timecodeFps), static_cast<double>(supported));
        timecodeFps = supported;
    }
    rule.kind = ZaCMTimecodeStreamRule::CalculateTargetStream;
    rule.startTimecode = start;
    rule.timecodeFps = timecodeFps;
    rule.animFps = animFps;
    rule.dropFrame = dropFrame;
}

// One CONSTANT block; false after an error.
bool readConstant(std::istream& in, ZaCMConstantOverride& constant)
{
    ZtStr name;
    // No method has the number -1, so it serves both for "not given" and for a word outside the
    // table. The entries may come in either order, and a repeated one replaces the earlier.
    int method = -1;
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return false;
        if (next == ZtEntryResult::End)
            break;
        if (cmdTagIs(tag, "NAME")) {
            name = value;
        } else if (cmdTagIs(tag, "MAP_METHOD")) {
            method = wordIndex(mapMethodWords, value);
            if (method < 0) {
                ZtError("Unexpected value \"%s\" for MAP_METHOD.", value.chars());
                return false;
            }
        }
    }
    if (name.isNull()) {
        ZtError("NAME not specified.");
        return false;
    }
    if (method < 0) {
        ZtError("MAP_METHOD not specified.");
        return false;
    }
    // The caller's record is assigned only here, so it is untouched whenever false is returned.
    constant = ZaCMConstantOverride(name, method);
    return true;
}

// SET_SCALE_FACTOR or COPY_SOURCE.
void readRootScalingRule(std::istream& in, bool setScale, ZaCMRootScalingRule& rule)
{
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        // The two block types share this loop, and setScale decides which second tag counts; a
        // SCALE_FACTOR in a COPY_SOURCE block is ignored.
        if (cmdTagIs(tag, "TARGET_ROOT_BODY")) {
            rule.targetRootBody = value;
        } else if (setScale && cmdTagIs(tag, "SCALE_FACTOR")) {
            if (!cmdReadFloat(value, &rule.scaleFactor)) {
                ZtError("Unable to read value for %s.", tag.chars());
                return;
            }
            // kind is set only once the value has been read, so after the loop it also tells
            // whether the required entry was there.
            rule.kind = ZaCMRootScalingRule::SetScaleFactor;
        } else if (!setScale && cmdTagIs(tag, "SOURCE_ROOT_BODY")) {
            rule.sourceRootBody = value;
            rule.kind = ZaCMRootScalingRule::CopySource;
        }
    }
    // Reports the first missing entry only. The function returns nothing, so
    // readRootScalingSection learns of the failure from the status.
    if (rule.targetRootBody.isNull())
        ZtError("No TARGET_ROOT_BODY specified.");
    else if (setScale && rule.kind != ZaCMRootScalingRule::SetScaleFactor)
        ZtError("No SCALE_FACTOR specified.");
    else if (!setScale && rule.kind != ZaCMRootScalingRule::CopySource)
        ZtError("No SOURCE_ROOT_BODY specified.");
}

void writeTargetBodies(std::ostream& out, const ZtDArray<ZtStr>& bodies)
{
    // No block is written for an empty list. A rule read without the block has an empty list as
    // well, so it comes back the same.
    if (bodies.count() == 0)
        return;
    cmdOpenBlock(out, "TARGET_BODIES");
    for (int i = 0; i < bodies.count(); ++i) {
        if (cmdCheckingValues())
            cmdCheckValue("TARGET_BODIES name", bodies[i], ZtValuePlace::ListWord);
        // One name to a line. splitNames breaks at white space, so a name with a blank in it would
        // come back as two; the check above treats each name as a single list word for that
        // reason.
        out << cmdIndent().indent.chars();
        bodies[i].printOn(out);
        out << '\n';
    }
    cmdCloseBlock(out);
}

// A method word, or the stream's bad state for a value outside the table.
void writeWordEntry(std::ostream& out, const char* key, const char* word)
{
    if (!word) {
        // After badbit the stream accepts no more output, so the rest of the file is not written
        // either, and the caller can see the failure from the stream's state.
        out.setstate(std::ios::badbit);
        return;
    }
    cmdWriteTextEntry(out, key, word);
}

}  // namespace

// Gives null for a number outside the table instead of reading past it. writeWordEntry relies on
// that to detect a bad method, so other callers must test for null too.
const char* frameTagMethodWord(int32_t method)
{
    return method >= 0 && method < 3 ? frameTagWords[method] : nullptr;
}

// Follows the same rule as frameTagMethodWord: 0 to 2 give a word, anything else gives null.
const char* constantMapMethodWord(int32_t method)
{
    return method >= 0 && method < 3 ? mapMethodWords[method] : nullptr;
}

// Order counts: the same rules in a different sequence are not equal. What makes two rules equal
// is decided by their own comparison, which may ignore fields.
bool cmdRuleListsEqual(const ZtList<ZaCMTimecodeStreamRule>& a, const ZtList<ZaCMTimecodeStreamRule>& b)
{
    return listsEqual(a, b);
}

bool cmdRuleListsEqual(const ZtList<ZaCMRootScalingRule>& a, const ZtList<ZaCMRootScalingRule>& b)
{
    return listsEqual(a, b);
}

bool cmdRuleListsEqual(const ZtList<ZaCMFrameTagRule>& a, const ZtList<ZaCMFrameTagRule>& b)
{
    return listsEqual(a, b);
}

bool cmdReadFloat(const ZtStr& text, float* value)
{
    // A plain decimal at the very start is converted in place; anything else (blanks
    // first, words, hexadecimal, inexact digits) goes through the token reader.
    double number;
    // An empty text has the terminator here, fails the test and goes to the token reader, which
    // then decides whether that is an error.
    const char first = text.chars()[0];
    if (!((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') ||
        !cmdScanDecimal(text.chars(), false, &number)) {
        ZtStr rest = text;
        if (!ZtReadDouble(rest, &number, true, ZtGlobalStatus()))
            return false;
    }
    // Tested while the number is still a double, because converting a value beyond the range of
    // float is undefined. 1e39 is refused, as FLT_MAX is about 3.4e38, while 1e-50 passes and
    // becomes 0. On failure *value keeps what it had, so a default set by the caller survives.
    if (std::fabs(number) > FLT_MAX) {
        ZtError("Invalid floating point value.");
        return false;
    }
    *value = static_cast<float>(number);
    return true;
}

// Readers

void readTimecodeSection(std::istream& in, ZtList<ZaCMTimecodeStreamRule>& rules)
{
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        // The end of the section and a malformed entry both stop the loop here, and the rules
        // appended so far stay in the list.
        if (ZtNextEntry(in, tag, value, isLine) != ZtEntryResult::Entry)
            return;
        // A new rule for each entry, so nothing is carried over from the previous block.
        ZaCMTimecodeStreamRule rule;
        if (cmdTagIs(tag, "CLEAR_TARGET_STREAM")) {
            if (!isLine)
                continue;
            rule.targetName = withoutSpace(value);
            rule.kind = ZaCMTimecodeStreamRule::ClearTargetStream;
        } else if (cmdTagIs(tag, "COPY_SOURCE_STREAM") || cmdTagIs(tag, "CALCULATE_TARGET_STREAM")) {
            // The value of a block is its inner text, so it can be read with the same entry reader
            // through a stream of its own.
            ZaCMDTextStream sub(value.chars());
            if (cmdTagIs(tag, "COPY_SOURCE_STREAM"))
                readCopySourceStream(sub, rule);
            else
                readCalculateTargetStream(sub, rule);
            // The helpers may return with a half-filled rule, and this test keeps it out of the
            // list. The second message adds the name of the section to the helper's own.
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read %s section.", tag.chars());
                return;
            }
        } else {
            continue;
        }
        // The list comes from the caller, so rules already in it count as well. On a clash the
        // earlier rule stays and reading stops.
        if (hasTargetName(rules, rule.targetName)) {
            ZtError("Multiple occurences of target timecode stream name \"%s\" in APPLY_TIMECODE section.",
                    rule.targetName.chars());
            return;
        }
        rules.append(rule);
    }
}

void readFrameTagSection(std::istream& in, ZtList<ZaCMFrameTagRule>& rules)
{
    // One section makes one rule, so the record lives outside the loop and a repeated entry
    // replaces the earlier one.
    ZaCMFrameTagRule rule;
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        if (cmdTagIs(tag, "PATTERN")) {
            rule.pattern = value;
        } else if (cmdTagIs(tag, "METHOD")) {
            // An unknown word is passed over without a message and leaves the method as it was,
            // which is TransferWhenNotInTarget if none was given before.
            int method = wordIndex(frameTagWords, value);
            if (method >= 0)
                rule.method = method;
        }
    }
    // A section without a pattern adds no rule and reports nothing.
    if (!rule.pattern.isNull())
        rules.append(rule);
}

void readConstantOverrideSection(std::istream& in, ZtList<ZaCMConstantOverrideMap>& maps)
{
    // One section makes one map, and its CONSTANT blocks are collected in file order.
    ZaCMConstantOverrideMap map;
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        if (cmdTagIs(tag, "TARGET_BODY_NAME")) {
            map.targetBodyName = value;
        } else if (cmdTagIs(tag, "SOURCE_BODY_NAME")) {
            map.sourceBodyName = value;
        } else if (cmdTagIs(tag, "CONSTANT")) {
            ZaCMDTextStream sub(value.chars());
            ZaCMConstantOverride constant;
            // readConstant has to run before the status is tested, and the order of the two
            // operands ensures that. Either sign of failure gives up the whole map, including
            // constants already read.
            if (!readConstant(sub, constant) || ZtLastStatusIsError()) {
                ZtError("Unable to read CONSTANT section.");
                return;
            }
            map.constants.append(constant);
        }
    }
    if (map.targetBodyName.isNull()) {
        ZtError("TARGET_BODY_NAME not specified.");
        return;
    }
    // A map without constants overrides nothing and is left out without a message. The missing
    // target name is tested before this, so it is an error even then.
    if (map.constants.count() > 0)
        maps.append(map);
}

void readRootScalingSection(std::istream& in, ZtList<ZaCMRootScalingRule>& rules)
{
    ZtStr tag, value;
    bool isLine;
    for (;;) {
        if (ZtNextEntry(in, tag, value, isLine) != ZtEntryResult::Entry)
            return;
        // Anything but the two known tags is skipped. The flag goes on to readRootScalingRule,
        // which uses it to choose the second entry it requires.
        bool setScale = cmdTagIs(tag, "SET_SCALE_FACTOR");
        if (!setScale && !cmdTagIs(tag, "COPY_SOURCE"))
            continue;
        ZaCMRootScalingRule rule;
        ZaCMDTextStream sub(value.chars());
        readRootScalingRule(sub, setScale, rule);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to read %s section.", tag.chars());
            return;
        }
        rules.append(rule);
    }
}

// Writers

void writeTimecodeSection(std::ostream& out, const ZtList<ZaCMTimecodeStreamRule>& rules,
                          bool sectionWasRead)
{
    // An empty section is not the same as none, since leaving it out implies the default rule.
    // With no rules and sectionWasRead true, an empty APPLY_TIMECODE block is written; with it
    // false, nothing is.
    bool written = sectionWasRead && rules.count() == 0;
    {
        ZtList<ZaCMTimecodeStreamRule>::ReadRange r(rules);
        for (; r.begin != r.end && !written; r.begin.next()) {
            int kind = ZtList<ZaCMTimecodeStreamRule>::cell(r.begin).kind;
            // The range test works only while the three kinds that can be written have adjacent
            // numbers. A list holding nothing but the default rule leaves written false, and the
            // section is omitted.
            written = kind >= ZaCMTimecodeStreamRule::ClearTargetStream &&
                      kind <= ZaCMTimecodeStreamRule::CalculateTargetStream;
        }
    }
    if (!written)
        return;
    ZaCMDValueOwner owner("the APPLY_TIMECODE section");
    cmdOpenBlock(out, "APPLY_TIMECODE");
    for (ZaCMTimecodeStreamRule& item : rules) {
        const ZaCMTimecodeStreamRule& rule = item;
        switch (rule.kind) {
        case ZaCMTimecodeStreamRule::ClearTargetStream:
            cmdWriteEntry(out, "CLEAR_TARGET_STREAM", rule.targetName);
            break;
        case ZaCMTimecodeStreamRule::CopySourceStream:
            cmdOpenBlock(out, "COPY_SOURCE_STREAM");
            cmdWriteEntry(out, "TARGET_NAME", rule.targetName);
            writeTargetBodies(out, rule.targetBodies);
            cmdWriteEntry(out, "SOURCE_NAME", rule.sourceName);
            cmdCloseBlock(out);
            break;
        case ZaCMTimecodeStreamRule::CalculateTargetStream:
            cmdOpenBlock(out, "CALCULATE_TARGET_STREAM");
            cmdWriteEntry(out, "TARGET_NAME", rule.targetName);
            writeTargetBodies(out, rule.targetBodies);
            cmdWriteEntry(out, "START_TIMECODE", rule.startTimecode);
            cmdWriteEntry(out, "TIMECODE_FPS", rule.timecodeFps);
            cmdWriteEntry(out, "ANIM_FPS", rule.animFps);
            cmdWriteYesNoEntry(out, "DROP_FRAME", rule.dropFrame);
            cmdCloseBlock(out);
            break;
        default:
            break;   // the default rule (kind 1) is implied by a file without the section
        }
    }
    cmdCloseBlock(out);
}

void writeFrameTagSections(std::ostream& out, const ZtList<ZaCMFrameTagRule>& rules)
{
    // Each rule gets a section of its own, because readFrameTagSection makes a single rule from a
    // section.
    for (ZaCMFrameTagRule& item : rules) {
        const ZaCMFrameTagRule& rule = item;
        ZaCMDValueOwner owner("the TRANSFER_FRAME_TAG section");
        cmdOpenBlock(out, "TRANSFER_FRAME_TAG");
        cmdWriteEntry(out, "PATTERN", rule.pattern);
        writeWordEntry(out, "METHOD", frameTagMethodWord(rule.method));
        cmdCloseBlock(out);
    }
}

void writeConstantOverrideSections(std::ostream& out, const ZtList<ZaCMConstantOverrideMap>& maps)
{
    for (ZaCMConstantOverrideMap& overrides : maps) {
        const ZaCMConstantOverrideMap& map = overrides;
        ZaCMDValueOwner owner("the BODY_CONSTANT_OVERRIDE_MAPS section");
        cmdOpenBlock(out, "BODY_CONSTANT_OVERRIDE_MAPS");
        cmdWriteEntry(out, "TARGET_BODY_NAME", map.targetBodyName);
        // The source body is optional: the entry is left out when the name is null, and a map read
        // without it has a null name again.
        if (!map.sourceBodyName.isNull())
            cmdWriteEntry(out, "SOURCE_BODY_NAME", map.sourceBodyName);
        for (int i = 0; i < map.constants.count(); ++i) {
            cmdOpenBlock(out, "CONSTANT");
            cmdWriteEntry(out, "NAME", map.constants[i].name);
            writeWordEntry(out, "MAP_METHOD", constantMapMethodWord(map.constants[i].mapMethod));
            cmdCloseBlock(out);
        }
        cmdCloseBlock(out);
    }
}

void writeRootScalingSection(std::ostream& out, const ZtList<ZaCMRootScalingRule>& rules)
{
    // Looks ahead for at least one rule to write, so that a list of NotWritten rules does not
    // leave an empty ASF_ROOT_SCALING block behind.
    bool written = false;
    {
        ZtList<ZaCMRootScalingRule>::ReadRange r(rules);
        for (; r.begin != r.end && !written; r.begin.next())
            written = ZtList<ZaCMRootScalingRule>::cell(r.begin).kind != ZaCMRootScalingRule::NotWritten;
    }
    if (!written)
        return;
    ZaCMDValueOwner owner("the ASF_ROOT_SCALING section");
    cmdOpenBlock(out, "ASF_ROOT_SCALING");
    for (ZaCMRootScalingRule& item : rules) {
        const ZaCMRootScalingRule& rule = item;
        // The list may mix both sorts, so these rules must be skipped here as well; the look-ahead
        // only decides about the section as a whole.
        if (rule.kind == ZaCMRootScalingRule::NotWritten)
            continue;
        if (rule.kind == ZaCMRootScalingRule::SetScaleFactor) {
            cmdOpenBlock(out, "SET_SCALE_FACTOR");
            cmdWriteEntry(out, "TARGET_ROOT_BODY", rule.targetRootBody);
            cmdWriteEntry(out, "SCALE_FACTOR", rule.scaleFactor);
        } else {
            cmdOpenBlock(out, "COPY_SOURCE");
            cmdWriteEntry(out, "TARGET_ROOT_BODY", rule.targetRootBody);
            cmdWriteEntry(out, "SOURCE_ROOT_BODY", rule.sourceRootBody);
        }
        cmdCloseBlock(out);
    }
    cmdCloseBlock(out);
}

void writeInclude(const ZaCMInclude& include, std::ostream& out)
{
    ZaCMDValueOwner owner("the INCLUDE section");
    cmdOpenBlock(out, "INCLUDE");
    // A copy is changed and the include keeps its path. Where the path can be expressed through
    // the data directory variable, the file gets that form and does not depend on where the
    // directory lies.
    ZtStr fileName = include.fileName;
    if (!fileName.isNull())
        fileName = ZtCollapseEnvVar(fileName, ZtDataDirVariableName(), nullptr);
    cmdWriteEntry(out, "FILE_NAME", fileName);
    if (!include.suffix.isNull())
        cmdWriteEntry(out, "SUFFIX", include.suffix);
    cmdCloseBlock(out);
}

// String arrays

int cmdBinarySearch(const ZtArray<ZtStr>& array, const ZtStr& key,
                    int (*compare)(const ZtStr& key, const ZtStr& element))
{
    // The array must be sorted in the order that compare defines, with the key as its first
    // argument: a negative result means that the key comes before the element. If several elements
    // match, the index of any of them may be returned.
    int low = 0;
    int high = array.count() - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int c = compare(key, array[middle]);
        if (c == 0)
            return middle;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

bool cmdStringArraysEqual(const ZtArray<ZtStr>& a, const ZtArray<ZtStr>& b)
{
    // Order and repeats count: "a", "b" differs from "b", "a". removeUnusedVariables ends its loop
    // on this test, and the timecode rules use it for their target bodies.
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
