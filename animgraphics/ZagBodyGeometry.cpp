// The drawable body's geometry: building from model data, elements, vertex sharing,
// welding and pruning, normals, extents, bones and the materials in use.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ZaModelData.h"
#include "ZaPolygon.h"
#include "ZagBody.h"
#include "ZagSliderGroup.h"

namespace {

// Spare slots that addElement adds when the element array is full. The array can thus be longer
// than elementCount, and the slots past that count are null until trimElements cuts them off.
const int ElementGrowth = 500;
const int VertexGrowth = 100;
// Distance in model units added on each side of a box built from bones. Boxes taken from elements
// get no such margin.
const float BoneExtentMargin = 0.06f;

// Exact comparison without tolerance, so points that differ by a rounding error count as
// different.
bool samePosition(const ZtPoint& a, const ZtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The overloads on int and ZaMDVertexIndex let buildLists use one template body for plain and
// textured index lists.
int vertexIndexOf(int index) { return index; }
int vertexIndexOf(const ZaMDTVertexIndex& index) { return index.vertexIndex; }
// Plain lists carry no coordinate index. The 0 must not be used as a 1-based table index;
// buildLists asks for it only when its textured flag is set, which goes with ZaMDVertexIndex
// lists.
int coordIndexOf(int) { return 0; }
int coordIndexOf(const ZaMDTVertexIndex& index) { return index.textureCoordIndex; }

// Every vertex index lies in 1..vertexCount and every coordinate index in 1..coordCount.
bool indicesInRange(const int* list, int n, int vertexCount, int)
{
    // Indices are 1-based, so 0 is rejected as well as negatives. With a vertexCount of 0 every
    // non-empty list fails.
    for (int k = 0; k < n; ++k)
        if (list[k] < 1 || list[k] > vertexCount)
            return false;
    return true;
}

bool indicesInRange(const ZaMDTVertexIndex* list, int n, int vertexCount, int coordCount)
{
    for (int k = 0; k < n; ++k)
        if (list[k].vertexIndex < 1 || list[k].vertexIndex > vertexCount || list[k].textureCoordIndex < 1 ||
            list[k].textureCoordIndex > coordCount)
            return false;
    return true;
}

bool isSurface(int kind)
{
    // These four kinds are the ones whose vertices weldVertices enters in the tree. Lines are left
    // out here and are only redirected afterwards.
    return kind == Zag_BodyElement::Polygon || kind == Zag_BodyElement::TexturedPolygon ||
           kind == Zag_BodyElement::TMesh || kind == Zag_BodyElement::TexturedTMesh;
}

// The vertex pointers of a polygon, strip or line, with their count; null for other kinds.
ZagVertex** elementVertices(Zag_BodyElement* e, int& n)
{
    n = 0;
    // A line keeps its vertices in its own class, so it needs the cast; the other kinds answer
    // through their vertices method.
    if (e->elementType == Zag_BodyElement::Line) {
        auto* line = static_cast<ZagLine*>(e);
        n = line->vertexCount;
        return line->vertices.items();
    }
    return e->vertices(n);
}

// Removes entry i of a list by moving the last entry in; false when absent.
bool removeByMovingLast(ZtDArray<Zag_BodyElement*>& list, Zag_BodyElement* e)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list[i] == e) {
            // The order of the list is not kept: the last entry takes the freed place, which
            // avoids shifting the rest. When e is itself the last entry it is copied onto itself
            // and then cut off.
            list[i] = list[list.count() - 1];
            list.resize(list.count() - 1);
            return true;
        }
    }
    return false;
}

// Keeps the first count entries not in gone, in ascending address order; answers the count.
int keepAscending(ZtDArray<Zag_BodyElement*>& list, int count, const std::set<Zag_BodyElement*>& gone)
{
    std::vector<Zag_BodyElement*> kept;
    for (int i = 0; i < count; ++i)
        if (list[i] && !gone.count(list[i]))
            kept.push_back(list[i]);
    // Sorting by address means the entries lose their earlier order, so an index into the list
    // held from before the call is no longer good.
    std::sort(kept.begin(), kept.end());
    // The list keeps its length and the freed tail becomes null. Cutting it is left to the caller,
    // which for the element array keeps the tail as spare slots.
    for (int i = 0; i < count; ++i)
        list[i] = i < int(kept.size()) ? kept[i] : nullptr;
    return int(kept.size());
}

} // namespace

bool ZagRemoveConsecutiveDuplicates(ZtDArray<ZagVertex*>& v, ZtDArray<ZaTextureCoords>* coords)
{
    // Coordinates move along with their vertices only when there is one for each. With differing
    // counts they are left untouched, since the pairing would be unknown.
    const bool paired = coords && coords->count() == v.count();
    const int n = v.count();
    if (n == 0)
        return false;
    int kept = 1;
    for (int i = 1; i < n; ++i) {
        // The comparison is with the last kept vertex, not with v[i - 1], so a run of equal points
        // shrinks to its first. A A B B A becomes A B A here.
        if (samePosition(*v[i], *v[kept - 1]))
            continue;
        v[kept] = v[i];
        if (paired)
            (*coords)[kept] = (*coords)[i];
        ++kept;
    }
    // A last point equal to the first is dropped as well, so A B A ends as A B. When all points
    // are equal, kept is 1 and the vertex is compared with itself, which leaves an empty list;
    // callers must test the count afterwards.
    if (samePosition(*v[kept - 1], *v[0]))
        --kept;
    const bool removed = kept != n;
    v.resize(kept);
    if (paired)
        coords->resize(kept);
    return removed;
}

// Building from model data

ZagMaterial* ZagBody::findMaterial(const ZtArray<ZagMaterial*>& materials, const ZtStr& name)
{
    // The first material with the name wins, and null entries are passed over. The result is null
    // when no name matches.
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->name == name)
            return materials[i];
    return nullptr;
}

