// Slider groups of a drawable model (sorted index, lookup, re-setting, values, model data)
// and their binding to the slider groups of a mapping.
#include "ZagSliderGroup.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZaMapping.h"
#include "ZaModelData.h"
#include "ZtStatus.h"

namespace {

// One status entry reduced to its text and severity. Comparing both lets a test check the whole
// log with one equality, so an extra entry or a warning raised to an error fails it.
struct Message
{
    std::string text;
    bool error;
    bool operator==(const Message& o) const { return text == o.text && error == o.error; }
};

// gtest prints the elements of a failed vector comparison through this operator. It has to sit in
// the namespace of Message, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Message& m)
{
    return out << (m.error ? "error \"" : "warning \"") << m.text << "\"";
}

// Walks from the latest status to the older ones, so the newest message comes first in the result.
std::vector<Message> messages()
{
    std::vector<Message> out;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        out.push_back({s->message().chars(), s->isError()});
    return out;
}

ZaMDSliderGroup data(const char* name, const std::vector<std::string>& sliders)
{
    ZaMDSliderGroup d;
    d.name = name;
    ZtArray<ZtStr> names;
    names.setSize(int(sliders.size()));
    for (size_t i = 0; i < sliders.size(); ++i)
        names[int(i)] = sliders[i].c_str();
    d.setSliders(names);
    return d;
}

// The sliders go in through set(), so a group made here has id -1 and all its values at 0 until a
// test changes them.
ZagSliderGroup group(const char* name, const std::vector<std::string>& sliders)
{
    ZagSliderGroup g;
    g.set(data(name, sliders));
    return g;
}

// Copies the array into a std::vector, which gtest can compare and print. A count of 0 gives an
// empty range, so the items are not read then.
template <class T>
std::vector<T> values(const ZtArray<T>& a)
{
    return std::vector<T>(a.items(), a.items() + a.count());
}

// Keeps the order of the pairs, which the binding test relies on when it checks the order of the
// maps.
ZaMappingSliderGroup mappingGroup(const char* name, const std::vector<std::pair<std::string, int>>& sliders)
{
    ZaMappingSliderGroup g;
    g.name = name;
    for (const auto& s : sliders) {
        ZaMappingSlider slider;
        slider.name = s.first.c_str();
        slider.sysVarId = s.second;
        g.sliders.push_back(slider);
    }
    return g;
}

class SliderGroupTest : public ::testing::Test
{
protected:
    // The status log is global to the process. Entries left by another test would show up in
    // messages() and break the exact comparisons, hence the clearing on both sides of each test.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

}  // namespace

TEST_F(SliderGroupTest, TheSortedIndexOrdersTheNamesAndLookupUsesIt)
{
    ZagSliderGroup g = group("face", {"b", "a", "c"});
    EXPECT_EQ(g.id, -1);
    EXPECT_EQ(g.name, "face");
    // The index holds positions in the given order, sorted by name: a is at 1, b at 0 and c at 2.
    // The names themselves stay where they were.
    EXPECT_EQ(values(g.sortedIndex), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(values(g.sliderValues), (std::vector<float>{0, 0, 0}));
    struct Case
    {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"c", 2}, Case{"a", 1}, Case{"b", 0}, Case{"d", -1}, Case{"", -1}, Case{"B", -1}})
        EXPECT_EQ(g.indexOf(ZtStr(c.name)), c.index) << c.name;
    EXPECT_EQ(g.indexOf(ZtStr()), -1);
}

TEST_F(SliderGroupTest, NamesCompareByteWiseAndCaseSensitively)
{
    ZagSliderGroup g = group("g", {"a", "A", "b", "B", "_"});
    // In ASCII the underscore (95) lies between the capitals (from 65) and the small letters (from
    // 97), so it separates the two pairs.
    EXPECT_EQ(values(g.sortedIndex), (std::vector<int>{1, 3, 4, 0, 2}));   // A B _ a b
    EXPECT_EQ(g.indexOf(ZtStr("A")), 1);
    EXPECT_EQ(g.indexOf(ZtStr("a")), 0);
    EXPECT_EQ(g.indexOf(ZtStr("_")), 4);
    EXPECT_EQ(g.indexOf(ZtStr("c")), -1);
}

