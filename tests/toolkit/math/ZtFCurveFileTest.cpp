/*
 * Exercises function-curve records as text: written to and read from streams, saved to and loaded
 * from disk, compared and copied. mixedRecord and the fixture file are the same curve in two forms
 * and serve as the reference for both the stream and the disk tests. Most outcomes are judged by
 * the global status chain, which the fixture empties around each test and takeMessageTexts drains
 * between steps; a leftover error would make the next read fail. The disk tests add a scratch
 * directory and check that a refused or failed save leaves the old file as it was.
 */
#include "ZtFCurveFile.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtTaggedBlock.h"

namespace {


// RIGSMITH_FIXTURES has to expand to a string for this to compile. The file must hold exactly the
// bytes that mixedRecord writes, so the two have to be changed together.
const std::string kFixture = std::string(RIGSMITH_FIXTURES) + "/fcurve_mixed.txt";

// The expected texts further down show how the type numbers are written: 1 is spline, 2 is fixed
// and 3 is flat.
ZtFCurveData::Key key(float time, float value, bool tied, int inType, float inValue,
                      int outType, float outValue)
{
    ZtFCurveData::Key k;
    k.time = time;
    k.value = value;
    k.tangents.tied = tied;
    k.tangents.inType = inType;
    k.tangents.inValue = inValue;
    k.tangents.outType = outType;
    k.tangents.outValue = outValue;
    return k;
}

// Both sides get the same type and slope, which lets the writer put a single TYPE straight into
// TANGENTS instead of separate IN and OUT blocks.
ZtFCurveData::Key tiedKey(float time, float value, int type, float slope = 0.0f)
{
    return key(time, value, true, type, slope, type, slope);
}

// The record the fixture file holds.
ZtFCurveData mixedRecord()
{
    ZtFCurveData data;
    data.setName("run fast");
    data.keys().push_back(tiedKey(0, 0, 2, 0.25f));
    data.keys().push_back(key(2.5f, -1.125f, false, 2, -3.0f, 3, 0));
    data.keys().push_back(tiedKey(1, 7, 4));   // file order, not time order
    // With six significant digits this still survives a round trip, because default stream
    // formatting switches to an exponent for so small a number.
    data.keys().push_back(key(10, 1e-7f, false, 4, 0, 1, 0));
    data.setTag("UNIT", "cm");
    data.setTag("SOURCE.TAKE", "3");
    // Dots separate levels, so SOURCE ends up holding TAKE as well as a RANGE block with FIRST
    // inside it.
    data.setTag("SOURCE.RANGE.FIRST", "1");
    return data;
}

// Gives the complete file text, header included; tests that want only the body call
// ZtWriteFCurveBody themselves.
std::string writeFile(const ZtFCurveData& data)
{
    std::ostringstream out;
    ZtWriteFCurveFile(data, out);
    return out.str();
}

// The chain is emptied on both sides of a test, so messages neither arrive from an earlier test
// nor leak into a later one.
class FCurveFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ZtGlobalStatus().clear(); }
    void TearDown() override { ZtGlobalStatus().clear(); }
};

// ---------------------------------------------------------------------------------------
// Writing and reading back

