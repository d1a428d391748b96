/*
 * Drives the compressing output stream and the decompressing input stream end to end: text is
 * saved under a name whose ending picks plain or compressed storage, then checked by reading it
 * back through the stream, as raw bytes or with the gzip command. The fixture gives each test its
 * own directory and compares open descriptors and pipe names before and after, so a leak fails the
 * test that caused it. Messages gather in a ZtStatusChain handed to open and close, mostly checked
 * from the newest entry down. Several cases that might block, or that must change user, run in a
 * child process through EXPECT_EXIT.
 */
#include "ZtCompStream.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

// A private directory for one test, removed with its files afterwards.
class CompStreamTest : public ::testing::Test
{
protected:
    // The snapshots taken here are compared with the same two calls in TearDown, so whatever the
    // process already held before the test cancels out.
    void SetUp() override
    {
        ASSERT_FALSE(dir_.empty());
        fdsBefore_ = openDescriptors();
        tmpBefore_ = pipeNamesInVarTmp();
    }

    // Runs after the test body has returned, when the streams local to it are already destroyed. A
    // leak therefore counts whether it comes from close or from a destructor.
    void TearDown() override
    {
        EXPECT_EQ(openDescriptors(), fdsBefore_) << "a descriptor was left open";
        EXPECT_EQ(pipeNamesInVarTmp(), tmpBefore_) << "a pipe was left in /var/tmp";
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Counts directory entries, not just descriptors: "." and ".." and the descriptor opendir
    // itself uses are included. With only the three standard descriptors open the result is 6. The
    // surplus is the same on both calls, so only the comparison of two counts has a meaning, not
    // the number itself.
    static int openDescriptors()
    {
        int n = 0;
        DIR* d = opendir("/proc/self/fd");
        while (d && readdir(d))
            ++n;
        if (d)
            closedir(d);
        return n;
    }

    static std::vector<std::string> pipeNamesInVarTmp()
    {
        std::vector<std::string> names;
        DIR* d = opendir("/var/tmp");
        while (d) {
            struct dirent* e = readdir(d);
            if (!e)
                break;
            std::string name = e->d_name;
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            if (name.rfind("compifstream", 0) == 0 || name.rfind("compofstream", 0) == 0)
                names.push_back(name);
        }
        if (d)
            closedir(d);
        return names;
    }

    // Copies straight from the stream's buffer until it gives no more. Empty input, or a stream
    // whose open failed, yields "": inserting nothing sets failbit on out, but its string stays
    // empty.
    static std::string readAll(std::istream& in)
    {
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Reads with an ordinary ifstream so that the stored bytes are seen without the stream under
    // test. A file that cannot be opened gives "".
    static std::string fileBytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return readAll(in);
    }

    // Output of a fixed command on a path of our own making (no special characters).
    static std::string commandOutput(const std::string& command)
    {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return out;
        char buf[4096];
        size_t n;
        // The buffer is not terminated and the output may contain zero bytes, so each piece is
        // appended by its count. The loop ends at the first read of 0 bytes, which covers both end
        // of output and an error.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
        return out;
    }

    // True only if both the open and the close succeed. The insertion in between is not tested by
    // itself, because a failed write or a failing compressor has to show in the result of close.
    bool save(const std::string& file, const std::string& text, ZtStatusChain& status)
    {
        ZtCompOFStream out;
        out.open(file.c_str(), status);
        if (!out.good())
            return false;
        out << text;
        return out.close(status);
    }

    // The marker for a failed open differs from every text the tests save, so a refused open
    // cannot pass for an empty file. The result of close is dropped; callers look at the chain for
    // errors met while reading.
    std::string load(const std::string& file, ZtStatusChain& status)
    {
        ZtCompIFStream in;
        in.open(file.c_str(), status);
        if (!in.good())
            return "<open failed>";
        std::string text = readAll(in);
        in.close();
        return text;
    }

    // An empty chain has a null latest(), which becomes "" here, so this can be streamed into a
    // failure text even when no message was left.
    static std::string newest(const ZtStatusChain& status)
    {
        return status.latest() ? status.latest()->message().chars() : "";
    }

    // Must stay declared before dir_: members are initialised in order of declaration, and dir_ is
    // filled from scratch_.path().
    ScratchDir scratch_{"compstreamtest"};
    std::string dir_ = scratch_.path();
    int fdsBefore_ = 0;
    std::vector<std::string> tmpBefore_;
};

const char* const kText = "Zel Character Map File\nv1.00\nPASS {\n  NAME: walk\n}\n";

TEST_F(CompStreamTest, GzipAndCompressRoundTrips)
{
    for (const char* ending : {".gz", ".Z"}) {
        ZtStatusChain status;
        std::string file = path(std::string("out.cm") + ending);
        ASSERT_TRUE(save(file, kText, status)) << ending << ": " << newest(status);
        EXPECT_FALSE(status.hasMessages()) << newest(status);
        std::string bytes = fileBytes(file);
        // Keeps the two index accesses below in range if the file came out empty.
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1f) << ending;
        // Both formats begin with 0x1f and differ in the second byte: 0x8b for gzip, 0x9d for
        // compress. This shows that the ending chose the format, which a round trip alone would
        // not. The cast matters where char is signed: 0x8b would otherwise compare as -117.
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), std::string(ending) == ".gz" ? 0x8b : 0x9d);
        EXPECT_EQ(load(file, status), kText) << ending;
        EXPECT_FALSE(status.hasMessages()) << newest(status);
    }
    // Decompressing with the command itself shows that the file is valid for other programs, not
    // merely for the matching input stream.
    EXPECT_EQ(commandOutput("gzip -dc " + path("out.cm.gz")), kText);
}

