/*
 * Sets animations up from descriptions of the system's own files, ASF with AMC, HTR and BVH, and
 * checks the parts built, the messages left and the source data kept. A ZaAnimData names the
 * files; setUp reads them into the animation and puts what belongs to the files themselves into a
 * ZaAnimSourceData. SetUpRun wraps one such pass and releases the animation before the source.
 * Messages go through the one global status, which therefore has to be cleared around each run.
 * Input comes from fixtures or is written into a scratch directory.
 */
#include "ZagAnimSetUp.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaBVHDocument.h"
#include "ZaCamera.h"
#include "ZaFixedVarMapping.h"
#include "ZaHTRDocument.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZaTagList.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"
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

// One set-up, its animation and source data, released at the end.
struct SetUpRun
{
    // The result of one pass: ok and messages are filled by the constructor, and the parts can be
    // examined until the object goes out of scope.
    ZagAnim anim;
    ZaAnimSourceData source;
    bool ok = false;
    std::vector<std::string> messages;

    explicit SetUpRun(const ZaAnimData& d)
    {
        // Anything left from earlier work would otherwise be counted among this run's messages.
        ZtGlobalStatus().clear();
        ok = anim.setUp(d, source);
        // The texts are copied before the status is cleared again, so a test must look at messages
        // and not at the global status.
        messages = taggedMessageTexts();
        ZtGlobalStatus().clear();
    }
    ~SetUpRun()
    {
        // The animation goes first, then the source data that was filled together with it.
        anim.tearDown();
        source.clear();
    }
    // For these three counts -1 means that the part is missing, which keeps it apart from a part
    // that is present but empty.
    int bodies() const { return anim.model() ? anim.model()->bodyCount : -1; }
    int variables() const { return anim.mapping() ? anim.mapping()->numSysVars() : -1; }
    int frames() const { return anim.motion() ? anim.motion()->frameCount() : -1; }
};

// A camera motion of that many frames and variables (9: the basic camera) saved in dir.
std::string saveCameraMotion(const ScratchDir& dir, const char* name, int variables)
{
    ZaMotion m;
    ZaMakeCameraMotion(m, 1, 4);
    // The camera motion made above has 13 variables. For another count it is replaced by a plain
    // motion of that width, also with 4 frames.
    if (variables != 13) {
        ZaMotion small(variables, 4);
        m = small;
    }
    const std::string path = dir.at(name);
    // A failed save marks the test as failed but does not stop it; the path is returned all the
    // same.
    EXPECT_TRUE(m.save(path.c_str(), ZtGlobalStatus()));
    return path;
}

