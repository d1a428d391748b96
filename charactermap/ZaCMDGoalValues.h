// The values one EXPLICIT or INTERACTIVE entry of a motion or IK pass collects before its
// expression is made (internal to this folder): the part both pass readers share, the
// entries they take alike, the reading of one expression's entries, and the position and
// orientation parts filled from the values. Messages go to the global chain.
#ifndef ZACMDGOALVALUES_H
#define ZACMDGOALVALUES_H

#include <istream>

#include "ZaCMAxisMap.h"
#include "ZaCMDChannelValue.h"
#include "ZaCMDEntryHelpers.h"
#include "ZaCMDGoalParts.h"
#include "ZaCMDTagMatch.h"
#include "ZtArray.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtTaggedBlock.h"

// Each pass reader derives its own collection, adding the values only its kinds hold.
struct ZaCMDGoalValues
{
    // Null names, vectors 0 0 0, "Global", scaling 100, transformInRelativeBodySpace true,
    // the flags false, an empty axis map.
    ZaCMDGoalValues();

    ZtStr type;
    ZaCMDSourceBody source;
    ZtStr relativeSourceBody;
    ZtStr relativeTargetBody;
    bool transformInRelativeBodySpace;
    ZaCMDVectorValue sourceVector;
    ZaCMDVectorValue targetVector;
    ZaCMDVectorValue offset;   // the offset vector; the motion reader's post offset
    ZtStr coordinateSystem;
    ZaCMDChannelValue scalingPercent;
    bool passThrough;
    bool preserveTilt;
    ZtStr curveVariable;
    ZtArray<ZaCMAxisMap::Type_t> axisMap;   // empty until read: the part's own identity map
    bool disabled;
    // A block whose failure was reported while the reading went on: the entry's message.
    const char* softFailure = nullptr;
};

// The entries both readers take alike: RELATIVE_SOURCE_BODY, RELATIVE_TARGET_BODY,
// TRANSFORM_IN_RELATIVE_BODY_SPACE, PASS_THROUGH_LATTICE, PASS_THROUGH_DEFORMER, DISABLED,
// GLOBAL_SCALING_PERCENT, GLOBAL_OFFSET, SOURCE_BODY, DEFORMER and TARGET_AXIS_MAPPING
// (refused for a "pos" goal of an IK pass, a "trans" expression of a motion pass).
ZaCMDFieldRead cmdReadGoalEntry(ZaCMDGoalValues& values, const ZtStr& tag, const ZtStr& value, bool isLine,
                                bool ik);

// Reads the entries of one expression into the values. With an explicit text the type word
// comes from it (ik: the IK form); in an INTERACTIVE text from TYPE, which must come first.
// Every other entry goes to cmdReadGoalEntry and, when it is none of those, to
// readOwn(tag, value, isLine), which answers a ZaCMDFieldRead; an entry neither takes is
// an unexpected keyword. True when the text was read to its end with a type word: the
// expression is to be made; false after a failure's messages or without a type word.
template <class Values, class ReadOwn>
bool cmdReadGoalValues(std::istream& in, const ZtStr* explicitText, bool ik, Values& values, ReadOwn readOwn)
{
    if (explicitText) {
        // The entry is abandoned when the typing leaves an error newest (its own message,
        // or one pending before the call).
        values.type = typeOfExplicitExpression(*explicitText, ik);
        if (values.type.isNull() || ZtLastStatusIsError())
            return false;
    }
    ZtStatusChain& status = ZtGlobalStatus();
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine, status)) == ZtEntryResult::Entry) {
        if (!explicitText) {
            if (cmdTagIs(tag, "TYPE")) {
                values.type = value;
                continue;
            }
            if (values.type.isNull()) {
                ZtError("TYPE must be the first entry in a INTERACTIVE section.");
                return false;
            }
        }
        ZaCMDFieldRead read = cmdReadGoalEntry(values, tag, value, isLine, ik);
        if (read == ZaCMDFieldRead::Unknown)
            read = readOwn(tag, value, isLine);
        if (read == ZaCMDFieldRead::Unknown)
            cmdUnexpectedKeyWord(tag);
        if (read != ZaCMDFieldRead::Read)
            return false;
    }
    if (r == ZtEntryResult::Malformed)
        return false;
    if (values.softFailure) {
        // The block's own message is in the chain; make sure it stays the newest error.
        if (!ZtLastStatusIsError())
            ZtError("%s", values.softFailure);
        return false;
    }
    return !values.type.isNull();
}

// The position and orientation parts of a pos or orient expression, their values moved
// out of the collection (an empty axis map keeps the part's own).
void cmdTakePosPart(ZaCMDPosBase& part, ZaCMDGoalValues& values);
void cmdTakeOrientPart(ZaCMDOrientBase& part, ZaCMDGoalValues& values);

#endif
