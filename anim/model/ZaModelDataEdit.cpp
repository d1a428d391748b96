// Queries and edits over a whole model data document and its GEOMETRY and MATERIAL_GROUP
// sections.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "ZaElementIndexer.h"
#include "ZaModelData.h"
#include "ZtFatal.h"
#include "ZtStatus.h"

namespace {

const char* const verticesSuffix = "_vertices";
// Must equal the length of verticesSuffix, because renameBodies cuts this many characters off a
// section name to get the body name.
const int verticesSuffixLength = 9;

// Replaces a non-null name by its value in the map when the map has it as a key.
void mapName(ZtStr& name, const std::map<ZtStr, ZtStr>& names)
{
    // A null name means the field was not given, so it stays null and is never looked up.
    if (name.isNull())
        return;
    auto it = names.find(name);
    if (it != names.end())
        name = it->second;
}

// Deletes every non-null record that matches and closes the gaps in order.
template <class T, class Match>
void removeRecords(ZtDArray<T*>& records, Match matches)
{
    // Null slots do not count as matches and are carried over, so positions shift only by the
    // deleted records. The array holds plain pointers, which makes the final assignment a
    // hand-over of the survivors, not a copy of them.
    ZtDArray<T*> kept;
    for (int i = 0; i < records.count(); ++i) {
        T* r = records[i];
        if (r && matches(*r))
            delete r;
        else
            kept.append(r);
    }
    records = kept;
}

// Calls f for each material group of a geometry.
template <class F>
void forEachGroup(const ZaMDGeometry& geometry, F f)
{
    // The geometry is const but its groups are reached through pointers, so f may still change
    // them. That lets const queries and edits such as renameMaterial share this walk.
    for (ZaMDMaterialGroup* g : geometry.materialGroups)
        if (g)
            f(*g);
}

// Checks the vertex index of every entry; false at the first bad one.
template <class T, class Index>
bool checkLists(const ZaMDIndexLists<T>& lists, int vertexCount, const char* kind, ZtStatusChain& status,
                Index indexOf)
{
    // The list boundaries in offsets do not matter here, so the flat values array is scanned
    // directly.
    for (int i = 0; i < lists.values.count(); ++i)
        if (!ZaMDCheckVertexIndex(indexOf(lists.values[i]), vertexCount, kind, status))
            return false;
    return true;
}

// Appends the vertex indices of every textured list as a plain list.
void appendVertexIndices(ZaMDIndexLists<int>& to, const ZaMDIndexLists<ZaMDTVertexIndex>& from)
{
    // Each appended offset is the end position of its list in values. With an empty target, lists
    // of 3 and 4 vertices append the offsets 3 and 7. The texture coordinate half of each entry is
    // dropped.
    for (int i = 0; i < from.listCount(); ++i) {
        const ZaMDTVertexIndex* items = from.list(i);
        const int n = from.listSize(i);
        for (int k = 0; k < n; ++k)
            to.values.append(items[k].vertexIndex);
        to.offsets.append(static_cast<unsigned long>(to.values.count()));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Single sections

bool ZaMDCheckVertexIndex(int index, int vertexCount, const char* kind, ZtStatusChain& status)
{
    // Vertex indices count from 1. With 8 vertices, 1 to 8 pass, 0 and -1 are invalid, and 9 does
    // not exist; with no vertices every index fails.
    if (index <= 0) {
        status.error("A %s references a vertex using an invalid index (%d).", kind, index);
        return false;
    }
    if (index > vertexCount) {
        status.error("A %s references a vertex (%d) that does not exist.", kind, index);
        return false;
    }
    return true;
}

// The && chain stops at the first bad index, so one call adds at most one message to the chain,
// and later element kinds are not looked at.
void ZaMDMaterialGroup::checkVertexIndices(int vertexCount, ZtStatusChain& status) const
{
    auto plain = [](int v) { return v; };
    auto textured = [](const ZaMDTVertexIndex& v) { return static_cast<int>(v.vertexIndex); };
    checkLists(polygons, vertexCount, "POLYGON", status, plain) &&
        checkLists(texturedPolygons, vertexCount, "TEXTURED_POLYGON", status, textured) &&
        checkLists(triangleStrips, vertexCount, "TRIANGLE_STRIP", status, plain) &&
        checkLists(texturedTriangleStrips, vertexCount, "TEXTURED_TRIANGLE_STRIP", status, textured) &&
        checkLists(lines, vertexCount, "LINE", status, plain);
}

// Textured elements become plain ones at the end of the plain lists, behind the elements already
// there. The textured lists are cleared last because they are the source of the copies.
void ZaMDMaterialGroup::removeTextureCoordinates()
{
    appendVertexIndices(polygons, texturedPolygons);
    appendVertexIndices(triangleStrips, texturedTriangleStrips);
    texturedPolygons.clear();
    texturedTriangleStrips.clear();
}

bool ZaMDFlexVEffects::hasUniqueVertexIndices() const
{
    // An insert that adds nothing reports a repeated index. Without weights the answer is true.
    std::set<int> seen;
    for (int i = 0; i < weights.count(); ++i)
        if (!seen.insert(weights[i].vertexIndex).second)
            return false;
    return true;
}

bool ZaMDGeometry::hasElements() const
{
    bool found = false;
    // The walk cannot be left early, so once found is true the short circuit merely skips the
    // remaining hasElements calls.
    forEachGroup(*this, [&](const ZaMDMaterialGroup& g) { found = found || g.hasElements(); });
    return found;
}

// Changes the references held by the material groups; the MATERIAL sections themselves are renamed
// by ZaModelData::renameMaterial, which calls this for each geometry.
void ZaMDGeometry::renameMaterial(const char* from, const char* to)
{
    forEachGroup(*this, [&](ZaMDMaterialGroup& g) {
        if (g.materialName == from)
            g.materialName = to;
    });
}

// Goes group by group, and within a group by element kind: polygons, textured polygons, strips,
// textured strips. Elements of one kind from different groups are therefore not adjacent, and the
// lines of a group are not passed on.
void ZaMDGeometry::visitElements(ZaMDElementVisitor& visitor) const
{
    forEachGroup(*this, [&](const ZaMDMaterialGroup& g) {
        for (int i = 0; i < g.polygons.listCount(); ++i)
            visitor.polygon(ZaMDIndexView<int>(g.polygons.list(i), g.polygons.listSize(i)));
        for (int i = 0; i < g.texturedPolygons.listCount(); ++i)
            visitor.texturedPolygon(
                ZaMDIndexView<ZaMDTVertexIndex>(g.texturedPolygons.list(i), g.texturedPolygons.listSize(i)));
        for (int i = 0; i < g.triangleStrips.listCount(); ++i)
            visitor.triangleStrip(ZaMDIndexView<int>(g.triangleStrips.list(i), g.triangleStrips.listSize(i)));
        for (int i = 0; i < g.texturedTriangleStrips.listCount(); ++i)
            visitor.texturedTriangleStrip(ZaMDIndexView<ZaMDTVertexIndex>(g.texturedTriangleStrips.list(i),
                                                                           g.texturedTriangleStrips.listSize(i)));
    });
}

void ZaMDGeometry::removeTextureCoordinates()
{
    // The groups drop their textured lists first, since those hold the indices into the
    // coordinates emptied next.
    forEachGroup(*this, [](ZaMDMaterialGroup& g) { g.removeTextureCoordinates(); });
    textureCoordinates.setSize(0);
}

ZaMaterial ZaMDMaterial::toMaterial() const
{
    ZaMaterial m;
    m.name = name;
    // Indexed by the attribute kind, so the order here must follow the enum from Emission to
    // Specular, with Emission at 0. Reordering either one would silently swap colours.
    const ZaMDOptional<ZaMDRGB>* colours[] = {&emission, &ambient, &diffuse, &specular};
    for (int kind = Za_MatAttr::Emission; kind <= Za_MatAttr::Specular; ++kind) {
        // An absent colour adds no attribute, which keeps "not given" distinct from a colour given
        // as black.
        if (!colours[kind]->present)
            continue;
        const ZaMDRGB& c = colours[kind]->value;
        // The casts give the four branches one common pointer type, which the conditional operator
        // needs.
        Za_MatRGBAttr* a = kind == Za_MatAttr::Emission  ? static_cast<Za_MatRGBAttr*>(m.addEmissionAttr())
                           : kind == Za_MatAttr::Ambient ? static_cast<Za_MatRGBAttr*>(m.addAmbientAttr())
                           : kind == Za_MatAttr::Diffuse ? static_cast<Za_MatRGBAttr*>(m.addDiffuseAttr())
                                                         : static_cast<Za_MatRGBAttr*>(m.addSpecularAttr());
        a->set(c.red, c.green, c.blue);
    }
    if (shininess.present)
        m.addShininessAttr()->value = shininess.value;
    // A given alpha of 1.0 adds the attribute but does not mark the material transparent; 0.5 does
    // both.
    if (alpha.present) {
        m.addAlphaAttr()->value = alpha.value;
        if (alpha.value < 1.0f)
            m.transparent = true;
    }
    for (int i = 0; i < textures.count(); ++i) {
        ZaTexture t;
        t.imageSource = ZaTexture::FromFile;
        t.type = textures[i].type;
        t.unit = -1;
        t.fileName = textures[i].name;
        t.alphaOverrideImage = textures[i].alphaOverrideImage;
        m.textures.append(t);
    }
    return m;
}

// ---------------------------------------------------------------------------------------
// Document queries

int ZaModelData::maxBodyId() const
{
    // Starting from 0 means a document without ids, or with negative ones alone, yields 0. Ids 3
    // and 7 beside a body without an id yield 7.
    int result = 0;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->id.present && bodies[i]->id.value > result)
            result = bodies[i]->id.value;
    return result;
}

ZaMDBody* ZaModelData::findBody(int id) const
{
    // The present flag is tested before the value, so a body without an id is never found by
    // whatever its value field holds.
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->id.present && bodies[i]->id.value == id)
            return bodies[i];
    return nullptr;
}

// Appends to out without clearing it, in document order. Direct children are found, not
// grandchildren.
void ZaModelData::findChildBodies(ZtList<ZaMDBody*>& out, const ZtStr& parent) const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->parentName == parent)
            out.append(bodies[i]);
}

