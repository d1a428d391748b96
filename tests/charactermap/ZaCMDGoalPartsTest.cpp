/*
 * Checks the pieces that position and orientation goals share: naming the kind of an explicit
 * expression, undoing the quoted VALUE text, reading axis mappings and source bodies, and copying,
 * comparing and writing the parts. Small owner classes answer the virtual questions the parts ask.
 * Failures go to the global status list, which the fixture empties around each test and
 * takeMessages empties between steps, so a test can demand an exact list of messages.
 */
#include "ZaCMDGoalParts.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZtStatus.h"

namespace {

// A minimal owner of each part: the flags the parts ask their owner for.
template <class Part>
class Owner : public Part
{
public:
    // The parts reach these flags through virtual calls, so a test can flip explicitFlag or
    // disabledFlag between two calls and get a different answer from the same part. explicitText
    // hands out a reference to the member, valid as long as the owner lives.
    bool isExplicit() const override { return explicitFlag; }
    const ZtStr& explicitText() const override { return text; }
    bool isDisabled() const override { return disabledFlag; }
    bool explicitFlag = false;
    bool disabledFlag = false;
    ZtStr text;
};

using PosOwner = Owner<ZaCMDPosBase>;
using OrientOwner = Owner<ZaCMDOrientBase>;

// The status list is global to the process, so it is emptied before and after each test; a
// leftover message would otherwise turn up in the next test's takeMessages.
class ZaCMDGoalPartsTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaCMDGoalPartsTest, ExplicitExpressionTypes)
{
    struct Case
    {
        const char* text;
        bool ik;
        const char* kind;   // null: an error
    };
    // With ik false the kind is whatever stands before '=' in the last statement, blanks removed:
    // "let k = 2;\n  pos = a.t * k" gives "pos". It is not held against a list, so "rotation" and
    // "blend" come back as written; without '=' or a name before it there is no kind. With ik true
    // the head before '(' counts, less its "ik" and with a small first letter: "ikLimitTX(x)"
    // gives "limitTX". That head is case-sensitive, so "ikpos" fails.
    const std::vector<Case> cases = {
        {"trans=a.t", false, "trans"},
        {"rot = a.r", false, "rot"},
        {" r o t = a.r", false, "rot"},
        {"let k = 2;\n  pos = a.t * k", false, "pos"},
        {"orient=a.r", false, "orient"},
        {"rz=a.rz", false, "rz"},
        {"tx = 1", false, "tx"},
        {"blend = 0.5", false, "blend"},
        {"Rx = 1", false, "Rx"},
        {"rotation = a.r", false, "rotation"},
        {"(a) = 1", false, nullptr},
        {"= 1", false, nullptr},
        {"a.rx + 1", false, nullptr},
        {"", false, nullptr},
        {"ikLimitRY(a.ry, 0, 1) = 2", false, "ikLimitRY(a.ry,0,1)"},
        {"ikLimitRY(a.ry, 0, 1)", false, nullptr},
        {"ikLimitRY (a.ry, 0, 1)", true, "limitRY"},
        {"ikPos(a.t)", true, "pos"},
        {"let w = 1; ikOrient(a.r)", true, "orient"},
        {"ikFloor(0)", true, "floor"},
        {"ikLimitTX(x)", true, "limitTX"},
        {"ikpos(a.t)", true, nullptr},
        {"pos = a.t", true, nullptr},
        // Names far from the start: the '=' at the 64th and 65th non-blank character.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa = 1", false,
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"a a a aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa = 1", false,
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, nullptr},
        {"\t\vtr\fans\r\n = a.t", false, "trans"},
        {"t r a n s", false, nullptr},
        {"i k F l o o r ( 0 )", true, "floor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ZtStr kind = typeOfExplicitExpression(ZtStr(c.text), c.ik);
        // Taking the messages also removes them, so each case sees just its own. A null kind must
        // come with exactly one error, and that error quotes the text unchanged, blanks included.
        const std::vector<std::string> messages = takeMessages();
        if (c.kind) {
            EXPECT_EQ(kind, c.kind);
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_TRUE(kind.isNull());
            EXPECT_EQ(messages, std::vector<std::string>{"E:Unable to determine expression type from explicit "
                                                         "expression \"" +
                                                         std::string(c.text) + "\"."});
        }
    }
}

