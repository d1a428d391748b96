/*
 * Feeds small OBJ texts to ZaWFObject::read and checks both what ends up in the object and which
 * messages the status chain holds. Most tests go through readInto, which runs a stream read
 * against a fresh chain and keeps the messages as plain strings; the values and names helpers then
 * turn arrays and group lists into vectors that gtest can compare and print. An empty message list
 * stands for success throughout, so successful reads are checked for that before their contents.
 * Other tests use the path form of read, a stream that throws, a process-wide cancel hook and a
 * set of installed models. The hook and the global status outlive a test, so the test that touches
 * them has to reset them.
 */
#include "ZaWFObject.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "ModelioTestUtil.h"
#include "ZtStatus.h"

namespace {

using Messages = std::vector<std::string>;

struct Read
{
    ZaWFObject object;
    Messages messages;   // newest first
};

// The chain lives only for this call, so an older error cannot affect the read and the messages
// must be copied out as strings before it goes away.
void readInto(Read& result, const std::string& text, bool skipNormals = false)
{
    ZtStatusChain status;
    std::istringstream in(text);
    result.object.read(in, status, skipNormals);
    result.messages = messageTexts(status);
}

// Copies the items into a vector because vectors compare by content and are printed by gtest when
// they differ. An array with a count of 0 gives an empty vector.
std::vector<int> values(const ZtDArray<int>& array)
{
    return std::vector<int>(array.items(), array.items() + array.count());
}

std::vector<float> values(const ZtDArray<float>& array)
{
    return std::vector<float>(array.items(), array.items() + array.count());
}

// Keeps the order of the list and dereferences each pointer without a check, so the list must not
// hold null. Comparing names says nothing about identity: two objects can have different groups
// with the same names, which is why some tests also compare pointers.
std::vector<std::string> names(const std::vector<ZaWFGroup*>& groups)
{
    std::vector<std::string> out;
    for (const ZaWFGroup* group : groups)
        out.push_back(group->name.chars());
    return out;
}

// Texts that fail, and the messages they leave, newest first.
struct FailureCase
{
    // Goes into the trace of a failed expectation; it plays no part in the read.
    const char* title;
    // A std::string rather than a char pointer because some cases contain a zero byte. Those are
    // built with an explicit length; built from the bare literal they would stop at the zero.
    std::string text;
    Messages messages;
};

// The cases pin the wording, the number and the order of the messages. The general message is
// added after its cause, so it comes first in the newest-first lists.
TEST(ZaWFObjectReaderTest, FailuresLeaveTheirMessages)
{
    // A bad index is reported in two ways. Zero, or a relative index before the first record,
    // fails while the element is parsed and is quoted as written: with one vertex, -2 resolves to
    // 1 + 1 - 2 = 0. An index past the last vertex parses, fails a later check that names the
    // groups, and is reported counting from zero: "f 1 2 5" with four vertices gives 4. Curve
    // blocks that test a missing cstype or deg carry a parm or sp line, because a block without
    // such values is never completed and so leaves no message.
    const std::vector<FailureCase> cases = {
        {"comments only", "# one\n# two\n", {"No supported OBJ format keywords encountered."}},
        {"empty", "", {"No supported OBJ format keywords encountered."}},
        {"materials only", "mtllib a.mtl\nusemtl red\n",
         {"No supported OBJ format keywords encountered."}},
        {"vertex without numbers", "v\n", {"Unable to read vertex.", "Unable to read vertex coordinates."}},
        {"vertex not a number", "v x 1 2\n",
         {"Unable to read vertex.", "Unable to read vertex coordinates."}},
        {"vertex beyond float", "v 1e39\n",
         {"Unable to read vertex.", "Unable to read vertex coordinates."}},
        {"normal", "vn\n", {"Unable to read normal.", "Unable to read vertex coordinates."}},
        {"texture", "vt -\n",
         {"Unable to read texture coordinate.", "Unable to read vertex coordinates."}},
        {"parameter vertex", "vp a\n",
         {"Unable to read parameter space vertex.", "Unable to read vertex coordinates."}},
        {"index 0", "v 0 0 0\nf 0\n", {"Unable to read element.", "Invalid vertex index \"0\"."}},
        {"relative index before the first", "v 0 0 0\nf -2\n",
         {"Unable to read element.", "Invalid vertex index \"-2\"."}},
        {"relative texture index", "v 0 0 0\nf 1/-1\n",
         {"Unable to read element.", "Invalid texture index \"-1\"."}},
        {"texture index 0", "v 0 0 0\nvt 0 0\nf 1/0\n",
         {"Unable to read element.", "Invalid texture index \"0\"."}},
        {"relative normal index", "v 0 0 0\nf 1//-1\n",
         {"Unable to read element.", "Invalid normal index \"-1\"."}},
        {"letter", "v 0 0 0\nf 1 a\n",
         {"Unable to read element.", "Illegal character 'a' encountered in element entry."}},
        {"slash then letter", "v 0 0 0\nf 1/x\n", {"Unable to read element.", "Error reading element"}},
        {"minus alone", "v 0 0 0\nf -\n",
         {"Unable to read element.", "Unable to read vertex index for element."}},
        {"texture minus alone", "v 0 0 0\nf 1/-\n",
         {"Unable to read element.", "Unable to read texture coordinate index for element."}},
        {"no normal digits", "v 0 0 0\nf 1//\n",
         {"Unable to read element.", "Unable to read normal coordinate index for element."}},
        {"no normal after texture", "v 0 0 0\nf 1/1/x\n",
         {"Unable to read element.", "Unable to read normal coordinate index for element."}},
        {"index beyond int", "v 0 0 0\nf 99999999999\n",
         {"Unable to read element.", "Unable to read vertex index for element."}},
        {"null character", std::string("v 0 0 0\nf 1 \0 1\n", 17),
         {"Unable to read element.", "Illegal null character encountered in element entry."}},
        {"backslash at the end of input", "v 0 0 0\nf 1 \\",
         {"Unable to read element.", "Illegal character '\\' encountered in element entry."}},
        {"missing vertex", "v 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 5\n",
         {"Unable to read face element from group [ungrouped].",
          "Element references coordinate index 4, which does not exist."}},
        {"missing vertex in two groups", "v 0 0 0\ng a b\nf 1 2\n",
         {"Unable to read face element from groups a b.",
          "Element references coordinate index 1, which does not exist."}},
        {"line letter", "v 0 0 0\nl 1 x\n",
         {"Unable to read element.", "Illegal character 'x' encountered in element entry."}},
        {"line backslash", "v 0 0 0\nl 1 \\ 2\n",
         {"Unable to read element.", "Illegal character '\\' encountered in element entry."}},
        {"usemtl at the end", "v 0 0 0\nusemtl", {"Unable to read material name."}},
        {"usemtl zero byte", std::string("v 0 0 0\nusemtl \0red\nf 1\n", 24),
         {"Unable to read material name."}},
        {"mtllib at the end", "v 0 0 0\nmtllib", {"Unable to read material library name."}},
        {"cstype at the end", "v 0 0 0\ncstype", {"Unable to read cstype params."}},
        {"deg word", "deg 3 x\n", {"Unable to read deg value."}},
        {"deg fraction", "deg 1.5\n", {"Unable to read deg value."}},
        {"parm outside", "v 0 0 0\nparm u 0 1\n", {"Invalid keyword \"parm\" encountered."}},
        {"end outside", "v 0 0 0\nend\n", {"Invalid keyword \"end\" encountered."}},
        {"sp outside", "sp 1\n", {"Invalid keyword \"sp\" encountered."}},
        {"trim outside", "trim 0 1 1\n", {"Invalid keyword \"trim\" encountered."}},
        {"curve range", "curv x\n", {"Unable to read curve.", "Unable to read start u direction."}},
        {"curve end", "curv 0 x\n", {"Unable to read curve.", "Unable to read end u direction."}},
        {"surface ranges", "surf 0 1 0 x\n",
         {"Unable to read surface.", "Unable to read end v direction."}},
        {"curve relative texture", "v 0 0 0\ncurv 0 1 1/-1\n",
         {"Unable to read curve.", "Invalid texture index \"-1\"."}},
        {"curve parm type", "v 0 0 0\ncurv 0 1 1\nparm v 0 1\nend\n",
         {"Unable to read curve.", "Invalid parm type."}},
        {"curve parm value", "v 0 0 0\ncurv 0 1 1\nparm u 0 -\nend\n",
         {"Unable to read curve.", "Unable to read parm type.", "Unable to read value."}},
        {"curve parm character", "v 0 0 0\ncurv 0 1 1\nparm u 0 a\nend\n",
         {"Unable to read curve.", "Unable to read parm type.", "Illegal character 'a' encountered."}},
        {"curve parm backslash", "v 0 0 0\ncurv 0 1 1\nparm u 0 \\ 1\nend\n",
         {"Unable to read curve.", "Unable to read parm type.", "Illegal character '\\' encountered."}},
        {"curve sp value", "v 0 0 0\ncurv 0 1 1\nsp 1.5\nend\n",
         {"Unable to read curve.", "Unable to read special geometric points.",
          "Unable to read value."}},
        {"curve comment", "v 0 0 0\ncurv 0 1 1\n# no\nend\n",
         {"Unable to read curve.", "Unexpected keyword \"#\"."}},
        {"curve trim", "v 0 0 0\ncurv 0 1 1\ntrim 0 1 1\nend\n",
         {"Unable to read curve.", "Unexpected keyword \"trim\"."}},
        {"curv2 indented line", "vp 0\ncurv2 1\n  parm u 0 1\nend\n",
         {"Unable to read curv2.", "Unexpected keyword \"\"."}},
        {"surface blank line", "v 0 0 0\nsurf 0 1 0 1 1\n\nend\n",
         {"Unable to read surface.", "Unexpected keyword \"\"."}},
        {"curve without cstype", "v 0 0 0\ndeg 1\ncurv 0 1 1\nparm u 0 1\nend\n",
         {"A curv is specified before cstype defined."}},
        {"curv2 without cstype", "vp 0\ndeg 1\ncurv2 1\nsp 1\nend\n",
         {"A curv2 is specified before cstype defined."}},
        {"curve without deg", "v 0 0 0\ncstype bezier\ncurv 0 1 1\nparm u 0 1\nend\n",
         {"No deg specified for curv."}},
        {"curve with two degs", "v 0 0 0\ncstype bezier\ndeg 1 2\ncurv 0 1 1\nparm u 0 1\nend\n",
         {"Expecting 1 deg value for curv."}},
        {"surface without cstype", "v 0 0 0\ndeg 1 1\nsurf 0 1 0 1 1\nparm v 0 1\nend\n",
         {"A surf is specified before cstype defined."}},
        {"surface without deg", "v 0 0 0\ncstype bspline\nsurf 0 1 0 1 1\nsp 1\nend\n",
         {"No deg specified for surf."}},
        {"surface with one deg", "v 0 0 0\ncstype bspline\ndeg 1\nsurf 0 1 0 1 1\nparm u 0 1\nend\n",
         {"Expecting 2 deg values for surf."}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.title);
        Read result;
        // Must exist before the read starts, so that output written during the read is caught.
        StderrCapture stderrText;
        readInto(result, c.text);
        // Compares whole lists, so an extra, missing or reordered message fails the case.
        EXPECT_EQ(c.messages, result.messages);
        EXPECT_EQ("", stderrText.text());   // failures speak through the chain only
    }
}

// The first number is required, as the failure cases show; the others are optional and default to
// 0.
TEST(ZaWFObjectReaderTest, CoordinatesTakeUpToThreeNumbers)
{
    struct Case
    {
        const char* text;
        float x, y, z;
    };
    // Reading stops at the first word that is not a number and does not resume after it: "v 1 x 3"
    // gives 1, 0, 0 and the 3 is lost. A fourth number is ignored. The expected values are all
    // exact in binary floating point, so plain equality is enough.
    const Case cases[] = {
        {"v 1 2\n", 1, 2, 0},          {"v 1 2 3 4\n", 1, 2, 3},       {"v 1\t\t2   3\n", 1, 2, 3},
        {"v 7\n", 7, 0, 0},            {"v 1 x 3\n", 1, 0, 0},         {"v 1 2 x\n", 1, 2, 0},
        {"v -1e2 +2. .5\r\n", -100, 2, 0.5f}, {"v 1 2 3", 1, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Read result;
        readInto(result, c.text);
        EXPECT_TRUE(result.messages.empty());
        // An ASSERT, because the lines below index the vector and must not run when it is empty.
        ASSERT_EQ(1u, result.object.vertices.size());
        EXPECT_EQ(c.x, result.object.vertices[0].x);
        EXPECT_EQ(c.y, result.object.vertices[0].y);
        EXPECT_EQ(c.z, result.object.vertices[0].z);
    }
}

// The count tells a coordinate that was given from one that was filled in: "vp 0.5" has y equal to
// 0 and a count of 1, while "vp 0.5 0.25" has a count of 2.
TEST(ZaWFObjectReaderTest, ParameterVerticesCountTheirCoordinates)
{
    Read result;
    readInto(result, "vp 0.5\nvp 0.5 0.25\nvp 1 2 3\n");
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(3u, result.object.paramVertices.size());
    EXPECT_EQ(1, result.object.paramVertices[0]->count);
    EXPECT_EQ(0.0f, result.object.paramVertices[0]->y);
    EXPECT_EQ(2, result.object.paramVertices[1]->count);
    EXPECT_EQ(0.25f, result.object.paramVertices[1]->y);
    EXPECT_EQ(3, result.object.paramVertices[2]->count);
    EXPECT_EQ(3.0f, result.object.paramVertices[2]->z);
}

TEST(ZaWFObjectReaderTest, FaceReferencesAndRelativeIndices)
{
    struct Case
    {
        const char* face;
        std::vector<int> v, t, n;
    };
    // Stored indices count from 1, and a relative index is resolved as count + 1 + index: with
    // three vertices -1 becomes 3 and -3 becomes 1. The texture and normal lists stay empty until
    // one reference supplies such an index. From then on they have one slot for each vertex, with
    // earlier and later gaps filled with 0, so "f 1 2 3 1 2/3" gives 0, 0, 0, 0, 3.
    const Case cases[] = {
        {"f -1 -2 -3", {3, 2, 1}, {}, {}},
        {"f 1/1/1 2/2/2 3/3/3", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"f 1//1 2//2 3//3", {1, 2, 3}, {}, {1, 2, 3}},
        {"f 1/3 2/-1 3/-3", {1, 2, 3}, {3, 3, 1}, {}},
        {"f 1/1 2 3/3", {1, 2, 3}, {1, 0, 3}, {}},   // a missing slot holds 0
        {"f 1/1 2 3", {1, 2, 3}, {1, 0, 0}, {}},
        {"f 1 2//-1 3", {1, 2, 3}, {}, {0, 2, 0}},
        {"fo 1 2 3", {1, 2, 3}, {}, {}},
        {"f 1 2 \\\n 3", {1, 2, 3}, {}, {}},        // continued on the next line
        {"f 1 2 \\\r\n3\r", {1, 2, 3}, {}, {}},
        {"f 1\t2   3\r", {1, 2, 3}, {}, {}},
        // More references than an element holds in place.
        {"f 1 2 3 -1", {1, 2, 3, 3}, {}, {}},
        {"f 1/1/1 2/2/2 3/3/2 1/2/1 2/3/2 3/1/1 -1/-1/-1", {1, 2, 3, 1, 2, 3, 3},
         {1, 2, 3, 2, 3, 1, 3}, {1, 2, 2, 1, 2, 1, 2}},
        {"f 1 2 3 1 2/3", {1, 2, 3, 1, 2}, {0, 0, 0, 0, 3}, {}},
        {"f 1 2/2 3 1//1 2", {1, 2, 3, 1, 2}, {0, 2, 0, 0, 0}, {0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        Read result;
        // The face sees three vertices, three texture coordinates and two normals. The vertex
        // after it has two uses: -1 must still mean vertex 3, not 4, since only records read
        // before the face count, and finding it shows that the face stopped at the end of its own
        // line, even after a continuation or a carriage return.
        readInto(result, std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                     "vn 0 0 1\nvn 0 1 0\n") + c.face + "\nv 9 9 9\n");
        // The streamed part is evaluated only when the expectation fails, so messages[0] is not
        // touched while the list is empty.
        EXPECT_TRUE(result.messages.empty()) << result.messages[0];
        ASSERT_EQ(1u, result.object.elements.size());
        const ZaWFElement& face = *result.object.elements[0];
        // Kind 2 is a face, whether written "f" or "fo"; an "l" line gives kind 1.
        EXPECT_EQ(2, face.kind);
        EXPECT_EQ(static_cast<int>(c.v.size()), face.count());
        EXPECT_EQ(c.v, values(face.vertexIndices()));
        EXPECT_EQ(c.t, values(face.textureIndices()));
        EXPECT_EQ(c.n, values(face.normalIndices()));
        EXPECT_EQ(4u, result.object.vertices.size());   // the line after the face was read
    }
}

TEST(ZaWFObjectReaderTest, GroupsAndMaterials)
{
    Read result;
    // Follows the current group and material through a sequence of changes. A bare "g" goes back
    // to the ungrouped group, naming known groups again adds none, and selecting "red" a second
    // time adds no second entry to the material names.
    readInto(result, "v 0 0 0\ng a b\nv 1 0 0\ng b a\nv 2 0 0\ng\nv 3 0 0\ng  c  \n"
                     "usemtl red\nf 1 2 3\nusemtl blue\nusemtl red\nl 1 2\n"
                     "mtllib  first.mtl second.mtl \t\n");
    EXPECT_TRUE(result.messages.empty());
    const ZaWFObject& object = result.object;
    // Groups are kept in the order they first appear, with the ungrouped one at index 0. The
    // blanks around "c" add no group with an empty name.
    EXPECT_EQ((std::vector<std::string>{"[ungrouped]", "a", "b", "c"}), names(object.groups));
    EXPECT_EQ(std::vector<std::string>{"[ungrouped]"}, names(object.vertices[0].groups));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(object.vertices[1].groups));
    // Compares pointers, not names, to show that "g b a" reuses the existing groups. The list
    // follows the order of the line, so b, at index 2 in the object, comes first.
    EXPECT_EQ(object.groups[2], object.vertices[2].groups[0]);   // the same two groups again
    EXPECT_EQ(object.groups[1], object.vertices[2].groups[1]);
    EXPECT_EQ(object.groups[0], object.vertices[3].groups[0]);
    ASSERT_EQ(2, object.materialNames.count());
    EXPECT_TRUE(object.materialNames[0] == "red");
    EXPECT_TRUE(object.materialNames[1] == "blue");
    ASSERT_EQ(2u, object.elements.size());
    EXPECT_TRUE(object.elements[0]->material == "red");
    EXPECT_EQ(std::vector<std::string>{"c"}, names(object.elements[0]->groups));
    EXPECT_EQ(1, object.elements[1]->kind);
    // Blanks at both ends are dropped but the inner one stays: the two file names are kept as one
    // string, not split.
    EXPECT_TRUE(object.materialLibrary == "first.mtl second.mtl");

    Read blanks;
    // Unlike blanks at the ends, a double blank between two names does produce a group with an
    // empty name.
    readInto(blanks, "g a  b\n");
    EXPECT_EQ((std::vector<std::string>{"[ungrouped]", "a", "", "b"}), names(blanks.object.groups));

    Read other;
    // A lone group line counts as a supported keyword: it leaves no message, and the object is no
    // longer empty.
    readInto(other, "g other\n");
    EXPECT_TRUE(other.messages.empty());
    EXPECT_FALSE(other.object.isEmpty());
}

// Every record read under one "g" line holds the same list; the next "g" line starts another,
// even when it names the same groups again.
TEST(ZaWFObjectReaderTest, RecordsUnderOneGroupLineShareItsList)
{
    // Gives six vertices, five elements and one curve, spread over the default group and five "g"
    // lines. The pair a b is named twice with "g c" between, so equal content and a shared list
    // can be told apart. Faces refer only to vertices read so far, as in "f 1 1 1" after the first
    // one.
    const std::string text = "v 0 0 0\nf 1 1 1\ng a b\nv 1 0 0\nv 2 0 0\nf 1 2 3\nl 1 2\n"
                             "cstype bspline\ndeg 1\ncurv 0 1 1 2\nparm u 0 1\nend\n"
                             "g c\nv 3 0 0\nf 2 3 4\ng a b\nv 4 0 0\nf 4 4 4\ng\nv 5 0 0\n";
    Read result;
    readInto(result, text);
    ASSERT_TRUE(result.messages.empty()) << result.messages[0];
    const ZaWFObject& object = result.object;
    ASSERT_EQ(6u, object.vertices.size());
    ASSERT_EQ(5u, object.elements.size());
    ASSERT_EQ(1u, object.bsplineCurves.size());
    // Index 0 is the ungrouped group and a and b follow in order of appearance, so these are the
    // groups themselves and not just their names.
    const std::vector<ZaWFGroup*> ab = {object.groups[1], object.groups[2]};
    const std::vector<ZaWFGroup*> ungrouped = {object.groups[0]};

    // Records read before the first "g" line share a list as well. Here shares tests for the same
    // list, while == compares which groups it contains.
    EXPECT_TRUE(object.vertices[0].groups.shares(object.elements[0]->groups));
    EXPECT_EQ(ungrouped, object.vertices[0].groups);
    // The first "g a b": two vertices, a face, a line and a curve.
    const ZaWFGroupList& first = object.vertices[1].groups;
    EXPECT_EQ(ab, first);
    EXPECT_TRUE(first.shares(object.vertices[2].groups));
    EXPECT_TRUE(first.shares(object.elements[1]->groups));
    EXPECT_TRUE(first.shares(object.elements[2]->groups));
    EXPECT_TRUE(first.shares(object.bsplineCurves[0]->element.groups));
    EXPECT_FALSE(first.shares(object.vertices[0].groups));
    // "g c", then "g a b" again: the same groups in a list of its own.
    EXPECT_EQ(std::vector<std::string>{"c"}, names(object.vertices[3].groups));
    EXPECT_TRUE(object.vertices[3].groups.shares(object.elements[3]->groups));
    EXPECT_EQ(ab, object.vertices[4].groups);
    // Equal to the list of the earlier "g a b" but not the same one, so sharing must not be
    // inferred from equality.
    EXPECT_FALSE(first.shares(object.vertices[4].groups));
    EXPECT_TRUE(object.vertices[4].groups.shares(object.elements[4]->groups));
    EXPECT_EQ(ungrouped, object.vertices[5].groups);

    // What the writer makes of it is what it made of lists of their own.
    std::ostringstream out;
    object.write(out);
    const std::string written = out.str();
    // Vertices are written before elements, and in each run a "g" line appears only where the
    // groups change. Vertices 1 and 2 therefore stand under a single "g a b", and the default
    // group is written by name when the output returns to it.
    EXPECT_NE(std::string::npos,
              written.find("g [ungrouped]\nv 0.000000 0.000000 0.000000\ng a b\nv 1.000000 0.000000 0.000000\n"
                           "v 2.000000 0.000000 0.000000\ng c\nv 3.000000 0.000000 0.000000\ng a b\n"
                           "v 4.000000 0.000000 0.000000\ng [ungrouped]\nv 5.000000 0.000000 0.000000\n"))
        << written;
    // The element section starts again with its own "g" lines instead of relying on the last group
    // of the vertices.
    EXPECT_NE(std::string::npos,
              written.find("g [ungrouped]\nf 1 1 1\ng a b\nf 1 2 3\nl 1 2\ng c\nf 2 3 4\ng a b\nf 4 4 4\n"))
        << written;

    // A copy and a merge keep the lists shared, on their own groups.
    ZaWFObject copy(object);
    ZaWFObject merged;
    // The target already has a b before the append, so incoming groups have to be matched by name;
    // carrying them over by position would attach records to the wrong group.
    merged.addGroup("b");
    merged.append(object);
    for (const ZaWFObject* other : {&copy, &merged}) {
        ASSERT_EQ(6u, other->vertices.size());
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(other->vertices[1].groups));
        // The lists must point at groups of the new object. A pointer still leading to the source
        // would pass the name check above but tie the two objects together.
        EXPECT_NE(object.groups[1], other->vertices[1].groups[0]);
        EXPECT_EQ(other->findGroup("a"), other->vertices[1].groups[0]);
        EXPECT_EQ(other->findGroup("b"), other->vertices[1].groups[1]);
        EXPECT_TRUE(other->vertices[1].groups.shares(other->vertices[2].groups));
        EXPECT_TRUE(other->vertices[1].groups.shares(other->elements[1]->groups));
        EXPECT_TRUE(other->vertices[1].groups.shares(other->bsplineCurves[0]->element.groups));
        // The two "g a b" lists stay separate after copying as well: equal in content, as the next
        // line checks, but not merged into one.
        EXPECT_FALSE(other->vertices[1].groups.shares(other->vertices[4].groups));
        EXPECT_EQ(other->vertices[1].groups, other->vertices[4].groups);
        std::ostringstream again;
        other->write(again);
        // The text must match in full, so neither the copy nor the group added beforehand may
        // change order, grouping or numbers.
        EXPECT_EQ(written, again.str());
    }
}

TEST(ZaWFObjectReaderTest, NamesEndAtAZeroByte)
{
    Read result;
    // The length of 33 covers the whole literal including both zero bytes; without it the string
    // would end after the vertical tab. That tab is dropped as trailing white space, which leaves
    // "cub".
    readInto(result, std::string("mtllib cub\v\0x.mtl\ng a \0b\nv 0 0 0\n", 33));
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(result.object.materialLibrary == "cub");
    // What follows the zero byte is skipped to the end of the line, so "b" becomes neither a group
    // nor a statement, and the vertex on the next line is still read.
    EXPECT_EQ(std::vector<std::string>{"a"}, names(result.object.vertices[0].groups));
}

TEST(ZaWFObjectReaderTest, SkippedNormalsKeepFaceNormalIndices)
{
    Read result;
    // The index 2 is kept although no normal is stored, so with skipped normals an absolute normal
    // index may point past the end of the empty normals list.
    readInto(result, "v 0 0 0\nvn 0 0 1\nvn 0 1 0\nf 1//2\n", true);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_TRUE(result.object.normals.empty());
    ASSERT_EQ(1u, result.object.elements.size());
    EXPECT_EQ(std::vector<int>{2}, values(result.object.elements[0]->normalIndices()));

    Read relative;
    // Skipped normals are not counted, so a relative index has nothing to count back from: 0 + 1 -
    // 1 = 0, which is invalid. The message quotes the index as written.
    readInto(relative, "v 0 0 0\nvn 0 0 1\nf 1//-1\n", true);
    EXPECT_EQ((Messages{"Unable to read element.", "Invalid normal index \"-1\"."}), relative.messages);
}

TEST(ZaWFObjectReaderTest, UnknownAndLongLinesAreSkippedWhole)
{
    // A comment of 200 characters that holds a vertex statement past column 80.
    std::string comment = "#" + std::string(99, ' ') + "v 1 2 3" + std::string(93, 'x') + "\n";
    // 1 + 99 + 7 + 93 characters and the line feed make 201, which puts the "v" at offset 100. If
    // a long line were taken in pieces, a later piece could be mistaken for a statement.
    ASSERT_EQ(201u, comment.size());
    // Each text has exactly one real vertex line, so a second vertex or a texture coordinate means
    // that skipped text was read as a statement. A keyword must match as a whole word at the start
    // of the line: "vertex" is not "v", and an indented "v" does not count.
    const std::string texts[] = {
        "v 0 0 0\n" + comment,
        "v 0 0 0\no" + std::string(150, ' ') + "v 1 2 3\n",   // unknown keyword
        "v 0 0 0\ns 1" + std::string(150, ' ') + "vt 1 2 3\n",
        "v 0 0 0\n  v 5 5 5\n",                              // indented: skipped
        "v 0 0 0\nvertex 5 5 5\nmap_Bump v 5\n",             // longer keywords
        "v 0 0 0\nstech cparma 1 1\nctech cparm 1\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Read result;
        readInto(result, text);
        EXPECT_TRUE(result.messages.empty()) << result.messages[0];
        EXPECT_EQ(1u, result.object.vertices.size());
        EXPECT_TRUE(result.object.textureCoords.empty());
    }
}

TEST(ZaWFObjectReaderTest, LongParameterVertexLineIsReadWhole)
{
    std::string line = "vp 1 2 3" + std::string(92, ' ');
    // 8 characters of statement and 92 blanks. The blanks must not raise the coordinate count
    // above 3, and the rest of the line must not swallow the statement that follows.
    ASSERT_EQ(100u, line.size());
    Read result;
    readInto(result, line + "\nv 4 5 6\nvp 7\n");
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(2u, result.object.paramVertices.size());
    EXPECT_EQ(3, result.object.paramVertices[0]->count);
    EXPECT_EQ(7.0f, result.object.paramVertices[1]->x);
    EXPECT_EQ(1u, result.object.vertices.size());
}

TEST(ZaWFObjectReaderTest, TheEndOfInputEndsALastLineAsALineFeedDoes)
{
    // In each text the last index is ended by the end of input instead of a line feed, once just
    // after a continuation. It must still be stored. A backslash with nothing after it is
    // different and fails, as the failure table shows.
    const char* texts[] = {"v 0 0 0\nv 1 0 0\nl 1 2", "v 0 0 0\nv 1 0 0\nf 1 2",
                           "v 0 0 0\nv 1 0 0\nl 1 \\\n2"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Read result;
        readInto(result, text);
        EXPECT_TRUE(result.messages.empty()) << result.messages[0];
        ASSERT_EQ(1u, result.object.elements.size());
        EXPECT_EQ((std::vector<int>{1, 2}), values(result.object.elements[0]->vertexIndices()));
    }

    Read curve;
    // The input stops inside the block, with no line feed and no "end" line. The curve has its
    // parameter values by then and is stored all the same.
    readInto(curve, "v 0 0 0\nv 1 0 0\ncstype bezier\ndeg 1\ncurv 0 1 1 2\nparm u 0 1");
    EXPECT_TRUE(curve.messages.empty()) << curve.messages[0];
    ASSERT_EQ(1u, curve.object.bezierCurves.size());
    EXPECT_EQ((std::vector<float>{0, 1}), values(curve.object.bezierCurves[0]->parmU));
}

TEST(ZaWFObjectReaderTest, FreeFormCurvesAndSurfaces)
{
    Read result;
    // Sets up four vertices and two parameter vertices so that relative indices resolve
    // differently by block. In the first curve -1 gives 4, in its points and in its "sp" line
    // alike; in the curv2 block it gives 2. The two numbers after "curv" are the u range, and
    // "surf" takes a u range and a v range before its points. In a surface, "parm w" and "trim"
    // leave no message, whereas a curve rejects an unknown parm type and a trim line.
    readInto(result,
             "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 3 0 0\nvp 0.1\nvp 0.2\n"
             "g wing\nusemtl skin\n"
             "cstype rat bspline\ndeg 3\ncurv 0.5 2 1 2 3 -1\n"
             "parm u 0 0 0 0 1 1 1 \\\n 1\nsp 2 -1\nend\n"
             "cstype bezier\ndeg 1\ncurv2 -2 -1\nsp -1\nend\n"
             "cstype bspline\ndeg 1 2\nsurf 0 1 0.25 0.75 1/1 2 3\nparm u 0 1\nparm v 0 0.5 1\n"
             "parm w 9\ntrim 0 1 1\nend\n"
             "cstype taylor\ndeg 1\ncurv 0 1 1 2\nparm u 0 1\nend\n"
             "vt 0 0\n");
    EXPECT_TRUE(result.messages.empty()) << result.messages[0];
    const ZaWFObject& object = result.object;

    ASSERT_EQ(1u, object.bsplineCurves.size());
    const ZaWFCurve& curve = *object.bsplineCurves[0];
    EXPECT_TRUE(curve.rational);
    EXPECT_EQ(3, curve.degree);
    EXPECT_FALSE(curve.is2D);
    EXPECT_EQ(0.5f, curve.uStart);
    EXPECT_EQ(2.0f, curve.uEnd);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), values(curve.element.vertexIndices()));
    // A cubic curve over four points needs 4 + 3 + 1 = 8 knots. The last one is on the continued
    // line, so 7 would mean that the continuation was lost.
    EXPECT_EQ(8u, values(curve.parmU).size());
    EXPECT_EQ((std::vector<int>{2, 4}), values(curve.specialPoints));
    EXPECT_TRUE(curve.element.material == "skin");
    EXPECT_EQ(std::vector<std::string>{"wing"}, names(curve.element.groups));

    ASSERT_EQ(1u, object.bezierCurves.size());
    const ZaWFCurve& flat = *object.bezierCurves[0];
    EXPECT_TRUE(flat.is2D);
    // The "rat" of the first cstype must not carry over to the next one.
    EXPECT_FALSE(flat.rational);
    EXPECT_EQ((std::vector<int>{1, 2}), values(flat.element.vertexIndices()));   // by vp count
    EXPECT_EQ(std::vector<int>{2}, values(flat.specialPoints));

    ASSERT_EQ(1u, object.bsplineSurfaces.size());
    const ZaWFSurface& surface = *object.bsplineSurfaces[0];
    EXPECT_EQ(1, surface.degreeU);
    EXPECT_EQ(2, surface.degreeV);
    EXPECT_EQ(0.25f, surface.vStart);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), values(surface.element.vertexIndices()));
    // Only the first point has a texture index; the others are filled with 0, as in faces.
    EXPECT_EQ((std::vector<int>{1, 0, 0}), values(surface.element.textureIndices()));
    EXPECT_EQ((std::vector<float>{0, 1}), values(surface.parmU));
    EXPECT_EQ((std::vector<float>{0, 0.5f, 1}), values(surface.parmV));
    EXPECT_EQ(0, surface.trims.count());

    // The taylor curve was completed without being stored; reading went on.
    EXPECT_EQ(1u, object.textureCoords.size());
}

