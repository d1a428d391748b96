// The position and orientation goal parts that the motion expressions ZaCMDPos and
// ZaCMDOrient share with the IK goals ZaCMDIPos and ZaCMDIOrient, their shared text
// block writers, and the entry readers that the motion and IK expression readers share.
//
// A part holds the goal's data; the owner's explicit flag, explicit text and disabled
// flag, and the IK weight, are answered by virtual operations that the owning class
// implements. Readers report to the global status chain; writers write at the shared
// indentation (ZaCMDWriter.h) and never fail.
#ifndef ZACMDGOALPARTS_H
#define ZACMDGOALPARTS_H

#include <cstdint>
#include <iosfwd>

#include "ZaCMAxisMap.h"
#include "ZaCMDChannelValue.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtStr.h"

class ZaCMDIKExpr;

// The position part (TYPE pos).
class ZaCMDPosBase
{
public:
    enum : uint64_t { CheckWord = 0x192837 };

    // Named source with a null name, vectors 0 0 0, "Global", no pass-through, global
    // scaling 100, null relative bodies, transformInRelativeBodySpace true, null curve
    // variable.
    ZaCMDPosBase();
    ZaCMDPosBase(const ZaCMDPosBase& other) = default;   // every field (check words set, not copied)
    ZaCMDPosBase& operator=(const ZaCMDPosBase& other) = default;   // every field but check words
    virtual ~ZaCMDPosBase() = default;

    // Answered by the owning expression.
    virtual bool isExplicit() const = 0;
    virtual const ZtStr& explicitText() const = 0;
    virtual bool isDisabled() const = 0;
    // The IK goal owning this part, null for a motion expression. An owner that answers
    // non-null also answers weightChannel() with its WEIGHT channel.
    virtual const ZaCMDIKExpr* weightOwner() const { return nullptr; }
    virtual const ZaCMDChannelValue* weightChannel() const { return nullptr; }

    // Source (kind, name, sameAsTarget), both positions, offset, coordinate system,
    // global scaling, pass-through, isDisabled, both relative bodies,
    // transformInRelativeBodySpace, and the WEIGHT channels when weightOwner is not null.
    // The explicit fields and the curve variable take no part.
    bool equalsBase(const ZaCMDPosBase& other) const;

    // Fields by size, the flags beside the check word.
    ZtCheckWord<CheckWord, uint32_t> checkWord;
    bool passThrough;                        // DEFORMER PASS_THROUGH
    bool transformInRelativeBodySpace;       // TRANSFORM_IN_RELATIVE_BODY_SPACE
    ZaCMDSourceBody source;                  // SOURCE_BODY
    ZaCMDVectorSlot sourcePosition;          // SOURCE_POSITION
    ZaCMDVectorSlot targetPosition;          // TARGET_POSITION
    ZaCMDVectorSlot offset;                  // OFFSET X Y Z
    ZtStr coordinateSystem;                  // OFFSET COORDINATE_SYSTEM
    ZaCMDChannelValue globalScalingPercent;  // GLOBAL_SCALING_PERCENT
    ZtStr relativeSourceBody;                // RELATIVE_SOURCE_BODY
    ZtStr relativeTargetBody;                // RELATIVE_TARGET_BODY
    ZtStr curveVariable;                     // DEFORMER CURVE_VARIABLE
};

// The orientation part (TYPE orient).
class ZaCMDOrientBase
{
public:
    enum : uint64_t { CheckWord = 0x7182A };

    // Named source with a null name, null relative bodies, vectors 0 0 0, no
    // pass-through, no preserve tilt, axis map X Y Z, null curve variable.
    ZaCMDOrientBase();
    ZaCMDOrientBase(const ZaCMDOrientBase& other);   // every field; always three axes
    ZaCMDOrientBase& operator=(const ZaCMDOrientBase& other);
    virtual ~ZaCMDOrientBase() = default;

    // Source, both orientations, global offset, pass-through, preserve tilt, isDisabled,
    // both relative bodies, and the WEIGHT channels when weightOwner is not null. The
    // axis map, curve variable and explicit fields take no part.
    virtual bool equalsBase(const ZaCMDOrientBase& other) const;
    virtual bool isExplicit() const = 0;
    virtual const ZtStr& explicitText() const = 0;
    virtual bool isDisabled() const = 0;
    virtual const ZaCMDIKExpr* weightOwner() const { return nullptr; }
    virtual const ZaCMDChannelValue* weightChannel() const { return nullptr; }
    // The source's and the three vectors' check words (with their channels').
    virtual bool isValid() const;