TEST_F(FCurveFileTest, WriteReadWriteIsByteExact)
{
    struct Case
    {
        const char* name;
        ZtFCurveData data;
        std::string text;
        bool sameData;   // false where six digits lose part of a number
    };
    ZtFCurveData walk;
    walk.setName("walk");
    walk.keys().push_back(tiedKey(1, 2, 1));
    // Never given a name, so its name is null and no NAME line is written. 1/3 is written as
    // 0.333333, which reads back as a different float, hence sameData is false for this row.
    ZtFCurveData unnamed;
    unnamed.keys().push_back(tiedKey(-0.5f, 1.0f / 3.0f, 3));
    ZtFCurveData empty;
    const std::vector<Case> cases = {
        {"walk", walk,
         "Orvan Studios FCurve File\nv1.00\nNAME: walk\nKEY {\n  TIME: 1\n  VALUE: 2\n"
         "  TANGENTS {\n    TYPE: spline\n  }\n}\n", true},
        {"null name, six digits", unnamed,
         "Orvan Studios FCurve File\nv1.00\nKEY {\n  TIME: -0.5\n  VALUE: 0.333333\n"
         "  TANGENTS {\n    TYPE: flat\n  }\n}\n", false},
        {"nothing", empty, "Orvan Studios FCurve File\nv1.00\n", true},
        {"mixed", mixedRecord(), readFile(kFixture), true},
    };
    // A missing fixture would otherwise show up only as a long text mismatch. This relies on the
    // mixed row staying last in the table.
    ASSERT_FALSE(cases.back().text.empty()) << kFixture;
    for (const Case& c : cases) {
        std::string first = writeFile(c.data);
        EXPECT_EQ(c.text, first) << c.name;

        ZtFCurveData back;
        ZtISStream in(first.c_str());
        ZtReadFCurveFile(back, in);
        EXPECT_EQ(std::vector<std::string>(), takeMessageTexts()) << c.name;
        EXPECT_EQ(c.sameData, back == c.data) << c.name;
        EXPECT_EQ(c.data.name(), back.name()) << c.name;
        // Equality of records ignores the name, so it is checked on its own. A null name has to
        // come back null and not as an empty string.
        EXPECT_EQ(c.data.name().isNull(), back.name().isNull()) << c.name;
        // Holds even where digits were lost: the value read from 0.333333 is printed as 0.333333
        // again, so the text is stable after the first write.
        EXPECT_EQ(first, writeFile(back)) << c.name;
    }
}

TEST_F(FCurveFileTest, NameLines)
{
    struct Case
    {
        const char* name;
        ZtStr value;
        std::string line;
    };
    // A backslash at the end of a line means that the value goes on in the next one. A name that
    // really ends in a backslash therefore gets a blank after it, and the reader drops that blank
    // again.
    const std::vector<Case> cases = {
        {"empty name", ZtStr(""), "NAME: \n"},
        {"line break continues with a backslash", ZtStr("a\nb"), "NAME: a\\\nb\n"},
        {"a final backslash is followed by a blank", ZtStr("a\\"), "NAME: a\\ \n"},
        {"a brace opens nothing on the NAME line", ZtStr("a {"), "NAME: a {\n"},
    };
    for (const Case& c : cases) {
        ZtFCurveData data;
        data.setName(c.value);
        std::ostringstream out;
        ZtWriteFCurveBody(data, out, 0);
        EXPECT_EQ(c.line, out.str()) << c.name;

        ZtFCurveData back;
        const std::string written = out.str();   // the stream reads it in place
        ZtISStream in(written.c_str());
        ZtReadFCurveBody(back, in);
        EXPECT_FALSE(ZtGlobalStatus().hasMessages()) << c.name;
        EXPECT_STREQ(c.value.chars(), back.name().chars()) << c.name;
    }
}

TEST_F(FCurveFileTest, BodyIndentLevelAndStreamFormat)
{
    ZtFCurveData data;
    data.setName("n");
    data.keys().push_back(tiedKey(0.125f, 2.0f / 3.0f, 2, -0.5f));
    data.setTag("A.B", "x");
    std::ostringstream out;
    // The writer formats numbers with the precision set on the stream, so 2/3 comes out as 0.667
    // here and not as 0.666667.
    out.precision(3);
    // Each level is worth two blanks. Starting at level 1, NAME is indented by two, TANGENTS by
    // four and its TYPE by six.
    ZtWriteFCurveBody(data, out, 1);
    EXPECT_EQ("  NAME: n\n  KEY {\n    TIME: 0.125\n    VALUE: 0.667\n    TANGENTS {\n"
              "      TYPE: fixed\n      VALUE: -0.5\n    }\n  }\n  A {\n    B: x\n  }\n",
              out.str());
}

