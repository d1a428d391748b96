/*
 * Tests a material from its attribute list and textures through copying, comparison and searching
 * to its text record. An attribute has two numbers: its kind, which selects the class when one is
 * added, and its type id, which stands in the record and in packed data. Helpers turn the
 * polymorphic list into plain rows of floats, so that whole materials can be compared in one step.
 * Reading and writing report through the global status, and the tests compare the complete list of
 * messages, newest first. That works only if the status is empty before each operation.
 */
#include "ZaMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "TestSupport.h"
#include "ZtStatus.h"

namespace {

// The pointers are the material's own attributes in list order, not copies, so they must not be
// used once the material is cleared or gone.
std::vector<const Za_MatAttr*> attributesOf(const ZaMaterial& m)
{
    std::vector<const Za_MatAttr*> out;
    ZtList<Za_MatAttr*>::ReadRange r(m.attributes);
    for (; r.begin != r.end; r.begin.next())
        out.push_back(ZtList<Za_MatAttr*>::cell(r.begin));
    return out;
}

// The attributes as (kind, values...) rows.
std::vector<std::vector<float>> attributeRows(const ZaMaterial& m)
{
    std::vector<std::vector<float>> rows;
    for (const Za_MatAttr* a : attributesOf(m)) {
        // Four floats are enough for the largest attribute: a type id and three colour values.
        float packed[4];
        int n = static_cast<int>(a->pack(packed) - packed);
        // The row starts with the kind in place of the packed type id. A shininess of 10 packs as
        // {5, 10} and becomes the row {4, 10}.
        std::vector<float> row = {static_cast<float>(a->kind)};
        row.insert(row.end(), packed + 1, packed + n);
        rows.push_back(row);
    }
    return rows;
}

// Sets just the file name. The other fields keep their defaults, with which the texture is written
// as a file image, entry "100 1".
ZaTexture fileTexture(const char* name)
{
    ZaTexture t;
    t.fileName = name;
    return t;
}

class ZaMaterialTest : public ::testing::Test
{
protected:
    // Clearing on both sides keeps messages from leaking in from other tests or out to them, even
    // when an assertion ends a test early.
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

TEST_F(ZaMaterialTest, Defaults)
{
    ZaTextureCoords tc;
    EXPECT_TRUE(tc.isValid());
    EXPECT_EQ(tc.s, 0.0f);
    EXPECT_EQ(tc.t, 0.0f);

    ZaTexture t;
    EXPECT_TRUE(t.isValid());
    EXPECT_EQ(t.imageSource, 0);
    EXPECT_EQ(t.type, 0);
    // A unit of -1 stands apart from 0, which equality treats as a different value.
    EXPECT_EQ(t.unit, -1);
    EXPECT_TRUE(t.fileName.isNull());
    EXPECT_TRUE(t.alphaOverrideImage.isNull());

    ZaMaterial m;
    EXPECT_TRUE(m.isValid());
    EXPECT_EQ(m.fileVersion, 0.0f);
    EXPECT_EQ(m.id, 0);
    EXPECT_TRUE(m.name.isNull());
    EXPECT_EQ(m.attributes.count(), 0);
    EXPECT_EQ(m.textures.count(), 0);
    EXPECT_FALSE(m.transparent);
}

// Kind and type id run in step up to shininess (4 and 5), but alpha is kind 5 with type id 7, so
// one cannot be computed from the other by adding 1.
TEST_F(ZaMaterialTest, AttributeClassesKindsTypeIdsPackAndClone)
{
    struct Case
    {
        std::shared_ptr<Za_MatAttr> attr;
        int kind;
        int typeId;
        std::vector<float> packed;
    };
    const std::vector<Case> cases = {
        {std::make_shared<ZaMatEmissionAttr>(0.1f, 0.2f, 0.3f), 0, 1, {1, 0.1f, 0.2f, 0.3f}},
        {std::make_shared<ZaMatAmbientAttr>(0.4f, 0.5f, 0.6f), 1, 2, {2, 0.4f, 0.5f, 0.6f}},
        {std::make_shared<ZaMatDiffuseAttr>(1, 0, 1), 2, 3, {3, 1, 0, 1}},
        {std::make_shared<ZaMatSpecularAttr>(), 3, 4, {4, 0, 0, 0}},
        {std::make_shared<ZaMatShininessAttr>(12.5f), 4, 5, {5, 12.5f}},
        {std::make_shared<ZaMatAlphaAttr>(0.25f), 5, 7, {7, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        EXPECT_EQ(c.attr->kind, c.kind);
        EXPECT_EQ(c.attr->typeId(), c.typeId);
        float out[4];
        float* end = c.attr->pack(out);
        // pack() returns the end of what it wrote, which serves directly as the end of the range:
        // 4 floats for a colour, 2 for a single value.
        EXPECT_EQ(std::vector<float>(out, end), c.packed);

        std::unique_ptr<Za_MatAttr> copy(c.attr->clone());
        // The dynamic types are compared because a clone built as the base class could still carry
        // the right numbers.
        EXPECT_EQ(typeid(*copy), typeid(*c.attr));
        EXPECT_EQ(copy->kind, c.kind);
        float copied[4];
        // Both constructor arguments are evaluated before the range is read, so the array is
        // filled by then.
        EXPECT_EQ(std::vector<float>(copied, copy->pack(copied)), c.packed);
    }

    ZaMatDiffuseAttr d(0.1f, 0.2f, 0.3f);
    ZaMatEmissionAttr e;
    // Values can be copied between classes of the same shape: a diffuse colour into an emission,
    // and an alpha into a shininess below.
    e.copyValues(d);
    EXPECT_EQ(e.red, 0.1f);
    EXPECT_EQ(e.blue, 0.3f);
    ZaMatAlphaAttr a(0.5f);
    ZaMatShininessAttr s;
    s.copyValues(a);
    EXPECT_EQ(s.value, 0.5f);
}

// The class of the stored attribute follows from the kind field of the argument, not from its C++
// type. A kind outside the table gives null and leaves the list as it was, so five calls yield
// four attributes.
TEST_F(ZaMaterialTest, AddAttributeBuildsTheClassOfTheKind)
{
    ZaMaterial m;
    EXPECT_NE(m.addAttribute(ZaMatSpecularAttr(0.1f, 0.2f, 0.3f)), nullptr);
    EXPECT_NE(m.addAttribute(ZaMatAlphaAttr(0.75f)), nullptr);
    ZaMatAmbientAttr odd(1, 1, 1);
    // The object is still an ambient attribute in C++, but 9 matches no class.
    odd.kind = 9;
    EXPECT_EQ(m.addAttribute(odd), nullptr);
    m.addEmissionAttr();
    // The returned pointer refers to the attribute in the list, so a value set through it shows up
    // in the rows below.
    m.addShininessAttr()->value = 3;

    const std::vector<const Za_MatAttr*> attrs = attributesOf(m);
    ASSERT_EQ(attrs.size(), 4u);
    EXPECT_NE(dynamic_cast<const ZaMatSpecularAttr*>(attrs[0]), nullptr);
    EXPECT_NE(dynamic_cast<const ZaMatAlphaAttr*>(attrs[1]), nullptr);
    EXPECT_NE(dynamic_cast<const ZaMatEmissionAttr*>(attrs[2]), nullptr);
    EXPECT_NE(dynamic_cast<const ZaMatShininessAttr*>(attrs[3]), nullptr);
    const std::vector<std::vector<float>> rows = {{3, 0.1f, 0.2f, 0.3f}, {5, 0.75f}, {0, 0, 0, 0}, {4, 3}};
    EXPECT_EQ(attributeRows(m), rows);
}

// Three operations with different reach: clear() resets id, name and attributes but keeps
// textures, transparency and file version; copyFrom() overwrites the plain fields and appends
// attributes; assignment replaces the attributes.
TEST_F(ZaMaterialTest, ClearKeepsTexturesAndFlagsCopyFromAppends)
{
    ZaMaterial a;
    a.fileVersion = 1.2f;
    a.id = 7;
    a.name = "skin";
    a.transparent = true;
    a.addDiffuseAttr()->set(1, 0, 0);
    a.textures.append(fileTexture("a.tif"));

    ZaMaterial b;
    b.addAlphaAttr()->value = 0.5f;
    // b already has an alpha of 0.5, which stays in front of the diffuse colour taken from a.
    b.copyFrom(a);
    EXPECT_EQ(b.id, 7);
    EXPECT_EQ(b.name, "skin");
    EXPECT_TRUE(b.transparent);
    EXPECT_EQ(b.fileVersion, 1.2f);
    const std::vector<std::vector<float>> appended = {{5, 0.5f}, {2, 1, 0, 0}};
    EXPECT_EQ(attributeRows(b), appended);
    ASSERT_EQ(b.textures.count(), 1);
    EXPECT_EQ(b.textures[0].fileName, "a.tif");

    // Copies are deep: the original's attributes may go.
    ZaMaterial c(a);
    // c was copied before this, so its rows further down show whether it has attributes of its
    // own.
    a.clear();
    EXPECT_EQ(a.id, 0);
    EXPECT_TRUE(a.name.isNull());
    EXPECT_EQ(a.attributes.count(), 0);
    EXPECT_EQ(a.textures.count(), 1);
    EXPECT_TRUE(a.transparent);
    EXPECT_EQ(a.fileVersion, 1.2f);
    const std::vector<std::vector<float>> kept = {{2, 1, 0, 0}};
    EXPECT_EQ(attributeRows(c), kept);

    // Assignment replaces the attributes; textures follow the other's count.
    c.textures.append(fileTexture("b.tif"));
    ZaMaterial d;
    d.addAlphaAttr();
    d = c;
    EXPECT_EQ(attributeRows(d), kept);
    EXPECT_EQ(d.textures.count(), 2);
    // d held two textures from c. Taking b's single one must shrink the list, not add to it.
    d = b;
    EXPECT_EQ(attributeRows(d), appended);
    EXPECT_EQ(d.textures.count(), 1);
}

TEST_F(ZaMaterialTest, TextureEqualityComparesEveryFieldNullDiffersFromEmpty)
{
    ZaTexture base = fileTexture("a.tif");
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(ZaTexture&);
    };
    // Each case changes one field of a copy, so a field left out of the comparison shows up by
    // name. The last two separate null from other strings: alphaOverrideImage starts as null, and
    // setting it to "" already makes the textures differ.
    const std::vector<Case> cases = {
        {"imageSource", [](ZaTexture& t) { t.imageSource = 1; }},
        {"type", [](ZaTexture& t) { t.type = 2; }},
        {"unit", [](ZaTexture& t) { t.unit = 0; }},
        {"fileName", [](ZaTexture& t) { t.fileName = "b.tif"; }},
        {"null fileName", [](ZaTexture& t) { t.fileName = static_cast<const char*>(nullptr); }},
        {"empty alpha", [](ZaTexture& t) { t.alphaOverrideImage = ""; }},
    };
    EXPECT_TRUE(base == ZaTexture(base));
    for (const Case& c : cases) {
        ZaTexture other(base);
        c.change(other);
        EXPECT_FALSE(base == other) << c.what;
    }
}

TEST_F(ZaMaterialTest, AttributeEqualityIsExactAndOrdered)
{
    // Builds a material from rows of kind and values. Four numbers make a colour and two a single
    // value; the emission and alpha objects are only carriers, since their kind is overwritten and
    // addAttribute() picks the class from it.
    auto make = [](std::vector<std::vector<float>> rows, bool transparent) {
        auto m = std::make_shared<ZaMaterial>();
        m->transparent = transparent;
        for (const auto& r : rows) {
            if (r.size() == 4) {
                ZaMatEmissionAttr c(r[1], r[2], r[3]);
                c.kind = static_cast<int>(r[0]);
                m->addAttribute(c);
            } else {
                ZaMatAlphaAttr f(r[1]);
                f.kind = static_cast<int>(r[0]);
                m->addAttribute(f);
            }
        }
        return m;
    };
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        std::shared_ptr<ZaMaterial> a;
        std::shared_ptr<ZaMaterial> b;
        bool equal;
    };
    // No tolerance is allowed: 0.9999999f is just two float steps below 1 and still counts as
    // different. NaN is unequal to itself, so a material that holds one does not even match an
    // identical twin.
    const std::vector<Case> cases = {
        {"both empty", make({}, false), make({}, false), true},
        {"same", make({{2, 1, 0.5f, 0}, {4, 8}}, false), make({{2, 1, 0.5f, 0}, {4, 8}}, false), true},
        {"transparent differs", make({{2, 1, 1, 1}}, true), make({{2, 1, 1, 1}}, false), false},
        {"order differs", make({{2, 1, 1, 1}, {4, 8}}, false), make({{4, 8}, {2, 1, 1, 1}}, false), false},
        {"length differs", make({{2, 1, 1, 1}}, false), make({{2, 1, 1, 1}, {5, 1}}, false), false},
        {"kind differs", make({{0, 1, 1, 1}}, false), make({{1, 1, 1, 1}}, false), false},
        {"blue differs slightly", make({{3, 1, 1, 1}}, false), make({{3, 1, 1, 0.9999999f}}, false), false},
        {"scalar differs", make({{4, 8}}, false), make({{4, 8.0001f}}, false), false},
        {"NaN never equal", make({{5, nan}}, false), make({{5, nan}}, false), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZaMaterialAttributesEqual(*c.a, *c.b), c.equal) << c.what;
        // The swapped call matters where one list is the beginning of the other: a loop over the
        // shorter list alone would call them equal.
        EXPECT_EQ(ZaMaterialAttributesEqual(*c.b, *c.a), c.equal) << c.what;
    }

    // Ids, names and textures are not part of the comparison.
    ZaMaterial x, y;
    x.id = 1;
    x.name = "x";
    y.id = 2;
    y.name = "y";
    y.textures.append(fileTexture("t.tif"));
    EXPECT_TRUE(ZaMaterialAttributesEqual(x, y));
}

TEST_F(ZaMaterialTest, FindEqualMaterialWithAndWithoutTextures)
{
    ZaMaterial wanted;
    wanted.addDiffuseAttr()->set(1, 0, 0);
    wanted.textures.append(fileTexture("a.tif"));

    ZaMaterial other;                 // different attributes
    other.addDiffuseAttr()->set(0, 1, 0);
    ZaMaterial noTexture;             // equal attributes, no texture
    noTexture.addDiffuseAttr()->set(1, 0, 0);
    noTexture.name = "plain";
    ZaMaterial twoTextures(wanted);   // one texture more
    twoTextures.textures.append(fileTexture("b.tif"));
    ZaMaterial otherTexture(wanted);
    otherTexture.textures[0].fileName = "c.tif";
    ZaMaterial same(wanted);
    same.id = 42;
    same.name = "other name";

    ZtList<ZaMaterial*> list;
    // The search has to step over null entries.
    list.append(nullptr);
    list.append(&other);
    list.append(&noTexture);
    list.append(&twoTextures);
    list.append(&otherTexture);
    list.append(&same);

    // Without textures the first material with equal attributes wins. twoTextures, otherTexture
    // and same would match as well but come later.
    EXPECT_EQ(ZaFindEqualMaterial(list, wanted, false), &noTexture);
    // With textures the count must agree too: noTexture has 0 and twoTextures has 2 against the 1
    // wanted, and otherTexture has another file name. The id and name of same differ, but they
    // play no part.
    EXPECT_EQ(ZaFindEqualMaterial(list, wanted, true), &same);

    ZtList<ZaMaterial*> none;
    none.append(&other);
    none.append(&twoTextures);
    EXPECT_EQ(ZaFindEqualMaterial(none, wanted, true), nullptr);
    EXPECT_EQ(ZaFindEqualMaterial(ZtList<ZaMaterial*>(), wanted, false), nullptr);
}

// After the letter, id and name, each entry starts with its number: 3 diffuse, 5 shininess, 7
// alpha, 100 a texture closed by -1, 101 the transparency flag. The final 0 ends the record, and
// read() reports an error if it is missing.
TEST_F(ZaMaterialTest, WritesTheRecordInFixedNotation)
{
    ZaMaterial m;
    m.id = 3;
    m.name = "skin";
    m.addDiffuseAttr()->set(0.5f, 0.25f, 1.0f);
    m.addShininessAttr()->value = 10.0f;
    m.addAlphaAttr()->value = 0.5f;
    m.textures.append(fileTexture("maps/skin.tif"));
    m.transparent = true;

    std::ostringstream out;
    m.write(out);
    EXPECT_TRUE(takeMessageTexts().empty());
    EXPECT_EQ(out.str(),
              "M   3  skin\n"
              "3   0.500000   0.250000   1.000000\n"
              "5   10.000000\n"
              "7   0.500000\n"
              "100 1 \"maps/skin.tif\"\n"
              "-1\n"
              "101 1\n"
              "0\n");
    // write() leaves the stream in fixed notation, which also affects what the caller prints to it
    // afterwards.
    EXPECT_TRUE(out.flags() & std::ios::fixed);

    // An explicit image is written as a placeholder that does not read back: read() stops at "100
    // 2" with a message.
    ZaTexture explicitImage;
    explicitImage.imageSource = ZaTexture::ExplicitImage;
    std::ostringstream placeholder;
    explicitImage.write(placeholder);
    EXPECT_EQ(placeholder.str(), "100 2\n[\n  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED\n]\n-1\n");
}

TEST_F(ZaMaterialTest, RecordRoundTrip)
{
    // Names that put the quoting to the test. The backslash at the end of "trailing\\" must not
    // escape the closing quote, and an empty name must come back empty rather than null.
    const std::vector<const char*> textureNames = {
        "plain.tif", "C:\\maps\\skin.tif", "say \"cheese\".tif", "trailing\\", "", "\\\"\\\\",
    };
    ZaMaterial m;
    m.id = 12;
    m.name = "cloth_01";
    m.addEmissionAttr()->set(0.1f, 0.2f, 0.3f);
    m.addSpecularAttr()->set(1.0f, 1.0f, 1.0f);
    // 0.123456 just fits the six decimals written. A value with more digits would come back
    // rounded and fail the exact comparison below.
    m.addAmbientAttr()->set(0.123456f, 0.5f, 0.0f);
    m.addAlphaAttr()->value = 1.0f;
    m.addShininessAttr()->value = 64.0f;
    for (const char* name : textureNames) {
        ZaTexture t = fileTexture(name);
        // These three fields are set to values other than their defaults, so the checks after
        // reading prove that the record does not carry them.
        t.type = 2;
        t.unit = 4;
        t.alphaOverrideImage = "alpha.tif";
        m.textures.append(t);
    }

    for (bool transparent : {false, true}) {
        m.transparent = transparent;
        std::stringstream file;
        m.write(file);
        ASSERT_TRUE(takeMessageTexts().empty());

        std::string letter;
        // read() starts at the id, so the record letter has to be taken from the stream first.
        file >> letter;
        ASSERT_EQ(letter, "M");
        ZaMaterial back;
        // The version decides whether texture entries are accepted, so it must be set before
        // read().
        back.fileVersion = 1.10f;   // the first version with textures
        back.read(file);
        EXPECT_TRUE(takeMessageTexts().empty()) << file.str();
        EXPECT_EQ(back.id, 12);
        EXPECT_EQ(back.name, "cloth_01");
        EXPECT_EQ(back.transparent, transparent);
        EXPECT_EQ(attributeRows(back), attributeRows(m));
        EXPECT_TRUE(ZaMaterialAttributesEqual(back, m));
        ASSERT_EQ(back.textures.count(), static_cast<int>(textureNames.size()));
        for (int i = 0; i < back.textures.count(); ++i) {
            EXPECT_EQ(std::string(back.textures[i].fileName.chars()), textureNames[i]);
            EXPECT_FALSE(back.textures[i].fileName.isNull());
            // Not part of the record.
            EXPECT_EQ(back.textures[i].type, 0);
            EXPECT_EQ(back.textures[i].unit, -1);
            EXPECT_TRUE(back.textures[i].alphaOverrideImage.isNull());
        }
    }
}

TEST_F(ZaMaterialTest, ReadsNamesAndOptionalEntries)
{
    struct Case
    {
        const char* text;
        const char* name;
        bool transparent;
        int textures;
    };
    // Blanks inside a name are dropped, and a blank or missing name becomes "material_" plus the
    // id, even for -4. File names may stand in single or double quotes. Parameter pairs such as "2
    // 3" are read past until -1, and line breaks between entries are optional.
    const std::vector<Case> cases = {
        {"3  two words\n0\n", "twowords", false, 0},
        {"3 \t \n0\n", "material_3", false, 0},
        {"-4\n0\n", "material_-4", false, 0},
        {"5 glass\n101 1\n0\n", "glass", true, 0},
        {"5 glass\n101 0\n0\n", "glass", false, 0},
        {"5 a\n100 1 'quoted.tif' 2 3 -1\n0\n", "a", false, 1},
        {"5 a\n100 1 \"x.tif\" -1 100 1 \"y.tif\"\n-1 0", "a", false, 2},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        ZaMaterial m;
        m.fileVersion = 1.5f;
        m.read(in);
        EXPECT_TRUE(takeMessageTexts().empty()) << c.text;
        EXPECT_EQ(std::string(m.name.chars()), c.name) << c.text;
        EXPECT_EQ(m.transparent, c.transparent) << c.text;
        EXPECT_EQ(m.textures.count(), c.textures) << c.text;
    }
    // The table checks only how many textures there are; this repeats one case to see that the
    // quotes are stripped and the parameters do not disturb the name.
    std::istringstream in("5 a\n100 1 'quoted.tif' 2 3 -1\n0\n");
    ZaMaterial m;
    m.fileVersion = 1.5f;
    m.read(in);
    ASSERT_EQ(m.textures.count(), 1);
    EXPECT_EQ(m.textures[0].fileName, "quoted.tif");
}

// Reading stops at the first error and keeps what was complete: "2 1 1 1" followed by the unknown
// 6 leaves one attribute. A texture is added to the list before its data is read, so a broken one
// still counts as 1. The version check comes earlier, so at 1.09 the count stays 0.
TEST_F(ZaMaterialTest, MalformedRecordsReportTheirMessages)
{
    struct Case
    {
        const char* text;
        float version;
        // Nested failures add a message at each level. A file name cut off by the end of the text
        // gives three: the character, then the name, then the texture data. A line break inside
        // the name gives two, as the name itself is found unterminated.
        std::vector<std::string> messages;   // newest first
        int attributes;
        int textures;
    };
    const std::vector<Case> cases = {
        {"x", 1.5f, {"Unable to read id."}, 0, 0},
        {"3", 1.5f, {"Unable to read material name."}, 0, 0},
        {"3 a\n", 1.5f, {"Unable to read material attribute type."}, 0, 0},
        {"3 a\n2 1 1 1\n6 1\n0\n", 1.5f, {"Unknown material attribute 6."}, 1, 0},
        {"3 a\n1 0.5 x\n", 1.5f, {"Unable to read material emission attribute."}, 0, 0},
        {"3 a\n2 0.5\n", 1.5f, {"Unable to read material ambient attribute."}, 0, 0},
        {"3 a\n3 y\n", 1.5f, {"Unable to read material diffuse attribute."}, 0, 0},
        {"3 a\n4\n", 1.5f, {"Unable to read material specular attribute."}, 0, 0},
        {"3 a\n5 z\n", 1.5f, {"Unable to read material shininess attribute."}, 0, 0},
        {"3 a\n5 1\n7\n", 1.5f, {"Unable to read material alpha attribute."}, 1, 0},
        {"3 a\n100 1 \"t.tif\" -1\n0\n", 1.09f,
         {"The data file version (1.09) does not support textures. Support for textures began with "
          "version 1.10."},
         0, 0},
        {"3 a\n100 x\n", 1.5f, {"Unable to read texture data.", "Unable to read texture data type."}, 0, 1},
        {"3 a\n100 2\n[\n]\n-1\n0\n", 1.5f,
         {"Unable to read texture data.", "Explicit texture images not implemented."}, 0, 1},
        {"3 a\n100 5\n", 1.5f, {"Unable to read texture data.", "Unknown texture image specification."}, 0, 1},
        {"3 a\n100 1 \"open.tif\n-1\n0\n", 1.5f,
         {"Unable to read texture data.", "Unterminated texture file name."}, 0, 1},
        {"3 a\n100 1 \"open.tif", 1.5f,
         {"Unable to read texture data.", "Unable to read texture file name.", "Unable to read character."}, 0, 1},
        {"3 a\n100 1   ", 1.5f,
         {"Unable to read texture data.", "Unable to read texture file name.", "Unable to read character."}, 0, 1},
        {"3 a\n100 1 \"t.tif\" 4 5\n", 1.5f,
         {"Unable to read texture data.", "Unable to read texture parameter type."}, 0, 1},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        ZaMaterial m;
        m.fileVersion = c.version;
        m.read(in);
        // Comparing the whole list also catches extra messages, such as a second error reported
        // after reading should have stopped.
        EXPECT_EQ(takeMessageTexts(), c.messages) << c.text;
        EXPECT_EQ(m.attributes.count(), c.attributes) << c.text;
        EXPECT_EQ(m.textures.count(), c.textures) << c.text;
    }

    // An explicit-image entry is still kept as such.
    std::istringstream in("3 a\n100 2\n");
    ZaMaterial m;
    m.fileVersion = 1.5f;
    m.read(in);
    // Drops the expected error messages, which are already covered by the table.
    takeMessageTexts();
    ASSERT_EQ(m.textures.count(), 1);
    EXPECT_EQ(m.textures[0].imageSource, ZaTexture::ExplicitImage);
}

TEST_F(ZaMaterialTest, WriteFailuresReportTheirMessages)
{
    struct Case
    {
        const char* what;
        // Called after the material is filled and before write(), so that each case spoils one
        // thing in an otherwise valid material or its stream.
        void (*setUp)(ZaMaterial&, std::ostream&);
        std::vector<std::string> messages;
        const char* written;   // null: not compared
    };
    // A file name must fit on one line because read() treats a line break inside quotes as an
    // unterminated name. Null is refused, although an empty name can be written.
    const std::vector<Case> cases = {
        {"failed stream", [](ZaMaterial&, std::ostream& out) { out.setstate(std::ios::badbit); },
         {"Unable to write id."}, nullptr},
        {"null name", [](ZaMaterial& m, std::ostream&) { m.name = static_cast<const char*>(nullptr); },
         {"Unable to write material name."}, nullptr},
        {"line break in a texture name",
         [](ZaMaterial& m, std::ostream&) { m.textures.append(fileTexture("two\nlines.tif")); },
         {"Unable to write texture data.", "Unable to write texture file name."},
         "M   1  m\n3   1.000000   1.000000   1.000000\n100 "},
        {"null texture name",
         [](ZaMaterial& m, std::ostream&) { m.textures.append(ZaTexture()); },
         {"Unable to write texture data.", "Unable to write texture file name."}, nullptr},
    };
    for (const Case& c : cases) {
        ZaMaterial m;
        m.id = 1;
        m.name = "m";
        m.addDiffuseAttr()->set(1, 1, 1);
        std::ostringstream out;
        c.setUp(m, out);
        m.write(out);
        EXPECT_EQ(takeMessageTexts(), c.messages) << c.what;
        // The compared text breaks off after "100 ": what came before the failure stays in the
        // stream, without the closing -1 and 0, so a caller has to discard it.
        if (c.written) {
            EXPECT_EQ(out.str(), c.written) << c.what;
        }
    }

    // An attribute whose kind is outside the table is left out.
    ZaMaterial m;
    m.id = 2;
    m.name = "n";
    // The kind is changed through the returned pointer, since addAttribute() would refuse 8.
    // write() skips the attribute without a message and still ends the record with 0.
    m.addAlphaAttr()->kind = 8;
    std::ostringstream out;
    m.write(out);
    EXPECT_EQ(out.str(), "M   2  n\n0\n");
}

} // namespace
