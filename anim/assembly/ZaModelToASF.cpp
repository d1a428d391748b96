// A character model with its mapping to ASF skeleton documents: a root node per root body,
// a bone per body below it, dummy bones where a body's children do not start at the end of
// its bone, and each node's DOFs from its body map.
#include "ZaASFModel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ZaASFUnits.h"
#include "ZaBone.h"
#include "ZaUnlockedBodyMap.h"
#include "ZaUnlockedTransform.h"
#include "ZtFatal.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

// Closer than this, two points are the same place.
const float SamePlace = 0.0001f;

const char* textOf(const ZtStr& s)
{
    return s.isNull() ? "" : s.chars();
}

bool isStrayBody(const ZaBody& body)
{
    return body.name() == ZaStrayElementBodyName;
}

const ZaBody& childOf(const ZaBody& body, int i)
{
    return *static_cast<const ZaBody*>(body.child(i));
}

ZtArray<int> axisOrder123()
{
    ZtArray<int> order;
    order.setSize(3);
    order[0] = 1;
    order[1] = 2;
    order[2] = 3;
    return order;
}

// The Euler angles of the transform's rotation for the order Z, Y, X, by axis.
ZtArray<float> anglesZYX(const ZtCoordSystem& transform)
{
    ZtPoint angles;
    transform.getEulerAngles(angles, 3, 2, 1);
    ZtArray<float> out;
    out.setSize(3);
    out[0] = angles.x;
    out[1] = angles.y;
    out[2] = angles.z;
    return out;
}

template <class Node>
Node* appendCopy(ZtDArray<Node*>& nodes, const Node& node)
{
    std::unique_ptr<Node> copy(new Node(node));
    nodes.append(copy.get());
    return copy.release();
}

// "<body>_dummy", else "<body>_dummy1", "<body>_dummy2", ... while a bone of the document or
// a body of the model has the name (each try takes a name not yet met, so this ends).
ZtStr dummyName(const ZaASFDocument& document, const ZaModel& model, const ZtStr& bodyName)
{
    const std::string base = std::string(textOf(bodyName)) + "_dummy";
    ZtStr name(base.c_str());
    for (long n = 1; document.findBone(name.chars()) || model.findBody(name.chars()); ++n)
        name = ZtStr((base + std::to_string(n)).c_str());
    return name;
}

ZaASFRoot makeRoot(const ZaBody& body, const ZaMapping& mapping, int version)
{
    ZaASFRoot root;
    root.id = body.id();
    if (version == ZaASFVersion21 || version == ZaASFVersion22)
        root.name = body.name();
    ZtCoordSystem local;
    body.localTransform(local);
    local.getTranslation(root.position);
    root.orientation = anglesZYX(local);
    root.axis = axisOrder123();
    ZaASFDofListFromBodyMap(root.dofs, mapping, body);
    return root;
}

// One body whose children are being converted: its placement, the end of its bone, its
// document bone, the next child, and the child bone waiting for its subtree to finish
// before it is linked to its parent.
struct BodyLevel
{
    const ZaBody* body;
    ZtCoordSystem world;
    ZtPoint boneEnd;
    ZaASFBone* bone;
    int next;
    ZaASFBone* childBone;
    ZaASFBone* childParent;
};

void linkBone(ZaASFBone& bone, ZaASFBone* parent, ZaASFRoot* root)
{
    bone.parent = parent;
    bone.root = root;
    if (parent && !parent->firstChild)
        parent->firstChild = &bone;
}

// The bone from the end of the body's bone to the child's origin, appended and linked;
// null when the child starts at that end.
ZaASFBone* addDummyBone(ZaASFDocument& document, const ZaModel& model, const BodyLevel& level,
                        const ZaBody& child, ZaASFRoot* root)
{
    ZtCoordSystem childLocal;
    child.localTransform(childLocal);
    const ZtPoint gap = childLocal.translation() - level.boneEnd;
    const float distance = gap.length();
    if (distance < SamePlace)
        return nullptr;

    ZaASFBone dummy;
    dummy.id = -child.id();
    dummy.name = dummyName(document, model, child.name());
    dummy.length = distance;
    ZtMatrix3 worldRotation;
    level.world.getRotation(worldRotation);
    ZtTransformPoint(dummy.direction, gap * (1.0f / distance), worldRotation);
    if (level.bone) {
        dummy.axisOrder = level.bone->axisOrder;
        dummy.axisAngles = level.bone->axisAngles;
    } else {
        dummy.axisOrder = root->axis;
        dummy.axisAngles = root->orientation;
    }
    ZaASFBone* added = appendCopy(document.bones, dummy);
    linkBone(*added, level.bone, root);
    ZtWarning("The dummy bone \"%s\" was added because body \"%s\" has multiple children that do not have the "
              "same origin.",
              added->name->chars(), textOf(level.body->name()));
    return added;
}

