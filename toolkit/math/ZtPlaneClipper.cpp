/*
 * Cuts polygons, meshes and segments down to one side of a plane, and polygons down to an x/y
 * rectangle. The mesh path is stateful: clipping a face turns its corners into shared vertex
 * indices, replaces the part behind the plane by two cut vertices, and records the cut as an
 * entry-to-exit segment. Once the faces are in, fetching the result chains those segments into a
 * cap and converts indices back to points without changing the clipper. The rectangle path keeps
 * no state and runs one pass per side, feeding each result into the next.
 */
#include "ZtPlaneClipper.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <ostream>

// ---------------------------------------------------------------------------------------
// Plane clipper

ZtPlaneClipper::ZtPlaneClipper(const ZtPoint& point, const ZtPoint& normal)
    : planePoint(point), planeNormal(normal)
{
}

bool ZtPlaneClipper::isPositive(const ZtPoint& p) const
{
    return ZtDotProduct(p - planePoint, planeNormal) > 0.0f;
}

// The side of the plane is decided once, when the vertex is created, so all faces sharing the
// vertex agree on whether it is kept.
int32_t ZtPlaneClipper::addVertex(const ZtPoint& point)
{
    auto found = vertexIndex.find(point);
    if (found != vertexIndex.end())
        return found->second;
    int32_t index = static_cast<int32_t>(vertices.size());
    vertices.push_back(Vertex{point, isPositive(point)});
    vertexIndex.emplace(point, index);
    return index;
}

int32_t ZtPlaneClipper::cutEdgeVertex(int32_t a, int32_t b)
{
    std::pair<int32_t, int32_t> edge(std::min(a, b), std::max(a, b));
    auto found = cutEdges.find(edge);
    if (found != cutEdges.end())
        return found->second;
    ZtPoint cut;
    ZtSegmentPlaneIntersection(cut, vertices[edge.first].point, vertices[edge.second].point,
                               planePoint, planeNormal);
    // The cut goes through addVertex, so a cut that lands exactly on an existing vertex reuses its
    // index. Edges meeting at such a point then share one cut vertex, which chainCutSegments needs
    // because it joins segments by index.
    int32_t index = addVertex(cut);
    cutEdges.emplace(edge, index);
    return index;
}

void ZtPlaneClipper::clip(const ZtArray<ZtPoint>& polygon, unsigned long tag)
{
    ZtDArray<ZtPoint> points(polygon);
    clipPolygon(points, tag);
}

void ZtPlaneClipper::clipPolygon(const ZtArray<ZtPoint>& points, unsigned long tag)
{
    std::vector<int32_t> indices;
    indices.reserve(static_cast<std::size_t>(points.count()));
    for (int i = 0; i < points.count(); ++i)
        indices.push_back(addVertex(points[i]));
    if (indices.empty())
        return;

    std::vector<int32_t> kept;
    int32_t entry = -1;
    int32_t exit = -1;
    // Starting from the last corner makes the closing edge the first one tested. For corners A in
    // front and B, C behind, the edge C-A gives the entry, A is kept, and A-B gives the exit, so
    // kept is (CA, A, AB) and the segment is (CA, AB).
    int32_t prev = indices.back();
    for (int32_t cur : indices) {
        bool prevPositive = vertices[prev].positive;
        bool curPositive = vertices[cur].positive;
        if (prevPositive != curPositive) {
            int32_t c = cutEdgeVertex(prev, cur);
            kept.push_back(c);
            if (curPositive)
                entry = c;
            else
                exit = c;
        }
        if (curPositive)
            kept.push_back(cur);
        prev = cur;
    }

    // Crossings come in pairs around a closed face, so a set entry implies a set exit. A face
    // holds one segment, which suits faces crossed at most twice, such as convex ones. Equal ends
    // mean the plane only touches a point, which adds nothing to the cap outline. The kept face
    // runs from exit to entry along the cut, so the cap, following entry to exit, is wound
    // consistently with it.
    if (entry != -1 && entry != exit)
        cutSegments.emplace_back(entry, exit);
    if (kept.size() >= 3)
        polygons.push_back(Polygon{tag, kept});
}

