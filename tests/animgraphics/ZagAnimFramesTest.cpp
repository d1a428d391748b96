/*
 * Checks frame lookup, the passing of the current frame down a tree, frame conversion between tree
 * levels, and the restoring and matching of motions against a group. The trees are hung by hand,
 * with raw pointers both ways and an offset on each child. One rule links the tests: a child's
 * frame is its parent's frame minus the child's offset. A motion group mirrors the tree by child
 * index, so the group's children[0] belongs to the animation's first child. Marker values in the
 * frames show which motion a frame was copied from.
 */
#include <gtest/gtest.h>

#include "ZaMotionGroup.h"
#include "ZaScaling.h"
#include "ZagAnim.h"
#include "ZagAnimTestSupport.h"

using namespace zagtest;

namespace {

// A tree of animations hung by hand (the child lists come with a later stage).
void adopt(ZagAnim& parent, ZagAnim& child, int offset)
{
    // Both links are needed, as frames pass down through children while conversions and
    // canShowFrames climb through parent. Neither link owns anything, so the tests keep the
    // animations alive themselves.
    parent.children.push_back(&child);
    child.parent = &parent;
    // With offset 10 the parent's frame 15 is the child's frame 5.
    child.frameOffset = offset;
}

// A motion whose frames hold value v in their first variable.
std::unique_ptr<ZaMotion> valuedMotion(const std::vector<int>& ids, float v)
{
    auto m = makeMotion(ids, 1);
    for (int i = 0; i < m->frameCount(); ++i)
        (*m->frames[i])[0].value = v;
    return m;
}

// The frame must exist, because the lookup result is dereferenced unchecked.
float firstValue(const ZaMotion& m, int id)
{
    return (*m.findFrame(id))[0].value;
}

}  // namespace

TEST(ZagAnimFrames, LookupInTheOwnMotion)
{
    // The ids have gaps, so that an id, a position and a count cannot be mistaken for one another.
    auto motion = makeMotion({3, 5, 9});
    ZagAnim a;
    a.setMotion(motion.get());
    // The animation's frameCount is the last frame id, 9, although the motion holds three frames.
    // ZaMotion's own frameCount counts the frames held.
    EXPECT_EQ(a.frameCount(), 9);
    EXPECT_EQ(a.motionFrameCount(), 9);
    EXPECT_EQ(a.firstFrame(), 3);
    EXPECT_EQ(a.firstMotionFrame(), 3);
    EXPECT_TRUE(a.hasMotionFrames());

    // The search is strict: from 3 the answer is 5, not 3 itself. Numbers before the first frame
    // lead to 3, and from 9 onwards there is no next frame, which gives -1.
    const int nextCases[][2] = {{0, 3}, {3, 5}, {4, 5}, {8, 9}, {9, -1}, {-4, 3}, {1, 3}, {20, -1}};
    for (auto& c : nextCases)
        EXPECT_EQ(a.nextMotionFrame(c[0]), c[1]) << c[0];
    // The mirror image, again strict: 9 gives 5, while 10 and 12 lie past the end and give 9. At
    // or before the first frame the answer is -1.
    const int previousCases[][2] = {{3, -1}, {6, 5}, {9, 5}, {12, 9}, {4, 3}, {0, -1}, {-7, -1}, {10, 9}};
    for (auto& c : previousCases)
        EXPECT_EQ(a.previousMotionFrame(c[0]), c[1]) << c[0];

    EXPECT_FALSE(a.hasMotionFrame(4));
    // The same frame object is handed out, not a copy, and id 5 is at index 1.
    EXPECT_EQ(a.motionFrame(5), motion->frames[1]);
    for (int f : {-1, 0, 4, 10, 100})
        EXPECT_EQ(a.motionFrame(f), nullptr) << f;

    // Without frames, or without a motion, nothing is found.
    ZaMotion empty;
    ZagAnim b;
    // A null motion and a motion without frames must be indistinguishable to callers: -1 for
    // numbers and null for frames.
    for (ZaMotion* m : {static_cast<ZaMotion*>(nullptr), &empty}) {
        b.setMotion(m);
        EXPECT_EQ(b.frameCount(), -1);
        EXPECT_EQ(b.firstFrame(), -1);
        EXPECT_EQ(b.nextMotionFrame(0), -1);
        EXPECT_EQ(b.previousMotionFrame(5), -1);
        EXPECT_EQ(b.motionFrame(1), nullptr);
        EXPECT_FALSE(b.hasMotionFrames());
    }
}

