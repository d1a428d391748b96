// Reading an APPLY_IK section: the pass level, BODY, EXPR, EXPLICIT and the entries of
// one goal, and the BODY_TRANSFORM_WEIGHTS records. The pass is written by
// ZaCMDIKPass::write and the goals by their own write.
#include "ZaCMDIKExpr.h"

#include <istream>
#include <iterator>
#include <utility>

#include "ZaCMDEntryHelpers.h"
#include "ZaCMDPass.h"
#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

namespace {

// A boolean word; false after "Invalid boolean value." and "Unable to read value for
// \"<tag>\".".
bool readBoolEntry(const ZtStr& tag, const ZtStr& value, bool& out)
{
    if (!cmdReadBoolWord(value, out)) {
        ZtError("Unable to read value for \"%s\".", tag.chars());
        return false;
    }
    return true;
}

// A channel value (no range) from a keyword line or a block; false after the reader's
// messages and "Unable to read value for <tag>.".
bool readChannelEntry(const ZtStr& tag, const ZtStr& value, bool isLine, ZaCMDChannelValue& channel)
{
    if (cmdReadChannelEntry(value, isLine, channel))
        return true;
    ZtError("Unable to read value for %s.", tag.chars());
    return false;
}

// A vector block; false after the reader's messages and the given context message.
bool readVectorEntry(const ZtStr& value, ZaCMDVectorValue& vector, const char* context, const ZtStr& tag)
{
    if (cmdReadVectorEntry(value, vector))
        return true;
    ZtError(context, tag.chars());
    return false;
}

// One side of a limit (LOWER or UPPER).
struct LimitSide
{
    LimitSide() : value(0.0f), valueEnabled(false), weight(1.0f), weightEnabled(false) {}

    ZaCMDChannelValue value;
    bool valueEnabled;
    ZaCMDChannelValue weight;
    bool weightEnabled;
};

// The inner text of a side's WEIGHT block: VALUE and DISABLED.
bool readLimitWeightBlock(std::istream& in, LimitSide& side)
{
    for (;;) {
        ZtStr tag, value;
        bool isLine;
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return false;
        if (next == ZtEntryResult::End)
            return true;
        if (cmdTagIs(tag, "VALUE")) {
            if (!readChannelEntry(tag, value, isLine, side.weight))
                return false;
        } else if (cmdTagIs(tag, "DISABLED")) {
            bool off = false;
            if (!readBoolEntry(tag, value, off))
                return false;
            side.weightEnabled = !off;
        } else {
            cmdUnexpectedKeyWord(tag);
            return false;
        }
    }
}

// The inner text of a LOWER or UPPER block: VALUE, WEIGHT and DISABLED.
bool readLimitBlock(std::istream& in, LimitSide& side)
{
    for (;;) {
        ZtStr tag, value;
        bool isLine;
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return false;
        if (next == ZtEntryResult::End)
            return true;
        if (cmdTagIs(tag, "VALUE")) {
            if (!readChannelEntry(tag, value, isLine, side.value))
                return false;
        } else if (cmdTagIs(tag, "WEIGHT")) {
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            if (!readLimitWeightBlock(text, side) || mark.failed()) {
                ZtError("Unable to read WEIGHT section.");
                return false;
            }
        } else if (cmdTagIs(tag, "DISABLED")) {
            bool off = false;
            if (!readBoolEntry(tag, value, off))
                return false;
            side.valueEnabled = !off;
        } else {
            cmdUnexpectedKeyWord(tag);
            return false;
        }
    }
}

// Everything one goal entry may give, with the goals' defaults.
struct GoalValues
{
    GoalValues()
        : transformInRelativeBodySpace(true), coordinateSystem(cmdGlobalWord()), scalingPercent(100.0f),
          weight(1.0f), height(0.0f), normal(0.0f, 1.0f, 0.0f), passThrough(false), preserveTilt(false),
          disabled(false)
    {
    }

