// Checks of a motion-capture sample document against a skeleton: the channel check of
// by-channel files, the :asf-scale references, the units in force and the value types.
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaListWalk.h"
#include "ZtFatal.h"
#include "ZtStatus.h"

// Holds an AMC motion up against an ASF skeleton and reports through ZtError and ZtWarning, as the
// checks return nothing. The channel check builds a table from node name to expected channel
// names, then walks the samples against it by position. The scale check is a separate entry: it
// stores the resolved units, tests the names in the scale sections, and goes on to the value check
// if the newest status is no error. The value check is not read-only: it retypes the sample values
// in place to what the skeleton expects.
void ZaAMCExpectedChannels::addNode(const ZaASFNode& node)
{
    // A node without a name is filed under "root", the same key that checkValues uses for an
    // unnamed root.
    const ZtStr key = node.name ? *node.name : ZtStr("root");
    // The first node with a key wins. A second unnamed root, or a bone called "root" after an
    // unnamed root, adds nothing.
    if (channels.count(key))
        return;
    ZtDArray<ZtStr> names;
    // A dof type without a name is left out, which lowers the expected count by one.
    for (const ZaASFDofEntry* e : node.dofs.entries) {
        const char* dof = ZaASFDofName(e->type);
        if (dof)
            names.append(ZtStr(dof));
    }
    // Attributes must follow the dofs, because checkChannels compares by index. Two named dofs and
    // one attribute give three names, with the attribute at index 2.
    ZaForEachCell(node.attrs, [&](ZaASFAttr* a) { names.append(a->name); });
    channels.emplace(key, names);
}

void ZaAMCExpectedChannels::addNodes(const ZaASFDocument& asf)
{
    // Roots go in before bones, so a root keeps its entry when a bone has the same name.
    for (int i = 0; i < asf.roots.count(); ++i)
        addNode(*asf.roots[i]);
    for (int i = 0; i < asf.bones.count(); ++i)
        addNode(*asf.bones[i]);
}

// ----------------------------------------------------------------------------------------
// Channel check

namespace {

ZtStr groupName(const ZaAMCDOFGroup& group)
{
    return group.name ? group.name->str() : ZtStr();
}

// Gives "" for a null string, so that %s and the find calls get a real pointer. The pointer
// belongs to s, so s has to outlive its use.
const char* text(const ZtStr& s)
{
    return s.isNull() ? "" : s.chars();
}

void warnNames(const char* message, const std::set<ZtStr>& names)
{
    if (!names.empty())
        ZtWarning(ZtStr(message) + ZaAMCJoinNames(names));
}

}  // namespace

// With lenient off, the first mismatch raises an error and ends the check. With lenient on,
// mismatches are gathered by node name over the samples and come out as up to four warnings at the
// end. Groups are taken from the motion, so a skeleton node that no sample mentions goes
// unreported.
void ZaAMCDocument::checkChannels(const ZaASFDocument& asf, bool lenient)
{
    ZaAMCExpectedChannels expected;
    expected.addNodes(asf);
    std::set<ZtStr> missing, more, fewer, order;
    for (int s = 0; s < samples.count(); ++s) {
        const ZaAMCSample& sample = samples[s];
        for (int g = 0; g < sample.dofGroups.count(); ++g) {
            const ZaAMCDOFGroup& group = sample.dofGroups[g];
            const ZtStr node = groupName(group);
            auto found = expected.channels.find(node);
            if (found == expected.channels.end()) {
                if (!lenient) {
                    ZtError(ZtStr("The amc specifies a root/node named \"") + ZtMessageQuote(node) +
                            "\" that doesn't have channels in the REFERENCE-ASF.");
                    return;
                }
                missing.insert(node);
                // The empty entry lets the comparison below run for an unknown node. If its group
                // has 3 values, x is 0 and y is 3, so the node is also put in fewer.
                found = expected.channels.emplace(node, ZtDArray<ZtStr>()).first;
            }
            const ZtDArray<ZtStr>& names = found->second;
            const int x = names.count();
            const int y = group.valueCount();
            if (y < x) {
                if (!lenient) {
                    ZtError("The ASF-REFERENCE specifies more channels for \"%s\" than exist in the amc for "
                            "sample %d.", text(node), sample.number);
                    return;
                }
                more.insert(node);
            } else if (y > x) {
                if (!lenient) {
                    ZtError("The ASF-REFERENCE specifies fewer channels for \"%s\" than exist in the amc for "
                            "sample %d.", text(node), sample.number);
                    return;
                }
                fewer.insert(node);
            }
            // Compares just the part both sides have. With 3 expected names and 2 values in
            // lenient mode, indexes 0 and 1 are compared. In strict mode the counts are already
            // equal here.
            for (int j = 0; j < x && j < static_cast<int>(group.values.size()); ++j)
                if (group.values[static_cast<size_t>(j)].channel.str() != names[j]) {
                    if (!lenient) {
                        ZtError("The ASF-REFERENCE channel order for \"%s\" does not match sample %d of the amc.",
                                text(node), sample.number);
                        return;
                    }
                    order.insert(node);
                    // One differing channel is enough to name the node, so the rest of the group
                    // is skipped.
                    break;
                }
        }
    }
    // In strict mode the four sets are empty here, since a strict return stands before each
    // insertion.
    warnNames("The following bones are specified in the amc but don't have channels in the reference ASF: ",
              missing);
    warnNames("The reference ASF specifies more channels for the following bones than exist in the AMC: ", more);
    warnNames("The reference ASF specifies fewer channels for the following bones than exist in the AMC: ",
              fewer);
    warnNames("The reference ASF channel order for the following bones do not match the AMC: ", order);
}

