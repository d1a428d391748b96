// The drawable model as a model file, in both forms, and back into the record form.
#include <memory>
#include <vector>

#include "ZaBone.h"
#include "ZaLight.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZagBody.h"
#include "ZagLight.h"
#include "ZagMaterial.h"
#include "ZagModel.h"
#include "ZagSliderGroup.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"

namespace {

// Every body below the reference body, parents before children, children in order.
template <class Visit>
void depthFirst(const ZtDArray<ZagBody*>& bodies, Visit visit)
{
    // The body in slot 0 only supplies the starting children and is not visited itself.
    if (bodies.count() == 0 || !bodies[0])
        return;
    std::vector<ZagBody*> pending;
    const ZagBody* root = bodies[0];
    // Children are pushed in reverse so that the first one is popped first. With A and B under the
    // root and C under A, the stack yields A, C, B.
    for (int i = root->childCount() - 1; i >= 0; --i)
        pending.push_back(root->child(i));
    while (!pending.empty()) {
        ZagBody* b = pending.back();
        pending.pop_back();
        // The visitor runs before b's children are read, so it must neither delete b nor change
        // the tree.
        visit(b);
        for (int i = b->childCount() - 1; i >= 0; --i)
            pending.push_back(b->child(i));
    }
}

// The vertices of an element as model vertices; the owner's own weight stays implied.
void toModelVertices(ZtArray<ZaVertex>& out, ZagVertex* const* vertices, int count, const ZagBody& body)
{
    ZtDArray<ZagSliderGroup*> usedGroups;
    // The count reaches the converter only through the size of out, so the array has to be sized
    // before the call.
    out.setSize(count);
    ZagVertex::toModelVertices(out, vertices, body.id(), body.id(), body.parentId(), body.parentId(), nullptr,
                               usedGroups);
}

void addElementRecords(ZaModel& model, const ZagBody& body)
{
    const int id = body.id();
    for (int i = 0; i < body.elementCount; ++i) {
        const Zag_BodyElement* e = body.elements[i];
        if (!e)
            continue;
        // An element without material refers to no material: id 0.
        const int materialId = e->material ? e->material->id() : 0;
        switch (e->elementType) {
        case Zag_BodyElement::Polygon:
        case Zag_BodyElement::TexturedPolygon: {
            // Both polygon kinds are read through ZagPolygon for the parts they share; the
            // textured class is needed only for its coordinates.
            const auto& p = static_cast<const ZagPolygon&>(*e);
            ZtDArray<ZaVertex> v;
            toModelVertices(v, p.vertices.items(), p.vertexCount, body);
            if (e->elementType == Zag_BodyElement::Polygon) {
                ZaPolygon record;
                record.setBodyId(id);
                record.materialId = materialId;
                record.recordFlag = p.sprite;
                record.setVertices(v);
                model.addPolygon(id, record);
            } else {
                const auto& tp = static_cast<const ZagTexturedPolygon&>(*e);
                ZaTexturedPolygon record;
                record.setBodyId(id);
                record.materialId = materialId;
                record.recordFlag = p.sprite;
                record.setVertices(v);
                ZtDArray<ZaTextureCoords> coords(tp.texCoords);
                // The copy is brought to exactly one coordinate per vertex, whatever length the
                // element's own array has.
                coords.resize(p.vertexCount);
                record.setTextureCoords(coords);
                model.addTexturedPolygon(id, record);
            }
            break;
        }
        case Zag_BodyElement::TMesh:
        case Zag_BodyElement::TexturedTMesh: {
            const auto& m = static_cast<const ZagTMesh&>(*e);
            ZtDArray<int> swaps(m.swapFlags);
            // Missing flags become 0 and surplus ones are cut: three flags on a strip of five
            // vertices gain two zeros.
            swaps.resize(m.vertexCount, 0);
            if (e->elementType == Zag_BodyElement::TMesh) {
                ZaTMesh record;
                record.setBodyId(id);
                record.materialId = materialId;
                toModelVertices(record.vertices, m.vertices.items(), m.vertexCount, body);
                record.swapFlags = swaps;
                model.addTMesh(id, record);
            } else {
                const auto& tm = static_cast<const ZagTexturedTMesh&>(*e);
                ZaTexturedTMesh record;
                record.setBodyId(id);
                record.materialId = materialId;
                toModelVertices(record.vertices, m.vertices.items(), m.vertexCount, body);
                record.swapFlags = swaps;
                ZtDArray<ZaTextureCoords> coords(tm.texCoords);
                coords.resize(m.vertexCount);
                record.setTextureCoords(coords);
                model.addTexturedTMesh(id, record);
            }
            break;
        }
        // Other element kinds have no record form here and are passed over.
        default:
            break;
        }
    }
}

} // namespace

// Reading

void ZagModel::read(std::istream& in, const ZtStr& directory) { read(in, directory, ZtStr()); }

// The header's version picks the format: below 2.0 the stream goes through the record model,
// otherwise through the keyword form. Either way the input is parsed into a temporary first, and
// this model is set only if the newest status is not an error.
void ZagModel::read(std::istream& in, const ZtStr& directory, const ZtStr& fileName)
{
    float version = 0.0f;
    if (!ZaReadModelFileHeader(in, &version)) {
        ZtError("File is not a valid %s.", ZaModelFileTitle);
        return;
    }
    // 1.5 takes the legacy route, while exactly 2.0 already takes the keyword route.
    if (version < 2.0f) {
        auto model = std::make_unique<ZaModel>();
        model->version = version;
        model->readLegacy(in);
        if (!ZtLastStatusIsError())
            setFromLegacyModel(*model);
        return;
    }
    auto data = std::make_unique<ZaModelData>();
    data->read(in, directory, true, fileName);
    if (!ZtLastStatusIsError())
        setFromModelData(*data);
}

