/*
 * Checks reading, writing, copying and locating Wavefront material libraries. Most tests parse a
 * text into a library, turn each material into one line of text with describe, and compare those
 * lines and the status messages with expected ones. Unset values and null names get words of their
 * own in that text, so a missing attribute never looks like a zero or an empty name. Reads and
 * saves report into a local status chain, and some tests check that the global chain is left
 * alone. File tests work in scratch directories, and EnvValue keeps changes to the environment
 * inside a scope.
 */
#include "ZaWFMaterialLibrary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "ModelioTestUtil.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

using Messages = std::vector<std::string>;

struct Read
{
    ZaWFMaterialLibrary library;
    Messages messages;
};

// Parses from memory with a chain of its own, so the messages collected are those of this read
// alone.
void readInto(Read& result, const std::string& text)
{
    ZtStatusChain status;
    std::istringstream in(text);
    result.library.read(in, status);
    result.messages = messageTexts(status);
}

std::string colourText(const std::optional<ZtFColor>& colour)
{
    if (!colour)
        return "unset";
    // The stream's default of six significant digits prints 0.1f as 0.1 and hides its binary
    // rounding. Comparisons through this text are therefore exact to six digits only.
    std::ostringstream out;
    out << colour->red << ' ' << colour->green << ' ' << colour->blue;
    return out.str();
}

std::string optionalText(const std::optional<float>& value)
{
    if (!value)
        return "unset";
    std::ostringstream out;
    out << *value;
    return out.str();
}

std::string nameText(const ZtStr& name)
{
    // Keeps a null name apart from an empty one.
    return name.isNull() ? "null" : name.chars();
}

// Every field of a material as one line, for comparisons.
std::string describe(const ZaWFMaterial& m)
{
    return nameText(m.name) + " | Ka " + colourText(m.ambient) + " | Kd " + colourText(m.diffuse) +
           " | Ks " + colourText(m.specular) + " | d " + optionalText(m.alpha) + " | Ns " +
           optionalText(m.shininess) + " | map " + nameText(m.textureMap) + " | refl " +
           nameText(m.reflectionMap) + " | dissolve " + nameText(m.dissolveMap);
}

std::vector<std::string> describe(const ZaWFMaterialLibrary& library)
{
    std::vector<std::string> out;
    for (int i = 0; i < library.materials.count(); ++i)
        out.push_back(describe(*library.materials[i]));
    return out;
}

// A material "a" with nothing set. It is the expected result wherever an attribute is skipped or
// fails to parse.
const char* const Bare = "a | Ka unset | Kd unset | Ks unset | d unset | Ns unset | map null | refl null | dissolve null";

struct Case
{
    const char* title;
    // A std::string rather than a C string, because one case holds a zero byte. That case passes
    // its length by hand: 9 + 10 + 9 = 28 characters, and the number must follow any change to the
    // text.
    std::string text;
    std::vector<std::string> materials;
    Messages messages;
};

