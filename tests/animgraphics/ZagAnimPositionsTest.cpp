// Positions of bodies across an animation tree, their world systems and boxes.
#include <memory>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZagAnimTreeTestSupport.h"
#include "toolkit/math/MathTestSupport.h"

using namespace zagtree;

namespace {

ZagAnimBody_t pairOf(ZagAnim* a, ZagBody* b)
{
    ZagAnimBody_t p;
    p.anim = a;
    p.body = b;
    return p;
}

// A parent placed at (100, 0, 0) with a child hung as a whole at offset 10. The child's
// body 1 moves along x by variable 1; body 2 sits under it at (0, 5, 0). The child's
// motion holds frame 15 with x = 3 only.
struct Offset : ::testing::Test
{
    Offset()
    {
        ZtCoordSystem at;
        at.setTranslation(ZtPoint(100, 0, 0));
        parent.setPlacement(at);
        ZtCoordSystem up;
        up.setTranslation(ZtPoint(0, 5, 0));
        childModel->body(2)->setLocalTransform(up);
        ZaUnlockedBodyMap m(1);
        m.append(1, 1);
        mapping.addBodyMap(m);
        ZaFrame f(15, 1);
        f[0].value = 3;
        motion.appendFrame(f);
        child.setModel(childModel.get());
        child.setMapping(&mapping);
        child.setMotion(&motion);
        parent.addChild(&child);
        child.setFrameOffset(10);
        anims.append(&child).append(&child);
        bodies.append(childModel->body(1)).append(childModel->body(2));
    }
    std::unique_ptr<ZagModel> childModel = makeModel({{1, 0}, {2, 1}});
    ZaFixedVarMapping mapping;
    ZaMotion motion;
    ZagAnim child, parent;   // the child outlives the parent, whose destructor visits it
    ZtList<ZagAnim*> anims;
    ZtList<ZagBody*> bodies;
};

TEST_F(Offset, MeansAreTakenAtTheChildsFrame)
{
    ZtPoint out(-1, -1, -1);
    bool ok = false;
    parent.averageBodyOrigin(out, anims, bodies, 25, ok);
    ASSERT_TRUE(ok);
    // (3, 0, 0) and (3, 5, 0), carried by the child's placement (identity) into the parent.
    expectPointNear(ZtPoint(3, 2.5f, 0), out, 1e-5f);

    out = ZtPoint(-1, -1, -1);
    parent.averageBodyOrigin(out, anims, bodies, 26, ok);
    EXPECT_FALSE(ok);
    expectPointNear(ZtPoint(-1, -1, -1), out, 1e-5f);

    ZtList<ZagBody*> none;
    parent.averageBodyCentre(out, anims, none, 25, ok);
    EXPECT_FALSE(ok);

    ZtPoint p;
    child.bodyPositionAt(p, childModel->body(2), 15);
    expectPointNear(ZtPoint(3, 5, 0), p, 1e-5f);
    child.bodyPositionAt(p, childModel->body(2), -1);   // rest
    expectPointNear(ZtPoint(0, 5, 0), p, 1e-5f);
}

TEST_F(Offset, DrivenTopBodyOffset)
{
    expectPointNear(ZtPoint(3, 0, 0), child.meanDrivenTopBodyOffset(15), 1e-5f);
    expectPointNear(ZtPoint(0, 0, 0),
                    parent.meanDrivenTopBodyOffset(25), 1e-5f);   // no driven top body
    ZtPoint out;
    bool ok = false;
    parent.averageTopBodyPosition(out, 25, ok);
    ASSERT_TRUE(ok);
    expectPointNear(ZtPoint(3, 0, 0), out, 1e-5f);
}

TEST_F(Offset, WorldSystemsOfPairsListedTwice)
{
    ZtDArray<ZagAnimBody_t> pairs;
    pairs.append(pairOf(&child, childModel->body(2)));
    pairs.append(pairOf(&child, childModel->body(1)));
    pairs.append(pairOf(&child, childModel->body(2)));
    ZtArray<ZtCoordSystem> systems;
    ZtArray<bool> done;
    parent.bodyWorldSystemsAt(systems, done, pairs, &parent, 25);
    ASSERT_EQ(systems.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(done[i]);
    // The child's world system in the parent's space (the top animation's placement is not part).
    expectPointNear(ZtPoint(3, 5, 0), systems[0].translation(), 1e-5f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(systems[0][i][j], systems[2][i][j]);

    parent.bodyWorldSystemsAt(systems, done, pairs, &parent, 30);   // child frame 20: none
    EXPECT_FALSE(done[0]);
    EXPECT_FALSE(done[2]);

    // Measured from the child's own space at its own numbering.
    child.bodyWorldSystemsAt(systems, done, pairs, &child, 15);
    ASSERT_TRUE(done[1]);
    expectPointNear(ZtPoint(3, 0, 0), systems[1].translation(), 1e-5f);
}

TEST_F(Offset, BoxesOfBodiesWithoutElements)
{
    ZtDArray<ZagAnimBody_t> pairs;
    pairs.append(pairOf(&child, childModel->body(2)));
    ZtDArray<ZtPoint> corners;
    parent.bodyBoxCornersAt(corners, pairs, &parent, 25);
    ASSERT_EQ(corners.count(), 8);
    expectPointNear(ZtPoint(2, 4, -1), corners[0], 1e-5f);
    expectPointNear(ZtPoint(4, 6, 1), corners[7], 1e-5f);

    ZtDArray<ZtPoint> box;
    pairs.append(pairOf(&child, childModel->body(1)));
    ASSERT_TRUE(parent.boundingBoxAt(box, pairs, &parent, 25));
    ASSERT_EQ(box.count(), 8);
    expectPointNear(ZtPoint(2, -1, -1), box[0], 1e-5f);
    expectPointNear(ZtPoint(4, 6, 1), box[7], 1e-5f);

    ZagAnim bare;
    std::unique_ptr<ZagModel> other = makeModel({{1, 0}});
    ZtDArray<ZagAnimBody_t> noModel;
    noModel.append(pairOf(&bare, other->body(1)));
    EXPECT_FALSE(parent.boundingBoxAt(box, noModel, &parent, 25));

    child.setCurrentFrame(15);
    parent.currentBodyBoxCorners(corners, pairs);
    EXPECT_EQ(corners.count(), 16);
}

}  // namespace
