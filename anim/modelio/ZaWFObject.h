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
#include <iosfwd>
#include <vector>

#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtStr.h"

class ZtStatusChain;

// The name of the group every read document starts with.
extern const char* const ZaWFDefaultGroupName;   // "[ungrouped]"

class ZaWFGroup
{
public:
    ZaWFGroup() {}
    explicit ZaWFGroup(const ZtStr& name) : name(name) {}

    ZtCheckWord<43969> checkWord;
    ZtStr name;
};

// True when a non-null group of the list has the name.
bool ZaWFHasGroupNamed(const std::vector<ZaWFGroup*>& groups, const ZtStr& name);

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
    ZtCheckWord<623019> checkWord;
    std::vector<ZaWFGroup*> groups;   // not owned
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
    ZaWFElement() : kind(0), count(0) {}

    // The vertex array grows by one slot holding index; count grows by one.
    void addVertexIndex(int index);
    // The texture (normal) array is sized to the vertex array, new slots 0, and the index
    // stored for the last reference.
    void setLastTextureIndex(int index);
    void setLastNormalIndex(int index);
    void addGroup(ZaWFGroup* group) { groups.push_back(group); }
    void setGroups(const std::vector<ZaWFGroup*>& list) { groups = list; }

    ZtCheckWord<38940> checkWord;
    int kind;                    // 0 not set, 1 line, 2 face
    ZtStr material;              // null when none
    ZtDArray<int> vertexIndices;
    ZtDArray<int> normalIndices;    // empty, or one per reference (0: none given)
    ZtDArray<int> textureIndices;   // likewise
    std::vector<ZaWFGroup*> groups; // not owned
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
