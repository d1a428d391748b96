/*
 * Collects the entries of one motion or IK expression into a ZaCMDGoalValues and then hands them
 * on to a position or orientation part. cmdReadGoalValues sets the type and passes each further
 * entry to cmdReadGoalEntry, which tries the field tables first and then the three entries that
 * need code of their own. An entry unknown here goes back to the caller, whose own reader gets the
 * next try. Once the text is read, one of the two take functions moves the values out, so a
 * collection serves one expression.
 */
#include "ZaCMDGoalValues.h"

#include <iterator>
#include <utility>

#include "ZaCMDTextStream.h"

namespace {

// The default coordinate system word, one text shared by every collection.
const ZtStr& globalWord()
{
    // Built on the first call, so a collection constructed during static initialization still
    // finds the word ready.
    static const ZtStr word("Global");
    return word;
}

// The entries that differ only in key, member and message.
const ZaCMDField<ZaCMDGoalValues, ZtStr> kNameFields[] = {
    {"RELATIVE_SOURCE_BODY", &ZaCMDGoalValues::relativeSourceBody, nullptr},
    {"RELATIVE_TARGET_BODY", &ZaCMDGoalValues::relativeTargetBody, nullptr},
};
// Both PASS_THROUGH keywords point at the same member, so they are two spellings of one flag.
// DEFORMER hands that flag to its block reader as well.
const ZaCMDField<ZaCMDGoalValues, bool> kBoolFields[] = {
    {"TRANSFORM_IN_RELATIVE_BODY_SPACE", &ZaCMDGoalValues::transformInRelativeBodySpace,
     "Unable to read value for \"%s\"."},
    {"PASS_THROUGH_LATTICE", &ZaCMDGoalValues::passThrough, "Unable to read value for \"%s\"."},
    {"PASS_THROUGH_DEFORMER", &ZaCMDGoalValues::passThrough, "Unable to read value for \"%s\"."},
    {"DISABLED", &ZaCMDGoalValues::disabled, "Unable to read value for \"%s\"."},
};
const ZaCMDField<ZaCMDGoalValues, ZaCMDChannelValue> kChannelFields[] = {
    {"GLOBAL_SCALING_PERCENT", &ZaCMDGoalValues::scalingPercent, "Unable to read value for %s."},
};
const ZaCMDField<ZaCMDGoalValues, ZaCMDVectorValue> kVectorFields[] = {
    {"GLOBAL_OFFSET", &ZaCMDGoalValues::offset, "Unable to read %s section."},
};
// The counts come from the arrays themselves, so a new row in a table above needs no change here.
const ZaCMDFieldTables<ZaCMDGoalValues> kGoalFields = {
    kNameFields, std::size(kNameFields), kBoolFields, std::size(kBoolFields),
    kChannelFields, std::size(kChannelFields), kVectorFields, std::size(kVectorFields),
};

// SOURCE_BODY: a line names the body; a failed block is reported and the reading goes on.
void readSourceBodyEntry(ZaCMDGoalValues& values, const ZtStr& value, bool isLine)
{
    if (isLine) {
        values.source.name = value;
        return;
    }
    ZaCMDTextStream text(value.chars());
    readSourceBodyBlock(text, values.source);
    // Only the message is kept. The later entries are still read, and cmdReadGoalValues then
    // returns false at the end of the text, so no expression is made.
    if (ZtLastStatusIsError())
        values.softFailure = "Unable to read SOURCE_BODY section.";
}

// Unlike SOURCE_BODY, a failure here is returned as Failed and ends the reading at this entry.
ZaCMDFieldRead readDeformerEntry(ZaCMDGoalValues& values, const ZtStr& value)
{
    ZaCMDTextStream text(value.chars());
    readDeformerBlock(text, values.passThrough, values.preserveTilt, values.curveVariable);
    if (!ZtLastStatusIsError())
        return ZaCMDFieldRead::Read;
    ZtError("Unable to read value for DEFORMER.");
    return ZaCMDFieldRead::Failed;
}

ZaCMDFieldRead readAxisMappingEntry(ZaCMDGoalValues& values, const ZtStr& value, bool ik)
{
    // The test needs the type word to be set already, which is why TYPE has to come first in an
    // INTERACTIVE text. With ik false and type "trans" the entry is refused, while with ik true
    // only "pos" is.
    if (ik ? cmdTagIs(values.type, "pos") : cmdTagIs(values.type, "trans")) {
        ZtError("TARGET_AXIS_MAPPING specified for \"%s\" expression.", ik ? "pos" : "trans");
        return ZaCMDFieldRead::Failed;
    }
    if (readTargetAxisMapping(value, values.axisMap))
        return ZaCMDFieldRead::Read;
    ZtError("Unable to read TARGET_AXIS_MAPPING section.");
    return ZaCMDFieldRead::Failed;
}

}  // namespace

