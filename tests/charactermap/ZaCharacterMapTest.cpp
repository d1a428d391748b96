/*
 * Exercises ZaCharacterMap as a file format and as an object in memory: reading text, saving,
 * merging, copying, lookups and renaming. Tests feed text through readText() or load(), then take
 * the reported messages, newest first, and check both those and the rule and pass lists left in
 * the map. Save tests work in a scratch directory of their own, and compare the file with saved()
 * or a fixture and the directory listing with the names expected there. Messages pass through a
 * global status, so each step that reports has to be followed by takeMessages() before the next
 * step is judged. Passes are built with new and handed to the map by addPass().
 */
#include "ZaCharacterMap.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDIKExpr.h"
#include "ZtStatus.h"

namespace {

namespace fs = std::filesystem;

// Gets the written text straight from writeWithHeader(), without the file handling of save(), so a
// test can tell what the writer produces from what the save does with it.
std::string saved(const ZaCharacterMap& map)
{
    std::ostringstream out;
    map.writeWithHeader(out);
    return out.str();
}

// Gives each test an empty message status, its own scratch directory and a fixed file mode mask.
// The mask belongs to the whole process, so TearDown() must put the old one back for the tests
// that follow.
class ZaCharacterMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        // With an empty dir, path() would build names directly under the root directory. A failed
        // assertion here keeps the test body from running at all.
        ASSERT_FALSE(dir.empty());
        // The mode of a newly created file depends on the caller's mask. Fixing it makes the
        // expected modes the same on every machine.
        oldMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(oldMask);
        ZtGlobalStatus().clear();
    }

    std::string path(const char* name) const { return dir + "/" + name; }

    // Files in the test directory (a failed save must leave no temporary file).
    std::vector<std::string> entries() const { return scratch.entries(); }

    // Reads text as a whole file (header included); returns the messages.
    std::vector<std::string> readText(ZaCharacterMap& map, const std::string& text)
    {
        // Reading adds to what a map already holds, so without this a map used for several texts
        // would show rules of the earlier ones.
        map.clear();
        std::istringstream in(text);
        map.readFromStream(in, true);
        return takeMessages();
    }

    ScratchDir scratch{"cmaptest"};
    // Initialised from scratch, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    std::string dir = scratch.path();
    // Starts with a usable value because TearDown() also runs when SetUp() stops at its assertion,
    // before the real mask was stored.
    mode_t oldMask = 022;
};

// Varies the two header lines only. The title line may carry more text but is limited to 80
// characters, and the version must have the major number 1, whatever its minor part.
TEST_F(ZaCharacterMapTest, HeaderChecks)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;   // the header reader's message; empty: accepted
    };
    const std::string title = "Zel Character Map File";
    // The title has 22 characters, so the filler is 58 characters for the longest accepted line
    // and 59 for the shortest refused one. The over-long line gives the same message as an empty
    // file, not the one for a wrong title.
    const std::vector<Case> cases = {
        {"empty file", "", "E:Error reading file."},
        {"other title", "Zel Graphic Model File\nv1.00\n", "E:Invalid datafile header id."},
        {"title with more text", title + " (edited)\nv1.00\n", ""},
        {"80 characters", title + std::string(80 - title.size(), 'x') + "\nv1.00\n", ""},
        {"81 characters", title + std::string(81 - title.size(), 'x') + "\nv1.00\n", "E:Error reading file."},
        {"1.99 loads", title + "\nv1.99\n", ""},
        {"2.00 refused", title + "\nv2.00\n",
         "E:Unsupported datafile version 2.00.  Application uses version 1.00."},
        {"0.50 refused", title + "\nv0.50\n",
         "E:Unsupported datafile version 0.50.  Application uses version 1.00."},
        {"no number", title + "\nvone\n", "E:Unable to read datafile version number."},
        {"title line only", title, "E:Unable to read datafile version number."},
        {"version without a final line feed", title + "\nv1.00", ""},
    };
    for (const Case& c : cases) {
        ZaCharacterMap map;
        std::vector<std::string> got = readText(map, c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(got.empty()) << c.name << describe(got);
            // No text here has a section after the header, so the one rule is the default. Its
            // presence shows that reading went on past the header to its normal end.
            EXPECT_EQ(1, map.timecodeRules.count()) << c.name;
        } else {
            // The messages run from the outermost reader inwards, so the header reader's own
            // message, the first one reported, comes last. An empty result means the newest
            // messages match the list.
            EXPECT_EQ("", newestMismatch(got, {"E:Not a valid Zel Character Map File.",
                                               "E:Unable to validate datafile header.", c.message}))
                << c.name << describe(got);
            // Matching the newest messages says nothing about older ones behind them, so the
            // number is checked as well.
            EXPECT_EQ(3u, got.size()) << c.name;
            // A refused header leaves the map as clear() made it, without even the default rule.
            EXPECT_EQ(0, map.timecodeRules.count()) << c.name;
        }
    }
}

// Pins down the default timecode rule: it is added when the text has no APPLY_TIMECODE section,
// and it is left out when the map is written, so the output is the bare header again.
TEST_F(ZaCharacterMapTest, HeaderOnlyMapHasTheDefaultRuleAndWritesNothingMore)
{
    ZaCharacterMap map;
    map.load(fixture("header_only.cm").c_str(), true);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(0, map.passCount());
    ASSERT_EQ(1, map.timecodeRules.count());
    // Kind 1 on the target "master" is what identifies the default rule. Other tests look at the
    // kind alone to recognise it.
    EXPECT_EQ(1, map.timecodeRules[0]->kind);
    EXPECT_STREQ("master", map.timecodeRules[0]->targetName.chars());
    EXPECT_TRUE(map.isValid());
    EXPECT_EQ(Header, saved(map));
}

// A load that fails adds a message with the file's path on top of the reader's own messages. Only
// the two newest are compared, as the header messages are covered by HeaderChecks.
TEST_F(ZaCharacterMapTest, LoadFailuresNameTheFile)
{
    const std::string v2 = path("v2.cm");
    writeFile(v2, "Zel Character Map File\nv2.00\n");
    ZaCharacterMap map;
    map.load(v2.c_str(), true);
    std::vector<std::string> got = takeMessages();
    EXPECT_EQ("", newestMismatch(got, {"E:Unable to read file '" + v2 + "'.", "E:Not a valid Zel Character Map File."}))
        << describe(got);

    map.load(path("missing.cm").c_str(), true);
    got = takeMessages();
    ASSERT_FALSE(got.empty());
    // Only the severity letter at the start of the newest message is checked, so its wording is
    // free to change.
    EXPECT_EQ('E', got[0][0]);
    // Neither of the two failed loads may leave a default rule behind.
    EXPECT_EQ(0, map.timecodeRules.count());
}

