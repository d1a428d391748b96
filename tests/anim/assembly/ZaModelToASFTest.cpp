/*
 * Checks the conversion of a body-and-bone model into ASF skeleton documents: names, ids, parent
 * links, lengths, axes, units, degrees of freedom and the messages reported. Small helpers
 * assemble models by hand and compare points, angles and rotations within one tolerance. Most
 * tests build a model, call a converter and then look at both the resulting documents and the
 * message texts; the round trips start from a fixture document instead. Messages collect in one
 * global status, so a test has to empty it before the call it examines, or texts from earlier work
 * would end up in its comparison.
 */
#include "ZaASFModel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaASFDocument.h"
#include "ZaBone.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaSkinImport.h"
#include "ZaUnlockedBodyMap.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

// An absolute tolerance, used alike for lengths, positions and radians.
const float Tol = 1e-4f;
const float QuarterTurn = 1.5707963f;

// Compares one component at a time. The text in what matters because a failure is reported at a
// line in this helper, which does not tell which bone or case was being checked.
void expectPoint(const ZtPoint& p, const ZtPoint& q, const std::string& what)
{
    EXPECT_NEAR(p.x, q.x, Tol) << what;
    EXPECT_NEAR(p.y, q.y, Tol) << what;
    EXPECT_NEAR(p.z, q.z, Tol) << what;
}

// The count is asserted before indexing, so a short array cannot be read past its end. The
// assertion leaves this helper alone; the calling test carries on.
void expectAngles(const ZtArray<float>& a, const ZtPoint& q, const std::string& what)
{
    ASSERT_EQ(a.count(), 3) << what;
    expectPoint(ZtPoint(a[0], a[1], a[2]), q, what);
}

// The offset and the turn (in radians) are relative to the parent body. Parent 0 makes a root
// body: in DocumentsPerVersion the bodies 4, 2 and 9, created below 0, are the ones that come back
// as roots.
ZaBody* body(ZaModel& model, int id, int parent, const char* name, const ZtPoint& at, float turnZ = 0.0f)
{
    ZtCoordSystem m;
    if (turnZ != 0.0f)
        m.setRotationZ(turnZ);
    m.setTranslation(at);
    return model.createBody(id, parent, name, m);
}

// Start and end are in the body's own frame. The material id is just filled in; no test here looks
// at it.
void bone(ZaModel& model, int id, const ZtPoint& start, const ZtPoint& end)
{
    ZaBone b;
    b.bodyId = id;
    b.materialId = 1;
    b.start = start;
    b.end = end;
    model.addBone(b);
}

// A bone from the body's origin, which is the start the conversion looks for. Bones that start
// elsewhere need bone() and lead to a warning or an error.
void boneTo(ZaModel& model, int id, const ZtPoint& end)
{
    bone(model, id, ZtPoint(0, 0, 0), end);
}

// A null node reads as "-", so the expected tables can write a missing parent or child as an
// ordinary string.
std::string nameOf(const ZaASFNode* node)
{
    return node ? node->nameOrNull().chars() : "-";
}

// Keeps the document's order, so comparing the result checks the order of the bones as well as
// their names.
std::vector<std::string> boneNames(const ZaASFDocument& doc)
{
    std::vector<std::string> names;
    for (int i = 0; i < doc.bones.count(); ++i)
        names.push_back(nameOf(doc.bones[i]));
    return names;
}

// Also expects every entry to be unlimited, from -FLT_MAX to FLT_MAX, which leaves the callers
// just the names and their order to compare.
std::vector<std::string> dofNames(const ZaASFDofList& dofs)
{
    std::vector<std::string> names;
    for (const ZaASFDofEntry* e : dofs.entries) {
        names.push_back(ZaASFDofName(e->type));
        EXPECT_EQ(e->min, -FLT_MAX);
        EXPECT_EQ(e->max, FLT_MAX);
    }
    return names;
}