TEST(ZaWFMaterialLibraryTest, ReadsAttributesAndReportsFailures)
{
    // A failure ends the read with one message, but keeps the materials read so far. In the last
    // case the bad Ns leaves "a" and "b", and "c" is never reached. A failed colour is not stored
    // in part: Kd with two numbers stays unset. Numbers may go on in the next line, unknown or
    // indented lines are skipped, and attributes before the first newmtl are dropped without a
    // message.
    const std::vector<Case> cases = {
        {"empty", "", {}, {}},
        {"comments", "# a\n#newmtl x\n", {}, {}},
        {"bare", "newmtl a\n", {Bare}, {}},
        {"colours", "newmtl a\nKa 0.1 0.2 0.3\nKd 1 0.5 0.25\nKs 1 1 1 extra words\nd 0.5\nNs 10\n",
         {"a | Ka 0.1 0.2 0.3 | Kd 1 0.5 0.25 | Ks 1 1 1 | d 0.5 | Ns 10 | map null | refl null | dissolve null"},
         {}},
        {"a later value replaces", "newmtl a\nKd 1 1 1\nKd 0 0 0\n",
         {"a | Ka unset | Kd 0 0 0 | Ks unset | d unset | Ns unset | map null | refl null | dissolve null"},
         {}},
        {"third number on the next line", "newmtl a\nKd 1 0.5\n0.25\n",
         {"a | Ka unset | Kd 1 0.5 0.25 | Ks unset | d unset | Ns unset | map null | refl null | dissolve null"},
         {}},
        {"two numbers before Ks", "newmtl a\nKd 1 0.5\nKs 1 1 1\n", {Bare},
         {"Unable to read data from diffuse attribute section."}},
        {"colour at the end", "newmtl a\nKd", {Bare}, {}},
        {"colour without words", "newmtl a\nKd ", {Bare},
         {"Unable to read data from diffuse attribute section."}},
        {"spectral and xyz", "newmtl a\nKa spectral file.rfl 1\nKs XyZ 1 1 1\nKd 1 0 0\n",
         {"a | Ka unset | Kd 1 0 0 | Ks unset | d unset | Ns unset | map null | refl null | dissolve null"},
         {}},
        {"number and letter", "newmtl a\nKa 1x 0 0\n", {Bare},
         {"Unknown keyword '1x' in the ambient attribute section."}},
        {"infinite first number", "newmtl a\nKs inf 0 0\n", {Bare},
         {"Unknown keyword 'inf' in the specular attribute section."}},
        {"shininess", "newmtl a\nNs x\n", {Bare}, {"Unable to read shininess attribute."}},
        {"alpha", "newmtl a\nd\n", {Bare}, {"Unable to read alpha attribute."}},
        {"alpha beyond float", "newmtl a\nd 1e300\n", {Bare}, {"Unable to read alpha attribute."}},
        {"maps", "newmtl a\nmap_Kd -o 1 2 3 tex.png\nmap_d -s 1 2 mask.png\nrefl -type sphere sky.rfl\n",
         {"a | Ka unset | Kd unset | Ks unset | d unset | Ns unset | map tex.png | refl sky.rfl | dissolve mask.png"},
         {}},
        {"map options", "newmtl a\nmap_Kd -bm 1 t.png\nmap_d -mm 0 1 d.png\n",
         {"a | Ka unset | Kd unset | Ks unset | d unset | Ns unset | map t.png | refl null | dissolve d.png"},
         {}},
        {"one option only", "newmtl a\nmap_Kd -s 1 2 3 tex.png\nmap_d plain.png\nrefl sky.rfl  \n",
         {"a | Ka unset | Kd unset | Ks unset | d unset | Ns unset | map 3 | refl sky.rfl | dissolve plain.png"},
         {}},
        {"texture option numbers", "newmtl a\nmap_Kd -o 1 x\n", {Bare}, {"Unable to read texture attribute."}},
        {"dissolve name", "newmtl a\nmap_d", {Bare}, {}},
        {"dissolve at the end", "newmtl a\nmap_d ", {Bare}, {"Unable to read dissolve attribute."}},
        {"reflection blanks", "newmtl a\nrefl   \n", {Bare}, {"Invalid reflection parameters."}},
        {"reflection tab", "newmtl a\nrefl\tsky.rfl\n", {Bare}, {"Invalid reflection parameters."}},
        {"reflection at the end", "newmtl a\nrefl ", {Bare}, {"Invalid reflection parameters."}},
        {"name of a zero byte", std::string("newmtl a\nnewmtl \0b\nKd 1 1 1\n", 28), {Bare},
         {"Unable to read material name."}},
        {"name at the end", "newmtl a\nnewmtl", {Bare}, {"Unable to read material name."}},
        {"skipped lines", "newmtl a\n Kd 1 1 1\nmap_Bump v.png\nillum 2\nTf 1 1 1\nNi 1.5\n\n", {Bare}, {}},
        {"attributes before newmtl", "Kd 1 1 1\nd 0.5\nrefl\nmap_Kd\nnewmtl a\n", {Bare}, {}},
        {"two materials", "newmtl a\nnewmtl b\nd 1\n",
         {Bare, "b | Ka unset | Kd unset | Ks unset | d 1 | Ns unset | map null | refl null | dissolve null"},
         {}},
        {"failure keeps earlier materials", "newmtl a\nnewmtl b\nNs\nnewmtl c\n",
         {Bare, "b | Ka unset | Kd unset | Ks unset | d unset | Ns unset | map null | refl null | dissolve null"},
         {"Unable to read shininess attribute."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Read result;
        readInto(result, c.text);
        EXPECT_EQ(c.materials, describe(result.library));
        EXPECT_EQ(c.messages, result.messages);
    }
}

TEST(ZaWFMaterialLibraryTest, LongLinesAreSkippedWhole)
{
    // The hidden keyword starts at offset 100, after "#" and 99 blanks. A reader that took long
    // lines in pieces of 100 characters would see a piece that starts with "newmtl hidden" and add
    // a material.
    std::string comment = "#" + std::string(99, ' ') + "newmtl hidden" + std::string(87, 'x') + "\n";
    ASSERT_EQ(201u, comment.size());
    // If the tail of this line or of the illum line were parsed as a line of its own, "Kd 1 x" or
    // "Ns x" would leave an error message.
    std::string indented = " " + std::string(100, ' ') + "Kd 1 x\n";
    Read result;
    readInto(result, comment + "newmtl a\n" + comment + indented + "illum" + std::string(120, ' ') +
                         "Ns x\n");
    EXPECT_EQ(std::vector<std::string>{Bare}, describe(result.library));
    EXPECT_TRUE(result.messages.empty());
}

TEST(ZaWFMaterialLibraryTest, ManyMaterialsLeaveNoSpareSlots)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "newmtl m" + std::to_string(i) + "\n";
    Read result;
    readInto(result, text);
    // The count must cover real materials only, since describe dereferences each slot below it.
    // The second read checks the same for a read that ends in a failure.
    ASSERT_EQ(60, result.library.materials.count());
    EXPECT_TRUE(result.library.materials[59]->name == "m59");

    Read failed;
    readInto(failed, text + "Ns\n");
    EXPECT_EQ(60, failed.library.materials.count());
}

TEST(ZaWFMaterialLibraryTest, WritesNamesColoursAndNumbersOnly)
{
    Read result;
    readInto(result, readFile(fixture("cube.mtl")));
    ASSERT_TRUE(result.messages.empty());
    ZaWFMaterial bare;
    bare.name = "bare";
    result.library.addMaterial(bare);
    std::ostringstream out;
    result.library.write(out);
    // Attributes come out in the fixed order Ka, Kd, Ks, Ns, d, and unset ones are left out. A
    // blank line separates materials but does not precede the first.
    EXPECT_EQ("newmtl red\nKa 0.1 0 0\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 32\nd 1\n"
              "\nnewmtl blue\nKd 0 0 1\nd 0.5\n"
              "\nnewmtl bare\n",
              out.str());
}

TEST(ZaWFMaterialLibraryTest, SavedLibraryReadsBackEqual)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    ZaWFMaterialLibrary library;
    ZaWFMaterial m;
    m.name = "skin";
    m.ambient = ZtFColor(0.125f, 0.25f, 0.5f);
    m.diffuse = ZtFColor(1, 0.75f, 0.5f);
    // Black is a set value and must be written. Were it treated as unset, the read-back would show
    // "Ks unset" instead of "Ks 0 0 0".
    m.specular = ZtFColor(0, 0, 0);
    m.alpha = 0.25f;
    m.shininess = 12.5f;
    library.addMaterial(m);
    ZaWFMaterial other;
    other.name = "eye";
    other.diffuse = ZtFColor(0.2f, 0.4f, 0.6f);
    library.addMaterial(other);

    const std::string path = dir.at("saved.mtl");
    ZtStatusChain status;
    ZtError("Older error.");   // the global chain is no concern of this save
    library.write(path.c_str(), status);
    EXPECT_TRUE(messageTexts(status).empty());
    EXPECT_EQ(Messages{"Older error."}, messageTexts(ZtGlobalStatus()));
    // Removes the planted error so that it does not reach later tests.
    ZtGlobalStatus().clear();

    ZaWFMaterialLibrary back;
    back.read(path.c_str(), status);
    EXPECT_TRUE(messageTexts(status).empty());
    EXPECT_EQ(describe(library), describe(back));
    // Reading by file name also records the path and a time in the library.
    EXPECT_TRUE(back.path.path() == path.c_str());
    EXPECT_NE(0, back.path.time());

    // Map names are not written.
    ZaWFMaterialLibrary maps;
    ZaWFMaterial mapped;
    mapped.name = "mapped";
    mapped.textureMap = "t.png";
    mapped.reflectionMap = "r.rfl";
    mapped.dissolveMap = "d.png";
    maps.addMaterial(mapped);
    // Saves over the earlier file, whose contents must be gone completely.
    maps.write(path.c_str(), status);
    EXPECT_TRUE(messageTexts(status).empty());
    EXPECT_EQ("newmtl mapped\n", readFile(path));

    // A name ending in .gz is still a plain file.
    const std::string packed = dir.at("saved.mtl.gz");
    library.write(packed.c_str(), status);
    EXPECT_TRUE(messageTexts(status).empty());
    ZaWFMaterialLibrary plain;
    plain.read(packed.c_str(), status);
    EXPECT_EQ(describe(library), describe(plain));
}

