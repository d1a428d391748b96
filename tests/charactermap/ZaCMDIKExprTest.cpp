/*
 * Checks the four kinds of IK goal as objects: their defaults, cloning, deletion, equality,
 * channel walks, check words and written text. The tests work mostly through the common base
 * class, so they also pin down which virtual call reaches which kind. Position and orientation
 * goals have a second base, the shared part, and several checks exist because of that. Equality
 * leaves some fields out, and the written text is used to cover those.
 */
#include "ZaCMDIKExpr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ZaCMDPass.h"
#include "ZaCMDVisitor.h"

namespace {

// Renders a goal through its virtual write, so two goals can be compared on fields that operator==
// ignores.
std::string written(const ZaCMDIKExpr& goal)
{
    std::ostringstream out;
    goal.write(out);
    return out.str();
}

// Records the address of every channel visited.
class Recorder : public ZaCMDConstChannelVisitor
{
public:
    void visit(const ZaCMDChannelValue& channel) override { seen.push_back(&channel); }
    std::vector<const ZaCMDChannelValue*> seen;
};

// Returns addresses, not copies, in the order x, y, z. They stay good just as long as the vector
// itself, so the goals under test must outlive the lists built here.
std::vector<const ZaCMDChannelValue*> vec(const ZaCMDVectorValue& v)
{
    return {&v.x, &v.y, &v.z};
}

// The channels of a vector field, given a vector of its own first so that they are the
// ones a walk visits.
std::vector<const ZaCMDChannelValue*> vec(ZaCMDVectorSlot& v)
{
    return vec(v.edit());
}

// Joins the lists in the order given; that order is the visiting order the channel test demands.
std::vector<const ZaCMDChannelValue*> cat(std::initializer_list<std::vector<const ZaCMDChannelValue*>> parts)
{
    std::vector<const ZaCMDChannelValue*> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(ZaCMDIKExprTest, DefaultsOfTheFactories)
{
    ZaCMDBodyIKExprs body;
    ZaCMDIPos* pos = body.addPos();
    ZaCMDIOrient* orient = body.addOrient();
    ZaCMDIFloor* floor = body.addFloor();
    ZaCMDILimit* limit = body.addLimit();
    ASSERT_EQ(4, body.exprs.count());
    // The typed pointer is converted to the base before the comparison, which matters because a
    // goal with two bases may hold them at different addresses. Passing shows that the set holds
    // the very object the factory returned, at the position where it was added.
    EXPECT_EQ(pos, static_cast<ZaCMDIKExpr*>(*body.exprs[0]));
    EXPECT_EQ(limit, static_cast<ZaCMDIKExpr*>(*body.exprs[3]));

    for (ZaCMDIKExpr* goal : {static_cast<ZaCMDIKExpr*>(pos), static_cast<ZaCMDIKExpr*>(orient),
                              static_cast<ZaCMDIKExpr*>(floor), static_cast<ZaCMDIKExpr*>(limit)}) {
        // The literal is spelled out instead of using ZaCMDIKExpr::CheckWord, so a change to that
        // constant shows up here.
        EXPECT_EQ(0x91827u, goal->checkWord);
        EXPECT_FALSE(goal->disabled);
        EXPECT_FALSE(goal->isExplicit);
        EXPECT_TRUE(goal->explicitText.isNull());
        EXPECT_TRUE(goal->isValid());
    }
    EXPECT_EQ(1.0f, pos->weight.value);
    EXPECT_TRUE(pos->coordinateSystem == "Global");
    EXPECT_EQ(100.0f, pos->globalScalingPercent.value);
    EXPECT_TRUE(pos->transformInRelativeBodySpace);
    // A goal with a weight is its own weight owner, and the channel it hands out is the member
    // itself, so an edit through the pointer changes the goal.
    EXPECT_EQ(pos, pos->weightOwner());
    EXPECT_EQ(&pos->weight, pos->weightChannel());
    EXPECT_EQ(1.0f, orient->weight.value);
    ASSERT_EQ(3, orient->axisMap.count());
    EXPECT_EQ(ZaCMAxisMap::PlusZ, orient->axisMap[2]);

    EXPECT_EQ(0.0f, floor->local.x.value);
    EXPECT_EQ(0.0f, floor->height.value);
    EXPECT_EQ(0.0f, floor->normal.x.value);
    // The default normal points along y; a floor built with a zero normal would fail here and in
    // the pass reading test that expects (0, 1, 0).
    EXPECT_EQ(1.0f, floor->normal.y.value);
    EXPECT_EQ(0.0f, floor->normal.z.value);
    EXPECT_EQ(1.0f, floor->weight.value);

    EXPECT_EQ(ZaCMDILimit::RX, limit->channel);
    // A new limit limits nothing: both sides and both weights start switched off, although the
    // weights already hold 1.
    EXPECT_FALSE(limit->lowerEnabled || limit->lowerWeightEnabled || limit->upperEnabled || limit->upperWeightEnabled);
    EXPECT_EQ(0.0f, limit->lower.value);
    EXPECT_EQ(0.0f, limit->upper.value);
    EXPECT_EQ(1.0f, limit->lowerWeight.value);
    EXPECT_EQ(1.0f, limit->upperWeight.value);
}

// One goal of each kind with every field away from its default.
std::vector<std::unique_ptr<ZaCMDIKExpr>> changedGoals()
{
    // The goals are owned through base pointers, so destroying the list relies on the base's
    // virtual destructor.
    std::vector<std::unique_ptr<ZaCMDIKExpr>> goals;
    auto* pos = new ZaCMDIPos;
    pos->source.name = "lankle";
    pos->targetPosition.edit().y.value = 2;
    pos->coordinateSystem = "Local";
    pos->relativeSourceBody = "hip";
    pos->transformInRelativeBodySpace = false;
    pos->curveVariable = "c";
    pos->weight.value = 0.5f;
    goals.emplace_back(pos);
    auto* orient = new ZaCMDIOrient;
    orient->source.sameAsTarget = true;
    orient->globalOffset.edit().z.value = 3;
    orient->preserveTilt = true;
    orient->axisMap[0] = ZaCMAxisMap::PlusY;
    orient->axisMap[1] = ZaCMAxisMap::MinusX;
    orient->weight.value = 0.25f;
    goals.emplace_back(orient);
    auto* floor = new ZaCMDIFloor;
    floor->local.x.value = 1;
    floor->height.value = 2;
    floor->normal.z.value = 1;
    floor->weight.setExpression("w");
    goals.emplace_back(floor);
    auto* limit = new ZaCMDILimit;
    limit->channel = ZaCMDILimit::TY;
    limit->lowerEnabled = true;
    limit->lower.value = -4;
    limit->upperWeightEnabled = true;
    limit->upperWeight.value = 0.5f;
    goals.emplace_back(limit);
    // The common fields are set through the base pointer. On a position or orientation goal the
    // plain names isExplicit and explicitText would find the part's functions instead of these
    // fields.
    for (auto& g : goals) {
        g->disabled = true;
        g->isExplicit = true;
        g->explicitText = "text";
    }
    return goals;
}

TEST(ZaCMDIKExprTest, ClonesKeepClassAndEveryField)
{
    for (const auto& goal : changedGoals()) {
        // clone returns a new object that the caller must delete, hence the unique_ptr.
        std::unique_ptr<ZaCMDIKExpr> copy(goal->clone());
        EXPECT_EQ(goal->isPos(), copy->isPos());
        EXPECT_EQ(goal->isOrient(), copy->isOrient());
        EXPECT_EQ(goal->isFloor(), copy->isFloor());
        EXPECT_EQ(goal->isLimit(), copy->isLimit());
        EXPECT_TRUE(*copy == *goal);
        EXPECT_TRUE(copy->disabled && copy->isExplicit && copy->explicitText == "text");
        EXPECT_TRUE(copy->isValid());
        // The written form shows the fields that equality leaves out (curve variable,
        // axis map, explicit text).
        EXPECT_EQ(written(*goal), written(*copy));
    }
}

TEST(ZaCMDIKExprTest, TwoBaseGoalsDeleteThroughEitherBase)
{
    // Under the address sanitizer a delete through the second base that missed the
    // whole object is reported.
    ZaCMDPosBase* pos = new ZaCMDIPos;
    // The pointer refers to the part inside the goal, not necessarily to its start, so this delete
    // is right only if the part's destructor is virtual. The last delete below does the same
    // through the other base.
    delete pos;
    ZaCMDOrientBase* orient = new ZaCMDIOrient;
    delete orient;
    ZaCMDIKExpr* goal = new ZaCMDIOrient;
    delete goal;
}

TEST(ZaCMDIKExprTest, Equality)
{
    struct Case
    {
        const char* what;
        std::function<void(ZaCMDIKExpr&)> change;
        int kind;    // 0 pos, 1 orient, 2 floor, 3 limit
        bool equal;  // still equal after the change
    };
    // Each change is made to one of two fresh goals of the same kind. The entries marked true are
    // the fields equality leaves out: the explicit flag and text, and the axis map. "orient
    // weight" sets just the specified flag and still expects a difference, so a channel's flag
    // counts as well as its value.
    const std::vector<Case> cases = {
        {"pos disabled", [](ZaCMDIKExpr& g) { g.disabled = true; }, 0, false},
        {"pos explicit text", [](ZaCMDIKExpr& g) { g.isExplicit = true; g.explicitText = "ikPos(a.pos)"; }, 0, true},
        {"pos weight", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIPos&>(g).weight.value = 2; }, 0, false},
        {"pos relative target", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIPos&>(g).relativeTargetBody = "hip"; }, 0, false},
        {"pos relative space", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIPos&>(g).transformInRelativeBodySpace = false; }, 0, false},
        {"pos source position", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIPos&>(g).sourcePosition.edit().z.value = 1; }, 0, false},
        {"orient weight", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIOrient&>(g).weight.specified = true; }, 1, false},
        {"orient relative source", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIOrient&>(g).relativeSourceBody = "a"; }, 1, false},
        {"orient axis map", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIOrient&>(g).axisMap[0] = ZaCMAxisMap::MinusX; }, 1, true},
        {"floor local", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIFloor&>(g).local.y.value = 1; }, 2, false},
        {"floor height", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIFloor&>(g).height.value = 1; }, 2, false},
        {"floor normal", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIFloor&>(g).normal.x.value = 1; }, 2, false},
        {"floor weight", [](ZaCMDIKExpr& g) { static_cast<ZaCMDIFloor&>(g).weight.value = 0; }, 2, false},
        {"floor explicit", [](ZaCMDIKExpr& g) { g.isExplicit = true; }, 2, true},
        {"limit channel", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).channel = ZaCMDILimit::TZ; }, 3, false},
        {"limit lower enabled", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).lowerEnabled = true; }, 3, false},
        {"limit lower", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).lower.value = -1; }, 3, false},
        {"limit lower weight enabled", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).lowerWeightEnabled = true; }, 3, false},
        {"limit lower weight", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).lowerWeight.value = 3; }, 3, false},
        {"limit upper enabled", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).upperEnabled = true; }, 3, false},
        {"limit upper", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).upper.value = 1; }, 3, false},
        {"limit upper weight enabled", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).upperWeightEnabled = true; }, 3, false},
        {"limit upper weight", [](ZaCMDIKExpr& g) { static_cast<ZaCMDILimit&>(g).upperWeight.value = 3; }, 3, false},
    };
    auto make = [](int kind) -> ZaCMDIKExpr* {
        switch (kind) {
        case 0: return new ZaCMDIPos;
        case 1: return new ZaCMDIOrient;
        case 2: return new ZaCMDIFloor;
        default: return new ZaCMDILimit;
        }
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZaCMDIKExpr> a(make(c.kind));
        std::unique_ptr<ZaCMDIKExpr> b(make(c.kind));
        c.change(*b);
        // Both directions and operator!= are tried, so a comparison that looks at just one
        // operand's fields or forgets the negation is caught.
        EXPECT_EQ(c.equal, *a == *b) << c.what;
        EXPECT_EQ(c.equal, *b == *a) << c.what;
        EXPECT_EQ(!c.equal, *a != *b) << c.what;
    }
    // Goals of different kinds never compare equal.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            std::unique_ptr<ZaCMDIKExpr> a(make(i));
            std::unique_ptr<ZaCMDIKExpr> b(make(j));
            // The diagonal also shows that two untouched goals of one kind are equal, without
            // which the "false" cases above would prove nothing.
            EXPECT_EQ(i == j, *a == *b) << i << " " << j;
        }
}