// Axis angles are compared as matrices because different angle triples, or the same turn in
// another axis order, can describe one rotation.
ZtMatrix3 axisRotation(const ZtArray<float>& angles, const ZtArray<int>& order)
{
    ZtMatrix3 m;
    ZaASFAxisRotation(m, angles, order);
    return m;
}

void expectSameRotation(const ZtMatrix3& a, const ZtMatrix3& b, const std::string& what)
{
    for (int r = 0; r < 3; ++r)
        expectPoint(a[r], b[r], what + " row " + std::to_string(r));
}

// The status is cleared first so that just this read's messages count. The check is an EXPECT
// because gtest's ASSERT macros return without a value and cannot stand in a function that returns
// the document.
std::unique_ptr<ZaASFDocument> readFixture(const char* name)
{
    ZtGlobalStatus().clear();
    std::unique_ptr<ZaASFDocument> doc(new ZaASFDocument);
    doc->readFile(fixture(name).c_str());
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>()) << name;
    return doc;
}

// hips (1, a quarter turn about Z) with spine (2) and two leaves; spine's bone ends at
// (0, 5, 0) and its children start at (2, 5, 0) and (-2, 5, 0); rarm_dummy (5) takes the
// name rarm's dummy would have; tail (6) starts 3 below the root's origin.
void armsModel(ZaModel& model)
{
    // The reference body comes first, as hips is created below parent 0.
    model.addReferenceBody();
    body(model, 1, 0, "hips", ZtPoint(0, 0, 0), QuarterTurn);
    boneTo(model, 1, ZtPoint(0, 0, 0));
    body(model, 2, 1, "spine", ZtPoint(0, 0, 0));
    boneTo(model, 2, ZtPoint(0, 5, 0));
    body(model, 3, 2, "larm", ZtPoint(2, 5, 0));
    boneTo(model, 3, ZtPoint(1, 0, 0));
    body(model, 4, 2, "rarm", ZtPoint(-2, 5, 0));
    boneTo(model, 4, ZtPoint(-1, 0, 0));
    // This body and tail have no bone. That is accepted for a body without children: in DummyBones
    // both come out with length 0 and direction (1, 0, 0).
    body(model, 5, 1, "rarm_dummy", ZtPoint(0, 0, 0));
    body(model, 6, 1, "tail", ZtPoint(0, 0, -3));
}

}  // namespace

// The skeleton through a model and back: every bone keeps its direction, length, axis
// rotation and parent, the root its position and orientation.
TEST(ZaModelToASFTest, SkeletonToModelAndBack)
{
    for (const char* name : {"rig21.asf", "limb21.asf"}) {
        std::unique_ptr<ZaASFDocument> asf = readFixture(name);
        ZaModel model;
        // The fixture's skeleton becomes bodies here, and the same model is turned back into a
        // document below. The fixture stays alive as the reference for each comparison.
        ZaBuildASFBodies(model, *asf);
        ZaMapping mapping;
        ZtDArray<ZaASFDocument> docs;
        ZtDArray<int> rootIds;
        // The null string in place of a root body name asks for all root bodies. The last argument
        // receives the ids of the root bodies used.
        ZaBuildASFFromModel(model, mapping, ZtStr("back"), ZtStr(), ZaASFVersion21, docs, &rootIds);
        EXPECT_EQ(takeMessageTexts(), std::vector<std::string>()) << name;
        // Asserted rather than expected, since docs[0] is taken right after it.
        ASSERT_EQ(docs.count(), 1) << name;
        const ZaASFDocument& back = docs[0];
        EXPECT_EQ(back.header.name, "back");
        EXPECT_EQ(back.header.version, ZaASFVersion21);
        ASSERT_EQ(rootIds.count(), 1);
        EXPECT_EQ(rootIds[0], asf->roots[0]->id);

        ASSERT_EQ(back.roots.count(), 1) << name;
        const ZaASFRoot& root = *back.roots[0];
        const ZaASFRoot& original = *asf->roots[0];
        EXPECT_EQ(root.id, original.id);
        EXPECT_EQ(nameOf(&root), nameOf(&original));
        // The position is compared directly, the orientation as a matrix, so the converter is free
        // to choose other angles for the same turn.
        expectPoint(root.position, original.position, name);
        expectSameRotation(axisRotation(root.orientation, root.axis),
                           axisRotation(original.orientation, original.axis), std::string(name) + " root");

        ASSERT_EQ(back.bones.count(), asf->bones.count()) << name;
        for (int i = 0; i < asf->bones.count(); ++i) {
            const ZaASFBone& o = *asf->bones[i];
            // Bones are looked up by name, so this test does not depend on the order in which the
            // converter lists them.
            const ZaASFBone* b = back.findBone(o.nameOrNull().chars());
            ASSERT_NE(b, nullptr) << nameOf(&o);
            const std::string what = std::string(name) + " " + nameOf(&o);
            EXPECT_EQ(b->id, o.id) << what;
            expectPoint(b->direction, o.direction, what);
            EXPECT_NEAR(b->length, o.length, Tol) << what;
            expectSameRotation(axisRotation(b->axisAngles, b->axisOrder), axisRotation(o.axisAngles, o.axisOrder),
                               what);
            EXPECT_EQ(nameOf(b->parent), nameOf(o.parent)) << what;
            // Compares addresses: each bone has to point at the root object held by the new
            // document, not merely at one with the same name.
            EXPECT_EQ(b->root, &root) << what;
        }
    }
}

