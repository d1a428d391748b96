// Model to model data: BODY sections of the body tree, MATERIAL sections, and per body
// with elements a VERTICES section (through a vertex table) and a GEOMETRY section.
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

// Whether vertex tables give one entry per distinct position; on outside a conversion.
bool shareVertices = true;

// Sets the share switch for the time of one conversion.
class ShareScope
{
public:
    explicit ShareScope(bool share) { shareVertices = share; }
    // Switches sharing back on rather than to its earlier value, so scopes must not be nested: the
    // end of an inner one would turn sharing on for the rest of the outer.
    ~ShareScope() { shareVertices = true; }
    // A copy would reset the switch when destroyed, while the conversion is still running.
    ShareScope(const ShareScope&) = delete;
    ShareScope& operator=(const ShareScope&) = delete;
};

// Body names in model data carry no spaces.
ZtStr fileBodyName(const ZtStr& name)
{
    // Section names, parent names and references pass through here, so a body is spelled alike in
    // each of them: "left arm" becomes "left_arm".
    ZtStr s = name;
    s.replaceAll(" ", "_");
    return s;
}

// Compares exact float values and looks at the position alone, so vertices that differ just in
// other data, such as effects, get the same key.
std::tuple<float, float, float> positionKey(const ZtPoint& p)
{
    return std::make_tuple(p.x, p.y, p.z);
}

// The distinct (s, t) pairs of a GEOMETRY in first-use order.
class TextureCoordTable
{
public:
    void add(const ZaTextureCoords& c)
    {
        // emplace leaves a known pair alone. A new pair gets the current count, which is the slot
        // the append then fills: (0,0), (1,0), (0,0) give indices 0, 1, 0 and two stored
        // coordinates.
        if (map_.emplace(std::make_pair(c.s, c.t), coords_.count()).second)
            coords_.append(c);
    }
    // Index from 0, or -1.
    int indexOf(const ZaTextureCoords& c) const
    {
        auto it = map_.find(std::make_pair(c.s, c.t));
        return it == map_.end() ? -1 : it->second;
    }
    const ZtDArray<ZaTextureCoords>& coords() const { return coords_; }

private:
    std::map<std::pair<float, float>, int> map_;
    ZtDArray<ZaTextureCoords> coords_;
};

// The vertices of a triangle strip in the order its triangles visit them.
template <class Visit>
void walkStrip(const ZaTMesh& mesh, Visit visit)
{
    const int n = mesh.vertices.count();
    if (n < 3)
        return;
    // Five vertices without swap flags give the triangles 0 1 2, then 2 1 3, then 2 3 4.
    int corner[3] = {0, 1, 2};
    bool toggle = false;
    while (corner[2] < n) {
        for (int c : corner)
            visit(mesh.vertices[c]);
        // The newest corner moves into place 0 or 1, and the following vertex becomes corner 2. A
        // zero flag alternates between the two places; a nonzero one reuses the place filled last
        // time. With a flag on vertex 3, the third triangle is 3 1 4 instead of 2 3 4. A missing
        // flag counts as 0.
        const int next = corner[2];
        const int swap = next < mesh.swapFlags.count() ? mesh.swapFlags[next] : 0;
        const bool first = (swap == 0 && !toggle) || (swap != 0 && toggle);
        corner[first ? 0 : 1] = next;
        corner[2] = next + 1;
        toggle = first;
    }
}

template <class T>
void collectMaterialIds(const ZaBodyElementList<T>& list, std::vector<int>& ids, std::set<int>& seen)
{
    // seen is shared by the calls for the different element kinds, so an id used by both polygons
    // and lines is listed once.
    for (int i = 0; i < list.count(); ++i)
        if (list[i] && seen.insert(list[i]->materialId).second)
            ids.push_back(list[i]->materialId);
}

