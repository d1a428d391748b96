// Matching a motion-capture document to a skeleton by channel name: "rx", "TZ", "sy" and
// so on name a DOF, any other name an attribute of the node.
#include "ZaAMCMotion.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"

namespace {

enum DOFKind { NotADOF, Rotation, Translation, Scale };

// A DOF channel name: exactly two characters, R/r, T/t or s, then the axis.
DOFKind dofChannel(const ZaOptionalText& channel, int* axis)
{
    // A missing name or one of any other length, "rxy" for example, is no DOF and goes on to the
    // attribute lookup in applyGroup.
    if (!channel.isSet() || channel.text().size() != 2)
        return NotADOF;
    const char k = channel.text()[0];
    const char a = channel.text()[1];
    // The axis is written before the kind is known, so "qx" sets it to 0 and still returns
    // NotADOF. Callers may use the axis only with a real kind.
    if (a == 'x' || a == 'X')
        *axis = 0;
    else if (a == 'y' || a == 'Y')
        *axis = 1;
    else if (a == 'z' || a == 'Z')
        *axis = 2;
    else
        return NotADOF;
    if (k == 'r' || k == 'R')
        return Rotation;
    if (k == 't' || k == 'T')
        return Translation;
    // Only a small s names a scale: "SX" comes back as NotADOF and is then looked up as an
    // attribute.
    return k == 's' ? Scale : NotADOF;
}

// Gives the 1-based system variable id of a DOF; applyGroup takes a result below 1 as not driven.
// The axis must be 0 to 2, and a kind other than Rotation or Translation is read as a scale, so
// NotADOF must be sorted out before the call.
int dofSysVarId(const ZaUnlockedBodyMap& bodyMap, DOFKind kind, int axis)
{
    // Both tables are indexed by the axis from dofChannel and must keep the order x, y, z.
    static int (ZaUnlockedTransformList::*const kRotations[])() const = {
        &ZaUnlockedTransformList::rxSysVarId, &ZaUnlockedTransformList::rySysVarId,
        &ZaUnlockedTransformList::rzSysVarId};
    static int (ZaUnlockedTransformList::*const kTranslations[])() const = {
        &ZaUnlockedTransformList::txSysVarId, &ZaUnlockedTransformList::tySysVarId,
        &ZaUnlockedTransformList::tzSysVarId};
    if (kind == Rotation)
        return (bodyMap.*kRotations[axis])();
    if (kind == Translation)
        return (bodyMap.*kTranslations[axis])();
    return axis == 0 ? bodyMap.scaleX : axis == 1 ? bodyMap.scaleY : bodyMap.scaleZ;
}

std::string text(const ZtStr& s)
{
    return s.isNull() ? std::string() : std::string(s.chars());
}

std::string printedNumber(double number)
{
    char buffer[512];
    // With "%lf" 1.5 prints as "1.500000". The largest double takes 309 digits before the point,
    // so sign, point and six decimals still fit the buffer.
    ZtClassicFormat(buffer, sizeof buffer, "%lf", number);
    return buffer;
}

// A finished lookup of one AMC node name. The node is not null here, because lookUp stores an
// entry only after finding one.
struct NodeMaps
{
    const ZaASFNode* node;
    const ZaUnlockedBodyMap* bodyMap;   // null when the mapping has none
};

// Points at a value inside the current sample, to be written once the frame exists. It must not be
// kept beyond that sample.
struct TagValue
{
    const ZaAMCChannelValue* value;
    const ZaASFNode* node;
};

struct MissingAttribute
{
    int bodyId;
    const ZaBodyMapAttribute* attribute;
    const ZaASFNode* node;
};

class ChannelMatching
{
public:
    ChannelMatching(ZaMotion& motion, const ZaASFDocument& asf, ZaAMCDocument& amc, const ZaMapping& mapping)
        : motion_(motion), asf_(asf), amc_(amc), mapping_(mapping), units_(ZaAMCEffectiveUnits(amc, asf))
    {
    }

