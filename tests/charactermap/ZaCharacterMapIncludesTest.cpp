// Merging maps, INCLUDE records and include processing.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDIKExpr.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCharacterMap.h"
#include "ZtSStream.h"

namespace {

namespace fs = std::filesystem;

// A pass for the merge tables: its kind, name, disabled flag and body names.
ZaCMDPass* motionPass(const char* name, std::vector<const char*> bodies, bool disabled = false)
{
    // Nothing here frees the pass: callers hand the raw pointer to a map through addPass and do
    // not delete it.
    ZaCMDMotionPass* pass = new ZaCMDMotionPass;
    pass->name = name;
    pass->disabled = disabled;
    for (const char* body : bodies)
        pass->addBodySet()->targetName = body;
    return pass;
}

ZaCMDPass* ikPass(const char* name, int accuracy, std::vector<const char*> bodies)
{
    ZaCMDIKPass* pass = new ZaCMDIKPass;
    pass->name = name;
    pass->accuracy = accuracy;
    for (const char* body : bodies)
        pass->addBodySet()->targetName = body;
    return pass;
}

// "name:body,body" per pass ("!" after a disabled pass's name, "ik<accuracy>" before an
// IK pass's).
std::vector<std::string> passes(const ZaCharacterMap& map)
{
    // A disabled motion pass A with body x becomes "A!:x"; an IK pass L of accuracy 7 with bodies
    // a and x becomes "ik7 L:a,x".
    std::vector<std::string> out;
    for (int i = 0; i < map.passCount(); ++i) {
        const ZaCMDPass* p = map.pass(i);
        std::string s;
        if (p->isIKPass())
            s += "ik" + std::to_string(static_cast<const ZaCMDIKPass*>(p)->accuracy) + " ";
        s += std::string(p->name.chars()) + (p->disabled ? "!" : "") + ":";
        // The casts depend on the kind test before them. A pass of neither kind adds its name and
        // a colon but no bodies.
        if (p->isMotionPass()) {
            const ZaCMDMotionPass* m = static_cast<const ZaCMDMotionPass*>(p);
            for (int b = 0; b < m->bodySets.count(); ++b)
                s += std::string(b ? "," : "") + m->bodySets[b]->targetName.chars();
        } else if (p->isIKPass()) {
            const ZaCMDIKPass* k = static_cast<const ZaCMDIKPass*>(p);
            for (int b = 0; b < k->bodySets.count(); ++b)
                s += std::string(b ? "," : "") + k->bodySets[b]->targetName.chars();
        }
        out.push_back(s);
    }
    return out;
}

// Leaves the remaining fields as constructed, so two calls with the same names give rules that
// merge treats as equal.
ZaCMTimecodeStreamRule copyRule(const char* target, const char* source)
{
    ZaCMTimecodeStreamRule rule;
    rule.kind = ZaCMTimecodeStreamRule::CopySourceStream;
    rule.targetName = target;
    rule.sourceName = source;
    return rule;
}

// The two pass lists of a merge and the dump that passes() must give. The raw pointers go into
// maps local to the loop, so a case can be run just once.
struct MergeCase
{
    const char* name;
    std::vector<ZaCMDPass*> into;
    std::vector<ZaCMDPass*> from;
    std::vector<std::string> expected;
};

TEST(Merge, PassesMatchedByKindNameAndDisabledFlag)
{
    // The position starts at the first pass, so with A1 and A2 present an unmatched B lands right
    // after A1. Matching A1 first moves the position to A2, and B then lands after A2. The
    // position does not go back: once B has matched, a later A no longer finds the A before it and
    // becomes a new pass at the end.
    std::vector<MergeCase> cases = {
        {"into an empty map", {}, {motionPass("A1", {"a"}), motionPass("A2", {"b"})}, {"A1:a", "A2:b"}},
        {"no match goes after the position",
         {motionPass("A1", {"a"}), motionPass("A2", {"b"})}, {motionPass("B", {"c"})},
         {"A1:a", "B:c", "A2:b"}},
        {"a match moves the position",
         {motionPass("A1", {"a"}), motionPass("A2", {"b"})}, {motionPass("A1", {"x"}), motionPass("B", {"c"})},
         {"A1:a,x", "A2:b", "B:c"}},
        {"the search starts at the position",
         {motionPass("A", {"a"}), motionPass("B", {"b"})}, {motionPass("B", {"x"}), motionPass("A", {"y"})},
         {"A:a", "B:b,x", "A:y"}},
        {"another disabled flag or kind is a new pass",
         {motionPass("A", {"a"})}, {motionPass("A", {"x"}, true), ikPass("A", 5, {"y"})},
         {"A:a", "A!:x", "ik5 A:y"}},
        {"IK passes keep the larger accuracy",
         {ikPass("L", 3, {"a"}), ikPass("R", 9, {"b"})}, {ikPass("L", 7, {"x"}), ikPass("R", 2, {"y"})},
         {"ik7 L:a,x", "ik9 R:b,y"}},
    };
    for (MergeCase& c : cases) {
        ZaCharacterMap into;
        ZaCharacterMap from;
        for (ZaCMDPass* p : c.into)
            into.addPass(p);
        for (ZaCMDPass* p : c.from)
            from.addPass(p);
        ZtStatusChain status;
        into.merge(from, status);
        EXPECT_FALSE(status.hasMessages()) << c.name;
        EXPECT_EQ(c.expected, passes(into)) << c.name;
        EXPECT_EQ(static_cast<int>(c.from.size()), from.passCount()) << c.name;   // other is untouched
    }
}

TEST(Merge, RulesAndVariables)
{
    ZaCharacterMap into;
    ZaCharacterMap from;
    into.addGlobalScalar(ZtStr("gain"), ZaCMDChannelValue(1));
    from.addGlobalScalar(ZtStr("gain"), ZaCMDChannelValue(2));   // names may repeat
    into.timecodeRules.append(copyRule("body", "clock"));
    from.timecodeRules.append(copyRule("body", "clock"));         // equal: taken once
    from.timecodeRules.append(copyRule("body", "other"));         // same target, other fields
    // The receiving map has none of these four kinds of record, yet its counts stay 0 below: merge
    // does not carry them over. A frame-tag rule on one side alone raises no message.
    from.includes.append(ZaCMInclude());
    from.rootScalingRules.append(ZaCMRootScalingRule());
    from.constantOverrideMaps.append(ZaCMConstantOverrideMap());
    from.frameTagRules.append(ZaCMFrameTagRule());

    ZtStatusChain status;
    into.merge(from, status);
    EXPECT_FALSE(status.hasMessages());
    EXPECT_EQ(2, into.globalVars.childCount());
    ASSERT_EQ(2, into.timecodeRules.count());
    // Of the two rules offered, the equal one was dropped and the one with another source
    // appended, so it stands at index 1.
    EXPECT_STREQ("other", into.timecodeRules[1]->sourceName.chars());
    EXPECT_EQ(0, into.includes.count());
    EXPECT_EQ(0, into.rootScalingRules.count());
    EXPECT_EQ(0, into.constantOverrideMaps.count());
    EXPECT_EQ(0, into.frameTagRules.count());

    // Frame-tag rules on both sides: reported to the chain given, the merge still done.
    ZaCharacterMap tagged;
    tagged.frameTagRules.append(ZaCMFrameTagRule());
    tagged.addPass(motionPass("T", {"t"}));
    into.frameTagRules.append(ZaCMFrameTagRule());
    // A fresh chain, so the message found below can come from this merge alone.
    ZtStatusChain conflict;
    into.merge(tagged, conflict);
    ASSERT_TRUE(conflict.hasMessages());
    EXPECT_STREQ("Cannot merge two rigplans that have frame tag transfer maps.", conflict.latest()->message().chars());
    EXPECT_EQ(1, into.passCount());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST(CopyAndAssign, DeepCopies)
{
    ZaCharacterMap map;
    map.addPass(motionPass("Walk", {"hip"}));
    ZaCMTimecodeStreamRule rule = copyRule("body", "clock");
    rule.targetBodies.append(ZtStr("head"));
    map.timecodeRules.append(rule);

    ZaCharacterMap copy(map);
    EXPECT_TRUE(copy == map);
    // Equality would also hold if both maps shared their passes. Changing a pass name and a nested
    // body name in the copy, and finding "Walk" and "head" still in the source, shows that the
    // lower levels were copied too.
    copy.pass(0)->name = "Run";
    copy.timecodeRules[0]->targetBodies[0] = "jaw";
    EXPECT_STREQ("Walk", map.pass(0)->name.chars());
    EXPECT_STREQ("head", map.timecodeRules[0]->targetBodies[0].chars());

    // Self-assignment must keep the pass; clearing the target before reading the source would lose
    // it.
    map.assign(map);
    EXPECT_EQ(1, map.passCount());
    ZaCharacterMap empty;
    // Assigning replaces and does not add, so an empty source leaves nothing behind.
    map.assign(empty);
    EXPECT_EQ(0, map.passCount());
    EXPECT_EQ(0, map.timecodeRules.count());
}

TEST(MergeIncluded, EachSideGetsItsOwnSuffix)
{
    ZaCharacterMap accumulated;
    ZaCharacterMap included;
    accumulated.addPass(motionPass("Walk", {"hip"}));
    included.addPass(motionPass("Walk", {"knee"}));
    ZaCharacterMap merged;
    ZtStatusChain status;
    // The suffixes go on the body names and not on the pass names. Both passes are therefore still
    // called "Walk" and are joined into one, with hip_a from the first map and knee_b from the
    // second.
    merged.mergeIncluded(accumulated, included, ZtStr("_a"), ZtStr("_b"), status);
    EXPECT_EQ(std::vector<std::string>{"Walk:hip_a,knee_b"}, passes(merged));
    EXPECT_EQ(std::vector<std::string>{"Walk:knee"}, passes(included));

    // The result map is used again: hip_a and knee_b from the first call are gone, so the call
    // replaces the contents. Empty suffixes leave the names as they are.
    merged.mergeIncluded(accumulated, included, ZtStr(""), ZtStr(""), status);
    EXPECT_EQ(std::vector<std::string>{"Walk:hip,knee"}, passes(merged));
    EXPECT_FALSE(status.hasMessages());
}

struct IncludeCase
{
    // The inside of an INCLUDE record, without its braces.
    const char* text;
    const char* fileName;   // null: none
    const char* suffix;
    std::vector<std::string> messages;
};

TEST(ReadInclude, Entries)
{
    // The value ends in a slash and the text puts another one after the variable's name. The
    // expected "/maps/sub.cm" has a single slash, so the pair is reduced to one.
    ScopedEnv dir("RIGSMITH_INCLUDE_TEST_DIR", "/maps/");
    // Key words match in either case. An unknown key is reported but does not discard the file
    // name read before it, and a missing FILE_NAME still leaves the suffix filled in.
    const std::vector<IncludeCase> cases = {
        {"FILE_NAME: sub.cm\nSUFFIX: _s\n", "sub.cm", "_s", {}},
        {"file_name: sub.cm\nSuffix: _s\n", "sub.cm", "_s", {}},
        {"FILE_NAME: sub.cm\n", "sub.cm", "", {}},
        {"FILE_NAME: $RIGSMITH_INCLUDE_TEST_DIR/sub.cm\n", "/maps/sub.cm", "", {}},
        {"FILE_NAME: sub.cm\nNAME: x\n", "sub.cm", "", {"E:Unrecognized key word \"NAME\"."}},
        {"SUFFIX: _s\n", nullptr, "_s", {"E:No FILE_NAME specified."}},
    };
    for (const IncludeCase& c : cases) {
        // Messages gather in the global status, so what an earlier test left there would be
        // counted against this case.
        ZtGlobalStatus().clear();
        ZtISStream in(c.text);
        ZaCMInclude include;
        ZaCharacterMap::readInclude(in, include);
        EXPECT_EQ(c.messages, takeMessages()) << c.text;
        // The two entries differ when absent: a missing file name leaves a null string, a missing
        // suffix an empty one.
        if (c.fileName)
            EXPECT_STREQ(c.fileName, include.fileName.chars()) << c.text;
        else
            EXPECT_TRUE(include.fileName.isNull()) << c.text;
        EXPECT_STREQ(c.suffix, include.suffix.chars()) << c.text;
    }
}

class IncludeFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        ASSERT_FALSE(dir.empty());
        // The tests name maps by bare file names, in load as in the INCLUDE records, so the
        // scratch directory has to be the current one. A fatal failure here keeps the test body
        // from running somewhere else.
        ASSERT_EQ(0, ::chdir(dir.c_str()));
    }
    void TearDown() override
    {
        ZtGlobalStatus().clear();
        // Steps out of the scratch directory before the member scratch is destroyed, which happens
        // after TearDown.
        ASSERT_EQ(0, ::chdir("/"));
    }
    // Puts Header in front, so callers pass the records alone. Writing a name again replaces the
    // file, which the tests that load a changed map depend on.
    void write(const char* name, const std::string& body) { writeFile(dir + "/" + name, Header + body); }
    // Must stay above dir: members are initialised in the order of their declaration, and dir
    // takes its value from scratch.
    ScratchDir scratch{"cmincludes"};
    std::string dir = scratch.path();
};

