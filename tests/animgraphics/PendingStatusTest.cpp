// The drawable model, its materials and files, the camera model, the animation set-up and
// the motion export with nothing, an unrelated warning or an unrelated error newest on the
// global chain when they start. An error already newest stops them at their first test of
// the chain (a save then leaves an existing file as it was, with no temporary beside it); a
// warning never does; what a step demotes is only what it added itself.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"
#include "ZaAnimData.h"
#include "ZaAnimation.h"
#include "ZaCamera.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaMotion.h"
#include "ZagAnim.h"
#include "ZagExportMotion.h"
#include "ZagMaterial.h"
#include "ZagAnimSetUp.h"
#include "ZagMaterialTestSupport.h"
#include "ZagModel.h"
#include "ZgTextureRegistry.h"
#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

const char* const ModelText =
    "Zel Graphic Model File\nv2.00\n"
    "BODY {\n  NAME: hips\n  ID: 1\n  PARENT_NAME: GLOBAL\n  COORDINATE_SYSTEM {\n"
    "    TRANSLATION: 0 1 0\n    ROTATION: 0 0 0 X Y Z\n  }\n}\n"
    "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0.5 0.25\n}\n";

ZaModelData modelData()
{
    ZaModelData data;
    std::istringstream in(ModelText);
    data.readWithHeader(in, ".", false);
    return data;
}

ZtPath pathOf(const std::string& p)
{
    return ZtPath(ZtStr(p.c_str()));
}

std::string modelOutcome(const ZagModel& model)
{
    if (model.isEmpty())
        return "empty";
    return "bodies " + std::to_string(model.bodyCount) + " materials " + std::to_string(model.materialCount());
}

// Whether a save left the old content or put a new one in its place, and the files there.
std::string saveOutcome(const ScratchDir& dir, const std::string& file)
{
    const std::string content = readFile(file);
    std::string out = content == "old\n" ? "kept" : content.empty() ? "emptied" : "replaced";
    out += ", files";
    for (const std::string& name : dir.entries())
        out += " " + name;
    return out;
}

// What one call works on, made fresh for every run.
struct State
{
    ~State()
    {
        anim.tearDown();
        source.clear();
    }
    ZagModel model;
    ZaModelData data;
    ZaModel legacy;
    ZaASFDocument asf;
    ZaAnimData description;
    ZagAnim anim;
    ZaAnimSourceData source;
};

std::string setUpOutcome(State& s)
{
    const bool ok = s.anim.setUp(s.description, s.source);
    std::string out = ok ? "set up" : "failed";
    out += s.anim.model() ? ", model" : ", no model";
    out += s.anim.motion() ? ", motion" : ", no motion";
    return out;
}

struct Row
{
    const char* name;
    std::function<void(State&)> prepare;   // before the pending message is left; may be empty
    std::function<std::string(State&)> run;
    // With nothing or a warning pending: the outcome and the call's own messages (tagged,
    // newest first, above the pending one).
    std::string clean;
    std::vector<std::string> cleanMessages;
    // With an error pending.
    std::string stopped;
    std::vector<std::string> stoppedMessages;
};

// The messages a call adds with the given message pending, tagged and newest first.
std::vector<std::string> addedBy(Pending pending, const std::function<void()>& call)
{
    leavePending(pending);
    call();
    std::vector<std::string> all = taggedMessageTexts();
    all.resize(all.size() - pendingTagged(pending).size());
    ZtGlobalStatus().clear();
    return all;
}

class PendingStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(images.path().empty());
        ZtGlobalStatus().clear();
    }
    void TearDown() override
    {
        ZgClearTextureRegistry();
        ZtGlobalStatus().clear();
    }

    ScratchDir images;
};

