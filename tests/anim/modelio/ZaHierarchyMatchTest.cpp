/*
 * Tests whether two body trees, each with its variable mapping, have the same driven structure,
 * and which body names are then paired. Characters are built from short node lists, and a helper
 * runs the match with a pre-filled name map, so that a failure can be told from a success by
 * whether the old entry survives. The cases vary one thing at a time: offsets, body maps, names,
 * variable sets and depth. Pairing goes down from the roots, so a body can only be paired below a
 * parent that is being tried.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ModelBuild.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"

namespace {

// One body below its parent: its offset and the (DOF code, variable) pairs its body map
// drives; no pairs, no body map.
struct Node
{
    int id;
    int parent;
    const char* name;
    ZtPoint offset;
    // The first number must be a DOF code from 1 to 6, as it is used as an array index when the
    // body map is built.
    std::vector<std::pair<int, int>> driven;
};

struct Character
{
    // The root is created directly rather than through addBody so that it can be given an angle.
    explicit Character(const std::vector<Node>& nodes, float rootAngle = 0.0f)
    {
        model.createBody(0, -1, "root", placement(ZtPoint(0, 0, 0), rootAngle));
        for (const Node& n : nodes) {
            addBody(model, n.id, n.parent, n.name, n.offset);
            if (!n.driven.empty())
                addDrivenBodyMap(n.id, n.driven);
        }
    }
    // Six transforms in DOF order, the listed ones driven.
    void addDrivenBodyMap(int id, const std::vector<std::pair<int, int>>& driven)
    {
        // Codes that are not listed keep variable 0. For {6, 2} the array becomes 0, 0, 0, 0, 0,
        // 2.
        int vars[6] = {0, 0, 0, 0, 0, 0};
        for (const auto& d : driven)
            vars[d.first - 1] = d.second;
        ZtList<int> codes, ids;
        for (int c = 1; c <= 6; ++c) {
            codes.append(c);
            ids.append(vars[c - 1]);
        }
        mapping.addBodyMap(ZaUnlockedBodyMap(id, codes, ids));
    }

    ZaModel model;
    ZaFixedVarMapping mapping;
};

typedef std::map<std::string, std::string> Names;

// The result and the pairs (or "unchanged" when names kept its old content).
std::pair<bool, Names> match(const Character& a, const Character& b, bool ignoreDrivenTranslations = false)
{
    std::map<ZtStr, ZtStr> names;
    // The old entry disappears on success and remains on failure, which shows that the result map
    // is replaced as a whole and only when the trees match.
    names[ZtStr("old")] = ZtStr("pair");
    const bool matched = a.model.matchHierarchy(a.mapping, b.model, b.mapping, &names, ignoreDrivenTranslations);
    Names out;
    for (const auto& n : names)
        out[n.first.chars()] = n.second.chars();
    return std::make_pair(matched, out);
}

const Names unchanged = {{"old", "pair"}};

// The same DOF code with different variables: maps that differ only in their variable must not be
// taken as equal. The last constant uses code 1, a translation.
const std::vector<std::pair<int, int>> rz1 = {{6, 1}};
const std::vector<std::pair<int, int>> rz2 = {{6, 2}};
const std::vector<std::pair<int, int>> rz3 = {{6, 3}};
const std::vector<std::pair<int, int>> tx1 = {{1, 1}};

TEST(HierarchyMatchTest, UndrivenTreesMatchOnTheirRootsAlone)
{
    // Neither tree drives anything, so differing numbers of bodies, names and offsets do not
    // matter and only the roots are paired.
    Character a({{1, 0, "hip", ZtPoint(0, 1, 0), {}}, {2, 1, "leg", ZtPoint(1, 0, 0), {}}});
    Character b({{4, 0, "other", ZtPoint(5, 5, 5), {}}});
    EXPECT_EQ(match(a, b), std::make_pair(true, Names({{"root", "root"}})));

    Character turned({}, 0.01f);   // roots more than 0.001 apart
    EXPECT_EQ(match(a, turned), std::make_pair(false, unchanged));
    ZaModel empty;
    ZaFixedVarMapping none;
    std::map<ZtStr, ZtStr> names;
    // A model without a root fails on either side, and the name map stays empty.
    EXPECT_FALSE(a.model.matchHierarchy(a.mapping, empty, none, &names, false));
    EXPECT_FALSE(empty.matchHierarchy(none, a.model, a.mapping, &names, false));
    EXPECT_TRUE(names.empty());
}

TEST(HierarchyMatchTest, BodiesArePairedByPlaceNotByNameOrId)
{
    Character a({{1, 0, "hip", ZtPoint(0, 1, 0), rz1},
                 {2, 1, "lleg", ZtPoint(1, 0, 0), rz2},
                 {3, 1, "rleg", ZtPoint(-1, 0, 0), rz3}});
    // The two legs are listed in the opposite order, with other ids and names. Offset and body map
    // still pick one partner each: lleg at (1, 0, 0) with variable 2 fits only "left".
    Character b({{1, 0, "pelvis", ZtPoint(0, 1, 0), rz1},
                 {5, 1, "right", ZtPoint(-1, 0, 0), rz3},
                 {4, 1, "left", ZtPoint(1, 0, 0), rz2}});
    EXPECT_EQ(match(a, b), std::make_pair(true, Names({{"root", "root"}, {"hip", "pelvis"}, {"lleg", "left"},
                                                      {"rleg", "right"}})));
    // The name map is optional; the result is the same without it.
    EXPECT_TRUE(a.model.matchHierarchy(a.mapping, b.model, b.mapping, nullptr, false));

    // A different body map, or a body map on one side only, rejects the pair.
    Character c({{1, 0, "pelvis", ZtPoint(0, 1, 0), rz1},
                 {5, 1, "right", ZtPoint(-1, 0, 0), {{5, 3}}},
                 {4, 1, "left", ZtPoint(1, 0, 0), rz2}});
    // The offset of "right" still fits, so the body map alone leaves rleg without a partner, and
    // one such body fails the whole match.
    EXPECT_EQ(match(a, c), std::make_pair(false, unchanged));
    Character d({{1, 0, "pelvis", ZtPoint(0, 1, 0), rz1},
                 {5, 1, "right", ZtPoint(-1, 0, 0), {}},
                 {4, 1, "left", ZtPoint(1, 0, 0), rz2}});
    EXPECT_EQ(match(a, d), std::make_pair(false, unchanged));
}

TEST(HierarchyMatchTest, NamesDecideBetweenBodiesThatFitEqually)
{
    // Offset and body map are the same for both, so every body of b fits every body of a and only
    // the name is left to choose by.
    Character a({{1, 0, "x", ZtPoint(1, 0, 0), rz1}, {2, 0, "y", ZtPoint(1, 0, 0), rz1}});
    struct Case { const char* first; const char* second; bool matched; } cases[] = {
        {"y", "x", true},    // each takes the same-named one
        {"p", "q", false},   // several fit, none named so
        {"x", "x", false},   // a second same-named match
    };
    for (const Case& c : cases) {
        Character b({{1, 0, c.first, ZtPoint(1, 0, 0), rz1}, {2, 0, c.second, ZtPoint(1, 0, 0), rz1}});
        const auto result = match(a, b);
        EXPECT_EQ(result.first, c.matched) << c.first << c.second;
        if (c.matched)
            EXPECT_EQ(result.second, Names({{"root", "root"}, {"x", "x"}, {"y", "y"}}));
        else
            EXPECT_EQ(result.second, unchanged);
    }
}

TEST(HierarchyMatchTest, AChildOfTheOtherPairedTwiceFails)
{
    // Both p and q fit only b's "p", since "r" is too far off at (5, 0, 0). With a single fit the
    // name is not asked for, so q takes "p" as well and the double use is what fails.
    Character a({{1, 0, "p", ZtPoint(1, 0, 0), rz1}, {2, 0, "q", ZtPoint(1, 0, 0), rz1}});
    Character b({{1, 0, "p", ZtPoint(1, 0, 0), rz1}, {2, 0, "r", ZtPoint(5, 0, 0), rz1}});
    EXPECT_EQ(match(a, b), std::make_pair(false, unchanged));
}

TEST(HierarchyMatchTest, OffsetsDifferingBeyondTheToleranceFailUnlessTranslationIsDriven)
{
    // The limit lies at 0.001, so 0.0009 passes and 0.002 does not. The ignore flag lifts it only
    // for a body whose map drives a translation, as code 1 does.
    struct Case { std::vector<std::pair<int, int>> driven; float dx; bool ignore; bool matched; } cases[] = {
        {rz1, 0.0009f, false, true},
        {rz1, 0.002f, false, false},
        {rz1, 0.002f, true, false},   // the map drives no translation
        {tx1, 0.002f, false, false},
        {tx1, 0.002f, true, true},
    };
    for (const Case& c : cases) {
        Character a({{1, 0, "arm", ZtPoint(1, 0, 0), c.driven}});
        Character b({{1, 0, "arm", ZtPoint(1 + c.dx, 0, 0), c.driven}});
        EXPECT_EQ(match(a, b, c.ignore).first, c.matched) << c.dx << " " << c.ignore;
    }
}

TEST(HierarchyMatchTest, VariableSetsMustAgreeWhereBodyMapsAreCompared)
{
    Character a({{1, 0, "arm", ZtPoint(1, 0, 0), rz1}});
    Character b({{1, 0, "arm", ZtPoint(1, 0, 0), rz1}});
    // The body maps stay equal; only the fixed set of one side differs, and that is enough to
    // reject the pair. Adding the variable to the other side restores the match.
    b.mapping.fixedSet.ids.insert(1);
    EXPECT_FALSE(match(a, b).first);
    a.mapping.fixedSet.ids.insert(1);
    EXPECT_TRUE(match(a, b).first);
}

TEST(HierarchyMatchTest, PairsOfRejectedTrialsStayRecorded)
{
    // a is tried against b2 (which fits) and then b1, whose trial pairs x before failing on
    // y; that later write of x stays. z fails against b2 and fits b1.
    Character a({{1, 0, "a", ZtPoint(1, 0, 0), {}},
                 {2, 0, "z", ZtPoint(1, 0, 0), {}},
                 {3, 1, "x", ZtPoint(0, 1, 0), rz2},
                 {4, 1, "y", ZtPoint(0, 2, 0), rz3},
                 {5, 2, "zx", ZtPoint(0, 1, 0), rz2},
                 {6, 2, "zy", ZtPoint(0, 5, 0), rz3}});
    // b1 and b2 differ only in their second child, at (0, 5, 0) against (0, 2, 0). The first child
    // therefore fits in either trial and the mismatch shows only afterwards.
    Character b({{1, 0, "b2", ZtPoint(1, 0, 0), {}},
                 {2, 0, "b1", ZtPoint(1, 0, 0), {}},
                 {3, 1, "x2", ZtPoint(0, 1, 0), rz2},
                 {4, 1, "y2", ZtPoint(0, 2, 0), rz3},
                 {5, 2, "x1", ZtPoint(0, 1, 0), rz2},
                 {6, 2, "y1", ZtPoint(0, 5, 0), rz3}});
    // x1 appears under both x and zx, so the names are not one to one across the tree. The trial
    // of z against b2 leaves a wrong pair for zx too, but the later trial against b1 overwrites
    // it.
    EXPECT_EQ(match(a, b), std::make_pair(true, Names({{"root", "root"}, {"a", "b2"}, {"x", "x1"}, {"y", "y2"},
                                                      {"z", "b1"}, {"zx", "x1"}, {"zy", "y1"}})));
}

TEST(HierarchyMatchTest, DeepChainsMatch)
{
    // A long chain, walked without one call level per body.
    std::vector<Node> nodes;
    const int depth = 1000;
    // Body 1 hangs from the root and each later one from the body before it. All are driven, so no
    // part of the chain can be skipped.
    for (int i = 1; i <= depth; ++i)
        nodes.push_back({i, i - 1, "link", ZtPoint(0, 1, 0), rz1});
    Character a(nodes);
    Character b(nodes);
    std::map<ZtStr, ZtStr> names;
    EXPECT_TRUE(a.model.matchHierarchy(a.mapping, b.model, b.mapping, &names, false));
    // Pairs are keyed by name, so a thousand bodies called "link" share one entry.
    EXPECT_EQ(names.size(), 2u);   // "root" and "link"
}

}  // namespace
