// Motions in memory: construction and copies, searches, edits, merges, rates and the
// analysed-frame operations.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaMotion.h"
#include "ZtStatus.h"

namespace {

// A motion of one value per frame, the value being the frame's original id.
ZaMotion motionOf(const std::vector<int>& ids)
{
    // Edits may renumber a frame, but its value travels along unchanged, which tells later where
    // each frame came from.
    ZaMotion m;
    for (int id : ids) {
        ZaFrame f(id, 1);
        f[0] = static_cast<float>(id);
        m.appendFrame(f);
    }
    return m;
}

std::vector<int> idsOf(const ZaMotion& m)
{
    std::vector<int> out;
    for (int i = 0; i < m.frameCount(); ++i)
        out.push_back(m.frames[i]->id);
    return out;
}

// The original ids (the values) in array order.
std::vector<int> originsOf(const ZaMotion& m)
{
    std::vector<int> out;
    for (int i = 0; i < m.frameCount(); ++i)
        out.push_back(static_cast<int>((*m.frames[i])[0].value));
    return out;
}

// The list is built in the growable type, since append is needed, and handed out as the array type
// the motion methods take.
ZtArray<int> arrayOf(std::initializer_list<int> ids)
{
    ZtDArray<int> a;
    for (int id : ids)
        a.append(id);
    return a;
}

}  // namespace

TEST(ZaMotionTest, Construction)
{
    // Three variables and four frames. Frame ids start at 1 while array positions start at 0, so
    // frames[3] has id 4, and all values begin at zero.
    ZaMotion sized(3, 4);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), idsOf(sized));
    EXPECT_EQ(3, sized.numSysVars);
    EXPECT_EQ(3, sized.frames[3]->count());
    EXPECT_EQ(0.0f, (*sized.frames[3])[2].value);
    EXPECT_EQ(ZaMotion::TextKind, sized.kind);
    EXPECT_TRUE(sized.checkWord.isValid());

    ZaMotion empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(0, empty.numSysVars);
    EXPECT_TRUE(empty.isValid());
}

