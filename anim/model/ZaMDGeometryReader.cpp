// The GEOMETRY section reader: BODY, VERTICES, TEXTURE_COORDINATES and MATERIAL_GROUP
// blocks with bones, element lists and line width; and the test of a GEOMETRY against the
// VERTICES sections.
#include "ZaModelDataReader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <istream>
#include <memory>
#include <vector>

#include "ZaMDEntryReader.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTokenReader.h"

namespace {

// These two overloads let the element templates below treat plain indices and vertex/texture pairs
// alike, by vertex index alone.
int vertexOf(int index) { return index; }
int vertexOf(const ZaMDTVertexIndex& index) { return index.vertexIndex; }

// Adds an index to the element unless it repeats the previous one.
template <class T>
void addIndex(std::vector<T>& element, const T& index, const ZtStr& kindWord,
              ZtStatusChain& status)
{
    // Only neighbours are compared: 4 4 7 becomes 4 7, but 4 7 4 stays. For textured pairs the
    // texture index plays no part, so 5/2 right after 5/1 is dropped together with its texture
    // index.
    if (!element.empty() && vertexOf(element.back()) == vertexOf(index)) {
        status.warning("Duplicate vertex in %s removed.", kindWord.chars());
        return;
    }
    if (element.size() == element.capacity())
        element.reserve(element.size() + 10);
    element.push_back(index);
}

// Drops a closing index equal to the first in closed kinds, then appends the element
// unless it has too few indices. An empty element is dropped silently.
template <class T>
void finishElement(std::vector<T>& element, ZaMDIndexLists<T>& lists, bool closed, bool lines,
                   const ZtStr& kindWord, ZtStatusChain& status)
{
    if (element.empty())
        return;
    // This must come before the size test: 1 2 3 1 becomes the triangle 1 2 3, while 1 2 1 becomes
    // 1 2 and is then removed as a degenerate polygon. With a single index, front and back are the
    // same entry, hence the minimum of two.
    if (closed && element.size() >= 2 && vertexOf(element.back()) == vertexOf(element.front())) {
        element.pop_back();
        status.warning("Duplicate vertex in %s removed.", kindWord.chars());
    }
    if (element.size() < (lines ? 2u : 3u)) {
        status.warning("Degenerate %s removed.", kindWord.chars());
        return;
    }
    lists.appendList(element.data(), static_cast<int>(element.size()));
}

void readTextureCoordinates(ZaMDGeometry& geometry, std::istream& in, ZtStatusChain& status)
{
    ZtDArray<ZaTextureCoords>& coords = geometry.textureCoordinates;
    int position = 0;
    for (;;) {
        in >> std::ws;
        if (in.peek() == std::char_traits<char>::eof())
            break;
        double s = 0.0, t = 0.0;
        // A number beyond the float range would be kept as an infinite float.
        if (!(in >> s) || !(in >> t) || !ZtFitsFloat(s) || !ZtFitsFloat(t)) {
            status.error("Error reading texture coordinate.");
            return;
        }
        // Grows in steps of 75 and is trimmed at the end: from an empty array, 80 pairs take it to
        // 75, then 150, then back to 80.
        if (position == coords.count())
            coords.resize(coords.count() + 75);
        coords[position++] = ZaTextureCoords(static_cast<float>(s), static_cast<float>(t));
    }
    // Writing started at position 0, so this also cuts off entries left from an earlier block. A
    // second block replaces the first instead of adding to it.
    coords.resize(position);
}

bool readTextureCoordinatesBlock(ZaMDGeometry& geometry, char*& cursor, ZtStatusChain& status)
{
    if (!ZaMDMatchBlockKeyword(cursor, "TEXTURE_COORDINATES"))
        return false;
    // The block is cut out first so that the end of the stream is the end of the block; the number
    // reader needs no test for the closing brace.
    ZtStr text;
    if (ZaMDReadBlockText(text, cursor, "TEXTURE_COORDINATES", status)) {
        ZtISStream in(text.chars());
        readTextureCoordinates(geometry, in, status);
    }
    // True means that the keyword was recognised, not that reading succeeded. The other block and
    // entry readers here follow the same rule, and callers find failures in the status.
    return true;
}

bool readMaterial(ZaMDMaterialGroup& group, char*& cursor,
                  const ZtArray<ZaMDMaterial*>* materials, ZtStatusChain& status)
{
    // ZaMDReadNameEntry also returns true for a refused name, so the mark is what tells a failure
    // from a usable name.
    ZtStatusMark mark(status);
    if (!ZaMDReadNameEntry("MATERIAL", group.materialName, cursor, status))
        return false;
    if (mark.failed() || !materials)   // a refused name
        return true;
    // Without a material array the name is accepted unchecked. With one, the material must already
    // be in it when the group is read; null entries are passed over.
    for (int i = 0; i < materials->count(); ++i) {
        const ZaMDMaterial* m = (*materials)[i];
        if (m && m->name == group.materialName)
            return true;
    }
    status.error("Non-existant material '%s' specified in MATERIAL_GROUP section.",
                 group.materialName.chars());
    return true;
}

bool readBones(ZaMDMaterialGroup& group, char*& cursor, ZtStatusChain& status)
{
    if (!ZaMDMatchBlockKeyword(cursor, "BONES"))
        return false;
    ZtStr text;
    if (!ZaMDReadBlockText(text, cursor, "BONES", status))
        return true;
    ZtISStream in(text.chars());
    group.readBones(in, status);
    return true;
}

bool readIndexListBlock(char*& cursor, const char* keyword, ZaMDIndexLists<int>& lists,
                        bool closed, bool lines, const char* kindWord, ZtStatusChain& status)
{
    if (!ZaMDMatchBlockKeyword(cursor, keyword))
        return false;
    // The list is parsed in place. The reader stops at the closing brace without consuming it, and
    // ZaMDFinishBlock then moves past that line or, after an error, names the section.
    cursor = ZaMDReadIndexList(cursor, lists, closed, lines, kindWord, status);
    ZaMDFinishBlock(cursor, keyword, status);
    return true;
}

bool readTexturedBlock(char*& cursor, const char* keyword,
                       ZaMDIndexLists<ZaMDTVertexIndex>& lists, bool closed,
                       const char* kindWord, ZtStatusChain& status)
{
    if (!ZaMDMatchBlockKeyword(cursor, keyword))
        return false;
    ZtStr text;
    // ZaMDReadBlockText has already moved the cursor past the closing line, so no ZaMDFinishBlock
    // follows, and a bad element leaves the cursor behind the block.
    if (ZaMDReadBlockText(text, cursor, keyword, status)) {
        ZtISStream in(text.chars());
        ZaMDReadTexturedElements(in, lists, closed, false, kindWord, status);
    }
    return true;
}

bool readLineWidth(ZaMDMaterialGroup& group, char*& cursor, ZtStatusChain& status)
{
    char* p = cursor;
    if (!ZaMDMatchKeyword(p, "LINE_WIDTH") || *p != ':')
        return false;
    ++p;
    ZaMDSkipBlanks(p);
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for a failure.
    errno = 0;
    char* end = p;
    long width = strtol(p, &end, 10);
    // Where long has 64 bits, 3000000000 converts without ERANGE, so the int limits are tested
    // separately.
    if (end == p || errno == ERANGE || width > INT_MAX || width < INT_MIN) {
        status.error("Invalid int value.");
        status.error("Unable to read LINE_WIDTH.");
        cursor = p;
        return true;
    }
    p = end;
    // Whatever follows the number is ignored, including lines joined on by a backslash. A width of
    // zero or below is then stored as 1.
    ZaMDSkipLine(p, true);
    group.lineWidth = width > 0 ? static_cast<int32_t>(width) : 1;
    cursor = p;
    return true;
}

bool readGroupEntry(ZaMDMaterialGroup& group, const ZtArray<ZaMDMaterial*>* materials,
                    char*& cursor, ZtStatusChain& status)
{
    // The chain stops at the first reader that recognises its keyword, and those that do not leave
    // the cursor alone. Polygons and lines are read as closed, so a repeated first vertex at their
    // end is dropped. Strips are not: 1 2 3 4 1 keeps all five.
    return readMaterial(group, cursor, materials, status) ||
           readBones(group, cursor, status) ||
           readIndexListBlock(cursor, "POLYGONS", group.polygons, true, false, "polygon", status) ||
           readIndexListBlock(cursor, "TRIANGLE_STRIPS", group.triangleStrips, false, false,
                              "triangle strip", status) ||
           readTexturedBlock(cursor, "TEXTURED_POLYGONS", group.texturedPolygons, true,
                             "textured polygon", status) ||
           readTexturedBlock(cursor, "TEXTURED_TRIANGLE_STRIPS", group.texturedTriangleStrips,
                             false, "textured triangle strip", status) ||
           readIndexListBlock(cursor, "LINES", group.lines, true, true, "line", status) ||
           readLineWidth(group, cursor, status);
}

bool readMaterialGroupBlock(ZaMDGeometry& geometry, const ZtArray<ZaMDMaterial*>* materials,
                            char*& cursor, ZtStatusChain& status)
{
    if (!ZaMDMatchBlockKeyword(cursor, "MATERIAL_GROUP"))
        return false;
    // The group belongs to this pointer until it is appended, so one that ends in an error is
    // deleted here and the geometry does not see it.
    std::unique_ptr<ZaMDMaterialGroup> group(new ZaMDMaterialGroup);
    cursor = ZaMDReadMaterialGroup(*group, materials, cursor, status);
    if (!status.lastIsError())
        geometry.materialGroups.append(group.release());
    ZaMDFinishBlock(cursor, "MATERIAL_GROUP", status);
    return true;
}

bool texturedIndicesInRange(const ZaMDIndexLists<ZaMDTVertexIndex>& lists, int count)
{
    for (int i = 0; i < lists.values.count(); ++i) {
        int t = lists.values[i].textureCoordIndex;
        // Texture indices count from 1: with 4 coordinates, 1 to 4 pass and 0 or 5 fail. With
        // none, any textured element fails, while an empty list passes.
        if (t < 1 || t > count)
            return false;
    }
    return true;
}

} // namespace