TEST_F(SliderGroupTest, EveryNameOfALargerGroupIsFoundAndNoOther)
{
    std::vector<std::string> names;
    // 37 and 61 have no common factor, so the product modulo 61 takes each value from 0 to 60 once
    // and no name repeats: i = 1 gives s74, i = 2 gives s26.
    for (int i = 0; i < 61; ++i)
        names.push_back("s" + std::to_string((i * 37) % 61 * 2));   // even numbers, scrambled
    ZagSliderGroup g = group("big", names);
    std::vector<std::string> sorted;
    for (int i = 0; i < g.sortedIndex.count(); ++i)
        sorted.push_back(names[size_t(g.sortedIndex[i])]);
    // The order is that of text, not of numbers: s10 comes before s2.
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(g.indexOf(ZtStr(names[i].c_str())), int(i)) << names[i];
        // Each odd name is absent but close to an existing one, such as s75 beside s74, so the
        // search has to end properly in the gaps as well as on hits.
        const std::string odd = "s" + std::to_string((i * 37) % 61 * 2 + 1);
        EXPECT_EQ(g.indexOf(ZtStr(odd.c_str())), -1) << odd;
    }
}

TEST_F(SliderGroupTest, AGroupWithoutSlidersFindsNothing)
{
    ZagSliderGroup g = group("empty", {});
    EXPECT_EQ(g.sortedIndex.count(), 0);
    for (const char* name : {"a", "", "empty"})
        EXPECT_EQ(g.indexOf(ZtStr(name)), -1) << name;
    // This group never went through set(), so the lookup has to cope with an index that was never
    // built.
    ZagSliderGroup fresh;
    EXPECT_EQ(fresh.indexOf(ZtStr("a")), -1);
}