TEST_F(FCurveFileTest, ReadingDetails)
{
    ZtFCurveData data;
    // The first key puts VALUE before TIME and carries an unknown COLOR entry, neither of which is
    // an error. Unknown entries outside a key become tags.
    ZtISStream in("NAME: curve\n"
                  "KEY {\n  VALUE: 4\n  TIME: 3\n  COLOR: blue\n}\n"
                  "KEY {\n  TIME: 1\n  VALUE: 5\n  TANGENTS {\n    IN {\n      TYPE: flat\n"
                  "    }\n  }\n}\n"
                  "UNIT: cm\n"
                  "EXTRA {\n  DEPTH: 2\n  INNER {\n    X: 1\n  }\n}\n");
    ZtReadFCurveBody(data, in);
    EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    EXPECT_EQ(ZtStr("curve"), data.name());
    // Fatal, because the lines below index both keys.
    ASSERT_EQ(2u, data.keys().size());

    // Without TANGENTS: a tied spline key with values 0; file order kept.
    const ZtFCurveData::Key& a = data.keys()[0];
    EXPECT_EQ(3.0f, a.time);
    EXPECT_EQ(4.0f, a.value);
    EXPECT_TRUE(a.tangents.tied);
    EXPECT_EQ(1, a.tangents.inType);
    EXPECT_EQ(1, a.tangents.outType);
    EXPECT_EQ(0.0f, a.tangents.inValue);
    EXPECT_EQ(0.0f, a.tangents.outValue);

    // Only an IN block: untied, the out side keeps the preset.
    const ZtFCurveData::Key& b = data.keys()[1];
    EXPECT_EQ(1.0f, b.time);
    EXPECT_FALSE(b.tangents.tied);
    EXPECT_EQ(3, b.tangents.inType);
    EXPECT_EQ(1, b.tangents.outType);

    ASSERT_TRUE(data.findTag("UNIT") != nullptr);
    EXPECT_EQ(ZtStr("cm"), data.findTag("UNIT")->value());
    const ZtTaggedBlock* extra = data.findTag("EXTRA");
    ASSERT_TRUE(extra != nullptr);
    // Only direct children count: DEPTH and INNER, not the X inside INNER.
    EXPECT_EQ(2, extra->childCount());
    ASSERT_TRUE(data.findTag("EXTRA.INNER.X") != nullptr);
    EXPECT_EQ(ZtStr("1"), data.findTag("EXTRA.INNER.X")->value());
    // The reader uses up NAME and KEY itself, so they must not turn up among the tags as well.
    EXPECT_TRUE(data.findTag("NAME") == nullptr);
    EXPECT_TRUE(data.findTag("KEY") == nullptr);
}

TEST_F(FCurveFileTest, FaultyTextsGiveTheMessageChainAndKeepTheRecord)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> messages;   // newest first
    };
    // Each nesting level adds its own message on top of the one from below, so a bad number inside
    // OUT gives five: KEY, TANGENTS, OUT, the VALUE entry and finally the number error. Some rows
    // hold good data before the fault, such as a new name or a valid first key, to show that it is
    // dropped too.
    const std::vector<Case> cases = {
        {"no TIME", "NAME: new\nKEY {\n  VALUE: 1\n}\n",
         {"Unable to read KEY section.", "No TIME specified."}},
        {"no VALUE", "KEY {\n  TIME: 1\n}\n",
         {"Unable to read KEY section.", "No VALUE specified."}},
        {"neither: TIME is asked first", "KEY {\n}\n",
         {"Unable to read KEY section.", "No TIME specified."}},
        {"bad TIME", "KEY {\n  TIME: soon\n  VALUE: 1\n}\n",
         {"Unable to read KEY section.", "Unable to read value for TIME.",
          "Invalid floating point value."}},
        {"empty VALUE", "KEY {\n  TIME: 1\n  VALUE:\n}\n",
         {"Unable to read KEY section.", "Unable to read value for VALUE.", "No value given."}},
        {"bad TANGENTS type", "KEY {\n  TIME: 1\n  VALUE: 1\n  TANGENTS {\n    TYPE: bent\n  }\n}\n",
         {"Unable to read KEY section.", "Unable to read TANGENTS section.",
          "Unexpected value of bent for TYPE."}},
        {"bad value inside OUT",
         "KEY {\n  TIME: 1\n  VALUE: 1\n  TANGENTS {\n    OUT {\n      VALUE: steep\n    }\n  }\n}\n",
         {"Unable to read KEY section.", "Unable to read TANGENTS section.",
          "Unable to read OUT section.", "Unable to read value for VALUE.",
          "Invalid floating point value."}},
        {"second key fails", "KEY {\n  TIME: 1\n  VALUE: 1\n}\nKEY {\n  TIME: 2\n}\n",
         {"Unable to read KEY section.", "No VALUE specified."}},
        {"empty tag", ": value\n", {"Expecting tag name before ':' character."}},
        {"no separator", "NAME: x\nJUNK\n", {"No ':' or '{' following tag 'JUNK'."}},
        {"unclosed KEY", "KEY {\n  TIME: 1\n  VALUE: 1\n",
         {"Hit end of file without reading '}' for tag KEY"}},
        {"entry syntax inside a key", "KEY {\n  TIME 1\n}\n",
         {"Unable to read KEY section.", "No ':' or '{' following tag 'TIME 1'."}},
        {"bad user block", "EXTRA {\n  BROKEN\n}\n",
         {"Unable to read value for EXTRA.", "No ':' or '{' following tag 'BROKEN'."}},
        {"huge occurrence number", "UNIT2000000000: cm\n",
         {"Occurrence 2000000000 of tag 'UNIT' is out of range."}},
        {"huge occurrence in a block path", "A.B99999: x\n",
         {"Occurrence 99999 of tag 'B' is out of range."}},
    };
    for (const Case& c : cases) {
        // The record starts with content of its own, so a name or key taken over before the
        // failure would show.
        ZtFCurveData data;
        data.setName("old");
        data.keys().push_back(tiedKey(5, 6, 3));
        ZtISStream in(c.text.c_str());
        ZtReadFCurveBody(data, in);
        // Taking the messages also empties the chain. Otherwise the next row would start with an
        // error at its head, which the reader counts as a failure.
        EXPECT_EQ(c.messages, takeMessageTexts()) << c.name;
        EXPECT_EQ(ZtStr("old"), data.name()) << c.name;
        ASSERT_EQ(1u, data.keys().size()) << c.name;
        EXPECT_EQ(5.0f, data.keys()[0].time) << c.name;
    }
}

