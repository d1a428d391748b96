// Restructuring a drawable model: elements moved between bodies, bodies merged and given
// new parents, and the body-map transforms of one frame applied to the local transforms.
#include "ZagModelRestructure.h"

#include <vector>

#include "ZaBodyCoordSystem.h"
#include "ZaMapping.h"
#include "ZagBody.h"
#include "ZagModel.h"

namespace {

const ZtDArray<ZagSliderGroup*>* sliderGroupsOf(const ZagBody& b)
{
    return b.model ? &b.model->sliderGroups : nullptr;
}

void takePending(ZtRedBlackTree& tree, std::vector<ZagVertex*>& out)
{
    ZtRedBlackTreeIterator it(tree);
    while (auto* v = static_cast<ZagVertex*>(it.next()))
        out.push_back(v);
    tree.clear();
}

// Extents, both draw lists and the vertex arrays of a body whose elements changed.
void refreshDrawLists(ZagBody& b)
{
    b.computeExtents();
    b.sortDrawLists();
}

// The subtrees holding transparent geometry, after elements changed bodies.
void remarkTransparentSubtrees(ZagModel& model)
{
    if (ZagBody* reference = model.body(0))
        reference->markTransparentSubtrees(nullptr);
}

} // namespace

void ZagMoveElement(Zag_BodyElement* element, ZagBody* from, ZagBody* to)
{
    int n = 0;
    if (!element || !from || !to || !element->vertices(n))
        return;
    // The copy's vertices move after they are made; the vertices waiting in to's tree
    // step aside meanwhile, so that no vertex changes position inside the ordered tree.
    std::vector<ZagVertex*> pending;
    takePending(to->newVertices, pending);
    const int before = to->elementCount;
    Zag_BodyElement* copy = to->copyElement(*element, from->id(), from->parentId(), sliderGroupsOf(*from));
    std::vector<ZagVertex*> made;
    takePending(to->newVertices, made);
    for (ZagVertex* v : pending)
        to->newVertices.findOrInsert(v, ZagCompareVertexPositions);
    if (to->elementCount == before || !copy) {
        for (ZagVertex* v : made)
            delete v;
        return;
    }
    from->removeElement(element);

    ZtCoordSystem fromSystem, toSystem, toInverse, t;
    ZagBody::accumulateCoordSystem(*from, fromSystem);
    ZagBody::accumulateCoordSystem(*to, toSystem);
    toInverse.setRigidInverse(toSystem);
    t.setProduct(fromSystem, toInverse);
    for (ZagVertex* v : made)
        v->transform(t);

    // Placed, the copy's vertices share positions with the waiting ones as built vertices do.
    ZagVertex** list = copy->vertices(n);
    for (ZagVertex* v : made) {
        auto* shared = static_cast<ZagVertex*>(to->newVertices.findOrInsert(v, ZagCompareVertexPositions));
        if (shared == v)
            continue;
        for (int k = 0; k < n; ++k)
            if (list[k] == v)
                list[k] = shared;
        delete v;
    }
}

void ZagModel::moveElementsToDominantBodies()
{
    for (int id = 0; id < bodies.count(); ++id) {
        ZagBody* b = bodies[id];
        if (!b)
            continue;
        b->adoptNewVertices();
        for (int i = b->elementCount - 1; i >= 0; --i) {
            Zag_BodyElement* e = b->elements[i];
            int n = 0;
            ZagVertex** v = e ? e->vertices(n) : nullptr;
            if (!v)
                continue;
            int best = -1;
            float bestWeight = 0.0f;
            for (int k = 0; k < n; ++k) {
                if (!v[k])
                    continue;
                float sum = 0.0f;
                for (int f = 0; f < v[k]->effects.count(); ++f) {
                    const Zag_VertexEffect* effect = v[k]->effects[f];
                    int candidate = -1;
                    float weight = 0.0f;
                    if (effect->type == 3) {
                        candidate = static_cast<const ZagVertexFlex2Effect*>(effect)->bodyId;
                        weight = static_cast<const ZagVertexFlex2Effect*>(effect)->weight;
                    } else if (effect->type == 2) {
                        candidate = b->parentId();
                        weight = static_cast<const ZagVertexFlexEffect*>(effect)->weight;
                    }
                    if (candidate == -1)
                        continue;
                    sum += weight;
                    if (weight > bestWeight) {
                        best = candidate;
                        bestWeight = weight;
                    }
                }
                const float own = 1.0f - sum;
                if (own > bestWeight) {
                    best = b->id();
                    bestWeight = own;
                }
            }
            if (best != -1 && best != b->id())
                if (ZagBody* target = body(best))
                    ZagMoveElement(e, b, target);
        }
        b->removeUnusedVertices();
    }
    for (int id = 0; id < bodies.count(); ++id) {
        if (!bodies[id])
            continue;
        bodies[id]->adoptNewVertices();
        bodies[id]->weldVertices();
        // The draw lists and render elements held moved elements and welded vertices.
        refreshDrawLists(*bodies[id]);
    }
    remarkTransparentSubtrees(*this);
}

