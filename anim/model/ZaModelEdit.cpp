// Per-body element editing, body id changes and removal, the whole-model geometry passes
// and the moving of a body subtree to another model.
#include <cmath>

#include "ZaModel.h"
#include "ZtStatus.h"

namespace {

// ---------------------------------------------------------------------------------------
// The shared steps of take, remove, add and set

// Moves the elements with the body id, in order, to the end of out; the others keep their
// order; null entries are dropped.
template <class T>
void takeFrom(std::vector<T*>& elements, std::vector<T*>& out, int bodyId)
{
    // Only the model's vector changes here. The elements are not deleted, so ownership passes to
    // whoever holds out, and the body's own list still has the same pointers until it is cleared.
    std::vector<T*> kept;
    kept.reserve(elements.size());
    for (T* e : elements) {
        if (!e)
            continue;
        if (e->bodyId == bodyId)
            out.push_back(e);
        else
            kept.push_back(e);
    }
    elements.swap(kept);
}

// The caller owns the new elements. Null entries are skipped, so the result can be shorter than
// the list.
template <class T>
std::vector<T*> copiesOf(const std::vector<T*>& list)
{
    std::vector<T*> copies;
    copies.reserve(list.size());
    for (const T* e : list)
        if (e)
            copies.push_back(new T(*e));
    return copies;
}

// Just the pointers are appended. The same pointers also go into the body's list, so model and
// body share one element, and changing it through either shows in both.
template <class T>
void appendTo(std::vector<T*>& elements, const std::vector<T*>& more)
{
    elements.insert(elements.end(), more.begin(), more.end());
}

// Both callers ask for the body before they copy anything, so a missing body leaves no copies to
// free.
ZaBody* receivingBody(const ZaModel& model, int bodyIndex, const char* what)
{
    ZaBody* b = model.body(bodyIndex);
    if (!b)
        ZtError("Unable to add %s: body %d does not exist.", what, bodyIndex);
    return b;
}

// remove: the body's list emptied, the model's elements of that body deleted; nothing
// without a body.
template <class T>
void removeAll(ZaBody* b, void (ZaBody::*clearList)(), std::vector<T*>& elements, int bodyIndex)
{
    if (!b)
        return;
    (b->*clearList)();
    // The elements are found by body id and not through the body's list, so one whose id differs
    // from the index stays in the model. Clearing the body's list before the delete keeps it from
    // holding pointers to deleted elements.
    std::vector<T*> gone;
    takeFrom(elements, gone, bodyIndex);
    ZaDeleteVectorElements(gone);
}

// add: copies with the body id set to the index, appended to the model and the body.
template <class T>
void addCopies(const ZaModel& model, int bodyIndex, const char* what, const std::vector<T*>& list,
               std::vector<T*>& elements, void (ZaBody::*appendToBody)(const std::vector<T*>&))
{
    ZaBody* b = receivingBody(model, bodyIndex, what);
    if (!b)
        return;
    // Working on copies leaves the caller the owner of the list and its elements, also when they
    // already belong to this or another model.
    std::vector<T*> copies = copiesOf(list);
    for (T* e : copies)
        e->setBodyId(bodyIndex);
    appendTo(elements, copies);
    (b->*appendToBody)(copies);
    b->trimLists();
}

// set: copies keeping their body ids, appended to the model and made the body's list;
// the list's length.
template <class T>
int setCopies(const ZaModel& model, int bodyIndex, const char* what, const std::vector<T*>& list,
              std::vector<T*>& elements, void (ZaBody::*setInBody)(const std::vector<T*>&),
              const ZaBodyElementList<T>& (ZaBody::*bodyList)() const)
{
    ZaBody* b = receivingBody(model, bodyIndex, what);
    if (!b)
        return 0;
    // Since the ids are kept, the caller has to pass elements that already carry this body's id;
    // otherwise a later removeAll would empty the body's list but not find them in the model.
    // Elements the body had before are not deleted from the model either, so a caller that
    // replaces them removes them first, as replaceBodyElements does.
    std::vector<T*> copies = copiesOf(list);
    appendTo(elements, copies);
    (b->*setInBody)(copies);
    return (b->*bodyList)().count();
}

// The comparison is exact, with no tolerance, so points that differ by the smallest step count as
// different, while 0 and -0 count as equal.
bool samePosition(const ZtPoint& a, const ZtPoint& b)
{
    // A coordinate that is not a number makes them different.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The body and every body below it, each once, through an explicit stack.
template <class Visit>
void forSubtree(ZaBody* top, Visit visit)
{
    std::vector<ZaBody*> stack(1, top);
    while (!stack.empty()) {
        ZaBody* b = stack.back();
        stack.pop_back();
        visit(b);
        // Pushing the children from last to first makes them come off the stack from first to
        // last. With children A and B, and C below A, the order is top, A, C, B. A child that is
        // not a ZaBody is skipped together with what lies below it.
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (ZaBody* child = dynamic_cast<ZaBody*>(b->child(i)))
                stack.push_back(child);
    }
}

// The list is const but its elements are not, so the change also reaches the model, which shares
// them. Each id is looked up once, so entries do not chain: with 3 to 5 and 5 to 7 in the map, an
// element with 3 ends at 5. An id without an entry stays as it is.
template <class T>
void remapList(const ZaBodyElementList<T>& list, const std::map<int, int>& ids)
{
    for (int i = 0; i < list.count(); ++i) {
        T* e = list[i];
        if (!e)
            continue;
        auto it = ids.find(e->materialId);
        if (it != ids.end())
            e->materialId = it->second;
    }
}

template <class T>
void insertMaterialIds(const ZaBodyElementList<T>& list, std::set<int>& ids)
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i])
            ids.insert(list[i]->materialId);
}