// ----------------------------------------------------------------------------------------
// :asf-scale references and units

namespace {

// Whether the bone named name lies below the root named root; the walk is bounded by the
// bone count, so a cycle ends it.
bool inHierarchy(const ZaASFDocument& asf, const ZaASFBone* bone, const ZtStr& root)
{
    // A chain without a cycle passes each bone at most once, so the bound never cuts a valid walk
    // short. With 2 bones there is room for 3 steps, and a bone under a bone under the root needs
    // 2.
    for (int steps = 0; bone && steps <= asf.bones.count(); ++steps) {
        // The parent bone goes first; the root link is followed when there is no parent. The casts
        // give both branches one common pointer type.
        const ZaASFNode* up = bone->parent ? static_cast<const ZaASFNode*>(bone->parent)
                                           : static_cast<const ZaASFNode*>(bone->root);
        if (!up)
            return false;
        if (up->nameOrNull() == root)
            return true;
        if (!up->isBone())
            return false;
        // The step upwards goes through a lookup by name, so an unnamed parent bone ends the walk
        // with false.
        const ZtStr upName = up->nameOrNull();
        bone = upName.isNull() ? nullptr : asf.findBone(upName.chars());
    }
    return false;
}

}  // namespace

// Stops at the first bad reference. The units are stored before any reference is tested, so they
// stay in place even when an error follows.
void ZaAMCDocument::validateASFScale(const ZaASFDocument& asf)
{
    std::unique_ptr<ZaAMCResolvedUnits> units(new ZaAMCResolvedUnits);
    ZaAMCResolveUnits(*units, asf, *this);
    resolvedUnits = std::move(units);
    for (int i = 0; i < asfScaleSections.count(); ++i) {
        const ZaAMCASFScaleSection& section = *asfScaleSections[i];
        // The section body is the name of the root its entries must belong to; a null body means
        // no such limit.
        const ZtStr& root = section.body;
        if (!root.isNull() && !asf.findRoot(root.chars())) {
            ZtError(ZtStr("AMC :asf-scale refers to root \"") + ZtMessageQuote(root) + "\" which is not in the ASF.");
            return;
        }
        for (const ZaAMCASFScale& entry : section.entries) {
            const ZtStr& name = entry.name;
            const char* n = text(name);
            const ZaASFBone* bone = asf.findBone(n);
            if (!bone && !asf.findRoot(n)) {
                ZtError(ZtStr("AMC :asf-scale refers to root/bone \"") + ZtMessageQuote(ZtStr(n)) +
                        "\" which is not in the ASF.");
                return;
            }
            // Without a section root it is enough that the name exists, and the section root
            // itself needs no walk.
            if (root.isNull() || name == root)
                continue;
            // A null bone here means the entry names a different root, which cannot lie below this
            // one.
            if (!bone || !inHierarchy(asf, bone, root)) {
                ZtError(ZtStr("AMC :asf-scale refers to root/bone \"") + ZtMessageQuote(ZtStr(n)) +
                        "\" which is not in the hierarchy of root \"" + ZtMessageQuote(root) + "\".");
                return;
            }
        }
    }
    // An error newest on the chain, one left there before included, skips the value check.
    if (!ZtLastStatusIsError())
        checkValues(referenceASF ? *referenceASF : asf);
}

