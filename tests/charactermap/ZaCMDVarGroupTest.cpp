/*
 * Builds small trees of variables and nested groups in memory and checks copying, lookup,
 * collection, visiting, comparison, validity and the written text. The fill function supplies the
 * common tree, whose channel values run from 1 to 10 in child order, so a walk can be checked by
 * the numbers it prints. The visitor structs append what they are handed to a string, or change it
 * to show that a walk reaches the stored objects. Lookup and walks descend into named groups,
 * while the collecting methods skip the contents of those groups.
 */
#include "ZaCMDVarGroup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ZaCMDVisitor.h"

namespace {

TEST(ZaCMDVarGroupTest, CopiesAreDeepAndWriteNestedGroups)
{
    ZaCMDVarGroup inner("legs");
    inner.description = "leg gains";
    ZaCMDVarGroup outer;
    outer.description = "all";
    ZaCMDVarGroup innermost;
    // An empty description counts as given and is written as "", whereas a null one makes the
    // write fail.
    innermost.description = "";
    // addGroup returns the group now held by outer, so the chained call puts innermost inside
    // "legs" and not beside it. The expected text below shows this nesting.
    outer.addGroup(inner)->addGroup(innermost);

    ZaCMDVarGroup copy(outer);
    EXPECT_TRUE(copy == outer);
    EXPECT_TRUE(copy.isValid());
    ASSERT_EQ(1, copy.childCount());
    // Different child addresses, and the edit made through the copy below, prove that the children
    // were cloned and not shared.
    EXPECT_NE(outer.children[0], copy.children[0]);
    copy.children[0]->asGroup()->description = "changed";
    EXPECT_FALSE(copy == outer);
    EXPECT_STREQ("leg gains", outer.children[0]->asGroup()->description.chars());

    std::ostringstream out;
    outer.write(out);
    EXPECT_EQ("VARIABLE_GROUP {\n"
              "  DESCRIPTION: \"all\"\n"
              "  VARIABLE_GROUP {\n"
              "    DESCRIPTION: \"leg gains\"\n"
              "    NAME: legs\n"
              "    VARIABLE_GROUP {\n"
              "      DESCRIPTION: \"\"\n"
              "    }\n"
              "  }\n"
              "}\n",
              out.str());
    // A group without a description cannot be written completely: the stream fails.
    std::ostringstream bad;
    ZaCMDVarGroup().write(bad);
    EXPECT_TRUE(bad.fail());

    // Assigning a group to itself has to keep its children; an assign that emptied the target
    // before reading the source would lose them.
    copy.assign(copy);
    EXPECT_EQ(1, copy.childCount());
    copy.clear();
    EXPECT_FALSE(copy.hasChildren());
    EXPECT_TRUE(copy.name.isNull());
    EXPECT_FALSE(copy.hasVariable("legs"));   // group names are not variables
}

ZaCMDChannelValue channel(float value)
{
    return ZaCMDChannelValue(value);
}

// outer: a, group "named" { b, vector v }, unnamed group { rotation r, unnamed { c } }, d
void fill(ZaCMDVarGroup& outer)
{
    // Vector v takes the values 3, 4 and 5 and rotation r takes 6, 7 and 8, so the walk tests can
    // expect "1 2 3 ... 10". A change to the order or the values here has to be carried over to
    // the strings expected there.
    outer.addScalar(ZaCMDScalarVar("a", channel(1)));
    ZaCMDVarGroup named("named");
    named.description = "n";
    named.addScalar(ZaCMDScalarVar("b", channel(2)));
    named.addVector("v", ZtStr(), ZaCMDVectorVar::Interactive, channel(3), channel(4), channel(5));
    outer.addGroup(named);
    ZaCMDVarGroup unnamed;
    unnamed.description = "u";
    // The Explicit type makes r one of the two variables that the explicit collection has to find;
    // the other, c, is switched by the test itself.
    unnamed.addRotation("r", "rot(1)", ZaCMDRotVar::Explicit, channel(6), channel(7), channel(8));
    ZaCMDVarGroup inner;
    inner.description = "";
    inner.addScalar(ZaCMDScalarVar("c", channel(9)));
    unnamed.addGroup(inner);
    outer.addGroup(unnamed);
    outer.addScalar(ZaCMDScalarVar("d", channel(10)));
}

std::string names(const ZtList<ZtStr>& list)
{
    std::string s;
    ZtList<ZtStr>::ReadRange r(list);
    for (; r.begin != r.end; r.begin.next())
        s += std::string(ZtList<ZtStr>::cell(r.begin).chars()) + " ";
    return s;
}

TEST(ZaCMDVarGroupTest, LookupsCountsAndCollections)
{
    ZaCMDVarGroup g;
    fill(g);
    // A vector or rotation counts as one variable and a group as none: a, b, v, r, c and d.
    EXPECT_EQ(6, g.countVariables());
    struct Find
    {
        const char* name;
        bool found;
    };
    // b and v sit inside the group "named" and are still found, while the group's own name is not.
    for (const Find& f : std::vector<Find>{{"a", true}, {"b", true}, {"v", true}, {"r", true}, {"c", true},
                                           {"d", true}, {"named", false}, {"x", false}})
        EXPECT_EQ(f.found, g.hasVariable(f.name)) << f.name;
    ASSERT_NE(nullptr, g.findVariable("v"));
    EXPECT_NE(nullptr, g.findVariable("v")->asVector());
    EXPECT_NE(nullptr, g.findVariable("r")->asRotation());

    // Only unnamed nested groups are collected into.
    ZtDArray<ZaCMDVarBase*> vars;
    // b and v are missing from the result because their group has a name; c is reached through two
    // unnamed levels.
    g.collectVariables(vars);
    std::string collected;
    for (int i = 0; i < vars.count(); ++i)
        collected += std::string(vars[i]->name.chars()) + " ";
    EXPECT_EQ("a r c d ", collected);

    ZtList<ZtStr> list;
    // The name of a named group is listed in its place among the children, but the names inside it
    // are not.
    g.collectNames(list);
    EXPECT_EQ("a named r c d ", names(list));

    ZtList<ZaCMDVarBase*> explicitVars;
    // A scalar carries its explicit mark on its channel value, whereas r got its own through the
    // value type passed to addRotation.
    g.findVariable("c")->asScalar()->value.type = ZaCMDChannelValue::Explicit;
    g.collectExplicitVariables(explicitVars);
    ASSERT_EQ(2, explicitVars.count());
    EXPECT_STREQ("r", (*explicitVars[0])->name.chars());
    EXPECT_STREQ("c", (*explicitVars[1])->name.chars());

    // The general add takes variables, never groups.
    EXPECT_EQ(nullptr, g.add(ZaCMDVarGroup()));
    // The refused group left the tree alone: a, "named", the unnamed group and d are still the
    // four direct children.
    EXPECT_EQ(4, g.childCount());
    EXPECT_NE(nullptr, g.add(ZaCMDScalarVar("a", channel(0))));   // names may repeat
    EXPECT_EQ(1.0f, g.findVariable("a")->asScalar()->value.value);   // the first one
}

struct ChannelOrder : ZaCMDConstChannelVisitor
{
    void visit(const ZaCMDChannelValue& c) override { order += std::to_string(static_cast<int>(c.value)) + " "; }
    std::string order;
};

struct VarOrder : ZaCMDConstVarVisitor
{
    void visit(const ZaCMDVarBase& v) override { order += std::string(v.name.chars()) + " "; }
    std::string order;
};

// Besides recording the order, onRotation edits the variable, so the test can see that this walk
// passes the stored object and not a copy.
struct KindOrder final : VarVisitor
{
    void onScalar(ZaCMDScalarVar& v) override { order += "s:" + std::string(v.name.chars()) + " "; }
    void onVector(ZaCMDVectorVar& v) override { order += "v:" + std::string(v.name.chars()) + " "; }
    void onRotation(ZaCMDRotVar& v) override
    {
        order += "r:" + std::string(v.name.chars()) + " ";
        v.expression = "changed";
    }
    std::string order;
};

struct Doubler : ZaCMDChannelVisitor
{
    void visit(ZaCMDChannelValue& c) override { c.value *= 2; }
};

TEST(ZaCMDVarGroupTest, WalksVisitChildrenInOrderAndDescend)
{
    ZaCMDVarGroup g;
    fill(g);
    ChannelOrder channels;
    g.visitChannels(channels);
    EXPECT_EQ("1 2 3 4 5 6 7 8 9 10 ", channels.order);
    VarOrder vars;
    g.visitVars(vars);
    EXPECT_EQ("a b v r c d ", vars.order);
    KindOrder kinds;
    g.visitVarKinds(kinds);
    EXPECT_EQ("s:a s:b v:v r:r s:c s:d ", kinds.order);
    EXPECT_STREQ("changed", g.findVariable("r")->asRotation()->expression.chars());

    Doubler doubler;
    // The adapter lets a visitor that changes channels run through visitChannels. The second walk
    // reads the doubled values back from the tree itself.
    ZaCMDUnconstChannelVisitor adapter(doubler);
    g.visitChannels(adapter);
    ChannelOrder after;
    g.visitChannels(after);
    EXPECT_EQ("2 4 6 8 10 12 14 16 18 20 ", after.order);
}

TEST(ZaCMDVarGroupTest, EqualityComparesKindsNamesAndContents)
{
    ZaCMDVarGroup base;
    fill(base);
    struct Change
    {
        const char* what;
        void (*apply)(ZaCMDVarGroup&);
    };
    // Lambdas without captures convert to the plain function pointer in Change. A row alters one
    // property, down to null against empty for the group name and a scalar two groups deep.
    const std::vector<Change> changes = {
        {"group name null vs empty", [](ZaCMDVarGroup& g) { g.name = ""; }},
        {"description", [](ZaCMDVarGroup& g) { g.description = "x"; }},
        {"scalar value", [](ZaCMDVarGroup& g) { g.findVariable("d")->asScalar()->value.value = 0; }},
        {"vector type 2 is still another type",
         [](ZaCMDVarGroup& g) { g.findVariable("v")->asVector()->valueType = 2; }},
        {"rotation expression", [](ZaCMDVarGroup& g) { g.findVariable("r")->asRotation()->expression = ZtStr(); }},
        {"nested scalar", [](ZaCMDVarGroup& g) { g.findVariable("c")->asScalar()->value.specified = true; }},
        {"extra child", [](ZaCMDVarGroup& g) { g.addScalar(ZaCMDScalarVar("e", channel(0))); }},
    };
    for (const Change& c : changes) {
        // A new copy for each row keeps changes from adding up, and the equality check before
        // apply shows that the later difference comes from this change alone.
        ZaCMDVarGroup changed(base);
        EXPECT_TRUE(changed == base) << c.what;
        c.apply(changed);
        EXPECT_FALSE(changed == base) << c.what;
    }
    // Same names and values but another kind.
    ZaCMDVarGroup a, b;
    a.addVector("p", ZtStr(), 0, channel(1), channel(2), channel(3));
    b.addRotation("p", ZtStr(), 0, channel(1), channel(2), channel(3));
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.findVariable("p")->asVector()->isExplicit());
}