TEST(ZaMotionTest, CopiesAreDeepAndComparisonIgnoresKindAndProperties)
{
    ZaMotion a = motionOf({1, 2, 5});
    a.kind = ZaMotion::BinaryKind;
    a.setFrameRate(30.0f);
    ZaMotion b(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(ZaMotion::BinaryKind, b.kind);
    EXPECT_EQ(a.properties, b.properties);
    // Equal contents at different addresses show that the frames were copied. If they were shared,
    // the edit of b below would change a as well and the comparison could not fail.
    EXPECT_NE(a.frames[0], b.frames[0]);
    b.kind = ZaMotion::TextKind;
    b.setFrameRate(24.0f);
    EXPECT_TRUE(a == b);
    (*b.frames[1])[0] = 9.0f;
    EXPECT_FALSE(a == b);

    // Assigning a motion to itself must not clear the frames or properties before reading them.
    ZaMotion& self = a;
    a = self;
    EXPECT_EQ((std::vector<int>{1, 2, 5}), idsOf(a));
    EXPECT_EQ("30.000000", textOf(a.getProperty(ZtStr("FRAME_RATE"))));

    // Clearing the frames also resets the number of variables, whereas the kind and the properties
    // survive.
    a.clearFrames();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(0, a.numSysVars);
    EXPECT_EQ(ZaMotion::BinaryKind, a.kind);
    EXPECT_EQ(1u, a.properties.size());
}

TEST(ZaMotionTest, Searches)
{
    // The gaps matter: ids 3 and 4 are absent in the first motion, 2 and 4 are equally far from 3
    // in the second, and the third has a run 1 to 3 followed by a lone 7.
    const ZaMotion m125 = motionOf({1, 2, 5});
    const ZaMotion m24 = motionOf({2, 4});
    const ZaMotion m1237 = motionOf({1, 2, 3, 7});
    struct Case
    {
        const char* what;
        std::function<int()> call;
        int expected;
    };
    // Steps count existing frames and not ids, and the start need not exist: from 3, one step
    // forward reaches 5 and a second finds nothing, giving -1. Zero steps return the id unchanged,
    // even an absent one. For the nearest frame, 3 lies 1 from 2 and 2 from 5, so 2 wins; at a tie
    // direction 0 picks the later frame and 1 the earlier. The next free id is searched beyond the
    // argument, so 5 gives 6 although 5 itself is free. A lower bound past the last frame equals
    // the frame count, 4.
    const Case cases[] = {
        {"stepFrameId(2, 1)", [&] { return m125.stepFrameId(2, 1); }, 5},
        {"stepFrameId(3, 1)", [&] { return m125.stepFrameId(3, 1); }, 5},
        {"stepFrameId(3, 2)", [&] { return m125.stepFrameId(3, 2); }, -1},
        {"stepFrameId(0, 2)", [&] { return m125.stepFrameId(0, 2); }, 2},
        {"stepFrameId(5, 1)", [&] { return m125.stepFrameId(5, 1); }, -1},
        {"stepFrameId(9, 0)", [&] { return m125.stepFrameId(9, 0); }, 9},
        {"stepFrameId(9, 1)", [&] { return m125.stepFrameId(9, 1); }, -1},
        {"stepFrameIdBack(5, 2)", [&] { return m125.stepFrameIdBack(5, 2); }, 1},
        {"stepFrameIdBack(4, 1)", [&] { return m125.stepFrameIdBack(4, 1); }, 2},
        {"stepFrameIdBack(1, 1)", [&] { return m125.stepFrameIdBack(1, 1); }, -1},
        {"stepFrameIdBack(9, 1)", [&] { return m125.stepFrameIdBack(9, 1); }, 5},
        {"nearestFrameId(3, 0) nearer", [&] { return m125.nearestFrameId(3, 0); }, 2},
        {"nearestFrameId(5, 1) present", [&] { return m125.nearestFrameId(5, 1); }, 5},
        {"nearestFrameId(9, 0) past the end", [&] { return m125.nearestFrameId(9, 0); }, 5},
        {"nearestFrameId(0, 1) before the start", [&] { return m125.nearestFrameId(0, 1); }, 1},
        {"nearestFrameId(3, 0) tie", [&] { return m24.nearestFrameId(3, 0); }, 4},
        {"nearestFrameId(3, 1) tie", [&] { return m24.nearestFrameId(3, 1); }, 2},
        {"nearestFrameId on no frames", [&] { return ZaMotion().nearestFrameId(3, 0); }, -1},
        {"nextFreeFrameId(1)", [&] { return m1237.nextFreeFrameId(1); }, 4},
        {"nextFreeFrameId(3)", [&] { return m1237.nextFreeFrameId(3); }, 4},
        {"nextFreeFrameId(5)", [&] { return m1237.nextFreeFrameId(5); }, 6},
        {"nextFreeFrameId(7)", [&] { return m1237.nextFreeFrameId(7); }, 8},
        {"lastIdOfRun(1)", [&] { return m1237.lastIdOfRun(1); }, 3},
        {"lastIdOfRun(7)", [&] { return m1237.lastIdOfRun(7); }, 7},
        {"countFramesInRange(2, 6)", [&] { return m1237.countFramesInRange(2, 6); }, 2},
        {"countFramesInRange(6, 2)", [&] { return m1237.countFramesInRange(6, 2); }, 0},
        {"lowerBoundIndex(4)", [&] { return m1237.lowerBoundIndex(4); }, 3},
        {"lowerBoundIndex(8)", [&] { return m1237.lowerBoundIndex(8); }, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.call()) << c.what;
    // The lookup hands out the stored frame itself, not a copy, and null for an id that falls into
    // a gap.
    EXPECT_EQ(m125.frames[2], m125.findFrame(5));
    EXPECT_EQ(nullptr, m125.findFrame(4));
}

TEST(ZaMotionTest, MissingFrameIds)
{
    // Between 1 and 7 the ids 3, 4 and 6 have no frame. The two ends are treated differently: an
    // absent first id is tolerated, an absent last id gives nothing.
    const ZaMotion m = motionOf({1, 2, 5, 7});
    struct Case
    {
        int first;
        int last;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, 7, {3, 4, 6}},
        {2, 5, {3, 4}},
        {0, 5, {3, 4}},    // first not a frame: from the first frame
        {5, 5, {}},        // equal ids
        {1, 6, {}},        // last not a frame id
        {7, 2, {}},        // last's frame before first's
    };
    for (const Case& c : cases) {
        // The 99 stands for earlier contents. Results are appended behind it, so the comparison
        // starts at index 1.
        ZtArray<int> out = arrayOf({99});
        m.missingFrameIds(c.first, c.last, out);
        std::vector<int> got;
        for (int i = 1; i < out.count(); ++i)
            got.push_back(out[i]);
        EXPECT_EQ(99, out[0]);
        EXPECT_EQ(c.expected, got) << c.first << ".." << c.last;
    }
}

TEST(ZaMotionTest, NearestFrameAbortsOnAnUnknownDirectionAtATie)
{
    const ZaMotion m = motionOf({2, 4});
    EXPECT_EQ(2, m.nearestFrameId(1, 7));   // no tie: the direction is not looked at
    // 3 is equally far from 2 and 4, so the direction has to decide, and 2 is neither of the known
    // values 0 and 1. The expected text is a regular expression, hence the escaped dot.
    EXPECT_DEATH(m.nearestFrameId(3, 2), "Invalid search direction\\.");
}

// Each case starts from fresh frames, runs one edit and compares both the ids and the values in
// array order. The ids alone would not show whether frames changed places or were just renumbered.
TEST(ZaMotionTest, Edits)
{
    struct Case
    {
        const char* what;
        std::vector<int> start;
        // The function gets the motion by reference and may contain checks of its own, such as the
        // result of a deletion.
        std::function<void(ZaMotion&)> edit;
        std::vector<int> ids;
        std::vector<int> origins;   // empty: the same as ids
    };
    // Reversing mirrors ids within the range given: in 1..4, id becomes 1 + 4 - id, so frames 1,
    // 2, 4 turn into 4, 3, 1 and are put back in order. A lone frame 3 in 2..5 moves to 4.
    // Shifting deletion counts the ids listed, present or not: dropping 2, 3, 4 returns 3 and
    // moves 6 down to 3. Shifting ids leaves the array order alone, as in 1 12 13 4, while moving
    // a frame sorts it in again. Renumbering by offset takes entry id - first: with first 2, id 3
    // gets entry 1, which is 10.
    const std::vector<Case> cases = {
        {"insert 2 into 1 2 3", {1, 2, 3},
         [](ZaMotion& m) { ZaFrame f(2, 1); f[0] = 20; m.insertFrame(f); }, {1, 2, 2, 3}, {1, 2, 20, 3}},
        {"insert 3 after the existing 3", {1, 2, 3},
         [](ZaMotion& m) { ZaFrame f(3, 1); f[0] = 30; m.insertFrame(f); }, {1, 2, 3, 3}, {1, 2, 3, 30}},
        {"insert 0 at the front", {1, 2},
         [](ZaMotion& m) { ZaFrame f(0, 1); f[0] = 0; m.insertFrame(f); }, {0, 1, 2}, {}},
        {"reverse 1..4", {1, 2, 4, 6}, [](ZaMotion& m) { m.reverseFrames(1, 4); }, {1, 3, 4, 6}, {4, 2, 1, 6}},
        {"reverse with no frame inside", {1, 6}, [](ZaMotion& m) { m.reverseFrames(2, 5); }, {1, 6}, {}},
        {"reverse a single frame", {1, 3, 9}, [](ZaMotion& m) { m.reverseFrames(2, 5); }, {1, 4, 9}, {1, 3, 9}},
        {"delete 2 3 4 shifting", {1, 2, 4, 6},
         [](ZaMotion& m) { EXPECT_EQ(3, m.deleteFrames(arrayOf({2, 3, 4}), true)); }, {1, 3}, {1, 6}},
        {"delete 2 3 4", {1, 2, 4, 6},
         [](ZaMotion& m) { EXPECT_EQ(3, m.deleteFrames(arrayOf({2, 3, 4}), false)); }, {1, 6}, {}},
        {"delete an empty list", {1, 2},
         [](ZaMotion& m) { EXPECT_EQ(0, m.deleteFrames(ZtArray<int>(), true)); }, {1, 2}, {}},
        {"delete one frame shifting", {1, 2, 3}, [](ZaMotion& m) { m.deleteFrame(2, true); }, {1, 2}, {1, 3}},
        {"crop 3..5", {1, 2, 3, 4, 5, 6, 7, 8}, [](ZaMotion& m) { m.cropFrames(5, 3, false); }, {3, 4, 5}, {}},
        {"crop 3..5 shifting", {1, 2, 3, 4, 5, 6, 7, 8}, [](ZaMotion& m) { m.cropFrames(3, 5, true); },
         {1, 2, 3}, {3, 4, 5}},
        {"delete even 1..6", {1, 2, 3, 4, 5, 6, 7}, [](ZaMotion& m) { m.deleteEvenFrames(1, 6, false); },
         {1, 3, 5, 7}, {}},
        {"delete odd 2..6", {1, 2, 3, 4, 5, 6, 7}, [](ZaMotion& m) { m.deleteOddFrames(2, 6, false); },
         {1, 2, 4, 6, 7}, {}},
        {"delete range 6..2 step 2", {1, 2, 3, 4, 5, 6, 7},
         [](ZaMotion& m) { m.deleteFrameRange(6, 2, 2, false); }, {1, 3, 5, 7}, {}},
        {"shift 2..3 by 10", {1, 2, 3, 4}, [](ZaMotion& m) { m.shiftFrameIds(2, 3, 10); }, {1, 12, 13, 4}, {1, 2, 3, 4}},
        {"shift with an absent id", {1, 2, 3}, [](ZaMotion& m) { m.shiftFrameIds(2, 9, 10); }, {1, 2, 3}, {}},
        {"move 1 to 5", {1, 2, 6}, [](ZaMotion& m) { m.moveFrame(1, 5); }, {2, 5, 6}, {2, 1, 6}},
        {"renumber sequentially", {1, 2, 3, 4},
         [](ZaMotion& m) { m.renumberFrames(2, 3, arrayOf({20, 30}), true); }, {1, 20, 30, 4}, {1, 2, 3, 4}},
        {"renumber sequentially, last absent", {1, 2, 3},
         [](ZaMotion& m) { m.renumberFrames(2, 9, arrayOf({20, 30}), true); }, {1, 20, 3}, {1, 2, 3}},
        {"renumber by offset", {1, 3, 4, 8},
         [](ZaMotion& m) { m.renumberFrames(2, 6, arrayOf({0, 10, 11, 12, 13}), false); }, {1, 10, 11, 8},
         {1, 3, 4, 8}},
        {"append a motion", {1, 2},
         [](ZaMotion& m) { EXPECT_EQ(3, m.appendMotion(motionOf({10, 12}))); }, {1, 2, 3, 5}, {1, 2, 10, 12}},
        {"merge, equal ids other first", {1, 3, 5},
         [](ZaMotion& m) {
             // Both motions have a frame 3; the value 33 marks the one from here, so the result
             // shows which of the two comes first.
             ZaMotion other = motionOf({3, 4});
             (*other.frames[0])[0] = 33;
             m.mergeMotion(other);
             // Merging takes the frames out of the other motion, which is empty afterwards.
             EXPECT_TRUE(other.isEmpty());
         },
         {1, 3, 3, 4, 5}, {1, 33, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        ZaMotion m = motionOf(c.start);
        c.edit(m);
        EXPECT_EQ(c.ids, idsOf(m)) << c.what;
        // An empty list of origins stands for values equal to the ids, as in edits that remove
        // frames without renumbering the rest.
        EXPECT_EQ(c.origins.empty() ? c.ids : c.origins, originsOf(m)) << c.what;
    }
}

TEST(ZaMotionTest, CopiesBetweenMotions)
{
    const ZaMotion source = motionOf({1, 2, 3, 5, 8});
    // Frame 2 exists on both sides. Its value is set to 0 here, so finding 2 afterwards proves
    // that it was replaced and not kept or doubled, while 9 lies outside the copied range and
    // stays.
    ZaMotion target = motionOf({2, 9});
    (*target.frames[0])[0] = 0;
    source.copyFramesTo(2, 5, target);
    EXPECT_EQ((std::vector<int>{2, 3, 5, 9}), idsOf(target));
    EXPECT_EQ((std::vector<int>{2, 3, 5, 9}), originsOf(target));

    ZaMotion range;
    // The bounds need not be frames: 4..7 contains just frame 5. The empty target also takes over
    // the number of variables.
    source.copyRange(range, 4, 7);
    EXPECT_EQ((std::vector<int>{5}), idsOf(range));
    EXPECT_EQ(1, range.numSysVars);
    source.copyRange(range, 9, 12);   // no start: unchanged
    EXPECT_EQ((std::vector<int>{5}), idsOf(range));

    ZaMotion self = motionOf({1, 2, 3});
    // Source and target are the same motion, so the frames wanted must be secured before the old
    // ones are dropped.
    self.copyRange(self, 2, 3);
    EXPECT_EQ((std::vector<int>{2, 3}), idsOf(self));
}

TEST(ZaMotionTest, VariablesAndTags)
{
    ZaMotion m(3, 2);
    for (int i = 0; i < 3; ++i)
        (*m.frames[0])[i] = static_cast<float>(i + 1);
    // The result matches the two frames and not the former three variables. Each frame must grow
    // together with the motion's own count.
    EXPECT_EQ(2, m.setNumSysVars(4));
    EXPECT_EQ(4, m.frames[1]->count());
    // The ids count from 1 and their order is kept, so variable 3 comes first and variable 1
    // second. This reorders as well as drops.
    m.selectSysVars(arrayOf({3, 1}));
    EXPECT_EQ(2, m.numSysVars);
    EXPECT_EQ(3.0f, (*m.frames[0])[0].value);
    EXPECT_EQ(1.0f, (*m.frames[0])[1].value);

    ZaSetTag(m.frames[0]->tags, ZtStr("take"), ZtStr("1"));
    ZaSetTag(m.frames[1]->tags, ZtStr("note"), ZtStr("x"));
    ZaSetTag(m.frames[1]->tags, ZtStr("take"), ZtStr("2"));
    // The timecode is stored as a tag too, under a name starting with $$tc_.
    m.frames[1]->setTimecode(ZtStr("audio"), 158, -1.0f);
    std::vector<std::string> names;
    for (const ZtStr& n : m.tagNames(true))
        names.push_back(n.chars());
    // With true the timecode tag is left out, and "take" is named once although two frames have
    // it. With false the timecode tag makes it three.
    EXPECT_EQ((std::vector<std::string>{"note", "take"}), names);
    EXPECT_EQ(3u, m.tagNames(false).size());
    m.removeTag(ZtStr("take"));
    // When the last tag goes, the frame's list becomes null again, which is how an untagged frame
    // looks.
    EXPECT_EQ(nullptr, m.frames[0]->tags);
    EXPECT_EQ("note=x|$$tc_audio=00:00:00:01", pairsOf(m.frames[1]->tags));
}

TEST(ZaMotionTest, Rates)
{
    ZaMotion m;
    // The -1 must still be there after the failed query: without a stored rate the argument is
    // left untouched.
    float rate = -1.0f;
    EXPECT_FALSE(m.getFrameRate(rate));
    EXPECT_EQ(-1.0f, rate);
    m.setFrameRate(30.0f);
    EXPECT_EQ("30.000000", textOf(m.getProperty(ZtStr("FRAME_RATE"))));
    EXPECT_TRUE(m.getFrameRate(rate));
    EXPECT_EQ(30.0f, rate);
    // A frame rate of 0 removes the property instead of storing it. The count has to be checked as
    // well, since a missing property reads as an empty text.
    m.setFrameRate(0.0f);
    EXPECT_EQ(0u, m.properties.count(ZtStr("FRAME_RATE")));
    EXPECT_EQ("", textOf(m.getProperty(ZtStr("FRAME_RATE"))));

    struct Case
    {
        const char* text;
        bool ok;
    };
    // The texts are stored as they are and judged on reading. The smallest rate accepted lies
    // above 0.0001 and not above 0.001, a value near the top of the float range still passes, and
    // negative or non-numeric text is refused.
    const Case cases[] = {{"0.0001", false}, {"0.001", true}, {"3.4028234e38", true}, {"abc", false},
                          {"-5", false}, {"25", true}};
    for (const Case& c : cases) {
        m.setProperty(ZtStr("TIMECODE_RATE"), ZtStr(c.text));
        EXPECT_EQ(c.ok, m.getTimecodeRate(rate)) << c.text;
    }
    m.setTimecodeRate(-2.0f);   // stored even when not positive
    EXPECT_EQ("-2.000000", textOf(m.getProperty(ZtStr("TIMECODE_RATE"))));
    // The frame rate was already removed above, so taking out this last property must leave the
    // map empty.
    m.removeTimecodeRate();
    EXPECT_TRUE(m.properties.empty());
}

TEST(ZaMotionTest, SizeEstimates)
{
    ZaMotion m(3, 5);
    EXPECT_EQ(40, m.frameSizeEstimate());
    // Five frames of 40 each give 200, and the free function must agree without needing a motion.
    EXPECT_EQ(200, m.sizeEstimate());
    EXPECT_EQ(200, ZaMotionSizeEstimate(3, 5));
}

TEST(ZaMotionTest, AnalyzedFrames)
{
    ZaVarRecord r[3] = {{1, 1.5f}, {2, 2.5f}, {3, 3.5f}};
    ZaAnalyzedFrame af;
    af.frameId = 4;
    // The frame refers to its records by pointer, so the array r has to outlive every use of it.
    ZtDArray<const ZaVarRecord*> records;
    for (const ZaVarRecord& x : r)
        records.append(&x);
    af.records = records;

    // A new frame gets one value per record and the analysed frame's id.
    const ZaMotion fromFrame(af);
    ASSERT_EQ(1, fromFrame.frameCount());
    EXPECT_EQ(4, fromFrame.frames[0]->id);
    EXPECT_EQ(3, fromFrame.numSysVars);
    EXPECT_EQ(3.5f, (*fromFrame.frames[0])[2].value);

    ZaMotion m(3, 2);
    // Ids are now 1 and 7, leaving a gap. Frame 4 is absent and must be inserted between them, at
    // index 1.
    m.frames[1]->id = 7;
    m.setAnalyzedFrame(af);
    EXPECT_EQ((std::vector<int>{1, 4, 7}), idsOf(m));
    EXPECT_EQ(2.5f, (*m.frames[1])[1].value);
    // This id does exist, at index 2, and that is where the record values are expected.
    af.frameId = 7;
    m.setAnalyzedFrame(af);
    EXPECT_EQ(1.5f, (*m.frames[2])[0].value);

    // No fixture empties the global status for this test, so it does so itself before the check
    // and again at the end.
    ZtGlobalStatus().clear();
    ZaMotion other(2, 1);
    // Three records do not fit two variables, so the call reports an error and adds no frame.
    other.setAnalyzedFrame(af);
    EXPECT_EQ((std::vector<std::string>{"E: The shipped analyzed frame's number of system variables (3) does not "
                                        "match the current motion's number of system variables (2)."}),
              taggedMessageTexts());
    EXPECT_EQ(1, other.frameCount());
    ZtGlobalStatus().clear();
}

// A new motion holds zeros, so each block has one row with value 0 and variable number 1. The
// description stays empty, and a blank line closes every block, the last included.
TEST(ZaMotionTest, PrintsEachFrameBlock)
{
    ZaMotion m(1, 2);
    std::ostringstream out;
    out << m;
    EXPECT_EQ(" Results for frame    1\n    Value      #   Description\n            0   1\n\n"
              " Results for frame    2\n    Value      #   Description\n            0   1\n\n",
              out.str());
}
