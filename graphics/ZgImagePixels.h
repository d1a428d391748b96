// Image files to plain pixel arrays for textures.
//
// A pixel array holds `height` rows of width * components bytes, each row padded with zero
// bytes to a multiple of four, bottom row first unless topDown is asked for. Components:
// 1 luminance; 2 luminance, alpha; 3 red, green, blue; 4 red, green, blue, alpha (255
// opaque). Arrays come from new[] and are freed with ZgFreePixels.
//
// Raw 32-bit pixels (plug-ins, libtiff) are one word per pixel whose bytes in memory order
// are alpha, blue, green, red; the first row is the image's bottom row.
//
// Failures are recorded in the global status chain and answered with null.
#ifndef ZGIMAGEPIXELS_H
#define ZGIMAGEPIXELS_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class ZtStatusChain;

typedef struct _Image Image;
typedef struct tiff TIFF;

struct ZgImageLoadOptions
{
    bool topDown = false;     // first output row is the image's top row
    bool withAlpha = false;   // always deliver an alpha component
    bool grayscale = false;   // convert to luminance first
    int width = 0;            // resize to this size when either is above 0; 0 or less
    int height = 0;           // keeps that dimension of the image
};

// The largest image, in pixels, that is turned into a pixel array.
constexpr int64_t ZgMaxImagePixels = int64_t(1) << 28;

// Reads an image file: the claiming image-reader plug-in, else libtiff for names ending in
// ".tif" or ".tiff" (any case), else ImageMagick with the coder ZgImageFileCoder picks (none:
// the open failure). Only a regular file is read ("not a regular file" otherwise, without
// waiting on it); ImageMagick gets its bytes, never the path. Sizes and components are set
// on success (and for ImageMagick images also when their pixel values cannot be fetched).
// Unless a plug-in delivered pixels, an error newest on the global chain (a claimant's
// failure, or one already there) ends the read with null before libtiff or ImageMagick.
// The ImageMagick coder for an image file's leading bytes: "PNG", "JPEG", "GIF", "BMP",
// "PNM", "TGA", "SGI" or "TIFF"; null for anything else (drawings, scripts, documents, text).
const char* ZgImageFileCoder(const unsigned char* bytes, size_t size);

unsigned char* ZgReadImagePixels(const char* path, int& width, int& height, int& components,
                                 const ZgImageLoadOptions& options);
unsigned char* ZgLoadImagePixels(const char* path, int& width, int& height, int& components,
                                 bool topDown);
unsigned char* ZgLoadImagePixelsWithAlpha(const char* path, int& width, int& height,
                                          int& components, bool topDown);
unsigned char* ZgLoadGrayImagePixels(const char* path, int& width, int& height, int& components,
                                     bool topDown, int resizeWidth, int resizeHeight);

// Converts an ImageMagick image (null is refused) and destroys it, also when it fails.
unsigned char* ZgImageToPixels(Image* image, const ZgImageLoadOptions& options, int& width,
                               int& height, int& components);
// Raw pixels (bottom row first) through ZgPixelsToImage and ZgImageToPixels. Errors of a
// conversion that delivered pixels are reported to standard error and cleared; a null
// result keeps its error for the caller. Messages older than the call stay as they were.
unsigned char* ZgRawPixelsToPixels(int rawWidth, int rawHeight, const uint32_t* raw,
                                   const ZgImageLoadOptions& options, int& width, int& height,
                                   int& components);
// An ImageMagick image of raw pixels; with flip raw row 0 becomes the image's last row.
// Null when ImageMagick refuses.
Image* ZgPixelsToImage(int width, int height, const uint32_t* raw, bool flip);

// The image's samples as 8-bit values (the 16-bit sample's high byte; alpha 255 minus the
// opacity's) in arrays of columns * rows entries, top row first. green, blue and alpha
// may be null (red may not). False when ImageMagick delivers no pixels.
bool ZgImageChannels(const Image* image, short* red, short* green, short* blue, short* alpha);
// The same as 0..1 floats (sample / 65535; alpha 1 - opacity / 65535).
bool ZgImageFloatChannels(const Image* image, float* red, float* green, float* blue, float* alpha);

// libtiff's RGBA read with ZgTIFFErrorHandler installed for its duration (the previous
// handler is restored); unassociated alpha is read as associated, so colours come back
// unmultiplied. libtiff's complaints are recorded in the chain. True on success.
bool ZgReadTIFFRGBA(TIFF* tif, int width, int height, uint32_t* raster, int orientation,
                    ZtStatusChain& chain);
// Records libtiff's complaint as the error "<module>: <text>" (the global chain outside
// ZgReadTIFFRGBA).
void ZgTIFFErrorHandler(const char* module, const char* format, va_list arguments);

void ZgFreePixels(unsigned char* pixels);

#endif