// Covers how sections are combined and where reading stops. An error ends the reading and keeps
// what earlier sections brought in, while a warning lets the later sections be read.
TEST_F(ZaCharacterMapTest, TopLevelReading)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::vector<std::string> messages;   // newest first; empty: none
        // Includes the default rule. It is 1 for a text without APPLY_TIMECODE that reads to its
        // end, but 0 when an error stops the reading, because the default is added only after a
        // successful read.
        int timecodeRules;
        int frameTagRules;
    };
    // In "malformed top-level entry" the frame tag rule read before the stray line stays, but no
    // default timecode rule follows, hence 0 and 1. In "repeat across sections" the first rule for
    // x stays and the second is refused, hence 1 and 0.
    const std::vector<Case> cases = {
        {"unknown keys skipped", "COMMENT: hello\nEXTRA {\n  A: 1\n}\n", {}, 1, 0},
        {"sections in any order, repeated",
         "TRANSFER_FRAME_TAG {\nPATTERN: a\n}\nAPPLY_TIMECODE {\nCLEAR_TARGET_STREAM: x\n}\n"
         "TRANSFER_FRAME_TAG {\nPATTERN: b\n}\nAPPLY_TIMECODE {\nCLEAR_TARGET_STREAM: y\n}\n",
         {}, 2, 2},
        {"empty APPLY_TIMECODE means no rules", "APPLY_TIMECODE {\n}\n", {}, 0, 0},
        {"last block without a final line feed", "TRANSFER_FRAME_TAG {\nPATTERN: a\n}", {}, 1, 1},
        {"last rule section without a final line feed", "APPLY_TIMECODE {\nCLEAR_TARGET_STREAM: x\n}", {}, 1, 0},
        {"repeat across sections",
         "APPLY_TIMECODE {\nCLEAR_TARGET_STREAM: x\n}\nAPPLY_TIMECODE {\nCLEAR_TARGET_STREAM: x\n}\n",
         {"E:Unable to read APPLY_TIMECODE section.",
          "E:Multiple occurences of target timecode stream name \"x\" in APPLY_TIMECODE section."},
         1, 0},
        {"failed sub-section",
         "APPLY_TIMECODE {\nCOPY_SOURCE_STREAM {\nSOURCE_NAME: s\n}\n}\n",
         {"E:Unable to read APPLY_TIMECODE section.", "E:Unable to read COPY_SOURCE_STREAM section.",
          "E:No TARGET_NAME specified."},
         0, 0},
        {"failed constant map",
         "BODY_CONSTANT_OVERRIDE_MAPS {\nCONSTANT {\nNAME: a\n}\n}\n",
         {"E:Unable to read BODY_CONSTANT_OVERRIDE_MAPS section.", "E:Unable to read CONSTANT section.",
          "E:MAP_METHOD not specified."},
         0, 0},
        {"failed root scaling",
         "ASF_ROOT_SCALING {\nCOPY_SOURCE {\nSOURCE_ROOT_BODY: s\n}\n}\n",
         {"E:Unable to read ASF_ROOT_SCALING section.", "E:Unable to read COPY_SOURCE section.",
          "E:No TARGET_ROOT_BODY specified."},
         0, 0},
        {"malformed top-level entry", "TRANSFER_FRAME_TAG {\nPATTERN: a\n}\nstray words\n",
         {"E:No ':' or '{' following tag 'stray words'."}, 0, 1},
        {"unclosed block", "TRANSFER_FRAME_TAG {\nPATTERN: a\n",
         {"E:Hit end of file without reading '}' for tag TRANSFER_FRAME_TAG"}, 0, 0},
        {"a warning keeps reading",
         "APPLY_TIMECODE {\nCALCULATE_TARGET_STREAM {\nTARGET_NAME: v\nSTART_TIMECODE: 00:00:00:00\n"
         "TIMECODE_FPS: 26\nANIM_FPS: 60\nDROP_FRAME: NO\n}\n}\nTRANSFER_FRAME_TAG {\nPATTERN: a\n}\n",
         {}, 1, 1},
    };
    for (const Case& c : cases) {
        ZaCharacterMap map;
        std::vector<std::string> got = readText(map, Header + c.body);
        if (c.messages.empty()) {
            // An empty list in the table rules out errors, not warnings. The 26 in TIMECODE_FPS
            // may therefore be reported with a W message, and the frame tag section after it must
            // still be read.
            for (const std::string& m : got)
                EXPECT_EQ('W', m[0]) << c.name << describe(got);
        } else {
            EXPECT_EQ("", newestMismatch(got, c.messages)) << c.name << describe(got);
        }
        EXPECT_EQ(c.timecodeRules, map.timecodeRules.count()) << c.name;
        EXPECT_EQ(c.frameTagRules, map.frameTagRules.count()) << c.name;
    }
}

// Loads a fixture that fills all four rule lists, saves it and compares the bytes. This works only
// while the fixture is laid out just as the writer lays out its text, so a change in the writer's
// format needs the same change in rules.cm.
TEST_F(ZaCharacterMapTest, RuleSectionsRoundTripByteForByte)
{
    const std::string input = fixture("rules.cm");
    ZaCharacterMap map;
    map.load(input.c_str(), true);
    std::vector<std::string> got = takeMessages();
    ASSERT_TRUE(got.empty()) << describe(got);
    // The counts guard the comparison below: a reader and writer that both dropped a section could
    // otherwise hide behind each other in the reload check.
    EXPECT_EQ(3, map.timecodeRules.count());
    EXPECT_EQ(2, map.frameTagRules.count());
    EXPECT_EQ(2, map.constantOverrideMaps.count());
    EXPECT_EQ(2, map.rootScalingRules.count());

    const std::string output = path("out.cm");
    map.save(output.c_str());
    got = takeMessages();
    ASSERT_TRUE(got.empty()) << describe(got);
    EXPECT_EQ(readFile(input), readFile(output));

    ZaCharacterMap again;
    again.load(output.c_str(), true);
    EXPECT_TRUE(takeMessages().empty());
    // The equal bytes show that the text is stable. This shows that the map read back from it also
    // compares equal as an object.
    EXPECT_TRUE(again == map);
}

