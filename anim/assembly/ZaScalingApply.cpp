// Body scalings applied to a model: world transforms before and after the corrections,
// the scale transform of every body, and each body's bones and vertices moved by them;
// and body scalings built from the :asf-scale groups of an AMC motion over its skeleton.
#include <vector>

#include "ZaAMCConstant.h"
#include "ZaASFDocument.h"
#include "ZaASFModel.h"
#include "ZaBody.h"
#include "ZaBone.h"
#include "ZaFlexiblePolygon.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZaScaling.h"
#include "ZaVertex.h"
#include "ZtStatus.h"

namespace {

// Also refuses negative ids, such as that of a parent that does not exist.
bool inRange(const ZtArray<ZtCoordSystem>& a, int id)
{
    return id >= 0 && id < a.count();
}

// p taken into the frame of the world transform w by its rigid inverse: the translation
// row subtracted, then the transpose of the 3x3 part applied.
ZtPoint intoFrame(const ZtPoint& p, const ZtCoordSystem& w)
{
    // The transpose stands in for the inverse, which holds only while the 3x3 part of w is
    // orthonormal; a stretched transform would give a wrong point. With no turn and a translation
    // of (10, 0, 0), the point (12, 1, 0) becomes (2, 1, 0).
    const ZtPoint d(p.x - w.m[3][0], p.y - w.m[3][1], p.z - w.m[3][2]);
    return ZtPoint(d.x * w.m[0][0] + d.y * w.m[0][1] + d.z * w.m[0][2],
                   d.x * w.m[1][0] + d.y * w.m[1][1] + d.z * w.m[1][2],
                   d.x * w.m[2][0] + d.y * w.m[2][1] + d.z * w.m[2][2]);
}

ZtPoint transformed(const ZtPoint& p, const ZtCoordSystem& m)
{
    ZtPoint out;
    ZtTransformPoint(out, p, m);
    return out;
}

// Moves the points of one body, given in that body's own frame. It keeps references, so the arrays
// must outlive it, and it indexes them by the body's id without a check; ZaBody::applyScaling
// tests that id before building one.
class BodyScaler
{
public:
    BodyScaler(const ZaBody& body, const ZtArray<ZtCoordSystem>& before, const ZtArray<ZtCoordSystem>& after,
               const ZtArray<ZtCoordSystem>& scale, const ZtDArray<ZaBody*>& bodies)
        : body_(body), before_(before), after_(after), scale_(scale), bodies_(bodies)
    {
    }

    // The vertex is first scaled by its own body. Each flex effect then pulls it by its weight
    // towards the place it would take if it were fixed to another body h. The result is s plus the
    // sum of w·(q − s): with s.x = 2, q.x = 4 and w = 0.25, x becomes 2.5. Every difference is
    // taken from s and not from the running result, so the order of the effects plays no part
    // beyond rounding.
    void move(ZaVertex& v) const
    {
        const int id = body_.id();
        const ZtPoint p(v.x, v.y, v.z);
        const ZtPoint s = transformed(p, scale_[id]);
        ZtPoint moved = s;
        for (int i = 0; i < v.effects.count(); ++i) {
            const Za_VertexEffect* e = v.effects[i];
            if (!e)
                continue;
            int h;
            float w;
            // A Flex effect names no body and means the parent, so it has no influence on a body
            // without one. The type must be tested before the cast, as it decides which effect
            // class is read.
            if (e->type == Za_VertexEffect::Flex) {
                if (!body_.parent())
                    continue;
                h = body_.parent()->id();
                w = static_cast<const ZaVertexFlexEffect*>(e)->weight;
            } else if (e->type == Za_VertexEffect::Flex2) {
                h = static_cast<const ZaVertexFlex2Effect*>(e)->bodyId;
                w = static_cast<const ZaVertexFlex2Effect*>(e)->weight;
            } else {
                continue;
            }
            // An effect whose body does not exist is skipped, and its share of the weight stays
            // with the vertex's own body.
            if (!namesBody(h))
                continue;
            // The path leads from this body to the world before the corrections, into h, through
            // the scaling of h, out to the world after the corrections and back into this body.
            // Leaving through before and returning through after is what carries the shift of the
            // origins into the vertex.
            ZtPoint q = transformed(p, before_[id]);
            q = intoFrame(q, before_[h]);
            q = transformed(q, scale_[h]);
            q = transformed(q, after_[h]);
            q = intoFrame(q, after_[id]);
            moved += (q - s) * w;
        }
        v.setPosition(moved);
    }

    // Bone ends follow their own body alone; nothing is blended in from others.
    void movePoint(ZtPoint& p) const { p = transformed(p, scale_[body_.id()]); }

private:
    bool namesBody(int h) const
    {
        return inRange(before_, h) && inRange(after_, h) && inRange(scale_, h) && h < bodies_.count() &&
               bodies_[h] != nullptr;
    }

