/*
 * Pins down how polygons and triangle meshes, plain and textured, turn into text records and back,
 * and what happens to their vertices, texture coordinates and flex2 effects on the way. A record
 * is built as text or through the setters, passed through read or write, and then both the object
 * and the messages left in the global status are compared. That status is shared, so the fixture
 * clears it around each test and the table loops clear it again per case. The readers expect the
 * text after the record letter, while the writers emit the letter themselves.
 */
#include "ZaPolygon.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ModelTestUtil.h"

namespace {

class ZaPolygonTest : public ::testing::Test
{
protected:
    void SetUp() override { clearStatus(); }
    void TearDown() override { clearStatus(); }
};

// Sets the precision but not fixed notation, so trailing zeros as in 0.500000 come from the
// polygon's own write.
std::string written(const ZaPolygon& p)
{
    std::ostringstream out;
    out.precision(6);
    p.write(out);
    return out.str();
}

// "A" and "B" and "D" name three positions in a polygon text.
std::string vertexText(char name)
{
    switch (name) {
    case 'A': return "0 0 0 -1\n";
    case 'B': return "1 0 0 -1\n";
    default: return "1 1 0 -1\n";
    }
}

TEST_F(ZaPolygonTest, ReaderRemovesConsecutiveAndClosingDuplicates)
{
    // The outline gives one letter per vertex. In AABDA the second A repeats its neighbour and the
    // last A repeats the first, so 3 vertices and two warnings remain. ABA loses its closing A and
    // keeps 2, which is below a triangle and adds the degenerate warning.
    struct Case {
        const char* outline;
        int count;
        int duplicates;
        bool degenerate;
    } cases[] = {
        {"ABD", 3, 0, false}, {"AABDA", 3, 2, false}, {"ABA", 2, 1, true}, {"AAAB", 2, 2, true},
        {"AB", 2, 0, true},   {"", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline);
        clearStatus();
        const std::string outline = c.outline;
        // Header of body id 2, material id 5 and the vertex count before any removal; the record
        // letter is left off because read starts behind it.
        std::string text = "2 5 " + std::to_string(outline.size()) + "\n";
        for (char v : outline)
            text += vertexText(v);
        std::istringstream in(text);
        ZaPolygon p;
        p.read(in);
        EXPECT_EQ(c.count, p.vertexCount);
        // vertexCount is stored apart from the array, so removing a vertex has to update both.
        EXPECT_EQ(c.count, p.vertices.count());
        int duplicates = 0, degenerate = 0;
        for (const std::string& m : taggedMessageTexts()) {
            // The comparison yields 0 or 1, so this counts the matching warnings; one is expected
            // per removed vertex.
            duplicates += m == "W: Duplicate vertex removed in polygon.";
            degenerate += m == "W: Degnerate polygon in model.";
        }
        EXPECT_EQ(c.duplicates, duplicates);
        EXPECT_EQ(c.degenerate ? 1 : 0, degenerate);
        // Removed duplicates and degenerate outlines are warnings, and the polygon is still
        // accepted.
        EXPECT_FALSE(ZtLastStatusIsError());
    }
}

TEST_F(ZaPolygonTest, BrokenRecords)
{
    // Messages are listed newest first: the vertex reader reports the cause, then the polygon
    // reader adds its own message, which ends up in front.
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"x", {"E: Unable to read body id."}},
        {"1 x", {"E: Unable to read material id."}},
        {"1 2 x", {"E: Unable to read the number of vertices."}},
        {"1 2 -3", {"E: Invalid number of vertices (-3): a record holds between 0 and 1000000 vertices."}},
        {"1 2 3 0 0 0 -1", {"E: Unable to read vertex.", "E: Unable to read x,y and z."}},
        // An effect error stops the record before any warning could hide it.
        {"1 2 3 0 0 0 9 0 0 0 -1", {"E: Unable to read vertex.", "E: Unknown vertex effect type - 9."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearStatus();
        std::istringstream in(c.text);
        ZaPolygon p;
        p.read(in);
        EXPECT_EQ(c.messages, taggedMessageTexts());
    }
}

TEST_F(ZaPolygonTest, TexturedRecordKeepsCoordinatesWithTheirVertices)
{
    ZaTexturedPolygon p;
    p.bodyId = 2;
    p.materialId = 5;
    ZtDArray<ZaVertex> v;
    v.append(ZaVertex(0, 0, 0));
    v.append(ZaVertex(1, 0, 0));
    p.setVertices(v);
    // One pair per vertex, in the order of the vertices set above.
    ZaTextureCoords c[2] = {ZaTextureCoords(0.5f, 0.25f), ZaTextureCoords(1, 1)};
    p.setTextureCoords(c);
    // On a textured line the coordinate pair comes before the position, and -1 closes the effect
    // list.
    EXPECT_EQ("P   2   5   2\n"
              "0.500000   0.250000   0.000000   0.000000   0.000000   -1\n"
              "1.000000   1.000000   1.000000   0.000000   0.000000   -1\n",
              written(p));
    // A nonzero record flag puts an S in front of the record letter, here turning P into SP.
    p.recordFlag = 1;
    EXPECT_EQ(0u, written(p).find("SP   2"));

    // A B B D: the second B goes, and so does its coordinate pair.
    std::istringstream in("2 5 4\n0.1 0.1 0 0 0 -1\n0.2 0.2 1 0 0 -1\n0.3 0.3 1 0 0 -1\n0.4 0.4 1 1 0 -1\n");
    ZaTexturedPolygon back;
    back.read(in);
    ASSERT_EQ(3, back.vertexCount);
    ASSERT_EQ(3, back.textureCoords.count());
    EXPECT_EQ(0.2f, back.textureCoords[1].s);
    // Had only the vertex been removed, index 2 would still hold 0.3, the pair of the dropped B.
    EXPECT_EQ(0.4f, back.textureCoords[2].s);
    EXPECT_EQ(1.0f, back.vertices[2].y);

    // Reversing has to turn both arrays together: D comes first and brings its 0.4 along.
    back.reverse();
    EXPECT_EQ(0.4f, back.textureCoords[0].s);
    EXPECT_EQ(1.0f, back.vertices[0].y);
}

TEST_F(ZaPolygonTest, PolygonWriterAndRecordFlag)
{
    ZaPolygon p;
    p.bodyId = 1;
    p.materialId = 3;
    ZtDArray<ZaVertex> v;
    v.append(ZaVertex(0.5f, 0, 0));
    p.setVertices(v);
    EXPECT_EQ("F   1   3   1\n0.500000   0.000000   0.000000   -1\n", written(p));
    p.recordFlag = 1;
    EXPECT_EQ(0u, written(p).find("SF   1"));
    // The copy has to carry the record flag as well as the vertices, or it would be written under
    // a different record letter.
    ZaPolygon copy(p);
    EXPECT_EQ(1, copy.recordFlag);
    EXPECT_EQ(1, copy.vertexCount);

    // Blend effects have no record form: one warning for the whole element.
    ZtDArray<ZaVertex> blended;
    blended.resize(3);
    for (int i = 0; i < 3; ++i)
        blended[i].addEffect(new ZaVertexBlendEffect);
    p.setVertices(blended);
    p.recordFlag = 0;
    // The vertex lines stay complete without the effects: position, then the end mark.
    EXPECT_EQ(0u, written(p).find("F   1   3   3\n0.000000   0.000000   0.000000   -1\n"));
    // Three vertices with one blend effect apiece give a single warning carrying the total of 3.
    const std::vector<std::string> m = taggedMessageTexts();
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ(0u, m[0].find("W: 3 blend vertex effect(s) left out"));
}

TEST_F(ZaPolygonTest, MeshesMoveTheirFlex2EffectsWithTheBodyPolygonsDoNot)
{
    ZaVertex v;
    v.addEffect(new ZaVertexFlex2Effect(1, 3));
    ZtDArray<ZaVertex> vs;
    vs.append(v);

    ZaTMesh mesh;
    // The mesh and its effect both name body 3, so moving the mesh to 7 has to take the effect
    // along.
    mesh.bodyId = 3;
    mesh.vertices = vs;
    mesh.setBodyId(7);
    EXPECT_EQ(7, static_cast<ZaVertexFlex2Effect*>(mesh.vertices[0].effects[0])->bodyId);

    ZaPolygon polygon;
    polygon.bodyId = 3;
    polygon.setVertices(vs);
    polygon.setBodyId(7);
    EXPECT_EQ(3, static_cast<ZaVertexFlex2Effect*>(polygon.vertices[0].effects[0])->bodyId);
    // Renames 3 to 8 inside the effects, while the polygon's own id stays 7 from the call before.
    polygon.changeBodyId(3, 8);
    EXPECT_EQ(7, polygon.bodyId);
    EXPECT_EQ(8, static_cast<ZaVertexFlex2Effect*>(polygon.vertices[0].effects[0])->bodyId);
}

TEST_F(ZaPolygonTest, MeshRecords)
{
    ZaTexturedTMesh mesh;
    mesh.bodyId = 1;
    mesh.materialId = 2;
    // Vertices, swap flags and texture coordinates are parallel arrays, so all three get length 2.
    mesh.vertices.resize(2);
    mesh.swapFlags.resize(2, 0);
    mesh.swapFlags[1] = 1;
    mesh.vertices[1].set(1, 2, 3);
    ZaTextureCoords c[2] = {ZaTextureCoords(0.5f, 0.5f), ZaTextureCoords(1, 0)};
    mesh.setTextureCoords(c);
    // A stream with default settings: the six decimals expected below come from the mesh's write.
    std::ostringstream out;
    mesh.write(out);
    EXPECT_EQ("t  1  2  2\n"
              "0.500000  0.500000  0  0.000000   0.000000   0.000000   -1\n"
              "1.000000  0.000000  1  1.000000   2.000000   3.000000   -1\n",
              out.str());

    // Drops the leading t, which read does not expect.
    std::istringstream in(out.str().substr(1));
    ZaTexturedTMesh back;
    back.read(in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    // Here textureCoords is a pointer, unlike the array in the textured polygon, so it is checked
    // before being dereferenced.
    ASSERT_NE(nullptr, back.textureCoords);
    EXPECT_EQ(1.0f, (*back.textureCoords)[1].s);
    EXPECT_EQ(1, back.swapFlags[1]);
    ZaTexturedTMesh copy(back);
    ASSERT_NE(nullptr, copy.textureCoords);
    // Different pointers show that the copy has its own coordinate array, so changing one mesh
    // leaves the other alone.
    EXPECT_NE(back.textureCoords, copy.textureCoords);

    // The flag picks the class, because the same text parses differently: a textured line starts
    // with a coordinate pair, a plain one with the swap flag.
    struct Case {
        bool textured;
        const char* text;
        const char* message;
    } cases[] = {
        {true, "1 2 1\n0.5 x", "Unable to read texture coordinates."},
        {true, "1 2 1\n0.5 0.5 x", "Unable to read swap flag."},
        {false, "1 2 1\nx", "Unable to read swap flag."},
        {false, "1 2 1\n0 1 2", "Unable to read vertex."},
        {false, "1 2 -1\n", "Invalid number of vertices (-1): a record holds between 0 and 1000000 vertices."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        clearStatus();
        std::istringstream bad(k.text);
        if (k.textured) {
            ZaTexturedTMesh m;
            m.read(bad);
        } else {
            ZaTMesh m;
            m.read(bad);
        }
        // Compares just the newest message, without its severity tag, so a failed vertex shows the
        // mesh reader's message and not the underlying cause.
        EXPECT_EQ(k.message, newestMessage());
    }
}

}  // namespace
