/*
 * Checks the Zg wrappers over fixed-function OpenGL in a live context: a test calls the wrappers,
 * then compares what OpenGL reports through its queries, feedback mode or the drawn pixels. The
 * wrappers also hold state of their own beside OpenGL's, such as the recorded matrix mode, the
 * push count, the raster position and the text hooks, and the tests check that the two agree. That
 * state outlives a single check, so several tests end by selecting modelview mode again, loading
 * the identity or clearing an override. Matrix mode is given as 0 for modelview, 1 for projection
 * and 2 for texture.
 */
#include "ZgGL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/GLTestContext.h"

namespace {

// Adds nothing to GLTest; the separate type gives these tests a suite name of their own, since
// TEST_F takes the suite name from the fixture class.
class ZgGLTest : public GLTest
{
};

// Wraps the array so that a matrix can be returned by value and kept in a std::vector, neither of
// which a bare float[16] allows.
struct Matrix
{
    // Column by column, as OpenGL returns it: a translation sits in elements 12 to 14.
    float m[16];
};

// Asks OpenGL directly instead of the Zg getters, so the matrix tests do not compare the wrappers
// with themselves.
Matrix modelview()
{
    Matrix out;
    glGetFloatv(GL_MODELVIEW_MATRIX, out.m);
    return out;
}

// Has room for one value only. State with more, such as GL_POLYGON_MODE with two or GL_VIEWPORT
// with four, would write past v and needs an array at the call.
GLint integer(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// A tolerance of 0 demands equal values, because EXPECT_NEAR passes when the difference is at most
// the tolerance. The push and pop tests use that to show that nothing is rounded on the way.
void expectMatrixNear(const float* want, const float* got, float tolerance, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(want[i], got[i], tolerance) << what << ", element " << i;
}

// Kept at namespace scope because recordText is a plain function with no object to write to.
std::vector<std::string> drawnTexts;
void recordText(const char* text) { drawnTexts.push_back(text); }
// Gives an address one byte past its argument, so the result can be told from a null and from the
// argument simply handed back.
void* echoHook(void* arg) { return static_cast<char*>(arg) + 1; }

} // namespace

// The rows together use each factor index from 0 to 11 at least once. The pair 1,0 (source times
// one, destination times zero) just overwrites, so it is the one that switches blending off; the
// row after it shows that blending comes back on.
TEST_F(ZgGLTest, BlendPairsSetFactorsAndOnlyOneZeroDisablesBlending)
{
    struct Case { int src, dst; bool enabled; GLenum glSrc, glDst; };
    const Case cases[] = {
        {1, 0, false, GL_ONE, GL_ZERO},
        {6, 7, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {0, 1, true, GL_ZERO, GL_ONE},
        {1, 1, true, GL_ONE, GL_ONE},
        {10, 9, true, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_DST_ALPHA},
        {8, 11, true, GL_DST_ALPHA, GL_CONSTANT_COLOR},
        {2, 3, true, GL_DST_COLOR, GL_SRC_COLOR},
        {4, 5, true, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR},
    };
    for (const Case& c : cases) {
        ZgBlendFunc(c.src, c.dst);
        EXPECT_EQ(c.enabled, glIsEnabled(GL_BLEND) == GL_TRUE) << c.src << "," << c.dst;
        // The factors are expected to reach OpenGL even for the pair 1,0, where blending itself is
        // off.
        EXPECT_EQ(GLint(c.glSrc), integer(GL_BLEND_SRC)) << c.src << "," << c.dst;
        EXPECT_EQ(GLint(c.glDst), integer(GL_BLEND_DST)) << c.src << "," << c.dst;
    }
}

// The wrapper takes red, blue, green, alpha, while OpenGL reports red, green, blue, alpha. The
// wanted arrays therefore swap the middle two: {true, false, true, true} has to come back as true,
// true, false, true.
TEST_F(ZgGLTest, ColorMaskTakesRedBlueGreenAlpha)
{
    struct Case { bool red, blue, green, alpha; GLboolean want[4]; };
    const Case cases[] = {
        {true, false, true, true, {GL_TRUE, GL_TRUE, GL_FALSE, GL_TRUE}},
        {false, true, false, false, {GL_FALSE, GL_FALSE, GL_TRUE, GL_FALSE}},
        {true, true, false, false, {GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}},
    };
    for (const Case& c : cases) {
        ZgColorMask(c.red, c.blue, c.green, c.alpha);
        GLboolean got[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, got);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.want[i], got[i]) << "component " << i;
    }

    // Blue writes masked out: a white clear leaves blue at 0, green at full.
    ZgColorMask(true, false, true, true);
    ZgClearColor(0xFFFFFFFFu);
    ZgClearColorBuffer();
    // The word holds alpha in the top byte, then blue, green and red, so 0xFF00FFFF is full red,
    // green and alpha with no blue.
    EXPECT_EQ(0xFF00FFFFu, pixel(3, 3));
    // The mask also limits clears, so it is opened again for whatever draws next.
    ZgColorMask(true, true, true, true);
}

// The position in each local array is the index passed to the wrapper: depth function 3 has to
// select GL_LEQUAL, polygon mode 1 GL_LINE.
TEST_F(ZgGLTest, IndexTablesSelectTheirConstants)
{
    const GLenum depthFunctions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                     GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // One loop serves both tables: there are eight depth functions, and OpenGL guarantees at least
    // eight lights with consecutive constants from GL_LIGHT0.
    for (int i = 0; i < 8; ++i) {
        ZgDepthFunc(i);
        EXPECT_EQ(GLint(depthFunctions[i]), integer(GL_DEPTH_FUNC)) << i;
        ZgEnableLight(i);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
        EXPECT_TRUE(ZgIsLightEnabled(i)) << i;
        ZgDisableLight(i);
        EXPECT_FALSE(ZgIsLightEnabled(i)) << i;
    }
    const GLenum polygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
    for (int i = 0; i < 3; ++i) {
        ZgPolygonMode(i);
        // The query writes two values, the front mode and then the back mode.
        GLint modes[2];
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(GLint(polygonModes[i]), modes[0]) << i;
        EXPECT_EQ(GLint(polygonModes[i]), modes[1]) << i;
        EXPECT_EQ(i, ZgGetPolygonMode());
    }
    // Only the back face counts.
    glPolygonMode(GL_BACK, GL_LINE);
    // The front is now mode 0 and the back mode 1, so the answer 1 can come from the back face
    // alone.
    glPolygonMode(GL_FRONT, GL_POINT);
    EXPECT_EQ(1, ZgGetPolygonMode());

    ZgSetBackFaceCulling(true);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GL_BACK, integer(GL_CULL_FACE_MODE));
    ZgSetBackFaceCulling(false);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    ZgSetFlatShading(true);
    EXPECT_EQ(GL_FLAT, integer(GL_SHADE_MODEL));
    ZgSetFlatShading(false);
    EXPECT_EQ(GL_SMOOTH, integer(GL_SHADE_MODEL));
    ZgLineWidth(3);
    EXPECT_EQ(3, ZgGetLineWidth());
    ZgLineWidth(1);
    // Nothing in this test sets the depth size; 24 has to come from the context that the fixture
    // provides.
    EXPECT_EQ(24, ZgDepthBits());
}

