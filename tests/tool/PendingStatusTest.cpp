// The tool's operations called with nothing, an unrelated warning or an unrelated error left
// newest on the global chain: the report after loading prints what it finds, a warning lets
// the operation go on to the same output, and an error ends it with status 1 and leaves an
// existing output file as it was, without a temporary file beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterMapOperations.h"
#include "MakeMirror.h"
#include "TestSupport.h"
#include "ZtStatus.h"

namespace fs = std::filesystem;

namespace {

const std::string kHeader = "Zel Character Map File\nv1.00\n";
const std::string kWalk =
    "COPY_MOTION {\n  PASS_NAME: \"Walk\"\n  BODY {\n    TARGET: hip\n    EXPR {\n      EXPLICIT {\n"
    "        VALUE: \"rx = src_hip.rx\"\n        DISABLED: NO\n      }\n    }\n  }\n  DISABLED: NO\n}\n";
const std::string kEmpty = "COPY_MOTION {\n  DISABLED: NO\n}\n";
const std::string kRun =
    "COPY_MOTION {\n  PASS_NAME: \"Run\"\n  BODY {\n    TARGET: knee\n    EXPR {\n      EXPLICIT {\n"
    "        VALUE: \"ry = src_knee.ry\"\n        DISABLED: NO\n      }\n    }\n  }\n  DISABLED: NO\n}\n";
const std::string kRunSuffixed =
    "COPY_MOTION {\n  PASS_NAME: \"Run\"\n  BODY {\n    TARGET: knee\n    EXPR {\n      EXPLICIT {\n"
    "        VALUE: \"ry = src_knee_L.ry\"\n        DISABLED: NO\n      }\n    }\n  }\n  DISABLED: NO\n}\n";
const std::string kWalkSuffixed =
    "COPY_MOTION {\n  PASS_NAME: \"Walk\"\n  BODY {\n    TARGET: hip\n    EXPR {\n      EXPLICIT {\n"
    "        VALUE: \"rx = src_hip_L.rx\"\n        DISABLED: NO\n      }\n    }\n  }\n  DISABLED: NO\n}\n";

// The inputs of the golden case makemirror-no-pairs: a model whose one mapped body has no
// mirror twin.
const std::string NoPairsCase = fs::path(RIGSMITH_FIXTURES).parent_path().string() + "/golden/makemirror-no-pairs";

// What the report prints for the pending message, as the report after loading shows it.
std::string pendingReport(Pending p)
{
    if (p == Pending::Warning)
        return "\n\nWARNING: Earlier warning.\n\n";
    if (p == Pending::Error)
        return "\n\nERROR: Earlier error.\n\n";
    return "";
}

class ToolPendingStatus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.empty());
        ZtGlobalStatus().clear();
        for (const fs::directory_entry& entry : fs::directory_iterator(NoPairsCase + "/input"))
            fs::copy_file(entry.path(), scratch_.at(entry.path().filename().c_str()));
        ASSERT_TRUE(writeFile(scratch_.at("in.cm"), kHeader + kWalk + kEmpty + kRun));
        inputs_ = directoryEntries(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);   // the description names its files relative to here
    }
    void TearDown() override
    {
        fs::current_path(old_);
        ZtGlobalStatus().clear();
    }

    ScratchDir scratch_{"rigsmith-tool-pending"};
    std::string dir_ = scratch_.path();
    std::vector<std::string> inputs_;
    fs::path old_;
};

TEST_F(ToolPendingStatus, AnErrorLeftNewestEndsTheOperationAndKeepsTheOutput)
{
    const std::string in = scratch_.at("in.cm");
    const std::string out = scratch_.at("out.cm");
    const std::string anm = scratch_.at("lonely.anm");
    const std::string mirrored = readFile(NoPairsCase + "/expected/mirror.cm");
    ASSERT_FALSE(mirrored.empty());

    struct Case
    {
        const char* name;
        std::function<int(std::ostream&)> run;
        std::string printed;   // with an empty chain, after what the pending message prints
        std::string output;    // what the operation writes
    };
    const Case cases[] = {
        {"removepass",
         [&](std::ostream& o) { return removePass(in.c_str(), "Walk", out.c_str(), o); },
         "Saved " + out + "\n", kHeader + kEmpty + kRun},
        {"removeemptypasses",
         [&](std::ostream& o) { return removeEmptyPasses(in.c_str(), out.c_str(), o); },
         "Saved " + out + "\n", kHeader + kWalk + kRun},
        {"addsourcesuffix",
         [&](std::ostream& o) { return addSourceSuffix("_L", in.c_str(), out.c_str(), o); },
         "", kHeader + kWalkSuffixed + kEmpty + kRunSuffixed},
        {"makemirror",
         [&](std::ostream& o) { return makeMirror(anm.c_str(), out.c_str(), MakeMirrorOptions(), o); },
         "WARNING: Could not find mirror body for body l_arm\nx_mirror_error: 0\nworst error is 0\nSaving " + out +
             "\n",
         mirrored},
    };
    for (const Case& c : cases) {
        for (Pending p : AllPendings) {
            SCOPED_TRACE(std::string(c.name) + ", pending " + pendingName(p));
            ASSERT_TRUE(writeFile(out, "old"));
            std::ostringstream printed;
            StderrCapture err;
            leavePending(p);
            const int status = c.run(printed);
            const std::string reading = c.name == std::string("makemirror") ? "Reading " + anm + "\n" : "";
            EXPECT_EQ("", err.text());
            EXPECT_FALSE(ZtGlobalStatus().hasMessages());
            std::vector<std::string> entries = inputs_;
            entries.push_back("out.cm");
            std::sort(entries.begin(), entries.end());
            EXPECT_EQ(entries, directoryEntries(dir_));   // no temporary left
            if (p == Pending::Error) {
                EXPECT_EQ(1, status);
                if (reading.empty()) {
                    EXPECT_EQ(pendingReport(p), printed.str());
                } else {
                    // The description's reader may add its own context above the pending error.
                    const std::string text = printed.str();
                    const std::string head = reading + "\n\nERROR: ";
                    const std::string tail = "Earlier error.\n\n";
                    EXPECT_EQ(head, text.substr(0, head.size())) << text;
                    EXPECT_TRUE(text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) << text;
                }
                EXPECT_EQ("old", readFile(out));
            } else {
                EXPECT_EQ(0, status);
                EXPECT_EQ(reading + pendingReport(p) + c.printed, printed.str());
                EXPECT_EQ(c.output, readFile(out));
            }
        }
    }
}

}  // namespace
