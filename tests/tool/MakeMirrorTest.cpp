// makemirror on the golden inputs and a real BVH: the map it writes loads back as the map
// it built and saves to the same bytes; skeleton skins stay unread; a BVH skeleton without
// side prefixes mirrors every mapped body onto itself.
#include "MakeMirror.h"

#include <gtest/gtest.h>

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
    const std::vector<std::string> files = packageFilesEndingIn("assimp-testmodels", {"/01_01.bvh"});
    ASSERT_FALSE(files.empty()) << "01_01.bvh of assimp-testmodels not found (dpkg -L assimp-testmodels)";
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

}  // namespace