TEST_F(CompStreamTest, LargeTextThroughGzip)
{
    // Comes to 668,890 bytes, far more than a pipe holds by default on Linux (64 KiB), so data has
    // to keep flowing while the command runs. The numbered lines make a lost or misplaced block
    // visible in the comparison.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "LINE" + std::to_string(i) + ": some value to compress\n";
    ZtStatusChain status;
    ASSERT_TRUE(save(path("big.gz"), text, status)) << newest(status);
    EXPECT_EQ(load(path("big.gz"), status), text);
    EXPECT_FALSE(status.hasMessages());
}

TEST_F(CompStreamTest, PlainNamesAndResolvedCompressedSiblings)
{
    ZtStatusChain status;
    ASSERT_TRUE(save(path("scene.cm.gz"), kText, status));
    // Only scene.cm.gz exists: scene.cm reads its decompressed text.
    ZtCompIFStream in;
    in.open(path("scene.cm").c_str(), status);
    ASSERT_TRUE(in.good()) << newest(status);
    // True although the name asked for has no compressed ending: the flag follows the file that
    // was found.
    EXPECT_TRUE(in.isCompressed());
    EXPECT_EQ(readAll(in), kText);
    EXPECT_TRUE(in.close());

    // ".jpg" is a plain file.
    ASSERT_TRUE(save(path("image.jpg"), "plain bytes", status));
    // The raw bytes equal the text, so no command touched them. This is where ".jpg" differs from
    // ".jpeg", which goes through cjpeg in JpegCommandsFailClearly.
    EXPECT_EQ(fileBytes(path("image.jpg")), "plain bytes");
    EXPECT_EQ(load(path("image.jpg"), status), "plain bytes");
    EXPECT_FALSE(status.hasMessages()) << newest(status);
}

TEST_F(CompStreamTest, MissingCompressedFileReportsTheCheck)
{
    ZtStatusChain status;
    ZtCompIFStream in;
    in.open(path("x.gz").c_str(), status);
    EXPECT_TRUE(in.fail());
    ASSERT_TRUE(status.hasMessages());
    EXPECT_EQ(newest(status), "Unable to open \"" + path("x.gz") + "\".");
    // A null path shows that the open was refused without a pipe having been named for it.
    EXPECT_TRUE(in.pipePath().isNull());
}

TEST_F(CompStreamTest, SequenceNumbersRise)
{
    ZtCompIFStream a;
    ZtCompIFStream b;
    // Each pair compares two streams of the same class only, so nothing is demanded about how the
    // numbers of input and output streams relate to each other.
    EXPECT_EQ(b.sequence(), a.sequence() + 1);
    ZtCompOFStream c;
    ZtCompOFStream d;
    EXPECT_EQ(d.sequence(), c.sequence() + 1);
}

