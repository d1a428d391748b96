/*
 * Exercises the image reader plug-ins through the process-wide manager: scanning a directory,
 * loading or rejecting libraries, reading, querying and unloading. A test installs copies of
 * prebuilt libraries, triggers a scan either directly or through its first read, and compares the
 * results with the recorded messages and with the calls the plug-ins logged. A directory is
 * scanned once and the outcome kept until unloadAll, so libraries have to be in place before the
 * first use. The manager, the global status and the log variable are shared by the whole process,
 * which is why the fixture resets them around each test.
 */
#include "ZgImageReaderPlugin.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ZgImagePixels.h"
#include "ZgImageTestSupport.h"
#include "ZtDirectory.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

using namespace zgtest;

namespace {

// Each case has a plug-in directory of its own holding copies of the test plug-ins
// (complete, noclose, init0: see tests/graphics/plugins), and a log of their calls.
class PluginTest : public testing::Test
{
protected:
    // The manager is a singleton, so libraries and the scanned flag of an earlier test would
    // survive without unloadAll. The new directory only counts because the next use scans afresh.
    // A failed assertion here makes gtest skip the test body, so no test runs without its
    // directories.
    void SetUp() override
    {
        ASSERT_FALSE(plugins.path().empty());
        ASSERT_FALSE(images.path().empty());
        log = images.at("calls.log");
        setenv("ZG_TEST_PLUGIN_LOG", log.c_str(), 1);
        ZtSetPluginDirectory(ZtStr(plugins.path().c_str()));
        manager().unloadAll();
        ZtGlobalStatus().clear();
    }
    void TearDown() override
    {
        // Unloading calls the release entry of loaded plug-ins, so it comes while the log variable
        // is still set, and before the fixture's directories are destroyed along with its members.
        manager().unloadAll();
        unsetenv("ZG_TEST_PLUGIN_LOG");
        ZtGlobalStatus().clear();
    }

    static ZgImageReaderPluginManager& manager() { return ZgImageReaderPluginManager::instance(); }

    // Copies a built test plug-in into the plug-in directory under the given name.
    std::string install(const char* variant, const std::string& name)
    {
        std::string to = plugins.at(name);
        // Without an overwrite option copy_file throws if the target exists, so a name can be
        // reused only after the old copy is removed.
        std::filesystem::copy_file(std::string(ZG_TEST_PLUGIN_DIR) + "/" + variant + ".so", to);
        return to;
    }

    // The default content is no real image: the complete plug-in serves files by name and makes up
    // the pixels itself, so only tests that involve the next reader need valid bytes.
    std::string image(const std::string& name, const std::string& bytes = "image")
    {
        std::string path = images.at(name);
        writeFile(path, bytes);
        return path;
    }

    // The logged calls, "<library> <entry>" each, and then the log is emptied.
    std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        std::istringstream in(readFile(log));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        // Emptying by removal lets a test call this just to discard what was logged so far. A
        // second call returns only what came after the first.
        std::remove(log.c_str());
        return out;
    }

    // The calls of one entry of one library.
    int count(const std::vector<std::string>& calls, const std::string& call)
    {
        // Whole lines are compared, so "a.so open" counts neither another library's open nor a
        // longer entry name.
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    ScratchDir plugins;
    ScratchDir images;
    std::string log;
};

TEST_F(PluginTest, CompletePluginReadsInCallOrderAndIsReleasedOnUnload)
{
    install("complete", "complete.so");
    std::string path = image("img.tplug");
    Pixels p = readPixels(path);
    ASSERT_TRUE(p.data) << newestText();
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.components, 4);
    // Word i holds alpha, blue, green, red = (i == 4 ? 128 : 255), 30 + i, 20 + i, 10 + i,
    // bottom row first, which is also the output's order.
    EXPECT_EQ(p.bytes(), bytesOf({10, 20, 30, 255, 11, 21, 31, 255, 12, 22, 32, 255,
                                  13, 23, 33, 255, 14, 24, 34, 128, 15, 25, 35, 255}));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_TRUE(manager().isScanned());
    EXPECT_EQ(manager().pluginCount(), 1);

    // Unloading comes before the log is read, as release is logged only then. It also drops the
    // scanned flag, so a later use would scan again.
    manager().unloadAll();
    EXPECT_FALSE(manager().isScanned());
    EXPECT_EQ(manager().pluginCount(), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "complete.so init", "complete.so is_supported", "complete.so open",
                           "complete.so width", "complete.so height", "complete.so fill",
                           "complete.so close", "complete.so release"}));
}

