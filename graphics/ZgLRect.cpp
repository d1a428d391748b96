/*
 * Draws blocks of 32-bit pixels at window positions and keeps such blocks in memory together with
 * their inclusive bounds. The rectangle class fills its buffer from the frame buffer, from a
 * caller's array or from another rectangle, and draws through the free function, which sets up a
 * pixel-sized projection and restores the matrices. A buffer is reused while the pixel count stays
 * the same. Because zeroed bounds still count as one pixel, emptiness has to be judged by the
 * buffer and not by the bounds.
 */
#include "ZgLRect.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <new>
#include <ostream>

#include "ZgGL.h"
#include "ZtCoordSystem.h"
#include "ZtDiagnostics.h"
#include "ZtPoint.h"

namespace {

// What glDrawPixels was asked to do, for the crash information.
struct DrawPixelsCall
{
    int width;
    int height;
    const void* pixels;
};

// Runs while a crash is being reported, so it prints the pixel address only and does not touch the
// pixels.
void printDrawPixelsCall(const void* arg, std::ostream& out)
{
    const DrawPixelsCall* call = static_cast<const DrawPixelsCall*>(arg);
    out << "glDrawPixels " << call->width << "," << call->height << "," << call->pixels;
}

// The window-space raster depth at which an image of a view-space depth is drawn.
float rasterDepth(float depth)
{
    if (depth == ZgNoDepth)
        return -0.9999f;
    ZtCoordSystem projection;
    ZgGetProjectionMatrix(projection.data());
    ZtPoint p;
    ZtTransformPoint(p, ZtPoint(0, 0, -depth), projection);
    // The result is kept in -0.9999 to 1, because OpenGL marks a raster position outside the clip
    // volume invalid and then draws nothing. A projected z of -1.5 gives 1.5 and is cut to 1; a
    // projected z of 1 gives -1 and becomes -0.9999.
    float z = -p.z;
    if (z > 1.0f)
        z = 1.0f;
    else if (z <= -1.0f)
        z = -0.9999f;
    return z;
}

// Pixels of inclusive bounds; 0 when they are reversed.
size_t boundsPixelCount(int x0, int y0, int x1, int y1)
{
    // Bounds are inclusive, so 10 to 19 is 10 pixels and 0 to 0 is one.
    const long w = long(x1) - long(x0) + 1;
    const long h = long(y1) - long(y0) + 1;
    if (w <= 0 || h <= 0)
        return 0;
    return size_t(w) * size_t(h);
}

} // namespace

void ZgDrawPixelsAt(const void* pixels, int x, int y, int width, int height, float depth,
                    float alphaScale)
{
    ZgMatrixMode(1);
    // Must precede ZgOrtho2D, since the depth is computed with the caller's projection.
    const float z = rasterDepth(depth);
    ZgPushMatrix();
    ZgMatrixMode(0);
    ZgPushMatrix();
    ZgLoadIdentity();
    long viewportWidth = 0, viewportHeight = 0;
    ZgGetViewportSize(viewportWidth, viewportHeight);
    ZgOrtho2D(0, static_cast<float>(viewportWidth), 0, static_cast<float>(viewportHeight));

    // A valid raster position inside the window, then a move that may leave it.
    glRasterPos3f(0, 0, z);
    // The empty bitmap draws nothing but shifts the raster position without clipping it, so an
    // image starting at x = -20 still shows its visible part.
    glBitmap(0, 0, 0, 0, static_cast<GLfloat>(x), static_cast<GLfloat>(y), nullptr);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelTransferf(GL_ALPHA_SCALE, alphaScale);
    {
        static ZtCrashInfoStack crashInfo;
        const DrawPixelsCall call = {width, height, pixels};
        ZtCrashInfoPusher pusher(crashInfo, printDrawPixelsCall, &call);
        glDrawPixels(width, height, GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels);
    }
    // Transfer scale is global GL state; left changed, it would alter later pixel transfers.
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
    ZgPopMatrix();
    ZgMatrixMode(1);
    ZgPopMatrix();
    ZgMatrixMode(0);
}

// ---------------------------------------------------------------------------------------
// ZgLRect

