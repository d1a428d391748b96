/*
 * Checks how APPLY_IK sections are read into passes and written back. Most tests hand a piece of
 * text to the fixture, which reads it into one map after clearing it, and then look at the
 * messages, the goals or the saved text. Good text must come back byte for byte and without
 * messages. Bad text must give a definite chain of errors, newest first, and leave no pass in the
 * map. The last two tests call the section reader and the weights scanner directly, to see what
 * they store and hand on.
 */
#include "ZaCMDIKExpr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDPass.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

// An APPLY_IK section holding one BODY whose EXPR block holds the goal text (indented
// as the writer indents it).
std::string ikSection(const std::string& goals, const std::string& tail = "")
{
    // Each line of the goal text is moved six blanks to the right, the depth of an entry inside
    // EXPR. The depth must match the writer's, because the round-trip test compares whole strings.
    std::string indented;
    std::istringstream lines(goals);
    for (std::string line; std::getline(lines, line);)
        indented += "      " + line + "\n";
    return "APPLY_IK {\n  ACCURACY: 5\n  BODY {\n    TARGET: lfoot\n    EXPR {\n" + indented +
           "    }\n  }\n" + tail + "  DISABLED: NO\n}\n";
}

// The reader reports through the process-wide status list, so the list is emptied on both sides of
// each test, and read() empties it again by taking the messages.
class ZaCMDIKPassIOTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // Reads the body text (the header is added); returns the messages.
    std::vector<std::string> read(const std::string& body)
    {
        // The map is reused between calls, so it is cleared first; passes of an earlier text would
        // otherwise shift the indexes and the pass counts the tests check. Pointers got from
        // ikPass or onlyGoal before this call must not be used after it.
        map.clear();
        std::istringstream in(Header + body);
        map.readFromStream(in, true);
        return takeMessages();
    }
    std::string saved() const
    {
        // Starts with the same header that read() puts in front, so a result can be compared with
        // Header plus the body text.
        std::ostringstream out;
        map.writeWithHeader(out);
        return out.str();
    }
    const ZaCMDIKPass* ikPass(int index) const
    {
        // The cast is made only after isIKPass has confirmed the class. A missing pass and a pass
        // of another class both give null, which the tests catch with ASSERT_NE before using the
        // pointer.
        const ZaCMDPass* p = map.pass(index);
        return p && p->isIKPass() ? static_cast<const ZaCMDIKPass*>(p) : nullptr;
    }
    // The only goal of the first body of the first pass.
    const ZaCMDIKExpr* onlyGoal() const
    {
        // Null unless the first pass has exactly one body with exactly one goal, so a test that
        // gets a goal also knows that nothing extra was read. The map keeps ownership of the goal.
        const ZaCMDIKPass* p = ikPass(0);
        if (!p || p->bodySets.count() != 1 || p->bodySets[0]->exprs.count() != 1)
            return nullptr;
        return *p->bodySets[0]->exprs[0];
    }

    ZaCharacterMap map;
};

