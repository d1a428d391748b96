// Textures in a real OpenGL context: uploads read back with glGetTexImage, the proxy
// size reduction, binding through the unit table, and drawing with a texture on unit 1.
#include "ZgTexture.h"

// glext.h declares its function prototypes only if this macro is defined before the header is
// first read, so it has to stay above the GL includes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "ZgExtensions.h"
#include "ZgImageTestSupport.h"
#include "ZgTextureRegistry.h"
#include "ZtStatus.h"


namespace {

// The unit table, the registry, the unit limit and the status are global and outlive a test. The
// fixture therefore resets them around each one, with the base class set up first and torn down
// last.
class TextureTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ZtGlobalStatus().clear();
    }
    void TearDown() override
    {
        // One test sets this global limit to 2; replacing it here keeps that value out of the next
        // test.
        ZgSetMaxTextureUnits(0);
        // Unbinding makes OpenGL calls, so it has to run before the base class's TearDown. It also
        // comes before the registry is cleared, while the bound textures still exist.
        ZgUnbindAllTextures();
        ZgClearTextureRegistry();
        ZtGlobalStatus().clear();
        GLTest::TearDown();
    }

    // The texture level as OpenGL holds it, in the pixels' format, rows padded to four.
    static std::vector<unsigned char> readBack(GLenum target, int level, GLenum format, int w, int h,
                                               int components)
    {
        // Each row is rounded up to a multiple of four: 3 pixels of 3 components are 9 bytes,
        // stored as 12. The vector starts at zero, so padding that OpenGL leaves alone compares
        // equal to a buffer that was cleared first.
        std::vector<unsigned char> out(size_t((w * components + 3) / 4 * 4) * size_t(h), 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(target, level, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // Asks about the texture bound to the target on the active unit, so bind first. A failed query
    // leaves v at 0, which is also the width of a level that was never given an image.
    static GLint levelParameter(GLenum target, int level, GLenum name)
    {
        GLint v = 0;
        glGetTexLevelParameteriv(target, level, name, &v);
        return v;
    }

    static GLint parameter(GLenum target, GLenum name)
    {
        GLint v = 0;
        glGetTexParameteriv(target, name, &v);
        return v;
    }

    // Reads the binding of the active unit only; 0 means that no named texture is bound there.
    static GLint boundName(GLenum binding)
    {
        GLint v = 0;
        glGetIntegerv(binding, &v);
        return v;
    }

    ScratchDir dir;
};

// Copies the rows with their padding, in the same layout as readBack, so the two vectors can be
// compared whole. The texture must have its pixels allocated.
std::vector<unsigned char> bufferOf(const ZgTexture& t)
{
    const size_t bytes = size_t((t.width * t.components + 3) / 4 * 4) * size_t(t.height);
    return std::vector<unsigned char>(t.pixels, t.pixels + bytes);
}

// A w x h texture of the given components filled from a simple ramp.
void fill(ZgTexture2d& t, int w, int h, int components)
{
    t.allocatePixels(w, h, components);
    // The ramp below skips the padding bytes, so they need a known value before bufferOf copies
    // them.
    t.clearPixels();
    const int row = (w * components + 3) / 4 * 4;
    // Neighbouring bytes and rows differ, so a shifted or swapped row shows up: row 1, byte 2
    // holds 17 + 10 + 1 = 28. Wide textures pass 255, and the cast wraps the value modulo 256.
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * components; ++i)
            t.pixels[y * row + i] = static_cast<unsigned char>(17 * y + 5 * i + 1);
}

// Indexed by the number of components, 1 to 4; entry 0 is only a filler.
const GLenum formats[5] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};

}  // namespace

