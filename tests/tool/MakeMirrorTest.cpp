// makemirror on the golden inputs and a real BVH: the map it writes loads back as the map
// it built and saves to the same bytes; skeleton skins stay unread; a BVH skeleton without
// side prefixes mirrors every mapped body onto itself.
#include "MakeMirror.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "MakeMirrorDetails.h"
#include "TestSupport.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCharacterMap.h"
#include "ZaFixedVarMapping.h"
#include "ZagAnim.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZgTextureRegistry.h"

namespace fs = std::filesystem;

namespace {

// The golden cases and their shared inputs sit beside this test.
const std::string GoldenDir = fs::path(RIGSMITH_FIXTURES).parent_path().string() + "/golden";
const std::string SharedInputs = fs::path(RIGSMITH_FIXTURES).parent_path().string() + "/golden-inputs";

// Runs in a scratch directory holding a golden case's inputs, with empty HOME and plug-in
// directories, as the golden runner does; the working directory comes back afterwards.
class CaseDir
{
public:
    explicit CaseDir(const std::string& caseName)
        : home_("HOME", scratch_.at(".home")), plugins_("ORVAN_PLUGINS", scratch_.at(".plugins"))
    {
        fs::create_directory(scratch_.at(".home"));
        fs::create_directory(scratch_.at(".plugins"));
        const std::string caseDir = GoldenDir + "/" + caseName;
        std::istringstream sets(readFile(caseDir + "/inputs"));
        std::string set;
        while (std::getline(sets, set))
            copyInto(SharedInputs + "/" + set);
        copyInto(caseDir + "/input");
        old_ = fs::current_path();
        fs::current_path(scratch_.path());
    }
    ~CaseDir() { fs::current_path(old_); }