void ZaModelData::findGeometries(ZtList<ZaMDGeometry*>& out, const ZtStr& body) const
{
    // A geometry without a body name belongs to no body, so it is skipped even when the name asked
    // for is null too.
    for (int i = 0; i < geometries.count(); ++i)
        if (geometries[i] && !geometries[i]->bodyName.isNull() && geometries[i]->bodyName == body)
            out.append(geometries[i]);
}

// The first section of a name wins, which is also the rule checkGeometry and renameBodies follow
// when names repeat.
ZaMDVertices* ZaModelData::findVertices(const ZtStr& name) const
{
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i] && !vertices[i]->name.isNull() && vertices[i]->name == name)
            return vertices[i];
    return nullptr;
}

ZaMDMaterial* ZaModelData::findMaterial(const ZtStr& name) const
{
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->name == name)
            return materials[i];
    return nullptr;
}

void ZaModelData::usedMaterialNames(ZtList<ZtStr>& names) const
{
    for (int i = 0; i < geometries.count(); ++i) {
        if (!geometries[i])
            continue;
        // The return leaves the lambda, not the method, so a known name just moves the walk to the
        // next group. Names the caller already had in the list count as known and are not added
        // again.
        forEachGroup(*geometries[i], [&](const ZaMDMaterialGroup& g) {
            for (const ZtStr& name : names)
                if (name == g.materialName)
                    return;
            names.append(g.materialName);
        });
    }
}

