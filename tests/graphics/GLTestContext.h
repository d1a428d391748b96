// The headless OpenGL context of the graphics tests: an EGL surfaceless display, a
// compatibility-profile context current without a surface, and a framebuffer object
// (RGBA8 colour, depth 24 + stencil 8) bound before anything is drawn.
//
//   class MyTest : public GLTest {};                 // 64 x 64 frame buffer
//   TEST_F(MyTest, Draws) { ...; EXPECT_EQ(pixel(10, 5), 0xFFFFFFFFu); }
//
// Every test gets a fresh context (fresh OpenGL state) and frame buffer; the test fails,
// never skips, when no display or context can be made, and fails when an OpenGL error is
// still pending at its end.
#ifndef RIGSMITH_TESTS_GRAPHICS_GLTESTCONTEXT_H
#define RIGSMITH_TESTS_GRAPHICS_GLTESTCONTEXT_H

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Mesa's software driver keeps the buffers of feedback and selection mode past the
// destruction of the context; the leak checker is told about that driver only.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n";
}

class GLTestContext
{
public:
    // Makes a context and a width x height frame buffer current; on failure answers false
    // and leaves the reason in reason().
    bool open(int width, int height)
    {
        if (!initDisplay())
            return false;
        static const EGLint contextAttribs[] = {
            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
            EGL_NONE};
        context_ = eglCreateContext(display(), EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT)
            return fail("eglCreateContext failed for a compatibility-profile context", eglGetError());
        if (!eglMakeCurrent(display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return fail("eglMakeCurrent without a surface failed", eglGetError());
        if (!loadFramebufferCalls())
            return false;
        genFramebuffers_(1, &framebuffer_);
        bindFramebuffer_(GL_FRAMEBUFFER, framebuffer_);
        genRenderbuffers_(2, renderbuffers_);
        bindRenderbuffer_(GL_RENDERBUFFER, renderbuffers_[0]);
        renderbufferStorage_(GL_RENDERBUFFER, GL_RGBA8, width, height);
        framebufferRenderbuffer_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
        bindRenderbuffer_(GL_RENDERBUFFER, renderbuffers_[1]);
        renderbufferStorage_(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        framebufferRenderbuffer_(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                 renderbuffers_[1]);
        const GLenum status = checkFramebufferStatus_(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            return fail("the frame buffer object is incomplete", static_cast<int>(status));
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        width_ = width;
        height_ = height;
        return true;
    }

    void close()
    {
        if (context_ == EGL_NO_CONTEXT)
            return;
        if (deleteFramebuffers_) {
            bindFramebuffer_(GL_FRAMEBUFFER, 0);
            deleteRenderbuffers_(2, renderbuffers_);
            deleteFramebuffers_(1, &framebuffer_);
        }
        eglMakeCurrent(display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display(), context_);
        context_ = EGL_NO_CONTEXT;
    }

    ~GLTestContext() { close(); }

    const std::string& reason() const { return reason_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The pixel at window (x, y) as 0xAABBGGRR (red in the low byte).
    uint32_t pixel(int x, int y) const
    {
        unsigned char rgba[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | uint32_t(rgba[3]) << 24;
    }

    // The whole frame buffer, rows from the bottom, each pixel as pixel() gives it.
    std::vector<uint32_t> pixels() const
    {
        std::vector<uint32_t> out(size_t(width_) * size_t(height_));
        std::vector<unsigned char> rgba(out.size() * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint32_t(rgba[4 * i]) | uint32_t(rgba[4 * i + 1]) << 8 |
                     uint32_t(rgba[4 * i + 2]) << 16 | uint32_t(rgba[4 * i + 3]) << 24;
        return out;
    }

private:
    static EGLDisplay& display()
    {
        static EGLDisplay d = EGL_NO_DISPLAY;
        return d;
    }

    bool initDisplay()
    {
        if (display() != EGL_NO_DISPLAY)
            return true;
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return fail("eglGetPlatformDisplayEXT is not available (is Mesa's EGL installed?)", 0);
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY)
            return fail("no surfaceless EGL display (is Mesa's EGL installed?)", eglGetError());
        EGLint major = 0, minor = 0;
        if (!eglInitialize(d, &major, &minor))
            return fail("eglInitialize of the surfaceless display failed", eglGetError());
        if (!eglBindAPI(EGL_OPENGL_API))
            return fail("eglBindAPI(EGL_OPENGL_API) failed", eglGetError());
        display() = d;
        return true;
    }

    template <class F>
    bool load(F& f, const char* name)
    {
        f = reinterpret_cast<F>(eglGetProcAddress(name));
        if (!f)
            return fail(std::string("no OpenGL entry point ") + name, 0);
        return true;
    }

    bool loadFramebufferCalls()
    {
        return load(genFramebuffers_, "glGenFramebuffers") && load(bindFramebuffer_, "glBindFramebuffer") &&
               load(deleteFramebuffers_, "glDeleteFramebuffers") &&
               load(genRenderbuffers_, "glGenRenderbuffers") && load(bindRenderbuffer_, "glBindRenderbuffer") &&
               load(deleteRenderbuffers_, "glDeleteRenderbuffers") &&
               load(renderbufferStorage_, "glRenderbufferStorage") &&
               load(framebufferRenderbuffer_, "glFramebufferRenderbuffer") &&
               load(checkFramebufferStatus_, "glCheckFramebufferStatus");
    }

    bool fail(const std::string& what, int code)
    {
        reason_ = "OpenGL test context: " + what + " (code 0x" + hex(code) + ")";
        return false;
    }

    static std::string hex(int code)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string out;
        unsigned v = static_cast<unsigned>(code);
        do {
            out.insert(out.begin(), digits[v & 15]);
            v >>= 4;
        } while (v);
        return out;
    }

    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint framebuffer_ = 0;
    GLuint renderbuffers_[2] = {0, 0};
    int width_ = 0;
    int height_ = 0;
    std::string reason_;

    PFNGLGENFRAMEBUFFERSPROC genFramebuffers_ = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer_ = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers_ = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers_ = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer_ = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers_ = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage_ = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer_ = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus_ = nullptr;
};

// Test base: a fresh context and frame buffer of frameWidth() x frameHeight() per test;
// at the end no OpenGL error may be pending.
class GLTest : public ::testing::Test
{
protected:
    virtual int frameWidth() const { return 64; }
    virtual int frameHeight() const { return 64; }

    void SetUp() override
    {
        ASSERT_TRUE(gl.open(frameWidth(), frameHeight())) << gl.reason();
    }

    void TearDown() override
    {
        GLenum e = glGetError();
        for (int i = 0; e != GL_NO_ERROR && i < 32; ++i, e = glGetError())
            ADD_FAILURE() << "OpenGL error 0x" << std::hex << e << " pending at the end of the test";
        gl.close();
    }

    uint32_t pixel(int x, int y) const { return gl.pixel(x, y); }

    GLTestContext gl;
};

// A word whose memory bytes are alpha, blue, green, red.
inline uint32_t abgr(unsigned r, unsigned g, unsigned b, unsigned a)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                    static_cast<unsigned char>(g), static_cast<unsigned char>(r)};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// A colour as pixel() reads it.
inline uint32_t rgbaValue(unsigned r, unsigned g, unsigned b, unsigned a)
{
    return r | g << 8 | b << 16 | a << 24;
}

#endif