void ZagModel::mergeBody(int fromId, int intoId, const ZtCoordSystem& m, bool useTargetId)
{
    ZagBody* from = body(fromId);
    ZagBody* into = body(intoId);
    if (!from || !into || from == into)
        return;
    for (int i = 0; i < from->vertices.count(); ++i)
        if (from->vertices[i])
            from->vertices[i]->transform(m);
    const int namedId = useTargetId ? into->id() : from->id();
    int i = 0;
    while (i < from->elementCount) {
        Zag_BodyElement* e = from->elements[i];
        int n = 0;
        // Only elements with a vertex list can be copied; the others stay in from.
        if (!e || !e->vertices(n)) {
            ++i;
            continue;
        }
        into->copyElement(*e, namedId, from->parentId(), sliderGroupsOf(*from));
        from->removeElement(e);
    }
    from->removeUnusedVertices();
    into->adoptNewVertices();
    renumberFlexReferences(into->parentId(), from->id(), into->parentId(), into->id());
    into->weldVertices();
    into->computeNormals();
    refreshDrawLists(*into);
    into->storeRestPositions();
    from->computeNormals();
    refreshDrawLists(*from);
    from->storeRestPositions();
    remarkTransparentSubtrees(*this);
}

void ZagModel::reparentBody(int childId, int newParentId, bool keepPlacement)
{
    ZagBody* child = childId >= 1 ? body(childId) : nullptr;
    ZagBody* newParent = body(newParentId);
    // A new parent inside the child's subtree would close a loop in the tree.
    if (!child || !newParent || newParent == child || child->findBody(newParentId))
        return;
    if (keepPlacement) {
        ZtCoordSystem placement, parentSystem, parentInverse;
        ZagBody::accumulateCoordSystem(*child, placement);
        ZagBody::accumulateCoordSystem(*newParent, parentSystem);
        parentInverse.setRigidInverse(parentSystem);
        placement.postMultiply(parentInverse);
        child->setLocalTransform(placement);
        child->updateRestCoordSystem();
    }
    ZagBody* oldParent = child->parent();
    const int oldParentId = child->parentId();
    if (oldParent)
        oldParent->removeChild(childId);
    child->setParent(newParent);
    child->model = newParent->model;
    child->updateRestCoordSystem();
    child->setStoredParentId(newParent->id());
    newParent->children.append(child);
    renumberFlexReferences(oldParentId, childId, newParentId, childId);
}

void ZagBody::applyFrameToTransforms(const ZaMapping& mapping, const ZaFrame& frame)
{
    // From the top down through an explicit stack, so that a deep chain never deepens the
    // call stack; each body's rest frame follows once its own and its parent's transforms
    // are final.
    std::vector<ZagBody*> pending(1, this);
    while (!pending.empty()) {
        ZagBody* b = pending.back();
        pending.pop_back();
        if (const ZaUnlockedBodyMap* bodyMap = mapping.bodyMap(b->id())) {
            ZtCoordSystem local, product;
            ZaLocalCoordSystem(local, frame, *bodyMap);
            product.setProduct(local, b->localTransformRef());
            b->setLocalTransform(product);
        }
        b->updateOwnRestCoordSystem();
        for (int i = b->children.count() - 1; i >= 0; --i)
            pending.push_back(b->children[i]);
    }
}
