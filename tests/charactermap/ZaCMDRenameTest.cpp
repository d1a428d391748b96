// Renaming body references, variables and common suffixes in character maps: maps are
// read from text, changed and written out again.
#include "ZaCMDRename.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDPass.h"
#include "ZaCMDVarGroup.h"
#include "ZaCharacterMap.h"
#include "ZtStatus.h"

namespace {

std::string fixturePath(const char* name)
{
    return std::string(RIGSMITH_FIXTURES) + "/" + name;
}

// Reads the sections into the map; the text must read without a message.
void readSections(ZaCharacterMap& map, const std::string& sections)
{
    // Some tests read into the same map several times, so the content of the previous read has to
    // go first.
    map.clear();
    // Messages left from earlier work would otherwise be taken for messages of this read.
    ZtGlobalStatus().clear();
    // Callers pass the sections alone; a text that already starts with the header would get it
    // twice.
    std::istringstream in(Header + sections);
    map.readFromStream(in, false);
    std::vector<std::string> got = takeMessages();
    EXPECT_TRUE(got.empty()) << (got.empty() ? "" : got[0]) << "\nin:\n" << sections;
}

std::string written(const ZaCharacterMap& map)
{
    // The result has no header, so a comparison with a whole file has to put Header in front
    // again.
    std::ostringstream out;
    map.write(out, 0);
    return out.str();
}

// The sections as the writer lays them out.
std::string normalized(const std::string& sections)
{
    // Reading and writing once gives hand-built sections the writer's indentation and order, so
    // expected texts can be compared with written(map) as plain strings.
    ZaCharacterMap map;
    readSections(map, sections);
    return written(map);
}

ZtList<ZtStr> names(const std::vector<const char*>& list)
{
    ZtList<ZtStr> out;
    for (const char* name : list)
        out.append(ZtStr(name));
    return out;
}

// Returns the names in the order that a binary search needs, which lets the tests list them in
// whatever order reads best.
ZtDArray<ZtStr> sorted(const std::vector<const char*>& list)
{
    ZtDArray<ZtStr> out;
    sortedNames(names(list), out);
    return out;
}

// Copies the names into standard strings, which the test library can compare as a list and print
// when they differ.
std::vector<std::string> toVector(const ZtArray<ZtStr>& array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.count(); ++i)
        out.push_back(array[i].chars());
    return out;
}

// Old and new prefix, old and new suffix; null pointers stand for null strings.
struct Affixes
{
    const char* oldPrefix;
    const char* newPrefix;
    const char* oldSuffix;
    const char* newSuffix;
};

// Four null strings leave names as they are. An empty string is different: an empty old prefix
// matches every name, so {"", "s_"} turns lhip into s_lhip.
const Affixes NoChange = {nullptr, nullptr, nullptr, nullptr};

void setAffixes(ZtNameRewriter& rule, const Affixes& a)
{
    rule.setPrefixes(ZtStr(a.oldPrefix), ZtStr(a.newPrefix));
    rule.setSuffixes(ZtStr(a.oldSuffix), ZtStr(a.newSuffix));
}

// Only the prefixes, suffixes and the variables flag are set. The exceptions a new BodyRenameRules
// starts with stay in place, so stray_element_body keeps its name in all tests that use this.
BodyRenameRules makeRules(const Affixes& source, const Affixes& target, bool renameVariables = true)
{
    BodyRenameRules rules;
    setAffixes(rules.sourceRule, source);
    setAffixes(rules.targetRule, target);
    rules.renameVariables = renameVariables;
    return rules;
}

// Small section builders; the reader does not mind the missing indentation.
std::string scalar(const char* name)
{
    return std::string("VARIABLE {\nNAME: ") + name + "\nTYPE: SCALAR\nVALUE: 1\n}\n";
}

std::string vector(const char* name, const char* expression)
{
    return std::string("VARIABLE {\nNAME: ") + name + "\nTYPE: VECTOR\nVALUE {\nTYPE: EXPLICIT\nEXPRESSION: " +
           expression + "\n}\n}\n";
}

// exprs is zero or more complete blocks, each ending in a line feed, because the closing braces
// follow it directly.
std::string motion(const char* target, const std::string& exprs)
{
    return std::string("COPY_MOTION {\nBODY {\nTARGET: ") + target + "\nEXPR {\n" + exprs + "}\n}\n}\n";
}

// extra is placed after the closed BODY section and so belongs to the pass itself, as weights and
// unaffected bodies do.
std::string ik(const char* target, const std::string& goals, const std::string& extra = "")
{
    return std::string("APPLY_IK {\nBODY {\nTARGET: ") + target + "\nEXPR {\n" + goals + "}\n}\n" + extra + "}\n";
}

