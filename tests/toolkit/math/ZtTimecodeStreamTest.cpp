/*
 * Checks the value behaviour of a timecode stream: its start state, its equality, the link between
 * its stored rate fields and the frame rate constants, and copying inside arrays. A shared sample
 * stream serves as the base; tests change one copy and compare it with a fresh one. The frame rate
 * is read back from two fields, the rate and the drop-frame flag, so tests set these either
 * through the setter or by hand.
 */
#include "ZtTimecodeStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

ZtTimecodeStream sample()
{
    ZtTimecodeStream s;
    s.name = "master";
    s.bodies.append(ZtStr("hips"));
    s.bodies.append(ZtStr("head"));
    s.setFrameRate(ZtFrameRate30);
    return s;
}

TEST(ZtTimecodeStream, StartValues)
{
    ZtTimecodeStream s;
    EXPECT_EQ(s.checkWord, 0x82a72fu);
    EXPECT_TRUE(s.name.isNull());
    EXPECT_EQ(s.bodies.count(), 0);
    EXPECT_EQ(s.rate, 0.0f);
    // -1 means not set, which differs from 0, no drop frame. Together with a known rate it still
    // gives no frame rate, as the table in the FrameRate test shows.
    EXPECT_EQ(s.dropFrame, -1);
    EXPECT_EQ(s.auxValue, 0.0f);
    EXPECT_EQ(s.auxFlag, 0);
    EXPECT_EQ(s.auxFlag2, 0);
    EXPECT_EQ(s.frameRate(), ZtFrameRateNone);
}

TEST(ZtTimecodeStream, Equality)
{
    EXPECT_TRUE(sample() == sample());
    EXPECT_FALSE(sample() != sample());

    struct Row
    {
        const char* what;
        std::function<void(ZtTimecodeStream&)> change;
    };
    const std::vector<Row> rows = {
        {"body order", [](ZtTimecodeStream& s) { std::swap(s.bodies[0], s.bodies[1]); }},
        {"one body more", [](ZtTimecodeStream& s) { s.bodies.append(ZtStr("head")); }},
        {"empty name", [](ZtTimecodeStream& s) { s.name = ""; }},
        {"null name", [](ZtTimecodeStream& s) { s.name = ZtStr(); }},
        {"null body", [](ZtTimecodeStream& s) { s.bodies[1] = ZtStr(); }},
        {"rate", [](ZtTimecodeStream& s) { s.rate = 25.0f; }},
        {"rate not a number", [](ZtTimecodeStream& s) { s.rate = NAN; }},
        {"drop frame", [](ZtTimecodeStream& s) { s.dropFrame = 1; }},
        {"value", [](ZtTimecodeStream& s) { s.auxValue = 1.0f; }},
        {"value not a number", [](ZtTimecodeStream& s) { s.auxValue = NAN; }},
        {"flag", [](ZtTimecodeStream& s) { s.auxFlag = 1; }},
        {"second flag", [](ZtTimecodeStream& s) { s.auxFlag2 = 1; }},
    };
    // Each row alters one thing in an otherwise equal stream, so a field forgotten in the
    // comparison fails under its own name. Both operand orders are tried because the comparison
    // must be symmetric.
    for (const Row& row : rows) {
        ZtTimecodeStream changed = sample();
        row.change(changed);
        EXPECT_FALSE(changed == sample()) << row.what;
        EXPECT_FALSE(sample() == changed) << row.what;
        EXPECT_TRUE(changed != sample()) << row.what;
    }

    // Not a number never equals itself; null names equal each other.
    ZtTimecodeStream a, b;
    EXPECT_TRUE(a == b);
    a.rate = NAN;
    EXPECT_FALSE(a == a);
}

TEST(ZtTimecodeStream, FrameRate)
{
    for (int r = 0; r <= 9; ++r) {
        ZtTimecodeStream s;
        s.setFrameRate(static_cast<ZtFrameRate>(r));
        EXPECT_EQ(s.frameRate(), r);
        // The 29.97 forms share one rate value; only this flag tells them apart when the rate is
        // read back.
        EXPECT_EQ(s.dropFrame, r == ZtFrameRate29_97DF ? 1 : 0);
        EXPECT_EQ(s.rate, ZtFrameRateValue(static_cast<ZtFrameRate>(r)));
    }

    struct Row
    {
        float rate;
        int dropFrame;
        ZtFrameRate expected;
    };
    const std::vector<Row> rows = {
        {30.0f, -1, ZtFrameRateNone},          // drop frame not set
        {0.0f, 0, ZtFrameRateNone},            // rate not set
        {29.97f, 0, ZtFrameRate29_97},
        {29.97f, 1, ZtFrameRate29_97DF},
        {30.0f, 1, ZtFrameRateNone},           // 30 has no drop-frame form
        {26.0f, 0, ZtFrameRateNone},           // only exact matches
    };
    for (const Row& row : rows) {
        ZtTimecodeStream s;
        s.rate = row.rate;
        s.dropFrame = row.dropFrame;
        EXPECT_EQ(s.frameRate(), row.expected) << row.rate << ' ' << row.dropFrame;
    }

    ZtTimecodeStream s = sample();
    s.setFrameRate(ZtFrameRateNone);
    EXPECT_EQ(s.rate, 0.0f);
    // Clearing the rate leaves the flag at 0, not at the start value -1, so a cleared stream is
    // not equal to a new one.
    EXPECT_EQ(s.dropFrame, 0);
    EXPECT_EQ(s.frameRate(), ZtFrameRateNone);
}

TEST(ZtTimecodeStream, CopiesInArrays)
{
    // Streams move bitwise when an array grows; copies stay equal and independent.
    ZtDArray<ZtTimecodeStream> streams;
    for (int i = 0; i < 5; ++i) {
        ZtTimecodeStream s = sample();
        s.name.appendFormat("%d", i);
        streams.append(s);
    }
    // The copy is taken before the first stream gets its third body. If the two arrays shared body
    // lists, copy[0] would show 3 bodies as well.
    ZtDArray<ZtTimecodeStream> copy(streams);
    streams[0].bodies.append(ZtStr("chest"));
    EXPECT_STREQ(copy[4].name.chars(), "master4");
    EXPECT_EQ(copy[0].bodies.count(), 2);
    EXPECT_EQ(streams[0].bodies.count(), 3);
    // Starts at 1 because stream 0 was changed on purpose.
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(copy[i] == streams[i]) << i;
    EXPECT_FALSE(copy[0] == streams[0]);
}

}  // namespace
