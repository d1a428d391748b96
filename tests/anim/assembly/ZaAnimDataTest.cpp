/*
 * Checks an animation description on its own: its defaults, client calls, reading, copying, mixing
 * of kinds, skin scaling, timecode streams, equality and file checks. A test builds a description,
 * changes it through setters, parsed text or direct field writes, and then compares its state, the
 * calls a recording client logged, or the messages left in the global status. That status is
 * shared by the whole process, so the fixture clears it around every test, and loops that compare
 * messages clear it again per case. Clients are registered by address, and a description calls
 * them on its own destruction, so a client must outlive it or be removed first.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAnimData.h"
#include "ZtStatus.h"

namespace {

// Client callbacks in the order they arrived, so comparing two logs checks both which calls were
// made and their sequence.
typedef std::vector<std::string> Calls;

class ZaAnimDataTest : public ::testing::Test
{
protected:
    // Messages left over from an earlier test would otherwise show up in the lists compared here.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaAnimDataTest, ANewDescription)
{
    ZaAnimData data;
    EXPECT_TRUE(data.isValid());
    EXPECT_TRUE(data.isEmpty());
    // One default stream is present from the start, yet the description still counts as empty.
    EXPECT_TRUE(data.hasDefaultTimecodeStreams());
    EXPECT_EQ(ZaAnimData::KindOwnFiles, data.kind);
    EXPECT_EQ(Inches, data.linearUnits);
    EXPECT_TRUE(data.audioEnabled);
    EXPECT_FALSE(data.isModified());
    // The count includes the description itself, so it is 1 without sub-animations.
    EXPECT_EQ(1, data.animationCount());
}

TEST_F(ZaAnimDataTest, ClientsSeeTheModifiedStateChange)
{
    ZaAnimData data;
    Calls log;
    RecordingClient first("1:"), second("2:");
    // Both clients write to one log, which makes the order across clients visible: the first gets
    // both of its calls before the second gets any.
    first.shared = second.shared = &log;
    data.addClient(&first);
    data.addClient(&second);
    EXPECT_TRUE(data.hasClient(&second));

    data.setModified(false);   // not modified: nothing
    EXPECT_EQ(Calls{}, log);
    data.setModified(true);
    EXPECT_EQ((Calls{"1:modified", "1:changed", "2:modified", "2:changed"}), log);
    log.clear();
    // The state does not flip this time, so "modified" is left out, but "changed" is still sent.
    data.setModified(true);
    EXPECT_EQ((Calls{"1:changed", "2:changed"}), log);
    log.clear();
    data.setModified(false);
    EXPECT_EQ((Calls{"1:unmodified", "1:changed", "2:unmodified", "2:changed"}), log);

    data.removeClient(&first);
    data.removeClient(&first);   // absent: nothing
    EXPECT_FALSE(data.hasClient(&first));
    EXPECT_TRUE(data.hasClient(&second));
    // Both clients were declared after the description and are destroyed before it, so neither may
    // still be registered when its destructor makes the last call.
    data.removeClient(&second);
}

TEST_F(ZaAnimDataTest, ReadingAnAudioChangeCountsAsModified)
{
    ZaAnimData data;
    RecordingClient client;
    data.addClient(&client);
    // Reading marks the audio as changed without telling clients. From then on isModified() is
    // true although no setModified(true) was made.
    readText(data, "AUDIO: a.wav\n");
    EXPECT_TRUE(data.audioChanged());
    EXPECT_TRUE(data.isModified());
    EXPECT_EQ(Calls{}, client.calls);
    // The audio change already made the description modified, so this is no transition and the
    // client gets "changed" alone.
    data.setModified(true);
    EXPECT_EQ(Calls{"changed"}, client.calls);
    client.calls.clear();
    // Clearing the modified state also clears the audio flag; otherwise isModified() would stay
    // true.
    data.setModified(false);
    EXPECT_EQ((Calls{"unmodified", "changed"}), client.calls);
    EXPECT_FALSE(data.audioChanged());
    data.removeClient(&client);
}

TEST_F(ZaAnimDataTest, LoadEndsUnmodifiedAndDestructionIsTheLastCall)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.at("a.anm");
    writeFile(file, "Zel Animation File\nv1.00\nTIMECODE_STREAM {\n  NAME: face\n}\n");
    // Declared outside the inner block so that it is still alive when the description's destructor
    // calls it.
    RecordingClient client;
    {
        ZaAnimData data;
        data.addClient(&client);
        // Loading passes through modified and back to unmodified, which gives the first four
        // calls; the fifth comes from the end of the block.
        data.load(file.c_str());
        EXPECT_FALSE(data.isModified());
    }
    EXPECT_EQ((Calls{"modified", "changed", "unmodified", "changed", "destroyed"}), client.calls);
}

TEST_F(ZaAnimDataTest, AssignmentKeepsItsOwnClientsAndCopiesSubAnimations)
{
    // Held by pointer so that the source can be destroyed before the copy's sub-animations are
    // read.
    std::unique_ptr<ZaAnimData> source(new ZaAnimData);
    source->model = ZtPath(ZtStr("m.mdl"));
    source->addSubAnimation()->parentBody = "left";
    // Adds a second child and a child below it. With the source itself and "left" that makes the
    // four animations counted on the copy.
    source->addSubAnimation()->addSubAnimation()->parentBody = "deep";
    source->setModified(true);
    RecordingClient sourceClient;
    source->addClient(&sourceClient);

    ZaAnimData copy;
    RecordingClient copyClient;
    copy.addClient(&copyClient);
    // Assignment brings over the content and the modified state but not the client list, so the
    // copy's own client hears about the change and the source's client is not registered with the
    // copy.
    copy = *source;
    EXPECT_EQ((Calls{"modified", "changed"}), copyClient.calls);
    EXPECT_FALSE(copy.hasClient(&sourceClient));
    EXPECT_EQ(4, copy.animationCount());
    EXPECT_TRUE(copy.isEqual(*source, true, true, true, true, true));
    ZaAnimData* firstCopy = *copy.subAnimations[0];
    // Different addresses show a deep copy. The reads after the source is gone depend on it, as
    // shared sub-animations would be dangling by then.
    EXPECT_NE(*source->subAnimations[0], firstCopy);
    source->removeClient(&sourceClient);
    source.reset();
    EXPECT_EQ(std::string("left"), firstCopy->parentBody.chars());
    EXPECT_EQ(std::string("deep"), (*(*copy.subAnimations[1])->subAnimations[0])->parentBody.chars());

    // The copy's audio flag is its own: the copy's setModified(false) clears it and leaves
    // the source's alone.
    ZaAnimData audio;
    readText(audio, "AUDIO: a.wav\n");
    // Copy construction starts with the audio flag clear, even though the source has it set.
    ZaAnimData audioCopy(audio);
    EXPECT_FALSE(audioCopy.audioChanged());
    EXPECT_TRUE(audio.audioChanged());
    ZaAnimData assigned;
    assigned = audio;
    assigned.setModified(false);
    EXPECT_TRUE(audio.audioChanged());
    copy.removeClient(&copyClient);
}

// checkMixing() returns true when an entry of the given kind may not join what is already there. A
// conflict can come from the kind or from a path: entry kind 0 is refused by kind ASF, and also by
// an asf path while the kind is unset. Entry kind 1 is refused for own files even with no path
// set. Entry kinds 2 and 3 pass here even with both paths present.
TEST_F(ZaAnimDataTest, MixingOfKinds)
{
    struct Case
    {
        int kind;
        const char* model;
        const char* asf;
        int entryKind;
        // Also decides the message: a refusal adds exactly one, an accepted entry none.
        bool refused;
    };
    const Case cases[] = {
        {ZaAnimData::KindBVH, nullptr, nullptr, 0, false},
        {ZaAnimData::KindASF, nullptr, nullptr, 0, true},
        {ZaAnimData::KindUnset, nullptr, "a.asf", 0, true},
        {ZaAnimData::KindHTR, "m.mdl", nullptr, 1, true},
        {ZaAnimData::KindOwnFiles, nullptr, nullptr, 1, true},
        {ZaAnimData::KindUnset, nullptr, nullptr, 1, false},
        {ZaAnimData::KindASF, "m.mdl", "a.asf", 2, false},
        {ZaAnimData::KindOwnFiles, "m.mdl", "a.asf", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.entryKind);
        // The status gathers messages across iterations, so without this an accepted case would
        // see the refusal before it.
        ZtGlobalStatus().clear();
        ZaAnimData data;
        data.kind = c.kind;
        if (c.model)
            data.model = ZtPath(ZtStr(c.model));
        if (c.asf)
            data.asf = ZtPath(ZtStr(c.asf));
        EXPECT_EQ(c.refused, data.checkMixing(c.entryKind));
        EXPECT_EQ(c.refused ? Messages{"Invalid mixing of ASF, Orvan, HTR, or BVH elements."} : Messages{},
                  messages());
    }
}

// The argument 2 is the skeleton's scale, and skeleton units give its reciprocal, 0.5. Centimeters
// give 1 / 2.54 = 0.39370078 and inches give 1. Without given units, ASF and HTR fall back to
// skeleton units and BVH to 1. An unset or unknown kind gives 1 whatever the units are.
TEST_F(ZaAnimDataTest, SkinScaleFactors)
{
    struct Case
    {
        int kind;
        int units;   // -1: SKIN_UNITS not given
        float expected;
    };
    const Case cases[] = {
        {ZaAnimData::KindASF, -1, 0.5f},
        {ZaAnimData::KindASF, SkeletonUnits, 0.5f},
        {ZaAnimData::KindASF, Centimeters, 0.39370078f},
        {ZaAnimData::KindHTR, Inches, 1.0f},
        {ZaAnimData::KindHTR, -1, 0.5f},
        {ZaAnimData::KindBVH, -1, 1.0f},
        {ZaAnimData::KindBVH, Centimeters, 0.39370078f},
        {ZaAnimData::KindBVH, Inches, 1.0f},
        {ZaAnimData::KindUnset, SkeletonUnits, 1.0f},
        {7, Centimeters, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.units);
        ZaAnimData data;
        data.kind = c.kind;
        // The flag tells "not given" apart from a real unit; the 0 stored next to it is just a
        // filler for that case.
        data.skinUnitsSet = c.units >= 0;
        data.skinUnits = c.units >= 0 ? c.units : 0;
        EXPECT_FLOAT_EQ(c.expected, data.skinScaleFactor(2.0f));
    }
    // The same reciprocal rule in the free function: 1 / 4 = 0.25. A unit it does not know gives
    // 1.
    EXPECT_FLOAT_EQ(0.25f, ZaSkinUnitsFactor(SkeletonUnits, 4.0f));
    EXPECT_FLOAT_EQ(1.0f, ZaSkinUnitsFactor(9, 4.0f));
}

// Two combinations end the process: the default kind, own files, with any units, and BVH with
// skeleton units. EXPECT_DEATH runs the statement in a child process, so the test goes on to the
// second case.
TEST_F(ZaAnimDataTest, ImpossibleSkinFactorCasesAbort)
{
    ZaAnimData ownFiles;
    EXPECT_DEATH(ownFiles.skinScaleFactor(1.0f), "Invalid case for switch statement\\.");
    ZaAnimData bvh;
    bvh.kind = ZaAnimData::KindBVH;
    bvh.skinUnitsSet = true;
    bvh.skinUnits = SkeletonUnits;
    EXPECT_DEATH(bvh.skinScaleFactor(1.0f), "Invalid case for switch statement\\.");
}

TEST_F(ZaAnimDataTest, TimecodeStreamsKeepAMaster)
{
    ZaAnimData data;
    RecordingClient client;
    data.addClient(&client);
    ZtArray<ZtTimecodeStream> none;
    // An empty list stands for the default stream, which is already there, so nothing changes and
    // no client is called.
    data.setTimecodeStreams(none);
    EXPECT_EQ(Calls{}, client.calls);

    ZtArray<ZtTimecodeStream> streams;
    streams.setSize(2);
    streams[0].name = "face";
    streams[1].name = "master";
    streams[1].rate = 25.0f;
    // The master stream is moved to the front: face, master becomes master, face. Its rate moves
    // along with it, and dropFrame, which was not set here, reads -1.
    data.setTimecodeStreams(streams);
    EXPECT_EQ((Calls{"modified", "changed"}), client.calls);
    ASSERT_EQ(2, data.timecodeStreams.count());
    EXPECT_EQ(std::string("master"), data.timecodeStreams[0].name.chars());
    EXPECT_EQ(25.0f, data.timecodeStreams[0].rate);
    EXPECT_EQ(-1, data.timecodeStreams[0].dropFrame);
    EXPECT_EQ(std::string("face"), data.timecodeStreams[1].name.chars());

    // Reset first, so that isModified() below can only come from the empty list replacing two
    // streams.
    data.setModified(false);
    client.calls.clear();
    data.setTimecodeStreams(none);
    EXPECT_TRUE(data.hasDefaultTimecodeStreams());
    EXPECT_TRUE(data.isModified());

    EXPECT_TRUE(data.setMasterStreamFields(true, 3.0f));
    EXPECT_EQ(3.0f, data.findTimecodeStream("master")->auxValue);
    EXPECT_EQ(nullptr, data.findTimecodeStream("face"));
    // Renaming through the field leaves no stream called "master", so the setter finds nothing to
    // change and returns false.
    data.timecodeStreams[0].name = "other";
    EXPECT_FALSE(data.setMasterStreamFields(true, 3.0f));
    data.removeClient(&client);
}

// Differences pile up on one side, and after each the flag that covers it is switched off. In
// order, the flags seen at work are the first for sub-animations, the second for the path, the
// third for user data and the fifth for the modified state. The fourth stays on throughout.
TEST_F(ZaAnimDataTest, Equality)
{
    ZaAnimData a, b;
    ZaASFSkin skin;
    skin.name = "only in a";
    // Additional skins and replaceTransforms are not compared, even with all flags on.
    a.additionalSkins.append(skin);
    a.replaceTransforms = true;
    EXPECT_TRUE(a.isEqual(b, true, true, true, true, true));

    b.model = ZtPath(ZtStr("m.mdl"));
    a.model = ZtPath(ZtStr("m.mdl"));
    a.model.updateTime(false);   // a missing file: time 0 as well
    EXPECT_TRUE(a.isEqual(b, true, true, true, true, true));
    a.path = "a.anm";
    EXPECT_FALSE(a.isEqual(b, true, true, true, true, true));
    EXPECT_TRUE(a.isEqual(b, true, false, true, true, true));
    a.userData.setValue("X", "1");
    EXPECT_FALSE(a.isEqual(b, true, false, true, true, true));
    EXPECT_TRUE(a.isEqual(b, true, false, false, true, true));
    a.setModified(true);
    EXPECT_FALSE(a.isEqual(b, true, false, false, true, true));
    EXPECT_TRUE(a.isEqual(b, true, false, false, true, false));
    a.addSubAnimation();
    EXPECT_FALSE(a.isEqual(b, true, false, false, true, false));
    EXPECT_TRUE(a.isEqual(b, false, false, false, true, false));
    // This difference still counts with the other four flags off.
    b.enabledSkinsGiven = true;
    EXPECT_FALSE(a.isEqual(b, false, false, false, true, false));
}

TEST_F(ZaAnimDataTest, EmptinessAndMotionPaths)
{
    ZaAnimData data;
    data.notes = "n";
    data.parentBody = "p";
    data.addSubAnimation();
    // Notes, the parent body and a sub-animation do not make a description non-empty.
    EXPECT_TRUE(data.isEmpty());
    data.kind = ZaAnimData::KindBVH;
    data.model = ZtPath(ZtStr("m.mdl"));
    // For kind BVH a model path does not count as content, whereas the skin path set next does.
    EXPECT_TRUE(data.isEmpty());
    data.skin = ZtPath(ZtStr("s.obj"));
    EXPECT_FALSE(data.isEmpty());

    struct Case
    {
        int kind;
        const char* expected;
    };
    // The kind picks which member motionPath() reads; -1 falls through to the htr path.
    const Case cases[] = {{0, "m.mot"}, {1, "a.amc"}, {2, "h.htr"}, {3, "b.bvh"}, {-1, "h.htr"}};
    for (const Case& c : cases) {
        ZaAnimData d;
        d.kind = c.kind;
        d.motion = ZtPath(ZtStr("m.mot"));
        d.amc = ZtPath(ZtStr("a.amc"));
        d.htr = ZtPath(ZtStr("h.htr"));
        d.bvh = ZtPath(ZtStr("b.bvh"));
        EXPECT_EQ(std::string(c.expected), d.motionPath().chars());
        // Setting the path it already has marks nothing. The different path below marks the
        // description and lands in the member that motionPath() reads for this kind.
        d.setMotionPath(c.expected);
        EXPECT_FALSE(d.isModified());
        d.setMotionPath("new");
        EXPECT_TRUE(d.isModified());
        EXPECT_EQ(std::string("new"), d.motionPath().chars());
    }
}

TEST_F(ZaAnimDataTest, ReferencedFiles)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string model = dir.at("m.mdl");
    writeFile(model, "x");
    writeFile(dir.at("packed.amc.gz"), "x");
    ZaAnimData data;
    data.model = ZtPath(ZtStr(model.c_str()));
    data.motion = ZtPath(ZtStr(dir.at("missing.mot").c_str()));
    // The argument decides how a missing file is treated: false makes it an error and fails the
    // check, true reports a warning and lets it pass.
    EXPECT_FALSE(data.checkReferencedFiles(false));
    EXPECT_TRUE(ZtGlobalStatus().lastIsError());
    ZtGlobalStatus().clear();
    EXPECT_TRUE(data.checkReferencedFiles(true));
    EXPECT_TRUE(ZtGlobalStatus().isWarning());

    ZaAnimData asf;
    asf.kind = ZaAnimData::KindASF;
    asf.amc = ZtPath(ZtStr(dir.at("packed.amc").c_str()));   // its compressed variant exists
    EXPECT_TRUE(asf.checkReferencedFiles(false));
    // A sub-animation without a path is inline. Its missing mapping file is reported, but the
    // parent's result stays true.
    ZaAnimData* inlined = asf.addSubAnimation();
    inlined->mapping = ZtPath(ZtStr(dir.at("none.map").c_str()));
    ZtGlobalStatus().clear();
    EXPECT_TRUE(asf.checkReferencedFiles(false));   // an inline failure keeps the result
    EXPECT_FALSE(messages().empty());
    ZaAnimData* byPath = asf.addSubAnimation();
    byPath->path = dir.at("sub.anm").c_str();
    ZtGlobalStatus().clear();
    // With a path, the sub-animation's own file has to exist, and here the failure reaches the
    // parent's result.
    EXPECT_FALSE(asf.checkReferencedFiles(false));
    writeFile(dir.at("sub.anm"), "x");
    byPath->mapping = ZtPath(ZtStr(dir.at("none.map").c_str()));
    ZtGlobalStatus().clear();
    // The file is there now but its mapping is not, and the check still fails, unlike for the
    // inline one. The newest message, at index 0, names the sub-animation's file.
    EXPECT_FALSE(asf.checkReferencedFiles(false));
    EXPECT_EQ("Unable to read \"" + dir.at("sub.anm") + "\".", messages()[0]);
}

}  // namespace