ZagVertex* ZagBody::lookUpVertex(int index, ZtArray<int>& map, const ZaMDVertices& data, int& used)
{
    // The map is indexed by section index minus one and holds the place in the body's vertices, or
    // -1 while the vertex has not been made. The caller must have checked that index is in range.
    int& slot = map[index - 1];
    if (slot != -1)
        return vertices[slot];
    const ZtPoint& p = data.coordinates[index - 1];
    auto* v = new ZagVertex;
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    // The array grows by a block, and used, not vertices.count(), tells where the real entries
    // end. With 10 vertices in the body, the first lookup grows the array to 110, stores at place
    // 10 and leaves used at 11.
    if (used >= vertices.count())
        vertices.resize(vertices.count() + VertexGrowth, nullptr);
    vertices[used] = v;
    slot = used++;
    return v;
}

namespace {

// The lists of one kind of a material group turned into vertex (and coordinate) arrays,
// each handed to make once duplicates are gone and at least minimum vertices remain.
template <class T, class Look, class Make>
void buildLists(const ZaMDIndexLists<T>& lists, int vertexCount, const ZtArray<ZaTextureCoords>& table,
                bool textured, int minimum, Look look, Make make)
{
    for (int l = 0; l < lists.listCount(); ++l) {
        const int n = lists.listSize(l);
        const T* list = lists.list(l);
        // One bad index drops the whole list, not just the entry. The test comes before any
        // lookup, as both the vertex map and the coordinate table are read without further checks.
        if (n <= 0 || !indicesInRange(list, n, vertexCount, table.count()))
            continue;
        ZtDArray<ZagVertex*> v;
        ZtDArray<ZaTextureCoords> coords;
        v.resize(n, nullptr);
        if (textured)
            coords.resize(n);
        for (int k = 0; k < n; ++k) {
            // Vertices are created before duplicates are removed, so a list that ends up too short
            // still leaves its vertices in the body, where removeUnusedVertices can prune them.
            v[k] = look(vertexIndexOf(list[k]));
            if (textured) {
                const ZaTextureCoords& c = table[coordIndexOf(list[k]) - 1];
                coords[k].s = c.s;
                coords[k].t = c.t;
            }
        }
        // Coordinates are handed over only for textured lists, so that each one that stays still
        // belongs to the vertex at the same place.
        ZagRemoveConsecutiveDuplicates(v, textured ? &coords : nullptr);
        if (v.count() >= minimum)
            make(v, coords);
    }
}

} // namespace

void ZagBody::buildGeometry(const ZtList<ZaMDMaterialGroup*>& groups, const ZaMDVertices* data,
                            const ZtArray<ZaTextureCoords>& textureCoords, const ZtArray<ZagBody*>& bodies,
                            const ZtArray<ZagMaterial*>& materials, const ZtArray<ZagSliderGroup*>& sliderGroups)
{
    // Without vertex data the count is 0, so indicesInRange refuses every non-empty list and the
    // look lambda never dereferences the null data pointer.
    const int vertexCount = data ? data->coordinates.count() : 0;
    ZtDArray<ZagSliderGroup*> noGroups;
    ZtDLListReadCursor cursor(groups);
    for (int g = 0; g < groups.count(); ++g, cursor.next()) {
        const ZaMDMaterialGroup* group = ZtList<ZaMDMaterialGroup*>::cell(cursor);
        if (!group)
            continue;
        ZtDArray<int> map;
        // The map starts afresh for each material group. A section vertex used by two groups
        // therefore becomes two body vertices, and sharing happens only inside one group.
        map.resize(vertexCount, -1);
        ZagMaterial* material = findMaterial(materials, group->materialName);
        // A missing material does not stop the build. The group's elements and bones get a null
        // material, which hasElementWithoutMaterial can later report for the elements.
        if (!material)
            std::cerr << "Couldn't find material " << (group->materialName.chars() ? group->materialName.chars() : "")
                      << "\n";
        addBones(*group, material);

        // New vertices go behind those already in the body, so earlier groups, and geometry from
        // before the call, stay in place.
        int used = vertices.count();
        auto look = [&](int index) { return lookUpVertex(index, map, *data, used); };
        // The strips get no swap flags. Code that walks them must accept an empty flag list, as
        // accumulateVertexNormals does by passing null.
        const ZtDArray<int> noSwaps;
        buildLists(group->polygons, vertexCount, textureCoords, false, 3,
                   look, [&](const ZtDArray<ZagVertex*>& v, const ZtDArray<ZaTextureCoords>&) {
                       auto* p = new ZagPolygon;
                       p->setVertices(v);
                       p->material = material;
                       addElement(p);
                   });
        buildLists(group->texturedPolygons, vertexCount, textureCoords, true, 3, look,
                   [&](const ZtDArray<ZagVertex*>& v, const ZtDArray<ZaTextureCoords>& c) {
                       auto* p = new ZagTexturedPolygon;
                       p->setVertices(v);
                       p->setTextureCoords(c);
                       p->material = material;
                       addElement(p);
                   });
        buildLists(group->triangleStrips, vertexCount, textureCoords, false, 3, look,
                   [&](const ZtDArray<ZagVertex*>& v, const ZtDArray<ZaTextureCoords>&) {
                       auto* m = new ZagTMesh;
                       m->setStrip(v, noSwaps);
                       m->material = material;
                       addElement(m);
                   });
        buildLists(group->texturedTriangleStrips, vertexCount, textureCoords, true, 3, look,
                   [&](const ZtDArray<ZagVertex*>& v, const ZtDArray<ZaTextureCoords>& c) {
                       auto* m = new ZagTexturedTMesh;
                       m->setStrip(v, noSwaps);
                       m->setTextureCoords(c);
                       m->material = material;
                       addElement(m);
                   });
        buildLists(group->lines, vertexCount, textureCoords, false, 2, look,
                   [&](const ZtDArray<ZagVertex*>& v, const ZtDArray<ZaTextureCoords>&) {
                       auto* line = new ZagLine;
                       line->setVertices(v);
                       line->lineWidth = group->lineWidth;
                       line->material = material;
                       addElement(line);
                   });
        // Cuts off the null slots that lookUpVertex added in advance. This must happen before the
        // next group, which starts at vertices.count(), and before code such as
        // removeUnusedVertices, which dereferences each entry.
        vertices.resize(used);
        if (data)
            attachEffects(*data, map, bodies, sliderGroups);
    }
}

