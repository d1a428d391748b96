/*
 * Tests reading, writing, merging and saving of mapping files, along with the exact messages each
 * failure leaves. Small texts are assembled from a header, a declared variable count, body records
 * and optional sections, then read from a string or from files in a scratch directory. Messages
 * gather in one global status, outermost context first and the cause last, so the tests clear it
 * between steps; a leftover error would show up in the next comparison and also stops a save.
 * Include entries either stay in the mapping as read or are replaced by the content of the files
 * they name.
 */
#include "ZaMapping.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZtSystemEnv.h"

namespace {

const std::string Header = "Zel Graphic Mapping File\nv1.0\n";

// One record: tx driven by id (0: locked), the rest locked, in the normal order.
std::string record(int body, int id)
{
    // The six numbers after the order line are the variable ids, the first being that of tx. So
    // record(4, 1) is body 4 with tx read from variable 1.
    return std::to_string(body) + "\n1 2 3 6 5 4\n" + std::to_string(id) + "\n0\n0\n0\n0\n0\n";
}

// A mapping text: the header, the declared count, the records and what follows them.
std::string mappingText(int declared, const std::vector<std::pair<int, int>>& records, const std::string& rest)
{
    // The variable count is written as given, even if the records use higher ids, while the body
    // count comes from the records. For a wrong body count the finished text has to be edited, as
    // the BodyMapSection test does.
    std::string text = Header + std::to_string(declared) + "\n" + std::to_string(records.size()) + "\n";
    for (const auto& r : records)
        text += record(r.first, r.second);
    return text + rest;
}

std::string written(const ZaMapping& mapping)
{
    // A mapping that write() refuses gives an empty string here, which the refusal tests rely on.
    std::ostringstream out;
    mapping.write(out);
    return out.str();
}

struct Result
{
    bool ok;
    std::vector<std::string> messages;
};

Result readText(ZaMapping& mapping, const std::string& text, bool includes = false)
{
    // Clearing first makes the returned messages those of this read alone. They are collected
    // before the second clear, which keeps an expected error from reaching the caller's next step.
    // With includes left false, INCLUDE entries are kept as read and the files they name are not
    // needed.
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    const bool ok = mapping.read(in, includes);
    Result r{ok, taggedMessageTexts()};
    ZtGlobalStatus().clear();
    return r;
}

const std::string Fixture = std::string(RIGSMITH_FIXTURES) + "/face.map";

TEST(ZaMappingFileTest, FixtureReadsAndWritesBackByteForByte)
{
    ZtGlobalStatus().clear();
    ZaMapping mapping;
    ASSERT_TRUE(mapping.load(ZtStr(Fixture.c_str()), true));
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_EQ(11, mapping.numSysVars());
    EXPECT_EQ("1 12", bodyIdsOf(mapping));
    ASSERT_TRUE(mapping.bodyMap(12));
    EXPECT_EQ("tx=0 ty=0 tz=(0.5+8*2+9*-1) rz=0 ry=0 rx=7", transformsOf(*mapping.bodyMap(12)));
    EXPECT_EQ("tx=1 ty=2 tz=3 rz=6 ry=5 rx=4", transformsOf(*mapping.bodyMap(1)));
    EXPECT_EQ(10, mapping.sliderSysVarId(ZtStr("smile"), "face"));
    // Comparing with the file itself catches changes in spacing, number format or section order
    // that the comparison of two mappings below could miss.
    EXPECT_EQ(readFile(Fixture), written(mapping));
    EXPECT_TRUE(ZaIsMappingFile(Fixture.c_str()));

    ZaMapping again;
    EXPECT_TRUE(readText(again, written(mapping)).ok);
    EXPECT_TRUE(again == mapping);
}

TEST(ZaMappingFileTest, Headers)
{
    // These three lines head the messages of each refused header; the specific cause is appended
    // for each case.
    const std::vector<std::string> refused = {"E: Unable to read file.", "E: Invalid datafile.",
                                              "E: Unable to validate datafile header."};
    struct Case { const char* what; std::string header; std::string message; };
    // An empty message marks a header that must be accepted. The title only has to match at its
    // start, and 1.5 passes while 0.9 and 2.0 do not. The overlong line has the 24 characters of
    // the title plus 60 blanks, 84 in all.
    const Case cases[] = {
        {"version 1.5", "Zel Graphic Mapping File\nv1.5\n", ""},
        {"title with more after it", "Zel Graphic Mapping File (body maps)\nv1.0\n", ""},
        {"version 2.0", "Zel Graphic Mapping File\nv2.0\n",
         "E: Unsupported datafile version 2.00.  Application uses version 1.00."},
        {"version 0.9", "Zel Graphic Mapping File\nv0.9\n",
         "E: Unsupported datafile version 0.90.  Application uses version 1.00."},
        {"other title", "Zel Graphic Model File\nv1.0\n", "E: Invalid datafile header id."},
        {"no version", "Zel Graphic Mapping File\nvx\n", "E: Unable to read datafile version number."},
        {"a first line over 80 characters", "Zel Graphic Mapping File" + std::string(60, ' ') + "\nv1.0\n",
         "E: Error reading file."},
    };
    for (const Case& c : cases) {
        ZaMapping mapping;
        // A marker for what read() does with old content: an accepted file replaces it, leaving no
        // includes, while a refused header must leave the entry in place.
        mapping.addInclude(ZtStr("kept"), 0, -1);
        // Two zeros, for no variables and no bodies, complete the smallest file that can be read.
        const Result r = readText(mapping, c.header + "0\n0\n");
        if (c.message.empty()) {
            EXPECT_TRUE(r.ok) << c.what;
            EXPECT_TRUE(r.messages.empty()) << c.what;
            EXPECT_EQ(0, mapping.includes.count()) << c.what;
            ScratchDir dir;   // the path check agrees with the reader
            // The file holds the header alone, without the counts read() needs, so the path check
            // must decide from the header.
            writeFile(dir.at("m"), c.header);
            EXPECT_TRUE(ZaIsMappingFile(dir.at("m").c_str())) << c.what;
            continue;
        }
        std::vector<std::string> expected = refused;
        expected.push_back(c.message);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(expected, r.messages) << c.what;
        EXPECT_EQ(1, mapping.includes.count()) << c.what;   // unchanged

        ScratchDir dir;
        writeFile(dir.at("m"), c.header);
        ZtGlobalStatus().clear();
        EXPECT_FALSE(ZaIsMappingFile(dir.at("m").c_str())) << c.what;
        // The path check reports the same causes with one line less of context than read(). The
        // overlong line is the exception, because its cause is worded differently there.
        std::vector<std::string> fileMessages = {"E: Invalid datafile.", "E: Unable to validate datafile header.",
                                                 c.message == "E: Error reading file." ? "E: Unable to read file."
                                                                                       : c.message};
        EXPECT_EQ(fileMessages, taggedMessageTexts()) << c.what;
    }
    ZtGlobalStatus().clear();
    EXPECT_FALSE(ZaIsMappingFile("/nonexistent/m"));
    EXPECT_EQ(std::vector<std::string>{"E: Unable to open file '/nonexistent/m'."}, taggedMessageTexts());
    ZtGlobalStatus().clear();
}

// The header check opens only a regular file: a named pipe nobody writes and a device are
// refused at once, before the check's own message.
TEST(ZaMappingFileTest, HeaderCheckRefusesNamedPipesAndDevices)
{
    ScratchDir dir;
    ASSERT_EQ(0, mkfifo(dir.at("pipe").c_str(), 0600));
    // This runs in the child process of the EXPECT_EXIT below, where a failed expectation would
    // not be recorded in the parent. The outcome is therefore gathered in a bool and handed over
    // as the exit code.
    const auto refusesAll = [&]() {
        bool refused = true;
        for (const std::string& name : {dir.at("pipe"), std::string("/dev/zero")}) {
            const std::vector<std::string> expected = {"E: Unable to open file '" + name + "'.",
                                                       "E: Unable to read \"" + name + "\": not a regular file."};
            ZtGlobalStatus().clear();
            refused = refused && !ZaIsMappingFile(name.c_str()) && taggedMessageTexts() == expected;
        }
        return refused;
    };
    // Opening a pipe for reading can wait forever for a writer, and /dev/zero never ends. In a
    // child process a blocked check is killed by the alarm, which is not an exit with code 0, so
    // the test fails instead of hanging.
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: the check must not block
            exit(refusesAll() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ZaMappingFileTest, DeclaredCountIsReplacedByTheOneInUse)
{
    ZaMapping mapping;
    // Variable 5 is used although only 3 are declared. That is a warning, not an error: the read
    // succeeds and the count is raised to 5.
    const Result r = readText(mapping, mappingText(3, {{1, 5}, {2, 2}}, ""));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(std::vector<std::string>{"W: Mapping file specifies 3 variables, but actually uses 5 variables."},
              r.messages);
    EXPECT_EQ(5, mapping.numSysVars());
}

TEST(ZaMappingFileTest, Sections)
{
    const std::string blend = "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    smile 3\n  }\n}\n";
    const std::string include = "INCLUDE {\n  FILE_NAME: other\n}\n";
    // The three counts tell what is left in the mapping after the read. Sections are not rolled
    // back on failure, so they can be above 0 even where ok is false.
    struct Case
    {
        const char* what;
        std::string rest;
        bool ok;
        std::vector<std::string> messages;
        int groups;
        int materials;
        int includes;
    };
    // Reading stops at "END:", so the slider group after it is not seen, whereas "END" without the
    // colon is an error. In the material map without its id, the pair "1 2" before the bad line is
    // kept. Body_Id_Offset is recognised in mixed case and quoted in the message as it was typed.
    // A group block with no sliders is accepted but adds no group.
    const Case cases[] = {
        {"END: then a section", "END:\n" + blend, true, {}, 0, 0, 0},
        {"a last value line without a line break", "MATERIAL_TEXTURE_INDEX_MAPS: 3 11", true, {}, 0, 1, 0},
        {"a last block without a line break", blend.substr(0, blend.size() - 1), true, {}, 1, 0, 0},
        {"two slider groups", blend + blend, true, {}, 2, 0, 0},
        {"material maps 3 x", "MATERIAL_TEXTURE_INDEX_MAPS {\n  3 x\n}\n", false,
         {"E: Unable to read material texture index maps.", "E: Invalid material texture index map entry."}, 0, 0, 0},
        {"material map without its id", "MATERIAL_TEXTURE_INDEX_MAPS {\n  1 2\n  3\n}\n", false,
         {"E: Unable to read material texture index maps.", "E: Invalid material texture index map entry."}, 0, 1, 0},
        {"material id 0", "MATERIAL_TEXTURE_INDEX_MAPS {\n  0 2\n}\n", false,
         {"E: Unable to read material texture index maps.", "E: Invalid material id '0' specified."}, 0, 0, 0},
        {"material map with a huge id", "MATERIAL_TEXTURE_INDEX_MAPS {\n  1 2000000000\n}\n", false,
         {"E: Unable to read material texture index maps.", "E: Invalid sysvar id '2000000000' specified."}, 0, 0, 0},
        {"a slider group after an INCLUDE", include + blend, false,
         {"E: BLEND_EFFECT_MAP must be specified before IMPORT."}, 0, 0, 1},
        {"a bare END", "END\n" + blend, false,
         {"E: Unable to read file.", "E: No ':' or '{' following tag 'END'."}, 0, 0, 0},
        {"an unknown tag", "FOO: 1\n" + blend, false,
         {"E: Unable to read file.", "E: Invalid tag 'FOO' in mapping file."}, 0, 0, 0},
        {"a slider named twice", "BLEND_EFFECT_MAP {\n SLIDER_GROUP: f\n SLIDERS {\n  a 1\n  b 2\n  a 1\n }\n}\n", false,
         {"E: Unable to blend effect map.", "E: Slider a appears multiple times with different mappings."}, 0, 0, 0},
        {"a group name with a blank", "BLEND_EFFECT_MAP {\n SLIDER_GROUP: my face\n SLIDERS {\n  a 1\n }\n}\n", false,
         {"E: Unable to blend effect map.", "E: Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.",
          "E: Slider group names cannot contain spaces."}, 1, 0, 0},
        {"sliders without a group", "BLEND_EFFECT_MAP {\n SLIDERS {\n  a 1\n }\n}\n", false,
         {"E: Unable to blend effect map.", "E: No SLIDER_GROUP specified in BLEND_EFFECT_MAP section."}, 0, 0, 0},
        {"a slider with a huge id", "BLEND_EFFECT_MAP {\n SLIDER_GROUP: f\n SLIDERS {\n  a 1000001\n }\n}\n", false,
         {"E: Unable to blend effect map.", "E: Invalid sysvar id '1000001' specified."}, 0, 0, 0},
        {"a slider without an id", "BLEND_EFFECT_MAP {\n SLIDER_GROUP: f\n SLIDERS {\n  a b\n }\n}\n", false,
         {"E: Unable to blend effect map.", "E: Unable to read sysvar id from SLIDERS section."}, 0, 0, 0},
        {"a block without sliders", "BLEND_EFFECT_MAP {\n SLIDER_GROUP: f\n}\n", true, {}, 0, 0, 0},
        {"an unknown key word", "BLEND_EFFECT_MAP {\n COLOUR: red\n}\n", false,
         {"E: Unable to blend effect map.", "E: Unrecognized key word \"COLOUR\" in BLEND_EFFECT_MAP section."}, 0, 0,
         0},
        {"an include without a file", "INCLUDE {\n  BODY_ID_OFFSET: 4\n}\n", false,
         {"E: Unable to read include.", "E: No FILE_NAME specified."}, 0, 0, 0},
        {"an offset without a number", "INCLUDE {\n  FILE_NAME: a\n  Body_Id_Offset: x\n}\n", false,
         {"E: Unable to read include.", "E: Invalid value for Body_Id_Offset.", "E: Invalid integer value."}, 0, 0, 0},
        {"an unknown include key word", "INCLUDE {\n  FILE: a\n}\n", false,
         {"E: Unable to read include.", "E: Unrecognized key word \"FILE\"."}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZaMapping mapping;
        // Includes are not processed here, so the file name "other" in the include case is never
        // looked up. The leading record uses id 3 with 3 declared, which keeps the count warning
        // out of the expected messages.
        const Result r = readText(mapping, mappingText(3, {{1, 3}}, c.rest));
        EXPECT_EQ(c.ok, r.ok) << c.what;
        EXPECT_EQ(c.messages, r.messages) << c.what;
        EXPECT_EQ(c.groups, static_cast<int>(mapping.sliderGroups.size())) << c.what;
        EXPECT_EQ(c.materials, mapping.materialTextureIndexMaps.count()) << c.what;
        EXPECT_EQ(c.includes, mapping.includes.count()) << c.what;
        EXPECT_EQ("1", bodyIdsOf(mapping)) << c.what;   // the body maps stay
    }
}

TEST(ZaMappingFileTest, BodyMapSection)
{
    struct Case { const char* what; std::string text; std::string bodies; std::vector<std::string> messages; };
    // In the first case, Header.size() + 2 skips the line "0" and its line break, so the body
    // count 2 becomes 3 and the third record is absent. The message then names body 12, the last
    // one read, or body 0 if there was none. A short or bad record leaves no body maps at all, but
    // a repeated body id leaves those of 4 and 5. A negative count reads as no records.
    const Case cases[] = {
        {"more records declared than present", mappingText(0, {{4, 1}, {12, 2}}, "").replace(
             Header.size() + 2, 1, "3"), "",
         {"E: Unable to read file.",
          "E: Unable to read Body Map.  Last successfully read body map was for body 12.",
          "E: Error reading body id\n"}},
        {"a bad first record", Header + "0\n1\n-1 1 2 3 4 5 6 0 0 0 0 0 0\n", "",
         {"E: Unable to read file.",
          "E: Unable to read Body Map.  Last successfully read body map was for body 0.",
          "E: Invalid body id -1: body ids run from 0 to 1000000."}},
        {"a body named twice", mappingText(0, {{4, 1}, {5, 2}, {4, 3}}, ""), "4 5",
         {"E: The mapping for body 4 is specified multiple times."}},
        {"a negative record count", Header + "0\n-5\n", "", {}},
        {"no variable count", Header + "x\n", "", {"E: Error reading number of variables\n"}},
        {"no body count", Header + "1\n", "", {"E: Error reading number of bodies\n"}},
    };
    for (const Case& c : cases) {
        ZaMapping mapping;
        const Result r = readText(mapping, c.text);
        // Each case without messages must succeed and each case with messages must fail, so the
        // table needs no separate flag.
        EXPECT_EQ(c.messages.empty(), r.ok) << c.what;
        EXPECT_EQ(c.messages, r.messages) << c.what;
        EXPECT_EQ(c.bodies, bodyIdsOf(mapping)) << c.what;
    }
    ZaMapping mapping;
    std::istringstream failed("");
    // A stream already in the failed state stands for a file that could not be opened. It gets its
    // own message, without the header or body context.
    failed.setstate(std::ios::failbit);
    ZtGlobalStatus().clear();
    EXPECT_FALSE(mapping.read(failed, false));
    EXPECT_EQ(std::vector<std::string>{"E: Unable to open file."}, taggedMessageTexts());
    ZtGlobalStatus().clear();
}

TEST(ZaMappingFileTest, IncludeEntriesWriteBack)
{
    ScratchDir dir;
    // The variable must be set before the read, which expands it in the file name, and stay set
    // until the write, which turns the directory back into the variable.
    ASSERT_EQ(0, setenv(ZtDataDirVariableName().chars(), dir.path().c_str(), 1));
    ZaMapping mapping;
    const std::string text = mappingText(
        0, {}, "INCLUDE {\n  FILE_NAME: $" + std::string(ZtDataDirVariableName().chars()) +
                   "/hands\n}\nINCLUDE {\n  FILE_NAME: b\n  BODY_ID_OFFSET: 100\n  SYSTEM_VARIABLE_ID_OFFSET: -1\n}\n"
                   "INCLUDE {\n  FILE_NAME: c\n  SYSTEM_VARIABLE_ID_OFFSET: 60\n}\n");
    const Result r = readText(mapping, text);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(3, mapping.includes.count());
    EXPECT_EQ(dir.at("hands"), (*mapping.includes[0])->fileName.chars());
    EXPECT_EQ(100, (*mapping.includes[1])->bodyIdOffset);
    EXPECT_EQ(60, (*mapping.includes[2])->sysVarIdOffset);
    // The text written is not the text read: BODY_ID_OFFSET appears even when it is 0, while a
    // variable offset of -1 is dropped, being the same as giving none.
    EXPECT_EQ(mappingText(0, {}, "INCLUDE {\n  FILE_NAME: $" + std::string(ZtDataDirVariableName().chars()) +
                                     "/hands\n  BODY_ID_OFFSET: 0\n}\n"
                                     "INCLUDE {\n  FILE_NAME: b\n  BODY_ID_OFFSET: 100\n}\n"
                                     "INCLUDE {\n  FILE_NAME: c\n  BODY_ID_OFFSET: 0\n"
                                     "  SYSTEM_VARIABLE_ID_OFFSET: 60\n}\n"),
              written(mapping));
    // Environment variables belong to the whole process, so later tests would otherwise still see
    // this one.
    unsetenv(ZtDataDirVariableName().chars());
}

TEST(ZaMappingFileTest, IncludesMergeAndCyclesAreRefused)
{
    ScratchDir dir;
    const std::string four = dir.at("four");
    // Two bodies with different ids, so that a shift of the body ids and a shift of the variable
    // ids can be told apart after merging.
    writeFile(four, mappingText(4, {{1, 4}, {2, 1}}, ""));
    {
        // 10 variables of its own, 4 included: the included ids become 11 to 14.
        writeFile(dir.at("main"), mappingText(10, {{3, 10}},
                                                "INCLUDE {\n  FILE_NAME: " + four + "\n  BODY_ID_OFFSET: 10\n}\n"));
        ZtGlobalStatus().clear();
        ZaMapping mapping;
        EXPECT_TRUE(mapping.load(ZtStr(dir.at("main").c_str()), true));
        EXPECT_EQ(14, mapping.numSysVars());
        EXPECT_EQ("3 11 12", bodyIdsOf(mapping));
        // Body 1 + 10 = 11 and variable 4 + 10 = 14, since without an offset the included ids
        // follow the 10 declared ones. The zeros stay 0: a locked transform is not shifted into a
        // variable.
        EXPECT_EQ("tx=14 ty=0 tz=0 rz=0 ry=0 rx=0", transformsOf(*mapping.bodyMap(11)));
        EXPECT_EQ("tx=11 ty=0 tz=0 rz=0 ry=0 rx=0", transformsOf(*mapping.bodyMap(12)));
        // An include that has been merged is removed from the list, so writing the mapping or
        // processing it again cannot bring it in twice.
        EXPECT_EQ(0, mapping.includes.count());
        EXPECT_TRUE(taggedMessageTexts().empty());
    }
    {
        // A collision at offset 100.
        writeFile(dir.at("collide"), mappingText(0, {{101, 0}},
                                                   "INCLUDE {\n  FILE_NAME: " + four + "\n  BODY_ID_OFFSET: 100\n}\n"));
        ZtGlobalStatus().clear();
        ZaMapping mapping;
        EXPECT_FALSE(mapping.load(ZtStr(dir.at("collide").c_str()), true));
        EXPECT_EQ((std::vector<std::string>{"E: Unable to read file '" + dir.at("collide") + "'.",
                                            "E: Unable to include sub-mapping.",
                                            "E: The resulting mapping would contain two mappings for body id 101."}),
                  taggedMessageTexts());
        // The entry of the failed include stays in the list, unlike that of a merged one.
        EXPECT_EQ(1, mapping.includes.count());
    }
    struct Cycle { const char* what; std::vector<std::pair<std::string, std::string>> files; };
    const Cycle cycles[] = {
        {"one file", {{"self", "self"}}},
        {"two files", {{"a", "b"}, {"b", "a"}}},
    };
    for (const Cycle& c : cycles) {
        // Each pair is a file and the file it includes. Both cases lead back to the first file,
        // which is the one the last message has to name.
        for (const auto& f : c.files)
            writeFile(dir.at(f.first), mappingText(0, {}, "INCLUDE {\n  FILE_NAME: " + dir.at(f.second) + "\n}\n"));
        ZtGlobalStatus().clear();
        ZaMapping mapping;
        EXPECT_FALSE(mapping.load(ZtStr(dir.at(c.files[0].first).c_str()), true)) << c.what;
        const std::vector<std::string> messages = taggedMessageTexts();
        // The number of messages grows with the length of the cycle, so only the first and the
        // last two are compared. The size is asserted first because the indices below depend on
        // it.
        ASSERT_GE(messages.size(), 3u) << c.what;
        EXPECT_EQ("E: Mapping file \"" + dir.at(c.files[0].first) + "\" includes itself.", messages.back()) << c.what;
        EXPECT_EQ("E: Unable to include sub-mapping.", messages[messages.size() - 2]) << c.what;
        EXPECT_EQ("E: Unable to read file '" + dir.at(c.files[0].first) + "'.", messages[0]) << c.what;
    }
    {
        // A diamond: top includes left and right, both include the bottom.
        writeFile(dir.at("bottom"), mappingText(1, {{1, 1}}, ""));
        // The offset of 1 makes body 1 of the bottom file body 2 in both left and right. Top then
        // adds 10 to the right branch only, which gives 2 and 12 and avoids a collision.
        const std::string inc = "INCLUDE {\n  FILE_NAME: " + dir.at("bottom") + "\n  BODY_ID_OFFSET: 1\n}\n";
        writeFile(dir.at("left"), mappingText(0, {}, inc));
        writeFile(dir.at("right"), mappingText(0, {}, inc));
        writeFile(dir.at("top"), mappingText(0, {}, "INCLUDE {\n  FILE_NAME: " + dir.at("left") +
                                                          "\n}\nINCLUDE {\n  FILE_NAME: " + dir.at("right") +
                                                          "\n  BODY_ID_OFFSET: 10\n}\n"));
        ZtGlobalStatus().clear();
        ZaMapping mapping;
        // Reaching the bottom file twice by separate branches is not a cycle. Each visit adds its
        // one variable anew, hence 2 variables in the end.
        EXPECT_TRUE(mapping.load(ZtStr(dir.at("top").c_str()), true));
        EXPECT_EQ("2 12", bodyIdsOf(mapping));
        EXPECT_EQ(2, mapping.numSysVars());
        EXPECT_TRUE(taggedMessageTexts().empty());
    }
    {
        // Read without processing, the entries stay and can be processed later.
        ZtGlobalStatus().clear();
        ZaMapping mapping;
        EXPECT_TRUE(mapping.load(ZtStr(dir.at("top").c_str()), false));
        EXPECT_EQ(2, mapping.includes.count());
        // Processing afterwards has to give the same bodies as loading with includes switched on.
        EXPECT_TRUE(mapping.processIncludes());
        EXPECT_EQ("2 12", bodyIdsOf(mapping));
    }
    {
        writeFile(dir.at("missing"), mappingText(0, {}, "INCLUDE {\n  FILE_NAME: " + dir.at("nothing") + "\n}\n"));
        ZtGlobalStatus().clear();
        ZaMapping mapping;
        EXPECT_FALSE(mapping.load(ZtStr(dir.at("missing").c_str()), true));
        const std::vector<std::string> messages = taggedMessageTexts();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ("E: Unable to include sub-mapping.", messages[1]);
        EXPECT_EQ(1, mapping.includes.count());
    }
    ZtGlobalStatus().clear();
}

TEST(ZaMappingFileTest, IncludeNestingIsBounded)
{
    ScratchDir dir;
    auto name = [&](int i) { return dir.at("m" + std::to_string(i)); };
    auto includeOf = [&](int i) { return "INCLUDE {\n  FILE_NAME: " + name(i) + "\n}\n"; };
    // A chain of 102 files: the last include is 101 levels below the top-level file.
    for (int i = 0; i < 102; ++i)
        writeFile(name(i), mappingText(0, {}, i < 101 ? includeOf(i + 1) : ""));
    ZtGlobalStatus().clear();
    ZaMapping deep;
    // Loading m0 puts m101 at level 101. The message names m100, the file at level 100 whose
    // include goes one level too far.
    EXPECT_FALSE(deep.load(ZtStr(name(0).c_str()), true));
    EXPECT_EQ("E: Mapping file \"" + name(100) + "\" nests its includes too deeply (more than 100 levels).",
              taggedMessageTexts().back());
    // One level less loads.
    ZtGlobalStatus().clear();
    ZaMapping deepest;
    // Counted from m1, the same m101 is at level 100, the deepest that is still accepted.
    EXPECT_TRUE(deepest.load(ZtStr(name(1).c_str()), true));

    // Each of 14 files includes the next one twice: more than 10,000 loads.
    for (int i = 0; i < 14; ++i)
        writeFile(name(i), mappingText(0, {}, i < 13 ? includeOf(i + 1) + includeOf(i + 1) : ""));
    // The number of loads doubles at each level: 1 + 2 + 4 + ... + 8192 = 16383. One file fewer
    // would give 8191 and stay under the limit. The nesting is only 13 deep, so the depth limit
    // plays no part, and without bodies no ids can collide.
    ZtGlobalStatus().clear();
    ZaMapping wide;
    EXPECT_FALSE(wide.load(ZtStr(name(0).c_str()), true));
    const std::string last = taggedMessageTexts().back();
    EXPECT_NE(std::string::npos, last.find("includes too many mapping files (more than 10000).")) << last;
    ZtGlobalStatus().clear();
}

TEST(ZaMappingFileTest, Saving)
{
    ScratchDir dir;
    ZaMapping mapping;
    ZtGlobalStatus().clear();
    ASSERT_TRUE(mapping.load(ZtStr(Fixture.c_str()), true));
    const std::string text = readFile(Fixture);

    // An older error pending stops the save before anything is made, and stays under it.
    ZtError("An older error.");
    mapping.save(dir.at("saved.map").c_str());
    EXPECT_EQ((std::vector<std::string>{"E: Unable to write '" + dir.at("saved.map") + "'.", "E: An older error."}),
              taggedMessageTexts());
    // Not even an empty or temporary file may be left when the save is refused.
    EXPECT_TRUE(dir.entries().empty());
    ZtGlobalStatus().clear();
    // The same call succeeds once the pending error is cleared, which shows that the error alone
    // had stopped it.
    mapping.save(dir.at("saved.map").c_str());
    EXPECT_TRUE(taggedMessageTexts().empty());
    EXPECT_EQ(text, readFile(dir.at("saved.map")));

    // Compressed under a ".gz" name, and read back.
    mapping.save(dir.at("saved.map.gz").c_str());
    EXPECT_TRUE(taggedMessageTexts().empty());
    // This only shows that the bytes differ from the plain text. The load that follows proves that
    // they still carry the same mapping.
    EXPECT_NE(text, readFile(dir.at("saved.map.gz")));
    ZaMapping again;
    EXPECT_TRUE(again.load(ZtStr(dir.at("saved.map.gz").c_str()), true));
    EXPECT_TRUE(again == mapping);
    EXPECT_EQ(text, written(again));

    // The always-full device.
    mapping.save("/dev/full");
    // Writing to this device fails for lack of space although it can be opened. Just the first
    // message is compared, so the wording of the cause is left free.
    std::vector<std::string> messages = taggedMessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("E: Unable to write '/dev/full'.", messages[0]);
    ZtGlobalStatus().clear();

    // A body map the file cannot carry: refused before anything is written.
    ZaUnlockedBodyMap partial(40);
    partial.append(1, 1);
    mapping.addBodyMapCopy(partial);
    mapping.save(dir.at("saved.map").c_str());
    EXPECT_EQ((std::vector<std::string>{"E: Unable to write '" + dir.at("saved.map") + "'.",
                                        "E: The body map of body 40 cannot be written in the mapping file."}),
              taggedMessageTexts());
    // The earlier save under this name must survive: a refused save may not empty or replace the
    // existing file.
    EXPECT_EQ(text, readFile(dir.at("saved.map")));
    // The refusal also holds for a plain stream, which must not receive even the header.
    std::ostringstream out;
    mapping.write(out);
    EXPECT_EQ("", out.str());
    ZtGlobalStatus().clear();
}

TEST(ZaMappingFileTest, RefusesTextsTheFileCannotCarry)
{
    struct Case { const char* what; const char* group; const char* slider; const char* file; const char* message; };
    // Each case has one unusable text, the other two being the plain "g", "a" and "f", so exactly
    // one message is expected. These texts would come back changed or break the section: a blank
    // splits a slider from its id, a brace opens or closes a block, "#" starts a comment and
    // "$HOME" is expanded.
    const Case cases[] = {
        {"a slider with a blank", "g", "a b", "f", "E: The slider \"a b\" cannot be written in the mapping file."},
        {"an empty slider", "g", "", "f", "E: The slider \"\" cannot be written in the mapping file."},
        {"a slider with a brace", "g", "}a", "f", "E: The slider \"}a\" cannot be written in the mapping file."},
        {"a slider that reads as a comment", "g", "#a", "f",
         "E: The slider \"#a\" cannot be written in the mapping file."},
        {"a group over two lines", "g\nh", "a", "f",
         "E: The slider group name \"g\nh\" cannot be written in the mapping file."},
        {"a group that opens a block", "g {", "a", "f",
         "E: The slider group name \"g {\" cannot be written in the mapping file."},
        {"a file name with a trailing blank", "g", "a", "f ",
         "E: The include file name \"f \" cannot be written in the mapping file."},
        {"a file name ending in a backslash", "g", "a", "f\\",
         "E: The include file name \"f\\\" cannot be written in the mapping file."},
        {"a file name that would expand on reading", "g", "a", "f$HOME",
         "E: The include file name \"f$HOME\" cannot be written in the mapping file."},
    };
    for (const Case& c : cases) {
        ZaMapping mapping;
        // The group is filled in directly, since the reader itself refuses several of these names.
        ZaMappingSliderGroup group;
        group.name = c.group;
        group.sliders.push_back(ZaMappingSlider{ZtStr(c.slider), 1});
        mapping.sliderGroups.push_back(group);
        mapping.addInclude(ZtStr(c.file), 0, -1);
        ZtGlobalStatus().clear();
        // Include entries follow the slider groups in the file, yet a bad include name must also
        // leave the output empty. The names therefore have to be checked before the first byte
        // goes out.
        EXPECT_EQ("", written(mapping)) << c.what;
        EXPECT_EQ(std::vector<std::string>{c.message}, taggedMessageTexts()) << c.what;
    }
    ZtGlobalStatus().clear();
}

}  // namespace
