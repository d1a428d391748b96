/*
 * Feeds Zel Graphic Model text to ZaModelData and to the single section parsers, then compares the
 * stored records and the status messages with expected ones. Whole files come from the fixture
 * folder; the other inputs are short strings built from shared snippets that define a body a, a
 * vertex set v and a material m. Most document tests go through readText, which clears the
 * process-wide status chain first, because an error left there makes the next read fail. Refused
 * inputs are tables of text and expected message stack, run through one parameterised test; the
 * closing tests call the section parsers on bare streams.
 */
#include "ZaModelDataReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ZaModelDataCache.h"
#include "ZtSStream.h"
#include "ModelTestUtil.h"

namespace {

// Only readWithHeader wants these two lines. The snippets handed to readText leave them out,
// because readSections starts after the header.
const std::string kHeader = "Zel Graphic Model File\nv2.00\n";

// Every message of the global chain, oldest (innermost) first.
std::vector<std::string> messageStack()
{
    // The utility returns the newest message first, with an "E: " or "W: " tag in front. Reversing
    // puts the innermost cause at index 0, the order in which the expected stacks below are
    // written.
    std::vector<std::string> newestFirst = taggedMessageTexts();
    return std::vector<std::string>(newestFirst.rbegin(), newestFirst.rend());
}

// Reads the sections of text (no header) into data with a clean chain.
void readText(ZaModelData& data, const std::string& text, const char* directory = "/models")
{
    // Must come before the read: an error still on the global chain would fail the first section,
    // as PendingErrorFailsTheFirstSection shows.
    clearStatus();
    std::istringstream in(text);
    // A null directory is turned into a default-constructed ZtStr here, so the ZtStr constructor
    // is not called with a null pointer.
    data.readSections(in, directory ? ZtStr(directory) : ZtStr());
}

// Root body "a" with ID 1. The geometry() helper writes BODY: a and many cases name "a" as parent,
// so the name can't change alone. Another body given ID 1 beside it would be refused as a
// duplicate.
const std::string kRootBody =
    "BODY {\nNAME: a\nID: 1\nCOORDINATE_SYSTEM {\nTRANSLATION: 0 0 0\nROTATION: 0 0 0 Z Y X\n}\n"
    "PARENT_NAME: GLOBAL\n}\n";

// Builds a BODY block that has no ID unless extra supplies one, so several results can be joined
// without an id clash. The extra text lands between NAME and COORDINATE_SYSTEM and has to bring
// its own line break, as "ID: 3\n" does.
std::string body(const std::string& name, const std::string& parent, const std::string& extra = "")
{
    return "BODY {\nNAME: " + name + "\n" + extra +
           "COORDINATE_SYSTEM {\nTRANSLATION: 0 0 0\nROTATION: 0 0 0 Z Y X\n}\n"
           "PARENT_NAME: " + parent + "\n}\n";
}

// Vertex set "v" with four points. File indexes count from 1, so 1 to 4 are valid; the case that
// expects vertex 5 to be refused depends on there being exactly four.
const std::string kVertices =
    "VERTICES {\nNAME: v\nCOORDINATES {\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n}\n}\n";

// NAME is the one entry a MATERIAL can't do without, which makes this the smallest accepted block.
const std::string kMaterial = "MATERIAL {\nNAME: m\n}\n";

// Wraps group in a MATERIAL_GROUP after its MATERIAL line and puts extra, such as
// TEXTURE_COORDINATES, before that group. The names a, v and m are fixed, so the text in front
// must define them, or leave one out on purpose to provoke the missing-reference message. Both
// arguments need their own final line breaks.
std::string geometry(const std::string& group, const std::string& extra = "")
{
    return "GEOMETRY {\nBODY: a\nVERTICES: v\n" + extra + "MATERIAL_GROUP {\nMATERIAL: m\n" +
           group + "}\n}\n";
}

// The offsets hold one entry more than there are lists: the start of each list and then the total.
// Two polygons of 4 and 3 vertices give 0, 4, 7, and no list at all gives a single 0.
std::vector<unsigned long> listOffsets(const ZaMDIndexLists<int>& lists)
{
    return std::vector<unsigned long>(lists.offsets.items(),
                                      lists.offsets.items() + lists.offsets.count());
}

// Takes the first cell without testing whether the range is empty, so the geometry must hold at
// least one material group. Text from geometry() has exactly one.
const ZaMDMaterialGroup& firstGroup(const ZaMDGeometry& g)
{
    ZtList<ZaMDMaterialGroup*>::ReadRange r(g.materialGroups);
    return *ZtList<ZaMDMaterialGroup*>::cell(r.begin);
}

} // namespace

// ---------------------------------------------------------------------------------------
// A whole model file, field by field.

class SmallModel : public ::testing::Test
{
protected:
    // Shared by the plain and the compressed test, so both fixtures must describe the same model.
    // An ASSERT here returns from this function but not from the calling test, which is harmless
    // as long as the call stays the test's last statement.
    static void checkSmallModel(const ZaModelData& d)
    {
        // Warnings count too: the chain must be completely empty, so a read that only partly
        // succeeded shows up here before the field checks.
        EXPECT_EQ(taggedMessageTexts(), std::vector<std::string>());
        EXPECT_FALSE(d.bodiesExternal);
        EXPECT_FALSE(d.materialsExternal);
        EXPECT_STREQ(d.lengthUnit.name.chars(), "meters");
        EXPECT_FLOAT_EQ(d.lengthUnit.scale, 0.0254f);
        EXPECT_STREQ(d.angleUnit.name.chars(), "DEGREES");
        EXPECT_FLOAT_EQ(d.angleUnit.scale, 1.0f);
        EXPECT_FALSE(d.combineVertexNormals);

        // Counts are asserted before elements are used, so a short array ends the check instead of
        // being indexed past its end.
        ASSERT_EQ(d.bodies.count(), 2);
        const ZaMDBody& root = *d.bodies[0];
        EXPECT_STREQ(root.name.chars(), "root");
        EXPECT_TRUE(root.id.present);
        EXPECT_EQ(root.id.value, 1);
        EXPECT_STREQ(root.parentName.chars(), "GLOBAL");
        EXPECT_FLOAT_EQ(root.coordinateSystem.translation.z, 3.0f);
        EXPECT_FLOAT_EQ(root.coordinateSystem.rotation.y, 20.0f);
        // The order is stored as axis numbers, X = 1, Y = 2, Z = 3. The root's 1, 2, 3 therefore
        // stands for X Y Z and the arm's 3, 2, 1 for Z Y X.
        EXPECT_EQ(std::vector<int>(root.coordinateSystem.rotationOrder.items(),
                                   root.coordinateSystem.rotationOrder.items() + 3),
                  std::vector<int>({ 1, 2, 3 }));
        const ZaMDBody& arm = *d.bodies[1];
        EXPECT_STREQ(arm.name.chars(), "arm");
        // ID is optional, and the present flag is what tells a body without one from a body that
        // has one. The duplicate-id test depends on that difference.
        EXPECT_FALSE(arm.id.present);
        EXPECT_STREQ(arm.parentName.chars(), "root");
        EXPECT_EQ(std::vector<int>(arm.coordinateSystem.rotationOrder.items(),
                                   arm.coordinateSystem.rotationOrder.items() + 3),
                  std::vector<int>({ 3, 2, 1 }));

        ASSERT_EQ(d.sliderGroups.count(), 1);
        const ZaMDSliderGroup& faces = *d.sliderGroups[0];
        EXPECT_STREQ(faces.name.chars(), "faces");
        ASSERT_EQ(faces.sliders.count(), 2);   // sorted: blink, smile
        EXPECT_STREQ(faces.sliders[0].chars(), "blink");
        EXPECT_STREQ(faces.sliders[1].chars(), "smile");

        ASSERT_EQ(d.materials.count(), 1);
        const ZaMDMaterial& skin = *d.materials[0];
        EXPECT_STREQ(skin.name.chars(), "skin");
        // Material values carry a present flag as well, so a colour missing from the file stays
        // distinguishable from one written as black.
        EXPECT_FALSE(skin.emission.present);
        EXPECT_TRUE(skin.diffuse.present);
        EXPECT_FLOAT_EQ(skin.diffuse.value.green, 0.25f);
        EXPECT_TRUE(skin.alpha.present);
        EXPECT_FLOAT_EQ(skin.alpha.value, 0.75f);
        ASSERT_EQ(skin.textures.count(), 1);
        // A relative texture name is stored joined to the directory the model was read from, here
        // the fixture folder.
        EXPECT_STREQ(skin.textures[0].name.chars(), (std::string(RIGSMITH_FIXTURES) + "/skin.tif").c_str());
        EXPECT_EQ(skin.textures[0].type, 1);
        EXPECT_EQ(skin.textures[0].unit, 2);
        // With no override image in the file the field stays null; it does not become the bare
        // directory path.
        EXPECT_TRUE(skin.textures[0].alphaOverrideImage.isNull());

        ASSERT_EQ(d.vertices.count(), 1);
        const ZaMDVertices& v = *d.vertices[0];
        EXPECT_STREQ(v.name.chars(), "root_vertices");
        ASSERT_EQ(v.coordinates.count(), 4);
        EXPECT_FLOAT_EQ(v.coordinates[2].y, 1.0f);
        ASSERT_EQ(v.effects.blendEffects.count(), 2);
        const ZaMDBlendVEffects& smile = *v.effects.blendEffects[0];
        EXPECT_STREQ(smile.sliderGroupName.chars(), "faces");
        // Slider indexes follow the sorted list, blink 0 and smile 1, so the first BLEND block
        // points to index 1.
        EXPECT_EQ(smile.sliderIndex, 1);
        ASSERT_EQ(smile.vectors.count(), 2);
        EXPECT_FLOAT_EQ(smile.vectors[0].z, 1.0f);
        EXPECT_EQ(smile.vectors[0].vertexIndex, 2);
        EXPECT_FLOAT_EQ(smile.vectors[1].x, 0.5f);
        const ZaMDBlendVEffects& blink = *v.effects.blendEffects[1];
        EXPECT_STREQ(blink.sliderGroupName.chars(), "faces");   // shared from the first BLEND
        EXPECT_EQ(blink.sliderIndex, 0);
        ASSERT_EQ(v.effects.flexEffects.count(), 1);
        // The flex effects sit in a ZtList, which is reached through a read range and its cells,
        // whereas the blend effects are an array and take an index. The count asserted just above
        // guarantees that the first cell exists.
        ZtList<ZaMDFlexVEffects*>::ReadRange r(v.effects.flexEffects);
        const ZaMDFlexVEffects& flex = *ZtList<ZaMDFlexVEffects*>::cell(r.begin);
        EXPECT_STREQ(flex.bodyName.chars(), "arm");
        ASSERT_EQ(flex.weights.count(), 2);
        EXPECT_FLOAT_EQ(flex.weights[1].weighting, 0.25f);
        // Vertex indexes keep the file's counting from 1, so 4 names the last of the four
        // coordinates. Code that uses it on the coordinates array has to subtract one.
        EXPECT_EQ(flex.weights[1].vertexIndex, 4);

        ASSERT_EQ(d.geometries.count(), 1);
        const ZaMDGeometry& g = *d.geometries[0];
        EXPECT_STREQ(g.bodyName.chars(), "root");
        EXPECT_STREQ(g.verticesName.chars(), "root_vertices");
        ASSERT_EQ(g.textureCoordinateCount(), 3);
        EXPECT_FLOAT_EQ(g.textureCoordinates[2].t, 1.0f);
        ASSERT_EQ(g.materialGroups.count(), 1);
        // Needs the count asserted on the line before, since firstGroup does not test for an empty
        // list.
        const ZaMDMaterialGroup& mg = firstGroup(g);
        EXPECT_STREQ(mg.materialName.chars(), "skin");
        EXPECT_EQ(mg.lineWidth, 3);
        EXPECT_EQ(listValues(mg.polygons), std::vector<int>({ 1, 2, 3, 4 }));
        EXPECT_EQ(listValues(mg.triangleStrips), std::vector<int>({ 1, 2, 3 }));
        EXPECT_EQ(listValues(mg.lines), std::vector<int>({ 1, 4 }));
        ASSERT_EQ(mg.texturedPolygons.values.count(), 3);
        EXPECT_EQ(mg.texturedPolygons.values[2].vertexIndex, 3);
        EXPECT_EQ(mg.texturedPolygons.values[2].textureCoordIndex, 3);
        ASSERT_EQ(mg.texturedTriangleStrips.values.count(), 3);
        EXPECT_EQ(mg.texturedTriangleStrips.values[0].vertexIndex, 2);
        EXPECT_EQ(mg.texturedTriangleStrips.values[0].textureCoordIndex, 1);
        ASSERT_EQ(mg.bones.count(), 1);
        EXPECT_FLOAT_EQ(mg.bones[0].end.z, 5.0f);

        // The INCLUDE is kept as a record with its file name, id offset and name suffix; d.bodies
        // holds just the two bodies checked above.
        ASSERT_EQ(d.includes.count(), 1);
        EXPECT_STREQ(d.includes[0]->fileName.chars(), "hand.zgm");
        EXPECT_EQ(d.includes[0]->bodyIdOffset, 100);
        EXPECT_STREQ(d.includes[0]->bodyNameSuffix.chars(), "_l");
    }
};