    const ZaBody& body_;
    const ZtArray<ZtCoordSystem>& before_;
    const ZtArray<ZtCoordSystem>& after_;
    const ZtArray<ZtCoordSystem>& scale_;
    const ZtDArray<ZaBody*>& bodies_;
};

template <class Element>
void moveVertices(const ZaBodyElementList<Element>& list, const BodyScaler& scaler)
{
    for (int i = 0; i < list.count(); ++i) {
        Element* element = list[i];
        if (!element)
            continue;
        for (int j = 0; j < element->vertices.count(); ++j)
            scaler.move(element->vertices[j]);
    }
}

}  // namespace

void ZaFillWorldTransforms(ZtArray<ZtCoordSystem>& world, const ZaGenericBody& body)
{
    // Depth first without recursion: a deep chain of bodies must not exhaust the stack.
    std::vector<const ZaGenericBody*> pending(1, &body);
    // A body is popped before its children are pushed, so world[parentId] is complete when a child
    // reads it. A parent at x = 10 and a child at x = 5 within it, neither turned, put the child
    // at 15.
    while (!pending.empty()) {
        const ZaGenericBody* b = pending.back();
        pending.pop_back();
        const int id = b->id();
        // Body 0 is not written, so its entry must already hold what its children are to be
        // multiplied by; ZaModel::applyScaling sets it to the identity. A body skipped here still
        // has its children visited.
        if (id > 0 && inRange(world, id)) {
            ZtCoordSystem local;
            b->localTransform(local);
            const ZaGenericBody* parent = b->parent();
            // The start body may have no parent object, and then its stored parent id is used. If
            // that is out of range too, the local transform stands as the world transform.
            const int parentId = parent ? parent->id() : b->parentId();
            if (inRange(world, parentId))
                world[id].setProduct(local, world[parentId]);
            else
                world[id].set(local);
        }
        // Pushed in reverse, so that the first child is popped first.
        for (int i = b->childCount() - 1; i >= 0; --i)
            pending.push_back(b->child(i));
    }
}

void ZaBody::applyScaling(const ZtArray<ZtCoordSystem>& worldBefore, const ZtArray<ZtCoordSystem>& worldAfter,
                          const ZtArray<ZtCoordSystem>& scale, const ZtDArray<ZaBody*>& bodies)
{
    const int id = this->id();
    // BodyScaler relies on this test for its unchecked use of the body's own id.
    if (!inRange(worldBefore, id) || !inRange(worldAfter, id) || !inRange(scale, id))
        return;
    const BodyScaler scaler(*this, worldBefore, worldAfter, scale, bodies);
    for (int i = 0; i < bones().count(); ++i) {
        ZaBone* bone = bones()[i];
        if (!bone)
            continue;
        scaler.movePoint(bone->start);
        scaler.movePoint(bone->end);
    }
    moveVertices(polygons(), scaler);
    moveVertices(flexiblePolygons(), scaler);
    moveVertices(texturedPolygons(), scaler);
    moveVertices(tMeshes(), scaler);
    moveVertices(texturedTMeshes(), scaler);
}

// The order is fixed: world transforms from the old offsets, then the corrections, then world
// transforms from the new offsets, then all scale transforms, and the geometry last. Without a
// body 0 there is no start for the walk, and the model stays as it was.
void ZaModel::applyScaling(const ZaScaling& scaling)
{
    const int slots = bodies.count();
    if (slots == 0 || !bodies[0])
        return;
    ZtArray<ZtCoordSystem> before;
    ZtArray<ZtCoordSystem> after;
    ZtArray<ZtCoordSystem> scale;
    before.setSize(slots, ZtIdentityCoordSystem);
    after.setSize(slots, ZtIdentityCoordSystem);
    scale.setSize(slots, ZtIdentityCoordSystem);

    // This must run before the loop below overwrites the translations, as the old offsets are not
    // kept elsewhere.
    ZaFillWorldTransforms(before, *bodies[0]);
    for (int i = 1; i < slots; ++i) {
        ZaBody* b = bodies[i];
        if (!b || !scaling.hasBodyScaling(i))
            continue;
        // The correction replaces the offset from the parent and is not added to it. A record left
        // at (0, 0, 0) therefore puts the body on its parent's origin.
        const ZtPoint& c = scaling.bodyScaling(i).correction;
        b->m_transform.m[3][0] = c.x;
        b->m_transform.m[3][1] = c.y;
        b->m_transform.m[3][2] = c.z;
        b->m_transform.m[3][3] = 1.0f;
    }
    ZaFillWorldTransforms(after, *bodies[0]);
    for (int i = 1; i < slots; ++i) {
        ZaBody* b = bodies[i];
        if (b && scaling.hasBodyScaling(i) && inRange(scale, b->id()))
            scaling.bodyScaling(i).scaleTransform(scale[b->id()]);
        else
            scale[i].set(ZtIdentityCoordSystem);
    }
    // A separate loop, because a flexed vertex reads the scale transform of other bodies, which
    // may have higher ids than its own.
    for (int i = 1; i < slots; ++i)
        if (bodies[i])
            bodies[i]->applyScaling(before, after, scale, bodies);
}

