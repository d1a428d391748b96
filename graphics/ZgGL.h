// The thin layer through which all fixed-function OpenGL drawing goes. Enumerations cross
// it as small indexes into fixed tables, never as OpenGL constants:
//   polygon mode   0 point, 1 line, 2 fill
//   matrix mode    0 modelview, 1 projection, 2 texture
//   blend factor   0 zero, 1 one, 2 dst colour, 3 src colour, 4 1-dst colour,
//                  5 1-src colour, 6 src alpha, 7 1-src alpha, 8 dst alpha, 9 1-dst alpha,
//                  10 src alpha saturate, 11 constant colour
//   depth function 0 never, 1 less, 2 equal, 3 lequal, 4 greater, 5 notequal, 6 gequal,
//                  7 always
//   light          0 to 7
// Indexes outside the tables are not valid calls. Packed colours are 32-bit with red in
// the lowest byte and alpha in the highest. Pixel rectangles are inclusive bounds
// x0, x1, y0, y1. Every call needs a current OpenGL context on the calling thread; the
// layer's own state (begin/end flag, matrix mode, push depths, colour override, raster
// position, text hooks) is process-wide.
#ifndef ZGGL_H
#define ZGGL_H

// Errors.
// One glGetError: true when it returned an error.
bool ZgCheckGLError();
// Prints every pending error as "<context>: (<code>) <text>" to standard error until none
// is left; true when at least one was printed.
bool ZgReportGLErrors(const char* context);

// Primitives: each begin opens glBegin and raises the begin/end flag, each end closes it.
void ZgBeginPolygon();
void ZgEndPolygon();
void ZgBeginLineStrip();
void ZgEndLineStrip();
void ZgBeginLineLoop();
void ZgEndLineLoop();
void ZgBeginPoints();
void ZgEndPoints();
bool ZgInsideBeginEnd();

// Vertex data.
void ZgNormal3fv(const float* n);
void ZgNormal3f(float x, float y, float z);
void ZgTexCoord2fv(const float* t);
void ZgTexCoord2f(float s, float t);
void ZgVertex2iv(const int* v);
void ZgVertex2fv(const float* v);
void ZgVertex2f(float x, float y);
void ZgVertex3fv(const float* v);
void ZgVertex3f(float x, float y, float z);
void ZgIndex(int index);

// State switches.
void ZgSetBackFaceCulling(bool on);          // culls back faces when on
void ZgSetTwoSidedLighting(bool on);
void ZgSetDepthTest(bool on);
void ZgEnableDepthTest();
void ZgDisableDepthTest();
void ZgEnablePolygonOffsetFill();
void ZgDisablePolygonOffsetFill();
void ZgEnablePolygonOffsetLine();
void ZgDisablePolygonOffsetLine();
void ZgPolygonOffset(float factor, float units);
void ZgEnableLineStipple();
void ZgDisableLineStipple();
void ZgLineStipple(int factor, int pattern);
void ZgLineWidth(int width);
int ZgGetLineWidth();                        // truncated
void ZgSetFlatShading(bool flat);            // smooth when false
void ZgEnableLight(int light);
void ZgDisableLight(int light);
bool ZgIsLightEnabled(int light);
void ZgDepthFunc(int function);
void ZgDepthMask(bool write);
// Note the argument order: red, blue, green, alpha.
void ZgColorMask(bool red, bool blue, bool green, bool alpha);
// Blending is enabled for every pair but (1, 0), which disables it.
void ZgBlendFunc(int src, int dst);
void ZgPolygonMode(int mode);                // front and back
int ZgGetPolygonMode();                      // from the back-face mode; unknown gives 2
void ZgPixelZoom(float x, float y);
int ZgDepthBits();

// Clearing.
void ZgClearColor(unsigned rgba);            // all four bytes, each / 255
void ZgClearIndex(unsigned index);
void ZgClearColorBuffer();
void ZgClearDepthBuffer();

