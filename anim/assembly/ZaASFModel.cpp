// An ASF skeleton to a character model: a body and a bone per root and bone, then the
// skeleton's skins imported onto it.
#include "ZaASFModel.h"

#include <map>
#include <vector>

#include "ZaBone.h"
#include "ZtMatrix3.h"
#include "ZtStatus.h"

namespace {

// Builds a character model from an ASF skeleton: bodies and bones first, then skins. Each root
// becomes a body, and its bones follow from parent to child, each placed against the inverse
// transform handed down from the one above. Skin files are collected only when the bodies left no
// error, and are then imported in one call. A body or bone the model refuses ends the building at
// once, and what was added before it stays.
const char* nameChars(const ZaASFNode& node)
{
    return node.name ? node.name->chars() : nullptr;
}

bool addBodyBone(ZaModel& model, int bodyId, int materialId, const ZtPoint& end)
{
    ZaBone bone;
    bone.bodyId = bodyId;
    bone.materialId = materialId;
    // Start and end are in the body's own coordinates, so each bone begins at its body's origin.
    bone.start = ZtPoint(0.0f, 0.0f, 0.0f);
    bone.end = end;
    return model.addBone(bone) != nullptr;
}

// A bone still to convert: the transform that its axis is taken against (the rigid
// inverse of the root body's transform or of the parent bone's axis) and its body's parent.
struct PendingBone
{
    // Points into the skeleton document, which must outlive the stack.
    const ZaASFBone* bone;
    ZtCoordSystem parentSystem;
    int parentId;
};

// Children by parent, in document order. Bones without children have no entry.
typedef std::map<const ZaASFBone*, std::vector<const ZaASFBone*>> ChildBones;

// The bones of one root, depth first (a bone's body before its children's), through an
// explicit stack: the depth of a chain read from a file never decides the call depth.
// False when the model refused a body.
bool addRootBones(ZaModel& model, const ZtList<ZaASFBone*>& firstLevel, const ChildBones& children,
                  const ZtCoordSystem& rootInverse, int rootId, int materialId)
{
    std::vector<PendingBone> stack;
    auto pushReversed = [&stack](const std::vector<const ZaASFBone*>& bones, const ZtCoordSystem& system,
                                 int parentId) {
        // The stack hands back the last entry first, so pushing B and then A makes A come out
        // before B and keeps the document's order.
        for (auto it = bones.rbegin(); it != bones.rend(); ++it)
            stack.push_back(PendingBone{*it, system, parentId});
    };

    std::vector<const ZaASFBone*> first;
    for (const ZaASFBone* bone : firstLevel)
        first.push_back(bone);
    pushReversed(first, rootInverse, rootId);

    while (!stack.empty()) {
        // Taken by copy, because the pop destroys the entry and later pushes may move the stack's
        // storage.
        const PendingBone item = stack.back();
        stack.pop_back();
        const ZaASFBone& bone = *item.bone;

        ZtCoordSystem axis, offset;
        ZaASFComputeBoneTransforms(axis, offset, bone, item.parentSystem);
        // The parent's body already exists here, since children are pushed only after their
        // parent's body and bone were added.
        if (!model.createBody(bone.id, item.parentId, nameChars(bone), offset))
            return false;

        ZtCoordSystem axisInverse;
        axisInverse.setRigidInverse(axis);
        ZtPoint end;
        // Direction times length gives the bone's far end, and the inverse axis brings it into the
        // body's frame. A direction of (0, 1, 0) and a length of 10 start as (0, 10, 0).
        ZtTransformPoint(end, bone.direction * bone.length, axisInverse);
        if (!addBodyBone(model, bone.id, materialId, end))
            return false;

        const auto below = children.find(&bone);
        // The inverse just used for the end point is also the system the children's axes are taken
        // against.
        if (below != children.end())
            pushReversed(below->second, axisInverse, bone.id);
    }
    return true;
}

bool enabled(const ZtArray<bool>* mask, int position)
{
    // No mask enables everything, but a mask that is too short disables the rest: with 2 entries,
    // position 2 is off.
    return !mask || (position < mask->count() && (*mask)[position]);
}

// A new entry: null path and link, empty filters, scale 1.
ZaSkinFileParams emptySkinEntry()
{
    ZaSkinFileParams entry;
    entry.replacePrefix = "";
    entry.withPrefix = "";
    entry.replaceSuffix = "";
    entry.withSuffix = "";
    entry.scale = 1.0f;
    return entry;
}

}  // namespace