TEST_F(ZaCharacterMapTest, NamesJoinedAcrossLinesSaveIntoMapsThatLoad)
{
    // A value continued with a backslash holds a line feed; one ending in a backslash must
    // not join the next line when written back.
    const std::vector<std::string> bodies = {
        "TRANSFER_FRAME_TAG {\n  PATTERN: step\\\n  _left\n  METHOD: Transfer\n}\n",
        "ASF_ROOT_SCALING {\n  SET_SCALE_FACTOR {\n    TARGET_ROOT_BODY: hips\\ \n"
        "    SCALE_FACTOR: 2\n  }\n}\n",
        "APPLY_IK {\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: left\\\n    foot\n"
        "    WEIGHTS {\n      tx 1\n    }\n  }\n}\n",
        "COPY_MOTION {\n  BODY {\n    TARGET: l\\\n    hand\n    EXPR {\n      EXPLICIT {\n"
        "        VALUE: \"rot = rot(lhand)\"\n      }\n    }\n  }\n}\n",
    };
    for (const std::string& body : bodies) {
        ZaCharacterMap map;
        std::vector<std::string> got = readText(map, Header + body);
        ASSERT_TRUE(got.empty()) << body << describe(got);
        const std::string first = path("first.cm");
        map.save(first.c_str());
        ASSERT_TRUE(takeMessages().empty()) << body;

        ZaCharacterMap again;
        again.load(first.c_str(), true);
        got = takeMessages();
        ASSERT_TRUE(got.empty()) << body << readFile(first) << describe(got);
        EXPECT_TRUE(again == map) << body;
        // The second save is compared with the first, not with the body, since the writer need not
        // lay out a continued value as the body did. What must hold is that saving a loaded save
        // changes nothing more.
        const std::string second = path("second.cm");
        again.save(second.c_str());
        EXPECT_EQ(readFile(first), readFile(second)) << body;
    }
}

TEST_F(ZaCharacterMapTest, TimecodeRulesSurviveSaveAndLoad)
{
    // An empty section means "no rules" and stays so when saved and read again.
    ZaCharacterMap empty;
    readText(empty, Header + "APPLY_TIMECODE {\n}\n");
    ASSERT_EQ(0, empty.timecodeRules.count());
    // Compare with the map built in memory at the end of this test: both have no rules, yet this
    // one writes the empty section and that one does not. The rule count alone therefore cannot
    // decide what is written; the map has to keep the fact that a section was read.
    EXPECT_EQ(Header + "APPLY_TIMECODE {\n}\n", saved(empty));
    ZaCharacterMap reread;
    EXPECT_TRUE(readText(reread, saved(empty)).empty());
    EXPECT_EQ(0, reread.timecodeRules.count());

    // Kind-1 rules (two after a merge) are never written: the reread map has the default.
    ZaCharacterMap merged;
    readText(merged, Header);
    // Copies the default rule and gives it a target body, so the map holds two different kind-1
    // rules. Both must be left out on writing.
    ZaCMTimecodeStreamRule second(*merged.timecodeRules[0]);
    second.targetBodies.append("hip");
    merged.timecodeRules.append(second);
    EXPECT_EQ(Header, saved(merged));
    readText(reread, saved(merged));
    ASSERT_EQ(1, reread.timecodeRules.count());
    EXPECT_EQ(1, reread.timecodeRules[0]->kind);

    // A map built in memory without rules writes no section.
    ZaCharacterMap built;
    EXPECT_EQ(Header, saved(built));
}

// Runs read() several times on one map, with and without clear() between. What a section forbids
// or replaces counts within one input, while the rules and includes gathered from it stay in the
// map.
TEST_F(ZaCharacterMapTest, ReadingAgainJudgesOnlyTheNewInput)
{
    // The first input's INCLUDE and APPLY_TIMECODE sections do not bind the second one:
    // a section may follow, and without its own APPLY_TIMECODE the default rule comes.
    ZaCharacterMap map;
    // The texts for read() begin directly with a section, unlike those for readText(), which carry
    // the header.
    std::istringstream first("INCLUDE {\nFILE_NAME: sub.cm\n}\nAPPLY_TIMECODE {\n}\n");
    map.read(first, false);
    std::vector<std::string> got = takeMessages();
    EXPECT_EQ("", newestMismatch(got, {"E:APPLY_TIMECODE cannot be specified after INCLUDE."})) << describe(got);

    map.clear();
    // The same two sections in the allowed order: APPLY_TIMECODE before INCLUDE. The empty section
    // also keeps the default rule away, which matters for the next read.
    std::istringstream withInclude("APPLY_TIMECODE {\n}\nINCLUDE {\nFILE_NAME: sub.cm\n}\n");
    map.read(withInclude, false);
    EXPECT_TRUE(takeMessages().empty());
    ASSERT_EQ(1, map.includes.count());
    EXPECT_EQ(0, map.timecodeRules.count());

    // There is no clear() before this read, so the include of the previous input is still in the
    // map. A frame tag section must be accepted all the same, as no INCLUDE stands before it in
    // this input.
    std::istringstream second("TRANSFER_FRAME_TAG {\nPATTERN: a\n}\nVARIABLE {\nNAME: v\nTYPE: SCALAR\nVALUE: 1\n}\n");
    map.read(second, false);
    got = takeMessages();
    EXPECT_TRUE(got.empty()) << describe(got);
    EXPECT_EQ(1, map.frameTagRules.count());
    EXPECT_TRUE(map.hasVariable("v"));
    EXPECT_EQ(1, map.includes.count());
    // The count rises from 0 to 1 because this input has no APPLY_TIMECODE section. The empty one
    // of the previous input does not stop the default rule.
    ASSERT_EQ(1, map.timecodeRules.count());
    EXPECT_EQ(1, map.timecodeRules[0]->kind);
}

TEST_F(ZaCharacterMapTest, SaveToANewFile)
{
    ZaCharacterMap map;
    map.load(fixture("rules.cm").c_str(), true);
    const std::string output = path("new.cm");
    map.save(output.c_str());
    EXPECT_TRUE(takeMessages().empty());
    struct stat info;
    ASSERT_EQ(0, ::stat(output.c_str(), &info));
    // Masking with 07777 drops the file type bits of st_mode and keeps the permission bits
    // together with the set-id and sticky bits.
    EXPECT_EQ(0644u, info.st_mode & 07777u);   // 0666 less the umask 022
    // The saved file must be the only entry, so a temporary file used on the way has to be gone
    // after a successful save too.
    EXPECT_EQ(std::vector<std::string>{"new.cm"}, entries());
}

TEST_F(ZaCharacterMapTest, LargeSaveIsTheWrittenTextWhole)
{
    // Several megabytes of variables: the saved file is the written text byte for byte,
    // however the text is collected before the write.
    std::string text = "Zel Character Map File\nv1.00\n";
    // Each block takes about 54 bytes, so 60000 of them make some 3.2 million bytes, which is
    // where the limit of 3000000 checked below comes from. The number in the name keeps the names
    // distinct.
    for (int i = 0; i < 60000; ++i)
        text += "VARIABLE {\n  NAME: v" + std::to_string(i) + "\n  TYPE: SCALAR\n  VALUE: " +
                std::to_string(i % 7) + "\n}\n";
    ZaCharacterMap map;
    ASSERT_TRUE(readText(map, text).empty());
    const std::string output = path("large.cm");
    map.save(output.c_str());
    EXPECT_TRUE(takeMessages().empty());
    std::ifstream in(output, std::ios::binary);
    std::ostringstream file;
    file << in.rdbuf();
    const std::string expected = saved(map);
    EXPECT_GT(expected.size(), 3000000u);
    // Compares inside EXPECT_TRUE so that a failure prints the two sizes rather than megabytes of
    // text.
    EXPECT_TRUE(file.str() == expected) << file.str().size() << " bytes saved, " << expected.size() << " written";
}

