// OpenGL extensions and the entry points fetched at run time. Every answer is computed at
// its first question and cached for the life of the process, so the first question must
// come while the context in which it holds is current. Texture units are 0 to 4; other
// unit numbers are ignored.
#ifndef ZGEXTENSIONS_H
#define ZGEXTENSIONS_H

// Whether a blank-separated extension list holds the name (case ignored); a null list
// holds nothing.
bool ZgExtensionListContains(const char* name, const char* list);
// The test on the current context's extension string (not cached).
bool ZgHasGLExtension(const char* name);
// The numbers of the current context's version string; all 0 without one.
void ZgGetGLVersion(int& major, int& minor, int& release);

typedef void (*ZgProc)();
// glXGetProcAddressARB(name) from "libGL.so.1", opened once; null when the library or the
// fetcher is missing (a failed open prints "ERROR: <reason>" once).
ZgProc ZgGetProcAddress(const char* name);

bool ZgHasMultitexture();
// 0 cube maps, 1 multitexturing, 2 two-sided stencil; any other value false.
bool ZgHasExtension(int which);
// Selects the active texture unit when multitexturing is available.
void ZgActiveTexture(int unit);
// A texture coordinate of a unit; the caller has found multitexturing available.
void ZgMultiTexCoord2f(int unit, float s, float t);
// The cached unit count once known; else the context's count with multitexturing, else 1.
int ZgMaxTextureUnits();
// Test seam: replaces the cached unit count (0 asks the context again).
void ZgSetMaxTextureUnits(int count);

bool ZgHasSwapControlEXT();
bool ZgHasSwapControlSGI();
bool ZgHasSwapControlMESA();

#endif
