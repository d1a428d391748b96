/*
 * Checks a frame's id, values, tags and timecodes, and the text lines in which single values are
 * stored. The "master" timecode lives in fields of the frame with a flag telling whether it is
 * present; timecodes of other names are stored as tags with the prefix "$$tc_". Copying,
 * assignment, equality and clearing therefore have to treat the fields, the flag and the tag list
 * consistently. Value lines are written to a caller's status chain but read with messages going to
 * the global status. The fixture clears that global status around each test.
 */
#include "ZaFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"

namespace {

using Messages = std::vector<std::string>;

// Fills the frame through the constructor that takes an array of floats, so that constructor is
// exercised by nearly all tests below.
ZaFrame frameOf(int id, std::initializer_list<float> values)
{
    ZtDArray<float> array;
    for (float v : values)
        array.append(v);
    return ZaFrame(id, array);
}

const int kTc = ZtPackTimecode(1, 2, 3, 4, 30);
// One frame later than kTc, so the two packed values differ as little as two whole timecodes can.
const int kOtherTc = ZtPackTimecode(1, 2, 3, 5, 30);

class ZaFrameTest : public ::testing::Test
{
protected:
    // Clearing on both sides keeps messages from leaking in from earlier tests or out to later
    // ones.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// ---------------------------------------------------------------- construction and copies

TEST_F(ZaFrameTest, DefaultAndSizedFrames)
{
    ZaFrame frame;
    EXPECT_EQ(0, frame.count());
    EXPECT_EQ(0, frame.id);
    EXPECT_EQ(nullptr, frame.tags);
    EXPECT_TRUE(frame.noMasterTimecode);
    EXPECT_EQ(0.0f, frame.masterFraction);
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_FALSE(frame.hasTimecode(ZtStr("master")));

    ZaFrame sized(7, 3);
    EXPECT_EQ(7, sized.id);
    EXPECT_EQ(std::vector<float>({0, 0, 0}), valuesOf(sized));
    EXPECT_FALSE(sized.isEmpty());

    ZtDArray<ZaVar> vars;
    vars.append(ZaVar(1.5f));
    // A record supplies its value, 2.5; the 9 in front of it does not show up among the frame's
    // values.
    vars.append(ZaVar(ZaVarRecord{9, 2.5f}));
    EXPECT_EQ(std::vector<float>({1.5f, 2.5f}), valuesOf(ZaFrame(2, vars)));
}

TEST_F(ZaFrameTest, CopyTakesEverythingAndAZeroTimecodeWhenTheSourceHasNone)
{
    ZaFrame source = frameOf(4, {1, 2});
    ZaSetTag(source.tags, ZtStr("take"), ZtStr("3"));
    // A fraction of -1 means that none is given, so the tag text ends after the frame number.
    source.setTimecode(ZtStr("audio"), kTc, -1.0f);
    source.masterTimecode = kTc;   // stale: the source has no master timecode
    source.masterFraction = 0.5f;

    ZaFrame copy(source);
    EXPECT_EQ(4, copy.id);
    EXPECT_EQ(std::vector<float>({1, 2}), valuesOf(copy));
    EXPECT_EQ("take=3|$$tc_audio=01:02:03:04", pairsOf(copy.tags));
    // The copy has a tag list of its own, so changing the tags of one frame leaves the other's
    // alone.
    EXPECT_NE(source.tags, copy.tags);
    EXPECT_TRUE(copy.noMasterTimecode);
    // The stale packed value is replaced by 0, whereas the fraction is copied even though no
    // timecode is present.
    EXPECT_EQ(0, copy.masterTimecode);
    EXPECT_EQ(0.5f, copy.masterFraction);

    source.setTimecode(ZtStr("master"), kTc, 0.25f);
    ZaFrame timed(source);
    EXPECT_FALSE(timed.noMasterTimecode);
    EXPECT_EQ(kTc, timed.masterTimecode);
    EXPECT_EQ(0.25f, timed.masterFraction);
}

// Assignment differs from copying in one point: when the source has no timecode, the target's old
// packed value stays in place behind the flag instead of becoming 0.
TEST_F(ZaFrameTest, AssignmentKeepsItsOwnPackedValueWhenTheSourceHasNoTimecode)
{
    ZaFrame target = frameOf(1, {9, 9, 9});
    target.setTimecode(ZtStr("master"), kTc, 0.75f);
    ZaSetTag(target.tags, ZtStr("old"), ZtStr("x"));

    ZaFrame source = frameOf(2, {1});
    source.masterFraction = 0.5f;
    target = source;
    EXPECT_EQ(2, target.id);
    EXPECT_EQ(std::vector<float>({1}), valuesOf(target));
    // The target's tags are replaced, not merged: the source has none, so "old" disappears.
    EXPECT_EQ(nullptr, target.tags);
    EXPECT_TRUE(target.noMasterTimecode);
    EXPECT_EQ(kTc, target.masterTimecode);
    EXPECT_EQ(0.5f, target.masterFraction);

    source.setTimecode(ZtStr("master"), kOtherTc, 0.25f);
    ZaSetTag(source.tags, ZtStr("new"), ZtStr("y"));
    target = source;
    EXPECT_FALSE(target.noMasterTimecode);
    EXPECT_EQ(kOtherTc, target.masterTimecode);
    EXPECT_EQ("new=y", pairsOf(target.tags));

    // Self-assignment must not drop the tags before they have been copied from the same list.
    ZaFrame& self = target;
    target = self;
    EXPECT_EQ("new=y", pairsOf(target.tags));
    EXPECT_EQ(kOtherTc, target.masterTimecode);
}

TEST_F(ZaFrameTest, Equality)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        void (*change)(ZaFrame&);
        bool equal;
    };
    // A timecode that was set and then removed leaves its packed value behind, and equality must
    // look past it. Values are compared as numbers, not as bytes, so -0 equals 0.
    const Case cases[] = {
        {"unchanged", [](ZaFrame&) {}, true},
        {"other id", [](ZaFrame& f) { f.id = 2; }, false},
        {"a tag", [](ZaFrame& f) { ZaSetTag(f.tags, ZtStr("a"), ZtStr("1")); }, false},
        {"master timecode", [](ZaFrame& f) { f.setTimecode(ZtStr("master"), kTc, 0.0f); }, false},
        {"timecode set and removed",
         [](ZaFrame& f) {
             f.setTimecode(ZtStr("master"), kOtherTc, 0.25f);
             f.removeTimecode(ZtStr("master"));
         },
         true},
        {"one more value", [](ZaFrame& f) { f.setNumSysVars(3); }, false},
        {"other value", [](ZaFrame& f) { f[1] = 2.5f; }, false},
        {"negative zero", [](ZaFrame& f) { f[0] = -0.0f; }, true},
    };
    for (const Case& c : cases) {
        ZaFrame base = frameOf(1, {0, 2});
        ZaFrame changed = frameOf(1, {0, 2});
        c.change(changed);
        EXPECT_EQ(c.equal, base == changed) << c.what;
        // Checked in both directions, so that a frame with more values, tags or a timecode is told
        // apart whichever side it is on.
        EXPECT_EQ(c.equal, changed == base) << c.what;
    }