TEST_F(FCurveFileTest, TagsReadBeforeAFailureStay)
{
    ZtFCurveData data;
    // Tags, unlike the name and the keys, go into the record as they are read. UNIT stands before
    // the broken key and stays; reading stops at that key, so LATER is not reached.
    ZtISStream in("UNIT: cm\nKEY {\n  VALUE: 1\n}\nLATER: no\n");
    ZtReadFCurveBody(data, in);
    EXPECT_TRUE(ZtLastStatusIsError());
    ASSERT_TRUE(data.findTag("UNIT") != nullptr);
    EXPECT_TRUE(data.findTag("LATER") == nullptr);
    EXPECT_TRUE(data.keys().empty());
}

TEST_F(FCurveFileTest, AnErrorAlreadyAtTheHeadCountsAsFailure)
{
    // The reader judges success by the head of the global chain, so an old error there makes it
    // reject even a well-formed key. Callers have to empty the chain before they read.
    ZtError("Earlier trouble.");
    ZtFCurveData data;
    data.setName("old");
    ZtISStream in("NAME: new\nKEY {\n  TIME: 1\n  VALUE: 2\n}\n");
    ZtReadFCurveBody(data, in);
    std::vector<std::string> messages = takeMessageTexts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Unable to read KEY section.", messages.front());
    EXPECT_EQ(ZtStr("old"), data.name());
}

TEST_F(FCurveFileTest, HeaderIsChecked)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
    };
    // Only the major number decides: 2.00 is refused by an application at 1.00, while 1.50 is
    // read.
    const std::vector<Case> cases = {
        {"wrong title", "Some Other File\nv1.00\nNAME: x\n",
         {"File is not a Orvan Studios FCurve File", "Invalid datafile header id."}},
        {"newer version", "Orvan Studios FCurve File\nv2.00\nNAME: x\n",
         {"Unsupported datafile version 2.00. Application uses version 1.00."}},
        {"minor version accepted", "Orvan Studios FCurve File\nv1.50\nNAME: x\n", {}},
    };
    for (const Case& c : cases) {
        ZtFCurveData data;
        ZtISStream in(c.text.c_str());
        ZtReadFCurveFile(data, in);
        EXPECT_EQ(c.messages, takeMessageTexts()) << c.name;
        // The name arrives exactly when the header passes, which shows that a refused header stops
        // the read before the body.
        EXPECT_EQ(c.messages.empty(), data.name() == "x") << c.name;

        ZtStatusChain local;
        // The first stream has been used up, so the header check gets a new one. With its own
        // chain it must come to the same verdict as the full read.
        ZtISStream again(c.text.c_str());
        EXPECT_EQ(c.messages.empty(), ZtReadFCurveHeader(again, local)) << c.name;
    }
}

// ---------------------------------------------------------------------------------------
// Files

