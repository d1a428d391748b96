/*
 * Checks the conversions between frame rate enumerators, their text names, float values and
 * drop-frame flags, and the lookups that go from an arbitrary float to a rate. One table of
 * expected names, values and flags is driven through the conversions in both directions. The tests
 * after it cover what a table row can't show: the absent rate, unknown names, exact and inexact
 * lookup, and an enumerator value outside the set, which has to end the process.
 */
#include "ZtFrameRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZtStr.h"

namespace {

struct RateRow
{
    ZtFrameRate rate;
    const char* name;
    float value;
    bool dropFrame;
};

// The quotients are written as float divisions so that EXPECT_EQ can compare them; the literal
// 29.97f would be a different float. The two 29.97 rows share one value and differ in name and
// flag.
const std::vector<RateRow> kTable = {
    {ZtFrameRate23_976, "23.976", 24.0f / 1.001f, false},
    {ZtFrameRate24, "24", 24.0f, false},
    {ZtFrameRate25, "25", 25.0f, false},
    {ZtFrameRate29_97, "29.97", 30.0f / 1.001f, false},
    {ZtFrameRate29_97DF, "29.97df", 30.0f / 1.001f, true},
    {ZtFrameRate30, "30", 30.0f, false},
    {ZtFrameRate47_952, "47.952", 48.0f / 1.001f, false},
    {ZtFrameRate48, "48", 48.0f, false},
    {ZtFrameRate59_94, "59.94", 60.0f / 1.001f, false},
    {ZtFrameRate60, "60", 60.0f, false},
};

TEST(ZtFrameRate, TableNamesValuesAndSettings)
{
    for (const RateRow& row : kTable) {
        SCOPED_TRACE(row.name);
        ZtStr name;
        EXPECT_EQ(&ZtFrameRateName(name, row.rate), &name);
        EXPECT_EQ(name, row.name);
        EXPECT_EQ(ZtFrameRateValue(row.rate), row.value);
        EXPECT_EQ(ZtFrameRateFromName(ZtStr(row.name)), row.rate);
        // The exact lookup needs the row's flag to tell the two 29.97 rows apart.
        EXPECT_EQ(ZtFrameRateIndex(row.dropFrame, true, row.value), row.rate);

        // Both outputs start out different from the expected results, so a call that leaves one of
        // them unwritten fails.
        float value = -1.0f;
        bool dropFrame = !row.dropFrame;
        ZtFrameRateSettings(value, dropFrame, row.rate);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(dropFrame, row.dropFrame);
    }
}

TEST(ZtFrameRate, FractionalRatesAreSinglePrecisionQuotients)
{
    // A little below the exact rational rates, as single-precision 1.001 makes them.
    EXPECT_LT(ZtFrameRateValue(ZtFrameRate23_976), 24000.0 / 1001.0);
    EXPECT_LT(ZtFrameRateValue(ZtFrameRate29_97), 30000.0 / 1001.0);
    EXPECT_NEAR(ZtFrameRateValue(ZtFrameRate29_97), 30000.0 / 1001.0, 1e-5);
}

TEST(ZtFrameRate, NoFrameRate)
{
    // Starts non-null, so the null result has to come from the call.
    ZtStr name("x");
    ZtFrameRateName(name, ZtFrameRateNone);
    EXPECT_TRUE(name.isNull());
    EXPECT_EQ(ZtFrameRateValue(ZtFrameRateNone), 0.0f);

    float value = 1.0f;
    bool dropFrame = true;
    ZtFrameRateSettings(value, dropFrame, ZtFrameRateNone);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(dropFrame);
}

TEST(ZtFrameRate, FromNameIsExact)
{
    const char* unknown[] = {"29.97DF", "29.970", " 24", "24 ", "", "23.98"};
    for (const char* text : unknown)
        EXPECT_EQ(ZtFrameRateFromName(ZtStr(text)), ZtFrameRateNone) << '"' << text << '"';
    EXPECT_EQ(ZtFrameRateFromName(ZtStr()), ZtFrameRateNone);
}

TEST(ZtFrameRate, Index)
{
    struct Row
    {
        bool dropFrame;
        bool exact;
        float value;
        ZtFrameRate expected;
    };
    // Without exact, 29.5 gives 25 although 29.97 is nearer: the lookup takes the highest rate not
    // above the value. 20 lies below the lowest rate and gives none.
    const std::vector<Row> rows = {
        {false, false, 29.5f, ZtFrameRate25},
        {false, true, 29.5f, ZtFrameRateNone},
        {true, true, 29.97f, ZtFrameRate29_97DF},
        {false, true, 29.97f, ZtFrameRate29_97},
        {false, true, 20.0f, ZtFrameRateNone},
        {false, false, 20.0f, ZtFrameRateNone},
        {true, false, 20.0f, ZtFrameRateNone},
        // Within the tolerance of 1e-4, and just outside it.
        {false, true, 24.00005f, ZtFrameRate24},
        {false, true, 24.0005f, ZtFrameRateNone},
        {false, false, 24.0005f, ZtFrameRate24},
        // Without drop frame the drop-frame rate is never the answer.
        {false, false, 29.99f, ZtFrameRate29_97},
        // With drop frame only "29.97df" is looked at.
        {true, true, 30.0f, ZtFrameRateNone},
        {true, false, 100.0f, ZtFrameRate29_97DF},
        {false, false, 100.0f, ZtFrameRate60},
        {false, true, NAN, ZtFrameRateNone},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZtFrameRateIndex(row.dropFrame, row.exact, row.value), row.expected)
            << row.dropFrame << ' ' << row.exact << ' ' << row.value;
}

TEST(ZtFrameRate, Supported)
{
    const float v23 = ZtFrameRateValue(ZtFrameRate23_976);
    const float v29 = ZtFrameRateValue(ZtFrameRate29_97);
    struct Row
    {
        bool dropFrame;
        float value;
        float expected;
    };
    // Here a value between two rates moves up, not down: 26 gives 29.97 and 50 gives 59.94. Values
    // beyond the ends give the end rates, 10 becoming 23.976 and 100 becoming 60.
    const std::vector<Row> rows = {
        {false, 24.0f, 24.0f},
        {false, 26.0f, v29},
        {false, 29.98f, 30.0f},
        {false, 100.0f, 60.0f},
        {false, 10.0f, v23},
        {true, 25.0f, v29},
        {false, 24.5f, 25.0f},
        {false, 59.99f, 60.0f},
        {false, 50.0f, ZtFrameRateValue(ZtFrameRate59_94)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ZtSupportedFrameRate(row.dropFrame, row.value), row.expected)
            << row.dropFrame << ' ' << row.value;

    // An exact match gives back the value given, not the table's.
    const float near29 = v29 + 5e-5f;
    // The step of 5e-5 stays inside the 1e-4 tolerance but has to change the float, or the checks
    // below could not tell the given value from the table's.
    ASSERT_NE(near29, v29);
    EXPECT_EQ(ZtSupportedFrameRate(false, near29), near29);
    EXPECT_EQ(ZtSupportedFrameRate(true, near29), near29);
}

TEST(ZtFrameRateDeathTest, TenIsNotARate)
{
    // The cast makes a value that stands for no rate; both functions must stop the process rather
    // than return a fallback.
    const ZtFrameRate ten = static_cast<ZtFrameRate>(10);
    EXPECT_DEATH(
        {
            ZtStr name;
            ZtFrameRateName(name, ten);
        },
        "");
    EXPECT_DEATH(ZtFrameRateValue(ten), "");
}

}  // namespace
