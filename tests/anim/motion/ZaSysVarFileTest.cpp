// The system-variable files: the text, binary and prediction forms, the saver, the probes
// and the id scanners.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaMotion.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"

namespace {

// Builds big-endian bytes by shifting, so the expected bytes depend neither on the host's byte
// order nor on the writer under test. The casts keep the low 8 bits.
std::string be32(uint32_t v)
{
    std::string s;
    s += static_cast<char>(v >> 24);
    s += static_cast<char>(v >> 16);
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
    return s;
}

// Bits above the low 16 are dropped, so a length must not exceed 65535.
std::string be16(uint32_t v)
{
    return std::string(1, static_cast<char>(v >> 8)) + static_cast<char>(v);
}

// Copying the bits keeps the exact value; 0.5 gives 3F 00 00 00.
std::string floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return be32(bits);
}

// The length prefix counts the body but not its own 4 bytes, so two 32-bit counts make a block of
// 12 bytes with a prefix of 8.
std::string block(const std::string& body)
{
    return be32(static_cast<uint32_t>(body.size())) + body;
}

const std::string kBinaryHeader = "Zel System Variable File Binary\nv1.00\n";

// Gives each test a directory of its own and an empty global status. The status is shared by the
// whole process, so messages left by one test would otherwise show up in the next one's
// comparisons.
class SysVarFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/zsvtestXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override
    {
        ZtGlobalStatus().clear();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }
    // Joins the name to the directory without creating anything, so a name that was never written
    // serves as a missing file.
    std::string path(const char* name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// The two-frame motion of the binary layout: n = 2, frame 1 at 01:00:00:00 rate 30, frame 2
// with the tag take = 3, frame rate 30.
ZaMotion twoFrameMotion()
{
    ZaMotion m;
    ZtArray<float> v1;
    v1.setSize(2);
    v1[0] = 0.5f;
    v1[1] = -1.25f;
    ZaFrame f1(1, v1);
    // Frame 1 alone gets a timecode and frame 2 alone a tag, so the records differ in layout while
    // sharing one size.
    f1.setTimecode(ZtStr("master"), ZtPackTimecode(1, 0, 0, 0, 30), 0.0f);
    ZtArray<float> v2;
    v2.setSize(2);
    v2[0] = 1.0f;
    v2[1] = 2.0f;
    ZaFrame f2(2, v2);
    ZaSetTag(f2.tags, ZtStr("take"), ZtStr("3"));
    m.appendFrame(f1);
    m.appendFrame(f2);
    // The rate is kept as the property FRAME_RATE with the text 30.000000, which is what the
    // property part of the file holds.
    m.setFrameRate(30.0f);
    m.kind = ZaMotion::BinaryKind;
    return m;
}

// Spells the same motion out byte by byte without calling the writer, so a mistake made alike in
// writing and reading still shows up against it.
std::string twoFrameBytes()
{
    std::string out = kBinaryHeader;
    // The first block holds the frame count and then the variable count.
    out += block(be32(2) + be32(2));
    // The second block starts with a flag for timecodes in the file, then the record size, then
    // the properties as text up to a zero byte.
    out += block(std::string(1, '\1') + be32(29) + "FRAME_RATE:30.000000\n" + std::string(1, '\0'));
    // A record holds the id, a flag with five timecode bytes (octal 36 is the rate 30), the
    // values, and a 16-bit tag length that includes the byte with the tag count. Frame 1 fills 4 +
    // 6 + 8 + 3 = 21 bytes.
    std::string r1 = be32(1) + '\1' + std::string("\1\0\0\0\36", 5) + floatBits(0.5f) +
                     floatBits(-1.25f) + be16(1) + '\0';
    r1.resize(29, '\0');
    // Without a timecode the flag is 0 and the five bytes are absent. The tag length 8 is one
    // count byte and 7 of text. The literal is split after the first zero because \03 would read
    // as one octal escape, and the explicit length keeps the zero bytes.
    std::string r2 = be32(2) + '\0' + floatBits(1.0f) + floatBits(2.0f) + be16(8) + '\1' +
                     std::string("take\0" "3\0", 7);
    // Frame 2 fills 23 bytes; zeros bring both records up to the common 29, the size declared in
    // the second block.
    r2.resize(29, '\0');
    return out + r1 + r2;
}

}  // namespace

