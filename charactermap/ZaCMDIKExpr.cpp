/*
 * Implements the four kinds of IK goal and the body set's factories that create them. Each goal
 * can copy itself, write itself as an expression block, compare itself with another goal and show
 * its channels to a visitor. The position and orientation goals leave the writing and part of the
 * comparison to their shared parts and add a weight, while floor and limit goals write a header,
 * their entries and a footer themselves. The explicit flag in the common base steers what floor
 * and limit goals write.
 */
#include "ZaCMDIKExpr.h"

#include <ostream>

#include "ZaCMDPass.h"
#include "ZaCMDVisitor.h"
#include "ZaCMDWriter.h"
#include "ZtFatal.h"

namespace {

// The two overloads let visitChannels treat a field alike whether it is a plain vector, visited
// here as x, y, z, or a slot that does its own visiting.
void visitVector(ZaCMDConstChannelVisitor& visitor, const ZaCMDVectorValue& v)
{
    visitor.visit(v.x);
    visitor.visit(v.y);
    visitor.visit(v.z);
}

void visitVector(ZaCMDConstChannelVisitor& visitor, const ZaCMDVectorSlot& v)
{
    v.visit(visitor);
}

// One side of a limit: "LOWER {" or "UPPER {", the value, the WEIGHT block and, for an
// interactive goal, the two DISABLED lines. Written when the goal is interactive or the
// side names a channel.
void writeLimitSide(std::ostream& out, const char* name, bool isExplicit, bool enabled,
                    const ZaCMDChannelValue& value, bool weightEnabled, const ZaCMDChannelValue& weight)
{
    // An explicit goal drops the side only when neither its value nor its weight names a channel.
    // If just the weight does, the whole block is still opened. An interactive goal gets past this
    // test even with default values.
    if (isExplicit && !value.specified && !weight.specified)
        return;
    cmdOpenBlock(out, name);
    writeChannelWhenNeeded(out, "VALUE", value, isExplicit);
    // The weight has a nested block of its own, so the DISABLED inside it belongs to the weight
    // and the one after it to the side. Swapping the closing line and the second DISABLED would
    // change which of them is switched off.
    cmdOpenBlock(out, "WEIGHT");
    writeChannelWhenNeeded(out, "VALUE", weight, isExplicit);
    // The flag is stored as enabled and written as disabled, so weightEnabled false passes true
    // here.
    if (!isExplicit)
        cmdWriteYesNoEntry(out, "DISABLED", !weightEnabled);
    cmdCloseBlock(out);
    if (!isExplicit)
        cmdWriteYesNoEntry(out, "DISABLED", !enabled);
    cmdCloseBlock(out);
}

}  // namespace

// ZaCMDIKExpr

ZaCMDIKExpr::ZaCMDIKExpr() : disabled(false), isExplicit(false), explicitText() {}

// ZaCMDIPos

ZaCMDIPos::ZaCMDIPos() : ZaCMDIKExpr(), ZaCMDPosBase(), weight(1.0f) {}

// Both bases have to be named with other. A base left out would be default constructed, and the
// copy would lose the disabled flag and explicit text, or the part's data.
ZaCMDIPos::ZaCMDIPos(const ZaCMDIPos& other) : ZaCMDIKExpr(other), ZaCMDPosBase(other), weight(other.weight) {}

ZaCMDIKExpr* ZaCMDIPos::clone() const
{
    return new ZaCMDIPos(*this);
}

std::ostream& ZaCMDIPos::write(std::ostream& out) const
{
    // The goal goes in as its own part. The part can ask back for the explicit flag, the text, the
    // disabled flag and the weight through the virtuals this class overrides.
    writePosPart(out, *this);
    return out;
}

bool ZaCMDIPos::operator==(const ZaCMDIKExpr& other) const
{
    // The kind test has to come before the static_cast, which checks nothing itself. The other
    // comparisons below follow the same order.
    if (!other.isPos())
        return false;
    const ZaCMDIPos& o = static_cast<const ZaCMDIPos&>(other);
    return disabled == o.disabled && relativeSourceBody == o.relativeSourceBody &&
           relativeTargetBody == o.relativeTargetBody &&
           transformInRelativeBodySpace == o.transformInRelativeBodySpace && equalsBase(o) && weight == o.weight;
}

void ZaCMDIPos::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    visitVector(visitor, sourcePosition);
    visitVector(visitor, targetPosition);
    visitVector(visitor, offset);
    visitor.visit(globalScalingPercent);
    visitor.visit(weight);
}

