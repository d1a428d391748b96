#include "ZgImagePixels.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <magick/MagickCore.h>
#include <tiffio.h>

#include "ZgImageReaderPlugin.h"
#include "ZtArray.h"
#include "ZtDirectory.h"
#include "ZtFatal.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtStr.h"

namespace {

// The chain ZgTIFFErrorHandler records in while ZgReadTIFFRGBA runs.
ZtStatusChain* tiffChain = nullptr;

// The names of the coders ImageMagick may use (each coder with its other names). Every
// other coder, every module of another coder, every delegate program, filter and "@" list
// is refused by the policy set at start.
const char* const allowedCoders[] = {"PNG", "JPEG", "JPG", "GIF", "BMP", "PNM", "PAM", "PBM",
                                     "PGM", "PPM", "TGA", "SGI", "TIFF", "TIF"};

// The pattern of the allowed coders that the policy already in force grants exactly the
// rights asked for (read, write); "" when there are none.
std::string codersGranted(bool read, bool write)
{
    std::string names;
    for (const char* coder : allowedCoders) {
        const bool canRead = IsRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, coder) != MagickFalse;
        const bool canWrite = IsRightsAuthorized(CoderPolicyDomain, WritePolicyRights, coder) != MagickFalse;
        if (canRead == read && canWrite == write)
            names += (names.empty() ? "" : ",") + std::string(coder);
    }
    return names.empty() ? names : "{" + names + "}";
}

std::string policyEntry(const char* domain, const char* rights, const std::string& pattern)
{
    if (pattern.empty())
        return std::string();
    return std::string("<policy domain=\"") + domain + "\" rights=\"" + rights + "\" pattern=\"" +
           pattern + "\"/>";
}

// The policy added to the one in force (later entries decide): nothing for any coder,
// module, delegate, filter or list file, then the allowed coders with the rights they had.
std::string securityPolicy()
{
    const std::string readWrite = codersGranted(true, true);
    const std::string readOnly = codersGranted(true, false);
    const std::string writeOnly = codersGranted(false, true);
    std::string modules;
    for (const std::string* names : {&readWrite, &readOnly, &writeOnly})
        if (!names->empty())
            modules += (modules.empty() ? "" : ",") + names->substr(1, names->size() - 2);
    return "<policymap>" + policyEntry("delegate", "none", "*") + policyEntry("filter", "none", "*") +
           policyEntry("path", "none", "@*") + policyEntry("coder", "none", "*") +
           policyEntry("module", "none", "*") + policyEntry("coder", "read|write", readWrite) +
           policyEntry("coder", "read", readOnly) + policyEntry("coder", "write", writeOnly) +
           policyEntry("module", "read|write|execute", modules.empty() ? modules : "{" + modules + "}") +
           "</policymap>";
}

// ImageMagick is started once, before its first use, without its signal handlers, and is
// then held to the allowed coders. False when that policy could not be set: nothing is then
// read through ImageMagick.
bool startMagick()
{
    static bool started = false;
    static bool restricted = false;
    if (!started) {
        MagickCoreGenesis(nullptr, MagickFalse);
        started = true;
        ExceptionInfo* exception = AcquireExceptionInfo();
        restricted = SetMagickSecurityPolicy(securityPolicy().c_str(), exception) != MagickFalse &&
                     IsRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, "SVG") == MagickFalse &&
                     IsRightsAuthorized(DelegatePolicyDomain, ExecutePolicyRights, "svg:decode") == MagickFalse;
        DestroyExceptionInfo(exception);
    }
    return restricted;
}

// libtiff's handlers are process-wide, and ImageMagick's TIFF coder installs handlers of its
// own that use the exception record of its last read, long gone. While this reader uses
// libtiff, complaints are printed to standard error as libtiff's defaults print them (and
// errors go to the chain during the pixel read).
void printTIFFMessage(const char* module, const char* kind, const char* format, va_list arguments)
{
    if (module)
        std::fprintf(stderr, "%s: ", module);
    std::fputs(kind, stderr);
    std::vfprintf(stderr, format ? format : "", arguments);
    std::fputs(".\n", stderr);
}

void printTIFFError(const char* module, const char* format, va_list arguments)
{
    printTIFFMessage(module, "", format, arguments);
}

void printTIFFWarning(const char* module, const char* format, va_list arguments)
{
    printTIFFMessage(module, "Warning, ", format, arguments);
}