// Canonical snippets come back byte for byte.
TEST_F(ZaCMDIKPassIOTest, GoalsRoundTrip)
{
    // The entries stand in the order the writer uses, and the optional ones appear only where they
    // carry something. A text that was merely valid, with entries in another order, would be read
    // without complaint but come back different. The explicit goals list single vector components,
    // so they also show that the specified flags survive the trip.
    const char* const goals[] = {
        // interactive position goal: relative bodies, deformer, weight before DISABLED
        "INTERACTIVE {\n"
        "  TYPE: pos\n"
        "  SOURCE_BODY: lankle\n"
        "  RELATIVE_SOURCE_BODY: root\n"
        "  RELATIVE_TARGET_BODY: hip\n"
        "  TRANSFORM_IN_RELATIVE_BODY_SPACE: NO\n"
        "  SOURCE_POSITION {\n    X: 1\n    Y: 2\n    Z: 3\n  }\n"
        "  TARGET_POSITION {\n    X: 0\n    Y: -1.5\n    Z: 0\n  }\n"
        "  OFFSET {\n    COORDINATE_SYSTEM: Local\n    X: 0\n    Y: 0\n    Z: 0.25\n  }\n"
        "  GLOBAL_SCALING_PERCENT: 50\n"
        "  DEFORMER {\n    PASS_THROUGH: YES\n    CURVE_VARIABLE: bend\n  }\n"
        "  WEIGHT: 0.5\n"
        "  DISABLED: YES\n"
        "}\n",
        // interactive orientation goal: same-as-target source, axis mapping, keyed weight
        "INTERACTIVE {\n"
        "  TYPE: orient\n"
        "  SOURCE_BODY {\n    SAME_AS_TARGET: true\n  }\n"
        "  RELATIVE_TARGET_BODY: hip\n"
        "  SOURCE_ORIENTATION {\n    X: 0\n    Y: 0\n    Z: 0\n  }\n"
        "  TARGET_ORIENTATION {\n    X: 90\n    Y: 0\n    Z: 0\n  }\n"
        "  GLOBAL_OFFSET {\n    X: 0\n    Y: 0\n    Z: 0\n  }\n"
        "  DEFORMER {\n    PRESERVE_TILT: YES\n  }\n"
        "  TARGET_AXIS_MAPPING: Y -X Z\n"
        "  WEIGHT {\n    TYPE: EXPLICIT\n    VALUE: 1\n    EXPRESSION: w * 2\n  }\n"
        "  DISABLED: NO\n"
        "}\n",
        "INTERACTIVE {\n"
        "  TYPE: floor\n"
        "  LOCAL {\n    X: 1\n    Y: 0\n    Z: 0\n  }\n"
        "  HEIGHT: 0.333333\n"
        "  NORMAL {\n    X: 0\n    Y: 1\n    Z: 0\n  }\n"
        "  WEIGHT: 1\n"
        "  DISABLED: NO\n"
        "}\n",
        "INTERACTIVE {\n"
        "  TYPE: limitTX\n"
        "  LOWER {\n    VALUE: -2\n    WEIGHT {\n      VALUE: 0.5\n      DISABLED: NO\n    }\n    DISABLED: NO\n  }\n"
        "  UPPER {\n    VALUE: 3\n    WEIGHT {\n      VALUE: 1\n      DISABLED: YES\n    }\n    DISABLED: NO\n  }\n"
        "  DISABLED: NO\n"
        "}\n",
        "EXPLICIT {\n"
        "  VALUE: \"ikPos(lankle.pos)\"\n"
        "  RELATIVE_SOURCE_BODY: root\n"
        "  TRANSFORM_IN_RELATIVE_BODY_SPACE: YES\n"
        "  TARGET_POSITION {\n    Y: 2\n  }\n"
        "  OFFSET {\n    X: 1\n  }\n"
        "  WEIGHT: 0.25\n"
        "  DISABLED: NO\n"
        "}\n",
        "EXPLICIT {\n"
        "  VALUE: \"let a = 1;\\nikOrient(\\\"q\\\\x\\\")\"\n"
        "  GLOBAL_OFFSET {\n    Z: 3\n  }\n"
        "  DISABLED: YES\n"
        "}\n",
        "EXPLICIT {\n"
        "  VALUE: \"ikFloor(1)\"\n"
        "  HEIGHT: 4\n"
        "  NORMAL {\n    Z: 1\n  }\n"
        "  DISABLED: NO\n"
        "}\n",
        "EXPLICIT {\n"
        "  VALUE: \"ikLimitRY(-1, 1)\"\n"
        "  LOWER {\n    VALUE: -1\n    WEIGHT {\n    }\n  }\n"
        "  UPPER {\n    WEIGHT {\n      VALUE: 0.5\n    }\n  }\n"
        "  DISABLED: NO\n"
        "}\n",
    };
    for (const char* goal : goals) {
        const std::string text = Header + ikSection(goal);
        std::vector<std::string> got = read(ikSection(goal));
        // An empty message list matters as much as equal text, since a reader could warn and still
        // build the right goal.
        EXPECT_TRUE(got.empty()) << goal << describe(got);
        EXPECT_EQ(text, saved()) << goal;
    }

    // The whole pass: name, accuracy, several bodies, weights and unaffected bodies.
    const std::string pass = "APPLY_IK {\n"
                             "  PASS_NAME: \"legs \\\"L\\\"\"\n"
                             "  ACCURACY: 12\n"
                             "  BODY {\n    TARGET: a\n    EXPR {\n    }\n  }\n"
                             "  BODY {\n    TARGET: a\n    EXPR {\n"
                             "      INTERACTIVE {\n        TYPE: limitRZ\n"
                             "        LOWER {\n          VALUE: 0\n          WEIGHT {\n            VALUE: 1\n"
                             "            DISABLED: YES\n          }\n          DISABLED: YES\n        }\n"
                             "        UPPER {\n          VALUE: 0\n          WEIGHT {\n            VALUE: 1\n"
                             "            DISABLED: YES\n          }\n          DISABLED: YES\n        }\n"
                             "        DISABLED: NO\n      }\n    }\n  }\n"
                             "  BODY_TRANSFORM_WEIGHTS {\n"
                             "    NAME: a\n    WEIGHTS {\n      tx 1 ry -2\n    }\n"
                             "    NAME: b c\n    WEIGHTS {\n      rz 0\n    }\n"
                             "  }\n"
                             "  UNAFFECTED_BODIES {\n    neck\n    left hand\n  }\n"
                             "  DISABLED: YES\n"
                             "}\n";
    std::vector<std::string> got = read(pass);
    EXPECT_TRUE(got.empty()) << describe(got);
    // The weights are written in the order they were read, several pairs to a line, with one NAME
    // and WEIGHTS pair for each record.
    EXPECT_EQ(Header + pass, saved());
}

