/*
 * Checks how a model is recognised as a basic or full camera, how camera bodies are found by name
 * from a pose body, and how camera values are read from and written to a frame. The setters need
 * both halves of the Camera fixture: the model supplies the bodies, and the mapping ties their
 * channels to variables of the frame. After a change to the mapping's fixed set the tests make new
 * setters. Other body layouts are built by hand with modelOf, so that ids, parents and names can
 * be varied one at a time.
 */
#include "ZagCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestSupport.h"
#include "ZaCamera.h"
#include "ZaFixedVarMapping.h"
#include "ZaFrame.h"
#include "ZaModel.h"
#include "ZaUnlockedTransform.h"
#include "ZagBody.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZtStatus.h"

namespace {

// A camera model with its camera mapping, and a frame of the full camera's variables.
struct Camera
{
    explicit Camera(bool basic = false)
    {
        // The status is global, so it is cleared first; the check at the end of the constructor
        // then sees only what making this camera reported.
        ZtGlobalStatus().clear();
        if (basic) {
            ZaModel legacy;
            ZaMakeBasicCameraModel(legacy);
            model.setFromLegacyModel(legacy);
            ZaMakeBasicCameraMapping(mapping);
        } else {
            model.makeCameraModelAndMapping(mapping, 5);
        }
        EXPECT_EQ(nullptr, ZtGlobalStatus().latest());
    }
    ZagBody* pose() const { return model.findBody("CameraPose"); }

    ZagModel model;
    ZaFixedVarMapping mapping;
    // The values start at zero, which later tests rely on to tell a channel that was never written
    // from one that was.
    ZaFrame frame{1, 13};
};

// Reference body, then the named bodies with their ids and parents.
std::unique_ptr<ZagModel> modelOf(const std::vector<std::tuple<int, int, const char*>>& bodies)
{
    // The bodies are made in a local legacy model and converted; the caller owns the result, which
    // outlives that legacy model.
    ZaModel legacy;
    legacy.addReferenceBody();
    for (const auto& b : bodies)
        legacy.createBody(std::get<0>(b), std::get<1>(b), std::get<2>(b), ZtCoordSystem());
    std::unique_ptr<ZagModel> m(new ZagModel);
    m->setFromLegacyModel(legacy);
    return m;
}

}  // namespace

TEST(ZagCameraModel, MakeAndRecognise)
{
    Camera c;
    EXPECT_TRUE(c.model.isCameraModel() || c.model.isFullCameraModel());
    EXPECT_TRUE(c.model.isFullCameraModel());
    EXPECT_FALSE(c.model.isCameraModel());   // five bodies are more than the basic three
    ZtList<ZagMaterial*> found;
    c.model.findMaterials("camera", found);
    ASSERT_EQ(1, found.count());
    const ZagMaterial* m = *found[0];
    EXPECT_EQ(65284u, m->flatColor);
    EXPECT_FALSE(m->lit);
    EXPECT_EQ(65284, c.model.cameraColor());
    EXPECT_EQ(65284, ZagDefaultCameraColor());
    c.model.setCameraColor(255);
    EXPECT_EQ(255, c.model.cameraColor());
    EXPECT_TRUE(ZagIsCameraMapping(&c.mapping));
    EXPECT_TRUE(c.model.cameraTrivialCheck());

    Camera basic(true);
    EXPECT_TRUE(basic.model.isCameraModel());
    EXPECT_FALSE(basic.model.isFullCameraModel());

    // The five bodies, but the film back with id 3 and the focal length with id 2.
    auto swapped = modelOf({{1, 0, "CameraPose"}, {3, 1, "CameraFilmBack"}, {2, 1, "CameraFocalLength"},
                            {4, 1, "CameraImageOffset"}, {5, 1, "CameraImageScale"}});
    // All five names are present, so this fails on the ids alone: names do not suffice for either
    // kind of camera.
    EXPECT_FALSE(swapped->isCameraModel());
    EXPECT_FALSE(swapped->isFullCameraModel());
    swapped->setCameraColor(12);   // no camera material: nothing happens
    // Without a camera material the getter falls back to the default colour, so the 12 set above
    // leaves no trace.
    EXPECT_EQ(65284, swapped->cameraColor());
}