// ---------------------------------------------------------------------------------------
// Scalings from :asf-scale groups

namespace {

// The entry named like the body in a group, or null.
const ZaAMCASFScale* entryFor(const ZaAMCASFScaleSection& section, const ZtStr& name)
{
    for (const ZaAMCASFScale& e : section.entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// The first group that holds an entry for the name, or null.
const ZaAMCASFScaleSection* sectionFor(const ZtList<ZaAMCASFScaleSection>& sections, const ZtStr& name)
{
    for (const ZaAMCASFScaleSection& section : sections)
        if (entryFor(section, name))
            return &section;
    return nullptr;
}

// Parent and Both are asked of a child's entry, Child and Both of the entry of the body above it.
// A missing entry never compensates.
bool compensates(const ZaAMCASFScale* e, int first, int second)
{
    return e && (e->scaleCompensation == first || e->scaleCompensation == second);
}

// One body of the walk: the body, its origin's offset and the incoming scale matrix.
struct PendingBody
{
    const ZaGenericBody* body;
    ZtPoint offset;
    ZtMatrix3 incoming;
};

}  // namespace

// The bodies are built in a temporary model that supplies names, ids and local transforms; the
// records keep no pointer to it. Each child of body 0 starts its own walk with the identity as
// incoming matrix, while body 0 gets no record.
void ZaScaling::buildFromASFScale(const ZtList<ZaAMCASFScaleSection>& sections, const ZaASFDocument& asf)
{
    if (sections.count() == 0) {
        clear();
        bodyCount = 0;
        return;
    }
    ZaModel bodies;
    ZaBuildASFBodies(bodies, asf);
    const ZaBody* root = bodies.body(0);
    if (!root)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        const ZaGenericBody* child = root->child(i);
        ZtCoordSystem local;
        child->localTransform(local);
        addASFScaleScalings(*child, local.translation(), sections, ZtIdentityMatrix3);
    }
}

void ZaScaling::addASFScaleScalings(const ZaGenericBody& body, const ZtPoint& offset,
                                    const ZtList<ZaAMCASFScaleSection>& sections, const ZtMatrix3& incoming)
{
    // Depth first without recursion, children in order: a deep skeleton must not exhaust
    // the stack.
    std::vector<PendingBody> pending(1, PendingBody{&body, offset, incoming});
    while (!pending.empty()) {
        // Copied rather than referenced, because pop_back destroys the element and the pushes
        // below may move the storage.
        const PendingBody b = pending.back();
        pending.pop_back();

        ZtCoordSystem local;
        b.body->localTransform(local);
        ZtMatrix3 l;
        local.getRotation(l);
        ZtMatrix3 lt;
        lt.setTranspose(l);
        ZtMatrix3 s;
        // l·incoming·lᵀ expresses the inherited matrix in this body's axes. If the body's x axis
        // lies along the parent's y axis and its y axis along the parent's negative x axis, an
        // incoming diag(2, 1, 1) becomes diag(1, 2, 1). Without an entry for the body this stays
        // its matrix.
        s.setProduct(l, b.incoming);
        s.setProduct(s, lt);
        const ZaAMCASFScaleSection* section = sectionFor(sections, b.body->name());
        const ZaAMCASFScale* entry = section ? entryFor(*section, b.body->name()) : nullptr;
        if (entry)
            entry->scaleMatrix(s);

        ZaBodyScaling scaling;
        scaling.bodyId = b.body->id();
        scaling.setFromMatrix(s);
        scaling.correction = b.offset;
        // A refused id is reported to the global chain, and the walk still goes on to the
        // children.
        addBodyScaling(scaling, ZtGlobalStatus());

        for (int i = b.body->childCount() - 1; i >= 0; --i) {
            const ZaGenericBody* child = b.body->child(i);
            ZtCoordSystem childLocal;
            child->localTransform(childLocal);
            PendingBody next;
            next.body = child;
            // The child's origin is moved by this body's matrix, even for a child that is
            // compensated below. With s = diag(2, 1, 1), a child at (3, 0, 0) gets the correction
            // (6, 0, 0).
            ZtTransformPoint(next.offset, childLocal.translation(), s);
            // The child's entry is sought only in the group that holds this body. Without such a
            // group both tests fail and the child inherits s.
            const bool compensated =
                (section && compensates(entryFor(*section, child->name()), ZaAMCASFScale::Parent,
                                        ZaAMCASFScale::Both)) ||
                compensates(entry, ZaAMCASFScale::Child, ZaAMCASFScale::Both);
            // A compensated child receives what this body received, so this body's own entry is
            // not passed down. With an identity incoming and s = diag(2, 1, 1), it starts from the
            // identity again.
            next.incoming = compensated ? b.incoming : s;
            pending.push_back(next);
        }
    }
}
