/*
 * Runs whole motion files through the reader, from strings, fixture files and special stream
 * buffers, and checks the header, the samples and the messages that come out. Helpers turn
 * documents and the global status into plain strings, so two readings are compared as text. Many
 * tests read, write, read again and compare. The later ones hold one way of working against
 * another: packed samples against records, and reading inside the stream's buffer against reading
 * through the stream. Messages gather in the global status until cleared, so a step that expects
 * its own messages starts from a clear.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "AMCTestSupport.h"
#include "PieceStreamBuffer.h"
#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZtStatus.h"

namespace {

// Only the global status is restored here. A test that changes other shared state, such as the
// cancel hook, has to put it back itself.
class AMCReader : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// Reads a header (skeletons not loaded) and gives the errors, oldest first.
std::vector<std::string> headerErrors(ZaAMCHeader& h, const std::string& text, const ZtStr& base = ZtStr("/base"))
{
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    // The last argument leaves the skeletons unloaded, so a row may name an :asf file that does
    // not exist.
    const bool ok = ZaReadAMCHeader(in, &h, base, true);
    std::vector<std::string> found = errors();
    // Ties the result to the messages for every text tried: true exactly when no error was
    // reported.
    EXPECT_EQ(ok, found.empty()) << text;
    ZtGlobalStatus().clear();
    return found;
}

// The shortest complete header below version 2.1: the mode, the angle unit, and the first sample
// number, which is what ends the header.
const char* const kBody11 = ":fully-specified\n:degrees\n1\n";
const char* const kHead21 = ":version 2.1\n";

// Gives each sample a single value equal to its number, so a test can tell whether values stayed
// with their own sample. The numbers may repeat or descend, which the failure tests use.
std::string samples21(const std::vector<int>& numbers)
{
    std::string text = ":version 2.1\n:samples\n";
    for (int n : numbers)
        text += std::to_string(n) + "\nroot " + std::to_string(n) + "\n";
    return text;
}

}  // namespace

// ----------------------------------------------------------------------------------------
// The two fixtures: read, written and read again

TEST_F(AMCReader, Version11FixtureReadsWritesAndReadsBack)
{
    // This older form has no :version line, so version 1.1 is what the reader assumes, and no
    // skeleton is loaded for it.
    ZaAMCDocument doc;
    doc.readFile(fixture("walk11.amc").c_str());
    EXPECT_TRUE(taggedMessageTexts().empty()) << errorText();
    // Comment lines are kept with their leading "#" and line breaks, so they can be written back
    // as they stood.
    EXPECT_EQ(doc.comment.text(), "#!OML:ASF leg11.asf\n#!Three samples of a left leg\n");
    EXPECT_EQ(doc.version, 1.1f);
    EXPECT_EQ(doc.dataMode, 0);
    EXPECT_EQ(doc.angleUnits.unit, ZaASFUnits::Degrees);
    EXPECT_EQ(doc.asfDocument, nullptr);
    ASSERT_EQ(sampleNumbers(doc), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(sampleText(doc.samples[1]), "2 | root t1:0.5 t1:0 t1:0 t1:0 t1:0 t1:0 | lfemur t1:1.5 t1:2 t1:3 | ltibia t1:5");

    std::ostringstream out;
    ZtStatusChain status;
    doc.write(out, status);
    EXPECT_FALSE(status.hasMessages());
    const std::string written = out.str();
    // Neither key word belongs to this form. The writer has to leave them out, going from the unit
    // line straight to the first sample number.
    EXPECT_EQ(written.find(":version"), std::string::npos) << written;
    EXPECT_EQ(written.find(":samples"), std::string::npos) << written;
    const std::string start =
        "#!OML:ASF leg11.asf\n#!Three samples of a left leg\n:fully-specified\n:degrees\n1\nroot 0 0 0 0 0 0 \n";
    EXPECT_EQ(written.substr(0, start.size()), start);

    ZaAMCDocument again;
    // Reading the output back shows that nothing was lost on the way: the headers show no
    // difference and the samples give the same text.
    readAMC(again, written);
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_TRUE(headerDifferences(doc, again).empty());
    EXPECT_EQ(samplesText(again), samplesText(doc));
}

TEST_F(AMCReader, Version21FixtureReadsWritesAndReadsBack)
{
    ZaAMCDocument doc;
    doc.readFile(fixture("walk21.amc").c_str());
    EXPECT_TRUE(taggedMessageTexts().empty()) << errorText();
    EXPECT_EQ(doc.version, 2.1f);
    EXPECT_EQ(doc.name.text(), "walk");
    // The path is held in resolved form, leading to the skeleton beside the fixture, and no longer
    // as a name relative to the motion file.
    EXPECT_EQ(doc.asfPath.text(), fixture("amc_reference21.asf"));
    ASSERT_NE(doc.asfDocument, nullptr);
    EXPECT_EQ(doc.asfDocument->bones.count(), 2);
    // This one is filled only from skeleton text embedded in the file, and the fixture names a
    // file instead.
    EXPECT_EQ(doc.referenceASF, nullptr);
    EXPECT_EQ(doc.dataMode, 1);
    ASSERT_EQ(doc.timecodeSpecs.size(), 1u);
    EXPECT_EQ(doc.timecodeSpecs[0].name, "master");
    EXPECT_EQ(doc.asfScaleSections.count(), 1);
    EXPECT_EQ(doc.constants.size(), 3u);
    ASSERT_EQ(samplesText(doc),
              (std::vector<std::string>{
                  "1 10:00:00:00.2500 {take \"4\"} | hips tx=t1:0 ty=t1:30 tz=t1:0 rx=t1:0 ry=t1:90 rz=t1:0 | lfemur "
                  "rx=t1:10 ry=t1:20 rz=t1:30 stiffness=t1:0.5 | ltibia rx=t1:5",
                  "2 10:00:00:00.7500 | hips tx=t1:1.5 ty=t1:30 tz=t1:0.25 rx=t1:0 ry=t1:90 rz=t1:0 | lfemur "
                  "rx=t1:12 ry=t1:20 rz=t1:30 stiffness=t1:0.75 | ltibia rx=t1:7.5"}));

    // The file is written to another directory, so reading it back without messages shows that the
    // written skeleton path does not depend on where the motion file lies.
    ScratchDir dir;
    const std::string path = dir.path() + "/walk.amc";
    ZtStatusChain status;
    doc.writeFile(path.c_str(), status);
    // The text after << is evaluated only when the expectation fails, so the index into the
    // messages is not reached while the list is empty.
    EXPECT_FALSE(status.hasMessages()) << messageTexts(status)[0];
    const std::string written = readFile(path);
    // The 72 characters are the comment line (52), the version line (14) and ":name " (6). The
    // version is written with two decimals, so 2.1 becomes 2.10.
    EXPECT_EQ(written.substr(0, 72), "# A walk on the reference skeleton beside this file\n:version 2.10\n:name ");

    ZaAMCDocument again;
    again.readFile(path.c_str());
    EXPECT_TRUE(taggedMessageTexts().empty()) << written;
    EXPECT_TRUE(headerDifferences(doc, again).empty()) << written;
    EXPECT_EQ(samplesText(again), samplesText(doc)) << written;
}

// ----------------------------------------------------------------------------------------
// Header errors

TEST_F(AMCReader, HeaderErrors)
{
    // The known key words depend on the version read so far. In a header without :version 2.1,
    // :name and :samples are unrecognized, and a :version line standing after :name comes too late
    // to help.
    struct Case
    {
        std::string text;
        std::vector<std::string> last;   // the last errors, oldest first
    } cases[] = {
        {"", {"Error reading file."}},
        {"# only a comment\n", {"Error reading file."}},
        {":fully-specified\n:degrees\n", {"Error reading file."}},
        {":\n", {"Expected key word after \":\".\n"}},
        {":  # nothing\n", {"Expected key word after \":\".\n"}},
        {":bogus 1\n", {"Unrecognized key word \"bogus\"."}},
        {":version x\n", {"Invalid value for \"version\"."}},
        {":version\n", {"Invalid value for \"version\"."}},
        {":version 2.0\n", {"Unsupported AMC version (2.00)."}},
        {":version 2.1\n:Degrees\n", {"Unrecognized key word \"Degrees\"."}},
        {":name walk\n:version 2.1\n", {"Unrecognized key word \"name\"."}},
        {":samples\n", {"Unrecognized key word \"samples\"."}},
        {":samples-per-second 0\n", {"Invalid value for \"samples-per-second\"."}},
        {":samples-per-second 30fps\n", {"Invalid value for \"samples-per-second\"."}},
        {":version 2.1\n:sample-offset 1.5\n", {"Invalid value for \"samples-offset\"."}},
        {":custom-specified\n", {"The AMC data format mode, custom-specified is not supported."}},
        {":DEGREES\n1\n", {"Expecting :fully-specified."}},
        {":radians\n1\n", {"Expecting :fully-specified."}},
        {":fully-specified\n1\n", {"Expecting :degrees or :radians."}},
        {":version 2.1\n1\n", {"Expecting :samples."}},
        {":version 2.1\n:frame-range\n", {"Expecting start frame for :frame-range."}},
        {":version 2.1\n:FRAME-RANGE x 1 30\n", {"Invalid value for the start frame of :FRAME-RANGE."}},
        {":version 2.1\n:frame-range 1\n", {"Expecting end frame for :frame-range."}},
        {":version 2.1\n:frame-range 1 y 30\n", {"Invalid value for the end frame of :frame-range."}},
        {":version 2.1\n:frame-range 10 5 30\n", {"The end frame cannot be before the start frame for :frame-range."}},
        {":version 2.1\n:frame-range 1 10\n", {"Expecting fps for :frame-range."}},
        {":version 2.1\n:frame-range 1 10 z\n", {"Invalid value for the fps of :frame-range."}},
        {":version 2.1\n:frame-range 1 10 0\n", {"Invalid value for fps of :frame-range."}},
        {":version 2.1\n:scale\n", {"Expecting factor for :scale."}},
        {":version 2.1\n:scale 0\n", {"Invalid factor for :scale."}},
        {":version 2.1\n:scale 2 hips more\n", {"Unexpected \"more\" encountered."}},
        {":version 2.1\n:scale 2\n:scale 3\n", {"A global scale factor can only be specified once."}},
        {":version 2.1\n:scale 2 hips\n:scale 3 hips\n", {"A scale factor for hips has been specified more than once."}},
        {":version 2.1\n:rotate-offset\n",
         {"Expecting value for x.", "Unable to read the offset vector for :rotate-offset."}},
        {":version 2.1\n:rotate-offset 0 0 xyz\n",
         {"Invalid value for z.", "Unable to read the offset vector for :rotate-offset."}},
        {":version 2.1\n:rotate-offset 0 0 90\n", {"Expecting the rotation order for :rotate-offset."}},
        {":version 2.1\n:rotate-offset 0 0 90 xxz\n", {"Unable to read the rotation order for :rotate-offset."}},
        {":version 2.1\n:rotate-offset 0 0 90 xyz hips more\n", {"Unexpected value \"more\" for :rotate-offset."}},
        {":version 2.1\n:rotate-offset 0 0 90 xyz\n:rotate-offset 1 0 0 zyx\n",
         {"More than one default :rotate-offset is specified."}},
        {":version 2.1\n:rotate-offset 0 0 90 xyz a\n:rotate-offset 1 0 0 zyx a\n",
         {"More than one :rotate-offset specified for a."}},
        {":version 2.1\n:translate-offset 1\n",
         {"Expecting value for y.", "Unable to read the offset vector for :translate-offset."}},
        {":version 2.1\n:translate-offset 1 2 3 hips more\n", {"Unexpected \"more\" encountered for :translate-offset."}},
        {":version 2.1\n:translate-offset 1 2 3\n:translate-offset 1 2 3\n",
         {"More than one default :translate-offset is specified."}},
        {":version 2.1\n:timecode-specification\n  vitc\n:samples\n",
         {"Expected timecode base rate.", "Unable to read :timecode-specification section."}},
        {":version 2.1\n:timecode-specification\n  vitc",
         {"Unexpected end of input.", "Unable to read :timecode-specification section."}},
        {":version 2.1\n:timecode-specification\n  vitc 0df\n",
         {"Invalid value specified for base rate of timecode (0df).", "Unable to read :timecode-specification section."}},
        {":version 2.1\n:asf-reference-begin\n:asf-reference-end\n:asf-reference-begin\n",
         {"The :asf-reference-begin section is specified more than once."}},
        {":skin\n begin\n begin\n", {"Skin \"begin\" encountered before expected \"end\"."}},
        {":skin\n end\n", {"Unexpected \"end\" encountered in skin section."}},
        {":skin\n begin\n:fully-specified\n", {"Expected \"end\" to conclude skin section."}},
        {":skin\n begin", {"Unexpected end of input."}},
        {":asf-scale 1\n begin\n name lfemur\n factor 2\n end\n:asf-scale 1 hips\n begin\n name lfemur\n factor 3\n "
         "end\n:fully-specified\n:degrees\n1\n",
         {"Bone \"lfemur\" is specified in more than one :asf-scale sections."}},
        {":asf-scale 1\n:asf-scale 2\n", {"A global scale factor can only be specified once."}},
        {":version 2.1\n:const\n  size abc\n",
         {"Unquoted value for :const \"size\" must be numeric.", "Unable to read :const section."}},
        {":version 2.1\n:const-override\n  gain 2\n",
         {"No bone name is specified for constant override \"gain\".", "Unable to read :const-override section."}},
        {":version 2.1\n:const\n  mass \"x\"\n  mass.type \"int\"\n:samples\n",
         {"Expecting numeric value for constant \"mass\"."}},
        {":version 2.1\n:units\n  length furlong\n", {"Unable to read :units section."}},
        {":version 2.1\n:documentation\nnot indented\n", {"Unable to read :documentation section."}},
        {":version 2.1\n:asf-reference-begin\nanything\n", {"Error reading file."}},
    };
    for (const Case& c : cases) {
        // Each row gets a new header, so an entry left by one text cannot count as a duplicate in
        // the next.
        ZaAMCHeader h;
        // Only as many messages as the row lists are compared, taken from the end. Where a row
        // lists two, the first is the cause and the second is the section that gave up.
        EXPECT_EQ(lastOf(headerErrors(h, c.text), c.last.size()), c.last) << c.text;
    }
}

TEST_F(AMCReader, RelativeASFPathWithoutBaseDirectory)
{
    // Without a base directory a relative path cannot be resolved, and the three messages lead
    // from the cause up to the key word that failed.
    ZaAMCHeader h;
    EXPECT_EQ(headerErrors(h, ":version 2.1\n:asf leg.asf\n:samples\n", ZtStr()),
              (std::vector<std::string>{"Unable to determine the current working directory.",
                                        "The base directory of the amc path could not be determined.",
                                        "Unable to resolve the value for :asf."}));
    // With a base directory the path is joined to it. The skeleton itself is not opened, so
    // /data/takes does not have to exist.
    EXPECT_TRUE(headerErrors(h, ":version 2.1\n:asf leg.asf\n:samples\n", ZtStr("/data/takes")).empty());
    EXPECT_EQ(h.asfPath.text(), "/data/takes/leg.asf");
    // Variables are expanded before the path is judged. The result starts with "/", so the missing
    // base directory no longer matters.
    ScopedEnv env("AMC_TEST_DIR", "/skeletons");
    EXPECT_TRUE(headerErrors(h, ":version 2.1\n:asf $AMC_TEST_DIR/leg.asf\n:samples\n", ZtStr()).empty());
    EXPECT_EQ(h.asfPath.text(), "/skeletons/leg.asf");
}

// ----------------------------------------------------------------------------------------
// Header values

TEST_F(AMCReader, CommentsBeforeTheFirstKeywordAreKept)
{
    ZaAMCHeader h;
    // Blanks before the "#" are dropped, and "# three" is left out because the first key word has
    // passed by then.
    ASSERT_TRUE(headerErrors(h, "#one\n  # two\n:fully-specified\n# three\n:degrees\n1\n").empty());
    EXPECT_EQ(h.comment.text(), "#one\n# two\n");
    // With no comment ahead of the first key word, the first one after it is kept alone; "#second"
    // and "#third" are not.
    ASSERT_TRUE(headerErrors(h, ":fully-specified\n#first\n#second\n:degrees\n#third\n1\n").empty());
    EXPECT_EQ(h.comment.text(), "#first\n");
    // The same header object is used again, so the unset comment also shows that a new read does
    // not keep the old one.
    ASSERT_TRUE(headerErrors(h, kBody11).empty());
    EXPECT_FALSE(h.comment.isSet());
}

TEST_F(AMCReader, KeywordValues)
{
    ZaAMCHeader h;
    // One text covers the 2.1 key words at once, with the odd forms mixed in: capitals, a trailing
    // comment, surplus words after the frame rate and after :samples, and entries both with and
    // without a body.
    ASSERT_TRUE(headerErrors(h, std::string(kHead21) +
                                    ":NAME a long walk   # the take\n"
                                    ":samples-per-second 120\n"
                                    ":sample-offset -3\n"
                                    ":frame-range unknown 100 30 ignored\n"
                                    ":units\n  length mm\n  angle rad\n"
                                    ":documentation\n  First line.\n    Second line.\n"
                                    ":timecode-specification\n  vitc 30df hips lfemur\n  ltc 25--\n  aux unknown\n"
                                    ":scale 2\n:scale 0.5 hips\n"
                                    ":rotate-offset 0 0 90 xyz\n:rotate-offset 1 2 3 zyx hips\n"
                                    ":translate-offset 1 2 3 hips\n"
                                    ":skin\n  begin\n    name leg\n  end\n"
                                    ":fully-specified-by-channel\n"
                                    ":samples trailing words\n")
                    .empty());
    EXPECT_EQ(h.name.text(), "a long walk");
    EXPECT_EQ(h.samplesPerSecond, 120.0f);
    EXPECT_EQ(h.sampleOffset, -3);
    // "unknown" in place of the start frame sets the flag, and the end and the rate are still read
    // from the words after it.
    EXPECT_TRUE(h.startUnknown);
    EXPECT_FALSE(h.endUnknown);
    EXPECT_EQ(h.end, 100.0f);
    EXPECT_EQ(h.framesPerSecond, 30.0f);
    EXPECT_EQ(h.lengthUnits.unit, ZaASFUnits::Millimetres);
    EXPECT_EQ(h.angleUnits.unit, ZaASFUnits::Radians);
    // The :units section gave no mass, so that unit stays at 0, meaning not set.
    EXPECT_EQ(h.massUnits.unit, 0);
    // The indentation of the first line is taken off the lines after it. The second line stood
    // four blanks in and the first two, so two blanks remain, and no line break ends the text.
    EXPECT_EQ(h.documentation.text(), "First line.\n  Second line.");
    ASSERT_EQ(h.timecodeSpecs.size(), 3u);
    const ZaAMCTimecodeSpec& vitc = h.timecodeSpecs[0];
    // The letters after the rate give the drop-frame setting: "30df" is known to drop frames,
    // while "25--" below has a known rate and an unknown setting.
    EXPECT_TRUE(!vitc.rateUnknown && vitc.rate == 30.0f && vitc.dropFrame && !vitc.dropFrameUnknown);
    EXPECT_EQ(vitc.bodies, (std::vector<ZtStr>{ZtStr("hips"), ZtStr("lfemur")}));
    const ZaAMCTimecodeSpec& ltc = h.timecodeSpecs[1];
    EXPECT_TRUE(!ltc.rateUnknown && ltc.rate == 25.0f && ltc.dropFrameUnknown);
    EXPECT_TRUE(h.timecodeSpecs[2].rateUnknown);
    ASSERT_EQ(h.scaleFactors.count(), 2);
    // A scale without a body name is the default and has a null body. It stands beside the entry
    // for hips, and the two do not count as duplicates.
    EXPECT_TRUE(h.scaleFactors[0]->body.isNull());
    EXPECT_EQ(h.findScaleFactor(ZtStr("hips"))->factor, 0.5f);
    const ZaAMCRotateOffset* def = h.findRotateOffset(ZtStr());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->angles, ZtPoint(0, 0, 90));
    const ZaAMCRotateOffset* hips = h.findRotateOffset(ZtStr("hips"));
    ASSERT_NE(hips, nullptr);
    // The order is stored as axis numbers from 1, so zyx starts with 3.
    EXPECT_EQ(hips->order[0], 3);
    EXPECT_EQ(h.findTranslateOffset(ZtStr("hips"))->offset, ZtPoint(1, 2, 3));
    // Mode 1 comes from :fully-specified-by-channel and makes the samples read as channel=value
    // pairs.
    EXPECT_EQ(h.dataMode, 1);
}

TEST_F(AMCReader, ReferenceTextEndsAtItsMarkerInAnyCase)
{
    ZaAMCHeader h;
    // The end marker is given in mixed case with words after it and still ends the section. The
    // lines before it keep their indentation, trailing blanks and carriage returns, since the text
    // is a document of its own.
    ASSERT_TRUE(headerErrors(h, std::string(kHead21) +
                                    ":asf-reference-begin\n"
                                    ":version 2.10\n"
                                    "  # kept as written \r\n"
                                    ":ASF-Reference-End and more\n"
                                    ":samples\n")
                    .empty());
    EXPECT_EQ(h.asfReferenceText.text(), ":version 2.10\n  # kept as written \r\n");
    ASSERT_TRUE(headerErrors(h, std::string(kHead21) + ":asf-reference-begin\n:asf-reference-end\n:samples\n").empty());
    // A section with nothing in it leaves the text unset, which callers can tell from a text that
    // is empty. The text of the read before is gone as well.
    EXPECT_FALSE(h.asfReferenceText.isSet());
}

TEST_F(AMCReader, ASecondConstSectionReplacesTheFirst)
{
    ZaAMCHeader h;
    // Sections of the same kind are not merged. Only height is left of the constants, and only the
    // override for node b remains.
    ASSERT_TRUE(headerErrors(h, std::string(kHead21) +
                                    ":const\n  gain 2 a b\n:const\n  height 1.75\n"
                                    ":const-override\n  gain 3 a\n:const-override\n  gain 4 b\n:samples\n")
                    .empty());
    ASSERT_EQ(h.constants.size(), 1u);
    EXPECT_EQ(h.constants[0]->name, "height");
    ASSERT_EQ(h.constantOverrides.size(), 1u);
    EXPECT_EQ(h.constantOverrides[0]->node, "b");
}

TEST_F(AMCReader, ConstantTypeFailureEmptiesTheConstants)
{
    ZaAMCHeader h;
    // The type line contradicts the quoted value read before it. The returned messages are not
    // needed here, as the point is that no half-checked constants are left behind.
    headerErrors(h, std::string(kHead21) + ":const\n  mass \"x\"\n  mass.type \"int\"\n:samples\n");
    EXPECT_TRUE(h.constants.empty());
}

// ----------------------------------------------------------------------------------------
// Samples

TEST_F(AMCReader, DropFractions)
{
    // At 0.25 three blocks of ten go, numbers 2, 6 and 10; at 0.5 every second one goes. The first
    // sample stays even at 1.0.
    struct Case
    {
        float fraction;
        std::vector<int> kept;
    } cases[] = {
        {0.0f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0.25f, {1, 3, 4, 5, 7, 8, 9}},
        {0.5f, {1, 3, 5, 7, 9}},
        {1.0f, {1}},
    };
    for (const Case& c : cases) {
        ZaAMCDocument doc;
        readAMC(doc, samples21({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), c.fraction);
        EXPECT_TRUE(taggedMessageTexts().empty()) << c.fraction;
        EXPECT_EQ(sampleNumbers(doc), c.kept) << c.fraction;
        // Each kept sample still holds its own values.
        for (int i = 0; i < doc.samples.count(); ++i)
            EXPECT_EQ(doc.samples[i].dofGroups[0].values[0].number, doc.samples[i].number);
        ZtGlobalStatus().clear();
    }
}

TEST_F(AMCReader, SampleFailuresResetTheDocument)
{
    struct Case
    {
        // The row 3 1 3 shows two things: numbers may go down without an error, and a repeat is
        // looked for among all samples read so far, not only the one before.
        std::string text;
        // The last message listed is the document's own "Unable to read sample.", and the ones
        // before it, where given, tell what went wrong inside the block.
        std::vector<std::string> last;
    } cases[] = {
        {samples21({1, 2, 2}), {"Sample 2 specified more than once."}},
        {samples21({3, 1, 3}), {"Sample 3 specified more than once."}},
        {":version 2.1\n:samples\n1\nroot 1\n2\nwho 2\n",
         {"Unexpected root/bone name \"who\" in sample 2.", "Unable to read sample."}},
        {":version 2.1\n:samples\n0\n", {"Unable to read sample."}},
        {":version 2.1\n:timecode-specification\n  master 35555555555550\n:samples\n1 10:00:00:00\n",
         {"Invalid value \"10:00:00:00\" for timecode.", "Unable to read timecode for sample 1.",
          "Unable to read sample."}},
        {":fully-specified\n:degrees\nroot 1 2\n", {"Unable to read sample number.", "Unable to read sample."}},
    };
    for (const Case& c : cases) {
        ZaAMCDocument doc;
        readAMC(doc, c.text);
        EXPECT_EQ(lastOf(errors(), c.last.size()), c.last) << c.text;
        // A failure among the samples throws away the whole document, including the header that
        // was read correctly. That is why the version is back at 1.1 although most texts here say
        // 2.1.
        EXPECT_EQ(doc.samples.count(), 0) << c.text;
        EXPECT_EQ(doc.nodeNames.count(), 0) << c.text;
        EXPECT_EQ(doc.version, 1.1f) << c.text;
        ZtGlobalStatus().clear();
    }
}

TEST_F(AMCReader, RepeatedNumbersInDroppedBlocksAreNotTested)
{
    ZaAMCDocument doc;
    // At 0.5 the second and fourth blocks are skipped. Those are the repeats, so samples 1 and 2
    // are read once each and no error comes up.
    readAMC(doc, samples21({1, 1, 2, 2}), 0.5f);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(sampleNumbers(doc), (std::vector<int>{1, 2}));
}

TEST_F(AMCReader, EndsOfInput)
{
    // A 2.1 file may end right after :samples, with or without a line break, and simply has no
    // samples. A last number without node lines still counts as a sample.
    struct Case
    {
        std::string text;
        std::vector<int> numbers;
    } cases[] = {
        {":version 2.1\n:samples\n", {}},
        {":version 2.1\n:samples", {}},
        {":version 2.1\n:samples\n\n  \n", {}},
        {":version 2.1\n:samples\n1\nroot 1\n2", {1, 2}},
        {":fully-specified\n:degrees\n1", {1}},
    };
    for (const Case& c : cases) {
        ZaAMCDocument doc;
        readAMC(doc, c.text);
        EXPECT_TRUE(errors().empty()) << c.text << errorText();
        EXPECT_EQ(sampleNumbers(doc), c.numbers) << c.text;
        ZtGlobalStatus().clear();
    }
    ZaAMCDocument doc;
    // Without a 2.1 version line the header is ended by the first sample number. Input that stops
    // before it is an incomplete header, not a document without samples.
    readAMC(doc, ":fully-specified\n:degrees\n");
    EXPECT_EQ(errors(), (std::vector<std::string>{"Error reading file.", "Unable to read AMC header."}));
}

TEST_F(AMCReader, SampleLimitAndFirstSample)
{
    // More samples than one growth step, each with a timecode and a tag.
    std::string text = ":version 2.1\n:timecode-specification\n  vitc 30\n:samples\n";
    for (int n = 1; n <= 300; ++n)
        text += std::to_string(n) + " 10:00:00:0" + std::to_string(n % 10) + "\n# :take \"t" + std::to_string(n) +
                "\"\nroot " + std::to_string(n) + "\n";
    ZaAMCDocument doc;
    std::istringstream in(text);
    // Keeps sample 1 only, yet the input is at its end afterwards, so the 299 remaining blocks are
    // consumed as well.
    doc.readFirstSample(in, ZtStr());
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(sampleNumbers(doc), (std::vector<int>{1}));
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());

    std::istringstream limited(text);
    // The two numbers are the largest count of samples to keep and the fraction to drop, here 2
    // and none.
    doc.read(limited, ZtStr(), 2, 0.0f);
    EXPECT_EQ(sampleNumbers(doc), (std::vector<int>{1, 2}));
    // The same document is read into once more, so the count of 300 also shows that the two
    // samples from before were replaced and not added to.
    readAMC(doc, text);
    EXPECT_EQ(doc.samples.count(), 300);
    // Sample 300 sits at index 299 and has frame 300 % 10 = 0. Checking entries this far in shows
    // that timecodes, tags and values stayed together while the list grew.
    EXPECT_EQ(sampleText(doc.samples[299]), "300 10:00:00:00 {take \"t300\"} | root t1:300");
    EXPECT_EQ(sampleText(doc.samples[250]), "251 10:00:00:01 {take \"t251\"} | root t1:251");
}

TEST_F(AMCReader, CancelStopsAtTwentySamplesAndResets)
{
    int asked = 0;
    // The hook is a plain function pointer with a context argument, so the lambda captures nothing
    // and counts through the pointer. It says no the first time and yes from the second time on.
    ZtSetCancelHook([](void* count) { return ++*static_cast<int*>(count) >= 2; }, &asked);
    std::vector<int> numbers;
    for (int n = 1; n <= 50; ++n)
        numbers.push_back(n);
    ZaAMCDocument doc;
    readAMC(doc, samples21(numbers));
    // The hook is global and holds the address of a local variable, so it has to be removed before
    // this function returns.
    ZtSetCancelHook(nullptr, nullptr);
    // Being asked exactly twice shows that reading stopped at the first yes. A canceled read then
    // leaves an empty document, like a failed one.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Canceled."}));
    EXPECT_EQ(doc.samples.count(), 0);
}

TEST_F(AMCReader, TimecodeWarnings)
{
    // The three streams differ in their drop-frame setting: vitc drops frames, ltc does not, and
    // free leaves it open. In the output ";" before the frame means drop frame.
    ZaAMCDocument doc;
    readAMC(doc, ":version 2.1\n:timecode-specification\n  vitc 30df\n  ltc 30\n  free 30--\n:samples\n"
                 "1 10:00:00:45 10:00:00:01 10:00:00;01\nroot 1\n"
                 "2 10:00:00:02 10:00:00;02 10:00:00:02\nroot 2\n");
    // Each kind of warning comes once, not once per value. The last one names the changed streams
    // in alphabetical order, and free is missing because its values were accepted with either
    // separator.
    EXPECT_EQ(taggedOldestFirst(),
              (std::vector<std::string>{
                  "W: Timecode sample values were adjusted to conform to their specification's frame rates.",
                  "W: Incorrect drop frame indicator in timecode value.",
                  "W: Improper timecode values were modified for the following timecode specs: ltc vitc"}));
    // At 30 frames per second the highest frame is 29, so 45 is lowered to 29. The separator of
    // vitc is corrected to ";" at the same time.
    EXPECT_EQ(samplesText(doc)[0], "1 10:00:00;29 10:00:00:01 10:00:00;01 | root t1:1");
    EXPECT_EQ(samplesText(doc)[1], "2 10:00:00;02 10:00:00:02 10:00:00:02 | root t1:2");
}

TEST_F(AMCReader, ReadingStartsOverOnlyAfterAGoodHeader)
{
    ZaAMCDocument doc;
    readAMC(doc, ":version 2.1\n:name first\n:samples\n1\nroot 1\nlfemur 2\n");
    ASSERT_EQ(doc.nodeNames.count(), 2);
    // A bad header is noticed before the document is touched, so the name and the sample of the
    // first read are still there. A failure among the samples, by contrast, empties the document.
    readAMC(doc, ":version 2.1\n:bogus\n");
    EXPECT_EQ(errors(), (std::vector<std::string>{"Unrecognized key word \"bogus\".", "Unable to read AMC header."}));
    EXPECT_EQ(doc.name.text(), "first");
    EXPECT_EQ(doc.samples.count(), 1);
    ZtGlobalStatus().clear();
    // A good header clears what was there. The old name is gone, and hips is accepted although the
    // first file listed only root and lfemur.
    readAMC(doc, ":version 2.1\n:samples\n5\nhips 1 2\n");
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(doc.name.isSet());
    EXPECT_EQ(samplesText(doc), (std::vector<std::string>{"5 | hips t1:1 t1:2"}));
}

TEST_F(AMCReader, ByPathMessages)
{
    ZaAMCDocument doc;
    doc.readFile("/nonexistent/walk.amc");
    EXPECT_EQ(lastOf(errors(), 1), (std::vector<std::string>{"Unable to open \"/nonexistent/walk.amc\"."}));
    ZtGlobalStatus().clear();
    doc.readFirstSampleFile("/nonexistent/walk.amc");
    // This call puts single quotes around the path, unlike the other two, and the texts are
    // compared exactly.
    EXPECT_EQ(lastOf(errors(), 1), (std::vector<std::string>{"Unable to open '/nonexistent/walk.amc'."}));
    ZtGlobalStatus().clear();
    EXPECT_FALSE(ZaReadAMCHeaderFile("/nonexistent/walk.amc", nullptr, true));
    EXPECT_EQ(lastOf(errors(), 1), (std::vector<std::string>{"Unable to open \"/nonexistent/walk.amc\"."}));
    ZtGlobalStatus().clear();

    ScratchDir dir;
    const std::string bad = dir.path() + "/bad.amc";
    // The second block repeats number 1, an error that shows only when more than the first sample
    // is read.
    ASSERT_TRUE(writeFile(bad, ":version 2.1\n:samples\n1\nroot 1\n1\nroot 2\n"));
    doc.readFile(bad.c_str());
    // The reader's own message comes first, and the call by path adds one that names the file.
    EXPECT_EQ(lastOf(errors(), 2), (std::vector<std::string>{"Sample 1 specified more than once.",
                                                            "Unable to read \"" + bad + "\"."}));
    ZtGlobalStatus().clear();
    // The same file succeeds here, since the repeated number stands in a block that is not kept.
    doc.readFirstSampleFile(bad.c_str());
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(doc.samples.count(), 1);

    ZaAMCHeader h;
    // The last argument says whether to leave the skeletons out. The second call with the same
    // header therefore also has to drop the skeleton that the first one loaded.
    EXPECT_TRUE(ZaReadAMCHeaderFile(fixture("walk21.amc").c_str(), &h, false));
    EXPECT_NE(h.asfDocument, nullptr);
    EXPECT_TRUE(ZaReadAMCHeaderFile(fixture("walk21.amc").c_str(), &h, true));
    EXPECT_EQ(h.asfDocument, nullptr);
    // A null header is allowed: the file is checked and the content is not given to anyone.
    EXPECT_TRUE(ZaReadAMCHeaderFile(fixture("walk21.amc").c_str(), nullptr, true));
}

TEST_F(AMCReader, CompressedFilesAreReadToTheirEnd)
{
    ScratchDir dir;
    const std::string plain = dir.path() + "/walk.amc";
    std::string text = readFile(fixture("walk11.amc"));
    // Numbers 4 to 2999 follow the three samples of the fixture, which makes 2999 samples and a
    // text long enough that the header is only a small part of it.
    for (int n = 4; n < 3000; ++n)
        text += std::to_string(n) + "\nroot 1 2 3 4 5 6\nlfemur 1 2 3\nltibia 4\n";
    ASSERT_TRUE(writeFile(plain, text));
    // gzip replaces the plain file with one ending in .gz, so from here on only the compressed
    // name exists. The test needs the gzip program on the path.
    ASSERT_EQ(std::system(("gzip -f '" + plain + "'").c_str()), 0);
    ZaAMCHeader h;
    // Only the header is wanted while thousands of lines are still to come. Leaving off early must
    // not turn into a message about the decompression.
    EXPECT_TRUE(ZaReadAMCHeaderFile((plain + ".gz").c_str(), &h, true));
    EXPECT_TRUE(taggedMessageTexts().empty());
    ZaAMCDocument doc;
    doc.readFirstSampleFile((plain + ".gz").c_str());
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_EQ(doc.samples.count(), 1);
    doc.readFile((plain + ".gz").c_str(), 0.5f);
    EXPECT_TRUE(taggedMessageTexts().empty());
    // Of 2999 samples every second one is dropped, so the odd numbers 1 to 2999 remain, which are
    // 1500.
    EXPECT_EQ(doc.samples.count(), 1500);
}

// ----------------------------------------------------------------------------------------
// Copies

TEST_F(AMCReader, CopiesAreDeepAndRelinked)
{
    // Held by pointer so that the source can be destroyed in the middle of the test while its
    // copies live on.
    auto doc = std::make_unique<ZaAMCDocument>();
    doc->readFile(fixture("walk21.amc").c_str());
    ASSERT_TRUE(errors().empty());
    const std::vector<std::string> expected = samplesText(*doc);
    ZaAMCDocument copy(*doc);
    ZaAMCDocument assigned;
    // The target already has a sample and a node name of its own, so the assignment has to replace
    // content and not just fill an empty document.
    readAMC(assigned, samples21({7}));
    assigned = *doc;
    doc.reset();   // the source goes; the copies keep their own parts
    for (ZaAMCDocument* d : {&copy, &assigned}) {
        EXPECT_EQ(samplesText(*d), expected);
        ASSERT_NE(d->asfDocument, nullptr);
        EXPECT_EQ(d->constants.size(), 3u);
        for (int s = 0; s < d->samples.count(); ++s) {
            // Samples and groups hold pointers to a document's name list. After a copy they must
            // lead to the copy's own list, since those of the source were freed with it.
            EXPECT_EQ(d->samples[s].nodeNames, &d->nodeNames);
            for (int g = 0; g < d->samples[s].dofGroups.count(); ++g)
                EXPECT_EQ(d->samples[s].dofGroups[g].name, &d->nodeNames.names[static_cast<size_t>(g)]);
        }
        // The lookup by name has to work on the new list too, and it ignores case.
        EXPECT_NE(d->samples[0].findDOFGroup("LFEMUR"), nullptr);
    }
}

TEST_F(AMCReader, SetNodeNamesAndSamplesRelink)
{
    ZaAMCDocument source;
    readAMC(source, samples21({1, 2}));
    ZaAMCDocument doc;
    // The samples are copied from a document with other names, so their links have to be moved to
    // this document's list.
    doc.setSamples(source.samples);
    // Groups and names belong together by position, so group 0 is called pelvis from now on. The
    // source keeps its own list and still says root.
    doc.setNodeNames({ZaOptionalText(std::string("pelvis"))});
    for (int s = 0; s < doc.samples.count(); ++s)
        EXPECT_STREQ(doc.samples[s].dofGroups[0].nameText(), "pelvis");
    EXPECT_STREQ(source.samples[0].dofGroups[0].nameText(), "root");
    EXPECT_NE(doc.samples[1].findDOFGroup("Pelvis"), nullptr);
}

// ----------------------------------------------------------------------------------------
// Numbers of node lines, converted in place, against what strtod makes of the whole word

TEST_F(AMCReader, NodeLineNumbersReadAsStrtodReadsTheWholeWord)
{
    // The words lie on the edges of conversion: signed zero, many digits, the smallest and largest
    // doubles and values just beyond them, hexadecimal, infinity and nan, and words such as "1.5x"
    // that only start like a number.
    const char* const words[] = {
        "0", "-0", "+1.5", ".5", "5.", "-.5e-3", "1e5", "1E+05", "00012", "9.37220001", "-17.3197994",
        "0.1000000000000000055511151231257827021181583404541015625", "12345678901234567890123456789.5",
        "2.2250738585072011e-308", "4.9e-324", "2.4703282292062327e-324", "1e-400", "1.7976931348623157e308",
        "1.7976931348623159e308", "1e400", "-1e400", "0x1p3", "0X1.8P1", "-0x.8", "inf", "-Infinity", "nan",
        "NaN(12)", "1e", "1e+", "1.5x", "+", "-", ".", "--1", "1.2.3", "1,5", "e5",
    };
    for (const char* word : words) {
        char* end = nullptr;
        const double expected = std::strtod(word, &end);
        // A word counts as a number only when strtod used all of it. For "1e" it stops after the
        // 1, so the whole word has to be kept as text.
        const bool number = end != word && *end == '\0';
        for (const bool byChannel : {false, true}) {
            // The second sample is a check on position: finding two samples shows that the reader
            // took exactly this word and went on at the right place.
            const std::string text = std::string(byChannel ? ":version 2.1\n:fully-specified-by-channel\n:samples\n"
                                                           : ":fully-specified\n:degrees\n") +
                                     "1\nroot " + (byChannel ? "rx=" : "") + word + "\n2\nroot " +
                                     (byChannel ? "rx=" : "") + "0\n";
            ZaAMCDocument doc;
            readAMC(doc, text);
            const std::string label = std::string(word) + (byChannel ? " by channel" : " by position");
            // By position an infinite or nan value is an error, and 1e400 belongs here too because
            // strtod turns it into infinity. By channel the same word is accepted and kept as
            // text, so it falls through to the checks below.
            if (number && !byChannel && (std::isnan(expected) || std::isinf(expected))) {
                ASSERT_FALSE(errors().empty()) << label;
                EXPECT_EQ(errors()[0], std::string("Invalid floating point value (") +
                                           (std::isnan(expected) ? "nan" : "inf") + ").")
                    << label;
                ZtGlobalStatus().clear();
                continue;
            }
            ASSERT_TRUE(errors().empty()) << label << errorText();
            ASSERT_EQ(doc.samples.count(), 2) << label;
            const ZaAMCChannelValue& v = doc.samples[0].dofGroups[0].values.at(0);
            if (number && std::isfinite(expected)) {
                EXPECT_EQ(v.type, ZaAMCChannelValue::Double) << label;
                EXPECT_EQ(v.number, expected) << label;
                // Zero and minus zero compare as equal, so the sign has to be checked on its own.
                EXPECT_EQ(std::signbit(v.number), std::signbit(expected)) << label;
                // A converted number keeps no text beside it; the text is there only for values
                // that stay words.
                EXPECT_TRUE(v.text().isNull()) << label;
            } else {
                EXPECT_EQ(v.type, ZaAMCChannelValue::Word) << label;
                EXPECT_STREQ(v.text().chars(), word) << label;
            }
        }
    }
}

// ----------------------------------------------------------------------------------------
// Samples of plain numbers, kept packed: read, written, checked and copied as records are

namespace {

// A helper that fails the test if writing reports anything, so callers can compare the returned
// text directly.
std::string writtenText(ZaAMCDocument& doc)
{
    std::ostringstream out;
    ZtStatusChain status;
    doc.write(out, status);
    EXPECT_FALSE(status.hasMessages());
    return out.str();
}

// Every sample's groups made records.
void unpackAll(ZaAMCDocument& doc)
{
    // Indexing a group is what turns a packed sample into records. The statement looks unused, but
    // without it the reference document would stay packed and the comparisons would prove nothing.
    for (int s = 0; s < doc.samples.count(); ++s)
        if (doc.samples[s].dofGroups.count() > 0)
            doc.samples[s].dofGroups[0];
}

}  // namespace

TEST_F(AMCReader, PackedSamplesReadAndWriteAsRecords)
{
    struct Case
    {
        const char* label;
        std::string text;
        std::vector<bool> packed;   // per sample, as read
    };
    const std::string by11 = ":fully-specified\n:degrees\n";
    const std::string byChannel = ":version 2.1\n:fully-specified-by-channel\n:samples\n";
    // Packing is decided for each sample by itself: a word, an unknown or a quoted text keeps only
    // its own sample as records, while its neighbours are packed. The numbers include some that
    // single precision holds exactly and some that need double, and missing, reordered or empty
    // node lines pack as well.
    const Case cases[] = {
        {"single precision numbers", by11 + "1\nroot 0 -0 1.5 1e5 -2.25 3\nlfemur 0.5 0 0\n", {true}},
        {"double precision numbers", by11 + "1\nroot 0.1 1e300 4.9e-324 -17.3197994 1 2\nlfemur 1e-40 0 0\n", {true}},
        {"the largest single and just beyond",
         by11 + "1\nroot 3.4028234663852886e38 0\n2\nroot 3.4028235677973366e38 0\n", {true, true}},
        {"single then double samples", by11 + "1\nroot 1 2\nlfemur 3\n2\nroot 0.1 2\nlfemur 3\n", {true, true}},
        {"a later sample without a node line", by11 + "1\nroot 1 2\nlfemur 3\n2\nlfemur 4\n3\nroot 5\n",
         {true, true, true}},
        {"a node line without values", by11 + "1\nroot\nlfemur 1\n2\nroot\nlfemur\n", {true, true}},
        {"a word, an unknown and a quoted text stay records",
         by11 + "1\nroot 1 2\n2\nroot w 2\n3\nroot unknown 2\n4\nroot \"a b\" 2\n5\nroot 1 2\n",
         {true, false, false, false, true}},
        {"tags and comments", by11 + "1\n:meta :take \"one\"\nroot 1 2 # note\n2\n# :cue \"b\"\nroot 3 4\n", {true, true}},
        {"timecodes", ":version 2.1\n:timecode-specification\n  vitc 30.000\n:samples\n1 10:00:00:01\nroot 1.25 2\n"
                      "2 10:00:00:02.5\nroot 0.3 2\n",
         {true, true}},
        {"continued lines", by11 + "1\nroot 1 \\\n2 3\nlfemur 4\\\n5\n", {true}},
        {"by channel", byChannel + "1\nroot rx=1 ry=0.1\nlfemur a.b=2 c:d=3\n2\nroot rx=4 ry=5\nlfemur a.b=6 c:d=7\n",
         {true, true}},
        {"by channel in another order and counts",
         byChannel + "1\nroot rx=1 ry=2\nlfemur rz=3\n2\nlfemur rz=4 rx=5\nroot ry=6 RX=7\n3\nroot\nlfemur rz=8\n",
         {true, true, true}},
        {"by channel, words and texts stay records",
         byChannel + "1\nroot rx=1 ry=2\n2\nroot rx=w ry=2\n3\nroot rx=\"a b\" ry=2\n4\nroot rx=nan ry=2\n5\nroot rx=1 "
                     "ry=2\n6\nroot rx=3 ry=4 # note\n",
         {true, false, false, false, true, true}},
        {"version 1.1 with by-channel data",
         ":version 1.1\n:fully-specified-by-channel\n:degrees\n1\nroot 1 2\n2\nroot 0.1 2\n", {true, true}},
    };
    for (const Case& c : cases) {
        ZaAMCDocument doc;
        readAMC(doc, c.text);
        ASSERT_EQ(taggedMessageTexts(), std::vector<std::string>()) << c.label;
        ASSERT_EQ(doc.samples.count(), static_cast<int>(c.packed.size())) << c.label;
        // isPacked has to be asked before a group is indexed, since indexing would change the
        // answer.
        for (int s = 0; s < doc.samples.count(); ++s)
            EXPECT_EQ(doc.samples[s].dofGroups.isPacked(), c.packed[static_cast<size_t>(s)]) << c.label << " " << s;
        // The same text is read a second time and unpacked; this document is the reference for
        // what the packed one has to give.
        ZaAMCDocument records;
        readAMC(records, c.text);
        unpackAll(records);
        // Copied while the samples are still as read, so copying packed storage is covered too.
        ZaAMCDocument copy(doc);
        {
            ZaAMCDocument gone(doc);
            doc = gone;   // assigned from a copy that then goes
        }
        const std::string expected = writtenText(records);
        ZtStatusChain check;
        doc.checkFiniteValues(check);
        EXPECT_FALSE(check.hasMessages()) << c.label;
        // Writing and the finite check come before the samples are looked at one by one, because
        // looking at a group by index would turn it into records first.
        EXPECT_EQ(writtenText(doc), expected) << c.label;
        EXPECT_EQ(writtenText(copy), expected) << c.label;
        EXPECT_EQ(samplesText(doc), samplesText(records)) << c.label;
        for (int s = 0; s < doc.samples.count(); ++s)
            for (int g = 0; g < doc.samples[s].dofGroups.count(); ++g)
                EXPECT_EQ(doc.samples[s].dofGroups[g].name, &doc.nodeNames.names[static_cast<size_t>(g)]) << c.label;
        // As a last step the written text is read again, which shows that the output is itself a
        // valid file with the same samples.
        ZaAMCDocument back;
        readAMC(back, expected);
        EXPECT_EQ(samplesText(back), samplesText(records)) << c.label;
    }
}

// The numbers of a packed sample come back with all their bits, and a group changed after
// reading is written changed.
TEST_F(AMCReader, PackedNumbersKeepTheirBitsAndTakeChanges)
{
    ZaAMCDocument doc;
    // Each number would be damaged by a careless use of single precision: the sign of -0, the
    // digits of 0.1, 1e-310, which is far below its range, and 16777217, which is 2^24 + 1 and the
    // first whole number it cannot hold.
    readAMC(doc, ":fully-specified\n:degrees\n1\nroot -0 0.1 1e-310 16777217 0.5\n");
    ASSERT_TRUE(doc.samples[0].dofGroups.isPacked());
    const ZaAMCValueList& values = doc.samples[0].dofGroups[0].values;
    ASSERT_EQ(values.size(), 5u);
    EXPECT_TRUE(std::signbit(values[0].number));
    EXPECT_EQ(values[1].number, 0.1);
    EXPECT_EQ(values[2].number, 1e-310);
    EXPECT_EQ(values[3].number, 16777217.0);
    EXPECT_EQ(values[4].number, 0.5);
    for (const ZaAMCChannelValue& v : values) {
        EXPECT_EQ(v.type, ZaAMCChannelValue::Double);
        // Values unpacked from storage have to look like freshly read ones: no unknown flag, no
        // channel name and no text.
        EXPECT_FALSE(v.unknown || v.channel.isSet() || !v.text().isNull());
    }
    // The change goes through a group taken by index, and the written text has to show the new 2
    // and not the stored 0.5.
    doc.samples[0].dofGroups[0].values[4].number = 2.0;
    // 1e-310 is a subnormal double with fewer significant bits, so its sixteen written digits read
    // 9.999999999999969e-311 although the value itself is unchanged.
    EXPECT_EQ(writtenText(doc), ":fully-specified\n:degrees\n1\nroot -0 0.1 9.999999999999969e-311 16777217 2 \n");
}

// ----------------------------------------------------------------------------------------
// Reading in the stream's buffer and through the stream

namespace {

// What a read of a whole document gave: samples, messages, stream state and bytes taken.
struct Reading
{
    std::vector<std::string> samples;
    std::vector<std::string> messages;
    std::string state;
    // Counts what the reader took from the buffer, so reading too far or stopping too early shows
    // even when the samples agree.
    size_t taken;
};

// Reads one document and records all that can be seen from outside. The locale set for streamOnly
// has the standard number formatting, so results must not change, but it does not compare equal to
// the classic locale, and that is what sends the reader the slow way.
Reading readThrough(PieceStreamBuffer& buffer, bool streamOnly)
{
    std::istream in(&buffer);
    // Another locale keeps the reader from the buffer: every token through the stream.
    if (streamOnly)
        in.imbue(std::locale(std::locale::classic(), new std::numpunct<char>));
    ZaAMCDocument doc;
    ZtGlobalStatus().clear();
    doc.read(in, ZtStr(), 0.0f);
    // Samples and messages are collected before the status is cleared again at the end, so the
    // next reading starts without old messages.
    Reading r{samplesText(doc), taggedOldestFirst(), "", buffer.taken()};
    r.state = std::string(in.eof() ? "eof " : "") + (in.fail() ? "fail " : "") + (in.bad() ? "bad" : "");
    ZtGlobalStatus().clear();
    return r;
}

}  // namespace

// Sample blocks read the same whether each line, word and number lies whole in the
// stream's buffer or runs past its end (every split of the text), and through the stream
// alone.
TEST_F(AMCReader, EverySplitOfTheBufferReadsAsOneBuffer)
{
    const std::string dofOrder = ":fully-specified\n:degrees\n";
    const std::string byChannel = ":version 2.1\n:timecode-specification\n  vitc 30\n:fully-specified-by-channel\n"
                                  ":samples\n";
    struct Case {
        const char* label;
        // Texts with a zero byte are built with an explicit length, since they would otherwise end
        // at that byte. Some of them have to fail and some have to pass, and in both cases the
        // outcome must not depend on how the text is cut up.
        std::string text;
        size_t samples;   // read without an error; SIZE_MAX: the read fails
    } cases[] = {
        {"comments, tags and values", dofOrder + "1\n# :take \"2\" :shot \"5\"\n:meta pose 1\nroot 0 -1.5 1e3 unknown w \"q r\"\n"
                                                 "knee 7\n2\n:META pose 2\nroot 1 2 3 4 5 6\n  knee 8  \n",
         2},
        {"line feeds after carriage returns", dofOrder + "1\r\nroot 1 2\r\n# c\r\n2\r\nroot 3 4\r\n", 2},
        {"continued node lines", dofOrder + "1\nroot 1 \\\n 2 \\\n3\nknee 4\n2\nroot 5\\\n6\nknee 7\n", 2},
        {"the last line without a line break", dofOrder + "1\nroot 1 2\n2\nroot 3 4", 2},
        {"a comment at the end", dofOrder + "1\nroot 1\n# end", 1},
        {"a number at the end", dofOrder + "1\nroot 1\n2", 2},
        {"words beside :meta", dofOrder + "1\n:metax 1\n:met 2\n", 1},
        {"numbers beyond int", dofOrder + "1\nroot 1\n99999999999999999999\nroot 2\n", 2},
        {"timecodes and channels", byChannel + "1 10:00:00:01\nroot tx=1 ty=-2 # c\nknee rx=3\n"
                                               "2 10:00:00:02 # tc\nroot tx=4 ty=5\nknee rx=6\n",
         2},
        {"a node line that fails", dofOrder + "1\nroot 1\nknee \"2\n", SIZE_MAX},
        {"a name not in the first sample", dofOrder + "1\nroot 1\n2\nhip 2\n", SIZE_MAX},
        {"a name given twice", dofOrder + "1\nroot 1\nroot 2\n", SIZE_MAX},
        {"a zero byte in a name", dofOrder + std::string("1\nro\0t 1\n", 9), SIZE_MAX},
        {"a zero byte after a number", dofOrder + std::string("1\nroot 1\n2\0x\nroot 2\n", 19), 2},
        {"a sample number below 1", dofOrder + "1\nroot 1\n0\nroot 2\n", SIZE_MAX},
    };
    for (const Case& c : cases) {
        // The whole text as one piece gives the reference reading, in which no token crosses the
        // end of the buffer.
        PieceStreamBuffer whole(c.text, c.text.size(), c.text.size());
        const Reading expected = readThrough(whole, false);
        if (c.samples == SIZE_MAX)
            EXPECT_FALSE(expected.messages.empty()) << c.label;
        else
            EXPECT_EQ(expected.samples.size(), c.samples) << c.label << "\n" << ::testing::PrintToString(expected.messages);
        // The first piece has its own length and the others have the given size. With pieces of 4
        // the cuts after a first piece of 1 fall at 1, 5, 9, after one of 2 at 2, 6, 10 and so on,
        // so the four starts together cut the text at every place.
        for (size_t size = 1; size <= 4; ++size) {
            for (size_t first = 1; first <= size; ++first) {
                PieceStreamBuffer pieces(c.text, first, size);
                const Reading got = readThrough(pieces, false);
                const std::string where = std::string(c.label) + ", pieces of " + std::to_string(size) +
                                          " after " + std::to_string(first);
                EXPECT_EQ(got.samples, expected.samples) << where;
                // Messages are compared for passing and failing texts alike, so an error has to be
                // found at the same point whichever way the text arrives.
                EXPECT_EQ(got.messages, expected.messages) << where;
                EXPECT_EQ(got.state, expected.state) << where;
                EXPECT_EQ(got.taken, expected.taken) << where;
            }
        }
        // The stream-only reading also gets its text in small pieces, here of 3, and has to match
        // the reference in samples, messages, final stream state and bytes taken.
        PieceStreamBuffer byStream(c.text, 3, 3);
        const Reading got = readThrough(byStream, true);
        EXPECT_EQ(got.samples, expected.samples) << c.label << ", through the stream";
        EXPECT_EQ(got.messages, expected.messages) << c.label << ", through the stream";
        EXPECT_EQ(got.state, expected.state) << c.label << ", through the stream";
        EXPECT_EQ(got.taken, expected.taken) << c.label << ", through the stream";
    }
}
