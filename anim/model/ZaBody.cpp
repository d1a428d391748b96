/*
 * Keeps a tree of bodies, each with an id, a parent id, a transform and lists of drawable elements
 * and bones, and moves the body part to and from its text record. Ids are stored as numbers in
 * children and elements as well as in the body, so an id change is pushed down to them through
 * setId. File-local templates do the same work on each kind of element list and pass over null
 * entries, while whole-tree operations go through forSubtree. Bodies and elements are linked by
 * plain pointers and are not deleted here; only flex2 effects are.
 */
#include "ZaBody.h"

#include <istream>
#include <ostream>
#include <string>

#include "ZaBone.h"
#include "ZaFlexiblePolygon.h"
#include "ZaPolygon.h"
#include "ZtStatus.h"

ZaGenericBody::~ZaGenericBody() {}

// Starts with id -1, below the range a file may give, and a null parent, which printOn and write
// show as unassigned.
ZaBodyObj::ZaBodyObj()
    : m_id(-1), m_parentId(-1), m_scale(1.0f), m_parent(nullptr)
{
}

ZaBodyObj::ZaBodyObj(const ZaBodyObj& other)
    : ZaGenericBody(), m_id(other.m_id), m_parentId(other.m_parentId), m_name(other.m_name),
      m_transform(other.m_transform), m_scale(other.m_scale), m_parent(nullptr)
{
}

void ZaBodyObj::setId(int id)
{
    m_id = id;
    // Children hold their parent's id as a number beside the pointer; leaving it behind would make
    // the two disagree.
    for (int i = 0; i < m_children.count(); ++i)
        if (m_children[i])
            m_children[i]->m_parentId = id;
}

// The id goes through setId so that children already attached follow it. Scale, parent pointer and
// child list stay as they were.
void ZaBodyObj::assignFrom(const ZaGenericBody& other)
{
    m_parentId = other.parentId();
    setId(other.id());
    m_name = other.name();
    other.localTransform(m_transform);
}

// Shifts the later children down one place, so their order holds: taking B from A, B, C leaves A,
// C. A body not in the list changes nothing, and the removed body keeps its own m_parent.
void ZaBodyObj::removeChild(const ZaBodyObj* body)
{
    const int n = m_children.count();
    for (int i = 0; i < n; ++i) {
        if (m_children[i] == body) {
            for (int k = i; k + 1 < n; ++k)
                m_children[k] = m_children[k + 1];
            m_children.resize(n - 1);
            return;
        }
    }
}

// Strict ancestry: the root descends from nothing and no body from itself. Any other body counts
// as below body 0 without a walk, so this holds even while its parent pointer is unassigned;
// otherwise the parent pointers are followed until other, the root or a null parent is met.
bool ZaBodyObj::isDescendantOf(const ZaGenericBody* other) const
{
    if (m_id == 0 || other == this)
        return false;
    if (other->id() == 0)
        return true;
    // Bounded, so that a parent cycle cannot hold the walk.
    const ZaGenericBody* body = this;
    for (int steps = 0; body && body->id() != 0 && steps <= ZaMaxBodyId; ++steps) {
        if (body == other)
            return true;
        body = body->parent();
    }
    return false;
}

void ZaBodyObj::printOn(std::ostream& out) const
{
    out << "---\n";
    out << "Name:\t" << (m_name.isNull() ? "NULL" : m_name.chars()) << "\n";
    out << "Id:\t" << m_id << "\n";
    out << "Parent Id:\t" << m_parentId << "\n";
    out << "Parent Name:\t";
    if (!m_parent)
        out << "[parent unassigned]";
    else if (m_parent->name().isNull())
        out << "NULL";
    else
        out << m_parent->name().chars();
    out << "\n";
    out << "Num Children:\t" << m_children.count() << "\n";
    for (int i = 0; i < m_children.count(); ++i) {
        if (i > 0)
            out << ",";
        const ZaBodyObj* c = m_children[i];
        out << (c && !c->name().isNull() ? c->name().chars() : "NULL");
    }
    out << "\n";
    m_transform.printOn(out);
    out << "\n";
}

// Emits the parts in the order read takes them, testing the stream after each so that the message
// names the part that failed and nothing further is written.
void ZaBodyObj::write(std::ostream& out) const
{
    out << "   X\n";
    out << " ";
    m_name.printOn(out);
    out << "\n " << m_id << "\n";
    if (out.fail()) {
        ZtError("Unable to write name and id.");
        return;
    }
    if (m_parent) {
        out << " ";
        m_parent->name().printOn(out);
        out << "\n";
        if (out.fail()) {
            ZtError("Unable to write parent name.");
            return;
        }
        out << " " << m_parent->id() << "\n";
        if (out.fail()) {
            ZtError("Unable to write parent id.");
            return;
        }
    } else {
        // The placeholder fills the parent-name line, which read skips without looking at it, so
        // the parent id still stands where read expects it.
        out << " <NOT_YET_ASSIGNED>\n " << m_parentId << "\n";
        if (out.fail()) {
            ZtError("Unable to write parent id.");
            return;
        }
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    const std::streamsize old = out.precision(6);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            out << "  " << static_cast<double>(m_transform.m[r][c]);
        out << "\n";
        if (out.fail()) {
            ZtError("Unable to write transformation row %d.", r + 1);
            // Leaves by break, not return, so that the stream's old precision is still restored
            // below.
            break;
        }
    }
    out.precision(old);
}