TEST(ZaWFObjectReaderTest, EveryCurveNeedsItsOwnCsType)
{
    Read result;
    // The first curve is completed and uses up its cstype, so the second one fails even though its
    // type would be the same. The curve already stored stays in the object.
    readInto(result, "v 0 0 0\ncstype bspline\ndeg 1\ncurv 0 1 1\nparm u 0 1\nend\n"
                     "curv 0 1 1\nparm u 0 1\nend\n");
    EXPECT_EQ(Messages{"A curv is specified before cstype defined."}, result.messages);
    EXPECT_EQ(1u, result.object.bsplineCurves.size());

    // A block that gives no parm or sp values is not completed, and the next one starts
    // from an empty curve.
    Read pending;
    // The first block is not completed and so does not use up cstype and deg, which still serve
    // the second block. Finding only vertex 2 in the result shows that the point of the abandoned
    // block was dropped.
    readInto(pending, "v 0 0 0\nv 1 0 0\ncstype bspline\ndeg 1\ncurv 0 1 1\nend\n"
                      "curv 0 1 2\nparm u 0 1\nend\n");
    EXPECT_TRUE(pending.messages.empty());
    ASSERT_EQ(1u, pending.object.bsplineCurves.size());
    EXPECT_EQ(std::vector<int>{2}, values(pending.object.bsplineCurves[0]->element.vertexIndices()));
}

