/*
 * Checks how image files and raw words become rows of 8-bit samples, and what is recorded when
 * they do not. Most tests write a small file into a scratch folder, read it through the reader and
 * compare size, component count, bytes and the whole message list. Rows are padded with zeros to a
 * multiple of four bytes and come bottom row first unless topDown is set. Names ending in .tif or
 * .tiff go to libtiff and the rest to ImageMagick, with the content choosing the coder. Messages
 * and plug-ins are global, so the fixture resets them around each test and loops clear the
 * messages before each read.
 */
#include "ZgImagePixels.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ZgImageReaderPlugin.h"
#include "ZgImageTestSupport.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

using namespace zgtest;

namespace {

// No plug-ins: every file goes to libtiff or ImageMagick.
class ImagePixelsTest : public testing::Test
{
protected:
    // The plug-in folder named here is not created, and unloading drops plug-ins loaded before, so
    // the built-in roads are what is tested.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        ZtSetPluginDirectory(ZtStr(dir.at("no-plugins").c_str()));
        ZgImageReaderPluginManager::instance().unloadAll();
        ZtGlobalStatus().clear();
    }
    void TearDown() override
    {
        ZtGlobalStatus().clear();
        ZgImageReaderPluginManager::instance().unloadAll();
    }

    // Replaces a file of the same name, so loops can reuse one name for one case after the other.
    std::string file(const std::string& name, const std::string& bytes)
    {
        std::string path = dir.at(name);
        writeFile(path, bytes);
        return path;
    }

    ScratchDir dir;
};

// Leaves the other options at their defaults, so a case shows only the option it is about.
ZgImageLoadOptions topDown()
{
    ZgImageLoadOptions o;
    o.topDown = true;
    return o;
}

ZgImageLoadOptions withAlpha()
{
    ZgImageLoadOptions o;
    o.withAlpha = true;
    return o;
}

// 3 x 2 RGB, top row first: (1,2,3) (4,5,6) (7,8,9) / (10,11,12) (13,14,15) (16,17,18).
const std::vector<int> rgb3x2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// One read and its whole result; options is what varies besides the file.
struct PixelCase
{
    const char* name;
    // The extension matters as well as the bytes, since it decides between libtiff and
    // ImageMagick.
    const char* file;
    std::string bytes;
    ZgImageLoadOptions options;
    int width, height, components;
    // Includes the zero bytes that pad each row; written as ints for legibility and turned into
    // bytes by bytesOf.
    std::vector<int> expected;
};

// A row takes width times components bytes, rounded up to a multiple of 4: 3 RGB pixels take 9 and
// become 12, 5 gray ones become 8, and 3 RGBA pixels take 12 and need no padding. The last row of
// the file comes first unless topDown is set.
TEST_F(ImagePixelsTest, FilesBecomePaddedRowsBottomFirst)
{
    const PixelCase cases[] = {
        {"RGB rows of 9 bytes padded to 12, bottom row first", "rgb.ppm",
         netpbm("P6", 3, 2, 255, rgb3x2), ZgImageLoadOptions(), 3, 2, 3,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}},
        {"topDown keeps the file's row order", "rgb.ppm", netpbm("P6", 3, 2, 255, rgb3x2),
         topDown(), 3, 2, 3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}},
        {"luminance: one row of 5 values and 3 zero bytes", "gray.pgm",
         netpbm("P5", 5, 1, 255, {10, 20, 30, 40, 50}), ZgImageLoadOptions(), 5, 1, 1,
         {10, 20, 30, 40, 50, 0, 0, 0}},
        {"a 16-bit sample gives its high byte", "deep.pgm", netpbm("P5", 1, 1, 65535, {0x12FF}),
         ZgImageLoadOptions(), 1, 1, 1, {0x12, 0, 0, 0}},
        {"gray with alpha gives 2 components", "ga.pam",
         pam(3, 1, 2, "GRAYSCALE_ALPHA", {100, 50, 200, 255, 0, 7}), ZgImageLoadOptions(), 3, 1, 2,
         {100, 50, 200, 255, 0, 7, 0, 0}},
        {"RGB with withAlpha gives 4 components, alpha 255", "rgb.ppm",
         netpbm("P6", 3, 2, 255, rgb3x2), withAlpha(), 3, 2, 4,
         {10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}},
        {"RGBA keeps its alpha", "rgba.pam", pam(1, 2, 4, "RGB_ALPHA", {1, 2, 3, 4, 5, 6, 7, 8}),
         ZgImageLoadOptions(), 1, 2, 4, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"gray with withAlpha gives 2 components", "gray.pgm", netpbm("P5", 2, 1, 255, {9, 8}),
         withAlpha(), 2, 1, 2, {9, 255, 8, 255}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZtGlobalStatus().clear();
        Pixels p = readPixels(file(c.file, c.bytes), c.options);
        ASSERT_TRUE(p.data) << newestText();
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.components, c.components);
        EXPECT_EQ(p.bytes(), bytesOf(c.expected));
        // A read that succeeds has to leave no message, not even a warning.
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    }
}