TEST_F(ZaCharacterMapTest, SaveOverAnExistingFileKeepsItsMode)
{
    const std::string output = path("old.cm");
    writeFile(output, "old contents\n");
    // 0604 differs from the 0644 that a new file gets under the mask of SetUp(), so the check
    // below can tell a kept mode from a fresh one. chmod() itself is not affected by the mask.
    ASSERT_EQ(0, ::chmod(output.c_str(), 0604));
    ZaCharacterMap map;
    map.load(fixture("rules.cm").c_str(), true);
    map.save(output.c_str());
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(readFile(fixture("rules.cm")), readFile(output));
    struct stat info;
    ASSERT_EQ(0, ::stat(output.c_str(), &info));
    EXPECT_EQ(0604u, info.st_mode & 07777u);
    EXPECT_EQ(std::vector<std::string>{"old.cm"}, entries());
}

// Input and output are the same path. The result must equal the fixture, which fails if the file
// is emptied while anything of the map has still to be written.
TEST_F(ZaCharacterMapTest, SaveInPlaceKeepsTheMapWhole)
{
    const std::string file = path("same.cm");
    writeFile(file, readFile(fixture("rules.cm")));
    ZaCharacterMap map;
    map.load(file.c_str(), true);
    map.save(file.c_str());
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(readFile(fixture("rules.cm")), readFile(file));
}

// Saving through a link must change the file it points to and leave the link itself a link. The
// map is empty, so the target ends up holding just the header.
TEST_F(ZaCharacterMapTest, SaveThroughASymbolicLinkReplacesItsTarget)
{
    fs::create_directory(path("real"));
    const std::string target = path("real/target.cm");
    writeFile(target, "old\n");
    const std::string link = path("link.cm");
    // A relative link is resolved from the directory that holds the link, not from the current
    // directory of the test, so this one leads to real/target.cm inside the scratch directory.
    ASSERT_EQ(0, ::symlink("real/target.cm", link.c_str()));
    ZaCharacterMap map;
    map.save(link.c_str());
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Header, readFile(target));
    EXPECT_EQ(std::vector<std::string>{"target.cm"},
              std::vector<std::string>(1, fs::directory_iterator(path("real"))->path().filename().string()));
}

// A device cannot be swapped for a new file as an ordinary output can, so the save has to write to
// it directly and must do so without a message.
TEST_F(ZaCharacterMapTest, SaveToADeviceWritesInPlace)
{
    ZaCharacterMap map;
    map.save("/dev/null");
    EXPECT_TRUE(takeMessages().empty());
}

// The writer fails part way through the text here, after the save has begun. The old contents must
// survive, and no partial or temporary file may stay beside them.
TEST_F(ZaCharacterMapTest, FailedWriteLeavesTheOutputAsItWas)
{
    const std::string output = path("keep.cm");
    writeFile(output, "precious\n");
    ZaCharacterMap map;
    ZaCMTimecodeStreamRule unnamed;   // kind 2 without a name cannot be written
    unnamed.kind = 2;
    map.timecodeRules.append(unnamed);
    map.save(output.c_str());
    std::vector<std::string> got = takeMessages();
    EXPECT_EQ("", newestMismatch(got, {"E:Unable to save file \"" + output + "\"."})) << describe(got);
    EXPECT_EQ("precious\n", readFile(output));
    EXPECT_EQ(std::vector<std::string>{"keep.cm"}, entries());
}

