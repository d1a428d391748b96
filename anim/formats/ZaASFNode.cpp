/*
 * Holds the skeleton's nodes in memory: DOF lists, constants, attributes and the frames computed
 * from a bone's axis. Lists store pointers to heap objects they own, so copying duplicates
 * entries, constants and attributes, while group and bone links are carried over as plain
 * pointers. Constants refer to each other by name: the type of "x" is looked up as "x.type" and
 * its flag as "x.overridable", through findConst. Queries on limits follow group pointers from
 * list to list, so the groups must outlive the lists that refer to them.
 */
#include "ZaASFNode.h"
#include "ZaListWalk.h"

#include <cstring>
#include <set>

namespace {

// Indexed by type - 1, so the order must follow ZaASFDofType. The scale names come last, which
// lets ZaASFDofTypeFromName leave them out by stopping its search earlier.
const char* const kDofNames[] = {"tx", "ty", "tz", "rx", "ry", "rz", "l", "sx", "sy", "sz"};

// The list keeps each pointer in a heap cell of its own and remove hands that cell back, so both
// the object and the cell have to be deleted.
template <class T>
void deleteAll(ZtList<T*>& list)
{
    while (list.count() != 0) {
        T** cell = static_cast<T**>(list.remove(list.lastNode()));
        delete *cell;
        delete cell;
    }
}

}  // namespace

const char* ZaASFDofName(int type)
{
    // The range test guards the table: type 4 reads index 3, "rx", while 0 and 11 give null.
    return type >= 1 && type <= 10 ? kDofNames[type - 1] : nullptr;
}

int ZaASFDofTypeFromName(const char* name, bool allowScale)
{
    ZtStr word(name);
    // Without scales the search stops after type 7, "l", so "sx" gives 0 like an unknown word.
    const int last = allowScale ? 10 : 7;
    for (int type = 1; type <= last; ++type)
        if (word.compareNoCase(kDofNames[type - 1]) == 0)
            return type;
    return 0;
}

// ---------------------------------------------------------------------------------------
// DOF lists

ZaASFDofList::ZaASFDofList(const ZaASFDofList& other)
{
    *this = other;
}

// Makes new entries but copies each group pointer as it is, so both lists then refer to the same
// groups.
ZaASFDofList& ZaASFDofList::operator=(const ZaASFDofList& other)
{
    // On self-assignment clearEntries would delete the very entries about to be copied.
    if (this == &other)
        return *this;
    clearEntries();
    // With the room reserved, push_back does not reallocate, so it cannot throw between creating
    // an entry and storing it.
    entries.reserve(other.entries.size());
    for (const ZaASFDofEntry* e : other.entries)
        entries.push_back(new ZaASFDofEntry(*e));
    name = other.name;
    return *this;
}

ZaASFDofList::~ZaASFDofList()
{
    clearEntries();
}

void ZaASFDofList::clearEntries()
{
    for (ZaASFDofEntry* e : entries)
        delete e;
    entries.clear();
}

void ZaASFDofList::clear()
{
    clearEntries();
    name = ZtStr();
}

int ZaASFDofList::indexOf(int type) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->type == type)
            return static_cast<int>(i);
    return -1;
}

// Leaves *entry untouched when the type is absent; callers must look at the result first.
bool ZaASFDofList::findEntry(int type, ZaASFDofEntry** entry) const
{
    int i = indexOf(type);
    if (i < 0)
        return false;
    if (entry)
        *entry = entries[static_cast<size_t>(i)];
    return true;
}

