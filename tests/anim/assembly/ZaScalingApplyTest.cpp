// Body scalings applied to a model: corrections, bones, vertices and flexing vertices.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaAMCConstant.h"
#include "ZaASFDocument.h"
#include "ZaModel.h"
#include "ZaScaling.h"
#include "anim/formats/ASFTestNodes.h"
#include "toolkit/math/MathTestSupport.h"

namespace {

// Body 1 at (0, 1, 0) below the root, body 2 at (0, 2, 0) below body 1, body 4 below the
// root (slot 3 empty). Body 1 has a bone to (1, 1, 0); body 2 a triangle whose first vertex
// (1, 0, 0) carries the given effect, and a mesh vertex without effects.
class ScaledModel : public ::testing::Test
{
protected:
    // A null effect leaves the first vertex plain. The other two triangle vertices never get one,
    // so they show how ordinary vertices of the same body behave.
    void build(Za_VertexEffect* effect)
    {
        model.addReferenceBody();
        model.createBody(1, 0, "upper", translation(0, 1, 0));
        model.createBody(2, 1, "lower", translation(0, 2, 0));
        model.createBody(4, 0, "other", translation(5, 0, 0));
        ZaBone bone;
        bone.bodyId = 1;
        bone.end = ZtPoint(1, 1, 0);
        model.addBone(bone);
        ZtArray<ZaVertex> v;
        v.setSize(3);
        v[0] = ZaVertex(1, 0, 0);
        if (effect)
            v[0].addEffect(effect);
        v[1] = ZaVertex(0, 1, 0);
        v[2] = ZaVertex(0, 0, 1);
        ZaPolygon polygon;
        polygon.bodyId = 2;
        polygon.setVertices(v);
        model.addPolygon(2, polygon);
        ZaTMesh mesh;
        mesh.bodyId = 2;
        mesh.vertices.resize(1);
        mesh.vertices[0] = ZaVertex(0, 1, 0);
        // One flag for the mesh's one vertex.
        mesh.swapFlags.resize(1, 0);
        model.addTMesh(2, mesh);
    }

    // Body 1 stretched by 2 along x, its correction its present offset.
    void stretchUpper(float factor = 2.0f)
    {
        ZaBodyScaling b;
        b.bodyId = 1;
        b.scaling = ZtPoint(factor, 1, 1);
        b.correction = ZtPoint(0, 1, 0);
        scaling.addBodyScaling(b, ZtGlobalStatus());
    }

    // Returns a copy of the triangle's first vertex in body 2's frame. build() has to run first,
    // or there is no polygon to index.
    ZtPoint flexed() const { return model.body(2)->polygons()[0]->vertices[0]; }

    ZaModel model;
    ZaScaling scaling;
};

}  // namespace

TEST_F(ScaledModel, WithoutRecordsNothingMoves)
{
    build(new ZaVertexFlex2Effect(1.0f, 1));
    // Copied before scaling, so that the whole transform can be compared and not just its offset.
    ZaModel before(model);
    model.applyScaling(scaling);
    EXPECT_EQ(flexed(), ZtPoint(1, 0, 0));
    EXPECT_EQ(model.body(1)->bones()[0]->end, ZtPoint(1, 1, 0));
    EXPECT_EQ(model.body(2)->m_transform, before.body(2)->m_transform);
}

TEST_F(ScaledModel, ACorrectionEqualToTheOffsetWithUnitFactorsChangesNothing)
{
    build(nullptr);
    ZaBodyScaling b;
    b.bodyId = 2;
    b.scaling = ZtPoint(1, 1, 1);
    // The correction is body 2's present offset, so this record asks for nothing new and the
    // vertex must match exactly.
    b.correction = ZtPoint(0, 2, 0);
    scaling.addBodyScaling(b, ZtGlobalStatus());
    model.applyScaling(scaling);
    EXPECT_EQ(flexed(), ZtPoint(1, 0, 0));
    EXPECT_EQ(model.body(2)->m_transform.translation(), ZtPoint(0, 2, 0));
}

