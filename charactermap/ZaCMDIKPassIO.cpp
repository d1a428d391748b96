// Reading an APPLY_IK section: the pass level, BODY, EXPR, EXPLICIT and the entries of
// one goal, and the BODY_TRANSFORM_WEIGHTS records. The levels and entries the motion pass
// reader takes alike are shared (ZaCMDEntryHelpers.h, ZaCMDGoalValues.h); here is what
// only an IK pass has. The pass is written by ZaCMDIKPass::write and the goals by their
// own write.
#include "ZaCMDIKExpr.h"

#include <istream>
#include <iterator>
#include <utility>

#include "ZaCMDEntryHelpers.h"
#include "ZaCMDGoalValues.h"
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
            ZaCMDTextStream text(value.chars());
            if (!readLimitWeightBlock(text, side) || ZtLastStatusIsError()) {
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

// What one goal entry may give beyond the values the motion expressions share, with the
// goals' defaults.
struct GoalValues : ZaCMDGoalValues
{
    GoalValues() : weight(1.0f), height(0.0f), normal(0.0f, 1.0f, 0.0f) {}

    ZaCMDChannelValue weight;
    ZaCMDVectorValue local;
    ZaCMDChannelValue height;
    ZaCMDVectorValue normal;
    LimitSide lowerSide;
    LimitSide upperSide;
};

// The goal entries that differ only in key, member and message.
const ZaCMDField<GoalValues, ZaCMDChannelValue> kGoalChannelFields[] = {
    {"WEIGHT", &GoalValues::weight, "Unable to read value for %s."},
    {"HEIGHT", &GoalValues::height, "Unable to read value for %s."},
};
const ZaCMDField<GoalValues, ZaCMDVectorValue> kGoalVectorFields[] = {
    {"LOCAL", &GoalValues::local, "Unable to read %s section."},
    {"NORMAL", &GoalValues::normal, "Unable to read %s section."},
};
const ZaCMDFieldTables<GoalValues> kGoalFields = {
    nullptr, 0, nullptr, 0, kGoalChannelFields, std::size(kGoalChannelFields),
    kGoalVectorFields, std::size(kGoalVectorFields),
};

// SOURCE_POSITION or SOURCE_ORIENTATION (the source vector), TARGET_POSITION or
// TARGET_ORIENTATION (the target vector): a pos goal refuses the orientations, an orient
// goal the positions.
ZaCMDFieldRead readGoalVectorEntry(GoalValues& g, const ZtStr& tag, const ZtStr& value)
{
    const bool source = cmdTagIs(tag, "SOURCE_POSITION") || cmdTagIs(tag, "SOURCE_ORIENTATION");
    const bool position = cmdTagIs(tag, "SOURCE_POSITION") || cmdTagIs(tag, "TARGET_POSITION");
    if (position ? cmdTagIs(g.type, "orient") : cmdTagIs(g.type, "pos")) {
        ZtError("Unexpected key word %s encountered.", tag.chars());
        return ZaCMDFieldRead::Failed;
    }
    if (readVectorEntry(value, source ? g.sourceVector : g.targetVector, "Unable to read \"%s\" section.", tag))
        return ZaCMDFieldRead::Read;
    return ZaCMDFieldRead::Failed;
}

ZaCMDFieldRead readOffsetEntry(GoalValues& g, const ZtStr& value)
{
    ZaCMDTextStream text(value.chars());
    readVectorValueWithSystem(text, g.coordinateSystem, g.offset);
    if (!ZtLastStatusIsError())
        return ZaCMDFieldRead::Read;
    ZtError("Unable to read OFFSET section.");
    return ZaCMDFieldRead::Failed;
}

ZaCMDFieldRead readLimitEntry(GoalValues& g, const ZtStr& tag, const ZtStr& value)
{
    ZaCMDTextStream text(value.chars());
    LimitSide& side = cmdTagIs(tag, "LOWER") ? g.lowerSide : g.upperSide;
    if (!readLimitBlock(text, side) || ZtLastStatusIsError()) {
        ZtError("Unable to read %s section.", tag.chars());
        return ZaCMDFieldRead::Failed;
    }
    return ZaCMDFieldRead::Read;
}

// The entries only a goal takes; Unknown for any other.
ZaCMDFieldRead readGoalEntry(GoalValues& g, const ZtStr& tag, const ZtStr& value, bool isLine)
{
    const ZaCMDFieldRead field = cmdReadField(kGoalFields, g, tag, value, isLine);
    if (field != ZaCMDFieldRead::Unknown)
        return field;
    if (cmdTagIs(tag, "SOURCE_POSITION") || cmdTagIs(tag, "SOURCE_ORIENTATION") ||
        cmdTagIs(tag, "TARGET_POSITION") || cmdTagIs(tag, "TARGET_ORIENTATION"))
        return readGoalVectorEntry(g, tag, value);
    if (cmdTagIs(tag, "OFFSET"))
        return readOffsetEntry(g, value);
    if (cmdTagIs(tag, "LOWER") || cmdTagIs(tag, "UPPER"))
        return readLimitEntry(g, tag, value);
    return ZaCMDFieldRead::Unknown;
}

// The goal of the collected type word, or null after "Invalid TYPE \"%s\".". The values
// are moved out of the collection, which is not used afterwards.
ZaCMDIKExpr* makeGoal(GoalValues& g, const ZtStr* explicitText)
{
    ZaCMDIKExpr* made = nullptr;
    if (g.type == "pos") {
        ZaCMDIPos* goal = new ZaCMDIPos;
        cmdTakePosPart(*goal, g);
        goal->weight = std::move(g.weight);
        made = goal;
    } else if (g.type == "orient") {
        ZaCMDIOrient* goal = new ZaCMDIOrient;
        cmdTakeOrientPart(*goal, g);
        goal->weight = std::move(g.weight);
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
    made->disabled = g.disabled;
    if (explicitText) {
        made->isExplicit = true;
        made->explicitText = *explicitText;
    }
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
    auto readOwn = [&g](const ZtStr& tag, const ZtStr& value, bool isLine) {
        return readGoalEntry(g, tag, value, isLine);
    };
    if (!cmdReadGoalValues(in, explicitText, true, g, readOwn))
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
    cmdReadBodySection(body, in);
}

namespace {

// UNAFFECTED_BODIES: a line adds its name; a block replaces the list, one name per
// non-empty line, blanks trimmed.
void readUnaffectedBodies(ZaCMDIKPass& pass, const ZtStr& value, bool isLine)
{
    if (isLine) {
        pass.unaffectedBodies.append(value);
        return;
    }
    pass.unaffectedBodies.clear();
    ZtDArray<ZtStr> lines = value.split('\n');
    for (int i = 0; i < lines.count(); ++i) {
        ZtStr name = lines[i];
        name.stripLeadingSpace();
        name.stripTrailingSpace();
        if (name.length() > 0)
            pass.unaffectedBodies.append(name);
    }
}

// The entries only an IK pass takes: ACCURACY, BODY_TRANSFORM_WEIGHTS, UNAFFECTED_BODIES;
// Unknown for any other.
ZaCMDFieldRead readIKPassEntry(ZaCMDIKPass& pass, const ZtStr& tag, const ZtStr& value, bool isLine)
{
    if (cmdTagIs(tag, "ACCURACY")) {
        ZtStr text = value;
        int accuracy = 0;
        if (!text.readInt(&accuracy, ZtGlobalStatus())) {
            ZtError("Unable to read value for ACCURACY.");
            return ZaCMDFieldRead::Failed;
        }
        pass.accuracy = accuracy;
    } else if (cmdTagIs(tag, "BODY_TRANSFORM_WEIGHTS")) {
        ZaCMDTextStream text(value.chars());
        readBodyTransformWeights(text, pass);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to read BODY_TRANSFORM_WEIGHTS section.");
            return ZaCMDFieldRead::Failed;
        }
    } else if (cmdTagIs(tag, "UNAFFECTED_BODIES")) {
        readUnaffectedBodies(pass, value, isLine);
    } else {
        return ZaCMDFieldRead::Unknown;
    }
    return ZaCMDFieldRead::Read;
}

}  // namespace

void ZaCharacterMap::readIKPass(std::istream& in, ZaCMDIKPass& pass)
{
    cmdReadPassSection<ZaCMDBodyIKExprs>(in, pass, [&pass](const ZtStr& tag, const ZtStr& value, bool isLine) {
        return readIKPassEntry(pass, tag, value, isLine);
    });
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
