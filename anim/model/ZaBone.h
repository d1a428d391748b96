// Bones, muscles and lines of a character model, with the bone record B and the muscle
// record m of the record-form model file, and the cylinder drawn around a bone.
#ifndef ZABONE_H
#define ZABONE_H

#include <cstdint>
#include <iosfwd>

#include "ZaVertex.h"
#include "ZtArray.h"
#include "ZtCheckWord.h"
#include "ZtList.h"
#include "ZtPoint.h"
#include "ZtStr.h"

// A segment between two points in its body's coordinates, drawn with a material.
class ZaBone
{
public:
    ZaBone() : bodyId(0), materialId(0) {}

    // Record B after its letter (read) or with it (write, two lines). Coordinates are
    // written in the stream's notation; a point is stored only when all three numbers read.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    int bodyId;
    int materialId;
    ZtPoint start;
    ZtPoint end;
};

// A named material reference spanning several bodies.
class ZaMuscle
{
public:
    ZaMuscle() : materialId(-1) {}
    ZaMuscle(const ZaMuscle& other);
    ZaMuscle& operator=(const ZaMuscle&) = delete;
    virtual ~ZaMuscle();

    bool hasBody(int id) const;
    void replaceBodyId(int from, int to);

    // Record m: "m ", the material id, a blank and the name on one line, the body ids
    // (each after two blanks) on the next. The name is read to the end of its line and
    // trimmed. A failing stream while writing records an error.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    ZtStr name;
    int materialId;
    ZtList<int> bodyIds;
};

// A polyline of model vertices on one body.
class ZaLine
{
public:
    ZaLine() : bodyId(0), materialId(0), vertexCount(0) {}
    ZaLine(const ZaLine& other);                  // vertices through setVertices
    ZaLine& operator=(const ZaLine& other);
    virtual ~ZaLine() = default;

    bool isValid() const { return check_.isValid(); }

    // vertexCount and vertices become copies of v (effects cloned).
    void setVertices(const ZtArray<ZaVertex>& v);
    void setBodyId(int id) { bodyId = id; }
    // bodyId from -> to when it matches; flex2 effects naming from are renamed in any case.
    void changeBodyId(int from, int to);
    void renameFlex2Body(int from, int to);
    void reverse();
    // Ids 0 and no vertices; vertexCount keeps its value.
    void clear();

    int bodyId;
    int materialId;

private:
    ZtCheckWord<557347> check_;

public:
    int vertexCount;
    ZtDArray<ZaVertex> vertices;
};

// Two rings of n points, around start (0..n-1) and end (n..2n-1), at the radius from the
// axis; a bone shorter than 0.00001 gives a cylinder along z of 1.5 times the radius
// reaching that far past both ends. n must not be negative.
void ZaMakeBoneCylinder(ZtDArray<ZtPoint>& points, const ZtPoint& start, const ZtPoint& end, int n,
                        float radius);
// The extent of the bone's cylinder of n points per ring.
void ZaBoneBounds(const ZaBone& bone, float& minX, float& maxX, float& minY, float& maxY, float& minZ,
                  float& maxZ, float radius, int n);

#endif
