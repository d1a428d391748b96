/*
 * Turns the overridable constants of a skeleton and the per-body override entries of a motion
 * header into one kind of record, a (body, constant, value) triple, and turns such records back
 * into header entries. The builders append heap-allocated records to a list that the caller holds
 * and later frees with ZaDeleteBodyConstants. On the skeleton side the bones are first indexed by
 * parent, then walked from a root or a given node. The header methods edit constantOverrides in
 * place and return whether they changed it.
 */
#include "ZaBodyConstant.h"

#include <ostream>
#include <set>
#include <unordered_map>
#include <vector>

#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"

namespace {

// Brackets mark a text that is set, so a set but empty text prints as [] and stays distinct from
// an unset one.
void printText(std::ostream& out, const ZaOptionalText& text, const char* unset)
{
    if (text.isSet())
        out << "[" << text.text() << "]";
    else
        out << unset;
}

// The constant of a type the number branch takes: none declared, or a numeric one.
bool declaredNumeric(const ZaASFNode& node, const char* name)
{
    return !node.hasType(name) || node.typeIsFloat(name) || node.typeIsDouble(name) ||
           node.typeIsInt(name) || node.typeIsBoolean(name);
}

ZaOptionalText optionalText(const ZtStr& s)
{
    ZaOptionalText t;
    t = s;
    return t;
}

// The node's own body constants, in the order of its constants.
void addOwnConstants(ZtList<ZaBodyConstant*>& list, const ZaASFNode& node)
{
    // The declared type picks the branch and the stored kind must agree with it, because the
    // static_cast below relies on that. A name without a stored constant, or with a type that is
    // neither string nor numeric, adds no record.
    std::vector<ZtStr> names;
    node.overridableConstNames(names);
    for (const ZtStr& name : names) {
        const ZaASFConst* c = node.findConst(name.chars());
        if (node.typeIsString(name.chars())) {
            if (!c || !c->isString())
                continue;   // a string declared for another kind of value
            auto sc = new ZaBodyStringConstant;
            sc->bodyName = optionalText(node.nameOrNull());
            sc->constantName = optionalText(name);
            sc->value = optionalText(static_cast<const ZaASFStrConst*>(c)->value);
            list.append(sc);
        } else if (declaredNumeric(node, name.chars())) {
            if (!c || !c->isFloat())
                continue;   // a number declared for another kind of value
            auto fc = new ZaBodyFloatConstant;
            fc->bodyName = optionalText(node.nameOrNull());
            fc->constantName = optionalText(name);
            fc->value = static_cast<const ZaASFFloatConst*>(c)->value;
            list.append(fc);
        }
    }
}

// The bones directly below each node, in bone order: for a root those of the root without
// a parent bone, for a bone those whose parent it is.
using ChildBones = std::unordered_map<const ZaASFNode*, std::vector<const ZaASFBone*> >;

ChildBones childBonesOfEveryNode(const ZaASFDocument& asf)
{
    // Keys are node addresses, so roots and bones share one map, and the map is usable only while
    // the document keeps its nodes. A bone with both a parent and a root counts under the parent
    // alone; one with neither is left out. The single pass over the bones spares the walk a search
    // at each node.
    ChildBones children;
    for (int i = 0; i < asf.bones.count(); ++i) {
        const ZaASFBone* b = asf.bones[i];
        if (!b)
            continue;
        if (b->parent)
            children[b->parent].push_back(b);
        else if (b->root)
            children[b->root].push_back(b);
    }
    return children;
}

void addNodeConstants(ZtList<ZaBodyConstant*>& list, const ChildBones& children, const ZaASFNode& node)
{
    // Depth first through an explicit stack, so the depth of the hierarchy never
    // decides the depth of the call stack; a bone met twice (a cycle) is not walked again.
    static const std::vector<const ZaASFBone*> none;
    std::vector<const ZaASFNode*> pending{&node};
    std::set<const ZaASFNode*> visited;
    while (!pending.empty()) {
        const ZaASFNode* n = pending.back();
        pending.pop_back();
        if (!visited.insert(n).second)
            continue;
        addOwnConstants(list, *n);
        const auto found = children.find(n);
        const std::vector<const ZaASFBone*>& below = found == children.end() ? none : found->second;
        // Pushed in reverse because the stack hands back the last entry first. With children A and
        // B, B is pushed before A, so A and its whole subtree are listed before B.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(*it);
    }
}

}  // namespace

