/*
 * Reads and writes the text records of bones and muscles, edits the vertices and body ids of
 * polylines, and builds the point rings drawn around a bone. The read methods return nothing: the
 * first failure is recorded through ZtError and ends the method, while fields read before it keep
 * their new values. ZaBoneBounds measures the points that ZaMakeBoneCylinder makes, so its box
 * fits a drawn cylinder only for the same radius and n.
 */
#include "ZaBone.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "ZtPolygon.h"
#include "ZtStatus.h"

namespace {

bool readPoint(std::istream& in, ZtPoint& p)
{
    double x, y, z;
    if (!(in >> x >> y >> z))
        return false;
    p.set(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return true;
}

}  // namespace

void ZaBone::read(std::istream& in)
{
    if (!(in >> bodyId)) {
        ZtError("Unable to read body id.");
        return;
    }
    if (!(in >> materialId)) {
        ZtError("Unable to read material id.");
        return;
    }
    if (!readPoint(in, start)) {
        ZtError("Unable to read first bone coordinate.");
        return;
    }
    if (!readPoint(in, end))
        ZtError("Unable to read second bone coordinate.");
}

void ZaBone::write(std::ostream& out) const
{
    out << "B  " << bodyId;
    if (out.fail()) {
        ZtError("Unable to write body id.");
        return;
    }
    out << "  " << materialId << "\n";
    // Output may still sit in a buffer; the flush pushes it out so that the next test can see the
    // failure.
    out.flush();
    if (out.fail()) {
        ZtError("Unable to write material id.");
        return;
    }
    out << static_cast<double>(start.x) << "  " << static_cast<double>(start.y) << "  "
        << static_cast<double>(start.z) << "  ";
    if (out.fail()) {
        ZtError("Unable to write first bone coordinate.");
        return;
    }
    out << static_cast<double>(end.x) << "  " << static_cast<double>(end.y) << "  "
        << static_cast<double>(end.z) << "\n";
    out.flush();
    if (out.fail())
        ZtError("Unable to write second bone coordinate.");
}

// ---------------------------------------------------------------------------------------

ZaMuscle::ZaMuscle(const ZaMuscle& other) : name(other.name), materialId(other.materialId)
{
    bodyIds.append(other.bodyIds);
}

ZaMuscle::~ZaMuscle() {}

bool ZaMuscle::hasBody(int id) const
{
    for (int bodyId : bodyIds)
        if (bodyId == id)
            return true;
    return false;
}

// Every match changes and equal ids are not merged: ids 1 and 2 with 1 replaced by 2 become 2 and
// 2.
void ZaMuscle::replaceBodyId(int from, int to)
{
    for (int& id : bodyIds)
        if (id == from)
            id = to;
}

void ZaMuscle::read(std::istream& in)
{
    if (!(in >> materialId)) {
        ZtError("Unable to read material id for muscle data.");
        return;
    }
    // The name is the rest of the line, however long.
    std::string line;
    std::getline(in, line);
    // The rest of the line still starts with the blank after the material id, so a name of blanks
    // passes this test and is trimmed below.
    if (line.empty()) {
        ZtError("Unable to read name for muscle data.");
        return;
    }
    name = line.c_str();
    name.stripLeadingSpace();
    name.stripTrailingSpace();
    // Single characters are read because extracting a number would skip the line break that ends
    // the list. For the ids 4 and 7, blanks are dropped, the 4 is put back and parsed, then the 7,
    // and the line break returns. End of input before that break is an error, but ids already
    // appended stay.
    for (;;) {
        int c = in.get();
        if (c == std::char_traits<char>::eof()) {
            ZtError("Error reading muscle data.");
            return;
        }
        if (c == '\n')
            return;
        if (c == ' ')
            continue;
        in.putback(static_cast<char>(c));
        int id;
        if (!(in >> id)) {
            ZtError("Error reading body id for muscle.");
            return;
        }
        bodyIds.append(id);
    }
}

void ZaMuscle::write(std::ostream& out) const
{
    out << "m " << materialId << " ";
    name.printOn(out);
    out << "\n";
    out.flush();
    for (int id : bodyIds)
        out << "  " << id;
    out << "\n";
    out.flush();
    if (out.fail())
        ZtError("Unable to write muscle data.");
}

// ---------------------------------------------------------------------------------------

ZaLine::ZaLine(const ZaLine& other)
    : bodyId(other.bodyId), materialId(other.materialId), vertexCount(0)
{
    setVertices(other.vertices);
}

ZaLine& ZaLine::operator=(const ZaLine& other)
{
    if (this != &other) {
        bodyId = other.bodyId;
        materialId = other.materialId;
        setVertices(other.vertices);
    }
    return *this;
}

void ZaLine::setVertices(const ZtArray<ZaVertex>& v)
{
    vertexCount = v.count();
    vertices.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        vertices[i] = v[i];
}

void ZaLine::changeBodyId(int from, int to)
{
    if (bodyId == from)
        bodyId = to;
    renameFlex2Body(from, to);
}

void ZaLine::renameFlex2Body(int from, int to)
{
    for (int i = 0; i < vertices.count(); ++i)
        vertices[i].renameFlex2Body(from, to);
}

void ZaLine::reverse()
{
    const int n = vertices.count();
    // Swaps pairs inwards until the indices meet: of five vertices, 0 and 4, then 1 and 3, while 2
    // stays. Zero or one vertex never enters the loop.
    for (int i = 0; i < n - 1 - i; ++i) {
        ZaVertex swap(vertices[i]);
        vertices[i] = vertices[n - 1 - i];
        vertices[n - 1 - i] = swap;
    }
}

void ZaLine::clear()
{
    bodyId = 0;
    materialId = 0;
    vertices.resize(0);
}

// ---------------------------------------------------------------------------------------

void ZaMakeBoneCylinder(ZtDArray<ZtPoint>& points, const ZtPoint& start, const ZtPoint& end, int n,
                        float radius)
{
    // With n at 0 the loop below, which divides by n, does not run.
    if (n < 0)
        n = 0;
    points.resize(2 * n);
    const ZtPoint d = end - start;
    const float length = d.length();
    ZtPoint p = start;
    ZtPoint q = end;
    ZtPoint u, v;
    // A near-zero axis has no usable direction, so x and y serve as the ring's axes. With radius 2
    // and both ends at the origin, the radius becomes 3 and the rings lie at z -3 and 3.
    if (static_cast<double>(length) < 0.00001) {
        radius *= 1.5f;
        u.set(radius, 0.0f, 0.0f);
        v.set(0.0f, radius, 0.0f);
        p.z -= radius;
        q.z += radius;
    } else {
        ZtPerpendicular(u, d);
        ZtCrossProduct(v, d, u);
        // The cross product's length depends on the bone's, so both axes are brought to length 1
        // before the radius is applied.
        u *= 1.0f / u.length();
        v *= 1.0f / v.length();
        u *= radius;
        v *= radius;
    }
    for (int i = 0; i < n; ++i) {
        // Angles start half a step in: n 4 gives 45, 135, 225 and 315 degrees. Both rings share
        // the angle, so points i and n + i lie on one line along the axis.
        const float a = (static_cast<float>(i) + 0.5f) * 6.2831855f / static_cast<float>(n);
        const float c = std::cos(a);
        const float s = std::sin(a);
        points[i] = p + c * u + s * v;
        points[n + i] = q + c * u + s * v;
    }
}

void ZaBoneBounds(const ZaBone& bone, float& minX, float& maxX, float& minY, float& maxY, float& minZ,
                  float& maxZ, float radius, int n)
{
    ZtDArray<ZtPoint> points;
    ZaMakeBoneCylinder(points, bone.start, bone.end, n, radius);
    ZtBoundingBox(minX, maxX, minY, maxY, minZ, maxZ, points);
}
