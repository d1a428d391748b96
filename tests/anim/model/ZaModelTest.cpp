/*
 * Checks the operations of a ZaModel held in memory: adding, renumbering, finding, removing and
 * clearing its bodies, materials, elements, lights and slider groups. A body's id is also its slot
 * in the body list, while an element is reachable both from a list of the model and from its body,
 * so several tests look at both sides after a change. Bodies have to be created before elements
 * are added to them. Refused calls show up as a null result together with the newest message in
 * the global status. The last tests cover copying a body hierarchy, accumulating transforms and
 * moving a subtree between lists.
 */
#include "ZaModel.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"

namespace {

// Gives each test a new model and a cleared status. The helpers add the smallest pieces a test
// needs, and all of them work on the shared member model.
class ZaModelTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }

    // Root, 1 (parent 0), 2 (parent 1), 3 (parent 0).
    void buildTree()
    {
        // Comes first because a body is linked to its parent when it is created, and only if the
        // parent is already there. Bodies 1 and 3 need slot 0 filled.
        model.addReferenceBody();
        model.createBody(1, 0, "hips", ZtIdentityCoordSystem);
        model.createBody(2, 1, "leg", ZtIdentityCoordSystem);
        model.createBody(3, 0, "chest", ZtIdentityCoordSystem);
    }

    // The polygon built here is a local, so callers work with the pointer that the model returns
    // for the one it stores. That pointer is null when the body does not exist.
    ZaPolygon* addPolygon(int body, int material, int vertices)
    {
        ZaPolygon p;
        p.bodyId = body;
        p.materialId = material;
        p.vertices.resize(vertices);
        p.vertexCount = vertices;
        return model.addPolygon(body, p);
    }

    void addMaterial(int id)
    {
        ZaMaterial m;
        m.id = id;
        // Derives the name from the id, so id 3 gives "material3" and a test can look the same
        // material up either way.
        m.name.format("material%d", id);
        model.addMaterial(m);
    }

    // Returns the ids in list order without sorting, which lets the removal test check the order
    // as well as the numbers.
    std::vector<int> materialIds() const
    {
        std::vector<int> ids;
        ZtList<ZaMaterial*>::ReadRange r(model.materials);
        for (; r.begin != r.end; r.begin.next())
            ids.push_back(ZtList<ZaMaterial*>::cell(r.begin)->id);
        return ids;
    }

    ZaModel model;
};

TEST_F(ZaModelTest, NewModelAndReferenceBody)
{
    EXPECT_TRUE(model.isEmpty());
    EXPECT_TRUE(model.combineVertexNormals);
    EXPECT_EQ(ZtStr("INCHES"), model.lengthUnit.name);
    EXPECT_EQ(ZtStr("RADIANS"), model.angleUnit.name);
    EXPECT_EQ(1.0f, model.angleUnit.scale);
    ZaBody* root = model.addReferenceBody();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(ZtStr("ReferenceSystemZero"), root->name());
    EXPECT_EQ(-1, root->parentId());
    EXPECT_EQ(nullptr, root->parent());
    EXPECT_TRUE(root->m_transform == ZtIdentityCoordSystem);
    // The reference body is left out of bodyCount() and out of writeBodies(), yet it is enough to
    // make the model non-empty.
    EXPECT_EQ(0, model.bodyCount());
    EXPECT_FALSE(model.isEmpty());
    std::ostringstream out;
    model.writeBodies(out);
    EXPECT_EQ("", out.str());
}

