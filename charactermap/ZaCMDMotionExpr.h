// The channel expressions of a copy-motion pass: how one aspect of a target body's
// motion (translation, rotation, one degree of freedom, an attribute, a position or an
// orientation) is made from the source motion.
//
// ZaCMDMotionExpr is the abstract base; ZaCMDTrans is the base of ZaCMDRot, ZaCMDDOF and
// ZaCMDAttr; ZaCMDPos and ZaCMDOrient join a goal part (ZaCMDGoalParts.h) with the
// expression part. Expressions are owned through ZaCMDMotionExpr* by ZaCMDBodyExprs and
// deleted through the virtual destructor; they are copied only through clone. Exactly
// one of the kind queries answers true for each concrete class; cast only after one.
#ifndef ZACMDMOTIONEXPR_H
#define ZACMDMOTIONEXPR_H

#include <cstdint>
#include <iosfwd>

#include "ZaCMAxisMap.h"
#include "ZaCMDChannelValue.h"
#include "ZaCMDGoalParts.h"
#include "ZtArray.h"
#include "ZtRecordPool.h"
#include "ZtCheckWord.h"
#include "ZtStr.h"

class ZaCMDBodyExprs;
class ZaCMDConstChannelVisitor;

class ZaCMDMotionExpr
{
public:
    enum : uint64_t { CheckWord = 0x9F8E7D };
    enum CompositeType { CompositeInvalid = 0, CompositeReplace = 1, CompositeAdd = 2 };
    ZT_POOLED_RECORD(ZaCMDMotionExpr)   // for every expression class

    // Not disabled, REPLACE, percent 100, not explicit, null text.
    ZaCMDMotionExpr();
    ZaCMDMotionExpr(const ZaCMDMotionExpr& other) = default;
    virtual ~ZaCMDMotionExpr() = default;

    // The EXPLICIT or INTERACTIVE block at the current indentation. A composite type
    // other than REPLACE or ADD where the block writes it prints "Invalid composite
    // type." to the standard error stream and aborts.
    virtual std::ostream& write(std::ostream& out) const = 0;
    virtual ZaCMDMotionExpr* clone() const = 0;
    virtual bool isTrans() const { return false; }
    virtual bool isPos() const { return false; }
    virtual bool isRot() const { return false; }
    virtual bool isOrient() const { return false; }
    virtual bool isDOF() const { return false; }
    virtual bool isAttr() const { return false; }
    virtual bool operator==(const ZaCMDMotionExpr& other) const = 0;
    virtual bool operator!=(const ZaCMDMotionExpr& other) const { return !(*this == other); }
    // Every channel of the expression but percent, in a fixed order per kind.
    virtual void visitChannels(ZaCMDConstChannelVisitor& visitor) const = 0;
    virtual bool isValid() const = 0;

    // Fields by size (the flags last, where a derived class's own flag can follow them).
    ZtCheckWord<CheckWord, uint32_t> checkWord;
    int32_t compositeType;       // COMPOSITE TYPE: 1 REPLACE, 2 ADD
    ZaCMDChannelValue percent;   // COMPOSITE PERCENT
    ZtStr explicitText;          // its VALUE, unescaped
    bool disabled;               // DISABLED
    bool isExplicit;             // an EXPLICIT block

protected:
    ZaCMDMotionExpr& operator=(const ZaCMDMotionExpr& other) = default;
};

// TYPE trans; the base of rot, the degrees of freedom and attributes.
class ZaCMDTrans : public ZaCMDMotionExpr
{
public:
    // Named source with a null name, offsets 0 0 0, both scalings 100, useSourceBody
    // false.
    ZaCMDTrans();
    ZaCMDTrans(const ZaCMDTrans& other);
    ~ZaCMDTrans() override;

    std::ostream& write(std::ostream& out) const override;
    ZaCMDMotionExpr* clone() const override;
    bool isTrans() const override { return true; }
    bool operator==(const ZaCMDMotionExpr& other) const override;
    // parentOffset, preOffset, postOffset (x, y, z each), scalingPercent,
    // baseScalingPercent.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const override;
    // The check words of percent, source, the three offsets and their channels and both
    // scalings.
    bool isValid() const override;

    // The fields shared by the translation family compared: disabled, composite type and
    // percent, the explicit flag and text, source, the three offsets, both scalings and
    // useSourceBody.
    bool equalsTransFields(const ZaCMDTrans& other) const;

    bool useSourceBody;                    // BASE_* USE_SOURCE_BODY (first: beside the base's flags)
    ZaCMDSourceBody source;                // SOURCE_BODY
    ZaCMDVectorSlot parentOffset;          // PARENT_OFFSET
    ZaCMDVectorSlot preOffset;             // PRE_OFFSET
    ZaCMDVectorSlot postOffset;            // POST_OFFSET; x is the OFFSET of DOF and attr
    ZaCMDChannelValue scalingPercent;      // SCALING_PERCENT
    ZaCMDChannelValue baseScalingPercent;  // BASE_* SCALING_PERCENT

protected:
    // The TYPE word: trans, rot, t or r with x, y or z, or the attribute name.
    virtual ZtStr kindWord() const;
};

