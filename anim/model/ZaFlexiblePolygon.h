// Flexible polygons and flexible vertices, with the record f of the record-form model file.
// A flexible polygon names its body, its material and a second body it stretches towards.
#ifndef ZAFLEXIBLEPOLYGON_H
#define ZAFLEXIBLEPOLYGON_H

#include <iosfwd>

#include "ZaVertex.h"
#include "ZtArray.h"
#include "ZtPoint.h"

class ZaFlexibleVertex : public ZaVertex
{
public:
    ZaFlexibleVertex() : mode(0) {}

    // mode, then the vertex record (no merge counter).
    void read(std::istream& in);
    // One blank, mode, a line break, then the vertex record.
    void write(std::ostream& out) const;

    int mode;
};

class ZaFlexiblePolygon
{
public:
    ZaFlexiblePolygon() : bodyId(0), materialId(0), otherBodyId(0) {}
    ZaFlexiblePolygon(const ZaFlexiblePolygon& other);
    ZaFlexiblePolygon& operator=(const ZaFlexiblePolygon& other);

    // Record f after its letter (read) or with it (write). A vertex count below 0 or above
    // ZaMaxRecordCount is refused before anything is allocated.
    void read(std::istream& in);
    void write(std::ostream& out) const;
    void setVertexCount(int n) { vertices.resize(n); }

    int bodyId;
    int materialId;
    ZtDArray<ZaFlexibleVertex> vertices;
    int otherBodyId;

private:
    void writeRecord(std::ostream& out) const;
};

// Unit normal of the outline: the sum over consecutive triples of (V2 - V1) x (V0 - V1),
// normalised. Fewer than three vertices, or a zero sum, give (0, 0, 0).
ZtPoint ZaFlexibleVertexArrayNormal(const ZtArray<ZaFlexibleVertex>& v);

#endif
