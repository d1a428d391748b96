// The export of a motion into a motion-capture document: values back in the file's units,
// attributes from variables and tags, timecode entries and samples, the errors
// that stop it, and a motion that survives export, writing, reading and applying.
#include "ZaAMCExport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaAMCMotion.h"
#include "ZaASFDocument.h"
#include "ZaMapping.h"
#include "ZaMotion.h"
#include "ZaTagList.h"
#include "ZtTimecodeStream.h"

namespace {

// A group's values as "name=value" (a text quoted, unknown "?"), blank separated.
std::string groupText(const ZaAMCDOFGroup& g)
{
    // Numbers print with the stream's default six significant digits, so a text match alone would
    // not show a small conversion error; exact checks read the number field directly.
    std::ostringstream out;
    out << g.nameText() << ":";
    for (const ZaAMCChannelValue& v : g.values) {
        // A value without a channel name prints bare, which is how the 1.2 of ltibia and every
        // value under an older header appear in the expected texts.
        out << " " << (v.channel.isSet() ? v.channel.text() + "=" : std::string());
        if (v.unknown)
            out << "?";
        else if (v.type == ZaAMCChannelValue::Quoted || v.type == ZaAMCChannelValue::Word)
            out << '"' << (v.text().isNull() ? "" : v.text().chars()) << '"';
        else
            out << v.number;
    }
    return out.str();
}

// Gives one string per sample, the sample number followed by its groups, so a whole document
// compares in one EXPECT and a failure shows all of it.
std::vector<std::string> samplesText(const ZaAMCDocument& amc)
{
    std::vector<std::string> out;
    for (int i = 0; i < amc.samples.count(); ++i) {
        std::string line = std::to_string(amc.samples[i].number);
        for (int g = 0; g < amc.samples[i].dofGroups.count(); ++g)
            line += " | " + groupText(amc.samples[i].dofGroups[g]);
        out.push_back(line);
    }
    return out;
}

// Each test starts from walk_order.amc applied to body22.asf, giving two frames, with a mapping
// made from the same skeleton. The tests may change these members freely, since gtest builds a new
// fixture object for each one.
class ZaAMCExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The status is global, so messages left by an earlier test would otherwise turn up in
        // this one.
        ZtGlobalStatus().clear();
        // The skeleton comes first, because both the motion and the mapping are built from it.
        asf.readFile(fixture("body22.asf").c_str());
        motion.readAMCFile(fixture("walk_order.amc").c_str(), &asf, &header, &streams, 0.0f);
        ZtGlobalStatus().clear();   // the warning about the sample that leaves ltibia out
        // The tests index frames 0 and 1. A fatal failure here makes gtest skip the test body.
        ASSERT_EQ(motion.frameCount(), 2);
        // Body ids follow the skeleton: id 2 is lfemur, which the error cases below rely on.
        mapping.addASFBodyMaps(asf, true);
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // Runs both steps into out; the messages they left.
    Messages exportInto(ZaAMCDocument& out)
    {
        // The header and the streams are those filled in when the motion was read, so sample rate
        // and timecodes come from the original file.
        ZaAMCExportJob job(out, asf, header, streams, mapping, motion, ZtGlobalStatus());
        job.writeHeader();
        EXPECT_TRUE(job.done);
        // The header step has to run first. The check on done does not stop the helper, so the
        // messages are still collected if it fails.
        job.writeSamples();
        // The messages are taken before the status is cleared, so the caller can compare them and
        // its next step starts with none.
        Messages m = messages();
        ZtGlobalStatus().clear();
        return m;
    }

    ZaASFDocument asf;
    ZaAMCHeader header;
    ZtArray<ZtTimecodeStream> streams;
    ZaMotion motion;
    ZaMapping mapping;
};

