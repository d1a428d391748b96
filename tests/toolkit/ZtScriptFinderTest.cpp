/*
 * Tests how scripts and programs are found and how programs are started. The script finder tests
 * replace the environment, the program's own path and the file check with in-memory versions, so
 * the paths they name need not exist. The launcher tests build a scratch tree, point the base
 * directory and PATH into it, and start small shell scripts that record their arguments and output
 * there. Those programs run in the background, so a test waits for them before it reads the
 * records. The last tests compare the user and host lookups with the system's own answers.
 */
#include "ZtScriptFinder.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <pwd.h>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtFile.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace fs = std::filesystem;

namespace {

std::string str(const ZtStr& s)
{
    // Shows a null string as a text of its own, so that a comparison can tell it from an empty
    // one.
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

std::vector<std::string> texts(const ZtArray<ZtStr>& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.count(); ++i)
        out.push_back(str(a[i]));
    return out;
}

// ---------------------------------------------------------------------------------------
// Script finder through its seams

class MapEnv final : public ZtAbstractEnv
{
public:
    // Each call returns a fresh strdup copy, so a later set or unset does not disturb a value
    // already handed out; an unknown name gives null.
    char* lookup(const char* name) const override
    {
        auto it = values.find(name);
        return it == values.end() ? nullptr : ::strdup(it->second.c_str());
    }
    int set(const char* name, const char* value) override
    {
        values[name] = value;
        return 0;
    }
    int unset(const char* name) override
    {
        values.erase(name);
        return 0;
    }
    std::map<std::string, std::string> values;
};

class FixedExecutable final : public ZtTclScriptFinder::ExecutableFinder
{
public:
    explicit FixedExecutable(const char* path) : path_(path) {}
    ZtStr executablePath() const override { return path_; }

private:
    ZtStr path_;
};

class ListedFiles final : public ZtTclScriptFinder::ExistenceChecker
{
public:
    // Compares the whole path text, so a listed file is found only if the finder spells the path
    // in exactly the same way.
    bool exists(const ZtStr& path) const override { return files.count(path.chars()) != 0; }
    std::set<std::string> files;
};

// A directory context of its own over a map environment.
class ScriptFinderTest : public testing::Test
{
protected:
    // The context holds the addresses of the fixture's strings, so a test steers the directory
    // lookup by assigning to primary, secondary or base.
    ScriptFinderTest()
        : context{&primary, &secondary, &derived, &base, &plugin, &env, nullptr, &defaultBase},
          executable("/opt/orvan/bin/tool")
    {
        env.values["HOME"] = "/home/u";
    }

    // The returned finder points to the fixture's context and executable, so it must not outlive
    // the fixture.
    ZtTclScriptFinder finder(const char* package, bool upper = false)
    {
        ZtTclScriptFinder f(package, &context, &executable);
        f.alsoUpperCase = upper;
        return f;
    }

