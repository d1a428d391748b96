#include "ZaCMDTagMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The dispatch test must answer what tag == keyword answers, for every tag, including a
// tag whose characters hold a zero byte (strcmp stops there) and the null tag.
TEST(ZaCMDTagMatch, AnswersAsStringEquality)
{
    struct Case
    {
        const char* text;   // null: the null tag
        int length;         // -1: up to the terminator
    };
    const std::vector<Case> cases = {
        {nullptr, -1}, {"", -1},       {"T", -1},      {"TYPE", -1},     {"TYPEX", -1},
        {"TYP", -1},   {"type", -1},   {"TYPE ", -1},  {" TYPE", -1},    {"VALUE", -1},
        {"X", -1},     {"XY", -1},     {"TYPE\0X", 6}, {"TYPE\0", 5},    {"TY\0PE", 6},
        {"X\0", 2},    {"\0TYPE", 5},  {"KEY", -1},    {"KEYS", -1},     {"RANGE", -1},
    };
    for (const Case& c : cases) {
        const ZtStr tag = !c.text ? ZtStr() : c.length < 0 ? ZtStr(c.text) : ZtStr(c.text, c.length);
        const std::string label = c.text ? std::string(c.text, c.length < 0 ? std::strlen(c.text) : c.length) : "(null)";
        EXPECT_EQ(cmdTagIs(tag, "TYPE"), tag == "TYPE") << label;
        EXPECT_EQ(cmdTagIs(tag, "X"), tag == "X") << label;
        EXPECT_EQ(cmdTagIs(tag, "VALUE"), tag == "VALUE") << label;
        EXPECT_EQ(cmdTagIs(tag, "KEY"), tag == "KEY") << label;
    }
    // The cases above reach both outcomes of the zero-byte branch.
    EXPECT_TRUE(cmdTagIs(ZtStr("TYPE\0X", 6), "TYPE"));
    EXPECT_FALSE(cmdTagIs(ZtStr("TY\0PE", 6), "TYPE"));
}

}  // namespace
