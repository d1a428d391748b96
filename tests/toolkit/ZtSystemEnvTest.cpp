/*
 * Checks how the toolkit finds its directories, expands and collapses variables in paths, searches
 * for commands and sets the locale. Rules that can run over a supplied environment are tested with
 * a map and a local directory state, so these tests leave the process alone. Functions that work
 * on the real environment or the process-wide state run in forked children, which report back
 * through their exit code. Values captured at program start need a new start: the test binary
 * executes itself with a prepared environment and a filter for one test.
 */
#include "ZtSystemEnv.h"

#include "ZtFile.h"
#include "ZtStatus.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "TestSupport.h"

extern char** environ;

namespace {

// A null string is shown as "<null>", which keeps it apart from an empty one; an unset variable
// gives the first, a variable set to nothing the second.
std::string str(const ZtStr& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.chars());
}

// An environment held in a map.
class MapEnv final : public ZtAbstractEnv
{
public:
    MapEnv() = default;
    MapEnv(std::initializer_list<std::pair<const std::string, std::string>> values) : values(values) {}

    // A found value is returned as a strdup copy, which the receiver has to free. A variable with
    // an empty value gives an empty string, and null is kept for a missing one.
    char* lookup(const char* name) const override
    {
        auto it = values.find(name);
        return it == values.end() ? nullptr : ::strdup(it->second.c_str());
    }
    int set(const char* name, const char* value) override
    {
        values[name] = value;
        return 0;
    }
    int unset(const char* name) override
    {
        values.erase(name);
        return 0;
    }
    // Reads the map directly for the tests' own checks, with "<unset>" for a missing name so that
    // it differs from an empty value.
    std::string get(const std::string& name) const
    {
        auto it = values.find(name);
        return it == values.end() ? "<unset>" : it->second;
    }

    std::map<std::string, std::string> values;
};

// A directory context over its own state and a map environment.
struct TestContext
{
    explicit TestContext(MapEnv e, bool sibling = false) : env(std::move(e)), siblingMode(sibling) {}

    // The context gets pointers to this object's members, so it must not outlive the object. In
    // return a test can prepare the state before a call and look at what the call stored, and
    // several contexts made here share one state.
    ZtDirContext context()
    {
        return ZtDirContext{&primary, &secondary, &derived, &base, &plugin, &env, &siblingMode, &defaultBase};
    }

    ZtStr primary, secondary, derived, base, plugin, defaultBase;
    MapEnv env;
    bool siblingMode;
};

// Failures recorded by gtest in a forked child do not reach the parent, so checks there return a
// bool, and the mismatch is written to stderr, where the death test's failure message can show it.
bool same(const std::string& what, const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return true;
    std::cerr << what << ": got '" << actual << "', expected '" << expected << "'\n";
    return false;
}