class TIFFHandlerScope
{
public:
    TIFFHandlerScope(TIFFErrorHandler error, TIFFErrorHandler warning)
        : error_(TIFFSetErrorHandler(error)), warning_(TIFFSetWarningHandler(warning))
    {
    }
    ~TIFFHandlerScope()
    {
        TIFFSetErrorHandler(error_);
        TIFFSetWarningHandler(warning_);
    }
    TIFFHandlerScope(const TIFFHandlerScope&) = delete;
    TIFFHandlerScope& operator=(const TIFFHandlerScope&) = delete;

private:
    TIFFErrorHandler error_;
    TIFFErrorHandler warning_;
};

void recordOpenFailure(const char* path)
{
    ZtError("Unable to open \"%s\".", path);
}

// The plug-in buffer: a growable array of words held by the caller.
uint32_t* allocateRawPixels(int64_t count, void* context)
{
    ZtDArray<unsigned int>& buffer = *static_cast<ZtDArray<unsigned int>*>(context);
    if (count <= 0 || count > ZgMaxPluginImagePixels) {
        buffer.setSize(0);
        return nullptr;
    }
    buffer.setSize(static_cast<int>(count));
    return buffer.items();
}

// The image file opened for reading, when it is a regular file (anything else is refused
// without waiting on it); -1 after the messages: the reader's open failure for a file that
// is missing, unreadable or a directory, the not-regular refusal otherwise.
int openImageFile(const char* path)
{
    ZtStatusChain opening;
    const int fd = ZtOpenRegularFile(path, opening);
    if (fd >= 0)
        return fd;
    struct stat info;
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) &&
        ZtIsReadable(path) && opening.latest())
        ZtError(opening.latest()->message());
    else
        recordOpenFailure(path);
    return -1;
}

// The file's bytes, read to the size it had when opened; the descriptor is closed. False
// after a read error.
bool readImageBytes(int fd, std::unique_ptr<unsigned char[]>& bytes, size_t& size)
{
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && info.st_size >= 0;
    size = 0;
    if (ok) {
        const size_t expected = size_t(info.st_size);
        bytes.reset(new (std::nothrow) unsigned char[expected > 0 ? expected : 1]);
        if (!bytes)
            ZtOutOfMemory(expected);
        while (ok && size < expected) {
            const ssize_t got = ::read(fd, bytes.get() + size, expected - size);
            if (got > 0)
                size += size_t(got);
            else if (got == 0)
                break;   // the file got shorter
            else if (errno != EINTR)
                ok = false;
        }
    }
    ::close(fd);
    return ok;
}

bool startsWith(const unsigned char* bytes, size_t size, const char* signature, size_t length)
{
    return size >= length && std::memcmp(bytes, signature, length) == 0;
}