TEST(ZagCameraBodies, FoundByPrefixAndSuffix)
{
    auto m = modelOf({{1, 0, "cam2_CameraPose_L"},
                      {2, 1, "cam2_CameraFilmBack_L"},
                      {3, 1, "cam2_CameraFocalLength_L"},
                      {4, 1, "CameraFilmBack"},
                      {6, 0, "CameraPose"},
                      {7, 6, "CameraFilmBack"},
                      {8, 6, "CameraFocalLength"},
                      {9, 6, "CameraImageOffset"},
                      {10, 6, "CameraImageScale"},
                      {11, 0, "Pose"}});
    ZagCameraBodies b;
    ZagBody* pose = m->body(1);
    // With true, the image offset and scale bodies are required too. Body 1 has neither among its
    // children, so the search fails.
    EXPECT_FALSE(ZagFindCameraBodies(pose, true, b));
    EXPECT_EQ(nullptr, b.pose);   // untouched on false
    ASSERT_TRUE(ZagFindCameraBodies(pose, false, b));
    // The pose name puts "cam2_" before and "_L" after "CameraPose", and the children must carry
    // the same prefix and suffix. Body 4, a plain "CameraFilmBack" under the same parent, is
    // therefore passed over.
    EXPECT_EQ(m->body(2), b.filmBack);
    EXPECT_EQ(m->body(3), b.focalLength);
    EXPECT_EQ(nullptr, b.imageOffset);
    EXPECT_TRUE(ZagHasCameraBodies(pose));

    ZagCameraBodies full;
    ASSERT_TRUE(ZagFindCameraBodies(m->body(6), true, full));
    EXPECT_EQ(m->body(9), full.imageOffset);
    EXPECT_EQ(m->body(10), full.imageScale);
    // Neither name contains "CameraPose", so neither body can start a search.
    EXPECT_FALSE(ZagHasCameraBodies(m->body(11)));
    EXPECT_FALSE(ZagHasCameraBodies(m->body(2)));
    // This lookup takes the name exactly as given and looks only among the children of pose: it
    // finds body 4, not the decorated body 2 nor body 7 under another parent. Body 10 is likewise
    // out of reach for the next line.
    EXPECT_EQ(m->body(4), ZagFindChildBodyByName(pose, "CameraFilmBack"));
    EXPECT_EQ(nullptr, ZagFindChildBodyByName(pose, "CameraImageScale"));
}

TEST(ZagCameraSetters, FilmBackFocalLengthAndImage)
{
    Camera c;
    ZagCameraSetters setters(c.pose(), c.mapping);
    ZaSetCameraFilmBack(c.frame, c.mapping, 3.0f, 4.0f);
    ZagFilmBack fb;
    ASSERT_TRUE(setters.readFilmBack(fb, c.frame));
    // Width 3 and height 4 give aspect 3 / 4 = 0.75 and diagonal sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(0.75f, fb.aspect);
    EXPECT_FLOAT_EQ(5.0f, fb.diagonal);

    // Zeroed so that the sizes read back can only come from the write. It inverts the read: height
    // 5 / sqrt(1 + 0.75 * 0.75) = 4, width 0.75 * 4 = 3.
    ZaSetCameraFilmBack(c.frame, c.mapping, 0.0f, 0.0f);
    ASSERT_TRUE(setters.writeFilmBack(c.frame, fb));
    float w = 0, h = 0;
    ZaGetCameraFilmBack(c.frame, c.mapping, w, h);
    EXPECT_NEAR(3.0f, w, 1e-5f);
    EXPECT_NEAR(4.0f, h, 1e-5f);

    // A zero height allows no aspect, so the read fails and must leave the caller's value alone;
    // the 9 shows that it does.
    ZaSetCameraFilmBack(c.frame, c.mapping, 3.0f, 0.0f);
    ZagFilmBack untouched;
    untouched.aspect = 9.0f;
    EXPECT_FALSE(setters.readFilmBack(untouched, c.frame));
    EXPECT_EQ(9.0f, untouched.aspect);

    ZagFocalLength fl;
    ZaSetCameraFocalLength(c.frame, c.mapping, 0.0f);
    EXPECT_FALSE(setters.readFocalLength(fl, c.frame));
    fl.value = 35.0f;
    ASSERT_TRUE(setters.writeFocalLength(c.frame, fl));
    EXPECT_EQ(35.0f, ZaGetCameraFocalLength(c.frame, c.mapping));
    ZagFocalLength back;
    ASSERT_TRUE(setters.readFocalLength(back, c.frame));
    EXPECT_EQ(35.0f, back.value);

    ZagCameraImage image;
    // Four different values, so that two swapped channels would show.
    image.scaleX = 2.0f;
    image.scaleY = 3.0f;
    image.offsetX = 0.5f;
    image.offsetY = -0.5f;
    setters.writeImage(c.frame, image);
    ZagCameraImage read;
    ASSERT_TRUE(setters.readImage(read, c.frame));
    EXPECT_EQ(2.0f, read.scaleX);
    EXPECT_EQ(3.0f, read.scaleY);
    EXPECT_EQ(0.5f, read.offsetX);
    EXPECT_EQ(-0.5f, read.offsetY);
}