// Runs check in a forked child, so that it may change the process environment and the
// process-wide directory state; it passes when check answers true.
void expectInChild(const std::function<bool()>& check)
{
    // The child leaves with 0 when the check holds and 1 otherwise. The empty pattern matches
    // whatever the child wrote to stderr, so only the exit code decides.
    EXPECT_EXIT(std::exit(check() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// Removes what the tester's shell may have set, which would otherwise change the expected
// directories. It is called inside children, so the parent keeps its variables.
void clearDirectoryVariables()
{
    for (const char* name : {"ORVAN_DIR", "ZEL_DIR", "VX_DIR", "ORVAN_DATA_DIR", "ZEL_DATA_DIR", "VX_DATA_DIR",
                             "ORVAN_PLUGINS", "O_CONFIG_DIR", "O_VOLUME_DIR"})
        ::unsetenv(name);
}

}  // namespace

TEST(ZtDirContextTest, BaseDirectoryOrder)
{
    struct Case {
        const char* name;
        MapEnv env;
        bool sibling;
        const char* expected;
    };
    // The order is ORVAN_DIR, then VX_DIR in sibling mode alone, then ZEL_DIR, then
    // Documents/orvan under HOME. A slash is added only where one is lacking: "/o" becomes "/o/"
    // and "/z/" stays. An empty ORVAN_DIR still wins and gives "/".
    const std::vector<Case> cases = {
        {"home default", {{"HOME", "/home/u"}}, false, "/home/u/Documents/orvan/"},
        {"home with slash", {{"HOME", "/home/u/"}}, false, "/home/u/Documents/orvan/"},
        {"no home", {}, false, "/Documents/orvan/"},
        {"empty ORVAN_DIR counts as set", {{"ORVAN_DIR", ""}, {"ZEL_DIR", "/z"}}, false, "/"},
        {"ORVAN_DIR before ZEL_DIR", {{"ORVAN_DIR", "/o"}, {"ZEL_DIR", "/z"}}, false, "/o/"},
        {"ZEL_DIR", {{"ZEL_DIR", "/z/"}, {"HOME", "/h"}}, false, "/z/"},
        {"VX_DIR ignored outside sibling mode", {{"VX_DIR", "/v"}, {"ZEL_DIR", "/z"}}, false, "/z/"},
        {"VX_DIR before ZEL_DIR in sibling mode", {{"VX_DIR", "/v"}, {"ZEL_DIR", "/z"}}, true, "/v/"},
        {"ORVAN_DIR before VX_DIR", {{"ORVAN_DIR", "/o"}, {"VX_DIR", "/v"}}, true, "/o/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext t(c.env, c.sibling);
        ZtDirContext context = t.context();
        EXPECT_EQ(str(context.baseDirectory()), c.expected);
        // Cached: later changes of the environment do not move it.
        t.env.set("ORVAN_DIR", "/elsewhere");
        EXPECT_EQ(str(context.baseDirectory()), c.expected);
    }
}

TEST(ZtDirContextTest, DataDirectory)
{
    // Derived from the base directory and exported into three variables.
    TestContext derived(MapEnv{{"HOME", "/home/u"}});
    ZtDirContext context = derived.context();
    // The returned directory ends in a slash, the exported values do not. The export happens as
    // part of this call, so the variables can be checked only after it.
    EXPECT_EQ(str(context.dataDirectory()), "/home/u/Documents/orvan/workspace/default/");
    for (const char* name : {"ORVAN_DATA_DIR", "ZEL_DATA_DIR", "VX_DATA_DIR"})
        EXPECT_EQ(derived.env.get(name), "/home/u/Documents/orvan/workspace/default") << name;

    // A reset derives again from the cached value and exports it again.
    derived.env.values.clear();
    // Assigning a null string through activeData is the reset. HOME has gone with the cleared map,
    // so /home/u can now come only from the base directory kept earlier.
    context.activeData() = ZtStr();
    EXPECT_EQ(str(context.dataDirectory()), "/home/u/Documents/orvan/workspace/default/");
    EXPECT_EQ(derived.env.get("ZEL_DATA_DIR"), "/home/u/Documents/orvan/workspace/default");

    struct Case {
        const char* name;
        const char* primary;
        const char* secondary;
        const char* expected;
    };
    // Null means not set and lets the next source answer; an empty string counts as set and
    // becomes "/".
    const std::vector<Case> cases = {
        {"primary", "/p", nullptr, "/p/"},
        {"secondary", nullptr, "/s/", "/s/"},
        {"primary before secondary", "/p/", "/s", "/p/"},
        {"empty primary counts", "", "/s", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ORVAN_DIR is given so that a derived directory would be possible. The derived string
        // staying null shows that a primary or secondary value ends the search before anything is
        // derived.
        TestContext t(MapEnv{{"ORVAN_DIR", "/o"}});
        t.primary = c.primary;
        t.secondary = c.secondary;
        ZtDirContext ctx = t.context();
        EXPECT_EQ(str(ctx.dataDirectory()), c.expected);
        EXPECT_EQ(t.env.get("ORVAN_DATA_DIR"), "<unset>");   // nothing exported
        EXPECT_TRUE(t.derived.isNull());
    }
}

TEST(ZtDirContextTest, PluginHomeAndVariableDirectories)
{
    TestContext fromStart(MapEnv{{"ORVAN_PLUGINS", "/later"}});
    fromStart.plugin = "/start/plugins";   // the value captured at start-up stays as it is
    EXPECT_EQ(str(fromStart.context().pluginDirectory()), "/start/plugins");

    // A value read from ORVAN_PLUGINS at the time of the call gets its closing slash, unlike the
    // one already held in the state above.
    TestContext later(MapEnv{{"ORVAN_PLUGINS", "/later"}});
    EXPECT_EQ(str(later.context().pluginDirectory()), "/later/");

    // With neither a held value nor the variable, the directory is lib/plugins under the base
    // directory.
    TestContext fallback(MapEnv{{"ORVAN_DIR", "/o"}});
    EXPECT_EQ(str(fallback.context().pluginDirectory()), "/o/lib/plugins/");

    struct HomeCase {
        MapEnv env;
        const char* expected;
    };
    // An empty HOME and a missing one both come out as the root directory.
    for (const HomeCase& c : std::vector<HomeCase>{{{{"HOME", "/h"}}, "/h/"}, {{{"HOME", ""}}, "/"}, {{}, "/"}}) {
        TestContext t(c.env);
        EXPECT_EQ(str(t.context().homeDirectory()), c.expected);
    }

    // A set variable gives the directory itself; otherwise the second argument is appended to the
    // data directory, so "/d" and "volume" give "/d/volume/".
    TestContext vars(MapEnv{{"O_CONFIG_DIR", "/cfg"}});
    vars.primary = "/d";
    ZtDirContext context = vars.context();
    EXPECT_EQ(str(context.directoryFromVariable("O_CONFIG_DIR", "default")), "/cfg/");
    EXPECT_EQ(str(context.directoryFromVariable("O_VOLUME_DIR", "volume")), "/d/volume/");
    vars.env.set("O_CONFIG_DIR", "/other/");   // not cached
    EXPECT_EQ(str(context.directoryFromVariable("O_CONFIG_DIR", "default")), "/other/");
}

// The two directory variables are answered from the context without a closing slash, so that
// "$ORVAN_DIR/lib" expands with a single one. Other names go to the map. Both set and unset return
// 0 yet leave the map as it was: TAKE is still t1 afterwards.
TEST(ZtDirContextTest, VirtualEnvAnswersTheContextsDirectories)
{
    TestContext t(MapEnv{{"HOME", "/h"}, {"TAKE", "t1"}});
    ZtDirContext context = t.context();
    VirtualEnv virtualEnv(&context);
    EXPECT_EQ(str(ZtEnvLookup("ORVAN_DIR", virtualEnv)), "/h/Documents/orvan");
    EXPECT_EQ(str(ZtEnvLookup("ORVAN_DATA_DIR", virtualEnv)), "/h/Documents/orvan/workspace/default");
    EXPECT_EQ(str(ZtEnvLookup("TAKE", virtualEnv)), "t1");
    EXPECT_EQ(str(ZtEnvLookup("MISSING", virtualEnv)), "<null>");
    EXPECT_EQ(str(ZtExpandPathVars("$ORVAN_DIR/lib/$TAKE", virtualEnv)), "/h/Documents/orvan/lib/t1");
    EXPECT_EQ(virtualEnv.set("TAKE", "t2"), 0);
    EXPECT_EQ(virtualEnv.unset("TAKE"), 0);
    EXPECT_EQ(t.env.get("TAKE"), "t1");
}

TEST(ZtExpandVarsTest, References)
{
    struct Case {
        const char* name;
        MapEnv env;
        const char* text;
        const char* kept;       // trailing '/' of values kept
        const char* stripped;   // removed
    };
    // With HOME as "/home/u//", "$HOME/x" keeps both slashes of the value beside the text's own in
    // the first result and none of them in the second. A reference back to a variable still being
    // expanded stays as text: $A becomes $B/a, then $C/b/a, then $A/c/b/a, and stops there. Using
    // a variable twice side by side is no cycle.
    const std::vector<Case> cases = {
        {"undefined stays", {}, "$UNDEFINED_VAR/x", "$UNDEFINED_VAR/x", "$UNDEFINED_VAR/x"},
        {"trailing slashes", {{"HOME", "/home/u//"}}, "$HOME/x", "/home/u///x", "/home/u/x"},
        {"name ends at blank, tab, form feed, line feed",
         {{"A", "1"}},
         "$A $A\t$A\f$A\n$A",
         "1 1\t1\f1\n1",
         "1 1\t1\f1\n1"},
        {"value referring to another variable", {{"A", "$B/a"}, {"B", "/b"}}, "$A/x", "/b/a/x", "/b/a/x"},
        {"same variable twice is no cycle", {{"A", "x"}}, "$A/$A", "x/x", "x/x"},
        {"empty value", {{"A", ""}}, "$A/y", "/y", "/y"},
        {"lone dollar", {}, "cost$", "cost$", "cost$"},
        {"undefined name swallowing a later reference", {{"B", "2"}}, "$A$B", "$A2", "$A2"},
        {"self reference", {{"A", "$A/x"}}, "$A", "$A/x", "$A/x"},
        {"mutual references", {{"A", "$B"}, {"B", "$A"}}, "[$A]", "[$A]", "[$A]"},
        {"cycle of three", {{"A", "$B/a"}, {"B", "$C/b"}, {"C", "$A/c"}}, "$A", "$A/c/b/a", "$A/c/b/a"},
        {"cycle beside a plain reference", {{"A", "$A"}, {"B", "b"}}, "$A/$B", "$A/b", "$A/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str(ZtExpandVars(c.text, c.env)), c.kept);
        EXPECT_EQ(str(ZtExpandPathVars(c.text, c.env)), c.stripped);
    }
    // A null text stays null instead of becoming an empty string.
    EXPECT_TRUE(ZtExpandVars(ZtStr(), MapEnv()).isNull());
}

// Expansion stops at the system's path limit: by length, and by the number of references
// replaced (values that expand to nothing ten times over).
TEST(ZtExpandVarsTest, LongerThanThePathLimitFails)
{
    MapEnv bomb;
    MapEnv empties;
    // In the first map V0 to V9 each name the next variable ten times, which would make 10^10
    // copies of "leaf". In the second V9 is empty, so V0 to V8 lead to 10^9 references while the
    // text hardly grows; there the length alone would not end the work.
    for (int i = 0; i < 10; ++i) {
        const std::string next = "$V" + std::to_string(i + 1);
        std::string value;
        for (int k = 0; k < 10; ++k)
            value += next + (k < 9 ? "/" : "");
        bomb.values["V" + std::to_string(i)] = value;
        empties.values["V" + std::to_string(i)] = i < 9 ? value : "";
    }
    bomb.values["V10"] = "leaf";
    empties.values["V9"] = "";
    empties.values["V10"] = "";
    // With "/x" appended the first value gives PATH_MAX - 2 + 2 = PATH_MAX characters, which is
    // still accepted; the second gives PATH_MAX + 2.
    MapEnv exact{{"A", std::string(PATH_MAX - 2, 'a')}};
    MapEnv over{{"A", std::string(PATH_MAX, 'a')}};

    struct Case {
        const char* name;
        const MapEnv* env;
        bool fails;
    };
    const Case cases[] = {
        {"ten variables each referring to the next ten times", &bomb, true},
        {"a billion references to empty values", &empties, true},
        {"a result at the limit", &exact, false},
        {"a result over the limit", &over, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The status chain is process-wide, so it is emptied for each case; a null latest message
        // then means that this expansion reported nothing.
        ZtGlobalStatus().clear();
        const char* text = c.env == &exact || c.env == &over ? "$A/x" : "$V0/x";
        const ZtStr got = ZtExpandPathVars(text, *c.env);
        const ZtStatus* newest = ZtGlobalStatus().latest();
        if (!c.fails) {
            EXPECT_EQ(nullptr, newest);
            EXPECT_EQ(static_cast<int64_t>(PATH_MAX), static_cast<int64_t>(got.length()));
            continue;
        }
        // On failure the caller gets the text back unexpanded, not a partial result, and the error
        // quotes that text.
        EXPECT_EQ(text, str(got));
        ASSERT_NE(nullptr, newest);
        EXPECT_TRUE(newest->isError());
        EXPECT_EQ(std::string("Path too long after expanding variables: \"") + text + "\".",
                  str(newest->message()));
    }
    ZtGlobalStatus().clear();
}

TEST(ZtCollapseEnvVarTest, PathBoundary)
{
    struct Case {
        const char* value;   // null: unset
        const char* path;
        const char* expected;
        bool changed;
    };
    // A value matches only up to the end of a path component: "/data/di" is a prefix of
    // "/data/dir/file", but an r follows, so the path stays. Slashes at the end of the value or
    // after the match do not matter, and "/data/dir//sub/file" becomes "$DATA/sub/file".
    const std::vector<Case> cases = {
        {"/data/dir/", "/data/dir/file", "$DATA/file", true},
        {"/data/dir", "/data/dir//sub/file", "$DATA/sub/file", true},
        {"/data/dir/", "/data/dir", "$DATA", true},
        {"/data/dir", "/data/dir/", "$DATA", true},
        {"/data/di", "/data/dir/file", "/data/dir/file", false},
        {"/data/dir", "/data", "/data", false},
        {"/data/dir", "/other/dir/file", "/other/dir/file", false},
        {nullptr, "/data/dir/file", "/data/dir/file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with " + (c.value ? c.value : "(unset)"));
        MapEnv env;
        if (c.value)
            env.set("DATA", c.value);
        // Starts as the opposite of the expected answer, so the check fails unless the call writes
        // the flag in both outcomes.
        bool changed = !c.changed;
        EXPECT_EQ(str(ZtCollapseEnvVar(c.path, "DATA", env, &changed)), c.expected);
        EXPECT_EQ(changed, c.changed);
        // The flag is optional; a null pointer gives the same path.
        EXPECT_EQ(str(ZtCollapseEnvVar(c.path, "DATA", env, nullptr)), c.expected);
    }
}

TEST(ZtSiblingAppDirectoryTest, SettledAndExported)
{
    struct Case {
        MapEnv env;
        const char* expected;
    };
    // ORVAN_POSECAP_DIR goes before ZEL_POSECAP_DIR, and a fixed directory serves when neither is
    // set. The chosen value loses its closing slash and is written to both variables, so the two
    // agree afterwards.
    const std::vector<Case> cases = {
        {{}, "/var/tmp/posecap"},
        {{{"ORVAN_POSECAP_DIR", "/o/"}, {"ZEL_POSECAP_DIR", "/z"}}, "/o"},
        {{{"ZEL_POSECAP_DIR", "/z"}}, "/z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        MapEnv env = c.env;
        ZtSetUpSiblingAppDirectory(env);
        EXPECT_EQ(env.get("ORVAN_POSECAP_DIR"), c.expected);
        EXPECT_EQ(env.get("ZEL_POSECAP_DIR"), c.expected);
    }
    MapEnv env;
    ZtSetEnvDirectory("SOME_DIR", "/a/b/", env);
    EXPECT_EQ(env.get("SOME_DIR"), "/a/b");
}

// A variable set to nothing satisfies the requiring lookup; only a missing one ends the process,
// with exit code 1 and a message, which is why that call runs as a death test. The copy belongs to
// the caller and is released with free.
TEST(ZtEnvLookupTest, LookupAndRequire)
{
    MapEnv env{{"SET", "v"}, {"EMPTY", ""}};
    EXPECT_EQ(str(ZtEnvLookup("SET", env)), "v");
    EXPECT_EQ(str(ZtEnvLookup("EMPTY", env)), "");
    EXPECT_EQ(str(ZtEnvLookup("UNSET", env)), "<null>");
    EXPECT_EQ(str(ZtEnvRequire("EMPTY", env)), "");
    char* copy = ZtEnvRequireCopy("SET", env);
    EXPECT_STREQ(copy, "v");
    std::free(copy);
    EXPECT_EXIT(ZtEnvRequire("UNSET", env), testing::ExitedWithCode(1),
                "Environment variable 'UNSET' not defined\\.");
}

TEST(ZtTclLibraryTest, BesideTheProgram)
{
    // The program's name and its bin directory are dropped and lib/tcl/ is put in their place. A
    // null path gives a null result and a line on stderr, so the capture has to start before the
    // call.
    EXPECT_EQ(str(ZtTclLibraryFromExecutable("/opt/app/bin/tool")), "/opt/app/lib/tcl/");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ZtTclLibraryFromExecutable(ZtStr()).isNull());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not get path of executable\n");
}

// The process environment and the process-wide state are changed only in children.

TEST(ZtProcessEnvTest, GetSetAndUnset)
{
    expectInChild([] {
        // The checks are joined with &=, which evaluates its right side even when ok is already
        // false. Later steps therefore still run after a mismatch, and further mismatches are
        // reported too.
        bool ok = ZtSetEnv("RIGSMITH_TEST_VAR", "") == 0;
        ok &= ZtEnvIsSet("RIGSMITH_TEST_VAR") && same("empty", str(ZtGetEnv("RIGSMITH_TEST_VAR")), "");
        ok &= ZtSetEnv("RIGSMITH_TEST_VAR", "x") == 0 && same("set", str(ZtRequireEnv("RIGSMITH_TEST_VAR")), "x");
        char* copy = ZtGetEnvCopy("RIGSMITH_TEST_VAR");
        ok &= copy && std::strcmp(copy, "x") == 0;
        std::free(copy);
        ok &= ZtUnsetEnv("RIGSMITH_TEST_VAR") == 0 && !ZtEnvIsSet("RIGSMITH_TEST_VAR");
        ok &= ZtGetEnv("RIGSMITH_TEST_VAR").isNull() && ZtGetEnvCopy("RIGSMITH_TEST_VAR") == nullptr;
        ::setenv("HOME", "/home/u", 1);
        ok &= same("expand", str(ZtExpandPathVars("$HOME/x")), "/home/u/x");
        ok &= same("collapse", str(ZtCollapseEnvVar("/home/u/file", "HOME", nullptr)), "$HOME/file");
        return ok;
    });
}

TEST(ZtProcessEnvTest, VariableNames)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> set;
        const char* baseName;
        const char* dataName;
    };
    // The base name is ZEL_DIR whenever that is set, even to nothing or beside ORVAN_DIR. The data
    // name goes the other way: ZEL_DATA_DIR is named only while ORVAN_DATA_DIR is unset.
    const std::vector<Case> cases = {
        {{}, "ORVAN_DIR", "ORVAN_DATA_DIR"},
        {{{"ORVAN_DIR", "/o"}, {"ZEL_DIR", "/z"}}, "ZEL_DIR", "ORVAN_DATA_DIR"},
        {{{"ZEL_DIR", ""}}, "ZEL_DIR", "ORVAN_DATA_DIR"},
        {{{"ZEL_DATA_DIR", "/zd"}}, "ORVAN_DIR", "ZEL_DATA_DIR"},
        {{{"ZEL_DATA_DIR", "/zd"}, {"ORVAN_DATA_DIR", "/od"}}, "ORVAN_DIR", "ORVAN_DATA_DIR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseName + std::string(" ") + c.dataName);
        expectInChild([&c] {
            clearDirectoryVariables();
            for (const auto& [name, value] : c.set)
                ::setenv(name, value, 1);
            bool ok = same("base name", str(ZtBaseDirVariableName()), c.baseName);
            ok &= same("data name", str(ZtDataDirVariableName()), c.dataName);
            ok &= same("material", str(ZtMaterialLibraryVariableName()), "WF_MTL_LIB");
            // Comparing getenv's pointers makes a variable with an empty value count as set here
            // as well.
            ok &= ZtAnyBaseVariableSet() == (::getenv("ORVAN_DIR") || ::getenv("ZEL_DIR"));
            return ok;
        });
    }

    expectInChild([] {
        clearDirectoryVariables();
        ::setenv("VX_DIR", "/v", 1);
        // Outside sibling mode VX_DIR is ignored even though it is set; the same variable counts
        // once the mode is on.
        bool ok = !ZtIsSiblingMode() && !ZtAnyBaseVariableSet();
        ok &= same("product", str(ZtSiblingProductName()), "Undefined");
        ZtEnableSiblingMode();
        ok &= ZtIsSiblingMode() && ZtAnyBaseVariableSet();
        ok &= same("product", str(ZtSiblingProductName()), "Vexano");
        ok &= same("base name", str(ZtBaseDirVariableName()), "VX_DIR");
        ok &= same("data name", str(ZtDataDirVariableName()), "VX_DATA_DIR");
        ok &= same("material", str(ZtMaterialLibraryVariableName()), "VX_MTL_LIB");
        ok &= same("base", str(ZtBaseDirectory()), "/v/");
        // Naming another product changes the name alone and leaves sibling mode on.
        ZtSetSiblingProductName("Other");
        ok &= same("product", str(ZtSiblingProductName()), "Other") && ZtIsSiblingMode();
        return ok;
    });

    // These names are fixed and reading them changes no state, so they are checked in the parent.
    EXPECT_EQ(str(ZtPrimaryDirVariableName()), "ORVAN_DIR");
    EXPECT_EQ(str(ZtSecondaryDirVariableName()), "ZEL_DIR");
    EXPECT_EQ(str(ZtSiblingDirVariableName()), "VX_DIR");
    EXPECT_EQ(str(ZtPrimaryDataDirVariableName()), "ORVAN_DATA_DIR");
    EXPECT_EQ(str(ZtSecondaryDataDirVariableName()), "ZEL_DATA_DIR");
    EXPECT_EQ(str(ZtSiblingDataDirVariableName()), "VX_DATA_DIR");
    EXPECT_EQ(str(ZtPluginsVariableName()), "ORVAN_PLUGINS");
}

TEST(ZtProcessEnvTest, DirectoriesOfTheProcessState)
{
    expectInChild([] {
        clearDirectoryVariables();
        ZtSetBaseDirectory("/b");
        bool ok = same("base", str(ZtBaseDirectory()), "/b/");
        ok &= same("base text", ZtBaseDirectoryText(), "/b/");
        ok &= ZtHasBaseDirectory() && ZtCheckBaseDirectory();
        ok &= same("bin", str(ZtBinDirectory()), "/b/bin/");
        ok &= same("tcllib", str(ZtTclLibDirectory()), "/b/tcllib/");
        ok &= same("plugins", str(ZtPluginDirectory()), "/b/lib/plugins/");
        // A directory set by the program hides the variable until the reset; after that the next
        // call reads ORVAN_PLUGINS anew.
        ZtSetPluginDirectory(ZtStr("/plug"));
        ok &= same("plugins set", str(ZtPluginDirectory()), "/plug/");
        ::setenv("ORVAN_PLUGINS", "/env/plug", 1);
        ZtResetPluginDirectory();
        ok &= same("plugins reset", str(ZtPluginDirectory()), "/env/plug/");

        ZtSetDataDirectory(ZtStr("/d"));
        ok &= ZtHasDataDirectory();
        struct Kind {
            ZtStr (*getter)();
            const char* expected;
        };
        // Apart from the history file, each entry ends in a slash. Some directory names differ
        // from the function's name, such as rigplan for the character maps and default for the
        // configuration.
        const std::vector<Kind> kinds = {
            {ZtDataDirectory, "/d/"},
            {ZtAnimDataDirectory, "/d/anim/"},
            {ZtWorkspaceDirectory, "/d/.workspace/"},
            {ZtDirHistoryFile, "/d/.workspace/dir_history"},
            {ZtCaptureDataDirectory, "/d/capture/"},
            {ZtProbSpecDataDirectory, "/d/probspec/"},
            {ZtSubjectDataDirectory, "/d/subject/"},
            {ZtCalibDataDirectory, "/d/calib/"},
            {ZtModelDataDirectory, "/d/model/"},
            {ZtDofDataDirectory, "/d/dof/"},
            {ZtScalingDataDirectory, "/d/scaling/"},
            {ZtHtrDataDirectory, "/d/htr/"},
            {ZtBvhDataDirectory, "/d/bvh/"},
            {ZtMotionDataDirectory, "/d/motion/"},
            {ZtViewpointDataDirectory, "/d/viewpoint/"},
            {ZtFlipbookDataDirectory, "/d/flipbook/"},
            {ZtAudioDataDirectory, "/d/audio/"},
            {ZtCameraDataDirectory, "/d/camera/"},
            {ZtThresholdsDataDirectory, "/d/thresholds/"},
            {ZtMasksDataDirectory, "/d/masks/"},
            {ZtCdfDataDirectory, "/d/cdf/"},
            {ZtCharacterMapDataDirectory, "/d/rigplan/"},
            {ZtSliderProjectDataDirectory, "/d/sliderproject/"},
            {ZtCspDataDirectory, "/d/csp/"},
            {ZtFfdDataDirectory, "/d/ffd/"},
            {ZtMarkerDataDirectory, "/d/marker/"},
            {ZtConfigDirectory, "/d/default/"},
            {ZtVolumeDirectory, "/d/volume/"},
        };
        for (const Kind& k : kinds)
            ok &= same(k.expected, str(k.getter()), k.expected);
        ::setenv("O_CONFIG_DIR", "/cfg", 1);
        ::setenv("O_VOLUME_DIR", "/vol/", 1);
        // Both functions have already answered from the data directory in the loop above, so these
        // results show that the variables are looked up on each call and take precedence.
        ok &= same("config", str(ZtConfigDirectory()), "/cfg/");
        ok &= same("volume", str(ZtVolumeDirectory()), "/vol/");
        ok &= ::getenv("ORVAN_DATA_DIR") == nullptr;   // a set value is not exported

        ZtResetDataDirectory();
        ok &= !ZtHasDataDirectory();
        // After the reset the data directory comes from the base again, and this call also exports
        // it. The check of VX_DATA_DIR has to come after it.
        ok &= same("derived", str(ZtDataDirectory()), "/b/workspace/default/");
        ok &= same("exported", ::getenv("VX_DATA_DIR") ? ::getenv("VX_DATA_DIR") : "", "/b/workspace/default");

        ::setenv("HOME", "/home/u", 1);
        ok &= same("home", str(ZtHomeDirectory()), "/home/u/");
        return ok;
    });
}

TEST(ZtProcessEnvTest, TclLibraryDirectory)
{
    ScratchDir scratch("ZtSystemEnvTest");
    ASSERT_FALSE(scratch.path().empty());
    std::string base = scratch.path();
    expectInChild([base] {
        ZtSetBaseDirectory(base.c_str());
        std::string exe = str(ZtExecutablePath());
        std::string besideProgram = str(ZtTclLibraryFromExecutable(exe.c_str()));
        // While lib/tcl is missing under the base directory, the answer is the directory beside
        // the program. That depends on where the test binary lies, so the expected value is
        // computed. The second call finds the new directory, which shows that the first answer was
        // not kept.
        bool ok = same("without base/lib/tcl", str(ZtTclLibraryDirectory()), besideProgram);
        std::filesystem::create_directories(base + "/lib/tcl");
        ok &= same("with base/lib/tcl", str(ZtTclLibraryDirectory()), base + "/lib/tcl/");
        return ok;
    });
}

TEST(ZtProcessEnvTest, CommandSearch)
{
    std::string pattern = testing::TempDir() + "ZtSystemEnvTest.XXXXXX";
    // The mkdtemp call writes the chosen name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
    std::string root = buffer.data();
    for (const char* dir : {"/a", "/b", "/c", "/b/tooldir"})
        ASSERT_EQ(::mkdir((root + dir).c_str(), 0755), 0);
    // The temporary stream closes at the end of its statement, before the mode is set. An explicit
    // chmod gives exactly the wanted bits, whatever the umask is.
    auto makeFile = [&root](const std::string& name, mode_t mode) {
        std::ofstream(root + name) << "#!/bin/sh\n";
        ::chmod((root + name).c_str(), mode);
    };
    makeFile("/a/tool", 0644);   // not executable
    makeFile("/b/tool", 0755);
    makeFile("/c/tool", 0755);
    makeFile("/c/tooldir", 0755);

    struct Case {
        std::string path;   // "<unset>": no PATH
        const char* name;
        std::string command;   // full path found by ZtFindCommand, "<none>"
        std::string inPath;    // ZtFindInPath, "<null>"
    };
    // In the first case empty PATH entries are passed over, /a/tool lacks the execute bit, and /b
    // comes before /c. For "/b/" one function returns a single slash and the other keeps both. For
    // tooldir ZtFindCommand takes the directory in /b, while ZtFindInPath goes on to the file in
    // /c.
    const std::vector<Case> cases = {
        {"::" + root + "/a::" + root + "/b:" + root + "/c", "tool", root + "/b/tool", root + "/b/tool"},
        {root + "/b/", "tool", root + "/b/tool", root + "/b//tool"},
        {root + "/b:" + root + "/c", "tooldir", root + "/b/tooldir", root + "/c/tooldir"},
        {root + "/a", "tool", "<none>", "<null>"},
        {"", "tool", "<none>", "<null>"},
        {"<unset>", "tool", "<none>", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.name);
        expectInChild([&c] {
            if (c.path == "<unset>")
                ::unsetenv("PATH");
            else
                ::setenv("PATH", c.path.c_str(), 1);
            ZtStr full;
            bool found = ZtFindCommand(c.name, &full);
            bool ok = same("command", found ? str(full) : "<none>", c.command);
            // The output pointer may be null when only the yes or no is wanted, and the answer
            // must be the same.
            ok &= ZtFindCommand(c.name, nullptr) == found;
            ok &= same("in path", str(ZtFindInPath(c.name)), c.inPath);
            return ok;
        });
    }
    std::filesystem::remove_all(root);
}

TEST(ZtProcessEnvTest, Locale)
{
    expectInChild([] {
        ::setenv("LANG", "en_US.UTF-8", 1);
        ZtEnsureLocale();
        // Copied into a string because a later setlocale call may overwrite the text it returned.
        std::string chosen = std::setlocale(LC_ALL, nullptr);
        bool ok = same("LANG", ::getenv("LANG"), chosen);
        // The call must have chosen the same locale that POSIX names, although LANG asked for
        // en_US.UTF-8, and have written that name back to LANG.
        ok &= same("locale", chosen, std::setlocale(LC_ALL, "POSIX"));
        ::setenv("LANG", "de_DE", 1);
        ZtEnsureLocale();   // once per process
        ok &= same("LANG after second call", ::getenv("LANG"), "de_DE");
        // In the POSIX locale strings compare by byte value, so B (66) sorts before a (97); many
        // language locales would order them the other way.
        ok &= ZtCompareLocale("a", "b") < 0 && ZtCompareLocale("B", "a") < 0;
        return ok;
    });
    expectInChild([] {
        ::setenv("LANG", ".UTF-8", 1);   // names no locale
        ZtEnsureLocale();
        return same("LANG", ::getenv("LANG"), ".UTF-8");
    });
    // The pattern is anchored at both ends, so it matches only if the two calls together print the
    // message once and nothing else.
    EXPECT_EXIT(
        {
            ::unsetenv("LANG");
            ZtEnsureLocale();
            ZtEnsureLocale();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^LANG environment variable is not defined!\n$");
}

// Values taken at start-up: the test binary runs itself again with a prepared
// environment and only the case below enabled.

namespace {

// This variable carries the case name to the restarted binary, and its presence tells that process
// that it was started for a case.
const char kStartupCase[] = "RIGSMITH_STARTUP_CASE";

// Returns the exit code of the restarted binary, which is 0 when its test passed. A failed fork or
// wait, or an end by a signal, gives -1, so neither can pass for success.
int runStartupCase(const std::string& caseName, const std::vector<std::string>& environment)
{
    std::vector<std::string> envStrings = environment;
    envStrings.push_back(std::string(kStartupCase) + "=" + caseName);
    std::vector<char*> envp;
    // The pointers lead into envStrings, so all strings must be in place first; adding one later
    // could move them. The list ends with a null pointer, as execve requires.
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=ZtStartupChild.Case";
    char arg0[] = "ZtSystemEnvTest";
    std::vector<char*> argv = {arg0, filter.data(), nullptr};
    pid_t child = ::fork();
    // The arguments are built before the fork, so the child only redirects its stdout and replaces
    // itself. Its stderr stays visible. The exit with 127 is reached only when execve fails, and
    // makes the parent's check fail.
    if (child == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            ::dup2(devnull, STDOUT_FILENO);
        ::execve("/proc/self/exe", argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ZtStartupChild, Case)
{
    // In an ordinary run of all tests the variable is missing and the test skips itself.
    const char* which = std::getenv(kStartupCase);
    if (!which)
        GTEST_SKIP() << "runs only when started by ZtStartupTest";
    std::string name = which;
    if (name == "set") {
        // ORVAN_DATA_DIR=/start/data, ORVAN_PLUGINS=/start/plugins at start-up.
        ::setenv("ORVAN_DATA_DIR", "/changed", 1);
        ::unsetenv("ORVAN_PLUGINS");
        // The changes made just above come too late: the captured values answer. The data
        // directory gets a closing slash, the plugin directory keeps its start-up form.
        EXPECT_EQ(str(ZtDataDirectory()), "/start/data/");
        EXPECT_EQ(str(ZtPluginDirectory()), "/start/plugins");
        EXPECT_TRUE(ZtHasDataDirectory());
    } else if (name == "secondary") {
        // Only ZEL_DATA_DIR=/zel/data at start-up.
        ::setenv("ORVAN_DATA_DIR", "/changed", 1);
        // The captured secondary value is used although ORVAN_DATA_DIR is set by now, and since
        // nothing is derived, that variable is not overwritten by an export.
        EXPECT_EQ(str(ZtDataDirectory()), "/zel/data/");
        EXPECT_STREQ(std::getenv("ORVAN_DATA_DIR"), "/changed");
    } else if (name == "unset") {
        // Nothing set at start-up but HOME=/home/u.
        ::setenv("ORVAN_DATA_DIR", "/too/late", 1);
        ::setenv("ORVAN_PLUGINS", "/later", 1);
        // Must come before ZtDataDirectory is called. With nothing captured the late
        // ORVAN_DATA_DIR is ignored and then overwritten by the export of the derived directory,
        // whereas a late ORVAN_PLUGINS is still read.
        EXPECT_FALSE(ZtHasDataDirectory());
        EXPECT_EQ(str(ZtBaseDirectory()), "/home/u/Documents/orvan/");
        EXPECT_EQ(str(ZtDataDirectory()), "/home/u/Documents/orvan/workspace/default/");
        for (const char* var : {"ORVAN_DATA_DIR", "ZEL_DATA_DIR", "VX_DATA_DIR"})
            EXPECT_STREQ(std::getenv(var), "/home/u/Documents/orvan/workspace/default") << var;
        EXPECT_EQ(str(ZtPluginDirectory()), "/later/");
    } else {
        // A misspelt case name fails here instead of passing without a check.
        FAIL() << "unknown case " << name;
    }
}

TEST(ZtStartupTest, ValuesAreCapturedAtStartUp)
{
    // The listed strings and the case variable are the child's entire environment; nothing is
    // inherited from the shell, so HOME has to be given too.
    EXPECT_EQ(runStartupCase("set", {"ORVAN_DATA_DIR=/start/data", "ORVAN_PLUGINS=/start/plugins", "HOME=/h"}), 0);
    EXPECT_EQ(runStartupCase("secondary", {"ZEL_DATA_DIR=/zel/data", "HOME=/h"}), 0);
    EXPECT_EQ(runStartupCase("unset", {"HOME=/home/u"}), 0);
}