std::string trans(const char* source)
{
    return std::string("INTERACTIVE {\nTYPE: trans\nSOURCE_BODY: ") + source + "\n}\n";
}

// The text goes between the quotes unchanged, so it must not contain a quote of its own.
std::string explicitExpr(const char* text)
{
    return std::string("EXPLICIT {\nVALUE: \"") + text + "\"\n}\n";
}

// An explicit position expression keeps a curve variable beside its text.
std::string explicitPosWithCurve(const char* text, const char* curve)
{
    return std::string("EXPLICIT {\nVALUE: \"") + text + "\"\nDEFORMER {\nCURVE_VARIABLE: " + curve + "\n}\n}\n";
}

std::string posWithCurve(const char* source, const char* curve)
{
    return std::string("INTERACTIVE {\nTYPE: pos\nSOURCE_BODY: ") + source +
           "\nDEFORMER {\nCURVE_VARIABLE: " + curve + "\n}\n}\n";
}

// Without a body the TARGET_BODIES section is left out entirely instead of being written empty.
std::string copySource(const char* target, const char* source, const char* body = nullptr)
{
    std::string bodies = body ? std::string("TARGET_BODIES {\n") + body + "\n}\n" : std::string();
    return std::string("COPY_SOURCE_STREAM {\nTARGET_NAME: ") + target + "\n" + bodies + "SOURCE_NAME: " + source +
           "\n}\n";
}

// rules may join several copySource blocks and single lines such as CLEAR_TARGET_STREAM; their
// order is kept.
std::string timecode(const std::string& rules)
{
    return "APPLY_TIMECODE {\n" + rules + "}\n";
}