char* ZaMDReadIndexList(char* text, ZaMDIndexLists<int>& lists, bool closed, bool lines,
                        const ZtStr& kindWord, ZtStatusChain& status)
{
    char* p = text;
    std::vector<int> element;
    // Each line gives one element. For closed polygons, "1 2 3 1" adds 1 2 3 with a warning, and a
    // following "4 5" is removed as degenerate.
    while (*p != '\0' && *p != '}') {
        element.clear();
        bool listEnd = false;
        for (;;) {
            ZaMDSkipBlanks(p);
            if (*p == '\n') {
                ++p;
                break;
            }
            if (*p == '}' || *p == '\0') {
                listEnd = true;
                break;
            }
            int index = 0;
            // The unfinished element is lost, elements from earlier lines stay in lists, and the
            // returned position is that of the bad index.
            if (!ZaMDReadVertexIndex(p, index, status))
                return p;
            addIndex(element, index, kindWord, status);
        }
        // Done before the listEnd test, so a last element that is followed directly by the brace
        // or the end of the text still counts.
        finishElement(element, lists, closed, lines, kindWord, status);
        if (listEnd)
            break;
    }
    return p;
}

void ZaMDReadTexturedElements(std::istream& in, ZaMDIndexLists<ZaMDTVertexIndex>& lists,
                              bool closed, bool lines, const ZtStr& kindWord,
                              ZtStatusChain& status)
{
    std::vector<ZaMDTVertexIndex> element;
    for (;;) {
        ZtStr line;
        line.readLine(in);
        // A null line is the normal way out at the end of the input; before the end it means the
        // stream failed.
        if (line.isNull()) {
            if (!in.eof())
                status.error("Unable to read line.");
            return;
        }
        // A stream for each line makes the end of the line the end of the element, since white
        // space skipping on the whole input would run on into the next one.
        ZtISStream pairs(line.chars());
        element.clear();
        for (;;) {
            pairs >> std::ws;
            if (pairs.peek() == std::char_traits<char>::eof())
                break;
            int vertex = 0, coord = 0;
            char delimiter = 0;
            if (!(pairs >> vertex)) {
                status.error("Unable to read vertex index.");
                return;
            }
            // Any single character that is not white space serves as the delimiter, as in 3/1.
            // Neither index is range-checked here: ZaMDReadGeometry tests the texture index and
            // ZaMDCheckGeometryVertices leads to the vertex test.
            if (!(pairs >> delimiter)) {
                status.error("Unable to read delimiter.");
                return;
            }
            if (!(pairs >> coord)) {
                status.error("Unable to read texture coordinate index.");
                return;
            }
            addIndex(element, ZaMDTVertexIndex(vertex, coord), kindWord, status);
        }
        finishElement(element, lists, closed, lines, kindWord, status);
    }
}

