/*
 * Checks that a drawable model survives its text form: text is read into a ZagModel, written out
 * again, and compared through a second ZagModel or through the plain record data of that text.
 * Small helpers build a three-body model as text, and the tests change one thing on it, such as
 * the header, a name, a material id or the target path. Errors are looked for in the global
 * status, so a test takes the collected messages after one step before it starts the next. The
 * last tests convert to and from the record model ZaModel.
 */
#include "ZagModel.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaSkinImport.h"
#include "ZagBody.h"
#include "ZagLight.h"
#include "ZagMaterial.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"

namespace {

struct ZagModelFile : public ::testing::Test
{
    // The status is shared by the whole process: a message left by one test would break the
    // empty-list checks of the next.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// The writing test compares the start of the output with this text, so it has to match what the
// writer emits, line ends included.
const std::string Header = "Zel Graphic Model File\nv2.00\n";

// idLine is a whole line with indent and newline, or empty to leave the id to the reader. rotation
// holds three angles and then the axis order, as in "0 0 0.5 Z Y X".
std::string bodyText(const char* name, const char* idLine, const char* parent, const char* translation,
                     const char* rotation)
{
    return std::string("BODY {\n  NAME: ") + name + "\n" + idLine + "  PARENT_NAME: " + parent +
           "\n  COORDINATE_SYSTEM {\n    TRANSLATION: " + translation + "\n    ROTATION: " + rotation +
           "\n  }\n}\n";
}

// hips (3) at the top, "left arm" (5) under it, hand (6) under the arm; one material.
std::string armText()
{
    // Hand has no ID line, so the reader picks one: 6, one above the highest so far. Hips gives
    // its angles in the order X Y Z and the others in Z Y X, so a writer that uses a single order
    // has to convert them. Polygon corners count from 1: "1 2 3" names the three coordinates above
    // it.
    return Header + bodyText("hips", "  ID: 3\n", "GLOBAL", "0 1 0", "0.1 0.2 0.3 X Y Z") +
           bodyText("arm", "  ID: 5\n", "hips", "1 0 0", "0 0 0.5 Z Y X") +
           bodyText("hand", "", "arm", "0 0 2", "0.25 0 0 Z Y X") +
           "MATERIAL {\n  NAME: skin\n  DIFFUSE: 1 0.5 0.25\n}\n"
           "VERTICES {\n  NAME: arm_vertices\n  COORDINATES {\n    0 0 0\n    1 0 0\n    0 1 0\n  }\n}\n"
           "GEOMETRY {\n  BODY: arm\n  VERTICES: arm_vertices\n  MATERIAL_GROUP {\n    MATERIAL: skin\n"
           "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n";
}

void readText(ZagModel& model, const std::string& text)
{
    std::istringstream in(text);
    model.read(in, ".");
}

std::string written(const ZagModel& model)
{
    std::ostringstream out;
    model.write(out);
    return out.str();
}

// Parses the text into record data without building bodies, so that names, ids and rotation orders
// can be checked as they stand in the text.
ZaModelData dataOf(const std::string& text)
{
    ZaModelData data;
    std::istringstream in(text);
    data.readWithHeader(in, ".", false);
    return data;
}

int elementTotal(const ZagModel& model)
{
    int n = 0;
    // Bodies are stored by id, so unused ids are null slots, such as 1, 2 and 4 in the arm model.
    for (int i = 0; i < model.bodies.count(); ++i)
        if (model.bodies[i])
            n += model.bodies[i]->elementCount;
    return n;
}

// Compares matrices and not angles, because the same rotation may be written with another axis
// order. The tolerance covers the rounding of numbers that went through text.
void expectSameTransform(const ZtCoordSystem& a, const ZtCoordSystem& b, const std::string& what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[r][c], b[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

} // namespace

TEST_F(ZagModelFile, HeaderFailuresLeaveTheModel)
{
    struct Case
    {
        const char* text;
        const char* headerMessage;
    };
    // One version below the range, one above it, a wrong title and no text at all. A null
    // headerMessage means that only the first, general message is compared.
    const Case cases[] = {
        {"Zel Graphic Model File\nv0.90\n",
         "Unsupported model file version 0.90: versions 1.00 through 2.00 are supported."},
        {"Zel Graphic Model File\nv2.10\n",
         "Unsupported model file version 2.10: versions 1.00 through 2.00 are supported."},
        {"Zel Graphic Mapping File\nv2.00\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        ZagModel model;
        // A full model is loaded first, so that a reader which cleared it before checking the
        // header would be caught: the three bodies must still be there after the failed read.
        readText(model, armText());
        ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
        readText(model, c.text);
        const std::vector<std::string> messages = takeMessageTexts();
        // The general message comes first and the cause second; the test stops here if index 1
        // would not exist.
        ASSERT_GE(messages.size(), 2u) << c.text;
        EXPECT_EQ(messages[0], "File is not a valid Zel Graphic Model File.") << c.text;
        if (c.headerMessage) {
            EXPECT_EQ(messages[1], c.headerMessage);
        }
        EXPECT_EQ(model.bodyCount, 3) << c.text;
        EXPECT_FALSE(model.isEmpty());
    }
}

TEST_F(ZagModelFile, RecordFormIsReadThroughTheRecordModel)
{
    ZaModel record;
    // Torso names body 0 as its parent, so the reference body is added first. The bodyCount of 2
    // further down leaves it out.
    record.addReferenceBody();
    ZtCoordSystem m;
    m.setTranslation(ZtPoint(0, 2, 0));
    record.createBody(1, 0, "torso", m);
    record.createBody(4, 1, "head", ZtCoordSystem());
    ZaMaterial material;
    material.id = 1;
    material.name = "skin";
    material.addAttribute(ZaMatDiffuseAttr(1, 0, 0));
    record.addMaterial(material);
    ZaPolygon p;
    p.setBodyId(4);
    p.materialId = 1;
    ZtDArray<ZaVertex> v;
    v.setSize(3);
    v[1].x = 1;
    v[2].y = 1;
    p.setVertices(v);
    record.addPolygon(4, p);
    std::ostringstream text;
    record.writeLegacy(text);
    // Guards the premise of the test: only text of the older version takes the path through the
    // record model.
    ASSERT_NE(text.str().find("v1.30"), std::string::npos);

    ZagModel model;
    readText(model, text.str());
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(model.bodyCount, 2);
    ASSERT_NE(model.body(4), nullptr);
    EXPECT_EQ(model.body(4)->name(), "head");
    EXPECT_EQ(model.body(4)->parentId(), 1);
    EXPECT_EQ(model.body(4)->elementCount, 1);
    EXPECT_EQ(model.materialCount(), 1);
    // Head has no offset of its own, so the 2 comes from torso's (0, 2, 0): the rest coordinate
    // system accumulates the parents.
    EXPECT_NEAR(model.body(4)->restCoordSystem.translation().y, 2, 1e-6f);
}

TEST_F(ZagModelFile, WritingKeepsIdsNamesAndPlacement)
{
    ZagModel model;
    readText(model, armText());
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    // The blank becomes an underscore both in the body's own section and in the parent line of
    // hand. If only one of them changed, hand would not find its parent on reading.
    model.findBody("arm")->setName(ZtStr("left arm"));
    const std::string text = written(model);
    EXPECT_EQ(text.compare(0, Header.size(), Header), 0) << text;
    EXPECT_EQ(text.find("ReferenceSystemZero"), std::string::npos);
    EXPECT_NE(text.find("NAME: left_arm\n"), std::string::npos);
    EXPECT_NE(text.find("PARENT_NAME: left_arm\n"), std::string::npos);
    EXPECT_NE(text.find("PARENT_NAME: GLOBAL\n"), std::string::npos);
    EXPECT_NE(text.find("LENGTH: 1 INCHES"), std::string::npos) << text;

    const ZaModelData data = dataOf(text);
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    ASSERT_EQ(data.bodies.count(), 3);
    const char* names[3] = {"hips", "left_arm", "hand"};
    const int ids[3] = {3, 5, 6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(data.bodies[i]->name, names[i]);
        EXPECT_EQ(data.bodies[i]->id.value, ids[i]);
        // The axes are numbered from X as 1, so 3 2 1 is Z Y X, for hips as well, although it was
        // read as X Y Z.
        EXPECT_EQ(data.bodies[i]->coordinateSystem.rotationOrder[0], 3);
        EXPECT_EQ(data.bodies[i]->coordinateSystem.rotationOrder[1], 2);
        EXPECT_EQ(data.bodies[i]->coordinateSystem.rotationOrder[2], 1);
    }
    // The text that was read first states no units; these are the ones a model has without them.
    EXPECT_TRUE(data.lengthUnit.name == "INCHES");
    EXPECT_TRUE(data.angleUnit.name == "RADIANS");

    ZagModel again;
    readText(again, text);
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(again.bodyCount, 3);
    for (int id : {3, 5, 6}) {
        ASSERT_NE(again.body(id), nullptr) << id;
        expectSameTransform(again.body(id)->localTransformRef(), model.body(id)->localTransformRef(),
                            "body " + std::to_string(id));
    }
    EXPECT_EQ(again.body(6)->parentId(), 5);
    EXPECT_EQ(again.body(5)->elementCount, 1);
    EXPECT_EQ(again.materialCount(), 1);
}

TEST_F(ZagModelFile, MaterialsWithHolesAndNamesWithBlanks)
{
    ZagModel model;
    readText(model, armText());
    ZaMaterial extra;
    extra.name = "dark skin";
    model.addMaterial(extra);
    // Skin has id 1, so the two copies get 2 and 3.
    model.addMaterial(extra);
    model.deleteMaterial(2);   // ids 1 and 3 remain
    model.findBody("arm")->elements[0]->material = model.material(3);
    const std::string text = written(model);
    const ZaModelData data = dataOf(text);
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    // Material 3 is the second section of the text. A writer that used the id as a position would
    // point the polygon group past the end of the list.
    ASSERT_EQ(data.materials.count(), 2);
    EXPECT_EQ(data.materials[1]->name, "dark_skin");
    // The group names the section it belongs to, so the geometry comes back.
    ZagModel again;
    readText(again, text);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    ASSERT_EQ(again.findBody("arm")->elementCount, 1);
    EXPECT_EQ(again.findBody("arm")->elements[0]->material->name, "dark_skin");
}

TEST_F(ZagModelFile, ByPath)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string plain = dir.at("arm.mdl");
    ASSERT_TRUE(writeFile(plain, armText()));

    ZagModel model;
    model.read(plain.c_str());
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(model.bodyCount, 3);

    // Written compressed and read back through the decompression command.
    const std::string packed = dir.at("out.mdl.gz");
    model.write(packed.c_str());
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    // These two bytes open every gzip file; uncompressed model text would start with "Ze".
    EXPECT_EQ(readFile(packed).substr(0, 2), "\x1f\x8b");
    ZagModel fromGz;
    fromGz.read(packed.c_str());
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(fromGz.bodyCount, 3);

    // A relative path without directory: INCLUDE paths are taken from ".".
    ASSERT_TRUE(writeFile(dir.at("part.mdl"), Header + bodyText("tail", "  ID: 9\n", "GLOBAL", "0 0 0", "0 0 0 Z Y X")));
    ASSERT_TRUE(writeFile(dir.at("whole.mdl"), armText() + "INCLUDE {\n  FILE_NAME: part.mdl\n}\n"));
    // The working directory belongs to the process, so it is put back right after the read and
    // before the result is checked. Otherwise later tests would run inside the scratch directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    ZagModel whole;
    whole.read("whole.mdl");
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    EXPECT_NE(whole.findBody("tail"), nullptr);

    // A file that breaks after its header: the model is cleared.
    const std::string broken = dir.at("broken.mdl");
    // The header is valid, but the BODY section is never closed. The model still holds the three
    // bodies of arm.mdl at this point, so a count of 0 shows that they were dropped.
    ASSERT_TRUE(writeFile(broken, Header + "BODY {\n  NAME: x\n"));
    model.read(broken.c_str());
    const std::vector<std::string> messages = takeMessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Unable to read \"" + broken + "\".");
    EXPECT_EQ(model.bodies.count(), 0);
    EXPECT_TRUE(model.isEmpty());

    // A path that does not exist: the stream's own message.
    ZagModel untouched;
    untouched.read(dir.at("missing.mdl").c_str());
    EXPECT_TRUE(ZtGlobalStatus().lastIsError());
    ZtGlobalStatus().clear();
}

namespace {

// Shows afterwards that the hook ran, and so that the save got as far as its temporary file.
std::string removedTemporary;
// Called when the new contents are ready in a temporary file. Deleting that file makes the step
// that moves it to the final name fail.
void removeTemporary(const char* temporary)
{
    removedTemporary = temporary;
    unlink(temporary);
}

} // namespace

TEST_F(ZagModelFile, FailedSavesLeaveTheEarlierFile)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.at("kept.mdl");
    ASSERT_TRUE(writeFile(file, "earlier\n"));
    ZagModel model;
    readText(model, armText());
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    const std::string saveMessage = "Unable to save file \"" + file + "\".";