// ----------------------------------------------------------------------------------------
// Values

namespace {

// The values are used as indexes into valueType in convert and byType in checkValues, so they must
// stay 0 to 5 and in step with both arrays.
enum AttributeType { UserDefined = 0, FloatType = 1, DoubleType = 2, IntType = 3, BooleanType = 4, StringType = 5 };

// The type comes from a constant of the node called after the attribute: for "grip" it looks up
// "grip.type".
AttributeType attributeType(const ZaASFNode& node, const ZtStr& attribute)
{
    const ZtStr typeName = (attribute.isNull() ? ZtStr("") : attribute) + ".type";
    const ZaASFConst* c = node.findConst(typeName.chars());
    // No type, or a type that is not a text: float.
    if (!c || !c->isString())
        return FloatType;
    // The cast relies on the isString test above.
    const ZtStr& type = static_cast<const ZaASFStrConst*>(c)->value;
    if (type.isNull())
        return UserDefined;
    static const struct
    {
        const char* word;
        AttributeType type;
    } words[] = {{"float", FloatType}, {"double", DoubleType}, {"int", IntType}, {"boolean", BooleanType},
                 {"string", StringType}};
    // Case is ignored, so "Double" gives DoubleType, while a word not in the table gives
    // UserDefined.
    for (const auto& w : words)
        if (type.compareNoCase(w.word) == 0)
            return w.type;
    return UserDefined;
}

// Converts one attribute value; true when it is recorded as not of the expected type.
bool convert(ZaAMCChannelValue& v, AttributeType type)
{
    typedef ZaAMCChannelValue V;
    // Indexed by AttributeType: a user-defined attribute is held as Word, a string as Quoted.
    static const int valueType[] = {V::Word, V::Float, V::Double, V::Integer, V::Boolean, V::Quoted};
    // An unknown value takes the expected type without being recorded, and it stays unknown.
    if (v.unknown) {
        v.type = valueType[type];
        return false;
    }
    bool recorded = false;
    switch (type) {
    case FloatType:
        // A Double passes as float unrecorded, but the reverse is recorded below. In both cases
        // just the type tag changes, not the number.
        recorded = v.type != V::Float && v.type != V::Double;
        v.type = V::Float;
        break;
    case DoubleType:
        recorded = v.type != V::Double;
        v.type = V::Double;
        break;
    case IntType:
        recorded = v.type != V::Double && v.type != V::Integer;
        v.type = V::Integer;
        break;
    case BooleanType: {
        if (v.type == V::Boolean)
            return false;
        bool value = false;
        if (v.type == V::Word) {
            recorded = v.text().isNull() || !v.text().toBool(&value);
            // Makes an unreadable word end as false, whatever toBool left in value.
            if (recorded)
                value = false;
        } else if (v.type == V::Double) {
            value = v.number != 0.0;   // not a number counts as true
        } else {
            recorded = true;
        }
        v.type = V::Boolean;
        // The result is kept in number as 1.0 or 0.0 and the text is cleared. A Double of 0.5 thus
        // becomes 1.0, unrecorded.
        v.number = value ? 1.0 : 0.0;
        v.setText(ZtStr());
        v.unknown = false;
        break;
    }
    case StringType:
    case UserDefined: {
        // A string attribute takes a bare word as well as a quoted text; a user-defined one takes
        // just a word.
        const bool kept = type == StringType ? (v.type == V::Quoted || v.type == V::Word) : v.type == V::Word;
        recorded = !kept;
        v.type = valueType[type];
        // A value without text becomes the empty text with number 0.
        if (v.text().isNull()) {
            v.setText("");
            v.number = 0.0;
            v.unknown = false;
        }
        break;
    }
    }
    return recorded;
}

// Whether the skeleton's roots are addressed as "root" in this motion.
bool rootsAddressedAsRoot(const ZaAMCHeader& amc, const ZaASFDocument& asf)
{
    // From motion version 2.1 on, roots go by their own names; for earlier motions the skeleton's
    // version decides.
    if (amc.version >= 2.1f)
        return false;
    switch (asf.header.version) {
    case ZaASFVersion11: return false;
    case ZaASFVersion21:
    case ZaASFVersion22: return true;
    default: ZtFatal("Invalid case.");
    }
}

}  // namespace

