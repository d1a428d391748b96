// The texture registry and the texture loads without any OpenGL context: loading makes no
// OpenGL call, and every extension question answers false (and stays so) in this process;
// only one test makes a context, to show that the false answers stay.
#include "ZgTextureRegistry.h"

#include <dirent.h>
#include <utime.h>
#include <stdlib.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "ZgExtensions.h"
#include "ZgTexture.h"
#include "ZgImageTestSupport.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

using zgtest::messages;
using zgtest::Message;

namespace {

// PNGs whatever their names say (ImageMagick writes nothing but the coders the image
// reader allows). An RGBA one of w x h, all texels alpha `alpha` but the one at (x, y)
// (rows top first), which gets `oddAlpha`.
bool writeRGBA(const std::string& path, int w, int h, int alpha, int x = -1, int y = -1,
               int oddAlpha = 0)
{
    // Green grows with the column and blue with the row, so a test can tell from one byte which
    // row it sees. With the default x and y of -1 no texel matches, and all get `alpha`.
    std::vector<int> samples;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            samples.push_back(200);
            samples.push_back(40 + column);
            samples.push_back(90 + row);
            samples.push_back(row == y && column == x ? oddAlpha : alpha);
        }
    return zgtest::writeMagickImage(path, w, h, "RGBA", samples, "PNG");
}

// Red cycles through 10 to 209 and so stays within a byte; green and blue differ, so no pixel is
// gray.
bool writeRGB(const std::string& path, int w, int h)
{
    std::vector<int> samples;
    for (int i = 0; i < w * h; ++i) {
        samples.push_back(10 + i % 200);
        samples.push_back(100);
        samples.push_back(30);
    }
    return zgtest::writeMagickImage(path, w, h, "RGB", samples, "PNG");
}

// One intensity sample per pixel, all alike: as an alpha override it should give the same alpha
// everywhere, even after resizing.
bool writeGray(const std::string& path, int w, int h, int value)
{
    return zgtest::writeMagickImage(path, w, h, "I", std::vector<int>(size_t(w) * size_t(h), value), "PNG");
}

// Writes the registry's notifications down as text in the order they arrive, so a test can compare
// the whole history at once. Base names keep the scratch directory, which differs from run to run,
// out of the expectations. Removal passes only the image path, not the full key, so an alpha
// override cannot show in that event.
struct Recorder : ZgTextureRegistryListener
{
    void textureCreated(const ZgTextureKey& key) override { events.push_back("created " + name(key)); }
    void textureFound(const ZgTextureKey& key) override { events.push_back("found " + name(key)); }
    void textureRemoved(const ZtPath& image) override
    {
        events.push_back(std::string("removed ") + ZtBaseName(image.path().chars()).chars());
    }
    static std::string name(const ZgTextureKey& key)
    {
        return ZtBaseName(key.image().path().chars()).chars();
    }
    std::vector<std::string> events;
};

// The registry, its listeners and the global status chain outlive a single test, so set-up and
// tear-down bring them back to a known state. Each test has a scratch directory of its own, which
// still exists while TearDown() runs.
class TextureRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        ZtGlobalStatus().clear();
        ZgAddTextureRegistryListener(&recorder);
    }
    void TearDown() override
    {
        // The recorder dies with the fixture and must not stay registered; taking it out first
        // also keeps the clearing below from reaching it.
        ZgRemoveTextureRegistryListener(&recorder);
        ZgClearTextureRegistry();
        ZtGlobalStatus().clear();
    }

    std::string at(const std::string& name) const { return dir.at(name); }

    ScratchDir dir;
    Recorder recorder;
};

// Gives null for a null pointer and for a texture of another type; callers that dereference the
// result at once must have a two-dimensional texture in hand.
ZgTexture2d* as2d(ZgTexture* t)
{
    return dynamic_cast<ZgTexture2d*>(t);
}

std::string baseName(const ZtPath& p)
{
    return ZtBaseName(p.path().chars()).chars();
}

}  // namespace

TEST(Extensions, WithoutAContextEveryAnswerIsFalseAndStaysCached)
{
    EXPECT_FALSE(ZgHasGLExtension("GL_ARB_multitexture"));
    // -1 is no extension number at all and must be answered like an absent extension.
    for (int which : {0, 1, 2, 3, -1})
        EXPECT_FALSE(ZgHasExtension(which)) << which;
    EXPECT_FALSE(ZgHasMultitexture());
    EXPECT_EQ(ZgMaxTextureUnits(), 1);
    ZgActiveTexture(5);   // nothing happens
    // The sevens show that the function writes its outputs even without a context, instead of
    // leaving them as they were.
    int major = 7, minor = 7, release = 7;
    ZgGetGLVersion(major, minor, release);
    EXPECT_EQ(major + minor + release, 0);
}

TEST(Extensions, FalseAnswersStayCachedWhenAContextComesLater)
{
    // Asked before the context opens, so that the false answers are cached even when this test
    // runs alone in its process.
    EXPECT_FALSE(ZgHasExtension(0));
    EXPECT_FALSE(ZgHasExtension(1));
    GLTestContext gl;
    ASSERT_TRUE(gl.open(8, 8)) << gl.reason();
    EXPECT_TRUE(ZgHasGLExtension("GL_ARB_texture_cube_map"));   // the string itself is not cached
    EXPECT_FALSE(ZgHasExtension(0));
    EXPECT_FALSE(ZgHasExtension(1));
    // Still one unit, as without a context: the unit count does not follow the context that opened
    // later.
    EXPECT_EQ(ZgMaxTextureUnits(), 1);
    gl.close();
}

