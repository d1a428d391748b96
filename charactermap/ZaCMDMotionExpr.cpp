/*
 * Builds, clones, compares and writes the expressions of a copy-motion pass. A single write in the
 * translation base serves translations, rotations, degrees of freedom and attributes: it asks the
 * virtual kind queries and kindWord which entries apply, so the derived classes supply just their
 * word and extra fields. Positions and orientations pass the writing to the helpers for their goal
 * part. Comparison tests the kind first, and only then casts and compares fields. The body
 * factories append a default expression to the body's list and return it for the caller to fill
 * in.
 */
#include "ZaCMDMotionExpr.h"

#include <ostream>

#include "ZaCMDPass.h"
#include "ZaCMDVisitor.h"
#include "ZaCMDWriter.h"
#include "ZtFatal.h"

namespace {

void visitVector(ZaCMDConstChannelVisitor& visitor, const ZaCMDVectorSlot& v)
{
    v.visit(visitor);
}

// No return follows the last call, so this relies on ZtFatal not coming back. Callers that want to
// avoid the stop must test the type first, as writeCompositeAtOnce does.
const char* compositeWord(int32_t type)
{
    if (type == ZaCMDMotionExpr::CompositeReplace)
        return "REPLACE";
    if (type == ZaCMDMotionExpr::CompositeAdd)
        return "ADD";
    ZtFatal("Invalid composite type.");
}

// The BASE_TRANSLATION or BASE_ROTATION block of a translation-family expression stored
// at once (cmdPutBlock) when its scaling is a one-line channel; false when it must be
// written line by line.
bool writeBaseBlockAtOnce(std::ostream& out, const ZaCMDTrans& t, bool trans, bool isExplicit)
{
    if (!cmdChannelIsOneLine(t.baseScalingPercent, false))
        return false;
    // Two entries at most: an explicit block holds only SCALING_PERCENT, any other has
    // USE_SOURCE_BODY before it. The order must match the line-by-line branch in
    // ZaCMDTrans::write, or the text would depend on which way was taken.
    ZaCMDBlockEntry entries[2];
    int count = 0;
    if (!isExplicit)
        entries[count++] = ZaCMDBlockEntry{"USE_SOURCE_BODY", cmdKeyLength("USE_SOURCE_BODY"), 0.0f,
                                           t.useSourceBody ? "TRUE" : "FALSE"};
    entries[count++] = ZaCMDBlockEntry{"SCALING_PERCENT", cmdKeyLength("SCALING_PERCENT"), t.baseScalingPercent.value};
    return trans ? cmdPutBlock(out, "BASE_TRANSLATION", cmdKeyLength("BASE_TRANSLATION"), entries, count)
                 : cmdPutBlock(out, "BASE_ROTATION", cmdKeyLength("BASE_ROTATION"), entries, count);
}

// The COMPOSITE block stored at once when its percent is a one-line channel and its type
// is known (an unknown one is left to the general way, which stops at it).
bool writeCompositeAtOnce(std::ostream& out, const ZaCMDMotionExpr& x, bool isExplicit)
{
    // The type matters only where it is written. With compositeType 0 an explicit expression still
    // goes through here, since its block has no TYPE, while a non-explicit one returns false and
    // then stops in compositeWord when write reaches the TYPE line.
    if (!cmdChannelIsOneLine(x.percent, false) ||
        (!isExplicit && x.compositeType != ZaCMDMotionExpr::CompositeReplace &&
         x.compositeType != ZaCMDMotionExpr::CompositeAdd))
        return false;
    ZaCMDBlockEntry entries[2];
    int count = 0;
    if (!isExplicit)
        entries[count++] = ZaCMDBlockEntry{"TYPE", cmdKeyLength("TYPE"), 0.0f, compositeWord(x.compositeType), true};
    entries[count++] = ZaCMDBlockEntry{"PERCENT", cmdKeyLength("PERCENT"), x.percent.value};
    return cmdPutBlock(out, "COMPOSITE", cmdKeyLength("COMPOSITE"), entries, count);
}

ZaCMDVectorValue offsetVector(const ZaCMDChannelValue& offset)
{
    ZaCMDVectorValue v;
    v.x = offset;
    return v;
}

}  // namespace

// ZaCMDMotionExpr

ZaCMDMotionExpr::ZaCMDMotionExpr()
    : compositeType(CompositeReplace), percent(100.0f), explicitText(), disabled(false),
      isExplicit(false)
{
}

