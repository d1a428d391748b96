/*
 * Drives the bookkeeping of nested loads with made-up paths and checks its three refusals: a file
 * inside its own load, too deep a nesting, too many files. Each accepted enter() needs a leave(),
 * called directly or by a Scope, and a refusal is read back from the status chain.
 */
#include "ZtLoadNesting.h"

#include <gtest/gtest.h>

#include <string>

#include "ZtStatus.h"

namespace {

// The messages are passed in the order cycle, deep, many; their first words tell the tests which
// limit refused.
ZtLoadNesting kind()
{
    return ZtLoadNesting("cycle %s.", "deep %s.", "many %s.");
}

std::string newest(const ZtStatusChain& status)
{
    return status.latest() ? status.latest()->message().chars() : "";
}

ZtStr name(int i)
{
    return ZtStr(("/nonexistent/f" + std::to_string(i)).c_str());
}

TEST(ZtLoadNestingTest, NestingStopsBelowAHundredLevels)
{
    ZtLoadNesting nesting = kind();
    ZtStatusChain status;
    // Levels 0 to MaxDepth inclusive make 101 accepted loads.
    for (int level = 0; level <= ZtLoadNesting::MaxDepth; ++level)
        ASSERT_TRUE(nesting.enter(name(level), status)) << level;
    EXPECT_EQ(101, nesting.depth());
    EXPECT_FALSE(nesting.enter(name(101), status));
    EXPECT_EQ("deep /nonexistent/f100.", newest(status));   // named by the file that includes
    // A refused enter() adds no level, so no leave() is owed for it.
    EXPECT_EQ(101, nesting.depth());
    nesting.leave();
    EXPECT_TRUE(nesting.enter(name(101), status));
}

TEST(ZtLoadNestingTest, FilesAreCountedPerTopLevelLoad)
{
    ZtLoadNesting nesting = kind();
    ZtStatusChain status;
    ASSERT_TRUE(nesting.enter(name(0), status));
    // The top-level file is the first one counted, hence the start at 1; leave() gives no count
    // back.
    for (int i = 1; i < ZtLoadNesting::MaxFiles; ++i) {
        ASSERT_TRUE(nesting.enter(name(i), status)) << i;
        nesting.leave();
    }
    EXPECT_FALSE(nesting.enter(name(20000), status));
    EXPECT_EQ("many /nonexistent/f0.", newest(status));
    nesting.leave();
    EXPECT_FALSE(nesting.isLoading());
    // The next top-level load starts counting again.
    EXPECT_TRUE(nesting.enter(name(1), status));
    EXPECT_TRUE(nesting.enter(name(2), status));
}

TEST(ZtLoadNestingTest, AFileInsideItsOwnLoadIsRefused)
{
    ZtLoadNesting nesting = kind();
    ZtStatusChain status;
    ASSERT_TRUE(nesting.enter(ZtStr("/nonexistent/a"), status));
    ASSERT_TRUE(nesting.enter(ZtStr("/nonexistent/b"), status));
    // The cycle is found although the spelling differs, and the message keeps the spelling passed
    // in.
    EXPECT_FALSE(nesting.enter(ZtStr("/nonexistent/../nonexistent/a"), status));
    EXPECT_EQ("cycle /nonexistent/../nonexistent/a.", newest(status));
    nesting.leave();
    // Side by side is no cycle.
    EXPECT_TRUE(nesting.enter(ZtStr("/nonexistent/b"), status));
}

TEST(ZtLoadNestingTest, AnAnonymousTopLevelNamesTheRefusedFile)
{
    ZtLoadNesting nesting = kind();
    ZtStatusChain status;
    ZtLoadNesting::Scope top(nesting, ZtStr(), status);
    ASSERT_TRUE(top.entered());
    for (int i = 1; i < ZtLoadNesting::MaxFiles; ++i) {
        ZtLoadNesting::Scope scope(nesting, name(i), status);
        ASSERT_TRUE(scope.entered());
    }
    ZtLoadNesting::Scope refused(nesting, name(0), status);
    EXPECT_FALSE(refused.entered());
    EXPECT_EQ("many /nonexistent/f0.", newest(status));
    // The scopes in the loop have left again and the refused one added nothing, so only top
    // remains.
    EXPECT_EQ(1, nesting.depth());
}

}  // namespace
