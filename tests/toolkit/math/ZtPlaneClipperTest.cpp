/*
 * Tests for cutting polygons: a plane clipper that gathers faces one at a time, and free functions
 * that clip segments and polygons to a plane, an axis boundary or a rectangle. The clipper takes a
 * plane point and a normal; each clip() call then adds to its shared vertices, kept polygons and
 * cut segments. chainCutSegments() and getPolygons() read that state, so they come after the last
 * clip(). Coordinates are whole numbers and halves, which lets results be compared exactly.
 */
#include "ZtPlaneClipper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <type_traits>
#include <vector>

#include "MathTestSupport.h"

namespace {


Points points(const ZtArray<ZtPoint>& a)
{
    Points v;
    for (int i = 0; i < a.count(); ++i)
        v.push_back(a[i]);
    return v;
}

// Turns indices back into coordinates, so a test can state an expected outline without knowing the
// order in which the clipper stores its vertices.
Points points(const ZtPlaneClipper& clipper, const std::vector<int32_t>& indices)
{
    Points v;
    for (int32_t i : indices)
        v.push_back(clipper.vertices[static_cast<size_t>(i)].point);
    return v;
}

const Points square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

// The six faces of the unit cube at origin, each counter-clockwise seen from outside.
std::vector<Points> cubeFaces(const ZtPoint& o)
{
    // Faces that share a corner get it from the same sums, so its floats are identical in each of
    // them and the clipper can recognise it as one vertex.
    auto p = [&](float x, float y, float z) { return ZtPoint(o.x + x, o.y + y, o.z + z); };
    return {
        {p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)},   // bottom, -z
        {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},   // top, +z
        {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)},   // front, -y
        {p(1, 1, 0), p(0, 1, 0), p(0, 1, 1), p(1, 1, 1)},   // back, +y
        {p(0, 1, 0), p(0, 0, 0), p(0, 0, 1), p(0, 1, 1)},   // left, -x
        {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)},   // right, +x
    };
}

// Adds up one term per edge, with the last point joined back to the first. The result is not
// normalised: its direction follows the winding by the right-hand rule and its length is twice the
// area, so a unit square in the xy plane gives (0, 0, 2) or (0, 0, -2).
ZtPoint newellNormal(const Points& p)
{
    ZtPoint n;
    for (size_t i = 0; i < p.size(); ++i) {
        const ZtPoint& a = p[i];
        const ZtPoint& b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

TEST(ZtPlaneClipperTest, ClipsASquareAgainstAPlane)
{
    struct Case
    {
        ZtPoint planePoint;
        ZtPoint planeNormal;
        Points kept;
        // Entry is where the outline passes to the side the normal points to, exit where it leaves
        // that side. Reversing the normal therefore swaps the two points, as the first two cases
        // show.
        Points segment;   // entry, exit
    };
    // The normal (4, 0, 0) gives the same result as (1, 0, 0), so it need not have unit length. A
    // corner on the plane does not count as kept, which is why the plane x = 2 leaves nothing
    // although two corners lie on it.
    const Case cases[] = {
        {{1, 0, 0}, {1, 0, 0}, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}}, {{1, 0, 0}, {1, 2, 0}}},
        {{1, 0, 0}, {-1, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}}, {{1, 2, 0}, {1, 0, 0}}},
        {{1, 0, 0}, {4, 0, 0}, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}}, {{1, 0, 0}, {1, 2, 0}}},
        {{3, 0, 0}, {1, 0, 0}, {}, {}},                                   // wholly on the other side
        {{-1, 0, 0}, {1, 0, 0}, square, {}},                              // wholly kept
        {{2, 0, 0}, {1, 0, 0}, {}, {}},                                   // touching the plane only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "plane " << c.planePoint << " normal " << c.planeNormal);
        ZtPlaneClipper clipper(c.planePoint, c.planeNormal);
        clipper.clip(polygon(square), 7);
        if (c.kept.empty()) {
            EXPECT_TRUE(clipper.polygons.empty());
        } else {
            // An assertion that stops the test, because the next lines read element 0.
            ASSERT_EQ(1u, clipper.polygons.size());
            EXPECT_EQ(7u, clipper.polygons[0].tag);
            EXPECT_EQ(c.kept, points(clipper, clipper.polygons[0].vertexIndices));
        }
        if (c.segment.empty()) {
            EXPECT_TRUE(clipper.cutSegments.empty());
        } else {
            ASSERT_EQ(1u, clipper.cutSegments.size());
            EXPECT_EQ(c.segment, points(clipper, {clipper.cutSegments[0].first,
                                                  clipper.cutSegments[0].second}));
        }
    }
}

