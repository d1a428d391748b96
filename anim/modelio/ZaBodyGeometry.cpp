// OBJ faces, B-spline surfaces and curves into one body's geometry in model data.
#include <cstdint>
#include <memory>
#include <vector>

#include "ZaSkinImport.h"
#include "ZtNurbs.h"
#include "ZtStatus.h"

namespace {

// Turns the faces, B-spline surfaces and curves of an OBJ document into polygons, lines,
// coordinates and texture coordinates for one body. ZaImportElementsIntoBody walks the three
// element lists and hands each entry to its add function, which places the points and asks the
// builder for their indices. Polygons and lines go straight into material groups inside the model
// data, but coordinates gather in the builder and reach the model data only in finish(). So
// finish() has to follow the last element, or the stored indices point at coordinates that were
// not written. Splines are sampled in SampleResolution steps per direction, 20 steps giving 21
// samples.
const long SampleResolution = 20;

// Groups are matched by address, so the group passed in must be the document's own object and not
// an equal copy.
bool hasGroup(const ZaWFElement& element, const ZaWFGroup* group)
{
    for (const ZaWFGroup* g : element.groups)
        if (g == group)
            return true;
    return false;
}

// Exact comparison without a tolerance: points that differ in the last bit count as different.
bool samePosition(const ZtPoint& a, const ZtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The OBJ vertex at a 1-based index, or null.
const ZaWFVertex* vertexAt(const ZaWFObject& document, int index)
{
    // Zero and negative indices end here too, so the subtraction below cannot wrap around.
    if (index < 1 || static_cast<size_t>(index) > document.vertices.size())
        return nullptr;
    return &document.vertices[static_cast<size_t>(index - 1)];
}

// Takes the point by value and leaves the caller's copy alone. Callers pass coordinates that are
// already scaled, so the transform acts on scaled units.
ZtPoint placed(const ZaSkinElementContext& context, ZtPoint p)
{
    if (context.intoBodyFrame)
        p.transform(context.transform);
    return p;
}

// Goes from the OBJ name to a material id and from there to the model's own name for it, because
// material groups are keyed by that name. With no material under the id the result is an empty
// name, and the element lands in the group of that name.
ZtStr materialNameFor(ZaModel& model, ZaModelData& modelData, const ZaWFMaterialLibrary& library,
                      const ZtStr& objName)
{
    ZaSkinImportTarget target(model, modelData);
    const int id = target.materialId(library, objName, nullptr);
    const ZaMaterial* m = model.findMaterial(id);
    return m ? m->name : ZtStr();
}

// The control points named by the first n references, scaled, as homogeneous points; false
// when the element has fewer references or one names no vertex.
bool controlPoints(const ZaWFObject& document, const ZaWFElement& element, int64_t n, float scale,
                   std::vector<Point4>& out)
{
    // Tested before the resize, so a huge product of counts cannot drive an allocation. Past this
    // test n fits an int, which makes the index cast below lossless.
    if (n < 1 || n > element.vertexIndices().count())
        return false;
    out.resize(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const ZaWFVertex* v = vertexAt(document, element.vertexIndices()[static_cast<int>(i)]);
        if (!v)
            return false;
        // Weight 1 for each point makes the spline non-rational. The body transform is left to the
        // sampled points.
        out[static_cast<size_t>(i)] = Point4{static_cast<double>(v->x * scale), static_cast<double>(v->y * scale),
                                             static_cast<double>(v->z * scale), 1.0};
    }
    return true;
}

void reportBadSpline(const char* kind)
{
    ZtWarning("Unable to import a B-spline %s of the skin: its degree, knots or vertex references are invalid.",
              kind);
}

// Coordinate indices of the samples, given on first use.
struct SampledElement
{
    // A reference, so the state may not outlive the builder. One state serves one spline.
    ZaBodyGeometryBuilder& builder;
    ZtStr materialName;
    std::vector<int> indices;

    // Takes a 0-based sample number and returns a 1-based coordinate index. A negative entry means
    // the sample has no coordinate yet; the reference into the vector stores the new index, so
    // triangles and lines that meet at a sample share one coordinate.
    int indexOf(int sample, const std::vector<ZtPoint>& points)
    {
        int& index = indices[static_cast<size_t>(sample)];
        if (index < 0)
            index = builder.appendCoordinate(points[static_cast<size_t>(sample)]);
        return index;
    }
};

// Braced initializers are evaluated left to right, so new coordinates are appended in the order a,
// b, c.
void addSampledTriangle(int a, int b, int c, const std::vector<ZtPoint>& points, SampledElement& state)
{
    int list[3] = {state.indexOf(a, points), state.indexOf(b, points), state.indexOf(c, points)};
    state.builder.materialGroup(state.materialName)->polygons.appendList(list, 3);
}

}  // namespace

const char* const ZaStrayElementBodyName = "stray_element_body";

// --- The builder

// Body names in model data carry no blanks (the model's conversion writes them as '_').
ZaBodyGeometryBuilder::ZaBodyGeometryBuilder(ZaModelData& data, const ZtStr& name)
    : geometry(nullptr), bodyName(name), modelData(&data)
{
    if (!bodyName.isNull())
        bodyName.replaceAll(" ", "_");
    ZtList<ZaMDGeometry*> found;
    data.findGeometries(found, name);
    // The geometry stays null until ensureGeometry makes it on first need, so a body that receives
    // nothing gets no empty entry.
    if (found.count() == 0)
        return;
    // Continues the first geometry found. Its coordinates are copied in, so new indices follow the
    // old ones: with 8 coordinates present, the next one appended gets index 9 and existing
    // polygons stay correct.
    geometry = *found[0];
    if (const ZaMDVertices* v = data.findVertices(geometry->verticesName))
        coordinates = v->coordinates;
    ZtDLListReadCursor c(geometry->materialGroups);
    for (int i = 0; i < geometry->materialGroups.count(); ++i) {
        // The cursor moves on before the null test, so an empty entry is stepped over. If two
        // groups share a name, the later one receives the new polygons.
        ZaMDMaterialGroup* g = *static_cast<ZaMDMaterialGroup**>(c.data());
        c.next();
        if (g)
            materialGroups[g->materialName] = g;
    }
    textureCoordinates = geometry->textureCoordinates;
    // Values are 1-based, as in the polygons. Filling the map from the existing list lets new
    // faces reuse old texture coordinates.
    for (int i = 0; i < textureCoordinates.count(); ++i)
        textureIndex[std::make_pair(textureCoordinates[i].s, textureCoordinates[i].t)] = i + 1;
}

// Copies the gathered lists into the model data, replacing what the vertex block held. With
// neither coordinates nor texture coordinates it returns before touching anything.
void ZaBodyGeometryBuilder::finish()
{
    if (coordinates.count() == 0 && textureCoordinates.count() == 0)
        return;
    const ZtStr name = bodyName + "_vertices";
    ZaMDVertices* v = modelData->findVertices(name);
    // Looks the block up by name first, so a second call overwrites the same block and does not
    // add another.
    if (!v) {
        ZaMDVertices fresh;
        fresh.name = name;
        v = modelData->addVertices(fresh);
    }
    v->coordinates = coordinates;
    // Coordinates may have been added without any material group being requested, so the geometry
    // can still be null here.
    ensureGeometry();
    geometry->textureCoordinates = textureCoordinates;
    geometry->verticesName = name;
}

void ZaBodyGeometryBuilder::ensureGeometry()
{
    if (geometry)
        return;
    ZaMDGeometry fresh;
    fresh.bodyName = bodyName;
    geometry = modelData->addGeometry(fresh);
}

// Returns the group inside the model data, creating the geometry and the group when needed. The
// pointer is remembered by name, so elements of one material collect in one group.
ZaMDMaterialGroup* ZaBodyGeometryBuilder::materialGroup(const ZtStr& materialName)
{
    ensureGeometry();
    auto it = materialGroups.find(materialName);
    if (it != materialGroups.end())
        return it->second;
    ZaMDMaterialGroup fresh;
    fresh.materialName = materialName;
    ZaMDMaterialGroup* added = geometry->addMaterialGroup(fresh);
    materialGroups[materialName] = added;
    return added;
}

// Keyed by OBJ index and not by position: two OBJ vertices at the same place keep separate
// coordinates. For an index seen before, the point argument is ignored and the first placement
// stands, so one builder should see a single scale and frame.
int ZaBodyGeometryBuilder::coordinateIndex(int objIndex, const ZtPoint& point)
{
    auto it = vertexIndex.find(objIndex);
    if (it != vertexIndex.end())
        return it->second;
    const int index = appendCoordinate(point);
    vertexIndex[objIndex] = index;
    return index;
}

// The count after appending is the 1-based index of the new entry: the first point gets 1. Equal
// points are not merged.
int ZaBodyGeometryBuilder::appendCoordinate(const ZtPoint& point)
{
    coordinates.append(point);
    return coordinates.count();
}

// Reuses an entry only when both floats are equal, whatever texture index the OBJ file used for
// them.
int ZaBodyGeometryBuilder::textureCoordinateIndex(float s, float t)
{
    const std::pair<float, float> key(s, t);
    auto it = textureIndex.find(key);
    if (it != textureIndex.end())
        return it->second;
    textureCoordinates.append(ZaTextureCoords(s, t));
    textureIndex[key] = textureCoordinates.count();
    return textureCoordinates.count();
}

// --- Elements

void ZaBodyWorldTransform(ZtCoordSystem& out, const ZaGenericBody& body)
{
    // The accumulation works on the value already in out, so it has to start from the identity.
    out = ZtIdentityCoordSystem;
    ZaAccumulateBodyTransform(out, &body);
}

ZtStr ZaBodyNameById(const ZaModel& model, int id)
{
    const ZaBody* b = model.body(id);
    return b ? b->name() : ZtStr();
}

// A null group takes elements of all groups. The result counts faces only, not surfaces or curves,
// and includes faces that ZaAddFaceToBodyGeometry then refused or dropped.
int ZaImportElementsIntoBody(ZaModel& model, ZaBodyGeometryBuilder& builder, const ZaWFObject& document,
                             const ZaWFMaterialLibrary& library, int bodyId, const ZaWFGroup* group,
                             bool intoBodyFrame, float scale, ZtArray<bool>* usedFaces,
                             ZtArray<bool>* usedSurfaces, ZtArray<bool>* usedCurves,
                             bool removeRepeatedVertices, bool reportRemovals)
{
    ZaSkinElementContext context(builder, intoBodyFrame, scale);
    if (intoBodyFrame)
        if (const ZaBody* b = model.body(bodyId)) {
            ZtCoordSystem world;
            ZaBodyWorldTransform(world, *b);
            // The body's world transform leads from body to world. Its inverse brings the OBJ
            // points from world coordinates into the body's frame.
            context.transform.setOrthogonalInverse(world);
        }
    int count = 0;
    for (size_t i = 0; i < document.elements.size(); ++i) {
        const ZaWFElement* e = document.elements[i];
        // Elements passed over here are neither counted nor marked as used.
        if (!e || e->kind == 1 || (group && !hasGroup(*e, group)))
            continue;
        ZaAddFaceToBodyGeometry(model, context, document, library, *e, removeRepeatedVertices, reportRemovals);
        // Marked even if the face was dropped, so "used" means handed to this body. The bounds
        // test allows an array shorter than the element list.
        if (usedFaces && static_cast<int>(i) < usedFaces->count())
            (*usedFaces)[static_cast<int>(i)] = true;
        ++count;
    }
    for (size_t i = 0; i < document.bsplineSurfaces.size(); ++i) {
        const ZaWFSurface* s = document.bsplineSurfaces[i];
        if (!s || (group && !hasGroup(s->element, group)))
            continue;
        ZaAddSurfaceToBodyGeometry(model, context, document, library, *s);
        if (usedSurfaces && static_cast<int>(i) < usedSurfaces->count())
            (*usedSurfaces)[static_cast<int>(i)] = true;
    }
    for (size_t i = 0; i < document.bsplineCurves.size(); ++i) {
        const ZaWFCurve* c = document.bsplineCurves[i];
        if (!c || (group && !hasGroup(c->element, group)))
            continue;
        ZaAddCurveToBodyGeometry(model, context, document, library, *c);
        if (usedCurves && static_cast<int>(i) < usedCurves->count())
            (*usedCurves)[static_cast<int>(i)] = true;
    }
    return count;
}

void ZaAddFaceToBodyGeometry(ZaModel& model, ZaSkinElementContext& context, const ZaWFObject& document,
                             const ZaWFMaterialLibrary& library, const ZaWFElement& face,
                             bool removeRepeatedVertices, bool reportRemovals)
{
    // An n of 0 passes this test and ends at the check for fewer than three vertices.
    const int n = face.count();
    if (n < 0 || n > face.vertexIndices().count()) {
        ZtWarning("Unable to import a face of the skin: it references a vertex that does not exist.");
        return;
    }
    std::vector<ZtPoint> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // All references are resolved before anything is added, so a face with a bad one leaves
        // the builder unchanged.
        const ZaWFVertex* v = vertexAt(document, face.vertexIndices()[i]);
        if (!v) {
            ZtWarning("Unable to import a face of the skin: it references a vertex that does not exist.");
            return;
        }
        points[static_cast<size_t>(i)] =
            placed(context, ZtPoint(v->x * context.scale, v->y * context.scale, v->z * context.scale));
    }
    std::vector<bool> removed(static_cast<size_t>(n), false);
    int kept = n;
    // Collects the positions to keep, comparing each point with the last kept one so that a whole
    // run collapses to its first vertex. For points A A B C A the list becomes 0, 2, 3, 4; the
    // closing test then drops 4, leaving A B C.
    if (removeRepeatedVertices && n >= 1) {
        std::vector<int> list(1, 0);
        for (int i = 1; i < n; ++i) {
            if (samePosition(points[static_cast<size_t>(i)], points[static_cast<size_t>(list.back())]))
                removed[static_cast<size_t>(i)] = true;
            else
                list.push_back(i);
        }
        // One test is enough: the entry before the last differs from the last, hence from the
        // first as well. The size condition keeps a lone vertex from being compared with itself.
        if (list.size() > 1 && samePosition(points[static_cast<size_t>(list.back())], points[0])) {
            removed[static_cast<size_t>(list.back())] = true;
            list.pop_back();
        }
        kept = static_cast<int>(list.size());
        if (reportRemovals && kept != n) {
            // The search must stop inside the array, because kept != n means at least one flag is
            // set.
            int first = 0;
            while (!removed[static_cast<size_t>(first)])
                ++first;
            // Reports the position as it stands in the OBJ document, before scaling and placement.
            // The pointer cannot be null, since the loop above resolved the same index.
            const ZaWFVertex& v = *vertexAt(document, face.vertexIndices()[first]);
            ZtStr indices("");
            for (int i = 0; i < face.vertexIndices().count(); ++i)
                indices.appendFormat("%d ", face.vertexIndices()[i]);
            ZtStr text;
            text.format("Duplicate vertex position of %g,%g,%g removed from polygon.  "
                        "Offending OBJ (f)ace element has these vertex indices: ",
                        static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
            text.append(indices.chars());
            text.append("\n");
            ZtWarning(text);
        }
    }
    // Comes before the material lookup and the first coordinate, so a dropped face leaves nothing
    // in the model data. Without removal of repeats, kept equals n and only faces with fewer than
    // three references stop here.
    if (kept < 3) {
        if (reportRemovals)
            ZtWarning("Degenerate polygon removed.");
        return;
    }

    ZaBodyGeometryBuilder& builder = context.builder;
    const ZtStr materialName = materialNameFor(model, *builder.modelData, library, face.material);

    // A face is textured as a whole or not at all: one texture index out of range sends it to the
    // plain polygons. Removed vertices are checked too.
    bool textured = face.textureIndices().count() != 0 && face.textureIndices().count() >= n;
    for (int i = 0; textured && i < n; ++i) {
        const int t = face.textureIndices()[i];
        textured = t >= 1 && static_cast<size_t>(t) <= document.textureCoords.size();
    }
    if (!textured) {
        // Uses the original vertex positions, so the kept vertices stay in face order and carry
        // their own OBJ index.
        std::vector<int> list;
        for (int i = 0; i < n; ++i)
            if (!removed[static_cast<size_t>(i)])
                list.push_back(builder.coordinateIndex(face.vertexIndices()[i], points[static_cast<size_t>(i)]));
        builder.materialGroup(materialName)->polygons.appendList(list.data(), static_cast<int>(list.size()));
        return;
    }
    std::vector<ZaMDTVertexIndex> list;
    for (int i = 0; i < n; ++i) {
        if (removed[static_cast<size_t>(i)])
            continue;
        // OBJ texture indices start at 1, the array at 0; the test above has already proved the
        // range.
        const ZaWFVertex& tc = document.textureCoords[static_cast<size_t>(face.textureIndices()[i] - 1)];
        const int ti = builder.textureCoordinateIndex(tc.x, tc.y);
        const int vi = builder.coordinateIndex(face.vertexIndices()[i], points[static_cast<size_t>(i)]);
        list.push_back(ZaMDTVertexIndex(vi, ti));
    }
    builder.materialGroup(materialName)->texturedPolygons.appendList(list.data(), static_cast<int>(list.size()));
}

void ZaAddSurfaceToBodyGeometry(ZaModel& model, ZaSkinElementContext& context, const ZaWFObject& document,
                                const ZaWFMaterialLibrary& library, const ZaWFSurface& surface)
{
    // A knot vector has as many entries as control points plus order, so the control count is the
    // knot count minus the order: degree 3 with 8 knots gives order 4 and 4 points. The 64-bit
    // type keeps degree + 1 and countU * countV from overflowing.
    const int64_t orderU = static_cast<int64_t>(surface.degreeU) + 1;
    const int64_t orderV = static_cast<int64_t>(surface.degreeV) + 1;
    const int64_t countU = surface.parmU.count() - orderU;
    const int64_t countV = surface.parmV.count() - orderV;
    std::vector<Point4> control;
    // The evaluator needs at least order control points in each direction.
    if (surface.degreeU < 0 || surface.degreeV < 0 || countU < 1 || countV < 1 || countU < orderU ||
        countV < orderV ||
        !controlPoints(document, surface.element, countU * countV, context.scale, control)) {
        reportBadSpline("surface");
        return;
    }
    ZtNurbsSurface nurbs;
    nurbs.uOrder = static_cast<long>(orderU);
    nurbs.vOrder = static_cast<long>(orderV);
    nurbs.uCount = static_cast<long>(countU);
    nurbs.vCount = static_cast<long>(countV);
    // Called after the orders and counts are set, since it receives no sizes itself.
    nurbs.allocate(nullptr, nullptr);
    for (int j = 0; j < countV; ++j)
        for (int i = 0; i < countU; ++i)
            nurbs.rows[j][i] = control[static_cast<size_t>(i + j * countU)];
    for (int k = 0; k < surface.parmU.count(); ++k)
        nurbs.uKnots[k] = surface.parmU[k];
    for (int k = 0; k < surface.parmV.count(); ++k)
        nurbs.vKnots[k] = surface.parmV[k];

    SampledElement state{context.builder, materialNameFor(model, *context.builder.modelData, library,
                                                          surface.element.material),
                         {}};
    const ZtSurfSampleGrid grid(nurbs, SampleResolution);
    const int side = static_cast<int>(SampleResolution) + 1;
    std::vector<ZtPoint> points;
    for (int k = 0; k < grid.samples.count(); ++k) {
        const ZtSurfSample& s = grid.samples[k];
        points.push_back(placed(context, ZtPoint(static_cast<float>(s.x), static_cast<float>(s.y),
                                                 static_cast<float>(s.z))));
    }
    // The index arithmetic below holds only for a full grid of 21 * 21 = 441 points; with any
    // other number the surface adds no triangles.
    if (static_cast<int>(points.size()) != side * side)
        return;
    // -1 marks a sample that has no coordinate yet.
    state.indices.assign(points.size(), -1);
    for (int r = 0; r < side - 1; ++r)
        for (int c = 0; c < side - 1; ++c) {
            // Splits each grid cell along the diagonal from a to a + side + 1. Cell 0 gives
            // triangles 0, 22, 21 and 0, 1, 22, both with the same winding. A whole surface yields
            // 20 * 20 * 2 = 800 triangles.
            const int a = r * side + c;
            addSampledTriangle(a, a + side + 1, a + side, points, state);
            addSampledTriangle(a, a + 1, a + side + 1, points, state);
        }
}

void ZaAddCurveToBodyGeometry(ZaModel& model, ZaSkinElementContext& context, const ZaWFObject& document,
                              const ZaWFMaterialLibrary& library, const ZaWFCurve& curve)
{
    // The same relation as for surfaces: degree 3 with 10 knots gives order 4 and 6 control
    // points. A 2D curve is refused with the same warning as a malformed one.
    const int64_t order = static_cast<int64_t>(curve.degree) + 1;
    const int64_t count = curve.parmU.count() - order;
    std::vector<Point4> control;
    if (curve.is2D || curve.degree < 0 || count < 1 || count < order ||
        !controlPoints(document, curve.element, count, context.scale, control)) {
        reportBadSpline("curve");
        return;
    }
    ZtNurbsCurve nurbs;
    nurbs.order = static_cast<long>(order);
    nurbs.count = static_cast<long>(count);
    nurbs.allocate(nullptr);
    for (int i = 0; i < count; ++i)
        nurbs.points[i] = control[static_cast<size_t>(i)];
    for (int k = 0; k < curve.parmU.count(); ++k)
        nurbs.knots[k] = curve.parmU[k];

    ZtCurveSamples samples;
    ZtSampleNurbsCurve(samples, nurbs, static_cast<unsigned long>(SampleResolution));
    const int n = static_cast<int>(SampleResolution) + 1;
    if (!samples.grid || samples.grid->samples.count() < n)
        return;
    std::vector<ZtPoint> points;
    for (int k = 0; k < n; ++k) {
        const ZtSurfSample& s = samples.grid->samples[k];
        points.push_back(placed(context, ZtPoint(static_cast<float>(s.x), static_cast<float>(s.y),
                                                 static_cast<float>(s.z))));
    }
    SampledElement state{context.builder, materialNameFor(model, *context.builder.modelData, library,
                                                          curve.element.material),
                         std::vector<int>(static_cast<size_t>(n), -1)};
    // Writes the curve as 20 separate two-point lines over 21 coordinates, neighbours sharing
    // their common point. On a closed curve the first and last samples still get a coordinate
    // each.
    for (int i = 0; i < n - 1; ++i) {
        int list[2] = {state.indexOf(i, points), state.indexOf(i + 1, points)};
        context.builder.materialGroup(state.materialName)->lines.appendList(list, 2);
    }
}
