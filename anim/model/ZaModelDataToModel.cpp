// Model data to model: slider groups, materials, bodies and, per GEOMETRY section, the
// elements of one body with the vertex effects of their vertices.
#include <vector>

#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZtStatus.h"

namespace {

// Sections of this name are treated apart in addMaterialsToModel: one is skipped when the caller
// wants no bone material or when the model already has it, so it is not renamed to bone_material_2
// as another repeated material would be.
const char* const BoneMaterialName = "bone_material";

// The per-point effect lists of one GEOMETRY's VERTICES section; owns the effects.
class EffectTable
{
public:
    // There is one list per point, and the table keeps this size for its whole life. With 0 points
    // it has no valid index at all.
    explicit EffectTable(int points) : lists_(static_cast<size_t>(points)) {}
    // The vertices received clones, so they can outlive the table when the effects added to it are
    // deleted here.
    ~EffectTable()
    {
        for (ZtList<Za_VertexEffect*>& list : lists_)
            ZaDeleteListElements(list);
    }
    // A copy would hold the same effect pointers and both destructors would delete them.
    EffectTable(const EffectTable&) = delete;
    EffectTable& operator=(const EffectTable&) = delete;

    // index counts from 1 and has been checked.
    void add(int index, Za_VertexEffect* effect) { lists_[static_cast<size_t>(index - 1)].append(effect); }
    // With 8 points, indices 1 to 8 map to lists 0 to 7. There is no range test here: index 0
    // would wrap to a huge size_t, so checkGeometryIndices has to run first.
    const ZtList<Za_VertexEffect*>& effects(int index) const { return lists_[static_cast<size_t>(index - 1)]; }

private:
    std::vector<ZtList<Za_VertexEffect*>> lists_;
};

// Builds the vertices of one element from checked indices.
class VertexBuilder
{
public:
    // Neither argument is copied, so both must outlive the builder. points may be null for a
    // GEOMETRY without elements, because then no vertex is asked for.
    VertexBuilder(const ZaMDVertices* points, const EffectTable& effects) : points_(points), effects_(effects) {}

