/*
 * Checks the path, file and process helpers of ZtFile against real files in a scratch directory,
 * mostly with tables of cases that run through one loop. Results are compared as text, with null
 * answers spelled out by str(), and messages are compared newest first, both on a local chain and
 * on the global one. Checks that depend on missing permissions run through expectUnprivileged in a
 * child that has given up root. Other changes to process state that would disturb later tests,
 * such as the working directory or the descriptor limit, are made in children too.
 */
#include "ZtFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "TestSupport.h"
#include "ZtStatus.h"

namespace {

// Makes a null string differ from an empty one in a comparison: null becomes "<null>", empty stays
// "". The tables rely on this difference.
std::string str(const ZtStr& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

// Gives up root in a forked child, so that permission checks apply to it.
bool dropPrivileges()
{
    if (::geteuid() != 0)
        return true;
    // The group goes first, since setgid is no longer permitted once the user has changed. The
    // last test confirms that the effective user really is not root any more.
    return ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() != 0;
}

// Runs check in a child without root privileges; it passes when check answers true.
// A failing check says why on standard error, which the failure message shows.
void expectUnprivileged(const std::function<bool()>& check)
{
    // The child exits with 0 when the check holds, 1 when it does not and 2 when root could not be
    // given up, so a failed setup is never taken for a pass.
    EXPECT_EXIT(
        {
            if (!dropPrivileges()) {
                std::cerr << "could not drop privileges\n";
                std::exit(2);
            }
            std::exit(check() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A failed EXPECT inside a death-test child would not be recorded in the parent, so checks that
// run there compare through this function, print the difference and hand back a bool.
bool same(const std::string& what, const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return true;
    std::cerr << what << ": got '" << actual << "', expected '" << expected << "'\n";
    return false;
}

// Joins both lists before comparing, so a mismatch prints every message and not just the first
// that differs. For example, the messages "a" and "b" become "a | b | ".
bool sameMessages(const ZtStatusChain& chain, const std::vector<std::string>& expected)
{
    std::vector<std::string> got = messageTexts(chain);
    std::string joinedGot, joinedExpected;
    for (const std::string& s : got)
        joinedGot += s + " | ";
    for (const std::string& s : expected)
        joinedExpected += s + " | ";
    return same("messages", joinedGot, joinedExpected);
}

class ZtFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.empty());
        // Reachable by the unprivileged children.
        ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
        // The global chain outlives a test, so it is emptied before and after each one.
        ZtGlobalStatus().clear();
    }
    void TearDown() override { ZtGlobalStatus().clear(); }
    std::string at(const std::string& name) const { return dir_ + "/" + name; }

    // Must stay declared before dir_, because members are initialised in order of declaration and
    // dir_ takes its value from it.
    ScratchDir scratch_{"ZtFileTest"};
    std::string dir_ = scratch_.path();
};

}  // namespace

// Base name and directory are checked together, because one separator decides where both are cut.
TEST(ZtPathTextTest, BaseAndDirectoryNames)
{
    struct Case {
        const char* path;
        const char* base;   // null: a null answer
        const char* dir;
    };
    // One separator at the end is dropped before the cut, so "/name/" gives "name" and "/". The
    // cut is at the last separator only, which is why "a//b" leaves "a/" as its directory. A
    // backslash separates only where the path has no slash: "a\b" is split, but "a/b\c" gives the
    // base "b\c".
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr},
        {"", nullptr, nullptr},
        {"/", "/", nullptr},
        {"\\", "\\", nullptr},
        {"name", "name", nullptr},
        {"name/", "name", nullptr},
        {"/name", "name", "/"},
        {"/name/", "name", "/"},
        {"a/b", "b", "a"},
        {"/a/b/c.txt", "c.txt", "/a/b"},
        {"a//b", "b", "a/"},
        {"a\\b", "b", "a"},
        {"a\\b\\", "b", "a"},
        {"a/b\\c", "b\\c", "a"},
    };
    for (const Case& c : cases) {
        // A null path cannot be streamed into the trace, so it gets a text of its own.
        SCOPED_TRACE(c.path ? c.path : "(null)");
        EXPECT_EQ(str(ZtBaseName(c.path)), c.base ? c.base : "<null>");
        EXPECT_EQ(str(ZtDirName(c.path)), c.dir ? c.dir : "<null>");
    }
}