    std::string at(const std::string& name) const { return scratch_.at(name); }

private:
    void copyInto(const std::string& dir)
    {
        if (fs::is_directory(dir))
            fs::copy(dir, scratch_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    ScratchDir scratch_;
    ScopedEnv home_;
    ScopedEnv plugins_;
    fs::path old_;
};

// The map makemirror builds for a description, set up here as the operation does it.
bool buildMirrorMap(const char* description, const MakeMirrorDetails::Options& options, ZaCharacterMap& map)
{
    ZaAnimData data;
    data.load(description);
    if (data.kind != ZaAnimData::KindOwnFiles) {
        data.enabledSkins.setSize(0);
        data.enabledSkinsGiven = true;
    }
    ZagAnim anim;
    ZaAnimSourceData source;
    bool built = anim.setUp(data, source) && anim.model() && anim.mapping();
    if (built) {
        std::ostringstream ignored;
        const ZtDArray<MakeMirrorDetails::MirrorBodyPair> pairs =
            MakeMirrorDetails::findMirrorBodyPairs(*anim.model(), *anim.mapping(), ignored);
        MakeMirrorDetails::addMirrorMotionPass(map, pairs, *anim.mapping(), options);
    }
    anim.tearDown();
    source.clear();
    return built;
}

// The source-body settings of every expression back to their defaults.
void forgetSourceBodies(ZaCharacterMap& map)
{
    for (int p = 0; p < map.passCount(); ++p) {
        ZaCMDMotionPass* pass = static_cast<ZaCMDMotionPass*>(map.pass(p));
        for (int i = 0; i < pass->bodySets.count(); ++i) {
            ZaCMDBodyExprs& set = *pass->bodySets[i];
            for (int k = 0; k < set.exprs.count(); ++k) {
                ZaCMDMotionExpr* expr = *set.exprs[k];
                if (expr->isPos())
                    static_cast<ZaCMDPos*>(expr)->source = ZaCMDSourceBody();
                else
                    static_cast<ZaCMDTrans*>(expr)->source = ZaCMDSourceBody();
            }
        }
    }
}

struct MakeMirrorFile : public ::testing::Test
{
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override
    {
        ZtGlobalStatus().clear();
        ZgClearTextureRegistry();
    }
};

TEST_F(MakeMirrorFile, GoldenOutputsLoadAsTheBuiltMapAndSaveToTheSameBytes)
{
    const struct {
        const char* caseName;
        const char* description;
        bool pos;
        bool globalZ;
    } cases[] = {
        {"makemirror-skeleton", "skel.anm", false, false},
        {"makemirror-global-z", "skel.anm", false, true},
        {"makemirror-pos", "skel.anm", true, false},
        {"makemirror-pos-global-z", "skel.anm", true, true},
        {"makemirror-short-motion", "short.anm", false, false},
        {"makemirror-texture", "textured.anm", false, false},
        {"makemirror-asf-skin-missing", "legs.anm", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caseName);
        CaseDir dir(c.caseName);
        MakeMirrorOptions options;
        options.usePos = c.pos;
        options.globalZ = c.globalZ;
        std::ostringstream out;
        StderrCapture saveReport;
        ASSERT_EQ(0, makeMirror(ZtStr(c.description), ZtStr("mirror.cm"), options, out)) << out.str();
        EXPECT_EQ("", saveReport.text());
        const std::string written = readFile(dir.at("mirror.cm"));
        EXPECT_EQ(readFile(GoldenDir + "/" + c.caseName + "/expected/mirror.cm"), written);

        ZaCharacterMap built;
        MakeMirrorDetails::Options mirrorOptions;
        mirrorOptions.pos = c.pos;
        mirrorOptions.globalZ = c.globalZ;
        ASSERT_TRUE(buildMirrorMap(c.description, mirrorOptions, built));
        ZtGlobalStatus().clear();
        ZaCMTimecodeStreamRule master;
        master.kind = ZaCMTimecodeStreamRule::DefaultMaster;
        master.targetName = "master";
        built.timecodeRules.append(master);

        ZaCharacterMap loaded;
        loaded.load(ZtStr("mirror.cm"), true);
        EXPECT_EQ(nullptr, ZtGlobalStatus().latest());
        // An EXPLICIT block carries only its VALUE and DISABLED: the source body is named
        // in the text alone and reads back unset.
        EXPECT_FALSE(loaded == built);
        forgetSourceBodies(built);
        EXPECT_TRUE(loaded == built);
        loaded.save(ZtStr("again.cm"));
        EXPECT_EQ(nullptr, ZtGlobalStatus().latest());
        EXPECT_EQ(written, readFile(dir.at("again.cm")));
    }
}

// The reader drops a trailing pass that holds nothing: the empty "Motion Pass" of a model
// without pairs is written but does not come back.
TEST_F(MakeMirrorFile, EmptyMotionPassIsWrittenButNotReadBack)
{
    CaseDir dir("makemirror-no-pairs");
    std::ostringstream out;
    ASSERT_EQ(0, makeMirror(ZtStr("lonely.anm"), ZtStr("mirror.cm"), MakeMirrorOptions(), out));
    EXPECT_EQ("Zel Character Map File\nv1.00\nCOPY_MOTION {\n  DISABLED: NO\n}\n", readFile(dir.at("mirror.cm")));
    ZaCharacterMap loaded;
    loaded.load(ZtStr("mirror.cm"), true);
    EXPECT_EQ(nullptr, ZtGlobalStatus().latest());
    EXPECT_EQ(0, loaded.passCount());
    EXPECT_EQ(1, loaded.timecodeRules.count());
}

// Without emptying the enabled-skin list the skeleton's first skin, which is missing, is
// read and the set-up fails: makemirror reads no skin of a skeleton description.
TEST_F(MakeMirrorFile, SkeletonSkinsAreNotRead)
{
    CaseDir dir("makemirror-asf-skin-missing");
    ZaAnimData data;
    data.load("legs.anm");
    ASSERT_EQ(nullptr, ZtGlobalStatus().latest());
    ZagAnim anim;
    ZaAnimSourceData source;
    const ZtStatusMark mark;
    anim.setUp(data, source);
    EXPECT_TRUE(mark.failed());
    anim.tearDown();
    source.clear();
    ZtGlobalStatus().clear();

    std::ostringstream out;
    EXPECT_EQ(0, makeMirror(ZtStr("legs.anm"), ZtStr("mirror.cm"), MakeMirrorOptions(), out));
    EXPECT_EQ("Reading legs.anm\nx_mirror_error: 0\nworst error is 0\nSaving mirror.cm\n", out.str());
}

// The names of a BVH skeleton carry no side prefix: every mapped body is its own mirror
// body, and each of its expressions reads the body itself.
TEST_F(MakeMirrorFile, BVHBodiesWithoutSidePrefixesMirrorThemselves)
{
    const std::vector<std::string> files = testModelFilesEndingIn({"/01_01.bvh"});
    ASSERT_FALSE(files.empty()) << "01_01.bvh of assimp-testmodels not found (RIGSMITH_TEST_MODELS_DIR)";
    ScratchDir scratch;
    ASSERT_TRUE(writeFile(scratch.at("walk.anm"), "Zel Animation File\nv1.00\nBVH: " + files[0] + "\n"));

    ZaAnimData data;
    data.load(scratch.at("walk.anm").c_str());
    ZagAnim anim;
    ZaAnimSourceData source;
    ASSERT_TRUE(anim.setUp(data, source));
    ASSERT_NE(nullptr, anim.model());
    ASSERT_NE(nullptr, anim.mapping());
    std::vector<std::string> mapped;
    for (int id = 0; id < anim.model()->bodies.count(); ++id) {
        const ZagBody* body = anim.model()->bodies[id];
        if (body && anim.mapping()->bodyMap(id))
            mapped.push_back(body->name().chars());
    }
    anim.tearDown();
    source.clear();
    ZtGlobalStatus().clear();
    ASSERT_GT(mapped.size(), 20u);

    std::ostringstream out;
    ASSERT_EQ(0, makeMirror(ZtStr(scratch.at("walk.anm").c_str()), ZtStr(scratch.at("mirror.cm").c_str()),
                            MakeMirrorOptions(), out));
    EXPECT_EQ(std::string::npos, out.str().find("Could not find mirror body")) << out.str();
    ZaCharacterMap map;
    map.load(ZtStr(scratch.at("mirror.cm").c_str()), true);
    ASSERT_EQ(nullptr, ZtGlobalStatus().latest());
    ASSERT_EQ(1, map.passCount());
    const ZaCMDMotionPass* pass = static_cast<const ZaCMDMotionPass*>(map.pass(0));
    ASSERT_TRUE(pass->isMotionPass());
    ASSERT_EQ(static_cast<int>(mapped.size()), pass->bodySets.count());
    for (int i = 0; i < pass->bodySets.count(); ++i) {
        const ZaCMDBodyExprs& set = *pass->bodySets[i];
        const std::string name = set.targetName.chars();
        SCOPED_TRACE(name);
        EXPECT_EQ(mapped[i], name);
        EXPECT_TRUE(MakeMirrorDetails::mirrorBodyName(set.targetName) == set.targetName);
        ASSERT_GT(set.exprs.count(), 0);
        for (int k = 0; k < set.exprs.count(); ++k) {
            const ZaCMDMotionExpr& expr = **set.exprs[k];
            ASSERT_TRUE(expr.isExplicit);
            const std::string text = expr.explicitText.chars();
            const bool readsItself = text.find("=" + name + ".") != std::string::npos ||
                                     text.find("+" + name + ".") != std::string::npos;
            EXPECT_TRUE(readsItself)
                << text;
        }
    }
}

// Small skeleton files whose names the descriptions below give.
const char* const LegsASF =
    ":version 2.10\n:name legs\n:units\n  mass kg\n  length in\n  angle deg\n"
    ":root\n  order tx ty tz rx ry rz\n  axis XYZ\n  position 0 36 0\n  orientation 0 0 0\n:bonedata\n"
    "  begin\n    id 1\n    name l_hip\n    direction 0 -1 0\n    length 16\n    axis 0 0 0 XYZ\n"
    "    dof rx ry rz\n  end\n"
    "  begin\n    id 2\n    name r_hip\n    direction 0 -1 0\n    length 16\n    axis 0 0 0 XYZ\n"
    "    dof rx ry rz\n  end\n"
    ":hierarchy\n  begin\n    root l_hip r_hip\n  end\n";
const char* const LegsHTR =
    "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 2\nNumFrames 1\n"
    "DataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits in\nRotationUnits Degrees\n"
    "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n"
    "[SegmentNames&Hierarchy]\nl_hip\tGLOBAL\nr_hip\tGLOBAL\n"
    "[BasePosition]\nl_hip\t4\t34\t0\t0\t0\t0\t16\nr_hip\t-4\t34\t0\t0\t0\t0\t16\n"
    "[l_hip]\n1\t0\t0\t0\t0\t0\t0\t1\n[r_hip]\n1\t0\t0\t0\t0\t0\t0\t1\n[EndOfFile]\n";
const char* const HipsBVH =
    "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 36 0\n"
    "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "\tEnd Site\n\t{\n\t\tOFFSET 0 -16 0\n\t}\n}\nMOTION\nFrames: 1\nFrame Time: 0.033333\n0 36 0 0 0 0\n";
const char* const TriangleOBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const char* const IncludeNamed = "INCLUDE {\n  FILE_NAME: named\n  BODY_ID_OFFSET: 10\n}\n";

// What makemirror does once the named file is refused.
enum class Refused {
    Fails,         // an ERROR report, exit 1
    GoesOn,        // the set-up goes on without the file: a WARNING report, the map saved
    SkinFails,     // a skin that does not import: exit 1
    LibraryOnly,   // a material library, reported as a warning; the outcome is the skin's
};

struct NamedFileCase
{
    const char* place;
    const char* named;         // the file that is a named pipe or /dev/zero
    const char* description;   // after the header; null: the description is the named file
    std::vector<std::pair<const char*, std::string>> files;
    Refused refused;
};

// Runs makemirror on desc.anm in dir and tells whether it refused the case's named file
// as the case expects; prints what it got otherwise.
bool makeMirrorRefuses(const NamedFileCase& c, const std::string& dir)
{
    if (::chdir(dir.c_str()) != 0)
        return false;
    std::ostringstream out;
    const int result = makeMirror(ZtStr("desc.anm"), ZtStr("mirror.cm"), MakeMirrorOptions(), out);
    const std::string text = out.str();
    const bool saved = ::access("mirror.cm", F_OK) == 0;
    bool ok = text.find(std::string(c.named) + "\": not a regular file.\n") != std::string::npos;
    switch (c.refused) {
    case Refused::Fails: ok = ok && result == 1 && text.find("\nERROR: ") != std::string::npos && !saved; break;
    case Refused::GoesOn:
        ok = ok && result == 0 && text.find("\nWARNING: ") != std::string::npos &&
             text.find("ERROR") == std::string::npos && saved;
        break;
    case Refused::SkinFails: ok = ok && result == 1 && !saved; break;
    case Refused::LibraryOnly: ok = ok && text.find("\nWARNING: ") != std::string::npos; break;
    }
    if (!ok)
        std::cerr << "exit status " << result << "\n" << text;
    return ok;
}

// A described file that is a named pipe nobody writes, or /dev/zero, is refused at once
// as no regular file, wherever its name is given; the refusal comes before the reader's
// own messages. A child runs each case, with an alarm in case it blocks.
TEST_F(MakeMirrorFile, NamedFilesThatAreNotRegularFilesAreRefusedAtOnce)
{
    const std::string scalingWithInclude = std::string("Zel Graphic Scaling File\nv1.00\n") + IncludeNamed;
    const std::string amcNamingASF = ":version 2.1\n:asf named\n:samples-per-second 30\n"
                                     ":fully-specified-by-channel\n:samples\n1\n"
                                     "root tx=0 ty=36 tz=0 rx=0 ry=0 rz=0\n";
    const NamedFileCase cases[] = {
        {"the description", "desc.anm", nullptr, {}, Refused::Fails},
        {"MODEL", "named", "MODEL: named\nMAPPING: skel.map\n", {}, Refused::Fails},
        {"MODEL, a compressed name", "named.gz", "MODEL: named.gz\nMAPPING: skel.map\n", {}, Refused::Fails},
        {"a sub-model INCLUDE", "named", "MODEL: top.mdl\nMAPPING: skel.map\n",
         {{"top.mdl", readFile(SharedInputs + "/skeleton/skel.mdl") + IncludeNamed}}, Refused::Fails},
        {"MAPPING", "named", "MODEL: skel.mdl\nMAPPING: named\n", {}, Refused::Fails},
        {"a mapping INCLUDE", "named", "MODEL: skel.mdl\nMAPPING: top.map\n",
         {{"top.map", readFile(SharedInputs + "/skeleton/skel.map") + IncludeNamed}}, Refused::Fails},
        {"MOTION", "named", "MODEL: skel.mdl\nMAPPING: skel.map\nMOTION: named\n", {}, Refused::GoesOn},
        {"SCALING", "named", "MODEL: skel.mdl\nMAPPING: skel.map\nSCALING: named\n", {}, Refused::GoesOn},
        {"a scaling INCLUDE", "named", "MODEL: skel.mdl\nMAPPING: skel.map\nSCALING: top.scl\n",
         {{"top.scl", scalingWithInclude}}, Refused::GoesOn},
        {"WAVEFRONT_OBJ", "named", "WAVEFRONT_OBJ: named\nMAPPING: skel.map\n", {}, Refused::Fails},
        {"mtllib", "named", "WAVEFRONT_OBJ: skin.obj\nMAPPING: skel.map\n",
         {{"skin.obj", std::string("mtllib named\n") + TriangleOBJ}}, Refused::LibraryOnly},
        {"ASF", "named", "ASF: named\n", {}, Refused::Fails},
        {"an :import-asf path", "named", "ASF: top.asf\n",
         {{"top.asf", ":version 2.10\n:name top\n:import-asf\n  path \"named\"\n"}}, Refused::Fails},
        {"AMC", "named", "ASF: legs.asf\nAMC: named\n", {{"legs.asf", LegsASF}}, Refused::Fails},
        {"the :asf of an AMC", "named", "AMC: legs.amc\n", {{"legs.amc", amcNamingASF}}, Refused::Fails},
        {"HTR", "named", "HTR: named\n", {}, Refused::Fails},
        {"the SKIN of an HTR", "named", "HTR: legs.htr\nSKIN: named\n", {{"legs.htr", LegsHTR}},
         Refused::SkinFails},
        {"BVH", "named", "BVH: named\n", {}, Refused::Fails},
        {"the SKIN of a BVH", "named", "BVH: hips.bvh\nSKIN: named\n", {{"hips.bvh", HipsBVH}},
         Refused::SkinFails},
        {"an INCLUDE of a keyword model SKIN", "named", "BVH: hips.bvh\nSKIN: skin.mdl\n",
         {{"hips.bvh", HipsBVH}, {"skin.mdl", std::string("Zel Graphic Model File\nv2.00\n") + IncludeNamed}},
         Refused::SkinFails},
    };
    for (const NamedFileCase& c : cases) {
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(c.place) + (pipe ? ", a named pipe" : ", /dev/zero"));
            ScratchDir scratch;
            ScopedEnv home("HOME", scratch.path());
            ScopedEnv plugins("ORVAN_PLUGINS", scratch.path());
            for (const char* name : {"skel.mdl", "skel.map", "skel.zsv"})
                ASSERT_TRUE(writeFile(scratch.at(name), readFile(SharedInputs + "/skeleton/" + name)));
            for (const auto& file : c.files)
                ASSERT_TRUE(writeFile(scratch.at(file.first), file.second));
            if (c.description) {
                ASSERT_TRUE(writeFile(scratch.at("desc.anm"),
                                      std::string("Zel Animation File\nv1.00\n") + c.description));
            }
            const std::string named = scratch.at(c.named);
            ASSERT_EQ(0, pipe ? ::mkfifo(named.c_str(), 0600) : ::symlink("/dev/zero", named.c_str()));
            EXPECT_EXIT(
                {
                    alarm(60);   // a safety net only: nothing may block
                    exit(makeMirrorRefuses(c, scratch.path()) ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

}  // namespace
