// Model geometry into an OBJ skin document.
#include <algorithm>

#include "ZaWFExport.h"

namespace {

// Collects the materials in list order and drops null entries, so the loops that follow can use
// each pointer unchecked.
std::vector<const ZaMaterial*> materialList(const ZtList<ZaMaterial*>& materials)
{
    std::vector<const ZaMaterial*> out;
    ZtDLListReadCursor c(materials);
    for (int i = 0; i < materials.count(); ++i) {
        const ZaMaterial* m = *static_cast<ZaMaterial* const*>(c.data());
        c.next();
        if (m)
            out.push_back(m);
    }
    return out;
}

// A face with the element's material and the body's (and material's) group.
ZaWFElement startFace(const ZaModel& model, int materialId, ZaWFGroup* bodyGroup,
                      const ZtArray<ZaWFGroup*>& groupsByMaterial)
{
    ZaWFElement face;
    face.kind = 2;
    if (const ZaMaterial* m = model.findMaterial(materialId))
        face.material = m->name;
    // The body group comes first, then the material's group if it has one. Ids count from 1, so id
    // 3 reads slot 2; id 0 or one past the array leaves the body group alone.
    std::vector<ZaWFGroup*> groups(1, bodyGroup);
    if (materialId >= 1 && materialId <= groupsByMaterial.count() && groupsByMaterial[materialId - 1])
        groups.push_back(groupsByMaterial[materialId - 1]);
    // Faces in a row of one body and material share one list (equal pointers: equal lists).
    static ZaWFGroupList* last = new ZaWFGroupList;   // never destroyed
    if (*last != groups)
        *last = groups;
    face.setGroups(*last);
    return face;
}

void exportMesh(float scale, const ZaModel& model, const ZaTMesh& mesh, const ZtDArray<ZaTextureCoords>* coords,
                ZaWFExportIndexMap& vertexMap, ZaWFExportIndexMap& textureMap,
                const ZtArray<ZaWFGroup*>& groupsByMaterial, ZaWFGroup* bodyGroup, ZaWFSkin& skin)
{
    const int n = mesh.vertices.count();
    if (n <= 2)
        return;
    ZaTriangleStripIterator strip(mesh);
    // c is the largest of the three indices, so testing it keeps a and b in range too; n vertices
    // give n - 2 triangles.
    while (strip.c < n) {
        int t[3];
        strip.next(t);
        ZaWFElement face = startFace(model, mesh.materialId, bodyGroup, groupsByMaterial);
        for (int k = 0; k < 3; ++k) {
            // The vertex index has to be added before its texture index, since setLastTextureIndex
            // writes at the place of the newest vertex. A corner past the end of coords gets no
            // texture index.
            face.addVertexIndex(ZaExportVertex(scale, vertexMap, skin, mesh.vertices[t[k]]));
            if (coords && t[k] < coords->count())
                face.setLastTextureIndex(ZaExportTextureVertex(textureMap, skin, (*coords)[t[k]]));
        }
        skin.addElement(face);
    }
}

}  // namespace

// Gives the current triangle, then puts its newest vertex into slot a or b. The slots take turns,
// starting with a, which keeps the winding: without swap flags the strip gives (0,1,2), (2,1,3),
// (2,3,4), (4,3,5).
void ZaTriangleStripIterator::next(int out[3])
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    const int i = c;
    bool replaceA = !alternate_;
    // A set flag at the vertex just used turns the choice round. With a flag at 2 the second
    // triangle is (0,2,3), so the strip turns about vertex 0. Vertices past the end of the flags
    // count as unflagged.
    if (i < mesh_.swapFlags.count() && mesh_.swapFlags[i] != 0)
        replaceA = !replaceA;
    if (replaceA)
        a = i;
    else
        b = i;
    c = i + 1;
    // The slot really replaced is remembered, so after a swap the turns go on from there and not
    // from the unswapped pattern.
    alternate_ = replaceA;
}

