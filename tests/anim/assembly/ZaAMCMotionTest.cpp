// Motion-capture documents applied onto skeletons: the conversions, both matchings, the
// frames' timecodes and tags, the reports, and the timecode streams an animation takes.
#include "ZaAMCMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZaTagList.h"
#include "ZtTimecode.h"
#include "ZtTimecodeStream.h"

namespace {

// A frame as "id: v1 v2 ... [tc] {tags}".
std::string frameText(const ZaFrame& f)
{
    // Six significant digits are printed, so 30 degrees shows as 0.523599. The bracketed timecode
    // and the tags appear only when the frame has them, and expected texts without brackets thus
    // also assert that there is no master timecode.
    std::ostringstream out;
    out << f.id << ":";
    for (int i = 0; i < f.count(); ++i)
        out << " " << f[i].value;
    if (!f.noMasterTimecode) {
        ZtStr tc;
        ZtTimecodeToString(tc, f.masterTimecode, false);
        out << " [" << tc.chars() << "]";
    }
    if (f.tags)
        out << " {" << ZaTagsToString(f.tags, false).chars() << "}";
    return out.str();
}

std::vector<std::string> framesText(const ZaMotion& m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.frameCount(); ++i)
        out.push_back(frameText(*m.frames[i]));
    return out;
}

// Messages from the read stay in the global status, where the caller checks or clears them.
void readASF(ZaASFDocument& asf, const std::string& text)
{
    std::istringstream in(text);
    asf.read(in, ZtStr("/nonexistent-base"));
}

void readAMC(ZaAMCDocument& amc, const std::string& text)
{
    std::istringstream in(text);
    amc.read(in, ZtStr("/nonexistent-base"));
}

// Only the skeleton is shared. Each test reads its own documents and builds its own motion, so no
// frames carry over between tests.
class ZaAMCMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        asf.readFile(fixture("body22.asf").c_str());
        // The skeleton must read without messages, or those would mix with the reports that the
        // tests compare.
        ASSERT_EQ(messages(), Messages{});
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    ZaASFDocument asf;
};

// The fixture skeleton's variables: hips tx 1 ty 2 tz 3 rz 4 ry 5 rx 6, lfemur rz 7 ry 8
// rx 9 and stiffness 10 (label is a text, kept in a tag), ltibia rx 11 and the X scale 12.
const char* const kHeader21 = ":version 2.1\n:units\n  length cm\n  angle deg\n:samples-per-second 30\n";

// The two files hold the same motion, once with values by position and once with values named by
// channel. Both must give equal frames, though only the first leaves out a bone and earns a
// warning.
TEST_F(ZaAMCMotionTest, DOFOrderAndByChannelGiveTheSameMotion)
{
    ZaMotion motions[2];
    Messages reports[2];
    const char* files[] = {"walk_order.amc", "walk_channel.amc"};
    for (int i = 0; i < 2; ++i) {
        ZaAMCHeader header;
        ZtArray<ZtTimecodeStream> streams;
        motions[i].readAMCFile(fixture(files[i]).c_str(), &asf, &header, &streams, 0.0f);
        reports[i] = messages();
        // Cleared inside the loop, so the second report holds only the messages of the second
        // file.
        ZtGlobalStatus().clear();
        EXPECT_EQ(header.samplesPerSecond, 30.0f) << files[i];
        ASSERT_EQ(streams.count(), 1);
        EXPECT_EQ(std::string(streams[0].name.chars()), "master");
    }
    EXPECT_EQ(reports[0], Messages{"W: Generated missing AMC values for: ltibia"});
    EXPECT_EQ(reports[1], Messages{});
    EXPECT_TRUE(motions[0] == motions[1]);
    // The text comparison repeats the check in a form that shows the differing values when it
    // fails.
    EXPECT_EQ(framesText(motions[0]), framesText(motions[1]));

    const ZaMotion& m = motions[0];
    ASSERT_EQ(m.frameCount(), 2);
    // Indexes are variable ids less one: element 5 is hips rx, variable 6, and element 11 is the X
    // scale, variable 12, held as its difference from 1.
    const ZaFrame& first = *m.frames[0];
    EXPECT_EQ(first[0].value, 1.0f);           // 2.54 cm
    EXPECT_EQ(first[5].value, 1.5707964f);     // 90 degrees
    EXPECT_FLOAT_EQ(first[11].value, 0.2f);    // scale 1.2
    EXPECT_EQ(first[9].value, 0.5f);           // stiffness
    EXPECT_EQ(std::string(first.tags->findTag(ZtStr("$$a_label")).chars()), "left");
    // The second sample leaves ltibia out: its values stay.
    const ZaFrame& second = *m.frames[1];
    EXPECT_EQ(second[10].value, first[10].value);
    EXPECT_EQ(second[11].value, first[11].value);
    EXPECT_EQ(second[0].value, 2.0f);
    EXPECT_FALSE(second.noMasterTimecode);
    // The rate follows from the 30 samples per second in the file's header.
    float rate = 0.0f;
    EXPECT_TRUE(m.getFrameRate(rate));
    EXPECT_EQ(rate, 30.0f);
}

