/*
 * Parses BVH text into a document and checks the parsed tree, the motion frames, the text written
 * back and the exact error messages. Most tests send text through readText, which fills a Read
 * with the document and the messages of that one read, and turn the document back into text with
 * written. The messages travel through one global status shared by the whole process, so it has to
 * be cleared before a step whose errors are checked. Frames that hold no values get tests of their
 * own, since they are kept as a count and have their own line rules. The last tests go through
 * real files.
 */
#include "ZaBVHDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"

namespace {

// The result of one read. The errors are the messages joined by " | ", innermost cause first, and
// an empty string means that the read succeeded.
struct Read
{
    ZaBVHDocument doc;
    std::string errors;
};

// Clears the global status first, so that r.errors holds the messages of this read alone, and
// again afterwards, so that a failure expected here does not show up in a later check. The
// document in r is not reset: a second call reads over the first result, which the tests for
// failed reads depend on.
void readText(Read& r, const std::string& text)
{
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    r.doc.read(in);
    r.errors = errorText();
    ZtGlobalStatus().clear();
}

// Leaves the global status alone. A caller that wants the writer's messages clears the status
// before this call and reads errorText() after it.
std::string written(const ZaBVHDocument& doc)
{
    std::ostringstream out;
    doc.write(out);
    return out.str();
}

// A root with the given channel line and body.
std::string rootWith(const std::string& channels, const std::string& body = "")
{
    // The body goes between the channel line and the closing brace, so it must end with its own
    // line break. The text ends after that brace, which lets a caller append a MOTION section
    // directly.
    return "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\t" + channels + "\n" + body + "}\n";
}

TEST(ZaBVHDocumentTest, HandWrittenFileRoundTripsByteForByte)
{
    // The byte comparison at the end works only while the fixture is laid out just as the writer
    // lays out its text, with the same tabs, decimals and line ends.
    const std::string text = readFile(fixture("hips.bvh"));
    Read r;
    readText(r, text);
    ASSERT_EQ(r.errors, "");
    ASSERT_EQ(r.doc.roots.count(), 1);
    const ZaBVHJoint& hips = r.doc.roots[0];
    EXPECT_EQ(hips.name, "Hips");
    EXPECT_EQ(hips.channels.count(), 6);
    EXPECT_TRUE(hips.hasChannel(ZaBVHJoint::Zrotation));
    ASSERT_EQ(hips.children.count(), 2);
    EXPECT_EQ(hips.children[1].name, "LeftHip");
    // The end site is optional, so its presence is asserted before the next line looks into it.
    ASSERT_TRUE(hips.children[1].endSite.has_value());
    EXPECT_FLOAT_EQ(hips.children[1].endSite->y, -17.0f);
    EXPECT_EQ(r.doc.channelCount(), 12);
    ASSERT_EQ(r.doc.frames.count(), 2);
    EXPECT_FLOAT_EQ(r.doc.frames[1].values[9], -3.5f);
    EXPECT_NEAR(r.doc.frameTime, 0.033333f, 1e-7);
    EXPECT_EQ(written(r.doc), text);

    // Without its final line break the last value still counts.
    Read cut;
    // Drops only the last character. Value 11 is the last of the 12 in the frame and now ends at
    // the end of the text instead of at a line break.
    readText(cut, text.substr(0, text.size() - 1));
    ASSERT_EQ(cut.errors, "");
    ASSERT_EQ(cut.doc.frames.count(), 2);
    EXPECT_FLOAT_EQ(cut.doc.frames[1].values[11], 0.0f);
    EXPECT_FLOAT_EQ(cut.doc.frames[1].values[10], 0.25f);
}

TEST(ZaBVHDocumentTest, Forms)
{
    // A name with blanks and the brace on the ROOT line; words between channels and the
    // closing brace are skipped; two roots make nine values a frame.
    Read r;
    readText(r, "HIERARCHY\nROOT My Hips {\n OFFSET 1 2 3\n CHANNELS 6 Xposition Yposition Zposition Zrotation "
                "Xrotation Yrotation\n stray words\n}\nROOT Other\n{\n OFFSET 0 0 0\n CHANNELS 3 Xrotation "
                "Yrotation Zrotation\n}\nMOTION\nFrames: 1\nFrame Time: 0.5\n1 2 3 4 5 6 7 8 9\n");
    ASSERT_EQ(r.errors, "");
    ASSERT_EQ(r.doc.roots.count(), 2);
    EXPECT_EQ(r.doc.roots[0].name, "My Hips");
    ASSERT_EQ(r.doc.frames.count(), 1);
    EXPECT_EQ(r.doc.frames[0].values.count(), 9);

    // A name ends at a zero byte, trimmed.
    readText(r, std::string("HIERARCHY\nROOT a \0\0 b {\nOFFSET 0 0 0\nCHANNELS 0\n}\n", 50));
    ASSERT_EQ(r.errors, "");
    EXPECT_EQ(r.doc.roots[0].name, "a");

    // No MOTION: no frames and a frame time of 0, also over an earlier document.
    readText(r, rootWith("CHANNELS 0"));
    ASSERT_EQ(r.errors, "");
    EXPECT_EQ(r.doc.frames.count(), 0);
    EXPECT_EQ(r.doc.frameTime, 0.0f);

    // Zero frames write the frame time line and nothing more.
    readText(r, rootWith("CHANNELS 0") + "MOTION\nFrames: 0\nFrame Time: 0.1\n");
    ASSERT_EQ(r.errors, "");
    const std::string text = written(r.doc);
    // The expected tail is 38 characters long: 7 for the MOTION line, 10 for the frame count line
    // and 21 for the frame time line, line breaks included.
    EXPECT_EQ(text.substr(text.size() - 38), "MOTION\nFrames: 0\nFrame Time: 0.100000\n") << text;
}

TEST(ZaBVHDocumentTest, Errors)
{
    const std::string endSite = "\tEnd Site\n\t{\n\t\tOFFSET 0 1 0\n\t}\n";
    const std::string child = "\tJOINT c\n\t{\n\t\tOFFSET 0 1 0\n\t\tCHANNELS 0\n\t}\n";
    // Each pair is a text and its messages. With no channels the frame time line is already the
    // one frame, so the "0" below it is read as a keyword. With one channel the same "0" is a
    // value, and the reader gets as far as the second MOTION. In the case with two channels, "1 2"
    // fills frame 1 and "3" half of frame 2, so the text ends inside frame 2.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ROOT x\n", "Expecting \"HIERARCHY\" keyword. | Not a valid BVH file."},
        {rootWith("CHANNELS 1 xposition"),
         "Invalid value \"xposition\" for channel. | Unable to read channels section. | Unable to read ROOT section."},
        {rootWith("CHANNELS -1"),
         "Invalid channel count -1. | Unable to read channels section. | Unable to read ROOT section."},
        {rootWith("CHANNELS 65"),
         "Invalid channel count 65. | Unable to read channels section. | Unable to read ROOT section."},
        {rootWith("CHANNELS 0", endSite + child),
         "Root \"Hips\" has both child joints and an end site. | Unable to read ROOT section."},
        {rootWith("CHANNELS 0", child + endSite),
         "Root \"Hips\" has both child joints and an end site. | Unable to read ROOT section."},
        {rootWith("CHANNELS 0", endSite + endSite),
         "Mutliple end sites specified for root \"Hips\". | Unable to read ROOT section."},
        {rootWith("CHANNELS 0", "\tEnd Sites\n"), "Unexpected keyword \"End Sites\". | Unable to read ROOT section."},
        {rootWith("CHANNELS 0") + "MOTION\nFrames: 1\nFrame Time: 0.1\n0\nMOTION\nFrames: 0\nFrame Time: 0.1\n",
         "Unexpected keyword \"0\"."},
        {rootWith("CHANNELS 1 Xrotation") + "MOTION\nFrames: 1\nFrame Time: 0.1\n0\nMOTION\nFrames: 0\n"
                                           "Frame Time: 0.1\n",
         "MOTION specified more than once."},
        {rootWith("CHANNELS 2 Xrotation Yrotation") + "MOTION\nFrames: 2\nFrame Time: 0.1\n1 2\n3\n",
         "Unexpected end of file. | Unable to read floating point value. | Unable to read frame 2."},
        {rootWith("CHANNELS 0") + "MOTION\nFrames: 10000001\nFrame Time: 0.1\n", "Invalid frame count 10000001."},
        {rootWith("CHANNELS 0") + "MOTION\nFrames: 1\nFrame Tim: 0.1\n", "Expecting \"Frame Time:\" keyword."},
        {rootWith("CHANNELS 0") + "BOGUS\n", "Unexpected keyword \"BOGUS\"."},
        {"HIERARCHY\nROOT a\n{\n OFFSET 0 0\n", "Unexpected end of file. | Unable to read floating point value. | "
                                                 "Unable to read offset section. | Unable to read ROOT section."},
        // A number a float cannot hold would be saved as a word no reader takes back.
        {"HIERARCHY\nROOT a\n{\n OFFSET 0 1e39 0\n",
         "Unable to read floating point value. | Unable to read offset section. | Unable to read ROOT section."},
        {rootWith("CHANNELS 1 Xrotation") + "MOTION\nFrames: 1\nFrame Time: 0.1\n-1e39\n",
         "Unable to read floating point value. | Unable to read frame 1."},
    };
    for (const auto& c : cases) {
        Read r;
        // A good document comes first, so that there is something for the failed read to leave
        // alone: one root with one channel, and one frame of 0.5 seconds.
        readText(r, rootWith("CHANNELS 1 Xrotation") + "MOTION\nFrames: 1\nFrame Time: 0.5\n7\n");
        ASSERT_EQ(r.errors, "");
        readText(r, c.first);
        EXPECT_EQ(r.errors, c.second) << c.first;
        // A failed read leaves the document as it was.
        ASSERT_EQ(r.doc.roots.count(), 1) << c.first;
        // These values belong to the first text. The case with two MOTION sections also has one
        // channel and one frame, so there the frame time, 0.5 against 0.1, is what tells the two
        // documents apart.
        EXPECT_EQ(r.doc.roots[0].channels.count(), 1);
        EXPECT_EQ(r.doc.frames.count(), 1);
        EXPECT_FLOAT_EQ(r.doc.frameTime, 0.5f);
    }
}

