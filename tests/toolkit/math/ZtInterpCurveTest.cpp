// The sampled weight curve: interpolation between samples, its range and the empty curve.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ZtInterpCurve.h"

TEST(ZtInterpFloatArrayCurve, OneMinusTheInterpolatedSample)
{
    // Samples are spread evenly over 0 to 1. At 0.25 the interpolated sample is 0.75, so the
    // result is 1 - 0.75 = 0.25. Inputs outside the range are clamped and NaN counts as 0.
    ZtInterpFloatArrayCurve curve;
    curve.samples.append(1.0f);
    curve.samples.append(0.5f);
    curve.samples.append(0.0f);
    EXPECT_FALSE(curve.isEmpty());
    const struct
    {
        float t;
        float expected;
    } cases[] = {
        {0.0f, 0.0f},    {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1.0f, 1.0f},
        {-3.0f, 0.0f},   {7.0f, 1.0f},   {std::nanf(""), 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(curve.valueAt(c.t), c.expected) << c.t;

    // The clone owns its samples: changing the source's middle one leaves the copy at 0.5.
    std::unique_ptr<ZtInterpCurve> copy(curve.clone());
    curve.samples[1] = 0.0f;
    EXPECT_FLOAT_EQ(copy->valueAt(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.valueAt(0.5f), 1.0f);
}

TEST(ZtInterpFloatArrayCurve, FewSamples)
{
    ZtInterpFloatArrayCurve empty;
    EXPECT_TRUE(empty.isEmpty());
    // Without samples the curve returns the clamped input itself.
    EXPECT_FLOAT_EQ(empty.valueAt(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(empty.valueAt(2.0f), 1.0f);

    ZtInterpFloatArrayCurve one;
    one.samples.append(0.25f);
    EXPECT_FLOAT_EQ(one.valueAt(0.0f), 0.75f);
    EXPECT_FLOAT_EQ(one.valueAt(1.0f), 0.75f);
}