class FCurveFileOnDiskTest : public FCurveFileTest
{
protected:
    // An override replaces the base version, so the base has to be called for the chain to be
    // emptied. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        FCurveFileTest::SetUp();
        ASSERT_FALSE(scratch_.path().empty());
    }
    std::string path(const char* name) { return scratch_.at(name); }

    // GoogleTest builds a new fixture object for each test, so each test gets its own ScratchDir
    // object.
    ScratchDir scratch_{"fcurvefile"};
};

TEST_F(FCurveFileOnDiskTest, SaveAndLoad)
{
    std::string file = path("curve.fcv");
    {
        // The inner block closes the stream, which flushes the old text to disk before the save
        // begins.
        std::ofstream old(file);
        old << "a much longer text that the save must replace entirely, not overwrite in part\n";
    }
    ZtSaveFCurveFile(mixedRecord(), file.c_str());
    EXPECT_EQ(std::vector<std::string>(), takeMessageTexts());
    EXPECT_EQ(readFile(kFixture), readFile(file));

    // The check reports into the chain it is given, so a local one keeps its result apart from the
    // global messages.
    ZtStatusChain status;
    EXPECT_TRUE(ZtIsFCurveFile(file.c_str(), status));
    EXPECT_FALSE(status.hasMessages());

    ZtFCurveData back;
    ZtLoadFCurveFile(back, file.c_str());
    EXPECT_EQ(std::vector<std::string>(), takeMessageTexts());
    EXPECT_TRUE(back == mixedRecord());
    EXPECT_EQ(ZtStr("run fast"), back.name());
}

// A save refuses what would not read back, before it touches the file.
TEST_F(FCurveFileOnDiskTest, ValuesThatWouldNotReadBackAreRefused)
{
    struct Case
    {
        const char* what;
        ZtFCurveData data;
        std::string message;   // empty: saved and read back equal
    };
    // Each record differs from mixedRecord in one detail only, so a refusal can be traced to that
    // detail.
    auto named = [](const ZtStr& name) {
        ZtFCurveData data = mixedRecord();
        data.setName(name);
        return data;
    };
    auto tagged = [](const char* path, const char* value) {
        ZtFCurveData data = mixedRecord();
        data.setTag(path, value);
        return data;
    };
    // As the reader leaves it after the lines "v: l" and "v.E: e".
    ZtFCurveData both = mixedRecord();
    both.setTag("v", "l");
    both.setTag("v.E", "e");
    // The line ". : x" names no node: its value lands on the tag tree's root.
    ZtFCurveData rootValue;
    {
        ZtISStream in(". : x\n");
        ZtReadFCurveBody(rootValue, in);
        ASSERT_TRUE(takeMessageTexts().empty());
    }
    const std::string tail = " of the function curve: it would not read back unchanged.";
    // The same text can be fine at the top level and refused further down: "a {" is saved as the
    // value of NOTE but not of SOURCE.NOTE, where it would open a block. An empty line inside a
    // value is refused at both levels. The message quotes only the last part of a tag path, so
    // SOURCE.NOTE appears as "NOTE".
    const std::vector<Case> cases = {
        {"name ending in a backslash", named("walk\\"), ""},
        {"name with a blank at its end", named("walk "), "Unable to write the name \"walk \"" + tail},
        {"name with a carriage return", named("wa\rlk"), "Unable to write the name \"wa\rlk\"" + tail},
        {"a value and a block of one name", both, "Unable to write the tag \"v\"" + tail},
        {"a top-level value with a brace", tagged("NOTE", "a {"), ""},
        {"a nested value that opens a block", tagged("SOURCE.NOTE", "a {"), "Unable to write the tag \"NOTE\"" + tail},
        {"a nested value with a final backslash", tagged("SOURCE.NOTE", "a\\"), ""},
        {"a nested name that opens a block", tagged("SOURCE.IN { #", "x"), "Unable to write the tag \"IN { #\"" + tail},
        {"a top-level name with a brace and a comment", tagged("IN { #", "x"), ""},
        {"a tag path without a name", rootValue, "Unable to write the tag \"\"" + tail},
        {"a value holding an empty line", tagged("NOTE", "a\n\nb"), "Unable to write the tag \"NOTE\"" + tail},
        {"a nested value holding an empty line", tagged("SOURCE.NOTE", "a\n\nb"),
         "Unable to write the tag \"NOTE\"" + tail},
    };
    const std::string file = path("curve.fcv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Written anew for each row, so that what an earlier row saved cannot pass for an
            // untouched file.
            std::ofstream old(file);
            old << "old\n";
        }
        ZtSaveFCurveFile(c.data, file.c_str());
        std::vector<std::string> got = takeMessageTexts();
        if (!c.message.empty()) {
            EXPECT_EQ((std::vector<std::string>{"Unable to save \"" + file + "\".", c.message}), got);
            // The old content proves that the refusal came before the file was opened for writing.
            EXPECT_EQ("old\n", readFile(file));
            continue;
        }
        EXPECT_TRUE(got.empty()) << ::testing::PrintToString(got);
        ZtFCurveData back;
        ZtLoadFCurveFile(back, file.c_str());
        EXPECT_TRUE(takeMessageTexts().empty());
        EXPECT_TRUE(back == c.data);
        // Needed besides the comparison above, which would not notice a changed name.
        EXPECT_EQ(c.data.name(), back.name());
    }
}

