// One shared normal for coincident vertices of different bodies: the search runs over the
// vertex positions in model space, the sums are rotated back into each body's frame.
#include <utility>
#include <vector>

#include "ZagBody.h"
#include "ZagModel.h"
#include "ZtSortedBoxNearestFunc.h"

namespace {

const float CoincidenceTolerance = 0.01f;

// Kept at the same index as the vertex's position in points, so an index pair from the search also
// finds both records.
struct VertexInfo
{
    ZagVertex* vertex = nullptr;
    int body = 0;
    float summedNormal[3] = {0.0f, 0.0f, 0.0f};
    float worldNormal[3] = {0.0f, 0.0f, 0.0f};
};

// For a pair of different bodies each record takes the other's unchanged normal.
struct VertexNormalSummer
{
    explicit VertexNormalSummer(ZtDArray<VertexInfo>& r) : records(r) {}

    void operator()(int a, int b)
    {
        VertexInfo& ra = records[a];
        VertexInfo& rb = records[b];
        // Coincident vertices of one body are left apart, so a hard edge within a body keeps its
        // separate normals.
        if (ra.body == rb.body)
            return;
        // Both directions are added in one call, so a pair needs reporting only once. Three bodies
        // meeting at a point then each hold the sum of all three normals.
        for (int c = 0; c < 3; ++c) {
            ra.summedNormal[c] += rb.worldNormal[c];
            rb.summedNormal[c] += ra.worldNormal[c];
        }
    }

    ZtDArray<VertexInfo>& records;
};

} // namespace

// Needs a slot in out for each id reached, and out[0] filled beforehand, since body 0 is not
// written here. A body is popped before its children are pushed, so out[parent] is final when a
// child's product reads it.
void ZagModel::computeWorldTransforms(ZtDArray<ZtCoordSystem>& out, ZagBody* body) const
{
    // Depth first without recursion: a deep chain of bodies cannot exhaust the stack.
    std::vector<ZagBody*> pending;
    if (body)
        pending.push_back(body);
    while (!pending.empty()) {
        ZagBody* b = pending.back();
        pending.pop_back();
        const int id = b->id();
        if (id > 0) {
            const int parent = b->parentId();
            out[id].setProduct(b->localTransformRef(), out[parent]);
        }
        for (int i = b->childCount() - 1; i >= 0; --i)
            pending.push_back(b->child(i));
    }
}

void ZagModel::combineVertexNormalsAcrossBodies()
{
    if (bodies.count() == 0 || !bodies[0])
        return;
    ZtDArray<ZtCoordSystem> world;
    world.resize(bodies.count());
    world[0].setIdentity();
    computeWorldTransforms(world, bodies[0]);

    // Null vertices are counted too, so total is an upper limit; both arrays are cut to k once
    // filled.
    int total = 0;
    for (int i = 1; i < bodies.count(); ++i)
        if (bodies[i])
            total += bodies[i]->vertices.count();
    ZtDArray<ZtPoint> points;
    ZtDArray<VertexInfo> records;
    points.resize(total);
    records.resize(total);

    int k = 0;
    for (int i = 1; i < bodies.count(); ++i) {
        ZagBody* b = bodies[i];
        if (!b || b->vertices.count() == 0)
            continue;
        const ZtCoordSystem& m = world[i];
        for (int v = 0; v < b->vertices.count(); ++v) {
            ZagVertex* vertex = b->vertices[v];
            if (!vertex)
                continue;
            VertexInfo& r = records[k];
            r.vertex = vertex;
            r.body = i;
            const float* n = vertex->normal;
            for (int c = 0; c < 3; ++c) {
                // Row vector times the rotation part, without translation: if m's first row is (0,
                // 1, 0), the normal (1, 0, 0) becomes (0, 1, 0).
                r.worldNormal[c] = n[0] * m[0][c] + n[1] * m[1][c] + n[2] * m[2][c];
                r.summedNormal[c] = r.worldNormal[c];
            }
            ZtTransformPoint(points[k], *vertex, m);
            ++k;
        }
    }
    points.resize(k);
    records.resize(k);

    VertexNormalSummer summer(records);
    ZtSortedBoxNearestFunc<ZtDArray<ZtPoint>>::visitNearPairs(points, summer, CoincidenceTolerance);

    for (int r = 0; r < records.count(); ++r) {
        const VertexInfo& info = records[r];
        const ZtCoordSystem& m = world[info.body];
        const float* s = info.summedNormal;
        // Dot products with m's rows apply the transpose, which undoes the rotation as long as m
        // carries no scale. The result is not unit length: two equal unit normals leave a length
        // of 2 until normaliseAndStoreRest runs.
        for (int c = 0; c < 3; ++c)
            info.vertex->normal[c] = s[0] * m[c][0] + s[1] * m[c][1] + s[2] * m[c][2];
    }
}

void ZagModel::combineAndNormalise()
{
    combineVertexNormalsAcrossBodies();
    normaliseAndStoreRest();
}

void ZagModel::normaliseAndStoreRest()
{
    for (int i = 1; i < bodies.count(); ++i) {
        if (!bodies[i])
            continue;
        bodies[i]->normalizeVertexNormals();
        bodies[i]->storeRestPositions();
    }
}
