/*
 * Copies, clears and searches a skeleton held as flat lists of roots and bones joined by raw
 * pointers. Names and positive ids are the keys: copying rebuilds the pointers by name, and
 * look-ups scan the arrays unless a LookupScope has built a shared index. Skin queries match a
 * node's name against the links of the skins and then descend through the child bones. The
 * header's version decides which store counts, skinPaths for 1.1 or skins for 2.1 and 2.2. File
 * times are stored by setSkinPaths and refreshSkinTimes and later compared by skinFilesChanged.
 */
#include "ZaASFDocument.h"
#include "ZaListWalk.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <ostream>
#include <set>
#include <unordered_map>
#include <vector>

#include "ZtNameIndex.h"

namespace {

// Byte order with the null string before every other, so that null and "" stay apart.
struct NullFirstLess
{
    bool operator()(const ZtStr& a, const ZtStr& b) const
    {
        // Null against "" gives true and "" against null gives false, while two nulls give false
        // both ways, so a set treats them as one key.
        if (a.isNull() || b.isNull())
            return a.isNull() && !b.isNull();
        return a < b;
    }
};

bool named(const ZaASFNode& node, const char* name)
{
    return node.nameOrNull() == name;
}

bool named(const ZaASFNode& node, const ZtStr& name)
{
    return node.nameOrNull() == name;
}

}  // namespace

// The nodes by name (the last of a name) and by positive id (the first of an id, with
// its position).
struct ZaASFDocument::Lookups
{
    // Takes a snapshot: nodes added, removed or renamed afterwards are not seen. Ids of 0 or below
    // count as unset and stay out of the index, as they do in the linear searches.
    explicit Lookups(const ZaASFDocument& doc)
    {
        for (int i = 0; i < doc.roots.count(); ++i)
            if (ZaASFRoot* r = doc.roots[i]) {
                roots.set(r->nameOrNull(), r);
                // emplace leaves an existing entry alone, so with id 7 at positions 2 and 5 the
                // map keeps 2, the same node a forward scan finds.
                if (r->id > 0)
                    rootIds.emplace(r->id, i);
            }
        for (int i = 0; i < doc.bones.count(); ++i)
            if (ZaASFBone* b = doc.bones[i]) {
                bones.set(b->nameOrNull(), b);
                if (b->id > 0)
                    boneIds.emplace(b->id, i);
            }
    }

    ZtNameIndex<ZaASFRoot*> roots;
    ZtNameIndex<ZaASFBone*> bones;
    // Positions rather than pointers, because findNodeById must also report where the node sits in
    // its array.
    std::unordered_map<int, int> rootIds;
    std::unordered_map<int, int> boneIds;
};

ZaASFDocument::LookupScope::LookupScope(const ZaASFDocument& doc) : doc_(doc)
{
    // Only the outermost scope builds the index; nested ones just raise the count and share it.
    if (doc_.lookupScopes_++ == 0)
        doc_.lookups_.reset(new Lookups(doc_));
}

ZaASFDocument::LookupScope::~LookupScope()
{
    // The index goes when the last scope ends, after which look-ups scan the arrays again and see
    // later changes.
    if (--doc_.lookupScopes_ == 0)
        doc_.lookups_.reset();
}

ZaASFDocument::ZaASFDocument()
{
}

ZaASFDocument::ZaASFDocument(const ZaASFDocument& other)
{
    *this = other;
}

