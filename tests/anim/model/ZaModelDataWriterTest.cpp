// The keyword-form model file writer: layout, optional lines, paths, failures, files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "TestSupport.h"
#include "ZaModelData.h"
#include "ZaModelDataCache.h"
#include "ZtCompStream.h"

namespace {

// SetUp exports this value as ORVAN_DATA_DIR. The path cases and the canonical fixture's checks
// spell the same directory out literally, so changing it here means changing those strings too.
const char* const dataDir = "/data/orvan";

// Returns whatever reached the stream, even when the writer stopped on an error; the failure tests
// depend on that partial text. Messages raised by the write stay pending for the caller to check.
std::string written(const ZaModelData& data)
{
    std::ostringstream out;
    data.write(out);
    return out.str();
}

const std::string header = "Zel Graphic Model File\nv2.00\n";
// Untouched units of a new document are written like this. StreamFailureStopsWriting also uses the
// length of this block to place its failure point, so the text must match the writer exactly.
const std::string defaultUnits = "UNITS {\n  LENGTH: 1 INCHES\n  ANGLE: 1 RADIANS\n}\n";

// What follows the UNITS block.
std::string sectionsOf(const ZaModelData& data)
{
    const std::string text = written(data);
    const std::string::size_type units = text.find("UNITS {\n");
    // UNITS holds no nested block, so the first closing brace after its start is its own. Adding 2
    // steps over the brace and its newline. The text must contain a UNITS block for the result to
    // mean anything.
    const std::string::size_type end = text.find("}\n", units);
    return text.substr(end + 2);
}

// Leaves the optional ID unset and the coordinate system at its defaults, which the first
// SectionLayout case expects to be written without an ID line and with the order Z Y X.
ZaMDBody body(const char* name, const char* parent = "GLOBAL")
{
    ZaMDBody b;
    b.name = name;
    b.parentName = parent;
    return b;
}

// Each call appends one list, that is one polygon or strip, of vertex and texture coordinate index
// pairs. Two calls therefore give two lists rather than one longer list.
void addTList(ZaMDIndexLists<ZaMDTVertexIndex>& lists, std::initializer_list<ZaMDTVertexIndex> items)
{
    std::vector<ZaMDTVertexIndex> v(items);
    lists.appendList(v.data(), static_cast<int>(v.size()));
}

// The points lie along x at 0, 1, 2 and so on, so each one differs and a lost or swapped
// coordinate shows up in a comparison. A count of 0 leaves the coordinates empty.
ZaMDVertices verticesOf(const char* name, int count)
{
    ZaMDVertices v;
    v.name = name;
    for (int i = 0; i < count; ++i)
        v.coordinates.append(ZtPoint(static_cast<float>(i), 0.0f, 0.0f));
    return v;
}

// Builds sortedIndex as 0, 1, 2 in the order given, so the names have to be passed in ascending
// order for it to be a sorted index, as with blink and smile. The dump prints the index beside
// each slider, so a mismatch with the reader's index would fail the comparison.
ZaMDSliderGroup sliders(const char* name, std::initializer_list<const char*> names)
{
    ZaMDSliderGroup g;
    g.name = name;
    for (const char* n : names) {
        // Must come before the slider is appended: the count at this point is the position the new
        // slider is about to take.
        g.sortedIndex.append(g.sliders.count());
        g.sliders.append(ZtStr(n));
    }
    return g;
}

// A text of every field, so that two documents compare with a readable difference.
std::string str(const ZtStr& s)
{
    // Keeps a null string apart from an empty one: null gives <null>, empty gives two quotes. A
    // reader that turned one into the other would be noticed.
    return s.isNull() ? std::string("<null>") : "'" + std::string(s.chars()) + "'";
}

// An absent value prints as a dash, so it never looks like a present zero. Callers have to name T,
// because a lambda cannot be used to deduce the argument of a std::function parameter.
template <class T>
std::string opt(const ZaMDOptional<T>& o, std::function<std::string(const T&)> f)
{
    return o.present ? f(o.value) : std::string("-");
}

// Hexadecimal notation shows the exact value, where decimal rounding could make two different
// floats look alike. For example 0.5 prints as 0x1p-1, and minus zero keeps its sign. Widening a
// float to double loses nothing.
std::string num(float f)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(f));
    return buffer;
}

std::string pt(const ZtPoint& p)
{
    return num(p.x) + "," + num(p.y) + "," + num(p.z);
}

// Prints the flat values, then a bar, then the offsets that divide them into lists. Both are
// needed: the lists {1,2},{3} and {1},{2,3} hold the same values and differ only in their
// division.
template <class T, class F>
std::string lists(const ZaMDIndexLists<T>& l, F f)
{
    std::string out = "[";
    for (int i = 0; i < l.values.count(); ++i)
        out += f(l.values[i]) + " ";
    out += "|";
    for (int i = 0; i < l.offsets.count(); ++i)
        out += std::to_string(l.offsets[i]) + " ";
    return out + "]";
}