// Builds a successor link per segment, following each exit vertex to a segment entered there.
// Where loops touch at a vertex they are merged into one. With segments (1,2), (2,1), (2,3),
// (3,2), the first loop is 0-1, the second starts at 2 and absorbs it at vertex 2, and the outline
// becomes 1, 2, 3, 2.
bool ZtPlaneClipper::chainCutSegments(std::vector<int32_t>& outline) const
{
    outline.clear();
    const std::size_t n = cutSegments.size();
    if (n == 0)
        return false;

    std::vector<long> next(n, -1);   // successor of each segment
    std::vector<long> loop(n, -1);   // loop number, -1 unassigned
    std::size_t assigned = 0;
    long L = -1;
    // Each step assigns a segment, closes a loop or moves segments of earlier loops into
    // the current one, so the chaining ends well within this; the bound guards the walks.
    const std::size_t maxSteps = 4 * n * n + 16;
    std::size_t steps = 0;

    while (assigned < n) {
        ++L;
        long start = 0;
        while (loop[static_cast<std::size_t>(start)] != -1)
            ++start;
        loop[static_cast<std::size_t>(start)] = L;
        ++assigned;
        long cur = start;

        for (;;) {
            if (++steps > maxSteps)
                return false;
            const int32_t v = cutSegments[static_cast<std::size_t>(cur)].second;

            // A segment of an earlier loop entered at v: splice that loop into this one.
            long j = -1;
            for (std::size_t i = 0; i < n; ++i)
                if (loop[i] >= 0 && loop[i] < L && cutSegments[i].first == v) {
                    j = static_cast<long>(i);
                    break;
                }
            // Link to j, then walk its old loop to the segment that used to lead back to j. That
            // segment also ends at v, so the search continues from it and its link is overwritten,
            // which opens the old loop for the insertion.
            if (j >= 0) {
                next[static_cast<std::size_t>(cur)] = j;
                long x = j;
                std::size_t walked = 0;
                while (next[static_cast<std::size_t>(x)] != j) {
                    loop[static_cast<std::size_t>(x)] = L;
                    x = next[static_cast<std::size_t>(x)];
                    if (x < 0 || ++walked > n)
                        return false;
                }
                cur = x;   // keeps its earlier loop number; its exit is v again
                continue;
            }

            // Otherwise this loop's start or an unassigned segment entered at v.
            for (std::size_t i = 0; i < n; ++i)
                if (cutSegments[i].first == v &&
                    (static_cast<long>(i) == start || loop[i] == -1)) {
                    j = static_cast<long>(i);
                    break;
                }
            // No segment continues from v, so the cut is open and no cap can be formed.
            if (j < 0)
                return false;
            next[static_cast<std::size_t>(cur)] = j;
            if (j == start)
                break;
            loop[static_cast<std::size_t>(j)] = L;
            ++assigned;
            cur = j;
        }
    }

    // Only the loop through segment 0 is read out; loops that share no vertex with it are left out
    // of the outline.
    long x = 0;
    std::size_t walked = 0;
    do {
        outline.push_back(cutSegments[static_cast<std::size_t>(x)].first);
        x = next[static_cast<std::size_t>(x)];
        if (x < 0 || ++walked > n) {
            outline.clear();
            return false;
        }
    } while (x != 0);
    return true;
}