// The document written and read again holds the same bones (lengths in inches, angles
// written in degrees).
TEST(ZaModelToASFTest, MadeDocumentWritesAndReadsBack)
{
    std::unique_ptr<ZaASFDocument> asf = readFixture("limb21.asf");
    ZaModel model;
    ZaBuildASFBodies(model, *asf);
    ZtDArray<ZaASFDocument> docs;
    // Passing null for the root ids is allowed when the caller has no use for them.
    ZaBuildASFFromModel(model, ZaMapping(), ZtStr("limb"), ZtStr(), ZaASFVersion21, docs, nullptr);
    ASSERT_EQ(docs.count(), 1);
    std::ostringstream out;
    docs[0].write(out);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>());
    ZaASFDocument again;
    std::istringstream in(out.str());
    again.read(in, ZtStr("/base"));
    // On failure the whole written document is printed, which shows what the reader objected to.
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>()) << out.str();
    ASSERT_EQ(again.bones.count(), asf->bones.count());
    for (int i = 0; i < asf->bones.count(); ++i) {
        const ZaASFBone* b = again.findBone(asf->bones[i]->nameOrNull().chars());
        ASSERT_NE(b, nullptr);
        expectPoint(b->direction, asf->bones[i]->direction, nameOf(b));
        // Looser than Tol, as this length has gone through decimal text on its way out and in.
        EXPECT_NEAR(b->length, asf->bones[i]->length, 1e-3f) << nameOf(b);
    }
}

