// The drawable body: construction, the body interface, the tree, frames and validity.
// The geometry is in ZagBodyGeometry.cpp.
#include "ZagBody.h"

#include <GL/gl.h>

#include <cfloat>
#include <vector>

#include "ZaBodyCoordSystem.h"
#include "ZagRenderElement.h"
#include "ZagShadowVolume.h"
#include "ZgGL.h"

// The extents start inverted, with each minimum at FLT_MAX and each maximum at -FLT_MAX, so the
// first point compared with them replaces both. An id of -1 marks a body, or a parent, that has
// not been set.
ZagBody::ZagBody()
    : Zag_ModelComponent(BodyComponent),
      id_(-1),
      parentId_(-1),
      marked(false),
      pickable(true),
      showBoundingBox(false),
      axesMode(0),
      drawAsBox(false),
      wireframe(false),
      flatShading(false),
      showGeometry(false),
      showBones(false),
      freezeVertices(false),
      bonesPickOnly(false),
      boxColor(0xFFFFFF),
      axisSize(100.0f),
      minX(FLT_MAX),
      maxX(-FLT_MAX),
      minY(FLT_MAX),
      maxY(-FLT_MAX),
      minZ(FLT_MAX),
      maxZ(-FLT_MAX),
      extentsValid(false),
      parent_(nullptr),
      scaleFactor(1.0f),
      shadowVolume(nullptr),
      model(nullptr),
      axisMaterials(nullptr),
      mainMaterial(nullptr),
      overrideMaterial(nullptr),
      flatColor(0),
      flatColorSet(false),
      animatedGeometry(nullptr),
      elementCount(0),
      renderElementCount(0),
      hasTransparentSubtree(false),
      normalsComputed(false),
      hasDeformingEffects(false)
{
}

ZagBody::~ZagBody()
{
    // Child bodies are not deleted here; only the list of pointers is emptied, so whoever holds
    // the children must release them. The transparent and opaque lists, effectVertices and bones
    // are likewise emptied without deleting what they point at, while elements, vertices and
    // render elements are deleted one by one.
    children.resize(0);
    for (int i = 0; i < elements.count(); ++i)
        delete elements[i];
    elements.resize(0);
    elementCount = 0;
    transparentElements.resize(0);
    opaqueElements.resize(0);
    for (int i = 0; i < vertices.count(); ++i)
        delete vertices[i];
    vertices.resize(0);
    effectVertices.resize(0);
    // Vertices made for elements but never adopted belong to the body as well.
    newVertices.clear([](void* v, void*) { delete static_cast<ZagVertex*>(v); });
    delete shadowVolume;
    shadowVolume = nullptr;
    for (int i = 0; i < renderElements.count(); ++i)
        delete renderElements[i];
    renderElements.resize(0);
    renderElementCount = 0;
    delete animatedGeometry;
    animatedGeometry = nullptr;
    bones.resize(0);
    positionArray.resize(0);
    normalArray.resize(0);
    texCoordArray.resize(0);
}

void ZagBody::setLocalTransform(const ZtCoordSystem& m)
{
    // The two matrices are kept equal, here and in appendTransform. The rest system is not
    // recomputed, so it stays as it was until updateRestCoordSystem is called.
    localTransform_.set(m);
    drawTransform.set(m);
}

// Tree and lookup

ZagBody* ZagBody::findBody(int id)
{
    ZagBody* found = nullptr;
    ZagWalkSubtree(this, [&](ZagBody* b) {
        if (b->id() == id)
            found = b;
        return !found;
    });
    return found;
}

bool ZagBody::hasChild(int id) const
{
    for (int i = 0; i < children.count(); ++i)
        if (children[i]->id() == id)
            return true;
    return false;
}

// Detaches every direct child with this id and closes the gaps, keeping the others in order. The
// removed bodies are not deleted.
void ZagBody::removeChild(int id)
{
    int kept = 0;
    for (int i = 0; i < children.count(); ++i) {
        ZagBody* c = children[i];
        if (c->id() == id) {
            // The parent must be cleared before the update, so that the child and its subtree are
            // recomputed with the child as a top body.
            c->parent_ = nullptr;
            c->updateRestCoordSystem();
            c->parentId_ = -1;
        } else {
            children[kept++] = c;
        }
    }
    children.resize(kept);
}

