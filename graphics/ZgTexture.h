// OpenGL textures made from image files: a plain two-dimensional one (one-dimensional
// when the image is one pixel high), a sphere environment map and a cube environment map
// of six face files. Any kind may instead be a numbered frame sequence: a file name
// holding "%N" stands for the matching files of its directory, each a two-dimensional
// frame owned by the texture registry (ZgTextureRegistry.h); the sequence binds the frame
// its currentFrame selects.
//
// Loading reads the pixels and keeps them; it makes no OpenGL call. An image file that is
// not a regular file (a named pipe, a device) is refused without waiting on it. Uploading, binding and
// destroying need the thread's current OpenGL context. Failures of a load are recorded in
// the global status chain; an error already newest there fails it too. Textures are
// created and deleted by the texture registry.
//
// Pixel buffers hold `height` rows of width * components bytes, each row padded with zero
// bytes to a multiple of four; the first row is the image's bottom row (cube faces: the
// top row). Components: 1 luminance, 2 luminance and alpha, 3 RGB, 4 RGBA.
#ifndef ZGTEXTURE_H
#define ZGTEXTURE_H

#include <cstdint>
#include <iosfwd>

#include "ZtArray.h"
#include "ZtFile.h"
#include "ZtStr.h"
#include "ZtTexture.h"

struct dirent;

class ZgTexture : public ZtTexture
{
public:
    ZgTexture(const ZgTexture&) = delete;
    ZgTexture& operator=(const ZgTexture&) = delete;
    ~ZgTexture() override;

    virtual bool isTransparent() const = 0;
    virtual void updateTransparency() = 0;
    virtual int textureType() const { return textureType_; }   // 0 2D, 1 sphere, 2 cube
    virtual bool isLoaded() const { return glName > 0; }
    virtual void setCurrentFrame(int frame) { currentFrame = frame; }
    virtual void setOptionA(int value) { optionA = value; }
    virtual void setOptionB(int value) { optionB = value; }
    // Whether the image file(s) changed on disk since the load.
    virtual bool isModified() const = 0;
    virtual void updateFileTime() = 0;
    // The candidate frame names of a directory listing; by default every name, in listing
    // order.
    virtual ZtDArray<ZtStr> sequenceFileNames(struct dirent** entries, int count) const;
    virtual void upload() = 0;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    // Reads the file(s); alphaPath (null for none) is used by the two-dimensional kind only.
    virtual void load(const char* path, const char* alphaPath) = 0;

    // A texture name when there is none yet, then the pixels (or every frame not yet
    // loaded) to OpenGL.
    void ensureUploaded();
    // Binds the texture, or its current frame, on its unit, unless the unit table already
    // holds it there. Units above 4, negative or beyond the context's count bind nothing,
    // and so does a current frame outside the frames.
    void apply();

    ZtStr imagePath;   // as the model names them; set by the material, not used here
    ZtStr alphaPath;
    int optionA;
    int optionB;
    unsigned int glName;       // 0 while none is generated
    int unit;                  // 0 to 4
    int currentFrame;
    int components;            // 0 until loaded
    ZtDArray<ZgTexture*> frames;   // a sequence's frames, owned by the registry
    int width;                 // -1 until loaded
    int height;
    unsigned char* pixels;     // the two-dimensional and sphere kinds' buffer (ZgFreePixels)

protected:
    explicit ZgTexture(int type);
    // Leaves the unit table and gives the OpenGL name back; every kind's destructor calls
    // it while its own unbind still exists.
    void release();
    void freePixels();
    // The allocatePixels of the kinds with one buffer.
    void allocateBuffer(int width, int height, int components);
    // The buffer (ZgFreePixels) and its sizes in place of the pixels.
    void takePixels(unsigned char* buffer, int width, int height, int components);

private:
    int textureType_;
};

class ZgTexture2d : public ZgTexture
{
public:
    ZgTexture2d();
    ~ZgTexture2d() override;

    bool isTransparent() const override { return transparent; }
    void updateTransparency() override;
    bool isModified() const override;
    void updateFileTime() override;
    void upload() override;
    void bind() override;
    void unbind() override;
    void load(const char* path, const char* alphaPath) override;

    // An uninitialised buffer of the size in place of the pixels; the sizes are stored.
    void allocatePixels(int width, int height, int components);
    void clearPixels();

    ZtPath imageFile;
    ZtPath alphaFile;   // null path without an applied alpha override
    bool transparent;
    bool reverseComponents;   // pixels stored alpha first, components reversed
};

class ZgTextureSphere : public ZgTexture
{
public:
    ZgTextureSphere();
    ~ZgTextureSphere() override;

