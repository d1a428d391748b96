// Vertex visitors, localising and posing a model's vertices, and the world transforms of
// its bodies.
#include "ZaVertexVisitor.h"

#include <cfloat>
#include <type_traits>
#include <utility>
#include <vector>

#include "ZaBody.h"
#include "ZaFrame.h"
#include "ZaMapping.h"
#include "ZaPolygon.h"
#include "ZaUnlockedBodyMap.h"

namespace {

// Moves a vertex by the held transform.
class ModelLocalizeVisitor : public ZaVertexVisitor
{
public:
    // The transform is borrowed, not owned: the caller's system must outlive the visitor.
    explicit ModelLocalizeVisitor(const ZtCoordSystem* m) : m_(m) {}
    void visit(ZaVertex& vertex) override { vertex.transform(*m_); }

private:
    const ZtCoordSystem* m_;
};

// Runs the visitor over a working array for each element of the body, then writes that array back
// to the element. The write-back happens for read-only visitors too, since
// acceptConstVertexVisitor comes through here.
template <class Element>
void visitElements(const std::vector<Element*>& elements, int bodyId, ZaVertexVisitor& visitor)
{
    for (Element* e : elements) {
        // Null slots are tolerated, and elements of other bodies are passed over, so the lists
        // need not be sorted by body.
        if (!e || e->bodyId != bodyId)
            continue;
        ZtArray<ZaVertex> copy(e->vertices);
        for (int i = 0; i < copy.count(); ++i)
            visitor.visit(copy[i]);
        // Decided at compile time, so mesh types need no setVertices of their own; they get their
        // vertices assigned one by one.
        if constexpr (std::is_base_of<ZaPolygon, Element>::value) {
            e->setVertices(copy);
        } else {
            e->vertices.resize(copy.count());
            for (int i = 0; i < copy.count(); ++i)
                e->vertices[i] = copy[i];
        }
    }
}

// The body indices whose parent id is p, in body-array order (the body p itself excluded,
// so a body naming itself as parent is not walked twice).
std::vector<int> childIndices(const ZaModel& model, int p)
{
    // Every call scans the whole body array, so a full walk costs about the number of bodies
    // squared. The array index serves as the body id here.
    std::vector<int> out;
    for (int i = 0; i < model.bodies.count(); ++i) {
        const ZaBody* b = model.bodies[i];
        if (b && i != p && b->parentId() == p)
            out.push_back(i);
    }
    return out;
}

// Negative ids, such as that of a missing parent, fail here as well as ids past the end.
bool inRange(const ZtArray<ZtCoordSystem>& a, int id) { return id >= 0 && id < a.count(); }

// Walks the bodies below parentId depth first, children in order, without recursion.
// step(index, body, parentSystem) handles a body and gives the system its children get.
template <class Step>
void walkBodiesBelow(const ZaModel& model, int parentId, const ZtCoordSystem& world, Step step)
{
    // Each entry pairs a body id with the system its children are to receive.
    std::vector<std::pair<int, ZtCoordSystem>> pending;
    pending.emplace_back(parentId, world);
    while (!pending.empty()) {
        // Taken by value because the entry is popped at once and later pushes may move the
        // vector's storage.
        const std::pair<int, ZtCoordSystem> at = pending.back();
        pending.pop_back();
        const std::vector<int> children = childIndices(model, at.first);
        // Pushing in reverse puts the first child on top of the stack, so its subtree is expanded
        // first. step runs as a child is pushed, before any of that child's own descendants, which
        // therefore find their parent's system ready.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.emplace_back(*it, step(*it, *model.bodies[*it], at.second));
    }
}


} // namespace

// --- Visitors

void BoundingBoxVisitor::visit(const ZaVertex& v)
{
    *minX_ = (v.x < *minX_) ? v.x : *minX_;
    *maxX_ = (v.x > *maxX_) ? v.x : *maxX_;
    *minY_ = (v.y < *minY_) ? v.y : *minY_;
    *maxY_ = (v.y > *maxY_) ? v.y : *maxY_;
    *minZ_ = (v.z < *minZ_) ? v.z : *minZ_;
    *maxZ_ = (v.z > *maxZ_) ? v.z : *maxZ_;
}

void FurthestDistanceVisitor::visit(const ZaVertex& v)
{
    // A NaN distance fails the comparison below and leaves the result as it was.
    const float d = (static_cast<const ZtPoint&>(v) - centre_).length();
    if (d > *result_)
        *result_ = d;
}