// Children away from the end of their parent's bone get dummy bones, numbered after
// every other id in the order made; a name taken by a body gets a number.
TEST(ZaModelToASFTest, DummyBones)
{
    ZaModel model;
    armsModel(model);
    ZtGlobalStatus().clear();
    ZtDArray<ZaASFDocument> docs;
    ZaBuildASFFromModel(model, ZaMapping(), ZtStr("arms"), ZtStr(), ZaASFVersion22, docs, nullptr);
    // The texts run against the order of the new ids: tail_dummy, which gets 9, heads the list and
    // larm_dummy, which gets 7, ends it.
    EXPECT_EQ(taggedMessageTexts(),
              (std::vector<std::string>{
                  "W: The dummy bone \"tail_dummy\" was added because body \"hips\" has multiple children that do "
                  "not have the same origin.",
                  "W: The dummy bone \"rarm_dummy1\" was added because body \"spine\" has multiple children that "
                  "do not have the same origin.",
                  "W: The dummy bone \"larm_dummy\" was added because body \"spine\" has multiple children that do "
                  "not have the same origin.",
              }));
    ZtGlobalStatus().clear();
    ASSERT_EQ(docs.count(), 1);
    const ZaASFDocument& doc = docs[0];
    ASSERT_EQ(doc.roots.count(), 1);
    const ZaASFRoot& root = *doc.roots[0];
    EXPECT_EQ(nameOf(&root), "hips");
    // The root keeps hips' quarter turn as its orientation; the bones below repeat it in their
    // axis angles.
    expectAngles(root.orientation, ZtPoint(0, 0, QuarterTurn), "root");

    // The world turns a quarter about Z: a body's (x, y, z) points along the world's
    // (-y, x, z).
    struct Expected
    {
        const char* name;
        int id;
        const char* parent;
        const char* firstChild;
        ZtPoint direction;
        float length;
    };
    // Rows follow a depth-first walk, each dummy just before the body it leads to. A dummy's
    // length is the distance from the end of the parent's bone to the child's origin: spine ends
    // at (0, 5, 0) and larm starts at (2, 5, 0), so larm_dummy is 2 long along the body's x, which
    // is the world's y. Below the root the distance is taken from the root's origin, so spine and
    // rarm_dummy, both at (0, 0, 0), need no dummy while tail gets one of length 3.
    const Expected table[] = {
        {"spine", 2, "-", "larm_dummy", ZtPoint(-1, 0, 0), 5},
        {"larm_dummy", 7, "spine", "larm", ZtPoint(0, 1, 0), 2},
        {"larm", 3, "larm_dummy", "-", ZtPoint(0, 1, 0), 1},
        {"rarm_dummy1", 8, "spine", "rarm", ZtPoint(0, -1, 0), 2},
        {"rarm", 4, "rarm_dummy1", "-", ZtPoint(0, -1, 0), 1},
        {"rarm_dummy", 5, "-", "-", ZtPoint(1, 0, 0), 0},
        {"tail_dummy", 9, "-", "tail", ZtPoint(0, 0, -1), 3},
        {"tail", 6, "tail_dummy", "-", ZtPoint(1, 0, 0), 0},
    };
    ASSERT_EQ(doc.bones.count(), 8);
    for (int i = 0; i < 8; ++i) {
        const Expected& e = table[i];
        const ZaASFBone& b = *doc.bones[i];
        EXPECT_EQ(nameOf(&b), e.name);
        // Bodies keep their model ids. The highest is 6, so the three dummies get 7, 8 and 9.
        EXPECT_EQ(b.id, e.id) << e.name;
        // A bone directly below the root has a null parent, written "-" in the table; the root is
        // reached through the bone's root pointer, checked below.
        EXPECT_EQ(nameOf(b.parent), e.parent) << e.name;
        EXPECT_EQ(nameOf(b.firstChild), e.firstChild) << e.name;
        EXPECT_EQ(b.root, &root) << e.name;
        expectPoint(b.direction, e.direction, e.name);
        EXPECT_NEAR(b.length, e.length, Tol) << e.name;
        EXPECT_EQ(b.axisOrder.count(), 3);
        // The mapping passed in is empty, so no body has a map to take degrees of freedom from.
        EXPECT_EQ(b.dofs.count(), 0) << e.name;
        // Every axis here is the root's quarter turn: dummies copy it from their parent
        // bone or, below the root, from the root.
        expectAngles(b.axisAngles, ZtPoint(0, 0, QuarterTurn), e.name);
    }
}