TEST_F(ZaModelTest, AddingBodies)
{
    buildTree();
    // The list has slots 0 to 3, so id 5 makes it grow to six and leaves slot 4 null. Code that
    // walks the bodies must expect such gaps.
    ZaBody* far = model.createBody(5, 1, "far", ZtIdentityCoordSystem);
    EXPECT_EQ(6, model.bodies.count());
    EXPECT_EQ(nullptr, model.bodies[4]);
    EXPECT_EQ(model.bodies[1], far->parent());
    EXPECT_EQ(2, model.bodies[1]->childCount());

    // A missing parent does not stop the body from being added; it just stays unlinked.
    ZaBody* early = model.createBody(8, 7, "early", ZtIdentityCoordSystem);   // parent not there yet
    EXPECT_EQ(nullptr, early->parent());
    ZaBody* late = model.createBody(7, 0, "late", ZtIdentityCoordSystem);
    // Creating body 7 afterwards does not pick up the waiting child 8, so its child count stays 0.
    EXPECT_EQ(0, late->childCount());
    // Bodies 1, 2, 3, 5, 7 and 8. The reference body and the empty slots 4 and 6 are not counted.
    EXPECT_EQ(6, model.bodyCount());
    EXPECT_EQ(late, model.findBody("late"));
    EXPECT_EQ(nullptr, model.findBody("none"));

    // One row for each reason to refuse an id: just below the range, just above it, and already
    // taken.
    struct Case {
        int id;
        const char* message;
    } cases[] = {{-1, "Unable to add body -1: body ids run from 0 to 1000000."},
                 {1000001, "Unable to add body 1000001: body ids run from 0 to 1000000."},
                 {2, "Unable to add body 2: the model already holds a body with that id."}};
    for (const Case& c : cases) {
        clearStatus();
        EXPECT_EQ(nullptr, model.createBody(c.id, 0, "bad", ZtIdentityCoordSystem));
        EXPECT_EQ(c.message, newestMessage());
    }
    // The highest accepted id is 8, so there are nine slots. The refused 1000001 must not have
    // made the list grow.
    EXPECT_EQ(9, model.bodies.count());
}

TEST_F(ZaModelTest, TreeWalksAndLinking)
{
    buildTree();
    std::set<ZtStr> names;
    model.collectBodyNames(names);
    EXPECT_EQ((std::set<ZtStr>{"hips", "leg", "chest"}), names);
    ZtList<ZaBody*> leaves;
    model.leafBodies(leaves);
    ASSERT_EQ(2, leaves.count());
    // Indexing a ZtList gives a pointer to the stored value, so the star is needed to reach the
    // body pointer itself.
    EXPECT_EQ(model.bodies[2], *leaves[0]);
    EXPECT_EQ(model.bodies[3], *leaves[1]);

    std::ostringstream out;
    model.writeBodies(out);
    const std::string text = out.str();
    // The order is depth first: hips, then its child leg, then chest, the second child of the
    // root.
    EXPECT_LT(text.find(" hips\n"), text.find(" leg\n"));
    EXPECT_LT(text.find(" leg\n"), text.find(" chest\n"));

    // A body whose parent id is negative is refused by the linker, which leaves it unlinked.
    ZaModel loose;
    loose.addReferenceBody();
    // The slots are filled by hand so that linking is left to finishLoading(). Slot 1 stays null,
    // so the linker also has to step over a gap.
    loose.bodies.resize(3, nullptr);
    loose.bodies[2] = new ZaBody;
    loose.bodies[2]->setId(2);
    loose.bodies[2]->m_parentId = -4;
    loose.finishLoading();
    EXPECT_EQ("Body 2 has an invalid parent id.", newestMessage());
    EXPECT_EQ(nullptr, loose.bodies[2]->parent());
}

TEST_F(ZaModelTest, SwapBodyIdsRenumbersElements)
{
    buildTree();
    addMaterial(1);
    ZaPolygon* p = addPolygon(2, 1, 3);
    // Body leg moves from 2 to 3 and chest takes 2. The polygon belonged to leg, so its bodyId has
    // to follow from 2 to 3, or it would end up with chest.
    model.swapBodyIds(2, 3);
    EXPECT_EQ(ZtStr("leg"), model.bodies[3]->name());
    EXPECT_EQ(3, model.bodies[3]->id());
    EXPECT_EQ(2, model.bodies[2]->id());
    EXPECT_EQ(3, p->bodyId);
}

TEST_F(ZaModelTest, MaterialNumbering)
{
    // The next free id is the lowest unused one counting from 1, so {1, 2, 4} gives 3 while the
    // maximum is 4. Ids below 1 do not count as used, as {-2, 0} gives 1, and the maximum of an
    // empty list is 0.
    struct Case {
        std::vector<int> ids;
        int next;
        int max;
    } cases[] = {{{}, 1, 0}, {{1, 2, 4}, 3, 4}, {{1, 2, 3}, 4, 3}, {{3}, 1, 3}, {{-2, 0}, 1, 0}};
    for (const Case& c : cases) {
        ZaModel m;
        for (int id : c.ids) {
            ZaMaterial mat;
            mat.id = id;
            m.addMaterial(mat);
        }
        EXPECT_EQ(c.next, m.nextFreeMaterialId());
        EXPECT_EQ(c.max, m.maxMaterialId());
    }
}

