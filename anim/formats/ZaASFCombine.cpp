// Merging an imported skeleton into the importing document.
#include "ZaASFDocument.h"
#include "ZaListWalk.h"

#include <cfloat>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ZtStatus.h"

namespace {

ZtStr affixed(const ZtStr& prefix, const ZtStr& name, const ZtStr& suffix)
{
    ZtStr out(prefix.isNull() ? "" : prefix.chars());
    out.append(name.isNull() ? "root" : name.chars());
    out.append(suffix.isNull() ? "" : suffix.chars());
    return out;
}

bool sameUnits(const ZaASFUnits& a, const ZaASFUnits& b)
{
    return a.factor == b.factor && a.multiply == b.multiply && a.unit == b.unit;
}

int largestId(const ZaASFDocument& doc)
{
    int largest = 0;
    for (int i = 0; i < doc.roots.count(); ++i)
        if (doc.roots[i]->id > largest)
            largest = doc.roots[i]->id;
    for (int i = 0; i < doc.bones.count(); ++i)
        if (doc.bones[i]->id > largest)
            largest = doc.bones[i]->id;
    return largest;
}

// The name and id tests of an imported node; false after the message.
bool isNew(const ZaASFDocument& doc, const ZaASFNode& node)
{
    const ZtStr name = node.nameOrNull();
    if (doc.findRoot(name.chars()) || doc.findBone(name.chars())) {
        ZtError("A root or bone named \"%s\" already exists.", name.chars());
        return false;
    }
    if (node.id > 0 && (doc.findRootById(node.id) || doc.findBoneById(node.id))) {
        ZtError("A root or bone with id \"%d\" already exists.", node.id);
        return false;
    }
    return true;
}

// A null text counts as empty.
bool hasText(const ZtStr& s)
{
    return !s.isNull() && s.length() > 0;
}

ZtStr joined(const ZtStr& a, const ZtStr& b)
{
    ZtStr out(a.isNull() ? "" : a.chars());
    out.append(b.isNull() ? "" : b.chars());
    return out;
}

// The sub-ASF's units, taken over when this document has none, else compared with this
// document's; false after the message of the first mismatch.
bool combineUnits(ZaASFDocument& doc, const ZaASFDocument& sub)
{
    ZaASFHeader& header = doc.header;
    if (!header.massUnits && !header.lengthUnits && !header.angleUnits) {
        header.massUnits = sub.massUnitsOrDefault();
        header.lengthUnits = sub.lengthUnitsOrDefault();
        header.angleUnits = sub.angleUnitsOrDefault();
        header.massInherited = header.lengthInherited = header.angleInherited = true;
        return true;
    }
    if (sub.header.version != ZaASFVersion21 && sub.header.version != ZaASFVersion22) {
        ZtError("Can only combine ASF v2.0 or later.");
        return false;
    }
    if (!sameUnits(doc.lengthUnitsOrDefault(), sub.lengthUnitsOrDefault())) {
        ZtError("Cannot combine ASFs that are using different length units.");
        return false;
    }
    if (!sameUnits(doc.angleUnitsOrDefault(), sub.angleUnitsOrDefault())) {
        ZtError("Cannot combine ASFs that are using different angle units.");
        return false;
    }
    if (!sameUnits(doc.massUnitsOrDefault(), sub.massUnitsOrDefault())) {
        ZtError("Cannot combine ASFs that are using different mass units.");
        return false;
    }
    return true;
}

// The name joined with "|", the documentation run on.
void mergeTexts(ZaASFHeader& header, const ZaASFHeader& sub, bool mergeName, bool mergeDocumentation)
{
    if (mergeName && !sub.name.isNull()) {
        if (header.name.isNull())
            header.name = sub.name;
        else {
            ZtStr name(header.name.chars());
            name.append("|");
            name.append(sub.name.chars());
            header.name = name;
        }
    }
    if (mergeDocumentation && !sub.documentation.isNull())
        header.documentation = header.documentation.isNull() ? sub.documentation
                                                             : joined(header.documentation, sub.documentation);
}

// The sub-ASF's roots renamed and renumbered; false after the first clash, or after a
// root with an error newest on the chain.
bool combineRoots(ZaASFDocument& doc, const ZaASFDocument& sub, const ZtStr& prefix, const ZtStr& suffix,
                  int offset)
{
    for (int i = 0; i < sub.roots.count(); ++i) {
        const ZaASFRoot& source = *sub.roots[i];
        std::unique_ptr<ZaASFRoot> root(new ZaASFRoot);
        root->copyForImport(source, prefix, suffix, offset);
        if (!isNew(doc, *root))
            return false;
        root->position = source.position;
        root->orientation = source.orientation;
        root->axis = source.axis;
        root->scale = source.scale;
        doc.roots.append(root.release());
        // An error newest on the chain, whoever left it, ends the combining here.
        if (ZtLastStatusIsError())
            return false;
    }
    return true;
}

// Each appended bone with the source bone it was made from.
typedef std::vector<std::pair<const ZaASFBone*, ZaASFBone*>> AppendedBones;

// The appended bones' roots by their new names and their parents among the appended
// bones, once all are appended, so that a bone listed before its parent still finds it.
void linkAppended(ZaASFDocument& doc, const AppendedBones& appended, const ZtStr& prefix, const ZtStr& suffix)
{
    std::unordered_map<const ZaASFBone*, ZaASFBone*> newOf;
    for (auto& pair : appended) {
        newOf[pair.first] = pair.second;
        const ZaASFBone& source = *pair.first;
        ZaASFBone* bone = pair.second;
        bone->root = nullptr;
        bone->parent = nullptr;
        bone->firstChild = nullptr;
        if (source.root)
            bone->root = doc.findRoot(affixed(prefix, source.root->nameOrNull(), suffix).chars());
    }
    for (auto& pair : appended) {
        const ZaASFBone& source = *pair.first;
        if (!source.parent)
            continue;
        auto found = newOf.find(source.parent);
        ZaASFBone* parent = found == newOf.end() ? nullptr : found->second;
        pair.second->parent = parent;
        if (parent && !parent->firstChild)
            parent->firstChild = pair.second;
    }
}

// The sub-ASF's bones renamed, renumbered and linked; false after the first clash (or a bone
// with an error newest on the chain), the bones appended before it staying linked.
bool combineBones(ZaASFDocument& doc, const ZaASFDocument& sub, const ZtStr& prefix, const ZtStr& suffix,
                  int offset)
{
    AppendedBones appended;
    bool clean = true;
    for (int i = 0; i < sub.bones.count(); ++i) {
        const ZaASFBone& source = *sub.bones[i];
        std::unique_ptr<ZaASFBone> fresh(new ZaASFBone);
        fresh->copyForImport(source, prefix, suffix, offset);
        if (!isNew(doc, *fresh)) {
            clean = false;
            break;
        }
        fresh->direction = source.direction;
        fresh->length = source.length;
        fresh->axisAngles = source.axisAngles;
        fresh->axisOrder = source.axisOrder;
        fresh->parentScaleCompensate =
            source.parentScaleCompensate ? *source.parentScaleCompensate : source.parent != nullptr;
        doc.bones.append(fresh.get());
        appended.emplace_back(&source, fresh.release());
        if (ZtLastStatusIsError()) {
            clean = false;
            break;
        }
    }
    linkAppended(doc, appended, prefix, suffix);
    return clean;
}

// The sub-ASF's skins with names, links and replacement prefixes and suffixes of the import.
void combineSkins(ZaASFDocument& doc, const ZaASFDocument& sub, const ZtStr& prefix, const ZtStr& suffix)
{
    ZtStr firstRootName = sub.roots.count() > 0 ? sub.roots[0]->nameOrNull() : ZtStr();
    ZaForEachCell(sub.skins, [&](ZaASFSkin* source) {
        ZaASFSkin skin;
        skin.name = joined(joined(prefix, source->name), suffix);
        skin.link = affixed(prefix, source->link.isNull() ? firstRootName : source->link, suffix);
        if (hasText(source->prefixFrom) || hasText(source->prefixTo)) {
            skin.prefixFrom = source->prefixFrom;
            skin.prefixTo = joined(prefix, source->prefixTo);
        } else if (hasText(prefix)) {
            skin.prefixFrom = ZtStr("");
            skin.prefixTo = prefix;
        }
        if (hasText(source->suffixFrom) || hasText(source->suffixTo)) {
            skin.suffixFrom = source->suffixFrom;
            skin.suffixTo = joined(source->suffixTo, suffix);
        } else if (hasText(suffix)) {
            skin.suffixFrom = ZtStr("");
            skin.suffixTo = suffix;
        }
        skin.units = source->units;
        skin.path = source->path;
        skin.fromImportingFile = false;
        doc.appendSkinCopy(skin);
    });
}

}  // namespace