// Covers the number taken from a channel value, the angle conversion in both directions, and the
// text an attribute leaves in a tag.
TEST_F(ZaAMCMotionTest, ValueConversions)
{
    struct Case
    {
        int type;
        double number;
        bool unknown;
        float expected;
    };
    // Integers round halves upward, so 2.5 gives 3 but -2.5 gives -2. A nonzero Boolean counts as
    // 1. An unknown value gives 0 whatever number it holds, and so does a Double, which is not
    // taken as a number here.
    const Case cases[] = {
        {ZaAMCChannelValue::Float, 1.25, false, 1.25f},   {ZaAMCChannelValue::Integer, 2.5, false, 3.0f},
        {ZaAMCChannelValue::Integer, -2.5, false, -2.0f}, {ZaAMCChannelValue::Boolean, 2.0, false, 1.0f},
        {ZaAMCChannelValue::Boolean, 0.0, false, 0.0f},   {ZaAMCChannelValue::Float, 7.0, true, 0.0f},
        {ZaAMCChannelValue::Double, 7.0, false, 0.0f},
    };
    for (const Case& c : cases) {
        ZaAMCChannelValue v;
        v.type = c.type;
        v.number = c.number;
        v.unknown = c.unknown;
        EXPECT_EQ(ZaAMCValueNumber(v), c.expected) << c.type << " " << c.number;
    }
    // With a factor of 1 this is the plain conversion, 90 degrees to half of pi. The results are
    // compared exactly in both directions.
    const ZaASFUnits degrees(1.0f, true, ZaASFUnits::Degrees);
    EXPECT_EQ(ZaAMCAngleToRadians(degrees, 90.0f), 1.5707964f);
    EXPECT_EQ(ZaAMCRadiansToAngle(degrees, 1.5707964f), 90.0f);
    // The file's angle is divided by the factor on the way in and multiplied on the way out: 1 / 2
    // gives 0.5 radians, and 0.5 * 2 gives 1.
    const ZaASFUnits halfRadians(2.0f, false, ZaASFUnits::Radians);
    EXPECT_EQ(ZaAMCAngleToRadians(halfRadians, 1.0f), 0.5f);
    EXPECT_EQ(ZaAMCRadiansToAngle(halfRadians, 0.5f), 1.0f);

    struct TagCase
    {
        int type;
        double number;
        const char* text;
        bool unknown;
        const char* expected;
    };
    // A Float prints with nine digits, enough to tell any two floats apart, so 0.1 shows its
    // rounding, while a Double stays 0.1. Integers round as above, 2.5 to 3. An unknown value
    // gives an empty text even when it holds one.
    const TagCase tags[] = {
        {ZaAMCChannelValue::Float, 0.1, nullptr, false, "0.100000001"},
        {ZaAMCChannelValue::Double, 0.1, nullptr, false, "0.1"},
        {ZaAMCChannelValue::Integer, 2.5, nullptr, false, "3"},
        {ZaAMCChannelValue::Boolean, 1.0, nullptr, false, "true"},
        {ZaAMCChannelValue::Quoted, 0.0, "a b", false, "a b"},
        {ZaAMCChannelValue::Word, 0.0, "word", false, "word"},
        {ZaAMCChannelValue::Quoted, 0.0, "gone", true, ""},
    };
    for (const TagCase& c : tags) {
        ZaAMCChannelValue v;
        v.type = c.type;
        v.number = c.number;
        v.setText(c.text);
        v.unknown = c.unknown;
        EXPECT_EQ(std::string(ZaAMCAttributeTagText(v).chars()), c.expected) << c.type;
    }
}