class ZagAnimSetUpTest : public ::testing::Test
{
protected:
    // The status outlives a single test, so it is emptied on both sides and tests cannot influence
    // each other through it.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
    ScratchDir dir{"setup"};
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Kind 0: the system's own files

TEST_F(ZagAnimSetUpTest, OwnFilesTable)
{
    const std::string motion13 = saveCameraMotion(dir, "cam13.zsv", 13);
    const std::string motion9 = saveCameraMotion(dir, "cam9.zsv", 9);
    const std::string motion2 = saveCameraMotion(dir, "two.zsv", 2);
    struct Case
    {
        const char* label;
        std::string model, mapping, motion;
        bool ok;
        int bodies, variables, frames;
        bool modelAsRead;
        std::vector<std::string> messages;
    };
    // This model has no bodies of its own. Its two bodies come from the included arm model.
    const std::string includesOnly = dir.at("inc_only.mdl");
    writeFile(includesOnly, "Zel Graphic Model File\nv2.00\nINCLUDE {\n  FILE_NAME: " + setupFixture("arm.mdl")
                                + "\n}\n");
    // A count of -1 stands for a part that must be missing. The camera mapping needs 13 variables:
    // a motion with 9 is widened to 13, while one with 2 is dropped with a warning and the set-up
    // still succeeds.
    const std::vector<Case> cases = {
        {"camera", "[camera]", "[camera]", motion13, true, 5, 13, 4, false, {}},
        {"only a model", setupFixture("arm.mdl"), "", "", true, 2, -1, -1, false, {}},
        {"a model of only includes", includesOnly, "", "", true, 2, -1, -1, true, {}},
        {"a model only as .gz", setupFixture("gzonly.mdl"), "", "", true, 2, -1, -1, false, {}},
        {"an older camera motion is upgraded", "[camera]", "[camera]", motion9, true, 5, 13, 4, false, {}},
        {"a short motion is dropped", "[camera]", "[camera]", motion2, true, 5, 13, -1, false,
         {"W: There are more variables in the mapping (13) than in the motion (2).  The Motion was not loaded."}},
        {"only a motion", "", "", motion13, true, -1, -1, 4, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        // An empty string in the table leaves the path unset, which is different from naming a
        // file that does not exist.
        if (!c.model.empty())
            d.model = pathOf(c.model);
        if (!c.mapping.empty())
            d.mapping = pathOf(c.mapping);
        if (!c.motion.empty())
            d.motion = pathOf(c.motion);
        SetUpRun s(d);
        EXPECT_EQ(c.ok, s.ok);
        EXPECT_EQ(c.messages, s.messages);
        EXPECT_EQ(c.bodies, s.bodies());
        EXPECT_EQ(c.variables, s.variables());
        EXPECT_EQ(c.frames, s.frames());
        // The model as read is kept just for the row that consists of includes, where the model in
        // use differs from what the file itself says.
        EXPECT_EQ(c.modelAsRead, s.source.modelDataAsRead != nullptr);
        if (s.anim.mapping()) {
            // A freshly loaded mapping has its fixed set switched on but without ids.
            EXPECT_TRUE(s.anim.mapping()->fixedSet.enabled);
            EXPECT_TRUE(s.anim.mapping()->fixedSet.ids.empty());
        }
        EXPECT_FALSE(s.source.builtFromObjSkin);
    }
}

TEST_F(ZagAnimSetUpTest, OwnFilesFailures)
{
    const std::string motion13 = saveCameraMotion(dir, "cam13.zsv", 13);
    writeFile(dir.at("bad.mdl"), "Zel Graphic Model File\nv2.00\nBODY {\n  NAME:\n");
    writeFile(dir.at("bad.map"), "not a mapping\n");
    writeFile(dir.at("bad.zsv"), "not a motion\n");
    writeFile(dir.at("bad.scl"), "not a scaling\n");
    struct Case
    {
        const char* label;
        std::string model, mapping, motion, scaling;
        bool ok;
        bool hasMotion;
        bool newestIsWarning;
    };
    // A model or mapping that cannot be read ends the set-up with an error. A motion or scaling
    // that cannot be read costs a warning, and the animation goes on without it.
    const std::vector<Case> cases = {
        {"missing model", dir.at("none.mdl"), "[camera]", motion13, "", false, false, false},
        {"broken model", dir.at("bad.mdl"), "[camera]", motion13, "", false, false, false},
        {"missing mapping", "[camera]", dir.at("none.map"), motion13, "", false, false, false},
        {"broken mapping", "[camera]", dir.at("bad.map"), motion13, "", false, false, false},
        {"broken motion goes on", "[camera]", "[camera]", dir.at("bad.zsv"), "", true, false, true},
        {"missing motion goes on", "[camera]", "[camera]", dir.at("none.zsv"), "", true, false, true},
        {"broken scaling goes on", "[camera]", "[camera]", motion13, dir.at("bad.scl"), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        d.model = pathOf(c.model);
        d.mapping = pathOf(c.mapping);
        d.motion = pathOf(c.motion);
        if (!c.scaling.empty())
            d.scaling = pathOf(c.scaling);
        ZtGlobalStatus().clear();
        ZagAnim anim;
        ZaAnimSourceData source;
        // Called directly and not through SetUpRun, which clears the status that the next checks
        // read.
        EXPECT_EQ(c.ok, anim.setUp(d, source));
        ASSERT_NE(nullptr, ZtGlobalStatus().latest());
        EXPECT_EQ(c.newestIsWarning, !ZtLastStatusIsError());
        EXPECT_EQ(c.hasMotion, anim.motion() != nullptr);
        // No row ends with a scaling: either none was named or the one named is broken.
        EXPECT_EQ(nullptr, anim.scaling());
        // This holds for the mapping rows too, where the camera model itself was fine: a failed
        // set-up must not leave the parts loaded before the failure.
        if (!c.ok) {
            EXPECT_EQ(nullptr, anim.model());
        }
        anim.tearDown();
        source.clear();
    }
}

TEST_F(ZagAnimSetUpTest, FrameRateOverride)
{
    const std::string motion13 = saveCameraMotion(dir, "cam13.zsv", 13);
    // An override of 0 counts as given and yields -1, the value of an unknown rate, whether or not
    // there is a motion.
    for (bool withMotion : {true, false}) {
        SCOPED_TRACE(withMotion);
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        d.model = pathOf("[camera]");
        if (withMotion)
            d.motion = pathOf(motion13);
        d.setFrameRateOverride(0.0f);
        SetUpRun s(d);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(-1.0f, s.anim.frameRate);
    }
    ZaAnimData d;
    d.kind = ZaAnimData::KindOwnFiles;
    d.motion = pathOf(motion13);
    d.setFrameRateOverride(24.0f);
    SetUpRun s(d);
    EXPECT_EQ(24.0f, s.anim.frameRate);
}

TEST_F(ZagAnimSetUpTest, OtherKindsAndEmptyDescriptions)
{
    // Kinds 1 to 3 without any file named, and the numbers 7 and -1 that no test here gives a
    // meaning, all succeed silently and leave the animation empty.
    for (int kind : {1, 2, 3, 7, -1}) {
        SCOPED_TRACE(kind);
        ZaAnimData d;
        d.kind = kind;
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        EXPECT_TRUE(s.messages.empty());
        EXPECT_TRUE(s.anim.isEmpty());
    }
}

// ---------------------------------------------------------------------------------------
// Kind 1: ASF with AMC

TEST_F(ZagAnimSetUpTest, ASFTable)
{
    struct Case
    {
        const char* label;
        const char* asf;
        const char* amc;
        bool ok;
        int bodies, frames;
        bool asfDocument, header;
        std::vector<std::string> messages;
    };
    // An AMC can stand without a separate ASF if it names or embeds its skeleton; with neither,
    // the set-up fails. A null name leaves that path unset, and -1 again stands for a missing
    // part.
    const std::vector<Case> cases = {
        {"ASF with AMC", "walker.asf", "walk.amc", true, 3, 2, true, true, {}},
        {"ASF alone", "walker.asf", nullptr, true, 3, -1, true, false, {}},
        {"AMC naming its ASF", nullptr, "walk.amc", true, 3, 2, true, true, {}},
        {"AMC embedding its ASF", nullptr, "embedded.amc", true, 3, 2, true, true, {}},
        {"AMC without a skeleton", nullptr, "noskel.amc", false, -1, -1, false, false,
         {"E: Animation contains an amc but no asf."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZaAnimData d;
        d.kind = ZaAnimData::KindASF;
        if (c.asf)
            d.asf = pathOf(setupFixture(c.asf));
        if (c.amc)
            d.amc = pathOf(setupFixture(c.amc));
        SetUpRun s(d);
        EXPECT_EQ(c.ok, s.ok);
        // Expected messages must match exactly. Where none are listed, warnings are tolerated and
        // an error is not, which the first letter of each text tells.
        if (!c.messages.empty())
            EXPECT_EQ(c.messages, s.messages);
        else
            for (const std::string& m : s.messages)
                EXPECT_EQ('W', m[0]) << m;
        EXPECT_EQ(c.bodies, s.bodies());
        EXPECT_EQ(c.frames, s.frames());
        EXPECT_EQ(c.asfDocument, s.source.asfDocument != nullptr);
        EXPECT_EQ(c.header, s.source.amcHeader != nullptr);
        // The rate, the start of the frame range and the timecode stream arrive with the AMC, so
        // they are checked only when its header was kept.
        if (c.header) {
            EXPECT_EQ(30.0f, s.anim.frameRate);
            EXPECT_FALSE(s.anim.amcFrameRange.startUnknown);
            EXPECT_EQ(1.0f, s.anim.amcFrameRange.start);
            EXPECT_EQ(1, s.source.timecodeStreams.count());
        }
        if (c.asfDocument) {
            EXPECT_GT(s.anim.asfBodyConstants.count(), 0);
        }
    }
}

TEST_F(ZagAnimSetUpTest, ASFFailuresLeaveNothing)
{
    writeFile(dir.at("bad.asf"), ":version 2.10\n:root\n  id x\n");
    writeFile(dir.at("bad.amc"), ":version 2.1\n:samples\nnonsense\n");
    // A skeleton whose bone id no model body can take: the model build fails.
    std::string huge = readFile(setupFixture("walker.asf"));
    // The 9 is the length of the replaced text, four spaces, \"id 2\" and the line break. If the
    // fixture no longer held that line, find would return npos and replace would throw, so the
    // case cannot pass by accident.
    huge.replace(huge.find("    id 2\n"), 9, "    id 99999999\n");
    writeFile(dir.at("huge.asf"), huge);
    std::string embedded = readFile(setupFixture("embedded.amc"));
    embedded.replace(embedded.find("    id 2\n"), 9, "    id 99999999\n");
    writeFile(dir.at("huge.amc"), embedded);
    // Each pair is an ASF and an AMC path, with an empty string for one that is not given. The bad
    // file is tried alone, beside a good partner and embedded.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.at("none.asf"), ""},
        {dir.at("bad.asf"), ""},
        {setupFixture("walker.asf"), dir.at("none.amc")},
        {setupFixture("walker.asf"), dir.at("bad.amc")},
        {"", dir.at("bad.amc")},
        {dir.at("huge.asf"), ""},
        {dir.at("huge.asf"), setupFixture("walk.amc")},
        {"", dir.at("huge.amc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " " + c.second);
        ZaAnimData d;
        d.kind = ZaAnimData::KindASF;
        if (!c.first.empty())
            d.asf = pathOf(c.first);
        if (!c.second.empty())
            d.amc = pathOf(c.second);
        SetUpRun s(d);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.anim.isEmpty());
        EXPECT_EQ(nullptr, s.source.asfDocument);
        // The huge files parse correctly and fail later, when the model is built, so they must
        // also report that step.
        if ((c.first + c.second).find("huge") != std::string::npos) {
            EXPECT_NE(s.messages.end(), std::find(s.messages.begin(), s.messages.end(), "E: Unable to build model."));
        }
    }
}

// A motion file far from its skeleton's needs sets up within the memory its own bytes and
// samples take: sample numbers far apart, and a node line of millions of values of which
// the skeleton takes six. Run in a child process under an address-space limit of what it
// holds already and 256 MB more. (Such a limit cannot hold a sanitized build.)
TEST_F(ZagAnimSetUpTest, MotionFileSetsUpWithinItsSize)
{
    if (Sanitized)
        GTEST_SKIP() << "an address-space limit is no use with the sanitizers' shadow memory";
    const std::string sample = "hips 0 0 0 0 0 0\nlfemur 0 0 0 0\nltibia 0\n";
    const std::string header = ":version 2.1\n:samples-per-second 30\n:fully-specified\n:samples\n";
    // Two samples numbered 1 and 2147483647, the largest 32-bit int. Storage with a slot for every
    // number between them could not fit under the limit.
    writeFile(dir.at("sparse.amc"), header + "1\n" + sample + "2147483647\n" + sample);
    std::string values;
    // Each of the 8 * 1024 * 1024 values takes two characters, which makes exactly the 16 MB
    // reserved here.
    values.reserve(16u << 20);
    for (int i = 0; i < (8 << 20); ++i)
        values += "0 ";
    writeFile(dir.at("long.amc"), header + "1\nhips " + values + "\nlfemur 0 0 0 0\nltibia 0\n");
    struct Case
    {
        const char* amc;
        int frames;
        int lastId;
    };
    // The sparse file has 2 frames with a last id of 2147483647; the long one has a single frame,
    // number 1.
    for (const Case& c : {Case{"sparse.amc", 2, 2147483647}, Case{"long.amc", 1, 1}}) {
        SCOPED_TRACE(c.amc);
        ZaAnimData d;
        d.kind = ZaAnimData::KindASF;
        d.asf = pathOf(setupFixture("walker.asf"));
        d.amc = pathOf(dir.at(c.amc));
        // The limit applies to a whole process, so the set-up runs in a child and the test runner
        // keeps its own address space.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Measured in the child after the fork, so that the long string and everything else
            // inherited is already counted and the 256 MB are left for the set-up.
            const rlim_t limit = addressSpaceInUse() + (rlim_t(256) << 20);
            const struct rlimit bound = {limit, limit};
            // The exit code tells the parent what happened: 0 for success, 1 for a wrong result, 2
            // if the limit could not be set and 3 for an exception.
            if (::setrlimit(RLIMIT_AS, &bound) != 0)
                ::_exit(2);
            bool ok = false;
            try {
                ZtGlobalStatus().clear();
                ZagAnim anim;
                ZaAnimSourceData source;
                // The motion counts the frames held, while the animation's frameCount gives the
                // last id, so the sparse file must show 2 and 2147483647 side by side.
                ok = anim.setUp(d, source) && anim.motion() && anim.motion()->frameCount() == c.frames &&
                     anim.frameCount() == c.lastId && anim.motionFrame(c.lastId) && !ZtLastStatusIsError();
            } catch (...) {   // out of memory in the standard library: never back into the test runner
                ::_exit(3);
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        // The child has to be collected before its status can be read; a child ended by a signal
        // is reported apart from one that exited with a code.
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                    : "status " + std::to_string(WEXITSTATUS(status)));
    }
}

TEST_F(ZagAnimSetUpTest, EnabledSkins)
{
    // Three skins; the materials the imports add show which were taken.
    auto materials = [&](const std::vector<int>* enabled) {
        ZaAnimData d;
        d.kind = ZaAnimData::KindASF;
        d.asf = pathOf(setupFixture("skins3.asf"));
        // A null pointer means that no list is given at all, which is not the same as an empty
        // list: the first leaves skins on, the second turns them all off.
        if (enabled) {
            d.enabledSkinsGiven = true;
            for (int i : *enabled)
                d.enabledSkins.append(i);
        }
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        return s.anim.model() ? s.anim.model()->materialCount() : -1;
    };
    // No skin has these indices. They must be ignored and give the same result as an empty list.
    const std::vector<int> outOfRange = {5, -1};
    const std::vector<int> none;
    const int skeletonOnly = materials(&none);
    EXPECT_EQ(skeletonOnly, materials(&outOfRange));
    // Only the relation is checked, so the test does not depend on how many materials the skeleton
    // brings by itself.
    EXPECT_GT(materials(nullptr), skeletonOnly);
}

// ---------------------------------------------------------------------------------------
// Kinds 2 and 3: HTR and BVH

TEST_F(ZagAnimSetUpTest, HTRAndBVH)
{
    {
        ZaAnimData d;
        d.kind = ZaAnimData::KindHTR;
        d.htr = pathOf(setupFixture("walk.htr"));
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(4, s.bodies());
        EXPECT_EQ(3, s.frames());
        // Fatal on null, because the next line dereferences the header.
        ASSERT_NE(nullptr, s.source.htrHeader);
        EXPECT_EQ(3, s.source.htrHeader->numFrames);
        ASSERT_NE(nullptr, s.source.htrTags);
        EXPECT_EQ(4, s.source.htrTags->count());
        EXPECT_EQ(30.0f, s.anim.frameRate);
    }
    {
        ZaAnimData d;
        d.kind = ZaAnimData::KindBVH;
        d.bvh = pathOf(setupFixture("hips.bvh"));
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(3, s.bodies());
        EXPECT_EQ(2, s.frames());
        EXPECT_EQ(12, s.variables());
        // The time per frame is kept in the source data as the file gives it, about a thirtieth of
        // a second.
        EXPECT_FLOAT_EQ(0.033333f, s.source.bvhFrameTime);
    }
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        ZaAnimData d;
        // The conditional below selects the path member itself, so exactly one of the two paths is
        // assigned for each kind.
        d.kind = kind;
        (kind == 2 ? d.htr : d.bvh) = pathOf(dir.at("missing"));
        SetUpRun s(d);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.anim.isEmpty());
    }
}

TEST_F(ZagAnimSetUpTest, SkinInSkeletonUnitsIsTakenAsItStands)
{
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        ZaAnimData d;
        d.kind = kind;
        (kind == 2 ? d.htr : d.bvh) = pathOf(setupFixture(kind == 2 ? "walk.htr" : "hips.bvh"));
        d.skin = pathOf(setupFixture("hat.obj"));
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        ASSERT_NE(nullptr, s.anim.model());
        // Besides succeeding, the set-up has to leave a model whose bodies pass their own check
        // once the skin is attached.
        EXPECT_TRUE(s.anim.model()->bodiesValid());
    }
}

// A skin that does not import leaves warnings; the set-up that stops on them ends with an
// error of its own, so that its failure is never reported as warnings alone.
TEST_F(ZagAnimSetUpTest, SkinThatDoesNotImportEndsTheSetUpWithAnError)
{
    // Three vertices and a group, to which each case adds its face. An index of 4 is therefore out
    // of range, and a vertex put in front becomes number 1.
    const std::string face = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng Chest\n";
    ASSERT_TRUE(writeFile(dir.at("nan.mtl"), "newmtl red\nKd nan 0 0\n"));
    // A directory that exists, used below where a material library file is expected.
    ScratchDir library{"skin-library"};
    struct Case
    {
        const char* label;
        std::string obj;   // empty: the skeleton file itself is the skin
    };
    const Case cases[] = {
        {"face index out of range", face + "f 1 2 4\n"},
        {"NaN vertex", "v nan 0 0\n" + face + "f 1 2 3\n"},
        {"material library with NaN", "mtllib nan.mtl\n" + face + "usemtl red\nf 1 2 3\n"},
        {"material library that is a directory", "mtllib " + library.path() + "\n" + face + "f 1 2 3\n"},
        {"texture name too long", "mtllib long.mtl\n" + face + "usemtl red\nf 1 2 3\n"},
        {"skin naming the skeleton file", ""},
    };
    // The 5000 letters make a file name that is too long; the material around it is well formed.
    ASSERT_TRUE(writeFile(dir.at("long.mtl"), "newmtl red\nmap_Kd " + std::string(5000, 'a') + ".png\n"));
    // Each faulty skin is tried on both skeleton formats, since the two kinds must end in the same
    // way.
    for (int kind : {2, 3}) {
        const std::string skeleton = setupFixture(kind == 2 ? "walk.htr" : "hips.bvh");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " " + c.label);
            // An empty obj text keeps the skeleton file as its own skin. Otherwise skin.obj is
            // rewritten for each case.
            std::string skin = skeleton;
            if (!c.obj.empty()) {
                skin = dir.at("skin.obj");
                ASSERT_TRUE(writeFile(skin, c.obj));
            }
            ZaAnimData d;
            d.kind = kind;
            (kind == 2 ? d.htr : d.bvh) = pathOf(skeleton);
            d.skin = pathOf(skin);
            SetUpRun s(d);
            EXPECT_FALSE(s.ok);
            EXPECT_TRUE(s.anim.isEmpty());
            ASSERT_FALSE(s.messages.empty());
            // The error is raised after the importer's warnings and is expected at index 0, so the
            // texts are listed newest first. The path in it must be the skin's, not the
            // skeleton's.
            EXPECT_EQ("E: Unable to set up the animation with skin file '" + skin + "'.", s.messages[0]);
        }
    }

