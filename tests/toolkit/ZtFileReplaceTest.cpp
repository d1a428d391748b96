/*
 * Drives ZtReplaceFile and checks that a save of a regular file either puts the complete new text
 * in place or leaves the old file as it was, with no temporary of its own left beside it. The
 * fixture gives a test its own directory under /tmp, and most saves go through saveText, which
 * nests the checked writer inside the replacing call. Results are read back from the files, from
 * leftovers() and from the global status chain, which takeMessages empties as it reads. Saves that
 * must end their process run in a death-test child, and the parent then inspects the directory the
 * child worked in.
 */
#include "ZtFileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtCompStream.h"
#include "ZtFatal.h"
#include "ZtStatus.h"

namespace fs = std::filesystem;

namespace {

// Returns the global messages newest first, each with its severity in front, so that one string
// comparison covers both. The chain is emptied afterwards, so a second call reports only what came
// later.
std::vector<std::string> takeMessages()
{
    std::vector<std::string> texts;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        texts.push_back(std::string(s->isError() ? "E " : "W ") + s->message().chars());
    ZtGlobalStatus().clear();
    return texts;
}

// A save that writes text through the checked writer.
bool saveText(const std::string& path, const std::string& text)
{
    // The checked writer's result is passed on as the answer of the callback, which is how a
    // failed write becomes a failed save.
    return ZtReplaceFile(ZtStr(path.c_str()), [&](const char* file) {
        return ZtWriteCheckedFile(file, [&](std::ostream& out) { out << text; });
    });
}

class ZtFileReplaceTest : public ::testing::Test
{
protected:
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    void SetUp() override
    {
        char pattern[] = "/tmp/filereplacetestXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ZtGlobalStatus().clear();
    }
    // The hook and the status chain are process-wide, so they are reset here even when a test
    // stops early at an ASSERT. Owner permissions are added back before the removal, because a
    // directory without write and search permission cannot be emptied. The error_code overloads
    // keep a failed cleanup from throwing.
    void TearDown() override
    {
        ZtSetReplaceFileTestHook(nullptr);
        ZtGlobalStatus().clear();
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Names in the directory that the save did not ask for: temporary files left behind.
    std::vector<std::string> leftovers(const std::string& in = std::string()) const
    {
        // rfind with position 0 matches only at the start of the name, so ".rigsmith-ab" is
        // counted and "x.rigsmith-ab" is not. Bare names are returned; callers join them with
        // path() again.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(in.empty() ? dir : in)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".rigsmith-", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    std::string dir;
};

// One table covers new, existing, linked and long names, and each row names both the path saved to
// and the file that must hold the text.
TEST_F(ZtFileReplaceTest, SavesCompleteFilesWhereverTheNameLeads)
{
    fs::create_directory(path("sub"));
    writeFile(path("old.cm"), "old\n");
    // 0640 differs from the 0644 a new file gets under the mask set below, so a save that created
    // the file afresh without copying the mode would show.
    ASSERT_EQ(0, ::chmod(path("old.cm").c_str(), 0640));
    writeFile(path("sub/target.cm"), "old\n");
    ASSERT_EQ(0, ::symlink("sub/target.cm", path("link.cm").c_str()));
    // The directory sub exists but created.cm does not, so the save has to create the file at the
    // link's target. Relative targets are resolved from the directory of the link.
    ASSERT_EQ(0, ::symlink("sub/created.cm", path("dangling.cm").c_str()));
    // File systems commonly allow 255 bytes for a name. A temporary named by putting the ten bytes
    // of ".rigsmith-" before this one would need 260 and could not be created.
    const std::string longName(250, 'n');

    struct Case
    {
        const char* what;
        std::string output;     // the name saved to
        std::string holder;     // the file that must hold the text afterwards
        mode_t mode;            // its mode afterwards
    };
    // A fixed mask makes the expected mode independent of the caller's environment: a file asked
    // for with 0666 becomes 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    const Case cases[] = {
        {"a new file", path("new.cm"), path("new.cm"), 0644},
        {"an existing file keeps its mode", path("old.cm"), path("old.cm"), 0640},
        {"a link's target is replaced", path("link.cm"), path("sub/target.cm"), 0644},
        {"a dangling link's target is created", path("dangling.cm"), path("sub/created.cm"), 0644},
        {"a 250-byte name", path(longName), path(longName), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(saveText(c.output, "new text\n"));
        EXPECT_TRUE(takeMessages().empty());
        EXPECT_EQ("new text\n", readFile(c.holder));
        struct stat info;
        ASSERT_EQ(0, ::stat(c.holder.c_str(), &info));
        // The mask 07777 drops the file type bits and keeps the permission, set-id and sticky
        // bits.
        EXPECT_EQ(c.mode, info.st_mode & 07777);
        EXPECT_TRUE(leftovers().empty());
        // For the two links the file being replaced lies in sub, so a temporary could be left
        // there too.
        EXPECT_TRUE(leftovers(path("sub")).empty());
    }
    ::umask(mask);
    // lstat looks at the links themselves. A rename onto the link's own name would have turned it
    // into a regular file.
    struct stat link;
    ASSERT_EQ(0, ::lstat(path("link.cm").c_str(), &link));
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(0, ::lstat(path("dangling.cm").c_str(), &link));
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// The writer completes its output without trouble and then answers false, so the answer alone must
// be enough to drop the temporary.
TEST_F(ZtFileReplaceTest, AFailedWriterLeavesTheOldFile)
{
    writeFile(path("out.cm"), "old\n");
    bool wrote = false;
    EXPECT_FALSE(ZtReplaceFile(ZtStr(path("out.cm").c_str()), [&](const char* file) {
        ZtCompOFStream out;
        out.open(file, ZtGlobalStatus());
        out << "half";
        out.close(ZtGlobalStatus());
        wrote = true;
        return false;
    }));
    // Shows that the callback ran to its end, so the failure above comes from its answer and not
    // from an earlier refusal.
    EXPECT_TRUE(wrote);
    EXPECT_EQ("old\n", readFile(path("out.cm")));
    EXPECT_TRUE(leftovers().empty());
}

// The callback sees the output's own name, yet opening that name for writing lands in the
// temporary.
TEST_F(ZtFileReplaceTest, TheWriterIsGivenTheCallersNameAndWritesIntoTheTemporary)
{
    writeFile(path("out.cm"), "old\n");
    std::string given;
    std::string duringSave;
    EXPECT_TRUE(ZtReplaceFile(ZtStr(path("out.cm").c_str()), [&](const char* file) {
        given = file;
        bool ok = ZtWriteCheckedFile(file, [](std::ostream& out) { out << "new\n"; });
        // Read after the new text is written and closed but before the callback returns, which is
        // the last moment at which the output must still hold the old text.
        duringSave = readFile(path("out.cm"));
        return ok;
    }));
    EXPECT_EQ(path("out.cm"), given);
    EXPECT_EQ("old\n", duringSave);   // the output is untouched until the rename
    EXPECT_EQ("new\n", readFile(path("out.cm")));
}

// A writer that cannot get a descriptor of the temporary (the process is out of them)
// fails the save: it must not open the output itself instead.
TEST_F(ZtFileReplaceTest, NoDescriptorForTheTemporaryFailsTheSaveAndKeepsTheOldFile)
{
    // The second name takes the path through the compressor, which has to get at the temporary as
    // well.
    for (const char* name : {"out.cm", "out.cm.gz"}) {
        writeFile(path(name), "old\n");
        // Starts as true so that a callback that never ran fails the check below instead of
        // passing it.
        bool opened = true;
        EXPECT_FALSE(ZtReplaceFile(ZtStr(path(name).c_str()), [&](const char* file) {
            std::vector<int> held;
            // Opens /dev/null until the process has no descriptor left; the first negative result
            // ends the loop.
            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                held.push_back(fd);
            ZtCompOFStream out;
            out.open(file, ZtGlobalStatus());
            opened = out.good();
            // The descriptors are given back only after the result of the open is recorded, and
            // before the callback returns, since reading the file and listing the directory need
            // some again.
            for (int fd : held)
                ::close(fd);
            out << "new\n";
            out.close(ZtGlobalStatus());
            return opened;
        })) << name;
        EXPECT_FALSE(opened) << name;
        EXPECT_EQ("old\n", readFile(path(name))) << name;
        EXPECT_TRUE(leftovers().empty()) << name;
        const std::vector<std::string> messages = takeMessages();
        ASSERT_FALSE(messages.empty()) << name;
        EXPECT_NE(messages.front().find("Unable to create file"), std::string::npos) << messages.front();
    }
}

// The race: between the temporary's creation and the final steps someone swaps it for a
// link to another file. Nothing may follow the link, and the save must fail.
std::string swapTarget;
// The hook is a plain function pointer and cannot capture anything, so the link's target comes
// from the global swapTarget. It has no way to report failure either, hence the abort.
void swapForLink(const char* temporary)
{
    ::unlink(temporary);
    if (::symlink(swapTarget.c_str(), temporary) != 0)
        std::abort();
}
// Leaves an ordinary file under the temporary's name, so looking for a symbolic link would not be
// enough to notice the swap.
void swapForFile(const char* temporary)
{
    ::unlink(temporary);
    writeFile(temporary, "someone else's\n");
}

// The hook runs inside the save and swaps the temporary; the save must then fail with the victim
// and the old output both unchanged.
TEST_F(ZtFileReplaceTest, ATemporarySwappedBeforeTheFinalStepsFailsTheSave)
{
    struct Case
    {
        const char* what;
        void (*hook)(const char*);
        bool linkLeft;   // the swapped-in link is left where it is
    };
    const Case cases[] = {
        {"swapped for a link", swapForLink, true},
        {"swapped for another file", swapForFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        swapTarget = path("victim");
        writeFile(swapTarget, "secret\n");
        ASSERT_EQ(0, ::chmod(swapTarget.c_str(), 0600));
        writeFile(path("out.cm"), "old\n");
        // The output's mode and owner are made to differ from the victim's 0600 and current user.
        // If either were applied through the swapped-in link, the checks on the victim would show
        // it.
        ASSERT_EQ(0, ::chmod(path("out.cm").c_str(), 0666));
        ASSERT_EQ(0, ::chown(path("out.cm").c_str(), 65534, 65534));

        ZtSetReplaceFileTestHook(c.hook);
        EXPECT_FALSE(saveText(path("out.cm"), "new\n"));
        // Taken out at once, so that no later save runs it.
        ZtSetReplaceFileTestHook(nullptr);
        std::vector<std::string> got = takeMessages();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ("E The temporary file of \"" + path("out.cm") + "\" was replaced by another; nothing was saved.",
                  got[0]);

        struct stat victim;
        ASSERT_EQ(0, ::lstat(swapTarget.c_str(), &victim));
        EXPECT_EQ(0600u, victim.st_mode & 07777);
        EXPECT_EQ(::getuid(), victim.st_uid);
        EXPECT_EQ("secret\n", readFile(swapTarget));
        EXPECT_EQ("old\n", readFile(path("out.cm")));
        // What was swapped in is not ours to remove.
        EXPECT_EQ(1u, leftovers().size());
        // Removed by the test itself, so that the next case counts from zero again.
        for (const std::string& name : leftovers())
            fs::remove(path(name));
    }
}

TEST_F(ZtFileReplaceTest, NoTemporaryFileMeansNoSave)
{
    // Root is not held back by directory permissions, so the case has to run as another user, and
    // only root can switch to one.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user in a child";
    // A directory that an unprivileged user cannot write, holding a file that user can.
    writeFile(path("out.cm"), "old\n");
    ASSERT_EQ(0, ::chmod(path("out.cm").c_str(), 0666));
    // mkdtemp makes the directory with mode 0700. With 0755 the other user can reach the file in
    // it but still cannot create entries.
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0755));
    const std::string output = path("out.cm");
    // The group is changed first, because after setuid the process may no longer do so. The child
    // exits with 1 for the expected refusal, 2 for any other outcome and 3 if the switch of user
    // failed.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(3);
            bool saved = saveText(output, "new\n");
            std::vector<std::string> got = takeMessages();
            std::_Exit(!saved && !got.empty() &&
                               got[0] == "E Unable to save file \"" + output +
                                             "\": no temporary file can be made beside it."
                           ? 1
                           : 2);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("old\n", readFile(output));
    EXPECT_TRUE(leftovers().empty());
}

// A rename would put a regular file in the place of the device or pipe, so these outputs have to
// be opened and written themselves.
TEST_F(ZtFileReplaceTest, AnOutputThatIsNoRegularFileIsWrittenDirectly)
{
    EXPECT_TRUE(saveText("/dev/null", "text\n"));
    EXPECT_TRUE(takeMessages().empty());
    ASSERT_EQ(0, ::mkfifo(path("fifo").c_str(), 0600));
    // Opening a pipe for writing waits for a reader, so a child reads it to the end while the
    // parent saves. The child leaves through _Exit and reports the comparison in its exit code.
    pid_t reader = ::fork();
    if (reader == 0) {
        std::string got = readFile(path("fifo"));
        std::_Exit(got == "text\n" ? 0 : 1);
    }
    EXPECT_TRUE(saveText(path("fifo"), "text\n"));
    int status = 0;
    ASSERT_EQ(reader, ::waitpid(reader, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A scratch directory put first on PATH, holding fake commands.
class FakeCommands
{
public:
    // The old PATH is stored before it is changed. It stays behind the new directory, so commands
    // without a fake, such as cat in a script, are still found.
    explicit FakeCommands(const std::string& dir) : dir_(dir), old_(getenv("PATH") ? getenv("PATH") : "")
    {
        fs::create_directory(dir_);
        ::setenv("PATH", (dir_ + ":" + old_).c_str(), 1);
    }
    // Restores the search path when the object leaves its scope, also when an ASSERT returns
    // early.
    ~FakeCommands() { ::setenv("PATH", old_.c_str(), 1); }
    void add(const std::string& name, const std::string& script) const
    {
        // The interpreter line is added here, so callers pass only the body of the script.
        writeFile(dir_ + "/" + name, "#!/bin/sh\n" + script);
        ::chmod((dir_ + "/" + name).c_str(), 0755);
    }

private:
    std::string dir_;
    std::string old_;
};

TEST_F(ZtFileReplaceTest, ACompressorThatWritesNothingFailsTheSave)
{
    writeFile(path("out.cm.gz"), "old compressed bytes");
    FakeCommands fake(path("bin"));
    // The fake reads all its input and exits with 0, so neither a broken pipe nor the exit status
    // gives it away. Only the empty output does.
    fake.add("gzip", "cat >/dev/null\nexit 0\n");
    EXPECT_FALSE(saveText(path("out.cm.gz"), "new\n"));
    std::vector<std::string> got = takeMessages();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ("E The compressor wrote nothing for \"" + path("out.cm.gz") + "\".", got[0]);
    EXPECT_EQ("old compressed bytes", readFile(path("out.cm.gz")));
    EXPECT_TRUE(leftovers().empty());
}

// The link and its target have different endings, and it is the name passed to the save that
// decides about compression, not the name of the file that receives the data.
TEST_F(ZtFileReplaceTest, CompressionIsChosenByTheNameGiven)
{
    writeFile(path("real.cm.gz"), "old\n");
    ASSERT_EQ(0, ::symlink("real.cm.gz", path("link.cm").c_str()));
    ASSERT_TRUE(saveText(path("link.cm"), "plain text\n"));
    EXPECT_EQ("plain text\n", readFile(path("real.cm.gz")));
    ZtCompIFStream in;
    in.open(path("link.cm").c_str(), ZtGlobalStatus());
    ASSERT_TRUE(in.good());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ("plain text", line);
    in.close();

    // And the other way round: a ".gz" name saves gzip data whatever the target's name.
    ASSERT_EQ(0, ::symlink("real.cm", path("link.cm.gz").c_str()));
    ASSERT_TRUE(saveText(path("link.cm.gz"), "packed\n"));
    const std::string packed = readFile(path("real.cm"));
    // Must hold before the two bytes are indexed; every gzip stream starts with them.
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ('\x1f', packed[0]);
    EXPECT_EQ('\x8b', packed[1]);
    ZtCompIFStream again;
    again.open(path("link.cm.gz").c_str(), ZtGlobalStatus());
    std::getline(again, line);
    EXPECT_EQ("packed", line);
    again.close();
    EXPECT_TRUE(takeMessages().empty());
}

// A save that kills its own process half way: the signal's usual end, no temporary left,
// the old output as it was.
void saveAndRaise(const std::string& output, int signal)
{
    // SIGQUIT dumps core by default; the zero limit keeps the child from leaving a core file.
    struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ZtReplaceFile(ZtStr(output.c_str()), [&](const char* file) {
        return ZtWriteCheckedFile(file, [&](std::ostream& out) {
            // Sixteen blocks of 64 KiB make 1 MiB, which is flushed so that the signal arrives
            // when data has really left the stream.
            const std::string block(64 * 1024, 'x');
            for (int i = 0; i < 16; ++i)
                out << block;
            out.flush();
            ::raise(signal);
            out << block;
        });
    });
    // Reached only if the signal did not end the process, and then the parent's KilledBySignal
    // check fails.
    std::_Exit(0);
}

// Each signal is tried on a plain and a compressed save, with the old file written anew before
// each.
TEST_F(ZtFileReplaceTest, ATerminatingSignalRemovesTheTemporary)
{
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    for (const char* name : {"out.cm", "out.cm.gz"}) {
        for (int signal : signals) {
            SCOPED_TRACE(std::string(name) + " " + strsignal(signal));
            writeFile(path(name), "old\n");
            EXPECT_EXIT(saveAndRaise(path(name), signal), ::testing::KilledBySignal(signal), "");
            EXPECT_EQ("old\n", readFile(path(name)));
            EXPECT_TRUE(leftovers().empty());
        }
    }
    // After a save, the signals are as they were.
    struct sigaction now;
    ASSERT_EQ(0, ::sigaction(SIGTERM, nullptr, &now));
    EXPECT_EQ(SIG_DFL, now.sa_handler);
}

TEST_F(ZtFileReplaceTest, AnIgnoredSignalStaysIgnoredDuringASave)
{
    writeFile(path("out.cm"), "old\n");
    // Runs in a child so that the ignored SIGHUP does not stay set in the test process. If the
    // save put a handler of its own over SIG_IGN, the raised signal could end the child before it
    // exits with 0.
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            bool saved = ZtReplaceFile(ZtStr(path("out.cm").c_str()), [&](const char* file) {
                return ZtWriteCheckedFile(file, [](std::ostream& out) {
                    ::raise(SIGHUP);
                    out << "new\n";
                });
            });
            std::_Exit(saved ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("new\n", readFile(path("out.cm")));
}

TEST_F(ZtFileReplaceTest, RunningOutOfMemoryDuringASaveRemovesTheTemporary)
{
    for (const char* name : {"out.cm", "out.cm.gz"}) {
        SCOPED_TRACE(name);
        writeFile(path(name), "old\n");
        const std::string output = path(name);
        // ZtOutOfMemory ends the process from within the writer, so control never returns to
        // ZtReplaceFile and the temporary has to be removed on the way out. The anchored pattern
        // also demands that nothing else is printed.
        EXPECT_EXIT(ZtReplaceFile(ZtStr(output.c_str()),
                                  [&](const char* file) {
                                      return ZtWriteCheckedFile(file, [](std::ostream& out) {
                                          out << std::string(300000, 'x');
                                          ZtOutOfMemory(1u << 30);
                                      });
                                  }),
                    ::testing::ExitedWithCode(1), "^ERROR: Out of memory\\.\n$");
        EXPECT_EQ("old\n", readFile(output));
        EXPECT_TRUE(leftovers().empty());
    }
}

}  // namespace