TEST_F(FCurveFileOnDiskTest, FileFailures)
{
    // A path that cannot be opened is no function-curve file, silently.
    std::string missing = scratch_.at("missing.fcv");
    ZtStatusChain status;
    EXPECT_FALSE(ZtIsFCurveFile(missing.c_str(), status));
    EXPECT_FALSE(status.hasMessages());

    ZtFCurveData data;
    data.setName("kept");
    // Unlike the check above, loading a missing file does report, and it leaves the record alone.
    ZtLoadFCurveFile(data, missing.c_str());
    EXPECT_EQ((std::vector<std::string>{"Unable to open \"" + missing + "\".",
                                        "File does not exist."}),
              takeMessageTexts());

    std::string other = path("other.txt");
    {
        // The header is valid and only the key is broken, so the load puts its own message on top
        // of those from the body reader.
        std::ofstream out(other);
        out << "Orvan Studios FCurve File\nv1.00\nKEY {\n  TIME: 1\n}\n";
    }
    ZtLoadFCurveFile(data, other.c_str());
    EXPECT_EQ((std::vector<std::string>{"Unable to read \"" + other + "\".",
                                        "Unable to read KEY section.", "No VALUE specified."}),
              takeMessageTexts());
    EXPECT_EQ(ZtStr("kept"), data.name());

    std::string notCurve = path("text.txt");
    {
        std::ofstream out(notCurve);
        out << "hello\n";
    }
    // This file opens but has the wrong header, so here the refusal comes with an error, unlike
    // the silent one for a missing path.
    EXPECT_FALSE(ZtIsFCurveFile(notCurve.c_str(), status));
    EXPECT_TRUE(status.latest() != nullptr && status.latest()->isError());

    // A named pipe nobody writes and a device are no function-curve files, found at once.
    ASSERT_EQ(0, mkfifo(path("pipe.fcv").c_str(), 0600));
    // Runs in a child process. Opening a pipe for reading normally blocks until a writer appears,
    // and /dev/zero never ends, so a check that lacked the file-type test would hang; the alarm
    // then kills the child and the test fails instead of stalling.
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: the check must not block
            bool refused = true;
            for (const std::string& name : {path("pipe.fcv"), std::string("/dev/zero")}) {
                ZtStatusChain refusal;
                // Both names must be refused with exactly this one message; after a first failure
                // the rest is skipped and the child exits with 1.
                refused = refused && !ZtIsFCurveFile(name.c_str(), refusal) &&
                          messageTexts(refusal) ==
                              std::vector<std::string>{"Unable to read \"" + name + "\": not a regular file."};
            }
            exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // Saving into a directory that does not exist stops at the writability check.
    std::string nowhere = scratch_.at("no/such/curve.fcv");
    ZtSaveFCurveFile(data, nowhere.c_str());
    std::vector<std::string> messages = takeMessageTexts();
    ASSERT_FALSE(messages.empty());
    // Only the newest message is pinned; the check does not depend on what lies below it.
    EXPECT_EQ("File \"" + nowhere + "\" is unwritable.", messages.front());
}

