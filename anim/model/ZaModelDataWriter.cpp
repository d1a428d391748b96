// The keyword-form model file writer: a ZaModelData document as "Zel Graphic Model File"
// version 2.00, on a stream or into a file.
//
// Layout: one line feed per line, two blanks per nesting level, rows one level deeper
// than their block, single blanks between values, floats in the stream's own format.
#include <initializer_list>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ZaModelData.h"
#include "ZaModelDataCache.h"
#include "ZaModelDataReader.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

// Stream failure: records message and answers true.
bool streamFailed(std::ostream& out, const char* message = "Unable to write file.")
{
    // A stream's fail state stays set until it is cleared, so one test after a run of writes
    // catches a failure in any of them.
    if (!out.fail())
        return false;
    ZtError("%s", message);
    return true;
}

std::ostream& indent(std::ostream& out, int level)
{
    // Level 3 gives six blanks. The stream is returned so that the caller can go on writing the
    // same line.
    for (int i = 0; i < level; ++i)
        out << "  ";
    return out;
}

void writeFloat(std::ostream& out, float value)
{
    out << static_cast<double>(value);
}

void writeFloats(std::ostream& out, std::initializer_list<float> values)
{
    // The blank goes before each value but the first, which leaves none at the end of the row.
    bool first = true;
    for (float v : values) {
        if (!first)
            out << ' ';
        writeFloat(out, v);
        first = false;
    }
}

// "<keyword>: <value>" at the level; a null value is refused with an error, since the
// reader could not read the line back.
bool writeName(std::ostream& out, int level, const char* keyword, const ZtStr& value,
               const char* section)
{
    // By now the caller has usually written the opening line of its block, so after a refusal it
    // must give up and not write on behind the half block.
    if (value.isNull()) {
        ZtError("No %s to write in %s section.", keyword, section);
        return false;
    }
    indent(out, level) << keyword << ": " << value.chars() << '\n';
    return true;
}

// A stored path written below the data directory as a reference to its variable; the
// document keeps the full path.
ZtStr collapsedPath(const ZtStr& path)
{
    ZtStr copy(path.chars());
    copy.collapseEnvVar(ZtDataDirVariableName());
    return copy;
}

void writeUnits(const ZaModelData& data, std::ostream& out)
{
    // The unit names are written untested. writeSections calls checkUnitNames first, which refuses
    // null names.
    out << "UNITS {\n";
    out << "  LENGTH: ";
    writeFloat(out, data.lengthUnit.scale);
    out << ' ' << data.lengthUnit.name.chars() << '\n';
    out << "  ANGLE: ";
    writeFloat(out, data.angleUnit.scale);
    out << ' ' << data.angleUnit.name.chars() << '\n';
    out << "}\n";
}

bool checkUnitNames(const ZaModelData& data)
{
    if (data.lengthUnit.name.isNull() || data.angleUnit.name.isNull()) {
        ZtError("No unit name to write in UNITS section.");
        return false;
    }
    return true;
}

float writtenAngle(float angle)
{
    // Minus zero compares equal to 0.0f, so this one test catches both signs. A stream would print
    // it as -0.
    return angle == 0.0f ? 0.0f : angle;   // minus zero is written as 0
}

void writeCoordinateSystem(const ZaMDCoordinateSystem& system, std::ostream& out)
{
    out << "  COORDINATE_SYSTEM {\n";
    out << "    TRANSLATION: ";
    writeFloats(out, {system.translation.x, system.translation.y, system.translation.z});
    out << '\n';
    out << "    ROTATION: ";
    // The line stays open after the angles because the axis letters follow on it: angles 0 90 0
    // with the order 3, 1, 2 give "ROTATION: 0 90 0 Z X Y".
    writeFloats(out, {writtenAngle(system.rotation.x), writtenAngle(system.rotation.y),
                      writtenAngle(system.rotation.z)});
    if (streamFailed(out, "Error writing file."))
        return;
    // Values other than 1 to 3 add no letter, so the line can carry fewer letters than the order
    // has entries.
    for (int i = 0; i < system.rotationOrder.count(); ++i) {
        switch (system.rotationOrder[i]) {
        case 1: out << " X"; break;
        case 2: out << " Y"; break;
        case 3: out << " Z"; break;
        default: break;
        }
    }
    out << '\n';
    out << "  }\n";
    // The answer is not needed here: a failure has been recorded as an error, and writeBody finds
    // it by asking for the last status.
    streamFailed(out, "Error writing file.");
}

