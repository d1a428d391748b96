#include "ZaASFNodeReader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "ZaASFDocument.h"

namespace {

// Radians per degree; the readers store angles in radians.
const float kDegree = 0.017453292f;

// Holding the document by pointer lets a result be returned and assigned without copying the
// document. Assigning a new result to the same variable destroys the old document, so references
// into it must not be used afterwards.
struct BoneRead
{
    std::unique_ptr<ZaASFDocument> doc{new ZaASFDocument};
    std::string errors;
    std::string after;
};

// Reads ":bonedata" with the body into doc (whose units and roots the caller may set).
void readBones(BoneRead& r, const std::string& body, float version = 2.1f)
{
    SectionInput in(":bonedata\n" + body + ":hierarchy\n", version);
    ZaReadASFBoneData(in.tokenizer, r.doc->roots, r.doc->bones, *r.doc);
    r.errors = errorText();
    r.after = r.errors.empty() ? in.next() : "";
}

BoneRead readBones(const std::string& body, float version = 2.1f)
{
    BoneRead r;
    readBones(r, body, version);
    return r;
}

// A bone entry with the required data and the given extra lines.
std::string bone(const std::string& name, const std::string& extra = "")
{
    return "  begin\n    name " + name + "\n    direction 0 1 0\n    length 2\n    axis 0 0 0 XYZ\n" +
           extra + "  end\n";
}

TEST(ZaASFNodeReaderTest, BoneValues)
{
    BoneRead r;
    // Lengths are stored in inches, so 2.54 centimetres are expected as 1.
    r.doc->header.lengthUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Centimetres);
    readBones(r,
              "  begin\n"
              "    id 4\n"
              "    name lhumerus\n"
              "    direction 0.5 -1 0\n"
              "    length 2.54\n"
              "    axis 0 0 90 zyx\n"
              "    bodymass 3.5\n"
              "    cofmass 0.1 0.2 0.3   # metres\n"
              "    dof tx rx\n"
              "    limits (-10 10)\n"
              "           (0 90)\n"
              "    attr colour size\n"
              "  end\n");
    ASSERT_EQ(r.errors, "");
    EXPECT_EQ(r.after, ":hierarchy");
    ASSERT_EQ(r.doc->bones.count(), 1);
    const ZaASFBone& b = *r.doc->bones[0];
    EXPECT_EQ(b.id, 4);
    EXPECT_EQ(b.nameOrNull(), "lhumerus");
    // The direction is stored as written, neither scaled by the units nor brought to unit length.
    EXPECT_TRUE(b.direction.isClose(ZtPoint(0.5f, -1, 0)));
    EXPECT_FLOAT_EQ(b.length, 1.0f);
    EXPECT_FLOAT_EQ(b.axisAngles[2], 90 * kDegree);
    // Axes are coded 1, 2, 3 for x, y, z, so zyx is stored as 3, 2, 1, while the third angle
    // written stays at index 2.
    EXPECT_EQ(b.axisOrder[0], 3);
    EXPECT_EQ(b.axisOrder[2], 1);
    EXPECT_EQ(b.bodymass, 3.5f);
    ASSERT_TRUE(b.cofmass);
    // cofmass is not converted to inches, unlike the length. Three values fill the point and leave
    // cofmassValue at -FLT_MAX, which marks it as not given.
    EXPECT_EQ(b.cofmass->z, 0.3f);
    EXPECT_EQ(b.cofmassValue, -FLT_MAX);
    ASSERT_EQ(b.dofs.count(), 2);
    // Limits follow the kind of their DOF: 10 centimetres on tx give 10 / 2.54 = 3.937 inches,
    // while 90 on rx is converted to radians.
    EXPECT_NEAR(b.dofs.entries[0]->min, -3.937f, 1e-3);
    EXPECT_NEAR(b.dofs.entries[0]->max, 3.937f, 1e-3);
    EXPECT_EQ(b.dofs.entries[1]->max, 90 * kDegree);
    EXPECT_EQ(b.attrs.count(), 2);
    EXPECT_TRUE(b.findAttr("size"));
    // The root stays unset: bone data says nothing about the hierarchy, which has a section of its
    // own.
    EXPECT_FALSE(b.root);
    EXPECT_FALSE(b.parentScaleCompensate);
}