// ZaCMDTrans

ZaCMDTrans::ZaCMDTrans()
    : ZaCMDMotionExpr(), useSourceBody(false), source(), parentOffset(), preOffset(), postOffset(),
      scalingPercent(100.0f), baseScalingPercent(100.0f)
{
}

// Every field has to be named here, because a member left out of a hand-written copy constructor
// is default-initialized without any warning and clone would lose its value. A new field also
// needs a place in equalsTransFields.
ZaCMDTrans::ZaCMDTrans(const ZaCMDTrans& other)
    : ZaCMDMotionExpr(other), useSourceBody(other.useSourceBody), source(other.source),
      parentOffset(other.parentOffset), preOffset(other.preOffset), postOffset(other.postOffset),
      scalingPercent(other.scalingPercent), baseScalingPercent(other.baseScalingPercent)
{
}

ZaCMDTrans::~ZaCMDTrans() {}

ZaCMDMotionExpr* ZaCMDTrans::clone() const
{
    return new ZaCMDTrans(*this);
}

ZtStr ZaCMDTrans::kindWord() const
{
    return ZtStr("trans");
}

// Entry order is fixed by the sequence below. An explicit expression leaves out the source body,
// the axis mapping and the composite type, and writes its base and composite blocks only when
// their channel is marked as specified.
std::ostream& ZaCMDTrans::write(std::ostream& out) const
{
    const bool e = isExplicit;
    writeExprHeader(out, e, explicitText, kindWord().chars());
    if (!e)
        writeSourceBody(out, source);
    const bool trans = isTrans();
    const bool rot = isRot();
    // The at-once writer stands last in the condition because it produces output: it may run only
    // once the block is known to be due. When it returns false, the body writes the same block
    // line by line. Degrees of freedom and attributes are neither trans nor rot, so they get no
    // base block.
    if ((trans || rot) && (!e || baseScalingPercent.specified) && !writeBaseBlockAtOnce(out, *this, trans, e)) {
        cmdOpenBlock(out, trans ? "BASE_TRANSLATION" : "BASE_ROTATION");
        if (!e)
            cmdWriteLine(out, useSourceBody ? "USE_SOURCE_BODY: TRUE" : "USE_SOURCE_BODY: FALSE");
        cmdWriteChannel(out, "SCALING_PERCENT", baseScalingPercent, false);
        cmdCloseBlock(out);
    }
    // These kinds have a single scalar offset, kept in the x channel of postOffset, so y and z do
    // not reach the text.
    if (isDOF() || isAttr()) {
        writeChannelWhenNeeded(out, "OFFSET", postOffset->x, e);
    } else if (trans) {
        writeVectorWhenNeeded(out, "PRE_OFFSET", *preOffset, e);
    } else if (rot) {
        writeVectorWhenNeeded(out, "PARENT_OFFSET", *parentOffset, e);
        writeVectorWhenNeeded(out, "PRE_OFFSET", *preOffset, e);
        writeVectorWhenNeeded(out, "POST_OFFSET", *postOffset, e);
    }
    writeChannelWhenNeeded(out, "SCALING_PERCENT", scalingPercent, e);
    // Only ZaCMDRot answers true to isRot, which is what makes this downcast valid. A new class
    // that overrides isRot would have to derive from ZaCMDRot.
    if (rot && !e)
        cmdWriteAxisMapEntry(out, "TARGET_AXIS_MAPPING", static_cast<const ZaCMDRot*>(this)->axisMap);
    if ((!e || percent.specified) && !writeCompositeAtOnce(out, *this, e)) {
        cmdOpenBlock(out, "COMPOSITE");
        if (!e) {
            cmdWriteWordEntry(out, "TYPE", compositeWord(compositeType));
        }
        cmdWriteChannel(out, "PERCENT", percent, false);
        cmdCloseBlock(out);
    }
    writeExprFooter(out, disabled);
    return out;
}

// Does not look at the kind, so two different kinds with equal shared fields would match. Each
// operator== must test the kind before calling it and compare its own extra fields itself.
bool ZaCMDTrans::equalsTransFields(const ZaCMDTrans& other) const
{
    return disabled == other.disabled && compositeType == other.compositeType && percent == other.percent &&
           isExplicit == other.isExplicit && explicitText == other.explicitText && source == other.source &&
           parentOffset == other.parentOffset && preOffset == other.preOffset && postOffset == other.postOffset &&
           scalingPercent == other.scalingPercent && useSourceBody == other.useSourceBody &&
           baseScalingPercent == other.baseScalingPercent;
}

