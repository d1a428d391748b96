// What a message already newest on the global chain does to the model data's readers,
// writers, saves, passes and merges: an error stops each where it says, a warning never.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaModelDataReader.h"
#include "ZtSStream.h"

namespace {

using Texts = std::vector<std::string>;

// A record-form file: body 1 "hips" under body 0, material 1 and one triangle of body 1.
const std::string kLegacyFile = "Zel Graphic Model File\nv1.30\n"
                                "   X\n hips\n 1\n ReferenceSystemZero\n 0\n"
                                "  1 0 0\n  0 1 0\n  0 0 1\n  0 0 0\n"
                                "M   1  skin\n3   0.5   0.5   0.5\n0\n"
                                "F   1   1   3\n0 0 0   -1\n1 0 0   -1\n0 1 0   -1\n";

// A keyword-form file: two bodies, a material, vertices and a geometry of body a.
const std::string kKeywordFile = "Zel Graphic Model File\nv2.00\n"
                                 "BODY {\n  NAME: a\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n"
                                 "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: GLOBAL\n}\n"
                                 "BODY {\n  NAME: b\n  COORDINATE_SYSTEM {\n    TRANSLATION: 1 0 0\n"
                                 "    ROTATION: 0 0 0 Z Y X\n  }\n  PARENT_NAME: a\n}\n"
                                 "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 1 1\n}\n"
                                 "VERTICES {\n  NAME: a_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n"
                                 "    0 1 0\n  }\n}\n"
                                 "GEOMETRY {\n  BODY: a\n  VERTICES: a_vertices\n  MATERIAL_GROUP {\n"
                                 "    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";

// What a target file holds before a save. Finding it unchanged afterwards shows that a stopped
// save did not touch the file.
const std::string kOldContent = "old content\n";

// The first token of every line, a trailing colon cut off: the shape of a written file.
std::string keywords(const std::string& text)
{
    // Cuts a text down to one token per line, so that a row can state where output stopped without
    // repeating its numbers. The line "  NAME: a" gives NAME, and the coordinate rows 0 0 0, 1 0 0
    // and 0 1 0 give "0 1 0".
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        // The empty test comes first because back() must not be called on an empty string, which
        // is what a blank line gives.
        if (!word.empty() && word.back() == ':')
            word.pop_back();
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// The record letters of a record-form text (lines whose first token is one letter).
std::string recordLetters(const std::string& text)
{
    // Upper and lower case are different records here, such as F for a polygon and f for a
    // flexible one. Lines that start with a number add nothing, even when it is a single digit.
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word.size() == 1 && std::string("XMGIBFPTtfm").find(word[0]) != std::string::npos)
            out += word;
    }
    return out;
}

std::string dataSummary(const ZaModelData& d)
{
    // Slider groups and units are not part of this summary, so rows about them use a describer of
    // their own.
    return "bodies " + std::to_string(d.bodies.count()) + ", materials " + std::to_string(d.materials.count()) +
           ", vertices " + std::to_string(d.vertices.count()) + ", geometries " +
           std::to_string(d.geometries.count()) + ", includes " + std::to_string(d.includes.count());
}

std::string modelSummary(const ZaModel& m)
{
    return "bodies " + std::to_string(m.bodyCount()) + ", materials " + std::to_string(m.materials.count()) +
           ", polygons " + std::to_string(m.polygons.size());
}

// An existing output file and what is beside it after a save.
std::string savedSummary(const ScratchDir& dir, const std::string& name)
{
    // The directory is listed along with the file's content, so a temporary file left behind by a
    // save would show up as an extra entry.
    const std::string text = readFile(dir.at(name));
    std::string entries;
    for (const std::string& e : dir.entries())
        entries += (entries.empty() ? "" : " ") + e;
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the model file's first line.
    const char* kind = text == kOldContent                               ? "old file"
                       : text.rfind("Zel Graphic Model File\n", 0) == 0 ? "model file"
                                                                         : "other file";
    // One operand has to be a std::string, because two character pointers cannot be added.
    return kind + std::string("; entries: ") + entries;
}

std::string lengthUnitName(const ZaModelData& d)
{
    return d.lengthUnit.name.chars();
}

std::string sliderGroupCount(const ZaModelData& d)
{
    return "slider groups " + std::to_string(d.sliderGroups.count());
}