// ----------------------------------------------------------------------------------------
// The constants

void ZaBodyConstant::printNames(std::ostream& out) const
{
    out << "body name: ";
    printText(out, bodyName, "NULL");
    out << " const name: ";
    printText(out, constantName, "NULL");
    out << " value: ";
}

bool ZaBodyConstant::sameNames(const ZaBodyConstant& other) const
{
    return bodyName == other.bodyName && constantName == other.constantName;
}

void ZaBodyStringConstant::printOn(std::ostream& out) const
{
    printNames(out);
    printText(out, value, "[null]");
}

bool ZaBodyStringConstant::equals(const ZaBodyConstant& other) const
{
    // The kind test has to come first: it is what makes the cast of other valid.
    return other.isString() && sameNames(other) &&
           value == static_cast<const ZaBodyStringConstant&>(other).value;
}

void ZaBodyFloatConstant::printOn(std::ostream& out) const
{
    printNames(out);
    out << static_cast<double>(value);
}

bool ZaBodyFloatConstant::equals(const ZaBodyConstant& other) const
{
    return other.isFloat() && sameNames(other) &&
           value == static_cast<const ZaBodyFloatConstant&>(other).value;
}

// ----------------------------------------------------------------------------------------
// The builders

void ZaAddASFBodyConstants(ZtList<ZaBodyConstant*>& list, const ZaASFDocument& asf)
{
    // One map serves the walks from all roots, while each walk has its own visited set.
    const ChildBones children = childBonesOfEveryNode(asf);
    for (int i = 0; i < asf.roots.count(); ++i)
        if (asf.roots[i])
            addNodeConstants(list, children, *asf.roots[i]);
}

void ZaAddASFNodeBodyConstants(ZtList<ZaBodyConstant*>& list, const ZaASFDocument& asf,
                               const ZaASFNode& node)
{
    addNodeConstants(list, childBonesOfEveryNode(asf), node);
}

void ZaAddAMCBodyConstants(ZtList<ZaBodyConstant*>& list, const ZaAMCHeader& header)
{
    // The outer loop over body names groups the records by body; within a body they keep the order
    // of constantOverrides. Entries whose node is not among the collected names are passed over.
    std::vector<ZtStr> nodes;
    header.overrideNodes(nodes);
    for (const ZtStr& node : nodes)
        for (const ZaAMCConstant* c : header.constantOverrides) {
            if (c->node != node)
                continue;
            if (c->isString()) {
                auto sc = new ZaBodyStringConstant;
                sc->bodyName = optionalText(node);
                sc->constantName = optionalText(c->name);
                sc->value = optionalText(static_cast<const ZaAMCStrConstant*>(c)->value);
                list.append(sc);
            } else if (c->isFloat()) {
                auto fc = new ZaBodyFloatConstant;
                fc->bodyName = optionalText(node);
                fc->constantName = optionalText(c->name);
                fc->value = static_cast<const ZaAMCFloatConstant*>(c)->value;
                list.append(fc);
            }
        }
}

void ZaDeleteBodyConstants(ZtList<ZaBodyConstant*>& list)
{
    // The list keeps each pointer in a heap cell of its own, and remove hands that cell back as a
    // void pointer. Both levels must be freed: first the constant the cell points to, then the
    // cell.
    while (list.count() != 0) {
        ZaBodyConstant** cell = static_cast<ZaBodyConstant**>(list.remove(list.lastNode()));
        delete *cell;
        delete cell;
    }
}

// ----------------------------------------------------------------------------------------
// The header's per-body overrides