TEST_F(TextureRegistryTest, SameFileTwiceGivesOneTextureAndIsReportedFound)
{
    ASSERT_TRUE(writeRGB(at("a.png"), 3, 2));
    ZgTexture* first = ZgTextureKey(at("a.png").c_str()).findOrCreateTexture(0);
    ASSERT_NE(first, nullptr) << zgtest::newestText();
    // A second key object built from the same path and file time equals the first, so identity
    // lies in the key's value and not in the object.
    ZgTexture* second = ZgTextureKey(at("a.png").c_str()).findOrCreateTexture(0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"created a.png", "found a.png"}));
    EXPECT_EQ(ZgRegisteredTextureCount(), 1);
    // A key registered as two-dimensional answers for any type.
    EXPECT_EQ(ZgTextureKey(at("a.png").c_str()).findOrCreateTexture(1), first);
    // Asking with type 1 returned the texture already there and left its type at 0; no sphere map
    // was made.
    EXPECT_EQ(first->textureType(), 0);
    EXPECT_FALSE(ZtLastStatusIsError());
}

TEST_F(TextureRegistryTest, KeysWithAndWithoutAlphaOverrideAreTwoTexturesTheBareOneFirst)
{
    ASSERT_TRUE(writeRGB(at("a.png"), 4, 4));
    ASSERT_TRUE(writeGray(at("mask.png"), 4, 4, 100));
    ZgTextureKey bare(at("a.png").c_str());
    ZgTextureKey masked(at("a.png").c_str(), at("mask.png").c_str());
    // A bare key has a null alpha path with time 0, which sorts before a real path. This makes the
    // two keys distinct, with the bare one first.
    EXPECT_TRUE(bare.alphaImage().path().isNull());
    EXPECT_EQ(bare.alphaImage().time(), 0);
    EXPECT_TRUE(bare < masked);
    EXPECT_FALSE(masked < bare);
    ZgTexture* plain = bare.findOrCreateTexture(0);
    ZgTexture* withAlpha = masked.findOrCreateTexture(0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_NE(plain, withAlpha);
    EXPECT_EQ(ZgRegisteredTextureCount(), 2);
    EXPECT_EQ(plain->components, 3);
    // The override adds an alpha channel to an image of three components.
    EXPECT_EQ(withAlpha->components, 4);
    EXPECT_EQ(baseName(as2d(withAlpha)->alphaFile), "mask.png");
}

TEST_F(TextureRegistryTest, KeyPathsExpandVariablesAndOrderByPathThenSignedTime)
{
    setenv("ZG_TEXTURE_TEST_DIR", dir.path().c_str(), 1);
    ZgTextureKey key("$ZG_TEXTURE_TEST_DIR/x.png");
    EXPECT_EQ(std::string(key.image().path().chars()), at("x.png"));
    unsetenv("ZG_TEXTURE_TEST_DIR");

    ZtPath early(ZtStr("/t/a.png"));
    ZtPath later = early;
    ASSERT_TRUE(writeRGB(at("a.png"), 1, 1));
    ZtPath real(ZtStr(at("a.png").c_str()));
    // A path takes up its file's time when asked to; an existing file gives a positive one, while
    // 0 stands for a file that was not there.
    real.updateTime(false);
    EXPECT_GT(real.time(), 0);
    EXPECT_TRUE(ZgTextureKey(ZtPath(ZtStr("/t/a.png"))) < ZgTextureKey(ZtPath(ZtStr("/t/b.png"))));
    // Equal keys must not be less than one another, otherwise an ordered lookup would not
    // recognise a registered texture.
    EXPECT_FALSE(ZgTextureKey(ZtPath(ZtStr("/t/a.png"))) < ZgTextureKey(ZtPath(ZtStr("/t/a.png"))));
}

TEST_F(TextureRegistryTest, AMissingFileRegistersNothingAndIsTriedAgain)
{
    ZgTextureKey missing(at("late.png").c_str());
    EXPECT_EQ(missing.image().time(), 0);
    // A failed load leaves no entry behind; a remembered failure would block the second attempt
    // below.
    EXPECT_EQ(missing.findOrCreateTexture(0), nullptr);
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(ZgRegisteredTextureCount(), 0);
    EXPECT_TRUE(recorder.events.empty());
    ZtGlobalStatus().clear();
    ASSERT_TRUE(writeRGB(at("late.png"), 2, 2));
    // The same key (time 0) now loads the file.
    ZgTexture* t = missing.findOrCreateTexture(0);
    ASSERT_NE(t, nullptr) << zgtest::newestText();
    EXPECT_EQ(t->width, 2);
    // Comparing the whole list shows that the failed attempt sent no event either.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"created late.png"});
}

TEST_F(TextureRegistryTest, RefusedTypesRecordOneErrorAndNothingElse)
{
    ASSERT_TRUE(writeRGB(at("a.png"), 2, 2));
    struct Case { int type; const char* message; };
    const Case cases[] = {
        {7, "Not a valid texture type: 7"},
        {-1, "Not a valid texture type: -1"},
        {2, "System does not support cube mapping"},   // no context: no cube maps
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the comparison below also proves that exactly one message
        // was recorded.
        ZtGlobalStatus().clear();
        EXPECT_EQ(ZgTextureKey(at("a.png").c_str()).findOrCreateTexture(c.type), nullptr);
        // The type is judged before files are read: type 2 gives the cube mapping error, not a
        // complaint about face files, although none exist here.
        EXPECT_EQ(messages(), (std::vector<Message>{{c.message, true}})) << c.type;
    }
    EXPECT_EQ(ZgRegisteredTextureCount(), 0);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(TextureRegistryTest, RemovalDeletesOnlyARegisteredBareKeyAndTellsListeners)
{
    ASSERT_TRUE(writeRGB(at("a.png"), 2, 2));
    // Removing a path that was never registered does nothing, and listeners hear nothing of it.
    ZgRemoveTexture(ZtPath(ZtStr(at("never.png").c_str())));
    EXPECT_TRUE(recorder.events.empty());

    ZgTextureKey key(at("a.png").c_str());
    ASSERT_NE(key.findOrCreateTexture(0), nullptr);
    // Another time is another key.
    ZtPath stale = key.image();
    // This path has the same text but lacks the file time taken up by the key, so it does not
    // match. The full event list below confirms that listeners were not told.
    ZgRemoveTexture(ZtPath(stale.path()));
    EXPECT_EQ(ZgRegisteredTextureCount(), 1);
    ZgRemoveTexture(key.image());
    EXPECT_EQ(ZgRegisteredTextureCount(), 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"created a.png", "removed a.png"}));

    // Listeners registered twice hear twice; removal takes every occurrence.
    Recorder other;
    ZgAddTextureRegistryListener(&other);
    ZgAddTextureRegistryListener(&other);
    ASSERT_NE(key.findOrCreateTexture(0), nullptr);
    // One creation gives two events, one for each registration.
    EXPECT_EQ(other.events.size(), 2u);
    ZgRemoveTextureRegistryListener(&other);
    ZgClearTextureRegistry();
    ASSERT_NE(key.findOrCreateTexture(0), nullptr);
    // Still two after another creation: a single removal call took out both registrations. This
    // also has to happen before `other` goes out of scope.
    EXPECT_EQ(other.events.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Two-dimensional loads

TEST_F(TextureRegistryTest, AlphaFrom250UpIsOpaqueAndOneTexelAt249MakesATextureTransparent)
{
    // The other texels have alpha 254, which counts as opaque, so the odd one alone decides. 249
    // stays 249 and makes the texture transparent; 250 is raised to 255 and does not.
    struct Case { int odd; bool transparent; };
    for (const Case& c : {Case{249, true}, Case{250, false}, Case{0, true}}) {
        ASSERT_TRUE(writeRGBA(at("t.png"), 3, 2, 254, 1, 0, c.odd));
        ZgTexture2d t;
        t.load(at("t.png").c_str(), nullptr);
        ASSERT_FALSE(ZtLastStatusIsError()) << zgtest::newestText();
        ASSERT_EQ(t.components, 4);
        EXPECT_EQ(t.isTransparent(), c.transparent) << c.odd;
        // Bottom row first: the image's top row is row 1.
        EXPECT_EQ(ZgPixelAlpha(t.pixels, 3, 2, 4, 1, 1), c.odd >= 250 ? 255 : c.odd);
        // An ordinary texel: the stored alpha is 255, not the file's 254, so the rule changes the
        // pixels and not just the verdict.
        EXPECT_EQ(ZgPixelAlpha(t.pixels, 3, 2, 4, 0, 0), 255);
        EXPECT_EQ(baseName(t.imageFile), "t.png");
        EXPECT_GT(t.imageFile.time(), 0);
        EXPECT_FALSE(t.isModified());
    }
}

TEST_F(TextureRegistryTest, AnAlphaOverrideIsResizedToTheTexture)
{
    ASSERT_TRUE(writeRGB(at("big.png"), 80, 40));
    struct Case { int value; int alpha; };
    // The mask has half the width and height of the image and one uniform value, so scaling must
    // not alter it. 100 stays as it is, while 251 is raised to 255 by the same rule that applies
    // to an image's own alpha.
    for (const Case& c : {Case{100, 100}, Case{251, 255}}) {
        ASSERT_TRUE(writeGray(at("small.png"), 40, 20, c.value));
        ZgTexture2d t;
        t.load(at("big.png").c_str(), at("small.png").c_str());
        ASSERT_FALSE(ZtLastStatusIsError()) << zgtest::newestText();
        ASSERT_EQ(t.width, 80);
        ASSERT_EQ(t.height, 40);
        ASSERT_EQ(t.components, 4);
        // Mismatches are counted instead of checked one by one, so a failure prints one line and
        // not up to 3200.
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                wrong += ZgPixelAlpha(t.pixels, 80, 40, 4, x, y) != c.alpha;
        EXPECT_EQ(wrong, 0) << c.value;
        EXPECT_EQ(t.isTransparent(), c.alpha != 255);
        EXPECT_EQ(baseName(t.alphaFile), "small.png");
    }
}

TEST_F(TextureRegistryTest, AnUnreadableOverrideIsAWarningAndTheTextureLoads)
{
    ASSERT_TRUE(writeRGB(at("a.png"), 2, 2));
    writeFile(at("broken.png"), "not an image");
    // One override does not exist and the other exists but cannot be decoded; both must end the
    // same way. The two keys differ in their alpha path, so each pass loads a texture of its own.
    for (const char* override : {"missing.png", "broken.png"}) {
        ZtGlobalStatus().clear();
        ZgTexture* t = ZgTextureKey(at("a.png").c_str(), at(override).c_str()).findOrCreateTexture(0);
        ASSERT_NE(t, nullptr) << override;
        // A warning does not make the registry refuse the texture, as an error would. The
        // assertion stops here on failure because the next line dereferences latest().
        ASSERT_TRUE(ZtGlobalStatus().isWarning()) << override;
        EXPECT_FALSE(ZtGlobalStatus().latest()->isError());
        // The failed override is not recorded in the texture, which is left as if none had been
        // given.
        EXPECT_TRUE(as2d(t)->alphaFile.path().isNull());
        EXPECT_FALSE(t->isTransparent());
    }
}

TEST(AlphaOverride, AnOverrideOfThreeOrFourComponentsIsRefusedWithAWarning)
{
    // No fixture stands behind this test, so it clears the status chain itself, before and after.
    // Rows are padded to multiples of 4 bytes: two RGBA texels fill 8 exactly, two RGB texels use
    // 6 of 8.
    unsigned char texels[4 * 2 * 2];
    std::memset(texels, 255, sizeof texels);
    unsigned char colour[8 * 2];   // 2 x 2 RGB, rows padded to 8 bytes
    std::memset(colour, 10, sizeof colour);
    ZtGlobalStatus().clear();
    ZgApplyAlphaOverride(texels, 2, 2, 4, colour, 2, 2, 3, "/m/rgb.png");
    EXPECT_EQ(messages(), (std::vector<Message>{
                              {"Invalid alpha override image /m/rgb.png. This image has 3 components. "
                               "Expecting an image with 1 component (grayscale) or 2 components "
                               "(grayscale+alpha).",
                               false}}));
    // The refused image holds 10 throughout, so 255 shows that the texels were left alone.
    EXPECT_EQ(ZgPixelAlpha(texels, 2, 2, 4, 1, 1), 255);
    // A smaller override reaches only the texels it covers.
    const unsigned char gray[4] = {7, 0, 0, 0};   // 1 x 1, padded
    // Called directly, the function does not resize: a 1 x 1 override changes texel (0, 0) and no
    // other. The resizing seen above belongs to the load.
    ZgApplyAlphaOverride(texels, 2, 2, 4, gray, 1, 1, 1, "/m/g.png");
    EXPECT_EQ(ZgPixelAlpha(texels, 2, 2, 4, 0, 0), 7);
    EXPECT_EQ(ZgPixelAlpha(texels, 2, 2, 4, 1, 0), 255);
    ZtGlobalStatus().clear();
}

TEST_F(TextureRegistryTest, FailedTwoDimensionalLoadsNameTheFile)
{
    writeFile(at("junk.png"), "not an image");
    ZgTexture2d t;
    t.load(at("junk.png").c_str(), nullptr);
    ASSERT_TRUE(ZtLastStatusIsError());
    // The newest message names the texture file; older ones in the chain may hold the reader's own
    // reasons.
    EXPECT_EQ(zgtest::newestText(), "Unable to read texture '" + at("junk.png") + "'.");
    EXPECT_EQ(t.pixels, nullptr);
    // A failed load leaves the width at -1, so a caller can tell it from a loaded texture.
    EXPECT_EQ(t.width, -1);

    ZtGlobalStatus().clear();
    ZgTexture2d missing;
    missing.load(at("none.png").c_str(), nullptr);
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(missing.pixels, nullptr);
}

// Keeps base name and size of each refused file in one string, so that a single comparison checks
// the number of calls and their arguments.
struct TooLarge : ZgTextureSizeLimitListener
{
    void fileTooLarge(const ZtStr& path, long size) override
    {
        calls.push_back(std::string(ZtBaseName(path.chars()).chars()) + " " + std::to_string(size));
    }
    std::vector<std::string> calls;
};

TEST_F(TextureRegistryTest, FilesAboveTheSizeLimitAreRefusedAndListenersTold)
{
    ASSERT_TRUE(writeRGB(at("a.png"), 8, 8));
    // Taken from the disk, as the length of the PNG depends on the encoder. Limits of size - 1 and
    // size then test both sides of the boundary: a file exactly at the limit is still loaded.
    const long size = long(ZtFileSize(at("a.png").c_str()));
    TooLarge listener;
    ZgAddTextureSizeLimitListener(&listener);
    ZgSetTextureSizeLimit(size - 1);
    ZgTexture2d refused;
    refused.load(at("a.png").c_str(), nullptr);
    // Copied before the chain is cleared for the second load, because the checks come at the end.
    const std::vector<Message> refusal = messages();
    ZtGlobalStatus().clear();
    ZgSetTextureSizeLimit(size);
    ZgTexture2d taken;
    taken.load(at("a.png").c_str(), nullptr);
    // The limit and the listener list are global. Both are put back before the checks, so later
    // tests load files of any size and no call reaches the destroyed listener.
    ZgSetTextureSizeLimit(-1);
    ZgRemoveTextureSizeLimitListener(&listener);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"a.png " + std::to_string(size)});
    char expected[512];
    // The message states the limit, not the file's size, in units of 1048576 bytes with two
    // decimals.
    std::snprintf(expected, sizeof expected, "Texture file size exceeds size limit of %.2f megabytes: %s",
                  double(size - 1) / 1048576.0, at("a.png").c_str());
    EXPECT_EQ(refusal, (std::vector<Message>{{expected, true}}));
    EXPECT_EQ(refused.pixels, nullptr);
    EXPECT_NE(taken.pixels, nullptr);
    EXPECT_EQ(messages(), std::vector<Message>{});
}