TEST(ZaWFMaterialLibraryTest, SaveFailuresAreReported)
{
    ZaWFMaterialLibrary library;
    ZaWFMaterial m;
    m.name = "a";
    library.addMaterial(m);
    ZtStatusChain status;
    // On Linux this device can be opened, but writes to it fail for lack of space. With buffered
    // output the error may only surface at the flush or close, so the save has to check the result
    // after that point too.
    library.write("/dev/full", status);
    Messages messages = messageTexts(status);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Unable to write '/dev/full'.", messages[0]);

    status.clear();
    // The directory does not exist, so the save is refused before the file is opened, and the
    // message differs from the one for a failed open.
    library.write("/nonexistent-dir/a.mtl", status);
    messages = messageTexts(status);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE("Unable to open '/nonexistent-dir/a.mtl'.", messages[0]);   // the check's own
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
}

TEST(ZaWFMaterialLibraryTest, PathFormKeepsThePathAfterAFailedRead)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.at("bad.mtl");
    writeFile(path, "newmtl a\nd x\n");
    ZaWFMaterialLibrary library;
    ZtStatusChain status;
    library.read(path.c_str(), status);
    // The message naming the file comes first and the cause second.
    EXPECT_EQ((Messages{"Unable to read \"" + path + "\".", "Unable to read alpha attribute."}),
              messageTexts(status));
    // The material begun before the bad line stays, without its alpha.
    EXPECT_EQ(1, library.materials.count());
    EXPECT_TRUE(library.path.path() == path.c_str());
    EXPECT_NE(0, library.path.time());

    ZaWFMaterialLibrary missing;
    status.clear();
    missing.read(dir.at("none.mtl").c_str(), status);
    EXPECT_FALSE(messageTexts(status).empty());
    // A file that cannot be found leaves no path behind, unlike one that was opened and then
    // failed to parse.
    EXPECT_TRUE(missing.path.path().isNull());
}