ZaCMDGoalValues::ZaCMDGoalValues()
    : transformInRelativeBodySpace(true), coordinateSystem(globalWord()), scalingPercent(100.0f),
      passThrough(false), preserveTilt(false), disabled(false)
{
}

ZaCMDFieldRead cmdReadGoalEntry(ZaCMDGoalValues& values, const ZtStr& tag, const ZtStr& value, bool isLine,
                                bool ik)
{
    // Only Unknown falls through to the entries below. A table entry that failed to read is
    // returned at once and is not tried again.
    const ZaCMDFieldRead field = cmdReadField(kGoalFields, values, tag, value, isLine);
    if (field != ZaCMDFieldRead::Unknown)
        return field;
    if (cmdTagIs(tag, "SOURCE_BODY")) {
        readSourceBodyEntry(values, value, isLine);
        // Read is returned even when the block failed, because softFailure carries that failure to
        // the end of the text.
        return ZaCMDFieldRead::Read;
    }
    if (cmdTagIs(tag, "DEFORMER"))
        return readDeformerEntry(values, value);
    if (cmdTagIs(tag, "TARGET_AXIS_MAPPING"))
        return readAxisMappingEntry(values, value, ik);
    // No message is given here, since the entry may still belong to the pass reader's own kinds.
    return ZaCMDFieldRead::Unknown;
}

// Leaves the strings, vectors and channels of the collection moved from, so they must not be read
// afterwards. The type, disabled, preserveTilt and axisMap are not taken, and a caller that needs
// them has to fetch them itself.
void cmdTakePosPart(ZaCMDPosBase& part, ZaCMDGoalValues& values)
{
    part.source = std::move(values.source);
    part.relativeSourceBody = std::move(values.relativeSourceBody);
    part.relativeTargetBody = std::move(values.relativeTargetBody);
    part.transformInRelativeBodySpace = values.transformInRelativeBodySpace;
    // The same two vectors serve as positions here and as orientations in cmdTakeOrientPart.
    part.sourcePosition = std::move(values.sourceVector);
    part.targetPosition = std::move(values.targetVector);
    part.offset = std::move(values.offset);
    part.coordinateSystem = std::move(values.coordinateSystem);
    part.globalScalingPercent = std::move(values.scalingPercent);
    part.passThrough = values.passThrough;
    part.curveVariable = std::move(values.curveVariable);
}

// Takes preserveTilt and the axis map, but leaves transformInRelativeBodySpace, the coordinate
// system and the scaling behind.
void cmdTakeOrientPart(ZaCMDOrientBase& part, ZaCMDGoalValues& values)
{
    part.source = std::move(values.source);
    part.relativeSourceBody = std::move(values.relativeSourceBody);
    part.relativeTargetBody = std::move(values.relativeTargetBody);
    part.sourceOrientation = std::move(values.sourceVector);
    part.targetOrientation = std::move(values.targetVector);
    part.globalOffset = std::move(values.offset);
    part.passThrough = values.passThrough;
    part.preserveTilt = values.preserveTilt;
    part.curveVariable = std::move(values.curveVariable);
    // A count of 0 means that no mapping was read. Moving the empty array over would wipe out the
    // identity map the part starts with.
    if (values.axisMap.count() > 0)
        part.axisMap = std::move(values.axisMap);
}
