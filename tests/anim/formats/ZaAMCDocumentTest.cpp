/*
 * Exercises the in-memory motion document and its samples without the complete file reader. Sample
 * blocks are parsed straight from strings by calling ZaAMCSample::read in a loop, where each read
 * hands the number that ended its block to the next one. Other tests fill documents by hand and
 * then write, search, delete, crop, rename or reset them. Failures show up in two places: a
 * process-wide status, which errorText turns into one string, and a ZtStatusChain passed to the
 * call. The text a test expects therefore depends on which of the two the call reports to.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaTagList.h"
#include "ZtStatus.h"
#include "ZtStrMatcher.h"
#include "ZtTimecode.h"

namespace {

// The global status outlives a test, so it is cleared on both sides: before, so that earlier
// errors are not counted here, and after, so that expected errors do not reach the next test.
class AMCDocument : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// Makes a stream whose rate is known and whose drop-frame setting is marked as known, with the
// dropFrame flag left at its default. The two "unknown" flags have to be lowered by hand for the
// values to count.
ZaAMCTimecodeSpec stream(const char* name, float rate)
{
    ZaAMCTimecodeSpec s;
    s.name = name;
    s.rateUnknown = false;
    s.rate = rate;
    s.dropFrameUnknown = false;
    return s;
}

// Reads every sample block of text into the document; false after an error.
bool readSamples(ZaAMCDocument& doc, const std::string& text)
{
    std::istringstream in(text);
    // INT_MIN stands for "no number". Going in, it makes the read take the sample number from the
    // text; coming out, it says that the input ended instead of reaching another number line.
    int next = INT_MIN;
    bool first = true;
    while (true) {
        ZaAMCSample sample;
        // The mark is set before each read, so failed() can tell an error in this block from a
        // plain end of input. Both give a false result from read.
        ZtStatusMark mark;
        const bool got = sample.read(in, doc.nodeNames, doc, first, next);
        if (mark.failed())
            return false;
        if (!got)
            return true;
        doc.samples.append(sample);
        // The first block defines the node names. With the flag lowered, a later block may only
        // use names already listed, which the "hand" case below relies on.
        first = false;
        if (next == INT_MIN)
            break;
    }
    // Binding comes last, when the name list is complete and the samples are in their final place
    // in the document.
    for (int i = 0; i < doc.samples.count(); ++i)
        doc.samples[i].bindNodeNames(doc.nodeNames);
    return true;
}

// Gives the sample numbers in stored order, separated by spaces, so that a whole document compares
// as one string: samples 1, 2 and 4 give "1 2 4", and no samples give "".
std::string numbers(const ZaAMCDocument& doc)
{
    std::string s;
    for (int i = 0; i < doc.samples.count(); ++i)
        s += (s.empty() ? "" : " ") + std::to_string(doc.samples[i].number);
    return s;
}

void withSamples(ZaAMCDocument& doc, std::vector<int> list)
{
    for (int n : list)
        doc.addSample(n);
}

}  // namespace

TEST_F(AMCDocument, SampleBlocksRead)
{
    ZaAMCDocument doc;
    // At the default version the words after a sample number are ignored, so the version has to be
    // raised for the timecodes to be parsed.
    doc.version = 2.1f;
    doc.timecodeSpecs = {stream("vitc", 30.0f)};
    ASSERT_TRUE(readSamples(doc,
                            "1 10:00:00:01 # number line comment\n"
                            "root 1 2 3\n"
                            "# :take \"t1\"\n"
                            ":meta shot 5\n"
                            "lfemur 4\n"
                            "2 10:00:00:02\n"
                            "LFEMUR 5\n"
                            "root 6 7 8\n"))
        << errorText();
    ASSERT_EQ(doc.nodeNames.count(), 2);
    ASSERT_EQ(doc.samples.count(), 2);
    const ZaAMCSample& second = doc.samples[1];
    EXPECT_EQ(second.number, 2);
    // The second block names its nodes in another order and case. Groups still follow the order of
    // nodeNames, set by the first block: root's 6 7 8 land in group 0 and LFEMUR's 5 in group 1.
    ASSERT_EQ(second.dofGroups.count(), 2);
    EXPECT_STREQ(second.dofGroups[0].nameText(), "root");
    ASSERT_EQ(second.dofGroups[0].values.size(), 3u);
    EXPECT_EQ(second.dofGroups[0].values[2].number, 8.0);
    EXPECT_EQ(second.dofGroups[1].values[0].number, 5.0);
    // Tags come from two forms of line, a comment holding ":take" and a ":meta" line, and both end
    // up in the same list.
    ASSERT_NE(doc.samples[0].tags, nullptr);
    EXPECT_STREQ(doc.samples[0].tags->findTag(ZtStr("take")).chars(), "t1");
    EXPECT_STREQ(doc.samples[0].tags->findTag(ZtStr("shot")).chars(), "5");
    // A block without tags has a null list, not an empty one, so code that looks at tags has to
    // test the pointer first.
    EXPECT_EQ(doc.samples[1].tags, nullptr);
    EXPECT_EQ(doc.nodeIndex(ZaOptionalText(std::string("LFEMUR"))), 1);
    EXPECT_EQ(doc.samples[1].timecodes.count(), 1);
}

TEST_F(AMCDocument, CommentTagsWithAnEmptyValueRemoveTheTag)
{
    // Tag lines apply in the order they stand. The first comment sets take and shot, the later
    // empty take removes the first of them, and the list with shot stays in place.
    ZaAMCDocument doc;
    ASSERT_TRUE(readSamples(doc, "1\n# :take \"t1\" :shot \"5\"\nroot 1\n# :take \"\"\n")) << errorText();
    ASSERT_NE(doc.samples[0].tags, nullptr);
    EXPECT_FALSE(doc.samples[0].tags->hasTag(ZtStr("take")));
    EXPECT_STREQ(doc.samples[0].tags->findTag(ZtStr("shot")).chars(), "5");
}

TEST_F(AMCDocument, SampleBlockErrors)
{
    // With two streams declared, one timecode is too few and three are too many; the message for
    // too few names the stream left without a value. Where two messages are joined by " | ", the
    // cause comes first and the step that gave up follows.
    struct Case {
        const char* text;
        // Number of declared streams: 1 adds "vitc", 2 adds "ltc" as well. The order matters,
        // since values on the number line are matched to streams by position.
        int streams;
        const char* error;
    } cases[] = {
        {"0\nroot 1\n", 0, "Invalid sample number \"0\". Sample numbers cannot be less than 1."},
        {"1 10:00:00:00\nroot 1\n", 2, "Expecting timecode stream \"ltc\" value for sample 1."},
        {"1 10:00:00:00 10:00:00:00 10:00:00:00\nroot 1\n", 2,
         "Too many timecode streams specified for sample 1."},
        {"1 10:00 10:00:00:00\nroot 1\n", 2,
         "Invalid value \"10:00\" for timecode. | Unable to read timecode for sample 1."},
        {"1 1:0:0:0 1:0:0:0\nroot 1\nroot 2\n", 2, "Root/bone \"root\" appears more than once in sample 1."},
        {"1 1:0:0:0 1:0:0:0\nroot 1\n2 1:0:0:0 1:0:0:0\nhand 1\n", 2,
         "Unexpected root/bone name \"hand\" in sample 2."},
        {"1 1:0:0:0 1:0:0:0\nroot nan\n", 2,
         "Invalid floating point value (nan). | Unable to read values for \"root\", sample 1."},
        {"x\n", 0, "Unable to read sample number."},
    };
    for (const Case& c : cases) {
        // Without this the text compared below would still hold the errors of the rows before.
        ZtGlobalStatus().clear();
        ZaAMCDocument doc;
        doc.version = 2.1f;
        if (c.streams > 0)
            doc.timecodeSpecs.push_back(stream("vitc", 30.0f));
        if (c.streams > 1)
            doc.timecodeSpecs.push_back(stream("ltc", 25.0f));
        EXPECT_FALSE(readSamples(doc, c.text)) << c.text;
        EXPECT_EQ(errorText(), c.error) << c.text;
    }
}

TEST_F(AMCDocument, NamesWithAZeroByteAreRefused)
{
    ZaAMCDocument doc;
    // The length is given explicitly because a string built from a bare character pointer would
    // end at the embedded zero, and the name would read as a plain "ro".
    EXPECT_FALSE(readSamples(doc, std::string("1\nro\0ot 1\n", 11)));
    EXPECT_EQ(errorText(), "Invalid zero byte in root/bone name in sample 1.");
}

TEST_F(AMCDocument, SampleBlocksBelowVersion2HaveNoTimecodes)
{
    ZaAMCDocument doc;
    doc.timecodeSpecs = {stream("vitc", 30.0f)};
    ASSERT_TRUE(readSamples(doc, "1 ignored words\nroot 1\n")) << errorText();
    ASSERT_EQ(doc.samples.count(), 1);
    ZaAMCSampleTimecode tc;
    // The timecode is put in by hand because reading at this version stores none. Its absence from
    // the output shows that writing obeys the version too, not just reading.
    tc.unset = false;
    doc.samples[0].timecodes.append(tc);
    std::ostringstream out;
    ZtStatusChain status;
    doc.samples[0].write(out, doc, status);
    EXPECT_EQ(out.str(), "1\nroot 1 \n");
}

TEST_F(AMCDocument, SampleBlockWritten)
{
    ZaAMCDocument doc;
    doc.version = 2.1f;
    // Mode 1 writes values as channel=value pairs, so the value below needs a channel name. In
    // this form no space follows the last value, unlike the by-position form.
    doc.dataMode = 1;
    doc.nodeNames.append(ZaOptionalText(std::string("root")));
    ZaAMCSample& s = doc.addSample(3);
    ZaAMCChannelValue v;
    v.channel = std::string("tx");
    v.number = 0.5;
    s.dofGroups[0].values.push_back(v);
    ZaAMCSampleTimecode tc;
    tc.unset = false;
    tc.timecode = ZtPackTimecode(10, 0, 0, 1, 30);
    // The fraction is written with four decimals after the frame number, so 0.25 becomes ".2500".
    tc.fraction = 0.25f;
    s.timecodes.append(tc);
    s.tags = new ZaTagList;   // an empty list still gives the :meta line
    std::ostringstream out;
    ZtStatusChain status;
    s.write(out, doc, status);
    EXPECT_EQ(out.str(), "3 10:00:00:01.2500\n:meta \nroot tx=0.5\n");

    // Quotes inside a tag value are escaped with a backslash, and the whole value is put in quotes
    // because it holds a space and quotes.
    ZaSetTag(s.tags, ZtStr("shot"), ZtStr("a \"b\""));
    // Infinity cannot be written. The failure is found only at the node line, after the number and
    // :meta lines have gone out.
    s.dofGroups[0].values[0].number = std::numeric_limits<double>::infinity();
    std::ostringstream bad;
    s.write(bad, doc, status);
    EXPECT_STREQ(status.latest()->message().chars(), "Unable to write motion for sample 3.");
    // Output before the failure stays in the stream: 19 characters of number line and 21 of :meta
    // line make the 40 compared. What follows them is left open.
    EXPECT_EQ(bad.str().substr(0, 40), "3 10:00:00:01.2500\n:meta shot \"a \\\"b\\\"\"\n");
}

TEST_F(AMCDocument, SkippingSamples)
{
    struct Case {
        const char* text;
        // The number already taken from the input, in which case the text starts inside the block,
        // or INT_MIN when the number is still to be read.
        int given;
        int next;
    } cases[] = {
        {"1 tc\nroot 1 2\n# comment\n:meta a b\n7\n", INT_MIN, 7},
        {"root 1\\\n12 3\n", 4, 12},
        {"root 1\n", 4, INT_MIN},
        {"", INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        std::istringstream in(c.text);
        // Starts at a value that no row expects, so an INT_MIN seen afterwards must have been
        // stored by the call.
        int next = 0;
        ZaAMCSkipSample(in, c.given, &next);
        EXPECT_EQ(next, c.next) << c.text;
        EXPECT_EQ(errorText(), "") << c.text;
    }
}

// A stream buffer that serves its text and then fails: the read after the text raises,
// which leaves the stream bad (as a failing device or decompressor does).
class FailingAfterText : public std::streambuf
{
public:
    explicit FailingAfterText(const std::string& text) : text_(text)
    {
        // The get area points into text_, so the member copy has to live as long as the buffer.
        // For an empty text both ends coincide and the first read already fails.
        setg(&text_[0], &text_[0], &text_[0] + text_.size());
    }

protected:
    // An istream with the default exception mask catches this and sets badbit, so the code under
    // test meets a bad stream, and no exception reaches the test.
    int_type underflow() override { throw std::ios_base::failure("read failed"); }

private:
    std::string text_;
};

// Reading or skipping a sample when the input fails (not ends) names the step that failed.
TEST_F(AMCDocument, FailingInputWhileReadingOrSkippingASample)
{
    struct Case {
        const char* text;
        bool skip;
        // Each message names the step during which the text ran out: after the number line, inside
        // a comment, inside a node line, or before a number was found.
        const char* error;
    } cases[] = {
        {"1\nroot 1 2\n", false, "Unable to read passed whitespace."},
        {"1\n", true, "Unable to read passed whitespace."},
        {"1\n# a comment", true, "Unable to ignore sample comment."},
        {"1\nroot 1 2", true, "Unable to bone values."},
        {"", true, "Unable to read sample number."},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        FailingAfterText buffer(c.text);
        std::istream in(&buffer);
        if (c.skip) {
            // Starts at 0 so that the check shows the failing skip itself reporting INT_MIN,
            // meaning no further sample.
            int next = 0;
            ZaAMCSkipSample(in, INT_MIN, &next);
            EXPECT_EQ(next, INT_MIN) << c.text;
        } else {
            ZaAMCDocument doc;
            ZaAMCSample sample;
            int next = INT_MIN;
            sample.read(in, doc.nodeNames, doc, true, next, nullptr);
        }
        EXPECT_EQ(errorText(), c.error) << c.text;
    }
}

TEST_F(AMCDocument, FiniteCheckStopsAtTheFirstBadSample)
{
    ZaAMCDocument doc;
    doc.nodeNames.append(ZaOptionalText(std::string("root")));
    for (int n : {1, 2, 3}) {
        ZaAMCSample& s = doc.addSample(n);
        ZaAMCChannelValue v;
        // Samples 2 and 3 are both bad. Only 2 may be reported, so a check that ran on would leave
        // an older message in the chain or name the wrong sample.
        v.number = n == 1 ? 1.0 : std::numeric_limits<double>::quiet_NaN();
        s.dofGroups[0].values.push_back(v);
    }
    ZtStatusChain status;
    doc.checkFiniteValues(status);
    // The two messages go to different places: the bone name to the chain passed in, the sample
    // number to the global status.
    EXPECT_STREQ(status.latest()->message().chars(), "Bone \"root\" has an invalid floating point value.");
    EXPECT_FALSE(status.latest()->hasOlder());
    EXPECT_EQ(errorText(), "Invalid floating point value in sample 2.");
}

TEST_F(AMCDocument, SampleSearches)
{
    ZaAMCDocument doc;
    EXPECT_EQ(doc.nearestSampleNumber(4, 0), -1);
    EXPECT_EQ(doc.previousSampleNumber(4, 1), -1);
    withSamples(doc, {1, 3, 5});
    EXPECT_EQ(doc.findSampleIndex(3), 1);
    EXPECT_EQ(doc.findSampleIndex(4), -1);
    EXPECT_EQ(doc.findSample(4), nullptr);
    // Number 4 is equally far from 3 and 5, so the second argument decides: 0 takes the higher, 1
    // the lower. Beyond the last sample there is no tie and the last one is given.
    EXPECT_EQ(doc.nearestSampleNumber(4, 0), 5);
    EXPECT_EQ(doc.nearestSampleNumber(4, 1), 3);
    EXPECT_EQ(doc.nearestSampleNumber(6, 0), 5);
    // The second argument counts steps between existing samples, not frames: two steps back from 5
    // pass 3 and reach 1. Running off either end gives -1.
    EXPECT_EQ(doc.previousSampleNumber(5, 2), 1);
    EXPECT_EQ(doc.previousSampleNumber(1, 1), -1);
    EXPECT_EQ(doc.nextSampleNumber(1, 2), 5);
    EXPECT_EQ(doc.nextSampleNumber(5, 1), -1);
    // With zero steps the number comes back as given, even though no sample 2 exists.
    EXPECT_EQ(doc.nextSampleNumber(2, 0), 2);
}

TEST_F(AMCDocument, InvalidTieDirectionAborts)
{
    ZaAMCDocument doc;
    withSamples(doc, {1, 3});
    // A direction other than 0 or 1 ends the process. EXPECT_DEATH makes the call in a child
    // process and matches the text against its error output, so the remaining tests still run.
    EXPECT_DEATH(doc.nearestSampleNumber(2, 2), "Invalid search direction.");
}

TEST_F(AMCDocument, GroupsAreFoundOnlyWhereTheyExist)
{
    ZaAMCDocument doc;
    doc.nodeNames.append(ZaOptionalText(std::string("root")));
    doc.nodeNames.append(ZaOptionalText(std::string("lfemur")));
    ZaAMCSample sample;
    sample.setDOFGroupCount(1);   // fewer groups than names
    sample.bindNodeNames(doc.nodeNames);
    EXPECT_NE(sample.findDOFGroup("ROOT"), nullptr);
    // The name is known at index 1, but the sample holds one group only. The lookup has to answer
    // null here instead of reaching past the last group.
    EXPECT_EQ(sample.findDOFGroup("lfemur"), nullptr);
    EXPECT_EQ(sample.findDOFGroup("hand"), nullptr);
    EXPECT_STREQ(sample.dofGroups[0].nameText(), "root");
}

TEST_F(AMCDocument, DeletingAndCroppingSamples)
{
    struct Case {
        std::vector<int> before;
        std::vector<int> deleted;
        // Renumbering closes the gaps: a remaining number drops by the count of listed numbers
        // below it. With 3 and 5 deleted from 1 2 5 6, sample 6 becomes 4, although no sample 3
        // existed.
        bool renumber;
        const char* after;
        // Counts the listed numbers, not the samples removed: deleting 3 and 5 gives 2 even though
        // only 5 was there. A document without samples gives 0.
        int result;
    } cases[] = {
        {{1, 2, 3, 4}, {2, 3}, true, "1 2", 2},
        {{1, 2, 3, 4}, {2, 3}, false, "1 4", 2},
        {{1, 2, 5, 6}, {3, 5}, true, "1 2 4", 2},
        {{1, 2}, {}, true, "1 2", 0},
        {{}, {1}, true, "", 0},
    };
    for (const Case& c : cases) {
        ZaAMCDocument doc;
        withSamples(doc, c.before);
        ZtArray<int> list;
        list.setSize(static_cast<int>(c.deleted.size()));
        for (size_t i = 0; i < c.deleted.size(); ++i)
            list[static_cast<int>(i)] = c.deleted[i];
        EXPECT_EQ(doc.deleteSampleNumbers(list, c.renumber), c.result);
        EXPECT_EQ(numbers(doc), c.after);
    }
    ZaAMCDocument doc;
    withSamples(doc, {1, 2, 3, 4, 5});
    // The arguments are the first number to keep and how many: 3 and 4 stay, three numbers go, and
    // renumbering turns the two into 1 and 2.
    EXPECT_EQ(doc.cropSamples(3, 2, true), 3);
    EXPECT_EQ(numbers(doc), "1 2");
    ZaAMCDocument far;
    withSamples(far, {2000000000});
    // Every number 2 .. 2000000000 counts as passed, yet no list that long is built.
    EXPECT_EQ(far.cropSamples(1, 1, false), 1999999999);
    EXPECT_EQ(numbers(far), "");
}

TEST_F(AMCDocument, TimecodeFractions)
{
    ZaAMCDocument doc;
    doc.timecodeSpecs = {stream("a", 30), stream("b", 30), stream("c", 30)};
    for (int n : {1, 2}) {
        ZaAMCSample& s = doc.addSample(n);
        // A negative value marks the timecode as unset. Stream c is therefore unset in sample 1
        // and has a fraction of 0.25 in sample 2.
        for (float f : {0.5f, 0.0f, n == 2 ? 0.25f : -1.0f}) {
            ZaAMCSampleTimecode tc;
            tc.unset = f < 0;
            tc.fraction = f;
            s.timecodes.append(tc);
        }
    }
    ZtDArray<ZtStr> names;
    // One sample with a fraction is enough to list a stream, so c counts through sample 2 alone,
    // while b, with 0 in both, does not.
    doc.fractionalTimecodeStreams(names);
    ASSERT_EQ(names.count(), 2);
    EXPECT_STREQ(names[0].chars(), "a");
    EXPECT_STREQ(names[1].chars(), "c");
    ZtArray<ZtStr> keep;
    keep.setSize(1);
    keep[0] = "c";
    // Clearing sets the fraction to -1 and leaves the timecode itself in place, which is why unset
    // is still false for stream a afterwards.
    doc.clearTimecodesNotIn(keep);
    EXPECT_EQ(doc.samples[1].timecodes[0]->fraction, -1.0f);
    EXPECT_EQ(doc.samples[1].timecodes[2]->fraction, 0.25f);
    EXPECT_FALSE(doc.samples[1].timecodes[0]->unset);
    // An empty keep list clears the fractions of all streams. A timecode that was unset before
    // stays unset.
    doc.clearTimecodesNotIn(ZtArray<ZtStr>());
    EXPECT_EQ(doc.samples[1].timecodes[2]->fraction, -1.0f);
    EXPECT_TRUE(doc.samples[0].timecodes[2]->unset);
    EXPECT_FALSE(doc.samples[1].hasFractionalTimecode());
}

TEST_F(AMCDocument, RenamingNodes)
{
    ZaAMCDocument doc;
    doc.version = 2.1f;
    doc.nodeNames.append(ZaOptionalText(std::string("femur")));
    // An unset name has to survive renaming as unset; it must not turn into a bare "l_".
    doc.nodeNames.append(ZaOptionalText());
    ZaAMCTranslateOffset offset;
    offset.body = "femur";
    doc.translateOffsets.append(offset);
    ZtNameRewriter rule;
    // With an empty old prefix the new one is put in front of each name. Offsets refer to nodes by
    // name, so their bodies have to be renamed along with the node list.
    rule.setPrefixes(ZtStr(""), ZtStr("l_"));
    doc.renameNodes(rule);
    EXPECT_EQ(doc.nodeIndex(ZaOptionalText(std::string("L_FEMUR"))), 0);
    // The old name must no longer be found, so the lookup has to follow the rename and not only
    // the stored text.
    EXPECT_EQ(doc.nodeIndex(ZaOptionalText(std::string("femur"))), -1);
    EXPECT_FALSE(doc.nodeNames.names[1].isSet());
    EXPECT_STREQ(doc.translateOffsets[0]->body.chars(), "l_femur");

    // A rule with equal prefixes changes nothing, so the names from the first rename have to come
    // through as they are.
    ZtNameRewriter same;
    same.oldPrefix = "x";
    same.newPrefix = "x";
    doc.renameNodes(same);
    EXPECT_EQ(doc.nodeNames.names[0].text(), "l_femur");
}

TEST_F(AMCDocument, ResetAndCopiedSamples)
{
    ZaAMCDocument doc;
    doc.referenceWriteMode = 2;
    doc.nodeNames.append(ZaOptionalText(std::string("root")));
    ZaAMCSample& s = doc.addSample(1);
    ZaSetTag(s.tags, ZtStr("a"), ZtStr("b"));
    ZaAMCSample copy(s);
    // A copied sample gets its own tag list, but its groups still point at the name entries of the
    // document. Such a copy depends on that document's name list staying as it is.
    EXPECT_NE(copy.tags, s.tags);
    EXPECT_STREQ(copy.tags->findTag(ZtStr("a")).chars(), "b");
    EXPECT_EQ(copy.dofGroups[0].name, s.dofGroups[0].name);
    doc.reset();
    EXPECT_EQ(doc.samples.count(), 0);
    EXPECT_EQ(doc.nodeNames.count(), 0);
    // The write mode is a setting of the caller, not content, and is the one field checked here
    // that survives a reset.
    EXPECT_EQ(doc.referenceWriteMode, 2);
}
