// What the toolkit's opens, checks, saves and chain helpers do when the global chain's
// newest message is already an error, a warning, or when it is empty.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"

namespace {

// The rest of a stream, through the buffer the stream reads from.
std::string readAll(std::istream& in)
{
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isCompressedName(const std::string& name)
{
    return ZtCompressionKind(name, nullptr);
}

// A file as it reads: a compressed one through its command, others as they are.
std::string contentOf(const std::string& path)
{
    if (!isCompressedName(path))
        return readFile(path);
    ZtStatusChain quiet;
    ZtCompIFStream in;
    in.open(path.c_str(), quiet);
    if (!in.good())
        return "<unreadable>";
    std::string text = readAll(in);
    in.close();
    return text;
}

// Every entry of the directory with what it reads as.
std::map<std::string, std::string> filesIn(const ScratchDir& dir)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : directoryEntries(dir.path()))
        files[name] = contentOf(dir.at(name));
    return files;
}

// Writes a file, through its compressor when the name asks for one, with a chain of its own.
void makeFile(const ScratchDir& dir, const std::string& name, const std::string& text)
{
    ZtStatusChain own;
    ZtCompOFStream out;
    out.open(dir.at(name).c_str(), own);
    out << text;
    ASSERT_TRUE(out.close(own)) << name;
}

std::string readThrough(const std::string& path, ZtStatusChain& chain)
{
    ZtCompIFStream in;
    in.open(path.c_str(), chain);
    if (in.fail())
        return "open failed";
    std::string text = readAll(in);
    in.close();
    return "read: " + text;
}

std::string writeThrough(const std::string& path, ZtStatusChain& chain)
{
    ZtCompOFStream out;
    out.open(path.c_str(), chain);
    if (out.fail())
        return "open failed";
    out << "new\n";
    return out.close(chain) ? "written" : "close failed";
}

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// A save through the checked replacing save; the outcome tells whether the writer ran.
std::string replace(const std::string& path)
{
    bool called = false;
    bool saved = ZtReplaceFile(ZtStr(path.c_str()), [&called](const char* file) {
        called = true;
        return ZtWriteCheckedFile(file, [](std::ostream& out) { out << "new\n"; });
    });
    return std::string(saved ? "saved" : "not saved") + (called ? ", writer ran" : ", writer not called");
}

// The messages with "<dir>" standing for the scratch directory's path.
std::vector<std::string> inDir(std::vector<std::string> messages, const ScratchDir& dir)
{
    for (std::string& text : messages) {
        std::string::size_type at = text.find("<dir>");
        if (at != std::string::npos)
            text.replace(at, 5, dir.path());
    }
    return messages;
}

struct Row
{
    const char* name;
    std::map<std::string, std::string> before;   // files made before the call
    std::function<std::string(const ScratchDir&)> call;
    // With nothing or a warning pending:
    std::string outcome;
    std::vector<std::string> added;               // tagged, newest first, above the pending one;
                                                  // "<dir>" stands for the directory
    std::map<std::string, std::string> after;
    // With an error pending:
    std::string stoppedOutcome;
    std::vector<std::string> stoppedAdded;
    std::map<std::string, std::string> stoppedAfter;
};

const std::string kOld = "old\n";
const std::string kNew = "new\n";