TEST_F(SliderGroupTest, ResettingKeepsTheValuesOfTheSlidersThatStay)
{
    ZagSliderGroup g = group("face", {"smile", "blink"});
    g.id = 3;
    ZtArray<float> v;
    v.setSize(2);
    v[0] = 0.25f;
    v[1] = 0.75f;
    g.setValues(v);

    g.set(data("face2", {"smile", "blink", "frown"}));
    // set() drops the id assigned above, so an id has to be given again after each call. The
    // slider that is new starts at value 0.
    EXPECT_EQ(g.id, -1);
    EXPECT_EQ(g.name, "face2");
    EXPECT_EQ(values(g.sliderValues), (std::vector<float>{0.25f, 0.75f, 0.0f}));
    EXPECT_EQ(values(g.sortedIndex), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(g.indexOf(ZtStr("frown")), 2);

    g.set(data("face2", {"smile"}));
    EXPECT_EQ(values(g.sliderValues), (std::vector<float>{0.25f}));
    EXPECT_EQ(g.sliderNames.count(), 1);
    EXPECT_EQ(g.indexOf(ZtStr("blink")), -1);
}

TEST_F(SliderGroupTest, SetSlidersTakesNamesAndValuesAndLeavesIdAndName)
{
    ZagSliderGroup g = group("face", {"a"});
    g.id = 2;
    ZtArray<ZagSliderSetting> settings;
    settings.setSize(3);
    settings[0].name = "z";
    settings[0].value = 1.0f;
    settings[1].name = "m";
    settings[1].value = 0.5f;
    settings[2].name = "a";
    settings[2].value = -1.0f;
    // Unlike set(), this call takes the values from the settings and leaves the id alone. The
    // index is rebuilt all the same: a is at 2, m at 1 and z at 0.
    g.setSliders(settings);
    EXPECT_EQ(g.id, 2);
    EXPECT_EQ(g.name, "face");
    EXPECT_EQ(values(g.sliderValues), (std::vector<float>{1.0f, 0.5f, -1.0f}));
    EXPECT_EQ(values(g.sortedIndex), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(g.indexOf(ZtStr("m")), 1);

    // Fewer values than sliders fill the first ones only.
    ZtArray<float> v;
    v.setSize(1);
    v[0] = 9.0f;
    g.setValues(v);
    EXPECT_EQ(values(g.sliderValues), (std::vector<float>{9.0f, 0.5f, -1.0f}));
}

TEST_F(SliderGroupTest, ToModelDataCarriesNameAndSlidersButNoValues)
{
    ZagSliderGroup g = group("face", {"b", "a"});
    g.sliderValues[0] = 0.5f;
    ZaMDSliderGroup out;
    g.toModelData(out);
    EXPECT_EQ(out.name, "face");
    ASSERT_EQ(out.sliders.count(), 2);
    EXPECT_EQ(out.sliders[0], "b");
    EXPECT_EQ(out.sliders[1], "a");
    EXPECT_EQ(values(out.sortedIndex), (std::vector<int>{1, 0}));
}

// gtest runs suites whose names end in DeathTest before the others. The statement runs in a child
// process, so the abort does not end the test program.
TEST(SliderGroupDeathTest, MoreValuesThanSlidersAbort)
{
    ZagSliderGroup g = group("face", {"a"});
    ZtArray<float> v;
    v.setSize(2);
    EXPECT_DEATH(g.setValues(v), "2 values for the 1 sliders of group \"face\"");
}

TEST_F(SliderGroupTest, AMappingGroupBindsTheSlidersTheModelGroupHas)
{
    ZagSliderGroup other = group("body", {"y"});
    ZagSliderGroup face = group("face", {"p", "q", "r", "y"});
    ZtDArray<ZagSliderGroup*> modelGroups;
    // The null entry comes before the match, so the search by name has to step over it.
    modelGroups.append(nullptr);
    modelGroups.append(&other);
    modelGroups.append(&face);

    ZagSliderGroupMap map;
    map.setUp(mappingGroup("face", {{"x", 5}, {"y", 6}}), modelGroups);
    EXPECT_EQ(map.modelGroup, &face);
    // The unknown slider x leaves no gap: y, second in the mapping, becomes entry 0. An index into
    // maps is therefore not an index into the mapping's sliders. Position 3 is that of y in face;
    // in the group body it would be 0.
    ASSERT_EQ(map.maps.count(), 1);
    EXPECT_EQ(map.maps[0].modelSlider, 3);
    EXPECT_EQ(map.maps[0].sysVarId, 6);
    EXPECT_EQ(messages(), (std::vector<Message>{
                              {"The mapping specifies slider x, which doesn't exist in the model.", false}}));

    // Sliders keep the mapping's order; the first model group of the name counts.
    ZagSliderGroup shadow = group("face", {"r"});
    modelGroups.append(&shadow);
    ZtGlobalStatus().clear();
    // The same map is set up again, and the count of 2 shows that the earlier entry is replaced,
    // not added to. Had the later group of the name been taken, r would be at 0 and p would be
    // missing.
    map.setUp(mappingGroup("face", {{"r", 2}, {"p", 1}}), modelGroups);
    EXPECT_EQ(map.modelGroup, &face);
    ASSERT_EQ(map.maps.count(), 2);
    EXPECT_EQ(map.maps[0].modelSlider, 2);
    EXPECT_EQ(map.maps[0].sysVarId, 2);
    EXPECT_EQ(map.maps[1].modelSlider, 0);
    EXPECT_EQ(map.maps[1].sysVarId, 1);
    EXPECT_TRUE(messages().empty());

    ZagSliderMap unbound;
    EXPECT_EQ(unbound.modelSlider, -1);
    EXPECT_EQ(unbound.sysVarId, -1);
}

TEST_F(SliderGroupTest, AGroupTheModelLacksIsAnErrorAndEmptiesTheMap)
{
    ZagSliderGroup face = group("face", {"x"});
    ZtDArray<ZagSliderGroup*> modelGroups;
    modelGroups.append(&face);
    ZagSliderGroupMap map;
    map.setUp(mappingGroup("face", {{"x", 1}}), modelGroups);
    ASSERT_EQ(map.maps.count(), 1);

    // Group names are case-sensitive too. With no group found the sliders are not looked up, so
    // the unknown slider adds no warning of its own, and the binding from the call before must be
    // gone.
    map.setUp(mappingGroup("Face", {{"x", 1}, {"nothing", 2}}), modelGroups);
    EXPECT_EQ(map.modelGroup, nullptr);
    EXPECT_EQ(map.maps.count(), 0);
    EXPECT_EQ(messages(), (std::vector<Message>{
                              {"The mapping specifies a slider group that doesn't exist in the model.", true}}));

    ZtGlobalStatus().clear();
    // A missing group is an error even when the mapping asks for no sliders in it.
    map.setUp(mappingGroup("face", {}), ZtDArray<ZagSliderGroup*>());
    EXPECT_TRUE(ZtLastStatusIsError());
}