bool ZaCMDTrans::operator==(const ZaCMDMotionExpr& other) const
{
    return other.isTrans() && equalsTransFields(static_cast<const ZaCMDTrans&>(other));
}

void ZaCMDTrans::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    visitVector(visitor, parentOffset);
    visitVector(visitor, preOffset);
    visitVector(visitor, postOffset);
    visitor.visit(scalingPercent);
    visitor.visit(baseScalingPercent);
}

bool ZaCMDTrans::isValid() const
{
    return percent.isValid() && source.isValid() && parentOffset.isValid() && preOffset.isValid() &&
           postOffset.isValid() && scalingPercent.isValid() && baseScalingPercent.isValid();
}

// ZaCMDRot

ZaCMDRot::ZaCMDRot() : ZaCMDTrans(), axisMap()
{
    setIdentityAxisMap(axisMap);
}

// Starts from the identity map and then overlays at most three entries, so a shorter source map
// still gives a full one: with two entries in other, the third keeps its identity value.
ZaCMDRot::ZaCMDRot(const ZaCMDRot& other) : ZaCMDTrans(other), axisMap()
{
    setIdentityAxisMap(axisMap);
    for (int i = 0; i < 3 && i < other.axisMap.count(); ++i)
        axisMap[i] = other.axisMap[i];
}

ZaCMDRot::~ZaCMDRot() {}

ZaCMDMotionExpr* ZaCMDRot::clone() const
{
    return new ZaCMDRot(*this);
}

ZtStr ZaCMDRot::kindWord() const
{
    return ZtStr("rot");
}

bool ZaCMDRot::operator==(const ZaCMDMotionExpr& other) const
{
    if (!other.isRot())
        return false;
    const ZaCMDRot& rot = static_cast<const ZaCMDRot&>(other);
    // Indexes three entries on both sides without checking the counts. The constructors set the
    // map up for this, and code that changes the public axisMap must keep three entries in it.
    for (int i = 0; i < 3; ++i)
        if (axisMap[i] != rot.axisMap[i])
            return false;
    return equalsTransFields(rot);
}

// ZaCMDDOF

ZaCMDDOF::ZaCMDDOF() : ZaCMDTrans(), axis(0), isTranslation(true) {}

ZaCMDDOF::ZaCMDDOF(const ZaCMDDOF& other) : ZaCMDTrans(other), axis(other.axis), isTranslation(other.isTranslation) {}

ZaCMDMotionExpr* ZaCMDDOF::clone() const
{
    return new ZaCMDDOF(*this);
}

// Joins a letter for the type with one for the axis: isTranslation false and axis 1 give "ry". An
// axis outside 0 to 2 gives "?" as the second letter instead of reading past the table.
ZtStr ZaCMDDOF::kindWord() const
{
    static const char* const axes[] = {"x", "y", "z"};
    ZtStr word(isTranslation ? "t" : "r");
    word.append(axis >= 0 && axis < 3 ? axes[axis] : "?");
    return word;
}

bool ZaCMDDOF::operator==(const ZaCMDMotionExpr& other) const
{
    if (!other.isDOF())
        return false;
    const ZaCMDDOF& dof = static_cast<const ZaCMDDOF&>(other);
    return axis == dof.axis && isTranslation == dof.isTranslation && equalsTransFields(dof);
}

// Replaces the whole vector rather than x alone, so earlier y and z values cannot linger and make
// two equal offsets differ in equalsTransFields, which compares all of postOffset.
void ZaCMDDOF::setOffset(const ZaCMDChannelValue& offset)
{
    postOffset = offsetVector(offset);
}

// ZaCMDAttr

ZaCMDAttr::ZaCMDAttr() : ZaCMDTrans(), attributeName() {}

ZaCMDAttr::ZaCMDAttr(const ZaCMDAttr& other) : ZaCMDTrans(other), attributeName(other.attributeName) {}

ZaCMDAttr::~ZaCMDAttr() {}

ZaCMDMotionExpr* ZaCMDAttr::clone() const
{
    return new ZaCMDAttr(*this);
}

ZtStr ZaCMDAttr::kindWord() const
{
    return attributeName;
}

