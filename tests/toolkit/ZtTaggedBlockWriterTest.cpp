#include "ZtTaggedBlockWriter.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZtPoint.h"
#include "ZtStatus.h"
#include "ZtTimecode.h"
#include "ZtTokenReader.h"

namespace {

TEST(ZtTaggedBlockWriter, EntriesJoinLinesWithoutIndentingContinuations)
{
    struct Case
    {
        const char* value;
        int depth;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"plain", 0, "T: plain\n"},
        {"", 0, "T: \n"},
        {nullptr, 0, "T: \n"},
        {"first\n  second", 1, "  T: first\\\n  second\n"},
        {"a\n\n\nb\n", 0, "T: a\\\nb\n"},
        {"\n\nonly\n", 2, "    T: only\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        ZtTaggedBlockWriter writer(out, c.depth);
        writer.writeEntry(ZtStr("T"), c.value);
        EXPECT_EQ(out.str(), c.expected) << (c.value ? c.value : "(null)");
    }
}

TEST(ZtTaggedBlockWriter, BlocksLinesAndTypedValues)
{
    std::ostringstream out;
    ZtTaggedBlockWriter writer(out);
    writer.writeBlock(ZtStr("B"), ZtStr("x\n\n  y\n"));
    writer.writeLines(ZtStr());
    writer.writeLines(ZtStr(""));
    writer.openBlock(ZtStr("OUTER"));
    writer.writePoint(ZtStr("P"), ZtPoint(1.5f, -2.0f, 0.1234567f));
    writer.writeHex(ZtStr("H"), 255, true);
    writer.writeHex(ZtStr("N"), 0xabcUL, false);
    writer.writeQuoted(ZtStr("Q"), "a\"b\\c");
    writer.closeBlock();
    out << 255;   // left in decimal
    EXPECT_EQ(out.str(),
              "B {\n"
              "  x\n"
              "    y\n"
              "}\n"
              "OUTER {\n"
              "  P: 1.5 -2 0.123457\n"
              "  H: 0xff\n"
              "  N: abc\n"
              "  Q: \"a\\\"b\\\\c\"\n"
              "}\n"
              "255");
}

TEST(ZtTaggedBlockWriter, TimecodeAndPathEntries)
{
    int packed = 0;
    ZtStr expected;
    ZtTimecodeToString(expected, packed, true);
    std::ostringstream out;
    ZtTaggedBlockWriter writer(out);
    writer.writeTimecode(ZtStr("TC"), packed, true);
    EXPECT_EQ(out.str(), std::string("TC: ") + expected.chars() + "\n");

    std::ostringstream paths;
    ZtTaggedBlockWriter pathWriter(paths);
    pathWriter.writePath(ZtStr("FILE"), ZtStr("/elsewhere/model.mdl"));
    EXPECT_EQ(paths.str(), "FILE: /elsewhere/model.mdl\n");

    // A path below the data directory is written as a reference to its variable.
    ScopedEnv data("ORVAN_DATA_DIR", "/studio/data/");
    std::ostringstream below;
    ZtTaggedBlockWriter belowWriter(below);
    belowWriter.writePath(ZtStr("FILE"), ZtStr("/studio/data/models/a.mdl"));
    EXPECT_EQ(below.str(), "FILE: $ORVAN_DATA_DIR/models/a.mdl\n");
}

TEST(ZtWriteQuoted, ReadsBackThroughTheQuotedReader)
{
    for (const char* text : {"", "plain", "a\"b", "back\\slash", "\\\"", "end\\", "\"\"\\\\"}) {
        std::ostringstream out;
        ZtWriteQuoted(out, text);
        ZtStr written(out.str().c_str());
        ZtStr token;
        ZtStatusChain status;
        EXPECT_TRUE(ZtReadQuoted(written, token, status)) << text;
        EXPECT_EQ(token, text) << out.str();
        EXPECT_EQ(written, "") << out.str();
    }
    std::ostringstream null;
    ZtWriteQuoted(null, nullptr);
    EXPECT_EQ(null.str(), "\"\"");
}

}  // namespace
