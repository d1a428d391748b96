/*
 * Reads character map text with variables, variable groups and DEFINE_VARIABLES passes, and checks
 * the resulting document, the messages and the text written back. Small builders assemble the
 * input, readText loads it into an emptied map, and bodyOf gives the written form for round trips.
 * Messages collect in one global status, so it is cleared before a read and drained afterwards;
 * they come newest first, which puts the outermost section ahead of the cause. The last fixture
 * adds a scratch directory for tests that save and load real files.
 */
#include "ZaCharacterMap.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDMotionExpr.h"
#include "ZaCMDVisitor.h"
#include "ZtStatus.h"

namespace {

namespace fs = std::filesystem;

// Loads the body, with the header put in front, into an emptied map and returns the messages of
// this read alone. The status is cleared after the map, so nothing reported earlier can appear in
// the result.
std::vector<std::string> readText(ZaCharacterMap& map, const std::string& body)
{
    map.clear();
    ZtGlobalStatus().clear();
    std::istringstream in(Header + body);
    map.readFromStream(in, true);
    return takeMessages();
}

std::string bodyOf(const ZaCharacterMap& map)
{
    std::ostringstream out;
    map.write(out, 0);
    return out.str();
}

// The value is inserted as raw text, which lets a caller pass any one-line VALUE.
std::string scalar(const char* name, const char* value = "1")
{
    return std::string("VARIABLE {\n  NAME: ") + name + "\n  TYPE: SCALAR\n  VALUE: " + value + "\n}\n";
}

std::string varPass(const std::string& inner)
{
    return "DEFINE_VARIABLES {\n" + inner + "}\n";
}

// The DESCRIPTION line is needed, since the reader refuses a group without one. The inner text is
// not indented further; the reader accepts it as it is.
std::string group(const std::string& inner)
{
    return "VARIABLE_GROUP {\n  DESCRIPTION: \"g\"\n" + inner + "}\n";
}

class ZaCMDVarPassIOTest : public ::testing::Test
{
protected:
    // The status is global and outlives a test, so it is emptied on both sides to keep messages
    // from passing between tests.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaCMDVarPassIOTest, MalformedVariablesStopReadingWithTheirMessages)
{
    struct Case
    {
        const char* what;
        std::string body;
        std::vector<std::string> messages;   // newest first
    };
    // A failure is reported by the innermost reader first, and the enclosing sections then add
    // their own message. In "bad scalar block" the KEY lacks a TIME: that message comes first,
    // then the one for KEY, then the one for VALUE, and the expected list shows them in reverse.
    // Type words are case-sensitive, so "scalar" is refused. An unknown type is reported at VALUE,
    // or at the end of the block when there is no VALUE.
    const std::vector<Case> cases = {
        {"VALUE before NAME", "VARIABLE {\n  TYPE: SCALAR\n  VALUE: 1\n  NAME: a\n}\n",
         {"E:NAME must be specified before VALUE."}},
        {"VALUE before TYPE", "VARIABLE {\n  NAME: a\n  VALUE: 1\n  TYPE: SCALAR\n}\n",
         {"E:TYPE must be specified before VALUE."}},
        {"unknown type at VALUE", "VARIABLE {\n  NAME: a\n  TYPE: scalar\n  VALUE: 1\n}\n",
         {"E:Unrecognized type \"scalar\" for variable \"a\"."}},
        {"unknown type at the end", "VARIABLE {\n  NAME: a\n  TYPE: MATRIX\n}\n",
         {"E:Unrecognized type \"MATRIX\" for variable \"a\"."}},
        {"no NAME", "VARIABLE {\n  TYPE: SCALAR\n}\n", {"E:No NAME specified for variable."}},
        {"no TYPE", "VARIABLE {\n  NAME: a\n}\n", {"E:No TYPE specified for variable."}},
        {"unknown key", "VARIABLE {\n  NAME: a\n  KIND: x\n}\n", {"E:Unknown keyword 'KIND' in VARIABLE section."}},
        {"bad scalar line", "VARIABLE {\n  NAME: a\n  TYPE: SCALAR\n  VALUE: one\n}\n",
         {"E:Unable to read value for VALUE.", "E:Unable to read float value."}},
        {"bad scalar block", "VARIABLE {\n  NAME: a\n  TYPE: SCALAR\n  VALUE {\n    KEY {\n      VALUE: 1\n    }\n  }\n}\n",
         {"E:Unable to read VALUE section.", "E:Unable to read KEY section.", "E:No TIME specified."}},
        {"bad vector type", "VARIABLE {\n  NAME: v\n  TYPE: VECTOR\n  VALUE {\n    TYPE: FIXED\n  }\n}\n",
         {"E:Unable to read VALUE section.", "E:Unexpected vector value type \"FIXED\"."}},
        {"quoted vector expression",
         "VARIABLE {\n  NAME: v\n  TYPE: VECTOR\n  VALUE {\n    EXPRESSION: \"a\\nb\"\n  }\n}\n",
         {"E:Unable to read VALUE section.", "E:Invalid value for EXPRESSION '\"a\nb\"'."}},
        {"bad Y channel", "VARIABLE {\n  NAME: v\n  TYPE: ROTATION\n  VALUE {\n    X: 1\n    Y: y\n  }\n}\n",
         {"E:Unable to read VALUE section.", "E:Unable to read Y channel for vector.",
          "E:Unable to read float value."}},
        {"unknown key in VALUE", "VARIABLE {\n  NAME: v\n  TYPE: VECTOR\n  VALUE {\n    W: 1\n  }\n}\n",
         {"E:Unable to read VALUE section.", "E:Unknown keyword 'W' in VALUE section."}},
        {"group without DESCRIPTION", "VARIABLE_GROUP {\n  NAME: g\n}\n",
         {"E:No DESCRIPTION specified for VARIABLE_GROUP."}},
        {"unquoted DESCRIPTION", "VARIABLE_GROUP {\n  DESCRIPTION: g\n}\n",
         {"E:Unable to read value for DESCRIPTION.", "E:'\"' expected."}},
        {"unknown key in group", "VARIABLE_GROUP {\n  DESCRIPTION: \"g\"\n  VALUE: 1\n}\n",
         {"E:Unknown keyword 'VALUE' in VARIABLE_GROUP."}},
        {"bad variable in a nested group", group(group("  VARIABLE {\n    NAME: a\n  }\n")),
         {"E:No TYPE specified for variable."}},
        {"pass with DISABLED", varPass("  DISABLED: NO\n"),
         {"E:Unable to read DEFINE_VARIABLES section.", "E:Unexpected key word \"DISABLED\"."}},
        {"pass with unquoted name", varPass("  PASS_NAME: vars\n"),
         {"E:Unable to read DEFINE_VARIABLES section.", "E:Unable to read value for PASS_NAME.", "E:'\"' expected."}},
        {"bad variable in a pass", varPass("  VARIABLE {\n    NAME: a\n  }\n"),
         {"E:Unable to read DEFINE_VARIABLES section.", "E:No TYPE specified for variable."}},
    };
    for (const Case& c : cases) {
        ZaCharacterMap map;
        // What came before stays; nothing after the failure is read.
        std::vector<std::string> got = readText(map, scalar("first") + c.body + scalar("last"));
        EXPECT_EQ("", newestMismatch(got, c.messages)) << c.what << describe(got);
        // The count is compared as well, so that an additional message fails the row.
        EXPECT_EQ(c.messages.size(), got.size()) << c.what << describe(got);
        EXPECT_TRUE(map.hasVariable("first")) << c.what;
        EXPECT_FALSE(map.hasVariable("last")) << c.what;
        // A pass that fails part way is not added to the document, although the variable read
        // before it stays.
        EXPECT_EQ(0, map.passCount()) << c.what;
        EXPECT_EQ(0, map.timecodeRules.count()) << c.what;   // the end steps did not run
    }
}

TEST_F(ZaCMDVarPassIOTest, RepeatedNames)
{
    struct Case
    {
        const char* what;
        std::string body;
        const char* refused;   // null: loads
    };
    // A variable read at top level clashes with a name from an earlier entry, whether that entry
    // was global or a pass. A variable in a pass clashes with global names but not with those of
    // other passes. Names repeated inside one group or one pass load, because they arrive in the
    // same entry. Nesting does not hide a clash, group names take no part, and case matters: a and
    // A are two names.
    const std::vector<Case> cases = {
        {"two top-level variables", scalar("a") + scalar("a"), "a"},
        {"top level after a top-level group", group(scalar("a")) + scalar("a"), "a"},
        {"two in one top-level group", group(scalar("a") + scalar("a")), nullptr},
        {"two in one pass", varPass(scalar("a") + scalar("a")), nullptr},
        {"one in each of two passes", varPass(scalar("a")) + varPass(scalar("a")), nullptr},
        {"pass after top level", scalar("a") + varPass(scalar("a")), "a"},
        {"pass group after top level", scalar("a") + varPass(group(scalar("a"))), "a"},
        {"top level after pass", varPass(scalar("a")) + scalar("a"), "a"},
        {"top-level group after a pass group", varPass(group(scalar("a"))) + group(scalar("a")), "a"},
        {"group names are no variables", group("  NAME: a\n") + scalar("a"), nullptr},
        {"names differ in case", scalar("a") + scalar("A") + varPass(scalar("B")) + scalar("b"), nullptr},
        {"nested group after top level", scalar("a") + group(group(scalar("a"))), "a"},
        {"the second of many", scalar("a") + scalar("b") + scalar("c") + varPass(scalar("d")) + scalar("d"), "d"},
    };
    for (const Case& c : cases) {
        ZaCharacterMap map;
        std::vector<std::string> got = readText(map, c.body);
        if (!c.refused) {
            EXPECT_TRUE(got.empty()) << c.what << describe(got);
            continue;
        }
        ASSERT_FALSE(got.empty()) << c.what;
        const std::string message = std::string("E:A variable named \"") + c.refused + "\" occurs more than once.";
        // A clash found inside a pass gets the section message on top, so two messages stand for
        // the pass form and one for the top-level form.
        const bool inPass = got.size() > 1;
        if (inPass)
            EXPECT_EQ("", newestMismatch(got, {"E:Unable to read DEFINE_VARIABLES section.", message}))
                << c.what << describe(got);
        else
            EXPECT_EQ("", newestMismatch(got, {message})) << c.what << describe(got);
    }
}

TEST_F(ZaCMDVarPassIOTest, RepeatedNamesAcrossReads)
{
    // A document read into again keeps its variables, and the second input is judged
    // against them.
    ZaCharacterMap map;
    // Unlike readText, this does not clear the map, so variables pile up from call to call. The
    // input has no header, and false is passed to match.
    auto readMore = [&map](const std::string& body) {
        ZtGlobalStatus().clear();
        std::istringstream in(body);
        map.read(in, false);
        return takeMessages();
    };
    ASSERT_TRUE(readMore(scalar("a") + varPass(scalar("p"))).empty());
    // Here p is known only from a pass of the first input, and a global p in the second input is
    // still refused.
    std::vector<std::string> got = readMore(scalar("p"));
    EXPECT_EQ("", newestMismatch(got, {"E:A variable named \"p\" occurs more than once."})) << describe(got);
    got = readMore(varPass(scalar("a")));
    EXPECT_EQ("", newestMismatch(got, {"E:Unable to read DEFINE_VARIABLES section.",
                                       "E:A variable named \"a\" occurs more than once."}))
        << describe(got);
    // A read starts from what the document holds when it begins.
    map.addGlobalScalar(ZtStr("added"), ZaCMDChannelValue());
    got = readMore(scalar("added"));
    EXPECT_EQ("", newestMismatch(got, {"E:A variable named \"added\" occurs more than once."})) << describe(got);
}

TEST_F(ZaCMDVarPassIOTest, PassesReadAndWriteBack)
{
    const std::string body = scalar("g") +
                             varPass("  PASS_NAME: \"pre \\\"a\\\" \\\\ b\"\n" + scalar("w") +
                                     "  VARIABLE_GROUP {\n    DESCRIPTION: \"\"\n  }\n") +
                             varPass("  PASS_NAME: \"Var Pass\"\n" + scalar("w", "2"));
    ZaCharacterMap map;
    std::vector<std::string> got = readText(map, body);
    ASSERT_TRUE(got.empty()) << describe(got);
    ASSERT_EQ(2, map.passCount());
    const ZaCMDVarPass* first = static_cast<const ZaCMDVarPass*>(map.pass(0));
    ASSERT_TRUE(first->isVarPass());
    EXPECT_STREQ("pre \"a\" \\ b", first->name.chars());
    // The two children are the scalar w and the empty nested group.
    EXPECT_EQ(2, first->group.childCount());
    EXPECT_FALSE(first->isEmpty());   // an empty nested group counts
    EXPECT_STREQ("Var Pass", map.pass(1)->name.chars());

    // The second pass is written without a PASS_NAME line although its input had one: "Var Pass"
    // is left out on writing.
    const std::string expected =
        "VARIABLE {\n  NAME: g\n  TYPE: SCALAR\n  VALUE: 1\n}\n"
        "DEFINE_VARIABLES {\n  PASS_NAME: \"pre \\\"a\\\" \\\\ b\"\n"
        "  VARIABLE {\n    NAME: w\n    TYPE: SCALAR\n    VALUE: 1\n  }\n"
        "  VARIABLE_GROUP {\n    DESCRIPTION: \"\"\n  }\n}\n"
        "DEFINE_VARIABLES {\n  VARIABLE {\n    NAME: w\n    TYPE: SCALAR\n    VALUE: 2\n  }\n}\n";
    EXPECT_EQ(expected, bodyOf(map));

    ZaCharacterMap again;
    got = readText(again, bodyOf(map));
    EXPECT_TRUE(got.empty()) << describe(got);
    EXPECT_TRUE(again == map);
    // The name is compared separately, so the test does not depend on whether comparing the maps
    // covers pass names.
    EXPECT_TRUE(again.pass(0)->name == map.pass(0)->name);
}

TEST_F(ZaCMDVarPassIOTest, NamesReadBackFromTheirWrittenForm)
{
    // Names are written as they are; line feeds continue the line and a final backslash
    // is kept apart from the line feed, so that the entry reader gives them back.
    ZaCharacterMap map;
    // In memory these hold real line feeds and single backslashes. The third has a backslash
    // directly before a line feed, where the two must not merge into something else when read
    // back.
    const char* names[] = {"two\nlines", "ends in \\", "a\\\nb", "x\n\ny"};
    for (const char* name : names)
        map.addGlobalScalar(name, ZaCMDChannelValue(1));
    ZaCMDVarGroup g("group\\");
    g.description = "d";
    map.addGlobalGroup(g);
    const std::string text = bodyOf(map);
    ZaCharacterMap back;
    std::vector<std::string> got = readText(back, text);
    ASSERT_TRUE(got.empty()) << text << describe(got);
    // Four scalars and the group. This is a fatal check because the loop below indexes up to child
    // 4.
    ASSERT_EQ(5, back.globalVars.childCount()) << text;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(back.globalVars.children[i]->name == map.globalVars.children[i]->name) << text << i;
    // Writing the document that was read back must give the same text, so the written form is
    // stable.
    EXPECT_EQ(text, bodyOf(back));
}

TEST_F(ZaCMDVarPassIOTest, GroupNestingIsBounded)
{
    // Wraps from the inside out: nested(2) is a group in a group around the scalar "deep".
    auto nested = [](int levels) {
        std::string text = scalar("deep");
        for (int i = 0; i < levels; ++i)
            text = group(text);
        return text;
    };
    ZaCharacterMap map;
    std::vector<std::string> got = readText(map, nested(100));
    EXPECT_TRUE(got.empty()) << describe(got);
    EXPECT_TRUE(map.hasVariable("deep"));
    // One level more than the limit of 100. readText empties the map first, so "deep" cannot be
    // left over from the load before.
    got = readText(map, nested(101));
    EXPECT_EQ("", newestMismatch(got, {"E:VARIABLE_GROUP is nested too deeply (more than 100 levels)."}))
        << describe(got);
    EXPECT_FALSE(map.hasVariable("deep"));
}

TEST_F(ZaCMDVarPassIOTest, VariableAfterIncludeIsRefusedAfterItIsAdded)
{
    ZaCharacterMap map;
    std::istringstream in("INCLUDE {\n  FILE_NAME: sub.cm\n}\n" + scalar("a"));
    map.read(in, false);
    std::vector<std::string> got = takeMessages();
    EXPECT_EQ("", newestMismatch(got, {"E:VARIABLE cannot be specified after INCLUDE."})) << describe(got);
    // The message is an error, yet the variable stays in the document, because the order is
    // checked after adding it.
    EXPECT_TRUE(map.hasVariable("a"));
}

// One recorder for three kinds of walk, so their orders can be compared as strings. The channel
// form records values and the other forms record names.
struct Names : ZaCMDConstVarVisitor, VarVisitor, ZaCMDConstChannelVisitor
{
    void visit(const ZaCMDVarBase& v) override { order += std::string(v.name.chars()) + " "; }
    void onScalar(ZaCMDScalarVar& v) override { order += std::string(v.name.chars()) + " "; }
    void onVector(ZaCMDVectorVar& v) override { order += std::string(v.name.chars()) + " "; }
    void onRotation(ZaCMDRotVar& v) override { order += std::string(v.name.chars()) + " "; }
    void visit(const ZaCMDChannelValue& c) override { order += std::to_string(static_cast<int>(c.value)) + " "; }
    std::string order;
};

TEST_F(ZaCMDVarPassIOTest, DocumentWalksAndCollections)
{
    ZaCharacterMap map;
    // Global entries and passes alternate in the input, with the values 1 to 4 in reading order,
    // so an output order reveals which part a walk visits first.
    std::vector<std::string> got =
        readText(map, scalar("g1", "1") + varPass(scalar("p1", "2")) + group("  NAME: named\n" + scalar("g2", "3")) +
                          varPass(group(scalar("p2", "4"))));
    ASSERT_TRUE(got.empty()) << describe(got);

    Names vars;
    // Names is several visitors at once, and the cast picks the base this walk is to use.
    map.visitVars(static_cast<ZaCMDConstVarVisitor&>(vars));
    EXPECT_EQ("g1 g2 p1 p2 ", vars.order);
    Names kinds;
    map.visitVarKinds(kinds);
    EXPECT_EQ("p1 p2 g1 g2 ", kinds.order);   // passes first, then the global variables
    Names channels;
    map.visitChannels(static_cast<ZaCMDConstChannelVisitor&>(channels));
    // Channels follow the order of visitVarKinds, not that of visitVars: the passes give 2 and 4,
    // then the global variables give 1 and 3.
    EXPECT_EQ("2 4 1 3 ", channels.order);

    ZtDArray<ZaCMDVarBase*> collected;
    collected.append(nullptr);   // emptied first
    map.collectVariables(collected);
    ASSERT_EQ(3, collected.count());   // g2 sits in a named group
    EXPECT_STREQ("g1", collected[0]->name.chars());
    EXPECT_STREQ("p1", collected[1]->name.chars());
    EXPECT_STREQ("p2", collected[2]->name.chars());

    ZaCMDChannelValue v(5);
    map.addGlobalScalar("added", v);
    // The one explicit variable in the document; the scalars, including "added", must not be
    // collected.
    map.addGlobalVector("vec", "e", ZaCMDVectorVar::Explicit, v, v, v);
    ZtList<ZaCMDVarBase*> explicitVars;
    map.collectExplicitVars(explicitVars);
    ASSERT_EQ(1, explicitVars.count());
    EXPECT_STREQ("vec", (*explicitVars[0])->name.chars());
}

class ZaCMDVarPassSaveTest : public ZaCMDVarPassIOTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the status has to be cleared by calling it
        // here.
        ZaCMDVarPassIOTest::SetUp();
        // Without a directory, the output path would start at the file system root. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_FALSE(dir.empty());
    }
    ScratchDir scratch{"cmvars"};
    // Declared after scratch because members are initialised in declaration order and this one
    // reads from it.
    std::string dir = scratch.path();
};