void writeBody(const ZaMDBody& body, std::ostream& out)
{
    out << "BODY {\n";
    if (!writeName(out, 1, "NAME", body.name, "BODY"))
        return;
    // An ID line is written only for a body that carries an id. On conversion to a model, a body
    // without one is numbered on from the body before it.
    if (body.id.present)
        out << "  ID: " << body.id.value << '\n';
    if (streamFailed(out))
        return;
    writeCoordinateSystem(body.coordinateSystem, out);
    // writeCoordinateSystem returns nothing, so its outcome is read from the newest status. The
    // second error adds which section was being written.
    if (ZtLastStatusIsError()) {
        ZtError("Unable to write COORDINATE_SYSTEM section.");
        return;
    }
    if (!writeName(out, 1, "PARENT_NAME", body.parentName, "BODY"))
        return;
    out << "}\n";
    streamFailed(out);
}

void writeColour(std::ostream& out, const char* keyword, const ZaMDOptional<ZaMDRGB>& colour)
{
    // An absent colour produces no line, which keeps it distinct from a colour that is present and
    // black.
    if (!colour.present)
        return;
    out << "  " << keyword << ": ";
    writeFloats(out, {colour.value.red, colour.value.green, colour.value.blue});
    out << '\n';
}

void writeValue(std::ostream& out, const char* keyword, const ZaMDOptional<float>& value)
{
    if (!value.present)
        return;
    out << "  " << keyword << ": ";
    writeFloat(out, value.value);
    out << '\n';
}

bool writeTexture(const ZaMDTexture& texture, std::ostream& out)
{
    out << "  TEXTURE {\n";
    // A null name is passed on as it is, without collapsing, so that writeName can refuse it. Any
    // other name is written with its data directory collapsed.
    if (!writeName(out, 2, "NAME", texture.name.isNull() ? texture.name : collapsedPath(texture.name),
                   "TEXTURE"))
        return false;
    if (!texture.alphaOverrideImage.isNull())
        out << "    ALPHA_OVERRIDE_IMAGE: " << collapsedPath(texture.alphaOverrideImage).chars() << '\n';
    // Unit 0 gets no line, and neither does a type other than the two tested below. The absence of
    // the line stands for those cases.
    if (texture.unit > 0)
        out << "    UNIT: " << texture.unit << '\n';
    if (texture.type == ZaMDTexture::Environment2D)
        out << "    TYPE: 2D_ENV\n";
    else if (texture.type == ZaMDTexture::CubeEnvironment)
        out << "    TYPE: CUBE_ENV\n";
    out << "  }\n";
    return true;
}

void writeMaterial(const ZaMDMaterial& material, std::ostream& out)
{
    out << "MATERIAL {\n";
    if (!writeName(out, 1, "NAME", material.name, "MATERIAL"))
        return;
    writeColour(out, "EMISSION", material.emission);
    writeColour(out, "AMBIENT", material.ambient);
    writeColour(out, "DIFFUSE", material.diffuse);
    writeColour(out, "SPECULAR", material.specular);
    writeValue(out, "SHININESS", material.shininess);
    writeValue(out, "ALPHA", material.alpha);
    // writeTexture has already recorded its error when it answers false, so the material just
    // stops, without its closing brace.
    for (int i = 0; i < material.textures.count(); ++i)
        if (!writeTexture(material.textures[i], out))
            return;
    out << "}\n";
    streamFailed(out);
}

void writeSliderGroup(const ZaMDSliderGroup& group, std::ostream& out)
{
    out << "SLIDER_GROUP {\n";
    if (!writeName(out, 1, "NAME", group.name, "SLIDER_GROUP"))
        return;
    out << "  SLIDERS {\n";
    // The order of the lines matters: a BLEND effect refers to a slider by its position in this
    // list. A null name is refused, as skipping it would move the later sliders up by one.
    for (int i = 0; i < group.sliders.count(); ++i) {
        if (group.sliders[i].isNull()) {
            ZtError("No slider name to write in SLIDER_GROUP section.");
            return;
        }
        out << "    " << group.sliders[i].chars() << '\n';
    }
    out << "  }\n";
    out << "}\n";
    streamFailed(out);
}