// Maps built through the library whose values have no line that carries them back: the
// save names the value, its entry and owner, writes nothing and leaves the old file.
TEST_F(ZaCharacterMapTest, ValuesWithoutALineThatCarriesThemBackAreRefused)
{
    // One bad value and where it goes. The message holds the middle part of the expected text,
    // from the entry's name to its owner, and the loop adds the fixed words around it.
    struct Case
    {
        const char* what;
        const char* name;
        int place;   // 0 UNAFFECTED_BODIES, 1 TARGET_BODIES, 2 SOURCE_BODY of an IK goal, 3 FILE_NAME
        const char* message;
    };
    // What is refused depends on the entry. "left hip" fails in TARGET_BODIES, where blanks
    // separate the names, but is a good name in UNAFFECTED_BODIES, where each name has a line to
    // itself. A brace that ends the value, as in "ankle{", would open a block.
    const std::vector<Case> cases = {
        {"comment", "#1", 0, "UNAFFECTED_BODIES name \"#1\" of pass \"legs\""},
        {"closing brace", "}x", 0, "UNAFFECTED_BODIES name \"}x\" of pass \"legs\""},
        {"line feed", "left\nright", 0, "UNAFFECTED_BODIES name \"left\nright\" of pass \"legs\""},
        {"block opening", "x {", 0, "UNAFFECTED_BODIES name \"x {\" of pass \"legs\""},
        {"blank", "  ", 0, "UNAFFECTED_BODIES name \"  \" of pass \"legs\""},
        {"joins the next line", "end\\", 0, "UNAFFECTED_BODIES name \"end\\\" of pass \"legs\""},
        {"two words", "left hip", 1, "TARGET_BODIES name \"left hip\" of the APPLY_TIMECODE section"},
        {"empty word", "", 1, "TARGET_BODIES name \"\" of the APPLY_TIMECODE section"},
        {"entry opening a block", "ankle{", 2, "SOURCE_BODY \"ankle{\" of body \"foot\" in pass \"legs\""},
        {"entry with a comment after a brace", "a{ # b", 2,
         "SOURCE_BODY \"a{ # b\" of body \"foot\" in pass \"legs\""},
        {"entry with a carriage return", "a\rb", 2, "SOURCE_BODY \"a\rb\" of body \"foot\" in pass \"legs\""},
        {"leading blank", " lead", 3, "FILE_NAME \" lead\" of the INCLUDE section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZaCharacterMap map;
        // The same pass is built for every case, with one body and one goal, and all its values
        // are good except the one chosen by place. An error can then come from that value alone.
        // The test does not delete the pass, since it goes to the map.
        ZaCMDIKPass* pass = new ZaCMDIKPass;
        pass->name = "legs";
        ZaCMDBodyIKExprs* body = pass->addBodySet();
        body->targetName = "foot";
        ZaCMDIPos* goal = body->addPos();
        goal->source.name = c.place == 2 ? c.name : "ankle";
        if (c.place == 0)
            pass->unaffectedBodies.append(ZtStr(c.name));
        map.addPass(pass);
        if (c.place == 1) {
            ZaCMTimecodeStreamRule rule;
            rule.kind = ZaCMTimecodeStreamRule::CopySourceStream;
            rule.targetName = "t";
            rule.sourceName = "s";
            rule.targetBodies.append(ZtStr(c.name));
            map.timecodeRules.append(rule);
        }
        if (c.place == 3) {
            ZaCMInclude include;
            include.fileName = c.name;
            map.includes.append(include);
        }
        const std::string output = path("keep.cm");
        // Written anew for each case, because the scratch directory lasts for the whole test and
        // not for one round of the loop.
        writeFile(output, "precious\n");
        map.save(output.c_str());
        const std::vector<std::string> got = takeMessages();
        const std::vector<std::string> want = {
            "E:Unable to save file \"" + output + "\".",
            std::string("E:Unable to write the ") + c.message + ": it would not read back unchanged."};
        // Compares the complete list: exactly these two messages, with none about the output file
        // itself, since the save must stop before it touches the output.
        EXPECT_EQ(want, got) << describe(got);
        EXPECT_EQ("precious\n", readFile(output));
        EXPECT_EQ(std::vector<std::string>{"keep.cm"}, entries());
        // The check that save() depends on can also be called by itself, without an output, and
        // must give the same verdict.
        EXPECT_FALSE(map.checkWritableTexts());
        // Drops whatever the direct check reported. Otherwise it would appear in the next case,
        // where the full list is compared.
        takeMessages();
    }
}

// Two faults at once: a value that would not read back is reported alone, as if the save
// had never begun, whatever the output; a text the writer leaves unfinished (an unnamed
// rule) is reported under the output's own fault. Old outputs stay, no temporary is left.
TEST_F(ZaCharacterMapTest, TwoFaultsAtOnceReportAsTheValueCheckDecides)
{
    fs::create_directory(path("failing"));
    // Takes all its input before failing, so the failure shows in the exit status and not as a
    // broken pipe. It calls cat by its full path because PATH holds only this directory while it
    // runs.
    writeFile(path("failing/gzip"), "#!/bin/sh\n/bin/cat >/dev/null\nexit 1\n");
    ASSERT_EQ(0, ::chmod(path("failing/gzip").c_str(), 0755));
    fs::create_directory(path("empty"));
    // A link that points to itself, so following it never reaches a file.
    ASSERT_EQ(0, ::symlink("loop.cm", path("loop.cm").c_str()));
    writeFile(path("old.cm"), "old\n");
    // The contents need not be real compressed data: the file is never loaded, only checked for
    // being unchanged.
    writeFile(path("old.cm.gz"), "old\n");

    // An output that fails or behaves in its own way, with the environment it needs. Only the
    // unfinished messages differ by output; those for a refused value follow one pattern for all
    // of them.
    struct Output
    {
        std::string file;
        const char* commands;                 // PATH for the save, null: as it is
        std::vector<std::string> unfinished;  // the messages when the text is left unfinished
    };
    const std::string old = path("old.cm"), gz = path("old.cm.gz"), loop = path("loop.cm"), fifo = path("fifo.cm");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    // The lists are newest first, so the cause stands last. The same .gz file appears twice, once
    // with a gzip that fails and once with a PATH on which there is none. The ordinary file, the
    // pipe and the full device give the same pair of messages.
    const std::vector<Output> outputs = {
        {old, nullptr, {"E:Unable to save file \"" + old + "\".", "E:Unable to write file \"" + old + "\"."}},
        {gz, "failing",
         {"E:Unable to save file \"" + gz + "\".", "E:Unable to write file \"" + gz + "\".",
          "E:Command 'gzip' failed with exit status 1 while compressing\n'" + gz + "'."}},
        {gz, "empty",
         {"E:Unable to save file \"" + gz + "\".",
          "E:Cannot find command 'gzip' to compress\n'" + gz + "'.\nThis command needs to be in your path."}},
        {loop, nullptr,
         {"E:Unable to save file \"" + loop + "\".", "E:Unable to save file \"" + loop + "\": too many symbolic links."}},
        {"/dev/full", nullptr, {"E:Unable to save file \"/dev/full\".", "E:Unable to write file \"/dev/full\"."}},
        {fifo, nullptr, {"E:Unable to save file \"" + fifo + "\".", "E:Unable to write file \"" + fifo + "\"."}},
    };
    // Bits that can be combined, so the loop below runs with 1, 2 and 3, the last being both
    // faults at once.
    enum Fault { Unfinished = 1, Refused = 2 };
    for (const Output& o : outputs) {
        for (int faults : {int(Unfinished), int(Refused), Unfinished | Refused}) {
            SCOPED_TRACE(o.file + (o.commands ? std::string(" with PATH ") + o.commands : std::string()) +
                         " faults " + std::to_string(faults));
            ZaCharacterMap map;
            ZaCMDIKPass* pass = new ZaCMDIKPass;
            pass->name = "legs";
            ZaCMDBodyIKExprs* body = pass->addBodySet();
            body->targetName = "foot";
            body->addPos()->source.name = faults & Refused ? "ankle{" : "ankle";
            map.addPass(pass);
            if (faults & Unfinished) {
                ZaCMTimecodeStreamRule unnamed;   // kind 2 without a name cannot be written
                unnamed.kind = 2;
                map.timecodeRules.append(unnamed);
            }
            // A pipe's reader is there before the save, and takes what reached it after.
            const int reader = o.file == fifo ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            {
                // Lives only as long as this block, so PATH is changed for the save alone and is
                // back before the checks run.
                std::unique_ptr<ScopedEnv> commands;
                if (o.commands)
                    commands.reset(new ScopedEnv("PATH", path(o.commands)));
                map.save(o.file.c_str());
            }
            std::string piped;
            char bytes[4096];
            // Runs only when there is a reader. It ends on 0, when no writer has the pipe open, or
            // on an error, which O_NONBLOCK gives instead of waiting. The pipe is emptied only
            // after the save, so the text must be small enough for the pipe to hold.
            for (ssize_t n; reader >= 0 && (n = ::read(reader, bytes, sizeof bytes)) > 0;)
                piped.append(bytes, static_cast<size_t>(n));
            if (reader >= 0)
                ::close(reader);
            // Nothing reaches a pipe before every value passed; an unfinished text stops where
            // the rule's name should be.
            if (reader >= 0) {
                // When the value check refuses, not one byte may have reached the pipe. With only
                // the unnamed rule, the pipe gets the same broken-off text that writeWithHeader()
                // produces. Bytes sent into a pipe cannot be taken back, which is why the value
                // check has to come first.
                EXPECT_EQ(faults & Refused ? "" : saved(map), piped);
            }
            // Names the output in the first message only. With both faults set this list is
            // expected too, so the unnamed rule is then not reported.
            const std::vector<std::string> refused = {
                "E:Unable to save file \"" + o.file + "\".",
                "E:Unable to write the SOURCE_BODY \"ankle{\" of body \"foot\" in pass \"legs\": it would not "
                "read back unchanged."};
            const std::vector<std::string> got = takeMessages();
            EXPECT_EQ(faults & Refused ? refused : o.unfinished, got) << describe(got);
            // Both old files are checked in every round, also when the output is another one.
            EXPECT_EQ("old\n", readFile(old));
            EXPECT_EQ("old\n", readFile(gz));
            // All of these were made by the test before the loop, so any further name would be
            // something a save left behind.
            EXPECT_EQ((std::vector<std::string>{"empty", "failing", "fifo.cm", "loop.cm", "old.cm", "old.cm.gz"}),
                      entries());
        }
    }
}

// Names that look special but read back are saved, and load again unchanged.
TEST_F(ZaCharacterMapTest, ValuesThatReadBackAreSaved)
{
    ZaCharacterMap map;
    ZaCMDIKPass* pass = new ZaCMDIKPass;
    pass->name = "legs";
    ZaCMDBodyIKExprs* body = pass->addBodySet();
    body->targetName = "foot";
    // A closing brace at the end of an entry's value reads back, unlike the opening brace that the
    // refusal test uses in the same place.
    body->addPos()->source.name = "ankle}";
    // The counterparts of the refused names: "c{d" has its brace inside and not at the end, and
    // "x#y" has the # after the first character, so neither starts a block or a comment. "left
    // hip" is fine where a name fills its line.
    for (const char* name : {"a:b", "c{d", "left hip", "x#y"})
        pass->unaffectedBodies.append(ZtStr(name));
    map.addPass(pass);
    ZaCMTimecodeStreamRule rule;
    rule.kind = ZaCMTimecodeStreamRule::CopySourceStream;
    rule.targetName = "t";
    rule.sourceName = "s";
    // These are words in a list separated by blanks, so none may contain a blank. Braces and # are
    // harmless inside or at the end of a longer word.
    for (const char* name : {"a:b", "x}{y", "p#"})
        rule.targetBodies.append(ZtStr(name));
    map.timecodeRules.append(rule);

    const std::string output = path("out.cm");
    map.save(output.c_str());
    std::vector<std::string> got = takeMessages();
    EXPECT_TRUE(got.empty()) << describe(got);
    ZaCharacterMap again;
    again.load(output.c_str(), false);
    got = takeMessages();
    EXPECT_TRUE(got.empty()) << describe(got);
    EXPECT_EQ(readFile(output), saved(again));
    // pass() gives a pointer to the base type, so the cast relies on the first pass being the IK
    // pass added above.
    const ZaCMDIKPass* read = static_cast<const ZaCMDIKPass*>(again.pass(0));
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(4, read->unaffectedBodies.count());
    // Index 2 is the name with the blank. Together with the count of 4 it shows that the name was
    // not split in two.
    EXPECT_STREQ("left hip", read->unaffectedBodies[2]->chars());
    EXPECT_STREQ("ankle}", static_cast<const ZaCMDIPos*>(*read->bodySets[0]->exprs[0])->source.name.chars());
}

TEST_F(ZaCharacterMapTest, CompressedOutputKeepsItsCompressor)
{
    // The compression is done by an external gzip command, so without one the test cannot run.
    if (!fs::exists("/usr/bin/gzip") && !fs::exists("/bin/gzip"))
        GTEST_SKIP() << "gzip is not installed";
    ZaCharacterMap map;
    map.load(fixture("rules.cm").c_str(), true);
    const std::string output = path("out.cm.gz");
    map.save(output.c_str());
    std::vector<std::string> got = takeMessages();
    ASSERT_TRUE(got.empty()) << describe(got);
    std::string bytes = readFile(output);
    ASSERT_GE(bytes.size(), 2u);
    // Every gzip stream begins with the bytes 1f 8b. This shows that the output was really
    // compressed and is not plain text under a .gz name.
    EXPECT_EQ('\x1f', bytes[0]);
    EXPECT_EQ('\x8b', bytes[1]);
    ZaCharacterMap again;
    // Loading by the same name must undo the compression, so the maps can be compared as with a
    // plain file.
    again.load(output.c_str(), true);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(again == map);
    EXPECT_EQ(std::vector<std::string>{"out.cm.gz"}, entries());
}

// The compressor fails only after the whole text has been passed to it, so success may not be
// assumed until its exit status is known. The old output must still be there then.
TEST_F(ZaCharacterMapTest, FailingCompressorIsReportedAndLeavesTheOutput)
{
    // A gzip on PATH that takes everything and fails.
    fs::create_directory(path("bin"));
    const std::string fake = path("bin/gzip");
    writeFile(fake, "#!/bin/sh\n/bin/cat >/dev/null\nexit 1\n");
    ASSERT_EQ(0, ::chmod(fake.c_str(), 0755));
    const std::string output = path("out.cm.gz");
    writeFile(output, "old\n");
    ZaCharacterMap map;
    {
        // PATH holds nothing but the failing gzip for as long as this object lives, so an
        // installed one cannot be found instead.
        ScopedEnv onlyFake("PATH", path("bin"));
        map.save(output.c_str());
    }
    std::vector<std::string> got = takeMessages();
    EXPECT_EQ("", newestMismatch(got, {"E:Unable to save file \"" + output + "\"."})) << describe(got);
    EXPECT_GE(got.size(), 2u);   // the compressor's own message below
    EXPECT_EQ("old\n", readFile(output));
    std::vector<std::string> names = entries();
    // The bin directory was made by the test itself, so the output is the only other name allowed.
    EXPECT_EQ((std::vector<std::string>{"bin", "out.cm.gz"}), names);
}

// Runs a save as an unprivileged user in a child; the exit status tells the outcome:
// 0 saved without messages, 1 refused with an error, 2 anything else.
int saveAsNobody(const std::string& output)
{
    // The group has to be changed first, because after setuid() the process no longer has the
    // right to do so. The status 3 for a failed switch keeps it apart from the 1 that the callers
    // expect, so a save run as root cannot pass for a refusal.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        return 3;
    ZaCharacterMap map;
    map.save(output.c_str());
    std::vector<std::string> got = takeMessages();
    if (got.empty())
        return 0;
    // Judged by the newest message, which is an error when the save as a whole was refused.
    return got[0][0] == 'E' ? 1 : 2;
}

// EXPECT_EXIT runs its statement in a child process. Giving up root there cannot be undone, but it
// leaves this process privileged for the remaining steps and for the checks on the files.
TEST_F(ZaCharacterMapTest, PermissionsAsAnUnprivilegedUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user in a child";
    // The directory can be entered but not written by the child.
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0755));
    const std::string writable = path("writable.cm");
    writeFile(writable, "old\n");
    // Set by chmod() because the mask of SetUp() would take the write permission for others away
    // from a newly created file.
    ASSERT_EQ(0, ::chmod(writable.c_str(), 0666));
    const std::string readOnly = path("readonly.cm");
    writeFile(readOnly, "old\n");
    ASSERT_EQ(0, ::chmod(readOnly.c_str(), 0444));

    // A writable file in a directory that takes no new file is never written over: no
    // temporary file can be made beside it, so the save fails and the old file stays.
    EXPECT_EXIT(std::exit(saveAsNobody(writable)), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("old\n", readFile(writable));
    // An unwritable output is refused and left as it was.
    EXPECT_EXIT(std::exit(saveAsNobody(readOnly)), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("old\n", readFile(readOnly));
    // So is a new file in that directory.
    EXPECT_EXIT(std::exit(saveAsNobody(path("new.cm"))), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(fs::exists(path("new.cm")));
}

// Passes made in memory: their contents are not read from files in this build.
ZaCMDMotionPass* motionPass(const char* name, int bodySets, bool disabled = false)
{
    ZaCMDMotionPass* p = new ZaCMDMotionPass;
    p->name = name;
    p->disabled = disabled;
    // All body sets of a pass get the same target name, built from the pass name. Tests tell
    // passes of equal name apart by the number of their body sets.
    for (int i = 0; i < bodySets; ++i)
        p->addBodySet()->targetName = ZtStr(name) + "_body";
    return p;
}

// Joins the names in list order, for example "A1,B,A2", so one comparison covers the number, the
// names and the order of the passes.
std::string passNames(const ZaCharacterMap& map)
{
    std::string names;
    for (int i = 0; i < map.passCount(); ++i)
        names += std::string(i ? "," : "") + map.pass(i)->name.chars();
    return names;
}

TEST_F(ZaCharacterMapTest, RemovingPasses)
{
    ZaCharacterMap map;
    map.addPass(motionPass("e1", 0));
    map.addPass(motionPass("a", 1));
    map.addPass(new ZaCMDIKPass);
    map.addPass(motionPass("a", 2));
    map.addPass(new ZaCMDVarPass);
    // Drops e1 and the two unnamed passes, which have no contents, and keeps both passes named "a"
    // in their order. Equal names are no reason to drop one.
    map.removeEmptyPasses();
    EXPECT_EQ("a,a", passNames(map));
    map.removePass(0);
    ASSERT_EQ(1, map.passCount());
    // Both passes were named "a", so the count of 2 is what shows that the first one was removed
    // and the second stayed.
    EXPECT_EQ(2, static_cast<ZaCMDMotionPass*>(map.pass(0))->bodySets.count());
    map.removePass(5);   // outside the list: nothing happens
    EXPECT_EQ(1, map.passCount());

    // A map whose passes are all empty is written without pass sections.
    ZaCharacterMap allEmpty;
    allEmpty.addPass(new ZaCMDIKPass);
    allEmpty.addPass(motionPass("x", 0));
    allEmpty.removeEmptyPasses();
    EXPECT_EQ(Header, saved(allEmpty));
}

// Passes match when name, kind and disabled flag agree. A matched pass gathers the body sets of
// both maps, and an unmatched one is inserted as a pass of its own.
TEST_F(ZaCharacterMapTest, MergeOrdersAndCombinesPasses)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> into, from;
        const char* names;
        const char* bodyCounts;
    };
    // In the last case A1 is in both maps, so its body sets add up to 1 + 1 = 2, and B then lands
    // after A2. In the case before, nothing matched ahead of B, and it goes between A1 and A2.
    const std::vector<Case> cases = {
        {"into empty", {}, {"A", "B"}, "A,B", "1,1"},
        {"unmatched goes after the first", {"A1", "A2"}, {"B"}, "A1,B,A2", "1,1,1"},
        {"matched then unmatched", {"A1", "A2"}, {"A1", "B"}, "A1,A2,B", "2,1,1"},
    };
    for (const Case& c : cases) {
        ZaCharacterMap into, from;
        for (const char* n : c.into)
            into.addPass(motionPass(n, 1));
        for (const char* n : c.from)
            from.addPass(motionPass(n, 1));
        // merge() reports into the chain it is given, so the messages are looked for there and not
        // through takeMessages().
        ZtStatusChain status;
        into.merge(from, status);
        EXPECT_FALSE(status.hasMessages()) << c.name;
        EXPECT_EQ(c.names, passNames(into)) << c.name;
        std::string counts;
        for (int i = 0; i < into.passCount(); ++i)
            counts += std::string(i ? "," : "") +
                      std::to_string(static_cast<ZaCMDMotionPass*>(into.pass(i))->bodySets.count());
        EXPECT_EQ(c.bodyCounts, counts) << c.name;
    }

    // A differing disabled flag or kind makes a new pass.
    ZaCharacterMap into, from;
    into.addPass(motionPass("A", 1));
    from.addPass(motionPass("A", 1, true));
    ZaCMDIKPass* ik = new ZaCMDIKPass;
    ik->name = "A";
    from.addPass(ik);
    ZtStatusChain status;
    into.merge(from, status);
    // The map had one pass and gets two more: one differs from it in the disabled flag and the
    // other in its kind, though all three are named "A".
    EXPECT_EQ(3, into.passCount());
}

