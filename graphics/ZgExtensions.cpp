/*
 * Answers which OpenGL extensions the current context offers and calls multitexture entry points
 * fetched at run time. Availability tests search the context's extension string first and fetch
 * functions from the GL library only when the name is listed. Results are kept in file-wide
 * records with a tested flag or a marker value, so a first question that finds no extension string
 * settles on "no" for the rest of the process. ZgActiveTexture and ZgMultiTexCoord2f call through
 * the entries that ZgHasMultitexture has stored.
 */
#include "ZgExtensions.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Constants of the extensions, as the extension documents number them.
const GLenum textureUnit0 = 0x84C0;         // GL_TEXTURE0_ARB
const GLenum maxTextureUnits = 0x84E2;      // GL_MAX_TEXTURE_UNITS_ARB
// The highest accepted unit number, itself included; it is independent of the count the context
// reports.
const int unitLimit = 4;

typedef ZgProc (*FetchFunc)(const unsigned char* name);
typedef void (*ActiveTextureFunc)(GLenum unit);
typedef void (*MultiTexCoord2fFunc)(GLenum unit, GLfloat s, GLfloat t);

struct Fetcher
{
    bool tried = false;
    FetchFunc fetch = nullptr;
};

struct Multitexture
{
    bool tested = false;
    bool available = false;
    ZgProc entries[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

struct Cached
{
    bool tested = false;
    bool available = false;
    ZgProc entry = nullptr;
};

Fetcher fetcher;
Multitexture multitexture;
Cached stencilTwoSide;
Cached cubeMap;
// -1 until the first ZgActiveTexture call, then 0 or 1.
int activeTextureAnswer = -1;
// 0 means not known yet.
int textureUnits = 0;

const char* extensionString()
{
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

bool validUnit(int unit)
{
    return unit >= 0 && unit <= unitLimit;
}

}  // namespace

bool ZgExtensionListContains(const char* name, const char* list)
{
    if (!list || !name)
        return false;
    const size_t length = std::strlen(name);
    const char* token = list;
    for (;;) {
        const char* end = token;
        // A blank (0x20) and the terminating zero both read 0 with bit 5 cleared.
        while ((*end & ~0x20) != 0)
            ++end;
        // Comparing lengths first makes only whole tokens match: "GL_ARB_multitexture" has 19
        // characters and is not found in a longer name that begins with it.
        if (size_t(end - token) == length && strncasecmp(token, name, length) == 0)
            return true;
        if (*end == '\0')
            return false;
        token = end + 1;
    }
}

bool ZgHasGLExtension(const char* name)
{
    return ZgExtensionListContains(name, extensionString());
}

// Reads up to three numbers separated by dots and stops at the first blank. "2.1 X" gives 2, 1 and
// 0: the second part ends at a blank, so release keeps its initial 0. A part that does not start
// with a number reads as 0.
void ZgGetGLVersion(int& major, int& minor, int& release)
{
    major = minor = release = 0;
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!text || text[0] == '\0' || text[0] == ' ')
        return;
    int* parts[3] = {&major, &minor, &release};
    const char* p = text;
    for (int i = 0; i < 3; ++i) {
        char part[256];
        size_t n = 0;
        while (p[n] != '\0' && p[n] != ' ' && p[n] != '.' && n < sizeof part - 1) {
            part[n] = p[n];
            ++n;
        }
        part[n] = '\0';
        *parts[i] = static_cast<int>(std::strtol(part, nullptr, 10));
        p += n;
        while (*p != '\0' && *p != ' ' && *p != '.')
            ++p;   // the rest of an overlong part
        if (*p != '.')
            return;
        ++p;
    }
}

ZgProc ZgGetProcAddress(const char* name)
{
    if (!fetcher.tried) {
        // Set before the attempt, so a failed open is neither retried nor reported again. The
        // library is never closed, which keeps the fetched pointers valid.
        fetcher.tried = true;
        void* library = dlopen("libGL.so.1", RTLD_NOW);
        if (!library) {
            const char* reason = dlerror();
            std::fprintf(stderr, "ERROR: %s\n", reason ? reason : "");
        } else {
            fetcher.fetch = reinterpret_cast<FetchFunc>(dlsym(library, "glXGetProcAddressARB"));
        }
    }
    if (!fetcher.fetch || !name)
        return nullptr;
    return fetcher.fetch(reinterpret_cast<const unsigned char*>(name));
}

bool ZgHasMultitexture()
{
    if (!multitexture.tested) {
        multitexture.tested = true;
        static const char* const names[5] = {"glActiveTextureARB", "glMultiTexCoord1fARB",
                                             "glMultiTexCoord2fARB", "glMultiTexCoord3fARB",
                                             "glMultiTexCoord4fARB"};
        // The extension string is asked first because glXGetProcAddressARB may return a non-null
        // pointer even for a function the context does not support. The first null entry ends the
        // loop, and available is true only when all five were found.
        bool all = ZgHasGLExtension("GL_ARB_multitexture");
        for (int i = 0; all && i < 5; ++i) {
            multitexture.entries[i] = ZgGetProcAddress(names[i]);
            all = multitexture.entries[i] != nullptr;
        }
        multitexture.available = all;
    }
    return multitexture.available;
}

bool ZgHasExtension(int which)
{
    switch (which) {
    case 0:
        if (!cubeMap.tested) {
            cubeMap.tested = true;
            cubeMap.available = ZgHasGLExtension("GL_ARB_texture_cube_map");
        }
        return cubeMap.available;
    case 1:
        return ZgHasMultitexture();
    case 2:
        if (!stencilTwoSide.tested) {
            stencilTwoSide.tested = true;
            // Without the extension the entry stays null, so one pointer decides the answer.
            if (ZgHasGLExtension("GL_EXT_stencil_two_side"))
                stencilTwoSide.entry = ZgGetProcAddress("glActiveStencilFaceEXT");
            stencilTwoSide.available = stencilTwoSide.entry != nullptr;
        }
        return stencilTwoSide.available;
    default:
        return false;
    }
}

void ZgActiveTexture(int unit)
{
    if (activeTextureAnswer < 0)
        activeTextureAnswer = ZgHasMultitexture() ? 1 : 0;
    if (activeTextureAnswer == 0 || !validUnit(unit))
        return;
    // The ARB unit constants are consecutive, so unit 2 becomes 0x84C0 + 2 = 0x84C2.
    reinterpret_cast<ActiveTextureFunc>(multitexture.entries[0])(textureUnit0 + GLenum(unit));
}

void ZgMultiTexCoord2f(int unit, float s, float t)
{
    // Tests the stored entry without fetching it, so the call does nothing until ZgHasMultitexture
    // has run.
    if (!validUnit(unit) || !multitexture.entries[2])
        return;
    reinterpret_cast<MultiTexCoord2fFunc>(multitexture.entries[2])(textureUnit0 + GLenum(unit), s, t);
}

int ZgMaxTextureUnits()
{
    if (textureUnits != 0)
        return textureUnits;
    if (ZgHasMultitexture()) {
        // If the query leaves the count at 0, the cache still reads as unknown and the next call
        // asks again.
        GLint count = 0;
        glGetIntegerv(maxTextureUnits, &count);
        textureUnits = count;
    } else {
        textureUnits = 1;
    }
    return textureUnits;
}

void ZgSetMaxTextureUnits(int count)
{
    textureUnits = count;
}

bool ZgHasSwapControlEXT()
{
    return ZgHasGLExtension("GLX_EXT_swap_control");
}

bool ZgHasSwapControlSGI()
{
    return ZgHasGLExtension("GLX_SGI_swap_control");
}

bool ZgHasSwapControlMESA()
{
    return ZgHasGLExtension("GLX_MESA_swap_control");
}