// Viewport, in inclusive pixel bounds.
void ZgViewport(int x0, int x1, int y0, int y1);
void ZgGetViewport(int& x0, int& x1, int& y0, int& y1);
void ZgGetViewportSize(long& width, long& height);
// (x1 - x0 + 1) x (y1 - y0 + 1) depth values as floats into out.
void ZgReadDepth(float* out, int x0, int x1, int y0, int y1);

// Matrices. Push and pop keep a 16-bit depth count per matrix mode; in modelview mode
// depths of 32 and more live on a software stack, so OpenGL's own modelview stack never
// holds more than 31 pushed matrices. Pops must match pushes made here in the same mode.
void ZgMatrixMode(int mode);
unsigned short ZgPushMatrix();               // the new depth of the current mode
void ZgPopMatrix();
void ZgLoadMatrix(const float* m);
void ZgMultMatrix(const float* m);
void ZgLoadIdentity();
// The modelview matrix in modelview mode, else (also in texture mode) the projection.
void ZgGetMatrix(float* out);
void ZgGetModelviewMatrix(float* out);
void ZgGetProjectionMatrix(float* out);
// OpenGL's stack depth of a mode; another mode prints "Invalid mode." and aborts.
int ZgMatrixStackDepth(int mode);
void ZgTranslate(float x, float y, float z);
void ZgScale(float x, float y, float z);
void ZgRotateX(float radians);
void ZgRotateY(float radians);
void ZgRotateZ(float radians);
void ZgFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
void ZgOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
// Projection := the 2D orthographic projection; modelview mode is selected afterwards.
void ZgOrtho2D(float left, float right, float bottom, float top);
// Multiplies the current matrix by a roll (degrees) about the view axis and a look from
// the eye at the centre with (0, 1, 0) up.
void ZgLookAt(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ,
              float roll);
// The same transform as 16 floats (row vectors, translation in the last row).
void ZgLookAtMatrix(float* out, float eyeX, float eyeY, float eyeZ, float centerX, float centerY,
                    float centerZ, float roll);

// Picking names.
void ZgInitNames();
void ZgPushName(int name);
void ZgPopName();
void ZgLoadName(int name);

// Colour. The override replaces the masked bits of every flat colour; mask 0 is none.
void ZgSetColorOverride(unsigned mask, unsigned bits);
void ZgGetColorOverride(unsigned& mask, unsigned& bits);
unsigned ZgApplyColorOverride(unsigned rgba);
// Lighting off, then the colour (rgba with alpha in the top byte) after the override.
void ZgSetColor(unsigned rgba, unsigned alpha);
void ZgSetColorOpaque(unsigned rgba);

// Raster position, cached: ZgGetRasterPos answers the last position set here.
void ZgRasterPos3f(float x, float y, float z);
void ZgRasterPos2f(float x, float y);
void ZgGetRasterPos(float& x, float& y, float& z);

// Text, drawn by the embedding application through hooks; a hook not installed is not
// called (the call does nothing and answers null).
typedef void (*ZgDrawTextHook)(const char* text);
typedef void* (*ZgTextHook)(void* arg);
struct ZgTextHooks
{
    ZgDrawTextHook drawText;   // draws at the current raster position
    ZgTextHook hook1;
    ZgTextHook hook2;
    ZgTextHook hook3;
    ZgTextHook hook4;
    ZgTextHook hook5;
};
void ZgSetTextHooks(ZgTextHooks hooks);
void ZgDrawText(const char* text);
void* ZgTextHook1(void* arg);
void* ZgTextHook2(void* arg);
void* ZgTextHook3(void* arg);
void* ZgTextHook4(void* arg);
void* ZgTextHook5(void* arg);
void ZgSetTextInt(int value);
int ZgTextInt();
void ZgSetTextFloat(float value);
float ZgTextFloat();

// A line loop of 32 vertices around (cx, cy); the begin/end flag is not touched.
void ZgDrawCircle(float cx, float cy, float radius);

#endif
