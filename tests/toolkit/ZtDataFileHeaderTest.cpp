/*
 * Checks the two-line header, a title and then a version such as "v1.00", that starts a data file.
 * Headers are written to string streams and compared as text, and a table of good and damaged
 * headers is read back with the expected messages. After a successful read the stream must stand
 * exactly at the start of the body.
 */
#include "ZtDataFileHeader.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ZtStatus.h"
#include "ZtStr.h"

namespace {

std::string messages(const ZtStatusChain& status)
{
    std::string out;
    // The chain is walked from the newest message back, and each one is put in front of the text
    // so far. With A reported before B, out is first "B" and then "A|B".
    for (ZtStatus* s = status.latest(); s; s = s->older())
        out = std::string(s->message().chars()) + (out.empty() ? "" : "|") + out;   // oldest first
    return out;
}

TEST(ZtWriteDataFileHeader, WritesTitleAndVersionAndRestoresTheStream)
{
    std::ostringstream out;
    // Formatting that would spoil the version if it were used: 1.0 would come out as 1.0000e+00.
    // The header must set its own format and then put these settings back.
    out << std::setprecision(4) << std::scientific;
    ZtWriteDataFileHeader(out, "Zel Character Map File", 1.0f);
    EXPECT_EQ(out.str(), "Zel Character Map File\nv1.00\n");
    EXPECT_EQ(out.precision(), 4);
    EXPECT_EQ(out.flags() & std::ios::floatfield, std::ios::scientific);

    std::ostringstream two;
    ZtWriteDataFileHeader(two, "T", 2.5f);
    EXPECT_EQ(two.str(), "T\nv2.50\n");

    std::ostringstream bad;
    ZtWriteDataFileHeader(bad, nullptr, 1.0f);
    // A null title marks the stream as bad, so a caller that tests the stream sees the failure.
    EXPECT_TRUE(bad.bad());
}

TEST(ZtReadDataFileHeader, ChecksTitleAndVersion)
{
    const std::string title = "Zel Character Map File";
    struct Case
    {
        const char* name;
        std::string text;
        float supported;
        std::string errors;
        std::string rest;   // what the stream holds afterwards (success only)
    };
    // Versions agree when their integer parts do: 2.00 passes for 2.5 but not for 3.0. The title
    // needs to match only as far as it goes, so extra words are accepted, while a shorter line is
    // not.
    const std::vector<Case> cases = {
        {"exact", title + "\nv1.00\nNEXT", 1.0f, "", "NEXT"},
        {"same integer part", title + "\nv2.00\n", 2.5f, "", ""},
        {"other integer part", title + "\nv2.00\n", 3.0f,
         "Unsupported datafile version 2.00. Application uses version 3.00.", ""},
        {"extra words after the title", title + " (exported)\nv1.5\nX", 1.0f, "", "X"},
        {"short title line", "Zel Character\nv1.00\n", 1.0f,
         "Invalid datafile header id.|File is not a " + title, ""},
        {"other title", "Zel Graphic Model File\nv1.00\n", 1.0f,
         "Invalid datafile header id.|File is not a " + title, ""},
        {"empty file", "", 1.0f, "Unable to read data file header.|File is not a " + title, ""},
        {"empty first line", "\nv1.00\n", 1.0f, "Unable to read data file header.|File is not a " + title, ""},
        {"first letter not tested", title + "\nx2.0\n", 2.0f, "", ""},
        {"version letter only", title + "\nv", 1.0f, "Unable to read data file version.", ""},
        {"no version line", title + "\n", 1.0f, "Unable to read data file version.", ""},
        {"title line longer than the read", title + std::string(100, '!') + "\nv1.00\nZ", 1.0f, "", "Z"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        ZtStatusChain status;
        ZtReadDataFileHeader(in, ZtStr(title.c_str()), status, c.supported);
        EXPECT_EQ(messages(status), c.errors) << c.name;
        if (c.errors.empty()) {
            std::string rest;
            // The texts contain no zero byte, so this takes everything left, across line ends.
            // With nothing left, rest stays empty.
            std::getline(in, rest, '\0');
            EXPECT_EQ(rest, c.rest) << c.name;
        }
    }
}

TEST(ZtDataFileHeader, WrittenHeaderReadsBack)
{
    std::stringstream io;
    ZtWriteDataFileHeader(io, "Orvan Studios FCurve File", 1.0f);
    io << "BODY\n";
    ZtStatusChain status;
    ZtReadDataFileHeader(io, ZtStr("Orvan Studios FCurve File"), status, 1.0f);
    EXPECT_FALSE(status.hasMessages()) << messages(status);
    std::string next;
    std::getline(io, next);
    EXPECT_EQ(next, "BODY");
}

}  // namespace
