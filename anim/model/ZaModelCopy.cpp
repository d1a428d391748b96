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

// copyElements, and each copy listed by the body its body id names (when there is one).
template <class T>
void copyToBodies(const ZaModel& model, std::vector<T*>& to, const std::vector<T*>& from,
                  void (ZaBody::*addToBody)(T*))
{
    copyElements(to, from);
    for (T* e : to)
        if (e)
            if (ZaBody* b = model.body(e->bodyId))
                (b->*addToBody)(e);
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
    : version(0.0f), combineVertexNormals(other.combineVertexNormals),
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

    copyToBodies(*this, polygons, other.polygons, &ZaBody::addPolygon);
    copyToBodies(*this, lines, other.lines, &ZaBody::addLine);
    copyToBodies(*this, bones, other.bones, &ZaBody::addBone);
    copyToBodies(*this, texturedPolygons, other.texturedPolygons, &ZaBody::addTexturedPolygon);
    copyToBodies(*this, flexiblePolygons, other.flexiblePolygons, &ZaBody::addFlexiblePolygon);
    copyToBodies(*this, tMeshes, other.tMeshes, &ZaBody::addTMesh);
    copyToBodies(*this, texturedTMeshes, other.texturedTMeshes, &ZaBody::addTexturedTMesh);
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