// Collects in document order and keeps duplicates: a name used by two materials appears twice.
// Types outside the three listed ones add nothing.
void ZaModelData::textureNames(ZtDArray<ZtStr>& names) const
{
    for (int i = 0; i < materials.count(); ++i) {
        if (!materials[i])
            continue;
        const ZtDArray<ZaMDTexture>& textures = materials[i]->textures;
        for (int k = 0; k < textures.count(); ++k) {
            switch (textures[k].type) {
            case ZaMDTexture::Decal2D:
            case ZaMDTexture::Environment2D:
            case ZaMDTexture::CubeEnvironment:
                names.append(textures[k].name);
                break;
            case ZaMDTexture::TypeCount:
                ZtFatal("ZaModelData::textureNames(): invalid texture type %d.",
                        static_cast<int>(textures[k].type));
            default:
                break;
            }
        }
    }
}

// Both sides are converted with toMaterial so that ZaFindEqualMaterial compares them in one form.
// The answer is the name of a material of this document, which need not be the name of the one
// given; mergeModelData compares the two before it reuses a material.
ZtStr ZaModelData::findEqualMaterialName(const ZaMDMaterial& material, bool compareTextures) const
{
    const ZaMaterial wanted = material.toMaterial();
    ZtList<ZaMaterial*> converted;
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i])
            converted.append(new ZaMaterial(materials[i]->toMaterial()));
    ZtStr result;
    // The name is copied into result before the converted materials are deleted, because found
    // points to one of them.
    if (const ZaMaterial* found = ZaFindEqualMaterial(converted, wanted, compareTextures))
        result = found->name;
    ZaDeleteListElements(converted);
    return result;
}

