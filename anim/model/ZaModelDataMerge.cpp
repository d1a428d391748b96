// Sub-model includes and the merging of model data documents.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZaMDEntryReader.h"
#include "ZaModelData.h"
#include "ZtFile.h"
#include "ZtLoadNesting.h"
#include "ZtStatus.h"

namespace {

// The reader and the merge report into the global chain, include processing into the
// chain it is given (normally the same one): an error newest on either stops it.
bool newestIsError(const ZtStatusChain& status)
{
    return status.lastIsError() || ZtLastStatusIsError();
}

// The files being included right now, outermost first (the top-level model has no name
// here): a file that appears here is an ancestor of the one being loaded; a file included
// twice side by side is never its own ancestor. Also bounds the nesting and the number of
// files of one top-level load.
ZtLoadNesting& includedModels()
{
    static ZtLoadNesting models(
        "Model file \"%s\" includes itself, directly or through its sub-models.",
        "Model file \"%s\" nests its includes too deeply (more than 100 levels).",
        "Model file \"%s\" includes too many model files (more than 10000).");
    return models;
}

// A sub-model while includes are resolved.
struct SubModel
{
    ZaModelData data;
    int bodyIdOffset;
    ZtStr nameSuffix;
    ZtStr fileName;
};

// The first name base_2, base_3, ... that neither document has.
ZtStr freeMaterialName(const ZtStr& base, const ZaModelData& here, const ZaModelData& copy)
{
    ZtStr candidate;
    for (int n = 2;; ++n) {
        candidate.format("%s_%d", base.chars(), n);
        if (!here.findMaterial(candidate) && !copy.findMaterial(candidate))
            return candidate;
    }
}

template <class T, class Offset>
void appendOffsetLists(ZaMDIndexLists<T>& to, const ZaMDIndexLists<T>& from, Offset offset)
{
    for (int i = 0; i < from.listCount(); ++i) {
        const T* items = from.list(i);
        const int n = from.listSize(i);
        for (int k = 0; k < n; ++k)
            to.values.append(offset(items[k]));
        to.offsets.append(static_cast<unsigned long>(to.values.count()));
    }
}

void appendGroup(ZaMDMaterialGroup& to, const ZaMDMaterialGroup& from, int vertexOffset, int textureOffset)
{
    for (int i = 0; i < from.bones.count(); ++i)
        to.bones.append(from.bones[i]);
    auto plain = [vertexOffset](int v) { return v + vertexOffset; };
    auto textured = [vertexOffset, textureOffset](const ZaMDTVertexIndex& v) {
        return ZaMDTVertexIndex(v.vertexIndex + vertexOffset, v.textureCoordIndex + textureOffset);
    };
    appendOffsetLists(to.polygons, from.polygons, plain);
    appendOffsetLists(to.triangleStrips, from.triangleStrips, plain);
    appendOffsetLists(to.lines, from.lines, plain);
    appendOffsetLists(to.texturedPolygons, from.texturedPolygons, textured);
    appendOffsetLists(to.texturedTriangleStrips, from.texturedTriangleStrips, textured);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Sections

void ZaMDVertexEffects::offsetVertexIndices(int offset)
{
    for (ZaMDFlexVEffects* flex : flexEffects)
        if (flex)
            for (int i = 0; i < flex->weights.count(); ++i)
                flex->weights[i].vertexIndex += offset;
    for (int i = 0; i < blendEffects.count(); ++i)
        if (ZaMDBlendVEffects* blend = blendEffects[i])
            for (int k = 0; k < blend->vectors.count(); ++k)
                blend->vectors[k].vertexIndex += offset;
}

ZaMDMaterialGroup* ZaMDGeometry::findMaterialGroup(const ZtStr& material) const
{
    for (ZaMDMaterialGroup* group : materialGroups) {
        if (group && group->materialName == material)
            return group;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Merging

void ZaModelData::mergeModelData(const ZaModelData& sub, int bodyIdOffset, const char* nameSuffix)
{
    ZaModelData copy(sub);
    const bool haveSuffix = nameSuffix && *nameSuffix;

    // Materials: reused when the first equal material here bears the same name; any other
    // is added under a name this document lacks, and the copy's references follow it.
    for (int i = 0; i < copy.materials.count(); ++i) {
        ZaMDMaterial* material = copy.materials[i];
        if (!material)
            continue;
        const ZtStr equal = findEqualMaterialName(*material, true);
        if (!equal.isNull() && equal == material->name)
            continue;
        if (material->name.isNull()) {
            addMaterial(*material);
            continue;
        }
        const ZtStr old = material->name;
        ZtStr name = old;
        if (findMaterial(old) && haveSuffix)
            name = old + nameSuffix;
        if (findMaterial(name) || (name != old && copy.findMaterial(name)))
            name = freeMaterialName(name, *this, copy);
        if (name != old)
            copy.renameMaterial(old.chars(), name.chars());
        addMaterial(*material);
    }

    // Bodies: names take the suffix everywhere they are referred to.
    if (haveSuffix) {
        std::map<ZtStr, ZtStr> names;
        for (int i = 0; i < copy.bodies.count(); ++i)
            if (copy.bodies[i] && !copy.bodies[i]->name.isNull())
                names[copy.bodies[i]->name] = copy.bodies[i]->name + nameSuffix;
        copy.renameBodies(names);
    } else {
        copy.renameBodies(std::map<ZtStr, ZtStr>());
    }

    // Ids: offset, then the first one this document already has stops the merge.
    for (int i = 0; i < copy.bodies.count(); ++i) {
        ZaMDBody* body = copy.bodies[i];
        if (!body || !body->id.present)
            continue;
        const int64_t id = static_cast<int64_t>(body->id.value) + bodyIdOffset;
        if (id < INT32_MIN || id > INT32_MAX) {
            ZtError("Body id %d of body \"%s\" is out of range after adding the offset %d.",
                    static_cast<int>(body->id.value), body->name.chars(), bodyIdOffset);
            return;
        }
        body->id.value = static_cast<int32_t>(id);
    }
    for (int i = 0; i < copy.bodies.count(); ++i) {
        const ZaMDBody* body = copy.bodies[i];
        if (body && body->id.present && findBody(static_cast<int>(body->id.value))) {
            ZtError("Duplicate body id %d.", static_cast<int>(body->id.value));
            return;
        }
    }
    // Names, then the sections themselves, only while no error is newest, whichever
    // operation left it there.
    if (ZtLastStatusIsError())
        return;
    for (int i = 0; i < copy.bodies.count(); ++i) {
        const ZaMDBody* body = copy.bodies[i];
        if (body && findBody(body->name)) {
            ZtError("Duplicate body name %s.", body->name.chars());
            return;
        }
    }

    // The copy's sections move over.
    auto take = [](auto& to, auto& from) {
        for (int i = 0; i < from.count(); ++i) {
            if (from[i])
                to.append(from[i]);
            from[i] = nullptr;
        }
        from.setSize(0);
    };
    take(bodies, copy.bodies);
    take(geometries, copy.geometries);
    take(vertices, copy.vertices);
    take(sliderGroups, copy.sliderGroups);
}

void ZaModelData::mergeGeometry(const ZaModelData& given)
{
    const ZaModelData* copied = &given == this ? new ZaModelData(given) : nullptr;
    const ZaModelData& other = copied ? *copied : given;

    // Points: the first offset found for a VERTICES name is the one its elements use.
    std::map<ZtStr, int> vertexOffsets;
    for (int i = 0; i < other.geometries.count(); ++i) {
        const ZaMDGeometry* g = other.geometries[i];
        if (!g || g->verticesName.isNull())
            continue;
        const ZaMDVertices* from = other.findVertices(g->verticesName);
        if (!from)
            continue;
        ZaMDVertices* to = findVertices(g->verticesName);
        int offset = 0;
        if (to) {
            offset = to->coordinates.count();
            for (int k = 0; k < from->coordinates.count(); ++k)
                to->coordinates.append(from->coordinates[k]);
            if (offset == 0) {
                to->addEffects(from->effects);
            } else {
                ZaMDVertexEffects moved(from->effects);
                moved.offsetVertexIndices(offset);
                to->addEffects(moved);
            }
        } else {
            addVertices(*from);
        }
        vertexOffsets.insert(std::make_pair(g->verticesName, offset));
    }

    // Elements: into the first geometry of the same body, or a new one.
    for (int i = 0; i < other.geometries.count(); ++i) {
        const ZaMDGeometry* g = other.geometries[i];
        if (!g || g->verticesName.isNull())
            continue;
        ZtList<ZaMDGeometry*> found;
        findGeometries(found, g->bodyName);
        ZaMDGeometry* target = found.count() > 0 ? *found[0] : nullptr;
        if (!target) {
            ZaMDGeometry fresh;
            fresh.bodyName = g->bodyName;
            fresh.verticesName = g->verticesName;
            target = addGeometry(fresh);
        }
        const int textureOffset = target->textureCoordinates.count();
        for (int k = 0; k < g->textureCoordinates.count(); ++k)
            target->textureCoordinates.append(g->textureCoordinates[k]);
        auto recorded = vertexOffsets.find(g->verticesName);
        const int vertexOffset = recorded != vertexOffsets.end() ? recorded->second : 0;

        for (const ZaMDMaterialGroup* group : g->materialGroups) {
            if (!group)
                continue;
            ZaMDMaterialGroup* into = target->findMaterialGroup(group->materialName);
            if (!into) {
                ZaMDMaterialGroup empty;
                empty.materialName = group->materialName;
                into = target->addMaterialGroup(empty);
            }
            appendGroup(*into, *group, vertexOffset, textureOffset);
        }
    }
    delete copied;
}

// ---------------------------------------------------------------------------------------
// Includes

void ZaModelData::includeSubModels(ZtStatusChain& status)
{
    if (includes.count() == 0)
        return;

    // The top-level model's own level, so that its includes count from 1.
    const auto topLevel = includedModels().enterTopLevel(ZtStr(), status);

    std::vector<std::unique_ptr<SubModel>> subModels;
    for (int i = 0; i < includes.count(); ++i) {
        const ZaMDInclude* include = includes[i];
        if (!include || include->fileName.isNull())
            return;   // nothing merged, the INCLUDE sections stay
        std::unique_ptr<SubModel> sub(new SubModel);
        sub->bodyIdOffset = include->bodyIdOffset;
        sub->nameSuffix = include->bodyNameSuffix;
        sub->fileName = include->fileName;

        ZtLoadNesting::Scope scope(includedModels(), sub->fileName, status);
        if (!scope.entered()) {
            status.error("Unable to include sub-model.");
            return;
        }
        sub->data.readFile(sub->fileName.chars(), true);
        if (newestIsError(status)) {
            status.error("Unable to include sub-model.");
            return;
        }
        sub->data.includeSubModels(status);
        if (newestIsError(status))
            return;
        subModels.push_back(std::move(sub));
    }

    removeIncludes();
    if (newestIsError(status))
        return;

    for (const std::unique_ptr<SubModel>& sub : subModels) {
        mergeModelData(sub->data, sub->bodyIdOffset, sub->nameSuffix.chars());
        if (newestIsError(status)) {
            status.error("Unable to include file %s.", sub->fileName.chars());
            return;
        }
    }
}
