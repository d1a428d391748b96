// The shared test helpers of tests/TestSupport.h (tested with the bottom layer).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "TestSupport.h"

TEST(TestSupportTest, ScratchDirIsPrivateAndGoesWithEverythingInIt)
{
    // Declared outside the block because the path is needed after scratch has been destroyed.
    std::string kept;
    {
        ScratchDir scratch("support");
        ASSERT_FALSE(scratch.path().empty());
        kept = scratch.path();
        struct stat info;
        ASSERT_EQ(::stat(kept.c_str(), &info), 0);
        // st_mode also holds the file type, so the mask keeps just the permission bits.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_TRUE(std::filesystem::create_directories(scratch.at("a/b")));
        EXPECT_TRUE(writeFile(scratch.at("a/b/file"), "x"));
        EXPECT_TRUE(writeFile(scratch.at(".hidden"), ""));
        // The list holds only the top level, so a/b/file does not show. Dot names are included,
        // and the comparison depends on the order.
        EXPECT_EQ(scratch.entries(), (std::vector<std::string>{".hidden", "a"}));
        ::chmod(scratch.at("a").c_str(), 0500);   // a test may leave a directory read-only
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestSupportTest, FilesRoundTripBytes)
{
    ScratchDir scratch;
    // The length is given because a plain literal would end at the embedded zero byte: 3 + 1 + 3 +
    // 2 = 9.
    const std::string bytes("one\0two\r\n", 9);
    EXPECT_TRUE(writeFile(scratch.at("f"), bytes));
    EXPECT_EQ(readFile(scratch.at("f")), bytes);
    EXPECT_TRUE(writeFile(scratch.at("f"), "short"));   // replaced, not overwritten in part
    EXPECT_EQ(readFile(scratch.at("f")), "short");
    // A missing file reads like an empty one, so the result alone cannot tell them apart.
    EXPECT_EQ(readFile(scratch.at("missing")), "");
    EXPECT_FALSE(writeFile(scratch.at("no/such/dir/f"), "x"));
}

TEST(TestSupportTest, StderrCaptureTakesEveryWriterOfDescriptorTwo)
{
    StderrCapture capture;
    std::fputs("c ", stderr);
    std::cerr << "c++ ";
    // The child inherits descriptor 2 but not this process's stream objects, so redirecting only
    // stderr or std::cerr would miss its line.
    EXPECT_EQ(std::system("echo child >&2"), 0);
    EXPECT_EQ(capture.text(), "c c++ child\n");
    std::cerr << "";   // after text() the capture is over; asking again gives the same
    EXPECT_EQ(capture.text(), "c c++ child\n");
}

TEST(TestSupportTest, ScopedEnvRestoresTheValueOrItsAbsence)
{
    ::unsetenv("RIGSMITH_SUPPORT_A");
    ::setenv("RIGSMITH_SUPPORT_B", "old", 1);
    {
        ScopedEnv a("RIGSMITH_SUPPORT_A", "new");
        // A null value removes the variable for the scope, where "" would leave it set but empty.
        ScopedEnv b("RIGSMITH_SUPPORT_B", nullptr);
        EXPECT_STREQ(std::getenv("RIGSMITH_SUPPORT_A"), "new");
        EXPECT_EQ(std::getenv("RIGSMITH_SUPPORT_B"), nullptr);
    }
    EXPECT_EQ(std::getenv("RIGSMITH_SUPPORT_A"), nullptr);
    EXPECT_STREQ(std::getenv("RIGSMITH_SUPPORT_B"), "old");
    ::unsetenv("RIGSMITH_SUPPORT_B");
}