// ---------------------------------------------------------------------------------------
// Walks

namespace {

// Calls f with each non-null body in order and each of its geometries.
template <class F>
void forEachBodyGeometry(const ZaModelData& data, F f)
{
    for (int i = 0; i < data.bodies.count(); ++i) {
        if (!data.bodies[i])
            continue;
        // A fresh list per body is needed because findGeometries only appends. Geometries whose
        // body is not in the document are never reached by this walk.
        ZtList<ZaMDGeometry*> found;
        data.findGeometries(found, data.bodies[i]->name);
        for (ZaMDGeometry* geometry : found)
            f(*data.bodies[i], *geometry);
    }
}

}  // namespace

void ZaModelData::visitGeometries(ZaMDBodyGeometryVisitor& visitor) const
{
    forEachBodyGeometry(*this, [&](const ZaMDBody& b, const ZaMDGeometry& g) { visitor.visit(b, g); });
}

void ZaModelData::visitMaterialGroups(ZaMDBodyMaterialGroupVisitor& visitor) const
{
    forEachBodyGeometry(*this, [&](const ZaMDBody& b, const ZaMDGeometry& g) {
        forEachGroup(g, [&](const ZaMDMaterialGroup& group) { visitor.visit(b, group); });
    });
}

// Sections are reached through the geometries, so a section shared by two geometries is visited
// twice, one that no geometry names is not visited, and a geometry naming an absent section is
// skipped.
void ZaModelData::visitVertices(ZaMDBodyVerticesVisitor& visitor) const
{
    forEachBodyGeometry(*this, [&](const ZaMDBody& b, const ZaMDGeometry& g) {
        if (const ZaMDVertices* v = findVertices(g.verticesName))
            visitor.visit(b, *v);
    });
}

// ---------------------------------------------------------------------------------------
// Edits

void ZaModelData::renameMaterial(const char* from, const char* to)
{
    // Every material of that name is renamed, and then the groups that refer to it. Doing one
    // without the other would leave groups pointing at a name that no longer exists.
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->name == from)
            materials[i]->name = to;
    for (int i = 0; i < geometries.count(); ++i)
        if (geometries[i])
            geometries[i]->renameMaterial(from, to);
}