// ReadBackEqualsWrittenDocument compares documents through this text alone. A field that is not
// printed here is not compared, so a new field of the model has to be added here as well.
std::string dump(const ZaModelData& d)
{
    std::ostringstream o;
    o << "bodiesExternal " << d.bodiesExternal << " materialsExternal " << d.materialsExternal
      << " combine " << d.combineVertexNormals << "\n";
    o << "units " << str(d.lengthUnit.name) << num(d.lengthUnit.scale) << " " << str(d.angleUnit.name)
      << num(d.angleUnit.scale) << "\n";
    for (int i = 0; i < d.bodies.count(); ++i) {
        const ZaMDBody& b = *d.bodies[i];
        o << "body " << str(b.name) << " id " << opt<int32_t>(b.id, [](const int32_t& v) { return std::to_string(v); })
          << " t " << pt(b.coordinateSystem.translation) << " r " << pt(b.coordinateSystem.rotation) << " order";
        // The rotation codes are printed raw, without turning them into axis letters, so a code
        // the writer has no letter for still shows up.
        for (int k = 0; k < b.coordinateSystem.rotationOrder.count(); ++k)
            o << " " << b.coordinateSystem.rotationOrder[k];
        o << " parent " << str(b.parentName) << "\n";
    }
    for (int i = 0; i < d.sliderGroups.count(); ++i) {
        const ZaMDSliderGroup& g = *d.sliderGroups[i];
        o << "sliders " << str(g.name);
        for (int k = 0; k < g.sliders.count(); ++k)
            o << " " << str(g.sliders[k]) << "@" << g.sortedIndex[k];
        o << "\n";
    }
    auto rgb = [](const ZaMDRGB& c) { return num(c.red) + "," + num(c.green) + "," + num(c.blue); };
    auto one = [](const float& f) { return num(f); };
    for (int i = 0; i < d.materials.count(); ++i) {
        const ZaMDMaterial& m = *d.materials[i];
        o << "material " << str(m.name) << " e " << opt<ZaMDRGB>(m.emission, rgb) << " a "
          << opt<ZaMDRGB>(m.ambient, rgb) << " d " << opt<ZaMDRGB>(m.diffuse, rgb) << " s "
          << opt<ZaMDRGB>(m.specular, rgb) << " sh " << opt<float>(m.shininess, one) << " al "
          << opt<float>(m.alpha, one) << "\n";
        for (int k = 0; k < m.textures.count(); ++k)
            o << "  texture " << str(m.textures[k].name) << " " << str(m.textures[k].alphaOverrideImage) << " type "
              << m.textures[k].type << " unit " << m.textures[k].unit << "\n";
    }
    for (int i = 0; i < d.vertices.count(); ++i) {
        const ZaMDVertices& v = *d.vertices[i];
        o << "vertices " << str(v.name);
        for (int k = 0; k < v.coordinates.count(); ++k)
            o << " " << pt(v.coordinates[k]);
        o << "\n";
        for (int k = 0; k < v.effects.blendEffects.count(); ++k) {
            const ZaMDBlendVEffects& b = *v.effects.blendEffects[k];
            o << "  blend " << str(b.sliderGroupName) << " " << b.sliderIndex;
            for (int j = 0; j < b.vectors.count(); ++j)
                o << " " << num(b.vectors[j].x) << "," << num(b.vectors[j].y) << "," << num(b.vectors[j].z) << "/"
                  << b.vectors[j].vertexIndex;
            o << "\n";
        }
        // Flex effects are kept in a linked list, unlike the blend effects above, which are
        // indexed. The range is advanced cell by cell until its begin meets its end, and each cell
        // holds a pointer to the record.
        ZtList<ZaMDFlexVEffects*>::ReadRange r(v.effects.flexEffects);
        for (; r.begin != r.end; r.begin.next()) {
            const ZaMDFlexVEffects& f = *ZtList<ZaMDFlexVEffects*>::cell(r.begin);
            o << "  flex " << str(f.bodyName);
            for (int j = 0; j < f.weights.count(); ++j)
                o << " " << num(f.weights[j].weighting) << "/" << f.weights[j].vertexIndex;
            o << "\n";
        }
    }
    // These two print one element for lists(): a plain index as 7, a vertex and texture coordinate
    // pair as 2/1.
    auto plain = [](const int& v) { return std::to_string(v); };
    auto tex = [](const ZaMDTVertexIndex& v) {
        return std::to_string(v.vertexIndex) + "/" + std::to_string(v.textureCoordIndex);
    };
    for (int i = 0; i < d.geometries.count(); ++i) {
        const ZaMDGeometry& g = *d.geometries[i];
        o << "geometry " << str(g.bodyName) << " " << str(g.verticesName) << " tc";
        for (int k = 0; k < g.textureCoordinates.count(); ++k)
            o << " " << num(g.textureCoordinates[k].s) << "," << num(g.textureCoordinates[k].t);
        o << "\n";
        ZtList<ZaMDMaterialGroup*>::ReadRange r(g.materialGroups);
        for (; r.begin != r.end; r.begin.next()) {
            const ZaMDMaterialGroup& m = *ZtList<ZaMDMaterialGroup*>::cell(r.begin);
            o << "  group " << str(m.materialName) << " bones";
            for (int k = 0; k < m.bones.count(); ++k)
                o << " " << pt(m.bones[k].start) << ":" << pt(m.bones[k].end);
            o << " p " << lists(m.polygons, plain) << " tp " << lists(m.texturedPolygons, tex) << " s "
              << lists(m.triangleStrips, plain) << " ts " << lists(m.texturedTriangleStrips, tex) << " l "
              << lists(m.lines, plain) << " width " << m.lineWidth << "\n";
        }
    }
    for (int i = 0; i < d.includes.count(); ++i)
        o << "include " << str(d.includes[i]->fileName) << " " << d.includes[i]->bodyIdOffset << " "
          << str(d.includes[i]->bodyNameSuffix) << "\n";
    return o.str();
}