// Adds up the flex offsets in the body's own space and then applies the world transform once. Each
// offset is measured from the untouched v, not from the running pos, so effects do not feed into
// one another.
void MoveVisitor::visit(ZaVertex& vertex)
{
    const ZtPoint v(vertex.x, vertex.y, vertex.z);
    ZtPoint pos = v;
    if (flex_) {
        for (int i = 0; i < vertex.effects.count(); ++i) {
            const Za_VertexEffect* e = vertex.effects[i];
            if (!e)
                continue;
            // Type 2 holds the vertex back from its own body's DOF motion. The world transform
            // begins with that DOF transform, so moving by its inverse first cancels it: weight 1
            // removes the motion, weight 0.5 takes half of the offset.
            if (e->type == 2) {
                const float w = static_cast<const ZaVertexFlexEffect*>(e)->weight;
                ZtCoordSystem inverse;
                inverse.setInverse(*dof_);
                ZtPoint p = v;
                p.transform(inverse);
                pos += (p - v) * w;
            } else if (e->type == 3) {
                const ZaVertexFlex2Effect* f = static_cast<const ZaVertexFlex2Effect*>(e);
                const int k = f->bodyId;
                // An effect toward a body the arrays do not hold moves nothing.
                if (!inRange(*rest_, k) || !inRange(*posed_, k) || !inRange(*rest_, bodyIndex_) ||
                    !inRange(*posed_, bodyIndex_) || (model_ && !model_->body(k)))
                    continue;
                // Type 3 pulls the vertex toward where body k would carry it: own rest space to
                // world, into k's rest space, out through k's pose, and back into this body's
                // posed space. Without rotations, take v.x = 2, this body at 1 in both poses, and
                // k going from 0 to 5: the steps give 3, 3, 8 and 7, so the offset is 5 and weight
                // 0.5 makes pos.x 4.5.
                ZtPoint p;
                ZtTransformPoint(p, v, (*rest_)[bodyIndex_]);
                ZaUntransformRigid(p, (*rest_)[k]);
                p.transform((*posed_)[k]);
                ZaUntransformRigid(p, (*posed_)[bodyIndex_]);
                pos += (p - v) * f->weight;
            }
        }
    }
    // The offsets are in body space, so they must all be added before this step.
    pos.transform(*world_);
    vertex.setPosition(pos);
}

// --- Visiting

void ZaModel::acceptVertexVisitor(const ZaBody& body, ZaVertexVisitor& visitor)
{
    const int id = body.id();
    visitElements(polygons, id, visitor);
    visitElements(texturedPolygons, id, visitor);
    visitElements(tMeshes, id, visitor);
    visitElements(texturedTMeshes, id, visitor);
}

// The adapter lets read-only visitors share the one traversal; it lives only for this call.
void ZaModel::acceptConstVertexVisitor(const ZaBody& body, ZaConstVertexVisitor& visitor)
{
    ToConstVertexVisitor adapter(&visitor);
    acceptVertexVisitor(body, adapter);
}

