// What the character-map loader and readers do when they find nothing, an unrelated warning
// or an unrelated error newest on the global chain: an error stops each of them at its first
// test of the newest message, with the messages of every level it passes on the way out,
// and a warning changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapTestSupport.h"
#include "ZaCMDChannelValue.h"
#include "ZaCMDPass.h"
#include "ZaCMDTextStream.h"
#include "ZaCharacterMap.h"
#include "ZtFCurve.h"
#include "ZtStatus.h"

namespace {

// Leaves out the DISABLED lines, which the writer adds. A map read from this text is therefore
// written back as motionText, not as this string.
const std::string kExplicitMotion =
    "COPY_MOTION {\n  BODY {\n    TARGET: hip\n    EXPR {\n      EXPLICIT {\n"
    "        VALUE: \"rx = w * src_hip.rx\"\n      }\n    }\n  }\n}\n";
// The VARIABLE stands before the motion on purpose. When it fails, the empty result shows both
// that the variable was dropped and that the COPY_MOTION after it was not reached.
const std::string kVariableAndMotion = "VARIABLE {\n  NAME: w\n  TYPE: SCALAR\n  VALUE: 2\n}\n" + kExplicitMotion;
// Nests COPY_MOTION, BODY, EXPR and INTERACTIVE, so a failure inside the innermost block has four
// levels to pass, each adding its own message.
const std::string kMotionOnly =
    "COPY_MOTION {\n  BODY {\n    TARGET: hip\n    EXPR {\n      INTERACTIVE {\n        TYPE: rot\n"
    "        SOURCE_BODY: src_hip\n      }\n    }\n  }\n}\n";

// The text the writer gives the map (the body sections only).
std::string written(const ZaCharacterMap& map)
{
    // An empty string from here means that the map has no section to write, which is what the
    // error runs of several cases expect.
    std::ostringstream out;
    map.write(out, 0);
    return out.str();
}

// The two overloads differ only in the pass type. Where one is handed to passRead, the Pass named
// there fixes the pointer type, and so picks the overload.
std::string writtenPass(const ZaCMDMotionPass& pass)
{
    std::ostringstream out;
    pass.write(out);
    return out.str();
}

std::string writtenPass(const ZaCMDIKPass& pass)
{
    std::ostringstream out;
    pass.write(out);
    return out.str();
}

std::string vectorText(const ZaCMDVectorValue& v)
{
    // Default stream formatting prints whole values without a decimal point, so (5, 6, 7) gives "5
    // 6 7". The expected strings in the table rely on this.
    std::ostringstream out;
    out << v.x.value << " " << v.y.value << " " << v.z.value;
    return out.str();
}

// A map read from text under a clean chain, without its includes processed.
void readClean(ZaCharacterMap& map, const std::string& text)
{
    // Clears what earlier steps left, so the check at the end concerns this read alone. A pending
    // message must therefore be left after this call, since one left before it would be lost.
    ZtGlobalStatus().clear();
    std::istringstream in(text);
    map.read(in, false);
    // ASSERT_TRUE needs a function returning void, so the map is filled through the reference. A
    // failure here ends this helper only and is recorded, while the caller goes on.
    ASSERT_TRUE(takeMessageTexts().empty());
}

// A call that leaves the pending message, reads the text into a new map (its includes not
// processed) and describes the map.
std::function<std::string(Pending)> readAfterPending(const std::string& text,
                                                     const std::function<std::string(const ZaCharacterMap&)>& describe)
{
    // Captures copies, because the returned function is kept in the case table and runs after the
    // parameters of this function are gone.
    return [text, describe](Pending p) {
        ZaCharacterMap map;
        // Left once the map exists and just before the read, so that the pending message is the
        // newest one when the reader makes its first test.
        leavePending(p);
        std::istringstream in(text);
        map.read(in, false);
        // Runs while the messages of the read are still on the chain. The test collects them after
        // the call, so a describe that added messages of its own would change the list compared.
        return describe(map);
    };
}

// A call that leaves the pending message, reads the text into a new pass of the kind and
// describes the pass.
template <class Pass>
std::function<std::string(Pending)> passRead(void (*read)(std::istream&, Pass&), const std::string& text,
                                             std::string (*describe)(const Pass&))
{
    // The reader and describe are plain function pointers, so copying them is enough. The text is
    // copied because it has to outlive this call.
    return [read, text, describe](Pending p) {
        Pass pass;
        leavePending(p);
        std::istringstream in(text);
        read(in, pass);
        return describe(pass);
    };
}

// Tells a kept BODY from an abandoned one where the written text is not needed: "1" after a full
// read, "0" when the section failed.
template <class Pass>
std::string bodySetCount(const Pass& pass)
{
    return std::to_string(pass.bodySets.count());
}

// A call that leaves the pending message and reads the text into the vector (5, 6, 7) of the
// system "Global"; answers the system and the vector.
std::function<std::string(Pending)> vectorWithSystemRead(const char* text)
{
    // Captures the pointer and not the characters, so the text must live as long as the returned
    // function. The callers pass string literals, which do.
    return [text](Pending p) {
        ZaCMDVectorValue v(5, 6, 7);
        ZtStr system("Global");
        leavePending(p);
        ZaCMDTextStream in(text);
        readVectorValueWithSystem(in, system, v);
        // Gives both parts, so a reading that stopped halfway shows. "Local 5 6 7" means that the
        // system was taken and the vector was not, while "Global 5 6 7" means that neither was.
        return std::string(system.chars()) + " " + vectorText(v);
    };
}

// Gives each test its own scratch directory and an empty global chain before and after it. The
// chain is shared by the whole process, so messages left on it would reach later tests.
class PendingStatus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no case works with paths
        // built on an empty directory name.
        ASSERT_FALSE(dir_.empty());
        ZtGlobalStatus().clear();
    }
    void TearDown() override { ZtGlobalStatus().clear(); }

    // A character-map file of the scratch directory holding the header and body.
    std::string mapFile(const char* name, const std::string& body)
    {
        const std::string path = scratch_.at(name);
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. A
        // failed write is recorded and the path is still returned.
        EXPECT_TRUE(writeFile(path, Header + body));
        return path;
    }

    // Saves a map of one motion pass over a file holding "old"; answers the file's content,
    // loaded back when it is no longer "old". No temporary file may stay beside it.
    std::string saveOver(const char* name, Pending p)
    {
        const std::string path = scratch_.at(name);
        // The content "old" is the marker for an untouched file. It must differ from anything a
        // save would write.
        EXPECT_TRUE(writeFile(path, "old"));
        // Listed after the old file is written, so that file is in both listings. Any name the
        // save adds or removes then makes them differ.
        const std::vector<std::string> before = directoryEntries(dir_);
        ZaCharacterMap map;
        // Must come before leavePending, because readClean clears the chain and expects it to stay
        // empty through its read.
        readClean(map, kExplicitMotion);
        leavePending(p);
        map.save(path.c_str());
        EXPECT_EQ(before, directoryEntries(dir_));
        // Returns before the load, since "old" is not a map and loading it would only add
        // failures.
        if (readFile(path) == "old")
            return "old";
        // The messages of the save stay for the caller; the file is read back apart.
        ZtOwnMessages apart;
        // The load must not find the pending error newest. That would stop it after the opening,
        // as the first load case shows, and the text returned would be empty even though the save
        // was good.
        ZaCharacterMap back;
        back.load(path.c_str(), false);
        EXPECT_TRUE(takeMessageTexts().empty());
        return written(back);
    }

    // Must be declared before dir_, whose initializer calls it. Members are initialized in the
    // order of their declaration.
    ScratchDir scratch_{"rigsmith-cm-pending"};
    std::string dir_ = scratch_.path();
};