void ZtPlaneClipper::getPolygons(ZtArray<ZtDArray<ZtPoint> >& out, unsigned long capTag,
                                 ZtArray<unsigned long>& tags) const
{
    ZtDArray<ZtDArray<ZtPoint> > result;
    ZtDArray<unsigned long> resultTags;

    std::vector<int32_t> outline;
    // An outline of two vertices, from two segments running back and forth, encloses no area and
    // gets no cap.
    bool cap = chainCutSegments(outline) && outline.size() >= 3;
    const int total = static_cast<int>(polygons.size()) + (cap ? 1 : 0);
    result.resize(total);
    resultTags.resize(total);

    auto fill = [&](int k, const std::vector<int32_t>& indices, unsigned long tag) {
        ZtDArray<ZtPoint>& points = result[k];
        points.resize(static_cast<int>(indices.size()));
        for (std::size_t i = 0; i < indices.size(); ++i)
            points[static_cast<int>(i)] = vertices[static_cast<std::size_t>(indices[i])].point;
        resultTags[k] = tag;
    };
    for (std::size_t k = 0; k < polygons.size(); ++k)
        fill(static_cast<int>(k), polygons[k].vertexIndices, polygons[k].tag);
    if (cap)
        fill(total - 1, outline, capTag);

    // Results are built locally and assigned at the end, so earlier contents of out and tags are
    // replaced, not appended to.
    out = result;
    tags = resultTags;
}

// ---------------------------------------------------------------------------------------
// Segments against a plane

void ZtSegmentPlaneIntersection(ZtPoint& out, const ZtPoint& p, const ZtPoint& q,
                                const ZtPoint& planePoint, const ZtPoint& planeNormal)
{
    ZtPoint d = q - p;
    // The length of the normal cancels in the quotient. From z = 2 to z = -2 against z = 0 with
    // normal (0, 0, 5), t = -10 / -20 = 0.5.
    float t = ZtDotProduct(planePoint - p, planeNormal) / ZtDotProduct(d, planeNormal);
    out = ZtPoint(p.x + t * d.x, p.y + t * d.y, p.z + t * d.z);
}

