#include "ZtOFStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

TEST(ZtOFStreamTest, DestructorClosesAndFlushes)
{
    std::string path = testing::TempDir() + "ZtOFStreamTest." + std::to_string(::getpid());
    {
        ZtOFStream out(path.c_str());
        ASSERT_TRUE(out.is_open());
        out << "line one\n" << 2;
    }
    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    EXPECT_EQ(contents.str(), "line one\n2");
    ::unlink(path.c_str());

    ZtOFStream unopened;
    EXPECT_FALSE(unopened.is_open());
}
