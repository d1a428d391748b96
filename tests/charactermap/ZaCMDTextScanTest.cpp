/*
 * Checks the functions that find and change names inside expression text: suffixing source and
 * target bodies, renaming variables, reporting variable names, and collecting body references.
 * Most tests walk a table whose rows pair an input text with the expected result, and print the
 * text when a row fails. The editing functions change the ZtStr they are given, so a row starts
 * from its own new string. Variables supplies the pointer list that tells these functions which
 * plain names count as variables, and it has to outlive the calls that use the list.
 */
#include "ZaCMDTextScan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZaCMDVarGroup.h"

namespace {

// Scalar variables of the given names, as the document gathers them.
class Variables
{
public:
    explicit Variables(const std::vector<const char*>& names)
    {
        for (const char* name : names) {
            // owned_ keeps the object alive and list_ gets its raw address. When owned_ grows it
            // moves the unique_ptrs, not the variables, so addresses appended earlier stay valid.
            owned_.emplace_back(new ZaCMDScalarVar(ZtStr(name), ZaCMDChannelValue()));
            list_.append(owned_.back().get());
        }
    }
    const ZtDArray<ZaCMDVarBase*>& list() const { return list_; }

private:
    std::vector<std::unique_ptr<ZaCMDScalarVar>> owned_;
    ZtDArray<ZaCMDVarBase*> list_;
};

struct SuffixCase
{
    const char* text;
    std::vector<const char*> variables;
    // Suffix for names after "T:"; when it is empty, target references stay as written.
    const char* targetSuffix;
    const char* expected;
};

TEST(AddSuffixToSourceNames, TableOfTexts)
{
    // A name takes the suffix as a body when an unescaped '.' with text after it follows, and
    // otherwise when the variable list holds the whole name. In "a.b.c" a dot follows a and b but
    // not c, giving a_s.b_s.c; in "w * w2 + x" with the variable w, w2 is a different name and
    // stays.
    const std::vector<SuffixCase> cases = {
        {"lhip.rx + T:rhip.rx", {}, "", "lhip_s.rx + T:rhip.rx"},
        {"hip.rx * 2", {}, "", "hip_s.rx * 2"},
        {"T:hip.rx", {}, "", "T:hip.rx"},
        {"1.5 * hip.ry", {}, "", "1.5 * hip_s.ry"},
        {".5 * hip.ry", {}, "", ".5 * hip_s.ry"},
        {"hip.", {}, "", "hip."},
        {"hip\\.rx", {}, "", "hip\\.rx"},                    // an escaped '.' is part of the name
        {"a.b.c", {}, "", "a_s.b_s.c"},
        {"w * lhip.rx", {"w"}, "", "w_s * lhip_s.rx"},
        {"gain * hip.rx", {"gain"}, "", "gain_s * hip_s.rx"},
        {"w * w2 + x", {"w"}, "", "w_s * w2 + x"},
        {"hip.rx", {"hip"}, "", "hip_s.rx"},                 // the body name, not the variable
        {"Thip.rx", {}, "", "Thip_s.rx"},
        {"sin(T:hip.rx) + T:knee.ry", {}, "", "sin(T:hip.rx) + T:knee.ry"},
        // The target rule: "T:" directly before a name that it does not continue.
        {"gainT * T:hip.rx", {}, "", "gainT * T:hip.rx"},      // the literal toggle suffixed T:hip
        {"gainT * T:hip.rx", {"gainT"}, "", "gainT_s * T:hip.rx"},
        {"T:hip.rx * w", {"w"}, "", "T:hip.rx * w_s"},         // literally: w kept, the variable renamed
        {"T:w + 1", {"w"}, "", "T:w + 1"},                     // a name after "T:" is a target body
        {"xT:hip.rx", {}, "", "xT:hip_s.rx"},
        {"_T:hip.rx", {}, "", "_T:hip_s.rx"},
        {"2T:hip.rx", {}, "", "2T:hip_s.rx"},
        {"\\T:hip.rx", {}, "", "\\T:hip_s.rx"},                // an escaped T
        {"\\\\T:hip.rx", {}, "", "\\\\T:hip_s.rx"},            // T continues an escaped backslash
        {"\\+T:hip.rx", {}, "", "\\+T:hip_s.rx"},              // T continues an escaped character
        {"T: hip.rx", {}, "", "T: hip_s.rx"},                  // literally: the mark reached hip
        {"(T:hip.rx)", {}, "", "(T:hip.rx)"},
        // Target references take a non-empty target suffix.
        {"T:hip.rx + lhip.rx", {}, "_S", "T:hip_S.rx + lhip_s.rx"},
        {"gainT * T:hip.rx", {"gainT"}, "_S", "gainT_s * T:hip_S.rx"},
        {"T:w.rx", {"w"}, "_S", "T:w_S.rx"},
        {"", {"w"}, "", ""},
    };
    for (const SuffixCase& c : cases) {
        Variables vars(c.variables);
        ZtStr text(c.text);
        addSuffixToSourceNames(text, ZtStr("_s"), vars.list(), ZtStr(c.targetSuffix));
        EXPECT_STREQ(c.expected, text.chars()) << "text '" << c.text << "', target suffix '" << c.targetSuffix << "'";
    }
}

TEST(AddSuffixToSourceNames, EmptySuffixesAndNullTextChangeNothing)
{
    Variables vars({"w"});
    ZtStr text("w * hip.rx + T:knee.ry");
    addSuffixToSourceNames(text, ZtStr(""), vars.list());
    EXPECT_STREQ("w * hip.rx + T:knee.ry", text.chars());

    // A null text has to come back null, not as an empty string, even when both suffixes are
    // given.
    ZtStr null;
    addSuffixToSourceNames(null, ZtStr("_s"), vars.list(), ZtStr("_S"));
    EXPECT_TRUE(null.isNull());
}

struct RenameCase
{
    const char* text;
    const char* oldName;
    const char* newName;
    const char* expected;
};

TEST(RenameVariableInText, TableOfTexts)
{
    // The list is shared by the rows and does not hold x, so "w * x" stays as it is although the
    // old name occurs in it. An empty new name deletes the occurrences: "gain*gain" becomes "*".
    Variables vars({"w", "gain"});
    const std::vector<RenameCase> cases = {
        {"w * w2 + w.rx", "w", "v", "v * w2 + v.rx"},
        {"gain*gain+gains", "gain", "g", "g*g+gains"},
        {"gain*gain", "gain", "", "*"},
        {"w * x", "x", "y", "w * x"},              // x names no variable
        {"w_1 + _w", "w", "v", "w_1 + _w"},
    };
    for (const RenameCase& c : cases) {
        ZtStr text(c.text);
        renameVariableInText(text, ZtStr(c.oldName), ZtStr(c.newName), vars.list());
        EXPECT_STREQ(c.expected, text.chars()) << c.text;
    }
}

// Records each name the scan reports.
class Recorder : public ForEachVarFunc
{
public:
    // start is the index of the first character and end the index after the last one, so _c in
    // "a+b*a2+_c+2a" is reported as 7 and 9.
    int onName(ZtStr& text, int start, int end) override
    {
        seen.emplace_back(start, end);
        return end;
    }
    std::vector<std::pair<int, int>> seen;
};

TEST(ForEachVariableName, ReportsWholeIdentifiersNamingVariables)
{
    Variables vars({"a", "_c"});
    ZtStr text("a+b*a2+_c+2a");
    Recorder recorder;
    forEachVariableName(text, vars.list(), recorder);
    // The run after a digit is an identifier of its own.
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {7, 9}, {11, 12}};
    EXPECT_EQ(expected, recorder.seen);
}

