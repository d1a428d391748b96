// The drawable model: lifecycle, builds, lookups, materials and draw lists. Normals across
// bodies are in ZagModelNormals.cpp, files in ZagModelFile.cpp, the geometry export in
// ZagModelExport.cpp.
#include "ZagModel.h"

#include <climits>
#include <iostream>
#include <memory>
#include <vector>

#include "ZaBody.h"
#include "ZaBone.h"
#include "ZaLight.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZagBody.h"
#include "ZagBodyUpdateContext.h"
#include "ZagLight.h"
#include "ZagMaterial.h"
#include "ZagSliderGroup.h"
#include "ZgTexture.h"
#include "ZtStatus.h"

namespace {

// Slots given to a model that has only its reference body, enough for ids 0 to 100. A build
// resizes the array to the ids it needs and trims it afterwards.
const int DefaultBodySlots = 101;
// Slack added when a running id passes the end of the body array: id 20 with 20 slots grows it to
// 31, so ids 21 to 30 fit without another resize. trimBodies drops what stays unused.
const int BodyGrowth = 11;
const char* const ReferenceBodyName = "ReferenceSystemZero";

// For lists that own their items. The list is cleared straight after the loop because its pointers
// dangle until then.
template <class T>
void deleteListed(ZtList<T*>& list)
{
    for (T* item : list)
        delete item;
    list.clear();
}

// The same for owning arrays indexed by id. Gaps are null slots, and deleting null does nothing,
// so they need no test.
template <class T>
void deleteSlots(ZtDArray<T*>& slots)
{
    for (int i = 0; i < slots.count(); ++i)
        delete slots[i];
    slots.resize(0);
}

// Makes a name fit for a %s in an error message, where a null pointer must not be passed.
const char* textOf(const ZtStr& name) { return name.isNull() ? "" : name.chars(); }

// Trims a new string built from the characters, leaving the argument as it is; a null name is
// returned unchanged, before its characters are read.
ZtStr stripped(const ZtStr& name)
{
    if (name.isNull())
        return name;
    ZtStr s(name.chars());
    s.stripLeadingSpace();
    s.stripTrailingSpace();
    return s;
}

} // namespace

// Index 0 gives red, 1 green and 2 blue; any other index gives black. The caller owns the result.
ZagMaterial* ZagAxisMaterial(int colorIndex)
{
    auto* m = new ZagMaterial;
    const float r = colorIndex == 0 ? 1.0f : 0.0f;
    const float g = colorIndex == 1 ? 1.0f : 0.0f;
    const float b = colorIndex == 2 ? 1.0f : 0.0f;
    m->addDiffuse()->set(r, g, b);
    return m;
}


// Lifecycle

ZagModel::ZagModel() : bodyCount(0), combineVertexNormals(true), empty(true) {}

ZagModel::~ZagModel() { clear(); }

// Bodies go before the materials because they hold a pointer to axisMaterials and their elements
// are built from the model's materials. Deleting a material also deletes its display list, so the
// OpenGL context that made the list must be current. Afterwards not even the reference body is
// left, which is why other methods test for bodies[0]; combineVertexNormals keeps its value.
void ZagModel::clear()
{
    deleteListed(muscles);
    deleteListed(lights);
    deleteListed(lightingModels);
    deleteSlots(bodies);
    bodyCount = 0;
    deleteSlots(sliderGroups);
    empty = true;
    undoScaling.reset();
    deleteSlots(axisMaterials);
    deleteSlots(materials);
}

// Expects a cleared model: the resizes and the assignment to slot 0 delete nothing that was there.
// The reference body gets id 0, becomes the root that parent "GLOBAL" stands for, and is not
// counted in bodyCount.
void ZagModel::setUpDefaults()
{
    auto reference = std::make_unique<ZagBody>();
    reference->setId(0);
    reference->setName(stripped(ZtStr(ReferenceBodyName)));
    reference->model = this;
    reference->setLocalTransform(ZtCoordSystem());
    reference->updateRestCoordSystem();
    bodies.resize(1, nullptr);
    bodies[0] = reference.release();
    bodies.resize(DefaultBodySlots, nullptr);
    axisMaterials.resize(3, nullptr);
    for (int i = 0; i < 3; ++i)
        axisMaterials[i] = ZagAxisMaterial(i);
}

