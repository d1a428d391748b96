/*
 * Reads, writes and edits the polygons and triangle strips of a model body in their text record
 * form. ZaPolygon::read and write drive the whole record, and the textured variant overrides just
 * the virtual steps for the letter, a single vertex and a removal. The strips have no virtual
 * methods: both kinds share readHead and writeRecord but run their own read loops. Vertex data
 * goes through ZaVertex, whose errors land in a shared status that these loops test. Parallel
 * counts must agree: vertexCount with vertices, and swap flags with strip vertices.
 */
#include "ZaPolygon.h"

#include <istream>
#include <ostream>

#include "ZtStatus.h"

namespace {

// Exact comparison without tolerance. Effects are ignored, so two vertices at one place count as
// duplicates even when their effects differ.
bool samePosition(const ZaVertex& a, const ZaVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Swaps from both ends until the indices meet: for n = 5 it swaps 0 with 4 and 1 with 3 and leaves
// 2 alone. For n = 0 or 1 the loop does not run.
void reverseVertices(ZtDArray<ZaVertex>& v, int n)
{
    for (int i = 0; i < n - 1 - i; ++i) {
        ZaVertex swap(v[i]);
        v[i] = v[n - 1 - i];
        v[n - 1 - i] = swap;
    }
}

// Tests the range before the callers resize their arrays, so a negative or huge count in the input
// never reaches an allocation. Zero passes.
bool readCount(std::istream& in, int& n)
{
    if (!(in >> n)) {
        ZtError("Unable to read the number of vertices.");
        return false;
    }
    if (n < 0 || n > ZaMaxRecordCount) {
        ZtError("Invalid number of vertices (%d): a record holds between 0 and %d vertices.", n, ZaMaxRecordCount);
        return false;
    }
    return true;
}

}  // namespace

// The rename runs even when bodyId does not match, because a polygon on body 3 may hold vertices
// whose flex2 effects name body 2.
void ZaPolygon::changeBodyId(int from, int to)
{
    if (bodyId == from)
        bodyId = to;
    renameFlex2Body(from, to);
}

void ZaPolygon::renameFlex2Body(int from, int to)
{
    for (int i = 0; i < vertices.count(); ++i)
        vertices[i].renameFlex2Body(from, to);
}

void ZaPolygon::setVertices(const ZtArray<ZaVertex>& v)
{
    vertexCount = v.count();
    vertices.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i)
        vertices[i] = v[i];
}

void ZaPolygon::clear()
{
    bodyId = 0;
    materialId = 0;
    vertexCount = 0;
    vertices.resize(0);
}

void ZaPolygon::reverse()
{
    reverseVertices(vertices, vertices.count());
}

void ZaPolygon::readVertex(ZaVertex& v, int, std::istream& in)
{
    v.read(in, nullptr);
}

void ZaPolygon::writeRecordType(std::ostream& out) const
{
    if (recordFlag)
        out << "S";
    out << "F";
}

void ZaPolygon::writeVertex(const ZaVertex& v, int, std::ostream& out) const
{
    v.write(out);
}

// j must be a valid index. Later vertices move down one place, which keeps their order, and the
// array and vertexCount shrink together: removing 1 from A B C D leaves A C D and a count of 3.
void ZaPolygon::removeVertex(int j)
{
    const int n = vertices.count();
    for (int k = j; k + 1 < n; ++k)
        vertices[k] = vertices[k + 1];
    vertices.resize(n - 1);
    --vertexCount;
}

void ZaPolygon::write(std::ostream& out) const
{
    // Must exist before the first vertex is written: ZaVertex::write adds its left-out blend
    // effects to the innermost scope, so the record gives one warning instead of one per vertex.
    ZaBlendEffectScope blends;
    writeRecord(out);
    // After an error the count is discarded, since a warning recorded now would become the newest
    // status and hide the error from the caller.
    if (!ZtLastStatusIsError())
        blends.report();
}

void ZaPolygon::writeRecord(std::ostream& out) const
{
    // The flag stays set on the stream after the return. Precision is the caller's choice here,
    // while the textured writeVertex sets it to 6.
    out.setf(std::ios::fixed, std::ios::floatfield);
    writeRecordType(out);
    out << "   " << bodyId << "   " << materialId << "   " << vertices.count() << "\n";
    if (out.fail()) {
        ZtError("Unable to write body id material id and number of vertices.");
        return;
    }
    for (int i = 0; i < vertices.count(); ++i) {
        writeVertex(vertices[i], i, out);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write vertex.");
            return;
        }
    }
}

