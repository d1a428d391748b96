// Stick bones, the standard materials and the small model operations.
#include "ZaModelUtil.h"

#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZaBone.h"
#include "ZaMapping.h"
#include "ZaMaterial.h"
#include "ZaModelData.h"
#include "ZaUnlockedBodyMap.h"

namespace {

// Both names are shared by the material makers and the name getters below, so a look-up by name
// finds what the makers wrote. The skin import spells "default_material" out as a literal, so a
// change here has to be made there too.
const char* const DefaultMaterialName = "default_material";
const char* const BoneMaterialName = "bone_material";

ZtPoint localTranslation(const ZaGenericBody& b)
{
    ZtCoordSystem m;
    b.localTransform(m);
    return m.translation();
}

// A body without a body map counts as undriven, and so does one whose map has neither an unlocked
// rotation nor an unlocked translation.
bool drives(const ZaMapping& mapping, int bodyId)
{
    const ZaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
    return map && (map->hasUnlockedRotation() || map->hasUnlockedTranslation());
}

// The body and its descendants, parents first, children in order (an explicit stack, so
// a deep chain never deepens the call stack).
std::vector<const ZaGenericBody*> preorder(const ZaGenericBody& root)
{
    std::vector<const ZaGenericBody*> out;
    std::vector<const ZaGenericBody*> pending{&root};
    while (!pending.empty()) {
        const ZaGenericBody* b = pending.back();
        pending.pop_back();
        out.push_back(b);
        // Pushed last to first, so that the first child is popped next and the order stays parents
        // first, children in order.
        for (int i = b->childCount() - 1; i >= 0; --i)
            if (const ZaGenericBody* c = b->child(i))
                pending.push_back(c);
    }
    return out;
}

} // namespace

// --- Stick bones

void ZaModel::addSkeletonBones(int materialId, bool leafBones, bool zeroLengthLeaves)
{
    addSkeletonBonesBelow(0, materialId, leafBones, zeroLengthLeaves);
}

void ZaModel::addSkeletonBonesBelow(int parentId, int materialId, bool leafBones, bool zeroLengthLeaves)
{
    // The bodies of each parent id, in body-array order.
    std::unordered_map<int, std::vector<int> > childrenOf;
    for (int i = 0; i < bodies.count(); ++i)
        if (bodies[i])
            childrenOf[bodies[i]->parentId()].push_back(i);
    static const std::vector<int> none;
    // Looks up with find instead of operator[], so asking about a childless body adds no entry to
    // the map. The shared empty vector gives such a body something to return by reference.
    auto children = [&](int p) -> const std::vector<int>& {
        const auto it = childrenOf.find(p);
        return it == childrenOf.end() ? none : it->second;
    };

    // The bones each body loses are taken out of the model's list in one pass at the end:
    // a bone goes when its body's bones were removed after it was added (the bones of the
    // list before the walk count as added first), and a null entry goes with any removal,
    // as removeBones would have had it.
    std::vector<unsigned long> addedAt(bones.size(), 0);
    std::unordered_map<int, unsigned long> removedAt;
    // One counter orders additions and removals. Bones already in the list hold 0 and the first
    // event gets 1, so an old bone is older than any removal.
    unsigned long clock = 0;
    // Empties the body's own list at once but only notes the time for the model's list. A later
    // removal overwrites an earlier one, and an unknown id is not noted.
    auto removeBodyBones = [&](int id) {
        if (ZaBody* owner = body(id)) {
            owner->clearBones();
            removedAt[id] = ++clock;
        }
    };
    // addedAt has to stay parallel to bones, since the final pass reads both at the same index.
    // The size is compared so that a bone which addBone did not append gets no time stamp.
    auto addBodyBone = [&](const ZaBone& bone) {
        const size_t before = bones.size();
        addBone(bone);
        if (bones.size() > before)
            addedAt.push_back(++clock);
    };

    // Depth first in body-array order, as the recursive walk would go.
    std::vector<int> pending;
    // Pushed in reverse so that the first child is handled first. An entry whose index equals p is
    // skipped, which keeps a body listed as its own parent from being pushed again and again.
    auto pushChildren = [&](int p) {
        const std::vector<int>& below = children(p);
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            if (*it != p)
                pending.push_back(*it);
    };
    pushChildren(parentId);
    while (!pending.empty()) {
        const int i = pending.back();
        pending.pop_back();
        const ZaBody& b = *bodies[i];
        const int id = b.id();
        ZtPoint sum(0.0f, 0.0f, 0.0f);
        std::vector<ZtPoint> childOrigins;
        for (int j : children(id)) {
            if (j == i)
                continue;
            // A child's local translation is its origin seen from this body, so the bone ends need
            // no further transform.
            const ZtPoint t = localTranslation(*bodies[j]);
            sum += t;
            childOrigins.push_back(t);
        }
        const int n = static_cast<int>(childOrigins.size());
        ZaBone bone;
        bone.bodyId = id;
        bone.materialId = materialId;
        if (n > 0) {
            // With children at (0,2,0) and (2,2,0) the mean is (1,2,0): one bone runs from the
            // origin to the mean, then one from the mean to each child. A single child is its own
            // mean and gets just the first bone.
            const ZtPoint mean(sum.x / n, sum.y / n, sum.z / n);
            removeBodyBones(id);
            bone.start = ZtPoint(0.0f, 0.0f, 0.0f);
            bone.end = mean;
            addBodyBone(bone);
            // A child lying exactly on the mean gets no bone, as its bone would have no length.
            if (n != 1)
                for (const ZtPoint& t : childOrigins)
                    if ((t - mean).length() > 0.0f) {
                        bone.start = mean;
                        bone.end = t;
                        addBodyBone(bone);
                    }
        } else if (leafBones) {
            // A leaf loses its old bones only when leaf bones are wanted; otherwise it keeps what
            // it had.
            removeBodyBones(id);
            bone.start = ZtPoint(0.0f, 0.0f, 0.0f);
            // A leaf has no child to point at, so its own offset from the parent is repeated as
            // the bone, unless a zero length is asked for.
            bone.end = zeroLengthLeaves ? ZtPoint(0.0f, 0.0f, 0.0f) : localTranslation(b);
            addBodyBone(bone);
        }
        pushChildren(i);
    }

    // Without a removal the list stays as it is, null entries included.
    if (removedAt.empty())
        return;
    std::vector<ZaBone*> kept;
    kept.reserve(bones.size());
    for (size_t p = 0; p < bones.size(); ++p) {
        ZaBone* e = bones[p];
        if (!e)
            continue;
        const auto removed = removedAt.find(e->bodyId);
        // Example: an old bone (time 0) of a body cleared at time 1 is deleted, while the
        // replacement added at time 2 is kept. The list's order is preserved for the kept bones.
        if (removed != removedAt.end() && removed->second > addedAt[p])
            delete e;
        else
            kept.push_back(e);
    }
    bones.swap(kept);
}