// Building

void ZagModel::setFromModelData(const ZaModelData& data)
{
    ZagBodyUpdateContext context;
    buildFromModelData(data, context);
}

void ZagModel::setFromLegacyModel(const ZaModel& model)
{
    // The record form is converted to model data first, so both forms go through the same build
    // and the same checks.
    ZaModelData data;
    data.fromModel(model, true);
    setFromModelData(data);
}

// Looks only at sections that carry an id; running ids are checked as the build assigns them. On
// failure the error is reported and the model already cleared, so the caller has only to return.
bool ZagModel::checkExplicitBodyIds(const ZaModelData& data)
{
    for (int i = 0; i < data.bodies.count(); ++i) {
        const ZaMDBody* section = data.bodies[i];
        if (!section || !section->id.present)
            continue;
        const int id = section->id.value;
        if (id < 1 || id > ZaMaxBodyId) {
            ZtError("Unable to add body \"%s\": its id %d is outside 1 to %d.", textOf(section->name), id,
                    ZaMaxBodyId);
            clear();
            return false;
        }
    }
    return true;
}

// Builds in stages: materials, bodies with their parents as ids, the ancestry check, the links,
// slider groups, geometry, and last the normals and draw lists. Each stage uses what the earlier
// ones put in place. A failure after the first test leaves the model cleared, and empty turns
// false only at the very end.
void ZagModel::buildFromModelData(const ZaModelData& data, ZagBodyUpdateContext& context)
{
    // Refused before clear(), so the model keeps its present content.
    if (data.bodiesExternal) {
        ZtError("A skin file cannot be loaded as a model.");
        return;
    }
    clear();
    setUpDefaults();
    combineVertexNormals = data.combineVertexNormals;

    // A material's id is its position plus one. A null section leaves a null slot, so the
    // materials after it keep their ids.
    materials.resize(data.materials.count(), nullptr);
    for (int k = 0; k < data.materials.count(); ++k) {
        if (!data.materials[k])
            continue;
        materials[k] = new ZagMaterial(*data.materials[k], k + 1);
        // A texture that cannot be read is turned into a warning by the material, so it does not
        // end the build here.
        if (ZtLastStatusIsError()) {
            clear();
            return;
        }
    }

    // Ids index the body array: every explicit one is checked before it sizes it.
    if (!checkExplicitBodyIds(data))
        return;
    // This may also cut the default slots to fewer; the slots cut are still null, so no body is
    // lost.
    bodies.resize(data.maxBodyId() + 1, nullptr);
    // Holds only the reference body at first and is kept in step by the loop. A parent is
    // therefore found only if its section comes before that of its child.
    ZtSlotNameIndex slots = bodySlotsByName();
    int runningId = 1;
    for (int i = 0; i < data.bodies.count(); ++i) {
        const ZaMDBody* section = data.bodies[i];
        if (!section)
            continue;
        // A section without id follows the one before it: ids 5, none, none give 5, 6, 7.
        if (section->id.present)
            runningId = section->id.value;
        // Still needed after the check of the explicit ids: a section without id that follows one
        // with id ZaMaxBodyId would get ZaMaxBodyId + 1.
        if (runningId < 1 || runningId > ZaMaxBodyId) {
            ZtError("Unable to add body \"%s\": its id %d is outside 1 to %d.", textOf(section->name), runningId,
                    ZaMaxBodyId);
            clear();
            return;
        }
        int parentId = 0;
        // The null test comes first so that a null name is not compared. "GLOBAL" in any letter
        // case leaves the parent at 0, the reference body.
        if (section->parentName.isNull() || section->parentName.compareNoCase("GLOBAL") != 0) {
            const ZagBody* parent = body(slots.first(section->parentName.chars()));
            if (!parent) {
                ZtError("Body \"" + section->name + "\" specifies a parent body, \"" + section->parentName +
                        "\", that does not exist.");
                clear();
                return;
            }
            parentId = parent->id();
        }
        auto body = std::make_unique<ZagBody>();
        body->setId(runningId);
        // Only the id is stored for now. A later section with the same id may still replace the
        // parent, and a pointer taken here would then dangle.
        body->setStoredParentId(parentId);
        body->setName(stripped(section->name));
        ZtCoordSystem local;
        section->transformation(local);
        body->setLocalTransform(local);
        body->updateRestCoordSystem();
        if (runningId >= bodies.count())
            bodies.resize(runningId + BodyGrowth, nullptr);
        // A later BODY with the same id takes the slot; the body it displaces goes.
        if (bodies[runningId]) {
            // The old name leaves the index before the body that holds it is deleted. Children
            // that stored this id will hang from the new body, since they are linked by id.
            slots.remove(bodies[runningId]->name(), runningId);
            delete bodies[runningId];
            --bodyCount;
        }
        slots.add(body->name(), runningId);
        bodies[runningId] = body.release();
        ++bodyCount;
        ++runningId;
    }
    trimBodies();
    // Must pass before linkBodies, which would otherwise join bodies into a ring instead of a
    // tree.
    if (!checkAncestry())
        return;
    linkBodies();

    // The slider groups come before the geometry because buildGeometry is handed them along with
    // the bodies and materials.
    addSliderGroups(data.sliderGroups);
    addBodyGeometry(data);

    // One context serves the finishing, the refresh and the marking, and stays deferred until all
    // three are done.
    context.setDeferred(true);
    finishBuild(context);
    refreshBodies(context);
    if (bodies.count() > 0)
        bodies[0]->markTransparentSubtrees(&context);
    context.setDeferred(false);
    empty = false;
}