// A stream buffer that fails (throws) after its text, as a read error does.
class FailingBuffer : public std::streambuf
{
public:
    // The text is copied into a member because the get area set up below holds pointers into it.
    // They stay valid only while text_ is neither changed nor moved.
    explicit FailingBuffer(const std::string& text) : text_(text), done_(false)
    {
        setg(&text_[0], &text_[0], &text_[0] + text_.size());
    }

protected:
    // Called once the text is used up. The istream read functions catch an exception from the
    // buffer and set badbit, which is how a read error is told from an ordinary end of input.
    int_type underflow() override
    {
        if (!done_) {
            // Set before the throw, since nothing after it would run. Later calls then report the
            // end of input instead of throwing again.
            done_ = true;
            throw std::ios_base::failure("read error");
        }
        return traits_type::eof();
    }

private:
    std::string text_;
    bool done_;
};

TEST(ZaWFObjectReaderTest, AFailingStreamEndsTheRead)
{
    // The failure strikes at a line start, inside a vertex line, after a continuation and between
    // two references. Some of these texts would be complete if the input simply ended there, so
    // the read has to notice the error and not just the missing characters.
    const char* texts[] = {"v 1 2 3\nv 4 5 6\n", "v 1 2 3\nv 4 5 6", "v 1 2 3\nf 1 \\\n",
                           "v 1 2 3\nl 1 "};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        FailingBuffer buffer(text);
        std::istream in(&buffer);
        ZaWFObject object;
        ZtStatusChain status;
        object.read(in, status, false);
        Messages messages = messageTexts(status);
        ASSERT_FALSE(messages.empty());
        // The newest message depends on whether the error struck inside an element or elsewhere,
        // so either one is accepted.
        EXPECT_TRUE(messages[0] == "Unable to read OBJ text." || messages[0] == "Unable to read element.")
            << messages[0];
        EXPECT_LE(messages.size(), 2u);
    }
}