void ZaPolygon::read(std::istream& in)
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
    if (!readCount(in, n))
        return;
    // Set before the vertex loop because the textured readVertex sizes its coordinate array from
    // vertexCount.
    vertexCount = n;
    vertices.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        // The stream state alone is not enough: an unknown effect type such as 9 is read without
        // trouble, so in.fail() stays false although ZaVertex::read records an error.
        const ZtStatusMark mark;
        readVertex(vertices[i], i, in);
        // A vertex that recorded an error stops the record too, so that the warnings
        // below cannot hide it from the file reader.
        if (in.fail() || mark.failed()) {
            ZtError("Unable to read vertex.");
            return;
        }
    }
    // After a removal j stays, because the next vertex has moved into its place. A A A B loses
    // index 1 twice and becomes A B before j advances.
    for (int j = 1; j < vertexCount;) {
        if (samePosition(vertices[j], vertices[j - 1])) {
            ZtWarning("Duplicate vertex removed in polygon.");
            removeVertex(j);
        } else {
            ++j;
        }
    }
    // The outline closes by itself, so A B C A becomes A B C. The lower bound of 2 keeps a single
    // vertex from being compared with itself.
    if (vertexCount >= 2 && samePosition(vertices[0], vertices[vertexCount - 1])) {
        ZtWarning("Duplicate vertex removed in polygon.");
        removeVertex(vertexCount - 1);
    }
    if (vertexCount <= 2)
        ZtWarning("Degnerate polygon in model.");
}

// ---------------------------------------------------------------------------------------

ZaTexturedPolygon::ZaTexturedPolygon(const ZaPolygon& polygon, const ZtArray<ZaTextureCoords>& coords)
    : ZaPolygon(polygon), textureCoords(coords)
{
}

void ZaTexturedPolygon::setTextureCoords(const ZaTextureCoords* coords)
{
    textureCoords.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        textureCoords[i].s = coords[i].s;
        textureCoords[i].t = coords[i].t;
    }
}

void ZaTexturedPolygon::setTextureCoords(const ZtArray<ZaTextureCoords>& coords)
{
    textureCoords = coords;
}

void ZaTexturedPolygon::reverse()
{
    ZaPolygon::reverse();
    // The array form of setTextureCoords can leave the two counts different, so the smaller one
    // bounds the swaps.
    const int n = vertexCount < textureCoords.count() ? vertexCount : textureCoords.count();
    for (int i = 0; i < n - 1 - i; ++i) {
        ZaTextureCoords swap(textureCoords[i]);
        textureCoords[i] = textureCoords[n - 1 - i];
        textureCoords[n - 1 - i] = swap;
    }
}

// The pair s, t stands before the position. If it cannot be read, the stream is already failed and
// v.read below records the error, which stops the loop in ZaPolygon::read.
void ZaTexturedPolygon::readVertex(ZaVertex& v, int index, std::istream& in)
{
    if (textureCoords.count() == 0)
        textureCoords.resize(vertexCount);
    double s, t;
    if (in >> s >> t && index < textureCoords.count()) {
        textureCoords[index].s = static_cast<float>(s);
        textureCoords[index].t = static_cast<float>(t);
    }
    v.read(in, nullptr);
}

void ZaTexturedPolygon::writeRecordType(std::ostream& out) const
{
    if (recordFlag)
        out << "S";
    out << "P";
}

void ZaTexturedPolygon::writeVertex(const ZaVertex& v, int index, std::ostream& out) const
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(6);
    const ZaTextureCoords none;
    // A vertex beyond the end of the coordinate array is written with a default pair, so each line
    // keeps the same layout for the reader.
    const ZaTextureCoords& c = index < textureCoords.count() ? textureCoords[index] : none;
    out << static_cast<double>(c.s) << "   " << static_cast<double>(c.t) << "   ";
    v.write(out);
}

// Called from the duplicate removal in ZaPolygon::read, so that each remaining vertex keeps its
// own pair. An index past the coordinate array has no pair to drop.
void ZaTexturedPolygon::removeVertex(int j)
{
    ZaPolygon::removeVertex(j);
    const int n = textureCoords.count();
    if (j >= n)
        return;
    for (int k = j; k + 1 < n; ++k)
        textureCoords[k] = textureCoords[k + 1];
    textureCoords.resize(n - 1);
}

// ---------------------------------------------------------------------------------------

void ZaTMesh::setBodyId(int id)
{
    // The old id must be saved first, as the rename needs it after bodyId has changed.
    const int old = bodyId;
    bodyId = id;
    renameFlex2Body(old, id);
}

void ZaTMesh::changeBodyId(int from, int to)
{
    if (bodyId == from)
        bodyId = to;
    renameFlex2Body(from, to);
}

void ZaTMesh::renameFlex2Body(int from, int to)
{
    for (int i = 0; i < vertices.count(); ++i)
        vertices[i].renameFlex2Body(from, to);
}

