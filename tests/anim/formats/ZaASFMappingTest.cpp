// The mapping derived from a skeleton: which body maps, their transforms and the order
// in which system variables are numbered.
#include "ZaMapping.h"

#include <gtest/gtest.h>

#include <string>

#include "ASFTestNodes.h"
#include "FormatsTestSupport.h"

namespace {

// The body map's transforms as "tx1 ty0 ..." (DOF name and id), then the scale ids when
// any is set and each attribute as "name:type:id".
std::string describe(const ZaUnlockedBodyMap* bodyMap)
{
    if (!bodyMap)
        return "<none>";
    // Indexed by dofCode, where 1 to 3 are translations and 4 to 6 rotations; slot 0 only fills
    // the gap, so codes must lie between 0 and 6.
    static const char* const kNames[] = {"?", "tx", "ty", "tz", "rx", "ry", "rz"};
    std::string out;
    for (int i = 0; i < bodyMap->count(); ++i) {
        const ZaUnlockedTransform* t = (*bodyMap)[i];
        // An id of 0 means the channel is locked and has no system variable. The order printed is
        // the body map's own, which some tests rely on.
        out += (out.empty() ? "" : " ") + std::string(kNames[t->dofCode()]) +
               std::to_string(ZaUnlockedTransformList::simpleId(t));
    }
    if (bodyMap->scaleX || bodyMap->scaleY || bodyMap->scaleZ)
        out += " scale " + std::to_string(bodyMap->scaleX) + "," + std::to_string(bodyMap->scaleY) +
               "," + std::to_string(bodyMap->scaleZ);
    for (int i = 0; i < bodyMap->attributes.count(); ++i) {
        const ZaBodyMapAttribute& a = bodyMap->attributes[i];
        out += " " + std::string(a.name.chars()) + ":" + std::to_string(a.type) + ":" +
               std::to_string(a.sysVarId);
    }
    return out;
}

// The status is shared by the whole process, so messages are dropped before and after each test;
// otherwise one test's errors would show up in the next.
class ZaASFMappingTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaASFMappingTest, SkeletonFixtureNumbersRootThenBones)
{
    ZaASFDocument asf;
    asf.readFile(fixture("skeleton21.asf").c_str());
    ASSERT_EQ(errorText(), "");

    ZaMapping withAttributes;
    withAttributes.addASFBodyMaps(asf, true);
    EXPECT_EQ(withAttributes.bodyMapCount(), 3);
    EXPECT_EQ(describe(withAttributes.bodyMap(1)), "tx1 ty2 tz3 rz4 ry5 rx6");
    // The root takes 1 to 6 and this bone's rotations 7 to 9, so its attribute gets 10 and the
    // next bone 11. Without attributes the next bone moves down to 10.
    EXPECT_EQ(describe(withAttributes.bodyMap(2)), "tx0 ty0 tz0 rz7 ry8 rx9 stiffness:1:10");
    EXPECT_EQ(describe(withAttributes.bodyMap(3)), "tx0 ty0 tz0 rz0 ry0 rx11");
    EXPECT_EQ(withAttributes.numSysVars(), 11);

    ZaMapping without;
    without.addASFBodyMaps(asf, false);
    EXPECT_EQ(describe(without.bodyMap(2)), "tx0 ty0 tz0 rz7 ry8 rx9");
    EXPECT_EQ(describe(without.bodyMap(3)), "tx0 ty0 tz0 rz0 ry0 rx10");
    EXPECT_EQ(without.numSysVars(), 10);
    EXPECT_EQ(errorText(), "");
}