// Frames without values (no channel before MOTION) are one line each, the first the line
// of the frame time: a count the file's lines do not hold fails at once instead of making
// millions of empty frames from a few bytes.
TEST(ZaBVHDocumentTest, FramesWithoutValuesAreLines)
{
    const std::string head = "HIERARCHY\nMOTION\nFrames: ";
    // In the first case the frame time line and two blank lines make the three frames, and the
    // blank line left over does no harm. In the second, blanks, tabs and a carriage return still
    // count as an empty line. In the third, the single frame is used up by the frame time line, so
    // ROOT is read as a keyword again. Ten million frames pass the limit on the count but fail at
    // frame 2, where the text ends. In the last case frame 2 would be the line "ROOT a", which is
    // not blank.
    const struct {
        std::string text;
        int frames;
        std::string errors;
    } cases[] = {
        {head + "3\nFrame Time: 0.100000\n\n\n\n", 3, ""},
        {head + "2\nFrame Time: 0.1 \r\n \t\n", 2, ""},
        {head + "1\nFrame Time: 0.1\nROOT a\n{\n\tOFFSET 0 0 0\n\tCHANNELS 0\n}\n", 1, ""},
        {head + "10000000\nFrame Time: 0.1\n", 0, "Unexpected end of file. | Unable to read frame 2."},
        {head + "2\nFrame Time: 0.1\nROOT a\n", 0, "Unable to read frame 2."},
    };
    for (const auto& c : cases) {
        Read r;
        readText(r, c.text);
        EXPECT_EQ(r.errors, c.errors) << c.text;
        EXPECT_EQ(r.doc.frames.count(), c.frames) << c.text;
    }
    // The writer gives such frames their lines.
    Read r;
    readText(r, cases[0].text);
    Read back;
    // The writer puts one blank line per frame below the frame time line, while the reader counts
    // the frame time line as the first frame. One blank line is therefore left over, and the count
    // still comes back as 3.
    readText(back, written(r.doc));
    EXPECT_EQ(back.errors, "");
    EXPECT_EQ(back.doc.frames.count(), 3);
}

