// The scaling file: reading (records, corrections, includes), its faults and their message
// stacks, include clashes and cycles, writing byte for byte and the checked save.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "ZaScaling.h"
#include "ZtFile.h"
#include "ZtStatus.h"

namespace {

// The id line and version line that reading checks first. Writing produces the same two lines, so
// expected output can be built on this constant too.
const std::string Header = "Zel Graphic Scaling File\nv1.00\n";

// Takes the result of the stream write alone, without the checks that save makes, so it can serve
// as the reference for what a saved file should contain.
std::string text(const ZaScaling& s)
{
    std::ostringstream out;
    s.write(out);
    return out.str();
}

// Read from text, messages in the chain.
void readText(ZaScaling& s, const std::string& body, bool withIncludes = false)
{
    // The chain is global and keeps older messages, so it is emptied first; what messages()
    // returns afterwards belongs to this read. The set itself is not cleared here, and a caller
    // may pass one that already holds records.
    ZtGlobalStatus().clear();
    std::istringstream in(body);
    s.read(in, withIncludes);
}

// One record of the file, identity rotation.
std::string record(const char* id, const char* factors = "1 1 1", const char* children = "0")
{
    // Layout in file order: a line of three integers ending in the body id, the weighted body id,
    // three rotation rows, the scaling factors and the number of child bodies. No child ids are
    // appended, so a count other than 0 makes a record that is cut short on purpose.
    return std::string("0 0 ") + id + "\n0\n1 0 0\n0 1 0\n0 0 1\n" + factors + "\n" + children + "\n";
}

// A correction has two lines: one with two integers, the second being the body id, and one with
// the vector. The file needs one for each record.
std::string correction(const char* id, const char* values = "1 2 3")
{
    return std::string("0 ") + id + "\n" + values + "\n";
}

std::string scalingFile(const std::string& records, const std::string& rest)
{
    // Nothing marks the border between the sections: the corrections follow the last record
    // directly. Include entries go into rest after the corrections.
    return Header + records + rest;
}

}  // namespace

// Loads a fixture together with its include, compares the merged set with a stored file byte for
// byte, then reads the written text back to show that a second pass changes nothing more.
TEST(ZaScalingFile, FixtureReadsWithOneWarningAndWritesTheMergedSet)
{
    ScopedEnv dir("SCALING_FIXTURES", fixture("scaling"));
    ZtGlobalStatus().clear();
    ZaScaling s;
    s.load(fixture("scaling/two_bodies.scl").c_str(), true);
    EXPECT_EQ(messages(),
              Messages{"W: The scaling rotation matrix for body 3 was not normalized in the scaling file."});
    // The count is the number of bodies, not the highest id: three bodies here reach up to id 4
    // because ids may leave gaps.
    EXPECT_EQ(s.bodyCount, 3);
    EXPECT_EQ(s.highestBodyId(), 4);   // the included body 1 after the highest id read, 3
    ASSERT_TRUE(s.hasBodyScaling(3));
    EXPECT_EQ(s.bodyScaling(3).childBodies.count(), 2);
    EXPECT_EQ(s.bodyScaling(4).weightedBodyId, 7);
    // Entries whose files have been merged are dropped. If they stayed, writing would list the
    // includes beside the records already taken from them.
    EXPECT_EQ(s.includes.count(), 0);
    EXPECT_EQ(text(s), readFile(fixture("scaling/two_bodies_merged.scl")));

    // Read again from what was written: the same records, now without child bodies.
    ZaScaling again;
    readText(again, text(s));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(again.bodyScaling(3).childBodies.count(), 0);
    EXPECT_EQ(text(again), text(s));
}

