// The nodes of an ASF skeleton: roots and bones, their degree-of-freedom lists with
// limits, constants and attributes, and the geometry of a bone's axis.
//
// Inside a node every length is in inches and every angle in radians; directions, body
// masses and centres of mass stay as the file gave them. A node owns its DOF entries,
// constants and attributes; the bone links (root, parent, firstChild) and a DOF entry's
// group are plain references.
#ifndef ZAASFNODE_H
#define ZAASFNODE_H

#include <cfloat>
#include <iosfwd>
#include <optional>
#include <vector>

#include "ZaASFConst.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtCoordSystem.h"
#include "ZtList.h"
#include "ZtMatrix3.h"
#include "ZtPoint.h"
#include "ZtStr.h"

class ZaASFDofList;
class ZaASFDocument;

// DOF types: translations 1..3, rotations 4..6 (their limits are angles), the length 7,
// scales 8..10 (version 2.2 files only).
enum ZaASFDofType {
    ZaASFDof_TX = 1, ZaASFDof_TY, ZaASFDof_TZ,
    ZaASFDof_RX, ZaASFDof_RY, ZaASFDof_RZ,
    ZaASFDof_L,
    ZaASFDof_SX, ZaASFDof_SY, ZaASFDof_SZ
};

// "tx" .. "sz" for types 1..10; null for any other type.
const char* ZaASFDofName(int type);
// The type of a DOF name in any case; the scale names only with allowScale; 0 otherwise.
int ZaASFDofTypeFromName(const char* name, bool allowScale);
inline bool ZaASFIsRotationDof(int type) { return type >= ZaASFDof_RX && type <= ZaASFDof_RZ; }

// One degree of freedom. An entry with a group takes its limits from the group's entry of
// the same type.
struct ZaASFDofEntry
{
    ZaASFDofEntry() : group(nullptr), type(0), min(-FLT_MAX), max(FLT_MAX) {}
    explicit ZaASFDofEntry(int type) : group(nullptr), type(type), min(-FLT_MAX), max(FLT_MAX) {}

    // The group's name when there is a group, else the DOF name.
    void writeName(std::ostream& out) const;

    ZaASFDofList* group;   // not owned
    int type;
    float min;             // -FLT_MAX: no lower limit
    float max;             // +FLT_MAX: no upper limit
};

// The DOF entries of a node in channel order (null name), or a named DOF group.
class ZaASFDofList
{
public:
    ZaASFDofList() {}
    ZaASFDofList(const ZaASFDofList& other);
    ZaASFDofList& operator=(const ZaASFDofList& other);   // entries copied, groups kept
    ~ZaASFDofList();

    void clearEntries();
    void clear();   // entries and name

    int count() const { return static_cast<int>(entries.size()); }
    bool isEmpty() const { return entries.empty(); }
    int indexOf(int type) const;   // -1 when absent
    // Whether an entry of the type exists; the entry is stored through the pointer if given.
    bool findEntry(int type, ZaASFDofEntry** entry = nullptr) const;
    // The entry whose min and max apply to the type, through groups (bounded by a chain of
    // as many groups as are met before one repeats); null when the type is absent.
    const ZaASFDofEntry* limitsOf(int type) const;
    int ownEntryCount() const;
    int scaleEntryCount() const;
    bool hasGroupEntries() const;
    bool hasOwnEntries() const;
    bool hasTranslation() const;
    bool hasRotation() const;
    bool refersToGroup(const char* groupName) const;
    bool refersToGroup(const char* groupName, int type) const;
    // Axis codes (rx 1, ry 2, rz 3) of the rotation entries in list order.
    ZtDArray<int> rotationOrder() const;
    // Appends a new entry of the type without group and limits; the list owns it.
    ZaASFDofEntry* append(int type);

    // The DOF names, each after a blank; a run of a group's entries as the group's name
    // (with the run's names in "<" ">" when it is not the whole group).
    void writeNames(std::ostream& out) const;
    // The list as a named block of its own; limits in the document's units.
    void writeGroup(std::ostream& out, const ZaASFDocument& doc) const;

    ZtStr name;
    std::vector<ZaASFDofEntry*> entries;   // owned
};

// The common part of roots and bones; a plain node is neither.
class ZaASFNode
{
public:
    ZaASFNode();
    ZaASFNode(const ZaASFNode& other);
    ZaASFNode& operator=(const ZaASFNode&) = delete;
    virtual ~ZaASFNode();

    virtual bool isRoot() const { return false; }
    virtual bool isBone() const { return false; }
    bool isValid() const { return checkWord.isValid(); }

    // The name, or a null string while it is unset.
    ZtStr nameOrNull() const { return name ? *name : ZtStr(); }