// Follows the entry's group, then that group's entry of the same type, until an entry without
// group is reached. If rx here points to group A and A's rx has no group, A's entry is returned. A
// group on the way that lacks the type gives null as well.
const ZaASFDofEntry* ZaASFDofList::limitsOf(int type) const
{
    ZaASFDofEntry* entry = nullptr;
    if (!findEntry(type, &entry))
        return nullptr;
    // Groups may refer to each other; a group met twice ends the walk.
    std::set<const ZaASFDofList*> seen;
    // The list itself counts as met, so a chain of groups leading back to it also ends the walk.
    seen.insert(this);
    while (entry->group) {
        const ZaASFDofList* group = entry->group;
        if (!seen.insert(group).second)
            return nullptr;
        ZaASFDofEntry* next = nullptr;
        if (!group->findEntry(type, &next))
            return nullptr;
        entry = next;
    }
    return entry;
}

int ZaASFDofList::ownEntryCount() const
{
    int n = 0;
    for (const ZaASFDofEntry* e : entries)
        if (!e->group)
            ++n;
    return n;
}

int ZaASFDofList::scaleEntryCount() const
{
    int n = 0;
    for (const ZaASFDofEntry* e : entries)
        if (e->type >= ZaASFDof_SX && e->type <= ZaASFDof_SZ)
            ++n;
    return n;
}

// The two counts differ as soon as one entry has a group; an empty list gives false.
bool ZaASFDofList::hasGroupEntries() const
{
    return ownEntryCount() != count();
}

bool ZaASFDofList::hasOwnEntries() const
{
    return ownEntryCount() != 0;
}

bool ZaASFDofList::hasTranslation() const
{
    for (const ZaASFDofEntry* e : entries)
        if (e->type >= ZaASFDof_TX && e->type <= ZaASFDof_TZ)
            return true;
    return false;
}

bool ZaASFDofList::hasRotation() const
{
    for (const ZaASFDofEntry* e : entries)
        if (ZaASFIsRotationDof(e->type))
            return true;
    return false;
}

bool ZaASFDofList::refersToGroup(const char* groupName) const
{
    for (const ZaASFDofEntry* e : entries)
        if (e->group && e->group->name == groupName)
            return true;
    return false;
}

bool ZaASFDofList::refersToGroup(const char* groupName, int type) const
{
    for (const ZaASFDofEntry* e : entries)
        if (e->type == type && e->group && e->group->name == groupName)
            return true;
    return false;
}

ZtDArray<int> ZaASFDofList::rotationOrder() const
{
    ZtDArray<int> order;
    // Shifts the rotation types 4..6 to axis codes 1..3: a list tx rz rx gives 3 1.
    for (const ZaASFDofEntry* e : entries)
        if (ZaASFIsRotationDof(e->type))
            order.append(e->type - ZaASFDof_RX + 1);
    return order;
}

// The entry is a heap object, so the returned pointer stays valid when the vector grows; it dies
// with clearEntries or the list.
ZaASFDofEntry* ZaASFDofList::append(int type)
{
    entries.push_back(new ZaASFDofEntry(type));
    return entries.back();
}

// ---------------------------------------------------------------------------------------
// Nodes

ZaASFNode::ZaASFNode() : id(0), bodymass(-1.0f), cofmassValue(-FLT_MAX)
{
}

// The check word starts afresh instead of being copied. Constants and attributes are duplicated in
// the body, because each node deletes its own.
ZaASFNode::ZaASFNode(const ZaASFNode& other)
    : checkWord(), id(other.id), name(other.name), rotorder(other.rotorder), dofs(other.dofs),
      bodymass(other.bodymass), cofmassValue(other.cofmassValue), cofmass(other.cofmass)
{
    ZaForEachCell(other.consts, [this](ZaASFConst* c) { addConst(*c); });
    ZaForEachCell(other.attrs, [this](ZaASFAttr* a) { addAttr(*a); });
}

ZaASFNode::~ZaASFNode()
{
    deleteAll(consts);
    deleteAll(attrs);
}

ZaASFConst* ZaASFNode::findConst(const char* constName) const
{
    ZaASFConst* found = nullptr;
    // The callback returns nothing and so cannot stop the walk; the test of found keeps the first
    // match when a name occurs twice.
    ZaForEachCell(consts, [&](ZaASFConst* c) {
        if (!found && c->name == constName)
            found = c;
    });
    return found;
}