void ZagBody::attachEffects(const ZaMDVertices& data, const ZtArray<int>& map, const ZtArray<ZagBody*>& bodies,
                            const ZtArray<ZagSliderGroup*>& sliderGroups)
{
    // Indices outside the section are skipped: data built in memory reaches here unchecked.
    auto vertexAt = [&](int index) -> ZagVertex* {
        // A value of -1 means that no list of this group used the vertex, so there is nothing in
        // the body to carry the effect.
        if (index < 1 || index > map.count() || map[index - 1] == -1)
            return nullptr;
        return vertices[map[index - 1]];
    };
    const ZtStr parentName = parent_ ? parent_->name() : ZtStr();
    ZtDLListReadCursor flex(data.effects.flexEffects);
    for (int f = 0; f < data.effects.flexEffects.count(); ++f, flex.next()) {
        const ZaMDFlexVEffects* entry = ZtList<ZaMDFlexVEffects*>::cell(flex);
        if (!entry)
            continue;
        const ZagBody* target = nullptr;
        // A flex entry naming the parent leaves target null and so becomes a plain flex effect,
        // which holds a weight but no body id. A name that matches none of the bodies ends up the
        // same way.
        if (entry->bodyName != parentName)
            for (int b = 0; b < bodies.count() && !target; ++b)
                if (bodies[b] && bodies[b]->name() == entry->bodyName)
                    target = bodies[b];
        for (int w = 0; w < entry->weights.count(); ++w) {
            const ZaMDFlexVEffects::Weight& weight = entry->weights[w];
            // Zero weights are dropped here, so they add no effect and do not by themselves make
            // the vertex count as having effects.
            ZagVertex* v = weight.weighting == 0.0f ? nullptr : vertexAt(weight.vertexIndex);
            if (!v)
                continue;
            if (target)
                v->addEffect(new ZagVertexFlex2Effect(weight.weighting, target->id()));
            else
                v->addEffect(new ZagVertexFlexEffect(weight.weighting));
        }
    }
    for (int e = 0; e < data.effects.blendEffects.count(); ++e) {
        const ZaMDBlendVEffects* entry = data.effects.blendEffects[e];
        if (!entry)
            continue;
        for (int k = 0; k < entry->vectors.count(); ++k) {
            const ZaMDBlendVEffects::Vector& vec = entry->vectors[k];
            ZagVertex* v = vertexAt(vec.vertexIndex);
            if (!v)
                continue;
            ZagSliderGroup* group = nullptr;
            for (int s = 0; s < sliderGroups.count() && !group; ++s)
                if (sliderGroups[s] && sliderGroups[s]->name == entry->sliderGroupName)
                    group = sliderGroups[s];
            // The effect is added even when no slider group was found. Its delta is then kept
            // while the group and index stay as the constructor left them.
            auto* effect = new ZagVertexBlendEffect;
            effect->delta = ZtPoint(vec.x, vec.y, vec.z);
            // Deformation reads the group's values at the index: keep the group only when
            // the index names one of its sliders.
            if (group && entry->sliderIndex >= 0 && entry->sliderIndex < group->sliderNames.count()) {
                effect->sliderGroup = group;
                effect->sliderIndex = entry->sliderIndex;
            }
            v->addEffect(effect);
        }
    }
}

// Element factories

namespace {

template <class E, class M>
E* buildElement(const M& model, ZagMaterial* material, ZtRedBlackTree& tree, const ZtDArray<ZagSliderGroup*>& groups)
{
    // The unique_ptr frees the element if build throws. After release the raw pointer belongs to
    // the caller, and the factories below hand it straight to addElement.
    std::unique_ptr<E> e(new E);
    e->build(model, tree, groups);
    e->material = material;
    return e.release();
}

} // namespace

ZagPolygon* ZagBody::newPolygon(const ZaPolygon& p, ZagMaterial* material, const ZtDArray<ZagSliderGroup*>& groups)
{
    // The vertices come through the newVertices tree rather than the body's array. adoptVertices
    // later moves what the tree holds into vertices, which must happen before code that walks the
    // array can see them.
    ZagPolygon* e = buildElement<ZagPolygon>(p, material, newVertices, groups);
    addElement(e);
    return e;
}

ZagPolygon* ZagBody::newPolygonFromFlexible(const ZaFlexiblePolygon& p, ZagMaterial* material,
                                            const ZtDArray<ZagSliderGroup*>& groups)
{
    ZagPolygon* e = buildElement<ZagPolygon>(p, material, newVertices, groups);
    addElement(e);
    return e;
}

ZagTexturedPolygon* ZagBody::newTexturedPolygon(const ZaTexturedPolygon& p, ZagMaterial* material,
                                                const ZtDArray<ZagSliderGroup*>& groups)
{
    ZagTexturedPolygon* e = buildElement<ZagTexturedPolygon>(p, material, newVertices, groups);
    addElement(e);
    return e;
}

ZagTMesh* ZagBody::newTMesh(const ZaTMesh& m, ZagMaterial* material, const ZtDArray<ZagSliderGroup*>& groups)
{
    ZagTMesh* e = buildElement<ZagTMesh>(m, material, newVertices, groups);
    addElement(e);
    return e;
}

ZagTexturedTMesh* ZagBody::newTexturedTMesh(const ZaTexturedTMesh& m, ZagMaterial* material,
                                            const ZtDArray<ZagSliderGroup*>& groups)
{
    ZagTexturedTMesh* e = buildElement<ZagTexturedTMesh>(m, material, newVertices, groups);
    addElement(e);
    return e;
}

// Element management

int ZagBody::addElement(Zag_BodyElement* element)
{
    // elementCount, not elements.count(), is the number of elements in use. With 500 elements in
    // 500 slots, the next call grows the array to 1000 and stores at place 500.
    if (elementCount >= elements.count())
        elements.resize(elements.count() + ElementGrowth, nullptr);
    elements[elementCount] = element;
    return elementCount++;
}

// Drops the spare null slots once building is done; a later addElement simply grows the array
// again.
void ZagBody::trimElements() { elements.resize(elementCount); }

