// The COPY_MOTION reader: the levels COPY_MOTION, BODY, EXPR, EXPLICIT or INTERACTIVE.
// Each level reads tagged entries until its text is used up, stops at the first failure
// and adds its own message, so a failure leaves a short stack of messages in the global
// status chain.
#include <istream>
#include <iterator>
#include <utility>

#include "ZaCMDEntryHelpers.h"
#include "ZaCMDGoalParts.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

namespace {

// The values one EXPLICIT or INTERACTIVE entry collects before its expression is made.
struct CollectedExpr
{
    CollectedExpr()
        : type(), source(), relativeSourceBody(), relativeTargetBody(), transformInRelativeBodySpace(true),
          scalarOffset(0.0f), coordinateSystem(cmdGlobalWord()), sourceVector(), targetVector(), parentOffset(),
          preOffset(), postOffset(), scalingPercent(100.0f), baseUseSourceBody(false), baseScalingPercent(100.0f),
          passThrough(false), preserveTilt(false), curveVariable(), axisMap(), compositeType(1),
          compositePercent(100.0f), disabled(false)
    {
    }

    template <size_t N>
    bool is(const char (&word)[N]) const { return cmdTagIs(type, word); }
    bool isWord(const char* word) const { return type == word; }   // a null type is no word

    ZtStr type;
    ZaCMDSourceBody source;
    ZtStr relativeSourceBody;
    ZtStr relativeTargetBody;
    bool transformInRelativeBodySpace;
    ZaCMDChannelValue scalarOffset;
    ZtStr coordinateSystem;
    ZaCMDVectorValue sourceVector;
    ZaCMDVectorValue targetVector;
    ZaCMDVectorValue parentOffset;
    ZaCMDVectorValue preOffset;
    ZaCMDVectorValue postOffset;
    ZaCMDChannelValue scalingPercent;
    bool baseUseSourceBody;
    ZaCMDChannelValue baseScalingPercent;
    bool passThrough;
    bool preserveTilt;
    ZtStr curveVariable;
    ZtArray<ZaCMAxisMap::Type_t> axisMap;   // empty until read: the records' own identity map
    int32_t compositeType;
    ZaCMDChannelValue compositePercent;
    bool disabled;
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

// The entries that differ only in key, member and message.
const ZaCMDField<CollectedExpr, ZtStr> kNameFields[] = {
    {"RELATIVE_SOURCE_BODY", &CollectedExpr::relativeSourceBody, nullptr},
    {"RELATIVE_TARGET_BODY", &CollectedExpr::relativeTargetBody, nullptr},
};
const ZaCMDField<CollectedExpr, bool> kBoolFields[] = {
    {"TRANSFORM_IN_RELATIVE_BODY_SPACE", &CollectedExpr::transformInRelativeBodySpace,
     "Unable to read value for \"%s\"."},
    {"PASS_THROUGH_LATTICE", &CollectedExpr::passThrough, "Unable to read value for \"%s\"."},
    {"PASS_THROUGH_DEFORMER", &CollectedExpr::passThrough, "Unable to read value for \"%s\"."},
    {"DISABLED", &CollectedExpr::disabled, "Unable to read value for \"DISABLED\"."},
};
const ZaCMDField<CollectedExpr, ZaCMDChannelValue> kChannelFields[] = {
    {"GLOBAL_SCALING_PERCENT", &CollectedExpr::scalingPercent, "Unable to read value for GLOBAL_SCALING_PERCENT."},
    {"SCALING_PERCENT", &CollectedExpr::scalingPercent, "Unable to read value for SCALING_PERCENT."},
};
const ZaCMDField<CollectedExpr, ZaCMDVectorValue> kVectorFields[] = {
    {"SOURCE_POSITION", &CollectedExpr::sourceVector, "Unable to read \"%s\" section."},
    {"TARGET_POSITION", &CollectedExpr::targetVector, "Unable to read \"%s\" section."},
    {"PARENT_OFFSET", &CollectedExpr::parentOffset, "Unable to read PARENT_OFFSET section."},
    {"SOURCE_ORIENTATION", &CollectedExpr::sourceVector, "Unable to read SOURCE_ORIENTATION section."},
    {"TARGET_ORIENTATION", &CollectedExpr::targetVector, "Unable to read TARGET_ORIENTATION section."},
    {"GLOBAL_OFFSET", &CollectedExpr::postOffset, "Unable to read GLOBAL_OFFSET section."},
};
const ZaCMDFieldTables<CollectedExpr> kExprFields = {
    kNameFields, std::size(kNameFields), kBoolFields, std::size(kBoolFields),
    kChannelFields, std::size(kChannelFields), kVectorFields, std::size(kVectorFields),
};

// The expression of the collected type word, filled with the values its kind holds. The
// values are moved out of the collection, which is not used afterwards.
ZaCMDMotionExpr* makeExpression(CollectedExpr& c)
{
    if (c.is("pos")) {
        ZaCMDPos* pos = new ZaCMDPos;
        pos->source = std::move(c.source);
        pos->relativeSourceBody = std::move(c.relativeSourceBody);
        pos->relativeTargetBody = std::move(c.relativeTargetBody);
        pos->transformInRelativeBodySpace = c.transformInRelativeBodySpace;
        pos->sourcePosition = std::move(c.sourceVector);
        pos->targetPosition = std::move(c.targetVector);
        pos->offset = std::move(c.postOffset);
        pos->coordinateSystem = std::move(c.coordinateSystem);
        pos->globalScalingPercent = std::move(c.scalingPercent);
        pos->passThrough = c.passThrough;
        pos->curveVariable = std::move(c.curveVariable);
        pos->disabled = c.disabled;
        return pos;
    }
    if (c.is("orient")) {
        ZaCMDOrient* orient = new ZaCMDOrient;
        orient->source = std::move(c.source);
        orient->relativeSourceBody = std::move(c.relativeSourceBody);
        orient->relativeTargetBody = std::move(c.relativeTargetBody);
        orient->sourceOrientation = std::move(c.sourceVector);
        orient->targetOrientation = std::move(c.targetVector);
        orient->globalOffset = std::move(c.postOffset);
        orient->passThrough = c.passThrough;
        orient->preserveTilt = c.preserveTilt;
        orient->curveVariable = std::move(c.curveVariable);
        if (c.axisMap.count() > 0)
            orient->axisMap = std::move(c.axisMap);
        orient->disabled = c.disabled;
        return orient;
    }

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
        trans->postOffset = std::move(c.postOffset);
        trans->useSourceBody = c.baseUseSourceBody;
        trans->baseScalingPercent = std::move(c.baseScalingPercent);
    }
    trans->scalingPercent = std::move(c.scalingPercent);
    trans->disabled = c.disabled;
    trans->compositeType = c.compositeType;
    trans->percent = std::move(c.compositePercent);
    return trans;
}

}  // namespace

