/*
 * Checks motion, IK and variable passes for emptiness, deep copying, validity, equality and the
 * exact text they write. FakeExpr and FakeGoal fill the passes with expressions that hold a line
 * of text and no channels, so the results depend on the pass code and not on real expressions. The
 * tests build a pass through addBodySet and addExpr, and written() turns it into a string for
 * comparison with the full expected layout. Indentation comes from the state behind cmdIndent(),
 * which the writers share, so each has to restore it before the next one starts.
 */
#include "ZaCMDPass.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDWriter.h"

namespace {

// Stand-ins for the expression kinds: one line of text.
class FakeExpr : public ZaCMDMotionExpr
{
public:
    explicit FakeExpr(const char* t) : text(t) {}
    ZaCMDMotionExpr* clone() const override { return new FakeExpr(*this); }
    bool isValid() const override { return valid; }
    bool operator==(const ZaCMDMotionExpr& other) const override
    {
        // The cast yields null for any other expression kind, so comparing across kinds gives
        // false instead of reading a text that is not there.
        const FakeExpr* o = dynamic_cast<const FakeExpr*>(&other);
        return o && o->text == text;
    }
    std::ostream& write(std::ostream& out) const override
    {
        cmdWriteLine(out, text.c_str());
        return out;
    }
    void visitChannels(ZaCMDConstChannelVisitor&) const override {}

    std::string text;
    bool valid = true;
};

class FakeGoal : public ZaCMDIKExpr
{
public:
    explicit FakeGoal(const char* t) : text(t) {}
    ZaCMDIKExpr* clone() const override { return new FakeGoal(*this); }
    bool isValid() const override { return true; }
    bool operator==(const ZaCMDIKExpr& other) const override
    {
        const FakeGoal* o = dynamic_cast<const FakeGoal*>(&other);
        return o && o->text == text;
    }
    std::ostream& write(std::ostream& out) const override
    {
        cmdWriteLine(out, text.c_str());
        return out;
    }
    void visitChannels(ZaCMDConstChannelVisitor&) const override {}