TEST_F(ScaledModel, BonesAndOwnVerticesFollowTheirBodysScaling)
{
    build(nullptr);
    ZaBodyScaling b;
    b.bodyId = 1;
    b.rotation.setFromEuler(ZtPoint(0, 0, 1.5707963f), 1, 2, 3);   // axis 0 along y
    b.scaling = ZtPoint(3, 1, 1);
    b.correction = ZtPoint(0, 4, 0);
    scaling.addBodyScaling(b, ZtGlobalStatus());
    model.applyScaling(scaling);
    // The scaling's axis 0 lies along y, so the factor 3 acts there and the end (1, 1, 0) becomes
    // (1, 3, 0). The tolerance allows for the rounding of the rotation.
    expectPointNear(ZtPoint(1, 3, 0), model.body(1)->bones()[0]->end, 1e-5f);
    // The correction replaces the body's offset; added to the old (0, 1, 0) it would give (0, 5,
    // 0).
    EXPECT_EQ(model.body(1)->m_transform.translation(), ZtPoint(0, 4, 0));
    EXPECT_EQ(model.body(1)->m_transform.m[3][3], 1.0f);
    // Body 2 has no record: its own vertices stay in its frame.
    EXPECT_EQ(model.body(2)->tMeshes()[0]->vertices[0], ZtPoint(0, 1, 0));
}

// Doubling x in body 1 takes the vertex from (1, 2, 0) to (2, 2, 0) there, which is (2, 0, 0) in
// body 2. The weight blends between the old and the new place, so 0.5 gives 1.5. A target body
// that does not exist, or an effect of another kind, leaves the vertex where it was.
TEST_F(ScaledModel, FlexWeightsShareTheOtherBodysScaling)
{
    struct Case
    {
        const char* name;
        Za_VertexEffect* effect;
        ZtPoint expected;
    };
    // The vertex lies at (1, 3, 0) in the world, (1, 2, 0) in body 1, which doubles x.
    const std::vector<Case> cases = {
        {"flex2 weight 1", new ZaVertexFlex2Effect(1.0f, 1), ZtPoint(2, 0, 0)},
        {"flex2 weight 0", new ZaVertexFlex2Effect(0.0f, 1), ZtPoint(1, 0, 0)},
        {"flex2 weight 0.5", new ZaVertexFlex2Effect(0.5f, 1), ZtPoint(1.5f, 0, 0)},
        {"flex: the parent", new ZaVertexFlexEffect(1.0f), ZtPoint(2, 0, 0)},
        {"flex2 towards an empty slot", new ZaVertexFlex2Effect(1.0f, 3), ZtPoint(1, 0, 0)},
        {"flex2 beyond the bodies", new ZaVertexFlex2Effect(1.0f, 99), ZtPoint(1, 0, 0)},
        {"flex2 with a negative id", new ZaVertexFlex2Effect(1.0f, -2), ZtPoint(1, 0, 0)},
        {"another effect", new ZaVertexBulgeEffect, ZtPoint(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the model and the scalings are emptied before each
        // rebuild. Each effect in the table goes into exactly one build.
        model.clear();
        scaling.clear();
        build(c.effect);
        stretchUpper();
        model.applyScaling(scaling);
        expectPointNear(c.expected, flexed(), 1e-5f);
        // Scaling moves the vertex but must leave its effect attached.
        EXPECT_EQ(model.body(2)->polygons()[0]->vertices[0].effects.count(), 1);
    }
}

TEST_F(ScaledModel, AFlexingVertexStaysWithItsBodyWhenItsOwnBodyMoves)
{
    build(new ZaVertexFlex2Effect(1.0f, 1));
    stretchUpper();
    ZaBodyScaling lower;
    lower.bodyId = 2;
    lower.scaling = ZtPoint(1, 1, 1);
    // Body 1 stays at (0, 1, 0), so this offset puts body 2 at (0, 5, 0) in the world instead of
    // (0, 3, 0).
    lower.correction = ZtPoint(0, 4, 0);   // two further out
    scaling.addBodyScaling(lower, ZtGlobalStatus());
    model.applyScaling(scaling);
    // Where body 1's scaling puts it in the world, (2, 3, 0), seen from body 2 at (0, 5, 0).
    expectPointNear(ZtPoint(2, -2, 0), flexed(), 1e-5f);
    // A vertex without an effect travels with body 2, so its local coordinates do not change.
    EXPECT_EQ(model.body(2)->polygons()[0]->vertices[1], ZtPoint(0, 1, 0));
}

// ---------------------------------------------------------------------------------------
// Scalings from :asf-scale groups

namespace {

// Reads the arm skeleton before each test. The tests then fill the sections by hand and turn them
// into body scalings with buildFromASFScale, which needs the skeleton to find the named bones and
// their children.
class ASFScale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZtGlobalStatus().clear();
        std::istringstream in(ArmASF);
        asf.read(in, ZtStr("."));
        // The first message is fetched just when the assertion fails, so an empty list is not
        // indexed.
        ASSERT_TRUE(messages().empty()) << messages()[0];
    }

    // A group with one uniform factor for the named bone and that compensation.
    void scale(const char* name, float factor, int compensation)
    {
        // Each call appends a section of its own; an entry that belongs in the same group has to
        // be pushed into the existing section.
        ZaAMCASFScaleSection section;
        ZaAMCASFScale entry;
        entry.name = name;
        entry.scaleCompensation = compensation;
        entry.operations.push_back(new ZaAMCASFScale::UniformFactor(factor));
        section.entries.push_back(entry);
        sections.append(section);
    }

    const ZaBodyScaling& record(int id) const { return scaling.bodyScaling(id); }

    ZaASFDocument asf;
    ZtList<ZaAMCASFScaleSection> sections;
    ZaScaling scaling;
};

}  // namespace

