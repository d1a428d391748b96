/*
 * Keeps a character model in memory: a body tree, geometry elements, materials, lights and slider
 * groups. Bodies stand in an array at the index of their id, body 0 being the root, and parent and
 * child links are laid over it as bodies are added or in finishLoading. Elements sit in one vector
 * per type, and bodies list the same pointers, so both places must give an element up before it is
 * deleted. Elements name their material by id, so renumbering materials must also rewrite the
 * elements. The functions at the end work on body trees outside a model.
 */
#include "ZaModel.h"

#include <istream>
#include <map>
#include <ostream>

#include "ZtStatus.h"

const char* const ZaModelFileTitle = "Zel Graphic Model File";

// The new model has no bodies at all. The root that the tree walks start from must be added
// separately, for instance with addReferenceBody.
ZaModel::ZaModel()
    : version(0.0f), combineVertexNormals(true), lengthUnit("INCHES", 1.0f),
      angleUnit("RADIANS", 1.0f)
{
}

ZaModel::~ZaModel()
{
    clear();
}

// Empties the containers only; version, units and combineVertexNormals keep their values.
void ZaModel::clear()
{
    for (int i = 0; i < bodies.count(); ++i)
        delete bodies[i];
    bodies.resize(0);
    ZaDeleteVectorElements(bones);
    ZaDeleteListElements(lightingModels);
    ZaDeleteListElements(lights);
    ZaDeleteListElements(materials);
    ZaDeleteVectorElements(tMeshes);
    ZaDeleteVectorElements(texturedTMeshes);
    ZaDeleteVectorElements(polygons);
    ZaDeleteVectorElements(texturedPolygons);
    ZaDeleteVectorElements(flexiblePolygons);
    ZaDeleteVectorElements(lines);
    ZaDeleteVectorElements(muscles);
    ZaDeleteListElements(sliderGroups);
}

// ---------------------------------------------------------------------------------------
// Bodies

ZaBody* ZaModel::body(int index) const
{
    // Gives null both for an index outside the array and for an empty slot, so callers can pass
    // unchecked ids, including a parent id of -1.
    return index >= 0 && index < bodies.count() ? bodies[index] : nullptr;
}

// Puts a copy into the slot of its id and links it to its parent if that parent is already
// present. A missing parent is not an error here; the body is then stored without a link.
ZaBody* ZaModel::addBody(const ZaBody& source)
{
    const int id = source.id();
    if (id < 0 || id > ZaMaxBodyId) {
        ZtError("Unable to add body %d: body ids run from 0 to %d.", id, ZaMaxBodyId);
        return nullptr;
    }
    if (body(id)) {
        ZtError("Unable to add body %d: the model already holds a body with that id.", id);
        return nullptr;
    }
    // The cast hands over only the ZaBodyObj part of the source.
    ZaBody* copy = new ZaBody(static_cast<const ZaBodyObj&>(source));
    const int parentId = source.parentId();
    if (id != 0 && parentId < bodies.count()) {
        ZaBody* parent = body(parentId);
        if (parent) {
            copy->m_parent = parent;
            parent->addChild(copy);
        }
    }
    // Ids may arrive in any order and with gaps. Adding id 5 to an array of 3 grows it to 6 and
    // leaves slots 3 and 4 null, which is why the loops over bodies test each entry.
    if (id >= bodies.count())
        bodies.resize(id + 1, nullptr);
    bodies[id] = copy;
    return copy;
}

ZaBody* ZaModel::createBody(int id, int parentId, const char* name, const ZtCoordSystem& transform)
{
    // A temporary that carries the values through the checks and linking of addBody; the model
    // keeps its own copy, and null comes back if the id is refused.
    ZaBody b;
    b.setId(id);
    b.m_parentId = parentId;
    b.m_name = name;
    b.m_transform.set(transform);
    return addBody(b);
}

// Fails like any other addition, with an error and null, when slot 0 is already taken.
ZaBody* ZaModel::addReferenceBody()
{
    return createBody(0, -1, "ReferenceSystemZero", ZtIdentityCoordSystem);
}