// A merge that meets a conflict is not undone. The timecode rules come over although the frame tag
// rules clash, while the root scaling rules of the other map are not added.
TEST_F(ZaCharacterMapTest, MergeRules)
{
    ZaCharacterMap into, from;
    readText(into, Header + "TRANSFER_FRAME_TAG {\nPATTERN: a\n}\n");
    readText(from, Header + "APPLY_TIMECODE {\nCLEAR_TARGET_STREAM: x\n}\nTRANSFER_FRAME_TAG {\nPATTERN: b\n}\n"
                            "ASF_ROOT_SCALING {\nCOPY_SOURCE {\nTARGET_ROOT_BODY: r\nSOURCE_ROOT_BODY: s\n}\n}\n");
    // A second rule for the same target, made by changing a copy. Reading would refuse a repeated
    // target name, but the merge compares whole rules, so both count as different.
    ZaCMTimecodeStreamRule sameTarget(*from.timecodeRules[0]);
    sameTarget.kind = 3;
    sameTarget.sourceName = "cam";
    from.timecodeRules.append(sameTarget);
    ZtStatusChain status;
    into.merge(from, status);
    ASSERT_NE(nullptr, status.latest());
    EXPECT_STREQ("Cannot merge two rigplans that have frame tag transfer maps.", status.latest()->message().chars());
    // The default rule is already here; both rules for x are different, so both come over.
    EXPECT_EQ(3, into.timecodeRules.count());
    EXPECT_EQ(1, into.frameTagRules.count());
    EXPECT_EQ(0, into.rootScalingRules.count());
    // The second merge meets the same conflict, but the timecode rules from the first are already
    // there, so the count stays at 3.
    into.merge(from, status);
    EXPECT_EQ(3, into.timecodeRules.count());   // equal rules are not added twice
}