TEST_F(FCurveFileOnDiskTest, TextThatCannotReachTheFileIsAFailedSave)
{
    // This device can be opened, but writing to it fails as on a full disk. So short a text may
    // sit in a buffer until the stream is flushed or closed, so the save has to look for errors
    // there too. Platforms without the device skip the test.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not available here";
    ZtSaveFCurveFile(mixedRecord(), "/dev/full");
    EXPECT_EQ((std::vector<std::string>{"Unable to save \"/dev/full\".",
                                        "Unable to write file \"/dev/full\"."}),
              takeMessageTexts());
}

TEST_F(FCurveFileOnDiskTest, CompressedSaveLoadsAgain)
{
    // The .gz ending is what asks for compression; the calls are the same as for a plain file.
    const std::string file = path("curve.fcv.gz");
    ZtSaveFCurveFile(mixedRecord(), file.c_str());
    EXPECT_EQ(std::vector<std::string>(), takeMessageTexts());
    // readFile gives the raw bytes, so a plain text file under this name would fail here.
    EXPECT_NE(readFile(kFixture), readFile(file));   // compressed on disk
    ZtFCurveData back;
    ZtLoadFCurveFile(back, file.c_str());
    EXPECT_EQ(std::vector<std::string>(), takeMessageTexts());
    EXPECT_TRUE(back == mixedRecord());
}

TEST_F(FCurveFileOnDiskTest, FailingCompressorLeavesThePreviousFileWhole)
{
    // A gzip first on PATH that takes everything and fails.
    const std::string bin = scratch_.at("bin");
    ASSERT_EQ(0, mkdir(bin.c_str(), 0755));
    const std::string fake = path("bin/gzip");
    {
        std::ofstream out(fake);
        // The script reads its whole input before it fails, so writing to it succeeds and the exit
        // status is the only sign of trouble. It calls cat by its full path because PATH will hold
        // nothing but the bin directory.
        out << "#!/bin/sh\n/bin/cat >/dev/null\nexit 1\n";
    }
    // A file made through ofstream has no execute permission, and without it the script could not
    // be run as gzip.
    ASSERT_EQ(0, chmod(fake.c_str(), 0755));
    const std::string file = path("curve.fcv.gz");
    {
        std::ofstream old(file, std::ios::binary);
        // The count is given because the text contains a zero byte, at which the << operator would
        // stop: 8 + 1 + 5 + 1 makes 15 bytes.
        old.write("previous\0bytes\n", 15);
    }
    const std::string before = readFile(file);
    {
        // The block keeps the changed PATH to the save alone.
        ScopedEnv onlyFake("PATH", bin);
        ZtSaveFCurveFile(mixedRecord(), file.c_str());
    }
    const std::vector<std::string> got = takeMessageTexts();
    // Guards got[0] and asks for at least one message about the cause below it, without fixing its
    // wording.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ("Unable to save \"" + file + "\".", got[0]);
    EXPECT_EQ(before, readFile(file));
    // Nothing else may be left in the directory, such as a partly written file.
    EXPECT_EQ((std::vector<std::string>{"bin", "curve.fcv.gz"}), scratch_.entries());
}

// A stream buffer that takes only the first limit characters.
class LimitedBuf : public std::streambuf
{
public:
    explicit LimitedBuf(size_t limit) : limit_(limit) {}
    std::string text;

protected:
    // No buffer is ever set up, so each character written comes through here. Returning eof makes
    // the ostream go bad, which is how the writer learns of the failure.
    int_type overflow(int_type ch) override
    {
        // A call with eof carries no character to store; the reply must be something other than
        // eof, or it would count as a failure.
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        if (text.size() >= limit_)
            return traits_type::eof();
        text.push_back(traits_type::to_char_type(ch));
        return ch;
    }

private:
    size_t limit_;
};

TEST_F(FCurveFileTest, StreamFailuresAreReported)
{
    struct Case
    {
        const char* name;
        size_t limit;
        std::vector<std::string> messages;
    };
    const std::string whole = writeFile(mixedRecord());
    // The header takes 32 characters, 26 for the title line and 6 for the version line. A limit of
    // 10 therefore cuts the title, and 60 falls inside the first key. The last row allows exactly
    // the full length, so a limit that is just enough must not be reported.
    const std::vector<Case> cases = {
        {"header", 10, {"Unable to write header."}},
        {"body", 60, {"Unable to write fcurve data."}},
        {"everything fits", whole.size(), {}},
    };
    for (const Case& c : cases) {
        LimitedBuf buf(c.limit);
        std::ostream out(&buf);
        ZtWriteFCurveFile(mixedRecord(), out);
        EXPECT_EQ(c.messages, takeMessageTexts()) << c.name;
        // What got through must be the exact beginning of the full text, with nothing added after
        // the failure.
        EXPECT_EQ(whole.substr(0, c.limit), buf.text) << c.name;
    }
}