    ZaVertex vertex(int index) const
    {
        ZaVertex v(points_->coordinates[index - 1]);
        // Several elements may use the same point, so each vertex is given clones while the
        // originals stay in the table.
        v.addEffectClones(effects_.effects(index));
        return v;
    }
    void build(ZtDArray<ZaVertex>& out, const int* indices, int n) const
    {
        for (int i = 0; i < n; ++i)
            out.append(vertex(indices[i]));
    }
    // out and coords grow together: entry i of one belongs to entry i of the other. The pair 5/2,
    // for instance, appends the point at coordinates[4] and the texture coordinate at table[1].
    void build(ZtDArray<ZaVertex>& out, ZtDArray<ZaTextureCoords>& coords, const ZaMDTVertexIndex* pairs, int n,
               const ZtDArray<ZaTextureCoords>& table) const
    {
        for (int i = 0; i < n; ++i) {
            out.append(vertex(pairs[i].vertexIndex));
            coords.append(table[pairs[i].textureCoordIndex - 1]);
        }
    }

private:
    const ZaMDVertices* points_;
    const EffectTable& effects_;
};

// Every texture-coordinate index of the textured lists within 1..count.
bool textureIndicesInRange(const ZaMDIndexLists<ZaMDTVertexIndex>& lists, int count, int& bad)
{
    // The values of all lists are scanned in one run, since the limit is the same wherever a list
    // begins or ends.
    for (int i = 0; i < lists.values.count(); ++i) {
        const int t = lists.values[i].textureCoordIndex;
        // With a count of 0 this refuses any index, so textured elements need a
        // TEXTURE_COORDINATES table. bad is set just on this path and keeps its old value on
        // success.
        if (t < 1 || t > count) {
            bad = t;
            return false;
        }
    }
    return true;
}

// The vertex, texture-coordinate, FLEX and BLEND indices of one GEOMETRY against their
// tables, before anything is built from them. points may be null.
bool checkGeometryIndices(const ZaModelData& data, const ZaMDGeometry& geometry, const ZaMDVertices* points)
{
    const char* body = geometry.bodyName.chars();
    const int pointCount = points ? points->coordinates.count() : 0;
    for (const ZaMDMaterialGroup* group : geometry.materialGroups) {
        // A group without elements needs no points, so a missing VERTICES section becomes an error
        // at the first group that has elements.
        if (!group || !group->hasElements())
            continue;
        if (!points) {
            if (geometry.verticesName.isNull())
                ZtError("Unable to convert GEOMETRY section for body \"%s\": it has elements but no VERTICES "
                        "section.", body);
            else
                ZtError("Unable to convert GEOMETRY section for body \"%s\": its VERTICES section, \"%s\", does "
                        "not exist.", body, geometry.verticesName.chars());
            return false;
        }
        // checkVertexIndices reports through the global status and not by a result used here, so
        // the mark has to be set before the call to tell this group's failure.
        const ZtStatusMark mark;
        group->checkVertexIndices(pointCount, ZtGlobalStatus());
        if (mark.failed()) {
            ZtError("Unable to convert GEOMETRY section for body \"%s\".", body);
            return false;
        }
        int bad = 0;
        // The strips are checked only if the polygons passed, so bad holds the first offending
        // index of whichever list failed.
        if (!textureIndicesInRange(group->texturedPolygons, geometry.textureCoordinates.count(), bad) ||
            !textureIndicesInRange(group->texturedTriangleStrips, geometry.textureCoordinates.count(), bad)) {
            ZtError("Unable to convert GEOMETRY section for body \"%s\": a texture coordinate index (%d) is out "
                    "of range.", body, bad);
            return false;
        }
    }
    // Without points there are no effects to check, and the loop above has shown that no group
    // needs any vertices.
    if (!points)
        return true;
    ZtList<ZaMDFlexVEffects*>::ReadRange f(points->effects.flexEffects);
    for (; f.begin != f.end; f.begin.next()) {
        const ZaMDFlexVEffects* flex = ZtList<ZaMDFlexVEffects*>::cell(f.begin);
        // A null entry ends this loop before its first pass, because flex is tested ahead of its
        // weights.
        for (int k = 0; flex && k < flex->weights.count(); ++k) {
            const int index = flex->weights[k].vertexIndex;
            // addFlexEffects hands this index to the effect table without a further test. With 8
            // points, 1 and 8 pass while 0 and 9 are refused.
            if (index < 1 || index > pointCount) {
                ZtError("Unable to convert GEOMETRY section for body \"%s\": a FLEX effect references a vertex "
                        "(%d) that does not exist.", body, index);
                return false;
            }
        }
    }
    for (int b = 0; b < points->effects.blendEffects.count(); ++b) {
        const ZaMDBlendVEffects* blend = points->effects.blendEffects[b];
        if (!blend)
            continue;
        // These indices also go unchecked into the effect table later, in addBlendEffects, so they
        // get the same 1 to pointCount test as the FLEX weights.
        for (int k = 0; k < blend->vectors.count(); ++k) {
            const int index = blend->vectors[k].vertexIndex;
            if (index < 1 || index > pointCount) {
                ZtError("Unable to convert GEOMETRY section for body \"%s\": a BLEND effect references a vertex "
                        "(%d) that does not exist.", body, index);
                return false;
            }
        }
        // The slider index counts from 0, unlike the vertex indices: a group of 3 sliders takes 0
        // to 2. A missing group passes here and is dealt with in addBlendEffects, which refuses it
        // once the effect has a vector.
        const ZaMDSliderGroup* group = ZaMDFindSliderGroup(data.sliderGroups, blend->sliderGroupName);
        if (group && (blend->sliderIndex < 0 || blend->sliderIndex >= group->sliders.count())) {
            ZtError("Unable to convert GEOMETRY section for body \"%s\": a BLEND effect names slider %d of slider "
                    "group \"%s\", which has %d sliders.",
                    body, blend->sliderIndex, blend->sliderGroupName.chars(), group->sliders.count());
            return false;
        }
    }
    return true;
}

}  // namespace

void ZaVertex::addEffectClones(const ZtList<Za_VertexEffect*>& list)
{
    // The list keeps its own effects, which lets the caller delete them after the vertex has been
    // made. Null entries are passed over.
    for (const Za_VertexEffect* e : list)
        if (e)
            addEffect(e->clone());
}

