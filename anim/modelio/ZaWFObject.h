// The Wavefront OBJ document: positions, texture coordinates, normals, parameter-space
// vertices, faces and lines, groups, material names and the free-form curves and surfaces,
// with its writer. The reader is in ZaWFObjectReader.cpp.
//
// The document owns its groups and every record held by pointer; records refer to the
// document's groups and never own them. Indices in records are 1-based and are not bounded
// here: users test each index against the list it refers to.
#ifndef ZAWFOBJECT_H
#define ZAWFOBJECT_H

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <vector>

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtRecordPool.h"
#include "ZtStr.h"

class ZtStatusChain;

// The name of the group every read document starts with.
extern const char* const ZaWFDefaultGroupName;   // "[ungrouped]"

class ZaWFGroup
{
public:
    ZT_POOLED_RECORD(ZaWFGroup)

    ZaWFGroup() {}
    explicit ZaWFGroup(const ZtStr& name) : name(name) {}

    ZtCheckWord<43969, uint16_t> checkWord;
    ZtStr name;
};

// True when a non-null group of the list has the name.
bool ZaWFHasGroupNamed(const std::vector<ZaWFGroup*>& groups, const ZtStr& name);

// The groups of a record (not owned), read like a vector of them. Copies share one
// immutable list, so that the records read under one "g" line hold a single list between
// them; a record whose list is changed gets a list of its own. A record holds a 32-bit
// number of its list in the process's table of lists (one thread), whose slots are used
// again once their last holder is gone.
class ZaWFGroupList
{
public:
    typedef std::vector<ZaWFGroup*> Vector;
    typedef ZaWFGroup* value_type;
    typedef Vector::const_iterator const_iterator;
    typedef const_iterator iterator;

    ZaWFGroupList() : id_(0) {}
    ZaWFGroupList(const Vector& groups);   // implicit: assigned from a vector as before
    ZaWFGroupList(Vector&& groups);
    ZaWFGroupList(const ZaWFGroupList& other) : id_(other.id_)
    {
        if (id_)
            hold(id_);
    }
    ZaWFGroupList(ZaWFGroupList&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    ZaWFGroupList& operator=(const ZaWFGroupList& other)
    {
        const uint32_t id = other.id_;   // other may be this
        if (id)
            hold(id);   // before the release: both may share it
        clear();
        id_ = id;
        return *this;
    }
    ZaWFGroupList& operator=(ZaWFGroupList&& other) noexcept
    {
        if (this != &other) {
            clear();
            id_ = other.id_;
            other.id_ = 0;
        }
        return *this;
    }
    ~ZaWFGroupList() { clear(); }

    const Vector& list() const { return id_ ? groupsOf(id_) : emptyList(); }
    operator const Vector&() const { return list(); }
    size_t size() const { return list().size(); }
    bool empty() const { return id_ == 0; }
    ZaWFGroup* operator[](size_t i) const { return list()[i]; }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }

    void push_back(ZaWFGroup* group);
    void clear()
    {
        if (id_)
            let(id_);
        id_ = 0;
    }
    // True when both hold the very same list (then they hold equal lists).
    bool shares(const ZaWFGroupList& other) const { return id_ == other.id_; }
    // What names the shared list while a copy of it lives (0 for the empty list).
    uint32_t identity() const { return id_; }

private:
    static const Vector& emptyList();
    static const Vector& groupsOf(uint32_t id);
    static void hold(uint32_t id);   // one holder more
    static void let(uint32_t id);    // one holder less; the last frees the slot

    uint32_t id_;   // 0 for the empty list
};

bool operator==(const ZaWFGroupList& a, const ZaWFGroupList& b);
bool operator==(const ZaWFGroupList& a, const std::vector<ZaWFGroup*>& b);
bool operator==(const std::vector<ZaWFGroup*>& a, const ZaWFGroupList& b);
inline bool operator!=(const ZaWFGroupList& a, const ZaWFGroupList& b) { return !(a == b); }
inline bool operator!=(const ZaWFGroupList& a, const std::vector<ZaWFGroup*>& b) { return !(a == b); }
inline bool operator!=(const std::vector<ZaWFGroup*>& a, const ZaWFGroupList& b) { return !(a == b); }

// One v, vt or vn record; groups only for v records.
class ZaWFVertex
{
public:
    ZaWFVertex() : x(0.0f), y(0.0f), z(0.0f) {}
    ZaWFVertex(float x, float y, float z) : x(x), y(y), z(z) {}

    void addGroup(ZaWFGroup* group) { groups.push_back(group); }
    // The record's group line ("g" alone for no groups), then its v line, in fixed notation.
    void write(std::ostream& out) const;

    float x, y, z;
    ZtCheckWord<623019, uint32_t> checkWord;
    ZaWFGroupList groups;   // not owned
};

// The indices of an element's references, read like the toolkit's arrays: up to three
// held in the record itself, more in one block of exactly their count.
class ZaWFIndexArray
{
public:
    ZaWFIndexArray() : count_(0) {}
    ZaWFIndexArray(const ZaWFIndexArray& other) : count_(0) { assign(other.items(), other.count_); }
    ZaWFIndexArray& operator=(const ZaWFIndexArray& other)
    {
        if (this != &other)
            assign(other.items(), other.count_);
        return *this;
    }
    ~ZaWFIndexArray() { release(); }

    int count() const { return count_; }
    int* items() { return count_ == 0 ? nullptr : count_ <= InPlace ? slots_ : block(); }
    const int* items() const { return const_cast<ZaWFIndexArray*>(this)->items(); }
    int& operator[](int i) { return items()[i]; }
    const int& operator[](int i) const { return items()[i]; }