// The BLEND effect, given its slider group.
void writeBlend(const ZaMDBlendVEffects& blend, const ZaMDSliderGroup& group, std::ostream& out)
{
    // This runs before any output and guards the array access at SLIDER_NAME below. The index
    // counts from 0, so a group of 2 sliders takes 0 and 1.
    if (blend.sliderIndex < 0 || blend.sliderIndex >= group.sliders.count()) {
        ZtError("Invalid slider index %d for slider group \"%s\".", static_cast<int>(blend.sliderIndex),
                group.name.chars());
        return;
    }
    out << "    BLEND {\n";
    if (!writeName(out, 3, "SLIDER_GROUP", blend.sliderGroupName, "BLEND"))
        return;
    // The document holds a slider index but the text holds the slider's name: index 1 in a group
    // of "smile" and "blink" is written as "SLIDER_NAME: blink".
    if (!writeName(out, 3, "SLIDER_NAME", group.sliders[blend.sliderIndex], "BLEND"))
        return;
    out << "      VECTORS {\n";
    for (int i = 0; i < blend.vectors.count(); ++i) {
        const ZaMDBlendVEffects::Vector& v = blend.vectors[i];
        out << "        ";
        writeFloats(out, {v.x, v.y, v.z});
        // The vertex index is written as stored, counting from 1, after the three components: "0
        // 0.5 0 12" moves point 12.
        out << ' ' << v.vertexIndex << '\n';
        // Testing after each row ends a long list at the first failed write instead of running
        // through the rest.
        if (streamFailed(out))
            return;
    }
    out << "      }\n";
    out << "    }\n";
    streamFailed(out);
}

void writeFlex(const ZaMDFlexVEffects& flex, std::ostream& out)
{
    out << "    FLEX {\n";
    if (!writeName(out, 3, "BODY", flex.bodyName, "FLEX"))
        return;
    out << "      WEIGHTS {\n";
    for (int i = 0; i < flex.weights.count(); ++i) {
        out << "        ";
        writeFloat(out, flex.weights[i].weighting);
        // The weight comes first and the point second, so "0.5 12" gives point 12 a weight of 0.5.
        out << ' ' << flex.weights[i].vertexIndex << '\n';
        if (streamFailed(out))
            return;
    }
    out << "      }\n";
    out << "    }\n";
    streamFailed(out);
}

// BLEND effects first, then FLEX effects. A BLEND effect whose slider group the document
// lacks cannot be written; it is dropped with a warning, unless an error is newest: the
// warning would hide it from the tests that follow.
void writeEffects(const ZaMDVertices& section, const ZtArray<ZaMDSliderGroup*>& sliderGroups,
                  std::ostream& out)
{
    const ZaMDVertexEffects& effects = section.effects;
    out << "  EFFECTS {\n";
    for (int i = 0; i < effects.blendEffects.count(); ++i) {
        const ZaMDBlendVEffects* blend = effects.blendEffects[i];
        if (!blend)
            continue;
        // The group is needed to turn the effect's slider index into a name, which is why the
        // slider groups are handed down from writeSections.
        const ZaMDSliderGroup* group = ZaMDFindSliderGroup(sliderGroups, blend->sliderGroupName);
        if (!group) {
            if (ZtLastStatusIsError())
                continue;
            if (section.name.isNull())
                ZtWarning("BLEND effect of the missing slider group \"%s\" was not written.",
                          blend->sliderGroupName.chars());
            else
                ZtWarning("BLEND effect of the missing slider group \"%s\" in VERTICES section \"%s\" "
                          "was not written.",
                          blend->sliderGroupName.chars(), section.name.chars());
            continue;
        }
        writeBlend(*blend, *group, out);
        // writeBlend reports through the status alone. An error ends the whole EFFECTS block,
        // while the warning for a missing group above only drops that one effect.
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write BLEND effect.");
            return;
        }
    }
    for (const ZaMDFlexVEffects* flex : effects.flexEffects) {
        if (!flex)
            continue;
        writeFlex(*flex, out);
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write FLEX effect.");
            return;
        }
    }
    out << "  }\n";
}

