// Placement, body coordinate systems through the mapping and a motion frame (every caller
// of the body-world walk on one skeleton), posing, sliders from a frame, and transforms
// between an animation and its descendants. The expected values were worked out by hand.
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaAnimation.h"
#include "ZaBodyCoordSystem.h"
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

// A branching skeleton under a root with a transform of its own (never counted): 1 under
// the root, 2 and 4 under 1, 3 under 2, each turned and moved. The mapping drives the root
// (never counted), 1 (moves along x, turns about z and x) and 3 (turns about y); 2 and 4
// have no body map. maps holds the same body maps by id.
struct Skeleton : ::testing::Test
{
    Skeleton()
    {
        model->body(0)->setLocalTransform(translation(40, -40, 40));
        const float turns[5][3] = {{0, 0, 0}, {0.3f, -0.2f, 1.1f}, {0, 0.7f, -0.4f}, {1.3f, 0, 0.2f}, {-2, 0.5f, 0}};
        const float moves[5][3] = {{0, 0, 0}, {1, 2, 3}, {0, 4, -1}, {2.5f, 0, 0}, {-3, 1, 0.5f}};
        for (int id = 1; id <= 4; ++id) {
            ZtCoordSystem rest;
            rest.rotateZ(turns[id][2]);
            rest.rotateY(turns[id][1]);
            rest.rotateX(turns[id][0]);
            rest.setTranslation(ZtPoint(moves[id][0], moves[id][1], moves[id][2]));
            model->body(id)->setLocalTransform(rest);
        }
        ZaUnlockedBodyMap root(0), one(1), three(3);
        root.append(1, 1);
        one.append(1, 1);
        one.append(6, 2);
        one.append(4, 3);
        three.append(5, 4);
        mapping.addBodyMap(root);
        mapping.addBodyMap(one);
        mapping.addBodyMap(three);
        const float values[4] = {1.5f, 0.6f, -0.9f, 2.2f};
        for (int i = 0; i < 4; ++i)
            frame[i].value = values[i];
        maps.resize(5);
        for (int id = 0; id < 5; ++id) {
            ZaReadOnlyBodyMapWrapper view;
            view.bodyMap = mapping.bodyMap(id);
            if (view.bodyMap)
                maps[id] = ZtWrapperPtr<ZaReadOnlyBodyMapWrapper>(view);
        }
        motion.appendFrame(frame);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
        anim.setMotion(&motion);
    }
    ZagBody* body(int id) { return model->body(id); }

    // Body 3's world system by hand: its scale, its turn about y, its rest, 2's rest, then
    // 1's scale, its turns about x and z, its move along x and its rest.
    ZtCoordSystem threeByHand(float scale1, float scale3)
    {
        ZtCoordSystem s1, s3, l1, l3;
        s1.setIdentity(scale1);
        s1[3][3] = 1;
        s3.setIdentity(scale3);
        s3[3][3] = 1;
        l3.rotateY(2.2f);
        l1.rotateZ(0.6f);
        l1.rotateX(-0.9f);
        l1.setTranslation(ZtPoint(1.5f, 0, 0));
        const ZtCoordSystem one = product(product(s1, l1), body(1)->localTransformRef());
        const ZtCoordSystem two = product(body(2)->localTransformRef(), one);
        return product(product(s3, l3), product(body(3)->localTransformRef(), two));
    }

    // The animation's cached systems of every body, asked deepest first.
    std::vector<ZtCoordSystem> cached(const ZaFrame* f)
    {
        ZtArray<ZtCoordSystem> coords;
        ZtArray<bool> done;
        coords.setSize(5);
        done.setSize(5, false);
        for (int id = 4; id >= 0; --id)
            anim.bodyWorldCoordSystemCached(body(id), f, coords, done);
        std::vector<ZtCoordSystem> out;
        for (int id = 0; id < 5; ++id)
            out.push_back(coords[id]);
        return out;
    }

    std::unique_ptr<ZagModel> model = makeModel({{1, 0}, {2, 1}, {3, 2}, {4, 1}});
    ZaFixedVarMapping mapping;
    ZaReadOnlyBodyMapArray maps;
    ZaFrame frame = ZaFrame(1, 4);
    ZaMotion motion;
    ZagAnim anim;
};

TEST_F(Skeleton, EveryCallerGivesTheSameWorldSystems)
{
    const ZtCoordSystem three = threeByHand(1, 1);
    const std::vector<ZtCoordSystem> cache = cached(&frame);
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        ZtCoordSystem walked, fromMaps, inFrame, global;
        ZaWorldCoordSystem(walked, *body(id), mapping, frame);
        ZaWorldCoordSystem(fromMaps, *body(id), maps, frame);
        ZaFrameBodyWorldTransform(inFrame, frame, mapping, *body(id));
        ZagAnim::bodyGlobalCoordSystem(global, &frame, &mapping, body(id), true);
        EXPECT_EQ(fromMaps, walked);
        EXPECT_EQ(inFrame, walked);
        EXPECT_EQ(global, walked);
        expectNear(cache[id], walked);   // the same product, grouped from the parent's
        if (id == 3)
            expectNear(walked, three);
    }

    // At rest.
    ZagAccumulatedCoordSystems kept;
    const std::vector<ZtCoordSystem> restCache = cached(nullptr);
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        ZtCoordSystem rest, restBody, accumulated, global;
        ZaRestWorldCoordSystem(rest, *body(id));
        ZaRestBodyWorldTransform(restBody, *body(id));
        ZagBody::accumulateCoordSystem(*body(id), accumulated);
        ZagAnim::bodyGlobalCoordSystem(global, nullptr, &mapping, body(id), true);
        EXPECT_EQ(restBody, rest);
        EXPECT_EQ(accumulated, rest);
        EXPECT_EQ(kept.of(*body(id)), rest);
        EXPECT_EQ(global, rest);
        expectNear(restCache[id], rest);
    }
}

