/*
 * These tests build AMC motion headers and documents in memory or from short texts, write them to
 * a string or to disk, and compare the result with exact expected text. Where reading back
 * matters, the written text goes through the reader again and the two sides are compared. Errors
 * travel by two routes: a status chain passed to the write call, and the process-wide status that
 * errors() and errorText() look at. A test that checks the second must therefore start with it
 * empty and clear it between steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "AMCTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZtStatus.h"

namespace {

// The global status outlives a test, and many checks here compare its complete message list.
// Clearing on both sides keeps messages from one test out of the next, also when a test ends early
// on an ASSERT.
class AMCWriter : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// Returns whatever reached the stream, even when the write reported a problem. Failure shows only
// in the chain, so callers check status as well as the text.
std::string headerText(const ZaAMCHeader& h, ZtStatusChain& status)
{
    std::ostringstream out;
    h.write(out, status);
    return out.str();
}

// Text and messages are independent results: NodeCountsMustAgree gets a message together with the
// whole text, while a refused constant gives a message and an empty string.
std::string documentText(ZaAMCDocument& doc, ZtStatusChain& status)
{
    std::ostringstream out;
    doc.write(out, status);
    return out.str();
}

// A null node makes a constant without a node name, written as a bare "gain 2". The helper hands
// the new object to the list and keeps no hold on it.
void addConstant(ZaAMCConstantList& list, const char* name, const char* node, float value)
{
    auto* c = new ZaAMCFloatConstant;
    c->name = name;
    c->node = node;
    c->value = value;
    list.push_back(c);
}

// The value is the plain text, without outer quotes or escapes. The writer adds those, so left
// "leg" comes out as "left \"leg\"".
void addText(ZaAMCConstantList& list, const char* name, const char* node, const char* value)
{
    auto* c = new ZaAMCStrConstant;
    c->name = name;
    c->node = node;
    c->value = value;
    list.push_back(c);
}

// Two samples of a single node with two values each. samples[1].dofGroups[0].values[0] is thus the
// 3 of the second sample and values[1] the 4, which the tests below overwrite with NaN.
const char* const kWalk21 = ":version 2.1\n:fully-specified\n:samples\n1\nroot 1 2\n2\nroot 3 4\n";

}  // namespace

// The version stays at its default, for which no :version line, no :name and no closing :samples
// line is written. The comment text goes out first and unchanged, with its own line breaks.
TEST_F(AMCWriter, Version11Header)
{
    ZaAMCHeader h;
    h.comment = std::string("#!first\n#!second\n");
    h.samplesPerSecond = 120.0f;
    h.angleUnits.unit = ZaASFUnits::Degrees;
    h.name = std::string("not written before 2.1");
    ZtStatusChain status;
    EXPECT_EQ(headerText(h, status), "#!first\n#!second\n:samples-per-second 120\n:fully-specified\n:degrees\n");
    // Unit 0 is written as radians, data mode 1 selects the by-channel keyword, and a rate of 0
    // drops the :samples-per-second line altogether. The same header object is reused, so the
    // comment lines stay.
    h.angleUnits.unit = 0;
    h.dataMode = 1;
    h.samplesPerSecond = 0.0f;
    EXPECT_EQ(headerText(h, status), "#!first\n#!second\n:fully-specified-by-channel\n:radians\n");
    EXPECT_FALSE(status.hasMessages());
}

// Sets nearly every header field so that one comparison fixes both the format of each section and
// the order of the sections. Constants, for example, come after the data mode line, and :samples
// closes the header.
TEST_F(AMCWriter, Version21HeaderInItsOrder)
{
    ZaAMCHeader h;
    h.version = 2.1f;
    h.comment = std::string("# walk\n");
    h.name = std::string("long walk");
    h.asfPath = std::string("/takes/walker.asf");
    h.samplesPerSecond = 29.97f;
    h.sampleOffset = -2;
    // The flag decides what is printed for the start: "unknown" takes the place of the number,
    // while the end, whose flag is false, gives 100.0000. The frame rate follows as the third
    // value.
    h.startUnknown = true;
    h.endUnknown = false;
    h.end = 100.0f;
    h.framesPerSecond = 30.0f;
    // Every documentation line is indented by two spaces on writing. The second line already has
    // two of its own, so it appears with four.
    h.documentation = std::string("A walk.\n  Slow.");
    h.lengthUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Millimetres);
    ZaAMCTimecodeSpec vitc;
    vitc.name = "vitc";
    vitc.rateUnknown = false;
    vitc.rate = 29.97f;
    vitc.dropFrameUnknown = false;
    vitc.dropFrame = true;
    // The bodies follow the rate on the specification line, and the drop-frame flag adds "df"
    // directly to the rate: "vitc 29.970df hips".
    vitc.bodies = {ZtStr("hips")};
    h.timecodeSpecs = {vitc};
    ZaAMCScaleFactor scale;
    scale.factor = 2.0f;
    h.scaleFactors.append(scale);
    scale.factor = 0.5f;
    scale.body = "hips";
    h.scaleFactors.append(scale);
    ZaAMCRotateOffset rotate;
    rotate.angles = ZtPoint(0, 0, 90);
    // The axes are numbered from 1 for x to 3 for z. Entry 1 keeps its default, which is written
    // as y, so the order 3, default, 1 becomes "zyx".
    rotate.order[0] = 3;
    rotate.order[2] = 1;
    rotate.body = "hips";
    h.rotateOffsets.append(rotate);
    ZaAMCTranslateOffset translate;
    translate.offset = ZtPoint(1, 2.5f, 3);
    h.translateOffsets.append(translate);
    ZaAMCASFScaleSection group;
    group.factor = 1.5f;
    group.body = "hips";
    ZaAMCASFScale entry;
    entry.name = "lfemur";
    entry.operations.push_back(new ZaAMCASFScale::UniformFactor(2.0f));
    group.entries.push_back(entry);
    h.asfScaleSections.append(group);
    h.dataMode = 1;
    // Constants with equal name and value share one line: a and b both hold 2 and give "gain 2 a
    // b", while c holds 3 and gets its own. The constant without a node also holds 2 but must stay
    // on a separate line, since joining it to the others would lose the fact that it names no
    // node.
    addConstant(h.constants, "gain", "a", 2.0f);
    addConstant(h.constants, "gain", "b", 2.0f);
    addConstant(h.constants, "gain", "c", 3.0f);
    addConstant(h.constants, "gain", nullptr, 2.0f);
    addText(h.constants, "label", "a", "left \"leg\"");
    addConstant(h.constantOverrides, "gain", "a", 4.0f);

    ZtStatusChain status;
    const std::string text = headerText(h, status);
    EXPECT_FALSE(status.hasMessages());
    EXPECT_EQ(text,
              "# walk\n"
              ":version 2.10\n"
              ":name long walk\n"
              ":asf /takes/walker.asf\n"
              ":samples-per-second 29.97\n"
              ":sample-offset -2\n"
              ":frame-range unknown 100.0000 30.0000\n"
              ":documentation\n  A walk.\n    Slow.\n"
              ":units\n  length mm\n"
              ":timecode-specification\n  vitc 29.970df hips\n"
              ":scale 2.0000\n"
              ":scale 0.5000 hips\n"
              ":rotate-offset 0 0 90 zyx hips\n"
              ":translate-offset 1 2.5 3\n"
              ":asf-scale 1.5000 hips\n  begin\n    name lfemur\n    factor 2\n  end\n"
              ":fully-specified-by-channel\n"
              ":const\n  gain 2 a b\n  gain 3 c\n  gain 2\n  label \"left \\\"leg\\\"\" a\n"
              ":const-override\n  gain 4 a\n"
              ":samples\n");

    // The second half reads the text into a fresh header, so a format that looks right but loses a
    // field on the way back shows up in headerDifferences.
    ZaAMCHeader back;
    std::istringstream in(text);
    EXPECT_TRUE(ZaReadAMCHeader(in, &back, ZtStr("/"), true)) << errorText();
    EXPECT_TRUE(headerDifferences(h, back).empty());
    // Compared without tolerance: the printed 29.97 has to parse to the very float that was set.
    EXPECT_EQ(back.samplesPerSecond, 29.97f);
}

// A file in the writer's own form, with its three kinds of timecode stream rate, reads and
// writes back byte for byte.
TEST_F(AMCWriter, TimecodeSpecificationRoundTripsByteForByte)
{
    // The text has to use the writer's own spelling to survive the comparison: two decimals in the
    // version, an explicit :fully-specified, and a space after the last value of each node. Each
    // sample line carries one timecode per specification and in the same order, so vitc gets
    // 10:00:00;01, film 10:00:00:02 and aux the dashes.
    const std::string text =
        ":version 2.10\n"
        ":samples-per-second 30\n"
        ":timecode-specification\n"
        "  vitc 29.970df root\n"
        "  film 25.000--\n"
        "  aux unknown\n"
        ":fully-specified\n"
        ":samples\n"
        "1 10:00:00;01 10:00:00:02 --:--:--:--\n"
        "root 1 2 \n"
        "2 10:00:00;02 10:00:00:03.5000 --:--:--:--\n"
        "root 3 4 \n";
    ZaAMCDocument doc;
    readAMC(doc, text);
    // A reading error would make the byte comparison below fail for an unrelated reason, so the
    // test ends here in that case.
    ASSERT_EQ(errorText(), "");
    ASSERT_EQ(doc.timecodeSpecs.size(), 3u);
    ZtStatusChain status;
    EXPECT_EQ(documentText(doc, status), text);
    EXPECT_FALSE(status.hasMessages());
}

TEST_F(AMCWriter, UnitsAndFrameRangeLines)
{
    ZaAMCHeader h;
    h.version = 2.2f;
    // With a frame rate of 0 and no start or end set, the :frame-range line is left out. The
    // :units section is likewise absent while no unit is set.
    h.framesPerSecond = 0.0f;
    ZtStatusChain status;
    EXPECT_EQ(headerText(h, status), ":version 2.20\n:fully-specified\n:samples\n");
    h.massUnits.unit = ZaASFUnits::Grams;
    // The false makes the factor a divisor, so 2 and radians give "rad/2".
    h.angleUnits = ZaASFUnits(2.0f, false, ZaASFUnits::Radians);
    // Both the flag and the number are needed for the start to appear. The end is left alone and
    // is still written as unknown.
    h.startUnknown = false;
    h.start = 1.0f;
    h.framesPerSecond = 24.0f;
    EXPECT_EQ(headerText(h, status), ":version 2.20\n:frame-range 1.0000 unknown 24.0000\n:units\n  mass g\n"
                                     "  angle rad/2\n:fully-specified\n:samples\n");
    // The settled units win over the header's own.
    h.resolvedUnits.reset(new ZaAMCResolvedUnits);
    // Only the length is set here, and the mass and angle lines disappear from the expected text.
    // The settled units replace the header's set as a whole; they are not merged with it unit by
    // unit.
    h.resolvedUnits->length = ZaASFUnits(1.0f, true, ZaASFUnits::Inches);
    EXPECT_EQ(headerText(h, status), ":version 2.20\n:frame-range 1.0000 unknown 24.0000\n:units\n  length in\n"
                                     ":fully-specified\n:samples\n");
    EXPECT_FALSE(status.hasMessages());
}

TEST_F(AMCWriter, ReferenceSkeleton)
{
    ZaAMCDocument doc;
    // The skeleton file is placed between the two markers as it is, so the reader sees an embedded
    // ASF in the middle of the AMC header.
    readAMC(doc, ":version 2.1\n:asf-reference-begin\n" + readFile(fixture("amc_reference21.asf")) +
                     ":asf-reference-end\n:samples\n");
    ASSERT_NE(doc.referenceASF, nullptr);
    ZtStatusChain status;
    const std::string text = documentText(doc, status);
    // 52 is the length of the three expected lines with their line breaks, 14 + 17 + 21. If one of
    // them changes, the number must change too.
    EXPECT_EQ(text.substr(0, 52), ":version 2.10\n:fully-specified\n:asf-reference-begin\n");
    ZaAMCDocument back;
    readAMC(back, text);
    // Guards the dereference below and prints the written text when the embedded skeleton could
    // not be read again.
    ASSERT_NE(back.referenceASF, nullptr) << text;
    EXPECT_EQ(back.referenceASF->bones.count(), 2);
    // The reference is written from the parsed skeleton, not from the text read.
    EXPECT_EQ(headerDifferences(doc, back), (std::vector<int>{ZaAMCHeader::ASFReferenceTextDiffers}));

    // Any other write mode leaves the section empty.
    doc.referenceWriteMode = 2;
    EXPECT_NE(documentText(doc, status).find(":asf-reference-begin\n:asf-reference-end\n"), std::string::npos);

    // A reference text alone, without its parsed skeleton, is not written.
    ZaAMCHeader h;
    h.version = 2.1f;
    h.asfReferenceText = std::string(":version 2.10\n");
    EXPECT_EQ(headerText(h, status), ":version 2.10\n:fully-specified\n:samples\n");
    EXPECT_FALSE(status.hasMessages());
}

// Samples 2 and 3 list only node a, yet they are written with lines for b and c too: the node set
// comes from the first sample, and nodes without values give a name followed by a space.
TEST_F(AMCWriter, NodeCountsMustAgree)
{
    ZaAMCDocument doc;
    readAMC(doc, ":version 2.1\n:samples\n1\na 1\nb 2\nc 3\n2\na 1\n3\na 2\n");
    ASSERT_EQ(doc.samples.count(), 3);
    // Index 2 is the third sample, which the message counts from one. The added fourth group has
    // no name or values and is written as a line holding a single space. The mismatch is reported,
    // but the rest of the text still comes out.
    doc.samples[2].setDOFGroupCount(4);
    ZtStatusChain status;
    const std::string text = documentText(doc, status);
    EXPECT_EQ(messageTexts(status), (std::vector<std::string>{"The number of skeleton nodes in sample 3 differs from "
                                                               "the number of skeleton nodes in previous samples."}));
    EXPECT_EQ(text.substr(text.find(":samples\n")), ":samples\n1\na 1 \nb 2 \nc 3 \n2\na 1 \nb \nc \n3\na 2 \nb \nc \n \n");
}

TEST_F(AMCWriter, ASampleThatFailsStopsTheWriting)
{
    ZaAMCDocument doc;
    readAMC(doc, kWalk21);
    // The value sits in the second sample, after one that can be written. The details go to the
    // chain passed in, while "Unable to write sample." arrives in the global status, so both are
    // checked.
    doc.samples[1].dofGroups[0].values[0].number = std::nan("");
    ZtStatusChain status;
    documentText(doc, status);
    EXPECT_FALSE(messageTexts(status).empty());
    EXPECT_EQ(errors(), (std::vector<std::string>{"Unable to write sample."}));
}

// Saving has to detect the NaN without disturbing what is already on disk. The message depends on
// whether the target exists: only then does it mention the existing file.
TEST_F(AMCWriter, NonFiniteValuesLeaveTheFileAlone)
{
    ScratchDir dir;
    const std::string path = dir.path() + "/walk.amc";
    ASSERT_TRUE(writeFile(path, "old content\n"));
    ZaAMCDocument doc;
    readAMC(doc, kWalk21);
    doc.samples[1].dofGroups[0].values[1].number = std::nan("");
    ZtStatusChain& status = ZtGlobalStatus();
    doc.writeFile(path.c_str(), status);
    EXPECT_EQ(lastOf(errors(), 1),
              (std::vector<std::string>{"The AMC data one or more invalid floating point values, save aborted.  "
                                        "The existing file \"" + path + "\" has not be overwritten."}));
    EXPECT_EQ(readFile(path), "old content\n");
    // The second save uses the same global status, so the messages of the first are removed before
    // it.
    ZtGlobalStatus().clear();

    const std::string fresh = dir.path() + "/fresh.amc";
    doc.writeFile(fresh.c_str(), status);
    EXPECT_EQ(lastOf(errors(), 1),
              (std::vector<std::string>{"The AMC data has one or more invalid floating point values, save aborted."}));
    // A refused save must not leave an empty or partial file under the new name either.
    EXPECT_FALSE(ZtFileExists(fresh.c_str()));
}

// Each case makes one change to a valid document that the text format cannot carry. The message
// must match exactly, including the section, the constant and, where there is one, the node.
TEST_F(AMCWriter, TextsThatWouldNotReadBackAreRefused)
{
    struct Case
    {
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only on the document they are given.
        void (*change)(ZaAMCDocument&);
        std::string error;
    } cases[] = {
        {[](ZaAMCDocument& d) { addText(d.constants, "label", "hips", "a # b"); },
         "Unable to write the :const constant \"label\" of \"hips\": its text holds a '#' or a line break, which "
         "would not read back."},
        {[](ZaAMCDocument& d) { addText(d.constants, "label", nullptr, "two\nlines"); },
         "Unable to write the :const constant \"label\": its text holds a '#' or a line break, which would not "
         "read back."},
        {[](ZaAMCDocument& d) { addText(d.constantOverrides, "label", "hips", "x\r"); },
         "Unable to write the :const-override constant \"label\" of \"hips\": its text holds a '#' or a line "
         "break, which would not read back."},
        {[](ZaAMCDocument& d) { addConstant(d.constants, "gain", nullptr, std::nanf("")); },
         "Unable to write the :const constant \"gain\": its value is not a finite number."},
        {[](ZaAMCDocument& d) { addConstant(d.constants, "\"open", nullptr, 1.0f); },
         "Unable to write the :const constant \"\"open\": its name would not read back."},
        {[](ZaAMCDocument& d) { addConstant(d.constants, "two words", nullptr, 1.0f); },
         "Unable to write the :const constant \"two words\": its name would not read back."},
        {[](ZaAMCDocument& d) { addConstant(d.constants, ":gain", nullptr, 1.0f); },
         "Unable to write the :const constant \":gain\": its name would not read back."},
        {[](ZaAMCDocument& d) { addConstant(d.constants, std::string(81, 'g').c_str(), nullptr, 1.0f); },
         "Unable to write the :const constant \"" + std::string(81, 'g') + "\": its name would not read back."},
        {[](ZaAMCDocument& d) { addConstant(d.constantOverrides, "gain.type", "hips", 1.0f); },
         "Unable to write the :const-override constant \"gain.type\" of \"hips\": its name would not read back."},
        {[](ZaAMCDocument& d) { addConstant(d.constants, "gain", "left(hip)", 1.0f); },
         "Unable to write the :const constant \"gain\" of \"left(hip)\": its node name would not read back."},
        {[](ZaAMCDocument& d) { d.name = std::string("walk #2"); },
         "Unable to write the name \"walk #2\": it holds a '#' or a line break, which would not read back."},
        {[](ZaAMCDocument& d) { d.asfPath = std::string("/a\nb.asf"); },
         "Unable to write the :asf path \"/a\nb.asf\": it holds a '#' or a line break, which would not read back."},
    };
    ScratchDir dir;
    const std::string path = dir.path() + "/walk.amc";
    for (const Case& c : cases) {
        // The old content is put back for each case, so the comparison at the end of the loop body
        // tells whether this very case touched the file.
        ASSERT_TRUE(writeFile(path, "old content\n"));
        ZaAMCDocument doc;
        readAMC(doc, kWalk21);
        c.change(doc);
        ZtStatusChain status;
        // Empty output means the check runs before the first header line is written, not when the
        // writer reaches the faulty constant.
        EXPECT_EQ(documentText(doc, status), "");
        EXPECT_EQ(messageTexts(status), (std::vector<std::string>{c.error}));
        doc.writeFile(path.c_str(), ZtGlobalStatus());
        // Saving reports the same cause first and then adds the path, so the list has two entries
        // where the chain above had one.
        EXPECT_EQ(errors(), (std::vector<std::string>{c.error, "Unable to write \"" + path + "\"."}));
        EXPECT_EQ(readFile(path), "old content\n");
        // Without this the next case would find these two messages in front of its own.
        ZtGlobalStatus().clear();
    }
    // A text constant with a quote and a backslash does read back.
    ZaAMCDocument doc;
    readAMC(doc, kWalk21);
    addText(doc.constants, "label", nullptr, "say \"hi\" \\");
    // A name in a complete pair of quotes is accepted even with a space in it, unlike the bare
    // "two words" and the unclosed quote in the table. The quotes are part of the name and are
    // still there after reading.
    addConstant(doc.constants, "\"quoted name\"", "hips", 2.0f);
    doc.writeFile(path.c_str(), ZtGlobalStatus());
    EXPECT_TRUE(errors().empty());
    ZaAMCDocument back;
    back.readFile(path.c_str());
    ASSERT_EQ(back.constants.size(), 2u);
    // The unchecked cast relies on the order of the list: the text constant was added first and
    // must also be read back first. The size check above covers both index uses.
    EXPECT_EQ(static_cast<ZaAMCStrConstant*>(back.constants[0])->value, "say \"hi\" \\");
    EXPECT_EQ(back.constants[1]->name, "\"quoted name\"");
}

// On Linux /dev/full can be opened but fails writes with "no space left". A short text may stay in
// a stream buffer, so such a failure can surface as late as the flush or close.
TEST_F(AMCWriter, FullDeviceReportsTheWrite)
{
    ZaAMCDocument doc;
    readAMC(doc, kWalk21);
    doc.writeFile("/dev/full", ZtGlobalStatus());
    EXPECT_EQ(lastOf(errors(), 1), (std::vector<std::string>{"Unable to write \"/dev/full\"."}));
}

TEST_F(AMCWriter, SavesReplaceAndCompress)
{
    ScratchDir dir;
    const std::string path = dir.path() + "/walk.amc.gz";
    ZaAMCDocument doc;
    readAMC(doc, kWalk21);
    doc.writeFile(path.c_str(), ZtGlobalStatus());
    EXPECT_TRUE(errors().empty());
    ZtGlobalStatus().clear();
    const std::string bytes = readFile(path);
    ASSERT_GE(bytes.size(), 2u);
    // 0x1f 0x8b are the two bytes that open a gzip stream. They show that the .gz ending of the
    // path led to compressed output.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8b);
    ZaAMCDocument back;
    back.readFile(path.c_str());
    EXPECT_TRUE(taggedMessageTexts().empty());
    // Reading the compressed file has to give the same samples as the document that was saved.
    EXPECT_EQ(samplesText(back), samplesText(doc));

    // The parent directory does not exist. The save must report an error and must not create the
    // directory.
    doc.writeFile((dir.path() + "/missing/walk.amc").c_str(), ZtGlobalStatus());
    EXPECT_FALSE(errors().empty());
    EXPECT_FALSE(ZtFileExists((dir.path() + "/missing").c_str()));
}
