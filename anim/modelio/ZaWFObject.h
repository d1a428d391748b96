// The Wavefront OBJ document: positions, texture coordinates, normals, parameter-space
// vertices, faces and lines, groups, material names and the free-form curves and surfaces,
// with its writer. The reader is in ZaWFObjectReader.cpp.
//
// The document owns its groups and every record held by pointer; records refer to the
// document's groups and never own them. Indices in records are 1-based and are not bounded
// here: users test each index against the list it refers to.
#ifndef ZAWFOBJECT_H
#define ZAWFOBJECT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <vector>

#include "ZaWFChunkedList.h"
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

// A value of one of the process's tables of shared values (one thread), held by its 32-bit
// number: copies share the value, and a slot is given again once its last holder is gone.
// Holder gives the table's static hold(id) (one holder more) and let(id) (one less).
template <class Holder>
class ZaWFSharedNumber
{
public:
    ZaWFSharedNumber() : id_(0) {}
    ZaWFSharedNumber(const ZaWFSharedNumber& other) : id_(other.id_)
    {
        if (id_)
            Holder::hold(id_);
    }
    ZaWFSharedNumber(ZaWFSharedNumber&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    ZaWFSharedNumber& operator=(const ZaWFSharedNumber& other)
    {
        const uint32_t id = other.id_;   // other may be this
        if (id)
            Holder::hold(id);   // before the release: both may share it
        release();
        id_ = id;
        return *this;
    }
    ZaWFSharedNumber& operator=(ZaWFSharedNumber&& other) noexcept
    {
        if (this != &other) {
            release();
            id_ = other.id_;
            other.id_ = 0;
        }
        return *this;
    }
    ~ZaWFSharedNumber() { release(); }

    // True when both hold the very same value.
    bool shares(const ZaWFSharedNumber& other) const { return id_ == other.id_; }

protected:
    explicit ZaWFSharedNumber(uint32_t id) : id_(id) {}
    void release()
    {
        if (id_)
            Holder::let(id_);
        id_ = 0;
    }

    uint32_t id_;   // 0 for no value
};

// The groups of a record (not owned), read like a vector of them. Copies share one
// immutable list, so that the records read under one "g" line hold a single list between
// them; a record whose list is changed gets a list of its own. A record holds a 32-bit
// number of its list in the process's table of lists (one thread), whose slots are used
// again once their last holder is gone.
class ZaWFGroupList : public ZaWFSharedNumber<ZaWFGroupList>
{
public:
    typedef std::vector<ZaWFGroup*> Vector;
    typedef ZaWFGroup* value_type;
    typedef Vector::const_iterator const_iterator;
    typedef const_iterator iterator;

    ZaWFGroupList() {}
    ZaWFGroupList(const Vector& groups);   // implicit: assigned from a vector as before
    ZaWFGroupList(Vector&& groups);

    const Vector& list() const { return id_ ? groupsOf(id_) : emptyList(); }
    operator const Vector&() const { return list(); }
    size_t size() const { return list().size(); }
    bool empty() const { return id_ == 0; }
    ZaWFGroup* operator[](size_t i) const { return list()[i]; }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }

    void push_back(ZaWFGroup* group);
    void clear() { release(); }
    // What names the shared list while a copy of it lives (0 for the empty list).
    uint32_t identity() const { return id_; }

private:
    friend class ZaWFSharedNumber<ZaWFGroupList>;
    static const Vector& emptyList();
    static const Vector& groupsOf(uint32_t id);
    static void hold(uint32_t id);
    static void let(uint32_t id);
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

// v, vt and vn records, read like a vector of them; records stay where they are as more come.
typedef ZaWFChunkedList<ZaWFVertex> ZaWFVertexList;

// One vp record: count is how many coordinates were given (1, 2 or 3).
class ZaWFParamVertex : public ZaWFVertex
{
public:
    ZaWFParamVertex() : count(3) {}

    int16_t count;
};

// The name of a material held as a 32-bit number into the process's table of names (one
// thread): records of one material share one copy of its name. Reads as the name.
class ZaWFMaterialName : public ZaWFSharedNumber<ZaWFMaterialName>
{
public:
    ZaWFMaterialName() {}
    ZaWFMaterialName(const ZtStr& name);   // implicit: assigned from a name as before
    ZaWFMaterialName(const char* name) : ZaWFMaterialName(ZtStr(name)) {}

