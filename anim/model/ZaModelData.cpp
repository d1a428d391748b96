/*
 * Implements the in-memory model-data document as plain records that own what they point to.
 * Copying is deep throughout: copy constructors and assignments go through two append-style
 * helpers, one for arrays and one for linked lists, so a target has to be emptied before it is
 * refilled. The add methods store a copy of the caller's record and leave the argument with the
 * caller. Assignments guard against self-assignment, because emptying the target would otherwise
 * destroy the source. Slider groups also keep a sorted index beside their names, which the name
 * search depends on.
 */
#include "ZaModelData.h"

#include "ZaElementIndexer.h"
#include "ZtMatrix3.h"

namespace {

// Appends a deep copy of every entry of from to to; a null entry stays null.
template <class T>
void copyRecords(ZtDArray<T*>& to, const ZtDArray<T*>& from)
{
    // The count is read again on every pass, so from and to must be different arrays; appending an
    // array to itself would never end. Keeping the null entries keeps every record at its old
    // index when to starts empty.
    for (int i = 0; i < from.count(); ++i)
        to.append(from[i] ? new T(*from[i]) : nullptr);
}

// Appends a deep copy of every cell of a list of owned records; a null cell stays null.
template <class T>
void copyRecordList(ZtList<T*>& to, const ZtList<T*>& from)
{
    // The count taken here bounds the loop, and the cursor merely follows it from the first cell.
    const int n = from.count();
    ZtDLListReadCursor c(from);
    for (int i = 0; i < n; ++i, c.next()) {
        const T* r = ZtList<T*>::cell(c);
        to.append(r ? new T(*r) : nullptr);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Small records

ZtArray<int>& ZaMDResetRotationOrder(ZtArray<int>& order)
{
    // The old contents are dropped first, so the result is 3, 2, 1 whatever size the caller's
    // array had.
    order.setSize(0);
    order.setSize(3);
    order[0] = 3;
    order[1] = 2;
    order[2] = 1;
    return order;
}

// For a body "Hips" the name becomes "Hips_vertices". The result is written into name, which is
// also returned for use inside an expression.
ZtStr& ZaMDVerticesNameForBody(ZtStr& name, const ZtStr& body)
{
    name = body + "_vertices";
    return name;
}

ZaMDCoordinateSystem::ZaMDCoordinateSystem()
{
    ZaMDResetRotationOrder(rotationOrder);
}

// Takes at most three angles and ignores the rest. A shorter list changes just the leading
// entries: with two angles, rotation[2] keeps its earlier value.
void ZaMDCoordinateSystem::setRotation(const ZtFloatArray& angles)
{
    for (int i = 0; i < 3 && i < angles.count(); ++i)
        rotation[i] = angles[i];
}

// Builds the transform from the Euler angles, their order and the translation. The identity has to
// come before the two setters, since a later reset would wipe out what they stored.
void ZaMDBody::transformation(ZtCoordSystem& out) const
{
    const ZtMatrix3 r = ZtRotationFromEuler(coordinateSystem.rotation, coordinateSystem.rotationOrder);
    out.setIdentity(1.0f);
    out.setRotation(r);
    out.setTranslation(coordinateSystem.translation);
}

// ---------------------------------------------------------------------------------------
// Slider groups

void ZaMDSliderGroup::setSliders(const ZtArray<ZtStr>& names)
{
    // Builds the index that findSlider searches. Names "c", "a", "b" give sortedIndex 1, 2, 0,
    // while sliders keeps the given order. Changing sliders without going through here leaves the
    // index out of step.
    const int n = names.count();
    ZtArray<int> index;
    index.setSize(n);
    for (int i = 0; i < n; ++i)
        index[i] = i;
    // A copy is sorted, with the index entries moving along with the names, so each one still
    // tells the position in the unsorted list.
    ZtArray<ZtStr> sorted(names);
    sorted.sortWithIndex(index, 0, 0, n - 1);
    sortedIndex = index;
    sliders = names;
}

// Binary search for the first name, in sorted order, that is not below the wanted one; returns its
// position in sliders, or -1. With "c", "a", "b" and "b" wanted, the probe at 1 hits "b" and
// halves the range to 1, the probe at 0 finds "a" and moves low to 1, and sortedIndex[1] gives 2.
int ZaMDSliderGroup::findSlider(const ZtStr& name) const
{
    const int count = sortedIndex.count();
    int low = 0;
    int range = count;
    while (range > 0) {
        const int half = range / 2;
        const int probe = low + half;
        // Names before low are below the wanted one, and names from low + range on are not. This
        // holds only while compare orders names as the sort in setSliders did.
        if (sliders[sortedIndex[probe]].compare(name.chars()) < 0) {
            low = probe + 1;
            range -= half + 1;
        } else {
            range = half;
        }
    }
    // low equals count when every name is smaller or the group is empty, so the bound must be
    // tested before the element is read.
    if (low >= count || sliders[sortedIndex[low]] != name)
        return -1;
    return sortedIndex[low];
}

// Linear search that skips null entries; the first of several groups with the same name wins.
ZaMDSliderGroup* ZaMDFindSliderGroup(const ZtArray<ZaMDSliderGroup*>& groups, const ZtStr& name)
{
    for (int i = 0; i < groups.count(); ++i)
        if (groups[i] && groups[i]->name == name)
            return groups[i];
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Vertex effects and vertices

ZaMDVertexEffects::ZaMDVertexEffects(const ZaMDVertexEffects& other)
{
    copyRecordList(flexEffects, other.flexEffects);
    copyRecords(blendEffects, other.blendEffects);
}

ZaMDVertexEffects& ZaMDVertexEffects::operator=(const ZaMDVertexEffects& other)
{
    if (this != &other) {
        clear();
        copyRecordList(flexEffects, other.flexEffects);
        copyRecords(blendEffects, other.blendEffects);
    }
    return *this;
}

ZaMDVertexEffects::~ZaMDVertexEffects()
{
    clear();
}

ZaMDFlexVEffects* ZaMDVertexEffects::addFlexEffect(const ZaMDFlexVEffects& effect)
{
    ZaMDFlexVEffects* copy = new ZaMDFlexVEffects(effect);
    flexEffects.append(copy);
    return copy;
}

ZaMDBlendVEffects* ZaMDVertexEffects::addBlendEffect(const ZaMDBlendVEffects& effect)
{
    ZaMDBlendVEffects* copy = new ZaMDBlendVEffects(effect);
    blendEffects.append(copy);
    return copy;
}

void ZaMDVertexEffects::append(const ZaMDVertexEffects& other)
{
    // copyRecords would chase its own growing array here, so a self-append works from a temporary
    // copy and doubles the effects.
    if (this == &other) {
        const ZaMDVertexEffects copy(other);
        append(copy);
        return;
    }
    copyRecords(blendEffects, other.blendEffects);
    copyRecordList(flexEffects, other.flexEffects);
}

// Assignment appends straight after this, so both containers must come out empty.
void ZaMDVertexEffects::clear()
{
    ZaDeleteListElements(flexEffects);
    ZaMDDeleteAll(blendEffects);
}

ZaMDVertices::ZaMDVertices(const ZaMDVertices& other)
    : name(other.name), coordinates(other.coordinates), effects(other.effects)
{
}

ZaMDVertices& ZaMDVertices::operator=(const ZaMDVertices& other)
{
    if (this != &other) {
        clear();
        name = other.name;
        coordinates = other.coordinates;
        effects = other.effects;
    }
    return *this;
}

void ZaMDVertices::clear()
{
    name = static_cast<const char*>(nullptr);
    coordinates.setSize(0);
    effects.clear();
}

// ---------------------------------------------------------------------------------------
// Material groups and geometries

void ZaMDMaterialGroup::clear()
{
    materialName = static_cast<const char*>(nullptr);
    bones.setSize(0);
    polygons.clear();
    triangleStrips.clear();
    texturedPolygons.clear();
    texturedTriangleStrips.clear();
    lines.clear();
    lineWidth = 1;
}

// Bones are counted one by one, the other kinds by their lists: two bones and one polygon list
// give 3.
int ZaMDMaterialGroup::elementCount() const
{
    return bones.count() + polygons.listCount() + texturedPolygons.listCount() + triangleStrips.listCount() +
           texturedTriangleStrips.listCount() + lines.listCount();
}

// Bones are left out: a group holding just two bones gives false here although elementCount gives
// 2.
bool ZaMDMaterialGroup::hasElements() const
{
    return polygons.listCount() > 0 || triangleStrips.listCount() > 0 || texturedPolygons.listCount() > 0 ||
           texturedTriangleStrips.listCount() > 0 || lines.listCount() > 0;
}

ZaMDGeometry::ZaMDGeometry(const ZaMDGeometry& other)
    : bodyName(other.bodyName), verticesName(other.verticesName), textureCoordinates(other.textureCoordinates)
{
    copyGroups(other);
}

ZaMDGeometry& ZaMDGeometry::operator=(const ZaMDGeometry& other)
{
    if (this != &other) {
        clear();
        bodyName = other.bodyName;
        verticesName = other.verticesName;
        textureCoordinates = other.textureCoordinates;
        copyGroups(other);
    }
    return *this;
}

ZaMDGeometry::~ZaMDGeometry()
{
    deleteGroups();
}

void ZaMDGeometry::deleteGroups()
{
    ZaDeleteListElements(materialGroups);
}

// Appends to the groups already there, so callers start from an empty list.
void ZaMDGeometry::copyGroups(const ZaMDGeometry& other)
{
    copyRecordList(materialGroups, other.materialGroups);
}

ZaMDMaterialGroup* ZaMDGeometry::addMaterialGroup(const ZaMDMaterialGroup& group)
{
    ZaMDMaterialGroup* copy = new ZaMDMaterialGroup(group);
    materialGroups.append(copy);
    return copy;
}

void ZaMDGeometry::clear()
{
    deleteGroups();
    bodyName = static_cast<const char*>(nullptr);
    verticesName = static_cast<const char*>(nullptr);
    textureCoordinates.setSize(0);
}

// ---------------------------------------------------------------------------------------
// The document

ZaModelData::ZaModelData()
    : bodiesExternal(false),
      materialsExternal(false),
      lengthUnit("INCHES", 1.0f),
      angleUnit("RADIANS", 1.0f),
      combineVertexNormals(true)
{
}

ZaModelData::ZaModelData(const ZaModelData& other)
    : bodiesExternal(other.bodiesExternal),
      materialsExternal(other.materialsExternal),
      lengthUnit(other.lengthUnit),
      angleUnit(other.angleUnit),
      combineVertexNormals(other.combineVertexNormals)
{
    copySections(other);
}

ZaModelData& ZaModelData::operator=(const ZaModelData& other)
{
    if (this != &other) {
        // Must precede the unit assignments below, because release also nulls both unit names.
        release();
        bodiesExternal = other.bodiesExternal;
        materialsExternal = other.materialsExternal;
        combineVertexNormals = other.combineVertexNormals;
        lengthUnit = other.lengthUnit;
        angleUnit = other.angleUnit;
        copySections(other);
    }
    return *this;
}

ZaModelData::~ZaModelData()
{
    release();
}

// Deletes the owned records of every section, includes among them. The external flags,
// combineVertexNormals and the unit factors are left as they are.
void ZaModelData::release()
{
    ZaMDDeleteAll(bodies);
    ZaMDDeleteAll(materials);
    ZaMDDeleteAll(vertices);
    ZaMDDeleteAll(geometries);
    ZaMDDeleteAll(sliderGroups);
    ZaMDDeleteAll(includes);
    lengthUnit.name = static_cast<const char*>(nullptr);
    angleUnit.name = static_cast<const char*>(nullptr);
}

void ZaModelData::copySections(const ZaModelData& other)
{
    copyRecords(bodies, other.bodies);
    copyRecords(materials, other.materials);
    copyRecords(vertices, other.vertices);
    copyRecords(geometries, other.geometries);
    copyRecords(includes, other.includes);
    copyRecords(sliderGroups, other.sliderGroups);
}

// Includes do not count: a document holding nothing but an include is empty here, while
// hasNoSections gives false for it.
bool ZaModelData::isEmpty() const
{
    return bodies.count() == 0 && sliderGroups.count() == 0 && materials.count() == 0 && vertices.count() == 0 &&
           geometries.count() == 0;
}

bool ZaModelData::hasNoSections() const
{
    return isEmpty() && includes.count() == 0;
}

ZaMDBody* ZaModelData::addBody(const ZaMDBody& body, int* index)
{
    // Read before the append, so the count is the index the new body will get: 4 when four are
    // already stored. A null index means the caller does not need it.
    if (index)
        *index = bodies.count();
    return bodies.append(new ZaMDBody(body));
}

void ZaModelData::addSliderGroup(const ZaMDSliderGroup& group)
{
    sliderGroups.append(new ZaMDSliderGroup(group));
}

// Replaces the whole list, keeping the given order; an empty array leaves the document without
// slider groups.
void ZaModelData::setSliderGroups(const ZtArray<ZaMDSliderGroup>& groups)
{
    const ZtArray<ZaMDSliderGroup> copy(groups);   // the groups may come from this document
    ZaMDDeleteAll(sliderGroups);
    for (int i = 0; i < copy.count(); ++i)
        addSliderGroup(copy[i]);
}

ZaMDMaterial* ZaModelData::addMaterial(const ZaMDMaterial& material, int* index)
{
    if (index)
        *index = materials.count();
    return materials.append(new ZaMDMaterial(material));
}

ZaMDVertices* ZaModelData::addVertices(const ZaMDVertices& section, int* index)
{
    if (index)
        *index = vertices.count();
    return vertices.append(new ZaMDVertices(section));
}

ZaMDGeometry* ZaModelData::addGeometry(const ZaMDGeometry& geometry, int* index)
{
    if (index)
        *index = geometries.count();
    return geometries.append(new ZaMDGeometry(geometry));
}

void ZaModelData::addInclude(const ZaMDInclude& include)
{
    includes.append(new ZaMDInclude(include));
}