// Children that share an origin away from the bone's end move the end there instead.
TEST(ZaModelToASFTest, BoneEndMovesToTheChildrensCommonOrigin)
{
    ZaModel model;
    model.addReferenceBody();
    body(model, 1, 0, "hips", ZtPoint(0, 0, 0));
    body(model, 2, 1, "spine", ZtPoint(0, 0, 0));
    boneTo(model, 2, ZtPoint(0, 4, 0));
    // Both children start at (0, 5, 0) while spine's bone ends at (0, 4, 0). Moving the end
    // lengthens the bone from 4 to 5 and serves both, so no dummy is made.
    body(model, 3, 2, "a", ZtPoint(0, 5, 0));
    body(model, 4, 2, "b", ZtPoint(0, 5, 0));
    ZtGlobalStatus().clear();
    ZaASFDocument doc;
    // This form takes the id of a single root body and fills one document.
    ZaBuildASFDocument(doc, "s", model, ZaMapping(), 1, ZaASFVersion21);
    EXPECT_EQ(taggedMessageTexts(),
              (std::vector<std::string>{"W: The endpoint of the bone for body 'spine' has been moved to prevent "
                                        "extra dummy bones from being created."}));
    ZtGlobalStatus().clear();
    EXPECT_EQ(boneNames(doc), (std::vector<std::string>{"spine", "a", "b"}));
    EXPECT_NEAR(doc.bones[0]->length, 5, Tol);
    expectPoint(doc.bones[0]->direction, ZtPoint(0, 1, 0), "spine");
    // Both children hang directly on spine, and its first child is the one created first.
    EXPECT_EQ(doc.bones[1]->parent, doc.bones[0]);
    EXPECT_EQ(doc.bones[2]->parent, doc.bones[0]);
    EXPECT_EQ(doc.bones[0]->firstChild, doc.bones[1]);
}

// Bodies with several bones and the stray body below a root.
TEST(ZaModelToASFTest, SeveralBonesAndStrayBody)
{
    ZaModel model;
    model.addReferenceBody();
    body(model, 1, 0, "hips", ZtPoint(0, 0, 0));
    body(model, 2, 1, "arm", ZtPoint(0, 0, 0));
    // The bone off the origin is added first, so the result shows that the choice goes by where a
    // bone starts and not by its place in the list: the length is 3, from the second bone, and not
    // 1.
    bone(model, 2, ZtPoint(1, 0, 0), ZtPoint(2, 0, 0));
    boneTo(model, 2, ZtPoint(0, 3, 0));
    body(model, 3, 1, ZaStrayElementBodyName, ZtPoint(0, 0, 7));
    ZtGlobalStatus().clear();
    ZaASFDocument doc;
    ZaBuildASFDocument(doc, "s", model, ZaMapping(), 1, ZaASFVersion21);
    EXPECT_EQ(taggedMessageTexts(), (std::vector<std::string>{"W: Body \"arm\" contains more than one bone.  "
                                                              "Disregarding bones not starting at (0,0,0)."}));
    ZtGlobalStatus().clear();
    // Neither the stray body nor a dummy for its offset of 7 appears, and there is no message
    // about it.
    EXPECT_EQ(boneNames(doc), (std::vector<std::string>{"arm"}));
    EXPECT_NEAR(doc.bones[0]->length, 3, Tol);
}