void ZaASFNode::copyForImport(const ZaASFNode& source, const ZtStr& prefix, const ZtStr& suffix, int idOffset)
{
    name = affixed(prefix, source.nameOrNull(), suffix);
    id = source.id > 0 ? source.id + idOffset : 0;
    if (source.rotorder.count() == 3)
        rotorder = source.rotorder;
    dofs = source.dofs;
    ZaForEachCell(source.consts, [this](ZaASFConst* c) { addConst(*c); });
    ZaForEachCell(source.attrs, [this](ZaASFAttr* a) { addAttr(*a); });
    if (source.bodymass > 0.0f)
        bodymass = source.bodymass;
    if (source.cofmassValue != -FLT_MAX)
        cofmassValue = source.cofmassValue;
    if (source.cofmass)
        cofmass = source.cofmass;
}

void ZaASFDocument::combine(const ZaASFDocument& sub, const ZtStr& prefix, const ZtStr& suffix, bool mergeName,
                            bool mergeDocumentation)
{
    const int offset = largestId(*this);
    if (header.version == ZaASFVersionUnset)
        header.version = sub.header.version;
    if (!combineUnits(*this, sub))
        return;
    mergeTexts(header, sub.header, mergeName, mergeDocumentation);
    if (combineRoots(*this, sub, prefix, suffix, offset) && combineBones(*this, sub, prefix, suffix, offset))
        combineSkins(*this, sub, prefix, suffix);
}