TEST(ZaWFMaterialLibraryTest, CopyFindAndClear)
{
    ZaWFMaterialLibrary library;
    library.directory = "/maps";
    // One object is changed and added three times, which works because addMaterial stores a copy.
    // The first "a" has an alpha and the second has none.
    ZaWFMaterial m;
    m.name = "a";
    m.alpha = 0.5f;
    library.addMaterial(m);
    m.name = "b";
    library.addMaterial(m);
    m.name = "a";
    m.alpha.reset();
    library.addMaterial(m);
    library.path = ZtPath(ZtStr("/x.mtl"));

    // With two materials named "a", find returns the first one added.
    EXPECT_EQ(library.materials[0], library.find("a"));
    EXPECT_EQ(library.materials[1], library.find("b"));
    EXPECT_EQ(nullptr, library.find("c"));

    ZaWFMaterialLibrary copy(library);
    ZaWFMaterialLibrary assigned;
    // Gives the target a material beforehand, so the assignment has to replace the contents and
    // not append to them.
    assigned.addMaterial(m);
    assigned = library;
    for (const ZaWFMaterialLibrary* other : {&copy, &assigned}) {
        EXPECT_EQ(describe(library), describe(*other));
        // Each copy owns separate material objects, so clearing the source below leaves the copy's
        // three in place.
        EXPECT_NE(library.materials[0], other->materials[0]);
        EXPECT_TRUE(other->directory == "/maps");
        EXPECT_TRUE(other->path.path() == "/x.mtl");
    }
    library.clear();
    EXPECT_EQ(0, library.materials.count());
    // Clearing resets the path along with the materials, but the directory stays.
    EXPECT_TRUE(library.path.path().isNull());
    EXPECT_TRUE(library.directory == "/maps");
    EXPECT_EQ(3, copy.materials.count());
}

