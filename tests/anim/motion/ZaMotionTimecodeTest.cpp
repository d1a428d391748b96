// A motion's timecode queries and the two restriping operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaMotion.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"

namespace {

const ZtStr kMaster("master");
const ZtStr kAudio("audio");

int tcAt(int frame, int rate = 30)
{
    return ZtPackTimecode(1, 0, 0, frame, rate);
}

// One frame per entry; -1 means no master timecode, else the timecode's frame part.
ZaMotion motionWithTimecodes(const std::vector<int>& frames)
{
    // Ids start at 1 while frames[] starts at 0, so a result that names frame 3 means frames[2].
    // The fraction 0.125 is none of the values restriping is expected to give, so finding it
    // afterwards shows an untouched frame.
    ZaMotion m(1, static_cast<int>(frames.size()));
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i] >= 0)
            m.frames[i]->setTimecode(kMaster, tcAt(frames[i]), 0.125f);
    return m;
}

std::vector<float> fractionsOf(const ZaMotion& m, const ZtStr& stream)
{
    // The -9 marks a frame without the stream. It lies outside the range of fractions, so a gap
    // cannot pass for a value.
    std::vector<float> out;
    for (int i = 0; i < m.frameCount(); ++i)
        out.push_back(m.frames[i]->hasTimecode(stream) ? m.frames[i]->getTimecodeFraction(stream) : -9.0f);
    return out;
}

}  // namespace