    MapEnv env;
    ZtStr primary, secondary, derived, base, plugin, defaultBase;
    ZtDirContext context;
    FixedExecutable executable;
};

TEST_F(ScriptFinderTest, DefaultSearchPath)
{
    // With only HOME set, the base becomes /home/u/Documents/orvan and supplies the first two
    // entries. The third comes from the program's path: /opt/orvan/bin/tool leads to the lib/tcl
    // directory beside bin.
    EXPECT_EQ(texts(finder("pkg").searchPath()),
              (std::vector<std::string>{"/home/u/Documents/orvan/workspace/default/tcl",
                                        "/home/u/Documents/orvan/lib/tcl", "/opt/orvan/lib/tcl/"}));

    // The directories come from the context, not from the variables of the same names.
    env.values["ORVAN_DIR"] = "/base/";
    env.values["ORVAN_DATA_DIR"] = "/ignored";
    // Emptied so that nothing kept from the first search can hide the new ORVAN_DIR. The trailing
    // slashes in /base/ and /data/ must not show up doubled in the results.
    base = ZtStr();
    secondary = ZtStr();
    primary = "/data/";
    EXPECT_EQ(texts(finder("pkg").searchPath()),
              (std::vector<std::string>{"/data/tcl", "/base/lib/tcl", "/opt/orvan/lib/tcl/"}));

    // Without the program's path there is no library beside it.
    FixedExecutable none(nullptr);
    ZtTclScriptFinder f("pkg", &context, &none);
    // Keeps anything printed about the unknown program path out of the test output; the text
    // itself is not checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(texts(f.searchPath()), (std::vector<std::string>{"/data/tcl", "/base/lib/tcl"}));
    testing::internal::GetCapturedStderr();
}

TEST_F(ScriptFinderTest, ScriptPathFromVariable)
{
    struct Case
    {
        const char* value;
        std::vector<std::string> expected;
    };
    // Setting the variable replaces the default path altogether, even when its value is empty. The
    // second case drops the empty entry between the two colons and keeps the trailing slash of
    // /b/. In the third, ORVAN_DIR is not in the environment but still expands, to the default
    // base directory, while an unknown variable stays as written.
    const std::vector<Case> cases = {
        {"/scripts", {"/scripts"}},
        {"$HOME/tcl::/b/", {"/home/u/tcl", "/b/"}},
        {"$ORVAN_DIR/x:$UNSET/y", {"/home/u/Documents/orvan/x", "$UNSET/y"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        env.values["ORVAN_TCL"] = c.value;
        EXPECT_EQ(texts(finder("pkg").searchPath()), c.expected) << c.value;
    }
}

TEST_F(ScriptFinderTest, CandidatesInOrder)
{
    env.values["ORVAN_TCL"] = "/a:/b";
    // The directory is the outer order: all candidates under /a come before the first one under
    // /b. Within a directory the package comes first, then its upper-case form, then the directory
    // itself.
    EXPECT_EQ(texts(finder("pkg", true).candidates("s.tcl")),
              (std::vector<std::string>{"/a/pkg/s.tcl", "/a/PKG/s.tcl", "/a/s.tcl", "/b/pkg/s.tcl",
                                        "/b/PKG/s.tcl", "/b/s.tcl"}));
    EXPECT_EQ(texts(finder("pkg").packageDirectories()),
              (std::vector<std::string>{"/a/pkg", "/a", "/b/pkg", "/b"}));
}

TEST_F(ScriptFinderTest, FindTakesTheFirstThatExists)
{
    env.values["ORVAN_TCL"] = "/a:/b";
    ListedFiles files;
    EXPECT_TRUE(finder("pkg", true).find("s.tcl", files).isNull());
    files.files = {"/b/s.tcl", "/b/PKG/s.tcl", "/a/other.tcl"};
    // Both files under /b exist, so the order of candidates decides. Without the upper-case form
    // /b/PKG is not tried, and the plain /b/s.tcl is found.
    EXPECT_EQ(str(finder("pkg", true).find("s.tcl", files)), "/b/PKG/s.tcl");
    EXPECT_EQ(str(finder("pkg", false).find("s.tcl", files)), "/b/s.tcl");
}

TEST(ZtFindTclScriptTest, FindsScriptInTheProcessState)
{
    // Unlike the tests above, this one goes through the real environment and file system. The
    // first directory on the path does not exist, so the search has to go on to the second.
    ScratchDir scratch("zttcl");
    const std::string& dir = scratch.path();
    fs::create_directories(dir + "/Pkg");
    std::ofstream(dir + "/Pkg/run.tcl") << "puts hi\n";
    ScopedEnv tcl("ORVAN_TCL", "/nonexistent:" + dir);
    EXPECT_EQ(str(ZtFindTclScript("run.tcl", "Pkg", false)), dir + "/Pkg/run.tcl");
    EXPECT_TRUE(ZtFindTclScript("missing.tcl", "Pkg", true).isNull());
}

TEST(ZtSplitSearchPathTest, SkipsEmptyEntries)
{
    EXPECT_EQ(texts(ZtSplitSearchPath("/a::/b:")), (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(texts(ZtSplitSearchPath("")), std::vector<std::string>{});
    // A null string gives an empty list, just as an empty one does.
    EXPECT_EQ(texts(ZtSplitSearchPath(ZtStr())), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------
// Applications and terminals, with stand-in programs

// A scratch tree with a base directory (whose bin directory is searched first) and two
// PATH directories; PATH is restored afterwards.
class LauncherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // With an empty root, the paths below would lie directly under the file system's root
        // directory, so the test stops here.
        ASSERT_FALSE(root.empty());
        for (const char* d : {"/base/bin", "/p1", "/p2", "/empty"})
            fs::create_directories(root + d);
        ZtSetBaseDirectory(ZtStr((root + "/base").c_str()));
        setPath({"/p1", "/p2"});
        ZtStr exe = ZtExecutablePath();
        ASSERT_FALSE(exe.isNull());
        programDir = str(ZtDirName(exe.chars()));
        // Background programs end up as our children, so that waiting for them is exact.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        // The status is shared by the whole process; messages from earlier tests would otherwise
        // be taken for this test's own.
        ZtGlobalStatus().clear();
    }
    void TearDown() override
    {
        // These files lie in the test program's own directory, outside the scratch tree, and so
        // have to be removed one by one.
        for (const std::string& p : extraFiles)
            ::unlink(p.c_str());
        ZtGlobalStatus().clear();
    }

    // Prefixes each directory with the scratch root and joins them with colons. The system's
    // directories are left out, so an installed konsole or rxvt cannot be picked up from PATH.
    void setPath(const std::vector<std::string>& dirs)
    {
        std::string path;
        for (const std::string& d : dirs)
            path += (path.empty() ? "" : ":") + root + d;
        ::setenv("PATH", path.c_str(), 1);
    }

    void writeProgram(const std::string& path, const std::string& text, int mode = 0755)
    {
        // The temporary stream closes the file at the end of this statement. Executing a file that
        // is still open for writing fails, so it must be closed before anyone starts it.
        std::ofstream(path) << text;
        ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
    }

    // A program that records its arguments, separated by zero bytes, in record.args,
    // and then runs what follows a "-e" argument with its output in record.out.
    void writeStandIn(const std::string& path)
    {
        // Zero bytes keep arguments with spaces or line breaks apart. The loop drops everything
        // before "-e", and the next shift drops "-e" itself. The command gets a normal PATH
        // because the test's own PATH has no system directories, and its input is /dev/null so
        // that a final "read" ends at once instead of hanging.
        writeProgram(path,
                     "#!/bin/sh\n"
                     "printf '%s\\0' \"$0\" \"$@\" > '" + root + "/record.args'\n"
                     "while [ $# -gt 0 ] && [ \"$1\" != -e ]; do shift; done\n"
                     "[ $# -gt 0 ] || exit 0\n"
                     "shift\n"
                     "PATH=/usr/bin:/bin \"$@\" < /dev/null > '" + root + "/record.out' 2>&1\n");
    }

    // Waits for every background program started so far.
    void waitForChildren()
    {
        int status;
        // Runs until no child is left, starting again when a signal interrupts the wait. Programs
        // whose direct parent has exited are included, since SetUp makes this process adopt them.
        while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
        }
    }

    // Each argument ends with a zero byte, the last one too, so no remainder has to be added after
    // the loop. Empty arguments are kept as empty strings, and a missing record gives an empty
    // list.
    std::vector<std::string> recordedArguments()
    {
        std::ifstream in(root + "/record.args", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == '\0') {
                out.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        }
        return out;
    }

    std::string recordedOutput()
    {
        std::ifstream in(root + "/record.out", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string newestMessage()
    {
        ZtStatus* s = ZtGlobalStatus().latest();
        return s ? str(s->message()) : "<none>";
    }

    ScratchDir scratch{"ztlaunch"};
    // Must stay below scratch, because members are initialised in the order of their declaration.
    std::string root = scratch.path();
    // Initialised before SetUp runs, so it captures PATH before setPath changes it.
    ScopedEnv restorePath{"PATH", std::getenv("PATH")};   // PATH comes back afterwards
    std::string programDir;
    std::vector<std::string> extraFiles;
};

TEST_F(LauncherTest, ApplicationDirectoryPreference)
{
    const std::string bin = root + "/base/bin/";
    EXPECT_EQ(texts(ZtApplicationDirectories()), (std::vector<std::string>{bin, programDir}));

    struct Case
    {
        const char* name;
        std::vector<std::string> places;   // "program" stands for the program's directory
        std::string expected;
    };
    // The third case creates the file in /p2 first and still expects /p1, because the order in
    // PATH counts and not the order of creation.
    const std::vector<Case> cases = {
        {"zt_app_a", {"/base/bin", "program", "/p1"}, bin},
        {"zt_app_b", {"program", "/p1"}, programDir},
        {"zt_app_c", {"/p2", "/p1"}, root + "/p1"},
        {"zt_app_d", {"/p2"}, root + "/p2"},
    };
    for (const Case& c : cases) {
        // The process id keeps the name from clashing with real files in the program's directory
        // or with another run of the tests.
        std::string name = c.name + std::to_string(::getpid());
        for (const std::string& place : c.places) {
            std::string path = (place == "program" ? programDir : root + place) + "/" + name;
            // An empty file without execute permission is enough here: the search asks whether the
            // file exists, not whether it can run.
            std::ofstream(path) << "";
            if (place == "program")
                extraFiles.push_back(path);
        }
        EXPECT_EQ(str(ZtFindApplicationDirectory(name.c_str())), c.expected) << c.name;
        EXPECT_EQ(str(ZtFindApplication(name.c_str())), str(ZtJoinPath(c.expected.c_str(), name.c_str())));
    }
}

TEST_F(LauncherTest, ApplicationNotFoundListsEveryDirectoryTried)
{
    testing::internal::CaptureStderr();
    ZtStr found = ZtFindApplicationDirectory("zt_no_such_app");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(found.isNull());
    // The lines follow the search order: the base directory's bin, the program's directory, then
    // the entries of PATH.
    EXPECT_EQ(text, "Couldn't find application zt_no_such_app\n"
                    "  looked in " + root + "/base/bin/\n"
                    "  looked in " + programDir + "\n"
                    "  looked in " + root + "/p1\n"
                    "  looked in " + root + "/p2\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ZtFindApplication("zt_no_such_app").isNull());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), text);
}

TEST_F(LauncherTest, ApplicationSearchRequiresPath)
{
    // The body runs in a child process, so PATH stays set for the other tests. If the search
    // returned, the exit code would be 0 and the expectation would fail.
    EXPECT_EXIT(
        {
            ::unsetenv("PATH");
            ZtFindApplicationDirectory("zt_no_such_app");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "Environment variable 'PATH' not defined\\.");
}

TEST_F(LauncherTest, RunApplicationPassesWordsWithoutAShell)
{
    writeStandIn(root + "/p2/zt_standin");
    testing::internal::CaptureStderr();
    // The line is split at spaces and tabs only, and a run of blanks counts as one separator.
    // Quotes, the dollar sign and the semicolon are ordinary characters, so 'two three' becomes
    // two words. A shell would have run touch and created the file that is checked for below.
    ZtRunApplication("zt_standin one  'two three' $HOME;touch\t" + ZtStr((root + "/hacked").c_str()));
    std::string text = testing::internal::GetCapturedStderr();
    waitForChildren();
    EXPECT_EQ(text, "");
    EXPECT_EQ(recordedArguments(), (std::vector<std::string>{root + "/p2/zt_standin", "one", "'two", "three'",
                                                             "$HOME;touch", root + "/hacked"}));
    EXPECT_FALSE(fs::exists(root + "/hacked"));
}

TEST_F(LauncherTest, RunApplicationReportsAFailedStart)
{
    // Found by name but lacking execute permission, so the failure comes from the start and not
    // from the search.
    writeProgram(root + "/p1/zt_not_executable", "#!/bin/sh\nexit 0\n", 0644);
    // Executable but without a recognisable format. The execvp family would hand such a file to
    // sh, where an empty script succeeds and no message would appear.
    writeProgram(root + "/p1/zt_bad_format", "", 0755);
    struct Case
    {
        const char* commandLine;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"zt_not_executable -x", "Couldn't execute zt_not_executable -x\n"},
        {"zt_bad_format", "Couldn't execute zt_bad_format\n"},
        {"   ", "Couldn't execute    \n"},
        {"zt_missing_app a", "Couldn't find application zt_missing_app\n"
                             "  looked in " + root + "/base/bin/\n"
                             "  looked in " + programDir + "\n"
                             "  looked in " + root + "/p1\n"
                             "  looked in " + root + "/p2\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        ZtRunApplication(c.commandLine);
        // Taken before waiting for children, so the report has to be written by the time
        // ZtRunApplication returns.
        std::string text = testing::internal::GetCapturedStderr();
        waitForChildren();
        EXPECT_EQ(text, c.expected) << c.commandLine;
    }
}

TEST_F(LauncherTest, TerminalCommandLine)
{
    struct Case
    {
        std::vector<std::string> installed;
        const char* title;
        const char* windowName;
        std::vector<std::string> options;   // between the program and "-e"
    };
    // Each terminal has its own option names, and a null title or window name leaves its option
    // out. With both installed, konsole is preferred. Quotes, dollar signs and semicolons must
    // arrive unchanged.
    const std::vector<Case> cases = {
        {{"rxvt"}, "My 'Title' $X", "win", {"-title", "My 'Title' $X", "-n", "win"}},
        {{"rxvt"}, nullptr, nullptr, {}},
        {{"konsole", "rxvt"}, "T", nullptr, {"--title", "T"}},
        {{"konsole"}, nullptr, "w;x", {"--name", "w;x"}},
    };
    const char* command = "echo \"hi there\"; echo $((1+2))";
    for (const Case& c : cases) {
        // Removes the previous case's terminal, which could otherwise be found again.
        fs::remove_all(root + "/p1");
        fs::create_directories(root + "/p1");
        for (const std::string& program : c.installed)
            writeStandIn(root + "/p1/" + program);
        ZtRunInTerminal(command, c.title, c.windowName);
        waitForChildren();
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();

        std::vector<std::string> expected = {root + "/p1/" + c.installed[0]};
        expected.insert(expected.end(), c.options.begin(), c.options.end());
        for (const char* word : {"-e", "sh", "-c"})
            expected.push_back(word);
        // The command is followed by line breaks rather than semicolons, so the closing message
        // appears and the window stays open whatever the command's last line ends with.
        expected.push_back(std::string(command) + "\necho \"Command COMPLETE\"\nread line");
        EXPECT_EQ(recordedArguments(), expected) << c.installed[0];
        // The command runs in the window's shell, and the window waits for a line.
        EXPECT_EQ(recordedOutput(), "hi there\n3\nCommand COMPLETE\n");
    }
}

TEST_F(LauncherTest, TerminalErrors)
{
    // The directory exists but holds no programs, so neither terminal is found.
    setPath({"/empty"});
    ZtRunInTerminal("ls", "t", "n");
    EXPECT_EQ(newestMessage(), "Unable to execute terminal program.  Supported terminals are konsole and rxvt.");
    EXPECT_TRUE(ZtGlobalStatus().latest()->isError());
    ZtGlobalStatus().clear();

    setPath({"/p1"});
    writeProgram(root + "/p1/konsole", "", 0755);   // executable, but no program
    // Here a terminal is found but cannot be started, and the message names the command instead of
    // the supported terminals.
    ZtRunInTerminal("ls -l", nullptr, nullptr);
    waitForChildren();
    EXPECT_EQ(newestMessage(), "Unable to execute command \"ls -l\".");
}

// ---------------------------------------------------------------------------------------
// User and host

TEST(ZtCurrentUserTest, EffectiveUser)
{
    struct passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr) << "no password entry for the effective user";
    // Copied at once, because the entry lives in storage that a later password lookup may
    // overwrite.
    std::string expectedLogin = entry->pw_name;
    // The whole field is expected as the full name, without splitting it at commas; a missing
    // field counts as empty.
    std::string expectedName = entry->pw_gecos ? entry->pw_gecos : "";
    ZtStr login, fullName;
    EXPECT_TRUE(ZtCurrentUser(&login, &fullName));
    EXPECT_EQ(str(login), expectedLogin);
    EXPECT_EQ(str(fullName), expectedName);
    // Either result may be left out by passing null.
    EXPECT_TRUE(ZtCurrentUser(nullptr, nullptr));
}

TEST(ZtHostNameTest, MatchesTheSystem)
{
    char name[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if it fills the
    // rest of the buffer.
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    // ZtHostName gives at most 79 characters, so a longer system name is cut to that length before
    // comparing.
    EXPECT_EQ(str(ZtHostName()), std::string(name).substr(0, 79));
}

}  // namespace