const char* const Walk = "COPY_MOTION {\n  PASS_NAME: \"Walk\"\n  BODY {\n    TARGET: hip\n  }\n}\n";
const char* const Extra = "COPY_MOTION {\n  PASS_NAME: \"Extra\"\n  BODY {\n    TARGET: neck\n  }\n}\n";
const char* const Gain = "VARIABLE {\n  NAME: gain\n  TYPE: SCALAR\n  VALUE: 1\n}\n";

// A merge that fails after an earlier one succeeded leaves the map as it was read, its
// includes gone.
TEST_F(IncludeFilesTest, FailedMergeRestoresTheMap)
{
    // Extra from a.cm merges without trouble; b.cm then brings a second global named gain, which
    // clashes with the one in top.cm.
    write("top.cm", std::string(Gain) + Walk + "INCLUDE {\n  FILE_NAME: a.cm\n}\nINCLUDE {\n  FILE_NAME: b.cm\n}\n");
    write("a.cm", Extra);
    write("b.cm", Gain);
    ZaCharacterMap map;
    map.load(ZtStr("top.cm"), true);
    // The newest message comes first, so the outermost failure leads and its cause stands last.
    EXPECT_EQ((std::vector<std::string>{"E:Unable to read file 'top.cm'.",
                                        "E:A variable named \"gain\" occurs more than once."}),
              takeMessages());
    // The Extra pass had already been merged from a.cm, and its absence shows that the earlier
    // merge was undone too.
    EXPECT_EQ(std::vector<std::string>{"Walk:hip"}, passes(map));
    EXPECT_EQ(1, map.globalVars.childCount());
    EXPECT_EQ(0, map.includes.count());
}