bool ZaCMDAttr::operator==(const ZaCMDMotionExpr& other) const
{
    if (!other.isAttr())
        return false;
    const ZaCMDAttr& attr = static_cast<const ZaCMDAttr&>(other);
    return attributeName == attr.attributeName && equalsTransFields(attr);
}

void ZaCMDAttr::setOffset(const ZaCMDChannelValue& offset)
{
    postOffset = offsetVector(offset);
}

// ZaCMDPos

ZaCMDPos::ZaCMDPos() : ZaCMDPosBase(), ZaCMDMotionExpr() {}

ZaCMDPos::ZaCMDPos(const ZaCMDPos& other) : ZaCMDPosBase(other), ZaCMDMotionExpr(other) {}

ZaCMDPos::~ZaCMDPos() {}

ZaCMDMotionExpr* ZaCMDPos::clone() const
{
    // ZaCMDMotionExpr is the second base, so the returned pointer is adjusted to that part of the
    // object. Convert back with static_cast after isPos, as operator== does; a reinterpret_cast
    // would give a wrong address.
    return new ZaCMDPos(*this);
}

std::ostream& ZaCMDPos::write(std::ostream& out) const
{
    writePosPart(out, *this);
    return out;
}

bool ZaCMDPos::operator==(const ZaCMDMotionExpr& other) const
{
    if (!other.isPos())
        return false;
    const ZaCMDPos& pos = static_cast<const ZaCMDPos&>(other);
    return disabled == pos.disabled && equalsBase(pos);
}

void ZaCMDPos::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    visitVector(visitor, sourcePosition);
    visitVector(visitor, targetPosition);
    visitVector(visitor, offset);
    visitor.visit(globalScalingPercent);
}

bool ZaCMDPos::isValid() const
{
    return percent.isValid();
}

// ZaCMDOrient

ZaCMDOrient::ZaCMDOrient() : ZaCMDOrientBase(), ZaCMDMotionExpr() {}

ZaCMDOrient::ZaCMDOrient(const ZaCMDOrient& other) : ZaCMDOrientBase(other), ZaCMDMotionExpr(other) {}

ZaCMDOrient::~ZaCMDOrient() {}

ZaCMDMotionExpr* ZaCMDOrient::clone() const
{
    return new ZaCMDOrient(*this);
}

std::ostream& ZaCMDOrient::write(std::ostream& out) const
{
    writeOrientPart(out, *this);
    return out;
}

bool ZaCMDOrient::operator==(const ZaCMDMotionExpr& other) const
{
    if (!other.isOrient())
        return false;
    const ZaCMDOrient& orient = static_cast<const ZaCMDOrient&>(other);
    return disabled == orient.disabled && equalsBase(orient);
}

void ZaCMDOrient::visitChannels(ZaCMDConstChannelVisitor& visitor) const
{
    visitVector(visitor, sourceOrientation);
    visitVector(visitor, targetOrientation);
    visitVector(visitor, globalOffset);
}

bool ZaCMDOrient::isValid() const
{
    return percent.isValid();
}

// ZaCMDBodyExprs factories

ZaCMDTrans* ZaCMDBodyExprs::addTrans()
{
    // The body's list holds the pointer as soon as it is appended, so the caller gets it only to
    // set fields and must not delete it. The same goes for the other factories.
    ZaCMDTrans* expr = new ZaCMDTrans;
    exprs.append(expr);
    return expr;
}

ZaCMDRot* ZaCMDBodyExprs::addRot()
{
    ZaCMDRot* expr = new ZaCMDRot;
    exprs.append(expr);
    return expr;
}

ZaCMDDOF* ZaCMDBodyExprs::addDOF()
{
    // Stands for tx until the caller sets axis and isTranslation.
    ZaCMDDOF* expr = new ZaCMDDOF;
    exprs.append(expr);
    return expr;
}

ZaCMDAttr* ZaCMDBodyExprs::addAttr()
{
    // The attribute name is still null here, and it is also the TYPE word, so the caller must set
    // it before the expression is written.
    ZaCMDAttr* expr = new ZaCMDAttr;
    exprs.append(expr);
    return expr;
}

ZaCMDPos* ZaCMDBodyExprs::addPos()
{
    ZaCMDPos* expr = new ZaCMDPos;
    exprs.append(expr);
    return expr;
}

ZaCMDOrient* ZaCMDBodyExprs::addOrient()
{
    ZaCMDOrient* expr = new ZaCMDOrient;
    exprs.append(expr);
    return expr;
}