// Moves the elements whose body id is in the set to the end of to.
template <class T>
void transfer(std::vector<T*>& from, std::vector<T*>& to, const std::set<int>& bodyIds)
{
    // Unlike in takeFrom, null entries stay in the source vector. The pointers themselves move, so
    // the body lists that hold them stay valid.
    std::vector<T*> kept;
    kept.reserve(from.size());
    for (T* e : from) {
        if (e && bodyIds.count(e->bodyId))
            to.push_back(e);
        else
            kept.push_back(e);
    }
    from.swap(kept);
}

// The body array cut after its last body (index 1 and up); at least one entry stays.
void trimBodyArray(ZtDArray<ZaBody*>& bodies)
{
    // For {A, null, B, null, null} n goes from 5 to 3, and the gap at index 1 stays, because the
    // index is the body id. {null, null} is cut to one entry and an empty array stays empty.
    int n = bodies.count();
    while (n > 1 && !bodies[n - 1])
        --n;
    if (n != bodies.count())
        bodies.resize(n, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// take, remove, add, set

void ZaModel::takePolygons(std::vector<ZaPolygon*>& out, int bodyId) { takeFrom(polygons, out, bodyId); }
void ZaModel::takeTexturedPolygons(std::vector<ZaTexturedPolygon*>& out, int bodyId)
{
    takeFrom(texturedPolygons, out, bodyId);
}
void ZaModel::takeFlexiblePolygons(std::vector<ZaFlexiblePolygon*>& out, int bodyId)
{
    takeFrom(flexiblePolygons, out, bodyId);
}
void ZaModel::takeTMeshes(std::vector<ZaTMesh*>& out, int bodyId) { takeFrom(tMeshes, out, bodyId); }
void ZaModel::takeTexturedTMeshes(std::vector<ZaTexturedTMesh*>& out, int bodyId)
{
    takeFrom(texturedTMeshes, out, bodyId);
}
void ZaModel::takeBones(std::vector<ZaBone*>& out, int bodyId) { takeFrom(bones, out, bodyId); }

// One number serves both as the index of the body and as the body id of its elements. The remove
// methods rely on the two being equal, which changeBodyId keeps by storing the body at the slot of
// its new id.
void ZaModel::removePolygons(int bodyIndex)
{
    removeAll(body(bodyIndex), &ZaBody::clearPolygons, polygons, bodyIndex);
}

void ZaModel::removeTexturedPolygons(int bodyIndex)
{
    removeAll(body(bodyIndex), &ZaBody::clearTexturedPolygons, texturedPolygons, bodyIndex);
}

void ZaModel::removeFlexiblePolygons(int bodyIndex)
{
    removeAll(body(bodyIndex), &ZaBody::clearFlexiblePolygons, flexiblePolygons, bodyIndex);
}

void ZaModel::removeTMeshes(int bodyIndex)
{
    removeAll(body(bodyIndex), &ZaBody::clearTMeshes, tMeshes, bodyIndex);
}

void ZaModel::removeTexturedTMeshes(int bodyIndex)
{
    removeAll(body(bodyIndex), &ZaBody::clearTexturedTMeshes, texturedTMeshes, bodyIndex);
}

void ZaModel::removeBones(int bodyIndex)
{
    removeAll(body(bodyIndex), &ZaBody::clearBones, bones, bodyIndex);
}

void ZaModel::addPolygons(int bodyIndex, const std::vector<ZaPolygon*>& list)
{
    addCopies(*this, bodyIndex, "polygons", list, polygons, &ZaBody::appendPolygons);
}

void ZaModel::addTexturedPolygons(int bodyIndex, const std::vector<ZaTexturedPolygon*>& list)
{
    addCopies(*this, bodyIndex, "textured polygons", list, texturedPolygons, &ZaBody::appendTexturedPolygons);
}

void ZaModel::addTMeshes(int bodyIndex, const std::vector<ZaTMesh*>& list)
{
    addCopies(*this, bodyIndex, "triangle meshes", list, tMeshes, &ZaBody::appendTMeshes);
}

void ZaModel::addTexturedTMeshes(int bodyIndex, const std::vector<ZaTexturedTMesh*>& list)
{
    addCopies(*this, bodyIndex, "textured triangle meshes", list, texturedTMeshes, &ZaBody::appendTexturedTMeshes);
}

int ZaModel::setPolygons(int bodyIndex, const std::vector<ZaPolygon*>& list)
{
    return setCopies(*this, bodyIndex, "polygons", list, polygons, &ZaBody::setPolygons, &ZaBody::polygons);
}

int ZaModel::setTexturedPolygons(int bodyIndex, const std::vector<ZaTexturedPolygon*>& list)
{
    return setCopies(*this, bodyIndex, "textured polygons", list, texturedPolygons, &ZaBody::setTexturedPolygons,
                     &ZaBody::texturedPolygons);
}

int ZaModel::setFlexiblePolygons(int bodyIndex, const std::vector<ZaFlexiblePolygon*>& list)
{
    return setCopies(*this, bodyIndex, "flexible polygons", list, flexiblePolygons, &ZaBody::setFlexiblePolygons,
                     &ZaBody::flexiblePolygons);
}

// ---------------------------------------------------------------------------------------
// Meshes from a geometric object

void ZaModel::addTMeshesFromGeoObj(int bodyIndex, int materialId, Zt_GeoObj& geometry)
{
    ZtArray<ZtTMeshData> strips;
    ZtTMeshDataFromGeoObj(strips, geometry, 0, nullptr);
    std::vector<ZaTMesh*> meshes;
    meshes.reserve(static_cast<size_t>(strips.count()));
    for (int s = 0; s < strips.count(); ++s) {
        const ZtTMeshData& strip = strips[s];
        // These meshes are temporary and belong to this method; they get their ids, vertex
        // positions and swap flags from the strip before being copied into the model.
        ZaTMesh* m = new ZaTMesh;
        m->bodyId = bodyIndex;
        m->materialId = materialId;
        m->vertices.resize(strip.points.count());
        for (int i = 0; i < strip.points.count(); ++i)
            m->vertices[i].setPosition(strip.points[i]);
        m->swapFlags = strip.indices;
        meshes.push_back(m);
    }
    // addTMeshes copies the meshes, so the temporary ones are deleted afterwards in any case. If
    // the body does not exist, it reports the error and adds nothing.
    addTMeshes(bodyIndex, meshes);
    ZaDeleteVectorElements(meshes);
}

ZaBody* ZaModel::createBodyWithMeshes(int id, int parentId, const char* name, const ZtCoordSystem& transform,
                                      int materialId, const Zt_GeoObj* geometry)
{
    ZaBody* b = createBody(id, parentId, name, transform);
    // An error as the last status ends the call even when createBody returned a body, so a null
    // result does not prove that no body was made.
    if (!b || ZtLastStatusIsError())
        return nullptr;
    // The geometry interface hands out its mesh data through a non-const call.
    if (geometry)
        addTMeshesFromGeoObj(id, materialId, *const_cast<Zt_GeoObj*>(geometry));
    // An error while adding the meshes does not change the result. A caller that needs the meshes
    // has to look at the status too.
    return b;
}

// ---------------------------------------------------------------------------------------
// Body ids and body removal

void ZaModel::changeBodyId(int bodyIndex, int newId)
{
    ZaBody* b = body(bodyIndex);
    if (!b) {
        ZtError("Unable to change the id of body %d: there is no such body.", bodyIndex);
        return;
    }
    changeBodyId(b, newId);
}

void ZaModel::changeBodyId(ZaBody* b, int newId)
{
    // The body must not be null; the overload taking an index checks that before it calls this
    // one.
    const int oldId = b->id();
    if (newId < 0 || newId > ZaMaxBodyId) {
        ZtError("Unable to change the id of body \"%s\" from %d to %d: body ids run from 0 to %d.",
                b->name().chars(), oldId, newId, ZaMaxBodyId);
        return;
    }
    // Passing the present id is allowed and runs through the steps below without changing anything
    // in effect.
    if (newId != oldId && body(newId)) {
        ZtError("Unable to change the id of body \"%s\" from %d to %d: body \"%s\" has that id.",
                b->name().chars(), oldId, newId, body(newId)->name().chars());
        return;
    }
    // Both checks come before this first change, so a refused id leaves the model as it was.
    b->setId(newId);
    // There is no filter on the element's own body here, because elements of other bodies can
    // refer to this one through their flex effects.
    for (ZaPolygon* p : polygons)
        if (p)
            p->changeBodyId(oldId, newId);
    for (ZaTexturedPolygon* p : texturedPolygons)
        if (p)
            p->changeBodyId(oldId, newId);
    for (ZaTMesh* m : tMeshes)
        if (m)
            m->changeBodyId(oldId, newId);
    for (ZaTexturedTMesh* m : texturedTMeshes)
        if (m)
            m->changeBodyId(oldId, newId);
    // Lines carry flex2 effects too.
    for (ZaLine* l : lines)
        if (l)
            l->changeBodyId(oldId, newId);
    for (ZaBone* e : bones)
        if (e && e->bodyId == oldId)
            e->bodyId = newId;
    for (ZaFlexiblePolygon* p : flexiblePolygons)
        if (p && p->bodyId == oldId)
            p->bodyId = newId;
    for (ZaMuscle* m : muscles)
        if (m && m->hasBody(oldId))
            m->replaceBodyId(oldId, newId);

    // The old slot is cleared before the new one is filled, so with equal ids the body still ends
    // up in its slot. The comparison with b protects a different body that may be stored there.
    if (oldId >= 0 && oldId < bodies.count() && bodies[oldId] == b)
        bodies[oldId] = nullptr;
    // With 4 entries and a new id of 6 the array grows to 7, and slots 4 and 5 are null. Code
    // walking the array therefore has to test each entry.
    if (newId >= bodies.count())
        bodies.resize(newId + 1, nullptr);
    bodies[newId] = b;
    // If the body with the highest id got a lower one, the end of the array is now empty and is
    // cut off.
    trimBodyArray(bodies);
}

void ZaModel::removeBody(ZaBody* b)
{
    const int id = b->id();
    // This has to run while the body is still in the array, since removeBones looks it up by its
    // id.
    removeBones(id);
    ZaBody* parent = b->parent();
    if (parent)
        parent->removeChild(b);
    // The children move up to the removed body's parent, each keeping its own subtree. They are
    // relinked before the delete, so that no child keeps a parent pointer to a deleted body.
    // Without a parent they become parentless too.
    for (int i = 0; i < b->childCount(); ++i) {
        ZaBody* child = static_cast<ZaBody*>(b->child(i));
        if (!child)
            continue;
        child->m_parentId = b->parentId();
        child->m_parent = parent;
        if (parent)
            parent->addChild(child);
    }
    // The slot is emptied before the delete, so the array is not left with a pointer to a deleted
    // body. The caller's pointer is invalid once this method returns.
    if (id >= 0 && id < bodies.count() && bodies[id] == b)
        bodies[id] = nullptr;
    delete b;
    trimBodyArray(bodies);
}

// ---------------------------------------------------------------------------------------
// Triangulation

namespace {

ZtArray<ZaVertex> threeVertices(const ZaVertex& a, const ZaVertex& b, const ZaVertex& c)
{
    ZtDArray<ZaVertex> v;
    v.append(a);
    v.append(b);
    v.append(c);
    return v;
}

// The length of the cross product is twice the triangle's area. (0,0,0), (1,0,0), (0,1,0) gives
// the normal (0,0,1) and true; (0,0,0), (1,1,0), (2,2,0) lies on one line, gives zero and false.
bool spansArea(const ZtPoint& v0, const ZtPoint& v1, const ZtPoint& v2)
{
    ZtPoint n;
    ZtCrossProduct(n, ZtPoint(v1.x - v0.x, v1.y - v0.y, v1.z - v0.z), ZtPoint(v2.x - v0.x, v2.y - v0.y, v2.z - v0.z));
    // The squares are formed in double so that small components are less likely to vanish when
    // multiplied.
    const double length = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                    static_cast<double>(n.z) * n.z);
    return length > 0.0;   // false for 0 and for a NaN
}

// The fan triangles (V0, Vk, Vk+1) of a polygon of four or more vertices, each made only
// when it spans an area.
void addPolygonFan(const ZaPolygon& p, std::vector<ZaPolygon*>& fans)
{
    const int n = p.vertices.count();
    // A polygon of n vertices gives at most n - 2 triangles. For five vertices k runs from 1 to 3
    // and gives (0,1,2), (0,2,3) and (0,3,4), all in the polygon's own winding.
    for (int k = 1; k <= n - 2; ++k) {
        // A polygon whose vertices all lie on one line gives no triangle, so it is gone after
        // triangulation.
        if (!spansArea(p.vertices[0], p.vertices[k], p.vertices[k + 1]))
            continue;
        ZaPolygon* t = new ZaPolygon;
        t->bodyId = p.bodyId;
        t->materialId = p.materialId;
        t->recordFlag = 0;
        t->setVertices(threeVertices(p.vertices[0], p.vertices[k], p.vertices[k + 1]));
        fans.push_back(t);
    }
}

// The same for a textured polygon, with the corners' texture coordinates; a triangle is
// made only when its three positions are pairwise different.
void addTexturedPolygonFan(const ZaTexturedPolygon& p, std::vector<ZaTexturedPolygon*>& fans)
{
    const int n = p.vertices.count();
    for (int k = 1; k <= n - 2; ++k) {
        const ZaVertex& v0 = p.vertices[0];
        const ZaVertex& v1 = p.vertices[k];
        const ZaVertex& v2 = p.vertices[k + 1];
        // This test is weaker than spansArea: the corners (0,0,0), (1,0,0), (2,0,0) are pairwise
        // different and pass, although they enclose no area.
        if (samePosition(v0, v1) || samePosition(v1, v2) || samePosition(v0, v2))
            continue;
        ZaTexturedPolygon* t = new ZaTexturedPolygon;
        t->bodyId = p.bodyId;
        t->materialId = p.materialId;
        t->recordFlag = 0;
        t->setVertices(threeVertices(v0, v1, v2));
        ZtDArray<ZaTextureCoords> coords;
        const int corners[3] = {0, k, k + 1};
        // A corner without coordinates gets default ones, so the triangle has three sets matching
        // its three vertices even when the polygon's list is short.
        for (int c : corners)
            coords.append(c < p.textureCoords.count() ? p.textureCoords[c] : ZaTextureCoords());
        t->setTextureCoords(coords);
        fans.push_back(t);
    }
}

// The same for a flexible polygon; every triangle is made.
void addFlexiblePolygonFan(const ZaFlexiblePolygon& p, std::vector<ZaFlexiblePolygon*>& fans)
{
    const int n = p.vertices.count();
    for (int k = 1; k <= n - 2; ++k) {
        ZaFlexiblePolygon* t = new ZaFlexiblePolygon;
        t->bodyId = p.bodyId;
        t->materialId = p.materialId;
        t->otherBodyId = p.otherBodyId;
        t->vertices.append(p.vertices[0]);
        t->vertices.append(p.vertices[k]);
        t->vertices.append(p.vertices[k + 1]);
        fans.push_back(t);
    }
}

// New elements for a body's list, in order: a copy of each element of at most three
// vertices, the fan of each larger one. Room for reserved entries is made first; the
// list is cut to its length at the end.
template <class T>
std::vector<T*> fansOf(const ZaBodyElementList<T>& list, size_t reserved,
                       void (*addFan)(const T&, std::vector<T*>&))
{
    // The originals stay untouched in the body; the caller owns the new elements. This lets
    // replaceBodyElements delete the originals without affecting the results.
    std::vector<T*> fans;
    fans.reserve(reserved);
    for (int i = 0; i < list.count(); ++i) {
        const T* p = list[i];
        if (!p)
            continue;
        // Elements with fewer than three vertices are copied as well, so triangulation does not
        // remove them.
        if (p->vertices.count() <= 3)
            fans.push_back(new T(*p));
        else
            addFan(*p, fans);
    }
    fans.shrink_to_fit();
    return fans;
}

// The body's elements of one kind replaced by copies of the new ones, which are deleted;
// false when the removal or the setting left an error as the newest message. An error
// pending before the removal stops it first, so that the body keeps its elements.
template <class T>
bool replaceBodyElements(ZaModel& model, int id, std::vector<T*>& elements, void (ZaModel::*remove)(int),
                         int (ZaModel::*set)(int, const std::vector<T*>&))
{
    // The method takes over the elements and deletes them on each path; the model keeps the copies
    // made by the setter. Removal has to precede setting, because it picks elements by body id and
    // would otherwise delete the new ones too.
    if (ZtLastStatusIsError()) {
        ZaDeleteVectorElements(elements);
        return false;
    }
    (model.*remove)(id);
    if (ZtLastStatusIsError()) {
        ZaDeleteVectorElements(elements);
        return false;
    }
    (model.*set)(id, elements);
    ZaDeleteVectorElements(elements);
    return !ZtLastStatusIsError();
}

}  // namespace

void ZaModel::triangulateBody(ZaBody* b)
{
    const int id = b->id();
    // The new elements are built from the body's list before the removal deletes what is in it.
    // The three kinds are handled one after another, and an error stops the rest while the kinds
    // already done stay triangulated.
    std::vector<ZaPolygon*> polygons = fansOf(b->polygons(), 1000, addPolygonFan);
    if (!replaceBodyElements(*this, id, polygons, &ZaModel::removePolygons, &ZaModel::setPolygons))
        return;
    std::vector<ZaTexturedPolygon*> textured = fansOf(b->texturedPolygons(), 500, addTexturedPolygonFan);
    if (!replaceBodyElements(*this, id, textured, &ZaModel::removeTexturedPolygons, &ZaModel::setTexturedPolygons))
        return;
    std::vector<ZaFlexiblePolygon*> flexible = fansOf(b->flexiblePolygons(), 500, addFlexiblePolygonFan);
    replaceBodyElements(*this, id, flexible, &ZaModel::removeFlexiblePolygons, &ZaModel::setFlexiblePolygons);
}

void ZaModel::triangulate()
{
    // The loop does not stop on an error, but while it remains the last status the check in
    // replaceBodyElements leaves the following bodies unchanged.
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            triangulateBody(bodies[i]);
}

// ---------------------------------------------------------------------------------------
// Repeated vertices

namespace {

// The positions of the vertices to keep: the first, every one that differs from the last
// kept, then without a last one repeating the first.
std::vector<int> keptVertexPositions(const ZtArray<ZaVertex>& v)
{
    // The results are indexes into the vertex list. For positions A A B B A the loop keeps 0, 2
    // and 4, and the closing step drops 4 because it repeats the first, leaving 0 and 2. Only
    // neighbours are compared, so A B A C keeps all four.
    std::vector<int> kept;
    if (v.count() == 0)
        return kept;
    kept.push_back(0);
    for (int j = 1; j < v.count(); ++j)
        if (!samePosition(v[j], v[kept.back()]))
            kept.push_back(j);
    // When a single vertex is left it is compared with itself and dropped, so A A A gives an empty
    // result. Such a polygon has too few vertices either way. One removal is enough, because
    // neighbours in the kept list differ.
    if (samePosition(v[kept.back()], v[0]))
        kept.pop_back();
    return kept;
}

// Deletes and drops the elements with fewer than three vertices; true when any went.
template <class T>
bool deleteSmall(std::vector<T*>& elements)
{
    // Null entries stay in the vector. The elements are really deleted here, so the body lists
    // must have let go of them before.
    std::vector<T*> kept;
    kept.reserve(elements.size());
    bool deleted = false;
    for (T* e : elements) {
        if (e && e->vertices.count() < 3) {
            delete e;
            deleted = true;
        } else {
            kept.push_back(e);
        }
    }
    elements.swap(kept);
    return deleted;
}

}  // namespace

bool ZaModel::removeDuplicatePolygonVertices()
{
    for (ZaPolygon* p : polygons) {
        if (!p)
            continue;
        const std::vector<int> kept = keptVertexPositions(p->vertices);
        ZtDArray<ZaVertex> v;
        for (int j : kept)
            v.append(p->vertices[j]);
        // The indexes refer to the old vertices, so the new list is complete before it replaces
        // them.
        p->setVertices(v);
    }
    // Bodies and model share the polygons, so the bodies drop the small ones from their lists
    // while these still exist; deleteSmall then deletes them.
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->removeSmallPolygons();
    // The result tells whether polygons were deleted; a polygon that merely lost repeated vertices
    // does not make it true.
    return deleteSmall(polygons);
}

bool ZaModel::removeDuplicateTexturedPolygonVertices()
{
    for (ZaTexturedPolygon* p : texturedPolygons) {
        if (!p)
            continue;
        const std::vector<int> kept = keptVertexPositions(p->vertices);
        // Equal counts mean that no vertex was dropped, so the polygon and its coordinates are
        // left alone.
        if (static_cast<int>(kept.size()) == p->vertices.count())
            continue;
        ZtDArray<ZaVertex> v;
        ZtDArray<ZaTextureCoords> coords;
        for (int j : kept) {
            v.append(p->vertices[j]);
            // The coordinate list may be shorter than the vertex list. With positions A A B C and
            // two coordinates, vertices 0, 2 and 3 are kept but just coordinate 0 is, since 2 and
            // 3 have none.
            if (j < p->textureCoords.count())
                coords.append(p->textureCoords[j]);
        }
        // Coordinates beyond the vertex count stay in order after the kept ones.
        for (int j = p->vertices.count(); j < p->textureCoords.count(); ++j)
            coords.append(p->textureCoords[j]);
        // The old vertex count is the starting point of the loop above, so the vertices are
        // replaced after it.
        p->setVertices(v);
        p->setTextureCoords(coords);
    }
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->removeSmallTexturedPolygons();
    return deleteSmall(texturedPolygons);
}

bool ZaModel::removeDuplicateVertices()
{
    // Both results are stored first, because calling the second method directly behind || would
    // skip it whenever the first returned true.
    const bool polygonsDeleted = removeDuplicatePolygonVertices();
    const bool texturedDeleted = removeDuplicateTexturedPolygonVertices();
    return polygonsDeleted || texturedDeleted;
}

void ZaModel::collectVertices(ZtDArray<ZaVertex*>& out) const
{
    // The writes below are not checked against the size, so vertexCount must count the same five
    // kinds that are walked here. The collected pointers can be used for changing vertices, though
    // the method is const, and they become invalid when an element's vertex array is reallocated.
    out.setSize(vertexCount());
    int k = 0;
    auto collect = [&out, &k](ZtDArray<ZaVertex>& vertices) {
        for (int i = 0; i < vertices.count(); ++i)
            out[k++] = &vertices[i];
    };
    for (ZaPolygon* p : polygons)
        if (p)
            collect(p->vertices);
    for (ZaTexturedPolygon* p : texturedPolygons)
        if (p)
            collect(p->vertices);
    for (ZaTMesh* m : tMeshes)
        if (m)
            collect(m->vertices);
    for (ZaTexturedTMesh* m : texturedTMeshes)
        if (m)
            collect(m->vertices);
    for (ZaLine* l : lines)
        if (l)
            collect(l->vertices);
}

// ---------------------------------------------------------------------------------------
// Moving a body subtree

void ZaModel::moveElementsTo(ZaModel& dest, const std::set<int>& bodyIds)
{
    // Only the model's vectors are handled here; the body lists travel with their bodies, so
    // moveBodyTo has to move both.
    transfer(polygons, dest.polygons, bodyIds);
    transfer(texturedPolygons, dest.texturedPolygons, bodyIds);
    transfer(flexiblePolygons, dest.flexiblePolygons, bodyIds);
    transfer(tMeshes, dest.tMeshes, bodyIds);
    transfer(texturedTMeshes, dest.texturedTMeshes, bodyIds);
    transfer(lines, dest.lines, bodyIds);
    transfer(bones, dest.bones, bodyIds);
}

void ZaModel::remapMaterialIds(ZaBody* top, const std::map<int, int>& ids)
{
    forSubtree(top, [&ids](ZaBody* b) {
        remapList(b->polygons(), ids);
        remapList(b->bones(), ids);
        remapList(b->texturedPolygons(), ids);
        remapList(b->tMeshes(), ids);
        remapList(b->texturedTMeshes(), ids);
        remapList(b->flexiblePolygons(), ids);
        remapList(b->lines(), ids);
    });
}

void ZaModel::moveBodyTo(ZaModel& dest, int bodyIndex, bool keepPlacement)
{
    ZaBody* b = body(bodyIndex);
    // The parent is needed further down for unlinking, so a body at the top of the tree cannot be
    // moved.
    if (!b || !b->parent()) {
        ZtError("Unable to move body %d: it is not a body with a parent.", bodyIndex);
        return;
    }

    std::set<int> ids;
    int maxId = -1;
    std::set<int> materialIds;
    b->collectIds(ids, maxId, materialIds);
    // A material id missing from this set would not be remapped and would keep its old number in
    // the destination. The set absorbs ids that collectIds has already found.
    forSubtree(b, [&materialIds](ZaBody* sub) {
        insertMaterialIds(sub->flexiblePolygons(), materialIds);
        insertMaterialIds(sub->lines(), materialIds);
    });
    // Every id must be free in the destination before anything moves.
    for (int id : ids) {
        // One conflict below the body is enough to refuse: with ids 4, 5 and 9 to move and a body
        // 9 in the destination, both models stay as they are.
        if (dest.body(id)) {
            ZtError("Unable to move body \"%s\": the destination model already holds a body with id %d.",
                    b->name().chars(), id);
            return;
        }
    }

    // The transform is accumulated while the body still hangs under its old parents, so this must
    // precede the unlinking. Without keepPlacement the body keeps its own transform, which then
    // applies relative to the destination's root.
    if (keepPlacement) {
        ZtCoordSystem m;
        m.setIdentity();
        ZaAccumulateBodyTransform(m, b);
        b->m_transform.set(m);
    }

    ZaBody* root = dest.body(0);
    if (!root)
        root = dest.addReferenceBody();
    // With a highest id of 9 and 4 entries the array grows to 10, so each moved body has a slot at
    // its id.
    if (maxId >= dest.bodies.count())
        dest.bodies.resize(maxId + 1, nullptr);
    ZaMoveBodySubtree(bodies, dest.bodies, b);

    // The old parent has to be told before m_parent is overwritten below. The new parent id is 0
    // because the root is the destination's body 0.
    b->parent()->removeChild(b);
    b->m_parentId = 0;
    b->m_parent = root;
    if (root)
        root->addChild(b);

    moveElementsTo(dest, ids);

    std::map<int, int> newIds;
    // Each material ends up as one already in the destination or as a copy added there, and newIds
    // records the id it has there. An id with no material in the source gets no entry, so elements
    // using it keep it.
    for (int id : materialIds) {
        ZaMaterial* source = findMaterial(id);
        if (!source)
            continue;
        const ZaMaterial* named = dest.findMaterial(source->name.chars());
        // An equal name is enough for reuse; other properties are not compared. A match with id 0
        // is not reused, and the source material is then copied under another name.
        if (named && named->id != 0) {
            newIds[id] = named->id;
            continue;
        }
        const ZtStr ownName = source->name;
        if (named) {
            ZtStr other;
            // If the destination has "steel" with id 0 and also "steel_2", the copy is named
            // "steel_3".
            for (int k = 2;; ++k) {
                other.format("%s_%d", ownName.chars(), k);
                if (!dest.findMaterial(other.chars()))
                    break;
            }
            // The source is renamed just for the time of the copying and gets its own name back
            // right after it.
            source->name = other;
        }
        // Both values are read before the copy is added, since afterwards the search would find
        // the copy itself. If id 3 is taken and 8 is free, the copy gets 8 and newIds maps 3 to 8.
        const bool idTaken = dest.findMaterial(source->id) != nullptr;
        const int freeId = dest.nextFreeMaterialId();
        ZaMaterial* copy = dest.addMaterial(*source);
        source->name = ownName;
        if (idTaken)
            copy->id = freeId;
        newIds[id] = copy->id;
    }
    // The remapping waits for the complete map and runs once, because a second pass could change
    // ids that are already new.
    remapMaterialIds(b, newIds);

    // The set holds just the moved bodies. An effect flexing to a body that stayed behind has lost
    // its target in the destination.
    if (b->removeFlex2EffectsToMissingBodies(ids))
        ZtWarning("Removed invalid vertex effects that were flexing to bodies that do not exist.");
}