    // The writer refuses a body without name.
    model.findBody("hand")->setName(ZtStr());
    model.write(file.c_str());
    std::vector<std::string> messages = takeMessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], saveMessage);
    EXPECT_EQ(readFile(file), "earlier\n");
    // The body that has just lost its name is found by a null name. It gets the name back so that
    // the next save can fail only through the hook.
    model.findBody(nullptr)->setName(ZtStr("hand"));

    // The complete file cannot take the old one's place.
    ZtSetReplaceFileTestHook(removeTemporary);
    model.write(file.c_str());
    // The hook is global and would make the good save at the end of the test fail too.
    ZtSetReplaceFileTestHook(nullptr);
    EXPECT_FALSE(removedTemporary.empty());
    messages = takeMessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], saveMessage);
    EXPECT_EQ(readFile(file), "earlier\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.mdl"});

    // An unwritable place: the check's own message only.
    const std::string nowhere = dir.at("no/such/dir/m.mdl");
    model.write(nowhere.c_str());
    messages = takeMessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0], "Unable to save file \"" + nowhere + "\".");

    // And a good save replaces it.
    model.write(file.c_str());
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    // Saving by path and writing to a stream have to give the same text.
    EXPECT_EQ(readFile(file), written(model));
}

TEST_F(ZagModelFile, RecordModelFromTheDrawableModel)
{
    ZagModel model;
    readText(model, armText() + "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n    smile\n  }\n}\n");
    ASSERT_EQ(takeMessageTexts(), std::vector<std::string>{});
    ZaLight light;
    light.id = 2;
    light.on = true;
    model.lights.append(new ZagLight(light));
    model.lightingModels.append(new ZaLightingModel);
    ZagBody* arm = model.findBody("arm");
    arm->bones.append(ZagBone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0)));
    // A bone refers to its material by pointer here and by id in the record, where this one
    // becomes 1.
    arm->bones[0].material = model.material(1);
    arm->elements[0]->material = nullptr;   // no material: id 0
    // The text holds a single triangle, so element 0 is known to be a polygon. The value comes
    // back as recordFlag.
    static_cast<ZagPolygon*>(arm->elements[0])->sprite = 1;
    arm->vertices[0]->addEffect(new ZagVertexFlexEffect(0.25f));

    ZaModel record;
    model.fillLegacyModel(record);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    EXPECT_EQ(record.bodyCount(), 3);
    ASSERT_NE(record.body(0), nullptr);
    EXPECT_EQ(record.body(0)->name(), "ReferenceSystemZero");
    EXPECT_EQ(record.body(6)->parentId(), 5);
    EXPECT_EQ(record.materials.count(), 1);
    EXPECT_EQ(record.lights.count(), 1);
    EXPECT_EQ(record.lightingModels.count(), 1);
    ASSERT_EQ(record.polygons.size(), 1u);
    EXPECT_EQ(record.polygons[0]->materialId, 0);
    EXPECT_EQ(record.polygons[0]->recordFlag, 1);
    EXPECT_EQ(record.polygons[0]->bodyId, 5);
    ASSERT_EQ(record.bones.size(), 1u);
    EXPECT_EQ(record.bones[0]->materialId, 1);
    EXPECT_EQ(record.bones[0]->end.y, 1.0f);
    // The flex weight toward the parent stays a flex effect, the owner's stays implied.
    int flexCount = 0;
    for (int i = 0; i < record.polygons[0]->vertexCount; ++i)
        flexCount += record.polygons[0]->vertices[i].effects.count();
    // One corner carries 0.25 toward the parent, so the sum is 1. Had the owner's remaining 0.75
    // been written as an effect too, it would be 2.
    EXPECT_EQ(flexCount, 1);
    // The text has no COMBINE_VERTEX_NORMALS line, so true is what a model has without one.
    EXPECT_TRUE(record.combineVertexNormals);
}