bool ZagBody::removeElement(Zag_BodyElement* element)
{
    // The element leaves the draw lists before it is deleted, so they never hold a dangling
    // pointer. The opaque list is searched only when the transparent one did not hold it.
    if (!removeByMovingLast(transparentElements, element))
        removeByMovingLast(opaqueElements, element);
    for (int i = 0; i < elementCount; ++i) {
        if (elements[i] != element)
            continue;
        delete element;
        // The last element moves into the gap, so the order changes and the index of one other
        // element with it. Clearing the old last slot matters because clearGeometry deletes
        // whatever lies in the whole array, spare slots included.
        elements[i] = elements[elementCount - 1];
        elements[elementCount - 1] = nullptr;
        --elementCount;
        return true;
    }
    return false;
}

void ZagBody::removeElements(const ZtArray<Zag_BodyElement*>& list)
{
    std::set<Zag_BodyElement*> gone;
    for (int i = 0; i < list.count(); ++i)
        if (list[i])
            gone.insert(list[i]);
    // All three lists are filtered before anything is deleted. The element array keeps its length
    // with a null tail, while the two draw lists are cut to what remains.
    elementCount = keepAscending(elements, elementCount, gone);
    transparentElements.resize(keepAscending(transparentElements, transparentElements.count(), gone));
    opaqueElements.resize(keepAscending(opaqueElements, opaqueElements.count(), gone));
    // Each element once, even when the list names it twice.
    for (Zag_BodyElement* e : gone)
        delete e;
}

Zag_BodyElement* ZagBody::makeTextured(int index)
{
    // The index must name an element that is not null, as it is dereferenced at once.
    Zag_BodyElement* old = elements[index];
    if (old->elementType == Zag_BodyElement::Polygon) {
        auto* p = static_cast<ZagPolygon*>(old);
        // The textured element is copied from the plain one and takes its slot, and the old object
        // is deleted. Pointers to the old element are then invalid, so callers go on with the
        // returned one. Other kinds are returned unchanged.
        auto* t = new ZagTexturedPolygon(*p);
        // Gives one coordinate per vertex, so that code pairing the two lists by index stays in
        // range; the real values have to be filled in afterwards.
        t->texCoords.resize(t->vertexCount);
        elements[index] = t;
        delete old;
    } else if (old->elementType == Zag_BodyElement::TMesh) {
        auto* m = static_cast<ZagTMesh*>(old);
        auto* t = new ZagTexturedTMesh(*m);
        t->texCoords.resize(t->vertexCount);
        elements[index] = t;
        delete old;
    }
    return elements[index];
}

Zag_BodyElement* ZagBody::copyElement(const Zag_BodyElement& element, int bodyId, int parentBodyId,
                                      const ZtDArray<ZagSliderGroup*>* groups)
{
    const ZtDArray<ZagSliderGroup*> none;
    const ZtDArray<ZagSliderGroup*>& use = groups ? *groups : none;
    ZtDArray<ZagSliderGroup*> usedGroups;
    const int materialId = element.material ? element.material->id() : 0;
    // The copy goes by way of the model form: drawable vertices are turned into model vertices,
    // and the ordinary factories build a new element from them. The body ids go along because flex
    // effects refer to bodies. The new element's vertices pass through newVertices like those of
    // any other factory call.
    auto modelVertices = [&](ZtArray<ZaVertex>& out, ZagVertex* const* v, int n) {
        out.setSize(n);
        ZagVertex::toModelVertices(out, v, bodyId, id_, parentBodyId, parentId(), nullptr, usedGroups);
    };
    switch (element.elementType) {
    case Zag_BodyElement::Polygon:
    case Zag_BodyElement::TexturedPolygon: {
        const auto& p = static_cast<const ZagPolygon&>(element);
        ZtDArray<ZaVertex> v;
        modelVertices(v, p.vertices.items(), p.vertexCount);
        if (element.elementType == Zag_BodyElement::Polygon) {
            ZaPolygon model;
            model.setVertices(v);
            model.materialId = materialId;
            model.setBodyId(id_);
            newPolygon(model, element.material, use);
        } else {
            const auto& tp = static_cast<const ZagTexturedPolygon&>(element);
            ZaTexturedPolygon model;
            model.setVertices(v);
            model.setTextureCoords(tp.texCoords);
            model.recordFlag = tp.sprite;
            model.materialId = materialId;
            model.setBodyId(id_);
            // The transparency flag has no place in the model polygon built here, so it is copied
            // onto the finished element directly.
            newTexturedPolygon(model, element.material, use)->hasTransparentTexels = tp.hasTransparentTexels;
        }
        break;
    }
    case Zag_BodyElement::TMesh:
    case Zag_BodyElement::TexturedTMesh: {
        const auto& m = static_cast<const ZagTMesh&>(element);
        if (element.elementType == Zag_BodyElement::TMesh) {
            ZaTMesh model;
            modelVertices(model.vertices, m.vertices.items(), m.vertexCount);
            model.swapFlags = m.swapFlags;
            model.materialId = materialId;
            model.setBodyId(id_);
            newTMesh(model, element.material, use);
        } else {
            const auto& tm = static_cast<const ZagTexturedTMesh&>(element);
            ZaTexturedTMesh model;
            modelVertices(model.vertices, m.vertices.items(), m.vertexCount);
            model.swapFlags = m.swapFlags;
            model.materialId = materialId;
            model.setBodyId(id_);
            ZtDArray<ZaTextureCoords> coords(tm.texCoords);
            // Forces one coordinate per vertex before the strip is built, whatever length the
            // source list had.
            coords.resize(model.vertices.count());
            model.setTextureCoords(coords);
            newTexturedTMesh(model, element.material, use)->hasTransparentTexels = tm.hasTransparentTexels;
        }
        break;
    }
    default:
        break;
    }
    return elementCount > 0 ? elements[elementCount - 1] : nullptr;
}

bool ZagBody::hasElementWithoutMaterial(int* kind) const
{
    for (int i = 0; i < elementCount; ++i) {
        if (elements[i] && !elements[i]->material) {
            // The kind is written only when an element is found, so callers must not read it after
            // a false result.
            if (kind)
                *kind = elements[i]->elementType;
            return true;
        }
    }
    return false;
}

