// Transitions between frames of an animation's motion, the frame queries, the placement and
// the world transforms of bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAnimation.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"
#include "ZaMotion.h"
#include "ZtInterpCurve.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

// An animation whose motion holds one variable equal to the frame id, for the given ids.
class Source
{
public:
    // Because the value equals the id, a blended frame shows its own weight: halfway between
    // frames 10 and 50 must read 30. Gaps in the ids are allowed and are used to test missing
    // frames.
    explicit Source(const std::vector<int>& ids)
    {
        animation.motion = new ZaMotion;
        for (int id : ids) {
            ZaFrame frame(id, 1);
            frame[0] = static_cast<float>(id);
            animation.motion->appendFrame(frame);
        }
    }
    // The motion was allocated in the constructor, and clear() is where the animation lets go of
    // it.
    ~Source() { animation.clear(); }

    ZaAnimation animation;
};

// Includes both ends, so range(1, 100) gives 100 ids; a first above last gives an empty list.
std::vector<int> range(int first, int last)
{
    std::vector<int> ids;
    for (int i = first; i <= last; ++i)
        ids.push_back(i);
    return ids;
}

// (id, value) of every output frame.
std::vector<std::pair<int, float>> frames(const ZaMotion& motion)
{
    std::vector<std::pair<int, float>> out;
    for (int i = 0; i < motion.frameCount(); ++i)
        out.push_back({motion.frames[i]->id, (*motion.frames[i])[0].value});
    return out;
}

// Expected frames: ids from a running on, values from the given list.
void append(std::vector<std::pair<int, float>>& out, int firstId, const std::vector<float>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        out.push_back({firstId + static_cast<int>(i), values[i]});
}

std::vector<float> values(int first, int last)
{
    std::vector<float> v;
    for (int i = first; i <= last; ++i)
        v.push_back(static_cast<float>(i));
    return v;
}

// Returns true for the first call and false for the second, which asks the transition to stop
// there.
bool recordIds(ZaAnimation&, ZaMotion&, void* user, int id)
{
    auto* log = static_cast<std::vector<int>*>(user);
    log->push_back(id);
    return log->size() < 2;
}

}  // namespace

// The count is the distance divided by the mean of the two speeds, plus one for the starting
// frame: 10 / 1 + 1 = 11 and 10 / 2 + 1 = 6. Speeds of 0.5 and 1.5 average to 1 and give 11 again.
TEST(ZaTransitionFrameCount, MeanSpeedAndItsBounds)
{
    EXPECT_EQ(ZaTransitionFrameCount(10, 20, 1, 1), 11);
    EXPECT_EQ(ZaTransitionFrameCount(10, 20, 2, 2), 6);
    EXPECT_EQ(ZaTransitionFrameCount(10, 20, 0.5f, 1.5f), 11);
    // A mean speed that is zero, negative or not a number gives no usable quotient, and the count
    // falls back to 2, the two end frames without a blend.
    EXPECT_EQ(ZaTransitionFrameCount(10, 20, 0, 0), 2);
    EXPECT_EQ(ZaTransitionFrameCount(10, 20, -1, 0.5f), 2);
    EXPECT_EQ(ZaTransitionFrameCount(10, 20, std::nanf(""), 1), 2);
    // 2e9 / 1e-10 is 2e19, far beyond an int. In the next line the distance between the ids itself
    // does not fit an int. Both fall back to 2.
    EXPECT_EQ(ZaTransitionFrameCount(0, 2000000000, 1e-10f, 1e-10f), 2);
    // The lowest int is spelled as a subtraction because the literal 2147483648 does not fit an
    // int.
    EXPECT_EQ(ZaTransitionFrameCount(-2147483647 - 1, 2147483647, 1, 1), 2);
}