// A failed open returns with the model as it was. Once reading has begun, an error leaves the
// model cleared.
void ZagModel::read(const char* path)
{
    ZtCompIFStream in;
    ZtStr directory;
    // An error newest after the open, the stream's or one left before, ends the read.
    if (!ZaOpenModelFile(in, path, "Unable to open \"%s\".", directory) || ZtLastStatusIsError())
        return;
    read(in, directory, ZtStr(path));
    in.close();
    if (ZtLastStatusIsError()) {
        // The overload above reports problems only through the status, so it is checked here and a
        // message naming the path is added.
        ZtError("Unable to read \"%s\".", path);
        clear();
    }
}

// Writing

void ZagModel::write(std::ostream& out) const
{
    ZaModelData data;
    toModelData(data, false);
    data.write(out);
}

// The content is produced by the stream overload inside nested callbacks; ZtReplaceFile supplies
// the name of the file to write, which need not be path.
void ZagModel::write(const char* path) const
{
    // An error already newest refuses the save before anything is created.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to save file \"%s\".", path);
        return;
    }
    if (!ZtCheckWritable(path, ZtGlobalStatus()))
        return;
    const bool saved = ZtReplaceFile(ZtStr(path), [this](const char* file) {
        return ZtWriteCheckedFile(file, [this](std::ostream& out) {
            write(out);
            // write(out) returns nothing, so an error that shows only in the status is turned into
            // a stream failure. Without this the writer could take incomplete output for a
            // finished file.
            if (ZtLastStatusIsError())
                out.setstate(std::ios::badbit);
        });
    });
    if (!saved || ZtLastStatusIsError())
        ZtError("Unable to save file \"%s\".", path);
}

// Spaces become underscores, so "left arm" is written as "left_arm". Definitions and references
// both pass through here, which keeps them matching in the file. A null name is returned
// unchanged.
ZtStr ZagModel::exportName(const ZtStr& name)
{
    if (name.isNull())
        return name;
    ZtStr out(name.chars());
    out.replaceAll(" ", "_");
    return out;
}

void ZagModel::toModelData(ZaModelData& data, bool bodiesOnly) const
{
    data.combineVertexNormals = combineVertexNormals;
    data.lengthUnit = ZaMDUnit("INCHES", 1.0f);
    data.angleUnit = ZaMDUnit("RADIANS", 1.0f);
    // With bodiesOnly set, materials, slider groups and geometry are left out, and just the
    // settings and the body hierarchy are filled in.
    if (!bodiesOnly) {
        for (int i = 0; i < materials.count(); ++i) {
            if (!materials[i])
                continue;
            ZaMDMaterial section;
            materials[i]->toModelData(section);
            // The material groups name it by its export name.
            section.name = exportName(section.name);
            data.addMaterial(section);
        }
        for (int i = 0; i < sliderGroups.count(); ++i) {
            if (!sliderGroups[i])
                continue;
            ZaMDSliderGroup section;
            sliderGroups[i]->toModelData(section);
            data.addSliderGroup(section);
        }
    }
    // Since parents are visited first, a body's section is added after that of the parent it
    // names.
    depthFirst(bodies, [&](ZagBody* b) {
        const ZtStr name = exportName(b->name());
        ZaMDBody section;
        section.name = name;
        section.id.set(b->id());
        section.coordinateSystem = ZaMDCoordinateSystemFromTransform(b->localTransformRef());
        const ZagBody* parent = b->parent();
        // A body directly under body 0, or one without a parent pointer, is attached to GLOBAL,
        // because body 0 gets no section of its own.
        if (b->parentId() != 0 && parent)
            section.parentName = exportName(parent->name());
        else
            section.parentName = "GLOBAL";
        data.addBody(section);
        if (!bodiesOnly)
            exportBodyGeometry(data, b, name, b->vertices);
    });
}

void ZagModel::fillLegacyModel(ZaModel& model) const
{
    model.combineVertexNormals = combineVertexNormals;
    // depthFirst leaves out body 0, so the reference body is added separately, before any body
    // that may hang from it.
    model.addReferenceBody();
    for (int i = 0; i < materials.count(); ++i) {
        if (!materials[i])
            continue;
        ZaMaterial m;
        materials[i]->toLegacyMaterial(m);
        model.addMaterial(m);
    }
    for (const ZagLight* light : lights)
        if (light)
            model.addLight(*light);
    for (const ZaLightingModel* lm : lightingModels)
        if (lm)
            model.addLightingModel(*lm);
    depthFirst(bodies, [&](ZagBody* b) {
        ZaBody record;
        b->fillBodyObj(record);
        // A refused record skips that body's elements and bones only; the walk still goes on to
        // its children.
        if (!model.addBody(record))
            return;
        // Vertices are restored before addElementRecords converts them, as exportBodyGeometry also
        // does before reading them.
        b->restoreAllVertices();
        addElementRecords(model, *b);
        for (int k = 0; k < b->bones.count(); ++k) {
            const ZagBone& bone = b->bones[k];
            ZaBone r;
            r.bodyId = b->id();
            r.materialId = bone.material ? bone.material->id() : 0;
            r.start = bone.start;
            r.end = bone.end;
            model.addBone(r);
        }
    });
}
