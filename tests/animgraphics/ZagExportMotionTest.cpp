/*
 * Exports motions of loaded animations and checks both the file written and the messages left in
 * the global status. The Animation fixture keeps the description, the animation and its source
 * data side by side, since an export draws on all three; many tests load valid files and then
 * change one of these before exporting. A refusal is judged by its exact message and by the
 * absence of a file, a success by the text written or by reading the file back. The status is
 * shared by everything, so it is cleared before an export whose messages are compared.
 */
#include "ZagExportMotion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaBVHDocument.h"
#include "ZaCamera.h"
#include "ZaFixedVarMapping.h"
#include "ZaHTRDocument.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZtStatus.h"

namespace {

std::string setupFixture(const char* name)
{
    return fixture((std::string("setup/") + name).c_str());
}

ZtPath pathOf(const std::string& p)
{
    return ZtPath(ZtStr(p.c_str()));
}

struct Animation
{
    explicit Animation(const ZaAnimData& description) : d(description)
    {
        ZtGlobalStatus().clear();
        // Fills source as well as the animation; the exports later take headers, documents and
        // timecode streams from it.
        ok = anim.setUp(d, source);
        EXPECT_TRUE(ok);
        EXPECT_FALSE(ZtLastStatusIsError());
        ZtGlobalStatus().clear();
    }
    ~Animation()
    {
        // The animation is torn down before the source data it was set up with is cleared.
        anim.tearDown();
        source.clear();
    }
    // Exports the animation's motion (or the given one) to path; the messages, newest first.
    std::vector<std::string> exportTo(const std::string& path, const ZaMotion* motion = nullptr)
    {
        ZtGlobalStatus().clear();
        ZaAMCFrameRange range;
        // The range is marked as known at both ends; an AMC export then writes it as ":frame-range
        // 1.0000 2.0000 30.0000".
        range.startUnknown = false;
        range.start = 1;
        range.endUnknown = false;
        range.end = 2;
        range.framesPerSecond = 30;
        // A motion has to be passed in when the description names none, because the animation then
        // has no motion of its own to fall back on.
        ZagExportMotion(motion ? *motion : *anim.motion(), ZtStr(path.c_str()), anim, d, source, range,
                        ZtStr("exported"));
        return taggedMessageTexts();
    }
    ZaAnimData d;
    ZagAnim anim;
    ZaAnimSourceData source;
    bool ok = false;
};

// With a null amc the animation gets its skeleton but neither a motion nor an AMC header.
ZaAnimData asfDescription(const char* asf, const char* amc)
{
    ZaAnimData d;
    d.kind = ZaAnimData::KindASF;
    d.asf = pathOf(setupFixture(asf));
    if (amc)
        d.amc = pathOf(setupFixture(amc));
    return d;
}

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

class ZagExportMotionTest : public ::testing::Test
{
protected:
    // Tests here raise errors on purpose, and the status would otherwise carry them into the next
    // test.
    void TearDown() override { ZtGlobalStatus().clear(); }
    ScratchDir dir{"export"};
};

}  // namespace

TEST_F(ZagExportMotionTest, RefusalsWriteNothing)
{
    {
        Animation a(asfDescription("walker.asf", nullptr));
        ZaMotion motion(3, 2);
        ZtGlobalStatus().clear();
        ZaAMCFrameRange range;
        // There is a skeleton and a motion, so the absent AMC header is the one reason left to
        // refuse.
        ZagExportMotion(motion, ZtStr(dir.at("a.amc").c_str()), a.anim, a.d, a.source, range, ZtStr());
        EXPECT_EQ((std::vector<std::string>{"E: Missing AMC header\n"}), taggedMessageTexts());
        EXPECT_FALSE(exists(dir.at("a.amc")));
    }
    {
        Animation a(asfDescription("walker.asf", "walk.amc"));
        delete a.source.asfDocument;
        // Nulled after the delete, so that the export finds the document missing and the fixture's
        // cleanup does not meet a dangling pointer.
        a.source.asfDocument = nullptr;
        const std::string path = dir.at("b.amc");
        EXPECT_EQ((std::vector<std::string>{"E: Unable to export \"" + path
                                            + "\": the animation has no ASF skeleton."}),
                  a.exportTo(path));
        EXPECT_FALSE(exists(path));
    }
    {
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        d.model = pathOf("[camera]");
        Animation a(d);
        // Changed only after loading, since setup has to succeed with a kind it knows. The fixture
        // holds its own copy of the description, so d is unaffected.
        a.d.kind = 9;
        ZaMotion motion(3, 2);
        const std::string path = dir.at("c.mot");
        EXPECT_EQ((std::vector<std::string>{"E: Unable to export \"" + path
                                            + "\": animation kind 9 has no motion file format."}),
                  a.exportTo(path, &motion));
        EXPECT_FALSE(exists(path));
    }
}

