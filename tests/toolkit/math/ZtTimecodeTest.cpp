/*
 * Checks timecodes in their two forms, a struct of hour, minute, second, frame and rate, and a
 * single packed int, along with the functions that convert, count, step, format and parse them.
 * Later tests build on the earlier ones: frame counts become timecodes, these become text, and
 * text is parsed back. The last part covers a clock that maps animation frames to timecodes and
 * the fit that finds its start from observed pairs. Parse and rate errors go to a global status
 * chain, which the tests read and empty after each expected failure so that messages do not leak
 * into the next check.
 */
#include "ZtTimecode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ZtFrameRate.h"
#include "ZtStatus.h"
#include "ZtStr.h"

namespace {

// Prints the raw fields without the formatter under test, so negative or out-of-range parts stay
// visible in comparisons and failure messages. Five ints of at most 11 characters, four separators
// and the end mark need 60 bytes, so the buffer holds any values.
std::string fields(const ZtTimecode& tc)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "%d:%d:%d:%d/%d", tc.hour, tc.minute, tc.second, tc.frame,
             tc.rate);
    return buffer;
}

std::string text(const ZtTimecode& tc, bool dropFrame, bool withRate = false,
                 float fraction = -1.0f)
{
    ZtStr out;
    // The characters are copied into the returned std::string before the local ZtStr is destroyed.
    return ZtTimecodeToString(out, tc, dropFrame, withRate, fraction).chars();
}

// The newest message of the global chain, which is then emptied; "" when there is none.
std::string takeMessage(int* count = nullptr)
{
    ZtStatusChain& chain = ZtGlobalStatus();
    std::string message;
    int n = 0;
    // Walks from the newest message to the oldest, so that callers can check that a failure
    // recorded exactly one message and not a whole series.
    for (ZtStatus* s = chain.latest(); s; s = s->older())
        ++n;
    if (chain.latest()) {
        EXPECT_TRUE(chain.latest()->isError());
        message = chain.latest()->message().chars();
    }
    if (count)
        *count = n;
    // The chain is global: a message left here would be counted by the next call and would break
    // later checks that expect none. The text has been copied by now.
    chain.clear();
    return message;
}

ZtTimecode fromCount(int count, int fps, bool dropFrame)
{
    // Starting from -1 in each field makes a part that setFromFrameCount leaves unset visible, as
    // 0 could pass for a result.
    ZtTimecode tc(-1, -1, -1, -1, -1);
    tc.setFromFrameCount(count, fps, dropFrame);
    return tc;
}

// ----------------------------------------------------------------------------------------
// Parts