    // Fields by size, the flags beside the check word.
    ZtCheckWord<CheckWord, uint32_t> checkWord;
    bool passThrough;                          // DEFORMER PASS_THROUGH
    bool preserveTilt;                         // DEFORMER PRESERVE_TILT
    ZaCMDSourceBody source;                    // SOURCE_BODY
    ZtStr relativeSourceBody;                  // RELATIVE_SOURCE_BODY
    ZtStr relativeTargetBody;                  // RELATIVE_TARGET_BODY
    ZaCMDVectorSlot sourceOrientation;         // SOURCE_ORIENTATION
    ZaCMDVectorSlot targetOrientation;         // TARGET_ORIENTATION
    ZaCMDVectorSlot globalOffset;              // GLOBAL_OFFSET
    ZtArray<ZaCMAxisMap::Type_t> axisMap;      // TARGET_AXIS_MAPPING, three entries
    ZtStr curveVariable;                       // DEFORMER CURVE_VARIABLE
};

// Writers. Names (source and relative bodies, coordinate system, curve variable, an
// attribute's TYPE word) are written with cmdWriteEntry, so that they read back unchanged.

// "EXPLICIT {" and "VALUE: " with the quoted, escaped text (quoteText), or
// "INTERACTIVE {" and "TYPE: " with the kind word; one step more indentation.
void writeExprHeader(std::ostream& out, bool isExplicit, const ZtStr& explicitText, const char* kindWord);
// "DISABLED: " YES or NO, one step less, "}".
void writeExprFooter(std::ostream& out, bool disabled);
// A channel (no range) or a vector, written when needed: always for an interactive
// expression, for an explicit one only when specified (a vector: only its specified
// channels, and only when one is).
void writeChannelWhenNeeded(std::ostream& out, const char* name, const ZaCMDChannelValue& value,
                            bool isExplicit);
void writeVectorWhenNeeded(std::ostream& out, const char* name, const ZaCMDVectorValue& value,
                           bool isExplicit);
// "SOURCE_BODY {" "SAME_AS_TARGET: true" "}" when sameAsTarget; otherwise the line
// "SOURCE_BODY: " and the name when it is not null; otherwise nothing.
void writeSourceBody(std::ostream& out, const ZaCMDSourceBody& source);
// The three axis names separated by single blanks.
ZtStr axisMapText(const ZtArray<ZaCMAxisMap::Type_t>& axisMap);

// The whole EXPLICIT or INTERACTIVE block of a position goal (TYPE pos), its WEIGHT
// included when weightOwner is not null (after DEFORMER, before DISABLED).
void writePosPart(std::ostream& out, const ZaCMDPosBase& part);
// The same for an orientation goal (TYPE orient; WEIGHT after TARGET_AXIS_MAPPING).
void writeOrientPart(std::ostream& out, const ZaCMDOrientBase& part);

// Readers of entries that the motion and IK expression readers share.

// The inner text of a SOURCE_BODY block: SAME_AS_TARGET with a boolean word (true sets
// sameAsTarget and kind 1, false clears sameAsTarget). Stops at the first failure:
// "Unable to read value for \"%s\"." or "Unexpected key word \"%s\".".
void readSourceBodyBlock(std::istream& in, ZaCMDSourceBody& source);
// The inner text of a DEFORMER block: PASS_THROUGH, PRESERVE_TILT (boolean words),
// CURVE_VARIABLE; other tags ignored. A bad boolean reports "Unable to read value for
// \"%s\"." and ends the block.
void readDeformerBlock(std::istream& in, bool& passThrough, bool& preserveTilt, ZtStr& curveVariable);
// The value split at blanks, tabs, line feeds and carriage returns into exactly three
// axis words. False after "Expecting three values." or "Invalid value \"%s\"
// encountered."; out is then unchanged.
bool readAxisWords(const ZtStr& value, ZtArray<ZaCMAxisMap::Type_t>& out);
// readAxisWords, then: a right-handed triple becomes the map; any other leaves X Y Z
// with the warning "Invalid TARGET_AXIS_MAPPING specified, using X Y Z.". False after
// readAxisWords failed (the caller adds "Unable to read TARGET_AXIS_MAPPING section.").
bool readTargetAxisMapping(const ZtStr& value, ZtArray<ZaCMAxisMap::Type_t>& axisMap);

// The kind word of an explicit expression text: after the leading let definitions and
// with all white space removed, the motion form (ik false) answers trans, rot, pos,
// orient, tx … rz for "trans=" … "rz=", else the name before the first "=" (not at
// position 0, text not beginning with "(") as an attribute; the IK form answers pos,
// orient, limitTX … limitRZ, floor for "ikPos(" … "ikFloor(". Otherwise "Unable to
// determine expression type from explicit expression \"%s\"." and null.
ZtStr typeOfExplicitExpression(const ZtStr& text, bool ik);

// The first entry of an EXPLICIT block: it must be VALUE ("Unexpected key word \"%s\"."
// otherwise); backslash-n pairs become line feeds and the text between double quotes is
// taken with its backslash escapes undone ("Value for explicit expression must be
// delimited with double quotes." otherwise); a block without entries or an empty text
// reports "No VALUE specified.". False after a report; the stream then stands after the
// VALUE entry.
bool readExplicitValue(std::istream& in, ZtStr& text);

#endif