// The count includes both end frames, so 5 means three new ones: 10 + 40 * 0.25 = 20, then 30 and
// 40. Frames after the transition are renumbered to follow on; with 5, frame 50 becomes 14 and
// frame 100 becomes 64.
TEST(ZaAnimationTransition, CountsWriteTheirFrames)
{
    Source source(range(1, 100));
    struct Case
    {
        int count;
        std::vector<std::pair<int, float>> expected;
    };
    std::vector<Case> cases(4);
    cases[0].count = 5;   // three blended frames at 0.25, 0.5, 0.75, then frame 50 as 14
    append(cases[0].expected, 1, values(1, 10));
    append(cases[0].expected, 11, {20, 30, 40});
    append(cases[0].expected, 14, values(50, 100));
    cases[1].count = 2;   // no blended frame
    append(cases[1].expected, 1, values(1, 10));
    append(cases[1].expected, 11, values(50, 100));
    cases[2].count = 1;   // one frame halfway in place of from..to
    append(cases[2].expected, 1, values(1, 9));
    append(cases[2].expected, 10, {30});
    append(cases[2].expected, 11, values(51, 100));
    cases[3].count = 0;   // from..to dropped
    append(cases[3].expected, 1, values(1, 9));
    append(cases[3].expected, 10, values(51, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ZaMotion out;
        ZtGlobalStatus().clear();
        ASSERT_TRUE(source.animation.addTransition(10, 50, c.count, &out, nullptr, nullptr, nullptr));
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(frames(out), c.expected);
    }
}

// Frame 61 is missing from the source. After the transition a gap is copied, shifted along with
// its neighbours; inside the range a missing frame is an error.
TEST(ZaAnimationTransition, GapsAfterToStayAndGapsInsideFail)
{
    std::vector<int> ids = range(1, 60);
    for (int id : range(62, 70))
        ids.push_back(id);
    Source source(ids);
    ZaMotion out;
    ASSERT_TRUE(source.animation.addTransition(10, 50, 5, &out, nullptr, nullptr, nullptr));
    const auto got = frames(out);
    // Ids move down by 36 here, so 60 becomes 24 and 62 becomes 26. Output id 25 stays missing
    // just as 61 was.
    EXPECT_EQ(got[13], (std::pair<int, float>(14, 50)));
    EXPECT_EQ(got[23], (std::pair<int, float>(24, 60)));
    EXPECT_EQ(got[24], (std::pair<int, float>(26, 62)));

    // Covers a gap between the ends, the same gap in a transition that runs backwards, and an end
    // beyond the last frame. In the last case the first missing id, 71, is reported and not the
    // requested 75.
    const struct
    {
        int from;
        int to;
        const char* message;
    } failing[] = {
        {55, 65, "Frame 61 needed by the transition does not exist."},
        {65, 55, "Frame 61 needed by the transition does not exist."},
        {62, 75, "Frame 71 needed by the transition does not exist."},
    };
    for (const auto& f : failing) {
        SCOPED_TRACE(f.from);
        ZaMotion none;
        ZtGlobalStatus().clear();
        EXPECT_FALSE(source.animation.addTransition(f.from, f.to, 4, &none, nullptr, nullptr, nullptr));
        EXPECT_EQ(messages(), Messages{f.message});
        // The frames are checked before the first one is copied, so a failure leaves the output
        // empty rather than half filled.
        EXPECT_EQ(none.frameCount(), 0);
    }

    // An animation without a motion acts like one without frames: the first id asked for is
    // reported as missing, and the frame queries answer -1.
    ZaAnimation empty;
    ZaMotion none;
    ZtGlobalStatus().clear();
    EXPECT_FALSE(empty.addTransition(1, 5, 3, &none, nullptr, nullptr, nullptr));
    EXPECT_EQ(messages(), Messages{"Frame 1 needed by the transition does not exist."});
    EXPECT_EQ(empty.firstFrameId(), -1);
    EXPECT_EQ(empty.lastFrameId(), -1);
    EXPECT_EQ(empty.nextFrameId(1), -1);
    // These tests have no fixture to clear the shared status chain, so the errors raised on
    // purpose are removed here.
    ZtGlobalStatus().clear();
}

TEST(ZaAnimationTransition, CallbacksCanStopIt)
{
    Source source(range(1, 20));
    ZaMotion out;
    std::vector<int> log;
    // Six frames from 5 to 15 means new ids 6 to 9. The callback is asked before its frame is
    // appended: it accepts 6, refuses 7, and frame 7 is not in the output.
    EXPECT_FALSE(source.animation.addTransition(5, 15, 6, &out, nullptr, recordIds, &log));
    EXPECT_EQ(log, (std::vector<int>{6, 7}));
    EXPECT_EQ(out.frameCount(), 6);   // 1..5 and the first blended frame
    EXPECT_EQ(out.frames[5]->id, 6);
}

TEST(ZaAnimationTransition, FractionalCountNeverWritesFrameTo)
{
    Source source(range(1, 100));
    ZaMotion out;
    std::vector<std::pair<int, float>> steps;
    // Without captures the lambda converts to the plain callback type, so the list it fills has to
    // come in through the user pointer.
    auto record = [](ZaAnimation&, ZaMotion&, void* user, int id, float step) {
        static_cast<std::vector<std::pair<int, float>>*>(user)->push_back({id, step});
        return true;
    };
    // A count of 3.5 spans 2.5 steps, so whole steps 1 and 2 fit before the end: 10 + 40 * 1 / 2.5
    // = 26 and 10 + 40 * 2 / 2.5 = 42. The copy then resumes at 51 as frame 13.
    ASSERT_TRUE(source.animation.addFractionalTransition(10, 50, &out, nullptr, record, 3.5f, &steps));
    EXPECT_EQ(steps, (std::vector<std::pair<int, float>>{{11, 1.0f}, {12, 2.0f}}));
    std::vector<std::pair<int, float>> expected;
    append(expected, 1, values(1, 10));
    append(expected, 11, {26, 42});   // weights 1 / 2.5 and 2 / 2.5 of 40
    append(expected, 13, values(51, 100));
    EXPECT_EQ(frames(out), expected);

    ZaMotion none;
    ZtGlobalStatus().clear();
    // A count that is not a number is refused with an error before anything is written.
    EXPECT_FALSE(source.animation.addFractionalTransition(10, 50, &none, nullptr, nullptr, std::nanf(""), nullptr));
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(none.frameCount(), 0);
    ZtGlobalStatus().clear();
}

TEST(ZaAnimationTransition, EasedAtTheMeanSpeedIsLinear)
{
    Source source(range(1, 100));
    // Speeds are in source frames per output frame. 40 source frames over 4 steps is 10, and with
    // that speed at both ends the eased curve has nothing to bend.
    const float speed = 40.0f / 4.0f;   // D / d for 10..50 in 5 frames
    ZaMotion linear;
    ZaMotion eased;
    ASSERT_TRUE(source.animation.addTransition(10, 50, 5, &linear, nullptr, nullptr, nullptr));
    ASSERT_TRUE(source.animation.addEasedTransition(10, 50, 5, &eased, nullptr, speed, speed, nullptr));
    const auto a = frames(linear);
    const auto b = frames(eased);
    // Stops on a length mismatch, since the loop indexes both lists by the size of the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].first, b[i].first);
        // The eased weights are computed differently from the linear ones, so they agree within a
        // tolerance and not bit for bit.
        EXPECT_NEAR(a[i].second, b[i].second, 1e-3) << i;
    }

    // Slow start and end: the blend stays near the ends, still monotonic, and reaches to.
    ZaMotion slow;
    // This overload takes no count and derives it from the speeds: their mean is 1, so 40 / 1 + 1
    // = 41 frames.
    ASSERT_TRUE(source.animation.addEasedTransition(10, 50, &slow, nullptr, 0.5f, 1.5f, nullptr));
    EXPECT_EQ(slow.frameCount(), 10 + 39 + 51);   // 41 frames from 10 to 50
    const auto s = frames(slow);
    // Index 10 is the first blended frame. At a starting speed of 0.5 it should lie near 10.5,
    // whereas a linear blend would give 11.
    EXPECT_LT(s[10].second, 10.75f);   // about half a source frame
    for (size_t i = 10; i < 49; ++i)
        EXPECT_LE(s[i].second, s[i + 1].second) << i;
    // Index 48 is the last blended frame. At an end speed of 1.5 it lies a little less than 1.5
    // before frame 50, hence above 48.5.
    EXPECT_GT(s[48].second, 48.5f);    // about one and a half
    EXPECT_EQ(s[49], (std::pair<int, float>(50, 50)));

    // From a frame to itself: no curve, the plain transition.
    ZaMotion same;
    // The distance is zero, so no speed curve can be formed. Three frames still give one blended
    // frame, id 11, which repeats the value 10.
    EXPECT_TRUE(source.animation.addEasedTransition(10, 10, 3, &same, nullptr, 1.0f, 1.0f, nullptr));
    EXPECT_EQ(frames(same)[10], (std::pair<int, float>(11, 10)));
}