TEST_F(CompStreamTest, HostileNamesRunNothing)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Working inside the directory lets the bare names be used. With path() in front, a leading
    // dash would no longer be the first character, and the option-like names would test nothing.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Each name would do something else if it reached a shell or an option parser unprotected:
    // command substitution inside quotes, a leading dash, a name that starts like the option "-c",
    // a semicolon, and backquotes after a double quote. The embedded commands would all create a
    // file called "pwned".
    const std::vector<std::string> names = {"a b'$(touch pwned)'.cm.gz", "-leading.cm.gz",
                                            "-c.Z", "semi;touch pwned;.gz", "quote\"`touch pwned`.gz"};
    for (const std::string& name : names) {
        ZtStatusChain status;
        EXPECT_TRUE(save(name, kText, status)) << name << ": " << newest(status);
        EXPECT_EQ(load(name, status), kText) << name;
        EXPECT_FALSE(status.hasMessages()) << name << ": " << newest(status);
        // The same name given relative to another directory.
        EXPECT_EQ(load(path(name), status), kText) << name;
    }
    struct stat st;
    // A non-zero stat means the marker file does not exist. Both this directory and the starting
    // one are checked, since a command might have run in either.
    EXPECT_NE(stat("pwned", &st), 0) << "a file name was run by a shell";
    EXPECT_NE(stat((std::string(cwd) + "/pwned").c_str(), &st), 0);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(CompStreamTest, CorruptInputIsReportedAtTheEnd)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "KEY" + std::to_string(i) + ": value\n";
    // Declared before the input stream on purpose. The failure message arrives during readAll,
    // which is given no chain, so the stream still uses the one passed to open; that chain has to
    // outlive it, and locals are destroyed in reverse order.
    ZtStatusChain status;
    ASSERT_TRUE(save(path("full.gz"), text, status));
    std::string bytes = fileBytes(path("full.gz"));
    {
        // The inner block ends the ofstream's life, which flushes and closes the half file before
        // it is opened for reading.
        std::ofstream cut(path("cut.gz"), std::ios::binary);
        cut.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    ZtCompIFStream in;
    in.open(path("cut.gz").c_str(), status);
    // The open succeeds because the beginning of the archive is intact. gunzip notices the missing
    // half only when it runs out of input, so the chain is checked after the read.
    ASSERT_TRUE(in.good());
    std::string got = readAll(in);
    EXPECT_LT(got.size(), text.size());
    ASSERT_TRUE(status.hasMessages()) << "truncated archive read as success";
    EXPECT_EQ(newest(status), "Unable to decompress file.");
    // Two messages are expected: the general one is newest, and the one that names the command and
    // the file lies directly below it.
    EXPECT_EQ(std::string(status.latest()->older()->message().chars()),
              "Command 'gunzip' failed with exit status 1 while decompressing\n'" + path("cut.gz") + "'.");
}

TEST_F(CompStreamTest, ReaderThatStopsEarlyIsNoFailure)
{
    // Of 4,194,304 bytes only 16 are read. The rest does not fit in a pipe, so gunzip is still
    // writing when the stream is closed and is cut off by it. That ending must not be reported as
    // a failed command.
    std::string text(4 * 1024 * 1024, 'a');
    ZtStatusChain status;
    ASSERT_TRUE(save(path("long.gz"), text, status));
    ZtCompIFStream in;
    in.open(path("long.gz").c_str(), status);
    char buf[16];
    ASSERT_TRUE(in.read(buf, sizeof buf));
    EXPECT_TRUE(in.close());
    EXPECT_FALSE(status.hasMessages()) << newest(status);
    EXPECT_FALSE(in.is_open());
}

TEST_F(CompStreamTest, DestroyedOutputStreamCompletesTheFile)
{
    // Emptied first so that the check after the block sees only messages added by this test. The
    // destructor takes no chain as an argument, which is why the global one is looked at.
    ZtGlobalStatus().clear();
    {
        // The chain comes before the stream so that it still exists while the stream's destructor
        // runs.
        ZtStatusChain status;
        ZtCompOFStream out;
        out.open(path("auto.gz").c_str(), status);
        out << kText;
    }
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    // Reads the file straight after the block, so the destructor must have waited for gzip to
    // finish; otherwise the archive could still be incomplete here.
    EXPECT_EQ(commandOutput("gzip -dc " + path("auto.gz")), kText);
}