    const ZtStr& name() const;
    operator const ZtStr&() const { return name(); }
    const char* chars() const { return name().chars(); }
    bool isNull() const { return id_ == 0; }

private:
    friend class ZaWFSharedNumber<ZaWFMaterialName>;
    static void hold(uint32_t id);
    static void let(uint32_t id);
};

bool operator==(const ZaWFMaterialName& a, const ZaWFMaterialName& b);
bool operator==(const ZaWFMaterialName& a, const ZtStr& b);
bool operator==(const ZtStr& a, const ZaWFMaterialName& b);
inline bool operator!=(const ZaWFMaterialName& a, const ZaWFMaterialName& b) { return !(a == b); }
inline bool operator!=(const ZaWFMaterialName& a, const ZtStr& b) { return !(a == b); }
inline bool operator!=(const ZtStr& a, const ZaWFMaterialName& b) { return !(a == b); }
inline bool operator==(const ZaWFMaterialName& a, const char* b) { return a.name() == ZtStr(b); }
inline bool operator!=(const ZaWFMaterialName& a, const char* b) { return !(a == b); }

class ZaWFElement;

// One of the three index arrays of an element (vertex 0, normal 1, texture 2), read like the
// toolkit's arrays: a handle to the element, which keeps the three arrays together. Copies
// of a handle refer to the same array.
template <int Which>
class ZaWFConstIndexView
{
public:
    explicit ZaWFConstIndexView(const ZaWFElement& element) : element_(&element) {}

    inline int count() const;
    inline const int* items() const;
    const int& operator[](int i) const { return items()[i]; }

    // A toolkit array of the same values.
    operator ZtDArray<int>() const;

protected:
    const ZaWFElement* element_;
};

// The same, for an element that may be changed. Assigning one array to another copies the
// values, as with the toolkit's arrays.
template <int Which>
class ZaWFIndexView : public ZaWFConstIndexView<Which>
{
public:
    explicit ZaWFIndexView(ZaWFElement& element) : ZaWFConstIndexView<Which>(element) {}
    ZaWFIndexView(const ZaWFIndexView&) = default;
    ZaWFIndexView& operator=(const ZaWFIndexView& other)
    {
        assignFrom(other.items(), other.count());
        return *this;
    }
    template <int Other>
    ZaWFIndexView& operator=(const ZaWFConstIndexView<Other>& other)
    {
        assignFrom(other.items(), other.count());
        return *this;
    }

    using ZaWFConstIndexView<Which>::count;
    inline int* items() const;
    int& operator[](int i) const { return items()[i]; }

    // n slots of 0, the old contents not kept.
    inline void setSize(int n) const;
    // The first min(n, count) kept, new slots fill.
    inline void resize(int n, int fill = 0) const;
    void append(int value) const { resize(count() + 1, value); }
    // n values from values (n 0: empty).
    void assign(const int* values, int n) const { assignFrom(values, n); }

private:
    inline void assignFrom(const int* values, int n) const;
    // The handle was made from a changeable element.
    ZaWFElement& element() const { return const_cast<ZaWFElement&>(*this->element_); }
};

// One face or line, or the control points of a curve or surface. 24 bytes: the material and
// the groups are numbers of shared lists, and the three index arrays and the count live
// together, up to three vertex indices in the record itself when there is nothing else,
// otherwise in one block.
class ZaWFElement
{
public:
    ZT_POOLED_RECORD(ZaWFElement)

    ZaWFElement() : kind(0), bits_(0), slots_{0, 0, 0} {}
    ZaWFElement(const ZaWFElement& other);
    ZaWFElement(ZaWFElement&& other) noexcept;
    ZaWFElement& operator=(const ZaWFElement& other);
    ~ZaWFElement() { releaseBlock(); }

    // The vertex array grows by one slot holding index; count grows by one.
    void addVertexIndex(int index);
    // The texture (normal) array is sized to the vertex array, new slots 0, and the index
    // stored for the last reference.
    void setLastTextureIndex(int index);
    void setLastNormalIndex(int index);
    void addGroup(ZaWFGroup* group) { groups.push_back(group); }
    void setGroups(const std::vector<ZaWFGroup*>& list) { groups = list; }
    void setGroups(const ZaWFGroupList& list) { groups = list; }   // shared
    // All three arrays and the count at once (a null array with its size 0 is empty).
    void setIndices(const int* vertex, int nv, const int* texture, int nt, const int* normal, int nn,
                    int references);

    // The number of vertex references.
    int count() const { return referenceCount(); }
    void setCount(int n) { setReferenceCount(n); }

    ZaWFIndexView<0> vertexIndices() { return ZaWFIndexView<0>(*this); }
    ZaWFConstIndexView<0> vertexIndices() const { return ZaWFConstIndexView<0>(*this); }
    // Empty, or one per reference (0: none given).
    ZaWFIndexView<1> normalIndices() { return ZaWFIndexView<1>(*this); }
    ZaWFConstIndexView<1> normalIndices() const { return ZaWFConstIndexView<1>(*this); }
    // Likewise.
    ZaWFIndexView<2> textureIndices() { return ZaWFIndexView<2>(*this); }
    ZaWFConstIndexView<2> textureIndices() const { return ZaWFConstIndexView<2>(*this); }