// Runs a table of models through the conversion and compares messages, roots and bones, including
// what is left in a document after an error. A second loop passes root id lists that cannot be
// resolved.
TEST(ZaModelToASFTest, Errors)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*build)(ZaModel&);
        const char* rootName;   // null: all root bodies
        std::vector<std::string> messages;
        // -1 means that no document is made at all; 0 or more means one document holding that many
        // roots.
        int roots;
        std::vector<std::string> bones;
    };
    const Case cases[] = {
        {"a middle body without bone",
         [](ZaModel& m) {
             m.addReferenceBody();
             body(m, 1, 0, "hips", ZtPoint(0, 0, 0));
             // mid has a child and therefore needs a bone. The error leaves the document without
             // any root, not just without bones.
             body(m, 2, 1, "mid", ZtPoint(0, 0, 0));
             body(m, 3, 2, "end", ZtPoint(0, 0, 0));
         },
         nullptr, {"E: Body 'mid' does not have an associated bone."}, 0, {}},
        {"no bone starts at the origin",
         [](ZaModel& m) {
             m.addReferenceBody();
             body(m, 1, 0, "hips", ZtPoint(0, 0, 0));
             body(m, 2, 1, "ok", ZtPoint(0, 0, 2));
             body(m, 3, 1, "arm", ZtPoint(0, 0, 0));
             bone(m, 3, ZtPoint(1, 0, 0), ZtPoint(2, 0, 0));
             bone(m, 3, ZtPoint(0, 1, 0), ZtPoint(0, 2, 0));
             // ok comes before arm, so its bone and dummy are already in the document when arm
             // fails; this body comes after arm and is missing from the result.
             body(m, 4, 1, "after", ZtPoint(0, 0, 0));
         },
         nullptr,
         {"E: No bone begins at (0,0,0) on body arm.",
          "W: The dummy bone \"ok_dummy\" was added because body \"hips\" has multiple children that do not have "
          "the same origin."},
         1, {"ok_dummy", "ok"}},
        {"an unknown root body name",
         [](ZaModel& m) {
             m.addReferenceBody();
             body(m, 1, 0, "hips", ZtPoint(0, 0, 0));
         },
         "nobody", {"E: Root body name 'nobody' not found in model file."}, -1, {}},
        {"no root body", [](ZaModel& m) { m.addReferenceBody(); }, nullptr,
         {"E: There are no root bodies in the given mdl/dof data."}, -1, {}},
        {"no body at all", [](ZaModel&) {}, nullptr, {"E: There are no root bodies in the given mdl/dof data."}, -1,
         {}},
    };
    for (const Case& c : cases) {
        ZaModel model;
        c.build(model);
        // Cleared after the model is built, so the texts compared come from the conversion alone.
        ZtGlobalStatus().clear();
        ZtDArray<ZaASFDocument> docs;
        ZaBuildASFFromModel(model, ZaMapping(), ZtStr("s"), c.rootName ? ZtStr(c.rootName) : ZtStr(),
                            ZaASFVersion21, docs, nullptr);
        EXPECT_EQ(taggedMessageTexts(), c.messages) << c.what;
        ZtGlobalStatus().clear();
        if (c.roots < 0) {
            EXPECT_EQ(docs.count(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(docs.count(), 1) << c.what;
        EXPECT_EQ(docs[0].header.name, "s") << c.what;
        EXPECT_EQ(docs[0].roots.count(), c.roots) << c.what;
        EXPECT_EQ(boneNames(docs[0]), c.bones) << c.what;
        // The first error ends the call before the dummies are renumbered.
        for (int i = 0; i < docs[0].bones.count(); ++i) {
            if (nameOf(docs[0].bones[i]) == "ok_dummy") {
                // -2 is a provisional id. In DummyBones, where the call runs to its end, the
                // dummies carry ids above those of the bodies.
                EXPECT_EQ(docs[0].bones[i]->id, -2);
            }
        }
    }

    ZaModel model;
    armsModel(model);
    // An empty list, an unknown id, a negative id, and a valid id followed by an unknown one: one
    // good root does not make up for a bad one.
    for (const std::vector<int>& ids : {std::vector<int>{}, std::vector<int>{99}, std::vector<int>{-1},
                                         std::vector<int>{1, 42}}) {
        ZtDArray<int> array;
        for (int id : ids)
            array.append(id);
        ZtGlobalStatus().clear();
        ZaASFDocument doc;
        ZaBuildASFDocument(doc, "s", model, ZaMapping(), array, ZaASFVersion21);
        const std::vector<std::string> m = takeMessageTexts();
        ASSERT_FALSE(m.empty());
        // Just the front message is compared, so the test allows others behind it.
        EXPECT_EQ(m.front(), "Cannot locate root body in model.") << ids.size();
    }
}

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what that
// process writes to stderr, so the abort does not end the test run and the model and documents
// here stay as they were.
TEST(ZaModelToASFTest, CallerFaultsAbort)
{
    ZaModel model;
    armsModel(model);
    ZtDArray<ZaASFDocument> docs;
    // Version 0 is not one of the format versions, and the message has to begin the output.
    EXPECT_DEATH(ZaBuildASFFromModel(model, ZaMapping(), ZtStr("s"), ZtStr(), 0, docs, nullptr), "^Invalid case.\n");
    ZaASFDocument doc;
    // Both node pointers are null, so there is no root node to attach the bones to.
    EXPECT_DEATH(ZaAddASFBones(doc, model, ZaMapping(), *model.body(1), ZtCoordSystem(), ZtPoint(0, 0, 0), nullptr,
                               nullptr),
                 "root node");
}

// Version 1 makes a document per root body, each root named "root"; versions 2 and 3 put
// every root into one document under its body's name; a root body named picks one.
TEST(ZaModelToASFTest, DocumentsPerVersion)
{
    ZaModel model;
    model.addReferenceBody();
    // The ids are deliberately out of order: the expected 4, 2, 9 is the order of creation, not of
    // the numbers. The x offsets 1, 2, 3 follow the same order, which the loop below uses as i +
    // 1.
    body(model, 4, 0, "a", ZtPoint(1, 0, 0));
    body(model, 2, 0, "b", ZtPoint(2, 0, 0));
    body(model, 9, 0, "c", ZtPoint(3, 0, 0));
    body(model, 5, 9, "c1", ZtPoint(0, 0, 0));
    ZtGlobalStatus().clear();

    ZtDArray<ZaASFDocument> docs;
    ZtDArray<int> ids;
    ZaBuildASFFromModel(model, ZaMapping(), ZtStr("s"), ZtStr(), ZaASFVersion11, docs, &ids);
    ASSERT_EQ(docs.count(), 3);
    ASSERT_EQ(ids.count(), 3);
    const int expectedIds[] = {4, 2, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], expectedIds[i]);
        EXPECT_EQ(docs[i].header.version, ZaASFVersion11);
        EXPECT_EQ(docs[i].header.name, "s");
        ASSERT_EQ(docs[i].roots.count(), 1);
        EXPECT_EQ(nameOf(docs[i].roots[0]), "root");
        EXPECT_EQ(docs[i].roots[0]->id, expectedIds[i]);
        expectPoint(docs[i].roots[0]->position, ZtPoint(static_cast<float>(i + 1), 0, 0), "root position");
    }
    // c1 hangs below c, so it belongs to the third document.
    EXPECT_EQ(boneNames(docs[2]), (std::vector<std::string>{"c1"}));
    ASSERT_TRUE(docs[0].header.lengthUnits.has_value());
    EXPECT_EQ(docs[0].header.lengthUnits->unit, ZaASFUnits::Inches);
    EXPECT_EQ(docs[0].header.lengthUnits->factor, 1.0f);
    EXPECT_TRUE(docs[0].header.lengthUnits->multiply);
    ASSERT_TRUE(docs[0].header.angleUnits.has_value());
    EXPECT_EQ(docs[0].header.angleUnits->unit, ZaASFUnits::Degrees);
    EXPECT_FALSE(docs[0].header.massUnits.has_value());

    for (int version : {ZaASFVersion21, ZaASFVersion22}) {
        // The same arrays are passed again: the three documents of the earlier call have to be
        // replaced by one, not added to.
        ZaBuildASFFromModel(model, ZaMapping(), ZtStr("s"), ZtStr(), version, docs, &ids);
        ASSERT_EQ(docs.count(), 1);
        // There is still one id per root, although a single document now holds all three.
        EXPECT_EQ(ids.count(), 3);
        ASSERT_EQ(docs[0].roots.count(), 3) << version;
        EXPECT_EQ(nameOf(docs[0].roots[2]), "c");
        EXPECT_EQ(boneNames(docs[0]), (std::vector<std::string>{"c1"}));
        EXPECT_EQ(docs[0].bones[0]->root, docs[0].roots[2]);
    }

    // The 77 is a marker: when a root body is named, the call leaves the caller's ids untouched,
    // so it has to survive.
    ids.setSize(1, 77);
    ZaBuildASFFromModel(model, ZaMapping(), ZtStr(), ZtStr("c"), ZaASFVersion11, docs, &ids);
    ASSERT_EQ(docs.count(), 1);
    EXPECT_EQ(ids.count(), 1);
    EXPECT_EQ(ids[0], 77);
    // A null skeleton name reaches the header as null and is not replaced by a default.
    EXPECT_TRUE(docs[0].header.name.isNull());
    ASSERT_EQ(docs[0].roots.count(), 1);
    EXPECT_EQ(nameOf(docs[0].roots[0]), "root");
    EXPECT_EQ(docs[0].roots[0]->id, 9);
    // The status was last cleared near the top, so this covers every conversion up to here.
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>());

    // Version 1 stops at the first root whose document fails (the bone check fails them
    // all, so only the first one reports).
    body(model, 6, 5, "c2", ZtPoint(0, 0, 0));
    ZaBuildASFFromModel(model, ZaMapping(), ZtStr("s"), ZtStr(), ZaASFVersion11, docs, &ids);
    EXPECT_EQ(takeMessageTexts(), (std::vector<std::string>{"Body 'c1' does not have an associated bone."}));
    // Both arrays have their full size even though the call stopped early. The first id is set,
    // while the second id and the second document's version are still 0.
    ASSERT_EQ(docs.count(), 3);
    ASSERT_EQ(ids.count(), 3);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(docs[1].header.version, 0);
}