TEST_F(CompStreamTest, PlainFilesOfManyBufferLengthsAreComplete)
{
    // Short lines and lines longer than the library's own buffer, past several fillings of
    // the stream's buffer; closed explicitly, left to the destructor, and opened twice.
    std::string text;
    // The filler runs from 0 to 36 characters and starts over (i = 36 gives 36, i = 37 gives
    // none), so line ends fall at ever different places in the buffers.
    for (int i = 0; i < 40000; ++i)
        text += "  LINE" + std::to_string(i) + ": " + std::string(static_cast<size_t>(i % 37), 'x') + "\n";
    text += std::string(300000, 'y') + "\n";
    ZtStatusChain status;
    ASSERT_TRUE(save(path("big.cm"), text, status)) << newest(status);
    EXPECT_EQ(fileBytes(path("big.cm")), text);
    {
        ZtCompOFStream out;
        out.open(path("left.cm").c_str(), status);
        out << text;
    }
    EXPECT_EQ(fileBytes(path("left.cm")), text);
    {
        ZtCompOFStream out;
        out.open(path("first.cm").c_str(), status);
        out << "first\n";
        EXPECT_TRUE(out.close(status));
        // Reuses the same stream object after a successful close. Checking both files below shows
        // that neither the first text nor its state is carried over into the second.
        out.open(path("second.cm").c_str(), status);
        out << text;
        EXPECT_TRUE(out.close(status));
    }
    EXPECT_EQ(fileBytes(path("first.cm")), "first\n");
    EXPECT_EQ(fileBytes(path("second.cm")), text);
    EXPECT_FALSE(status.hasMessages()) << newest(status);
}

TEST_F(CompStreamTest, JpegCommandsFailClearly)
{
    // The jpeg tools of this system refuse -gsi: writing fails at close, reading at the end.
    ZtStatusChain status;
    ZtCompOFStream out;
    out.open(path("image.jpeg").c_str(), status);
    ASSERT_TRUE(out.good()) << newest(status);
    std::string block(1024 * 1024, 'x');   // more than a pipe holds: the write meets EPIPE
    out << block;
    // Reaching this line also shows that writing to a pipe without a reader did not end the
    // process by SIGPIPE.
    EXPECT_FALSE(out.close(status));
    EXPECT_EQ(newest(status), "Unable to write file \"" + path("image.jpeg") + "\".");
    bool sawCommand = false;
    // Only the newest message has a fixed place. The command's own message may lie at any depth
    // below it, so the whole chain is walked.
    for (ZtStatus* s = status.latest(); s; s = s->older())
        if (std::string(s->message().chars()).rfind("Command 'cjpeg' failed with exit status 1", 0) == 0)
            sawCommand = true;
    EXPECT_TRUE(sawCommand);

    // The errors of the write part must go before the next open, because a compressed open does
    // not start while an error is the newest message.
    status.clear();
    {
        std::ofstream f(path("photo.jpeg"), std::ios::binary);
        f << "not really a jpeg";
    }
    ZtCompIFStream in;
    in.open(path("photo.jpeg").c_str(), status);
    // Opening succeeds since the command could be started. Its refusal becomes known only when the
    // read reaches the end, having delivered no bytes.
    ASSERT_TRUE(in.good());
    EXPECT_EQ(readAll(in), "");
    EXPECT_EQ(newest(status), "Unable to decompress file.");
}

// Runs f with PATH set to a directory of our own, restoring it afterwards.
template <class F>
void withPath(const std::string& dir, F f)
{
    // An ASSERT that fails inside f returns from f alone, so the variable is still restored when
    // this function ends.
    ScopedEnv path("PATH", dir);
    f();
}