    ZtCheckWord<38940, uint16_t> checkWord;
    uint8_t kind;   // 0 not set, 1 line, 2 face

private:
    uint8_t bits_;   // in place: vertex indices (2 bits), references (2 bits); or BlockBit

public:
    ZaWFMaterialName material;   // null when none

private:
    int slots_[3];   // the vertex indices in place, or the block's address

public:
    ZaWFGroupList groups;   // not owned

    // The storage behind the index arrays.
    int arrayCount(int which) const;
    int* arrayItems(int which);
    const int* arrayItems(int which) const { return const_cast<ZaWFElement*>(this)->arrayItems(which); }
    void resizeArray(int which, int n, int fill, bool keep);
    int referenceCount() const;
    void setReferenceCount(int n);

private:
    bool inBlock() const { return (bits_ & BlockBit) != 0; }
    int* block() const
    {
        int* p;
        std::memcpy(&p, slots_, sizeof p);
        return p;
    }
    void setBlock(int* p) { std::memcpy(slots_, &p, sizeof p); }
    void toBlock(int extra);
    void releaseBlock();

    static const uint8_t BlockBit = 0x80;
};

template <int Which>
int ZaWFConstIndexView<Which>::count() const
{
    return element_->arrayCount(Which);
}

template <int Which>
const int* ZaWFConstIndexView<Which>::items() const
{
    return element_->arrayItems(Which);
}

template <int Which>
ZaWFConstIndexView<Which>::operator ZtDArray<int>() const
{
    ZtDArray<int> out;
    const int n = count();
    if (n > 0) {
        out.resizeStorage(n);
        std::memcpy(out.items(), items(), static_cast<size_t>(n) * sizeof(int));
    }
    return out;
}

template <int Which>
int* ZaWFIndexView<Which>::items() const
{
    return element().arrayItems(Which);
}

template <int Which>
void ZaWFIndexView<Which>::setSize(int n) const
{
    element().resizeArray(Which, n, 0, false);
}

template <int Which>
void ZaWFIndexView<Which>::resize(int n, int fill) const
{
    element().resizeArray(Which, n, fill, true);
}

template <int Which>
void ZaWFIndexView<Which>::assignFrom(const int* values, int n) const
{
    if (n <= 0) {
        element().resizeArray(Which, 0, 0, false);
        return;
    }
    // values may be this array's own
    std::vector<int> kept(values, values + n);
    element().resizeArray(Which, n, 0, false);
    std::memcpy(items(), kept.data(), static_cast<size_t>(n) * sizeof(int));
}

// The faces and lines of a document, read like a vector of pointers to them. The document
// holds the records themselves, in blocks, at stable addresses.
class ZaWFElementList
{
public:
    class const_iterator
    {
    public:
        typedef std::random_access_iterator_tag iterator_category;
        typedef ZaWFElement* value_type;
        typedef std::ptrdiff_t difference_type;
        typedef ZaWFElement* const* pointer;
        typedef ZaWFElement* reference;

        const_iterator() : list_(nullptr), i_(0) {}
        const_iterator(const ZaWFElementList* list, size_t i) : list_(list), i_(i) {}
        ZaWFElement* operator*() const { return (*list_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        difference_type operator-(const const_iterator& other) const
        {
            return static_cast<difference_type>(i_) - static_cast<difference_type>(other.i_);
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

    private:
        const ZaWFElementList* list_;
        size_t i_;
    };
    typedef const_iterator iterator;
    typedef ZaWFElement* value_type;

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    ZaWFElement* operator[](size_t i) const { return const_cast<ZaWFElement*>(&records_[i]); }
    ZaWFElement* front() const { return (*this)[0]; }
    ZaWFElement* back() const { return (*this)[records_.size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, records_.size()); }

    // Takes the element over: its contents move into the list and the record is deleted.
    void push_back(ZaWFElement* element)
    {
        records_.emplace_back(std::move(*element));
        delete element;
    }
    ZaWFElement& add(const ZaWFElement& element) { return records_.emplace_back(element); }
    ZaWFElement& add() { return records_.emplace_back(); }
    void clear() { records_.clear(); }
    void swap(ZaWFElementList& other) noexcept { records_.swap(other.records_); }

private:
    ZaWFChunkedList<ZaWFElement> records_;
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
    void addElement(const ZaWFElement& element) { elements.add(element); }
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
    ZaWFVertexList vertices;
    ZaWFVertexList textureCoords;
    ZaWFVertexList normals;
    std::vector<ZaWFParamVertex*> paramVertices;
    ZaWFElementList elements;   // the records themselves; reads as pointers to them
    std::vector<ZaWFSurface*> bsplineSurfaces;
    std::vector<ZaWFCurve*> bezierCurves;
    std::vector<ZaWFCurve*> bsplineCurves;
    std::vector<ZaWFGroup*> groups;

private:
    void copyFrom(const ZaWFObject& other);
};

#endif