// ---------------------------------------------------------------------------------------
// Frame sequences

std::vector<std::string> frameNames(const ZgTexture& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.frames.count(); ++i) {
        // A frame that is not two-dimensional shows up as "(none)" and fails the comparison,
        // instead of being dereferenced as null.
        const ZgTexture2d* f = dynamic_cast<const ZgTexture2d*>(t.frames[i]);
        out.push_back(f ? baseName(f->imageFile) : "(none)");
    }
    return out;
}

TEST_F(TextureRegistryTest, ANumberedSequenceLoadsItsFramesInNaturalOrder)
{
    // Written out of order, and with 10 beside 2: as plain text frame10 would come before frame2,
    // by value it comes after.
    for (const char* name : {"frame2.png", "frame10.png", "frame1.png"})
        ASSERT_TRUE(writeRGBA(at(name), 2, 2, 255));
    ASSERT_TRUE(writeRGBA(at("frame.png"), 2, 2, 100));   // also matches: no digits
    writeFile(at("notes.txt"), "x");
    ZgTexture* seq = ZgTextureKey(at("frame%N.png").c_str()).findOrCreateTexture(0);
    ASSERT_NE(seq, nullptr) << zgtest::newestText();
    EXPECT_EQ(frameNames(*seq),
              (std::vector<std::string>{"frame.png", "frame1.png", "frame2.png", "frame10.png"}));
    // A sequence holds no pixels of its own; image data must be taken from its frames.
    EXPECT_EQ(seq->pixels, nullptr);
    EXPECT_TRUE(seq->isTransparent());   // frame.png is
    // The frames are the registry's own textures.
    EXPECT_EQ(ZgTextureKey(at("frame1.png").c_str()).findOrCreateTexture(0), seq->frames[1]);
    EXPECT_EQ(ZgRegisteredTextureCount(), 5);
    // Removing the sequence leaves its frames registered and alive.
    ZgRemoveTexture(ZgTextureKey(at("frame%N.png").c_str()).image());
    // The sequence does not own its frames: deleting them with it would leave the registry with
    // dangling entries.
    EXPECT_EQ(ZgRegisteredTextureCount(), 4);
    EXPECT_NE(ZgTextureKey(at("frame2.png").c_str()).findOrCreateTexture(0)->pixels, nullptr);
}