// Frames without values are held as a count; reading, copying, writing, appending and
// writing into a frame see them as the array of empty frames they stand for.
TEST(ZaBVHDocumentTest, FramesWithoutValuesActAsEmptyFrames)
{
    Read r;
    readText(r, "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 0\n}\nMOTION\nFrames: 4\n"
                "Frame Time: 0.5\n\n\n\n\n");
    ASSERT_EQ(r.errors, "");
    // Reading through a const reference keeps these checks on the read-only access to the frames.
    const ZaBVHDocument& read = r.doc;
    ASSERT_EQ(read.frames.count(), 4);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(read.frames[f].values.count(), 0) << f;
    EXPECT_EQ(written(read), "HIERARCHY\nROOT Hips\n{\n\tOFFSET\t0.000000\t0.000000\t0.000000\n\tCHANNELS 0\n}\n"
                             "MOTION\nFrames: 4\nFrame Time: 0.500000\n\n\n\n\n");

    // Shows each frame as its values in brackets, so a frame of 1 and 2 followed by an empty one
    // gives "[1 2][]". Values are cut to whole numbers, so the cases use only those.
    auto values = [](const ZaBVHFrames& frames) {
        std::string out;
        for (int f = 0; f < frames.count(); ++f) {
            out += "[";
            for (int v = 0; v < frames[f].values.count(); ++v)
                out += (v ? " " : "") + std::to_string(static_cast<int>(frames[f].values[v]));
            out += "]";
        }
        return out;
    };
    auto frame = [](std::initializer_list<float> list) {
        ZaBVHFrame f;
        for (float v : list)
            f.values.append(v);
        return f;
    };
    const struct {
        const char* what;
        // A plain function pointer, so the lambdas below cannot capture anything and build their
        // frames themselves.
        void (*change)(ZaBVHFrames&);
        std::string after;
    } cases[] = {
        {"copied", [](ZaBVHFrames& f) { f = ZaBVHFrames(f); }, "[][][][]"},
        {"a frame written into", [](ZaBVHFrames& f) { f[2].values.append(7); }, "[][][7][]"},
        {"an empty frame appended", [](ZaBVHFrames& f) { f.append(ZaBVHFrame()); }, "[][][][][]"},
        {"a frame with values appended",
         [](ZaBVHFrames& f) {
             ZaBVHFrame one;
             one.values.append(3);
             f.append(one);
         },
         "[][][][][3]"},
        {"cut", [](ZaBVHFrames& f) { f.resize(1); }, "[]"},
        {"grown", [](ZaBVHFrames& f) { f.resize(6); }, "[][][][][][]"},
        {"emptied", [](ZaBVHFrames& f) { f.resize(0); }, ""},
        {"assigned an array",
         [](ZaBVHFrames& f) {
             ZtDArray<ZaBVHFrame> other;
             other.resize(2);
             other[1].values.append(5);
             f = other;
         },
         "[][5]"},
    };
    for (const auto& c : cases) {
        // Every change is made on a copy, and the source is checked again afterwards: writing into
        // a copy must not reach the document it was copied from.
        ZaBVHDocument doc = read;
        c.change(doc.frames);
        EXPECT_EQ(values(doc.frames), c.after) << c.what;
        EXPECT_EQ(values(read.frames), "[][][][]") << c.what;
    }

    // Stored frames before the counted ones keep their values through every change.
    ZaBVHFrames mixed;
    // One stored frame followed by two empty ones. Growing to 4 adds empty frames at the end, and
    // the frame appended next must land at index 4, behind all of them.
    mixed.append(frame({1, 2}));
    mixed.append(ZaBVHFrame());
    mixed.append(ZaBVHFrame());
    EXPECT_EQ(values(mixed), "[1 2][][]");
    mixed.resize(4);
    EXPECT_EQ(values(mixed), "[1 2][][][]");
    mixed.append(frame({3}));
    EXPECT_EQ(values(mixed), "[1 2][][][][3]");
    mixed.resize(2);
    EXPECT_EQ(values(mixed), "[1 2][]");
    ZaBVHFrames other;
    // Here three frames exist only as a count while the other side has a stored frame, so the swap
    // has to exchange both the stored frames and the count.
    other.setEmpty(3);
    mixed.swap(other);
    EXPECT_EQ(values(mixed), "[][][]");
    EXPECT_EQ(values(other), "[1 2][]");
}

