// Body elements and bones in a real context, read back through feedback mode: what each
// drawing form emits, outline colour, sprites facing the viewer, bone arrays, flat colours
// and per-polygon materials.
#include "ZagBodyElement.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "ZagBone.h"
#include "ZagMaterial.h"
#include "ZgGL.h"
#include "graphics/GLTestContext.h"

namespace {

// Draws strips, polygons, lines, sprites and bones in OpenGL feedback mode and checks the
// primitives that come back instead of pixels. A draw callback is run by feedback(), which decodes
// the raw float stream into Primitive records; the tests then count these by token or look at
// vertex positions and colours. Elements built from Points hold pointers into its storage, so it
// has to outlive them. The bone tests tilt the view first, and some also check the static current
// material, which stays set from one draw to the next.
struct FeedbackVertex
{
    float x, y, z;
    float rgba[4];
};

struct Primitive
{
    GLenum token;   // GL_POLYGON_TOKEN or GL_LINE_TOKEN (resets folded in)
    std::vector<FeedbackVertex> vertices;
};

class ZagBodyElementGLTest : public GLTest
{
protected:
    // The callback runs between the two glRenderMode calls, so only what it draws is recorded.
    // State it changes, such as line width or the current material, stays changed afterwards, and
    // several tests rely on that.
    template <class F>
    std::vector<Primitive> feedback(F draw)
    {
        // 65536 floats. A triangle takes 23 of them (token, vertex count, three vertices of 7), so
        // about 2800 triangles fit.
        std::vector<GLfloat> buffer(1 << 16);
        // GL needs the buffer before it enters feedback mode. GL_3D_COLOR fixes the vertex layout
        // at x, y, z and four colour values, which the decoder below depends on.
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        // Leaving feedback mode returns the number of floats written, or a negative value on
        // overflow. In that case the loop below does not run and the result is empty.
        const int n = glRenderMode(GL_RENDER);
        std::vector<Primitive> out;
        EXPECT_GE(n, 0) << "feedback buffer overflow";
        // Reads one vertex and moves the caller's index past it. The step of 7 must match the
        // GL_3D_COLOR layout, or every later token is misread.
        auto vertex = [&](int& i) {
            FeedbackVertex v;
            v.x = buffer[i], v.y = buffer[i + 1], v.z = buffer[i + 2];
            for (int k = 0; k < 4; ++k)
                v.rgba[k] = buffer[i + 3 + k];
            i += 7;
            return v;
        };
        for (int i = 0; i < n;) {
            const GLenum token = GLenum(buffer[i++]);
            Primitive p;
            if (token == GL_POLYGON_TOKEN) {
                p.token = token;
                // Only polygons carry a vertex count. Clipping can change it, so it is read from
                // the stream and not assumed to be 3.
                const int count = int(buffer[i++]);
                for (int k = 0; k < count; ++k)
                    p.vertices.push_back(vertex(i));
            } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                // GL marks a segment that restarts the stipple pattern with the reset token.
                // Folding both tokens into one lets a count of GL_LINE_TOKEN cover all segments.
                p.token = GL_LINE_TOKEN;
                p.vertices.push_back(vertex(i));
                p.vertices.push_back(vertex(i));
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                // A pass-through marker is followed by a single value, which is skipped without
                // recording a primitive.
                ++i;
                continue;
            } else {
                // The remaining tokens (point, bitmap and pixel operations) are each followed by
                // one vertex.
                p.token = token;
                p.vertices.push_back(vertex(i));
            }
            out.push_back(p);
        }
        return out;
    }
};

struct Points
{
    // The storage gets its full size before any address is taken, so the pointers stay valid.
    // Resizing it later, or copying the struct, would leave pointers to the wrong vertices.
    explicit Points(const std::vector<ZtPoint>& p) : storage(p.size())
    {
        for (size_t i = 0; i < p.size(); ++i) {
            storage[i].set(p[i].x, p[i].y, p[i].z);
            storage[i].normal[2] = 1.0f;
            pointers.append(&storage[i]);
        }
    }
    std::vector<ZagVertex> storage;
    ZtDArray<ZagVertex*> pointers;
};