TEST(ZaWFObjectReaderTest, PathFormAddsThePath)
{
    ZaWFObject object;
    // Gives the object some content, so that the check below can tell a cleared object from one
    // that was never filled.
    object.addVertex(ZaWFVertex(1, 1, 1));
    ZtStatusChain status;
    object.read("/nonexistent-dir/none.obj", status, false);
    Messages messages = messageTexts(status);
    // The path message is added last and comes first; at least one message with the cause must lie
    // beneath it, whose wording is left open.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ("Unable to read '/nonexistent-dir/none.obj'.", messages[0]);
    EXPECT_TRUE(object.vertices.empty());   // cleared first

    // Needed before the next read: an error still newest in the chain would make it fail at once,
    // as the last part of this test shows.
    status.clear();
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // One vertex and a face that asks for the second: the index 2 is reported as 1, counted from
    // zero. The vertex read before the failure remains in the object.
    writeFile(dir.at("bad.obj"), "v 0 0 0\nf 2\n");
    object.read(dir.at("bad.obj").c_str(), status, false);
    EXPECT_EQ((Messages{"Unable to read '" + dir.at("bad.obj") + "'.",
                        "Unable to read face element from group [ungrouped].",
                        "Element references coordinate index 1, which does not exist."}),
              messageTexts(status));
    EXPECT_EQ(1u, object.vertices.size());

    // An error left newest before the read fails a good file: nothing is read.
    status.clear();
    status.error("Older error.");
    object.read(fixture("cube.obj").c_str(), status, false);
    EXPECT_EQ((Messages{"Unable to read '" + fixture("cube.obj") + "'.", "Older error."}), messageTexts(status));
    // The vertex from the previous read is gone too, so the object is cleared even when the read
    // is refused.
    EXPECT_EQ(0u, object.vertices.size());
}