bool ZagBody::usesMaterial(const ZagMaterial* material) const
{
    // Both elements and bones are searched, since either can hold the pointer. A null argument
    // matches those that have no material.
    for (int i = 0; i < elementCount; ++i)
        if (elements[i] && elements[i]->material == material)
            return true;
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i].material == material)
            return true;
    return false;
}

void ZagBody::collectTextureCoords(ZtList<ZaTextureCoords*>& out) const
{
    for (int i = 0; i < elementCount; ++i) {
        const Zag_BodyElement* e = elements[i];
        const ZtDArray<ZaTextureCoords>* coords = nullptr;
        if (e && e->elementType == Zag_BodyElement::TexturedPolygon)
            coords = &static_cast<const ZagTexturedPolygon*>(e)->texCoords;
        else if (e && e->elementType == Zag_BodyElement::TexturedTMesh)
            coords = &static_cast<const ZagTexturedTMesh*>(e)->texCoords;
        if (!coords)
            continue;
        for (int k = 0; k < coords->count(); ++k)
            out.append(new ZaTextureCoords((*coords)[k].s, (*coords)[k].t));
    }
}

void ZagBody::clearGeometry()
{
    // The loop runs over the whole array, not just elementCount; deleting the null spare slots
    // does nothing.
    for (int i = 0; i < elements.count(); ++i)
        delete elements[i];
    elements.resize(0);
    elementCount = 0;
    for (int i = 0; i < vertices.count(); ++i)
        delete vertices[i];
    vertices.resize(0);
    // The effect records and the two draw lists hold bare pointers to what was just deleted, so
    // they must be emptied in the same step. The bones array is not touched.
    effectVertices.resize(0);
    transparentElements.resize(0);
    opaqueElements.resize(0);
}

void ZagBody::clearGeometryExceptBones()
{
    int kept = 0;
    for (int i = 0; i < elementCount; ++i) {
        Zag_BodyElement* e = elements[i];
        // Packs the kept elements to the front in their old order. kept never passes i, so no
        // entry is overwritten before it has been looked at.
        if (e && e->elementType == Zag_BodyElement::Bone)
            elements[kept++] = e;
        else
            delete e;
    }
    for (int i = elementCount; i < elements.count(); ++i)
        delete elements[i];
    elements.resize(kept);
    elementCount = kept;
    for (int i = 0; i < vertices.count(); ++i)
        delete vertices[i];
    vertices.resize(0);
    effectVertices.resize(0);
    transparentElements.resize(0);
    opaqueElements.resize(0);
}

// Vertices

void ZagBody::adoptVertices(ZtRedBlackTree& tree)
{
    // Tree vertices are added behind those already present. A caller that wants to replace the
    // array must empty it first, as weldVertices does.
    int next = vertices.count();
    vertices.resize(next + tree.count(), nullptr);
    ZtRedBlackTreeIterator it(tree);
    while (auto* v = static_cast<ZagVertex*>(it.next()))
        vertices[next++] = v;
    // The tree has to be emptied once the array holds the pointers; otherwise the next adoption
    // would add the same vertices again and clearGeometry would delete them twice.
    tree.clear();
    trimElements();
    // The effect records list the vertices that have effects, so they are rebuilt whenever the set
    // of vertices changes.
    rebuildEffectVertices();
}

// Merges surface vertices that share a position. The steps depend on their order: choose
// representatives and redirect surfaces, redirect lines, merge effects, and only then delete the
// displaced vertices and refill the array.
void ZagBody::weldVertices()
{
    // Representative of each position, and the vertices it displaced (each once).
    std::map<ZagVertex*, std::vector<ZagVertex*>> duplicates;
    std::map<ZagVertex*, ZagVertex*> representativeOf;
    for (int i = 0; i < elementCount; ++i) {
        Zag_BodyElement* e = elements[i];
        if (!e || !isSurface(e->elementType))
            continue;
        int n = 0;
        ZagVertex** v = e->vertices(n);
        for (int k = 0; k < n; ++k) {
            // The first vertex met at a position enters the tree and represents it; later ones get
            // that vertex back. A representative is itself in the tree, so it is never displaced
            // and one map lookup is enough to follow a vertex.
            auto* rep = static_cast<ZagVertex*>(newVertices.findOrInsert(v[k], ZagCompareVertexPositions));
            if (rep == v[k])
                continue;
            // Several elements can share the displaced vertex. Recording it once keeps its weights
            // from being counted twice and the vertex from being deleted twice.
            if (!representativeOf.count(v[k])) {
                representativeOf[v[k]] = rep;
                duplicates[rep].push_back(v[k]);
            }
            v[k] = rep;
        }
    }
    // Lines may share a displaced vertex: they follow its representative, so that nothing
    // points at a deleted vertex.
    for (int i = 0; i < elementCount; ++i) {
        Zag_BodyElement* e = elements[i];
        if (!e || e->elementType != Zag_BodyElement::Line)
            continue;
        auto* line = static_cast<ZagLine*>(e);
        for (int k = 0; k < line->vertexCount; ++k) {
            auto found = representativeOf.find(line->vertices[k]);
            if (found != representativeOf.end())
                line->vertices[k] = found->second;
        }
    }

    // Without a parent the id is -1, and the test on body below then leaves plain flex weights out
    // of the sums.
    const int parentBody = parent_ ? parent_->id() : -1;
    std::set<ZagVertex*> inTree;
    ZtRedBlackTreeIterator it(newVertices);
    while (auto* v = static_cast<ZagVertex*>(it.next())) {
        inTree.insert(v);
        std::vector<ZagVertex*>& dups = duplicates[v];
        std::map<int, float> sums;
        auto collect = [&](const ZagVertex& from) {
            for (int k = 0; k < from.effects.count(); ++k) {
                const Zag_VertexEffect* e = from.effects[k];
                int body = 0;
                float weight = 0.0f;
                // Types 2 and 3 are the two flex kinds. Type 2 stores no body id and means the
                // parent, so both can be summed by body and a type 3 effect that names the parent
                // merges with it.
                if (e->type == 2) {
                    body = parentBody;
                    weight = static_cast<const ZagVertexFlexEffect*>(e)->weight;
                } else if (e->type == 3) {
                    body = static_cast<const ZagVertexFlex2Effect*>(e)->bodyId;
                    weight = static_cast<const ZagVertexFlex2Effect*>(e)->weight;
                } else {
                    continue;
                }
                if (body > 0)
                    sums[body] += weight;
            }
        };
        collect(*v);
        for (ZagVertex* d : dups)
            collect(*d);
        // The old flex effects go only after collect has read them, as the merged ones replace
        // them.
        v->clearFlexEffects();
        // Weights are averaged over all merged vertices, and one without an effect for a body
        // counts as zero. Weights 0.8 and 0.4 for the same body give 1.2 * 0.5 = 0.6; 0.8 and none
        // give 0.4.
        const float share = 1.0f / float(dups.size() + 1);
        for (const auto& entry : sums) {
            const float w = entry.second * share;
            if (entry.first == parentBody)
                v->addEffect(new ZagVertexFlexEffect(w));
            else
                v->addEffect(new ZagVertexFlex2Effect(w, entry.first));
        }
        for (ZagVertex* d : dups) {
            for (int k = 0; k < d->effects.count(); ++k)
                if (d->effects[k]->type != 2 && d->effects[k]->type != 3)
                    v->addEffect(d->effects[k]->cloneDrawable());
        }
    }
    // The body keeps owning the vertices that no surface uses (lines and other elements
    // still point at them); the displaced ones are deleted.
    std::vector<ZagVertex*> others;
    // This must run before the array is emptied. Tree members are left out because adoptVertices
    // adds them, and displaced ones because they are about to be deleted.
    for (int i = 0; i < vertices.count(); ++i) {
        ZagVertex* v = vertices[i];
        if (v && !inTree.count(v) && !representativeOf.count(v))
            others.push_back(v);
    }
    for (const auto& entry : representativeOf)
        delete entry.first;
    vertices.resize(0);
    adoptVertices(newVertices);
    for (ZagVertex* v : others)
        vertices.append(v);
    // adoptVertices has already rebuilt the effect records, but without these late additions, so a
    // second rebuild takes them in.
    if (!others.empty())
        rebuildEffectVertices();
}