TEST(ZaMotionTimecodeTest, RestripeFractions)
{
    struct Case
    {
        const char* what;
        std::vector<int> timecodes;
        std::vector<float> fractions;
    };
    // Two frames per timecode are half a timecode apart and centred, hence 0.25 and 0.75. In the
    // long run, timecode plus fraction for frames[1] to frames[4] is 1.01, 1.59333, 2.17667 and
    // 2.76, a step of 0.58333. One more step would reach 3.34333, beyond timecode 2, so the next
    // two frames are held at 0.99.
    const Case cases[] = {
        {"pairs of equal timecodes", {0, 0, 1, 1, 2, 2}, {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f}},
        {"every timecode different", {0, 1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"one run only: unchanged", {4, 4, 4}, {0.125f, 0.125f, 0.125f}},
        {"two different: unchanged", {4, 5}, {0.125f, 0.125f}},
        {"a run ended by a frame without timecode counts", {0, 0, -1, 1, 1, 2, 2},
         {0.25f, 0.75f, -9.0f, 0.25f, 0.75f, 0.25f, 0.75f}},
        {"a long run: the step adapts", {0, 1, 1, 2, 2, 2, 2, 3},
         {1.0f / 6, 0.01f, 0.59333333f, 0.17666667f, 0.76f, 0.99f, 0.99f, 0.20083333f}},
    };
    for (const Case& c : cases) {
        ZaMotion m = motionWithTimecodes(c.timecodes);
        m.restripeFractions(kMaster);
        const std::vector<float> got = fractionsOf(m, kMaster);
        ASSERT_EQ(c.fractions.size(), got.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(c.fractions[i], got[i], 1e-5) << c.what << " frame " << i;
    }
}

TEST(ZaMotionTimecodeTest, NamedStreamsAreRestripedThroughTheirTags)
{
    ZaMotion m(1, 7);
    const int tcs[] = {0, 0, -1, 1, 1, 2, 2};
    for (int i = 0; i < 7; ++i)
        if (tcs[i] >= 0)
            m.frames[i]->setTimecode(kAudio, tcAt(tcs[i], 0), -1.0f);
    EXPECT_TRUE(m.hasTimecode(kAudio));
    EXPECT_FALSE(m.hasTimecode(kMaster));
    m.restripeAllFractions();
    // frames[1] is the second of its pair and so ends in .7500, while frames[5] is the first of
    // its pair and ends in .2500. frames[2] has no timecode, and restriping must not give it tags.
    EXPECT_EQ("$$tc_audio=01:00:00:00.7500", pairsOf(m.frames[1]->tags));
    EXPECT_EQ(nullptr, m.frames[2]->tags);
    EXPECT_EQ("$$tc_audio=01:00:00:02.2500", pairsOf(m.frames[5]->tags));

    ZaMotion empty;
    EXPECT_FALSE(empty.hasTimecode(kMaster));
    empty.restripeAllFractions();
    std::set<ZtStr> names;
    m.addTimecodeNames(names);
    // Two names are expected although only the audio stream was set on these frames.
    EXPECT_EQ(2u, names.size());
}

TEST(ZaMotionTimecodeTest, FrameRangeForTimecodes)
{
    const ZaMotion m = motionWithTimecodes({-1, 2, 3, 5, 8});
    struct Case
    {
        int first;
        int last;
        ZaFrameIdRange range;
    };
    // Ids 2 to 5 hold timecodes 2, 3, 5 and 8. Bounds 3 to 6 give ids 3 and 4, as 6 falls between
    // 5 and 8; bounds 0 to 100 start at id 2 because id 1 has no timecode. When nothing matches,
    // both ids are 0 and invalid is set.
    const Case cases[] = {
        {3, 6, {3, 4, false}},
        {0, 100, {2, 5, false}},
        {9, 10, {0, 0, true}},
        {0, 1, {0, 0, true}},
    };
    for (const Case& c : cases) {
        const ZaFrameIdRange r = m.frameRangeForTimecodes(tcAt(c.first, 0), tcAt(c.last, 25));
        EXPECT_EQ(c.range.first, r.first) << c.first;
        EXPECT_EQ(c.range.last, r.last) << c.first;
        EXPECT_EQ(c.range.invalid, r.invalid) << c.first;
    }
    const ZaFrameIdRange none = ZaMotion(1, 3).frameRangeForTimecodes(0, tcAt(10));
    EXPECT_TRUE(none.invalid);
    EXPECT_EQ(0, none.first);
    EXPECT_EQ(0, none.last);
}

TEST(ZaMotionTimecodeTest, RestripeTimecode)
{
    // A negative bound gives frames without a timecode the clock's.
    ZaMotion m = motionWithTimecodes({0, 1, -1, 3});
    ZtStatusChain status;
    // Both rates are 30, so the clock advances one timecode per frame and each fraction becomes
    // 0.5, the middle of its timecode. The frame rate is passed in because this motion has none
    // set.
    ASSERT_TRUE(m.restripeTimecode(-1, status, 30.0f, 30.0f));
    EXPECT_FALSE(status.hasMessages());
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(m.frames[i]->noMasterTimecode);
        EXPECT_EQ(tcAt(i), m.frames[i]->masterTimecode) << i;
        EXPECT_FLOAT_EQ(0.5f, m.frames[i]->masterFraction) << i;
    }

    // A frame 5 frames off passes a bound of 5 and is moved onto the clock; 4 refuses it.
    ZaMotion off = motionWithTimecodes({0, 1, 2, 8});
    off.setFrameRate(30.0f);
    ZaMotion kept(off);
    ZtStatusChain refused;
    // Frame rate 0 means the motion's own, set to 30 above. The clock gives 3 for the last frame,
    // which holds 8, hence the 5. The second call reuses this motion and so counts on the refusal
    // having changed nothing.
    EXPECT_FALSE(off.restripeTimecode(4, refused, 30.0f, 0.0f));
    EXPECT_EQ(std::vector<std::string>{"E: Restripe timecode failed closeness requirement of 4 timecode frame(s)."},
              taggedMessageTexts(refused));
    EXPECT_TRUE(off == kept);
    ASSERT_TRUE(off.restripeTimecode(5, status, 30.0f, 0.0f));
    EXPECT_EQ(tcAt(3), off.frames[3]->masterTimecode);
}

TEST(ZaMotionTimecodeTest, RestripeTimecodeFailuresChangeNothing)
{
    struct Case
    {
        const char* what;
        std::vector<int> timecodes;
        bool frameRateProperty;
        int maxDeviation;
        float timecodeRate;
        float frameRate;
        std::vector<std::string> messages;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A frameRate of 0 falls back on the motion's own rate, which is why some messages name 30;
    // without that property the call fails. The fallback is for 0 alone: -5 and NaN are reported
    // as given.
    const std::vector<Case> cases = {
        {"no frame rate", {0, 1}, false, -1, 30.0f, 0.0f, {"E: Unable to determine the frame rate of the motion."}},
        {"no timecode at all", {-1, -1}, true, -1, 30.0f, 0.0f,
         {"E: At least one frame of the motion must have timecode."}},
        {"no frames", {}, true, -1, 30.0f, 0.0f, {"E: At least one frame of the motion must have timecode."}},
        {"a frame without timecode under a bound", {0, -1, 2}, true, 0, 30.0f, 0.0f,
         {"E: Restripe timecode failed closeness requirement of 0 timecode frame(s).",
          "E: Frame 2 must already have timecode."}},
        {"timecode rate 0", {0, 1}, true, -1, 0.0f, 0.0f,
         {"E: Unable to restripe timecode: invalid timecode rate 0 or frame rate 30."}},
        {"timecode rate 158", {0, 1}, true, -1, 158.0f, 0.0f,
         {"E: Unable to restripe timecode: invalid timecode rate 158 or frame rate 30."}},
        {"negative frame rate", {0, 1}, true, -1, 30.0f, -5.0f,
         {"E: Unable to restripe timecode: invalid timecode rate 30 or frame rate -5."}},
        {"frame rate NaN", {0, 1}, true, -1, 30.0f, nan,
         {"E: Unable to restripe timecode: invalid timecode rate 30 or frame rate nan."}},
    };
    for (const Case& c : cases) {
        ZaMotion m = motionWithTimecodes(c.timecodes);
        if (c.frameRateProperty)
            m.setFrameRate(30.0f);
        const ZaMotion before(m);
        ZtStatusChain status;
        EXPECT_FALSE(m.restripeTimecode(c.maxDeviation, status, c.timecodeRate, c.frameRate)) << c.what;
        EXPECT_EQ(c.messages, taggedMessageTexts(status)) << c.what;
        EXPECT_TRUE(m == before) << c.what;
        // Fractions are compared on their own, so the test does not depend on operator== covering
        // them.
        for (int i = 0; i < m.frameCount(); ++i)
            EXPECT_EQ(before.frames[i]->masterFraction, m.frames[i]->masterFraction) << c.what;
    }
}