// Asks for cancellation every time, so the read stops at the first poll and the number of vertices
// shows when that poll took place.
bool cancelAlways(void*)
{
    return true;
}

TEST(ZaWFObjectReaderTest, TheCancelHookIsAskedEveryTenThousandKeywords)
{
    std::string text;
    // One keyword per line and more than two polling intervals, so a read that ignored the hook
    // would end with 25000 vertices instead of 10000.
    for (int i = 0; i < 25000; ++i)
        text += "v 1 2 3\n";
    // The global status is shared by the whole process; messages left by earlier tests would break
    // the exact comparison below.
    ZtGlobalStatus().clear();
    ZtSetCancelHook(cancelAlways, nullptr);
    Read result;
    readInto(result, text);
    // Removed right after the read and before any check, because a hook left in place would cancel
    // long reads in later tests.
    ZtSetCancelHook(nullptr, nullptr);
    // Vertices read before the cancellation are kept, not rolled back.
    EXPECT_EQ(10000u, result.object.vertices.size());
    EXPECT_EQ(Messages{"Canceled."}, result.messages);
    EXPECT_EQ(Messages{"Canceled."}, messageTexts(ZtGlobalStatus()));
    ZtGlobalStatus().clear();
}

// Messages a read of a real file may end with, besides the path form's own.
bool knownMessage(const std::string& message)
{
    // These are beginnings of messages, not whole texts: "A curv" covers curv and curv2, and the
    // invalid keyword entry stops at the quote because the word after it varies.
    static const char* const known[] = {
        "No supported OBJ format keywords encountered.", "Unable to read vertex.",
        "Unable to read normal.", "Unable to read texture coordinate.",
        "Unable to read parameter space vertex.", "Unable to read element.",
        "Unable to read face element from group", "Unable to read material name.",
        "Unable to read material library name.", "Unable to read cstype params.",
        "Unable to read deg value.", "Unable to read surface.", "Unable to read curve.",
        "Unable to read curv2.", "Invalid keyword \"", "A curv", "A surf", "No deg specified",
        "Expecting ", "Unable to read OBJ text."};
    // Compares only as many characters as the entry has. A message shorter than the entry does not
    // match, and since the comparison starts at 0 it cannot throw.
    for (const char* text : known)
        if (message.compare(0, std::string(text).size(), text) == 0)
            return true;
    return false;
}

