/*
 * Checks the motion expression records through their public behaviour: defaults, kind queries,
 * cloning, equality, channel walks, validity and written text. The tests share no state; each
 * builds its own records, changes a few fields and compares the result with literal values. Two
 * small visitors support the walk tests, one noting the addresses it is handed and one writing
 * numbers into the channels. Vector fields start out on shared defaults and gain their own storage
 * through edit() or a changing walk, so several tests depend on when that switch happens.
 */
#include "ZaCMDMotionExpr.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ZaCMDPass.h"
#include "ZaCMDVisitor.h"

namespace {

// Records the address of every channel visited.
class Recorder : public ZaCMDConstChannelVisitor
{
public:
    // Keeps addresses rather than copies, so the record must outlive the recorder and its vector
    // fields must not change storage between the walk and the comparison.
    void visit(const ZaCMDChannelValue& channel) override { seen.push_back(&channel); }
    std::vector<const ZaCMDChannelValue*> seen;
};

std::string written(const ZaCMDMotionExpr& expr)
{
    std::ostringstream out;
    expr.write(out);
    return out.str();
}

TEST(ZaCMDMotionExprTest, Defaults)
{
    ZaCMDBodyExprs body;
    const ZaCMDTrans* trans = body.addTrans();
    EXPECT_TRUE(trans->isTrans());
    EXPECT_EQ(trans->compositeType, ZaCMDMotionExpr::CompositeReplace);
    EXPECT_EQ(trans->percent.value, 100.0f);
    EXPECT_EQ(trans->scalingPercent.value, 100.0f);
    EXPECT_EQ(trans->baseScalingPercent.value, 100.0f);
    EXPECT_TRUE(trans->explicitText.isNull());

    const ZaCMDDOF* dof = body.addDOF();
    EXPECT_TRUE(dof->isDOF());
    EXPECT_FALSE(dof->isTrans());
    EXPECT_EQ(dof->axis, 0);
    EXPECT_TRUE(dof->isTranslation);

    EXPECT_EQ(axisMapText(body.addRot()->axisMap), "X Y Z");
    EXPECT_EQ(axisMapText(body.addOrient()->axisMap), "X Y Z");
    EXPECT_TRUE(body.addAttr()->attributeName.isNull());

    const ZaCMDPos* pos = body.addPos();
    EXPECT_EQ(pos->coordinateSystem, "Global");
    EXPECT_EQ(pos->globalScalingPercent.value, 100.0f);
    EXPECT_TRUE(pos->transformInRelativeBodySpace);

    // The rot, orient and attr added inside the expectations above count too: trans, DOF, rot,
    // orient, attr and pos make six.
    EXPECT_EQ(body.exprs.count(), 6);
    EXPECT_TRUE(body.isValid());
}

// Exactly one kind query answers true for each class, through either base.
TEST(ZaCMDMotionExprTest, KindQueries)
{
    // The order here must match the order of the answers array below, because the check is k == i:
    // entry 2 is the DOF and answers[2] is isDOF(). A new kind needs a place in both, and a larger
    // bound in the inner loop.
    std::vector<std::unique_ptr<ZaCMDMotionExpr>> all;
    all.emplace_back(new ZaCMDTrans);
    all.emplace_back(new ZaCMDRot);
    all.emplace_back(new ZaCMDDOF);
    all.emplace_back(new ZaCMDAttr);
    all.emplace_back(new ZaCMDPos);
    all.emplace_back(new ZaCMDOrient);
    for (size_t i = 0; i < all.size(); ++i) {
        const ZaCMDMotionExpr& e = *all[i];
        const bool answers[] = {e.isTrans(), e.isRot(), e.isDOF(), e.isAttr(), e.isPos(), e.isOrient()};
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(answers[k], k == i) << "class " << i << " query " << k;
        // A clone is of the same kind and equal.
        std::unique_ptr<ZaCMDMotionExpr> copy(e.clone());
        EXPECT_TRUE(*copy == e);
        EXPECT_FALSE(*copy != e);
    }
}

TEST(ZaCMDMotionExprTest, Equality)
{
    ZaCMDDOF a;
    ZaCMDDOF b;
    EXPECT_TRUE(a == b);
    b.axis = 1;
    EXPECT_TRUE(a != b);
    // Axis goes back to its default first, so that the next inequality can come from isTranslation
    // alone.
    b.axis = 0;
    b.isTranslation = false;
    EXPECT_FALSE(a == b);

    // A DOF never equals a trans with the same fields, either way round.
    ZaCMDTrans trans;
    EXPECT_FALSE(a == trans);
    EXPECT_FALSE(trans == a);

    // Every translation field takes part.
    struct Change
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*apply)(ZaCMDTrans&);
    };
    // The three offset rows each touch a different part of a channel (value, specified flag,
    // expression), so together they show that equality looks at more than the number.
    const std::vector<Change> changes = {
        {"disabled", [](ZaCMDTrans& t) { t.disabled = true; }},
        {"composite type", [](ZaCMDTrans& t) { t.compositeType = ZaCMDMotionExpr::CompositeAdd; }},
        {"percent", [](ZaCMDTrans& t) { t.percent.value = 50; }},
        {"explicit", [](ZaCMDTrans& t) { t.isExplicit = true; }},
        {"explicit text", [](ZaCMDTrans& t) { t.explicitText = "trans=a.t"; }},
        {"source name", [](ZaCMDTrans& t) { t.source.name = "a"; }},
        {"same as target", [](ZaCMDTrans& t) { t.source.sameAsTarget = true; }},
        {"parent offset", [](ZaCMDTrans& t) { t.parentOffset.edit().z.value = 1; }},
        {"pre offset", [](ZaCMDTrans& t) { t.preOffset.edit().y.specified = true; }},
        {"post offset", [](ZaCMDTrans& t) { t.postOffset.edit().x.setExpression("q"); }},
        {"scaling", [](ZaCMDTrans& t) { t.scalingPercent.value = 1; }},
        {"use source body", [](ZaCMDTrans& t) { t.useSourceBody = true; }},
        {"base scaling", [](ZaCMDTrans& t) { t.baseScalingPercent.value = 1; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // A fresh pair per row keeps changes from piling up: x stays at the defaults and y differs
        // by exactly one field.
        ZaCMDTrans x;
        ZaCMDTrans y;
        c.apply(y);
        EXPECT_FALSE(x == y);
        EXPECT_TRUE(x != y);
    }

    // The axis map counts for rot, not for orient.
    ZaCMDRot r1;
    ZaCMDRot r2;
    r2.axisMap[0] = ZaCMAxisMap::PlusY;
    r2.axisMap[1] = ZaCMAxisMap::MinusX;
    EXPECT_FALSE(r1 == r2);
    ZaCMDOrient o1;
    ZaCMDOrient o2;
    o2.axisMap[0] = ZaCMAxisMap::PlusY;
    o2.axisMap[1] = ZaCMAxisMap::MinusX;
    EXPECT_TRUE(o1 == o2);
    // Shows that the equality above comes from leaving out the axis map, not from a comparison
    // that accepts everything.
    o2.preserveTilt = true;
    EXPECT_FALSE(o1 == o2);

    ZaCMDAttr at1;
    ZaCMDAttr at2;
    at1.attributeName = "blend";
    EXPECT_FALSE(at1 == at2);
    at2.attributeName = "blend";
    EXPECT_TRUE(at1 == at2);

    ZaCMDPos p1;
    ZaCMDPos p2;
    p2.relativeTargetBody = "root";
    EXPECT_FALSE(p1 == p2);
    // A new record is needed because p2 already differs from p1 by its relative target body.
    ZaCMDPos p3;
    p3.disabled = true;
    EXPECT_FALSE(p1 == p3);
    EXPECT_FALSE(p1 == o1);
}

// Gives every vector field a vector of its own, so that the channels visited are the
// record's own.
template <class... Slots>
void ownVectors(Slots&... slots)
{
    (slots.edit(), ...);
}

TEST(ZaCMDMotionExprTest, VisitChannelsInOrder)
{
    ZaCMDRot rot;
    // Must come before the walk and before the addresses below are taken: edit() can move a field
    // from the shared defaults to its own vector, and addresses noted earlier would no longer
    // match.
    ownVectors(rot.parentOffset, rot.preOffset, rot.postOffset);
    Recorder r;
    rot.visitChannels(r);
    const std::vector<const ZaCMDChannelValue*> transOrder = {
        &rot.parentOffset->x, &rot.parentOffset->y, &rot.parentOffset->z, &rot.preOffset->x,  &rot.preOffset->y,
        &rot.preOffset->z,    &rot.postOffset->x,   &rot.postOffset->y,   &rot.postOffset->z, &rot.scalingPercent,
        &rot.baseScalingPercent};
    EXPECT_EQ(r.seen, transOrder);   // never the composite percent

    ZaCMDPos pos;
    ownVectors(pos.sourcePosition, pos.targetPosition, pos.offset);
    Recorder rp;
    pos.visitChannels(rp);
    const std::vector<const ZaCMDChannelValue*> posOrder = {
        &pos.sourcePosition->x, &pos.sourcePosition->y, &pos.sourcePosition->z, &pos.targetPosition->x,
        &pos.targetPosition->y, &pos.targetPosition->z, &pos.offset->x,         &pos.offset->y,
        &pos.offset->z,         &pos.globalScalingPercent};
    EXPECT_EQ(rp.seen, posOrder);

    // Unlike the other two, this walk ends with the vectors: three times X, Y, Z gives nine
    // channels and no percent follows.
    ZaCMDOrient orient;
    ownVectors(orient.sourceOrientation, orient.targetOrientation, orient.globalOffset);
    Recorder ro;
    orient.visitChannels(ro);
    const std::vector<const ZaCMDChannelValue*> orientOrder = {
        &orient.sourceOrientation->x, &orient.sourceOrientation->y, &orient.sourceOrientation->z,
        &orient.targetOrientation->x, &orient.targetOrientation->y, &orient.targetOrientation->z,
        &orient.globalOffset->x,      &orient.globalOffset->y,      &orient.globalOffset->z};
    EXPECT_EQ(ro.seen, orientOrder);
}

// Sets the value of the n-th channel it is handed to n (all but the one numbered skip,
// or only the one numbered only).
class Numberer : public ZaCMDChannelVisitor
{
public:
    void visit(ZaCMDChannelValue& channel) override
    {
        // Counts before testing, so numbering starts at 1 and a skipped channel still uses up its
        // number. That is also why 0 can mean "no channel" for skip and "no restriction" for only.
        ++count;
        if (count != skip && (only == 0 || count == only))
            channel.value = static_cast<float>(count);
    }
    int count = 0;
    int skip = 0;
    int only = 0;
};

// Vectors that hold their defaults are not held by the record: a walk still hands over
// their channels in order, and what a changing visitor does to them stays in the field
// it was done to.
TEST(ZaCMDMotionExprTest, ChangesToDefaultVectorsDuringAWalkAreKept)
{
    ZaCMDRot rot;
    EXPECT_TRUE(rot.parentOffset.isShared() && rot.preOffset.isShared() && rot.postOffset.isShared());
    Numberer numbers;
    numbers.skip = 5;   // pre offset Y
    // The adapter lets a visitor that changes channels be passed to the same visitChannels() that
    // takes the read-only recorder.
    ZaCMDUnconstChannelVisitor walk(numbers);
    rot.visitChannels(walk);
    // Three vectors of three channels plus the two scaling percents.
    EXPECT_EQ(numbers.count, 11);
    const ZaCMDVectorSlot* vectors[] = {&rot.parentOffset, &rot.preOffset, &rot.postOffset};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(vectors[i]->isShared());
        EXPECT_EQ((*vectors[i])->x.value, 3 * i + 1.0f);
        // Vector i receives 3i+1 to 3i+3. For i = 1 that is 4, 5 and 6, but number 5 was skipped,
        // so Y keeps its default 0 while X and Z become 4 and 6.
        EXPECT_EQ((*vectors[i])->y.value, i == 1 ? 0.0f : 3 * i + 2.0f);
        EXPECT_EQ((*vectors[i])->z.value, 3 * i + 3.0f);
    }
    EXPECT_EQ(rot.scalingPercent.value, 10.0f);
    EXPECT_EQ(rot.baseScalingPercent.value, 11.0f);

    // A walk that changes nothing leaves the defaults unheld; one that changes a single
    // channel gives only that field a vector of its own.
    ZaCMDOrient orient;
    Recorder r;
    orient.visitChannels(r);
    EXPECT_EQ(r.seen.size(), 9u);
    EXPECT_TRUE(orient.sourceOrientation.isShared() && orient.targetOrientation.isShared() &&
                orient.globalOffset.isShared());
    Numberer eighth;
    // Numbers 1 to 6 fall in the source and target orientations, so 8 is the second channel of the
    // third vector.
    eighth.only = 8;   // global offset Y
    ZaCMDUnconstChannelVisitor walkOrient(eighth);
    orient.visitChannels(walkOrient);
    EXPECT_TRUE(orient.sourceOrientation.isShared() && orient.targetOrientation.isShared());
    // Stops the test on failure, as the values below only matter once the field holds its own
    // vector.
    ASSERT_FALSE(orient.globalOffset.isShared());
    EXPECT_EQ(orient.globalOffset->y.value, 8.0f);
    EXPECT_EQ(orient.globalOffset->x, ZaCMDChannelValue());
    EXPECT_EQ(orient.globalOffset->z, ZaCMDChannelValue());
}