void ZaModel::bodyBoundingSphere(const ZaBody& body, ZtPoint& centre, float& radius)
{
    // Starting each range inside out lets the first ordinary coordinate set both ends, also when
    // all the values are negative.
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX, minZ = FLT_MAX,
          maxZ = -FLT_MAX;
    BoundingBoxVisitor box(&minX, &maxX, &minY, &maxY, &minZ, &maxZ);
    acceptConstVertexVisitor(body, box);
    // No vertex lowered minX, as for a body without geometry: a unit sphere at the origin stands
    // in for it.
    if (minX == FLT_MAX) {
        centre = ZtPoint(0.0f, 0.0f, 0.0f);
        radius = 1.0f;
        return;
    }
    centre = ZtPoint((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, (minZ + maxZ) * 0.5f);
    // The visitor only raises this value, so it has to start at 0. The second pass is needed
    // because the centre is known only after the first, and it can give less than half the box
    // diagonal: points at 1 and -1 on the x and y axes give radius 1, not 1.414.
    radius = 0.0f;
    FurthestDistanceVisitor furthest(&radius, centre);
    acceptConstVertexVisitor(body, furthest);
}

// --- Localising and posing (walked with an explicit stack: the depth of a body chain
// read from a file never decides the depth of the call stack)

void ZaModel::localizeVertices()
{
    // The walk handles the bodies below body 0. Body 0's own vertices stay as they are and its
    // local transform is not applied.
    localizeVerticesBelow(0, ZtIdentityCoordSystem);
}

// Takes vertices from world space into each body's own space, the opposite direction to
// poseVerticesBelow.
void ZaModel::localizeVerticesBelow(int parentId, const ZtCoordSystem& world)
{
    walkBodiesBelow(*this, parentId, world, [this](int, const ZaBody& b, const ZtCoordSystem& parent) {
        ZtCoordSystem local;
        b.localTransform(local);
        ZtCoordSystem p;
        p.setProduct(local, parent);
        ZtCoordSystem q;
        // The inverse moves the vertices, while the forward product p is what the children get.
        // Without rotations, a body at x = 2 under a parent at x = 3 has p at 5, and a vertex at
        // world 7 becomes 2. The orthogonal inverse relies on p having no scale or shear.
        q.setOrthogonalInverse(p);
        ModelLocalizeVisitor move(&q);
        acceptVertexVisitor(b, move);
        return p;
    });
}

void ZaModel::poseVertices(const ZaMapping* mapping, const ZaFrame* frame)
{
    ZtArray<ZtCoordSystem> rest;
    ZtArray<ZtCoordSystem> posed;
    rest.setSize(bodies.count());
    posed.setSize(bodies.count());
    // Without a mapping both arrays stay unfilled; poseVerticesBelow then turns flexing off, so
    // MoveVisitor does not read them.
    if (mapping) {
        ZaComputeRestWorldSystems(rest, *this, 0);
        ZaComputePosedWorldSystems(posed, *this, mapping, frame, 0);
    }
    poseVerticesBelow(0, ZtIdentityCoordSystem, mapping, frame, rest, posed);
}

// Expects vertices in body space, as localizeVertices leaves them. With a mapping, rest and posed
// must already be filled, because flex effects may refer to bodies anywhere in the model.
void ZaModel::poseVerticesBelow(int parentId, const ZtCoordSystem& parentWorld, const ZaMapping* mapping,
                                const ZaFrame* frame, const ZtArray<ZtCoordSystem>& rest,
                                const ZtArray<ZtCoordSystem>& posed)
{
    walkBodiesBelow(*this, parentId, parentWorld, [&](int index, const ZaBody& b, const ZtCoordSystem& parent) {
        ZtCoordSystem local;
        b.localTransform(local);
        ZtCoordSystem q;
        q.setProduct(local, parent);
        ZtCoordSystem r;
        if (mapping) {
            ZaApplyBodyMapTransforms(r, mapping, frame, b.id());
            // The DOF transform goes on the left so that it acts first, in the body's own space,
            // before the placement under the parent. Children inherit it through the returned q.
            q.setProduct(r, q);
        }
        MoveVisitor move(index, &q, &r, &rest, &posed, mapping != nullptr, this);
        acceptVertexVisitor(b, move);
        return q;
    });
}

// --- World transforms

namespace {

// The body at bodyId and its descendants, parents before children, children in order.
std::vector<const ZaBody*> subtree(const ZaModel& model, int bodyId)
{
    // Follows the child links, whereas walkBodiesBelow searches by parent id. An id without a body
    // gives an empty list.
    std::vector<const ZaBody*> out;
    const ZaBody* start = model.body(bodyId);
    if (!start)
        return out;
    std::vector<const ZaBody*> pending{start};
    while (!pending.empty()) {
        const ZaBody* b = pending.back();
        pending.pop_back();
        out.push_back(b);
        // Reversed so that the first child is popped first: a start body with children A and B,
        // where A has child C, comes out as start, A, C, B.
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (const ZaBody* c = static_cast<const ZaBody*>(b->child(i)))
                pending.push_back(c);
    }
    return out;
}

} // namespace

// Each body is accumulated from the root on its own, so no entry depends on another entry of the
// array.
void ZaComputeRestWorldSystems(ZtArray<ZtCoordSystem>& world, const ZaModel& model, int bodyId)
{
    // The rest placement of a body is the model's one body-to-root accumulation.
    for (const ZaBody* b : subtree(model, bodyId)) {
        const int id = b->id();
        if (!inRange(world, id))
            continue;
        world[id].set(ZtIdentityCoordSystem);
        if (b->parentId() >= 0)
            ZaAccumulateBodyTransform(world[id], b);
    }
}

void ZaComputePosedWorldSystems(ZtArray<ZtCoordSystem>& world, const ZaModel& model,
                                const ZaMapping* mapping, const ZaFrame* frame, int bodyId)
{
    for (const ZaBody* b : subtree(model, bodyId)) {
        const int id = b->id();
        if (!inRange(world, id))
            continue;
        ZtCoordSystem m;
        ZaApplyBodyMapTransforms(m, mapping, frame, id);
        ZtCoordSystem local;
        b->localTransform(local);
        world[id].setProduct(m, local);
        const int parent = b->parentId();
        // Reads the parent's finished entry, hence the parents-first order of subtree. When bodyId
        // itself has a parent, that parent's entry must be filled before the call.
        if (parent >= 0 && inRange(world, parent))
            world[id].postMultiply(world[parent]);
    }
}

void ZaApplyBodyMapTransforms(ZtCoordSystem& m, const ZaMapping* mapping, const ZaFrame* frame,
                              int bodyId)
{
    if (!mapping || !frame)
        return;
    const ZaUnlockedBodyMap* map = mapping->bodyMap(bodyId);
    if (!map)
        return;
    for (int i = 0; i < map->count(); ++i)
        if (const ZaUnlockedTransform* t = (*map)[i])
            t->applyTo(*frame, m);
}

// Multiplies by the transpose of the rotation part, which equals its inverse only while the rows
// are perpendicular and of unit length. With a first row of (2, 0, 0), local x = 3 lies at 6 but
// would come back as 12.
void ZaUntransformRigid(ZtPoint& p, const ZtCoordSystem& m)
{
    const ZtPoint d = p - ZtPoint(m[3][0], m[3][1], m[3][2]);
    p = ZtPoint(ZtDotProduct(d, ZtPoint(m[0][0], m[0][1], m[0][2])),
                ZtDotProduct(d, ZtPoint(m[1][0], m[1][1], m[1][2])),
                ZtDotProduct(d, ZtPoint(m[2][0], m[2][1], m[2][2])));
}
