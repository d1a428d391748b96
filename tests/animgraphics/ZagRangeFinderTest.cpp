// Frame searches over animation trees: own frames from the motions, children seen at
// their offsets, the nearest frame and its tie rule, ranges of subtrees; and the current
// frame and frame numbers carried through three levels.
#include "ZagRangeFinder.h"

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "ZagAnimTreeTestSupport.h"

using namespace zagtree;

namespace {

// A parent with frames 1..10 and a child with frames 1..5 at offset 20.
struct OffsetTree : ::testing::Test
{
    // Child frame f counts as f + 20 in the parent, so the tree holds frames 1..10 and 21..25: 15
    // frames with a gap at 11..20.
    OffsetTree()
    {
        parent.setMotion(parentMotion.get());
        child.setMotion(childMotion.get());
        child.setFrameOffset(20);
        parent.addChild(&child);
    }
    // Members are destroyed in reverse order, so the motions, handed over as raw pointers, outlive
    // both animations.
    std::unique_ptr<ZaMotion> parentMotion = makeRange(1, 10);
    std::unique_ptr<ZaMotion> childMotion = makeRange(1, 5);
    ZagAnim child;   // outlives its parent
    ZagAnim parent;
    ZagDefaultRangeFinder finder;
};

TEST_F(OffsetTree, SearchesSeeTheChildAtItsOffset)
{
    EXPECT_EQ(finder.nextFrame(&parent, 10), 21);
    EXPECT_EQ(finder.lastFrame(&parent), 25);
    EXPECT_EQ(finder.previousFrame(&parent, 21), 10);
    EXPECT_EQ(finder.countFrames(&parent, 1, 25), 15);
    EXPECT_EQ(finder.firstFrame(&parent), 1);
    // A start below the first frame gives the first frame.
    EXPECT_EQ(finder.nextFrame(&parent, -7), 1);
    EXPECT_EQ(finder.previousFrame(&parent, 24), 23);
    // Past the last frame the answer is -1, which stands for no frame throughout these searches.
    EXPECT_EQ(finder.nextFrame(&parent, 25), -1);

    EXPECT_TRUE(finder.isFrame(&parent, 22));
    EXPECT_FALSE(finder.isFrame(&parent, 15));
    // Frame 22 is the child's frame 2, so it belongs to the tree but is not the parent's own.
    EXPECT_FALSE(finder.isOwnFrame(&parent, 22));
    // In the finder a -1 at either end gives 0. The animation's countFrames() differs: it takes a
    // from of -1 as the start.
    EXPECT_EQ(finder.countFrames(&parent, -1, 25), 0);
    EXPECT_EQ(finder.countFrames(&parent, 8, -1), 0);
    EXPECT_EQ(finder.countFrames(&parent, 11, 20), 0);
    EXPECT_EQ(finder.countFrames(&parent, 25, 25), 1);
    EXPECT_EQ(finder.countFrames(&parent, 30, 25), 0);
    EXPECT_EQ(finder.stepOwnFrames(&parent, 9, 1), 10);
    // Own steps stop at the parent's last frame and do not go on to the child's frame 21.
    EXPECT_EQ(finder.stepOwnFrames(&parent, 10, 1), -1);
    EXPECT_EQ(finder.stepOwnFrames(&parent, -1, 1), -1);
}

TEST_F(OffsetTree, StepsWrapThroughNone)
{
    // The steps run through 1..10, 21..25, then -1, then 1 again, so 25 by 2 gives 1. Starting at
    // -1 stays at -1, though. A step of 0 keeps the own frame 4 but gives -1 for 22, which is the
    // child's, and for 15, which is in the gap. From 1, nine steps reach 10 and five more reach
    // 25.
    const struct {
        int f, n, expected;
    } cases[] = {
        {10, 1, 21}, {25, 1, -1}, {25, 2, 1}, {-1, 3, -1}, {4, 0, 4}, {22, 0, -1}, {15, 0, -1}, {1, 14, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finder.stepFrames(&parent, c.f, c.n), c.expected) << c.f << " by " << c.n;
        EXPECT_EQ(parent.stepFrames(c.f, c.n), c.expected) << c.f << " by " << c.n;
    }
}

TEST_F(OffsetTree, TheAnimationsSearches)
{
    EXPECT_TRUE(parent.hasFrames());
    EXPECT_EQ(parent.firstFrameOfTree(), 1);
    EXPECT_EQ(parent.lastFrameOfTree(), 25);
    EXPECT_EQ(parent.previousFrame(21), 10);
    EXPECT_TRUE(parent.isFrame(21));
    EXPECT_EQ(parent.nearestFrame(14), 10);
    // Frame 17 is 7 away from 10 and 4 away from 21. The own search below does not see 21 and
    // answers 10.
    EXPECT_EQ(parent.nearestFrame(17), 21);
    EXPECT_EQ(parent.nearestOwnFrame(17), 10);
    EXPECT_EQ(parent.countFrames(1, 25), 15);
    // From -1 counts from the start; a to of -1 counts nothing.
    EXPECT_EQ(parent.countFrames(-1, 25), 15);
    EXPECT_EQ(parent.countFrames(5, -1), 0);
    // Both ends count: 9, 10, 21 and 22.
    EXPECT_EQ(parent.countFrames(9, 22), 4);
    EXPECT_FALSE(parent.hasFrameBetween(11, 20));
    EXPECT_TRUE(parent.hasFrameBetween(11, 21));
    EXPECT_TRUE(parent.hasFrameBetween(-5, 1));

    ZagAnim empty;
    EXPECT_FALSE(empty.hasFrames());
    EXPECT_EQ(empty.firstFrameOfTree(), -1);
    EXPECT_EQ(empty.lastFrameOfTree(), -1);
    EXPECT_EQ(empty.countFrames(1, 10), 0);
    EXPECT_FALSE(empty.hasFrameBetween(1, 10));
}

TEST_F(OffsetTree, RangesOfEverySubtree)
{
    std::map<ZagAnim*, std::pair<int, int>> ranges;
    finder.collectRanges(ranges, &parent);
    ASSERT_EQ(ranges.size(), 2u);
    // Each range is in the numbering of its own animation. The parent's 25 is the child's 5 plus
    // 20, while the child's entry stays at 1..5.
    EXPECT_EQ(ranges[&parent], std::make_pair(1, 25));
    EXPECT_EQ(ranges[&child], std::make_pair(1, 5));

    // An entry already there stays; a parent without frames takes the child's.
    std::map<ZagAnim*, std::pair<int, int>> kept;
    kept[&child] = std::make_pair(7, 8);
    parent.setMotion(nullptr);
    finder.collectRanges(kept, &parent);
    EXPECT_EQ(kept[&child], std::make_pair(7, 8));
    // The parent's range comes from the entry kept for the child, 7 + 20 and 8 + 20, not from the
    // child's motion. The search below takes no map and still finds 25.
    EXPECT_EQ(kept[&parent], std::make_pair(27, 28));
    EXPECT_EQ(finder.lastFrame(&parent), 25);
}

TEST(ZagRangeFinder, ChildFramesBelowTheFirstFrameNumberAreNeverAnswers)
{
    auto childMotion = makeRange(1, 5);
    ZagAnim child;
    ZagAnim parent;
    child.setMotion(childMotion.get());
    child.setFrameOffset(-3);   // child frames 1..5 lie at -2..2
    parent.addChild(&child);
    EXPECT_EQ(parent.firstFrameOfTree(), 1);
    // The child also has a frame at 0, but numbers below 1 are not given as answers, so nothing
    // comes before 1.
    EXPECT_EQ(parent.previousFrame(1), -1);
    EXPECT_EQ(parent.previousFrame(2), 1);
    // Of the child's five frames only those at 1 and 2 count.
    EXPECT_EQ(parent.countFrames(-1, 10), 2);
    EXPECT_FALSE(parent.isFrame(0));
    EXPECT_EQ(parent.nearestFrame(-4), 1);
}

TEST(ZagRangeFinder, NearestFrameAndItsTieRule)
{
    auto near = makeMotion({3, 7});
    auto far = makeMotion({3, 8});
    ZagAnim a;
    a.setMotion(near.get());
    // Frame 5 is 2 away from both 3 and 7. Direction 1 takes the lower frame and 0 the higher;
    // leaving it out acts like 0.
    EXPECT_EQ(a.nearestFrame(5, 1), 3);
    EXPECT_EQ(a.nearestFrame(5, 0), 7);
    EXPECT_EQ(a.nearestFrame(5), 7);
    EXPECT_EQ(a.nearestOwnFrame(5, 1), 3);
    EXPECT_EQ(a.nearestFrame(7, 2), 7);   // a frame itself needs no direction
    EXPECT_EQ(a.nearestFrame(1, 2), 3);   // one side only
    EXPECT_EQ(a.nearestFrame(12, 2), 7);
    a.setMotion(far.get());
    // Without a tie the direction is not looked at: 3 is 2 away and 8 is 3 away, so even the
    // unknown direction 2 passes.
    for (int direction : {0, 1, 2})
        EXPECT_EQ(a.nearestFrame(5, direction), 3) << direction;
    EXPECT_EQ(a.nearestOwnFrame(6, 5), 8);
}

TEST(ZagRangeFinderDeathTest, ATieWithAnUnknownDirectionAborts)
{
    auto motion = makeMotion({3, 7});
    ZagAnim a;
    a.setMotion(motion.get());
    // The call runs in a child process, so the abort does not end the test program; the pattern is
    // matched against that process's stderr.
    EXPECT_DEATH(a.nearestFrame(5, 2), "^Invalid search direction\\.\n$");
    EXPECT_DEATH(a.nearestOwnFrame(5, -1), "^Invalid search direction\\.\n$");
}

// Top, its child at offset 10 and a grandchild at offset 3 below the child.
struct ThreeLevels : ::testing::Test
{
    // Offsets add up on the way to the top: grandchild frame f is f + 3 in the child and f + 13 in
    // the top.
    ThreeLevels()
    {
        child.setFrameOffset(10);
        grandchild.setFrameOffset(3);
        top.addChild(&child);
        child.addChild(&grandchild);
    }
    // Declared from the leaf upwards, so that each animation is destroyed before its child.
    ZagAnim grandchild;
    ZagAnim child;
    ZagAnim top;
};

TEST_F(ThreeLevels, CurrentFramesFollowDownTheTree)
{
    const struct {
        // Each level subtracts its offset, and a result below 1 becomes -1. For 15 the child gets
        // 5 and the grandchild 2; for 13 the child gets 3 and the grandchild, at 0, gets -1.
        int topFrame, childFrame, grandchildFrame;
    } cases[] = {{15, 5, 2}, {20, 10, 7}, {10, -1, -1}, {13, 3, -1}, {0, -1, -1}};
    for (const auto& c : cases) {
        top.setCurrentFrame(c.topFrame);
        EXPECT_EQ(child.currentFrame(), c.childFrame) << c.topFrame;
        EXPECT_EQ(grandchild.currentFrame(), c.grandchildFrame) << c.topFrame;
    }
}

TEST_F(ThreeLevels, FrameNumbersCarriedBetweenLevels)
{
    // 7 + 3 + 10 = 20; the way down subtracts the same offsets.
    EXPECT_EQ(ZagAnim::frameToAncestor(&top, &grandchild, 7), 20);
    EXPECT_EQ(ZagAnim::frameToAncestor(&child, &grandchild, 7), 10);
    EXPECT_EQ(ZagAnim::frameFromAncestor(&top, &grandchild, 20), 7);
    // The first argument is the common ancestor, and the frame goes from the second animation's
    // numbering to the last one's: 7 + 3 = 10.
    EXPECT_EQ(ZagAnim::frameBetween(&top, &grandchild, 7, &child), 10);
    EXPECT_EQ(ZagAnim::frameBetween(&top, &child, 10, &grandchild), 7);
    // Fractional frames keep their fraction.
    EXPECT_FLOAT_EQ(ZagAnim::frameToAncestor(&top, &grandchild, 7.5f), 20.5f);
    EXPECT_FLOAT_EQ(ZagAnim::frameFromAncestor(&top, &grandchild, 20.25f), 7.25f);
    EXPECT_EQ(ZagAnim::frameInDescendant(&top, &grandchild, 20), 7);
    EXPECT_EQ(ZagAnim::frameInDescendant(&top, &top, 20), 20);
    ZagAnim stranger;
    // An animation that is not below the ancestor gives -1, while the ancestor itself gives the
    // frame unchanged.
    EXPECT_EQ(ZagAnim::frameInDescendant(&top, &stranger, 20), -1);
}

TEST_F(ThreeLevels, GrandchildFramesReachTheTop)
{
    auto motion = makeRange(1, 2);
    grandchild.setMotion(motion.get());
    // Neither the top nor the child has a motion, so each answer comes from the grandchild: frames
    // 1 and 2 are 4 and 5 in the child and 14 and 15 in the top.
    EXPECT_EQ(top.firstFrameOfTree(), 14);
    EXPECT_EQ(top.lastFrameOfTree(), 15);
    EXPECT_EQ(child.lastFrameOfTree(), 5);
    EXPECT_EQ(top.countFrames(1, 100), 2);
    EXPECT_EQ(top.previousFrame(100), 15);
}

}  // namespace