TEST_F(ZagModelFile, InstalledSpiderRoundTrips)
{
    const std::vector<std::string> files = testModelFilesEndingIn({"/OBJ/spider.obj"});
    ASSERT_EQ(files.size(), 1u) << "OBJ/spider.obj of the package assimp-testmodels is not installed";
    ZtStatusChain status;
    ZaWFSkin skin;
    // A false result means that the file was read.
    ASSERT_FALSE(skin.read(files[0].c_str(), status, false));
    ZaModel record;
    record.addReferenceBody();
    record.createBody(1, 0, "spider", ZtCoordSystem());
    record.importWavefrontObject(1, skin, true, false, 1.0f);
    EXPECT_FALSE(ZtGlobalStatus().lastIsError()) << ::testing::PrintToString(messageTexts(ZtGlobalStatus()));
    ZtGlobalStatus().clear();

    ZagModel model;
    model.setFromLegacyModel(record);
    EXPECT_FALSE(ZtGlobalStatus().lastIsError()) << ::testing::PrintToString(messageTexts(ZtGlobalStatus()));
    ZtGlobalStatus().clear();
    ASSERT_EQ(model.bodyCount, 1);
    // With an empty import the comparisons below would hold as 0 against 0.
    ASSERT_GT(elementTotal(model), 100);
    EXPECT_GT(model.materialCount(), 0);

    std::istringstream in(written(model));
    ZagModel again;
    again.read(in, ".");
    EXPECT_FALSE(ZtGlobalStatus().lastIsError());
    ZtGlobalStatus().clear();
    EXPECT_EQ(again.bodyCount, model.bodyCount);
    EXPECT_EQ(again.materialCount(), model.materialCount());
    EXPECT_EQ(elementTotal(again), elementTotal(model));
    // Equal element counts do not show that corners are still shared; a reader that gave each
    // polygon its own vertices would fail only here.
    EXPECT_EQ(again.findBody("spider")->vertices.count(), model.findBody("spider")->vertices.count());
}
