// Placement, body coordinate systems through the mapping and a motion frame, posing,
// sliders from a frame, and transforms between an animation and its descendants. The
// expected values were worked out by hand.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZagAnimTreeTestSupport.h"
#include "ZagSliderGroup.h"
#include "toolkit/math/MathTestSupport.h"

using namespace zagtree;

namespace {

const float kQuarter = float(M_PI / 2);

// A turn about Z at a position.
ZtCoordSystem turnAt(float a, float x, float y, float z)
{
    ZtCoordSystem m;
    m.setRotationZ(a);
    m.setTranslation(ZtPoint(x, y, z));
    return m;
}

void expectNear(const ZtCoordSystem& a, const ZtCoordSystem& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], 1e-5) << "element " << i << "," << j;
}

void expectNear(const ZtPoint& a, const ZtPoint& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

ZtPoint origin(const ZtCoordSystem& m)
{
    return m.translation();
}

TEST(ZagAnimPlacement, EulerPlacementDecomposesToItsParts)
{
    ZagAnim a;
    const float scale[3] = {2, 2, 2};
    a.setPlacementEuler(ZtPoint(1, -2, 3), ZtPoint(0.1f, 0.2f, 0.3f), scale);
    ZtPoint position, angles, s;
    a.decomposePlacement(position, angles, s);
    expectNear(position, ZtPoint(1, -2, 3));
    expectNear(angles, ZtPoint(0.1f, 0.2f, 0.3f));
    expectNear(s, ZtPoint(2, 2, 2));

    // The rotation is Rx(0.1) Ry(0.2) Rz(0.3), each turn in front; rows scaled by 2.
    const float cx = std::cos(0.1f), sx = std::sin(0.1f), cy = std::cos(0.2f), sy = std::sin(0.2f);
    const float cz = std::cos(0.3f), sz = std::sin(0.3f);
    ZtCoordSystem rx, ry, rz;
    rx[1][1] = cx, rx[1][2] = sx, rx[2][1] = -sx, rx[2][2] = cx;
    ry[0][0] = cy, ry[0][2] = -sy, ry[2][0] = sy, ry[2][2] = cy;
    rz[0][0] = cz, rz[0][1] = sz, rz[1][0] = -sz, rz[1][1] = cz;
    ZtCoordSystem expected = product(rx, product(ry, rz));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            expected[i][j] *= 2;
    expected.setTranslation(ZtPoint(1, -2, 3));
    ZtCoordSystem out;
    a.copyCoordSystem(out);
    expectNear(out, expected);
}

TEST(ZagAnimPlacement, PointsAreScaledThenTurnedThenMoved)
{
    ZagAnim a;
    ZtMatrix3 quarter;
    quarter.rotateZ(kQuarter);
    const float scale[3] = {3, 1, 1};
    a.setPlacement(ZtPoint(10, 0, 0), quarter, scale);
    ZtPoint p;
    ZtTransformPoint(p, ZtPoint(1, 0, 0), a.placement);
    expectNear(p, ZtPoint(10, 3, 0));
    ZtPoint position, angles, s;
    a.decomposePlacement(position, angles, s);
    expectNear(s, ZtPoint(3, 1, 1));
    expectNear(angles, ZtPoint(0, 0, kQuarter));

    a.postMultiplyPlacement(translation(0, 0, 4));
    ZtTransformPoint(p, ZtPoint(1, 0, 0), a.placement);
    expectNear(p, ZtPoint(10, 3, 4));
    a.setPlacement(ZtCoordSystem());
    expectNear(a.placement, ZtCoordSystem());
}

// Root, A (1) turned a quarter about Z at (1, 0, 0), B (2) the same at (0, 2, 0), C (3)
// at (3, 0, 0). The mapping moves C along X by variable 1 and turns A about Z by
// variable 2; motion frame 1 holds 1 and a quarter turn.
struct Chain : ::testing::Test
{
    Chain()
    {
        model->body(0)->setLocalTransform(translation(40, 40, 40));   // never counted
        a()->setLocalTransform(turnAt(kQuarter, 1, 0, 0));
        b()->setLocalTransform(turnAt(kQuarter, 0, 2, 0));
        c()->setLocalTransform(translation(3, 0, 0));
        ZaUnlockedBodyMap moveC(3);
        moveC.append(1, 1);
        ZaUnlockedBodyMap turnA(1);
        turnA.append(6, 2);
        mapping.addBodyMap(moveC);
        mapping.addBodyMap(turnA);
        ZaFrame f(1, 2);
        f[0].value = 1;
        f[1].value = kQuarter;
        motion.appendFrame(f);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(&motion);
        frame = anim.motionFrame(1);
    }
    ZagBody* a() { return model->body(1); }
    ZagBody* b() { return model->body(2); }
    ZagBody* c() { return model->body(3); }

    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}, {3, 2}});
    ZaFixedVarMapping mapping;
    ZaMotion motion;
    ZagAnim anim;
    const ZaFrame* frame = nullptr;
};