TEST_F(TextureTest, UploadedPixelsReadBackUnchanged)
{
    struct Case { int w, h, components; };
    // The sizes cover rows with and without padding: 9, 3 and 21 bytes are padded to 12, 4 and 24,
    // while 20 and 4 stay as they are.
    for (const Case& c : {Case{3, 2, 3}, Case{5, 3, 4}, Case{3, 3, 1}, Case{2, 2, 2}, Case{7, 4, 3}}) {
        ZgTexture2d t;
        fill(t, c.w, c.h, c.components);
        t.ensureUploaded();
        ASSERT_GT(t.glName, 0u);
        EXPECT_TRUE(t.isLoaded());
        glBindTexture(GL_TEXTURE_2D, t.glName);
        EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(readBack(GL_TEXTURE_2D, 0, formats[c.components], c.w, c.h, c.components), bufferOf(t))
            << c.w << "x" << c.h << "x" << c.components;
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TEST_F(TextureTest, ReversedComponentsAreSwizzledAndTestedForAlphaFirst)
{
    ZgTexture2d t;
    t.reverseComponents = true;
    t.allocatePixels(1, 2, 4);
    const unsigned char abgr[8] = {200, 3, 2, 1, 255, 6, 5, 4};   // alpha first
    // Rows of one 4-component pixel are exactly four bytes, so the eight bytes fill both rows
    // without padding between them.
    std::copy(abgr, abgr + 8, t.pixels);
    t.updateTransparency();
    EXPECT_TRUE(t.isTransparent());
    t.ensureUploaded();
    glBindTexture(GL_TEXTURE_2D, t.glName);
    const GLenum channels[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                                GL_TEXTURE_SWIZZLE_A};
    // If the bytes 200, 3, 2, 1 are stored in that order as R, G, B, A, this swizzle makes a
    // shader or the fixed pipeline see R = 1, G = 2, B = 3 and A = 200.
    const GLint expected[4] = {GL_ALPHA, GL_BLUE, GL_GREEN, GL_RED};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parameter(GL_TEXTURE_2D, channels[i]), expected[i]) << i;
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, OnePixelHighIsOneDimensionalAndTwoHighHasMipmaps)
{
    ZgTexture2d line;
    fill(line, 4, 1, 3);
    line.ensureUploaded();
    // The upload leaves no 1D texture bound, so the test has to bind the name itself before asking
    // for its parameters.
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_1D), 0);
    glBindTexture(GL_TEXTURE_1D, line.glName);
    EXPECT_EQ(levelParameter(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(parameter(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(parameter(GL_TEXTURE_1D, GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(readBack(GL_TEXTURE_1D, 0, GL_RGB, 4, 1, 3), bufferOf(line));
    glBindTexture(GL_TEXTURE_1D, 0);

    ZgTexture2d flat;
    fill(flat, 4, 2, 3);
    flat.ensureUploaded();
    glBindTexture(GL_TEXTURE_2D, flat.glName);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    // Level 1 halves both sides of the 4 x 2 image, giving 2 x 1; a width of 0 here would mean
    // that no mipmaps were made.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_HEIGHT), 1);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, SizesOpenGLRefusesShrinkToTheLargestAccepted)
{
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ASSERT_GT(max, 0);

    ZgTexture2d wide;
    // One texel wider than the context accepts. Only the side that is too long may shrink, and
    // just to max, so the height stays 2.
    fill(wide, max + 1, 2, 3);
    wide.ensureUploaded();
    glBindTexture(GL_TEXTURE_2D, wide.glName);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), max);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 2);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wide.width, max + 1);   // the pixels themselves stay

    // An unrelated pending error must not shrink a sphere map.
    ZgTextureSphere sphere;
    sphere.allocatePixels(2 * max, 2, 3);
    // The byte count leaves out row padding, which is right for an even max: 2 * max * 3 is then a
    // multiple of four.
    std::fill(sphere.pixels, sphere.pixels + size_t(2 * max * 3) * 2, 40);
    ZgTextureSphere small;
    small.allocatePixels(4, 2, 3);
    std::fill(small.pixels, small.pixels + 24, 90);
    glEnable(0xFFFF);   // leaves GL_INVALID_ENUM pending
    small.ensureUploaded();
    // glGetError clears the flag it returns, so finding the error still here shows that the upload
    // did not consume it. Reading it also leaves no error pending for the sphere below.
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));
    glBindTexture(GL_TEXTURE_2D, small.glName);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(readBack(GL_TEXTURE_2D, 0, GL_RGB, 4, 2, 3), bufferOf(small));

    sphere.ensureUploaded();
    glBindTexture(GL_TEXTURE_2D, sphere.glName);
    // Both sides of 2 or more are halved at each refusal.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), max);
    // The width 2 * max needs one halving to reach max, and the height goes along from 2 to 1.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureTest, ASphereMapWhoseSizeIsNoPowerOfTwoIsScaledToOne)
{
    ZgTextureSphere sphere;
    sphere.allocatePixels(6, 3, 3);
    // A row is 18 bytes padded to 20, so 20 * 3 covers the whole buffer. With one value
    // everywhere, the scaled image must hold 77 too, whatever filter the scaling uses.
    std::fill(sphere.pixels, sphere.pixels + size_t(20) * 3, 77);
    sphere.ensureUploaded();
    glBindTexture(GL_TEXTURE_2D, sphere.glName);
    // 6 lies midway between 4 and 8, and 3 midway between 2 and 4; both sides go to the lower
    // power.
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 2);
    std::vector<unsigned char> back = readBack(GL_TEXTURE_2D, 0, GL_RGB, 4, 2, 3);
    EXPECT_EQ(back, std::vector<unsigned char>(24, 77));
    glBindTexture(GL_TEXTURE_2D, 0);

    sphere.apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    GLint mode = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_SPHERE_MAP);
    // Coordinate generation is context state, not part of the texture object. Left on, it would
    // replace the coordinates of whatever is drawn next.
    ZgUnbindAllTextures();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureTest, TwoAppliesBindOnceAndAgainAfterUnbindingAll)
{
    ZgTexture2d t;
    fill(t, 2, 2, 3);
    t.ensureUploaded();
    t.apply();
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), GLint(t.glName));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(ZgBoundTexture(0), &t);
    // Clears the binding behind the unit table's back, so that a second bind would be visible.
    // Code that calls glBindTexture directly can thus leave the table and OpenGL disagreeing until
    // ZgUnbindAllTextures runs.
    glBindTexture(GL_TEXTURE_2D, 0);
    t.apply();   // the table holds it: no bind
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), 0);
    ZgUnbindAllTextures();
    EXPECT_EQ(ZgBoundTexture(0), nullptr);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    t.apply();
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), GLint(t.glName));
}