TEST(ZagAnimFrames, CurrentFramePassesDownTheTree)
{
    // Children outlive their parents.
    ZagAnim grandchild;
    ZagAnim child;
    ZagAnim second;
    ZagAnim top;
    adopt(top, child, 10);
    adopt(child, grandchild, 2);
    adopt(top, second, 0);
    // First row: 15 - 10 = 5 for the child, then 5 - 2 = 3 for the grandchild. In the second row
    // the grandchild would come to 2 - 2 = 0. A result below 1 is passed down as -1, while top
    // keeps whatever it was given, even -3.
    const int cases[][4] = {
        // top, child, grandchild, second
        {15, 5, 3, 15},
        {12, 2, -1, 12},
        {10, -1, -1, 10},
        {0, -1, -1, -1},
        {-3, -1, -1, -1},
    };
    for (auto& c : cases) {
        top.setCurrentFrame(c[0]);
        EXPECT_EQ(top.currentFrame(), c[0]);
        EXPECT_EQ(child.currentFrame(), c[1]) << c[0];
        EXPECT_EQ(grandchild.currentFrame(), c[2]) << c[0];
        EXPECT_EQ(second.currentFrame(), c[3]) << c[0];
    }
    // A frame set directly on a child is its own business.
    child.setCurrentFrame(-20);
    // The value is stored as given; the clamp to -1 applies to what is passed down, here -20 - 2.
    EXPECT_EQ(child.currentFrame(), -20);
    EXPECT_EQ(grandchild.currentFrame(), -1);
}

TEST(ZagAnimFrames, FrameRate)
{
    ZagAnim a;
    a.updateFrameRate();
    EXPECT_EQ(a.frameRate, -1.0f);
    auto rated = makeMotion({1});
    rated->setFrameRate(30.0f);
    auto unrated = makeMotion({1});
    a.setMotion(rated.get());
    a.updateFrameRate();
    EXPECT_EQ(a.frameRate, 30.0f);
    a.setMotion(unrated.get());
    a.updateFrameRate();
    // A motion that sets no rate leaves the earlier 30 standing. Taking the motion away is what
    // brings back -1, so the result depends on the order of the calls.
    EXPECT_EQ(a.frameRate, 30.0f);
    a.setMotion(nullptr);
    a.updateFrameRate();
    EXPECT_EQ(a.frameRate, -1.0f);
}

TEST(ZagAnimFrames, FrameNumbersAcrossTheTree)
{
    ZagAnim grandchild;
    ZagAnim child;
    ZagAnim second;
    ZagAnim stranger;
    ZagAnim top;
    top.frameOffset = 100;   // the ancestor's own offset never counts
    adopt(top, child, 10);
    adopt(child, grandchild, 3);
    adopt(top, second, -4);

    // Going up adds the offsets passed: 1 + 3 + 10 = 14. Stopping at child adds just the
    // grandchild's 3.
    EXPECT_EQ(ZagAnim::frameToAncestor(&top, &grandchild, 1), 14);
    EXPECT_EQ(ZagAnim::frameToAncestor(&child, &grandchild, 1), 4);
    // Going down subtracts them: 20 - 10 - 3 = 7.
    EXPECT_EQ(ZagAnim::frameFromAncestor(&top, &grandchild, 20), 7);
    EXPECT_EQ(ZagAnim::frameFromAncestor(&top, &top, 20), 20);
    // Up to the common ancestor and down the other branch: 1 + 13 = 14, then 14 - (-4) = 18.
    EXPECT_EQ(ZagAnim::frameBetween(&top, &grandchild, 1, &second), 18);
    EXPECT_FLOAT_EQ(ZagAnim::frameToAncestor(&top, &grandchild, 1.25f), 14.25f);
    EXPECT_FLOAT_EQ(ZagAnim::frameFromAncestor(&top, &grandchild, 20.5f), 7.5f);
    EXPECT_FLOAT_EQ(ZagAnim::frameBetween(&top, &grandchild, 1.5f, &second), 18.5f);

    // Unlike frameFromAncestor above, this form is also asked about animations that do not hang
    // below the given one. A sibling branch or an unrelated animation gives -1.
    EXPECT_EQ(ZagAnim::frameInDescendant(&top, &grandchild, 20), 7);
    EXPECT_EQ(ZagAnim::frameInDescendant(&top, &second, 20), 24);
    EXPECT_EQ(ZagAnim::frameInDescendant(&top, &top, 20), 20);
    EXPECT_EQ(ZagAnim::frameInDescendant(&child, &second, 20), -1);
    EXPECT_EQ(ZagAnim::frameInDescendant(&top, &stranger, 20), -1);
}

