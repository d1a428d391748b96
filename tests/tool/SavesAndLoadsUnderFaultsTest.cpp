// The tool run as a separate process under faults and hostile input: signals in the middle
// of a save, directories that take no new file, links, a compressor that writes nothing,
// includes without end, variables that expand without end, too little memory and huge
// lines. Big inputs are made here, in a scratch directory.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

const char* const Program = RIGSMITH_BINARY_DIR "/tool/rigsmith";
const char* const Header = "Zel Character Map File\nv1.00\n";

// One motion pass named name with bodies bodies, each a rotation expression.
std::string motionPass(const std::string& name, int bodies)
{
    std::string text = "COPY_MOTION {\n  PASS_NAME: \"" + name + "\"\n";
    for (int i = 0; i < bodies; ++i) {
        const std::string body = "b" + std::to_string(i);
        text += "  BODY {\n    TARGET: " + body + "\n    EXPR {\n      INTERACTIVE {\n        TYPE: rot\n"
                "        SOURCE_BODY: " + body + "\n        PARENT_OFFSET {\n          X: 1\n          Y: 2\n"
                "          Z: 3\n        }\n        SCALING_PERCENT: 100\n        TARGET_AXIS_MAPPING: X Y Z\n"
                "      }\n    }\n  }\n";
    }
    return text + "}\n";
}

// A map of about bytes bytes: a pass "drop" and many passes of ten bodies.
std::string bigMap(size_t bytes)
{
    std::string text = Header + motionPass("drop", 1);
    const std::string pass = motionPass("keep", 10);
    while (text.size() < bytes)
        text += pass;
    return text;
}

struct Outcome
{
    int status = 0;        // as waitpid gives it
    std::string err;       // standard error
    double seconds = 0;
};

struct Options
{
    std::vector<std::pair<std::string, std::string>> env;   // set in the child
    uid_t user = 0;              // not 0: run as this user (and group)
    rlim_t addressSpace = 0;     // not 0: the child's address-space limit
};

class SavesAndLoadsUnderFaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rigsmithfaultsXXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        dir = pattern;
        ASSERT_EQ(0, ::chmod(dir.c_str(), 0755));
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Starts the tool in the scratch directory; its standard error goes to a file.
    pid_t start(const std::vector<std::string>& args, const Options& options = Options()) const
    {
        const std::string errPath = path(".stderr");
        // Another user may not reach the build tree: that run gets its own copy of the tool.
        std::string program = Program;
        if (options.user) {
            program = path("tool-copy");
            fs::copy_file(Program, program, fs::copy_options::overwrite_existing);
            ::chmod(program.c_str(), 0755);
        }
        pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        if (::chdir(dir.c_str()) != 0)
            std::_Exit(120);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err < 0 || ::dup2(err, 2) < 0)
            std::_Exit(121);
        for (const auto& v : options.env)
            ::setenv(v.first.c_str(), v.second.c_str(), 1);
        if (options.addressSpace) {
            struct rlimit limit = {options.addressSpace, options.addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                std::_Exit(122);
        }
        if (options.user && (::setgid(options.user) != 0 || ::setuid(options.user) != 0))
            std::_Exit(123);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        std::_Exit(124);
    }

    Outcome finish(pid_t pid, std::chrono::steady_clock::time_point began) const
    {
        Outcome run;
        ::waitpid(pid, &run.status, 0);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        run.err = readFile(path(".stderr"));
        ::unlink(path(".stderr").c_str());
        return run;
    }

    Outcome run(const std::vector<std::string>& args, const Options& options = Options()) const
    {
        const auto began = std::chrono::steady_clock::now();
        return finish(start(args, options), began);
    }

    // Temporary files of a save left in the directory.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind(".rigsmith-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::string dir;
};

bool exitedWith(const Outcome& run, int code)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

