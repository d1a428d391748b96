/*
 * Pins down the text a ZaAnimData writes, the values it refuses to write, and what a save does to
 * the target file and the modified flag. Layout tests compare writeBody output with literal text;
 * round-trip tests read that output into a second object and write it again. Save tests work in a
 * scratch directory and look at the file, the flag and the messages together. Errors collect in
 * one process-wide status chain, and an error left there blocks the next save, so the chain has to
 * be cleared between tests and between the cases of a loop.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "AssemblyTestSupport.h"
#include "ZaAnimData.h"
#include "ZtFileReplace.h"
#include "ZtFrameRate.h"
#include "ZtSStream.h"
#include "ZtStatus.h"

namespace {

class ZaAnimDataWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// Gives the entries without the two header lines that written() includes. Depth counts levels of
// two blanks, so depth 1 puts "  " before a top entry and four blanks before an entry of its
// blocks.
std::string body(const ZaAnimData& data, int depth)
{
    std::ostringstream out;
    data.writeBody(out, depth);
    return out.str();
}

// Sets one value for nearly every kind of entry, so that a writer entry that moves or disappears
// shows up in a single comparison. The user data entry is set first but expected last, after the
// sub-animations.
TEST_F(ZaAnimDataWriterTest, OwnFilesInWriterOrderAtADepth)
{
    ZaAnimData data;
    // Set in an order other than the writer's.
    data.userData.setValue("EXTRA", "1");
    // Notes lines and their closing brace are expected at column 0 even at depth 1; the
    // indentation applies just to the "NOTES {" line.
    data.notes = "line one\nline two\n";
    data.emgData = ZtPath(ZtStr("e.dat"));
    data.emgMap = ZtPath(ZtStr("e.map"));
    // 29.97 has no exact float value, so the expected "29.97" also requires the writer to print a
    // short decimal form.
    data.frameRate = 29.97f;
    data.frameRateSet = true;
    data.scaling = ZtPath(ZtStr("s.scl"));
    data.motion = ZtPath(ZtStr("m.mot"));
    data.mapping = ZtPath(ZtStr("m.map"));
    data.model = ZtPath(ZtStr("m.mdl"));
    data.parentBody = "hips";
    data.audioFile = ZtPath(ZtStr("a.wav"));
    // The audio rate carries its drop-frame property as the "df" suffix of the rate, whereas a
    // timecode stream writes it on a DROP_FRAME line of its own.
    data.audioTimecodeRate = ZtFrameRate29_97DF;
    data.audioOffset = 12;   // never written
    data.audioOffsetSet = true;
    data.replaceTransforms = true;   // never written
    // A child without a path is written out as a block. The second child has a path and becomes
    // the single line "ANIMATION: sub.anm". The block's "LINEAR_UNITS: Inches" is the default, as
    // nothing here sets it.
    ZaAnimData* inlined = data.addSubAnimation();
    inlined->bvh = ZtPath(ZtStr("i.bvh"));
    inlined->kind = ZaAnimData::KindBVH;
    data.addSubAnimation()->path = "sub.anm";
    ZtTimecodeStream face;
    face.name = "face";
    face.rate = 24.0f;
    // An int rather than a bool, because there is a third state: 1 is written as true, and a
    // stream left untouched is written as "unknown".
    face.dropFrame = 1;
    data.timecodeStreams.append(face);
    // The master stream's auxiliary fields do not make it written.
    data.setMasterStreamFields(true, 2.5f);

    EXPECT_EQ("  PARENT_BODY: hips\n"
              "  MODEL: m.mdl\n"
              "  MAPPING: m.map\n"
              "  MOTION: m.mot\n"
              "  SCALING: s.scl\n"
              "  FRAME_RATE: 29.97\n"
              "  EMGMAP: e.map\n"
              "  EMGDATA: e.dat\n"
              "  NOTES {\n"
              "line one\nline two\n"
              "}\n"
              "  AUDIO {\n"
              "    FILENAME: a.wav\n"
              "    ENABLED: true\n"
              "    TIMECODE_RATE: 29.97df\n"
              "  }\n"
              "  TIMECODE_STREAM {\n"
              "    NAME: face\n"
              "    FRAMES_PER_SECOND: 24\n"
              "    DROP_FRAME: true\n"
              "  }\n"
              "  ANIMATION {\n"
              "    BVH: i.bvh\n"
              "    LINEAR_UNITS: Inches\n"
              "  }\n"
              "  ANIMATION: sub.anm\n"
              "  EXTRA: 1\n",
              body(data, 1));
}

// The kind decides which source path is written. The same object is switched through three kinds
// with its fields left filled, so a stale path of another kind would show in the text.
TEST_F(ZaAnimDataWriterTest, HtrAndBvhKindsWriteTheirEntries)
{
    ZaAnimData data;
    data.kind = ZaAnimData::KindHTR;
    data.htr = ZtPath(ZtStr("a.htr"));
    data.skin = ZtPath(ZtStr("a.obj"));
    data.skinUnits = Centimeters;
    data.skinUnitsSet = true;
    // Filled while the kind is HTR to show that it stays out of the text; it appears once the kind
    // becomes BVH.
    data.bvh = ZtPath(ZtStr("not-written.bvh"));
    EXPECT_EQ("HTR: a.htr\nSKIN: a.obj\nSKIN_UNITS: Centimeters\n", body(data, 0));
    data.kind = ZaAnimData::KindBVH;
    data.linearUnits = Centimeters;
    EXPECT_EQ("BVH: not-written.bvh\nLINEAR_UNITS: Centimeters\nSKIN: a.obj\nSKIN_UNITS: Centimeters\n",
              body(data, 0));
    // Without a kind even SKIN and SKIN_UNITS are left out, although skinUnitsSet is still true.
    data.kind = ZaAnimData::KindUnset;
    EXPECT_EQ("", body(data, 0));
}

// Covers texts that were never assigned. With libstdc++, inserting a null char pointer into a
// stream sets its bad state and later output is lost, so a single null name could cut off the rest
// of the file.
TEST_F(ZaAnimDataWriterTest, NullTextsAreWrittenEmptyAndTheFileIsComplete)
{
    ZaAnimData data;
    data.kind = ZaAnimData::KindASF;
    data.asf = ZtPath(ZtStr("a.asf"));
    ZaASFSkin skin;
    skin.path = ZtPath(ZtStr("s.obj"));
    skin.units.unit = 0;   // no unit name
    // Setting one half of the prefix pair makes both lines appear, the unset half as an empty
    // quoted text. The quote inside the value must come out escaped, as x\"y.
    skin.prefixTo = "x\"y";
    data.additionalSkins.append(skin);
    ZtTimecodeStream unnamed;
    data.timecodeStreams.append(unnamed);
    // User data is written last, so finding this entry in the output proves that the stream
    // survived the null texts before it.
    data.userData.setValue("AFTER", "all");
    EXPECT_EQ("ASF: a.asf\n"
              "ADDITIONAL_SKINS {\n"
              "  SKIN {\n"
              "    PATH: s.obj\n"
              "    NAME: \n"
              "    LINK: \n"
              "    UNITS {\n"
              "      OPERATION: MULTIPLY_BY\n"
              "      FACTOR: 1\n"
              "    }\n"
              "    NAME_FILTER {\n"
              "      REPLACE_PREFIX: \"\"\n"
              "      WITH_PREFIX: \"x\\\"y\"\n"
              "    }\n"
              "  }\n"
              "}\n"
              "TIMECODE_STREAM {\n"
              "  NAME: \n"
              "  FRAMES_PER_SECOND: unknown\n"
              "  DROP_FRAME: unknown\n"
              "}\n"
              "AFTER: all\n",
              body(data, 0));
}

// The input is laid out exactly as the writer would do it, which is why it can be compared with
// the output directly. The UNITS block has no unit line, and that absence has to survive two reads
// and two writes.
TEST_F(ZaAnimDataWriterTest, ASkinWithoutTypeSavesAndReloadsUnchanged)
{
    const std::string text = "Zel Animation File\nv1.00\nASF: a.asf\nADDITIONAL_SKINS {\n  SKIN {\n"
                             "    PATH: s.obj\n    NAME: s\n    LINK: l\n    UNITS {\n"
                             "      OPERATION: DIVIDE_BY\n      FACTOR: 3\n    }\n"
                             "    NAME_FILTER {\n      REPLACE_SUFFIX: \"_l\"\n      WITH_SUFFIX: \"\"\n"
                             "    }\n  }\n}\n";
    ZaAnimData data;
    std::istringstream in(text);
    data.read(in);
    EXPECT_EQ(Messages{}, messages());
    ASSERT_EQ(1, data.additionalSkins.count());
    // A missing unit must be held as 0. If the reader filled in a default unit, the next save
    // would add a line that the source did not have.
    EXPECT_EQ(0, data.additionalSkins[0].units.unit);
    EXPECT_EQ(text, written(data));
    ZaAnimData again;
    std::istringstream in2(written(data));
    again.read(in2);
    EXPECT_EQ(0, again.additionalSkins[0].units.unit);
    // DIVIDE_BY is kept as a false multiply flag, and the factor stays 3 in the text instead of
    // being turned into a multiplication by a third.
    EXPECT_FALSE(again.additionalSkins[0].units.multiply);
    EXPECT_EQ(std::string(""), again.additionalSkins[0].suffixTo.chars());
    EXPECT_EQ(text, written(again));
}

// The first write is compared with the second, not with the source, because reading already
// normalizes the text: blanks at the start of a line are dropped, and the one-line form may be
// laid out differently.
TEST_F(ZaAnimDataWriterTest, NotesKeepTheirTextThroughSaves)
{
    for (const char* notes : {"NOTES: one line\n", "NOTES {\n  first\n\n  third\n}\n", "NOTES {\n}\n",
                              "NOTES {\nnested {\n  inner\n}\nfree { text\n}\n"}) {
        SCOPED_TRACE(notes);
        ZaAnimData data;
        readText(data, notes);
        // Whatever the reader accepts as notes must also pass the check made before a save;
        // otherwise a loaded file could not be saved again.
        EXPECT_TRUE(data.checkWritableTexts());
        const std::string once = written(data);
        ZaAnimData again;
        std::istringstream in(once);
        again.read(in);
        EXPECT_EQ(Messages{}, messages());
        EXPECT_EQ(once, written(again));
    }
    // Shows the normalized form itself: "  first" loses its indentation, while the empty line
    // between the two texts is kept.
    ZaAnimData data;
    readText(data, "NOTES {\n  first\n\n  third\n}\n");
    EXPECT_EQ("Zel Animation File\nv1.00\nNOTES {\nfirst\n\nthird\n}\n", written(data));
}

TEST_F(ZaAnimDataWriterTest, TextsThatWouldNotReadBackAreRefusedBeforeWriting)
{
    struct Case
    {
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // gets a fresh description.
        void (*set)(ZaAnimData&);
        std::string newest;   // the check's message, before "Unable to save"
    };
    // Each entry spoils a single item and leaves the rest valid, so the message can name just one
    // keyword. For notes, a lone "}" would end the block early and "open {" would need a brace
    // that is not there. The MODEL.X entry is refused because its top name is a keyword of the
    // format.
    const Case cases[] = {
        {[](ZaAnimData& d) { d.parentBody = " hips"; }, "The value of PARENT_BODY cannot be written: \" hips\"."},
        {[](ZaAnimData& d) { d.model = ZtPath(ZtStr("a {")); }, "The value of MODEL cannot be written: \"a {\"."},
        // Reading drops one compression ending: a path that keeps one would lose it.
        {[](ZaAnimData& d) { d.model = ZtPath(ZtStr("m.mdl.gz")); },
         "The value of MODEL cannot be written: \"m.mdl.gz\"."},
        {[](ZaAnimData& d) { d.notes = "}\n"; }, "The value of NOTES cannot be written: \"}\n\"."},
        {[](ZaAnimData& d) { d.notes = "open {\n"; }, "The value of NOTES cannot be written: \"open {\n\"."},
        // Notes lines that the block reader would change: text after a nested block's
        // closing brace (read from a "}", a carriage return and "A"), a comment line, blanks
        // at a line's start.
        {[](ZaAnimData& d) { d.notes = "a {\n}A\n"; }, "The value of NOTES cannot be written: \"a {\n}A\n\"."},
        {[](ZaAnimData& d) { d.notes = "a {\n} # done\n"; },
         "The value of NOTES cannot be written: \"a {\n} # done\n\"."},
        {[](ZaAnimData& d) { d.notes = "# aside\n"; }, "The value of NOTES cannot be written: \"# aside\n\"."},
        {[](ZaAnimData& d) { d.notes = "first\n  indented\n"; },
         "The value of NOTES cannot be written: \"first\n  indented\n\"."},
        {[](ZaAnimData& d) { d.userData.ensure("MODEL.X"); d.userData.setValue("MODEL.X", "1"); },
         "The user data entry \"MODEL\" cannot be written."},
        // A value line at the top replaces the first entry of its name when read.
        {[](ZaAnimData& d) {
             // Reading into the user data directly keeps both X entries. Written to a file, the
             // second X line would replace the first on reading, leaving A: 1, X: 2, B: 2.
             ZtISStream in("A: 1\nX: 1\nB: 2\nX: 2\n");
             d.userData.read(in);
         },
         "The user data entry \"X\" cannot be written."},
        {[](ZaAnimData& d) {
             // The same clash with a block as the first entry: the later value line would take the
             // place of the block and Y would be lost.
             ZtISStream in("X {\n  Y: 1\n}\nX: 2\n");
             d.userData.read(in);
         },
         "The user data entry \"X\" cannot be written."},
        {[](ZaAnimData& d) {
             // The blank inside the body name is what gets refused. The stream is otherwise fine,
             // so this also shows that the check looks into the lists of a stream.
             ZtTimecodeStream s;
             s.name = "face";
             s.bodies.append(ZtStr("left jaw"));
             d.timecodeStreams.append(s);
         },
         "The value of BODIES cannot be written: \"left jaw\"."},
        {[](ZaAnimData& d) {
             // Additional skins go with the ASF kind. Name, link and path are valid, which leaves
             // the line break in the quoted prefix as the one reason to refuse. PARENT_BODY, by
             // contrast, may hold a line break, since it is written with a continuation.
             d.kind = ZaAnimData::KindASF;
             ZaASFSkin skin;
             skin.name = "a";
             skin.link = "b";
             skin.path = ZtPath(ZtStr("s.obj"));
             skin.prefixFrom = "two\nlines";
             d.additionalSkins.append(skin);
         },
         "The value of REPLACE_PREFIX cannot be written: \"two\nlines\"."},
        {[](ZaAnimData& d) { d.audioFile = ZtPath(ZtStr("take\n1.wav")); },
         "The value of FILENAME cannot be written: \"take\n1.wav\"."},
        {[](ZaAnimData& d) { d.addSubAnimation()->parentBody = "x\r"; },
         "The value of PARENT_BODY cannot be written: \"x\r\"."},
    };
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.at("refused.anm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newest);
        ZtGlobalStatus().clear();
        ZaAnimData data;
        c.set(data);
        data.setModified(true);
        data.save(file.c_str());
        // messages() lists the latest first, so the check's message, raised before the save's own,
        // stands second. The outer parentheses keep the macro from splitting its argument at the
        // commas inside the braces.
        EXPECT_EQ((Messages{"Unable to save \"" + file + "\".", c.newest}), messages());
        EXPECT_TRUE(data.isModified());
        // The refusal has to come before the file is touched; a partly written description would
        // leave text here.
        EXPECT_EQ("", readFile(file));
    }
}

// The counterpart to the refusals: values that look awkward but have a written form that reads
// back the same.
TEST_F(ZaAnimDataWriterTest, ValuesOfSeveralLinesAndEmptySourcePathsReadBack)
{
    ZaAnimData data;
    // The line break is written as a backslash followed by a line break, which the reader joins
    // into one value again.
    data.parentBody = "upper\nbody";
    data.model = ZtPath(ZtStr(""));   // read back as no model
    data.mapping = ZtPath(ZtStr("ends\\"));
    // An empty EMGMAP keeps its line, unlike an empty MODEL, which is left out. The final
    // comparison requires the line to appear again after reading.
    data.emgMap = ZtPath(ZtStr(""));
    EXPECT_TRUE(data.checkWritableTexts());
    const std::string text = written(data);
    EXPECT_EQ("Zel Animation File\nv1.00\nPARENT_BODY: upper\\\nbody\nMAPPING: ends\\ \nEMGMAP: \n", text);
    ZaAnimData again;
    std::istringstream in(text);
    again.read(in);
    EXPECT_EQ(Messages{}, messages());
    EXPECT_EQ(std::string("upper\nbody"), again.parentBody.chars());
    EXPECT_EQ(std::string("ends\\"), again.mapping.path().chars());
    EXPECT_TRUE(again.model.path().isNull());
    EXPECT_EQ(text, written(again));
}

// ---------------------------------------------------------------------------------------
// Saving

TEST_F(ZaAnimDataWriterTest, ASaveMarksTheDescriptionUnmodified)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    ZaAnimData data;
    data.model = ZtPath(ZtStr("m.mdl"));
    RecordingClient client;
    data.addClient(&client);
    data.setModified(true);
    // save() without an argument writes to this path.
    data.path = dir.at("own.anm").c_str();
    // An error left pending in the chain stops the save before anything is made.
    ZtError("An older error.");
    data.save();
    EXPECT_EQ((Messages{"Unable to save \"" + dir.at("own.anm") + "\".", "An older error."}), messages());
    EXPECT_TRUE(data.isModified());
    // An empty directory shows that the refused save left neither the target nor a temporary file
    // behind.
    EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>());
    ZtGlobalStatus().clear();
    data.save();
    EXPECT_EQ(Messages{}, messages());
    EXPECT_FALSE(data.isModified());
    // The first two calls come from setModified(true) and the last two from the successful save.
    // The refused save in between must not notify anyone.
    EXPECT_EQ((std::vector<std::string>{"modified", "changed", "unmodified", "changed"}), client.calls);
    EXPECT_EQ("Zel Animation File\nv1.00\nMODEL: m.mdl\n", readFile(dir.at("own.anm")));
    // The client is declared after the description and is therefore destroyed first, so it has to
    // be taken off the list before the scope ends.
    data.removeClient(&client);
}

// Runs the failures through both forms of save, with a path passed in and with the description's
// own path. The two forms quote the path differently in their messages: single quotes for a path
// passed in, double quotes for the own path.
TEST_F(ZaAnimDataWriterTest, FailedSavesLeaveTheDescriptionModified)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case
    {
        std::string path;   // empty: save() without a path of its own
        bool ownPath;
        std::string newest;
    };
    // On Linux /dev/full can be opened but fails writes for lack of space, so it reaches the
    // errors that come after the file is opened. Its empty message means that the wording is not
    // checked.
    const Case cases[] = {
        {"/dev/full", false, ""},
        {"/dev/full", true, ""},
        {"", true, "Unable to save the animation description: it has no path of its own."},
        {dir.at("missing/x.anm"), true, "Unable to create \"" + dir.at("missing/x.anm") + "\"."},
        {dir.at("missing/x.anm"), false, "Unable to create '" + dir.at("missing/x.anm") + "'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.ownPath ? " (own path)" : ""));
        ZtGlobalStatus().clear();
        ZaAnimData data;
        data.model = ZtPath(ZtStr("m.mdl"));
        data.setModified(true);
        if (c.ownPath) {
            // An empty case path becomes a default ZtStr, the state of a description that was
            // never given a path, rather than an empty text.
            data.path = c.path.empty() ? ZtStr() : ZtStr(c.path.c_str());
            data.save();
        } else {
            data.save(c.path.c_str());
        }
        EXPECT_TRUE(data.isModified());
        EXPECT_TRUE(ZtGlobalStatus().lastIsError());
        if (!c.newest.empty()) {
            // Stops here when there is no message, as the next line would index into an empty
            // list.
            ASSERT_FALSE(messages().empty());
            EXPECT_EQ(c.newest, messages()[0]);
        }
    }
}

TEST_F(ZaAnimDataWriterTest, ACompressedSaveLoadsAgain)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The .gz ending is what asks for compression; no other setting is made. Loading has to undo
    // it from the same name.
    const std::string file = dir.at("packed.anm.gz");
    ZaAnimData data;
    data.model = ZtPath(ZtStr("m.mdl"));
    data.save(file.c_str());
    EXPECT_EQ(Messages{}, messages());
    EXPECT_NE("Zel Animation File\nv1.00\nMODEL: m.mdl\n", readFile(file));   // compressed
    ZaAnimData again;
    again.load(file.c_str());
    EXPECT_EQ(Messages{}, messages());
    EXPECT_EQ(std::string("m.mdl"), again.model.path().chars());
}

// The hook is a plain function without a user pointer, so it leaves the name it was given in this
// variable for the test to look at.
std::string removedTemporary;
// Deletes the finished temporary file before it can take the place of the target, which makes the
// replacement fail at its last step.
void removeTemporary(const char* temporary)
{
    removedTemporary = temporary;
    unlink(temporary);
}

TEST_F(ZaAnimDataWriterTest, AFailedSaveKeepsTheOldFile)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir.at("kept.anm");
    writeFile(file, "old contents\n");
    ZaAnimData data;
    data.model = ZtPath(ZtStr("m.mdl"));
    data.setModified(true);
    ZtSetReplaceFileTestHook(removeTemporary);
    data.save(file.c_str());
    // The hook is global, so it is taken out right after the save; left in place it would break
    // later saves in this process.
    ZtSetReplaceFileTestHook(nullptr);
    // Proves that the hook ran, and so that the failure came from the replacement step and not
    // from something earlier.
    EXPECT_FALSE(removedTemporary.empty());
    EXPECT_TRUE(ZtGlobalStatus().lastIsError());
    EXPECT_TRUE(data.isModified());
    EXPECT_EQ("old contents\n", readFile(file));
}

}  // namespace