TEST(ZaCMDIKExprTest, ChannelsAreVisitedInTheirOrder)
{
    ZaCMDIPos pos;
    ZaCMDIOrient orient;
    ZaCMDIFloor floor;
    ZaCMDILimit limit;
    struct Case
    {
        const ZaCMDIKExpr* goal;
        std::vector<const ZaCMDChannelValue*> want;
    };
    // The lists are built before any goal is visited, because vec on a slot calls edit(), which
    // may give the field a new vector; addresses taken earlier would then no longer match.
    const std::vector<Case> cases = {
        {&pos, cat({vec(pos.sourcePosition), vec(pos.targetPosition), vec(pos.offset),
                    {&pos.globalScalingPercent, &pos.weight}})},
        {&orient, cat({vec(orient.sourceOrientation), vec(orient.targetOrientation), vec(orient.globalOffset),
                       {&orient.weight}})},
        {&floor, cat({vec(floor.local), {&floor.height}, vec(floor.normal), {&floor.weight}})},
        {&limit, {&limit.lower, &limit.lowerWeight, &limit.upper, &limit.upperWeight}},
    };
    for (const Case& c : cases) {
        Recorder r;
        c.goal->visitChannels(r);
        EXPECT_EQ(c.want, r.seen);
    }
    // Guards the expected list itself: a position goal has three vectors of three channels plus
    // scaling and weight, 3 * 3 + 2 = 11.
    EXPECT_EQ(11u, cases[0].want.size());
}