ZaASFDocument& ZaASFDocument::operator=(const ZaASFDocument& other)
{
    // Without this test clear() would delete the very nodes about to be copied.
    if (this == &other)
        return *this;
    clear();
    // Must follow clear(), which would otherwise wipe the copied name, documentation and imports.
    // The whole header is replaced, including the version and units that clear() keeps.
    header = other.header;
    for (int i = 0; i < other.roots.count(); ++i)
        roots.append(new ZaASFRoot(*other.roots[i]));
    for (int i = 0; i < other.bones.count(); ++i)
        bones.append(new ZaASFBone(*other.bones[i]));

    // Relink by name: a later bone of a name replaces an earlier one.
    std::map<ZtStr, ZaASFBone*> byName;
    // Bones without a name cannot be keys of the map, so a link to one of them leads to the last
    // unnamed copy.
    ZaASFBone* lastUnnamed = nullptr;
    for (int i = 0; i < bones.count(); ++i) {
        if (bones[i]->name)
            byName[*bones[i]->name] = bones[i];
        else
            lastUnnamed = bones[i];
    }
    // Maps a bone of the source document to its copy through the name; null stays null, and a name
    // without a copy gives null.
    auto copyOf = [&](const ZaASFBone* source) -> ZaASFBone* {
        if (!source)
            return nullptr;
        if (!source->name)
            return lastUnnamed;
        auto it = byName.find(*source->name);
        return it == byName.end() ? nullptr : it->second;
    };
    ZtNameIndex<ZaASFRoot*> rootByName;   // the last of a name, as findRoot answers
    for (int i = 0; i < roots.count(); ++i)
        rootByName.set(roots[i]->nameOrNull(), roots[i]);
    for (int i = 0; i < bones.count(); ++i) {
        ZaASFBone* b = bones[i];
        // Until this point the copied bone still points into the source document, so the source's
        // nodes must be alive while their names are read here.
        b->parent = copyOf(b->parent);
        b->firstChild = copyOf(b->firstChild);
        // A link to a root without a name becomes null, unlike a link to an unnamed bone.
        ZaASFRoot* const* root = b->root && b->root->name ? rootByName.find(b->root->name->chars()) : nullptr;
        b->root = root ? *root : nullptr;
    }

    skinPaths = other.skinPaths;
    ZaForEachCell(other.skins, [this](ZaASFSkin* s) { appendSkinCopy(*s); });
    return *this;
}

ZaASFDocument::~ZaASFDocument()
{
    clear();
}

void ZaASFDocument::clear()
{
    // The list hands back the removed cell's own storage, so two deletes are needed: one for the
    // skin it points to and one for the cell.
    while (skins.count() != 0) {
        ZaASFSkin** cell = static_cast<ZaASFSkin**>(skins.remove(skins.lastNode()));
        delete *cell;
        delete cell;
    }
    for (int i = bones.count() - 1; i >= 0; --i)
        delete bones[i];
    // The arrays hold plain pointers and free nothing themselves; emptying them drops the dangling
    // pointers, so a second clear() or the destructor after it is harmless.
    bones.setSize(0);
    for (int i = roots.count() - 1; i >= 0; --i)
        delete roots[i];
    roots.setSize(0);
    skinPaths.setSize(0);
    header.imports.clear();
    header.name = ZtStr();
    header.documentation = ZtStr();
    header.importsCombined = false;
}

// ---------------------------------------------------------------------------------------
// Units

ZaASFUnits ZaASFDocument::massUnitsOrDefault() const
{
    // The default is handed out without being stored, so header.massUnits still tells whether the
    // document gave a unit.
    return header.massUnits ? *header.massUnits : ZaASFUnits(1.0f, true, ZaASFUnits::Kilograms);
}

ZaASFUnits ZaASFDocument::lengthUnitsOrDefault() const
{
    return header.lengthUnits ? *header.lengthUnits : ZaASFUnits(1.0f, true, ZaASFUnits::Inches);
}

ZaASFUnits ZaASFDocument::angleUnitsOrDefault() const
{
    return header.angleUnits ? *header.angleUnits : ZaASFUnits(1.0f, true, ZaASFUnits::Degrees);
}

// Without angle units the value is taken as plain degrees: 90 gives 90 * 0.017453292, about
// 1.5708. With degrees and a multiplier of 2, 45 gives the same result. For any other unit the
// multiplier alone is applied, so the product is taken as radians already.
float ZaASFDocument::angleToRadians(float angle) const
{
    const float degree = 0.017453292f;
    if (!header.angleUnits)
        return angle * degree;
    const ZaASFUnits& u = *header.angleUnits;
    const float k = u.multiplier();
    return u.unit == ZaASFUnits::Degrees ? angle * k * degree : angle * k;
}

// ---------------------------------------------------------------------------------------
// Queries

ZaASFRoot* ZaASFDocument::findRoot(const char* name) const
{
    if (lookups_) {
        ZaASFRoot* const* found = lookups_->roots.find(name);
        return found ? *found : nullptr;
    }
    // Backwards, so that the last root of a name is met first, in agreement with the index.
    for (int i = roots.count() - 1; i >= 0; --i)
        if (named(*roots[i], name))
            return roots[i];
    return nullptr;
}

