/*
 * Feeds ASF text to the document reader and checks both what it builds and the exact messages it
 * leaves in the global status. Most tests assemble a small file from string helpers, pass it
 * through a common read function and compare the collected errors, then look at roots, bones,
 * links, ids or skins. Others read a fixture file or call the version probe. Since the status is
 * shared by the whole process, it is cleared around the reads, so that messages do not pass from
 * one case to the next. The line numbers in the expected messages depend on the exact number of
 * lines the helpers write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestSupport.h"
#include "ZaASFDocument.h"

namespace {

const float kDegree = 0.017453292f;

// Result of one read. It owns the document, so pointers to bones and roots taken from it are good
// only while this object lives.
struct Read
{
    std::unique_ptr<ZaASFDocument> doc{new ZaASFDocument};
    std::string errors;
};

Read readText(const std::string& text)
{
    // Messages left by an earlier test would otherwise be joined to the ones expected here.
    ZtGlobalStatus().clear();
    Read r;
    std::istringstream in(text);
    // The second argument is the directory that relative paths are resolved against: "b.obj"
    // becomes "/base/b.obj".
    r.doc->read(in, ZtStr("/base"));
    // The messages are copied out before the status is cleared again; after that, this string is
    // the only record of them.
    r.errors = errorText();
    ZtGlobalStatus().clear();
    return r;
}

// A bone entry with the required data.
std::string bone(const std::string& name)
{
    // Six lines per bone, which matters to the line numbers in expected errors. There is no id, so
    // the reader has to assign one.
    return "  begin\n    name " + name + "\n    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n  end\n";
}

std::string v21(const std::string& body)
{
    return ":version 2.1\n:root\n  name hips\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n" + body;
}

TEST(ZaASFReaderTest, Version11LegReadsWithItsUnits)
{
    ZtGlobalStatus().clear();
    ZaASFDocument doc;
    doc.readFile(fixture("leg11.asf").c_str());
    // Stops here if the file did not read, because the checks below use the document's contents
    // without testing them first.
    ASSERT_EQ(errorText(), "");
    EXPECT_EQ(doc.header.version, ZaASFVersion11);
    ASSERT_EQ(doc.roots.count(), 1);
    EXPECT_EQ(doc.roots[0]->id, 3);
    ASSERT_EQ(doc.bones.count(), 2);
    const ZaASFBone* femur = doc.findBone("lfemur");
    const ZaASFBone* tibia = doc.findBone("ltibia");
    ASSERT_TRUE(femur && tibia);
    EXPECT_EQ(femur->id, 1);
    // Lengths are divided by the file's length unit: 7.1578 / 0.45 is about 15.906.
    EXPECT_NEAR(femur->length, 7.1578f / 0.45f, 1e-4);
    // Both bones must know their root, though only the femur hangs directly under it; the tibia
    // gets it through its parent.
    EXPECT_EQ(femur->root, doc.roots[0]);
    EXPECT_EQ(femur->firstChild, tibia);
    EXPECT_EQ(tibia->parent, femur);
    EXPECT_EQ(tibia->root, doc.roots[0]);
    const ZaASFDofEntry* rx = femur->dofs.limitsOf(ZaASFDof_RX);
    ASSERT_TRUE(rx);
    // The limits are given in degrees in the file and stored in radians, so -160 becomes about
    // -2.793.
    EXPECT_NEAR(rx->min, -160.0f * kDegree, 1e-5);
    EXPECT_EQ(doc.header.documentation, "Two bones of a left leg.");
}

// Errors of whole files; each row: text, the error messages joined oldest first.
TEST(ZaASFReaderTest, FileErrors)
{
    // Most rows carry a trailing ":name x", because a file that ends right after its version line
    // fails with "Unexpected end of file" before the fault under test is reached. The first row
    // also shows that comments and blank lines count as lines, and that keywords ignore case.
    // Where two messages are joined, the detail comes first and the section that failed second.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"# comment\n\n:VERSION 1.10\n:bogus\n", "Line 4:  Unknown keyword ':bogus' encountered."},
        {":version 2.0\n:name x\n", "ASF version 2.00 is not supported."},
        {":name x\n", "Does not contain the ':version' keyword. | Does not contain ASF data."},
        {":version abc\n:name x\n", "Invalid number. | Line 1:  Invalid value \"abc\" for :version."},
        {":version 2.1 extra\n:name x\n", "Unexpected value for :version section."},
        {":version 2.1\n", "Unexpected end of file."},
        {":version 1.1\n:root\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n:root\n  axis XYZ\n  order tx\n  position 0 0 0\n  orientation 0 0 0\n",
         "Multiple roots are specified."},
        {v21(":root\n  name hips\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n:name x\n"),
         "Duplicate root name \"hips\"."},
        {":version 2.1\n:name a b\n", "Line 2:  Unexpected data 'b' encountered for :name section. | "
                                      "Unable to read :name section."},
        {":version 2.1\n:import-asf\n  path\n", "Line 3:  No value specified for path in :import-asf section. | "
                                               "Unable to read :import_asf section."},
        {":version 2.1\n:import-asf\n  node-name-prefix l_\n",
         "Line 4:  No path specified in :import-asf section. | Unable to read :import_asf section."},
        {":version 2.1\n:import-asf\n  path a.asf\n  path b.asf\n",
         "Line 4:  Multiple paths specified in :import-asf section. | Unable to read :import_asf section."},
        {v21(":bonedata\n" + bone("a") + ":hierarchy\n  begin\n    nobody a\n  end\n"),
         "Line 17:  Unable to find bone or root named \"nobody\". | Unable to read :hierarchy section."},
        {":version 1.1\n:root\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n" + bone("a") +
             ":hierarchy\n  begin\n    nobody a\n  end\n",
         "Line 16:  Unable to find bone named \"nobody\". | Unable to read :hierarchy section."},
        {v21(":bonedata\n" + bone("a") + ":hierarchy\n  begin\n    a hips\n  end\n"),
         "Line 17:  Unable to find bone named \"hips\". | Unable to read :hierarchy section."},
        {v21(":bonedata\n" + bone("a") + ":hierarchy\n  begin\n    hips a\n    hips a\n  end\n"),
         "Line 18:  Bone \"a\" has been assigned multiple parents. | Unable to read :hierarchy section."},
        {v21(":bonedata\n" + bone("a") + ":hierarchy\n  begin\n    hips a\n"),
         "Line 18:  Unexpected end of input. | Unable to read :hierarchy section."},
        {v21(":hierarchy\n  hips\n"),
         "Line 9:  Expected 'begin' keyword in :hierarchy section, got 'hips'. | Unable to read :hierarchy section."},
        {v21(":skin\n  begin\n    name a\n  end\n"),
         "Line 11:  No 'path' specified for entry in :skin section. | Unable to read :skin section."},
        {v21(":skin\n  begin\n    name a\n    path p\n    prefix \"a\"\n  end\n"),
         "Line 12:  No value specified for target prefix in :skin section. | Unable to read :skin section."},
        {v21(":skin\n  begin\n    name a\n    path p\n    prefix a b\n  end\n"),
         "Line 12:  Expecting double quoted value for prefix. | Unable to read :skin section."},
        {v21(":skin\n  begin\n    name a\n"), "Missing \"end\" of skin definition. | Unable to read :skin section."},
    };
    for (const auto& c : cases) {
        Read r = readText(c.first);
        EXPECT_EQ(r.errors, c.second) << c.first;
        // A failed read leaves no bones behind, even in the rows where a complete ":bonedata"
        // section was read before the error.
        EXPECT_EQ(r.doc->bones.count(), 0) << c.first;
    }
}

// Each word of a version 2 skin entry: given twice, or without its value on the line.
TEST(ZaASFReaderTest, SkinEntryWordErrors)
{
    const std::string section = ":skin\n  begin\n    name a\n    path p\n";   // lines 8 to 11
    const std::vector<std::pair<std::string, std::string>> cases = {
        {section + "    name b\n", "Line 12:  Multiple names specified in :skin section."},
        {section + "    link x\n    link y\n", "Line 13:  Multiple links specified in :skin section."},
        {section + "    units cm\n    units mm\n", "Line 13:  Multiple units specified in :skin section."},
        {section + "    path q\n", "Line 12:  Multiple paths specified in :skin section."},
        {section + "    prefix \"a\" \"b\"\n    prefix \"c\" \"d\"\n",
         "Line 13:  Multiple prefixes specified in :skin section."},
        {section + "    suffix \"a\" \"b\"\n    suffix \"c\" \"d\"\n",
         "Line 13:  Multiple suffixes specified in :skin section."},
        {":skin\n  begin\n    name\n", "Line 10:  No value specified for name in :skin section."},
        {section + "    link\n", "Line 12:  No value specified for link in :skin section."},
        {":skin\n  begin\n    path\n", "Line 10:  No value specified for path in :skin section."},
        {section + "    suffix\n", "Line 12:  No value specified for source suffix in :skin section."},
        {section + "    suffix \"a\"\n", "Line 12:  No value specified for target suffix in :skin section."},
        {section + "    suffix \"a\" b\n", "Line 12:  Expecting double quoted value for suffix."},
        {section + "    colour red\n", "Line 12:  Unexpected 'colour' in :skin section."},
        {section + "  begin\n", "Line 12:  Unexpected \"begin\" in :skin section."},
        {":skin\n  name a\n", "Line 9:  Unexpected 'name' in :skin section."},
    };
    for (const auto& c : cases) {
        // The closing "end" is added to every row, so none of them can fail for an unfinished
        // entry instead of the word under test.
        Read r = readText(v21(c.first + "  end\n"));
        EXPECT_EQ(r.errors, c.second + " | Unable to read :skin section.") << c.first;
        // The half-read entry must not be left in the document.
        EXPECT_EQ(r.doc->skins.count(), 0) << c.first;
    }
}

// Bones left without a root: cycles, bones named only under bones before any root line,
// and files without a :hierarchy section, all listed and the document kept.
TEST(ZaASFReaderTest, UnattachedBones)
{
    // All three bones are valid by themselves, so the only thing that can go wrong is how they are
    // linked.
    const std::string bones = ":bonedata\n" + bone("a") + bone("b") + bone("c");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {v21(bones + ":name x\n"), "a, b, c"},
        {v21(bones + ":hierarchy\n  begin\n    hips a\n    b c\n    c b\n  end\n"), "b, c"},
        {v21(bones + ":hierarchy\n  begin\n    a b\n  end\n"), "a, b, c"},
    };
    for (const auto& c : cases) {
        Read r = readText(c.first);
        // Names appear in the order in which the bones were read. In the second case b and c are
        // each other's parent, so neither leads up to a root, while a is attached and not listed.
        EXPECT_EQ(r.errors, "The following bones are not specified in the :hierarchy section: " + c.second);
        // Unlike the errors that stop a read, this one is reported on a document that stays
        // complete.
        EXPECT_EQ(r.doc->bones.count(), 3);
    }
}

TEST(ZaASFReaderTest, ChildrenTakeTheirTopmostAncestorsRoot)
{
    // b and c are linked under a before a hangs under a root; the second root's line does
    // not hand its root to the first root's bones.
    Read r = readText(v21(":root\n  name other\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n" +
                          bone("a") + bone("b") + bone("c") + bone("d") +
                          ":hierarchy\n  begin\n    a b\n    b c\n    hips a\n    other d\n  end\n"));
    // An empty error text also shows that no bone was left unattached, since such bones would be
    // listed here.
    ASSERT_EQ(r.errors, "");
    ZaASFRoot* hips = r.doc->findRoot("hips");
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(r.doc->findBone(name)->root, hips) << name;
    EXPECT_EQ(r.doc->findBone("d")->root, r.doc->findRoot("other"));
    // On a hierarchy line the first name is the parent and the rest are its children, so "b c"
    // makes b the parent of c.
    EXPECT_EQ(r.doc->findBone("c")->parent, r.doc->findBone("b"));
}

TEST(ZaASFReaderTest, SectionsSeeTheNodesOfTheSectionsBeforeThem)
{
    // A later :bonedata section brings a second bone "a": the :hierarchy after it names the
    // later one. A root read after the first :hierarchy is found by the next.
    const std::string other = ":root\n  name other\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n";
    // The bones end up in reading order: 0 is the first a, 1 the second a, 2 is b and 3 is c. Both
    // bones named a are put under hips, without a complaint about multiple parents, because the
    // two lines mean different bones.
    Read r = readText(v21(":bonedata\n" + bone("a") + ":hierarchy\n  begin\n    hips a\n  end\n" + other +
                          ":bonedata\n" + bone("a") + bone("b") + bone("c") +
                          ":hierarchy\n  begin\n    hips a\n    a b\n    other c\n  end\n"));
    ASSERT_EQ(r.errors, "");
    ASSERT_EQ(r.doc->bones.count(), 4);
    ZaASFRoot* hips = r.doc->roots[0];
    // The first a keeps the root it got from the first hierarchy section.
    EXPECT_EQ(r.doc->bones[0]->root, hips);
    EXPECT_EQ(r.doc->bones[1]->root, hips);
    // The parent is checked by index because a search by name could not tell the two bones called
    // a apart.
    EXPECT_EQ(r.doc->bones[2]->parent, r.doc->bones[1]);
    EXPECT_EQ(r.doc->bones[3]->root, r.doc->roots[1]);

    // Roots are told apart by name and by positive id, whatever lies between them.
    const std::string rootWithId = ":root\n  id 4\n  name r%d\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n";
    // Fills the root's number into the text, which then takes about 90 characters of the 200. Both
    // roots keep id 4 but are named r1 and r2, so only the id can clash.
    auto root = [&](int n) {
        char text[200];
        snprintf(text, sizeof text, rootWithId.c_str(), n);
        return std::string(text);
    };
    EXPECT_EQ(readText(v21(root(1) + ":bonedata\n" + bone("a") + root(2) + ":name x\n")).errors,
              "Duplicate root id \"4\".");
    // Here the roots have no ids at all. Missing ids do not count as equal, so the name is what is
    // reported.
    EXPECT_EQ(readText(v21(":bonedata\n" + bone("a") + other + ":name x\n" + other + ":name x\n")).errors,
              "Duplicate root name \"other\".");
}

TEST(ZaASFReaderTest, UnattachedListIsCut)
{
    std::string bones = ":bonedata\n";
    // The names with their separators come to 1290 + 398 = 1688 characters, well over the 900 at
    // which the list is cut.
    for (int i = 0; i < 200; ++i)
        bones += bone("bone" + std::to_string(i));
    Read r = readText(v21(bones + ":name x\n"));
    const std::string prefix = "The following bones are not specified in the :hierarchy section: ";
    // The cut keeps 900 characters of the list and adds the five of "[...]". The introductory
    // sentence is not part of that limit.
    ASSERT_EQ(r.errors.size(), prefix.size() + 900 + 5);
    EXPECT_EQ(r.errors.substr(r.errors.size() - 5), "[...]");
}

// Ids are filled in after the whole file is known, roots before bones. Bone a holds 2, so r1 gets
// 1, r2 skips to 3 although a comes later in the file, and b gets 4.
TEST(ZaASFReaderTest, MissingIdsTakeTheSmallestFree)
{
    Read r = readText(":version 2.1\n"
                      ":root\n  name r1\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n"
                      ":root\n  name r2\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n"
                      ":bonedata\n  begin\n    id 2\n    name a\n    direction 0 1 0\n    length 1\n"
                      "    axis 0 0 0 XYZ\n  end\n" +
                      bone("b") + ":hierarchy\n  begin\n    r1 a b\n  end\n");
    ASSERT_EQ(r.errors, "");
    EXPECT_EQ(r.doc->roots[0]->id, 1);
    EXPECT_EQ(r.doc->roots[1]->id, 3);
    EXPECT_EQ(r.doc->findBone("b")->id, 4);
}

// The last token of a section counts though nothing follows it.
TEST(ZaASFReaderTest, LastTokenAtTheEndOfInput)
{
    // There is no newline after the last path, so the reader meets the end of input while still
    // inside a token.
    Read skins = readText(":version 1.1\n:skin a.obj b.obj");
    ASSERT_EQ(skins.errors, "");
    ASSERT_EQ(skins.doc->skinPaths.count(), 2);
    EXPECT_EQ(skins.doc->skinPaths[1].path(), "/base/b.obj");

    // The prefix is accepted although the text ends right after it; otherwise the message would be
    // about a missing value. The read goes on to open the imported file, which must not exist at
    // that path for this chain of messages to appear.
    Read import = readText(":version 2.1\n:import-asf\n  path \"sub.asf\"\n  node-name-prefix l_");
    EXPECT_EQ(import.errors, "File does not exist. | Unable to open \"/base/sub.asf\". | Unable to import sub-ASF \"/base/sub.asf\". | "
                             "Unable to import asfs.");
}

TEST(ZaASFReaderTest, Version2Skins)
{
    // The quotes around the name are dropped, and a prefix takes two quoted values: the one to
    // replace and its replacement. The link is kept as a name.
    Read r = readText(v21(":skin\n  begin\n    name \"body\"\n    path skin/body.obj\n    prefix \"L_\" \"l_\"\n"
                          "    units mm\n    link hips\n  end\n"));
    ASSERT_EQ(r.errors, "");
    ASSERT_EQ(r.doc->skins.count(), 1);
    const ZaASFSkin& s = **r.doc->skins[0];
    EXPECT_EQ(s.name, "body");
    // The path is written without quotes here, which the reader accepts for a path but not for a
    // prefix.
    EXPECT_EQ(s.path.path(), "/base/skin/body.obj");
    EXPECT_EQ(s.prefixFrom, "L_");
    EXPECT_EQ(s.prefixTo, "l_");
    EXPECT_EQ(s.units.unit, ZaASFUnits::Millimetres);
    EXPECT_EQ(s.link, "hips");
}

// The probe only reports the number it finds. It returns true for 3.5 even though finding a
// version says nothing about whether the reader supports it, and false when the text has no
// ":version" keyword.
TEST(ZaASFReaderTest, VersionProbe)
{
    float version = 0.0f;
    std::istringstream good(":version 2.2\n:name x\n");
    EXPECT_TRUE(ZaReadASFVersion(good, &version));
    EXPECT_FLOAT_EQ(version, 2.2f);
    std::istringstream unsupported(":version 3.5\n:name x\n");
    EXPECT_TRUE(ZaReadASFVersion(unsupported, &version));
    EXPECT_FLOAT_EQ(version, 3.5f);
    std::istringstream bad(":name x\n");
    EXPECT_FALSE(ZaReadASFVersion(bad, &version));

    // The overloads that take a file name report a failed open through the global status, so it
    // has to start empty.
    ZtGlobalStatus().clear();
    EXPECT_TRUE(ZaReadASFVersion(fixture("leg11.asf").c_str(), &version));
    EXPECT_FLOAT_EQ(version, 1.1f);
    EXPECT_FALSE(ZaReadASFVersion("/nonexistent/x.asf", &version));
    // The last message is the one checked, so it must name the file that could not be opened.
    EXPECT_EQ(errors().back(), "Unable to open '/nonexistent/x.asf'.");
    // Removes the expected error, which would otherwise stay for whatever test runs next.
    ZtGlobalStatus().clear();
}

}  // namespace
