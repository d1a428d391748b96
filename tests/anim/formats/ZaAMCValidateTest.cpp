/*
 * Checks how motion data is matched against a skeleton: channel lists, units in force, :asf-scale
 * references and the types of sample values. The tests read a skeleton from generated text or
 * build it by hand, read motion text into a ZaAMCDocument, and then call a check directly or let
 * readFile() run it. Outcomes are judged mainly by the messages left in the shared
 * ZtGlobalStatus(), so tests that expect messages from several checks clear it between them.
 * validateASFScale() also changes the document: it fills resolvedUnits and converts sample values
 * in place, which is why some tests look at the values afterwards.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AMCTestSupport.h"
#include "ZaAMCDocument.h"
#include "ZaASFDocument.h"
#include "ZtStatus.h"

namespace {

// The status is global and outlives a test. Clearing it on both sides keeps messages from earlier
// suites out of these comparisons, and keeps the errors provoked here from reaching whatever runs
// next.
class AMCValidate : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// The skeleton of the walk fixtures, with units and bones added as asked.
std::string skeletonText(const std::string& units = "", const std::string& moreBones = "",
                         const std::string& moreHierarchy = "", const std::string& moreRoots = "")
{
    // The extra pieces go in verbatim: units before the first :root, moreRoots right after it,
    // moreBones at the end of :bonedata and moreHierarchy before the closing end. Each piece must
    // therefore consist of whole lines ending in a newline. The fixed part gives hips six channels
    // (tx ty tz rx ry rz), lfemur four (rx ry rz stiffness) and ltibia one (rx), and the expected
    // messages below depend on those lists.
    return ":version 2.10\n" + units +
           ":root\n  name hips\n  axis XYZ\n  order tx ty tz rx ry rz\n  position 0 0 0\n  orientation 0 0 0\n" +
           moreRoots +
           ":bonedata\n"
           "  begin\n    id 2\n    name lfemur\n    direction 0 -1 0\n    length 10\n    axis 0 0 0 XYZ\n"
           "    dof rx ry rz\n    attr stiffness\n  end\n"
           "  begin\n    id 3\n    name ltibia\n    direction 0 -1 0\n    length 9\n    axis 0 0 0 XYZ\n"
           "    dof rx\n  end\n" +
           moreBones + ":hierarchy\n  begin\n    hips lfemur\n    lfemur ltibia\n" + moreHierarchy + "  end\n";
}

// The skeleton is handed back through a reference because ASSERT_TRUE needs a function returning
// void. A failure leaves this helper and marks the test as failed, but the calling test carries
// on.
void readASF(ZaASFDocument& asf, const std::string& text)
{
    std::istringstream in(text);
    asf.read(in, ZtStr("/"));
    ASSERT_TRUE(errors().empty()) << errorText() << "\n" << text;
}

// Puts the node lines into a single sample numbered 1, the number that the strict messages quote.
// Every node line, the last included, has to bring its own newline.
std::string byChannel(const std::string& lines)
{
    return ":version 2.1\n:fully-specified-by-channel\n:samples\n1\n" + lines;
}

}  // namespace

// ----------------------------------------------------------------------------------------
// Channel check

TEST_F(AMCValidate, ChannelCheckStrictAndLenient)
{
    ZaASFDocument asf;
    readASF(asf, skeletonText());
    // Strict checking stops at the first mismatch; lenient checking goes on and groups the names
    // by kind of mismatch. With "hips tx=0 ty=0" and a bare ltibia, strict names hips alone while
    // lenient lists both. A ghost with one channel against none expected lands in two warnings, a
    // shadow without channels in one. RX against rx counts as an order mismatch, so case matters
    // here. Nodes that the sample leaves out draw no message, as the row with ltibia alone shows.
    struct Case
    {
        std::string lines;
        std::vector<std::string> strict;    // errors
        std::vector<std::string> lenient;   // warnings, oldest first
    } cases[] = {
        {"hips tx=0 ty=0 tz=0 rx=0 ry=0 rz=0\nlfemur rx=1 ry=2 rz=3 stiffness=4\nltibia rx=5\n", {}, {}},
        {"hips rx=0 tx=0 ty=0 tz=0 ry=0 rz=0\n",
         {"The ASF-REFERENCE channel order for \"hips\" does not match sample 1 of the amc."},
         {"W: The reference ASF channel order for the following bones do not match the AMC: hips"}},
        {"hips tx=0 ty=0\nltibia\n",
         {"The ASF-REFERENCE specifies more channels for \"hips\" than exist in the amc for sample 1."},
         {"W: The reference ASF specifies more channels for the following bones than exist in the AMC: hips ltibia"}},
        {"ltibia rx=5 ry=1\n",
         {"The ASF-REFERENCE specifies fewer channels for \"ltibia\" than exist in the amc for sample 1."},
         {"W: The reference ASF specifies fewer channels for the following bones than exist in the AMC: ltibia"}},
        {"ghost rx=1\nshadow\n",
         {"The amc specifies a root/node named \"ghost\" that doesn't have channels in the REFERENCE-ASF."},
         {"W: The following bones are specified in the amc but don't have channels in the reference ASF: ghost "
          "shadow",
          "W: The reference ASF specifies fewer channels for the following bones than exist in the AMC: ghost"}},
        {"lfemur rx=1 ry=2 rz=3\nltibia RX=1\n",
         {"The ASF-REFERENCE specifies more channels for \"lfemur\" than exist in the amc for sample 1."},
         {"W: The reference ASF specifies more channels for the following bones than exist in the AMC: lfemur",
          "W: The reference ASF channel order for the following bones do not match the AMC: ltibia"}},
    };
    for (const Case& c : cases) {
        ZaAMCDocument doc;
        readAMC(doc, byChannel(c.lines));
        ASSERT_TRUE(taggedMessageTexts().empty()) << c.lines;
        doc.checkChannels(asf, false);
        EXPECT_EQ(errors(), c.strict) << c.lines;
        // Comparing the total number of messages as well makes sure that a strict run adds no
        // warning beside its error.
        EXPECT_EQ(taggedMessageTexts().size(), c.strict.size()) << c.lines;
        ZtGlobalStatus().clear();
        doc.checkChannels(asf, true);
        EXPECT_EQ(taggedOldestFirst(), c.lenient) << c.lines;
        ZtGlobalStatus().clear();
        // Neither mode discards the sample, even when the strict run has reported an error.
        EXPECT_EQ(doc.samples.count(), 1);
    }
}

TEST_F(AMCValidate, AnUnnamedRootIsExpectedAsRoot)
{
    ZaASFDocument asf;
    // Built by hand because skeletonText() gives its root a name. With the name unset, the motion
    // line "root tx=1" must match the root's single tx channel without a message.
    asf.roots.append(new ZaASFRoot);
    asf.roots[0]->name.reset();
    asf.roots[0]->dofs.append(ZaASFDof_TX);
    ZaAMCDocument doc;
    readAMC(doc, byChannel("root tx=1\n"));
    doc.checkChannels(asf, false);
    EXPECT_TRUE(taggedMessageTexts().empty());
}

TEST_F(AMCValidate, ReaderChecksAgainstTheReferenceStrictlyAndTheASFFileLeniently)
{
    // All six channels of hips are present, but rx stands before tx. Both files below use this
    // same line, so the difference between error and warning comes from how the skeleton is
    // supplied: embedded as a reference or named by :asf.
    const std::string wrongOrder = "hips rx=0 tx=0 ty=0 tz=0 ry=0 rz=0\n";
    ScratchDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "/walker.asf", skeletonText()));

    const std::string referenced = dir.path() + "/referenced.amc";
    ASSERT_TRUE(writeFile(referenced, ":version 2.1\n:asf-reference-begin\n" + skeletonText() +
                                          ":asf-reference-end\n:fully-specified-by-channel\n:samples\n1\n" + wrongOrder));
    ZaAMCDocument doc;
    doc.readFile(referenced.c_str());
    EXPECT_EQ(taggedOldestFirst(),
              (std::vector<std::string>{"E: The ASF-REFERENCE channel order for \"hips\" does not match sample 1 of the amc.",
                                        "E: Unable to read \"" + referenced + "\"."}));
    ZtGlobalStatus().clear();
    // The mismatch makes the read report failure, yet the sample and the reference skeleton stay
    // in the document.
    EXPECT_EQ(doc.samples.count(), 1);
    ASSERT_NE(doc.referenceASF, nullptr);

    const std::string named = dir.path() + "/named.amc";
    ASSERT_TRUE(writeFile(named, ":version 2.1\n:asf walker.asf\n:fully-specified-by-channel\n:samples\n1\n" + wrongOrder));
    // The same document is read into again. The expected list holds a warning and no error, so the
    // reference skeleton from the first read must no longer take part in the check.
    doc.readFile(named.c_str());
    EXPECT_EQ(taggedOldestFirst(),
              (std::vector<std::string>{"W: The reference ASF channel order for the following bones do not match the AMC: hips"}));
    EXPECT_NE(doc.asfDocument, nullptr);
}

// ----------------------------------------------------------------------------------------
// Units, :asf-scale references and values

TEST_F(AMCValidate, UnitsInForce)
{
    // The rows go from defaults to overrides. With no :units anywhere the result is inches,
    // degrees and kilograms. A unit given by the motion replaces that of the skeleton one entry at
    // a time: in the last row mass becomes mg, while cm and rad still come from the skeleton.
    struct Case
    {
        std::string asfUnits, amcUnits;
        int length, angle, mass;
    } cases[] = {
        {"", "", ZaASFUnits::Inches, ZaASFUnits::Degrees, ZaASFUnits::Kilograms},
        {":units\n  mass kg\n  length in\n  angle deg\n", ":units\n  length mm\n", ZaASFUnits::Millimetres, ZaASFUnits::Degrees,
         ZaASFUnits::Kilograms},
        {":units\n  mass g\n  length cm\n  angle rad\n", ":units\n  mass mg\n", ZaASFUnits::Centimetres,
         ZaASFUnits::Radians, ZaASFUnits::Milligrams},
    };
    for (const Case& c : cases) {
        ZaASFDocument asf;
        readASF(asf, skeletonText(c.asfUnits));
        ZaAMCDocument doc;
        // The sample section is left empty, so no value can add a message and the units are tested
        // alone.
        readAMC(doc, ":version 2.1\n" + c.amcUnits + ":samples\n");
        doc.validateASFScale(asf);
        EXPECT_TRUE(taggedMessageTexts().empty()) << errorText();
        ASSERT_NE(doc.resolvedUnits, nullptr);
        EXPECT_EQ(doc.resolvedUnits->length.unit, c.length) << c.amcUnits;
        EXPECT_EQ(doc.resolvedUnits->angle.unit, c.angle) << c.amcUnits;
        EXPECT_EQ(doc.resolvedUnits->mass.unit, c.mass) << c.amcUnits;
    }
}

TEST_F(AMCValidate, ASFScaleReferences)
{
    ZaASFDocument asf;
    // Adds a second root, other, with its own bone ofemur. This allows names that exist in the
    // skeleton but lie outside the hierarchy of hips.
    readASF(asf, skeletonText("",
                              "  begin\n    id 4\n    name ofemur\n    direction 0 -1 0\n    length 10\n"
                              "    axis 0 0 0 XYZ\n    dof rx\n  end\n",
                              "    other ofemur\n",
                              ":root\n  name other\n  axis XYZ\n  order tx\n  position 0 0 0\n  orientation 0 0 0\n"));
    // The head holds the text after :asf-scale, such as "1 hips" with a root or "1" without one.
    // Every name becomes a begin/end block with the same factor.
    auto group = [](const std::string& head, const std::vector<std::string>& names) {
        std::string text = ":asf-scale " + head + "\n";
        for (const std::string& n : names)
            text += "  begin\n    name " + n + "\n    factor 2\n  end\n";
        return text;
    };
    // Once the groups pass, the values are checked: the word for ltibia's DOF is refused.
    const std::string valueError = "Invalid value of word for ltibia dof.";
    // A group that names a root accepts that root and the bones below it; a group without a root
    // accepts names from either hierarchy. In the last row the first group passes, since ofemur
    // belongs to other, and the second fails at other because that root is not under hips. An
    // unknown name gets a different message from a known one in the wrong hierarchy.
    struct Case
    {
        std::string groups;
        std::vector<std::string> errors;
    } cases[] = {
        {group("1 hips", {"hips", "lfemur", "ltibia"}), {valueError}},
        {group("1", {"ofemur", "other", "ltibia"}), {valueError}},
        {group("1 nope", {"lfemur"}), {"AMC :asf-scale refers to root \"nope\" which is not in the ASF."}},
        {group("1 hips", {"lfemur", "rogue"}), {"AMC :asf-scale refers to root/bone \"rogue\" which is not in the ASF."}},
        {group("1", {"rogue"}), {"AMC :asf-scale refers to root/bone \"rogue\" which is not in the ASF."}},
        {group("1 hips", {"ofemur"}),
         {"AMC :asf-scale refers to root/bone \"ofemur\" which is not in the hierarchy of root \"hips\"."}},
        {group("1 hips", {"other"}),
         {"AMC :asf-scale refers to root/bone \"other\" which is not in the hierarchy of root \"hips\"."}},
        {group("1 other", {"ofemur"}) + group("1 hips", {"ltibia", "other"}),
         {"AMC :asf-scale refers to root/bone \"other\" which is not in the hierarchy of root \"hips\"."}},
    };
    for (const Case& c : cases) {
        ZaAMCDocument doc;
        // The word given for ltibia is a deliberate marker. Its error appears when every group has
        // been accepted and is absent when a group fails, which shows that a bad reference ends
        // the run before the values are looked at.
        readAMC(doc, ":version 2.1\n" + c.groups + ":samples\n1\nltibia word\n");
        ASSERT_TRUE(errors().empty()) << errorText();
        doc.validateASFScale(asf);
        EXPECT_EQ(errors(), c.errors) << c.groups;
        ZtGlobalStatus().clear();
        // The units are resolved even when a reference or a value has been refused.
        EXPECT_NE(doc.resolvedUnits, nullptr);
    }
}

TEST_F(AMCValidate, AttributeConversions)
{
    // The converted column reads as t and the type number, then ? for an unknown value, the number
    // after a colon, and any text in single quotes. So "t0:0'five'" is a float of 0 that still
    // holds its word. A failed boolean drops its text, and a number given for a string leaves an
    // empty text. Quoted "yes" is refused as a boolean although the bare word is accepted.
    struct Case
    {
        const char* type;    // the attribute's .type text, or null for none
        const char* value;   // as written in the by-position node line
        const char* converted;
        const char* warned;  // the type word of the warning, or null
    } cases[] = {
        {nullptr, "2.5", "t0:2.5", nullptr},
        {nullptr, "five", "t0:0'five'", "float"},
        {"float", "unknown", "t0?:0", nullptr},
        {"DOUBLE", "2", "t1:2", nullptr},
        {"double", "\"q\"", "t1:0'q'", "double"},
        {"int", "five", "t2:0'five'", "int"},
        {"int", "3", "t2:3", nullptr},
        {"int", "unknown", "t2?:0", nullptr},
        {"boolean", "yes", "t3:1", nullptr},
        {"boolean", "OFF", "t3:0", nullptr},
        {"boolean", "maybe", "t3:0", "bool"},
        {"boolean", "2", "t3:1", nullptr},
        {"boolean", "0", "t3:0", nullptr},
        {"boolean", "\"yes\"", "t3:0", "bool"},
        {"string", "word", "t4'word'", nullptr},
        {"string", "\"a b\"", "t4'a b'", nullptr},
        {"string", "5", "t4''", "string"},
        {"vector", "word", "t5'word'", nullptr},
        {"vector", "\"q\"", "t5'q'", "user-defined"},
        {"vector", "5", "t5''", "user-defined"},
    };
    for (const Case& c : cases) {
        const std::string typeLine = c.type ? std::string("    const stiffness.type \"") + c.type + "\"\n" : "";
        ZaASFDocument asf;
        readASF(asf, skeletonText("", "  begin\n    id 5\n    name probe\n    direction 0 -1 0\n    length 1\n"
                                      "    axis 0 0 0 XYZ\n    dof rx\n    attr stiffness\n" + typeLine + "  end\n",
                                  "    ltibia probe\n"));
        ZaAMCDocument doc;
        readAMC(doc, std::string(":version 2.1\n:samples\n1\nprobe 7 ") + c.value + "\n");
        ASSERT_TRUE(errors().empty()) << errorText();
        doc.validateASFScale(asf);
        // Taken by reference, so the checks after the second run see what that run did to the
        // stored values.
        const ZaAMCValueList& values = doc.samples[0].dofGroups[0].values;
        EXPECT_EQ(valueText(values[0]), "t0:7") << c.value;
        EXPECT_EQ(valueText(values[1]), c.converted) << (c.type ? c.type : "") << " " << c.value;
        std::vector<std::string> expected;
        if (c.warned)
            expected = {std::string("W: The following roots/bones do not specify expected ") + c.warned +
                            " values for one or more attributes: probe",
                        "W: Converted amc attr values to expected types."};
        EXPECT_EQ(taggedOldestFirst(), expected) << (c.type ? c.type : "") << " " << c.value;
        ZtGlobalStatus().clear();
        // A second run converts and reports nothing more.
        const std::string once = valueText(values[1]);
        doc.validateASFScale(asf);
        EXPECT_EQ(valueText(values[1]), once);
        EXPECT_TRUE(taggedMessageTexts().empty()) << c.value;
        ZtGlobalStatus().clear();
    }
}

TEST_F(AMCValidate, AttributeWarningsComeInTypeOrder)
{
    // The attributes are declared as s u b i d f and each receives a value of the wrong kind:
    // numbers for s and u, quoted texts for the others. The warnings come out as double, float,
    // bool, int, string and user-defined, so neither the order of declaration nor that of the
    // values decides.
    ZaASFDocument asf;
    readASF(asf, skeletonText("",
                              "  begin\n    id 5\n    name probe\n    direction 0 -1 0\n    length 1\n"
                              "    axis 0 0 0 XYZ\n    attr s u b i d f\n    const s.type \"string\"\n"
                              "    const u.type \"other\"\n    const b.type \"boolean\"\n    const i.type \"int\"\n"
                              "    const d.type \"double\"\n  end\n",
                              "    ltibia probe\n"));
    // A type constant that is not a text counts as float.
    asf.findBone("probe")->addConst(ZaASFFloatConst(ZtStr("f.type"), 3.0f));
    ZaAMCDocument doc;
    readAMC(doc, ":version 2.1\n:samples\n1\nprobe 1 2 \"x\" \"x\" \"x\" \"x\"\n");
    doc.validateASFScale(asf);
    const std::string head = "W: The following roots/bones do not specify expected ";
    const std::string tail = " values for one or more attributes: probe";
    EXPECT_EQ(taggedOldestFirst(),
              (std::vector<std::string>{head + "double" + tail, head + "float" + tail, head + "bool" + tail,
                                        head + "int" + tail, head + "string" + tail, head + "user-defined" + tail,
                                        "W: Converted amc attr values to expected types."}));
}

TEST_F(AMCValidate, DOFValuesMustBeNumbers)
{
    ZaASFDocument asf;
    readASF(asf, skeletonText());
    ZaAMCDocument doc;
    // On the lfemur line the first three values are the DOFs rx ry rz and the fourth is stiffness.
    // The quoted "abc" therefore falls on ry, and soft is an attribute that the run does not
    // reach.
    readAMC(doc, ":version 2.1\n:samples\n1\nhips 1 2 3 4 5 6\nlfemur 1 \"abc\" 3 soft\n");
    doc.validateASFScale(asf);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Invalid value of \"abc\" for lfemur dof."}));
    // The values before the bad one were converted, the rest not.
    EXPECT_EQ(doc.samples[0].dofGroups[0].values[5].type, ZaAMCChannelValue::Float);
    EXPECT_EQ(doc.samples[0].dofGroups[1].values[0].type, ZaAMCChannelValue::Float);
    EXPECT_EQ(doc.samples[0].dofGroups[1].values[3].type, ZaAMCChannelValue::Word);
}

TEST_F(AMCValidate, OlderMotionAddressesTheRootAsRoot)
{
    ZaASFDocument asf;
    readASF(asf, skeletonText());
    ZaAMCDocument doc;
    // Without a :version line the motion calls the root "root" although the skeleton names it
    // hips, so x in sixth place is checked as the value for rz.
    readAMC(doc, ":fully-specified\n:degrees\n1\nroot 1 2 3 4 5 x\n");
    doc.validateASFScale(asf);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Invalid value of x for root dof."}));
    ZtGlobalStatus().clear();

    // With :version 2.1 the skeleton's own name counts. Nothing in it is called root, so the same
    // line is left unchecked and brings no message.
    ZaAMCDocument later;
    readAMC(later, ":version 2.1\n:samples\n1\nroot 1 2 3 4 5 x\n");
    later.validateASFScale(asf);
    EXPECT_TRUE(taggedMessageTexts().empty());
}

TEST_F(AMCValidate, ValuesAreCheckedAgainstTheReferenceWhenThereIsOne)
{
    ZaASFDocument plain;
    readASF(plain, skeletonText());
    ZaAMCDocument doc;
    readAMC(doc, ":version 2.1\n:asf-reference-begin\n" + skeletonText() + ":asf-reference-end\n:samples\n1\nltibia x\n");
    ASSERT_NE(doc.referenceASF, nullptr);
    ZaASFDocument other;
    // This skeleton has no ltibia. An error for ltibia can therefore come only from the reference
    // embedded in the motion, not from the skeleton passed in.
    readASF(other, ":version 2.10\n:root\n  name base\n  axis XYZ\n  order tx\n  position 0 0 0\n  orientation 0 0 0\n:hierarchy\n  begin\n  end\n");
    doc.validateASFScale(other);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Invalid value of x for ltibia dof."}));
}

TEST_F(AMCValidate, ASkeletonWithoutVersionStopsTheOlderMotionCheck)
{
    // Both documents are left as constructed, with nothing read into them. EXPECT_DEATH runs the
    // block in a child process, so the stop does not end the test program, and it matches the text
    // as a regular expression against the child's error output.
    EXPECT_DEATH(
        {
            ZaASFDocument asf;
            ZaAMCDocument doc;
            doc.checkValues(asf);
        },
        "Invalid case.");
}