// How many frames remain depends on where the failure is found: while frames are being made, the
// earlier ones stay, but an error in the preparation step leaves none.
TEST_F(ZaAMCMotionTest, FailuresKeepTheFramesMadeBefore)
{
    struct Case
    {
        const char* label;
        std::string amc;
        bool viaSetFromAMC;   // false: applied directly, without the preparation step
        Messages expected;
        // Frames expected afterwards, which also decides whether the motion has a frame rate.
        int frames;
    };
    // The two prefixes differ in how values are matched: by their position on the line, or by the
    // channel name before each one.
    const std::string order = std::string(kHeader21) + ":fully-specified\n:samples\n";
    const std::string channel = std::string(kHeader21) + ":fully-specified-by-channel\n:samples\n";
    // The unknown knee stops the direct application at sample 2, so one frame stays. The rz that
    // ltibia lacks is only a warning, and both frames are made. The text "abc" is found by the
    // preparation, before any frame, so even the good first sample gives none.
    const Case cases[] = {
        {"unknown node by channel",
         channel + "1\nhips tx=1\nknee rx=1\n2\nhips tx=2\nknee rx=1\n", false,
         {"Could not find a bone or root named \"knee\" in the asf."}, 1},
        {"a channel for a transform the bone lacks",
         channel + "1\nltibia rx=1 rz=5\n2\nltibia rx=2 rz=6\n", true,
         {"W: The degrees of freedom in the AMC do not match the degrees of freedom in the ASF for bone 'ltibia'."},
         2},
        {"text on a float DOF",
         order + "1\nhips 0 0 0 0 0 0\n2\nhips 0 0 0 abc 0 0\n", true, {"Invalid value of abc for hips dof."}, 0},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaAMCDocument amc;
        readAMC(amc, c.amc);
        ASSERT_EQ(messages(), Messages{}) << c.label;
        // With knee gone from sample 1, that sample applies cleanly and the error is met only at
        // sample 2, which is what proves that the earlier frame is kept.
        if (amc.nodeNames.count() > 1 && amc.nodeNames.names[1].text() == "knee")
            amc.samples[0].setDOFGroupCount(1);   // the first sample without it
        ZaMotion motion;
        if (c.viaSetFromAMC)
            motion.setFromAMC(&asf, amc, true);
        else
            ZaApplyAMC(motion, asf, nullptr, amc, true);
        EXPECT_EQ(messages(), c.expected) << c.label;
        EXPECT_EQ(motion.frameCount(), c.frames) << c.label;
        float rate = 0.0f;
        // A motion without frames must report no rate, although the document itself gives 30
        // samples per second.
        EXPECT_EQ(motion.getFrameRate(rate), c.frames > 0) << c.label;
    }
}

// The document is read with good values and damaged afterwards, so that the application itself,
// and not the reader, meets the wrong kind of value.
TEST_F(ZaAMCMotionTest, AValueOfTheWrongKindEndsTheApplication)
{
    ZaAMCDocument amc;
    readAMC(amc, std::string(kHeader21) + ":fully-specified\n:samples\n1\nhips 0 0 0 0 0 0\n2\nhips 0 0 0 5 0 0\n");
    amc.validateASFScale(asf);
    // The fourth value of hips in sample 2, a rotation read as 5. Sample 1 stays good and yields
    // the one frame expected below.
    ZaAMCChannelValue& v = amc.samples[1].dofGroups[0].values[3];
    v.type = ZaAMCChannelValue::Word;   // left so by a preparation that could not convert it
    v.setText("abc");
    ZaMotion motion;
    ZaApplyAMC(motion, asf, nullptr, amc, true);
    EXPECT_EQ(messages(),
              (Messages{"The AMC is incompatible with the ASF.",
                        "Invalid value \"abc\" for hips. Expecting a floating point value, not a user-defined value.",
                        "W: Adding zero values for dofs of bone \"ltibia\". The AMC does not contain motion for this bone.",
                        "W: Adding zero values for dofs of bone \"lfemur\". The AMC does not contain motion for this bone."}));
    // The single frame has all twelve variables. The bones that the document does not mention are
    // filled with zeros, as the two warnings say.
    EXPECT_EQ(framesText(motion), std::vector<std::string>{"1: 0 0 0 0 0 0 0 0 0 0 0 0"});
    float rate = 0.0f;
    // The rate is set even though the application ended early, because one frame was made.
    EXPECT_TRUE(motion.getFrameRate(rate));
}

