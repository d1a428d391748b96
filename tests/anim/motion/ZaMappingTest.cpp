/*
 * Checks how a mapping ties body maps to numbered system variables, where id 0 stands for a locked
 * transform and real ids count from 1. Small helpers build body maps and slider groups from plain
 * lists, the tests drive them through a mapping, and the outcome is read back as vectors or as
 * text so that a failed comparison prints readably. Errors do not come back through return values
 * alone: they also land in the global status, which is shared state, so the fixture empties it
 * around each test and loops over cases empty it again for each case. The last test covers the
 * variant that can declare some variables fixed.
 */
#include "ZaMapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaFixedVarMapping.h"
#include "ZaModel.h"
#include "ZtCoordSystem.h"

namespace {

// A body map in normal form from the ids of tx ty tz rx ry rz (0: locked).
ZaUnlockedBodyMap bodyMapOf(int body, std::vector<int> ids)
{
    // Exactly the first six entries of ids are read, so a shorter vector would be read past its
    // end. The rotations are passed as rx ry rz, while the texts compared further down show them
    // as rz ry rx.
    ZaUnlockedBodyMap b(body);
    for (int dof = 1; dof <= 6; ++dof)
        b.append(dof, ids[dof - 1]);
    b.normalize();
    return b;
}

std::vector<int> valuesOf(const ZtArray<int>& a)
{
    return std::vector<int>(a.items(), a.items() + a.count());
}

// Sliders keep the order given here, and neither repeated names nor unused variable ids are
// rejected. Several tests depend on both.
ZaMappingSliderGroup groupOf(const char* name, std::vector<std::pair<const char*, int>> sliders)
{
    ZaMappingSliderGroup g;
    g.name = name;
    for (const auto& s : sliders)
        g.sliders.push_back(ZaMappingSlider{ZtStr(s.first), s.second});
    return g;
}

class ZaMappingTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaMappingTest, BodyMapsAndTheIndex)
{
    ZaMapping mapping;
    EXPECT_TRUE(mapping.addBodyMapCopy(bodyMapOf(10, {1, 0, 0, 0, 0, 0})));
    // The index is addressed by body id, so a lone body 10 needs 10 + 1 = 11 slots, with null in
    // slots 0 to 9. A lookup outside the slots, on either side, must give null too.
    EXPECT_EQ(11, mapping.bodyMapIndex.count());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(nullptr, mapping.bodyMapIndex[i]);
    EXPECT_EQ(nullptr, mapping.bodyMap(11));
    EXPECT_EQ(nullptr, mapping.bodyMap(-1));
    // The result follows the highest variable id and not the number of ids in use: ids 1 and 3
    // give 3. Body 4 has all transforms locked and therefore leaves it at 3.
    EXPECT_EQ(3, mapping.addBodyMap(bodyMapOf(2, {0, 0, 0, 3, 0, 0})));
    EXPECT_EQ(3, mapping.addBodyMap(bodyMapOf(4, {0, 0, 0, 0, 0, 0})));

    // The two values lie just outside the permitted range at either end. Every round reports
    // twice, once for adopting and once for moving, and the expected list is newest first, which
    // is why 1000001 comes ahead of -1.
    for (int bad : {-1, 1000001}) {
        EXPECT_FALSE(mapping.adoptBodyMap(new ZaUnlockedBodyMap(bad)));
        EXPECT_FALSE(mapping.moveBodyMap(10, bad));
    }
    EXPECT_EQ((std::vector<std::string>{
                  "E: Invalid body id 1000001: body ids run from 0 to 1000000.",
                  "E: Invalid body id 1000001: body ids run from 0 to 1000000.",
                  "E: Invalid body id -1: body ids run from 0 to 1000000.",
                  "E: Invalid body id -1: body ids run from 0 to 1000000."}),
              taggedMessageTexts());
    // The refused moves must leave body 10 where it was. The text follows the order of insertion,
    // not the order of the ids.
    EXPECT_EQ("10 2 4", bodyIdsOf(mapping));