    // An additional skin of an ASF description, after the skeleton's three, that does not import.
    ZaAnimData d;
    d.kind = ZaAnimData::KindASF;
    d.asf = pathOf(setupFixture("skins3.asf"));
    ZaASFSkin extra;
    extra.name = "extra";
    extra.link = "hips";
    extra.path = pathOf(dir.at("none.obj"));
    d.additionalSkins.append(extra);
    d.enabledSkinsGiven = true;
    // The skeleton's skins have the indices 0 to 2, so 3 is the first additional one. As the list
    // is given, this skin alone is enabled.
    d.enabledSkins.append(3);
    SetUpRun s(d);
    EXPECT_FALSE(s.ok);
    ASSERT_FALSE(s.messages.empty());
    EXPECT_EQ("E: Unable to set up the animation with the skin files of its skeleton.", s.messages[0]);
}

TEST_F(ZagAnimSetUpTest, RealBVHFile)
{
    // The file comes from an installed package and not from the fixtures, so its absence stops the
    // test with a hint before files[0] is used.
    const std::vector<std::string> files = testModelFilesEndingIn({"/01_01.bvh"});
    ASSERT_FALSE(files.empty()) << "assimp-testmodels is not installed (scripts/setup.sh installs it)";
    ZaAnimData d;
    d.kind = ZaAnimData::KindBVH;
    d.bvh = pathOf(files[0]);
    SetUpRun s(d);
    ASSERT_TRUE(s.ok);
    // 2752 frames of 0.0083333 seconds each, 120 to the second, make about 23 seconds of motion.
    EXPECT_EQ(2752, s.frames());
    EXPECT_NEAR(0.0083333, s.source.bvhFrameTime, 1e-7);
}

