/*
 * Reads, writes and copies polygons whose vertices carry a mode in front of the ordinary vertex
 * record, and computes the normal of such an outline. A polygon's write goes through writeRecord,
 * which hands each vertex to ZaFlexibleVertex, and that in turn to ZaVertex. These calls return
 * nothing, so failures travel through the shared status when writing and through the stream's
 * state when reading.
 */
#include "ZaFlexiblePolygon.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "ZtStatus.h"

void ZaFlexibleVertex::read(std::istream& in)
{
    if (!(in >> mode)) {
        ZtError("Unable to read mode.");
        return;
    }
    ZaVertex::read(in, nullptr);
}

void ZaFlexibleVertex::write(std::ostream& out) const
{
    out << " " << mode << "\n";
    out.flush();
    if (out.fail()) {
        ZtError("Unable to write mode.");
        return;
    }
    ZaVertex::write(out);
}

// The ids are set to 0 only to start from defined values; the assignment operator does the whole
// copy.
ZaFlexiblePolygon::ZaFlexiblePolygon(const ZaFlexiblePolygon& other)
    : bodyId(0), materialId(0), otherBodyId(0)
{
    *this = other;
}

ZaFlexiblePolygon& ZaFlexiblePolygon::operator=(const ZaFlexiblePolygon& other)
{
    if (this == &other)
        return *this;
    bodyId = other.bodyId;
    otherBodyId = other.otherBodyId;
    materialId = other.materialId;
    vertices.resize(other.vertices.count());
    for (int i = 0; i < vertices.count(); ++i)
        vertices[i] = other.vertices[i];
    return *this;
}

void ZaFlexiblePolygon::write(std::ostream& out) const
{
    // The scope object lives across the whole record, and its report is made only when writeRecord
    // leaves no error as the last status.
    ZaBlendEffectScope blends;
    writeRecord(out);
    if (!ZtLastStatusIsError())
        blends.report();
}

void ZaFlexiblePolygon::writeRecord(std::ostream& out) const
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    // The vertex count stands before the other body id: 1, 2, 3, 4 means body 1, material 2, three
    // vertices, other body 4. The reader keeps this order.
    out << "f   " << bodyId << "   " << materialId << "   " << vertices.count() << "   " << otherBodyId << "\n";
    out.flush();
    if (out.fail()) {
        ZtError("Unable to write body id, material id, numberof vertices, and other body id.");
        return;
    }
    for (int i = 0; i < vertices.count(); ++i) {
        vertices[i].write(out);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write flexible vertex.");
            return;
        }
    }
}

void ZaFlexiblePolygon::read(std::istream& in)
{
    if (!(in >> bodyId)) {
        ZtError("Unable to read body id.");
        return;
    }
    if (!(in >> materialId)) {
        ZtError("Unable to read material id.");
        return;
    }
    int n;
    if (!(in >> n)) {
        ZtError("Unable to read number of vertices.");
        return;
    }
    // Both limits are themselves allowed. A refusal leaves the old vertices in place, though both
    // ids before the count are already replaced.
    if (n < 0 || n > ZaMaxRecordCount) {
        ZtError("Invalid number of vertices (%d) in flexible polygon: it must lie between 0 and %d.", n,
                ZaMaxRecordCount);
        return;
    }
    vertices.resize(n);
    if (!(in >> otherBodyId)) {
        ZtError("Unable to read other body id.");
        return;
    }
    for (int i = 0; i < vertices.count(); ++i) {
        vertices[i].read(in);
        if (in.fail()) {
            ZtError("Unable to read flexible vertex.");
            return;
        }
    }
}

ZtPoint ZaFlexibleVertexArrayNormal(const ZtArray<ZaFlexibleVertex>& v)
{
    ZtPoint sum;
    // Triples do not wrap round, so four vertices give two. For (1,0,0), (0,0,0), (0,1,0), a is
    // (1,0,0) and b is (0,1,0), which adds (0,0,-1): swapping the factors would flip the normal.
    for (int i = 0; i + 2 < v.count(); ++i) {
        const ZtPoint a(v[i].x - v[i + 1].x, v[i].y - v[i + 1].y, v[i].z - v[i + 1].z);
        const ZtPoint b(v[i + 2].x - v[i + 1].x, v[i + 2].y - v[i + 1].y, v[i + 2].z - v[i + 1].z);
        sum.x += b.y * a.z - b.z * a.y;
        sum.y += b.z * a.x - b.x * a.z;
        sum.z += b.x * a.y - b.y * a.x;
    }
    const float length = sum.length();
    // Written as a negated comparison so that a NaN length also yields the zero vector.
    if (!(length > 0.0f))
        return ZtPoint();
    return ZtPoint(sum.x / length, sum.y / length, sum.z / length);
}
