/*
 * Wraps fixed-function OpenGL and GLU behind plain functions whose small integer arguments index
 * tables of OpenGL constants. One process-wide record mirrors what the layer must know without
 * asking OpenGL: the matrix mode, push counts, raster position, begin/end flag, colour override
 * and text hooks. These mirrors hold only while callers change that state through this layer.
 * Matrix pushes beyond what the modelview stack is sure to hold go to a linked list, and
 * ZgPopMatrix takes them back in reverse order.
 */
#include "ZgGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ZtCoordSystem.h"
#include "ZtFatal.h"
#include "ZtPoint.h"

namespace {

// The tables are indexed with the argument as it comes, so callers must stay in range: 0 to 2 for
// polygon and matrix modes, 0 to 11 for blend factors, 0 to 7 for depth functions and lights.
const GLenum polygonModes[] = {GL_POINT, GL_LINE, GL_FILL};
const GLenum matrixModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
const GLenum blendFactors[] = {GL_ZERO,
                               GL_ONE,
                               GL_DST_COLOR,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_SRC_ALPHA_SATURATE,
                               GL_CONSTANT_COLOR};
const GLenum depthFunctions[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                 GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum lights[] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                         GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};

// Pushes from this modelview depth on go to the software stack.
const unsigned short firstSoftwareDepth = 32;

const float degreesPerRadian = 57.295776f;
const float pi = 3.1415927f;

// One matrix of the modelview overflow stack.
struct OverflowNode
{
    float matrix[16];
    OverflowNode* next;
};

// There is one record for the process, not one per context. The initial matrix mode 0 is
// modelview, which is also OpenGL's own starting mode.
struct LayerState
{
    int insideBeginEnd = 0;
    int currentMatrixMode = 0;
    // Pushes not yet popped, counted per matrix mode and including those held in software.
    uint16_t pushDepth[3] = {0, 0, 0};
    // Allocated at the first overflow and kept for the life of the process.
    OverflowNode** overflowTop = nullptr;
    unsigned colorOverrideMask = 0;
    unsigned colorOverrideBits = 0;
    float rasterPos[3] = {0, 0, 0};
    ZgTextHooks textHooks = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    int textInt = 0;
    float textFloat = 1.0f;
};

LayerState& state()
{
    static LayerState s;
    return s;
}

// Keeps the flag behind ZgInsideBeginEnd in step with glBegin; end clears it after glEnd.
void begin(GLenum primitive)
{
    state().insideBeginEnd = 1;
    glBegin(primitive);
}

void end()
{
    glEnd();
    state().insideBeginEnd = 0;
}

// An unset hook yields null instead of a call.
void* callHook(ZgTextHook hook, void* arg)
{
    return hook ? hook(arg) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Errors

bool ZgCheckGLError()
{
    // Reading the error also clears it, so a later ZgReportGLErrors no longer sees it. OpenGL does
    // not allow glGetError between glBegin and glEnd.
    return glGetError() != GL_NO_ERROR;
}

bool ZgReportGLErrors(const char* context)
{
    bool reported = false;
    // OpenGL can hold several error flags at once and hands out one per call, so the loop runs
    // until none is left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        const char* text = reinterpret_cast<const char*>(gluErrorString(e));
        std::fprintf(stderr, "%s: (%d) %s\n", context, static_cast<int>(e), text ? text : "(null)");
        reported = true;
    }
    std::fflush(stderr);
    return reported;
}

// ---------------------------------------------------------------------------------------
// Primitives and vertex data

void ZgBeginPolygon() { begin(GL_POLYGON); }
void ZgEndPolygon() { end(); }
void ZgBeginLineStrip() { begin(GL_LINE_STRIP); }
void ZgEndLineStrip() { end(); }
void ZgBeginLineLoop() { begin(GL_LINE_LOOP); }
void ZgEndLineLoop() { end(); }
void ZgBeginPoints() { begin(GL_POINTS); }
void ZgEndPoints() { end(); }
bool ZgInsideBeginEnd() { return state().insideBeginEnd != 0; }

void ZgNormal3fv(const float* n) { glNormal3fv(n); }
void ZgNormal3f(float x, float y, float z) { glNormal3f(x, y, z); }
void ZgTexCoord2fv(const float* t) { glTexCoord2fv(t); }
void ZgTexCoord2f(float s, float t) { glTexCoord2f(s, t); }
void ZgVertex2iv(const int* v) { glVertex2iv(v); }
void ZgVertex2fv(const float* v) { glVertex2fv(v); }
void ZgVertex2f(float x, float y) { glVertex2f(x, y); }
void ZgVertex3fv(const float* v) { glVertex3fv(v); }
void ZgVertex3f(float x, float y, float z) { glVertex3f(x, y, z); }
void ZgIndex(int index) { glIndexi(index); }

// ---------------------------------------------------------------------------------------
// State switches

void ZgSetBackFaceCulling(bool on)
{
    if (on) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void ZgSetTwoSidedLighting(bool on) { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on ? 1 : 0); }

void ZgSetDepthTest(bool on)
{
    if (on)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

void ZgEnableDepthTest() { glEnable(GL_DEPTH_TEST); }
void ZgDisableDepthTest() { glDisable(GL_DEPTH_TEST); }
void ZgEnablePolygonOffsetFill() { glEnable(GL_POLYGON_OFFSET_FILL); }
void ZgDisablePolygonOffsetFill() { glDisable(GL_POLYGON_OFFSET_FILL); }
void ZgEnablePolygonOffsetLine() { glEnable(GL_POLYGON_OFFSET_LINE); }
void ZgDisablePolygonOffsetLine() { glDisable(GL_POLYGON_OFFSET_LINE); }
void ZgPolygonOffset(float factor, float units) { glPolygonOffset(factor, units); }
void ZgEnableLineStipple() { glEnable(GL_LINE_STIPPLE); }
void ZgDisableLineStipple() { glDisable(GL_LINE_STIPPLE); }
// Only the low 16 bits of the pattern are used.
void ZgLineStipple(int factor, int pattern) { glLineStipple(factor, static_cast<GLushort>(pattern)); }
void ZgLineWidth(int width) { glLineWidth(static_cast<GLfloat>(width)); }

int ZgGetLineWidth()
{
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The fraction is dropped, so a width of 1.5 reads as 1.
    return static_cast<int>(width);
}

void ZgSetFlatShading(bool flat) { glShadeModel(flat ? GL_FLAT : GL_SMOOTH); }
void ZgEnableLight(int light) { glEnable(lights[light]); }
void ZgDisableLight(int light) { glDisable(lights[light]); }
bool ZgIsLightEnabled(int light) { return glIsEnabled(lights[light]) != GL_FALSE; }
void ZgDepthFunc(int function) { glDepthFunc(depthFunctions[function]); }
void ZgDepthMask(bool write) { glDepthMask(write ? GL_TRUE : GL_FALSE); }

// The parameter list has blue before green while glColorMask takes green first, hence the changed
// order in the call; callers pass red, blue, green, alpha.
void ZgColorMask(bool red, bool blue, bool green, bool alpha)
{
    glColorMask(red, green, blue, alpha);
}

// Source 1 and destination 0 are GL_ONE and GL_ZERO, which simply replace the old colour, so
// blending is switched off for that pair and on for every other.
void ZgBlendFunc(int src, int dst)
{
    if (src == 1 && dst == 0)
        glDisable(GL_BLEND);
    else
        glEnable(GL_BLEND);
    glBlendFunc(blendFactors[src], blendFactors[dst]);
}

void ZgPolygonMode(int mode) { glPolygonMode(GL_FRONT_AND_BACK, polygonModes[mode]); }

int ZgGetPolygonMode()
{
    // OpenGL returns the front mode and then the back mode. ZgPolygonMode sets both alike, so
    // reading the second is enough; the result is the index that ZgPolygonMode takes.
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    switch (modes[1]) {
    case GL_POINT:
        return 0;
    case GL_LINE:
        return 1;
    default:
        return 2;
    }
}

void ZgPixelZoom(float x, float y) { glPixelZoom(x, y); }

int ZgDepthBits()
{
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
}

// ---------------------------------------------------------------------------------------
// Clearing and viewport

void ZgClearColor(unsigned rgba)
{
    // Red is the lowest byte and alpha the highest: 0x000000FF clears to full red with alpha 0.
    glClearColor((rgba & 0xFF) / 255.0f, ((rgba >> 8) & 0xFF) / 255.0f, ((rgba >> 16) & 0xFF) / 255.0f,
                 ((rgba >> 24) & 0xFF) / 255.0f);
}

void ZgClearIndex(unsigned index) { glClearIndex(static_cast<GLfloat>(index)); }
void ZgClearColorBuffer() { glClear(GL_COLOR_BUFFER_BIT); }
void ZgClearDepthBuffer() { glClear(GL_DEPTH_BUFFER_BIT); }

// The bounds are inclusive pixel positions, x pair first: 0, 639, 0, 479 gives a viewport of 640
// by 480. ZgGetViewport undoes this with the matching - 1.
void ZgViewport(int x0, int x1, int y0, int y1) { glViewport(x0, y0, x1 - x0 + 1, y1 - y0 + 1); }

void ZgGetViewport(int& x0, int& x1, int& y0, int& y1)
{
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    x0 = v[0];
    x1 = v[0] + v[2] - 1;
    y0 = v[1];
    y1 = v[1] + v[3] - 1;
}

void ZgGetViewportSize(long& width, long& height)
{
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    width = v[2];
    height = v[3];
}

// Bounds are inclusive as in ZgViewport, so out must hold (x1 - x0 + 1) * (y1 - y0 + 1) floats.
// Rows arrive bottom first.
void ZgReadDepth(float* out, int x0, int x1, int y0, int y1)
{
    glReadPixels(x0, y0, x1 - x0 + 1, y1 - y0 + 1, GL_DEPTH_COMPONENT, GL_FLOAT, out);
}

// ---------------------------------------------------------------------------------------
// Matrices

void ZgMatrixMode(int mode)
{
    glMatrixMode(matrixModes[mode]);
    // ZgPushMatrix and ZgPopMatrix choose their stack by this copy, so a direct glMatrixMode call
    // would make them count for the wrong mode.
    state().currentMatrixMode = mode;
}

// Returns the number of open pushes in the current mode, this one included.
unsigned short ZgPushMatrix()
{
    LayerState& s = state();
    const int mode = s.currentMatrixMode;
    const uint16_t depth = ++s.pushDepth[mode];
    // OpenGL guarantees 32 modelview entries, one of which is the current matrix, so 31 pushes are
    // sure to fit. The 32nd and later ones copy the matrix into a node and leave the OpenGL stack
    // alone. Other modes go straight to OpenGL.
    if (mode == 0 && depth >= firstSoftwareDepth) {
        if (!s.overflowTop)
            s.overflowTop = new OverflowNode*(nullptr);
        OverflowNode* node = new OverflowNode;
        glGetFloatv(GL_MODELVIEW_MATRIX, node->matrix);
        node->next = *s.overflowTop;
        *s.overflowTop = node;
    } else {
        glPushMatrix();
    }
    return depth;
}

void ZgPopMatrix()
{
    LayerState& s = state();
    const int mode = s.currentMatrixMode;
    OverflowNode* top = s.overflowTop ? *s.overflowTop : nullptr;
    // Tested before the count goes down, so the pop that matches push 32 still sees 32 and takes a
    // node, and the next one sees 31 and uses glPopMatrix. Loading the saved matrix hits the right
    // stack because mode 0 is current.
    if (mode == 0 && s.pushDepth[0] >= firstSoftwareDepth && top) {
        glLoadMatrixf(top->matrix);
        *s.overflowTop = top->next;
        delete top;
    } else {
        // An unmatched pop reaches OpenGL, which reports the underflow.
        glPopMatrix();
    }
    // The count stops at 0, so an unmatched pop cannot wrap the unsigned value.
    if (s.pushDepth[mode] > 0)
        --s.pushDepth[mode];
}

void ZgLoadMatrix(const float* m) { glLoadMatrixf(m); }
void ZgMultMatrix(const float* m) { glMultMatrixf(m); }
void ZgLoadIdentity() { glLoadIdentity(); }

void ZgGetMatrix(float* out)
{
    glGetFloatv(state().currentMatrixMode == 0 ? GL_MODELVIEW_MATRIX : GL_PROJECTION_MATRIX, out);
}

void ZgGetModelviewMatrix(float* out) { glGetFloatv(GL_MODELVIEW_MATRIX, out); }
void ZgGetProjectionMatrix(float* out) { glGetFloatv(GL_PROJECTION_MATRIX, out); }

// Reports OpenGL's own depth, which is 1 with nothing pushed and leaves out matrices held in
// software: after 40 modelview pushes through ZgPushMatrix it is 32.
int ZgMatrixStackDepth(int mode)
{
    static const GLenum queries[] = {GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH,
                                     GL_TEXTURE_STACK_DEPTH};
    if (mode < 0 || mode > 2)
        ZtFatal("Invalid mode.");
    GLint depth = 0;
    glGetIntegerv(queries[mode], &depth);
    return depth;
}

void ZgTranslate(float x, float y, float z) { glTranslatef(x, y, z); }
void ZgScale(float x, float y, float z) { glScalef(x, y, z); }
// These take radians while glRotatef wants degrees: pi / 2 becomes 90. The roll of ZgLookAt, in
// contrast, is already in degrees.
void ZgRotateX(float radians) { glRotatef(radians * degreesPerRadian, 1, 0, 0); }
void ZgRotateY(float radians) { glRotatef(radians * degreesPerRadian, 0, 1, 0); }
void ZgRotateZ(float radians) { glRotatef(radians * degreesPerRadian, 0, 0, 1); }

void ZgFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Multiplies onto the current matrix; unlike ZgOrtho2D it neither selects the projection mode
    // nor loads the identity first.
    glFrustum(left, right, bottom, top, zNear, zFar);
}

void ZgOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    glOrtho(left, right, bottom, top, zNear, zFar);
}