// A TARGA header has no signature: its fields must make sense. A known image type (colour
// mapped ones with a colour map), a size and a pixel depth in use.
bool isTargaHeader(const unsigned char* b, size_t size)
{
    if (size < 18)
        return false;
    const unsigned mapType = b[1];
    const unsigned imageType = b[2];
    const bool mapped = imageType == 1 || imageType == 9;
    const bool known = mapped || imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
    if (!known || mapType > 1 || (mapped && mapType != 1))
        return false;
    const unsigned width = b[12] | unsigned(b[13]) << 8;
    const unsigned height = b[14] | unsigned(b[15]) << 8;
    const unsigned depth = b[16];
    return width > 0 && height > 0 &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

bool hasTIFFName(const char* path)
{
    ZtStr upper(path);
    upper.toUpper();
    return upper.endsWith(ZtStr(".TIF")) || upper.endsWith(ZtStr(".TIFF"));
}

// Whether the buffer libtiff decodes one strip or tile into stays in proportion to the
// image: at most 16 bytes a pixel (8 samples of 16 bits) and 64 MiB more for tiles larger
// than a small image. A header can claim samples or tiles that ask for gigabytes of a file of
// a few bytes; such an image is refused before libtiff allocates.
bool decodeBufferFits(TIFF* tif, int64_t pixels)
{
    const uint64_t unit = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Separate planes are decoded into one buffer of up to four planes.
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? 4 : 1;
    const uint64_t allowed = uint64_t(pixels) * 16 + (uint64_t(64) << 20);
    return unit <= allowed / planes;
}

// Raw pixels converted. Complaints of a read that still delivered pixels must not read as
// its failure: when an error is then newest they are printed and cleared. Callers set the
// older messages aside first, so only the read's own go.
unsigned char* convertRawPixels(int rawWidth, int rawHeight, const uint32_t* raw,
                                const ZgImageLoadOptions& options, int& width, int& height,
                                int& components)
{
    unsigned char* pixels = ZgImageToPixels(ZgPixelsToImage(rawWidth, rawHeight, raw, true),
                                            options, width, height, components);
    if (pixels && ZtLastStatusIsError())
        ZtGlobalStatus().report();
    return pixels;
}

// The image's pixels in raw form (alpha, blue, green, red bytes, bottom row first); false
// with the messages recorded when it cannot be read.
bool readTIFFRaster(const char* path, ZtDArray<unsigned int>& raster, int& width, int& height)
{
    const int fd = openImageFile(path);
    if (fd < 0)
        return false;
    TIFFHandlerScope handlers(printTIFFError, printTIFFWarning);
    // libtiff closes the descriptor with the file, but not when the open fails.
    TIFF* tif = TIFFFdOpen(fd, path, "r");
    if (!tif) {
        ::close(fd);
        recordOpenFailure(path);
        return false;
    }
    uint32_t tiffWidth = 0;
    uint32_t tiffHeight = 0;
    bool sized = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tiffWidth) == 1 &&
                 TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &tiffHeight) == 1;
    int64_t count = int64_t(tiffWidth) * tiffHeight;
    bool read = false;
    if (sized && count > 0 && count <= ZgMaxImagePixels && decodeBufferFits(tif, count)) {
        width = static_cast<int>(tiffWidth);
        height = static_cast<int>(tiffHeight);
        raster.setSize(static_cast<int>(count));
        read = ZgReadTIFFRGBA(tif, width, height, raster.items(), ORIENTATION_BOTLEFT, ZtGlobalStatus());
    }
    TIFFClose(tif);
    if (!read) {
        ZtError("Unable to read tif image.");
        return false;
    }
    // libtiff packs red in the low byte; the raw form wants alpha, blue, green, red in memory.
    for (int i = 0; i < raster.count(); ++i) {
        uint32_t word = raster[i];
        unsigned char* bytes = reinterpret_cast<unsigned char*>(&raster[i]);
        bytes[0] = static_cast<unsigned char>(TIFFGetA(word));
        bytes[1] = static_cast<unsigned char>(TIFFGetB(word));
        bytes[2] = static_cast<unsigned char>(TIFFGetG(word));
        bytes[3] = static_cast<unsigned char>(TIFFGetR(word));
    }
    return true;
}

unsigned char* readTIFF(const char* path, const ZgImageLoadOptions& options, int& width,
                        int& height, int& components)
{
    // libtiff's complaints about an image it still delivered are this read's own to print.
    const ZtOwnMessages own;
    ZtDArray<unsigned int> raster;
    int rasterWidth = 0;
    int rasterHeight = 0;
    if (!readTIFFRaster(path, raster, rasterWidth, rasterHeight))
        return nullptr;
    return convertRawPixels(rasterWidth, rasterHeight, raster.items(), options, width, height,
                            components);
}

// MagickCore's temporary files during one read: a private directory (mode 0700) under
// TMPDIR (else the toolkit's temporary directory), given to MagickCore for the read and
// removed with whatever it holds afterwards; the setting before comes back.
class MagickTemporaryDirectory
{
public:
    MagickTemporaryDirectory() : previous_(nullptr)
    {
        const char* base = std::getenv("TMPDIR");
        if (!base || base[0] != '/')
            base = ZtTempDirectory();
        std::string pattern = std::string(base) + "/rigsmith-image-XXXXXX";
        if (!::mkdtemp(&pattern[0]))
            return;
        ExceptionInfo* exception = AcquireExceptionInfo();
        previous_ = static_cast<char*>(GetImageRegistry(StringRegistryType, "temporary-path", exception));
        if (SetImageRegistry(StringRegistryType, "temporary-path", pattern.c_str(), exception) != MagickFalse) {
            path_ = pattern;
        } else {
            ZtRemoveDirectory(pattern.c_str());
            if (previous_)
                previous_ = DestroyString(previous_);
        }
        DestroyExceptionInfo(exception);
    }
    ~MagickTemporaryDirectory()
    {
        if (path_.empty())
            return;
        if (previous_) {
            ExceptionInfo* exception = AcquireExceptionInfo();
            SetImageRegistry(StringRegistryType, "temporary-path", previous_, exception);
            DestroyExceptionInfo(exception);
            previous_ = DestroyString(previous_);
        } else {
            DeleteImageRegistry("temporary-path");
        }
        ZtRemoveDirectory(path_.c_str());
    }
    MagickTemporaryDirectory(const MagickTemporaryDirectory&) = delete;
    MagickTemporaryDirectory& operator=(const MagickTemporaryDirectory&) = delete;