// A model may fail to read, but then only with a familiar message under the path message. A model
// that reads without messages must hold as many records as a separate count of its keyword lines
// finds.
TEST(ZaWFObjectReaderTest, ReadsTheInstalledTestModels)
{
    const std::vector<std::string> files =
        testModelFilesEndingIn({".obj", ".OBJ", ".obj.gz"});
    // With no files the loop would check nothing, so this stops with a hint about the missing
    // package.
    ASSERT_FALSE(files.empty())
        << "No OBJ files found: the package assimp-testmodels is not installed "
           "(scripts/setup.sh installs it).";
    int complete = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ZaWFObject object;
        ZtStatusChain status;
        object.read(file.c_str(), status, false);
        Messages messages = messageTexts(status);
        if (!messages.empty()) {
            EXPECT_EQ("Unable to read '" + file + "'.", messages[0]);
            ASSERT_GE(messages.size(), 2u);
            EXPECT_TRUE(knownMessage(messages[1])) << messages[1];
            // Record counts are not compared for a failed read, which stops partway through the
            // file.
            continue;
        }
        const std::string text = readFile(file);
        // Counted separately because elements also holds lines, which have kind 1.
        int faces = 0;
        for (const ZaWFElement* element : object.elements)
            faces += element->kind == 2;
        EXPECT_EQ(countKeywordLines(text, "v"), static_cast<int>(object.vertices.size()));
        EXPECT_EQ(countKeywordLines(text, "vt"), static_cast<int>(object.textureCoords.size()));
        EXPECT_EQ(countKeywordLines(text, "vn"), static_cast<int>(object.normals.size()));
        // Both spellings become kind 2, so their line counts are added before the comparison.
        EXPECT_EQ(countKeywordLines(text, "f") + countKeywordLines(text, "fo"), faces);
        ++complete;
    }
    // Keeps the test from passing when nearly every file fails with a known message. The division
    // rounds down: with 7 files the limit is 3, so at least 4 must read completely.
    EXPECT_GT(complete, static_cast<int>(files.size()) / 2);
}

}  // namespace