// Drops trailing null slots only; a gap between bodies stays, because a body's id is its index.
// Slots 0, null, 2, null, null shrink to three.
void ZagModel::trimBodies()
{
    int n = bodies.count();
    while (n > 0 && !bodies[n - 1])
        --n;
    bodies.resize(n);
}

// As with bodies, inner gaps stay, so that a material's slot remains its id minus one.
void ZagModel::trimMaterials()
{
    int n = materials.count();
    while (n > 0 && !materials[n - 1])
        --n;
    materials.resize(n);
}

// Walks from each body up through the stored parent ids, without recursion and before any parent
// pointer is set. A ring can arise from a repeated id: body 3 under GLOBAL, body 4 under body 3,
// then a second body 3 whose parent is body 4.
bool ZagModel::checkAncestry()
{
    // 0 not walked yet, 1 on the walk in progress, 2 reaches the reference body.
    std::vector<unsigned char> state(static_cast<size_t>(bodies.count()), 0);
    if (!state.empty())
        state[0] = 2;
    std::vector<int> walk;
    for (int id = 1; id < bodies.count(); ++id) {
        walk.clear();
        int at = id;
        // The walk ends at a null slot or at a body already marked, by this walk or by an earlier
        // one. Marked bodies are not walked again, so the work grows only with the number of
        // slots.
        while (bodies[at] && state[static_cast<size_t>(at)] == 0) {
            state[static_cast<size_t>(at)] = 1;
            walk.push_back(at);
            const int parent = bodies[at]->storedParentId();
            if (parent < 0 || parent >= bodies.count())
                break;
            at = parent;
        }
        // Ending on a 1 means that the walk came back to one of its own bodies. With 3 under 4 and
        // 4 under 3 it marks 3, then 4, then finds 3 marked 1. An earlier walk has left only 2s
        // behind.
        if (bodies[at] && state[static_cast<size_t>(at)] == 1) {
            ZtError("Unable to add body \"%s\": it would be its own ancestor.", textOf(bodies[at]->name()));
            clear();
            return false;
        }
        for (int w : walk)
            state[static_cast<size_t>(w)] = 2;
    }
    return true;
}