ZtArray<int> ints(const std::vector<int>& v)
{
    ZtArray<int> out;
    out.setSize(int(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        out[int(i)] = v[i];
    return out;
}

// Five vertices in a zigzag, inside the unit cube so that clipping does not alter the triangle
// count.
const std::vector<ZtPoint> strip = {{-0.8f, -0.5f, 0}, {-0.8f, 0.5f, 0}, {0, -0.5f, 0}, {0, 0.5f, 0}, {0.8f, -0.5f, 0}};

int count(const std::vector<Primitive>& p, GLenum token)
{
    int n = 0;
    for (const Primitive& q : p)
        n += q.token == token;
    return n;
}

TEST_F(ZagBodyElementGLTest, StripWithSwapsDrawsOnlyWhenTextured)
{
    Points points(strip);
    ZagTMesh plain;
    // The flag on vertex 3 makes this a strip with swaps, and none of the four drawing calls below
    // emits anything for it.
    plain.setStrip(points.pointers, ints({0, 0, 0, 1, 0}));
    EXPECT_TRUE(feedback([&] { plain.drawSmooth(); }).empty());
    EXPECT_TRUE(feedback([&] { plain.drawFlat(); }).empty());
    EXPECT_TRUE(feedback([&] { plain.drawOutline(); }).empty());
    EXPECT_TRUE(feedback([&] { plain.draw(); }).empty());

    ZagTexturedTMesh textured(plain);
    ZtArray<ZaTextureCoords> coords;
    coords.setSize(5);
    textured.setTextureCoords(coords);
    // One strip over all five vertices: three triangles, swaps ignored.
    const auto smooth = feedback([&] { textured.drawSmooth(); });
    EXPECT_EQ(count(smooth, GL_POLYGON_TOKEN), 3);
    EXPECT_EQ(smooth.size(), 3u);
    EXPECT_EQ(count(feedback([&] { textured.drawFlat(); }), GL_POLYGON_TOKEN), 3);
    EXPECT_EQ(count(feedback([&] { textured.drawOutline(); }), GL_POLYGON_TOKEN), 3);
    // Its plain form still honours the swaps.
    EXPECT_TRUE(feedback([&] { textured.draw(); }).empty());

    ZagTMesh noSwaps;
    noSwaps.setStrip(points.pointers, ints({0, 0, 0, 0, 0}));
    EXPECT_EQ(count(feedback([&] { noSwaps.drawSmooth(); }), GL_POLYGON_TOKEN), 3);
    EXPECT_EQ(count(feedback([&] { noSwaps.drawOutline(); }), GL_POLYGON_TOKEN), 3);
}

TEST_F(ZagBodyElementGLTest, OutlinesAreWhiteLineLoops)
{
    Points points({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}});
    // A colour other than white, so the white found below has to come from drawOutline itself.
    glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
    ZagPolygon polygon;
    polygon.setVertices(points.pointers);
    const auto loop = feedback([&] { polygon.drawOutline(); });
    ASSERT_EQ(count(loop, GL_LINE_TOKEN), 3);   // closed
    for (const Primitive& p : loop)
        for (const FeedbackVertex& v : p.vertices)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(v.rgba[k], 1.0f);

    ZagLine line;
    line.setVertices(points.pointers);
    line.lineWidth = 3;
    EXPECT_EQ(count(feedback([&] { line.drawSmooth(); }), GL_LINE_TOKEN), 2);   // open
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The width set by drawSmooth is still in the GL state after the call.
    EXPECT_EQ(width, 3.0f);
    // The outline closes the line: three points give three segments here, against two for the open
    // form.
    EXPECT_EQ(count(feedback([&] { line.drawOutline(); }), GL_LINE_TOKEN), 3);
    EXPECT_EQ(count(feedback([&] { polygon.drawFlat(); }), GL_POLYGON_TOKEN), 1);
}

TEST_F(ZagBodyElementGLTest, SpriteTurnsTowardTheViewerAboutItsUpDirection)
{
    // A square in the xy plane centred on (0.2, 0, 0), seen edge-on after a quarter turn
    // about y.
    Points points({{0, -0.5f, 0}, {0.4f, -0.5f, 0}, {0.4f, 0.5f, 0}, {0, 0.5f, 0}});
    ZagTexturedPolygon sprite;
    sprite.setVertices(points.pointers);
    ZtArray<ZaTextureCoords> coords;
    coords.setSize(4);
    sprite.setTextureCoords(coords);
    sprite.sprite = 1;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without the sprite turn the square would collapse to zero width in x. Its centre moves from
    // (0.2, 0, 0) to (0, 0, -0.2) in eye space, which is window x 32.
    glRotatef(90, 0, 1, 0);
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    const auto out = feedback([&] { sprite.drawSmooth(); });
    ASSERT_FALSE(out.empty());
    // Taking the extremes over all vertices keeps the check independent of how the square is split
    // into polygons.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Primitive& p : out)
        for (const FeedbackVertex& v : p.vertices) {
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
    // Face-on, its centre where the eye sees (0.2, 0, 0): window x 32 +- 0.2 * 32.
    EXPECT_NEAR(minX, 25.6f, 1e-3);
    EXPECT_NEAR(maxX, 38.4f, 1e-3);
    EXPECT_NEAR(minY, 16.0f, 1e-3);
    EXPECT_NEAR(maxY, 48.0f, 1e-3);

    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // The comparison is exact: the sprite has to put the saved matrix back, not undo its rotation
    // by arithmetic.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
}

// Unlit materials tell polygons apart by their colour in the feedback.
struct FlatMaterial
{
    explicit FlatMaterial(unsigned color)
    {
        m.lit = false;
        // The low byte is red: 0x0000FF comes back as red, 0x00FF00 as green and 0xFF0000 as blue.
        m.flatColor = color;
    }
    ZagMaterial m;
};

// The test bones lie along z, the viewing direction under an identity modelview, so two rotations
// bring them off that axis.
void tilt()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30, 1, 0, 0);
    glRotatef(40, 0, 1, 0);
}