TEST(SkipToNameStart, FindsLettersUnderscoresAndEscapes)
{
    // The result counts from the start of the text even when the search begins later: "ab c"
    // searched from 2 gives 3. Without a name start the result is the text length, which is 0 for
    // a null text.
    EXPECT_EQ(3, skipToNameStart(ZtStr("12 ab"), 0));
    EXPECT_EQ(0, skipToNameStart(ZtStr("_x"), 0));
    EXPECT_EQ(1, skipToNameStart(ZtStr("(\\1"), 0));
    EXPECT_EQ(3, skipToNameStart(ZtStr("1 \\"), 0));   // a final backslash escapes nothing
    EXPECT_EQ(3, skipToNameStart(ZtStr("ab c"), 2));
    EXPECT_EQ(0, skipToNameStart(ZtStr(), 0));
}

struct ReferenceCase
{
    const char* text;
    std::set<ZtStr> sources;
    std::set<ZtStr> targets;
};

TEST(CollectBodyReferences, TableOfTexts)
{
    // A name is collected as a body only with a '.' after it, so k in sin(k) lands in neither set.
    // The sets are independent: "hip.rx * T:hip.rx" puts hip in both.
    const std::vector<ReferenceCase> cases = {
        {"T:a.rx + b.ry + sin(k)", {"b"}, {"a"}},
        {"gainT * T:hip.rx", {}, {"hip"}},
        {"xT:a.rx", {"a"}, {}},
        {"\\T:a.rx", {"a"}, {}},
        {"T: a.rx", {"a"}, {}},
        {"a\\.b.rx + 1.5", {"a\\.b"}, {}},
        {"T:\\1x.rx", {}, {"\\1x"}},
        {"hip.rx * T:hip.rx", {"hip"}, {"hip"}},
        {"T:", {}, {}},
        {"", {}, {}},
    };
    for (const ReferenceCase& c : cases) {
        std::set<ZtStr> sources;
        std::set<ZtStr> targets;
        collectBodyReferences(sources, targets, ZtStr(c.text));
        EXPECT_EQ(c.sources, sources) << c.text;
        EXPECT_EQ(c.targets, targets) << c.text;
    }
}

}  // namespace