void ZaBuildASFBodies(ZaModel& model, const ZaASFDocument& asf)
{
    if (!model.addReferenceBody())
        return;
    const int materialId = model.nextFreeMaterialId();
    model.addBoneMaterial(materialId);

    ChildBones children;
    // Bones without a parent stay out of the map and are reached only through bonesUnderRoot
    // below.
    for (int i = 0; i < asf.bones.count(); ++i)
        if (asf.bones[i]->parent)
            children[asf.bones[i]->parent].push_back(asf.bones[i]);

    for (int i = 0; i < asf.roots.count(); ++i) {
        const ZaASFRoot& root = *asf.roots[i];
        ZtMatrix3 rotation;
        ZaASFAxisRotation(rotation, root.orientation, root.axis);
        const ZtCoordSystem rest(rotation, root.position);
        const ZaBody* body = model.createBody(root.id, 0, nameChars(root), rest);
        if (!body)
            return;
        // A root has no length, so its bone starts and ends at the origin.
        if (!addBodyBone(model, root.id, materialId, ZtPoint(0.0f, 0.0f, 0.0f)))
            return;

        ZtCoordSystem local, inverse;
        // The transform is read back from the body the model made, and its inverse is what the
        // first-level bones are placed against.
        body->localTransform(local);
        inverse.setRigidInverse(local);
        ZtList<ZaASFBone*> firstLevel;
        asf.bonesUnderRoot(root.nameOrNull(), firstLevel);
        if (!addRootBones(model, firstLevel, children, inverse, root.id, materialId))
            return;
    }
}

void ZaCollectASFSkinFiles(ZtDArray<ZaSkinFileParams>& out, const ZaASFDocument& asf, const char* skinPath,
                           const ZtArray<ZaASFSkin>* additionalSkins, const ZtArray<bool>* enabledSkins,
                           float scale)
{
    // This version lists skins as plain paths, later ones as records. Only this branch uses
    // skinPath and scale, and only the other uses additionalSkins.
    if (asf.header.version == ZaASFVersion11) {
        auto addPath = [&](const ZtStr& path) {
            ZaSkinFileParams entry = emptySkinEntry();
            entry.path = path;
            entry.scale = scale;
            out.append(entry);
        };
        // A given path replaces the document's whole list and answers to mask position 0.
        if (skinPath) {
            if (enabled(enabledSkins, 0))
                addPath(ZtStr(skinPath));
            return;
        }
        for (int i = 0; i < asf.skinPaths.count(); ++i)
            if (enabled(enabledSkins, i))
                addPath(asf.skinPaths[i].path());
        return;
    }

    auto addRecord = [&](const ZaASFSkin& skin) {
        ZaSkinFileParams entry = emptySkinEntry();
        entry.setFromASFSkin(skin);
        out.append(entry);
    };
    // One position runs through both lists: with 3 skins in the document, the first additional
    // skin is mask entry 3.
    int position = 0;
    for (const ZaASFSkin* skin : asf.skins) {
        if (enabled(enabledSkins, position))
            addRecord(*skin);
        // Disabled skins are counted too, so a mask entry keeps meaning the same skin whatever the
        // others are set to.
        ++position;
    }
    if (additionalSkins)
        for (int j = 0; j < additionalSkins->count(); ++j, ++position)
            if (enabled(enabledSkins, position))
                addRecord((*additionalSkins)[j]);
}

void ZaBuildModelFromASF(ZaModel& model, const ZaASFDocument& asf, const char* skinPath,
                         const ZtArray<ZaASFSkin>* additionalSkins, const ZtArray<bool>* enabledSkins, float scale,
                         bool forceStrayBody)
{
    ZaBuildASFBodies(model, asf);
    if (ZtLastStatusIsError()) {   // an error left there before the call too
        ZtError("Unable to build model.");
        return;
    }
    ZtDArray<ZaSkinFileParams> skins;
    ZaCollectASFSkinFiles(skins, asf, skinPath, additionalSkins, enabledSkins, scale);
    if (skins.count() > 0)
        model.importSkinFiles(skins, nullptr, true, false, forceStrayBody);
}

void ZaBuildModelFromASFFile(ZaModel& model, const char* path, bool forceStrayBody, float scale)
{
    ZaASFDocument asf;
    asf.readFile(path);
    if (ZtLastStatusIsError())
        return;
    // The null mask enables every skin the file names.
    ZaBuildModelFromASF(model, asf, nullptr, nullptr, nullptr, scale, forceStrayBody);
}