// --- Standard materials

void ZaMaterial::makeDefaultMaterial(int materialId)
{
    // The same figures stand in ZaMDMaterial::makeDefaultMaterial; change both together, or the
    // default material will differ between the model and the model data.
    addAttribute(ZaMatEmissionAttr(0.0f, 0.0f, 0.0f));
    addAttribute(ZaMatAmbientAttr(0.1402f, 0.1429f, 0.1429f));
    addAttribute(ZaMatDiffuseAttr(0.5f, 0.5f, 0.5f));
    addAttribute(ZaMatSpecularAttr(0.1959f, 0.1959f, 0.1959f));
    addAttribute(ZaMatShininessAttr(60.0f));
    addAttribute(ZaMatAlphaAttr(1.0f));
    id = materialId;
    name = DefaultMaterialName;
}

void ZaMaterial::makeBoneMaterial(int materialId)
{
    addAttribute(ZaMatEmissionAttr(0.0f, 0.0f, 0.0f));
    addAttribute(ZaMatAmbientAttr(0.7f, 0.7f, 0.7f));
    addAttribute(ZaMatDiffuseAttr(0.7f, 0.7f, 0.7f));
    addAttribute(ZaMatSpecularAttr(0.0f, 0.0f, 0.0f));
    addAttribute(ZaMatShininessAttr(30.0f));
    addAttribute(ZaMatAlphaAttr(1.0f));
    id = materialId;
    name = BoneMaterialName;
}

void ZaModel::addDefaultMaterial(int materialId)
{
    ZaMaterial m;
    m.makeDefaultMaterial(materialId);
    addMaterial(m);
}

void ZaModel::addBoneMaterial(int materialId)
{
    ZaMaterial m;
    m.makeBoneMaterial(materialId);
    addMaterial(m);
}

void ZaMDMaterial::makeDefaultMaterial()
{
    name = DefaultMaterialName;
    emission.set(ZaMDRGB(0.0f, 0.0f, 0.0f));
    ambient.set(ZaMDRGB(0.1402f, 0.1429f, 0.1429f));
    diffuse.set(ZaMDRGB(0.5f, 0.5f, 0.5f));
    specular.set(ZaMDRGB(0.1959f, 0.1959f, 0.1959f));
    shininess.set(60.0f);
    alpha.set(1.0f);
}

void ZaModelData::addDefaultMaterial()
{
    ZaMDMaterial m;
    m.makeDefaultMaterial();
    addMaterial(m);
}

void ZaDefaultMaterialName(ZtStr& name) { name = DefaultMaterialName; }
void ZaBoneMaterialName(ZtStr& name) { name = BoneMaterialName; }