TEST(ZaBVHDocumentTest, NestingIsBounded)
{
    // Builds one chain of joints, each inside the one before, named j0 for the root and so on.
    // With 257 levels the deepest is j256, the first one past the limit.
    auto nested = [](int levels) {
        std::string text = "HIERARCHY\n";
        for (int i = 0; i < levels; ++i)
            text += std::string(i == 0 ? "ROOT" : "JOINT") + " j" + std::to_string(i) +
                    "\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
        for (int i = 0; i < levels; ++i)
            text += "}\n";
        return text;
    };
    Read ok;
    readText(ok, nested(256));
    EXPECT_EQ(ok.errors, "");
    Read deep;
    readText(deep, nested(257));
    // Only the start of the text is compared, because each enclosing joint may add its own message
    // on the way out. The failure output is cut to 200 characters for the same reason.
    EXPECT_EQ(deep.errors.find("Joint \"j256\" is nested too deeply (more than 256 levels). | "
                               "Unable to read joint section."),
              0u)
        << deep.errors.substr(0, 200);
}

TEST(ZaBVHDocumentTest, FilesAndTheFullDevice)
{
    const std::string path = std::string(RIGSMITH_FIXTURES) + "/hips.bvh";
    EXPECT_TRUE(ZaIsBVHFile(path.c_str()));
    EXPECT_FALSE(ZaIsBVHFile((std::string(RIGSMITH_FIXTURES) + "/leg11.asf").c_str()));
    EXPECT_FALSE(ZaIsBVHFile("/nonexistent.bvh"));

    ZtGlobalStatus().clear();
    ZaBVHDocument doc;
    doc.readFile(path.c_str());
    ASSERT_EQ(errorText(), "");
    // On Linux this device can be opened but every write to it fails for lack of space, which
    // tests the failure after a successful open.
    doc.writeFile("/dev/full");
    EXPECT_EQ(errors().back(), "Unable to write file \"/dev/full\".") << errorText();
    ZtGlobalStatus().clear();

    doc.readFile("/nonexistent.bvh");
    EXPECT_EQ(errorText(), "File does not exist. | Unable to open \"/nonexistent.bvh\".");
    ZtGlobalStatus().clear();
}

