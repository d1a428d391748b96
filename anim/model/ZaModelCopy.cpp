// Deep copy and assignment of a model, and the export of its body tree.
#include "ZaModel.h"

namespace {

// Copies of every element of from, in order (a null entry stays null).
template <class T>
void copyElements(std::vector<T*>& to, const std::vector<T*>& from)
{
    to.reserve(from.size());
    for (const T* e : from)
        to.push_back(e ? new T(*e) : nullptr);
}

// A fresh body with the id, name and local transform of the source; everything else as
// a new body has it (scale 1, no parent, no children, no elements).
ZaBody* newBodyFrom(const ZaGenericBody& source)
{
    ZaBody* b = new ZaBody;
    b->setId(source.id());
    b->m_name = source.name();
    ZtCoordSystem t;
    t.setIdentity();
    source.localTransform(t);
    b->m_transform.set(t);
    return b;
}

}  // namespace

ZaModel::ZaModel(const ZaModel& other)
    : check_(9985563), version(0.0f), combineVertexNormals(other.combineVertexNormals),
      lengthUnit(other.lengthUnit), angleUnit(other.angleUnit)
{
    *this = other;
}

ZaModel& ZaModel::operator=(const ZaModel& other)
{
    if (this == &other)
        return *this;
    clear();
    version = other.version;
    combineVertexNormals = other.combineVertexNormals;

    const int n = other.bodies.count();
    bodies.resize(n, nullptr);
    for (int i = 0; i < n; ++i)
        if (other.bodies[i])
            bodies[i] = newBodyFrom(*other.bodies[i]);
    // Children end up in ascending id order.
    for (int i = 1; i < n; ++i) {
        ZaBody* b = bodies[i];
        if (!b)
            continue;
        const int parentId = other.bodies[i]->parentId();
        b->m_parentId = parentId;
        ZaBody* parent = body(parentId);
        b->m_parent = parent;
        if (parent)
            parent->addChild(b);
    }

    ZaAppendListCopies(lightingModels, other.lightingModels);
    ZaAppendListCopies(lights, other.lights);
    ZaAppendListCopies(materials, other.materials);
    ZaAppendListCopies(sliderGroups, other.sliderGroups);

    copyElements(polygons, other.polygons);
    copyElements(lines, other.lines);
    for (ZaPolygon* p : polygons)
        if (p && body(p->bodyId))
            bodies[p->bodyId]->addPolygon(p);
    copyElements(bones, other.bones);
    for (ZaBone* e : bones)
        if (e && body(e->bodyId))
            bodies[e->bodyId]->addBone(e);
    copyElements(texturedPolygons, other.texturedPolygons);
    for (ZaTexturedPolygon* p : texturedPolygons)
        if (p && body(p->bodyId))
            bodies[p->bodyId]->addTexturedPolygon(p);
    copyElements(flexiblePolygons, other.flexiblePolygons);
    for (ZaFlexiblePolygon* p : flexiblePolygons)
        if (p && body(p->bodyId))
            bodies[p->bodyId]->addFlexiblePolygon(p);
    copyElements(tMeshes, other.tMeshes);
    for (ZaTMesh* m : tMeshes)
        if (m && body(m->bodyId))
            bodies[m->bodyId]->addTMesh(m);
    copyElements(texturedTMeshes, other.texturedTMeshes);
    for (ZaTexturedTMesh* m : texturedTMeshes)
        if (m && body(m->bodyId))
            bodies[m->bodyId]->addTexturedTMesh(m);
    for (ZaLine* l : lines)
        if (l && body(l->bodyId))
            bodies[l->bodyId]->addLine(l);
    copyElements(muscles, other.muscles);

    for (int i = 0; i < n; ++i)
        if (bodies[i])
            bodies[i]->trimLists();
    return *this;
}

void ZaModel::getBodyHierarchy(ZaBodyHierarchy& hierarchy) const
{
    // Plain bodies of scale 1 carrying the ids, names and transforms.
    const int n = bodies.count();
    ZtDArray<ZaBody*> exported;
    exported.resize(n, nullptr);
    for (int i = 0; i < n; ++i) {
        if (!bodies[i])
            continue;
        ZaBody* b = newBodyFrom(*bodies[i]);
        b->m_parentId = bodies[i]->parentId();
        exported[i] = b;
    }
    ZaCopyBodyHierarchy(hierarchy, exported);
    for (int i = 0; i < n; ++i)
        delete exported[i];
}