ZaBody* ZaModel::findBody(const char* name) const
{
    // The lowest slot wins when several bodies share a name; slot 0 is searched too.
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->name() == name)
            return bodies[i];
    return nullptr;
}

// A snapshot for repeated lookups by name; bodies added afterwards are not in it.
ZtSlotNameIndex ZaModel::bodySlotsByName() const
{
    ZtSlotNameIndex slots;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            slots.add(bodies[i]->name(), i);
    return slots;
}

int ZaModel::bodyCount() const
{
    int n = 0;
    // Starts at 1, so the root is not counted.
    for (int i = 1; i < bodies.count(); ++i)
        if (bodies[i])
            ++n;
    return n;
}

// Exchanges the ids and the slots together, because the rest of the class relies on a body
// standing at the index of its id. Nothing happens unless both bodies exist.
void ZaModel::swapBodyIds(int a, int b)
{
    ZaBody* first = body(a);
    ZaBody* second = body(b);
    if (!first || !second)
        return;
    first->setId(b);
    second->setId(a);
    bodies[b] = first;
    bodies[a] = second;
}

namespace {

// Depth first from the children of start: each body before its children, in child order.
template <class Visit>
void walkBelow(const ZaBodyObj* start, Visit visit)
{
    // An explicit stack takes the place of recursion, so a deep tree cannot exhaust the call
    // stack. Children are pushed last to first so that the first is popped first: with children A
    // and B of start, and A1 below A, the visits run A, A1, B. The start itself is not visited.
    std::vector<const ZaBodyObj*> stack;
    for (int i = start->childCount() - 1; i >= 0; --i)
        stack.push_back(start->child(i));
    while (!stack.empty()) {
        const ZaBodyObj* b = stack.back();
        stack.pop_back();
        if (!b)
            continue;
        // A false result ends the whole walk, not just this branch.
        if (!visit(b))
            return;
        for (int i = b->childCount() - 1; i >= 0; --i)
            stack.push_back(b->child(i));
    }
}

}  // namespace

// The root's own name is left out, because the walk begins at its children.
void ZaModel::collectBodyNames(std::set<ZtStr>& names) const
{
    const ZaBody* root = body(0);
    if (!root)
        return;
    walkBelow(root, [&names](const ZaBodyObj* b) {
        names.insert(b->name());
        return true;
    });
}

// Unlike the member without a body argument, this one includes the name of the body it starts
// from.
void ZaModel::collectBodyNames(const ZaGenericBody& body, std::set<ZtStr>& names)
{
    std::vector<const ZaGenericBody*> pending(1, &body);
    while (!pending.empty()) {
        const ZaGenericBody* b = pending.back();
        pending.pop_back();
        names.insert(b->name());
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (const ZaGenericBody* c = b->child(i))
                pending.push_back(c);
    }
}

void ZaModel::leafBodies(ZtList<ZaBody*>& leaves) const
{
    ZaBody* root = body(0);
    if (!root)
        return;
    // The walk does not visit the root, so a root without children has to be reported as the
    // single leaf here.
    if (root->childCount() == 0) {
        leaves.append(root);
        return;
    }
    walkBelow(root, [&leaves](const ZaBodyObj* b) {
        // The casts rely on the bodies linked below a model's root being ZaBody objects, which is
        // the type addBody creates.
        if (b->childCount() == 0)
            leaves.append(static_cast<ZaBody*>(const_cast<ZaBodyObj*>(b)));
        return true;
    });
}

void ZaModel::linkParents()
{
    for (int i = 1; i < bodies.count(); ++i) {
        ZaBody* b = bodies[i];
        if (!b)
            continue;
        const int parentId = b->parentId();
        // A negative parent id is an error, but the loop goes on so that the remaining bodies
        // still get linked. An id that merely names an empty slot gives a null parent without an
        // error.
        if (parentId < 0) {
            ZtError("Body %d has an invalid parent id.", b->id());
            b->m_parent = nullptr;
            continue;
        }
        b->m_parent = body(parentId);
    }
}

void ZaModel::linkChildren()
{
    for (int i = 1; i < bodies.count(); ++i) {
        ZaBody* b = bodies[i];
        if (!b)
            continue;
        ZaBody* parent = body(b->parentId());
        if (parent)
            parent->addChild(b);
    }
}