void writeVertices(const ZaMDVertices& section, const ZtArray<ZaMDSliderGroup*>& sliderGroups,
                   std::ostream& out)
{
    out << "VERTICES {\n";
    // The name is optional here, unlike in most other sections, so a null one leaves out the line
    // and is no error.
    if (!section.name.isNull())
        out << "  NAME: " << section.name.chars() << '\n';
    if (section.coordinates.count() > 0) {
        out << "  COORDINATES {\n";
        for (int i = 0; i < section.coordinates.count(); ++i) {
            const ZtPoint& p = section.coordinates[i];
            out << "    ";
            writeFloats(out, {p.x, p.y, p.z});
            out << '\n';
            if (streamFailed(out))
                return;
        }
        out << "  }\n";
    }
    if (!section.effects.isEmpty()) {
        writeEffects(section, sliderGroups, out);
        // A warning about a dropped BLEND effect is not an error, so it does not stop the section
        // at this point.
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write EFFECTS section.");
            return;
        }
    }
    out << "}\n";
    streamFailed(out);
}

// One list per line: vertex indices separated by single blanks.
void ZaMDWriteIndexList(std::ostream& out, const int* items, int count)
{
    // The items 4, 7 and 9 give "4 7 9". The line feed is left to writeLists.
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out << ' ';
        out << items[i];
    }
}

// One textured list per line: "vertex/texture" entries separated by single blanks.
void ZaMDWriteTVertexIndexList(std::ostream& out, const ZaMDTVertexIndex* items, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out << ' ';
        // Both numbers are written as stored, counting from 1: vertex 4 with texture coordinate 1
        // gives "4/1".
        out << items[i].vertexIndex << '/' << items[i].textureCoordIndex;
    }
}

template <class T, class WriteLine>
bool writeLists(std::ostream& out, const char* keyword, const ZaMDIndexLists<T>& lists, WriteLine line)
{
    // An element kind without lists leaves no empty block behind, and that counts as success.
    if (lists.listCount() <= 0)
        return true;
    out << "    " << keyword << " {\n";
    for (int i = 0; i < lists.listCount(); ++i) {
        out << "      ";
        // The caller passes the function that prints one list, so plain indices and vertex/texture
        // pairs share this loop.
        line(out, lists.list(i), lists.listSize(i));
        out << '\n';
        if (streamFailed(out))
            return false;
    }
    out << "    }\n";
    return true;
}

void writeMaterialGroup(const ZaMDMaterialGroup& group, bool writeBones, std::ostream& out)
{
    out << "  MATERIAL_GROUP {\n";
    if (!writeName(out, 2, "MATERIAL", group.materialName, "MATERIAL_GROUP"))
        return;
    if (writeBones && group.bones.count() > 0) {
        out << "    BONES {\n";
        for (int i = 0; i < group.bones.count(); ++i) {
            const ZaMDBone& b = group.bones[i];
            out << "      ";
            writeFloats(out, {b.start.x, b.start.y, b.start.z, b.end.x, b.end.y, b.end.z});
            out << '\n';
        }
        out << "    }\n";
    }
    // The bone rows are not tested one by one. This single test covers them, because the stream
    // keeps its fail state.
    if (streamFailed(out))
        return;
    // The kinds come in a fixed order, and the || chain stops at the first one that fails, with
    // its error already recorded.
    if (!writeLists(out, "POLYGONS", group.polygons, ZaMDWriteIndexList) ||
        !writeLists(out, "TEXTURED_POLYGONS", group.texturedPolygons, ZaMDWriteTVertexIndexList) ||
        !writeLists(out, "TRIANGLE_STRIPS", group.triangleStrips, ZaMDWriteIndexList) ||
        !writeLists(out, "TEXTURED_TRIANGLE_STRIPS", group.texturedTriangleStrips, ZaMDWriteTVertexIndexList) ||
        !writeLists(out, "LINES", group.lines, ZaMDWriteIndexList))
        return;
    out << "  }\n";
    streamFailed(out);
}