TEST(ZagAnimFrames, StateOfATree)
{
    auto model = makeModel({1});
    auto mapping = makeMapping({1});
    auto motion = makeMotion({2, 3});
    ZagAnim child;
    ZagAnim top;
    adopt(top, child, 0);
    // Both questions are asked of the whole tree: top has no parts of its own throughout, yet its
    // answers change with what the child is given.
    EXPECT_TRUE(top.isEmpty());
    EXPECT_FALSE(top.isComplete());
    child.setMotion(motion.get());
    EXPECT_FALSE(top.isEmpty());
    EXPECT_FALSE(top.isComplete());
    child.setModel(model.get());
    child.setMapping(mapping.get());
    EXPECT_TRUE(top.isComplete());
    EXPECT_FALSE(top.isEmpty());
    ZaScaling scaling;
    ZagAnim scaled;
    scaled.setScaling(&scaling);
    // A scaling alone is enough to make an animation count as not empty.
    EXPECT_FALSE(scaled.isEmpty());
    scaled.setScaling(nullptr);

    // canShowFrames walks from the descendant up to the ancestor.
    EXPECT_TRUE(ZagAnim::canShowFrames(&top, &top));
    // The motion holds frames 2 and 3, so 2 can be shown directly.
    child.setCurrentFrame(2);
    EXPECT_TRUE(ZagAnim::canShowFrames(&top, &child));
    child.setCurrentFrame(5);   // no frame there
    EXPECT_FALSE(ZagAnim::canShowFrames(&top, &child));
    // The fallback stands in for the missing frame 5, and it works because frame 2 exists in the
    // motion.
    child.frameFallback = 2;
    EXPECT_TRUE(ZagAnim::canShowFrames(&top, &child));
    child.setModel(nullptr);
    EXPECT_FALSE(ZagAnim::canShowFrames(&top, &child));
    // The ancestor itself is not asked.
    child.setModel(model.get());
    EXPECT_TRUE(ZagAnim::canShowFrames(&top, &child));
    ZagAnim upper;
    adopt(upper, top, 0);
    EXPECT_FALSE(ZagAnim::canShowFrames(&upper, &child));   // top has no model
}

TEST(ZagAnimFrames, RestoreMotionsFromAGroup)
{
    auto topMotion = valuedMotion({1, 2}, 0.0f);
    auto childMotion = valuedMotion({1, 2, 3}, 0.0f);
    ZagAnim child;
    ZagAnim bare;   // no motion
    ZagAnim top;
    top.setMotion(topMotion.get());
    child.setMotion(childMotion.get());
    adopt(top, child, 0);
    adopt(top, bare, 0);

    ZaMotionGroup group;
    // The motion passed in is a temporary that dies at the end of the statement, so the group has
    // to hold its own copy.
    group.setMotion(*valuedMotion({1, 2, 3, 4}, 1.0f));
    group.children.resize(2);
    group.children[0]->setMotion(*valuedMotion({5}, 2.0f));
    group.children[1]->setMotion(*valuedMotion({1}, 3.0f));
    top.restoreMotions(group);
    // The contents are replaced inside the existing motion object, which is why the test's own
    // pointer sees the new frames.
    EXPECT_EQ(topMotion->frameCount(), 4);
    EXPECT_EQ(firstValue(*topMotion, 4), 1.0f);
    EXPECT_EQ(top.frameCount(), 4);   // re-indexed
    EXPECT_EQ(childMotion->frameCount(), 1);
    EXPECT_EQ(child.firstFrame(), 5);
    // The group offers a motion for this child too, but restoring does not create one where the
    // animation has none.
    EXPECT_EQ(bare.motion(), nullptr);

    // Too few child groups: that level is left alone, nothing outside the group is read.
    ZaMotionGroup shortGroup;
    shortGroup.setMotion(*valuedMotion({7}, 9.0f));
    // One child group for two children. Top's own motion is skipped as well, so the count has to
    // be checked before anything at that level is copied.
    shortGroup.children.resize(1);
    top.restoreMotions(shortGroup);
    EXPECT_EQ(topMotion->frameCount(), 4);
    EXPECT_EQ(childMotion->frameCount(), 1);
    // A group without a motion leaves the motion as it is.
    ZaMotionGroup noMotion;
    noMotion.children.resize(2);
    top.restoreMotions(noMotion);
    EXPECT_EQ(topMotion->frameCount(), 4);
    EXPECT_EQ(childMotion->frameCount(), 1);
}