ZaASFAttr* ZaASFNode::findAttr(const char* attrName) const
{
    ZaASFAttr* found = nullptr;
    ZaForEachCell(attrs, [&](ZaASFAttr* a) {
        if (!found && a->name == attrName)
            found = a;
    });
    return found;
}

void ZaASFNode::addConst(const ZaASFConst& c)
{
    consts.append(c.clone());
}

void ZaASFNode::addAttr(const ZaASFAttr& a)
{
    attrs.append(new ZaASFAttr(a));
}

bool ZaASFNode::isOverridable(const char* constName) const
{
    // A name with a '.' is refused at once, so helper constants such as "speed.type" do not count
    // as overridable themselves.
    if (!constName || std::strchr(constName, '.') || !findConst(constName))
        return false;
    ZtStr flagName = ZtStr(constName) + ".overridable";
    const ZaASFConst* c = findConst(flagName.chars());
    // The cast is valid only after isBoolean; a string or number under this name counts as not
    // overridable.
    return c && c->isBoolean() && static_cast<const ZaASFBooleanConst*>(c)->value;
}

void ZaASFNode::overridableConstNames(std::vector<ZtStr>& names) const
{
    ZaForEachCell(consts, [&](ZaASFConst* c) {
        if (!c->name.isNull() && isOverridable(c->name.chars()))
            names.push_back(c->name);
    });
}

// Reports through found that the constant exists, whatever its kind. If "x.type" is not a string,
// found is true and the text null, which matches no type name.
ZtStr ZaASFNode::typeText(const char* constName, bool* found) const
{
    ZtStr typeName = ZtStr(constName ? constName : "") + ".type";
    const ZaASFConst* c = findConst(typeName.chars());
    *found = c != nullptr;
    if (c && c->isString())
        return static_cast<const ZaASFStrConst*>(c)->value;
    return ZtStr();
}

bool ZaASFNode::hasType(const char* constName) const
{
    bool found = false;
    typeText(constName, &found);
    return found;
}

namespace {

bool sameType(const ZtStr& text, const char* type)
{
    return !text.isNull() && text.compareNoCase(type) == 0;
}

}  // namespace

// Float is the default type, so a missing type constant answers true; one that exists must say
// "float".
bool ZaASFNode::valueIsFloat(const char* constName) const
{
    bool found = false;
    ZtStr text = typeText(constName, &found);
    return !found || sameType(text, "float");
}

// Defines the queries that answer false without a type constant. That is where typeIsFloat parts
// from valueIsFloat, which is therefore written out on its own.
#define ZA_ASF_TYPE_QUERY(method, type)                 \
    bool ZaASFNode::method(const char* constName) const \
    {                                                   \
        bool found = false;                             \
        ZtStr text = typeText(constName, &found);       \
        return found && sameType(text, type);           \
    }

ZA_ASF_TYPE_QUERY(valueIsDouble, "double")
ZA_ASF_TYPE_QUERY(valueIsString, "string")
ZA_ASF_TYPE_QUERY(valueIsInt, "int")
ZA_ASF_TYPE_QUERY(valueIsBoolean, "boolean")
ZA_ASF_TYPE_QUERY(typeIsFloat, "float")
ZA_ASF_TYPE_QUERY(typeIsDouble, "double")
ZA_ASF_TYPE_QUERY(typeIsInt, "int")
ZA_ASF_TYPE_QUERY(typeIsBoolean, "boolean")
ZA_ASF_TYPE_QUERY(typeIsString, "string")

#undef ZA_ASF_TYPE_QUERY

