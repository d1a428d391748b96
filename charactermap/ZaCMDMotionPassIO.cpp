// The COPY_MOTION reader: the levels COPY_MOTION, BODY, EXPR, EXPLICIT or INTERACTIVE.
// Each level reads tagged entries until its text is used up, stops at the first failure
// and adds its own message, so a failure leaves a short stack of messages in the global
// status chain. The levels and entries the IK pass reader takes alike are shared
// (ZaCMDEntryHelpers.h, ZaCMDGoalValues.h); here is what only a motion pass has.
#include <istream>
#include <iterator>
#include <utility>

#include "ZaCMDEntryHelpers.h"
#include "ZaCMDGoalParts.h"
#include "ZaCMDGoalValues.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

namespace {

// The values one EXPLICIT or INTERACTIVE entry collects before its expression is made,
// beyond those the IK goals share; the post offset is the shared offset vector.
struct CollectedExpr : ZaCMDGoalValues
{
    CollectedExpr()
        : scalarOffset(0.0f), baseUseSourceBody(false), baseScalingPercent(100.0f), compositeType(1),
          compositePercent(100.0f)
    {
    }

    template <size_t N>
    bool is(const char (&word)[N]) const { return cmdTagIs(type, word); }
    bool isWord(const char* word) const { return type == word; }   // a null type is no word

    ZaCMDChannelValue scalarOffset;
    ZaCMDVectorValue parentOffset;
    ZaCMDVectorValue preOffset;
    bool baseUseSourceBody;
    ZaCMDChannelValue baseScalingPercent;
    int32_t compositeType;
    ZaCMDChannelValue compositePercent;
};

// BASE_ROTATION / BASE_TRANSLATION inner text; false after its message.
bool readBaseBlock(std::istream& in, bool& useSourceBody, ZaCMDChannelValue& scalingPercent)
{
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "USE_SOURCE_BODY")) {
            if (!cmdReadBoolWord(value, useSourceBody)) {
                ZtError("Unable to read value for \"USE_SOURCE_BODY\".");
                return false;
            }
        } else if (cmdTagIs(tag, "SCALING_PERCENT")) {
            if (!cmdReadChannelEntry(value, isLine, scalingPercent)) {
                ZtError("Unable to read value for SCALING_PERCENT.");
                return false;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return false;
        }
    }
    return r == ZtEntryResult::End;
}

// COMPOSITE inner text; false after its message.
bool readCompositeBlock(std::istream& in, int32_t& type, ZaCMDChannelValue& percent)
{
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "TYPE")) {
            if (value == "REPLACE") {
                type = ZaCMDMotionExpr::CompositeReplace;
            } else if (value == "ADD") {
                type = ZaCMDMotionExpr::CompositeAdd;
            } else {
                type = ZaCMDMotionExpr::CompositeInvalid;
                ZtError("Unknown composite type \"%s\".", value.chars());
                ZtError("Unable to read value for TYPE.");
                return false;
            }
        } else if (cmdTagIs(tag, "PERCENT")) {
            if (!cmdReadChannelEntry(value, isLine, percent)) {
                ZtError("Unable to read value for PERCENT.");
                return false;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return false;
        }
    }
    return r == ZtEntryResult::End;
}

// The motion entries that differ only in key, member and message.
const ZaCMDField<CollectedExpr, ZaCMDChannelValue> kChannelFields[] = {
    {"SCALING_PERCENT", &CollectedExpr::scalingPercent, "Unable to read value for SCALING_PERCENT."},
};
const ZaCMDField<CollectedExpr, ZaCMDVectorValue> kVectorFields[] = {
    {"SOURCE_POSITION", &CollectedExpr::sourceVector, "Unable to read \"%s\" section."},
    {"TARGET_POSITION", &CollectedExpr::targetVector, "Unable to read \"%s\" section."},
    {"PARENT_OFFSET", &CollectedExpr::parentOffset, "Unable to read PARENT_OFFSET section."},
    {"SOURCE_ORIENTATION", &CollectedExpr::sourceVector, "Unable to read SOURCE_ORIENTATION section."},
    {"TARGET_ORIENTATION", &CollectedExpr::targetVector, "Unable to read TARGET_ORIENTATION section."},
};
const ZaCMDFieldTables<CollectedExpr> kExprFields = {
    nullptr, 0, nullptr, 0, kChannelFields, std::size(kChannelFields), kVectorFields, std::size(kVectorFields),
};

