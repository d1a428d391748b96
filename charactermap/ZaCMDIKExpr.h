// The IK goals of an IK pass (APPLY_IK): position, orientation, floor and limit goals,
// and the readers of the pass's text: the APPLY_IK, BODY, EXPR and EXPLICIT levels and
// the BODY_TRANSFORM_WEIGHTS records.
//
// A goal is owned through ZaCMDIKExpr* by its body set (ZaCMDBodyIKExprs) and deleted
// through the virtual destructor; copies are made with clone. The position and
// orientation goals carry their data in the shared parts of ZaCMDGoalParts.h and add a
// WEIGHT channel.
//
// Readers report every failure as an error in the global status chain and stop at the
// first one; callers test ZtLastStatusIsError() and add their own context message.
#ifndef ZACMDIKEXPR_H
#define ZACMDIKEXPR_H

#include <cstdint>
#include <iosfwd>

#include "ZaCMDChannelValue.h"
#include "ZaCMDGoalParts.h"
#include "ZtRecordPool.h"
#include "ZtCheckWord.h"
#include "ZtStr.h"

class ZaCMDConstChannelVisitor;
class ZaCMDBodyIKExprs;
class ZaCMDBodyTransformWeights;
class ZaCMDIKPass;

// The abstract IK goal.
class ZaCMDIKExpr
{
public:
    enum : uint64_t { CheckWord = 0x91827 };
    ZT_POOLED_RECORD(ZaCMDIKExpr)   // for every goal class

    ZaCMDIKExpr();                            // not disabled, not explicit, null text
    ZaCMDIKExpr(const ZaCMDIKExpr& other) = default;
    virtual ~ZaCMDIKExpr() = default;

    // A new deep copy of the same class.
    virtual ZaCMDIKExpr* clone() const = 0;
    // The goal's EXPLICIT or INTERACTIVE block inside EXPR, at the current indentation.
    virtual std::ostream& write(std::ostream& out) const = 0;
    virtual bool isPos() const { return false; }
    virtual bool isOrient() const { return false; }
    virtual bool isFloor() const { return false; }
    virtual bool isLimit() const { return false; }
    // Same kind and equal fields; the explicit flag and text never take part.
    virtual bool operator==(const ZaCMDIKExpr& other) const = 0;
    virtual bool operator!=(const ZaCMDIKExpr& other) const { return !(*this == other); }
    // The goal's channel values, one visit each, in the kind's fixed order.
    virtual void visitChannels(ZaCMDConstChannelVisitor& visitor) const = 0;
    // The check words of the goal's channels and vectors.
    virtual bool isValid() const = 0;

    ZtCheckWord<CheckWord, uint32_t> checkWord;
    bool disabled;        // DISABLED
    bool isExplicit;      // an EXPLICIT block
    ZtStr explicitText;   // its VALUE (unescaped); null for an interactive goal

private:
    ZaCMDIKExpr& operator=(const ZaCMDIKExpr&) = delete;
};

// A position goal (TYPE pos, explicit head "ikPos(").
class ZaCMDIPos : public ZaCMDIKExpr, public ZaCMDPosBase
{
public:
    ZaCMDIPos();   // the part's defaults, weight 1
    ZaCMDIPos(const ZaCMDIPos& other);

    ZaCMDIKExpr* clone() const override;
    std::ostream& write(std::ostream& out) const override;
    bool isPos() const override { return true; }
    // Disabled flags, relative bodies, transformInRelativeBodySpace, the position
    // parts and the weights.
    bool operator==(const ZaCMDIKExpr& other) const override;
    // Source position X Y Z, target position X Y Z, offset X Y Z, global scaling, weight.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const override;
    bool isValid() const override;

    // The part's questions, answered from the goal.
    bool isExplicit() const override { return ZaCMDIKExpr::isExplicit; }
    const ZtStr& explicitText() const override { return ZaCMDIKExpr::explicitText; }
    bool isDisabled() const override { return disabled; }
    const ZaCMDIKExpr* weightOwner() const override { return this; }
    const ZaCMDChannelValue* weightChannel() const override { return &weight; }

    ZaCMDChannelValue weight;   // WEIGHT
};

// An orientation goal (TYPE orient, explicit head "ikOrient(").
class ZaCMDIOrient : public ZaCMDIKExpr, public ZaCMDOrientBase
{
public:
    ZaCMDIOrient();   // the part's defaults, weight 1
    ZaCMDIOrient(const ZaCMDIOrient& other);

    ZaCMDIKExpr* clone() const override;
    std::ostream& write(std::ostream& out) const override;
    bool isOrient() const override { return true; }
    // Disabled flags, relative bodies, the orientation parts and the weights.
    bool operator==(const ZaCMDIKExpr& other) const override;
    // Source orientation X Y Z, target orientation X Y Z, global offset X Y Z, weight.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const override;
    // The weight's check word (replaces the part's test too).
    bool isValid() const override;

    bool isExplicit() const override { return ZaCMDIKExpr::isExplicit; }
    const ZtStr& explicitText() const override { return ZaCMDIKExpr::explicitText; }
    bool isDisabled() const override { return disabled; }
    const ZaCMDIKExpr* weightOwner() const override { return this; }
    const ZaCMDChannelValue* weightChannel() const override { return &weight; }

    ZaCMDChannelValue weight;   // WEIGHT
};

