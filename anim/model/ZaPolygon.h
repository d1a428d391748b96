// Polygons, textured polygons, triangle meshes and textured triangle meshes of a model
// body, with their records F, P, T and t of the record-form model file. Each element names
// its body and material and holds its vertices by value.
#ifndef ZAPOLYGON_H
#define ZAPOLYGON_H

#include <cstdint>
#include <iosfwd>

#include "ZaMaterial.h"
#include "ZaVertex.h"
#include "ZtCheckWord.h"
#include "ZtArray.h"

class ZaPolygon
{
public:
    ZaPolygon() : bodyId(-1), materialId(0), vertexCount(0), recordFlag(0) {}
    ZaPolygon(const ZaPolygon& other) = default;
    ZaPolygon& operator=(const ZaPolygon& other) = default;
    virtual ~ZaPolygon() = default;

    bool isValid() const { return check_.isValid(); }

    // The record after its letter (and any "S"): ids, the vertex count (0..ZaMaxRecordCount),
    // the vertices. Consecutive and closing duplicates are removed with a warning, and two
    // or fewer vertices left warn too.
    void read(std::istream& in);
    // The whole record, letter included, in fixed notation at the stream's precision.
    void write(std::ostream& out) const;

    // Only bodyId; the vertices' flex2 effects stay.
    void setBodyId(int id) { bodyId = id; }
    void changeBodyId(int from, int to);
    void renameFlex2Body(int from, int to);
    void setVertices(const ZtArray<ZaVertex>& v);
    // Ids and vertexCount 0, no vertices (texture coordinates of a textured polygon stay).
    void clear();
    void reverse();

    int bodyId;
    int materialId;

private:
    ZtCheckWord<622883> check_;

public:
    int vertexCount;
    int recordFlag;   // 1: written with the prefix "S"
    ZtDArray<ZaVertex> vertices;

protected:
    virtual void readVertex(ZaVertex& v, int index, std::istream& in);
    virtual void writeRecordType(std::ostream& out) const;
    virtual void writeVertex(const ZaVertex& v, int index, std::ostream& out) const;
    // Drops vertex j (and what belongs to it).
    virtual void removeVertex(int j);

private:
    void writeRecord(std::ostream& out) const;
};

class ZaTexturedPolygon : public ZaPolygon
{
public:
    ZaTexturedPolygon() = default;
    ZaTexturedPolygon(const ZaPolygon& polygon, const ZtArray<ZaTextureCoords>& coords);

    bool isValid() const { return ZaPolygon::isValid() && check2_.isValid(); }

    // vertexCount pairs copied from the block.
    void setTextureCoords(const ZaTextureCoords* coords);
    // The array as it is (its count may differ from the vertex count).
    void setTextureCoords(const ZtArray<ZaTextureCoords>& coords);
    void reverse();

    ZtDArray<ZaTextureCoords> textureCoords;

protected:
    void readVertex(ZaVertex& v, int index, std::istream& in) override;
    void writeRecordType(std::ostream& out) const override;
    void writeVertex(const ZaVertex& v, int index, std::ostream& out) const override;
    void removeVertex(int j) override;

private:
    ZtCheckWord<16733314> check2_;
};

// A triangle strip: the vertices and one swap flag per vertex.
class ZaTMesh
{
public:
    ZaTMesh() : bodyId(-1), materialId(-1) {}

    // Record T; the vertex count must lie in 0..ZaMaxRecordCount. No duplicate test.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    // Sets bodyId and moves the flex2 effects naming the old id to the new one.
    void setBodyId(int id);
    void changeBodyId(int from, int to);
    void renameFlex2Body(int from, int to);

    int bodyId;
    int materialId;
    ZtDArray<ZaVertex> vertices;
    ZtDArray<int> swapFlags;

protected:
    // Reads the head and sizes the arrays; false after an error.
    bool readHead(std::istream& in);
    void writeRecord(std::ostream& out, const char* letter, const ZtDArray<ZaTextureCoords>* coords) const;
};

// A triangle strip with one texture-coordinate pair per vertex (the array owned; null
// until coordinates are set or read).
class ZaTexturedTMesh : public ZaTMesh
{
public:
    ZaTexturedTMesh() : textureCoords(nullptr) {}
    ZaTexturedTMesh(const ZaTexturedTMesh& other);
    ZaTexturedTMesh& operator=(const ZaTexturedTMesh& other);
    ~ZaTexturedTMesh();

    // Record t.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    // A new array of one pair per vertex copied from the first vertex-count pairs of the
    // source, which must hold that many.
    void setTextureCoords(const ZaTextureCoords* coords);
    void setTextureCoords(const ZtArray<ZaTextureCoords>& coords);

    ZtDArray<ZaTextureCoords>* textureCoords;
};

#endif