bool ZaAMCHeader::setBodyOverrides(const ZaASFDocument& asf, const ZtList<ZaBodyConstant*>& list)
{
    // The old per-body entries go first, so that the lookup below does not find them and block the
    // new values.
    bool changed = removeNodeOverrides();
    for (const ZaBodyConstant* bc : list) {
        // An unset body or constant name would make an entry that names no body.
        if (!bc || !bc->bodyName.isSet() || !bc->constantName.isSet())
            continue;
        const ZtStr body = bc->bodyName.str();
        const ZtStr name = bc->constantName.str();
        const ZaASFNode* node = asf.findNode(body.chars());
        // The first usable record for a (body, constant) pair wins, since later ones find its
        // entry already present. Records for an unknown body, or for a constant the node does not
        // let be overridden, are skipped.
        if (!node || !node->isOverridable(name.chars()) ||
            ZaAMCFindConstant(constantOverrides, name, body))
            continue;
        if (node->typeIsString(name.chars())) {
            if (!bc->isString())
                continue;
            auto entry = new ZaAMCStrConstant;
            entry->name = name;
            entry->node = body;
            entry->value = static_cast<const ZaBodyStringConstant*>(bc)->value.str();
            constantOverrides.push_back(entry);
            changed = true;
        } else if (declaredNumeric(*node, name.chars()) && bc->isFloat()) {
            auto entry = new ZaAMCFloatConstant;
            entry->name = name;
            entry->node = body;
            entry->value = static_cast<const ZaBodyFloatConstant*>(bc)->value;
            constantOverrides.push_back(entry);
            changed = true;
        }
    }
    return changed;
}

bool ZaAMCHeader::mergeOverridesFrom(const ZaAMCHeader& other, const ZaASFDocument& asf,
                                     bool replaceTexts)
{
    // Merging needs both headers at version 2.1 or later and a skeleton of one of the two named
    // versions; otherwise nothing is touched.
    if (version < 2.1f || other.version < 2.1f ||
        (asf.header.version != ZaASFVersion21 && asf.header.version != ZaASFVersion22))
        return false;
    bool changed = false;
    for (int i = 0; i < asf.roots.count(); ++i)
        if (asf.roots[i] && mergeNodeOverrides(other, *asf.roots[i], replaceTexts))
            changed = true;
    for (int i = 0; i < asf.bones.count(); ++i)
        if (asf.bones[i] && mergeNodeOverrides(other, *asf.bones[i], replaceTexts))
            changed = true;
    return changed;
}

bool ZaAMCHeader::mergeNodeOverrides(const ZaAMCHeader& other, const ZaASFNode& node, bool replaceTexts)
{
    const ZtStr body = node.nameOrNull();
    if (body.isNull())
        return false;   // a node without a name would match the entries that name no body
    bool changed = false;
    for (const ZaASFConst* c : node.consts) {
        if (c->name.isNull() || !node.isOverridable(c->name.chars()))
            continue;
        // The entry found here stays with the other header. If this header lacks it, a clone is
        // stored, so that neither header holds the other's object.
        const ZaAMCConstant* theirs = ZaAMCFindConstant(other.constantOverrides, c->name, body);
        if (!theirs)
            continue;
        ZaAMCConstant* mine = ZaAMCFindConstant(constantOverrides, c->name, body);
        if (!mine) {
            constantOverrides.push_back(theirs->clone());
            changed = true;
            continue;
        }
        const bool textConstant = node.typeIsString(c->name.chars()) || c->isString();
        if (!textConstant || !mine->isString() || !theirs->isString())
            continue;   // numbers are never merged
        ZtStr& text = static_cast<ZaAMCStrConstant*>(mine)->value;
        const ZtStr& otherText = static_cast<const ZaAMCStrConstant*>(theirs)->value;
        // Copied before the change, because text refers to the stored value itself.
        const ZtStr old = text;
        if (replaceTexts) {
            if (mine->name != theirs->name || mine->node != theirs->node || text != otherText)
                changed = true;
            text = otherText;
        } else {
            // Joined without a length limit.
            std::string joined = text.isNull() ? "" : text.chars();
            // The bar goes in even if a side is null: "red" with "blue" gives "red|blue", and a
            // null text with "blue" gives "|blue". Merging the same header twice therefore appends
            // its text twice.
            joined += "|";
            joined += otherText.isNull() ? "" : otherText.chars();
            text = ZtStr(joined.c_str(), static_cast<int>(joined.size()));
            if (text != old)
                changed = true;
        }
    }
    return changed;
}