    ZaFrame a = frameOf(1, {nan});
    ZaFrame b = frameOf(1, {nan});
    // The two frames hold the same bits, but NaN compares unequal to itself, so they are not
    // equal.
    EXPECT_FALSE(a == b);
}

TEST_F(ZaFrameTest, EqualityIgnoresFractionsButNotPackedValues)
{
    ZaFrame a = frameOf(1, {1});
    ZaFrame b = frameOf(1, {1});
    a.setTimecode(ZtStr("master"), kTc, 0.25f);
    b.setTimecode(ZtStr("master"), kTc, 0.75f);
    EXPECT_TRUE(a == b);
    b.setTimecode(ZtStr("master"), kOtherTc, 0.25f);
    EXPECT_FALSE(a == b);
}

// ---------------------------------------------------------------- values

TEST_F(ZaFrameTest, ValueCountAndSelection)
{
    ZaFrame frame = frameOf(1, {1, 2, 3, 4, 5});
    frame.setNumSysVars(3);
    EXPECT_EQ(std::vector<float>({1, 2, 3}), valuesOf(frame));
    // Growing appends zeros. The 4 and 5 cut off by the shrink above do not come back.
    frame.setNumSysVars(5);
    EXPECT_EQ(std::vector<float>({1, 2, 3, 0, 0}), valuesOf(frame));

    ZtDArray<int> ids;
    for (int id : {3, 1, 3})
        ids.append(id);
    // Ids count from 1 and may repeat: {3, 1, 3} on 1 2 3 0 0 gives 3 1 3. The result has as many
    // values as there are ids.
    frame.selectValues(ids);
    EXPECT_EQ(std::vector<float>({3, 1, 3}), valuesOf(frame));

    frame.fill(7);
    EXPECT_EQ(std::vector<float>({7, 7, 7}), valuesOf(frame));

    ZaVarRecord r0{11, 0.5f};
    ZaVarRecord r1{12, 1.5f};
    ZtDArray<const ZaVarRecord*> records;
    records.append(&r0);
    records.append(&r1);
    // Two records meet three values, so the third keeps its 7; the count follows the frame, not
    // the records.
    frame.setValuesFromRecords(records);
    EXPECT_EQ(std::vector<float>({0.5f, 1.5f, 7}), valuesOf(frame));

    frame.setTimecode(ZtStr("master"), kTc, 0.0f);
    ZaSetTag(frame.tags, ZtStr("a"), ZtStr("1"));
    // Clearing removes the values and the master timecode but keeps the id and the tags. The frame
    // still counts as empty afterwards, so tags play no part in isEmpty.
    frame.clear();
    EXPECT_EQ(0, frame.count());
    EXPECT_TRUE(frame.noMasterTimecode);
    EXPECT_EQ(1, frame.id);
    EXPECT_EQ("a=1", pairsOf(frame.tags));
    EXPECT_TRUE(frame.isEmpty());
}

