/*
 * Checks the user data of an animation description, the tagged text values behind typed accessors
 * such as translation, scale, frame offset and name. Setters turn a value into text, drop the tag
 * when the value is the default, and mark the description modified when something really changed.
 * Getters parse the text again and fall back to defaults. Several tests write to userData
 * directly, which skips the checks and the modified mark, to set up a stored state or plant an
 * invalid value that a setter would refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAnimData.h"
#include "ZtStatus.h"

namespace {

// Client callbacks in order of arrival.
typedef std::vector<std::string> Calls;

class ZaAnimDataUserDataTest : public ::testing::Test
{
protected:
    // Tests here compare whole message lists, so nothing may remain from an earlier one.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// Turns the three possible states of a tag into comparable text: its value, "<block>" for a node
// whose value is null because it holds nested tags, or "<absent>" when there is no node.
std::string valueOf(const ZaAnimData& data, const char* tag)
{
    const ZtTaggedBlock* node = data.findUserData(tag);
    return node ? (node->value().isNull() ? "<block>" : node->value().chars()) : "<absent>";
}

// A point equal to the default is stored as no tag at all. Writing 0 0 0 over "1 2 3" therefore
// removes the tag and marks the description, while writing it with no tag present changes nothing.
TEST_F(ZaAnimDataUserDataTest, PointSettersWriteAgainstTheDefault)
{
    struct Case
    {
        const char* stored;   // null: no tag
        ZtPoint point;
        const char* expected;
        bool modified;
    };
    // Components are written with up to nine significant digits, enough to read a float back
    // exactly: 0.1f becomes 0.100000001, and -2 stays short.
    const Case cases[] = {
        {nullptr, ZtPoint(0, 0, 0), "<absent>", false},
        {"1 2 3", ZtPoint(0, 0, 0), "<absent>", true},
        {"1 2 3", ZtPoint(1, 2, 3), "1 2 3", false},
        {nullptr, ZtPoint(0.1f, -2, 1e-7f), "0.100000001 -2 1.00000001e-07", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ZaAnimData data;
        if (c.stored)
            data.userData.setValue("TRANSLATION", c.stored);
        data.setTranslation(c.point);
        EXPECT_EQ(std::string(c.expected), valueOf(data, "TRANSLATION"));
        EXPECT_EQ(c.modified, data.isModified());
        EXPECT_EQ(Messages{}, messages());
    }
    ZaAnimData data;
    data.setRotation(ZtPoint(90, 0, 0));
    EXPECT_EQ("90 0 0", valueOf(data, "ROTATION"));
    data.setScale(ZtPoint(2, 1, 1));
    EXPECT_EQ("2 1 1", valueOf(data, "SCALE"));
    // The default scale is 1 1 1, not zero, so this removes the tag and the getter below gives 1.
    data.setScale(ZtPoint(1, 1, 1));
    EXPECT_EQ("<absent>", valueOf(data, "SCALE"));
    ZtPoint s;
    data.scale(s);
    EXPECT_EQ(1.0f, s.x);
}

TEST_F(ZaAnimDataUserDataTest, PointValuesAreValidated)
{
    struct Case
    {
        const char* tag;
        const char* value;
        // Where a parse fails, the outer message comes first and its cause last, as the ROTATION
        // case shows.
        Messages expected;   // newest first; empty: stored
    };
    // A fourth number is refused but trailing spaces are accepted and kept as given. Scale
    // components must be above zero, so both 0 and -2 fail.
    const Case cases[] = {
        {"TRANSLATION", "1 2 3 4", {"Invalid value \"1 2 3 4\" for TRANSLATION."}},
        {"TRANSLATION", "1 2 3  ", {}},
        {"ROTATION", "a b c", {"Invalid value \"a b c\" for ROTATION.", "Invalid X component",
                               "Invalid floating point value."}},
        {"SCALE", "1 0 1", {"Animation SCALE components must be greater than zero."}},
        {"SCALE", "1 -2 1", {"Animation SCALE components must be greater than zero."}},
        {"SCALE", "0.5 0.5 0.5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.value);
        ZtGlobalStatus().clear();
        ZaAnimData data;
        data.setUserData(c.tag, c.value);
        EXPECT_EQ(c.expected, messages());
        // A refused value leaves the tag absent and the description unmodified; an accepted one is
        // stored as the very text passed in.
        EXPECT_EQ(c.expected.empty() ? std::string(c.value) : "<absent>", valueOf(data, c.tag));
        EXPECT_EQ(c.expected.empty(), data.isModified());
    }
    // An empty value removes the tag without a check.
    ZaAnimData data;
    data.userData.setValue("TRANSLATION", "bad");
    data.setUserData("TRANSLATION", "");
    EXPECT_EQ("<absent>", valueOf(data, "TRANSLATION"));
    EXPECT_EQ(Messages{}, messages());

    // The getter reports an invalid stored value and keeps what it read.
    data.userData.setValue("SCALE", "2 -1 3");
    ZtPoint s;
    data.scale(s);
    EXPECT_EQ(Messages{"Animation SCALE components must be greater than zero."}, messages());
    EXPECT_EQ(-1.0f, s.y);
}

TEST_F(ZaAnimDataUserDataTest, TypedTagsGivenAsBlocksGiveTheirDefaults)
{
    ZaAnimData data;
    // The reader accepts a block under a typed tag without a message and keeps it as a block. A
    // block with nothing in it is dropped.
    readText(data, "TRANSLATION {\n  X: 1\n}\nFRAME_OFFSET {\n  A: 1\n}\nEMPTY {\n}\n");
    EXPECT_EQ(Messages{}, messages());
    // Starts away from the default to show that the getter overwrites it with 0 and not with the
    // block's X of 1.
    ZtPoint t(5, 5, 5);
    data.translation(t);
    EXPECT_EQ(0.0f, t.x);
    EXPECT_EQ(0, data.frameOffset());
    EXPECT_FALSE(data.hasFrameRateOverride());
    EXPECT_EQ("<block>", valueOf(data, "TRANSLATION"));
    EXPECT_EQ("<absent>", valueOf(data, "EMPTY"));
    EXPECT_EQ(Messages{}, messages());
}

TEST_F(ZaAnimDataUserDataTest, FrameOffsetAndRateOverride)
{
    ZaAnimData data;
    data.setFrameOffset(12);
    EXPECT_EQ("12", valueOf(data, "FRAME_OFFSET"));
    data.setModified(false);
    RecordingClient client;
    data.addClient(&client);
    // An equal value sends no call at all, unlike a repeated setModified(true), which still sends
    // "changed".
    data.setFrameOffset(12);
    EXPECT_EQ(Calls{}, client.calls);
    // Zero is the default offset, so the tag goes away, and that counts as a change.
    data.setFrameOffset(0);
    EXPECT_EQ("<absent>", valueOf(data, "FRAME_OFFSET"));
    EXPECT_TRUE(data.isModified());
    data.removeClient(&client);

    data.userData.setValue("FRAME_OFFSET", "soon");
    // Text that is not a number reads as the default 0.
    EXPECT_EQ(0, data.frameOffset());

    // Starts as true to show that the getter resets it when the tag is absent; an absent override
    // gives 1 and is not invalid.
    bool invalid = true;
    EXPECT_EQ(1.0f, data.frameRateOverride(&invalid));
    EXPECT_FALSE(invalid);
    data.setFrameRateOverride(24.0f);
    // The rate is written with six decimals, unlike the point components.
    EXPECT_EQ("24.000000", valueOf(data, "FRAME_RATE_OVERRIDE"));
    EXPECT_TRUE(data.hasFrameRateOverride());
    EXPECT_EQ(24.0f, data.frameRateOverride(&invalid));
    data.userData.setValue("FRAME_RATE_OVERRIDE", "fast");
    // The rate is 1 here as well, so only the flag tells unreadable text from an absent tag.
    EXPECT_EQ(1.0f, data.frameRateOverride(&invalid));
    EXPECT_TRUE(invalid);
    data.clearFrameRateOverride();
    EXPECT_FALSE(data.hasFrameRateOverride());
}

TEST_F(ZaAnimDataUserDataTest, SettingAnEqualValueMarksNothing)
{
    ZaAnimData data;
    data.setName("walker");
    EXPECT_TRUE(data.isModified());
    data.setModified(false);
    data.setName("walker");
    EXPECT_FALSE(data.isModified());
    EXPECT_EQ(std::string("walker"), data.name().chars());
    // Removing the tag directly does not mark the description, while setName() with a new value
    // does.
    data.removeUserData("NAME");
    EXPECT_FALSE(data.isModified());
    EXPECT_TRUE(data.name().isNull());
    data.setWavefrontObjUnits("cm");
    EXPECT_EQ(std::string("cm"), data.wavefrontObjUnits().chars());
    // Null removes the tag, and the getter then returns a null string.
    data.setWavefrontObjUnits(nullptr);
    EXPECT_TRUE(data.wavefrontObjUnits().isNull());
}

TEST_F(ZaAnimDataUserDataTest, WavefrontObjKeepsTheExpandedPathAndWritesTheCollapsedOne)
{
    ScopedEnv zel("ZEL_DATA_DIR", nullptr);
    // The collapsed form replaces this leading directory with the variable's name, so
    // /studio/data/skins/body.obj is stored as $ORVAN_DATA_DIR/skins/body.obj. The other variable
    // is given null so that it does not supply the prefix.
    ScopedEnv orvan("ORVAN_DATA_DIR", "/studio/data");
    ZaAnimData data;
    data.setWavefrontObj("/studio/data/skins/body.obj");
    EXPECT_EQ(std::string("/studio/data/skins/body.obj"), data.wavefrontObj.path().chars());
    EXPECT_EQ("$ORVAN_DATA_DIR/skins/body.obj", valueOf(data, "WAVEFRONT_OBJ"));
    EXPECT_TRUE(data.isModified());
    data.setWavefrontObj(nullptr);
    EXPECT_TRUE(data.wavefrontObj.path().isNull());
    EXPECT_EQ("<absent>", valueOf(data, "WAVEFRONT_OBJ"));

    // Reading text takes the same route as the setter: the member holds the full path, and the tag
    // and the written file hold the collapsed one.
    readText(data, "WAVEFRONT_OBJ: /studio/data/a.obj\n");
    EXPECT_EQ(std::string("/studio/data/a.obj"), data.wavefrontObj.path().chars());
    EXPECT_EQ("$ORVAN_DATA_DIR/a.obj", valueOf(data, "WAVEFRONT_OBJ"));
    EXPECT_EQ("Zel Animation File\nv1.00\nWAVEFRONT_OBJ: $ORVAN_DATA_DIR/a.obj\n", written(data));
}

// With the last argument true, the entry is a plain value: a repeat replaces the earlier one and
// an empty value removes the tag. With false, the text is the body of a block, and a repeat adds a
// second node. Reading entries does not mark the description modified.
TEST_F(ZaAnimDataUserDataTest, ReadEntries)
{
    ZaAnimData data;
    data.readUserDataEntry("", "x", true);
    EXPECT_EQ(Messages{"Expecting tag name before ':' character."}, messages());
    ZtGlobalStatus().clear();
    data.readUserDataEntry("A", "1", true);
    data.readUserDataEntry("A", "2", true);
    EXPECT_EQ("2", valueOf(data, "A"));
    data.readUserDataEntry("A", "", true);
    EXPECT_EQ("<absent>", valueOf(data, "A"));
    data.readUserDataEntry("B", "X: 1\n", false);
    data.readUserDataEntry("B", "X: 2\n", false);
    EXPECT_EQ(2, data.userData.count("B"));
    EXPECT_FALSE(data.isModified());
}

TEST_F(ZaAnimDataUserDataTest, ManyTagsKeepTheirOrderReplacementsAndRemovals)
{
    // Enough tags that the root finds them through its index.
    std::string text;
    std::string expected = "Zel Animation File\nv1.00\n";
    // Gives names like TAG_A0X to TAG_Z0X, then TAG_A1X onwards, so all 40 differ. The closing X
    // keeps the digit away from the end, where a number would be taken as an occurrence number.
    for (int i = 0; i < 40; ++i)
        text += "TAG_" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i / 26) + "X: v" +
                std::to_string(i) + "\n";
    // A repeated tag keeps its place, an empty value removes the tag, an occurrence
    // number names the second of a name, a block of a repeated name is a second node.
    text += "TAG_C0X: again\nTAG_B0X:\nTAG_Z0X2: second\nBLOCK {\n  K: 1\n}\nBLOCK {\n  K: 2\n}\n";
    for (int i = 0; i < 40; ++i) {
        const std::string tag = "TAG_" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i / 26) + "X";
        // Number 1 is TAG_B0X, which the empty value removed.
        if (i == 1)
            continue;
        expected += tag + ": " + (i == 2 ? std::string("again") : "v" + std::to_string(i)) + "\n";
    }
    // The second TAG_Z0X was added after the 40 tags, so it comes after them, and it is written
    // without its occurrence number.
    expected += "TAG_Z0X: second\nBLOCK {\n  K: 1\n}\nBLOCK {\n  K: 2\n}\n";
    ZaAnimData data;
    readText(data, text);
    EXPECT_EQ(nullptr, ZtGlobalStatus().latest());
    EXPECT_EQ("again", valueOf(data, "TAG_C0X"));
    EXPECT_EQ("<absent>", valueOf(data, "TAG_B0X"));
    // The plain name finds the first node, number 25 of the loop; the name ending in 2 finds the
    // one added later.
    EXPECT_EQ("v25", valueOf(data, "TAG_Z0X"));
    EXPECT_EQ("second", valueOf(data, "TAG_Z0X2"));
    // The occurrence number works inside a dotted path too: this is K in the second BLOCK.
    EXPECT_EQ("2", valueOf(data, "BLOCK2.K"));
    EXPECT_EQ(2, data.userData.count("TAG_Z0X"));
    EXPECT_EQ(expected, written(data));
}

}  // namespace
