#include "ZaCMDWriter.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <cstdlib>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

namespace {

std::string viaStream(float value)
{
    std::ostringstream out;
    out << static_cast<double>(value);
    return out.str();
}

std::string viaWriter(float value)
{
    std::ostringstream out;
    cmdWriteFloat(out, value);
    return out.str();
}

float fromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(CmdWriteFloat, MatchesTheStreamOnSpecialValues)
{
    const float cases[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.25f, 100.0f, 999999.0f, 1e6f, -1e6f,
                           1234567.0f, 0.1f, 1e-5f, 1e-4f, 123456.5f, 3.14159265f, 16777216.0f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::lowest()};
    for (float v : cases)
        EXPECT_EQ(viaStream(v), viaWriter(v)) << "bits of " << viaStream(v);
}

TEST(CmdWriteFloat, MatchesTheStreamOnEveryIntegerAroundTheSixDigitLimit)
{
    // Every integer near zero and near the million on both sides, a stride between them.
    for (int i = -1100000; i <= 1100000; ++i) {
        int distance = std::abs(std::abs(i) - 1000000);
        if (std::abs(i) > 20000 && distance > 20000 && i % 997 != 0)
            continue;
        float v = static_cast<float>(i);
        ASSERT_EQ(viaStream(v), viaWriter(v)) << i;
    }
}

TEST(CmdWriteFloat, MatchesTheStreamOnSpreadBitPatterns)
{
    // A stride through every exponent and sign, and the halves and quarters below 1e6.
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 39989) {
        float v = fromBits(static_cast<uint32_t>(bits));
        ASSERT_EQ(viaStream(v), viaWriter(v)) << std::hex << bits;
    }
    for (int i = -400000; i <= 400000; ++i) {
        float v = static_cast<float>(i) / 4.0f;
        ASSERT_EQ(viaStream(v), viaWriter(v)) << i;
    }
}

TEST(CmdWriteFloat, FollowsTheStreamWhenItsFormatWasChanged)
{
    std::ostringstream a, b;
    a << std::fixed << std::setprecision(2) << std::showpos;
    b << std::fixed << std::setprecision(2) << std::showpos;
    a << 3.0;
    cmdWriteFloat(b, 3.0f);
    EXPECT_EQ(a.str(), b.str());
    std::ostringstream c;
    c << std::setw(6);
    cmdWriteFloat(c, 7.0f);
    EXPECT_EQ("     7", c.str());
}

}  // namespace