// The VALUE entry of an EXPLICIT block: the quoted text, its escapes undone, or the
// refusal.
TEST_F(ZaCMDGoalPartsTest, ExplicitValues)
{
    const std::string quotes = "Value for explicit expression must be delimited with double quotes.";
    struct Case
    {
        const char* entry;
        const char* text;      // null: refused
        std::string message;   // the refusal
    };
    // The text ends at the first quote that is not escaped: "a" tail "b" gives a, while an opening
    // quote followed by a\" is still open and is refused. An empty pair of quotes counts as no
    // VALUE, just like an empty block.
    const std::vector<Case> cases = {
        {"VALUE: \"a = b.t\"", "a = b.t", ""},
        {"VALUE: \"a\" tail \"b\"", "a", ""},
        {"VALUE: \"a\\nb\"", "a\nb", ""},
        {"VALUE: \"a\\\"b\"", "a\"b", ""},
        {"VALUE: \"a\\\\b\"", "a\\b", ""},
        {"VALUE: \"\"", nullptr, "No VALUE specified."},
        {"VALUE: \"", nullptr, quotes},
        {"VALUE: \"open", nullptr, quotes},
        {"VALUE: a \"b\"", nullptr, quotes},
        {"VALUE: \"a\\\"", nullptr, quotes},
        {"TEXT: \"a\"", nullptr, "Unexpected key word \"TEXT\"."},
        {"", nullptr, "No VALUE specified."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::istringstream in(c.entry);
        // A marker value: a refused read must leave the caller's text untouched.
        ZtStr text("before");
        const bool read = readExplicitValue(in, text);
        const std::vector<std::string> messages = takeMessages();
        EXPECT_EQ(c.text != nullptr, read);
        if (c.text) {
            EXPECT_EQ(text, c.text);
            EXPECT_TRUE(messages.empty());
        } else {
            EXPECT_EQ(text, "before");
            EXPECT_EQ(messages, std::vector<std::string>{"E:" + c.message});
        }
    }
}

TEST_F(ZaCMDGoalPartsTest, AxisWords)
{
    ZtArray<ZaCMAxisMap::Type_t> map;
    setIdentityAxisMap(map);
    EXPECT_TRUE(readTargetAxisMapping(ZtStr("\t-Z\n X\r\n-Y "), map));
    EXPECT_EQ(axisMapText(map), "-Z X -Y");
    EXPECT_TRUE(takeMessages().empty());

    // A failure leaves the map as it was.
    struct Case
    {
        const char* value;
        std::string message;
    };
    // The words are case-sensitive and the first bad one is named: "x Q Z" complains about x, not
    // Q. A minus sign is accepted but a plus sign is not.
    const std::vector<Case> bad = {
        {"X Y", "E:Expecting three values."},
        {"X Y Z X", "E:Expecting three values."},
        {"", "E:Expecting three values."},
        {"X +Y Z", "E:Invalid value \"+Y\" encountered."},
        {"x Q Z", "E:Invalid value \"x\" encountered."},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.value);
        EXPECT_FALSE(readTargetAxisMapping(ZtStr(c.value), map));
        EXPECT_EQ(takeMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(axisMapText(map), "-Z X -Y");
    }

    // Repeated axes are not right-handed: a warning and X Y Z.
    EXPECT_TRUE(readTargetAxisMapping(ZtStr("Z Z Y"), map));
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"W:Invalid TARGET_AXIS_MAPPING specified, using X Y Z."});
    EXPECT_EQ(axisMapText(map), "X Y Z");

    // An empty map (as the readers collect it) gets all three axes, valid or not.
    for (const char* value : {"Y -X Z", "X X X"}) {
        SCOPED_TRACE(value);
        ZtArray<ZaCMAxisMap::Type_t> empty;
        EXPECT_TRUE(readTargetAxisMapping(ZtStr(value), empty));
        EXPECT_EQ(3, empty.count());
        EXPECT_EQ(axisMapText(empty), std::string(value) == "Y -X Z" ? "Y -X Z" : "X Y Z");
        // Drops the warning that X X X leaves behind, so that the next round starts with an empty
        // list.
        takeMessages();
    }
}

