// Motion groups: deep copies through the whole tree and single ownership.
#include <gtest/gtest.h>

#include <string>

#include "ZaMotion.h"
#include "ZaMotionGroup.h"

namespace {

// A group holding a motion of one frame whose id is tag.
ZaMotionGroup groupWith(int tag)
{
    ZaMotionGroup g;
    ZaMotion m;
    m.appendFrame(ZaFrame(tag, 1));
    g.setMotion(m);
    return g;
}

// Reads the first frame without checking that there is one, so a motion passed here must not be
// empty. -1 marks a group without a motion.
int tagOf(const ZaMotionGroup& g)
{
    return g.motion() ? g.motion()->frames[0]->id : -1;
}

// root(1) -> a(2) -> b(3), c(4); root -> d(5)
ZaMotionGroup threeLevelTree()
{
    ZaMotionGroup root = groupWith(1);
    root.children.resize(2);
    root.children[0] = ZaMotionGroupRef(groupWith(2));
    root.children[1] = ZaMotionGroupRef(groupWith(5));
    // The reference is taken after the resize and the assignment, because the child has to exist
    // before its own children can be filled in place.
    ZaMotionGroup& a = root.children[0].group();
    a.children.resize(2);
    a.children[0] = ZaMotionGroupRef(groupWith(3));
    a.children[1] = ZaMotionGroupRef(groupWith(4));
    return root;
}

// Writes the tag, then the children in brackets, recursively. A leaf has no brackets, so the whole
// tree above reads 1(2(3 4) 5).
std::string shape(const ZaMotionGroup& g)
{
    std::string out = std::to_string(tagOf(g));
    if (g.children.count() == 0)
        return out;
    out += "(";
    for (int i = 0; i < g.children.count(); ++i)
        out += (i ? " " : "") + shape(g.children[i].group());
    return out + ")";
}

}  // namespace

TEST(ZaMotionGroupTest, ThreeLevelTreeCopiesDeeply)
{
    const ZaMotionGroup tree = threeLevelTree();
    EXPECT_EQ("1(2(3 4) 5)", shape(tree));
    ZaMotionGroupRef ref(tree);
    EXPECT_EQ("1(2(3 4) 5)", shape(ref.group()));
    EXPECT_NE(tree.motion(), ref->motion());
    EXPECT_NE(tree.children[0]->children[1]->motion(), ref->children[0]->children[1]->motion());
    // Changes a frame two levels down in the copy; a shallow copy at any level would let 44 show
    // up in the original too.
    ref->children[0]->children[1]->motion()->frames[0]->id = 44;
    EXPECT_EQ("1(2(3 4) 5)", shape(tree));
    EXPECT_EQ("1(2(3 44) 5)", shape(ref.group()));

    ZaMotionGroupRef copy(ref);
    EXPECT_EQ("1(2(3 44) 5)", shape(copy.group()));
    ZaMotionGroup* held = &copy.group();
    copy = ZaMotionGroupRef(tree);
    EXPECT_EQ(held, &copy.group());   // assignment refills the same group
    EXPECT_EQ("1(2(3 4) 5)", shape(copy.group()));
    copy = copy;
    EXPECT_EQ("1(2(3 4) 5)", shape(copy.group()));
}

TEST(ZaMotionGroupTest, CopyFromMatchesTheChildCount)
{
    ZaMotionGroup three;
    three.children.resize(3);
    for (int i = 0; i < 3; ++i)
        three.children[i] = ZaMotionGroupRef(groupWith(10 + i));
    // The starting counts are above, below and equal to the three children copied, so slots must
    // be dropped, added or reused.
    for (int start : {5, 1, 3}) {
        ZaMotionGroup g = groupWith(7);
        g.children.resize(start);
        g.clear();
        EXPECT_EQ(nullptr, g.motion());
        g.children.resize(start);
        g.copyFrom(three);
        EXPECT_EQ("-1(10 11 12)", shape(g)) << start;
    }
    // Copying a group without a motion leaves this group's motion alone.
    ZaMotionGroup withMotion = groupWith(8);
    withMotion.copyFrom(ZaMotionGroup());
    EXPECT_EQ(8, tagOf(withMotion));
    // Unlike copyFrom, assignment also takes over the absence of a motion.
    withMotion = ZaMotionGroup();
    EXPECT_EQ(nullptr, withMotion.motion());
}

TEST(ZaMotionGroupTest, ResetAndAssignmentFromInsideTheTree)
{
    ZaMotionGroupRef ref(threeLevelTree());
    // The source lies inside the tree being replaced, so it must be read completely before the old
    // children go.
    ref.reset(ref->children[0].group());
    EXPECT_EQ("2(3 4)", shape(ref.group()));
    ZaMotionGroup root = threeLevelTree();
    root = root.children[0].group();
    EXPECT_EQ("2(3 4)", shape(root));
    root.clearMotion();
    EXPECT_EQ("-1(3 4)", shape(root));
}