TEST(ZtPathTextTest, SplitPath)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // Only the last dot starts the extension, so "take.tar.gz" splits into "take.tar" and "gz". A
    // leading dot counts as well: ".rc" has an empty name and the extension "rc". A part that is
    // absent is null, while the name of ".rc" is empty and not null.
    const std::vector<Case> cases = {
        {"/data.v2/take.tar.gz", "/data.v2", "take.tar", "gz"},
        {".rc", nullptr, "", "rc"},
        {"dir/.rc", "dir", "", "rc"},
        {"dir/plain", "dir", "plain", nullptr},
        {"plain", nullptr, "plain", nullptr},
        {"/top.x", "/", "top", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The outputs start with a text, so one left untouched would show; a part the path lacks
        // must be set to null.
        ZtStr dir("stale"), name("stale"), ext("stale");
        ZtSplitPath(c.path, &dir, &name, &ext);
        EXPECT_EQ(str(dir), c.dir ? c.dir : "<null>");
        EXPECT_EQ(str(name), c.name ? c.name : "<null>");
        EXPECT_EQ(str(ext), c.ext ? c.ext : "<null>");
    }
    ZtStr ext;
    ZtSplitPath("a/b.c", nullptr, nullptr, &ext);   // outputs are optional
    EXPECT_EQ(str(ext), "c");
}

TEST(ZtPathTextTest, JoinAndAbsolute)
{
    // A separator is added only where one is needed: not after "a/" or "/", and not for an empty
    // directory, which would otherwise turn a relative name into an absolute one. The optional
    // third argument is appended after a dot.
    EXPECT_EQ(str(ZtJoinPath("a", "b")), "a/b");
    EXPECT_EQ(str(ZtJoinPath("a/", "b")), "a/b");
    EXPECT_EQ(str(ZtJoinPath("/", "b")), "/b");
    EXPECT_EQ(str(ZtJoinPath("", "b")), "b");
    EXPECT_EQ(str(ZtJoinPath("d", "take", "amc")), "d/take.amc");
    EXPECT_TRUE(ZtIsAbsolutePath("/x"));
    EXPECT_FALSE(ZtIsAbsolutePath("x/"));
    EXPECT_FALSE(ZtIsAbsolutePath(""));

    struct Case {
        const char* path;
        const char* base;
        const char* expected;   // null: a null answer
    };
    // A relative path is put behind the base and then reduced, while an absolute one ignores the
    // base. "../../c" against "/a/b" goes up twice to the root and gives "/c". Going above the
    // root gives null: "a/../../.." against "/b" starts at "/b/a", reaches "/" after two steps and
    // has no parent for the third.
    const std::vector<Case> cases = {
        {"x/./y/../z", "/base", "/base/x/z"},
        {"x", "/base/", "/base/x"},
        {"/a//b///c/", "/ignored", "/a/b/c"},
        {"/a/../b", "/", "/b"},
        {"../../c", "/a/b", "/c"},
        {".", "/a/b", "/a/b"},
        {"..", "/a", "/"},
        {"/", "/a", "/"},
        {"..", "/", nullptr},
        {"a/../../..", "/b", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " against " + c.base);
        EXPECT_EQ(str(ZtAbsolutePath(c.path, c.base)), c.expected ? c.expected : "<null>");
    }

    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(str(ZtCurrentDirectory()), cwd);
    // At the root the slash is already there, and adding another would make the expected text
    // "//sub".
    std::string expected = std::string(cwd) == "/" ? "/sub" : std::string(cwd) + "/sub";
    EXPECT_EQ(str(ZtAbsolutePath("sub/.")), expected);

    // With a status whose newest message is an error the answer is null.
    ZtStatusChain status;
    // The same call is made on both sides of the added error, so the null answer can only come
    // from the message already in the chain.
    EXPECT_EQ(str(ZtAbsolutePath("sub", &status)), expected);
    status.error("Earlier failure.");
    EXPECT_EQ(str(ZtAbsolutePath("sub", &status)), "<null>");
}