TEST(ZtTimecodeParts, IndexNameAndLimit)
{
    const char* names[] = {"hour", "minute", "second", "frame"};
    // Part numbers run from 1 to 4 and indices from 0 to 3, so hour is part 1 at index 0 and frame
    // is part 4 at index 3.
    for (int part = 1; part <= 4; ++part) {
        EXPECT_EQ(ZtTimecodePartIndex(part), part - 1);
        EXPECT_EQ(ZtTimecodePartFromIndex(part - 1), part);
        EXPECT_STREQ(ZtTimecodePartName(part), names[part - 1]);
    }
    struct Row
    {
        int part, rate, limit;
    };
    // The limit is the highest valid value, not the number of values. Only the frame limit depends
    // on the rate: 25 gives 24, and 157 gives 156. Rate 0 means no rate and allows the widest
    // range, also 156.
    const std::vector<Row> rows = {
        {1, 30, 23}, {2, 30, 59}, {3, 30, 59}, {4, 30, 29},
        {4, 0, 156}, {4, 157, 156}, {4, 25, 24}, {5, 30, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZtTimecodePartLimit(row.part, row.rate), row.limit) << row.part << '/' << row.rate;
}

TEST(ZtTimecodeParts, Validity)
{
    struct Row
    {
        ZtTimecode tc;
        bool valid;
    };
    // Frame 156 is valid without a rate, but frame 30 at rate 30 is not, as the highest frame
    // there is 29.
    const std::vector<Row> rows = {
        {ZtTimecode(23, 59, 59, 29, 30), true},
        {ZtTimecode(0, 0, 0, 0, 0), true},
        {ZtTimecode(0, 0, 0, 156, 0), true},
        {ZtTimecode(0, 0, 0, 30, 30), false},
        {ZtTimecode(24, 0, 0, 0, 30), false},
        {ZtTimecode(0, 60, 0, 0, 30), false},
        {ZtTimecode(0, 0, 60, 0, 30), false},
        {ZtTimecode(0, 0, -1, 0, 30), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.tc.isValid(), row.valid) << fields(row.tc);
    ZtTimecode tc(0, 0, 0, 30, 30);
    EXPECT_TRUE(tc.isPartValid(1));
    EXPECT_FALSE(tc.isPartValid(4));
}

// The DeathTest ending makes GoogleTest run this suite before the ordinary ones. Part 0 ends the
// program in ZtTimecodePartLimit, while part 5 just gives 0 in the table above, so the two sides
// of the range are not treated alike.
TEST(ZtTimecodePartsDeathTest, InvalidParts)
{
    EXPECT_DEATH(ZtTimecodePartName(0), "Invalid timecode part\\.");
    EXPECT_DEATH(ZtTimecodePartLimit(0, 30), "Invalid timecode part\\.");
    EXPECT_DEATH(ZtTimecodePartIndex(5), "");
    EXPECT_DEATH(ZtTimecodePartFromIndex(4), "");
}

// ----------------------------------------------------------------------------------------
// Packed form

TEST(ZtTimecodePacked, PackAndUnpack)
{
    struct Row
    {
        ZtTimecode tc;
        int packed;
    };
    // The packed value is (seconds of the day * 157 + frame) * 158 + rate. For 1:2:3:4/30 the
    // seconds are 3723, 3723 * 157 + 4 = 584515, and 584515 * 158 + 30 = 92353400. The last row is
    // the largest valid timecode, 2143238399, which still fits a 32-bit int; a larger factor for
    // frame or rate could overflow it.
    const std::vector<Row> rows = {
        {ZtTimecode(1, 2, 3, 4, 30), 92353400},
        {ZtTimecode(0, 0, 0, 0, 0), 0},
        {ZtTimecode(0, 0, 0, 0, 157), 157},
        {ZtTimecode(0, 0, 0, 1, 0), 158},
        {ZtTimecode(23, 59, 59, 156, 157), ((86399 * 157) + 156) * 158 + 157},
    };
    for (const Row& row : rows) {
        int packed = -1;
        row.tc.pack(packed);
        EXPECT_EQ(packed, row.packed) << fields(row.tc);
        EXPECT_EQ(ZtPackTimecode(row.tc.hour, row.tc.minute, row.tc.second, row.tc.frame, row.tc.rate),
                  row.packed);
        EXPECT_GE(packed, 0);
        ZtTimecode back(-1, -1, -1, -1, -1);
        ZtUnpackTimecode(packed, back);
        EXPECT_EQ(fields(back), fields(row.tc));
        EXPECT_EQ(ZtPackedTimecodeRate(packed), row.tc.rate);
    }
}

TEST(ZtTimecodePacked, RateAndOrder)
{
    int packed = ZtPackTimecode(1, 2, 3, 4, 30);
    // Only the rate is replaced. Frame 4 stays frame 4 and is not rescaled, so the moment in
    // seconds changes with the rate.
    ZtSetTimecodeRate(packed, 25);
    EXPECT_EQ(packed, ZtPackTimecode(1, 2, 3, 4, 25));

    // Integer order is time order; the rate only breaks ties.
    EXPECT_LT(ZtPackTimecode(0, 0, 0, 1, 0), ZtPackTimecode(0, 0, 0, 2, 0));
    // These two are neighbours: 156 * 158 + 157 = 24805 and 157 * 158 = 24806. The highest frame
    // and rate of one second therefore stay just below the start of the next.
    EXPECT_LT(ZtPackTimecode(0, 0, 0, 156, 157), ZtPackTimecode(0, 0, 1, 0, 0));
    EXPECT_LT(ZtPackTimecode(0, 0, 1, 0, 25), ZtPackTimecode(0, 0, 1, 0, 30));

    struct Row
    {
        int a, b, expected;
    };
    // Unlike plain integer order, this comparison ignores the rate, so the first row gives 0
    // although the ints differ by 5. In the second row the higher rate on the left does not
    // outweigh the one frame more on the right.
    const std::vector<Row> rows = {
        {ZtPackTimecode(0, 0, 1, 0, 25), ZtPackTimecode(0, 0, 1, 0, 30), 0},
        {ZtPackTimecode(0, 0, 1, 0, 30), ZtPackTimecode(0, 0, 1, 1, 0), -1},
        {ZtPackTimecode(2, 0, 0, 0, 0), ZtPackTimecode(1, 59, 59, 29, 30), 1},
        {ZtPackTimecode(0, 1, 0, 0, 0), ZtPackTimecode(0, 0, 59, 156, 157), 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZtCompareTimecodes(row.a, row.b), row.expected);
}

// ----------------------------------------------------------------------------------------
// Frame counts

TEST(ZtTimecodeCount, CountToTimecodeAndBack)
{
    struct Row
    {
        int count;
        int fps;
        bool dropFrame;
        const char* text;
    };
    // Drop-frame counting skips labels, not frames: frames 00 and 01 of each minute are left out,
    // except in minutes divisible by ten. A skipping minute thus has 1798 labels and ten minutes
    // have 18000 - 9 * 2 = 17982. Count 1799 is the last of minute 0, and count 1800 lands on
    // 00:01:00;02.
    const std::vector<Row> rows = {
        {1799, 30, true, "00:00:59;29"},
        {1800, 30, true, "00:01:00;02"},
        {17982, 30, true, "00:10:00;00"},
        {6 * 17982, 30, true, "01:00:00;00"},
        // The first numbers of a ten-minute block, where the count of skipped numbers
        // must truncate toward zero.
        {0, 30, true, "00:00:00;00"},
        {1, 30, true, "00:00:00;01"},
        {17983, 30, true, "00:10:00;01"},
        {17981, 30, true, "00:09:59;29"},
        {3597, 30, true, "00:01:59;29"},
        {3598, 30, true, "00:02:00;02"},
        {2589407, 30, true, "23:59:59;29"},
        {0, 25, false, "00:00:00:00"},
        {92, 30, false, "00:00:03:02"},
        {30 * 86399 + 29, 30, false, "23:59:59:29"},
        {25 * 3723 + 4, 25, false, "01:02:03:04"},
    };
    for (const Row& row : rows) {
        ZtTimecode tc = fromCount(row.count, row.fps, row.dropFrame);
        EXPECT_EQ(text(tc, row.dropFrame), row.text) << row.count;
        EXPECT_EQ(tc.rate, row.fps);
        // Counting back must undo the conversion, which also catches an error that the text would
        // hide, such as a label that maps to two counts.
        EXPECT_EQ(tc.toFrameCount(row.fps, row.dropFrame), row.count) << row.text;
    }
}

TEST(ZtTimecodeCount, DayWrap)
{
    struct Row
    {
        int count;
        int fps;
        bool dropFrame;
        const char* text;
    };
    // Negative counts run back from midnight: -25 at 25 fps is one second earlier, 23:59:59:00.
    // The drop-frame day is 144 ten-minute blocks of 17982, so -17982 is the start of the last
    // block, 23:50:00;00.
    const std::vector<Row> rows = {
        {-1, 30, false, "23:59:59:29"},
        {30 * 86400 + 5, 30, false, "00:00:00:05"},
        {-25, 25, false, "23:59:59:00"},
        // A drop-frame day holds 2,589,408 frame numbers.
        {-1, 30, true, "23:59:59;29"},
        {2589408, 30, true, "00:00:00;00"},
        {2589408 + 1800, 30, true, "00:01:00;02"},
        {-17982, 30, true, "23:50:00;00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(text(fromCount(row.count, row.fps, row.dropFrame), row.dropFrame), row.text)
            << row.count;
}

// Counts days away wrap by a true modulo: the timecode of 3 days + 5 frames is 5 frames.
TEST(ZtTimecodeCount, CountsDaysAwayWrapIntoTheDay)
{
    struct Row
    {
        long long count;
        int fps;
        bool dropFrame;
        const char* text;
    };
    const long long day30 = 30LL * 86400;
    const long long dropDay = 2589408;
    // A null text marks rows where only validity is checked. INT_MIN at 30 fps lies more than 828
    // days of 2592000 frames back, so adding or subtracting one day would not bring it into range.
    const std::vector<Row> rows = {
        {3 * day30 + 5, 30, false, "00:00:00:05"},
        {3 * day30 - 5, 30, false, "23:59:59:25"},
        {-3 * day30 + 5, 30, false, "00:00:00:05"},
        {-3 * day30 - 5, 30, false, "23:59:59:25"},
        {3 * dropDay + 5, 30, true, "00:00:00;05"},
        {3 * dropDay - 5, 30, true, "23:59:59;25"},
        {-3 * dropDay + 5, 30, true, "00:00:00;05"},
        {-3 * dropDay - 5, 30, true, "23:59:59;25"},
        {INT_MIN, 30, false, nullptr},
        {INT_MAX, 157, false, nullptr},
        // Drop-frame counting at another rate than 30 still gives a time of day.
        {2589407, 6, true, nullptr},
        {2589407, 60, true, nullptr},
    };
    for (const Row& row : rows) {
        const ZtTimecode tc = fromCount(static_cast<int>(row.count), row.fps, row.dropFrame);
        EXPECT_TRUE(tc.isValid()) << row.count << " " << fields(tc);
        if (row.text) {
            EXPECT_EQ(text(tc, row.dropFrame), row.text) << row.count;
        }
    }
    // Seconds wrap alike, also far beyond an int's frame count.
    ZtTimecode tc;
    // Three whole days drop out and 1.5 s remain, that is second 1 and frame 15 at 30 fps.
    tc.setFromSeconds(3 * 86400.0 + 1.5, 30);
    EXPECT_EQ(fields(tc), "0:0:1:15/30");
    // At 30 fps this is -3e13 frames, far outside an int, so the day must be taken off before any
    // conversion to int.
    tc.setFromSeconds(-1e12, 30);
    EXPECT_TRUE(tc.isValid()) << fields(tc);
    // Adding days of frames keeps the time of day.
    const int start = ZtPackTimecode(12, 0, 0, 0, 30);
    ZtTimecode added;
    // Three days are 7776000 frames; they cancel out and the other 7 frames remain.
    ZtUnpackTimecode(ZtAddFramesToTimecode(start, 30 * 86400 * 3 + 7), added);
    EXPECT_EQ(fields(added), "12:0:0:7/30");
    ZtUnpackTimecode(ZtAddFramesToTimecode(start, INT_MIN), added);
    EXPECT_TRUE(added.isValid()) << fields(added);
}

// A rate of 0 (or below) never divides: each function returns its failure value, and the
// one that reports records the error.
TEST(ZtTimecodeRate, RatesNotAboveZeroAreRefused)
{
    // The same expectations hold for zero and for a negative rate, so a check against 0 alone
    // would not be enough.
    for (int fps : {0, -30}) {
        SCOPED_TRACE(fps);
        ZtTimecode tc(1, 2, 3, 4, 30);
        tc.setFromFrameCount(100, fps, false);
        EXPECT_FALSE(tc.isValid());
        // The old, valid time must not survive a refused conversion, or a caller would take it for
        // the result. The timecode is set up again before each call for that reason.
        EXPECT_EQ(tc.hour, -1);
        tc = ZtTimecode(1, 2, 3, 4, 30);
        tc.setFromFrameCount(100, fps, true);
        EXPECT_FALSE(tc.isValid());
        tc = ZtTimecode(1, 2, 3, 4, 30);
        tc.setFromSeconds(10.0, fps);
        EXPECT_FALSE(tc.isValid());

        tc = ZtTimecode(1, 2, 3, 40, 30);
        tc.carryOver(fps);
        // Carrying without a usable rate changes nothing, so frame 40 stays although it is above
        // the limit.
        EXPECT_EQ(fields(tc), "1:2:3:40/30");
        // The whole seconds still count; the 5 frames have no length without a rate and add
        // nothing.
        EXPECT_EQ(ZtTimecode(0, 0, 1, 5, 0).toSeconds(fps), 1.0);

        const int noRate = ZtPackTimecode(1, 0, 0, 0, 0);
        // Adding frames uses the rate inside the packed timecode. Here it is 0, so the input comes
        // back unchanged.
        EXPECT_EQ(ZtAddFramesToTimecode(noRate, 10), noRate);
        // Only 2 s - 1 s remains. The frames 5 and 9 are ignored, both with the unusable rate
        // passed in and, in the next check, with the timecodes' own rate of 0.
        EXPECT_EQ(ZtTimecodeDifference(ZtPackTimecode(0, 0, 2, 5, 0), ZtPackTimecode(0, 0, 1, 9, 0), fps), 1.0);
        EXPECT_EQ(ZtTimecodeDifference(ZtPackTimecode(0, 0, 2, 5, 0), ZtPackTimecode(0, 0, 1, 9, 0)), 1.0);

        const ZtFractionalTimecode start(ZtPackTimecode(1, 0, 0, 0, 30), 0.5f);
        const ZtTimecodeClock stopped(30.0f, static_cast<float>(fps), start, 1);
        // With the animation rate unusable, each frame shows the start, including its fraction of
        // 0.5. The clock after it has good rates but a start without one, and it stays at the
        // start too.
        EXPECT_TRUE(stopped.timecodeAt(100) == start);
        const ZtTimecodeClock noRateStart(30.0f, 30.0f, ZtFractionalTimecode(noRate, 0.0f), 1);
        EXPECT_EQ(noRateStart.timecodeAt(100).timecode, noRate);

        int packed = 4242;
        float fraction = 0.5f;
        // The timecode rate comes before the animation rate in the argument list, and each has its
        // own message. On failure neither output is written, which the checks on 4242 and 0.5
        // confirm after both calls.
        EXPECT_FALSE(ZtTimecodeOfFrame(packed, "01:00:00:00", false, 1, 2, &fraction, static_cast<float>(fps), 30.0f));
        EXPECT_EQ(takeMessage(), "Invalid timecode frame rate " + std::to_string(fps) + ".");
        EXPECT_FALSE(ZtTimecodeOfFrame(packed, "01:00:00:00", false, 1, 2, &fraction, 30.0f, static_cast<float>(fps)));
        EXPECT_EQ(takeMessage(), "Invalid animation frame rate " + std::to_string(fps) + ".");
        EXPECT_EQ(packed, 4242);
        EXPECT_EQ(fraction, 0.5f);

        ZtDArray<ZtTimecodeFrame> pairs;
        pairs.append(ZtTimecodeFrame(ZtPackTimecode(1, 0, 0, 0, 30), 5));
        // Without a timecode rate no pair can give a start, so the list is empty and the fit falls
        // back to timecode 0 with fraction 0.
        EXPECT_EQ(ZtTimecodeStartCandidates(pairs, static_cast<float>(fps), 30.0f).count(), 0);
        EXPECT_TRUE(ZtFitTimecodeStart(pairs, static_cast<float>(fps), 30.0f) == ZtFractionalTimecode(0, 0.0f));
        // A stopped animation clock shows each pair's own timecode.
        EXPECT_EQ(ZtFitTimecodeStart(pairs, 30.0f, static_cast<float>(fps)).timecode, ZtPackTimecode(1, 0, 0, 0, 30));
    }
    // A rate beyond what a packed timecode holds is refused too.
    int packed = 0;
    // 157 is the highest rate the packed form can hold, so 158 is the first to be refused. The
    // fraction pointer may be null here as well.
    EXPECT_FALSE(ZtTimecodeOfFrame(packed, "01:00:00:00", false, 1, 2, nullptr, 158.0f, 30.0f));
    EXPECT_EQ(takeMessage(), "Invalid timecode frame rate 158.");
}

TEST(ZtTimecodeCount, DropFrameDayRoundTrips)
{
    // Every frame number of the day names a valid label that is not skipped, in rising
    // order, and counts back to itself.
    int previous = -1;
    for (int n = 0; n < 2589408; ++n) {
        ZtTimecode tc = fromCount(n, 30, true);
        int packed;
        tc.pack(packed);
        // A label is skipped when it is frame 00 or 01 of second 0 in a minute not divisible by
        // ten: 00:01:00;00 is skipped, 00:10:00;00 is not.
        bool skipped = tc.second == 0 && tc.frame < 2 && tc.minute % 10 != 0;
        // All timecodes here have rate 30, so rising packed values mean rising time, and that also
        // rules out two counts sharing a label. The loop stops at the first failure, as one
        // mistake could otherwise be reported millions of times.
        if (!tc.isValid() || skipped || packed <= previous || tc.toFrameCount(30, true) != n) {
            ADD_FAILURE() << n << " gives " << text(tc, true);
            break;
        }
        previous = packed;
    }
}

TEST(ZtTimecodeCount, SecondsAndFrameCounts)
{
    ZtTimecode tc(1, 0, 0, 15, 30);
    EXPECT_DOUBLE_EQ(tc.toSeconds(30), 3600.5);
    // The rate passed in decides the length of a frame, not the timecode's own: 15 frames are 0.5
    // s at 30 but 0.25 s at 60.
    EXPECT_DOUBLE_EQ(tc.toSeconds(60), 3600.25);
    EXPECT_EQ(tc.toFrameCount(30, false), 108015);

    struct Row
    {
        double seconds;
        int fps;
        const char* text;
    };
    // The frame is rounded down, not to the nearest. 0.999 s at 25 fps is 24.975 frames and gives
    // frame 24. -0.01 s is -0.3 frames and gives the last frame of the day before; cutting toward
    // zero would give midnight.
    const std::vector<Row> rows = {
        {3600.5, 30, "01:00:00:15"},
        {0.999, 25, "00:00:00:24"},
        {-0.01, 30, "23:59:59:29"},
    };
    for (const Row& row : rows) {
        ZtTimecode s;
        s.setFromSeconds(row.seconds, row.fps);
        EXPECT_EQ(text(s, false), row.text) << row.seconds;
        EXPECT_EQ(s.rate, row.fps);
    }
}

// ----------------------------------------------------------------------------------------
// Stepping and carrying

TEST(ZtTimecodeStep, IncrementAndDecrement)
{
    struct Row
    {
        ZtTimecode before;
        ZtTimecode after;   // one frame later at 30 fps
    };
    // The timecodes carry no rate, so the carry must come from the fps argument, and the rate must
    // still be 0 afterwards. Each row is used in both directions, which covers the carry and the
    // borrow through second, minute, hour and midnight.
    const std::vector<Row> rows = {
        {ZtTimecode(1, 0, 59, 29, 0), ZtTimecode(1, 1, 0, 0, 0)},
        {ZtTimecode(23, 59, 59, 29, 0), ZtTimecode(0, 0, 0, 0, 0)},
        {ZtTimecode(0, 59, 59, 29, 0), ZtTimecode(1, 0, 0, 0, 0)},
        {ZtTimecode(0, 0, 0, 5, 0), ZtTimecode(0, 0, 0, 6, 0)},
        {ZtTimecode(0, 0, 1, 29, 0), ZtTimecode(0, 0, 2, 0, 0)},
    };
    for (const Row& row : rows) {
        ZtTimecode up = row.before;
        up.increment(30);
        EXPECT_EQ(fields(up), fields(row.after)) << fields(row.before);
        ZtTimecode down = row.after;
        down.decrement(30);
        EXPECT_EQ(fields(down), fields(row.before)) << fields(row.after);
    }
    ZtTimecode rated(0, 0, 0, 24, 25);
    rated.increment(25);
    EXPECT_EQ(fields(rated), "0:0:1:0/25");
}

TEST(ZtTimecodeStep, CarryOver)
{
    struct Row
    {
        ZtTimecode before;
        const char* after;
    };
    // The carry goes from frame up to hour, so 23:59:59:30 ripples through each part and wraps to
    // midnight. A single pass takes one cycle off a part: 65 frames become 1 second and 35 frames,
    // and the result is still not valid.
    const std::vector<Row> rows = {
        {ZtTimecode(0, 0, 0, 30, 30), "0:0:1:0/30"},
        {ZtTimecode(0, 59, 59, 30, 30), "1:0:0:0/30"},
        {ZtTimecode(23, 59, 59, 30, 30), "0:0:0:0/30"},
        {ZtTimecode(1, 2, 3, 4, 30), "1:2:3:4/30"},
        // One pass only: a part more than a cycle above its limit stays above it.
        {ZtTimecode(0, 0, 0, 65, 30), "0:0:1:35/30"},
        {ZtTimecode(0, 0, 125, 0, 30), "0:1:65:0/30"},
    };
    for (const Row& row : rows) {
        ZtTimecode tc = row.before;
        tc.carryOver(30);
        EXPECT_EQ(fields(tc), row.after) << fields(row.before);
    }
}

// ----------------------------------------------------------------------------------------
// Arithmetic on packed timecodes

TEST(ZtTimecodeArithmetic, AddFrames)
{
    struct Row
    {
        ZtTimecode tc;
        int frames;
        ZtTimecode expected;
    };
    // The step length comes from the rate packed in the timecode: 25 * 60 frames at rate 25 are
    // one minute. The expected values are packed too, so the comparison also proves that the rate
    // is kept.
    const std::vector<Row> rows = {
        {ZtTimecode(1, 0, 0, 0, 30), 1, ZtTimecode(1, 0, 0, 1, 30)},
        {ZtTimecode(1, 0, 0, 0, 30), -1, ZtTimecode(0, 59, 59, 29, 30)},
        {ZtTimecode(1, 0, 0, 0, 25), 25 * 60, ZtTimecode(1, 1, 0, 0, 25)},
        {ZtTimecode(23, 59, 59, 29, 30), 1, ZtTimecode(0, 0, 0, 0, 30)},
        {ZtTimecode(0, 0, 0, 0, 30), -1, ZtTimecode(23, 59, 59, 29, 30)},
        {ZtTimecode(0, 0, 0, 1, 24), 0, ZtTimecode(0, 0, 0, 1, 24)},
    };
    for (const Row& row : rows) {
        int packed, expected;
        row.tc.pack(packed);
        row.expected.pack(expected);
        EXPECT_EQ(ZtAddFramesToTimecode(packed, row.frames), expected)
            << fields(row.tc) << " + " << row.frames;
    }
}

TEST(ZtTimecodeArithmetic, Difference)
{
    const int late = ZtPackTimecode(23, 59, 59, 0, 30);
    const int early = ZtPackTimecode(0, 0, 1, 0, 30);
    // The difference is first minus second, taken the shorter way around midnight. 23:59:59 -
    // 00:00:01 is 86398 s, which becomes -2 once a day of 86400 s is taken off.
    EXPECT_DOUBLE_EQ(ZtTimecodeDifference(late, early, 30), -2.0);
    EXPECT_DOUBLE_EQ(ZtTimecodeDifference(early, late, 30), 2.0);
    EXPECT_DOUBLE_EQ(ZtTimecodeDifference(ZtPackTimecode(12, 0, 0, 15, 30), ZtPackTimecode(0, 0, 0, 0, 30), 30),
                     -43199.5);
    // Exactly half a day stays positive, while half a second more turns into 43200.5 - 86400 =
    // -43199.5 above. Results thus lie above -43200 and reach up to 43200.
    EXPECT_DOUBLE_EQ(ZtTimecodeDifference(ZtPackTimecode(12, 0, 0, 0, 30), ZtPackTimecode(0, 0, 0, 0, 30), 30),
                     43200.0);
    // Each timecode counts its frames at its own rate, or all at the given one.
    const int a = ZtPackTimecode(0, 0, 1, 15, 30);   // 1.5 s
    const int b = ZtPackTimecode(0, 0, 1, 5, 25);    // 1.2 s
    EXPECT_NEAR(ZtTimecodeDifference(a, b), 0.3, 1e-12);
    // With one rate of 10 for both, the values are 1 + 15 / 10 = 2.5 s and 1 + 5 / 10 = 1.5 s, a
    // difference of 1.0 instead of 0.3.
    EXPECT_NEAR(ZtTimecodeDifference(a, b, 10), 1.0, 1e-12);
}

TEST(ZtTimecodeArithmetic, InterpolateFramePosition)
{
    const int a = ZtPackTimecode(0, 0, 0, 10, 30);
    const int b = ZtPackTimecode(0, 0, 0, 11, 30);
    struct Row
    {
        int a, b;
        float fa, fb, weight;
        int expected;
        float fraction;
    };
    // Frame and fraction form one position before mixing. In the fourth row 10.5 and 11.0 at
    // weight 0.25 give 10.625, so frame 10 and fraction 0.625. In the second, 10.5 and 11.5 meet
    // at 11.0, and the whole part moves into the frame, leaving fraction 0.
    const std::vector<Row> rows = {
        {a, b, 0.0f, 0.0f, 0.5f, a, 0.5f},
        {a, b, 0.5f, 0.5f, 0.5f, b, 0.0f},
        {a, b, 0.75f, 0.25f, 0.5f, b, 0.0f},
        {a, b, 0.5f, 0.0f, 0.25f, a, 0.625f},
        {a, b, 0.0f, 0.0f, 1.0f, b, 0.0f},
        {a, a, 0.25f, 0.75f, 0.5f, a, 0.5f},
    };
    for (const Row& row : rows) {
        int out = -1;
        float fraction = -1.0f;
        ZtInterpolateFramePosition(out, fraction, row.a, row.b, row.fa, row.fb, row.weight);
        EXPECT_EQ(out, row.expected) << row.fa << ' ' << row.fb << ' ' << row.weight;
        EXPECT_FLOAT_EQ(fraction, row.fraction);
    }
    // The output may be one of the inputs.
    int out = a;
    float fraction;
    // Here out is both the first position and the result. 10.5 and 11.5 at half weight give 11.0,
    // which is b; using out after it was overwritten would spoil this.
    ZtInterpolateFramePosition(out, fraction, out, b, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(out, b);
}

// ----------------------------------------------------------------------------------------
// Text

TEST(ZtTimecodeText, ToString)
{
    struct Row
    {
        ZtTimecode tc;
        bool dropFrame, withRate;
        float fraction;
        const char* text;
    };
    // Drop frame puts ';' before the frame. A negative fraction means none, while 0 is written as
    // .0000. The rate is left out when it is 0, even if asked for. 0.99999 rounds up at four
    // places, but the frame number is not carried and the digits read .0000. Two digits are a
    // minimum width, as frame 156 shows.
    const std::vector<Row> rows = {
        {ZtTimecode(0, 0, 0, 0, 30), true, true, 0.25f, "00:00:00;00.2500/30"},
        {ZtTimecode(0, 0, 0, 0, 30), true, false, -1.0f, "00:00:00;00"},
        {ZtTimecode(1, 2, 3, 4, 30), false, true, -1.0f, "01:02:03:04/30"},
        {ZtTimecode(1, 2, 3, 4, 0), false, true, -1.0f, "01:02:03:04"},
        {ZtTimecode(1, 2, 3, 4, 0), false, false, 0.0f, "01:02:03:04.0000"},
        {ZtTimecode(1, 2, 3, 4, 0), false, false, 0.99999f, "01:02:03:04.0000"},
        {ZtTimecode(23, 59, 59, 156, 157), false, true, 0.5f, "23:59:59:156.5000/157"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(text(row.tc, row.dropFrame, row.withRate, row.fraction), row.text);
        int packed;
        row.tc.pack(packed);
        ZtStr out;
        EXPECT_STREQ(ZtTimecodeToString(out, packed, row.dropFrame, row.withRate, row.fraction).chars(),
                     row.text);
    }
    ZtStr out;
    // With three arguments the bool is the choice to write the rate, not the drop-frame flag: true
    // adds /30 and keeps ':' before the frame. Passing a drop-frame flag here would compile and
    // give the wrong text.
    EXPECT_STREQ(ZtTimecodeToString(out, ZtTimecode(1, 2, 3, 4, 30), true).chars(), "01:02:03:04/30");
    EXPECT_STREQ(ZtTimecodeToString(out, ZtPackTimecode(1, 2, 3, 4, 30), false).chars(), "01:02:03:04");
}

TEST(ZtTimecodeText, ParseAccepts)
{
    struct Row
    {
        const char* text;
        const char* parts;
        float fraction;
        bool dropFrame;
    };
    const std::vector<Row> rows = {
        {"01:02:03:04", "1:2:3:4/0", -1.0f, false},
        {"01:02:03;04/30", "1:2:3:4/30", -1.0f, true},
        {"01:02:03:04.5", "1:2:3:4/0", 0.5f, false},
        {"01:02:03:04.", "1:2:3:4/0", 0.0f, false},
        {"00:00:00;00.2500/30", "0:0:0:0/30", 0.25f, true},
        {"23:59:59:156", "23:59:59:156/0", -1.0f, false},
        {"00:00:00:29/30", "0:0:0:29/30", -1.0f, false},
        {"1:2:3:4/157", "1:2:3:4/157", -1.0f, false},
        {"+1:2:3:4", "1:2:3:4/0", -1.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The outputs start with values that differ from the expected ones, the flag even with the
        // opposite, so an output that is not written fails. A missing rate must be set to 0 and a
        // missing fraction to -1; "04." has a fraction, and it is 0.
        ZtTimecode tc(9, 9, 9, 9, 9);
        float fraction = 7.0f;
        bool dropFrame = !row.dropFrame;
        EXPECT_TRUE(ZtParseTimecode(row.text, tc, fraction, dropFrame, true));
        EXPECT_EQ(fields(tc), row.parts);
        EXPECT_EQ(fraction, row.fraction);
        EXPECT_EQ(dropFrame, row.dropFrame);

        int packed = -1;
        EXPECT_TRUE(ZtParseTimecode(row.text, packed, true));
        // The packed form must agree with the struct form, including the rate of 0 where the text
        // has none.
        EXPECT_EQ(packed, ZtPackTimecode(tc.hour, tc.minute, tc.second, tc.frame, tc.rate));
    }
    // Reporting was switched on for the calls above, so an empty chain shows that success records
    // nothing.
    EXPECT_EQ(takeMessage(), "");
}

TEST(ZtTimecodeText, ParseFaults)
{
    struct Row
    {
        const char* text;
        const char* message;
        const char* kept;   // the parts after the fault, starting from -7 everywhere
    };
    // The last column shows the order of work. The rate is examined first, since the frame limit
    // depends on it, so a bad rate leaves each part at -7. Then hour to frame are stored one by
    // one, the offending number included, as in 24:-7:-7:-7. The rate itself is stored only on
    // success: 00:00:00:30/30 still ends in -7. The two huge numbers are 2^32 + 30 and 2^32, which
    // would wrap to the valid values 30 and 0.
    const std::vector<Row> rows = {
        {"01:02;03:04", "Expecting separator character ';' after minute.", "1:2:-7:-7/-7"},
        {"01-02:03:04", "Expecting separator character '-' after hour.", "1:-7:-7:-7/-7"},
        {"01:02:03:04;", "Unexpected extra characters \";\" in timecode.", "1:2:3:4/-7"},
        {"1:2:3:157", "Invalid value (157) for frame.  Valid range of value is 0-156.", "1:2:3:157/-7"},
        {"00:00:00:30/30", "Invalid value (30) for frame.  Valid range of value is 0-29.", "0:0:0:30/-7"},
        {"24:00:00:00", "Invalid value (24) for hour.  Valid range of value is 0-23.", "24:-7:-7:-7/-7"},
        {"00:60:00:00", "Invalid value (60) for minute.  Valid range of value is 0-59.", "0:60:-7:-7/-7"},
        {"-1:00:00:00", "Invalid value (-1) for hour.  Valid range of value is 0-23.", "-1:-7:-7:-7/-7"},
        {"12:00:00:00/158", "The timecode frame rate cannot be greater than 157.", "-7:-7:-7:-7/-7"},
        {"12:00:00:00/0", "Invalid value \"0\" given for timecode frame rate.", "-7:-7:-7:-7/-7"},
        {"12:00:00:00/-30", "Invalid value \"-30\" given for timecode frame rate.", "-7:-7:-7:-7/-7"},
        {"12:00:00:00/30x", "Invalid value \"30x\" given for timecode frame rate.", "-7:-7:-7:-7/-7"},
        {"12:00:00:00/", "No value given for timecode frame rate.", "-7:-7:-7:-7/-7"},
        {"12:00", "No value given for second.", "12:0:-7:-7/-7"},
        {"12:00:00", "No value given for frame.", "12:0:0:-7/-7"},
        {"12:00:00:", "No value given for frame.", "12:0:0:-7/-7"},
        {"", "No value given for hour.", "-7:-7:-7:-7/-7"},
        {"12::00:00", "No value given for minute.", "12:-7:-7:-7/-7"},
        {"12:xx:00:00", "Invalid value (xx) for minute.", "12:-7:-7:-7/-7"},
        {"12:00:00:xx:", "Invalid value (xx) for frame.", "12:0:0:-7/-7"},
        {" 12:00:00:00", "Invalid character ' ' in timecode.", "-7:-7:-7:-7/-7"},
        {"12:\t00:00:00", "Invalid character ' ' in timecode.", "12:-7:-7:-7/-7"},
        {"12:00:00:00x", "Unexpected extra characters \"x\" in timecode.", "12:0:0:0/-7"},
        {"12:00:00:00.5x", "Invalid value \".5x\" for timecode fraction.", "12:0:0:0/-7"},
        {"12:00:00:00.inf", "Invalid value \".inf\" for timecode fraction.", "12:0:0:0/-7"},
        // Numbers beyond the int range must not wrap into valid values.
        {"12:00:00:00/4294967326", "The timecode frame rate cannot be greater than 157.",
         "-7:-7:-7:-7/-7"},
        {"12:4294967296:00:00",
         "Invalid value (2147483647) for minute.  Valid range of value is 0-59.",
         "12:2147483647:-7:-7/-7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ZtTimecode tc(-7, -7, -7, -7, -7);
        float fraction = 7.0f;
        bool dropFrame = true;
        EXPECT_FALSE(ZtParseTimecode(row.text, tc, fraction, dropFrame, true));
        int count = 0;
        EXPECT_EQ(takeMessage(&count), row.message);
        // One fault gives one message; a second would mean that parsing went on after the first.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(fields(tc), row.kept);

        // Without report nothing is recorded; the packed forms keep their output.
        int packed = 12345;
        EXPECT_FALSE(ZtParseTimecode(row.text, packed, fraction, dropFrame, false));
        EXPECT_FALSE(ZtParseTimecode(row.text, packed, false));
        EXPECT_EQ(packed, 12345);
        // This relies on takeMessage having emptied the chain after the reporting call above.
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    }
}

TEST(ZtTimecodeText, FormatThenParseRoundTrips)
{
    struct Row
    {
        int fps;
        bool dropFrame;
    };
    const std::vector<Row> rows = {{25, false}, {30, false}, {30, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.fps) + (row.dropFrame ? " drop" : ""));
        // Twelve minutes, across the ten-minute mark.
        const int frames = (row.dropFrame ? 1798 : row.fps * 60) * 12;
        for (int n = 0; n < frames; ++n) {
            ZtTimecode tc = fromCount(n, row.fps, row.dropFrame);
            std::string written = text(tc, row.dropFrame, true, -1.0f);
            ZtTimecode back;
            float fraction;
            bool dropFrame;
            if (!ZtParseTimecode(written.c_str(), back, fraction, dropFrame, true) ||
                fields(back) != fields(tc) || dropFrame != row.dropFrame || fraction != -1.0f ||
                back.toFrameCount(row.fps, row.dropFrame) != n) {
                ADD_FAILURE() << n << ": " << written << " reads back as " << fields(back);
                // Leaves only the inner loop, so the other rates are still tested after a failure.
                break;
            }
        }
    }
    EXPECT_EQ(takeMessage(), "");
}

// ----------------------------------------------------------------------------------------
// Clock and start fitting

TEST(ZtTimecodeClock, TimecodeAt)
{
    const int start = ZtPackTimecode(1, 0, 0, 0, 30);
    struct Row
    {
        float timecodeRate, animationRate;
        float startFraction;
        int frame;
        int expected;
        float fraction;
    };
    const float ntsc = ZtFrameRateValue(ZtFrameRate29_97);
    // A frame's position is the start plus (frame - 1) * timecode rate / animation rate, as the
    // clocks here start at frame 1. At 30 and 120, frame 2 is 0.25 frames in and frame 5 is
    // exactly one. Frame 0 is at -0.25, shown as the previous timecode frame plus 0.75. With start
    // fraction 0.5, frame 3 reaches 0.5 + 0.5 and moves on to the next timecode frame.
    const std::vector<Row> rows = {
        {30.0f, 120.0f, 0.0f, 2, start, 0.25f},
        {30.0f, 120.0f, 0.0f, 5, ZtPackTimecode(1, 0, 0, 1, 30), 0.0f},
        {30.0f, 120.0f, 0.0f, 1, start, 0.0f},
        // Frames before the start frame count back with a fraction in 0..1.
        {30.0f, 120.0f, 0.0f, 0, ZtPackTimecode(0, 59, 59, 29, 30), 0.75f},
        // The start fraction shifts every frame.
        {30.0f, 120.0f, 0.5f, 0, start, 0.25f},
        {30.0f, 120.0f, 0.5f, 3, ZtPackTimecode(1, 0, 0, 1, 30), 0.0f},
        {30.0f, 30.0f, 0.0f, 31, ZtPackTimecode(1, 0, 1, 0, 30), 0.0f},
        // 29.97 on both sides steps one timecode frame per animation frame.
        {ntsc, ntsc, 0.0f, 1801, ZtPackTimecode(1, 1, 0, 0, 30), 0.0f},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        ZtTimecodeClock clock(row.timecodeRate, row.animationRate,
                              ZtFractionalTimecode(start, row.startFraction), 1);
        ZtFractionalTimecode at = clock.timecodeAt(row.frame);
        ZtStr a, b;
        // The true passed to the formatter asks for the rate, so a mismatch in rate alone can be
        // seen in the message.
        EXPECT_EQ(at.timecode, row.expected)
            << i << ": " << ZtTimecodeToString(a, at.timecode, true).chars() << " instead of "
            << ZtTimecodeToString(b, row.expected, true).chars();
        EXPECT_FLOAT_EQ(at.fraction, row.fraction) << i;
    }
}

TEST(ZtTimecodeClock, TimecodeOfFrame)
{
    struct Row
    {
        const char* start;
        bool dropFrame;
        int startFrame, frame;
        float timecodeRate, animationRate;
        const char* expected;
        float fraction;
    };
    // The start text has no rate; the result gets it from the timecode rate, with 29.97 stored as
    // 30. In the third row, frame 9 is one frame before the start at half a timecode frame each,
    // hence 00:59:59:29 and 0.5. The drop-frame row steps over the skipped labels, from
    // 00:00:59;29 to 00:01:00;02.
    const std::vector<Row> rows = {
        {"01:00:00:00", false, 1, 2, 30.0f, 120.0f, "01:00:00:00/30", 0.25f},
        {"01:00:00:00", false, 1, 5, 30.0f, 120.0f, "01:00:00:01/30", 0.0f},
        {"01:00:00:00", false, 10, 9, 30.0f, 60.0f, "00:59:59:29/30", 0.5f},
        {"00:00:59;29", true, 0, 1, 29.97f, 29.97f, "00:01:00;02/30", 0.0f},
        {"00:00:00:00", false, 0, -1, 25.0f, 25.0f, "23:59:59:24/25", 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        int packed = -1;
        float fraction = -1.0f;
        // ASSERT ends the test here, as the outputs checked below mean nothing after a failure.
        ASSERT_TRUE(ZtTimecodeOfFrame(packed, row.start, row.dropFrame, row.startFrame, row.frame,
                                      &fraction, row.timecodeRate, row.animationRate));
        ZtStr out;
        EXPECT_STREQ(ZtTimecodeToString(out, packed, row.dropFrame, true, -1.0f).chars(), row.expected);
        EXPECT_FLOAT_EQ(fraction, row.fraction);
        EXPECT_TRUE(ZtTimecodeOfFrame(packed, row.start, row.dropFrame, row.startFrame, row.frame,
                                      nullptr, row.timecodeRate, row.animationRate));
    }
    EXPECT_EQ(takeMessage(), "");
}

TEST(ZtTimecodeClock, TimecodeOfFrameReportsABadStart)
{
    int packed = 4242;
    float fraction = 0.5f;
    EXPECT_FALSE(ZtTimecodeOfFrame(packed, "01:xx:00:00", false, 1, 2, &fraction, 30.0f, 30.0f));
    EXPECT_EQ(takeMessage(), "Invalid value (xx) for minute.");
    // Both outputs keep their old values, so a caller can preset a fallback.
    EXPECT_EQ(packed, 4242);
    EXPECT_EQ(fraction, 0.5f);
}

ZtArray<ZtTimecodeFrame> pairsOf(const std::vector<ZtTimecodeFrame>& list)
{
    ZtDArray<ZtTimecodeFrame> pairs;
    for (const ZtTimecodeFrame& p : list)
        pairs.append(p);
    return pairs;
}

TEST(ZtTimecodeFit, NoPairs)
{
    ZtArray<ZtTimecodeFrame> none;
    EXPECT_EQ(ZtTimecodeStartCandidates(none, 30.0f, 30.0f).count(), 0);
    ZtFractionalTimecode fit = ZtFitTimecodeStart(none, 30.0f, 30.0f);
    // Timecode 0 is midnight without a rate, so a caller cannot tell an empty list from a real fit
    // by the return value alone.
    EXPECT_EQ(fit.timecode, 0);
    EXPECT_EQ(fit.fraction, 0.0f);
}

TEST(ZtTimecodeFit, CandidatesAreDistinctRisingAndRoundedUp)
{
    // Pairs given without rate; candidates carry the timecode rate.
    ZtArray<ZtTimecodeFrame> pairs = pairsOf({
        {ZtPackTimecode(1, 0, 0, 0, 0), 3},
        {ZtPackTimecode(1, 0, 0, 0, 0), 2},
        {ZtPackTimecode(1, 0, 0, 1, 0), 5},   // says the same as the second
    });
    // Three animation frames per timecode frame: thirds of a frame, rounded up.
    ZtDArray<ZtFractionalTimecode> c = ZtTimecodeStartCandidates(pairs, 30.0f, 90.0f);
    ASSERT_EQ(c.count(), 2);
    EXPECT_EQ(c[0].timecode, ZtPackTimecode(0, 59, 59, 29, 30));
    EXPECT_FLOAT_EQ(c[0].fraction, 0.34f);
    EXPECT_EQ(c[1].timecode, ZtPackTimecode(0, 59, 59, 29, 30));
    EXPECT_FLOAT_EQ(c[1].fraction, 0.67f);
}

TEST(ZtTimecodeFit, FewestMismatchesThenLargest)
{
    // Equal rates, two pairs one frame apart in disagreement: one mismatch each.
    ZtArray<ZtTimecodeFrame> split = pairsOf({
        {ZtPackTimecode(1, 0, 0, 2, 30), 2},
        {ZtPackTimecode(1, 0, 0, 0, 30), 1},
    });
    ZtFractionalTimecode fit = ZtFitTimecodeStart(split, 30.0f, 30.0f);
    // Traced back to frame 1, the pairs ask for starts at frame 1 and frame 0. Each start fits its
    // own pair and misses the other, so the tie goes to the later one.
    EXPECT_EQ(fit.timecode, ZtPackTimecode(1, 0, 0, 1, 30));
    EXPECT_EQ(fit.fraction, 0.0f);

    // Three pairs agree, one is off: the majority wins even though it is smaller.
    ZtArray<ZtTimecodeFrame> majority = pairsOf({
        {ZtPackTimecode(1, 0, 0, 0, 30), 1},
        {ZtPackTimecode(1, 0, 0, 1, 30), 2},
        {ZtPackTimecode(1, 0, 0, 9, 30), 3},
        {ZtPackTimecode(1, 0, 0, 3, 30), 4},
    });
    fit = ZtFitTimecodeStart(majority, 30.0f, 30.0f);
    // The pairs ask for starts 0, 0, 7 and 0. Start 7 would miss three pairs and start 0 misses
    // only the third, where the clock shows frame 2 instead of 9.
    EXPECT_EQ(fit.timecode, ZtPackTimecode(1, 0, 0, 0, 30));
    ZtTimecodeClock clock(30.0f, 30.0f, fit, 1);
    EXPECT_EQ(ZtCountTimecodeMismatches(majority, clock), 1);
}

TEST(ZtFractionalTimecode, Order)
{
    const ZtFractionalTimecode a(10, 0.5f), b(10, 0.75f), c(11, 0.0f);
    EXPECT_TRUE(a < b);
    // The timecode is compared first and the fraction only breaks ties, so 10 with 0.75 comes
    // before 11 with 0.
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(c > a);
    EXPECT_TRUE(a == ZtFractionalTimecode(10, 0.5f));
    EXPECT_TRUE(a != b);
    EXPECT_EQ(sizeof(ZtFractionalTimecode), 8u);
}

}  // namespace