// To be called once the bodies are in their slots, since a parent may stand at a higher index than
// its child. The lists are trimmed last, after linkChildren has stopped adding to them.
void ZaModel::finishLoading()
{
    linkParents();
    linkChildren();
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->trimLists();
}

// Writes each parent before its children and stops at the first body that fails. The root is not
// written.
void ZaModel::writeBodies(std::ostream& out) const
{
    const ZaBody* root = body(0);
    if (!root)
        return;
    walkBelow(root, [&out](const ZaBodyObj* b) {
        b->write(out);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write body.");
            return false;
        }
        return true;
    });
}

char ZaModel::readRecordLetter(std::istream& in)
{
    char c;
    // Extraction skips leading white space by default, so line breaks between records do no harm.
    // 0 stands for end of input or a failed stream.
    if (!(in >> c))
        return 0;
    return c;
}

// ---------------------------------------------------------------------------------------
// Materials

ZaMaterial* ZaModel::addMaterial(const ZaMaterial& material)
{
    ZaMaterial* copy = new ZaMaterial(material);
    materials.append(copy);
    return copy;
}

ZaMaterial* ZaModel::findMaterial(int id) const
{
    for (ZaMaterial* m : materials) {
        if (m && m->id == id)
            return m;
    }
    return nullptr;
}

ZaMaterial* ZaModel::findMaterial(const char* name) const
{
    for (ZaMaterial* m : materials) {
        if (m && m->name == name)
            return m;
    }
    return nullptr;
}

// 0 means that no equal material was found, so a match whose own id is 0 cannot be told apart from
// that.
int ZaModel::findEqualMaterialId(const ZaMaterial& material, bool withTextures) const
{
    const ZaMaterial* m = ZaFindEqualMaterial(materials, material, withTextures);
    return m ? m->id : 0;
}

int ZaModel::maxMaterialId() const
{
    // Starting from 0 makes the result 0 for an empty list and for one with negative ids only.
    int maxId = 0;
    for (const ZaMaterial* m : materials) {
        if (m && m->id > maxId)
            maxId = m->id;
    }
    return maxId;
}

// Finds the lowest unused id from 1 upwards: with ids 1, 2 and 4 the maximum is 4 and the result
// is 3; with 1, 2 and 3 it is 4. Id 0 is not handed out, which keeps it free as the "none" of
// findEqualMaterialId.
int ZaModel::nextFreeMaterialId() const
{
    const int m = maxMaterialId();
    for (int i = 1; i <= m; ++i)
        if (!findMaterial(i))
            return i;
    return m + 1;
}

void ZaModel::collectTextureFiles(ZtList<ZtStr>& files) const
{
    for (const ZaMaterial* m : materials) {
        if (!m)
            continue;
        // A file shared by several textures is listed once for each, and null names are passed on
        // as well.
        for (int i = 0; i < m->textures.count(); ++i)
            files.append(m->textures[i].fileName);
    }
}

namespace {

template <class T>
void insertMaterialIds(const std::vector<T*>& elements, std::set<int>& ids)
{
    for (const T* e : elements)
        if (e)
            ids.insert(e->materialId);
}

template <class T>
void insertMaterialIds(const ZaBodyElementList<T>& elements, std::set<int>& ids)
{
    for (int i = 0; i < elements.count(); ++i)
        if (elements[i])
            ids.insert(elements[i]->materialId);
}

// Looks each element up once by its old id. Ids that the map does not hold, such as a reference to
// a material that does not exist, stay as they are.
template <class T>
void renumberMaterials(std::vector<T*>& elements, const std::map<int, int>& ids)
{
    for (T* e : elements) {
        if (!e)
            continue;
        auto it = ids.find(e->materialId);
        if (it != ids.end())
            e->materialId = it->second;
    }
}

}  // namespace

// Every material id that an element of the model names.
static std::set<int> usedMaterialIds(const ZaModel& model)
{
    std::set<int> ids;
    insertMaterialIds(model.polygons, ids);
    insertMaterialIds(model.bones, ids);
    insertMaterialIds(model.texturedPolygons, ids);
    insertMaterialIds(model.flexiblePolygons, ids);
    insertMaterialIds(model.muscles, ids);
    insertMaterialIds(model.tMeshes, ids);
    insertMaterialIds(model.texturedTMeshes, ids);
    insertMaterialIds(model.lines, ids);
    return ids;
}