// The frames hold converted values, and the export has to undo this: 1 becomes 2.54 cm and
// 1.5707964 radians become 90 degrees. A scale is held as its difference from 1, so 0.2 is written
// as 1.2. The second sample has ltibia too, though the file it was read from leaves it out there.
TEST_F(ZaAMCExportTest, ValuesGoBackToTheFileUnits)
{
    ZaAMCDocument out;
    EXPECT_EQ(exportInto(out), Messages{});
    EXPECT_EQ(samplesText(out),
              (std::vector<std::string>{
                  "1 | hips: tx=2.54 ty=0 tz=0 rx=90 ry=0 rz=0 | lfemur: rx=10 ry=20 rz=30 stiffness=0.5 label=\"left\""
                  " | ltibia: rx=45 1.2",
                  "2 | hips: tx=5.08 ty=0 tz=0 rx=0 ry=0 rz=0 | lfemur: rx=10 ry=20 rz=30 stiffness=0.75 "
                  "label=\"right\" | ltibia: rx=45 1.2",
              }));
    EXPECT_EQ(out.samples[0].dofGroups[0].values[3].number, 90.0);   // from 1.5707964 radians
    // 0.2 plus 1 is not exact in binary, so this value is compared as a float with tolerance.
    EXPECT_FLOAT_EQ(static_cast<float>(out.samples[0].dofGroups[2].values[1].number), 1.2f);
    EXPECT_EQ(out.samplesPerSecond, 30.0f);
    ASSERT_EQ(out.timecodeSpecs.size(), 1u);
    ASSERT_EQ(out.samples[0].timecodes.count(), 1);
    EXPECT_FALSE(out.samples[0].timecodes[0]->unset);
}

// The label makes the whole round trip as well: a frame tag becomes an attribute on export and a
// tag again when the text is applied. Messages are checked after each stage, so a failure points
// to the stage that caused it.
TEST_F(ZaAMCExportTest, ExportWriteReadApplyKeepsTheMotion)
{
    ZaAMCDocument out;
    ASSERT_EQ(exportInto(out), Messages{});
    std::ostringstream text;
    out.write(text, ZtGlobalStatus());
    ASSERT_EQ(messages(), Messages{});

    ZaAMCDocument back;
    std::istringstream in(text.str());
    // The base path names no real directory, so the written text has to be readable without it.
    back.read(in, ZtStr("/nonexistent-base"));
    ASSERT_EQ(messages(), Messages{}) << text.str();
    ZaMotion again;
    again.setFromAMC(&asf, back, true);
    EXPECT_EQ(messages(), Messages{});
    ASSERT_EQ(again.frameCount(), motion.frameCount());
    for (int f = 0; f < motion.frameCount(); ++f) {
        const ZaFrame& a = *motion.frames[f];
        const ZaFrame& b = *again.frames[f];
        EXPECT_EQ(a.id, b.id);
        // The loop below indexes both frames with the first one's count, so a difference has to
        // stop the test here.
        ASSERT_EQ(a.count(), b.count());
        // Unit conversion and the trip through text round the values, hence the tolerance. The
        // failure message uses i + 1 because variable ids start at 1.
        for (int i = 0; i < a.count(); ++i)
            EXPECT_NEAR(a[i].value, b[i].value, 1e-5f) << "frame " << a.id << " variable " << i + 1;
        EXPECT_EQ(a.masterTimecode, b.masterTimecode);
        EXPECT_EQ(std::string(ZaTagsToString(a.tags, false).chars()), ZaTagsToString(b.tags, false).chars());
    }
}

TEST_F(ZaAMCExportTest, TagsGiveTheAttributesWithoutVariables)
{
    // A missing tag gives an unknown value; sample tags are copied, "$$" ones are not.
    ZaSetTagInOwnedList(motion.frames[0]->tags, ZtStr("$$a_label"), ZtStr());
    // This name lacks the "$$" prefix, so it is the one tag expected on the exported sample.
    ZaSetTagInOwnedList(motion.frames[0]->tags, ZtStr("take"), ZtStr("4"));
    ZaAMCDocument out;
    EXPECT_EQ(exportInto(out), Messages{});
    // The label was "left" before the tag was emptied. The numeric attribute comes from a variable
    // and does not change.
    EXPECT_EQ(groupText(out.samples[0].dofGroups[1]), "lfemur: rx=10 ry=20 rz=30 stiffness=0.5 label=?");
    ASSERT_TRUE(out.samples[0].tags);
    EXPECT_EQ(std::string(ZaTagsToString(out.samples[0].tags, false).chars()), "take \"4\"");
}

