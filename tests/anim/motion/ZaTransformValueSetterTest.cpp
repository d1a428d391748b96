/*
 * Checks writing a wanted value to a transform through its system variables while some of them are
 * held fixed. A setter pairs one transform with an optional ZaFixedSysVarSet; with no set, or a
 * disabled one, the variables are free to change. For a combination, fixed terms are folded into
 * the constant and the change is shared among the free terms. The tests run setValue on small
 * frames and compare all the values afterwards, so a write to a fixed variable shows up.
 */
#include "ZaTransformValueSetter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MotionTestUtil.h"
#include "ZaFixedSysVarSet.h"
#include "ZaFrame.h"
#include "ZaUnlockedTransform.h"

namespace {

std::vector<int> vectorOf(const ZtArray<int>& ids)
{
    return std::vector<int>(ids.items(), ids.items() + ids.count());
}

ZaFixedSysVarSet fixedOf(std::initializer_list<int> ids, bool enabled = true)
{
    ZaFixedSysVarSet set;
    set.enabled = enabled;
    set.ids = std::set<int>(ids);
    return set;
}

// constant 1, 2 * v1 + 1 * v2
const ZaCombTranslation kComb(0, arrayOf<float>({2, 1}), arrayOf<int>({1, 2}), 1.0f);

TEST(ZaTransformValueSetterTest, CombinationWritesLeaveFixedVariables)
{
    struct Case
    {
        const char* what;
        std::vector<int> fixed;
        bool enabled;
        bool useSet;
        std::vector<float> values;
    };
    // With id 2 fixed the constant becomes 2 and v1 alone takes (9 - 4) * 2 / 4.
    const Case cases[] = {
        {"no set", {}, true, false, {3, 2}},
        {"id 1 fixed", {1}, true, true, {1, 6}},
        {"id 2 fixed", {2}, true, true, {3.5f, 1}},
        {"all fixed", {1, 2}, true, true, {1, 1}},
        {"disabled set", {1, 2}, false, true, {3, 2}},
        {"other ids fixed", {3, 7}, true, true, {3, 2}},
    };
    for (const Case& c : cases) {
        ZaFixedSysVarSet set;
        set.enabled = c.enabled;
        set.ids.insert(c.fixed.begin(), c.fixed.end());
        ZaFrame frame = frameOf({1, 1});
        // The frame starts at 1 + 2 * 1 + 1 * 1 = 4 and has to reach 9. With no set, the missing 5
        // is shared by coefficient over the sum of squares, 4 + 1: v1 gains 5 * 2 / 5 = 2 and v2
        // gains 5 * 1 / 5 = 1, giving 3 and 2. With both ids fixed the frame stays as it was.
        ZaTransformValueSetter(kComb, c.useSet ? &set : nullptr).setValue(frame, 9);
        EXPECT_EQ(c.values, valuesOf(frame)) << c.what;
    }
}

TEST(ZaTransformValueSetterTest, PartialCombinationKeepsTheValueInItsFrame)
{
    const ZaFixedSysVarSet set = fixedOf({1, 9});
    const ZaCombRotation comb(1, arrayOf<float>({2, 1, 4}), arrayOf<int>({1, 2, 9}), 1.0f);
    const ZaTransformValueSetter setter(comb, &set);
    const ZaFrame frame = frameOf({3, 5});
    const ZaPartialSysVarComb partial(setter, comb.sysVarComb(), frame);
    EXPECT_EQ(1, partial.termCount());
    EXPECT_EQ(2, partial.termId(0));
    EXPECT_EQ(1.0f, partial.termCoefficient(0));
    EXPECT_EQ(7.0f, partial.constant());   // 2 * 3 + 1; the fixed id 9 lies beyond the frame
    // Both sides come to 12: 7 + 1 * 5 for the partial and 1 + 2 * 3 + 1 * 5 for the whole, with
    // id 9 adding nothing.
    EXPECT_EQ(comb.value(frame), partial.value(frame));
}

TEST(ZaTransformValueSetterTest, SimpleTransforms)
{
    const ZaFixedSysVarSet set = fixedOf({1});
    struct Case { const char* what; ZaRotation rotation; std::vector<float> values; };
    // Ids count from 1, so id 2 is the second value of the frame. Id 0 means locked; a write to
    // it, or to an id past the end, changes nothing.
    const Case cases[] = {
        {"fixed", ZaRotation(0, 1), {1, 2}},
        {"free", ZaRotation(0, 2), {1, 9}},
        {"locked", ZaRotation(0, 0), {1, 2}},
        {"beyond the frame", ZaRotation(0, 3), {1, 2}},
    };
    for (const Case& c : cases) {
        ZaFrame frame = frameOf({1, 2});
        ZaTransformValueSetter(c.rotation, &set).setValue(frame, 9);
        EXPECT_EQ(c.values, valuesOf(frame)) << c.what;
    }
}

TEST(ZaTransformValueSetterTest, FreeIdsAndNames)
{
    const ZaFixedSysVarSet set = fixedOf({1});
    const ZaCombRotation comb(0, arrayOf<float>({1, 1, 1}), arrayOf<int>({1, 2, 1}), 0);
    const ZaTransformValueSetter combSetter(comb, &set);
    EXPECT_EQ(std::vector<int>({2}), vectorOf(combSetter.freeSysVarIds()));
    EXPECT_TRUE(combSetter.isFreeSysVar(2));
    EXPECT_FALSE(combSetter.isFreeSysVar(1));
    EXPECT_FALSE(combSetter.isFreeSysVar(3));
    // A combination is not simple even when one free variable is left. A refused call must leave
    // the caller's id alone, and the -7 would reveal a write.
    int id = -7;
    EXPECT_FALSE(combSetter.freeSimpleSysVarId(id));
    EXPECT_EQ(-7, id);
    EXPECT_STREQ("CR", combSetter.kindName(true));

    struct Case { int sysVarId; bool free; const char* full; const char* brief; };
    // A simple transform on a fixed variable is named as a combination, since it has become a
    // constant. Id 0 is not free either but keeps its plain name.
    const Case cases[] = {
        {2, true, "Translation", "T"},
        {1, false, "Combination Translation", "CT"},
        {0, false, "Translation", "T"},
    };
    for (const Case& c : cases) {
        const ZaTranslation t(0, c.sysVarId);
        const ZaTransformValueSetter setter(t, &set);
        int got = -7;
        EXPECT_EQ(c.free, setter.freeSimpleSysVarId(got)) << c.sysVarId;
        EXPECT_EQ(c.free ? c.sysVarId : -7, got) << c.sysVarId;
        EXPECT_EQ(c.free, setter.isFreeSysVar(c.sysVarId)) << c.sysVarId;
        EXPECT_EQ(c.free ? std::vector<int>({c.sysVarId}) : std::vector<int>(),
                  vectorOf(setter.freeSysVarIds()))
            << c.sysVarId;
        EXPECT_STREQ(c.full, setter.kindName(false)) << c.sysVarId;
        EXPECT_STREQ(c.brief, setter.kindName(true)) << c.sysVarId;
    }

    const ZaRotation fixedRotation(2, 1);
    EXPECT_STREQ("Combination Rotation", ZaTransformValueSetter(fixedRotation, &set).kindName(false));
    EXPECT_STREQ("Rotation", ZaTransformValueSetter(fixedRotation, nullptr).kindName(false));
}

}  // namespace