// The mapping comes from a skeleton whose lfemur lacks ry, while the document is applied with the
// full one. The mismatch has to be found before the first frame is made.
TEST_F(ZaAMCMotionTest, ADOFTheMappingLacksEndsBeforeAnyFrame)
{
    ZaASFDocument narrow(asf);   // lfemur without ry
    // A reference, so the changes below reach the bone itself and not a copy of the list.
    std::vector<ZaASFDofEntry*>& dofs = narrow.findBone("lfemur")->dofs.entries;
    // The list holds raw pointers, so erasing one frees nothing and the entry has to be deleted
    // first. Index 1 is ry in the order rx ry rz.
    delete dofs[1];
    dofs.erase(dofs.begin() + 1);
    ZaMapping mapping;
    mapping.addASFBodyMaps(narrow, true);
    ZaAMCDocument amc;
    readAMC(amc, std::string(kHeader21) + ":fully-specified\n:samples\n1\nlfemur 1 2 3 0.5 \"x\"\n");
    amc.validateASFScale(asf);
    // Drops whatever the steps above reported, so only the messages of the application are
    // compared.
    ZtGlobalStatus().clear();
    ZaMotion motion;
    // Called directly because this function takes the mapping as an argument, which lets the test
    // pass one that does not fit the skeleton.
    ZaApplyAMCByDOFOrder(motion, asf, nullptr, amc, mapping);
    EXPECT_EQ(messages(), (Messages{"The degrees of freedom in the AMC do not match the degrees of freedom in the ASF "
                                    "for bone 'lfemur'.",
                                    "No Y Rotation.",
                                    "W: Adding zero values for dofs of bone \"ltibia\". The AMC does not contain motion "
                                    "for this bone."}));
    EXPECT_EQ(motion.frameCount(), 0);
}

// The fixture skeleton's text with one replacement.
std::string fixtureText(const std::string& from = "", const std::string& to = "")
{
    // Called without arguments this gives the unchanged skeleton. The search text must match the
    // fixture file, because a replacement that finds nothing would leave a case testing the plain
    // skeleton.
    std::string text = readFile(fixture("body22.asf"));
    return from.empty() ? text : ZaAMCReplaceAll(text, from, to);
}