void ZaRemoveDuplicateVertices(ZtArray<ZaVertex>& vertices, ZtArray<ZaTextureCoords>* coords)
{
    // coords is null for elements without texture. For textured ones it must run parallel to
    // vertices, as VertexBuilder leaves it, so that each vertex left keeps its own coordinate.
    if (ZaDropRepeatedVertices(vertices, coords))
        ZtWarning("Duplicate vertex coordinates in polygon removed.");
}

// ---------------------------------------------------------------------------------------

void ZaModelData::toModel(ZaModel& model) const
{
    // Geometry finds its bodies and materials by looking them up in the model, so both have to be
    // in place before addGeometryToModel runs.
    toModelWithoutGeometry(model);
    addGeometryToModel(model, true, nullptr);
}

void ZaModelData::toModelWithoutGeometry(ZaModel& model) const
{
    model.combineVertexNormals = combineVertexNormals;
    model.setSliderGroups(sliderGroups);
    // These flags let the bone material in and make a section whose name is already taken come in
    // under a new name instead of being skipped.
    addMaterialsToModel(model, true, false);
    addBodiesToModel(model);
}

// Returns the names that had to change, from section name to the name used in the model. A
// material that kept its name or was skipped has no entry, so a lookup that finds nothing means
// the name holds as written.
std::map<ZtStr, ZtStr> ZaModelData::addMaterialsToModel(ZaModel& model, bool withBoneMaterial,
                                                        bool skipExisting) const
{
    std::map<ZtStr, ZtStr> renames;
    for (int i = 0; i < materials.count(); ++i) {
        const ZaMDMaterial* section = materials[i];
        if (!section)
            continue;
        const ZtStr& name = section->name;
        const bool isBoneMaterial = name == BoneMaterialName;
        if (isBoneMaterial && (!withBoneMaterial || model.findMaterial(BoneMaterialName)))
            continue;
        // The model's own material stays and no rename is recorded, so geometry that names it
        // resolves to the existing one.
        if (skipExisting && model.findMaterial(name.chars()))
            continue;
        ZtStr use = name;
        // Numbers are tried from 2 upwards until one is free. If the model holds "skin" and
        // "skin_2", a section "skin" becomes "skin_3", and the map gets "skin" to "skin_3".
        for (int counter = 2; model.findMaterial(use.chars()); ++counter)
            use.format("%s_%d", name.chars(), counter);
        if (use != name)
            renames[name] = use;
        ZaMaterial m = section->toMaterial();
        m.name = use;
        // The free id is asked for again for each material, after the previous one went in, so
        // that two sections of the same run do not share an id.
        m.id = model.nextFreeMaterialId();
        model.addMaterial(m);
    }
    return renames;
}

void ZaModelData::addBodiesToModel(ZaModel& model) const
{
    // The reference body has id 0 and is what a GLOBAL parent stands for below, so it must exist
    // before the first body is added.
    if (!model.body(0))
        model.addReferenceBody();
    // The index starts with the bodies already in the model and is extended after each add. A
    // parent can thus be an older body or an earlier section, but not a later one.
    ZtSlotNameIndex slots = model.bodySlotsByName();
    int runningId = 1;
    for (int i = 0; i < bodies.count(); ++i) {
        const ZaMDBody* section = bodies[i];
        if (!section)
            continue;
        // An explicit id also moves the count for the sections after it: ids none, 5, none give
        // bodies 1, 5 and 6.
        if (section->id.present)
            runningId = section->id.value;
        // The id places the body in the array: 0 is the reference body.
        if (runningId < 1 || runningId > ZaMaxBodyId) {
            ZtError("Unable to add body \"%s\": its id %d is outside 1 to %d.", section->name.chars(), runningId,
                    ZaMaxBodyId);
            return;
        }
        // A taken id is refused, not replaced. Bodies added before the error stay in the model, as
        // with the other early returns of this loop.
        if (model.body(runningId)) {
            ZtError("Unable to add body \"%s\": its id %d is already taken by body \"%s\".", section->name.chars(),
                    runningId, model.body(runningId)->name().chars());
            return;
        }

        // Id 0 is kept for the parent name GLOBAL, whatever its case. A null parent name is not
        // read as GLOBAL: it enters the branch below and ends in the error.
        int parentId = 0;
        if (section->parentName.isNull() || section->parentName.compareNoCase("GLOBAL") != 0) {
            const ZaBody* parent = section->parentName.isNull() ? nullptr : model.body(slots.first(section->parentName));
            // A body whose id is -1 counts as missing, just like a name that is not found.
            if (!parent || parent->id() == -1) {
                ZtError("Body \"" + section->name + "\" specifies a parent body, \"" + section->parentName +
                        "\", that does not exist.");
                return;
            }
            parentId = parent->id();
        }

        ZaBody b;
        b.setId(runningId);
        b.m_parentId = parentId;
        b.m_name = section->name;
        section->transformation(b.m_transform);
        const ZaBody* added = model.addBody(b);
        if (!added)
            return;
        // The name is read back from the added body, so later sections find their parent under the
        // name the model holds.
        slots.add(added->name(), runningId);
        ++runningId;
    }
}