bool ZtClipSegmentToPlane(ZtPoint& outStart, ZtPoint& outEnd, const ZtPoint& start,
                          const ZtPoint& end, const ZtPoint& planePoint,
                          const ZtPoint& planeNormal)
{
    // Copies are taken first, so the outputs may be the same objects as start and end. On a false
    // return the outputs hold the unclipped segment.
    const ZtPoint a = start;
    const ZtPoint b = end;
    outStart = a;
    outEnd = b;
    bool startPositive = ZtDotProduct(a - planePoint, planeNormal) > 0.0f;
    bool endPositive = ZtDotProduct(b - planePoint, planeNormal) > 0.0f;
    if (!startPositive && !endPositive)
        return false;
    if (startPositive != endPositive) {
        ZtPoint cut;
        ZtSegmentPlaneIntersection(cut, a, b, planePoint, planeNormal);
        if (startPositive)
            outEnd = cut;
        else
            outStart = cut;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Rectangle clipping

namespace {

// Any axis value other than 0 is treated as y, so the index stays within 0 and 1.
int boundaryAxis(const ZtAxisBoundary& b) { return b.axis == 0 ? 0 : 1; }

bool insideBoundary(const ZtPoint& p, const ZtAxisBoundary& b)
{
    float c = p[boundaryAxis(b)];
    return b.upper == 0 ? c >= b.value : c <= b.value;
}

} // namespace

void ZtBoundaryCrossing(ZtPoint& out, const ZtAxisBoundary& boundary, const ZtPoint& a,
                        const ZtPoint& b)
{
    const int k = boundaryAxis(boundary);
    const int o = 1 - k;
    const float v = boundary.value;
    const float f = v - a[k];
    const float span = b[k] - a[k];
    ZtPoint r;
    // The clipped coordinate is set to the boundary value itself, not interpolated, so rounding
    // cannot put the crossing outside. For a = (0, 0, 0), b = (10, 20, 5) and x = 4, y is 20 * 4 /
    // 10 = 8 and z is 2. The ends must differ along the clipped axis, as span is the divisor.
    r[k] = v;
    r[o] = (b[o] - a[o]) * f / span + a[o];
    r.z = (b.z - a.z) * f / span + a.z;
    out = r;
}

bool ZtPolygonOutsideBoundary(const ZtArray<ZtPoint>& polygon, const ZtAxisBoundary& boundary)
{
    for (int i = 0; i < polygon.count(); ++i)
        if (insideBoundary(polygon[i], boundary))
            return false;
    return true;
}

void ZtClipPolygonToBoundary(ZtDArray<ZtPoint>& out, const ZtArray<ZtPoint>& in,
                             const ZtAxisBoundary& boundary)
{
    // Resizing out would destroy the input when both are the same array, so the pass then runs
    // from a copy.
    if (static_cast<const ZtArray<ZtPoint>*>(&out) == &in) {
        ZtDArray<ZtPoint> copy(in);
        ZtClipPolygonToBoundary(out, copy, boundary);
        return;
    }

    const int count = in.count();
    // Room for the worst case: an inside point writes one entry and a run of outside points at
    // most two crossings. The array is cut to the w entries used at the end.
    out.resize(2 * count);
    if (count == 0)
        return;

    int w = 0;
    int i = 0;
    ZtPoint prev;
    if (insideBoundary(in[count - 1], boundary)) {
        prev = in[count - 1];
    } else {
        int first = 0;
        while (first < count && !insideBoundary(in[first], boundary))
            ++first;
        if (first == count) {
            out.resize(0);
            return;
        }
        // The last point is outside, so output starts where the outline re-enters. That crossing
        // is written here, which is why the loop below may stop at an outside run reaching the end
        // after writing only its exit. prev needs no value yet because in[first] is inside and
        // sets it.
        const ZtPoint& before = first == 0 ? in[count - 1] : in[first - 1];
        ZtBoundaryCrossing(out[w++], boundary, before, in[first]);
        i = first;
    }

    while (i < count) {
        if (insideBoundary(in[i], boundary)) {
            out[w++] = in[i];
            prev = in[i];
            ++i;
            continue;
        }
        // Clipping the square (0,0), (10,0), (10,10), (0,10) to x <= 4 writes (4,0) here on
        // leaving and (4,10) below on re-entry, giving (0,0), (4,0), (4,10), (0,10).
        ZtBoundaryCrossing(out[w++], boundary, prev, in[i]);
        if (i == count - 1)
            break;
        int last = i;   // the last point of this outside run
        while (last + 1 < count && !insideBoundary(in[last + 1], boundary))
            ++last;
        if (last + 1 >= count)
            break;
        ZtBoundaryCrossing(out[w++], boundary, in[last], in[last + 1]);
        i = last + 1;
    }
    out.resize(w);
}

void ZtClipPolygonToRect(ZtDArray<ZtPoint>& out, const ZtArray<ZtPoint>& in, float xmin,
                         float xmax, float ymin, float ymax)
{
    if (in.count() == 0)
        return;
    const ZtAxisBoundary sides[4] = {{0, xmin, 0}, {0, xmax, 1}, {1, ymin, 0}, {1, ymax, 1}};
    // Quick rejection against single sides. A polygon passing diagonally beyond a corner is not
    // caught here, so the passes below still check for an empty result.
    for (const ZtAxisBoundary& side : sides)
        if (ZtPolygonOutsideBoundary(in, side)) {
            out.resize(0);
            return;
        }

    ZtDArray<ZtPoint> scratch;
    // The first pass writes to scratch and in is not read afterwards, so out may be the same array
    // as in. The passes then alternate between the two arrays, and the fourth ends in out.
    ZtClipPolygonToBoundary(scratch, in, sides[0]);
    if (scratch.count() == 0) {
        out.resize(0);
        return;
    }
    ZtClipPolygonToBoundary(out, scratch, sides[1]);
    if (out.count() != 0) {
        ZtClipPolygonToBoundary(scratch, out, sides[2]);
        if (scratch.count() != 0)
            ZtClipPolygonToBoundary(out, scratch, sides[3]);
        else
            out.resize(0);
    }
}

std::ostream& operator<<(std::ostream& os, const ZtAxis& axis)
{
    // Read as its integer so that values outside the enumeration are handled too.
    std::underlying_type<ZtAxis>::type value;
    // value has the enumeration's underlying type, so the copy fills it exactly.
    std::memcpy(&value, &axis, sizeof value);
    switch (value) {
    case 0:
        return os << "XAxis";
    case 1:
        return os << "YAxis";
    default:
        return os << "ZAxis";
    }
}