// A document may carry the skeleton its values were written for. The values on a line are then in
// that reference's order, and each has to reach the matching variable of the skeleton in use.
TEST_F(ZaAMCMotionTest, ReferenceSkeletonOrdersTheValues)
{
    struct Case
    {
        const char* label;
        std::string skeleton;
        std::string reference;
        // The values of the lfemur line, in the order of the reference and not of the skeleton.
        std::string lfemur;
        Messages expected;
        std::string frame;
    };
    // Dropping a channel from the skeleton moves later variables down: without ry, stiffness is
    // variable 9 and the frame has eleven values. When the reference lacks stiffness, the line has
    // no number for it and variable 10 stays 0. Swapping the attributes changes no variable, since
    // the label is a text kept in a tag.
    const Case cases[] = {
        {"reordered", fixtureText(), fixtureText("dof rx ry rz", "dof rz ry rx"), "30 20 10 0.5 \"left\"",
         {"W: The ASF dof order for \"lfemur\" does not match the Reference ASF."},
         // lfemur rz 7, ry 8, rx 9 hold 30, 20 and 10 degrees; stiffness 10.
         "1: 0 0 0 0 0 0 0.523599 0.349066 0.174533 0.5 0 0 {$$a_label \"left\"}"},
        {"a DOF the skeleton lacks", fixtureText("dof rx ry rz", "dof rx rz"), fixtureText(),
         "10 20 30 0.5 \"left\"", {"W: Ignoring extra AMC values specified for: lfemur"},
         // lfemur rz 7 and rx 8 hold 30 and 10 degrees, stiffness 9; ry's value is left out.
         "1: 0 0 0 0 0 0 0.523599 0.174533 0.5 0 0 {$$a_label \"left\"}"},
        {"an attribute the skeleton lacks", fixtureText("attr stiffness label", "attr label"), fixtureText(),
         "10 20 30 0.5 \"left\"", {"W: Ignoring extra AMC values specified for: lfemur"},
         "1: 0 0 0 0 0 0 0.523599 0.349066 0.174533 0 0 {$$a_label \"left\"}"},
        {"an attribute the reference lacks", fixtureText(), fixtureText("attr stiffness label", "attr label"),
         "10 20 30 \"left\"",
         {"W: The number of attributes (1) for \"lfemur\" in the Reference ASF does not match the original ASF (2)."},
         "1: 0 0 0 0 0 0 0.523599 0.349066 0.174533 0 0 0 {$$a_label \"left\"}"},
        {"attributes reordered", fixtureText("attr stiffness label", "attr label stiffness"), fixtureText(),
         "10 20 30 0.5 \"left\"",
         {"W: The attribute order for \"lfemur\" in the Reference ASF does not match the original ASF."},
         "1: 0 0 0 0 0 0 0.523599 0.349066 0.174533 0.5 0 0 {$$a_label \"left\"}"},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaASFDocument skeleton;
        readASF(skeleton, c.skeleton);
        // Held by unique_ptr because the document takes ownership of it below.
        std::unique_ptr<ZaASFDocument> reference(new ZaASFDocument);
        readASF(*reference, c.reference);
        ASSERT_EQ(messages(), Messages{}) << c.label;
        ZaAMCDocument amc;
        readAMC(amc, std::string(kHeader21) + ":fully-specified\n:samples\n1\nlfemur " + c.lfemur + "\n");
        // The reference has to be in place before setFromAMC, which uses it to order the values.
        // After the move the local pointer is empty.
        amc.referenceASF = std::move(reference);
        ZaMotion motion;
        motion.setFromAMC(&skeleton, amc, true);
        Messages got = messages();
        // The samples mention only lfemur, so the other bones bring warnings about zero values,
        // which are not the point here. remove_if moves the kept messages forward and erase cuts
        // off the rest.
        got.erase(std::remove_if(got.begin(), got.end(),
                                 [](const std::string& m) { return m.find("Adding zero values") != std::string::npos; }),
                  got.end());
        EXPECT_EQ(got, c.expected) << c.label;
        EXPECT_EQ(framesText(motion), std::vector<std::string>{c.frame}) << c.label;
    }
}

// Messages without the warnings about bones that the motion leaves out.
Messages withoutZeroValueWarnings()
{
    // The filter works on a local list and does not clear the global status, so callers do that
    // themselves between their blocks.
    Messages got = messages();
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](const std::string& m) { return m.find("Adding zero values") != std::string::npos; }),
              got.end());
    return got;
}