TEST_F(CompStreamTest, MissingOrBrokenCommands)
{
    ZtStatusChain status;
    // Made while PATH is still intact, because saving needs the real gzip. The reading half below
    // then has a valid archive and can fail only for want of the command.
    ASSERT_TRUE(save(path("in.gz"), kText, status));
    std::string bin = path("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);

    // The directory is still empty, so the search for gzip and gunzip finds nothing. The message
    // must name the command and the file.
    withPath(bin, [&] {
        ZtCompOFStream out;
        out.open(path("out.cm.gz").c_str(), status);
        EXPECT_TRUE(out.fail());
        EXPECT_EQ(newest(status), "Cannot find command 'gzip' to compress\n'" + path("out.cm.gz") +
                                      "'.\nThis command needs to be in your path.");
        EXPECT_FALSE(out.close(status));   // a saver that tests only the close still sees it
        status.clear();   // an error left newest would stop the compressed open by itself
        ZtCompIFStream in;
        in.open(path("in.gz").c_str(), status);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(newest(status), "Cannot find command 'gunzip' to uncompress\n'" + path("in.gz") +
                                      "'.\nThis command needs to be in your path.");
    });

    // Executables that cannot be started.
    for (const char* name : {"gunzip", "gzip"}) {
        std::ofstream fake(bin + "/" + name, std::ios::binary);
        // Together with mode 0755 this gives a file that the search accepts as a command but exec
        // refuses for its content. "Exec format error" is the system's text for that refusal
        // (ENOEXEC).
        fake << "\x7f" << "not a program";
        fake.close();
        ASSERT_EQ(chmod((bin + "/" + name).c_str(), 0755), 0);
    }
    status.clear();
    withPath(bin, [&] {
        ZtCompOFStream out;
        out.open(path("never.gz").c_str(), status);
        EXPECT_TRUE(out.fail());
        // When writing, the system's text is itself the newest message. When reading, as checked
        // below, the general decompression message lies on top of it.
        EXPECT_EQ(newest(status), "Exec format error");

        status.clear();
        ZtCompIFStream in;
        in.open(path("in.gz").c_str(), status);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(newest(status), "Unable to decompress file.");
        // Stops the lambda before the next line would follow a null pointer.
        ASSERT_NE(status.latest()->older(), nullptr);
        EXPECT_EQ(std::string(status.latest()->older()->message().chars()), "Exec format error");
    });
}

TEST_F(CompStreamTest, NamedPipeWithoutPartnerDoesNotHang)
{
    std::string fifo = path("pipe.gz");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The block runs in a child process, so an open that blocked would end in SIGALRM there and be
    // reported as a wrong exit, not hang the test run. Failed EXPECTs in the child would not reach
    // the parent, so the outcome is passed on as the exit code.
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: the opens below must not block at all
            ZtStatusChain status;
            ZtCompOFStream out;
            out.open(fifo.c_str(), status);
            bool writeRefused = out.fail();
            ZtCompIFStream in;
            in.open(fifo.c_str(), status);
            std::string text = readAll(in);
            exit(writeRefused && text.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file named inside another file must be a regular file: a named pipe nobody writes
// and a device that never ends are refused at once instead of blocking or growing for
// ever. The command line's own input may be any file.
TEST_F(CompStreamTest, NamedFilesMustBeRegularUnlessAnyFileIsAsked)
{
    std::string fifo = path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(path("pipe.gz").c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: nothing below may block
            bool refusedAll = true;
            for (const std::string& name : {fifo, path("pipe.gz"), std::string("/dev/zero")}) {
                ZtStatusChain status;
                ZtCompIFStream in;
                in.open(name.c_str(), status);
                // Once false, refusedAll stays false, so one wrong name is enough to fail the
                // child. The chain is new for each name, which ties the newest message to that
                // name.
                refusedAll = refusedAll && in.fail() && !in.is_open() &&
                             newest(status) == "Unable to read \"" + name + "\": not a regular file.";
            }
            ZtStatusChain status;
            refusedAll = refusedAll && ZtOpenRegularFile(fifo.c_str(), status) < 0 &&
                         !ZtCheckRegularFile("/dev/zero", status);
            exit(refusedAll ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    ZtStatusChain status;
    ASSERT_TRUE(save(path("plain.txt"), kText, status));
    EXPECT_EQ(load(path("plain.txt"), status), kText);
    EXPECT_TRUE(ZtCheckRegularFile(path("plain.txt").c_str(), status));
    EXPECT_FALSE(status.hasMessages()) << newest(status);

    // AnyFile: /dev/null reads as empty, as an ordinary stream would.
    ZtCompIFStream in;
    // The same kind of device that the default source refuses is accepted here, because AnyFile
    // was asked for explicitly.
    in.open("/dev/null", status, std::ios::in, ZtCompIFStream::AnyFile);
    EXPECT_TRUE(in.good()) << newest(status);
    EXPECT_EQ(readAll(in), "");
    EXPECT_FALSE(status.hasMessages()) << newest(status);
}

// openPlain reads the file itself, whatever its ending, and never a compressed sibling;
// like open, it refuses anything but a regular file without waiting.
TEST_F(CompStreamTest, PlainOpenReadsTheFileItselfAndOnlyARegularOne)
{
    ZtStatusChain status;
    ASSERT_TRUE(save(path("scene.cm.gz"), kText, status)) << newest(status);
    // The compressed bytes as stored, which openPlain must deliver unchanged in spite of the ".gz"
    // ending.
    const std::string packed = fileBytes(path("scene.cm.gz"));
    {
        ZtCompIFStream in;
        in.openPlain(path("scene.cm.gz").c_str(), status);
        ASSERT_TRUE(in.good()) << newest(status);
        EXPECT_FALSE(in.isCompressed());
        EXPECT_EQ(readAll(in), packed);
        EXPECT_TRUE(in.close());
    }
    ZtCompIFStream sibling;
    // scene.cm.gz is present, and open would resolve this name to it as shown in
    // PlainNamesAndResolvedCompressedSiblings. openPlain must report the name as missing instead.
    sibling.openPlain(path("scene.cm").c_str(), status);
    EXPECT_TRUE(sibling.fail());
    EXPECT_EQ(newest(status), "Unable to open \"" + path("scene.cm") + "\".");
    status.clear();

    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: nothing below may block
            bool refusedAll = true;
            for (const std::string& name : {path("pipe"), std::string("/dev/zero")}) {
                ZtStatusChain refusal;
                ZtCompIFStream in;
                in.openPlain(name.c_str(), refusal);
                refusedAll = refusedAll && in.fail() && !in.is_open() &&
                             newest(refusal) == "Unable to read \"" + name + "\": not a regular file.";
            }
            exit(refusedAll ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CompStreamTest, PlainWriteFailureIsSeenAtClose)
{
    struct stat st;
    if (stat("/dev/full", &st) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    ZtStatusChain status;
    ZtCompOFStream out;
    // Opening /dev/full works, but writing to it fails as on a full disk. The error must therefore
    // come out of close at the latest, with the file named in the message.
    out.open("/dev/full", status);
    ASSERT_TRUE(out.good()) << newest(status);
    out << kText;
    EXPECT_FALSE(out.close(status));
    EXPECT_EQ(newest(status), "Unable to write file \"/dev/full\".");
}

// Each kind of name through one open: what the stream reads, whether the open was refused
// for a readability cause alone (the callers then add nothing), and the messages.
TEST_F(CompStreamTest, OneOpenPerNameWithItsMessages)
{
    ZtStatusChain saving;
    ASSERT_TRUE(save(path("gz.cm.gz"), kText, saving)) << newest(saving);
    ASSERT_TRUE(save(path("z.cm.Z"), kText, saving)) << newest(saving);
    const std::string packed = fileBytes(path("gz.cm.gz"));
    {
        std::ofstream cut(path("cut.cm.gz"), std::ios::binary);
        cut.write(packed.data(), static_cast<std::streamsize>(packed.size() / 2));
    }
    writeFile(path("plain.cm"), kText);
    ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);

    // The two messages for an absent file, newest first: the general one that names the file, then
    // the cause.
    const auto missing = [this](const std::string& name) {
        return std::vector<std::string>{"Unable to open \"" + path(name) + "\".", "File does not exist."};
    };
    const std::string cutFailure =
        "Command 'gunzip' failed with exit status 1 while decompressing\n'" + path("cut.cm.gz") + "'.";
    struct Case {
        std::string name;
        ZtCompIFStream::Source source;
        bool opens;
        bool refused;
        bool compressed;
        std::string text;                    // what reads, when it opens
        std::vector<std::string> messages;   // after reading, newest first
        long long size;                      // fileSize, when it opens
    };
    // The expected sizes are those of the stored files: for compressed names the packed length,
    // not the length of the text that is read.
    const long long plainSize = static_cast<long long>(std::string(kText).size());
    const long long gzSize = static_cast<long long>(packed.size());
    const long long zSize = static_cast<long long>(fileBytes(path("z.cm.Z")).size());
    // The two flags are independent. "absent.cm.gz" counts as compressed though nothing was
    // opened, and "absent.cm" does not. A missing file or a directory sets wasRefused, while a
    // pipe fails the open without setting it. The size of the cut archive, gzSize / 2, rounds down
    // just as the division that cut it did.
    const std::vector<Case> cases = {
        {"plain.cm", ZtCompIFStream::RegularFile, true, false, false, kText, {}, plainSize},
        {"plain.cm", ZtCompIFStream::AnyFile, true, false, false, kText, {}, plainSize},
        {"gz.cm", ZtCompIFStream::RegularFile, true, false, true, kText, {}, gzSize},
        {"gz.cm.gz", ZtCompIFStream::AnyFile, true, false, true, kText, {}, gzSize},
        {"z.cm", ZtCompIFStream::RegularFile, true, false, true, kText, {}, zSize},
        {"cut.cm.gz", ZtCompIFStream::RegularFile, true, false, true, "",
         {"Unable to decompress file.", cutFailure}, gzSize / 2},
        {"absent.cm", ZtCompIFStream::RegularFile, false, true, false, "", missing("absent.cm"), 0},
        {"absent.cm.gz", ZtCompIFStream::AnyFile, false, true, true, "", missing("absent.cm.gz"), 0},
        {"dir", ZtCompIFStream::RegularFile, false, true, false, "", {path("dir") + " is a directory."}, 0},
        {"dir", ZtCompIFStream::AnyFile, false, true, false, "", {path("dir") + " is a directory."}, 0},
        {"pipe", ZtCompIFStream::RegularFile, false, false, false, "",
         {"Unable to read \"" + path("pipe") + "\": not a regular file."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.source == ZtCompIFStream::AnyFile ? " (any file)" : ""));
        ZtStatusChain status;
        ZtCompIFStream in;
        in.open(path(c.name).c_str(), status, std::ios::in, c.source);
        EXPECT_EQ(in.good(), c.opens);
        EXPECT_EQ(in.is_open(), c.opens);
        EXPECT_EQ(in.wasRefused(), c.refused);
        EXPECT_EQ(in.isCompressed(), c.compressed);
        if (c.opens) {
            EXPECT_EQ(in.fileSize(), c.size);
            const std::string text = readAll(in);
            // How much gunzip delivers before it meets the cut is not fixed, so this row only
            // demands less than the full text, and its text field is unused.
            if (c.name == "cut.cm.gz")
                EXPECT_LT(text.size(), std::string(kText).size());
            else
                EXPECT_EQ(text, c.text);
        }
        in.close();
        // Compares the whole chain after the close, so an additional message fails the case just
        // as a missing one does.
        EXPECT_EQ(messageTexts(status), c.messages);
    }
    // /dev/null is a device: refused where only a regular file will do.
    ZtStatusChain status;
    ZtCompIFStream device;
    device.openPlain("/dev/null", status);
    EXPECT_TRUE(device.fail());
    // Being the wrong kind of file is not a readability cause, hence no refusal flag, as for the
    // pipe in the table.
    EXPECT_FALSE(device.wasRefused());
    EXPECT_EQ(messageTexts(status), std::vector<std::string>{"Unable to read \"/dev/null\": not a regular file."});

    // A file without read permission, for a user who is not root.
    writeFile(path("secret.cm"), kText);
    // Leaves write permission for the owner and nothing for anybody else, so reading is denied
    // whether the child stays the owner or becomes another user.
    ASSERT_EQ(chmod(path("secret.cm").c_str(), 0200), 0);
    // Opens the directory for other users, so that the child can still reach the file after
    // changing its user id and fails on the file's own mode.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    const std::string secret = path("secret.cm");
    const auto deniedAsUser = [&secret] {
        // Root ignores permission bits, so a root process first becomes another user. The group
        // has to change first, as the right to do so is lost with setuid. There is no way back,
        // which is why this runs only in the child of EXPECT_EXIT.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return false;
        ZtStatusChain denied;
        ZtCompIFStream in;
        in.open(secret.c_str(), denied);
        const std::vector<std::string> expected = {"Unable to read \"" + secret + "\".",
                                                   "Insufficient access to read file.  Check permissions."};
        return in.fail() && in.wasRefused() && messageTexts(denied) == expected;
    };
    EXPECT_EXIT(exit(deniedAsUser() ? 0 : 1),
        ::testing::ExitedWithCode(0), "");
}

// What was opened is what is read: the name may go or change right after the open.
TEST_F(CompStreamTest, TheOpenedFileIsReadWhateverHappensToItsName)
{
    ZtStatusChain status;
    ASSERT_TRUE(save(path("gone.cm.gz"), kText, status)) << newest(status);
    writeFile(path("swapped.cm"), kText);
    {
        ZtCompIFStream in;
        in.open(path("gone.cm").c_str(), status);
        ASSERT_TRUE(in.good()) << newest(status);
        // Removes the name right after the open. The data stays reachable through the open
        // descriptor, so a stream that opened the file by name again, or let gunzip do so, would
        // fail here.
        ASSERT_EQ(unlink(path("gone.cm.gz").c_str()), 0);
        EXPECT_EQ(readAll(in), kText);
        EXPECT_TRUE(in.close());
    }
    {
        ZtCompIFStream in;
        in.open(path("swapped.cm").c_str(), status);
        ASSERT_TRUE(in.good()) << newest(status);
        ASSERT_EQ(rename(path("swapped.cm").c_str(), path("aside.cm").c_str()), 0);
        // The old name now belongs to a directory, so a second open by name could not deliver the
        // text.
        ASSERT_EQ(mkdir(path("swapped.cm").c_str(), 0700), 0);
        EXPECT_EQ(readAll(in), kText);
        EXPECT_TRUE(in.close());
    }
    EXPECT_FALSE(status.hasMessages()) << newest(status);
}

// A named pipe opened as any file is read from its writer, also one that comes later.
TEST_F(CompStreamTest, NamedPipeAsAnyFileWaitsForItsWriter)
{
    const std::string fifo = path("late");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only
            const pid_t writer = fork();
            if (writer == 0) {
                // Opens once the reader has the pipe open, then writes.
                int fd;
                // A non-blocking open for writing fails with ENXIO as long as no reader has the
                // pipe open, so the writer comes after the reader. The stream must not take the
                // lack of a writer for the end of the file, or the text would be empty.
                while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO) {
                }
                // The 51 bytes are below PIPE_BUF, so the pipe takes them in one piece or not at
                // all.
                const bool put = fd >= 0 && write(fd, kText, strlen(kText)) == static_cast<ssize_t>(strlen(kText));
                // Leaves without the exit handlers and without flushing the output buffers copied
                // by fork, which belong to the parent.
                _exit(put ? 0 : 1);
            }
            ZtStatusChain status;
            ZtCompIFStream in;
            in.open(fifo.c_str(), status, std::ios::in, ZtCompIFStream::AnyFile);
            const std::string text = in.good() ? readAll(in) : "<open failed>";
            int writerStatus = 0;
            waitpid(writer, &writerStatus, 0);
            exit(text == kText && !status.hasMessages() && WIFEXITED(writerStatus) &&
                         WEXITSTATUS(writerStatus) == 0
                     ? 0
                     : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CompStreamTest, CheckReadableResolved)
{
    ZtStatusChain status;
    ASSERT_TRUE(save(path("only.gz"), kText, status));
    // Only "only.gz" exists, so the name without its ending passes just because the compressed
    // sibling is looked up.
    EXPECT_TRUE(ZtCheckReadableResolved(path("only").c_str(), status));
    EXPECT_FALSE(ZtCheckReadableResolved(path("absent").c_str(), status));
    EXPECT_TRUE(status.hasMessages());
}

}  // namespace