TEST(ZaASFNodeReaderTest, Limits)
{
    BoneRead r = readBones(bone("b", "    dof tx rx\n    limits (-inf inf) (0 90)\n"));
    ASSERT_EQ(r.errors, "");
    const ZaASFDofList& dofs = r.doc->bones[0]->dofs;
    // -inf stands for no limit and is stored as -FLT_MAX, inf as FLT_MAX, for translations and
    // rotations alike.
    EXPECT_EQ(dofs.entries[0]->min, -FLT_MAX);
    EXPECT_EQ(dofs.entries[0]->max, FLT_MAX);
    EXPECT_EQ(dofs.entries[1]->min, 0.0f);
    EXPECT_FLOAT_EQ(dofs.entries[1]->max, static_cast<float>(M_PI / 2));

    r = readBones(bone("b", "    dof tx rx\n    limits (-inf inf) (0 90) (0 1)\n"));
    EXPECT_EQ(r.errors, "Line 8:  Too many limits specified in :bonedata section.");
    // An error drops the bone being read, even when all its required data were already there.
    EXPECT_EQ(r.doc->bones.count(), 0);

    // Fewer pairs than entries: the next keyword ends them, the rest keeps no limits.
    r = readBones(bone("b", "    dof rx ry rz\n    limits (-INF 45)\n    bodymass 2\n"));
    ASSERT_EQ(r.errors, "");
    const ZaASFBone& b = *r.doc->bones[0];
    EXPECT_EQ(b.dofs.entries[0]->min, -FLT_MAX);
    EXPECT_FLOAT_EQ(b.dofs.entries[0]->max, 45 * kDegree);
    EXPECT_EQ(b.dofs.entries[1]->max, FLT_MAX);
    EXPECT_EQ(b.bodymass, 2.0f);

    // A DOF list ends at the word on the next line, which is read as the keyword.
    r = readBones("  begin\n    name b\n    dof rx\n    limits\n      (1 2)\n    direction 1 0 0\n"
                  "    length 1\n    axis 0 0 0 xyz\n  end\n");
    ASSERT_EQ(r.errors, "");
    EXPECT_FLOAT_EQ(r.doc->bones[0]->dofs.entries[0]->max, 2 * kDegree);
}