// Copies a map that has both rules and passes of two kinds, then changes the copy to show that
// nothing is shared with the original.
TEST_F(ZaCharacterMapTest, CopiesAreDeepAndEqual)
{
    ZaCharacterMap map;
    readText(map, readFile(fixture("rules.cm")));
    map.addPass(motionPass("m", 2));
    ZaCMDIKPass* ik = new ZaCMDIKPass;
    ik->accuracy = 9;
    ik->unaffectedBodies.append("neck");
    map.addPass(ik);

    ZaCharacterMap copy(map);
    EXPECT_TRUE(copy == map);
    EXPECT_TRUE(copy.isValid());
    // The passes are held by pointer, so a copy that merely took over the pointers would compare
    // equal and still share its passes. Different addresses rule that out.
    EXPECT_NE(map.pass(0), copy.pass(0));
    EXPECT_EQ(9, static_cast<ZaCMDIKPass*>(copy.pass(1))->accuracy);
    EXPECT_EQ(saved(map), saved(copy));

    static_cast<ZaCMDMotionPass*>(copy.pass(0))->bodySets[0]->targetName = "other";
    EXPECT_FALSE(copy == map);
    EXPECT_STREQ("m_body", static_cast<ZaCMDMotionPass*>(map.pass(0))->bodySets[0]->targetName.chars());

    // Assigning a map to itself must keep its passes, which would be lost if the old contents were
    // cleared before the source was copied.
    map.assign(map);
    EXPECT_EQ(2, map.passCount());
    ZaCharacterMap none;
    // Assigning an empty map replaces the contents and does not merge: the passes and all timecode
    // rules go.
    map.assign(none);
    EXPECT_EQ(0, map.passCount());
    EXPECT_EQ(0, map.timecodeRules.count());
}

