// Motion editing of one animation on translation-only fixtures, checked by hand.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ZaFixedVarMapping.h"
#include "ZagAnimMotionEdit.h"
#include "ZagAnimTreeTestSupport.h"

using namespace zagtree;

namespace {

// Body 1 under the root, moved along x, y and z by variables 1, 2 and 3.
struct Slide : ::testing::Test
{
    Slide()
    {
        // The first number of each entry is the degree of freedom, the second the variable that
        // drives it. Entries 1 to 3 are the translations.
        ZaUnlockedBodyMap m(1);
        m.append(1, 1);
        m.append(2, 2);
        m.append(3, 3);
        mapping.addBodyMap(m);
        anim.setModel(model.get());
        anim.setMapping(&mapping);
    }
    // Frames with the given ids, x from xs, y = z = 0.
    void setFrames(std::initializer_list<int> ids, std::initializer_list<float> xs)
    {
        // Tests call this more than once on the same motion, so the old frames have to go first.
        motion.clearFrames();
        // The values are read in step with the ids and without an end check, so xs must be at
        // least as long as ids.
        auto x = xs.begin();
        for (int id : ids) {
            ZaFrame f(id, 3);
            f[0].value = *x++;
            motion.appendFrame(f);
        }
        // Set again after every refill: the motion object is the same, but its frames have
        // changed.
        anim.setMotion(&motion);
    }
    static std::vector<int> ids(const ZaMotion& m)
    {
        std::vector<int> out;
        for (int i = 0; i < m.frames.count(); ++i)
            out.push_back(m.frames[i]->id);
        return out;
    }
    static float x(const ZaMotion& m, int id) { return (*m.findFrame(id))[0].value; }
    ZaWritableBodyMapWrapper entry() const { return *anim.bodyMapWrapper(1); }