// Scales upper by 2 and looks at what lower receives: 2 when the factor is passed on, 1 when
// either bone's entry compensates for it.
TEST_F(ASFScale, AFactorPassesToTheChildrenUnlessCompensated)
{
    const struct
    {
        const char* name;
        int compensation;     // of the entry for upper
        bool lowerParent;     // an entry for lower with compensation parent
        float lowerFactor;
    } cases[] = {
        {"none", ZaAMCASFScale::None, false, 2.0f},
        {"child", ZaAMCASFScale::Child, false, 1.0f},
        {"both", ZaAMCASFScale::Both, false, 1.0f},
        {"lower compensates its parent", ZaAMCASFScale::None, true, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sections.clear();
        scaling.clear();
        scale("upper", 2.0f, c.compensation);
        // The entry for lower joins the section that scale() has just added, so both bones are in
        // one group. It has no operations of its own.
        if (c.lowerParent)
            sections.begin()->entries.push_back([] {
                ZaAMCASFScale e;
                e.name = "lower";
                e.scaleCompensation = ZaAMCASFScale::Parent;
                return e;
            }());
        ZtGlobalStatus().clear();
        scaling.buildFromASFScale(sections, asf);
        EXPECT_TRUE(messages().empty());
        ASSERT_TRUE(scaling.hasBodyScaling(1) && scaling.hasBodyScaling(2));
        // Adding records does not touch the body count, which stays 0 after two of them.
        EXPECT_EQ(scaling.bodyCount, 0);
        const ZaBodyScaling& upper = record(1);
        // The factor 2 on all three axes gives a product of 8.
        EXPECT_NEAR(upper.scaling.x * upper.scaling.y * upper.scaling.z, 8.0f, 1e-4);
        EXPECT_EQ(upper.correction, ZtPoint(0, 0, 0));   // starts at the root
        const ZaBodyScaling& lower = record(2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(lower.scaling[k], c.lowerFactor, 1e-5) << k;
        // Its offset is scaled by the matrix upper received, compensated or not.
        EXPECT_NEAR(lower.correction.x, 4.0f, 1e-5);
        // The correction is 4 along x in every case, even where lower's own factors are 1:
        // compensation affects a bone's size, not where it starts.
        EXPECT_NEAR(lower.correction.y, 0.0f, 1e-5);
    }
}

TEST_F(ASFScale, AnEmptyListEmptiesTheSet)
{
    // A record, a body count and an include are put in first, so the test shows that the build
    // discards earlier contents even when it has no sections to read.
    ZaBodyScaling b;
    b.bodyId = 3;
    scaling.addBodyScaling(b, ZtGlobalStatus());
    scaling.bodyCount = 1;
    scaling.addInclude("x.scl", 0);
    scaling.buildFromASFScale(sections, asf);
    EXPECT_EQ(scaling.slotCount(), 0);
    EXPECT_EQ(scaling.bodyCount, 0);
    EXPECT_EQ(scaling.includes.count(), 0);
}