TEST(ZaCMDMotionExprTest, ValidityFollowsCheckWords)
{
    ZaCMDDOF dof;
    EXPECT_TRUE(dof.isValid());
    // A single bad check word in a channel nested inside a vector is enough to make the whole
    // record invalid.
    dof.preOffset.edit().y.checkWord = 0;
    EXPECT_FALSE(dof.isValid());

    ZaCMDRot rot;
    rot.source.checkWord = 0;
    EXPECT_FALSE(rot.isValid());

    ZaCMDOrient orient;
    EXPECT_TRUE(orient.isValid());
    // Reached through the orientation part too.
    ZaCMDOrientBase& part = orient;
    orient.percent.checkWord = 0;
    EXPECT_FALSE(part.isValid());

    ZaCMDBodyExprs body;
    // The container's validity depends on that of the expressions it holds.
    body.addPos()->percent.checkWord = 0;
    EXPECT_FALSE(body.isValid());
}

TEST(ZaCMDMotionExprTest, SetOffsetResetsYAndZ)
{
    ZaCMDDOF dof;
    // Y and Z are first moved off their defaults, one by value and one by expression, so the reset
    // is visible. X must take over the whole channel, including the specified flag set below.
    dof.postOffset.edit().y.value = 4;
    dof.postOffset.edit().z.setExpression("a");
    ZaCMDChannelValue offset(2.5f);
    offset.specified = true;
    dof.setOffset(offset);
    EXPECT_EQ(dof.postOffset->x, offset);
    EXPECT_EQ(dof.postOffset->y, ZaCMDChannelValue());
    EXPECT_EQ(dof.postOffset->z, ZaCMDChannelValue());
}