TEST(ZaCMDIKExprTest, ValidityFollowsTheCheckWords)
{
    {
        ZaCMDIFloor floor;
        floor.normal.y.checkWord = 0;
        EXPECT_FALSE(floor.isValid());
        // The first word is restored before the second is broken, so the next failure can come
        // only from the vector's own word. Each block also puts its words back before its goal is
        // destroyed.
        floor.normal.y.checkWord = ZaCMDChannelValue::CheckWord;
        floor.local.checkWord = 0;
        EXPECT_FALSE(floor.isValid());
        floor.local.checkWord = ZaCMDVectorValue::CheckWord;
        EXPECT_TRUE(floor.isValid());
    }
    {
        ZaCMDILimit limit;
        limit.upperWeight.checkWord = 0;
        EXPECT_FALSE(limit.isValid());
        limit.upperWeight.checkWord = ZaCMDChannelValue::CheckWord;
    }
    {
        ZaCMDIOrient orient;
        orient.weight.checkWord = 0;
        EXPECT_FALSE(orient.isValid());
        EXPECT_FALSE(static_cast<ZaCMDOrientBase&>(orient).isValid());   // replaces the part's test
        orient.weight.checkWord = ZaCMDChannelValue::CheckWord;
    }
    // A set whose first goal lost its check word is invalid although the rest is intact.
    ZaCMDBodyIKExprs body;
    ZaCMDIKExpr* first = body.addFloor();
    body.addLimit();
    // Shows that the set was valid before the change, so the failure after it comes from the
    // cleared word alone.
    EXPECT_TRUE(body.isValid());
    first->checkWord = 0;
    EXPECT_FALSE(body.isValid());
    first->checkWord = ZaCMDIKExpr::CheckWord;
}

