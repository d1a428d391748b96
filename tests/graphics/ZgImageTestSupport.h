// Helpers of the image-reader tests: image files written on the spot (netpbm files by hand,
// TIFFs with libtiff or byte by byte, PNGs with ImageMagick), the messages of a chain, and an
// allocation watch (scratch directories and files: TestSupport.h).
#ifndef ZGIMAGETESTSUPPORT_H
#define ZGIMAGETESTSUPPORT_H

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <magick/MagickCore.h>
#include <tiffio.h>

#include "TestSupport.h"
#include "ZgImagePixels.h"
#include "ZtArray.h"
#include "ZtStatus.h"

namespace zgtest {

// The shared scratch directory and file writer under the names the animation-graphics
// tests use.
using ::ScratchDir;

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    writeFile(path, bytes);
}

inline std::string bytesOf(const std::vector<int>& values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Netpbm: P5 gray, P6 colour (maxval 255 or 65535, samples big-endian), P7 with a tuple type.
inline std::string netpbm(const char* magic, int width, int height, int maxval,
                          const std::vector<int>& samples)
{
    std::ostringstream out;
    out << magic << "\n" << width << " " << height << "\n" << maxval << "\n";
    std::string bytes = out.str();
    for (int s : samples) {
        if (maxval > 255)
            bytes.push_back(static_cast<char>(s >> 8));
        bytes.push_back(static_cast<char>(s & 0xFF));
    }
    return bytes;
}

inline std::string pam(int width, int height, int depth, const char* tupleType,
                       const std::vector<int>& samples)
{
    std::ostringstream out;
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << depth
        << "\nMAXVAL 255\nTUPLTYPE " << tupleType << "\nENDHDR\n";
    return out.str() + bytesOf(samples);
}

// An 8-bit TIFF written by libtiff: samples per pixel 1 (gray), 3 (RGB) or 4 (RGB plus one
// extra sample of the given type), rows top first.
inline bool writeTIFF(const std::string& path, int width, int height, int samplesPerPixel,
                      uint16_t extraSampleType, const std::vector<int>& samples)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    if (samplesPerPixel == 4) {
        uint16_t types[1] = {extraSampleType};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, types);
    }
    std::string bytes = bytesOf(samples);
    bool ok = TIFFWriteEncodedStrip(tif, 0, &bytes[0], tmsize_t(bytes.size())) >= 0;
    TIFFClose(tif);
    return ok;
}

// A little-endian TIFF of one 8-bit gray strip, built byte by byte so that its header can
// claim what libtiff would never write: the sizes, and where the strip lies.
inline std::string craftedGrayTIFF(uint32_t width, uint32_t height, uint32_t stripOffset,
                                   uint32_t stripBytes, const std::string& data)
{
    std::string out("II*\0\x08\0\0\0", 8);
    auto put16 = [&](uint32_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char((v >> 8) & 0xFF));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    struct Entry { uint16_t tag, type; uint32_t value; };
    const Entry entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
        {273, 4, stripOffset}, {277, 3, 1}, {278, 4, height}, {279, 4, stripBytes},
    };
    put16(sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        if (e.type == 3) {
            put16(e.value);
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0);
    return out + data;
}

// Where the crafted TIFF's data starts (header and its nine entries).
constexpr uint32_t CraftedTIFFDataOffset = 8 + 2 + 9 * 12 + 4;

inline void startMagick()
{
    MagickCoreGenesis(nullptr, MagickFalse);
}

// An image file written by ImageMagick from 8-bit samples in the given map ("RGB", "I",
// "RGBA", ...); the format follows the name's extension unless magick is given.
inline bool writeMagickImage(const std::string& path, int width, int height, const char* map,
                             const std::vector<int>& samples, const char* magick = nullptr)
{
    startMagick();
    std::string bytes = bytesOf(samples);
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ConstituteImage(size_t(width), size_t(height), map, CharPixel, bytes.data(), exception);
    bool ok = false;
    if (image) {
        ImageInfo* info = AcquireImageInfo();
        std::string name = magick ? std::string(magick) + ":" + path : path;
        CopyMagickString(info->filename, name.c_str(), MaxTextExtent);
        CopyMagickString(image->filename, name.c_str(), MaxTextExtent);
        ok = WriteImage(info, image) != MagickFalse;
        DestroyImageInfo(info);
        DestroyImage(image);
    }
    DestroyExceptionInfo(exception);
    return ok;
}

// ImageMagick's own reading of a file: its 8-bit export in the map, top row first.
inline std::string magickExport(const std::string& path, const char* map, int& width, int& height)
{
    startMagick();
    ImageInfo* info = AcquireImageInfo();
    CopyMagickString(info->filename, path.c_str(), MaxTextExtent);
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ReadImage(info, exception);
    std::string out;
    if (image) {
        width = int(image->columns);
        height = int(image->rows);
        out.resize(size_t(width) * size_t(height) * std::string(map).size());
        if (!ExportImagePixels(image, 0, 0, image->columns, image->rows, map, CharPixel, &out[0], exception))
            out.clear();
        DestroyImageList(image);
    }
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    return out;
}

// A pixel array with its sizes, freed with ZgFreePixels.
struct Pixels
{
    std::unique_ptr<unsigned char[], void (*)(unsigned char*)> data{nullptr, ZgFreePixels};
    int width = -1;
    int height = -1;
    int components = -1;

    static int rowBytes(int width, int components) { return (width * components + 3) / 4 * 4; }
    std::string bytes() const
    {
        if (!data)
            return std::string();
        return std::string(reinterpret_cast<const char*>(data.get()),
                           size_t(rowBytes(width, components)) * size_t(height));
    }
};

inline Pixels readPixels(const std::string& path, const ZgImageLoadOptions& options = ZgImageLoadOptions())
{
    Pixels p;
    p.data.reset(ZgReadImagePixels(path.c_str(), p.width, p.height, p.components, options));
    return p;
}

// One message of a chain: its text and whether it is an error.
struct Message
{
    std::string text;
    bool error;
    bool operator==(const Message& o) const { return text == o.text && error == o.error; }
};

inline std::ostream& operator<<(std::ostream& out, const Message& m)
{
    return out << (m.error ? "error \"" : "warning \"") << m.text << "\"";
}

// The chain's messages, newest first.
inline std::vector<Message> messages(const ZtStatusChain& chain = ZtGlobalStatus())
{
    std::vector<Message> out;
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        out.push_back({s->message().isNull() ? "(null)" : s->message().chars(), s->isError()});
    return out;
}

inline std::string newestText(const ZtStatusChain& chain = ZtGlobalStatus())
{
    return chain.latest() ? chain.latest()->message().chars() : "(empty)";
}

inline std::string openMessage(const std::string& path)
{
    return "Unable to open \"" + path + "\".";
}

// While alive, every array allocation goes through a reallocator that notes the largest
// request.
class AllocationWatch
{
public:
    AllocationWatch() { previous_ = ZtSetArrayReallocator(&watch); largest() = 0; }
    ~AllocationWatch() { ZtSetArrayReallocator(previous_); }
    static std::size_t& largest()
    {
        static std::size_t bytes = 0;
        return bytes;
    }

private:
    static void* watch(void* block, std::size_t bytes)
    {
        if (bytes > largest())
            largest() = bytes;
        return std::realloc(block, bytes);
    }
    ZtArrayReallocator previous_;
};

}  // namespace zgtest

#endif