// Replaces the projection and always leaves modelview as the current mode, whatever was selected
// before the call.
void ZgOrtho2D(float left, float right, float bottom, float top)
{
    ZgMatrixMode(1);
    glLoadIdentity();
    gluOrtho2D(left, right, bottom, top);
    ZgMatrixMode(0);
}

void ZgLookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float roll)
{
    // Issued before gluLookAt, so the roll acts on the finished view, turning it about the viewing
    // axis. The up vector is fixed at +y, so the view direction must not be parallel to the y
    // axis.
    glRotatef(-roll, 0, 0, 1);
    gluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, 0, 1, 0);
}

// Builds the view in memory without touching OpenGL. The eye must differ from the centre, and the
// line between them must not run along y, or there is no direction to normalize.
void ZgLookAtMatrix(float* out, float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                    float centerZ, float roll)
{
    const ZtPoint eye(eyeX, eyeY, eyeZ);
    ZtPoint f;
    (ZtPoint(centerX, centerY, centerZ) - eye).normalized(f);
    ZtPoint s;
    ZtCrossProduct(s, f, ZtPoint(0, 1, 0));
    s.normalized(s);
    ZtPoint u;
    ZtCrossProduct(u, s, f);

    // Stored column by column as OpenGL expects, with the translation in the last four values. An
    // eye at (0, 0, 5) looking at the origin gives f = (0, 0, -1), s = (1, 0, 0), u = (0, 1, 0)
    // and a translation of (0, 0, -5).
    const float look[16] = {s.x, u.x, -f.x, 0,
                            s.y, u.y, -f.y, 0,
                            s.z, u.z, -f.z, 0,
                            -ZtDotProduct(s, eye), -ZtDotProduct(u, eye), ZtDotProduct(f, eye), 1};
    ZtCoordSystem rollMatrix;
    // roll is in degrees, the rotation in radians.
    rollMatrix.setRotationZ(-roll * (pi / 180.0f));
    ZtMultiplyMatrix4(out, look, rollMatrix.data());
}