// A stream buffer that takes a number of characters and then fails, like a full disk.
class LimitedBuf : public std::streambuf
{
public:
    explicit LimitedBuf(size_t limit) : limit_(limit) {}
    // Holds the characters accepted before the failure, for a test to look at afterwards.
    std::string text;

protected:
    int overflow(int c) override
    {
        // An end-of-file argument means there is no character to store, and any result other than
        // end-of-file reports success.
        if (c == traits_type::eof())
            return 0;
        // Returning end-of-file tells the stream that the character was not taken; the ostream
        // then goes into a failed state, which the writer has to notice.
        if (text.size() >= limit_)
            return traits_type::eof();
        text.push_back(static_cast<char>(c));
        return c;
    }

private:
    size_t limit_;
};

// Status messages and environment variables outlive a single test, so both are put into a known
// state before each one. Otherwise an earlier test or the calling shell could change the expected
// messages and paths.
class ZaModelDataWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearStatus();
        // The final 1 replaces a value already present in the environment.
        setenv("ORVAN_DATA_DIR", dataDir, 1);
        unsetenv("ZEL_DATA_DIR");
    }
    void TearDown() override { clearStatus(); }

    // Leaves the reader's messages pending next to those of the preceding write, so one check by
    // the caller covers both directions.
    ZaModelData readBack(const std::string& text)
    {
        std::istringstream in(text);
        ZaModelData d;
        d.readWithHeader(in, ZtStr(), false);
        return d;
    }
};

TEST_F(ZaModelDataWriterTest, EmptyDocumentWritesHeaderAndUnitsOnly)
{
    ZaModelData empty;
    // With default flags there is no BODIES, MATERIALS or COMBINE_VERTEX_NORMALS line, while UNITS
    // appears even at its default values.
    EXPECT_EQ(header + defaultUnits, written(empty));
    EXPECT_TRUE(taggedMessageTexts().empty());
}

// A fixture in the writer's canonical form, holding every kind of section, is written back
// byte for byte (texture and include paths below the data directory come back as
// references to its variable).
TEST_F(ZaModelDataWriterTest, CanonicalFileIsWrittenBackUnchanged)
{
    const std::string path = fixture("write_canonical.mdl");
    ZaModelData d;
    d.readFile(path.c_str(), false);
    // Checked before the contents: a fixture that did not load without messages would make the
    // later comparisons misleading, and the test stops here.
    ASSERT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
    // An ASSERT rather than an EXPECT, since the next line indexes the second texture.
    ASSERT_EQ(2, d.materials[0]->textures.count());
    // The reader has replaced the variable reference with the directory set in SetUp, so this
    // literal depends on dataDir. The byte comparison below then shows the writer turning it back
    // into a reference.
    EXPECT_STREQ("/data/orvan/env/sky.tif", d.materials[0]->textures[1].name.chars());
    EXPECT_EQ(readFile(path), written(d));
    EXPECT_TRUE(taggedMessageTexts().empty());
    // The document keeps the full paths.
    EXPECT_STREQ("/data/orvan/env/sky.tif", d.materials[0]->textures[1].name.chars());
    EXPECT_STREQ("/data/orvan/parts/hand.mdl", d.includes[0]->fileName.chars());
}

// One writer case: build fills a document that starts empty, and the result is compared as exact
// text, including indentation and trailing blanks.
struct LayoutCase
{
    const char* what;
    std::function<void(ZaModelData&)> build;
    std::string expected;   // everything after the UNITS block
};