TEST_F(ZaCMDIKPassIOTest, InteractiveGoalsGetTheDefaults)
{
    // Only HEIGHT is given, so every other field of the goal must hold the value a new floor has;
    // the checks below go through those fields one by one.
    ASSERT_TRUE(read(ikSection("INTERACTIVE {\n  TYPE: floor\n  HEIGHT: 2\n}\n")).empty());
    ASSERT_NE(nullptr, onlyGoal());
    ASSERT_TRUE(onlyGoal()->isFloor());
    const ZaCMDIFloor& floor = static_cast<const ZaCMDIFloor&>(*onlyGoal());
    EXPECT_EQ(2.0f, floor.height.value);
    // These comparisons are stricter than looking at the values, because channel equality also
    // takes in the specified flag.
    EXPECT_TRUE(floor.local == ZaCMDVectorValue(0, 0, 0));
    EXPECT_TRUE(floor.normal == ZaCMDVectorValue(0, 1, 0));
    EXPECT_TRUE(floor.weight == ZaCMDChannelValue(1));

    // A side with a VALUE but no DISABLED stays disabled; its weight keeps 1.
    ASSERT_TRUE(read(ikSection("INTERACTIVE {\n  TYPE: limitTY\n  LOWER {\n    VALUE: -3\n  }\n}\n")).empty());
    ASSERT_NE(nullptr, onlyGoal());
    ASSERT_TRUE(onlyGoal()->isLimit());
    const ZaCMDILimit& limit = static_cast<const ZaCMDILimit&>(*onlyGoal());
    EXPECT_EQ(ZaCMDILimit::TY, limit.channel);
    EXPECT_EQ(-3.0f, limit.lower.value);
    // VALUE and the enabled flag are independent: a lower limit of -3 is stored, yet the side
    // stays off until a "DISABLED: NO" is read.
    EXPECT_FALSE(limit.lowerEnabled || limit.lowerWeightEnabled || limit.upperEnabled || limit.upperWeightEnabled);
    EXPECT_EQ(1.0f, limit.lowerWeight.value);
    // Written back, both sides say DISABLED: YES with weight 1.
    EXPECT_NE(std::string::npos,
              saved().find("UPPER {\n          VALUE: 0\n          WEIGHT {\n            VALUE: 1\n"
                           "            DISABLED: YES\n          }\n          DISABLED: YES\n"));

    // The explicit kind comes from the text; the text is kept as read.
    ASSERT_TRUE(read(ikSection("EXPLICIT {\n  VALUE: \"let k = 2;\\n ikLimitTZ (k)\"\n}\n")).empty());
    ASSERT_NE(nullptr, onlyGoal());
    ASSERT_TRUE(onlyGoal()->isLimit());
    EXPECT_EQ(ZaCMDILimit::TZ, static_cast<const ZaCMDILimit&>(*onlyGoal()).channel);
    EXPECT_TRUE(onlyGoal()->isExplicit);
    EXPECT_TRUE(onlyGoal()->explicitText == "let k = 2;\n ikLimitTZ (k)");

    // Entries a kind does not hold are read and dropped.
    ASSERT_TRUE(read(ikSection("INTERACTIVE {\n  TYPE: floor\n  SOURCE_BODY: a\n  LOWER {\n    VALUE: 1\n  }\n"
                               "  TARGET_AXIS_MAPPING: X Y Z\n}\n"))
                    .empty());
    ASSERT_NE(nullptr, onlyGoal());
    // Equality with a fresh floor shows that the three foreign entries left no trace in the goal.
    // That SOURCE_BODY, LOWER and TARGET_AXIS_MAPPING give no message is checked by the assertion
    // on read().
    EXPECT_TRUE(*onlyGoal() == ZaCMDIFloor());

    // An INTERACTIVE block without entries makes nothing and reports nothing.
    ASSERT_TRUE(read(ikSection("INTERACTIVE {\n}\n")).empty());
    // The pass and its body exist even though no goal was made, so bodySets[0] may be used in the
    // next line.
    ASSERT_NE(nullptr, ikPass(0));
    EXPECT_EQ(0, ikPass(0)->bodySets[0]->exprs.count());
}