bool ZagBody::isDescendantOf(const ZagBody& other) const { return isDescendantOf(other, *this); }

// Compares ids, not addresses, and stops at the body with id 0. In a chain 0, 3, 7, body 7
// descends from 3 but not from 0, and a body never counts as its own descendant.
bool ZagBody::isDescendantOf(const ZaGenericBody& ancestor, const ZaGenericBody& body)
{
    const ZaGenericBody* p = body.parent();
    while (p && p->id() != 0) {
        if (p->id() == ancestor.id())
            return true;
        p = p->parent();
    }
    return false;
}

// Lists the path from the top down to the body, which comes last. Body 7 under 3 under 0 gives 0,
// 3, 7. The climb ends after the body with id 0 or where there is no parent.
void ZagBody::ancestorChain(const ZaGenericBody& body, ZtList<ZaGenericBody*>& out)
{
    out.clear();
    ZaGenericBody* b = const_cast<ZaGenericBody*>(&body);
    out.append(b);
    while (b->id() != 0) {
        b = b->parent();
        if (!b)
            break;
        out.ZtDoubleLinkedList::prepend(new ZaGenericBody*(b));
    }
}

// Walks both chains from the top and keeps the last body they share. Chains 0, 3, 7 and 0, 3, 9
// give 3. A body counts as its own ancestor here, so 3 and 7 also give 3, and chains with
// different tops give null.
ZaGenericBody* ZagBody::commonAncestor(const ZaGenericBody& a, const ZaGenericBody& b)
{
    ZtList<ZaGenericBody*> ca;
    ZtList<ZaGenericBody*> cb;
    ancestorChain(a, ca);
    ancestorChain(b, cb);
    ZaGenericBody* shared = nullptr;
    ZtDLListReadCursor ia(ca);
    ZtDLListReadCursor ib(cb);
    for (int i = 0; i < ca.count() && i < cb.count(); ++i, ia.next(), ib.next()) {
        ZaGenericBody* x = ZtList<ZaGenericBody*>::cell(ia);
        if (x != ZtList<ZaGenericBody*>::cell(ib))
            break;
        shared = x;
    }
    return shared;
}

ZaGenericBody* ZagBody::commonAncestor(const ZtList<ZaGenericBody*>& bodies)
{
    if (bodies.count() == 0)
        return nullptr;
    ZtDLListReadCursor c(bodies);
    ZaGenericBody* result = ZtList<ZaGenericBody*>::cell(c);
    c.next();
    // Folds the list pair by pair, since the ancestor shared by all is the one shared by the next
    // body and the result so far. A null entry or an unrelated body makes the result null and ends
    // the loop; a single body is its own answer.
    for (int i = 1; i < bodies.count() && result; ++i, c.next()) {
        ZaGenericBody* next = ZtList<ZaGenericBody*>::cell(c);
        result = next ? commonAncestor(*result, *next) : nullptr;
    }
    return result;
}

int ZagBody::forEachBody(int (ZagBody::*op)())
{
    int result = 0;
    ZagWalkSubtree(this, [&](ZagBody* b) {
        // Results are combined bit by bit and do not stop the walk, so op runs on the whole
        // subtree. Results of 1 and 4 give 5.
        result |= (b->*op)();
        return true;
    });
    return result;
}

// Runs op on all descendants but not on this body.
int ZagBody::forEachChild(int (ZagBody::*op)())
{
    int result = 0;
    for (int i = 0; i < children.count(); ++i)
        result |= children[i]->forEachBody(op);
    return result;
}

void ZagBody::acceptVertexVisitor(ZagVertexVisitor& visitor)
{
    ZagWalkSubtree(this, [&](ZagBody* b) {
        for (int i = 0; i < b->vertices.count(); ++i)
            if (b->vertices[i])
                visitor.visit(*b->vertices[i]);
        return true;
    });
}

// Frames