// OFFSET: for a pos expression a vector block that may name the coordinate system (a
// failed block is reported and the reading goes on), else the scalar offset.
ZaCMDFieldRead readOffsetEntry(CollectedExpr& c, const ZtStr& value, bool isLine)
{
    if (c.is("pos")) {
        ZaCMDTextStream text(value.chars());
        readVectorValueWithSystem(text, c.coordinateSystem, c.offset);
        if (ZtLastStatusIsError())
            c.softFailure = "Unable to read OFFSET section.";
        return ZaCMDFieldRead::Read;
    }
    if (cmdReadChannelEntry(value, isLine, c.scalarOffset))
        return ZaCMDFieldRead::Read;
    ZtError("Unable to read value for OFFSET.");
    return ZaCMDFieldRead::Failed;
}

// PRE_OFFSET: a pos expression takes it as its source vector, an orient one as its post
// offset.
ZaCMDFieldRead readPreOffsetEntry(CollectedExpr& c, const ZtStr& value)
{
    if (!cmdReadVectorEntry(value, c.preOffset)) {
        ZtError("Unable to read PRE_OFFSET section.");
        return ZaCMDFieldRead::Failed;
    }
    const bool isPos = c.is("pos");
    if (isPos || c.is("orient")) {
        (isPos ? c.sourceVector : c.offset) = c.preOffset;
        c.preOffset.clear();
    }
    return ZaCMDFieldRead::Read;
}

// POST_OFFSET: an orient expression takes it as its source vector.
ZaCMDFieldRead readPostOffsetEntry(CollectedExpr& c, const ZtStr& value)
{
    if (!cmdReadVectorEntry(value, c.offset)) {
        ZtError("Unable to read POST_OFFSET section.");
        return ZaCMDFieldRead::Failed;
    }
    if (c.is("orient")) {
        c.sourceVector = c.offset;
        c.offset.clear();
    }
    return ZaCMDFieldRead::Read;
}

// BASE_ROTATION (refused for trans) or BASE_TRANSLATION (refused for rot).
ZaCMDFieldRead readBaseEntry(CollectedExpr& c, const ZtStr& tag, const ZtStr& value)
{
    const bool rotation = cmdTagIs(tag, "BASE_ROTATION");
    if (rotation && c.is("trans")) {
        ZtError("BASE_ROTATION specified for \"trans\" expression.");
        return ZaCMDFieldRead::Failed;
    }
    if (!rotation && c.is("rot")) {
        ZtError("BASE_TRANSLATION specified for \"rot\" expression.");
        return ZaCMDFieldRead::Failed;
    }
    ZaCMDTextStream text(value.chars());
    if (!readBaseBlock(text, c.baseUseSourceBody, c.baseScalingPercent) || ZtLastStatusIsError()) {
        ZtError("Unable to read %s section.", tag.chars());
        return ZaCMDFieldRead::Failed;
    }
    return ZaCMDFieldRead::Read;
}

ZaCMDFieldRead readCompositeEntry(CollectedExpr& c, const ZtStr& value)
{
    ZaCMDTextStream text(value.chars());
    if (!readCompositeBlock(text, c.compositeType, c.compositePercent) || ZtLastStatusIsError()) {
        ZtError("Unable to read COMPOSITE section.");
        return ZaCMDFieldRead::Failed;
    }
    return ZaCMDFieldRead::Read;
}

// The entries only a motion expression takes; Unknown for any other.
ZaCMDFieldRead readMotionEntry(CollectedExpr& c, const ZtStr& tag, const ZtStr& value, bool isLine)
{
    const ZaCMDFieldRead field = cmdReadField(kExprFields, c, tag, value, isLine);
    if (field != ZaCMDFieldRead::Unknown)
        return field;
    if (cmdTagIs(tag, "OFFSET"))
        return readOffsetEntry(c, value, isLine);
    if (cmdTagIs(tag, "PRE_OFFSET"))
        return readPreOffsetEntry(c, value);
    if (cmdTagIs(tag, "POST_OFFSET"))
        return readPostOffsetEntry(c, value);
    if (cmdTagIs(tag, "BASE_ROTATION") || cmdTagIs(tag, "BASE_TRANSLATION"))
        return readBaseEntry(c, tag, value);
    if (cmdTagIs(tag, "COMPOSITE"))
        return readCompositeEntry(c, value);
    return ZaCMDFieldRead::Unknown;
}