// Stores each field as it is read and stops at the first failure with one message, so a failed
// read keeps the fields taken before it.
void ZaBodyObj::read(std::istream& in)
{
    m_name.readLine(in);
    if (m_name.isNull()) {
        ZtError("Unable to read name.");
        return;
    }
    m_name.stripLeadingSpace();
    m_name.stripTrailingSpace();
    if (!(in >> m_id)) {
        ZtError("Unable to read id.");
        return;
    }
    // The rest of the id line and the parent-name line, each to its end however long.
    std::string skipped;
    // Extracting the id stops short of its line end, so the first getline only finishes that line
    // and the second drops the parent name. With just one of them, the name would be met where the
    // parent id is expected.
    std::getline(in, skipped);
    std::getline(in, skipped);
    if (!(in >> m_parentId)) {
        ZtError("Unable to read parent id.");
        return;
    }
    // The record carries three columns a row; the identity supplies the fourth.
    m_transform.setIdentity();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            double v;
            if (!(in >> v)) {
                ZtError("Unable to read matrix.");
                return;
            }
            m_transform.m[r][c] = static_cast<float>(v);
        }
    }
}

// ---------------------------------------------------------------------------------------

ZaBody::ZaBody()
    : polygons_(100), flexiblePolygons_(50), texturedPolygons_(50), tMeshes_(100), texturedTMeshes_(100),
      lines_(100), bones_(1)
{
}

// The numbers are growth steps, not sizes: the lists start empty, the first polygon added makes
// 100 slots and the first bone makes one.
ZaBody::ZaBody(const ZaBodyObj& other)
    : ZaBodyObj(other), polygons_(100), flexiblePolygons_(50), texturedPolygons_(50), tMeshes_(100),
      texturedTMeshes_(100), lines_(100), bones_(1)
{
}

// The cast picks the ZaBodyObj constructor; without it this constructor would delegate to itself.
// The elements stay with the source body alone.
ZaBody::ZaBody(const ZaBody& other) : ZaBody(static_cast<const ZaBodyObj&>(other))
{
}

ZaBody::~ZaBody() {}

// The base call updates the children; the loops then update the elements, which carry the body id
// themselves.
void ZaBody::setId(int id)
{
    ZaBodyObj::setId(id);
    for (int i = 0; i < bones_.count(); ++i)
        if (bones_[i])
            bones_[i]->bodyId = id;
    for (int i = 0; i < flexiblePolygons_.count(); ++i)
        if (flexiblePolygons_[i])
            flexiblePolygons_[i]->bodyId = id;
    for (int i = 0; i < polygons_.count(); ++i)
        if (polygons_[i])
            polygons_[i]->setBodyId(id);
    for (int i = 0; i < texturedPolygons_.count(); ++i)
        if (texturedPolygons_[i])
            texturedPolygons_[i]->setBodyId(id);
    for (int i = 0; i < tMeshes_.count(); ++i)
        if (tMeshes_[i])
            tMeshes_[i]->setBodyId(id);
    for (int i = 0; i < texturedTMeshes_.count(); ++i)
        if (texturedTMeshes_[i])
            texturedTMeshes_[i]->setBodyId(id);
    for (int i = 0; i < lines_.count(); ++i)
        if (lines_[i])
            lines_[i]->setBodyId(id);
}

namespace {

// Rebuilds the list from what stays, so the order holds and no spare slots remain. A triangle
// stays, an element with two vertices goes, and null entries are kept.
template <class T>
void removeSmall(ZaBodyElementList<T>& list)
{
    std::vector<T*> kept;
    for (int i = 0; i < list.count(); ++i) {
        T* e = list[i];
        if (!e || e->vertices.count() >= 3)
            kept.push_back(e);
    }
    list.set(kept);
}

template <class T>
void collectFlex2(const ZaBodyElementList<T>& list, ZtList<int>& bodies)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i])
            for (int k = 0; k < list[i]->vertices.count(); ++k)
                list[i]->vertices[k].collectFlex2Bodies(bodies);
}

template <class T>
void renameFlex2(const ZaBodyElementList<T>& list, int from, int to)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i])
            list[i]->renameFlex2Body(from, to);
}

// Hands out addresses of the elements' own vertices, not copies, so a change made through them
// changes the body.
template <class T>
void collectVertexAddresses(const ZaBodyElementList<T>& list, std::vector<ZaVertex*>& out)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i])
            for (int k = 0; k < list[i]->vertices.count(); ++k)
                out.push_back(&list[i]->vertices[k]);
}

template <class T>
void collectMaterials(const ZaBodyElementList<T>& list, std::set<int>& ids)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i])
            ids.insert(list[i]->materialId);
}