char* ZaMDReadMaterialGroup(ZaMDMaterialGroup& group, const ZtArray<ZaMDMaterial*>* materials,
                            char* text, ZtStatusChain& status)
{
    char* cursor = text;
    for (;;) {
        ZaMDSkipBlanks(cursor);
        if (readGroupEntry(group, materials, cursor, status)) {
            if (status.lastIsError())
                return cursor;
        } else if (*cursor == '\0' || *cursor == '}') {
            return cursor;
        } else {
            // An entry with an unknown keyword is passed over without an error. The mark looks
            // only at errors from the skipping itself, and the loop must end on one because the
            // cursor may not have moved.
            const ZtStatusMark skipping(status);
            cursor = ZaMDSkipEntry(cursor, status);
            if (skipping.failed())
                return cursor;
        }
    }
}

char* ZaMDReadGeometry(ZaMDGeometry& geometry, char* text,
                       const ZtArray<ZaMDMaterial*>* materials, ZtStatusChain& status)
{
    char* cursor = text;
    for (;;) {
        ZaMDSkipBlanks(cursor);
        if (ZaMDReadNameEntry("BODY", geometry.bodyName, cursor, status) ||
            ZaMDReadNameEntry("VERTICES", geometry.verticesName, cursor, status) ||
            readTextureCoordinatesBlock(geometry, cursor, status) ||
            readMaterialGroupBlock(geometry, materials, cursor, status)) {
            if (status.lastIsError())
                return cursor;
        } else if (*cursor == '\0' || *cursor == '}') {
            // Leaves the loop instead of returning, so that the tests across entries below still
            // run. The closing brace is left for the caller.
            break;
        } else {
            const ZtStatusMark skipping(status);
            cursor = ZaMDSkipEntry(cursor, status);
            if (skipping.failed())
                return cursor;
        }
    }

    // Tested after the loop because the VERTICES entry may come after the material groups. A
    // geometry with nothing but bones needs no vertices.
    if (geometry.hasElements() && geometry.verticesName.isNull()) {
        status.error("GEOMETRY contains non-bone elements but has no VERTICES specification.");
        return cursor;
    }
    // Texture-coordinate indices of textured polygons and textured triangle strips.
    const int count = geometry.textureCoordinateCount();
    // This also waits for the whole section, since TEXTURE_COORDINATES may follow the groups that
    // refer to it. The first bad group ends the search, so there is one error at most.
    for (const ZaMDMaterialGroup* group : geometry.materialGroups) {
        if (group && (!texturedIndicesInRange(group->texturedPolygons, count) ||
                      !texturedIndicesInRange(group->texturedTriangleStrips, count))) {
            status.error("Invalid texture coordinate index.");
            break;
        }
    }
    return cursor;
}