TEST_F(ZagExportMotionTest, SkeletonFormatsWithoutTheirPartsAreRefused)
{
    ZaMotion motion(3, 2);
    ZaAMCFrameRange range;
    for (int kind : {ZaAnimData::KindASF, ZaAnimData::KindHTR, ZaAnimData::KindBVH}) {
        SCOPED_TRACE(kind);
        ZagAnim empty;
        ZaAnimData d;
        d.kind = kind;
        ZaAnimSourceData source;
        // With an AMC header and an ASF document present, the ASF case lacks only its model and
        // mapping. The HTR case is given no HTR header, yet the same message is expected, so the
        // model and mapping are checked before that header.
        source.amcHeader = new ZaAMCHeader;
        source.asfDocument = new ZaASFDocument;
        const std::string path = dir.at("out");
        ZtGlobalStatus().clear();
        ZagExportMotion(motion, ZtStr(path.c_str()), empty, d, source, range, ZtStr());
        EXPECT_EQ((std::vector<std::string>{"E: Unable to export \"" + path
                                            + "\": the animation has no model or no mapping."}),
                  taggedMessageTexts());
        EXPECT_FALSE(exists(path));
        // No Animation fixture is used here, so each pass has to clear its own source data.
        source.clear();
    }
    ZaAnimData d;
    d.kind = ZaAnimData::KindHTR;
    d.htr = pathOf(setupFixture("walk.htr"));
    Animation a(d);
    delete a.source.htrHeader;
    // This time model and mapping are loaded, so the export gets as far as the header check.
    a.source.htrHeader = nullptr;
    const std::string path = dir.at("no_header.htr");
    EXPECT_EQ((std::vector<std::string>{"E: Unable to export \"" + path + "\": the animation has no HTR header."}),
              a.exportTo(path));
    EXPECT_FALSE(exists(path));
}

TEST_F(ZagExportMotionTest, NoOwnMotionFileAfterAnEarlierError)
{
    ZaAnimData d;
    d.kind = ZaAnimData::KindOwnFiles;
    d.model = pathOf("[camera]");
    d.mapping = pathOf("[camera]");
    Animation a(d);
    ZaMotion motion;
    // The description names no motion, so one of three frames, 1 to 3, is made by hand.
    ZaMakeCameraMotion(motion, 1, 3);
    // Puts an error at the head of the status. The save refuses to run on top of it and adds its
    // own message, which is why two are expected, the older one last.
    ZtError("An earlier failure.");
    ZaAMCFrameRange range;
    const std::string path = dir.at("cam.zsv");
    ZagExportMotion(motion, ZtStr(path.c_str()), a.anim, a.d, a.source, range, ZtStr());
    // The motion save refuses it with its own message.
    EXPECT_EQ((std::vector<std::string>{"E: Unable to save file \"" + path + "\".", "E: An earlier failure."}),
              taggedMessageTexts());
    EXPECT_FALSE(exists(path));

    // Once the chain is clean the same export writes the file.
    ZtGlobalStatus().clear();
    ZagExportMotion(motion, ZtStr(path.c_str()), a.anim, a.d, a.source, range, ZtStr());
    EXPECT_EQ(std::vector<std::string>{}, taggedMessageTexts());
    // Reading the file back shows all three frames and the 13 variables of a camera motion.
    ZaMotion back;
    EXPECT_TRUE(back.load(path.c_str()));
    EXPECT_EQ(3, back.frameCount());
    EXPECT_EQ(13, back.numSysVars);
}

TEST_F(ZagExportMotionTest, AMCHeaderAsfPathByVersion)
{
    const std::string described = dir.at("described.asf");
    {
        Animation a(asfDescription("walker.asf", "walk.amc"));
        // Redirected after loading, so the path in the output shows its origin: here the header
        // takes it from the description, whereas the second block's header keeps the path it was
        // loaded with.
        a.d.asf = pathOf(described);
        const std::string path = dir.at("v21.amc");
        EXPECT_TRUE(a.exportTo(path).empty());
        const std::string text = readFile(path);
        EXPECT_NE(std::string::npos, text.find(":asf " + described)) << text;
        EXPECT_NE(std::string::npos, text.find(":frame-range 1.0000 2.0000 30.0000")) << text;
        // The second frame's line carries its timecode with the fraction written to four digits.
        EXPECT_NE(std::string::npos, text.find("\n2 10:00:00:00.7500\n")) << text;
    }
    {
        Animation a(asfDescription("leg11.asf", "walk11.amc"));
        a.d.asf = pathOf(dir.at("elsewhere.asf"));
        const std::string path = dir.at("v11.amc");
        EXPECT_TRUE(a.exportTo(path).empty());
        const std::string text = readFile(path);
        // Both halves are needed: the new path must be absent and the skeleton name from the
        // loaded file still present.
        EXPECT_EQ(std::string::npos, text.find("elsewhere.asf")) << text;
        EXPECT_NE(std::string::npos, text.find("leg11.asf")) << text;
    }
}