// Gives the 1-based index of a position and adds it to the skin the first time it is met. The key
// is the unscaled position, so one map must serve one skin and one scale.
int ZaExportVertex(float scale, ZaWFExportIndexMap& vertexMap, ZaWFSkin& skin, const ZaVertex& vertex)
{
    const auto key = std::make_tuple(vertex.x, vertex.y, vertex.z);
    auto it = vertexMap.find(key);
    if (it != vertexMap.end())
        return it->second;
    skin.addVertex(ZaWFVertex(vertex.x * scale, vertex.y * scale, vertex.z * scale));
    // The size after adding is the new vertex's number: with 8 positions already in the skin, the
    // next one gets 9.
    const int index = static_cast<int>(skin.vertices.size());
    vertexMap[key] = index;
    return index;
}

// Works as ZaExportVertex does, with a map of its own because OBJ numbers texture coordinates
// apart from positions.
int ZaExportTextureVertex(ZaWFExportIndexMap& textureMap, ZaWFSkin& skin, const ZaTextureCoords& coords)
{
    const auto key = std::make_tuple(coords.s, coords.t, 0.0f);
    auto it = textureMap.find(key);
    if (it != textureMap.end())
        return it->second;
    skin.addTextureCoord(ZaWFVertex(coords.s, coords.t, 0.0f));
    const int index = static_cast<int>(skin.textureCoords.size());
    textureMap[key] = index;
    return index;
}

// Writes the body's faces and then its children, depth first. The maps pass through the whole
// recursion, so bodies that touch share positions, while a face goes into the group of its own
// body and not of the parents.
void ZaExportBody(float scale, const ZaModel& model, const ZaGenericBody& genericBody, ZaWFExportIndexMap& vertexMap,
                  ZaWFExportIndexMap& textureMap, const ZtArray<ZaWFGroup*>& groupsByMaterial, ZaWFSkin& skin)
{
    ZaWFGroup* group = skin.addGroup(genericBody.name());
    // Without a body of this id there is no geometry to write, yet the group stays and the
    // children are still visited.
    if (const ZaBody* body = model.body(genericBody.id())) {
        const auto& polygons = body->polygons();
        for (int i = 0; i < polygons.count(); ++i) {
            const ZaPolygon* p = polygons[i];
            if (!p)
                continue;
            ZaWFElement face = startFace(model, p->materialId, group, groupsByMaterial);
            for (int k = 0; k < p->vertices.count(); ++k)
                face.addVertexIndex(ZaExportVertex(scale, vertexMap, skin, p->vertices[k]));
            skin.addElement(face);
        }
        const auto& textured = body->texturedPolygons();
        for (int i = 0; i < textured.count(); ++i) {
            const ZaTexturedPolygon* p = textured[i];
            if (!p)
                continue;
            ZaWFElement face = startFace(model, p->materialId, group, groupsByMaterial);
            for (int k = 0; k < p->vertices.count(); ++k) {
                face.addVertexIndex(ZaExportVertex(scale, vertexMap, skin, p->vertices[k]));
                if (k < p->textureCoords.count())
                    face.setLastTextureIndex(ZaExportTextureVertex(textureMap, skin, p->textureCoords[k]));
            }
            skin.addElement(face);
        }
        const auto& meshes = body->tMeshes();
        for (int i = 0; i < meshes.count(); ++i)
            if (meshes[i])
                exportMesh(scale, model, *meshes[i], nullptr, vertexMap, textureMap, groupsByMaterial, group, skin);
        const auto& texturedMeshes = body->texturedTMeshes();
        for (int i = 0; i < texturedMeshes.count(); ++i)
            if (const ZaTexturedTMesh* m = texturedMeshes[i])
                exportMesh(scale, model, *m, m->textureCoords, vertexMap, textureMap, groupsByMaterial, group, skin);
    }
    for (int i = 0; i < genericBody.childCount(); ++i)
        if (const ZaGenericBody* child = genericBody.child(i))
            ZaExportBody(scale, model, *child, vertexMap, textureMap, groupsByMaterial, skin);
}

