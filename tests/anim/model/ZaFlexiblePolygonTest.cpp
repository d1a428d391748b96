/*
 * Exercises a flexible polygon's text record, its copying, and the normal computed from a ring of
 * vertices. Records pass through string streams, and a read is judged by the fields it fills and
 * the messages it leaves in the global status. The fixture clears that status around each test,
 * because a leftover message would be taken for the outcome of the next read.
 */
#include "ZaFlexiblePolygon.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"

namespace {

class ZaFlexiblePolygonTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

TEST_F(ZaFlexiblePolygonTest, RecordRoundTrip)
{
    ZaFlexiblePolygon p;
    p.bodyId = 3;
    p.materialId = 1;
    p.otherBodyId = 4;
    p.setVertexCount(3);
    for (int i = 0; i < 3; ++i) {
        p.vertices[i].mode = i;
        p.vertices[i].set(static_cast<float>(i), 0.5f, 0.1234567f);
        p.vertices[i].addEffect(new ZaVertexFlexEffect(0.25f * static_cast<float>(i)));
    }
    std::ostringstream out;
    out.precision(6);
    p.write(out);
    // Position 0 means the output starts with this text: body 3, material 1, three vertices, other
    // body 4. Six decimals turn 0.1234567 into 0.123457, which is the z expected after reading.
    EXPECT_EQ(0u, out.str().find("f   3   1   3   4\n 0\n0.000000   0.500000   0.123457   2 0.000000 -1\n 1\n"));

    // read() starts at the body id, so the leading f is cut off first.
    std::istringstream in(out.str().substr(1));
    ZaFlexiblePolygon back;
    back.read(in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(3, back.bodyId);
    EXPECT_EQ(1, back.materialId);
    EXPECT_EQ(4, back.otherBodyId);
    ASSERT_EQ(3, back.vertices.count());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i, back.vertices[i].mode);
        EXPECT_EQ(static_cast<float>(i), back.vertices[i].x);
        EXPECT_EQ(0.123457f, back.vertices[i].z);
        ASSERT_EQ(1, back.vertices[i].effects.count());
        EXPECT_EQ(0.25f * static_cast<float>(i), static_cast<ZaVertexFlexEffect*>(back.vertices[i].effects[0])->weight);
    }

    ZaFlexiblePolygon copy;
    copy = back;
    EXPECT_EQ(2, copy.vertices[2].mode);
    // Assignment has to clone the effects; a shared pointer would tie the two polygons together.
    EXPECT_NE(copy.vertices[2].effects[0], back.vertices[2].effects[0]);
}

TEST_F(ZaFlexiblePolygonTest, BrokenRecords)
{
    // vertices is the count left after the read. The array is sized before the other body id is
    // read, so "1 2 2 x" fails with 2 vertices, while a count outside the range is refused before
    // sizing and leaves 0.
    struct Case {
        const char* text;
        const char* message;
        int vertices;
    } cases[] = {
        {"1 2 0 5", "", 0},
        {"x", "Unable to read body id.", 0},
        {"1 x", "Unable to read material id.", 0},
        {"1 2 x", "Unable to read number of vertices.", 0},
        {"1 2 2 x", "Unable to read other body id.", 2},
        {"1 2 2 5\n 0 1 2 3 -1\n", "Unable to read flexible vertex.", 2},
        {"1 2 2 5\n x", "Unable to read flexible vertex.", 2},
        {"1 2 -1 5", "Invalid number of vertices (-1) in flexible polygon: it must lie between 0 and 1000000.", 0},
        {"1 2 2000000000 5",
         "Invalid number of vertices (2000000000) in flexible polygon: it must lie between 0 and 1000000.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStatus();
        std::istringstream in(c.text);
        ZaFlexiblePolygon p;
        p.read(in);
        EXPECT_EQ(c.message, newestMessage());
        EXPECT_EQ(c.vertices, p.vertices.count());
    }
}

TEST_F(ZaFlexiblePolygonTest, NormalFollowsTheWinding)
{
    ZtDArray<ZaFlexibleVertex> v;
    v.resize(4);
    v[1].set(1, 0, 0);
    v[2].set(1, 1, 0);
    v[3].set(0, 1, 0);
    EXPECT_EQ(ZtPoint(0, 0, 1), ZaFlexibleVertexArrayNormal(v));
    ZtDArray<ZaFlexibleVertex> r;
    r.resize(4);
    for (int i = 0; i < 4; ++i)
        r[i].setPosition(v[3 - i]);
    EXPECT_EQ(ZtPoint(0, 0, -1), ZaFlexibleVertexArrayNormal(r));
    // Two vertices span no plane, so the result is a default point.
    v.resize(2);
    EXPECT_EQ(ZtPoint(), ZaFlexibleVertexArrayNormal(v));
}

}  // namespace