// Index lists of one kind for the elements of a material.
template <class T>
void appendVertexLists(ZaMDIndexLists<int>& out, const ZaBodyElementList<T>& list, int materialId,
                       const ZaMDVertexTable& table)
{
    for (int i = 0; i < list.count(); ++i) {
        const T* e = list[i];
        if (!e || e->materialId != materialId)
            continue;
        ZtDArray<int> indices;
        // Stored indices count from 1: table entry 0 becomes 1, and a vertex that is not in the
        // table (-1) becomes 0.
        for (int k = 0; k < e->vertices.count(); ++k)
            indices.append(table.indexOf(e->vertices[k]) + 1);
        out.appendList(indices);
    }
}

template <class T>
void appendTexturedLists(ZaMDIndexLists<ZaMDTVertexIndex>& out, const ZaBodyElementList<T>& list, int materialId,
                         const ZaMDVertexTable& table, const TextureCoordTable& coords,
                         const ZaTextureCoords* (*coordAt)(const T&, int))
{
    for (int i = 0; i < list.count(); ++i) {
        const T* e = list[i];
        if (!e || e->materialId != materialId)
            continue;
        ZtDArray<ZaMDTVertexIndex> pairs;
        for (int k = 0; k < e->vertices.count(); ++k) {
            // The coordinate index counts from 1 as well, and 0 marks a vertex without texture
            // coordinates.
            const ZaTextureCoords* c = coordAt(*e, k);
            pairs.append(ZaMDTVertexIndex(table.indexOf(e->vertices[k]) + 1, c ? coords.indexOf(*c) + 1 : 0));
        }
        out.appendList(pairs);
    }
}

// The pointer reaches into the polygon, so it lasts no longer than the polygon's list. It is null
// when there are fewer coordinates than vertices.
const ZaTextureCoords* polygonCoord(const ZaTexturedPolygon& p, int k)
{
    return k < p.textureCoords.count() ? &p.textureCoords[k] : nullptr;
}

