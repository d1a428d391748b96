/*
 * These tests check how an ASF skeleton file that imports others becomes one document with renamed
 * nodes, shifted ids and matching units. Small text builders supply roots, bones and import
 * sections, which are joined into files in a temporary directory and loaded through readFile.
 * Other tests call combine() directly on documents in memory, which gives control over the
 * arguments and over skins. Failures are judged by the text of the global status, so it is cleared
 * around each load, and by what the target document holds afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "FormatsTestSupport.h"
#include "ZaASFDocument.h"

namespace {

// A private directory for files that import each other.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp replaces the six X characters in place, so this has to be a modifiable array and
        // not a pointer to a literal.
        char name[] = "/tmp/asfcombineXXXXXX";
        path = mkdtemp(name);
    }
    // rmdir removes only an empty directory, so the files go first. A file created here other than
    // through write() would not be in the list and would keep the directory alive.
    ~TempDir()
    {
        for (const std::string& f : files)
            unlink(f.c_str());
        rmdir(path.c_str());
    }
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string file = path + "/" + name;
        // The stream is a temporary and closes at the end of this statement, so the content is in
        // the file before the path is returned and a test loads it.
        std::ofstream(file) << text;
        files.push_back(file);
        return file;
    }
    std::string path;
    std::vector<std::string> files;
};

// An empty id leaves the id line out. Like the other builders, this ends in a line break, so the
// pieces can be joined with a plain +.
std::string root(const std::string& name, const std::string& id = "")
{
    return ":root\n" + (id.empty() ? "" : "  id " + id + "\n") + "  name " + name +
           "\n  axis XYZ\n  order tx ty tz\n  position 0 0 0\n  orientation 0 0 0\n";
}

// Gives a single begin/end block. The caller writes :bonedata once in front of the first bone and
// links the bones in a :hierarchy section of its own.
std::string bone(const std::string& name, const std::string& id = "")
{
    return "  begin\n" + (id.empty() ? "" : "    id " + id + "\n") + "    name " + name +
           "\n    direction 0 1 0\n    length 1\n    axis 0 0 0 XYZ\n  end\n";
}

// A relative path counts from the directory of the importing file: "arm.asf" inside the temporary
// directory turns up in messages as that directory plus "/arm.asf".
std::string importOf(const std::string& path, const std::string& prefix = "")
{
    return ":import-asf\n  path \"" + path + "\"\n" + (prefix.empty() ? "" : "  node-name-prefix " + prefix + "\n");
}

const char* const kCm = ":units\n  mass kg\n  length cm\n  angle deg\n";

// A sub-ASF: root "root", bones a (id 1) and b (id 2), b under a.
std::string arm(const std::string& units = kCm)
{
    return ":version 2.1\n" + units + root("root", "3") + ":bonedata\n" + bone("a", "1") + bone("b", "2") +
           ":hierarchy\n  begin\n    root a\n    a b\n  end\n";
}

// Keeps the messages of one load together with its document. Because the document is held by
// pointer, returning the struct does not move it, and pointers to its bones and roots stay valid
// as long as the struct lives.
struct Loaded
{
    std::unique_ptr<ZaASFDocument> doc{new ZaASFDocument};
    std::string errors;
};

// The first clear keeps older messages out of the result and the last one keeps this load's
// messages away from the next check. The text is taken in between. A failed load still returns its
// document, so tests can see what was added before the failure.
Loaded load(const std::string& file)
{
    ZtGlobalStatus().clear();
    Loaded l;
    l.doc->readFile(file.c_str());
    l.errors = errorText();
    ZtGlobalStatus().clear();
    return l;
}

// The importer's highest id is 12, so the ids of the sub-ASF move up by 12: bone a goes from 1 to
// 13, b from 2 to 14 and the root from 3 to 15. The importer has no :units section and takes over
// all three units of arm.asf.
TEST(ZaASFCombineTest, ImportWithPrefixShiftsIdsAndInheritsUnits)
{
    TempDir dir;
    dir.write("arm.asf", arm());
    const std::string body =
        dir.write("body.asf", ":version 2.1\n" + root("hips", "12") + importOf("arm.asf", "l_") + ":name body\n");
    Loaded l = load(body);
    ASSERT_EQ(l.errors, "");
    const ZaASFDocument& d = *l.doc;
    EXPECT_TRUE(d.header.importsCombined);
    ASSERT_TRUE(d.header.lengthUnits);
    EXPECT_EQ(d.header.lengthUnits->unit, ZaASFUnits::Centimetres);
    EXPECT_TRUE(d.header.lengthInherited && d.header.massInherited && d.header.angleInherited);
    ZaASFRoot* lroot = d.findRoot("l_root");
    ASSERT_TRUE(lroot);
    EXPECT_EQ(lroot->id, 15);
    ZaASFBone* a = d.findBone("l_a");
    ZaASFBone* b = d.findBone("l_b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, 13);
    EXPECT_EQ(b->id, 14);
    // These links must lead to the nodes of the combined document, under their new names, and not
    // to those of the sub-ASF they came from.
    EXPECT_EQ(a->root, lroot);
    EXPECT_EQ(b->root, lroot);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(a->firstChild, b);
    // Each check first asks whether the value is set and then what it is. Bone a hangs directly
    // from the imported root and gets false, while b has a bone as its parent and gets true.
    EXPECT_TRUE(a->parentScaleCompensate && !*a->parentScaleCompensate);
    EXPECT_TRUE(b->parentScaleCompensate && *b->parentScaleCompensate);

    // The import form drops the inherited units.
    ZaASFDocument importForm(d);
    // The flag selects between writing the merged skeleton and writing the :import-asf sections.
    // It is changed on a copy, so the loaded document stays as it was.
    importForm.header.importsCombined = false;
    std::ostringstream out;
    importForm.write(out);
    EXPECT_EQ(out.str().find(":units"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  node-name-prefix l_\n"), std::string::npos);
}

TEST(ZaASFCombineTest, UnitMismatchAndOldVersion)
{
    TempDir dir;
    // Both files use centimetres, but here with a factor of 2. Units must agree in their factor
    // too, not just in their name.
    dir.write("arm.asf", arm(":units\n  mass kg\n  length cm*2\n  angle deg\n"));
    dir.write("old.asf", ":version 1.1\n" + std::string(":root\n  axis XYZ\n  order tx\n  position 0 0 0\n"
                                                       "  orientation 0 0 0\n:name old\n"));
    const std::string a = dir.write("a.asf", ":version 2.1\n" + std::string(kCm) + root("hips") + importOf("arm.asf"));
    const std::string b = dir.write("b.asf", ":version 2.1\n" + std::string(kCm) + root("hips") + importOf("old.asf"));
    Loaded la = load(a);
    // Messages are joined from the innermost cause outwards: the unit mismatch, the sub-ASF, the
    // import step and finally the file that was asked for.
    EXPECT_EQ(la.errors, "Cannot combine ASFs that are using different length units. | Unable to combine sub-ASF \"" +
                             dir.path + "/arm.asf\". | Unable to import asfs. | Unable to read '" + a + "'.");
    // The one root is the importer's own hips; nothing of the refused sub-ASF was added.
    EXPECT_EQ(la.doc->roots.count(), 1);
    Loaded lb = load(b);
    EXPECT_NE(lb.errors.find("Can only combine ASF v2.0 or later."), std::string::npos) << lb.errors;
    EXPECT_EQ(lb.doc->roots.count(), 1);
}

// Bones listed before their parents keep them when combined.
TEST(ZaASFCombineTest, ChildBeforeParent)
{
    // The child comes first in :bonedata, so when it is copied its parent has no counterpart in
    // the target yet. The links can only be complete once both bones are there.
    std::istringstream in(":version 2.1\n" + root("root") + ":bonedata\n" + bone("child") + bone("parent") +
                          ":hierarchy\n  begin\n    root parent\n    parent child\n  end\n");
    ZtGlobalStatus().clear();
    ZaASFDocument sub;
    sub.read(in, ZtStr());
    ASSERT_EQ(errorText(), "");
    ZaASFDocument target;
    target.header.version = ZaASFVersion21;
    // The prefix and the suffix go around every name, so child becomes x_child_y and root becomes
    // x_root_y.
    target.combine(sub, ZtStr("x_"), ZtStr("_y"), false, false);
    ASSERT_EQ(errorText(), "");
    ZaASFBone* child = target.findBone("x_child_y");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->parent, target.findBone("x_parent_y"));
    EXPECT_EQ(child->root, target.findRoot("x_root_y"));
    EXPECT_EQ(target.findBone("x_parent_y")->firstChild, child);

    // The same again clashes on the first root.
    target.combine(sub, ZtStr("x_"), ZtStr("_y"), false, false);
    EXPECT_EQ(errorText(), "A root or bone named \"x_root_y\" already exists.");
    ZtGlobalStatus().clear();
}

// The unit checks run length, angle, mass and a mismatch adds nothing; a bone clash keeps
// what was appended before it and adds no skin.
TEST(ZaASFCombineTest, MismatchesAndClashesStopTheCombining)
{
    const std::string target = ":version 2.1\n" + std::string(kCm) + root("hips") + ":bonedata\n" + bone("a") +
                               ":hierarchy\n  begin\n    hips a\n  end\n";
    // The first case differs in both mass and angle but must report only the angle, which shows
    // that angle is checked before mass. The last has equal units and gets as far as the bones,
    // where both sides have an "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {arm(":units\n  mass g\n  length cm\n  angle rad\n"),
         "Cannot combine ASFs that are using different angle units."},
        {arm(":units\n  mass g\n  length cm\n  angle deg\n"), "Cannot combine ASFs that are using different mass units."},
        {arm(), "A root or bone named \"a\" already exists."},
    };
    for (const auto& c : cases) {
        ZtGlobalStatus().clear();
        ZaASFDocument into, sub;
        std::istringstream targetText(target), subText(c.first);
        into.read(targetText, ZtStr());
        sub.read(subText, ZtStr());
        ASSERT_EQ(errorText(), "") << c.first;
        // The sub-ASF gets a skin and a name after parsing. They act as markers that show how far
        // the combining got before it stopped.
        ZaASFSkin* skin = new ZaASFSkin;
        skin->name = ZtStr("glove");
        sub.skins.append(skin);
        sub.header.name = ZtStr("arm");
        into.combine(sub, ZtStr(""), ZtStr(""), true, false);
        EXPECT_EQ(errorText(), c.second) << c.first;
        const bool clash = c.second.find("already exists") != std::string::npos;
        // In the clash case the root "root" of the sub-ASF was already appended beside hips, which
        // makes two. Its bone a was then refused, so the bone count stays at the target's own one.
        EXPECT_EQ(into.roots.count(), clash ? 2 : 1) << c.first;
        EXPECT_EQ(into.bones.count(), 1) << c.first;
        EXPECT_EQ(into.skins.count(), 0) << c.first;
        // The name is taken over after the unit checks but before the bones. It is therefore set
        // in the clash case and still null after a unit mismatch.
        EXPECT_EQ(into.header.name.isNull(), !clash) << c.first;
        ZtGlobalStatus().clear();
    }
}

// Names are joined with a bar between them, documentation without anything in between.
TEST(ZaASFCombineTest, NamesDocumentationAndSkins)
{
    ZaASFDocument sub;
    sub.header.version = ZaASFVersion21;
    sub.header.name = ZtStr("hand");
    sub.header.documentation = ZtStr("B");
    ZaASFSkin* skin = new ZaASFSkin;
    skin->name = ZtStr("glove");
    sub.skins.append(skin);
    ZaASFDocument target;
    target.header.name = ZtStr("arm");
    target.header.documentation = ZtStr("A");
    ZtGlobalStatus().clear();
    target.combine(sub, ZtStr("l_"), ZtStr(""), true, true);
    ASSERT_EQ(errorText(), "");
    EXPECT_EQ(target.header.name, "arm|hand");
    EXPECT_EQ(target.header.documentation, "AB");
    ASSERT_EQ(target.skins.count(), 1);
    const ZaASFSkin& s = **target.skins[0];
    EXPECT_EQ(s.name, "l_glove");
    EXPECT_EQ(s.link, "l_root");   // no link and no roots in the sub-ASF
    // The skin records how its bone names are to be changed: an empty prefix becomes "l_". The
    // suffix passed in is empty, so no suffix change is recorded and that field stays null.
    EXPECT_EQ(s.prefixFrom, "");
    EXPECT_EQ(s.prefixTo, "l_");
    EXPECT_TRUE(s.suffixFrom.isNull());
}

TEST(ZaASFCombineTest, ImportCycles)
{
    TempDir dir;
    const std::string self = dir.write("self.asf", ":version 2.1\n" + root("r") + importOf("self.asf"));
    Loaded l = load(self);
    EXPECT_EQ(l.errors, "ASF file \"" + self + "\" imports itself. | Unable to import sub-ASF \"" + self +
                            "\". | Unable to import asfs. | Unable to read '" + self + "'.");

    const std::string a = dir.write("a.asf", ":version 2.1\n" + root("ra") + importOf("b.asf", "b_"));
    // The path is spelled "./a.asf" on purpose. The cycle has to be found although the text
    // differs from the name under which the file was first opened, and the message uses the plain
    // path.
    dir.write("b.asf", ":version 2.1\n" + root("rb") + importOf("./a.asf", "a_"));
    Loaded loop = load(a);
    EXPECT_EQ(loop.errors.find("ASF file \"" + a + "\" imports itself."), 0u) << loop.errors;

    // A diamond is no cycle: top imports left and right, both import leaf.
    dir.write("leaf.asf", arm());
    // Both sides import the same leaf, so they need different prefixes; otherwise its two copies
    // would clash by name in the combined document.
    dir.write("left.asf", ":version 2.1\n" + std::string(kCm) + root("left") + importOf("leaf.asf", "l_"));
    dir.write("right.asf", ":version 2.1\n" + std::string(kCm) + root("right") + importOf("leaf.asf", "r_"));
    const std::string top =
        dir.write("top.asf", ":version 2.1\n" + std::string(kCm) + root("top") + importOf("left.asf", "L") +
                                 importOf("right.asf", "R"));
    Loaded diamond = load(top);
    ASSERT_EQ(diamond.errors, "");
    // Prefixes build up from the inside: left turns a into l_a, and top then makes it Ll_a.
    EXPECT_TRUE(diamond.doc->findBone("Ll_a"));
    EXPECT_TRUE(diamond.doc->findBone("Rr_b"));
    // The roots are those of top, left and right, plus one copy of the leaf's root for each side.
    EXPECT_EQ(diamond.doc->roots.count(), 5);
}

// Imports nest at most 100 levels below the file read.
TEST(ZaASFCombineTest, NestingIsBounded)
{
    TempDir dir;
    std::string first;
    // Creates f0 to f101, each importing the next, and the last importing nothing. f100 lies
    // exactly 100 levels below f0, so its import of f101 is the first one too deep, and f100 is
    // the file named in the message.
    for (int i = 0; i <= 101; ++i) {
        const std::string next = "f" + std::to_string(i + 1) + ".asf";
        const std::string file = dir.write("f" + std::to_string(i) + ".asf",
                                           ":version 2.1\n" + root("r") + (i < 101 ? importOf(next, "p_") : ""));
        if (i == 0)
            first = file;
    }
    Loaded l = load(first);
    // Position 0 means the cause comes first. The messages of the enclosing levels follow it, so a
    // failing check prints only the first 300 characters.
    EXPECT_EQ(l.errors.find("ASF file \"" + dir.path + "/f100.asf\" nests its imports too deeply (more than 100 "
                            "levels)."),
              0u)
        << l.errors.substr(0, 300);
}

TEST(ZaASFCombineTest, FailingNestedImportReportsBothLevels)
{
    TempDir dir;
    dir.write("mid.asf", ":version 2.1\n" + root("mid") + importOf("missing.asf"));
    const std::string top = dir.write("top.asf", ":version 2.1\n" + root("top") + importOf("mid.asf", "m_"));
    Loaded l = load(top);
    // Each level adds its own line, so a user can follow the failure from the absent file to the
    // one importing it. Only these parts are searched for; the wording in between is left open.
    EXPECT_NE(l.errors.find("Unable to import sub-ASF \"" + dir.path + "/missing.asf\"."), std::string::npos);
    EXPECT_NE(l.errors.find("Unable to import sub-ASF \"" + dir.path + "/mid.asf\"."), std::string::npos);
}

}  // namespace
