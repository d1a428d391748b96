/*
 * Checks that body records survive writing and reading, that the parent and child tree stays
 * consistent, and that a body passes id changes on to the elements it lists. Record tests write a
 * body to text, drop the leading letter line and read the rest into a fresh object, then compare
 * fields. Failures surface as messages in a process-wide status rather than as return values, so
 * tests inspect that status after the call. Elements and tree nodes live on the stack and are
 * linked by pointer.
 */
#include "ZaBody.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"
#include "ZaBone.h"
#include "ZaPolygon.h"

namespace {

class ZaBodyTest : public ::testing::Test
{
protected:
    // The status is global and outlives a test, so it is emptied on both sides; a leftover message
    // would otherwise fail the next hasMessages() check.
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

std::string written(const ZaBodyObj& b)
{
    std::ostringstream out;
    b.write(out);
    return out.str();
}

// What the file reader hands to ZaBodyObj::read: the text after the letter's line.
std::string afterLetterLine(const std::string& record)
{
    // With no newline, find gives npos, and npos + 1 wraps to 0, so the whole text comes back.
    return record.substr(record.find('\n') + 1);
}

TEST_F(ZaBodyTest, RecordWithoutParentRoundTrip)
{
    ZaBodyObj b;
    b.m_name = "leftArm";
    b.setId(3);
    // Only the parent's id is set, not m_parent, so the record carries a placeholder where the
    // parent's name would stand.
    b.m_parentId = 2;
    b.m_transform.m[0][1] = 0.5f;
    // The matrix is written as four rows of three, so m[3][0] opens the last row. 0.5 and 1.25 are
    // exact both in binary and in six decimals, which lets the matrices be compared for equality
    // later.
    b.m_transform.m[3][0] = 1.25f;
    const std::string text = written(b);
    EXPECT_EQ("   X\n leftArm\n 3\n <NOT_YET_ASSIGNED>\n 2\n"
              "  1.000000  0.500000  0.000000\n  0.000000  1.000000  0.000000\n"
              "  0.000000  0.000000  1.000000\n  1.250000  0.000000  0.000000\n",
              text);

    std::istringstream in(afterLetterLine(text));
    ZaBodyObj back;
    back.read(in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(ZtStr("leftArm"), back.name());
    EXPECT_EQ(3, back.id());
    EXPECT_EQ(2, back.parentId());
    EXPECT_TRUE(back.m_transform == b.m_transform);
}

TEST_F(ZaBodyTest, LongParentNamesReadBack)
{
    ZaBodyObj parent;
    parent.m_name = std::string(100, 'p').c_str();
    parent.setId(1);
    ZaBodyObj child;
    child.m_name = "child";
    child.setId(2);
    child.m_parentId = 1;
    child.m_parent = &parent;
    child.m_transform.m[3][2] = 7;
    const std::string text = written(child);
    // The parent's name precedes its id in the record, and all 100 characters must be there,
    // uncut.
    EXPECT_NE(std::string::npos, text.find(" " + std::string(100, 'p') + "\n 1\n"));

    std::istringstream in(afterLetterLine(text));
    ZaBodyObj back;
    back.read(in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(1, back.parentId());
    EXPECT_EQ(7.0f, back.m_transform.m[3][2]);
}

TEST_F(ZaBodyTest, BrokenRecordsAndANullName)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {{"", "Unable to read name."},
                 {"name\nx", "Unable to read id."},
                 {"name\n1\nparent\nx", "Unable to read parent id."},
                 {"name\n1\nparent\n0\n1 0 0 0 1", "Unable to read matrix."}};
    for (const Case& c : cases) {
        clearStatus();
        std::istringstream in(c.text);
        ZaBodyObj b;
        b.read(in);
        EXPECT_EQ(c.message, newestMessage()) << c.text;
    }
    clearStatus();
    ZaBodyObj unnamed;
    // The text is dropped on purpose: m_name was never set, and the status message is what counts.
    written(unnamed);
    EXPECT_EQ("Unable to write name and id.", newestMessage());
}

TEST_F(ZaBodyTest, TreeOperations)
{
    ZaBodyObj root, a, b;
    root.setId(0);
    a.setId(1);
    b.setId(2);
    a.m_parent = &root;
    b.m_parent = &a;
    root.addChild(&a);
    a.addChild(&b);
    EXPECT_TRUE(b.isDescendantOf(&a));
    EXPECT_TRUE(b.isDescendantOf(&root));
    EXPECT_FALSE(a.isDescendantOf(&b));
    EXPECT_FALSE(root.isDescendantOf(&a));
    // A node does not count as its own descendant.
    EXPECT_FALSE(a.isDescendantOf(&a));

    ZaBodyObj c;
    a.addChild(&c);
    // c.m_parent is never assigned here, yet c must see the new id: being in a's child list is
    // enough.
    a.setId(5);
    EXPECT_EQ(5, b.parentId());
    EXPECT_EQ(5, c.parentId());
    a.removeChild(&b);
    ASSERT_EQ(1, a.childCount());
    EXPECT_EQ(&c, a.child(0));
    // Removing a child that is no longer listed leaves the list as it was.
    a.removeChild(&b);
    EXPECT_EQ(1, a.childCount());

    std::ostringstream dump;
    a.m_name = "a";
    a.printOn(dump);
    // Position 0 means the dump starts with this text. The parent name prints as NULL because root
    // is unnamed, and the lone NULL after the count is the unnamed child c.
    EXPECT_EQ(0u, dump.str().find("---\nName:\ta\nId:\t5\nParent Id:\t-1\nParent Name:\tNULL\nNum Children:\t1\nNULL\n["));
}

TEST_F(ZaBodyTest, ElementListsAndIdChanges)
{
    ZaBody body;
    body.setId(3);
    ZaPolygon p2, p4, p3;
    p2.vertices.resize(2);
    p4.vertices.resize(4);
    p3.vertices.resize(3);
    body.addPolygon(&p2);
    body.addPolygon(&p4);
    body.addPolygon(&p3);
    // length() is the allocated room and count() the number in use: three polygons occupy a list
    // of 100 until trimLists() cuts it to 3.
    EXPECT_EQ(100, body.polygons().length());
    body.trimLists();
    EXPECT_EQ(3, body.polygons().length());
    // The two-vertex polygon goes; those with four and three stay in their order.
    body.removeSmallPolygons();
    ASSERT_EQ(2, body.polygons().count());
    EXPECT_EQ(&p4, body.polygons()[0]);
    EXPECT_EQ(&p3, body.polygons()[1]);

    ZaTMesh mesh;
    mesh.bodyId = 3;
    mesh.vertices.resize(1);
    // The second argument is the body id the effect refers to. It equals this body's id, so
    // setId(7) has to reach into the mesh's vertices and change it too.
    mesh.vertices[0].addEffect(new ZaVertexFlex2Effect(1, 3));
    body.addTMesh(&mesh);
    ZaBone bone;
    body.addBone(&bone);
    body.setId(7);
    EXPECT_EQ(7, p4.bodyId);
    EXPECT_EQ(7, bone.bodyId);
    EXPECT_EQ(7, mesh.bodyId);
    EXPECT_EQ(7, static_cast<ZaVertexFlex2Effect*>(mesh.vertices[0].effects[0])->bodyId);

    std::vector<ZaVertex*> vertices;
    body.collectVertices(vertices);
    // 4 + 3 from the remaining polygons and 1 from the mesh; the bone's ends add nothing.
    EXPECT_EQ(8u, vertices.size());
    // The effect now names body 7, which is not in the set, so it is removed and the call returns
    // true.
    std::set<int> keep = {1};
    EXPECT_TRUE(body.removeFlex2EffectsToMissingBodies(keep));
    EXPECT_EQ(0, mesh.vertices[0].effects.count());

    body.removePolygon(&p4);
    EXPECT_EQ(1, body.polygons().count());
    EXPECT_EQ(&p3, body.polygons()[0]);

    ZaBody bonesOnly;
    bonesOnly.addBone(&bone);
    EXPECT_FALSE(bonesOnly.hasGeometry());
    EXPECT_TRUE(body.hasGeometry());
}

}  // namespace