// full: every material group with its bones; otherwise only groups with elements and no
// bones (the bodies are external).
void writeGeometry(const ZaMDGeometry& geometry, bool full, std::ostream& out)
{
    out << "GEOMETRY {\n";
    if (!writeName(out, 1, "BODY", geometry.bodyName, "GEOMETRY"))
        return;
    if (!geometry.verticesName.isNull())
        out << "  VERTICES: " << geometry.verticesName.chars() << '\n';
    if (streamFailed(out))
        return;
    if (geometry.textureCoordinates.count() > 0) {
        out << "  TEXTURE_COORDINATES {\n";
        for (int i = 0; i < geometry.textureCoordinates.count(); ++i) {
            out << "    ";
            writeFloats(out, {geometry.textureCoordinates[i].s, geometry.textureCoordinates[i].t});
            out << '\n';
            if (streamFailed(out))
                return;
        }
        out << "  }\n";
    }
    for (const ZaMDMaterialGroup* group : geometry.materialGroups) {
        // When the bodies are external, bones are not written, so a group without elements would
        // come out as nothing but its material name.
        if (!group || (!full && !group->hasElements()))
            continue;
        writeMaterialGroup(*group, full, out);
        // Each group is followed by this test because writeMaterialGroup returns nothing, and an
        // error in one group must keep the next from being written.
        if (ZtLastStatusIsError()) {
            ZtError("Unable to write MATERIAL_GROUP section.");
            return;
        }
    }
    out << "}\n";
    streamFailed(out);
}

void writeInclude(const ZaMDInclude& include, std::ostream& out)
{
    out << "INCLUDE {\n";
    // As with textures, a null file name skips the collapsing and reaches writeName, which refuses
    // it.
    if (!writeName(out, 1, "FILE_NAME", include.fileName.isNull() ? include.fileName
                                                                   : collapsedPath(include.fileName),
                   "INCLUDE"))
        return;
    out << "  BODY_ID_OFFSET: " << include.bodyIdOffset << '\n';
    // The suffix is required: a null one is an error, not a line left out.
    if (!writeName(out, 1, "BODY_NAME_SUFFIX", include.bodyNameSuffix, "INCLUDE"))
        return;
    out << "}\n";
    streamFailed(out);
}

// Writes each non-null record of an array that written(record) takes; after a written
// record with an error newest, adds message and answers false.
template <class T, class Write, class Written>
bool writeAll(const ZtDArray<T*>& records, const char* message, Write write, Written written)
{
    for (int i = 0; i < records.count(); ++i) {
        if (!records[i] || !written(*records[i]))
            continue;
        // The write functions give no result, so success is read from the newest status. An error
        // that was already newest before the call therefore stops the run too, after this record.
        write(*records[i]);
        if (ZtLastStatusIsError()) {
            ZtError("%s", message);
            return false;
        }
    }
    return true;
}

template <class T, class Write>
bool writeAll(const ZtDArray<T*>& records, const char* message, Write write)
{
    // This form takes all non-null records. It passes a filter that accepts everything on to the
    // one above.
    return writeAll(records, message, write, [](const T&) { return true; });
}