TEST_F(ZaModelTest, RemoveUnreferencedMaterials)
{
    struct Case {
        std::vector<int> listed;              // material ids in list order
        std::vector<int> polygonMaterials;    // one polygon per entry
        bool renumber;
        std::vector<int> kept;                // ids after the call
        std::vector<int> polygonsAfter;
    } cases[] = {
        {{2, 3, 5}, {2, 5, 5}, true, {1, 2}, {1, 2, 2}},
        {{2, 3, 5}, {2, 5}, false, {2, 5}, {2, 5}},
        // Not ascending: every material keeps its own references.
        {{5, 1}, {5, 1, 1}, true, {1, 2}, {1, 2, 2}},
        {{4, 2, 1}, {1, 2, 4}, true, {1, 2, 3}, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        // The model is shared by all rows. Without clearing it, buildTree() would be refused
        // because its ids are taken, and materials of the previous row would remain.
        model.clear();
        clearStatus();
        buildTree();
        for (int id : c.listed)
            addMaterial(id);
        std::vector<ZaPolygon*> polygons;
        for (int m : c.polygonMaterials)
            polygons.push_back(addPolygon(1, m, 3));
        // Asked for before the removal, since the call below takes exactly these materials out of
        // the model.
        ZtList<ZaMaterial*> unreferenced;
        model.unreferencedMaterials(unreferenced);
        EXPECT_EQ(static_cast<int>(c.listed.size() - c.kept.size()), unreferenced.count());
        // With renumbering, kept materials are numbered from 1 in list order. For {5, 1} that
        // means 5 becomes 1 and 1 becomes 2. Changing the polygons in two passes over live ids
        // would turn the first polygon from 5 to 1 and then to 2; the expected result is {1, 2,
        // 2}.
        model.removeUnreferencedMaterials(c.renumber);
        EXPECT_EQ(c.kept, materialIds());
        for (size_t i = 0; i < polygons.size(); ++i)
            EXPECT_EQ(c.polygonsAfter[i], polygons[i]->materialId);
    }
}

TEST_F(ZaModelTest, MaterialLookupsAndUse)
{
    buildTree();
    addMaterial(1);
    addMaterial(2);
    addMaterial(3);
    addPolygon(2, 2, 3);
    // Material 3 is used by this bone alone, so it shows that bones count as use and not just
    // polygons.
    ZaBone bone;
    bone.bodyId = 3;
    bone.materialId = 3;
    model.addBone(bone);
    EXPECT_EQ(ZtStr("material2"), model.findMaterial(2)->name);
    EXPECT_EQ(3, model.findMaterial("material3")->id);
    ZtList<ZaMaterial*> used;
    // Restricted to body 2, which holds the single polygon with material 2. The call without a
    // body further down finds materials 2 and 3, and material 1 stays out because nothing uses it.
    model.usedMaterials(used, 2);
    ASSERT_EQ(1, used.count());
    EXPECT_EQ(2, (*used[0])->id);
    ZtList<ZaMaterial*> all;
    model.usedMaterials(all);
    EXPECT_EQ(2, all.count());
}

// Records the remove and insert calls that the model makes, with their order and positions, and
// leaves lookups to a real search indexer. Neither call is passed on to search, so a lookup after
// a removal has to be answered from the vector given at construction.
class RecordingIndexer : public ZaElementIndexer<ZaPolygon>
{
public:
    explicit RecordingIndexer(const std::vector<ZaPolygon*>& v) : search(v) {}
    int lookup(const ZaPolygon* p) const override { return search.lookup(p); }
    void remove(const ZaPolygon* p) override { calls << "remove " << p << ";"; }
    void insert(const ZaPolygon* p, int position) override { calls << "insert " << p << " " << position << ";"; }

    ZaElementSearchIndexer<ZaPolygon> search;
    std::ostringstream calls;
};

TEST_F(ZaModelTest, RemovingPolygonsKeepsTheVectorDense)
{
    buildTree();
    addMaterial(1);
    std::vector<ZaPolygon*> p;
    // Positions 0 to 2 belong to body 1, positions 3 and 4 to body 2.
    for (int i = 0; i < 5; ++i)
        p.push_back(addPolygon(i < 3 ? 1 : 2, 1, 3));
    RecordingIndexer indexer(model.polygons);
    // The hole is filled with the last polygon, so p[4] moves from position 4 to 2 and nothing
    // else shifts. The indexer must hear of the removal first and then of the new position; p[3]
    // keeps its place and causes no call.
    model.removePolygon(1, 2, indexer);   // the model's position 2
    ASSERT_EQ(4u, model.polygons.size());
    EXPECT_EQ(p[4], model.polygons[2]);
    EXPECT_EQ(2, indexer.lookup(p[4]));
    std::ostringstream expected;
    expected << "remove " << p[2] << ";insert " << p[4] << " 2;";
    EXPECT_EQ(expected.str(), indexer.calls.str());
    EXPECT_EQ(2, model.bodies[1]->polygons().count());

    // The vector now holds p[0], p[1], p[4], p[3], so the first polygon of body 2, p[3], stands at
    // the end.
    model.removePolygon(2, 0);   // the last of the vector: nothing moves
    ASSERT_EQ(3u, model.polygons.size());
    EXPECT_EQ(p[4], model.polygons[2]);
    // Three polygons are left with three vertices each.
    EXPECT_EQ(9, model.vertexCount());
    model.removePolygon(9, 0);   // no such body: nothing
    EXPECT_EQ(3u, model.polygons.size());
}

TEST_F(ZaModelTest, ElementsGoToTheirBodyAndClearingKeepsTheRest)
{
    buildTree();
    addMaterial(1);
    addPolygon(1, 1, 3);
    ZaTexturedPolygon tp;
    tp.vertices.resize(4);
    model.addTexturedPolygon(2, tp);
    ZaTMesh mesh;
    mesh.vertices.resize(5);
    model.addTMesh(3, mesh);
    ZaLine line;
    line.vertices.resize(2);
    model.addLine(1, line);
    ZaBone bone;
    bone.bodyId = 2;
    model.addBone(bone);
    // 3 for the polygon, 4 for the textured polygon, 5 for the mesh and 2 for the line. The bone
    // adds nothing.
    EXPECT_EQ(14, model.vertexCount());
    EXPECT_EQ(1, model.bodies[1]->lines().count());
    EXPECT_EQ(1, model.bodies[1]->polygons().length());

    EXPECT_EQ(nullptr, model.addPolygon(7, ZaPolygon()));
    EXPECT_EQ("Unable to add polygon: body 7 does not exist.", newestMessage());
    bone.bodyId = -1;
    EXPECT_EQ(nullptr, model.addBone(bone));

    // Takes away polygons and meshes but leaves lines and bones. The lists in the bodies have to
    // be emptied together with those of the model, or a body would go on pointing to elements the
    // model no longer has.
    model.clearGeometry();
    EXPECT_TRUE(model.polygons.empty());
    EXPECT_TRUE(model.tMeshes.empty());
    EXPECT_EQ(0, model.bodies[2]->texturedPolygons().count());
    EXPECT_EQ(1u, model.lines.size());
    EXPECT_EQ(1u, model.bones.size());
    model.clearBones();
    EXPECT_TRUE(model.bones.empty());
    EXPECT_EQ(0, model.bodies[2]->bones().count());
}

TEST_F(ZaModelTest, LightsAndSliderGroups)
{
    ZaLight light;
    light.id = 2;
    light.addAttribute(ZaLightAttenuationAttr(1, 0, 0));
    ZaLight* stored = model.addLight(light);
    EXPECT_EQ(2, stored->id);
    EXPECT_EQ(nullptr, stored->attenuationAttr());   // copies drop it
    model.clearLights();
    EXPECT_EQ(0, model.lights.count());

    ZaMDSliderGroup face, hands;
    face.name = "face";
    hands.name = "hands";
    ZtArray<ZtStr> sliders;
    sliders.setSize(2);
    sliders[0] = "smile";
    sliders[1] = "blink";
    face.setSliders(sliders);
    ZtList<ZaMDSliderGroup*> groups;
    // The list holds the addresses of two local objects. The model makes its own copies, which is
    // why the group found below must differ from &face.
    groups.append(&face).append(&hands);
    model.setSliderGroups(groups);
    // Adding does not look for equal names: after setting two groups, adding the same two gives
    // four, in the order face, hands, face, hands.
    model.addSliderGroups(groups);
    EXPECT_EQ(4, model.sliderGroups.count());
    ZaMDSliderGroup* found = model.findSliderGroup("face");
    ASSERT_NE(nullptr, found);
    EXPECT_NE(&face, found);
    EXPECT_EQ(0, found->findSlider("smile"));
    // Removes the first group of that name and no more, which leaves hands, face, hands.
    model.removeSliderGroup("face");
    EXPECT_EQ(3, model.sliderGroups.count());
    EXPECT_EQ(ZtStr("hands"), (*model.sliderGroups[0])->name);
}

TEST_F(ZaModelTest, BodyHierarchyCopies)
{
    buildTree();
    ZaBodyHierarchy h(model.bodies);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    // Unlike ZaModel::bodyCount(), this count includes the reference body in slot 0.
    EXPECT_EQ(4, h.bodyCount);
    EXPECT_EQ(h.bodies[1], h.bodies[2]->parent());
    // The cast brings both pointers to the same base type so that they can be compared. They must
    // differ, since the hierarchy owns copies, and the parent links checked above lead to those
    // copies.
    EXPECT_NE(static_cast<ZaBodyObj*>(model.bodies[1]), h.bodies[1]);

    struct Case {
        int parentOfTwo;
        const char* message;
    } cases[] = {{7, "Could not find parent body 7 for child body 2."},
                 {4, "Could not find parent body 4 for child body 2."},
                 {-3, "Body 2 has an invalid parent id."}};
    // Adds an empty slot 4. Parent 4 is thus inside the list but missing, while parent 7 lies
    // beyond its end; both must give the same kind of message.
    model.bodies.resize(5, nullptr);
    for (const Case& c : cases) {
        clearStatus();
        // Writes the field directly, so the copying is what discovers the bad parent. In the first
        // row h still holds the earlier copy, so the zero counts also show that a failed copy
        // empties the target.
        model.bodies[2]->m_parentId = c.parentOfTwo;
        ZaCopyBodyHierarchy(h, model.bodies);
        EXPECT_EQ(c.message, newestMessage());
        EXPECT_EQ(0, h.bodies.count());
        EXPECT_EQ(0, h.bodyCount);
    }
}

TEST_F(ZaModelTest, AccumulatedTransformAndSubtreeMove)
{
    model.addReferenceBody();
    ZtCoordSystem up;
    // Row 3 of the matrix holds the translation, here 2 along y.
    up.m[3][1] = 2;
    ZtCoordSystem right;
    right.m[3][0] = 3;
    model.createBody(1, 0, "a", up);
    ZaBody* b = model.createBody(2, 1, "b", right);
    ZtCoordSystem m;
    // Body b is moved by 3 along x and its parent by 2 along y, so the sum along the chain is (3,
    // 2, 0).
    ZaAccumulateBodyTransform(m, b);
    EXPECT_EQ(3.0f, m.m[3][0]);
    EXPECT_EQ(2.0f, m.m[3][1]);

    // Starts empty, so the move has to make it grow to three slots: bodies 1 and 2 keep their ids
    // as positions and slot 0 remains unused.
    ZtDArray<ZaBody*> other;
    ZaMoveBodySubtree(model.bodies, other, model.bodies[1]);
    EXPECT_EQ(nullptr, model.bodies[1]);
    EXPECT_EQ(nullptr, model.bodies[2]);
    ASSERT_EQ(3, other.count());
    EXPECT_EQ(b, other[2]);
    ZaMoveBodySubtree(other, model.bodies, other[1]);   // back, so the model deletes them
}

}  // namespace