// ---------------------------------------------------------------------------------------
// Tear-down

namespace {

// The order in which CountedAnim objects die, shared by all of them; a test has to clear it before
// it counts.
std::vector<int> deleted;

class CountedAnim : public ZagAnim
{
public:
    explicit CountedAnim(int n) : n_(n) {}
    // Runs through the virtual destructor of ZagAnim, so the number is noted even when the object
    // is deleted through a base pointer.
    ~CountedAnim() override { deleted.push_back(n_); }

private:
    int n_;
};

}  // namespace

TEST_F(ZagAnimSetUpTest, TearDownDeletesChildrenLastFirst)
{
    ZaAnimData d;
    d.kind = ZaAnimData::KindOwnFiles;
    d.model = pathOf("[camera]");
    d.mapping = pathOf("[camera]");
    ZagAnim anim;
    ZaAnimSourceData source;
    ASSERT_TRUE(anim.setUp(d, source));
    deleted.clear();
    // These must come from new, because the tear-down deletes the children it finds in the tree.
    CountedAnim* first = new CountedAnim(1);
    CountedAnim* second = new CountedAnim(2);
    CountedAnim* grandchild = new CountedAnim(3);
    anim.addChildToBody(1, first);
    anim.addChildToBody(2, second);
    second->addChild(grandchild);
    anim.tearDown();
    // Each child is torn down before it is deleted, and siblings go from last to first: the
    // grandchild 3 under the second child, then 2, then 1.
    EXPECT_EQ((std::vector<int>{3, 2, 1}), deleted);
    EXPECT_TRUE(anim.isEmpty());
    // The recursive count must be 0 as well, so no deleted child is still listed.
    EXPECT_EQ(0, anim.childCount(true));
    source.clear();
}

