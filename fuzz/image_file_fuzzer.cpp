// Fuzz target of the image-file reader: the input's first byte chooses the road and the
// options, the rest becomes a file that ZgReadImagePixels reads.
//
//   bit 0: 0 the libtiff road (a ".tif" name), 1 the ImageMagick road (a name without a
//          TIFF ending); bit 1 topDown, bit 2 withAlpha, bit 3 grayscale, bit 4 a resize
//          to 7 x 5.
//
// The checks: pixels come with sizes above 0, 1 to 4 components, zero padding and no error
// newest; no pixels come with an error newest; content that no allowed coder claims is
// refused with the open failure alone.
//
// Kept to the reader's own code: the ImageMagick road gets netpbm files (P1 to P7) and
// content no allowed coder claims; the other raster formats are skipped, so the fuzzer
// spends its time in this reader's choice and conversion and not in ImageMagick's coders.
// ImageMagick runs one thread with small resource limits, and TIFFs whose header claims
// more than 2^20 pixels are skipped (the reader's own limit is tested by the unit tests).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <tiffio.h>

#include "ZgImagePixels.h"
#include "ZtStatus.h"
#include "ZtStr.h"
#include "ZtSystemEnv.h"
#include "fuzz_support.h"

namespace {

std::string directory;

void removeScratch()
{
    unlink((directory + "/input.pnm").c_str());
    unlink((directory + "/input.tif").c_str());
    rmdir(directory.c_str());
}

std::string& scratchDirectory()
{
    if (directory.empty()) {
        directory = fuzzScratchDirectory("image_file_fuzzer");
        atexit(removeScratch);
        // No plug-ins: the directory does not exist.
        ZtSetPluginDirectory(ZtStr((directory + "/no-plugins").c_str()));
        setenv("MAGICK_THREAD_LIMIT", "1", 1);
        setenv("MAGICK_WIDTH_LIMIT", "4096", 1);
        setenv("MAGICK_HEIGHT_LIMIT", "4096", 1);
        setenv("MAGICK_AREA_LIMIT", "4MP", 1);
        setenv("MAGICK_DISK_LIMIT", "0", 1);
    }
    return directory;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && ok;
}

// The pixel count the TIFF's first directory claims; 0 when it does not open.
uint64_t claimedTIFFPixels(const std::string& path)
{
    TIFFErrorHandler error = TIFFSetErrorHandler(nullptr);
    TIFFErrorHandler warning = TIFFSetWarningHandler(nullptr);
    uint64_t pixels = 0;
    if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
        uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        pixels = uint64_t(width) * height;
        TIFFClose(tif);
    }
    TIFFSetErrorHandler(error);
    TIFFSetWarningHandler(warning);
    return pixels;
}

void checkPixels(const unsigned char* pixels, int width, int height, int components)
{
    fuzzCheck(width > 0 && height > 0, "pixels without sizes");
    fuzzCheck(components >= 1 && components <= 4, "a component count outside 1 to 4");
    const size_t used = size_t(width) * size_t(components);
    const size_t row = (used + 3) / 4 * 4;
    for (int k = 0; k < height; ++k)
        for (size_t i = used; i < row; ++i)
            fuzzCheck(pixels[size_t(k) * row + i] == 0, "a padding byte that is not 0");
    fuzzCheck(!ZtLastStatusIsError(), "pixels with an error newest");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzStatusScope scope;
    const uint8_t mode = data[0];
    const bool magick = mode & 1;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    const char* coder = magick ? ZgImageFileCoder(body, bodySize) : nullptr;
    const bool netpbm = bodySize >= 2 && body[0] == 'P' && body[1] >= '1' && body[1] <= '7';
    if (coder && !netpbm)
        return 0;

    const std::string path = scratchDirectory() + (magick ? "/input.pnm" : "/input.tif");
    if (!writeFile(path, body, bodySize))
        fuzzFail("the input could not be written", path, "");
    if (!magick && claimedTIFFPixels(path) > (uint64_t(1) << 20))
        return 0;

    ZgImageLoadOptions options;
    options.topDown = mode & 2;
    options.withAlpha = mode & 4;
    options.grayscale = mode & 8;
    if (mode & 16) {
        options.width = 7;
        options.height = 5;
    }
    int width = 0, height = 0, components = 0;
    unsigned char* pixels = ZgReadImagePixels(path.c_str(), width, height, components, options);
    const bool delivered = pixels != nullptr;
    if (pixels) {
        checkPixels(pixels, width, height, components);
        if (mode & 16)
            fuzzCheck(width == 7 && height == 5, "the resize was not made");
        if (options.withAlpha)
            fuzzCheck(components == 2 || components == 4, "withAlpha without alpha");
        ZgFreePixels(pixels);
    } else {
        fuzzCheck(ZtLastStatusIsError(), "no pixels and no error");
    }
    if (magick && !coder) {
        fuzzCheck(!delivered, "pixels of content no allowed coder claims");
        const ZtStatus* newest = ZtGlobalStatus().latest();
        fuzzCheck(newest && !newest->hasOlder() &&
                      newest->message() == ZtStr(("Unable to open \"" + path + "\".").c_str()),
                  "unclaimed content without the open failure alone");
    }
    return 0;
}
