/*
 * Checks the weighted effects that tie meeting vertices of different bodies together, the
 * spreading of such effects to neighbouring vertices inside a body, and the grid cells and
 * neighbour graph on their own. Most cases build a small body tree, add polygons whose corners
 * meet, run flexVertices or flexFromNeighbours on the model, and compare the effects left on each
 * vertex as text. That comparison fixes the order of the effects as well as their weights to four
 * decimals. The global status and the stored tolerance outlive a case: the fixture clears only the
 * status, so a case that asserts the tolerance sets it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ModelBuild.h"
#include "TestSupport.h"
#include "ZaModel.h"
#include "ZaVertexFlex.h"
#include "ZtStatus.h"

namespace {

// "flex w" or "flex2 b w" per effect, "other" for any other kind.
std::vector<std::string> effects(const ZaVertex& v)
{
    std::vector<std::string> out;
    for (int i = 0; i < v.effects.count(); ++i) {
        // The type tag has to be tested before each static_cast below, since the cast itself
        // checks nothing.
        const Za_VertexEffect* e = v.effects[i];
        // snprintf cuts off what does not fit and still terminates the text. Rounding to four
        // decimals lets a third compare as the plain string "0.3333".
        char text[64];
        if (e->type == Za_VertexEffect::Flex)
            std::snprintf(text, sizeof text, "flex %.4f", static_cast<const ZaVertexFlexEffect*>(e)->weight);
        else if (e->type == Za_VertexEffect::Flex2)
            std::snprintf(text, sizeof text, "flex2 %d %.4f", static_cast<const ZaVertexFlex2Effect*>(e)->bodyId,
                          static_cast<const ZaVertexFlex2Effect*>(e)->weight);
        else
            std::snprintf(text, sizeof text, "other");
        out.push_back(text);
    }
    return out;
}

// Effects() is the expectation for a vertex without effects. The parentheses in Effects({"a",
// "b"}) keep the comma from splitting the arguments of EXPECT_EQ.
typedef std::vector<std::string> Effects;

// Body 1 below the root, bodies 2 and 3 below body 1, each placed at its translation.
struct FlexModel
{
    // With the default translations, equal body coordinates in bodies 1, 2 and 3 mean the same
    // place in the world, so most cases can pass one point to each triangle.
    FlexModel(const ZtPoint& t2 = ZtPoint(0, 0, 0), const ZtPoint& t3 = ZtPoint(0, 0, 0))
    {
        startModel(model);
        addBody(model, 1, 0, "one");
        addBody(model, 2, 1, "two", t2);
        addBody(model, 3, 1, "three", t3);
    }
    // A triangle of the body whose first corner is at p (body coordinates); the other two
    // lie far from every other vertex, apart for each body.
    ZaPolygon* triangle(int bodyId, const ZtPoint& p)
    {
        // Body 1 gets 10 and body 2 gets 20, so their far corners never meet. For body 0 both far
        // corners would fall on (0, 0, 50), so root polygons are built with addPolygon directly.
        const float far = 10.0f * static_cast<float>(bodyId);
        return addPolygon(model, bodyId, {p, ZtPoint(far, 0, 50), ZtPoint(0, far, 50)});
    }
    ZaModel model;
};

// An empty list sets no restriction: every body takes part.
const ZtList<int> noIds;

class VertexFlexTest : public ::testing::Test
{
protected:
    // A pending error changes what flexFromNeighbours does, and some cases compare the full
    // message list, so leftovers must not pass from one test to the next in either direction.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(VertexFlexTest, CellKeysTruncateTowardZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected keys fit c / 0.001 plus a half, cut toward zero: 0.0019 gives 2.4 and key 2,
    // -0.0014 gives -0.9 and key 0, -0.0016 gives -1.1 and key -1. Cell 0 is therefore twice as
    // wide as the others, from -1.5 to 0.5 steps.
    struct Case { float c; bool in; int key; } cases[] = {
        {0.0f, true, 0},       {0.0004f, true, 0},   {-0.0014f, true, 0}, {-0.0016f, true, -1},
        {0.0005f, true, 1},    {0.0011f, true, 1},   {0.0019f, true, 2},  {-0.0026f, true, -2},
        {1.0f, true, 1000},    {nan, false, 0},      {1e30f, false, 0},   {-1e30f, false, 0},
        {std::numeric_limits<float>::infinity(), false, 0},
    };
    for (const Case& c : cases) {
        ZaGridCellKey key;
        // A marker outside the expected keys, which shows that a refused position leaves key.x
        // unwritten.
        key.x = 77;
        const bool in = ZaGridCellOf(key, ZtPoint(c.c, 0.0f, 0.0f), 0.001f);
        EXPECT_EQ(in, c.in) << c.c;
        EXPECT_EQ(key.x, c.in ? c.key : 77) << c.c;
    }
}

TEST_F(VertexFlexTest, TwoBodiesAtOnePlaceFollowEachOtherByHalves)
{
    FlexModel f(ZtPoint(1, 0, 0));
    ZaPolygon* one = f.triangle(1, ZtPoint(1, 0, 0));
    ZaPolygon* two = f.triangle(2, ZtPoint(0, 0, 0));   // world (1, 0, 0)
    // This effect must be gone afterwards: a vertex that gets flexed loses what it carried before.
    one->vertices[0].addEffect(new ZaVertexBulgeEffect);
    f.model.flexVertices(f.model.body(0), noIds, 0.001f);

    // Two bodies meet, so each vertex takes 1/2 toward the other. Body 1 has to name its child by
    // id, while body 2 reaches its parent with the plain effect.
    EXPECT_EQ(effects(one->vertices[0]), Effects({"flex2 2 0.5000"}));
    EXPECT_EQ(effects(two->vertices[0]), Effects({"flex 0.5000"}));   // toward its parent
    EXPECT_EQ(effects(one->vertices[1]), Effects());
    EXPECT_EQ(ZtGlobalStatus().latest(), nullptr);
    EXPECT_EQ(ZaFlexingTolerance(), 0.001f);
}

TEST_F(VertexFlexTest, TheParentlessRootFollowsByFlex2EffectsOnly)
{
    FlexModel f;
    ZaPolygon* root = addPolygon(f.model, 0, {ZtPoint(2, 2, 2), ZtPoint(90, 0, 0), ZtPoint(0, 90, 0)});
    ZaPolygon* one = f.triangle(1, ZtPoint(2, 2, 2));
    f.model.flexVertices(f.model.body(0), noIds, 0.001f);
    // A plain flex goes toward the parent, which the root lacks, so it can only name body 1 by id.
    EXPECT_EQ(effects(root->vertices[0]), Effects({"flex2 1 0.5000"}));
    EXPECT_EQ(effects(one->vertices[0]), Effects({"flex 0.5000"}));
}

TEST_F(VertexFlexTest, ThreeBodiesAtOnePlaceTakeThirds)
{
    FlexModel f;
    ZaPolygon* one = f.triangle(1, ZtPoint(2, 2, 2));
    ZaPolygon* two = f.triangle(2, ZtPoint(2, 2, 2));
    ZaPolygon* three = f.triangle(3, ZtPoint(2, 2, 2));
    f.model.flexVertices(f.model.body(0), noIds, 0.001f);

    // Each weight is one over the number of bodies meeting, so the two effects of a vertex add up
    // to 2/3. Bodies 2 and 3 are siblings and name each other by id; the effect toward the parent
    // comes first.
    EXPECT_EQ(effects(one->vertices[0]), Effects({"flex2 2 0.3333", "flex2 3 0.3333"}));
    EXPECT_EQ(effects(two->vertices[0]), Effects({"flex 0.3333", "flex2 3 0.3333"}));
    EXPECT_EQ(effects(three->vertices[0]), Effects({"flex 0.3333", "flex2 2 0.3333"}));
}

TEST_F(VertexFlexTest, IdListAdmitsPairsWithAListedBody)
{
    // A pair counts if either of its bodies is listed. The divisor remains the number of bodies
    // that meet: with {2}, body 1 drops its pair with body 3 but still takes 1/3 toward body 2,
    // not 1/2.
    struct Case { std::vector<int> ids; Effects one, two, three; } cases[] = {
        {{2}, {"flex2 2 0.3333"}, {"flex 0.3333", "flex2 3 0.3333"}, {"flex2 2 0.3333"}},
        {{1}, {"flex2 2 0.3333", "flex2 3 0.3333"}, {"flex 0.3333"}, {"flex 0.3333"}},
        {{7}, {"other"}, {"other"}, {"other"}},   // names none of them: untouched
    };
    for (const Case& c : cases) {
        FlexModel f;
        ZaPolygon* p[3] = {f.triangle(1, ZtPoint(2, 2, 2)), f.triangle(2, ZtPoint(2, 2, 2)),
                           f.triangle(3, ZtPoint(2, 2, 2))};
        // The earlier effect tells a vertex left alone ("other") from one that was cleared and got
        // nothing.
        for (ZaPolygon* e : p)
            e->vertices[0].addEffect(new ZaVertexBulgeEffect);
        ZtList<int> ids;
        for (int id : c.ids)
            ids.append(id);
        f.model.flexVertices(f.model.body(0), ids, 0.001f);
        EXPECT_EQ(effects(p[0]->vertices[0]), c.one) << c.ids[0];
        EXPECT_EQ(effects(p[1]->vertices[0]), c.two) << c.ids[0];
        EXPECT_EQ(effects(p[2]->vertices[0]), c.three) << c.ids[0];
    }
}

TEST_F(VertexFlexTest, ClosePairInNeighbouringCellsIsSnappedWithAWarning)
{
    FlexModel f;
    ZaPolygon* one = f.triangle(1, ZtPoint(0.0011f, 0, 0));   // cell 1
    ZaPolygon* two = f.triangle(2, ZtPoint(0.0019f, 0, 0));   // cell 2
    f.model.flexVertices(f.model.body(0), noIds, 0.001f);

    // The points are 0.0008 apart, under the tolerance of 0.001, yet lie in different cells. They
    // are still flexed as one place, and the exact list admits this single warning and no other
    // message.
    EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>({"W: 1 close pairs unflexed, the tolerance is too high."}));
    EXPECT_EQ(effects(one->vertices[0]), Effects({"flex2 2 0.5000"}));
    EXPECT_EQ(effects(two->vertices[0]), Effects({"flex 0.5000"}));
    EXPECT_EQ(one->vertices[0].x, 0.0011f);   // the model's vertices never move
    EXPECT_EQ(two->vertices[0].x, 0.0019f);
}

TEST_F(VertexFlexTest, TheSubtreeOfTheRootGivenIsAllThatIsFlexed)
{
    FlexModel f;
    ZaPolygon* one = f.triangle(1, ZtPoint(2, 2, 2));
    ZaPolygon* two = f.triangle(2, ZtPoint(2, 2, 2));
    // The subtree of body 2 holds body 2 alone, so its vertex finds no partner although body 1 has
    // one at the same place.
    f.model.flexVertices(f.model.body(2), noIds, 0.001f);
    EXPECT_EQ(effects(one->vertices[0]), Effects());
    EXPECT_EQ(effects(two->vertices[0]), Effects());
}

TEST_F(VertexFlexTest, ToleranceNotAboveZeroIsRefused)
{
    // NaN needs a test of the form !(t > 0), because t <= 0 is false for it.
    for (float t : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        FlexModel f;
        // Runs before the triangles exist, so it stores 0.002 without leaving effects that would
        // spoil the checks below.
        f.model.flexVertices(f.model.body(0), noIds, 0.002f);   // a valid one is stored
        ZaPolygon* one = f.triangle(1, ZtPoint(2, 2, 2));
        ZaPolygon* two = f.triangle(2, ZtPoint(2, 2, 2));
        f.model.flexVertices(f.model.body(0), noIds, t);
        f.model.flexFromNeighbours(noIds, t);
        const std::vector<std::string> messages = takeMessageTexts();
        // One message from each of the two refused calls. ASSERT stops here on a wrong count, as
        // the lines below index the list.
        ASSERT_EQ(messages.size(), 2u);
        // rfind with position 0 matches only at the start, which makes it a prefix test; the
        // number printed after the prefix is left unchecked.
        EXPECT_EQ(messages[0].rfind("Unable to flex vertices, the tolerance ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(" is not above 0."), std::string::npos) << messages[0];
        EXPECT_EQ(effects(one->vertices[0]), Effects());
        EXPECT_EQ(effects(two->vertices[0]), Effects());
        EXPECT_EQ(ZaFlexingTolerance(), 0.002f);
    }
}

TEST_F(VertexFlexTest, PositionsWithoutACellStayOutOfTheGrid)
{
    FlexModel f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Bodies 1 and 2 share each odd position, so effects would appear if either NaN or 1e30 were
    // given a cell.
    ZaPolygon* one = f.triangle(1, ZtPoint(nan, 0, 0));
    ZaPolygon* two = f.triangle(2, ZtPoint(nan, 0, 0));
    ZaPolygon* three = f.triangle(1, ZtPoint(1e30f, 0, 0));
    ZaPolygon* four = f.triangle(2, ZtPoint(1e30f, 0, 0));
    f.model.flexVertices(f.model.body(0), noIds, 0.001f);
    EXPECT_EQ(effects(one->vertices[0]), Effects());
    EXPECT_EQ(effects(two->vertices[0]), Effects());
    EXPECT_EQ(effects(three->vertices[0]), Effects());
    EXPECT_EQ(effects(four->vertices[0]), Effects());
}

// --- Spreading inside a body

TEST_F(VertexFlexTest, SquareCornerSpreadsToItsEdgeNeighbours)
{
    FlexModel f;
    ZaPolygon* square = addPolygon(f.model, 2, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0), ZtPoint(0, 1, 0)});
    square->vertices[0].addEffect(new ZaVertexFlexEffect(0.4f));
    f.model.flexFromNeighbours(noIds, 0.001f);

    EXPECT_EQ(effects(square->vertices[0]), Effects({"flex 0.4000"}));
    // Corner 1 has neighbours 0 and 2, and only 0 carries a weight: 0.4 / 2 = 0.2.
    EXPECT_EQ(effects(square->vertices[1]), Effects({"flex 0.2000"}));
    // Its neighbours 1 and 3 get their effects in this same call, and those are not passed on: one
    // call spreads by one edge.
    EXPECT_EQ(effects(square->vertices[2]), Effects());
    EXPECT_EQ(effects(square->vertices[3]), Effects({"flex 0.2000"}));   // the closing edge
}

TEST_F(VertexFlexTest, SpreadSumsPerBodyOverTheNeighbourCount)
{
    // A triangle whose corners 0 and 1 flex toward body 3 and the parent: corner 2 has
    // both as neighbours and takes each weight over 2.
    FlexModel f;
    ZaPolygon* t = addPolygon(f.model, 2, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)});
    t->vertices[0].addEffect(new ZaVertexFlex2Effect(0.6f, 3));
    t->vertices[1].addEffect(new ZaVertexFlex2Effect(0.2f, 3));
    t->vertices[1].addEffect(new ZaVertexFlexEffect(0.5f));
    t->vertices[1].addEffect(new ZaVertexBulgeEffect);   // counts toward nothing
    f.model.flexFromNeighbours(noIds, 0.001f);
    // Toward body 3: (0.6 + 0.2) / 2 = 0.4; toward the parent: 0.5 / 2 = 0.25. The parent's share
    // is listed first, though it was found on the later corner.
    EXPECT_EQ(effects(t->vertices[2]), Effects({"flex 0.2500", "flex2 3 0.4000"}));
}

TEST_F(VertexFlexTest, SpreadLeavesVerticesWithEffectsAndParentlessBodies)
{
    FlexModel f;
    ZaPolygon* square = addPolygon(f.model, 2, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0), ZtPoint(0, 1, 0)});
    square->vertices[0].addEffect(new ZaVertexFlexEffect(0.4f));
    square->vertices[1].addEffect(new ZaVertexBulgeEffect);
    ZaPolygon* root = addPolygon(f.model, 0, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0)});
    // Gives the root something to spread, so that its empty corner 1 proves the root is skipped
    // and not merely without a source.
    root->vertices[0].addEffect(new ZaVertexFlex2Effect(0.4f, 1));

    f.model.body(0)->flexFromNeighbours();
    EXPECT_EQ(effects(root->vertices[1]), Effects());

    ZtList<int> ids;
    // Listing the parent of body 2 is not enough here: spreading happens inside one body, and that
    // body itself must be listed.
    ids.append(1);   // body 2 not listed
    f.model.flexFromNeighbours(ids, 0.001f);
    EXPECT_EQ(effects(square->vertices[3]), Effects());

    f.model.flexFromNeighbours(noIds, 0.001f);
    // Corner 1 is next to the source as well, but it already has an effect, even if of another
    // kind, and so takes none.
    EXPECT_EQ(effects(square->vertices[1]), Effects({"other"}));
    EXPECT_EQ(effects(square->vertices[3]), Effects({"flex 0.2000"}));
    EXPECT_EQ(effects(root->vertices[1]), Effects());
}

TEST_F(VertexFlexTest, SpreadUsesTheStoredTolerance)
{
    // Corners 0.0004 apart share a cell at 0.001 and are one node; at 0.0001 they are two.
    for (float t : {0.001f, 0.0001f}) {
        FlexModel f;
        // At 0.001 both near corners get key 0 (0.4 + 0.5 = 0.9, cut to 0); at 0.0001 the second
        // gets key 4.
        ZaPolygon* p = addPolygon(f.model, 2, {ZtPoint(0, 0, 0), ZtPoint(0.0004f, 0, 0), ZtPoint(5, 0, 0)});
        p->vertices[0].addEffect(new ZaVertexFlexEffect(0.6f));
        f.model.flexFromNeighbours(noIds, t);
        // Exact comparison of floats works here, as t is a copy of the same literal.
        if (t == 0.001f) {
            // One node {0, 1} with neighbours {itself, node of 2}: vertex 1 takes 0.6 / 2,
            // vertex 2, whose only neighbour it is, 0.6.
            EXPECT_EQ(effects(p->vertices[1]), Effects({"flex 0.3000"}));
            EXPECT_EQ(effects(p->vertices[2]), Effects({"flex 0.6000"}));
        } else {
            // Vertex 1 has neighbours 0 and 2: 0.6 / 2; vertex 2 likewise.
            EXPECT_EQ(effects(p->vertices[1]), Effects({"flex 0.3000"}));
            EXPECT_EQ(effects(p->vertices[2]), Effects({"flex 0.3000"}));
        }
        EXPECT_EQ(ZaFlexingTolerance(), t);
    }
}

TEST_F(VertexFlexTest, FlexFromNeighboursStopsAfterAPendingError)
{
    FlexModel f;
    ZaPolygon* a = addPolygon(f.model, 1, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0)});
    ZaPolygon* b = addPolygon(f.model, 2, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0)});
    a->vertices[0].addEffect(new ZaVertexFlexEffect(0.4f));
    b->vertices[0].addEffect(new ZaVertexFlexEffect(0.4f));
    // The error is pending before the call, yet body 1 is still spread: the stop comes after a
    // body is done, not before the first.
    ZtError("older");
    f.model.flexFromNeighbours(noIds, 0.001f);
    EXPECT_EQ(effects(a->vertices[1]), Effects({"flex 0.2000"}));   // body 1, then stop
    EXPECT_EQ(effects(b->vertices[1]), Effects());
}

// --- The graph

TEST_F(VertexFlexTest, StripTrianglesFollowTheSwapFlags)
{
    // Five vertices on a line far apart; flags 0 keep alternating, a 1 replaces the other slot.
    struct Case { std::vector<int> flags; std::vector<std::vector<int>> neighbours; } cases[] = {
        // triangles (0 1 2), (2 1 3), (2 3 4)
        {{0, 0, 0, 0, 0}, {{1, 2}, {0, 2, 3}, {0, 1, 3, 4}, {1, 2, 4}, {2, 3}}},
        // triangles (0 1 2), (2 1 3); the flag at 3 replaces the other slot: (3 1 4)
        {{0, 0, 0, 1, 0}, {{1, 2}, {0, 2, 3, 4}, {0, 1, 3}, {1, 2, 4}, {1, 3}}},
    };
    for (const Case& c : cases) {
        ZtDArray<ZaVertex> v;
        v.resize(5);
        for (int i = 0; i < 5; ++i)
            v[i] = ZaVertex(static_cast<float>(i), 0.0f, 0.0f);
        // One flag for each vertex of the strip, at the same index.
        ZtDArray<int> flags;
        flags.resize(5);
        for (int i = 0; i < 5; ++i)
            flags[i] = c.flags[static_cast<size_t>(i)];
        ZaVertexGraph graph(0.001f);
        graph.addTriangleStrip(v, flags);
        // ASSERT, because the loop below indexes the expected lists, which have five entries.
        ASSERT_EQ(graph.nodes().size(), 5u);
        int i = 0;
        // Counting i along relies on the nodes coming in ascending key order, which is the order
        // of the vertices on the line.
        for (const auto& node : graph.nodes()) {
            std::vector<int> got;
            // Vertices one unit apart at tolerance 0.001 have keys 0, 1000, 2000 and so on, so
            // dividing by 1000 gives back the vertex index.
            for (const ZaGridCellKey& k : node.second.neighbours)
                got.push_back(k.x / 1000);
            EXPECT_EQ(got, c.neighbours[static_cast<size_t>(i)]) << "node " << i << " flag at 3: " << c.flags[3];
            ++i;
        }
    }
}

TEST_F(VertexFlexTest, ShortStripsAddNothing)
{
    ZtDArray<ZaVertex> v;
    // Two vertices form no triangle, so not even their own nodes may appear. The flags are never
    // given a size, so the strip has to be turned down without reading one.
    v.resize(2);
    ZtDArray<int> flags;
    ZaVertexGraph graph(0.001f);
    graph.addTriangleStrip(v, flags);
    EXPECT_TRUE(graph.nodes().empty());
}

}  // namespace