// Splits the materials in one pass, keeping list order in both halves. The results are appended,
// so whatever the caller's lists already hold stays, and the pointers still refer to the model's
// own materials.
void ZaModel::sortMaterialsByUse(ZtList<ZaMaterial*>& used, ZtList<ZaMaterial*>& unreferenced) const
{
    const std::set<int> ids = usedMaterialIds(*this);
    for (ZaMaterial* m : materials) {
        if (!m)
            continue;
        if (ids.count(m->id))
            used.append(m);
        else
            unreferenced.append(m);
    }
}

void ZaModel::usedMaterials(ZtList<ZaMaterial*>& used) const
{
    ZtList<ZaMaterial*> unreferenced;
    sortMaterialsByUse(used, unreferenced);
}

void ZaModel::unreferencedMaterials(ZtList<ZaMaterial*>& unreferenced) const
{
    ZtList<ZaMaterial*> used;
    sortMaterialsByUse(used, unreferenced);
}

void ZaModel::usedMaterials(ZtList<ZaMaterial*>& used, int bodyIndex) const
{
    const ZaBody* b = body(bodyIndex);
    if (!b)
        return;
    // Collected from the body's own lists. Muscles, which count in the model-wide search, are not
    // consulted here.
    std::set<int> ids;
    insertMaterialIds(b->polygons(), ids);
    insertMaterialIds(b->bones(), ids);
    insertMaterialIds(b->texturedPolygons(), ids);
    insertMaterialIds(b->flexiblePolygons(), ids);
    insertMaterialIds(b->tMeshes(), ids);
    insertMaterialIds(b->texturedTMeshes(), ids);
    insertMaterialIds(b->lines(), ids);
    for (ZaMaterial* m : materials) {
        if (m && ids.count(m->id))
            used.append(m);
    }
}

// Rebuilds the list from the materials in use, deletes the others and, on request, numbers the
// survivors from 1 in list order.
void ZaModel::removeUnreferencedMaterials(bool renumber)
{
    const std::set<int> ids = usedMaterialIds(*this);
    ZtList<ZaMaterial*> kept;
    while (materials.count() != 0) {
        // The list stores each pointer in a heap cell that remove hands back. The cell is freed
        // for every entry, the material only when it is not kept. Taking the front node each time
        // preserves the order, and null entries drop out.
        ZaMaterial** cell = static_cast<ZaMaterial**>(materials.remove(materials.nodeAt(0)));
        ZaMaterial* m = *cell;
        delete cell;
        if (m && ids.count(m->id))
            kept.append(m);
        else
            delete m;
    }
    materials.append(kept);
    if (!renumber)
        return;
    // The whole old-to-new map first, so that a material renumbered onto an id that a later
    // one still holds cannot take over that one's references.
    std::map<int, int> newIds;
    int i = 0;
    for (ZaMaterial* m : materials) {
        ++i;
        // Kept ids 3, 7 and 1 become 1, 2 and 3, so an element naming 3 now names 1 and is not
        // looked up again. If two materials share an id, emplace keeps the first entry, and their
        // elements all follow the first material.
        newIds.emplace(m->id, i);
        m->id = i;
    }
    // The vectors listed here must match those in usedMaterialIds; a type missing here would keep
    // old ids that may now belong to another material.
    renumberMaterials(polygons, newIds);
    renumberMaterials(bones, newIds);
    renumberMaterials(texturedPolygons, newIds);
    renumberMaterials(flexiblePolygons, newIds);
    renumberMaterials(muscles, newIds);
    renumberMaterials(tMeshes, newIds);
    renumberMaterials(texturedTMeshes, newIds);
    renumberMaterials(lines, newIds);
}

// ---------------------------------------------------------------------------------------
// Lights

ZaLightingModel* ZaModel::addLightingModel(const ZaLightingModel& model)
{
    ZaLightingModel* copy = new ZaLightingModel(model);
    lightingModels.append(copy);
    return copy;
}

