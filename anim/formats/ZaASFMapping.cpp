// The mapping of a skeleton: one body map per root and per bone that has DOFs or
// attributes, with system variables numbered in a fixed order (translations in file
// order, rotations in reverse file order, scales, then numeric attributes).
#include "ZaMapping.h"

#include <vector>

#include "ZaASFDocument.h"
#include "ZtFatal.h"
#include "ZtStatus.h"

namespace {

// The ids given to the entries of one DOF group, by the entry's position in the group;
// -1 where none has been given yet.
struct DOFGroupSV
{
    const ZaASFDofList* group;
    ZtDArray<int> ids;
};

class SysVarNumbering
{
public:
    int newId() { return next_++; }

    // An entry of a group shares the id of every entry of that group and type.
    int idOf(const ZaASFDofEntry& entry)
    {
        if (!entry.group)
            return newId();
        const int p = entry.group->indexOf(entry.type);
        if (p < 0)
            return newId();   // the group lacks the type: nothing to share
        DOFGroupSV& record = recordOf(entry.group);
        if (p < record.ids.count() && record.ids[p] != -1)
            return record.ids[p];
        const int id = newId();
        if (record.ids.count() < p + 1)
            record.ids.resize(p + 1, -1);
        record.ids[p] = id;
        return id;
    }

private:
    DOFGroupSV& recordOf(const ZaASFDofList* group)
    {
        for (DOFGroupSV& record : groups_)
            if (record.group == group)
                return record;
        groups_.push_back(DOFGroupSV{group, ZtDArray<int>()});
        return groups_.back();
    }

    int next_ = 1;
    std::vector<DOFGroupSV> groups_;   // in order of first use
};

bool isTranslation(int type)
{
    return type >= ZaASFDof_TX && type <= ZaASFDof_TZ;
}

void checkKnownType(int type)
{
    if (type == -1)
        ZtFatal("Invalid transform type.");
    if (type == -2)
        ZtFatal("Unsupported transform type.");
}

// The attribute's type from the string constant name + ".type"; another kind of
// constant counts as none.
ZaBodyMapAttribute::Type_t attributeType(const ZaASFNode& node, const ZtStr& attrName)
{
    const ZtStr typeName = (attrName.isNull() ? ZtStr("") : attrName) + ".type";
    const ZaASFConst* c = node.findConst(typeName.chars());
    if (!c || !c->isString())
        return ZaBodyMapAttribute::Float;
    const ZtStr& text = static_cast<const ZaASFStrConst*>(c)->value;
    if (text.isNull())
        return ZaBodyMapAttribute::None;
    static const struct {
        const char* text;
        ZaBodyMapAttribute::Type_t type;
    } kTypes[] = {
        {"float", ZaBodyMapAttribute::Float},   {"int", ZaBodyMapAttribute::Int},
        {"boolean", ZaBodyMapAttribute::Boolean}, {"double", ZaBodyMapAttribute::Double},
        {"string", ZaBodyMapAttribute::String}, {"timecode", ZaBodyMapAttribute::Timecode},
    };
    for (const auto& t : kTypes)
        if (text.compareNoCase(t.text) == 0)
            return t.type;
    return ZaBodyMapAttribute::None;
}

bool takesSysVar(ZaBodyMapAttribute::Type_t type)
{
    return type == ZaBodyMapAttribute::Float || type == ZaBodyMapAttribute::Int ||
           type == ZaBodyMapAttribute::Boolean;
}

void addNodeBodyMap(ZaMapping& mapping, const ZaASFNode& node, bool reverseTranslations,
                    bool withAttributes, SysVarNumbering& numbering)
{
    ZaExtBodyMap bodyMap(node.id);
    const std::vector<ZaASFDofEntry*>& entries = node.dofs.entries;

    for (const ZaASFDofEntry* e : entries) {
        checkKnownType(e->type);
        if (!reverseTranslations && isTranslation(e->type))
            bodyMap.append(e->type, numbering.idOf(*e));   // DOF codes 1..3 are tx ty tz
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const ZaASFDofEntry* e = *it;
        if (ZaASFIsRotationDof(e->type) || (reverseTranslations && isTranslation(e->type)))
            bodyMap.append(e->type, numbering.idOf(*e));   // codes 4..6 are rx ry rz
        else if (e->type == ZaASFDof_L)
            ZtError(ZtStr("A bone in the asf file contains the 'l' degree\nof freedom which is "
                          "currently not supported."));
    }
    bodyMap.addMissingDOFs();

    for (const ZaASFDofEntry* e : entries) {
        if (e->type == ZaASFDof_SX)
            bodyMap.scaleX = numbering.newId();
        else if (e->type == ZaASFDof_SY)
            bodyMap.scaleY = numbering.newId();
        else if (e->type == ZaASFDof_SZ)
            bodyMap.scaleZ = numbering.newId();
    }

    if (withAttributes)
        for (const ZaASFAttr* a : node.attrs) {
            const ZaBodyMapAttribute::Type_t type = attributeType(node, a->name);
            bodyMap.attributes.append(
                ZaBodyMapAttribute(a->name, takesSysVar(type) ? numbering.newId() : 0, type));
        }

    mapping.addBodyMapCopy(bodyMap);
}

}  // namespace

void ZaMapping::addASFBodyMaps(const ZaASFDocument& asf, bool withAttributes)
{
    SysVarNumbering numbering;
    for (int r = 0; r < asf.roots.count(); ++r) {
        const ZaASFRoot* root = asf.roots[r];
        if (!root)
            continue;
        addNodeBodyMap(*this, *root, false, withAttributes, numbering);
        for (int b = 0; b < asf.bones.count(); ++b) {
            const ZaASFBone* bone = asf.bones[b];
            if (bone && bone->root == root && (!bone->dofs.isEmpty() || bone->attrs.count() != 0))
                addNodeBodyMap(*this, *bone, asf.header.noBoneTranslations, withAttributes, numbering);
        }
    }
    updateNumSysVars();
}