    void run()
    {
        // Declared outside the sample loop, so a channel that a sample leaves out keeps the value
        // of the sample before; until first given it is 0.
        ZtArray<ZaVar> values;
        values.setSize(mapping_.numSysVars(), ZaVar(0.0f));
        ZtArray<bool> hasFraction;
        hasFraction.setSize(static_cast<int>(amc_.timecodeSpecs.size()), false);

        for (int s = 0; s < amc_.samples.count(); ++s) {
            const ZaAMCSample& sample = amc_.samples[s];
            std::vector<TagValue> tagValues;
            std::vector<MissingAttribute> missing;
            // A failed group ends the whole run at once: the frames of earlier samples stay in the
            // motion, while the subframe step and the collected warnings are skipped.
            for (int g = 0; g < sample.dofGroups.count(); ++g)
                if (!applyGroup(sample.dofGroups[g], values, tagValues, missing))
                    return;
            // The frame takes its values at insertion, so all groups have to be applied first.
            // Tags need the frame and therefore wait in the two lists.
            ZaFrame* frame = motion_.insertFrame(ZaFrame(sample.number, values));
            frame->setTimecodesFromAMCSample(hasFraction, amc_.timecodeSpecs, sample);
            for (const TagValue& t : tagValues)
                setAttributeTag(*frame, t);
            for (const MissingAttribute& m : missing) {
                // Only an attribute kept in a tag gets the text "unknown". One with a system
                // variable keeps what values already holds, but its node is reported just the
                // same.
                if (m.attribute->sysVarId < 1)
                    ZaSetTagInOwnedList(frame->tags, ZaAMCAttributeTagName(m.attribute->tagName(m.bodyId)),
                                        ZtStr("unknown"));
                generated_.insert(m.node->nameOrNull());
            }
            frame->copyTagsFromAMCSample(sample);
        }

        // Has to follow the loop, since hasFraction goes through every sample's
        // setTimecodesFromAMCSample call first.
        ZaSpreadMissingAMCSubframes(motion_, amc_, hasFraction);
        warnAbout("Generated missing AMC attribute values for:", generated_);
        warnAbout("Ignoring unexpected AMC attribute names:", unexpected_);
        warnAbout("AMC float attributes with incorect type set to 0:", wrongNumeric_);
        warnAbout("AMC string attributes with incorect value type:", wrongString_);
    }

private:
    // The node and body map of an AMC node name, looked up once; null after the error
    // that ends the application.
    const NodeMaps* lookUp(const ZtStr& name)
    {
        auto it = lookups_.find(name);
        if (it != lookups_.end())
            return &it->second;
        const ZaASFNode* node = nullptr;
        // Bones are searched before roots, so a bone wins over a root of the same name. A null
        // name skips both searches and ends in the error.
        if (!name.isNull()) {
            node = asf_.findBone(name.chars());
            if (!node)
                node = asf_.findRoot(name.chars());
        }
        if (!node) {
            ZtGlobalStatus().error(
                ZtStr(("Could not find a bone or root named \"" + text(name) + "\" in the asf.").c_str()));
            return nullptr;
        }
        // The address stays valid when later names are added, because std::map does not move its
        // elements.
        return &(lookups_[name] = NodeMaps{node, mapping_.bodyMap(node->id)});
    }