TEST(ZaAnimationTransition, ACurveReshapesTheWeights)
{
    Source source(range(1, 20));
    // The curve holds the share of the first frame, falling from 1 to 0 over eleven even samples.
    // At the middle it is 1 - 0.25 = 0.75, which leaves 0.25 for the target frame.
    ZtInterpFloatArrayCurve square;
    for (int i = 0; i < 11; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        square.samples.append(1.0f - t * t);
    }
    ZaMotion out;
    // Three frames give a single blended frame at the halfway point, so exactly one curve value
    // decides the result of 3.5.
    ASSERT_TRUE(source.animation.addTransition(0 + 1, 11, 3, &out, &square, nullptr, nullptr));
    EXPECT_FLOAT_EQ(frames(out)[1].second, 1.0f + 10.0f * 0.25f);   // weight 0.5 squared
}

namespace {

// Body 1 at (0, 1, 0) with a body map whose x translation is variable 1; body 2 at
// (1, 0, 0) below it, turned a quarter about z.
class Bodies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reference body comes first because it is body 0, which body 1 names as its parent
        // below.
        model.addReferenceBody();
        ZtCoordSystem t;
        t.setTranslation(ZtPoint(0, 1, 0));
        model.createBody(1, 0, "upper", t);
        ZtCoordSystem r;
        r.rotateZ(1.5707963f);
        // Set after the turn, so the translation is exactly (1, 0, 0) whichever way the rotation
        // is combined with it.
        r.setTranslation(ZtPoint(1, 0, 0));
        model.createBody(2, 1, "lower", r);
        ZtList<int> dofs;
        ZtList<int> ids;
        for (int code : {1, 2, 3, 4, 5, 6}) {
            dofs.append(code);
            // Code 1 is tied to variable 1 and the other five codes get 0, which ties them to no
            // variable. Variable numbers start at 1 while frame slots start at 0, so variable 1 is
            // read from frame[0].
            ids.append(code == 1 ? 1 : 0);
        }
        mapping.addBodyMap(ZaUnlockedBodyMap(1, dofs, ids));
        frame = ZaFrame(7, 1);
        frame[0] = 5.0f;
    }

    ZaModel model;
    ZaMapping mapping;
    ZaFrame frame;
};

}  // namespace

