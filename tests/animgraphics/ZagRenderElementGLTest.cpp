// Render elements in a real context: drawn through the body's vertex arrays they give the
// same pixels as the elements' immediate drawing (polygons, textured polygons, strips
// without swaps, animated geometry), and a material that is current is not applied again.
#include "ZagRenderElement.h"

#include <GL/gl.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagSliderGroup.h"
#include "graphics/GLTestContext.h"

namespace {

using zagtest::addPolygon;
using zagtest::addStrip;
using zagtest::addTexturedPolygon;
using zagtest::addVertex;

// Draws a body through its vertex arrays and again with the immediate calls of its elements, then
// compares the pixels read back. A test builds the body, and expectSamePixels() sorts its draw
// lists and runs both ways, smooth and flat. ZagMaterial::current is shared by the tests and the
// drawing calls: while it points at an element's material, that material is not applied. The last
// two tests check moved vertices and the moments at which a material is applied.
class ZagRenderElementGLTest : public GLTest
{
protected:
    void TearDown() override
    {
        // The pointer may still hold the fixture's own material, which is destroyed after this, so
        // it must not reach the next test.
        ZagMaterial::current = nullptr;
        GLTest::TearDown();
    }

    void clear()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // With no material applied, geometry takes this white, which stands out from the black
        // background.
        glColor3f(1, 1, 1);
    }

    std::vector<uint32_t> drawArrays(ZagBody& b, bool flat)
    {
        clear();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // OpenGL keeps only the address and reads the array when drawing, so the pointers are set
        // anew for each body and the arrays must not change until the elements are drawn. A stride
        // of 0 means tightly packed.
        glVertexPointer(3, GL_FLOAT, 0, b.positionArray.items());
        glNormalPointer(GL_FLOAT, 0, b.normalArray.items());
        // A body without textures has no texture coordinates; an enabled array would then be read
        // past its end.
        if (b.texCoordArray.count() > 0) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, b.texCoordArray.items());
        }
        for (int i = 0; i < b.renderElementCount; ++i) {
            if (flat)
                b.renderElements[i]->drawFlat();
            else
                b.renderElements[i]->drawSmooth(false);
        }
        // Disabling an array that was not enabled has no effect, so this needs no condition. Left
        // enabled, it would carry over to the next body.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        return gl.pixels();
    }

    std::vector<uint32_t> drawImmediate(ZagBody& b, bool flat)
    {
        clear();
        for (int i = 0; i < b.elementCount; ++i) {
            if (flat)
                b.elements[i]->drawFlat();
            else
                b.elements[i]->drawSmooth();
        }
        return gl.pixels();
    }

    static int lit(const std::vector<uint32_t>& p)
    {
        int n = 0;
        // The mask drops alpha, which is 1 in the cleared background too and would make each pixel
        // count as lit.
        for (uint32_t v : p)
            n += (v & 0xFFFFFFu) != 0 ? 1 : 0;
        return n;
    }

    void expectSamePixels(ZagBody& b, const std::string& what)
    {
        // This comes after the last face is added and before the render elements are read; the
        // other tests keep the same order.
        b.sortDrawLists();
        // The material counts as current, so that no element applies it.
        ZagMaterial::current = &material;
        for (bool flat : {false, true}) {
            const std::vector<uint32_t> arrays = drawArrays(b, flat);
            const std::vector<uint32_t> immediate = drawImmediate(b, flat);
            // Two blank images would also be equal, so the drawing must cover more than 100
            // pixels.
            EXPECT_GT(lit(immediate), 100) << what;
            EXPECT_EQ(arrays, immediate) << what << (flat ? " flat" : " smooth");
        }
    }

    ZagMaterial material;
};

TEST_F(ZagRenderElementGLTest, PolygonsDrawAsImmediate)
{
    ZagBody b;
    ZagVertex* a = addVertex(b, -0.9f, -0.9f, 0);
    ZagVertex* c = addVertex(b, 0.1f, -0.8f, 0);
    ZagVertex* d = addVertex(b, 0.2f, 0.3f, 0);
    ZagVertex* e = addVertex(b, -0.7f, 0.1f, 0);
    addPolygon(b, {a, c, d, e}, &material);
    // This triangle shares the vertex d with the first polygon. Calls inside a braced list run
    // from left to right, so the order in which the vertices are added is fixed.
    addPolygon(b, {d, addVertex(b, 0.9f, 0.4f, 0), addVertex(b, 0.5f, 0.9f, 0)}, &material);
    expectSamePixels(b, "polygons");
}

TEST_F(ZagRenderElementGLTest, TexturedPolygonsDrawAsImmediate)
{
    ZagBody b;
    addTexturedPolygon(b, {addVertex(b, -0.8f, -0.8f, 0), addVertex(b, 0.6f, -0.7f, 0), addVertex(b, 0.0f, 0.8f, 0)},
                       {{0, 0}, {1, 0}, {0.5f, 1}}, &material);
    addTexturedPolygon(b, {addVertex(b, 0.7f, -0.2f, 0), addVertex(b, 0.9f, 0.9f, 0), addVertex(b, 0.3f, 0.8f, 0)},
                       {{0, 0}, {1, 0}, {0.5f, 1}}, &material, true);
    expectSamePixels(b, "textured polygons");
}