// --- Small operations

float ZaAccumulateBodyMasses(ZtDArray<ZaBodyMass>& masses, const ZaGenericBody& body)
{
    // Read backwards, this order visits children before their parent, so each child's total is in
    // result by the time the parent sums it.
    const std::vector<const ZaGenericBody*> order = preorder(body);
    std::unordered_map<const ZaGenericBody*, float> result;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const ZaGenericBody* b = *it;
        float sum = 0.0f;
        for (int i = 0; i < b->childCount(); ++i)
            if (const ZaGenericBody* c = b->child(i))
                sum += result[c];
        // Without an entry of its own the body hands on just its children's sum. Id 0 is not even
        // searched for.
        float total = sum;
        if (b->id() != 0)
            for (int i = 0; i < masses.count(); ++i)
                if (masses[i].bodyId == b->id()) {
                    // An entry of 2 with child totals 3 and 4 becomes 9, and 9 is passed up. The
                    // entries change in place, so a second call on the same array would add the
                    // descendants again.
                    masses[i].mass += sum;
                    total = masses[i].mass;
                    break;
                }
        result[b] = total;
    }
    return result[&body];
}

bool ZaHasDrivenDescendant(const ZaGenericBody& body, const ZaMapping& mapping)
{
    const std::vector<const ZaGenericBody*> order = preorder(body);
    // Starts at 1 because entry 0 is the body itself, which must not count as its own descendant.
    for (size_t i = 1; i < order.size(); ++i)
        if (drives(mapping, order[i]->id()))
            return true;
    return false;
}

bool ZaSameLocalRotation(const ZaGenericBody& a, const ZaGenericBody& b)
{
    ZtCoordSystem ma, mb;
    a.localTransform(ma);
    b.localTransform(mb);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(ma[r][c] - mb[r][c]) <= 0.001f))
                return false;
    return true;
}

// Row 3 of the transform holds the translation. As in the rotation test, the negated comparison
// makes a NaN count as different.
bool ZaSameLocalTranslation(const ZaGenericBody& a, const ZaGenericBody& b)
{
    ZtCoordSystem ma, mb;
    a.localTransform(ma);
    b.localTransform(mb);
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(ma[3][c] - mb[3][c]) <= 0.001f))
            return false;
    return true;
}

void ZaAddFlexEffect(ZaVertex& vertex, int bodyId, int parentId, float weight)
{
    // The plain flex effect stores no body id, so a vertex weighted to the parent needs just the
    // weight; any other body has to be named in the effect.
    if (bodyId == parentId)
        vertex.addEffect(new ZaVertexFlexEffect(weight));
    else
        vertex.addEffect(new ZaVertexFlex2Effect(weight, bodyId));
}

void ZaVertex::removeFlex2EffectsForBody(int bodyId)
{
    // The matches are gathered first because removeEffect changes the array that the loop is
    // indexing.
    std::vector<Za_VertexEffect*> found;
    for (int i = 0; i < effects.count(); ++i) {
        Za_VertexEffect* e = effects[i];
        if (e && e->type == 3 && static_cast<ZaVertexFlex2Effect*>(e)->bodyId == bodyId)
            found.push_back(e);
    }
    for (Za_VertexEffect* e : found) {
        // Taken out of the vertex before it is deleted, so the vertex does not keep a pointer to
        // freed memory.
        removeEffect(e);
        delete e;
    }
}

void ZaFindTopDrivenBodies(ZtList<ZaBody*>& out, const ZaModel& model, const ZaMapping& mapping)
{
    // Without a root the list is left untouched. The root itself is not tested, only what lies
    // below it.
    if (model.bodies.count() == 0 || !model.bodies[0])
        return;
    ZaCollectTopDrivenBodies(out, *model.bodies[0], mapping);
}

void ZaCollectTopDrivenBodies(ZtList<ZaBody*>& out, const ZaBody& body, const ZaMapping& mapping)
{
    // (body, next child) frames: each undriven child is walked before its later siblings.
    std::vector<std::pair<const ZaBody*, int>> pending{{&body, 0}};
    while (!pending.empty()) {
        std::pair<const ZaBody*, int>& top = pending.back();
        if (top.second >= top.first->childCount()) {
            pending.pop_back();
            continue;
        }
        // The child counter is advanced before anything is pushed: emplace_back may move the
        // frames, after which the reference top is no longer valid.
        ZaBody* c = static_cast<ZaBody*>(top.first->child(top.second++));
        if (!c)
            continue;
        // A driven child ends the search on its branch, so driven bodies further below it are not
        // listed.
        if (drives(mapping, c->id()))
            out.append(c);
        else
            pending.emplace_back(c, 0);
    }
}