// Checks each transform at rest and in a frame, and each point conversion against its inverse. In
// the frame, body 1 is moved by 5 along x and body 2 must follow as its child.
TEST_F(Bodies, WorldTransformsAtRestAndInAFrame)
{
    const ZaBody& lower = *model.body(2);
    ZtPoint p;
    ZaBodyPointToWorld(p, lower, ZtPoint(1, 0, 0));
    expectPointNear(ZtPoint(1, 2, 0), p, 1e-5f);   // turned onto y, then moved to (1, 1, 0)
    ZaBodyPointToWorld(p, frame, mapping, lower, ZtPoint(1, 0, 0));
    expectPointNear(ZtPoint(6, 2, 0), p, 1e-5f);   // body 1 moved 5 along x in the frame

    ZtPoint back;
    // Sends the world point found above back through the frame and must arrive at the body point
    // it started from.
    ZaWorldPointToBody(back, frame, mapping, lower, ZtPoint(6, 2, 0));
    expectPointNear(ZtPoint(1, 0, 0), back, 1e-5f);
    ZaWorldPointToBody(back, lower, ZtPoint(1, 2, 0));
    expectPointNear(ZtPoint(1, 0, 0), back, 1e-5f);

    ZtMatrix3 world;
    // A quarter turn about z is the world rotation of the lower body itself, so relative to that
    // body nothing is left. Body 1 just translates in the frame, so the result is the same there.
    world.setFromEuler(ZtPoint(0, 0, 1.5707963f), 1, 2, 3);
    ZtMatrix3 local;
    ZaWorldRotationToBody(local, lower, world);
    EXPECT_TRUE(local.isClose(ZtIdentityMatrix3));
    ZaWorldRotationToBody(local, frame, mapping, lower, world);
    EXPECT_TRUE(local.isClose(ZtIdentityMatrix3));

    ZtCoordSystem l;
    // The contribution of the body map alone, without the rest offset: (5, 0, 0), not (5, 1, 0).
    // The lower body has no body map and so gives the identity.
    ZaBodyMapLocalTransform(l, frame, mapping, *model.body(1));
    EXPECT_EQ(l.translation(), ZtPoint(5, 0, 0));
    ZaBodyMapLocalTransform(l, frame, mapping, lower);
    EXPECT_EQ(l, ZtIdentityCoordSystem);
    ZtCoordSystem root;
    ZaRestBodyWorldTransform(root, *model.body(0));
    EXPECT_EQ(root, ZtIdentityCoordSystem);
}

