// Motion editing across an animation tree on translation-only motions, checked by hand.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZaMotionGroup.h"
#include "ZagAnimMotionEdit.h"
#include "ZagAnimTreeTestSupport.h"
#include "toolkit/math/MathTestSupport.h"

using namespace zagtree;

namespace {

// Checks motion edits on small animations whose body positions can be worked out by hand. A Level
// supplies a model, mapping and motion and wires them to its animation; a test sets chosen frames,
// joins levels into trees where needed and calls the edit through the animation. Results are read
// from the motions or motion groups as frame ids and positions. The animations work on plain
// pointers to these parts, so local children are detached before their levels go out of scope.
std::vector<int> ids(const ZaMotion& m)
{
    std::vector<int> out;
    for (int i = 0; i < m.frames.count(); ++i)
        out.push_back(m.frames[i]->id);
    return out;
}

ZtPoint at(const ZaMotion& m, int id)
{
    const ZaFrame& f = *m.findFrame(id);
    return ZtPoint(f[0].value, f[1].value, f[2].value);
}

// One animation level: body 1 under the root, moved along x, y, z by variables 1 to 3
// (body 2 under it is not driven), frames first..last at (0, 0, 0).
struct Level
{
    Level(int first, int last)
    {
        // Body 1 takes its three translations from variables 1, 2 and 3. Body 2 has no map of its
        // own, so it moves only by following body 1.
        ZaUnlockedBodyMap m(1);
        m.append(1, 1);
        m.append(2, 2);
        m.append(3, 3);
        mapping.addBodyMap(m);
        for (int id = first; id <= last; ++id)
            motion.appendFrame(ZaFrame(id, 3));
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(&motion);
    }
    void set(int id, const ZtPoint& p)
    {
        ZaFrame& f = *motion.findFrame(id);
        f[0].value = p.x;
        f[1].value = p.y;
        f[2].value = p.z;
    }
    // The model, mapping and motion are declared before anim so that they are destroyed after it:
    // anim was given raw pointers to them.
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}});
    ZaFixedVarMapping mapping;
    ZaMotion motion;
    ZagAnim anim;
};

TEST(ZagAnimTreeEdit, MovingTreeTopBodiesThroughAChildsPlacement)
{
    Level parent(1, 5), child(1, 4);
    ZtCoordSystem turn;
    turn.setRotationZ(float(M_PI / 2));   // the child's x is the parent's y
    child.anim.setPlacement(turn);
    parent.anim.addChild(&child.anim);
    // With an offset of 2 the child's frame is the parent's frame minus 2, so the range 3 to 4
    // reaches the child's frames 1 and 2.
    child.anim.setFrameOffset(2);

    parent.anim.moveTreeTopBodies(translation(0, 1, 0), 3, 4);
    for (int id = 1; id <= 5; ++id)
        expectPointNear(id == 3 || id == 4 ? ZtPoint(0, 1, 0) : ZtPoint(0, 0, 0),
                        at(parent.motion, id), 1e-4f);
    // The global step (0, 1, 0) reads as (1, 0, 0) in the child's turned axes.
    for (int id = 1; id <= 4; ++id)
        expectPointNear(id <= 2 ? ZtPoint(1, 0, 0) : ZtPoint(0, 0, 0), at(child.motion, id), 1e-4f);
    // The child is destroyed before the parent, whose destructor visits its children, so the link
    // has to go first.
    parent.anim.removeChild(&child.anim);
}

TEST(ZagAnimTreeEdit, ShiftingAMotionKeepsTheAxesLeftOut)
{
    Level level(1, 3);
    level.set(3, ZtPoint(4, 5, 6));
    ZaMotion shifted(level.motion);
    const bool axes[3] = {true, false, true};
    // The shift is the movement from frame 1 to frame 3, (4, 5, 6), with y masked out. So (4, 0,
    // 6) is added to frames 1 to 3, and frame 3 goes from (4, 5, 6) to (8, 5, 12).
    level.anim.shiftMotion(&shifted, 1, 3, 1, 3, axes, nullptr);
    expectPointNear(ZtPoint(4, 0, 6), at(shifted, 1), 1e-4f);
    expectPointNear(ZtPoint(8, 5, 12), at(shifted, 3), 1e-4f);
    EXPECT_EQ(level.anim.motion(), &level.motion);   // put back, unchanged
    expectPointNear(ZtPoint(0, 0, 0), at(level.motion, 1), 1e-4f);

    // Through a body: its global position in the own motion.
    ZaMotion byBody(level.motion);
    // Null axes let x, y and z through. Body 2 follows body 1, so its movement from frame 1 to 3
    // is (4, 5, 6), and only frame 2 receives it.
    level.anim.shiftMotion(&byBody, 2, 2, 1, 3, nullptr, level.model->body(2));
    expectPointNear(ZtPoint(4, 5, 6), at(byBody, 2), 1e-4f);
    expectPointNear(ZtPoint(0, 0, 0), at(byBody, 1), 1e-4f);
}