// Runs each case of the table once for every entry of AllPendings and compares two things: the
// messages then on the chain, and a text describing what was read or saved. Files needed by
// several cases are made first, under a clean chain.
TEST_F(PendingStatus, ReadersStopAtAnErrorAlreadyNewest)
{
    // Holds one variable, k. It is what raises the variable count from 0 to 1 when processIncludes
    // loads the file.
    const std::string included = mapFile("included.cm", "VARIABLE {\n  NAME: k\n  TYPE: SCALAR\n  VALUE: 1\n}\n");
    const std::string loaded = mapFile("loaded.cm", kVariableAndMotion);
    const std::string includeText = "INCLUDE {\n  FILE_NAME: " + included + "\n}\n";
    const std::string compressed = scratch_.at("loaded.cm.gz");
    {
        // The map's own save makes this file, because mapFile writes its text as it stands. The
        // assertion stops the test if the save left a message, as the compressed load case would
        // then prove nothing.
        ZaCharacterMap map;
        readClean(map, kVariableAndMotion);
        map.save(compressed.c_str());
        ASSERT_TRUE(takeMessageTexts().empty());
    }

    // kExplicitMotion as the writer gives it back, with DISABLED: NO added to the EXPLICIT entry
    // and to the pass.
    const std::string motionText = "COPY_MOTION {\n  BODY {\n    TARGET: hip\n    EXPR {\n      EXPLICIT {\n"
                                   "        VALUE: \"rx = w * src_hip.rx\"\n        DISABLED: NO\n      }\n    }\n  }\n"
                                   "  DISABLED: NO\n}\n";
    // What a motion pass without any BODY is written as, and so the result when the only BODY was
    // abandoned.
    const std::string emptyMotionPass = "COPY_MOTION {\n  DISABLED: NO\n}\n";

    struct Case
    {
        const char* name;
        // Prepares what it needs under a clean chain, then makes the call with the pending
        // message left by leavePending(pending); answers what was read.
        std::function<std::string(Pending)> call;
        std::vector<std::string> clean;   // newest first, without the pending message
        // Expected from call both with nothing pending and with a warning pending, which is how
        // the table states that a warning changes nothing.
        std::string cleanResult;
        // Each level adds its message on the way out, so the outermost section comes first and "E:
        // Earlier error." last. When that is the only entry, the call stopped without a message of
        // its own.
        std::vector<std::string> whenError;   // newest first, the pending error included
        std::string errorResult;
    };
    // The lambdas capture by reference and use locals such as loaded and compressed, so they may
    // run only inside this test body.
    const Case cases[] = {
        {"load: an error pending stops it after the opening, the map cleared",
         [&](Pending p) {
             ZaCharacterMap map;
             // A pass present before the load makes the clearing visible. Had it stayed, the error
             // run would give the text of an empty COPY_MOTION and not "". The clean run likewise
             // shows only the sections of the file.
             map.addPass(new ZaCMDMotionPass);
             leavePending(p);
             map.load(loaded.c_str(), true);
             return written(map);
         },
         {},
         "VARIABLE {\n  NAME: w\n  TYPE: SCALAR\n  VALUE: 2\n}\n" + motionText,
         {"E: Earlier error."},
         ""},
        {"load: a compressed map is opened and not read",
         [&](Pending p) {
             ZaCharacterMap map;
             leavePending(p);
             map.load(compressed.c_str(), true);
             return written(map);
         },
         {},
         "VARIABLE {\n  NAME: w\n  TYPE: SCALAR\n  VALUE: 2\n}\n" + motionText,
         {"E: Earlier error."},
         ""},
        {"read: a VARIABLE after which an error is newest ends the reading",
         [&](Pending p) {
             // The failure is reported for VALUE with no message for the VARIABLE section itself,
             // and neither the variable nor the motion after it reaches the map.
             ZaCharacterMap map;
             leavePending(p);
             std::istringstream in(kVariableAndMotion);
             map.read(in, true);
             return written(map);
         },
         {},
         "VARIABLE {\n  NAME: w\n  TYPE: SCALAR\n  VALUE: 2\n}\n" + motionText,
         {"E: Unable to read value for VALUE.", "E: Earlier error."},
         ""},
        {"readFromStream: COPY_MOTION fails at every level, the pass destroyed",
         [&](Pending p) {
             ZaCharacterMap map;
             leavePending(p);
             // readFromStream is given the two header lines as well, whereas the texts passed to
             // read begin directly with a section.
             std::istringstream in(Header + kMotionOnly);
             map.readFromStream(in, true);
             return std::to_string(map.passCount());
         },
         {},
         "1",
         {"E: Unable to read COPY_MOTION section.", "E: Unable to read BODY section.",
          "E: Unable to read EXPR section.", "E: Unable to read INTERACTIVE section.", "E: Earlier error."},
         "0"},
        {"read: DEFINE_VARIABLES stops at its vector's first channel",
         readAfterPending("DEFINE_VARIABLES {\n  VARIABLE {\n    NAME: v\n    TYPE: VECTOR\n"
                          "    VALUE {\n      X: 1\n    }\n  }\n}\n",
                          [](const ZaCharacterMap& m) { return std::to_string(m.passCount()); }),
         {},
         "1",
         {"E: Unable to read DEFINE_VARIABLES section.", "E: Unable to read VALUE section.",
          "E: Unable to read X channel for vector.", "E: Earlier error."},
         "0"},
        {"read: APPLY_TIMECODE fails after its sub-section, no rule added",
         readAfterPending("APPLY_TIMECODE {\n  COPY_SOURCE_STREAM {\n    TARGET_NAME: take\n"
                          "    SOURCE_NAME: master\n  }\n}\n",
                          written),
         {},
         "APPLY_TIMECODE {\n  COPY_SOURCE_STREAM {\n    TARGET_NAME: take\n    SOURCE_NAME: master\n  }\n}\n",
         {"E: Unable to read APPLY_TIMECODE section.", "E: Unable to read COPY_SOURCE_STREAM section.",
          "E: Earlier error."},
         ""},
        {"read: BODY_CONSTANT_OVERRIDE_MAPS fails after its CONSTANT",
         readAfterPending("BODY_CONSTANT_OVERRIDE_MAPS {\n  TARGET_BODY_NAME: hip\n  CONSTANT {\n"
                          "    NAME: length\n    MAP_METHOD: CopyValueFromSource\n  }\n}\n",
                          [](const ZaCharacterMap& m) { return std::to_string(m.constantOverrideMaps.count()); }),
         {},
         "1",
         {"E: Unable to read BODY_CONSTANT_OVERRIDE_MAPS section.", "E: Unable to read CONSTANT section.",
          "E: Earlier error."},
         "0"},
        {"read: ASF_ROOT_SCALING fails after its first rule",
         readAfterPending("ASF_ROOT_SCALING {\n  SET_SCALE_FACTOR {\n    TARGET_ROOT_BODY: root\n"
                          "    SCALE_FACTOR: 2\n  }\n}\n",
                          [](const ZaCharacterMap& m) { return std::to_string(m.rootScalingRules.count()); }),
         {},
         "1",
         {"E: Unable to read ASF_ROOT_SCALING section.", "E: Unable to read SET_SCALE_FACTOR section.",
          "E: Earlier error."},
         "0"},
        {"read: an INCLUDE record is not kept",
         readAfterPending(includeText,
                          [](const ZaCharacterMap& m) { return std::to_string(m.includes.count()); }),
         {},
         "1",
         {"E: Unable to read INCLUDE section.", "E: Earlier error."},
         "0"},
        {"processIncludes: the first included map is not loaded, the entries stay",
         [&](Pending p) {
             // Reading without processing leaves the INCLUDE entry in the map. The result is the
             // entries left, then the variables: "0 1" once included.cm has been loaded and its
             // entry removed, "1 0" when the load was stopped.
             ZaCharacterMap map;
             readClean(map, includeText);
             leavePending(p);
             map.processIncludes();
             return std::to_string(map.includes.count()) + " " + std::to_string(map.globalVars.countVariables());
         },
         {},
         "0 1",
         {"E: Unable to include sub-rigplan.", "E: Earlier error."},
         "1 0"},
        {"readMotionPass: an EXPLICIT entry whose typing leaves the error newest is abandoned",
         passRead<ZaCMDMotionPass>(ZaCharacterMap::readMotionPass,
                                   "BODY {\n  TARGET: hip\n  EXPR {\n    EXPLICIT {\n"
                                   "      VALUE: \"rot = src_hip.rot\"\n    }\n  }\n}\n",
                                   writtenPass),
         {},
         "COPY_MOTION {\n  BODY {\n    TARGET: hip\n    EXPR {\n      EXPLICIT {\n"
         "        VALUE: \"rot = src_hip.rot\"\n        DISABLED: NO\n      }\n    }\n  }\n  DISABLED: NO\n}\n",
         {"E: Unable to read BODY section.", "E: Unable to read EXPR section.",
          "E: Unable to read EXPLICIT section.", "E: Earlier error."},
         emptyMotionPass},
        {"readMotionPass: a COMPOSITE block fails at its PERCENT",
         passRead<ZaCMDMotionPass>(ZaCharacterMap::readMotionPass,
                                   "BODY {\n  TARGET: hip\n  EXPR {\n    INTERACTIVE {\n      TYPE: rx\n"
                                   "      COMPOSITE {\n        PERCENT: 50\n      }\n    }\n  }\n}\n",
                                   bodySetCount),
         {},
         "1",
         {"E: Unable to read BODY section.", "E: Unable to read EXPR section.",
          "E: Unable to read INTERACTIVE section.", "E: Unable to read COMPOSITE section.",
          "E: Unable to read value for PERCENT.", "E: Earlier error."},
         "0"},
        {"readIKPass: a goal fails at its first channel",
         passRead<ZaCMDIKPass>(ZaCharacterMap::readIKPass,
                               "BODY {\n  TARGET: hand\n  EXPR {\n    INTERACTIVE {\n      TYPE: floor\n"
                               "      HEIGHT: 2\n    }\n  }\n}\n",
                               bodySetCount),
         {},
         "1",
         {"E: Unable to read BODY section.", "E: Unable to read EXPR section.",
          "E: Unable to read INTERACTIVE section.", "E: Unable to read value for HEIGHT.", "E: Earlier error."},
         "0"},
        {"readIKPass: transform weights are kept, the section fails after them",
         passRead<ZaCMDIKPass>(ZaCharacterMap::readIKPass,
                               "BODY_TRANSFORM_WEIGHTS {\n  NAME: hip\n  WEIGHTS: RX 2\n}\n",
                               writtenPass),
         {},
         "APPLY_IK {\n  ACCURACY: 5\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: hip\n    WEIGHTS {\n      rx 2\n"
         "    }\n  }\n  DISABLED: NO\n}\n",
         {"E: Unable to read BODY_TRANSFORM_WEIGHTS section.", "E: Earlier error."},
         "APPLY_IK {\n  ACCURACY: 5\n  BODY_TRANSFORM_WEIGHTS {\n    NAME: hip\n    WEIGHTS {\n      rx 2\n"
         "    }\n  }\n  DISABLED: NO\n}\n"},
        {"readIKPass: a LOWER block fails at its VALUE",
         passRead<ZaCMDIKPass>(ZaCharacterMap::readIKPass,
                               "BODY {\n  TARGET: knee\n  EXPR {\n    INTERACTIVE {\n      TYPE: limitRX\n"
                               "      LOWER {\n        VALUE: -1\n      }\n    }\n  }\n}\n",
                               bodySetCount),
         {},
         "1",
         {"E: Unable to read BODY section.", "E: Unable to read EXPR section.",
          "E: Unable to read INTERACTIVE section.", "E: Unable to read LOWER section.",
          "E: Unable to read value for VALUE.", "E: Earlier error."},
         "0"},
        {"readVectorValue: a line component fails and the vector stays",
         [&](Pending p) {
             // Starts from values that are not in the text. The clean result "1 2 7" shows that Z,
             // which the text does not name, keeps its 7, and "5 6 7" shows that the failing X was
             // not stored.
             ZaCMDVectorValue v(5, 6, 7);
             leavePending(p);
             ZaCMDTextStream in("X: 1\nY: 2\n");
             readVectorValue(in, v);
             return vectorText(v);
         },
         {},
         "1 2 7",
         {"E: Unable to read value for X.", "E: Earlier error."},
         "5 6 7"},
        {"readVectorValueWithSystem: an error newest after COORDINATE_SYSTEM ends the reading",
         vectorWithSystemRead("COORDINATE_SYSTEM: Local\nZ {\n  VALUE: 3\n}\n"),
         {},
         "Local 5 6 3",
         {"E: Earlier error."},
         "Local 5 6 7"},
        {"readVectorValueWithSystem: a block component fails, nothing after it is read",
         vectorWithSystemRead("Z {\n  VALUE: 3\n}\nCOORDINATE_SYSTEM: Local\n"),
         {},
         "Local 5 6 3",
         {"E: Unable to read Z section.", "E: Earlier error."},
         "Global 5 6 7"},
        {"readChannelValue: a KEY fails after its TANGENTS, the channel stays",
         [&](Pending p) {
             // The start value 4 shows whether a partial read reaches the channel. VALUE: 1 is
             // read without complaint before the KEY fails, yet the error run gives "4 0": the old
             // value and no key.
             ZaCMDChannelValue channel(4.0f);
             leavePending(p);
             ZaCMDTextStream in("VALUE: 1\nKEY {\n  TIME: 0\n  VALUE: 3\n  TANGENTS {\n    TYPE: flat\n  }\n}\n");
             readChannelValue(in, channel, false, false);
             std::ostringstream out;
             out << channel.value << " " << channel.curve().keyCount();
             return out.str();
         },
         {},
         "1 1",
         {"E: Unable to read KEY section.", "E: Unable to read TANGENTS section.", "E: Earlier error."},
         "4 0"},
        {"save: a compressed output is not begun, the old file stays",
         [&](Pending p) { return saveOver("saved.cm.gz", p); },
         {},
         motionText,
         {"E: Unable to save file \"" + scratch_.at("saved.cm.gz") + "\".", "E: Earlier error."},
         "old"},
        {"save: a plain output is saved whatever the chain holds",
         [&](Pending p) { return saveOver("saved.cm", p); },
         {},
         motionText,
         {"E: Earlier error."},
         motionText},
    };
    for (const Case& c : cases) {
        for (Pending p : AllPendings) {
            SCOPED_TRACE(std::string(c.name) + ", pending " + pendingName(p));
            // The call comes first, since it both leaves the pending message and produces the
            // messages collected on the next line.
            const std::string result = c.call(p);
            const std::vector<std::string> got = taggedMessageTexts();
            // Empties the chain before the next run, because not every call clears it and a
            // leftover error would be taken for part of that run.
            ZtGlobalStatus().clear();
            // The error run lists its messages in full, the pending error included. The other runs
            // share one list, to which withPending adds the message for p, if there is one. EXPECT
            // lets the remaining runs go on after a mismatch.
            if (p == Pending::Error) {
                EXPECT_EQ(c.whenError, got);
                EXPECT_EQ(c.errorResult, result);
            } else {
                EXPECT_EQ(withPending(c.clean, p), got);
                EXPECT_EQ(c.cleanResult, result);
            }
        }
    }
}

}  // namespace
