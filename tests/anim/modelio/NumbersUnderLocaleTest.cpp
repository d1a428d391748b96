// Files read and saved by path while the process has a locale whose decimal point is ','
// (set with setlocale, or as the C++ global locale): the values, messages and saved bytes are
// those of the "C" locale, for every text format.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "TestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZaBVHDocument.h"
#include "ZaHTRDocument.h"
#include "ZaMapping.h"
#include "ZaModel.h"
#include "ZaModelData.h"
#include "ZaWFMaterialLibrary.h"
#include "ZaWFObject.h"
#include "ZtStatus.h"

namespace {

// Every bit of a value, in a text no locale changes.
std::string hex(double value)
{
    // The longest finite result, such as -1.fffffffffffffp+1023, takes 22 characters, so the
    // buffer cannot run out. The text has no 0x prefix: 0.5 becomes 1p-1.
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::hex);
    return std::string(text, result.ptr);
}

// A fixture of another folder of tests/anim.
std::string fixtureOf(const char* folder, const char* name)
{
    // Climbs two levels from this test's own fixtures directory before going down into the other
    // folder, so it relies on the folders lying side by side.
    return readFile(std::string(RIGSMITH_FIXTURES) + "/../../" + folder + "/fixtures/" + name);
}

std::string formatsFixture(const char* name)
{
    return fixtureOf("formats", name);
}

// Walks the joints depth first, a parent before its children, with one line for each joint.
// Hexadecimal text shows a last-bit difference or the sign of a zero, which rounded decimals in a
// saved file could hide.
std::string bvhOffsets(const ZaBVHJoint& joint)
{
    std::string out = hex(joint.offset.x) + ' ' + hex(joint.offset.y) + ' ' + hex(joint.offset.z) + '\n';
    for (int i = 0; i < joint.children.count(); ++i)
        out += bvhOffsets(joint.children[i]);
    return out;
}

// Puts the exact offsets in front of the messages and saved bytes, so a misread value shows up
// even if the saved text happens to match. As in the other runners, the input and output names are
// fixed, so a case must supply its file under the name its runner opens.
std::string readBVH(const std::string& dir)
{
    ZaBVHDocument doc;
    doc.readFile((dir + "/in.bvh").c_str());
    std::string offsets;
    for (int i = 0; i < doc.roots.count(); ++i)
        offsets += bvhOffsets(doc.roots[i]);
    doc.writeFile((dir + "/out.bvh").c_str());
    return offsets + messagesAndSaved(dir + "/out.bvh");
}

std::string readAMC(const std::string& dir)
{
    ZaAMCDocument doc;
    doc.readFile((dir + "/in.amc").c_str());
    doc.writeFile((dir + "/out.amc").c_str(), ZtGlobalStatus());
    return messagesAndSaved(dir + "/out.amc");
}

std::string readASF(const std::string& dir)
{
    ZaASFDocument doc;
    doc.readFile((dir + "/in.asf").c_str());
    doc.writeFile((dir + "/out.asf").c_str());
    return messagesAndSaved(dir + "/out.asf");
}

std::string readHTR(const std::string& dir)
{
    ZaHTRDocument doc;
    doc.readFile((dir + "/in.htr").c_str());
    doc.writeFile((dir + "/out.htr").c_str(), "Saved under a locale");
    return messagesAndSaved(dir + "/out.htr");
}

// Gathers the object's messages and bytes before the library is touched. The "--" line keeps the
// two results apart, so a message cannot move from one half to the other unnoticed.
std::string readOBJ(const std::string& dir)
{
    ZaWFObject doc;
    doc.read((dir + "/in.obj").c_str(), ZtGlobalStatus(), false);
    doc.write(ZtStr((dir + "/out.obj").c_str()), ZtGlobalStatus());
    std::string out = messagesAndSaved(dir + "/out.obj") + "--\n";
    ZaWFMaterialLibrary library;
    library.read((dir + "/in.mtl").c_str(), ZtGlobalStatus());
    library.write((dir + "/out.mtl").c_str(), ZtGlobalStatus());
    return out + messagesAndSaved(dir + "/out.mtl");
}