TEST(ZagAnimTreeEdit, ShiftingMotionsInAGroupWithoutAPositionChangesNothing)
{
    Level level(1, 3);
    level.set(2, ZtPoint(1, 2, 3));
    ZaMotionGroup group;
    level.anim.saveMotions(group);
    const ZaMotion before(*group.motion());

    level.anim.shiftMotionsInGroup(group, 1, 3, 1, 9, nullptr, nullptr, nullptr);   // no frame 9
    EXPECT_TRUE(*group.motion() == before);

    ZagAnim unmapped;   // no mapped top body anywhere
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}});
    unmapped.setModel(model.get());
    ZaMotion motion(level.motion);
    unmapped.setMotion(&motion);
    ZaMotionGroup other;
    unmapped.saveMotions(other);
    // Frames 1 and 3 exist here, but without a mapped top body there is no position to measure the
    // shift from.
    unmapped.shiftMotionsInGroup(other, 1, 3, 1, 3, nullptr, nullptr, nullptr);
    EXPECT_TRUE(*other.motion() == level.motion);

    // A body's shift lands in the group; the animation's own motion is put back.
    level.anim.shiftMotionsInGroup(group, 3, 3, 1, 2, nullptr, &level.anim, level.model->body(1));
    // Body 1 moves by (1, 2, 3) from frame 1 to frame 2, and that is added to the group's zero
    // frame 3.
    expectPointNear(ZtPoint(1, 2, 3), at(*group.motion(), 3), 1e-4f);
    expectPointNear(ZtPoint(0, 0, 0), at(level.motion, 3), 1e-4f);
}

TEST(ZagAnimTreeEdit, EditsOfABodyUnderNoDrivenTopBodyChangeNothing)
{
    Level level(1, 3);
    ZagAnim bare;
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}});
    ZaFixedVarMapping empty;
    bare.setModel(model.get());
    bare.setMapping(&empty);
    // bare edits the level's own motion, so a stray write by one of the calls below would show in
    // the comparison with before.
    bare.setMotion(&level.motion);
    const ZaMotion before(level.motion);
    bare.rotateTopBodyAbout(model->body(1), translation(1, 1, 1), 1, 3, 1);
    bare.placeBodyPoint(model->body(1), ZtPoint(0, 0, 0), ZtPoint(5, 5, 5), 1, 3);
    bare.setBodyGlobalTransform(model->body(1), translation(1, 0, 0), 1, 1, 3);
    bare.alignBodies(model->body(1), 1, model->body(1), 2, 1, 3);
    EXPECT_TRUE(level.motion == before);

    // Under a driven top body the point lands on the target.
    level.anim.placeBodyPoint(level.model->body(2), ZtPoint(0, 0, 0), ZtPoint(5, 6, 7), 2, 3);
    expectPointNear(ZtPoint(5, 6, 7), at(level.motion, 2), 1e-4f);
    expectPointNear(ZtPoint(0, 0, 0), at(level.motion, 1), 1e-4f);
}

