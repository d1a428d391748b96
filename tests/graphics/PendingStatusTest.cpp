// The image readers, the plug-in manager, the texture registry and the texture loads with
// nothing, an unrelated warning or an unrelated error newest on the global chain when they
// start. An error already newest stops them at their first test of the chain; a warning
// never does; what a step demotes or clears is only what it added itself.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZgImagePixels.h"
#include "ZgImageReaderPlugin.h"
#include "ZgImageTestSupport.h"
#include "ZgTexture.h"
#include "ZgTextureRegistry.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

ZgImageReaderPluginManager& manager()
{
    return ZgImageReaderPluginManager::instance();
}

// A plug-in directory holding copies of the given test plug-ins.
void installPlugins(const ScratchDir& dir, const std::vector<const char*>& variants)
{
    for (const char* variant : variants)
        std::filesystem::copy_file(std::string(ZG_TEST_PLUGIN_DIR) + "/" + variant + ".so",
                                   dir.at(std::string(variant) + ".so"));
}

void usePlugins(const ScratchDir& dir)
{
    ZtSetPluginDirectory(ZtStr(dir.path().c_str()));
    manager().unloadAll();
}

// A 2 x 1 RGB PNG.
std::string writePNG(const std::string& path)
{
    EXPECT_TRUE(zgtest::writeMagickImage(path, 2, 1, "RGB", {10, 20, 30, 40, 50, 60}, "PNG"));
    return path;
}

std::string sizeOf(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// A texture of the kind loaded from the file: its size, or "not loaded".
template <class Texture>
std::string loadOf(const std::string& path)
{
    Texture t;
    t.load(path.c_str(), nullptr);
    return t.width < 0 ? std::string("not loaded") : "loaded " + sizeOf(t.width, t.height);
}

// Whether the file's key finds or makes a texture, and the count of textures registered then.
std::string textureOfKey(const std::string& path)
{
    const ZgTexture* t = ZgTextureKey(path.c_str()).findOrCreateTexture(0);
    return std::string(t ? "texture" : "none") + " registered " + std::to_string(ZgRegisteredTextureCount());
}

std::string pixelsOutcome(const zgtest::Pixels& p)
{
    return p.data ? "pixels " + sizeOf(p.width, p.height) : "no pixels";
}

struct Row
{
    const char* name;
    std::function<void()> prepare;   // before the pending message is left; may be empty
    std::function<std::string()> run;
    // With nothing or a warning pending: the outcome and the call's own messages (tagged,
    // newest first, above the pending one).
    std::string clean;
    std::vector<std::string> cleanMessages;
    // With an error pending.
    std::string stopped;
    std::vector<std::string> stoppedMessages;
};

class PendingStatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        installPlugins(plugins, {"complete"});
        installPlugins(brokenPlugins, {"complete", "noclose"});
        ZtGlobalStatus().clear();
    }
    void TearDown() override
    {
        ZgClearTextureRegistry();
        manager().unloadAll();
        ZtGlobalStatus().clear();
    }

    ScratchDir dir;
    ScratchDir plugins;
    ScratchDir brokenPlugins;
};