// Each case spoils one thing, then expects the exact messages and a document without samples or
// node names, so a failed export leaves no half-filled result.
TEST_F(ZaAMCExportTest, ErrorsStopTheExport)
{
    struct Case
    {
        const char* label;
        // A plain function pointer is enough, because the lambdas capture nothing and work only on
        // the copies passed to them.
        void (*spoil)(ZaMapping&, ZaMotion&);
        Messages expected;
    };
    // Three cases damage body 2, lfemur: its map is removed, its Y rotation gets variable id 0,
    // which counts as having none, or its attribute list is emptied. The last cuts the motion to
    // five variables while hips uses a sixth, for rx.
    const Case cases[] = {
        {"no body map", [](ZaMapping& m, ZaMotion&) { m.removeBodyMap(2); },
         {"The number of channels in the AMC does not match the number of channels in the ASF for bone 'lfemur'.",
          "No mapping for body id 2."}},
        {"a locked rotation",
         [](ZaMapping& m, ZaMotion&) { m.bodyMap(2)->ryTransform()->setSysVarId(0); },
         {"The degrees of freedom in the mapping do not match the degrees of freedom in the ASF for 'lfemur'.",
          "No \"Y Rotation\" transform exists."}},
        {"no numeric attribute",
         [](ZaMapping& m, ZaMotion&) { m.bodyMap(2)->attributes.resize(0); },
         {"The float attributes in the mapping does not match the float attributes in the ASF for 'lfemur'.",
          "No \"stiffness\" float attribute exists."}},
        {"a variable beyond the frame", [](ZaMapping&, ZaMotion& motion) { motion.setNumSysVars(5); },
         {"The dofs for skeleton node \"hips\" specifies a system variable id (6) that is not in the motion.  The "
          "last system variable id of the motion is 5."}},
    };
    for (const Case& c : cases) {
        // Copies keep the damage of one case out of the next.
        ZaMapping m(mapping);
        ZaMotion spoiled(motion);
        c.spoil(m, spoiled);
        ZaAMCDocument out;
        // The job is built here and not through exportInto, which expects done to be true after
        // the header step.
        ZaAMCExportJob job(out, asf, header, streams, m, spoiled, ZtGlobalStatus());
        job.writeHeader();
        // The second step is called whatever the first one reported, and must add neither samples
        // nor further messages.
        job.writeSamples();
        EXPECT_EQ(messages(), c.expected) << c.label;
        EXPECT_EQ(out.samples.count(), 0) << c.label;
        EXPECT_EQ(out.nodeNames.count(), 0) << c.label;
        ZtGlobalStatus().clear();
    }
}

TEST_F(ZaAMCExportTest, AnOlderHeaderNamesTheFirstRootRoot)
{
    // With version 1.1 the first root, hips, is written as "root", and its values lose their
    // channel names but keep their order and units.
    header.version = 1.1f;
    ZaAMCDocument out;
    EXPECT_EQ(exportInto(out), Messages{});
    ASSERT_EQ(out.nodeNames.count(), 3);
    EXPECT_EQ(out.nodeNames.names[0].text(), "root");
    EXPECT_EQ(groupText(out.samples[0].dofGroups[0]), "root: 2.54 0 0 90 0 0");
}

TEST_F(ZaAMCExportTest, TimecodeEntriesFollowTheStreamsInUse)
{
    ZaAMCHeader h;
    // No stream or frame knows this entry, so the sync has to drop it from the header.
    ZaAMCTimecodeSpec stale;
    stale.name = "stale";
    h.timecodeSpecs.push_back(stale);
    ZtArray<ZtTimecodeStream> s;
    s.setSize(3);
    s[0].name = "master";
    s[0].rate = 30.0f;
    s[0].dropFrame = 0;
    // The drop-frame flag of this stream is left unset, and the entry must then mark it as
    // unknown.
    s[1].name = "cam";
    s[1].rate = 24.0f;
    s[1].bodies.append(ZtStr("hips"));
    s[2].name = "unused";
    for (int i = 0; i < motion.frameCount(); ++i) {
        // This takes the master stream out of use although it has a name and a rate. Only "cam"
        // has timecodes in the frames, so one entry remains.
        motion.frames[i]->noMasterTimecode = true;
        motion.frames[i]->setTimecode(ZtStr("cam"), 0, -1.0f);
    }
    ZaSyncAMCTimecodeSpecs(h, s, motion);
    ASSERT_EQ(h.timecodeSpecs.size(), 1u);
    const ZaAMCTimecodeSpec& cam = h.timecodeSpecs[0];
    EXPECT_EQ(std::string(cam.name.chars()), "cam");
    EXPECT_FALSE(cam.rateUnknown);
    EXPECT_EQ(cam.rate, 24.0f);
    EXPECT_TRUE(cam.dropFrameUnknown);
    ASSERT_EQ(cam.bodies.size(), 1u);
}

}  // namespace