TEST_F(SmallModel, PlainFileReadsFieldByField)
{
    // checkSmallModel demands an empty global chain, so anything an earlier test left there has to
    // go first.
    clearStatus();
    ZaModelData d;
    d.readFile(RIGSMITH_FIXTURES "/small_model.zgm", false);
    checkSmallModel(d);
}

TEST_F(SmallModel, CompressedFileReadsLikeThePlainOne)
{
    clearStatus();
    ZaModelData d;
    // The same call as for the plain file: readFile takes the gzip file without being told that it
    // is compressed.
    d.readFile(RIGSMITH_FIXTURES "/small_model.zgm.gz", false);
    checkSmallModel(d);
}

TEST(ZaModelDataReader, FileTestAndOpenFailures)
{
    // A chain of its own receives the messages of the file test, which keeps them apart from the
    // global chain that readFile reports to further down.
    ZtStatusChain chain;
    float version = 0.0f;
    // The test looks at the header inside the compressed file as well, hands back the version and
    // leaves no message when it accepts.
    EXPECT_TRUE(ZaIsModelDataFile(RIGSMITH_FIXTURES "/small_model.zgm.gz", &version, chain));
    EXPECT_FLOAT_EQ(version, 2.0f);
    EXPECT_FALSE(chain.hasMessages());
    // A null version pointer is allowed when the caller wants just the yes or no. The refusal must
    // leave its reason in the chain, which was still empty on the line before.
    EXPECT_FALSE(ZaIsModelDataFile(RIGSMITH_FIXTURES "/canonical-v130.mdl", nullptr, chain));
    EXPECT_TRUE(chain.hasMessages());

    clearStatus();
    ZaModelData d;
    d.readFile(RIGSMITH_FIXTURES "/no_such_model.zgm", false);
    EXPECT_TRUE(ZtLastStatusIsError());
    // The stream's own message stands alone.
    for (const std::string& m : messageStack())
        EXPECT_EQ(m.find("Unable to read '"), std::string::npos) << m;

    // Without this the messages about the missing file would sit below the new ones and the stack
    // of exactly three would not match.
    clearStatus();
    d.readFile(RIGSMITH_FIXTURES "/canonical-v130.mdl", false);
    std::vector<std::string> stack = messageStack();
    // Asserted, because the three lines below index the stack. From the inside out it holds the
    // header rule that failed, the verdict on the file, and the path; a file that can't be opened
    // at all gets no such path message.
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], "E: Unsupported datafile version 1.30. Application supports version 2.00.");
    EXPECT_EQ(stack[1], "E: File is not a valid Zel Graphic Model File.");
    EXPECT_EQ(stack[2], std::string("E: Unable to read '") + RIGSMITH_FIXTURES + "/canonical-v130.mdl'.");
    // The chain is shared by all tests in the process, so a test that provoked errors empties it
    // before it ends.
    clearStatus();
}

// ---------------------------------------------------------------------------------------
// Header.

TEST(ZaModelDataReader, HeaderTest)
{
    // Each row gives the header text and either the newest message expected or null for an
    // accepted header.
    struct Case
    {
        std::string text;
        const char* message;   // null: accepted
    };
    // The title proper has 22 characters, and 22 + 58 = 80 is one more than the longest line
    // accepted. The 79-character line after the loop marks the other side of that limit.
    const std::string longTitle = "Zel Graphic Model File" + std::string(58, 'x');   // 80 characters
    // The title is matched as a prefix, so trailing words pass. The version must equal 2.00: "v2"
    // and "v 2.0" do, while 1.30, 2.01 and 3 are refused alike. "version 2" fails on the number,
    // because its "v" is taken as the identifier and "ersion" follows; "2.00" has no identifier at
    // all. The v-3e9 row shows that the version is printed in fixed notation with two decimals, so
    // the message can grow far longer than for ordinary versions.
    const std::vector<Case> cases = {
        { "Zel Graphic Model File\nv2.00\n", nullptr },
        { "Zel Graphic Model File trailing words\nv2\n", nullptr },
        { "Zel Graphic Model File\nv 2.0\n", nullptr },
        { "Zel Graphic Model File\nv1.30\n", "Unsupported datafile version 1.30. Application supports version 2.00." },
        { "Zel Graphic Model File\nv2.01\n", "Unsupported datafile version 2.01. Application supports version 2.00." },
        { "Zel Graphic Model File\nv3\n", "Unsupported datafile version 3.00. Application supports version 2.00." },
        { "Zel Graphic Model File\nv-3e9\n",
          "Unsupported datafile version -3000000000.00. Application supports version 2.00." },
        { "Zel Character Map File\nv2.00\n", "Invalid datafile type." },
        { longTitle + "\nv2.00\n", "Unable to read from file." },
        { "", "Unable to read from file." },
        { "Zel Graphic Model File\n", "Unable to read version identifier." },
        { "Zel Graphic Model File\nversion 2\n", "Unable to read datafile version number." },
        { "Zel Graphic Model File\n2.00\n", "Version identifier not found." },
    };
    for (const Case& c : cases) {
        // A fresh chain for each row, so that latest() can only be a message from this header.
        ZtStatusChain chain;
        std::istringstream in(c.text);
        float version = 0.0f;
        bool ok = ZaReadModelDataHeader(in, &version, chain);
        // Success and the absence of an expected message must agree, so a header that is refused
        // silently and one accepted despite its error both fail here.
        EXPECT_EQ(ok, c.message == nullptr) << c.text;
        if (c.message) {
            // latest() is null for an empty chain; the assertion stops the test before the next
            // line would follow that pointer.
            ASSERT_TRUE(chain.latest()) << c.text;
            EXPECT_STREQ(chain.latest()->message().chars(), c.message) << c.text;
        } else {
            EXPECT_FLOAT_EQ(version, 2.0f);
            EXPECT_FALSE(chain.hasMessages());
        }
    }
    // A 79-character title line still passes.
    ZtStatusChain chain;
    // 22 + 57 = 79 characters. The null argument also checks that the header reader does not
    // insist on returning the version.
    std::istringstream in("Zel Graphic Model File" + std::string(57, 'x') + "\nv2.00\n");
    EXPECT_TRUE(ZaReadModelDataHeader(in, nullptr, chain));
}

TEST(ZaModelDataReader, OnlyTheHeaderGivesAnEmptyDocument)
{
    clearStatus();
    ZaModelData d;
    std::istringstream in(kHeader);
    // The stream ends right after the version line. Having no section to read is no error, and the
    // document stays empty.
    d.readWithHeader(in, ZtStr("."), false);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_TRUE(d.hasNoSections());
}

// ---------------------------------------------------------------------------------------
// Malformed input: one snippet per rule, with its message stack, innermost first.

struct MalformedCase
{
    // Label printed when the case fails; it takes no part in the comparison.
    const char* rule;
    // Section text without the header, since it goes through readText to readSections.
    std::string text;
    // Written without the "E: " tag, which the test adds to each entry. A warning would be tagged
    // "W: ", so a case that also produces one can't be expressed in this table.
    std::vector<std::string> stack;
};

// Adds nothing to the gtest base. It exists so that the suites instantiated below, one per group
// of sections, can share a single test body.
class Malformed : public ::testing::TestWithParam<MalformedCase>
{
};

// Compares the complete stack, so a missing wrapper message, an extra one or a changed order fails
// just as a wrong innermost message does.
TEST_P(Malformed, GivesItsMessageStack)
{
    const MalformedCase& c = GetParam();
    // A new document for each case, so that no name or id stored by another case can cause a
    // duplicate or satisfy a reference.
    ZaModelData d;
    readText(d, c.text);
    std::vector<std::string> expected;
    for (const std::string& m : c.stack)
        expected.push_back("E: " + m);
    EXPECT_EQ(messageStack(), expected) << c.rule;
    // The errors were provoked on purpose and must not reach the next test through the shared
    // chain.
    clearStatus();
}

// For cases that write their BODY by hand: with a valid coordinate system in place, the rule under
// test is the one thing wrong with the block.
const std::string kCS = "COORDINATE_SYSTEM {\nTRANSLATION: 0 0 0\nROTATION: 0 0 0 Z Y X\n}\n";

