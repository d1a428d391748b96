#include "ZaCMDEntryHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Record
{
    ZtStr a, b, c, d;
};

// Keys sharing first characters, lengths and prefixes, and one key given twice.
const ZaCMDField<Record, ZtStr> kFields[] = {
    {"PASS_THROUGH", &Record::a, nullptr},
    {"PASS_THROUGH_LATTICE", &Record::b, nullptr},
    {"PARENT_OFFSET", &Record::c, nullptr},
    {"X", &Record::d, nullptr},
    {"PASS_THROUGH", &Record::d, nullptr},
};

// A table finds the first key that tag == key accepts: strcmp on the tag's characters,
// so a zero byte ends a tag; the null tag matches no key.
TEST(ZaCMDEntryHelpers, FieldTablesFindTheKeyStringEqualityFinds)
{
    struct Case
    {
        const char* text;   // null: the null tag
        int length;         // -1: up to the terminator
    };
    const std::vector<Case> cases = {
        {nullptr, -1},
        {"", -1},
        {"P", -1},
        {"PASS_THROUGH", -1},
        {"PASS_THROUGH_LATTICE", -1},
        {"PASS_THROUGH_LATTIC", -1},
        {"PASS_THROUGH_LATTICEX", -1},
        {"PASS_THROUGH_", -1},
        {"PARENT_OFFSET", -1},
        {"pass_through", -1},
        {"X", -1},
        {"XX", -1},
        {"PASS_THROUGH\0_LATTICE", 21},
        {"PASS_THROUGH\0", 13},
        {"PASS_THROUG\0H", 13},
        {"X\0Y", 3},
        {"\0X", 2},
    };
    for (const Case& c : cases) {
        const ZtStr tag = !c.text ? ZtStr() : c.length < 0 ? ZtStr(c.text) : ZtStr(c.text, c.length);
        const std::string label =
            c.text ? std::string(c.text, c.length < 0 ? std::strlen(c.text) : static_cast<size_t>(c.length)) : "(null)";
        const ZaCMDField<Record, ZtStr>* expected = nullptr;
        for (const auto& f : kFields) {
            if (tag == f.key) {
                expected = &f;
                break;
            }
        }
        EXPECT_EQ(expected, cmdFindField(kFields, std::size(kFields), tag)) << label;
    }
    EXPECT_EQ(&kFields[0], cmdFindField(kFields, std::size(kFields), ZtStr("PASS_THROUGH\0X", 14)));
    EXPECT_EQ(nullptr, cmdFindField(kFields, std::size(kFields), ZtStr("PASS_THROUGHX")));
}

}  // namespace