// Turns stored parent ids into pointers and child lists, children in order of id. A body whose
// parent slot is empty stays unlinked. Expects checkAncestry to have passed and the child lists to
// be empty, since it appends to them.
void ZagModel::linkBodies()
{
    for (int id = 1; id < bodies.count(); ++id) {
        ZagBody* b = bodies[id];
        if (!b)
            continue;
        ZagBody* parent = body(b->storedParentId());
        if (!parent)
            continue;
        b->setParent(parent);
        b->model = parent->model;
        b->setStoredParentId(parent->id());
        parent->children.append(b);
    }
    // The rest frames of the linked bodies once the tree is whole, each body once (the
    // bodies without a parent keep theirs): as if each were brought up to date as it was
    // linked.
    for (int id = 0; id < bodies.count(); ++id) {
        ZagBody* top = bodies[id];
        if (!top || top->parent())
            continue;
        for (int i = 0; i < top->children.count(); ++i)
            top->children[i]->updateRestCoordSystem();
    }
}

// Trims the arrays, then prepares each body. The order matters: vertex normals are accumulated in
// every body before they are combined across bodies, and normalised only after that. The elements
// are grouped by material before each body chooses its main material.
void ZagModel::finishBuild(ZagBodyUpdateContext& context)
{
    trimBodies();
    trimMaterials();
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->trimElements();
    // Combining across bodies needs at least two bodies with vertices. The reference body is not
    // counted.
    int withVertices = 0;
    for (int i = 1; i < bodies.count(); ++i) {
        ZagBody* b = bodies[i];
        if (!b)
            continue;
        b->adoptNewVertices();
        b->accumulateVertexNormals();
        b->groupElementsByMaterial(context);
        if (b->vertices.count() > 0)
            ++withVertices;
    }
    if (combineVertexNormals && withVertices >= 2)
        combineVertexNormalsAcrossBodies();
    normaliseAndStoreRest();
    for (int i = 0; i < bodies.count(); ++i) {
        if (!bodies[i])
            continue;
        // The address of the model's own array, not a copy, so a body must not outlive its model.
        bodies[i]->axisMaterials = &axisMaterials;
        bodies[i]->chooseMainMaterial();
    }
    // One cache is shared by all bodies and cleared explicitly after the last one.
    ZagTexelSumCache cache;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->computeTextureTransparency(cache, &sliderGroups);
    ZagClearTexelSumCache(cache);
}

void ZagModel::finishBuild()
{
    ZagBodyUpdateContext context;
    finishBuild(context);
}

// Makes the slots match the sections, with each group's id its position plus one. Groups beyond
// the new count are deleted first because the resize would only drop their pointers. A null
// section leaves its slot as it was.
void ZagModel::addSliderGroups(const ZtDArray<ZaMDSliderGroup*>& groups)
{
    for (int i = groups.count(); i < sliderGroups.count(); ++i)
        delete sliderGroups[i];
    sliderGroups.resize(groups.count(), nullptr);
    for (int i = 0; i < groups.count(); ++i) {
        if (!groups[i])
            continue;
        auto group = std::make_unique<ZagSliderGroup>();
        group->set(*groups[i]);
        group->id = i + 1;
        delete sliderGroups[i];
        sliderGroups[i] = group.release();
    }
}

// Joins each geometry to its body and vertex set by name. A geometry whose body is not found is
// skipped without a message; one whose vertex set is not found still goes to buildGeometry, with
// null points.
void ZagModel::addBodyGeometry(const ZaModelData& data)
{
    const ZtSlotNameIndex slots = bodySlotsByName();
    ZtNameIndex<const ZaMDVertices*> sets;   // the first set of each name
    for (int i = 0; i < data.vertices.count(); ++i)
        if (data.vertices[i])
            sets.addFirst(data.vertices[i]->name, data.vertices[i]);
    for (int g = 0; g < data.geometries.count(); ++g) {
        const ZaMDGeometry* geometry = data.geometries[g];
        if (!geometry)
            continue;
        ZagBody* b = body(slots.first(geometry->bodyName.chars()));
        if (!b)
            continue;
        // find answers a pointer to the stored pointer, null when the name is missing, so it is
        // tested before it is followed.
        const ZaMDVertices* const* found = sets.find(geometry->verticesName);
        const ZaMDVertices* points = found ? *found : nullptr;
        b->buildGeometry(geometry->materialGroups, points, geometry->textureCoordinates, bodies, materials,
                         sliderGroups);
    }
}