ZaASFBone* ZaASFDocument::findBone(const char* name) const
{
    if (lookups_) {
        ZaASFBone* const* found = lookups_->bones.find(name);
        return found ? *found : nullptr;
    }
    for (int i = bones.count() - 1; i >= 0; --i)
        if (named(*bones[i], name))
            return bones[i];
    return nullptr;
}

ZaASFNode* ZaASFDocument::findNode(const char* name) const
{
    // A root hides a bone of the same name.
    if (ZaASFRoot* r = findRoot(name))
        return r;
    return findBone(name);
}

ZaASFRoot* ZaASFDocument::findRootById(int id) const
{
    if (lookups_) {
        const auto found = lookups_->rootIds.find(id);
        return found == lookups_->rootIds.end() ? nullptr : roots[found->second];
    }
    // The test for a positive id keeps a search for 0 from returning the first node without an id.
    for (int i = 0; i < roots.count(); ++i)
        if (roots[i]->id > 0 && roots[i]->id == id)
            return roots[i];
    return nullptr;
}

ZaASFBone* ZaASFDocument::findBoneById(int id) const
{
    if (lookups_) {
        const auto found = lookups_->boneIds.find(id);
        return found == lookups_->boneIds.end() ? nullptr : bones[found->second];
    }
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->id > 0 && bones[i]->id == id)
            return bones[i];
    return nullptr;
}

ZaASFNode* ZaASFDocument::findNodeById(int id, int* position) const
{
    if (lookups_) {
        // Both maps have the same type, so one loop serves them in the order roots, bones; the
        // map's address then tells which array the position belongs to.
        for (const auto* ids : {&lookups_->rootIds, &lookups_->boneIds}) {
            const auto found = ids->find(id);
            if (found == ids->end())
                continue;
            if (position)
                *position = found->second;
            return ids == &lookups_->rootIds ? static_cast<ZaASFNode*>(roots[found->second])
                                             : static_cast<ZaASFNode*>(bones[found->second]);
        }
        // When nothing matches, *position keeps the caller's value.
        return nullptr;
    }
    for (int i = 0; i < roots.count(); ++i)
        if (roots[i]->id > 0 && roots[i]->id == id) {
            if (position)
                *position = i;
            return roots[i];
        }
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->id > 0 && bones[i]->id == id) {
            if (position)
                *position = i;
            return bones[i];
        }
    return nullptr;
}

namespace {

template <class T>
int maxId(const ZtDArray<T*>& nodes)
{
    // Starting at 0 means that an empty list, or one with only unset ids, gives 0.
    int best = 0;
    for (int i = 0; i < nodes.count(); ++i)
        if (nodes[i]->id > best)
            best = nodes[i]->id;
    return best;
}

template <class T>
int countWith(const ZtDArray<T*>& nodes, bool own)
{
    int n = 0;
    // With own set, only entries held by the node itself count; otherwise a node counts as soon as
    // its dofs are not empty.
    for (int i = 0; i < nodes.count(); ++i)
        if (own ? nodes[i]->dofs.hasOwnEntries() : !nodes[i]->dofs.isEmpty())
            ++n;
    return n;
}

}  // namespace

int ZaASFDocument::maxRootId() const { return maxId(roots); }
int ZaASFDocument::maxBoneId() const { return maxId(bones); }
int ZaASFDocument::countBonesWithDofs() const { return countWith(bones, false); }
int ZaASFDocument::countRootsWithDofs() const { return countWith(roots, false); }
int ZaASFDocument::countBonesWithOwnDofs() const { return countWith(bones, true); }
int ZaASFDocument::countRootsWithOwnDofs() const { return countWith(roots, true); }

// Appends to the list without emptying it first. The document keeps ownership of the nodes.
void ZaASFDocument::collectNodes(ZtList<ZaASFNode*>& nodes) const
{
    for (int i = 0; i < roots.count(); ++i)
        nodes.append(roots[i]);
    for (int i = 0; i < bones.count(); ++i)
        nodes.append(bones[i]);
}

