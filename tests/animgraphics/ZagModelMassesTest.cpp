// Body masses of a drawable model and the masses that system variables move.
#include "ZagModelBodyScale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaMapping.h"
#include "ZaModelData.h"
#include "ZagBody.h"
#include "ZagBodyTestSupport.h"
#include "ZagModel.h"
#include "ZtStatus.h"
#include "anim/model/ModelTestUtil.h"

namespace {

// Rotation about z of the body driven by the variable.
void drive(ZaMapping& mapping, int bodyId, int sysVar)
{
    ZtList<int> codes, vars;
    for (int c = 1; c <= 6; ++c) {
        codes.append(c);
        vars.append(c == 6 ? sysVar : 0);
    }
    mapping.addBodyMap(ZaUnlockedBodyMap(bodyId, codes, vars));
}

std::vector<float> asVector(const ZtDArray<float>& a)
{
    std::vector<float> out;
    for (int i = 0; i < a.count(); ++i)
        out.push_back(a[i]);
    return out;
}

// box (1) under the root with a 2 x 1 x 1 triangle; empty (2) under box; stick (3) under
// the root with one bone along z of length 10; the root holds a triangle of its own.
struct Masses : public ::testing::Test
{
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        ZaModelData data;
        data.addBody(bodySection("box", 1, "GLOBAL"));
        data.addBody(bodySection("empty", 2, "box"));
        data.addBody(bodySection("stick", 3, "GLOBAL"));
        model.setFromModelData(data);
        ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
        for (ZagBody* b : {model.body(0), model.body(1)}) {
            ZagVertex* a = zagtest::addVertex(*b, 0, 0, 0);
            ZagVertex* c = zagtest::addVertex(*b, 2, 0, 0);
            ZagVertex* d = zagtest::addVertex(*b, 2, 1, 1);
            zagtest::addPolygon(*b, {a, c, d}, nullptr);
        }
        model.body(3)->addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, 0, 10)));
        model.refreshBodies();   // extents as after a build
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    ZagModel model;
};

// The four-sided outline of radius 0.15 around the bone (corners at 45 degrees, so half
// widths of 0.15 x cos 45) with 0.06 added on every side.
const float StickWidth = 2 * 0.15f * 0.70710678f + 0.12f;
const float StickMass = StickWidth * StickWidth * 10.12f;

} // namespace

TEST_F(Masses, BoxVolumesOneWithoutGeometryAndSumsUpTheTree)
{
    ZaMapping mapping;
    drive(mapping, 1, 1);
    drive(mapping, 2, 2);
    drive(mapping, 3, 3);
    drive(mapping, 0, 4);   // the root has no mass of its own
    ZtDArray<float> out;
    model.sysVarMasses(out, mapping);
    ASSERT_EQ(out.count(), 4);
    EXPECT_FLOAT_EQ(out[0], 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    EXPECT_NEAR(out[2], StickMass, 1e-4);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
}

TEST_F(Masses, ElementsDecideOverBones)
{
    model.body(1)->addBone(ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, 0, 50)));
    ZaMapping mapping;
    drive(mapping, 1, 1);
    ZtDArray<float> out;
    model.sysVarMasses(out, mapping);
    EXPECT_EQ(asVector(out), (std::vector<float>{3.0f}));
}

TEST_F(Masses, AccumulationOverASubtreeAndANullBody)
{
    auto records = [] {
        ZtDArray<ZaBodyMass> masses;
        masses.append(ZaBodyMass(1, 2.0f));
        masses.append(ZaBodyMass(2, 1.0f));
        masses.append(ZaBodyMass(3, 5.0f));
        masses.append(ZaBodyMass(2, 7.0f));   // only the first record of an id counts
        return masses;
    };
    ZtDArray<ZaBodyMass> subtree = records();
    EXPECT_FLOAT_EQ(ZagAccumulateBodyMasses(subtree, model.body(1)), 3.0f);
    EXPECT_FLOAT_EQ(subtree[0].mass, 3.0f);
    EXPECT_FLOAT_EQ(subtree[2].mass, 5.0f);   // outside the subtree
    EXPECT_FLOAT_EQ(subtree[3].mass, 7.0f);

    ZtDArray<ZaBodyMass> whole = records();
    EXPECT_FLOAT_EQ(ZagAccumulateBodyMasses(whole, model.body(0)), 8.0f);
    EXPECT_FLOAT_EQ(ZagAccumulateBodyMasses(whole, nullptr), 0.0f);
}