TEST_F(ZaASFMappingTest, SecondRootComesAfterAllBonesOfTheFirst)
{
    ZaASFDocument asf;
    ZaASFRoot* a = asfRoot(asf, "a", 1, {ZaASFDof_TX});
    ZaASFRoot* b = asfRoot(asf, "b", 2, {ZaASFDof_RX});
    asfBone(asf, "b1", 3, b, nullptr, {ZaASFDof_RZ});   // listed first, numbered later
    asfBone(asf, "a1", 4, a, nullptr, {ZaASFDof_RX, ZaASFDof_RZ});
    asfBone(asf, "bare", 5, a, nullptr);                  // no DOFs, no attributes

    ZaMapping mapping;
    mapping.addASFBodyMaps(asf, true);
    // Body maps are found by the node's id, not by position. The bone without channels gets none,
    // so five nodes give four maps.
    EXPECT_EQ(mapping.bodyMapCount(), 4);
    EXPECT_EQ(describe(mapping.bodyMap(1)), "tx1 ty0 tz0 rz0 ry0 rx0");
    // a has taken 1. a1 lists rx before rz but is walked from the back, so rz gets 2 and rx 3;
    // then root b gets 4 and its bone 5.
    EXPECT_EQ(describe(mapping.bodyMap(4)), "tx0 ty0 tz0 rz2 ry0 rx3");
    EXPECT_EQ(describe(mapping.bodyMap(2)), "tx0 ty0 tz0 rz0 ry0 rx4");
    EXPECT_EQ(describe(mapping.bodyMap(3)), "tx0 ty0 tz0 rz5 ry0 rx0");
    EXPECT_EQ(describe(mapping.bodyMap(5)), "<none>");
    EXPECT_EQ(mapping.numSysVars(), 5);

    // Called again, the numbering starts from 1 again.
    ZaMapping again;
    again.addASFBodyMaps(asf, true);
    again.addASFBodyMaps(asf, true);
    // A second call adds its maps to the four already there, while the variable count stays at 5.
    EXPECT_EQ(again.bodyMapCount(), 8);
    EXPECT_EQ(again.numSysVars(), 5);
    EXPECT_EQ(describe(again.bodyMap(3)), "tx0 ty0 tz0 rz5 ry0 rx0");
}

TEST_F(ZaASFMappingTest, AttributeTypesAndVariables)
{
    struct Case
    {
        const char* typeText;   // null: no type constant
        std::string expected;   // "type:id"
    };
    // Type names match without regard to case. Float, int and boolean attributes get a variable;
    // double, string and timecode keep their type with id 0, and vector, which is not a known
    // type, gets type 0 as well.
    const Case cases[] = {
        {nullptr, "1:1"},   {"float", "1:1"},    {"INT", "3:1"},      {"Boolean", "4:1"},
        {"double", "2:0"},  {"string", "5:0"},   {"timecode", "6:0"}, {"vector", "0:0"},
    };
    for (const Case& c : cases) {
        ZaASFDocument asf;
        ZaASFRoot* root = asfRoot(asf, "root", 1);
        ZaASFBone* bone = asfBone(asf, "b", 2, root, nullptr);
        asfAttr(*bone, "x");
        if (c.typeText)
            asfText(*bone, "x.type", c.typeText);
        ZaMapping mapping;
        mapping.addASFBodyMaps(asf, true);
        EXPECT_EQ(describe(mapping.bodyMap(2)), "tx0 ty0 tz0 rz0 ry0 rx0 x:" + c.expected)
            << (c.typeText ? c.typeText : "(none)");
        EXPECT_EQ(mapping.numSysVars(), c.expected.back() == '1' ? 1 : 0);
    }

    // A type constant that is not a text counts as absent: a float attribute.
    ZaASFDocument asf;
    ZaASFRoot* root = asfRoot(asf, "root", 1);
    asfAttr(*root, "x");
    // 3 is also the code for int, so a mapping that took the number would give type 3 rather than
    // the expected 1.
    asfFloat(*root, "x.type", 3.0f);
    ZaMapping mapping;
    mapping.addASFBodyMaps(asf, true);
    EXPECT_EQ(describe(mapping.bodyMap(1)), "tx0 ty0 tz0 rz0 ry0 rx0 x:1:1");
}

TEST_F(ZaASFMappingTest, ScaleChannelsAndTheLengthDOF)
{
    ZaASFDocument asf;
    ZaASFRoot* root = asfRoot(asf, "root", 1, {ZaASFDof_RX});
    asfBone(asf, "s", 2, root, nullptr, {ZaASFDof_SZ, ZaASFDof_SX, ZaASFDof_SY});
    asfBone(asf, "l", 3, root, nullptr, {ZaASFDof_L, ZaASFDof_RY});

    ZaMapping mapping;
    mapping.addASFBodyMaps(asf, true);
    // Scales are numbered in the order listed, not from the back: sz 2, sx 3, sy 4, printed as x,
    // y, z. The l entry gets a message but no variable, so ry follows with 5.
    EXPECT_EQ(describe(mapping.bodyMap(2)), "tx0 ty0 tz0 rz0 ry0 rx0 scale 3,4,2");
    EXPECT_EQ(describe(mapping.bodyMap(3)), "tx0 ty0 tz0 rz0 ry5 rx0");
    EXPECT_EQ(takeMessageTexts(),
              std::vector<std::string>{"A bone in the asf file contains the 'l' degree\nof freedom "
                                       "which is currently not supported."});
}