void ZaASFDocument::collectNodesWithAttrs(ZtList<ZaASFNode*>& nodes) const
{
    for (int i = 0; i < roots.count(); ++i)
        if (roots[i]->attrs.count() != 0)
            nodes.append(roots[i]);
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->attrs.count() != 0)
            nodes.append(bones[i]);
}

void ZaASFDocument::bonesUnderRoot(const ZtStr& rootName, ZtList<ZaASFBone*>& out) const
{
    for (int i = 0; i < bones.count(); ++i) {
        ZaASFBone* b = bones[i];
        // Takes only the top bones of the root; deeper ones have a parent and are reached through
        // it, as skinIndexOf does.
        if (!b->parent && b->root && named(*b->root, rootName))
            out.append(b);
    }
}

void ZaASFDocument::childBones(ZtList<ZaASFBone*>& out, const char* parentName) const
{
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->parent && named(*bones[i]->parent, parentName))
            out.append(bones[i]);
}

void ZaASFDocument::childBonesById(ZtList<ZaASFBone*>& out, int parentId) const
{
    // Parents without an id would otherwise all match a request for 0.
    if (parentId <= 0)
        return;
    for (int i = 0; i < bones.count(); ++i)
        if (bones[i]->parent && bones[i]->parent->id == parentId)
            out.append(bones[i]);
}

bool ZaASFDocument::isBelow(const ZtStr& boneName, const ZtStr& ancestorName) const
{
    ZtStr current = boneName;
    // Each step goes one bone up; a chain longer than the bones holds a cycle.
    for (int step = 0; step <= bones.count(); ++step) {
        // Each step looks the bone up again by name, so where names repeat the walk goes on from
        // the last bone of that name. Many calls in a row gain from an open LookupScope.
        const ZaASFBone* bone = findBone(current.isNull() ? nullptr : current.chars());
        if (!bone)
            return false;
        // The parent bone takes precedence; the root is used only at the top of a chain.
        const ZaASFNode* up = bone->parent ? static_cast<const ZaASFNode*>(bone->parent)
                                           : static_cast<const ZaASFNode*>(bone->root);
        if (!up)
            return false;
        // Tested before the root check below, so that the root itself counts as an ancestor.
        if (named(*up, ancestorName))
            return true;
        if (up->isRoot())
            return false;
        current = up->nameOrNull();
    }
    return false;
}

ZaASFSkin* ZaASFDocument::findSkin(const ZtStr& name) const
{
    ZaASFSkin* found = nullptr;
    ZaForEachCell(skins, [&](ZaASFSkin* s) {
        // The callback cannot stop the walk, so the guard keeps the first match.
        if (!found && s->name == name)
            found = s;
    });
    return found;
}

int ZaASFDocument::skinIndexForLink(const ZtStr& nodeName) const
{
    const ZtStr wanted = nodeName.isNull() ? ZtStr("root") : nodeName;
    int index = 0;
    int found = -1;
    ZaForEachCell(skins, [&](ZaASFSkin* s) {
        // The index goes on counting after a hit, but found is set only once. With links null,
        // "hips", "hips" a search for "hips" gives 1.
        if (found < 0 && !s->link.isNull() && s->link == wanted)
            found = index;
        ++index;
    });
    return found;
}