    bool isTransparent() const override { return transparent; }
    void updateTransparency() override;
    bool isModified() const override;
    void updateFileTime() override {}
    void upload() override;
    void bind() override;
    void unbind() override;
    void load(const char* path, const char* alphaPath) override;

    void allocatePixels(int width, int height, int components);

    ZtPath imageFile;
    bool transparent;
};

class ZgTextureCube : public ZgTexture
{
public:
    ZgTextureCube();
    ~ZgTextureCube() override;

    bool isTransparent() const override { return transparent; }
    void updateTransparency() override;
    bool isModified() const override;
    void updateFileTime() override {}
    // The names of the complete face sets (all six suffixes) of the listing.
    ZtDArray<ZtStr> sequenceFileNames(struct dirent** entries, int count) const override;
    void upload() override;
    void bind() override;
    void unbind() override;
    // Faces 0 to 5 from ZgCubeFaceFileName; every face must have the first face's size and
    // component count.
    void load(const char* path, const char* alphaPath) override;

    bool transparent;
    ZtDArray<ZtPath> faceFiles;   // in face order, with their times
    unsigned char* facePixels[6];   // by face (ZgFreePixels); the base buffer stays null
};

// Unbinds every texture of the unit table (units 0 to 4), then selects unit 0.
void ZgUnbindAllTextures();
// The texture last bound on a unit by apply; null when none or for another unit.
ZgTexture* ZgBoundTexture(int unit);

unsigned ZgGenTextureName();
void ZgDeleteTextureName(unsigned name);

// Pixel access on a buffer laid out as above; x the column, y the row.
int ZgPixelAlpha(const unsigned char* pixels, int width, int height, int components, int x, int y);
void ZgSetPixelAlpha(unsigned char* pixels, int width, int height, int components, int x, int y,
                     int alpha);
int ZgPixelLuminance(const unsigned char* pixels, int width, int height, int components, int x,
                     int y);
unsigned ZgPixelWord(const unsigned int* pixels, int width, int height, int components, int x, int y);
// Some pixel of a 2- or 4-component buffer has alpha other than 255 (alphaFirst: the first
// byte of a 4-component pixel holds it); false for other counts and without pixels.
bool ZgHasTransparentTexel(const unsigned char* pixels, int width, int height, int components,
                           bool alphaFirst);

// A summed-area table of the texels whose alpha is not 255: entry (row i, column j) counts
// those in rows 0..i and columns 0..j.
struct ZgTexelSumTable
{
    ZtDArray<int> sums;   // width * height, row-major
    int width = 0;
    int height = 0;

    void print(std::ostream& out) const;
};
void ZgBuildTransparencySums(ZgTexelSumTable& table, const unsigned char* pixels, int width,
                             int height, int components);
// The texels not opaque in the rectangle of w x h texels at column x, row y.
int ZgCountTransparentTexels(const ZgTexelSumTable& table, int x, int y, int w, int h);

// The alpha-override step of the two-dimensional load: a 1- or 2-component override
// (read at the texture's size) gives every texel it covers alpha 255 from luminance 250
// up, else the luminance; another count leaves the alpha and records the
// invalid-override warning naming alphaPath.
void ZgApplyAlphaOverride(unsigned char* pixels, int width, int height, int components,
                          const unsigned char* alpha, int alphaWidth, int alphaHeight,
                          int alphaComponents, const char* alphaPath);

// The face file of a cube path: directory, name, the face's suffix (_r _l _u _d _f _b for
// faces 0 to 5) and the extension: /maps/sky.png gives /maps/sky_r.png for face 0.
ZtStr ZgCubeFaceFileName(const char* path, int face);
// Loads the frames of a path whose file name holds "%N"; false when the path is no
// sequence or nothing in its directory matches (the caller then loads it as one file).
// True also after a frame failed (all frames dropped, the error in the chain).
bool ZgLoadFrameSequence(ZgTexture& texture, const char* path);
// The order of a sequence's directory listing: digit runs compare by their value, so
// img9 sorts before img10. Negative, zero or positive as strcmp.
int ZgCompareNaturalNames(const char* a, const char* b);

// Texture files larger than the limit (bytes; negative: none, the initial value) are
// refused by the two-dimensional load, which tells every size-limit listener.
class ZgTextureSizeLimitListener
{
public:
    virtual ~ZgTextureSizeLimitListener() {}
    virtual void fileTooLarge(const ZtStr& path, long size) = 0;
};
void ZgSetTextureSizeLimit(int64_t bytes);
int64_t ZgTextureSizeLimit();
void ZgAddTextureSizeLimitListener(ZgTextureSizeLimitListener* listener);
void ZgRemoveTextureSizeLimitListener(ZgTextureSizeLimitListener* listener);

#endif