TEST_F(PendingStatusTest, ModelsMaterialsSetUpAndExportStopOnAnErrorAlreadyNewest)
{
    const std::string png = images.at("skin.png");
    ASSERT_TRUE(zagtest::writeImage(png, 2, 1, 200, 100, 50));
    const std::string missing = images.at("missing.png");
    const std::string modelFile = images.at("model.mdl");
    ASSERT_TRUE(writeFile(modelFile, ModelText));
    const std::string missingMotion = images.at("missing.zsv");
    ScratchDir modelSaves;
    ScratchDir motionSaves;
    ASSERT_FALSE(modelSaves.path().empty() || motionSaves.path().empty());
    const std::string savedModel = modelSaves.at("out.mdl");
    const std::string savedMotion = motionSaves.at("cam.zsv");

    // The messages of the neighbours' own failures, as they are with a clean chain and with
    // an error pending: the rows expect them demoted, respectively untouched.
    std::vector<std::string> unreadable = addedBy(Pending::Nothing, [&] {
        ZtStatusChain check;
        ZtCheckRegularFile(missing.c_str(), check);
        const std::vector<std::string> texts = messageTexts(check);
        for (auto text = texts.rbegin(); text != texts.rend(); ++text)
            ZtError(ZtStr(text->c_str()));
    });
    for (std::string& text : unreadable)
        text.replace(0, 3, "W: ");
    unreadable.insert(unreadable.begin(), "W: Could not read texture.");
    const auto motionLoad = [&] { ZaMotion().load(ZtResolveCompressedPath(missingMotion.c_str()).chars()); };
    std::vector<std::string> motionDemoted = addedBy(Pending::Nothing, motionLoad);
    ASSERT_FALSE(motionDemoted.empty());
    motionDemoted.front().replace(0, 3, "W: ");
    const std::vector<std::string> motionPending = addedBy(Pending::Error, motionLoad);

    auto material = [](const std::string& image) {
        ZaMDMaterial d;
        d.textures.append(zagtest::textureEntry(image));
        ZagMaterial m(d, 1);
        return "textures " + std::to_string(m.textures.count());
    };
    auto ownFiles = [](State& s) { s.description.kind = ZaAnimData::KindOwnFiles; };

    const Row rows[] = {
        // A material made with the error pending clears the model.
        {"a model built from model data", [](State& s) { s.data = modelData(); },
         [](State& s) {
             s.model.setFromModelData(s.data);
             return modelOutcome(s.model);
         },
         "bodies 1 materials 1", {}, "empty", {}},
        {"record-form geometry added to a model",
         [](State& s) {
             s.model.setFromModelData(modelData());
             ZaMaterial m;
             m.id = 1;
             m.name = "extra";
             s.legacy.addMaterial(m);
         },
         [](State& s) {
             s.model.addLegacyGeometry(s.legacy);
             return modelOutcome(s.model);
         },
         "bodies 1 materials 2", {}, "empty", {}},
        {"a material with a readable texture", nullptr, [&](State&) { return material(png); },
         "textures 1", {}, "textures 0", {}},
        // The pending error is neither demoted nor covered by "Could not read texture.".
        {"a material with an unreadable texture", nullptr, [&](State&) { return material(missing); },
         "textures 0", unreadable, "textures 0", {}},
        // The skeleton's record-form model is refused, so no drawable model is made.
        {"the drawable model of a skeleton",
         [](State& s) {
             s.description.kind = ZaAnimData::KindASF;
             s.asf.readFile(fixture("setup/walker.asf").c_str());
             ASSERT_EQ(taggedMessageTexts(), std::vector<std::string>{});
         },
         [](State& s) {
             ZagModel* built = nullptr;
             const bool ok = ZagBuildASFModel(s.description, s.asf, built);
             std::string out = std::string(ok ? "built" : "failed") + ", " + (built ? modelOutcome(*built) : "no model");
             delete built;
             return out;
         },
         "built, bodies 3 materials 1", {}, "failed, no model", {"E: Unable to build model."}},
        {"a model file read by path", nullptr,
         [&](State& s) {
             s.model.read(modelFile.c_str());
             return modelOutcome(s.model);
         },
         "bodies 1 materials 1", {}, "empty", {}},
        {"a model file saved over an existing one",
         [&](State& s) {
             s.model.setFromModelData(modelData());
             ASSERT_TRUE(writeFile(savedModel, "old\n"));
         },
         [&](State& s) {
             s.model.write(savedModel.c_str());
             return saveOutcome(modelSaves, savedModel);
         },
         "replaced, files out.mdl", {}, "kept, files out.mdl",
         {"E: Unable to save file \"" + savedModel + "\"."}},
        {"the camera model", nullptr,
         [](State& s) {
             s.model.makeCameraModel();
             return std::string(s.model.isFullCameraModel() ? "camera" : "no camera");
         },
         "camera", {}, "no camera", {}},
        {"an animation of the camera model",
         [&](State& s) {
             ownFiles(s);
             s.description.model = pathOf("[camera]");
         },
         setUpOutcome, "set up, model, no motion", {}, "failed, no model, no motion", {}},
        // The motion's own error is demoted and the set-up goes on; a pending one fails it.
        {"an animation whose motion file does not read",
         [&](State& s) {
             ownFiles(s);
             s.description.motion = pathOf(missingMotion);
         },
         setUpOutcome, "set up, no model, no motion", motionDemoted, "failed, no model, no motion",
         motionPending},
        {"an animation of an empty skeleton description",
         [](State& s) { s.description.kind = ZaAnimData::KindASF; },
         setUpOutcome, "set up, no model, no motion", {}, "failed, no model, no motion", {}},
        {"a motion exported over an existing file",
         [&](State& s) {
             ownFiles(s);
             s.description.model = pathOf("[camera]");
             s.description.mapping = pathOf("[camera]");
             ASSERT_TRUE(s.anim.setUp(s.description, s.source));
             ASSERT_TRUE(writeFile(savedMotion, "old\n"));
         },
         [&](State& s) {
             ZaMotion motion;
             ZaMakeCameraMotion(motion, 1, 3);
             ZagExportMotion(motion, ZtStr(savedMotion.c_str()), s.anim, s.description, s.source,
                             ZaAMCFrameRange(), ZtStr());
             return saveOutcome(motionSaves, savedMotion);
         },
         "replaced, files cam.zsv", {}, "kept, files cam.zsv",
         {"E: Unable to save file \"" + savedMotion + "\"."}},
    };

    for (const Row& row : rows) {
        for (Pending pending : AllPendings) {
            SCOPED_TRACE(std::string(row.name) + ", pending " + pendingName(pending));
            ZgClearTextureRegistry();
            ZtGlobalStatus().clear();
            State s;
            if (row.prepare)
                row.prepare(s);
            ASSERT_EQ(taggedMessageTexts(), std::vector<std::string>{});
            leavePending(pending);
            const std::string outcome = row.run(s);
            const bool stops = pending == Pending::Error;
            EXPECT_EQ(outcome, stops ? row.stopped : row.clean);
            EXPECT_EQ(taggedMessageTexts(), withPending(stops ? row.stoppedMessages : row.cleanMessages, pending));
        }
    }
}

}  // namespace