// Values such as EXTERNAL are compared with case, although keywords are not, so "include" is
// accepted as a section. The INCLUDE messages repeat the keyword as written, which is why
// "include" and "body_id_offset" appear there in lower case. A missing FILE_NAME is reported at
// the end of the block; in the SUFFIX case the unknown keyword stops the reading earlier and is
// the message given. COMMENT and further INCLUDE sections may follow an INCLUDE, so in the long
// case the MATERIAL is the first offender.
INSTANTIATE_TEST_SUITE_P(
    TopLevel, Malformed,
    ::testing::Values(
        MalformedCase{ "BODIES value is case-sensitive", "BODIES: external\n",
                       { "Invalid value for BODIES section." } },
        MalformedCase{ "BODIES as a block", "BODIES {\nEXTERNAL\n}\n",
                       { "Invalid value for BODIES section." } },
        MalformedCase{ "MATERIALS value", "MATERIALS: yes\n",
                       { "Invalid value for MATERIALS section." } },
        MalformedCase{ "COMBINE_VERTEX_NORMALS word", "COMBINE_VERTEX_NORMALS: maybe\n",
                       { "Invalid boolean value.", "Invalid value for COMBINE_VERTEX_NORMALS." } },
        MalformedCase{ "unknown section", "COLOR: red\n", { "Unrecognized key word \"COLOR\"." } },
        MalformedCase{ "entry without colon or brace", "BODY\n",
                       { "No ':' or '{' following tag 'BODY'." } },
        MalformedCase{ "malformed last entry without line break", kRootBody + "COLOR: red",
                       { "Unrecognized key word \"COLOR\"." } },
        MalformedCase{ "MATERIAL after INCLUDE",
                       "INCLUDE {\nFILE_NAME: x.zgm\n}\nCOMMENT: fine\nINCLUDE {\nFILE_NAME: y\n}\n" +
                           kMaterial,
                       { "MATERIAL cannot occur after an INCLUDE section." } },
        MalformedCase{ "INCLUDE without FILE_NAME", "include {\nSUFFIX: x\n}\n",
                       { "Unrecognized key word \"SUFFIX\".", "Unable to read include section." } },
        MalformedCase{ "INCLUDE without FILE_NAME at the end", "INCLUDE {\nBODY_NAME_SUFFIX: x\n}\n",
                       { "No FILE_NAME specified.", "Unable to read INCLUDE section." } },
        MalformedCase{ "INCLUDE offset", "INCLUDE {\nFILE_NAME: a\nbody_id_offset: x\n}\n",
                       { "Invalid integer value.", "Invalid value for body_id_offset.",
                         "Unable to read INCLUDE section." } }));

// A unit entry is a number followed by a word, read in that order. "METERS" alone therefore fails
// as a number, "1" alone fails for want of a word, and "12 FEET" passes both steps and is refused
// for the unit itself. Each failure ends the block and gains the UNITS message on the outside.
INSTANTIATE_TEST_SUITE_P(
    Units, Malformed,
    ::testing::Values(
        MalformedCase{ "LENGTH without number", "UNITS {\nLENGTH: METERS\n}\n",
                       { "Invalid floating point value.", "Unable to read LENGTH scale factor.",
                         "Unable to read UNITS section." } },
        MalformedCase{ "LENGTH unit word", "UNITS {\nLENGTH: 12 FEET\n}\n",
                       { "Unsupported LENGTH units \"FEET\".", "Unable to read UNITS section." } },
        MalformedCase{ "ANGLE without word", "UNITS {\nANGLE: 1\n}\n",
                       { "Expecting identifier.", "Unable to read ANGLE units.",
                         "Unable to read UNITS section." } },
        MalformedCase{ "unknown unit", "UNITS {\nMASS: 1 KG\n}\n",
                       { "Unrecognized key word \"MASS\".", "Unable to read UNITS section." } }));