TEST(ZagCameraSetters, WithoutImageBodiesOrCameraBodies)
{
    Camera basic(true);
    ZagCameraSetters setters(basic.pose(), basic.mapping);
    EXPECT_TRUE(setters.filmBackWidth.hasTransform());
    ZagCameraImage image;
    image.scaleX = 7.0f;
    image.offsetY = 7.0f;
    // Unlike a failed film back read, a failed image read does change its argument: the 7s are
    // replaced by scale 1 and offset 0.
    EXPECT_FALSE(setters.readImage(image, basic.frame));
    EXPECT_EQ(1.0f, image.scaleX);
    EXPECT_EQ(1.0f, image.scaleY);
    EXPECT_EQ(0.0f, image.offsetX);
    EXPECT_EQ(0.0f, image.offsetY);

    // Body 2 is not a pose body, so these setters find no channels and every write must leave the
    // frame as it was.
    ZagCameraSetters none(basic.model.body(2), basic.mapping);
    EXPECT_FALSE(none.filmBackWidth.hasTransform());
    ZagFilmBack fb{0.75f, 5.0f};
    EXPECT_FALSE(none.writeFilmBack(basic.frame, fb));
    EXPECT_FALSE(none.writeFocalLength(basic.frame, ZagFocalLength{35.0f}));
    none.writeImage(basic.frame, ZagCameraImage());
    for (int i = 0; i < basic.frame.count(); ++i)
        EXPECT_EQ(0.0f, basic.frame[i].value);
}

TEST(ZagCameraSetters, FixedAndLockedChannelsAreLeftUnwritten)
{
    Camera c;
    ZagCameraSetters open(c.pose(), c.mapping);
    ASSERT_TRUE(open.filmBackWidth.hasTransform());
    const int widthId = open.filmBackWidth.transform().sysVarIds()[0];
    c.mapping.fixedSet.ids.insert(widthId);
    ZagCameraSetters fixed(c.pose(), c.mapping);
    // The write still reports success with the width variable fixed; only the height, 4, reaches
    // the frame and the width stays 0.
    ASSERT_TRUE(fixed.writeFilmBack(c.frame, ZagFilmBack{0.75f, 5.0f}));
    float w = 0, h = 0;
    ZaGetCameraFilmBack(c.frame, c.mapping, w, h);
    EXPECT_EQ(0.0f, w);
    EXPECT_NEAR(4.0f, h, 1e-5f);
    c.mapping.fixedSet.enabled = false;   // a set not in force fixes nothing
    ZagCameraSetters notInForce(c.pose(), c.mapping);
    notInForce.writeFilmBack(c.frame, ZagFilmBack{0.75f, 5.0f});
    ZaGetCameraFilmBack(c.frame, c.mapping, w, h);
    EXPECT_NEAR(3.0f, w, 1e-5f);

    // A locked channel (a transform with id 0) gives no setter.
    ZaUnlockedTransformList list;
    list.append(1, 0);
    list.append(2, 4);
    EXPECT_FALSE(ZaTransformValueSetter(&list, nullptr, 1).hasTransform());
    EXPECT_TRUE(ZaTransformValueSetter(&list, nullptr, 2).hasTransform());
    // An id missing from the list, or no list at all, counts the same as a locked channel.
    EXPECT_FALSE(ZaTransformValueSetter(&list, nullptr, 3).hasTransform());
    EXPECT_FALSE(ZaTransformValueSetter(nullptr, nullptr, 1).hasTransform());
}