class ZaCMDRenameTest : public ::testing::Test
{
protected:
    // The global status outlives a single test. Clearing it before and after keeps messages from
    // passing between tests in either direction.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaCMDRenameTest, DefaultRulesKeepTheStrayBodyAndChangeNothing)
{
    BodyRenameRules rules;
    EXPECT_TRUE(rules.renameVariables);
    EXPECT_EQ(1u, rules.sourceRule.exceptions.count(ZtStr("stray_element_body")));
    EXPECT_EQ(1u, rules.targetRule.exceptions.count(ZtStr("stray_element_body")));
    // The exceptions alone do not make a rule count as changing names.
    EXPECT_FALSE(ruleChangesNames(rules.sourceRule));
    EXPECT_FALSE(ruleChangesNames(rules.targetRule));
    EXPECT_TRUE(makeRules({nullptr, nullptr, "_l", ""}, NoChange).sourceRule.oldSuffix == "_l");
    // Replacing _l by an empty suffix is a change, since it shortens names. So is an empty old
    // prefix with a new one, as in the next check, since it lengthens them.
    EXPECT_TRUE(ruleChangesNames(makeRules({nullptr, nullptr, "_l", ""}, NoChange).sourceRule));
    EXPECT_TRUE(ruleChangesNames(makeRules(NoChange, {"", "t_", nullptr, nullptr}).targetRule));
}

TEST_F(ZaCMDRenameTest, SortedNamesSortAndFindByBinarySearch)
{
    ZtDArray<ZtStr> out;
    out.append(ZtStr("left over"));
    // The entry already in the array must be gone afterwards, and ankle must be there twice: the
    // function replaces the content and sorts it, but does not remove duplicates.
    sortedNames(names({"knee", "ankle", "hip", "ankle", "toe"}), out);
    EXPECT_EQ((std::vector<std::string>{"ankle", "ankle", "hip", "knee", "toe"}), toVector(out));
    for (const char* name : {"ankle", "hip", "knee", "toe"})
        EXPECT_TRUE(sortedNamesContain(out, name)) << name;
    // The misses cover each end and the middle: the empty name and "a" sort before ankle, hipx
    // falls between hip and knee, and zz comes after toe. "a" also shows that the start of a
    // listed name is no match.
    for (const char* name : {"", "a", "hipx", "zz"})
        EXPECT_FALSE(sortedNamesContain(out, name)) << name;
    // An empty list has to empty the array too, and the search must cope with having no element to
    // look at.
    sortedNames(names({}), out);
    EXPECT_EQ(0, out.count());
    EXPECT_FALSE(sortedNamesContain(out, "hip"));
}

TEST_F(ZaCMDRenameTest, BodyReferencesInTexts)
{
    const Affixes sourcePrefix = {"", "s_", nullptr, nullptr};
    const Affixes targetPrefix = {"", "t_", nullptr, nullptr};
    struct Case
    {
        const char* what;
        const char* text;
        // The source rule applies to plain references and the target rule to those written with
        // T:, so one text can need both: lhip.r*T:lhip.r becomes s_lhip.r*T:t_lhip.r.
        Affixes source;
        Affixes target;
        // These are names as they are after the rename. A reference changes only if its new name
        // is listed: with s_lhip here, lhip becomes s_lhip, while rhip stays because s_rhip is not
        // listed.
        std::vector<const char*> sources;
        std::vector<const char*> targets;
        const char* expected;
    };
    // The stray body case lists both the old and the prefixed name, so only the exception can keep
    // the text unchanged. In the last case t_ is listed, yet T: with no name behind it is not
    // treated as a reference to an empty name.
    const std::vector<Case> cases = {
        {"source reference", "lhip.rx * 2", sourcePrefix, NoChange, {"s_lhip"}, {}, "s_lhip.rx * 2"},
        {"rewritten name not listed", "rhip.rx * 2", sourcePrefix, NoChange, {"s_lhip"}, {}, "rhip.rx * 2"},
        {"target reference", "T:lhip.rx", NoChange, targetPrefix, {}, {"t_lhip"}, "T:t_lhip.rx"},
        {"target reference, source rule only", "T:lhip.rx", sourcePrefix, NoChange, {"s_lhip"}, {},
         "T:lhip.rx"},
        {"source reference, target rule only", "lhip.rx", NoChange, targetPrefix, {}, {"t_lhip"}, "lhip.rx"},
        {"both sides", "rot = lhip.r*T:lhip.r", sourcePrefix, targetPrefix, {"s_lhip"}, {"t_lhip"},
         "rot = s_lhip.r*T:t_lhip.r"},
        {"every occurrence", "lhip.rx+lhip.ry-(lhip.rz)", sourcePrefix, NoChange, {"s_lhip"}, {},
         "s_lhip.rx+s_lhip.ry-(s_lhip.rz)"},
        // Each token is replaced where it stands, not at an earlier text that contains it.
        {"longer name first", "lhipx.rx + lhip.rx", sourcePrefix, NoChange, {"s_lhip"}, {},
         "lhipx.rx + s_lhip.rx"},
        {"numbers stay", "1.5 * lhip.rx + .5", sourcePrefix, NoChange, {"s_lhip"}, {},
         "1.5 * s_lhip.rx + .5"},
        {"suffix rule", "hip_l.rx + knee_l.rx", {nullptr, nullptr, "_l", "_L"}, NoChange, {"hip_L"}, {},
         "hip_L.rx + knee_l.rx"},
        {"stray body is an exception", "stray_element_body.rx", sourcePrefix, NoChange,
         {"stray_element_body", "s_stray_element_body"}, {}, "stray_element_body.rx"},
        // An escaped name is found as written and written escaped again.
        {"escaped name", "\\1hip.rx * 2", sourcePrefix, NoChange, {"s_1hip"}, {}, "s_1hip.rx * 2"},
        {"new name needs an escape", "hip.rx", {"", "2", nullptr, nullptr}, NoChange, {"2hip"}, {},
         "\\2hip.rx"},
        {"escaped target name", "T:\\1hip.rx", NoChange, targetPrefix, {}, {"t_1hip"}, "T:t_1hip.rx"},
        // Line feeds and semicolons separate names like blanks do.
        {"several lines", "let k = lhip.rx;\nrhip.rx * k", sourcePrefix, NoChange, {"s_lhip", "s_rhip"}, {},
         "let k = s_lhip.rx;\ns_rhip.rx * k"},
        {"channel part only", "lhip", sourcePrefix, NoChange, {"s_lhip"}, {}, "s_lhip"},
        {"a lone T: prefix", "T:.rx + T:", NoChange, targetPrefix, {}, {"t_"}, "T:.rx + T:"},
    };
    // With no variables given, each name in these texts can only be a body reference, a local name
    // or a number.
    const ZtDArray<ZtStr> noVariables;
    for (const Case& c : cases) {
        // The rules and both lists are built anew for each case, so no affix or name carries over
        // to the next.
        BodyRenameRules rules = makeRules(c.source, c.target);
        ZtDArray<ZtStr> sources;
        ZtDArray<ZtStr> targets;
        sortedNames(names(c.sources), sources);
        sortedNames(names(c.targets), targets);
        // The null last argument means that variable uses are not collected; the second text test
        // passes an array there.
        ZtStr got = renameBodyReferences(c.text, sources, targets, noVariables, rules, nullptr);
        EXPECT_STREQ(c.expected, got.chars()) << c.what;
    }
    // A null text has to come back as null and not as an empty string, even under a rule that
    // would change names.
    EXPECT_TRUE(renameBodyReferences(ZtStr(), sorted({"s_a"}), sorted({}), noVariables,
                                     makeRules(sourcePrefix, NoChange), nullptr)
                    .isNull());
}

TEST_F(ZaCMDRenameTest, VariableUsesInTextsAreCollectedAndRenamed)
{
    // The two names are appended in sorted order, the same order sortedNames would give.
    ZtDArray<ZtStr> variables;
    variables.append(ZtStr("gain"));
    variables.append(ZtStr("w"));
    struct Case
    {
        const char* what;
        const char* text;
        bool renameVariables;
        const char* expected;
        // Uses are collected under their old names, in the order of the text and with repeats: w +
        // gain * w gives w, gain, w although the result reads s_w + s_gain * s_w.
        std::vector<std::string> collected;
    };
    // Only whole names count, so gainx is not a use of gain, and a name after T: is a body. In the
    // let case, a is local to the text and is neither renamed nor collected.
    const std::vector<Case> cases = {
        {"renamed with the source rule", "gain * lhip.rx + w.x", true, "s_gain * s_lhip.rx + s_w.x", {"gain", "w"}},
        // Without renameVariables the variables keep their names, so must their uses.
        {"variables not renamed", "gain * lhip.rx", false, "gain * s_lhip.rx", {"gain"}},
        {"repeats in order", "w + gain * w", true, "s_w + s_gain * s_w", {"w", "gain", "w"}},
        {"target reference is no variable", "T:gain.rx + gainx", true, "T:gain.rx + gainx", {}},
        {"after a let definition", "let a = gain;\nrot = a", true, "let a = s_gain;\nrot = a", {"gain"}},
    };
    for (const Case& c : cases) {
        BodyRenameRules rules = makeRules({"", "s_", nullptr, nullptr}, NoChange, c.renameVariables);
        ZtDArray<ZtStr> collect;
        // s_gain and s_w are not in the source list, yet the variables are renamed: the check
        // against the list applies to bodies only.
        ZtStr got = renameBodyReferences(c.text, sorted({"s_lhip"}), sorted({}), variables, rules, &collect);
        EXPECT_STREQ(c.expected, got.chars()) << c.what;
        EXPECT_EQ(c.collected, toVector(collect)) << c.what;
    }

    // Rules that change nothing still collect, and leave the text as it is.
    ZtDArray<ZtStr> collect;
    ZtStr got = renameBodyReferences("gain * lhip.rx", sorted({"lhip"}), sorted({}), variables,
                                     BodyRenameRules(), &collect);
    // Collecting does not depend on a change, so the function can also be used just to find the
    // variables of a text.
    EXPECT_STREQ("gain * lhip.rx", got.chars());
    EXPECT_EQ((std::vector<std::string>{"gain"}), toVector(collect));
}

TEST_F(ZaCMDRenameTest, RenameBodiesRewritesEveryPlaceOfTheMap)
{
    ZaCharacterMap map;
    const std::string input = readFile(fixturePath("rename_map.cm"));
    // readSections adds the header itself, so it is cut off the file's text first.
    readSections(map, input.substr(Header.size()));
    // If the layout already differed here, the final comparison would report it as a rename fault,
    // so the test stops at once.
    ASSERT_EQ(input, Header + written(map));   // the fixture is in written form

    BodyRenameRules rules = makeRules({"", "s_", nullptr, nullptr}, {"", "t_", nullptr, nullptr});
    // Both lists hold prefixed names, because references in texts are checked against the names
    // that exist after the rename.
    map.renameBodies(rules, names({"s_lhip", "s_lknee", "s_lankle", "s_root"}), names({"t_lhip", "t_lfoot"}));
    EXPECT_EQ(readFile(fixturePath("rename_map_prefixed.cm")), Header + written(map));
}

TEST_F(ZaCMDRenameTest, RenameBodiesOnSmallMaps)
{
    struct Case
    {
        const char* what;
        std::string input;
        Affixes source;
        Affixes target;
        // When this is false, gain and bend keep their names where they are defined, in texts and
        // as curve variables, while the body hip still becomes s_hip.
        bool renameVariables;
        // Names in fields such as TARGET or a timecode SOURCE_NAME need no entry in these lists.
        // With both lists empty, cam still becomes s_cam and the goal target foot becomes t_foot.
        std::vector<const char*> sources;
        std::vector<const char*> targets;
        std::string expected;
    };
    // All the bodies named here belong to the target side: a source rule leaves them alone, and
    // the target suffix rule gives foot_l_t and knee_l_t but keeps the stray body.
    const std::string weights = "BODY_TRANSFORM_WEIGHTS {\nNAME: foot_l\nWEIGHTS: tx 1\n}\n"
                                "UNAFFECTED_BODIES {\nknee_l\nstray_element_body\n}\n";
    // The same name stands on both sides, so a rule applied to the wrong field shows up in the
    // result.
    const std::string overrides = "BODY_CONSTANT_OVERRIDE_MAPS {\nTARGET_BODY_NAME: hip_l\nSOURCE_BODY_NAME: hip_l\n"
                                  "CONSTANT {\nNAME: c\nMAP_METHOD: CopyValueFromSource\n}\n}\n";
    // In the first case T:hip_l stays although hip_left is a listed target, since the target rule
    // changes nothing. In the second an empty old suffix matches every name, so hip_l becomes
    // hip_l_t, on the target side only.
    const std::vector<Case> cases = {
        {"source suffix rule: target names stay",
         motion("hip_l", trans("hip_l") + explicitExpr("rot = hip_l.r + T:hip_l.r")) + ik("foot_l", "", weights) +
             timecode(copySource("hip_l", "hip_l", "hip_l")) + overrides,
         {nullptr, nullptr, "_l", "_left"}, NoChange, true, {"hip_left"}, {"hip_left"},
         motion("hip_l", trans("hip_left") + explicitExpr("rot = hip_left.r + T:hip_l.r")) + ik("foot_l", "", weights) +
             timecode(copySource("hip_l", "hip_left", "hip_l")) +
             "BODY_CONSTANT_OVERRIDE_MAPS {\nTARGET_BODY_NAME: hip_l\nSOURCE_BODY_NAME: hip_left\n"
             "CONSTANT {\nNAME: c\nMAP_METHOD: CopyValueFromSource\n}\n}\n"},
        {"target suffix rule: source names stay",
         motion("hip_l", trans("hip_l") + explicitExpr("rot = hip_l.r + T:hip_l.r")) + ik("foot_l", "", weights) +
             timecode(copySource("hip_l", "hip_l", "hip_l")) + overrides,
         NoChange, {nullptr, nullptr, "", "_t"}, true, {"hip_l_t"}, {"hip_l_t"},
         motion("hip_l_t", trans("hip_l") + explicitExpr("rot = hip_l.r + T:hip_l_t.r")) +
             ik("foot_l_t", "",
                "BODY_TRANSFORM_WEIGHTS {\nNAME: foot_l_t\nWEIGHTS: tx 1\n}\n"
                "UNAFFECTED_BODIES {\nknee_l_t\nstray_element_body\n}\n") +
             timecode(copySource("hip_l_t", "hip_l", "hip_l_t")) +
             "BODY_CONSTANT_OVERRIDE_MAPS {\nTARGET_BODY_NAME: hip_l_t\nSOURCE_BODY_NAME: hip_l\n"
             "CONSTANT {\nNAME: c\nMAP_METHOD: CopyValueFromSource\n}\n}\n"},
        {"master streams are kept",
         timecode(copySource("master", "master", "hip") + copySource("video", "cam") +
                  "CLEAR_TARGET_STREAM: audio\n"),
         {"", "s_", nullptr, nullptr}, {"", "t_", nullptr, nullptr}, true, {}, {},
         timecode(copySource("master", "master", "t_hip") + copySource("t_video", "s_cam") +
                  "CLEAR_TARGET_STREAM: t_audio\n")},
        {"exceptions keep names everywhere",
         motion("stray_element_body", trans("stray_element_body") + explicitExpr("rot = stray_element_body.r")),
         {"", "s_", nullptr, nullptr}, {"", "t_", nullptr, nullptr}, true, {"stray_element_body"},
         {"stray_element_body"},
         motion("stray_element_body", trans("stray_element_body") + explicitExpr("rot = stray_element_body.r"))},
        // Timecode sources follow the source rule whatever the variables flag says.
        {"variables kept",
         scalar("gain") + scalar("bend") + motion("hip", posWithCurve("hip", "bend") + explicitExpr("rot = gain * hip.r")) +
             timecode(copySource("video", "cam")),
         {"", "s_", nullptr, nullptr}, NoChange, false, {"s_hip"}, {},
         scalar("gain") + scalar("bend") +
             motion("hip", posWithCurve("s_hip", "bend") + explicitExpr("rot = gain * s_hip.r")) +
             timecode(copySource("video", "s_cam"))},
        // A goal whose source is the target itself keeps its relative source body (a
        // target body); its curve variable is still a variable use.
        {"goal with the target as source",
         scalar("bend") +
             ik("foot", "INTERACTIVE {\nTYPE: pos\nSOURCE_BODY {\nSAME_AS_TARGET: true\n}\n"
                        "RELATIVE_SOURCE_BODY: knee\nRELATIVE_TARGET_BODY: knee\nDEFORMER {\nCURVE_VARIABLE: bend\n}\n}\n"),
         {"", "s_", nullptr, nullptr}, {"", "t_", nullptr, nullptr}, true, {}, {},
         scalar("s_bend") +
             ik("t_foot", "INTERACTIVE {\nTYPE: pos\nSOURCE_BODY {\nSAME_AS_TARGET: true\n}\n"
                          "RELATIVE_SOURCE_BODY: knee\nRELATIVE_TARGET_BODY: t_knee\nDEFORMER {\nCURVE_VARIABLE: s_bend\n}\n}\n")},
        // Driver expressions are filtered on every channel, expressions on explicit ones.
        {"channel expressions",
         motion("hip", "INTERACTIVE {\nTYPE: rx\nOFFSET {\nVALUE: 0\nEXPRESSION: hip.rx\n"
                       "DRIVER_EXPRESSION: hip.rx\n}\n}\n"),
         {"", "s_", nullptr, nullptr}, NoChange, true, {"s_hip"}, {},
         motion("hip", "INTERACTIVE {\nTYPE: rx\nOFFSET {\nVALUE: 0\nEXPRESSION: hip.rx\n"
                       "DRIVER_EXPRESSION: s_hip.rx\n}\n}\n")},
        // A named group is renamed by its own name and not entered; an unnamed group's
        // description goes through the rule and its variables are renamed.
        {"variable groups",
         "VARIABLE_GROUP {\nDESCRIPTION: \"arms\"\nNAME: arms\n" + scalar("reach") + "}\n" +
             "VARIABLE_GROUP {\nDESCRIPTION: \"legs\"\n" + scalar("stride") + "}\n" +
             vector("aim", "arms.x + stride + reach"),
         {"", "s_", nullptr, nullptr}, NoChange, true, {}, {},
         "VARIABLE_GROUP {\nDESCRIPTION: \"arms\"\nNAME: s_arms\n" + scalar("reach") + "}\n" +
             "VARIABLE_GROUP {\nDESCRIPTION: \"s_legs\"\n" + scalar("s_stride") + "}\n" +
             vector("s_aim", "s_arms.x + s_stride + reach")},
    };
    // The group case shows which names count as variables. arms and stride are renamed together
    // with their uses, but reach lies inside the named group, so the text of aim becomes s_arms.x
    // + s_stride + reach.
    for (const Case& c : cases) {
        ZaCharacterMap map;
        readSections(map, c.input);
        map.renameBodies(makeRules(c.source, c.target, c.renameVariables), names(c.sources), names(c.targets));
        // The expected sections go through a map of their own, so only content can differ here,
        // not indentation.
        EXPECT_EQ(normalized(c.expected), written(map)) << c.what;
    }

    // The default rule for "master" (never written) keeps its name too.
    ZaCharacterMap map;
    readSections(map, motion("hip", trans("hip")));
    // The text has no timecode section, so the one rule counted here is the default one. The
    // assertion protects the access to the first rule below.
    ASSERT_EQ(1, map.timecodeRules.count());
    map.renameBodies(makeRules({"", "s_", nullptr, nullptr}, {"", "t_", nullptr, nullptr}), names({}), names({}));
    EXPECT_STREQ("master", map.timecodeRules[0]->targetName.chars());
    // The pass target did change, which proves that the rename ran and that master was kept on
    // purpose.
    EXPECT_STREQ("t_hip", static_cast<ZaCMDMotionPass*>(map.pass(0))->bodySets[0]->targetName.chars());
}

TEST_F(ZaCMDRenameTest, RenameVariableEverywhere)
{
    // w2 and the channel form w.rx test the limits of a name: w * w2 + w.rx has to become v * w2 +
    // v.rx, with w2 untouched.
    const std::string input =
        scalar("w") + scalar("w2") + vector("aim", "w * w2 + w.rx") +
        motion("hip", posWithCurve("hip", "w") + explicitExpr("rot = hip.r * w") +
                          explicitPosWithCurve("pos = hip.pos", "w") +
                          "INTERACTIVE {\nTYPE: rx\nOFFSET {\nTYPE: EXPLICIT\nVALUE: 0\nEXPRESSION: w + 1\n"
                          "DRIVER_EXPRESSION: w\n}\n}\n") +
        ik("foot", posWithCurve("ankle", "w") + explicitExpr("ikPos(ankle.pos * w)")) +
        "DEFINE_VARIABLES {\n" + vector("lift", "w * 2") + "}\n";
    // Within the same offset EXPRESSION changes to v + 1 while DRIVER_EXPRESSION keeps w: renaming
    // a variable does not reach driver expressions. The variable inside DEFINE_VARIABLES does have
    // its text changed.
    const std::string expected =
        scalar("v") + scalar("w2") + vector("aim", "v * w2 + v.rx") +
        motion("hip", posWithCurve("hip", "v") + explicitExpr("rot = hip.r * v") +
                          explicitPosWithCurve("pos = hip.pos", "v") +
                          "INTERACTIVE {\nTYPE: rx\nOFFSET {\nTYPE: EXPLICIT\nVALUE: 0\nEXPRESSION: v + 1\n"
                          "DRIVER_EXPRESSION: w\n}\n}\n") +
        ik("foot", posWithCurve("ankle", "v") + explicitExpr("ikPos(ankle.pos * v)")) +
        "DEFINE_VARIABLES {\n" + vector("lift", "v * 2") + "}\n";
    ZaCharacterMap map;
    readSections(map, input);
    ZtStatusChain status;
    map.renameVariable("w", "v", status);
    EXPECT_FALSE(status.hasMessages());
    EXPECT_EQ(normalized(expected), written(map));
    // The explicit expression's curve variable is not written, but it is renamed.
    const ZaCMDMotionPass* pass = nullptr;
    // Stops at the first motion pass, which is the one built from the input above, without relying
    // on its index in the map.
    for (int i = 0; i < map.passCount() && !pass; ++i)
        if (map.pass(i)->isMotionPass())
            pass = static_cast<const ZaCMDMotionPass*>(map.pass(i));
    ASSERT_NE(nullptr, pass);
    // Index 2 follows the order in the input: the position with a curve is 0, the rotation text 1
    // and the explicit position 2.
    const ZaCMDMotionExpr* explicitPos = *pass->bodySets[0]->exprs[2];
    // Checked before the cast below, which is valid only for a position expression.
    ASSERT_TRUE(explicitPos->isExplicit && explicitPos->isPos());
    EXPECT_STREQ("v", static_cast<const ZaCMDPos*>(explicitPos)->curveVariable.chars());

    // A name that is taken: the message, and nothing changed.
    readSections(map, input);
    // The input was read again because w is already called v after the first part. aim is one of
    // its variables, so the new name is taken. The chain was empty until now, so its latest
    // message comes from this call.
    map.renameVariable("w", "aim", status);
    ASSERT_TRUE(status.hasMessages());
    EXPECT_TRUE(status.latest()->isError());
    EXPECT_STREQ("A variable named \"aim\" already exists.", status.latest()->message().chars());
    EXPECT_EQ(normalized(input), written(map));
    // The error belongs in the chain that was passed in and must not appear in the global status
    // as well.
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST_F(ZaCMDRenameTest, ReferencedVariableNamesInVisitingOrder)
{
    ZaCharacterMap map;
    // The motion text gives aim and gain, the text of aim gives gain again, and the two curves
    // give bend and then other. unused is defined but not referenced, so it is not in the result.
    readSections(map, scalar("gain") + scalar("bend") + scalar("unused") + vector("aim", "gain * hip.pos") +
                          motion("hip", explicitExpr("rot = aim * gain") + posWithCurve("hip", "bend")) +
                          ik("foot", posWithCurve("ankle", "other")));
    const std::string before = written(map);
    // Explicit motion texts, then variable expressions, then the curve variables pass by
    // pass; names the map does not define count as curve variables too.
    EXPECT_EQ((std::vector<std::string>{"aim", "gain", "gain", "bend", "other"}),
              toVector(map.referencedVariableNames()));
    // Asking for the names must leave the map exactly as it was.
    EXPECT_EQ(before, written(map));
}

TEST_F(ZaCMDRenameTest, RemoveUnusedVariables)
{
    struct Case
    {
        const char* what;
        std::string input;
        // A variable whose name ends in this stays even if nothing uses it, as c_keep does. Each
        // name ends in the empty string, so an empty suffix removes nothing.
        const char* keepSuffix;
        std::string expected;
    };
    // Names b but not a, so a can only be kept through the text of b.
    const std::string usesB = motion("hip", explicitExpr("rot = hip.r * b"));
    // In the second case b is unused and goes, and the only use of a goes with it, so a must go
    // too; a single count of uses would leave it behind. In the group case x goes and h is empty,
    // so g has nothing left and is dropped, while k stays for b.
    const std::vector<Case> cases = {
        {"a used through b, which is used", scalar("a") + vector("b", "a * 2") + scalar("c") + usesB, "_keep",
         scalar("a") + vector("b", "a * 2") + usesB},
        {"a used only by b, which is unused", scalar("a") + vector("b", "a * 2") + scalar("c_keep"), "_keep",
         scalar("c_keep")},
        {"curve variables count", scalar("bend") + scalar("c") + ik("foot", posWithCurve("ankle", "bend")), "_keep",
         scalar("bend") + ik("foot", posWithCurve("ankle", "bend"))},
        {"groups left empty are dropped",
         "VARIABLE_GROUP {\nDESCRIPTION: \"g\"\n" + scalar("x") + "VARIABLE_GROUP {\nDESCRIPTION: \"h\"\n}\n}\n" +
             "VARIABLE_GROUP {\nDESCRIPTION: \"k\"\n" + scalar("y") + scalar("b") + "}\n" + usesB,
         "_keep", "VARIABLE_GROUP {\nDESCRIPTION: \"k\"\n" + scalar("b") + "}\n" + usesB},
        // A named group is used by its name; it is kept whole.
        {"named group used by name",
         "VARIABLE_GROUP {\nDESCRIPTION: \"g\"\nNAME: arm\n" + scalar("reach") + "}\n" +
             motion("hip", explicitExpr("rot = arm.x")),
         "_keep",
         "VARIABLE_GROUP {\nDESCRIPTION: \"g\"\nNAME: arm\n" + scalar("reach") + "}\n" +
             motion("hip", explicitExpr("rot = arm.x"))},
        // Pass variables are found by their uses too.
        {"pass variables",
         "DEFINE_VARIABLES {\n" + scalar("lift") + scalar("drop") + scalar("drop_keep") + "}\n" +
             motion("hip", explicitExpr("rot = hip.r * lift")),
         "_keep",
         "DEFINE_VARIABLES {\n" + scalar("lift") + scalar("drop_keep") + "}\n" +
             motion("hip", explicitExpr("rot = hip.r * lift"))},
        {"empty keep suffix keeps all", scalar("a") + scalar("c"), "", scalar("a") + scalar("c")},
    };
    for (const Case& c : cases) {
        ZaCharacterMap map;
        readSections(map, c.input);
        map.removeUnusedVariables(c.keepSuffix);
        EXPECT_EQ(normalized(c.expected), written(map)) << c.what;
    }
}

TEST_F(ZaCMDRenameTest, StripCommonSuffix)
{
    // knee_r appears as a pass target, in a T: reference and as a stream target, while root and
    // spine lack the suffix and must come through unchanged.
    const std::string input = motion("hip_r", trans("hip_r") + explicitExpr("rot = hip_r.r + T:knee_r.r + spine.r")) +
                              motion("knee_r", trans("root")) + timecode(copySource("knee_r", "hip_r", "root"));
    ZaCharacterMap map;
    readSections(map, input);
    // "root" and the stray body do not count for the suffix.
    map.stripCommonSuffix(names({"hip_r", "knee_r", "root", "stray_element_body"}), names({"hip_r", "spine"}));
    // hip_r and knee_r share _r, which is removed on the source side too, so hip_r.r becomes
    // hip.r. The call takes the targets first and the names as they are before the change, whereas
    // renameBodies takes the sources first and the new names.
    EXPECT_EQ(normalized(motion("hip", trans("hip") + explicitExpr("rot = hip.r + T:knee.r + spine.r")) +
                         motion("knee", trans("root")) + timecode(copySource("knee", "hip", "root"))),
              written(map));

    // No common suffix, or only one name: nothing changes.
    for (const ZtList<ZtStr>& targets : {names({"hip_r", "knee_l"}), names({"hip_r", "root"}), names({})}) {
        // Each round starts from the unchanged input, so a wrong change in one round cannot affect
        // the next.
        readSections(map, input);
        // The source hip_r does end in _r, but the suffix is worked out from the targets. hip_r
        // and knee_l share none, and beside root, which does not count, hip_r is alone.
        map.stripCommonSuffix(targets, names({"hip_r"}));
        EXPECT_EQ(normalized(input), written(map));
    }
}

}  // namespace
