// What is newest on the chain when an OBJ, MTL, skin, merge or flexing operation starts: a
// warning changes nothing, an error stops the operation where it tests the newest message.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ModelBuild.h"
#include "ModelioTestUtil.h"
#include "ZaMaterial.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaPolygon.h"
#include "ZaSkinImport.h"
#include "ZaVertex.h"
#include "ZaWFMaterialLibrary.h"
#include "ZaWFObject.h"
#include "ZtStatus.h"

namespace {

using Texts = std::vector<std::string>;

const char* const ObjText = "mtllib skin.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\ng arm\nusemtl red\nf 1 2 3\n";
const char* const MtlText = "newmtl red\nKd 1 0 0\n";

// The scratch directory of one call: the skin and its library, and an existing output.
struct Files
{
    Files()
    {
        writeFile(dir.at("skin.obj"), ObjText);
        writeFile(dir.at("skin.mtl"), MtlText);
        writeFile(dir.at("out.obj"), "old");
        writeFile(dir.at("out.mtl"), "old");
    }
    // The output's content when it was replaced, "old" when not, and the directory's names.
    std::string output(const char* name) const
    {
        const std::string text = readFile(dir.at(name));
        std::string names;
        for (const std::string& entry : dir.entries())
            names += " " + entry;
        return (text == "old" ? "old" : "new") + std::string(", entries:") + names;
    }
    ScratchDir dir;
};

std::string materialNames(const ZaModel& model)
{
    std::string out;
    ZtList<ZaMaterial*>::ReadRange r(model.materials);
    for (; r.begin != r.end; r.begin.next())
        out += " " + std::string(ZtList<ZaMaterial*>::cell(r.begin)->name.chars());
    return out;
}

// The bodies below the root with their polygon counts, and the materials.
std::string describe(const ZaModel& model)
{
    std::ostringstream out;
    out << "bodies:";
    for (int i = 1; i < model.bodies.count(); ++i)
        if (const ZaBody* b = model.bodies[i])
            out << " " << b->id() << " " << b->name().chars() << " (" << b->polygons().count() << ")";
    out << ", materials:" << materialNames(model) << ", slider groups: " << model.sliderGroups.count();
    return out.str();
}

// Root, body 1 "arm" placed at z 5: the skin's group finds it.
void armModel(ZaModel& model)
{
    startModel(model);
    addBody(model, 1, 0, "arm", ZtPoint(0, 0, 5));
}

// The first vertex of the arm's polygon, after a skin import localised it or not.
std::string firstArmVertex(const ZaModel& model)
{
    const ZaBody* arm = model.findBody("arm");
    if (!arm || arm->polygons().count() == 0)
        return "no polygon";
    const ZaVertex& p = arm->polygons()[0]->vertices[0];
    std::ostringstream out;
    out << "first vertex " << p.x << " " << p.y << " " << p.z;
    return out.str();
}

ZaSkinFileParams skinFile(const Files& files)
{
    ZaSkinFileParams skin;
    skin.path = files.dir.at("skin.obj").c_str();
    skin.replacePrefix = "";
    skin.withPrefix = "";
    skin.replaceSuffix = "";
    skin.withSuffix = "";
    skin.scale = 1.0f;
    return skin;
}

// The other model of the merges: root, "arm" (1) with "hand" (2) under it, "leg" (3); a
// material "red" on the arm's polygon; one slider group.
void otherModel(ZaModel& other)
{
    startModel(other);
    addBody(other, 1, 0, "arm");
    addBody(other, 2, 1, "hand");
    addBody(other, 3, 0, "leg");
    ZaMaterial red;
    red.id = 1;
    red.name = "red";
    red.addAttribute(ZaMatDiffuseAttr(1, 0, 0));
    other.addMaterial(red);
    addPolygon(other, 1, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(0, 1, 0)}, 1);
    ZaMDSliderGroup group;
    group.name = "faces";
    other.sliderGroups.append(new ZaMDSliderGroup(group));
}

std::string effectsOf(const ZaVertex& v)
{
    std::ostringstream out;
    for (int i = 0; i < v.effects.count(); ++i)
        if (v.effects[i] && v.effects[i]->type == Za_VertexEffect::Flex)
            out << " flex " << static_cast<const ZaVertexFlexEffect*>(v.effects[i])->weight;
    return out.str();
}

