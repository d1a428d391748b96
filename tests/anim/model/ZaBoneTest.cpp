/*
 * Checks bones, muscles and lines: their text records, the cylinder built around a bone, and the
 * editing of ids and vertices. Record tests write an object, strip the one-letter tag with
 * substr(1), and read the remainder into a new object. Broken input is judged by the newest
 * message in the global status, which the fixture and the case loops clear so that each result
 * stands alone. The geometry tests work on points directly and need no streams.
 */
#include "ZaBone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ModelTestUtil.h"

namespace {

class ZaBoneTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

TEST_F(ZaBoneTest, BoneRecordRoundTrip)
{
    ZaBone bone;
    bone.bodyId = 4;
    bone.materialId = 2;
    bone.start.set(1.25f, -2, 0);
    bone.end.set(0.1234567f, 3, 4);
    std::ostringstream out;
    // Fixed notation with the stream's default precision of six gives 1.250000 and rounds
    // 0.1234567 to 0.123457.
    out.setf(std::ios::fixed, std::ios::floatfield);
    bone.write(out);
    EXPECT_EQ("B  4  2\n1.250000  -2.000000  0.000000  0.123457  3.000000  4.000000\n", out.str());

    std::istringstream in(out.str().substr(1));
    ZaBone back;
    back.read(in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(4, back.bodyId);
    EXPECT_EQ(2, back.materialId);
    EXPECT_EQ(bone.start, back.start);
    // Six decimals lose the last digit, so the value read back is compared with the rounded
    // number, not with bone.end.x.
    EXPECT_EQ(0.123457f, back.end.x);

    struct Case {
        const char* text;
        const char* message;
    } cases[] = {{"", "Unable to read body id."},
                 {"1", "Unable to read material id."},
                 {"1 2 3 4", "Unable to read first bone coordinate."},
                 {"1 2 3 4 5 6 7", "Unable to read second bone coordinate."}};
    for (const Case& c : cases) {
        clearStatus();
        std::istringstream bad(c.text);
        ZaBone b;
        b.read(bad);
        EXPECT_EQ(c.message, newestMessage()) << c.text;
        // A failed read leaves the end point at its default, even when two of its three
        // coordinates were present.
        EXPECT_EQ(ZtPoint(), b.end);
    }
}

TEST_F(ZaBoneTest, CylinderRingsAroundTheEnds)
{
    ZtDArray<ZtPoint> points;
    ZaMakeBoneCylinder(points, ZtPoint(0, 0, 0), ZtPoint(0, 0, 2), 4, 1.0f);
    // Four points around the first end come first, then four around the second, so points i and 4
    // + i lie on the same edge of the cylinder.
    ASSERT_EQ(8, points.count());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(1.0, std::hypot(points[i].x, points[i].y), 1e-6);
        EXPECT_EQ(0.0f, points[i].z);
        EXPECT_EQ(2.0f, points[4 + i].z);
        EXPECT_EQ(points[i].x, points[4 + i].x);
        EXPECT_EQ(points[i].y, points[4 + i].y);
    }
    // Half a step off the axes: every point on a diagonal.
    EXPECT_NEAR(std::fabs(points[0].x), std::fabs(points[0].y), 1e-6);

    // Coincident ends: a cylinder along z of 1.5 times the radius, stretched past both ends.
    ZaMakeBoneCylinder(points, ZtPoint(1, 1, 1), ZtPoint(1, 1, 1), 3, 2.0f);
    // Six and not fourteen: the call replaces the eight points already in the array.
    ASSERT_EQ(6, points.count());
    for (int i = 0; i < 3; ++i) {
        // 1.5 * 2 gives a radius of 3, and z runs from 1 - 3 = -2 to 1 + 3 = 4.
        EXPECT_NEAR(3.0, std::hypot(points[i].x - 1, points[i].y - 1), 1e-5);
        EXPECT_EQ(-2.0f, points[i].z);
        EXPECT_EQ(4.0f, points[3 + i].z);
    }

    ZaBone bone;
    bone.end.set(0, 0, 2);
    float b[6];
    ZaBoneBounds(bone, b[0], b[1], b[2], b[3], b[4], b[5], 1.0f, 4);
    // With four sides the ring's points sit at 45 degrees, so a radius of 1 reaches only 0.7071
    // along x. The bounds come from the ring points, not from the full circle. The output order is
    // minimum then maximum, with x first and z last.
    EXPECT_NEAR(-std::sqrt(0.5), b[0], 1e-6);
    EXPECT_NEAR(std::sqrt(0.5), b[1], 1e-6);
    EXPECT_EQ(0.0f, b[4]);
    EXPECT_EQ(2.0f, b[5]);
}

TEST_F(ZaBoneTest, MuscleRecordRoundTrip)
{
    struct Case {
        std::string name;
        std::vector<int> ids;
    } cases[] = {
        {"biceps", {3, 4, 12}},
        {"noBodies", {}},
        {std::string(120, 'm'), {1}},   // longer than one bounded read: kept whole
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaMuscle muscle;
        muscle.name = c.name.c_str();
        muscle.materialId = 6;
        for (int id : c.ids)
            muscle.bodyIds.append(id);
        std::ostringstream out;
        muscle.write(out);
        // The added "m" stands for the start of a following record; read() must stop right before
        // it.
        std::istringstream in(out.str().substr(1) + "m");
        ZaMuscle back;
        back.read(in);
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
        EXPECT_EQ(ZtStr(c.name.c_str()), back.name);
        EXPECT_EQ(6, back.materialId);
        ASSERT_EQ(static_cast<int>(c.ids.size()), back.bodyIds.count());
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(c.ids[i], *back.bodyIds[static_cast<int>(i)]);
        EXPECT_EQ('m', in.get());   // the record ends with its id line
    }
    ZaMuscle a;
    a.bodyIds.append(1).append(2).append(1);
    // Both entries equal to 1 change, so 1, 2, 1 becomes 5, 2, 5.
    a.replaceBodyId(1, 5);
    EXPECT_TRUE(a.hasBody(5));
    EXPECT_FALSE(a.hasBody(1));
    ZaMuscle copy(a);
    EXPECT_EQ(3, copy.bodyIds.count());
}

TEST_F(ZaBoneTest, BrokenMuscleRecordsAndAFailingStream)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {{"x", "Unable to read material id for muscle data."},
                 {"3\n  1 2\n", "Unable to read name for muscle data."},
                 {"3 name\n  1 x\n", "Error reading body id for muscle."},
                 {"3 name\n  1 2", "Error reading muscle data."}};
    for (const Case& c : cases) {
        clearStatus();
        std::istringstream in(c.text);
        ZaMuscle m;
        m.read(in);
        EXPECT_EQ(c.message, newestMessage()) << c.text;
    }