// The reader takes no "inf" or "nan", so the writer refuses them before writing anything
// and a file keeps its old contents.
TEST(ZaBVHDocumentTest, NumbersThatWouldNotReadBackAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Read good;
    // The one frame holds 5 for the root and 6 for the knee. The knee has an end site because one
    // of the cases below spoils it.
    readText(good, rootWith("CHANNELS 1 Xrotation", "\tJOINT Knee\n\t{\n\t\tOFFSET 0 -1 0\n\t\tCHANNELS 1 Xrotation\n"
                            "\t\tEnd Site\n\t\t{\n\t\t\tOFFSET 0 -1 0\n\t\t}\n\t}\n") +
                        "MOTION\nFrames: 1\nFrame Time: 0.1\n5 6\n");
    ASSERT_EQ(good.errors, "");
    struct Case
    {
        const char* what;
        void (*spoil)(ZaBVHDocument&, float);
        float value;
        const char* message;
    };
    // An end site has no name, so its message names the joint that holds it. Values and frames are
    // counted from 1 in the message, so values[0] of frames[0] is "value 1 of frame 1".
    const Case cases[] = {
        {"root offset", [](ZaBVHDocument& d, float v) { d.roots[0].offset.y = v; }, inf,
         "Unable to write joint \"Hips\": its offset is not a finite number."},
        {"end site", [](ZaBVHDocument& d, float v) { d.roots[0].children[0].endSite->x = v; }, nan,
         "Unable to write joint \"Knee\": its offset is not a finite number."},
        {"frame time", [](ZaBVHDocument& d, float v) { d.frameTime = v; }, inf,
         "Unable to write motion section: the frame time is not a finite number."},
        {"value", [](ZaBVHDocument& d, float v) { d.frames[0].values[0] = v; }, -inf,
         "Unable to write motion section: value 1 of frame 1 is not a finite number."},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that one spoiled number does not remain in the next.
        ZaBVHDocument doc = good.doc;
        c.spoil(doc, c.value);
        ZtGlobalStatus().clear();
        EXPECT_EQ(written(doc), "");
        EXPECT_EQ(errorText(), c.message);
        writeFile(dir.at("old.bvh"), "old\n");
        // The status still holds the message from writing to the string. Without this clear the
        // check below would pass even if writeFile reported nothing.
        ZtGlobalStatus().clear();
        doc.writeFile(dir.at("old.bvh").c_str());
        EXPECT_NE(errorText().find(c.message), std::string::npos) << errorText();
        EXPECT_EQ(readFile(dir.at("old.bvh")), "old\n");
        ZtGlobalStatus().clear();
    }
}