// The override clears the masked bits of the packed colour and ors in its own. In the last row
// 0x102030 with alpha 7 packs to 0x07102030, the mask clears the 0x20 byte and the bits put 0x40
// there: red 0x30, green 0x40, blue 0x10, alpha 7.
TEST_F(ZgGLTest, SetColorAppliesTheOverrideAndTurnsLightingOff)
{
    struct Case { unsigned mask, bits, rgba, alpha; unsigned char want[4]; };
    const Case cases[] = {
        {0, 0, 0x0000FF, 255, {255, 0, 0, 255}},                     // no override
        {0xFF000000u, 0x80000000u, 0x0000FF, 255, {255, 0, 0, 128}}, // alpha 128 on red
        {0x0000FF00u, 0x00004000u, 0x102030, 7, {0x30, 0x40, 0x10, 7}},
    };
    for (const Case& c : cases) {
        // Switched on in each pass, so that the check below sees ZgSetColor turn it off and not a
        // state left over from before.
        glEnable(GL_LIGHTING);
        ZgSetColorOverride(c.mask, c.bits);
        ZgSetColor(c.rgba, c.alpha);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        GLfloat color[4];
        glGetFloatv(GL_CURRENT_COLOR, color);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.want[i] / 255.0f, color[i], 1e-6f) << std::hex << c.rgba << " component " << i;
        // The plain function has to agree with what ZgSetColor sent. For the second row 0xFF0000FF
        // loses its top byte and gains 0x80, giving 0x800000FF.
        EXPECT_EQ((((c.rgba | c.alpha << 24) & ~c.mask) | c.bits), ZgApplyColorOverride(c.rgba | c.alpha << 24));
    }
    // Start at 1, so the zeros checked below can only have been written by the getter.
    unsigned mask = 1, bits = 1;
    ZgSetColorOverride(0, 0);
    ZgGetColorOverride(mask, bits);
    EXPECT_EQ(0u, mask);
    EXPECT_EQ(0u, bits);
}