// Comparing whole files pins number formatting, blanks, quoting in tags and properties at once:
// 0.33333334 has to go back to the digits it was read from.
TEST_F(SysVarFileTest, HandWrittenTextFileLoadsAndSavesBackByteForByte)
{
    ZaMotion m;
    ASSERT_TRUE(m.load(fixture("motion.zsv").c_str())) << ::testing::PrintToString(taggedMessageTexts());
    EXPECT_EQ(ZaMotion::TextKind, m.kind);
    ASSERT_EQ(2, m.frameCount());
    EXPECT_EQ(3, m.numSysVars);
    const ZaFrame& f1 = *m.frames[0];
    EXPECT_EQ(1, f1.id);
    ASSERT_FALSE(f1.noMasterTimecode);
    EXPECT_EQ(ZtPackTimecode(1, 0, 0, 0, 0), f1.masterTimecode);   // the text form has no rate
    EXPECT_EQ(nullptr, f1.tags);
    EXPECT_EQ(-1.25f, f1[1].value);
    const ZaFrame& f2 = *m.frames[1];
    EXPECT_TRUE(f2.noMasterTimecode);
    EXPECT_EQ("take=3|note=say \"hi\"", pairsOf(f2.tags));
    EXPECT_EQ(0.33333334f, f2[0].value);
    EXPECT_EQ("30.000000", textOf(m.getProperty(ZtStr("TIMECODE_RATE"))));

    ZtStatusChain status;
    const std::string out = path("out.zsv");
    ASSERT_TRUE(m.save(out.c_str(), status));
    EXPECT_FALSE(status.hasMessages());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(readFile(fixture("motion.zsv")), readFile(out));
}

TEST_F(SysVarFileTest, LastPropertyWithoutFinalLineBreakIsKept)
{
    ZaMotion m;
    ASSERT_TRUE(m.load(fixture("motion_no_final_newline.zsv").c_str()));
    EXPECT_EQ("30.000000", textOf(m.getProperty(ZtStr("TIMECODE_RATE"))));
    EXPECT_EQ(2u, m.properties.size());
}

TEST_F(SysVarFileTest, TextFormOfTheWriterLayout)
{
    ZaMotion m(2, 2);
    (*m.frames[0])[0] = 0.5f;
    // Neither the rate 30 nor the fraction 0.25 appears in the text, which has just 01:00:00:00.
    m.frames[0]->setTimecode(ZtStr("master"), ZtPackTimecode(1, 0, 0, 0, 30), 0.25f);
    m.setFrameRate(24.0f);
    std::ostringstream out;
    ZtStatusChain status;
    ASSERT_TRUE(m.write(out, status));
    // Values are padded to 10 characters before the id, and a frame without a timecode still ends
    // its title line with three blanks.
    EXPECT_EQ("Zel System Variable File\nv1.00\n2\n2\n"
              " Results for frame 1    01:00:00:00\n    Value      #   Description\n"
              "    0.5       1  \n    0         2  \n"
              " Results for frame 2   \n    Value      #   Description\n"
              "    0         1  \n    0         2  \n"
              "FRAME_RATE: 24.000000\n",
              out.str());
}

TEST_F(SysVarFileTest, BinaryMotionMatchesIndependentBytesAndReadsBack)
{
    const ZaMotion m = twoFrameMotion();
    EXPECT_EQ("30.000000", textOf(m.getProperty(ZtStr("FRAME_RATE"))));
    std::ostringstream out;
    ZtStatusChain status;
    ASSERT_TRUE(m.write(out, status));
    const std::string expected = twoFrameBytes();
    // 38 bytes of header, 12 and 31 of blocks and two records of 29 make 139.
    ASSERT_EQ(139u, expected.size());
    EXPECT_EQ(expected, out.str());
    EXPECT_EQ(expected, readFile(fixture("two_frames.zsvb")));

    const std::string file = path("two.zsvb");
    ASSERT_TRUE(m.save(file.c_str(), status));
    EXPECT_EQ(expected, readFile(file));
    ZaMotion back;
    ASSERT_TRUE(back.load(file.c_str())) << ::testing::PrintToString(taggedMessageTexts());
    EXPECT_TRUE(back == m);
    EXPECT_EQ(ZaMotion::BinaryKind, back.kind);
    EXPECT_EQ(30, ZtPackedTimecodeRate(back.frames[0]->masterTimecode));
    EXPECT_EQ(m.properties, back.properties);
}

