// Scaling of drawable bodies after a build: vertices, bones and the offsets of children,
// for one body or a whole branch, and bones generated toward the children's origins.
#include <cmath>
#include <utility>
#include <vector>

#include "ZaMaterial.h"
#include "ZagBody.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZagModelBodyScale.h"

namespace {

// Scales vertices, bones and child offsets, and builds bones from a body's origin toward its
// children. The model methods choose which bodies to touch and hand the work to the body methods,
// which store the changed vertices as the new rest positions. A child's offset is scaled by the
// step for its parent, so a branch is covered by scaling the top body and then each descendant
// once. Bone generation reads those offsets and therefore has to follow their scaling.
const char* const BoneMaterialName = "bone_material";
const char* const BoneMaterialNameCapitalised = "Bone_material";
// Children nearer than this to the mean of the children's offsets get no bone of their own.
const double SameOffsetDistance = 0.00001;

// The identity's zero translation stays, so the scaling is about the origin of the space it is
// applied in.
ZtCoordSystem uniformScale(float s)
{
    ZtCoordSystem m;
    m.setIdentity();
    m.m[0][0] = s;
    m.m[1][1] = s;
    m.m[2][2] = s;
    return m;
}

ZtPoint scaled(const ZtPoint& p, float sx, float sy, float sz) { return ZtPoint(p.x * sx, p.y * sy, p.z * sz); }

double distance(const ZtPoint& a, const ZtPoint& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The descendants of body (not the body), depth first with children in order.
std::vector<ZagBody*> descendants(ZagBody& body)
{
    std::vector<ZagBody*> out;
    std::vector<ZagBody*> pending;
    // Children are pushed last to first so that the stack yields them in order: for children a and
    // b, with c under a, the result is a, c, b. The child links must form a tree for the walk to
    // end.
    for (int i = body.childCount() - 1; i >= 0; --i)
        if (ZagBody* c = body.child(i))
            pending.push_back(c);
    while (!pending.empty()) {
        ZagBody* b = pending.back();
        pending.pop_back();
        out.push_back(b);
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (ZagBody* c = b->child(i))
                pending.push_back(c);
    }
    return out;
}

} // namespace

// Body operations

void ZagBody::transformVertices(const ZtCoordSystem& m)
{
    for (int i = 0; i < vertices.count(); ++i)
        if (vertices[i])
            vertices[i]->transform(m);
    // The cached extents describe the old vertices, and the rest positions must follow the new
    // ones.
    extentsValid = false;
    storeRestPositions();
}

void ZagBody::generateBones(ZagMaterial* material, bool boneWhenChildless)
{
    if (!material || id() == 0)
        return;
    std::vector<ZtPoint> offsets;
    ZtPoint sum(0, 0, 0);
    for (int i = 0; i < childCount(); ++i) {
        const ZagBody* c = child(i);
        if (!c || c->parentId() != id())
            continue;
        offsets.push_back(c->localTransformRef().translation());
        sum += offsets.back();
    }
    auto add = [&](const ZtPoint& start, const ZtPoint& end) {
        ZagBone bone;
        bone.material = material;
        bone.start = start;
        bone.rebuild();
        bone.end = end;
        bone.rebuild();
        addBone(bone);
    };
    const ZtPoint origin(0, 0, 0);
    if (!offsets.empty()) {
        // Offsets (2,0,0) and (0,2,0) sum to (2,2,0) and give the mean (1,1,0): one bone runs from
        // the origin to the mean, then one from there to each child. With a single child the mean
        // is its offset, so one bone is enough.
        const ZtPoint mean = sum * (1.0f / static_cast<float>(offsets.size()));
        clearBones();
        add(origin, mean);
        if (offsets.size() > 1)
            for (const ZtPoint& t : offsets)
                if (distance(t, mean) > SameOffsetDistance)
                    add(mean, t);
    } else if (boneWhenChildless && bones.count() != 1) {
        // A childless body with exactly one bone keeps it; with none or several it ends up with a
        // single zero-length bone at its origin.
        clearBones();
        add(origin, origin);
    }
}

void ZagTransformDescendantVertices(ZagBody* body, const ZtCoordSystem& m)
{
    if (!body)
        return;
    // The body itself is left out; scaleBranch has already transformed it.
    for (ZagBody* b : descendants(*body)) {
        b->transformVertices(m);
        b->updateDrawLists();
    }
}

// Model operations

int ZagModel::materialIdByName(const ZtStr& name) const
{
    ZtList<ZagMaterial*> found;
    findMaterials(name.chars(), found);
    // Material ids start at 1, so -1 cannot be mistaken for a found material.
    return found.count() > 0 ? (*found[0])->id() : -1;
}

void ZagModel::scaleBones(ZagBody* body, float sx, float sy, float sz)
{
    if (!body)
        return;
    for (int i = 0; i < body->bones.count(); ++i) {
        ZagBone& bone = body->bones[i];
        bone.start = scaled(bone.start, sx, sy, sz);
        bone.end = scaled(bone.end, sx, sy, sz);
        bone.rebuild();
    }
    body->extentsValid = false;
    for (int i = 0; i < body->childCount(); ++i) {
        ZagBody* c = body->child(i);
        if (!c)
            continue;
        ZtCoordSystem local = c->localTransformRef();
        // Only the translation is scaled; the rest of the child's local transform is kept.
        local.setTranslation(scaled(local.translation(), sx, sy, sz));
        c->setLocalTransform(local);
        c->updateRestCoordSystem();
        c->updateDrawLists();
        c->computeNormals();
        c->storeRestPositions();
    }
    // This comes after the loop because the new bones run to the children's scaled offsets. They
    // replace the bones scaled above.
    if (body->childCount() > 0 || body->bones.count() == 0) {
        int id = materialIdByName(ZtStr(BoneMaterialName));
        if (id < 0)
            id = materialIdByName(ZtStr(BoneMaterialNameCapitalised));
        // When neither name is found the id is -1, material() gives null and generateBones returns
        // at once, so the scaled bones stay.
        body->generateBones(material(id), true);
    }
}

void ZagModel::scaleDescendantBones(ZagBody* body, float sx, float sy, float sz)
{
    if (!body)
        return;
    for (ZagBody* b : descendants(*body))
        scaleBones(b, sx, sy, sz);
}

void ZagModel::scaleBranch(ZagBody* body, bool verticesOnly, float s)
{
    if (!body || s == 1.0f)
        return;
    const ZtCoordSystem m = uniformScale(s);
    body->transformVertices(m);
    if (verticesOnly) {
        body->updateDrawLists();
        ZagTransformDescendantVertices(body, m);
        return;
    }
    scaleBones(body, s, s, s);
    body->updateDrawLists();
    ZagTransformDescendantVertices(body, m);
    // Each descendant scales its own bones and its children's offsets. With s = 2, a child offset
    // of 3 became 6 in scaleBones above, and a grandchild offset of 1 becomes 2 here, each once.
    scaleDescendantBones(body, s, s, s);
}

void ZagModel::scaleBody(ZagBody* body, bool verticesOnly, float s)
{
    if (!body || s == 1.0f)
        return;
    body->transformVertices(uniformScale(s));
    // The children's offsets move with the body, but their own vertices and bones keep their size.
    if (!verticesOnly)
        scaleBones(body, s, s, s);
    body->updateDrawLists();
}

void ZagModel::generateBones(int parentId, ZagMaterial* material, bool boneWhenChildless)
{
    if (!material)
        return;
    // Depth first without recursion: each level resumes its scan of the ids after the
    // subtree of the body it found. A level per body at most, so a parent loop ends too.
    std::vector<std::pair<int, int>> levels(1, std::make_pair(parentId, 1));   // parent, next id
    while (!levels.empty()) {
        const int parent = levels.back().first;
        int& next = levels.back().second;
        if (next >= bodies.count()) {
            levels.pop_back();
            continue;
        }
        // The id is taken and next advanced before emplace_back below, which may move the storage
        // that next refers to.
        const int i = next++;
        ZagBody* b = bodies[i];
        if (!b || b->id() == 0 || b->parentId() != parent)
            continue;
        b->generateBones(material, boneWhenChildless);
        // The slot number i serves as the parent id of the new level, which relies on a body's id
        // being its slot.
        if (static_cast<int>(levels.size()) <= bodies.count())
            levels.emplace_back(i, 1);
    }
}

void ZagModel::generateBoneTree(int materialId, bool boneWhenChildless, bool* createdMaterial)
{
    if (createdMaterial)
        *createdMaterial = false;
    if (materialId < 0) {
        ZaMaterial bone;
        bone.makeBoneMaterial(maxMaterialId() + 1);
        // The id answered by addMaterial is the one to use, since it fills the first null slot:
        // with slots 1 and 3 taken and 2 null, the material lands in 2, not 4.
        materialId = addMaterial(bone);
        if (createdMaterial)
            *createdMaterial = true;
    }
    generateBones(0, material(materialId), boneWhenChildless);
}
