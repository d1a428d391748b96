// The shared steps of applying a motion-capture document onto a skeleton: value
// conversions, attribute tags, frame timecodes and tags, and the dispatch.
#include "ZaAMCMotion.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZaTagList.h"
#include "ZtFatal.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"

namespace {

// Turns motion-capture sample values, tags and timecodes into the form a motion stores, and
// chooses the matching that fills it. ZaApplyAMC builds a mapping from the skeleton, passes it to
// one of two matchings, and sets the frame rate last. The value, unit and tag helpers keep no
// state between calls. The two ZaFrame methods fill one frame from one sample, and
// ZaSpreadMissingAMCSubframes reads the fraction flags they gather, so it belongs after the last
// frame.
const float kDegreesToRadians = 0.017453292f;
const float kRadiansToDegrees = 57.295776f;

}  // namespace

bool ZaASFDocument::supportsLevel(int level) const
{
    // A version outside the range ends the process instead of returning false, so the header's
    // version must be set before this is asked.
    if (header.version < ZaASFVersion11 || header.version > ZaASFVersion22) {
        std::fputs("Invalid case.\n", stderr);
        std::abort();
    }
    return level <= header.version;
}

void ZaSetTagInOwnedList(ZaTagList*& owner, const ZtStr& name, const ZtStr& value)
{
    const bool removes = value.isNull() || value.length() == 0;
    if (!owner) {
        // Removing from a list that was never made leaves the pointer null, so no list is
        // allocated just to be deleted.
        if (removes)
            return;
        owner = new ZaTagList;
    }
    owner->setTag(name, removes ? ZtStr() : value);
    if (owner->count() == 0) {
        delete owner;
        owner = nullptr;
    }
}

const char* ZaAMCChannelTypeName(int code)
{
    static const char* const kNames[] = {"X Translation", "Y Translation", "Z Translation",
                                         "X Rotation",    "Y Rotation",    "Z Rotation",
                                         nullptr,         "X Scale",       "Y Scale",
                                         "Z Scale"};
    // Codes start at 1 and the table at 0, so code 8 reads entry 7, "X Scale". Code 7 is in range
    // but lands on the null entry.
    return code >= 1 && code <= 10 ? kNames[code - 1] : nullptr;
}

ZtStr ZaASFAttrType(const ZaASFNode& node, const ZaASFAttr& attribute)
{
    // An attribute "foo" is looked up as the constant "foo.type".
    const ZtStr typeName = (attribute.name.isNull() ? ZtStr("") : attribute.name) + ".type";
    const ZaASFConst* c = node.findConst(typeName.chars());
    // isString must be tested before the cast, since the constant may be of another kind.
    if (c && c->isString() && !static_cast<const ZaASFStrConst*>(c)->value.isNull())
        return static_cast<const ZaASFStrConst*>(c)->value;
    return ZtStr("float");
}

bool ZaASFAttrIsNumeric(const ZaASFNode& node, const ZaASFAttr& attribute)
{
    // An attribute with no declared type counts as numeric, because ZaASFAttrType falls back to
    // "float".
    const ZtStr type = ZaASFAttrType(node, attribute);
    return type.compareNoCase("float") == 0 || type.compareNoCase("boolean") == 0 ||
           type.compareNoCase("int") == 0;
}

ZtStr ZaAMCNameToStr(const ZaOptionalText& name)
{
    return name.str();
}