    clearStatus();
    ZaMuscle unnamed;   // a null name cannot be written
    std::ostringstream out;
    unnamed.write(out);
    EXPECT_EQ("Unable to write muscle data.", newestMessage());
    EXPECT_TRUE(ZtLastStatusIsError());
}

TEST_F(ZaBoneTest, LineEditing)
{
    ZtDArray<ZaVertex> v;
    for (int i = 0; i < 3; ++i) {
        v.append(ZaVertex(static_cast<float>(i), 0, 0));
        v[i].addEffect(new ZaVertexFlex2Effect(1, 7));
    }
    ZaLine line;
    line.bodyId = 2;
    line.setVertices(v);
    EXPECT_EQ(3, line.vertexCount);
    // vertexCount was set by setVertices(); reversing swaps the outer vertices and leaves the
    // middle one in place.
    line.reverse();
    EXPECT_EQ(2.0f, line.vertices[0].x);
    EXPECT_EQ(1.0f, line.vertices[1].x);
    EXPECT_EQ(0.0f, line.vertices[2].x);

    line.changeBodyId(5, 9);   // not the line's body: only flex2 effects naming 5 would move
    // The line's own id is 2, so it stays, while the effects that name body 7 move to 8.
    line.changeBodyId(7, 8);
    EXPECT_EQ(2, line.bodyId);
    EXPECT_EQ(8, static_cast<ZaVertexFlex2Effect*>(line.vertices[0].effects[0])->bodyId);

    ZaLine copy(line);
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(3, copy.vertexCount);
    // Copying a line duplicates its effects, so the two lines must not share effect objects.
    EXPECT_NE(line.vertices[0].effects[0], copy.vertices[0].effects[0]);
    copy.clear();
    EXPECT_EQ(0, copy.vertices.count());
    // clear() empties the vertex list but does not touch vertexCount, so the two differ
    // afterwards.
    EXPECT_EQ(3, copy.vertexCount);
}

}  // namespace