    ZtStr type;
    ZaCMDSourceBody source;
    ZtStr relativeSourceBody;
    ZtStr relativeTargetBody;
    bool transformInRelativeBodySpace;
    ZaCMDVectorValue sourceVector;
    ZaCMDVectorValue targetVector;
    ZaCMDVectorValue offset;
    ZtStr coordinateSystem;
    ZaCMDChannelValue scalingPercent;
    ZaCMDChannelValue weight;
    ZaCMDVectorValue local;
    ZaCMDChannelValue height;
    ZaCMDVectorValue normal;
    LimitSide lowerSide;
    LimitSide upperSide;
    bool passThrough;
    bool preserveTilt;
    ZtStr curveVariable;
    ZtArray<ZaCMAxisMap::Type_t> axisMap;   // empty until read: the goal's own identity map
    bool disabled;
    bool sourceBodyFailed = false;   // a SOURCE_BODY block left an error
};

// The goal entries that differ only in key, member and message.
const ZaCMDField<GoalValues, ZtStr> kGoalNameFields[] = {
    {"RELATIVE_SOURCE_BODY", &GoalValues::relativeSourceBody, nullptr},
    {"RELATIVE_TARGET_BODY", &GoalValues::relativeTargetBody, nullptr},
};
const ZaCMDField<GoalValues, bool> kGoalBoolFields[] = {
    {"TRANSFORM_IN_RELATIVE_BODY_SPACE", &GoalValues::transformInRelativeBodySpace, "Unable to read value for \"%s\"."},
    {"PASS_THROUGH_LATTICE", &GoalValues::passThrough, "Unable to read value for \"%s\"."},
    {"PASS_THROUGH_DEFORMER", &GoalValues::passThrough, "Unable to read value for \"%s\"."},
    {"DISABLED", &GoalValues::disabled, "Unable to read value for \"%s\"."},
};
const ZaCMDField<GoalValues, ZaCMDChannelValue> kGoalChannelFields[] = {
    {"GLOBAL_SCALING_PERCENT", &GoalValues::scalingPercent, "Unable to read value for %s."},
    {"WEIGHT", &GoalValues::weight, "Unable to read value for %s."},
    {"HEIGHT", &GoalValues::height, "Unable to read value for %s."},
};
const ZaCMDField<GoalValues, ZaCMDVectorValue> kGoalVectorFields[] = {
    {"GLOBAL_OFFSET", &GoalValues::offset, "Unable to read %s section."},
    {"LOCAL", &GoalValues::local, "Unable to read %s section."},
    {"NORMAL", &GoalValues::normal, "Unable to read %s section."},
};
const ZaCMDFieldTables<GoalValues> kGoalFields = {
    kGoalNameFields, std::size(kGoalNameFields), kGoalBoolFields, std::size(kGoalBoolFields),
    kGoalChannelFields, std::size(kGoalChannelFields), kGoalVectorFields, std::size(kGoalVectorFields),
};

// One entry of a goal; false after its failure message. A failure inside a SOURCE_BODY
// block is reported and reading goes on.
bool readGoalEntry(const ZtStr& tag, const ZtStr& value, bool isLine, GoalValues& g)
{
    const bool isPosGoal = cmdTagIs(g.type, "pos");
    const bool isOrientGoal = cmdTagIs(g.type, "orient");

    const ZaCMDFieldRead field = cmdReadField(kGoalFields, g, tag, value, isLine);
    if (field != ZaCMDFieldRead::Unknown)
        return field == ZaCMDFieldRead::Read;
    // The entries with rules of their own.
    if (cmdTagIs(tag, "SOURCE_BODY")) {
        if (isLine) {
            g.source.name = value;
        } else {
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            readSourceBodyBlock(text, g.source);
            if (mark.failed())
                g.sourceBodyFailed = true;
        }
    } else if (cmdTagIs(tag, "SOURCE_POSITION") || cmdTagIs(tag, "SOURCE_ORIENTATION")) {
        if (isPosGoal && cmdTagIs(tag, "SOURCE_ORIENTATION")) {
            ZtError("Unexpected key word SOURCE_ORIENTATION encountered.");
            return false;
        }
        if (isOrientGoal && cmdTagIs(tag, "SOURCE_POSITION")) {
            ZtError("Unexpected key word SOURCE_POSITION encountered.");
            return false;
        }
        return readVectorEntry(value, g.sourceVector, "Unable to read \"%s\" section.", tag);
    } else if (cmdTagIs(tag, "TARGET_POSITION") || cmdTagIs(tag, "TARGET_ORIENTATION")) {
        if (isPosGoal && cmdTagIs(tag, "TARGET_ORIENTATION")) {
            ZtError("Unexpected key word TARGET_ORIENTATION encountered.");
            return false;
        }
        if (isOrientGoal && cmdTagIs(tag, "TARGET_POSITION")) {
            ZtError("Unexpected key word TARGET_POSITION encountered.");
            return false;
        }
        return readVectorEntry(value, g.targetVector, "Unable to read \"%s\" section.", tag);
    } else if (cmdTagIs(tag, "OFFSET")) {
        ZtStatusMark mark;
        ZaCMDTextStream text(value.chars());
        readVectorValueWithSystem(text, g.coordinateSystem, g.offset);
        if (mark.failed()) {
            ZtError("Unable to read OFFSET section.");
            return false;
        }
    } else if (cmdTagIs(tag, "LOWER") || cmdTagIs(tag, "UPPER")) {
        ZtStatusMark mark;
        ZaCMDTextStream text(value.chars());
        LimitSide& side = cmdTagIs(tag, "LOWER") ? g.lowerSide : g.upperSide;
        if (!readLimitBlock(text, side) || mark.failed()) {
            ZtError("Unable to read %s section.", tag.chars());
            return false;
        }
    } else if (cmdTagIs(tag, "DEFORMER")) {
        ZtStatusMark mark;
        ZaCMDTextStream text(value.chars());
        readDeformerBlock(text, g.passThrough, g.preserveTilt, g.curveVariable);
        if (mark.failed()) {
            ZtError("Unable to read value for DEFORMER.");
            return false;
        }
    } else if (cmdTagIs(tag, "TARGET_AXIS_MAPPING")) {
        if (isPosGoal) {
            ZtError("TARGET_AXIS_MAPPING specified for \"pos\" expression.");
            return false;
        }
        if (!readTargetAxisMapping(value, g.axisMap)) {
            ZtError("Unable to read TARGET_AXIS_MAPPING section.");
            return false;
        }
    } else {
        cmdUnexpectedKeyWord(tag);
        return false;
    }
    return true;
}

void setGoalBase(ZaCMDIKExpr& goal, const GoalValues& g, const ZtStr* explicitText)
{
    goal.disabled = g.disabled;
    if (explicitText) {
        goal.isExplicit = true;
        goal.explicitText = *explicitText;
    }
}

// The goal of the collected type word, or null after "Invalid TYPE \"%s\".". The values
// are moved out of the collection, which is not used afterwards.
ZaCMDIKExpr* makeGoal(GoalValues& g, const ZtStr* explicitText)
{
    ZaCMDIKExpr* made = nullptr;
    if (g.type == "pos") {
        ZaCMDIPos* goal = new ZaCMDIPos;
        goal->source = std::move(g.source);
        goal->relativeSourceBody = std::move(g.relativeSourceBody);
        goal->relativeTargetBody = std::move(g.relativeTargetBody);
        goal->transformInRelativeBodySpace = g.transformInRelativeBodySpace;
        goal->sourcePosition = std::move(g.sourceVector);
        goal->targetPosition = std::move(g.targetVector);
        goal->offset = std::move(g.offset);
        goal->coordinateSystem = std::move(g.coordinateSystem);
        goal->globalScalingPercent = std::move(g.scalingPercent);
        goal->weight = std::move(g.weight);
        goal->passThrough = g.passThrough;
        goal->curveVariable = std::move(g.curveVariable);
        made = goal;
    } else if (g.type == "orient") {
        ZaCMDIOrient* goal = new ZaCMDIOrient;
        goal->source = std::move(g.source);
        goal->relativeSourceBody = std::move(g.relativeSourceBody);
        goal->relativeTargetBody = std::move(g.relativeTargetBody);
        goal->sourceOrientation = std::move(g.sourceVector);
        goal->targetOrientation = std::move(g.targetVector);
        goal->globalOffset = std::move(g.offset);
        goal->weight = std::move(g.weight);
        goal->passThrough = g.passThrough;
        goal->preserveTilt = g.preserveTilt;
        goal->curveVariable = std::move(g.curveVariable);
        if (g.axisMap.count() > 0)
            goal->axisMap = std::move(g.axisMap);
        made = goal;
    } else if (g.type == "floor") {
        ZaCMDIFloor* goal = new ZaCMDIFloor;
        goal->local = std::move(g.local);
        goal->height = std::move(g.height);
        goal->normal = std::move(g.normal);
        goal->weight = std::move(g.weight);
        made = goal;
    } else {
        const int32_t channel = ikLimitChannelOfType(g.type);
        if (channel < 0) {
            ZtError("Invalid TYPE \"%s\".", g.type.chars());
            return nullptr;
        }
        ZaCMDILimit* goal = new ZaCMDILimit;
        goal->channel = channel;
        goal->lower = std::move(g.lowerSide.value);
        goal->lowerEnabled = g.lowerSide.valueEnabled;
        goal->lowerWeight = std::move(g.lowerSide.weight);
        goal->lowerWeightEnabled = g.lowerSide.weightEnabled;
        goal->upper = std::move(g.upperSide.value);
        goal->upperEnabled = g.upperSide.valueEnabled;
        goal->upperWeight = std::move(g.upperSide.weight);
        goal->upperWeightEnabled = g.upperSide.weightEnabled;
        made = goal;
    }
    setGoalBase(*made, g, explicitText);
    return made;
}

// The transform word of a WEIGHTS entry, without regard to case, or -1.
int32_t transformCode(const ZtStr& word)
{
    for (int32_t dof = 0; const char* name = transformWeightDofWord(dof); ++dof)
        if (word.compareNoCase(name) == 0)
            return dof;
    return -1;
}

// The pairs of a WEIGHTS value into the record; false after a report.
bool readWeightPairs(const ZtStr& value, ZaCMDBodyTransformWeights& record)
{
    ZtStr text = value;
    text.stripLeadingSpace();
    while (text.length() > 0) {
        ZtStr word = text.readIdentifier(ZtGlobalStatus());
        if (word.isNull()) {
            ZtError("Unable to read transform from WEIGHTS section.");
            return false;
        }
        const int32_t code = transformCode(word);
        if (code < 0) {
            ZtError("Invalid transform type \"%s\" in WEIGHTS section.", word.chars());
            return false;
        }
        int weight = 0;
        if (!text.readInt(&weight, ZtGlobalStatus())) {
            ZtError("Unable to read weight from WEIGHTS section.");
            return false;
        }
        record.weights.append(ZaCMDTransformWeight(code, weight));
        text.stripLeadingSpace();
    }
    return true;
}

}  // namespace