    // n slots of 0, the old contents not kept.
    void setSize(int n);
    // The first min(n, count) kept, new slots fill.
    void resize(int n, int fill = 0);
    void append(int value) { resize(count_ + 1, value); }
    // n values from values (n 0: empty).
    void assign(const int* values, int n);

    // A toolkit array of the same values.
    operator ZtDArray<int>() const;

private:
    static const int InPlace = 3;

    int* block() const
    {
        int* p;
        std::memcpy(&p, slots_, sizeof p);
        return p;
    }
    void release();

    int count_;
    int slots_[InPlace];   // the values, or the block's address beyond InPlace
};

// One vp record: count is how many coordinates were given (1, 2 or 3).
class ZaWFParamVertex : public ZaWFVertex
{
public:
    ZaWFParamVertex() : count(3) {}

    int16_t count;
};

// One face or line, or the control points of a curve or surface.
class ZaWFElement
{
public:
    ZT_POOLED_RECORD(ZaWFElement)

    ZaWFElement() : kind(0), count(0) {}

    // The vertex array grows by one slot holding index; count grows by one.
    void addVertexIndex(int index);
    // The texture (normal) array is sized to the vertex array, new slots 0, and the index
    // stored for the last reference.
    void setLastTextureIndex(int index);
    void setLastNormalIndex(int index);
    void addGroup(ZaWFGroup* group) { groups.push_back(group); }
    void setGroups(const std::vector<ZaWFGroup*>& list) { groups = list; }
    void setGroups(const ZaWFGroupList& list) { groups = list; }   // shared

    ZtCheckWord<38940, uint16_t> checkWord;
    int kind;                    // 0 not set, 1 line, 2 face
    ZtStr material;              // null when none
    ZaWFIndexArray vertexIndices;
    ZaWFIndexArray normalIndices;    // empty, or one per reference (0: none given)
    ZaWFIndexArray textureIndices;   // likewise
    ZaWFGroupList groups;        // not owned
    int count;                   // vertex references
};

// A curv (references into vertices) or curv2 (into paramVertices) curve.
class ZaWFCurve
{
public:
    ZaWFCurve() : degree(0), rational(false), uStart(0.0f), uEnd(0.0f), is2D(false) {}

    int degree;
    bool rational;
    ZaWFElement element;
    float uStart, uEnd;
    bool is2D;
    ZtDArray<float> parmU;
    ZtDArray<int> specialPoints;
};

class ZaWFSurface
{
public:
    ZaWFSurface()
        : rational(false), degreeU(0), degreeV(0), uStart(0.0f), uEnd(0.0f), vStart(0.0f),
          vEnd(0.0f)
    {
    }

    bool rational;
    int degreeU, degreeV;
    ZaWFElement element;
    float uStart, uEnd, vStart, vEnd;
    ZtDArray<float> parmU, parmV;
    ZtDArray<int> specialPoints;
    ZtDArray<int> trims;
};

class ZaWFObject
{
public:
    ZaWFObject() {}
    // A deep copy; group references point to the copy's own groups.
    ZaWFObject(const ZaWFObject& other);
    ZaWFObject& operator=(const ZaWFObject& other);
    ~ZaWFObject();

    void clear();
    // Nothing but possibly the group "[ungrouped]"; library and material names do not count.
    bool isEmpty() const;

    ZaWFGroup* findGroup(const ZtStr& name) const;   // the first of that name, or null
    ZaWFGroup* addGroup(const ZtStr& name);          // always a new group
    void addVertex(const ZaWFVertex& vertex) { vertices.push_back(vertex); }
    void addTextureCoord(const ZaWFVertex& coord) { textureCoords.push_back(coord); }
    void addNormal(const ZaWFVertex& normal) { normals.push_back(normal); }
    void addElement(const ZaWFElement& element) { elements.push_back(new ZaWFElement(element)); }
    void addMaterialName(const ZtStr& name) { materialNames.append(name); }

    // Vertex positions times factor (texture coordinates and normals stay).
    void scale(float factor);
    // Merges other in: groups and materials by name, every record and free-form item with
    // its references shifted past what this document already holds.
    void append(const ZaWFObject& other);

    // OBJ text; a failing stream simply stops taking output.
    void write(std::ostream& out) const;
    // Saves the file (".Z", ".gz", ".jpeg" through the compressor), replacing an existing one
    // only by a complete new file. Messages go to status; an error already newest there
    // saves nothing ("Unable to open '%s'.").
    void write(const ZtStr& path, ZtStatusChain& status) const;

    // Reads OBJ text into this (empty) document; skipNormals drops vn records. Messages go
    // to status; whatever was read before a failure stays. An error newest on status ends
    // the reading, so one already there when it starts lets nothing be read.
    void read(std::istream& in, ZtStatusChain& status, bool skipNormals);
    // Clears the document, then reads the (possibly compressed) file; "Unable to read '%s'."
    // when it cannot be opened or read, or when an error was already newest on status.
    void read(const char* path, ZtStatusChain& status, bool skipNormals);

    ZtCheckWord<65001> checkWord;
    ZtStr materialLibrary;               // null when none
    ZtDArray<ZtStr> materialNames;
    std::vector<ZaWFVertex> vertices;
    std::vector<ZaWFVertex> textureCoords;
    std::vector<ZaWFVertex> normals;
    std::vector<ZaWFParamVertex*> paramVertices;
    std::vector<ZaWFElement*> elements;
    std::vector<ZaWFSurface*> bsplineSurfaces;
    std::vector<ZaWFCurve*> bezierCurves;
    std::vector<ZaWFCurve*> bsplineCurves;
    std::vector<ZaWFGroup*> groups;

private:
    void copyFrom(const ZaWFObject& other);
};

#endif
