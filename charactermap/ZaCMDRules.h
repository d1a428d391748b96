// The map-wide rule records of a character map and their sections of the file:
// INCLUDE entries, timecode-stream rules (APPLY_TIMECODE), root-scaling rules
// (ASF_ROOT_SCALING), frame-tag transfer rules (TRANSFER_FRAME_TAG) and body constant
// override maps (BODY_CONSTANT_OVERRIDE_MAPS); also the string-array utilities of the
// character-map code.
//
// The document keeps each kind in a ZtList of values (heap copies made with the copy
// constructors below) and destroys them. Records with a check word set it in every
// constructor (copies included) and clear it in the destructor.
//
// The section readers take a stream over a section's inner text, add what they read to
// the list given and report every refusal as an error in the global status chain; the
// caller tests ZtLastStatusIsError() and adds "Unable to read %s section." itself.
#ifndef ZACMDRULES_H
#define ZACMDRULES_H

#include <cstdint>
#include <iosfwd>

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtStr.h"

// One INCLUDE section.
struct ZaCMInclude
{
    enum : uint64_t { CheckWord = 0x4455EA };

    ZaCMInclude();                          // null file name, empty suffix
    ZaCMInclude(const ZaCMInclude& other) = default;  // shares both strings
    ZaCMInclude& operator=(const ZaCMInclude& other) = default;

    bool isValid() const { return checkWord.isValid(); }
    // Equal file names and suffixes.
    bool operator==(const ZaCMInclude& other) const;
    bool operator!=(const ZaCMInclude& other) const { return !(*this == other); }

    ZtCheckWord<CheckWord> checkWord;
    ZtStr fileName;   // environment references expanded
    ZtStr suffix;     // appended to the included map's names; never null once read
};

// One rule of an APPLY_TIMECODE section.
struct ZaCMTimecodeStreamRule
{
    enum : uint64_t { CheckWord = 0x654ABC };
    enum Kind {
        Unset = 0,             // only while a rule is being read
        DefaultMaster = 1,     // the default rule for "master"; never written
        ClearTargetStream = 2,
        CopySourceStream = 3,
        CalculateTargetStream = 4
    };

    ZaCMTimecodeStreamRule();   // kind 0, null names, "00:00:00:00", 30, 60, no drop frame
    ZaCMTimecodeStreamRule(const ZaCMTimecodeStreamRule& other) = default;   // own body-name array
    ZaCMTimecodeStreamRule& operator=(const ZaCMTimecodeStreamRule& other) = default;

    bool isValid() const { return checkWord.isValid(); }
    // Equal target names, target bodies and kinds; kind 3 also the source name; kind 4
    // also start timecode text, both rates and drop frame.
    bool operator==(const ZaCMTimecodeStreamRule& other) const;
    bool operator!=(const ZaCMTimecodeStreamRule& other) const { return !(*this == other); }

    ZtCheckWord<CheckWord> checkWord;
    int32_t kind;
    ZtStr targetName;      // TARGET_NAME, the cleared stream (kind 2), "master" (kind 1)
    ZtStr sourceName;      // SOURCE_NAME (kind 3)
    ZtStr startTimecode;   // START_TIMECODE text as read (kind 4)
    float timecodeFps;     // TIMECODE_FPS (kind 4)
    float animFps;         // ANIM_FPS (kind 4)
    bool dropFrame;        // DROP_FRAME (kind 4)
    ZtDArray<ZtStr> targetBodies;   // TARGET_BODIES (kinds 3 and 4)
};

// One sub-section of ASF_ROOT_SCALING.
struct ZaCMRootScalingRule
{
    enum : uint64_t { CheckWord = 0x61823F };
    enum Kind {
        Unset = 0,
        NotWritten = 1,
        CopySource = 2,       // COPY_SOURCE
        SetScaleFactor = 3    // SET_SCALE_FACTOR
    };

    ZaCMRootScalingRule();   // kind 0, null names, scale factor 1
    ZaCMRootScalingRule(const ZaCMRootScalingRule& other) = default;
    ZaCMRootScalingRule& operator=(const ZaCMRootScalingRule& other) = default;

    bool isValid() const { return checkWord.isValid(); }
    // Equal kinds and target root bodies; kind 2 also the source root body, kind 3 also
    // the scale factor.
    bool operator==(const ZaCMRootScalingRule& other) const;
    bool operator!=(const ZaCMRootScalingRule& other) const { return !(*this == other); }

    ZtCheckWord<CheckWord> checkWord;
    int32_t kind;
    ZtStr targetRootBody;
    ZtStr sourceRootBody;   // kind 2
    float scaleFactor;      // kind 3
};

// One TRANSFER_FRAME_TAG section.
struct ZaCMFrameTagRule
{
    enum : uint64_t { CheckWord = 0x52AB };
    enum Method { Transfer = 0, TransferWhenNotInTarget = 1, NeverTransfer = 2 };

    ZaCMFrameTagRule();   // null pattern, TransferWhenNotInTarget
    ZaCMFrameTagRule(const ZaCMFrameTagRule& other) = default;
    ZaCMFrameTagRule& operator=(const ZaCMFrameTagRule& other) = default;

    bool isValid() const { return checkWord.isValid(); }
    bool operator==(const ZaCMFrameTagRule& other) const;   // pattern and method
    bool operator!=(const ZaCMFrameTagRule& other) const { return !(*this == other); }

    ZtCheckWord<CheckWord> checkWord;
    ZtStr pattern;
    int32_t method;
};

// One CONSTANT of a body constant override map.
struct ZaCMConstantOverride
{
    enum Method { DoNotCopyValueFromSource = 0, CopyValueFromSource = 1, UseTargetDefaultValue = 2 };

