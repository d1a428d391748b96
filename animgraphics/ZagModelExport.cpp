// A body's drawable geometry back in keyword form: its VERTICES section with FLEX and
// BLEND effects, and its GEOMETRY section with one material group per material. Vertex and
// texture-coordinate numbers are 1-based.
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "ZaModelData.h"
#include "ZagBody.h"
#include "ZagModel.h"
#include "ZagSliderGroup.h"

namespace {

// (s, t) pairs by exact value, s first; every NaN counts as one value.
struct CoordLess
{
    // A NaN sorts after every number, and two NaNs are equivalent: less(1, NaN) is true, less(NaN,
    // 1) and less(NaN, NaN) are false. With a plain < a NaN would seem equivalent to every number,
    // which breaks the strict weak ordering std::map requires. 0.0 and -0.0 count as the same
    // value.
    static bool less(float a, float b)
    {
        const bool na = std::isnan(a);
        const bool nb = std::isnan(b);
        if (na || nb)
            return !na && nb;
        return a < b;
    }
    bool operator()(const std::pair<float, float>& a, const std::pair<float, float>& b) const
    {
        if (less(a.first, b.first))
            return true;
        if (less(b.first, a.first))
            return false;
        // Reached only when the s values are equivalent, so (0.5, 0.2) comes before (0.5, 0.7) by
        // t.
        return less(a.second, b.second);
    }
};

using VertexNumbers = std::map<const ZagVertex*, int>;
using CoordNumbers = std::map<std::pair<float, float>, int, CoordLess>;

int numberOf(const VertexNumbers& numbers, const ZagVertex* v)
{
    // Real numbers start at 1, which leaves 0 free to mean a vertex that is not in the exported
    // array, null included.
    auto it = numbers.find(v);
    return it == numbers.end() ? 0 : it->second;
}

void numberCoords(const ZtDArray<ZaTextureCoords>& coords, int count, CoordNumbers& numbers, ZaMDGeometry& geometry)
{
    // Stops at the shorter of the vertex count and the coordinate array, so surplus coordinates
    // are not exported and missing ones are not read.
    for (int k = 0; k < count && k < coords.count(); ++k) {
        const std::pair<float, float> key(coords[k].s, coords[k].t);
        if (numbers.count(key))
            continue;
        geometry.textureCoordinates.append(ZaTextureCoords(coords[k].s, coords[k].t));
        // The count is taken after the append and is therefore the 1-based number. The pairs (0,
        // 0), (1, 0), (0, 0) get the numbers 1, 2, 1 and fill two entries.
        numbers[key] = geometry.textureCoordinates.count();
    }
}

// Returns 0 for a vertex without a coordinate. The numbers must already have been assigned by
// numberCoords for the same body.
int coordNumber(const CoordNumbers& numbers, const ZtDArray<ZaTextureCoords>& coords, int k)
{
    if (k >= coords.count())
        return 0;
    auto it = numbers.find(std::make_pair(coords[k].s, coords[k].t));
    return it == numbers.end() ? 0 : it->second;
}

// The vertex numbers of an element, and (textured) their texture-coordinate numbers.
void plainList(ZaMDIndexLists<int>& lists, ZagVertex* const* v, int n, const VertexNumbers& numbers)
{
    std::vector<int> list;
    // An unknown vertex is entered as 0 and not skipped, so the list keeps the element's n
    // positions.
    for (int k = 0; k < n; ++k)
        list.push_back(numberOf(numbers, v[k]));
    lists.appendList(list.data(), static_cast<int>(list.size()));
}

void texturedList(ZaMDIndexLists<ZaMDTVertexIndex>& lists, ZagVertex* const* v, int n,
                  const ZtDArray<ZaTextureCoords>& coords, const VertexNumbers& numbers, const CoordNumbers& coordNumbers)
{
    std::vector<ZaMDTVertexIndex> list;
    // Vertex and coordinate numbers are looked up independently, so a corner with a known vertex
    // but no coordinate becomes, for example, (4, 0).
    for (int k = 0; k < n; ++k)
        list.emplace_back(numberOf(numbers, v[k]), coordNumber(coordNumbers, coords, k));
    lists.appendList(list.data(), static_cast<int>(list.size()));
}

using BlendVectors = std::map<std::pair<int, int>, std::vector<ZaMDBlendVEffects::Vector>>;

// The VERTICES section: vertex k of the array is number k + 1.
void numberVertices(const ZtDArray<ZagVertex*>& vertices, const ZtStr& exportName, ZaMDVertices& section,
                    VertexNumbers& numbers)
{
    ZaMDVerticesNameForBody(section.name, exportName);
    for (int k = 0; k < vertices.count(); ++k) {
        const ZagVertex* v = vertices[k];
        // A null vertex still takes up a coordinate entry, as a default point. Skipping it would
        // shift the later vertices away from number k + 1.
        section.coordinates.append(v ? ZtPoint(v->x, v->y, v->z) : ZtPoint());
        // emplace keeps the first number if the same vertex occurs again: one found at indices 0
        // and 3 is referred to as 1.
        if (v)
            numbers.emplace(v, k + 1);
    }
}

// What the vertex effects refer to: the flex bodies in order of first mention, and the
// blend vectors by (slider group id, slider index).
struct EffectSources
{
    std::vector<const ZagBody*> flexBodies;
    BlendVectors blends;