// ---------------------------------------------------------------------------------------
// The record

TEST_F(FCurveFileTest, EqualityComparesWhatTheFileKeeps)
{
    struct Case
    {
        const char* name;
        void (*change)(ZtFCurveData&);
        bool equal;
    };
    // The name is left out of the comparison although the file stores it. A tangent value counts
    // only on a side whose type is fixed: key 1 is fixed on its in side and flat on its out side,
    // so a change to 9 matters for the first and not for the second.
    const std::vector<Case> cases = {
        {"names differ", [](ZtFCurveData& d) { d.setName("other"); }, true},
        {"value of a spline tangent differs",
         [](ZtFCurveData& d) { d.keys()[3].tangents.outValue = 9; }, true},
        {"value of a flat out side differs",
         [](ZtFCurveData& d) { d.keys()[1].tangents.outValue = 9; }, true},
        {"fixed in value differs", [](ZtFCurveData& d) { d.keys()[1].tangents.inValue = 9; }, false},
        {"fixed tied value differs", [](ZtFCurveData& d) { d.keys()[0].tangents.inValue = 9; }, false},
        {"time differs", [](ZtFCurveData& d) { d.keys()[2].time = 1.5f; }, false},
        {"value differs", [](ZtFCurveData& d) { d.keys()[2].value = 7.5f; }, false},
        {"tie differs", [](ZtFCurveData& d) { d.keys()[2].tangents.tied = false; }, false},
        {"out type differs", [](ZtFCurveData& d) { d.keys()[3].tangents.outType = 3; }, false},
        {"one key fewer", [](ZtFCurveData& d) { d.keys().pop_back(); }, false},
        {"tag differs", [](ZtFCurveData& d) { d.setTag("UNIT", "mm"); }, false},
        {"tag removed", [](ZtFCurveData& d) { d.setTag("SOURCE.TAKE", ""); }, false},
    };
    for (const Case& c : cases) {
        ZtFCurveData a = mixedRecord();
        // Built anew for each row, so that one change does not carry over to the next.
        ZtFCurveData b = mixedRecord();
        c.change(b);
        EXPECT_EQ(c.equal, a == b) << c.name;
        EXPECT_EQ(!c.equal, a != b) << c.name;
    }
}

TEST_F(FCurveFileTest, CopiesAreDeepAndEmptyNodesCountAsAbsent)
{
    ZtFCurveData a = mixedRecord();
    // One copy is made by construction and one by assignment, and then both are changed. The
    // original must keep its tag, keys and name in either case.
    ZtFCurveData b(a);
    ZtFCurveData c;
    c = a;
    b.setTag("SOURCE.TAKE", "4");
    b.keys()[0].value = 3;
    c.clearKeys();
    c.setName("c");
    EXPECT_EQ(ZtStr("3"), a.findTag("SOURCE.TAKE")->value());
    EXPECT_EQ(0.0f, a.keys()[0].value);
    EXPECT_EQ(4u, a.keys().size());
    EXPECT_EQ(ZtStr("run fast"), a.name());
    EXPECT_TRUE(c.keys().empty());

    ZtTaggedBlock block;
    ZtFCurveData d;
    d.setTagBlock("EMPTY", block);
    // The node does exist in the tree, but findTag treats one with neither value nor children as
    // absent.
    EXPECT_TRUE(d.tags().find("EMPTY") != nullptr);
    EXPECT_TRUE(d.findTag("EMPTY") == nullptr);
    EXPECT_TRUE(d.findTag("NOTHING") == nullptr);

    ZtTaggedBlock source;
    source.setValue("X", "1");
    d.setTagBlock("FULL", source);
    // The children of the given block become reachable under the new name, so X is now found as
    // FULL.X.
    ASSERT_TRUE(d.findTag("FULL.X") != nullptr);
    d.setKeys(a.keys());
    EXPECT_EQ(4u, d.keys().size());
}

} // namespace