// Sets an environment variable for the scope and restores it.
class EnvValue
{
public:
    // A null value removes the variable for the scope instead of setting it.
    EnvValue(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        // Remembers whether the variable existed at all, so that an unset one is removed again at
        // the end and not restored as empty.
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvValue()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    bool had_;
};

TEST(ZaWFMaterialLibraryTest, DefaultLibraryPath)
{
    ScratchDir home;
    ASSERT_FALSE(home.path().empty());
    EnvValue homeValue("HOME", home.path().c_str());
    // The base directory is the fallback, used when the home directory has no default.mtl.
    ZtSetBaseDirectory("/opt/base/");
    {
        EnvValue unset("WF_MTL_LIB", nullptr);
        EXPECT_EQ("/opt/base/default.mtl", std::string(ZaWFDefaultMaterialLibraryPath().chars()));
        // Once the file exists, the same call gives the home path, so the lookup is made anew on
        // each call.
        writeFile(home.at("default.mtl"), "newmtl a\n");
        EXPECT_EQ(home.at("default.mtl"), ZaWFDefaultMaterialLibraryPath().chars());
    }
    {
        // A bare file name is placed in the home directory, even though no such file exists there.
        EnvValue bare("WF_MTL_LIB", "mine.mtl");
        EXPECT_EQ(home.at("mine.mtl"), ZaWFDefaultMaterialLibraryPath().chars());
    }
    {
        // A value with a slash in it is used as it stands.
        EnvValue full("WF_MTL_LIB", "libs/mine.mtl");
        EXPECT_EQ("libs/mine.mtl", std::string(ZaWFDefaultMaterialLibraryPath().chars()));
    }
}

TEST(ZaWFMaterialLibraryTest, ReadsTheInstalledTestModels)
{
    const std::vector<std::string> files = testModelFilesEndingIn({".mtl", ".MTL"});
    ASSERT_FALSE(files.empty())
        << "No MTL files found: the package assimp-testmodels is not installed "
           "(scripts/setup.sh installs it).";
    int complete = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ZaWFMaterialLibrary library;
        ZtStatusChain status;
        library.read(file.c_str(), status);
        Messages messages = messageTexts(status);
        // Some of these files may hold input that the reader rejects. Such a file passes as long
        // as its failure is reported properly: first the file, then one of the known causes.
        if (!messages.empty()) {
            EXPECT_EQ("Unable to read \"" + file + "\".", messages[0]);
            // Guards the access to messages[1] below.
            ASSERT_GE(messages.size(), 2u);
            EXPECT_TRUE(messages[1].compare(0, 14, "Unable to read") == 0 ||
                        messages[1].compare(0, 15, "Unknown keyword") == 0 ||
                        messages[1] == "Invalid reflection parameters.")
                << messages[1];
            continue;
        }
        // A complete read must give one material for each newmtl line counted in the raw text.
        EXPECT_EQ(countKeywordLines(readFile(file), "newmtl"), library.materials.count());
        ++complete;
    }
    // More than half of the files must read completely, so a reader that rejects nearly everything
    // cannot pass. With 5 files the division gives 2, so at least 3 are needed.
    EXPECT_GT(complete, static_cast<int>(files.size()) / 2);
}

}  // namespace