int ZaASFDocument::skinIndexOf(const ZaASFNode& node) const
{
    // Depth first through the bones whose parent carries the name, in bone order. A name
    // already searched gives nothing new, which also ends cycles of parents.
    std::set<ZtStr, NullFirstLess> searched;
    // A stack of names still to search, the next one at the back.
    std::vector<ZtStr> pending{node.nameOrNull()};
    while (!pending.empty()) {
        ZtStr name = pending.back();
        pending.pop_back();
        if (!searched.insert(name).second)
            continue;
        // The node's own link is tried before its children, so a skin nearer the start of a branch
        // wins over one further down.
        int index = skinIndexForLink(name);
        if (index >= 0)
            return index;
        std::vector<ZtStr> children;
        for (int i = 0; i < bones.count(); ++i)
            if (bones[i]->parent && named(*bones[i]->parent, name))
                children.push_back(bones[i]->nameOrNull());
        // Pushed in reverse so that the first child is popped first: children A, B go on as B, A,
        // and everything below A is searched before B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return -1;
}

std::vector<int> ZaASFDocument::usedSkinIndices() const
{
    std::vector<int> used;
    // Roots that share a skin each add its position, so the result may hold duplicates. Roots that
    // lead to skins 3, none and 1 give {1, 3}.
    if (header.version == ZaASFVersion21 || header.version == ZaASFVersion22) {
        for (int i = 0; i < roots.count(); ++i) {
            const ZtStr rootName = roots[i]->nameOrNull();
            int index = skinIndexForLink(rootName);
            // Only a root without a skin of its own looks through its top bones, and the first of
            // them that leads to a skin decides.
            if (index < 0) {
                ZtList<ZaASFBone*> under;
                bonesUnderRoot(rootName, under);
                ZaForEachCell(under, [&](ZaASFBone* b) {
                    if (index < 0)
                        index = skinIndexOf(*b);
                });
            }
            if (index >= 0)
                used.push_back(index);
        }
        // With skins present but none tied to a root, the first skin is used.
        if (used.empty() && skins.count() != 0)
            used.push_back(0);
    } else if (header.version == ZaASFVersion11) {
        if (skinPaths.count() != 0)
            used.push_back(0);
    }
    std::sort(used.begin(), used.end());
    return used;
}

namespace {

bool pathChanged(const ZtPath& stored)
{
    // Works on a new path made from the stored text, so the stored time stays as it was and the
    // check can be repeated.
    ZtPath fresh(stored.path());
    fresh.updateTime(true);
    return fresh.path() != stored.path() || fresh.time() != stored.time();
}

}  // namespace

bool ZaASFDocument::skinFilesChanged() const
{
    if (header.version == ZaASFVersion11) {
        for (int i = 0; i < skinPaths.count(); ++i)
            if (pathChanged(skinPaths[i]))
                return true;
        return false;
    }
    if (header.version == ZaASFVersion21 || header.version == ZaASFVersion22) {
        bool changed = false;
        ZaForEachCell(skins, [&](ZaASFSkin* s) {
            // Once a change is found, the remaining files are not looked at.
            if (!changed && pathChanged(s->path))
                changed = true;
        });
        return changed;
    }
    return false;
}

void ZaASFDocument::dumpBones(std::ostream& out) const
{
    out << "*** bone list ***\n";
    for (int i = 0; i < bones.count(); ++i) {
        const ZaASFBone* b = bones[i];
        if (!b->name)
            continue;
        out << "  Bone: " << b->name->chars() << "\n";
        out << "    id: ";
        if (b->id > 0)
            out << b->id;
        else
            out << "none";
        out << "\n";
        // The cast makes the stream print the address of the parent, which differs from run to
        // run.
        out << "    parent: ptr = " << static_cast<const void*>(b->parent);
        if (b->parent) {
            out << " name = " << b->parent->nameOrNull().chars() << " id = ";
            if (b->parent->id > 0)
                out << b->parent->id;
            else
                out << "none";
        }
        out << "\n";
    }
    out << "*** end ***\n";
}

// ---------------------------------------------------------------------------------------
// Changes

void ZaASFDocument::refreshSkinTimes()
{
    // After this call skinFilesChanged compares with the new times, so earlier changes on disk are
    // no longer reported.
    if (header.version == ZaASFVersion11) {
        for (int i = 0; i < skinPaths.count(); ++i)
            skinPaths[i].updateTime(true);
    } else if (header.version == ZaASFVersion21 || header.version == ZaASFVersion22) {
        ZaForEachCell(skins, [](ZaASFSkin* s) { s->path.updateTime(true); });
    }
}

void ZaASFDocument::setSkinPaths(const ZtArray<ZtStr>& paths)
{
    // The array takes the new count and each entry is overwritten, so no old path survives; an
    // empty list leaves no skin paths.
    skinPaths.setSize(paths.count());
    for (int i = 0; i < paths.count(); ++i) {
        skinPaths[i] = ZtPath(paths[i]);
        skinPaths[i].updateTime(true);
    }
}

void ZaASFDocument::appendBoneCopy(const ZaASFBone& bone)
{
    bones.append(new ZaASFBone(bone));
}

void ZaASFDocument::appendSkinCopy(const ZaASFSkin& skin)
{
    skins.append(new ZaASFSkin(skin));
}