// ---------------------------------------------------------------------------------------
// The road through the animation data object

TEST_F(ZagAnimSetUpTest, AnimationDataRoad)
{
    const std::string motion13 = saveCameraMotion(dir, "cam13.zsv", 13);
    ZaAnimData d;
    d.kind = ZaAnimData::KindOwnFiles;
    d.model = pathOf("[camera]");
    d.mapping = pathOf("[camera]");
    d.motion = pathOf(motion13);
    // The returned pointer serves to fill in the sub-animation and is not deleted here; the
    // description keeps it.
    ZaAnimData* child = d.addSubAnimation();
    child->kind = ZaAnimData::KindOwnFiles;
    child->model = pathOf("[camera]");
    // The parent body is given by name and resolved when the tree is built; in the camera model it
    // is body 2.
    child->parentBody = "CameraFilmBack";
    ZaAnimData* plain = d.addSubAnimation();
    plain->kind = ZaAnimData::KindOwnFiles;
    plain->model = pathOf(setupFixture("arm.mdl"));

    // One call builds the whole tree. The caller owns the result and has to tear it down before
    // deleting it.
    ZagAnim* anim = ZagAnim::create(d, 0);
    ASSERT_NE(nullptr, anim);
    EXPECT_EQ(5, anim->model()->bodyCount);
    EXPECT_EQ(4, anim->motion()->frameCount());
    // The children appear in the order in which the sub-animations were added, and the count is
    // fatal because both are indexed below.
    ASSERT_EQ(2u, anim->children.size());
    EXPECT_EQ(anim->model()->body(2), anim->children[0]->parentBody);
    // Without a named parent body the child hangs on the animation as a whole.
    EXPECT_EQ(nullptr, anim->children[1]->parentBody);
    EXPECT_EQ(2, anim->children[1]->model()->bodyCount);
    anim->tearDown();
    delete anim;

    ZaAnimData bad;
    bad.kind = ZaAnimData::KindOwnFiles;
    bad.model = pathOf(dir.at("none.mdl"));
    // Creation reports failure by a null pointer, with the reason in the global status, so there
    // is nothing to tear down.
    EXPECT_EQ(nullptr, ZagAnim::create(bad, 0));
    EXPECT_TRUE(ZtLastStatusIsError());
    ZtGlobalStatus().clear();
    EXPECT_EQ(nullptr, ZagAnim::createFromFile(dir.at("none.anm").c_str(), 0));
    EXPECT_TRUE(ZtLastStatusIsError());
}

