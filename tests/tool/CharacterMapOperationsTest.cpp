// The editing operations on real files: what they print where, their status, and what
// they leave on disk when loading or saving fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "CharacterMapOperations.h"
#include "TestSupport.h"
#include "ZtStatus.h"

namespace {

const char kHeaderOnly[] = "Zel Character Map File\nv1.00\n";
const char kRules[] =
    "Zel Character Map File\n"
    "v1.00\n"
    "TRANSFER_FRAME_TAG {\n"
    "  PATTERN: take*\n"
    "  METHOD: NeverTransfer\n"
    "}\n";
const char kVersion2[] = "Zel Character Map File\nv2.00\n";

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Runs one of the three operations (0 removepass "Walk", 1 removeemptypasses,
// 2 addsourcesuffix "_L") with its reports going to out.
int runOperation(int op, const std::string& in, const std::string& output, std::ostream& out)
{
    return op == 0   ? removePass(in.c_str(), "Walk", output.c_str(), out)
           : op == 1 ? removeEmptyPasses(in.c_str(), output.c_str(), out)
                     : addSourceSuffix("_L", in.c_str(), output.c_str(), out);
}

class CharacterMapOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.empty());
        ZtGlobalStatus().clear();
    }
    void TearDown() override { ZtGlobalStatus().clear(); }
    std::string path(const char* name) const { return scratch_.at(name); }

    ScratchDir scratch_{"rigsmith-ops"};
    std::string dir_ = scratch_.path();
};

TEST_F(CharacterMapOperations, LoadFailureWritesNothing)
{
    struct Case { const char* name; const char* input; };
    const Case cases[] = {
        {"missing input", nullptr},
        {"unsupported version", kVersion2},
        {"not a character map", "Zel Animation File\nv1.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = path("in.cm");
        std::string out = path("out.cm");
        ::unlink(in.c_str());
        if (c.input)
            writeFile(in, c.input);

        for (int op = 0; op < 3; ++op) {
            SCOPED_TRACE(op);
            StderrCapture err;
            std::ostringstream reports;
            int status = runOperation(op, in, out, reports);
            const std::string printed = reports.str();
            EXPECT_EQ(err.text(), "");   // only through the stream given
            EXPECT_EQ(status, 1);
            EXPECT_NE(printed.find("ERROR: "), std::string::npos) << printed;
            EXPECT_EQ(printed.find("Saved"), std::string::npos) << printed;
            EXPECT_EQ(printed.find("Failed to find pass"), std::string::npos) << printed;
            EXPECT_FALSE(exists(out));
            EXPECT_FALSE(ZtGlobalStatus().hasMessages());
        }
    }
}

TEST_F(CharacterMapOperations, SavedMapsKeepTheirRulesAndSayWhereTheyWent)
{
    std::string in = path("in.cm");
    std::string out = path("out.cm");
    writeFile(in, kRules);

    // Every operation prints only through the stream it is given.
    StderrCapture err;
    {
        std::ostringstream reports;
        EXPECT_EQ(removeEmptyPasses(in.c_str(), out.c_str(), reports), 0);
        EXPECT_EQ(reports.str(), "Saved " + out + "\n");
        EXPECT_EQ(readFile(out), kRules);
    }
    {
        // No pass of that name: nothing is written, even over an existing output.
        writeFile(out, "old");
        std::ostringstream reports;
        EXPECT_EQ(removePass(in.c_str(), "Walk", out.c_str(), reports), 1);
        EXPECT_EQ(reports.str(), "Failed to find pass Walk\n");
        EXPECT_EQ(readFile(out), "old");
    }
    {
        // addsourcesuffix says nothing on success, no "Saved".
        ::unlink(out.c_str());
        std::ostringstream reports;
        EXPECT_EQ(addSourceSuffix("_L", in.c_str(), out.c_str(), reports), 0);
        EXPECT_EQ(reports.str(), "");
        EXPECT_EQ(readFile(out), kRules);
    }
    EXPECT_EQ(err.text(), "");
}

TEST_F(CharacterMapOperations, SaveFailureIsNotReportedAsSuccess)
{
    // A directory cannot be replaced by a map; /dev/full takes no data at all.
    std::string in = path("in.cm");
    writeFile(in, kHeaderOnly);
    std::string occupied = path("occupied.cm");
    ASSERT_EQ(::mkdir(occupied.c_str(), 0777), 0);
    writeFile(occupied + "/keep", "keep");

    for (const std::string& out : {occupied, std::string("/dev/full")}) {
        SCOPED_TRACE(out);
        for (int op = 1; op < 3; ++op) {
            SCOPED_TRACE(op);
            std::ostringstream reports;
            EXPECT_EQ(runOperation(op, in, out, reports), 1);
            EXPECT_NE(reports.str().find("ERROR: "), std::string::npos) << reports.str();
            EXPECT_EQ(reports.str().find("Saved"), std::string::npos) << reports.str();
        }
    }
    EXPECT_EQ(readFile(occupied + "/keep"), "keep");
}

// Permission checks mean nothing to root: the cases run in a child that gives up root
// first. The child answers through its exit status: 0 when every check held.
TEST_F(CharacterMapOperations, OutputsThatMayNotBeWrittenAreLeftAlone)
{
    std::string in = path("in.cm");
    writeFile(in, kRules);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(in.c_str(), 0644), 0);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        char pattern[] = "/tmp/rigsmith-ops-user-XXXXXX";
        if (!::mkdtemp(pattern))
            ::_exit(11);
        std::string own = pattern;
        int failures = 0;

        // An existing read-only output in a writable directory.
        std::string readOnly = own + "/readonly.cm";
        writeFile(readOnly, "old");
        ::chmod(readOnly.c_str(), 0444);
        // A new output in a directory that takes no new files.
        std::string closed = own + "/closed";
        ::mkdir(closed.c_str(), 0555);
        std::string inClosed = closed + "/new.cm";

        for (const std::string& out : {readOnly, inClosed}) {
            std::ostringstream reports;
            if (removeEmptyPasses(in.c_str(), out.c_str(), reports) != 1)
                ++failures;
            if (reports.str().find("ERROR: ") == std::string::npos || reports.str().find("Saved") != std::string::npos)
                ++failures;
        }
        if (readFile(readOnly) != "old")
            ++failures;
        if (exists(inClosed))
            ++failures;

        ::chmod(closed.c_str(), 0755);
        std::error_code error;
        std::filesystem::remove_all(own, error);
        if (error)
            ++failures;
        ::_exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10)
        GTEST_SKIP() << "cannot give up root to check permissions";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CharacterMapOperations, InPlaceSaveKeepsTheMapWhole)
{
    std::string map = path("map.cm");
    writeFile(map, kRules);
    {
        std::ostringstream reports;
        EXPECT_EQ(removeEmptyPasses(map.c_str(), map.c_str(), reports), 0);
        EXPECT_EQ(reports.str(), "Saved " + map + "\n");
    }
    EXPECT_EQ(readFile(map), kRules);
    std::ostringstream reports;
    EXPECT_EQ(addSourceSuffix("", map.c_str(), map.c_str(), reports), 0);
    EXPECT_EQ(readFile(map), kRules);
}

}  // namespace