// The same failure is checked in two ways: without a status chain it ends the process, with one it
// is reported and the caller goes on.
TEST(ZtPathTextTest, WithoutWorkingDirectory)
{
    // A working directory that was removed cannot be had.
    auto enterRemovedDirectory = [] {
        // mkdtemp changes its argument, so the pattern is copied into a buffer with a terminating
        // zero. The process then enters the directory and removes it, after which the system can
        // no longer name its working directory. Exit code 3 marks a failed setup and matches
        // neither of the two expected codes.
        std::string pattern = testing::TempDir() + "ZtFileTest.cwd.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data()) || ::chdir(buffer.data()) != 0 || ::rmdir(buffer.data()) != 0)
            std::exit(3);
    };
    // A null status leaves no place to report to, so the call must print the message and exit with
    // 1.
    EXPECT_EXIT(
        {
            enterRemovedDirectory();
            ZtCurrentDirectory(nullptr);
        },
        testing::ExitedWithCode(1), "Could not get absolute path of current working directory\\.");
    // Collecting with &= runs every check even after one has failed, so the child prints all
    // differences. The chain is cleared between the calls, so that each is judged by its own
    // messages and an earlier error does not decide a later answer.
    EXPECT_EXIT(
        {
            enterRemovedDirectory();
            bool ok = true;
            ZtStatusChain status;
            ok &= ZtCurrentDirectory(&status).isNull();
            ok &= sameMessages(status, {"Could not get absolute path of current working directory.\n"});
            status.clear();
            ok &= ZtAbsolutePath("x", &status).isNull();
            ok &= same("absolute", messageTexts(status).at(0), "Unable to determine absolute path for \"x\".");
            status.clear();
            ok &= !ZtCheckWritable("x", status);
            ok &= sameMessages(status, {"File \"x\" is unwritable.", "Unable to determine the directory for \"x\"."});
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ZtPathTextTest, CompressionSuffixes)
{
    struct KindCase {
        const char* path;
        const char* kind;   // null: not compressed
    };
    // A suffix counts only with a name in front of it: "a.gz" is compressed and ".gz" is not. "Z"
    // without a dot is an ordinary name.
    const std::vector<KindCase> kinds = {
        {".Z", nullptr},    {"a.Z", "Z"},       {".gz", nullptr},   {"a.gz", "gz"},
        {".jpeg", nullptr}, {"a.jpeg", "jpeg"}, {"a.txt", nullptr}, {"Z", nullptr},
    };
    for (const KindCase& c : kinds) {
        SCOPED_TRACE(c.path);
        ZtStr kind;
        EXPECT_EQ(ZtCompressionKind(c.path, &kind), c.kind != nullptr);
        // The kind is examined only for compressed names; nothing is demanded of the output
        // otherwise.
        if (c.kind) {
            EXPECT_EQ(str(kind), c.kind);
        }
        // The output is optional, and leaving it out must not change the answer.
        EXPECT_EQ(ZtCompressionKind(c.path, nullptr), c.kind != nullptr);
    }

    struct StripCase {
        const char* path;
        const char* stripped;
        const char* suffix;   // "keep": left alone
    };
    // The suffix output has three outcomes: the ending with its dot when one was removed, null for
    // "take.amc", and untouched for the two-character "ab". Unlike ZtCompressionKind, stripping
    // accepts a bare ".gz" and leaves an empty name.
    const std::vector<StripCase> strips = {
        {"ab", "ab", "keep"},
        {"take.gz", "take", ".gz"},
        {"take.Z", "take", ".Z"},
        {".gz", "", ".gz"},
        {"take.amc", "take.amc", "<null>"},
    };
    for (const StripCase& c : strips) {
        SCOPED_TRACE(c.path);
        ZtStr suffix("keep");
        EXPECT_EQ(str(ZtStripCompressionSuffix(c.path, &suffix)), c.stripped);
        EXPECT_EQ(str(suffix), c.suffix);
    }
}

// Resolving prefers the plain name, then ".gz", then ".Z". When none exists it answers the plain
// name, so the caller still has a path to report.
TEST_F(ZtFileTest, ResolveCompressedPath)
{
    struct Case {
        std::vector<const char*> present;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"m", "m.gz", "m.Z"}, "m"},
        {{"m.gz", "m.Z"}, "m.gz"},
        {{"m.Z"}, "m.Z"},
        {{}, "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Removes what the previous case left. Names that do not exist make unlink fail, which
        // does not matter here.
        for (const char* name : {"m", "m.gz", "m.Z"})
            ::unlink(at(name).c_str());
        for (const char* name : c.present)
            writeFile(at(name), "");
        EXPECT_EQ(str(ZtResolveCompressedPath(at("m").c_str())), at(c.expected));
        // With the flag set, any of the three variants makes "m" count as present and readable.
        EXPECT_EQ(ZtFileExists(ZtStr(at("m").c_str()), true), !c.present.empty());
        EXPECT_EQ(ZtIsReadable(ZtStr(at("m").c_str()), true), !c.present.empty());
        // Without the flag only the plain file counts. The cases hold 3, 2, 1 and 0 files, and "m"
        // itself is only in the one with 3.
        EXPECT_EQ(ZtFileExists(ZtStr(at("m").c_str()), false), c.present.size() == 3);
    }
}

// Builds one entry of each type and puts the same set of questions to all of them, so a function
// that mixes up two types fails on at least one row.
TEST_F(ZtFileTest, FileTypes)
{
    writeFile(at("file"), "12345");
    ::chmod(at("file").c_str(), 0644);
    writeFile(at("tool"), "");
    ::chmod(at("tool").c_str(), 0700);
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    // The link leads to a directory, so following and not following it give different answers to
    // ZtIsDirectory.
    ASSERT_TRUE(ZtMakeSymlink(at("dir").c_str(), at("link").c_str()));

    struct Case {
        const char* name;
        bool exists, directory, directoryNoFollow, symlink, fifo, executableFile, fileOrDirectory;
        long long size;
    };
    // A size of -1 means it is not compared, since the size of a directory depends on the file
    // system. The directory has execute bits and still is no executable file, because that
    // question requires a regular file. A missing path answers false throughout and has size 0.
    const std::vector<Case> cases = {
        {"file", true, false, false, false, false, false, true, 5},
        {"tool", true, false, false, false, false, true, true, 0},
        {"dir", true, true, true, false, false, false, true, -1},
        {"link", true, true, false, true, false, false, true, -1},
        {"fifo", true, false, false, false, true, false, false, 0},
        {"missing", false, false, false, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = at(c.name);
        EXPECT_EQ(ZtFileExists(path.c_str()), c.exists);
        EXPECT_EQ(ZtIsDirectory(path.c_str(), true), c.directory);
        EXPECT_EQ(ZtIsDirectory(path.c_str(), false), c.directoryNoFollow);
        EXPECT_EQ(ZtIsSymlink(path.c_str()), c.symlink);
        EXPECT_EQ(ZtIsFifo(path.c_str()), c.fifo);
        EXPECT_EQ(ZtIsExecutableFile(path.c_str()), c.executableFile);
        EXPECT_EQ(ZtHasFileOrDirectoryType(path.c_str()), c.fileOrDirectory);
        if (c.size >= 0) {
            EXPECT_EQ(ZtFileSize(path.c_str()), c.size);
        }
    }
    // Opening a named pipe without a writer does not block.
    EXPECT_TRUE(ZtCheckReadable(at("fifo").c_str()));
    EXPECT_GT(ZtFileModificationTime(at("fifo").c_str(), false), 0);
    EXPECT_TRUE(ZtIsExecutable(at("tool").c_str()));
    EXPECT_TRUE(ZtIsReadable(at("file").c_str()));
    EXPECT_TRUE(ZtIsWritable(at("file").c_str()));
    EXPECT_FALSE(ZtIsReadable(at("missing").c_str()));
}

TEST_F(ZtFileTest, ModificationTimes)
{
    std::string path = at("timed");
    writeFile(path, "x");
    // Times long past, in seconds since the epoch, are told apart easily from the current time
    // that touching sets. The two values differ, so mixing up access and modification time would
    // show.
    struct utimbuf old;
    old.actime = 1000;
    old.modtime = 2000;
    ASSERT_EQ(::utime(path.c_str(), &old), 0);
    EXPECT_EQ(ZtFileModificationTime(path.c_str(), false), 2000);
    // A missing file has the time 0 and causes no error.
    EXPECT_EQ(ZtFileModificationTime(at("missing").c_str(), false), 0);

    // The compressed variant is found with the flag.
    writeFile(at("c.gz"), "");
    ASSERT_EQ(::utime(at("c.gz").c_str(), &old), 0);
    EXPECT_EQ(ZtFileModificationTime(at("c").c_str(), true), 2000);
    EXPECT_EQ(ZtFileModificationTime(at("c").c_str(), false), 0);

    // The record starts with time 0 and takes up the file's time only in updateTime. isModified
    // compares the file with that stored time, so right after the update it answers false.
    ZtPath record(ZtStr(path.c_str()));
    EXPECT_EQ(record.time(), 0);
    EXPECT_EQ(record.updateTime(false), 2000);
    EXPECT_FALSE(record.isModified(false));

    // Touching sets the modification time to now and keeps the access time.
    EXPECT_EQ(ZtTouchFile(path.c_str()), 0);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Touching must write back the access time it found, here 1000, while the modification time
    // moves on.
    EXPECT_EQ(info.st_atime, 1000);
    EXPECT_GT(info.st_mtime, 2000);
    // The record still holds 2000 and the file is newer now, so it counts as modified until the
    // time is updated again.
    EXPECT_TRUE(record.isModified(false));
    EXPECT_EQ(ZtTouchFile(at("missing").c_str()), -1);

    // A record without a path has no file to compare with and is never reported as modified.
    EXPECT_FALSE(ZtPath().isModified(false));
}

TEST_F(ZtFileTest, MakeAndRemoveDirectories)
{
    ZtMakeDirResult made = ZtMakeDirectory(at("d").c_str());
    // Creating a directory distinguishes a new one, one that was already there and a failure. Only
    // the failure, here a missing parent, is shown to carry the system's text.
    EXPECT_EQ(made.code, ZtMakeDirCreated);
    EXPECT_TRUE(made.message.isNull());
    EXPECT_EQ(ZtMakeDirectory(at("d").c_str()).code, ZtMakeDirExists);
    ZtMakeDirResult failed = ZtMakeDirectory(at("none/d").c_str());
    EXPECT_EQ(failed.code, ZtMakeDirFailed);
    EXPECT_EQ(str(failed.message), std::strerror(ENOENT));

    ZtStr message;
    // Creates p, p/q and p/q/r in one call, where ZtMakeDirectory fails if the parent is missing.
    EXPECT_TRUE(ZtMakeDirectories(at("p/q/r").c_str(), &message));
    EXPECT_TRUE(ZtIsDirectory(at("p/q/r").c_str(), true));
    // Directories that exist already are a success and leave the message null.
    EXPECT_TRUE(ZtMakeDirectories(at("p/q").c_str(), &message));
    EXPECT_TRUE(message.isNull());

    writeFile(at("plain"), "");
    // The walk meets a regular file on its way, and the message names that file and not the longer
    // path asked for.
    EXPECT_FALSE(ZtMakeDirectories(at("plain/sub/more").c_str(), &message));
    EXPECT_EQ(str(message), at("plain") + " already exists, but is not a directory.");
    // The message may be left out, and a regular file at the very end of the path is a failure
    // too.
    EXPECT_FALSE(ZtMakeDirectories(at("plain").c_str(), nullptr));

    EXPECT_FALSE(ZtRemoveDirectory(at("p").c_str()));   // not empty
    EXPECT_TRUE(ZtRemoveDirectory(at("p/q/r").c_str()));
    EXPECT_FALSE(ZtFileExists(at("p/q/r").c_str()));
    EXPECT_TRUE(ZtRemoveFile(at("plain").c_str()));
    // The file went with the previous call, so a second removal has to answer false.
    EXPECT_FALSE(ZtRemoveFile(at("plain").c_str()));
}

TEST_F(ZtFileTest, DirectoriesWithoutAccess)
{
    // Mode 0555 lets others enter and list the directory but create nothing in it.
    ASSERT_EQ(::mkdir(at("locked").c_str(), 0555), 0);
    std::string locked = at("locked");
    expectUnprivileged([locked] {
        bool ok = ZtMakeDirectory((locked + "/d").c_str()).code == ZtMakeDirAccessDenied;
        if (!ok)
            std::cerr << "expected access denied\n";
        ZtStr message;
        // Neither a nor b exists. The message names the existing directory that refused the new
        // entry, so the user learns where permission is missing.
        ok &= !ZtMakeDirectories((locked + "/a/b").c_str(), &message);
        ok &= same("message", str(message), locked + " is not writable.");
        return ok;
    });
}

TEST_F(ZtFileTest, CopyFile)
{
    ZtStatusChain status;
    writeFile(at("empty"), "");
    // A source without data must still create its copy.
    EXPECT_TRUE(ZtCopyFile(at("empty").c_str(), at("empty.copy").c_str(), status));
    EXPECT_TRUE(ZtFileExists(at("empty.copy").c_str()));
    EXPECT_EQ(ZtFileSize(at("empty.copy").c_str()), 0);

    std::string big;
    // Since 7 is odd, the products run through all 256 byte values, zero and line feed included,
    // so a copy that treats the data as text would be noticed.
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>(i * 7);
    writeFile(at("big"), big);
    // The old target is longer than the 200000 bytes copied; without truncation 100000 bytes of x
    // would remain at its end.
    writeFile(at("big.copy"), std::string(300000, 'x'));   // truncated by the copy
    EXPECT_TRUE(ZtCopyFile(at("big").c_str(), at("big.copy").c_str(), status));
    EXPECT_EQ(readFile(at("big.copy")), big);
    // The successful copies must add nothing to the chain that the failing ones below are compared
    // against.
    EXPECT_FALSE(status.hasMessages());

    EXPECT_FALSE(ZtCopyFile(at("missing").c_str(), at("x").c_str(), status));
    EXPECT_EQ(messageTexts(status), std::vector<std::string>{"Couldn't open " + at("missing")});
    status.clear();
    // The source is good this time and the parent of the target is missing, so the message must
    // name the target.
    EXPECT_FALSE(ZtCopyFile(at("big").c_str(), at("none/x").c_str(), status));
    EXPECT_EQ(messageTexts(status), std::vector<std::string>{"Couldn't create " + at("none/x")});
}

TEST_F(ZtFileTest, RemovePermission)
{
    std::string path = at("f");
    writeFile(path, "");
    // Only the owner's bit is taken away by the named functions: 0664 without 0200 is 0464, with
    // the group's write bit still set, and 0464 without 0400 is 0064. The general function removes
    // exactly the bits given, which leaves 0.
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    EXPECT_TRUE(ZtRemoveWritePermission(path.c_str()));
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0464u);
    EXPECT_TRUE(ZtRemoveReadPermission(path.c_str()));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0064u);
    EXPECT_TRUE(ZtRemovePermission(path.c_str(), 0064));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0u);

    // Capturing has to start before the call, since the message goes straight to standard error
    // and not to a status chain.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ZtRemoveWritePermission(at("missing").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to stat file " + at("missing") + "\n");
}