    // A move has to keep three things in step: the old index slot becomes null, the body map's own
    // id changes, and the index grows to 20 + 1 = 21 slots.
    EXPECT_TRUE(mapping.moveBodyMap(10, 20));
    EXPECT_EQ(nullptr, mapping.bodyMap(10));
    ASSERT_TRUE(mapping.bodyMap(20));
    EXPECT_EQ(20, mapping.bodyMap(20)->bodyId);
    EXPECT_EQ(21, mapping.bodyMapIndex.count());
    EXPECT_TRUE(mapping.moveBodyMap(10, 5));   // nothing at 10: nothing happens
    EXPECT_EQ(nullptr, mapping.bodyMap(5));

    // Body 4 has no variable and goes, while 20 and 2 stay. The moved map still comes first, so
    // moving changes its id but not its place in the array.
    mapping.removeUndrivenBodyMaps();
    EXPECT_EQ("20 2", bodyIdsOf(mapping));
    EXPECT_EQ(nullptr, mapping.bodyMap(4));
    mapping.removeBodyMap(2);
    EXPECT_EQ("20", bodyIdsOf(mapping));
    EXPECT_EQ(nullptr, mapping.bodyMap(2));

    mapping.clear();
    EXPECT_EQ(0, mapping.bodyMapCount());
    EXPECT_EQ(21, mapping.bodyMapIndex.count());   // the index keeps its size
    EXPECT_EQ(0, mapping.numSysVars());
}

TEST_F(ZaMappingTest, SystemVariableBookkeeping)
{
    ZaMapping mapping;
    // Ids are spread over the places that can hold one: transforms use 3 and 7, an attribute 9, a
    // scale 8, and the sliders 12 and 7. Each figure expected below depends on which of these
    // places a method looks at.
    ZaUnlockedBodyMap a = bodyMapOf(1, {3, 0, 0, 0, 0, 7});
    a.attributes.append(ZaBodyMapAttribute(ZtStr("w"), 9, ZaBodyMapAttribute::Float));
    mapping.addBodyMapCopy(a);
    ZaUnlockedBodyMap b = bodyMapOf(2, {0, 0, 0, 0, 0, 0});
    b.scaleY = 8;
    mapping.addBodyMapCopy(b);
    mapping.sliderGroups.push_back(groupOf("face", {{"smile", 12}, {"blink", 7}}));
    mapping.materialTextureIndexMaps.append(ZaMaterialTextureIndexMap{1, 50});   // does not count

    // The body maps alone reach 9 through the attribute; the whole mapping reaches 12 through the
    // slider "smile".
    EXPECT_EQ(9, mapping.maxBodyMapSysVarId());
    EXPECT_EQ(12, mapping.updateNumSysVars());
    ZtDArray<int> used;
    mapping.usedSysVarIds(used);
    // Scale, attribute and slider ids are left out here, since this list holds the ids used by
    // transforms. Compaction works from the same set.
    EXPECT_EQ((std::vector<int>{3, 7}), valuesOf(used));

    // Compaction closes the gaps and returns the former ids in order, so that entry i holds the
    // old id of new variable i + 1: old 3 becomes 1 and old 7 becomes 2. A caller needs this list
    // to carry other data over to the new numbers.
    const ZtDArray<int> old = mapping.compactSysVarIds();
    EXPECT_EQ((std::vector<int>{3, 7}), valuesOf(old));
    EXPECT_EQ("tx=1 ty=0 tz=0 rz=2 ry=0 rx=0", transformsOf(*mapping.bodyMap(1)));
    EXPECT_EQ(0, mapping.sliderSysVarId(ZtStr("smile"), "face"));   // no transform uses 12
    // The slider shared id 7 with rz of body 1 and must follow it to 2, or it would drive another
    // variable.
    EXPECT_EQ(2, mapping.sliderSysVarId(ZtStr("blink"), "face"));
    EXPECT_EQ(9, mapping.numSysVars());   // the attribute's id is not renumbered

    ZtDArray<int> bodies;
    // The 5 is there to show that the result replaces the list's contents. Id 0 means locked and
    // so matches no body, even though body 1 has locked transforms.
    bodies.append(5);
    mapping.bodiesUsingSysVar(bodies, 0);
    EXPECT_EQ(0, bodies.count());
    // Variable 2 is the former 7, which drives rz of body 1.
    mapping.bodiesUsingSysVar(bodies, 2);
    EXPECT_EQ((std::vector<int>{1}), valuesOf(bodies));

    ZaMapping empty;
    empty.addBodyMapCopy(bodyMapOf(1, {0, 0, 0, 0, 0, 0}));
    // The list still holds 3 and 7 from above, so a count of 0 proves that it is emptied even when
    // no variable is found.
    empty.usedSysVarIds(used);
    EXPECT_EQ(0, used.count());
}

