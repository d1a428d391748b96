// Body masses and the masses that system variables move.
#include "ZaModelMasses.h"

#include <gtest/gtest.h>

#include <vector>

#include "ModelBuild.h"
#include "ZaBone.h"
#include "ZaMapping.h"
#include "ZaModel.h"

namespace {

std::vector<float> asVector(const ZtDArray<float>& a)
{
    std::vector<float> out;
    for (int i = 0; i < a.count(); ++i)
        out.push_back(a[i]);
    return out;
}

// A body map with one combination rotation about z.
void addCombination(ZaMapping& mapping, int bodyId, std::initializer_list<std::pair<int, float>> terms)
{
    ZaUnlockedBodyMap map(bodyId);
    ZtDArray<int> ids;
    ZtDArray<float> coefficients;
    for (const auto& t : terms) {
        ids.append(t.first);
        coefficients.append(t.second);
    }
    map.append(6, ids, coefficients, 0.0f);
    mapping.addBodyMap(map);
}

} // namespace

TEST(ModelMasses, BodiesWithoutGeometryWeighOneAndSumOverTheTree)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "a");
    addBody(model, 2, 1, "b");
    addBody(model, 3, 1, "c");
    ZaMapping mapping;
    addBodyMap(mapping, 1, {{6, 1}});
    addBodyMap(mapping, 2, {{4, 2}, {5, 2}});
    ZtDArray<float> masses;
    ZaComputeModelSysVarMasses(masses, model, mapping);
    // Variable 2 drives two DOFs of b: b's mass twice.
    EXPECT_EQ((std::vector<float>{3, 2}), asVector(masses));
}

TEST(ModelMasses, BoxVolumeChildSumAndCombination)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "box");
    addBody(model, 2, 1, "child");
    addPolygon(model, 1, {ZtPoint(0, 0, 0), ZtPoint(2, 0, 0), ZtPoint(2, 1, 1)});
    ZaMapping mapping;
    addBodyMap(mapping, 1, {{6, 4}});
    ZtDArray<float> masses;
    ZaComputeModelSysVarMasses(masses, model, mapping);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 3}), asVector(masses));

    ZaMapping combined;
    addCombination(combined, 1, {{1, -0.5f}, {2, 2.0f}});
    ZtDArray<float> fromCombination;
    ZaComputeModelSysVarMasses(fromCombination, model, combined);
    EXPECT_EQ((std::vector<float>{1.5f, 6.0f}), asVector(fromCombination));
}

TEST(ModelMasses, SysVarMassesFromBodyMasses)
{
    ZtDArray<ZaBodyMass> bodies;
    bodies.append(ZaBodyMass(1, 3.0f));
    ZaMapping mapping;
    addBodyMap(mapping, 1, {{1, 1}});
    addBodyMap(mapping, 9, {{2, 2}});   // no mass entry: adds nothing
    ZtDArray<float> masses;
    masses.append(5.0f);
    ZaComputeSysVarMasses(masses, bodies, mapping);
    // The earlier entry is kept and added to.
    EXPECT_EQ((std::vector<float>{8, 0}), asVector(masses));
    ZaComputeSysVarMasses(masses, bodies, mapping);
    EXPECT_EQ((std::vector<float>{11, 0}), asVector(masses));

    // A variable beyond the mapping's count adds nothing (and is not written past the end).
    ZaMapping narrow;
    addBodyMap(narrow, 1, {{1, 1}, {2, 7}});
    addCombination(narrow, 1, {{8, 1.0f}});
    narrow.setNumSysVars(1);
    ZtDArray<float> small;
    ZaComputeSysVarMasses(small, bodies, narrow);
    EXPECT_EQ((std::vector<float>{3}), asVector(small));
}

TEST(ModelMasses, BonesLinesAndMissingRoot)
{
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "boned");
    addBody(model, 2, 0, "lined");
    ZaBone bone;
    bone.bodyId = 1;
    bone.end = ZtPoint(0, 0, 2);
    model.addBone(bone);
    ZaLine line;
    line.bodyId = 2;
    line.setVertices(verticesOf({ZtPoint(0, 0, 0), ZtPoint(5, 5, 5)}));
    model.addLine(2, line);
    ZaMapping mapping;
    addBodyMap(mapping, 1, {{1, 1}});
    addBodyMap(mapping, 2, {{1, 2}});
    ZtDArray<float> masses;
    ZaComputeModelSysVarMasses(masses, model, mapping);
    float x0, x1, y0, y1, z0, z1;
    ZaBoneBounds(bone, x0, x1, y0, y1, z0, z1, 0.15f, 4);
    ASSERT_EQ(2, masses.count());
    EXPECT_EQ((z1 - z0) * ((y1 - y0) * (x1 - x0)), masses[0]);
    EXPECT_GT(masses[0], 0.0f);
    // Only a line: no vertex widens the box, so the body weighs 1, not an infinite volume.
    EXPECT_EQ(1.0f, masses[1]);

    // Without body 0 nothing is summed.
    ZaModel rootless;
    addBody(rootless, 1, 0, "a");
    addBody(rootless, 2, 1, "b");
    ZaMapping m2;
    addBodyMap(m2, 1, {{1, 1}});
    ZtDArray<float> unsummed;
    ZaComputeModelSysVarMasses(unsummed, rootless, m2);
    EXPECT_EQ((std::vector<float>{1}), asVector(unsummed));
}
