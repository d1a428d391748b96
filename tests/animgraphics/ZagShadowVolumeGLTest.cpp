// Shadow volumes driven directly: faces, edge pairing and groups built from a body, the
// update pass (light moves, rigid groups, the near-plane test) and a z-pass stencil count
// over a floor behind a lit cube.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagMaterial.h"
#include "ZagShadowVolume.h"
#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

using zagtest::addPolygon;
using zagtest::addStrip;
using zagtest::addVertex;

// A cube of half size h around (0, 0, cz), its faces wound outwards.
void addCube(ZagBody& b, float h, float cz)
{
    ZagVertex* c[8];
    for (int k = 0; k < 8; ++k)
        c[k] = addVertex(b, (k & 1) ? h : -h, (k & 2) ? h : -h, cz + ((k & 4) ? h : -h));
    const int sides[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2}, {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    for (const auto& s : sides)
        addPolygon(b, {c[s[0]], c[s[1]], c[s[2]], c[s[3]]}, nullptr);
}

class ZagShadowVolumeGLTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ZgMatrixMode(1);
        ZgLoadIdentity();
        ZgFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 1, 100);
        ZgMatrixMode(0);
        ZgLoadIdentity();
        context.frustumLeft = -0.5f;
        context.frustumRight = 0.5f;
        context.frustumBottom = -0.5f;
        context.frustumTop = 0.5f;
        context.frustumNear = 1;
    }

    void update(float x, float y, float z, float w)
    {
        ZaLightPosAttr light(x, y, z, w);
        context.light = &light;
        body.shadowVolume->update(context);
        context.light = nullptr;
    }

    ZagBody body;
    ZagShadowContext context;
};

TEST_F(ZagShadowVolumeGLTest, AStripOfFiveVerticesGivesThreePairedFacesInAnOpenGroup)
{
    std::vector<ZagVertex*> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(addVertex(body, float(i / 2), float(i % 2), 0));
    addStrip(body, v, nullptr);
    body.buildShadowVolume();
    ZagShadowVolume& s = *body.shadowVolume;
    ASSERT_EQ(s.faces.size(), 3u);
    const ZagShadowFace* f[3] = {&s.faces[0], &s.faces[1], &s.faces[2]};
    auto neighbours = [](const ZagShadowFace& face) {
        std::vector<const ZagShadowFace*> out;
        for (const ZagShadowEdge& e : face.edges)
            if (e.neighbour)
                out.push_back(e.neighbour);
        return out;
    };
    EXPECT_EQ(neighbours(*f[0]), (std::vector<const ZagShadowFace*>{f[1]}));
    EXPECT_EQ(neighbours(*f[1]).size(), 2u);
    EXPECT_EQ(neighbours(*f[2]), (std::vector<const ZagShadowFace*>{f[1]}));
    for (const ZagShadowFace& face : s.faces) {
        EXPECT_NE(face.normal, nullptr);
        for (const ZagShadowEdge& e : face.edges)
            EXPECT_EQ(e.silhouette, e.neighbour == nullptr);
    }
    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_FALSE(s.groups[0].closed);
    EXPECT_TRUE(s.groups[0].rigid);
    EXPECT_EQ(s.groups[0].faces.size(), 3u);
    EXPECT_EQ(s.lightPosition.w, -1.0f);

    // An open group is always taken as cut by the near plane.
    update(0, 0, 10, 1);
    EXPECT_TRUE(s.groups[0].nearClipped);
}

TEST_F(ZagShadowVolumeGLTest, ACubeIsOneClosedGroupAndSeparatePiecesAreSeparateGroups)
{
    addCube(body, 1, -10);
    addPolygon(body, {addVertex(body, 5, 5, 0), addVertex(body, 6, 5, 0), addVertex(body, 6, 6, 0)}, nullptr);
    body.buildShadowVolume();
    ZagShadowVolume& s = *body.shadowVolume;
    ASSERT_EQ(s.faces.size(), 7u);
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_TRUE(s.groups[0].closed);
    EXPECT_EQ(s.groups[0].faces.size(), 6u);
    EXPECT_FALSE(s.groups[1].closed);
    for (int i = 0; i < 6; ++i)
        for (const ZagShadowEdge& e : s.faces[i].edges)
            EXPECT_NE(e.neighbour, nullptr);
    body.deleteShadowVolume();
    EXPECT_EQ(body.shadowVolume, nullptr);
}