bool ZaCMDIPos::isValid() const
{
    // Only the weight decides the answer. The source, target, offset and scaling take no part in
    // it.
    return weight.isValid();
}

// ZaCMDIOrient

ZaCMDIOrient::ZaCMDIOrient() : ZaCMDIKExpr(), ZaCMDOrientBase(), weight(1.0f) {}

ZaCMDIOrient::ZaCMDIOrient(const ZaCMDIOrient& other)
    : ZaCMDIKExpr(other), ZaCMDOrientBase(other), weight(other.weight)
{
}

ZaCMDIKExpr* ZaCMDIOrient::clone() const
{
    return new ZaCMDIOrient(*this);
}

std::ostream& ZaCMDIOrient::write(std::ostream& out) const
{
    // Works as in ZaCMDIPos::write, with the orientation part asking the goal back through the
    // same set of virtuals.
    writeOrientPart(out, *this);
    return out;
}

bool ZaCMDIOrient::operator==(const ZaCMDIKExpr& other) const
{
    if (!other.isOrient())
        return false;
    const ZaCMDIOrient& o = static_cast<const ZaCMDIOrient&>(other);
    return disabled == o.disabled && relativeSourceBody == o.relativeSourceBody &&
           relativeTargetBody == o.relativeTargetBody && equalsBase(o) && weight == o.weight;
}

void ZaCMDIOrient::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    visitVector(visitor, sourceOrientation);
    visitVector(visitor, targetOrientation);
    visitVector(visitor, globalOffset);
    visitor.visit(weight);
}

bool ZaCMDIOrient::isValid() const
{
    return weight.isValid();
}

// ZaCMDIFloor

ZaCMDIFloor::ZaCMDIFloor()
    : ZaCMDIKExpr(), local(0.0f, 0.0f, 0.0f), height(0.0f), normal(0.0f, 1.0f, 0.0f), weight(1.0f)
{
}

ZaCMDIFloor::ZaCMDIFloor(const ZaCMDIFloor& other)
    : ZaCMDIKExpr(other), local(other.local), height(other.height), normal(other.normal), weight(other.weight)
{
}

ZaCMDIKExpr* ZaCMDIFloor::clone() const
{
    return new ZaCMDIFloor(*this);
}

std::ostream& ZaCMDIFloor::write(std::ostream& out) const
{
    // One flag is passed to the header and to every entry, so the whole block is written in one
    // form, explicit or interactive.
    const bool e = ZaCMDIKExpr::isExplicit;
    writeExprHeader(out, e, explicitText, "floor");
    writeVectorWhenNeeded(out, "LOCAL", local, e);
    writeChannelWhenNeeded(out, "HEIGHT", height, e);
    writeVectorWhenNeeded(out, "NORMAL", normal, e);
    writeChannelWhenNeeded(out, "WEIGHT", weight, e);
    writeExprFooter(out, disabled);
    return out;
}

bool ZaCMDIFloor::operator==(const ZaCMDIKExpr& other) const
{
    if (!other.isFloor())
        return false;
    const ZaCMDIFloor& o = static_cast<const ZaCMDIFloor&>(other);
    return disabled == o.disabled && local == o.local && height == o.height && normal == o.normal &&
           weight == o.weight;
}

void ZaCMDIFloor::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    visitVector(visitor, local);
    visitor.visit(height);
    visitVector(visitor, normal);
    visitor.visit(weight);
}

bool ZaCMDIFloor::isValid() const
{
    // Here every channel and vector is tested, and the first one that fails settles the result.
    return local.isValid() && height.isValid() && normal.isValid() && weight.isValid();
}

// ZaCMDILimit

const char* ikLimitChannelName(int32_t channel)
{
    // The position of a name is its channel number and must match the Channel enum. Both the
    // writing and the reading of TYPE words go through this table, so reordering it would change
    // which channel a word means.
    static const char* const names[] = {"RX", "RY", "RZ", "TX", "TY", "TZ"};
    return channel >= 0 && channel < 6 ? names[channel] : nullptr;
}

int32_t ikLimitChannelOfType(const ZtStr& typeWord)
{
    // "limit" has 5 letters and a channel name 2, hence 7. The length test guarantees that exactly
    // two letters remain after the prefix, so a longer word is refused. For "limitTY" the rest is
    // "TY", which matches at index 4, and 4 is returned.
    if (typeWord.length() != 7 || typeWord.comparePrefix("limit") != 0)
        return -1;
    const ZtStr channelName = typeWord.from(5);
    for (int32_t c = 0; c < 6; ++c)
        if (channelName == ikLimitChannelName(c))
            return c;
    return -1;
}

