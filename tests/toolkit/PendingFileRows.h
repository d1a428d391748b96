// A table of calls made in a scratch directory with nothing, a warning or an error left newest
// on the global chain: each row names the files made before the call, what the call returns,
// the messages it adds and the files left after, once for nothing or a warning pending and once
// for an error pending. Shared by the toolkit's and the mathematics' pending-status tests.
#ifndef PENDINGFILEROWS_H
#define PENDINGFILEROWS_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtCompStream.h"
#include "ZtFile.h"
#include "ZtStatus.h"

// The rest of a stream, through the buffer the stream reads from.
inline std::string readAll(std::istream& in)
{
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file as it reads: a compressed one through its command, others as they are.
inline std::string contentOf(const std::string& path)
{
    if (!ZtCompressionKind(path, nullptr))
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
inline std::map<std::string, std::string> filesIn(const ScratchDir& dir)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : directoryEntries(dir.path()))
        files[name] = contentOf(dir.at(name));
    return files;
}

// Writes a file, through its compressor when the name asks for one, with a chain of its own,
// so that the file exists before the call.
inline void makeFile(const ScratchDir& dir, const std::string& name, const std::string& text)
{
    ZtStatusChain own;
    ZtCompOFStream out;
    out.open(dir.at(name).c_str(), own);
    out << text;
    ASSERT_TRUE(out.close(own)) << name;
}

// The messages with "<dir>" standing for the scratch directory's path.
inline std::vector<std::string> inDir(std::vector<std::string> messages, const ScratchDir& dir)
{
    for (std::string& text : messages)
        for (std::string::size_type at; (at = text.find("<dir>")) != std::string::npos;)
            text.replace(at, 5, dir.path());
    return messages;
}

struct PendingFileRow
{
    const char* name;
    std::map<std::string, std::string> before;   // files made before the call
    std::function<std::string(const ScratchDir&)> call;
    // With nothing or a warning pending: the outcome, the messages added above the pending
    // one (tagged, newest first; "<dir>" stands for the directory) and the files after.
    std::string outcome;
    std::vector<std::string> added;
    std::map<std::string, std::string> after;
    // With an error pending:
    std::string stoppedOutcome;
    std::vector<std::string> stoppedAdded;
    std::map<std::string, std::string> stoppedAfter;
};

// Each row called three times, in a new scratch directory each time.
inline void checkPendingFileRows(const std::vector<PendingFileRow>& rows)
{
    for (const PendingFileRow& row : rows) {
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

#endif
