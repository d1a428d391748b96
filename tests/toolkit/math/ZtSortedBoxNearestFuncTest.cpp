/*
 * Checks a search that visits the pairs of points no farther apart than a tolerance. The search
 * result and a plain all-pairs reference are both brought into one form, a multiset of index pairs
 * with the smaller index first, so that they compare directly. Hand-made cases pin down the box
 * borders and the inputs that are left out; random clouds are then checked against the reference.
 */
#include "ZtSortedBoxNearestFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Search = ZtSortedBoxNearestFunc<ZtDArray<ZtPoint>>;
using Pairs = std::multiset<std::pair<int, int>>;

struct Collector
{
    // Sorting the indices makes (3, 1) and (1, 3) the same entry, so the tests do not depend on
    // the order in which a pair is named. The multiset keeps repeats, so a pair visited twice
    // shows up as a difference.
    void operator()(int a, int b) { pairs.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a)); }
    Pairs pairs;
};

ZtDArray<ZtPoint> pointsOf(const std::vector<ZtPoint>& list)
{
    ZtDArray<ZtPoint> out;
    for (const ZtPoint& p : list)
        out.append(p);
    return out;
}

Pairs nearPairs(const ZtDArray<ZtPoint>& points, float tolerance)
{
    Collector c;
    Search::visitNearPairs(points, c, tolerance);
    return c.pairs;
}

Pairs bruteForce(const ZtDArray<ZtPoint>& points, float tolerance)
{
    Pairs out;
    for (int a = 0; a < points.count(); ++a)
        for (int b = a + 1; b < points.count(); ++b) {
            const float dx = points[a].x - points[b].x;
            const float dy = points[a].y - points[b].y;
            const float dz = points[a].z - points[b].z;
            // A distance equal to the tolerance counts as near, as in the 0.01 case below.
            if (tolerance * tolerance >= dx * dx + dy * dy + dz * dz)
                out.insert({a, b});
        }
    return out;
}

} // namespace

TEST(ZtSortedBoxNearestFunc, SmallCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<ZtPoint> points;
        Pairs expected;
    };
    // In the last case 2e7 / 0.01 gives 2e9 boxes, above 2^30 (about 1.07e9), so even coincident
    // points yield no pair. The brute-force reference would report them, since their distance is
    // 0.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one point", {ZtPoint(1, 2, 3)}, {}},
        {"0.01 apart is near", {ZtPoint(0, 0, 0), ZtPoint(0.01f, 0, 0)}, {{0, 1}}},
        {"0.0101 apart is not", {ZtPoint(0, 0, 0), ZtPoint(0.0101f, 0, 0)}, {}},
        {"boxes -1 and 0", {ZtPoint(-0.005f, 0, 0), ZtPoint(0.004f, 0, 0)}, {{0, 1}}},
        {"across y and z boxes", {ZtPoint(0, 0.003f, -0.003f), ZtPoint(0, -0.003f, 0.003f)}, {{0, 1}}},
        {"diagonal neighbour x+1 y-1 z-1", {ZtPoint(0.009f, 0.001f, 0.001f), ZtPoint(0.011f, -0.001f, -0.001f)},
         {{0, 1}}},
        {"coincident, three", {ZtPoint(1, 1, 1), ZtPoint(1, 1, 1), ZtPoint(1, 1, 1)}, {{0, 1}, {0, 2}, {1, 2}}},
        {"far and NaN left out",
         {ZtPoint(1e30f, 0, 0), ZtPoint(1e30f, 0, 0), ZtPoint(nan, 0, 0), ZtPoint(nan, 0, 0), ZtPoint(0, inf, 0),
          ZtPoint(0, inf, 0), ZtPoint(-1e30f, 0, 0), ZtPoint(0, 0, 0), ZtPoint(0, 0, 0.001f)},
         {{7, 8}}},
        {"beyond 2^30 boxes left out", {ZtPoint(0, 0, 2e7f), ZtPoint(0, 0, 2e7f)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearPairs(pointsOf(c.points), 0.01f), c.expected) << c.what;
}

TEST(ZtSortedBoxNearestFunc, EqualsBruteForceOnRandomPoints)
{
    std::mt19937 random(12345);
    // Odd rounds fill a cube of side 0.1, even ones a cube of side 4.
    for (int round = 0; round < 20; ++round) {
        // Some clustered, some spread, with repeats, so that every neighbour direction
        // occurs.
        std::uniform_real_distribution<float> spread(round % 2 ? -0.05f : -2.0f, round % 2 ? 0.05f : 2.0f);
        ZtDArray<ZtPoint> points;
        const int n = 50 + round * 40;
        for (int i = 0; i < n; ++i) {
            // Points 7, 14 and so on repeat their predecessor, which guarantees pairs at distance
            // 0.
            if (i > 0 && i % 7 == 0)
                points.append(points[i - 1]);
            else
                points.append(ZtPoint(spread(random), spread(random), spread(random)));
        }
        const float tolerance = round % 3 == 0 ? 0.01f : 0.1f;
        const Pairs found = nearPairs(points, tolerance);
        EXPECT_EQ(found, bruteForce(points, tolerance)) << "round " << round;
        for (const auto& p : found)
            EXPECT_EQ(found.count(p), 1u) << "visited twice: " << p.first << " " << p.second;
    }
}