TEST_F(ZagRenderElementGLTest, StripsDrawAsImmediate)
{
    ZagBody b;
    addStrip(b, {addVertex(b, -0.9f, -0.5f, 0), addVertex(b, -0.9f, 0.5f, 0), addVertex(b, -0.2f, -0.6f, 0),
                 addVertex(b, 0.0f, 0.7f, 0), addVertex(b, 0.6f, -0.4f, 0)},
             &material);
    // The empty list stands where the swap flags go. Only this strip has texture coordinates, so
    // one body mixes elements with and without them.
    addStrip(b, {addVertex(b, 0.3f, 0.6f, 0), addVertex(b, 0.3f, 0.95f, 0), addVertex(b, 0.95f, 0.6f, 0),
                 addVertex(b, 0.95f, 0.95f, 0)},
             &material, {}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    expectSamePixels(b, "strips");
}

TEST_F(ZagRenderElementGLTest, AnimatedGeometryDrawsTheMovedVertices)
{
    ZagSliderGroup g;
    // One slider for each axis, all at 0, which leaves the vertices at rest.
    for (int i = 0; i < 3; ++i) {
        g.sliderNames.append(ZtStr("s"));
        g.sliderValues.append(0.0f);
    }
    ZagBody b;
    const ZtPoint axes[3] = {ZtPoint(1, 0, 0), ZtPoint(0, 1, 0), ZtPoint(0, 0, 1)};
    std::vector<ZagVertex*> v;
    for (ZtPoint p : {ZtPoint(-0.9f, -0.9f, 0), ZtPoint(-0.1f, -0.9f, 0), ZtPoint(-0.1f, -0.1f, 0), ZtPoint(-0.9f, -0.1f, 0)}) {
        v.push_back(addVertex(b, p.x, p.y, p.z));
        for (int k = 0; k < 3; ++k) {
            // Each vertex gets three effects, and effect k moves it along axis k by the value of
            // slider k.
            auto* e = new ZagVertexBlendEffect;
            e->sliderGroup = &g;
            e->sliderIndex = k;
            e->delta = axes[k];
            v.back()->addEffect(e);
        }
    }
    addPolygon(b, v, &material);
    // The effects are in place before this call, and the draw lists are sorted after it; only then
    // is the animated geometry expected to exist.
    b.rebuildEffectVertices();
    b.sortDrawLists();
    ASSERT_NE(b.animatedGeometry, nullptr);
    // Slider 0 at 1 adds the full delta (1, 0, 0), so the square moves from x = -0.9..-0.1 to x =
    // 0.1..0.9 once the vertices are deformed.
    g.sliderValues[0] = 1.0f;
    b.deformAllVertices(nullptr);
    ZagMaterial::current = &material;
    for (bool flat : {false, true}) {
        drawArrays(b, flat);
        EXPECT_EQ(pixel(48, 16) & 0xFFFFFFu, 0xFFFFFFu) << flat;   // the moved square
        EXPECT_EQ(pixel(16, 16) & 0xFFFFFFu, 0u) << flat;          // its rest place
    }
}

TEST_F(ZagRenderElementGLTest, CurrentMaterialIsNotAppliedAgain)
{
    ZagMaterial red, green;
    red.addDiffuse()->set(1, 0, 0);
    green.addDiffuse()->set(0, 1, 0);
    red.compile();
    green.compile();
    ZagBody b;
    addPolygon(b, {addVertex(b, 0, 0, 0), addVertex(b, 1, 0, 0), addVertex(b, 0, 1, 0)}, &red);
    b.sortDrawLists();
    Zag_BodyRenderElement* r = b.renderElements[0];
    // Reads the colour back from OpenGL, which shows what was really applied and not just what the
    // current pointer says.
    auto diffuse = [] {
        float d[4] = {0, 0, 0, 0};
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
        return std::vector<float>(d, d + 3);
    };
    const float blue[4] = {0, 0, 1, 1};

    red.apply();
    ASSERT_EQ(ZagMaterial::current, &red);
    // Blue is set directly in OpenGL while the current pointer stays at red. If either draw below
    // applied red again, blue would be gone.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, blue);
    r->drawSmooth(true);
    r->drawFlat();
    EXPECT_EQ(diffuse(), (std::vector<float>{0, 0, 1}));

    green.apply();
    // With false the smooth draw leaves the material alone, even though green is current and the
    // element uses red.
    r->drawSmooth(false);
    EXPECT_EQ(ZagMaterial::current, &green);
    r->drawSmooth(true);
    EXPECT_EQ(ZagMaterial::current, &red);
    EXPECT_EQ(diffuse(), (std::vector<float>{1, 0, 0}));
    green.apply();
    // The flat draw has no such switch and applies red whenever another material is current.
    r->drawFlat();
    EXPECT_EQ(ZagMaterial::current, &red);
    ZagMaterial::release();
}

} // namespace