// A width or height of zero or less keeps that side of the image: 20 x 0 on the 100 x 50 file
// gives 20 x 50, and -5 x 10 gives 100 x 10. Grayscale keeps the alpha, hence two components.
TEST_F(ImagePixelsTest, GrayscaleAndResize)
{
    std::vector<int> rgba;
    // The multipliers give neighbouring pixels different colours, and the alpha alternates between
    // 100 and 255 so that the file cannot pass for an opaque one.
    for (int i = 0; i < 100 * 50; ++i) {
        rgba.push_back(i % 256);
        rgba.push_back((i * 7) % 256);
        rgba.push_back((i * 13) % 256);
        rgba.push_back(i % 2 ? 255 : 100);
    }
    std::string rgbaFile = file("big.pam", pam(100, 50, 4, "RGB_ALPHA", rgba));

    struct Case { const char* name; bool grayscale; int width, height; int wantW, wantH, wantComponents; };
    const Case cases[] = {
        {"grayscale and a 64 x 64 resize", true, 64, 64, 64, 64, 2},
        {"resize of the width only", false, 20, 0, 20, 50, 4},
        {"resize of the height only, negative width kept", false, -5, 10, 100, 10, 4},
        {"the image's own size: no resize", false, 100, 50, 100, 50, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels p;
        // The grayscale road takes the size as arguments and the general one as options; the
        // lambda is called on the spot so that both fit one expression.
        p.data.reset(c.grayscale
                         ? ZgLoadGrayImagePixels(rgbaFile.c_str(), p.width, p.height, p.components,
                                                 false, c.width, c.height)
                         : [&] {
                               ZgImageLoadOptions o;
                               o.width = c.width;
                               o.height = c.height;
                               return ZgReadImagePixels(rgbaFile.c_str(), p.width, p.height,
                                                        p.components, o);
                           }());
        ASSERT_TRUE(p.data) << newestText();
        EXPECT_EQ(p.width, c.wantW);
        EXPECT_EQ(p.height, c.wantH);
        EXPECT_EQ(p.components, c.wantComponents);
    }

    // Without a resize the samples are untouched: the first file pixel is the last row's.
    Pixels same = readPixels(rgbaFile, topDown());
    ASSERT_TRUE(same.data);
    // Pixel 0 is 0, 0, 0 with alpha 100 and pixel 1 is 1, 7, 13 with alpha 255, just as the loop
    // above made them.
    EXPECT_EQ(same.bytes().substr(0, 8), bytesOf({0, 0, 0, 100, 1, 7, 13, 255}));
}

// Each shorthand differs from ZgReadImagePixels only in the options it sets: the last argument of
// the first two is topDown, and the two zeros of the gray one ask for no resize.
TEST_F(ImagePixelsTest, ShorthandsSetTheirOptions)
{
    std::string path = file("rgb.ppm", netpbm("P6", 3, 2, 255, rgb3x2));
    Pixels plain, alpha, gray;
    plain.data.reset(ZgLoadImagePixels(path.c_str(), plain.width, plain.height, plain.components, true));
    alpha.data.reset(ZgLoadImagePixelsWithAlpha(path.c_str(), alpha.width, alpha.height,
                                                alpha.components, false));
    gray.data.reset(ZgLoadGrayImagePixels(path.c_str(), gray.width, gray.height, gray.components,
                                          false, 0, 0));
    // Required before the comparisons, which read from all three buffers.
    ASSERT_TRUE(plain.data && alpha.data && gray.data);
    EXPECT_EQ(plain.components, 3);
    EXPECT_EQ(plain.bytes().substr(0, 3), bytesOf({1, 2, 3}));   // top row first
    EXPECT_EQ(alpha.components, 4);
    EXPECT_EQ(alpha.bytes().substr(0, 4), bytesOf({10, 11, 12, 255}));
    EXPECT_EQ(gray.components, 1);
    EXPECT_EQ(gray.width, 3);
    EXPECT_EQ(gray.height, 2);
}

// Each fixture is read under its own name, under a .gif name and under none, and has to give the
// same pixels three times.
TEST_F(ImagePixelsTest, EveryAllowedRasterFormatKeepsItsPixels)
{
    // 3 x 2 fixtures; the arrays are what this reader gave for them while ImageMagick still
    // chose its coders itself (the JPEGs' are their lossy decoding).
    const std::vector<int> rgb = {250, 250, 0, 0, 128, 255, 90, 90, 90, 0, 0, 0,
                                  200, 10, 20, 30, 220, 40, 50, 60, 240, 0, 0, 0};
    const std::vector<int> rgba = {250, 250, 0, 64, 0, 128, 255, 255, 90, 90, 90, 200,
                                   200, 10, 20, 255, 30, 220, 40, 128, 50, 60, 240, 0};
    struct Case { const char* file; int components; std::vector<int> expected; };
    const Case cases[] = {
        {"rgb.png", 3, rgb},
        {"rgba.png", 4, rgba},
        {"rgb.jpeg", 3, {255, 251, 6, 0, 127, 254, 102, 90, 94, 0, 0, 0,
                         200, 9, 17, 30, 219, 37, 47, 63, 236, 0, 0, 0}},
        {"gray.jpg", 1, {124, 197, 254, 0, 0, 43, 79, 0}},
        {"rgb.gif", 3, rgb},
        {"rgb.bmp", 3, rgb},
        {"rgba.bmp", 4, rgba},
        {"gray.pgm", 1, {120, 200, 255, 0, 0, 40, 80, 0}},
        {"rgb.tga", 3, rgb},
        {"rgba.tga", 4, rgba},
        {"rgb.sgi", 3, rgb},
        {"rgba-tiff.img", 4, rgba},   // a TIFF whose name does not send it to libtiff
    };
    // Each case is a fresh file content under the two reused names, so a result left over from the
    // case before would show as wrong pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = fixture((std::string("images/") + c.file).c_str());
        // The content chooses the coder, whatever the name says.
        for (const std::string& path : {source, file("renamed.gif", readFile(source)),
                                        file("no-extension", readFile(source))}) {
            SCOPED_TRACE(path);
            ZtGlobalStatus().clear();
            Pixels p = readPixels(path);
            ASSERT_TRUE(p.data) << newestText();
            EXPECT_EQ(p.width, 3);
            EXPECT_EQ(p.height, 2);
            EXPECT_EQ(p.components, c.components);
            EXPECT_EQ(p.bytes(), bytesOf(c.expected));
            EXPECT_FALSE(ZtGlobalStatus().hasMessages());
        }
    }
}