// The child's bone that the skeleton bone follows (a zero bone when it has none and no
// children); null after an error.
const ZaBone* representingBone(const ZaBody& child, ZaBone& zero)
{
    const ZaBodyElementList<ZaBone>& bones = child.bones();
    if (bones.count() == 0) {
        if (child.childCount() > 0) {
            ZtError("Bodies that are not root or end bodies must contain at least one bone.");
            return nullptr;
        }
        zero.start = ZtPoint(0.0f, 0.0f, 0.0f);
        zero.end = ZtPoint(0.0f, 0.0f, 0.0f);
        return &zero;
    }
    const ZaBone* chosen = nullptr;
    for (int k = 0; k < bones.count() && !chosen; ++k)
        if (bones[k] && bones[k]->start == ZtPoint(0.0f, 0.0f, 0.0f))
            chosen = bones[k];
    if (!chosen) {
        ZtError(ZtStr("No bone begins at (0,0,0) on body ") + textOf(child.name()) + ".");
        return nullptr;
    }
    if (bones.count() > 1)
        ZtWarning("Body \"%s\" contains more than one bone.  Disregarding bones not starting at (0,0,0).",
                  textOf(child.name()));
    return chosen;
}

// The bone's end, moved to the common origin of the child's children when they share one
// and the end is elsewhere.
ZtPoint boneEndFor(const ZaBody& child, const ZaBone& bone)
{
    const int n = child.childCount();
    if (n == 0)
        return bone.end;
    std::vector<ZtPoint> origins;
    ZtPoint mean(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; ++i) {
        ZtCoordSystem local;
        childOf(child, i).localTransform(local);
        origins.push_back(local.translation());
        mean += origins.back();
    }
    mean *= 1.0f / static_cast<float>(n);
    for (const ZtPoint& origin : origins)
        if (!((origin - mean).length() < SamePlace))
            return bone.end;
    if ((bone.end - mean).length() < SamePlace)
        return bone.end;
    ZtWarning("The endpoint of the bone for body '%s' has been moved to prevent extra dummy bones from being "
              "created.",
              textOf(child.name()));
    return mean;
}

ZaASFBone makeBone(const ZaBody& child, const ZaMapping& mapping, const ZtCoordSystem& world, const ZtPoint& end)
{
    ZaASFBone bone;
    bone.id = child.id();
    bone.name = child.name();
    bone.length = end.length();
    if (bone.length == 0.0f) {
        bone.direction = ZtPoint(1.0f, 0.0f, 0.0f);
    } else {
        ZtMatrix3 rotation;
        world.getRotation(rotation);
        ZtPoint turned;
        ZtTransformPoint(turned, end, rotation);
        turned.normalized(bone.direction);
    }
    bone.axisOrder = axisOrder123();
    bone.axisAngles = anglesZYX(world);
    ZaASFDofListFromBodyMap(bone.dofs, mapping, child);
    return bone;
}

bool counts(const ZaUnlockedTransform& t)
{
    return t.isCombination() || ZaUnlockedTransformList::simpleId(&t) != 0;
}

}  // namespace

void ZaASFDofListFromBodyMap(ZaASFDofList& dofs, const ZaMapping& mapping, const ZaBody& body)
{
    const ZaUnlockedBodyMap* map = mapping.bodyMap(body.id());
    if (!map)
        return;
    const int n = map->count();
    for (int i = 0; i < n; ++i) {
        const ZaUnlockedTransform* t = (*map)[i];
        if (t && !t->isRotation() && counts(*t))
            dofs.append(t->dofCode());
    }
    for (int i = n - 1; i >= 0; --i) {
        const ZaUnlockedTransform* t = (*map)[i];
        if (t && t->isRotation() && counts(*t))
            dofs.append(t->dofCode());
    }
    if (map->scaleX > 0)
        dofs.append(ZaASFDof_SX);
    if (map->scaleY > 0)
        dofs.append(ZaASFDof_SY);
    if (map->scaleZ > 0)
        dofs.append(ZaASFDof_SZ);
}