ZaLight* ZaModel::addLight(const ZaLight& light)
{
    ZaLight* copy = new ZaLight(light);
    lights.append(copy);
    return copy;
}

// Lighting models are kept.
void ZaModel::clearLights()
{
    ZaDeleteListElements(lights);
}

// ---------------------------------------------------------------------------------------
// Elements

namespace {

// A copy of the element, kept in the model's vector and listed by the body at bodyIndex.
template <class T>
T* addElement(ZaModel& model, int bodyIndex, const T& element, const char* what, std::vector<T*>& elements,
              void (ZaBody::*addToBody)(T*))
{
    // Checked before anything is allocated, so a refused element leaves the model unchanged.
    ZaBody* b = model.body(bodyIndex);
    if (!b) {
        ZtError("Unable to add %s: body %d does not exist.", what, bodyIndex);
        return nullptr;
    }
    T* copy = new T(element);
    // The vector and the body now hold the same pointer, and removal has to take it out of both.
    elements.push_back(copy);
    (b->*addToBody)(copy);
    b->trimLists();
    return copy;
}

}  // namespace

ZaBone* ZaModel::addBone(const ZaBone& bone)
{
    // The target body comes from the bone itself rather than from a parameter.
    return addElement(*this, bone.bodyId, bone, "bone", bones, &ZaBody::addBone);
}

ZaPolygon* ZaModel::addPolygon(int bodyIndex, const ZaPolygon& polygon)
{
    return addElement(*this, bodyIndex, polygon, "polygon", polygons, &ZaBody::addPolygon);
}

ZaTexturedPolygon* ZaModel::addTexturedPolygon(int bodyIndex, const ZaTexturedPolygon& polygon)
{
    return addElement(*this, bodyIndex, polygon, "textured polygon", texturedPolygons,
                      &ZaBody::addTexturedPolygon);
}

ZaTMesh* ZaModel::addTMesh(int bodyIndex, const ZaTMesh& mesh)
{
    return addElement(*this, bodyIndex, mesh, "triangle mesh", tMeshes, &ZaBody::addTMesh);
}

ZaTexturedTMesh* ZaModel::addTexturedTMesh(int bodyIndex, const ZaTexturedTMesh& mesh)
{
    return addElement(*this, bodyIndex, mesh, "textured triangle mesh", texturedTMeshes,
                      &ZaBody::addTexturedTMesh);
}

ZaLine* ZaModel::addLine(int bodyIndex, const ZaLine& line)
{
    return addElement(*this, bodyIndex, line, "line", lines, &ZaBody::addLine);
}

namespace {

// The removal protocol: lookup, remove, move the last entry into the hole (insert), shrink.
template <class T>
bool removeFromVector(std::vector<T*>& elements, T* element, ZaElementIndexer<T>& indexer)
{
    // The indexer must agree with the vector. An element it cannot place leaves both untouched,
    // and false tells the caller not to delete.
    const int position = indexer.lookup(element);
    if (position < 0 || position >= static_cast<int>(elements.size()))
        return false;
    indexer.remove(element);
    const int last = static_cast<int>(elements.size()) - 1;
    if (position < last) {
        // Moving the last entry avoids shifting the rest: removing B from A, B, C, D gives A, D,
        // C, and the indexer learns that D is now at 1. Vector order is therefore not preserved.
        elements[static_cast<size_t>(position)] = elements[static_cast<size_t>(last)];
        indexer.insert(elements[static_cast<size_t>(position)], position);
    }
    elements.pop_back();
    return true;
}

}  // namespace

// index counts within the body's list, not the model's vector. The indexer is updated along with
// the vector, so a caller can use one indexer for a series of removals.
void ZaModel::removePolygon(int bodyIndex, int index, ZaElementIndexer<ZaPolygon>& indexer)
{
    ZaBody* b = body(bodyIndex);
    if (!b || index < 0 || index >= b->polygons().count())
        return;
    // Fetched before the body drops its entry, since afterwards index no longer leads to this
    // polygon.
    ZaPolygon* p = b->polygons()[index];
    b->removePolygon(index);
    if (removeFromVector(polygons, p, indexer))
        delete p;
}