TEST(ZtPlaneClipperTest, VertexOnThePlaneIsReusedAsTheCutPoint)
{
    ZtPlaneClipper clipper(ZtPoint(1, 0, 0), ZtPoint(1, 0, 0));
    clipper.clip(polygon({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}), 0);
    ASSERT_EQ(4u, clipper.vertices.size());   // three corners and one new cut point
    // Corner 2 lies on the plane and is not positive, yet it closes the kept outline: the edge
    // from 1 to 2 is cut at its very end, so the corner itself serves as the exit point.
    EXPECT_FALSE(clipper.vertices[2].positive);
    ASSERT_EQ(1u, clipper.polygons.size());
    // Index 3 is the new point (1, 0, 0) on the edge from 0 to 1. It comes first because the
    // outline enters the kept side there.
    EXPECT_EQ((std::vector<int32_t>{3, 1, 2}), clipper.polygons[0].vertexIndices);
    EXPECT_EQ((Points{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}),
              points(clipper, clipper.polygons[0].vertexIndices));
}

TEST(ZtPlaneClipperTest, NeighbouringFacesShareVerticesAndCutPoints)
{
    ZtPlaneClipper clipper(ZtPoint(1, 0, 0), ZtPoint(1, 0, 0));
    clipper.clip(polygon(square), 1);
    // The square above it, listing the shared edge the other way round.
    clipper.clip(polygon({{0, 2, 0}, {2, 2, 0}, {2, 4, 0}, {0, 4, 0}}), 2);
    // Eight corners less the two shared ones make 6, and the cuts at y = 0, 2 and 4 add 3. Both
    // squares cut the edge at y = 2, from opposite ends, so an edge must be recognised whatever
    // its direction; otherwise there would be four cut edges.
    EXPECT_EQ(9u, clipper.vertices.size());
    EXPECT_EQ(9u, clipper.vertexIndex.size());
    EXPECT_EQ(3u, clipper.cutEdges.size());
    ASSERT_EQ(2u, clipper.cutSegments.size());
    // The first square exits where the second enters. Having the same index there, not just equal
    // coordinates, is what allows segments to be chained by index.
    EXPECT_EQ(clipper.cutSegments[0].second, clipper.cutSegments[1].first);
}