    bool made() const { return !path_.empty(); }

private:
    std::string path_;
    char* previous_;
};

// The file is read here and handed to ImageMagick as bytes with the coder its leading bytes
// choose, so that ImageMagick never opens a path, never guesses a format and never sees the
// name's syntax (a leading '|' runs a command, '@' reads a list, "format:" picks a coder).
unsigned char* readWithMagick(const char* path, const ZgImageLoadOptions& options, int& width,
                              int& height, int& components)
{
    const int fd = openImageFile(path);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
    const char* coder = nullptr;
    if (readImageBytes(fd, bytes, size))
        coder = ZgImageFileCoder(bytes.get(), size);
    if (!coder || !startMagick()) {
        recordOpenFailure(path);
        return nullptr;
    }
    Image* image = nullptr;
    {
        MagickTemporaryDirectory temporary;
        if (temporary.made()) {
            ImageInfo* info = AcquireImageInfo();
            CopyMagickString(info->magick, coder, MaxTextExtent);
            ExceptionInfo* exception = AcquireExceptionInfo();
            image = BlobToImage(info, bytes.get(), size, exception);
            DestroyExceptionInfo(exception);
            DestroyImageInfo(info);
        }
    }
    if (!image) {
        recordOpenFailure(path);
        return nullptr;
    }
    // Only the first frame of a multi-frame file is used.
    if (image->next)
        DestroyImageList(SplitImageList(image));
    return ZgImageToPixels(image, options, width, height, components);
}

unsigned char* refuseImage(Image* image)
{
    ZtError("Unable to read values from image file.");
    if (image)
        DestroyImage(image);
    return nullptr;
}

bool withinPixelLimit(size_t columns, size_t rows)
{
    return columns > 0 && rows > 0 && columns <= size_t(ZgMaxImagePixels) &&
           rows <= size_t(ZgMaxImagePixels) && int64_t(columns) * int64_t(rows) <= ZgMaxImagePixels;
}

unsigned char* newPixels(size_t bytes)
{
    unsigned char* pixels = new (std::nothrow) unsigned char[bytes];
    if (!pixels)
        ZtOutOfMemory(bytes);
    return pixels;
}

}  // namespace

const char* ZgImageFileCoder(const unsigned char* bytes, size_t size)
{
    struct Signature
    {
        const char* coder;
        const char* bytes;
        size_t length;
    };
    static const Signature signatures[] = {
        {"PNG", "\x89PNG\r\n\x1a\n", 8}, {"JPEG", "\xff\xd8\xff", 3}, {"GIF", "GIF87a", 6},
        {"GIF", "GIF89a", 6},           {"BMP", "BM", 2},             {"SGI", "\x01\xda", 2},
        {"TIFF", "II*\0", 4},           {"TIFF", "MM\0*", 4},         {"TIFF", "II+\0", 4},
        {"TIFF", "MM\0+", 4},
    };
    if (!bytes)
        return nullptr;
    for (const Signature& s : signatures)
        if (startsWith(bytes, size, s.bytes, s.length))
            return s.coder;
    // Netpbm: P1 to P6, P7 (arbitrary maps) and PF, Pf (floating point).
    if (size >= 2 && bytes[0] == 'P' &&
        ((bytes[1] >= '1' && bytes[1] <= '7') || bytes[1] == 'F' || bytes[1] == 'f'))
        return "PNM";
    if (isTargaHeader(bytes, size))
        return "TGA";
    return nullptr;
}

unsigned char* ZgReadImagePixels(const char* path, int& width, int& height, int& components,
                                 const ZgImageLoadOptions& options)
{
    if (!path)
        path = "";
    bool served = false;
    unsigned char* pixels = nullptr;
    {
        // What a conversion of the plug-in's pixels prints and clears is this read's own.
        const ZtOwnMessages own;
        ZtDArray<unsigned int> buffer;
        int rawWidth = 0;
        int rawHeight = 0;
        uint32_t* raw = ZgImageReaderPluginManager::instance().readImage(
            ZtStr(path), rawWidth, rawHeight, allocateRawPixels, &buffer, ZtGlobalStatus());
        if (raw) {
            served = true;
            pixels = convertRawPixels(rawWidth, rawHeight, raw, options, width, height, components);
        }
    }
    if (served)
        return pixels;
    // A claiming plug-in that failed ends the read, and so does an error already newest.
    if (ZtLastStatusIsError())
        return nullptr;
    if (hasTIFFName(path))
        return readTIFF(path, options, width, height, components);
    return readWithMagick(path, options, width, height, components);
}