// Every explicit head makes its goal; the limit heads name their channels TX … RZ.
TEST_F(ZaCMDIKPassIOTest, ExplicitHeadsGiveTheGoalKind)
{
    struct Case
    {
        const char* text;
        char kind;       // p, o, f or l
        int channel;     // for limits
    };
    // The channel of a limit comes from the head alone, as the argument is the same 1 in each. The
    // last entry has blanks inside the head and around the parentheses and must still be taken as
    // a floor.
    const Case cases[] = {
        {"ikPos(a.pos)", 'p', 0},
        {"ikOrient(a.rot)", 'o', 0},
        {"ikLimitTX(1)", 'l', ZaCMDILimit::TX},
        {"ikLimitTY(1)", 'l', ZaCMDILimit::TY},
        {"ikLimitTZ(1)", 'l', ZaCMDILimit::TZ},
        {"ikLimitRX(1)", 'l', ZaCMDILimit::RX},
        {"ikLimitRY(1)", 'l', ZaCMDILimit::RY},
        {"ikLimitRZ(1)", 'l', ZaCMDILimit::RZ},
        {" ik Floor ( 1 )", 'f', 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = read(ikSection(std::string("EXPLICIT {\n  VALUE: \"") + c.text + "\"\n}\n"));
        ASSERT_TRUE(got.empty()) << c.text << describe(got);
        const ZaCMDIKExpr* goal = onlyGoal();
        ASSERT_NE(nullptr, goal) << c.text;
        // Each question is asked of each goal, so a goal that answered yes to two kinds would fail
        // as well.
        EXPECT_EQ(c.kind == 'p', goal->isPos()) << c.text;
        EXPECT_EQ(c.kind == 'o', goal->isOrient()) << c.text;
        EXPECT_EQ(c.kind == 'f', goal->isFloor()) << c.text;
        EXPECT_EQ(c.kind == 'l', goal->isLimit()) << c.text;
        // The channel can be read only after the goal is known to be a limit; casting another kind
        // to ZaCMDILimit would be undefined behaviour.
        if (goal->isLimit()) {
            EXPECT_EQ(c.channel, static_cast<const ZaCMDILimit*>(goal)->channel) << c.text;
        }
        // The text is compared with its blanks, so blanks are ignored for finding the kind but
        // kept in what is stored.
        EXPECT_TRUE(goal->explicitText == c.text) << c.text;
    }
}

TEST_F(ZaCMDIKPassIOTest, PassEntries)
{
    // ACCURACY takes the leading integer; without it the pass keeps 5.
    ASSERT_TRUE(read("APPLY_IK {\n  ACCURACY: 2.5\n  BODY {\n    TARGET: a\n  }\n}\n"
                     "APPLY_IK {\n  BODY {\n    TARGET: a\n  }\n}\n")
                    .empty());
    // Checking the second pass covers the first too, since pass 1 exists only if two passes were
    // read; the next lines may then use both.
    ASSERT_NE(nullptr, ikPass(1));
    EXPECT_EQ(2, ikPass(0)->accuracy);
    EXPECT_EQ(5, ikPass(1)->accuracy);
    // A pass read without PASS_NAME keeps this default name.
    EXPECT_TRUE(ikPass(0)->name == "IK Pass");

    // Lines append, a block replaces (blank lines skipped, inner blanks kept).
    ASSERT_TRUE(read("APPLY_IK {\n  UNAFFECTED_BODIES: a\n  UNAFFECTED_BODIES: b\n  BODY {\n    TARGET: x\n  }\n}\n"
                     "APPLY_IK {\n  UNAFFECTED_BODIES: a\n  UNAFFECTED_BODIES {\n    left  hand \n\n  \n    c\n  }\n"
                     "  UNAFFECTED_BODIES: d\n  BODY {\n    TARGET: x\n  }\n}\n")
                    .empty());
    ASSERT_NE(nullptr, ikPass(1));
    const ZtList<ZtStr>& lines = ikPass(0)->unaffectedBodies;
    ASSERT_EQ(2, lines.count());
    EXPECT_TRUE(*lines[0] == "a" && *lines[1] == "b");
    const ZtList<ZtStr>& block = ikPass(1)->unaffectedBodies;
    // The second pass first appends a, then the block throws that away and stores its two lines,
    // then d is appended: 2 + 1 = 3. Had the block appended, the count would be 4.
    ASSERT_EQ(3, block.count());
    // The two blanks between the words are kept, while the blanks around the line are not.
    EXPECT_TRUE(*block[0] == "left  hand");
    EXPECT_TRUE(*block[1] == "c");
    EXPECT_TRUE(*block[2] == "d");

    // Several BODY_TRANSFORM_WEIGHTS blocks are written back as one; a WEIGHTS after a
    // complete pair keeps using that NAME.
    ASSERT_TRUE(read("APPLY_IK {\n  BODY {\n    TARGET: x\n  }\n"
                     "  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS: tx 1 RY -2\n    WEIGHTS: Rz 3\n  }\n"
                     "  BODY_TRANSFORM_WEIGHTS {\n    NAME: b\n    WEIGHTS {\n      ty 4\n      tz 5\n    }\n  }\n}\n")
                    .empty());
    ASSERT_NE(nullptr, ikPass(0));
    const ZtList<ZaCMDBodyTransformWeights>& sets = ikPass(0)->transformWeights;
    // Two blocks give three records, because each WEIGHTS entry makes its own: a with tx and ry, a
    // again with rz, and b with ty and tz.
    ASSERT_EQ(3, sets.count());
    ASSERT_EQ(2, sets[0]->weights.count());
    EXPECT_EQ(ZaCMDTransformWeight::TX, sets[0]->weights[0]->dof);
    EXPECT_EQ(1, sets[0]->weights[0]->weight);
    // The input says RY in capitals. The transform name is read without regard to case, and the
    // writer puts it out in small letters, as the saved text below shows.
    EXPECT_EQ(ZaCMDTransformWeight::RY, sets[0]->weights[1]->dof);
    EXPECT_EQ(-2, sets[0]->weights[1]->weight);
    EXPECT_TRUE(sets[1]->bodyName == "a");
    EXPECT_EQ(ZaCMDTransformWeight::RZ, sets[1]->weights[0]->dof);
    // The two pairs of b stand on separate lines in the input, so a WEIGHTS block may run over
    // several lines; it is still one record and is written back on one line.
    EXPECT_EQ(2, sets[2]->weights.count());
    const std::string written = saved();
    EXPECT_NE(std::string::npos, written.find("  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS {\n"
                                              "      tx 1 ry -2\n    }\n    NAME: a\n    WEIGHTS {\n"
                                              "      rz 3\n    }\n    NAME: b\n    WEIGHTS {\n"
                                              "      ty 4 tz 5\n    }\n  }\n"))
        << written;

    // Weights and unaffected bodies alone leave the pass empty: a last such pass goes.
    ASSERT_TRUE(read("APPLY_IK {\n  BODY {\n    TARGET: x\n  }\n}\n"
                     "APPLY_IK {\n  UNAFFECTED_BODIES: a\n"
                     "  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS: tx 1\n  }\n}\n")
                    .empty());
    // The second section is correct and gives no message, but having no bodies it counts as empty
    // and is dropped, so one pass remains.
    EXPECT_EQ(1, map.passCount());
}

TEST_F(ZaCMDIKPassIOTest, MalformedSectionsReportTheirStack)
{
    // Opens the section down to EXPR, so that a case supplies just the goal block, and close ends
    // the three levels again. A case that fails earlier than EXPR spells out its whole text
    // instead.
    const std::string body = "APPLY_IK {\n  BODY {\n    TARGET: x\n    EXPR {\n";
    const std::string close = "    }\n  }\n}\n";
    struct Case
    {
        std::string text;
        std::vector<std::string> want;   // newest first, above "Unable to read APPLY_IK section."
    };
    // Read a list from the innermost failure outwards by starting at its end. For "WEIGHTS: tx
    // one" the number reader reports first, then the weight entry, then the block, and each level
    // adds its message on top. "WEIGHTS: tx" has no number reader message, because nothing was
    // left to read as a number.
    const std::vector<Case> cases = {
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS: tx one\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "Unable to read weight from WEIGHTS section.",
          "Invalid integer value."}},
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS: tx\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "Unable to read weight from WEIGHTS section."}},
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS: 1 tx\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "Unable to read transform from WEIGHTS section."}},
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS: qx 1\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "Invalid transform type \"qx\" in WEIGHTS section."}},
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    NAME: b\n    WEIGHTS: tx 1\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "Missing WEIGHTS for a."}},
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "Missing WEIGHTS for a."}},
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    WEIGHTS: tx 1\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "WEIGHTS specified before NAME."}},
        // The name of an earlier block does not carry over.
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: a\n    WEIGHTS: tx 1\n  }\n"
         "  BODY_TRANSFORM_WEIGHTS {\n    WEIGHTS: ty 2\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "WEIGHTS specified before NAME."}},
        {"APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    BODY: a\n  }\n}\n",
         {"Unable to read BODY_TRANSFORM_WEIGHTS section.", "Unexpected key word \"BODY\"."}},
        {"APPLY_IK {\n  ACCURACY: high\n}\n", {"Unable to read value for ACCURACY.", "Invalid integer value."}},
        {"APPLY_IK {\n  PASS_NAME: legs\n}\n", {"Unable to read value for PASS_NAME."}},
        {"APPLY_IK {\n  DISABLED: maybe\n}\n", {"Unable to read value for \"DISABLED\"."}},
        {"APPLY_IK {\n  SPEED: 1\n}\n", {"Unexpected key word \"SPEED\"."}},
        {"APPLY_IK {\n  BODY {\n    EXPR {\n    }\n  }\n}\n",
         {"Unable to read BODY section.", "No TARGET body name is specified in BODY section."}},
        {"APPLY_IK {\n  BODY {\n    TARGET: x\n    GOALS {\n    }\n  }\n}\n",
         {"Unable to read BODY section.", "Unexpected key word \"GOALS\"."}},
        {body + "      GOAL {\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unexpected key word \"GOAL\"."}},
        {body + "      INTERACTIVE {\n        WEIGHT: 1\n        TYPE: pos\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "TYPE must be the first entry in a INTERACTIVE section."}},
        // An unknown TYPE is reported after the rest of the block was read.
        {body + "      INTERACTIVE {\n        TYPE: limitXY\n        HEIGHT: 1\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Invalid TYPE \"limitXY\"."}},
        {body + "      INTERACTIVE {\n        TYPE: limitXY\n        HEIGHT: x\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read value for HEIGHT.", "Unable to read float value."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        SOURCE_ORIENTATION {\n        }\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unexpected key word SOURCE_ORIENTATION encountered."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        TARGET_ORIENTATION {\n        }\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unexpected key word TARGET_ORIENTATION encountered."}},
        {body + "      INTERACTIVE {\n        TYPE: orient\n        SOURCE_POSITION {\n        }\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unexpected key word SOURCE_POSITION encountered."}},
        {body + "      EXPLICIT {\n        VALUE: \"ikOrient(a)\"\n        TARGET_POSITION {\n        }\n      }\n" +
             close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read EXPLICIT section.",
          "Unexpected key word TARGET_POSITION encountered."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        TARGET_AXIS_MAPPING: X Y Z\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "TARGET_AXIS_MAPPING specified for \"pos\" expression."}},
        {body + "      INTERACTIVE {\n        TYPE: orient\n        TARGET_AXIS_MAPPING: X Y\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read TARGET_AXIS_MAPPING section.", "Expecting three values."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        SOURCE_POSITION {\n          X: a\n        }\n"
                "      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read \"SOURCE_POSITION\" section.", "Unable to read value for X."}},
        {body + "      INTERACTIVE {\n        TYPE: floor\n        NORMAL {\n          Y: a\n        }\n      }\n" +
             close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read NORMAL section.", "Unable to read value for Y."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        OFFSET {\n          Z: a\n        }\n      }\n" +
             close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read OFFSET section.", "Unable to read value for Z."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        WEIGHT: heavy\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read value for WEIGHT.", "Unable to read float value."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        DEFORMER {\n          PASS_THROUGH: perhaps\n"
                "        }\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read value for DEFORMER.", "Unable to read value for \"PASS_THROUGH\"."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        PASS_THROUGH_LATTICE: perhaps\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read value for \"PASS_THROUGH_LATTICE\"."}},
        {body + "      INTERACTIVE {\n        TYPE: limitRX\n        LOWER {\n          WEIGHT {\n"
                "            DISABLED: perhaps\n          }\n        }\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read LOWER section.", "Unable to read WEIGHT section.",
          "Unable to read value for \"DISABLED\"."}},
        {body + "      INTERACTIVE {\n        TYPE: limitRX\n        UPPER {\n          WEIGHT {\n"
                "            MAX: 1\n          }\n        }\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read UPPER section.", "Unable to read WEIGHT section.", "Unexpected key word \"MAX\"."}},
        {body + "      INTERACTIVE {\n        TYPE: limitRX\n        UPPER {\n          VALUE: x\n        }\n"
                "      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read UPPER section.", "Unable to read value for VALUE."}},
        {body + "      INTERACTIVE {\n        TYPE: limitRX\n        UPPER {\n          LIMIT: 1\n        }\n"
                "      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read UPPER section.", "Unexpected key word \"LIMIT\"."}},
        {body + "      INTERACTIVE {\n        TYPE: floor\n        DISABLED: perhaps\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read value for \"DISABLED\"."}},
        {body + "      INTERACTIVE {\n        TYPE: pos\n        TRANSFORM_IN_RELATIVE_BODY_SPACE: perhaps\n"
                "      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read value for \"TRANSFORM_IN_RELATIVE_BODY_SPACE\"."}},
        // A failure inside SOURCE_BODY is reported and the block is read on.
        {body + "      INTERACTIVE {\n        TYPE: pos\n        SOURCE_BODY {\n          SAME: true\n        }\n"
                "        WEIGHT: heavy\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read value for WEIGHT.", "Unable to read float value.", "Unexpected key word \"SAME\"."}},
        // ... and stays a failure when a warning comes after it.
        {body + "      INTERACTIVE {\n        TYPE: orient\n        SOURCE_BODY {\n          SAME_AS_TARGET: perhaps\n"
                "        }\n        TARGET_AXIS_MAPPING: Y X Z\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read INTERACTIVE section.",
          "Unable to read SOURCE_BODY section."}},
        {body + "      EXPLICIT {\n        VALUE: \"ikFoo(1)\"\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read EXPLICIT section.",
          "Unable to determine expression type from explicit expression \"ikFoo(1)\"."}},
        // The motion form of a text is no IK goal.
        {body + "      EXPLICIT {\n        VALUE: \"pos = a.pos\"\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read EXPLICIT section.",
          "Unable to determine expression type from explicit expression \"pos = a.pos\"."}},
        {body + "      EXPLICIT {\n        VALUE: \"ikFloor(1)\"\n        TYPE: floor\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read EXPLICIT section.",
          "Unexpected key word \"TYPE\"."}},
        {body + "      EXPLICIT {\n        VALUE: ikFloor(1)\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read EXPLICIT section.",
          "Value for explicit expression must be delimited with double quotes."}},
        {body + "      EXPLICIT {\n      }\n" + close,
         {"Unable to read BODY section.", "Unable to read EXPR section.", "Unable to read EXPLICIT section.",
          "No VALUE specified."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = read(c.text);
        // The outermost message is reported last and so comes first in the list; it is the same
        // for every case and is added here rather than repeated in the table.
        std::vector<std::string> want = {"E:Unable to read APPLY_IK section."};
        for (const std::string& m : c.want)
            want.push_back("E:" + m);
        // newestMismatch gives an empty text when the lists agree, so a failure prints what
        // differed.
        EXPECT_EQ("", newestMismatch(got, want)) << c.text << describe(got);
        // The failed section leaves no pass behind.
        EXPECT_EQ(0, map.passCount()) << c.text;
    }
}