// One operation: it runs on a fresh directory with the pending message already newest and
// describes what it read, merged or wrote (and what it returned).
struct Operation
{
    const char* name;
    std::function<std::string(const Files&)> run;
};

// Replaces "@" in a message by the directory.
Texts placed(const Texts& texts, const std::string& dir)
{
    Texts out;
    for (std::string t : texts) {
        for (size_t at = t.find('@'); at != std::string::npos; at = t.find('@', at + dir.size()))
            t.replace(at, 1, dir);
        out.push_back(t);
    }
    return out;
}

const Operation WriteObj = {"ZaWFObject::write to a path", [](const Files& f) {
    ZaWFObject object;
    object.addVertex(ZaWFVertex(1, 2, 3));
    object.write(ZtStr(f.dir.at("out.obj").c_str()), ZtGlobalStatus());
    return f.output("out.obj");
}};

const Operation WriteMtl = {"ZaWFMaterialLibrary::write to a path", [](const Files& f) {
    ZaWFMaterialLibrary library;
    ZaWFMaterial red;
    red.name = "red";
    library.addMaterial(red);
    library.write(f.dir.at("out.mtl").c_str(), ZtGlobalStatus());
    return f.output("out.mtl");
}};

const Operation ReadObj = {"ZaWFObject::read from a path", [](const Files& f) {
    ZaWFObject object;
    object.addVertex(ZaWFVertex(9, 9, 9));   // cleared first in every case
    object.read(f.dir.at("skin.obj").c_str(), ZtGlobalStatus(), false);
    return "vertices " + std::to_string(object.vertices.size()) + ", elements " +
           std::to_string(object.elements.size());
}};

const Operation ReadObjStream = {"ZaWFObject::read from a stream", [](const Files&) {
    ZaWFObject object;
    std::istringstream in(ObjText);
    object.read(in, ZtGlobalStatus(), false);
    return "vertices " + std::to_string(object.vertices.size()) + ", elements " +
           std::to_string(object.elements.size());
}};

const Operation ReadMtl = {"ZaWFMaterialLibrary::read from a path", [](const Files& f) {
    ZaWFMaterialLibrary library;
    library.read(f.dir.at("skin.mtl").c_str(), ZtGlobalStatus());
    return "materials " + std::to_string(library.materials.count()) + ", path " +
           (library.path.path() == f.dir.at("skin.mtl").c_str() ? "set" : "not set");
}};

const Operation ReadMtlStream = {"ZaWFMaterialLibrary::read from a stream", [](const Files&) {
    ZaWFMaterialLibrary library;
    std::istringstream in(MtlText);
    library.read(in, ZtGlobalStatus());
    return "materials " + std::to_string(library.materials.count());
}};

// A colour given as "spectral" is not read and adds nothing: the reader ends there only
// when an error is newest.
const Operation ReadMtlSpectral = {"ZaWFMaterialLibrary::read past a spectral colour", [](const Files&) {
    ZaWFMaterialLibrary library;
    std::istringstream in("newmtl a\nKd spectral a.spd\nnewmtl b\n");
    library.read(in, ZtGlobalStatus());
    return "materials " + std::to_string(library.materials.count());
}};

const Operation ReadSkin = {"ZaWFSkin::read", [](const Files& f) {
    ZaWFSkin skin;
    const bool failed = skin.read(f.dir.at("skin.obj").c_str(), ZtGlobalStatus(), false);
    return std::string(failed ? "true" : "false") + ", vertices " + std::to_string(skin.vertices.size()) +
           ", library materials " + std::to_string(skin.library.materials.count());
}};

const Operation ReadSkinLibrary = {"ZaWFSkin::readMaterialLibraryFor", [](const Files& f) {
    ZaWFSkin skin;
    skin.materialLibrary = "skin.mtl";
    skin.readMaterialLibraryFor(f.dir.at("skin.obj").c_str(), ZtGlobalStatus());
    return "library materials " + std::to_string(skin.library.materials.count()) + ", directory " +
           (skin.library.directory.isNull() ? "null" : "set");
}};

const Operation ImportSkinFile = {"ZaModel::importSkinFile", [](const Files& f) {
    ZaModel model;
    armModel(model);
    model.importSkinFile(skinFile(f), nullptr, false, false, false);
    return describe(model);
}};