    // The animation is declared last and so destroyed first, while the model, mapping and motion
    // it points to still exist.
    std::unique_ptr<ZagModel> model = makeModel({{1, 0}});
    ZaFixedVarMapping mapping;
    ZaMotion motion;
    ZagAnim anim;
};

TEST(ZagExtrapolateCoordSystem, TakesTheStepOnceMore)
{
    ZtCoordSystem a, b, out;
    a.setRotationZ(0.1f);
    a.setTranslation(ZtPoint(1, 2, 3));
    b.setRotationZ(0.3f);
    b.setTranslation(ZtPoint(2, 2, 5));
    // The rotation goes 0.1, 0.3, 0.5. The translation is continued by itself, unturned by the
    // rotation: 2 + (2 - 1) = 3 along x and 5 + (5 - 3) = 7 along z.
    ZagExtrapolateCoordSystem(out, a, b);
    ZtCoordSystem expected;
    expected.setRotationZ(0.5f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(out[i][j], expected[i][j], 1e-5);
    EXPECT_NEAR(out[3][0], 3, 1e-6);
    EXPECT_NEAR(out[3][1], 2, 1e-6);
    EXPECT_NEAR(out[3][2], 7, 1e-6);
    EXPECT_EQ(out[3][3], 1);
}

TEST_F(Slide, EditsOverFramesStepThroughTheMotionsFrames)
{
    setFrames({1, 2, 4, 6}, {0, 1, 2, 3});
    ZtCoordSystem shift;
    shift.setTranslation(ZtPoint(10, 0, 0));
    // The range 2 to 5 touches frames 2 and 4, as 3 and 5 do not exist. The return value is the
    // first motion frame past the range, 6, from which a caller can go on.
    EXPECT_EQ(anim.postMultiplyBodyOverFrames(model->body(1), shift, 2, 5, true), 6);
    EXPECT_FLOAT_EQ(x(motion, 1), 0);
    EXPECT_FLOAT_EQ(x(motion, 2), 11);
    EXPECT_FLOAT_EQ(x(motion, 4), 12);
    EXPECT_FLOAT_EQ(x(motion, 6), 3);
    // A rest-space edit of a body at rest offset: only the move is carried.
    model->body(1)->setLocalTransform(shift);
    ZtCoordSystem up;
    up.setTranslation(ZtPoint(0, 0, 1));
    anim.applyGlobalTransformToBody(model->body(1), up, 6, 6, false);
    // Index 2 is the third variable, z. The rest offset of 10 along x must not leak into the
    // result.
    EXPECT_FLOAT_EQ((*motion.findFrame(6))[2].value, 1);
    EXPECT_FALSE(anim.setBodyCoordSystemAt(model->body(1), up, 3, false));   // no frame 3
}

TEST_F(Slide, SmoothingKeepsALinearMotionAndLowersASpike)
{
    setFrames({1, 2, 3, 4, 5, 6, 7, 8}, {0, 2, 4, 6, 8, 10, 12, 14});
    ZaMotion target(motion);
    // The filter reads from motion and writes to target, so smoothed values do not feed into later
    // ones. Evenly spaced values must come out unchanged.
    ASSERT_TRUE(anim.smoothBody(target, motion, 1, 8, entry()));
    for (int id = 1; id <= 8; ++id)
        EXPECT_NEAR(x(target, id), 2 * (id - 1), 1e-4) << id;

    setFrames({1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 0, 9, 0, 0, 0});
    target = motion;
    ASSERT_TRUE(anim.smoothBody(target, motion, 1, 8, entry()));
    EXPECT_LT(x(target, 5), 9);
    EXPECT_GT(x(target, 5), 0);
    EXPECT_GT(x(target, 4), 0);   // frames 3 .. 6 are written
    // The two frames at each end are left exactly as they were, hence the comparison without
    // tolerance.
    for (int id : {1, 2, 7, 8})
        EXPECT_EQ(x(target, id), 0) << id;

    // A motion that lacks a frame of the window stops the filter.
    setFrames({1, 2, 3, 5, 6}, {0, 0, 0, 0, 0});
    target = motion;
    // Frame 4 is missing between 1 and 6.
    EXPECT_FALSE(anim.smoothBody(target, motion, 1, 6, entry()));
}

TEST_F(Slide, FillingFramesBetweenKeys)
{
    setFrames({1, 5, 7}, {0, 4, 9});
    ZaMotion out;
    // Between the keys x rises from 0 to 4 in four steps, so each frame holds its id less one.
    // Frame 7 lies behind the range and is carried over with its own value.
    ASSERT_TRUE(anim.fillFrames(1, 5, out, nullptr, nullptr));
    EXPECT_EQ(ids(out), (std::vector<int>{1, 2, 3, 4, 5, 7}));
    for (int id = 1; id <= 5; ++id)
        EXPECT_NEAR(x(out, id), id - 1, 1e-5);
    EXPECT_FLOAT_EQ(x(out, 7), 9);

    // A stop from the callback; a "to" the motion lacks.
    ZaMotion stopped;
    // The callback refuses frame 3, and that frame is not in the output, while frames 1 and 2
    // remain there despite the false result.
    EXPECT_FALSE(anim.fillFrames(1, 5, stopped, [](ZagAnim*, ZaMotion&, void*, int f) { return f < 3; }, nullptr));
    EXPECT_EQ(ids(stopped), (std::vector<int>{1, 2}));
    ZaMotion missing;
    EXPECT_FALSE(anim.fillFrames(1, 6, missing, nullptr, nullptr));
}

TEST_F(Slide, SplicingBlendsIntoTheOtherMotionAndKeepsItsGaps)
{
    // A stays at 0 and B at 30, so a blended x shows directly how much of B went in. B's gap at 6
    // and 7 must survive the splice.
    ZaMotion a, b;
    for (int id = 1; id <= 6; ++id)
        a.appendFrame(ZaFrame(id, 3));
    for (int id : {1, 2, 3, 4, 5, 8, 9}) {
        ZaFrame f(id, 3);
        f[0].value = 30;
        b.appendFrame(f);
    }
    struct Case
    {
        int a, last, b;
        std::vector<int> ids;
    } cases[] = {
        {2, 5, 1, {1, 2, 3, 4, 5, 6, 9, 10}},   // blended 3 and 4, then B's 4, 5, 8, 9 from 5
        {2, 5, 9, {1, 2}},                       // B has nothing after b
        {2, 5, 4, {1, 2, 3, 4, 5}},              // B's 5 and 8 blended, 9 renumbered to 5
        {2, 5, 5, {1, 2, 3, 4}},                 // B runs out while blending
    };
    for (const Case& c : cases) {
        ZaMotion out;
        // In the first case A is kept up to 2, A's 3 and 4 are blended with B's 2 and 3, and B's 4
        // lands on 5. That shift of 1 turns 8 and 9 into 9 and 10.
        ASSERT_TRUE(ZagAnim::spliceMotion(a, c.a, c.last, b, c.b, mapping, out, nullptr, &anim, nullptr, nullptr));
        EXPECT_EQ(ids(out), c.ids);
    }
    ZaMotion out;
    ZagAnim::spliceMotion(a, 2, 5, b, 1, mapping, out, nullptr, &anim, nullptr, nullptr);
    // The two blended frames divide the way from A to B into thirds: 30 / 3 = 10, then 20.
    EXPECT_NEAR(x(out, 3), 10, 1e-4);
    EXPECT_NEAR(x(out, 4), 20, 1e-4);
    EXPECT_FLOAT_EQ(x(out, 6), 30);

    ZaMotion stopped;
    EXPECT_FALSE(ZagAnim::spliceMotion(a, 2, 5, b, 1, mapping, stopped,
                                       [](ZagAnim*, ZaMotion&, void*, int) { return false; }, &anim, nullptr,
                                       nullptr));
}

TEST_F(Slide, RetimingAndInterpolatingABody)
{
    setFrames({1, 2, 3, 4, 5}, {0, 10, 20, 30, 40});
    ZaMotion target(motion);
    // The body already moves at constant speed, so retiming has to reproduce the same values.
    ASSERT_TRUE(anim.retimeRange(target, model->body(1), false, 1, 5, nullptr, nullptr, nullptr));
    for (int id = 1; id <= 5; ++id)
        EXPECT_NEAR(x(target, id), 10 * (id - 1), 1e-4);

    ZagAnim::interpolateBodyBetween(target, 1, 5, entry(), nullptr);
    EXPECT_NEAR(x(target, 2), 10, 1e-4);
    (*target.findFrame(1))[0].value = 40;
    // Started at the root, the call must reach body 1 below it. Both ends now hold 40, so the
    // frames between become 40 too.
    ZagAnim::interpolateBodyTree(model->body(0), target, mapping, 1, 5, true, nullptr);
    EXPECT_NEAR(x(target, 3), 40, 1e-4);
}

TEST_F(Slide, AChangeAtTheEndsIsSpreadOverTheFramesBetween)
{
    setFrames({1, 2, 3, 4, 5}, {0, 0, 0, 0, 4});
    ZaMotion reference(motion);
    (*reference.findFrame(5))[0].value = 0;
    // The reference holds the state before the change. The difference is 0 at frame 1 and 4 at
    // frame 5, so the frames between gain 1, 2 and 3.
    anim.spreadBodyChange(reference, 1, 5, entry(), 0, nullptr);
    for (int id = 1; id <= 5; ++id)
        EXPECT_NEAR(x(motion, id), id - 1, 1e-4) << id;

    // No change at either end: nothing to do.
    ZaMotion same(motion);
    (*motion.findFrame(3))[0].value = 7;
    (*same.findFrame(3))[0].value = 9;
    // Only the differences at the two ends count. Frame 3 differs from the reference, but it is
    // neither corrected nor spread.
    anim.spreadChangeOfAllBodies(same, 1, 5, 0, nullptr);
    EXPECT_FLOAT_EQ(x(motion, 3), 7);
}

}  // namespace