TEST_F(ZagAnimSetUpTest, ModelFromWavefrontSkin)
{
    {
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        d.setWavefrontObj(setupFixture("hat.obj").c_str());
        d.setWavefrontObjUnits("cm");
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        EXPECT_TRUE(s.source.builtFromObjSkin);
        ASSERT_EQ(1, s.bodies());
        // The model built from the skin has a single body, named after the file without its
        // directory.
        EXPECT_STREQ("hat.obj", s.anim.model()->body(1)->name().chars());
    }
    {
        // MODEL wins over the skin.
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        d.model = pathOf(setupFixture("arm.mdl"));
        d.setWavefrontObj(setupFixture("hat.obj").c_str());
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        EXPECT_FALSE(s.source.builtFromObjSkin);
        EXPECT_EQ(2, s.bodies());
    }
    {
        const std::string motion13 = saveCameraMotion(dir, "cam13.zsv", 13);
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        d.mapping = pathOf("[camera]");
        d.motion = pathOf(motion13);
        // The mapping and motion are good, but the missing skin ends the set-up and nothing of
        // them may remain.
        d.setWavefrontObj(dir.at("none.obj").c_str());
        SetUpRun s(d);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.anim.isEmpty());
        EXPECT_FALSE(s.source.builtFromObjSkin);
    }
}