// Adds to the bodies already there, then runs the finishing steps over the whole model, not just
// over the new geometry.
void ZagModel::addModelDataGeometry(const ZaModelData& data)
{
    addBodyGeometry(data);
    finishBuild();
    refreshBodies();
    updateDrawLists();
}

// Adds the record form's materials and shapes to the present bodies. Its material ids are shifted
// past the largest id in use: with offset 4, its material 2 becomes id 6 in slot 5.
void ZagModel::addLegacyGeometry(const ZaModel& model)
{
    combineVertexNormals = model.combineVertexNormals;
    const int offset = maxMaterialId();
    // Grown only: the model's own materials stay.
    const int wanted = offset + model.materials.count();
    if (materials.count() < wanted)
        materials.resize(wanted, nullptr);
    for (const ZaMaterial* m : model.materials) {
        if (!m)
            continue;
        // An id that names no slot or one already given (a repeated id) is left out.
        if (m->id < 1 - offset || m->id > INT_MAX - offset)
            continue;
        const int id = offset + m->id;
        // A taken slot keeps its material, so the first of a repeated id wins.
        if (id <= materials.count() && materials[id - 1])
            continue;
        // Ids may be sparse and exceed the number of materials, so the size reserved above is not
        // always enough.
        if (id > materials.count())
            materials.resize(id, nullptr);
        auto made = std::make_unique<ZagMaterial>(*m);
        made->setId(id);
        materials[id - 1] = made.release();
        // An error here clears the whole model, including what it held before the call.
        if (ZtLastStatusIsError()) {
            clear();
            return;
        }
    }
    // Applies the same shift to the material ids of the shapes. An id without a material gives
    // null, which is passed on to the body.
    auto materialOf = [&](int id) { return material(offset + id); };
    // In this loop and the four after it, null shapes and shapes whose body does not exist are
    // skipped.
    for (const ZaPolygon* p : model.polygons)
        if (ZagBody* b = p ? body(p->bodyId) : nullptr)
            b->newPolygon(*p, materialOf(p->materialId), sliderGroups);
    for (const ZaTexturedPolygon* p : model.texturedPolygons)
        if (ZagBody* b = p ? body(p->bodyId) : nullptr)
            b->newTexturedPolygon(*p, materialOf(p->materialId), sliderGroups);
    for (const ZaFlexiblePolygon* p : model.flexiblePolygons)
        if (ZagBody* b = p ? body(p->bodyId) : nullptr)
            b->newPolygonFromFlexible(*p, materialOf(p->materialId), sliderGroups);
    for (const ZaTMesh* m : model.tMeshes)
        if (ZagBody* b = m ? body(m->bodyId) : nullptr)
            b->newTMesh(*m, materialOf(m->materialId), sliderGroups);
    for (const ZaTexturedTMesh* m : model.texturedTMeshes)
        if (ZagBody* b = m ? body(m->bodyId) : nullptr)
            b->newTexturedTMesh(*m, materialOf(m->materialId), sliderGroups);
    finishBuild();
    refreshBodies();
    updateDrawLists();
    empty = false;
}

// Starts at 1, so the reference body is not refreshed.
void ZagModel::refreshBodies(ZagBodyUpdateContext& context)
{
    for (int i = 1; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->updateDrawLists(context);
}

void ZagModel::refreshBodies()
{
    ZagBodyUpdateContext context;
    refreshBodies(context);
}

// Lookups and queries

ZagBody* ZagModel::body(int id) const
{
    // Negative ids, ids past the end and gaps all give null, so callers can pass an unchecked id
    // and test only the result.
    if (id < 0 || id >= bodies.count())
        return nullptr;
    return bodies[id];
}

ZagBody* ZagModel::findBody(const char* name) const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->name() == name)
            return bodies[i];
    return nullptr;
}

// A snapshot: bodies added, removed or renamed later do not show in it unless the caller updates
// it, as the build does.
ZtSlotNameIndex ZagModel::bodySlotsByName() const
{
    ZtSlotNameIndex slots;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            slots.add(bodies[i]->name(), i);
    return slots;
}