// The threadsafe style runs the test program anew for the dying child instead of going on from a
// fork, which matters in a process where a graphics driver may have started threads.
TEST(ZgGLDeathTest, BadMatrixStackModeAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 3 and -1 lie just outside the valid modes 0 to 2. The pattern is anchored at both ends, so
    // the message must be all that stderr holds.
    EXPECT_DEATH(ZgMatrixStackDepth(3), "^Invalid mode\\.\n$");
    EXPECT_DEATH(ZgMatrixStackDepth(-1), "^Invalid mode\\.\n$");
}

// Goes past the 32 modelview levels that OpenGL guarantees. The count returned by ZgPushMatrix
// keeps rising to 40, while the depth reported stays at what OpenGL itself holds.
TEST_F(ZgGLTest, FortyModelviewPushesRestoreEveryLevel)
{
    ZgMatrixMode(0);
    ZgLoadIdentity();
    std::vector<Matrix> levels;
    GLint deepest = 0;
    for (int i = 1; i <= 40; ++i) {
        // Saved before the push, so levels[i - 1] is the matrix that push i put away and that the
        // matching pop must bring back.
        levels.push_back(modelview());
        EXPECT_EQ(i, ZgPushMatrix());
        // Pushing leaves the current matrix as it was.
        expectMatrixNear(levels.back().m, modelview().m, 0, "after push " + std::to_string(i));
        deepest = std::max(deepest, GLint(ZgMatrixStackDepth(0)));
        // Changes the matrix differently at each level, so a pop that restored the wrong level
        // would show.
        ZgTranslate(float(i), 0, 0);
        ZgRotateZ(0.01f * float(i));
    }
    // The depth counts the base matrix too: 1 + 31 pushes gives 32.
    EXPECT_EQ(32, deepest);   // 31 pushes in OpenGL, 9 in software
    for (int i = 40; i >= 1; --i) {
        ZgPopMatrix();
        expectMatrixNear(levels[i - 1].m, modelview().m, 0, "after pop to level " + std::to_string(i - 1));
    }
    EXPECT_EQ(1, ZgMatrixStackDepth(0));
}

