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

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Sends std::cerr into a string for the lifetime of the object.
class CaptureErr
{
public:
    CaptureErr() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CaptureErr() { std::cerr.rdbuf(old_); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

class CharacterMapOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/rigsmith-ops-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ZtGlobalStatus().clear();
    }
    void TearDown() override
    {
        ZtGlobalStatus().clear();
        std::error_code error;
        std::filesystem::remove_all(dir_, error);
        ASSERT_FALSE(error) << error.message();
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }

    std::string dir_;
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
            CaptureErr err;
            std::ostringstream reports;
            int status = op == 0   ? removePass(in.c_str(), "Walk", out.c_str())
                         : op == 1 ? removeEmptyPasses(in.c_str(), out.c_str())
                                   : addSourceSuffix("_L", in.c_str(), out.c_str(), reports);
            std::string printed = op == 2 ? reports.str() : err.text();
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

    {
        CaptureErr err;
        EXPECT_EQ(removeEmptyPasses(in.c_str(), out.c_str()), 0);
        EXPECT_EQ(err.text(), "Saved " + out + "\n");
        EXPECT_EQ(readFile(out), kRules);
    }
    {
        // No pass of that name: nothing is written, even over an existing output.
        writeFile(out, "old");
        CaptureErr err;
        EXPECT_EQ(removePass(in.c_str(), "Walk", out.c_str()), 1);
        EXPECT_EQ(err.text(), "Failed to find pass Walk\n");
        EXPECT_EQ(readFile(out), "old");
    }
    {
        // addsourcesuffix prints only through the stream it is given, and no "Saved".
        ::unlink(out.c_str());
        CaptureErr err;
        std::ostringstream reports;
        EXPECT_EQ(addSourceSuffix("_L", in.c_str(), out.c_str(), reports), 0);
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(reports.str(), "");
        EXPECT_EQ(readFile(out), kRules);
    }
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
        {
            CaptureErr err;
            EXPECT_EQ(removeEmptyPasses(in.c_str(), out.c_str()), 1);
            EXPECT_NE(err.text().find("ERROR: "), std::string::npos) << err.text();
            EXPECT_EQ(err.text().find("Saved"), std::string::npos) << err.text();
        }
        {
            CaptureErr err;
            std::ostringstream reports;
            EXPECT_EQ(addSourceSuffix("_L", in.c_str(), out.c_str(), reports), 1);
            EXPECT_NE(reports.str().find("ERROR: "), std::string::npos) << reports.str();
            EXPECT_EQ(err.text(), "");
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
            CaptureErr err;
            if (removeEmptyPasses(in.c_str(), out.c_str()) != 1)
                ++failures;
            if (err.text().find("ERROR: ") == std::string::npos || err.text().find("Saved") != std::string::npos)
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
        CaptureErr err;
        EXPECT_EQ(removeEmptyPasses(map.c_str(), map.c_str()), 0);
        EXPECT_EQ(err.text(), "Saved " + map + "\n");
    }
    EXPECT_EQ(readFile(map), kRules);
    std::ostringstream reports;
    EXPECT_EQ(addSourceSuffix("", map.c_str(), map.c_str(), reports), 0);
    EXPECT_EQ(readFile(map), kRules);
}

}  // namespace