TEST(ZaCMDIKExprTest, Writers)
{
    struct Case
    {
        const char* what;
        std::function<ZaCMDIKExpr*()> make;
        const char* want;
    };
    // An interactive goal writes its fields in full; an explicit one writes its text and just
    // those channels whose specified flag is set. DISABLED in a limit is the opposite of the
    // enabled flags: lowerEnabled = true gives "DISABLED: NO", and the untouched upper side gives
    // "DISABLED: YES".
    const std::vector<Case> cases = {
        {"interactive limit",
         [] {
             auto* l = new ZaCMDILimit;
             l->channel = ZaCMDILimit::RZ;
             l->lower.value = -45;
             l->lowerEnabled = true;
             l->lowerWeightEnabled = true;
             return l;
         },
         "INTERACTIVE {\n"
         "  TYPE: limitRZ\n"
         "  LOWER {\n"
         "    VALUE: -45\n"
         "    WEIGHT {\n"
         "      VALUE: 1\n"
         "      DISABLED: NO\n"
         "    }\n"
         "    DISABLED: NO\n"
         "  }\n"
         "  UPPER {\n"
         "    VALUE: 0\n"
         "    WEIGHT {\n"
         "      VALUE: 1\n"
         "      DISABLED: YES\n"
         "    }\n"
         "    DISABLED: YES\n"
         "  }\n"
         "  DISABLED: NO\n"
         "}\n"},
        {"explicit limit with only the lower value",
         [] {
             auto* l = new ZaCMDILimit;
             l->isExplicit = true;
             l->explicitText = "ikLimitTX(-1)";
             l->lower.value = -1;
             l->lower.specified = true;
             // Enabling the upper side must not bring out an UPPER block, since no upper channel
             // is specified. The LOWER block does appear and carries an empty WEIGHT block,
             // because lowerWeight is not specified.
             l->upperEnabled = true;
             return l;
         },
         "EXPLICIT {\n"
         "  VALUE: \"ikLimitTX(-1)\"\n"
         "  LOWER {\n"
         "    VALUE: -1\n"
         "    WEIGHT {\n"
         "    }\n"
         "  }\n"
         "  DISABLED: NO\n"
         "}\n"},
        {"explicit limit with only the upper weight",
         [] {
             auto* l = new ZaCMDILimit;
             l->isExplicit = true;
             l->explicitText = "ikLimitRY(1)";
             l->upperWeight.value = 0.5f;
             // The weight alone is enough to bring out the UPPER block, which then has no VALUE
             // line.
             l->upperWeight.specified = true;
             return l;
         },
         "EXPLICIT {\n"
         "  VALUE: \"ikLimitRY(1)\"\n"
         "  UPPER {\n"
         "    WEIGHT {\n"
         "      VALUE: 0.5\n"
         "    }\n"
         "  }\n"
         "  DISABLED: NO\n"
         "}\n"},
        {"interactive floor",
         [] {
             auto* f = new ZaCMDIFloor;
             // A third has no exact decimal form; the expected 0.333333 shows that six significant
             // digits are written.
             f->height.value = 1.0f / 3.0f;
             f->disabled = true;
             return f;
         },
         "INTERACTIVE {\n"
         "  TYPE: floor\n"
         "  LOCAL {\n"
         "    X: 0\n"
         "    Y: 0\n"
         "    Z: 0\n"
         "  }\n"
         "  HEIGHT: 0.333333\n"
         "  NORMAL {\n"
         "    X: 0\n"
         "    Y: 1\n"
         "    Z: 0\n"
         "  }\n"
         "  WEIGHT: 1\n"
         "  DISABLED: YES\n"
         "}\n"},
        {"explicit floor with only the height",
         [] {
             auto* f = new ZaCMDIFloor;
             f->isExplicit = true;
             // The text holds a quote, a backslash and a line end; the writer must escape all
             // three so that the VALUE stays on one line and can be read back.
             f->explicitText = "ikFloor(\"a\\b\")\nnext";
             f->height.value = 2;
             f->height.specified = true;
             return f;
         },
         "EXPLICIT {\n"
         "  VALUE: \"ikFloor(\\\"a\\\\b\\\")\\nnext\"\n"
         "  HEIGHT: 2\n"
         "  DISABLED: NO\n"
         "}\n"},
        {"explicit floor with one normal component",
         [] {
             auto* f = new ZaCMDIFloor;
             f->isExplicit = true;
             f->explicitText = "ikFloor(1)";
             // One specified component brings out the NORMAL block with that line alone; x and y
             // stay out, even though y holds the default 1.
             f->normal.z.specified = true;
             return f;
         },
         "EXPLICIT {\n"
         "  VALUE: \"ikFloor(1)\"\n"
         "  NORMAL {\n"
         "    Z: 0\n"
         "  }\n"
         "  DISABLED: NO\n"
         "}\n"},
        {"explicit position goal with its weight",
         [] {
             auto* p = new ZaCMDIPos;
             // The part's questions hide the goal's fields of the same names.
             p->ZaCMDIKExpr::isExplicit = true;
             p->ZaCMDIKExpr::explicitText = "ikPos(a.pos)";
             p->weight.value = 0.5f;
             p->weight.specified = true;
             return p;
         },
         "EXPLICIT {\n"
         "  VALUE: \"ikPos(a.pos)\"\n"
         "  WEIGHT: 0.5\n"
         "  DISABLED: NO\n"
         "}\n"},
        {"explicit orientation goal without specified channels",
         [] {
             auto* o = new ZaCMDIOrient;
             o->ZaCMDIKExpr::isExplicit = true;
             o->ZaCMDIKExpr::explicitText = "ikOrient(a.rot)";
             o->disabled = true;
             return o;
         },
         "EXPLICIT {\n"
         "  VALUE: \"ikOrient(a.rot)\"\n"
         "  DISABLED: YES\n"
         "}\n"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZaCMDIKExpr> goal(c.make());
        EXPECT_EQ(c.want, written(*goal)) << c.what;
    }
}

TEST(ZaCMDIKExprDeathTest, LimitOnAnUnknownChannelAborts)
{
    ZaCMDILimit limit;
    // The channel numbers run from 0 to 5, so 6 is the first value past the end. EXPECT_DEATH runs
    // the statement in a child process and matches its error output against the pattern, in which
    // the dot is escaped.
    limit.channel = 6;
    EXPECT_DEATH(written(limit), "Invalid case in switch statement\\.");
}

TEST(ZaCMDIKExprTest, LimitChannelNames)
{
    // The position of a word in this array is its channel number, so the order must match the
    // enumeration: rotations 0 to 2, translations 3 to 5.
    const char* words[] = {"limitRX", "limitRY", "limitRZ", "limitTX", "limitTY", "limitTZ"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(c, ikLimitChannelOfType(words[c]));
    // Matching is exact in case and length, and a bare "limit" or "RX" is not enough; -1 means no
    // channel.
    for (const char* bad : {"limitXY", "limitrx", "limitRX2", "limit", "RX", ""})
        EXPECT_EQ(-1, ikLimitChannelOfType(bad)) << bad;
    EXPECT_EQ(nullptr, ikLimitChannelName(6));
    EXPECT_EQ(nullptr, ikLimitChannelName(-1));
}

}  // namespace