// A failed SOURCE_BODY block is reported and the goal read on: a later entry that tests the
// chain then finds the block's error newest and reports its own failure as well; one that
// does not adds nothing. The goal fails either way.
TEST_F(ZaCMDIKPassIOTest, AFailedSourceBodyBlockFailsTheEntriesThatTestTheChainAfterIt)
{
    struct Case
    {
        const char* entries;
        std::vector<std::string> own;   // newest first
    };
    // The entries are correct in themselves apart from what precedes them: "WEIGHT: 0.5" would be
    // read without a message if the SOURCE_BODY block before it had not failed. Compare the two
    // OFFSET cases: with Z first the component reports too, while with COORDINATE_SYSTEM first the
    // block stops before it gets to Z.
    const Case cases[] = {
        {"        WEIGHT: 0.5\n", {"E:Unable to read value for WEIGHT."}},
        {"        GLOBAL_SCALING_PERCENT: 100\n", {"E:Unable to read value for GLOBAL_SCALING_PERCENT."}},
        {"        TARGET_POSITION {\n          X: 1\n        }\n",
         {"E:Unable to read \"TARGET_POSITION\" section.", "E:Unable to read value for X."}},
        // The vector block stops after its first entry: COORDINATE_SYSTEM is an entry too.
        {"        OFFSET {\n          COORDINATE_SYSTEM: Global\n          Z: 2\n        }\n",
         {"E:Unable to read OFFSET section."}},
        {"        OFFSET {\n          Z: 2\n          COORDINATE_SYSTEM: Global\n        }\n",
         {"E:Unable to read OFFSET section.", "E:Unable to read value for Z."}},
        {"        LOWER {\n          VALUE: 1\n        }\n        TYPE: limitRX\n",
         {"E:Unable to read LOWER section.", "E:Unable to read value for VALUE."}},
        {"        RELATIVE_TARGET_BODY: hip\n", {}},
    };
    for (const Case& c : cases) {
        const std::string text = "APPLY_IK {\n  BODY {\n    TARGET: foot\n    EXPR {\n      INTERACTIVE {\n"
                                 "        TYPE: pos\n        SOURCE_BODY {\n          SAME: true\n        }\n" +
                                 std::string(c.entries) + "      }\n    }\n  }\n}\n";
        // From newest to oldest: the four enclosing sections, then what the later entry added,
        // then the error of the SOURCE_BODY block, which came first in time. For
        // RELATIVE_TARGET_BODY the middle part is empty, yet the four outer errors must still be
        // there.
        std::vector<std::string> want = {
            "E:Unable to read APPLY_IK section.", "E:Unable to read BODY section.", "E:Unable to read EXPR section.",
            "E:Unable to read INTERACTIVE section."};
        want.insert(want.end(), c.own.begin(), c.own.end());
        want.push_back("E:Unexpected key word \"SAME\".");
        const std::vector<std::string> got = read(text);
        // The whole list is compared, so an additional message anywhere in the chain fails the
        // test.
        EXPECT_EQ(want, got) << c.entries << describe(got);
        // A failure that the reader passes over for a while must still cost the whole pass in the
        // end.
        EXPECT_EQ(0, map.passCount());
    }
}