// ---------------------------------------------------------------------------------------
// Picking names

void ZgInitNames() { glInitNames(); }
void ZgPushName(int name) { glPushName(static_cast<GLuint>(name)); }
void ZgPopName() { glPopName(); }
void ZgLoadName(int name) { glLoadName(static_cast<GLuint>(name)); }

// ---------------------------------------------------------------------------------------
// Colour and raster position

void ZgSetColorOverride(unsigned mask, unsigned bits)
{
    state().colorOverrideMask = mask;
    state().colorOverrideBits = bits;
}

void ZgGetColorOverride(unsigned& mask, unsigned& bits)
{
    mask = state().colorOverrideMask;
    bits = state().colorOverrideBits;
}

unsigned ZgApplyColorOverride(unsigned rgba)
{
    // Bits under the mask give way to the override. With mask 0xFF000000 and bits 0x80000000, the
    // colour 0xFF0000FF becomes 0x800000FF. Override bits outside the mask are still merged in, so
    // they should lie within it.
    return (rgba & ~state().colorOverrideMask) | state().colorOverrideBits;
}

void ZgSetColor(unsigned rgba, unsigned alpha)
{
    // With lighting on, OpenGL would compute the colour from lights and material instead. Lighting
    // stays off afterwards.
    glDisable(GL_LIGHTING);
    // alpha is merged into the top byte of rgba, so that byte must be 0 for alpha to count
    // exactly.
    const unsigned c = ZgApplyColorOverride(rgba | alpha << 24);
    glColor4ub(static_cast<GLubyte>(c), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c >> 16),
               static_cast<GLubyte>(c >> 24));
}