    ZaASFConst* findConst(const char* constName) const;   // the first of that name
    ZaASFAttr* findAttr(const char* attrName) const;
    void addConst(const ZaASFConst& c);   // appends a clone
    void addAttr(const ZaASFAttr& a);     // appends a copy
    // False for a name holding a '.' or without a constant; else the boolean constant
    // name + ".overridable" (false when missing or not boolean).
    bool isOverridable(const char* constName) const;
    void overridableConstNames(std::vector<ZtStr>& names) const;
    // The type constant of x is the string constant x + ".type"; its text compares
    // without case.
    bool hasType(const char* constName) const;
    bool valueIsFloat(const char* constName) const;   // also when there is no type constant
    bool valueIsDouble(const char* constName) const;
    bool valueIsString(const char* constName) const;
    bool valueIsInt(const char* constName) const;
    bool valueIsBoolean(const char* constName) const;
    bool typeIsFloat(const char* constName) const;    // false without a type constant
    bool typeIsDouble(const char* constName) const;
    bool typeIsInt(const char* constName) const;
    bool typeIsBoolean(const char* constName) const;
    bool typeIsString(const char* constName) const;

    // Fills a fresh node from an imported one: the name prefix + name ("root" when unset)
    // + suffix, a positive id shifted by idOffset, and the common fields.
    void copyForImport(const ZaASFNode& source, const ZtStr& prefix, const ZtStr& suffix, int idOffset);

    // A centre of mass as text: one or three whole numbers separated by white space.
    // sectionName (":root", ":bonedata") is for the messages; no line prefix is added.
    void readCofmass(const ZtStr& sectionName, const ZtStr& text);
    // For every constant without a '.' in its name and without a type constant, appends
    // the string constant name + ".type" with "string" (string constants) or "float".
    void addImplicitTypeConsts();

    ZtCheckWord<0xaaabbcULL> checkWord;
    int id;                       // 0: not given
    std::optional<ZtStr> name;
    ZtDArray<int> rotorder;       // empty or three axis codes
    ZaASFDofList dofs;
    float bodymass;               // -1: not given
    float cofmassValue;           // -FLT_MAX: not given
    std::optional<ZtPoint> cofmass;
    ZtList<ZaASFConst*> consts;   // owned
    ZtList<ZaASFAttr*> attrs;     // owned

private:
    ZtStr typeText(const char* constName, bool* found) const;
};

class ZaASFRoot : public ZaASFNode
{
public:
    ZaASFRoot();   // named "root"
    ZaASFRoot(const ZaASFRoot& other) = default;

    bool isRoot() const override { return true; }
    void setOrientation(const ZtPoint& angles);   // stored as given
    // The ":root" section in the document's units; ids and names from version 2.1 on (also
    // for a document without a version).
    void write(std::ostream& out, const ZaASFDocument& doc) const;

    ZtPoint position;            // inches
    ZtArray<float> orientation;  // three angles, radians
    ZtArray<int> axis;           // three axis codes; 0 0 0 until read
    ZtArray<float> scale;        // three factors, 1 1 1
};

class ZaASFBone : public ZaASFNode
{
public:
    ZaASFBone();
    // Links are copied as they are: they still name the source's nodes until relinked.
    ZaASFBone(const ZaASFBone& other) = default;

    bool isBone() const override { return true; }
    bool hasValidAxisOrder() const;   // all three axis codes in 1..3
    // One "begin" .. "end" entry of the :bonedata section in the document's units.
    void write(std::ostream& out, const ZaASFDocument& doc) const;

    ZaASFRoot* root;         // not owned; null until attached
    ZaASFBone* parent;       // not owned; null directly under the root
    ZaASFBone* firstChild;   // not owned
    ZtPoint direction;       // as read
    float length;            // inches
    ZtArray<float> axisAngles;   // radians, angle i about axis i
    ZtArray<int> axisOrder;      // the order in which the axis angles apply
    std::optional<bool> parentScaleCompensate;
};

// The rotation of a bone axis: the order reversed, then built from the angles, so that
// the order x y z gives Rx·Ry·Rz for row vectors (x applies first).
void ZaASFAxisRotation(ZtMatrix3& out, const ZtArray<float>& angles, const ZtArray<int>& axisOrder);

// The axis frame of a bone (its axis rotation) and its frame relative to the parent:
// axis · parentSystem with the translation the parent bone's direction times its length,
// turned by parentSystem's rotation (none directly under the root). node must be a bone.
void ZaASFComputeBoneTransforms(ZtCoordSystem& axisOut, ZtCoordSystem& offsetOut,
                                const ZaASFNode& bone, const ZtCoordSystem& parentSystem);

#endif