    bool applyGroup(const ZaAMCDOFGroup& group, ZtArray<ZaVar>& values, std::vector<TagValue>& tagValues,
                    std::vector<MissingAttribute>& missing)
    {
        const ZtStr name = group.name ? ZaAMCNameToStr(*group.name) : ZtStr();
        const NodeMaps* maps = lookUp(name);
        if (!maps)
            return false;
        const ZaASFNode& node = *maps->node;
        const ZaUnlockedBodyMap* bodyMap = maps->bodyMap;
        // One flag per attribute of the body map. Without a body map it is empty, which keeps the
        // closing loop from touching the null pointer.
        std::vector<bool> given(bodyMap ? static_cast<size_t>(bodyMap->attributes.count()) : 0, false);

        for (const ZaAMCChannelValue& v : group.values) {
            int axis = 0;
            const DOFKind kind = dofChannel(v.channel, &axis);
            // Name and type must both fit: an "rx" that holds an integer or a quoted text is
            // handled as an attribute named "rx".
            if ((v.type == ZaAMCChannelValue::Float || v.type == ZaAMCChannelValue::Double) && kind != NotADOF) {
                const int id = bodyMap ? dofSysVarId(*bodyMap, kind, axis) : 0;
                if (id < 1 || id > values.count()) {
                    // The skeleton node lacks the DOF: nothing to store it in.
                    if (mismatched_.insert(name).second)
                        ZtGlobalStatus().warning(ZtStr(
                            ("The degrees of freedom in the AMC do not match the degrees of freedom in the ASF for bone '" +
                             text(name) + "'.")
                                .c_str()));
                    continue;
                }
                float x = v.unknown ? 0.0f : static_cast<float>(v.number);
                // The variables hold radians, inches and, for scales, the distance from 1. A
                // factor of 1.25 is stored as 0.25, so the initial 0 means unscaled.
                if (kind == Rotation)
                    x = ZaAMCAngleToRadians(units_.angle, x);
                else if (kind == Translation)
                    x = units_.length.lengthToInches(x);
                else
                    x -= 1.0f;
                values[id - 1] = x;
                continue;
            }
            const ZtStr channel = v.channel.str();
            if (channel.isNull() || !node.findAttr(channel.chars())) {
                unexpected_.insert(channel.isNull() ? ZtStr("") : channel);
                continue;
            }
            int index = -1;
            const ZaBodyMapAttribute* attribute = bodyMap ? bodyMap->findAttribute(channel, &index) : nullptr;
            if (!attribute)
                continue;
            // An id below 1 marks an attribute without a system variable, whose text goes into a
            // frame tag.
            if (attribute->sysVarId < 1) {
                tagValues.push_back(TagValue{&v, &node});
            } else if (attribute->sysVarId <= values.count()) {
                float x = 0.0f;
                if (v.type == ZaAMCChannelValue::Float || v.type == ZaAMCChannelValue::Double)
                    x = v.unknown ? 0.0f : static_cast<float>(v.number);
                else
                    wrongNumeric_.insert(channel);
                values[attribute->sysVarId - 1] = x;
            }
            // Also set when the type was wrong, so such an attribute is not reported as missing as
            // well.
            given[static_cast<size_t>(index)] = true;
        }
        for (size_t i = 0; i < given.size(); ++i)
            if (!given[i])
                missing.push_back(MissingAttribute{bodyMap->bodyId, &bodyMap->attributes[static_cast<int>(i)], &node});
        return true;
    }

    void setAttributeTag(ZaFrame& frame, const TagValue& t)
    {
        const ZaAMCChannelValue& v = *t.value;
        const ZtStr channel = v.channel.str();
        // For an attribute "mood" this reads the node's constant "mood.type", which declares the
        // value type.
        const ZaASFConst* typeConst = t.node->findConst((text(channel) + ".type").c_str());
        const bool declaredString = typeConst && typeConst->isString() &&
                                    !static_cast<const ZaASFStrConst*>(typeConst)->value.isNull() &&
                                    static_cast<const ZaASFStrConst*>(typeConst)->value.compareNoCase("string") == 0;
        std::string value;
        bool wrongKind = false;
        switch (v.type) {
        case ZaAMCChannelValue::Quoted:
            value = text(v.text());
            wrongKind = !declaredString;
            break;
        case ZaAMCChannelValue::Word:
            value = text(v.text());
            wrongKind = declaredString;
            break;
        case ZaAMCChannelValue::Float:
        case ZaAMCChannelValue::Double:
            value = printedNumber(v.number);
            wrongKind = declaredString;
            break;
        default:   // integer, boolean: as the file writer writes them
            value = text(ZaAMCAttributeTagText(v));
            wrongKind = declaredString;
            break;
        }
        // A wrong kind only adds the name to the warning; the text is still written to the tag.
        if (wrongKind)
            wrongString_.insert(channel);
        if (v.unknown)
            value.clear();
        ZaSetTagInOwnedList(frame.tags, ZaAMCAttributeTagName(channel), ZtStr(value.c_str()));
    }

    // The set holds each name once, so a problem repeated in every sample gives one entry in a
    // single warning.
    static void warnAbout(const char* heading, const std::set<ZtStr>& names)
    {
        if (names.empty())
            return;
        std::string out = heading;
        for (const ZtStr& n : names)
            out += " " + text(n);
        ZtGlobalStatus().warning(ZtStr(out.c_str()));
    }

    ZaMotion& motion_;
    const ZaASFDocument& asf_;
    ZaAMCDocument& amc_;
    const ZaMapping& mapping_;
    const ZaAMCResolvedUnits units_;
    std::map<ZtStr, NodeMaps> lookups_;
    std::set<ZtStr> mismatched_;   // nodes warned about a DOF they lack
    // Filled over all samples and reported at the end of run. The first set holds node names, the
    // other three channel names.
    std::set<ZtStr> generated_, unexpected_, wrongNumeric_, wrongString_;
};

}  // namespace

void ZaApplyAMCByChannel(ZaMotion& motion, const ZaASFDocument& asf, ZaAMCDocument& amc, const ZaMapping& mapping)
{
    ChannelMatching(motion, asf, amc, mapping).run();
}