TEST_F(ZaASFMappingTest, GroupEntriesShareOneVariable)
{
    // The groups are declared before the document, so they outlive the entries that point at them.
    ZaASFDofList group;
    group.name = "spine";
    group.append(ZaASFDof_RX);
    group.append(ZaASFDof_RY);
    ZaASFDofList scales;   // group entries of scale channels still get their own ids
    scales.append(ZaASFDof_SX);

    ZaASFDocument asf;
    ZaASFRoot* root = asfRoot(asf, "root", 1);
    ZaASFBone* first = asfBone(asf, "first", 2, root, nullptr, {ZaASFDof_RX, ZaASFDof_RY, ZaASFDof_SX});
    ZaASFBone* second = asfBone(asf, "second", 3, root, nullptr, {ZaASFDof_RY, ZaASFDof_RX, ZaASFDof_SX});
    ZaASFBone* third = asfBone(asf, "third", 4, root, nullptr, {ZaASFDof_RZ});
    for (ZaASFBone* b : {first, second}) {
        b->dofs.entries[0]->group = &group;
        b->dofs.entries[1]->group = &group;
        b->dofs.entries[2]->group = &scales;
    }
    third->dofs.entries[0]->group = &group;   // the group has no rz: an id of its own

    ZaMapping mapping;
    mapping.addASFBodyMaps(asf, true);
    // first is walked from the back, so ry gets 1 and rx 2. second lists them the other way round
    // but finds both in the group and takes over the same ids; only its sx gets a new one, 4.
    EXPECT_EQ(describe(mapping.bodyMap(2)), "tx0 ty0 tz0 rz0 ry1 rx2 scale 3,0,0");
    EXPECT_EQ(describe(mapping.bodyMap(3)), "tx0 ty0 tz0 rz0 rx2 ry1 scale 4,0,0");
    EXPECT_EQ(describe(mapping.bodyMap(4)), "tx0 ty0 tz0 rz5 ry0 rx0");
    EXPECT_EQ(mapping.numSysVars(), 5);
}

TEST_F(ZaASFMappingTest, BoneTranslationsJoinTheReversedWalkWhenFlagged)
{
    for (bool flag : {false, true}) {
        ZaASFDocument asf;
        asf.header.noBoneTranslations = flag;
        ZaASFRoot* root = asfRoot(asf, "root", 1, {ZaASFDof_TX, ZaASFDof_RX});
        asfBone(asf, "b", 2, root, nullptr, {ZaASFDof_TY, ZaASFDof_RZ, ZaASFDof_TX});
        ZaMapping mapping;
        mapping.addASFBodyMaps(asf, false);
        // The root is never affected.
        EXPECT_EQ(describe(mapping.bodyMap(1)), "tx1 ty0 tz0 rz0 ry0 rx2");
        // Without the flag the translations go first in the order listed, ty 3 and tx 4, then rz
        // 5. With it the whole list is walked from the back: tx 3, rz 4, ty 5.
        EXPECT_EQ(describe(mapping.bodyMap(2)),
                  flag ? "tx3 rz4 ry0 rx0 ty5 tz0" : "ty3 tz0 tx4 rz5 ry0 rx0")
            << flag;
    }
}

TEST_F(ZaASFMappingTest, OnlyAStringAttributeGivesSixLockedDOFs)
{
    ZaASFDocument asf;
    ZaASFRoot* root = asfRoot(asf, "root", 1);
    ZaASFBone* bone = asfBone(asf, "b", 2, root, nullptr);
    asfAttr(*bone, "label");
    asfText(*bone, "label.type", "string");
    ZaMapping mapping;
    mapping.addASFBodyMaps(asf, true);
    // An attribute is enough for a body map, even one that uses no variable.
    EXPECT_EQ(describe(mapping.bodyMap(2)), "tx0 ty0 tz0 rz0 ry0 rx0 label:5:0");
    EXPECT_EQ(mapping.numSysVars(), 0);
}

using ZaASFMappingDeathTest = ZaASFMappingTest;

TEST_F(ZaASFMappingDeathTest, UnknownTransformTypesEndTheProgram)
{
    for (int type : {-1, -2}) {
        ZaASFDocument asf;
        asfRoot(asf, "root", 1, {type});
        ZaMapping mapping;
        // EXPECT_DEATH runs the call in a child process and matches a regular expression against
        // its error output, hence the escaped full stops.
        EXPECT_DEATH(mapping.addASFBodyMaps(asf, false),
                     type == -1 ? "Invalid transform type\\." : "Unsupported transform type\\.");
    }
}

}  // namespace