TEST_F(PluginTest, LibrariesThatFailToLoadAreLeftOutWithWarnings)
{
    struct Case
    {
        const char* variant;
        std::vector<std::string> messages;   // newest first, "%s" for the library's path
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"noclose",
         {"Error loading image reading plugin: %s",
          "Plugin does not contain the function: orvan_image_reader_close_image."},
         // its init succeeded, so it is released before it is closed
         {"p.so init", "p.so release"}},
        {"init0",
         {"Error loading image reading plugin: %s",
          "Failure status received from orvan_init_image_reader_plugin."},
         {"p.so init"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        manager().unloadAll();
        // In the first round there is nothing to remove, which the call reports by returning
        // false. In the second it clears the way for install, which cannot overwrite.
        std::filesystem::remove(plugins.at("p.so"));
        std::string library = install(c.variant, "p.so");
        ZtStatusChain chain;
        manager().scan(chain);
        EXPECT_TRUE(manager().isScanned());
        EXPECT_EQ(manager().pluginCount(), 0);

        std::vector<Message> expected;
        for (size_t i = 0; i < c.messages.size(); ++i) {
            std::string text = c.messages[i];
            size_t at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, library);
            // The flag is true for an error. For noclose the expected list is the "Error loading"
            // text with the library's path as a warning, followed by the missing function as an
            // error.
            expected.push_back({text, i != 0});   // only the newest is demoted
        }
        EXPECT_EQ(messages(chain), expected);
        // The log is read after another unload to show that a rejected library gets no further
        // release: noclose was released once during the scan, and init0, whose init failed, not at
        // all.
        manager().unloadAll();
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(PluginTest, AnOlderErrorIsNotDemotedByALoadThatRecordedNothing)
{
    writeFile(plugins.at("junk.so"), "no shared library");   // dlopen fails: no message
    install("noclose", "noclose.so");
    ZtStatusChain chain;
    chain.error("An older failure.");
    manager().scan(chain);
    std::vector<Message> m = messages(chain);
    ASSERT_EQ(m.size(), 3u);
    // This holds in whichever order the two libraries are listed. If junk.so comes first, the
    // older failure is newest when its load fails and must stay an error; if it comes last, the
    // newest message is already noclose's warning.
    EXPECT_EQ(m[0].error, false);   // noclose's newest, demoted
    EXPECT_EQ(m[2], (Message{"An older failure.", true}));

    // The same when the older error is newest at the end of the scan.
    manager().unloadAll();
    // Only junk.so remains, so nothing is ever added on top of the older error and the result no
    // longer depends on the listing order.
    std::filesystem::remove(plugins.at("noclose.so"));
    ZtStatusChain alone;
    alone.error("An older failure.");
    manager().scan(alone);
    EXPECT_EQ(messages(alone), (std::vector<Message>{{"An older failure.", true}}));
}

TEST_F(PluginTest, ClaimantFailuresEndTheRead)
{
    install("complete", "complete.so");
    // The files hold a valid image: ImageMagick would read them, but a claimant that
    // fails ends the read.
    std::string ppm = netpbm("P6", 1, 1, 255, {1, 2, 3});
    struct Case
    {
        const char* name;
        bool exists;
        std::string message;
        // A close is expected only after a successful open, so missing.tplug has none. Where the
        // message comes from the plug-in, it is fetched before the image is closed.
        std::vector<std::string> calls;   // after is_supported
    };
    const Case cases[] = {
        {"w0.tplug", true, "test plug-in: no width",
         {"open", "width", "error_message", "close"}},
        {"h0.tplug", true, "test plug-in: no height",
         {"open", "width", "height", "error_message", "close"}},
        {"fillfail.tplug", true, "test plug-in: fill failed",
         {"open", "width", "height", "fill", "error_message", "close"}},
        {"missing.tplug", false, "test plug-in: cannot open", {"open", "error_message"}},
        {"w0nullmsg.tplug", true, "", {"open", "width", "error_message", "close"}},
        // 65536 x 65536 wraps an int product to 0; refused before anything is allocated
        {"huge.tplug", true, "Unable to read values from image file.",
         {"open", "width", "height", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.exists ? image(c.name, ppm) : images.at(c.name);
        ZtGlobalStatus().clear();
        // Drops the calls of the previous case, so that the log compared below belongs to this
        // read alone.
        calls();
        AllocationWatch watch;
        Pixels p = readPixels(path);
        EXPECT_FALSE(p.data);
        // A plug-in can report a width and still fail later, as for h0.tplug, so the sizes may be
        // handed out only once the whole read has succeeded.
        EXPECT_EQ(p.width, -1) << "sizes stored after a failure";
        ASSERT_TRUE(ZtGlobalStatus().latest());
        EXPECT_EQ(messages(), (std::vector<Message>{{c.message, true}}));
        // The bound is 1 MiB. At four bytes a pixel, 65536 x 65536 would take 16 GiB, so even an
        // attempt at that allocation shows up here.
        EXPECT_LT(AllocationWatch::largest(), 1u << 20);
        std::vector<std::string> expected = {"complete.so is_supported"};
        for (const std::string& call : c.calls)
            expected.push_back("complete.so " + call);
        std::vector<std::string> got = calls();
        // The first case triggers the scan and so logs an init. The later cases find the library
        // loaded and log none.
        if (!got.empty() && got[0] == "complete.so init")
            got.erase(got.begin());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(PluginTest, TheFirstListedClaimantServes)
{
    install("complete", "a.so");
    install("complete", "b.so");
    // The order of a directory listing is not fixed, so the test asks for it instead of assuming
    // that a.so precedes b.so.
    ZtDArray<ZtStr> listed = ZtListDirectory(plugins.path().c_str(), 0, 0, "*.so");
    ASSERT_EQ(listed.count(), 2);
    std::string first = listed[0].chars();
    std::string second = listed[1].chars();

    Pixels p = readPixels(image("img.tplug"));
    ASSERT_TRUE(p.data) << newestText();
    ASSERT_EQ(manager().pluginCount(), 2);
    EXPECT_EQ(ZtBaseName(manager().plugin(0)->path().chars()), ZtStr(first.c_str()));
    std::vector<std::string> log = calls();
    EXPECT_EQ(count(log, first + " fill"), 1);
    EXPECT_EQ(count(log, second + " init"), 1);
    // Two inits plus is_supported, open, width, height, fill and close of the first plug-in make
    // 8. Asking the second one would add its is_supported and give 9.
    EXPECT_EQ(log.size(), 8u) << "the second plug-in was asked";
}

TEST_F(PluginTest, UnclaimedFilesReachTheNextReader)
{
    install("complete", "complete.so");
    std::string ppm = netpbm("P6", 1, 1, 255, {1, 2, 3});
    Pixels plain = readPixels(image("noextension", ppm));
    ASSERT_TRUE(plain.data) << newestText();
    EXPECT_EQ(plain.bytes(), bytesOf({1, 2, 3, 0}));

    // An error already newest ends a read no plug-in claims before the next reader.
    ZtGlobalStatus().clear();
    ZtError("An older failure.");
    // The same file was read successfully above, so only the older error can be what stops this
    // read.
    Pixels again = readPixels(images.at("noextension"));
    EXPECT_FALSE(again.data);
    EXPECT_EQ(messages(), (std::vector<Message>{{"An older failure.", true}}));
}

TEST_F(PluginTest, AMissingDirectoryIsScannedOnceAndFilesGoElsewhere)
{
    // Replaces the directory set in SetUp before anything has been scanned. The path does not
    // exist, yet the scan still has to count as done.
    ZtSetPluginDirectory(ZtStr(plugins.at("absent").c_str()));
    std::string ppm = netpbm("P6", 1, 1, 255, {1, 2, 3});
    Pixels p = readPixels(image("img.tplug", ppm));   // nobody claims it: ImageMagick reads it
    ASSERT_TRUE(p.data) << newestText();
    EXPECT_TRUE(manager().isScanned());
    EXPECT_EQ(manager().pluginCount(), 0);

    // Plug-ins that appear later are not seen until the next scan.
    std::filesystem::create_directory(plugins.at("absent"));
    std::filesystem::copy_file(std::string(ZG_TEST_PLUGIN_DIR) + "/complete.so",
                               plugins.at("absent/complete.so"));
    Pixels later = readPixels(images.at("img.tplug"));
    EXPECT_TRUE(later.data);
    EXPECT_EQ(manager().pluginCount(), 0);
    // The library copied in later was not even initialised, or its init would be in the log.
    EXPECT_TRUE(calls().empty());
}

TEST_F(PluginTest, QueriesOfTheManager)
{
    install("complete", "complete.so");
    std::string img = image("img.tplug");
    std::string missing = images.at("missing.tplug");
    std::string other = image("other.png");
    ZtStatusChain chain;

    int width = 0, height = 0;
    EXPECT_TRUE(manager().imageSize(ZtStr(img.c_str()), width, height, chain));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_FALSE(manager().imageSize(ZtStr(other.c_str()), width, height, chain));
    // No w0.tplug was written in this test, so the plug-in's open is tried and fails. That is the
    // one open without a close counted below.
    EXPECT_FALSE(manager().imageSize(ZtStr(images.at("w0.tplug").c_str()), width, height, chain));

    std::pair<ZgImageReaderPlugin*, int> opened = manager().openImage(ZtStr(img.c_str()), chain);
    EXPECT_EQ(opened.first, manager().plugin(0));
    EXPECT_EQ(opened.second, 7);
    ZgCloseImage(opened.first, opened.second);
    // A null plug-in has to be accepted, so that the pair returned for an unclaimed file can be
    // passed on unchecked.
    ZgCloseImage(nullptr, 3);
    std::pair<ZgImageReaderPlugin*, int> none = manager().openImage(ZtStr(other.c_str()), chain);
    EXPECT_EQ(none.first, nullptr);
    EXPECT_EQ(none.second, -1);

    std::vector<std::string> log = calls();
    // There are three opens, two for img.tplug and one for w0.tplug, and two closes. The unclaimed
    // other.png is never opened.
    EXPECT_EQ(count(log, "complete.so open"), count(log, "complete.so close") + 1)
        << "every successful open but the missing file's is closed";

    // The allocator is never asked for an image above the limit, however it would answer.
    struct Asked { int calls = 0; int64_t count = 0; } asked;
    // The allocator is a plain function with a context pointer, so the lambda captures nothing and
    // reports through Asked. Returning null stands for a lack of memory.
    auto allocator = [](int64_t n, void* context) -> uint32_t* {
        Asked& a = *static_cast<Asked*>(context);
        ++a.calls;
        a.count = n;
        return nullptr;
    };
    chain.clear();
    EXPECT_EQ(manager().readImage(ZtStr(image("huge.tplug").c_str()), width, height, allocator,
                                  &asked, chain), nullptr);
    EXPECT_EQ(asked.calls, 0);
    EXPECT_EQ(messages(chain), (std::vector<Message>{{"Unable to read values from image file.", true}}));
    // An allocator without memory: the same message, the image closed.
    chain.clear();
    calls();
    EXPECT_EQ(manager().readImage(ZtStr(img.c_str()), width, height, allocator, &asked, chain), nullptr);
    // The counter was not reset after huge.tplug, so a total of 1 also confirms that the earlier
    // read never got this far.
    EXPECT_EQ(asked.calls, 1);
    // The allocator is asked for pixels and not bytes: 3 x 2 gives 6 words of 32 bits.
    EXPECT_EQ(asked.count, 6);
    EXPECT_EQ(messages(chain), (std::vector<Message>{{"Unable to read values from image file.", true}}));
    EXPECT_EQ(count(calls(), "complete.so close"), 1);

    int64_t time = 0;
    chain.clear();
    EXPECT_TRUE(manager().imageTimestamp(ZtStr(img.c_str()), time, chain));
    EXPECT_EQ(time, 1234567);
    chain.clear();
    EXPECT_FALSE(manager().imageTimestamp(ZtStr(missing.c_str()), time, chain));
    EXPECT_EQ(messages(chain), (std::vector<Message>{{"test plug-in: no time", true}}));
}

TEST_F(PluginTest, FacadesForTheTextures)
{
    install("complete", "complete.so");
    std::string img = image("img.tplug");
    std::string missing = images.at("missing.tplug");
    std::string other = image("other.png");
    std::string otherMissing = images.at("other-missing.png");

    ZtStatusChain chain;
    EXPECT_TRUE(ZgCheckImageReadable(img.c_str(), chain));
    EXPECT_FALSE(chain.hasMessages());
    EXPECT_FALSE(ZgCheckImageReadable(missing.c_str(), chain));
    // The plug-in's own reason is recorded first and the general message about opening the file
    // goes on top of it, so the general one is newest.
    EXPECT_EQ(messages(chain), (std::vector<Message>{{openMessage(missing), true},
                                                     {"test plug-in: no access", true}}));
    chain.clear();
    EXPECT_TRUE(ZgCheckImageReadable(other.c_str(), chain));
    EXPECT_FALSE(ZgCheckImageReadable(otherMissing.c_str(), chain));
    EXPECT_TRUE(chain.lastIsError());
    // An error already newest makes an unclaimed file unreadable, and nothing is added; a
    // claimed file is still the plug-in's to answer.
    chain.clear();
    chain.error("An older failure.");
    EXPECT_FALSE(ZgCheckImageReadable(other.c_str(), chain));
    EXPECT_TRUE(ZgCheckImageReadable(img.c_str(), chain));
    EXPECT_EQ(messages(chain), (std::vector<Message>{{"An older failure.", true}}));

    EXPECT_EQ(ZgImageTimestamp(img.c_str()), 1234567);
    // This call takes no chain, so a plug-in's failure is printed to stderr and the result is 0.
    // The global status has to stay empty, as checked at the end.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZgImageTimestamp(missing.c_str()), 0);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("test plug-in: no time"), std::string::npos) << printed;
    EXPECT_EQ(ZgImageTimestamp(other.c_str()), ZtFileModificationTime(other.c_str(), false));
    // Without this check the comparison above would also pass if both sides had failed and
    // returned 0.
    EXPECT_NE(ZgImageTimestamp(other.c_str()), 0);
    EXPECT_EQ(ZgImageTimestamp(otherMissing.c_str()), 0);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

}  // namespace