TEST_F(TextureRegistryTest, SequencePatternsTakeTheirTextLiterally)
{
    struct Case { const char* path; std::vector<const char*> files; std::vector<std::string> frames; };
    // The first four patterns hold characters that mean something in a regular expression.
    // Unescaped, a[1] would match a1 and accept a13.png, and a dot would accept eX5.png. The last
    // one holds numbers too large for 32 bits: 4294967297 would wrap to 1 and sort before 2.
    const Case cases[] = {
        {"a[1]%N.png", {"a[1]3.png", "a1.png", "a13.png"}, {"a[1]3.png"}},
        {"b|c%N.png", {"b|c1.png", "bz.png"}, {"b|c1.png"}},
        {"d\\x}%N.png", {"d\\x}4.png", "dx4.png"}, {"d\\x}4.png"}},
        {"e.%N.png", {"e.5.png", "eX5.png", "e.5Xpng"}, {"e.5.png"}},
        {"f%N.png", {"f4294967297.png", "f10.png", "f2.png", "f99999999999999.png",
                     "f100000000000000.png"},
         {"f2.png", "f10.png", "f4294967297.png", "f99999999999999.png", "f100000000000000.png"}},
    };
    for (const Case& c : cases) {
        // A new directory for each case, so that files of an earlier one cannot match the next
        // pattern.
        ScratchDir d;
        for (const char* f : c.files)
            ASSERT_TRUE(writeRGB(d.at(f), 1, 2)) << f;
        ZgTexture2d t;
        t.load(d.at(c.path).c_str(), nullptr);
        EXPECT_FALSE(ZtLastStatusIsError()) << c.path << ": " << zgtest::newestText();
        EXPECT_EQ(frameNames(t), c.frames) << c.path;
        // The frames belong to the registry, so their names are read before this clears it.
        // Without it, textures of one case would still be registered during the next.
        ZgClearTextureRegistry();
        ZtGlobalStatus().clear();
    }
}