std::string readModelData(const std::string& dir)
{
    ZaModelData data;
    data.readFile((dir + "/in.mdl").c_str(), false);
    data.writeFile((dir + "/out.mdl").c_str());
    return messagesAndSaved(dir + "/out.mdl");
}

std::string readLegacyModel(const std::string& dir)
{
    ZaModel model;
    model.readFile((dir + "/in.mdl").c_str());
    model.writeLegacyFile((dir + "/out.mdl").c_str());
    return messagesAndSaved(dir + "/out.mdl");
}

// Saves even after a refused load, so a refusal is compared by its messages and its output as well
// as by the leading word.
std::string readMapping(const std::string& dir)
{
    ZaMapping mapping;
    const bool loaded = mapping.load(ZtStr((dir + "/in.map").c_str()), false);
    mapping.save((dir + "/out.map").c_str());
    return (loaded ? "loaded\n" : "refused\n") + messagesAndSaved(dir + "/out.map");
}

// A file put into the scratch directory before the runs. Its name matters beyond the runner: an
// AMC text names its skeleton in its :asf line, so that skeleton must be there under the same
// name.
struct File
{
    const char* name;
    std::string text;
};

// One row of the table. The runner is called three times on the same directory and must therefore
// give the same text when its output already exists.
struct Case
{
    const char* name;
    std::vector<File> files;
    std::string (*run)(const std::string& dir);
    // A text the "C" locale's result holds, so that a row cannot pass on an empty read.
    const char* expected;
};

const char* const OneJoint = "HIERARCHY\nROOT Hips\n{\n\tOFFSET %s\n\tCHANNELS 1 Xposition\n\tEnd Site\n\t{\n"
                             "\t\tOFFSET 0 1.5 0\n\t}\n}\nMOTION\nFrames: 1\nFrame Time: 0.0333333\n2.75\n";

// Swaps the two characters of the placeholder for all three offset numbers. No printf-style call
// is involved, and if the placeholder were gone, replace would throw std::out_of_range.
std::string oneJoint(const char* offset)
{
    std::string text(OneJoint);
    return text.replace(text.find("%s"), 2, offset);
}

// The range rows lie outside what a double holds: 2.5e400 is above about 1.8e308 and must give an
// error, while 2.5e-400 must become a zero that keeps its sign. In the hexadecimal row, 0x1.8p1 is
// 1.5 * 2 = 3, hence "height 3", and -0X.4P2 is -(0.25 * 4) = -1.
std::vector<Case> cases()
{
    const std::string reference = formatsFixture("amc_reference21.asf");
    return {
        {"BVH decimals", {{"in.bvh", formatsFixture("hips.bvh")}}, readBVH, "-3.500000"},
        {"BVH offset beyond the double range", {{"in.bvh", oneJoint("2.5e400 0 0")}}, readBVH, "E: "},
        {"BVH offset below the double range", {{"in.bvh", oneJoint("2.5e-400 -2.5e-400 0.5")}}, readBVH,
         "0p+0 -0p+0 1p-1"},
        {"AMC by channel", {{"in.amc", formatsFixture("walk21.amc")}, {"amc_reference21.asf", reference}},
         readAMC, "stiffness=0.75"},
        {"AMC hexadecimal, inf and nan words",
         {{"in.amc", ":version 2.1\n:asf amc_reference21.asf\n:fully-specified-by-channel\n:const\n"
                     "  height 0x1.8p1 lfemur\n:samples\n1\n"
                     "hips tx=0x1.8p1 ty=INF tz=-nan rx=nan(12) ry=Infinity rz=2.5e-400\n"
                     "lfemur rx=-0X.4P2 ry=1.25 rz=-2.5e-400\n"},
          {"amc_reference21.asf", reference}},
         readAMC, "height 3"},
        {"AMC fully specified", {{"in.amc", formatsFixture("walk11.amc")}, {"leg11.asf", formatsFixture("leg11.asf")}},
         readAMC, "1.5"},
        {"AMC value beyond the double range",
         {{"in.amc", ":FULLY-SPECIFIED\n:DEGREES\n1\nroot 0 0 0 0 0 2.5e400\n"}}, readAMC, "E: "},
        {"ASF", {{"in.asf", formatsFixture("skeleton21.asf")}}, readASF, "1.5"},
        {"HTR", {{"in.htr", formatsFixture("walk.htr")}}, readHTR, "900.5"},
        {"OBJ and MTL",
         {{"in.obj", "mtllib in.mtl\nv 1.5 2.25 -3.125\nv 0.5 0 1e-3\nv 4 5.5 6\nvt 0.5 0.25\nvn 0 0.5 1\n"
                     "vp 0.5 0.25\nusemtl m\nf 1/1/1 2/1/1 3/1/1\n"},
          {"in.mtl", "newmtl m\nKa 0.1 0.2 0.3\nKd 0.5 0.25 0.125\nNs 12.5\nd 0.75\n"}},
         readOBJ, "2.25"},
        {"model data", {{"in.mdl", fixtureOf("model", "write_canonical.mdl")}}, readModelData, "2.54"},
        {"model file", {{"in.mdl", fixtureOf("model", "canonical-v130.mdl")}}, readLegacyModel, "10.5"},
        {"mapping file", {{"in.map", fixtureOf("motion", "face.map")}}, readMapping, "loaded\n"},
        {"message with a number", {{"in.map", "Zel Graphic Mapping File\nv2.5\n"}}, readMapping,
         "Unsupported datafile version 2.50.  Application uses version 1.00."},
    };
}

class NumbersUnderLocaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can use the locale's
        // name without checking it again.
        if (CommaLocale::get().name().empty())
            GTEST_SKIP() << "No locale with ',' as decimal point: " << CommaLocale::get().why();
        // Messages left by an earlier test would otherwise enter the first row's result.
        ZtGlobalStatus().clear();
    }
};

TEST_F(NumbersUnderLocaleTest, FilesReadAndSavedAsInTheCLocale)
{
    const std::string& comma = CommaLocale::get().name();
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh directory, but its three runs share it, so paths quoted in
        // messages are the same and the results can be compared as plain text.
        ScratchDir dir("numbers-locale");
        ASSERT_FALSE(dir.path().empty());
        for (const File& f : c.files)
            ASSERT_TRUE(writeFile(dir.path() + "/" + f.name, f.text));
        // The baseline is taken before any locale scope is opened. The expected text is looked for
        // in this result alone; the later runs are covered by having to equal it.
        const std::string inC = c.run(dir.path());
        EXPECT_NE(inC.find(c.expected), std::string::npos) << inC;
        for (LocaleWay way : {LocaleWay::CLibrary, LocaleWay::Global}) {
            SCOPED_TRACE(localeWayName(way));
            std::string underComma;
            {
                // The inner block ends the scope before the comparison, so the checks and their
                // output do not run under the comma locale.
                LocaleScope scope(way, comma);
                underComma = c.run(dir.path());
            }
            EXPECT_EQ(underComma, inC);
        }
    }
}

// A stream the caller hands in is read as the caller set it up: its own locale decides.
TEST_F(NumbersUnderLocaleTest, AHandedInStreamKeepsItsLocale)
{
    std::string text = oneJoint("0 2.5 0");
    // Changes every decimal point of the file, the end site, frame time and sample included, so "0
    // 2.5 0" becomes "0 2,5 0" and the whole text suits the comma locale.
    std::replace(text.begin(), text.end(), '.', ',');
    std::istringstream commaStream(text);
    commaStream.imbue(std::locale(CommaLocale::get().name().c_str()));
    ZaBVHDocument comma;
    comma.read(commaStream);
    EXPECT_EQ(takeMessageTexts(), std::vector<std::string>{});
    ASSERT_EQ(comma.roots.count(), 1);
    EXPECT_EQ(comma.roots[0].offset.y, 2.5f);

    // The same comma text under the classic locale is the counter-check: a number ends at the ',',
    // so the reader has to complain. Without it, a reader that accepted both signs would pass.
    std::istringstream classicStream(text);
    classicStream.imbue(std::locale::classic());
    ZaBVHDocument classic;
    classic.read(classicStream);
    EXPECT_FALSE(takeMessageTexts().empty());
}

}  // namespace
