/*
 * Builds one source model in a fixture and checks what copy construction, assignment,
 * self-assignment and hierarchy export make of it. A copy is expected to be a rebuilt model with
 * objects of its own, in which bodies sit at their ids and hold the polygons, meshes, bones and
 * lines that name them. The fixture clears the status before and after a test, so an error left by
 * another test cannot reach the export check.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "ZaModel.h"

namespace {

class ZaModelCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearStatus();
        ZtCoordSystem t;
        t.setTranslation(ZtPoint(1, 2, 3));
        source.addReferenceBody();
        // Bodies come before the geometry that names them by id. Ids 2 and 4 stay unused, and
        // child 5 is created before child 3, so gaps in the ids and the order of children both
        // show up in a copy.
        source.createBody(1, 0, "hips", t);
        source.createBody(5, 1, "right", ZtIdentityCoordSystem);
        source.createBody(3, 1, "left", ZtIdentityCoordSystem);   // children 5, 3
        // A copy or an export must not take this scale over: both are expected to report 1 for
        // body 5.
        source.body(5)->m_scale = 2.0f;
        source.version = 1.2f;
        source.combineVertexNormals = false;
        source.lengthUnit = ZaMDUnit("INCHES", 1.0f);
        source.angleUnit = ZaMDUnit("RADIANS", 1.0f);

        ZaMaterial m;
        m.id = 2;
        m.name = "skin";
        source.addMaterial(m);
        source.addLight(ZaLight());
        source.addLightingModel(ZaLightingModel());
        ZaMDSliderGroup g;
        g.name = "face";
        ZtList<ZaMDSliderGroup*> groups;
        groups.append(&g);
        source.setSliderGroups(groups);

        ZaPolygon p;
        p.bodyId = 3;
        p.materialId = 2;
        ZtDArray<ZaVertex> v;
        v.append(ZaVertex(0, 0, 0));
        v.append(ZaVertex(1, 0, 0));
        v.append(ZaVertex(0, 1, 0));
        v[1].addEffect(new ZaVertexFlex2Effect(0.5f, 1));
        p.setVertices(v);
        source.addPolygon(3, p);
        ZaTMesh mesh;
        mesh.bodyId = 5;
        mesh.vertices = v;
        mesh.swapFlags.resize(3, 0);
        source.addTMesh(5, mesh);
        ZaBone bone;
        bone.bodyId = 1;
        bone.materialId = 2;
        source.addBone(bone);
        ZaLine line;
        line.bodyId = 1;
        line.setVertices(v);
        source.addLine(1, line);
        ZaMuscle* muscle = new ZaMuscle;
        muscle->bodyIds.append(1);
        source.muscles.push_back(muscle);
    }
    void TearDown() override { clearStatus(); }

    ZaModel source;
};

TEST_F(ZaModelCopyTest, CopyIsDeepAndOrdered)
{
    ZaModel copy(source);
    EXPECT_FLOAT_EQ(1.2f, copy.version);
    EXPECT_FALSE(copy.combineVertexNormals);
    ASSERT_EQ(source.bodies.count(), copy.bodies.count());
    // Bodies are not packed together: the unused ids stay null, and id 5 keeps its place.
    EXPECT_EQ(nullptr, copy.body(2));
    EXPECT_EQ(nullptr, copy.body(4));
    for (int id : {0, 1, 3, 5}) {
        ASSERT_NE(nullptr, copy.body(id));
        EXPECT_NE(source.body(id), copy.body(id));
        EXPECT_EQ(source.body(id)->name(), copy.body(id)->name());
        EXPECT_EQ(source.body(id)->parentId(), copy.body(id)->parentId());
        EXPECT_FLOAT_EQ(1.0f, copy.body(id)->scale());
    }
    EXPECT_EQ(nullptr, copy.body(0)->parent());
    EXPECT_EQ(copy.body(1), copy.body(3)->parent());
    // Row 3 of the matrix holds the translation, so (1, 2, 3) puts y = 2 in column 1.
    EXPECT_FLOAT_EQ(2.0f, copy.body(1)->m_transform.m[3][1]);
    // Children in id order, not in the source's order.
    ASSERT_EQ(2, copy.body(1)->childCount());
    EXPECT_EQ(3, copy.body(1)->child(0)->id());
    EXPECT_EQ(5, copy.body(1)->child(1)->id());

    EXPECT_EQ(1, copy.materials.count());
    EXPECT_EQ(1, copy.lights.count());
    EXPECT_EQ(1, copy.lightingModels.count());
    ASSERT_EQ(1, copy.sliderGroups.count());
    ASSERT_EQ(1u, copy.polygons.size());
    EXPECT_NE(source.polygons[0], copy.polygons[0]);
    ASSERT_EQ(1, copy.body(3)->polygons().count());
    // Body 3 must list the copy's own polygon; a pointer kept from the source would tie the two
    // models together.
    EXPECT_EQ(copy.polygons[0], copy.body(3)->polygons()[0]);
    EXPECT_EQ(1, copy.body(5)->tMeshes().count());
    EXPECT_EQ(1, copy.body(1)->bones().count());
    EXPECT_EQ(1, copy.body(1)->lines().count());
    EXPECT_EQ(1u, copy.muscles.size());
    EXPECT_EQ(copy.body(3)->polygons().count(), copy.body(3)->polygons().length());   // trimmed

    // Changing the copy leaves the source as it was.
    copy.polygons[0]->vertices[0].x = 9.0f;
    static_cast<ZaVertexFlex2Effect*>(copy.polygons[0]->vertices[1].effects[0])->bodyId = 7;
    copy.body(1)->m_name = "other";
    EXPECT_FLOAT_EQ(0.0f, source.polygons[0]->vertices[0].x);
    EXPECT_EQ(1, static_cast<ZaVertexFlex2Effect*>(source.polygons[0]->vertices[1].effects[0])->bodyId);
    EXPECT_EQ(ZtStr("hips"), source.body(1)->name());
}

TEST_F(ZaModelCopyTest, UnitsFollowTheConstructorNotTheAssignment)
{
    source.lengthUnit = ZaMDUnit("METERS", 0.0254f);
    ZaModel copy(source);
    EXPECT_EQ(ZtStr("METERS"), copy.lengthUnit.name);
    EXPECT_FLOAT_EQ(0.0254f, copy.lengthUnit.scale);

    ZaModel target;
    target.angleUnit = ZaMDUnit("DEGREES", 57.29578f);
    target.addReferenceBody();
    target = source;
    // The source has METERS and RADIANS here, so a target that still reads INCHES and DEGREES
    // shows that assignment leaves the units alone.
    EXPECT_EQ(ZtStr("INCHES"), target.lengthUnit.name);
    EXPECT_EQ(ZtStr("DEGREES"), target.angleUnit.name);
    // bodyCount leaves out the reference body: ids 0, 1, 3 and 5 make 4 bodies, of which 3 are
    // counted. The reference body the target had before is replaced, not added to these.
    EXPECT_EQ(4, target.bodyCount() + 1);
}

TEST_F(ZaModelCopyTest, SelfAssignmentChangesNothing)
{
    ZaPolygon* before = source.polygons[0];
    ZaModel& same = source;
    source = same;
    EXPECT_EQ(before, source.polygons[0]);
    EXPECT_EQ(3, source.bodyCount());
    // Child 5 still comes first. A rebuild would have put child 3 first, as it does in a copy.
    EXPECT_EQ(5, source.body(1)->child(0)->id());
}

TEST_F(ZaModelCopyTest, BodyHierarchyExport)
{
    ZaBodyHierarchy h;
    source.getBodyHierarchy(h);
    EXPECT_FALSE(ZtLastStatusIsError());
    ASSERT_EQ(source.bodies.count(), h.bodies.count());
    // Unlike ZaModel::bodyCount, this count includes the reference body.
    EXPECT_EQ(4, h.bodyCount);
    ASSERT_NE(nullptr, h.bodies[5]);
    EXPECT_FLOAT_EQ(1.0f, h.bodies[5]->scale());
    EXPECT_EQ(h.bodies[1], h.bodies[5]->parent());
    EXPECT_EQ(ZtStr("right"), h.bodies[5]->name());
    EXPECT_FLOAT_EQ(3.0f, h.bodies[1]->m_transform.m[3][2]);
}

}  // namespace