void ZaMDCheckGeometryVertices(const ZaMDGeometry& geometry, const ZaMDVertices* set,
                               ZtStatusChain& status)
{
    for (const ZaMDMaterialGroup* group : geometry.materialGroups) {
        if (!group)
            continue;
        // A missing set is an error only when the geometry names one. The result is the same for
        // every group, so the first one that is not null settles it.
        if (!set) {
            if (!geometry.verticesName.isNull())
                status.error("GEOMETRY for body \"%s\" specifies a VERTICES set (%s) that does "
                             "not exist.", geometry.bodyName.chars(),
                             geometry.verticesName.chars());
            return;
        }
        // A fresh mark for each group keeps messages from before this call from counting as a
        // failure of its indices.
        ZtStatusMark mark(status);
        group->checkVertexIndices(set->coordinates.count(), status);
        if (mark.failed()) {
            status.error("Invlalid vertex in GEOMETRY for body %s.", geometry.bodyName.chars());
            return;
        }
    }
}

void ZaMDMaterialGroup::read(std::istream& in, const ZtArray<ZaMDMaterial*>* materials)
{
    // The text object has to stay alive until parsing is done, because the cursor runs through its
    // characters. The end position is dropped, and failures show only in the global chain.
    ZaMDStreamText text(in);
    ZaMDReadMaterialGroup(*this, materials, text.text(), ZtGlobalStatus());
}

void ZaMDMaterialGroup::readBones(std::istream& in, ZtStatusChain& status)
{
    for (;;) {
        ZtPoint start, end;
        bool atEnd = false;
        // Six numbers make a bone. Running out of input before a start point is the normal end, so
        // 12 numbers give two bones. With 9, the first bone is kept and the missing end point of
        // the second is an error.
        if (!ZaMDReadXYZ(in, start, &atEnd)) {
            if (!atEnd)
                status.error("Unable to read BONE coordinates.");
            return;
        }
        // No end flag is passed because input that stops here is always a failure. ZaMDReadXYZ is
        // silent in that case, so the message below is the only one.
        if (!ZaMDReadXYZ(in, end)) {
            status.error("Unable to read BONE coordinates.");
            return;
        }
        bones.append(ZaMDBone(start, end));
    }
}
