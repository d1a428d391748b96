// What the toolkit's opens, checks, saves and chain helpers do when the global chain's
// newest message is already an error, a warning, or when it is empty.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PendingFileRows.h"
#include "TestSupport.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtFileReplace.h"
#include "ZtStatus.h"

namespace {

// Each toolkit call is reduced to a short outcome string, so one table can compare streams, checks
// and saves in the same way. The helpers open, read, write or replace a file and name the step
// that ended the call. Small factories bind them to a file name and to the global chain, and the
// table sets each against its expected outcome, added messages and directory contents. The shared
// row checker runs that table, while a second test covers the printed report, which needs its
// standard error captured.
std::string readThrough(const std::string& path, ZtStatusChain& chain)
{
    ZtCompIFStream in;
    in.open(path.c_str(), chain);
    // The outcome comes from the stream's state, so a missing file and an open stopped by a
    // pending error both read "open failed". The rows tell them apart by the messages added.
    if (in.fail())
        return "open failed";
    std::string text = readAll(in);
    in.close();
    // The prefix keeps file contents from being mistaken for a failure text; an empty file would
    // give just "read: ".
    return "read: " + text;
}

std::string writeThrough(const std::string& path, ZtStatusChain& chain)
{
    ZtCompOFStream out;
    out.open(path.c_str(), chain);
    if (out.fail())
        return "open failed";
    out << "new\n";
    // The result of close is part of the outcome, so a failure that shows up only when the stream
    // is finished is not counted as written.
    return out.close(chain) ? "written" : "close failed";
}

std::string boolText(bool value)
{
    return value ? "true" : "false";
}

// A save through the checked replacing save; the outcome tells whether the writer ran.
std::string replace(const std::string& path)
{
    // The writer sets this through a reference while ZtReplaceFile runs, so it is read only in a
    // later statement. It separates a save refused beforehand from one that failed after writing
    // began.
    bool called = false;
    bool saved = ZtReplaceFile(ZtStr(path.c_str()), [&called](const char* file) {
        called = true;
        return ZtWriteCheckedFile(file, [](std::ostream& out) { out << "new\n"; });
    });
    return std::string(saved ? "saved" : "not saved") + (called ? ", writer ran" : ", writer not called");
}

// Calls of one file of the scratch directory, on the global chain.
std::function<std::string(const ScratchDir&)> readOf(const char* name)
{
    // The pointer is captured by value because the lambda outlives this function; the name it
    // points to must live on too, as the table's string literals do.
    return [name](const ScratchDir& d) { return readThrough(d.at(name), ZtGlobalStatus()); };
}

std::function<std::string(const ScratchDir&)> writeOf(const char* name)
{
    return [name](const ScratchDir& d) { return writeThrough(d.at(name), ZtGlobalStatus()); };
}

std::function<std::string(const ScratchDir&)> replaceOf(const char* name)
{
    return [name](const ScratchDir& d) { return replace(d.at(name)); };
}

const std::string kOld = "old\n";
// Must equal the text that writeThrough and the writer lambdas put out. It also serves for .gz and
// .Z files, whose contents are compared after decompression.
const std::string kNew = "new\n";

std::vector<PendingFileRow> rows()
{
    // After the call, each row gives outcome, added messages and files for nothing or a warning
    // pending, then the same three for an error. The file maps cover the whole directory, so a
    // stray temporary file fails the row.
    return {
        {"compressed read of a .gz file",
         {{"in.gz", kOld}},
         readOf("in.gz"),
         "read: " + kOld, {}, {{"in.gz", kOld}},
         "open failed", {}, {{"in.gz", kOld}}},
        {"compressed read of a .Z file",
         {{"in.Z", kOld}},
         readOf("in.Z"),
         "read: " + kOld, {}, {{"in.Z", kOld}},
         "open failed", {}, {{"in.Z", kOld}}},
        {"read of a missing name resolved to its .gz sibling",
         {{"in.gz", kOld}},
         readOf("in"),
         "read: " + kOld, {}, {{"in.gz", kOld}},
         "open failed", {}, {{"in.gz", kOld}}},
        {"compressed read of a missing file still reports the check",
         {},
         readOf("none.gz"),
         "open failed", {"E: Unable to open \"<dir>/none.gz\".", "E: File does not exist."}, {},
         "open failed", {"E: Unable to open \"<dir>/none.gz\".", "E: File does not exist."}, {}},
        {"plain read does not look at the chain",
         {{"in.txt", kOld}},
         readOf("in.txt"),
         "read: " + kOld, {}, {{"in.txt", kOld}},
         "read: " + kOld, {}, {{"in.txt", kOld}}},
        {"compressed write over an existing .gz file",
         {{"out.gz", kOld}},
         writeOf("out.gz"),
         "written", {}, {{"out.gz", kNew}},
         "open failed", {}, {{"out.gz", kOld}}},
        {"compressed write of a new .Z file",
         {},
         writeOf("out.Z"),
         "written", {}, {{"out.Z", kNew}},
         "open failed", {}, {}},
        {"plain write does not look at the chain",
         {{"out.txt", kOld}},
         writeOf("out.txt"),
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
         replaceOf("out.txt"),
         "saved, writer ran", {}, {{"out.txt", kNew}},
         "not saved, writer not called", {}, {{"out.txt", kOld}}},
        {"replacing save over an existing .gz file",
         {{"out.gz", kOld}},
         replaceOf("out.gz"),
         "saved, writer ran", {}, {{"out.gz", kNew}},
         "not saved, writer not called", {}, {{"out.gz", kOld}}},
        {"replacing save of a new file",
         {},
         replaceOf("new.txt"),
         "saved, writer ran", {}, {{"new.txt", kNew}},
         "not saved, writer not called", {}, {}},
        {"checked write straight to a file",
         {{"out.txt", kOld}},
         [](const ScratchDir& d) {
             // This writes to the named file directly, yet a pending error must still leave the
             // old text in place.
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
             // With nothing pending, "b/.." cancels out and "c" is joined to "/a", giving "/a/c".
             // With an error pending the result is null, shown as its own text.
             ZtStr path = ZtAbsolutePath("b/../c", "/a", &ZtGlobalStatus());
             return std::string(path.isNull() ? "<null>" : path.chars());
         },
         "/a/c", {}, {},
         "<null>", {}, {}},
    };
}

TEST(PendingStatusTest, EachCallWithNothingAWarningOrAnErrorPending)
{
    checkPendingFileRows(rows());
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
    // Over the error, the context is printed first and the earlier message is indented below it.
    // The warning is printed unchanged and the result is false.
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
        // The report must leave the chain empty in all three cases, even when it returns false.
        EXPECT_FALSE(ZtGlobalStatus().hasMessages());
    }
}

}  // namespace