// Checks which degrees of freedom a body gets from its map, and in what order.
TEST(ZaModelToASFTest, DofsFromTheBodyMap)
{
    // Makes a combination of a single variable with coefficient 1, paired with its DOF code.
    auto comb = [](int code, int id) {
        ZtArray<int> ids;
        ids.setSize(1, id);
        ZtArray<float> coefficients;
        coefficients.setSize(1, 1.0f);
        return std::make_pair(code, std::make_pair(ids, coefficients));
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> simple;   // DOF code, variable, in map order
        bool combination;                          // a combination ry after them
        int scales[3];
        std::vector<std::string> dofs;
    };
    // Codes 1 to 3 are tx, ty, tz and 4 to 6 are rx, ry, rz; variable 0 marks a locked transform.
    // Translations come first, and rotations run against the map's order: 6 then 4 gives rx, rz,
    // and 4 then the combination 5 gives ry, rx. Scales come last, and a scale of 0 is left out,
    // so {3, 0, 4} adds sx and sz.
    const Case cases[] = {
        {"translations X, Y and rotations Z, X", {{1, 1}, {2, 2}, {6, 3}, {4, 4}}, false, {0, 0, 0},
         {"tx", "ty", "rx", "rz"}},
        {"locked transforms do not count", {{3, 0}, {1, 5}, {5, 0}, {6, 6}}, false, {0, 0, 0}, {"tx", "rz"}},
        {"a combination counts", {{4, 1}, {3, 2}}, true, {0, 0, 0}, {"tz", "ry", "rx"}},
        {"scales after the rest", {{4, 1}}, false, {3, 0, 4}, {"rx", "sx", "sz"}},
    };
    ZaModel model;
    model.addReferenceBody();
    const ZaBody* b = body(model, 1, 0, "hips", ZtPoint(0, 0, 0));
    for (const Case& c : cases) {
        ZaExtBodyMap map(1);
        for (const auto& d : c.simple)
            map.append(d.first, d.second);
        if (c.combination) {
            const auto cr = comb(5, 9);
            map.append(cr.first, cr.second.first, cr.second.second, 0.0f);
        }
        map.scaleX = c.scales[0];
        map.scaleY = c.scales[1];
        map.scaleZ = c.scales[2];
        // A new mapping for each case, so that body 1 does not keep the map of the case before.
        ZaMapping mapping;
        mapping.addBodyMap(map);
        ZaASFDofList dofs;
        ZaASFDofListFromBodyMap(dofs, mapping, *b);
        EXPECT_EQ(dofNames(dofs), c.dofs) << c.what;
    }

    // A body without a map leaves the list empty.
    ZaASFDofList none;
    ZaASFDofListFromBodyMap(none, ZaMapping(), *b);
    EXPECT_EQ(none.count(), 0);
}