TEST_F(SavesAndLoadsUnderFaultsTest, OutputsThatOnceWereWrittenInPlace)
{
    const std::string map = std::string(Header) + motionPass("drop", 1) + motionPass("keep", 2);
    writeFile(path("in.cm"), map);
    const std::string longName(250, 'o');
    ASSERT_EQ(0, ::symlink("made.cm", path("dangling.cm").c_str()));

    // A long name and a dangling link save completely.
    Outcome r = run({"removepass", "drop", "in.cm", longName});
    EXPECT_TRUE(exitedWith(r, 0)) << r.err;
    EXPECT_NE(std::string::npos, readFile(path(longName)).find("PASS_NAME: \"keep\""));
    EXPECT_EQ(std::string::npos, readFile(path(longName)).find("drop"));
    r = run({"removepass", "drop", "in.cm", "dangling.cm"});
    EXPECT_TRUE(exitedWith(r, 0)) << r.err;
    EXPECT_EQ(readFile(path(longName)), readFile(path("made.cm")));
    EXPECT_TRUE(fs::is_symlink(path("dangling.cm")));
    EXPECT_TRUE(leftovers().empty());

    if (::geteuid() != 0)
        return;   // the next case needs a user who cannot write the directory
    // A directory the user cannot write, with an output the user can: refused, old file kept.
    writeFile(path("out.cm"), "old output\n");
    ASSERT_EQ(0, ::chmod(path("out.cm").c_str(), 0666));
    Options nobody;
    nobody.user = 65534;
    r = run({"removepass", "drop", "in.cm", "out.cm"}, nobody);
    EXPECT_TRUE(exitedWith(r, 1)) << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find("Unable to save file \"out.cm\": no temporary file can be made beside it."))
        << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("Saved"));
    EXPECT_EQ("old output\n", readFile(path("out.cm")));
    EXPECT_TRUE(leftovers().empty());
}

// A value that would not read back is reported alone even where no temporary file can be
// made: the save is refused before it would have needed one.
TEST_F(SavesAndLoadsUnderFaultsTest, ARefusedValueSpeaksBeforeAMissingTemporary)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the tool as a user who cannot write the directory";
    writeFile(path("ik.cm"), std::string(Header) +
                                 "APPLY_IK {\n  PASS_NAME: \"ik\"\n  BODY {\n    TARGET: ankle\n    EXPR {\n"
                                 "      INTERACTIVE {\n        TYPE: pos\n        SOURCE_BODY: ankle\n      }\n    }\n"
                                 "  }\n}\n");
    writeFile(path("out.cm"), "old output\n");
    ASSERT_EQ(0, ::chmod(path("out.cm").c_str(), 0666));
    Options nobody;
    nobody.user = 65534;
    Outcome r = run({"addsourcesuffix", "{", "ik.cm", "out.cm"}, nobody);
    EXPECT_TRUE(exitedWith(r, 1)) << r.err;
    EXPECT_EQ("\n\nERROR: Unable to save file \"out.cm\".\n"
              "       Unable to write the SOURCE_BODY \"ankle{\" of body \"ankle\" in pass \"ik\":\n"
              "       it would not read back unchanged.\n\n",
              r.err);
    EXPECT_EQ("old output\n", readFile(path("out.cm")));
    EXPECT_TRUE(leftovers().empty());
    // The same map with a value that reads back meets the directory's refusal.
    r = run({"addsourcesuffix", "_s", "ik.cm", "out.cm"}, nobody);
    EXPECT_TRUE(exitedWith(r, 1)) << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find("Unable to save file \"out.cm\": no temporary file can be made beside"))
        << r.err;
    EXPECT_EQ("old output\n", readFile(path("out.cm")));
}

// The tool is stopped by a signal while it writes a 20 MB map (4 MB in a sanitized build,
// whose saves are slow enough): the old output stays byte for byte and no temporary file is
// left.
TEST_F(SavesAndLoadsUnderFaultsTest, ASignalInTheMiddleOfASaveLeavesTheOldOutput)
{
    writeFile(path("in.cm"), bigMap(Sanitized ? 4u << 20 : 20u << 20));
    struct Case
    {
        const char* output;
        int signal;
    };
    const Case cases[] = {{"out.cm", SIGTERM}, {"out.cm", SIGINT}, {"out.cm.gz", SIGTERM}, {"out.cm.gz", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + strsignal(c.signal));
        writeFile(path(c.output), "old output\n");
        bool signalled = false;
        for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
            const auto began = std::chrono::steady_clock::now();
            pid_t pid = start({"removepass", "drop", "in.cm", c.output});
            // Signal as soon as the temporary file exists: the save is then under way.
            for (;;) {
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) {
                    pid = 0;
                    break;
                }
                if (!leftovers().empty()) {
                    ::kill(pid, c.signal);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (!pid) {
                writeFile(path(c.output), "old output\n");   // too quick: the save went through
                continue;
            }
            Outcome r = finish(pid, began);
            if (leftovers().empty() && readFile(path(c.output)) != "old output\n") {
                // The temporary was renamed between the listing and the signal: try again.
                writeFile(path(c.output), "old output\n");
                continue;
            }
            signalled = true;
            EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == c.signal) << r.err;
        }
        ASSERT_TRUE(signalled) << "the save was never caught in the middle";
        EXPECT_EQ("old output\n", readFile(path(c.output)));
        EXPECT_TRUE(leftovers().empty());
    }
}