    ZaCMConstantOverride() : name(), mapMethod(DoNotCopyValueFromSource) {}
    ZaCMConstantOverride(const ZtStr& n, int32_t method) : name(n), mapMethod(method) {}

    bool operator==(const ZaCMConstantOverride& other) const
    {
        return name == other.name && mapMethod == other.mapMethod;
    }

    ZtStr name;
    int32_t mapMethod;
};

// One BODY_CONSTANT_OVERRIDE_MAPS section (no check word).
struct ZaCMConstantOverrideMap
{
    ZaCMConstantOverrideMap();   // null names, no constants
    ZaCMConstantOverrideMap(const ZaCMConstantOverrideMap& other);   // own entry array
    ZaCMConstantOverrideMap& operator=(const ZaCMConstantOverrideMap& other);
    ~ZaCMConstantOverrideMap();

    bool operator==(const ZaCMConstantOverrideMap& other) const;

    ZtStr targetBodyName;
    ZtStr sourceBodyName;   // may stay null
    ZtDArray<ZaCMConstantOverride> constants;   // in file order
};

// Method words of the file; null for a value outside the table.
const char* frameTagMethodWord(int32_t method);
const char* constantMapMethodWord(int32_t method);

// Element-wise equality of two rule lists (equal counts, pairwise equal in order).
bool cmdRuleListsEqual(const ZtList<ZaCMTimecodeStreamRule>& a, const ZtList<ZaCMTimecodeStreamRule>& b);
bool cmdRuleListsEqual(const ZtList<ZaCMRootScalingRule>& a, const ZtList<ZaCMRootScalingRule>& b);
bool cmdRuleListsEqual(const ZtList<ZaCMFrameTagRule>& a, const ZtList<ZaCMFrameTagRule>& b);

// A number of a rule section: the number reader's message ("No value given.",
// "Invalid floating point value.") for a text that is no number or lies beyond the
// float range, which would otherwise be stored as an infinity that no reader takes.
// The value is stored only on success.
bool cmdReadFloat(const ZtStr& text, float* value);

// Section readers (inner text of the section). Messages, as errors:
// APPLY_TIMECODE: "No TARGET_NAME specified.", "No SOURCE_NAME specified.",
//   "Invalid value \"%s\" for START_TIMECODE.", "Unable to read TIMECODE_FPS.",
//   "Unable to read ANIM_FPS.", "Invalid value \"%f\" for ANIM_FPS.",
//   "Invalid value for DROP_FRAME.", "No START_TIMECODE specified.",
//   "No TIMECODE_FPS specified.", "No ANIM_FPS specified.", "No DROP_FRAME specified.",
//   "Unable to read %s section." (the sub-section), "Multiple occurences of target
//   timecode stream name \"%s\" in APPLY_TIMECODE section."; the warning
//   "Unsupported timecode rate in CALCULATE_TARGET_STREAM section. Adjusting timecode
//   rate from %f to a supported rate of %.3f." keeps reading.
//   Rules are checked for repeated target names against every rule already in the list.
void readTimecodeSection(std::istream& in, ZtList<ZaCMTimecodeStreamRule>& rules);
// TRANSFER_FRAME_TAG: adds one rule when PATTERN was given; reports nothing itself.
void readFrameTagSection(std::istream& in, ZtList<ZaCMFrameTagRule>& rules);
// BODY_CONSTANT_OVERRIDE_MAPS: "Unexpected value \"%s\" for MAP_METHOD.", "NAME not
// specified.", "MAP_METHOD not specified.", "Unable to read CONSTANT section.",
// "TARGET_BODY_NAME not specified."; adds the map only when it holds a constant.
void readConstantOverrideSection(std::istream& in, ZtList<ZaCMConstantOverrideMap>& maps);
// ASF_ROOT_SCALING: "Unable to read value for SCALE_FACTOR.", "No TARGET_ROOT_BODY
// specified.", "No SCALE_FACTOR specified.", "No SOURCE_ROOT_BODY specified.",
// "Unable to read %s section." (the sub-section).
void readRootScalingSection(std::istream& in, ZtList<ZaCMRootScalingRule>& rules);

// Section writers, at the current indentation.
// APPLY_TIMECODE, written when a rule of kind 2, 3 or 4 exists, or when sectionWasRead
// (the map read an APPLY_TIMECODE section) and the list is empty. Kind-1 rules are
// never written.
void writeTimecodeSection(std::ostream& out, const ZtList<ZaCMTimecodeStreamRule>& rules,
                          bool sectionWasRead);
// One TRANSFER_FRAME_TAG block per rule.
void writeFrameTagSections(std::ostream& out, const ZtList<ZaCMFrameTagRule>& rules);
// One BODY_CONSTANT_OVERRIDE_MAPS block per map.
void writeConstantOverrideSections(std::ostream& out, const ZtList<ZaCMConstantOverrideMap>& maps);
// ASF_ROOT_SCALING, written when a rule of a kind other than 1 exists.
void writeRootScalingSection(std::ostream& out, const ZtList<ZaCMRootScalingRule>& rules);
// One INCLUDE block: FILE_NAME with a leading data directory written as a reference to
// the data-directory variable, SUFFIX whenever it is not null.
void writeInclude(const ZaCMInclude& include, std::ostream& out);

// String arrays.
// The index of an element that compare(key, element) answers 0 for, halving the range
// around the middle; -1 when none (also for an empty array).
int cmdBinarySearch(const ZtArray<ZtStr>& array, const ZtStr& key,
                    int (*compare)(const ZtStr& key, const ZtStr& element));
// Equal counts and pairwise equal strings.
bool cmdStringArraysEqual(const ZtArray<ZtStr>& a, const ZtArray<ZtStr>& b);

#endif
