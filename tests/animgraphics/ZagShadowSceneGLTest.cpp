// The shadow pass's walk over a scene: which bodies update their volumes and with what
// light, in a real context.
#include <GL/gl.h>

#include <memory>

#include <gtest/gtest.h>

#include "ZaLight.h"
#include "ZagAnim.h"
#include "ZagAnimTreeTestSupport.h"
#include "ZagBodyTestSupport.h"
#include "ZagModel.h"
#include "ZagShadowScene.h"
#include "ZagShadowVolume.h"
#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

using zagtest::addPolygon;
using zagtest::addVertex;

// Runs the shadow pass over small scenes and reads back the light position kept in each body's
// shadow volume. TestScene hands the context a root animation, and shadowModel() puts a square 5
// units down the z axis, so a light at the origin lies at z = 5 for that body. A volume that was
// not updated still holds (0, 0, 0, -1), which tells a skipped body from an updated one. The
// fixture sets up the GL context and resets the matrix before the first update.
ZtCoordSystem translation(float x, float y, float z)
{
    ZtCoordSystem m;
    m.setTranslation(ZtPoint(x, y, z));
    return m;
}

struct TestScene : ZagShadowScene
{
    const ZtCoordSystem& placement() const override { return place; }
    ZagAnim* rootAnimation() const override { return root; }
    ZtCoordSystem place;
    ZagAnim* root = nullptr;
};

// A model whose body 1 lies at (0, 0, -5) with a square and its volume.
std::unique_ptr<ZagModel> shadowModel()
{
    auto model = zagtree::makeModel({{1, 0}});
    ZagBody& b = *model->body(1);
    addPolygon(b, {addVertex(b, -1, -1, 0), addVertex(b, 1, -1, 0), addVertex(b, 1, 1, 0), addVertex(b, -1, 1, 0)},
               nullptr);
    b.setLocalTransform(translation(0, 0, -5));
    // The volume is built last, when the body already has its square.
    b.buildShadowVolume();
    return model;
}

class ZagShadowSceneGLTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Starts from the identity, since the current matrix takes part in the light's position.
        ZgMatrixMode(0);
        ZgLoadIdentity();
        model = shadowModel();
        anim.setModel(model.get());
        scene.root = &anim;
        context.scene = &scene;
        // A w of 1 makes this a point light, so the body's translation counts.
        light.attributes.append(new ZaLightPosAttr(0, 0, 0, 1));
    }
    void TearDown() override
    {
        anim.children.clear();
        GLTest::TearDown();
    }

    static ZaLightPosAttr seen(ZagModel& m) { return m.body(1)->shadowVolume->lightPosition; }
    static void expectLight(const ZaLightPosAttr& l, float x, float y, float z, float w)
    {
        EXPECT_NEAR(l.x, x, 1e-5f);
        EXPECT_NEAR(l.y, y, 1e-5f);
        EXPECT_NEAR(l.z, z, 1e-5f);
        EXPECT_NEAR(l.w, w, 1e-5f);
    }

    std::unique_ptr<ZagModel> model;
    ZagAnim anim;
    TestScene scene;
    ZagShadowContext context;
    ZaLight light;
};

TEST_F(ZagShadowSceneGLTest, TheVolumeTakesTheLightInBodyCoordinates)
{
    const int depth = ZgMatrixStackDepth(0);
    context.update(light);
    expectLight(seen(*model), 0, 0, 5, 1);
    // The context holds the light only while it updates.
    EXPECT_EQ(context.light, nullptr);
    // Equal depth means that each matrix pushed during the walk was popped again.
    EXPECT_EQ(ZgMatrixStackDepth(0), depth);
    context.draw();
    EXPECT_EQ(ZgMatrixStackDepth(0), depth);
}

TEST_F(ZagShadowSceneGLTest, BodiesThatCastNoShadowKeepTheirVolumeUntouched)
{
    const struct {
        const char* what;
        void (*set)(ZagAnim&);
    } cases[] = {
        {"marked", [](ZagAnim& a) { a.markBody(1); }},
        {"wireframe", [](ZagAnim& a) { a.style.wireframe = true; }},
        {"pass B", [](ZagAnim& a) { a.passB = true; }},
        {"hidden", [](ZagAnim& a) { a.hidden = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh volume, as one updated earlier would no longer show w = -1.
        auto m = shadowModel();
        ZagAnim a;
        a.setModel(m.get());
        c.set(a);
        scene.root = &a;
        context.update(light);
        expectLight(seen(*m), 0, 0, 0, -1);
    }
    // The root still points at the last case's animation, which is gone by now.
    scene.root = &anim;
}

TEST_F(ZagShadowSceneGLTest, AHiddenAnimationsChildStillCasts)
{
    auto childModel = shadowModel();
    ZagAnim child;
    child.setModel(childModel.get());
    child.placement = translation(0, 0, 2);
    anim.addChild(&child);
    // Hiding skips the animation's own body but not its children. The child's body lies at -5 + 2
    // = -3, so its light is at z = 3.
    anim.hidden = 1;
    context.update(light);
    expectLight(seen(*model), 0, 0, 0, -1);
    expectLight(seen(*childModel), 0, 0, 3, 1);
    // The child is a local and is destroyed before the fixture's animation, so it must be taken
    // out first.
    anim.removeChild(&child);
}

TEST_F(ZagShadowSceneGLTest, AFixedLightIgnoresTheView)
{
    ZgLoadMatrix(translation(3, 0, 0).data());
    context.update(light);
    expectLight(seen(*model), 0, 0, 5, 1);   // moved with the view
    light.positionFixed = true;
    context.update(light);
    // The view moves the body to x = 3 while the light stays at the origin, which is -3 as seen
    // from the body.
    expectLight(seen(*model), -3, 0, 5, 1);
}

TEST_F(ZagShadowSceneGLTest, ALightWithoutAttributesTakesTheDefaults)
{
    ZaLight bare;
    bare.receivesShadows = true;
    context.update(bare);
    // With w = 0 the light is a direction, which the body's translation does not change.
    expectLight(seen(*model), 0, 0, 1, 0);
    EXPECT_TRUE(context.showVolumes);
    ASSERT_NE(context.lightColor, nullptr);
    EXPECT_EQ(context.lightColor->red, 1.0f);
    EXPECT_EQ(context.lightColor->blue, 1.0f);

    light.attributes.append(new ZaLightDiffuseAttr(0.5f, 0.25f, 0));
    context.update(light);
    // This light does not have receivesShadows set, so the flag from the earlier update is
    // cleared, and the colour now comes from the diffuse attribute.
    EXPECT_FALSE(context.showVolumes);
    EXPECT_EQ(context.lightColor->green, 0.25f);
}

}  // namespace