TEST_F(ZaModelDataWriterTest, SectionLayout)
{
    const std::vector<LayoutCase> cases = {
        {"new body: no ID, zero transform, order Z Y X",
         [](ZaModelData& d) { d.addBody(body("root")); },
         "BODY {\n  NAME: root\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n"
         "  }\n  PARENT_NAME: GLOBAL\n}\n"},
        {"minus zero angle written as 0, six significant digits, id, unknown order code",
         [](ZaModelData& d) {
             ZaMDBody b = body("root");
             // The ID is optional and appears once it is set, here with a negative value.
             b.id.set(-7);
             // Six significant digits turn 0.1234567 into 0.123457. A translation keeps the sign
             // of minus zero and is written as -0, whereas the rotation on the next line loses it
             // and starts with 0.
             b.coordinateSystem.translation = ZtPoint(0.1234567f, -0.0f, 1e-7f);
             b.coordinateSystem.rotation = ZtPoint(-0.0f, 1.5f, -0.0f);
             // A code that stands for no axis is left out without a message, so the order comes
             // out as Z X instead of Z Y X.
             b.coordinateSystem.rotationOrder[1] = 9;
             d.addBody(b);
         },
         "BODY {\n  NAME: root\n  ID: -7\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0.123457 -0 1e-07\n"
         "    ROTATION: 0 1.5 0 Z X\n  }\n  PARENT_NAME: GLOBAL\n}\n"},
        {"material with DIFFUSE only; plain texture; unit 0 not written",
         [](ZaModelData& d) {
             ZaMDMaterial m;
             m.name = "skin";
             m.diffuse.set(ZaMDRGB(0.5f, 0.25f, 1.0f));
             ZaMDTexture t;
             t.name = "/tex/a.tif";
             m.textures.append(t);
             // The second texture sets a unit and a type, yet its expected block is identical to
             // the first: neither unit 0 nor Decal2D produces a line.
             t.unit = 0;
             t.type = ZaMDTexture::Decal2D;
             m.textures.append(t);
             d.addMaterial(m);
         },
         "MATERIAL {\n  NAME: skin\n  DIFFUSE: 0.5 0.25 1\n  TEXTURE {\n    NAME: /tex/a.tif\n  }\n"
         "  TEXTURE {\n    NAME: /tex/a.tif\n  }\n}\n"},
        {"slider group without sliders", [](ZaModelData& d) { d.addSliderGroup(sliders("face", {})); },
         "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n  }\n}\n"},
        {"VERTICES without coordinates and effects; one with a null name",
         [](ZaModelData& d) {
             ZaMDVertices v;
             v.name = "a_vertices";
             d.addVertices(v);
             // A null name simply omits the NAME line of a VERTICES section. That differs from
             // BODY, where a null name is an error that stops the writer.
             d.addVertices(ZaMDVertices());
         },
         "VERTICES {\n  NAME: a_vertices\n}\nVERTICES {\n}\n"},
        {"element lists, line width dropped, no VERTICES line when null",
         [](ZaModelData& d) {
             d.addBody(body("root"));
             ZaMDGeometry g;
             g.bodyName = "root";
             ZaMDMaterialGroup m = group("skin");
             // Each list becomes one line of its block, so the two calls give "1 2 3" and "3 4 5
             // 6" under a single POLYGONS heading.
             addList(m.polygons, {1, 2, 3});
             addList(m.polygons, {3, 4, 5, 6});
             addTList(m.texturedPolygons, {{1, 1}, {2, 2}, {3, 3}});
             addList(m.lines, {7, 8});
             // The format has no line for the width, so the value disappears without a message;
             // the round-trip test allows for the same loss.
             m.lineWidth = 4;
             g.addMaterialGroup(m);
             d.addGeometry(g);
         },
         "BODY {\n  NAME: root\n  COORDINATE_SYSTEM {\n    TRANSLATION: 0 0 0\n    ROTATION: 0 0 0 Z Y X\n"
         "  }\n  PARENT_NAME: GLOBAL\n}\n"
         "GEOMETRY {\n  BODY: root\n  MATERIAL_GROUP {\n    MATERIAL: skin\n    POLYGONS {\n      1 2 3\n"
         "      3 4 5 6\n    }\n    TEXTURED_POLYGONS {\n      1/1 2/2 3/3\n    }\n    LINES {\n      7 8\n"
         "    }\n  }\n}\n"},
        {"INCLUDE last, empty suffix written",
         [](ZaModelData& d) {
             ZaMDInclude i;
             i.fileName = "/models/hand.mdl";
             d.addInclude(i);
             // Added after the include but expected before it: the writer orders sections by kind,
             // not by the order in which they were added.
             d.addSliderGroup(sliders("face", {}));
         },
         "SLIDER_GROUP {\n  NAME: face\n  SLIDERS {\n  }\n}\n"
         "INCLUDE {\n  FILE_NAME: /models/hand.mdl\n  BODY_ID_OFFSET: 0\n  BODY_NAME_SUFFIX: \n}\n"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case has to clear the messages itself;
        // otherwise one failing case would make the following ones fail too.
        clearStatus();
        ZaModelData d;
        c.build(d);
        EXPECT_EQ(c.expected, sectionsOf(d));
        EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
    }
}

TEST_F(ZaModelDataWriterTest, HeaderLinesForFlags)
{
    ZaModelData d;
    d.bodiesExternal = true;
    d.materialsExternal = true;
    d.combineVertexNormals = false;
    // The constructor takes the name first and the scale second, while the file has them the other
    // way round: "0.0254 METERS".
    d.lengthUnit = ZaMDUnit("METERS", 0.0254f);
    EXPECT_EQ(header + "BODIES: EXTERNAL\nMATERIALS: EXTERNAL\nCOMBINE_VERTEX_NORMALS: false\n"
                       "UNITS {\n  LENGTH: 0.0254 METERS\n  ANGLE: 1 RADIANS\n}\n",
              written(d));
}

// With BODIES: EXTERNAL neither bodies nor bones are written, a geometry whose groups hold
// only bones disappears and groups without elements are skipped.
TEST_F(ZaModelDataWriterTest, ExternalBodiesAndMaterials)
{
    ZaModelData d;
    d.bodiesExternal = true;
    d.materialsExternal = true;
    d.addBody(body("root"));
    ZaMDMaterial m;
    m.name = "skin";
    d.addMaterial(m);
    // Its single group holds nothing but a bone. Once bones are left out the group is empty, and
    // with no group left the whole GEOMETRY section is dropped.
    ZaMDGeometry bonesOnly;
    bonesOnly.bodyName = "arm";
    ZaMDMaterialGroup withBone = group("skin");
    withBone.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 1, 0)));
    bonesOnly.addMaterialGroup(withBone);
    d.addGeometry(bonesOnly);
    ZaMDGeometry mixed;
    mixed.bodyName = "root";
    mixed.verticesName = "root_vertices";
    // The same bones-only group beside one with polygons: this time the geometry stays, and just
    // this group is skipped.
    mixed.addMaterialGroup(withBone);
    // The document has no material called cloth, yet the name is written as it stands.
    ZaMDMaterialGroup poly = group("cloth");
    poly.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(1, 0, 0)));
    addList(poly.polygons, {1, 2, 3});
    mixed.addMaterialGroup(poly);
    d.addGeometry(mixed);

    EXPECT_EQ("GEOMETRY {\n  BODY: root\n  VERTICES: root_vertices\n  MATERIAL_GROUP {\n    MATERIAL: cloth\n"
              "    POLYGONS {\n      1 2 3\n    }\n  }\n}\n",
              sectionsOf(d));
}

