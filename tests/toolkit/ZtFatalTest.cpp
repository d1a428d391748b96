#include "ZtFatal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "TestSupport.h"

namespace {

TEST(ZtFatalDeathTest, TheTwoWaysToEnd)
{
    EXPECT_DEATH(ZtFatal("Broken promise %d.", 7), "^Broken promise 7\\.\n$");
    EXPECT_EXIT(ZtOutOfMemory(100), ::testing::ExitedWithCode(1), "^ERROR: Out of memory\\.\n$");
    EXPECT_EXIT(ZtOutOfMemory(100, "Unable to allocate memory!"), ::testing::ExitedWithCode(1),
                "^ERROR: Out of memory\\.\nUnable to allocate memory!\n$");
}

// A failed operator new ends the same way once the handler is installed.
TEST(ZtFatalDeathTest, AFailedNewEndsInTheReport)
{
    if (Sanitized)
        GTEST_SKIP() << "the sanitizers report a failed allocation themselves";
    EXPECT_EXIT(
        {
            ZtInstallOutOfMemoryHandler();
            volatile std::size_t huge = static_cast<std::size_t>(1) << 62;
            char* block = new char[huge];
            block[0] = 1;
            delete[] block;
        },
        ::testing::ExitedWithCode(1), "^ERROR: Out of memory\\.\n$");
}

}  // namespace
// The formatted text and one line feed on standard error, then an abort.
TEST(ZtFatalTest, PrintsTheFormattedLineAndAborts)
{
    EXPECT_DEATH(ZtFatal("bad part %d of %s.", 7, "x"), "^bad part 7 of x\\.\n$");
}

// The stream form writes nothing on standard error.
TEST(ZtFatalTest, OtherStreamLeavesStandardErrorEmpty)
{
    EXPECT_DEATH(ZtFatalOn(stdout, "cursor %s", "lost"), "^$");
}