// Three ways in which a node name can miss the skeleton: an old root under its fixed name, names
// that match nothing, and a root known only through the reference skeleton.
TEST_F(ZaAMCMotionTest, NodesMatchedToTheFirstRoot)
{
    {
        // An AMC 1.x root named "root" on a skeleton whose root is named otherwise.
        ZaAMCDocument amc;
        // This text has no version line and names no length unit, yet 2.54 still has to become 1
        // on the skeleton's own root, hips.
        readAMC(amc, ":fully-specified\n:degrees\n1\nroot 2.54 0 0 0 0 0\n");
        ASSERT_EQ(messages(), Messages{});
        ZaMotion motion;
        motion.setFromAMC(&asf, amc, true);
        EXPECT_EQ(withoutZeroValueWarnings(),
                  Messages{"W: An AMC 1.x motion was loaded onto an ASF 2.x which does not contain a root named "
                           "\"root\".  The AMC root's data will instead be placed on the ASF root named \"hips\"."});
        ASSERT_EQ(motion.frameCount(), 1);
        EXPECT_EQ((*motion.frames[0])[0].value, 1.0f);
    }
    ZtGlobalStatus().clear();
    {
        // Nodes the skeleton lacks are listed.
        ZaAMCDocument amc;
        // The bad names are gathered into one warning, and hips is applied as usual.
        readAMC(amc, std::string(kHeader21) + ":fully-specified\n:samples\n1\nhips 1 0 0 0 0 0\ntail 1\nwing 2\n");
        ZaMotion motion;
        motion.setFromAMC(&asf, amc, true);
        EXPECT_EQ(withoutZeroValueWarnings(),
                  Messages{"W: The following skeleton nodes are specified in the amc but not in the asf.  The motion "
                           "for these skeleton nodes will be ignored: tail, wing."});
    }
    ZtGlobalStatus().clear();
    {
        // On a 1.x skeleton with a reference: a reference root drives the first root, a node
        // of neither skeleton is dropped silently.
        ZaASFDocument old(asf);
        // Changing the version on a copy is enough to make the skeleton count as 1.x, while its
        // root keeps the name hips.
        old.header.version = ZaASFVersion11;
        std::unique_ptr<ZaASFDocument> reference(new ZaASFDocument);
        // The renamed root is what links pelvis to hips: the skeleton has no pelvis, but the
        // reference has it as its root.
        readASF(*reference, fixtureText("hips", "pelvis"));
        ZaAMCDocument amc;
        readAMC(amc, std::string(kHeader21) + ":fully-specified\n:samples\n1\npelvis 2.54 0 0 0 0 0\nghost 1\n");
        amc.referenceASF = std::move(reference);
        ZaMotion motion;
        motion.setFromAMC(&old, amc, true);
        // The only message is about pelvis. The ghost node, unlike tail and wing above, is dropped
        // without one.
        EXPECT_EQ(withoutZeroValueWarnings(),
                  Messages{"W: An AMC 2.x motion was loaded onto an ASF 1.x.  The AMC node named \"pelvis\" was chosen "
                           "to match to the root node of the skeleton based on the AMC's Reference ASF."});
    }
}

// Channel names match whatever their case, as Rx, rX, RY and tZ show. Names that fit no channel,
// Sx and rw, are reported together and skipped.
TEST_F(ZaAMCMotionTest, ByChannelNamesAndAttributes)
{
    ZaAMCDocument amc;
    readAMC(amc, std::string(kHeader21) +
                     ":fully-specified-by-channel\n:samples\n"
                     "1\nhips Rx=40 Sx=1 rw=2 tZ=2.54\nlfemur stiffness=\"soft\"\n"
                     "2\nhips rX=0 RY=90\nlfemur stiffness=0.25 label=\"x\"\n");
    // Applied without the preparation step, which addresses values by position.
    ZaMotion motion;
    ZaApplyAMC(motion, asf, nullptr, amc, true);
    EXPECT_EQ(messages(), (Messages{"W: AMC float attributes with incorect type set to 0: stiffness",
                             "W: Ignoring unexpected AMC attribute names: Sx rw",
                             "W: Generated missing AMC attribute values for: lfemur"}));
    // tZ=2.54 gives 1 in variable 3, and frame 2 still has it because its sample names no tz.
    // Rx=40 gives 0.698132 in variable 6 until rX=0 resets it, and RY=90 gives 1.5708 in variable
    // 5. The text "soft" counts as 0 for stiffness, and the label missing from sample 1 leaves a
    // tag with "unknown".
    EXPECT_EQ(framesText(motion), (std::vector<std::string>{
                                      "1: 0 0 1 0 0 0.698132 0 0 0 0 0 0 {$$a_body2.label \"unknown\"}",
                                      "2: 0 0 1 0 1.5708 0 0 0 0 0.25 0 0 {$$a_label \"x\"}",
                                  }));
}

