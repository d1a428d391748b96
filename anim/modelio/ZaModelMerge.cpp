// Merging a second in-memory model into a model: materials reused or renamed free, the
// bodies below the other's root shifted by an id offset and renamed with a suffix.
#include <cstdio>
#include <vector>

#include "ZaBody.h"
#include "ZaBone.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaPolygon.h"
#include "ZtStatus.h"

namespace {

// The first of name, name_2, name_3 ... that no material of the model bears.
ZtStr freeMaterialName(const ZaModel& model, const ZtStr& name)
{
    if (!model.findMaterial(name.chars()))
        return name;
    for (long n = 2;; ++n) {
        char counter[32];
        snprintf(counter, sizeof counter, "_%ld", n);
        const ZtStr candidate = name + counter;
        if (!model.findMaterial(candidate.chars()))
            return candidate;
    }
}

int mappedMaterial(const ZtArray<int>& map, int id)
{
    return id >= 0 && id < map.count() ? map[id] : 0;
}

// Every flex2 effect of the vertices moved by the offset, each exactly once.
void shiftFlex2(ZtArray<ZaVertex>& vertices, int offset)
{
    for (int i = 0; i < vertices.count(); ++i) {
        ZaVertexEffects& effects = vertices[i].effects;
        for (int k = 0; k < effects.count(); ++k)
            if (effects[k] && effects[k]->type == 3)
                static_cast<ZaVertexFlex2Effect*>(effects[k])->bodyId += offset;
    }
}

} // namespace

void ZaModel::merge(const ZaModel& other, int bodyIdOffset, const char* bodyNameSuffix)
{
    const bool hasSuffix = bodyNameSuffix && *bodyNameSuffix;
    ZtArray<int> map;
    map.setSize(other.maxMaterialId() + 1);
    for (int i = 0; i < map.count(); ++i)
        map[i] = 0;

    ZtList<ZaMaterial*>::ReadRange r(other.materials);
    for (; r.begin != r.end; r.begin.next()) {
        const ZaMaterial* m = ZtList<ZaMaterial*>::cell(r.begin);
        if (!m)
            continue;
        const int d = findEqualMaterialId(*m, true);
        const ZaMaterial* equal = d != 0 ? findMaterial(d) : nullptr;
        if (equal && equal->name == m->name) {
            if (m->id >= 0 && m->id < map.count())
                map[m->id] = d;
            continue;
        }
        const int newId = maxMaterialId() + 1;
        if (m->id >= 0 && m->id < map.count())
            map[m->id] = newId;
        ZaMaterial copy(*m);
        copy.id = newId;
        if (hasSuffix && findMaterial(copy.name.chars()))
            copy.name = copy.name + bodyNameSuffix;
        copy.name = freeMaterialName(*this, copy.name);
        addMaterial(copy);
    }

    // A model without a root gives only its materials and slider groups.
    const ZaBody* root = other.bodies.count() > 0 ? other.bodies[0] : nullptr;
    // An error newest on the chain, whichever operation left it there, stops the merge
    // before the next child; the slider groups follow only a merge that went through.
    if (root)
        for (int i = 0; i < root->childCount() && !ZtLastStatusIsError(); ++i)
            mergeBody(*static_cast<const ZaBody*>(root->child(i)), bodyIdOffset, bodyNameSuffix, map);
    if (!ZtLastStatusIsError())
        addSliderGroups(other.sliderGroups);
}

void ZaModel::mergeBody(const ZaBody& top, int bodyIdOffset, const char* bodyNameSuffix,
                        const ZtArray<int>& materialIdMap)
{
    const char* suffix = bodyNameSuffix ? bodyNameSuffix : "";
    // Parents before children, children in order (an explicit stack, so the depth of the
    // other model's tree never deepens the call stack). The top body is copied; an error
    // newest on the chain then ends the walk before each further body.
    std::vector<const ZaBody*> pending{&top};
    for (bool first = true; !pending.empty() && (first || !ZtLastStatusIsError()); first = false) {
        const ZaBody& body = *pending.back();
        pending.pop_back();
        if (body.id() != 0) {
            const int newParent = body.parentId() > 0 ? body.parentId() + bodyIdOffset : 0;
            const int newId = body.id() + bodyIdOffset;
            if (this->body(newId)) {
                ZtError("Using the specified body id offset (%d) would result in a duplicate body id for body %d (%s).",
                        bodyIdOffset, newId, body.name().chars());
                return;
            }
            const ZtStr newName = body.name() + suffix;
            if (findBody(newName.chars())) {
                ZtError(ZtStr("Using the specified body suffix (") + suffix +
                        ")  would result in a duplicate body name (" + newName + ").");
                return;
            }
            ZtCoordSystem local;
            body.localTransform(local);
            const ZtStatusMark created;
            if (!createBody(newId, newParent, newName.chars(), local) || created.failed())
                return;

            for (int i = 0; i < body.bones().count(); ++i) {
                ZaBone bone(*body.bones()[i]);
                bone.bodyId = newId;
                bone.materialId = mappedMaterial(materialIdMap, bone.materialId);
                addBone(bone);
            }
            for (int i = 0; i < body.polygons().count(); ++i) {
                ZaPolygon copy(*body.polygons()[i]);
                copy.setBodyId(newId);
                copy.materialId = mappedMaterial(materialIdMap, copy.materialId);
                shiftFlex2(copy.vertices, bodyIdOffset);
                addPolygon(newId, copy);
            }
            for (int i = 0; i < body.texturedPolygons().count(); ++i) {
                ZaTexturedPolygon copy(*body.texturedPolygons()[i]);
                copy.setBodyId(newId);
                copy.materialId = mappedMaterial(materialIdMap, copy.materialId);
                shiftFlex2(copy.vertices, bodyIdOffset);
                addTexturedPolygon(newId, copy);
            }
            // Meshes take the new id directly: moving their flex2 effects from the old id
            // as well would shift an effect toward the body itself twice.
            for (int i = 0; i < body.tMeshes().count(); ++i) {
                ZaTMesh copy(*body.tMeshes()[i]);
                copy.bodyId = newId;
                copy.materialId = mappedMaterial(materialIdMap, copy.materialId);
                shiftFlex2(copy.vertices, bodyIdOffset);
                addTMesh(newId, copy);
            }
            for (int i = 0; i < body.texturedTMeshes().count(); ++i) {
                ZaTexturedTMesh copy(*body.texturedTMeshes()[i]);
                copy.bodyId = newId;
                copy.materialId = mappedMaterial(materialIdMap, copy.materialId);
                shiftFlex2(copy.vertices, bodyIdOffset);
                addTexturedTMesh(newId, copy);
            }
        }
        for (int i = body.childCount() - 1; i >= 0; --i)
            if (const ZaBody* c = static_cast<const ZaBody*>(body.child(i)))
                pending.push_back(c);
    }
}