TEST_F(ZaFrameTest, SelectingAMissingSystemVariableAborts)
{
    ZaFrame frame = frameOf(1, {1, 2});
    ZtDArray<int> ids;
    // With two values, 3 is the first id out of range.
    ids.append(3);
    // The statement runs in a child process, so the abort ends that process and not the test
    // program.
    EXPECT_DEATH(frame.selectValues(ids), "not among the frame's 2 values");
}

// ---------------------------------------------------------------- timecodes

TEST_F(ZaFrameTest, MasterTimecode)
{
    ZaFrame frame;
    frame.setTimecode(ZtStr("master"), kTc, 0.25f);
    EXPECT_TRUE(frame.hasTimecode(ZtStr("master")));
    // A master timecode alone, without any values, makes a frame non-empty.
    EXPECT_FALSE(frame.isEmpty());
    EXPECT_EQ(kTc, frame.getTimecode(ZtStr("master")));
    EXPECT_EQ(0.25f, frame.getTimecodeFraction(ZtStr("master")));
    EXPECT_EQ(nullptr, frame.tags);

    frame.removeTimecode(ZtStr("master"));
    EXPECT_FALSE(frame.hasTimecode(ZtStr("master")));
    EXPECT_EQ(kTc, frame.masterTimecode);   // only the flag changes
    EXPECT_EQ(0.0f, frame.getTimecodeFraction(ZtStr("master")));
    // The odd starting values show that a failed query leaves both output arguments untouched.
    int packed = -5;
    float fraction = -5.0f;
    EXPECT_FALSE(frame.getTimecode(ZtStr("master"), packed, fraction));
    EXPECT_EQ(-5, packed);
    EXPECT_EQ(-5.0f, fraction);
    EXPECT_FALSE(frame.hasTimecode(ZtStr("Master")));   // another stream
}