// The BVH models of the test-model package keep their frame counts and round-trip up to
// the six-decimal rounding. A file with more frame lines than its "Frames:" count is
// refused at the first line too many.
TEST(ZaBVHDocumentTest, PackagedModelsRoundTrip)
{
    const std::vector<std::string> files = testModelFilesEndingIn({".bvh"});
    ASSERT_FALSE(files.empty()) << "no .bvh files of assimp-testmodels found (RIGSMITH_TEST_MODELS_DIR)";
    for (const std::string& file : files) {
        int frames, frameLines;
        countBVHFrames(file, frames, frameLines);
        ASSERT_GE(frames, 0) << file;

        ZtGlobalStatus().clear();
        ZaBVHDocument doc;
        doc.readFile(file.c_str());
        // Once the promised frames are read, the reader expects a keyword, so the first surplus
        // line of numbers is reported as an unexpected one.
        if (frameLines > frames) {
            EXPECT_EQ(errorText().find("Unexpected keyword \""), 0u) << file << ": " << errorText();
            continue;
        }
        ASSERT_EQ(errorText(), "") << file;
        EXPECT_EQ(doc.frames.count(), frames) << file;

        Read back;
        readText(back, written(doc));
        ASSERT_EQ(back.errors, "") << file;
        ASSERT_EQ(back.doc.frames.count(), doc.frames.count());
        ASSERT_EQ(back.doc.channelCount(), doc.channelCount());
        // Writing six decimals moves a value by up to 5e-7. The second part grows with the value,
        // since a float has only about seven digits: for 90 the allowed difference is 9.05e-5.
        for (int f = 0; f < doc.frames.count(); ++f)
            for (int i = 0; i < doc.frames[f].values.count(); ++i)
                ASSERT_NEAR(back.doc.frames[f].values[i], doc.frames[f].values[i],
                            5e-7 + 1e-6 * std::fabs(doc.frames[f].values[i]))
                    << file << " frame " << f;
        // The first writing may round, but the second must give the same text, so repeated saving
        // does not let the values drift.
        EXPECT_EQ(written(back.doc), written(doc)) << file;
    }
    ZtGlobalStatus().clear();
}

}  // namespace
