/*
 * Evaluates a sampled weight curve by clamping, linear interpolation and inversion.
 */
#include "ZtInterpCurve.h"

float ZtInterpFloatArrayCurve::valueAt(float t) const
{
    if (!(t > 0.0f))   // NaN too
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const int n = samples.count();
    if (n == 0)
        return t;
    // Samples 0, 0.5, 1 at t = 0.75 give x = 1.5, i = 1, f = 0.5 and the result 0.25.
    const float x = t * static_cast<float>(n - 1);
    int i = static_cast<int>(x);
    if (i > n - 1)
        i = n - 1;
    const float f = x - static_cast<float>(i);
    const float a = samples[i];
    const float b = i + 1 < n ? samples[i + 1] : a;
    return 1.0f - ((1.0f - f) * a + f * b);
}