    // Bodies are matched by id, which keeps one entry per flex body even if many vertices mention
    // it.
    bool listed(int id) const
    {
        for (const ZagBody* f : flexBodies)
            if (f->id() == id)
                return true;
        return false;
    }
};

// The effect's type decides which class it is cast to, so the two must agree. Type 2 stands for
// the body's parent, type 3 names a body by id, and type 4 carries a slider vector.
void noteEffect(EffectSources& sources, const Zag_VertexEffect* effect, int number, const ZagBody* parent,
                const ZtDArray<ZagBody*>& bodies)
{
    if (effect->type == 2) {
        // Body 0 is not listed as a flex body, so weights towards a parent with id 0 produce no
        // FLEX effect.
        if (parent && parent->id() != 0 && !sources.listed(parent->id()))
            sources.flexBodies.push_back(parent);
    } else if (effect->type == 3) {
        const int id = static_cast<const ZagVertexFlex2Effect*>(effect)->bodyId;
        // The id indexes the slot array directly, so the range is tested first; an id that leads
        // to an empty slot is ignored.
        if (id > 0 && id < bodies.count() && bodies[id] && !sources.listed(id))
            sources.flexBodies.push_back(bodies[id]);
    } else if (effect->type == 4) {
        const auto* b = static_cast<const ZagVertexBlendEffect*>(effect);
        // Vectors are grouped by slider as they are found, which leaves them in ascending vertex
        // number; an effect without a slider group has nothing to be filed under.
        if (b->sliderGroup)
            sources.blends[std::make_pair(b->sliderGroup->id, b->sliderIndex)].emplace_back(b->delta.x, b->delta.y,
                                                                                           b->delta.z, number);
    }
}

void collectEffectSources(EffectSources& sources, const ZtDArray<ZagVertex*>& vertices, const ZagBody* parent,
                          const ZtDArray<ZagBody*>& bodies)
{
    for (int k = 0; k < vertices.count(); ++k) {
        const ZagVertex* v = vertices[k];
        if (!v)
            continue;
        // The order of this walk, vertices first and then their effects, fixes the order in which
        // flex bodies are listed and later written.
        for (int e = 0; e < v->effects.count(); ++e)
            noteEffect(sources, v->effects[e], k + 1, parent, bodies);
    }
}

// The FLEX effect towards f: the two-body flex weights naming f, and the flex weights
// towards the body's parent when that is f.
void addFlexEffect(ZaMDVertexEffects& effects, const ZagBody* f, const ZagBody* parent,
                   const ZtDArray<ZagVertex*>& vertices)
{
    ZaMDFlexVEffects flex;
    flex.bodyName = ZagModel::exportName(f->name());
    for (int k = 0; k < vertices.count(); ++k) {
        const ZagVertex* v = vertices[k];
        if (!v)
            continue;
        for (int e = 0; e < v->effects.count(); ++e) {
            const Zag_VertexEffect* effect = v->effects[e];
            // Both kinds of weight go into the same effect because they name the same body. If f
            // is the parent, its type 2 weights and the type 3 weights that carry its id end up in
            // one list.
            if (effect->type == 3 && static_cast<const ZagVertexFlex2Effect*>(effect)->bodyId == f->id())
                flex.weights.append(
                    ZaMDFlexVEffects::Weight(static_cast<const ZagVertexFlex2Effect*>(effect)->weight, k + 1));
            else if (effect->type == 2 && parent == f)
                flex.weights.append(
                    ZaMDFlexVEffects::Weight(static_cast<const ZagVertexFlexEffect*>(effect)->weight, k + 1));
        }
    }
    if (flex.weights.count() > 0)
        effects.addFlexEffect(flex);
}

// One BLEND effect per slider that has vectors, groups in slot order, sliders in order.
void addBlendEffects(ZaMDVertexEffects& effects, const ZtDArray<ZagSliderGroup*>& sliderGroups,
                     const BlendVectors& blends)
{
    for (int g = 0; g < sliderGroups.count(); ++g) {
        const ZagSliderGroup* group = sliderGroups[g];
        if (!group)
            continue;
        for (int s = 0; s < group->sliderNames.count(); ++s) {
            // The lookup is driven by the model's groups and their sliderNames, so vectors whose
            // group id or slider index is not found there are not written.
            auto it = blends.find(std::make_pair(group->id, s));
            if (it == blends.end() || it->second.empty())
                continue;
            ZaMDBlendVEffects blend;
            blend.sliderGroupName = group->name;
            blend.sliderIndex = s;
            for (const auto& vector : it->second)
                blend.vectors.append(vector);
            effects.addBlendEffect(blend);
        }
    }
}

// The texture coordinates of the textured elements, each (s, t) pair once, in element order.
void numberTextureCoords(const ZagBody* body, CoordNumbers& coordNumbers, ZaMDGeometry& geometry)
{
    // This pass covers the whole body before any element is written, because the material groups
    // share one coordinate list and refer to it by number.
    for (int i = 0; i < body->elementCount; ++i) {
        const Zag_BodyElement* e = body->elements[i];
        if (!e)
            continue;
        if (e->elementType == Zag_BodyElement::TexturedPolygon) {
            const auto* p = static_cast<const ZagTexturedPolygon*>(e);
            numberCoords(p->texCoords, p->vertexCount, coordNumbers, geometry);
        } else if (e->elementType == Zag_BodyElement::TexturedTMesh) {
            const auto* m = static_cast<const ZagTexturedTMesh*>(e);
            numberCoords(m->texCoords, m->vertexCount, coordNumbers, geometry);
        }
    }
}

// One element as a list of its kind; lines and other kinds are not exported.
void appendElement(ZaMDMaterialGroup& group, const Zag_BodyElement* e, const VertexNumbers& numbers,
                   const CoordNumbers& coordNumbers)
{
    // elementType is the only guide to the concrete class, so it must match the object. Each kind
    // goes to its own list in the group, which means element order is kept only within a kind.
    switch (e->elementType) {
    case Zag_BodyElement::Polygon: {
        const auto* p = static_cast<const ZagPolygon*>(e);
        plainList(group.polygons, p->vertices.items(), p->vertexCount, numbers);
        break;
    }
    case Zag_BodyElement::TexturedPolygon: {
        const auto* p = static_cast<const ZagTexturedPolygon*>(e);
        texturedList(group.texturedPolygons, p->vertices.items(), p->vertexCount, p->texCoords, numbers,
                     coordNumbers);
        break;
    }
    case Zag_BodyElement::TMesh: {
        const auto* m = static_cast<const ZagTMesh*>(e);
        plainList(group.triangleStrips, m->vertices.items(), m->vertexCount, numbers);
        break;
    }
    case Zag_BodyElement::TexturedTMesh: {
        const auto* m = static_cast<const ZagTexturedTMesh*>(e);
        texturedList(group.texturedTriangleStrips, m->vertices.items(), m->vertexCount, m->texCoords, numbers,
                     coordNumbers);
        break;
    }
    default:
        break;
    }
}

// The MATERIAL_GROUP of one material: its bones, then its elements in element order.
void fillMaterialGroup(ZaMDMaterialGroup& group, const ZagBody* body, const ZagMaterial* material,
                       const VertexNumbers& numbers, const CoordNumbers& coordNumbers)
{
    group.materialName = ZagModel::exportName(material->name);
    // Bones and elements are assigned by comparing material pointers, not names, so two materials
    // with equal names still give separate groups.
    for (int b = 0; b < body->bones.count(); ++b)
        if (body->bones[b].material == material)
            group.bones.append(ZaMDBone(body->bones[b].start, body->bones[b].end));
    for (int i = 0; i < body->elementCount; ++i) {
        const Zag_BodyElement* e = body->elements[i];
        if (e && e->material == material)
            appendElement(group, e, numbers, coordNumbers);
    }
}

} // namespace