TEST(ZaASFNodeReaderTest, ConstantsAndImplicitTypes)
{
    BoneRead r = readBones(bone("b", "    const weight 2.5 label \"a text\" weight.overridable \"true\"\n"));
    ASSERT_EQ(r.errors, "");
    const ZaASFBone& b = *r.doc->bones[0];
    std::vector<std::string> names;
    ZtList<ZaASFConst*>::ReadRange range(b.consts);
    for (; range.begin != range.end; range.begin.next())
        names.push_back(ZtList<ZaASFConst*>::cell(range.begin)->name.chars());
    // The written constants come first, in file order; the implied type constants are appended
    // afterwards, one each for weight and label. weight.overridable gets none.
    EXPECT_EQ(names, (std::vector<std::string>{"weight", "label", "weight.overridable", "weight.type",
                                               "label.type"}));
    ASSERT_TRUE(b.findConst("weight")->isFloat());
    EXPECT_EQ(static_cast<ZaASFFloatConst*>(b.findConst("weight"))->value, 2.5f);
    ASSERT_TRUE(b.findConst("label")->isString());
    EXPECT_EQ(static_cast<ZaASFStrConst*>(b.findConst("label"))->value, "a text");
    // On a name ending in .overridable the text "true" is taken as a boolean, not as a string.
    EXPECT_TRUE(b.findConst("weight.overridable")->isBoolean());
    EXPECT_EQ(static_cast<ZaASFStrConst*>(b.findConst("weight.type"))->value, "float");
    EXPECT_EQ(static_cast<ZaASFStrConst*>(b.findConst("label.type"))->value, "string");
    EXPECT_TRUE(b.isOverridable("weight"));
    EXPECT_TRUE(b.typeIsFloat("weight"));

    // A later line gives existing constants new values of their kind.
    r = readBones(bone("b", "    const on.overridable 1 s \"x\" f 1\n    const on.overridable \"off\" s \"\" f -2\n"));
    ASSERT_EQ(r.errors, "");
    const ZaASFBone& c = *r.doc->bones[0];
    // The number 1 on the first line and the text "off" on the second are both boolean for this
    // name, so the second counts as a new value and not as a change of type.
    EXPECT_FALSE(static_cast<ZaASFBooleanConst*>(c.findConst("on.overridable"))->value);
    EXPECT_STREQ(static_cast<ZaASFStrConst*>(c.findConst("s"))->value.chars(), "");
    EXPECT_EQ(static_cast<ZaASFFloatConst*>(c.findConst("f"))->value, -2.0f);

    // Version 1.1 knows no constants; the type constants come only in version 2.
    r = readBones(bone("b", "    const x 1\n"), 1.1f);
    EXPECT_EQ(r.errors, "Line 7:  Unexpected 'const' encountered in :bonedata section.");
}