TEST_F(ZaCMDIKPassIOTest, AFailedSectionKeepsWhatItStoredAtOnce)
{
    ZaCMDIKPass pass;
    // Puts a body into the pass beforehand, so that the test can tell a list left alone from one
    // that was emptied or replaced.
    pass.addBodySet()->targetName = "old";
    // The body here is correct, and the first weight record as well; the failure comes at the end,
    // where x is no integer. Everything before that point has been read by then, which is what
    // makes the difference between stored at once and held back visible.
    std::istringstream in("UNAFFECTED_BODIES: a\n"
                          "BODY {\n  TARGET: new\n}\n"
                          "BODY_TRANSFORM_WEIGHTS {\n  NAME: a\n  WEIGHTS: tx 1\n  NAME: b\n  WEIGHTS: ty x\n}\n");
    // The reader is called on the inside of a section, without the APPLY_IK line and its braces,
    // and fills a pass that the test owns. This is the way to look at a half-filled pass, since
    // the map keeps none after a failure.
    ZaCharacterMap::readIKPass(in, pass);
    // Must come before takeMessages, which empties the list that this question is answered from.
    EXPECT_TRUE(ZtLastStatusIsError());
    takeMessages();
    // The body list is as it was; the unaffected body and the completed record stay.
    ASSERT_EQ(1, pass.bodySets.count());
    EXPECT_TRUE(pass.bodySets[0]->targetName == "old");
    ASSERT_EQ(1, pass.unaffectedBodies.count());
    // One record and not two: a was complete when its WEIGHTS ended, while b failed in the middle
    // and was not added.
    ASSERT_EQ(1, pass.transformWeights.count());
    EXPECT_TRUE(pass.transformWeights[0]->bodyName == "a");

    // A whole text replaces the bodies.
    std::istringstream ok("BODY {\n  TARGET: new\n}\nBODY {\n  TARGET: new\n}\n");
    ZaCharacterMap::readIKPass(ok, pass);
    EXPECT_TRUE(takeMessages().empty());
    // The count is 2 and not 3, so the new bodies replace "old" instead of joining it. Both have
    // the same target and both are kept.
    ASSERT_EQ(2, pass.bodySets.count());
    EXPECT_TRUE(pass.bodySets[0]->targetName == "new");
    EXPECT_TRUE(pass.isValid());
}

// The scanner hands every completed record on, in order.
TEST_F(ZaCMDIKPassIOTest, ScannerHandsOnRecords)
{
    // The scanner parses the entries and calls addWeights for each finished pair; what happens to
    // the record is left to the derived class. This one keeps the names, which is enough to check
    // number and order.
    class Collect : public AbstractBodyTransformWeightsScanner
    {
    public:
        // The characters are copied into a std::string, so the list does not depend on how long
        // the record passed in lives.
        void addWeights(const ZaCMDBodyTransformWeights& w) override { names.push_back(w.bodyName.chars()); }
        std::vector<std::string> names;
    };
    Collect scan;
    // Two forms of WEIGHTS, on one line and as a block, followed by a third entry without a NAME
    // of its own. That one is handed on under b, the last name read, which gives a, b, b.
    std::istringstream in("NAME: a\nWEIGHTS: rx 1\nNAME: b\nWEIGHTS {\n  tz -1\n}\nWEIGHTS: ry 2\n");
    scan.read(in);
    EXPECT_TRUE(takeMessages().empty());
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"a", "b", "b"}), scan.names);
}

}  // namespace