// The depth is one more than the push count because of the base matrix. Five pushes end at depth
// 6, which needs an OpenGL that offers more than the 2 levels guaranteed for these stacks.
TEST_F(ZgGLTest, ProjectionAndTexturePushesAllReachOpenGL)
{
    for (int mode : {1, 2}) {
        ZgMatrixMode(mode);
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(i, ZgPushMatrix());
            EXPECT_EQ(i + 1, ZgMatrixStackDepth(mode));
        }
        for (int i = 5; i >= 1; --i) {
            ZgPopMatrix();
            EXPECT_EQ(i, ZgMatrixStackDepth(mode));
        }
    }
    ZgMatrixMode(0);
}

TEST_F(ZgGLTest, UnmatchedPopsStopTheCountAtZero)
{
    // Deep enough to use the software stack, then every level popped, then two pops too
    // many: each extra one goes to OpenGL (stack underflow), none to the software stack.
    ZgMatrixMode(0);
    for (int i = 0; i < 33; ++i)
        ZgPushMatrix();
    for (int i = 0; i < 33; ++i)
        ZgPopMatrix();
    // Shows that the balanced part raised no error, so each underflow below belongs to an extra
    // pop.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    for (int extra = 0; extra < 2; ++extra) {
        ZgPopMatrix();
        EXPECT_EQ(GLenum(GL_STACK_UNDERFLOW), glGetError()) << "extra pop " << extra;
    }
    // Had the two extra pops been counted, this push would return -1 instead of 1.
    EXPECT_EQ(1, ZgPushMatrix());
    EXPECT_EQ(2, ZgMatrixStackDepth(0));
    ZgPopMatrix();
}

TEST_F(ZgGLTest, GetMatrixAnswersProjectionOutsideModelview)
{
    ZgMatrixMode(1);
    ZgLoadIdentity();
    ZgOrtho(0, 10, 0, 20, -1, 1);
    ZgMatrixMode(0);
    ZgLoadIdentity();
    ZgTranslate(1, 2, 3);
    float projection[16], mv[16], got[16];
    ZgGetProjectionMatrix(projection);
    ZgGetModelviewMatrix(mv);
    // An orthographic projection scales x by 2 / (right - left), here 2 / 10.
    EXPECT_FLOAT_EQ(0.2f, projection[0]);
    EXPECT_FLOAT_EQ(3.0f, mv[14]);

    ZgGetMatrix(got);
    expectMatrixNear(mv, got, 0, "modelview mode");
    for (int mode : {1, 2}) {
        ZgMatrixMode(mode);
        ZgGetMatrix(got);
        expectMatrixNear(projection, got, 0, "mode " + std::to_string(mode));
    }
    ZgMatrixMode(0);

    // Rotations take radians.
    ZgLoadIdentity();
    // Element 6 is the sine of the angle: 1 for a quarter turn in radians, but only about 0.027 if
    // 1.57 were taken as degrees.
    ZgRotateX(float(M_PI / 2));
    ZgGetModelviewMatrix(got);
    EXPECT_NEAR(1.0f, got[6], 1e-6f);   // y axis turned onto z
    ZgLoadIdentity();
}

// Starts in projection mode, so the switch to modelview has to be made by ZgOrtho2D.
TEST_F(ZgGLTest, Ortho2DLeavesModelviewSelected)
{
    ZgMatrixMode(1);
    // These bounds put whole-number coordinates on pixel centres of a 64 pixel wide view; the span
    // of 64 gives the scale 2 / 64 checked below.
    ZgOrtho2D(-0.5f, 63.5f, -0.5f, 63.5f);
    EXPECT_EQ(GL_MODELVIEW, integer(GL_MATRIX_MODE));
    float mv[16];
    // ZgGetMatrix chooses by the recorded mode, so a stale record would answer the projection,
    // whose first element is 2 / 64 and not 1.
    ZgGetMatrix(mv);   // modelview mode recorded too
    EXPECT_FLOAT_EQ(1.0f, mv[0]);
    float projection[16];
    ZgGetProjectionMatrix(projection);
    EXPECT_FLOAT_EQ(2.0f / 64.0f, projection[0]);
}