// Works out the record size for 3 values: 4 bytes of id, 12 of values and 3 for an empty tag block
// make 19. A timecode in one frame adds 6 to both records, giving 25. The tag a = b gives 24, of
// which the tagged record itself fills 23.
TEST_F(SysVarFileTest, RecordSizes)
{
    struct Case
    {
        const char* what;
        bool timecode;
        bool tag;
        uint32_t size;
    };
    const Case cases[] = {
        {"no timecodes, no tags", false, false, 19},
        {"one tag (a, b)", false, true, 24},
        {"timecode flag, no tags", true, false, 25},
    };
    for (const Case& c : cases) {
        ZaMotion m(3, 2);
        m.kind = ZaMotion::BinaryKind;
        if (c.timecode)
            m.frames[0]->setTimecode(ZtStr("master"), ZtPackTimecode(0, 0, 1, 0, 25), 0.0f);
        if (c.tag)
            ZaSetTag(m.frames[1]->tags, ZtStr("a"), ZtStr("b"));
        std::ostringstream out;
        ZtStatusChain status;
        ASSERT_TRUE(m.write(out, status)) << c.what;
        const std::string bytes = out.str();
        // Skips the first block, 12 bytes with its prefix, and the second block's own prefix, so
        // b2 is the flag byte and the record size follows it.
        const std::size_t b2 = kBinaryHeader.size() + 12 + 4;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + b2 + 1;
        // The top byte is widened to unsigned first, because shifting an int left by 24 could
        // reach the sign bit; the lower bytes fit.
        const uint32_t r = (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        EXPECT_EQ(c.size, r) << c.what;
        // From b2 on come 5 bytes of flag and size, the zero ending an empty property text, and
        // two records of equal length.
        EXPECT_EQ(b2 + 5 + 1 + 2 * r, bytes.size()) << c.what;
        std::istringstream in(bytes);
        ZaMotion back;
        ASSERT_TRUE(back.read(in)) << c.what;
        EXPECT_TRUE(back == m) << c.what;
    }
}

TEST_F(SysVarFileTest, NamedTimecodesAndFractionsAfterReading)
{
    // Four frames at two per timecode frame: the restriping gives 0.25 and 0.75.
    ZaMotion m(1, 6);
    const int tcs[] = {10, 10, 11, 11, 12, 12};
    for (int i = 0; i < 6; ++i) {
        m.frames[i]->setTimecode(ZtStr("master"), ZtPackTimecode(1, 0, 0, tcs[i], 0), 0.0f);
        // The fractions 0 and -1 set here do not survive the trip. After reading, two frames that
        // share a timecode sit in the middle of their halves: 0.5 / 2 = 0.25 and 1.5 / 2 = 0.75.
        m.frames[i]->setTimecode(ZtStr("audio"), ZtPackTimecode(2, 0, 0, tcs[i], 0), -1.0f);
    }
    for (int kind : {int(ZaMotion::TextKind), int(ZaMotion::BinaryKind)}) {
        m.kind = kind;
        std::stringstream io;
        ZtStatusChain status;
        ASSERT_TRUE(m.write(io, status));
        ZaMotion back;
        ASSERT_TRUE(back.read(io)) << kind << ::testing::PrintToString(taggedMessageTexts());
        for (int i = 0; i < 6; ++i) {
            const float want = i % 2 == 0 ? 0.25f : 0.75f;
            EXPECT_FLOAT_EQ(want, back.frames[i]->masterFraction) << kind << " " << i;
            EXPECT_FLOAT_EQ(want, back.frames[i]->getTimecodeFraction(ZtStr("audio"))) << kind << " " << i;
        }
    }
}

// Each message list runs from the outermost context to the cause. Failures in the header leave the
// motion as it was, later ones empty it; the motion starts with 3 frames so that the two outcomes
// can be told apart.
TEST_F(SysVarFileTest, ReadErrorsGiveTheirMessages)
{
    const std::string text = "Zel System Variable File\nv1.00\n";
    const std::string valueLines = "    Value      #   Description\n    1 1\n";
    auto frame = [&](int id) { return " Results for frame " + std::to_string(id) + "\n" + valueLines; };
    // The size of 6 leaves 2 bytes after the id, too few for one 4-byte value.
    std::string shortRecord = kBinaryHeader + block(be32(1) + be32(1)) +
                              block(std::string(1, '\0') + be32(6) + std::string(1, '\0')) +
                              be32(1) + std::string(2, '\0');
    struct Case
    {
        const char* what;
        std::string input;
        std::vector<std::string> messages;   // newest first
    };
    // The last message in a list names the check that stopped the reader. A count of 2^31 does not
    // fit a signed 32-bit int; a first block of 4 bytes has a frame count but no variable count; a
    // file of 0 frames goes straight to its properties. Octal 75 is minute 61, and that record has
    // no values, which gives 4 + 1 + 5 + 2 + 1 = 13 bytes.
    const std::vector<Case> cases = {
        {"title with a trailing blank", "Zel System Variable File \nv1.00\n1\n1\n",
         {"E: Not a valid Zel System Variable File.", "E: Unable to validate datafile header.",
          "E: Invalid datafile header id."}},
        {"empty input", "",
         {"E: Not a valid Zel System Variable File.", "E: Unable to validate datafile header.",
          "E: Error reading file."}},
        {"version 2", "Zel System Variable File\nv2.00\n1\n1\n",
         {"E: Not a valid Zel System Variable File.", "E: Unable to validate datafile header.",
          "E: Unsupported datafile version 2.00.  Application uses version 1.00."}},
        {"version missing", "Zel System Variable File\nvx\n",
         {"E: Not a valid Zel System Variable File.", "E: Unable to validate datafile header.",
          "E: Unable to read datafile version number."}},
        {"no frame count", text + "x\n", {"E: Unable to read number of frames."}},
        {"negative variable count", text + "1 -1\n", {"E: Unable to read number of variables."}},
        {"negative frame count", text + "-1\n1\n", {"E: Invalid frame count"}},
        {"duplicate frames", text + "2\n1\n" + frame(1) + frame(1),
         {"E: Duplicate frame #1 in file."}},
        {"frames out of order", text + "2\n1\n" + frame(7) + frame(5),
         {"E: Frame 5 comes after frame 7."}},
        {"frame id 0", text + "1\n1\n" + frame(0),
         {"E: Unable to read first frame.", "E: Invalid frame id 0."}},
        {"bad timecode", text + "1\n1\n Results for frame 1 01:99\n" + valueLines,
         {"E: Unable to read first frame.", "E: Unable to convert \"01:99\" to timecode."}},
        {"wrong value id", text + "1\n2\n" + frame(1) + "    2 3\n",
         {"E: Unable to read first frame.",
          "E: Unable to the read system variable after system variable id 1.",
          "E: Invalid id for system variable 2."}},
        {"second frame truncated", text + "2\n1\n" + frame(3) + " Results for frame 4\n",
         {"E: Unable to read frame.  Last successfully read frame was 3.",
          "E: Unexpected end of file encountered."}},
        {"malformed property", text + "0\n1\nFRAME_RATE 30\n",
         {"E: No ':' or '{' following tag 'FRAME_RATE 30'."}},
        {"binary block 1 cut", kBinaryHeader + be32(8) + be32(1),
         {"E: Unable to read stats.", "E: Unexpected end of file.", "E: Error reading 8 bytes."}},
        {"binary block 1 short", kBinaryHeader + block(be32(1)),
         {"E: Unable to read stats.", "E: Unable to read number of system variables."}},
        {"binary count of 2^31", kBinaryHeader + block(be32(0x80000000u) + be32(1)),
         {"E: Unable to read stats."}},
        {"binary record size above the largest", kBinaryHeader + block(be32(1) + be32(1)) +
                                                     block(std::string(1, '\0') + be32(4 + 65549) +
                                                           std::string(1, '\0')),
         {"E: Unable to read extra stats."}},
        {"binary block 2 without record size",
         kBinaryHeader + block(be32(1) + be32(1)) + block(std::string(3, '\0')),
         {"E: Unable to read extra stats.", "E: Unable to read frame size."}},
        {"binary record too short for its values", shortRecord,
         {"E: Unable to read first frame.", "E: Unable to read sys var value."}},
        {"binary timecode beyond the packed form",
         kBinaryHeader + block(be32(1) + be32(0)) + block(std::string(1, '\1') + be32(13) + '\0') + be32(1) + '\1' +
             std::string("\1\75\0\0\36", 5) + be16(1) + '\0',
         {"E: Unable to read first frame.", "E: Invalid timecode 1:61:0:0/30."}},
        {"binary record missing",
         kBinaryHeader + block(be32(1) + be32(1)) + block(std::string(1, '\0') + be32(11) + '\0'),
         {"E: Unable to read first frame.", "E: Error reading 11 bytes."}},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaMotion m(2, 3);
        m.setFrameRate(25.0f);
        std::istringstream in(c.input);
        EXPECT_FALSE(m.read(in)) << c.what;
        EXPECT_EQ(c.messages, taggedMessageTexts()) << c.what;
        const bool headerFailed = c.messages.back().find("header") != std::string::npos ||
                                  c.messages.front().find("Not a valid") != std::string::npos;
        if (headerFailed) {
            EXPECT_EQ(3, m.frameCount()) << c.what;
            EXPECT_EQ(ZaMotion::TextKind, m.kind) << c.what;
        } else {
            // Frames read before the failure are dropped too: a truncated second frame leaves 0
            // frames, not 1.
            EXPECT_EQ(0, m.frameCount()) << c.what;
            EXPECT_EQ(0, m.numSysVars) << c.what;
        }
    }
}

TEST_F(SysVarFileTest, LoadAddsTheFileToTheMessages)
{
    const std::string file = path("dup.zsv");
    writeFile(file, "Zel System Variable File\nv1.00\n2\n1\n"
                    " Results for frame 1\n    Value      #   Description\n    1 1\n"
                    " Results for frame 1\n    Value      #   Description\n    1 1\n");
    ZaMotion m;
    EXPECT_FALSE(m.load(file.c_str()));
    // load adds a message with the file name on top of the cause reported while reading.
    EXPECT_EQ((std::vector<std::string>{"E: Unable to read file '" + file + "'.",
                                        "E: Duplicate frame #1 in file."}),
              taggedMessageTexts());
    ZtGlobalStatus().clear();
    EXPECT_FALSE(m.load(path("missing.zsv").c_str()));
    EXPECT_TRUE(ZtGlobalStatus().lastIsError());
}

TEST_F(SysVarFileTest, HugeDeclaredCountsFailWithoutLargeAllocations)
{
    // 2,000,000,000 frames of 2,000,000,000 values, and one record of 12 bytes.
    const std::string bytes = kBinaryHeader + block(be32(2000000000u) + be32(2000000000u)) +
                              block(std::string(1, '\0') + be32(12) + std::string(1, '\0')) +
                              be32(1) + floatBits(1.0f) + floatBits(2.0f);
    // The 12-byte record has room for the id and two values, so the values run out at the third.
    // Storage has to follow what the stream delivers: the declared counts would ask for 4 * 10^18
    // values.
    std::istringstream in(bytes);
    ZaMotion m;
    EXPECT_FALSE(m.read(in));
    EXPECT_EQ((std::vector<std::string>{"E: Unable to read first frame.", "E: Unable to read sys var value."}),
              taggedMessageTexts());
    EXPECT_EQ(0, m.frameCount());

    // The text form's counts are no allocation either.
    ZtGlobalStatus().clear();
    std::istringstream text("Zel System Variable File\nv1.00\n2000000000\n2000000000\n"
                            " Results for frame 1\n    Value      #   Description\n    1 1\n");
    EXPECT_FALSE(m.read(text));
    EXPECT_EQ("E: Unable to read first frame.", taggedMessageTexts().front());
}

// The tag length says 9, but the 12-byte record has 2 bytes left after the id, the value and the
// length. The frame is kept with its value and without tags, and no message is left.
TEST_F(SysVarFileTest, TagBlockLongerThanTheRecordIsSkippedSilently)
{
    const std::string bytes = kBinaryHeader + block(be32(1) + be32(1)) +
                              block(std::string(1, '\0') + be32(12) + std::string(1, '\0')) +
                              be32(1) + floatBits(1.5f) + be16(9) + '\1' + '\0';
    std::istringstream in(bytes);
    ZaMotion m;
    ASSERT_TRUE(m.read(in));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    ASSERT_EQ(1, m.frameCount());
    EXPECT_EQ(nullptr, m.frames[0]->tags);
    EXPECT_EQ(1.5f, (*m.frames[0])[0].value);
}

// A rejected header leaves the kind alone as well as the frames, so the save that follows still
// writes the binary form with both frames.
TEST_F(SysVarFileTest, FailedHeaderThenSaveKeepsEveryFrame)
{
    const std::string bad = path("bad.zsv");
    writeFile(bad, "Not a motion\n");
    ZaMotion m = twoFrameMotion();
    EXPECT_FALSE(m.load(bad.c_str()));
    EXPECT_EQ(ZaMotion::BinaryKind, m.kind);
    ASSERT_EQ(2, m.frameCount());
    ZtGlobalStatus().clear();
    const std::string out = path("kept.zsvb");
    ZtStatusChain status;
    ASSERT_TRUE(m.save(out.c_str(), status));
    ZaMotion back;
    ASSERT_TRUE(back.load(out.c_str()));
    EXPECT_TRUE(back == m);
}

TEST_F(SysVarFileTest, SavingToAFullDeviceFails)
{
    ZaMotion m(2, 100);
    ZtStatusChain status;
    // Linux opens /dev/full without error and fails the writes for lack of space, so the save has
    // to check the output after writing and not just the opening. The error is looked for in the
    // global status, not in the chain passed in.
    EXPECT_FALSE(m.save("/dev/full", status));
    ASSERT_TRUE(ZtGlobalStatus().lastIsError());
    EXPECT_EQ("E: Unable to save file \"/dev/full\".", taggedMessageTexts().front());
}

// Validation covers the whole motion before the first byte goes out: a bad second frame still
// leaves the stream empty, and a refused save creates no file. The single message goes to the
// chain passed in.
TEST_F(SysVarFileTest, WhatNoReaderTakesBackIsRefusedBeforeWriting)
{
    struct Case
    {
        const char* what;
        int kind;
        void (*spoil)(ZaMotion&);
        const char* message;
    };
    // Some limits follow from field widths. The tag count is one byte, so 256 tags do not fit. The
    // 16-bit tag length covers the count byte, the name with its zero and the value with its zero:
    // 1 + 2 + 65532 + 1 = 65536 is one too many.
    const Case cases[] = {
        {"id 0", ZaMotion::TextKind, [](ZaMotion& m) { m.frames[0]->id = 0; }, "E: Invalid frame id 0."},
        {"id above 10,000,000", ZaMotion::BinaryKind, [](ZaMotion& m) { m.frames[1]->id = 10000001; },
         "E: Invalid frame id 10000001."},
        {"repeated id", ZaMotion::TextKind, [](ZaMotion& m) { m.frames[1]->id = 1; }, "E: Invalid frame id 1."},
        {"infinite value in text", ZaMotion::TextKind,
         [](ZaMotion& m) { (*m.frames[1])[0] = std::numeric_limits<float>::infinity(); },
         "E: Unable to write frame 2."},
        {"negative packed timecode", ZaMotion::BinaryKind,
         [](ZaMotion& m) { m.frames[0]->setTimecode(ZtStr("master"), -5, 0.0f); }, "E: Unable to write frame 1."},
        {"tag name with a blank in text", ZaMotion::TextKind,
         [](ZaMotion& m) { ZaSetTag(m.frames[1]->tags, ZtStr("a b"), ZtStr("1")); }, "E: Unable to write frame 2."},
        {"tag value with a carriage return in text", ZaMotion::TextKind,
         [](ZaMotion& m) { ZaSetTag(m.frames[0]->tags, ZtStr("a"), ZtStr("x\ry")); }, "E: Unable to write frame 1."},
        {"record size of 2^31", ZaMotion::BinaryKind,
         [](ZaMotion& m) {
             // The frames are dropped so that their value count cannot be at odds with the new
             // one; 0x20000000 values of 4 bytes make 2^31, above the largest signed 32-bit size.
             m.clearFrames();
             m.numSysVars = 0x20000000;
         },
         "E: Unable to write extra stats."},
        {"property value with a line break", ZaMotion::TextKind,
         [](ZaMotion& m) { m.setProperty(ZtStr("NOTE"), ZtStr("one\ntwo")); }, "E: Unable to write property \"NOTE\"."},
        {"property name with a colon", ZaMotion::BinaryKind,
         [](ZaMotion& m) { m.setProperty(ZtStr("A:B"), ZtStr("1")); }, "E: Unable to write property \"A:B\"."},
        {"value count other than n", ZaMotion::BinaryKind, [](ZaMotion& m) { m.frames[1]->setNumSysVars(3); },
         "E: Unable to write frame 2."},
        {"256 tags", ZaMotion::BinaryKind,
         [](ZaMotion& m) {
             for (int i = 0; i < 256; ++i)
                 ZaSetTag(m.frames[0]->tags, ZtStr(std::to_string(i).c_str()), ZtStr("v"));
         },
         "E: Unable to write frame 1."},
        {"tag block of 65,536 bytes", ZaMotion::BinaryKind,
         [](ZaMotion& m) { ZaSetTag(m.frames[0]->tags, ZtStr("t"), ZtStr(std::string(65532, 'x').c_str())); },
         "E: Unable to write frame 1."},
    };
    for (const Case& c : cases) {
        ZaMotion m(2, 2);
        m.kind = c.kind;
        c.spoil(m);
        std::ostringstream out;
        ZtStatusChain status;
        EXPECT_FALSE(m.write(out, status)) << c.what;
        EXPECT_EQ(std::vector<std::string>{c.message}, taggedMessageTexts(status)) << c.what;
        EXPECT_EQ("", out.str()) << c.what;
        ZtStatusChain saveStatus;
        const std::string file = path("refused.zsv");
        EXPECT_FALSE(m.save(file.c_str(), saveStatus)) << c.what;
        EXPECT_EQ(std::vector<std::string>{c.message}, taggedMessageTexts(saveStatus)) << c.what;
        EXPECT_NE(0, access(file.c_str(), F_OK)) << c.what;
    }
    // The largest tag block still fits and reads back.
    ZaMotion m(1, 1);
    m.kind = ZaMotion::BinaryKind;
    // One x fewer gives 65535, the largest length that 16 bits hold.
    ZaSetTag(m.frames[0]->tags, ZtStr("t"), ZtStr(std::string(65531, 'x').c_str()));
    std::stringstream io;
    ZtStatusChain status;
    ASSERT_TRUE(m.write(io, status));
    ZaMotion back;
    ASSERT_TRUE(back.read(io));
    EXPECT_TRUE(back == m);
}

TEST_F(SysVarFileTest, PredictionFileGivesOneFrameAndKeepsEarlierMessages)
{
    // The warning shows that a successful load neither clears nor adds to the messages already
    // there.
    ZtWarning("earlier warning");
    ZaMotion m(2, 2);
    m.kind = ZaMotion::BinaryKind;
    ASSERT_TRUE(m.loadPrediction(fixture("prediction.zsvp").c_str())) << ::testing::PrintToString(taggedMessageTexts());
    EXPECT_EQ(std::vector<std::string>{"W: earlier warning"}, taggedMessageTexts());
    ASSERT_EQ(1, m.frameCount());
    EXPECT_EQ(3, m.numSysVars);
    EXPECT_EQ(4, m.frames[0]->id);
    EXPECT_EQ(0.25f, (*m.frames[0])[2].value);
    // The single frame replaces both old ones and brings its own variable count, while the kind
    // stays as set.
    EXPECT_EQ(ZaMotion::BinaryKind, m.kind);
    EXPECT_TRUE(ZaProbePredictionFile(fixture("prediction.zsvp").c_str()));

    // A title that goes on is accepted; a long tag line is skipped whole; a wrong value id fails.
    ZtGlobalStatus().clear();
    // The line after the frame title is passed over whatever it holds. If part of its 105
    // characters were left unread, it would be taken for the first value.
    std::istringstream longTags("Zel System Variable Prediction File (take 2)\nv1.00\n Results for frame 9\n:" +
                                std::string(100, 'a') + " \"1\"\n    7 1\n");
    ASSERT_TRUE(m.readPrediction(longTags));
    ASSERT_EQ(1, m.frames[0]->count());
    EXPECT_EQ(7.0f, (*m.frames[0])[0].value);
    // Ids have to start at 1, so a first value with id 2 fails, and the frame from the previous
    // read is gone afterwards.
    std::istringstream wrongId("Zel System Variable Prediction File\nv1.00\n Results for frame 9\nx\n    7 2\n");
    EXPECT_FALSE(m.readPrediction(wrongId));
    EXPECT_EQ((std::vector<std::string>{"E: Unable to read frame.", "E: Unable to read first system variable.",
                                        "E: Invalid id for system variable 1."}),
              taggedMessageTexts());
    EXPECT_EQ(0, m.frameCount());
}

TEST_F(SysVarFileTest, ProbesAndScanners)
{
    const std::string text = fixture("motion.zsv");
    const std::string binary = path("two.zsvb");
    writeFile(binary, twoFrameBytes());
    for (const std::string& file : {text, binary}) {
        const bool isBinary = file == binary;
        float version = 0.0f;
        int kind = 0;
        ASSERT_TRUE(ZaProbeSysVarFile(file.c_str(), &version, &kind)) << file;
        EXPECT_EQ(1.0f, version);
        EXPECT_EQ(isBinary ? 2 : 1, kind);
        int frames = 0;
        int vars = 0;
        ASSERT_TRUE(ZaReadSysVarFileCounts(file.c_str(), &frames, &vars)) << file;
        EXPECT_EQ(2, frames);
        EXPECT_EQ(isBinary ? 2 : 3, vars);
        ZtArray<int> ids;
        ASSERT_TRUE(ZaReadSysVarFileFrameIds(file.c_str(), ids)) << ::testing::PrintToString(taggedMessageTexts());
        ASSERT_EQ(2, ids.count());
        EXPECT_EQ(1, ids[0]);
        EXPECT_EQ(2, ids[1]);
        EXPECT_TRUE(ZaSysVarFileHasFrame(file.c_str(), 2));
        EXPECT_FALSE(ZaSysVarFileHasFrame(file.c_str(), 3));
        // Asking for frame 3, which neither file has, is an ordinary no and leaves no message.
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << file;
    }
    EXPECT_FALSE(ZaProbeSysVarFile(fixture("prediction.zsvp").c_str(), nullptr, nullptr));
    ZtGlobalStatus().clear();
    EXPECT_FALSE(ZaReadSysVarFileCounts(path("none").c_str(), nullptr, nullptr));
    EXPECT_EQ(std::vector<std::string>{"E: Unable to open file '" + path("none") + "'."}, taggedMessageTexts());
    ZtGlobalStatus().clear();
    const std::string negative = path("negative.zsv");
    writeFile(negative, "Zel System Variable File\nv1.00\n-2\n1\n");
    ZtArray<int> ids;
    EXPECT_FALSE(ZaReadSysVarFileFrameIds(negative.c_str(), ids));
    EXPECT_EQ(std::vector<std::string>{"E: Invalid number of frames (-2) in the motion."}, taggedMessageTexts());
}

TEST_F(SysVarFileTest, TextScannerSkipsLongTagLinesWhole)
{
    ZaMotion m(2, 3);
    ZaSetTag(m.frames[1]->tags, ZtStr("note"), ZtStr(std::string(200, 'n').c_str()));
    // This id comes after the 200-character tag of frame 2, so it is found just when the scanner
    // passes that line as one. The jump from 2 to 9 also shows that ids are read, not counted.
    m.frames[2]->id = 9;
    const std::string file = path("long.zsv");
    ZtStatusChain status;
    ASSERT_TRUE(m.save(file.c_str(), status));
    ZtArray<int> ids;
    ASSERT_TRUE(ZaReadSysVarFileFrameIds(file.c_str(), ids)) << ::testing::PrintToString(taggedMessageTexts());
    ASSERT_EQ(3, ids.count());
    EXPECT_EQ(9, ids[2]);
    EXPECT_TRUE(ZaSysVarFileHasFrame(file.c_str(), 9));
}

namespace {

bool cancelAlways(void*)
{
    return true;
}

}  // namespace

TEST_F(SysVarFileTest, CancelAfterTwentyFramesFailsTheLoad)
{
    // 25 frames are enough for the load to consult the hook before the file ends.
    ZaMotion m(1, 25);
    const std::string file = path("long.zsv");
    ZtStatusChain status;
    ASSERT_TRUE(m.save(file.c_str(), status));
    // The hook is shared by the process, so it is set after the save and removed before the first
    // expectation on the load; a failed check cannot leave it behind for other tests.
    ZtSetCancelHook(cancelAlways, nullptr);
    ZaMotion back;
    const bool loaded = back.load(file.c_str());
    ZtSetCancelHook(nullptr, nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_EQ((std::vector<std::string>{"E: Unable to read file '" + file + "'.", "E: Canceled."}), taggedMessageTexts());
    EXPECT_EQ(0, back.frameCount());
}