TEST(ZagAnimTreeEdit, SplicingATreeSkipsAMotionThatEndsBeforeTheRange)
{
    Level parent(1, 3), child(1, 10);
    parent.anim.addChild(&child.anim);
    ZtList<ZagMotionSpliceRecord> records;
    // The child's frames 5 and 6 line up with its own frames 2 and 3, as otherTo is 2 + (6 - 5).
    // Six frames up to the end of the range plus the seven from 4 to 10 give 13. The parent ends
    // at 3, so it stays as it is and adds no record.
    ASSERT_TRUE(parent.anim.spliceTree(5, 6, 2, nullptr, nullptr, nullptr, &records));
    EXPECT_EQ(ids(parent.motion), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ids(child.motion), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    ASSERT_EQ(records.count(), 1);
    const ZagMotionSpliceRecord& r = *records[0];
    EXPECT_EQ(r.source, &child.anim);
    EXPECT_EQ(r.target, &child.anim);
    EXPECT_EQ(r.sourceFrom, 5);
    EXPECT_EQ(r.sourceTo, 6);
    EXPECT_EQ(r.otherFrom, 2);
    EXPECT_EQ(r.otherTo, 3);
    EXPECT_EQ(child.anim.frameCount(), 13);   // re-indexed

    // A callback's stop is passed back.
    EXPECT_FALSE(parent.anim.spliceTree(2, 4, 6, [](ZagAnim*, ZaMotion&, void*, int) { return false; }, nullptr,
                                        nullptr, nullptr));
    parent.anim.removeChild(&child.anim);
}

TEST(ZagAnimTreeEdit, SplicingTreesOfTheSameShape)
{
    Level source(1, 6), other(1, 6), target(1, 2);
    for (int id = 1; id <= 6; ++id)
        other.set(id, ZtPoint(30, 0, 0));
    Level child(1, 3);
    source.anim.addChild(&child.anim);
    const ZaMotion before(target.motion);
    // The source tree has a child here while target and other have none, so the call is refused
    // and the target stays unchanged.
    EXPECT_FALSE(source.anim.spliceTrees(&target.anim, 2, 4, &other.anim, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(target.motion == before);
    source.anim.removeChild(&child.anim);

    ZtList<ZagMotionSpliceRecord> records;
    ASSERT_TRUE(source.anim.spliceTrees(&target.anim, 2, 4, &other.anim, 1, nullptr, nullptr, nullptr, &records));
    // 1, 2 of the source; 3, 4 blended into other's 2, 3; other's 4, 5, 6 from 5 on.
    EXPECT_EQ(ids(target.motion), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // x is 0 in the source and 30 in other, so frame 3 lies a third of the way across.
    EXPECT_NEAR(at(target.motion, 3).x, 10, 1e-4);
    ASSERT_EQ(records.count(), 1);
    EXPECT_EQ(records[0]->otherTo, 4);
    EXPECT_EQ(records[0]->other, &other.anim);
}

TEST(ZagAnimTreeEdit, SavingMotionsAndFramesIntoGroups)
{
    Level parent(1, 3), a(1, 2), b(4, 5);
    ZaMotionGroup group;
    group.children.resize(3);
    parent.anim.saveMotions(group);
    EXPECT_EQ(group.children.count(), 0);
    ASSERT_NE(group.motion(), nullptr);
    EXPECT_TRUE(*group.motion() == parent.motion);

    parent.anim.addChild(&a.anim);
    parent.anim.addChild(&b.anim);
    b.anim.setFrameOffset(2);
    // Frame 6 is counted in the parent's numbering: a has no such frame, while b, offset by 2,
    // saves its own frame 4.
    parent.anim.saveFrame(group, 6);
    ASSERT_EQ(group.children.count(), 2);
    EXPECT_EQ(group.motion()->frames.count(), 0);              // parent has no frame 6
    EXPECT_EQ(group.children[0]->motion()->frames.count(), 0);
    EXPECT_EQ(ids(*group.children[1]->motion()), std::vector<int>{4});

    ZagAnim empty;
    empty.saveMotions(group);
    EXPECT_EQ(group.motion(), nullptr);
    parent.anim.removeChild(&a.anim);
    parent.anim.removeChild(&b.anim);
}

TEST(ZagAnimTreeEdit, TransitionsRunOnTheAnimationsMotionAndPassTheCallbackOn)
{
    Level level(1, 5);
    level.set(5, ZtPoint(8, 0, 0));
    struct Seen
    {
        ZagAnim* anim = nullptr;
        int calls = 0;
    } seen;
    // The lambda captures nothing, so its results travel through the data pointer, which has to
    // point at a Seen. Returning true lets the edit go on.
    auto note = [](ZagAnim* anim, ZaMotion&, void* data, int) {
        Seen* s = static_cast<Seen*>(data);
        s->anim = anim;
        ++s->calls;
        return true;
    };
    ZaMotion out;
    EXPECT_TRUE(level.anim.addTransition(1, 5, 3, &out, nullptr, note, &seen));
    EXPECT_EQ(seen.anim, &level.anim);
    EXPECT_GT(seen.calls, 0);
    EXPECT_GT(out.frames.count(), 0);
    ZaMotion eased;
    EXPECT_TRUE(level.anim.addEasedTransition(1, 5, 3, &eased, nullptr, 1, 1, nullptr));
    ZaMotion fractional;
    EXPECT_TRUE(level.anim.addFractionalTransition(1, 5, &fractional, nullptr, nullptr, 2.5f, nullptr));
    // The mapping and the motion stay the animation's.
    EXPECT_EQ(level.anim.mapping(), &level.mapping);
    EXPECT_EQ(ids(level.motion), (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