namespace {

// Where the elements of one material group go, and how their vertices are built.
struct GroupTarget
{
    // The struct holds references only and is built anew in addGroup for one group, so it must not
    // be kept beyond that call.
    ZaModel& model;
    int bodyId;
    int materialId;
    const VertexBuilder& builder;
    const ZtDArray<ZaTextureCoords>& textureCoordinates;
};

// Each add below returns false when the model refused an element: the conversion ends.

bool addBones(const GroupTarget& to, const ZaMDMaterialGroup& group)
{
    for (int k = 0; k < group.bones.count(); ++k) {
        ZaBone bone;
        bone.bodyId = to.bodyId;
        bone.materialId = to.materialId;
        bone.start = group.bones[k].start;
        bone.end = group.bones[k].end;
        if (!to.model.addBone(bone))
            return false;
    }
    return true;
}

// Polygons or lines: repeated vertices are removed, and one left with fewer than fewest
// vertices is dropped with the warning.
template <class Element>
bool addUntexturedElements(const GroupTarget& to, const ZaMDIndexLists<int>& lists, int fewest,
                           const char* degenerate, Element* (ZaModel::*add)(int, const Element&))
{
    // The add method comes in as a member pointer, which lets one loop serve both polygons and
    // lines. The caller supplies the smallest useful vertex count and the warning.
    for (int k = 0; k < lists.listCount(); ++k) {
        ZtDArray<ZaVertex> v;
        to.builder.build(v, lists.list(k), lists.listSize(k));
        ZaRemoveDuplicateVertices(v, nullptr);
        // The count is taken after the repeats are gone: a polygon over points 1 2 2 keeps two
        // vertices and is dropped at a minimum of 3. The loop then goes on with the next list,
        // unlike a refusal by the model.
        if (v.count() < fewest) {
            ZtWarning("%s", degenerate);
            continue;
        }
        Element e;
        e.setVertices(v);
        e.materialId = to.materialId;
        e.bodyId = to.bodyId;
        if (!(to.model.*add)(to.bodyId, e))
            return false;
    }
    return true;
}

bool addTexturedPolygons(const GroupTarget& to, const ZaMDIndexLists<ZaMDTVertexIndex>& lists)
{
    for (int k = 0; k < lists.listCount(); ++k) {
        ZtDArray<ZaVertex> v;
        ZtDArray<ZaTextureCoords> coords;
        to.builder.build(v, coords, lists.list(k), lists.listSize(k), to.textureCoordinates);
        // The coordinates go along with the vertices, since setTextureCoords below takes them as
        // one list parallel to the vertices.
        ZaRemoveDuplicateVertices(v, &coords);
        if (v.count() < 3) {
            ZtWarning("Degenerate polygon removed.");
            continue;
        }
        ZaTexturedPolygon p;
        p.bodyId = to.bodyId;
        p.setVertices(v);
        p.setTextureCoords(coords);
        p.materialId = to.materialId;
        if (!to.model.addTexturedPolygon(to.bodyId, p))
            return false;
    }
    return true;
}

bool addTriangleStrips(const GroupTarget& to, const ZaMDIndexLists<int>& lists)
{
    for (int k = 0; k < lists.listCount(); ++k) {
        ZaTMesh m;
        // Repeated vertices stay in a strip: its triangles follow from the order of the vertices,
        // so removing one would change the triangles after it.
        to.builder.build(m.vertices, lists.list(k), lists.listSize(k));
        // This comes after the build because the flag count is taken from the finished vertices,
        // one zero flag for each.
        m.swapFlags.resize(m.vertices.count(), 0);
        m.materialId = to.materialId;
        m.bodyId = to.bodyId;
        if (!to.model.addTMesh(to.bodyId, m))
            return false;
    }
    return true;
}

bool addTexturedTriangleStrips(const GroupTarget& to, const ZaMDIndexLists<ZaMDTVertexIndex>& lists)
{
    for (int k = 0; k < lists.listCount(); ++k) {
        ZaTexturedTMesh m;
        ZtDArray<ZaTextureCoords> coords;
        to.builder.build(m.vertices, coords, lists.list(k), lists.listSize(k), to.textureCoordinates);
        // As for plain strips, the flags are sized from the built vertices, and no repeats are
        // removed, so vertices and coordinates keep the lengths they were built with.
        m.swapFlags.resize(m.vertices.count(), 0);
        m.setTextureCoords(coords);
        m.materialId = to.materialId;
        m.bodyId = to.bodyId;
        if (!to.model.addTexturedTMesh(to.bodyId, m))
            return false;
    }
    return true;
}

// The GEOMETRY sections of one model data into a model whose bodies and materials are in.
class GeometryConverter
{
public:
    // The body index is taken once, here, so the bodies have to be in the model already. data,
    // model and renames are kept by reference and must outlive the converter.
    GeometryConverter(const ZaModelData& data, ZaModel& model, bool withBones,
                      const std::map<ZtStr, ZtStr>& renames)
        : data_(data), model_(model), withBones_(withBones), renames_(renames), slots_(model.bodySlotsByName())
    {
        for (int i = 0; i < data.vertices.count(); ++i)
            if (data.vertices[i])
                sets_.addFirst(data.vertices[i]->name, data.vertices[i]);
    }