ZaCMDILimit::ZaCMDILimit()
    : ZaCMDIKExpr(), channel(RX), lowerEnabled(false), lowerWeightEnabled(false), upperEnabled(false),
      upperWeightEnabled(false), lower(0.0f), lowerWeight(1.0f), upper(0.0f), upperWeight(1.0f)
{
}

ZaCMDILimit::ZaCMDILimit(const ZaCMDILimit& other)
    : ZaCMDIKExpr(other), channel(other.channel), lowerEnabled(other.lowerEnabled),
      lowerWeightEnabled(other.lowerWeightEnabled), upperEnabled(other.upperEnabled),
      upperWeightEnabled(other.upperWeightEnabled), lower(other.lower), lowerWeight(other.lowerWeight),
      upper(other.upper), upperWeight(other.upperWeight)
{
}

ZaCMDIKExpr* ZaCMDILimit::clone() const
{
    return new ZaCMDILimit(*this);
}

std::ostream& ZaCMDILimit::write(std::ostream& out) const
{
    const bool e = ZaCMDIKExpr::isExplicit;
    ZtStr kindWord;
    // Only an interactive goal needs the kind word, for example "limitTY" for channel 4. An
    // explicit goal skips this step and with it the range test on the channel.
    if (!e) {
        const char* name = ikLimitChannelName(channel);
        // The name is null for a channel outside 0 to 5, and it must not reach the concatenation
        // below.
        if (!name)
            ZtFatal("Invalid case in switch statement.");
        kindWord = ZtStr("limit") + name;
    }
    writeExprHeader(out, e, explicitText, kindWord.chars());
    writeLimitSide(out, "LOWER", e, lowerEnabled, lower, lowerWeightEnabled, lowerWeight);
    writeLimitSide(out, "UPPER", e, upperEnabled, upper, upperWeightEnabled, upperWeight);
    writeExprFooter(out, disabled);
    return out;
}

bool ZaCMDILimit::operator==(const ZaCMDIKExpr& other) const
{
    if (!other.isLimit())
        return false;
    const ZaCMDILimit& o = static_cast<const ZaCMDILimit&>(other);
    // The values of a disabled side still count. Two goals with the lower side off but lower
    // values of 0 and 5 are unequal.
    return disabled == o.disabled && channel == o.channel && lowerEnabled == o.lowerEnabled &&
           lower == o.lower && lowerWeightEnabled == o.lowerWeightEnabled && lowerWeight == o.lowerWeight &&
           upperEnabled == o.upperEnabled && upper == o.upper && upperWeightEnabled == o.upperWeightEnabled &&
           upperWeight == o.upperWeight;
}

void ZaCMDILimit::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    // All four channels are visited whatever the enabled flags say, so a visitor also sees those
    // of a side that is switched off.
    visitor.visit(lower);
    visitor.visit(lowerWeight);
    visitor.visit(upper);
    visitor.visit(upperWeight);
}

bool ZaCMDILimit::isValid() const
{
    return lower.isValid() && lowerWeight.isValid() && upper.isValid() && upperWeight.isValid();
}

// The factories of the body set.

ZaCMDIPos* ZaCMDBodyIKExprs::addPos()
{
    // The goal joins the set with its default values, and the caller fills it in through the
    // returned pointer. The set owns it, so the caller must not delete it.
    ZaCMDIPos* goal = new ZaCMDIPos;
    addExpr(goal);
    return goal;
}

ZaCMDIOrient* ZaCMDBodyIKExprs::addOrient()
{
    ZaCMDIOrient* goal = new ZaCMDIOrient;
    addExpr(goal);
    return goal;
}

ZaCMDIFloor* ZaCMDBodyIKExprs::addFloor()
{
    // Until the caller changes it, the new goal describes a floor at height 0 with normal 0 1 0
    // and weight 1.
    ZaCMDIFloor* goal = new ZaCMDIFloor;
    addExpr(goal);
    return goal;
}

ZaCMDILimit* ZaCMDBodyIKExprs::addLimit()
{
    // A new limit starts on channel RX with both sides and their weights disabled. The caller has
    // to set the channel and enable the sides it wants.
    ZaCMDILimit* goal = new ZaCMDILimit;
    addExpr(goal);
    return goal;
}