TEST_F(IncludeFilesTest, FailedLoadKeepsTheIncludes)
{
    write("top.cm", std::string(Walk) + "INCLUDE {\n  FILE_NAME: a.cm\n}\nINCLUDE {\n  FILE_NAME: gone.cm\n}\n");
    write("a.cm", Extra);
    ZaCharacterMap map;
    map.load(ZtStr("top.cm"), true);
    std::vector<std::string> got = takeMessages();
    // Compares just the newest messages with the list given; the ones below, about gone.cm itself,
    // are left open.
    EXPECT_EQ("", newestMismatch(got, {"E:Unable to read file 'top.cm'.", "E:Unable to include sub-rigplan."}));
    EXPECT_EQ(std::vector<std::string>{"Walk:hip"}, passes(map));
    // Both records stay, the one for the readable a.cm included. This differs from a failed merge,
    // which leaves no includes.
    EXPECT_EQ(2, map.includes.count());
}

// An included map is named inside a file, so a named pipe there is refused at once; the
// top-level map (the command line's input) may still be read from one.
TEST_F(IncludeFilesTest, IncludedNamedPipeIsRefusedWithoutWaiting)
{
    write("top.cm", std::string(Walk) + "INCLUDE {\n  FILE_NAME: pipe.cm\n}\n");
    // Nobody opens the pipe for writing, so a plain blocking open for reading would never return.
    ASSERT_EQ(0, ::mkfifo((dir + "/pipe.cm").c_str(), 0600));
    // The block runs in a child process, so neither the alarm nor exit touches the test program.
    // Should the load hang, the alarm signal ends the child, which is not an exit with code 0, and
    // the test fails.
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: the load must not block
            ZaCharacterMap map;
            map.load(ZtStr("top.cm"), true);
            std::vector<std::string> got = takeMessages();
            exit(newestMismatch(got, {"E:Unable to read file 'top.cm'.", "E:Unable to include sub-rigplan."})
                         .empty() &&
                         std::find(got.begin(), got.end(),
                                   "E:Unable to read \"pipe.cm\": not a regular file.") != got.end()
                     ? 0
                     : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Pass variables may repeat a pass variable of another map; a global may not repeat one.
TEST_F(IncludeFilesTest, VariableConflictsFollowTheReader)
{
    const std::string passGain = "DEFINE_VARIABLES {\n  VARIABLE {\n    NAME: gain\n    TYPE: SCALAR\n    VALUE: 2\n  }\n}\n";
    write("sub.cm", passGain);
    write("top.cm", passGain + "INCLUDE {\n  FILE_NAME: sub.cm\n}\n");
    ZaCharacterMap map;
    map.load(ZtStr("top.cm"), true);
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_EQ(1, map.passCount());
    // The two unnamed variable passes were matched and joined, so a single pass holds both
    // variables named gain.
    EXPECT_EQ(2, static_cast<const ZaCMDVarPass*>(map.pass(0))->group.childCount());

    // A global of the included map against a pass variable of the including one; its
    // SUFFIX takes the conflict away.
    write("sub.cm", Gain);
    // The same map object is loaded again. The included gain is now a global and meets the pass
    // variable gain of top.cm, which is refused.
    map.load(ZtStr("top.cm"), true);
    EXPECT_EQ((std::vector<std::string>{"E:Unable to read file 'top.cm'.",
                                        "E:A variable named \"gain\" occurs more than once."}),
              takeMessages());
    write("top.cm", passGain + "INCLUDE {\n  FILE_NAME: sub.cm\n  SUFFIX: _s\n}\n");
    map.load(ZtStr("top.cm"), true);
    EXPECT_TRUE(takeMessages().empty());
    // The suffix turned the included global into gain_s before the names were compared, so it no
    // longer meets the pass variable gain.
    EXPECT_STREQ("gain_s", map.globalVars.children[0]->name.chars());
}

// An included map's SUFFIX reaches every target-body name, relative target bodies of
// motion expressions as of IK goals.
TEST_F(IncludeFilesTest, SuffixReachesRelativeTargetBodies)
{
    write("sub.cm", "COPY_MOTION {\n  BODY {\n    TARGET: hip\n    EXPR {\n      INTERACTIVE {\n"
                    "        TYPE: pos\n        SOURCE_BODY: pelvis\n        RELATIVE_TARGET_BODY: root\n"
                    "      }\n    }\n  }\n}\n"
                    "APPLY_IK {\n  BODY {\n    TARGET: foot\n    EXPR {\n      INTERACTIVE {\n"
                    "        TYPE: orient\n        RELATIVE_TARGET_BODY: knee\n      }\n    }\n  }\n}\n");
    write("top.cm", "INCLUDE {\n  FILE_NAME: sub.cm\n  SUFFIX: _S\n}\n");
    ZaCharacterMap map;
    map.load(ZtStr("top.cm"), true);
    EXPECT_TRUE(takeMessages().empty());
    ASSERT_EQ(2, map.passCount());
    // The casts below follow the order in sub.cm: the COPY_MOTION record gives pass 0 and the
    // APPLY_IK record pass 1.
    const ZaCMDMotionPass* motion = static_cast<const ZaCMDMotionPass*>(map.pass(0));
    const ZaCMDPos* pos = static_cast<const ZaCMDPos*>(*motion->bodySets[0]->exprs[0]);
    EXPECT_STREQ("hip_S", motion->bodySets[0]->targetName.chars());
    // The source body of the expression takes the suffix as well, not just the target names.
    EXPECT_STREQ("pelvis_S", pos->source.name.chars());
    EXPECT_STREQ("root_S", pos->relativeTargetBody.chars());
    const ZaCMDIKPass* ik = static_cast<const ZaCMDIKPass*>(map.pass(1));
    EXPECT_STREQ("knee_S", static_cast<const ZaCMDIOrient*>(*ik->bodySets[0]->exprs[0])->relativeTargetBody.chars());
}

// A map that only includes another through a second spelling of its own path.
TEST_F(IncludeFilesTest, SelfIncludeThroughALink)
{
    write("top.cm", "INCLUDE {\n  FILE_NAME: link.cm\n}\n");
    // The link has another name but leads to the same file, so comparing the names as written
    // would not reveal the loop.
    ASSERT_EQ(0, ::symlink("top.cm", (dir + "/link.cm").c_str()));
    ZaCharacterMap map;
    map.load(ZtStr("top.cm"), true);
    // Three messages, not a longer chain: link.cm is refused the first time it is named, before
    // its own INCLUDE is followed.
    EXPECT_EQ((std::vector<std::string>{"E:Unable to read file 'top.cm'.", "E:Unable to include sub-rigplan.",
                                        "E:Map \"link.cm\" includes itself."}),
              takeMessages());
    // The guard is released: the same file loads again.
    write("top.cm", Walk);
    map.load(ZtStr("top.cm"), true);
    EXPECT_TRUE(takeMessages().empty());
}

// The outputs of the include and suffix command-line cases load without a message and
// save to the same bytes.
TEST(GoldenOutputs, LoadAndSaveAgainUnchanged)
{
    const std::string golden = std::string(RIGSMITH_FIXTURES) + "/../../tool/golden/";
    for (const char* name : {"include-nested", "include-diamond", "addsourcesuffix-expressions"}) {
        const std::string path = golden + name + "/expected/out.cm";
        // Read as raw bytes, because the saved text is compared with the file byte for byte.
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        std::ostringstream bytes;
        bytes << in.rdbuf();

        // This test does not use the fixture, so it clears the global status itself before it
        // counts messages.
        ZtGlobalStatus().clear();
        ZaCharacterMap map;
        map.load(ZtStr(path.c_str()), true);
        EXPECT_TRUE(takeMessages().empty()) << name;
        std::ostringstream out;
        map.writeWithHeader(out);
        EXPECT_EQ(bytes.str(), out.str()) << name;
    }
}

}  // namespace

// Includes nest at most 100 levels below the top-level map.
TEST_F(IncludeFilesTest, NestingDeeperThanAHundredLevelsIsRefused)
{
    struct Case
    {
        // With 101 maps the last one, c100.cm, lies exactly 100 levels below c0.cm and loads; with
        // 102, c101.cm would be level 101 and is refused.
        int maps;        // c0.cm includes c1.cm, ... up to c<maps-1>.cm
        bool loads;
    };
    for (const Case& c : {Case{101, true}, Case{102, false}}) {
        SCOPED_TRACE(c.maps);
        // Stops one short of the last map, which gets a pass and no INCLUDE and so ends the chain.
        for (int i = 0; i + 1 < c.maps; ++i)
            write(("c" + std::to_string(i) + ".cm").c_str(),
                  "INCLUDE {\n  FILE_NAME: c" + std::to_string(i + 1) + ".cm\n}\n");
        write(("c" + std::to_string(c.maps - 1) + ".cm").c_str(), Walk);
        ZaCharacterMap map;
        map.load(ZtStr("c0.cm"), true);
        std::vector<std::string> got = takeMessages();
        if (c.loads) {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(std::vector<std::string>{"Walk:hip"}, passes(map));
            continue;
        }
        // Each level adds its include's messages on the way out.
        ASSERT_EQ(1u + 2u * 101u, got.size());
        // The cause was reported first and therefore stands last. The 101 maps from c100.cm back
        // to c0.cm then add two messages each, which with the cause makes 203.
        EXPECT_EQ("E:Map \"c100.cm\" nests its includes too deeply (more than 100 levels).", got.back());
        EXPECT_EQ("E:Unable to read file 'c0.cm'.", got.front());
        EXPECT_EQ("E:Unable to include sub-rigplan.", got[1]);
    }
}

// Each map including the next twice would double the work at every level; one top-level
// load reads at most 10,000 maps.
TEST_F(IncludeFilesTest, AtMostTenThousandMapsPerLoad)
{
    // Without a limit the last file alone would be read 2^25 times. The depth of 25 stays well
    // below the nesting limit, so it is the count that stops the load.
    const int levels = 25;
    for (int i = 0; i < levels; ++i) {
        const std::string next = "f" + std::to_string(i + 1) + ".cm";
        write(("f" + std::to_string(i) + ".cm").c_str(),
              std::string(Walk) + "INCLUDE {\n  FILE_NAME: " + next + "\n}\nINCLUDE {\n  FILE_NAME: " + next + "\n}\n");
    }
    write(("f" + std::to_string(levels) + ".cm").c_str(), Extra);
    ZaCharacterMap map;
    map.load(ZtStr("f0.cm"), true);
    std::vector<std::string> got = takeMessages();
    ASSERT_FALSE(got.empty());
    // Reading goes depth first and counts the top map. The maps f0 to f12 and the whole first
    // branch under f13 make 13 + 8191 = 8204. Following the second branches down, with the smaller
    // branches completed on the way, makes f19.cm map number 10000, so its first include would be
    // number 10001.
    EXPECT_EQ("E:Map \"f19.cm\" includes too many maps (more than 10000).", got.back());
    EXPECT_EQ("E:Unable to read file 'f0.cm'.", got.front());
    // A load after the refused one counts from the start again.
    map.load(ZtStr(("f" + std::to_string(levels - 3) + ".cm").c_str()), true);
    // Starting at f22.cm the load reads 1 + 2 + 4 + 8 = 15 maps. A count carried over from the
    // refused load would reach the limit at once.
    EXPECT_TRUE(takeMessages().empty());
}