TEST_F(ZaAMCMotionTest, TimecodesAndTagsOfTheSamples)
{
    ZaAMCDocument amc;
    // Each sample line has one timecode per entry of the specification, in the same order: master,
    // then cam. Samples 1 and 2 share a master timecode and differ only in the fraction after it,
    // 0.25 and 0.75.
    readAMC(amc, std::string(kHeader21) +
                     ":timecode-specification\n  master 30\n  cam 30\n:fully-specified\n:samples\n"
                     "1 10:00:00:00.2500 01:00:00:00\n:meta take 4\nhips 0 0 0 0 0 0\n"
                     "2 10:00:00:00.7500 01:00:00:00\nhips 0 0 0 0 0 0\n"
                     "3 10:00:00:01 01:00:00:00\nhips 0 0 0 0 0 0\n");
    ASSERT_EQ(messages(), Messages{});
    // Added by hand to the document, to show that tags with the "$$" prefix are not copied to the
    // frame, while "take" from the :meta line is.
    ZaSetTagInOwnedList(amc.samples[0].tags, ZtStr("$$private"), ZtStr("1"));
    ZaMotion motion;
    motion.setFromAMC(&asf, amc, true);
    ASSERT_EQ(motion.frameCount(), 3);
    const ZaFrame& first = *motion.frames[0];
    EXPECT_EQ(first.masterFraction, 0.25f);
    EXPECT_EQ(std::string(first.tags->findTag(ZtStr("take")).chars()), "4");
    EXPECT_FALSE(first.tags->hasTag(ZtStr("$$private")));
    EXPECT_EQ(motion.frames[1]->masterFraction, 0.75f);
    EXPECT_TRUE(first.hasTimecode(ZtStr("cam")));
}

// Streams are added after those the animation already has, one for each entry of the
// specification, with rates that are not supported replaced and reported.
TEST_F(ZaAMCMotionTest, TimecodeStreams)
{
    ZaAMCDocument amc;
    readAMC(amc, std::string(kHeader21) +
                     ":timecode-specification\n  s30 30 hips\n  s31 31\n  d30 30df\n:fully-specified\n"
                     ":samples\n1 00:00:00:00 00:00:00:00.5000 00:00:00;00\nhips 0 0 0 0 0 0\n");
    ASSERT_EQ(messages(), Messages{});
    // Built in code with the drop-frame flag set on purpose, so that ignoring it without a rate is
    // visible in the result.
    ZaAMCTimecodeSpec none;   // no rate: rate 0, drop frame unset, whatever the flag says
    none.name = "none";
    none.dropFrameUnknown = false;
    none.dropFrame = true;
    amc.timecodeSpecs.push_back(none);
    ZtArray<ZtTimecodeStream> streams;
    streams.setSize(1);
    streams[0].name = "s31";   // from the animation description
    ZaAddAMCTimecodeStreams(streams, amc);
    // One stream was there and four entries are added. The name s31 appears twice, because the
    // existing stream is neither replaced nor merged.
    ASSERT_EQ(streams.count(), 5);
    struct Expected
    {
        const char* name;
        float rate;
        int dropFrame;
        int subframes;
    };
    // The first row is the animation's own stream, unchanged. Of the added ones, 30 stays as it
    // is, 31 becomes 47.952, and 30df becomes 29.97 with drop frame 1. The entry without a rate
    // gets 0 and an unset drop frame, -1, although its flag was true.
    const Expected expected[] = {
        {"s31", 0.0f, -1, 1}, {"s30", 30.0f, 0, 0}, {"s31", 47.952f, 0, 0}, {"d30", 29.97f, 1, 0}, {"none", 0.0f, -1, 0},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::string(streams[i].name.chars()), expected[i].name) << i;
        EXPECT_NEAR(streams[i].rate, expected[i].rate, 0.001f) << i;
        EXPECT_EQ(streams[i].dropFrame, expected[i].dropFrame) << i;
        EXPECT_EQ(streams[i].auxFlag2, expected[i].subframes) << i;
    }
    ASSERT_EQ(streams[1].bodies.count(), 1);
    EXPECT_EQ(std::string(streams[1].bodies[0].chars()), "hips");
    // Only the two replaced rates are reported, and d30 is listed before s31 although it comes
    // later in the specification.
    EXPECT_EQ(messages(), (Messages{
                              "W: An unsupported timecode rate of 30.000df was specified for \"d30\", using a timecode "
                              "rate of 29.970df instead.",
                              "W: An unsupported timecode rate of 31.000 was specified for \"s31\", using a timecode "
                              "rate of 47.952 instead.",
                          }));
}

