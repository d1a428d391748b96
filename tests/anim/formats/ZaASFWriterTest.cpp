/*
 * Reads, builds and writes skeleton documents and reads them back, checking both the written text
 * and the resulting documents. written() and readBack() cover the two directions through strings,
 * and expectSameDocument() compares two documents node by node, with a tolerance for values
 * rounded in the text. Both directions report into the global status, which neither helper clears,
 * so a test clears it and checks errorText() before relying on a result. Values that could not be
 * read back make the write fail, and its output must then stay empty.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "FormatsTestSupport.h"
#include "ZaASFDocument.h"

namespace {

std::string written(const ZaASFDocument& doc)
{
    std::ostringstream out;
    doc.write(out);
    return out.str();
}

// The document is returned even if reading failed, so callers assert an empty errorText() before
// they look into it.
std::unique_ptr<ZaASFDocument> readBack(const std::string& text)
{
    std::unique_ptr<ZaASFDocument> doc(new ZaASFDocument);
    std::istringstream in(text);
    doc->read(in, ZtStr("/base"));
    return doc;
}

void expectNear3(const float* a, const float* b, const std::string& what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5) << what << " " << i;
}

// A failed ASSERT leaves this function but not its caller. It guards the loop, which indexes both
// lists by the count of a. Constants and attributes are compared by count alone, so their values
// need checks on the written text.
void expectSameNode(const ZaASFNode& a, const ZaASFNode& b)
{
    const std::string name = a.nameOrNull().chars();
    EXPECT_EQ(a.nameOrNull(), b.nameOrNull());
    EXPECT_EQ(a.id, b.id) << name;
    ASSERT_EQ(a.dofs.count(), b.dofs.count()) << name;
    for (int i = 0; i < a.dofs.count(); ++i) {
        EXPECT_EQ(a.dofs.entries[i]->type, b.dofs.entries[i]->type) << name;
        EXPECT_NEAR(a.dofs.entries[i]->min, b.dofs.entries[i]->min, 1e-5) << name;
        EXPECT_NEAR(a.dofs.entries[i]->max, b.dofs.entries[i]->max, 1e-5) << name;
    }
    EXPECT_EQ(a.consts.count(), b.consts.count()) << name;
    EXPECT_EQ(a.attrs.count(), b.attrs.count()) << name;
    EXPECT_FLOAT_EQ(a.bodymass, b.bodymass) << name;
    EXPECT_EQ(a.cofmass.has_value(), b.cofmass.has_value()) << name;
}

void expectSameDocument(const ZaASFDocument& a, const ZaASFDocument& b)
{
    EXPECT_EQ(a.header.version, b.header.version);
    EXPECT_EQ(a.header.name, b.header.name);
    ASSERT_EQ(a.roots.count(), b.roots.count());
    for (int i = 0; i < a.roots.count(); ++i) {
        expectSameNode(*a.roots[i], *b.roots[i]);
        const float pa[3] = {a.roots[i]->position.x, a.roots[i]->position.y, a.roots[i]->position.z};
        const float pb[3] = {b.roots[i]->position.x, b.roots[i]->position.y, b.roots[i]->position.z};
        expectNear3(pa, pb, "position");
        expectNear3(&a.roots[i]->orientation[0], &b.roots[i]->orientation[0], "orientation");
    }
    ASSERT_EQ(a.bones.count(), b.bones.count());
    for (int i = 0; i < a.bones.count(); ++i) {
        const ZaASFBone& x = *a.bones[i];
        const ZaASFBone& y = *b.bones[i];
        expectSameNode(x, y);
        EXPECT_NEAR(x.length, y.length, 1e-5);
        expectNear3(&x.axisAngles[0], &y.axisAngles[0], "axis");
        // Parents are compared by name because the pointers belong to different documents. A bone
        // without a parent bone is represented by a null name.
        EXPECT_EQ(x.parent ? x.parent->nameOrNull() : ZtStr(), y.parent ? y.parent->nameOrNull() : ZtStr());
        // The next line reads through both root pointers, so a bone without a root has to end the
        // comparison here.
        ASSERT_TRUE(x.root && y.root);
        EXPECT_EQ(x.root->nameOrNull(), y.root->nameOrNull());
    }
}

TEST(ZaASFWriterTest, Version11RoundTrip)
{
    ZtGlobalStatus().clear();
    ZaASFDocument doc;
    doc.readFile(fixture("leg11.asf").c_str());
    ASSERT_EQ(errorText(), "");
    const std::string text = written(doc);
    EXPECT_EQ(errorText(), "");
    EXPECT_NE(text.find(":version 1.10\n"), std::string::npos) << text;
    EXPECT_NE(text.find(":units\n  angle deg\n  mass 1.00000\n  length 0.45000\n"), std::string::npos) << text;
    // The id and name searches below look at the :root section alone, so such lines in the bone
    // data cannot upset them.
    const std::string root = text.substr(text.find(":root"), text.find(":bonedata") - text.find(":root"));
    EXPECT_EQ(root.find("  id "), std::string::npos) << root;
    EXPECT_EQ(root.find("  name "), std::string::npos) << root;
    // The search stops at the second decimal and leaves the rounded digits open. The second pair
    // of limits goes on its own line behind 11 blanks, the width of "    limits ", so the brackets
    // line up.
    EXPECT_NE(text.find("    limits (-159.99"), std::string::npos) << text;
    EXPECT_NE(text.find("\n           (-69.99"), std::string::npos) << text;

    std::unique_ptr<ZaASFDocument> back = readBack(text);
    ASSERT_EQ(errorText(), "");
    expectSameDocument(doc, *back);
    // With the section's length entry of 0.45, a length of 7.1578 becomes 7.1578 / 0.45, about
    // 15.906 inches.
    EXPECT_NEAR(back->findBone("lfemur")->length, 7.1578f / 0.45f, 1e-4);
    ZtGlobalStatus().clear();
}

TEST(ZaASFWriterTest, Version21RoundTrip)
{
    ZtGlobalStatus().clear();
    ZaASFDocument doc;
    doc.readFile(fixture("arm21.asf").c_str());
    ASSERT_EQ(errorText(), "");
    const std::string text = written(doc);
    EXPECT_NE(text.find(":units\n  mass kg\n  length cm\n  angle deg\n"), std::string::npos) << text;
    // Unlike the 1.1 form, this one writes the root's id and name, and the hierarchy lines refer
    // to that name.
    EXPECT_NE(text.find("  id 10\n  name hips\n"), std::string::npos) << text;
    EXPECT_NE(text.find("weight.overridable \"true\""), std::string::npos) << text;
    EXPECT_NE(text.find("label \"left arm\""), std::string::npos) << text;
    EXPECT_NE(text.find("  attr marker\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    limits (-inf inf)\n           (-90.000000"), std::string::npos) << text;
    // radius hangs under a bone: a set true is its default and is not written.
    EXPECT_EQ(text.find("parent-scale-compensate"), std::string::npos) << text;
    // A hierarchy line starts with the parent and goes on with its children.
    EXPECT_NE(text.find("    hips humerus\n    humerus radius\n"), std::string::npos) << text;

    std::unique_ptr<ZaASFDocument> back = readBack(text);
    ASSERT_EQ(errorText(), "");
    expectSameDocument(doc, *back);
    // expectSameDocument() does not look at overridable flags, so this one is checked by itself.
    EXPECT_TRUE(back->findRoot("hips")->isOverridable("weight"));
    EXPECT_NEAR(back->findBone("humerus")->length, 10.0f, 1e-5);
    ZtGlobalStatus().clear();
}

// Two :bonedata sections may repeat a bone id between them; one section may not. The written
// text keeps such bones in sections of their own, so it reads back.
TEST(ZaASFWriterTest, BonesRepeatingAnIdOrNameReadBack)
{
    // humerus and ulna share id 12; the second :bonedata keeps them apart on reading.
    const std::string text =
        ":version 2.10\n:name arm\n:root\n  axis XYZ\n  order tx ty tz rx ry rz\n"
        "  position 0 0 0\n  orientation 0 0 0\n"
        ":bonedata\n  begin\n    id 12\n    name humerus\n    direction 1 0 0\n    length 2\n"
        "    axis 0 0 0 XYZ\n  end\n  begin\n    id 13\n    name radius\n    direction 1 0 0\n"
        "    length 2\n    axis 0 0 0 XYZ\n  end\n"
        ":bonedata\n  begin\n    id 12\n    name ulna\n    direction 1 0 0\n    length 2\n"
        "    axis 0 0 0 XYZ\n  end\n"
        ":hierarchy\n  begin\n    root humerus ulna\n    humerus radius\n  end\n";
    ZtGlobalStatus().clear();
    std::unique_ptr<ZaASFDocument> doc = readBack(text);
    ASSERT_EQ(errorText(), "");
    ASSERT_EQ(doc->bones.count(), 3);
    const std::string out = written(*doc);
    std::size_t sections = 0;
    // The search resumes one character past the last hit; from the hit itself it would find the
    // same section again without end.
    for (std::size_t at = out.find(":bonedata\n"); at != std::string::npos; at = out.find(":bonedata\n", at + 1))
        ++sections;
    // humerus and radius, 12 and 13, fit in one section; ulna repeats 12 and needs a second.
    EXPECT_EQ(sections, 2u) << out;
    std::unique_ptr<ZaASFDocument> back = readBack(out);
    ASSERT_EQ(errorText(), "") << out;
    expectSameDocument(*doc, *back);
    // Without repeats the bones stay in one section.
    EXPECT_EQ(written(*back), out);
    ZtGlobalStatus().clear();
}

// parent-scale-compensate is written only when set and unlike "has a parent bone".
TEST(ZaASFWriterTest, ParentScaleCompensate)
{
    struct Case
    {
        bool underBone;
        int value;   // -1 unset
        const char* line;
    };
    // Without a parent bone the default is false, so a set true is written and a set false is not;
    // under a bone it is the other way round. An unset value writes no line in either place.
    const Case cases[] = {{false, 1, "    parent-scale-compensate true\n"}, {false, 0, nullptr}, {false, -1, nullptr},
                          {true, 0, "    parent-scale-compensate false\n"}, {true, 1, nullptr}, {true, -1, nullptr}};
    for (const Case& c : cases) {
        ZaASFDocument doc;
        doc.header.version = ZaASFVersion21;
        ZaASFBone parent, bone;
        bone.name = ZtStr("b");
        if (c.underBone)
            bone.parent = &parent;
        if (c.value >= 0)
            bone.parentScaleCompensate = c.value == 1;
        std::ostringstream out;
        bone.write(out, doc);
        const bool has = out.str().find("parent-scale-compensate") != std::string::npos;
        EXPECT_EQ(has, c.line != nullptr) << c.underBone << c.value;
        if (c.line) {
            EXPECT_NE(out.str().find(c.line), std::string::npos);
        }
    }
}

TEST(ZaASFWriterTest, RootForms)
{
    // A document without a version writes its root in the 2.x form; 2.2 scale only when
    // a factor differs by more than 0.0001.
    ZaASFDocument doc;
    ZaASFRoot root;
    // The root has an id but no name; writing it gives the name "root".
    root.id = 4;
    std::ostringstream unset;
    root.write(unset, doc);
    EXPECT_NE(unset.str().find("  id 4\n  name root\n"), std::string::npos) << unset.str();
    // Without DOFs the order line stays, empty, as the reader needs it.
    EXPECT_NE(unset.str().find("\n  order\n"), std::string::npos) << unset.str();

    doc.header.version = ZaASFVersion22;
    // 1.00005 is 0.00005 away from 1 and stays unwritten; 1.0002 is 0.0002 away and brings out the
    // line with its three factors.
    root.scale[2] = 1.00005f;
    std::ostringstream small;
    root.write(small, doc);
    EXPECT_EQ(small.str().find("scale"), std::string::npos);
    root.scale[2] = 1.0002f;
    std::ostringstream large;
    root.write(large, doc);
    EXPECT_NE(large.str().find("  scale 1.000000000 1.000000000 1.000200"), std::string::npos) << large.str();
}

TEST(ZaASFWriterTest, ImportFormAndEmptyDocument)
{
    ZaASFDocument doc;
    doc.header.version = ZaASFVersion21;
    ZaASFImport import;
    import.path = ZtPath(ZtStr("/data/arm.asf"));
    import.nodeNamePrefix = ZtStr("l_");
    doc.header.imports.push_back(import);
    doc.header.lengthUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Centimetres);
    doc.header.massUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Kilograms);
    // The mass units are set but marked as inherited, so the expected text has a length line and
    // no mass line.
    doc.header.massInherited = true;
    // This root shows that nodes are left out while the document lists imports and has not
    // combined them.
    doc.roots.append(new ZaASFRoot);
    std::string text = written(doc);
    EXPECT_EQ(text, ":version 2.10\n:units\n  length cm\n:import-asf\n  path \"/data/arm.asf\"\n"
                    "  node-name-prefix l_\n");

    // Once the imports are combined, the root appears in :hierarchy; :bonedata is still left out,
    // because the document has no bones.
    doc.header.importsCombined = true;
    doc.header.imports.clear();
    text = written(doc);
    EXPECT_EQ(text.find(":bonedata"), std::string::npos);
    EXPECT_NE(text.find(":hierarchy\n  begin\n    root\n  end\n"), std::string::npos) << text;
}

TEST(ZaASFWriterTest, FullDeviceReportsTheWrite)
{
    ZtGlobalStatus().clear();
    ZaASFDocument doc;
    doc.readFile(fixture("arm21.asf").c_str());
    ASSERT_EQ(errorText(), "");
    // On Linux /dev/full opens normally but fails writes for lack of space. Buffering can delay
    // that failure until the stream is flushed or closed, so success cannot be judged before then.
    doc.writeFile("/dev/full");
    EXPECT_EQ(errors().back(), "Unable to write '/dev/full'.") << errorText();
    ZtGlobalStatus().clear();
}

}  // namespace

namespace {

// Names and skins the reader could not read back are refused before anything is written;
// a skin name with a blank is written in quotes.
TEST(ZaASFWriterTest, ValuesThatCannotBeReadBack)
{
    ZtGlobalStatus().clear();
    ZaASFDocument unnamed;
    // A name set to the empty string is refused, while a header whose name was not set writes no
    // :name line, as ImportFormAndEmptyDocument shows.
    unnamed.header.name = ZtStr("");
    EXPECT_EQ(written(unnamed), "");
    EXPECT_EQ(errorText(), "Skeleton name \"\" cannot be written in an ASF file.");
    ZtGlobalStatus().clear();

    // "c 2>5" reads as the constants c and ">", whose type constant ">.type" would not.
    std::unique_ptr<ZaASFDocument> brackets = readBack(
        ":version 2.1\n:root\n  axis XYZ\n  order tx\n  position 0 0 0\n  orientation 0 0 0\n"
        "  const c 2>5\n:name x\n");
    // Reading has to succeed here, so that the refusal below can come only from writing.
    ASSERT_EQ(errorText(), "");
    EXPECT_EQ(written(*brackets), "");
    EXPECT_EQ(errorText(), "Constant name \">\" cannot be written in an ASF file.");
    ZtGlobalStatus().clear();

    // A text ending in a backslash would escape its closing quote.
    std::unique_ptr<ZaASFDocument> backslash = readBack(
        ":version 2.1\n:root\n  axis XYZ\n  order tx\n  position 0 0 0\n  orientation 0 0 0\n"
        "  const t \"a\\\"\n:name x\n");
    ASSERT_EQ(errorText(), "");
    EXPECT_EQ(written(*backslash), "");
    EXPECT_EQ(errorText(), "The text of constant \"t\" cannot be written in an ASF file.");
    ZtGlobalStatus().clear();

    ZaASFDocument emptyRoot;
    emptyRoot.roots.append(new ZaASFRoot);
    // The same distinction holds for a root: with no name set it is written as "root", with an
    // empty one it is refused.
    emptyRoot.roots[0]->name = ZtStr("");
    EXPECT_EQ(written(emptyRoot), "");
    EXPECT_EQ(errorText(), "Node name \"\" cannot be written in an ASF file.");
    ZtGlobalStatus().clear();

    // Written first on a :hierarchy line, the name would read back as a section keyword.
    ZaASFDocument colonRoot;
    colonRoot.roots.append(new ZaASFRoot);
    colonRoot.roots[0]->name = ZtStr(":skin7");
    EXPECT_EQ(written(colonRoot), "");
    EXPECT_EQ(errorText(), "Node name \":skin7\" cannot be written in an ASF file.");
    ZtGlobalStatus().clear();
    // A control character reads as white space.
    colonRoot.roots[0]->name = ZtStr("a\x01");
    EXPECT_EQ(written(colonRoot), "");
    EXPECT_EQ(errorText(), "Node name \"a\x01\" cannot be written in an ASF file.");
    ZtGlobalStatus().clear();

    ZaASFDocument doc;
    doc.header.version = ZaASFVersion11;
    ZtArray<ZtStr> paths;
    paths.setSize(1);
    paths[0] = ZtStr("/skins/a<b.obj");
    doc.setSkinPaths(paths);
    std::ostringstream out;
    doc.write(out);
    EXPECT_EQ(errorText(), "Skin path \"/skins/a<b.obj\" cannot be written in an ASF file.");
    // The path is judged before output begins, so not even the version line has gone out.
    EXPECT_EQ(out.str(), "");
    ZtGlobalStatus().clear();

    ZaASFDocument v2;
    v2.header.version = ZaASFVersion21;
    ZaASFSkin* skin = new ZaASFSkin;
    skin->name = ZtStr("left hand");
    skin->path = ZtPath(ZtStr("/skins/left hand.obj"));
    // The pointer stays in use after the append: the name changed through it below is the one the
    // next write refuses.
    v2.skins.append(skin);
    const std::string text = written(v2);
    ASSERT_EQ(errorText(), "");
    EXPECT_NE(text.find("    name \"left hand\"\n"), std::string::npos) << text;
    std::unique_ptr<ZaASFDocument> back = readBack(text);
    ASSERT_EQ(errorText(), "");
    ASSERT_EQ(back->skins.count(), 1);
    EXPECT_EQ((**back->skins[0]).name, "left hand");
    EXPECT_EQ((**back->skins[0]).path.path(), "/skins/left hand.obj");

    // Quotes can carry a blank but not a quote character, so this name is refused where "left
    // hand" was written.
    skin->name = ZtStr("say \"hi\"");
    std::ostringstream refused;
    v2.write(refused);
    EXPECT_EQ(errorText(), "Skin name \"say \"hi\"\" cannot be written in an ASF file.");
    EXPECT_EQ(refused.str(), "");
    ZtGlobalStatus().clear();
}

}  // namespace