ZgLRect::ZgLRect()
    : allocator(nullptr), deallocator(nullptr), userData(nullptr), pixels_(nullptr), x0_(0), y0_(0), x1_(0), y1_(0)
{
}

// Takes both x bounds first and then both y bounds, unlike setBounds and read. The source must
// hold pixelCount() words.
ZgLRect::ZgLRect(const void* pixels, int x0, int x1, int y0, int y1) : ZgLRect()
{
    storeBounds(x0, y0, x1, y1);
    if (allocate())
        std::memcpy(pixels_, pixels, pixelCount() * sizeof(uint32_t));
}

ZgLRect::ZgLRect(const ZgLRect& other) : ZgLRect()
{
    allocator = other.allocator;
    deallocator = other.deallocator;
    *this = other;
}

ZgLRect& ZgLRect::operator=(const ZgLRect& other)
{
    if (this == &other)
        return *this;
    // A copy of an empty rectangle is empty (its bounds would claim a pixel).
    if (other.isEmpty()) {
        release();
        storeBounds(other.x0_, other.y0_, other.x1_, other.y1_);
        return *this;
    }
    // Compared before the new bounds are stored, as pixelCount() works from the current ones. A 4
    // x 2 buffer is reused for 2 x 4.
    if (pixels_ && pixelCount() != other.pixelCount())
        release();
    storeBounds(other.x0_, other.y0_, other.x1_, other.y1_);
    if (pixels_ || allocate())
        std::memcpy(pixels_, other.pixels_, pixelCount() * sizeof(uint32_t));
    return *this;
}

ZgLRect::~ZgLRect()
{
    release();
}

size_t ZgLRect::pixelCount() const
{
    return boundsPixelCount(x0_, y0_, x1_, y1_);
}

// Expects pixels_ to be null, or the old buffer would be lost. A custom allocator receives a count
// of pixels, not bytes.
bool ZgLRect::allocate()
{
    const size_t count = pixelCount();
    if (count == 0)
        return false;
    if (allocator)
        pixels_ = static_cast<uint32_t*>(allocator(count, userData));
    else
        pixels_ = new (std::nothrow) uint32_t[count];
    return pixels_ != nullptr;
}

void ZgLRect::storeBounds(int x0, int y0, int x1, int y1)
{
    x0_ = x0;
    y0_ = y0;
    x1_ = x1;
    y1_ = y1;
}

// Earlier pixels are discarded, and the new ones are not initialised by new[].
bool ZgLRect::setBounds(int x0, int y0, int x1, int y1)
{
    release();
    storeBounds(x0, y0, x1, y1);
    return allocate();
}

void ZgLRect::release()
{
    if (pixels_) {
        if (deallocator)
            deallocator(pixels_, userData);
        else
            delete[] pixels_;
        pixels_ = nullptr;
    }
    // Callers store their new bounds after releasing, because this wipes them.
    storeBounds(0, 0, 0, 0);
}

bool ZgLRect::read(int x0, int y0, int x1, int y1)
{
    if (pixels_ && pixelCount() != boundsPixelCount(x0, y0, x1, y1))
        release();
    storeBounds(x0, y0, x1, y1);
    if (!pixels_ && !allocate())
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Same format and type as glDrawPixels above, so what is read can be drawn back unchanged.
    glReadPixels(x0, y0, width(), height(), GL_ABGR_EXT, GL_UNSIGNED_BYTE, pixels_);
    return true;
}

void ZgLRect::draw()
{
    drawAt(x0_, y0_);
}

void ZgLRect::drawAt(int x, int y)
{
    if (isEmpty())
        return;
    ZgDrawPixelsAt(pixels_, x, y, width(), height(), ZgNoDepth, 1.0f);
}

void ZgLRect::replaceColor(const ZgLRect& source, unsigned key)
{
    if (isEmpty() || source.isEmpty())
        return;
    // Only the common size is visited, matched by index from 0 and not by window position: 10 x 4
    // with a 6 x 8 source covers 6 x 4. The key is compared with the whole word, alpha included.
    const int rows = height() < source.height() ? height() : source.height();
    const int columns = width() < source.width() ? width() : source.width();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (pixel(column, row) == key)
                setPixel(column, row, source.pixel(column, row));
}