// Marks used vertices through their normals instead of a separate set: all normals go to zero,
// then each vertex an element points at gets (1, 0, 0). The array must hold no null entries.
void ZagBody::removeUnusedVertices()
{
    elements.resize(elementCount);
    for (int i = 0; i < vertices.count(); ++i) {
        vertices[i]->normal[0] = vertices[i]->normal[1] = vertices[i]->normal[2] = 0.0f;
    }
    for (int i = 0; i < elementCount; ++i) {
        int n = 0;
        // elementVertices also covers lines, so vertices used only by a line survive.
        ZagVertex** v = elements[i] ? elementVertices(elements[i], n) : nullptr;
        for (int k = 0; v && k < n; ++k) {
            v[k]->normal[0] = 1.0f;
            v[k]->normal[1] = 0.0f;
            v[k]->normal[2] = 0.0f;
        }
    }
    auto marked = [](const ZagVertex* v) { return v->normal[0] == 1.0f && v->normal[1] == 0.0f && v->normal[2] == 0.0f; };
    // The effect records go first, because marked reads the vertex through the record and the
    // unused vertices are still alive at this point.
    for (int i = 0; i < effectVertices.count();) {
        if (marked(effectVertices[i].vertex)) {
            // The index advances only when the entry stays. After a removal the former last entry
            // sits at i and has to be tested too.
            ++i;
            continue;
        }
        effectVertices[i] = effectVertices[effectVertices.count() - 1];
        effectVertices.resize(effectVertices.count() - 1);
    }
    for (int i = 0; i < vertices.count();) {
        if (marked(vertices[i])) {
            ++i;
            continue;
        }
        delete vertices[i];
        vertices[i] = vertices[vertices.count() - 1];
        vertices.resize(vertices.count() - 1);
    }
    // The marks have overwritten the real normals, so they are summed again from the stored face
    // normals, which pruning did not change.
    if (normalsComputed) {
        accumulateVertexNormals();
        normalizeVertexNormals();
    }
}

void ZagBody::rebuildEffectVertices()
{
    // Counts first to size the array exactly, then fills it. Both loops must use the same test, or
    // records would be left empty or written past the end.
    hasDeformingEffects = false;
    int n = 0;
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i] && vertices[i]->hasEffects())
            ++n;
    effectVertices.resize(0);
    effectVertices.resize(n);
    int k = 0;
    for (int i = 0; i < vertices.count(); ++i) {
        ZagVertex* v = vertices[i];
        if (!v || !v->hasEffects())
            continue;
        ZagBody_EffectVertex& r = effectVertices[k++];
        // The current position and normal are taken as the rest state, so this must run while the
        // vertices are undeformed.
        r.restPosition = ZtPoint(v->x, v->y, v->z);
        r.restNormal = ZtPoint(v->normal[0], v->normal[1], v->normal[2]);
        r.vertex = v;
        for (int e = 0; e < v->effects.count() && !hasDeformingEffects; ++e) {
            const int type = v->effects[e]->type;
            // Types 2, 3 and 4 count as deforming. A vertex with only other effects still gets a
            // record but does not set the flag.
            if (type == 2 || type == 3 || type == 4)
                hasDeformingEffects = true;
        }
    }
}

void ZagBody::removeFlexEffectsOf(int bodyId)
{
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i])
            vertices[i]->removeFlexEffectsOf(bodyId, parentId_);
}

void ZagBody::transferFlexWeights(int a, int b, int c, int d)
{
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i])
            vertices[i]->moveFlexWeight(b, d, id_, a, c);
}

void ZagBody::transformNewVertices(const ZtCoordSystem& m)
{
    // Only vertices still waiting in the tree are moved; those already adopted into the body's
    // array stay where they are.
    ZtRedBlackTreeIterator it(newVertices);
    while (auto* v = static_cast<ZagVertex*>(it.next()))
        v->transform(m);
    extentsValid = false;
}