// Depth first through an explicit stack, so the depth of a body chain never decides the
// call depth; the first error ends the walk where it stands, and so does an error newest
// when a child's bodies are done, whichever step left it.
void ZaAddASFBones(ZaASFDocument& document, const ZaModel& model, const ZaMapping& mapping, const ZaBody& body,
                   const ZtCoordSystem& bodyWorld, const ZtPoint& boneEnd, ZaASFRoot* root,
                   ZaASFBone* parentBone)
{
    if (!root)
        ZtFatal("ZaAddASFBones needs the document's root node.");
    std::vector<BodyLevel> stack;
    stack.push_back(BodyLevel{&body, bodyWorld, boneEnd, parentBone, 0, nullptr, nullptr});
    while (!stack.empty()) {
        BodyLevel& level = stack.back();
        if (level.childBone) {
            // Back from a child's bodies: an error newest now (an earlier one too) ends it.
            if (ZtLastStatusIsError())
                return;
            linkBone(*level.childBone, level.childParent, root);
            level.childBone = nullptr;
        }
        if (level.next >= level.body->childCount()) {
            stack.pop_back();
            continue;
        }
        const ZaBody& child = childOf(*level.body, level.next++);
        if (isStrayBody(child))
            continue;

        ZaASFBone* dummy = addDummyBone(document, model, level, child, root);
        ZaBone zero;
        const ZaBone* modelBone = representingBone(child, zero);
        if (!modelBone)
            return;
        ZtCoordSystem childLocal, world;
        child.localTransform(childLocal);
        world.setProduct(childLocal, level.world);
        const ZtPoint end = boneEndFor(child, *modelBone);
        ZaASFBone* bone = appendCopy(document.bones, makeBone(child, mapping, world, end));

        level.childBone = bone;
        level.childParent = dummy ? dummy : level.bone;
        stack.push_back(BodyLevel{&child, world, end, bone, 0, nullptr, nullptr});   // level is stale now
    }
}

void ZaBuildASFDocument(ZaASFDocument& document, const char* name, const ZaModel& model, const ZaMapping& mapping,
                        const ZtArray<int>& rootBodyIds, const int& version)
{
    document.clear();
    ZaASFHeader header;
    header.version = version;
    header.name = name;
    header.lengthUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Inches);
    header.angleUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Degrees);
    document.header = header;

    for (int id = 1; id < model.bodies.count(); ++id) {
        const ZaBody* body = model.body(id);
        if (!body || body->bones().count() > 0 || isStrayBody(*body) || body->parentId() == 0 ||
            body->childCount() == 0)
            continue;
        ZtError("Body '%s' does not have an associated bone.", textOf(body->name()));
        return;
    }

    if (rootBodyIds.count() == 0) {
        ZtError("Cannot locate root body in model.");
        return;
    }
    for (int i = 0; i < rootBodyIds.count(); ++i) {
        const ZaBody* body = model.body(rootBodyIds[i]);
        if (!body) {
            ZtError("Cannot locate root body in model.");
            return;
        }
        ZaASFRoot* root = appendCopy(document.roots, makeRoot(*body, mapping, version));
        ZtCoordSystem local;
        body->localTransform(local);
        ZaAddASFBones(document, model, mapping, *body, local, ZtPoint(0.0f, 0.0f, 0.0f), root, nullptr);
        if (ZtLastStatusIsError())
            return;
    }

    int largest = 0;
    for (int i = 0; i < document.roots.count(); ++i)
        largest = std::max(largest, document.roots[i]->id);
    for (int i = 0; i < document.bones.count(); ++i)
        largest = std::max(largest, document.bones[i]->id);
    for (int i = 0; i < document.bones.count(); ++i)
        if (document.bones[i]->id < 0)
            document.bones[i]->id = ++largest;
}

void ZaBuildASFDocument(ZaASFDocument& document, const char* name, const ZaModel& model, const ZaMapping& mapping,
                        int rootBodyId, const int& version)
{
    ZtArray<int> ids;
    ids.setSize(1, rootBodyId);
    ZaBuildASFDocument(document, name, model, mapping, ids, version);
}

void ZaBuildASFFromModel(const ZaModel& model, const ZaMapping& mapping, const ZtStr& skeletonName,
                         const ZtStr& rootBodyName, const int& version, ZtDArray<ZaASFDocument>& documents,
                         ZtDArray<int>* rootIds)
{
    const char* name = skeletonName.isNull() ? nullptr : skeletonName.chars();
    if (!rootBodyName.isNull()) {
        const ZaBody* body = model.findBody(rootBodyName.chars());
        if (!body) {
            ZtError("Root body name '%s' not found in model file.", rootBodyName.chars());
            return;
        }
        documents.setSize(1);
        ZaBuildASFDocument(documents[0], name, model, mapping, body->id(), version);
        return;
    }

    ZtArray<int> ids;
    if (const ZaBody* reference = model.body(0)) {
        ids.setSize(reference->childCount());
        for (int i = 0; i < reference->childCount(); ++i)
            ids[i] = reference->child(i)->id();
    }
    if (ids.count() == 0) {
        ZtError("There are no root bodies in the given mdl/dof data.");
        return;
    }
    if (version == 0)
        ZtFatal("Invalid case.");
    if (version == ZaASFVersion21 || version == ZaASFVersion22) {
        documents.setSize(1);
        if (rootIds)
            *rootIds = ids;
        ZaBuildASFDocument(documents[0], name, model, mapping, ids, version);
        return;
    }
    documents.setSize(ids.count());
    if (rootIds)
        rootIds->setSize(ids.count(), 0);
    for (int i = 0; i < ids.count(); ++i) {
        if (rootIds)
            (*rootIds)[i] = ids[i];
        ZaBuildASFDocument(documents[i], name, model, mapping, ids[i], version);
        if (ZtLastStatusIsError())
            return;
    }
}