void ZaASFNode::addImplicitTypeConsts()
{
    // The names are collected first, so the second walk can tell whether a type constant exists
    // wherever it stands in the list.
    std::set<ZtStr> names;
    ZaForEachCell(consts, [&](ZaASFConst* c) {
        if (!c->name.isNull())
            names.insert(c->name);
    });
    // New constants are gathered here and appended after the walk, so the list does not grow while
    // it is being walked.
    std::vector<std::pair<ZtStr, bool>> missing;   // type name, is a string constant
    ZaForEachCell(consts, [&](ZaASFConst* c) {
        // Skipping dotted names keeps "speed.type" from getting a "speed.type.type".
        if (c->name.isNull() || c->name.find('.'))
            return;
        ZtStr typeName = c->name + ".type";
        if (!names.count(typeName))
            missing.emplace_back(typeName, c->isString());
    });
    for (const auto& m : missing)
        consts.append(new ZaASFStrConst(m.first, m.second ? "string" : "float"));
}

// ---------------------------------------------------------------------------------------
// Roots and bones

ZaASFRoot::ZaASFRoot()
{
    name = ZtStr("root");
    // The arrays get their size here because setOrientation and the section reader write by index.
    orientation.setSize(3, 0.0f);
    axis.setSize(3, 0);
    scale.setSize(3, 1.0f);
}

void ZaASFRoot::setOrientation(const ZtPoint& angles)
{
    orientation[0] = angles.x;
    orientation[1] = angles.y;
    orientation[2] = angles.z;
}

ZaASFBone::ZaASFBone() : root(nullptr), parent(nullptr), firstChild(nullptr), length(0.0f)
{
    axisAngles.setSize(3, 0.0f);
    // The zero codes make hasValidAxisOrder false until an order has been read.
    axisOrder.setSize(3, 0);
}

bool ZaASFBone::hasValidAxisOrder() const
{
    if (axisOrder.count() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (axisOrder[i] < 1 || axisOrder[i] > 3)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------
// Bone geometry

void ZaASFAxisRotation(ZtMatrix3& out, const ZtArray<float>& angles, const ZtArray<int>& axisOrder)
{
    // Set first, so that too few angles or axis codes leave the identity as the result.
    out.setIdentity(1.0f);
    if (axisOrder.count() < 3 || angles.count() < 3)
        return;
    // Only the order is turned round, 1 2 3 becoming 3 2 1; the angles stay in place, as angle i
    // belongs to axis i.
    ZtArray<int> reversed;
    reversed.setSize(3);
    reversed[0] = axisOrder[2];
    reversed[1] = axisOrder[1];
    reversed[2] = axisOrder[0];
    out.setFromEuler(angles, reversed);
}

void ZaASFComputeBoneTransforms(ZtCoordSystem& axisOut, ZtCoordSystem& offsetOut,
                                const ZaASFNode& node, const ZtCoordSystem& parentSystem)
{
    // The cast is unchecked: passing a root or a plain node is undefined behaviour.
    const ZaASFBone& bone = static_cast<const ZaASFBone&>(node);
    ZtMatrix3 r;
    ZaASFAxisRotation(r, bone.axisAngles, bone.axisOrder);
    ZtCoordSystem a;
    a.setIdentity(1.0f);
    a.setRotation(r);

    ZtCoordSystem b;
    b.setProduct(a, parentSystem);

    // A bone directly under the root keeps this zero vector and so gets no offset. With a parent
    // of direction (0, 1, 0) and length 2 the vector is (0, 2, 0) before it is turned.
    ZtPoint v(0.0f, 0.0f, 0.0f);
    if (bone.parent)
        v = bone.parent->direction * bone.parent->length;
    ZtMatrix3 parentRotation;
    parentSystem.getRotation(parentRotation);
    ZtPoint turned;
    ZtTransformPoint(turned, v, parentRotation);
    // Replaces the translation that came out of the product, so parentSystem contributes its
    // rotation to the offset but not its own position.
    b.setTranslation(turned);

    // The outputs are written after the last read of parentSystem, so a caller may pass the same
    // object for both.
    axisOut = a;
    offsetOut = b;
}