void ZagBody::collectNewVertices(ZtArray<ZagVertex*>& out)
{
    // Works on a growable copy and assigns it back, so what out already held stays in front. The
    // tree keeps its vertices, and out merely points at them.
    ZtDArray<ZagVertex*> grown(out);
    ZtRedBlackTreeIterator it(newVertices);
    while (auto* v = static_cast<ZagVertex*>(it.next()))
        grown.append(v);
    out = grown;
}

// Normals

void ZagBody::computeFaceNormals()
{
    for (int i = 0; i < elementCount; ++i) {
        Zag_BodyElement* e = elements[i];
        if (!e)
            continue;
        if (e->elementType == Zag_BodyElement::Polygon || e->elementType == Zag_BodyElement::TexturedPolygon)
            static_cast<ZagPolygon*>(e)->computeNormal();
        else if (e->elementType == Zag_BodyElement::TMesh || e->elementType == Zag_BodyElement::TexturedTMesh)
            static_cast<ZagTMesh*>(e)->computeNormals();
    }
}

void ZagBody::accumulateVertexNormals()
{
    // Sums from an earlier pass must go first, or the old normals would be added to the new ones.
    if (normalsComputed)
        for (int i = 0; i < vertices.count(); ++i)
            vertices[i]->normal[0] = vertices[i]->normal[1] = vertices[i]->normal[2] = 0.0f;
    auto add = [](ZagVertex* v, const float* n) {
        v->normal[0] += n[0];
        v->normal[1] += n[1];
        v->normal[2] += n[2];
    };
    for (int i = 0; i < elementCount; ++i) {
        Zag_BodyElement* e = elements[i];
        if (!e)
            continue;
        if (e->elementType == Zag_BodyElement::Polygon || e->elementType == Zag_BodyElement::TexturedPolygon) {
            auto* p = static_cast<ZagPolygon*>(e);
            const float n[3] = {p->normal.x, p->normal.y, p->normal.z};
            // A vertex shared by several faces collects the normal of each. Faces with (1, 0, 0)
            // and (0, 1, 0) give (1, 1, 0), which normalizeVertexNormals turns into about (0.707,
            // 0.707, 0).
            for (int k = 0; k < p->vertexCount; ++k)
                add(p->vertices[k], n);
        } else if (e->elementType == Zag_BodyElement::TMesh || e->elementType == Zag_BodyElement::TexturedTMesh) {
            auto* m = static_cast<ZagTMesh*>(e);
            // Skips strips whose face normals have not been filled in, since the reads below are
            // not checked against the size.
            if (m->normals.count() < 3 * m->vertexCount)
                continue;
            ZagForEachStripTriangle(m->vertexCount, m->swapFlags.count() >= m->vertexCount ? m->swapFlags.items() : nullptr,
                                    [&](int t, int a, int b, int c) {
                                        // Three floats per triangle: triangle 2 reads floats 6 to
                                        // 8. The swap flags go to the walk only when there is one
                                        // for every vertex.
                                        const float* n = m->normals.items() + 3 * t;
                                        add(m->vertices[a], n);
                                        add(m->vertices[b], n);
                                        add(m->vertices[c], n);
                                    });
        }
    }
}

void ZagBody::normalizeVertexNormals()
{
    for (int i = 0; i < vertices.count(); ++i) {
        float* n = vertices[i]->normal;
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex without faces, or whose face normals cancel out, keeps the zero vector instead
        // of being divided by zero.
        if (length > 0.0f) {
            n[0] /= length;
            n[1] /= length;
            n[2] /= length;
        }
    }
}

void ZagBody::computeNormals()
{
    // The face normals must come first because the vertex normals are sums of them. The flag set
    // at the end makes the next pass start from zero and lets removeUnusedVertices restore
    // normals.
    computeFaceNormals();
    accumulateVertexNormals();
    normalizeVertexNormals();
    normalsComputed = true;
}

void ZagBody::computeVertexNormals()
{
    // Uses the face normals as they are stored. After vertices have moved, computeNormals is the
    // one that refreshes both.
    accumulateVertexNormals();
    normalizeVertexNormals();
    normalsComputed = true;
}

void ZagBody::updateNormals()
{
    if (vertices.count() > 0)
        computeNormals();
}

// Extents

void ZagBody::computeExtents()
{
    // Starts from an inverted box, so that the first value met replaces each limit.
    minX = minY = minZ = FLT_MAX;
    maxX = maxY = maxZ = -FLT_MAX;
    // Elements take precedence: as soon as the body has one, its bones no longer count towards the
    // box.
    if (elementCount > 0) {
        for (int i = 0; i < elementCount; ++i) {
            const Zag_BodyElement* e = elements[i];
            if (!e)
                continue;
            minX = std::min(minX, e->minX());
            maxX = std::max(maxX, e->maxX());
            minY = std::min(minY, e->minY());
            maxY = std::max(maxY, e->maxY());
            minZ = std::min(minZ, e->minZ());
            maxZ = std::max(maxZ, e->maxZ());
        }
    } else if (bones.count() > 0) {
        // The comparison uses the bone's value, the stored value includes the margin.
        auto lower = [](float& current, float bone) {
            if (bone < current)
                current = bone - BoneExtentMargin;
        };
        auto raise = [](float& current, float bone) {
            if (bone > current)
                current = bone + BoneExtentMargin;
        };
        // Against the starting FLT_MAX, a lower end of 0.0 is stored as -0.06. A later bone with
        // -0.05 is not below that and changes nothing.
        for (int i = 0; i < bones.count(); ++i) {
            const ZagBone& b = bones[i];
            lower(minX, b.minX());
            raise(maxX, b.maxX());
            lower(minY, b.minY());
            raise(maxY, b.maxY());
            lower(minZ, b.minZ());
            raise(maxZ, b.maxZ());
        }
    } else {
        // A body without elements and bones gets a box from -1 to 1, so its size is 2 rather than
        // something undefined.
        minX = minY = minZ = -1.0f;
        maxX = maxY = maxZ = 1.0f;
    }
    extentsValid = true;
}

