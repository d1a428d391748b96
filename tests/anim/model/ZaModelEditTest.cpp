/*
 * Runs ZaModel's editing operations on small models built in memory: adding, taking and removing
 * elements, changing, removing and moving bodies, triangulating, and dropping repeated vertices.
 * The fixture builds a body tree under reference body 0, and the tests add elements to it or to
 * local models and then compare two views of them: the model's own vector, and the list held by
 * the body they belong to. An edit that updates one view and not the other fails here. Refusals
 * and warnings are read from a status shared by the whole program, so the fixture clears it around
 * each test. The move tests add materials, elements and a destination model on top of the same
 * tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "ZaModel.h"

namespace {

ZtDArray<ZaVertex> vertices(const std::vector<ZtPoint>& points)
{
    ZtDArray<ZaVertex> v;
    for (const ZtPoint& p : points)
        v.append(ZaVertex(p));
    return v;
}

// Keeps the point part of the vertices and drops their effects, so comparisons with the result are
// by position and order alone.
std::vector<ZtPoint> positions(const ZtDArray<ZaVertex>& v)
{
    std::vector<ZtPoint> out;
    for (int i = 0; i < v.count(); ++i)
        out.push_back(v[i]);
    return out;
}

// The corners of the unit square in order around it. A fan from P over the four gives the
// triangles P, Q, R and P, R, S.
const ZtPoint P(0, 0, 0), Q(1, 0, 0), R(1, 1, 0), S(0, 1, 0);

class ZaModelEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearStatus();
        // The reference body takes id 0 and has to exist before bodies 1 and 3 name it as their
        // parent. With ids 0 to 3 the body array has four entries, which later counts build on.
        model.addReferenceBody();
        model.createBody(1, 0, "hips", ZtIdentityCoordSystem);
        model.createBody(2, 1, "leg", ZtIdentityCoordSystem);
        model.createBody(3, 0, "chest", ZtIdentityCoordSystem);
    }
    void TearDown() override { clearStatus(); }

    static ZaMaterial material(int id, const char* name)
    {
        ZaMaterial m;
        m.id = id;
        m.name = name;
        return m;
    }

    static ZaPolygon polygon(int body, int material, const std::vector<ZtPoint>& points)
    {
        ZaPolygon p;
        p.bodyId = body;
        p.materialId = material;
        p.setVertices(vertices(points));
        return p;
    }

    // The polygon passed on is a temporary, so the pointer returned belongs to the model's own
    // copy. Tests use it to edit or watch that copy in place.
    ZaPolygon* addPolygon(ZaModel& m, int body, int material, const std::vector<ZtPoint>& points)
    {
        return m.addPolygon(body, polygon(body, material, points));
    }

    // Takes one value of s per point and sets the second coordinate to 0. Giving the points
    // different values lets a test tell which corner a coordinate came from.
    ZaTexturedPolygon* addTextured(int body, const std::vector<ZtPoint>& points, const std::vector<float>& s)
    {
        ZaTexturedPolygon p;
        p.bodyId = body;
        p.setVertices(vertices(points));
        ZtDArray<ZaTextureCoords> c;
        for (float v : s)
            c.append(ZaTextureCoords(v, 0));
        p.setTextureCoords(c);
        return model.addTexturedPolygon(body, p);
    }

    ZaModel model;
};

TEST_F(ZaModelEditTest, TakeRemoveAddSet)
{
    addPolygon(model, 1, 0, {P, Q, R});
    addPolygon(model, 2, 0, {P, Q, S});
    addPolygon(model, 1, 0, {Q, R, S});

    std::vector<ZaPolygon*> out;
    // No element has body id 7, so nothing is appended and the model keeps its three polygons.
    model.takePolygons(out, 7);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(3u, model.polygons.size());
    // Taking moves the pointers from the model's vector to the caller in their old order: out[1]
    // is the polygon added third, which starts at Q. The caller now has to delete them.
    model.takePolygons(out, 1);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(Q, out[1]->vertices[0]);
    ASSERT_EQ(1u, model.polygons.size());
    EXPECT_EQ(2, model.body(1)->polygons().count());   // the body's list is not touched
    // Body 1 still lists the two taken polygons. Its list must be emptied before they are deleted,
    // or it would be left with dangling pointers.
    model.body(1)->clearPolygons();
    ZaDeleteVectorElements(out);

    // Ids without a body, a negative one included, remove nothing and must not be used to index
    // the body array.
    model.removePolygons(99);
    model.removePolygons(-1);
    EXPECT_EQ(1u, model.polygons.size());
    // Unlike taking, removing also clears the list of the body, so both views are empty
    // afterwards.
    model.removePolygons(2);
    EXPECT_TRUE(model.polygons.empty());
    EXPECT_EQ(0, model.body(2)->polygons().count());

    // add: copies with the receiving body's id; the given ones stay the caller's.
    ZaPolygon given = polygon(7, 0, {P, Q, R});
    // The same polygon is given twice and yields two elements. Their body id becomes 3, while the
    // given polygon keeps its 7.
    model.addPolygons(3, std::vector<ZaPolygon*>{&given, &given});
    EXPECT_EQ(7, given.bodyId);
    ASSERT_EQ(2u, model.polygons.size());
    EXPECT_EQ(3, model.polygons[1]->bodyId);
    ASSERT_EQ(2, model.body(3)->polygons().count());
    EXPECT_EQ(model.polygons[0], model.body(3)->polygons()[0]);

    // set: the body's list holds only the new copies, which keep their body ids.
    ZaPolygon other = polygon(3, 0, {S, Q, R});
    model.removePolygons(3);
    EXPECT_EQ(1, model.setPolygons(3, std::vector<ZaPolygon*>{&other}));
    ASSERT_EQ(1, model.body(3)->polygons().count());
    EXPECT_EQ(S, model.body(3)->polygons()[0]->vertices[0]);
    EXPECT_EQ(1u, model.polygons.size());

    // An unknown receiving body is refused with an error before the model's vector changes, so the
    // count stays at 1.
    model.addPolygons(42, std::vector<ZaPolygon*>{&given});
    EXPECT_EQ("Unable to add polygons: body 42 does not exist.", newestMessage());
    EXPECT_EQ(1u, model.polygons.size());
}

TEST_F(ZaModelEditTest, AddingMeshesMovesTheirFlex2Effects)
{
    ZaTMesh mesh;
    mesh.bodyId = 2;
    mesh.vertices = vertices({P, Q, R});
    // The effect flexes to body 2, the mesh's own body, which is the case where it has to follow
    // the mesh to a new one.
    mesh.vertices[0].addEffect(new ZaVertexFlex2Effect(0.5f, 2));
    mesh.swapFlags.resize(3, 0);
    model.addTMeshes(3, std::vector<ZaTMesh*>{&mesh});
    ASSERT_EQ(1u, model.tMeshes.size());
    EXPECT_EQ(3, model.tMeshes[0]->bodyId);
    // In the copy the effect's body id went from 2 to 3 along with the mesh. The given mesh still
    // says 2 below, so the effect was cloned and not shared between the two.
    EXPECT_EQ(3, static_cast<ZaVertexFlex2Effect*>(model.tMeshes[0]->vertices[0].effects[0])->bodyId);
    EXPECT_EQ(2, static_cast<ZaVertexFlex2Effect*>(mesh.vertices[0].effects[0])->bodyId);

    ZaBone bone;
    bone.bodyId = 3;
    model.addBone(bone);
    model.removeBones(3);
    EXPECT_TRUE(model.bones.empty());
    EXPECT_EQ(0, model.body(3)->bones().count());
}

// Stands in for a geometric object that delivers a single mesh part. The part has three points and
// the indices 0, 0, 1, and the test expects the last index to come back as the third swap flag.
class GridObject : public Zt_GeoObj
{
public:
    ZtArray<ZtTMeshData>& meshData(unsigned long, Zt_GeoObj*) override
    {
        data.setSize(1);
        data[0].points.append(ZtPoint(0, 0, 0));
        data[0].points.append(ZtPoint(1, 0, 0));
        data[0].points.append(ZtPoint(0, 1, 0));
        data[0].indices.append(0);
        data[0].indices.append(0);
        data[0].indices.append(1);
        return data;
    }
    // A member because meshData returns a reference to it, which has to stay valid after the call.
    ZtDArray<ZtTMeshData> data;
};

TEST_F(ZaModelEditTest, MeshesFromAGeometricObject)
{
    GridObject grid;
    // The object's transform must end up in the vertices: the third point (0, 1, 0) has z 0 and is
    // expected at z 5.
    grid.transform.setTranslation(ZtPoint(0, 0, 5));
    ZaBody* b = model.createBodyWithMeshes(4, 0, "prop", ZtIdentityCoordSystem, 2, &grid);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(1, b->tMeshes().count());
    const ZaTMesh* m = b->tMeshes()[0];
    EXPECT_EQ(4, m->bodyId);
    EXPECT_EQ(2, m->materialId);
    ASSERT_EQ(3, m->vertices.count());
    EXPECT_FLOAT_EQ(5.0f, m->vertices[2].z);
    EXPECT_EQ(0, m->vertices[2].effects.count());
    ASSERT_EQ(3, m->swapFlags.count());
    EXPECT_EQ(1, m->swapFlags[2]);

    // Id 4 is in use by now. The call returns null with an error, and the mesh count stays at 1,
    // so no mesh is left behind by the refused body.
    EXPECT_EQ(nullptr, model.createBodyWithMeshes(4, 0, "again", ZtIdentityCoordSystem, 2, &grid));
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(1u, model.tMeshes.size());
}

TEST_F(ZaModelEditTest, ChangeBodyId)
{
    model.createBody(5, 3, "arm", ZtIdentityCoordSystem);
    addPolygon(model, 5, 0, {P, Q, R});
    ZaPolygon* other = addPolygon(model, 3, 0, {P, Q, R});
    // This polygon belongs to body 3 but flexes to body 5. Changing an id therefore has to look
    // through the elements of other bodies too, not just those of the renamed one.
    other->vertices[0].addEffect(new ZaVertexFlex2Effect(0.5f, 5));
    ZaMuscle* muscle = new ZaMuscle;
    muscle->bodyIds.append(5);
    model.muscles.push_back(muscle);
    // The body array is indexed by id, so the highest id 5 needs six entries although id 4 is
    // unused.
    ASSERT_EQ(6, model.bodies.count());

    // Id 9 lies beyond the array, which grows to ten entries, and slot 5 becomes empty. The ids
    // stored in the polygon, the flex2 effect and the muscle must change in the same step, or they
    // would refer to a body that is gone.
    model.changeBodyId(model.body(5), 9);
    EXPECT_FALSE(ZtLastStatusIsError());
    EXPECT_EQ(10, model.bodies.count());
    EXPECT_EQ(nullptr, model.body(5));
    ASSERT_NE(nullptr, model.body(9));
    EXPECT_EQ(9, model.body(9)->id());
    EXPECT_EQ(9, model.polygons[0]->bodyId);
    EXPECT_EQ(9, static_cast<ZaVertexFlex2Effect*>(other->vertices[0].effects[0])->bodyId);
    EXPECT_TRUE(muscle->hasBody(9));

    // To a smaller free id the array shrinks; an occupied id is refused.
    model.changeBodyId(9, 4);
    // The highest id is now 4, which leaves entries 0 to 4.
    EXPECT_EQ(5, model.bodies.count());
    model.changeBodyId(model.body(4), 2);
    EXPECT_EQ("Unable to change the id of body \"arm\" from 4 to 2: body \"leg\" has that id.", newestMessage());
    EXPECT_EQ(4, model.body(4)->id());
    EXPECT_EQ(ZtStr("leg"), model.body(2)->name());
    clearStatus();
    model.changeBodyId(model.body(4), -1);
    EXPECT_TRUE(ZtLastStatusIsError());
    clearStatus();
    // Asking for the id the body already has is accepted without an error, although that id is
    // occupied: the body does not stand in its own way.
    model.changeBodyId(model.body(4), 4);
    EXPECT_FALSE(ZtLastStatusIsError());
    // Through the accepted and the refused changes the arm stays the first child of the chest.
    EXPECT_EQ(model.body(4), model.body(3)->child(0));
}

TEST_F(ZaModelEditTest, RemoveBodyHandsChildrenToItsParent)
{
    model.createBody(4, 1, "foot", ZtIdentityCoordSystem);
    model.createBody(6, 3, "arm", ZtIdentityCoordSystem);
    model.createBody(7, 3, "hand", ZtIdentityCoordSystem);
    ZaBone bone;
    bone.bodyId = 3;
    model.addBone(bone);
    addPolygon(model, 3, 0, {P, Q, R});

    // The chest's children move up to its parent and keep their order. The root had hips(1) and
    // chest(3) and ends with 1, 6 and 7, while foot(4) stays below the hips and is not counted
    // among them.
    model.removeBody(model.body(3));
    EXPECT_EQ(nullptr, model.body(3));
    EXPECT_TRUE(model.bones.empty());
    EXPECT_EQ(1u, model.polygons.size());   // only the bones go
    const ZaBody* root = model.body(0);
    ASSERT_EQ(3, root->childCount());
    EXPECT_EQ(1, root->child(0)->id());
    EXPECT_EQ(6, root->child(1)->id());
    EXPECT_EQ(7, root->child(2)->id());
    // The stored parent id and the parent pointer are separate views of the same link, and both
    // have to change.
    EXPECT_EQ(0, model.body(6)->parentId());
    EXPECT_EQ(root, model.body(7)->parent());
}

TEST_F(ZaModelEditTest, Triangulation)
{
    // Lies on the line through P and Q, so the triangle P, Q, onLine has no area.
    const ZtPoint onLine(2, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<ZtPoint> points;
        bool textured;
        // The expected triangles in fan order. An empty list means that the polygon disappears
        // without a replacement.
        std::vector<std::vector<ZtPoint>> triangles;
    };
    // The fan joins the first corner to successive pairs. For P, Q, onLine, S it gives P, Q,
    // onLine and P, onLine, S: a plain polygon loses the first for its lack of area, a textured
    // one keeps it. With Q repeated, the textured fan loses P, Q, Q, where two corners coincide,
    // and keeps P, Q, S. A corner that is not a number is part of both triangles of its quad, so
    // nothing remains.
    const std::vector<Case> cases = {
        {"quad", {P, Q, R, S}, false, {{P, Q, R}, {P, R, S}}},
        {"first three on a line", {P, Q, onLine, S}, false, {{P, onLine, S}}},
        {"textured, first three on a line", {P, Q, onLine, S}, true, {{P, Q, onLine}, {P, onLine, S}}},
        {"textured, repeated position", {P, Q, Q, S}, true, {{P, Q, S}}},
        {"not a number", {P, Q, ZtPoint(nan, 0, 0), S}, false, {}},
        {"triangle", {P, Q, R}, false, {{P, Q, R}}},
    };
    for (const Case& c : cases) {
        // A new model per case, so that the totals below count the triangles of this case alone.
        ZaModel m;
        m.addReferenceBody();
        m.createBody(1, 0, "b", ZtIdentityCoordSystem);
        if (c.textured) {
            ZaTexturedPolygon p;
            p.bodyId = 1;
            p.materialId = 4;
            p.setVertices(vertices(c.points));
            ZtDArray<ZaTextureCoords> coords;
            for (size_t i = 0; i < c.points.size(); ++i)
                coords.append(ZaTextureCoords(static_cast<float>(i), 0));
            p.setTextureCoords(coords);
            m.addTexturedPolygon(1, p);
        } else {
            ZaPolygon p = polygon(1, 4, c.points);
            p.recordFlag = 1;
            m.addPolygon(1, p);
        }
        m.triangulate();
        std::vector<std::vector<ZtPoint>> got;
        if (c.textured) {
            // The triangles have to replace the polygon in the model's vector and in the body's
            // list alike. The count is asserted because the two views must agree before their
            // contents mean anything.
            ASSERT_EQ(static_cast<int>(m.texturedPolygons.size()), m.body(1)->texturedPolygons().count()) << c.name;
            for (const ZaTexturedPolygon* t : m.texturedPolygons) {
                got.push_back(positions(t->vertices));
                EXPECT_EQ(4, t->materialId);
                EXPECT_EQ(3, t->textureCoords.count()) << c.name;
            }
        } else {
            ASSERT_EQ(static_cast<int>(m.polygons.size()), m.body(1)->polygons().count()) << c.name;
            for (const ZaPolygon* t : m.polygons) {
                got.push_back(positions(t->vertices));
                // The flag was set to 1 on the polygon. Triangles cut from a larger polygon start
                // with 0, while a polygon that already has three corners is left as it is and
                // keeps its 1.
                EXPECT_EQ(c.points.size() == 3 ? 1 : 0, t->recordFlag) << c.name;
            }
        }
        EXPECT_EQ(c.triangles.size(), got.size()) << c.name;
        EXPECT_TRUE(c.triangles == got) << c.name;
    }
}

TEST_F(ZaModelEditTest, TriangulatedTexturesAndFlexiblePolygons)
{
    // The s values equal the corner numbers. The second triangle is P, R, S, so its coordinates
    // must be 0, 2 and 3, of which the last two are checked below.
    addTextured(1, {P, Q, R, S}, {0, 1, 2, 3});
    ZaFlexiblePolygon f;
    f.bodyId = 1;
    f.materialId = 2;
    f.otherBodyId = 3;
    // Five corners at the same default position. The fan gives 5 - 2 = 3 triangles, and none is
    // dropped although they have no area.
    f.vertices.resize(5);
    model.setFlexiblePolygons(1, std::vector<ZaFlexiblePolygon*>{&f});
    model.triangulateBody(model.body(1));
    ASSERT_EQ(2u, model.texturedPolygons.size());
    EXPECT_FLOAT_EQ(2.0f, model.texturedPolygons[1]->textureCoords[1].s);
    EXPECT_FLOAT_EQ(3.0f, model.texturedPolygons[1]->textureCoords[2].s);
    ASSERT_EQ(3u, model.flexiblePolygons.size());   // coinciding points are kept
    EXPECT_EQ(3, model.flexiblePolygons[2]->otherBodyId);
    EXPECT_EQ(3, model.body(1)->flexiblePolygons().count());
}

TEST_F(ZaModelEditTest, DuplicateVertexPasses)
{
    struct Case
    {
        const char* name;
        std::vector<ZtPoint> points;
        std::vector<ZtPoint> kept;   // empty: deleted
    };
    // In P, P, Q, R, P the second P repeats its neighbour, and the last one repeats the first
    // corner when the outline closes, leaving P, Q, R. In P, Q, Q, P one Q and the closing P go;
    // two corners are too few for a polygon, so it is deleted.
    const std::vector<Case> cases = {
        {"repeat and closing repeat", {P, P, Q, R, P}, {P, Q, R}},
        {"all the same", {P, P, P}, {}},
        {"nothing repeated", {P, Q, R}, {P, Q, R}},
        {"two left", {P, Q, Q, P}, {}},
    };
    for (const Case& c : cases) {
        ZaModel m;
        m.addReferenceBody();
        m.createBody(1, 0, "b", ZtIdentityCoordSystem);
        m.addPolygon(1, polygon(1, 0, c.points));
        // The result tells whether a polygon was deleted, not whether vertices were dropped: the
        // first case loses two vertices and still returns false.
        EXPECT_EQ(c.kept.empty(), m.removeDuplicateVertices()) << c.name;
        if (c.kept.empty()) {
            EXPECT_TRUE(m.polygons.empty()) << c.name;
            EXPECT_EQ(0, m.body(1)->polygons().count()) << c.name;
        } else {
            ASSERT_EQ(1u, m.polygons.size()) << c.name;
            EXPECT_TRUE(c.kept == positions(m.polygons[0]->vertices)) << c.name;
            // The count is stored beside the vertex array and has to be brought down together with
            // it.
            EXPECT_EQ(static_cast<int>(c.kept.size()), m.polygons[0]->vertexCount) << c.name;
        }
    }

    // Textured: the coordinates at the dropped positions go with them.
    ZaTexturedPolygon* t = addTextured(1, {P, Q, Q, R}, {0, 1, 2, 3});
    // The second Q goes and takes s = 2 with it, so R is now third and still has s = 3. The
    // polygon is edited in place, which keeps the pointer t usable.
    EXPECT_FALSE(model.removeDuplicateTexturedPolygonVertices());
    EXPECT_TRUE((std::vector<ZtPoint>{P, Q, R}) == positions(t->vertices));
    ASSERT_EQ(3, t->textureCoords.count());
    EXPECT_FLOAT_EQ(3.0f, t->textureCoords[2].s);
}

TEST_F(ZaModelEditTest, CollectVertices)
{
    ZaPolygon* quad = addPolygon(model, 1, 0, {P, Q, R, S});
    ZaTMesh mesh;
    mesh.bodyId = 2;
    mesh.vertices = vertices({P, Q, R, S, P});
    mesh.swapFlags.resize(5, 0);
    ZaTMesh* m = model.addTMesh(2, mesh);
    ZaFlexiblePolygon f;
    f.bodyId = 1;
    f.vertices.resize(3);
    model.setFlexiblePolygons(1, std::vector<ZaFlexiblePolygon*>{&f});

    ZtDArray<ZaVertex*> all;
    // The four polygon corners come first, then the five mesh vertices, 9 in total; the flexible
    // polygon's three are left out. The pointers lead to the model's own vertices, so they hold
    // only as long as those arrays are not resized or deleted.
    model.collectVertices(all);
    ASSERT_EQ(9, all.count());
    EXPECT_EQ(&quad->vertices[0], all[0]);
    EXPECT_EQ(&m->vertices[0], all[4]);
    EXPECT_EQ(&m->vertices[4], all[8]);

    ZaModel empty;
    // The array still holds nine pointers into another model. Collecting replaces the contents and
    // does not append, so an empty model leaves it empty.
    empty.collectVertices(all);
    EXPECT_EQ(0, all.count());
}

// Moving bodies: source hips(1) > leg(2), chest(3); destination with its own materials.
class ZaModelMoveTest : public ZaModelEditTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: it creates body 2, which receives the elements below.
        ZaModelEditTest::SetUp();
        model.addMaterial(material(2, "skin"));
        model.addMaterial(material(5, "cloth"));
        ZaPolygon* p = addPolygon(model, 2, 2, {P, Q, R});
        p->vertices[0].addEffect(new ZaVertexFlex2Effect(0.5f, 1));   // stays behind
        p->vertices[1].addEffect(new ZaVertexFlex2Effect(0.5f, 2));   // moves along
        p->vertices[2].addEffect(new ZaVertexFlex2Effect(0.5f, 3));   // stays behind
        ZaLine l;
        l.bodyId = 2;
        // The line uses material 5 and the polygon material 2, so moving the leg has to bring two
        // materials along.
        l.materialId = 5;
        l.setVertices(vertices({P, Q}));
        model.addLine(2, l);
    }

    ZaModel dest;
};

TEST_F(ZaModelMoveTest, IntoAnEmptyModel)
{
    model.moveBodyTo(dest, 2, false);
    // Two effects are removed, those flexing to bodies 1 and 3, yet a single warning covers them.
    EXPECT_EQ((std::vector<std::string>{
                  "W: Removed invalid vertex effects that were flexing to bodies that do not exist."}),
              taggedMessageTexts());
    // The destination had no bodies. The move gives it a reference body first, which then serves
    // as parent of the leg, since the hips stay in the source.
    ASSERT_NE(nullptr, dest.body(0));
    EXPECT_EQ(ZtStr("ReferenceSystemZero"), dest.body(0)->name());
    ASSERT_NE(nullptr, dest.body(2));
    EXPECT_EQ(0, dest.body(2)->parentId());
    EXPECT_EQ(dest.body(0), dest.body(2)->parent());
    EXPECT_EQ(0, model.body(1)->childCount());
    EXPECT_EQ(4, model.bodies.count());   // the source keeps its length
    EXPECT_EQ(nullptr, model.body(2));

    ASSERT_EQ(1u, dest.polygons.size());
    EXPECT_TRUE(model.polygons.empty());
    EXPECT_EQ(1u, dest.lines.size());
    const ZaPolygon* p = dest.polygons[0];
    EXPECT_EQ(0, p->vertices[0].effects.count());
    EXPECT_EQ(1, p->vertices[1].effects.count());
    EXPECT_EQ(0, p->vertices[2].effects.count());
    // Copied materials keep their ids.
    ASSERT_NE(nullptr, dest.findMaterial("skin"));
    EXPECT_EQ(2, dest.findMaterial("skin")->id);
    EXPECT_EQ(5, dest.findMaterial("cloth")->id);
    EXPECT_EQ(2, p->materialId);
}

TEST_F(ZaModelMoveTest, MaterialsMatchedRenamedOrRenumbered)
{
    dest.addReferenceBody();
    dest.addMaterial(material(4, "skin"));    // matched by name
    dest.addMaterial(material(0, "cloth"));   // a name with id 0: the copy is renamed
    dest.addMaterial(material(1, "cloth_2"));
    dest.addMaterial(material(5, "paint"));   // the id 5 is taken: the copy gets a free one
    model.moveBodyTo(dest, 2, false);

    EXPECT_EQ(5, dest.materials.count());   // one copy added
    const ZaMaterial* copy = dest.findMaterial("cloth_3");
    ASSERT_NE(nullptr, copy);
    // Ids 0, 1, 4 and 5 are in use in the destination, so the copy that came with id 5 gets 2. Its
    // name becomes cloth_3 because cloth and cloth_2 are taken.
    EXPECT_EQ(2, copy->id);
    // The copy was renamed and renumbered; the source's own material keeps its name and id.
    EXPECT_EQ(ZtStr("cloth"), model.findMaterial(5)->name);
    EXPECT_EQ(4, dest.polygons[0]->materialId);
    EXPECT_EQ(2, dest.lines[0]->materialId);   // lines follow their material too
}

TEST_F(ZaModelMoveTest, PlacementAndRefusedIds)
{
    ZtCoordSystem t1;
    t1.setTranslation(ZtPoint(0, 10, 0));
    ZtCoordSystem t2;
    // The rotation makes the order of the product matter. With two plain translations both orders
    // would give the same result, and a swapped product would go unnoticed.
    t2.setRotation(ZtRotationFromEuler(ZtPoint(0, 0, 1.0f), ZtArray<int>(ZtIntArray(3, 3, -1))));
    t2.setTranslation(ZtPoint(1, 0, 0));
    model.body(1)->m_transform.set(t1);
    model.body(2)->m_transform.set(t2);

    // An id that the destination holds is refused before anything moves.
    dest.addReferenceBody();
    dest.createBody(2, 0, "taken", ZtIdentityCoordSystem);
    // The hips have id 1, which is free in the destination, but their child leg has id 2, which is
    // not. The check therefore has to cover the whole subtree before the first change.
    model.moveBodyTo(dest, 1, true);
    EXPECT_EQ("Unable to move body \"hips\": the destination model already holds a body with id 2.",
              newestMessage());
    EXPECT_EQ(model.body(1), model.body(2)->parent());
    EXPECT_FLOAT_EQ(10.0f, model.body(1)->m_transform.m[3][1]);
    EXPECT_EQ(1u, model.polygons.size());
    EXPECT_TRUE(dest.polygons.empty());

    clearStatus();
    ZaModel other;
    model.moveBodyTo(other, 2, true);
    ZtCoordSystem expected;
    // With true, the transform of the parent left behind is combined into the moved body's own,
    // own transform first, because its new parent is the reference body.
    expected.setProduct(t2, t1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected.m[r][c], other.body(2)->m_transform.m[r][c], 1e-6) << r << c;

    ZaModel third;
    // With false, the transform is carried over unchanged.
    other.moveBodyTo(third, 2, false);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected.m[r][c], third.body(2)->m_transform.m[r][c], 1e-6) << r << c;
}

TEST_F(ZaModelMoveTest, RemapAndMoveElementsDirectly)
{
    ZaFlexiblePolygon f;
    f.bodyId = 2;
    f.materialId = 5;
    model.setFlexiblePolygons(2, std::vector<ZaFlexiblePolygon*>{&f});
    ZaBone b;
    b.bodyId = 1;
    b.materialId = 9;
    model.addBone(b);
    // The call names the hips, yet the elements changed belong to the leg: the remapping goes down
    // to child bodies.
    model.remapMaterialIds(model.body(1), {{2, 20}, {5, 50}});
    EXPECT_EQ(20, model.polygons[0]->materialId);
    EXPECT_EQ(50, model.flexiblePolygons[0]->materialId);
    EXPECT_EQ(50, model.lines[0]->materialId);
    EXPECT_EQ(9, model.bones[0]->materialId);   // no key: unchanged

    ZaMuscle* muscle = new ZaMuscle;
    muscle->bodyIds.append(2);
    model.muscles.push_back(muscle);
    // Elements are picked by body id, and the destination needs no such body to receive them. The
    // bone stays because it belongs to body 1, and the muscle stays although it names body 2.
    model.moveElementsTo(dest, {2});
    EXPECT_TRUE(model.polygons.empty() && model.flexiblePolygons.empty() && model.lines.empty());
    EXPECT_EQ(1u, model.bones.size());
    EXPECT_EQ(1u, model.muscles.size());
    EXPECT_EQ(1u, dest.polygons.size());
    EXPECT_EQ(1u, dest.flexiblePolygons.size());
    EXPECT_EQ(1u, dest.lines.size());
}

}  // namespace