void ZaModel::removePolygon(int bodyIndex, int index)
{
    // Built for this single call; for many removals the overload taking an indexer avoids setting
    // one up each time.
    ZaElementSearchIndexer<ZaPolygon> indexer(polygons);
    removePolygon(bodyIndex, index, indexer);
}

void ZaModel::removeTexturedPolygon(int bodyIndex, int index, ZaElementIndexer<ZaTexturedPolygon>& indexer)
{
    ZaBody* b = body(bodyIndex);
    if (!b || index < 0 || index >= b->texturedPolygons().count())
        return;
    ZaTexturedPolygon* p = b->texturedPolygons()[index];
    b->removeTexturedPolygon(index);
    if (removeFromVector(texturedPolygons, p, indexer))
        delete p;
}

void ZaModel::removeTexturedPolygon(int bodyIndex, int index)
{
    ZaElementSearchIndexer<ZaTexturedPolygon> indexer(texturedPolygons);
    removeTexturedPolygon(bodyIndex, index, indexer);
}

// The bodies forget their entries first, so that no list is left pointing at a deleted element.
// Bones, lines and muscles stay.
void ZaModel::clearGeometry()
{
    for (int i = 0; i < bodies.count(); ++i) {
        ZaBody* b = bodies[i];
        if (!b)
            continue;
        b->clearPolygons();
        b->clearFlexiblePolygons();
        b->clearTexturedPolygons();
        b->clearTMeshes();
        b->clearTexturedTMeshes();
    }
    ZaDeleteVectorElements(polygons);
    ZaDeleteVectorElements(flexiblePolygons);
    ZaDeleteVectorElements(texturedPolygons);
    ZaDeleteVectorElements(tMeshes);
    ZaDeleteVectorElements(texturedTMeshes);
}

void ZaModel::clearBones()
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->clearBones();
    ZaDeleteVectorElements(bones);
}

// Sums the vertex lists of the elements, so a position repeated in two polygons counts twice.
// Flexible polygons, bones and muscles do not contribute.
int ZaModel::vertexCount() const
{
    int n = 0;
    for (const ZaPolygon* p : polygons)
        n += p ? p->vertices.count() : 0;
    for (const ZaTexturedPolygon* p : texturedPolygons)
        n += p ? p->vertices.count() : 0;
    for (const ZaTMesh* m : tMeshes)
        n += m ? m->vertices.count() : 0;
    for (const ZaTexturedTMesh* m : texturedTMeshes)
        n += m ? m->vertices.count() : 0;
    for (const ZaLine* l : lines)
        n += l ? l->vertices.count() : 0;
    return n;
}

// ---------------------------------------------------------------------------------------
// Slider groups

void ZaModel::setSliderGroups(const ZtArray<ZaMDSliderGroup*>& groups)
{
    // The old groups go before the copying starts, so the array must not contain pointers to this
    // model's own groups.
    ZaDeleteListElements(sliderGroups);
    // Null entries are kept as null, so positions match those of the array.
    for (int i = 0; i < groups.count(); ++i)
        sliderGroups.append(groups[i] ? new ZaMDSliderGroup(*groups[i]) : nullptr);
}

void ZaModel::setSliderGroups(const ZtList<ZaMDSliderGroup*>& groups)
{
    // Without this test, passing the model's own list would delete the groups that are about to be
    // copied.
    if (&groups == &sliderGroups)
        return;
    ZaDeleteListElements(sliderGroups);
    ZaAppendListCopies(sliderGroups, groups);
}

void ZaModel::addSliderGroups(const ZtList<ZaMDSliderGroup*>& groups)
{
    ZaAppendListCopies(sliderGroups, groups);
}

ZaMDSliderGroup* ZaModel::findSliderGroup(const ZtStr& name) const
{
    for (ZaMDSliderGroup* g : sliderGroups) {
        if (g && g->name == name)
            return g;
    }
    return nullptr;
}

