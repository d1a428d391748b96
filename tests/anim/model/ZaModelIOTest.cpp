/*
 * Exercises loading and saving a ZaModel through files and streams, in the record form of a v1.30
 * fixture and in the keyword form of v2.00. The calls under test report failure through the global
 * status, so the tests look at that status or its message list after a call and clear it before
 * the next scenario. The main test reads the fixture, writes it in the keyword form, reads that
 * back and compares the two models. The others cover failing input, the folder the opener reports,
 * and what an error recorded beforehand does to reading and writing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "TestSupport.h"
#include "ZaModel.h"
#include "ZtCompStream.h"

namespace {

// The keyword form reaches ZaModel::read through the private hook of the record-form
// file; until that hook hands the stream on, a version 2.00 file records this error.
class ZaModelIOTest : public ::testing::Test
{
protected:
    // The status outlives a single test, so messages left by an earlier one would count against
    // this one. A fatal failure here makes gtest skip the test body, so no test goes on without a
    // scratch directory.
    void SetUp() override
    {
        clearStatus();
        ASSERT_FALSE(scratch_.path().empty());
    }
    void TearDown() override { clearStatus(); }

    // Returns a string by value. A caller that needs the character pointer for longer than one
    // expression has to keep the string in a variable first, as the tests do with path.
    std::string at(const char* name) { return scratch_.at(name); }

    void writeText(const std::string& path, const std::string& text) { writeFile(path, text); }

private:
    // gtest builds a new fixture object for each test, so this directory object is constructed
    // anew each time and not shared between tests.
    ScratchDir scratch_{"mconv"};
};

// Compares the second model with the first rather than with fixed numbers wherever the keyword
// form is expected to carry the data over. Fixed values are used where the result is specific to
// the conversion, such as the version, the material ids and the image path.
TEST_F(ZaModelIOTest, RecordFormThroughTheKeywordForm)
{
    ZaModel first;
    first.readFile(fixture("canonical-v130.mdl").c_str());
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    const std::string path = at("model.mdl");
    first.writeFile(path.c_str());
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    // Position 0 means the header opens the file; the same text further down would fail. The
    // readFile called here is the free helper that returns the text, not the model's method.
    EXPECT_EQ(0u, readFile(path).find("Zel Graphic Model File\nv2.00\n"));

    clearStatus();
    // A separate object, so nothing held by the first model can make the comparison succeed.
    ZaModel second;
    second.readFile(path.c_str());
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    EXPECT_FLOAT_EQ(2.0f, second.version);

    // Bodies: ids, names, parents and transforms.
    ASSERT_EQ(first.bodies.count(), second.bodies.count());
    for (int i = 0; i < first.bodies.count(); ++i) {
        const ZaBody* a = first.body(i);
        const ZaBody* b = second.body(i);
        // Body ids are also slots in the list, so there can be gaps. Both models must have the
        // same gaps, and once that is asserted, testing a alone is enough to skip the slot.
        ASSERT_EQ(a == nullptr, b == nullptr) << i;
        if (!a)
            continue;
        EXPECT_EQ(a->name(), b->name()) << i;
        EXPECT_EQ(a->parentId(), b->parentId()) << i;
        // All four rows are compared, the last being the translation. A tolerance is needed
        // because the keyword form stores the rotation as angles, so the matrix is computed again
        // on reading.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a->m_transform.m[r][c], b->m_transform.m[r][c], 1e-5) << i << r << c;
        EXPECT_EQ(a->polygons().count(), b->polygons().count()) << i;
        EXPECT_EQ(a->texturedPolygons().count(), b->texturedPolygons().count()) << i;
        EXPECT_EQ(a->tMeshes().count(), b->tMeshes().count()) << i;
        EXPECT_EQ(a->texturedTMeshes().count(), b->texturedTMeshes().count()) << i;
        EXPECT_EQ(a->bones().count(), b->bones().count()) << i;
    }
    // Materials keep their names and, numbered in order, their ids.
    ASSERT_EQ(first.materials.count(), second.materials.count());
    // MATERIAL sections carry no id, so these numbers come from the order of the sections in the
    // written file.
    EXPECT_EQ(1, second.findMaterial("skin")->id);
    EXPECT_EQ(2, second.findMaterial("glass")->id);
    EXPECT_TRUE(second.findMaterial("glass")->transparent);
    ASSERT_EQ(1, second.findMaterial("skin")->textures.count());
    // The relative image path is read back relative to the model file's directory.
    const std::string directory = path.substr(0, path.rfind('/'));
    EXPECT_EQ(ZtStr((directory + "/skin.tif").c_str()), second.findMaterial("skin")->textures[0].fileName);
    // Geometry: positions and texture coordinates as they were.
    ASSERT_EQ(first.texturedPolygons.size(), second.texturedPolygons.size());
    for (size_t i = 0; i < first.texturedPolygons.size(); ++i) {
        const ZaTexturedPolygon* a = first.texturedPolygons[i];
        const ZaTexturedPolygon* b = second.texturedPolygons[i];
        // Fatal, because the loop below indexes both vertex arrays with the same k.
        ASSERT_EQ(a->vertices.count(), b->vertices.count());
        for (int k = 0; k < a->vertices.count(); ++k) {
            EXPECT_TRUE(a->vertices[k] == b->vertices[k]) << i << k;
            EXPECT_FLOAT_EQ(a->textureCoords[k].s, b->textureCoords[k].s) << i << k;
        }
    }
    ASSERT_EQ(1u, second.tMeshes.size());
    // The flex weight towards the parent is still on the third mesh vertex.
    const ZaVertex& flexed = second.tMeshes[0]->vertices[2];
    ASSERT_EQ(1, flexed.effects.count());
    EXPECT_EQ(2, flexed.effects[0]->type);
    EXPECT_FLOAT_EQ(0.5f, static_cast<const ZaVertexFlexEffect*>(flexed.effects[0])->weight);
    // What the keyword form cannot hold is gone.
    EXPECT_TRUE(second.lights.count() == 0 && second.lightingModels.count() == 0);
    EXPECT_TRUE(second.flexiblePolygons.empty());
    EXPECT_TRUE(second.muscles.empty());
}

TEST_F(ZaModelIOTest, KeywordStreamIntoAModel)
{
    ZaModel model;
    std::istringstream in(
        "Zel Graphic Model File\nv2.00\n"
        "BODY {\n  NAME: hips\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 1 0\n    ROTATION: 0 0 0 Z Y X\n  }\n"
        "  PARENT_NAME: GLOBAL\n}\n");
    model.read(in, ZtStr("."));
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    // The BODY section gives no ID, and the body is expected under 1, the first id after the
    // reference body's 0.
    ASSERT_NE(nullptr, model.body(1));
    EXPECT_EQ(ZtStr("hips"), model.body(1)->name());

    // A failing document leaves an empty model.
    clearStatus();
    // The header is valid, so the failure comes from the content: GEOMETRY names a body that no
    // BODY section defines. The model still holds hips when this read starts, so the check for
    // emptiness also shows that earlier content is dropped.
    std::istringstream bad("Zel Graphic Model File\nv2.00\nGEOMETRY {\n  BODY: nobody\n}\n");
    model.read(bad, ZtStr("."));
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_TRUE(model.isEmpty());
}

TEST_F(ZaModelIOTest, ReadFileFailures)
{
    ZaModel model;
    const std::string missing = at("missing.mdl");
    model.readFile(missing.c_str());
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_TRUE(model.isEmpty());

    clearStatus();
    const std::string bad = at("bad.mdl");
    writeText(bad, "Not a model\nv1.00\n");
    model.readFile(bad.c_str());
    const std::vector<std::string> m = taggedMessageTexts();
    // Fatal, because the next two lines index the list. The newest message comes first, so the one
    // naming the path precedes the reason that was recorded before it.
    ASSERT_GE(m.size(), 2u);
    EXPECT_EQ("E: Unable to read '" + bad + "'.", m[0]);
    EXPECT_EQ("E: File is not a valid Zel Graphic Model File.", m[1]);
    EXPECT_TRUE(model.isEmpty());
}

// The one opener of model files: the folder of the path, or "." for a bare name; a file
// that does not open leaves the stream's own message, never the caller's.
TEST_F(ZaModelIOTest, OpenerGivesTheFolderOfThePath)
{
    const std::string path = at("model.mdl");
    writeText(path, "Zel Graphic Model File\nv2.00\n");
    {
        ZtCompIFStream in;
        ZtStr directory;
        EXPECT_TRUE(ZaOpenModelFile(in, path.c_str(), "Caller's message '%s'.", directory));
        // The expected folder has no trailing slash: for "/x/model.mdl" the cut at the last slash
        // leaves "/x".
        EXPECT_EQ(path.substr(0, path.rfind('/')), directory.chars());
        // Stricter than asking whether the last status is an error, since a mere warning would
        // fail this too.
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    }
    {
        // With a null buffer getcwd allocates the result itself, hence the free below. The working
        // directory belongs to the whole process, so it has to be set back before later tests
        // resolve relative paths.
        char* before = getcwd(nullptr, 0);
        ASSERT_NE(nullptr, before);
        ASSERT_EQ(0, chdir(path.substr(0, path.rfind('/')).c_str()));
        ZtCompIFStream in;
        ZtStr directory;
        EXPECT_TRUE(ZaOpenModelFile(in, "model.mdl", "Caller's message '%s'.", directory));
        EXPECT_STREQ(".", directory.chars());
        EXPECT_EQ(0, chdir(before));
        free(before);
    }
    {
        ZtCompIFStream in;
        // A marker value: finding it again after the call shows that a failed open does not touch
        // the caller's directory string.
        ZtStr directory = "unchanged";
        EXPECT_FALSE(ZaOpenModelFile(in, at("missing.mdl").c_str(), "Caller's message '%s'.", directory));
        EXPECT_STREQ("unchanged", directory.chars());
        const std::vector<std::string> m = taggedMessageTexts();
        ASSERT_FALSE(m.empty());
        for (const std::string& text : m)
            EXPECT_EQ(std::string::npos, text.find("Caller's message")) << text;
    }
}

// An error already newest after the conversion writes nothing; a directory that does not
// exist fails the save.
TEST_F(ZaModelIOTest, WriteFileGivesUpAfterAnError)
{
    ZaModel model;
    // Makes the model non-empty, so the refusal below cannot be put down to there being nothing to
    // write.
    model.addReferenceBody();
    const std::string path = at("model.mdl");
    // Recorded before writeFile and yet expected second in the list, because the messages are
    // listed newest first.
    ZtError("An earlier step failed.");
    model.writeFile(path.c_str());
    EXPECT_EQ((std::vector<std::string>{"E: Unable to convert to zel format v2.0.", "E: An earlier step failed."}),
              taggedMessageTexts());
    EXPECT_TRUE(readFile(path).empty());

    clearStatus();
    // The test creates neither of the two folders, so the file cannot be opened for writing.
    model.writeFile(at("none/such/dir.mdl").c_str());
    EXPECT_TRUE(ZtLastStatusIsError());
}

// An error already newest after opening stops reading by path in either form, and the
// body hierarchy stays empty; no message is added.
TEST_F(ZaModelIOTest, EarlierErrorStopsReadingByPath)
{
    const std::string keywordForm = at("keyword.mdl");
    ZaModel source;
    source.addReferenceBody();
    // Has to happen before the loop records its error, because writeFile gives up when an error is
    // already the newest message. The assertion below confirms that the file was saved without any
    // message.
    source.writeFile(keywordForm.c_str());
    ASSERT_TRUE(taggedMessageTexts().empty()) << newestMessage();
    for (const std::string& path : {fixture("canonical-v130.mdl"), keywordForm}) {
        SCOPED_TRACE(path);
        clearStatus();
        // Recorded after the clearing, so that it is the newest message at the moment the file is
        // opened.
        ZtError("An earlier step failed.");
        ZaModel model;
        model.readFile(path.c_str());
        EXPECT_TRUE(model.isEmpty());
        ZaBodyHierarchy h;
        h.readFile(path.c_str());
        EXPECT_EQ(0, h.bodyCount);
        // Checked after both the model and the hierarchy have tried to read, so one comparison
        // covers them both: neither may add a message or remove the old one.
        EXPECT_EQ(std::vector<std::string>{"E: An earlier step failed."}, taggedMessageTexts());
    }
}

TEST_F(ZaModelIOTest, BodyHierarchyOfAModelFile)
{
    ZaBodyHierarchy h;
    h.readFile(fixture("canonical-v130.mdl").c_str());
    ASSERT_FALSE(ZtLastStatusIsError()) << newestMessage();
    EXPECT_EQ(5, h.bodyCount);
    ASSERT_NE(nullptr, h.bodies[2]);
    EXPECT_EQ(ZtStr("leftLeg"), h.bodies[2]->name());
    // Compares pointers, so the parent must be the very object in the hierarchy's own slot 1 and
    // not just a body with the same name.
    EXPECT_EQ(h.bodies[1], h.bodies[2]->parent());

    // The same file content, handed over as a stream without a path, must give the same number of
    // bodies.
    std::istringstream in(readFile(fixture("canonical-v130.mdl")));
    ZaBodyHierarchy fromStream;
    fromStream.read(in);
    EXPECT_EQ(5, fromStream.bodyCount);

    // The header is well formed, so the error has to come from what follows it, the line Q.
    std::istringstream broken("Zel Graphic Model File\nv1.30\nQ\n");
    ZaBodyHierarchy none;
    none.read(broken);
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(0, none.bodyCount);
}

}  // namespace