    // One GEOMETRY; false when the conversion ends here (its message, if any, added).
    bool convert(const ZaMDGeometry& geometry) const
    {
        const ZaBody* body = bodyNamed(geometry.bodyName);
        if (!body) {
            ZtError("GEOMETRY section specifies a body, \"" + geometry.bodyName + "\", that does not exist.");
            return false;
        }
        const ZaMDVertices* const* found = sets_.find(geometry.verticesName);
        const ZaMDVertices* points = found ? *found : nullptr;
        // This has to come before the effect table and the vertices, which use the indices without
        // testing them.
        if (!checkGeometryIndices(data_, geometry, points))
            return false;
        EffectTable effects(points ? points->coordinates.count() : 0);
        // Both kinds of effect must be in the table before the first vertex is built, because a
        // vertex clones what its point's list holds at that moment.
        if (points && (!addFlexEffects(*body, *points, effects) || !addBlendEffects(*points, effects)))
            return false;
        const VertexBuilder builder(points, effects);
        ZtList<ZaMDMaterialGroup*>::ReadRange r(geometry.materialGroups);
        for (; r.begin != r.end; r.begin.next()) {
            const ZaMDMaterialGroup* group = ZtList<ZaMDMaterialGroup*>::cell(r.begin);
            // A failure stops the remaining groups, but elements that earlier groups added stay in
            // the model.
            if (group && !addGroup(*group, body->id(), builder, geometry.textureCoordinates))
                return false;
        }
        return true;
    }

private:
    const ZaBody* bodyNamed(const ZtStr& name) const
    {
        return name.isNull() ? nullptr : model_.body(slots_.first(name));
    }

    // Each FLEX weight as an effect of its point: towards the body's parent a flex effect,
    // towards any other body a flex2 effect with its id. False after the flex error.
    bool addFlexEffects(const ZaBody& body, const ZaMDVertices& points, EffectTable& effects) const
    {
        for (const ZaMDFlexVEffects* flex : points.effects.flexEffects) {
            if (!flex)
                continue;
            const ZaBody* flexBody = bodyNamed(flex->bodyName);
            // The target body is required even when the FLEX has no weights, since it is looked up
            // before they are read.
            if (!flexBody) {
                ZtError("A flexible vertex effect on body \"" + body.name() + "\" flexes to a non-existing body \"" +
                        flex->bodyName + "\".");
                return false;
            }
            for (int k = 0; k < flex->weights.count(); ++k) {
                const ZaMDFlexVEffects::Weight& w = flex->weights[k];
                // For a body whose parent is 3, a weight towards body 3 becomes a flex effect
                // without an id, and one towards body 5 becomes a flex2 effect carrying 5. The
                // table owns either one from here on.
                if (flexBody->id() == body.parentId())
                    effects.add(w.vertexIndex, new ZaVertexFlexEffect(w.weighting));
                else
                    effects.add(w.vertexIndex, new ZaVertexFlex2Effect(w.weighting, flexBody->id()));
            }
        }
        return true;
    }

