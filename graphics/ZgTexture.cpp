/*
 * Loads images into textures of three kinds (flat or single-row, sphere map, cube map), uploads
 * them to OpenGL and keeps track of which texture sits on which texture unit. A load first asks
 * whether the path names a numbered frame sequence; if so the texture holds frames instead of
 * pixels, otherwise the pixels are read and their transparency noted. ensureUploaded then makes
 * the OpenGL name and sends the image, and apply binds the texture, or the current frame of a
 * sequence. The table of bound textures is shared by all kinds, so a texture must leave it before
 * it dies. Helpers at the end read single pixels and count transparent ones through summed-area
 * tables.
 */
#include "ZgTexture.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "ZgExtensions.h"
#include "ZgImagePixels.h"
#include "ZgImageReaderPlugin.h"
#include "ZgTextureRegistry.h"
#include "ZtCharClass.h"
#include "ZtStatus.h"
#include "ZtStrMatcher.h"

namespace {

// Must stay in step with the unit check in apply(), which lets units 0 to 4 through to index the
// table.
const int unitCount = 5;
// The texture apply() last bound on each unit. A match here makes apply() skip the OpenGL calls,
// so a stale entry would leave a texture unbound or point at a dead object.
ZgTexture* boundTextures[unitCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};

// In bytes; a negative value means that no limit is checked.
int64_t sizeLimit = -1;
std::vector<ZgTextureSizeLimitListener*> sizeLimitListeners;

// Set while a sequence loads its frames: a frame is never a sequence itself.
bool loadingFrames = false;

// Indexed together with faceTargets: face 0 is "_r" and goes to positive X, face 1 is "_l" and
// goes to negative X, and so on. Reordering one array without the other would swap faces.
const char* const faceSuffixes[6] = {"_r", "_l", "_u", "_d", "_f", "_b"};
const GLenum faceTargets[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                               GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

int rowBytes(int width, int components)
{
    // Rows are padded to a multiple of 4 bytes, matching the alignment of 4 set before each
    // upload: 5 pixels of 3 components are 15 bytes, padded to 16.
    return (width * components + 3) / 4 * 4;
}

size_t bufferBytes(int width, int height, int components)
{
    // Both factors are widened first, so the product of row size and height is not cut to an int.
    return size_t(rowBytes(width, components)) * size_t(height);
}

const unsigned char* pixelAt(const unsigned char* pixels, int width, int components, int x, int y)
{
    return pixels + size_t(y) * size_t(rowBytes(width, components)) + size_t(x) * size_t(components);
}

// A read step failed: it answered nothing, or an error is newest afterwards (also one that
// was newest before it).
bool readFailed(const unsigned char* pixels)
{
    return !pixels || ZtLastStatusIsError();
}

// The alpha-override read failed: it answered nothing, or it added an error that is still
// newest.
bool overrideReadFailed(const ZtStatusMark& mark, const unsigned char* pixels)
{
    return !pixels || (mark.failed() && ZtLastStatusIsError());
}

void recordUnreadable(const char* path)
{
    ZtError("Unable to read texture '%s'.", path);
}

GLenum pixelFormat(int components)
{
    switch (components) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 4:
        return GL_RGBA;
    // Three components land here, and so does any count without a case of its own.
    default:
        return GL_RGB;
    }
}

int largestPowerOfTwo(int n)
{
    int p = 1;
    // Comparing with n / 2 keeps p from ever passing n, or overflowing: for 300 the loop stops at
    // 256, because 256 > 150. An n below 1 still gives 1.
    while (p <= n / 2)
        p *= 2;
    return p;
}

// Asks a proxy target whether OpenGL takes an RGBA8 image of the size; the answer is the
// proxy's size read back, never a pending error.
bool proxyAccepts(GLenum proxy, int width, int height, GLenum format)
{
    if (proxy == GL_PROXY_TEXTURE_1D)
        glTexImage1D(proxy, 0, GL_RGBA8, width, 0, format, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexImage2D(proxy, 0, GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    // A refused proxy reports a size of 0, and these start at 0 too, so a query that writes
    // nothing also counts as a refusal.
    GLint w = 0;
    GLint h = 0;
    glGetTexLevelParameteriv(proxy, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(proxy, 0, GL_TEXTURE_HEIGHT, &h);
    return w != 0 && h != 0;
}

// From the largest powers of two not above the size, each side of 2 or more halved while
// refused; 0 x 0 when even 1 x 1 is refused.
void reduceToAccepted(GLenum proxy, int& width, int& height, GLenum format, bool oneD)
{
    width = largestPowerOfTwo(width);
    height = oneD ? 1 : largestPowerOfTwo(height);
    // With 1000 x 300 the first try is 512 x 256, then 256 x 128. A side that has reached 1 stays
    // there while the other goes on shrinking, so the loop ends at 1 x 1 at the latest.
    while (!proxyAccepts(proxy, width, height, format)) {
        if (width < 2 && height < 2) {
            width = height = 0;
            return;
        }
        if (width >= 2)
            width /= 2;
        if (height >= 2)
            height /= 2;
    }
}

// The pixels at the accepted size: the buffer itself, or a scaled copy kept in storage.
const unsigned char* pixelsAtSize(const unsigned char* pixels, int width, int height,
                                  int components, int toWidth, int toHeight,
                                  std::vector<unsigned char>& storage)
{
    if (toWidth == width && toHeight == height)
        return pixels;
    storage.assign(bufferBytes(toWidth, toHeight, components), 0);
    // The caller gets an empty buffer here, since there is nothing to scale to.
    if (toWidth == 0 || toHeight == 0)
        return storage.data();
    // gluScaleImage reads its input by the unpack alignment and writes its output by the pack
    // alignment. Both must be 4 to fit the padded rows; the pack value is put back afterwards,
    // while unpack stays at 4.
    GLint pack = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLenum format = pixelFormat(components);
    gluScaleImage(format, width, height, GL_UNSIGNED_BYTE, pixels, toWidth, toHeight,
                  GL_UNSIGNED_BYTE, storage.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return storage.data();
}

// The probe of the sphere and cube uploads: the full size when taken, else reduced.
void probeSize(GLenum proxy, int& width, int& height, GLenum format)
{
    // Works on copies, so the caller's size changes only once the final answer is known.
    int w = width;
    int h = height;
    if (!proxyAccepts(proxy, w, h, format))
        reduceToAccepted(proxy, w, h, format, false);
    width = w;
    height = h;
}

// One image of the sphere and cube uploads: the size probed, the texture bound with linear
// filters and the wrap on both axes, then the image (scaled as taken) unless no size is.
void uploadLinearImage(GLenum target, GLenum proxy, GLenum imageTarget, GLint wrap,
                       unsigned name, const unsigned char* pixels, int width, int height,
                       int components)
{
    const GLenum format = pixelFormat(components);
    int w = 0;
    int h = 0;
    if (pixels && width > 0 && height > 0) {
        // Rounds down to powers of two before asking OpenGL, so 300 x 200 is always scaled to 256
        // x 128 even where the full size would be taken. ZgTexture2d::upload differs: it tries the
        // exact size first.
        w = largestPowerOfTwo(width);
        h = largestPowerOfTwo(height);
        probeSize(proxy, w, h, format);
    }
    // The name is still bound on return; a caller that wants the target free has to unbind it.
    glBindTexture(target, name);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (w > 0 && h > 0) {
        // Must outlive the glTexImage2D call, because data may point into it.
        std::vector<unsigned char> scaled;
        const unsigned char* data = pixelsAtSize(pixels, width, height, components, w, h, scaled);
        glTexImage2D(imageTarget, 0, GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, data);
    }
}

// The scandir comparator.
int naturalOrder(const struct dirent** a, const struct dirent** b)
{
    return ZgCompareNaturalNames((*a)->d_name, (*b)->d_name);
}

// Every character with a meaning in an extended expression, backslash first.
ZtStr escapedForPattern(const ZtStr& text)
{
    static const char special[] = "\\.[](){}*+?^$|";
    ZtStr out("");
    for (const char* p = text.chars(); *p; ++p) {
        // Holds a backslash and the character; appending from one + 1 leaves the backslash out.
        // "a.b" becomes "a\.b", while a plain letter passes unchanged.
        char one[3] = {'\\', *p, '\0'};
        out.append(std::strchr(special, *p) ? one : one + 1);
    }
    return out;
}

void freeListing(struct dirent** entries, int count)
{
    // scandir allocates each entry and the array itself with malloc, so both levels go back
    // through free.
    for (int i = 0; i < count; ++i)
        free(entries[i]);
    free(entries);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The base

ZgTexture::ZgTexture(int type)
    : optionA(1),
      optionB(0),
      glName(0),
      unit(0),
      currentFrame(0),
      components(0),
      width(-1),
      height(-1),
      pixels(nullptr),
      textureType_(type)
{
}

// Clears the table entries without any OpenGL call. The derived destructors have already called
// release(), as the unbind() it may reach belongs to the derived class and can no longer be called
// from here.
ZgTexture::~ZgTexture()
{
    for (ZgTexture*& bound : boundTextures)
        if (bound == this)
            bound = nullptr;
    freePixels();
    frames.setSize(0);
}

void ZgTexture::release()
{
    // The name is unbound from the units before it is deleted. This empties every unit, not just
    // the one that holds this texture, so other textures are bound again at their next apply().
    if (glName > 0) {
        ZgUnbindAllTextures();
        ZgDeleteTextureName(glName);
        glName = 0;
    }
    // A texture bound under name 0 is in the table too.
    for (ZgTexture*& bound : boundTextures)
        if (bound == this)
            bound = nullptr;
}

void ZgTexture::freePixels()
{
    ZgFreePixels(pixels);
    // Lets a later call, such as the one in the destructor, find no buffer instead of one already
    // given back.
    pixels = nullptr;
}

ZtDArray<ZtStr> ZgTexture::sequenceFileNames(struct dirent** entries, int count) const
{
    // The plain answer, one candidate per directory entry in listing order. The cube overrides it,
    // since six files make one of its frames.
    ZtDArray<ZtStr> names;
    names.setSize(count);
    for (int i = 0; i < count; ++i)
        names[i] = ZtStr(entries[i]->d_name);
    return names;
}

void ZgTexture::allocateBuffer(int w, int h, int c)
{
    // The old buffer goes before the new one is requested, so the two never exist side by side.
    // The new bytes are not initialised; clearPixels() sets them to 0.
    freePixels();
    takePixels(new unsigned char[bufferBytes(w, h, c)], w, h, c);
}

// Takes ownership of buffer, whose rows must be padded as rowBytes() computes. It must not be the
// buffer already held, because that one is freed first.
void ZgTexture::takePixels(unsigned char* buffer, int w, int h, int c)
{
    freePixels();
    pixels = buffer;
    width = w;
    height = h;
    components = c;
}

void ZgTexture::ensureUploaded()
{
    // A sequence gets a name of its own too, although its images go up under the names of its
    // frames.
    if (glName == 0)
        glName = ZgGenTextureName();
    // Without frames the image is sent again on each call, which is how changed pixels reach
    // OpenGL. Frames are sent only while they do not count as loaded.
    if (frames.count() == 0) {
        upload();
        return;
    }
    for (int i = 0; i < frames.count(); ++i)
        if (frames[i] && !frames[i]->isLoaded())
            frames[i]->ensureUploaded();
}

void ZgTexture::apply()
{
    ZgTexture* t = this;
    // Frames are never sequences; the bound is a guard only.
    for (int depth = 0; t->frames.count() > 0; ++depth) {
        if (depth > 1 || t->currentFrame < 0 || t->currentFrame >= t->frames.count())
            return;
        t = t->frames[t->currentFrame];
        if (!t)
            return;
    }
    // From here t is the frame for a sequence, so the frame's unit counts and not that of the
    // sequence. A unit beyond the table or beyond what OpenGL offers leaves everything as it was.
    if (t->unit > 4 || t->unit < 0 || t->unit >= ZgMaxTextureUnits())
        return;
    if (ZgHasExtension(1)) {
        if (boundTextures[t->unit] == t)
            return;
        ZgActiveTexture(t->unit);
        t->bind();
        // Unit 0 is made active again after each switch, so code that never selects a unit keeps
        // working on the first one.
        ZgActiveTexture(0);
    } else {
        // Without switchable units only unit 0 can be used; textures meant for a higher one are
        // skipped.
        if (t->unit > 0 || boundTextures[0] == t)
            return;
        t->bind();
    }
    boundTextures[t->unit] = t;
}

void ZgUnbindAllTextures()
{
    for (int i = 0; i < unitCount; ++i) {
        if (!boundTextures[i])
            continue;
        // unbind() acts on the active unit, so the unit has to be selected before the call.
        ZgActiveTexture(i);
        boundTextures[i]->unbind();
        boundTextures[i] = nullptr;
    }
    ZgActiveTexture(0);
}

ZgTexture* ZgBoundTexture(int unit)
{
    return unit >= 0 && unit < unitCount ? boundTextures[unit] : nullptr;
}

unsigned ZgGenTextureName()
{
    // Stays 0 if OpenGL hands out no name. ensureUploaded() and release() both read 0 as "no
    // name", so the next ensureUploaded() asks again.
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void ZgDeleteTextureName(unsigned name)
{
    GLuint n = name;
    glDeleteTextures(1, &n);
}

// ---------------------------------------------------------------------------------------
// Two-dimensional

ZgTexture2d::ZgTexture2d() : ZgTexture(0), transparent(false), reverseComponents(false)
{
}

ZgTexture2d::~ZgTexture2d()
{
    // Has to happen here and not in the base destructor: release() may unbind this very texture,
    // which needs the unbind() of this class.
    release();
}

void ZgTexture2d::updateTransparency()
{
    // A sequence is transparent as soon as one frame is. The loop still visits every frame,
    // because each one has to refresh its own flag.
    if (frames.count() > 0) {
        transparent = false;
        for (int i = 0; i < frames.count(); ++i) {
            if (!frames[i])
                continue;
            frames[i]->updateTransparency();
            if (frames[i]->isTransparent())
                transparent = true;
        }
        return;
    }
    transparent = ZgHasTransparentTexel(pixels, width, height, components, reverseComponents);
}

bool ZgTexture2d::isModified() const
{
    return imageFile.isModified(false);
}

void ZgTexture2d::updateFileTime()
{
    imageFile.updateTime(false);
}

void ZgTexture2d::allocatePixels(int w, int h, int c)
{
    allocateBuffer(w, h, c);
}

void ZgTexture2d::clearPixels()
{
    if (pixels)
        std::memset(pixels, 0, bufferBytes(width, height, components));
}

void ZgApplyAlphaOverride(unsigned char* pixels, int width, int height, int components,
                          const unsigned char* alpha, int alphaWidth, int alphaHeight,
                          int alphaComponents, const char* alphaPath)
{
    if (alphaComponents != 1 && alphaComponents != 2) {
        ZtWarning("Invalid alpha override image %s. This image has %d components. Expecting an "
                  "image with 1 component (grayscale) or 2 components (grayscale+alpha).",
                  alphaPath, alphaComponents);
        return;
    }
    // Only the part both images cover from pixel (0, 0) is changed: a 64 x 64 override on a 100 x
    // 50 image touches 64 x 50 pixels, and the rest keep their alpha.
    const int rows = std::min(height, alphaHeight);
    const int columns = std::min(width, alphaWidth);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            int l = ZgPixelLuminance(alpha, alphaWidth, alphaHeight, alphaComponents, x, y);
            // Nearly white counts as fully opaque: luminance 252 is stored as 255, 249 stays 249.
            // An image without an alpha component is left unchanged by ZgSetPixelAlpha.
            ZgSetPixelAlpha(pixels, width, height, components, x, y, l >= 250 ? 255 : l);
        }
}

void ZgTexture2d::load(const char* path, const char* alphaOverride)
{
    // The sequence test comes before any check of the file, since a path with the frame
    // placeholder is a pattern and need not exist itself.
    if (ZgLoadFrameSequence(*this, path))
        return;
    if (!ZgCheckImageReadable(path, ZtGlobalStatus()))
        return;
    if (sizeLimit >= 0) {
        const int64_t size = ZtFileSize(path);
        // A file of exactly the limit still loads. The check comes before the read, so an
        // oversized file is never decoded.
        if (size > sizeLimit) {
            ZtError("Texture file size exceeds size limit of %.2f megabytes: %s",
                    double(sizeLimit) / 1048576.0, path);
            // A listener must not add or remove listeners during the call, as that would
            // invalidate the loop over the vector.
            for (ZgTextureSizeLimitListener* listener : sizeLimitListeners)
                listener->fileTooLarge(ZtStr(path), long(size));
            return;
        }
    }
    int w = -1;
    int h = -1;
    int c = 0;
    unsigned char* read;
    // The override can only be stored in an image that has an alpha component, hence the separate
    // loader when one is given.
    read = alphaOverride ? ZgLoadImagePixelsWithAlpha(path, w, h, c, false)
                         : ZgLoadImagePixels(path, w, h, c, false);
    if (readFailed(read)) {
        ZgFreePixels(read);
        recordUnreadable(path);
        return;
    }
    // Reached only after a good read, so each failure above leaves the previous image and file
    // time in place.
    takePixels(read, w, h, c);
    // Alpha from 250 up becomes 255. ZgHasTransparentTexel takes anything but 255 as transparent,
    // so without this a nearly opaque 252 would mark the whole texture as transparent.
    if (c == 2 || c == 4)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (ZgPixelAlpha(pixels, w, h, c, x, y) >= 250)
                    ZgSetPixelAlpha(pixels, w, h, c, x, y, 255);

    if (alphaOverride) {
        int aw = -1;
        int ah = -1;
        int ac = 0;
        // Has to be set right before the read, because only errors recorded after it are blamed on
        // the override.
        ZtStatusMark mark;
        unsigned char* alpha = ZgLoadGrayImagePixels(alphaOverride, aw, ah, ac, false, w, h);
        if (overrideReadFailed(mark, alpha)) {
            // Unreadable: the texture loads without the override; only the read's own error
            // is demoted.
            ZgFreePixels(alpha);
            if (mark.failed() && ZtLastStatusIsError())
                ZtGlobalStatus().latest()->setWarning();
        } else {
            ZgApplyAlphaOverride(pixels, w, h, c, alpha, aw, ah, ac, alphaOverride);
            ZgFreePixels(alpha);
            alphaFile = ZtPath(ZtStr(alphaOverride));
            alphaFile.updateTime(false);
        }
    }
    imageFile = ZtPath(ZtStr(path));
    imageFile.updateTime(false);
    // Comes last so that it sees the alpha values after both the rounding to 255 and the override.
    updateTransparency();
}

void ZgTexture2d::upload()
{
    const GLenum format = pixelFormat(components);
    // bind() and unbind() choose the target by the same test on height. If the height changes to
    // or from 1 after the upload, they address another target than the one the name was made for.
    const bool oneD = height == 1;
    const GLenum target = oneD ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    glBindTexture(target, glName);
    if (oneD) {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP);
    } else {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    if (reverseComponents) {
        // For pixels stored as alpha, blue, green, red but uploaded as RGBA: the red byte arrives
        // in the alpha channel and is fetched from there, and likewise for the others.
        // updateTransparency() passes the same flag on, so the first byte is tested as alpha.
        static const GLint swizzle[4] = {GL_ALPHA, GL_BLUE, GL_GREEN, GL_RED};
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (pixels && width > 0 && height > 0) {
        const GLenum proxy = oneD ? GL_PROXY_TEXTURE_1D : GL_PROXY_TEXTURE_2D;
        int w = width;
        int h = height;
        if (!proxyAccepts(proxy, w, h, format))
            reduceToAccepted(proxy, w, h, format, oneD);
        // Not even 1 x 1 taken: the texture stays empty.
        if (w > 0 && h > 0) {
            std::vector<unsigned char> scaled;
            const unsigned char* data = pixelsAtSize(pixels, width, height, components, w, h, scaled);
            if (oneD)
                glTexImage1D(target, 0, GL_RGBA8, w, 0, format, GL_UNSIGNED_BYTE, data);
            else
                glTexImage2D(target, 0, GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE, data);
            // The minifying filter set above for two-dimensional images reads mipmaps; without the
            // smaller levels the texture would be incomplete and not sampled.
            glGenerateMipmap(target);
        }
    }
    glBindTexture(target, 0);
}

void ZgTexture2d::bind()
{
    const GLenum target = height == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    glEnable(target);
    glBindTexture(target, glName);
}

void ZgTexture2d::unbind()
{
    const GLenum target = height == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    glBindTexture(target, 0);
    glDisable(target);
}

// ---------------------------------------------------------------------------------------
// Sphere

ZgTextureSphere::ZgTextureSphere() : ZgTexture(1), transparent(false)
{
}

ZgTextureSphere::~ZgTextureSphere()
{
    release();
}

void ZgTextureSphere::updateTransparency()
{
    transparent = ZgHasTransparentTexel(pixels, width, height, components, false);
}

bool ZgTextureSphere::isModified() const
{
    return imageFile.isModified(false);
}

void ZgTextureSphere::allocatePixels(int w, int h, int c)
{
    allocateBuffer(w, h, c);
}

void ZgTextureSphere::load(const char* path, const char*)
{
    if (ZgLoadFrameSequence(*this, path))
        return;
    if (!ZtCheckRegularFile(path, ZtGlobalStatus()))
        return;
    int w = -1;
    int h = -1;
    int c = 0;
    unsigned char* read = ZgLoadImagePixels(path, w, h, c, false);
    if (readFailed(read)) {
        ZgFreePixels(read);
        recordUnreadable(path);
        return;
    }
    takePixels(read, w, h, c);
    imageFile = ZtPath(ZtStr(path));
    imageFile.updateTime(false);
    updateTransparency();
}

void ZgTextureSphere::upload()
{
    uploadLinearImage(GL_TEXTURE_2D, GL_PROXY_TEXTURE_2D, GL_TEXTURE_2D, GL_REPEAT, glName,
                      pixels, width, height, components);
    // uploadLinearImage leaves the name bound, so the target is freed here.
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ZgTextureSphere::bind()
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glName);
    // Texture coordinates are generated from the reflection direction, so objects need normals but
    // no coordinates of their own. unbind() must switch the generation off again, or later
    // textures on the unit would inherit it.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void ZgTextureSphere::unbind()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

// ---------------------------------------------------------------------------------------
// Cube

ZgTextureCube::ZgTextureCube() : ZgTexture(2), transparent(false)
{
    // load() frees the old face before it stores a new one, so the pointers need a defined value
    // from the start.
    for (unsigned char*& face : facePixels)
        face = nullptr;
}

ZgTextureCube::~ZgTextureCube()
{
    release();
    // The base frees only its single pixel buffer; the six faces belong to this class.
    for (unsigned char*& face : facePixels) {
        ZgFreePixels(face);
        face = nullptr;
    }
}

void ZgTextureCube::updateTransparency()
{
    transparent = false;
    for (const unsigned char* face : facePixels)
        if (ZgHasTransparentTexel(face, width, height, components, false)) {
            transparent = true;
            return;
        }
}

bool ZgTextureCube::isModified() const
{
    for (int i = 0; i < faceFiles.count(); ++i)
        if (faceFiles[i].isModified(false))
            return true;
    return false;
}

// Turns a listing into cube names: six adjacent entries sky1_b.png, sky1_d.png, sky1_f.png,
// sky1_l.png, sky1_r.png and sky1_u.png yield the one candidate "sky1.png". This relies on the
// sorted listing to bring the faces of a set together; an incomplete set is dropped.
ZtDArray<ZtStr> ZgTextureCube::sequenceFileNames(struct dirent** entries, int count) const
{
    std::vector<ZtStr> sets;
    int i = 0;
    while (i < count) {
        ZtStr directory, name, extension;
        ZtSplitPath(entries[i]->d_name, &directory, &name, &extension);
        // Too short to hold a set name in front of a two-character face suffix.
        if (name.length() <= 2) {
            ++i;
            continue;
        }
        const ZtStr setName = name.dropRight(2);
        bool seen[6] = {false, false, false, false, false, false};
        int taken = 0;
        // Extends the run while set name and extension stay the same and the suffix is a known
        // face.
        while (taken < 6 && i + taken < count) {
            ZtStr n, e;
            ZtSplitPath(entries[i + taken]->d_name, nullptr, &n, &e);
            if (n.length() <= 2 || n.dropRight(2) != setName || e != extension)
                break;
            const ZtStr suffix = n.from(n.length() - 2);
            int face = 0;
            while (face < 6 && suffix != faceSuffixes[face])
                ++face;
            if (face == 6)
                break;
            seen[face] = true;
            ++taken;
        }
        // Counts distinct faces, so six entries qualify only if each face occurs.
        if (std::count(seen, seen + 6, true) == 6) {
            ZtStr set = directory.isNull() ? ZtStr("") : directory + "/";
            set = set + setName;
            if (!extension.isNull())
                set = set + "." + extension;
            sets.push_back(set);
        }
        // Moves past the whole run, or past one entry that is no face, so the loop always
        // advances.
        i += taken > 0 ? taken : 1;
    }
    ZtDArray<ZtStr> names;
    names.setSize(static_cast<int>(sets.size()));
    for (int k = 0; k < names.count(); ++k)
        names[k] = sets[size_t(k)];
    return names;
}

void ZgTextureCube::load(const char* path, const char*)
{
    if (ZgLoadFrameSequence(*this, path))
        return;
    for (int face = 0; face < 6; ++face) {
        // The path itself need not exist: "sky.png" stands for sky_r.png, sky_l.png and the rest,
        // read in the order of faceSuffixes.
        const ZtStr file = ZgCubeFaceFileName(path, face);
        if (!ZtCheckRegularFile(file.chars(), ZtGlobalStatus()))
            return;
        int w = -1;
        int h = -1;
        int c = 0;
        unsigned char* read = ZgLoadImagePixels(file.chars(), w, h, c, true);
        // Every face shares the first one's size and component count.
        if (readFailed(read) || (face > 0 && (w != width || h != height || c != components))) {
            ZgFreePixels(read);
            recordUnreadable(file.chars());
            return;
        }
        width = w;
        height = h;
        components = c;
        ZgFreePixels(facePixels[face]);
        facePixels[face] = read;
        ZtPath faceFile(file);
        faceFile.updateTime(false);
        faceFiles.resize(faceFiles.count() + 1);
        faceFiles[faceFiles.count() - 1] = faceFile;
    }
    updateTransparency();
}

void ZgTextureCube::upload()
{
    // Every face is bound under the same name. All share one size, so the probe gives each the
    // same answer, as a cube map needs.
    for (int face = 0; face < 6; ++face)
        uploadLinearImage(GL_TEXTURE_CUBE_MAP, GL_PROXY_TEXTURE_CUBE_MAP, faceTargets[face],
                          GL_CLAMP_TO_EDGE, glName, facePixels[face], width, height, components);
}

void ZgTextureCube::bind()
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, glName);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_GEN_R);
    // Reflection coordinates depend on the normal; normalising keeps them right when the model
    // matrix scales the object.
    glEnable(GL_NORMALIZE);
}

void ZgTextureCube::unbind()
{
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
}

// The reverse of the grouping in sequenceFileNames(): "img/sky.png" with face 1 gives
// "img/sky_l.png". face must be 0 to 5, as it is not checked.
ZtStr ZgCubeFaceFileName(const char* path, int face)
{
    ZtStr directory, name, extension;
    ZtSplitPath(path, &directory, &name, &extension);
    ZtStr out = directory.isNull() ? ZtStr("") : directory + "/";
    out = out + name + faceSuffixes[face];
    if (!extension.isNull())
        out = out + "." + extension;
    return out;
}

// ---------------------------------------------------------------------------------------
// Frame sequences

int ZgCompareNaturalNames(const char* a, const char* b)
{
    const signed char* p = reinterpret_cast<const signed char*>(a);
    const signed char* q = reinterpret_cast<const signed char*>(b);
    while (*p) {
        // Puts "f2" before "f10": the runs have 1 and 2 digits, and the shorter one is smaller.
        // "f01" and "f1" compare as equal, since only the value counts.
        if (ZtIsDigitByte(*p) && ZtIsDigitByte(*q)) {
            // Runs compare by value: leading zeros skipped, then length, then digits.
            const signed char* runA = p;
            const signed char* runB = q;
            while (ZtIsDigitByte(*p))
                ++p;
            while (ZtIsDigitByte(*q))
                ++q;
            const signed char* startA = runA;
            const signed char* startB = runB;
            // Stops at the last digit, so a run made of zeros alone keeps one "0" and equals any
            // other such run.
            while (startA < p - 1 && *startA == '0')
                ++startA;
            while (startB < q - 1 && *startB == '0')
                ++startB;
            const long lengthA = p - startA;
            const long lengthB = q - startB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            for (; startA < p; ++startA, ++startB)
                if (*startA != *startB)
                    return *startA < *startB ? -1 : 1;
            continue;
        }
        if (*p != *q)
            return *p - *q;
        ++p;
        ++q;
    }
    // The first name has ended. This is the same difference as above with 0 for its missing
    // character, so a name sorts before its own extension by plain ASCII characters.
    return *q == 0 ? 0 : -*q;
}

// True means that the path was taken as a sequence, even if a frame failed and the frames were
// dropped; load() then stops. False lets load() go on and read the path as a single image.
bool ZgLoadFrameSequence(ZgTexture& texture, const char* path)
{
    if (!path || loadingFrames)
        return false;
    const ZtStr directory = ZtDirName(path);
    const ZtStr name = ZtBaseName(path);
    int percent = 0;
    // Looking one past the percent sign stays inside the string, as the terminating zero is there
    // at the latest.
    if (name.isNull() || !name.find('%', &percent) || name.chars()[percent + 1] != 'N')
        return false;
    // Without a directory part, or one that cannot be listed, nothing matches.
    if (directory.isNull())
        return false;
    // "img%N.png" becomes "img[0-9]*\.png". The rest of the name is escaped so that its dots and
    // brackets stand for themselves, and the digits may be absent altogether.
    const ZtStr pattern = escapedForPattern(name.left(percent)) + "[0-9]*" +
                          escapedForPattern(name.from(percent + 2));
    ZtStrMatcher matcher;
    matcher.setPattern(pattern.chars(), false, false);

    struct dirent** entries = nullptr;
    const int count = scandir(directory.chars(), &entries, nullptr, naturalOrder);
    if (count < 0)
        return false;
    // Asks the texture itself, since what makes up one frame depends on its kind: one file, or six
    // for a cube. The listing is sorted by naturalOrder, so frame 2 comes before frame 10.
    const ZtDArray<ZtStr> candidates = texture.sequenceFileNames(entries, count);
    freeListing(entries, count);
    std::vector<ZtStr> matches;
    for (int i = 0; i < candidates.count(); ++i) {
        const ZtStr& candidate = candidates[i];
        // "." and "..", and names that would be sequences themselves, are never frames.
        if (candidate == "." || candidate == ".." || candidate.find("%N"))
            continue;
        if (matcher.matches(candidate.chars()))
            matches.push_back(ZtJoinPath(directory, candidate));
    }
    if (matches.empty())
        return false;

    texture.frames.setSize(static_cast<int>(matches.size()));
    // Gives each slot a defined value before the first frame loads.
    for (int i = 0; i < texture.frames.count(); ++i)
        texture.frames[i] = nullptr;
    // Loading a frame may come back into this function; the flag makes it answer false there, so
    // that the frame is read as an image.
    loadingFrames = true;
    for (size_t i = 0; i < matches.size(); ++i) {
        ZgTexture* frame = ZgTextureKey(matches[i].chars()).findOrCreateTexture(0);
        texture.frames[static_cast<int>(i)] = frame;
        if (!frame || ZtLastStatusIsError()) {
            // The frames loaded so far stay with the registry.
            texture.frames.setSize(0);
            break;
        }
    }
    loadingFrames = false;
    texture.updateTransparency();
    return true;
}

// ---------------------------------------------------------------------------------------
// Pixel access and summed-area tables

int ZgPixelAlpha(const unsigned char* pixels, int width, int, int components, int x, int y)
{
    if (components != 2 && components != 4)
        return 255;
    // Alpha is the last component of a pixel: byte 1 of 2 or byte 3 of 4. Images without alpha
    // answer 255, fully opaque.
    return pixelAt(pixels, width, components, x, y)[components - 1];
}

void ZgSetPixelAlpha(unsigned char* pixels, int width, int, int components, int x, int y, int alpha)
{
    if (components != 2 && components != 4)
        return;
    const_cast<unsigned char*>(pixelAt(pixels, width, components, x, y))[components - 1] =
        static_cast<unsigned char>(alpha);
}

int ZgPixelLuminance(const unsigned char* pixels, int width, int, int components, int x, int y)
{
    if (components != 1 && components != 2)
        return 0;
    return pixelAt(pixels, width, components, x, y)[0];
}

unsigned ZgPixelWord(const unsigned int* pixels, int width, int, int components, int x, int y)
{
    if (components != 4)
        return 0;
    // Four-component rows are whole words without padding, so width alone is the row step.
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

bool ZgHasTransparentTexel(const unsigned char* pixels, int width, int height, int components,
                           bool alphaFirst)
{
    if (!pixels || (components != 2 && components != 4))
        return false;
    // alphaFirst matters for four components only; with two, alpha is the second byte in either
    // case.
    const int alphaByte = components == 4 && alphaFirst ? 0 : components - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixelAt(pixels, width, components, x, y)[alphaByte] != 255)
                return true;
    return false;
}

namespace {

int sumAt(const ZgTexelSumTable& table, int row, int column)
{
    // Positions before the first row or column count as an empty sum, which spares the builder and
    // the count their edge cases. Positions beyond the far edges are not caught.
    if (row < 0 || column < 0)
        return 0;
    return table.sums[row * table.width + column];
}

}  // namespace

void ZgBuildTransparencySums(ZgTexelSumTable& table, const unsigned char* pixels, int width,
                             int height, int components)
{
    table.width = width;
    table.height = height;
    // The width has to be stored before the loop, as sumAt() uses it to find its cell.
    table.sums.setSize(width > 0 && height > 0 ? width * height : 0);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            const int t = ZgPixelAlpha(pixels, width, height, components, j, i) != 255 ? 1 : 0;
            // Each cell counts the transparent pixels from (0, 0) up to itself. The sums before it
            // in both directions overlap in the diagonal cell, which is taken off once. For 2 x 2
            // pixels, transparent at (0, 0) and (1, 1), the rows are 1 1 and 1 2, the last cell
            // being 1 - 1 + 1 + 1.
            table.sums[i * width + j] =
                sumAt(table, i - 1, j) - sumAt(table, i - 1, j - 1) + sumAt(table, i, j - 1) + t;
        }
}

int ZgCountTransparentTexels(const ZgTexelSumTable& table, int x, int y, int w, int h)
{
    // Four lookups whatever the size: the sum up to the far corner, less the parts before the
    // rectangle, plus the corner taken off twice. In the table above, the single pixel (1, 1)
    // gives 2 - 1 - 1 + 1 = 1. The rectangle must lie inside the table; a width or height of 0
    // gives 0.
    return sumAt(table, y + h - 1, x + w - 1) - sumAt(table, y - 1, x + w - 1) -
           sumAt(table, y + h - 1, x - 1) + sumAt(table, y - 1, x - 1);
}

void ZgTexelSumTable::print(std::ostream& out) const
{
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j)
            out << sums[i * width + j] << " ";
        out << "\n";
    }
}

// ---------------------------------------------------------------------------------------
// Size limit

void ZgSetTextureSizeLimit(int64_t bytes)
{
    // Takes effect at the next ZgTexture2d::load; images already loaded stay.
    sizeLimit = bytes;
}

int64_t ZgTextureSizeLimit()
{
    return sizeLimit;
}

void ZgAddTextureSizeLimitListener(ZgTextureSizeLimitListener* listener)
{
    // The pointer is kept as it is, so a listener has to be removed before it is destroyed. One
    // added twice is told twice.
    sizeLimitListeners.push_back(listener);
}

void ZgRemoveTextureSizeLimitListener(ZgTextureSizeLimitListener* listener)
{
    // Removes every entry of this listener, and does nothing if there is none.
    sizeLimitListeners.erase(
        std::remove(sizeLimitListeners.begin(), sizeLimitListeners.end(), listener),
        sizeLimitListeners.end());
}