ZaModelData keywordData()
{
    // Rows must call this before they leave the pending message: with an error already on the
    // chain the read would stop and the data would come back empty.
    ZaModelData d;
    std::istringstream in(kKeywordFile);
    d.readWithHeader(in, ZtStr("."), false);
    return d;
}

ZaModel legacyModel()
{
    // As with keywordData, this must run while the chain is still free of errors.
    ZaModel m;
    std::istringstream in(kLegacyFile);
    m.read(in, ZtStr("."));
    return m;
}

// A run that reads the text as a model, the pending message left after the stream is made.
std::function<std::string(const std::function<void()>&)> modelRead(const std::string& text)
{
    // The text is captured by value because the returned function runs long after this call, when
    // a reference to the argument might no longer be valid.
    return [text](const std::function<void()>& leave) {
        ZaModel m;
        std::istringstream in(text);
        // Placed directly before the read, so that the read is the first code to meet the pending
        // message.
        leave();
        m.read(in, ZtStr("."));
        return modelSummary(m);
    };
}

// A run that reads the text's sections into empty model data and describes them so.
std::function<std::string(const std::function<void()>&)> sectionsRead(
    const std::string& text, std::string (*describe)(const ZaModelData&))
{
    // The text holds bare sections without the two header lines, since readSections begins after
    // them. What a stopped read leaves depends on the section: UNITS has already stored its unit
    // by the time the error is noticed, while MATERIAL and SLIDER_GROUP add nothing.
    return [text, describe](const std::function<void()>& leave) {
        ZaModelData d;
        std::istringstream in(text);
        leave();
        d.readSections(in, ZtStr("."));
        return describe(d);
    };
}

// Writes the text to m.mdl of a new scratch directory, leaves the pending message and reads
// the file by its path.
void readFromFile(const std::string& text, const std::function<void()>& leave,
                  const std::function<void(const char*)>& read)
{
    // The directory object lives until the end of the function, so the file is still there while
    // read uses its path.
    ScratchDir dir("pending");
    writeFile(dir.at("m.mdl"), text);
    // Left only after the file is written, so that preparing the file cannot add to or be affected
    // by the chain.
    leave();
    read(dir.at("m.mdl").c_str());
}

// A save over an old m.mdl of a new scratch directory, the pending message left just before,
// and what the directory holds after it.
std::string savedOverOld(const std::function<void()>& leave, const std::function<void(const char*)>& save,
                         std::string (*summary)(const ScratchDir&, const std::string&))
{
    ScratchDir dir("pending");
    // The old content goes in before the pending message, so the save finds an existing target and
    // the message is the last thing to happen before it.
    writeFile(dir.at("m.mdl"), kOldContent);
    leave();
    save(dir.at("m.mdl").c_str());
    // The summary is built while the directory still exists; it has to look at the files before
    // dir goes out of scope.
    return summary(dir, "m.mdl");
}

// The shape of the model data as written, the pending message left just before.
std::string writtenKeywords(const ZaModelData& d, const std::function<void()>& leave)
{
    // A caller's argument such as keywordData() is evaluated before this body runs, so the data is
    // complete by the time leave() is called.
    ZtOSStream out;
    leave();
    d.write(out);
    // Whatever reached the stream before a stop stays in it, and that is how the stopped outcomes
    // show the exact point at which writing ended.
    return keywords(out.text());
}

// The head of a saved model file (or "old file" when the save left it) and the count of
// entries beside it.
std::string savedHead(const ScratchDir& dir, const std::string& name)
{
    // The first 29 characters are the two header lines: 23 for the title line and 6 for "v2.00",
    // each with its newline. That shows which form was saved.
    const std::string text = readFile(dir.at(name));
    return std::string(text == kOldContent ? "old file" : text.substr(0, 29)) + "; entries " +
           std::to_string(dir.entries().size());
}

// Only x is given, since a row needs just enough to recognise the vertex in the output. The effect
// is allocated here and handed over to the vertex.
ZaVertex vertexWithFlex(float x, float weight)
{
    ZaVertex v;
    v.set(x, 0.0f, 0.0f);
    ZaVertexFlexEffect* flex = new ZaVertexFlexEffect;
    flex->weight = weight;
    v.addEffect(flex);
    return v;
}

