// Image files that are not the raster images their names claim: drawings, scripts and
// documents that ImageMagick's other coders would render, fetch or hand to a program are
// refused without any program run, any other file read or written and any temporary file
// left; names of files that are not regular files are refused at once.
#include "ZgImagePixels.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <magick/MagickCore.h>

#include "ZgImageReaderPlugin.h"
#include "ZgImageTestSupport.h"
#include "ZgTexture.h"
#include "ZgTextureRegistry.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

using namespace zgtest;

namespace {

// The programs ImageMagick's delegates start: every name its delegate file quotes, and the
// usual ones besides.
std::set<std::string> delegatePrograms()
{
    // The fixed list still gives markers when the delegate file is absent or quotes nothing; the
    // set drops names that appear in both.
    std::set<std::string> names = {"inkscape", "rsvg-convert", "gs", "gsx", "gxps", "pcl6",
                                   "convert", "magick", "curl", "wget", "ffmpeg", "dot",
                                   "potrace", "libreoffice", "html2ps", "dvips", "uniconvertor",
                                   "hp2xx", "xdg-open", "display", "lpr", "blender", "dwebp",
                                   "ufraw-batch", "JxrDecApp", "mrsidgeodecode", "ilbmtoppm"};
    const std::string delegates = readFile("/etc/ImageMagick-6/delegates.xml");
    // The file writes quotes inside its attributes as an XML entity. A match must start with a
    // letter, which leaves out quoted options and placeholders: &quot;gs&quot; yields gs, while
    // &quot;%i&quot; yields nothing.
    const std::regex quoted("&quot;([A-Za-z][A-Za-z0-9_.+-]*)&quot;");
    for (std::sregex_iterator it(delegates.begin(), delegates.end(), quoted), end; it != end; ++it)
        names.insert((*it)[1].str());
    return names;
}

// Stops the test process when a read waits: a refused name must never block.
class Deadline
{
public:
    // Installs the handler before starting the timer, so the alarm cannot arrive while the old
    // action is in force.
    explicit Deadline(unsigned seconds)
    {
        struct sigaction action = {};
        action.sa_handler = expired;
        sigaction(SIGALRM, &action, &previous_);
        alarm(seconds);
    }
    // Cancels the timer first; an alarm arriving after the old action is back would end the
    // process without the message.
    ~Deadline()
    {
        alarm(0);
        sigaction(SIGALRM, &previous_, nullptr);
    }
    // A copy would cancel the timer and restore the old action a second time.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    // Runs inside a signal handler, where only async-signal-safe calls are allowed: write and
    // _exit qualify, while stream output and exit do not.
    static void expired(int)
    {
        static const char text[] = "\nA read of a file that is not a regular file did not return.\n";
        ssize_t ignored = write(2, text, sizeof text - 1);
        (void)ignored;
        // Ends the process at once, since the read that is stuck would not return to let the test
        // fail normally.
        _exit(1);
    }
    struct sigaction previous_;
};

// No plug-ins; a marker program for every delegate first on PATH, each noting its name in
// ran when started; TMPDIR a scratch folder of its own, MAGICK_TEMPORARY_PATH unset.
class HostileImageTest : public testing::Test
{
protected:
    // The order matters for PATH: the marker programs are written first, then their folder goes in
    // front of the old value, so that a delegate found by name is a marker and not the installed
    // program.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        // Names a folder that is not created here, so no plug-in is found there; unloading then
        // drops those that an earlier test loaded.
        ZtSetPluginDirectory(ZtStr(dir.at("no-plugins").c_str()));
        ZgImageReaderPluginManager::instance().unloadAll();
        ZtGlobalStatus().clear();
        ASSERT_EQ(mkdir(bin().c_str(), 0700), 0);
        for (const std::string& name : delegatePrograms()) {
            const std::string program = bin() + "/" + name;
            // The marker appends its name and arguments to the file ran. Appending keeps one line
            // for each start, even when several programs run.
            ASSERT_TRUE(writeFile(program, "#!/bin/sh\necho \"" + name + " $*\" >> '" + dir.at("ran") + "'\n"));
            ASSERT_EQ(chmod(program.c_str(), 0700), 0);
        }
        const char* path = std::getenv("PATH");
        pathEnv.reset(new ScopedEnv("PATH", bin() + ":" + (path ? path : "/usr/bin:/bin")));
        tmpEnv.reset(new ScopedEnv("TMPDIR", tmp.path()));
        // A null value unsets the variable, so a setting in the caller's environment does not
        // decide where temporary files go.
        magickTmpEnv.reset(new ScopedEnv("MAGICK_TEMPORARY_PATH", nullptr));
    }
    // Puts the variables back in the reverse order of setting them. The registry is emptied
    // because ZgTextureKey leaves its textures there for the whole process.
    void TearDown() override
    {
        magickTmpEnv.reset();
        tmpEnv.reset();
        pathEnv.reset();
        ZgClearTextureRegistry();
        ZtGlobalStatus().clear();
    }