TEST_F(ZagShadowVolumeGLTest, UpdatesTestEveryFaceOnlyWhenTheLightMoves)
{
    addCube(body, 1, -10);
    body.buildShadowVolume();
    ZagShadowVolume& s = *body.shadowVolume;
    update(0, 0, 10, 1);   // the first update moves from w = -1
    EXPECT_FLOAT_EQ(s.lightPosition.z, 10.0f);
    EXPECT_TRUE(s.faces[0].lit);    // +z
    for (int i = 1; i < 6; ++i)
        EXPECT_FALSE(s.faces[i].lit) << i;
    for (const ZagShadowEdge& e : s.faces[0].edges)
        EXPECT_TRUE(e.silhouette);

    // A move below 0.001 leaves the rigid group alone; a larger one tests again.
    s.faces[0].lit = false;
    update(0.0005f, 0, 10, 1);
    EXPECT_FLOAT_EQ(s.lightPosition.x, 0.0f);
    EXPECT_FALSE(s.faces[0].lit);
    update(0.002f, 0, 10, 1);
    EXPECT_FLOAT_EQ(s.lightPosition.x, 0.002f);
    EXPECT_TRUE(s.faces[0].lit);

    // Through the modelview matrix: the light is taken into the body's coordinates.
    ZgTranslate(0, 0, -20);
    update(0, 0, -20, 1);   // at the body's origin in eye coordinates
    EXPECT_NEAR(s.lightPosition.z, 0.0f, 1e-5f);
    ZgLoadIdentity();
}

TEST_F(ZagShadowVolumeGLTest, FacesWithDeformingVerticesAreTestedOnEveryUpdate)
{
    addCube(body, 1, -10);
    body.vertices[0]->addEffect(new ZagVertexFlexEffect(0.5f));
    body.buildShadowVolume();
    ZagShadowVolume& s = *body.shadowVolume;
    ASSERT_EQ(s.groups.size(), 1u);
    EXPECT_FALSE(s.groups[0].rigid);
    update(0, 0, 10, 1);
    // -z, -x and -y hold vertex 0 and have no stored normal; +z keeps its normal.
    EXPECT_NE(s.faces[0].normal, nullptr);
    EXPECT_EQ(s.faces[1].normal, nullptr);
    s.faces[0].lit = false;   // rigid face: left alone
    s.faces[1].lit = true;    // deforming face: tested again
    update(0, 0, 10, 1);
    EXPECT_FALSE(s.faces[0].lit);
    EXPECT_FALSE(s.faces[1].lit);
}

TEST_F(ZagShadowVolumeGLTest, TheNearPlaneTestFindsTheRectangleInsideOrOutsideTheShadow)
{
    addCube(body, 1, -10);
    body.buildShadowVolume();
    ZagShadowGroup& g = body.shadowVolume->groups[0];
    struct Case
    {
        const char* what;
        float light[4];
        float left, right, bottom, top;
        bool inside;
    };
    const Case cases[] = {
        {"light behind the cube, eye in its shadow", {0, 0, -100, 1}, -0.1f, 0.1f, -0.1f, 0.1f, true},
        {"light between eye and cube: outside a lit side", {0, 0, 100, 1}, -0.1f, 0.1f, -0.1f, 0.1f, false},
        {"beside the shadow: outside a silhouette plane", {0, 0, -100, 1}, 5, 6, -0.1f, 0.1f, false},
        {"directional light from behind", {0, 0, -1, 0}, -0.1f, 0.1f, -0.1f, 0.1f, true},
        {"directional light from behind, rectangle beside", {0, 0, -1, 0}, 3, 4, 3, 4, false},
    };
    for (const Case& c : cases) {
        context.frustumLeft = c.left;
        context.frustumRight = c.right;
        context.frustumBottom = c.bottom;
        context.frustumTop = c.top;
        update(c.light[0], c.light[1], c.light[2], c.light[3]);
        EXPECT_EQ(g.nearClipped, c.inside) << c.what;
    }
}