// Maps skeleton names to motion names, then visits the roots and bones that have channels. A dof
// of the wrong type is an error and ends the check, while an attribute of the wrong type is
// converted and warned about.
void ZaAMCDocument::checkValues(const ZaASFDocument& asf)
{
    // The name under which each skeleton node's values stand in the motion.
    std::map<ZtStr, ZtStr> amcNames;
    bool asRoot = rootsAddressedAsRoot(*this, asf);
    for (int i = 0; i < asf.roots.count(); ++i) {
        const ZtStr own = asf.roots[i]->nameOrNull();
        const ZtStr key = own.isNull() ? ZtStr("root") : own;
        amcNames.emplace(key, asRoot ? ZtStr("root") : key);
        // The first root not called "root" uses up the alias. With roots "hips" and "prop", "hips"
        // maps to "root" and "prop" to itself.
        if (asRoot && key != "root")
            asRoot = false;
    }
    for (int i = 0; i < asf.bones.count(); ++i) {
        const ZtStr own = asf.bones[i]->nameOrNull();
        // emplace keeps an existing entry, so a bone that shares a root's name gets that root's
        // mapping.
        if (!own.isNull())
            amcNames.emplace(own, own);
    }

    std::set<ZtStr> byType[6];
    // Returns false just for a dof error; a node without channels or without a group in a sample
    // is passed over.
    auto visit = [&](const ZaASFNode& node, const ZtStr& key) -> bool {
        const int d = node.dofs.count();
        const int a = node.attrs.count();
        if (d + a == 0)
            return true;
        const auto found = amcNames.find(key);
        if (found == amcNames.end())
            return true;
        const ZtStr& amcName = found->second;
        std::vector<AttributeType> types;
        // Worked out once per node, before the samples; types[k] belongs to the attribute at
        // position k.
        ZaForEachCell(node.attrs, [&](ZaASFAttr* attr) { types.push_back(attributeType(node, attr->name)); });
        for (int s = 0; s < samples.count(); ++s) {
            ZaAMCDOFGroup* group = samples[s].findDOFGroup(amcName.chars());
            if (!group)
                continue;
            const int n = static_cast<int>(group->values.size());
            int i = 0;
            // Dofs come first in a group, then attributes, and i carries over to the second loop.
            // With 3 dofs, 2 attributes and 4 values, indexes 0 to 2 are dofs, index 3 is the
            // first attribute, and the second has no value to convert.
            for (; i < d && i < n; ++i) {
                ZaAMCChannelValue& v = group->values[static_cast<size_t>(i)];
                if (v.type != ZaAMCChannelValue::Float && v.type != ZaAMCChannelValue::Double) {
                    std::ostringstream written;
                    v.write(written);
                    ZtError(ZtStr("Invalid value of ") + ZtMessageQuote(ZtStr(written.str().c_str())) + " for " +
                            ZtMessageQuote(ZtStr(group->nameText())) + " dof.");
                    // Ends the whole check before the warnings, though values already handled keep
                    // their new types.
                    return false;
                }
                v.type = ZaAMCChannelValue::Float;
            }
            for (int k = 0; k < a && i + k < n; ++k)
                if (convert(group->values[static_cast<size_t>(i + k)], types[static_cast<size_t>(k)]))
                    byType[types[static_cast<size_t>(k)]].insert(ZtStr(group->nameText()));
        }
        return true;
    };
    for (int i = 0; i < asf.roots.count(); ++i) {
        const ZtStr own = asf.roots[i]->nameOrNull();
        if (!visit(*asf.roots[i], own.isNull() ? ZtStr("root") : own))
            return;
    }
    for (int i = 0; i < asf.bones.count(); ++i) {
        const ZtStr own = asf.bones[i]->nameOrNull();
        if (!own.isNull() && !visit(*asf.bones[i], own))
            return;
    }

    // Sets the order of the warnings, which differs from the enum order.
    static const struct
    {
        AttributeType type;
        const char* word;
    } order[] = {{DoubleType, "double"}, {FloatType, "float"}, {BooleanType, "bool"},
                 {IntType, "int"}, {StringType, "string"}, {UserDefined, "user-defined"}};
    bool any = false;
    for (const auto& o : order)
        if (!byType[o.type].empty()) {
            ZaAMCWarnMissingAttributeValues(byType[o.type], o.word);
            any = true;
        }
    // One closing warning follows, however many types were reported.
    if (any)
        ZtWarning("Converted amc attr values to expected types.");
}