    // Each BLEND vector as an effect of its point; false, without a message of its own,
    // when a BLEND with vectors names no slider group.
    bool addBlendEffects(const ZaMDVertices& points, EffectTable& effects) const
    {
        for (int b = 0; b < points.effects.blendEffects.count(); ++b) {
            const ZaMDBlendVEffects* blend = points.effects.blendEffects[b];
            if (!blend)
                continue;
            const ZaMDSliderGroup* group = ZaMDFindSliderGroup(data_.sliderGroups, blend->sliderGroupName);
            for (int k = 0; k < blend->vectors.count(); ++k) {
                // The test sits inside the vector loop, so a BLEND without vectors may name a
                // missing group and is simply passed over.
                if (!group)
                    return false;
                const ZaMDBlendVEffects::Vector& v = blend->vectors[k];
                ZaVertexBlendEffect* e = new ZaVertexBlendEffect;
                e->vector = ZtPoint(v.x, v.y, v.z);
                e->sliderGroup = blend->sliderGroupName;
                // The slider index needs no test here because checkGeometryIndices has compared it
                // with this same group's slider count.
                e->sliderName = group->sliders[blend->sliderIndex];
                effects.add(v.vertexIndex, e);
            }
        }
        return true;
    }

    // The group's material, under its new name when it was renamed; null after the
    // material error.
    const ZaMaterial* groupMaterial(const ZaMDMaterialGroup& group) const
    {
        ZtStr lookedUp = group.materialName;
        auto renamed = renames_.find(group.materialName);
        if (renamed != renames_.end())
            lookedUp = renamed->second;
        const ZaMaterial* material = lookedUp.isNull() ? nullptr : model_.findMaterial(lookedUp.chars());
        if (!material) {
            ZtStr message = "MATERIAL_GROUP specifies a material, \"" + lookedUp + "\"";
            // After a rename the name looked up is not the one in the section, so the message
            // gives both.
            if (lookedUp != group.materialName)
                message = message + " (renamed from \"" + group.materialName + "\")";
            ZtError(message + ", that does not exist.");
        }
        return material;
    }

    // The group's bones and elements, kind by kind; false when the conversion ends.
    bool addGroup(const ZaMDMaterialGroup& group, int bodyId, const VertexBuilder& builder,
                  const ZtDArray<ZaTextureCoords>& textureCoordinates) const
    {
        const ZaMaterial* material = groupMaterial(group);
        if (!material)
            return false;
        const GroupTarget to{model_, bodyId, material->id, builder, textureCoordinates};
        // Bones go in first, and only if the caller asked for them. The elements below are added
        // either way.
        if (withBones_ && !addBones(to, group))
            return false;
        return addUntexturedElements(to, group.polygons, 3, "Degenerate polygon removed", &ZaModel::addPolygon) &&
               addTexturedPolygons(to, group.texturedPolygons) && addTriangleStrips(to, group.triangleStrips) &&
               addTexturedTriangleStrips(to, group.texturedTriangleStrips) &&
               addUntexturedElements(to, group.lines, 2, "Degenerate line removed.", &ZaModel::addLine);
    }

    const ZaModelData& data_;
    // The methods are const, yet they change the model: constness does not reach through a
    // reference member.
    ZaModel& model_;
    const bool withBones_;
    const std::map<ZtStr, ZtStr>& renames_;
    const ZtSlotNameIndex slots_;
    ZtNameIndex<const ZaMDVertices*> sets_;   // the first set of each name
};

}  // namespace

void ZaModelData::addGeometryToModel(ZaModel& model, bool withBones,
                                     const std::map<ZtStr, ZtStr>* materialRenames) const
{
    // The converter keeps just a reference to the map, so a null argument is turned into an empty
    // local map that lives as long as the converter.
    const std::map<ZtStr, ZtStr> renames = materialRenames ? *materialRenames : std::map<ZtStr, ZtStr>();
    const GeometryConverter converter(*this, model, withBones, renames);
    for (int g = 0; g < geometries.count(); ++g)
        if (geometries[g] && !converter.convert(*geometries[g]))
            return;
}