TEST_F(Skeleton, ScalesCountWhereTheCallerScales)
{
    std::vector<ZtCoordSystem> unscaled;
    for (int id = 0; id < 5; ++id) {
        unscaled.emplace_back();
        ZaWorldCoordSystem(unscaled.back(), *body(id), mapping, frame);
    }
    body(1)->scaleFactor = 2;
    body(3)->scaleFactor = 0.5f;
    const ZtCoordSystem three = threeByHand(2, 0.5f);
    const std::vector<ZtCoordSystem> cache = cached(&frame);
    for (int id = 0; id < 5; ++id) {
        SCOPED_TRACE(id);
        ZtCoordSystem walked, inFrame, global;
        ZaWorldCoordSystem(walked, *body(id), mapping, frame);
        ZaFrameBodyWorldTransform(inFrame, frame, mapping, *body(id));
        ZagAnim::bodyGlobalCoordSystem(global, &frame, &mapping, body(id), true);
        EXPECT_EQ(walked, unscaled[id]);   // this walk leaves the scales out
        EXPECT_EQ(global, inFrame);
        expectNear(cache[id], inFrame);
        if (id == 3)
            expectNear(inFrame, three);
    }
    ZagAccumulatedCoordSystems kept;
    for (int id = 0; id < 5; ++id) {
        ZtCoordSystem accumulated, global;
        ZagBody::accumulateCoordSystem(*body(id), accumulated);
        ZagAnim::bodyGlobalCoordSystem(global, nullptr, &mapping, body(id), true);
        EXPECT_EQ(kept.of(*body(id)), accumulated) << id;
        EXPECT_EQ(global, accumulated) << id;
    }
}

// Bodies of the model layer linked by hand: a chain, or a cycle.
struct LinkedBodies
{
    explicit LinkedBodies(int n) : bodies(n)
    {
        for (int id = 0; id < n; ++id) {
            bodies[id].m_id = id;
            bodies[id].m_transform = translation(1, 0, 0);
        }
    }
    void link(int child, int parent) { bodies[child].m_parent = &bodies[parent]; }

    std::vector<ZaBodyObj> bodies;
};

// Fills the cache for the end of a chain and poses a model's chain, with a stack held to
// 1 MiB (a pass that recursed per level would overflow it); exits 0 when all went well.
void passDeepChainsWithASmallStack()
{
    const rlimit small = {1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_STACK, &small) != 0)
        std::_Exit(2);
    const int depth = 20000;
    const ZtPoint end(float(depth), 0, 0);
    LinkedBodies chain(depth + 1);
    for (int id = 1; id <= depth; ++id)
        chain.link(id, id - 1);
    ZagAnim anim;
    ZtArray<ZtCoordSystem> coords;
    ZtArray<bool> done;
    coords.setSize(depth + 1);
    done.setSize(depth + 1, false);
    anim.bodyWorldCoordSystemCached(&chain.bodies[depth], nullptr, coords, done);
    if (!done[0] || !done[1] || !(coords[depth].translation() == end))
        std::_Exit(3);
    ZagModel model;
    model.setUpDefaults();
    for (int id = 1; id <= depth; ++id)
        model.addChildBody(model.body(id - 1), id)->setLocalTransform(translation(1, 0, 0));
    anim.updateWorldCoordSystems(model.body(0), nullptr);
    if (!(model.body(depth)->worldCoordSystem.translation() == end))
        std::_Exit(4);
    std::_Exit(0);
}

TEST(ZagAnimCachedSystems, DeepChainsNeverDeepenTheCallStack)
{
    EXPECT_EXIT(passDeepChainsWithASmallStack(), ::testing::ExitedWithCode(0), "");
}

TEST(ZagAnimCachedSystems, AParentCycleEnds)
{
    LinkedBodies loop(3);
    loop.link(1, 2);
    loop.link(2, 1);
    ZagAnim anim;
    ZtArray<ZtCoordSystem> coords;
    ZtArray<bool> done;
    coords.setSize(3);
    done.setSize(3, false);
    anim.bodyWorldCoordSystemCached(&loop.bodies[1], nullptr, coords, done);
    EXPECT_TRUE(done[1]);
    EXPECT_TRUE(done[2]);
    EXPECT_FALSE(done[0]);

    ZtCoordSystem out;
    ZagBody::accumulateCoordSystem(loop.bodies[2], out);
    EXPECT_EQ(out.translation(), ZtPoint(float(ZaWalkBodyBound), 0, 0));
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