// Twenty runs saving to one output at the same time leave one complete map.
TEST_F(SavesAndLoadsUnderFaultsTest, ConcurrentSavesLeaveOneCompleteFile)
{
    writeFile(path("in.cm"), bigMap(1u << 20));
    Outcome single = run({"removepass", "drop", "in.cm", "single.cm"});
    ASSERT_TRUE(exitedWith(single, 0)) << single.err;
    std::vector<pid_t> runs;
    for (int i = 0; i < 20; ++i) {
        const std::string errPath = path(".stderr" + std::to_string(i));
        pid_t pid = ::fork();
        if (pid == 0) {
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (::chdir(dir.c_str()) != 0 || err < 0 || ::dup2(err, 2) < 0)
                std::_Exit(120);
            ::execl(Program, Program, "removepass", "drop", "in.cm", "out.cm", static_cast<char*>(nullptr));
            std::_Exit(124);
        }
        runs.push_back(pid);
    }
    for (pid_t pid : runs) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < 20; ++i)
        ::unlink(path(".stderr" + std::to_string(i)).c_str());
    EXPECT_EQ(readFile(path("single.cm")), readFile(path("out.cm")));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SavesAndLoadsUnderFaultsTest, ACompressorThatWritesNothingFailsTheSave)
{
    writeFile(path("in.cm"), std::string(Header) + motionPass("drop", 1) + motionPass("keep", 1));
    writeFile(path("out.cm.gz"), "old output\n");
    fs::create_directory(path("bin"));
    writeFile(path("bin/gzip"), "#!/bin/sh\ncat >/dev/null\nexit 0\n");
    ASSERT_EQ(0, ::chmod(path("bin/gzip").c_str(), 0755));
    Options fake;
    fake.env.push_back({"PATH", path("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")});
    Outcome r = run({"removepass", "drop", "in.cm", "out.cm.gz"}, fake);
    EXPECT_TRUE(exitedWith(r, 1)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("The compressor wrote nothing for \"out.cm.gz\".")) << r.err;
    EXPECT_EQ("old output\n", readFile(path("out.cm.gz")));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(SavesAndLoadsUnderFaultsTest, ALinkIsSavedAndLoadedByTheNameGiven)
{
    writeFile(path("in.cm"), std::string(Header) + motionPass("drop", 1) + motionPass("keep", 1));
    writeFile(path("real.cm.gz"), "old output\n");
    ASSERT_EQ(0, ::symlink("real.cm.gz", path("link.cm").c_str()));
    Outcome r = run({"removepass", "drop", "in.cm", "link.cm"});
    EXPECT_TRUE(exitedWith(r, 0)) << r.err;
    EXPECT_EQ(0u, readFile(path("real.cm.gz")).find(Header));   // plain, as the name given says
    r = run({"removepass", "keep", "link.cm", "again.cm"});
    EXPECT_TRUE(exitedWith(r, 0)) << r.err;
    EXPECT_EQ(Header, readFile(path("again.cm")));
}

// Includes without end: a doubling fan-out and a chain of 5,700 maps both end with status 1
// and their message, quickly and in bounded memory.
TEST_F(SavesAndLoadsUnderFaultsTest, IncludesWithoutEndStopQuickly)
{
    for (int i = 0; i < 25; ++i) {
        const std::string next = "fan" + std::to_string(i + 1) + ".cm";
        writeFile(path("fan" + std::to_string(i) + ".cm"),
                 std::string(Header) + motionPass("p" + std::to_string(i), 2) + "INCLUDE {\n  FILE_NAME: " + next +
                     "\n}\nINCLUDE {\n  FILE_NAME: " + next + "\n}\n");
    }
    writeFile(path("fan25.cm"), std::string(Header) + motionPass("leaf", 1));
    const int chain = 5700;
    for (int i = 0; i < chain; ++i)
        writeFile(path("c" + std::to_string(i) + ".cm"),
                 std::string(Header) + "INCLUDE {\n  FILE_NAME: c" + std::to_string(i + 1) + ".cm\n}\n");
    writeFile(path("c" + std::to_string(chain) + ".cm"), std::string(Header) + motionPass("leaf", 1));

    struct Case
    {
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"fan0.cm", "includes too many maps (more than 10000)."},
        {"c0.cm", "Map \"c100.cm\" nests its includes too deeply (more than 100 levels)."},
    };
    Options bounded;
    bounded.addressSpace = Sanitized ? 0 : rlim_t(512) << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Outcome r = run({"removeemptypasses", c.input, "out.cm"}, bounded);
        EXPECT_TRUE(exitedWith(r, 1)) << r.err.substr(0, 2000);
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err.substr(0, 2000);
        EXPECT_LT(r.seconds, Sanitized ? 60.0 : 10.0);
        EXPECT_FALSE(fs::exists(path("out.cm")));
    }
}