TEST_F(ZtFileTest, CheckReadable)
{
    writeFile(at("file"), "data");
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    struct Case {
        std::string path;
        bool result;
        std::vector<std::string> messages;   // newest first
    };
    // A failure can add two messages: the reason first and the summary with the path after it,
    // which makes the summary the newest.
    const std::vector<Case> cases = {
        {at("file"), true, {}},
        {at("dir"), false, {at("dir") + " is a directory."}},
        {at("missing"), false, {"Unable to open \"" + at("missing") + "\".", "File does not exist."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ZtStatusChain status;
        EXPECT_EQ(ZtCheckReadable(c.path.c_str(), status), c.result);
        EXPECT_EQ(messageTexts(status), c.messages);
        // The overload without a chain reports the same messages to the global one, which is
        // cleared for the next case.
        EXPECT_EQ(ZtCheckReadable(c.path.c_str()), c.result);   // global chain
        EXPECT_EQ(messageTexts(ZtGlobalStatus()), c.messages);
        ZtGlobalStatus().clear();
    }

    std::string secret = at("secret");
    writeFile(secret, "");
    // Mode 0200 allows the owner to write but nobody to read. Root could read it regardless, so
    // the check runs in an unprivileged child.
    ASSERT_EQ(::chmod(secret.c_str(), 0200), 0);
    expectUnprivileged([secret] {
        ZtStatusChain status;
        bool ok = !ZtCheckReadable(secret.c_str(), status);
        // The messages are compared first and ok is looked at last, so a difference is printed
        // even when the result was wrong too.
        return sameMessages(status, {"Unable to read \"" + secret + "\".",
                                     "Insufficient access to read file.  Check permissions."}) &&
               ok;
    });
}

// Opening for reading looks at the path once and judges what was opened on its
// descriptor; a name without a compression ending stands for its compressed sibling.
TEST_F(ZtFileTest, OpenForReadingChecksWhatWasOpened)
{
    writeFile(at("file"), "data");
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    writeFile(at("packed.gz"), "gz bytes");
    writeFile(at("old.Z"), "Z bytes");
    writeFile(at("both"), "plain");
    writeFile(at("both.gz"), "packed");
    writeFile(at("name.gz.gz"), "twice");   // a name with an ending is never resolved
    const std::string missing = at("missing");
    const std::vector<std::string> missingMessages = {"Unable to open \"" + missing + "\".", "File does not exist."};
    struct Case {
        std::string path;
        bool regularOnly;
        std::string opened;   // the name opened or refused
        // Not every failure sets this: a directory or a missing file is refused, while a pipe or
        // device turned down for not being a regular file has no descriptor but refused stays
        // false.
        bool refused;
        // An empty text means that the open succeeded and there was nothing to read, which "-"
        // keeps apart from no descriptor at all.
        std::string content;  // what the descriptor reads; "-" when there is none
        std::vector<std::string> messages;   // newest first
    };
    // The pipe and /dev/null appear twice because regularOnly decides whether they open. "packed"
    // and "old" open their compressed siblings, "both" prefers the plain file, and "name.gz" fails
    // although name.gz.gz exists, since a name with an ending is taken as it stands.
    const std::vector<Case> cases = {
        {at("file"), true, at("file"), false, "data", {}},
        {at("file"), false, at("file"), false, "data", {}},
        {at("dir"), true, at("dir"), true, "-", {at("dir") + " is a directory."}},
        {at("dir"), false, at("dir"), true, "-", {at("dir") + " is a directory."}},
        {missing, true, missing, true, "-", missingMessages},
        {missing, false, missing, true, "-", missingMessages},
        {at("fifo"), true, at("fifo"), false, "-", {"Unable to read \"" + at("fifo") + "\": not a regular file."}},
        {at("fifo"), false, at("fifo"), false, "", {}},
        {"/dev/null", true, "/dev/null", false, "-", {"Unable to read \"/dev/null\": not a regular file."}},
        {"/dev/null", false, "/dev/null", false, "", {}},
        {at("packed"), true, at("packed.gz"), false, "gz bytes", {}},
        {at("old"), true, at("old.Z"), false, "Z bytes", {}},
        {at("both"), true, at("both"), false, "plain", {}},
        {at("name.gz"), true, at("name.gz"), true, "-",
         {"Unable to open \"" + at("name.gz") + "\".", "File does not exist."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.regularOnly ? " (regular only)" : " (any file)"));
        ZtStatusChain status;
        ZtStr opened;
        const ZtReadFile file = ZtOpenResolvedForReading(c.path.c_str(), c.regularOnly, status, &opened);
        EXPECT_EQ(str(opened), c.opened);
        EXPECT_EQ(file.refused, c.refused);
        EXPECT_EQ(messageTexts(status), c.messages);
        if (c.content == "-") {
            // Without a descriptor there is nothing further to examine, so the row ends here.
            EXPECT_LT(file.fd, 0);
            continue;
        }
        ASSERT_GE(file.fd, 0);
        // The descriptor must be blocking when it is handed out, so that later reads of a pipe
        // wait for data. Close-on-exec keeps it out of programs the process starts.
        EXPECT_EQ(::fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(file.fifo, c.path == at("fifo"));
        char bytes[64];
        // The pipe has no writer, so the read returns 0 bytes at once, which matches its empty
        // content in the table.
        const ssize_t got = ::read(file.fd, bytes, sizeof bytes);
        ::close(file.fd);
        ASSERT_GE(got, 0);
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(got)), c.content);
        // Only regular files have a size that matches what can be read from them.
        if (c.path != "/dev/null" && c.path != at("fifo")) {
            EXPECT_EQ(file.size, static_cast<int64_t>(c.content.size()));
        }
        // Without resolving, the name itself is what opens.
        if (c.opened == c.path) {
            ZtStatusChain direct;
            const ZtReadFile same = ZtOpenForReading(c.path.c_str(), c.regularOnly, direct);
            EXPECT_GE(same.fd, 0);
            EXPECT_FALSE(direct.hasMessages());
            if (same.fd >= 0)
                ::close(same.fd);
        }
    }
    ZtStatusChain unresolved;
    EXPECT_LT(ZtOpenForReading(at("packed").c_str(), true, unresolved).fd, 0);
    EXPECT_EQ(messageTexts(unresolved), std::vector<std::string>({"Unable to open \"" + at("packed") + "\".",
                                                              "File does not exist."}));

    std::string secret = at("secret");
    writeFile(secret, "");
    ASSERT_EQ(::chmod(secret.c_str(), 0200), 0);
    expectUnprivileged([secret] {
        bool ok = true;
        // The refusal and its messages must be the same whether or not a regular file is asked
        // for.
        for (bool regularOnly : {true, false}) {
            ZtStatusChain status;
            const ZtReadFile file = ZtOpenForReading(secret.c_str(), regularOnly, status);
            ok = ok && file.fd < 0 && file.refused && file.error == EACCES;
            ok = sameMessages(status, {"Unable to read \"" + secret + "\".",
                                       "Insufficient access to read file.  Check permissions."}) &&
                 ok;
        }
        return ok;
    });

    // A file that is there and readable but does not open (no descriptor left): with a
    // regular file asked for, the system's reason; otherwise nothing is added.
    const std::string file = at("file");
    const auto withoutDescriptors = [&file] {
        struct rlimit limit;
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
        const rlim_t before = limit.rlim_cur;
        // With a soft limit of 0 every new descriptor fails with EMFILE, while those already open
        // keep working. The hard limit is left alone, so the old value can be set again.
        limit.rlim_cur = 0;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
        ZtStatusChain regular;
        const ZtReadFile refused = ZtOpenForReading(file.c_str(), true, regular);
        ZtStatusChain any;
        const ZtReadFile failed = ZtOpenForReading(file.c_str(), false, any);
        // The sanitizers' checks need descriptors of their own from here on.
        limit.rlim_cur = before;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // Evaluated after the limit is back. Running out of descriptors is no refusal of the file
        // itself, so refused stays false in both results, and only the call that wanted a regular
        // file reports the system's reason.
        return refused.fd < 0 && !refused.refused && refused.error == EMFILE &&
               sameMessages(regular, {"Unable to open \"" + file + "\".", std::strerror(EMFILE)}) &&
               failed.fd < 0 && !failed.refused && !any.hasMessages();
    };
    // The limit belongs to the whole process, so it is lowered in a child.
    EXPECT_EXIT(std::exit(withoutDescriptors() ? 0 : 1),
        testing::ExitedWithCode(0), "");
}

TEST_F(ZtFileTest, CheckWritable)
{
    writeFile(at("file"), "data");
    ASSERT_EQ(::mkdir(at("dir").c_str(), 0755), 0);
    struct Case {
        std::string path;
        bool result;
        std::vector<std::string> messages;   // newest first
    };
    // A file that does not exist yet counts as writable if its parent directory can take it, so
    // "new" passes. "none/new" fails with a message that names the missing parent.
    const std::vector<Case> cases = {
        {at("file"), true, {}},
        {at("new"), true, {}},
        {at("dir"), false, {"File \"" + at("dir") + "\" is unwritable.", "File is a directory."}},
        {at("none/new"), false,
         {"File \"" + at("none/new") + "\" is unwritable.", "Parent directory \"" + at("none") + "\" does not exist."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ZtStatusChain status;
        EXPECT_EQ(ZtCheckWritable(c.path.c_str(), status), c.result);
        EXPECT_EQ(messageTexts(status), c.messages);
        // The short overload must agree in result and messages, this time on the global chain.
        EXPECT_EQ(ZtCheckWritable(c.path.c_str()), c.result);   // global chain
        EXPECT_EQ(messageTexts(ZtGlobalStatus()), c.messages);
        ZtGlobalStatus().clear();
    }

    // A bare name is taken in the working directory.
    std::string dir = dir_;
    // The working directory is changed in a child, so that relative paths in the test process are
    // not affected. "fresh" has no directory part and is checked in two different working
    // directories.
    EXPECT_EXIT(
        {
            bool ok = ::chdir(dir.c_str()) == 0;
            ZtStatusChain status;
            ok &= ZtCheckWritable("fresh", status) && !status.hasMessages();
            ok &= ZtChangeDirectory(ZtStr((dir + "/dir").c_str()));
            ok &= ZtCheckWritable("fresh", status) && !status.hasMessages();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    std::string readOnlyFile = at("readonly");
    writeFile(readOnlyFile, "");
    // Two separate obstacles: an existing file without write permission, and a directory in which
    // no new file can be made. Each has its own message, and the second one names the directory.
    ASSERT_EQ(::chmod(readOnlyFile.c_str(), 0444), 0);
    ASSERT_EQ(::mkdir(at("closed").c_str(), 0555), 0);
    std::string closed = at("closed");
    expectUnprivileged([readOnlyFile, closed] {
        ZtStatusChain status;
        bool ok = !ZtCheckWritable(readOnlyFile.c_str(), status);
        ok &= sameMessages(status, {"File \"" + readOnlyFile + "\" is unwritable.",
                                    "Insufficient access to write to existing file.  Check permissions."});
        // The chain keeps earlier messages, so it is emptied before the second path is judged.
        status.clear();
        ok &= !ZtCheckWritable((closed + "/new").c_str(), status);
        ok &= sameMessages(status, {"File \"" + closed + "/new\" is unwritable.",
                                    "Insufficient access to create file in \"" + closed + "\".  Check permissions."});
        return ok;
    });
}

TEST(ZtProcessFactsTest, Answers)
{
    EXPECT_STREQ(ZtTempDirectory(), "/var/tmp");
    EXPECT_GE(ZtProcessorCount(), 1);

    // The text belongs to the caller and is released with free, not with delete.
    char* text = ZtStrError(ENOENT);
    EXPECT_STREQ(text, std::strerror(ENOENT));
    std::free(text);

    // The whole link, far longer than the first buffer tried.
    std::vector<char> buffer(PATH_MAX + 1);
    // readlink does not write a terminating zero, so the string is built from the returned length.
    // One byte of the buffer is kept back from the call.
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    ASSERT_GT(length, 10);
    EXPECT_EQ(str(ZtExecutablePath()), std::string(buffer.data(), static_cast<size_t>(length)));

    // The default mode is shared by the whole process, so 0666 is put back once the change has
    // been seen.
    EXPECT_EQ(ZtDefaultFileMode(), 0666);
    ZtSetDefaultFileMode(0600);
    EXPECT_EQ(ZtDefaultFileMode(), 0600);
    ZtSetDefaultFileMode(0666);

    FILE* file = ZtOpenFile("/proc/self/exe", "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // A path that cannot be opened answers null and does not end the process.
    EXPECT_EQ(ZtOpenFile("/nonexistent/x", "r"), nullptr);
}