// The stencil value at a window pixel.
int stencilAt(int x, int y)
{
    GLubyte s = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    return s;
}

TEST_F(ZagShadowVolumeGLTest, ZPassStencilCountsMarkTheShadowOnAFloor)
{
    addCube(body, 1, -10);
    // The scene's depth: a floor at z = -30 and the cube.
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glVertex3f(-20, -20, -30);
    glVertex3f(20, -20, -30);
    glVertex3f(20, 20, -30);
    glVertex3f(-20, 20, -30);
    glEnd();
    for (int i = 0; i < body.elementCount; ++i)
        body.elements[i]->drawFlat();

    body.buildShadowVolume();
    update(2, 0, -4, 1);   // to the right of the cube, between it and the eye
    ASSERT_FALSE(body.shadowVolume->groups[0].nearClipped);

    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_CULL_FACE);
    context.drawSides = true;
    context.zPassGroups = true;
    glCullFace(GL_BACK);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    body.shadowVolume->draw(context);
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    body.shadowVolume->draw(context);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);

    // The shadow falls to the left of the cube (window x about 13 to 25).
    EXPECT_GT(stencilAt(18, 32), 0);
    EXPECT_GT(stencilAt(22, 34), 0);
    EXPECT_EQ(stencilAt(55, 32), 0);
    EXPECT_EQ(stencilAt(32, 58), 0);
    EXPECT_EQ(stencilAt(3, 3), 0);

    // Groups of the other kind are not drawn in this pass.
    glClear(GL_STENCIL_BUFFER_BIT);
    context.zPassGroups = false;
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    body.shadowVolume->draw(context);
    glDisable(GL_STENCIL_TEST);
    EXPECT_EQ(stencilAt(18, 32), 0);
}

TEST_F(ZagShadowVolumeGLTest, ADirectionalLightGivesNoCapsAtInfinity)
{
    addCube(body, 1, -10);
    body.buildShadowVolume();
    context.drawSides = true;
    context.zPassGroups = true;
    auto feedbackSize = [&](bool caps) {
        context.drawInfiniteCaps = caps;
        std::vector<GLfloat> buffer(100000);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        body.shadowVolume->draw(context);
        return glRenderMode(GL_RENDER);
    };
    // A projection without a far plane, so that points at infinity are not clipped.
    const float infinite[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1 + 1e-5f, -1, 0, 0, -2, 0};
    ZgMatrixMode(1);
    ZgLoadMatrix(infinite);
    ZgMatrixMode(0);
    update(0.3f, 0.2f, 1, 0);
    const int sides = feedbackSize(false);
    EXPECT_GT(sides, 0);
    EXPECT_EQ(feedbackSize(true), sides);
    update(0.3f, 0.2f, 1, 1);
    EXPECT_GT(feedbackSize(true), feedbackSize(false));
}

TEST_F(ZagShadowVolumeGLTest, VisibleVolumesBlendInTheLightColourAndLeaveNoOverride)
{
    addCube(body, 1, -10);
    body.buildShadowVolume();
    update(0, 0, 100, 1);
    ASSERT_FALSE(body.shadowVolume->groups[0].nearClipped);
    ZaLightDiffuseAttr red(1, 0, 0);
    context.lightColor = &red;
    context.showVolumes = true;
    context.drawNearCaps = true;
    context.zPassGroups = true;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    body.shadowVolume->draw(context);
    ZagMaterial::release();
    const uint32_t p = pixel(32, 32);
    EXPECT_GT(p & 0xFF, 0u);
    EXPECT_LT(p & 0xFF, 250u);   // blended at alpha 0x3F, not opaque
    EXPECT_EQ((p >> 8) & 0xFF, 0u);
    unsigned mask = 1, bits = 1;
    ZgGetColorOverride(mask, bits);
    EXPECT_EQ(mask, 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

} // namespace