// One expression

void ZaCMDBodyExprs::readExpression(std::istream& in, const ZtStr* explicitText)
{
    CollectedExpr c;
    if (explicitText) {
        c.type = typeOfExplicitExpression(*explicitText, false);
        if (c.type.isNull())
            return;
    }

    // A failed SOURCE_BODY block or OFFSET block of a pos is reported while the reading
    // goes on; the entry then makes no expression.
    const char* softFailure = nullptr;

    ZtStatusChain& status = ZtGlobalStatus();
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine, status)) == ZtEntryResult::Entry) {
        if (!explicitText) {
            if (cmdTagIs(tag, "TYPE")) {
                c.type = value;
                continue;
            }
            if (c.type.isNull()) {
                ZtError("TYPE must be the first entry in a INTERACTIVE section.");
                return;
            }
        }
        const bool isPos = c.is("pos");
        const bool isOrient = c.is("orient");

        const ZaCMDFieldRead field = cmdReadField(kExprFields, c, tag, value, isLine);
        if (field == ZaCMDFieldRead::Failed)
            return;
        if (field == ZaCMDFieldRead::Read)
            continue;
        // The entries with rules of their own.
        if (cmdTagIs(tag, "SOURCE_BODY")) {
            if (isLine) {
                c.source.name = value;
            } else {
                ZtStatusMark mark;
                ZaCMDTextStream text(value.chars());
                readSourceBodyBlock(text, c.source);
                if (mark.failed())
                    softFailure = "Unable to read SOURCE_BODY section.";
            }
        } else if (cmdTagIs(tag, "OFFSET")) {
            if (isPos) {
                ZtStatusMark mark;
                ZaCMDTextStream text(value.chars());
                readVectorValueWithSystem(text, c.coordinateSystem, c.postOffset);
                if (mark.failed())
                    softFailure = "Unable to read OFFSET section.";
            } else if (!cmdReadChannelEntry(value, isLine, c.scalarOffset)) {
                ZtError("Unable to read value for OFFSET.");
                return;
            }
        } else if (cmdTagIs(tag, "DEFORMER")) {
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            readDeformerBlock(text, c.passThrough, c.preserveTilt, c.curveVariable);
            if (mark.failed()) {
                ZtError("Unable to read value for DEFORMER.");
                return;
            }
        } else if (cmdTagIs(tag, "PRE_OFFSET")) {
            if (!cmdReadVectorEntry(value, c.preOffset)) {
                ZtError("Unable to read PRE_OFFSET section.");
                return;
            }
            if (isPos || isOrient) {
                (isPos ? c.sourceVector : c.postOffset) = c.preOffset;
                c.preOffset.clear();
            }
        } else if (cmdTagIs(tag, "POST_OFFSET")) {
            if (!cmdReadVectorEntry(value, c.postOffset)) {
                ZtError("Unable to read POST_OFFSET section.");
                return;
            }
            if (isOrient) {
                c.sourceVector = c.postOffset;
                c.postOffset.clear();
            }
        } else if (cmdTagIs(tag, "BASE_ROTATION") || cmdTagIs(tag, "BASE_TRANSLATION")) {
            const bool rotation = cmdTagIs(tag, "BASE_ROTATION");
            if (rotation && c.is("trans")) {
                ZtError("BASE_ROTATION specified for \"trans\" expression.");
                return;
            }
            if (!rotation && c.is("rot")) {
                ZtError("BASE_TRANSLATION specified for \"rot\" expression.");
                return;
            }
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            if (!readBaseBlock(text, c.baseUseSourceBody, c.baseScalingPercent) || mark.failed()) {
                ZtError("Unable to read %s section.", tag.chars());
                return;
            }
        } else if (cmdTagIs(tag, "TARGET_AXIS_MAPPING")) {
            if (c.is("trans")) {
                ZtError("TARGET_AXIS_MAPPING specified for \"trans\" expression.");
                return;
            }
            if (!readTargetAxisMapping(value, c.axisMap)) {
                ZtError("Unable to read TARGET_AXIS_MAPPING section.");
                return;
            }
        } else if (cmdTagIs(tag, "COMPOSITE")) {
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            if (!readCompositeBlock(text, c.compositeType, c.compositePercent) || mark.failed()) {
                ZtError("Unable to read COMPOSITE section.");
                return;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
    if (r == ZtEntryResult::Malformed)
        return;
    if (softFailure) {
        // The block's own message is in the chain; make sure it stays the newest error.
        if (!ZtLastStatusIsError())
            ZtError("%s", softFailure);
        return;
    }
    if (c.type.isNull())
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
    ZtStr tag, value;
    bool isLine;
    bool hasTarget = false;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "TARGET")) {
            body.targetName = value;
            hasTarget = true;
        } else if (cmdTagIs(tag, "EXPR")) {
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            readMotionExprSection(body, text);
            if (mark.failed()) {
                ZtError("Unable to read EXPR section.");
                return;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
    if (r == ZtEntryResult::End && !hasTarget)
        ZtError("No TARGET body name is specified in BODY section.");
}

void ZaCharacterMap::readMotionPass(std::istream& section, ZaCMDMotionPass& pass)
{
    ZtList<ZaCMDBodyExprs> kept;
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(section, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "PASS_NAME")) {
            ZtStr name;
            if (!readQuotedText(value, name)) {
                ZtError("Unable to read value for PASS_NAME.");
                return;
            }
            pass.name = name;
        } else if (cmdTagIs(tag, "BODY")) {
            // Read straight into a cell of the kept list, so the expressions are not copied.
            ZaCMDBodyExprs* body = new ZaCMDBodyExprs;
            kept.ZtDoubleLinkedList::append(body);
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            readMotionBodySection(*body, text);
            if (mark.failed()) {
                ZtError("Unable to read BODY section.");
                return;
            }
        } else if (cmdTagIs(tag, "DISABLED")) {
            if (!cmdReadBoolWord(value, pass.disabled)) {
                ZtError("Unable to read value for \"DISABLED\".");
                return;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
    if (r != ZtEntryResult::End)
        return;
    pass.bodySets.clear();
    // The cells move over; kept then lets go of them without deleting them.
    pass.bodySets.ZtDoubleLinkedList::append(kept);
    while (kept.count() != 0)
        kept.remove(kept.lastNode());
}