TEST(ZaCMDVarGroupTest, ValidityLooksAtChildCheckWordsOnly)
{
    ZaCMDVarGroup g;
    fill(g);
    EXPECT_TRUE(g.isValid());
    // This clears the check word of the channel inside c, which the group's check does not look
    // at, though c's own check does. Clearing the word of a direct child below does make the group
    // invalid.
    g.findVariable("c")->asScalar()->value.checkWord = 0;   // inside a nested group
    EXPECT_TRUE(g.isValid());
    EXPECT_FALSE(g.findVariable("c")->isValid());
    g.children[0]->checkWord = 0;
    EXPECT_FALSE(g.isValid());
    // Restores the word, so that the child is valid again when g is destroyed.
    g.children[0]->checkWord = ZaCMDVarBase::CheckWord;
}

TEST(ZaCMDVarGroupTest, VariableBlocks)
{
    // Having a minimum is enough for a RANGE block: MIN and ENFORCE are written and no MAX line
    // appears.
    ZaCMDChannelValue ranged(45);
    ranged.setHasMin(true);
    ranged.setMin(-1);
    ZaCMDChannelValue line(1);
    line.setExpression("a\nb");
    struct Case
    {
        const char* what;
        // Raw pointer owned by the row; the loop deletes it after the last comparison, so the
        // table can be walked just once.
        ZaCMDVarBase* variable;
        const char* text;
    };
    // A channel with nothing but a value goes on one line, as in "Y: 2", while a range or an
    // expression opens a block. Rotation q has type 2, which is written as INTERACTIVE and without
    // its expression "kept".
    const std::vector<Case> cases = {
        {"scalar with a range", new ZaCMDScalarVar("s", ranged),
         "VARIABLE {\n  NAME: s\n  TYPE: SCALAR\n  VALUE {\n    TYPE: INTERACTIVE\n    RANGE {\n      MIN: -1\n"
         "      ENFORCE: YES\n    }\n    VALUE: 45\n  }\n}\n"},
        {"explicit vector, ranges on components",
         new ZaCMDVectorVar("v", "x\ny", ZaCMDVectorVar::Explicit, ranged, channel(2), channel(3)),
         "VARIABLE {\n  NAME: v\n  TYPE: VECTOR\n  VALUE {\n    TYPE: EXPLICIT\n    EXPRESSION: x\\ny\n"
         "    X {\n      TYPE: INTERACTIVE\n      RANGE {\n        MIN: -1\n        ENFORCE: YES\n      }\n"
         "      VALUE: 45\n    }\n    Y: 2\n    Z: 3\n  }\n}\n"},
        {"explicit rotation without expression",
         new ZaCMDRotVar("r", ZtStr(), ZaCMDRotVar::Explicit, channel(0), channel(0), channel(0)),
         "VARIABLE {\n  NAME: r\n  TYPE: ROTATION\n  VALUE {\n    TYPE: EXPLICIT\n    X: 0\n    Y: 0\n    Z: 0\n"
         "  }\n}\n"},
        {"type 2 is interactive", new ZaCMDRotVar("q", "kept", 2, channel(0), channel(0), line),
         "VARIABLE {\n  NAME: q\n  TYPE: ROTATION\n  VALUE {\n    TYPE: INTERACTIVE\n    X: 0\n    Y: 0\n"
         "    Z {\n      TYPE: INTERACTIVE\n      VALUE: 1\n      EXPRESSION: a\\nb\n    }\n  }\n}\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        c.variable->write(out);
        EXPECT_EQ(c.text, out.str()) << c.what;
        // The clone belongs to the caller and is deleted through the base pointer.
        ZaCMDVarBase* copy = c.variable->clone();
        EXPECT_TRUE(copy->equals(*c.variable)) << c.what;
        delete copy;
        delete c.variable;
    }

    ZaCMDVarGroup quoted;
    // The text ends in a backslash. Unless that is doubled on writing, it would escape the closing
    // quote.
    quoted.description = "say \"hi\" at C:\\";
    std::ostringstream out;
    quoted.write(out);
    EXPECT_EQ("VARIABLE_GROUP {\n  DESCRIPTION: \"say \\\"hi\\\" at C:\\\\\"\n}\n", out.str());
}

}  // namespace