// One row of the table. The same call is run once for each kind of pending message and has just
// two possible results: the clean one, or the stopped one when the pending message is an error.
struct Case
{
    const char* what;
    // Runs the call once (prepared inputs are made inside, before the pending message is
    // left, through the setup argument) and describes what it read, wrote or merged.
    std::function<std::string(const std::function<void()>& leave)> run;
    std::string clean;          // the outcome with nothing or a warning pending
    // Each text begins with E for an error or W for a warning, so a message that changed its
    // severity would not match.
    Texts cleanMessages;        // what the call adds then, newest first
    std::string stopped;        // the outcome with an error pending
    // An empty list means that the call stops without reporting anything itself. The pending
    // message is not listed in either field; it is added when the results are compared.
    Texts stoppedMessages;      // what the call adds then
};

TEST(PendingStatus, ModelDataStopsOnAPendingErrorOnly)
{
    // The stopped outcomes record where each call first looks at the chain, not merely that it
    // stops. Moving such a test, adding one or removing one changes how much is read or written
    // before the stop, and so changes the row. A row whose stopped outcome equals its clean one
    // documents a call that makes no such test.
    const std::vector<Case> cases = {
        // --- record form by stream and by path
        {"ZaModel::read, record form", modelRead(kLegacyFile),
         "bodies 1, materials 1, polygons 1", {},
         "bodies 0, materials 0, polygons 0",
         {"E: Unable to read first object from file.", "E: Unable to read body data."}},
        {"ZaModel::readLegacy",
         [](const std::function<void()>& leave) {
             ZaModel m;
             std::istringstream in(kLegacyFile);
             float version = 0;
             // The two header lines are read here by hand, while the chain is clean, because
             // readLegacy starts at the first record. Only the record reader then meets the
             // pending message.
             ZaReadModelFileHeader(in, &version);
             m.version = version;
             leave();
             m.readLegacy(in);
             return modelSummary(m);
         },
         "bodies 1, materials 1, polygons 1", {},
         "bodies 0, materials 0, polygons 0",
         {"E: Unable to read first object from file.", "E: Unable to read body data."}},
        {"ZaModel::read, keyword form", modelRead(kKeywordFile),
         "bodies 2, materials 1, polygons 1", {},
         "bodies 0, materials 0, polygons 0", {"E: Unable to read BODY section."}},
        {"ZaModel::readFile",
         [](const std::function<void()>& leave) {
             ZaModel m;
             // Unlike read on a stream, the call by path adds no message under a pending error,
             // hence the empty list in this row.
             readFromFile(kLegacyFile, leave, [&m](const char* path) { m.readFile(path); });
             return modelSummary(m);
         },
         "bodies 1, materials 1, polygons 1", {},
         "bodies 0, materials 0, polygons 0", {}},
        {"ZaBodyHierarchy::read",
         [](const std::function<void()>& leave) {
             ZaBodyHierarchy h;
             // The header lines are still in the stream here, so this reader, unlike readLegacy,
             // gets past them itself.
             std::istringstream in(kLegacyFile);
             leave();
             h.read(in);
             return "bodies " + std::to_string(h.bodyCount);
         },
         "bodies 2", {},
         "bodies 0", {"E: Unable to read first object from file.", "E: Unable to read body data."}},
        {"ZaBodyHierarchy::readFile",
         [](const std::function<void()>& leave) {
             ZaBodyHierarchy h;
             // Gives the same empty hierarchy as the stream read, but again without messages of
             // its own.
             readFromFile(kLegacyFile, leave, [&h](const char* path) { h.readFile(path); });
             return "bodies " + std::to_string(h.bodyCount);
         },
         "bodies 2", {}, "bodies 0", {}},
        {"ZaModel::writeLegacy",
         [](const std::function<void()>& leave) {
             // Built before the message is left, so writing starts from a complete model of one
             // body, one material and one polygon, which gives the letters X, M and F.
             const ZaModel m = legacyModel();
             ZtOSStream out;
             leave();
             m.writeLegacy(out);
             return recordLetters(out.text());
         },
         "XMF", {},
         // The body's error is seen after the next element, the first material.
         "XM", {"E: Unable to write material.", "E: Unable to write body."}},
        {"ZaModel::writeLegacyFile over an existing file",
         [](const std::function<void()>& leave) {
             const ZaModel m = legacyModel();
             // With an error pending the save fails before the target is replaced: the old content
             // remains, and no second file appears beside it.
             return savedOverOld(leave, [&m](const char* path) { m.writeLegacyFile(path); }, savedSummary);
         },
         "model file; entries: m.mdl", {},
         "old file; entries: m.mdl", {"E: Unable to open '<dir>/m.mdl'."}},
        {"ZaModel::writeFile over an existing file",
         [](const std::function<void()>& leave) {
             const ZaModel m = legacyModel();
             // savedHead is used here to show the version: the model came from a v1.30 text but is
             // saved in the v2.00 keyword form. Under an error it stops in the conversion, before
             // the file is opened.
             return savedOverOld(leave, [&m](const char* path) { m.writeFile(path); }, savedHead);
         },
         "Zel Graphic Model File\nv2.00\n; entries 1", {},
         "old file; entries 1", {"E: Unable to convert to zel format v2.0."}},

        {"ZaModel::writeFile, a dropped blend effect does not hide the error",
         [](const std::function<void()>& leave) {
             // The model has no slider group of this name, so the conversion drops the effect and
             // warns. If that warning were put on top of the pending error, a test of the newest
             // message alone would see a warning and go on to save. The stopped list therefore
             // holds no warning, and the old file must remain.
             ZaModel m = legacyModel();
             ZaVertexBlendEffect* blend = new ZaVertexBlendEffect;
             blend->sliderGroup = "gone";
             blend->sliderName = "smile";
             // The text behind legacyModel has one polygon, so index 0 is its triangle.
             m.polygons[0]->vertices[0].addEffect(blend);
             return savedOverOld(leave, [&m](const char* path) { m.writeFile(path); }, savedHead);
         },
         "Zel Graphic Model File\nv2.00\n; entries 1",
         {"W: Blend effects of body \"hips\" name a slider group, \"gone\", that does not exist; they were "
          "dropped."},
         "old file; entries 1", {"E: Unable to convert to zel format v2.0."}},

        // --- elements of the record form
        {"ZaMaterial::read",
         [](const std::function<void()>& leave) {
             ZaMaterial m;
             // Set by hand, because there is no file header in this text to take it from.
             m.fileVersion = 1.3f;
             // The reader starts after the record letter M. Two attributes follow, and a 0 closes
             // the material. With an error pending the first attribute is stored and the second is
             // not.
             std::istringstream in("1  skin\n3   0.5 0.5 0.5\n5   10\n0\n");
             leave();
             m.read(in);
             return "attributes " + std::to_string(m.attributes.count());
         },
         "attributes 2", {},
         // The loop ends after the first attribute, without a message of its own.
         "attributes 1", {}},
        {"ZaMaterial::read with a texture",
         [](const std::function<void()>& leave) {
             ZaMaterial m;
             m.fileVersion = 1.3f;
             // The line with 100 opens a texture and -1 closes it; the attribute and the closing 0
             // of the material come after. When stopped, the texture is already in the list
             // although its file name was never accepted, so it counts as 1.
             std::istringstream in("1  skin\n100 1 \"a.tif\"\n-1\n3   0.5 0.5 0.5\n0\n");
             leave();
             m.read(in);
             return "textures " + std::to_string(m.textures.count()) + ", attributes " +
                    std::to_string(m.attributes.count());
         },
         "textures 1, attributes 1", {},
         "textures 1, attributes 0", {"E: Unable to read texture data.", "E: Unable to read texture file name."}},
        {"ZaMaterial::write",
         [](const std::function<void()>& leave) {
             ZaMaterial m;
             m.id = 1;
             m.name = "skin";
             ZaTexture t;
             t.fileName = "a.tif";
             // Two equal textures, so that a stop between them is visible: the clean output has
             // the pair 100 -1 twice and then the closing 0, and the stopped one has a single pair
             // and no 0.
             m.textures.append(t);
             m.textures.append(t);
             std::ostringstream out;
             leave();
             m.write(out);
             return keywords(out.str());
         },
         "M 100 -1 100 -1 0", {},
         "M 100 -1", {"E: Unable to write texture data."}},
        {"ZaVertex::read",
         [](const std::function<void()>& leave) {
             ZaVertex v;
             // Three coordinates, then two flex entries of the form "2 weight", then -1 as the
             // end. The expected count is one stored effect, not two, so it must not be read as
             // the number of entries. With an error pending none is kept.
             std::istringstream in("1 2 3 2 0.5 2 0.25 -1\n");
             leave();
             v.read(in, nullptr);
             return "effects " + std::to_string(v.effects.count());
         },
         "effects 1", {},
         "effects 0", {"E: Unable to read flex effect."}},
        {"ZaVertex::write",
         [](const std::function<void()>& leave) {
             ZaVertex v = vertexWithFlex(1.0f, 0.5f);
             // A second effect with its default weight, written as "2 0.0". The stopped output
             // ends after "2 0.5 ", which places the test after each effect and before the closing
             // -1.
             v.addEffect(new ZaVertexFlexEffect);
             std::ostringstream out;
             // Fixed notation with one decimal makes the expected text exact, such as 1.0 for the
             // x coordinate.
             out.setf(std::ios::fixed, std::ios::floatfield);
             out.precision(1);
             leave();
             v.write(out);
             return out.str();
         },
         "1.0   0.0   0.0   2 0.5 2 0.0 -1\n", {},
         "1.0   0.0   0.0   2 0.5 ", {"E: Unable to write effect."}},
        {"ZaVertex::write, a blend effect left out",
         [](const std::function<void()>& leave) {
             ZaVertex v;
             v.set(1.0f, 0.0f, 0.0f);
             // The record form has no place for a blend effect, so the vertex is written without
             // it and a warning follows. Under a pending error the output is the same, but the
             // warning is held back so that the error stays newest.
             v.addEffect(new ZaVertexBlendEffect);
             std::ostringstream out;
             out.setf(std::ios::fixed, std::ios::floatfield);
             out.precision(1);
             leave();
             v.write(out);
             return out.str();
         },
         "1.0   0.0   0.0   -1\n",
         {"W: 1 blend vertex effect(s) left out: the record form of the model file cannot hold blend effects."},
         // Nothing is tested after the vertex; the warning does not cover the error.
         "1.0   0.0   0.0   -1\n", {}},
        {"ZaPolygon::write",
         [](const std::function<void()>& leave) {
             ZaPolygon p;
             p.bodyId = 1;
             p.materialId = 1;
             ZtDArray<ZaVertex> outline;
             // The x values 0, 1 and 0 are the first tokens of the three vertex lines, so "F 0.0"
             // alone means that writing stopped after the first vertex.
             outline.resize(3);
             outline[1].set(1.0f, 0.0f, 0.0f);
             outline[2].set(0.0f, 1.0f, 0.0f);
             p.setVertices(outline);
             std::ostringstream out;
             out.precision(1);
             leave();
             p.write(out);
             return keywords(out.str());
         },
         "F 0.0 1.0 0.0", {},
         "F 0.0", {"E: Unable to write vertex."}},
        {"ZaFlexiblePolygon::write",
         [](const std::function<void()>& leave) {
             ZaFlexiblePolygon f;
             // Each flexible vertex shows as a pair of tokens, "0 0.0". The clean output has two
             // pairs, and the stopped one ends after the first.
             f.setVertexCount(2);
             std::ostringstream out;
             out.precision(1);
             leave();
             f.write(out);
             return keywords(out.str());
         },
         "f 0 0.0 0 0.0", {},
         "f 0 0.0", {"E: Unable to write flexible vertex."}},

        // --- passes over a model
        {"ZaModel::triangulateBody",
         [](const std::function<void()>& leave) {
             ZaModel m;
             // The body below is created with parent 0, so the reference body has to be there
             // first.
             m.addReferenceBody();
             ZaBody* b = m.createBody(1, 0, "hips", ZtCoordSystem());
             ZaPolygon quad;
             quad.bodyId = 1;
             ZtDArray<ZaVertex> outline;
             // Vertex 0 keeps its default position and the other three are set to make a unit
             // square, which splits into two triangles.
             outline.resize(4);
             outline[1].set(1.0f, 0.0f, 0.0f);
             outline[2].set(1.0f, 1.0f, 0.0f);
             outline[3].set(0.0f, 1.0f, 0.0f);
             quad.setVertices(outline);
             m.addPolygon(1, quad);
             leave();
             m.triangulateBody(b);
             // Polygons are counted in the model and in the body, because triangulating has to
             // change both lists together. A stop halfway would show as two different numbers.
             return "model polygons " + std::to_string(m.polygons.size()) + ", body polygons " +
                    std::to_string(b->polygons().count());
         },
         "model polygons 2, body polygons 2", {},
         // Stopped before the body's polygons are taken out, so none is lost.
         "model polygons 1, body polygons 1", {}},
        {"ZaModel::createBodyWithMeshes",
         [](const std::function<void()>& leave) {
             ZaModel m;
             m.addReferenceBody();
             leave();
             // The null result is the only sign of the stop, as the call adds no message, so a
             // caller has to check the pointer.
             const ZaBody* b = m.createBodyWithMeshes(1, 0, "hips", ZtCoordSystem(), 1, nullptr);
             return std::string(b ? "body" : "null");
         },
         "body", {}, "null", {}},

        // --- the keyword form
        {"ZaModelData::write",
         [](const std::function<void()>& leave) { return writtenKeywords(keywordData(), leave); },
         "Zel v2.00 UNITS LENGTH ANGLE } BODY NAME COORDINATE_SYSTEM TRANSLATION ROTATION } PARENT_NAME } "
         "BODY NAME COORDINATE_SYSTEM TRANSLATION ROTATION } PARENT_NAME } MATERIAL NAME DIFFUSE } "
         "VERTICES NAME COORDINATES 0 1 0 } } GEOMETRY BODY VERTICES MATERIAL_GROUP MATERIAL POLYGONS 1 } } }",
         {},
         // Inside the first BODY, right after its COORDINATE_SYSTEM.
         "Zel v2.00 UNITS LENGTH ANGLE } BODY NAME COORDINATE_SYSTEM TRANSLATION ROTATION }",
         {"E: Unable to write BODY section.", "E: Unable to write COORDINATE_SYSTEM section."}},
        {"ZaModelData::write, bodies external: a GEOMETRY left out is not followed by a test",
         [](const std::function<void()>& leave) {
             ZaModelData d;
             // Bodies and materials are declared external so that the geometries may name a, b and
             // skin, none of which this data contains.
             d.bodiesExternal = true;
             d.materialsExternal = true;
             ZaMDGeometry bonesOnly;
             bonesOnly.bodyName = "a";
             ZaMDMaterialGroup bones;
             bones.materialName = "skin";
             // This geometry has bones and no polygons, and it does not appear in the output at
             // all. It is added first so that the row can show that skipping it does not look at
             // the chain; the stop comes only inside the second one.
             bones.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0)));
             bonesOnly.addMaterialGroup(bones);
             d.addGeometry(bonesOnly);
             ZaMDGeometry surface;
             surface.bodyName = "b";
             surface.verticesName = "b_vertices";
             ZaMDMaterialGroup polygons;
             polygons.materialName = "skin";
             addList(polygons.polygons, {1, 2, 3});
             surface.addMaterialGroup(polygons);
             d.addGeometry(surface);
             return writtenKeywords(d, leave);
         },
         "Zel v2.00 BODIES MATERIALS UNITS LENGTH ANGLE } GEOMETRY BODY VERTICES MATERIAL_GROUP MATERIAL "
         "POLYGONS 1 } } }",
         {},
         // The first test is the one after the written GEOMETRY's material group.
         "Zel v2.00 BODIES MATERIALS UNITS LENGTH ANGLE } GEOMETRY BODY VERTICES MATERIAL_GROUP MATERIAL "
         "POLYGONS 1 } }",
         {"E: Unable to write GEOMETRY section.", "E: Unable to write MATERIAL_GROUP section."}},
        {"ZaModelData::write, a BLEND of a missing slider group is dropped without hiding the error",
         [](const std::function<void()>& leave) {
             ZaModelData d;
             // Without a pending error the BLEND is dropped with a warning and the FLEX effect is
             // written. With one, the warning is held back, so the first look at the newest
             // message, after the FLEX effect, still finds the error.
             d.addVertices(verticesWithBlendOfMissingGroup("a_vertices", "a", 1));
             return writtenKeywords(d, leave);
         },
         "Zel v2.00 UNITS LENGTH ANGLE } VERTICES NAME EFFECTS FLEX BODY WEIGHTS 0.5 } } } }",
         {"W: BLEND effect of the missing slider group \"gone\" in VERTICES section \"a_vertices\" was not "
          "written."},
         // Stopped after the FLEX effect, the first test of the newest message.
         "Zel v2.00 UNITS LENGTH ANGLE } VERTICES NAME EFFECTS FLEX BODY WEIGHTS 0.5 } }",
         {"E: Unable to write VERTICES section.", "E: Unable to write EFFECTS section.",
          "E: Unable to write FLEX effect."}},
        {"ZaModelData::write, INCLUDE sections have no test of their own",
         [](const std::function<void()>& leave) {
             // Two sections are used because a test between them would leave the second INCLUDE
             // out of the stopped output. Both are written, so the two outcomes are the same.
             ZaModelData d;
             d.bodiesExternal = true;
             d.materialsExternal = true;
             ZaMDInclude include;
             include.fileName = "left.mdl";
             include.bodyNameSuffix = "_L";
             d.addInclude(include);
             include.fileName = "right.mdl";
             include.bodyNameSuffix = "_R";
             d.addInclude(include);
             return writtenKeywords(d, leave);
         },
         "Zel v2.00 BODIES MATERIALS UNITS LENGTH ANGLE } INCLUDE FILE_NAME BODY_ID_OFFSET BODY_NAME_SUFFIX } "
         "INCLUDE FILE_NAME BODY_ID_OFFSET BODY_NAME_SUFFIX }",
         {},
         "Zel v2.00 BODIES MATERIALS UNITS LENGTH ANGLE } INCLUDE FILE_NAME BODY_ID_OFFSET BODY_NAME_SUFFIX } "
         "INCLUDE FILE_NAME BODY_ID_OFFSET BODY_NAME_SUFFIX }",
         {}},
        {"ZaModelData::writeFile over an existing file",
         [](const std::function<void()>& leave) {
             ZaModelData d;
             // One material is enough to make a valid file; the row is about what happens to the
             // target, not about the content.
             d.addMaterial(materialSection("skin", 1.0f));
             return savedOverOld(leave, [&d](const char* path) { d.writeFile(path); }, savedSummary);
         },
         "model file; entries: m.mdl", {},
         "old file; entries: m.mdl", {"E: Unable to open '<dir>/m.mdl'."}},
        {"ZaModelData::read",
         [](const std::function<void()>& leave) {
             ZaModelData d;
             std::istringstream in(kKeywordFile);
             leave();
             // Reads the title and version lines as well. They pass under a pending error, and the
             // read then stops at the first BODY, before anything is stored.
             d.readWithHeader(in, ZtStr("."), true);
             return dataSummary(d);
         },
         "bodies 2, materials 1, vertices 1, geometries 1, includes 0", {},
         "bodies 0, materials 0, vertices 0, geometries 0, includes 0", {"E: Unable to read BODY section."}},
        {"ZaModelData::readFile",
         [](const std::function<void()>& leave) {
             ZaModelData d;
             // The same text by path gives the same empty data, but without the message about the
             // BODY section.
             readFromFile(kKeywordFile, leave, [&d](const char* path) { d.readFile(path, false); });
             return dataSummary(d);
         },
         "bodies 2, materials 1, vertices 1, geometries 1, includes 0", {},
         "bodies 0, materials 0, vertices 0, geometries 0, includes 0", {}},
        {"ZaModelData::readSections, first section UNITS",
         sectionsRead("UNITS {\n  LENGTH: 2 METERS\n}\n", lengthUnitName),
         "METERS", {}, "METERS", {"E: Unable to read UNITS section."}},
        {"ZaModelData::readSections, first section MATERIAL",
         sectionsRead("MATERIAL {\n  NAME: skin\n}\n", dataSummary),
         "bodies 0, materials 1, vertices 0, geometries 0, includes 0", {},
         "bodies 0, materials 0, vertices 0, geometries 0, includes 0", {"E: Unable to read MATERIAL section."}},
        {"ZaModelData::readSections, first section SLIDER_GROUP",
         sectionsRead("SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n", sliderGroupCount),
         "slider groups 1", {},
         "slider groups 0", {"E: Unable to read SLIDER_GROUP section."}},
        {"ZaModelData::readSections, first section GEOMETRY",
         [](const std::function<void()>& leave) {
             ZaModelData d;
             // Lets the section name body a, which this data does not contain.
             d.bodiesExternal = true;
             d.materialsExternal = true;
             // The body's name is read before the stop, which is why the error can quote "a" while
             // the geometry itself is not added.
             std::istringstream in("GEOMETRY {\n  BODY: a\n  VERTICES: v\n}\n");
             leave();
             d.readSections(in, ZtStr("."));
             return dataSummary(d);
         },
         "bodies 0, materials 0, vertices 0, geometries 1, includes 0", {},
         // The GEOMETRY reader stops after its first entry.
         "bodies 0, materials 0, vertices 0, geometries 0, includes 0",
         {"E: Unable to read GEOMETRY section \"a\"."}},
        {"ZaMDReadVertices, a COORDINATES block first",
         [](const std::function<void()>& leave) {
             ZaMDVertices v;
             ZtDArray<ZaMDSliderGroup*> groups;
             // The usual order is turned round: with COORDINATES first, the test after that block
             // stops the read while the name is still unset. Both points stay in the section,
             // which shows that a stopped read does not undo what it has taken in.
             std::istringstream in("COORDINATES {\n  0 0 0\n  1 0 0\n}\nNAME: v\n");
             leave();
             ZaMDReadVertices(v, in, groups);
             return "points " + std::to_string(v.coordinates.count()) + ", name " +
                    (v.name.isNull() ? "null" : v.name.chars());
         },
         "points 2, name v", {},
         "points 2, name null", {"E: Unable to read COORDINATES section."}},

        // --- includes and merging
        {"ZaModelData::includeSubModels",
         [](const std::function<void()>& leave) {
             ScratchDir dir("pending");
             // A complete keyword file serves as the sub-model, and its directory has to outlive
             // the includeSubModels call that reads it.
             writeFile(dir.at("sub.mdl"), kKeywordFile);
             ZaModelData d;
             ZaMDInclude include;
             include.fileName = dir.at("sub.mdl").c_str();
             include.bodyNameSuffix = "_L";
             d.addInclude(include);
             leave();
             d.includeSubModels(ZtGlobalStatus());
             // A successful include is used up: its sections join the data and the list of
             // includes becomes empty. When stopped, the entry stays in the list and nothing is
             // merged.
             return dataSummary(d);
         },
         "bodies 2, materials 1, vertices 1, geometries 1, includes 0", {},
         "bodies 0, materials 0, vertices 0, geometries 0, includes 1", {"E: Unable to include sub-model."}},
        {"ZaModelData::mergeModelData",
         [](const std::function<void()>& leave) {
             // The data to merge is read before the message is left, so the only thing under test
             // is the merge.
             const ZaModelData sub = keywordData();
             ZaModelData d;
             leave();
             // A stopped merge is partial and silent: the material has been added, the bodies and
             // what depends on them have not, and no message says so.
             d.mergeModelData(sub, 10, "_L");
             return dataSummary(d);
         },
         "bodies 2, materials 1, vertices 1, geometries 1, includes 0", {},
         // The materials come first; the bodies and what follows them wait for no error.
         "bodies 0, materials 1, vertices 0, geometries 0, includes 0", {}},
    };
    for (const Case& c : cases) {
        // Inputs are made anew inside run, so one kind of pending message cannot affect the
        // outcome under the next.
        for (Pending pending : AllPendings) {
            // All rows fail at the same two checks below, so the trace is what tells which call
            // and which pending message was involved.
            SCOPED_TRACE(std::string(c.what) + ", pending " + pendingName(pending));
            clearStatus();
            // The row decides when the message is left by calling the function it is given, after
            // its own preparation is done.
            const std::string outcome = c.run([pending] { leavePending(pending); });
            // Collected before the chain is cleared, and while it still holds the pending message.
            Texts messages = taggedMessageTexts();
            clearStatus();
            // Paths of scratch files vary: shown from the file name on.
            for (std::string& m : messages) {
                // Takes the first quote and the last slash, so "Unable to open '/tmp/x/m.mdl'."
                // becomes "Unable to open '<dir>/m.mdl'." The slash must come after the quote; a
                // message with no quoted path is left as it is.
                const std::string::size_type quote = m.find('\'');
                const std::string::size_type slash = m.rfind('/');
                if (quote != std::string::npos && slash != std::string::npos && slash > quote)
                    m = m.substr(0, quote + 1) + "<dir>" + m.substr(slash);
            }
            // A pending warning, or nothing pending, has to give the clean outcome.
            const bool stops = pending == Pending::Error;
            EXPECT_EQ(stops ? c.stopped : c.clean, outcome);
            // The pending message is added to the expected list, so this also checks that the call
            // neither removed it nor put it in another place.
            EXPECT_EQ(withPending(stops ? c.stoppedMessages : c.cleanMessages, pending), messages);
        }
    }
}

}  // namespace