// One goal entry.

void ZaCMDBodyIKExprs::readExpression(std::istream& in, const ZtStr* explicitText)
{
    GoalValues g;
    if (explicitText) {
        g.type = typeOfExplicitExpression(*explicitText, true);
        if (g.type.isNull())
            return;
    }
    ZtStatusChain& status = ZtGlobalStatus();
    for (;;) {
        ZtStr tag, value;
        bool isLine;
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine, status);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        if (!explicitText && cmdTagIs(tag, "TYPE")) {
            g.type = value;
            continue;
        }
        if (!explicitText && g.type.isNull()) {
            ZtError("TYPE must be the first entry in a INTERACTIVE section.");
            return;
        }
        if (!readGoalEntry(tag, value, isLine, g))
            return;
    }
    if (g.sourceBodyFailed) {
        // The block's own message is in the chain; a later warning must not hide it.
        if (!ZtLastStatusIsError())
            ZtError("Unable to read SOURCE_BODY section.");
        return;
    }
    if (g.type.isNull())
        return;
    ZaCMDIKExpr* goal = makeGoal(g, explicitText);
    if (goal)
        addExpr(goal);
}

// The levels.

void readIKExplicitSection(ZaCMDBodyIKExprs& body, std::istream& in)
{
    cmdReadExplicitSection(body, in);
}