void ZgSetColorOpaque(unsigned rgba) { ZgSetColor(rgba, 255); }

void ZgRasterPos3f(float x, float y, float z)
{
    glRasterPos3f(x, y, z);
    // Keeps the coordinates as the caller gave them; OpenGL itself would return the position after
    // transformation to the window. ZgGetRasterPos reads this copy, so a direct glRasterPos call
    // does not show up there.
    float* p = state().rasterPos;
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

void ZgRasterPos2f(float x, float y)
{
    glRasterPos2f(x, y);
    float* p = state().rasterPos;
    p[0] = x;
    p[1] = y;
    p[2] = 0;
}

void ZgGetRasterPos(float& x, float& y, float& z)
{
    const float* p = state().rasterPos;
    x = p[0];
    y = p[1];
    z = p[2];
}

// ---------------------------------------------------------------------------------------
// Text hooks

void ZgSetTextHooks(ZgTextHooks hooks) { state().textHooks = hooks; }

void ZgDrawText(const char* text)
{
    if (state().textHooks.drawText)
        state().textHooks.drawText(text);
}

void* ZgTextHook1(void* arg) { return callHook(state().textHooks.hook1, arg); }
void* ZgTextHook2(void* arg) { return callHook(state().textHooks.hook2, arg); }
void* ZgTextHook3(void* arg) { return callHook(state().textHooks.hook3, arg); }
void* ZgTextHook4(void* arg) { return callHook(state().textHooks.hook4, arg); }
void* ZgTextHook5(void* arg) { return callHook(state().textHooks.hook5, arg); }
void ZgSetTextInt(int value) { state().textInt = value; }
int ZgTextInt() { return state().textInt; }
void ZgSetTextFloat(float value) { state().textFloat = value; }
float ZgTextFloat() { return state().textFloat; }

// ---------------------------------------------------------------------------------------
// Shapes

void ZgDrawCircle(float cx, float cy, float radius)
{
    // Calls glBegin directly, so ZgInsideBeginEnd is not affected.
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 32; ++i) {
        // 32 steps of pi / 16 make a full turn; step 8 is pi / 2, the point (cx, cy + radius). The
        // line loop joins the last point to the first, so the start is not repeated.
        const float a = static_cast<float>(i) * pi / 16.0f;
        glVertex2f(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    glEnd();
}
