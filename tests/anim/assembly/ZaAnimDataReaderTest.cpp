/*
 * Exercises ZaAnimData as the reader and writer of the "Zel Animation File" text format. Text goes
 * in through load, read or readText and comes back out through save or written, so a test can
 * check both the parsed fields and the rewritten text. Sub-animations named by path take a second
 * step: load records their paths, and loadSubAnimations then follows them from file to file.
 * Errors land in the global status, newest first, and reading stops once one is newest, which ties
 * the tests to a clean status.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AssemblyTestSupport.h"
#include "ZaAnimData.h"
#include "ZtFrameRate.h"
#include "ZtStatus.h"

namespace {

// An error left by another test would cut reading short here, so the status is cleared before each
// test; clearing it afterwards protects whichever test runs next.
class ZaAnimDataReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// The ASF fixture field by field, with the data directory's variable as given.
void expectAsfFixture(const ZaAnimData& data, const std::string& dataDir)
{
    EXPECT_EQ(ZaAnimData::KindASF, data.kind);
    // Loading does not record the description's own file name here; path is filled for a
    // sub-animation given by file.
    EXPECT_TRUE(data.path.isNull());
    // When the variable is unset, dataDir is the literal text "$ORVAN_DATA_DIR": an unknown
    // variable stays in the path unexpanded.
    EXPECT_EQ(dataDir + "/skeletons/actor.asf", data.asf.path().chars());
    EXPECT_EQ(0, data.asf.time());
    EXPECT_EQ(std::string("/takes/walk.amc"), data.amc.path().chars());
    EXPECT_TRUE(data.skinUnitsSet);
    EXPECT_EQ(Centimeters, data.skinUnits);
    // Fatal because the elements are indexed below. Inside a helper a failed ASSERT returns from
    // the helper alone; the calling test carries on.
    ASSERT_EQ(2, data.additionalSkins.count());
    const ZaASFSkin& head = data.additionalSkins[0];
    EXPECT_EQ(dataDir + "/skins/head.obj", head.path.path().chars());
    EXPECT_EQ(std::string("head"), head.name.chars());
    EXPECT_EQ(std::string("neck"), head.link.chars());
    EXPECT_EQ(ZaASFUnits::Millimetres, head.units.unit);
    // With multiply false the factor divides, so 2.5 has the opposite effect to the multiplying
    // units of the second skin.
    EXPECT_FALSE(head.units.multiply);
    EXPECT_FLOAT_EQ(2.5f, head.units.factor);
    EXPECT_EQ(std::string("L_"), head.prefixFrom.chars());
    EXPECT_EQ(std::string("left_"), head.prefixTo.chars());
    // Null says that no suffix pair was given, which differs from an empty string, a replacement
    // by nothing.
    EXPECT_TRUE(head.suffixFrom.isNull());
    EXPECT_TRUE(head.suffixTo.isNull());
    EXPECT_FALSE(head.fromImportingFile);
    const ZaASFSkin& hands = data.additionalSkins[1];
    EXPECT_EQ(ZaASFUnits::Inches, hands.units.unit);
    EXPECT_TRUE(hands.units.multiply);
    EXPECT_TRUE(hands.prefixFrom.isNull());
    EXPECT_TRUE(data.enabledSkinsGiven);
    ASSERT_EQ(2, data.enabledSkins.count());
    // The list holds skin positions, not flags: the skins at 0 and 2 are on, the one at 1 is off.
    EXPECT_EQ(0, data.enabledSkins[0]);
    EXPECT_EQ(2, data.enabledSkins[1]);
    EXPECT_EQ(dataDir + "/audio/take1.wav", data.audioFile.path().chars());
    EXPECT_FALSE(data.audioEnabled);
    EXPECT_EQ(ZtFrameRate25, data.audioTimecodeRate);
    EXPECT_FALSE(data.audioOffsetSet);
    ASSERT_EQ(2, data.timecodeStreams.count());
    EXPECT_EQ(std::string("master"), data.timecodeStreams[0].name.chars());
    const ZtTimecodeStream* face = data.findTimecodeStream("face");
    ASSERT_NE(nullptr, face);
    ASSERT_EQ(2, face->bodies.count());
    EXPECT_EQ(std::string("jaw"), face->bodies[1].chars());
    EXPECT_FLOAT_EQ(59.94f, face->rate);
    EXPECT_EQ(-1, face->dropFrame);
    ASSERT_EQ(1, data.subAnimations.count());
    const ZaAnimData* sub = *data.subAnimations[0];
    EXPECT_EQ(ZaAnimData::KindBVH, sub->kind);
    // A sub-animation written inline has no file of its own, hence no path.
    EXPECT_TRUE(sub->path.isNull());
    EXPECT_EQ(std::string("rhand"), sub->parentBody.chars());
    // A relative path is kept as written, not resolved against the description's directory.
    EXPECT_EQ(std::string("props/sword.bvh"), sub->bvh.path().chars());
    EXPECT_EQ(Centimeters, sub->linearUnits);
    ZtPoint t;
    sub->translation(t);
    EXPECT_FLOAT_EQ(1.5f, t.x);
    EXPECT_FLOAT_EQ(0.0f, t.y);
    EXPECT_FLOAT_EQ(-2.0f, t.z);
    ASSERT_NE(nullptr, data.findUserData("TAKE_NOTE"));
    EXPECT_EQ(std::string("second try"), data.findUserData("TAKE_NOTE")->value().chars());
    ASSERT_NE(nullptr, data.findUserData("CAPTURE.SESSION"));
    EXPECT_EQ(std::string("12"), data.findUserData("CAPTURE.SESSION")->value().chars());
    // Reading in a new timecode stream marks the data as modified along the way, so load has to
    // end by leaving it unmodified.
    EXPECT_FALSE(data.isModified());
}

// Loads and saves the same file with the data directory's variable set and unset. The bytes must
// match both times: a set variable is expanded on reading and put back on writing, an unset one
// passes through as text.
TEST_F(ZaAnimDataReaderTest, AsfDescriptionLoadsFieldByFieldAndSavesByteForByte)
{
    const std::string original = readFile(fixture("asf_description.anm"));
    ASSERT_FALSE(original.empty());
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The cast gives both elements one type; a bare nullptr beside a string literal would leave
    // the list's element type undeducible.
    for (const char* dataDir : {"/data/studio", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(dataDir ? dataDir : "unset");
        // Unset so that a value from the surrounding environment cannot take part in expanding or
        // collapsing paths.
        ScopedEnv zel("ZEL_DATA_DIR", nullptr);
        ScopedEnv orvan("ORVAN_DATA_DIR", dataDir);
        ZaAnimData data;
        RecordingClient client;
        data.addClient(&client);
        data.load(fixture("asf_description.anm").c_str());
        EXPECT_EQ(Messages{}, messages());
        expectAsfFixture(data, dataDir ? dataDir : "$ORVAN_DATA_DIR");
        const std::string out = dir.at("saved.anm");
        data.save(out.c_str());
        EXPECT_EQ(Messages{}, messages());
        EXPECT_EQ(original, readFile(out));
        // The client is declared after data and is destroyed first, so it must be detached before
        // the scope ends or data would keep a dangling pointer.
        data.removeClient(&client);
    }
}

// The title line and then the version line have to pass before any entry is read. Each refusal
// adds a general message on top of the one naming the cause.
TEST_F(ZaAnimDataReaderTest, HeaderChecks)
{
    struct Case
    {
        std::string text;
        Messages expected;   // newest first; empty: accepted
    };
    const std::string title = "Zel Animation File";
    // The title line may hold up to 79 characters. The title itself has 18, so 61 added characters
    // pass and 62 are refused. Extra words after the title are allowed, the "v" must be lower
    // case, and any version tried other than 1.00 is refused, 1.01 included.
    const Case cases[] = {
        {title + "\nv1.00\n", {}},
        {title + " made by hand\nv1.00\n", {}},
        {title + std::string(79 - title.size(), 'x') + "\nv1.00\n", {}},
        {title + std::string(80 - title.size(), 'x') + "\nv1.00\n",
         {"File is not a valid animation file.", "Unable to read from file."}},
        {"", {"File is not a valid animation file.", "Unable to read from file."}},
        {"Zel Animation Fil\nv1.00\n", {"File is not a valid animation file.", "Invalid datafile type."}},
        {title + "\n", {"File is not a valid animation file.", "Unable to read version identifier."}},
        {title + "\nV1.00\n", {"File is not a valid animation file.", "Version identifier not found."}},
        {title + "\nvx\n", {"File is not a valid animation file.", "Unable to read datafile version number."}},
        {title + "\nv1.01\n",
         {"File is not a valid animation file.",
          "Unsupported datafile version 1.01. Application supports version 1.00."}},
        {title + "\nv2.00\nMODEL: a\n",
         {"File is not a valid animation file.",
          "Unsupported datafile version 2.00. Application supports version 1.00."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZtGlobalStatus().clear();
        ZaAnimData data;
        std::istringstream in(c.text);
        data.read(in);
        EXPECT_EQ(c.expected, messages());
    }
    float version = 0.0f;
    ZaAnimData data;
    // Calls the two halves of read separately. The header must consume the version line to its
    // end, trailing words included, or the body would start in the middle of it.
    std::istringstream in(title + "\nv1.00 trailing words\nMODEL: m.mdl\n");
    EXPECT_TRUE(data.readHeader(in, &version));
    EXPECT_EQ(1.0f, version);
    data.readBody(in);
    EXPECT_EQ(std::string("m.mdl"), data.model.path().chars());
}

// Each enclosing section adds its own message as the error passes outwards. With the newest first,
// a stack therefore reads from the outermost section down to the actual cause.
TEST_F(ZaAnimDataReaderTest, EntryErrorsGiveTheirMessageStacks)
{
    struct Case
    {
        const char* body;
        Messages expected;   // newest first
    };
    // A few limits to note: BVH with SkeletonUnits is refused in either order, so the check sits
    // on both entries. A rotation of "1 2" gets through X and Y and fails on Z. 1e300 parses as a
    // number but exceeds the range of a float. A scale component of 0 is refused, as is a unit
    // factor as small as 0.00001.
    const Case cases[] = {
        {"MODEL: a.mdl\nASF: b.asf\n", {"Invalid mixing of ASF, Orvan, HTR, or BVH elements."}},
        {"ASF: b.asf\nMOTION: m.mot\n", {"Invalid mixing of ASF, Orvan, HTR, or BVH elements."}},
        {"ADDITIONAL_SKINS {\n  SKIN {\n    PATH: a.obj\n    NAME: a\n  }\n}\n",
         {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.", "No LINK specified."}},
        {"ADDITIONAL_SKINS {\n  SKIN {\n    NAME: a\n  }\n}\n",
         {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.", "No PATH specified."}},
        {"ADDITIONAL_SKINS {\n SKIN {\n PATH: a\n NAME: a\n LINK: b\n UNITS {\n TYPE: inch\n }\n }\n}\n",
         {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.",
          "Unable to read UNITS section.", "Invalid value for TYPE."}},
        {"ADDITIONAL_SKINS {\n SKIN {\n PATH: a\n NAME: a\n LINK: b\n UNITS {\n FACTOR: 0.00001\n }\n }\n}\n",
         {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.",
          "Unable to read UNITS section.", "Invalid value for FACTOR."}},
        {"ADDITIONAL_SKINS {\n SKIN {\n PATH: a\n NAME: a\n LINK: b\n UNITS {\n OPERATION: TIMES\n }\n }\n}\n",
         {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.",
          "Unable to read UNITS section.", "Invalid value for OPERATION."}},
        {"ADDITIONAL_SKINS {\n SKIN {\n PATH: a\n NAME: a\n LINK: b\n NAME_FILTER {\n"
         " WITH_SUFFIX: _r\n }\n }\n}\n",
         {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.",
          "Unable to read NAME_FILTER section.", "Unable to read value for WITH_SUFFIX.", "'\"' expected."}},
        {"LINEAR_UNITS: inches\n", {"Invalid value for LINEAR_UNITS."}},
        {"LINEAR_UNITS: SkeletonUnits\n", {"Invalid value for LINEAR_UNITS."}},
        {"SKIN_UNITS: Feet\n", {"Invalid value for SKIN_UNITS."}},
        {"SKIN_UNITS: SkeletonUnits\nBVH: a.bvh\n", {"BVH animations can not have SKIN_UNITS set to SkeletonUnits."}},
        {"BVH: a.bvh\nSKIN_UNITS: SkeletonUnits\n", {"BVH animations can not have SKIN_UNITS set to SkeletonUnits."}},
        {"TRANSLATION: 1 2 3 4\n", {"Invalid value \"1 2 3 4\" for TRANSLATION."}},
        {"ROTATION: 1 2\n", {"Invalid value \"1 2\" for ROTATION.", "Invalid Z component", "No value given."}},
        {"SCALE: 1 0 1\n", {"Animation SCALE components must be greater than zero."}},
        {"FRAME_RATE: fast\n", {"Invalid value \"fast\" for FRAME_RATE."}},
        {"FRAME_RATE: 1e300\n", {"Invalid value \"1e300\" for FRAME_RATE."}},
        {"REPLACE_TRANSFORMS_WITH_AMC_VALUES: maybe\n",
         {"Invalid value for REPLACE_TRANSFORMS_WITH_AMC_VALUES.", "Invalid boolean value."}},
        {"AUDIO {\n  OFFSET: soon\n}\n", {"Invalid value for OFFSET in AUDIO section."}},
        {"AUDIO {\n  ENABLED: perhaps\n}\n",
         {"Invalid value for ENABLED in AUDIO section.", "Invalid boolean value."}},
        {"AUDIO {\n  TIMECODE_RATE: 31\n}\n",
         {"Invalid value for TIMECODE_RATE in AUDIO section.", "Unsupported timecode rate."}},
        {"AUDIO {\n  VOLUME: 3\n}\n", {"Invalid keyword \"VOLUME\" in AUDIO section."}},
        {"AUDIO {\n  loud\n}\n", {"Invalid keyword \"loud\" in AUDIO section."}},
        {"TIMECODE_STREAM {\n  FRAMES_PER_SECOND: 25\n}\n",
         {"Unable to read TIMECODE_STREAM section.", "No NAME specified."}},
        {"TIMECODE_STREAM {\n  NAME: a\n  DROP_FRAME: sometimes\n}\n",
         {"Unable to read TIMECODE_STREAM section.", "Invalid value \"sometimes\" for DROP_FRAME."}},
        {"TIMECODE_STREAM {\n  NAME: a\n  FRAMES_PER_SECOND: x\n}\n",
         {"Unable to read TIMECODE_STREAM section.", "Invalid value \"x\" for FRAMES_PER_SECOND."}},
        {"ANIMATION {\n  MODEL: a.mdl\n  ASF: a.asf\n}\n",
         {"Unable to read inlined sub animation.", "Invalid mixing of ASF, Orvan, HTR, or BVH elements."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new object for each case, so no source entry of an earlier case can cause a mixing
        // error.
        ZaAnimData data;
        readText(data, c.body);
        EXPECT_EQ(c.expected, messages());
    }
}

// Reading stops after the first entry that leaves an error newest: one of its own, or one
// left there before the call.
TEST_F(ZaAnimDataReaderTest, ReadingStopsAfterTheFirstEntryThatLeavesAnErrorNewest)
{
    ZaAnimData data;
    ZtGlobalStatus().clear();
    ZtError("An older error.");
    std::istringstream in("Zel Animation File\nv1.00\nPARENT_BODY: a\nMODEL: m.mdl\n");
    data.read(in);
    // The status is looked at after an entry has been stored, not before, so even with an older
    // error standing the first entry gets through and MODEL, the second, does not.
    EXPECT_EQ(std::string("a"), data.parentBody.chars());
    EXPECT_TRUE(data.model.path().isNull());
    EXPECT_EQ(Messages{"An older error."}, messages());

    // ASF clashes with the MODEL before it and raises the error. MAPPING is then never read, while
    // the model that was already stored stays.
    readText(data, "MODEL: m.mdl\nASF: s.asf\nMAPPING: later.map\n");
    EXPECT_TRUE(data.mapping.path().isNull());
    EXPECT_EQ(std::string("m.mdl"), data.model.path().chars());
}

// Each readText starts from an empty description, so the steps are independent although they share
// one object. They cover which entry decides the kind, what is stored, and which stored values are
// written back.
TEST_F(ZaAnimDataReaderTest, KindsAndSourceEntries)
{
    ZaAnimData data;
    readText(data, "");
    EXPECT_EQ(Messages{}, messages());
    EXPECT_EQ(ZaAnimData::KindOwnFiles, data.kind);
    EXPECT_TRUE(data.hasDefaultTimecodeStreams());
    // Untouched defaults are not written, so an empty description is just its two header lines.
    EXPECT_EQ("Zel Animation File\nv1.00\n", written(data));

    // BVH decides the kind, and the MODEL after it is stored without a mixing error. Saving then
    // leaves out both model and notes, but writes LINEAR_UNITS although the text never gave it.
    readText(data, "BVH: a.bvh\nMODEL: m.mdl\nNOTES: kept\n");
    EXPECT_EQ(Messages{}, messages());
    EXPECT_EQ(ZaAnimData::KindBVH, data.kind);
    EXPECT_EQ(std::string("m.mdl"), data.model.path().chars());
    EXPECT_EQ(std::string("kept"), data.notes.chars());
    EXPECT_EQ("Zel Animation File\nv1.00\nBVH: a.bvh\nLINEAR_UNITS: Inches\n", written(data));

    // None of these entries names a source, so the kind stays at its default.
    readText(data, "PARENT_BODY: p\nFRAME_RATE: 24\nNOTES: first\n");
    EXPECT_EQ(ZaAnimData::KindOwnFiles, data.kind);

    // Compression endings are dropped from SKIN, AMC and MODEL paths, but the HTR path keeps its
    // ".gz".
    readText(data, "SKIN: s.obj.gz\nHTR: a.htr.gz\nAMC: m.amc.Z\n");
    EXPECT_EQ(ZaAnimData::KindHTR, data.kind);
    EXPECT_EQ(std::string("s.obj"), data.skin.path().chars());
    EXPECT_EQ(std::string("a.htr.gz"), data.htr.path().chars());
    EXPECT_EQ(std::string("m.amc"), data.amc.path().chars());
    readText(data, "MODEL: x.mdl.gz\n");
    EXPECT_EQ(std::string("x.mdl"), data.model.path().chars());

    // An empty MODEL leaves a null path and is not written again; an empty EMGMAP is stored as an
    // empty, non-null path and does come back out. The output also puts MAPPING first, so entries
    // are written in a fixed order and not as they were read.
    readText(data, "MODEL:\nEMGMAP:\nMAPPING: m.map\n");
    EXPECT_TRUE(data.model.path().isNull());
    EXPECT_EQ(std::string(""), data.emgMap.path().chars());
    EXPECT_FALSE(data.emgMap.path().isNull());
    EXPECT_EQ("Zel Animation File\nv1.00\nMAPPING: m.map\nEMGMAP: \n", written(data));

    // Tokens that are not numbers and negative positions are dropped, and the rest of the list is
    // still read.
    readText(data, "ENABLED_SKINS: 0 x -1 3\n");
    ASSERT_EQ(2, data.enabledSkins.count());
    EXPECT_EQ(0, data.enabledSkins[0]);
    EXPECT_EQ(3, data.enabledSkins[1]);

    // Both "yes" and "1" count as true. The two flags are held in memory, but this ASF description
    // is saved without them.
    readText(data, "REPLACE_TRANSFORMS_WITH_AMC_VALUES: yes\nREPLACE_FRAME_OFFSET_WITH_AMC_VALUE: 1\nASF: a.asf\n");
    EXPECT_TRUE(data.replaceTransforms);
    EXPECT_TRUE(data.replaceFrameOffset);
    EXPECT_EQ("Zel Animation File\nv1.00\nASF: a.asf\n", written(data));

    // The last line counts even without a newline at its end.
    readText(data, "MOTION: last.mot");
    EXPECT_EQ(std::string("last.mot"), data.motion.path().chars());
}

TEST_F(ZaAnimDataReaderTest, PathsExpandWhenReadAndCollapseWhenWritten)
{
    ScopedEnv zel("ZEL_DATA_DIR", nullptr);
    // The trailing slash is deliberate: expanding "$ORVAN_DATA_DIR/m.mdl" must not produce a
    // double slash, and collapsing must still recognise the directory.
    ScopedEnv orvan("ORVAN_DATA_DIR", "/data/dir/");
    ScopedEnv take("TAKE", "walk");
    ZaAnimData data;
    readText(data, "MODEL: $ORVAN_DATA_DIR/m.mdl\nMOTION: /data/dir/$TAKE/1.mot\nMAPPING: /data/directory/x.map\n"
                   "ANIMATION: $ORVAN_DATA_DIR/sub.anm\n");
    EXPECT_EQ(std::string("/data/dir/m.mdl"), data.model.path().chars());
    EXPECT_EQ(std::string("/data/dir/walk/1.mot"), data.motion.path().chars());
    EXPECT_EQ(std::string("/data/dir/sub.anm"), (*data.subAnimations[0])->path.chars());
    // Collapsing works on whole directory names, so "/data/directory" is left alone although it
    // begins with "/data/dir". The motion path gains the variable even though it was read without
    // it, while $TAKE stays expanded as "walk".
    EXPECT_EQ("Zel Animation File\nv1.00\nMODEL: $ORVAN_DATA_DIR/m.mdl\nMAPPING: /data/directory/x.map\n"
              "MOTION: $ORVAN_DATA_DIR/walk/1.mot\nANIMATION: $ORVAN_DATA_DIR/sub.anm\n",
              written(data));
}

// An OFFSET in the AUDIO section is read as the description's frame offset. Saving writes it as
// FRAME_OFFSET and no longer inside the section, so the value moves on the first save.
TEST_F(ZaAnimDataReaderTest, AudioOffsetMovesIntoTheFrameOffset)
{
    ZaAnimData data;
    readText(data, "AUDIO {\n  FILENAME: a.wav\n  OFFSET: 25\n}\n");
    EXPECT_EQ(Messages{}, messages());
    EXPECT_TRUE(data.audioOffsetSet);
    EXPECT_EQ(25, data.audioOffset);
    EXPECT_EQ(25, data.frameOffset());
    EXPECT_TRUE(data.audioChanged());
    EXPECT_EQ("Zel Animation File\nv1.00\nAUDIO {\n  FILENAME: a.wav\n  ENABLED: true\n}\nFRAME_OFFSET: 25\n",
              written(data));

    // The one-line form gives just the file name.
    readText(data, "AUDIO: b.wav\n");
    EXPECT_EQ(std::string("b.wav"), data.audioFile.path().chars());
    EXPECT_TRUE(data.audioChanged());
}

// Streams are keyed by name. A default "master" stream exists from the start, so the first block
// updates it in place and the count stays 1, while a new name is appended and reported to the
// clients.
TEST_F(ZaAnimDataReaderTest, TimecodeStreams)
{
    ZaAnimData data;
    RecordingClient client;
    data.addClient(&client);
    readText(data, "TIMECODE_STREAM {\n  NAME: master\n  FRAMES_PER_SECOND: 25\n  DROP_FRAME: 0\n}\n");
    EXPECT_EQ(Messages{}, messages());
    ASSERT_EQ(1, data.timecodeStreams.count());
    EXPECT_EQ(25.0f, data.timecodeStreams[0].rate);
    EXPECT_EQ(std::vector<std::string>{}, client.calls);   // a known name marks nothing
    EXPECT_EQ("Zel Animation File\nv1.00\nTIMECODE_STREAM {\n  NAME: master\n  FRAMES_PER_SECOND: 25\n"
              "  DROP_FRAME: false\n}\n",
              written(data));

    // Spaces inside a name are removed, giving "face". Body names are split at runs of spaces, so
    // the double space adds no empty entry.
    readText(data, "TIMECODE_STREAM {\n  NAME: f a c e\n  BODIES: jaw  head\n}\n");
    ASSERT_EQ(2, data.timecodeStreams.count());
    EXPECT_EQ(std::string("face"), data.timecodeStreams[1].name.chars());
    EXPECT_EQ(2, data.timecodeStreams[1].bodies.count());
    // A rate of 0 and a drop-frame value of -1 stand for "not given".
    EXPECT_EQ(0.0f, data.timecodeStreams[1].rate);
    EXPECT_EQ(-1, data.timecodeStreams[1].dropFrame);
    EXPECT_EQ((std::vector<std::string>{"modified", "changed"}), client.calls);

    // A failed block leaves the streams as they were.
    data.clear();
    readText(data, "TIMECODE_STREAM {\n  NAME: a\n}\nTIMECODE_STREAM {\n  NAME: a\n  FRAMES_PER_SECOND: 25\n"
                   "  DROP_FRAME: x\n}\n");
    ASSERT_EQ(2, data.timecodeStreams.count());
    // The failed block had already parsed 25 before DROP_FRAME went wrong. A rate still at 0 shows
    // that a block is applied as a whole or not at all.
    EXPECT_EQ(0.0f, data.timecodeStreams[1].rate);
    data.removeClient(&client);
}

TEST_F(ZaAnimDataReaderTest, AFailedSkinBlockKeepsTheSkins)
{
    ZaAnimData data;
    readText(data, "ADDITIONAL_SKINS {\n  SKIN {\n    PATH: a.obj\n    NAME: a\n    LINK: b\n  }\n}\n");
    ASSERT_EQ(1, data.additionalSkins.count());
    // The block has no LINK and fails. The existing list must survive, so the new skins may
    // replace it only once the whole section has been read.
    data.readEntry("ADDITIONAL_SKINS", "SKIN {\n PATH: c.obj\n NAME: c\n}\n", false);
    ASSERT_EQ(1, data.additionalSkins.count());
    EXPECT_EQ(std::string("a"), data.additionalSkins[0].name.chars());
    // Centimetres is the unit when a skin has no UNITS section.
    EXPECT_EQ(ZaASFUnits::Centimetres, data.additionalSkins[0].units.unit);
}

// Guards the nesting limit for blocks written inside one another. The count of 101 is the top
// description plus its 100 levels.
TEST_F(ZaAnimDataReaderTest, InlineAnimationsNestAHundredLevelsAndNoDeeper)
{
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "ANIMATION {\n";
        text += "PARENT_BODY: deepest\n";
        for (int i = 0; i < levels; ++i)
            text += "}\n";
        return text;
    };
    ZaAnimData data;
    readText(data, nested(100));
    EXPECT_EQ(Messages{}, messages());
    EXPECT_EQ(101, data.animationCount());

    readText(data, nested(101));
    Messages got = messages();
    // Level 101 raises the one message about depth, the oldest and so at the back, and each of the
    // 101 enclosing blocks adds its own: 102 in all.
    ASSERT_EQ(102u, got.size());
    EXPECT_EQ("Inline sub animations are nested too deeply (more than 100 levels).", got.back());
    for (size_t i = 0; i + 1 < got.size(); ++i)
        EXPECT_EQ("Unable to read inlined sub animation.", got[i]);
    // Nothing of the failed tree is attached; just the top description is left.
    EXPECT_EQ(1, data.animationCount());
}

// A trailing backslash joins the next line to the value, keeping the line break. That earns a
// warning, and since a warning does not stop reading, MODEL is still stored.
TEST_F(ZaAnimDataReaderTest, JoinedNameWarnsAndReadingGoesOn)
{
    ZaAnimData data;
    readText(data, "NAME: first\\\nsecond\nMODEL: m.mdl\n");
    EXPECT_EQ(Messages{"W: The value for NAME is the result of joining multiple lines due to a trailing \"\\\" "
                       "character. This may have caused a loss of data.\n  The resulting value of NAME is: "
                       "\"first\nsecond\""},
              messages());
    EXPECT_EQ(std::string("m.mdl"), data.model.path().chars());
}

// The file has to open before the old contents are given up, so a failed load keeps the earlier
// model.
TEST_F(ZaAnimDataReaderTest, LoadFailuresLeaveTheDescriptionAlone)
{
    ZaAnimData data;
    readText(data, "MODEL: kept.mdl\n");
    data.load("/nonexistent/none.anm");
    EXPECT_FALSE(messages().empty());
    EXPECT_EQ(std::string("kept.mdl"), data.model.path().chars());
}

// ---------------------------------------------------------------------------------------
// Sub-animations given by path

class SubAnimationTest : public ZaAnimDataReaderTest
{
protected:
    // Puts the two header lines before the body, so tests give entries alone. Files named by
    // others may be written later, as long as they exist when loadSubAnimations runs.
    std::string write(const char* name, const std::string& body)
    {
        const std::string path = dir.at(name);
        writeFile(path, "Zel Animation File\nv1.00\n" + body);
        return path;
    }
    ScratchDir dir;
};

// The top description does not know its own path after load, so the loop shows one level later:
// the first sub-animation loads a.anm, and its own entry for the same path is recognised and left
// unloaded.
TEST_F(SubAnimationTest, AFileNamingItselfWarnsOnceOneLevelDown)
{
    ASSERT_FALSE(dir.path().empty());
    const std::string a = dir.at("a.anm");
    write("a.anm", "ANIMATION: " + a + "\n");
    ZaAnimData data;
    data.load(a.c_str());
    data.loadSubAnimations();
    EXPECT_EQ(Messages{"W: Animation file \"" + a + "\" includes itself."}, messages());
    ASSERT_EQ(1, data.subAnimations.count());
    const ZaAnimData* sub = *data.subAnimations[0];
    EXPECT_EQ(a, sub->path.chars());
    ASSERT_EQ(1, sub->subAnimations.count());
    EXPECT_EQ(0, (*sub->subAnimations[0])->subAnimations.count());   // not loaded
    EXPECT_FALSE(data.isModified());
}

TEST_F(SubAnimationTest, ALoopSpeltTwoWaysWarnsOnce)
{
    ASSERT_FALSE(dir.path().empty());
    const std::string a = dir.at("a.anm");
    const std::string b = dir.at("b.anm");
    // A symbolic link may be made before its target exists; a.anm is written on the next line.
    ASSERT_EQ(0, symlink(a.c_str(), dir.at("link-to-a.anm").c_str()));
    write("a.anm", "ANIMATION: " + b + "\n");
    write("b.anm", "ANIMATION: " + dir.path() + "/./link-to-a.anm\n");
    ZaAnimData data;
    data.path = a.c_str();
    data.load(a.c_str());
    // Set again after the load, so that the top file is certainly known as an ancestor when the
    // walk begins. The loop is then found at the link, which means files are compared by identity
    // and not by spelling.
    data.path = a.c_str();
    data.loadSubAnimations();
    EXPECT_EQ(Messages{"W: Animation file \"" + dir.path() + "/./link-to-a.anm\" includes itself."}, messages());
    // The top, b.anm and the entry for the link, which exists but was not loaded.
    EXPECT_EQ(3, data.animationCount());
}

// Reaching one file along two branches is not a loop; a file is refused when it is its own
// ancestor. The shared file is loaded once per branch: top, left, right and two copies make 5.
TEST_F(SubAnimationTest, ADiamondLoadsBothWays)
{
    ASSERT_FALSE(dir.path().empty());
    const std::string top = write("top.anm", "ANIMATION: " + dir.at("left.anm") + "\nANIMATION: " +
                                                  dir.at("right.anm") + "\n");
    write("left.anm", "PARENT_BODY: l\nANIMATION: " + dir.at("shared.anm") + "\n");
    write("right.anm", "PARENT_BODY: r\nANIMATION: " + dir.at("shared.anm") + "\n");
    write("shared.anm", "MODEL: shared.mdl\n");
    ZaAnimData data;
    data.load(top.c_str());
    data.loadSubAnimations();
    EXPECT_EQ(Messages{}, messages());
    EXPECT_EQ(5, data.animationCount());
    const ZaAnimData* right = *data.subAnimations[1];
    EXPECT_EQ(std::string("r"), right->parentBody.chars());
    EXPECT_EQ(std::string("shared.mdl"), (*right->subAnimations[0])->model.path().chars());
}

// The first failure ends the walk. The second sub-animation has a perfectly readable file, yet its
// model stays null because its turn never comes.
TEST_F(SubAnimationTest, AMissingSubAnimationEndsTheLoad)
{
    ASSERT_FALSE(dir.path().empty());
    const std::string top = write("top.anm", "ANIMATION: " + dir.at("missing.anm") + "\nANIMATION: " +
                                                  dir.at("other.anm") + "\n");
    write("other.anm", "MODEL: o.mdl\n");
    ZaAnimData data;
    data.load(top.c_str());
    data.loadSubAnimations();
    EXPECT_TRUE(ZtGlobalStatus().lastIsError());
    EXPECT_TRUE((*data.subAnimations[1])->model.path().isNull());
}

TEST_F(SubAnimationTest, FilesNestAHundredLevelsBelowTheTop)
{
    ASSERT_FALSE(dir.path().empty());
    // Writes f0 to f<levels>, each naming the next and the last being a leaf, so the leaf lies
    // that many levels below f0.
    auto chain = [this](int levels) {
        for (int i = 0; i < levels; ++i)
            write(("f" + std::to_string(i) + ".anm").c_str(),
                  "ANIMATION: " + dir.at("f" + std::to_string(i + 1) + ".anm") + "\n");
        write(("f" + std::to_string(levels) + ".anm").c_str(), "MODEL: leaf.mdl\n");
        return dir.at("f0.anm");
    };
    ZaAnimData data;
    const std::string top = chain(100);
    data.load(top.c_str());
    data.loadSubAnimations();
    EXPECT_EQ(Messages{}, messages());
    EXPECT_EQ(101, data.animationCount());

    // Rewrites the chain so that f100 names f101 and is no longer the leaf. The error names f100,
    // the file whose sub-animation would lie on level 101, and unlike inline nesting it is a
    // single message without one per level.
    const std::string deeper = chain(101);
    data.load(deeper.c_str());
    data.loadSubAnimations();
    EXPECT_EQ(Messages{"Animation file \"" + dir.at("f100.anm") +
                       "\" nests its sub-animations too deeply (more than 100 levels)."},
              messages());
}

// The walk must also go through inline blocks, which have no file to load themselves but may name
// files further down.
TEST_F(SubAnimationTest, InlineSubAnimationsReachTheirFiles)
{
    ASSERT_FALSE(dir.path().empty());
    const std::string top = write("top.anm", "ANIMATION {\n  ANIMATION: " + dir.at("leaf.anm") + "\n}\n");
    write("leaf.anm", "BVH: leaf.bvh\n");
    ZaAnimData data;
    data.load(top.c_str());
    data.loadSubAnimations();
    EXPECT_EQ(Messages{}, messages());
    const ZaAnimData* inlined = *data.subAnimations[0];
    EXPECT_EQ(std::string("leaf.bvh"), (*inlined->subAnimations[0])->bvh.path().chars());
}

}  // namespace