TEST(ZtPlaneClipperTest, CubeCutThroughItsMiddleGetsACap)
{
    ZtPlaneClipper clipper(ZtPoint(0.5f, 0.5f, 0.5f), ZtPoint(0, 0, 1));
    std::vector<Points> faces = cubeFaces(ZtPoint(0, 0, 0));
    // Tags 10 to 15 follow the order of the faces, so the missing 10 further down shows that the
    // bottom was dropped.
    for (size_t i = 0; i < faces.size(); ++i)
        clipper.clip(polygon(faces[i]), 10 + i);
    // The top and the four shortened sides remain. Only the sides cross z = 0.5, hence four
    // segments.
    EXPECT_EQ(5u, clipper.polygons.size());
    EXPECT_EQ(4u, clipper.cutSegments.size());

    ZtDArray<ZtDArray<ZtPoint> > out;
    ZtDArray<unsigned long> tags;
    out.resize(9);   // more than the result: trimmed to exactly the result
    clipper.getPolygons(out, 99, tags);
    ASSERT_EQ(6, out.count());
    ASSERT_EQ(6, tags.count());
    // The cap comes last and carries the tag given to getPolygons.
    EXPECT_EQ((std::vector<unsigned long>{11, 12, 13, 14, 15, 99}),
              (std::vector<unsigned long>(tags.items(), tags.items() + tags.count())));
    EXPECT_EQ(faces[1], points(out[0]));   // the top face whole
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(4, out[i].count()) << i;

    Points cap = points(out[5]);
    ASSERT_EQ(4u, cap.size());
    for (const ZtPoint& p : cap)
        EXPECT_EQ(0.5f, p.z);
    // The cap closes the kept half: it faces away from the kept side.
    ZtPoint n = newellNormal(cap);
    // On the front face the outline enters at (1, 0, 0.5) and exits at (0, 0, 0.5). Going from
    // entry to exit is clockwise seen from above, which gives the downward normal without any
    // reversal.
    EXPECT_LT(n.z, 0.0f);
    // Exactly zero: with z = 0.5 throughout, each term is a coordinate difference times 1, and
    // these cancel round the loop.
    EXPECT_EQ(0.0f, n.x);
    EXPECT_EQ(0.0f, n.y);

    // getPolygons leaves the clipper as it was.
    ZtDArray<ZtDArray<ZtPoint> > again;
    ZtDArray<unsigned long> againTags;
    clipper.getPolygons(again, 99, againTags);
    ASSERT_EQ(6, again.count());
    EXPECT_EQ(cap, points(again[5]));
}

TEST(ZtPlaneClipperTest, CapIsTheLoopOfTheFirstSegment)
{
    // Two separate cubes give two loops; only the one through segment 0 becomes the cap.
    ZtPlaneClipper clipper(ZtPoint(0, 0, 0.5f), ZtPoint(0, 0, 1));
    for (const ZtPoint& origin : {ZtPoint(0, 0, 0), ZtPoint(5, 0, 0)})
        for (const Points& face : cubeFaces(origin))
            clipper.clip(polygon(face), 1);
    std::vector<int32_t> outline;
    ASSERT_TRUE(clipper.chainCutSegments(outline));
    ASSERT_EQ(4u, outline.size());
    // The second cube starts at x = 5, so a point beyond 1 would come from the wrong loop.
    for (const ZtPoint& p : points(clipper, outline))
        EXPECT_LE(p.x, 1.0f);

    ZtDArray<ZtDArray<ZtPoint> > out;
    ZtDArray<unsigned long> tags;
    clipper.getPolygons(out, 2, tags);
    // Five kept faces from each cube and a single cap.
    EXPECT_EQ(11, out.count());
    EXPECT_EQ(2u, tags[10]);
}

TEST(ZtPlaneClipperTest, LoopMeetingAnEarlierLoopIsSplicedIntoIt)
{
    // Two loops touching at vertex 0: 0→1→2→0, then 3→0 and 0→3. The second loop reaches
    // the first one's start segment and runs round it before going on.
    ZtPlaneClipper clipper(ZtPoint(0, 0, 0), ZtPoint(0, 0, 1));
    // The segments are set by hand and no vertex exists: chaining works on the index pairs alone.
    clipper.cutSegments = {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {0, 3}};
    std::vector<int32_t> outline;
    ASSERT_TRUE(clipper.chainCutSegments(outline));
    // One entry for each segment. The return to the start is not repeated, so 3 joins back to 0,
    // while 0 stands twice because both loops pass through it.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 3}), outline);

    clipper.cutSegments.clear();
    // The outline still holds the previous result here, so a failed call has to empty it.
    EXPECT_FALSE(clipper.chainCutSegments(outline));
    EXPECT_TRUE(outline.empty());
}