TEST_F(ZaCharacterMapTest, RuleLookupsAndRecordCheckWords)
{
    ZaCharacterMap map;
    ASSERT_TRUE(readText(map, readFile(fixture("rules.cm"))).empty());
    // The steps below use index 1 in these lists, so the test must stop here if the fixture has
    // fewer rules.
    ASSERT_EQ(2, map.rootScalingRules.count());
    ASSERT_EQ(2, map.frameTagRules.count());

    // Each lookup is tried with an exact copy of a rule and again with one field changed. This
    // shows that whole rules are compared and not just their target names.
    ZaCMRootScalingRule scaling(*map.rootScalingRules[1]);
    EXPECT_TRUE(map.hasRootScalingRule(scaling));
    scaling.sourceRootBody = "other";
    EXPECT_FALSE(map.hasRootScalingRule(scaling));
    ZaCMFrameTagRule tag(*map.frameTagRules[1]);
    EXPECT_TRUE(map.hasFrameTagRule(tag));
    tag.method = ZaCMFrameTagRule::Transfer;
    EXPECT_FALSE(map.hasFrameTagRule(tag));
    ZaCMTimecodeStreamRule stream(*map.timecodeRules[2]);
    EXPECT_TRUE(map.hasTimecodeRule(stream));
    stream.animFps = 24.0f;
    EXPECT_FALSE(map.hasTimecodeRule(stream));

    // A record of any rule list (the last one included) with a broken check word.
    map.includes.append(ZaCMInclude());
    EXPECT_TRUE(map.isValid());
    // Works on the word in place and restores it afterwards, so each isValid() failure comes from
    // the one record being tried. The final isValid() confirms that all four words were put back.
    auto broken = [&map](auto& word) {
        const uint64_t kept = word;
        word = 0;
        EXPECT_FALSE(map.isValid());
        word = kept;
    };
    broken(map.includes[0]->checkWord);
    broken(map.timecodeRules[2]->checkWord);
    broken(map.rootScalingRules[1]->checkWord);
    broken(map.frameTagRules[1]->checkWord);
    EXPECT_TRUE(map.isValid());
}

// The form with two suffixes treats source and target names separately, while the form with one
// applies it to both. The stream name "master" keeps its name as a source.
TEST_F(ZaCharacterMapTest, SuffixesOnRuleAndBodyNames)
{
    ZaCharacterMap map;
    readText(map, Header + "APPLY_TIMECODE {\nCOPY_SOURCE_STREAM {\nTARGET_NAME: t\nTARGET_BODIES {\nhip\n}\n"
                           "SOURCE_NAME: cam\n}\nCOPY_SOURCE_STREAM {\nTARGET_NAME: u\nSOURCE_NAME: master\n}\n}\n");
    map.addPass(motionPass("m", 1));
    ZaCMDIKPass* ik = new ZaCMDIKPass;
    ik->unaffectedBodies.append("neck");
    map.addPass(ik);

    // Works on a copy so that the second half of the test starts again from names without a
    // suffix.
    ZaCharacterMap sourceOnly(map);
    sourceOnly.addSourceSuffix("_s", "");
    EXPECT_STREQ("t", sourceOnly.timecodeRules[0]->targetName.chars());
    EXPECT_STREQ("cam_s", sourceOnly.timecodeRules[0]->sourceName.chars());
    // The second rule takes its source from "master", which is left alone although "cam" in the
    // first rule gets the suffix.
    EXPECT_STREQ("master", sourceOnly.timecodeRules[1]->sourceName.chars());
    EXPECT_STREQ("m_body", static_cast<ZaCMDMotionPass*>(sourceOnly.pass(0))->bodySets[0]->targetName.chars());

    map.addSourceSuffix("_b");
    EXPECT_STREQ("t_b", map.timecodeRules[0]->targetName.chars());
    // The one-suffix form also reaches the lists of names: the target bodies of a timecode rule
    // here, and the unaffected bodies of an IK pass below.
    EXPECT_STREQ("hip_b", map.timecodeRules[0]->targetBodies[0].chars());
    EXPECT_STREQ("m_body_b", static_cast<ZaCMDMotionPass*>(map.pass(0))->bodySets[0]->targetName.chars());
    EXPECT_STREQ("neck_b", static_cast<ZaCMDIKPass*>(map.pass(1))->unaffectedBodies[0]->chars());
}

}  // namespace