// Ids start at 1 and slots at 0, so id 1 is slot 0. The lookup goes by position, not by the id
// stored in the material.
ZagMaterial* ZagModel::material(int id) const
{
    if (id < 1 || id > materials.count())
        return nullptr;
    return materials[id - 1];
}

void ZagModel::findMaterials(const char* name, ZtList<ZagMaterial*>& out) const
{
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->name == name)
            out.append(materials[i]);
}

void ZagModel::collectMaterials(ZtList<ZagMaterial*>& out) const
{
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i])
            out.append(materials[i]);
}

// Reads the ids stored in the materials; 0 when there are none, so that offset + 1 is then the
// first id.
int ZagModel::maxMaterialId() const
{
    int largest = 0;
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && materials[i]->id() > largest)
            largest = materials[i]->id();
    return largest;
}

int ZagModel::materialCount() const
{
    int n = 0;
    for (int i = 0; i < materials.count(); ++i)
        n += materials[i] ? 1 : 0;
    return n;
}

// Compares in the record form, so every material is converted first. The list holds plain pointers
// while the vector owns the objects; they stay put when the vector grows. Only the id of the match
// is returned, since the converted materials go when the method ends. 0 means no match.
int ZagModel::findEqualMaterialId(const ZaMaterial& m, bool compareTextures) const
{
    std::vector<std::unique_ptr<ZaMaterial>> converted;
    ZtList<ZaMaterial*> list;
    for (int i = 0; i < materials.count(); ++i) {
        if (!materials[i])
            continue;
        converted.push_back(std::make_unique<ZaMaterial>());
        materials[i]->toLegacyMaterial(*converted.back());
        list.append(converted.back().get());
    }
    const ZaMaterial* found = ZaFindEqualMaterial(list, m, compareTextures);
    return found ? found->id : 0;
}

bool ZagModel::isMaterialUsed(int id) const
{
    const ZagMaterial* m = material(id);
    // Without this test an unknown id would have the bodies asked about a null material.
    if (!m)
        return false;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->usesMaterial(m))
            return true;
    return false;
}

bool ZagModel::bodyUsesMaterial(int id, int bodyId) const
{
    const ZagBody* b = body(bodyId);
    return b && b->usesMaterial(material(id));
}

bool ZagModel::materialsValid() const
{
    for (int i = 0; i < axisMaterials.count(); ++i)
        if (axisMaterials[i] && !axisMaterials[i]->isValid())
            return false;
    for (int i = 0; i < materials.count(); ++i)
        if (materials[i] && !materials[i]->isValid())
            return false;
    return true;
}

// Asks the reference body alone. A cleared model answers false here, though elementsValid and
// materialsValid answer true for it.
bool ZagModel::bodiesValid() const { return bodies.count() > 0 && bodies[0] && bodies[0]->isValid(); }

bool ZagModel::elementsValid() const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && !bodies[i]->elementListsValid())
            return false;
    return true;
}

bool ZagModel::flex2EffectsValid() const
{
    for (int i = 0; i < bodies.count(); ++i) {
        const ZagBody* b = bodies[i];
        if (!b)
            continue;
        for (int v = 0; v < b->vertices.count(); ++v) {
            const ZagVertex* vertex = b->vertices[v];
            if (!vertex)
                continue;
            for (int e = 0; e < vertex->effects.count(); ++e) {
                const Zag_VertexEffect* effect = vertex->effects[e];
                // The type must be tested before the cast below, which holds only for effects of
                // type 3.
                if (effect->type != 3)
                    continue;
                const int id = static_cast<const ZagVertexFlex2Effect*>(effect)->bodyId;
                // Id 0, the reference body, is a legal target. The first bad id is printed and
                // ends the check.
                if (id >= 0 && id < bodies.count() && bodies[id])
                    continue;
                std::cerr << "Flex2 effect on \"" << (b->name().chars() ? b->name().chars() : "")
                          << "\" references " << "a non-existent body id (" << id << ").\n";
                return false;
            }
        }
    }
    return true;
}

// Looks for a gap from id 1 on; without one the answer is the slot just past the end, and the
// array must grow before it is used.
int ZagModel::firstFreeBodyId() const
{
    for (int id = 1; id < bodies.count(); ++id)
        if (!bodies[id])
            return id;
    return bodies.count();
}