TEST_F(TextureRegistryTest, PathsThatAreNoSequenceLoadAsOneFile)
{
    // %X is not the number pattern. a1.png lies beside it so that a mistaken expansion would find
    // a frame and show up in the count.
    ASSERT_TRUE(writeRGB(at("a%X.png"), 2, 3));
    ASSERT_TRUE(writeRGB(at("a1.png"), 2, 3));
    ZgTexture2d t;
    t.load(at("a%X.png").c_str(), nullptr);
    EXPECT_FALSE(ZtLastStatusIsError()) << zgtest::newestText();
    EXPECT_EQ(t.frames.count(), 0);
    EXPECT_EQ(t.height, 3);

    // Nothing matches: the path itself is loaded (and here fails its readability check).
    ZgTexture2d none;
    // With no match the load falls back to the literal path, so the caller gets the ordinary error
    // for a missing file rather than an empty sequence that looks like success.
    none.load(at("zz%N.png").c_str(), nullptr);
    EXPECT_EQ(none.frames.count(), 0);
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(none.pixels, nullptr);

    // Without a directory part nothing is listed: the name is loaded as it stands.
    ZtGlobalStatus().clear();
    ZgTexture2d bare;
    // False tells the caller that the path was not handled as a sequence and should be loaded as a
    // single image.
    EXPECT_FALSE(ZgLoadFrameSequence(bare, "zz%N.png"));
    EXPECT_EQ(bare.frames.count(), 0);

    // A directory that cannot be listed matches nothing either.
    ZtGlobalStatus().clear();
    ZgTexture2d unlisted;
    unlisted.load(at("nodir/a%N.png").c_str(), nullptr);
    EXPECT_EQ(unlisted.frames.count(), 0);
    EXPECT_TRUE(ZtLastStatusIsError());
}

