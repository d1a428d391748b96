#include "ZtFatal.h"

#include <gtest/gtest.h>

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