template <class T>
bool removeFlex2Missing(const ZaBodyElementList<T>& list, const std::set<int>& bodyIds)
{
    bool removed = false;
    for (int i = 0; i < list.count(); ++i) {
        if (!list[i])
            continue;
        for (int k = 0; k < list[i]->vertices.count(); ++k) {
            ZaVertex& v = list[i]->vertices[k];
            const ZtDArray<Za_VertexEffect*> effects(v.effects);   // a copy of the pointers
            // Walks the copy because removeEffect alters v.effects during the loop; indexing the
            // live list could pass over an effect.
            for (int e = 0; e < effects.count(); ++e) {
                Za_VertexEffect* effect = effects[e];
                if (effect && effect->type == Za_VertexEffect::Flex2 &&
                    bodyIds.count(static_cast<ZaVertexFlex2Effect*>(effect)->bodyId) == 0) {
                    // Detached first, while the pointer is still valid, then deleted.
                    v.removeEffect(effect);
                    delete effect;
                    removed = true;
                }
            }
        }
    }
    return removed;
}

}  // namespace

void ZaBody::removeSmallPolygons()
{
    removeSmall(polygons_);
}

void ZaBody::removeSmallTexturedPolygons()
{
    removeSmall(texturedPolygons_);
}

// Drops the slots beyond the used count: three polygons added to an empty list occupy 100 slots,
// and 3 after trimming. The next add grows the list by a full step again.
void ZaBody::trimLists()
{
    polygons_.trim();
    flexiblePolygons_.trim();
    texturedPolygons_.trim();
    tMeshes_.trim();
    texturedTMeshes_.trim();
    lines_.trim();
    bones_.trim();
}

// Goes by the counts alone, so a null entry counts as geometry too.
bool ZaBody::hasGeometry() const
{
    return polygons_.count() > 0 || flexiblePolygons_.count() > 0 || texturedPolygons_.count() > 0 ||
           tMeshes_.count() > 0 || texturedTMeshes_.count() > 0 || lines_.count() > 0;
}

void ZaBody::collectFlex2Bodies(ZtList<int>& bodies) const
{
    collectFlex2(polygons_, bodies);
    collectFlex2(texturedPolygons_, bodies);
    collectFlex2(tMeshes_, bodies);
    collectFlex2(texturedTMeshes_, bodies);
}

void ZaBody::renameFlex2Body(int from, int to)
{
    renameFlex2(polygons_, from, to);
    renameFlex2(texturedPolygons_, from, to);
    renameFlex2(tMeshes_, from, to);
    renameFlex2(texturedTMeshes_, from, to);
}

// Appends to the caller's vector without clearing it; flexible polygons and lines are not visited.
void ZaBody::collectVertices(std::vector<ZaVertex*>& vertices) const
{
    collectVertexAddresses(polygons_, vertices);
    collectVertexAddresses(texturedPolygons_, vertices);
    collectVertexAddresses(tMeshes_, vertices);
    collectVertexAddresses(texturedTMeshes_, vertices);
}

namespace {
// This body and every body below it, each once, through an explicit stack (the depth of a
// tree read from a file is not bounded by the call stack).
template <class Body, class Visit>
void forSubtree(Body* top, Visit visit)
{
    std::vector<Body*> stack(1, top);
    while (!stack.empty()) {
        Body* b = stack.back();
        stack.pop_back();
        visit(b);
        // Pushed last to first, so the first child is popped next and its whole subtree is visited
        // before its sibling. A child that is not a Body is skipped together with everything below
        // it.
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (Body* child = dynamic_cast<Body*>(b->child(i)))
                stack.push_back(child);
    }
}
}  // namespace

// Adds to what the sets already hold, and maxBodyId only rises, so the caller must give it a start
// value: from -1, the ids 0, 4, 2 leave 4.
void ZaBody::collectIds(std::set<int>& bodyIds, int& maxBodyId, std::set<int>& materialIds) const
{
    forSubtree(this, [&](const ZaBody* b) {
        bodyIds.insert(b->m_id);
        if (b->m_id > maxBodyId)
            maxBodyId = b->m_id;
        collectMaterials(b->polygons_, materialIds);
        collectMaterials(b->bones_, materialIds);
        collectMaterials(b->texturedPolygons_, materialIds);
        collectMaterials(b->tMeshes_, materialIds);
        collectMaterials(b->texturedTMeshes_, materialIds);
    });
}

bool ZaBody::removeFlex2EffectsToMissingBodies(const std::set<int>& bodyIds)
{
    bool removed = false;
    forSubtree(this, [&](ZaBody* b) {
        // The call stands left of the || so that it runs even when removed is already true; the
        // other way round, the remaining lists would be skipped after the first removal.
        removed = removeFlex2Missing(b->polygons_, bodyIds) || removed;
        removed = removeFlex2Missing(b->texturedPolygons_, bodyIds) || removed;
        removed = removeFlex2Missing(b->tMeshes_, bodyIds) || removed;
        removed = removeFlex2Missing(b->texturedTMeshes_, bodyIds) || removed;
    });
    return removed;
}