TEST_F(ZaCMDGoalPartsTest, PartsCopyAndCompare)
{
    OrientOwner a;
    a.axisMap[2] = ZaCMAxisMap::MinusZ;
    a.curveVariable = "c";
    a.sourceOrientation.edit().y.value = 3;
    OrientOwner b;
    // The qualified call copies just the part, not the flags and text that Owner adds, which is
    // why changing b.disabledFlag below is enough to make the two differ.
    b.ZaCMDOrientBase::operator=(a);
    EXPECT_EQ(b.axisMap.count(), 3);
    EXPECT_EQ(axisMapText(b.axisMap), "X Y -Z");
    EXPECT_EQ(b.curveVariable, "c");
    EXPECT_TRUE(a.equalsBase(b));
    b.disabledFlag = true;
    EXPECT_FALSE(a.equalsBase(b));

    PosOwner p;
    PosOwner q;
    EXPECT_TRUE(p.equalsBase(q));
    q.curveVariable = "c";   // not compared
    q.explicitFlag = true;   // not compared
    EXPECT_TRUE(p.equalsBase(q));
    q.coordinateSystem = "Local";
    EXPECT_FALSE(p.equalsBase(q));
    PosOwner r;
    r.transformInRelativeBodySpace = false;
    EXPECT_FALSE(p.equalsBase(r));
}

TEST_F(ZaCMDGoalPartsTest, SourceBodyBlock)
{
    ZaCMDSourceBody source;
    std::istringstream yes("SAME_AS_TARGET: true\n");
    readSourceBodyBlock(yes, source);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(source.sameAsTarget);
    EXPECT_EQ(source.kind, ZaCMDSourceBody::SameAsTargetKind);

    // False clears the flag and leaves the kind.
    std::istringstream no("SAME_AS_TARGET: NO\n");
    readSourceBodyBlock(no, source);
    EXPECT_FALSE(source.sameAsTarget);
    EXPECT_EQ(source.kind, ZaCMDSourceBody::SameAsTargetKind);

    std::ostringstream out;
    ZaCMDSourceBody named;
    writeSourceBody(out, named);
    EXPECT_EQ(out.str(), "");
    named.name = "hips";
    writeSourceBody(out, named);
    // Setting the flag without touching kind or name is enough to switch the writer from the
    // one-line form to the block. The stream is shared, so the final text holds the output of all
    // three calls, the first of which wrote nothing.
    named.sameAsTarget = true;
    writeSourceBody(out, named);
    EXPECT_EQ(out.str(), "SOURCE_BODY: hips\nSOURCE_BODY {\n  SAME_AS_TARGET: true\n}\n");
}

TEST_F(ZaCMDGoalPartsTest, OrientWriterLeavesInteractiveFieldsOutWhenExplicit)
{
    OrientOwner o;
    o.explicitFlag = true;
    o.text = "orient = a.r";
    o.source.name = "a";
    o.passThrough = true;
    o.relativeTargetBody = "root";
    // The value stays 0, yet "Z: 0" is written: in an explicit goal the specified flag decides,
    // not the value. The source and passThrough set above must not appear.
    o.globalOffset.edit().z.specified = true;
    std::ostringstream out;
    writeOrientPart(out, o);
    EXPECT_EQ(out.str(), "EXPLICIT {\n  VALUE: \"orient = a.r\"\n  RELATIVE_TARGET_BODY: root\n  GLOBAL_OFFSET {\n"
                         "    Z: 0\n  }\n  DISABLED: NO\n}\n");
}

}  // namespace
