/*
 * Checks that destroying a file stream writes its buffered text out and closes it, and that a
 * default-constructed stream is not open.
 */
#include "ZtOFStream.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

TEST(ZtOFStreamTest, DestructorClosesAndFlushes)
{
    ScratchDir scratch("ZtOFStreamTest");
    const std::string path = scratch.at("out");
    {
        ZtOFStream out(path.c_str());
        ASSERT_TRUE(out.is_open());
        out << "line one\n" << 2;
    }
    EXPECT_EQ(readFile(path), "line one\n2");

    ZtOFStream unopened;
    EXPECT_FALSE(unopened.is_open());
}