TEST_F(TextureTest, UnitsOutsideTheContextsCountBindNothing)
{
    ZgSetMaxTextureUnits(2);
    // With a limit of 2 the valid units are 0 and 1, so 2 is the first one outside and -1 lies
    // below the range.
    for (int unit : {3, 2, 5, -1}) {
        ZgTexture2d t;
        fill(t, 2, 2, 3);
        t.unit = unit;
        t.ensureUploaded();
        t.apply();
        for (int u = 0; u < 5; ++u)
            EXPECT_EQ(ZgBoundTexture(u), nullptr) << unit;
        for (GLenum u : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3}) {
            // The binding query answers for the active unit only, so each unit is selected in
            // turn. Unit 0 is selected again after the loop, as the later calls expect.
            glActiveTexture(u);
            EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), 0) << unit;
        }
        glActiveTexture(GL_TEXTURE0);
    }
    ZgTexture2d one;
    fill(one, 2, 2, 3);
    // The highest unit inside the limit still works, which shows that the limit itself is
    // exclusive.
    one.unit = 1;
    one.ensureUploaded();
    one.apply();
    EXPECT_EQ(ZgBoundTexture(1), &one);
}

TEST_F(TextureTest, ATextureOnUnitOneDrawsItsTexels)
{
    ASSERT_TRUE(ZgHasMultitexture());
    // 2 x 2 RGB, bottom row first: red, green / blue, white.
    ZgTexture2d t;
    t.allocatePixels(2, 2, 3);
    t.clearPixels();
    const unsigned char texels[2][6] = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}};
    for (int y = 0; y < 2; ++y)
        std::copy(texels[y], texels[y] + 6, t.pixels + 8 * y);
    t.unit = 1;
    t.ensureUploaded();
    t.apply();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // Applying to unit 1 must hand unit 0 back as the active one; the glIsEnabled below therefore
    // asks about unit 0.
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));   // unit 0 untouched

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // White, so that an environment that multiplies by the vertex colour yields the texels' own
    // colours.
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // Shifted by half a pixel, so that the pixels at 16 and 48 sample texel centres.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The centre of pixel 16 lies at 16.5 / 64; less 0.5 / 64 that is 0.25, the centre of the
    // first of two texels. Pixel 48 gives 0.75, the centre of the second. Linear filtering then
    // returns pure texel colours.
    const float shift = 0.5f / 64;
    for (const auto& c : corners) {
        // The coordinate has to come before glVertex2f, which emits the vertex with the current
        // values.
        ZgMultiTexCoord2f(1, c[0] - shift, c[1] - shift);
        glVertex2f(2 * c[0] - 1, 2 * c[1] - 1);
    }
    glEnd();
    // The red component is the lowest byte and alpha the highest, so opaque red reads 0xFF0000FF
    // and opaque blue 0xFFFF0000.
    EXPECT_EQ(pixel(16, 16), 0xFF0000FFu);
    EXPECT_EQ(pixel(48, 16), 0xFF00FF00u);
    EXPECT_EQ(pixel(16, 48), 0xFFFF0000u);
    EXPECT_EQ(pixel(48, 48), 0xFFFFFFFFu);
}

