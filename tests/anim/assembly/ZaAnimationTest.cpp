// The animation container's set-up from descriptions of the system's own files, its
// children and clear, and the holder of an animation set-up's source documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"
#include "ZaAnimation.h"
#include "ZaCamera.h"
#include "ZaFixedVarMapping.h"
#include "ZaHTRDocument.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZaScaling.h"
#include "ZaTagList.h"

namespace {

// Camera model, mapping and a three-frame camera motion at 30 frames a second saved in a
// scratch directory, and a scaling of body 1.
class AnimationFiles : public ::testing::Test
{
protected:
    // The files are produced by the library's own writers, so the tests need no stored data. The
    // fatal check at the end keeps a test from running on files that were not written properly.
    void SetUp() override
    {
        ZaModel model;
        ZaMakeCameraModel(model);
        model.writeFile(path("camera.mdl").c_str());
        ZaMapping mapping;
        ZaMakeCameraMapping(mapping, 5);
        mapping.save(path("camera.map").c_str());
        ZaMotion motion;
        ZaMakeCameraMotion(motion, 1, 3);
        motion.setFrameRate(30.0f);
        motion.save(path("camera.sv").c_str(), ZtGlobalStatus());
        // The same motion is saved a second time with rate 0, which gives a file without a frame
        // rate for the partial descriptions.
        motion.setFrameRate(0.0f);
        motion.save(path("norate.sv").c_str(), ZtGlobalStatus());
        ZaScaling scaling;
        ZaBodyScaling b;
        b.bodyId = 1;
        b.scaling = ZtPoint(1, 1, 1);
        // With a scale of 1 on each axis the correction is the one visible effect, so applying the
        // scaling shows up as body 1 sitting at z = 7.
        b.correction = ZtPoint(0, 0, 7);
        scaling.addBodyScaling(b, ZtGlobalStatus());
        scaling.bodyCount = 1;
        scaling.save(path("lift.scl").c_str());
        // The message is evaluated just when the check fails, so indexing the list is fine when it
        // is empty.
        ASSERT_TRUE(messages().empty()) << messages()[0];
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    std::string path(const char* name) const { return dir.at(name); }
    // A description read from text with the scratch directory's files named by keyword.
    void describe(const std::string& body) { readText(description, body); }
    // The line ends with a line break, so results can be joined with + into a whole description.
    std::string line(const char* keyword, const char* file) const
    {
        return std::string(keyword) + ": " + path(file) + "\n";
    }

    ScratchDir dir;
    ZaAnimData description;
};

// The callback's log: the model's body count of each animation set up, children first.
void logSetUp(ZaAnimation& animation, const ZaAnimData&, void* user)
{
    // A -1 stands for an animation without a model. As each successful set-up adds one entry, the
    // list shows both the order of the calls and which animations were left out.
    static_cast<std::vector<int>*>(user)->push_back(animation.model ? animation.model->bodyCount() : -1);
}

}  // namespace

TEST_F(AnimationFiles, CameraPathsNeedNoFile)
{
    // The bracketed name takes the place of a file path and selects the built-in camera model and
    // mapping, so nothing is read from the scratch directory.
    describe("MODEL: [camera]\nMAPPING: [camera]\n");
    ZaAnimation animation;
    ASSERT_TRUE(animation.setUp(description, true, 0, nullptr, nullptr));
    EXPECT_TRUE(messages().empty());
    ASSERT_TRUE(animation.model && animation.mapping);
    EXPECT_TRUE(ZaIsCameraModel(animation.model));
    ZaMapping camera;
    ZaMakeCameraMapping(camera, 5);
    EXPECT_TRUE(*animation.mapping == camera);
    EXPECT_TRUE(animation.mapping->fixedSet.enabled);
    // The set of fixed variables is switched on but starts out empty.
    EXPECT_TRUE(animation.mapping->fixedSet.ids.empty());
    EXPECT_EQ(animation.motion, nullptr);
    // -1 means that no frame rate is known; here there is no motion that could supply one.
    EXPECT_EQ(animation.frameRate, -1.0f);
    animation.clear();
    EXPECT_EQ(animation.model, nullptr);
    EXPECT_EQ(animation.mapping, nullptr);
}

TEST_F(AnimationFiles, OwnFilesLoadInOrderAndTheScalingIsApplied)
{
    describe(line("MODEL", "camera.mdl") + line("MAPPING", "camera.map") + line("MOTION", "camera.sv") +
             line("SCALING", "lift.scl") + "TRANSLATION: 1 2 3\nROTATION: 90 0 0\nSCALE: 2 2 2\n");
    ZaAnimation animation;
    ASSERT_TRUE(animation.setUp(description, false, 0, nullptr, nullptr));
    EXPECT_TRUE(messages().empty()) << messages()[0];
    ASSERT_TRUE(animation.model && animation.mapping && animation.motion && animation.scaling);
    EXPECT_EQ(animation.motion->frameCount(), 3);
    // The description names no rate, so this one comes from the motion file.
    EXPECT_EQ(animation.frameRate, 30.0f);
    // Shows that the scaling was applied to the loaded model and not merely stored beside it.
    EXPECT_EQ(animation.model->body(1)->m_transform.translation(), ZtPoint(0, 0, 7));
    EXPECT_EQ(animation.translation, ZtPoint(1, 2, 3));
    // The description gives angles in degrees and the animation holds them in radians: 90 becomes
    // 1.5707964.
    EXPECT_EQ(animation.rotation, ZtPoint(1.5707964f, 0, 0));
    EXPECT_EQ(animation.scale, ZtPoint(2, 2, 2));
    animation.clear();
}

// Each block leaves out something that a full set-up would have. None of these is an error; the
// missing parts keep their defaults.
TEST_F(AnimationFiles, PartialDescriptions)
{
    {
        SCOPED_TRACE("no path at all");
        describe("TRANSLATION: 4 5 6\n");
        ZaAnimation animation;
        ASSERT_TRUE(animation.setUp(description, true, 0, nullptr, nullptr));
        EXPECT_EQ(animation.model, nullptr);
        EXPECT_EQ(animation.frameRate, -1.0f);
        EXPECT_EQ(animation.translation, ZtPoint(4, 5, 6));
        // No SCALE line was given, and the default is 1 on each axis, so the placement does not
        // flatten the animation.
        EXPECT_EQ(animation.scale, ZtPoint(1, 1, 1));
    }
    {
        SCOPED_TRACE("a motion without FRAME_RATE");
        describe(line("MOTION", "norate.sv"));
        ZaAnimation animation;
        ASSERT_TRUE(animation.setUp(description, true, 0, nullptr, nullptr));
        ASSERT_NE(animation.motion, nullptr);
        // A motion without a rate is reported as -1, the same as having no motion, and not as the
        // stored 0.
        EXPECT_EQ(animation.frameRate, -1.0f);
        animation.clear();
    }
    {
        SCOPED_TRACE("a scaling without a model");
        describe(line("SCALING", "lift.scl"));
        ZaAnimation animation;
        ASSERT_TRUE(animation.setUp(description, true, 0, nullptr, nullptr));
        // There is no model to apply the scaling to, but the document itself is still kept.
        ASSERT_NE(animation.scaling, nullptr);
        EXPECT_TRUE(animation.scaling->hasBodyScaling(1));
        animation.clear();
    }
}

// A set-up that fails halfway must give back what it had already loaded. In the first case the
// model and the mapping are fine and just the motion is missing, yet both pointers have to be null
// afterwards.
TEST_F(AnimationFiles, AFailingFileKeepsNothing)
{
    // A null message means that an error is required but its wording is left open.
    const struct
    {
        const char* name;
        std::string text;
        const char* newest;
    } cases[] = {
        {"missing motion", line("MODEL", "camera.mdl") + line("MAPPING", "camera.map") + line("MOTION", "none.sv"),
         nullptr},
        {"missing model", line("MODEL", "none.mdl") + line("MOTION", "camera.sv"), nullptr},
        {"missing scaling", line("MODEL", "camera.mdl") + line("SCALING", "none.scl"), nullptr},
        {"ASF", "ASF: a.asf\n", "ASF type animations are not supported."},
        {"HTR", "HTR: a.htr\n", "HTR type animations are not supported."},
        {"BVH", "BVH: a.bvh\n", "BVH type animations are not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The placement line is added to each case to show that a failed set-up leaves the
        // translation at zero as well.
        describe(c.text + "TRANSLATION: 1 1 1\n");
        ZaAnimation animation;
        std::vector<int> log;
        EXPECT_FALSE(animation.setUp(description, true, 0, logSetUp, &log));
        EXPECT_TRUE(ZtLastStatusIsError());
        if (c.newest) {
            EXPECT_EQ(messages().at(0), c.newest);
        }
        EXPECT_EQ(animation.model, nullptr);
        EXPECT_EQ(animation.mapping, nullptr);
        EXPECT_EQ(animation.motion, nullptr);
        EXPECT_EQ(animation.scaling, nullptr);
        EXPECT_EQ(animation.translation, ZtPoint(0, 0, 0));
        EXPECT_TRUE(log.empty());

        ZtGlobalStatus().clear();
        // The form that allocates the animation reports the same failures by returning null. The
        // chain is cleared first so that it starts without the errors of the call above.
        EXPECT_EQ(ZaAnimation::create(description, true, 0, nullptr, nullptr), nullptr);
    }
}

TEST_F(AnimationFiles, ChildrenAreSetUpFirstAndFailuresBecomeWarnings)
{
    // Four children: one naming an unknown body, one that is correct and has a child of its own,
    // one with a missing motion file and one of an unsupported kind. The first two are kept and
    // the last two dropped, without failing the parent.
    describe(line("MODEL", "camera.mdl") +
             "ANIMATION {\n  PARENT_BODY: NoSuchBody\n  MODEL: [camera]\n}\n"
             "ANIMATION {\n  PARENT_BODY: CameraPose\n  MODEL: [camera]\n"
             "  ANIMATION {\n    PARENT_BODY: CameraFocalLength\n  }\n}\n"
             "ANIMATION {\n  " + line("MOTION", "none.sv") + "}\n"
             "ANIMATION {\n  BVH: a.bvh\n}\n");
    ZaAnimation animation;
    std::vector<int> log;
    ASSERT_TRUE(animation.setUp(description, true, 7, logSetUp, &log));
    // The grandchild has no model of its own: -1; then its parent, the first child, the top.
    EXPECT_EQ(log, (std::vector<int>{5, -1, 5, 5}));
    ASSERT_EQ(animation.children.count(), 2);
    const ZaAnimation* unknown = *animation.children[0];
    const ZaAnimation* known = *animation.children[1];
    // An unknown parent body costs the child its attachment, not its place in the list.
    EXPECT_EQ(unknown->parentBody, nullptr);
    ASSERT_NE(known->parentBody, nullptr);
    EXPECT_EQ(known->parentBody, animation.model->findBody("CameraPose"));
    ASSERT_EQ(known->children.count(), 1);
    const ZaAnimation* grandchild = *known->children[0];
    // The name is looked up in the model of the direct parent, not in that of the top animation.
    EXPECT_EQ(grandchild->parentBody, known->model->findBody("CameraFocalLength"));

    Messages got = messages();
    // The errors raised while setting up a child must have become warnings, or the caller would
    // take the whole set-up for failed. messages() marks warnings with "W: ".
    EXPECT_FALSE(ZtLastStatusIsError());
    EXPECT_EQ(got.front(), "W: BVH type animations are not supported.");
    // Searched for rather than indexed, because the messages of the other children follow it in
    // the chain.
    EXPECT_NE(std::find(got.begin(), got.end(),
                        "W: Animation is a child of body NoSuchBody but the parent animation has no body with that "
                        "name."),
              got.end());
    animation.clear();
    EXPECT_EQ(animation.children.count(), 0);

    // Without withChildren no child is set up.
    ZtGlobalStatus().clear();
    ZaAnimation alone;
    log.clear();
    ASSERT_TRUE(alone.setUp(description, false, 0, logSetUp, &log));
    // The same description with children switched off: the callback runs once, for the top
    // animation, and the broken children cause no failure.
    EXPECT_EQ(log, std::vector<int>{5});
    EXPECT_EQ(alone.children.count(), 0);
    alone.clear();
}

TEST_F(AnimationFiles, AChildOfABodyWithoutAParentModel)
{
    // The top animation has no model to search for the body, which gets a warning of its own. The
    // child is kept all the same, without a parent body.
    describe("ANIMATION {\n  PARENT_BODY: hand\n}\n");
    ZaAnimation animation;
    ASSERT_TRUE(animation.setUp(description, true, 0, nullptr, nullptr));
    EXPECT_EQ(messages(),
              Messages{"W: Animation is a child of body hand but the parent animation has no model."});
    ASSERT_EQ(animation.children.count(), 1);
    EXPECT_EQ((*animation.children[0])->parentBody, nullptr);
}

TEST_F(AnimationFiles, FromAFile)
{
    const std::string child = path("child.anm");
    ASSERT_TRUE(writeFile(child, "Zel Animation File\nv1.00\nMODEL: [camera]\n"));
    const std::string top = path("top.anm");
    // Here the child is named by a path and not written as a block, so its own file has to be
    // opened and read as part of the set-up.
    ASSERT_TRUE(writeFile(top, "Zel Animation File\nv1.00\n" + line("MOTION", "camera.sv") +
                                   "ANIMATION: " + child + "\n"));
    ZtGlobalStatus().clear();
    ZaAnimation* animation = ZaAnimation::createFromFile(top.c_str(), true, 0, nullptr, nullptr);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->frameRate, 30.0f);
    ASSERT_EQ(animation->children.count(), 1);
    EXPECT_NE((*animation->children[0])->model, nullptr);
    // The caller owns the created animation: clear() lets go of its documents and children, then
    // the object itself is deleted.
    animation->clear();
    delete animation;

    ZaAnimation other;
    // Fills an animation the caller already has; a file that cannot be read gives false and leaves
    // an error in the chain.
    EXPECT_FALSE(ZaAnimation::setUpFromFile(other, path("none.anm").c_str(), true, 0, nullptr, nullptr));
    EXPECT_TRUE(ZtLastStatusIsError());
}

// Follows one set of documents through the three ways of passing them on: clone makes separate
// copies, takeFrom moves them and empties the giver, and shareFrom hands over the same pointers.
TEST(ZaAnimSourceData, CloneTakeShareAndClear)
{
    ZaAnimSourceData source;
    source.builtFromObjSkin = true;
    source.asfDocument = new ZaASFDocument;
    source.amcHeader = new ZaAMCHeader;
    source.htrHeader = new ZaHTRHeader;
    source.htrHeader->numFrames = 12;
    source.htrTags = new ZaTagList;
    source.htrTags->setTag("hips", "GLOBAL");
    source.timecodeStreams.resize(2);
    source.bvhFrameTime = 0.04f;
    source.scalingAsRead = new ZaScaling;
    source.scalingAsRead->addInclude("a.scl", 1);
    source.mappingAsRead = new ZaMapping;

    ZaAnimSourceData* copy = source.clone();
    // Different pointers with equal contents show a deep copy; changing the copy's tags cannot
    // reach the source.
    ASSERT_NE(copy->htrTags, source.htrTags);
    EXPECT_EQ(copy->htrTags->findTag("hips"), ZtStr("GLOBAL"));
    EXPECT_EQ(copy->htrHeader->numFrames, 12);
    EXPECT_TRUE(*copy->scalingAsRead == *source.scalingAsRead);
    EXPECT_NE(copy->asfDocument, nullptr);
    EXPECT_NE(copy->amcHeader, nullptr);
    // Left null in the source on purpose, so that cloning an absent document is covered too.
    EXPECT_EQ(copy->modelDataAsRead, nullptr);
    EXPECT_EQ(copy->timecodeStreams.count(), 2);
    EXPECT_TRUE(copy->builtFromObjSkin);
    EXPECT_EQ(copy->bvhFrameTime, 0.04f);

    ZaAnimSourceData taken;
    taken.takeFrom(*copy);
    // The giver must drop its pointers; otherwise deleting the copy below could take away
    // documents that now belong to the taker.
    EXPECT_EQ(copy->htrTags, nullptr);
    EXPECT_EQ(copy->timecodeStreams.count(), 0);
    EXPECT_FALSE(copy->builtFromObjSkin);
    EXPECT_NE(taken.scalingAsRead, nullptr);
    delete copy;

    ZaAnimSourceData shared;
    shared.shareFrom(taken);
    EXPECT_EQ(shared.htrTags, taken.htrTags);
    EXPECT_EQ(shared.scalingAsRead, nullptr);   // mapping and scaling stay
    EXPECT_EQ(shared.bvhFrameTime, 0.04f);

    // Clearing resets plain values such as the frame time along with the documents, so the holder
    // can be filled again from a fresh state.
    taken.clear();
    EXPECT_EQ(taken.htrTags, nullptr);
    EXPECT_EQ(taken.bvhFrameTime, 0.0f);
    source.clear();
    EXPECT_EQ(source.asfDocument, nullptr);
    EXPECT_EQ(source.timecodeStreams.count(), 0);
}