std::vector<Row> rows()
{
    return {
        {"compressed read of a .gz file",
         {{"in.gz", kOld}},
         [](const ScratchDir& d) { return readThrough(d.at("in.gz"), ZtGlobalStatus()); },
         "read: " + kOld, {}, {{"in.gz", kOld}},
         "open failed", {}, {{"in.gz", kOld}}},
        {"compressed read of a .Z file",
         {{"in.Z", kOld}},
         [](const ScratchDir& d) { return readThrough(d.at("in.Z"), ZtGlobalStatus()); },
         "read: " + kOld, {}, {{"in.Z", kOld}},
         "open failed", {}, {{"in.Z", kOld}}},
        {"read of a missing name resolved to its .gz sibling",
         {{"in.gz", kOld}},
         [](const ScratchDir& d) { return readThrough(d.at("in"), ZtGlobalStatus()); },
         "read: " + kOld, {}, {{"in.gz", kOld}},
         "open failed", {}, {{"in.gz", kOld}}},
        {"compressed read of a missing file still reports the check",
         {},
         [](const ScratchDir& d) { return readThrough(d.at("none.gz"), ZtGlobalStatus()); },
         "open failed", {"E: Unable to open \"<dir>/none.gz\".", "E: File does not exist."}, {},
         "open failed", {"E: Unable to open \"<dir>/none.gz\".", "E: File does not exist."}, {}},
        {"plain read does not look at the chain",
         {{"in.txt", kOld}},
         [](const ScratchDir& d) { return readThrough(d.at("in.txt"), ZtGlobalStatus()); },
         "read: " + kOld, {}, {{"in.txt", kOld}},
         "read: " + kOld, {}, {{"in.txt", kOld}}},
        {"compressed write over an existing .gz file",
         {{"out.gz", kOld}},
         [](const ScratchDir& d) { return writeThrough(d.at("out.gz"), ZtGlobalStatus()); },
         "written", {}, {{"out.gz", kNew}},
         "open failed", {}, {{"out.gz", kOld}}},
        {"compressed write of a new .Z file",
         {},
         [](const ScratchDir& d) { return writeThrough(d.at("out.Z"), ZtGlobalStatus()); },
         "written", {}, {{"out.Z", kNew}},
         "open failed", {}, {}},
        {"plain write does not look at the chain",
         {{"out.txt", kOld}},
         [](const ScratchDir& d) { return writeThrough(d.at("out.txt"), ZtGlobalStatus()); },
         "written", {}, {{"out.txt", kNew}},
         "written", {}, {{"out.txt", kNew}}},
        {"readability check answers by the file",
         {{"in.txt", kOld}},
         [](const ScratchDir& d) { return boolText(ZtCheckReadable(d.at("in.txt").c_str())); },
         "true", {}, {{"in.txt", kOld}},
         "true", {}, {{"in.txt", kOld}}},
        {"writability check answers by the file",
         {{"out.txt", kOld}},
         [](const ScratchDir& d) { return boolText(ZtCheckWritable(d.at("out.txt").c_str())); },
         "true", {}, {{"out.txt", kOld}},
         "true", {}, {{"out.txt", kOld}}},
        {"replacing save over an existing file",
         {{"out.txt", kOld}},
         [](const ScratchDir& d) { return replace(d.at("out.txt")); },
         "saved, writer ran", {}, {{"out.txt", kNew}},
         "not saved, writer not called", {}, {{"out.txt", kOld}}},
        {"replacing save over an existing .gz file",
         {{"out.gz", kOld}},
         [](const ScratchDir& d) { return replace(d.at("out.gz")); },
         "saved, writer ran", {}, {{"out.gz", kNew}},
         "not saved, writer not called", {}, {{"out.gz", kOld}}},
        {"replacing save of a new file",
         {},
         [](const ScratchDir& d) { return replace(d.at("new.txt")); },
         "saved, writer ran", {}, {{"new.txt", kNew}},
         "not saved, writer not called", {}, {}},
        {"checked write straight to a file",
         {{"out.txt", kOld}},
         [](const ScratchDir& d) {
             return boolText(ZtWriteCheckedFile(d.at("out.txt").c_str(), [](std::ostream& out) { out << "new\n"; }));
         },
         "true", {}, {{"out.txt", kNew}},
         "false", {}, {{"out.txt", kOld}}},
        {"newest-message test",
         {},
         [](const ScratchDir&) { return boolText(ZtLastStatusIsError()); },
         "false", {}, {},
         "true", {}, {}},
        {"absolute path with the global chain",
         {},
         [](const ScratchDir&) {
             ZtStr path = ZtAbsolutePath("b/../c", "/a", &ZtGlobalStatus());
             return std::string(path.isNull() ? "<null>" : path.chars());
         },
         "/a/c", {}, {},
         "<null>", {}, {}},
    };
}

TEST(PendingStatusTest, EachCallWithNothingAWarningOrAnErrorPending)
{
    for (const Row& row : rows()) {
        for (Pending pending : AllPendings) {
            SCOPED_TRACE(std::string(row.name) + ", pending " + pendingName(pending));
            ScratchDir dir("pendingstatus");
            ASSERT_FALSE(dir.path().empty());
            for (const auto& file : row.before)
                makeFile(dir, file.first, file.second);
            leavePending(pending);

            const std::string outcome = row.call(dir);
            const bool stopped = pending == Pending::Error;
            EXPECT_EQ(stopped ? row.stoppedOutcome : row.outcome, outcome);
            EXPECT_EQ(withPending(inDir(stopped ? row.stoppedAdded : row.added, dir), pending), taggedMessageTexts());
            ZtGlobalStatus().clear();
            // An existing output is as it was and no temporary file is left.
            EXPECT_EQ(stopped ? row.stoppedAfter : row.after, filesIn(dir));
        }
    }
}

// A report with a context of the caller's: only an error newest gets it.
TEST(PendingStatusTest, ReportErrorAddsItsContextOnlyOverAnError)
{
    struct Case
    {
        Pending pending;
        bool result;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {Pending::Nothing, false, ""},
        {Pending::Warning, false, "\n\nWARNING: Earlier warning.\n\n"},
        {Pending::Error, true, "\n\nERROR: Unable to go on.\n       Earlier error.\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pendingName(c.pending));
        leavePending(c.pending);
        StderrCapture capture;
        const bool result = ZtReportError("Unable to go %s.", "on");
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.printed, capture.text());
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    }
}

}  // namespace