void ZagModel::topLevelBodies(ZtArray<ZagBody*>& out) const
{
    // Bodies are added after those out already holds. Every entry is written back after setSize,
    // so nothing depends on whether the resize keeps the old contents.
    std::vector<ZagBody*> all(out.items(), out.items() + out.count());
    for (int i = 0; i < bodies.count(); ++i) {
        ZagBody* b = bodies[i];
        if (b && b->id() != 0 && b->parentId() == 0)
            all.push_back(b);
    }
    out.setSize(static_cast<int>(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        out[static_cast<int>(i)] = all[i];
}

void ZagModel::collectBodyNames(std::set<ZtStr>& names) const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->id() != 0)
            names.insert(bodies[i]->name());
}

void ZagModel::printExtents(std::ostream& os) const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            bodies[i]->printExtents(os);
}

bool ZagModel::texturesModified() const
{
    for (int i = 0; i < materials.count(); ++i) {
        if (!materials[i])
            continue;
        for (int t = 0; t < materials[i]->textures.count(); ++t)
            if (materials[i]->textures[t] && materials[i]->textures[t]->isModified())
                return true;
    }
    return false;
}

void ZagModel::updateTextureFileTimes()
{
    for (int i = 0; i < materials.count(); ++i) {
        if (!materials[i])
            continue;
        for (int t = 0; t < materials[i]->textures.count(); ++t)
            if (materials[i]->textures[t])
                materials[i]->textures[t]->updateFileTime();
    }
}

void ZagModel::acceptVertexVisitor(ZagVertexVisitor& visitor)
{
    if (bodies.count() > 0 && bodies[0])
        bodies[0]->acceptVertexVisitor(visitor);
}

// Material maintenance

int ZagModel::addMaterial(const ZaMaterial& m)
{
    // The first gap is filled before the array grows, so the id of a deleted material can be given
    // out again. With slots 0 and 2 taken, the new material goes into slot 1 with id 2, whatever
    // id m carries.
    int slot = 0;
    while (slot < materials.count() && materials[slot])
        ++slot;
    if (slot == materials.count())
        materials.resize(slot + 1, nullptr);
    auto made = std::make_unique<ZagMaterial>(m);
    made->setId(slot + 1);
    materials[slot] = made.release();
    return slot + 1;
}

// The slot is set to null rather than removed, so the other materials keep their ids. No body is
// told, so the material must no longer be in use; isMaterialUsed answers that beforehand.
void ZagModel::deleteMaterial(int id)
{
    for (int i = 0; i < materials.count(); ++i) {
        if (materials[i] && materials[i]->id() == id) {
            delete materials[i];
            materials[i] = nullptr;
            return;
        }
    }
}

// Slot i is asked about as id i + 1. The array is not shortened: addMaterial refills the gaps, and
// finishBuild trims those at the end.
void ZagModel::deleteUnusedMaterials()
{
    for (int i = 0; i < materials.count(); ++i) {
        if (materials[i] && !isMaterialUsed(i + 1)) {
            delete materials[i];
            materials[i] = nullptr;
        }
    }
}

// Draw lists

void ZagModel::updateDrawLists()
{
    ZagBodyUpdateContext context;
    updateDrawListsWith(context);
}

void ZagModel::updateDrawListsWith(ZagBodyUpdateContext& context)
{
    // Starts at the reference body, the root of the tree; a cleared model has none, and nothing
    // happens.
    if (bodies.count() > 0 && bodies[0])
        bodies[0]->markTransparentSubtrees(&context);
}

bool ZagModel::hasTransparentGeometry() const
{
    // Reads a stored flag and searches nothing, so after a change in the geometry or materials the
    // answer is only as recent as the last marking.
    return bodies.count() > 0 && bodies[0] && bodies[0]->hasTransparentSubtree;
}

bool ZagModel::hasElements() const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->elementCount > 0)
            return true;
    return false;
}

bool ZagModel::hasBones() const
{
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i] && bodies[i]->bones.count() > 0)
            return true;
    return false;
}