    std::string text;
};

template <class P>
std::string written(const P& pass)
{
    std::ostringstream out;
    pass.write(out);
    return out.str();
}

TEST(ZaCMDPassTest, Emptiness)
{
    ZaCMDMotionPass motion;
    EXPECT_TRUE(motion.isEmpty());
    EXPECT_TRUE(motion.isValid());
    motion.addBodySet()->targetName = "hip";   // a set without expressions counts
    EXPECT_FALSE(motion.isEmpty());

    ZaCMDIKPass ik;
    EXPECT_EQ(5, ik.accuracy);
    ik.unaffectedBodies.append("neck");
    // Unaffected bodies and transform weights do not count as content: the pass stays empty until
    // it has a body set, even one without goals.
    ik.transformWeights.append(ZaCMDBodyTransformWeights());
    EXPECT_TRUE(ik.isEmpty());
    ik.addBodySet();
    EXPECT_FALSE(ik.isEmpty());

    ZaCMDVarPass vars;
    EXPECT_TRUE(vars.isEmpty());
    vars.group.addGroup(ZaCMDVarGroup());   // an empty nested group counts
    EXPECT_FALSE(vars.isEmpty());
    EXPECT_TRUE(vars.isValid());

    EXPECT_TRUE(motion.isMotionPass() && !motion.isIKPass() && !motion.isVarPass());
    EXPECT_TRUE(ik.isIKPass() && !ik.isMotionPass() && !ik.isVarPass());
    EXPECT_TRUE(vars.isVarPass() && !vars.isMotionPass() && !vars.isIKPass());
}

TEST(ZaCMDPassTest, ClonesAreDeep)
{
    ZaCMDMotionPass motion;
    motion.name = "arms";
    motion.disabled = true;
    ZaCMDBodyExprs* set = motion.addBodySet();
    set->targetName = "hand";
    set->addExpr(new FakeExpr("trans"));
    ZaCMDPass* copy = motion.clone();
    ASSERT_TRUE(copy->isMotionPass());
    // The cast relies on the assertion above, which ends the test if the clone is of another kind.
    ZaCMDMotionPass* m = static_cast<ZaCMDMotionPass*>(copy);
    EXPECT_STREQ("arms", m->name.chars());
    EXPECT_STREQ("Motion Pass", m->kindLabel.chars());
    EXPECT_TRUE(m->disabled);
    EXPECT_TRUE(*m == motion);
    ZaCMDBodyExprs* copiedSet = m->bodySets[0];
    // exprs[0] points to the stored pointer, so the single star gives the expression's address:
    // addresses are compared here, not texts.
    EXPECT_NE(*set->exprs[0], *copiedSet->exprs[0]);   // distinct objects
    // If both passes shared the expression, this change would show on both sides and they would
    // still compare equal.
    static_cast<FakeExpr*>(*copiedSet->exprs[0])->text = "rot";
    EXPECT_FALSE(*m == motion);
    delete copy;

    ZaCMDIKPass ik;
    ik.accuracy = 12;
    ik.addBodySet()->addExpr(new FakeGoal("ikPos"));
    ik.unaffectedBodies.append("neck");
    ZaCMDBodyTransformWeights w;
    w.bodyName = "spine";
    w.weights.append(ZaCMDTransformWeight(ZaCMDTransformWeight::TX, 3));
    ik.transformWeights.append(w);
    ZaCMDPass* ikCopy = ik.clone();
    ZaCMDIKPass* k = static_cast<ZaCMDIKPass*>(ikCopy);
    EXPECT_EQ(12, k->accuracy);
    EXPECT_EQ(1, k->bodySets[0]->exprs.count());
    EXPECT_STREQ("neck", k->unaffectedBodies[0]->chars());
    EXPECT_TRUE(*k->transformWeights[0] == w);
    delete ikCopy;
}

TEST(ZaCMDPassTest, Validity)
{
    ZaCMDMotionPass motion;
    // addExpr returns the expression the set now holds, so the test can change its state while it
    // is part of the pass.
    FakeExpr* expr = static_cast<FakeExpr*>(motion.addBodySet()->addExpr(new FakeExpr("a")));
    EXPECT_TRUE(motion.isValid());
    expr->valid = false;
    EXPECT_FALSE(motion.isValid());
    expr->valid = true;
    expr->checkWord = 0;   // the word is tested before the expression is asked
    EXPECT_FALSE(motion.isValid());
    expr->checkWord = ZaCMDMotionExpr::CheckWord;

    ZaCMDIKPass ik;
    ik.transformWeights.append(ZaCMDBodyTransformWeights());
    ik.transformWeights[0]->weights.append(ZaCMDTransformWeight());
    EXPECT_TRUE(ik.isValid());
    // The wrong word sits two levels down, in a weight within a body's weights, and must still
    // make the whole pass invalid.
    ik.transformWeights[0]->weights[0]->checkWord = 1;
    EXPECT_FALSE(ik.isValid());
}

TEST(ZaCMDPassTest, BodySetEqualityIsOrdered)
{
    ZaCMDBodyExprs a, b;
    // With equal target names, only the order of the expressions can make the sets differ.
    a.targetName = b.targetName = "hip";
    a.addExpr(new FakeExpr("x"));
    a.addExpr(new FakeExpr("y"));
    b.addExpr(new FakeExpr("y"));
    b.addExpr(new FakeExpr("x"));
    EXPECT_FALSE(a == b);
    ZaCMDBodyExprs c(a);
    EXPECT_TRUE(a == c);
    c.targetName = "knee";
    EXPECT_FALSE(a == c);
}

TEST(ZaCMDPassTest, WrittenShapes)
{
    ZaCMDMotionPass motion;
    ZaCMDBodyExprs* set = motion.addBodySet();
    set->targetName = "hip";
    // The brace is plain text to the fake and opens no level: the line is written six spaces deep,
    // and the next closing brace, at four, ends EXPR.
    set->addExpr(new FakeExpr("TRANS {"));
    EXPECT_EQ("COPY_MOTION {\n"
              "  BODY {\n"
              "    TARGET: hip\n"
              "    EXPR {\n"
              "      TRANS {\n"
              "    }\n"
              "  }\n"
              "  DISABLED: NO\n"
              "}\n",
              written(motion));
    motion.name = "legs";
    motion.disabled = true;
    // Position 0 means the output starts with this text, so the name comes before the first body
    // set.
    EXPECT_EQ(0u, written(motion).find("COPY_MOTION {\n  PASS_NAME: \"legs\"\n  BODY {\n"));
    EXPECT_NE(std::string::npos, written(motion).find("  DISABLED: YES\n}\n"));

    ZaCMDIKPass ik;
    // Without body sets, weights or unaffected bodies their sections are left out altogether,
    // while accuracy and the disabled state are still written.
    EXPECT_EQ("APPLY_IK {\n  ACCURACY: 5\n  DISABLED: NO\n}\n", written(ik));
    ZaCMDBodyTransformWeights w;
    w.bodyName = "spine";
    w.weights.append(ZaCMDTransformWeight(ZaCMDTransformWeight::RX, 2));
    w.weights.append(ZaCMDTransformWeight(ZaCMDTransformWeight::TZ, 10));
    ik.transformWeights.append(w);
    ik.unaffectedBodies.append("neck");
    ik.unaffectedBodies.append("head");
    ik.name = "feet";
    EXPECT_EQ("APPLY_IK {\n"
              "  PASS_NAME: \"feet\"\n"
              "  ACCURACY: 5\n"
              "  BODY_TRANSFORM_WEIGHTS {\n"
              "    NAME: spine\n"
              "    WEIGHTS {\n"
              "      rx 2 tz 10\n"
              "    }\n"
              "  }\n"
              "  UNAFFECTED_BODIES {\n"
              "    neck\n"
              "    head\n"
              "  }\n"
              "  DISABLED: NO\n"
              "}\n",
              written(ik));
    // A code outside the table fails the stream instead of writing a wrong word.
    ik.transformWeights[0]->weights[0]->dof = 9;
    std::ostringstream bad;
    ik.write(bad);
    EXPECT_TRUE(bad.fail());

    ZaCMDVarPass vars;
    // A variable pass writes no DISABLED line, so setting the flag leaves no trace in the text.
    vars.disabled = true;
    EXPECT_EQ("DEFINE_VARIABLES {\n}\n", written(vars));
    ZaCMDVarGroup group;
    group.description = "arm gains";
    vars.group.addGroup(group);
    EXPECT_EQ("DEFINE_VARIABLES {\n  VARIABLE_GROUP {\n    DESCRIPTION: \"arm gains\"\n  }\n}\n", written(vars));
    // This includes the write that failed above: it too must have taken back the levels it opened.
    EXPECT_STREQ("", cmdIndent().indent.chars());   // every writer ends where it began
}

}  // namespace