void readIKExprSection(ZaCMDBodyIKExprs& body, std::istream& in)
{
    cmdReadExprSection(body, in);
}

void readIKBodySection(ZaCMDBodyIKExprs& body, std::istream& in)
{
    bool hasTarget = false;
    for (;;) {
        ZtStr tag, value;
        bool isLine;
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        if (cmdTagIs(tag, "TARGET")) {
            body.targetName = value;
            hasTarget = true;
        } else if (cmdTagIs(tag, "EXPR")) {
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            readIKExprSection(body, text);
            if (mark.failed()) {
                ZtError("Unable to read EXPR section.");
                return;
            }
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
    if (!hasTarget)
        ZtError("No TARGET body name is specified in BODY section.");
}

void ZaCharacterMap::readIKPass(std::istream& in, ZaCMDIKPass& pass)
{
    // Bodies are kept aside and take the pass's place only when the whole text was read.
    ZtList<ZaCMDBodyIKExprs> kept;
    for (;;) {
        ZtStr tag, value;
        bool isLine;
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        if (cmdTagIs(tag, "PASS_NAME")) {
            ZtStr name;
            if (!readQuotedText(value, name)) {
                ZtError("Unable to read value for PASS_NAME.");
                return;
            }
            pass.name = name;
        } else if (cmdTagIs(tag, "ACCURACY")) {
            ZtStr text = value;
            int accuracy = 0;
            if (!text.readInt(&accuracy, ZtGlobalStatus())) {
                ZtError("Unable to read value for ACCURACY.");
                return;
            }
            pass.accuracy = accuracy;
        } else if (cmdTagIs(tag, "BODY")) {
            // Read straight into a cell of the kept list, so the expressions are not copied.
            ZaCMDBodyIKExprs* body = new ZaCMDBodyIKExprs;
            kept.ZtDoubleLinkedList::append(body);
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            readIKBodySection(*body, text);
            if (mark.failed()) {
                ZtError("Unable to read BODY section.");
                return;
            }
        } else if (cmdTagIs(tag, "BODY_TRANSFORM_WEIGHTS")) {
            ZtStatusMark mark;
            ZaCMDTextStream text(value.chars());
            readBodyTransformWeights(text, pass);
            if (mark.failed()) {
                ZtError("Unable to read BODY_TRANSFORM_WEIGHTS section.");
                return;
            }
        } else if (cmdTagIs(tag, "UNAFFECTED_BODIES")) {
            if (isLine) {
                pass.unaffectedBodies.append(value);
                continue;
            }
            // A block replaces the list: one name per non-empty line, blanks trimmed.
            pass.unaffectedBodies.clear();
            ZtDArray<ZtStr> lines = value.split('\n');
            for (int i = 0; i < lines.count(); ++i) {
                ZtStr name = lines[i];
                name.stripLeadingSpace();
                name.stripTrailingSpace();
                if (name.length() > 0)
                    pass.unaffectedBodies.append(name);
            }
        } else if (cmdTagIs(tag, "DISABLED")) {
            if (!readBoolEntry(tag, value, pass.disabled))
                return;
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
    pass.bodySets.clear();
    // The cells move over; kept then lets go of them without deleting them.
    pass.bodySets.ZtDoubleLinkedList::append(kept);
    while (kept.count() != 0)
        kept.remove(kept.lastNode());
}

// Transform weights.

void AbstractBodyTransformWeightsScanner::read(std::istream& in)
{
    ZtStr name;            // the most recent NAME of this block
    bool pending = false;  // a NAME still waits for its WEIGHTS
    for (;;) {
        ZtStr tag, value;
        bool isLine;
        const ZtEntryResult next = ZtNextEntry(in, tag, value, isLine);
        if (next == ZtEntryResult::Malformed)
            return;
        if (next == ZtEntryResult::End)
            break;
        if (cmdTagIs(tag, "NAME")) {
            if (pending) {
                ZtError("Missing WEIGHTS for %s.", name.chars());
                return;
            }
            name = value;
            pending = true;
        } else if (cmdTagIs(tag, "WEIGHTS")) {
            // A record without a body name could not be written back.
            if (name.isNull()) {
                ZtError("WEIGHTS specified before NAME.");
                return;
            }
            ZaCMDBodyTransformWeights record;
            record.bodyName = name;
            if (!readWeightPairs(value, record))
                return;
            addWeights(record);
            pending = false;
        } else {
            cmdUnexpectedKeyWord(tag);
            return;
        }
    }
    if (pending)
        ZtError("Missing WEIGHTS for %s.", name.chars());
}

void BodyTransformWeightsScanner::addWeights(const ZaCMDBodyTransformWeights& weights)
{
    pass_->transformWeights.append(weights);
}

void readBodyTransformWeights(std::istream& in, ZaCMDIKPass& pass)
{
    BodyTransformWeightsScanner scanner(&pass);
    scanner.read(in);
}