TEST_F(ZaFrameTest, NamedTimecodesLiveInTags)
{
    ZaFrame frame;
    frame.setTimecode(ZtStr("audio"), kTc, -1.0f);
    EXPECT_EQ("$$tc_audio=01:02:03:04", pairsOf(frame.tags));
    EXPECT_TRUE(frame.hasTimecode(ZtStr("audio")));
    EXPECT_FALSE(frame.hasTimecode(ZtStr("master")));
    int packed = 0;
    float fraction = 0.0f;
    EXPECT_TRUE(frame.getTimecode(ZtStr("audio"), packed, fraction));
    // The tag stores hours, minutes, seconds and frames as text, so the 30 of kTc comes back as 0.
    EXPECT_EQ(ZtPackTimecode(1, 2, 3, 4, 0), packed);   // the rate is not kept
    EXPECT_EQ(-1.0f, fraction);
    EXPECT_EQ(ZtPackTimecode(1, 2, 3, 4, 0), frame.getTimecode(ZtStr("audio")));

    frame.setTimecode(ZtStr("video"), kTc, 0.25f);
    // A given fraction is appended with four digits, so 0.25 becomes ".2500".
    EXPECT_EQ("$$tc_audio=01:02:03:04|$$tc_video=01:02:03:04.2500", pairsOf(frame.tags));
    EXPECT_EQ(0.25f, frame.getTimecodeFraction(ZtStr("video")));

    frame.removeTimecode(ZtStr("video"));
    frame.removeTimecode(ZtStr("audio"));
    // Removing the last tag leaves a null list, the same state as in a new frame.
    EXPECT_EQ(nullptr, frame.tags);
    EXPECT_FALSE(frame.hasTimecode(ZtStr("audio")));
}

TEST_F(ZaFrameTest, AMissingNamedTimecodeGivesZeroAndChangesNothing)
{
    ZaFrame frame;
    EXPECT_EQ(0, frame.getTimecode(ZtStr("audio")));
    EXPECT_EQ(nullptr, frame.tags);
    // The name has the timecode prefix, but the text cannot be parsed. Such a tag reads as no
    // timecode, stays in place and causes no message.
    ZaSetTag(frame.tags, ZtStr("$$tc_bad"), ZtStr("not a timecode"));
    EXPECT_EQ(0, frame.getTimecode(ZtStr("bad")));
    EXPECT_FALSE(frame.hasTimecode(ZtStr("bad")));
    EXPECT_EQ(0.0f, frame.getTimecodeFraction(ZtStr("bad")));
    EXPECT_EQ("$$tc_bad=not a timecode", pairsOf(frame.tags));
    frame.removeTimecode(ZtStr("audio"));
    EXPECT_EQ("$$tc_bad=not a timecode", pairsOf(frame.tags));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST_F(ZaFrameTest, TimecodeNames)
{
    ZaFrame frame;
    std::set<ZtStr> names;
    frame.addTimecodeNames(names);
    // The master name is added even when the frame has no master timecode.
    EXPECT_EQ(std::set<ZtStr>({ZtStr("master")}), names);

    ZaSetTag(frame.tags, ZtStr("$$tc_x"), ZtStr("garbage"));
    ZaSetTag(frame.tags, ZtStr("tc_y"), ZtStr("00:00:00:01"));
    frame.setTimecode(ZtStr("audio"), kTc, -1.0f);
    // Names come from the tag prefix without a look at the text, so "x" is listed despite its
    // garbage value. "tc_y" lacks the "$$" and is left out although its text is a proper timecode.
    frame.addTimecodeNames(names);
    EXPECT_EQ(std::set<ZtStr>({ZtStr("master"), ZtStr("x"), ZtStr("audio")}), names);
}

TEST_F(ZaFrameTest, InterpolatedMasterTimecode)
{
    ZaFrame a;
    ZaFrame b;
    a.setTimecode(ZtStr("master"), ZtPackTimecode(0, 0, 0, 10, 30), 0.0f);
    b.setTimecode(ZtStr("master"), ZtPackTimecode(0, 0, 0, 11, 30), 0.0f);
    int packed = 0;
    float fraction = 0.0f;
    ZaInterpolateMasterTimecode(packed, fraction, a, b, 0.5f);
    int expected = 0;
    float expectedFraction = 0.0f;
    // The expected position comes from the underlying function, so this test checks which
    // arguments are passed on, not the arithmetic of the interpolation.
    ZtInterpolateFramePosition(expected, expectedFraction, a.masterTimecode, b.masterTimecode, 0.0f,
                               0.0f, 0.5f);
    EXPECT_EQ(expected, packed);
    EXPECT_EQ(expectedFraction, fraction);
}

// ---------------------------------------------------------------- tag merge

TEST_F(ZaFrameTest, MergeTagsRenamesTakenNames)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> mine;
        std::vector<std::pair<const char*, const char*>> theirs;
        std::set<ZtStr> exclude;
        bool useExclude;
        const char* result;
    };
    // A taken name gets the first free number from 2 up. In the first case the incoming "a"
    // becomes "a2"; the incoming "a2" then finds that name taken and becomes "a22". In "counting
    // on", a2 and a3 are in use, so the result is a4.
    const Case cases[] = {
        {"a and a2 into a", {{"a", "own"}}, {{"a", "x"}, {"a2", "y"}}, {}, false, "a=own|a2=x|a22=y"},
        {"into no tags", {}, {{"a", "x"}}, {}, false, "a=x"},
        {"from no tags", {{"a", "own"}}, {}, {}, false, "a=own"},
        {"counting on", {{"a", "1"}, {"a2", "2"}, {"a3", "3"}}, {{"a", "x"}}, {}, false,
         "a=1|a2=2|a3=3|a4=x"},
        {"excluded", {{"a", "own"}}, {{"a", "x"}, {"b", "y"}}, {ZtStr("a")}, true, "a=own|b=y"},
    };
    for (const Case& c : cases) {
        ZaFrame mine;
        ZaFrame theirs;
        for (const auto& p : c.mine)
            ZaSetTag(mine.tags, ZtStr(p.first), ZtStr(p.second));
        for (const auto& p : c.theirs)
            ZaSetTag(theirs.tags, ZtStr(p.first), ZtStr(p.second));
        // A null pointer means that nothing is excluded.
        mine.mergeTags(theirs, c.useExclude ? &c.exclude : nullptr);
        EXPECT_EQ(c.result, pairsOf(mine.tags)) << c.what;
    }
}