// The function sees bytes only and no name. A null result means that no allowed coder fits, which
// is how drawings, scripts and documents are kept from ImageMagick.
TEST(ImageFileCoder, LeadingBytesChooseTheCoder)
{
    // A TARGA header: id length 0, colour map type, image type, map spec, origin, 3 x 2, depth.
    auto targa = [](int mapType, int imageType, int depth) {
        // Eighteen zero bytes are a whole header; the fields not set below stay 0. Width and
        // height are 16 bits with the low byte first, so setting one byte of each is enough for 3
        // x 2.
        std::string h(18, '\0');
        h[1] = char(mapType);
        h[2] = char(imageType);
        h[12] = 3;
        h[14] = 2;
        h[16] = char(depth);
        return h;
    };
    struct Case { std::string bytes; const char* coder; };
    // The TIFF signatures hold a zero byte and need an explicit length, or the string would end
    // there. The header cut to 17 bytes is one short of what a TARGA file must have.
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n", "PNG"},
        {"\x89PNG\r\n\x1a", nullptr},   // cut short
        {"\xff\xd8\xff\xe0", "JPEG"},
        {"GIF87a", "GIF"},
        {"GIF89a", "GIF"},
        {"BM", "BMP"},
        {std::string("II*\0", 4), "TIFF"},
        {std::string("MM\0*", 4), "TIFF"},
        {"\x01\xda", "SGI"},
        {"P1", "PNM"},
        {"P7", "PNM"},
        {"P8", nullptr},
        {targa(0, 2, 24), "TGA"},
        {targa(1, 1, 8), "TGA"},
        {targa(0, 1, 8), nullptr},     // colour mapped without a colour map
        {targa(0, 2, 7), nullptr},     // no such depth
        {targa(0, 4, 24), nullptr},    // no such image type
        {targa(0, 2, 24).substr(0, 17), nullptr},
        {"<?xml version=\"1.0\"?><svg/>", nullptr},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", nullptr},
        {"push graphic-context\n", nullptr},
        {"viewbox 0 0 4 4\n", nullptr},
        {"%!PS-Adobe-3.0\n", nullptr},
        {"\xc5\xd0\xd3\xc6", nullptr},   // binary EPS
        {"%PDF-1.4\n", nullptr},
        {"@/etc/passwd\n", nullptr},
        {"just some text\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const char* coder =
            ZgImageFileCoder(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        // A null coder is turned into a text first, because a std::string cannot be made from
        // null, and so a failure prints something readable.
        EXPECT_EQ(std::string(coder ? coder : "(none)"), std::string(c.coder ? c.coder : "(none)"));
    }
    // Null data gives null whatever length is claimed.
    EXPECT_EQ(ZgImageFileCoder(nullptr, 8), nullptr);
}

// The same TIFF is written under each name and the component count tells which reader took it: 4
// from libtiff, 3 from ImageMagick.
TEST_F(ImagePixelsTest, TIFFNamesGoToLibtiffAnyCase)
{
    // libtiff pixels pass through the 32-bit form and always carry alpha; ImageMagick reads
    // the same RGB TIFF as 3 components, which tells the two roads apart.
    const std::vector<int> expected = {10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255,
                                       1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
    struct Case { const char* name; int components; };
    // Only the last extension counts and it must match whole: photo.tiff.png and photo.tiff2 are
    // not TIFF names.
    const Case cases[] = {{"photo.tif", 4}, {"PHOTO.TIFF", 4}, {"x.Tif", 4}, {"photo.tiff.png", 3},
                          {"photo.tiff2", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZtGlobalStatus().clear();
        std::string path = dir.at(c.name);
        ASSERT_TRUE(writeTIFF(path, 3, 2, 3, 0, rgb3x2));
        Pixels p = readPixels(path);
        ASSERT_TRUE(p.data) << newestText();
        EXPECT_EQ(p.components, c.components);
        if (c.components == 4) {
            EXPECT_EQ(p.bytes(), bytesOf(expected));
        }
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    }

    // A PNG under a TIFF name is not handed to ImageMagick. ImageMagick has read a TIFF by
    // now, and its TIFF coder has put libtiff's handlers in its own hands: libtiff's
    // complaint about the PNG must not reach them.
    std::string png = dir.at("x.Tif");
    // Written over the TIFF of the same name, so only the content changes while the name still
    // leads to libtiff.
    ASSERT_TRUE(writeMagickImage(png, 3, 2, "RGB", rgb3x2, "PNG"));
    ZtGlobalStatus().clear();
    Pixels p = readPixels(png);
    EXPECT_FALSE(p.data);
    EXPECT_EQ(newestText(), openMessage(png));
    EXPECT_TRUE(ZtLastStatusIsError());
}

// Each image is one pixel wide, so its RGBA rows are four bytes and need no padding.
TEST_F(ImagePixelsTest, TIFFAlphaAndGray)
{
    struct Case { const char* name; int samples; uint16_t extra; std::vector<int> in; int components; std::vector<int> out; };
    // libtiff's own 32-bit conversion multiplies unassociated alpha into the colours, which would
    // turn 200 at alpha 128 into about 100; the first case asks for the 200 back. The last has two
    // rows, 7 above 9, and the bottom one comes first.
    const Case cases[] = {
        {"unassociated alpha keeps its colours", 4, EXTRASAMPLE_UNASSALPHA, {200, 100, 50, 128}, 4,
         {200, 100, 50, 128}},
        {"associated alpha as stored", 4, EXTRASAMPLE_ASSOCALPHA, {100, 50, 25, 128}, 4,
         {100, 50, 25, 128}},
        // ImageMagick's gray test goes by the image's type, which 32-bit pixels never carry.
        {"gray TIFF: colour with alpha", 1, 0, {7, 9}, 4, {9, 9, 9, 255, 7, 7, 7, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.at("a.tif");
        // in holds one value for each sample: four values at 4 samples are one row, two values at
        // 1 sample are two.
        int height = int(c.in.size()) / c.samples;
        ASSERT_TRUE(writeTIFF(path, 1, height, c.samples, c.extra, c.in));
        Pixels p = readPixels(path);
        ASSERT_TRUE(p.data) << newestText();
        EXPECT_EQ(p.components, c.components);
        EXPECT_EQ(p.bytes(), bytesOf(c.out));
    }
}

// A sentinel libtiff handler: whoever installed it gets it back after every read.
int sentinelCalls = 0;
// Only counts. A call during a read would mean that the reader left the caller's handler in place.
void sentinelHandler(const char*, const char*, va_list)
{
    ++sentinelCalls;
}

// Installs a handler as a caller might, then makes a read that succeeds, one that fails in the
// pixels and one whose file is missing. Whichever way a read ends, the handler has to be back
// afterwards.
TEST_F(ImagePixelsTest, TIFFFailuresAndTheErrorHandler)
{
    std::string good = dir.at("good.tif");
    ASSERT_TRUE(writeTIFF(good, 3, 2, 3, 0, rgb3x2));
    // The strip lies past the end of the file: the header reads, the pixels do not.
    std::string broken = file("broken.tif", craftedGrayTIFF(2, 2, 4000, 4, ""));
    std::string missing = dir.at("missing.tif");

    // The handler set before is kept, to be put back at the end of the test.
    TIFFErrorHandler before = TIFFSetErrorHandler(sentinelHandler);
    sentinelCalls = 0;

    Pixels ok = readPixels(good);
    EXPECT_TRUE(ok.data);

    ZtGlobalStatus().clear();
    Pixels bad = readPixels(broken);
    EXPECT_FALSE(bad.data);
    std::vector<Message> m = messages();
    // A lower bound, since libtiff may complain more than once about one file; the reader's
    // summary is the newest and so stands first.
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ(m[0], (Message{"Unable to read tif image.", true}));
    // libtiff's own complaint came first, as "<module>: <text>".
    EXPECT_TRUE(m[1].error);
    EXPECT_NE(m[1].text.find(": "), std::string::npos) << m[1].text;
    EXPECT_EQ(sentinelCalls, 0) << "the reader's handler was not installed during the read";

    ZtGlobalStatus().clear();
    Pixels none = readPixels(missing);
    EXPECT_FALSE(none.data);
    EXPECT_EQ(messages(), (std::vector<Message>{{openMessage(missing), true}}));

    // Setting a handler returns the one in force, so this line both restores the old handler and
    // proves that the sentinel was there.
    EXPECT_EQ(TIFFSetErrorHandler(before), &sentinelHandler);
}

// The header alone claims the size; the file holds one byte of data. The reader must judge the
// claim before it allocates by it, and with arithmetic wide enough not to wrap.
TEST_F(ImagePixelsTest, TIFFHeaderSizesAreBoundedBeforeAllocating)
{
    struct Case { const char* name; uint32_t width, height; };
    // 70000 squared is 4,900,000,000, beyond an int. 65536 squared is 2^32, which leaves 0 in 32
    // bits and would look small. 16385 x 16384 is 2^28 + 16384, just over the limit.
    const Case cases[] = {
        {"70000 x 70000 overflows an int product", 70000, 70000},
        {"65536 x 65536 wraps a 32-bit product to 0", 65536, 65536},
        {"just above 2^28 pixels", 16385, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file("huge.tif", craftedGrayTIFF(c.width, c.height, CraftedTIFFDataOffset, 1, "x"));
        ZtGlobalStatus().clear();
        // Started after the file is written, so that only the read is watched.
        AllocationWatch watch;
        Pixels p = readPixels(path);
        EXPECT_FALSE(p.data);
        EXPECT_EQ(newestText(), "Unable to read tif image.");
        // One mebibyte leaves room for small working buffers and is far below what the sizes above
        // would need.
        EXPECT_LT(AllocationWatch::largest(), 1u << 20);
    }
}

// A TIFF of the given entries (tag, type 3 or 4, value), its data after the directory at
// the offset that entry 273 or 324 names.
std::string craftedTIFF(std::vector<std::array<uint32_t, 3>> entries, const std::string& data)
{
    // Header of 8 bytes, entry count of 2, 12 for each entry and 4 for the next-directory offset:
    // nine entries put the data at 122.
    const uint32_t dataOffset = uint32_t(8 + 2 + entries.size() * 12 + 4);
    // The length is explicit because of the zero bytes; the last four say that the directory
    // starts at offset 8.
    std::string out("II*\0\x08\0\0\0", 8);
    auto put16 = [&](uint32_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char((v >> 8) & 0xFF));
    };
    // TIFF requires the entries in ascending order of tag.
    std::sort(entries.begin(), entries.end());
    put16(uint32_t(entries.size()));
    for (const auto& e : entries) {
        const uint32_t value = e[0] == 273 || e[0] == 324 ? dataOffset : e[2];
        put16(e[0]);
        put16(e[1]);
        // The number of values is a 32-bit field, written as two halves, low half first.
        put16(1);
        put16(0);
        // A 16-bit value (type 3) fills the first half of the field and leaves the second 0; a
        // 32-bit one is split, low half first.
        put16(e[1] == 3 ? value : value & 0xFFFF);
        put16(e[1] == 3 ? 0 : value >> 16);
    }
    // A next-directory offset of 0, in two halves, ends the chain after this directory.
    put16(0);
    put16(0);
    return out + data;
}

// The image sizes are small enough to pass a limit on pixels, so strips and tiles need a bound of
// their own. The first strip would decode to 65536 x 65535 x 2 bytes, over 8 billion; the second
// tile holds 2^31 bytes for an image of 256 pixels.
TEST_F(ImagePixelsTest, TIFFDecodeBuffersAreBoundedByTheImage)
{
    // Small images whose strip or tile would decode into gigabytes: many samples a pixel in
    // a compressed strip, or tiles far larger than the image.
    struct Case { const char* name; std::vector<std::array<uint32_t, 3>> entries; };
    const Case cases[] = {
        {"65535 samples of 16 bits in an LZW strip",
         {{256, 4, 1u << 16}, {257, 4, 1}, {258, 3, 16}, {259, 3, 5}, {262, 3, 1},
          {273, 4, 0}, {277, 3, 65535}, {278, 4, 1}, {279, 4, 16}}},
        {"a 2^16 x 2^15 tile on a 16 x 16 image",
         {{256, 4, 16}, {257, 4, 16}, {258, 3, 8}, {259, 3, 5}, {262, 3, 1}, {277, 3, 1},
          {322, 4, 1u << 16}, {323, 4, 1u << 15}, {324, 4, 0}, {325, 4, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file("wide.tif", craftedTIFF(c.entries, std::string(16, '\0')));
        ZtGlobalStatus().clear();
        Pixels p = readPixels(path);
        EXPECT_FALSE(p.data);
        // A single message means that libtiff had nothing to complain about: the file was refused
        // before any decoding was tried.
        EXPECT_EQ(messages(), (std::vector<Message>{{"Unable to read tif image.", true}}));
    }
}

// Each name is taken literally as a file name. Those in ImageMagick's syntax for commands, lists
// and coders name no existing file, so they fail with the same open error as a missing one.
TEST_F(ImagePixelsTest, OpenFailuresAndUnsafeNames)
{
    std::string marker = dir.at("marker");
    std::string list = file("list", dir.at("a.ppm") + "\n");
    file("a.ppm", netpbm("P6", 3, 2, 255, rgb3x2));
    // Longer than the buffer that ImageMagick keeps for a name, so it must be refused and not cut
    // to some other name.
    std::string longName(4100, 'a');
    const std::vector<std::string> refused = {
        dir.at("nothing.png"),
        "|touch " + marker,
        "@" + list,
        dir.path(),                     // a directory
        dir.path() + "/" + longName,    // longer than the image-info file name
        "ppm:" + dir.at("a.ppm"),
        "",
    };
    // The message list is compared whole, so the reason for a refusal makes no difference to what
    // the caller is told.
    for (const std::string& path : refused) {
        SCOPED_TRACE(path.substr(0, 80));
        ZtGlobalStatus().clear();
        Pixels p = readPixels(path);
        EXPECT_FALSE(p.data);
        // (a quoted text is cut to its first 200 bytes and "...")
        const std::string shown = path.size() > 200 ? path.substr(0, 200) + "..." : path;
        EXPECT_EQ(messages(), (std::vector<Message>{{openMessage(shown), true}}));
    }
    struct stat st;
    // The marker would have been made by the touch command in the second name.
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "a command ran";
}

// The counterpart of the refusals: here files with such names do exist and have to be read. The
// name must not be passed on as ImageMagick would parse it.
TEST_F(ImagePixelsTest, RelativeNamesAreReadAsFilesWhateverTheirSpelling)
{
    // Files whose names look like ImageMagick's syntax are read as plain files.
    std::string ppm = netpbm("P6", 3, 2, 255, rgb3x2);
    file("ppm:a", ppm);
    file("@b", ppm);
    file("|c", ppm);
    std::string here = std::filesystem::current_path().string();
    // The special characters count only at the start of a name, so the files are named without
    // their folder, which means working inside it.
    std::filesystem::current_path(dir.path());
    for (const char* name : {"ppm:a", "@b", "|c"}) {
        SCOPED_TRACE(name);
        ZtGlobalStatus().clear();
        Pixels p = readPixels(name);
        EXPECT_TRUE(p.data) << newestText();
        EXPECT_EQ(p.width, 3);
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(here);
}

// The frames differ in size, so the width shows which one was delivered; its two samples are
// padded to four bytes.
TEST_F(ImagePixelsTest, MultiFrameFilesGiveTheirFirstFrame)
{
    // Two gray frames in one netpbm file; the second is dropped (and freed).
    std::string path = file("two.pgm", netpbm("P5", 2, 1, 255, {1, 2}) + netpbm("P5", 3, 1, 255, {7, 8, 9}));
    Pixels p = readPixels(path);
    ASSERT_TRUE(p.data) << newestText();
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.bytes(), bytesOf({1, 2, 0, 0}));
}

TEST_F(ImagePixelsTest, UnreadableImageDataGivesTheOpenMessage)
{
    std::string path = file("junk.png", "this is no image at all");
    Pixels p = readPixels(path);
    EXPECT_FALSE(p.data);
    EXPECT_EQ(messages(), (std::vector<Message>{{openMessage(path), true}}));
}

// Follows the same four words through the pixel conversion and through an ImageMagick image, whose
// channels are then read back.
TEST_F(ImagePixelsTest, RawPixelsRoundTrip)
{
    // Bytes alpha, blue, green, red per word; row 0 is the bottom row.
    const std::vector<int> rawBytes = {255, 3, 2, 1, 128, 6, 5, 4,     // bottom row
                                       255, 9, 8, 7, 0, 12, 11, 10};   // top row
    // The words are read from a byte string, so the order of the bytes in memory is fixed by the
    // list above and does not depend on how an integer would be stored.
    std::string raw = bytesOf(rawBytes);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(raw.data());

    Pixels p;
    p.data.reset(ZgRawPixelsToPixels(2, 2, words, ZgImageLoadOptions(), p.width, p.height, p.components));
    ASSERT_TRUE(p.data);
    EXPECT_EQ(p.components, 4);
    // Each word comes out in reverse, 255 3 2 1 as 1 2 3 255. The rows keep their order, since
    // both sides have the bottom row first.
    EXPECT_EQ(p.bytes(), bytesOf({1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 0}));

    // Unflipped, raw row 0 is the image's top row.
    Image* image = ZgPixelsToImage(2, 2, words, false);
    ASSERT_TRUE(image);
    short red[4], alpha[4];
    float fred[4], fgreen[4], fblue[4], falpha[4];
    // A null pointer leaves that channel out.
    ASSERT_TRUE(ZgImageChannels(image, red, nullptr, nullptr, alpha));
    ASSERT_TRUE(ZgImageFloatChannels(image, fred, fgreen, fblue, falpha));
    // With no flip the channels follow the order of the words, so red is 1, 4, 7, 10, the last
    // byte of each.
    EXPECT_EQ(std::vector<short>(red, red + 4), (std::vector<short>{1, 4, 7, 10}));
    EXPECT_EQ(std::vector<short>(alpha, alpha + 4), (std::vector<short>{255, 128, 255, 0}));
    EXPECT_FLOAT_EQ(fred[0], 1.0f / 255.0f);
    // The float channels are the same samples divided by 255: word 1 is 128 6 5 4, so its blue is
    // 6 / 255 and its alpha 128 / 255.
    EXPECT_FLOAT_EQ(fblue[1], 6.0f / 255.0f);
    EXPECT_FLOAT_EQ(falpha[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(falpha[3], 0.0f);
    DestroyImage(image);

    // An empty size and missing words both give null, so a caller has to check before using the
    // image.
    EXPECT_EQ(ZgPixelsToImage(0, 2, words, true), nullptr);
    EXPECT_EQ(ZgPixelsToImage(2, 2, nullptr, true), nullptr);

    // Sizes ImageMagick's own limits refuse give no image (it would assert otherwise).
    const int wide = int(GetMagickResourceLimit(WidthResource) + 1);
    if (int64_t(wide) < ZgMaxImagePixels) {
        std::vector<uint32_t> row(size_t(wide), 0u);
        EXPECT_EQ(ZgPixelsToImage(wide, 1, row.data(), true), nullptr);
    }
}

// Here it is the message that matters: a caller that gets null must still find the reason on the
// global chain.
TEST_F(ImagePixelsTest, FailedConversionKeepsItsErrorForTheCaller)
{
    int width = -1, height = -1, components = -1;
    EXPECT_EQ(ZgImageToPixels(nullptr, ZgImageLoadOptions(), width, height, components), nullptr);
    EXPECT_EQ(messages(), (std::vector<Message>{{"Unable to read values from image file.", true}}));

    // Raw pixels ImageMagick refuses: null, and the error stays (it is not printed away).
    ZtGlobalStatus().clear();
    uint32_t word = 0;
    EXPECT_EQ(ZgRawPixelsToPixels(0, 1, &word, ZgImageLoadOptions(), width, height, components), nullptr);
    EXPECT_EQ(messages(), (std::vector<Message>{{"Unable to read values from image file.", true}}));

    // A resize beyond the pixel limit is refused before it is made.
    ZtGlobalStatus().clear();
    // 20000 x 20000 is 400 million pixels, above the limit of 2^28, about 268 million. The file
    // itself is tiny, so the requested size has to be checked too.
    ZgImageLoadOptions huge;
    huge.width = 20000;
    huge.height = 20000;
    Pixels big = readPixels(file("small.pgm", netpbm("P5", 2, 1, 255, {1, 2})), huge);
    EXPECT_FALSE(big.data);
    EXPECT_EQ(messages(), (std::vector<Message>{{"Unable to read values from image file.", true}}));
    // The size outputs are written only on success; -1 is what Pixels starts with.
    EXPECT_EQ(big.width, -1);

    // A conversion that delivers pixels prints and clears only its own complaints: an error
    // older than the call stays, unprinted.
    ZtGlobalStatus().clear();
    // Stands for a message recorded before the call, by other code.
    ZtError("TIFFReadDirectory: a complaint");
    testing::internal::CaptureStderr();
    uint32_t one = 0xFF010203u;
    unsigned char* pixels = ZgRawPixelsToPixels(1, 1, &one, ZgImageLoadOptions(), width, height, components);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pixels);
    // The caller owns the returned buffer and gives it back through ZgFreePixels.
    ZgFreePixels(pixels);
    EXPECT_EQ(messages(), (std::vector<Message>{{"TIFFReadDirectory: a complaint", true}}));
    EXPECT_EQ(printed, "");
}

// The handler records "module: text" as an error, with the format already filled in.
TEST_F(ImagePixelsTest, ReaderErrorHandlerFormatsModuleAndText)
{
    // Outside a read the handler records on the global chain.
    auto call = [](const char* module, const char* format, ...) {
        va_list args;
        va_start(args, format);
        ZgTIFFErrorHandler(module, format, args);
        va_end(args);
    };
    call("TIFFFetchNormalTag", "bad value %d for %s", 7, "Width");
    EXPECT_EQ(messages(), (std::vector<Message>{{"TIFFFetchNormalTag: bad value 7 for Width", true}}));
}

// The real textures of a Debian test-model package, in the folder CMake is given or finds.
#ifndef ZG_TEST_MODEL_SPIDER_TEX
#define ZG_TEST_MODEL_SPIDER_TEX ""
#endif
#ifndef ZG_TEST_MODEL_HOLYGRAIL_TGA
#define ZG_TEST_MODEL_HOLYGRAIL_TGA ""
#endif

// Compares the reader with a direct ImageMagick export of the same file, so the expected pixels
// need not be stored here.
TEST_F(ImagePixelsTest, RealTexturesMatchImageMagicksOwnExport)
{
    struct Case { const char* path; int width, height, components; };
    // A width of -1 skips the check against fixed numbers; the size is still compared with that of
    // the export.
    const Case cases[] = {
        {ZG_TEST_MODEL_SPIDER_TEX, 249, 250, 3},
        {ZG_TEST_MODEL_HOLYGRAIL_TGA, -1, -1, 4},
    };
    // A ".jpeg" name is read by ImageMagick like any other: the same pixels as ".jpg".
    std::string jpeg = dir.at("spider.jpeg");
    if (ZG_TEST_MODEL_SPIDER_TEX[0] != '\0')
        std::filesystem::copy_file(ZG_TEST_MODEL_SPIDER_TEX, jpeg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat st;
        ASSERT_TRUE(c.path[0] != '\0' && stat(c.path, &st) == 0)
            << "the test models of the Debian package assimp-testmodels are missing "
               "(install assimp-testmodels and configure again)";
        Pixels p = readPixels(c.path);
        ASSERT_TRUE(p.data) << newestText();
        if (c.width > 0) {
            EXPECT_EQ(p.width, c.width);
            EXPECT_EQ(p.height, c.height);
        }
        EXPECT_EQ(p.components, c.components);

        // Indexed by the component count, so 3 asks for RGB and 2 for red with alpha, gray being
        // the same in all three colours. The first entry only shifts the others into place.
        const char* maps[] = {"", "R", "RA", "RGB", "RGBA"};
        int width = 0, height = 0;
        std::string expected = magickExport(c.path, maps[p.components], width, height);
        // These stop the test when they fail, because the row offsets below are computed from the
        // exported size.
        ASSERT_EQ(width, p.width);
        ASSERT_EQ(height, p.height);
        if (c.path == std::string(ZG_TEST_MODEL_SPIDER_TEX)) {
            Pixels again = readPixels(jpeg);
            EXPECT_EQ(again.bytes(), p.bytes());
        }
        // used counts the bytes of the samples and row those with padding: 249 RGB pixels take 747
        // bytes in a row of 748. The export has no padding, so its rows are used bytes apart.
        const size_t used = size_t(width) * size_t(p.components);
        const size_t row = size_t(Pixels::rowBytes(width, p.components));
        std::string ours = p.bytes();
        for (int k = 0; k < height; ++k) {
            // Ours is bottom row first, ImageMagick's export top row first.
            ASSERT_EQ(ours.substr(size_t(k) * row, used), expected.substr(size_t(height - 1 - k) * used, used))
                << "row " << k;
            // The rest of each row has to be zero, so that padding never carries stray memory.
            ASSERT_EQ(ours.substr(size_t(k) * row + used, row - used), std::string(row - used, '\0'));
        }
    }
}

}  // namespace