unsigned char* ZgLoadImagePixels(const char* path, int& width, int& height, int& components,
                                 bool topDown)
{
    ZgImageLoadOptions options;
    options.topDown = topDown;
    return ZgReadImagePixels(path, width, height, components, options);
}

unsigned char* ZgLoadImagePixelsWithAlpha(const char* path, int& width, int& height,
                                          int& components, bool topDown)
{
    ZgImageLoadOptions options;
    options.topDown = topDown;
    options.withAlpha = true;
    return ZgReadImagePixels(path, width, height, components, options);
}

unsigned char* ZgLoadGrayImagePixels(const char* path, int& width, int& height, int& components,
                                     bool topDown, int resizeWidth, int resizeHeight)
{
    ZgImageLoadOptions options;
    options.topDown = topDown;
    options.grayscale = true;
    options.width = resizeWidth;
    options.height = resizeHeight;
    return ZgReadImagePixels(path, width, height, components, options);
}

unsigned char* ZgImageToPixels(Image* image, const ZgImageLoadOptions& options, int& width,
                               int& height, int& components)
{
    if (!image)
        return refuseImage(nullptr);
    if (image->colorspace == sRGBColorspace)
        SetImageColorspace(image, RGBColorspace);
    if (options.grayscale)
        TransformImageColorspace(image, GRAYColorspace);

    size_t targetColumns = options.width > 0 ? size_t(options.width) : image->columns;
    size_t targetRows = options.height > 0 ? size_t(options.height) : image->rows;
    if ((options.width > 0 || options.height > 0) &&
        (targetColumns != image->columns || targetRows != image->rows)) {
        if (!withinPixelLimit(targetColumns, targetRows))
            return refuseImage(image);
        ExceptionInfo* exception = AcquireExceptionInfo();
        Image* resized = InterpolativeResizeImage(image, targetColumns, targetRows,
                                                  MeshInterpolatePixel, exception);
        DestroyExceptionInfo(exception);
        DestroyImage(image);
        image = resized;
        if (!image)
            return refuseImage(nullptr);
    }
    if (!withinPixelLimit(image->columns, image->rows))
        return refuseImage(image);

    width = static_cast<int>(image->columns);
    height = static_cast<int>(image->rows);
    ExceptionInfo* exception = AcquireExceptionInfo();
    bool gray = IsGrayImage(image, exception) != MagickFalse;
    DestroyExceptionInfo(exception);
    bool alpha = image->matte != MagickFalse || options.withAlpha;
    components = alpha ? (gray ? 2 : 4) : (gray ? 1 : 3);

    const int count = width * height;
    ZtDArray<short> red, green, blue, opacity;
    red.setSize(count);
    if (components >= 3) {
        green.setSize(count);
        blue.setSize(count);
    }
    if (alpha)
        opacity.setSize(count);
    if (!ZgImageChannels(image, red.items(), green.items(), blue.items(), opacity.items()))
        return refuseImage(image);

    const size_t used = size_t(width) * size_t(components);
    const size_t rowBytes = (used + 3) & ~size_t(3);
    unsigned char* pixels = newPixels(rowBytes * size_t(height));
    for (int k = 0; k < height; ++k) {
        const int row = options.topDown ? k : height - 1 - k;
        unsigned char* out = pixels + size_t(k) * rowBytes;
        const size_t first = size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const size_t i = first + size_t(x);
            *out++ = static_cast<unsigned char>(red[i]);
            if (components >= 3) {
                *out++ = static_cast<unsigned char>(green[i]);
                *out++ = static_cast<unsigned char>(blue[i]);
            }
            if (alpha)
                *out++ = static_cast<unsigned char>(opacity[i]);
        }
        std::memset(out, 0, rowBytes - used);
    }
    DestroyImage(image);
    return pixels;
}

unsigned char* ZgRawPixelsToPixels(int rawWidth, int rawHeight, const uint32_t* raw,
                                   const ZgImageLoadOptions& options, int& width, int& height,
                                   int& components)
{
    const ZtOwnMessages own;
    return convertRawPixels(rawWidth, rawHeight, raw, options, width, height, components);
}