TEST_F(ZaFrameTest, MergingAFramesTagsIntoItselfEnds)
{
    ZaFrame frame;
    ZaSetTag(frame.tags, ZtStr("a"), ZtStr("1"));
    ZaSetTag(frame.tags, ZtStr("b"), ZtStr("2"));
    // Source and target are the same list, which grows while it is read. The merge must stop at
    // the tags present at the start, or the new a2 and b2 would be merged again without end.
    frame.mergeTags(frame, nullptr);
    EXPECT_EQ("a=1|b=2|a2=1|b2=2", pairsOf(frame.tags));
}

// ---------------------------------------------------------------- value lines

// A stream buffer that takes a fixed number of characters and then fails.
class LimitedBuf : public std::streambuf
{
public:
    explicit LimitedBuf(size_t room) : room_(room) {}
    std::string text;

protected:
    // The buffer sets up no put area, so the characters written all arrive here one by one and the
    // limit is exact. Returning eof is what makes the stream fail.
    int_type overflow(int_type c) override
    {
        // An eof argument carries no character to store; not_eof reports success without using up
        // room.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (text.size() >= room_)
            return traits_type::eof();
        text.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    size_t room_;
};

TEST_F(ZaFrameTest, ValueLineText)
{
    ZtStatusChain status;
    std::ostringstream plain;
    plain.precision(3);
    // The writer must not let the caller's fixed format with 3 digits through: 0.5 stays "0.5",
    // not "0.500". It writes 8 digits and then restores both settings.
    plain.setf(std::ios::fixed);
    ZaVar(0.5f).write(plain, 1, status);
    ZaVar(1.0f / 3.0f).write(plain, 12, status);
    ZaVar(-1234567.9f).write(plain, 1234, status);
    // A line is four blanks, the value in 9 columns, a blank and the id in 3 columns. Longer text
    // widens its column instead of being cut: 0.33333334 takes 10 and 1234 takes 4.
    EXPECT_EQ("          0.5   1\n"
              "    0.33333334  12\n"
              "    -1234567.9 1234\n",
              plain.str());
    EXPECT_EQ(3, plain.precision());
    EXPECT_TRUE(plain.flags() & std::ios::fixed);

    std::ostringstream left;
    left.setf(std::ios::left, std::ios::adjustfield);
    ZaVar(0.5f).write(left, 1, status);
    // Alignment is taken from the stream, so value and id are padded on the right here.
    EXPECT_EQ("    0.5       1  \n", left.str());
    EXPECT_TRUE(left.flags() & std::ios::left);

    std::ostringstream scientific;
    scientific.setf(std::ios::scientific, std::ios::floatfield);
    ZaVar(0.5f).write(scientific, 1, status);
    EXPECT_EQ("    5.00000000e-01   1\n", scientific.str());
    EXPECT_FALSE(status.hasMessages());
}

TEST_F(ZaFrameTest, ValueLineWriteFailures)
{
    struct Case { size_t room; const char* written; Messages messages; };
    // A full line has 4 + 9 + 1 + 3 = 17 characters before its line break. Room for 2 fails within
    // the value, and room for 13 holds the value but not the id.
    const Case cases[] = {
        {2, "  ", {"E: Unable to write system variable value."}},
        {13, "          0.5", {"E: Unable to write system variable id."}},
        {17, "          0.5   1", {}},   // the line break alone does not fit: not reported
    };
    for (const Case& c : cases) {
        LimitedBuf buf(c.room);
        std::ostream out(&buf);
        ZtStatusChain status;
        ZaVar(0.5f).write(out, 1, status);
        EXPECT_EQ(c.written, buf.text) << c.room;
        EXPECT_EQ(c.messages, taggedMessageTexts(status)) << c.room;
        // Write errors go to the chain passed in, never to the global status.
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    }
}

TEST_F(ZaFrameTest, ValueLineReading)
{
    struct Case
    {
        const char* text;
        int id;
        float value;          // after the read; the value starts as 9
        Messages messages;
    };
    // In the second case the value is stored even though the id 4 does not match the expected 3.
    // When the id is missing or unreadable, the variable keeps its 9 although the value could be
    // read. An overflowing number gives infinity without a message.
    const Case cases[] = {
        {"    0.5   1\n", 1, 0.5f, {}},
        {"1.5 4\n", 3, 1.5f, {"E: Invalid id for system variable 3."}},
        {"abc 1\n", 1, 9.0f, {"E: Error reading file"}},
        {"0.5\n", 1, 9.0f, {"E: Error reading file"}},
        {"0.5 x\n", 1, 9.0f, {"E: Error reading file"}},
        {"", 1, 9.0f, {"E: Error reading file"}},
        {"0.5 1", 1, 0.5f, {}},               // the last line of a file without a line break
        {"0.5 1 trailing words\n", 1, 0.5f, {}},
        {"1e40 1\n", 1, INFINITY, {}},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        std::istringstream in(c.text);
        ZaVar var(9.0f);
        var.read(in, c.id);
        EXPECT_EQ(c.value, var.value) << c.text;
        EXPECT_EQ(c.messages, taggedMessageTexts()) << c.text;
    }
}

TEST_F(ZaFrameTest, ValueLinesReadOneAfterAnother)
{
    // The first line has an extra word after its id. Reading must skip to the end of the line, or
    // the second read would start at "first" and fail.
    std::istringstream in("    0.5   1 first\n    2.5   2\n");
    ZaVar a;
    ZaVar b;
    a.read(in, 1);
    b.read(in, 2);
    EXPECT_EQ(0.5f, a.value);
    EXPECT_EQ(2.5f, b.value);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());

    // A value line written by the writer reads back.
    std::ostringstream out;
    ZtStatusChain status;
    // 0.1f is written as "0.1", and the float nearest to that text is 0.1f again, so an exact
    // comparison is right here.
    ZaVar(0.1f).write(out, 5, status);
    std::istringstream back(out.str());
    ZaVar read;
    read.read(back, 5);
    EXPECT_EQ(0.1f, read.value);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

}  // namespace