// The translation family (trans, rot, tx … rz, attributes) of the collected type word.
ZaCMDTrans* makeTransExpression(CollectedExpr& c)
{
    static const char* const dofWords[] = {"tx", "ty", "tz", "rx", "ry", "rz"};
    ZaCMDTrans* trans = nullptr;
    bool fullTrans = false;
    if (c.is("trans")) {
        trans = new ZaCMDTrans;
        fullTrans = true;
    } else if (c.is("rot")) {
        ZaCMDRot* rot = new ZaCMDRot;
        if (c.axisMap.count() > 0)
            rot->axisMap = std::move(c.axisMap);
        trans = rot;
        fullTrans = true;
    } else {
        for (int i = 0; i < 6 && !trans; ++i) {
            if (c.isWord(dofWords[i])) {
                ZaCMDDOF* dof = new ZaCMDDOF;
                dof->isTranslation = i < 3;
                dof->axis = i % 3;
                dof->setOffset(c.scalarOffset);
                trans = dof;
            }
        }
        if (!trans) {
            ZaCMDAttr* attr = new ZaCMDAttr;
            attr->attributeName = std::move(c.type);
            attr->setOffset(c.scalarOffset);
            trans = attr;
        }
    }
    trans->source = std::move(c.source);
    if (fullTrans) {
        trans->parentOffset = std::move(c.parentOffset);
        trans->preOffset = std::move(c.preOffset);
        trans->postOffset = std::move(c.offset);
        trans->useSourceBody = c.baseUseSourceBody;
        trans->baseScalingPercent = std::move(c.baseScalingPercent);
    }
    trans->scalingPercent = std::move(c.scalingPercent);
    trans->compositeType = c.compositeType;
    trans->percent = std::move(c.compositePercent);
    return trans;
}

// The expression of the collected type word, filled with the values its kind holds. The
// values are moved out of the collection, which is not used afterwards.
ZaCMDMotionExpr* makeExpression(CollectedExpr& c)
{
    ZaCMDMotionExpr* made = nullptr;
    if (c.is("pos")) {
        ZaCMDPos* pos = new ZaCMDPos;
        cmdTakePosPart(*pos, c);
        made = pos;
    } else if (c.is("orient")) {
        ZaCMDOrient* orient = new ZaCMDOrient;
        cmdTakeOrientPart(*orient, c);
        made = orient;
    } else {
        made = makeTransExpression(c);
    }
    made->disabled = c.disabled;
    return made;
}

}  // namespace

// One expression

void ZaCMDBodyExprs::readExpression(std::istream& in, const ZtStr* explicitText)
{
    CollectedExpr c;
    auto readOwn = [&c](const ZtStr& tag, const ZtStr& value, bool isLine) {
        return readMotionEntry(c, tag, value, isLine);
    };
    if (!cmdReadGoalValues(in, explicitText, false, c, readOwn))
        return;
    ZaCMDMotionExpr* expr = makeExpression(c);
    if (explicitText) {
        expr->isExplicit = true;
        expr->explicitText = *explicitText;
    }
    addExpr(expr);
}

// The levels

void readMotionExplicitSection(ZaCMDBodyExprs& body, std::istream& in)
{
    cmdReadExplicitSection(body, in);
}

void readMotionExprSection(ZaCMDBodyExprs& body, std::istream& in)
{
    cmdReadExprSection(body, in);
}

void readMotionBodySection(ZaCMDBodyExprs& body, std::istream& in)
{
    cmdReadBodySection(body, in);
}

void ZaCharacterMap::readMotionPass(std::istream& section, ZaCMDMotionPass& pass)
{
    // A motion pass has no entries of its own.
    cmdReadPassSection<ZaCMDBodyExprs>(section, pass,
                                       [](const ZtStr&, const ZtStr&, bool) { return ZaCMDFieldRead::Unknown; });
}