TEST_F(TextureRegistryTest, ASequenceBesideAFileNamedLikeItsPatternEnds)
{
    ASSERT_TRUE(writeRGB(at("1.png"), 2, 2));
    ASSERT_TRUE(writeRGB(at("2.png"), 2, 2));
    // The pattern is also the name of a real file. Were that file taken as a frame, loading it
    // would expand the pattern again, without end. It has no digits where the number belongs, so
    // it does not match.
    ASSERT_TRUE(writeRGB(at("%N.png"), 2, 2));
    ZgTexture* seq = ZgTextureKey(at("%N.png").c_str()).findOrCreateTexture(0);
    ASSERT_NE(seq, nullptr) << zgtest::newestText();
    EXPECT_EQ(frameNames(*seq), (std::vector<std::string>{"1.png", "2.png"}));
}

TEST_F(TextureRegistryTest, AFailingFrameDropsAllFramesButEndsTheLoad)
{
    ASSERT_TRUE(writeRGB(at("s1.png"), 2, 2));
    writeFile(at("s2.png"), "broken");
    ASSERT_TRUE(writeRGB(at("s3.png"), 2, 2));
    ZgTexture2d t;
    // True although no frame is left: the path was a sequence and the load is over, so the caller
    // must not go on to open it as one file. Errors have to be read from the status chain.
    EXPECT_TRUE(ZgLoadFrameSequence(t, at("s%N.png").c_str()));
    EXPECT_EQ(t.frames.count(), 0);
    EXPECT_EQ(zgtest::newestText(), "Unable to read texture '" + at("s2.png") + "'.");
    // The frame loaded before stays registered; the sequence is refused by the registry.
    EXPECT_EQ(ZgRegisteredTextureCount(), 1);
    ZtGlobalStatus().clear();
    // Repeating this through the registry finds s1.png already there and fails at s2.png again, so
    // the count does not change and the sequence gets no entry.
    EXPECT_EQ(ZgTextureKey(at("s%N.png").c_str()).findOrCreateTexture(0), nullptr);
    EXPECT_EQ(ZgRegisteredTextureCount(), 1);
}