void ZaModel::removeSliderGroup(const ZtStr& name)
{
    for (int i = 0; i < sliderGroups.count(); ++i) {
        ZtDLListNode* node = sliderGroups.nodeAt(i);
        ZaMDSliderGroup** cell = static_cast<ZaMDSliderGroup**>(node->data);
        if (*cell && (*cell)->name == name) {
            // The node is taken out first, then the group and the cell that held its pointer are
            // freed separately. Returning at once ends the loop over a list that has just changed,
            // so only the first group of that name goes.
            sliderGroups.remove(node);
            delete *cell;
            delete cell;
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Body hierarchy

ZaBodyHierarchy::ZaBodyHierarchy(const ZtDArray<ZaBody*>& source) : bodyCount(0)
{
    ZaCopyBodyHierarchy(*this, source);
}

ZaBodyHierarchy::~ZaBodyHierarchy()
{
    clear();
}

void ZaBodyHierarchy::clear()
{
    for (int i = 0; i < bodies.count(); ++i)
        delete bodies[i];
    bodies.resize(0);
    bodyCount = 0;
}

// Counts slot 0 as well, unlike ZaModel::bodyCount.
void ZaBodyHierarchy::recount()
{
    bodyCount = 0;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            ++bodyCount;
}

void ZaBodyHierarchy::printOn(std::ostream& out) const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->printOn(out);
}

// Copies the bodies slot by slot and then links the copies among themselves. The result is all or
// nothing: a negative or unresolvable parent id records an error and leaves the hierarchy empty.
void ZaCopyBodyHierarchy(ZaBodyHierarchy& hierarchy, const ZtDArray<ZaBody*>& source)
{
    hierarchy.clear();
    const int n = source.count();
    hierarchy.bodies.resize(n, nullptr);
    for (int i = 0; i < n; ++i)
        if (source[i])
            hierarchy.bodies[i] = new ZaBodyObj(*source[i]);
    hierarchy.recount();
    // A second pass, because a parent may stand at a higher index than its child and must be
    // copied before it can be linked. Slot 0 is the root and gets no parent.
    for (int i = 1; i < n; ++i) {
        ZaBodyObj* b = hierarchy.bodies[i];
        if (!b)
            continue;
        const int parentId = b->parentId();
        if (parentId < 0) {
            ZtError("Body %d has an invalid parent id.", b->id());
            hierarchy.clear();
            return;
        }
        if (parentId >= n || !hierarchy.bodies[parentId]) {
            ZtError("Could not find parent body %d for child body %d.", parentId, b->id());
            hierarchy.clear();
            return;
        }
        b->m_parent = hierarchy.bodies[parentId];
        hierarchy.bodies[parentId]->addChild(b);
    }
}

// Multiplies the local transforms from the body upwards onto m, stopping before body 0. For body 3
// under body 1 under the root, m is post-multiplied by the transform of 3, then by that of 1. m is
// not reset, so the caller supplies the starting value; a null body leaves it unchanged.
void ZaAccumulateBodyTransform(ZtCoordSystem& m, const ZaGenericBody* body)
{
    // Bounded so that a parent cycle cannot hold the walk.
    for (int steps = 0; body && body->id() != 0 && steps <= ZaMaxBodyId; ++steps) {
        ZtCoordSystem local;
        body->localTransform(local);
        m.postMultiply(local);
        body = body->parent();
    }
}

// Moves the array entries of a body and its descendants; the parent and child links stay as they
// are. A body already in a target slot is replaced there, not deleted.
void ZaMoveBodySubtree(ZtDArray<ZaBody*>& from, ZtDArray<ZaBody*>& to, ZaBody* body)
{
    std::vector<ZaBody*> stack(1, body);
    while (!stack.empty()) {
        ZaBody* b = stack.back();
        stack.pop_back();
        if (!b)
            continue;
        const int id = b->id();
        // The slot is cleared only if it really holds this body, so another body with the same id
        // stays in place.
        if (id >= 0 && id < from.count() && from[id] == b)
            from[id] = nullptr;
        // A body with a negative id has no slot to go to, but its children are still moved.
        if (id >= 0) {
            if (id >= to.count())
                to.resize(id + 1, nullptr);
            to[id] = b;
        }
        // The order of the children does not matter here, since each body goes to the slot of its
        // own id.
        for (int i = 0; i < b->childCount(); ++i)
            stack.push_back(static_cast<ZaBody*>(b->child(i)));
    }
}