// The view is made twice, once by OpenGL's matrix stack and once by the wrapper's own arithmetic;
// the two round differently, hence a tolerance instead of equality.
TEST_F(ZgGLTest, LookAtMatrixEqualsWhatLookAtGivesOpenGL)
{
    struct Case { float eye[3], center[3], roll; };
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 0}, 0},
        {{1, 2, 3}, {-2, 0.5f, -1}, 30},
        {{-4, 1, 0.5f}, {3, -2, 1}, -75},
        {{10, 10, 10}, {0, 0, 0}, 180},
        {{0.25f, -3, 2}, {0, 0, 0}, 400},
    };
    for (const Case& c : cases) {
        ZgMatrixMode(0);
        ZgLoadIdentity();
        ZgLookAt(c.eye[0], c.eye[1], c.eye[2], c.center[0], c.center[1], c.center[2], c.roll);
        float fromGL[16], computed[16];
        ZgGetModelviewMatrix(fromGL);
        ZgLookAtMatrix(computed, c.eye[0], c.eye[1], c.eye[2], c.center[0], c.center[1], c.center[2], c.roll);
        expectMatrixNear(fromGL, computed, 1e-5f, "roll " + std::to_string(c.roll));
    }
    ZgLoadIdentity();
}

TEST_F(ZgGLTest, PendingErrorsAreReportedOnceEach)
{
    EXPECT_FALSE(ZgCheckGLError());
    glEnable(0x1234);   // not a capability
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ZgReportGLErrors("draw"));
    EXPECT_EQ("draw: (1280) invalid enumerant\n", testing::internal::GetCapturedStderr());

    // The first report consumed the error, so the second finds nothing and prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ZgReportGLErrors("draw"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    glEnable(0x1234);
    EXPECT_TRUE(ZgCheckGLError());
    EXPECT_FALSE(ZgCheckGLError());
}

// OpenGL refuses its queries between glBegin and glEnd, so the wrappers have to keep this flag
// themselves.
TEST_F(ZgGLTest, PrimitivesKeepTheBeginEndFlag)
{
    ZgOrtho2D(-0.5f, 63.5f, -0.5f, 63.5f);
    ZgSetColorOpaque(0x00FF00);
    const struct { void (*begin)(); void (*end)(); } brackets[] = {
        {ZgBeginPoints, ZgEndPoints},
        {ZgBeginLineStrip, ZgEndLineStrip},
        {ZgBeginLineLoop, ZgEndLineLoop},
        {ZgBeginPolygon, ZgEndPolygon},
    };
    for (const auto& b : brackets) {
        EXPECT_FALSE(ZgInsideBeginEnd());
        b.begin();
        EXPECT_TRUE(ZgInsideBeginEnd());
        ZgVertex2f(20, 20);
        ZgVertex2f(22, 20);
        ZgVertex2f(22, 22);
        b.end();
        EXPECT_FALSE(ZgInsideBeginEnd());
    }
    EXPECT_EQ(0xFF00FF00u, pixel(20, 20));
}

TEST_F(ZgGLTest, CircleIsALineLoopOfThirtyTwoVertices)
{
    ZgOrtho2D(0, 64, 0, 64);
    std::vector<GLfloat> feedback(1024);
    // OpenGL wants the buffer named before feedback mode is entered.
    glFeedbackBuffer(GLsizei(feedback.size()), GL_2D, feedback.data());
    glRenderMode(GL_FEEDBACK);
    ZgDrawCircle(32, 32, 10);
    EXPECT_FALSE(ZgInsideBeginEnd());
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer was too small; 160 are expected and 1024 fit.
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_EQ(32 * 5, used);   // 32 lines of a token and two vertices
    std::vector<float> xs, ys;
    for (GLint i = 0; i < used; i += 5) {
        // The token that starts a fresh line pattern differs from the others, so both kinds are
        // accepted.
        EXPECT_TRUE(feedback[i] == GL_LINE_TOKEN || feedback[i] == GL_LINE_RESET_TOKEN);
        // Only the first end of each line is kept: its second end is the first of the next line,
        // and the loop closes on itself.
        xs.push_back(feedback[i + 1]);
        ys.push_back(feedback[i + 2]);
    }
    for (int i = 0; i < 32; ++i) {
        const double a = i * 3.1415927 / 16;
        EXPECT_NEAR(32 + 10 * std::cos(a), xs[i], 1e-3) << i;
        EXPECT_NEAR(32 + 10 * std::sin(a), ys[i], 1e-3) << i;
    }
}