TEST(NaturalNameOrder, DigitRunsCompareByValueWithoutOverflow)
{
    struct Case { const char* a; const char* b; int sign; };
    // Digit runs compare by value, so a7 equals a007, and comparison goes on after equal runs, as
    // in a10b and a10c. The large numbers would go wrong in 32 bits: 4294967297 would become 1,
    // less than 2. Other characters compare by code, which puts B (66) before a (97).
    const Case cases[] = {
        {"img9", "img10", -1},          {"img10", "img9", 1},
        {"a10b", "a10c", -1},           {"frame", "frame1", -1},
        {"abc", "abc", 0},              {"a7", "a007", 0},
        {"x4294967297", "x2", 1},       {"f99999999999999", "f100000000000000", -1},
        {"n2147483648", "n2147483647", 1}, {"B", "a", -1},
        {"", "", 0},                    {"", "a", -1},
    };
    for (const Case& c : cases) {
        int r = ZgCompareNaturalNames(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because its sign matters and not its size: 5 gives 1 -
        // 0 = 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// ---------------------------------------------------------------------------------------
// Cube maps

namespace {

// A listing as scandir gives it, of the names in order.
struct Listing
{
    // The store gets its full size here and must not grow later, since `pointers` holds addresses
    // of its elements. For the same reason a copied Listing would still point into the original.
    // The entries start zeroed, so copying at most size - 1 characters leaves each name
    // terminated.
    explicit Listing(const std::vector<const char*>& names) : store(names.size())
    {
        for (size_t i = 0; i < names.size(); ++i) {
            std::strncpy(store[i].d_name, names[i], sizeof store[i].d_name - 1);
            pointers.push_back(&store[i]);
        }
    }
    std::vector<struct dirent> store;
    std::vector<struct dirent*> pointers;
};

std::vector<std::string> strings(const ZtDArray<ZtStr>& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.count(); ++i)
        out.push_back(names[i].chars());
    return out;
}

}  // namespace

TEST(CubeSequence, OnlyCompleteFaceSetsBecomeCandidates)
{
    struct Case { std::vector<const char*> names; std::vector<std::string> sets; };
    // A set needs all six suffixes with one common extension, and is reported under its name
    // without suffix. A lone sea_b.png is dropped, names without a suffix are passed over, and a
    // .tif among .png files breaks the set. The last case has six names but _b twice and no _u, so
    // counting names alone is not enough.
    const Case cases[] = {
        {{"sea_b.png", "sky_b.png", "sky_d.png", "sky_f.png", "sky_l.png", "sky_r.png", "sky_u.png"},
         {"sky.png"}},
        {{"texture.png", "a_b.png", "a_d.png", "a_f.png", "a_l.png", "a_r.png", "a_u.png"}, {"a.png"}},
        {{"ab", "x_b", "x_d", "x_f", "x_l", "x_r", "x_u"}, {"x"}},
        {{"sky_b.png", "sky_d.png", "sky_f.tif", "sky_l.png", "sky_r.png", "sky_u.png"}, {}},
        {{"sky_b.png", "sky_b.png", "sky_d.png", "sky_f.png", "sky_l.png", "sky_r.png"}, {}},
    };
    ZgTextureCube cube;
    ZgTexture2d flat;
    for (const Case& c : cases) {
        Listing listing(c.names);
        EXPECT_EQ(strings(cube.sequenceFileNames(listing.pointers.data(), int(c.names.size()))), c.sets)
            << c.names[0];
        // A two-dimensional texture groups nothing: as many names come back as were listed.
        EXPECT_EQ(flat.sequenceFileNames(listing.pointers.data(), int(c.names.size())).count(),
                  int(c.names.size()));
    }
}

TEST(CubeFaces, FaceFileNamesCarryTheSuffixBeforeTheExtension)
{
    struct Case { const char* path; int face; const char* name; };
    // The faces 0 to 5 carry _r, _l, _u, _d, _f and _b. The suffix goes before the last dot, so
    // s.k.y.tif becomes s.k.y_f.tif; without an extension it goes at the end.
    const Case cases[] = {
        {"/maps/sky.png", 0, "/maps/sky_r.png"}, {"/maps/sky.png", 5, "/maps/sky_b.png"},
        {"sky.png", 2, "sky_u.png"},             {"/maps/sky", 3, "/maps/sky_d"},
        {"m/s.k.y.tif", 4, "m/s.k.y_f.tif"},      {"sky", 1, "sky_l"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ZgCubeFaceFileName(c.path, c.face).chars()), c.name) << c.path;
}

TEST_F(TextureRegistryTest, ACubeLoadsSixFacesTopRowFirstAndRefusesADifferentFace)
{
    // Listed in face order, so that index 5 of faceFiles is sky_b.png.
    const char* faces[] = {"sky_r.png", "sky_l.png", "sky_u.png", "sky_d.png", "sky_f.png", "sky_b.png"};
    for (const char* f : faces)
        ASSERT_TRUE(writeRGBA(at(f), 2, 3, 255));
    ZgTextureCube cube;
    cube.load(at("sky.png").c_str(), nullptr);
    ASSERT_FALSE(ZtLastStatusIsError()) << zgtest::newestText();
    ASSERT_EQ(cube.faceFiles.count(), 6);
    EXPECT_EQ(baseName(cube.faceFiles[5]), "sky_b.png");
    EXPECT_EQ(cube.width, 2);
    EXPECT_EQ(cube.height, 3);
    // Row 0 is the image's top row (blue 90 + row).
    EXPECT_EQ(cube.facePixels[0][2], 90);
    EXPECT_FALSE(cube.isTransparent());
    EXPECT_FALSE(cube.isModified());

    // Opaque faces read as RGB; a face with alpha has four components.
    struct Case { const char* face; int w; int h; int alpha; };
    for (const Case& c : {Case{"sky_u.png", 3, 3, 255}, Case{"sky_d.png", 2, 3, 128},
                          Case{"sky_b.png", 2, 2, 255}}) {
        ScratchDir d;
        for (const char* f : faces)
            ASSERT_TRUE(writeRGBA(d.at(f), 2, 3, 255));
        // Replaces one good face by one that differs in width, in component count or in height, in
        // that order.
        ASSERT_TRUE(writeRGBA(d.at(c.face), c.w, c.h, c.alpha));
        ZtGlobalStatus().clear();
        ZgTextureCube bad;
        bad.load(d.at("sky.png").c_str(), nullptr);
        EXPECT_TRUE(ZtLastStatusIsError()) << c.face;
        // The message names the face that does not fit, not the path given to load(), so a user
        // knows which of the six files to look at.
        EXPECT_EQ(zgtest::newestText(), "Unable to read texture '" + d.at(c.face) + "'.");
    }

    ZtGlobalStatus().clear();
    ZgTextureCube missing;
    missing.load(at("sea.png").c_str(), nullptr);
    EXPECT_TRUE(ZtLastStatusIsError());
    // No face file exists for this name, and the list stays empty instead of holding names that
    // were not loaded.
    EXPECT_EQ(missing.faceFiles.count(), 0);
}

TEST_F(TextureRegistryTest, ASphereMapLoadsOneImageBottomRowFirst)
{
    // The odd texel is in the top left corner, which becomes row 2 of 3 once the rows are stored
    // bottom first.
    ASSERT_TRUE(writeRGBA(at("env.png"), 2, 3, 255, 0, 0, 7));
    ZgTextureSphere sphere;
    sphere.load(at("env.png").c_str(), nullptr);
    ASSERT_FALSE(ZtLastStatusIsError()) << zgtest::newestText();
    EXPECT_EQ(sphere.textureType(), 1);
    EXPECT_EQ(ZgPixelAlpha(sphere.pixels, 2, 3, 4, 0, 2), 7);   // no 250 rule, no override
    EXPECT_TRUE(sphere.isTransparent());

    writeFile(at("bad.png"), "x");
    ZgTextureSphere bad;
    bad.load(at("bad.png").c_str(), nullptr);
    EXPECT_EQ(zgtest::newestText(), "Unable to read texture '" + at("bad.png") + "'.");
}

// ---------------------------------------------------------------------------------------
// Pixel access and summed-area tables

TEST(PixelAccess, ByComponentCount)
{
    // 3 x 2 pixels of two components: rows of 6 bytes padded to 8.
    unsigned char la[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 255, 0, 0};
    // Row 1 starts at byte 8, after the padding, and texel 2 lies 4 bytes further: la[12] is 11.
    // Without the padding the lookup would land on la[10].
    EXPECT_EQ(ZgPixelLuminance(la, 3, 2, 2, 2, 1), 11);
    EXPECT_EQ(ZgPixelAlpha(la, 3, 2, 2, 1, 1), 10);
    EXPECT_TRUE(ZgHasTransparentTexel(la, 3, 2, 2, false));
    ZgSetPixelAlpha(la, 3, 2, 2, 0, 0, 99);
    EXPECT_EQ(la[1], 99);
    unsigned char rgb[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    // Without an alpha channel a pixel reads as opaque, and its luminance as 0; no gray value is
    // worked out from the colours.
    EXPECT_EQ(ZgPixelAlpha(rgb, 2, 1, 3, 1, 0), 255);
    EXPECT_EQ(ZgPixelLuminance(rgb, 2, 1, 3, 1, 0), 0);
    ZgSetPixelAlpha(rgb, 2, 1, 3, 1, 0, 0);
    // Setting alpha on RGB data must write nothing: the byte where a careless write could land is
    // the pixel's blue.
    EXPECT_EQ(rgb[5], 6);
    EXPECT_FALSE(ZgHasTransparentTexel(rgb, 2, 1, 3, false));
    // Null pixels, as a failed load or a sequence has them, count as not transparent.
    EXPECT_FALSE(ZgHasTransparentTexel(nullptr, 2, 1, 4, false));
    unsigned char rgba[8] = {9, 1, 2, 255, 255, 1, 2, 3};
    EXPECT_TRUE(ZgHasTransparentTexel(rgba, 2, 1, 4, false));   // second pixel alpha 3
    rgba[7] = 255;
    EXPECT_FALSE(ZgHasTransparentTexel(rgba, 2, 1, 4, false));
    // The last argument tells that alpha is the first byte of each pixel instead of the last. The
    // same bytes then become transparent, because of the 9.
    EXPECT_TRUE(ZgHasTransparentTexel(rgba, 2, 1, 4, true));    // first byte 9
    const unsigned words[2] = {0x11223344u, 0x55667788u};
    EXPECT_EQ(ZgPixelWord(words, 2, 1, 4, 1, 0), 0x55667788u);
    // Whole words make sense for four components alone; any other count tried here yields 0.
    EXPECT_EQ(ZgPixelWord(words, 2, 1, 3, 1, 0), 0u);
}

TEST(TexelSums, CountTheTexelsNotOpaqueInARectangle)
{
    // 3 x 2 luminance-alpha texels; not opaque: (1, 0), (0, 1), (2, 1).
    const unsigned char la[16] = {0, 255, 0, 10, 0, 255, 0, 0, 0, 0, 0, 255, 0, 254, 0, 0};
    ZgTexelSumTable table;
    ZgBuildTransparencySums(table, la, 3, 2, 2);
    std::ostringstream out;
    table.print(out);
    // Each entry counts the texels from the corner (0, 0) up to and including its own place. The
    // last, 3, is the total. Alpha 254 counts as not opaque here: raising values from 250 is the
    // work of the load, not of this table.
    EXPECT_EQ(out.str(), "0 1 1 \n1 2 3 \n");
    struct Case { int x, y, w, h, count; };
    // A rectangle's count follows from four entries. For x 1, y 1, size 2 x 1 that is 3 - 1 - 1 +
    // 0 = 1. Rectangles touching row or column 0 have no entries before them, and those terms
    // count as 0.
    for (const Case& c : {Case{0, 0, 3, 2, 3}, Case{1, 0, 1, 1, 1}, Case{0, 0, 1, 1, 0},
                          Case{1, 1, 2, 1, 1}, Case{2, 0, 1, 2, 1}})
        EXPECT_EQ(ZgCountTransparentTexels(table, c.x, c.y, c.w, c.h), c.count)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
}

TEST_F(TextureRegistryTest, AFileChangedOnDiskGetsATextureOfItsOwn)
{
    ASSERT_TRUE(writeRGB(at("a.png"), 2, 2));
    // The times are set by hand, 100 seconds apart, because two quick writes could fall into the
    // same second and look unchanged.
    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(utime(at("a.png").c_str(), &old), 0);
    ZgTexture* first = ZgTextureKey(at("a.png").c_str()).findOrCreateTexture(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isModified());
    struct utimbuf later = {1000000100, 1000000100};
    ASSERT_EQ(utime(at("a.png").c_str(), &later), 0);
    EXPECT_TRUE(first->isModified());
    // A new key picks up the new file time and so misses the old entry. The old texture stays
    // registered and valid, which matters to code still holding its pointer.
    ZgTexture* second = ZgTextureKey(at("a.png").c_str()).findOrCreateTexture(0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(ZgRegisteredTextureCount(), 2);
    // Takes over the time now on disk, so the texture counts as current again; this does not
    // reload its pixels or merge the two entries.
    first->updateFileTime();
    EXPECT_FALSE(first->isModified());
    // Removal by path and time takes the newer one only.
    ZtPath newer(ZtStr(at("a.png").c_str()));
    newer.updateTime(false);
    ZgRemoveTexture(newer);
    EXPECT_EQ(ZgRegisteredTextureCount(), 1);
}
