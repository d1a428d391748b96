// The passes of a character map and their per-body containers.
//
// A copy-motion pass (COPY_MOTION) holds one ZaCMDBodyExprs per BODY block; an IK pass
// (APPLY_IK) holds ZaCMDBodyIKExprs sets, body transform weights and unaffected bodies;
// a variable-definition pass (DEFINE_VARIABLES) holds a variable group. A pass owns its
// sets and a set owns its expressions; copies always clone.
#ifndef ZACMDPASS_H
#define ZACMDPASS_H

#include <cstdint>
#include <iosfwd>

#include "ZaCMDVarGroup.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtRecordPool.h"
#include "ZtStr.h"

class ZaCMDMotionExpr;
class ZaCMDTrans;
class ZaCMDRot;
class ZaCMDDOF;
class ZaCMDAttr;
class ZaCMDPos;
class ZaCMDOrient;
class ZaCMDIKExpr;
class ZaCMDIPos;
class ZaCMDIOrient;
class ZaCMDIFloor;
class ZaCMDILimit;

// The expressions of one target body in a copy-motion pass (a BODY block).
class ZaCMDBodyExprs
{
public:
    enum : uint64_t { CheckWord = 0xA92837 };
    ZT_POOLED_RECORD(ZaCMDBodyExprs)

    ZaCMDBodyExprs();                              // null target, no expressions
    ZaCMDBodyExprs(const ZaCMDBodyExprs& other);   // clones the expressions
    ZaCMDBodyExprs& operator=(const ZaCMDBodyExprs& other) { assign(other); return *this; }
    ~ZaCMDBodyExprs();

    // Target name copied, own expressions deleted, clones of the other's appended.
    void assign(const ZaCMDBodyExprs& other);
    // Deletes every expression.
    void clearExprs();
    // Takes ownership of an expression and appends it; returns it.
    ZaCMDMotionExpr* addExpr(ZaCMDMotionExpr* expr);
    // A new expression in its default state (a DOF is tx, a rot and an orient map X Y Z,
    // an attribute has a null name), appended and returned.
    ZaCMDTrans* addTrans();
    ZaCMDRot* addRot();
    ZaCMDDOF* addDOF();
    ZaCMDAttr* addAttr();
    ZaCMDPos* addPos();
    ZaCMDOrient* addOrient();
    // Reads the parameter entries of one EXPLICIT (explicitText not null) or INTERACTIVE
    // block and appends the expression they make; errors go to the global status chain.
    void readExpression(std::istream& in, const ZtStr* explicitText);

    // Every expression carries 0x9F8E7D and is valid.
    bool isValid() const;
    // Equal target names and counts, expressions pairwise equal in order.
    bool operator==(const ZaCMDBodyExprs& other) const;
    bool operator!=(const ZaCMDBodyExprs& other) const { return !(*this == other); }

    // "BODY {", "TARGET: " name, "EXPR {", the expressions, "}", "}".
    void write(std::ostream& out) const;

    ZtCheckWord<CheckWord> checkWord;
    ZtStr targetName;                    // TARGET
    ZtList<ZaCMDMotionExpr*> exprs;      // owned, in order
};

// The IK goals of one target body in an IK pass (a BODY block).
class ZaCMDBodyIKExprs
{
public:
    enum : uint64_t { CheckWord = 0x993322 };
    ZT_POOLED_RECORD(ZaCMDBodyIKExprs)

    ZaCMDBodyIKExprs();
    ZaCMDBodyIKExprs(const ZaCMDBodyIKExprs& other);   // clones the goals
    ZaCMDBodyIKExprs& operator=(const ZaCMDBodyIKExprs& other) { assign(other); return *this; }
    virtual ~ZaCMDBodyIKExprs();

    // Every goal carries 0x91827 and is valid.
    virtual bool isValid() const;

    void assign(const ZaCMDBodyIKExprs& other);
    void clearExprs();
    // Takes ownership of a goal and appends it; returns it.
    ZaCMDIKExpr* addExpr(ZaCMDIKExpr* expr);
    // A new goal in its default state, appended and returned (ZaCMDIKExpr.h).
    ZaCMDIPos* addPos();
    ZaCMDIOrient* addOrient();
    ZaCMDIFloor* addFloor();
    ZaCMDILimit* addLimit();
    // The entries of one EXPLICIT (explicitText not null) or INTERACTIVE goal; at the end
    // of the text the goal of its type is appended. Reports to the global status chain
    // (ZaCMDIKPassIO.cpp).
    void readExpression(std::istream& in, const ZtStr* explicitText);

    bool operator==(const ZaCMDBodyIKExprs& other) const;
    bool operator!=(const ZaCMDBodyIKExprs& other) const { return !(*this == other); }

    // "BODY {", "TARGET: " name, "EXPR {", the goals, "}", "}".
    void write(std::ostream& out) const;

    ZtCheckWord<CheckWord> checkWord;
    ZtStr targetName;
    ZtList<ZaCMDIKExpr*> exprs;          // owned, in order
};

// One weight of a body transform weight set.
struct ZaCMDTransformWeight
{
    enum : uint64_t { CheckWord = 0x9AC251 };
    // Degree-of-freedom codes; their words are "rx", "ry", "rz", "tx", "ty", "tz".
    enum Dof { RX = 0, RY = 1, RZ = 2, TX = 3, TY = 4, TZ = 5 };

    ZaCMDTransformWeight() : dof(RX), weight(0) {}
    ZaCMDTransformWeight(int32_t d, int32_t w) : dof(d), weight(w) {}

