// The :asf-scale factors of a drawable model's root children, and the sections read back.
#include "ZagModel.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaAMCConstant.h"
#include "ZaASFDocument.h"
#include "ZaScaling.h"
#include "ZaModelData.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZtStatus.h"
#include "anim/model/ModelTestUtil.h"
#include "anim/formats/ASFTestNodes.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

// A section; a null name for the default one.
ZaAMCASFScaleSection section(const char* name, float factor)
{
    ZaAMCASFScaleSection s;
    if (name)
        s.body = name;
    s.factor = factor;
    return s;
}

ZtList<ZaAMCASFScaleSection> listOf(const std::vector<ZaAMCASFScaleSection>& sections)
{
    ZtList<ZaAMCASFScaleSection> list;
    for (const ZaAMCASFScaleSection& s : sections)
        list.append(s);
    return list;
}

// A section reduced to what these tests compare, so that whole lists can be checked in one
// EXPECT_EQ and printed when they differ.
struct Entry
{
    std::string name;   // "(null)" for a null name
    float factor;
};

bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.factor == b.factor; }

std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.name << " " << e.factor; }

std::vector<Entry> entries(const ZtList<ZaAMCASFScaleSection>& list)
{
    std::vector<Entry> out;
    for (const ZaAMCASFScaleSection& s : list)
        out.push_back({s.body.isNull() ? "(null)" : s.body.chars(), s.factor});
    return out;
}

// Root children hips (1), stray_element_body (2) and prop (3); spine (4) under hips at
// (0, 1, 0).
struct Figure : public ::testing::Test
{
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        ZaModelData data;
        data.addBody(bodySection("hips", 1, "GLOBAL"));
        data.addBody(bodySection("stray_element_body", 2, "GLOBAL"));
        data.addBody(bodySection("prop", 3, "GLOBAL"));
        data.addBody(bodySection("spine", 4, "hips", ZtPoint(0, 1, 0)));
        model.setFromModelData(data);
        // A fatal failure here keeps the test body from running. The clear at the start of SetUp
        // keeps messages of earlier tests out of this check.
        ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // Index 0 to 3 is body id 1 to 4. Spine is no root child, so its value shows whether a call
    // reaches too deep.
    std::vector<float> factors() const
    {
        std::vector<float> out;
        for (int id = 1; id <= 4; ++id)
            out.push_back(model.body(id)->scaleFactor);
        return out;
    }
    // Sets a starting state without going through applyASFScaleFactors. f needs four values in id
    // order. Ascending ids refresh hips before spine, whose rest frame builds on that of hips.
    void setFactors(const std::vector<float>& f)
    {
        for (int id = 1; id <= 4; ++id) {
            model.body(id)->scaleFactor = f[static_cast<size_t>(id - 1)];
            model.body(id)->updateRestCoordSystem();
        }
    }

    ZagModel model;
};

} // namespace