TEST_F(ZaMappingTest, RenumberingKeepsIdsOutsideTheTable)
{
    ZaMapping mapping;
    mapping.addBodyMapCopy(bodyMapOf(1, {2, 5, 0, 0, 0, 0}));
    mapping.sliderGroups.push_back(groupOf("g", {{"a", 2}, {"b", 5}}));
    ZtDArray<int> table;
    table.append(10);
    table.append(20);
    table.append(30);
    // Old id n takes table entry n - 1, so 2 becomes 20. Id 5 lies beyond the three entries and
    // stays 5, and 0 stays locked. Transforms and sliders must follow the same rule to remain
    // linked.
    mapping.renumberSysVars(table);
    EXPECT_EQ("tx=20 ty=5 tz=0 rz=0 ry=0 rx=0", transformsOf(*mapping.bodyMap(1)));
    EXPECT_EQ(20, mapping.sliderSysVarId(ZtStr("a"), "g"));
    EXPECT_EQ(5, mapping.sliderSysVarId(ZtStr("b"), "g"));
}

TEST_F(ZaMappingTest, SharedVariables)
{
    ZaMapping mapping;
    // Built by hand and not normalized, so this body has just two transforms, both on variable 4.
    // That makes sharing within one body visible.
    ZaUnlockedBodyMap a(3);
    a.append(1, 4);
    a.append(2, 4);
    mapping.addBodyMapCopy(a);
    mapping.addBodyMapCopy(bodyMapOf(1, {0, 0, 0, 4, 0, 0}));
    mapping.addBodyMapCopy(bodyMapOf(2, {5, 0, 0, 0, 0, 0}));
    const ZaUnlockedTransform* tx3 = (*mapping.bodyMap(3))[0];
    ZtDArray<int> bodies;
    mapping.bodiesSharingSysVars(bodies, tx3);
    EXPECT_EQ((std::vector<int>{1, 3}), valuesOf(bodies));   // its own body through ty
    EXPECT_TRUE(mapping.sharesSysVar(tx3));
    // Variable 5 has a single user, the transform asked about, and a transform does not share with
    // itself.
    EXPECT_FALSE(mapping.sharesSysVar(mapping.bodyMap(2)->txTransform()));

    ZtList<ZaUnlockedTransform*> users;
    mapping.transformsUsingSysVar(users, 4);
    // This counts transforms and not bodies: tx and ty of body 3 plus rx of body 1.
    EXPECT_EQ(3, users.count());

    ZtList<ZaUnlockedBodyMap*> list;
    ZaUnlockedBodyMap x = bodyMapOf(1, {2, 5, 0, 0, 0, 0});
    ZaUnlockedBodyMap y = bodyMapOf(2, {5, 0, 0, 0, 0, 0});
    list.append(&x);
    list.append(&y);
    // The list points to local objects, so the mapping has to make its own copies instead of
    // taking ownership. Ids 2, 5 and 5 give two distinct variables.
    ZaMapping fromList(list);
    EXPECT_EQ(2, fromList.numSysVars());   // distinct ids, not the highest
    EXPECT_NE(&x, fromList.bodyMap(1));
}