TEST(ZtPlaneClipperTest, OpenCutGivesNoCap)
{
    ZtPlaneClipper clipper(ZtPoint(1, 0, 0), ZtPoint(1, 0, 0));
    clipper.clip(polygon(square), 3);
    std::vector<int32_t> outline;
    // A single square gives one segment from (1, 0, 0) to (1, 2, 0), and nothing leads back, so
    // tag 4 is not used below.
    EXPECT_FALSE(clipper.chainCutSegments(outline));
    ZtDArray<ZtDArray<ZtPoint> > out;
    ZtDArray<unsigned long> tags;
    clipper.getPolygons(out, 4, tags);
    ASSERT_EQ(1, out.count());
    EXPECT_EQ(3u, tags[0]);

    // Nothing kept: the outputs end with no storage.
    ZtPlaneClipper nothing(ZtPoint(5, 0, 0), ZtPoint(1, 0, 0));
    nothing.clip(polygon(square), 3);
    nothing.getPolygons(out, 4, tags);
    EXPECT_EQ(0, out.count());
    EXPECT_EQ(0, tags.count());
    EXPECT_EQ(nullptr, tags.items());
}

TEST(ZtPlaneClipperTest, SegmentAgainstAPlane)
{
    const ZtPoint q(1, 0, 0), n(1, 0, 0);
    ZtPoint cut;
    // The cut lies a quarter of the way along, since x runs from 0 to 4 and the plane is at 1.
    ZtSegmentPlaneIntersection(cut, ZtPoint(0, 0, 0), ZtPoint(4, 2, 8), q, n);
    EXPECT_EQ(ZtPoint(1, 0.5f, 2), cut);

    struct Case
    {
        ZtPoint start;
        ZtPoint end;
        bool kept;
        ZtPoint outStart;
        ZtPoint outEnd;
    };
    const Case cases[] = {
        {{2, 0, 0}, {3, 1, 0}, true, {2, 0, 0}, {3, 1, 0}},
        {{0, 0, 0}, {-1, 0, 0}, false, {0, 0, 0}, {-1, 0, 0}},
        {{3, 2, 0}, {-1, 0, 0}, true, {3, 2, 0}, {1, 1, 0}},
        {{-1, 0, 0}, {3, 2, 0}, true, {1, 1, 0}, {3, 2, 0}},
        {{1, 0, 0}, {1, 5, 0}, false, {1, 0, 0}, {1, 5, 0}},   // on the plane is not positive
    };
    for (const Case& c : cases) {
        // Values that no case expects, so the checks show that both ends are written even when the
        // segment is not kept.
        ZtPoint a(9, 9, 9), b(9, 9, 9);
        EXPECT_EQ(c.kept, ZtClipSegmentToPlane(a, b, c.start, c.end, q, n)) << c.start;
        EXPECT_EQ(c.outStart, a) << c.start;
        EXPECT_EQ(c.outEnd, b) << c.start;
    }
}