// Shared by the T and t records. On success vertices and swapFlags have the same length, which
// lets the read loops index both with one counter.
bool ZaTMesh::readHead(std::istream& in)
{
    if (!(in >> bodyId)) {
        ZtError("Unable to read body id.");
        return false;
    }
    if (!(in >> materialId)) {
        ZtError("Unable to read material id.");
        return false;
    }
    int n;
    if (!readCount(in, n))
        return false;
    vertices.resize(n);
    swapFlags.resize(n, 0);
    return true;
}

void ZaTMesh::read(std::istream& in)
{
    if (!readHead(in))
        return;
    for (int i = 0; i < vertices.count(); ++i) {
        if (!(in >> swapFlags[i])) {
            ZtError("Unable to read swap flag.");
            return;
        }
        const ZtStatusMark mark;
        vertices[i].read(in, nullptr);
        if (in.fail() || mark.failed()) {
            ZtError("Unable to read vertex.");
            return;
        }
    }
}

// Serves both strip records: null coords gives lines of swap flag and vertex, otherwise s and t
// come first, in the order the read loops expect. A missing swap flag is written as 0.
void ZaTMesh::writeRecord(std::ostream& out, const char* letter, const ZtDArray<ZaTextureCoords>* coords) const
{
    out << letter << "  " << bodyId << "  " << materialId << "  " << vertices.count() << "\n";
    if (out.fail()) {
        ZtError("Unable to write body id material id and number of vertices.");
        return;
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(6);
    const ZaTextureCoords none;
    for (int i = 0; i < vertices.count(); ++i) {
        if (coords) {
            const ZaTextureCoords& c = i < coords->count() ? (*coords)[i] : none;
            out << static_cast<double>(c.s) << "  " << static_cast<double>(c.t) << "  ";
        }
        out << (i < swapFlags.count() ? swapFlags[i] : 0) << "  ";
        vertices[i].write(out);
    }
}

void ZaTMesh::write(std::ostream& out) const
{
    ZaBlendEffectScope blends;
    writeRecord(out, "T", nullptr);
    if (!ZtLastStatusIsError())
        blends.report();
}

// ---------------------------------------------------------------------------------------

ZaTexturedTMesh::ZaTexturedTMesh(const ZaTexturedTMesh& other)
    : ZaTMesh(other), textureCoords(other.textureCoords ? new ZtDArray<ZaTextureCoords>(*other.textureCoords) : nullptr)
{
}

ZaTexturedTMesh& ZaTexturedTMesh::operator=(const ZaTexturedTMesh& other)
{
    // Without this test a self-assignment would delete the array and then copy from it.
    if (this != &other) {
        ZaTMesh::operator=(other);
        delete textureCoords;
        textureCoords = other.textureCoords ? new ZtDArray<ZaTextureCoords>(*other.textureCoords) : nullptr;
    }
    return *this;
}

ZaTexturedTMesh::~ZaTexturedTMesh()
{
    delete textureCoords;
}

// The old array is deleted before the copy, so the source must not lie in this mesh's own
// textureCoords.
void ZaTexturedTMesh::setTextureCoords(const ZaTextureCoords* coords)
{
    delete textureCoords;
    textureCoords = new ZtDArray<ZaTextureCoords>;
    textureCoords->resize(vertices.count());
    for (int i = 0; i < vertices.count(); ++i) {
        (*textureCoords)[i].s = coords[i].s;
        (*textureCoords)[i].t = coords[i].t;
    }
}

void ZaTexturedTMesh::setTextureCoords(const ZtArray<ZaTextureCoords>& coords)
{
    setTextureCoords(coords.items());
}

void ZaTexturedTMesh::read(std::istream& in)
{
    if (!readHead(in))
        return;
    // Replaced only once the head has been read, so a bad head leaves the old coordinates in
    // place. A later error leaves the new array at full length with the pairs read so far.
    delete textureCoords;
    textureCoords = new ZtDArray<ZaTextureCoords>;
    textureCoords->resize(vertices.count());
    for (int i = 0; i < vertices.count(); ++i) {
        double s, t;
        if (!(in >> s >> t)) {
            ZtError("Unable to read texture coordinates.");
            return;
        }
        (*textureCoords)[i].s = static_cast<float>(s);
        (*textureCoords)[i].t = static_cast<float>(t);
        if (!(in >> swapFlags[i])) {
            ZtError("Unable to read swap flag.");
            return;
        }
        const ZtStatusMark mark;
        vertices[i].read(in, nullptr);
        if (in.fail() || mark.failed()) {
            ZtError("Unable to read vertex.");
            return;
        }
    }
}

void ZaTexturedTMesh::write(std::ostream& out) const
{
    ZaBlendEffectScope blends;
    writeRecord(out, "t", textureCoords);
    if (!ZtLastStatusIsError())
        blends.report();
}