TEST_F(ZaCMDVarPassSaveTest, TextsWithoutAWrittenFormAreRefusedAtSave)
{
    struct Case
    {
        const char* what;
        void (*build)(ZaCharacterMap&);
        const char* message;
    };
    const std::vector<Case> cases = {
        {"explicit text with a backslash before n",
         [](ZaCharacterMap& m) {
             ZaCMDMotionPass* p = new ZaCMDMotionPass;
             ZaCMDBodyExprs* body = p->addBodySet();
             body->targetName = "lhip";
             ZaCMDMotionExpr* e = body->addTrans();
             e->isExplicit = true;
             // The text ends in two characters, a backslash and an n, and not in a line feed. Line
             // feeds are written as just that pair, so a reader could not tell the two apart.
             e->explicitText = "trans = a\\n";
             m.addPass(p);
         },
         "E:Unable to write the explicit expression \"trans = a\\n\" of body \"lhip\" in pass \"Motion Pass\": a "
         "backslash before an n would be read as a line feed."},
    };
    for (const Case& c : cases) {
        ZaCharacterMap map;
        c.build(map);
        const std::string out = dir + "/out.cm";
        map.save(out.c_str());
        std::vector<std::string> got = takeMessages();
        // Two messages are expected: the failed save is the newer one, and the text that caused it
        // lies beneath.
        EXPECT_EQ("", newestMismatch(got, {"E:Unable to save file \"" + out + "\".", c.message}))
            << c.what << describe(got);
        // A refused save must not leave a partly written file behind.
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }

    // Quotes, backslashes and line feeds have written forms.
    ZaCharacterMap map;
    ZaCMDVarPass* p = new ZaCMDVarPass;
    // This name also has a backslash before an n, but pass names are quoted and their backslashes
    // doubled, so it can be saved where the explicit expression could not.
    p->name = "a \"b\" \\n\nnext\\\n";
    ZaCMDVarGroup g;
    // The brace and the '#' at the start of a line would end a block or begin a comment if the
    // reader took them outside the quotes. The last backslash tests the closing quote.
    g.description = "}\n# not a comment\\";
    ZaCMDVarGroup outer;
    outer.description = "";
    p->group.addGroup(outer)->addGroup(g);
    map.addPass(p);
    map.addGlobalGroup(g);
    ZaCMDMotionPass* motion = new ZaCMDMotionPass;
    ZaCMDBodyExprs* body = motion->addBodySet();
    body->targetName = "lhip";
    ZaCMDMotionExpr* e = body->addTrans();
    e->isExplicit = true;
    // Holds a line feed and two backslashes in a row. Neither backslash stands before an n, so
    // this text passes the check that refused the one above.
    e->explicitText = "let q = \"x\\\\\";\ntrans = q";
    map.addPass(motion);
    const std::string out = dir + "/ok.cm";
    map.save(out.c_str());
    std::vector<std::string> got = takeMessages();
    EXPECT_TRUE(got.empty()) << describe(got);
    ZaCharacterMap back;
    back.load(out.c_str(), true);
    got = takeMessages();
    EXPECT_TRUE(got.empty()) << describe(got);
    ASSERT_EQ(2, back.passCount());
    // p was handed to the map with addPass and is still read here, so the map must stay alive and
    // keep the pass until the comparisons are done.
    EXPECT_TRUE(back.pass(0)->name == p->name) << back.pass(0)->name.chars();
    EXPECT_TRUE(back.globalVars == map.globalVars);
    EXPECT_TRUE(static_cast<const ZaCMDVarPass*>(back.pass(0))->group == p->group);
}

}  // namespace