TEST(ZagAnimFrames, RestoreAndMatchOneFrame)
{
    auto topMotion = valuedMotion({1, 2, 3}, 0.0f);
    auto childMotion = valuedMotion({1, 2, 3}, 0.0f);
    ZagAnim child;
    ZagAnim top;
    top.setMotion(topMotion.get());
    child.setMotion(childMotion.get());
    adopt(top, child, 1);

    ZaMotionGroup group;
    group.setMotion(*valuedMotion({3}, 5.0f));
    group.children.resize(1);
    group.children[0]->setMotion(*valuedMotion({2}, 6.0f));
    // The first number is the frame in the group, the second the frame in the animation. Top holds
    // 0 at frame 3 where the group holds 5.
    EXPECT_FALSE(top.frameMatchesGroup(group, 3, 3));
    top.restoreFrame(group, 3, 3);
    EXPECT_EQ(firstValue(*topMotion, 3), 5.0f);
    EXPECT_EQ(firstValue(*topMotion, 2), 0.0f);
    EXPECT_EQ(firstValue(*childMotion, 2), 6.0f);   // the child's frame is 3 - its offset
    EXPECT_EQ(firstValue(*childMotion, 3), 0.0f);
    EXPECT_TRUE(top.frameMatchesGroup(group, 3, 3));
    (*childMotion->findFrame(2))[0].value = 7.0f;
    // One differing frame anywhere below is enough to spoil the match, though top's own frame
    // still agrees.
    EXPECT_FALSE(top.frameMatchesGroup(group, 3, 3));

    // The group lacks frame f: nothing is restored; a match exactly when the animation
    // has no frame at `at` either.
    ZaMotionGroup lacking;
    lacking.setMotion(*valuedMotion({9}, 1.0f));
    lacking.children.resize(1);
    lacking.children[0]->setMotion(*valuedMotion({9}, 1.0f));
    top.restoreFrame(lacking, 2, 2);
    EXPECT_EQ(firstValue(*topMotion, 2), 0.0f);
    EXPECT_FALSE(top.frameMatchesGroup(lacking, 2, 2));
    EXPECT_TRUE(top.frameMatchesGroup(lacking, 8, 8));   // child at 7, neither has it

    // The animation lacks frame `at`: nothing is written.
    top.restoreFrame(group, 3, 8);
    // Restoring overwrites existing frames; it does not append a frame 8.
    EXPECT_EQ(topMotion->frameCount(), 3);

    // No group motion where the animation has one, or too few child groups.
    ZaMotionGroup noMotion;
    noMotion.children.resize(1);
    noMotion.children[0]->setMotion(*valuedMotion({2}, 6.0f));
    top.restoreFrame(noMotion, 3, 3);
    EXPECT_EQ(firstValue(*topMotion, 3), 5.0f);
    EXPECT_FALSE(top.frameMatchesGroup(noMotion, 3, 3));
    ZaMotionGroup noChildren;
    noChildren.setMotion(*valuedMotion({3}, 8.0f));
    // The group has a usable frame 3 for top, but the missing child group stops the whole level,
    // so 5 stays and 8 is not copied.
    top.restoreFrame(noChildren, 3, 3);
    EXPECT_EQ(firstValue(*topMotion, 3), 5.0f);
    EXPECT_FALSE(top.frameMatchesGroup(noChildren, 3, 3));

    // Without a motion at a level, that level matches.
    ZagAnim empty;
    EXPECT_TRUE(empty.frameMatchesGroup(noChildren, 3, 3));
}