    bool operator==(const ZaCMDTransformWeight& other) const
    {
        return dof == other.dof && weight == other.weight;
    }

    ZtCheckWord<CheckWord> checkWord;
    int32_t dof;
    int32_t weight;
};

// The word of a degree-of-freedom code; null outside 0..5.
const char* transformWeightDofWord(int32_t dof);

// The transform weights of one body in an IK pass (one NAME/WEIGHTS entry).
class ZaCMDBodyTransformWeights
{
public:
    enum : uint64_t { CheckWord = 0x72ABCD };

    ZaCMDBodyTransformWeights();
    ZaCMDBodyTransformWeights(const ZaCMDBodyTransformWeights& other) = default;
    ZaCMDBodyTransformWeights& operator=(const ZaCMDBodyTransformWeights& other) = default;
    virtual ~ZaCMDBodyTransformWeights() = default;

    // Every entry carries 0x9AC251.
    virtual bool isValid() const;

    bool operator==(const ZaCMDBodyTransformWeights& other) const;
    bool operator!=(const ZaCMDBodyTransformWeights& other) const { return !(*this == other); }

    // "NAME: " name, "WEIGHTS {", one line of "<dof> <weight>" pairs separated by one
    // blank, "}". A code outside 0..5 sets the stream's bad state.
    void write(std::ostream& out) const;

    ZtCheckWord<CheckWord> checkWord;
    ZtStr bodyName;                       // NAME
    ZtList<ZaCMDTransformWeight> weights; // in order
};

// The abstract pass.
class ZaCMDPass
{
public:
    enum : uint64_t { CheckWord = 0x11122A };

    // Check word; kind label and name both the label; not disabled.
    explicit ZaCMDPass(const ZtStr& kindLabel);
    virtual ~ZaCMDPass() = default;

    // A new heap copy of the same kind with the label, name and disabled flag copied.
    virtual ZaCMDPass* clone() const = 0;
    virtual bool isMotionPass() const { return false; }
    virtual bool isIKPass() const { return false; }
    virtual bool isVarPass() const { return false; }
    // True when the pass holds nothing to apply.
    virtual bool isEmpty() const = 0;
    // True when every part carries its own check word and is valid.
    virtual bool isValid() const = 0;

    ZtCheckWord<CheckWord> checkWord;
    ZtStr kindLabel;   // "Motion Pass", "IK Pass" or "Var Pass"
    ZtStr name;        // PASS_NAME; starts as the kind label
    bool disabled;     // DISABLED

protected:
    // "PASS_NAME: " and the name in double quotes, unless it equals the kind label.
    void writePassName(std::ostream& out) const;

private:
    ZaCMDPass(const ZaCMDPass&) = delete;
    ZaCMDPass& operator=(const ZaCMDPass&) = delete;
};

// COPY_MOTION.
class ZaCMDMotionPass : public ZaCMDPass
{
public:
    static const char* const KindLabel;   // "Motion Pass"

    ZaCMDMotionPass();
    ~ZaCMDMotionPass() override;

    ZaCMDPass* clone() const override;
    bool isMotionPass() const override { return true; }
    bool isEmpty() const override { return bodySets.count() == 0; }
    bool isValid() const override;

    // Appends a new empty set (owned by the pass) and returns it.
    ZaCMDBodyExprs* addBodySet();

    // Equal names, disabled flags and body sets pairwise in order.
    bool operator==(const ZaCMDMotionPass& other) const;
    bool operator!=(const ZaCMDMotionPass& other) const { return !(*this == other); }

    // "COPY_MOTION {", PASS_NAME, the BODY blocks, "DISABLED: ", "}".
    void write(std::ostream& out) const;

    ZtList<ZaCMDBodyExprs> bodySets;   // one per BODY block, in file order
};

// APPLY_IK.
class ZaCMDIKPass : public ZaCMDPass
{
public:
    static const char* const KindLabel;   // "IK Pass"
    enum { DefaultAccuracy = 5 };

    ZaCMDIKPass();   // empty lists, accuracy 5
    ~ZaCMDIKPass() override;

    ZaCMDPass* clone() const override;
    bool isIKPass() const override { return true; }
    // Only the body sets count; weights and unaffected bodies do not.
    bool isEmpty() const override { return bodySets.count() == 0; }
    bool isValid() const override;

    ZaCMDBodyIKExprs* addBodySet();

    // "APPLY_IK {", PASS_NAME, "ACCURACY: ", the BODY blocks, BODY_TRANSFORM_WEIGHTS and
    // UNAFFECTED_BODIES when not empty, "DISABLED: ", "}".
    void write(std::ostream& out) const;

    ZtList<ZaCMDBodyIKExprs> bodySets;
    ZtList<ZtStr> unaffectedBodies;                   // UNAFFECTED_BODIES
    ZtList<ZaCMDBodyTransformWeights> transformWeights;   // BODY_TRANSFORM_WEIGHTS
    int32_t accuracy;                                 // ACCURACY
};

// DEFINE_VARIABLES.
class ZaCMDVarPass : public ZaCMDPass
{
public:
    static const char* const KindLabel;   // "Var Pass"

    ZaCMDVarPass();
    ~ZaCMDVarPass() override;

    ZaCMDPass* clone() const override;
    bool isVarPass() const override { return true; }
    // An empty nested group counts as content.
    bool isEmpty() const override { return !group.hasChildren(); }
    bool isValid() const override;

    // "DEFINE_VARIABLES {", PASS_NAME, the variables and groups, "}" (no DISABLED).
    void write(std::ostream& out) const;

    ZaCMDVarGroup group;   // null name and description
};

#endif
