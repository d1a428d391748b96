// Body maps: how the frame's system variables drive one body. A body map is the body's
// transform list, its body id, three system variables for its scale along X, Y and Z
// (0: none) and named attributes whose values live in the frame (as a system variable,
// or as the frame tag "body<id>.<name>" when the attribute's id is 0).
//
// The body-map record is one body map's text inside the mapping file: the body id, the
// DOF codes in list order, then one value line per DOF code tx ty tz rx ry rz (an id, or
// "-(n+1) constant id coefficient ..." for a combination of n terms).
#ifndef ZAUNLOCKEDBODYMAP_H
#define ZAUNLOCKEDBODYMAP_H

#include <iosfwd>

#include "ZaUnlockedTransformList.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtStr.h"

class ZaFrame;
class ZtQuaternion;
struct ZaFixedSysVarSet;

// The largest system-variable id a file may name; larger ids are refused before they can
// size a renumbering table or a frame.
const int ZaMaxSysVarId = 1000000;

class ZaBodyMapAttribute
{
public:
    enum Type_t { None = 0, Float = 1, Double = 2, Int = 3, Boolean = 4, String = 5, Timecode = 6 };

    ZaBodyMapAttribute() : sysVarId(0), type(None) {}
    ZaBodyMapAttribute(const ZtStr& n, int id, Type_t t) : name(n), sysVarId(id), type(t) {}

    bool isValid() const { return checkWord.isValid(); }
    // "body%d.%s" with the body id and the name.
    ZtStr tagName(int bodyId) const;
    // Into the value of system variable sysVarId when the frame holds it (an int rounded,
    // a boolean rounded and clamped to 0..1), else as the frame tag (16 significant digits).
    void storeValue(ZaFrame& frame, int bodyId, double value) const;
    // From the frame's value or tag; false when there is none or the tag is not a finite
    // number.
    bool value(double& out, int bodyId, const ZaFrame& frame) const;

    ZtCheckWord<0xAAFF123ULL> checkWord;
    ZtStr name;
    int sysVarId;
    Type_t type;
};

class ZaUnlockedBodyMap : public ZaUnlockedTransformList
{
public:
    ZaUnlockedBodyMap() : bodyId(-1), scaleX(0), scaleY(0), scaleZ(0) {}
    explicit ZaUnlockedBodyMap(int id) : bodyId(id), scaleX(0), scaleY(0), scaleZ(0) {}
    ZaUnlockedBodyMap(int id, const ZtList<int>& dofCodes, const ZtList<int>& sysVarIds);
    ZaUnlockedBodyMap(const ZaUnlockedBodyMap& other);
    // Transforms, body id and attributes; the scale ids keep their values.
    ZaUnlockedBodyMap& operator=(const ZaUnlockedBodyMap& other);
    virtual ~ZaUnlockedBodyMap();

    // Destroys the transforms and sets the scale ids to 0; body id and attributes stay.
    void clear();
    // clear, then for i in 0..5 a transform of code dofCodes[i] with id sysVarIds[code - 1]
    // (the ids are indexed by DOF code). Codes outside 1..6 and missing entries add nothing.
    void setTransforms(const ZtList<int>& dofCodes, const ZtList<int>& sysVarIds);

    // Reads one record into this body map and normalises it; false after reporting to the
    // global chain, with the transforms read so far discarded. Body ids outside
    // 0..ZaMaxBodyId and system-variable ids above ZaMaxSysVarId are refused.
    bool read(std::istream& in);
    // Writes the record (eight lines). The body map must be in six-DOF form
    // (isWritable); the caller checks that first.
    void write(std::ostream& out) const;
    // One transform for each of the six DOF codes, and combinations with finite numbers.
    bool isWritable() const;

    // The first attribute named so, ignoring case, with its index (-1 when absent).
    ZaBodyMapAttribute* findAttribute(const ZtStr& name, int* index = nullptr);
    const ZaBodyMapAttribute* findAttribute(const ZtStr& name, int* index = nullptr) const;
    bool hasNumericAttribute() const;   // an attribute of type float, double, int or boolean
    // Appends a copy of the attribute (defined with the camera mapping, anim/modelio).
    void addAttribute(const ZaBodyMapAttribute& attribute);
    // The quaternion (w, x, y, z) of the rotation part of the body's local system in the frame.
    void localRotation(ZtQuaternion& out, const ZaFrame& frame) const;

    // The body id, "  ", then each transform's text, a line break and flush between two.
    void printOn(std::ostream& out) const;
    bool operator==(const ZaUnlockedBodyMap& other) const;
    bool operator!=(const ZaUnlockedBodyMap& other) const { return !(*this == other); }
    // Equal transforms position by position and equal attributes (names case-sensitive);
    // body ids and scale ids are not compared.
    bool equalContents(const ZaUnlockedBodyMap& other) const;

    int bodyId;
    int scaleX;
    int scaleY;
    int scaleZ;
    ZtDArray<ZaBodyMapAttribute> attributes;
};

std::ostream& operator<<(std::ostream& out, const ZaUnlockedBodyMap& bodyMap);

// A new body map (body id -1) filled by read; null after a failed read.
ZaUnlockedBodyMap* ZaReadBodyMap(std::istream& in);

// The body maps that skeleton mappings and merges make; no behaviour of its own.
class ZaExtBodyMap : public ZaUnlockedBodyMap
{
public:
    ZaExtBodyMap() {}
    explicit ZaExtBodyMap(int id) : ZaUnlockedBodyMap(id) {}
};

// Views of one body map, held by value in arrays indexed by body id (ZtWrapperPtr); they
// own nothing. The all-zero wrapper holds no body map.
struct ZaReadOnlyBodyMapWrapper
{
    bool isNull() const { return bodyMap == nullptr; }

    const ZaUnlockedBodyMap* bodyMap = nullptr;
};

struct ZaWritableBodyMapWrapper
{
    bool isNull() const { return bodyMap == nullptr; }
    // The set is given, enabled and holds the id.
    bool isFixed(int id) const;

    // The body map's ids (repeats kept) that are not fixed, appended to out.
    void freeSysVarIds(ZtDArray<int>& out) const;
    void freeTranslationSysVarIds(ZtDArray<int>& out) const;
    void freeRotationSysVarIds(ZtDArray<int>& out) const;
    // Both sets absent or empty: true; exactly one: false; otherwise the same ids and the
    // same enabled flag.
    bool sameFixedSet(const ZaWritableBodyMapWrapper& other) const;

    const ZaUnlockedBodyMap* bodyMap = nullptr;
    const ZaFixedSysVarSet* fixedSet = nullptr;
};

#endif