    std::string bin() const { return dir.at("bin"); }
    // Empty as long as no marker has started, because the file is made by the first one that does.
    std::string ran() const { return readFile(dir.at("ran")); }
    std::string file(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.at(name);
        writeFile(path, bytes);
        return path;
    }

    ScratchDir dir;
    // Temporary folders apart from dir: the tests write their inputs to dir, so only these two can
    // be expected to stay empty.
    ScratchDir tmp{"rigsmith-tmpdir"};
    ScratchDir magickTmp{"rigsmith-magick-tmp"};
    std::unique_ptr<ScopedEnv> pathEnv, tmpEnv, magickTmpEnv;
};

// The markers themselves work: a program started through PATH leaves its line.
TEST_F(HostileImageTest, MarkerProgramsNoteTheirStart)
{
    // Starts the program in a child, as a delegate would be started; waiting for the child makes
    // sure its line is written before it is read. Without this check an empty ran file would prove
    // nothing in the tests below.
    const pid_t child = fork();
    if (child == 0) {
        execlp("inkscape", "inkscape", "--version", static_cast<char*>(nullptr));
        // Reached only if the program could not be started; it keeps the child from running on as
        // a second copy of the test program.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(ran(), "inkscape --version\n");
}

// Ten contents under five extensions, each in two environments, make 100 reads. Each must give no
// pixels and just the open error, and the traces a coder or delegate would leave are looked for
// once at the end.
TEST_F(HostileImageTest, DrawingsScriptsAndDocumentsUnderRasterNamesRunNothing)
{
    // A well-formed image that the contents refer to, so a coder that followed the reference would
    // find something to read.
    const std::string secret = file("secret.ppm", netpbm("P6", 1, 1, 255, {1, 2, 3}));
    // Only the msl content names this path for writing, so its existence would show that the
    // script was carried out.
    const std::string written = dir.at("written.png");
    struct Content { const char* kind; std::string bytes; };
    const Content contents[] = {
        {"svg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                "width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\" fill=\"red\"/>"
                "<image xlink:href=\"" + secret + "\" width=\"4\" height=\"4\"/></svg>\n"},
        {"bare-svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                     "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>\n"},
        {"msl", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<image>\n<read filename=\"" + secret +
                    "\"/>\n<write filename=\"" + written + "\"/>\n</image>\n"},
        {"mvg", "push graphic-context\nviewbox 0 0 4 4\nimage over 0,0 4,4 '" + secret +
                    "'\npop graphic-context\n"},
        {"mvg-viewbox", "viewbox 0 0 4 4\nfill red\nrectangle 0,0 3,3\n"},
        {"ps", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 4 4\n0 0 4 4 rectfill\nshowpage\n"},
        {"eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 4 4\n0 0 4 4 rectfill\n"},
        {"pdf", "%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"},
        {"list", "@" + secret + "\n"},
        {"text", "text:" + secret + "\n"},
    };
    // The .tif name takes the libtiff road and the others go to ImageMagick, so both have to
    // refuse.
    const char* const extensions[] = {".png", ".jpg", ".tga", ".gif", ".tif"};
    // In the first pass the variable stays unset and temporary files would go to TMPDIR; in the
    // second it names a folder of its own. Each is checked for leftovers.
    for (const char* magickTemporaryPath : {static_cast<const char*>(nullptr), magickTmp.path().c_str()}) {
        ScopedEnv magickPath("MAGICK_TEMPORARY_PATH", magickTemporaryPath);
        for (const Content& c : contents)
            for (const char* extension : extensions) {
                const std::string path = file(std::string(c.kind) + extension, c.bytes);
                SCOPED_TRACE(path);
                ZtGlobalStatus().clear();
                // Keeps what libtiff prints about these files out of the test output.
                StderrCapture libtiffComplaints;
                Pixels p = readPixels(path);
                EXPECT_FALSE(p.data);
                // The list is compared whole, so a further message, such as one from a coder that
                // got to work, would fail too.
                EXPECT_EQ(messages(), (std::vector<Message>{{openMessage(path), true}}));
            }
    }
    EXPECT_EQ(ran(), "") << "a delegate program ran";
    struct stat st;
    EXPECT_NE(stat(written.c_str(), &st), 0) << "a script wrote a file";
    EXPECT_EQ(tmp.entries(), std::vector<std::string>()) << "a temporary file was left in TMPDIR";
    EXPECT_EQ(magickTmp.entries(), std::vector<std::string>())
        << "a temporary file was left in MAGICK_TEMPORARY_PATH";

    // A real image still reads, and leaves nothing behind either.
    ZtGlobalStatus().clear();
    // Shows that the refusals above do not come from a reader that refuses everything.
    Pixels p = readPixels(file("real.png", readFile(fixture("images/rgb.png"))));
    EXPECT_TRUE(p.data) << newestText();
    EXPECT_EQ(tmp.entries(), std::vector<std::string>());
}

// Calls ImageMagick directly, past the reader's own look at the content, so what refuses here is
// the policy alone.
TEST_F(HostileImageTest, ImageMagickRefusesOtherCodersAndDelegatesEvenWhenNamedOutright)
{
    // The reader sets ImageMagick's policy when it first uses it.
    Pixels real = readPixels(file("real.png", readFile(fixture("images/rgb.png"))));
    // Required, since without a first read the policy would not be in force and the checks below
    // would mean nothing.
    ASSERT_TRUE(real.data) << newestText();

    const std::string svg = file("drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" "
                                                "height=\"4\"><rect width=\"4\" height=\"4\"/></svg>\n");
    const std::string ps = file("page.ps", "%!PS-Adobe-3.0\n0 0 4 4 rectfill\nshowpage\n");
    const std::string mvg = file("drawing.mvg", "viewbox 0 0 4 4\nrectangle 0,0 3,3\n");
    const std::string list = file("list.txt", dir.at("real.png") + "\n");
    // A prefix names the coder outright, so neither the extension nor the content gets a say in
    // choosing it.
    const std::string names[] = {
        svg, "svg:" + svg, "msvg:" + svg, "mvg:" + mvg, "ps:" + ps, "eps:" + ps, "pdf:" + ps,
        "text:" + list, "@" + list, "https://127.0.0.1:9/a.png", "url:http://127.0.0.1:9/a.png",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ImageInfo* info = AcquireImageInfo();
        CopyMagickString(info->filename, name.c_str(), MaxTextExtent);
        ExceptionInfo* exception = AcquireExceptionInfo();
        Image* image = ReadImage(info, exception);
        EXPECT_EQ(image, nullptr);
        // Reached only when a name was not refused; the image is still freed so that the other
        // names can be tried.
        if (image)
            DestroyImageList(image);
        DestroyExceptionInfo(exception);
        DestroyImageInfo(info);
    }
    // Asks the policy itself, because a null image above could also have another cause, such as a
    // coder that is not installed.
    for (const char* coder : {"SVG", "MSVG", "MSL", "MVG", "PS", "EPS", "PDF", "TEXT", "URL", "HTTPS"})
        EXPECT_FALSE(IsRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, coder)) << coder;
    for (const char* delegate : {"svg:decode", "ps:color", "https:decode", "*"})
        EXPECT_FALSE(IsRightsAuthorized(DelegatePolicyDomain, ExecutePolicyRights, delegate)) << delegate;
    // The policy must not shut out the raster formats that the reader is meant to take.
    for (const char* coder : {"PNG", "JPEG", "GIF", "BMP", "PNM", "TGA", "SGI", "TIFF"})
        EXPECT_TRUE(IsRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, coder)) << coder;
    EXPECT_EQ(ran(), "") << "a delegate program ran";
    EXPECT_EQ(tmp.entries(), std::vector<std::string>());
}

// Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so a reader
// that opened either as a file would not return. The check has to come before that.
TEST_F(HostileImageTest, NamesOfFilesThatAreNotRegularAreRefusedAtOnce)
{
    const std::string pipe = dir.at("pipe.png");
    // The extension sends this one to libtiff, so both roads are tried.
    const std::string tiffPipe = dir.at("pipe.tif");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(tiffPipe.c_str(), 0600), 0);
    auto refusal = [](const std::string& path) {
        return Message{"Unable to read \"" + path + "\": not a regular file.", true};
    };
    // One limit for the whole test, not for each read.
    Deadline deadline(60);

    // Each name goes through the pixel reader, the flat texture, the sphere texture and the
    // registry, because each of them could open the file on its own.
    for (const std::string& path : {pipe, tiffPipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        ZtGlobalStatus().clear();
        Pixels p = readPixels(path);
        EXPECT_FALSE(p.data);
        EXPECT_EQ(messages(), (std::vector<Message>{refusal(path)}));

        ZtGlobalStatus().clear();
        ZgTexture2d flat;
        flat.load(path.c_str(), nullptr);
        EXPECT_EQ(flat.pixels, nullptr);
        EXPECT_EQ(messages(), (std::vector<Message>{refusal(path)}));

        ZtGlobalStatus().clear();
        ZgTextureSphere sphere;
        sphere.load(path.c_str(), nullptr);
        EXPECT_EQ(sphere.pixels, nullptr);
        EXPECT_EQ(messages(), (std::vector<Message>{refusal(path)}));

        ZtGlobalStatus().clear();
        // Only the kind of the last message is checked here, not its text.
        EXPECT_EQ(ZgTextureKey(path.c_str()).findOrCreateTexture(0), nullptr);
        EXPECT_TRUE(ZtLastStatusIsError());
    }

    // A cube face that is a pipe.
    const char* faces[] = {"sky_r.png", "sky_l.png", "sky_u.png", "sky_d.png", "sky_f.png", "sky_b.png"};
    for (const char* face : faces)
        file(face, readFile(fixture("images/rgb.png")));
    // mkfifo fails when the name exists, so the regular file has to go first.
    ASSERT_EQ(unlink(dir.at("sky_u.png").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.at("sky_u.png").c_str(), 0600), 0);
    ZtGlobalStatus().clear();
    ZgTextureCube cube;
    cube.load(dir.at("sky.png").c_str(), nullptr);
    EXPECT_EQ(messages(), (std::vector<Message>{refusal(dir.at("sky_u.png"))}));
    // The right and left faces were read before the pipe was met, and loading stopped there: the
    // three after it are not counted although their files are good.
    EXPECT_EQ(cube.faceFiles.count(), 2);

    // An alpha override that is a pipe: the texture loads without it, with a warning.
    const std::string image = file("image.png", readFile(fixture("images/rgb.png")));
    ZtGlobalStatus().clear();
    ZgTexture2d withOverride;
    withOverride.load(image.c_str(), pipe.c_str());
    EXPECT_NE(withOverride.pixels, nullptr);
    // The same text as a refused image, but recorded as a warning, since the texture is usable
    // without the override.
    EXPECT_EQ(messages(), (std::vector<Message>{{refusal(pipe).text, false}}));
    EXPECT_TRUE(withOverride.alphaFile.path().isNull());
}

TEST_F(HostileImageTest, TextureLoadsKeepTheirMessagesForMissingFilesAndDirectories)
{
    const std::string missing = dir.at("missing.png");
    const std::string directory = dir.at("directory.png");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    ZgTexture2d flat;
    flat.load(missing.c_str(), nullptr);
    // messages() lists the newest first, so the missing file was noted before the open error.
    EXPECT_EQ(messages(), (std::vector<Message>{{openMessage(missing), true}, {"File does not exist.", true}}));
    ZtGlobalStatus().clear();
    ZgTextureSphere sphere;
    sphere.load(directory.c_str(), nullptr);
    EXPECT_EQ(messages(), (std::vector<Message>{{directory + " is a directory.", true}}));
}

}  // namespace