TEST(ZtPlaneClipperTest, ClipToOneBoundary)
{
    const Points triangle = {{0, 0, 0}, {2, 0, 2}, {0, 2, 4}};
    struct Case
    {
        const char* name;
        Points in;
        ZtAxisBoundary boundary;
        Points out;
    };
    // The boundary holds axis, position and side, where 1 keeps the lower side and 0 the upper.
    // The edge from the last point to the first is handled first, so a crossing on it opens the
    // result, as (1, 1, 3) does in the second case.
    const Case cases[] = {
        {"x <= 1", triangle, {0, 1, 1}, {{0, 0, 0}, {1, 0, 1}, {1, 1, 3}, {0, 2, 4}}},
        {"last point outside", {{0, 2, 4}, {0, 0, 0}, {2, 0, 2}}, {0, 1, 1},
         {{1, 1, 3}, {0, 2, 4}, {0, 0, 0}, {1, 0, 1}}},
        {"x >= 1", triangle, {0, 1, 0}, {{1, 0, 1}, {2, 0, 2}, {1, 1, 3}}},
        {"y <= 1", triangle, {1, 1, 1}, {{0, 1, 2}, {0, 0, 0}, {2, 0, 2}, {1, 1, 3}}},
        {"wholly inside", triangle, {0, 5, 1}, triangle},
        {"wholly outside", triangle, {0, 5, 0}, {}},
        {"empty", {}, {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZtPoint> out;
        ZtClipPolygonToBoundary(out, polygon(c.in), c.boundary);
        EXPECT_EQ(c.out, points(out)) << c.name;
    }

    // The output may be the input.
    ZtDArray<ZtPoint> same = polygon(triangle);
    ZtClipPolygonToBoundary(same, same, ZtAxisBoundary{0, 1, 1});
    EXPECT_EQ(4, same.count());
}

TEST(ZtPlaneClipperTest, BoundaryTests)
{
    ZtPoint p;
    ZtBoundaryCrossing(p, ZtAxisBoundary{1, 1, 0}, ZtPoint(0, 0, 0), ZtPoint(4, 2, 6));
    EXPECT_EQ(ZtPoint(2, 1, 3), p);

    const ZtAxisBoundary left = {0, 1, 0};   // inside: x >= 1
    // An empty polygon counts as outside. A point exactly on the boundary counts as inside, so the
    // last check fails with x = 1, unlike the plane tests above, where a point on the plane is not
    // positive.
    EXPECT_TRUE(ZtPolygonOutsideBoundary(polygon({}), left));
    EXPECT_TRUE(ZtPolygonOutsideBoundary(polygon({{0, 0, 0}, {0.5f, 3, 0}}), left));
    EXPECT_FALSE(ZtPolygonOutsideBoundary(polygon({{0, 0, 0}, {1, 3, 0}}), left));
}

TEST(ZtPlaneClipperTest, ClipToRectangle)
{
    struct Case
    {
        const char* name;
        Points in;
        Points out;
    };
    // The rectangle [1, 3] x [1, 3].
    const Case cases[] = {
        {"inside", {{1.5f, 1.5f, 0}, {2.5f, 1.5f, 1}, {2, 2.5f, 2}},
         {{1.5f, 1.5f, 0}, {2.5f, 1.5f, 1}, {2, 2.5f, 2}}},
        {"left of xmin", {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 5, 0}}, {}},
        {"above ymax", {{0, 4, 0}, {5, 4, 0}, {5, 5, 0}}, {}},
        {"square over a corner", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}},
        {"larger than the rectangle", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
         {{1, 3, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}}},
    };
    for (const Case& c : cases) {
        // The old content must be replaced, also when nothing is left of the input.
        ZtDArray<ZtPoint> out = polygon({{7, 7, 7}});
        ZtClipPolygonToRect(out, polygon(c.in), 1, 3, 1, 3);
        EXPECT_EQ(c.out, points(out)) << c.name;
    }

    // Empty input returns early and keeps the old output, so a caller cannot take the output's
    // count as the result in that case.
    ZtDArray<ZtPoint> untouched = polygon({{7, 7, 7}});
    ZtClipPolygonToRect(untouched, polygon({}), 1, 3, 1, 3);
    EXPECT_EQ((Points{{7, 7, 7}}), points(untouched));
}

TEST(ZtPlaneClipperTest, WritesAxisNames)
{
    const std::pair<int, const char*> cases[] = {{0, "XAxis"}, {1, "YAxis"}, {2, "ZAxis"}, {7, "ZAxis"}};
    for (const auto& c : cases) {
        // Stored bit by bit: 7 is no enumerator.
        ZtAxis axis;
        std::underlying_type<ZtAxis>::type value = static_cast<std::underlying_type<ZtAxis>::type>(c.first);
        // Casting 7 to an enum without a fixed underlying type could be undefined. The underlying
        // type has the enum's size, so the copy fills the variable completely.
        std::memcpy(&axis, &value, sizeof axis);
        std::ostringstream os;
        os << axis;
        EXPECT_EQ(c.second, os.str());
    }
}

} // namespace