TEST_F(Chain, GlobalSystemsOfTheChain)
{
    ASSERT_NE(frame, nullptr);
    ZtCoordSystem out;
    ZagAnim::bodyGlobalCoordSystem(out, frame, &mapping, model->body(0), true);
    expectNear(out, ZtCoordSystem());

    // C at the frame: its own move and A's turn count.
    ZagAnim::bodyGlobalCoordSystem(out, frame, &mapping, c(), true);
    expectNear(origin(out), ZtPoint(1, -6, 0));
    // Three quarter turns: x goes to -y.
    ZtPoint axis;
    ZtTransformPoint(axis, ZtPoint(1, 0, 0), out);
    expectNear(axis, ZtPoint(1, -7, 0));
    // Without its own motion, C stays at 3 along B's x.
    ZagAnim::bodyGlobalCoordSystem(out, frame, &mapping, c(), false);
    expectNear(origin(out), ZtPoint(1, -5, 0));
    // No frame: the rest chain, which the body's own global system gives too.
    ZagAnim::bodyGlobalCoordSystem(out, nullptr, &mapping, c(), true);
    ZtCoordSystem rest;
    ZagBody::globalCoordSystem(rest, c());
    expectNear(out, rest);
    expectNear(origin(rest), ZtPoint(-4, 0, 0));

    ZtPoint p;
    ZagAnim::bodyToGlobal(p, frame, &mapping, c(), ZtPoint(0, 0, 2));
    expectNear(p, ZtPoint(1, -6, 2));
    ZagAnim::bodyToLocal(p, frame, &mapping, c(), ZtPoint(1, -6, 2));
    expectNear(p, ZtPoint(0, 0, 2));
}

