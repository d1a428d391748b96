/*
 * Checks how ZaModel reads and writes its text record form. Input is put together from short
 * record strings and goes either through read, which handles the title and version lines first, or
 * straight to readLegacy, which starts at the records and relies on the version already set in the
 * model. Output is written to a string or to a path in a scratch directory. Results are judged by
 * the model's contents and by the messages in the shared status, which come newest first, so the
 * status is cleared before a case that inspects it. Several tests also make sure that a failed
 * read leaves the model empty and that a failed save leaves an existing file alone.
 */
#include "ZaModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ModelTestUtil.h"
#include "TestSupport.h"
#include "ZtStatus.h"

namespace {

class ZaModelFileTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

std::string written(const ZaModel& model)
{
    std::ostringstream out;
    model.writeLegacy(out);
    return out.str();
}

// Reads a whole file text through ZaModel::read.
void readModel(ZaModel& model, const std::string& text)
{
    std::istringstream in(text);
    model.read(in, ZtStr("."));
}

// A record-form file of the given version holding the records.
std::string file(const char* version, const std::string& records)
{
    return std::string("Zel Graphic Model File\nv") + version + "\n" + records;
}

// Body 1, a child of the reference body, with the identity as its axes and no translation. Element
// records are checked against the known bodies and materials, so this record and the material
// below precede them in the tests.
const char* const kBody1 = "   X\n hips\n 1\n ReferenceSystemZero\n 0\n"
                           "  1 0 0\n  0 1 0\n  0 0 1\n  0 0 0\n";
const char* const kMaterial1 = "M   1  skin\n0\n";

TEST_F(ZaModelFileTest, CanonicalFileRoundTripsByteForByte)
{
    const std::string text = readFile(fixture("canonical-v130.mdl"));
    // Stops at once if the fixture could not be read; an empty text would make the later failures
    // hard to understand.
    ASSERT_FALSE(text.empty());
    ZaModel model;
    readModel(model, text);
    // Stricter than a check for errors: a canonical file must not cause warnings either.
    EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    EXPECT_FLOAT_EQ(1.3f, model.version);
    EXPECT_EQ(4, model.bodyCount());
    EXPECT_EQ(2, model.materials.count());
    EXPECT_EQ(1u, model.bones.size());
    EXPECT_EQ(2u, model.texturedPolygons.size());
    EXPECT_EQ(1, model.texturedPolygons[0]->recordFlag);
    EXPECT_EQ(1u, model.muscles.size());
    // Every element is in its body's list too.
    EXPECT_EQ(model.polygons[0], model.bodies[2]->polygons()[0]);
    EXPECT_EQ(model.flexiblePolygons[0], model.bodies[2]->flexiblePolygons()[0]);
    EXPECT_EQ(model.bodies[1], model.bodies[2]->parent());
    // Demands the same record order, spacing and number format as the fixture. This can hold only
    // for a text that is already in the writer's own form.
    EXPECT_EQ(text, written(model));
}

TEST_F(ZaModelFileTest, HeaderTests)
{
    // Both version limits are inclusive: 1.00 and 2.00 pass, 0.99 and 2.01 do not. Text after the
    // title, carriage returns and blanks around the v are accepted. A first line of 80 characters
    // counts as a failed read, not as a wrong file type, and so does an empty stream.
    struct Case {
        std::string text;
        bool ok;
        std::string message;
        float version;
    } cases[] = {
        {"Zel Graphic Model File\nv1.00\n", true, "", 1.0f},
        {"Zel Graphic Model File and more\r\n  v 1.99\n", true, "", 1.99f},
        {"Zel Graphic Model File\r\nv2.00\n", true, "", 2.0f},
        {"Zel Graphic Model File\nv2.01\n", false,
         "Unsupported model file version 2.01: versions 1.00 through 2.00 are supported.", 0},
        {"Zel Graphic Model File\nv0.99\n", false,
         "Unsupported model file version 0.99: versions 1.00 through 2.00 are supported.", 0},
        {std::string(80, 'Z') + "\nv1.00\n", false, "Unable to read from file.", 0},
        {"", false, "Unable to read from file.", 0},
        {"\nv1.00\n", false, "Invalid datafile type.", 0},
        {"Zel Graphic\nv1.00\n", false, "Invalid datafile type.", 0},
        {"Zel Graphic Model File\n", false, "Unable to read version identifier.", 0},
        {"Zel Graphic Model File\nx1.00\n", false, "Version identifier not found.", 0},
        {"Zel Graphic Model File\nvx\n", false, "Unable to read datafile version number.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStatus();
        std::istringstream in(c.text);
        // Starts at 0, the value the table expects for the refused headers, so a version number
        // handed out despite a refusal would show up.
        float version = 0.0f;
        EXPECT_EQ(c.ok, ZaModel::readVersion(in, &version));
        EXPECT_EQ(c.message, newestMessage());
        EXPECT_FLOAT_EQ(c.version, version);
    }

    // ZaModel::read adds its own line after a refused header.
    clearStatus();
    ZaModel model;
    readModel(model, "Zel Graphic Model File\nv0.99\n");
    const std::vector<std::string> m = taggedMessageTexts();
    // The general line is the newest; the older one is the reason given by the version check.
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ("E: File is not a valid Zel Graphic Model File.", m[0]);
}

TEST_F(ZaModelFileTest, VersionGatesOfTheRecordKinds)
{
    // Textured polygons need version 1.10, both kinds of mesh 1.20. The cases sit on either side
    // of these limits: 1.00 and 1.10 for P, 1.10 and 1.20 for T, 1.19 and 1.20 for t.
    const std::string tp = std::string(kBody1) + kMaterial1 + "P 1 1 3\n0 0 0 0 0 -1\n0 0 1 0 0 -1\n0 0 1 1 0 -1\n";
    const std::string tm = std::string(kBody1) + kMaterial1 + "T 1 1 0\n";
    const std::string ttm = std::string(kBody1) + kMaterial1 + "t 1 1 0\n";
    struct Case {
        const char* version;
        std::string records;
        std::string message;   // "" when the read succeeds
    } cases[] = {
        {"1.00", tp, "The datafile version (1.00) does not supporttextured polygons.  Support for textured "
                     "polygons beganwith version 1.10."},
        {"1.10", tp, ""},
        {"1.10", tm, "The datafile version (1.10) does not supporttriangle meshes.  Support for triangle meshes "
                     "beganwith version 1.20."},
        {"1.19", ttm, "The datafile version (1.19) does not supporttextured triangle meshes.  Support for triangle "
                      "meshes beganwith version 1.20."},
        {"1.20", tm, ""},
        {"1.20", ttm, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.records.substr(c.records.size() - 12));
        clearStatus();
        ZaModel model;
        readModel(model, file(c.version, c.records));
        if (c.message.empty()) {
            EXPECT_FALSE(ZtLastStatusIsError()) << newestMessage();
            EXPECT_FALSE(model.isEmpty());
        } else {
            // Finding the text at position 0 makes this a test of how the message begins; what
            // follows the material's first line is left open. The material is quoted because it is
            // the last record before the refused one.
            EXPECT_EQ(0u, newestMessage().find(c.message + "\n\nThe last successfully read object was:\nM   1  skin\n"));
            // The body and the material were read without trouble, but they are cleared as well: a
            // failed read leaves no partial model.
            EXPECT_TRUE(model.isEmpty());
        }
    }
}

TEST_F(ZaModelFileTest, BrokenFilesReportTheRecordAndTheLastGoodOne)
{
    const std::string base = std::string(kBody1) + kMaterial1;
    // The quoted body shows a placeholder where the file names the parent, so it is echoed before
    // the parent link is resolved. Five of its lines are shown, then the cut is announced.
    const std::string bodyDetail = "\n\nThe last successfully read object was:\n   X\n hips\n 1\n <NOT_YET_ASSIGNED>\n 0\n"
                                   "(subsequent lines omitted)\n";
    const std::string materialDetail = "\n\nThe last successfully read object was:\nM   1  skin\n0\n";
    // When the very first record fails there is nothing to quote, and a general line about the
    // first object is added instead. A comment counts as a good record, but its quoted text is
    // empty. Body id 0 is a duplicate even in the first record, since the reference body already
    // exists by then. The huge id is refused by a limit, which matters because the body array is
    // as long as the highest id requires.
    struct Case {
        std::string records;
        std::vector<std::string> messages;   // newest first
    } cases[] = {
        {"Q", {"E: Unable to read first object from file.", "E: Unknown object type 'Q'."}},
        {std::string(kBody1) + "Q", {"E: Unknown object type 'Q'." + bodyDetail}},
        {std::string(kBody1) + "# a comment\nQ",
         {"E: Unknown object type 'Q'.\n\nThe last successfully read object was:\n"}},
        {std::string(kBody1) + "   X\n dup\n 1\n x\n 0\n 1 0 0 0 1 0 0 0 1 0 0 0\n",
         {"E: Duplicate body id 1." + bodyDetail}},
        {"   X\n root\n 0\n x\n -1\n 1 0 0 0 1 0 0 0 1 0 0 0\n",
         {"E: Unable to read first object from file.", "E: Duplicate body id 0."}},
        {"   X\n neg\n -3\n x\n 0\n 1 0 0 0 1 0 0 0 1 0 0 0\n",
         {"E: Unable to read first object from file.", "E: Invalid body id -3: body ids run from 0 to 1000000."}},
        {"   X\n huge\n 2147483600\n x\n 0\n 1 0 0 0 1 0 0 0 1 0 0 0\n",
         {"E: Unable to read first object from file.",
          "E: Invalid body id 2147483600: body ids run from 0 to 1000000."}},
        {"   X\n orphan\n 2\n x\n -7\n 1 0 0 0 1 0 0 0 1 0 0 0\n",
         {"E: Unable to read first object from file.", "E: Body 2 has an invalid parent id."}},
        {"   X\n short\n 2\n",
         {"E: Unable to read first object from file.", "E: Unable to read body data.", "E: Unable to read parent id."}},
        {base + kMaterial1, {"E: Duplicate material id 1." + materialDetail}},
        {base + "M 2 x\n6\n", {"E: Unable to read material data." + materialDetail, "E: Unknown material attribute 6."}},
        {base + "B 5 1 0 0 0 1 1 1\n", {"E: Bone has an unspecified body id (5)." + materialDetail}},
        {base + "B 1 9 0 0 0 1 1 1\n", {"E: Bone of body id (1) uses an unspecified material id (9)." + materialDetail}},
        {base + "B 1 1 0 0\n",
         {"E: Unable to read bone data." + materialDetail, "E: Unable to read first bone coordinate."}},
        {base + "F -1 1 0\n", {"E: Polygon has an undefined body id (-1)." + materialDetail}},
        {base + "F 1 3 0\n", {"E: Polygon has an undefined material id (3)." + materialDetail}},
        {base + "F 1 1 -5\n",
         {"E: Unable to read polygon data." + materialDetail,
          "E: Invalid number of vertices (-5): a record holds between 0 and 1000000 vertices."}},
        {base + "P 8 1 0\n", {"E: Textured Polygon has an undefined body id (8)." + materialDetail}},
        {base + "P 1 8 0\n", {"E: Textured Polygon has an undefined material id (8)." + materialDetail}},
        {base + "T 8 1 0\n", {"E: Triangle mesh has an undefined body id (8)." + materialDetail}},
        {base + "t 1 8 0\n", {"E: Textured triangle mesh has an undefined material id (8)." + materialDetail}},
        {base + "f 8 1 0 0\n", {"E: Flexible Polygon has an undefined body id (8)." + materialDetail}},
        {base + "f 1 8 0 0\n", {"E: Flexible Polygon has an undefined material id (8)." + materialDetail}},
        {base + "m x\n", {"E: Unable to read muscle data." + materialDetail, "E: Unable to read material id for muscle data."}},
        {base + "G 1 1\n9\n", {"E: Unable to read lighting model data." + materialDetail,
                               "E: Unknown lighting model attribute type 9."}},
        {base + "I 1 1\n9\n", {"E: Unable to read light data." + materialDetail, "E: Invalid light attribute."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        clearStatus();
        ZaModel model;
        readModel(model, file("1.30", c.records));
        std::vector<std::string> m = taggedMessageTexts();
        // Has to come before the resize, which may only shorten the list. Growing it would add
        // empty messages and blur the comparison.
        ASSERT_GE(m.size(), c.messages.size());
        // Messages older than the expected ones are ignored.
        m.resize(c.messages.size());
        EXPECT_EQ(c.messages, m);
        EXPECT_TRUE(model.isEmpty());
    }
}

TEST_F(ZaModelFileTest, RecordPrefixesCommentsAndUnsupportedRecords)
{
    const std::string tp = "P 1 1 3\n0 0 0 0 0 -1\n0 0 1 0 0 -1\n0 0 1 1 0 -1\n";
    const std::string f = "F 1 1 3\n0 0 0 -1\n1 0 0 -1\n1 1 0 -1\n";
    ZaModel model;
    // No header is read here, so the version is set by hand; at 1.30 the textured polygons are
    // allowed.
    model.version = 1.3f;
    // The prefixes in turn: S before a textured polygon sets its flag, SS leaves it at 0, and S
    // before a plain polygon has no effect on the flag. V is not a supported type, so the F after
    // it begins a record of its own.
    std::istringstream in(std::string(kBody1) + kMaterial1 + "S" + tp + "SS " + tp + "S" + f +
                          "# a comment\n" + "V" + f);
    // The notice about an unsupported type goes to the standard error stream and not to the
    // status, so capturing has to start before the read.
    testing::internal::CaptureStderr();
    model.readLegacy(in);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    ASSERT_EQ(2u, model.texturedPolygons.size());
    EXPECT_EQ(1, model.texturedPolygons[0]->recordFlag);
    EXPECT_EQ(0, model.texturedPolygons[1]->recordFlag);
    // SF keeps the flag cleared; the V record's fields are read as the next record.
    ASSERT_EQ(2u, model.polygons.size());
    EXPECT_EQ(0, model.polygons[0]->recordFlag);
    EXPECT_EQ("Unsupported Obj type 'V'\n", err);
}

TEST_F(ZaModelFileTest, CommentLongerThanItsSkipContinuesAsRecordText)
{
    ZaModel model;
    // Skipping a comment stops after a limited number of characters, even if the line goes on.
    // Here the skip ends before the Q, the remaining blanks are passed over, and the Q is taken
    // for a record type.
    readModel(model, file("1.30", "#" + std::string(80, ' ') + "Q\n"));
    EXPECT_EQ(0u, newestMessage().find("Unknown object type 'Q'."));
}

TEST_F(ZaModelFileTest, BodyArrayGrowsAheadOfLargeIdsAndIsCutAfterwards)
{
    ZaModel model;
    readModel(model, file("1.00", "   X\n far body\n 120\n x\n 0\n 1 0 0 0 1 0 0 0 1 0 0 0\n"));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    // Ids index the array, so id 120 needs 121 entries. Growth made in advance during the read
    // must be cut back to that at the end.
    EXPECT_EQ(121, model.bodies.count());
    ASSERT_NE(nullptr, model.bodies[120]);
    // The blank in the name became an underscore.
    EXPECT_EQ(ZtStr("far_body"), model.bodies[120]->name());
    EXPECT_EQ(model.bodies[0], model.bodies[120]->parent());

    // Reading into a model already in use replaces its contents. Without records only the
    // reference body remains, and the array shrinks from 121 entries to 1.
    readModel(model, file("1.00", ""));
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(1, model.bodies.count());
    EXPECT_EQ(ZtStr("ReferenceSystemZero"), model.bodies[0]->name());
}

TEST_F(ZaModelFileTest, Flex2EffectOnAnUndefinedBodyClearsTheModel)
{
    ZaModel model;
    model.version = 1.3f;
    // The first vertex has a flex2 effect with weight 0.5 on body 9, which is not defined; the -1
    // closes the vertex's list of effects.
    std::istringstream in(std::string(kBody1) + kMaterial1 + "F 1 1 3\n0 0 0 3 0.5 9 -1\n1 0 0 -1\n1 1 0 -1\n");
    model.readLegacy(in);
    EXPECT_EQ(0u, newestMessage().find("Polygon has a flex2 vertex effect that references an undefined body. (9)"));
    EXPECT_TRUE(model.isEmpty());
    // Materials are checked separately, to show that the clearing covers them as well as the
    // bodies and elements.
    EXPECT_TRUE(model.materials.count() == 0);
}

// Counts its calls through the pointer registered with the hook and asks for cancellation at the
// first one.
bool alwaysCancel(void* calls)
{
    ++*static_cast<int*>(calls);
    return true;
}

TEST_F(ZaModelFileTest, CancelIsAskedEveryFortyRecordsAndClearsTheModel)
{
    std::string records;
    // One record short of the forty after which the hook is asked. Comments count as records here.
    for (int i = 0; i < 39; ++i)
        records += "# comment\n";
    int calls = 0;
    ZtSetCancelHook(alwaysCancel, &calls);
    ZaModel model;
    model.version = 1.3f;
    std::istringstream few(records);
    model.readLegacy(few);
    EXPECT_EQ(0, calls);
    // The first read ran to its end, so the reference body is there and the model is not empty.
    EXPECT_FALSE(model.isEmpty());

    // The body is the fortieth record: 39 comments and 1. The hook is asked once, and its answer
    // ends the read and clears the model.
    std::istringstream enough(records + std::string(kBody1));
    model.readLegacy(enough);
    // The hook is shared by the whole program and points at the local counter, so it must be
    // removed before this test returns.
    ZtSetCancelHook(nullptr, nullptr);
    EXPECT_EQ(1, calls);
    EXPECT_EQ("Canceled.", newestMessage());
    EXPECT_TRUE(model.isEmpty());
}

TEST_F(ZaModelFileTest, LongDetailsAreCutAfterFiveLines)
{
    // This record takes seven lines, one for the head and six for the vertices. The message shows
    // the head and four vertices, then says that the rest is omitted. The text quoted is the
    // polygon as the writer would print it, with its own spacing and six decimals, not the line
    // from the file.
    const std::string poly = "F 1 1 6\n0 0 0 -1\n1 0 0 -1\n1 1 0 -1\n0 1 0 -1\n0 2 0 -1\n0 3 0 -1\n";
    ZaModel model;
    readModel(model, file("1.30", std::string(kBody1) + kMaterial1 + poly + "Q"));
    EXPECT_EQ("Unknown object type 'Q'.\n\nThe last successfully read object was:\n"
              "F   1   1   6\n0.000000   0.000000   0.000000   -1\n1.000000   0.000000   0.000000   -1\n"
              "1.000000   1.000000   0.000000   -1\n0.000000   1.000000   0.000000   -1\n"
              "(subsequent lines omitted)\n",
              newestMessage());
}

TEST_F(ZaModelFileTest, WriterDropsWhatTheRecordFormCannotHold)
{
    ZaModel model;
    model.addReferenceBody();
    model.createBody(1, 0, "hips", ZtIdentityCoordSystem);
    ZaMaterial m;
    m.id = 1;
    m.name = "skin";
    model.addMaterial(m);
    ZaPolygon p;
    p.bodyId = 1;
    p.materialId = 1;
    ZtDArray<ZaVertex> v;
    v.resize(3);
    v[1].set(1, 0, 0);
    v[2].set(1, 1, 0);
    for (int i = 0; i < 3; ++i)
        v[i].addEffect(new ZaVertexBlendEffect);
    p.setVertices(v);
    model.addPolygon(1, p);
    ZaLine line;
    line.bodyId = 1;
    // The line gets the same three vertices with their blend effects. Lines are not written at
    // all, so these effects must not enter the count of the warning, which stays at 3.
    line.setVertices(v);
    model.addLine(1, line);

    const std::string text = written(model);
    EXPECT_EQ(0u, text.find("Zel Graphic Model File\nv1.30\n   X\n hips\n"));
    // The vertex ends in -1 with nothing before it, so the blend effect left no trace in the
    // record.
    EXPECT_NE(std::string::npos, text.find("F   1   1   3\n0.000000   0.000000   0.000000   -1\n"));
    const std::vector<std::string> messages = taggedMessageTexts();
    // One warning sums up the effects left out; they are not reported one by one.
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0u, messages[0].find("W: 3 blend vertex effect(s) left out"));

    // Read back: no blend effects, no line.
    clearStatus();
    ZaModel back;
    readModel(back, text);
    EXPECT_FALSE(ZtLastStatusIsError());
    ASSERT_EQ(1u, back.polygons.size());
    EXPECT_EQ(0, back.polygons[0]->vertices[0].effects.count());
    EXPECT_TRUE(back.lines.empty());
}

TEST_F(ZaModelFileTest, WriterStopsAtAFailingElement)
{
    ZaModel model;
    model.addReferenceBody();
    ZaMaterial unnamed;   // a material without a name cannot be written
    unnamed.id = 1;
    model.addMaterial(unnamed);
    ZaMuscle muscle;
    muscle.name = "m";
    // Materials are written before muscles. The muscle is valid, so its absence from the text
    // shows that writing stopped at the material.
    model.muscles.push_back(new ZaMuscle(muscle));
    const std::string text = written(model);
    EXPECT_EQ("E: Unable to write material.", taggedMessageTexts()[0]);
    EXPECT_EQ(std::string::npos, text.find("m -1"));

    clearStatus();
    ZaModel muscles;
    muscles.muscles.push_back(new ZaMuscle);   // null name: the stream fails
    written(muscles);
    const std::vector<std::string> m = taggedMessageTexts();
    // The stream failure is reported twice, by the muscle and then by the model. The model's line
    // is the newer one and comes first.
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ("E: Unable to write muscle.", m[0]);
    EXPECT_EQ("E: Unable to write muscle data.", m[1]);
}

TEST_F(ZaModelFileTest, ByPathForms)
{
    ScratchDir scratch("melem");
    ASSERT_FALSE(scratch.path().empty());
    const std::string dir = scratch.path();
    const std::string path = scratch.at("model.mdl");
    ZaModel model;
    model.addReferenceBody();
    model.createBody(1, 0, "hips", ZtIdentityCoordSystem);
    model.writeLegacyFile(path.c_str());
    EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << newestMessage();
    float version = 0;
    // The version comes from the file just saved, so this also shows that the writer's header is
    // accepted by the reader.
    EXPECT_TRUE(ZaModel::readVersion(path.c_str(), &version));
    EXPECT_FLOAT_EQ(1.3f, version);

    // The free function reports a file that cannot be opened by returning false and adding an
    // error that names the path.
    EXPECT_FALSE(ZaReadModelFileHeader((dir + "/missing.mdl").c_str(), &version));
    EXPECT_EQ("Unable to open '" + dir + "/missing.mdl'.", newestMessage());

    clearStatus();
    // The directories on the way do not exist, and saving does not create them.
    model.writeLegacyFile((dir + "/no/such/dir/model.mdl").c_str());
    EXPECT_EQ("Unable to open '" + dir + "/no/such/dir/model.mdl'.", newestMessage());

    // A failing write leaves the existing file as it was.
    clearStatus();
    std::ifstream firstIn(path);
    std::stringstream first;
    first << firstIn.rdbuf();
    ZaMaterial unnamed;
    unnamed.id = 1;
    // A material without a name makes the next save fail after the bodies have been written, that
    // is, in the middle of the output.
    model.addMaterial(unnamed);
    model.writeLegacyFile(path.c_str());
    EXPECT_EQ("Unable to write '" + path + "'.", newestMessage());
    std::ifstream secondIn(path);
    std::stringstream second;
    second << secondIn.rdbuf();
    EXPECT_EQ(first.str(), second.str());
    // Two empty texts would also compare as equal, so the beginning of the file is checked as
    // well.
    EXPECT_EQ(0u, second.str().find("Zel Graphic Model File\nv1.30\n   X\n hips\n"));
}

}  // namespace

// An error already newest refuses a save to a new path before anything is made: no file
// and no temporary one.
TEST_F(ZaModelFileTest, PendingErrorRefusesANewFile)
{
    ScratchDir scratch("melem");
    const std::string path = scratch.at("model.mdl");
    ZaModel model;
    model.addReferenceBody();
    ZtError("Pending before the save.");
    model.writeLegacyFile(path.c_str());
    // The path itself is usable; the refusal comes from the pending error, which stays in the
    // status below the new message.
    EXPECT_EQ((std::vector<std::string>{"E: Unable to open '" + path + "'.", "E: Pending before the save."}),
              taggedMessageTexts());
    EXPECT_TRUE(scratch.entries().empty());
}

// An error already newest fails the first record, a comment too; the model is cleared.
TEST_F(ZaModelFileTest, EarlierErrorFailsTheFirstRecord)
{
    ZtError("An earlier step failed.");
    ZaModel model;
    readModel(model, file("1.30", std::string("# a comment\n") + kBody1 + kMaterial1));
    EXPECT_EQ((std::vector<std::string>{"E: Unable to read first object from file.", "E: An earlier step failed."}),
              taggedMessageTexts());
    // Neither the body nor the material after the comment is in the model, so reading did not go
    // on past the first record.
    EXPECT_EQ(nullptr, model.body(1));
    EXPECT_EQ(nullptr, model.findMaterial(1));
}