// A floor constraint (TYPE floor, explicit head "ikFloor(").
class ZaCMDIFloor : public ZaCMDIKExpr
{
public:
    ZaCMDIFloor();   // local 0 0 0, height 0, normal 0 1 0, weight 1
    ZaCMDIFloor(const ZaCMDIFloor& other);

    ZaCMDIKExpr* clone() const override;
    // The frame with kind word floor; LOCAL, HEIGHT, NORMAL and WEIGHT when needed.
    std::ostream& write(std::ostream& out) const override;
    bool isFloor() const override { return true; }
    bool operator==(const ZaCMDIKExpr& other) const override;
    // Local X Y Z, height, normal X Y Z, weight.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const override;
    bool isValid() const override;

    ZaCMDVectorValue local;     // LOCAL
    ZaCMDChannelValue height;   // HEIGHT
    ZaCMDVectorValue normal;    // NORMAL
    ZaCMDChannelValue weight;   // WEIGHT
};

// A limit on one degree of freedom (TYPE limitRX … limitTZ, explicit heads "ikLimitTX("
// … "ikLimitRZ("). The enabled flags are written inverted, as DISABLED entries.
class ZaCMDILimit : public ZaCMDIKExpr
{
public:
    // The limited channel; the TYPE words run limitRX … limitTZ in this order.
    enum Channel { RX = 0, RY = 1, RZ = 2, TX = 3, TY = 4, TZ = 5 };

    ZaCMDILimit();   // channel RX, both sides and weights disabled, values 0, weights 1
    ZaCMDILimit(const ZaCMDILimit& other);

    ZaCMDIKExpr* clone() const override;
    // The header, the LOWER and UPPER blocks, DISABLED. A channel outside 0..5 writes
    // "Invalid case in switch statement." to the standard error stream and aborts.
    std::ostream& write(std::ostream& out) const override;
    bool isLimit() const override { return true; }
    // Disabled flags, the limited channel, and each side's enabled flags, value and
    // weight.
    bool operator==(const ZaCMDIKExpr& other) const override;
    // Lower, lower weight, upper, upper weight.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const override;
    bool isValid() const override;

    // Fields by size, the flags together.
    int32_t channel;               // 0 RX … 5 TZ
    bool lowerEnabled;             // LOWER DISABLED, inverted
    bool lowerWeightEnabled;       // LOWER WEIGHT DISABLED, inverted
    bool upperEnabled;
    bool upperWeightEnabled;
    ZaCMDChannelValue lower;       // LOWER VALUE
    ZaCMDChannelValue lowerWeight; // LOWER WEIGHT VALUE
    ZaCMDChannelValue upper;
    ZaCMDChannelValue upperWeight;
};

// "RX", "RY", "RZ", "TX", "TY", "TZ" for the limit channels 0..5; null otherwise.
const char* ikLimitChannelName(int32_t channel);
// The limit channel of a TYPE word limitRX … limitTZ (exact), or -1.
int32_t ikLimitChannelOfType(const ZtStr& typeWord);

// Reading an APPLY_IK section (ZaCharacterMap::readIKPass reads the section itself).

// The inner text of a BODY block: TARGET and EXPR. Messages: "Unable to read EXPR
// section.", "Unexpected key word \"%s\".", "No TARGET body name is specified in BODY
// section.".
void readIKBodySection(ZaCMDBodyIKExprs& body, std::istream& in);
// The inner text of an EXPR block: EXPLICIT and INTERACTIVE goals appended to the body.
// Messages: "Unable to read EXPLICIT section.", "Unable to read INTERACTIVE section.",
// "Unexpected key word \"%s\".".
void readIKExprSection(ZaCMDBodyIKExprs& body, std::istream& in);
// The inner text of an EXPLICIT block: VALUE first (readExplicitValue), then the goal's
// entries (ZaCMDBodyIKExprs::readExpression).
void readIKExplicitSection(ZaCMDBodyIKExprs& body, std::istream& in);

// Receives the records that the BODY_TRANSFORM_WEIGHTS scan completes.
class AbstractBodyTransformWeightsScanner
{
public:
    virtual ~AbstractBodyTransformWeightsScanner() {}
    virtual void addWeights(const ZaCMDBodyTransformWeights& weights) = 0;

    // Reads the inner text of a BODY_TRANSFORM_WEIGHTS block: NAME / WEIGHTS pairs, each
    // completed pair handed to addWeights; the records before a failure stay handed on.
    // A WEIGHTS entry takes the most recent NAME of the block. Messages: "Missing WEIGHTS
    // for <name>.", "WEIGHTS specified before NAME.", "Unable to read transform from
    // WEIGHTS section.", "Invalid transform type \"<word>\" in WEIGHTS section.", "Unable
    // to read weight from WEIGHTS section.", "Unexpected key word \"%s\".", and those of
    // the tagged-entry and token readers before them.
    void read(std::istream& in);
};

// Appends a copy of every record to the pass's transform weights.
class BodyTransformWeightsScanner : public AbstractBodyTransformWeightsScanner
{
public:
    explicit BodyTransformWeightsScanner(ZaCMDIKPass* pass) : pass_(pass) {}
    void addWeights(const ZaCMDBodyTransformWeights& weights) override;

private:
    ZaCMDIKPass* pass_;
};

// The inner text of a BODY_TRANSFORM_WEIGHTS block into the pass (a
// BodyTransformWeightsScanner on it). The caller adds "Unable to read
// BODY_TRANSFORM_WEIGHTS section." after a failure.
void readBodyTransformWeights(std::istream& in, ZaCMDIKPass& pass);

#endif