float ZaAMCValueNumber(const ZaAMCChannelValue& value)
{
    // The unknown flag outranks the type, so a number left in such a value is not read.
    if (value.unknown)
        return 0.0f;
    switch (value.type) {
    case ZaAMCChannelValue::Float:
        return static_cast<float>(value.number);
    case ZaAMCChannelValue::Integer:
        // Halves round upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
        return std::floor(static_cast<float>(value.number) + 0.5f);
    case ZaAMCChannelValue::Boolean:
        return value.number != 0.0 ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float ZaAMCAngleToRadians(const ZaASFUnits& angle, float value)
{
    // With a multiplier of 2 in degrees, 45 becomes 90 and then about 1.5708 radians.
    value *= angle.multiplier();
    if (angle.unit == ZaASFUnits::Degrees)
        value *= kDegreesToRadians;
    return value;
}

float ZaAMCRadiansToAngle(const ZaASFUnits& angle, float radians)
{
    // Undoes ZaAMCAngleToRadians: with a multiplier of 2, 1.5708 becomes 0.7854 and then 45
    // degrees. The multiplier must not be 0.
    radians /= angle.multiplier();
    if (angle.unit == ZaASFUnits::Degrees)
        radians *= kRadiansToDegrees;
    return radians;
}

ZtStr ZaAMCAttributeTagText(const ZaAMCChannelValue& value)
{
    if (value.unknown)
        return ZtStr("");
    std::ostringstream out;
    // The classic locale keeps the decimal sign a point, whatever the program's global locale is.
    out.imbue(std::locale::classic());
    switch (value.type) {
    case ZaAMCChannelValue::Float:
        ZtWriteFloat(out, static_cast<float>(value.number));
        break;
    case ZaAMCChannelValue::Double:
        ZtWriteDouble(out, value.number);
        break;
    case ZaAMCChannelValue::Integer:
    case ZaAMCChannelValue::Boolean: {
        ZtStatusChain quiet;   // these kinds never fail to write
        value.write(out, quiet);
        break;
    }
    default:
        // Text kinds bypass the stream, and a null text becomes an empty one.
        return value.text().isNull() ? ZtStr("") : value.text();
    }
    const std::string text = out.str();
    return ZtStr(text.c_str());
}

ZtStr ZaAMCAttributeTagName(const ZtStr& name)
{
    return ZtStr("$$a_") + (name.isNull() ? ZtStr("") : name);
}

ZaAMCResolvedUnits ZaAMCEffectiveUnits(const ZaAMCHeader& amc, const ZaASFDocument& asf)
{
    if (amc.resolvedUnits)
        return *amc.resolvedUnits;
    ZaAMCResolvedUnits units;
    // The result goes into a local copy and the header stays unchanged, so every call on an
    // unresolved header resolves again.
    ZaAMCResolveUnits(units, asf, amc);
    return units;
}

// ----------------------------------------------------------------------------------------
// Frame steps

void ZaFrame::setTimecodesFromAMCSample(ZtArray<bool>& streamHasFraction,
                                        const std::vector<ZaAMCTimecodeSpec>& specs,
                                        const ZaAMCSample& sample)
{
    // Timecodes pair with specs by position, and the shorter of the two lists sets the limit.
    const int n = std::min(sample.timecodes.count(), static_cast<int>(specs.size()));
    for (int i = 0; i < n; ++i) {
        const ZaAMCSampleTimecode& value = *sample.timecodes[i];
        // An unset timecode leaves whatever the frame already holds for that stream.
        if (value.unset)
            continue;
        const bool fractional = value.fraction > 0.0f;
        // Flags are only ever raised here, so one sample with a fraction marks its stream for the
        // whole motion. The array must start out false to mean anything.
        if (fractional && i < streamHasFraction.count())
            streamHasFraction[i] = true;
        if (specs[static_cast<size_t>(i)].name == "master") {
            masterTimecode = value.timecode;
            noMasterTimecode = false;
            // Without a fraction the frame's masterFraction is left alone, while a named stream
            // gets an explicit 0.
            if (fractional)
                masterFraction = value.fraction;
        } else {
            setTimecode(specs[static_cast<size_t>(i)].name, value.timecode, fractional ? value.fraction : 0.0f);
        }
    }
}

void ZaFrame::copyTagsFromAMCSample(const ZaAMCSample& sample)
{
    if (!sample.tags)
        return;
    for (ZaTagList::ReadRange r(*sample.tags); r.begin != r.end; r.begin.next()) {
        const ZaTagPair& pair = ZaTagList::pair(r.begin);
        // Names starting with "$$" are held back, so a sample's own tag cannot overwrite an
        // attribute tag such as "$$a_foo" built by ZaAMCAttributeTagName.
        if (!pair.name.isNull() && pair.name.comparePrefix("$$") == 0)
            continue;
        ZaSetTagInOwnedList(tags, pair.name, pair.value);
    }
}

void ZaSpreadMissingAMCSubframes(ZaMotion& motion, const ZaAMCDocument& amc,
                                 const ZtArray<bool>& streamHasFraction)
{
    for (size_t i = 0; i < amc.timecodeSpecs.size(); ++i) {
        const int position = static_cast<int>(i);
        // A stream beyond the end of the flags counts as having no fractions and is restriped too.
        if (position < streamHasFraction.count() && streamHasFraction[position])
            continue;
        motion.restripeFractions(amc.timecodeSpecs[i].name);
    }
}

// ----------------------------------------------------------------------------------------
// Dispatch

void ZaApplyAMC(ZaMotion& motion, const ZaASFDocument& asf, const ZaASFDocument* reference,
                ZaAMCDocument& amc, bool withAttributes)
{
    ZaMapping mapping;
    mapping.addASFBodyMaps(asf, withAttributes);
    // On this return the motion keeps its frames and its frame rate.
    if (ZtLastStatusIsError() || amc.samples.count() == 0)
        return;
    // Values carry channel names only where the reader reads them by channel.
    if (ZaAMCReadsByChannel(amc.version, amc.dataMode))
        ZaApplyAMCByChannel(motion, asf, amc, mapping);
    else
        ZaApplyAMCByDOFOrder(motion, asf, reference, amc, mapping);
    if (amc.samplesPerSecond > 0.0f)
        motion.setFrameRate(amc.samplesPerSecond);
}
