/*
 * Checks the header of a motion document apart from its samples: defaults, lookups, comparison,
 * default scale and offsets, renaming, loading of skeletons and resolving of units. Headers are
 * built in memory by setting fields directly, and the results are read back through the header's
 * own lookups. Scale factors and offsets share one rule: an entry with a null body is the default,
 * and an entry with a body belongs to that body alone. Loading skeletons is the one test that
 * needs files, and it reports through the global status that the fixture clears around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "AMCTestSupport.h"
#include "FormatsTestSupport.h"
#include "ZaAMCHeader.h"
#include "ZaASFDocument.h"
#include "ZtStatus.h"
#include "ZtStrMatcher.h"

namespace {

class AMCHeader : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// Passing a null pointer as body gives the default entry, which findTranslateOffset(ZtStr()) looks
// up.
ZaAMCTranslateOffset offset(const char* body, float x)
{
    ZaAMCTranslateOffset o;
    o.body = body;
    o.offset = ZtPoint(x, 0, 0);
    return o;
}

}  // namespace

TEST_F(AMCHeader, NewHeaderAndFrameRange)
{
    ZaAMCHeader h;
    EXPECT_TRUE(h.checkWord.isValid());
    EXPECT_EQ(h.version, 1.1f);
    EXPECT_EQ(h.samplesPerSecond, -1.0f);
    EXPECT_TRUE(h.startUnknown && h.endUnknown);
    EXPECT_EQ(h.lengthUnits.unit, 0);
    EXPECT_EQ(h.asfDocument, nullptr);
    ZaAMCFrameRange r;
    // Set against the header's state first, so the true seen below proves that getFrameRange
    // writes the flag.
    r.startUnknown = false;
    h.getFrameRange(r);
    EXPECT_TRUE(r.documentation.isNull());
    EXPECT_TRUE(r.startUnknown && r.endUnknown);
    EXPECT_EQ(r.framesPerSecond, 0.0f);

    // Both ends are unknown at this point, and a rate without a range is not taken over: the
    // header stays at 0. Once the end is known, the rate of 24 is kept.
    r.framesPerSecond = 30;
    h.setFrameRange(r);
    EXPECT_EQ(h.framesPerSecond, 0.0f);
    r.endUnknown = false;
    r.end = 100;
    r.framesPerSecond = 24;
    h.setFrameRange(r);
    EXPECT_EQ(h.end, 100.0f);
    EXPECT_TRUE(h.startUnknown);
    EXPECT_EQ(h.framesPerSecond, 24.0f);
    // A negative rate in the header is given out as 0, so callers see 0 for "no rate".
    h.framesPerSecond = -5;
    h.getFrameRange(r);
    EXPECT_EQ(r.framesPerSecond, 0.0f);
}

TEST_F(AMCHeader, ClearKeepsTheReferenceWriteMode)
{
    ZaAMCHeader h;
    h.referenceWriteMode = 2;
    h.version = 2.2f;
    h.name = std::string("walk");
    h.constants.push_back(new ZaAMCFloatConstant);
    h.clear();
    EXPECT_EQ(h.referenceWriteMode, 2);
    EXPECT_EQ(h.version, 1.1f);
    EXPECT_FALSE(h.name.isSet());
    EXPECT_TRUE(h.constants.empty());
    ZaAMCHeader copy;
    // Plain assignment takes the write mode along, unlike clear(), which resets the content around
    // it.
    copy = h;
    EXPECT_EQ(copy.referenceWriteMode, 2);
}

TEST_F(AMCHeader, Lookups)
{
    ZaAMCHeader h;
    ZaAMCTimecodeSpec a, b;
    a.name = "vitc";
    b.name = "ltc";
    h.timecodeSpecs = {a, b};
    int index = 0;
    EXPECT_NE(h.findTimecodeSpec(ZtStr("ltc"), &index), nullptr);
    EXPECT_EQ(index, 1);
    // Stream names are matched with their case. A failed search also sets the index to -1, so a
    // value from an earlier hit does not linger.
    EXPECT_EQ(h.findTimecodeSpec(ZtStr("LTC"), &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(h.removeTimecodeSpec(ZtStr("vitc")));
    EXPECT_STREQ(h.timecodeSpecs[0].name.chars(), "ltc");
    h.translateOffsets.append(offset("a", 1));
    h.translateOffsets.append(offset(nullptr, 2));
    // A null body finds the default entry, here the one with x = 2, and not the first entry in the
    // list.
    EXPECT_EQ(h.findTranslateOffset(ZtStr())->offset.x, 2.0f);
    EXPECT_TRUE(h.removeTranslateOffset(ZtStr("a")));
    EXPECT_FALSE(h.removeTranslateOffset(ZtStr("a")));
}

TEST_F(AMCHeader, Differences)
{
    ZaAMCHeader a, b;
    EXPECT_EQ(headerDifferences(a, b), std::vector<int>{});
    b.version = 2.1f;
    EXPECT_EQ(headerDifferences(a, b), std::vector<int>{1});
    b.version = 1.1f;

    // A default offset of zero moves nothing. It is still reported as a difference, in either
    // direction, yet equalsIgnoringDefaults lets it pass while operator== does not.
    b.translateOffsets.append(offset(nullptr, 0));
    EXPECT_EQ(headerDifferences(a, b), std::vector<int>{17});
    EXPECT_EQ(headerDifferences(b, a), std::vector<int>{17});
    EXPECT_TRUE(a.equalsIgnoringDefaults(b));
    EXPECT_FALSE(a == b);
    // With x = 1 the entry has an effect, so a different code is reported and
    // equalsIgnoringDefaults no longer accepts it.
    b.translateOffsets[0]->offset.x = 1;
    EXPECT_EQ(headerDifferences(a, b), std::vector<int>{16});
    EXPECT_FALSE(a.equalsIgnoringDefaults(b));
    a.translateOffsets.append(offset(nullptr, 1));
    EXPECT_EQ(headerDifferences(a, b), std::vector<int>{});

    // Entries match by body, not by position.
    a.translateOffsets.append(offset("x", 3));
    b.translateOffsets.append(offset("y", 0));
    b.translateOffsets.append(offset("x", 3));
    EXPECT_EQ(headerDifferences(a, b), std::vector<int>{17});

    ZaAMCScaleFactor one;
    one.body = "x";
    b.scaleFactors.append(one);
    ZaAMCRotateOffset rotate;
    rotate.angles = ZtPoint(0, 1, 0);
    a.rotateOffsets.append(rotate);
    EXPECT_EQ(headerDifferences(a, b), (std::vector<int>{17, 18, 21}));

    // Constants compare by name and node only.
    ZaAMCHeader c, d;
    auto* x = new ZaAMCFloatConstant;
    x->name = "k";
    x->value = 1;
    auto* y = new ZaAMCFloatConstant;
    y->name = "k";
    y->value = 2;
    c.constants.push_back(x);
    d.constants.push_back(y);
    EXPECT_TRUE(c == d);
    // A differing value went unnoticed above, but a differing node is a difference.
    d.constants[0]->node = "root";
    EXPECT_EQ(headerDifferences(c, d), std::vector<int>{22});

    ZtDArray<ZaAMCHeader::Difference> all;
    ZaAMCHeader::allDifferences(all);
    // The codes run from 0 to 23 in order, so the last entry equals its own index. A new kind of
    // difference has to change these numbers too.
    ASSERT_EQ(all.count(), 24);
    EXPECT_EQ(all[23], 23);
}

TEST_F(AMCHeader, DefaultScale)
{
    ZaAMCHeader h;
    EXPECT_FALSE(h.setDefaultScale(2.0f));   // version 1.1
    EXPECT_EQ(h.scaleFactors.count(), 0);
    h.version = 2.1f;
    // The result says whether the header changed. With no entry present, even 1.00005 is stored;
    // with an entry of 1.5 present, the same value counts as one and the entry is removed.
    EXPECT_TRUE(h.setDefaultScale(1.00005f));
    ASSERT_NE(h.findScaleFactor(ZtStr()), nullptr);
    EXPECT_EQ(h.findScaleFactor(ZtStr())->factor, 1.00005f);
    h.findScaleFactor(ZtStr())->factor = 1.5f;
    EXPECT_TRUE(h.setDefaultScale(1.00005f));
    EXPECT_EQ(h.findScaleFactor(ZtStr()), nullptr);
    EXPECT_FALSE(h.setDefaultScale(1.0f));
    EXPECT_TRUE(h.setDefaultScale(2.0f));
    // The difference from the stored 2.0 is too small to count, so nothing changes and the result
    // is false.
    EXPECT_FALSE(h.setDefaultScale(2.00001f));
    EXPECT_TRUE(h.setDefaultScale(3.0f));
    EXPECT_EQ(h.findScaleFactor(ZtStr())->factor, 3.0f);
}

TEST_F(AMCHeader, DefaultOffsetsNeedResolvedUnits)
{
    ZaAMCHeader h;
    h.version = 2.1f;
    // Axes are numbered from 1, so 1 2 3 stands for the order xyz and 3 2 1 for zyx.
    ZtArray<int> xyz;
    xyz.setSize(3);
    xyz[0] = 1;
    xyz[1] = 2;
    xyz[2] = 3;
    // Without resolved units the values cannot be expressed in the units of the header, so both
    // calls refuse and leave the lists empty.
    EXPECT_FALSE(h.setDefaultTranslateOffset(ZtPoint(1, 0, 0)));
    EXPECT_FALSE(h.setDefaultRotateOffset(ZtPoint(1, 0, 0), xyz));
    EXPECT_EQ(h.translateOffsets.count() + h.rotateOffsets.count(), 0);

    h.resolvedUnits.reset(new ZaAMCResolvedUnits);
    h.resolvedUnits->length = ZaASFUnits(1.0f, true, ZaASFUnits::Inches);
    h.resolvedUnits->angle = ZaASFUnits(1.0f, true, ZaASFUnits::Degrees);
    EXPECT_TRUE(h.setDefaultTranslateOffset(ZtPoint(2, 0, 0)));
    EXPECT_TRUE(h.findTranslateOffset(ZtStr())->offset.isClose(ZtPoint(2, 0, 0)));
    EXPECT_FALSE(h.setDefaultTranslateOffset(ZtPoint(2, 0, 0)));
    // A zero offset removes the default entry instead of storing zeros.
    EXPECT_TRUE(h.setDefaultTranslateOffset(ZtPoint(0, 0, 0)));
    EXPECT_EQ(h.translateOffsets.count(), 0);

    // The angles are passed in radians and stored in the header's resolved unit: 0.5 becomes about
    // 28.65 degrees.
    EXPECT_TRUE(h.setDefaultRotateOffset(ZtPoint(0.5f, 0, 0), xyz));
    EXPECT_NEAR(h.findRotateOffset(ZtStr())->angles.x, 0.5f * 57.295776f, 1e-3);
    // Another order gives the same rotation in the entry's order.
    ZtArray<int> zyx(xyz);
    // Only x is turned, so the order of the axes makes no difference and the call reports no
    // change.
    zyx[0] = 3;
    zyx[2] = 1;
    EXPECT_FALSE(h.setDefaultRotateOffset(ZtPoint(0.5f, 0, 0), zyx));
    EXPECT_TRUE(h.setDefaultRotateOffset(ZtPoint(0, 0, 0), xyz));
    EXPECT_EQ(h.rotateOffsets.count(), 0);
}

TEST_F(AMCHeader, RenamingBodies)
{
    ZaAMCHeader h;
    ZaAMCTimecodeSpec stream;
    // The stream carries the same text as the body on purpose: bodies are renamed, while the
    // stream's own name has to stay.
    stream.name = "femur";
    stream.bodies = {ZtStr("femur")};
    h.timecodeSpecs = {stream};
    ZaAMCScaleFactor scale;
    scale.body = "femur";
    h.scaleFactors.append(scale);
    h.scaleFactors.append(ZaAMCScaleFactor());
    ZaAMCASFScaleSection section;
    section.body = "root";
    ZaAMCASFScale entry;
    entry.name = "femur";
    section.entries.push_back(entry);
    h.asfScaleSections.append(section);
    ZtNameRewriter rule;
    rule.setPrefixes(ZtStr(""), ZtStr("l_"));
    h.renameBodies(rule);
    EXPECT_STREQ(h.timecodeSpecs[0].bodies[0].chars(), "l_femur");
    EXPECT_STREQ(h.timecodeSpecs[0].name.chars(), "femur");
    EXPECT_STREQ(h.scaleFactors[0]->body.chars(), "l_femur");
    // The default scale factor has no body, and renaming must not give it one.
    EXPECT_TRUE(h.scaleFactors[1]->body.isNull());
    EXPECT_STREQ(h.asfScaleSections[0]->body.chars(), "l_root");
    EXPECT_STREQ(h.asfScaleSections[0]->entries[0].name.chars(), "l_femur");
}

TEST_F(AMCHeader, LoadingTheSkeletons)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/amcheaderXXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name;
    const std::string asf = dir + "/arm.asf";
    const std::string text = readFile(RIGSMITH_FIXTURES "/arm21.asf");
    ASSERT_FALSE(text.empty());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(asf) << text;

    ZaAMCHeader h;
    h.asfPath = std::string(asf);
    h.loadASFReferences();
    EXPECT_EQ(h.asfDocument, nullptr);   // below version 2.1
    h.version = 2.1f;
    // From here the header has both sources, a path and embedded text. They are parsed into
    // separate documents, asfDocument and referenceASF.
    h.asfReferenceText = text;
    h.loadASFReferences();
    EXPECT_EQ(errorText(), "");
    ASSERT_NE(h.asfDocument, nullptr);
    ASSERT_NE(h.referenceASF, nullptr);
    EXPECT_NE(h.asfDocument->findBone("humerus"), nullptr);
    EXPECT_NE(h.referenceASF->findBone("radius"), nullptr);
    ZaAMCHeader copy(h);
    // The copy holds its own parsed skeleton, and the two headers still compare as equal.
    EXPECT_NE(copy.asfDocument.get(), h.asfDocument.get());
    EXPECT_TRUE(copy == h);

    unlink(asf.c_str());
    rmdir(dir.c_str());
    // Loading again with the file gone has to drop the skeleton loaded before, so that no stale
    // one is left behind.
    h.loadASFReferences();
    EXPECT_EQ(h.asfDocument, nullptr);
    EXPECT_EQ(h.referenceASF, nullptr);   // not parsed after the failure
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Unable to read the ASF file specified in the AMC.");

    ZtGlobalStatus().clear();
    // With the path gone only the embedded text is tried, so the failure reported comes from its
    // unknown key word.
    h.asfPath.reset();
    h.asfReferenceText = std::string(":version 2.10\n:bogus\n");
    h.loadASFReferences();
    EXPECT_EQ(h.referenceASF, nullptr);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Unable to read ASF reference specified in the AMC.");
}

TEST_F(AMCHeader, ResolvedUnits)
{
    ZaASFDocument asf;
    asf.header.lengthUnits = ZaASFUnits(1.0f, true, ZaASFUnits::Centimetres);
    ZaAMCHeader h;
    h.angleUnits = ZaASFUnits(2.0f, false, ZaASFUnits::Radians);
    ZaAMCResolvedUnits units;
    // A unit set in the header wins, with its factor; one left unset comes from the skeleton. Here
    // the angle is the header's and the length is the skeleton's, while neither sets a mass.
    ZaAMCResolveUnits(units, asf, h);
    EXPECT_EQ(units.length.unit, ZaASFUnits::Centimetres);
    EXPECT_EQ(units.angle.unit, ZaASFUnits::Radians);
    EXPECT_EQ(units.angle.factor, 2.0f);
    EXPECT_EQ(units.mass.unit, 3);
}
