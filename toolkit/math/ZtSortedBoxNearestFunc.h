// Every pair of points closer than a tolerance, found by sorting the points into a grid of
// cubic boxes as large as the tolerance and comparing each box only with itself and its
// forward neighbours, so that each near pair is visited exactly once.
#ifndef ZTSORTEDBOXNEARESTFUNC_H
#define ZTSORTEDBOXNEARESTFUNC_H

#include <algorithm>
#include <cmath>
#include <utility>

#include "ZtArray.h"
#include "ZtPoint.h"

// T: an indexable array of ZtPoint with count() (ZtDArray<ZtPoint>, ZtArray<ZtPoint>).
template <class T>
class ZtSortedBoxNearestFunc
{
public:
    // The integer box coordinates of a point.
    struct Box
    {
        int x = 0;
        int y = 0;
        int z = 0;

        bool operator<(const Box& o) const
        {
            if (x != o.x)
                return x < o.x;
            if (y != o.y)
                return y < o.y;
            return z < o.z;
        }
        bool operator==(const Box& o) const { return x == o.x && y == o.y && z == o.z; }
        bool operator<=(const Box& o) const { return !(o < *this); }
    };
    using Entry = std::pair<Box, int>;

    // Boxes further than this from the origin are not searched.
    static constexpr double BoxLimit = 1073741824.0;   // 2^30

    // Calls functor(a, b) once for every unordered pair of distinct point indices whose
    // squared distance is at most tolerance squared. A point with a coordinate that is not
    // finite, or whose box lies beyond 2^30 boxes from the origin, takes part in no pair.
    template <class Functor>
    static void visitNearPairs(const T& points, Functor& functor, float tolerance)
    {
        const int n = points.count();
        if (n == 0)
            return;
        ZtDArray<Entry> sorted;
        sorted.resize(n);
        int used = 0;
        for (int i = 0; i < n; ++i) {
            Box box;
            if (!boxOf(points[i], tolerance, box))
                continue;
            sorted[used].first = box;
            sorted[used].second = i;
            ++used;
        }
        sorted.resize(used);
        if (used == 0)
            return;
        std::sort(sorted.items(), sorted.items() + used, [](const Entry& a, const Entry& b) {
            if (!(a.first == b.first))
                return a.first < b.first;
            return a.second < b.second;
        });

        const float limit = tolerance * tolerance;
        auto near = [&](int a, int b) {
            const ZtPoint& p = points[a];
            const ZtPoint& q = points[b];
            const float dx = p.x - q.x;
            const float dy = p.y - q.y;
            const float dz = p.z - q.z;
            return limit >= dx * dx + dy * dy + dz * dz;
        };

        // Forward neighbours as ranges of boxes contiguous in the sort order: (x, y, z+1);
        // (x, y+1, z-1..z+1); (x+1, y-1, z-1..z+1); (x+1, y, ...); (x+1, y+1, ...).
        int cursor[5] = {0, 0, 0, 0, 0};
        int start = 0;
        while (start < used) {
            const Box box = sorted[start].first;
            int end = start + 1;
            while (end < used && sorted[end].first == box)
                ++end;
            for (int i = start; i < end; ++i)
                for (int k = i + 1; k < end; ++k)
                    if (near(sorted[i].second, sorted[k].second))
                        functor(sorted[i].second, sorted[k].second);
            const Box from[5] = {{box.x, box.y, box.z + 1},
                                 {box.x, box.y + 1, box.z - 1},
                                 {box.x + 1, box.y - 1, box.z - 1},
                                 {box.x + 1, box.y, box.z - 1},
                                 {box.x + 1, box.y + 1, box.z - 1}};
            const Box to[5] = {{box.x, box.y, box.z + 1},
                               {box.x, box.y + 1, box.z + 1},
                               {box.x + 1, box.y - 1, box.z + 1},
                               {box.x + 1, box.y, box.z + 1},
                               {box.x + 1, box.y + 1, box.z + 1}};
            for (int c = 0; c < 5; ++c) {
                int& at = cursor[c];
                while (at < used && sorted[at].first < from[c])
                    ++at;
                for (int k = at; k < used && sorted[k].first <= to[c]; ++k)
                    for (int i = start; i < end; ++i)
                        if (near(sorted[i].second, sorted[k].second))
                            functor(sorted[i].second, sorted[k].second);
            }
            start = end;
        }
    }

private:
    // floor(c / tolerance) as an int; false when that is not finite or beyond the limit.
    static bool boxCoordinate(float c, float tolerance, int& out)
    {
        const double b = std::floor(static_cast<double>(c / tolerance));
        if (!(b >= -BoxLimit && b <= BoxLimit))
            return false;
        out = static_cast<int>(b);
        return true;
    }
    static bool boxOf(const ZtPoint& p, float tolerance, Box& box)
    {
        return boxCoordinate(p.x, tolerance, box.x) && boxCoordinate(p.y, tolerance, box.y) &&
               boxCoordinate(p.z, tolerance, box.z);
    }
};

#endif