TEST_F(Chain, AChildOfTheRootWithoutOwnMotionIsScaleThenLocal)
{
    a()->scaleFactor = 2;
    ZtCoordSystem out;
    ZagAnim::bodyGlobalCoordSystem(out, frame, &mapping, a(), false);
    ZtCoordSystem expected = turnAt(kQuarter, 1, 0, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            expected[i][j] *= 2;
    expectNear(out, expected);
}

TEST_F(Chain, TheCachedWorldSystemsAgreeWithTheGlobalOnes)
{
    b()->scaleFactor = 2;
    ZtArray<ZtCoordSystem> coords;
    ZtArray<bool> done;
    coords.setSize(4);
    done.setSize(4);
    for (int i = 0; i < 4; ++i)
        done[i] = false;
    anim.bodyWorldCoordSystemCached(c(), frame, coords, done);
    for (int id = 0; id < 4; ++id) {
        EXPECT_TRUE(done[id]) << id;
        ZtCoordSystem global;
        ZagAnim::bodyGlobalCoordSystem(global, frame, &mapping, model->body(id), true);
        expectNear(coords[id], global);
    }
    // A body already done is not computed again.
    coords[3].setIdentity(5);
    anim.bodyWorldCoordSystemCached(c(), frame, coords, done);
    EXPECT_EQ(coords[3][0][0], 5);
}

TEST_F(Chain, CachedArraysTooShortForTheBodyAbort)
{
    ZtArray<ZtCoordSystem> coords;
    ZtArray<bool> done;
    coords.setSize(3);
    done.setSize(3);
    EXPECT_DEATH(anim.bodyWorldCoordSystemCached(c(), frame, coords, done), "body id 3 is outside the arrays");
}

TEST_F(Chain, PosingSetsEveryWorldSystem)
{
    anim.updateBodies(frame);
    ZtCoordSystem global;
    ZagAnim::bodyGlobalCoordSystem(global, frame, &mapping, c(), true);
    // The world systems include the root's own transform.
    expectNear(c()->worldCoordSystem, product(global, model->body(0)->localTransformRef()));
    ZtCoordSystem pose;
    EXPECT_TRUE(anim.bodyFrameCoordSystem(pose, c(), frame));
    expectNear(pose, translation(1, 0, 0));
    EXPECT_FALSE(anim.bodyFrameCoordSystem(pose, b(), frame));   // no body map
    EXPECT_FALSE(anim.bodyFrameCoordSystem(pose, c(), nullptr));
    anim.updateWorldCoordSystems(model->body(0), nullptr);
    expectNear(c()->worldCoordSystem, product(c()->localTransformRef(), product(b()->localTransformRef(),
                                                                              product(a()->localTransformRef(),
                                                                                      model->body(0)->localTransformRef()))));
    // Posing one body's vertices poses the whole tree first.
    anim.updateAllBodyVertices(c(), frame);
    expectNear(c()->worldCoordSystem, product(global, model->body(0)->localTransformRef()));
    anim.updateBodyVertices(c(), nullptr, 0, 0);
    expectNear(c()->worldCoordSystem, product(c()->localTransformRef(), product(b()->localTransformRef(),
                                                                              product(a()->localTransformRef(),
                                                                                      model->body(0)->localTransformRef()))));
    EXPECT_TRUE(anim.isBodyDriven(c()));
    EXPECT_TRUE(anim.isBodyDriven(a()));
    EXPECT_FALSE(anim.isBodyDriven(b()));
}

TEST_F(Chain, SystemsAtFrameNumbers)
{
    ZtCoordSystem out;
    anim.setCurrentFrame(1);
    anim.bodyCoordSystemAtCurrentFrame(out, 3);
    expectNear(origin(out), ZtPoint(1, -6, 0));
    anim.bodyCoordSystemInFrame(out, 3, 1, nullptr);
    expectNear(origin(out), ZtPoint(1, -6, 0));
    anim.bodyCoordSystemAt(out, c(), 1, false);
    expectNear(origin(out), ZtPoint(1, -5, 0));
    ZtPoint p;
    bool ok = false;
    anim.bodyToLocalAtCurrentFrame(p, c(), ZtPoint(1, -6, 0), ok);
    EXPECT_TRUE(ok);
    expectNear(p, ZtPoint(0, 0, 0));
    anim.bodyOriginAtCurrentFrame(p, c(), ok);
    EXPECT_TRUE(ok);
    expectNear(p, ZtPoint(1, -6, 0));
    anim.bodyToLocalAtFrame(p, c(), ZtPoint(1, -6, 0), 1);
    expectNear(p, ZtPoint(0, 0, 0));

    // Frame 4 is not in the motion: no current frame, the identity motion by number.
    anim.setCurrentFrame(4);
    anim.bodyCoordSystemAtCurrentFrame(out, c());
    expectNear(out, ZtCoordSystem());
    anim.bodyCoordSystemInFrame(out, 3, 4, nullptr);
    expectNear(out, ZtCoordSystem());
    ok = true;
    anim.bodyToLocalAtCurrentFrame(p, c(), ZtPoint(0, 0, 0), ok);
    EXPECT_FALSE(ok);
    anim.bodyCoordSystemAt(out, c(), 4, true);
    expectNear(origin(out), ZtPoint(-4, 0, 0));
    anim.bodyToLocalAtFrame(p, c(), ZtPoint(-4, 0, 0), 4);
    expectNear(p, ZtPoint(0, 0, 0));
    // Another motion's frame of that number.
    ZaMotion other;
    ZaFrame f(4, 2);
    f[0].value = 2;
    other.appendFrame(f);
    anim.bodyCoordSystemInFrame(out, 3, 4, &other);
    expectNear(origin(out), ZtPoint(-6, 0, 0));

    // Without a motion, the rest system.
    anim.setMotion(nullptr);
    anim.bodyCoordSystemAtCurrentFrame(out, c());
    expectNear(origin(out), ZtPoint(-4, 0, 0));
    anim.bodyOriginAtCurrentFrame(p, c(), ok);
    EXPECT_TRUE(ok);
    expectNear(p, ZtPoint(-4, 0, 0));
}

TEST_F(Chain, ChildAnimationsSeenFromTheirAncestor)
{
    ZagAnim loose, onBody;
    onBody.placement.setTranslation(ZtPoint(0, 0, 5));
    loose.placement.setTranslation(ZtPoint(7, 0, 0));
    anim.addChildToBody(3, &onBody);
    anim.addChild(&loose);
    anim.setCurrentFrame(1);

    ZtPoint p;
    anim.descendantPointAtCurrentFrames(p, &onBody, ZtPoint(0, 0, 0));
    expectNear(p, ZtPoint(1, -6, 5));
    anim.currentDescendantPoint(p, &onBody, ZtPoint(1, 0, 0));
    expectNear(p, ZtPoint(1, -7, 5));
    anim.descendantPoint(p, &onBody, ZtPoint(0, 0, 0), 1, nullptr);
    expectNear(p, ZtPoint(1, -6, 5));
    anim.pointInDescendantAtCurrentFrames(p, &onBody, ZtPoint(1, -6, 5));
    expectNear(p, ZtPoint(0, 0, 0));
    anim.currentPointInDescendant(p, &loose, ZtPoint(7, 1, 0));
    expectNear(p, ZtPoint(0, 1, 0));
    anim.pointInDescendant(p, &loose, ZtPoint(7, 0, 0), 1, nullptr);
    expectNear(p, ZtPoint(0, 0, 0));

    ZtCoordSystem out;
    anim.transformBetween(out, &onBody, &loose);
    ZtTransformPoint(p, ZtPoint(0, 0, 0), out);
    expectNear(p, ZtPoint(-6, -6, 5));
    onBody.attachmentCoordSystem(out);
    expectNear(origin(out), ZtPoint(1, -6, 0));
    loose.attachmentTransformAtCurrentFrame(out);
    expectNear(out, ZtCoordSystem());

    // A body of the descendant's own model, at the descendant's frame.
    onBody.setModel(model.get());
    onBody.setMapping(&mapping);
    onBody.setMotion(&motion);
    anim.descendantBodyCoordSystem(out, 1, &onBody, 2);
    // B of the child lies at (1, -2, 0) in the child's space at frame 1; 5 up, that is
    // (1, -2, 5) in body 3 of the parent, whose axes x and y point along -y and x.
    ZtTransformPoint(p, ZtPoint(0, 0, 0), out);
    expectNear(p, ZtPoint(-1, -7, 5));
    anim.removeBodyChild(3, &onBody);
    anim.removeChild(&loose);
}

TEST_F(Chain, AveragesOverThePairsThatCanBeShown)
{
    ZagAnim bare;   // no model: skipped
    anim.addChild(&bare);
    anim.setCurrentFrame(1);
    ZtList<ZagAnim*> anims;
    ZtList<ZagBody*> bodies;
    anims.append(&anim).append(&bare).append(&anim);
    bodies.append(c()).append(c()).append(model->body(0));
    ZtPoint out(9, 9, 9);
    bool ok = false;
    anim.averagePosition(false, out, anims, bodies, ok);
    EXPECT_TRUE(ok);
    expectNear(out, ZtPoint(0.5f, -3, 0));

    anim.setCurrentFrame(3);   // no current frame
    out = ZtPoint(9, 9, 9);
    anim.averageCentre(out, anims, bodies, ok);
    EXPECT_FALSE(ok);
    expectNear(out, ZtPoint(9, 9, 9));
    anim.removeChild(&bare);
}

TEST(ZagAnimSliders, SlidersTakeTheFrameValuesTheyCanRead)
{
    ZagSliderGroup face, hands;
    face.sliderNames.setSize(4);
    face.sliderValues.setSize(4);
    hands.sliderNames.setSize(1);
    hands.sliderValues.setSize(1);
    ZagAnim a;
    a.sliderGroupMaps.setSize(3);
    a.sliderGroupMaps[0].modelGroup = &face;
    // Ids 1 and 2 are in the frame; 0 and 3 are not; slider 7 is not in the group.
    a.sliderGroupMaps[0].maps.append(ZagSliderMap(0, 1));
    a.sliderGroupMaps[0].maps.append(ZagSliderMap(1, 0));
    a.sliderGroupMaps[0].maps.append(ZagSliderMap(2, 3));
    a.sliderGroupMaps[0].maps.append(ZagSliderMap(7, 1));
    a.sliderGroupMaps[1].modelGroup = &hands;
    a.sliderGroupMaps[1].maps.append(ZagSliderMap(0, 2));
    a.sliderGroupMaps[2].maps.append(ZagSliderMap(0, 1));   // bound to no group

    const auto reset = [&] {
        for (int i = 0; i < 4; ++i)
            face.sliderValues[i] = 5;
        hands.sliderValues[0] = 5;
    };
    reset();
    ZaFrame f(1, 2);
    f[0].value = 0.25f;
    f[1].value = 0.75f;
    a.applySliders(&f);
    const float read[4] = {0.25f, 5, 5, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(face.sliderValues[i], read[i]) << i;
    EXPECT_EQ(hands.sliderValues[0], 0.75f);

    reset();
    a.applySliders(nullptr);
    const float cleared[4] = {0, 0, 0, 5};   // slider 3 has no pair
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(face.sliderValues[i], cleared[i]) << i;
    EXPECT_EQ(hands.sliderValues[0], 0);

    // Without a motion the current sliders are those of no frame.
    reset();
    a.applyCurrentSliders();
    EXPECT_EQ(face.sliderValues[0], 0);
    ZaMotion motion;
    motion.appendFrame(f);
    a.setMotion(&motion);
    a.setCurrentFrame(1);
    a.applyCurrentSliders();
    EXPECT_EQ(face.sliderValues[0], 0.25f);
    EXPECT_EQ(hands.sliderValues[0], 0.75f);
}

}  // namespace
