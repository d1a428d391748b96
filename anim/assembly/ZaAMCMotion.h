// A motion-capture sample document applied onto an ASF skeleton: the mapping built from
// the skeleton, one frame per sample with the values in the system's units (inches,
// radians, scale factor minus 1), attribute values without a system variable as frame
// tags "$$a_<name>", the sample's timecodes and tags. The values are matched to the
// skeleton by DOF order or, for a file fully specified by channel, by channel name.
//
// Reports go to the global status chain; an application stops after a stage that leaves
// an error newest, an error left there before the call too.
// Also the timecode streams an animation takes from such a document.
#ifndef ZAAMCMOTION_H
#define ZAAMCMOTION_H

#include <climits>

#include "ZaAMCHeader.h"
#include "ZtArray.h"
#include "ZtStr.h"

class ZaAMCChannelValue;
class ZaAMCDocument;
class ZaASFAttr;
class ZaASFDocument;
class ZaASFNode;
class ZaASFUnits;
class ZaMapping;
class ZaMotion;
class ZaOptionalText;
class ZaTagList;
class ZtTimecodeStream;

// One stream per timecode entry of the document, at a supported rate (with a
// warning when it differs), appended; the first stream of each name whose samples carry
// fractions gets auxFlag2 set.
void ZaAddAMCTimecodeStreams(ZtArray<ZtTimecodeStream>& streams, const ZaAMCDocument& amc);

// Builds the mapping of the skeleton and runs the matching the document asks for; sets
// the motion's frame rate from the samples per second when above 0. reference is the
// document's reference skeleton or null.
void ZaApplyAMC(ZaMotion& motion, const ZaASFDocument& asf, const ZaASFDocument* reference,
                ZaAMCDocument& amc, bool withAttributes);
void ZaApplyAMCByDOFOrder(ZaMotion& motion, const ZaASFDocument& asf, const ZaASFDocument* reference,
                          ZaAMCDocument& amc, const ZaMapping& mapping);
void ZaApplyAMCByChannel(ZaMotion& motion, const ZaASFDocument& asf, ZaAMCDocument& amc,
                         const ZaMapping& mapping);
// Restripes the fractions of every stream whose flag stayed false.
void ZaSpreadMissingAMCSubframes(ZaMotion& motion, const ZaAMCDocument& amc,
                                 const ZtArray<bool>& streamHasFraction);

// Sets a tag in a list held by pointer: the list is made on first use and deleted (the
// pointer cleared) when it is left empty. An empty or null value removes the tag.
void ZaSetTagInOwnedList(ZaTagList*& owner, const ZtStr& name, const ZtStr& value);

// "X Translation" .. "Z Scale" for DOF codes 1..6 and 8..10; null for any other code.
const char* ZaAMCChannelTypeName(int code);
// The text of the node's string constant <attribute>.type, else "float".
ZtStr ZaASFAttrType(const ZaASFNode& node, const ZaASFAttr& attribute);
// Declared "float", "boolean" or "int", in any case.
bool ZaASFAttrIsNumeric(const ZaASFNode& node, const ZaASFAttr& attribute);
ZtStr ZaAMCNameToStr(const ZaOptionalText& name);

// The conversions both matchings and the export share.
// A value as a float before units: "unknown" 0, float, integer rounded (floor(x + 0.5)),
// boolean 0 or 1, anything else 0.
float ZaAMCValueNumber(const ZaAMCChannelValue& value);
// Radians from the angle units (degrees: times 0.017453292), and back (times 57.295776).
float ZaAMCAngleToRadians(const ZaASFUnits& angle, float value);
float ZaAMCRadiansToAngle(const ZaASFUnits& angle, float radians);
// The tag text of an attribute value: empty for "unknown", a float with 9 and a double
// with 16 significant digits, integer and boolean as the AMC writer writes them, texts
// as they are.
ZtStr ZaAMCAttributeTagText(const ZaAMCChannelValue& value);
// "$$a_" and the name.
ZtStr ZaAMCAttributeTagName(const ZtStr& name);
// The units in force: the document's resolved units, else resolved now from it and asf.
ZaAMCResolvedUnits ZaAMCEffectiveUnits(const ZaAMCHeader& amc, const ZaASFDocument& asf);

#endif
