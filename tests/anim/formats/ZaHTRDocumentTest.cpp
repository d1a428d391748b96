/*
 * Checks how an HTR motion document reads, writes and refuses text. Most tests build a small file
 * in memory, read it through readText and compare two things: the messages left on the global
 * status chain, joined oldest first with " | ", and the frames, segments and header values stored
 * in the document. Because that chain is shared by the whole process, it is cleared around the
 * calls under test. Later tests hold the quick path for plain frame lines to the same bits as the
 * token readers, and check that a large NumFrames is refused by weighing it against the size of
 * the input.
 */
#include "ZaHTRDocument.h"
#include "ZaHTRFrameLine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"

namespace {

// Returns the messages of one read as a single string, so an empty result means the read went
// through without error. A maxFrames of 0 sets no limit on the frames kept.
std::string readText(ZaHTRDocument& doc, const std::string& text, int maxFrames = 0)
{
    // The chain is global: a message left by earlier code would otherwise appear in the result as
    // if this read had made it.
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    doc.read(in, maxFrames);
    const std::string e = errorText();
    // The messages have been copied into e by now, so the caller starts its next step with an
    // empty chain.
    ZtGlobalStatus().clear();
    return e;
}

std::string written(const ZaHTRDocument& doc)
{
    std::ostringstream out;
    doc.write(out);
    return out.str();
}

// A header with the given extra lines, then the rest.
std::string htr(const std::string& headerLines, const std::string& rest = "")
{
    // The extra lines follow the defaults, and a repeated entry replaces the earlier one: passing
    // "NumFrames 1" turns the 3 above it into 1. The hierarchy section is still open where rest
    // begins, so a rest of "Hips GLOBAL" is read as one more hierarchy line.
    return "[Header]\nNumSegments 2\nNumFrames 3\nCalibrationUnits cm\n" + headerLines +
           "[SegmentNames&Hierarchy]\nHips GLOBAL\nSpine Hips\n" + rest;
}

TEST(ZaHTRDocumentTest, FixtureRoundTrips)
{
    const std::string text = readFile(fixture("walk.htr"));
    ZaHTRDocument doc;
    ASSERT_EQ(readText(doc, text), "");
    EXPECT_EQ(doc.header.numSegments, 2);
    EXPECT_EQ(doc.header.calibrationUnits, "mm");
    EXPECT_EQ(doc.header.globalAxisOfGravity, 'Y');
    // One millimetre is 1/25.4 inch, about 0.03937008.
    EXPECT_NEAR(doc.header.calibrationToInches(), 0.03937008f, 1e-9);
    EXPECT_EQ(doc.hierarchy.count(), 2);
    ASSERT_TRUE(doc.findHierarchyEntry(ZtStr("Spine")));
    EXPECT_EQ(doc.findHierarchyEntry(ZtStr("Spine"))->value, "Hips");
    EXPECT_EQ(doc.basePositions.count(), 2);
    ZaHTRSegMotion* spine = doc.findSegMotion(ZtStr("Spine"));
    ASSERT_TRUE(spine);
    ASSERT_EQ(spine->frames.count(), 2);
    EXPECT_FLOAT_EQ(spine->frames[1].sf, 1.1f);
    // One flag for each of the seven values of a frame, sized before the call; 1 marks a channel
    // the segment uses.
    ZtArray<int> used;
    used.setSize(7);
    spine->usedChannels(used);
    const int expected[7] = {0, 0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(used[i], expected[i]) << i;

    // The writer puts out no [EndOfFile] line, so it is cut from the fixture before the byte
    // comparison. The fixture must therefore end in exactly that line and its newline.
    const std::string withoutEnd = text.substr(0, text.size() - std::string("[EndOfFile]\n").size());
    EXPECT_EQ(written(doc), withoutEnd);
}

TEST(ZaHTRDocumentTest, PaddingAndMissingSections)
{
    // NumSegments 3 with two sections: a third entry without name; NumFrames 3 with two
    // frames: a rest frame. Written and read back alike.
    ZaHTRDocument doc;
    // Segment B has no motion section, A has two lines for three frames, and A's frame numbers
    // jump from 1 to 5.
    const std::string text = "[header]\nNumSegments 3\nNumFrames 3\nCalibrationUnits in\n"
                             "[SegmentNames&Hierarchy]\nA GLOBAL\nB A\nC B\n"
                             "[A]\n1 1 2 3 4 5 6 1\n5 0 0 0 0 0 0 1\n[C]\n2 0 0 0 0 0 0 2\n";
    ASSERT_EQ(readText(doc, text), "");
    ASSERT_EQ(doc.segMotions.count(), 3);
    // Slots are filled in the order of the sections, not of the hierarchy: A takes slot 0, C takes
    // slot 1, and the nameless slot is the one left at the end, not one kept for B.
    EXPECT_TRUE(doc.segMotions[2].name.isNull());
    ASSERT_EQ(doc.segMotions[0].frames.count(), 3);
    // A rest frame has number 0 and scale 1. Lines numbered 0 are refused on reading, so 0 cannot
    // be mistaken for a frame that came from the file.
    EXPECT_EQ(doc.segMotions[0].frames[2].frame, 0);
    EXPECT_EQ(doc.segMotions[0].frames[2].sf, 1.0f);
    ZaHTRDocument back;
    // The nameless third entry has to survive the round trip too, which the count of 3 below
    // confirms.
    ASSERT_EQ(readText(back, written(doc)), "");
    // Comparing the two written texts covers every value the writer puts out without naming each
    // of them here.
    EXPECT_EQ(written(back), written(doc));
    ASSERT_EQ(back.segMotions.count(), 3);
    EXPECT_EQ(back.segMotions[1].name, "C");
    EXPECT_EQ(back.segMotions[1].frames[0].frame, 2);

    // The first frames only, every line still tested.
    ZaHTRDocument first;
    // With a limit of 1, A keeps only frame 1 and gets no padding up to NumFrames.
    ASSERT_EQ(readText(first, text, 1), "");
    EXPECT_EQ(first.segMotions[0].frames.count(), 1);
    // The broken line is the second of its section, past the one frame kept, and must still
    // produce an error.
    EXPECT_NE(readText(first, text + "[B]\n1 0 0 0 0 0 0 1\n2 x\n", 1), "");
}

TEST(ZaHTRDocumentTest, Errors)
{
    const std::string noHtr = "File does not contain htr data.";
    // Each pair is an input and its exact chain of messages. Failures in the header all end in the
    // one noHtr text, while later sections name the value and the section. In the comma case Tx
    // reads as 1 and the comma is then what Ty fails on. A parent must be listed before its child,
    // and frame numbers must rise strictly, so 3 after 3 is refused. A trailing comment is refused
    // on BoneLengthAxis, though the gravity axis below accepts one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \n[Header]\nCalibrationUnits cm\n", noHtr},
        {htr("CalibrationUnits MM\n"), noHtr},
        {htr("GlobalAxisofGravity Y Z\n"), noHtr},
        {htr("BoneLengthAxis Y # x\n"), noHtr},
        {htr("EulerRotationOrder XYW\n"), noHtr},
        {htr("Bogus 1\n"), noHtr},
        {"[Header]\nNumFrames 3\n", noHtr},
        {htr("NumSegments -1\n"), noHtr},
        {htr("NumSegments 100001\nNumFrames 0\n"), noHtr},
        {htr("NumFrames 10000001\n"), noHtr},
        {htr("", "[BasePosition]\nHips 1, 2, 3, 4, 5, 6, 7\n"),
         "Invalid floating point value. | Unable to read Ty. | Unable to read [BasePosition] section."},
        {htr("", "[BasePosition]\nLeg 1 2 3 4 5 6 7\n"),
         "Unknown segment \"Leg\". | Unable to read [BasePosition] section."},
        {"[Header]\nNumSegments 2\nCalibrationUnits cm\n[SegmentNames&Hierarchy]\nSpine Hips\nHips GLOBAL\n",
         "Segment \"Spine\" specifies a non-existent parent \"Hips\". | Unable to read [SegmentNames&Hierarchy] "
         "section."},
        {htr("", "Hips GLOBAL\n"),
         "Duplicate segment name \"Hips\". | Unable to read [SegmentNames&Hierarchy] section."},
        {htr("", "[Hips]\n1 0 0 0 0 0 0 1\n3 0 0 0 0 0 0 1\n3 0 0 0 0 0 0 1\n"),
         "Frames are not in ascending order. | Unable to read motion for segment \"Hips\"."},
        {htr("", "[Hips]\n0 0 0 0 0 0 0 1\n"),
         "Invalid frame number (0). | Unable to read motion for segment \"Hips\"."},
        {htr("", "[Hips]\n1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n3 0 0 0 0 0 0 1\n4 0 0 0 0 0 0 1\n"),
         "Too many frames specified. | Unable to read motion for segment \"Hips\"."},
        {htr("", "[Hips]\n1 0 0 0 0 0 0\n"),
         "No value given. | Unable to read Scale Factor. | Unable to read motion for segment \"Hips\"."},
        {htr("", "[Hips]\n[Hips]\n"), "Motion specified for segment \"Hips\" more than once."},
        {htr("", "[Leg]\n"), "Motion specified for unknown segment \"Leg\"."},
        {htr("", "[Hips\n"), "Expecting ']'."},
        {htr("NumSegments 1\n", "[Hips]\n[Spine]\n"), "Too many motion segments specified for Spine."},
    };
    for (const auto& c : cases) {
        // A new document for each case keeps segments stored by one input from affecting the next.
        ZaHTRDocument doc;
        EXPECT_EQ(readText(doc, c.first), c.second) << c.first;
    }

    // Accepted forms: a lower-case section name, a comment after the gravity axis,
    // frames with gaps, and anything after [EndOfFile].
    ZaHTRDocument doc;
    // Frame number 5 is fine with NumFrames 3, because NumFrames limits how many lines a section
    // has and not how high their numbers go.
    EXPECT_EQ(readText(doc, htr("GlobalAxisofGravity Y # up\n",
                                "[Hips]\n1 0 0 0 0 0 0 1\n2 0 0 0 0 0 0 1\n5 0 0 0 0 0 0 1\n"
                                "[EndOfFile]\n[[[ nonsense")),
              "");
    EXPECT_EQ(doc.header.globalAxisOfGravity, 'Y');
}

// Frame lines in every number form: the reader takes each as the token readers take it,
// values to the bit and messages alike.
TEST(ZaHTRDocumentTest, FrameLinesReadAsTokenReadersReadThem)
{
    // The values sit at the edges of float: 3.4e38 still fits and 3.5e38 does not, 1e-320 is far
    // below the smallest float, and 16777217 is 2^24 + 1, which a float cannot hold exactly and
    // must round.
    const std::vector<std::string> lines = {
        "1 0 0 0 0 0 0 1", "+2\t-1.5\t+.5\t7.\t1e3\t-2E-2\t1.25e+1\t0.999999",
        "3 -0 -0.0 0e0 1e-50 1e-320 3.4e38 1", "4 3.5e38 0 0 0 0 0 1", "5 1e400 0 0 0 0 0 1",
        "6 0x1p3 0 0 0 0 0 1", "7 inf 0 0 0 0 0 1", "8 nan 0 0 0 0 0 1", "9 1e 0 0 0 0 0 1",
        "10 1e+ 0 0 0 0 0 1", "11 . 0 0 0 0 0 1", "12 - 0 0 0 0 0 1", "13 1.5x 0 0 0 0 0 1",
        "14 1 2 3 4 5 6 7 trailing words", "15 1 2 3 4 5 6 7x", "15x 1 2 3 4 5 6 7",
        "123456789 1 2 3 4 5 6 7", "1234567890 1 2 3 4 5 6 7", "99999999999 1 2 3 4 5 6 7",
        "-3 1 2 3 4 5 6 7", "16 1 2 3", "17 1,2 3 4 5 6 7 8", " \v18  1\f2 3 4 5 6 7",
        "19 00000000000000000000001.5 0.1 0.2 0.3 0.7 123456.789 16777217"};
    for (const std::string& line : lines) {
        ZtGlobalStatus().clear();
        ZtStr text(line.c_str());
        // The expected frame is made by calling the token readers directly on the line, so the
        // test needs no table of results and follows whatever those readers accept.
        ZaHTRFrame expected;
        float* values[7] = {&expected.tx, &expected.ty, &expected.tz, &expected.rx,
                            &expected.ry, &expected.rz, &expected.sf};
        // A number that parses but is not positive, such as -3, counts as a failure here, because
        // the document refuses it as well.
        bool ok = text.readInt(&expected.frame) && expected.frame > 0;
        // Stops at the first value that fails, so that no messages from later values join the
        // expected ones.
        for (int i = 0; ok && i < 7; ++i)
            ok = text.readFloat(values[i]);
        // Has to be taken before the document is read, since readText clears the chain.
        const std::string tokenMessages = errorText();
        ZtGlobalStatus().clear();

        ZaHTRDocument doc;
        // NumFrames 1 makes the single line fill the section, so no rest frame is added and an
        // extra line would be an error.
        const std::string messages = readText(doc, htr("NumFrames 1\n", "[Hips]\n" + line + "\n"));
        if (!ok) {
            EXPECT_NE(messages, "") << line;
            // Only the beginning has to match: the messages run oldest first, and the document
            // adds its own about the value and the segment after those of the token reader.
            EXPECT_EQ(messages.compare(0, tokenMessages.size(), tokenMessages), 0) << line << ": " << messages;
            continue;
        }
        ASSERT_EQ(messages, "") << line;
        const ZaHTRFrame& got = doc.findSegMotion(ZtStr("Hips"))->frames[0];
        EXPECT_EQ(got.frame, expected.frame) << line;
        // Comparing bytes is stricter than ==: it tells -0 from 0, and it accepts a NaN that
        // equals its twin bit for bit.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << line;
    }
}

// The plain-decimal path takes a frame number of at most nine digits and seven numbers of
// sign, digits, point and exponent, each ending at white space or the line's end; any other
// line is left to the token readers. What it takes reads as the token readers read it.
TEST(ZaHTRDocumentTest, PlainFrameLinesAreThePlainDecimalOnes)
{
    // Repeated inside numbers below to make digit runs of a hundred thousand zeros.
    const std::string longDigits(100000, '0');
    // The long runs check that a count of digits or an exponent does not overflow. Zeros before
    // 1.5 leave it 1.5, and 1e followed by zeros and a 1 is still 10. An exponent of 1 with the
    // zeros behind it is beyond float and goes to the token readers, while the same exponent with
    // a minus sign is taken by the plain path.
    const struct
    {
        std::string line;
        bool plain;
    } cases[] = {
        {"1 0 0 0 0 0 0 1", true},
        {"+2\t-1.5\t+.5\t7.\t1e3\t-2E-2\t1.25e+1\t0.999999", true},
        {" \v18  1\f2 3 4 5 6 7", true},
        {"123456789 1 2 3 4 5 6 7", true},
        {"1234567890 1 2 3 4 5 6 7", false},    // ten digits, whatever their value
        {"0000000001 1 2 3 4 5 6 7", false},
        {"-000000003 1 2 3 4 5 6 7", true},     // the sign is no digit
        {"-3 1 2 3 4 5 6 7", true},             // refused later, as a frame number
        {"14 1 2 3 4 5 6 7 trailing words", true},
        {"16 1 2 3", false},
        {"16 1 2 3 4 5 6", false},
        {"15x 1 2 3 4 5 6 7", false},
        {"+ 1 2 3 4 5 6 7", false},
        {"1.0 1 2 3 4 5 6 7", false},
        {"4 3.5e38 0 0 0 0 0 1", false},        // beyond float
        {"5 1e400 0 0 0 0 0 1", false},
        {"6 0x1p3 0 0 0 0 0 1", false},
        {"7 inf 0 0 0 0 0 1", false},
        {"9 1e 0 0 0 0 0 1", false},
        {"10 1e+ 0 0 0 0 0 1", false},
        {"11 . 0 0 0 0 0 1", false},
        {"12 - 0 0 0 0 0 1", false},
        {"13 1.5x 0 0 0 0 0 1", false},
        {"13 1.5.5 0 0 0 0 0 1", false},
        {"13 1e5e 0 0 0 0 0 1", false},
        {"13 --1 0 0 0 0 0 1", false},
        {"17 1,2 3 4 5 6 7 8", false},
        {"20 .5 5. -.5e1 1.e2 0 0 1", true},
        // Digit runs far longer than any counter of them needs.
        {"21 " + longDigits + "1.5 0." + longDigits + "25 0 0 0 0 1", true},
        {"22 1e" + longDigits + "1 0 0 0 0 0 1", true},
        {"23 1e1" + longDigits + " 0 0 0 0 0 1", false},
        {"24 1e-1" + longDigits + " 0 0 0 0 0 1", true},
    };
    for (const auto& c : cases) {
        // Some lines are over a hundred thousand characters long, so failure output shows just the
        // first 60.
        const std::string shown = c.line.substr(0, 60);
        ZaHTRFrame plain;
        // A frame number that none of the lines contains, so a refusal that had already stored its
        // number would be noticed.
        plain.frame = -77;
        ASSERT_EQ(ZaHTRReadPlainFrameLine(c.line.c_str(), plain), c.plain) << shown;
        if (!c.plain) {
            EXPECT_EQ(plain.frame, -77) << shown << ": left as it was";
            continue;
        }
        ZtGlobalStatus().clear();
        ZaHTRFrame token;
        ZtStr rest(c.line.c_str());
        // Both calls work on the same string: the first takes the frame number off the front and
        // the second reads the seven values from what remains, so their order matters.
        ASSERT_TRUE(ZaHTRReadFrameNumber(rest, &token.frame) && ZaHTRReadFrameValues(rest, token)) << shown;
        EXPECT_EQ(errorText(), "") << shown;
        EXPECT_EQ(std::memcmp(&plain, &token, sizeof plain), 0) << shown;
    }
    ZtGlobalStatus().clear();
}

// A motion section beyond NumSegments is refused without the frames NumFrames states being
// made for it: with no NumSegments line the header bound cannot hold NumFrames back.
TEST(ZaHTRDocumentTest, SectionsBeyondNumSegmentsMakeNoFrames)
{
    if (Sanitized)
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
    // With an int and seven floats a frame takes 32 bytes, so 20,000,000 frames would need about
    // 640 MB.
    const std::string text = "[Header]\nNumFrames 20000000\nCalibrationUnits cm\n"
                             "[SegmentNames&Hierarchy]\nHips GLOBAL\n[Hips]\n1 0 0 0 0 0 0 1\n";
    // The limit is what the process has mapped already plus 128 MiB, which leaves ample room for
    // the read but not for those frames.
    const unsigned long long limit = addressSpaceInUse() + (128ull << 20);
    // The statement runs in a child process, so the lowered limit ends with it and does not reach
    // the other tests. The child exits with 0 only if the read gives exactly the expected message;
    // running out of memory would end it some other way.
    EXPECT_EXIT(
        {
            struct rlimit r;
            r.rlim_cur = r.rlim_max = limit;
            setrlimit(RLIMIT_AS, &r);
            ZaHTRDocument doc;
            exit(readText(doc, text) == "Too many motion segments specified for Hips." ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// NumFrames decides the rest frames a read pads the sections with and the frames an import
// makes of them: a count they would take past the input's bound is refused as a value of
// NumFrames, whatever the order of the header's entries and however many sections share it.
TEST(ZaHTRDocumentTest, NumFramesBeyondTheInputIsRefused)
{
    const std::string refused = "Unable to read value for \"NumFrames\".";
    // Three segments in a chain, shared by the cases; each motion section is then a single line,
    // so nearly all its frames are padding.
    const std::string segments = "[SegmentNames&Hierarchy]\nS0 GLOBAL\nS1 S0\nS2 S1\n";
    const std::string line = "1 1 2 3 4 5 6 1\n";
    // The bound covers the sections together. At NumFrames 40000 each section adds 39999 rest
    // frames: two sections, 79998 frames, still pass and the third is refused, which leaves two
    // kept. At 20000 the three sections need 59997 and the file reads. In the last case the bad
    // line is reported first, since a section's lines are read before it is padded.
    const struct {
        const char* what;
        std::string text;
        int maxFrames;
        std::string errors;
        int kept;   // motion sections stored before the refusal
    } cases[] = {
        {"one section of a full header",
         "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 1\nNumFrames 20000000\n"
         "DataFrameRate 60\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
         "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\nS0\tGLOBAL\n"
         "[BasePosition]\nS0\t0\t0\t0\t0\t0\t0\t1\n[S0]\n1\t1\t2\t3\t4\t5\t6\t1\n[EndOfFile]\n",
         0, refused, 0},
        {"NumSegments after NumFrames",
         "[Header]\nNumFrames 20000000\nNumSegments 1\nCalibrationUnits mm\n" + segments + "[S0]\n" + line, 0,
         refused, 0},
        {"the third section passes the bound",
         "[Header]\nNumSegments 3\nNumFrames 40000\nCalibrationUnits mm\n" + segments + "[S0]\n" + line +
             "[S1]\n" + line + "[S2]\n" + line,
         0, refused, 2},
        {"a later section of its own stays within it",
         "[Header]\nNumSegments 3\nNumFrames 20000\nCalibrationUnits mm\n" + segments + "[S0]\n" + line +
             "[S1]\n" + line + "[S2]\n" + line,
         0, "", 3},
        {"no motion section: the import's frames alone",
         "[Header]\nNumSegments 1\nNumFrames 20000000\nCalibrationUnits mm\n" + segments, 0, refused, 0},
        {"no motion section, ended by [EndOfFile]",
         "[Header]\nNumSegments 1\nNumFrames 20000000\nCalibrationUnits mm\n" + segments + "[EndOfFile]\n", 0,
         refused, 0},
        {"first frames only: one rest frame, but the import's frames",
         "[Header]\nNumSegments 1\nNumFrames 20000000\nCalibrationUnits mm\n" + segments + "[S0]\n", 1,
         refused, 0},
        {"a section error comes first",
         "[Header]\nNumSegments 1\nNumFrames 20000000\nCalibrationUnits mm\n" + segments + "[S0]\n1 x\n", 0,
         "Invalid floating point value. | Unable to read Tx. | Unable to read motion for segment \"S0\".", 0},
    };
    for (const auto& c : cases) {
        ZaHTRDocument doc;
        EXPECT_EQ(readText(doc, c.text, c.maxFrames), c.errors) << c.what;
        int kept = 0;
        // Slots without a name are entries that no motion section filled, so only named ones count
        // as stored.
        for (int i = 0; i < doc.segMotions.count(); ++i)
            kept += !doc.segMotions[i].name.isNull();
        EXPECT_EQ(kept, c.kept) << c.what;
    }
}

// The largest count whose cost stays within the bound of the input's bytes reads, padded
// with rest frames; one more is refused. From a stream the bound is of the bytes read; by
// path of the file's size, text after [EndOfFile] included.
TEST(ZaHTRDocumentTest, NumFramesJustWithinTheInputReads)
{
    // NumFrames written with eight digits, so that the text's length does not depend on it.
    auto text = [](long long frames, const std::string& tail) {
        // Eight digits and the terminator fit easily. Since the width is fixed, text(0, tail) has
        // the same length as the text for the count finally chosen, and that length is what the
        // bound is worked out from.
        char count[16];
        std::snprintf(count, sizeof count, "%08lld", frames);
        return std::string("[Header]\nNumSegments 1\nNumFrames ") + count +
               "\nCalibrationUnits mm\n[SegmentNames&Hierarchy]\nS0 GLOBAL\n[S0]\n1 1 2 3 4 5 6 1\n" + tail;
    };
    // The most frames for an input of so many bytes: one frame line, one section.
    auto most = [](long long bytes) {
        // Steps up to the first n whose rest frames cost too much. If 5 fit and 6 do not, the
        // result is 6: the one line of the file and five rest frames.
        long long n = 1;
        while (ZaHTRDocument::restFramesCost(n, n, 1) <= ZaHTRDocument::inputBound(bytes))
            ++n;
        return n;   // n - 1 rest frames fit
    };
    const long long fromStream = most(static_cast<long long>(text(0, "").size()));
    ZaHTRDocument doc;
    ASSERT_EQ(readText(doc, text(fromStream, "")), "");
    // The last frame must be padding and the first must be the line from the file, which the
    // checks below tell apart by number 0 and number 1.
    ASSERT_EQ(doc.segMotions[0].frames.count(), fromStream);
    EXPECT_EQ(doc.segMotions[0].frames[0].frame, 1);
    EXPECT_EQ(doc.segMotions[0].frames[0].rz, 6.0f);
    EXPECT_EQ(doc.segMotions[0].frames[fromStream - 1].frame, 0);
    EXPECT_EQ(doc.segMotions[0].frames[fromStream - 1].sf, 1.0f);
    EXPECT_EQ(readText(doc, text(fromStream + 1, "")), "Unable to read value for \"NumFrames\".");

    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // A mebibyte of text that the parser never reaches. It adds to the size of the file but not to
    // the bytes read from a stream.
    const std::string tail = "[EndOfFile]\n" + std::string(1 << 20, '#');
    const long long byPath = most(static_cast<long long>(text(0, tail).size()));
    // Without a clear gap between the two limits, the loop below could not show that a path and a
    // stream are measured differently.
    ASSERT_GT(byPath, fromStream + 1);
    for (long long frames : {byPath, byPath + 1}) {
        const std::string path = dir.at("count.htr");
        ASSERT_TRUE(writeFile(path, text(frames, tail)));
        // readFile leaves its messages on the chain, unlike readText, so the chain must be empty
        // before each round.
        ZtGlobalStatus().clear();
        doc.readFile(path.c_str());
        if (frames == byPath) {
            EXPECT_EQ(errorText(), "");
            EXPECT_EQ(doc.segMotions[0].frames.count(), byPath);
        } else {
            EXPECT_EQ(errorText(), "Unable to read value for \"NumFrames\". | Unable to read file '" + path + "'.");
        }
        // The same text is refused from a stream even for the count that the path accepts, because
        // reading ends at [EndOfFile] and the tail is not counted.
        EXPECT_EQ(readText(doc, text(frames, tail)), "Unable to read value for \"NumFrames\".") << frames;
    }
    ZtGlobalStatus().clear();
}

// Sections longer than the first block of frames the reader makes keep every line in order
// and their rest frames after them; a first-frames read keeps one.
TEST(ZaHTRDocumentTest, LongSectionsKeepTheirLines)
{
    // The sizes lie on and beside multiples of 1024, and include a section with no lines, whose
    // ten frames are all padding.
    const struct {
        int numFrames, lines, maxFrames;
    } cases[] = {{3000, 3000, 0}, {3000, 2500, 0}, {1025, 1024, 0}, {2049, 2049, 0}, {5000, 4000, 1}, {10, 0, 0}};
    for (const auto& c : cases) {
        std::string text = "[Header]\nNumSegments 1\nNumFrames " + std::to_string(c.numFrames) +
                           "\nCalibrationUnits mm\n[SegmentNames&Hierarchy]\nS0 GLOBAL\n[S0]\n";
        // Line f has number 2f and Tx f, for example "6 3 0 0 0 0 0 1" for f = 3, so a lost,
        // doubled or swapped line shows at its exact place.
        for (int f = 1; f <= c.lines; ++f)
            text += std::to_string(2 * f) + " " + std::to_string(f) + " 0 0 0 0 0 1\n";
        ZaHTRDocument doc;
        ASSERT_EQ(readText(doc, text, c.maxFrames), "") << c.lines;
        const ZtDArray<ZaHTRFrame>& frames = doc.segMotions[0].frames;
        const int kept = c.maxFrames > 0 ? c.maxFrames : c.numFrames;
        ASSERT_EQ(frames.count(), kept) << c.lines;
        for (int f = 0; f < kept; ++f) {
            // f counts from 0 here but from 1 when the text was built, hence the f + 1 in the
            // checks; past the last line a rest frame is expected.
            const bool line = f < c.lines;
            ASSERT_EQ(frames[f].frame, line ? 2 * (f + 1) : 0) << c.lines << " " << f;
            ASSERT_EQ(frames[f].tx, line ? f + 1 : 0) << c.lines << " " << f;
            ASSERT_EQ(frames[f].sf, 1.0f) << c.lines << " " << f;
        }
    }
}

// A header failure removes only its own messages.
TEST(ZaHTRDocumentTest, EarlierWarningSurvivesHeaderFailure)
{
    ZtGlobalStatus().clear();
    ZtWarning("Earlier warning.");
    std::istringstream in(htr("CalibrationUnits MM\n"));
    ZaHTRDocument doc;
    // Called directly rather than through readText, which would clear the warning that this test
    // is about.
    doc.readAll(in);
    ASSERT_TRUE(ZtGlobalStatus().latest());
    EXPECT_EQ(ZtGlobalStatus().latest()->message(), "File does not contain htr data.");
    ASSERT_TRUE(ZtGlobalStatus().latest()->older());
    EXPECT_EQ(ZtGlobalStatus().latest()->older()->message(), "Earlier warning.");
    // Exactly two messages remain: the details behind the header failure are gone, and the warning
    // is still the oldest.
    EXPECT_FALSE(ZtGlobalStatus().latest()->older()->older());
    ZtGlobalStatus().clear();
}

TEST(ZaHTRDocumentTest, HeaderWriterLeavesOutUnsetLines)
{
    ZaHTRHeader header;
    header.numSegments = 1;
    header.dataFrameRate = 60.0f;
    std::ostringstream out;
    header.write(out);
    EXPECT_TRUE(out.good());
    // FileVersion and NumFrames are written even when they are 0, while units, axes and rotation
    // order are left out when unset.
    EXPECT_EQ(out.str(), "[Header]\nFileVersion 0\nNumSegments 1\nNumFrames 0\nDataFrameRate 60\n"
                         "ScaleFactor 1.000000\n");
    header.calibrationUnits = ZtStr("Feet");
    EXPECT_EQ(header.calibrationToInches(), 12.0f);
    header.calibrationUnits = ZtStr("parsec");
    // An unknown unit gives a factor of 1, so values pass through unscaled.
    EXPECT_EQ(header.calibrationToInches(), 1.0f);
}

TEST(ZaHTRDocumentTest, Files)
{
    EXPECT_TRUE(ZaHTRDocument::isHTRFile(fixture("walk.htr").c_str()));
    EXPECT_FALSE(ZaHTRDocument::isHTRFile(fixture("hips.bvh").c_str()));
    EXPECT_FALSE(ZaHTRDocument::isHTRFile("/nonexistent.htr"));

    ZtGlobalStatus().clear();
    ZaHTRDocument doc;
    doc.readFile(fixture("walk.htr").c_str());
    ASSERT_EQ(errorText(), "");
    // On Linux /dev/full opens normally and fails when data is written, so this reaches the write
    // failure and not a failure to open.
    doc.writeFile("/dev/full", "A comment.");
    EXPECT_EQ(errors().back(), "Unable to write file '/dev/full'.") << errorText();
    ZtGlobalStatus().clear();

    doc.readFile(fixture("hips.bvh").c_str());
    EXPECT_EQ(errors().back(), "Unable to read file '" + fixture("hips.bvh") + "'.");
    ZtGlobalStatus().clear();

    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/htrfileXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string out = std::string(dir) + "/out.htr";
    ZaHTRDocument read;
    read.readFile(fixture("walk.htr").c_str());
    read.writeFile(out.c_str(), "");
    // The chain was cleared before this document was made, so one check covers both its read and
    // its write.
    ASSERT_EQ(errorText(), "");
    std::ifstream saved(out);
    std::string first;
    // The comment passed to writeFile comes first, behind "# ", ahead of the header.
    std::getline(saved, first);
    EXPECT_EQ(first, "# ");
    // rmdir removes only an empty directory, so the file has to go first.
    unlink(out.c_str());
    rmdir(dir);
}

}  // namespace