TEST_F(ZagBodyElementGLTest, UnlitBoneDrawsItsArraysInTheFlatColour)
{
    tilt();
    ZagMaterial lit;
    lit.compile();
    ZagBone bone(ZtPoint(0, 0, -0.5f), ZtPoint(0, 0, 0.5f));
    bone.rebuild();
    bone.lit = false;
    bone.flatColor = 0x0000FF;   // red
    // A compiled material is passed in, yet the bone's own lit flag decides and every vertex comes
    // back in the flat colour.
    const auto out = feedback([&] { bone.draw(nullptr, &lit); });
    EXPECT_EQ(count(out, GL_POLYGON_TOKEN), 12);
    for (const Primitive& p : out)
        for (const FeedbackVertex& v : p.vertices) {
            EXPECT_FLOAT_EQ(v.rgba[0], 1.0f);
            EXPECT_FLOAT_EQ(v.rgba[1], 0.0f);
            EXPECT_FLOAT_EQ(v.rgba[2], 0.0f);
            EXPECT_FLOAT_EQ(v.rgba[3], 1.0f);
        }
    EXPECT_EQ(ZagMaterial::current, nullptr);   // applied, then released by the flat colour
}

TEST_F(ZagBodyElementGLTest, LitBoneAppliesItsMaterialOrTheGivenOne)
{
    tilt();
    ZagMaterial own, given;
    own.compile();
    given.compile();
    ZagBone bone(ZtPoint(0, 0, -0.5f), ZtPoint(0, 0, 0.5f));
    bone.material = &own;
    bone.rebuild();
    EXPECT_EQ(count(feedback([&] { bone.draw(); }), GL_POLYGON_TOKEN), 12);
    EXPECT_EQ(ZagMaterial::current, &own);
    bone.draw(nullptr, &given);
    EXPECT_EQ(ZagMaterial::current, &given);
    // With no material passed, the override wins over what the previous draw left current.
    bone.overrideMaterial = &own;
    bone.drawFlat();
    EXPECT_EQ(ZagMaterial::current, &own);

    const auto lines = feedback([&] { bone.drawOutline(); });
    EXPECT_EQ(count(lines, GL_POLYGON_TOKEN), 0);
    EXPECT_GT(count(lines, GL_LINE_TOKEN), 0);
    GLint mode[2] = {0, 0};
    // GL returns two values here, the front and back modes, hence the array of two.
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);   // restored
    // The current material is static and outlives this test, while own and given are locals, so it
    // is let go before they are destroyed.
    ZagMaterial::release();
}

TEST_F(ZagBodyElementGLTest, PolygonMaterialsColourTheFirstPolygons)
{
    tilt();
    FlatMaterial red(0x0000FF), green(0x00FF00), blue(0xFF0000);
    ZtDArray<ZagMaterial*> materials;
    materials.append(&red.m);
    // Two entries for a bone with more polygons: the first takes red, the second green, and the
    // rest fall back to the bone's blue material.
    materials.append(&green.m);
    ZagBone bone(ZtPoint(0, 0, -0.5f), ZtPoint(0, 0, 0.5f));
    bone.material = &blue.m;
    bone.rebuild();
    bone.polygonMaterials = &materials;
    const auto out = feedback([&] { bone.drawFlat(); });
    // The colours in drawing order, runs folded.
    std::vector<int> runs;
    for (const Primitive& p : out) {
        const float* c = p.vertices[0].rgba;
        // One polygon may come back as several primitives, so equal neighbours are folded. A
        // colour that is none of the three gives -1 and fails the comparison.
        const int colour = c[0] == 1.0f ? 0 : c[1] == 1.0f ? 1 : c[2] == 1.0f ? 2 : -1;
        if (runs.empty() || runs.back() != colour)
            runs.push_back(colour);
    }
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(out.size(), 6u);
}

}  // namespace