TEST_F(SavesAndLoadsUnderFaultsTest, AVariableBombIsRefused)
{
    Options bomb;
    for (int i = 0; i < 10; ++i) {
        std::string value;
        for (int k = 0; k < 10; ++k)
            value += "$BOMB" + std::to_string(i + 1) + (k < 9 ? "/" : "");
        bomb.env.push_back({"BOMB" + std::to_string(i), value});
    }
    bomb.env.push_back({"BOMB10", "x"});
    bomb.addressSpace = Sanitized ? 0 : rlim_t(512) << 20;
    writeFile(path("in.cm"), std::string(Header) + "INCLUDE {\n  FILE_NAME: $BOMB0/sub.cm\n}\n");
    Outcome r = run({"removeemptypasses", "in.cm", "out.cm"}, bomb);
    EXPECT_TRUE(exitedWith(r, 1)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("Path too long after expanding variables: \"$BOMB0/sub.cm\".")) << r.err;
    EXPECT_LT(r.seconds, 10.0);
}

// Too little memory for a 300 MB map: status 1 with the one out-of-memory report, the old
// output as it was. (An address-space limit cannot hold a sanitized build.)
TEST_F(SavesAndLoadsUnderFaultsTest, RunningOutOfMemoryEndsCleanly)
{
    if (Sanitized)
        GTEST_SKIP() << "an address-space limit is no use with the sanitizers' shadow memory";
    writeFile(path("in.cm"), bigMap(300u << 20));
    writeFile(path("out.cm"), "old output\n");
    Options limited;
    limited.addressSpace = rlim_t(1) << 29;   // less than the map takes once loaded
    Outcome r = run({"removepass", "drop", "in.cm", "out.cm"}, limited);
    EXPECT_TRUE(exitedWith(r, 1)) << r.err.substr(0, 2000);
    EXPECT_NE(std::string::npos, r.err.find("ERROR: Out of memory.\n")) << r.err.substr(0, 2000);
    EXPECT_EQ("old output\n", readFile(path("out.cm")));
    EXPECT_TRUE(leftovers().empty());
}

// A 10 MB bad line (1 MB in a sanitized build, whose allocator copies the growing line at
// every step) gives a message under 1 KB.
TEST_F(SavesAndLoadsUnderFaultsTest, AHugeBadLineGivesAShortMessage)
{
    writeFile(path("in.cm"), std::string(Header) + std::string(Sanitized ? 1u << 20 : 10u << 20, 'z') + "\n");
    Outcome r = run({"removeemptypasses", "in.cm", "out.cm"});
    EXPECT_TRUE(exitedWith(r, 1));
    EXPECT_LT(r.err.size(), 1024u);
    EXPECT_NE(std::string::npos, r.err.find(std::string(200, 'z') + "...'")) << r.err;
}

}  // namespace