TEST(ZaASFNodeReaderTest, BoneErrors)
{
    struct Case
    {
        const char* body;
        // The version decides which keywords exist: sx and parent-scale-compensate are refused in
        // 2.1 and accepted in 2.2.
        float version;
        const char* errors;
    };
    // Ids must be positive and fit an int: 4294967297 is 2^32 + 1, which cut down to 32 bits would
    // pass as 1. A length that is not a number gives two messages, a general one without a line
    // and one that names the section; errorText joins them with a bar.
    const Case cases[] = {
        {"  begin\n    name b\n    direction 1 0 0\n    id 3\n  end\n", 2.1f,
         "Line 5:  The id must come before all other data except name in :bonedata section."},
        {"  begin\n    length 1\n", 2.1f, "Line 3:  Length specification defined before name in :bonedata section."},
        {"  begin\n    name b\n    dof rx\n    name c\n", 2.1f, "Line 5:  Duplicate name specification in :bonedata section."},
        {"  begin\n    id 2\n    rotorder xyz\n    name c\n", 2.1f,
         "Line 5:  Name must come before all other attributes except id in the :bonedata section."},
        {"  begin\n    name b\n    dof tx SX\n", 2.1f, "Line 4:  Unexpected 'SX' encountered in :bonedata section."},
        {"  begin\n    name b\n    dof rx RX\n", 2.1f,
         "Line 4:  Dof 'rx' specified more than once. | Line 4:  Unable to read dof in :bonedata section."},
        {"  begin\n    name b\n    cofmass 1 2\n", 2.1f,
         "Line 4:  Expecting one or three values for cofmass in :bonedata section."},
        {"  begin\n    name b\n    cofmass 1 2 z\n", 2.1f,
         "Line 4:  Unable to read value for cofmass in :bonedata section."},
        {"  begin\n    name b\n    rotorder zyx\n    dof rx rz\n", 2.1f,
         "Line 6:  The \"dof\" order conflicts with \"rotorder\" in :bonedata section."},
        {"  begin\n    name b\n    dof rx\n    rotorder zyx\n", 2.1f,
         "Line 5:  The \"rotorder\" cannot be specified after \"dof\" in :bonedata section."},
        {"  begin\n    name b\n    rotorder xy\n", 2.1f, "Line 4:  Invalid value for rotorder."},
        {"  begin\n    name b\n    limits (0 1)\n", 2.1f,
         "Line 4:  Limits defined without the definition of dof in :bonedata section."},
        {"  begin\n    name b\n    dof rx\n    limits (0 1)\n    dof ry\n", 2.1f,
         "Line 6:  Limits defined before dof in :bonedata section."},
        {"  begin\n    name b\n    dof rx ry\n    limits (0 1) (0 1) (0 1)\n", 2.1f,
         "Line 5:  Too many limits specified in :bonedata section."},
        {"  begin\n    name b\n    dof rx\n    limits (5 1)\n", 2.1f,
         "Line 5:  Lower limit greater than upper limit in :bonedata section."},
        {"  begin\n    name b\n    dof rx\n    limits (5 x)\n", 2.1f,
         "Invalid number. | Line 5:  Invalid value for upper limit in :bonedata section."},
        {"  begin\n    id 0\n", 2.1f, "Line 3:  Invalid value for 'id' in :bonedata section."},
        {"  begin\n    id x\n", 2.1f, "Invalid number. | Line 3:  Invalid value for 'id' in :bonedata section."},
        {"  begin\n    id 4294967297\n", 2.1f, "Line 3:  Invalid value for 'id' in :bonedata section."},
        {"  begin\n    name b\n    length long\n", 2.1f,
         "Invalid number. | Line 4:  Invalid value for length in :bonedata section."},
        {"  begin\n    name b\n    direction 1 0\n  end\n", 2.1f,
         "Invalid number. | Line 5:  Invalid value for direction in :bonedata section."},
        {"  begin\n    name b\n    axis 0 0 0 xxz\n", 2.1f,
         "Line 4:  Duplicate x axis specified in value for axis orient order."},
        {"  begin\n    name b\n    direction 1 0 0\n    length 1\n  end\n", 2.1f,
         "Line 6:  Axis undefined in :bonedata section."},
        {"  begin\n    name b\n  end\n", 2.1f, "Line 4:  Direction undefined in :bonedata section."},
        {"  begin\n  end\n", 2.1f, "Line 3:  Name undefined in :bonedata section."},
        {"  begin\n    name b\n", 2.1f, "Line 4:  Expected 'end' keyword in :bonedata section."},
        {"  begin\n    name b\n  begin\n", 2.1f, "Line 4:  Expected 'end' keyword in :bonedata section."},
        {"  end\n", 2.1f, "Line 2:  Unexpected 'end' encountered in :bonedata section."},
        {"  name b\n", 2.1f, "Line 2:  Data specified outside of begin/end pair in :bonedata section."},
        {"  begin\n    name b\n    colour red\n", 2.1f, "Line 4:  Unexpected 'colour' encountered in :bonedata section."},
        {"  begin\n    name b\n    const c\n", 2.1f, "Line 5:  No value given for constant \"c\"."},
        {"  begin\n    name b\n    const c \"open\n", 2.1f, "Line 4:  Expected closing '\"'."},
        {"  begin\n    name b\n    const c 2.5x\n", 2.1f,
         "Line 4:  Invalid floating point value given for constant \"c\"."},
        {"  begin\n    name b\n    const c inf\n", 2.1f, "Line 4:  Invalid value of inf for constant \"c\"."},
        {"  begin\n    name b\n    const c.type float\n", 2.1f,
         "Line 4:  Expected double quoted string value for constant \"c.type\"."},
        {"  begin\n    name b\n    const c 1 c \"t\"\n", 2.1f,
         "Line 4:  Constant \"c\" is given two different types of values."},
        {"  begin\n    name b\n    const c \"t\"\n    const c 1\n", 2.1f,
         "Line 5:  Constant \"c\" is given two different types of values."},
        {"  begin\n    name b\n    const c.overridable \"True\"\n", 2.1f,
         "Line 4:  Invalid boolean value \"True\" for \"c.overridable\"."},
        {"  begin\n    name b\n    attr a b a\n", 2.1f, "Line 4:  Duplicate attribute name \"a\"."},
        {"  begin\n    name b\n    parent-scale-compensate\n", 2.2f,
         "Line 5:  No value given for parent-scale-compensate."},
        {"  begin\n    name b\n    parent-scale-compensate maybe\n", 2.2f,
         "Line 4:  Invalid value 'maybe' for parent-scale-compensate."},
        {"  begin\n    name b\n    parent-scale-compensate on now\n", 2.2f,
         "Line 4:  Unexpected 'now' after value for parent-scale-compensate."},
        {"  begin\n    name b\n    parent-scale-compensate on\n", 2.1f,
         "Line 4:  Unexpected 'parent-scale-compensate' encountered in :bonedata section."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        BoneRead r = readBones(c.body, c.version);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_EQ(r.doc->bones.count(), 0);
    }
}

TEST(ZaASFNodeReaderTest, ScalesAndParentScaleCompensateIn22)
{
    BoneRead r = readBones(bone("b", "    dof tx SX sz\n    parent-scale-compensate YES\n"), 2.2f);
    ASSERT_EQ(r.errors, "");
    const ZaASFBone& b = *r.doc->bones[0];
    EXPECT_EQ(b.dofs.scaleEntryCount(), 2);
    // The first check is whether a value was given at all, the second what it says; a bone without
    // the keyword leaves it unset.
    ASSERT_TRUE(b.parentScaleCompensate);
    EXPECT_TRUE(*b.parentScaleCompensate);
}

TEST(ZaASFNodeReaderTest, RotationOrderFit)
{
    // The translation plays no part in the comparison, and rotorder may name axes that dof leaves
    // out: rz then rx keeps the order of z, y, x.
    BoneRead r = readBones(bone("b", "    rotorder zyx\n    dof tx rz rx\n"));
    ASSERT_EQ(r.errors, "");

    auto fits = [](std::vector<int> rotations, std::vector<int> rotorder) {
        ZtDArray<int> a, b;
        for (int v : rotations)
            a.append(v);
        for (int v : rotorder)
            b.append(v);
        return ZaASFRotationOrderFits(a, b);
    };
    // The rotations fit when they occur in rotorder in the same order, gaps allowed: 3, 1 is found
    // in 3, 2, 1, but 1, 3 is not. An empty list on either side leaves nothing to contradict.
    EXPECT_TRUE(fits({3, 1}, {3, 2, 1}));
    EXPECT_FALSE(fits({1, 3}, {3, 2, 1}));
    EXPECT_TRUE(fits({}, {3, 2, 1}));
    EXPECT_TRUE(fits({1, 3}, {}));
}

TEST(ZaASFNodeReaderTest, NamesAndIdsAgainstRootsAndEarlierBones)
{
    struct Case
    {
        std::string body;
        const char* errors;
        // Bones finished before the error stay in the list; only the one being read is lost.
        int bonesKept;
    };
    const Case cases[] = {
        {bone("hips"), "Line 3:  A bone cannot have the same name, \"hips\", as a root.", 0},
        {bone("a") + bone("a"), "Line 9:  More than one bone is named \"a\".", 1},
        {"  begin\n    id 7\n    name a\n    direction 1 0 0\n    length 1\n    axis 0 0 0 xyz\n  end\n"
         "  begin\n    id 7\n",
         "Line 10:  Multiple bones have id 7.", 1},
        {"  begin\n    id 1\n", "Line 3:  A root uses id 1.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        BoneRead r;
        r.doc->roots.append(new ZaASFRoot);
        r.doc->roots[0]->name = ZtStr("hips");
        r.doc->roots[0]->id = 1;
        readBones(r, c.body);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_EQ(r.doc->bones.count(), c.bonesKept);
    }

    // A second section may repeat the names and ids of the first.
    BoneRead twice;
    // Both reads go into one document, and the second adds its bone instead of replacing or
    // refusing it: a bone is compared only with bones of its own section.
    readBones(twice, bone("a", "    bodymass 1\n"));
    readBones(twice, bone("a"));
    EXPECT_EQ(twice.errors, "");
    EXPECT_EQ(twice.doc->bones.count(), 2);
}

// Asks for cancelling at every call, so the moment of cancelling depends only on when the reader
// asks.
bool cancelAlways(void*)
{
    return true;
}

TEST(ZaASFNodeReaderTest, CancelAfterTenBones)
{
    std::string body;
    for (int i = 0; i < 12; ++i)
        body += bone("b" + std::to_string(i));
    ZtSetCancelHook(cancelAlways, nullptr);
    BoneRead r = readBones(body);
    ZtSetCancelHook(nullptr, nullptr);
    EXPECT_EQ(r.errors, "Line 61:  Canceled.");
    EXPECT_EQ(r.doc->bones.count(), 9);
}

TEST(ZaASFNodeReaderTest, EndOfInputInBoneData)
{
    SectionInput in(":bonedata\n" + bone("a"));
    ZaASFDocument doc;
    ZaReadASFBoneData(in.tokenizer, doc.roots, doc.bones, doc);
    EXPECT_EQ(errorText(), "Line 8:  Data specified outside of begin/end pair in :bonedata section.");
    EXPECT_EQ(doc.bones.count(), 1);
}

// ---------------------------------------------------------------------------------------
// :root

struct RootRead
{
    ZaASFDocument doc;
    // The root is filled on its own and readRoot does not put it into doc.roots; the document
    // provides the units.
    ZaASFRoot root;
    std::string errors;
    std::string after;
};

void readRoot(RootRead& r, const std::string& body, float version = 2.1f)
{
    SectionInput in(":root\n" + body + ":bonedata\n", version);
    ZaReadASFRoot(in.tokenizer, r.doc, r.root);
    r.errors = errorText();
    r.after = r.errors.empty() ? in.next() : "";
}

TEST(ZaASFNodeReaderTest, RootValues)
{
    RootRead r;
    // Divides by 10 and takes the result as millimetres: 254 / 10 = 25.4, which is 1 inch.
    r.doc.header.lengthUnits = ZaASFUnits(10.0f, false, ZaASFUnits::Millimetres);
    r.doc.header.angleUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Radians);
    readRoot(r,
             "  id 3\n  name hips\n  bodymass 60\n  cofmass 2.5\n  axis XYZ\n  rotorder zyx\n"
             "  order TX TY TZ RZ RY RX\n  position 254 0 -254\n  orientation 0.5 0 1\n"
             "  scale 1 2 3\n  const label \"x\"\n  attr a\n",
             2.2f);
    ASSERT_EQ(r.errors, "");
    EXPECT_EQ(r.after, ":bonedata");
    EXPECT_EQ(r.root.id, 3);
    EXPECT_EQ(r.root.nameOrNull(), "hips");
    EXPECT_EQ(r.root.bodymass, 60.0f);
    // A single number sets cofmassValue and leaves the point unset, the reverse of three numbers.
    EXPECT_EQ(r.root.cofmassValue, 2.5f);
    EXPECT_FALSE(r.root.cofmass);
    EXPECT_EQ(r.root.axis[1], 2);
    EXPECT_EQ(r.root.rotorder.count(), 3);
    EXPECT_EQ(r.root.dofs.count(), 6);
    EXPECT_FLOAT_EQ(r.root.position.x, 1.0f);
    EXPECT_FLOAT_EQ(r.root.position.z, -1.0f);
    EXPECT_EQ(r.root.orientation[0], 0.5f);
    EXPECT_EQ(r.root.scale[2], 3.0f);
    EXPECT_TRUE(r.root.findConst("label.type"));
    EXPECT_TRUE(r.root.findAttr("a"));

    // Version 1.1: no name keyword, no type constants; the root keeps its name.
    RootRead old;
    readRoot(old, "  axis xyz\n  order tx ty tz rx ry rz\n  position 1 2 3\n  orientation 90 0 0\n", 1.1f);
    ASSERT_EQ(old.errors, "");
    // A root starts out with this name, so a text without a name keyword still yields a named
    // root.
    EXPECT_EQ(old.root.nameOrNull(), "root");
    EXPECT_FLOAT_EQ(old.root.orientation[0], 90 * kDegree);
}

TEST(ZaASFNodeReaderTest, RootErrors)
{
    struct Case
    {
        const char* body;
        float version;
        const char* errors;
    };
    // A missing axis or order is noticed only after the whole section has been read, so these
    // messages name no line. In version 1.1, which has no name keyword, bodymass is refused as
    // coming before the name.
    const Case cases[] = {
        {"  bodymass 70\n", 1.1f, "Line 2:  Bodymass defined before name in :root section."},
        {"  cofmass 1\n", 2.1f, "Line 2:  Cofmass defined before name in :root section."},
        {"  name r\n  cofmass\n", 2.1f, "Line 3:  Expecting one or three values for cofmass in :root section."},
        {"  id 2\n", 1.1f, "Line 2:  Unexpected 'id' encountered in :root section."},
        {"  axis xyz\n  id 2\n", 2.1f, "Line 3:  The id must come before all other data except name in :root section."},
        {"  order tx\n  name r\n", 2.1f, "Line 3:  Name must come before all other attributes except id in :root section."},
        {"  id -1\n", 2.1f, "Line 2:  Invalid value for \"id\" in :root section."},
        {"  axis xyz\n  axis xyz\n", 2.1f, "Line 3:  Duplicate axis keyword in :root section."},
        {"  axis xy\n", 2.1f, "Line 2:  Invalid value for axis."},
        {"  order tx TX\n", 2.1f, "Line 2:  Dof 'tx' specified more than once. | Unable to read order in :root section."},
        {"  rotorder xyz\n  order rz ry\n", 2.1f, "Line 4:  The \"order\" conflicts with \"rotorder\" in :root section."},
        {"  order rz ry\n  rotorder xyz\n", 2.1f,
         "Line 3:  The \"rotorder\" cannot be specified after \"order\" in :root section."},
        {"  position 1 2\n", 2.1f, "Invalid number. | Line 3:  Invalid value for position in :root section."},
        {"  orientation a 2 3\n", 2.1f, "Invalid number. | Line 2:  Invalid value for orientation in :root section."},
        {"  scale 1 1 1\n", 2.1f, "Line 2:  Unexpected 'scale' encountered in :root section."},
        {"  scale 1 1 x\n", 2.2f, "Invalid number. | Line 2:  Invalid value for scale in :root section."},
        {"  order tx\n", 2.1f, "No 'axis' specified in :root section."},
        {"  axis xyz\n", 2.1f, "No 'order' specified in :root section."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        RootRead r;
        readRoot(r, c.body, c.version);
        EXPECT_EQ(r.errors, c.errors);
    }

    SectionInput in(":root\n  axis xyz\n  order tx");
    ZaASFDocument doc;
    ZaASFRoot root;
    ZaReadASFRoot(in.tokenizer, doc, root);
    EXPECT_EQ(errorText(), "Line 3:  Unexpected end of input.");
}

// Every number of both sections must be finite as read and once converted to inches or
// radians; "-inf" and "inf" as limits stand for no limit and stay allowed.
TEST(ZaASFNodeReaderTest, NonFiniteNumbersAreRefused)
{
    struct Case
    {
        const char* body;
        const char* errors;
    };
    const Case rootCases[] = {
        {"  position nan 36 0\n", "Line 2:  Invalid value of nan for position in :root section."},
        {"  position 0 -INF 0\n", "Line 2:  Invalid value of -INF for position in :root section."},
        {"  orientation nan 0 0\n", "Line 2:  Invalid value of nan for orientation in :root section."},
        {"  orientation 0 0\n  1e39\n", "Line 3:  Invalid value of 1e39 for orientation in :root section."},
        {"  name r\n  bodymass infinity\n", "Line 3:  Invalid value of infinity for bodymass in :root section."},
        {"  name r\n  cofmass 1 nan 2\n", "Line 3:  Invalid value of nan for cofmass in :root section."},
        {"  name r\n  cofmass 1e39\n", "Line 3:  Invalid value of 1e39 for cofmass in :root section."},
        {"  const c nan\n", "Line 2:  Invalid value of nan for constant \"c\"."},
    };
    for (const Case& c : rootCases) {
        SCOPED_TRACE(c.body);
        RootRead r;
        readRoot(r, c.body);
        EXPECT_EQ(r.errors, c.errors);
    }
    RootRead scale;
    readRoot(scale, "  scale 1 nan 1\n", 2.2f);
    EXPECT_EQ(scale.errors, "Line 2:  Invalid value of nan for scale in :root section.");

    const Case boneCases[] = {
        {"  begin\n    name b\n    direction 0 nan 0\n",
         "Line 4:  Invalid value of nan for direction in :bonedata section."},
        {"  begin\n    name b\n    length inf\n", "Line 4:  Invalid value of inf for length in :bonedata section."},
        {"  begin\n    name b\n    axis nan 0 0 XYZ\n", "Line 4:  Invalid value of nan for axis in :bonedata section."},
        {"  begin\n    name b\n    bodymass -nan\n", "Line 4:  Invalid value of -nan for bodymass in :bonedata section."},
        {"  begin\n    name b\n    cofmass nan\n", "Line 4:  Invalid value of nan for cofmass in :bonedata section."},
        {"  begin\n    name b\n    dof rx ry\n    limits (nan 1) (0 1)\n",
         "Line 5:  Invalid value of nan for limits in :bonedata section."},
        {"  begin\n    name b\n    dof rx ry\n    limits (0 1) (0\n      infinity)\n",
         "Line 6:  Invalid value of infinity for limits in :bonedata section."},
        {"  begin\n    name b\n    const c 1e39\n", "Line 4:  Invalid value of 1e39 for constant \"c\"."},
    };
    for (const Case& c : boneCases) {
        SCOPED_TRACE(c.body);
        BoneRead r = readBones(c.body);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_EQ(r.doc->bones.count(), 0);
    }

    // Finite as written, infinite in inches or radians.
    RootRead yards;
    // A yard is 36 inches: 3e37 * 36 is about 1.1e39, more than a float holds, though 3e37 itself
    // fits.
    yards.doc.header.lengthUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Yards);
    readRoot(yards, "  position 0 3e37 0\n");
    EXPECT_EQ(yards.errors, "Line 2:  Invalid value of 3e37 for position in :root section.");

    BoneRead converted;
    converted.doc->header.lengthUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Yards);
    // One document serves the four reads below, since a refused bone adds nothing to it. A length
    // of 1e37 becomes 3.6e38 inches and an angle of 1e10 becomes 1e40 radians, both beyond the
    // float range.
    converted.doc->header.angleUnits = ZaASFUnits(1e30f, true, ZaASFUnits::Radians);
    readBones(converted, "  begin\n    name b\n    length 1e37\n");
    EXPECT_EQ(converted.errors, "Line 4:  Invalid value of 1e37 for length in :bonedata section.");
    readBones(converted, "  begin\n    name b\n    axis 0 1e10 0 XYZ\n");
    EXPECT_EQ(converted.errors, "Line 4:  Invalid value of 1e10 for axis in :bonedata section.");
    readBones(converted, "  begin\n    name b\n    dof tx rx\n    limits (-inf inf) (0 1e10)\n");
    EXPECT_EQ(converted.errors, "Line 5:  Invalid value of 1e10 for limits in :bonedata section.");
    // The lower limit alone is refused: -1e37 yards are -3.6e38 inches, and the open upper limit
    // does not excuse it.
    readBones(converted, "  begin\n    name b\n    dof tx\n    limits (-1e37 inf)\n");
    EXPECT_EQ(converted.errors, "Line 5:  Invalid value of -1e37 for limits in :bonedata section.");
}

}  // namespace