float ZagBody::extentSize()
{
    if (!extentsValid)
        computeExtents();
    return std::max(maxX - minX, std::max(maxY - minY, maxZ - minZ));
}

float ZagBody::extentRadius()
{
    if (!extentsValid)
        computeExtents();
    // The limits are still at their starting value when every element slot was null, and such a
    // body has radius 0.
    if (minX == FLT_MAX)
        return 0.0f;
    const float values[6] = {minX, maxX, minY, maxY, minZ, maxZ};
    float r = 0.0f;
    // The result is the largest distance from the origin along one axis, not to a corner of the
    // box. Limits of -3 and 1 give 3.
    for (float v : values)
        r = std::max(r, std::fabs(v));
    return r;
}

void ZagBody::boundingExtents(float& x0, float& x1, float& y0, float& y1, float& z0, float& z1, float margin,
                              int sides)
{
    x0 = y0 = z0 = FLT_MAX;
    x1 = y1 = z1 = -FLT_MAX;
    if (elementCount > 0) {
        if (!extentsValid)
            computeExtents();
        // With elements present, the cached box is returned as it is, and margin and sides have no
        // effect.
        x0 = minX, x1 = maxX, y0 = minY, y1 = maxY, z0 = minZ, z1 = maxZ;
        return;
    }
    // A body with neither elements nor bones answers the inverted box, lower limits at FLT_MAX and
    // upper at -FLT_MAX. Merging it with min and max changes nothing, but it must not be used as a
    // real size.
    if (bones.count() == 0)
        return;
    for (int i = 0; i < bones.count(); ++i) {
        float b[6];
        // A number of sides below 3 cannot form a cross-section, so it selects each bone's own
        // setting. The six values come as low and high for x, y and z in turn.
        bones[i].extent(b[0], b[1], b[2], b[3], b[4], b[5], margin, sides < 3 ? bones[i].sides : sides);
        x0 = std::min(x0, b[0]), x1 = std::max(x1, b[1]);
        y0 = std::min(y0, b[2]), y1 = std::max(y1, b[3]);
        z0 = std::min(z0, b[4]), z1 = std::max(z1, b[5]);
    }
    // The fixed margin is added once around the joined box, on top of the margin already applied
    // to each bone.
    x0 -= BoneExtentMargin, y0 -= BoneExtentMargin, z0 -= BoneExtentMargin;
    x1 += BoneExtentMargin, y1 += BoneExtentMargin, z1 += BoneExtentMargin;
}

void ZagBody::printExtents(std::ostream& out)
{
    if (!extentsValid)
        computeExtents();
    out << (name_.chars() ? name_.chars() : "") << " (" << id_ << "): " << minX << " " << maxX << ", " << minY << " "
        << maxY << ", " << minZ << " " << maxZ << "\n";
}

// Bones

void ZagBody::addBones(const ZaMDMaterialGroup& group, ZagMaterial* material)
{
    for (int i = 0; i < group.bones.count(); ++i) {
        ZagBone bone;
        bone.material = material;
        // append answers the stored bone, so the model data is set on the copy in the array and
        // not on the local one. Extents are not updated here, unlike in addBoneFromModel.
        bones.append(bone).setFromModelBone(group.bones[i]);
    }
}

void ZagBody::addBone(const ZagBone& bone)
{
    // The rebuild is done on the stored copy, and must come before computeExtents reads the bone's
    // limits.
    bones.append(bone).rebuild();
    computeExtents();
}

void ZagBody::addBoneFromModel(const ZaMDBone& bone, ZagMaterial* material)
{
    ZagBone b;
    b.material = material;
    bones.append(b).setFromModelBone(bone);
    computeExtents();
}

void ZagBody::clearBones()
{
    bones.resize(0);
    computeExtents();
}

void ZagBody::updateBones()
{
    for (int i = 0; i < bones.count(); ++i)
        bones[i].rebuild();
    // Bones shape the box only while the body has no elements, so otherwise the extents need no
    // update.
    if (elementCount == 0)
        computeExtents();
}

void ZagBody::setBoneSides(int sides)
{
    // Only stores the number. boundingExtents reads it when it is called with fewer than 3 sides.
    for (int i = 0; i < bones.count(); ++i)
        bones[i].sides = sides;
}

// Materials

void ZagBody::collectMaterials(ZtArray<ZagMaterial*>& out) const
{
    std::vector<ZagMaterial*> found;
    auto add = [&](ZagMaterial* m) {
        // Each material appears once, in the order first met, bones before elements. Null is
        // collected like any other value, so users of the result must test for it as
        // hasTransparentMaterial does.
        if (std::find(found.begin(), found.end(), m) == found.end())
            found.push_back(m);
    };
    for (int i = 0; i < bones.count(); ++i)
        add(bones[i].material);
    for (int i = 0; i < elementCount; ++i)
        if (elements[i])
            add(elements[i]->material);
    out.setSize(int(found.size()));
    for (int i = 0; i < out.count(); ++i)
        out[i] = found[i];
}

bool ZagBody::hasTransparentMaterial() const
{
    ZtDArray<ZagMaterial*> materials;
    collectMaterials(materials);
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->transparent)
            return true;
    return false;
}

void ZagBody::chooseMainMaterial()
{
    // A vector keeps the materials in the order first met, so the choice between equal counts does
    // not depend on pointer addresses. Bones are not counted.
    std::vector<std::pair<ZagMaterial*, int>> counts;
    for (int i = 0; i < elementCount; ++i) {
        ZagMaterial* m = elements[i] ? elements[i]->material : nullptr;
        if (!m)
            continue;
        auto at = std::find_if(counts.begin(), counts.end(), [m](const std::pair<ZagMaterial*, int>& c) {
            return c.first == m;
        });
        if (at == counts.end())
            counts.emplace_back(m, 1);
        else
            ++at->second;
    }
    mainMaterial = nullptr;
    int best = 0;
    for (const auto& c : counts) {
        // The strict comparison lets the first material met win a tie: counts of 2, 3 and 3 choose
        // the second. Without any element that has a material, the main material stays null.
        if (c.second > best) {
            best = c.second;
            mainMaterial = c.first;
        }
    }
}