// Each name is looked up in the map once, so a map that swaps "a" and "b" works and chains are not
// followed. The order matters: sections are renamed before geometries, which need to know the new
// section names.
void ZaModelData::renameBodies(const std::map<ZtStr, ZtStr>& names)
{
    for (int i = 0; i < bodies.count(); ++i) {
        if (!bodies[i])
            continue;
        mapName(bodies[i]->name, names);
        mapName(bodies[i]->parentName, names);
    }

    // A VERTICES section named after its body ("<body>_vertices") follows the body; any
    // other name stays. The old names are kept so that geometries can follow their section.
    std::map<ZtStr, ZtStr> renamedSections;
    for (int i = 0; i < vertices.count(); ++i) {
        ZaMDVertices* v = vertices[i];
        if (!v)
            continue;
        // Taken as a copy because v->name is rewritten below, while geometries still refer to the
        // section by this old name.
        const ZtStr old = v->name;
        if (!old.isNull() && old.length() >= verticesSuffixLength && old.endsWith(verticesSuffix)) {
            // For "arm_vertices" and a map from "arm" to "arm_L", the 12 characters lose 9,
            // leaving "arm"; the map turns that into "arm_L", and the section name is built again
            // from it.
            ZtStr base = old.dropRight(verticesSuffixLength);
            mapName(base, names);
            ZaMDVerticesNameForBody(v->name, base);
        }
        // Sections that kept their name are recorded as well, mapped to themselves. Otherwise
        // their geometries would miss the lookup below and be given a name derived from their
        // body.
        if (!old.isNull())
            renamedSections.insert(std::make_pair(old, v->name));   // the first section of a name wins
        for (ZaMDFlexVEffects* flex : v->effects.flexEffects)
            if (flex)
                mapName(flex->bodyName, names);
    }

    for (int i = 0; i < geometries.count(); ++i) {
        ZaMDGeometry* g = geometries[i];
        if (!g)
            continue;
        // Must come before the fallback at the end of the loop, which derives the section name
        // from the new body name.
        mapName(g->bodyName, names);
        if (g->verticesName.isNull())
            continue;
        auto section = renamedSections.find(g->verticesName);
        // A geometry whose section is not in this document is given the name that follows from its
        // body. This happens with an empty map too, which is how mergeModelData calls it when
        // there is no suffix.
        if (section != renamedSections.end())
            g->verticesName = section->second;
        else
            ZaMDVerticesNameForBody(g->verticesName, g->bodyName);
    }
}

void ZaModelData::removeUnusedMaterials()
{
    // The names are gathered over the whole document before anything is deleted. A document whose
    // geometries have no material groups loses all its non-null materials.
    ZtList<ZtStr> used;
    usedMaterialNames(used);
    removeRecords(materials, [&](const ZaMDMaterial& m) {
        for (const ZtStr& name : used)
            if (name == m.name)
                return false;
        return true;
    });
}

void ZaModelData::removeVertices(const ZtStr& name)
{
    // Geometries that name the section keep their reference, so a caller that keeps them has to
    // deal with it.
    removeRecords(vertices, [&](const ZaMDVertices& v) { return v.name == name; });
}

void ZaModelData::removeGeometries(const ZtStr& body)
{
    removeRecords(geometries, [&](const ZaMDGeometry& g) { return g.bodyName == body; });
}

// Bodies, materials and includes stay; geometries and the vertices they index go together.
void ZaModelData::removeGeometry()
{
    ZaMDDeleteAll(geometries);
    ZaMDDeleteAll(vertices);
}

// includeSubModels calls this once every sub-model has loaded and before it merges them, so a
// failed load leaves the INCLUDE sections in place.
void ZaModelData::removeIncludes()
{
    ZaMDDeleteAll(includes);
}