// The arguments are first and last pixel, x before y: 2 to 41 is 40 columns, 3 to 22 is 20 rows.
// The getters must undo that without losing a pixel.
TEST_F(ZgGLTest, ViewportBoundsAreInclusive)
{
    ZgViewport(2, 41, 3, 22);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(2, v[0]);
    EXPECT_EQ(3, v[1]);
    EXPECT_EQ(40, v[2]);
    EXPECT_EQ(20, v[3]);
    int x0, x1, y0, y1;
    ZgGetViewport(x0, x1, y0, y1);
    EXPECT_EQ(2, x0);
    EXPECT_EQ(41, x1);
    EXPECT_EQ(3, y0);
    EXPECT_EQ(22, y1);
    long w, h;
    ZgGetViewportSize(w, h);
    EXPECT_EQ(40, w);
    EXPECT_EQ(20, h);

    glClearDepth(0.25);
    ZgClearDepthBuffer();
    float depth[6] = {0, 0, 0, 0, 0, 0};
    // Inclusive again: columns 5 to 7 and rows 9 to 10 make the six values that depth holds.
    ZgReadDepth(depth, 5, 7, 9, 10);
    for (float d : depth)
        EXPECT_NEAR(0.25f, d, 1e-6f);
}

TEST_F(ZgGLTest, RasterPositionIsCachedAndTextGoesThroughHooks)
{
    ZgRasterPos3f(1, 2, 0.5f);
    float x, y, z;
    ZgGetRasterPos(x, y, z);
    EXPECT_EQ(1.0f, x);
    EXPECT_EQ(2.0f, y);
    EXPECT_EQ(0.5f, z);
    // The two-argument form has to set z to 0 and not leave the 0.5 cached above.
    ZgRasterPos2f(3, 4);
    ZgGetRasterPos(x, y, z);
    EXPECT_EQ(3.0f, x);
    EXPECT_EQ(4.0f, y);
    EXPECT_EQ(0.0f, z);

    EXPECT_EQ(0, ZgTextInt());
    EXPECT_EQ(1.0f, ZgTextFloat());
    ZgSetTextInt(7);
    ZgSetTextFloat(2.5f);
    EXPECT_EQ(7, ZgTextInt());
    EXPECT_EQ(2.5f, ZgTextFloat());

    // Hooks not installed are not called.
    char buffer[2] = {'a', 'b'};
    ZgDrawText("none");
    EXPECT_EQ(nullptr, ZgTextHook1(buffer));
    EXPECT_EQ(nullptr, ZgTextHook5(buffer));

    // The first entry serves ZgDrawText and the fourth ZgTextHook3; the entries before and after
    // stay null and have to be skipped.
    ZgTextHooks hooks = {recordText, nullptr, nullptr, echoHook, nullptr, nullptr};
    ZgSetTextHooks(hooks);
    ZgDrawText("label");
    EXPECT_EQ(std::vector<std::string>{"label"}, drawnTexts);
    EXPECT_EQ(buffer + 1, ZgTextHook3(buffer));
    EXPECT_EQ(nullptr, ZgTextHook2(buffer));
    // The hooks are shared by the whole process, so they are taken out again.
    ZgSetTextHooks(ZgTextHooks{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
}