const Operation ImportSkin = {"ZaModel::importSkin", [](const Files& f) {
    ZaModel model;
    armModel(model);
    model.importSkin(ZtStr(f.dir.at("skin.obj").c_str()), ZtStr(), ZtStr(""), ZtStr(""), ZtStr(""), ZtStr(""),
                     1.0f, nullptr, true, false);
    return describe(model) + ", " + firstArmVertex(model);
}};

const Operation ImportSkinFiles = {"ZaModel::importSkinFiles", [](const Files& f) {
    ZaModel model;
    armModel(model);
    ZtArray<ZaSkinFileParams> skins;
    skins.setSize(1);
    skins[0] = skinFile(f);
    model.importSkinFiles(skins, nullptr, true, false, false);
    return describe(model) + ", " + firstArmVertex(model);
}};

const Operation Merge = {"ZaModel::merge", [](const Files&) {
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "hip");
    ZaModel other;
    otherModel(other);
    model.merge(other, 10, nullptr);
    return describe(model);
}};

const Operation MergeBody = {"ZaModel::mergeBody", [](const Files&) {
    ZaModel model;
    startModel(model);
    ZaModel other;
    otherModel(other);
    ZtArray<int> map;
    map.setSize(2);
    map[0] = 0;
    map[1] = 0;
    model.mergeBody(*other.body(1), 10, "_x", map);
    return describe(model);
}};

const Operation FlexFromNeighbours = {"ZaModel::flexFromNeighbours", [](const Files&) {
    ZaModel model;
    startModel(model);
    addBody(model, 1, 0, "one");
    addBody(model, 2, 1, "two");
    ZaPolygon* a = addPolygon(model, 1, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0)});
    ZaPolygon* b = addPolygon(model, 2, {ZtPoint(0, 0, 0), ZtPoint(1, 0, 0), ZtPoint(1, 1, 0)});
    a->vertices[0].addEffect(new ZaVertexFlexEffect(0.4f));
    b->vertices[0].addEffect(new ZaVertexFlexEffect(0.4f));
    model.flexFromNeighbours(ZtList<int>(), 0.001f);
    return "one:" + effectsOf(a->vertices[1]) + ", two:" + effectsOf(b->vertices[1]);
}};

struct Row
{
    const Operation& operation;
    Pending pending;
    Texts messages;   // newest first, "@" for the directory, the pending message excluded
    std::string outcome;
};

const std::string Imported = "bodies: 1 arm (1), materials: red, slider groups: 0";
const std::string NotImported = "bodies: 1 arm (0), materials:, slider groups: 0";
const std::string WithStray = "bodies: 1 arm (1) 2 stray_element_body (0), materials: red, slider groups: 0";
const std::string Merged =
    "bodies: 1 hip (0) 11 arm (1) 12 hand (0) 13 leg (0), materials: red, slider groups: 1";
const std::string BodyMerged = "bodies: 11 arm_x (1) 12 hand_x (0), materials:, slider groups: 0";