Image* ZgPixelsToImage(int width, int height, const uint32_t* raw, bool flip)
{
    if (!raw || width <= 0 || height <= 0 || !withinPixelLimit(size_t(width), size_t(height)))
        return nullptr;
    startMagick();
    // ImageMagick asserts instead of failing when its own size limits refuse the image.
    if (MagickSizeType(width) > GetMagickResourceLimit(WidthResource) ||
        MagickSizeType(height) > GetMagickResourceLimit(HeightResource) ||
        MagickSizeType(width) * MagickSizeType(height) > GetMagickResourceLimit(AreaResource))
        return nullptr;
    ZtDArray<unsigned int> flipped;
    const void* source = raw;
    if (flip) {
        flipped.resizeStorage(width * height);
        for (int row = 0; row < height; ++row)
            std::memcpy(flipped.items() + size_t(height - 1 - row) * size_t(width),
                        raw + size_t(row) * size_t(width), sizeof(uint32_t) * size_t(width));
        source = flipped.items();
    }
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ConstituteImage(size_t(width), size_t(height), "ABGR", CharPixel, source, exception);
    DestroyExceptionInfo(exception);
    return image;
}

namespace {

// Calls take(index, pixel) for every pixel, top row first; false without pixels.
template <class Take>
bool walkPixels(const Image* image, Take take)
{
    if (!image || !withinPixelLimit(image->columns, image->rows))
        return false;
    ExceptionInfo* exception = AcquireExceptionInfo();
    const PixelPacket* pixels = GetVirtualPixels(image, 0, 0, image->columns, image->rows, exception);
    DestroyExceptionInfo(exception);
    if (!pixels)
        return false;
    const size_t count = image->columns * image->rows;
    for (size_t i = 0; i < count; ++i)
        take(i, pixels[i]);
    return true;
}

static_assert(MAGICKCORE_QUANTUM_DEPTH == 16, "samples are 16-bit");

inline unsigned sample(Quantum q)
{
    return static_cast<unsigned>(q);
}

}  // namespace

bool ZgImageChannels(const Image* image, short* red, short* green, short* blue, short* alpha)
{
    if (!red)
        return false;
    return walkPixels(image, [&](size_t i, const PixelPacket& p) {
        red[i] = static_cast<short>(sample(p.red) >> 8);
        if (green)
            green[i] = static_cast<short>(sample(p.green) >> 8);
        if (blue)
            blue[i] = static_cast<short>(sample(p.blue) >> 8);
        if (alpha)
            alpha[i] = static_cast<short>(255 - (sample(p.opacity) >> 8));
    });
}

bool ZgImageFloatChannels(const Image* image, float* red, float* green, float* blue, float* alpha)
{
    if (!red)
        return false;
    return walkPixels(image, [&](size_t i, const PixelPacket& p) {
        red[i] = sample(p.red) / 65535.0f;
        if (green)
            green[i] = sample(p.green) / 65535.0f;
        if (blue)
            blue[i] = sample(p.blue) / 65535.0f;
        if (alpha)
            alpha[i] = 1.0f - sample(p.opacity) / 65535.0f;
    });
}

bool ZgReadTIFFRGBA(TIFF* tif, int width, int height, uint32_t* raster, int orientation,
                    ZtStatusChain& chain)
{
    if (!tif || !raster || width <= 0 || height <= 0)
        return false;
    // Unassociated alpha read as associated: libtiff then keeps the stored colours.
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) == 1 && extraTypes) {
        for (uint16_t i = 0; i < extraCount; ++i)
            if (extraTypes[i] == EXTRASAMPLE_UNASSALPHA)
                extraTypes[i] = EXTRASAMPLE_ASSOCALPHA;
    }
    ZtStatusChain* outer = tiffChain;
    tiffChain = &chain;
    int result;
    {
        TIFFHandlerScope handlers(ZgTIFFErrorHandler, printTIFFWarning);
        result = TIFFReadRGBAImageOriented(tif, uint32_t(width), uint32_t(height), raster,
                                           orientation, 1);
    }
    tiffChain = outer;
    return result != 0;
}

void ZgTIFFErrorHandler(const char* module, const char* format, va_list arguments)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format ? format : "", arguments);
    ZtStatusChain& chain = tiffChain ? *tiffChain : ZtGlobalStatus();
    chain.error("%s: %s", module ? module : "", text);
}

void ZgFreePixels(unsigned char* pixels)
{
    delete[] pixels;
}