TEST_F(ZagExportMotionTest, SkeletonOfVersion22GivesHeaderVersion22)
{
    const std::string amc = dir.at("walk22.amc");
    std::string text = readFile(setupFixture("walk.amc"));
    // 15 is the length of ":asf walker.asf". The copy lies in the scratch directory, where the
    // bare name would not lead to the fixture, so the fixture's path is put in its place.
    text.replace(text.find(":asf walker.asf"), 15, ":asf " + setupFixture("walker22.asf"));
    writeFile(amc, text);
    ZaAnimData d;
    d.kind = ZaAnimData::KindASF;
    d.asf = pathOf(setupFixture("walker22.asf"));
    d.amc = pathOf(amc);
    Animation a(d);
    ASSERT_NE(nullptr, a.source.amcHeader);
    const std::string path = dir.at("out22.amc");
    EXPECT_TRUE(a.exportTo(path).empty());
    // Position 0 means the file starts with this text: the leading comment line survives the
    // export, and the version after it is that of the skeleton.
    EXPECT_EQ(0u, readFile(path).find("# A walk on the reference skeleton beside this file\n:version 2.2")) << readFile(path);
}

TEST_F(ZagExportMotionTest, UnusedTimecodeStreamsLoseOnlyTheirFractions)
{
    for (bool used : {true, false}) {
        SCOPED_TRACE(used);
        Animation a(asfDescription("walker.asf", "walk.amc"));
        ASSERT_EQ(1, a.source.timecodeStreams.count());
        EXPECT_TRUE(a.source.timecodeStreams[0].auxFlag2);
        // Loading sets the flag, as checked above; overriding it lets the same file be exported
        // with the stream used and unused.
        a.source.timecodeStreams[0].auxFlag2 = used;
        const std::string path = dir.at(used ? "used.amc" : "unused.amc");
        EXPECT_TRUE(a.exportTo(path).empty());
        const std::string text = readFile(path);
        EXPECT_NE(std::string::npos, text.find("1 10:00:00:00")) << text;
        // The whole timecode is expected in both passes, but the .25 fraction only when the stream
        // is used.
        EXPECT_EQ(used, text.find("10:00:00:00.25") != std::string::npos) << text;
    }
}

TEST_F(ZagExportMotionTest, HTRFrameCountFollowsTheMotion)
{
    ZaAnimData d;
    d.kind = ZaAnimData::KindHTR;
    d.htr = pathOf(setupFixture("walk.htr"));
    Animation a(d);
    // A copy, so that deleting frame 3 leaves the animation's own motion whole.
    ZaMotion shorter(*a.anim.motion());
    shorter.deleteFrame(3, false);
    const std::string path = dir.at("out.htr");
    EXPECT_TRUE(a.exportTo(path, &shorter).empty());
    ZaHTRDocument back;
    back.readFile(path.c_str());
    EXPECT_FALSE(ZtLastStatusIsError());
    // Two frames remain of three, and the header written must say 2, not the 3 of the loaded
    // header.
    EXPECT_EQ(2, back.header.numFrames);
    EXPECT_EQ(4, back.hierarchy.count());
    // The export must therefore not adjust the count in the source header itself.
    EXPECT_EQ(3, a.source.htrHeader->numFrames);   // the source keeps its own
}

namespace {

// Collects names depth first, parent before children, so equal lists mean the same joints in the
// same order.
void jointNames(const ZaBVHJoint& j, std::vector<std::string>& out)
{
    out.push_back(j.name.chars());
    for (int i = 0; i < j.children.count(); ++i)
        jointNames(j.children[i], out);
}

std::vector<std::string> jointNames(const ZaBVHDocument& bvh)
{
    std::vector<std::string> out;
    for (int i = 0; i < bvh.roots.count(); ++i)
        jointNames(bvh.roots[i], out);
    return out;
}

}  // namespace

TEST_F(ZagExportMotionTest, RealBVHFileReadsBack)
{
    const std::vector<std::string> files = testModelFilesEndingIn({"/01_01.bvh"});
    // An assertion rather than an expectation, because files[0] below needs a non-empty list.
    ASSERT_FALSE(files.empty()) << "assimp-testmodels is not installed (scripts/setup.sh installs it)";
    ZaAnimData d;
    d.kind = ZaAnimData::KindBVH;
    d.bvh = pathOf(files[0]);
    Animation a(d);
    const std::string path = dir.at("01_01.bvh");
    EXPECT_TRUE(a.exportTo(path).empty());
    // The original is read again on its own, so the comparison does not depend on what the
    // animation made of it.
    ZaBVHDocument original, back;
    original.readFile(files[0].c_str());
    back.readFile(path.c_str());
    EXPECT_FALSE(ZtLastStatusIsError());
    // The fixed count keeps the next comparison from passing on two empty documents.
    EXPECT_EQ(2752, back.frames.count());
    EXPECT_EQ(original.frames.count(), back.frames.count());
    EXPECT_NEAR(original.frameTime, back.frameTime, 1e-6);   // written with six decimals
    EXPECT_EQ(jointNames(original), jointNames(back));
}