TEST_F(TextureTest, SequencesApplyTheirCurrentFrameAndNothingOutsideTheFrames)
{
    ZgTexture2d a, b, seq;
    fill(a, 2, 2, 3);
    fill(b, 2, 2, 3);
    a.ensureUploaded();
    b.ensureUploaded();
    seq.frames.setSize(2);
    seq.frames[0] = &a;
    seq.frames[1] = &b;
    seq.setCurrentFrame(1);
    seq.apply();
    EXPECT_EQ(ZgBoundTexture(0), &b);
    // Without this, b would stay in the table from the apply above and the loop could not tell a
    // skipped frame from a stale one.
    ZgUnbindAllTextures();
    // Two frames make 0 and 1 valid, so 2 is the first index past the end. Such an index is
    // neither clamped nor wrapped.
    for (int frame : {2, -1, 1000}) {
        seq.setCurrentFrame(frame);
        seq.apply();
        EXPECT_EQ(ZgBoundTexture(0), nullptr) << frame;
    }
    // The sequence's own name is never given pixels.
    ZgTexture2d fresh;
    fresh.frames.setSize(1);
    ZgTexture2d frame;
    fill(frame, 2, 2, 3);
    fresh.frames[0] = &frame;
    // Uploading a sequence passes on to its frames: the frame gets loaded although the test never
    // uploads it directly.
    fresh.ensureUploaded();
    EXPECT_GT(fresh.glName, 0u);
    EXPECT_TRUE(frame.isLoaded());
    glBindTexture(GL_TEXTURE_2D, fresh.glName);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The frame lists hold plain pointers to textures on the stack. The variable frame is declared
    // after fresh and so destroyed before it; emptying the lists keeps dead pointers from the
    // sequences' destructors.
    seq.frames.setSize(0);
    fresh.frames.setSize(0);
}

TEST_F(TextureTest, ADestroyedTextureLeavesTheUnitTable)
{
    {
        // The inner block ends the texture's life before the table is checked. A texture with name
        // 0 still gets an entry, so its removal must not depend on having a name.
        ZgTexture2d unnamed;   // applied without ever being uploaded: name 0
        unnamed.apply();
        EXPECT_EQ(ZgBoundTexture(0), &unnamed);
    }
    EXPECT_EQ(ZgBoundTexture(0), nullptr);
    ZgUnbindAllTextures();   // would call the destroyed texture's unbind
    {
        ZgTexture2d named;
        fill(named, 2, 2, 3);
        named.ensureUploaded();
        named.apply();
    }
    EXPECT_EQ(ZgBoundTexture(0), nullptr);
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(TextureTest, ACubeFromTheRegistryUploadsEveryFaceAndStaysBound)
{
    // The order matches the targets below: right, left, up, down, front and back go to +X, -X, +Y,
    // -Y, +Z and -Z.
    const char* faces[] = {"sky_r.png", "sky_l.png", "sky_u.png", "sky_d.png", "sky_f.png", "sky_b.png"};
    for (int f = 0; f < 6; ++f)
        ASSERT_TRUE(zgtest::writeMagickImage(dir.at(faces[f]), 2, 2, "RGB",
                                             std::vector<int>(12, 30 * f + 10)));
    // No sky.png is written; the key only supplies the name from which the six face files are
    // found.
    ZgTexture* cube = ZgTextureKey(dir.at("sky.png").c_str()).findOrCreateTexture(2);
    ASSERT_NE(cube, nullptr) << zgtest::newestText();
    cube->ensureUploaded();
    // The face queries below rely on this binding, as the test never binds the cube itself.
    EXPECT_EQ(boundName(GL_TEXTURE_BINDING_CUBE_MAP), GLint(cube->glName));
    const GLenum targets[] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    for (int f = 0; f < 6; ++f) {
        std::vector<unsigned char> back = readBack(targets[f], 0, GL_RGB, 2, 2, 3);
        EXPECT_EQ(int(back[0]), 30 * f + 10) << faces[f];
    }
    EXPECT_EQ(parameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    cube->apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_R));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    ZgUnbindAllTextures();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R));
    // Unlike the texture switches, normalising stays on after unbinding.
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
}

TEST_F(TextureTest, TheSpiderTextureOfTheTestModelsUploadsAndReadsBackUnchanged)
{
    // Rows of 249 * 3 = 747 bytes are padded to 748, so a real image also checks the padding.
    // Neither side is a power of two, yet a plain texture keeps its size, where a sphere map would
    // be scaled.
    const std::string path = testModelFile("/OBJ/SpiderTex.jpg");
    ASSERT_FALSE(path.empty()) << "OBJ/SpiderTex.jpg of assimp-testmodels is missing";
    ZgTexture* t = ZgTextureKey(path.c_str()).findOrCreateTexture(0);
    ASSERT_NE(t, nullptr) << zgtest::newestText();
    EXPECT_EQ(t->width, 249);
    EXPECT_EQ(t->height, 250);
    // Stops the test here if it fails, because the read-back below assumes three components for
    // its format and buffer size.
    ASSERT_EQ(t->components, 3);
    t->ensureUploaded();
    glBindTexture(GL_TEXTURE_2D, t->glName);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 249);
    EXPECT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), 250);
    // Compared as a bool, so a mismatch reports just false and not the contents of two vectors of
    // 187000 bytes.
    EXPECT_TRUE(readBack(GL_TEXTURE_2D, 0, GL_RGB, 249, 250, 3) == bufferOf(*t));
    glBindTexture(GL_TEXTURE_2D, 0);
}