// Errors inside the block end with "Unable to read BODY section.", whereas a missing parent, an
// undefined parent and a duplicate name or id are found on the finished record and give one
// message. Parents must come first: "b" before "a" fails, and so does a body that names itself, as
// it is not yet stored when its parent is looked up. Inner messages name the body only if NAME was
// already read, which the two cases without ROTATION show by swapping the order of the entries.
INSTANTIATE_TEST_SUITE_P(
    Bodies, Malformed,
    ::testing::Values(
        MalformedCase{ "no PARENT_NAME", "BODY {\nNAME: a\n" + kCS + "}\n",
                       { "No parent specified for body a." } },
        MalformedCase{ "child before parent", body("b", "a") + kRootBody,
                       { "Body \"b\" specifies an undefined parent body \"a\"." } },
        MalformedCase{ "own parent", body("a", "a"),
                       { "Body \"a\" specifies an undefined parent body \"a\"." } },
        MalformedCase{ "duplicate name", kRootBody + body("a", "global"),
                       { "Multiple bodies have name \"a\"." } },
        MalformedCase{ "duplicate id", body("a", "GLOBAL", "ID: 3\n") + body("b", "a", "ID: 3\n"),
                       { "Multiple bodies have id 3." } },
        MalformedCase{ "no NAME", "BODY {\n" + kCS + "PARENT_NAME: GLOBAL\n}\n",
                       { "No NAME specified in BODY section.", "Unable to read BODY section." } },
        MalformedCase{ "no COORDINATE_SYSTEM", "BODY {\nNAME: a\nPARENT_NAME: GLOBAL\n}\n",
                       { "No COORDINATE_SYSTEM specified in BODY section.",
                         "Unable to read BODY section." } },
        MalformedCase{ "NAME as a block", "BODY {\nNAME {\na\n}\n}\n",
                       { "Invalid value for NAME in BODY section.", "Unable to read BODY section." } },
        MalformedCase{ "bad ID", "BODY {\nNAME: a\nID: x\n}\n",
                       { "Invalid integer value.", "Unable to read ID for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "unknown keyword", "BODY {\nNAME: a\nMASS: 3\n}\n",
                       { "Unrecognized key word \"MASS\" in BODY section for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "PARENT_NAME with a blank", "BODY {\nNAME: a\nPARENT_NAME: my root\n" + kCS + "}\n",
                       { "Body names cannot contain spaces.",
                         "Invalid value for PARENT_NAME for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "COORDINATE_SYSTEM without ROTATION, after NAME",
                       "BODY {\nNAME: a\nCOORDINATE_SYSTEM {\nTRANSLATION: 1 2 3\n}\n}\n",
                       { "No ROTATION specified in COORDINATE_SYSTEM section.",
                         "Unable to read COORDINATE_SYSTEM section for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "COORDINATE_SYSTEM without ROTATION, before NAME",
                       "BODY {\nCOORDINATE_SYSTEM {\nTRANSLATION: 1 2 3\n}\nNAME: a\n}\n",
                       { "No ROTATION specified in COORDINATE_SYSTEM section.",
                         "Unable to read COORDINATE_SYSTEM section.",
                         "Unable to read BODY section." } },
        MalformedCase{ "COORDINATE_SYSTEM without TRANSLATION",
                       "BODY {\nNAME: a\nCOORDINATE_SYSTEM {\nROTATION: 0 0 0 X Y Z\n}\n}\n",
                       { "No TRANSLATION specified in COORDINATE_SYSTEM section.",
                         "Unable to read COORDINATE_SYSTEM section for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "TRANSLATION with two numbers",
                       "BODY {\nNAME: a\nCOORDINATE_SYSTEM {\nTRANSLATION: 1 2\n}\n}\n",
                       { "No value given.", "Invalid Z component",
                         "Unable to read value for TRANSLATION.",
                         "Unable to read COORDINATE_SYSTEM section for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "axis given twice",
                       "BODY {\nNAME: a\nCOORDINATE_SYSTEM {\nTRANSLATION: 1 2 3\nROTATION: 0 0 0 X X Z\n}\n}\n",
                       { "The \"X\" component of the rotation order is specified more than once in "
                         "the COORDINATE_SYSTEM section.",
                         "Unable to read COORDINATE_SYSTEM section for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "order not complete",
                       "BODY {\nNAME: a\nCOORDINATE_SYSTEM {\nTRANSLATION: 1 2 3\nROTATION: 0 0 0 X Y W\n}\n}\n",
                       { "The rotation order has not been fully specified.",
                         "Unable to read COORDINATE_SYSTEM section for body \"a\".",
                         "Unable to read BODY section." } },
        MalformedCase{ "order word missing",
                       "BODY {\nNAME: a\nCOORDINATE_SYSTEM {\nTRANSLATION: 1 2 3\nROTATION: 0 0 0 X Y\n}\n}\n",
                       { "Expecting identifier.",
                         "Unable to read COORDINATE_SYSTEM section for body \"a\".",
                         "Unable to read BODY section." } }));

// SLIDER_GROUP takes each line as an entry, so an empty line or a # line is an entry with an empty
// tag and fails. A colour is read as a vector, so "1 2" lacks its third number and is reported as
// a missing Z component; the message says DIFFUSE even though the file has "diffuse". The
// duplicate material is found after its block was read, hence the single message without a section
// wrapper. In the TYPE case a valid NAME follows the bad value, and no complaint about a missing
// NAME is added.
INSTANTIATE_TEST_SUITE_P(
    SliderGroupsAndMaterials, Malformed,
    ::testing::Values(
        MalformedCase{ "empty line in SLIDER_GROUP", "SLIDER_GROUP {\nNAME: g\n\n}\n",
                       { "No ':' or '{' following tag ''.", "Unable to read SLIDER_GROUP section." } },
        MalformedCase{ "comment line in SLIDER_GROUP", "SLIDER_GROUP {\n# note\nNAME: g\n}\n",
                       { "No ':' or '{' following tag ''.", "Unable to read SLIDER_GROUP section." } },
        MalformedCase{ "name with a blank in SLIDER_GROUP", "SLIDER_GROUP {\nNAME: my group\n}\n",
                       { "Names cannot contain spaces.", "Invalid value for NAME.",
                         "Unable to read SLIDER_GROUP section." } },
        MalformedCase{ "slider name with a blank", "SLIDER_GROUP {\nSLIDERS {\nbig smile\n}\n}\n",
                       { "Names cannot contain spaces.", "Invalid slider name.",
                         "Unable to read SLIDERS section.", "Unable to read SLIDER_GROUP section." } },
        MalformedCase{ "duplicate material", kMaterial + kMaterial,
                       { "Multiple materials have name \"m\"." } },
        MalformedCase{ "material name with a blank", "MATERIAL {\nNAME: red skin\n}\n",
                       { "Material names cannot contain spaces.",
                         "Invalid value for NAME in MATERIAL section.",
                         "Unable to read MATERIAL section." } },
        MalformedCase{ "material without NAME", "MATERIAL {\nALPHA: 1\n}\n",
                       { "No NAME specified in MATERIAL section.", "Unable to read MATERIAL section." } },
        MalformedCase{ "colour with two numbers", "MATERIAL {\nNAME: m\ndiffuse: 1 2\n}\n",
                       { "No value given.", "Invalid Z component", "Unable to read value for DIFFUSE.",
                         "Unable to read MATERIAL section." } },
        MalformedCase{ "bad SHININESS", "MATERIAL {\nNAME: m\nSHININESS: shiny\n}\n",
                       { "Invalid floating point value.", "Unable to read value for SHININESS.",
                         "Unable to read MATERIAL section." } },
        MalformedCase{ "unknown material keyword", "MATERIAL {\nNAME: m\nGLOW: 1\n}\n",
                       { "Unrecognized key word \"GLOW\".", "Unable to read MATERIAL section." } },
        MalformedCase{ "texture without NAME", "MATERIAL {\nNAME: m\nTEXTURE {\nUNIT: 1\n}\n}\n",
                       { "No NAME specified in TEXTURE section.", "Unable to read TEXTURE section.",
                         "Unable to read MATERIAL section." } },
        MalformedCase{ "texture name with a blank", "MATERIAL {\nNAME: m\nTEXTURE {\nNAME: a b.tif\n}\n}\n",
                       { "TEXTURE names cannot contain spaces.",
                         "Invalid value for NAME in TEXTURE section.",
                         "Unable to read TEXTURE section.", "Unable to read MATERIAL section." } },
        MalformedCase{ "bad texture TYPE reads on",
                       "MATERIAL {\nNAME: m\nTEXTURE {\nTYPE: 3D\nNAME: a.tif\n}\n}\n",
                       { "Invalid value for TYPE in TEXTURE section.",
                         "Unable to read TEXTURE section.", "Unable to read MATERIAL section." } },
        MalformedCase{ "bad texture UNIT", "MATERIAL {\nNAME: m\nTEXTURE {\nNAME: a\nUNIT: one\n}\n}\n",
                       { "Invalid integer value.", "Unable to read value for UNIT in TEXTURE section.",
                         "Unable to read TEXTURE section.", "Unable to read MATERIAL section." } }));

// The outer message quotes the set's name only if NAME came before the failure. Slider names are
// resolved while the BLEND is read, so the SLIDER_GROUP must stand earlier in the file. The two
// bad VECTORS cases have no SLIDER_GROUP either, yet the index is reported, because missing
// entries are tested at the end of the block. "0.5 3 0.25" is read in pairs: 0.5 for vertex 3,
// then 0.25 with no vertex. Indexes beyond the coordinates, such as 7 with one point, are found
// after the section and give one message.
INSTANTIATE_TEST_SUITE_P(
    Vertices, Malformed,
    ::testing::Values(
        MalformedCase{ "blank before the colon", "VERTICES {\nNAME : v\n}\n",
                       { "No ':' or '{' following tag 'NAME'.", "Unable to read VERTICES section." } },
        MalformedCase{ "empty line", "VERTICES {\nNAME: v\n\n}\n",
                       { "No ':' or '{' following tag ''.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "bad coordinate", "VERTICES {\nNAME: v\nCOORDINATES {\n1 2 x\n}\n}\n",
                       { "Invalid float value.", "Unable to read COORDINATES section.",
                         "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "empty line before the closing brace",
                       "VERTICES {\nCOORDINATES {\n1 2 3\n\n}\n}\n",
                       { "Invalid float value.", "Unable to read COORDINATES section.",
                         "Unable to read VERTICES section." } },
        MalformedCase{ "BLEND without SLIDER_GROUP",
                       "VERTICES {\nNAME: v\nEFFECTS {\nBLEND {\nSLIDER_NAME: s\n}\n}\n}\n",
                       { "No SLIDER_GROUP specified in BLEND section.", "Unable to read BLEND section.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "BLEND without SLIDER_NAME",
                       "VERTICES {\nNAME: v\nEFFECTS {\nBLEND {\nSLIDER_GROUP: g\n}\n}\n}\n",
                       { "No SLIDER_NAME specified in BLEND section.", "Unable to read BLEND section.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "SLIDER_GROUP written after the VERTICES",
                       "VERTICES {\nNAME: v\nEFFECTS {\nBLEND {\nSLIDER_GROUP: g\nSLIDER_NAME: s\n}\n}\n}\n"
                       "SLIDER_GROUP {\nNAME: g\nSLIDERS {\ns\n}\n}\n",
                       { "Invalid SLIDER_GROUP 'g' specified.", "Unable to read BLEND section.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "slider missing from its group",
                       "SLIDER_GROUP {\nNAME: g\nSLIDERS {\ns\n}\n}\n"
                       "VERTICES {\nNAME: v\nEFFECTS {\nBLEND {\nSLIDER_GROUP: g\nSLIDER_NAME: t\n}\n}\n}\n",
                       { "Invalid SLIDER_NAME 't' specified.", "Unable to read BLEND section.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "vector vertex index 0",
                       "VERTICES {\nNAME: v\nEFFECTS {\nBLEND {\nVECTORS {\n0 1 0 0\n}\n}\n}\n}\n",
                       { "Invalid vertex index value.", "Unable to read VECTORS section.",
                         "Unable to read BLEND section.", "Unable to read EFFECTS section.",
                         "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "vector vertex index with a leading zero",
                       "VERTICES {\nNAME: v\nEFFECTS {\nBLEND {\nVECTORS {\n0.5 1 0 012\n}\n}\n}\n}\n",
                       { "Invalid vertex index value.", "Unable to read VECTORS section.",
                         "Unable to read BLEND section.", "Unable to read EFFECTS section.",
                         "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "weight without index",
                       "VERTICES {\nNAME: v\nEFFECTS {\nFLEX {\nWEIGHTS: 0.5 3 0.25\n}\n}\n}\n",
                       { "Unable to read vertex index in WEIGHTS section.", "Unable to read FLEX effect.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "weight index 0",
                       "VERTICES {\nNAME: v\nEFFECTS {\nFLEX {\nWEIGHTS: 0.5 0\n}\n}\n}\n",
                       { "Invalid vertex index (0) in WEIGHTS section.", "Unable to read FLEX effect.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "bad weighting",
                       "VERTICES {\nNAME: v\nEFFECTS {\nFLEX {\nWEIGHTS: half 3\n}\n}\n}\n",
                       { "Unable to read weighting in WEIGHTS section.", "Unable to read FLEX effect.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        // A weighting beyond the float range would be kept as infinity and written as "inf".
        MalformedCase{ "weighting beyond the float range",
                       "VERTICES {\nNAME: v\nEFFECTS {\nFLEX {\nWEIGHTS: 1e301 3\n}\n}\n}\n",
                       { "Unable to read weighting in WEIGHTS section.", "Unable to read FLEX effect.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "FLEX body with a blank",
                       "VERTICES {\nNAME: v\nEFFECTS {\nFLEX {\nbody: left arm\n}\n}\n}\n",
                       { "Body names cannot contain spaces.", "Invalid value for BODY in FLEX section.",
                         "Unable to read FLEX effect.", "Unable to read EFFECTS section.",
                         "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "unknown FLEX keyword",
                       "VERTICES {\nNAME: v\nEFFECTS {\nFLEX {\nSTRENGTH: 2\n}\n}\n}\n",
                       { "Unrecognized key word \"STRENGTH\".", "Unable to read FLEX effect.",
                         "Unable to read EFFECTS section.", "Unable to read \"v\" VERTICES section." } },
        MalformedCase{ "FLEX index beyond the coordinates",
                       "VERTICES {\nNAME: v\nCOORDINATES {\n0 0 0\n}\nEFFECTS {\nFLEX {\nWEIGHTS: 1 2\n}\n}\n}\n",
                       { "A FLEX effect of VERTICES section \"v\" references a vertex (2) that does "
                         "not exist." } },
        MalformedCase{ "BLEND index beyond the coordinates",
                       "SLIDER_GROUP {\nNAME: g\nSLIDERS {\ns\n}\n}\n"
                       "VERTICES {\nNAME: v\nCOORDINATES {\n0 0 0\n}\nEFFECTS {\nBLEND {\n"
                       "SLIDER_GROUP: g\nSLIDER_NAME: s\nVECTORS {\n1 0 0 7\n}\n}\n}\n}\n",
                       { "A BLEND effect of VERTICES section \"v\" references a vertex (7) that does "
                         "not exist." } }));

// The wrappers tell when a rule is tested: errors in the group gain the MATERIAL_GROUP and
// GEOMETRY messages, tests on the finished section only the latter, and the closing tests over the
// whole document neither. With one texture coordinate, 1/1 passes and 2/2 is the first index out
// of range. Untextured indexes are strict text: a tab, a 0 or ten digits are refused at once.
// Textured ones are read as numbers, so -0 gets through as 0 and is caught by the closing test,
// which needs the set v to exist. The material must be defined before it is used.
INSTANTIATE_TEST_SUITE_P(
    Geometry, Malformed,
    ::testing::Values(
        MalformedCase{ "elements without VERTICES",
                       kRootBody + kMaterial +
                           "GEOMETRY {\nBODY: a\nMATERIAL_GROUP {\nLINES {\n1 2\n}\n}\n}\n",
                       { "GEOMETRY contains non-bone elements but has no VERTICES specification.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "textured polygon beyond the texture coordinates",
                       kRootBody + kVertices + kMaterial +
                           geometry("TEXTURED_POLYGONS {\n1/1 2/2 3/3\n}\n",
                                    "TEXTURE_COORDINATES {\n0 0\n}\n"),
                       { "Invalid texture coordinate index.", "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "textured strip beyond the texture coordinates",
                       kRootBody + kVertices + kMaterial +
                           geometry("TEXTURED_TRIANGLE_STRIPS {\n1/1 2/1 3/0\n}\n",
                                    "TEXTURE_COORDINATES {\n0 0\n}\n"),
                       { "Invalid texture coordinate index.", "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "material defined later",
                       kRootBody + kVertices + geometry("POLYGONS {\n1 2 3\n}\n") + kMaterial,
                       { "Non-existant material 'm' specified in MATERIAL_GROUP section.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "bad LINE_WIDTH", kRootBody + kVertices + kMaterial + geometry("LINE_WIDTH: x\n"),
                       { "Invalid int value.", "Unable to read LINE_WIDTH.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "LINE_WIDTH out of range",
                       kRootBody + kVertices + kMaterial + geometry("LINE_WIDTH: 99999999999\n"),
                       { "Invalid int value.", "Unable to read LINE_WIDTH.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "BONES with five numbers",
                       kRootBody + kMaterial + "GEOMETRY {\nBODY: a\nMATERIAL_GROUP {\nMATERIAL: m\n"
                                               "BONES {\n1 2 3 4 5\n}\n}\n}\n",
                       { "Error reading Z coordinate.", "Unable to read BONE coordinates.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "tab before an index",
                       kRootBody + kVertices + kMaterial + geometry("POLYGONS {\n1 2\t3\n}\n"),
                       { "Invalid vertex index value.", "Unable to read POLYGONS section.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "untextured index 0",
                       kRootBody + kVertices + kMaterial + geometry("TRIANGLE_STRIPS {\n1 0 3\n}\n"),
                       { "Invalid vertex index value.", "Unable to read TRIANGLE_STRIPS section.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "untextured index of ten digits",
                       kRootBody + kVertices + kMaterial + geometry("LINES {\n1 1000000000\n}\n"),
                       { "Invalid vertex index value.", "Unable to read LINES section.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "odd texture coordinate",
                       kRootBody + kVertices + kMaterial +
                           geometry("", "TEXTURE_COORDINATES {\n0 0\n0.5\n}\n"),
                       { "Error reading texture coordinate.", "Unable to read GEOMETRY section \"a\"." } },
        // Numbers beyond the float range would be kept as infinity and written as "inf".
        MalformedCase{ "texture coordinate beyond the float range",
                       kRootBody + kVertices + kMaterial +
                           geometry("", "TEXTURE_COORDINATES {\n0 0\n0.5 1e301\n}\n"),
                       { "Error reading texture coordinate.", "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "negative texture coordinate beyond the float range",
                       kRootBody + kVertices + kMaterial +
                           geometry("", "TEXTURE_COORDINATES {\n-1e39 0\n}\n"),
                       { "Error reading texture coordinate.", "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "bone coordinate beyond the float range",
                       kRootBody + kMaterial + "GEOMETRY {\nBODY: a\nMATERIAL_GROUP {\nMATERIAL: m\n"
                                               "BONES {\n1 2 3 4 1e301 6\n}\n}\n}\n",
                       { "Error reading Y coordinate.", "Unable to read BONE coordinates.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "textured pair without texture index",
                       kRootBody + kVertices + kMaterial + geometry("TEXTURED_POLYGONS {\n1/\n}\n"),
                       { "Unable to read texture coordinate index.",
                         "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "textured element that is no number",
                       kRootBody + kVertices + kMaterial + geometry("TEXTURED_POLYGONS {\nx/1\n}\n"),
                       { "Unable to read vertex index.", "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "textured pair without delimiter",
                       kRootBody + kVertices + kMaterial + geometry("TEXTURED_POLYGONS {\n1\n}\n"),
                       { "Unable to read delimiter.", "Unable to read MATERIAL_GROUP section.",
                         "Unable to read GEOMETRY section \"a\"." } },
        MalformedCase{ "GEOMETRY without BODY keeps the plain message",
                       "GEOMETRY {\nVERTICES: v\nVERTICES : w\n}\n",
                       { "No ':' or '{' following tag 'VERTICES'.", "Unable to read GEOMETRY section." } },
        MalformedCase{ "undefined body", kVertices + kMaterial + geometry("POLYGONS {\n1 2 3\n}\n"),
                       { "A GEOMETRY section specifies an undefined body name (a)." } },
        MalformedCase{ "VERTICES set missing",
                       kRootBody + kMaterial + geometry("POLYGONS {\n1 2 3\n}\n"),
                       { "GEOMETRY for body \"a\" specifies a VERTICES set (v) that does not exist." } },
        MalformedCase{ "vertex index beyond the set",
                       kRootBody + kVertices + kMaterial + geometry("POLYGONS {\n1 2 5\n}\n"),
                       { "A POLYGON references a vertex (5) that does not exist.",
                         "Invlalid vertex in GEOMETRY for body a." } },
        MalformedCase{ "textured vertex index 0 is found by the closing test",
                       kRootBody + kVertices + kMaterial +
                           geometry("TEXTURED_POLYGONS {\n1/1 2/1 -0/1\n}\n",
                                    "TEXTURE_COORDINATES {\n0 0\n}\n"),
                       { "A TEXTURED_POLYGON references a vertex using an invalid index (0).",
                         "Invlalid vertex in GEOMETRY for body a." } }));

// ---------------------------------------------------------------------------------------
// Accepted input and the order rules.

TEST(ZaModelDataReader, RefusedRecordIsDroppedAndEarlierRecordsStay)
{
    // Four bodies go in: a, b, a second b and c. The second b has a valid block and a known
    // parent, so its name is the sole reason for the refusal.
    ZaModelData d;
    readText(d, kRootBody + body("b", "a") + body("b", "a") + body("c", "a"));
    // One message with no BODY wrapper, as the block itself was read without trouble.
    EXPECT_EQ(newestMessage(), "Multiple bodies have name \"b\".");
    ASSERT_EQ(d.bodies.count(), 2);   // the third is refused, the fourth never read
    EXPECT_STREQ(d.bodies[1]->name.chars(), "b");

    // The section after an INCLUDE is stored although the read fails.
    readText(d, "INCLUDE {\nFILE_NAME: x\n}\n" + kMaterial);
    EXPECT_TRUE(ZtLastStatusIsError());
    // Unlike the duplicate body above, the misplaced MATERIAL is already in the document when the
    // order error is raised, so a caller that sees the error still finds it there.
    EXPECT_EQ(d.materials.count(), 1);
    EXPECT_EQ(d.includes.count(), 1);
    clearStatus();
}

// An error left over from an earlier step is the newest message after the first section:
// that section fails and nothing after it is read.
TEST(ZaModelDataReader, PendingErrorFailsTheFirstSection)
{
    clearStatus();
    // Plants an error that has nothing to do with the model text, which is valid from start to
    // end.
    ZtError("Left over.");
    ZaModelData d;
    std::istringstream in(kRootBody + kVertices + kMaterial + geometry("POLYGONS {\n1 2 3\n}\n"));
    // Calls readSections directly, because readText would clear the chain and with it the planted
    // error.
    d.readSections(in, ZtStr("."));
    // The sound BODY is blamed: its reader looks at the newest message afterwards, finds an error
    // and adds its own wrapper. Callers therefore have to clear the global chain before they read.
    EXPECT_EQ(messageStack(), std::vector<std::string>({ "E: Left over.", "E: Unable to read BODY section." }));
    // Not even the body that was parsed correctly is stored.
    EXPECT_EQ(d.bodies.count(), 0);
    EXPECT_EQ(d.vertices.count(), 0);
    EXPECT_EQ(d.geometries.count(), 0);
    clearStatus();
}

TEST(ZaModelDataReader, AcceptedTopLevelVariants)
{
    // The expected flags and body count are checked for each row, so a row about one entry also
    // shows that the others kept their defaults.
    struct Case
    {
        const char* rule;
        std::string text;
        bool bodiesExternal;
        // True unless an entry turns it off, so the rows without COMBINE_VERTEX_NORMALS expect
        // true.
        bool combine;
        int bodies;
    };
    // The boolean is decided by its first word, so "0 # off" is false. GLOBAL as a parent is
    // matched in any case. The brace in the middle of "anything { at all" opens no nested block,
    // so the next closing brace ends the COMMENT. END stops the reading, which is why unbalanced
    // braces after it do no harm. The substr call cuts the last line break from kRootBody, leaving
    // its closing brace as the final character of the stream.
    const std::vector<Case> cases = {
        { "keywords ignore case", "bodies: EXTERNAL\n", true, true, 0 },
        { "first word of the boolean", "COMBINE_VERTEX_NORMALS: 0 # off\n", false, false, 0 },
        { "boolean word", "combine_vertex_normals: no\n", false, false, 0 },
        { "parent in any case", kRootBody + body("b", "a") + body("c", "global"), false, true, 3 },
        { "bodies without ids never collide", body("x", "GLOBAL") + body("y", "GLOBAL"), false, true, 2 },
        { "comments and includes after an include",
          "INCLUDE {\nFILE_NAME: a\n}\nCOMMENT: x\nCOMMENT {\nanything { at all\n}\nINCLUDE {\nFILE_NAME: b\n}\n",
          false, true, 0 },
        { "text after END is never read", kRootBody + "END:\nGARBAGE\n{{{\n", false, true, 1 },
        { "last entry without a final line break", "BODIES: EXTERNAL", true, true, 0 },
        { "last block without a final line break", kRootBody.substr(0, kRootBody.size() - 1), false, true, 1 },
    };
    for (const Case& c : cases) {
        // Each row starts from a new document, since an external flag or a body from the previous
        // row would spoil its counts.
        ZaModelData d;
        readText(d, c.text);
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << c.rule << ": " << newestMessage();
        EXPECT_EQ(d.bodiesExternal, c.bodiesExternal) << c.rule;
        EXPECT_EQ(d.combineVertexNormals, c.combine) << c.rule;
        EXPECT_EQ(d.bodies.count(), c.bodies) << c.rule;
    }
    clearStatus();
}

TEST(ZaModelDataReader, LastEntryWithoutLineBreakStillGetsTheClosingTest)
{
    ZaModelData d;
    // No VERTICES section is included, so the geometry's reference to v can't be met and the
    // closing test has something to find.
    std::string text = kRootBody + kMaterial + geometry("POLYGONS {\n1 2 3\n}\n");
    // Now the last entry is ended by the end of the stream, a path on which the closing test could
    // easily be skipped.
    text.pop_back();   // no final line break after the GEOMETRY's closing brace
    readText(d, text);
    EXPECT_EQ(newestMessage(), "GEOMETRY for body \"a\" specifies a VERTICES set (v) that does not exist.");
    // The closing test runs over records that are already stored, so the faulty geometry remains
    // in the document after the error.
    EXPECT_EQ(d.geometries.count(), 1);
    clearStatus();
}

TEST(ZaModelDataReader, ExternalMaterialsAndBodiesLiftTheReferenceTests)
{
    ZaModelData d;
    // Body a and material m are named but defined nowhere; the two EXTERNAL entries make that
    // acceptable. The vertex set is still supplied, and the polygon's indexes 1 to 3 lie within
    // its four points.
    readText(d, "MATERIALS: EXTERNAL\nBODIES: EXTERNAL\n" + kVertices + geometry("POLYGONS {\n1 2 3\n}\n"));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    EXPECT_EQ(d.geometries.count(), 1);

    // A GEOMETRY naming a missing VERTICES set passes without material groups, and one
    // holding only BONES needs no VERTICES entry.
    ZaModelData e;
    // The first geometry has no material group, so nothing uses an index into the missing set. In
    // the second, a bone carries its two end points as plain numbers and needs no vertices.
    readText(e, kRootBody + kMaterial + "GEOMETRY {\nBODY: a\nVERTICES: nowhere\n}\n" +
                    "GEOMETRY {\nBODY: a\nMATERIAL_GROUP {\nMATERIAL: m\nBONES {\n0 0 0 1 1 1\n}\n}\n}\n");
    EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    EXPECT_EQ(e.geometries.count(), 2);
    clearStatus();
}

TEST(ZaModelDataReader, ModelDataCacheIsAskedByFileName)
{
    // Stand-alone cache backend with fixed answers, which lets the test decide what counts as a
    // hit without any real file.
    struct FixedCache : ZaModelDataCache
    {
        // The status is the same on every call and for any name, so a second read under the same
        // name finds the file unchanged and may use the stored model.
        FileStatus fileStatus(const char*) override { return FileStatus(7, false); }
        // Counts how often the reader reports a model as stored, which separates a fresh parse
        // from a hit.
        void stored(const char*) override { ++stores; }
        int stores = 0;
    } cache;
    // Installs a pointer to a local object in global state. It has to be taken out again before
    // this test returns.
    ZaSetModelDataCache(&cache);
    clearStatus();

    ZaModelData first;
    std::istringstream in(kRootBody);
    // The first read under this name can't be a hit: the stream is parsed and the result stored,
    // which brings the counter to 1.
    first.read(in, ZtStr("."), false, ZtStr("model.zgm"));
    EXPECT_EQ(cache.stores, 1);

    // A hit reads nothing from the stream.
    ZaModelData second;
    // This text would give an error if it were parsed. An empty chain and a body called "a"
    // therefore prove that the second document came from the cache.
    std::istringstream garbage("GARBAGE\n");
    second.read(garbage, ZtStr("."), false, ZtStr("model.zgm"));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    ASSERT_EQ(second.bodies.count(), 1);
    EXPECT_STREQ(second.bodies[0]->name.chars(), "a");

    // Without a name the cache is bypassed.
    ZaModelData third;
    std::istringstream again("GARBAGE\n");
    third.read(again, ZtStr("."), false);
    // The same garbage now fails, so the stream really was read. The unchanged counter shows that
    // nothing was stored for a read without a name.
    EXPECT_TRUE(ZtLastStatusIsError());
    EXPECT_EQ(cache.stores, 1);
    // The cache is a local variable; left installed, later reads would call through a dangling
    // pointer.
    ZaSetModelDataCache(nullptr);
    clearStatus();
}

// ---------------------------------------------------------------------------------------
// Section readers.

TEST(ZaModelDataReader, UnitsKeepTheWordAsWritten)
{
    ZaModelData d;
    // Two LENGTH entries are given on purpose: the later one replaces both scale and word, leaving
    // 3 and "Inches". Unit words are recognised in any case but stored with the file's spelling,
    // so code that compares them has to ignore case.
    readText(d, "UNITS {\nLENGTH: 2.54 meters\nlength: 3 Inches\nANGLE: 57.3 degrees\n}\n");
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_STREQ(d.lengthUnit.name.chars(), "Inches");
    EXPECT_FLOAT_EQ(d.lengthUnit.scale, 3.0f);
    EXPECT_STREQ(d.angleUnit.name.chars(), "degrees");
}

TEST(ZaModelDataReader, RotationOrderWords)
{
    // Each row holds one or more ROTATION lines and the axis numbers they should leave behind, X =
    // 1, Y = 2, Z = 3.
    struct Case
    {
        const char* rotation;
        std::vector<int> order;
    };
    // Only the first three words after the angles matter, so trailing ones are ignored. In the
    // last row X Y Z first gives 1, 2, 3; then W is no axis and leaves the 1, Z writes 3 in the
    // middle, and Q leaves the 3. The result 1, 3, 3 is accepted although Z occurs twice and Y is
    // gone, so a complete order is not proof of three different axes.
    const std::vector<Case> cases = {
        { "ROTATION: 1 2 3 x y z", { 1, 2, 3 } },
        { "ROTATION: 1 2 3 Y Z X trailing words", { 2, 3, 1 } },
        // A second ROTATION overwrites only the positions it names.
        { "ROTATION: 1 2 3 X Y Z\nROTATION: 4 5 6 W Z Q", { 1, 3, 3 } },
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaMDCoordinateSystem cs;
        // TRANSLATION is put in front of each row because a coordinate system without it is
        // refused, whatever its rotation.
        const std::string text = std::string("TRANSLATION: 1 2 3\n") + c.rotation + "\n";
        ZtISStream in(text.c_str());
        EXPECT_TRUE(ZaMDReadCoordinateSystem(cs, in)) << c.rotation << ": " << newestMessage();
        EXPECT_EQ(std::vector<int>(cs.rotationOrder.items(), cs.rotationOrder.items() + 3), c.order)
            << c.rotation;
    }
    clearStatus();
}

TEST(ZaModelDataReader, SlidersAreSortedAndMerged)
{
    // Pairs the lines of a SLIDERS block with the names expected afterwards, in their final order.
    struct Case
    {
        std::string list;
        std::vector<std::string> sliders;
    };
    // A repeated name is merged, and blanks or tabs at the end of a line are cut, so "blink\t "
    // becomes "blink". Sorting compares bytes: "Z" is 90 and "a" is 97, so capitals come first.
    const std::vector<Case> cases = {
        { "b\na\nb\n", { "a", "b" } },
        { "smile\n\nblink\t \n", { "", "blink", "smile" } },   // an empty line is an empty name
        { "Z\na\n", { "Z", "a" } },                            // byte order
        { "", {} },
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaMDSliderGroup g;
        std::string text = "NAME: g\nSLIDERS {\n" + c.list + "}\n";
        // This form parses a character buffer and reports to the chain it is given. The text is
        // built anew for each row, so the buffer is the test's own.
        ZaMDReadSliderGroup(g, &text[0], ZtGlobalStatus());
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
        std::vector<std::string> got;
        for (int i = 0; i < g.sliders.count(); ++i) {
            got.push_back(g.sliders[i].chars());
            // Because the reader stores the names already sorted, the index that leads from sorted
            // order to position is the identity.
            EXPECT_EQ(g.sortedIndex[i], i);
        }
        EXPECT_EQ(got, c.sliders) << c.list;
        // Looks each name up again, the empty one included. BLEND blocks rely on this lookup to
        // turn a slider name into its index.
        for (int i = 0; i < g.sliders.count(); ++i)
            EXPECT_EQ(g.findSlider(g.sliders[i]), i);
    }
}

TEST(ZaModelDataReader, TexturePaths)
{
    // Defines the variable for the row that starts with a dollar sign. The value ends in a slash
    // on purpose, to see what happens when the name adds another.
    ScopedEnv textures("MREAD_TEXTURES", "/maps/");
    struct Case
    {
        const char* name;
        const char* directory;
        const char* path;
    };
    // A relative name is joined to the directory with exactly one slash, whether or not the
    // directory ends in one. An absolute name stays as it is, and so does a relative one when no
    // directory is given. In the $MREAD_TEXTURES row the variable is replaced first: "/maps/" plus
    // "/tex.tif" shrinks to "/maps/tex.tif", and as that is absolute, "/models" is not put in
    // front.
    const std::vector<Case> cases = {
        { "tex.tif", "/models", "/models/tex.tif" },
        { "/abs/tex.tif", "/models", "/abs/tex.tif" },
        { "tex.tif", nullptr, "tex.tif" },
        { "$MREAD_TEXTURES/tex.tif", "/models", "/maps/tex.tif" },
        { "sub/tex.tif", "models/", "models/sub/tex.tif" },
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaMDTexture t;
        // The same name is used for both entries, since the image and its alpha override must
        // follow the same path rules.
        std::string text = std::string("NAME: ") + c.name + "\nALPHA_OVERRIDE_IMAGE: " + c.name + "\n";
        ZtISStream in(text.c_str());
        // A null in the table becomes a default-constructed ZtStr, the reader's way of being told
        // that there is no directory.
        ZaMDReadTexture(t, in, c.directory ? ZtStr(c.directory) : ZtStr());
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
        EXPECT_STREQ(t.name.chars(), c.path) << c.name;
        EXPECT_STREQ(t.alphaOverrideImage.chars(), c.path) << c.name;
    }
}

TEST(ZaModelDataReader, TextureTypes)
{
    // Pairs the entries after NAME with the type code they should lead to.
    struct Case
    {
        const char* entries;
        int type;
    };
    // CUBE_ENV gives 2 in any case and 2D_DECAL gives 0. S_ATTRIBUTES and T_ATTRIBUTES set the
    // type to 1 whatever they contain, as a line or as a block, and the second row shows that this
    // even replaces a CUBE_ENV read before, so the order of entries matters.
    const std::vector<Case> cases = {
        { "TYPE: cube_env\n", 2 },
        { "TYPE: CUBE_ENV\nS_ATTRIBUTES: whatever\n", 1 },
        { "T_ATTRIBUTES {\nx\n}\n", 1 },
        { "TYPE: 2D_DECAL\n", 0 },
    };
    for (const Case& c : cases) {
        clearStatus();
        ZaMDTexture t;
        std::string text = std::string("NAME: a.tif\n") + c.entries;
        ZtISStream in(text.c_str());
        ZaMDReadTexture(t, in, ZtStr());
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
        EXPECT_EQ(t.type, c.type) << c.entries;
    }
}

TEST(ZaModelDataReader, VerticesTextForm)
{
    ZaModelData d;
    // COORDINATES takes numbers in threes across line breaks. The last point begins with "7 8",
    // takes 9 from the next line, and the 10 and 11 behind it are dropped, which leaves three
    // points. Unknown entries are skipped, including a block and a line continued with a
    // backslash. Vertex indexes in the effects go up to 3, so they pass the closing test against
    // those three points.
    readText(d, "SLIDER_GROUP {\nNAME: g\nSLIDERS {\ns\n}\n}\n"
                "VERTICES {\nname: ignored\nUNKNOWN {\nanything\n}\nOTHER: x \\\ncontinued\n"
                "COORDINATES {\n1 2 3\n4 5 6 # top\n7 8\n9 10 11\n}\n"
                "EFFECTS {\nFLEX {\nWEIGHTS: 1 1\n}\n}\n"
                "EFFECTS {\nBLEND {\nSLIDER_GROUP: g\nSLIDER_NAME: s\nVECTORS {\n0 1 0 2\n1 0 0 3 rest\n}\n}\n"
                "FLEX {\nWEIGHTS {\n0.5 1\n0.25 2\n}\n}\n}\n}\n");
    // Prints the whole stack on failure, as this one text touches many rules and the newest
    // message alone would not tell which of them broke.
    ASSERT_FALSE(ZtGlobalStatus().hasMessages()) << ::testing::PrintToString(messageStack());
    ASSERT_EQ(d.vertices.count(), 1);
    const ZaMDVertices& v = *d.vertices[0];
    EXPECT_TRUE(v.name.isNull());   // the lower-case name line is skipped
    ASSERT_EQ(v.coordinates.count(), 3);
    EXPECT_FLOAT_EQ(v.coordinates[1].z, 6.0f);
    EXPECT_FLOAT_EQ(v.coordinates[2].x, 7.0f);
    EXPECT_FLOAT_EQ(v.coordinates[2].z, 9.0f);   // the rest of the last line is lost
    // The second EFFECTS block replaces the first.
    ASSERT_EQ(v.effects.blendEffects.count(), 1);
    // A vector line is three numbers and then the vertex index: "0 1 0 2" moves vertex 2 along y.
    // Text after the index, as in "1 0 0 3 rest", is ignored.
    ASSERT_EQ(v.effects.blendEffects[0]->vectors.count(), 2);
    EXPECT_FLOAT_EQ(v.effects.blendEffects[0]->vectors[0].y, 1.0f);
    EXPECT_EQ(v.effects.blendEffects[0]->vectors[0].vertexIndex, 2);
    EXPECT_EQ(v.effects.blendEffects[0]->vectors[1].vertexIndex, 3);
    // The discarded first EFFECTS block had a FLEX of its own; were the blocks added together, the
    // count would be 2.
    ASSERT_EQ(v.effects.flexEffects.count(), 1);
    ZtList<ZaMDFlexVEffects*>::ReadRange r(v.effects.flexEffects);
    const ZaMDFlexVEffects& flex = *ZtList<ZaMDFlexVEffects*>::cell(r.begin);
    EXPECT_TRUE(flex.bodyName.isNull());   // FLEX without BODY is accepted
    // WEIGHTS is given as a block here and as a single line elsewhere; both forms are read as
    // pairs of weighting and vertex index.
    ASSERT_EQ(flex.weights.count(), 2);
    EXPECT_EQ(flex.weights[1].vertexIndex, 2);
    clearStatus();
}

TEST(ZaModelDataReader, ManyCoordinatesGrowTheArray)
{
    std::string text = "VERTICES {\nNAME: v\nCOORDINATES {\n";
    // Point i gets x = i, so the value at the far end tells whether any point was lost or shifted
    // while the array grew.
    for (int i = 0; i < 250; ++i)
        text += std::to_string(i) + " 0 1\n";
    text += "}\n}\n";
    ZaModelData d;
    readText(d, text);
    ASSERT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    // The count is asserted first because the next lines read element 249, the last of the 250.
    ASSERT_EQ(d.vertices[0]->coordinates.count(), 250);
    EXPECT_FLOAT_EQ(d.vertices[0]->coordinates[249].x, 249.0f);
    EXPECT_FLOAT_EQ(d.vertices[0]->coordinates[249].z, 1.0f);
}

// ---------------------------------------------------------------------------------------
// Element lists.

TEST(ZaModelDataReader, UntexturedElementLists)
{
    // A row names the block keyword, its lines, and what should be left: values, offsets and
    // warnings.
    struct Case
    {
        const char* block;
        std::string lines;
        std::vector<int> values;
        // One more entry than lists kept. A removed element must leave no trace here, so rows that
        // lose everything expect a single 0.
        std::vector<unsigned long> offsets;
        // Oldest first and with the "W: " tag, because the table is compared with messageStack()
        // directly.
        std::vector<std::string> warnings;
    };
    // In "1 2 3 4 1" the last vertex repeats the first and goes; in "5 5 6 7" a neighbour is
    // repeated; that leaves 4 + 3 values and offsets 0, 4, 7. "1 2 1" shrinks to two vertices, too
    // few for a polygon, so it gives two warnings and disappears. Strips keep repeated vertices
    // and need three; lines drop repeats and need two, so "4 4" vanishes while "4 5 4" becomes 4,
    // 5. Empty lines are passed over without a warning.
    const std::vector<Case> cases = {
        { "POLYGONS", "1 2 3 4 1\n5 5 6 7\n", { 1, 2, 3, 4, 5, 6, 7 }, { 0, 4, 7 },
          { "W: Duplicate vertex in polygon removed.", "W: Duplicate vertex in polygon removed." } },
        { "POLYGONS", "1 2 1\n", {}, { 0 },
          { "W: Duplicate vertex in polygon removed.", "W: Degenerate polygon removed." } },
        { "POLYGONS", "5\n", {}, { 0 }, { "W: Degenerate polygon removed." } },
        { "POLYGONS", "\n1  2   3  \n\n", { 1, 2, 3 }, { 0, 3 }, {} },
        { "TRIANGLE_STRIPS", "1 2 1\n", { 1, 2, 1 }, { 0, 3 }, {} },
        { "TRIANGLE_STRIPS", "1 2\n", {}, { 0 }, { "W: Degenerate triangle strip removed." } },
        { "LINES", "4 4\n", {}, { 0 },
          { "W: Duplicate vertex in line removed.", "W: Degenerate line removed." } },
        { "LINES", "4 5\n", { 4, 5 }, { 0, 2 }, {} },
        { "LINES", "4 5 4\n", { 4, 5 }, { 0, 2 }, { "W: Duplicate vertex in line removed." } },
    };
    // The first row goes up to vertex 7, which the closing test would refuse with the four points
    // of kVertices.
    const std::string eightVertices =
        "VERTICES {\nNAME: v\nCOORDINATES {\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n}\n}\n";
    for (const Case& c : cases) {
        ZaModelData d;
        readText(d, kRootBody + eightVertices + kMaterial +
                        geometry(std::string(c.block) + " {\n" + c.lines + "}\n"));
        // These are warnings, so the read goes on: the stack is not empty, and yet the geometry
        // must be stored with whatever elements remain.
        EXPECT_EQ(messageStack(), c.warnings) << c.block << " " << c.lines;
        ASSERT_EQ(d.geometries.count(), 1) << c.block << " " << c.lines;
        const ZaMDMaterialGroup& g = firstGroup(*d.geometries[0]);
        // Any block name other than POLYGONS and LINES falls through to the strips; a row for
        // another kind of element needs its own branch here.
        const ZaMDIndexLists<int>& lists = std::string(c.block) == "POLYGONS" ? g.polygons
            : std::string(c.block) == "LINES" ? g.lines : g.triangleStrips;
        // The values of all lists come back as one run; where one list ends and the next begins
        // shows only in the offsets compared next.
        EXPECT_EQ(listValues(lists), c.values) << c.block << " " << c.lines;
        EXPECT_EQ(listOffsets(lists), c.offsets) << c.block << " " << c.lines;
    }
    clearStatus();
}

TEST(ZaModelDataReader, TexturedElementLists)
{
    struct Case
    {
        const char* block;
        std::string lines;
        // Vertex index first, texture coordinate index second, both counted from 1.
        std::vector<std::pair<int, int>> values;
        std::vector<std::string> warnings;
    };
    // The delimiter between the two numbers need not be a slash: "2 - 3" is vertex 2 with
    // coordinate 3. Leading zeros and a plus sign are accepted, so "02" is 2 and "+1" is 1.
    // Duplicates are judged by the vertex alone: 1/2 goes because vertex 1 stands just before it,
    // and 1/3 because the polygon began with vertex 1, although their texture indexes differ.
    // Strips keep such repeats.
    const std::vector<Case> cases = {
        { "TEXTURED_POLYGONS", "2 - 3 3/1 4/02\n", { { 2, 3 }, { 3, 1 }, { 4, 2 } }, {} },
        { "TEXTURED_POLYGONS", "1/1 1/2 2/2 3/3 1/3\n", { { 1, 1 }, { 2, 2 }, { 3, 3 } },
          { "W: Duplicate vertex in textured polygon removed.",
            "W: Duplicate vertex in textured polygon removed." } },
        { "TEXTURED_POLYGONS", "1/1 2/2\n\n", {}, { "W: Degenerate textured polygon removed." } },
        { "TEXTURED_TRIANGLE_STRIPS", "1/1 2/2 1/3\n", { { 1, 1 }, { 2, 2 }, { 1, 3 } }, {} },
        { "TEXTURED_TRIANGLE_STRIPS", "1/+1 2/2 3/003\n", { { 1, 1 }, { 2, 2 }, { 3, 3 } }, {} },
    };
    for (const Case& c : cases) {
        ZaModelData d;
        // Three texture coordinates and four vertices make each index used in the rows valid, so
        // no range error can hide the effect under test.
        readText(d, kRootBody + kVertices + kMaterial +
                        geometry(std::string(c.block) + " {\n" + c.lines + "}\n",
                                 "TEXTURE_COORDINATES {\n0 0\n1 0\n1 1\n}\n"));
        EXPECT_EQ(messageStack(), c.warnings) << c.block << " " << c.lines;
        ASSERT_EQ(d.geometries.count(), 1) << c.block << " " << c.lines << newestMessage();
        const ZaMDMaterialGroup& g = firstGroup(*d.geometries[0]);
        const ZaMDIndexLists<ZaMDTVertexIndex>& lists =
            std::string(c.block) == "TEXTURED_POLYGONS" ? g.texturedPolygons : g.texturedTriangleStrips;
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < lists.values.count(); ++i)
            got.emplace_back(lists.values[i].vertexIndex, lists.values[i].textureCoordIndex);
        EXPECT_EQ(got, c.values) << c.block << " " << c.lines;
    }
    clearStatus();
}

TEST(ZaModelDataReader, MaterialGroupEntries)
{
    // Pairs the text inside a MATERIAL_GROUP with the line width and the number of bones and
    // polygons that should result.
    struct Case
    {
        std::string group;
        int lineWidth;
        int bones;
        int polygons;
    };
    // Line width starts at 1, and 0 or -3 also end as 1. It is a single value, so the second of
    // two entries wins and "pixels" after the 4 is ignored. Element blocks behave the other way
    // and collect. A bone is six numbers, and the second BONES block spreads them over two lines.
    // Unknown entries such as SHADER or the NOTES block are skipped without a message, unlike an
    // unknown keyword in a MATERIAL.
    const std::vector<Case> cases = {
        { "LINE_WIDTH: 0\n", 1, 0, 0 },
        { "LINE_WIDTH: -3\n", 1, 0, 0 },
        { "LINE_WIDTH: 4 pixels\nLINE_WIDTH: 2\n", 2, 0, 0 },
        { "BONES {\n0 0 0 1 1 1\n}\nBONES {\n1 1 1\n2 2 2\n}\n", 1, 2, 0 },   // blocks add up
        { "POLYGONS {\n1 2 3\n}\nPOLYGONS {\n2 3 4\n}\n", 1, 0, 2 },
        { "SHADER: x\nNOTES {\nfree { text\n}\n", 1, 0, 0 },                 // skipped entries
    };
    for (const Case& c : cases) {
        ZaModelData d;
        readText(d, kRootBody + kVertices + kMaterial + geometry(c.group));
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << c.group << newestMessage();
        ASSERT_EQ(d.geometries.count(), 1) << c.group;
        const ZaMDMaterialGroup& g = firstGroup(*d.geometries[0]);
        EXPECT_EQ(g.lineWidth, c.lineWidth) << c.group;
        EXPECT_EQ(g.bones.count(), c.bones) << c.group;
        // listCount counts whole polygons, not vertex indexes: two blocks with one triangle each
        // give 2.
        EXPECT_EQ(g.polygons.listCount(), c.polygons) << c.group;
    }
    clearStatus();
}

TEST(ZaModelDataReader, CancelHookIsPolledEvery40Entries)
{
    int polls = 0;
    // The hook can't capture, so the counter reaches it through the user pointer. It answers true
    // from the second call on, which lets the poll at entry 40 pass and cancels at entry 80.
    ZtSetCancelHook([](void* user) { return ++*static_cast<int*>(user) >= 2; }, &polls);
    std::string text;
    // 79 comments fill the entries before the body. Adding or removing one would move the body off
    // the polled position.
    for (int i = 0; i < 79; ++i)
        text += "COMMENT: " + std::to_string(i) + "\n";
    text += kRootBody + "BODIES: EXTERNAL\n";   // entry 80 is the body: polled and canceled
    ZaModelData d;
    readText(d, text);
    // Removed before the checks, because the hook holds the address of a local counter and would
    // otherwise be called by later tests.
    ZtSetCancelHook(nullptr, nullptr);
    // 80 entries with one poll per 40 make two calls; a third would mean that reading went on
    // after the cancel.
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(messageStack(), std::vector<std::string>({ "E: Canceled." }));
    EXPECT_EQ(d.bodies.count(), 1);       // stored before the poll
    EXPECT_FALSE(d.bodiesExternal);       // never read
    clearStatus();
}

TEST(ZaModelDataReader, StreamFormsReadTheRestOfTheStream)
{
    // The readers called below without a chain argument are judged by the global chain near the
    // end, so it must start out empty.
    clearStatus();
    ZaMDSliderGroup group;
    std::istringstream sliders("NAME: g\nSLIDERS {\nb\na\n}\n");
    // The text is the inside of a section, with no keyword and no closing brace of its own; the
    // end of the stream ends it.
    ZaMDReadSliderGroup(group, sliders);
    ASSERT_EQ(group.sliders.count(), 2);
    EXPECT_STREQ(group.sliders[0].chars(), "a");

    ZtDArray<ZaMDSliderGroup*> groups;
    // The array stores the address of the local group, which is declared earlier and so outlives
    // it.
    groups.append(&group);
    ZaMDVertices vertices;
    std::istringstream points("NAME: v\nCOORDINATES {\n1 2 3\n}\nEFFECTS {\nBLEND {\n"
                              "SLIDER_GROUP: g\nSLIDER_NAME: b\nVECTORS {\n1 0 0 1\n}\n}\n}\n");
    ZaMDReadVertices(vertices, points, groups);
    ASSERT_EQ(vertices.effects.blendEffects.count(), 1);
    // The group was written as b, a but stored as a, b, so slider "b" resolves to index 1.
    EXPECT_EQ(vertices.effects.blendEffects[0]->sliderIndex, 1);

    ZaMDGeometry geometry;
    std::istringstream elements("BODY: a\nVERTICES: v\nMATERIAL_GROUP {\nMATERIAL: m\nLINES {\n1 2\n}\n}\n");
    ZaMDReadGeometry(geometry, elements, nullptr);   // external materials: no test of m
    // Body a and vertex set v are defined nowhere, and the reader does not object: those
    // references are tested on a whole document, not on a single section.
    EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    ASSERT_EQ(geometry.materialGroups.count(), 1);
    EXPECT_EQ(firstGroup(geometry).lines.listCount(), 1);
}

// ----------------------------------------------------------------------------------------
// The section parsers' stream entry points on the rest of a stream

namespace {

// Every message of a chain, newest first.
std::vector<std::string> chainMessages(const ZtStatusChain& chain)
{
    std::vector<std::string> out;
    // Goes from the newest status through older() until the null at the end, so an empty chain
    // gives an empty vector. The texts come without the "E: " tag that taggedMessageTexts adds.
    for (const ZtStatus* s = chain.latest(); s; s = s->older())
        out.push_back(s->message().chars());
    return out;
}

// Supplies the slider groups that BLEND blocks are resolved against. The pointer array refers to
// the member faces of the same object, so a copy of this struct would still point into the
// original.
struct SliderFixture
{
    SliderFixture()
    {
        faces.name = "faces";
        ZtDArray<ZtStr> names;
        names.append(ZtStr("smile"));
        names.append(ZtStr("blink"));
        // The order given here is kept: smile is 0 and blink is 1. That is the reverse of what a
        // parsed SLIDERS block would give, and the indexes expected below rely on it.
        faces.setSliders(names);
        groups.append(&faces);
    }
    ZaMDSliderGroup faces;
    ZtDArray<ZaMDSliderGroup*> groups;
};

}  // namespace

TEST(StreamEntryPoints, BlendEffect)
{
    struct Case
    {
        const char* text;
        int sliderIndex;   // -1: not resolved
        int vectors;
        std::vector<std::string> messages;   // newest first
    };
    // Both names are needed, and each is reported when missing. The group is looked up first and
    // then the slider within it, so 'hands' is reported without any word about blink. A BLEND
    // without VECTORS is fine. Where resolving fails, the index stays at -1.
    const std::vector<Case> cases = {
        {"SLIDER_GROUP: faces\nSLIDER_NAME: blink\nVECTORS {\n1 0 0 3\n0.5 0.25 0 4\n}\n", 1, 2, {}},
        {"SLIDER_GROUP: faces\nSLIDER_NAME: smile\n", 0, 0, {}},
        {"SLIDER_NAME: blink\n", -1, 0, {"No SLIDER_GROUP specified in BLEND section."}},
        {"SLIDER_GROUP: faces\n", -1, 0, {"No SLIDER_NAME specified in BLEND section."}},
        {"SLIDER_GROUP: hands\nSLIDER_NAME: blink\n", -1, 0, {"Invalid SLIDER_GROUP 'hands' specified."}},
        {"SLIDER_GROUP: faces\nSLIDER_NAME: wink\n", -1, 0, {"Invalid SLIDER_NAME 'wink' specified."}},
    };
    SliderFixture sliders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZaMDBlendVEffects blend;
        ZtStatusChain chain;
        // This parser has to judge by the chain it is handed. If it looked at the global one
        // instead, the rows that expect success would fail here.
        ZtGlobalStatus().error("an earlier failure");   // not this reader's
        std::istringstream in(c.text);
        blend.read(in, sliders.groups, chain);
        // The messages lack the "Unable to read BLEND section." wrapper; that one is added by the
        // caller, as the vertex effects test shows.
        EXPECT_EQ(chainMessages(chain), c.messages);
        EXPECT_EQ(blend.sliderIndex, c.sliderIndex);
        EXPECT_EQ(blend.vectors.count(), c.vectors);
        clearStatus();
    }
}

TEST(StreamEntryPoints, VertexEffects)
{
    // Counts what remains of each kind of effect, with the messages expected in the chain that is
    // passed in.
    struct Case
    {
        const char* text;
        int flex;
        int blend;
        std::vector<std::string> messages;
    };
    // An empty section is valid. In the shared-group row the second BLEND names no SLIDER_GROUP
    // and takes over "faces". In the last row the BLEND that can't be resolved is dropped and the
    // reading stops there, so the sound FLEX after it is not stored either. The messages run
    // newest first, which puts the wrapper ahead of its cause.
    const std::vector<Case> cases = {
        {"", 0, 0, {}},
        {"FLEX {\nBODY: arm\nWEIGHTS: 0.5 1 1 2\n}\n"
         "BLEND {\nSLIDER_GROUP: faces\nSLIDER_NAME: smile\nVECTORS {\n0 1 0 1\n}\n}\n",
         1, 1, {}},
        // The slider group is shared by the BLEND blocks after the first.
        {"BLEND {\nSLIDER_GROUP: faces\nSLIDER_NAME: smile\n}\nBLEND {\nSLIDER_NAME: blink\n}\n", 0, 2, {}},
        {"BLEND {\nSLIDER_GROUP: faces\nSLIDER_NAME: frown\n}\nFLEX {\nBODY: arm\n}\n", 0, 0,
         {"Unable to read BLEND section.", "Invalid SLIDER_NAME 'frown' specified."}},
    };
    SliderFixture sliders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZaMDVertexEffects effects;
        ZtStatusChain chain;
        // Holds the inside of an EFFECTS block without its braces, and so ends with the stream.
        std::istringstream in(c.text);
        effects.read(in, sliders.groups, chain);
        EXPECT_EQ(chainMessages(chain), c.messages);
        EXPECT_EQ(effects.flexEffects.count(), c.flex);
        EXPECT_EQ(effects.blendEffects.count(), c.blend);
    }
}

TEST(StreamEntryPoints, MaterialGroup)
{
    ZaMDMaterial known;
    known.name = "skin";
    ZtDArray<ZaMDMaterial*> materials;
    // Points to the local material above, the only name that the rows with a material list can
    // refer to.
    materials.append(&known);
    struct Case
    {
        const char* text;
        // Selects a null material list, which tells the reader that the materials live elsewhere
        // and that names can't be tested.
        bool external;
        int polygons;
        std::vector<std::string> messages;   // global chain, newest first
    };
    // The unknown "cloth" passes with external materials and fails without. In the failing row the
    // POLYGONS block is valid, yet no polygon is expected, because the error ends the group. The
    // BONES row has no vertices to refer to and needs none.
    const std::vector<Case> cases = {
        {"MATERIAL: skin\nPOLYGONS {\n1 2 3\n2 3 4\n}\nLINE_WIDTH: 2\n", false, 2, {}},
        {"MATERIAL: cloth\n", true, 0, {}},
        {"MATERIAL: cloth\nPOLYGONS {\n1 2 3\n}\n", false, 0,
         {"E: Non-existant material 'cloth' specified in MATERIAL_GROUP section."}},
        {"MATERIAL: skin\nBONES {\n0 0 0 1 1 1\n}\n", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStatus();
        ZaMDMaterialGroup group;
        std::istringstream in(c.text);
        // No chain is passed, so this reader reports globally; hence the clearing in each round
        // and the "E: " tag in the expected text.
        group.read(in, c.external ? nullptr : &materials);
        EXPECT_EQ(taggedMessageTexts(), c.messages);
        EXPECT_EQ(group.polygons.listCount(), c.polygons);
    }
    clearStatus();
}

TEST(StreamEntryPoints, CoordinatesAndBones)
{
    // Expected number of points kept, along with the messages on the global chain.
    struct Case
    {
        std::string text;
        int read;
        std::vector<std::string> messages;   // global chain, newest first
    };
    std::string many;
    for (int i = 0; i < 250; ++i)
        many += std::to_string(i) + " 0 1\n";
    // The end of the stream is a proper end between points, with or without a line break, but not
    // inside one. "1 2 3 4 5 x" keeps the first point and fails on the third number of the second.
    const std::vector<Case> cases = {
        {"", 0, {}},
        {"1 2 3\n4 5 6", 2, {}},
        {many, 250, {}},   // more than one step of growth
        {"1 2 3 4 5 x", 1, {"E: Error reading Z coordinate."}},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters, since the 250-line text would swamp a failure message. Taking
        // substr(0, 20) of the empty row is valid and gives an empty string.
        SCOPED_TRACE(c.text.substr(0, 20));
        clearStatus();
        ZaMDVertices vertices;
        // Leftover points show that reading replaces the contents and also sets the count: the
        // empty stream must give 0, not 5.
        for (int i = 0; i < 5; ++i)
            vertices.coordinates.append(ZtPoint(9, 9, 9));   // overwritten from the first
        std::istringstream in(c.text);
        vertices.readCoordinates(in);
        EXPECT_EQ(taggedMessageTexts(), c.messages);
        ASSERT_EQ(vertices.coordinates.count(), c.read);
        if (c.read > 1) {
            EXPECT_EQ(vertices.coordinates[1], c.text == many ? ZtPoint(1, 0, 1) : ZtPoint(4, 5, 6));
        }
    }

    // The same checks for bones, whose reader is given a chain.
    struct BoneCase
    {
        const char* text;
        int bones;
        std::vector<std::string> messages;   // the given chain, newest first
    };
    // Six numbers make one bone, start point and then end point. Nine numbers give one whole bone
    // and a start point with no end, which is an error; the finished bone is kept. In "0 0 x" not
    // even the first point is complete, so nothing is stored.
    const std::vector<BoneCase> bones = {
        {"", 0, {}},
        {"0 0 0 1 1 1\n2 2 2 3 3 3\n", 2, {}},
        {"0 0 0 1 1 1 2 2 2", 1, {"Unable to read BONE coordinates."}},
        {"0 0 x", 0, {"Unable to read BONE coordinates."}},
    };
    for (const BoneCase& c : bones) {
        SCOPED_TRACE(c.text);
        clearStatus();
        ZaMDMaterialGroup group;
        ZtStatusChain chain;
        std::istringstream in(c.text);
        group.readBones(in, chain);
        // Only the bone message is expected in this chain. The message about the single
        // coordinate, which the malformed cases show beneath it on the global chain, does not go
        // through the chain argument.
        EXPECT_EQ(chainMessages(chain), c.messages);
        ASSERT_EQ(group.bones.count(), c.bones);
        if (c.bones > 1) {
            // The end point is the second half of the second group of six, so a reader that lost
            // its place in the number sequence would be caught here.
            EXPECT_EQ(group.bones[1].end, ZtPoint(3, 3, 3));
        }
    }
    clearStatus();
}