// An attribute missing from the list leaves out's value as it was, and of two with the same kind
// the later one wins.
void ZaWFMaterialFromMaterial(ZaWFMaterial& out, const ZaMaterial& material)
{
    out.name = material.name;
    ZtDLListReadCursor c(material.attributes);
    for (int i = 0; i < material.attributes.count(); ++i) {
        const Za_MatAttr* a = *static_cast<Za_MatAttr* const*>(c.data());
        c.next();
        if (!a)
            continue;
        // The cast that does not fit gives null, so an attribute whose class does not match its
        // kind is passed over.
        const Za_MatRGBAttr* rgb = dynamic_cast<const Za_MatRGBAttr*>(a);
        const Za_MatFAttr* scalar = dynamic_cast<const Za_MatFAttr*>(a);
        switch (a->kind) {
        case Za_MatAttr::Ambient:
            if (rgb)
                out.ambient = ZtFColor(rgb->red, rgb->green, rgb->blue);
            break;
        case Za_MatAttr::Diffuse:
            if (rgb)
                out.diffuse = ZtFColor(rgb->red, rgb->green, rgb->blue);
            break;
        case Za_MatAttr::Specular:
            if (rgb)
                out.specular = ZtFColor(rgb->red, rgb->green, rgb->blue);
            break;
        case Za_MatAttr::Shininess:
            if (scalar)
                out.shininess = scalar->value;
            break;
        case Za_MatAttr::Alpha:
            if (scalar)
                out.alpha = scalar->value;
            break;
        default:
            break;
        }
    }
}

// Has to run after the bodies are written, since a body's group may already bear the material's
// name. A group "skin_material" becomes "skin" only while no group is called "skin"; otherwise it
// keeps its suffix.
void ZaRenameExportMaterialGroups(ZaWFSkin& skin, const ZtList<ZaMaterial*>& materials)
{
    for (const ZaMaterial* m : materialList(materials)) {
        if (m->name.isNull() || skin.findGroup(m->name))
            continue;
        if (ZaWFGroup* g = skin.findGroup(m->name + "_material"))
            g->name = m->name;
    }
}

// Names each library entry after its group's present name, so any renaming has to come first. Both
// pointers of a pair must be non-null.
void ZaAddExportMaterials(ZaWFMaterialLibrary& library,
                          const std::vector<std::pair<ZaWFGroup*, const ZaMaterial*>>& groupMaterials)
{
    for (const auto& entry : groupMaterials) {
        ZaWFMaterial wf;
        ZaWFMaterialFromMaterial(wf, *entry.second);
        wf.name = entry.first->name;
        library.addMaterial(wf);
    }
}

void ZaExportModelToWavefront(ZaWFSkin& skin, const ZaModel& model, int bodyId, float scale)
{
    const std::vector<const ZaMaterial*> materials = materialList(model.materials);
    // Slots are laid out by material id: ids 1 and 4 give four slots, with the second and third
    // null. A material with an id below 1 gets a group but no slot.
    int highest = 0;
    for (const ZaMaterial* m : materials)
        highest = std::max(highest, static_cast<int>(m->id));
    ZtArray<ZaWFGroup*> groupsByMaterial;
    groupsByMaterial.setSize(highest, nullptr);
    std::vector<std::pair<ZaWFGroup*, const ZaMaterial*>> groupMaterials;
    for (const ZaMaterial* m : materials) {
        ZaWFGroup* g = skin.addGroup((m->name.isNull() ? ZtStr("") : m->name) + "_material");
        if (m->id >= 1)
            groupsByMaterial[m->id - 1] = g;
        groupMaterials.emplace_back(g, m);
    }

    ZaWFExportIndexMap vertexMap, textureMap;
    const ZaBody* selected = bodyId >= 1 && bodyId < model.bodies.count() ? model.body(bodyId) : nullptr;
    if (selected) {
        ZaExportBody(scale, model, *selected, vertexMap, textureMap, groupsByMaterial, skin);
    } else {
        // Only the roots are started here, as ZaExportBody reaches their descendants itself;
        // starting every body would write children twice.
        for (int i = 1; i < model.bodies.count(); ++i)
            if (const ZaBody* b = model.body(i))
                if (b->parentId() == 0)
                    ZaExportBody(scale, model, *b, vertexMap, textureMap, groupsByMaterial, skin);
    }
    ZaRenameExportMaterialGroups(skin, model.materials);
    ZaAddExportMaterials(skin.library, groupMaterials);
}