TEST_F(Figure, FactorsFromSections)
{
    struct Case
    {
        std::string title;
        std::vector<float> before;   // hips, stray, prop, spine
        std::vector<ZaAMCASFScaleSection> sections;
        std::vector<float> after;
        // Whether a factor ends up different from before the call, beyond a small tolerance. Hips
        // at 2 with a section of 2 reports false, and so does a reset of 1.00005, which still ends
        // at exactly 1.
        bool changed;
    };
    const std::vector<float> ones = {1, 1, 1, 1};
    // The rules behind the rows: hips and prop fall back to 1, a section with their name sets
    // them, and the first default section with a factor above 0 sets those not named. The stray
    // body ends at 1 whatever names it: 6 before and a section of 5 give 1. Spine keeps its
    // factor.
    const std::vector<Case> cases = {
        {"empty list, nothing to reset", ones, {}, ones, false},
        {"empty list resets the root children", {2, 3, 1, 5}, {}, {1, 1, 1, 5}, true},
        {"a reset within the tolerance", {1.00005f, 1, 1, 1}, {}, ones, false},
        {"factors 0 and negative", ones,
         {section("hips", 0), section("prop", -2), section(nullptr, 0), section(nullptr, -1)}, ones, false},
        {"a named section", ones, {section("hips", 2)}, {2, 1, 1, 1}, true},
        {"the first default section only", ones, {section(nullptr, 3), section(nullptr, 4)}, {3, 1, 3, 1}, true},
        {"named wins over an earlier default", ones, {section(nullptr, 3), section("prop", 2)}, {3, 1, 2, 1}, true},
        {"a skipped default lets the next one apply", ones, {section(nullptr, 0), section(nullptr, 4)},
         {4, 1, 4, 1}, true},
        {"the stray body stays at 1", {1, 6, 1, 1}, {section("stray_element_body", 5), section(nullptr, 2)},
         {2, 1, 2, 1}, true},
        {"a later section of the same name sets it again", ones, {section("hips", 2), section("hips", 4)},
         {4, 1, 1, 1}, true},
        {"only root children are named", ones, {section("spine", 2), section("nobody", 3)}, ones, false},
        {"setting the factor it had", {2, 1, 1, 1}, {section("hips", 2)}, {2, 1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The cases share the fixture's model, so each one sets all four factors before its call.
        setFactors(c.before);
        EXPECT_EQ(model.applyASFScaleFactors(listOf(c.sections)), c.changed);
        EXPECT_EQ(factors(), c.after);
    }
}

// The call must also refresh the rest frames, down to bodies it does not name. Row 3 of the matrix
// holds the translation, so spine at Y 1 under hips scaled by 2 rests at Y 2.
TEST_F(Figure, FactorsUpdateTheRestFrames)
{
    model.applyASFScaleFactors(listOf({section("hips", 2)}));
    ZagBody* hips = model.body(1);
    ZagBody* spine = model.body(4);
    EXPECT_FLOAT_EQ(hips->restCoordSystem.m[0][0], 2.0f);
    EXPECT_FLOAT_EQ(spine->restCoordSystem.m[3][1], 2.0f);   // its offset in the scaled frame
    model.applyASFScaleFactors(listOf({}));
    EXPECT_FLOAT_EQ(hips->restCoordSystem.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(spine->restCoordSystem.m[3][1], 1.0f);
}

TEST_F(Figure, SectionsFromFactors)
{
    struct Case
    {
        std::string title;
        std::vector<float> factors;   // hips, stray, prop, spine
        std::vector<Entry> expected;  // after a kept section
    };
    // Only hips and prop count. When they agree, the list is emptied and gets one default section:
    // 2.5 and 2.5 do so whatever stray and spine hold. When they differ, as 1 and 2 do, a named
    // section for each is appended, and the factor 1 is written too.
    const std::vector<Case> cases = {
        {"all equal: one default section only", {2.5f, 1, 2.5f, 3}, {{"(null)", 2.5f}}},
        {"all 1", {1, 7, 1, 1}, {{"(null)", 1}}},
        {"different factors", {1, 1, 2, 1}, {{"kept", 9}, {"hips", 1}, {"prop", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        setFactors(c.factors);
        // Starts with an entry so that replacing the list and appending to it give different
        // results.
        ZtList<ZaAMCASFScaleSection> list = listOf({section("kept", 9)});
        model.asfScaleSections(list);
        EXPECT_EQ(entries(list), c.expected);
    }
}

// With no root child to describe, the list must stay as it was rather than be emptied or get a
// default section.
TEST_F(Figure, SectionsOfAModelWithoutRootChildren)
{
    ZagModel empty;
    ZtList<ZaAMCASFScaleSection> list = listOf({section("kept", 9)});
    empty.asfScaleSections(list);
    EXPECT_EQ(entries(list), (std::vector<Entry>{{"kept", 9}}));
    EXPECT_FALSE(empty.applyASFScaleFactors(list));

    // The stray body alone does not count as a root child, so this model behaves like the empty
    // one.
    ZaModelData onlyStray;
    onlyStray.addBody(bodySection("stray_element_body", 1, "GLOBAL"));
    model.setFromModelData(onlyStray);
    model.asfScaleSections(list);
    EXPECT_EQ(entries(list), (std::vector<Entry>{{"kept", 9}}));
}

TEST_F(Figure, SectionsRoundTrip)
{
    // Hips and prop differ, so the sections name each of them. Stray and spine sit at 1 because
    // the sections do not carry their factors, and another value would not come back.
    setFactors({2, 1, 3, 1});
    ZtList<ZaAMCASFScaleSection> list;
    model.asfScaleSections(list);
    setFactors({1, 1, 1, 1});
    EXPECT_TRUE(model.applyASFScaleFactors(list));
    EXPECT_EQ(factors(), (std::vector<float>{2, 1, 3, 1}));
}

namespace {

// The drawable arm of that skeleton: one vertex at (1, 1, 1) in each body.
struct Arm : public ::testing::Test
{
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        std::istringstream in(ArmASF);
        asf.read(in, ZtStr("."));
        ZaModelData data;
        data.addBody(bodySection("upper", 1, "GLOBAL"));
        data.addBody(bodySection("lower", 2, "upper", ZtPoint(2, 0, 0)));
        model.setFromModelData(data);
        ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
        for (int id = 1; id <= 2; ++id) {
            // Clears the body first so that vertices[0], which vertex() reads, is the one added
            // here. The rest positions are stored last, from the finished vertex.
            model.body(id)->vertices.resize(0);
            zagtest::addVertex(*model.body(id), 1, 1, 1);
            model.body(id)->rebuildEffectVertices();
            model.body(id)->storeRestPositions();
        }
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    ZtPoint vertex(int id) const
    {
        const ZagVertex* v = model.body(id)->vertices[0];
        return ZtPoint(v->x, v->y, v->z);
    }
    ZtPoint offset(int id) const { return model.body(id)->localTransformRef().translation(); }

    ZaASFDocument asf;
    ZagModel model;
};

} // namespace

TEST_F(Arm, ScalingsFromSectionsAppliedThenRemoved)
{
    ZaAMCASFScaleSection doubled;
    ZaAMCASFScale entry;
    entry.name = "upper";
    entry.operations.push_back(new ZaAMCASFScale::UniformFactor(2.0f));
    doubled.entries.push_back(entry);
    const ZtList<ZaAMCASFScaleSection> sections = listOf({doubled});

    EXPECT_TRUE(model.applyASFScaleScalings(sections, asf));
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    // undoScaling is non-null while a scaling is in force and null again once it is removed.
    ASSERT_TRUE(model.undoScaling != nullptr);
    expectPointNear(ZtPoint(2, 2, 2), vertex(1), 1e-5f);
    expectPointNear(ZtPoint(2, 2, 2), vertex(2), 1e-5f);   // lower takes the factor it inherits
    expectPointNear(ZtPoint(4, 0, 0), offset(2), 1e-5f);

    // Applying again starts from the unscaled model.
    EXPECT_TRUE(model.applyASFScaleScalings(sections, asf));
    // Scaling on top of the first result would give (4, 4, 4) here and (8, 0, 0) for the offset.
    expectPointNear(ZtPoint(2, 2, 2), vertex(1), 1e-5f);
    expectPointNear(ZtPoint(4, 0, 0), offset(2), 1e-5f);

    const ZtList<ZaAMCASFScaleSection> none;
    // An empty list removes the scaling in force. That is a change, so it returns true, unlike the
    // same call on an unscaled model.
    EXPECT_TRUE(model.applyASFScaleScalings(none, asf));
    EXPECT_TRUE(model.undoScaling == nullptr);
    expectPointNear(ZtPoint(1, 1, 1), vertex(1), 1e-5f);
    expectPointNear(ZtPoint(1, 1, 1), vertex(2), 1e-5f);
    expectPointNear(ZtPoint(2, 0, 0), offset(2), 1e-5f);
}

// With nothing to remove and nothing to apply the answer is false, and the positions are compared
// exactly since they must not be touched.
TEST_F(Arm, NoScalingsAndNoneInForceChangeNothing)
{
    const ZtList<ZaAMCASFScaleSection> none;
    EXPECT_FALSE(model.applyASFScaleScalings(none, asf));
    EXPECT_TRUE(model.undoScaling == nullptr);
    EXPECT_EQ(vertex(1), ZtPoint(1, 1, 1));
    EXPECT_EQ(offset(2), ZtPoint(2, 0, 0));
}