// A document read only to be applied keeps no more values per node line than a skeleton
// node takes (the reference's included) and gives the frames and messages of one that keeps
// them all.
TEST_F(ZaAMCMotionTest, ValuesNoSkeletonNodeTakesAreNotKept)
{
    const std::string order = std::string(kHeader21) + ":fully-specified\n";
    // The reference's lfemur takes eight channels, more than any node of the skeleton.
    const std::string reference = ":asf-reference-begin\n" +
                                  fixtureText("attr stiffness label", "attr a b c stiffness label") +
                                  ":asf-reference-end\n";
    struct Case
    {
        const char* label;
        std::string amc;
        size_t kept;   // values a node line keeps at most
    };
    // The limit is the largest node: hips with six channels, or the reference's lfemur with eight.
    // In the first case hips gives eleven values and keeps six, while the three of ltibia all
    // stay. In the second, "nan" is the eighth value, past the limit, and must still be reported
    // as it is without one.
    const Case cases[] = {
        {"long and short lines",
         order + ":samples\n1\nhips 2.54 0 0 90 0 0 7 8 9 10 11\nlfemur 10 20 30 0.5 \"left\" 1 2 3 4 5 6 7\n"
                 "ltibia 45 1.2 3\ntail 1 2 3 4 5 6 7 8 9\n2\nhips 5.08 0 0\nlfemur 1 2 3 0.75 \"right\" x y\n"
                 "ltibia 1 2\ntail 1\n",
         6},
        {"a bad value past the kept ones", order + ":samples\n1\nhips 1 2 3 4 5 6 7 nan\n", 6},
        {"the reference takes more", order + reference + ":samples\n1\nlfemur 10 20 30 1 2 3 0.5 \"left\" 9 9\n", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZaAMCDocument amc[2];
        Messages reports[2];
        std::vector<std::string> frames[2];
        // The first pass keeps all values and serves as the standard for the second, which limits
        // them.
        for (int capped = 0; capped < 2; ++capped) {
            ZtGlobalStatus().clear();
            // The limit has to be set before the read, because it decides which values are stored
            // while reading.
            if (capped)
                amc[capped].keepOnlyValuesFor(&asf);
            readAMC(amc[capped], c.amc);
            ZaMotion motion;
            // A document that failed to read is not applied, so both passes then compare an empty
            // list of frames.
            if (!ZtLastStatusIsError())
                motion.setFromAMC(&asf, amc[capped], true);
            reports[capped] = messages();
            frames[capped] = framesText(motion);
        }
        EXPECT_EQ(reports[1], reports[0]);
        EXPECT_EQ(frames[1], frames[0]);
        // The loops below index both documents with the counts of the full one, so any difference
        // has to stop the test first.
        ASSERT_EQ(amc[1].samples.count(), amc[0].samples.count());
        for (int s = 0; s < amc[0].samples.count(); ++s) {
            ASSERT_EQ(amc[1].samples[s].dofGroups.count(), amc[0].samples[s].dofGroups.count());
            for (int g = 0; g < amc[0].samples[s].dofGroups.count(); ++g) {
                const ZaAMCDOFGroup& full = amc[0].samples[s].dofGroups[g];
                const ZaAMCDOFGroup& kept = amc[1].samples[s].dofGroups[g];
                // The count still tells how many values the line had, even when fewer are stored.
                // That lets warnings about extra values come out the same in both passes.
                EXPECT_EQ(kept.valueCount(), full.valueCount());
                // A line shorter than the limit keeps everything: three values stay three, while
                // nine are cut to six.
                EXPECT_EQ(kept.values.size(), std::min(full.values.size(), c.kept));
            }
        }
    }
}

TEST_F(ZaAMCMotionTest, NoSkeletonOrNoSamples)
{
    ZaAMCDocument amc;
    ZaMotion motion;
    // Without a skeleton there is nothing to apply the values to, and this is reported as a
    // message.
    motion.setFromAMC(nullptr, amc, true);
    EXPECT_EQ(messages(), Messages{"Animation contains an amc but no asf."});
    ZtGlobalStatus().clear();
    // The document now has a rate but still no samples. The motion stays empty and must not take
    // over the rate, since a frame rate needs frames.
    amc.samplesPerSecond = 30.0f;
    motion.setFromAMC(&asf, amc, true);
    EXPECT_EQ(motion.frameCount(), 0);
    float rate = 0.0f;
    EXPECT_FALSE(motion.getFrameRate(rate));
}

}  // namespace