const Row Rows[] = {
    // Writers: an error newest refuses the save before anything is made.
    {WriteObj, Pending::Nothing, {}, "new, entries: out.mtl out.obj skin.mtl skin.obj"},
    {WriteObj, Pending::Warning, {}, "new, entries: out.mtl out.obj skin.mtl skin.obj"},
    {WriteObj, Pending::Error, {"E: Unable to open '@/out.obj'."}, "old, entries: out.mtl out.obj skin.mtl skin.obj"},
    {WriteMtl, Pending::Nothing, {}, "new, entries: out.mtl out.obj skin.mtl skin.obj"},
    {WriteMtl, Pending::Warning, {}, "new, entries: out.mtl out.obj skin.mtl skin.obj"},
    {WriteMtl, Pending::Error, {"E: Unable to write '@/out.mtl'."}, "old, entries: out.mtl out.obj skin.mtl skin.obj"},
    // Readers: an error newest reads nothing where the reader tests it first.
    {ReadObj, Pending::Nothing, {}, "vertices 3, elements 1"},
    {ReadObj, Pending::Warning, {}, "vertices 3, elements 1"},
    {ReadObj, Pending::Error, {"E: Unable to read '@/skin.obj'."}, "vertices 0, elements 0"},
    {ReadObjStream, Pending::Nothing, {}, "vertices 3, elements 1"},
    {ReadObjStream, Pending::Warning, {}, "vertices 3, elements 1"},
    {ReadObjStream, Pending::Error, {}, "vertices 0, elements 0"},
    // The library reader tests the newest message only after a colour it did not read;
    // the path form then reports the read as failed.
    {ReadMtl, Pending::Nothing, {}, "materials 1, path set"},
    {ReadMtl, Pending::Warning, {}, "materials 1, path set"},
    {ReadMtl, Pending::Error, {"E: Unable to read \"@/skin.mtl\"."}, "materials 1, path set"},
    {ReadMtlStream, Pending::Nothing, {}, "materials 1"},
    {ReadMtlStream, Pending::Warning, {}, "materials 1"},
    {ReadMtlStream, Pending::Error, {}, "materials 1"},
    {ReadMtlSpectral, Pending::Nothing, {}, "materials 2"},
    {ReadMtlSpectral, Pending::Warning, {}, "materials 2"},
    {ReadMtlSpectral, Pending::Error, {}, "materials 1"},
    {ReadSkin, Pending::Nothing, {}, "false, vertices 3, library materials 1"},
    {ReadSkin, Pending::Warning, {}, "false, vertices 3, library materials 1"},
    {ReadSkin, Pending::Error, {"E: Unable to read '@/skin.obj'."}, "true, vertices 0, library materials 0"},
    // The library step: with an error newest its failure is not demoted.
    {ReadSkinLibrary, Pending::Nothing, {}, "library materials 1, directory set"},
    {ReadSkinLibrary, Pending::Warning, {}, "library materials 1, directory set"},
    {ReadSkinLibrary, Pending::Error,
     {"E: Unable to read material library '@/skin.mtl'.", "E: Unable to read \"@/skin.mtl\"."},
     "library materials 0, directory null"},
    // Skin imports: with an error newest the read fails, the import stops there and its
    // failure stays an error, so the callers stop as well (no stray body, no localising).
    {ImportSkinFile, Pending::Nothing, {}, Imported},
    {ImportSkinFile, Pending::Warning, {}, Imported},
    {ImportSkinFile, Pending::Error, {"E: Unable to read '@/skin.obj'."}, NotImported},
    {ImportSkin, Pending::Nothing, {}, WithStray + ", first vertex 0 0 -5"},
    {ImportSkin, Pending::Warning, {}, WithStray + ", first vertex 0 0 -5"},
    {ImportSkin, Pending::Error, {"E: Unable to read '@/skin.obj'."}, NotImported + ", no polygon"},
    {ImportSkinFiles, Pending::Nothing, {}, Imported + ", first vertex 0 0 -5"},
    {ImportSkinFiles, Pending::Warning, {}, Imported + ", first vertex 0 0 -5"},
    {ImportSkinFiles, Pending::Error, {"E: Unable to read '@/skin.obj'."}, NotImported + ", no polygon"},
    // Merges: the materials come first; an error newest stops before the next body.
    {Merge, Pending::Nothing, {}, Merged},
    {Merge, Pending::Warning, {}, Merged},
    {Merge, Pending::Error, {}, "bodies: 1 hip (0), materials: red, slider groups: 0"},
    {MergeBody, Pending::Nothing, {}, BodyMerged},
    {MergeBody, Pending::Warning, {}, BodyMerged},
    {MergeBody, Pending::Error, {}, "bodies: 11 arm_x (1), materials:, slider groups: 0"},
    // Flexing stops after the body that leaves (or finds) an error newest.
    {FlexFromNeighbours, Pending::Nothing, {}, "one: flex 0.2, two: flex 0.2"},
    {FlexFromNeighbours, Pending::Warning, {}, "one: flex 0.2, two: flex 0.2"},
    {FlexFromNeighbours, Pending::Error, {}, "one: flex 0.2, two:"},
};

TEST(PendingStatusTest, TheNewestMessageDecides)
{
    for (const Row& row : Rows) {
        Files files;
        ASSERT_FALSE(files.dir.path().empty());
        leavePending(row.pending);
        const std::string outcome = row.operation.run(files);
        const std::string what = std::string(row.operation.name) + ", pending " + pendingName(row.pending);
        EXPECT_EQ(taggedMessageTexts(), withPending(placed(row.messages, files.dir.path()), row.pending)) << what;
        EXPECT_EQ(outcome, row.outcome) << what;
        ZtGlobalStatus().clear();
    }
}

}  // namespace