// A BLEND effect whose slider group the document lacks is dropped with a warning naming
// it; its FLEX sibling is written and the write does not fail.
TEST_F(ZaModelDataWriterTest, BlendOfMissingSliderGroupIsDroppedWithWarning)
{
    ZaModelData d;
    d.addVertices(verticesWithBlendOfMissingGroup("a_vertices", "arm", 2));

    EXPECT_EQ("VERTICES {\n  NAME: a_vertices\n  EFFECTS {\n    FLEX {\n      BODY: arm\n      WEIGHTS {\n"
              "        0.5 2\n      }\n    }\n  }\n}\n",
              sectionsOf(d));
    // Messages come back as text with W for a warning and E for an error.
    const std::vector<std::string> expected = {
        "W: BLEND effect of the missing slider group \"gone\" in VERTICES section \"a_vertices\" was not written."};
    EXPECT_EQ(expected, taggedMessageTexts());
}

TEST_F(ZaModelDataWriterTest, PathsBelowDataDirectoryAreWrittenAsReference)
{
    struct Case
    {
        const char* stored;
        const char* writtenAs;
    };
    const std::vector<Case> cases = {
        {"/data/orvan/tex/a.tif", "$ORVAN_DATA_DIR/tex/a.tif"},
        {"/data/orvanX/tex/a.tif", "/data/orvanX/tex/a.tif"},   // not at a path boundary
        {"/other/data/orvan/a.tif", "/other/data/orvan/a.tif"},
        {"relative/a.tif", "relative/a.tif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each path is stored in three places, as texture name, alpha image and include file name,
        // so every case covers the three lines that can carry a path.
        ZaModelData d;
        ZaMDMaterial m;
        m.name = "skin";
        ZaMDTexture t;
        t.name = c.stored;
        t.alphaOverrideImage = c.stored;
        m.textures.append(t);
        d.addMaterial(m);
        ZaMDInclude i;
        i.fileName = c.stored;
        d.addInclude(i);
        const std::string text = sectionsOf(d);
        const std::string w = c.writtenAs;
        // The four leading blanks matter: they match the NAME line inside TEXTURE and not the
        // material's own NAME line, which is indented by two.
        EXPECT_NE(std::string::npos, text.find("    NAME: " + w + "\n"));
        EXPECT_NE(std::string::npos, text.find("    ALPHA_OVERRIDE_IMAGE: " + w + "\n"));
        EXPECT_NE(std::string::npos, text.find("  FILE_NAME: " + w + "\n"));
        // Shortening a path applies to the output alone; the document must still hold the stored
        // path after the write.
        EXPECT_STREQ(c.stored, d.materials[0]->textures[0].name.chars());
        EXPECT_STREQ(c.stored, d.materials[0]->textures[0].alphaOverrideImage.chars());
        EXPECT_STREQ(c.stored, d.includes[0]->fileName.chars());
    }
}

// Documents built in memory come back equal from their file, but for what the format
// does not keep.
TEST_F(ZaModelDataWriterTest, ReadBackEqualsWrittenDocument)
{
    struct Case
    {
        const char* what;
        std::function<void(ZaModelData&)> build;
        std::function<void(ZaModelData&)> notKept;   // what the file loses, applied to the expectation
    };
    auto none = [](ZaModelData&) {};
    // Fills one record of nearly every kind, for reuse by later cases. Its numbers have at most
    // six significant digits, which is what the writer prints, so they read back as the same
    // floats. A value such as 0.1234567 would come back changed and fail the exact comparison.
    auto skinned = [](ZaModelData& d) {
        ZaMDBody root = body("root");
        root.id.set(3);
        root.coordinateSystem.translation = ZtPoint(1.5f, -2.25f, 1e-07f);
        root.coordinateSystem.rotation = ZtPoint(0.5f, 0, 3.14159f);
        ZaMDResetRotationOrder(root.coordinateSystem.rotationOrder);
        root.coordinateSystem.rotationOrder[0] = 1;
        root.coordinateSystem.rotationOrder[2] = 3;
        d.addBody(root);
        ZaMDBody arm = body("arm", "root");
        d.addBody(arm);
        ZaMDMaterial m;
        m.name = "skin";
        // DIFFUSE is deliberately absent from the values set here, so the comparison also shows
        // that a missing optional color is still missing after reading.
        m.emission.set(ZaMDRGB(0, 0.1f, 0.2f));
        m.ambient.set(ZaMDRGB(0.3f, 0.4f, 0.5f));
        m.specular.set(ZaMDRGB(1, 1, 1));
        m.shininess.set(12.5f);
        m.alpha.set(0.75f);
        ZaMDTexture t;
        t.name = "/tex/skin.tif";
        t.alphaOverrideImage = "/tex/alpha.tif";
        t.unit = 3;
        t.type = ZaMDTexture::Environment2D;
        m.textures.append(t);
        // Starts from a fresh texture so that the alpha image and unit 3 of the first do not carry
        // over into the second.
        t = ZaMDTexture();
        t.name = "/tex/cube.tif";
        t.type = ZaMDTexture::CubeEnvironment;
        m.textures.append(t);
        d.addMaterial(m);
        d.addSliderGroup(sliders("face", {"blink", "smile"}));
        // Four coordinates, matching the highest vertex index used by the effects and element
        // lists below, which is 4.
        ZaMDVertices v = verticesOf("root_vertices", 4);
        ZaMDBlendVEffects blend;
        blend.sliderGroupName = "face";
        // Slider indices count from 0, so 1 selects smile, the last valid index in this group of
        // two.
        blend.sliderIndex = 1;
        blend.vectors.append(ZaMDBlendVEffects::Vector(0.5f, 0, -1, 2));
        blend.vectors.append(ZaMDBlendVEffects::Vector(0, 1, 0, 4));
        v.effects.addBlendEffect(blend);
        ZaMDFlexVEffects flex;
        flex.bodyName = "arm";
        flex.weights.append(ZaMDFlexVEffects::Weight(0.25f, 3));
        v.effects.addFlexEffect(flex);
        d.addVertices(v);
        ZaMDGeometry g;
        g.bodyName = "root";
        g.verticesName = "root_vertices";
        // Two texture coordinates, matching the highest texture index, 2, in the textured lists
        // below.
        g.textureCoordinates.append(ZaTextureCoords(0, 0));
        g.textureCoordinates.append(ZaTextureCoords(1, 0.5f));
        ZaMDMaterialGroup mg = group("skin");
        mg.bones.append(ZaMDBone(ZtPoint(0, 0, 0), ZtPoint(0, 2, 0)));
        addList(mg.polygons, {1, 2, 3});
        addList(mg.triangleStrips, {1, 2, 3, 4});
        addTList(mg.texturedPolygons, {{2, 1}, {3, 2}, {4, 1}});
        addTList(mg.texturedTriangleStrips, {{1, 2}, {2, 1}, {3, 2}});
        addList(mg.lines, {1, 4});
        g.addMaterialGroup(mg);
        d.addGeometry(g);
    };
    const std::vector<Case> cases = {
        {"empty", none, none},
        {"units and flags",
         [](ZaModelData& d) {
             d.lengthUnit = ZaMDUnit("meters", 2.54f);
             d.angleUnit = ZaMDUnit("DEGREES", 0.5f);
             d.combineVertexNormals = false;
         },
         none},
        {"every section kind", skinned, none},
        {"includes",
         [](ZaModelData& d) {
             ZaMDInclude i;
             // The first include has no suffix. Its blank BODY_NAME_SUFFIX line must read back as
             // the default value, since the dump would show a difference between null and empty.
             i.fileName = "/models/hand.mdl";
             i.bodyIdOffset = -5;
             d.addInclude(i);
             i.bodyNameSuffix = "_R";
             i.bodyIdOffset = 200;
             d.addInclude(i);
         },
         none},
        {"texture unit 0 and line width",
         [skinned](ZaModelData& d) {
             skinned(d);
             // Unit 0 and the line width get no line in the file, so the reader returns its
             // defaults. The expectation is therefore changed to unit -1 and width 1.
             d.materials[0]->textures[0].unit = 0;
             (*d.geometries[0]->materialGroups[0])->lineWidth = 3;
         },
         [](ZaModelData& d) {
             d.materials[0]->textures[0].unit = -1;
             (*d.geometries[0]->materialGroups[0])->lineWidth = 1;
         }},
        {"external bodies and materials",
         [skinned](ZaModelData& d) {
             skinned(d);
             d.bodiesExternal = true;
             d.materialsExternal = true;
         },
         [](ZaModelData& d) {
             // The two flags survive the round trip but the records they declare external do not,
             // so bodies, materials and bones are removed from the expectation. The rest of the
             // geometry stays.
             ZaMDDeleteAll(d.bodies);
             ZaMDDeleteAll(d.materials);
             (*d.geometries[0]->materialGroups[0])->bones.setSize(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearStatus();
        ZaModelData d;
        c.build(d);
        const std::string text = written(d);
        ZaModelData back = readBack(text);
        // Neither the write nor the read clears the status, so this covers messages from both. The
        // text is added to the failure output to show what the reader was given.
        EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts()) << text;
        // Works on a copy, so the case's own document is left alone. The copy has to own its
        // records, because notKept may delete them.
        ZaModelData expected(d);
        c.notKept(expected);
        EXPECT_EQ(dump(expected), dump(back));
    }
}

struct FailureCase
{
    const char* what;
    std::function<void(ZaModelData&)> build;
    // Newest first: the section message, raised last, leads, and the actual cause comes at the
    // end.
    std::vector<std::string> messages;
    const char* lastLine;   // the last line written
};

// A name the reader could not read back, or a slider index outside its group, stops the
// writer with a stack of messages from the record up to its section.
TEST_F(ZaModelDataWriterTest, UnwritableRecordsStopWithMessages)
{
    const std::vector<FailureCase> cases = {
        {"body without parent",
         [](ZaModelData& d) {
             d.addBody(body("root"));
             // The expected last line is the brace that closes COORDINATE_SYSTEM, so the missing
             // parent is found only after that block has been written. The second body must not
             // appear in the output.
             d.bodies[0]->parentName = ZtStr();
             d.addBody(body("second"));
         },
         {"E: Unable to write BODY section.", "E: No PARENT_NAME to write in BODY section."},
         "  }"},
        {"slider index outside the group",
         [](ZaModelData& d) {
             d.addSliderGroup(sliders("face", {"smile"}));
             ZaMDVertices v = verticesOf("a_vertices", 1);
             ZaMDBlendVEffects blend;
             blend.sliderGroupName = "face";
             // The group has a single slider, so 0 is its one valid index. The check comes before
             // the BLEND block is opened, which leaves the EFFECTS line as the last one.
             blend.sliderIndex = 1;
             v.effects.addBlendEffect(blend);
             d.addVertices(v);
             d.addVertices(verticesOf("b_vertices", 1));
         },
         {"E: Unable to write VERTICES section.", "E: Unable to write EFFECTS section.",
          "E: Unable to write BLEND effect.", "E: Invalid slider index 1 for slider group \"face\"."},
         "  EFFECTS {"},
        {"material group without material",
         [](ZaModelData& d) {
             d.addBody(body("root"));
             ZaMDGeometry g;
             g.bodyName = "root";
             // Built directly instead of through group(), so the material name stays null. The
             // heading of the group is already written when this is noticed.
             ZaMDMaterialGroup m;
             addList(m.polygons, {1, 2, 3});
             g.addMaterialGroup(m);
             d.addGeometry(g);
         },
         {"E: Unable to write GEOMETRY section.", "E: Unable to write MATERIAL_GROUP section.",
          "E: No MATERIAL to write in MATERIAL_GROUP section."},
         "  MATERIAL_GROUP {"},
        {"texture without path",
         [](ZaModelData& d) {
             ZaMDMaterial m;
             m.name = "skin";
             m.textures.append(ZaMDTexture());
             d.addMaterial(m);
         },
         {"E: Unable to write MATERIAL section.", "E: No NAME to write in TEXTURE section."},
         "  TEXTURE {"},
        {"include without file name, before one that has it",
         [](ZaModelData& d) {
             // A nameless include ends the writing at its opening line, and the named one after it
             // is not reached.
             d.addInclude(ZaMDInclude());
             ZaMDInclude named;
             named.fileName = "arm.mdl";
             d.addInclude(named);
         },
         {"E: Unable to write INCLUDE section.", "E: No FILE_NAME to write in INCLUDE section."},
         "INCLUDE {"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        clearStatus();
        ZaModelData d;
        c.build(d);
        std::string text = written(d);
        EXPECT_EQ(c.messages, taggedMessageTexts());
        ASSERT_FALSE(text.empty());
        // Removes the final newline, so that the search for the previous newline finds the start
        // of the last line. Text ending in "VERTICES {" and "  EFFECTS {" thus yields "  EFFECTS
        // {".
        text.pop_back();
        EXPECT_EQ(c.lastLine, text.substr(text.rfind('\n') + 1));
    }
}

TEST_F(ZaModelDataWriterTest, StreamFailureStopsWriting)
{
    ZaModelData d;
    d.addVertices(verticesOf("a_vertices", 50));
    d.addVertices(verticesOf("b_vertices", 1));
    // Lets the stream fail 20 characters into the coordinates of the first section; fifty points
    // need far more room than that. A change to the text before the coordinates has to be repeated
    // here, or the failure moves elsewhere.
    const size_t limit = (header + defaultUnits + "VERTICES {\n  NAME: a_vertices\n  COORDINATES {\n").size() + 20;
    LimitedBuf buffer(limit);
    std::ostream out(&buffer);
    d.write(out);
    const std::vector<std::string> expected = {"E: Unable to write VERTICES section.", "E: Unable to write file."};
    EXPECT_EQ(expected, taggedMessageTexts());
    // The second section must not be started once the stream has failed.
    EXPECT_EQ(std::string::npos, buffer.text.find("b_vertices"));

    clearStatus();
    std::ostringstream bad;
    // The stream is already failed before the write, so no section is begun and the file message
    // stands alone, without a section message above it.
    bad.setstate(std::ios::badbit);
    d.write(bad);
    EXPECT_EQ(std::vector<std::string>{"E: Unable to write file."}, taggedMessageTexts());
}

// A warning newest on the chain stops nothing, even above an older error, and the call's
// own messages come on top of both.
TEST_F(ZaModelDataWriterTest, PendingMessagesNeitherStopNorVanish)
{
    ZaModelData d;
    d.addBody(body("root"));
    d.addBody(body("arm", "root"));
    // The error is raised first and the warning second, which leaves the warning newest. The order
    // of these two calls is what the test is about.
    ZtError("Earlier failure.");
    ZtWarning("Earlier warning.");
    const std::string text = written(d);
    EXPECT_NE(std::string::npos, text.find("  NAME: arm\n"));
    EXPECT_EQ((std::vector<std::string>{"W: Earlier warning.", "E: Earlier failure."}), taggedMessageTexts());

    // The status is not cleared in between, so the two new errors must be found on top of the two
    // older messages.
    d.bodies[1]->name = ZtStr();
    written(d);
    EXPECT_EQ((std::vector<std::string>{"E: Unable to write BODY section.", "E: No NAME to write in BODY section.",
                                        "W: Earlier warning.", "E: Earlier failure."}),
              taggedMessageTexts());
}

// Runs the writer against real files in a scratch directory. Tests may install a model cache,
// which is global state and has to be removed after each of them.
class ZaModelDataWriteFileTest : public ZaModelDataWriterTest
{
protected:
    void SetUp() override
    {
        ZaModelDataWriterTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to paths
        // built from an empty directory name.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        // Tests install the address of a cache that is local to their body. Dropping it here also
        // covers a test that left early through an ASSERT.
        ZaSetModelDataCache(nullptr);
        ZaModelDataWriterTest::TearDown();
    }

    // Lists what is in the scratch directory, so that a temporary file left behind by a write is
    // noticed.
    std::vector<std::string> directoryEntries() const { return scratch.entries(); }

    static ZaModelData sample()
    {
        ZaModelData d;
        d.addBody(body("root"));
        d.addSliderGroup(sliders("face", {"smile"}));
        return d;
    }

    // Must stay declared before dir: members are initialized in declaration order, and dir takes
    // its value from this one.
    ScratchDir scratch{"mwrite"};
    std::string dir = scratch.path();
};

TEST_F(ZaModelDataWriteFileTest, WritesAndReplacesFile)
{
    const std::string path = dir + "/model.mdl";
    {
        // Longer than the new model, so that leftover old text would show after the new contents
        // if the file were merely overwritten from its start. The enclosing braces close the
        // stream before the writer runs.
        std::ofstream old(path);
        old << "old contents that are longer than the new file will be, by quite a lot of text\n";
    }
    ::chmod(path.c_str(), 0640);
    const ZaModelData d = sample();
    d.writeFile(path.c_str());
    EXPECT_TRUE(taggedMessageTexts().empty()) << newestMessage();
    EXPECT_EQ(written(d), readFile(path));
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The mask drops the file type bits and keeps the permission bits. Replacing a file must
    // preserve the mode it had, here 0640.
    EXPECT_EQ(0640u, info.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"model.mdl"}, directoryEntries());
}

TEST_F(ZaModelDataWriteFileTest, FailedWriteKeepsExistingFile)
{
    const std::string path = dir + "/model.mdl";
    {
        std::ofstream old(path);
        old << "previous model\n";
    }
    ZaModelData d = sample();
    // A slider group without a name cannot be written, which makes the write fail on its contents
    // although the path itself is fine.
    d.sliderGroups[0]->name = ZtStr();
    ZaDefaultModelDataCache cache;
    ZaSetModelDataCache(&cache);
    d.writeFile(path.c_str());
    const std::vector<std::string> messages = taggedMessageTexts();
    ASSERT_FALSE(messages.empty());
    // The newest message names the file; the causes from the section follow it, so just the front
    // is compared.
    EXPECT_EQ("E: Unable to write '" + path + "'.", messages.front());
    EXPECT_EQ("previous model\n", readFile(path));
    EXPECT_EQ(std::vector<std::string>{"model.mdl"}, directoryEntries());
    // A document whose write failed must not be found in the cache, where it would disagree with
    // the file still on disk.
    EXPECT_EQ(nullptr, cache.lookup(path.c_str()));
}

TEST_F(ZaModelDataWriteFileTest, UnopenablePathReportsOpen)
{
    // The directory "missing" does not exist and is not created by the writer, so opening fails
    // before any model text is produced.
    const std::string path = dir + "/missing/model.mdl";
    sample().writeFile(path.c_str());
    const std::vector<std::string> messages = taggedMessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("E: Unable to open '" + path + "'.", messages.front());
}

TEST_F(ZaModelDataWriteFileTest, CompressedFileAndCache)
{
    const std::string path = dir + "/model.mdl.gz";
    const ZaModelData d = sample();
    ZaDefaultModelDataCache cache;
    ZaSetModelDataCache(&cache);
    d.writeFile(path.c_str());
    EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
    EXPECT_EQ(std::vector<std::string>{"model.mdl.gz"}, directoryEntries());
    // A successful write also stores the document under the path it was written to. The two are
    // compared through their written text.
    const ZaModelData* cached = cache.lookup(path.c_str());
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(written(d), written(*cached));

    // Without this the read below could be answered from the cache and would prove nothing about
    // the compressed file.
    ZaSetModelDataCache(nullptr);
    ZaModelData back;
    back.readFile(path.c_str(), false);
    EXPECT_TRUE(taggedMessageTexts().empty()) << ::testing::PrintToString(taggedMessageTexts());
    EXPECT_EQ(written(d), written(back));
}

}  // namespace