void ZagBody::updateOwnRestCoordSystem()
{
    if (parent_) {
        // Reads the parent's rest system, which must already be up to date. The model is copied
        // down as well, so attaching a subtree and updating it spreads the parent's model through
        // it.
        restCoordSystem.setProduct(localTransform_, parent_->restCoordSystem);
        model = parent_->model;
    } else {
        restCoordSystem.set(localTransform_);
    }
    const float s = scale();
    // The scale goes in front of the body's own placement and stays in the stored system, so
    // children inherit it. If scale() gives 2 for the parent and 3 for the child, the child ends
    // up scaled by 6.
    restCoordSystem.preScale(s, s, s);
}

void ZagBody::updateRestCoordSystem()
{
    // Each body after its parent: the order of a walk from the top.
    updateOwnRestCoordSystem();
    if (children.count() == 0)
        return;
    for (int i = 0; i < children.count(); ++i)
        ZagWalkSubtree(children[i], [](ZagBody* b) {
            b->updateOwnRestCoordSystem();
            return true;
        });
}

// Updates this body alone, from the pose, the local transform and the parent's world system in
// that order. The caller has to update parents before children, or a child is built on its
// parent's previous position.
void ZagBody::updateWorldCoordSystem(const ZtCoordSystem& pose)
{
    if (parent_) {
        ZtCoordSystem inParent;
        inParent.setProduct(localTransform_, parent_->worldCoordSystem);
        worldCoordSystem.setProduct(pose, inParent);
    } else {
        worldCoordSystem.setProduct(pose, localTransform_);
    }
    const float s = scale();
    worldCoordSystem.preScale(s, s, s);
}

void ZagBody::accumulateCoordSystem(const ZaGenericBody& body, ZtCoordSystem& out)
{
    ZaBodyWorldWalk(ZaRestPose(), true).accumulate(out, &body);
}

void ZagAccumulatedCoordSystems::make(const ZaGenericBody& body, const Made* parent)
{
    Made m;
    m.levels = parent ? parent->levels + 1 : 1;
    const ZaBodyWorldWalk walk(ZaRestPose(), true);
    // Up to ExactLevels the whole chain is accumulated afresh. Deeper bodies add one step to the
    // parent's kept system, which saves repeating the climb. A body without a kept parent has
    // level 1.
    if (m.levels <= ExactLevels) {
        walk.accumulate(m.system, &body);
    } else {   // the body's own step, then its parent's kept system
        walk.accumulate(m.system, &body, body.parent());
        m.system.postMultiply(parent->system);
    }
    made_[&body] = m;
}

// Returns the kept system or makes it along with those of its ancestors not yet kept. An entry is
// not recomputed once made, so a body that moves later still gets its earlier system from here.
const ZtCoordSystem& ZagAccumulatedCoordSystems::of(const ZaGenericBody& body)
{
    const auto found = made_.find(&body);
    if (found != made_.end())
        return found->second.system;
    // The bodies of the chain not made yet, made from the top down.
    std::vector<const ZaGenericBody*> pending;
    const Made* above = nullptr;
    const ZaGenericBody* b = &body;
    for (int steps = 0; ZaWalkGoesOn(b, steps); ++steps, b = b->parent()) {
        const auto made = made_.find(b);
        // An ancestor already kept ends the climb. For a chain 3, 7, 9 with 3 kept, pending holds
        // 9 and 7, and the reverse loop below makes 7 first and then 9.
        if (made != made_.end()) {
            above = &made->second;
            break;
        }
        pending.push_back(b);
    }
    if (pending.empty()) {   // the reference body or one outside a chain: the identity
        Made m;
        m.system.setIdentity();
        // Level 0 makes a body built on this entry count as level 1, the same as one with no kept
        // parent.
        m.levels = 0;
        return made_.emplace(&body, m).first->second.system;
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        make(**it, above);
        // Looked up again after each make, so the next body builds on the entry just stored.
        above = &made_.at(*it);
    }
    return made_.at(&body).system;
}

void ZagBody::globalCoordSystem(ZtCoordSystem& out, const ZagBody* body)
{
    accumulateCoordSystem(*body, out);
}

void ZagBody::toGlobal(ZtPoint& out, const ZagBody* body, const ZtPoint& p)
{
    ZtCoordSystem g;
    globalCoordSystem(g, body);
    ZtTransformPoint(out, p, g);
}

