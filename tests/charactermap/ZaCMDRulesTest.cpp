/*
 * Feeds short section texts to the readers of timecode, frame tag, constant override and root
 * scaling rules, then checks the rules that land in the list and the messages left in the global
 * status. The writers are checked the other way round, by their text or by the failed state of the
 * stream. Smaller tests cover float reading, copying and equality of rules, string arrays and
 * indentation. Messages go through state shared by the whole process, so a test takes them after a
 * read, before the next read can add its own.
 */
#include "ZaCMDRules.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDWriter.h"
#include "ZtStatus.h"
#include "ZtTokenReader.h"

namespace {

// Clears the shared status on both sides of a test: before, so that leftovers of other code are
// not counted as the test's messages, and after, so that messages a test never takes do not reach
// the next one.
class ZaCMDRulesTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// One input of a table-driven test. The name only labels failures. ruleCount is the size of the
// list after the read, so it also counts entries accepted before a refused one: a good line
// followed by a malformed one still gives 1.
struct SectionCase
{
    const char* name;
    std::string text;
    std::vector<std::string> messages;   // newest first; empty: no message at all
    int ruleCount;
};

// Runs a section reader over each case and checks the messages and the rule count.
template <class List, class Reader>
void runCases(const std::vector<SectionCase>& cases, Reader reader)
{
    for (const SectionCase& c : cases) {
        // A new list for each case is needed because the timecode reader compares target names
        // with the rules already in the list; a shared list would make later cases fail as
        // repeats.
        List list;
        std::istringstream in(c.text);
        reader(in, list);
        // Taken before any check, and whether or not messages are expected, so that the next case
        // starts with none.
        std::vector<std::string> got = takeMessages();
        // An empty expectation is strict: a mere warning fails the case too. Otherwise
        // newestMismatch compares from the newest message on and gives an empty string when they
        // agree.
        if (c.messages.empty())
            EXPECT_TRUE(got.empty()) << c.name << describe(got);
        else
            EXPECT_EQ("", newestMismatch(got, c.messages)) << c.name << describe(got);
        EXPECT_EQ(c.ruleCount, list.count()) << c.name;
    }
}

// The token reader's way to a float, as cmdReadFloat went before it took plain
// decimals in place.
bool floatByTokenReader(const ZtStr& text, float* value)
{
    // The parameter is const, so the reader works on a copy of its own.
    ZtStr rest = text;
    double number;
    // Leaves *value untouched on failure. The comparison test relies on this, as it compares the
    // output variables even for refused texts.
    if (!ZtReadDouble(rest, &number, true, ZtGlobalStatus()))
        return false;
    // The range is checked on the double, because converting a double beyond float's range is
    // undefined. FLT_MAX is about 3.40282347e38, so 3.4028235e38 is already refused although it
    // would round to FLT_MAX. A NaN would pass, since its comparison is false.
    if (std::fabs(number) > FLT_MAX) {
        ZtError("Invalid floating point value.");
        return false;
    }
    *value = static_cast<float>(number);
    return true;
}

// Every text, plain or odd, gives the token reader's answer, value and messages.
TEST_F(ZaCMDRulesTest, FloatValuesReadAsTheTokenReaderReadsThem)
{
    // Hand-picked edges: signs without digits, broken exponents, hexadecimal, values around the
    // float limit, and 9007199254740993 (2^53 + 1), which a double cannot hold exactly. The last
    // texts are the null string and two with a zero byte inside, which need an explicit length.
    // The literal "\0" "5" is split because "\05" would be a single octal escape.
    std::vector<ZtStr> texts = {
        "0", "-0", "+7", "1.5", "-.5", ".5", "5.", ".", "-", "+", "1e5", "1E-5", "1e", "1e+",
        "2.5e", "3e-x", "1.5.3", "0x10", "-0x1p3", "0X1", "0", "00x1", "inf", "-nan", " 12",
        "\t3", "12 tail", "4abc", "", "1e39", "3.4028235e38", "3.4028236e38", "1e-46",
        "1e400", "9007199254740993", "12345678901234567890", "0.1", "1e22", "1e23", "1e-22",
        "1e-23", "0e99999", "1e99999", ZtStr(), ZtStr("7\0" "9", 3), ZtStr("\0" "5", 2),
    };
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(62);
    for (int i = 0; i < 5000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        // Between 0 and 21 digits. With none, the text may end up as "", "-", ".123" or "e5", so
        // malformed input is generated as well; with 21, the digits no longer fit a 64-bit
        // integer.
        for (int d = static_cast<int>(random() % 22); d > 0; --d)
            text += static_cast<char>('0' + random() % 10);
        if (random() % 2)
            text += "." + std::to_string(random());
        // Exponents run from -30 to 29. The cast comes before the subtraction because the
        // generator's type is unsigned: 0 - 30 would wrap round to a huge positive number.
        if (random() % 3 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        texts.push_back(ZtStr(text.c_str()));
    }
    for (const ZtStr& text : texts) {
        // Built from a C string, so the label stops at a zero byte: the text of '7', zero byte,
        // '9' is shown as '7'.
        const std::string label = "'" + std::string(text.chars()) + "'";
        // Both outputs start from the same odd value. If a text is refused, the comparison below
        // then also shows that cmdReadFloat left its output alone, as the token reader's way does.
        float direct = -9.0f;
        const bool directRead = cmdReadFloat(text, &direct);
        const std::vector<std::string> directMessages = takeMessages();
        float reader = -9.0f;
        const bool readerRead = floatByTokenReader(text, &reader);
        EXPECT_EQ(readerRead, directRead) << label;
        // Compares bytes rather than numbers, so that -0 and 0 count as different and a NaN can
        // equal itself.
        EXPECT_EQ(0, std::memcmp(&reader, &direct, sizeof direct)) << label;
        EXPECT_EQ(takeMessages(), directMessages) << label;
    }
}

TEST_F(ZaCMDRulesTest, TimecodeSectionEntriesAndRefusals)
{
    // An open block with just a name and a start timecode. The cases append the fields under test
    // and then calcEnd, so a refusal comes from the appended part or from what it leaves out.
    const std::string calc = "CALCULATE_TARGET_STREAM {\nTARGET_NAME: out\nSTART_TIMECODE: 01:00:00:00\n";
    const std::string calcEnd = "}\n";
    // A refusal leaves a chain: the cause comes first and the section's message last, hence at the
    // front of the list. A bad value is reported even when required fields are missing, as "soon"
    // shows in a block without TARGET_NAME. An empty COPY_SOURCE_STREAM block reports both missing
    // names, while an empty CALCULATE_TARGET_STREAM block is expected to name TARGET_NAME directly
    // beneath the section message. Unknown keys, and known keys in the wrong form, are skipped
    // silently.
    const std::vector<SectionCase> cases = {
        {"clear line", "CLEAR_TARGET_STREAM: a b\n", {}, 1},
        {"clear as block is skipped", "CLEAR_TARGET_STREAM {\n}\n", {}, 0},
        {"unknown keys skipped", "FOO: 1\nBAR {\n}\n", {}, 0},
        {"copy source", "COPY_SOURCE_STREAM {\nTARGET_NAME: t\nSOURCE_NAME: s\n}\n", {}, 1},
        {"copy source missing both", "COPY_SOURCE_STREAM {\n}\n",
         {"E:Unable to read COPY_SOURCE_STREAM section.", "E:No SOURCE_NAME specified.",
          "E:No TARGET_NAME specified."}, 0},
        {"copy source names as blocks are ignored",
         "COPY_SOURCE_STREAM {\nTARGET_NAME {\n}\nSOURCE_NAME: s\n}\n",
         {"E:Unable to read COPY_SOURCE_STREAM section.", "E:No TARGET_NAME specified."}, 0},
        {"calculate complete",
         (calc + "TIMECODE_FPS: 25\nANIM_FPS: 50\nDROP_FRAME: NO\n" + calcEnd), {}, 1},
        {"calculate missing start",
         "CALCULATE_TARGET_STREAM {\nTARGET_NAME: out\nTIMECODE_FPS: 25\n}\n",
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:No START_TIMECODE specified."}, 0},
        {"calculate missing target first", "CALCULATE_TARGET_STREAM {\n}\n",
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:No TARGET_NAME specified."}, 0},
        {"calculate missing drop frame", (calc + "TIMECODE_FPS: 25\nANIM_FPS: 50\n" + calcEnd),
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:No DROP_FRAME specified."}, 0},
        {"calculate missing anim fps", (calc + "TIMECODE_FPS: 25\nDROP_FRAME: NO\n" + calcEnd),
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:No ANIM_FPS specified."}, 0},
        {"bad start timecode",
         "CALCULATE_TARGET_STREAM {\nSTART_TIMECODE: soon\n}\n",
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:Invalid value \"soon\" for START_TIMECODE."}, 0},
        {"timecode fps no number", (calc + "TIMECODE_FPS: fast\n" + calcEnd),
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:Unable to read TIMECODE_FPS.",
          "E:Invalid floating point value."}, 0},
        {"timecode fps beyond float range", (calc + "TIMECODE_FPS: 1e39\n" + calcEnd),
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:Unable to read TIMECODE_FPS.",
          "E:Invalid floating point value."}, 0},
        {"anim fps beyond float range", (calc + "ANIM_FPS: -1e39\n" + calcEnd),
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:Unable to read ANIM_FPS.",
          "E:Invalid floating point value."}, 0},
        {"anim fps not positive", (calc + "ANIM_FPS: 0\n" + calcEnd),
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:Invalid value \"0.000000\" for ANIM_FPS."}, 0},
        {"bad drop frame", (calc + "DROP_FRAME: maybe\n" + calcEnd),
         {"E:Unable to read CALCULATE_TARGET_STREAM section.", "E:Invalid value for DROP_FRAME.",
          "E:Invalid boolean value."}, 0},
        {"repeated target name", "CLEAR_TARGET_STREAM: a\nCLEAR_TARGET_STREAM: a\n",
         {"E:Multiple occurences of target timecode stream name \"a\" in APPLY_TIMECODE section."}, 1},
        {"malformed entry", "CLEAR_TARGET_STREAM: a\nnonsense\n",
         {"E:No ':' or '{' following tag 'nonsense'."}, 1},
    };
    runCases<ZtList<ZaCMTimecodeStreamRule>>(cases, readTimecodeSection);
}

TEST_F(ZaCMDRulesTest, TimecodeFieldsAreStoredAsRead)
{
    ZtList<ZaCMTimecodeStreamRule> rules;
    // White space inside a stream name is dropped, so "a\tb " becomes "ab" and "t 1" becomes "t1".
    // In TARGET_BODIES it separates names instead, and line ends count as separators: the two
    // lines there give hip, spine and neck.
    std::istringstream in(
        "CLEAR_TARGET_STREAM:  a\tb \n"
        "COPY_SOURCE_STREAM {\nTARGET_NAME: t 1\nTARGET_BODIES {\n  hip  spine\n\tneck\n}\nSOURCE_NAME: s 1\n}\n"
        "CALCULATE_TARGET_STREAM {\nTARGET_NAME: c\nSTART_TIMECODE: 01:02:03:04\nTIMECODE_FPS: 25\n"
        "ANIM_FPS: 120\nDROP_FRAME: YES\n}\n");
    readTimecodeSection(in, rules);
    std::vector<std::string> got = takeMessages();
    // Must be an ASSERT, since got[0] is read next.
    ASSERT_EQ(1u, got.size()) << describe(got);   // the rate adjustment below
    // The first character of a message is its severity: W for a warning, E for an error.
    EXPECT_EQ('W', got[0][0]);
    ASSERT_EQ(3, rules.count());
    // The kind follows from the tag: 2 for CLEAR_TARGET_STREAM, 3 for COPY_SOURCE_STREAM, 4 for
    // CALCULATE_TARGET_STREAM.
    EXPECT_EQ(2, rules[0]->kind);
    EXPECT_STREQ("ab", rules[0]->targetName.chars());
    EXPECT_EQ(3, rules[1]->kind);
    EXPECT_STREQ("t1", rules[1]->targetName.chars());
    EXPECT_STREQ("s1", rules[1]->sourceName.chars());
    ASSERT_EQ(3, rules[1]->targetBodies.count());
    EXPECT_STREQ("hip", rules[1]->targetBodies[0].chars());
    EXPECT_STREQ("neck", rules[1]->targetBodies[2].chars());
    const ZaCMTimecodeStreamRule& calc = *rules[2];
    EXPECT_EQ(4, calc.kind);
    EXPECT_STREQ("01:02:03:04", calc.startTimecode.chars());
    // Only the timecode rate is adjusted; the animation rate stays at the 120 that was given.
    EXPECT_FLOAT_EQ(120.0f, calc.animFps);
    EXPECT_TRUE(calc.dropFrame);
    // With drop frame only 29.97 drop frame is supported: 25 is adjusted with a warning.
    EXPECT_NEAR(29.97f, calc.timecodeFps, 1e-4);
}

TEST_F(ZaCMDRulesTest, TimecodeRateAdjustment)
{
    struct RateCase
    {
        const char* given;
        float stored;
        bool warned;
    };
    // The choice goes by distance: 59.9 is 0.04 from 59.94 but 0.1 from 60, so 59.94 is stored,
    // and 47 goes up to 47.952, only 0.952 away. A rate above the range, such as 1000, ends at 60.
    // DROP_FRAME is NO throughout, so the separate drop frame rule does not interfere.
    const RateCase cases[] = {
        {"25", 25.0f, false},
        {"29.97", 29.97f, false},
        {"26", 25.0f, true},
        {"1000", 60.0f, true},
        // Below every rate: the lowest supported rate rather than no rate at all.
        {"10", 23.976f, true},
        // The nearest supported rate, not the last one below.
        {"29", 29.97f, true},
        {"35", 30.0f, true},
        {"59.9", 59.94f, true},
        {"47", 47.952f, true},
        // Half way between two rates: the lower one.
        {"24.5", 24.0f, true},
    };
    for (const RateCase& c : cases) {
        ZtList<ZaCMTimecodeStreamRule> rules;
        std::istringstream in(std::string("CALCULATE_TARGET_STREAM {\nTARGET_NAME: c\nSTART_TIMECODE: 00:00:00:00\n"
                                          "TIMECODE_FPS: ") + c.given + "\nANIM_FPS: 60\nDROP_FRAME: NO\n}\n");
        readTimecodeSection(in, rules);
        std::vector<std::string> got = takeMessages();
        ASSERT_EQ(1, rules.count()) << c.given;
        // The tolerance has to stay well below 0.024, the gap between 23.976 and 24, or a
        // neighbouring rate could pass for the right one.
        EXPECT_NEAR(c.stored, rules[0]->timecodeFps, 1e-3) << c.given;
        if (c.warned) {
            ASSERT_EQ(1u, got.size()) << c.given;
            // Finding the text at position 0 checks only how the message begins; the two rates
            // that follow are left out, so their number format is not fixed here.
            EXPECT_EQ(0u, got[0].find("W:Unsupported timecode rate in CALCULATE_TARGET_STREAM section. "
                                      "Adjusting timecode rate from "))
                << got[0];
        } else {
            EXPECT_TRUE(got.empty()) << c.given << describe(got);
        }
    }
}

TEST_F(ZaCMDRulesTest, RepeatedTargetNameAgainstEarlierRules)
{
    ZtList<ZaCMTimecodeStreamRule> rules;
    // A rule put into the list by hand, with a kind that none of the section's tags produces in
    // these tests. It still takes part in the check for repeated names.
    ZaCMTimecodeStreamRule master;
    master.kind = 1;
    master.targetName = "master";
    rules.append(master);
    std::istringstream in("CALCULATE_TARGET_STREAM {\nTARGET_NAME: master\nSTART_TIMECODE: 00:00:00:00\n"
                          "TIMECODE_FPS: 30\nANIM_FPS: 60\nDROP_FRAME: NO\n}\n");
    readTimecodeSection(in, rules);
    EXPECT_EQ("", newestMismatch(takeMessages(), {"E:Multiple occurences of target timecode stream name "
                                                  "\"master\" in APPLY_TIMECODE section."}));
    // The refused rule is not added, and the one that was there before the read stays.
    EXPECT_EQ(1, rules.count());
}

TEST_F(ZaCMDRulesTest, FrameTagSection)
{
    // The PATTERN key itself makes the rule, not its value: an empty pattern counts, while METHOD
    // alone adds nothing and raises no message.
    const std::vector<SectionCase> cases = {
        {"no pattern adds nothing", "METHOD: Transfer\n", {}, 0},
        {"pattern", "PATTERN: take*\n", {}, 1},
        {"empty pattern still counts", "PATTERN:\n", {}, 1},
        {"other keys skipped", "PATTERN: x\nCOLOR: red\n", {}, 1},
    };
    runCases<ZtList<ZaCMFrameTagRule>>(cases, readFrameTagSection);

    struct MethodCase
    {
        const char* text;
        int method;
    };
    // Without METHOD a rule gets 1; Transfer gives 0 and NeverTransfer gives 2. The loop below
    // checks only the stored number, not the messages.
    const MethodCase methods[] = {
        {"PATTERN: x\n", 1},
        {"PATTERN: x\nMETHOD: Transfer\n", 0},
        {"PATTERN: x\nMETHOD: NeverTransfer\n", 2},
        {"PATTERN: x\nMETHOD: Transfer\nMETHOD: sometimes\n", 0},   // unknown word keeps the value
    };
    for (const MethodCase& m : methods) {
        ZtList<ZaCMFrameTagRule> rules;
        std::istringstream in(m.text);
        readFrameTagSection(in, rules);
        ASSERT_EQ(1, rules.count()) << m.text;
        EXPECT_EQ(m.method, rules[0]->method) << m.text;
    }
}

TEST_F(ZaCMDRulesTest, ConstantOverrideSection)
{
    // A whole section becomes one map, so two CONSTANT blocks still count as 1. The target body is
    // demanded only once there is a constant to apply: a section with neither would have nothing
    // to report, and one with just the body is dropped silently.
    const std::vector<SectionCase> cases = {
        {"two constants",
         "TARGET_BODY_NAME: hip\nSOURCE_BODY_NAME: pelvis\nCONSTANT {\nNAME: a\nMAP_METHOD: CopyValueFromSource\n}\n"
         "CONSTANT {\nNAME: b\nMAP_METHOD: UseTargetDefaultValue\n}\n",
         {}, 1},
        {"no constant adds nothing", "TARGET_BODY_NAME: hip\n", {}, 0},
        {"missing target body", "CONSTANT {\nNAME: a\nMAP_METHOD: CopyValueFromSource\n}\n",
         {"E:TARGET_BODY_NAME not specified."}, 0},
        {"missing name", "TARGET_BODY_NAME: hip\nCONSTANT {\nMAP_METHOD: CopyValueFromSource\n}\n",
         {"E:Unable to read CONSTANT section.", "E:NAME not specified."}, 0},
        {"missing method", "TARGET_BODY_NAME: hip\nCONSTANT {\nNAME: a\n}\n",
         {"E:Unable to read CONSTANT section.", "E:MAP_METHOD not specified."}, 0},
        {"unknown method", "TARGET_BODY_NAME: hip\nCONSTANT {\nNAME: a\nMAP_METHOD: Copy\n}\n",
         {"E:Unable to read CONSTANT section.", "E:Unexpected value \"Copy\" for MAP_METHOD."}, 0},
    };
    runCases<ZtList<ZaCMConstantOverrideMap>>(cases, readConstantOverrideSection);

    ZtList<ZaCMConstantOverrideMap> maps;
    std::istringstream in("TARGET_BODY_NAME: hip\nCONSTANT {\nNAME: a\nMAP_METHOD: DoNotCopyValueFromSource\n}\n");
    readConstantOverrideSection(in, maps);
    ASSERT_EQ(1, maps.count());
    // SOURCE_BODY_NAME is optional: leaving it out gives a null name and no refusal.
    EXPECT_TRUE(maps[0]->sourceBodyName.isNull());
    ASSERT_EQ(1, maps[0]->constants.count());
    // DoNotCopyValueFromSource is stored as 0.
    EXPECT_EQ(0, maps[0]->constants[0].mapMethod);
}

TEST_F(ZaCMDRulesTest, RootScalingSection)
{
    // Each block is a rule of its own here, so the first case gives 2. An unreadable scale gives
    // three messages, from the number up to the section, and 1e39 is treated just like a word
    // because it does not fit a float.
    const std::vector<SectionCase> cases = {
        {"both kinds",
         "SET_SCALE_FACTOR {\nTARGET_ROOT_BODY: root\nSCALE_FACTOR: 1.5\n}\n"
         "COPY_SOURCE {\nTARGET_ROOT_BODY: root\nSOURCE_ROOT_BODY: hips\n}\nOTHER: 1\n",
         {}, 2},
        {"missing scale", "SET_SCALE_FACTOR {\nTARGET_ROOT_BODY: root\n}\n",
         {"E:Unable to read SET_SCALE_FACTOR section.", "E:No SCALE_FACTOR specified."}, 0},
        {"missing target first", "SET_SCALE_FACTOR {\n}\n",
         {"E:Unable to read SET_SCALE_FACTOR section.", "E:No TARGET_ROOT_BODY specified."}, 0},
        {"missing source", "COPY_SOURCE {\nTARGET_ROOT_BODY: root\n}\n",
         {"E:Unable to read COPY_SOURCE section.", "E:No SOURCE_ROOT_BODY specified."}, 0},
        {"scale no number", "SET_SCALE_FACTOR {\nTARGET_ROOT_BODY: r\nSCALE_FACTOR: big\n}\n",
         {"E:Unable to read SET_SCALE_FACTOR section.", "E:Unable to read value for SCALE_FACTOR.",
          "E:Invalid floating point value."}, 0},
        {"scale beyond float range", "SET_SCALE_FACTOR {\nTARGET_ROOT_BODY: r\nSCALE_FACTOR: 1e39\n}\n",
         {"E:Unable to read SET_SCALE_FACTOR section.", "E:Unable to read value for SCALE_FACTOR.",
          "E:Invalid floating point value."}, 0},
    };
    runCases<ZtList<ZaCMRootScalingRule>>(cases, readRootScalingSection);
}

TEST_F(ZaCMDRulesTest, WritersFollowTheirConditions)
{
    // Kind-1 rules are never written; an empty list is written only after a read section.
    ZtList<ZaCMTimecodeStreamRule> rules;
    ZaCMTimecodeStreamRule master;
    master.kind = 1;
    master.targetName = "master";
    rules.append(master);
    rules.append(master);
    std::ostringstream out;
    // Even with the flag set, a list holding nothing but kind-1 rules writes no block at all,
    // unlike the empty list below.
    writeTimecodeSection(out, rules, true);
    EXPECT_EQ("", out.str());

    ZtList<ZaCMTimecodeStreamRule> none;
    writeTimecodeSection(out, none, false);
    EXPECT_EQ("", out.str());
    // The same stream serves all three calls. That works because the first two must write nothing,
    // so the text compared next comes from this call alone.
    writeTimecodeSection(out, none, true);
    EXPECT_EQ("APPLY_TIMECODE {\n}\n", out.str());

    ZtList<ZaCMRootScalingRule> scaling;
    ZaCMRootScalingRule hidden;
    hidden.kind = 1;
    scaling.append(hidden);
    std::ostringstream rootOut;
    writeRootScalingSection(rootOut, scaling);
    EXPECT_EQ("", rootOut.str());
}

TEST_F(ZaCMDRulesTest, UnwritableValuesFailTheStream)
{
    // A null name or a method outside the table must not pass as a complete file.
    ZtList<ZaCMTimecodeStreamRule> rules;
    // targetName is never set and stays null, which is what the writer has to refuse.
    ZaCMTimecodeStreamRule clear;
    clear.kind = 2;
    rules.append(clear);
    std::ostringstream a;
    writeTimecodeSection(a, rules, false);
    EXPECT_TRUE(a.fail());

    ZtList<ZaCMFrameTagRule> tags;
    ZaCMFrameTagRule tag;
    tag.pattern = "x";
    // The reader stores 0, 1 or 2, so 7 has no keyword to be written as.
    tag.method = 7;
    tags.append(tag);
    // Needs a stream of its own: the first one has already failed and would report failure
    // whatever this writer did.
    std::ostringstream b;
    writeFrameTagSections(b, tags);
    EXPECT_TRUE(b.fail());
}

TEST_F(ZaCMDRulesTest, IncludeBlockWritesEmptySuffix)
{
    ZaCMInclude include;
    include.fileName = "/nowhere/sub.cm";
    std::ostringstream out;
    writeInclude(include, out);
    // The suffix line is written even without a value, and the space after its colon is part of
    // the expected text.
    EXPECT_EQ("INCLUDE {\n  FILE_NAME: /nowhere/sub.cm\n  SUFFIX: \n}\n", out.str());
}

TEST_F(ZaCMDRulesTest, CopiesAndEquality)
{
    ZaCMTimecodeStreamRule rule;
    rule.kind = 3;
    rule.targetName = "t";
    rule.sourceName = "s";
    rule.targetBodies.append("hip");
    // The copy must own its body names, or changing one through the copy would change the original
    // rule as well.
    ZaCMTimecodeStreamRule copy(rule);
    EXPECT_EQ(rule, copy);
    copy.targetBodies[0] = "knee";
    EXPECT_STREQ("hip", rule.targetBodies[0].chars());   // its own array
    EXPECT_NE(rule, copy);

    // Fields that a kind does not use are not compared.
    ZaCMTimecodeStreamRule a, b;
    a.kind = b.kind = 2;
    a.targetName = b.targetName = "x";
    a.sourceName = "one";
    b.animFps = 12.0f;
    EXPECT_EQ(a, b);
    // Nothing but the kind changes, yet the pair is now unequal: kind 4 is the one that reads
    // ANIM_FPS, so the 12 in b matters.
    a.kind = b.kind = 4;
    EXPECT_NE(a, b);

    ZaCMRootScalingRule r1, r2;
    r1.kind = r2.kind = 3;
    r1.targetRootBody = r2.targetRootBody = "root";
    // Kind 3 scales by a fixed factor, so a differing source body does not count, while the factor
    // set below does.
    r2.sourceRootBody = "ignored";
    EXPECT_EQ(r1, r2);
    r2.scaleFactor = 2.0f;
    EXPECT_NE(r1, r2);

    ZaCMConstantOverrideMap m;
    m.targetBodyName = "hip";
    m.constants.append(ZaCMConstantOverride("c", 1));
    // Checks that the nested array of constants is copied too, not shared between the maps.
    ZaCMConstantOverrideMap mc(m);
    mc.constants[0].mapMethod = 2;
    EXPECT_EQ(1, m.constants[0].mapMethod);
}

// The key comes first and the array element second. Swapping them would reverse the sign, and the
// search would turn to the wrong half.
int compareNames(const ZtStr& key, const ZtStr& element)
{
    return key.compare(element.chars());
}

TEST_F(ZaCMDRulesTest, StringArrays)
{
    ZtArray<ZtStr> empty;
    EXPECT_EQ(-1, cmdBinarySearch(empty, "a", compareNames));

    // A binary search needs ascending order, so the names are appended alphabetically. The lookups
    // cover both ends (0 and 4), a gap between ankle and hip (elbow) and a key past the last
    // element (zzz).
    ZtDArray<ZtStr> sorted;
    for (const char* s : {"ankle", "hip", "knee", "neck", "spine"})
        sorted.append(s);
    EXPECT_EQ(0, cmdBinarySearch(sorted, "ankle", compareNames));
    EXPECT_EQ(3, cmdBinarySearch(sorted, "neck", compareNames));
    EXPECT_EQ(4, cmdBinarySearch(sorted, "spine", compareNames));
    EXPECT_EQ(-1, cmdBinarySearch(sorted, "elbow", compareNames));
    EXPECT_EQ(-1, cmdBinarySearch(sorted, "zzz", compareNames));

    ZtDArray<ZtStr> other(sorted);
    EXPECT_TRUE(cmdStringArraysEqual(sorted, other));
    other[2] = "shin";
    EXPECT_FALSE(cmdStringArraysEqual(sorted, other));
    other.append("x");
    EXPECT_FALSE(cmdStringArraysEqual(sorted, other));
}

TEST_F(ZaCMDRulesTest, IndentationSteps)
{
    // The depth is shared state, and the first check holds only if it starts at zero. Code that
    // indents more therefore has to step back as often.
    cmdIndentMore();
    EXPECT_STREQ("  ", cmdIndent().indent.chars());
    cmdIndentLess();
    EXPECT_STREQ("", cmdIndent().indent.chars());
    // Back at depth zero the indent must be an empty string, not a null one, which the previous
    // check does not tell apart by itself.
    EXPECT_FALSE(cmdIndent().indent.isNull());
}

}  // namespace