TEST_F(PendingStatusTest, ImagesAndTexturesStopOnAnErrorAlreadyNewest)
{
    const std::string png = writePNG(dir.at("rgb.png"));
    const std::string tif = dir.at("rgb.tif");
    ASSERT_TRUE(zgtest::writeTIFF(tif, 2, 1, 3, 0, {10, 20, 30, 40, 50, 60}));
    const std::string claimed = dir.at("img.tplug");
    writeFile(claimed, "image");
    static const char* const suffixes[] = {"_r", "_l", "_u", "_d", "_f", "_b"};
    for (const char* suffix : suffixes)
        writePNG(dir.at(std::string("sky") + suffix + ".png"));
    ScratchDir frames;
    writePNG(frames.at("frame1.png"));
    writePNG(frames.at("frame2.png"));
    const std::string noclose = brokenPlugins.at("noclose.so");

    auto registerPNG = [&] { ASSERT_NE(ZgTextureKey(png.c_str()).findOrCreateTexture(0), nullptr); };
    auto read = [](const std::string& path) {
        StderrCapture printed;
        const std::string outcome = pixelsOutcome(zgtest::readPixels(path));
        return printed.text().empty() ? outcome : outcome + ", printed " + printed.text();
    };

    const Row rows[] = {
        {"an image ImageMagick reads", nullptr, [&] { return read(png); },
         "pixels 2x1", {}, "no pixels", {}},
        {"a TIFF image", nullptr, [&] { return read(tif); }, "pixels 2x1", {}, "no pixels", {}},
        // A claimant that delivers serves the read; the pending error is neither printed
        // nor cleared by the conversion.
        {"an image a plug-in serves", nullptr, [&] { return read(claimed); },
         "pixels 3x2", {}, "pixels 3x2", {}},
        {"readability of an unclaimed file", nullptr,
         [&] { return ZgCheckImageReadable(png.c_str(), ZtGlobalStatus()) ? "readable" : "unreadable"; },
         "readable", {}, "unreadable", {}},
        {"readability of a claimed file", nullptr,
         [&] { return ZgCheckImageReadable(claimed.c_str(), ZtGlobalStatus()) ? "readable" : "unreadable"; },
         "readable", {}, "readable", {}},
        // Only the failed load's own newest error is demoted, never the pending one.
        {"a scan with a plug-in that does not load", nullptr,
         [&] {
             usePlugins(brokenPlugins);
             manager().scan(ZtGlobalStatus());
             return "plug-ins " + std::to_string(manager().pluginCount());
         },
         "plug-ins 1",
         {"W: Error loading image reading plugin: " + noclose,
          "E: Plugin does not contain the function: orvan_image_reader_close_image."},
         "plug-ins 1",
         {"W: Error loading image reading plugin: " + noclose,
          "E: Plugin does not contain the function: orvan_image_reader_close_image."}},
        {"a texture of a new key", nullptr,
         [&] { return textureOfKey(png); },
         "texture registered 1", {}, "none registered 0", {}},
        // The registered texture is found before any test of the chain.
        {"a texture of a registered key", registerPNG,
         [&] { return textureOfKey(png); },
         "texture registered 1", {}, "texture registered 1", {}},
        {"a two-dimensional load", nullptr,
         [&] { return loadOf<ZgTexture2d>(png); },
         "loaded 2x1", {}, "not loaded", {}},
        // A claimant answers the readability and serves the pixels: the read's test of the
        // chain stops the load.
        {"a two-dimensional load of a claimed file", nullptr,
         [&] { return loadOf<ZgTexture2d>(claimed); },
         "loaded 3x2", {}, "not loaded", {"E: Unable to read texture '" + claimed + "'."}},
        {"a sphere load", nullptr,
         [&] { return loadOf<ZgTextureSphere>(png); },
         "loaded 2x1", {}, "not loaded", {"E: Unable to read texture '" + png + "'."}},
        {"a cube load", nullptr,
         [&] {
             ZgTextureCube t;
             t.load(dir.at("sky.png").c_str(), nullptr);
             return "faces " + std::to_string(t.faceFiles.count());
         },
         "faces 6", {}, "faces 0", {"E: Unable to read texture '" + dir.at("sky_r.png") + "'."}},
        {"a numbered frame sequence", nullptr,
         [&] {
             ZgTexture2d t;
             const bool handled = ZgLoadFrameSequence(t, frames.at("frame%N.png").c_str());
             return std::string(handled ? "sequence" : "no sequence") + ", frames " +
                    std::to_string(t.frames.count());
         },
         "sequence, frames 2", {}, "sequence, frames 0", {}},
    };

    for (const Row& row : rows) {
        for (Pending pending : AllPendings) {
            SCOPED_TRACE(std::string(row.name) + ", pending " + pendingName(pending));
            ZgClearTextureRegistry();
            usePlugins(plugins);
            ZtGlobalStatus().clear();
            if (row.prepare)
                row.prepare();
            leavePending(pending);
            const std::string outcome = row.run();
            const bool stops = pending == Pending::Error;
            EXPECT_EQ(outcome, stops ? row.stopped : row.clean);
            EXPECT_EQ(taggedMessageTexts(), withPending(stops ? row.stoppedMessages : row.cleanMessages, pending));
        }
    }
}

}  // namespace