TEST_F(ZaMappingTest, Equality)
{
    // Every case gets a freshly built mapping, so that it differs from the reference by its own
    // change and nothing else.
    auto base = [] {
        ZaMapping m;
        m.addBodyMapCopy(bodyMapOf(1, {1, 0, 0, 0, 0, 0}));
        m.addBodyMapCopy(bodyMapOf(2, {2, 0, 0, 0, 0, 0}));
        m.sliderGroups.push_back(groupOf("g", {{"a", 1}, {"b", 2}}));
        m.addInclude(ZtStr("inc"), 10, -1);
        m.updateNumSysVars();
        return m;
    };
    struct Case { const char* what; void (*change)(ZaMapping&); bool equal; };
    const Case cases[] = {
        {"itself", [](ZaMapping&) {}, true},
        {"another number of variables", [](ZaMapping& m) { m.setNumSysVars(99); }, true},
        {"body maps in another order",
         [](ZaMapping& m) {
             // The copy has to be taken before the removal, after which the lookup for body 1
             // finds nothing. Adding it again puts it behind body 2.
             ZaUnlockedBodyMap first(*m.bodyMap(1));
             m.removeBodyMap(1);
             m.addBodyMapCopy(first);
         },
         true},
        {"another transform", [](ZaMapping& m) { (*m.bodyMap(2))[0]->setSysVarId(3); }, false},
        {"a body map fewer", [](ZaMapping& m) { m.removeBodyMap(2); }, false},
        {"another body id",
         [](ZaMapping& m) { m.moveBodyMap(2, 3); },
         false},
        {"sliders in another order", [](ZaMapping& m) { std::swap(m.sliderGroups[0].sliders[0], m.sliderGroups[0].sliders[1]); },
         false},
        {"another slider id", [](ZaMapping& m) { m.sliderGroups[0].sliders[0].sysVarId = 5; }, false},
        {"another body offset", [](ZaMapping& m) { (*m.includes[0])->bodyIdOffset = 11; }, false},
        {"another variable offset", [](ZaMapping& m) { (*m.includes[0])->sysVarIdOffset = 0; }, false},
        {"another file", [](ZaMapping& m) { (*m.includes[0])->fileName = "other"; }, false},
        {"a material map more", [](ZaMapping& m) { m.materialTextureIndexMaps.append(ZaMaterialTextureIndexMap{1, 1}); },
         false},
    };
    const ZaMapping reference = base();
    for (const Case& c : cases) {
        ZaMapping m = base();
        c.change(m);
        // Both directions are compared because the check could otherwise walk over the body maps
        // of one side and miss what only the other side has.
        EXPECT_EQ(c.equal, m == reference) << c.what;
        EXPECT_EQ(c.equal, reference == m) << c.what;
    }
    // A body map of A with its id twice in B: every one must equal it.
    ZaMapping twice = base();
    // Bodies are now 1, 2, 1 here and 1, 2, 3 in the other mapping, so comparing the counts cannot
    // tell them apart.
    twice.adoptBodyMap(new ZaUnlockedBodyMap(bodyMapOf(1, {1, 0, 0, 0, 0, 0})));
    ZaMapping three = base();
    three.addBodyMapCopy(bodyMapOf(3, {3, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(twice != three);   // same count; 3 is missing in twice
    // With this order reversed, each body map of twice has an equal partner in three; the
    // difference shows only when body 3 is looked up in twice.
    EXPECT_TRUE(three != twice);

    ZaMapping copy(reference);
    EXPECT_TRUE(copy == reference);
    EXPECT_NE(copy.bodyMap(1), reference.bodyMap(1));
    // The number of variables needs its own check, since equality ignores it.
    EXPECT_EQ(reference.numSysVars(), copy.numSysVars());
}

TEST_F(ZaMappingTest, Merging)
{
    // The source of the merges: bodies 1, 2 and 3 with variables 1 to 4. Body 3 has no variable,
    // yet it takes part and can collide.
    ZaMapping four;
    four.addBodyMapCopy(bodyMapOf(1, {1, 0, 0, 0, 0, 4}));
    four.addBodyMapCopy(bodyMapOf(2, {2, 3, 0, 0, 0, 0}));
    four.addBodyMapCopy(bodyMapOf(3, {0, 0, 0, 0, 0, 0}));
    four.updateNumSysVars();
    four.sliderGroups.push_back(groupOf("g", {{"a", 1}}));

    {
        ZaMapping ten;
        ten.addBodyMapCopy(bodyMapOf(20, {10, 0, 0, 0, 0, 0}));
        ten.updateNumSysVars();
        // Offset -1 stands for the target's own variable count, here 10. Variables 1 to 4 become
        // 11 to 14, bodies 1 to 3 become 101 to 103, and the new count 14 is returned.
        EXPECT_EQ(14, ten.merge(four, 100, -1));
        EXPECT_EQ("tx=11 ty=0 tz=0 rz=14 ry=0 rx=0", transformsOf(*ten.bodyMap(101)));
        EXPECT_EQ("tx=12 ty=13 tz=0 rz=0 ry=0 rx=0", transformsOf(*ten.bodyMap(102)));
        EXPECT_EQ(0u, ten.sliderGroups.size());   // only body maps are merged
        EXPECT_TRUE(taggedMessageTexts().empty());
    }
    struct Case
    {
        const char* what;
        int bodyOffset;
        int varOffset;
        // The body ids expected after the refused merge. Body maps added before the failing one
        // stay in the target.
        const char* bodies;
        int numSysVars;
        const char* message;
    };
    // Variable offsets are judged before any body is added, so those cases leave "20" alone: 5 is
    // below the 10 variables in use, and 999999 + 4 passes 1000000. Body ids are judged one at a
    // time: 1 + 999999 is still added, 2 + 999999 is not. The last case needs the sum formed in a
    // type wider than 32 bits, as 2147483647 + 1 must be reported as 2147483648.
    const Case cases[] = {
        {"offset -1 on body 1", -1, 10, "20", 10, "E: The resulting body id 0 would be invalid."},
        {"a body id above the bound", 999999, 10, "20 1000000", 10,
         "E: The resulting body id 1000001 would be invalid."},
        {"the third body map collides", 20, 10, "20 21 22", 10,
         "E: The resulting mapping would contain two mappings for body id 23."},
        {"overlapping variables", 100, 5, "20", 10,
         "E: The resulting mapping would have overlapping system variable ids."},
        {"variables beyond the bound", 100, 999999, "20", 10,
         "E: The resulting mapping would have system variable ids above 1000000."},
        {"an offset that would overflow", 2147483647, 10, "20", 10, "E: The resulting body id 2147483648 would be invalid."},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaMapping ten;
        ten.addBodyMapCopy(bodyMapOf(20, {10, 0, 0, 0, 0, 0}));
        // The label is turned into a string because comparing two character pointers would compare
        // addresses. Body 23 is what 3 + 20 runs into, and as it was there first it also stands
        // before 21 and 22 in the expected order.
        if (std::string(c.what) == "the third body map collides")
            ten.addBodyMapCopy(bodyMapOf(23, {0, 0, 0, 0, 0, 0}));
        ten.updateNumSysVars();
        EXPECT_EQ(0, ten.merge(four, c.bodyOffset, c.varOffset)) << c.what;
        std::string expectedBodies = c.bodies;
        if (std::string(c.what) == "the third body map collides")
            expectedBodies = "20 23 21 22";
        EXPECT_EQ(expectedBodies, bodyIdsOf(ten)) << c.what;
        // A refused merge returns 0 but leaves the target's count at 10, even where bodies have
        // already been added.
        EXPECT_EQ(c.numSysVars, ten.numSysVars()) << c.what;
        EXPECT_EQ(std::vector<std::string>{c.message}, taggedMessageTexts()) << c.what;
    }
    // Without variables any offset goes.
    ZaMapping none;
    none.addBodyMapCopy(bodyMapOf(1, {0, 0, 0, 0, 0, 0}));
    ZaMapping ten;
    ten.addBodyMapCopy(bodyMapOf(20, {10, 0, 0, 0, 0, 0}));
    ten.updateNumSysVars();
    // Offset 0 would overlap variables 1 to 10 if the source had any. The count therefore stays
    // 10.
    EXPECT_EQ(10, ten.merge(none, 5, 0));

    ZaMapping assigned;
    four.addInclude(ZtStr("x"), 0, -1);
    // By now ten holds bodies 20 and 6 and still 10 variables, so four's variables again end at
    // 14. The include just added to four must not reach the result.
    EXPECT_EQ(14, assigned.assignAndMerge(ten, four, 100, -1));
    EXPECT_EQ(0, assigned.includes.count());
}

TEST_F(ZaMappingTest, CompareTransforms)
{
    ZaModel model;
    model.addReferenceBody();
    model.createBody(1, 0, "hips", ZtIdentityCoordSystem);
    model.createBody(2, 1, "spine", ZtIdentityCoordSystem);

    ZaMapping target;
    // The comparison runs from the source's side: each of its body maps is looked up in the
    // target. Bodies 1 and 2 have counterparts, 4 exists here alone.
    target.addBodyMapCopy(bodyMapOf(1, {1, 0, 0, 0, 0, 0}));
    target.addBodyMapCopy(bodyMapOf(2, {2, 0, 0, 0, 0, 0}));
    target.addBodyMapCopy(bodyMapOf(4, {4, 0, 0, 0, 0, 0}));   // no source: not reported

    struct Case { const char* what; ZaUnlockedBodyMap extra; const ZaModel* model; const char* message; };
    // The model serves to put a name into the message. Without a model, or when the model lacks
    // the body as with 9, the text falls back to the id. The third case repeats body 1 with equal
    // transforms, which counts as a match.
    const Case cases[] = {
        {"differs, named", bodyMapOf(2, {5, 0, 0, 0, 0, 0}), &model,
         "E: The transformations do not match for body \"spine\"."},
        {"differs, by id", bodyMapOf(2, {5, 0, 0, 0, 0, 0}), nullptr,
         "E: The transformations do not match for body with id of 2."},
        {"extra, named", bodyMapOf(1, {1, 0, 0, 0, 0, 0}), &model, ""},
        {"extra, no such body", bodyMapOf(9, {1, 0, 0, 0, 0, 0}), &model,
         "E: The source model has extra transformations for body with id of 9."},
    };
    for (const Case& c : cases) {
        ZtGlobalStatus().clear();
        ZaMapping source;
        source.addBodyMapCopy(bodyMapOf(1, {1, 0, 0, 0, 0, 0}));
        source.addBodyMapCopy(c.extra);
        const bool same = target.compareTransforms(source, c.model);
        // An empty message in the table means that the mappings match, so both the result and the
        // message list derive from it.
        EXPECT_EQ(std::string(c.message).empty(), same) << c.what;
        std::vector<std::string> expected;
        if (*c.message)
            expected.push_back(c.message);
        EXPECT_EQ(expected, taggedMessageTexts()) << c.what;
    }
    ZtGlobalStatus().clear();
    ZaMapping source;
    // A body with all transforms locked still counts as extra when the target does not have it.
    // The model must know body 3 before the comparison for "neck" to appear.
    source.addBodyMapCopy(bodyMapOf(3, {0, 0, 0, 0, 0, 0}));
    model.createBody(3, 2, "neck", ZtIdentityCoordSystem);
    EXPECT_FALSE(target.compareTransforms(source, &model));
    EXPECT_EQ(std::vector<std::string>{"E: The source model has extra transformations for body \"neck\"."},
              taggedMessageTexts());
}

TEST_F(ZaMappingTest, SliderGroups)
{
    ZaMapping mapping;
    // Two groups share the name "face" and both have a "smile", so the order of the groups
    // decides: the first match gives 1, not 4.
    mapping.sliderGroups.push_back(groupOf("face", {{"smile", 1}}));
    mapping.sliderGroups.push_back(groupOf("hands", {{"fist", 2}}));
    mapping.sliderGroups.push_back(groupOf("face", {{"blink", 3}, {"smile", 4}}));
    EXPECT_EQ(1, mapping.sliderSysVarId(ZtStr("smile"), "face"));
    EXPECT_EQ(3, mapping.sliderSysVarId(ZtStr("blink"), "face"));   // found in the second group
    // 0 is the answer for an unknown slider as well as for an unknown group; it cannot be mistaken
    // for a variable, as those start at 1.
    EXPECT_EQ(0, mapping.sliderSysVarId(ZtStr("wink"), "face"));
    EXPECT_EQ(0, mapping.sliderSysVarId(ZtStr("smile"), "feet"));
    EXPECT_EQ(&mapping.sliderGroups[1], mapping.findSliderGroup(ZtStr("hands")));
    EXPECT_EQ(nullptr, mapping.findSliderGroup(ZtStr("Hands")));
    // Removal takes every group of that name, which leaves one of the three.
    mapping.removeSliderGroup(ZtStr("face"));
    ASSERT_EQ(1u, mapping.sliderGroups.size());
    EXPECT_EQ("hands", textOf(mapping.sliderGroups[0].name));
}

TEST_F(ZaMappingTest, FixedVariables)
{
    ZaFixedVarMapping mapping;
    // Transform 1 uses variable 3, transform 5 uses 3 and 4, transform 6 uses 4, and transform 4
    // is a constant.
    ZaUnlockedBodyMap b(1);
    b.append(1, 3);
    b.append(4, ZtDArray<int>(), ZtDArray<float>(), 1.0f);   // no ids: never fixed
    ZtDArray<int> ids;
    ids.append(3);
    ids.append(4);
    ZtDArray<float> coefficients;
    coefficients.append(1.0f);
    coefficients.append(1.0f);
    b.append(5, ids, coefficients, 0.0f);
    b.append(6, 4);
    mapping.addBodyMapCopy(b);
    EXPECT_TRUE(mapping.fixedSet.enabled);
    mapping.fixedSet.ids = {3};

    // The variable list has one entry per use, so 3 appears for transforms 1 and 5. A transform is
    // fixed only when all its variables are, which leaves out 5 until 4 joins the set.
    EXPECT_EQ((std::vector<int>{3, 3}), valuesOf(mapping.fixedSysVarIds(1)));
    EXPECT_EQ((std::vector<int>{1}), valuesOf(mapping.fixedDOFs(1)));
    mapping.fixedSet.ids = {3, 4};
    EXPECT_EQ((std::vector<int>{1, 5, 6}), valuesOf(mapping.fixedDOFs(1)));
    EXPECT_EQ(0, mapping.fixedDOFs(2).count());
    ZtDArray<int> bodies;
    mapping.bodiesUsingSysVar(bodies, 4);
    // A fixed variable is treated as driving no body. Once the set is disabled, the same call
    // finds body 1 again.
    EXPECT_EQ(0, bodies.count());
    mapping.fixedSet.enabled = false;
    EXPECT_EQ(0, mapping.fixedSysVarIds(1).count());
    mapping.bodiesUsingSysVar(bodies, 4);
    EXPECT_EQ((std::vector<int>{1}), valuesOf(bodies));

    ZaFixedVarMapping a, b2;
    b2.fixedSet.enabled = false;
    EXPECT_TRUE(a.sameVariableSet(b2));   // both empty, whatever the flag
    a.fixedSet.ids = {1, 2};
    EXPECT_FALSE(a.sameVariableSet(b2));
    b2.fixedSet.ids = {1, 2};
    // The ids agree now, but one set is enabled and the other is not, and with ids present the
    // flag counts.
    EXPECT_FALSE(a.sameVariableSet(b2));
    b2.fixedSet.enabled = true;
    EXPECT_TRUE(a.sameVariableSet(b2));
}

}  // namespace