// Goes from a bare model to a complete animation in steps. A missing mapping or motion falls back
// to the rest pose, while a frame or body that does not exist gives the identity.
TEST_F(Bodies, AnimationBodyWorldTransformAndPlacement)
{
    ZaAnimation animation;
    animation.model = &model;
    ZtCoordSystem w;
    animation.bodyWorldTransform(w, 2, 7);   // no mapping: at rest
    expectPointNear(ZtPoint(1, 1, 0), w.translation(), 1e-5f);
    ZaFixedVarMapping fixed(mapping);
    animation.setMapping(&fixed);
    animation.bodyWorldTransform(w, 2, 7);   // no motion: at rest
    expectPointNear(ZtPoint(1, 1, 0), w.translation(), 1e-5f);
    ZaMotion motion;
    motion.appendFrame(frame);
    animation.motion = &motion;
    animation.bodyWorldTransform(w, 2, 7);
    expectPointNear(ZtPoint(6, 1, 0), w.translation(), 1e-5f);
    animation.bodyWorldTransform(w, 2, 8);   // no such frame
    EXPECT_EQ(w, ZtIdentityCoordSystem);
    animation.bodyWorldTransform(w, 40, 7);   // no such body
    EXPECT_EQ(w, ZtIdentityCoordSystem);
    EXPECT_EQ(animation.firstFrameId(), 7);
    EXPECT_EQ(animation.nextFrameId(7), -1);

    // The expected points fix the order as scale, rotation, translation: (1, 0, 0) is scaled to
    // (2, 0, 0), unchanged by the turn about x, then moved to (3, 2, 3). The angle is in radians.
    animation.translation = ZtPoint(1, 2, 3);
    animation.rotation = ZtPoint(1.5707964f, 0, 0);
    animation.scale = ZtPoint(2, 1, 1);
    animation.placementTransform(w);
    ZtPoint p;
    ZtTransformPoint(p, ZtPoint(1, 0, 0), w);
    expectPointNear(ZtPoint(3, 2, 3), p, 1e-5f);
    ZtTransformPoint(p, ZtPoint(0, 1, 0), w);
    expectPointNear(ZtPoint(1, 2, 4), p, 1e-5f);

    // The documents are the test's.
    animation.model = nullptr;
    // The mapping and the motion were declared after the animation and are destroyed before it, so
    // its pointers to them must be gone by the end of the scope.
    animation.mapping = nullptr;
    animation.motion = nullptr;
}

// Appending to the motion being read would change the frames while they are walked, so this is
// treated as a programming error and aborts. EXPECT_DEATH runs the call in a child process and
// matches the text on its error output.
TEST(ZaAnimationTransitionDeathTest, WritingIntoItsOwnMotionAborts)
{
    Source source(range(1, 5));
    EXPECT_DEATH(source.animation.addTransition(1, 3, 3, source.animation.motion, nullptr, nullptr, nullptr),
                 "cannot write into the motion it reads");
}