// TYPE rot.
class ZaCMDRot : public ZaCMDTrans
{
public:
    ZaCMDRot();   // a default trans with the axis map X Y Z
    ZaCMDRot(const ZaCMDRot& other);
    ~ZaCMDRot() override;

    ZaCMDMotionExpr* clone() const override;
    bool isTrans() const override { return false; }
    bool isRot() const override { return true; }
    bool operator==(const ZaCMDMotionExpr& other) const override;

    ZtArray<ZaCMAxisMap::Type_t> axisMap;   // TARGET_AXIS_MAPPING, three entries

protected:
    ZtStr kindWord() const override;
};

// TYPE tx, ty, tz, rx, ry or rz: one degree of freedom. Its OFFSET is postOffset.x.
class ZaCMDDOF : public ZaCMDTrans
{
public:
    ZaCMDDOF();   // tx
    ZaCMDDOF(const ZaCMDDOF& other);

    ZaCMDMotionExpr* clone() const override;
    bool isTrans() const override { return false; }
    bool isDOF() const override { return true; }
    bool operator==(const ZaCMDMotionExpr& other) const override;

    // postOffset becomes x a copy of offset, y and z default channels.
    void setOffset(const ZaCMDChannelValue& offset);

    int32_t axis;          // 0 x, 1 y, 2 z
    bool isTranslation;    // t or r

protected:
    ZtStr kindWord() const override;
};

// Any other TYPE word: drives the attribute of that name. Its OFFSET is postOffset.x.
class ZaCMDAttr : public ZaCMDTrans
{
public:
    ZaCMDAttr();   // null attribute name
    ZaCMDAttr(const ZaCMDAttr& other);
    ~ZaCMDAttr() override;

    ZaCMDMotionExpr* clone() const override;
    bool isTrans() const override { return false; }
    bool isAttr() const override { return true; }
    bool operator==(const ZaCMDMotionExpr& other) const override;

    void setOffset(const ZaCMDChannelValue& offset);   // as ZaCMDDOF::setOffset

    ZtStr attributeName;   // the TYPE word

protected:
    ZtStr kindWord() const override;
};

// TYPE pos.
class ZaCMDPos : public ZaCMDPosBase, public ZaCMDMotionExpr
{
public:
    ZaCMDPos();
    ZaCMDPos(const ZaCMDPos& other);
    ~ZaCMDPos() override;

    // The position part's questions, from the expression fields.
    bool isExplicit() const override { return ZaCMDMotionExpr::isExplicit; }
    const ZtStr& explicitText() const override { return ZaCMDMotionExpr::explicitText; }
    bool isDisabled() const override { return disabled; }

    ZaCMDMotionExpr* clone() const override;
    bool isPos() const override { return true; }
    std::ostream& write(std::ostream& out) const override;
    // The other is a pos, disabled equal, the position parts equal (equalsBase).
    bool operator==(const ZaCMDMotionExpr& other) const override;
    // sourcePosition, targetPosition, offset (x, y, z each), globalScalingPercent.
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const override;
    // percent's check word.
    bool isValid() const override;
};

// TYPE orient.
class ZaCMDOrient : public ZaCMDOrientBase, public ZaCMDMotionExpr
{
public:
    ZaCMDOrient();
    ZaCMDOrient(const ZaCMDOrient& other);
    ~ZaCMDOrient() override;

    bool isExplicit() const override { return ZaCMDMotionExpr::isExplicit; }
    const ZtStr& explicitText() const override { return ZaCMDMotionExpr::explicitText; }
    bool isDisabled() const override { return disabled; }

    ZaCMDMotionExpr* clone() const override;
    bool isOrient() const override { return true; }
    std::ostream& write(std::ostream& out) const override;
    // The other is an orient, disabled equal, the orientation parts equal (equalsBase).
    bool operator==(const ZaCMDMotionExpr& other) const override;
    // sourceOrientation, targetOrientation, globalOffset (x, y, z each).
    void visitChannels(ZaCMDConstChannelVisitor& visitor) const override;
    // percent's check word (replaces the orientation part's test too).
    bool isValid() const override;
};

// The levels of the COPY_MOTION reader below the pass (ZaCharacterMap::readMotionPass):
// each reads the inner text of its block into the body, adds the expressions read and
// reports to the global status chain. BODY: TARGET and EXPR ("Unable to read EXPR
// section.", "No TARGET body name is specified in BODY section."); EXPR: EXPLICIT and
// INTERACTIVE ("Unable to read EXPLICIT section.", "Unable to read INTERACTIVE
// section."); EXPLICIT: the VALUE entry, then the expression's entries.
void readMotionBodySection(ZaCMDBodyExprs& body, std::istream& in);
void readMotionExprSection(ZaCMDBodyExprs& body, std::istream& in);
void readMotionExplicitSection(ZaCMDBodyExprs& body, std::istream& in);

#endif