// The writer's choices per kind; the full blocks are covered by the round trips of the
// reader's tests.
TEST(ZaCMDMotionExprTest, WrittenBlocks)
{
    ZaCMDTrans trans;
    trans.isExplicit = true;
    trans.explicitText = "trans = a.t";
    trans.scalingPercent.specified = true;
    trans.source.name = "a";
    // The source name is set but does not appear: an explicit block carries the text in its place.
    EXPECT_EQ(written(trans), "EXPLICIT {\n  VALUE: \"trans = a.t\"\n  SCALING_PERCENT: 100\n  DISABLED: NO\n}\n");

    ZaCMDDOF dof;
    dof.isTranslation = false;
    dof.axis = 1;
    // TYPE combines two fields: isTranslation false gives "r" and axis 1 gives "y".
    EXPECT_EQ(written(dof), "INTERACTIVE {\n  TYPE: ry\n  OFFSET: 0\n  SCALING_PERCENT: 100\n  COMPOSITE {\n"
                            "    TYPE: REPLACE\n    PERCENT: 100\n  }\n  DISABLED: NO\n}\n");

    ZaCMDPos pos;
    pos.relativeTargetBody = "root";
    const std::string text = written(pos);
    // Searching for both lines as one string also checks that they are adjacent and in this order.
    EXPECT_NE(text.find("  RELATIVE_TARGET_BODY: root\n  TRANSFORM_IN_RELATIVE_BODY_SPACE: YES\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("RELATIVE_SOURCE_BODY"), std::string::npos);
    EXPECT_EQ(text.find("DEFORMER"), std::string::npos);
    EXPECT_EQ(text.find("COMPOSITE"), std::string::npos);

    // An explicit pos writes its offset block only for specified channels, without the
    // coordinate system.
    ZaCMDPos explicitPos;
    explicitPos.ZaCMDMotionExpr::isExplicit = true;
    explicitPos.ZaCMDMotionExpr::explicitText = "pos = a.t";
    explicitPos.coordinateSystem = "Local";
    // The specified flag, not the value, decides what is written: Y appears as 0, while X and Z
    // are left out.
    explicitPos.offset.edit().y.specified = true;
    EXPECT_EQ(written(explicitPos), "EXPLICIT {\n  VALUE: \"pos = a.t\"\n  OFFSET {\n    Y: 0\n  }\n  DISABLED: NO\n}\n");
}

TEST(ZaCMDMotionExprDeathTest, InvalidCompositeTypeAborts)
{
    ZaCMDTrans trans;
    trans.compositeType = ZaCMDMotionExpr::CompositeInvalid;
    // The statement runs in a child process, so the abort does not end the test run. The expected
    // message is a regular expression, hence the escaped dot.
    EXPECT_DEATH(written(trans), "Invalid composite type\\.");
}

}  // namespace