TEST(ZaScalingFile, IncludeEntriesAreKeptAndWrittenWhenNotProcessed)
{
    ZaScaling s;
    // Without include processing the name is kept as text, so an undefined variable and a file
    // that does not exist raise no message. Key words are accepted in lower case but written in
    // upper case, and a missing offset comes back as an explicit 0.
    readText(s, Header + "include {\n  file_name: $NO_SUCH_SCALING_VARIABLE/b.scl\n}\n"
                         "INCLUDE {\n  FILE_NAME: c.scl\n  BODY_ID_OFFSET: 7\n}\n");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(s.slotCount(), 0);
    EXPECT_EQ(s.bodyCount, 0);
    EXPECT_EQ(text(s), Header +
                           "INCLUDE {\n  FILE_NAME: $NO_SUCH_SCALING_VARIABLE/b.scl\n  BODY_ID_OFFSET: 0\n}\n"
                           "INCLUDE {\n  FILE_NAME: c.scl\n  BODY_ID_OFFSET: 7\n}\n");
}

// Each row is a small file with one fault or one limit, read into a fresh set. Both the message
// stack and what remains in the set are checked, because a failed read may still leave records
// behind.
TEST(ZaScalingFile, ReadingCases)
{
    // 205 characters before the line break. The blanks must be skipped as part of the same line;
    // if the tail were taken for a new line, the weighted body id after it would be misread.
    const std::string longLine = "0 0 2" + std::string(200, ' ') + "\n";
    struct Case
    {
        const char* name;
        std::string file;
        Messages expected;       // newest first
        // Slots are indexed by body id and slot 0 counts, so the expected number is the highest id
        // plus one: id 1000000 gives 1000001. A file without a correction for a known body leaves
        // 0 slots, whereas once a correction has matched a valid id the slots exist even if the
        // read then fails, as in "bad correction" with 2.
        int slots;               // -1: not checked
        int bodyCount;           // -1: not checked
    };
    // Some rows sit at number limits. An id too long for a long is reported as
    // 9223372036854775807, the largest 64-bit value, instead of wrapping into the valid range.
    // 1e39 lies above the largest float, about 3.4e38, and counts as unreadable. A child count of
    // 2000000000 has to fail at the first missing id, not while making room for the list. Ids 0
    // and 1000001 lie just outside the valid range of 1 to 1000000.
    const std::vector<Case> cases = {
        {"records only", scalingFile(record("1"), ""), {"Unexpected end of file."}, 0, -1},
        {"record line of one integer", scalingFile("5\n", ""),
         {"Unable to read the body id of a scaling record."}, -1, -1},
        {"body id 0", scalingFile(record("0"), correction("0")),
         {"Invalid body id 0 or number of bodies does not match number in mapping."}, 0, -1},
        {"body id beyond the largest", scalingFile(record("1000001"), correction("1000001")),
         {"Invalid body id 1000001 or number of bodies does not match number in mapping."}, 0, -1},
        {"body id beyond a long", scalingFile(record("99999999999999999999999"), ""),
         {"Invalid body id 9223372036854775807 or number of bodies does not match number in mapping."}, 0, -1},
        {"largest body id", scalingFile(record("1000000"), correction("1000000")), {}, 1000001, 1},
        {"record line longer than 79 characters",
         scalingFile(longLine + "0\n1 0 0\n0 1 0\n0 0 1\n1 1 1\n0\n", correction("2")), {}, 3, 1},
        {"unknown correction id", scalingFile(record("1"), correction("7")),
         {"Unable to locate body id 7 for origin to origin correction vector."}, 0, -1},
        {"missing second correction", scalingFile(record("1") + record("2"), correction("1")),
         {"Unexpected end of file.", "Expected 2 origin to origin correction vectors but there are only 1."}, 3,
         2},
        {"bad correction", scalingFile(record("1"), "0 1\n1 x 3\n"),
         {"Unable to read origin to origin correction vector."}, 2, 1},
        {"no weighted body id", scalingFile("0 0 1\nx\n", ""),
         {"Could not read other body id.", "Error reading file."}, -1, -1},
        {"bad rotation row", scalingFile("0 0 1\n0\n1 0 0\n0 y 0\n", ""),
         {"Unable to read the second row of the rotation matrix for body 1"}, -1, -1},
        {"rotation value beyond the float range", scalingFile("0 0 1\n0\n1 0 0\n0 1 0\n0 0 1e39\n", ""),
         {"Unable to read the third row of the rotation matrix for body 1"}, -1, -1},
        {"bad scaling", scalingFile("0 0 4\n0\n1 0 0\n0 1 0\n0 0 1\n1 z\n", ""),
         {"Unable to read scaling vector for body 4."}, -1, -1},
        {"bad child count", scalingFile(record("4", "1 1 1", "x"), ""),
         {"Unable to read number of child bodies for body 4."}, -1, -1},
        {"huge child count, no ids", scalingFile(record("4", "1 1 1", "2000000000"), ""),
         {"Unable to read child body id for scaling of body 4."}, -1, -1},
        {"other key word", scalingFile("", "MODEL {\n}\n"), {"Unexpected key word MODEL."}, 0, 0},
        {"include with another key", scalingFile("", "INCLUDE {\n  FILE_NAME: a\n  SIZE: 2\n}\n"),
         {"Unable to read INCLUDE section.", "Unexpected key word \"SIZE\"."}, 0, 0},
        {"include without file", scalingFile("", "INCLUDE {\n  BODY_ID_OFFSET: 2\n}\n"),
         {"Unable to read INCLUDE section.", "No FILE_NAME specified."}, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the row in a failure report, since all rows share the same assertions below.
        SCOPED_TRACE(c.name);
        ZaScaling s;
        readText(s, c.file);
        EXPECT_EQ(messages(), c.expected);
        // Rows with -1 fail inside a record, and only their messages are pinned down.
        if (c.slots >= 0) {
            EXPECT_EQ(s.slotCount(), c.slots);
        }
        if (c.bodyCount >= 0) {
            EXPECT_EQ(s.bodyCount, c.bodyCount);
        }
    }
}

TEST(ZaScalingFile, RepeatedIdTheLaterRecordWins)
{
    ZaScaling s;
    // Two records for body 2 call for two corrections as well. Both pairs are read in order, and
    // the second one replaces the factors 1 1 1 and the vector 1 2 3.
    readText(s, scalingFile(record("2", "1 1 1") + record("2", "3 3 3"), correction("2") + correction("2", "4 5 6")));
    EXPECT_TRUE(messages().empty());
    // The count follows the records read, not the distinct ids, so one body that appears twice
    // gives 2.
    EXPECT_EQ(s.bodyCount, 2);
    EXPECT_EQ(s.bodyScaling(2).scaling, ZtPoint(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(s.bodyScaling(2).correction, ZtPoint(4.0f, 5.0f, 6.0f));
}

TEST(ZaScalingFile, NumbersAreCleanedAsRead)
{
    ZaScaling s;
    // The second row has length 1.00005 and is within the tolerance of 0.0001. The third has
    // length 2, so it is divided by it and becomes 0 0 1, which causes the warning.
    readText(s, scalingFile("0 0 1\n0\n1 0 0\n0 1.00005 0\n0 0 2\n0 -0.0005 3\n0\n", correction("1")));
    EXPECT_EQ(messages(),
              Messages{"W: The scaling rotation matrix for body 1 was not normalized in the scaling file."});
    const ZaBodyScaling& b = s.bodyScaling(1);
    EXPECT_EQ(b.rotation[1], ZtPoint(0.0f, 1.00005f, 0.0f));   // within 0.0001: unchanged
    EXPECT_EQ(b.rotation[2], ZtPoint(0.0f, 0.0f, 1.0f));
    // Factors below 0.001 are raised to it: both 0 and -0.0005 become 0.001, while 3 stays. A
    // scaling therefore never flattens or mirrors a body through these two values.
    EXPECT_EQ(b.scaling, ZtPoint(0.001f, 0.001f, 3.0f));
    EXPECT_EQ(b.correction, ZtPoint(1.0f, 2.0f, 3.0f));

    // A zero row has no length to divide by: it stays zero (no NaN), with the warning.
    readText(s, scalingFile("0 0 1\n0\n1 0 0\n0 0 0\n0 0 1\n1 1 1\n0\n", correction("1")));
    EXPECT_EQ(messages(),
              Messages{"W: The scaling rotation matrix for body 1 was not normalized in the scaling file."});
    // The set still held body 1 from the read above, so this also shows that reading again
    // replaces the old record and does not clash with it.
    EXPECT_EQ(s.bodyScaling(1).rotation[1], ZtPoint(0.0f, 0.0f, 0.0f));
}

TEST(ZaScalingFile, HeaderVersions)
{
    // Pairs of header text and expected messages, where an empty list means the header is
    // accepted. Text after the id and the short form v1 are allowed, but the number must equal
    // 1.00: even 1.01 is refused.
    const std::vector<std::pair<std::string, Messages>> cases = {
        {"Zel Graphic Scaling File\nv1\n", {}},
        {"Zel Graphic Scaling File trailing text\nv1.00\n", {}},
        {"Zel Graphic Scaling File\nv1.01\n",
         {"Unsupported datafile version 1.01. Application uses version 1.00."}},
        {"Zel Graphic Scaling File\nv2.00\n",
         {"Unsupported datafile version 2.00. Application uses version 1.00."}},
        {"Zel Graphic Mapping File\nv1.00\n", {"Invalid datafile header id."}},
        {"Zel Graphic Scaling File\nx1.00\n", {"Version identifier not found."}},
        {"Zel Graphic Scaling File\nv\n", {"Unable to read datafile version number."}},
        {"Zel Graphic Scaling File\n", {"Unable to read version identifier."}},
        {"", {"Unable to read from file."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ZtGlobalStatus().clear();
        std::istringstream in(c.first);
        // Starts at a value no header here contains, so the later comparison with 1.0 proves that
        // the version was really stored.
        float version = -1.0f;
        // The return value and the chain must agree: true exactly when no message was added.
        EXPECT_EQ(ZaScaling::readHeader(in, &version), c.second.empty());
        EXPECT_EQ(messages(), c.second);
        if (c.second.empty()) {
            EXPECT_EQ(version, 1.0f);
        }

        ZaScaling s;
        readText(s, c.first);
        if (!c.second.empty()) {
            // A full read adds two messages of its own on top of the header's. The chain lists the
            // newest first, so the header's message comes last. Accepted headers are left out here
            // because these texts have no body after them.
            Messages expected{"Invalid datafile.", "Unable to validate datafile header."};
            expected.insert(expected.end(), c.second.begin(), c.second.end());
            EXPECT_EQ(messages(), expected);
        }
    }
}

namespace {

// Files in a scratch directory, loaded by path.
class ScalingFiles : public ::testing::Test
{
protected:
    // Adds the header, so callers pass only the body. The assertion returns from put alone: a
    // failed write marks the test as failed, but the caller goes on.
    void put(const char* name, const std::string& body) { ASSERT_TRUE(writeFile(dir.at(name), Header + body)); }
    std::string path(const char* name) const { return dir.at(name); }
    std::string include(const char* name, int offset) const
    {
        // Writes the full path into the entry, so that the included file is found whatever the
        // working directory is.
        return "INCLUDE {\n  FILE_NAME: " + path(name) + "\n  BODY_ID_OFFSET: " + std::to_string(offset) + "\n}\n";
    }

    // The test framework builds a new fixture object for each test, so files put here by one test
    // do not belong to the next.
    ScratchDir dir;
};

}  // namespace

TEST_F(ScalingFiles, ClashingIncludesLeaveTheSetAsItWas)
{
    put("one.scl", record("1") + correction("1"));
    // Offset 1 turns body 1 of one.scl into body 2. The first include fits beside the main file's
    // body 1; the second produces body 2 again and clashes.
    put("main.scl", record("1") + correction("1") + include("one.scl", 1) + include("one.scl", 1));

    ZtGlobalStatus().clear();
    ZaScaling s;
    s.load(path("main.scl").c_str(), true);
    EXPECT_EQ(messages(), (Messages{"Unable to read \"" + path("main.scl") + "\".", "Unable to include sub-scaling.",
                                    "Combining would result in two scalings for body 2"}));

    // Processed on its own: all or nothing.
    ZaScaling unprocessed;
    ZtGlobalStatus().clear();
    unprocessed.load(path("main.scl").c_str(), false);
    ASSERT_TRUE(messages().empty());
    // A copy taken after the load and before the includes. Since the first include would succeed
    // by itself, comparing with this copy shows that its body 2 is taken back when the second one
    // fails.
    const ZaScaling before(unprocessed);
    unprocessed.processIncludes();
    EXPECT_EQ(messages(), (Messages{"Unable to include sub-scaling.", "Combining would result in two scalings for body 2"}));
    EXPECT_TRUE(unprocessed == before);
    // Both entries remain, including the one that could have been merged.
    EXPECT_EQ(unprocessed.includes.count(), 2);
}

TEST_F(ScalingFiles, CyclesAreRefusedAndDiamondsLoad)
{
    // a includes b and b includes a. The cycle is noticed when a is reached a second time, and
    // each level passed on the way out adds its own pair of messages, so the innermost cause is at
    // the end of the list.
    put("a.scl", record("1") + correction("1") + include("b.scl", 5));
    put("b.scl", record("1") + correction("1") + include("a.scl", 5));
    put("self.scl", include("self.scl", 0));

    ZtGlobalStatus().clear();
    ZaScaling s;
    s.load(path("a.scl").c_str(), true);
    EXPECT_EQ(messages(), (Messages{"Unable to read \"" + path("a.scl") + "\".", "Unable to include sub-scaling.",
                                    "Unable to read \"" + path("b.scl") + "\".", "Unable to include sub-scaling.",
                                    "Scaling file \"" + path("a.scl") + "\" includes itself."}));
    EXPECT_TRUE(s.hasBodyScaling(1));   // a's own record and include entry stay
    EXPECT_EQ(s.includes.count(), 1);

    ZtGlobalStatus().clear();
    // The shortest cycle: a file without records that names itself. Offset 0 means no id limit
    // could stop the nesting, so only the check for the file being loaded ends it.
    s.load(path("self.scl").c_str(), true);
    EXPECT_EQ(messages(), (Messages{"Unable to read \"" + path("self.scl") + "\".", "Unable to include sub-scaling.",
                                    "Scaling file \"" + path("self.scl") + "\" includes itself."}));

    // The same file twice side by side is no cycle.
    put("leaf.scl", record("1") + correction("1"));
    put("left.scl", include("leaf.scl", 0));
    put("right.scl", include("leaf.scl", 0));
    // Offsets add up along the path: the leaf's body 1 stays 1 through left.scl and becomes 11
    // through right.scl. The check must therefore look at the chain of files still being loaded,
    // not at every file seen before.
    put("top.scl", include("left.scl", 0) + include("right.scl", 10));
    ZtGlobalStatus().clear();
    ZaScaling diamond;
    diamond.load(path("top.scl").c_str(), true);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(diamond.hasBodyScaling(1));
    EXPECT_TRUE(diamond.hasBodyScaling(11));
    EXPECT_EQ(diamond.bodyCount, 2);
}

TEST_F(ScalingFiles, IncludeOffsetsBeyondTheLargestIdAreRefused)
{
    put("one.scl", record("5") + correction("5"));
    // Body 5 with offset 2147483647 would be 2147483652, which does not fit an int. The message
    // shows the true sum, so it has to be formed in a wider type before the range check.
    put("main.scl", include("one.scl", 2147483647));
    ZtGlobalStatus().clear();
    ZaScaling s;
    s.load(path("main.scl").c_str(), true);
    EXPECT_EQ(messages(), (Messages{"Unable to read \"" + path("main.scl") + "\".", "Unable to include sub-scaling.",
                                    "Invalid body id 2147483652 or number of bodies does not match number in mapping."}));
    EXPECT_EQ(s.slotCount(), 0);
}

TEST_F(ScalingFiles, LoadFailures)
{
    ZtGlobalStatus().clear();
    ZaScaling s;
    s.load(path("missing.scl").c_str(), false);
    EXPECT_EQ(messages(), (Messages{"Unable to open \"" + path("missing.scl") + "\".", "File does not exist."}));

    // A valid header and one record, but no correction for it. The full load fails at the end of
    // the file, while the header check further down accepts the same file because it stops after
    // the version.
    put("bad.scl", record("1"));
    ZtGlobalStatus().clear();
    s.load(path("bad.scl").c_str(), false);
    EXPECT_EQ(messages(), (Messages{"Unable to read \"" + path("bad.scl") + "\".", "Unexpected end of file."}));

    ZtGlobalStatus().clear();
    // The version pointer may be null when the caller wants only the answer.
    EXPECT_FALSE(ZaScaling::checkHeader(path("missing.scl").c_str(), nullptr));
    EXPECT_EQ(messages(), Messages{"Unable to open file \"" + path("missing.scl") + "\"."});
    float version = 0.0f;
    ZtGlobalStatus().clear();
    EXPECT_TRUE(ZaScaling::checkHeader(path("bad.scl").c_str(), &version));
    EXPECT_EQ(version, 1.0f);
}

// A scaling file must be a regular file: a named pipe nobody writes and a device are refused
// at once by the load and by the header check (before the check's own message).
TEST_F(ScalingFiles, NamedPipesAndDevicesAreRefused)
{
    ASSERT_EQ(0, mkfifo(path("pipe.scl").c_str(), 0600));
    // Gives its verdict as a bool because it runs in the child process of the exit test, where a
    // failed expectation would not reach the parent. Each step is combined into one result that
    // becomes the exit code.
    const auto refusesAll = [&]() {
        bool refused = true;
        // A pipe without a writer would block on opening, and /dev/zero would deliver bytes
        // without end, so both must be recognised before any content is read.
        for (const std::string& name : {path("pipe.scl"), std::string("/dev/zero")}) {
            const std::string notRegular = "Unable to read \"" + name + "\": not a regular file.";
            ZtGlobalStatus().clear();
            ZaScaling s;
            s.load(name.c_str(), true);
            refused = refused && messages() == Messages{notRegular};
            ZtGlobalStatus().clear();
            const Messages checked = {"Unable to open file \"" + name + "\".", notRegular};
            refused = refused && !ZaScaling::checkHeader(name.c_str(), nullptr) && messages() == checked;
        }
        return refused;
    };
    // Runs in a separate process so that a blocking open cannot hang the whole test program. After
    // 60 seconds the alarm's signal ends the child, which is not an exit with code 0, and the test
    // fails.
    EXPECT_EXIT(
        {
            alarm(60);   // a safety net only: nothing may block
            exit(refusesAll() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ScalingFiles, SaveReplacesTheFileOnlyWithOneThatLoads)
{
    ZaScaling s;
    ZaBodyScaling b;
    b.bodyId = 2;
    b.scaling = ZtPoint(1.0f, 2.0f, 3.0f);
    b.correction = ZtPoint(0.5f, 0.0f, -1.0f);
    ASSERT_TRUE(s.addBodyScaling(b, ZtGlobalStatus()));
    // Adding a record does not raise the count, so it is set by hand to match the one record
    // before saving.
    s.bodyCount = 1;
    // This file does not exist. Saving and the load without include processing below only carry
    // the name and the offset.
    s.addInclude("other.scl", 3);

    // An error left pending stops the save before anything is made.
    ZtGlobalStatus().clear();
    // Save has to tell its own errors from older ones on the global chain, so it refuses to begin
    // while one is pending and puts its message on top of it.
    ZtError("Older error.");
    EXPECT_FALSE(s.save(path("out.scl").c_str()));
    EXPECT_EQ(messages(), (Messages{"Unable to save \"" + path("out.scl") + "\".", "Older error."}));
    EXPECT_FALSE(ZtFileExists(ZtStr(path("out.scl").c_str()), false));

    ZtGlobalStatus().clear();
    EXPECT_TRUE(s.save(path("out.scl").c_str()));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(readFile(path("out.scl")), text(s));

    ZtGlobalStatus().clear();
    ZaScaling loaded;
    loaded.load(path("out.scl").c_str(), false);
    EXPECT_TRUE(messages().empty());
    // Comparing the sets covers the include entry and the body count as well as the record.
    EXPECT_TRUE(loaded == s);

    // A number the file cannot carry: refused, the old file kept.
    ZaScaling broken(s);
    // The refusal must come before out.scl is replaced; the text compared below is still that of
    // the earlier, successful save.
    broken.bodyScaling(2).correction.x = std::numeric_limits<float>::quiet_NaN();
    ZtGlobalStatus().clear();
    EXPECT_FALSE(broken.save(path("out.scl").c_str()));
    EXPECT_EQ(messages(), (Messages{"Unable to save \"" + path("out.scl") + "\".",
                                    "The body scaling for body 2 holds a number that cannot be written in the "
                                    "scaling file."}));
    EXPECT_EQ(readFile(path("out.scl")), text(s));

    ZaScaling badName;
    // The file holds one field per line, so a line break inside the name would cut it in two when
    // read back.
    badName.addInclude("two\nlines.scl", 0);
    ZtGlobalStatus().clear();
    EXPECT_FALSE(badName.save(path("out.scl").c_str()));
    // Entry 0 is the general message about the failed save; the reason stands right below it.
    EXPECT_EQ(messages()[1], "The include file name \"two\nlines.scl\" cannot be written in the scaling file.");
    // A reference that reading would expand: the name would not come back.
    ZaScaling expanding;
    expanding.addInclude("x/$HOME/a.scl", 0);
    ZtGlobalStatus().clear();
    EXPECT_FALSE(expanding.save(path("out.scl").c_str()));
    EXPECT_EQ(messages()[1], "The include file name \"x/$HOME/a.scl\" cannot be written in the scaling file.");

    // A directory in the way: the writability test reports, nothing else is said.
    ZtGlobalStatus().clear();
    // Only the failure and the presence of some message are checked, because the wording is not
    // fixed here.
    EXPECT_FALSE(s.save(dir.path().c_str()));
    EXPECT_FALSE(messages().empty());
}

TEST(ZaScalingFile, NumbersThatFillTheirFieldStaySeparated)
{
    ZaScaling s;
    ZaBodyScaling b;
    b.bodyId = 1;
    b.scaling = ZtPoint(1.0f, 2.0f, 3.0f);
    // These values are whole numbers below 2 to the power of 24, so a float holds them exactly and
    // the comparison after reading back can ask for equality.
    b.correction = ZtPoint(-12345678.0f, 12345678.0f, 1.0f);
    s.addBodyScaling(b, ZtGlobalStatus());
    s.bodyCount = 1;
    const std::string written = text(s);
    // The last value takes 15 characters with its padding, and 12345678.000000 is already 15 long.
    // Padding alone would join it to the number before it, and reading would find one malformed
    // value instead of two.
    EXPECT_NE(written.find( " -12345678.000000 12345678.000000       1.000000\n"), std::string::npos) << written;
    ZaScaling again;
    readText(again, written);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(again.bodyScaling(1).correction, b.correction);
}
