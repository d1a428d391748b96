// Vertex flexing: coincident vertices of different bodies, and flexing spread one ring
// further inside a body.
#include "ZaVertexFlex.h"

#include <cmath>
#include <climits>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "ZaBody.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZtStatus.h"

namespace {

// The last tolerance accepted by either ZaModel call. ZaBody::flexFromNeighbours has no tolerance
// parameter and reads it from here.
float flexingTolerance = 0.001f;

bool cellIndex(int& k, float c, float tolerance)
{
    // With tolerance 0.001, a coordinate of 0.0026 gives q = 3.1 and so cell 3. Any q between -1
    // and 1 falls in cell 0.
    const float q = c / tolerance + 0.5f;
    // The range is tested before the cast because converting a float that does not fit an int is
    // undefined. The upper bound is exclusive: 2147483648 is one above the largest int.
    if (!(q >= -2147483648.0f && q < 2147483648.0f))   // NaN fails too
        return false;
    k = static_cast<int>(q);   // truncation toward zero
    return true;
}

// A tolerance the grid can use: above 0 and a number. Otherwise an error, and the
// stored tolerance stays.
bool acceptTolerance(float tolerance)
{
    // Written as a negation so that NaN is refused as well. Both callers return on false before
    // they touch a vertex.
    if (!(tolerance > 0.0f)) {
        ZtError("Unable to flex vertices, the tolerance %g is not above 0.", static_cast<double>(tolerance));
        return false;
    }
    flexingTolerance = tolerance;
    return true;
}

// An empty set means "no filter" to both callers, not "no bodies".
std::set<int> idSet(const ZtList<int>& ids)
{
    std::set<int> out;
    for (int id : ids)
        out.insert(id);
    return out;
}

int parentIdOf(const ZaBody* body)
{
    return body && body->parent() ? body->parent()->id() : -1;
}

float distance(const ZtPoint& a, const ZtPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Counts flex effects only, whereas hasAnyEffect accepts every kind. Spreading reads from vertices
// that pass this test and writes only to vertices that fail the other.
bool hasFlexEffect(const ZaVertex& v)
{
    for (int i = 0; i < v.effects.count(); ++i) {
        const Za_VertexEffect* e = v.effects[i];
        if (e && (e->type == Za_VertexEffect::Flex || e->type == Za_VertexEffect::Flex2))
            return true;
    }
    return false;
}

bool hasAnyEffect(const ZaVertex& v)
{
    for (int i = 0; i < v.effects.count(); ++i)
        if (v.effects[i])
            return true;
    return false;
}

// world = local(body) x local(parent) x ... up to the body without a parent.
ZtCoordSystem worldTransform(const ZaGenericBody* body)
{
    ZtCoordSystem world;
    // The step limit ends the walk even if the parent links form a ring.
    for (int steps = 0; body && steps <= ZaMaxBodyId; ++steps) {
        ZtCoordSystem local;
        body->localTransform(local);
        world.setProduct(world, local);
        body = body->parent();
    }
    return world;
}

}  // namespace

float ZaFlexingTolerance()
{
    return flexingTolerance;
}

bool ZaGridCellOf(ZaGridCellKey& key, const ZtPoint& p, float tolerance)
{
    // Built in a local key so that the caller's key stays unchanged when a coordinate does not fit
    // the grid.
    ZaGridCellKey k;
    if (!cellIndex(k.x, p.x, tolerance) || !cellIndex(k.y, p.y, tolerance) || !cellIndex(k.z, p.z, tolerance))
        return false;
    key = k;
    return true;
}

// ---------------------------------------------------------------------------------------
// The grid

void ZaVertexGrid::add(const ZaVertexRef& ref)
{
    ZaGridCellKey key;
    // Filed by cell, then by body, so the size of a cell's inner map is its number of distinct
    // bodies. A vertex whose position does not fit the grid is left out and gets no flexing.
    if (ZaGridCellOf(key, ref.position, tolerance_))
        cells_[key][ref.bodyId].push_back(ref);
}

void ZaVertexGrid::addVertices(ZtArray<ZaVertex>& vertices, int bodyId, const ZtCoordSystem& world)
{
    for (int i = 0; i < vertices.count(); ++i) {
        ZaVertexRef ref;
        // The grid points into the model's vertex arrays, so they must not be resized while it is
        // in use. The position is a separate world-space copy, and snapping moves that copy, not
        // the model's vertex.
        ref.vertex = &vertices[i];
        ref.bodyId = bodyId;
        ZtTransformPoint(ref.position, vertices[i], world);
        add(ref);
    }
}

void ZaVertexGrid::addBodyTree(ZaModel& model, const ZaBody* body)
{
    if (!body)
        return;
    // The vertex arrays of each body id: polygons, textured polygons, meshes, textured
    // meshes, each kind in the model's order.
    std::unordered_map<int, std::vector<ZtArray<ZaVertex>*>> byBody;
    // Indexed by body id once, so that visiting a body does not scan all the model's elements
    // again.
    for (ZaPolygon* p : model.polygons)
        if (p)
            byBody[p->bodyId].push_back(&p->vertices);
    for (ZaTexturedPolygon* p : model.texturedPolygons)
        if (p)
            byBody[p->bodyId].push_back(&p->vertices);
    for (ZaTMesh* m : model.tMeshes)
        if (m)
            byBody[m->bodyId].push_back(&m->vertices);
    for (ZaTexturedTMesh* m : model.texturedTMeshes)
        if (m)
            byBody[m->bodyId].push_back(&m->vertices);

    // The body, then each child's tree in order (an explicit stack: no call depth).
    std::vector<const ZaBody*> pending{body};
    std::set<const ZaBody*> seen;
    while (!pending.empty()) {
        const ZaBody* b = pending.back();
        pending.pop_back();
        // A body reached a second time is skipped; otherwise its vertices would be filed twice.
        if (!b || !seen.insert(b).second)
            continue;
        const ZtCoordSystem world = worldTransform(b);
        auto found = byBody.find(b->id());
        if (found != byBody.end())
            for (ZtArray<ZaVertex>* vertices : found->second)
                addVertices(*vertices, b->id(), world);
        // Pushed last to first so that child 0 is popped next and its whole tree is done before
        // child 1.
        for (int i = b->childCount() - 1; i >= 0; --i)
            pending.push_back(static_cast<const ZaBody*>(b->child(i)));
    }
}

// Looks for vertices within the tolerance that were split over neighbouring cells, comparing each
// cell with those one step up in one or more axes. Returns the number of close pairs, whichever
// bodies they belong to; pairs inside one cell are not counted.
int ZaVertexGrid::snapPass()
{
    // dx slowest, dz fastest.
    static const int offsets[7][3] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0},
                                      {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    int64_t count = 0;
    for (auto& cell : cells_) {
        const ZaGridCellKey& key = cell.first;
        for (const auto& o : offsets) {
            // Adding 1 to INT_MAX would overflow, so such a neighbour is not looked up.
            if ((o[0] && key.x == INT_MAX) || (o[1] && key.y == INT_MAX) || (o[2] && key.z == INT_MAX))
                continue;
            ZaGridCellKey next;
            next.x = key.x + o[0];
            next.y = key.y + o[1];
            next.z = key.z + o[2];
            auto neighbour = cells_.find(next);
            if (neighbour == cells_.end())
                continue;
            for (auto& bodyR : cell.second)
                for (ZaVertexRef& r : bodyR.second)
                    for (auto& bodyS : neighbour->second)
                        for (ZaVertexRef& s : bodyS.second)
                            if (distance(r.position, s.position) <= tolerance_) {
                                // Only the copied position changes; the vertex stays filed in its
                                // old cell until refile, since cells_ is being iterated. With
                                // tolerance 0.001, x = 0.0014 lies in cell 1 and 0.0016 in cell 2;
                                // the second takes 0.0014 and refile puts it in cell 1.
                                s.position = r.position;
                                ++count;
                            }
        }
    }
    // Counted in 64 bits because pairs multiply with the vertices per cell, then capped to fit the
    // return type.
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

void ZaVertexGrid::refile()
{
    Cells old;
    // Swapping leaves cells_ empty for add to fill while the old map is read.
    old.swap(cells_);
    for (const auto& cell : old)
        for (const auto& body : cell.second)
            for (const ZaVertexRef& ref : body.second)
                add(ref);
}

// ---------------------------------------------------------------------------------------
// Coincident vertices

void ZaModel::flexVertices(const ZaBody* root, const ZtList<int>& bodyIds, float tolerance)
{
    if (!acceptTolerance(tolerance))
        return;
    const std::set<int> ids = idSet(bodyIds);
    ZaVertexGrid grid(tolerance);
    grid.addBodyTree(*this, root);
    if (grid.isEmpty())
        return;

    // No pass can return -1, so the first is never taken for a repeat. Counts 5, 3, 0 give two
    // warnings and go on to the effects; 5, 5 gives one warning, then the error. No effect has
    // been changed by then, so the error leaves the model's vertices as they were.
    int previous = -1;
    for (;;) {
        const int count = grid.snapPass();
        if (count == 0)
            break;
        if (count == previous) {
            ZtError("Unable to flex vertices, tolerance is too high.");
            return;
        }
        ZtWarning("%d close pairs unflexed, the tolerance is too high.", count);
        grid.refile();
        previous = count;
    }

    for (auto& cell : grid.cells()) {
        // Counts bodies, not vertices: two vertices of the same body alone in a cell are not
        // flexed.
        const int n = static_cast<int>(cell.second.size());
        if (n < 2)
            continue;
        // With three bodies in the cell, w is 1/3 and a vertex gets one effect for each of the
        // other two. The body filter does not alter w.
        const float w = 1.0f / static_cast<float>(n);
        for (auto& entry : cell.second) {
            const int b = entry.first;
            const int p = parentIdOf(body(b));
            for (ZaVertexRef& r : entry.second) {
                bool cleared = false;
                for (const auto& other : cell.second) {
                    const int m = other.first;
                    if (m == b)
                        continue;
                    // A pair is dropped only when neither body is listed. With bodies 1, 2, 3 and
                    // only 3 listed, a vertex of body 1 is flexed to 3 but not to 2.
                    if (!ids.empty() && ids.count(m) == 0 && ids.count(b) == 0)
                        continue;
                    // Old effects are deleted only once a new one is due, so a vertex whose pairs
                    // are all filtered out keeps what it had.
                    if (!cleared) {
                        r.vertex->effects.deleteAll();
                        cleared = true;
                    }
                    ZaAddFlexEffect(*r.vertex, m, p, w);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The neighbourhood graph

bool ZaVertexGraph::cellOf(ZaGridCellKey& key, const ZaVertex& v)
{
    if (!ZaGridCellOf(key, v, tolerance_))
        return false;
    // Creates the node if needed, so every key handed back has an entry in the graph.
    nodes_[key];
    return true;
}

void ZaVertexGraph::link(const ZaGridCellKey& a, const ZaGridCellKey& b)
{
    nodes_[a].neighbours.insert(b);
    nodes_[b].neighbours.insert(a);
}

void ZaVertexGraph::addPolygon(ZtArray<ZaVertex>& vertices)
{
    const int n = vertices.count();
    if (n == 0)
        return;
    // Starting from the last vertex links the closing edge too: four vertices give 0-3, 1-0, 2-1
    // and 3-2. A vertex off the grid drops out along with both its edges.
    ZaGridCellKey previous;
    bool previousIn = cellOf(previous, vertices[n - 1]);
    for (int i = 0; i < n; ++i) {
        ZaGridCellKey key;
        const bool in = cellOf(key, vertices[i]);
        if (in) {
            nodes_[key].vertices.push_back(&vertices[i]);
            if (previousIn)
                link(key, previous);
        }
        previous = key;
        previousIn = in;
    }
}

void ZaVertexGraph::addTriangleStrip(ZtArray<ZaVertex>& vertices, const ZtArray<int>& flags)
{
    const int n = vertices.count();
    if (n < 3)
        return;
    // The slots hold the two vertices carried to the next triangle, and the selector says which
    // one is replaced next. With all flags 0 the triangles are (0,1,2), (2,1,3), (2,3,4); a
    // nonzero flag at vertex 3 makes the last one (3,1,4).
    int slot[2] = {0, 1};
    int selector = 0;
    for (int i = 2; i < n; ++i) {
        const int corner[3] = {slot[0], slot[1], i};
        ZaGridCellKey keys[3];
        bool in[3];
        for (int j = 0; j < 3; ++j) {
            in[j] = cellOf(keys[j], vertices[corner[j]]);
            // A vertex is entered once for each triangle it belongs to, so the same pointer can
            // occur several times in a node.
            if (in[j])
                nodes_[keys[j]].vertices.push_back(&vertices[corner[j]]);
        }
        for (int j = 0; j < 3; ++j)
            for (int k = j + 1; k < 3; ++k)
                if (in[j] && in[k])
                    link(keys[j], keys[k]);
        // Vertices beyond the end of the flag array count as flag 0.
        const int flag = i < flags.count() ? flags[i] : 0;
        const int replaced = flag == 0 ? selector : 1 - selector;
        slot[replaced] = i;
        selector = 1 - replaced;
    }
}

// ---------------------------------------------------------------------------------------
// Flexing spread inside a body

void ZaBody::flexFromNeighbours()
{
    // A body without a parent is left alone, since the parent's id is needed for the effects added
    // below.
    if (!parent())
        return;
    const int p = parent()->id();
    // Vertices are filed by their own coordinates, with no world transform, as they all belong to
    // this one body.
    ZaVertexGraph graph(flexingTolerance);
    for (int i = 0; i < polygons().count(); ++i)
        if (ZaPolygon* e = polygons()[i])
            graph.addPolygon(e->vertices);
    for (int i = 0; i < texturedPolygons().count(); ++i)
        if (ZaTexturedPolygon* e = texturedPolygons()[i])
            graph.addPolygon(e->vertices);
    for (int i = 0; i < tMeshes().count(); ++i)
        if (ZaTMesh* e = tMeshes()[i])
            graph.addTriangleStrip(e->vertices, e->swapFlags);
    for (int i = 0; i < texturedTMeshes().count(); ++i)
        if (ZaTexturedTMesh* e = texturedTMeshes()[i])
            graph.addTriangleStrip(e->vertices, e->swapFlags);

    // The flexible marks are all set before any effect is added; marking during the next loop
    // would let new effects spread further than one ring. The first vertex of a cell speaks for
    // the whole cell.
    ZaVertexGraph::Nodes& nodes = graph.nodes();
    for (auto& node : nodes)
        node.second.flexible = !node.second.vertices.empty() && hasFlexEffect(*node.second.vertices.front());

    for (auto& node : nodes) {
        // Counts all neighbouring cells, flexible or not, so neighbours without flexing lower the
        // resulting weight.
        const float neighbours = static_cast<float>(node.second.neighbours.size());
        for (ZaVertex* v : node.second.vertices) {
            // Existing effects of any kind are kept. This also stops a vertex listed several times
            // from receiving its new effects again.
            if (hasAnyEffect(*v))
                continue;
            std::map<int, float> sums;
            for (const ZaGridCellKey& key : node.second.neighbours) {
                // The look-up inserts nothing, because link has already created a node for both
                // ends.
                const ZaVertexGraph::Node& n = nodes[key];
                if (!n.flexible)
                    continue;
                const ZaVertex& first = *n.vertices.front();
                for (int i = 0; i < first.effects.count(); ++i) {
                    const Za_VertexEffect* e = first.effects[i];
                    if (!e)
                        continue;
                    // A Flex2 effect names its own body; a plain Flex effect is counted towards
                    // this body's parent.
                    if (e->type == Za_VertexEffect::Flex2) {
                        const ZaVertexFlex2Effect* f = static_cast<const ZaVertexFlex2Effect*>(e);
                        sums[f->bodyId] += f->weight;
                    } else if (e->type == Za_VertexEffect::Flex) {
                        sums[p] += static_cast<const ZaVertexFlexEffect*>(e)->weight;
                    }
                }
            }
            // If two of four neighbours flex to body 7 with weight 0.5 each, the sum 1.0 divided
            // by 4 gives 0.25. The divisor cannot be zero here, since a sum exists only if there
            // was a neighbour.
            for (const auto& s : sums)
                ZaAddFlexEffect(*v, s.first, p, s.second / neighbours);
        }
    }
}

void ZaModel::flexFromNeighbours(const ZtList<int>& bodyIds, float tolerance)
{
    // Must come before the loop: it stores the tolerance that each body's call reads.
    if (!acceptTolerance(tolerance))
        return;
    const std::set<int> ids = idSet(bodyIds);
    for (int i = 0; i < bodies.count(); ++i) {
        ZaBody* b = bodies[i];
        if (!b || !b->parent())
            continue;
        if (!ids.empty() && ids.count(b->id()) == 0)
            continue;
        b->flexFromNeighbours();
        // Stops at the first body after which the newest status is an error; bodies handled
        // earlier keep their new effects.
        if (ZtLastStatusIsError())
            return;
    }
}