// Everything after the version line.
void writeSections(const ZaModelData& data, std::ostream& out)
{
    // These three lines appear only when they apply. In particular COMBINE_VERTEX_NORMALS is
    // written just for false, so no line means the flag is on.
    if (data.bodiesExternal)
        out << "BODIES: EXTERNAL\n";
    if (data.materialsExternal)
        out << "MATERIALS: EXTERNAL\n";
    if (!data.combineVertexNormals)
        out << "COMBINE_VERTEX_NORMALS: false\n";
    // The unit names must be checked before writeUnits, which uses them without a test.
    if (!checkUnitNames(data))
        return;
    writeUnits(data, out);
    if (streamFailed(out))
        return;

    // With external bodies or materials the section is left out and the test counts as passed, so
    // the later sections are still written.
    if (!data.bodiesExternal &&
        !writeAll(data.bodies, "Unable to write BODY section.",
                  [&](const ZaMDBody& b) { writeBody(b, out); }))
        return;
    if (!data.materialsExternal &&
        !writeAll(data.materials, "Unable to write MATERIAL section.",
                  [&](const ZaMDMaterial& m) { writeMaterial(m, out); }))
        return;
    if (!writeAll(data.sliderGroups, "Unable to write SLIDER_GROUP section.",
                  [&](const ZaMDSliderGroup& g) { writeSliderGroup(g, out); }))
        return;
    // VERTICES needs the slider groups because a BLEND effect stores only the group's name and a
    // slider index, while the text gives the slider's name.
    if (!writeAll(data.vertices, "Unable to write VERTICES section.",
                  [&](const ZaMDVertices& v) { writeVertices(v, data.sliderGroups, out); }))
        return;
    // External bodies change the geometry as well: bones are dropped, and a GEOMETRY section
    // without elements is not written at all.
    const bool full = !data.bodiesExternal;
    if (!writeAll(
            data.geometries, "Unable to write GEOMETRY section.",
            [&](const ZaMDGeometry& g) { writeGeometry(g, full, out); },
            [full](const ZaMDGeometry& g) { return full || g.hasElements(); }))
        return;
    // Only an include's own refusal (a name it cannot write) stops the includes.
    for (int i = 0; i < data.includes.count(); ++i) {
        if (!data.includes[i])
            continue;
        // The mark is new for each include, so an error from before it does not count against this
        // one. The other sections test the newest status instead.
        const ZtStatusMark mark;
        writeInclude(*data.includes[i], out);
        if (mark.failed()) {
            ZtError("Unable to write INCLUDE section.");
            return;
        }
    }
    streamFailed(out);
}

}  // namespace

void ZaModelData::write(std::ostream& out) const
{
    // The title and the version each take a line of their own ahead of everything that
    // writeSections adds.
    out << ZaModelDataFileTitle << '\n' << "v2.00\n";
    if (streamFailed(out))
        return;
    writeSections(*this, out);
}

bool ZaWriteModelFile(const char* path, const std::function<void(std::ostream&)>& write)
{
    // A pending error refuses the save before anything is created: an existing file stays.
    if (!path || ZtLastStatusIsError() || !ZtCheckWritable(path, ZtGlobalStatus())) {
        // The path may be null here, so the message falls back to an empty name.
        ZtError("Unable to open '%s'.", path ? path : "");
        return false;
    }
    // Set once the file is complete, this tells a failure to write from a failure to put the
    // finished file in place.
    bool wrote = false;
    // The callback writes to the name it is given, which need not be path. Its messages use path,
    // the name the caller knows.
    const bool saved = ZtReplaceFile(ZtStr(path), [&](const char* file) {
        ZtCompOFStream out;
        out.open(file, ZtGlobalStatus());
        if (out.fail() || ZtLastStatusIsError()) {
            // The stream is closed on each way out, so the file is no longer open when
            // ZtReplaceFile takes over again.
            out.close(ZtGlobalStatus());
            ZtError("Unable to open '%s'.", path);
            return false;
        }
        write(out);
        // The passed function returns nothing, so an error left as the newest status is what marks
        // the content as unusable. Answering false then reports the save as failed.
        if (ZtLastStatusIsError()) {
            out.close(ZtGlobalStatus());
            ZtError("Unable to write '%s'.", path);
            return false;
        }
        // Closing can still fail, since buffered data may reach the file only now, so the file
        // counts as complete only after this.
        if (!out.close(ZtGlobalStatus())) {
            ZtError("Unable to write '%s'.", path);
            return false;
        }
        wrote = true;
        return true;
    });
    // If the callback failed, it has already added its own message, and no second one is added
    // here.
    if (!saved && wrote)   // complete, but it could not take the output's place
        ZtError("Unable to write '%s'.", path);
    return saved;
}

void ZaModelData::writeFile(const char* path) const
{
    // The document is cached only after a successful save, so a failed one does not leave the
    // cache holding content the file lacks.
    if (ZaWriteModelFile(path, [this](std::ostream& out) { write(out); }))
        ZaStoreInModelDataCache(ZtStr(path), *this);
}