TEST_F(ZagAnimSetUpTest, BrokenHTRAndBVHFiles)
{
    // The header promises one segment and nine frames, but the file ends right after it.
    writeFile(dir.at("bad.htr"), "[Header]\nFileType htr\nNumSegments 1\nNumFrames 9\n[EndOfFile]\n");
    // The hierarchy breaks off inside its first joint.
    writeFile(dir.at("bad.bvh"), "HIERARCHY\nROOT Hips\n{\n");
    for (int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        ZaAnimData d;
        d.kind = kind;
        (kind == 2 ? d.htr : d.bvh) = pathOf(dir.at(kind == 2 ? "bad.htr" : "bad.bvh"));
        SetUpRun s(d);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.anim.isEmpty());
        // Checked for both kinds: after the HTR failure no half-read header may stay in the source
        // data, and a BVH has none to begin with.
        EXPECT_EQ(nullptr, s.source.htrHeader);
    }
}

TEST_F(ZagAnimSetUpTest, MappingAndScalingOfOnlyIncludesAreKeptAsRead)
{
    const std::string mapping = dir.at("inc.map");
    const std::string scaling = dir.at("inc.scl");
    writeFile(mapping, "Zel Graphic Mapping File\nv1.0\n0\n0\nINCLUDE {\n  FILE_NAME: " + setupFixture("face.map")
                           + "\n}\n");
    writeFile(scaling, "Zel Graphic Scaling File\nv1.00\nINCLUDE {\n  FILE_NAME: " + setupFixture("arm.scl")
                           + "\n}\n");
    // The same content is loaded once through an include and once directly, so the animation must
    // end up alike and just the kept source may differ.
    for (bool includesOnly : {true, false}) {
        SCOPED_TRACE(includesOnly);
        ZaAnimData d;
        d.kind = ZaAnimData::KindOwnFiles;
        d.mapping = pathOf(includesOnly ? mapping : setupFixture("face.map"));
        d.scaling = pathOf(includesOnly ? scaling : setupFixture("arm.scl"));
        SetUpRun s(d);
        EXPECT_TRUE(s.ok);
        ASSERT_NE(nullptr, s.anim.mapping());
        // Two body maps either way, as the include is resolved for the mapping in use.
        EXPECT_EQ(2, s.anim.mapping()->bodyMapCount());
        ASSERT_NE(nullptr, s.anim.scaling());
        EXPECT_EQ(includesOnly, s.source.mappingAsRead != nullptr);
        EXPECT_EQ(includesOnly, s.source.scalingAsRead != nullptr);
        if (includesOnly) {
            // The kept copy stays unresolved: no body maps of its own, just the one include entry.
            EXPECT_EQ(0, s.source.mappingAsRead->bodyMapCount());
            EXPECT_EQ(1, s.source.mappingAsRead->includes.count());
            EXPECT_EQ(1, s.source.scalingAsRead->includes.count());
        }
    }
}