// A mesh holds its coordinates through a pointer that may be null, so that is tested before the
// count.
const ZaTextureCoords* meshCoord(const ZaTexturedTMesh& m, int k)
{
    return m.textureCoords && k < m.textureCoords->count() ? &(*m.textureCoords)[k] : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Vertex table

ZaMDVertexTable::ZaMDVertexTable(const ZaBody& body) : bodyId_(body.id())
{
    // Entries are numbered in visiting order: polygons, textured polygons, strips, textured
    // strips, then lines. While sharing is on, a vertex at a known position reuses the earlier
    // number.
    for (int i = 0; i < body.polygons().count(); ++i)
        if (const ZaPolygon* p = body.polygons()[i])
            for (int k = 0; k < p->vertices.count(); ++k)
                addVertex(p->vertices[k]);
    for (int i = 0; i < body.texturedPolygons().count(); ++i)
        if (const ZaTexturedPolygon* p = body.texturedPolygons()[i])
            for (int k = 0; k < p->vertices.count(); ++k)
                addVertex(p->vertices[k]);
    // A strip too short to walk still needs its vertices in the table.
    auto addMesh = [this](const ZaTMesh& m) {
        if (m.vertices.count() < 3) {
            for (int k = 0; k < m.vertices.count(); ++k)
                addVertex(m.vertices[k]);
            return;
        }
        // Walking by triangle repeats vertices. A strip of 4 distinct positions makes 6 visits,
        // which add 4 entries with sharing and 6 without.
        walkStrip(m, [this](const ZaVertex& v) { addVertex(v); });
    };
    for (int i = 0; i < body.tMeshes().count(); ++i)
        if (const ZaTMesh* m = body.tMeshes()[i])
            addMesh(*m);
    for (int i = 0; i < body.texturedTMeshes().count(); ++i)
        if (const ZaTexturedTMesh* m = body.texturedTMeshes()[i])
            addMesh(*m);
    for (int i = 0; i < body.lines().count(); ++i)
        if (const ZaLine* l = body.lines()[i])
            for (int k = 0; k < l->vertices.count(); ++k)
                addVertex(l->vertices[k]);
}

ZaMDVertexTable::~ZaMDVertexTable() {}

int ZaMDVertexTable::count() const
{
    return static_cast<int>(entries_.size());
}

// i must lie in 0 to count() - 1; it is not checked.
const ZaVertex& ZaMDVertexTable::entry(int i) const
{
    return entries_[static_cast<size_t>(i)];
}

// Returns the entry for the vertex, adding one unless sharing is on and the position is known. A
// shared entry keeps the data of the first vertex met there; effects of later ones are not merged
// in.
int ZaMDVertexTable::addVertex(const ZaVertex& vertex)
{
    const auto key = positionKey(vertex);
    if (shareVertices) {
        auto it = map_.find(key);
        if (it != map_.end())
            return it->second;
    }
    // Reserved on first use, so a table that gets no vertices sets aside no room for entries.
    if (entries_.empty())
        entries_.reserve(1024);
    const int index = count();
    entries_.push_back(vertex);
    map_.emplace(key, index);   // a position already present keeps its first entry
    return index;
}

// Gives the first entry at the position, even when an unshared table holds several, or -1 when
// there is none.
int ZaMDVertexTable::indexOf(const ZaVertex& vertex) const
{
    auto it = map_.find(positionKey(vertex));
    return it == map_.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------

void ZaBody::materialIds(ZtArray<int>& ids) const
{
    // Ids come out in order of first use, bones first, and addGeometryFromBody creates its
    // material groups in this order.
    std::vector<int> ordered;
    std::set<int> seen;
    collectMaterialIds(bones(), ordered, seen);
    collectMaterialIds(polygons(), ordered, seen);
    collectMaterialIds(texturedPolygons(), ordered, seen);
    collectMaterialIds(tMeshes(), ordered, seen);
    collectMaterialIds(texturedTMeshes(), ordered, seen);
    collectMaterialIds(lines(), ordered, seen);
    ids.setSize(static_cast<int>(ordered.size()));
    for (size_t i = 0; i < ordered.size(); ++i)
        ids[static_cast<int>(i)] = ordered[i];
}

ZaMDCoordinateSystem ZaMDCoordinateSystemFromTransform(const ZtCoordSystem& transform)
{
    ZaMDCoordinateSystem system;   // order Z, Y, X
    transform.getTranslation(system.translation);
    ZtMatrix3 rotation;
    transform.getRotation(rotation);
    // The angles have a meaning only together with the rotation order kept beside them, so that
    // order is what the conversion is given.
    ZtEulerFromRotation(system.rotation, system.rotationOrder, rotation);
    return system;
}

// Copies the name, the attributes with a matching field and the textures. An attribute the
// material lacks leaves its optional field untouched, which keeps "not given" apart from a value
// of zero.
void ZaMDMaterial::setFromMaterial(const ZaMaterial& material)
{
    name = material.name;
    for (const Za_MatAttr* a : material.attributes) {
        if (!a)
            continue;
        switch (a->kind) {
        case Za_MatAttr::Emission:
        case Za_MatAttr::Ambient:
        case Za_MatAttr::Diffuse:
        case Za_MatAttr::Specular: {
            // The four colour kinds share one attribute class; the kind justifies this cast and
            // also picks the field that receives the colour.
            const Za_MatRGBAttr* c = static_cast<const Za_MatRGBAttr*>(a);
            ZaMDOptional<ZaMDRGB>* target = a->kind == Za_MatAttr::Emission ? &emission
                                            : a->kind == Za_MatAttr::Ambient ? &ambient
                                            : a->kind == Za_MatAttr::Diffuse ? &diffuse
                                                                              : &specular;
            target->set(ZaMDRGB(c->red, c->green, c->blue));
            break;
        }
        case Za_MatAttr::Shininess:
            shininess.set(static_cast<const Za_MatFAttr*>(a)->value);
            break;
        case Za_MatAttr::Alpha:
            alpha.set(static_cast<const Za_MatFAttr*>(a)->value);
            break;
        default:
            break;
        }
    }
    for (int i = 0; i < material.textures.count(); ++i) {
        const ZaTexture& t = material.textures[i];
        ZaMDTexture section;
        section.name = t.fileName;
        section.type = t.type;
        section.unit = -1;
        if (!t.alphaOverrideImage.isNull())
            section.alphaOverrideImage = t.alphaOverrideImage;
        textures.append(section);
    }
}

// ---------------------------------------------------------------------------------------

void ZaModelData::fromModel(const ZaModel& model, bool share)
{
    // Held for the whole conversion, because the vertex tables consult the switch while they are
    // being built.
    const ShareScope scope(share);
    combineVertexNormals = model.combineVertexNormals;
    // The slider groups are replaced before any vertices are converted, since blend effects are
    // resolved against them.
    ZaMDDeleteAll(sliderGroups);
    for (const ZaMDSliderGroup* g : model.sliderGroups)
        if (g)
            addSliderGroup(*g);
    lengthUnit = model.lengthUnit;
    angleUnit = model.angleUnit;
    addBodiesFromModel(model);
    addMaterialsFromModel(model);

    const int n = model.bodies.count();
    // Tables are indexed by body slot and kept until the geometry pass, so vertices and geometry
    // use the same numbering. A null entry marks a slot without geometry.
    std::vector<std::unique_ptr<ZaMDVertexTable>> tables(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (model.bodies[i] && model.bodies[i]->hasGeometry())
            tables[static_cast<size_t>(i)].reset(new ZaMDVertexTable(*model.bodies[i]));
    for (int i = 0; i < n; ++i)
        if (tables[static_cast<size_t>(i)])
            addVerticesFromBody(model, *model.bodies[i], *tables[static_cast<size_t>(i)]);
    // A body that has bones alone still gets a GEOMETRY section, with a null table.
    for (int i = 0; i < n; ++i) {
        const ZaBody* b = model.bodies[i];
        if (b && (b->hasGeometry() || b->bones().count() > 0))
            addGeometryFromBody(model, *b, tables[static_cast<size_t>(i)].get());
    }
}

// Adds one body with its materials, vertices and geometry, or nothing if the index yields no body.
// Slider groups are not copied here, so blend effects can resolve only against groups that are
// already present.
void ZaModelData::addBodyFromModel(const ZaModel& model, int bodyIndex, bool share)
{
    const ShareScope scope(share);
    const ZaBody* b = model.body(bodyIndex);
    if (!b)
        return;
    addBodySection(*b);
    ZtList<ZaMaterial*> used;
    model.usedMaterials(used, bodyIndex);
    // Materials are matched by name, so adding several bodies in turn does not repeat a material
    // they share.
    for (const ZaMaterial* m : used) {
        if (m && !findMaterial(m->name))
            addMaterialSection(*m);
    }
    if (b->hasGeometry()) {
        const ZaMDVertexTable table(*b);
        addVerticesFromBody(model, *b, table);
        addGeometryFromBody(model, *b, &table);
    } else {
        // Unlike in fromModel, a body without elements or bones gets a GEOMETRY section too.
        addGeometryFromBody(model, *b, nullptr);
    }
}

void ZaModelData::addBodiesFromModel(const ZaModel& model)
{
    for (int i = 0; i < model.bodies.count(); ++i) {
        const ZaBody* b = model.bodies[i];
        // Each tree starts at a body whose parent id is 0. Body 0 itself gets no section; its
        // children name GLOBAL as their parent.
        if (b && b->id() != 0 && b->parentId() == 0)
            addBodyTree(*b);
    }
}

void ZaModelData::addBodyTree(const ZaGenericBody& top)
{
    // Pre-order through an explicit stack: the depth of a tree is not bounded by the file.
    std::vector<const ZaGenericBody*> stack(1, &top);
    while (!stack.empty()) {
        const ZaGenericBody* b = stack.back();
        stack.pop_back();
        addBodySection(*b);
        // Children are pushed last to first so that the first is popped next: A and B come out as
        // A, the descendants of A, then B. A parent's section thus precedes those of its children.
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (const ZaGenericBody* child = b->child(i))
                stack.push_back(child);
    }
}

void ZaModelData::addBodySection(const ZaGenericBody& body)
{
    ZaMDBody section;
    section.name = fileBodyName(body.name());
    section.id.set(body.id());
    ZtCoordSystem local;
    body.localTransform(local);
    section.coordinateSystem = ZaMDCoordinateSystemFromTransform(local);
    const ZaGenericBody* parent = body.parent();
    // A parent id of 0 and a parent that could not be resolved are both written as GLOBAL.
    if (body.parentId() != 0 && parent)
        section.parentName = fileBodyName(parent->name());
    else
        section.parentName = "GLOBAL";
    addBody(section);
}

void ZaModelData::addMaterialsFromModel(const ZaModel& model)
{
    for (const ZaMaterial* m : model.materials)
        if (m)
            addMaterialSection(*m);
}

void ZaModelData::addMaterialSection(const ZaMaterial& material)
{
    ZaMDMaterial section;
    section.setFromMaterial(material);
    addMaterial(section);
}

// Builds the section of one body's positions and regroups the effects stored per vertex by target
// body or slider. The geometry of the body must be built from the same table, or its indices would
// not match.
void ZaModelData::addVerticesFromBody(const ZaModel& model, const ZaBody& body, const ZaMDVertexTable& table)
{
    ZaMDVertices section;
    ZaMDVerticesNameForBody(section.name, fileBodyName(body.name()));
    const int n = table.count();
    section.coordinates.setSize(n);
    for (int i = 0; i < n; ++i)
        section.coordinates[i] = ZtPoint(table.entry(i).x, table.entry(i).y, table.entry(i).z);

    // Weights filed by the body they flex towards, in filing order.
    std::map<int, std::vector<ZaMDFlexVEffects::Weight>> filed;
    ZaMDVertexEffects made;
    std::set<ZtStr> missingGroups;
    for (int i = 0; i < n; ++i) {
        const ZaVertex& v = table.entry(i);
        // Looked up rather than taken as i + 1, so that repeats in an unshared table refer to the
        // first entry. If entries 0 and 3 coincide, both give index 1, the number the geometry
        // lists use as well.
        const int index = table.indexOf(v) + 1;
        for (int e = 0; e < v.effects.count(); ++e) {
            const Za_VertexEffect* effect = v.effects[e];
            if (!effect)
                continue;
            if (effect->type == Za_VertexEffect::Flex) {
                // A Flex weight is filed under the body's parent, while Flex2 carries the id of
                // its own target.
                filed[body.parentId()].emplace_back(static_cast<const ZaVertexFlexEffect*>(effect)->weight, index);
            } else if (effect->type == Za_VertexEffect::Flex2) {
                const ZaVertexFlex2Effect* f = static_cast<const ZaVertexFlex2Effect*>(effect);
                filed[f->bodyId].emplace_back(f->weight, index);
            } else if (effect->type == Za_VertexEffect::Blend) {
                const ZaVertexBlendEffect* b = static_cast<const ZaVertexBlendEffect*>(effect);
                const ZaMDSliderGroup* group = ZaMDFindSliderGroup(sliderGroups, b->sliderGroup);
                if (!group) {
                    // A set, so that a missing group is warned about once per body, however many
                    // vertices name it.
                    missingGroups.insert(b->sliderGroup);
                    continue;
                }
                ZaMDBlendVEffects blend;
                blend.sliderGroupName = b->sliderGroup;
                // -1 stands for an effect that names a group but no slider.
                blend.sliderIndex = b->sliderName.isNull() ? -1 : group->findSlider(b->sliderName);
                blend.vectors.append(ZaMDBlendVEffects::Vector(b->vector.x, b->vector.y, b->vector.z, index));
                made.addBlendEffect(blend);
            }
        }
    }
    // No warning over an error already newest: it would hide the error from the caller's test.
    for (const ZtStr& group : missingGroups)
        if (!ZtLastStatusIsError())
            ZtWarning("Blend effects of body \"%s\" name a slider group, \"%s\", that does not exist; they were "
                  "dropped.", body.name().chars(), group.chars());
    std::set<int> done;
    for (int i = 0; i < model.bodies.count(); ++i) {
        const ZaBody* b = model.bodies[i];
        if (!b)
            continue;
        // Going through the bodies rather than the map gives the effects body order and leaves out
        // weights whose target id belongs to no body. done keeps an id from being written twice.
        auto it = filed.find(b->id());
        if (it == filed.end() || !done.insert(b->id()).second)
            continue;
        ZaMDFlexVEffects flex;
        flex.bodyName = fileBodyName(b->name());
        for (const ZaMDFlexVEffects::Weight& w : it->second)
            flex.weights.append(w);
        made.addFlexEffect(flex);
    }
    if (!made.isEmpty())
        section.addEffects(made);
    addVertices(section);
}

// Builds the GEOMETRY section: the texture coordinates first, then one group per material. table
// may be null for a body without geometry, and the groups then hold bones alone.
void ZaModelData::addGeometryFromBody(const ZaModel& model, const ZaBody& body, const ZaMDVertexTable* table)
{
    ZaMDGeometry geometry;
    // addVerticesFromBody derives its section name from this same spelling, which is what makes
    // the vertices name below match.
    geometry.bodyName = fileBodyName(body.name());
    if (body.hasGeometry())
        ZaMDVerticesNameForBody(geometry.verticesName, geometry.bodyName);

    // Gathered from polygons and strips before any group is built, so that the groups can index
    // the finished list. The loops stop at the shorter of vertices and coordinates.
    TextureCoordTable coords;
    for (int i = 0; i < body.texturedPolygons().count(); ++i)
        if (const ZaTexturedPolygon* p = body.texturedPolygons()[i])
            for (int k = 0; k < p->vertices.count() && k < p->textureCoords.count(); ++k)
                coords.add(p->textureCoords[k]);
    for (int i = 0; i < body.texturedTMeshes().count(); ++i)
        if (const ZaTexturedTMesh* m = body.texturedTMeshes()[i])
            for (int k = 0; m->textureCoords && k < m->vertices.count() && k < m->textureCoords->count(); ++k)
                coords.add((*m->textureCoords)[k]);
    geometry.textureCoordinates = coords.coords();

    ZtArray<int> ids;
    body.materialIds(ids);
    for (int i = 0; i < ids.count(); ++i) {
        const int id = ids[i];
        ZaMDMaterialGroup group;
        // Without a matching material the group is still added, with its name left at the default.
        if (const ZaMaterial* m = model.findMaterial(id))
            group.materialName = m->name;
        // Bones are stored by their end points, not by vertex indices, so they need no table.
        for (int k = 0; k < body.bones().count(); ++k) {
            const ZaBone* bone = body.bones()[k];
            if (bone && bone->materialId == id)
                group.bones.append(ZaMDBone(bone->start, bone->end));
        }
        if (table) {
            appendVertexLists(group.polygons, body.polygons(), id, *table);
            appendTexturedLists(group.texturedPolygons, body.texturedPolygons(), id, *table, coords, polygonCoord);
            appendVertexLists(group.triangleStrips, body.tMeshes(), id, *table);
            appendTexturedLists(group.texturedTriangleStrips, body.texturedTMeshes(), id, *table, coords, meshCoord);
            appendVertexLists(group.lines, body.lines(), id, *table);
        }
        geometry.addMaterialGroup(group);
    }
    addGeometry(geometry);
}