void ZagBody::toLocal(ZtPoint& out, const ZagBody* body, const ZtPoint& p)
{
    ZtCoordSystem g;
    globalCoordSystem(g, body);
    ZtCoordSystem inverse;
    inverse.setOrthogonalInverse(g);
    ZtTransformPoint(out, p, inverse);
}

void ZagBody::rotationToLocal(ZtMatrix3& out, const ZagBody* body, const ZtMatrix3& r)
{
    ZtCoordSystem g;
    globalCoordSystem(g, body);
    ZtMatrix3 rotation;
    g.getRotation(rotation);
    ZtMatrix3 inverse;
    inverse.setOrthogonalInverse(rotation);
    // A global rotation is the local one followed by the body's, so multiplying by the body's
    // inverse on the right leaves the local part. The translation plays no role and is left out by
    // getRotation.
    out.setProduct(r, inverse);
}

// Uses the matrix stack to multiply, so a current GL context is required. The product applies the
// existing transform first and m after it.
void ZagBody::appendTransform(const ZtCoordSystem& m)
{
    ZgPushMatrix();
    ZgLoadMatrix(m.data());
    ZgMultMatrix(drawTransform.data());
    GLint mode = GL_MODELVIEW;
    // Push, load and multiply act on the stack of the current matrix mode, so the result must be
    // read from that same stack. The reading also has to come before the pop, which brings back
    // the caller's matrix.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    const GLenum current = mode == GL_PROJECTION ? GL_PROJECTION_MATRIX
                           : mode == GL_TEXTURE  ? GL_TEXTURE_MATRIX
                                                 : GL_MODELVIEW_MATRIX;
    glGetFloatv(current, drawTransform.data());
    ZgPopMatrix();
    localTransform_.set(drawTransform);
}

void ZagBody::fillBodyObj(ZaBodyObj& out) const
{
    out.m_parentId = parentId_;
    out.setId(id_);
    out.m_name = name_.isNull() ? ZtStr() : ZtStr(name_.chars());
    out.m_transform.set(localTransform_);
}

// Validity

bool ZagBody::elementListValid(const ZtDArray<Zag_BodyElement*>& list, int count) const
{
    // Stops at the smaller of count and the list's size, so a count that is too large does not
    // read past the end.
    for (int i = 0; i < count && i < list.count(); ++i) {
        Zag_BodyElement* e = list[i];
        if (!e || !e->isValid() || !e->material)
            return false;
        int n = 0;
        ZagVertex** v = e->vertices(n);
        if (e->elementType == Zag_BodyElement::Polygon || e->elementType == Zag_BodyElement::TexturedPolygon) {
            for (int k = 0; k < n; ++k)
                if (!v[k] || !v[k]->isValid())
                    return false;
        }
        if (e->elementType == Zag_BodyElement::TexturedPolygon) {
            // The cast relies on the elementType test just above; only textured polygons carry
            // texture coordinates.
            const auto* t = static_cast<const ZagTexturedPolygon*>(e);
            for (int k = 0; k < t->texCoords.count(); ++k)
                if (!t->texCoords[k].isValid())
                    return false;
        }
    }
    return true;
}

bool ZagBody::elementListsValid() const
{
    return elementListValid(elements, elementCount) &&
           elementListValid(transparentElements, transparentElements.count()) &&
           elementListValid(opaqueElements, opaqueElements.count());
}

bool ZagBody::isValid() const
{
    // Checked before any list or pointer of the body is followed, so a body with a damaged check
    // word is rejected without reading further.
    if (!checkWord.isValid())
        return false;
    if (!elementListsValid())
        return false;
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i] && !vertices[i]->effectsValid())
            return false;
    if (overrideMaterial && !overrideMaterial->isValid())
        return false;
    // Calls isValid on each child in turn, so the answer covers the whole subtree and the first
    // invalid body ends the check.
    return childrenValid();
}

bool ZagBody::childrenValid() const
{
    for (int i = 0; i < children.count(); ++i)
        if (!children[i]->isValid())
            return false;
    return true;
}

void ZagBody::deleteShadowVolume()
{
    delete shadowVolume;
    // Cleared so that a second call, or the destructor, deletes a null pointer, which does
    // nothing.
    shadowVolume = nullptr;
}