// Vertices are numbered first, then the effects and elements that refer to those numbers are
// built. The numbering starts afresh for each call, and elements can only refer to vertices in the
// array passed in.
void ZagModel::exportBodyGeometry(ZaModelData& data, ZagBody* body, const ZtStr& exportName,
                                  const ZtDArray<ZagVertex*>& vertices) const
{
    // Has to come before the first coordinate is read, since the sections below copy the vertices
    // as they stand.
    body->restoreAllVertices();

    VertexNumbers numbers;
    ZaMDVertices section;
    numberVertices(vertices, exportName, section, numbers);

    const ZagBody* parent = body->parent();
    EffectSources sources;
    // The sources are gathered over all vertices before any effect is built, because each FLEX
    // effect gathers its weights from the whole array.
    collectEffectSources(sources, vertices, parent, bodies);
    ZaMDVertexEffects effects;
    for (const ZagBody* f : sources.flexBodies)
        addFlexEffect(effects, f, parent, vertices);
    addBlendEffects(effects, sliderGroups, sources.blends);
    if (!effects.isEmpty())
        section.addEffects(effects);
    // With an empty vertex array no VERTICES section is added, and the geometry is then left
    // without a verticesName, so it does not point to a section that was never added.
    const bool withVertices = section.coordinates.count() > 0;
    if (withVertices)
        data.addVertices(section);

    ZaMDGeometry geometry;
    geometry.bodyName = exportName;
    if (withVertices)
        geometry.verticesName = section.name;

    CoordNumbers coordNumbers;
    numberTextureCoords(body, coordNumbers, geometry);

    ZtDArray<ZagMaterial*> used;
    body->collectMaterials(used);
    for (int u = 0; u < used.count(); ++u) {
        // Null materials are passed over, so an element without a material ends up in no group.
        if (!used[u])
            continue;
        ZaMDMaterialGroup group;
        fillMaterialGroup(group, body, used[u], numbers, coordNumbers);
        if (group.elementCount() > 0)
            geometry.addMaterialGroup(group);
    }
    // A body whose materials yield no group adds no GEOMETRY section, though its vertices may
    // already have been added.
    if (geometry.materialGroups.count() > 0)
        data.addGeometry(geometry);
}

// Each body is exported under its own name and with its own vertices; null entries in the list are
// passed over.
void ZagModel::exportBodiesGeometry(ZaModelData& data, const ZtDArray<ZagBody*>& list) const
{
    for (int i = 0; i < list.count(); ++i)
        if (list[i])
            exportBodyGeometry(data, list[i], exportName(list[i]->name()), list[i]->vertices);
}
