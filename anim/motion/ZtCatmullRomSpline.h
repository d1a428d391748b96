// A curve through keys at ascending parameters by parabolic blending: between two inner
// keys it blends the parabola through the keys before with the parabola through the keys
// after; in the first and last interval one parabola is used.
//
// T needs the two- and three-key interpolations ZtSplineInterpolate below; the key values
// belong to the caller and must outlive the spline.
#ifndef ZTCATMULLROMSPLINE_H
#define ZTCATMULLROMSPLINE_H

#include "ZtArray.h"
#include "ZtCoordSystem.h"

inline void ZtSplineInterpolate(ZtCoordSystem& out, const ZtCoordSystem& a, const ZtCoordSystem& b, float t)
{
    ZtInterpolateCoordSystem(out, a, b, t);
}

inline void ZtSplineInterpolate(ZtCoordSystem& out, const ZtCoordSystem& k1, const ZtCoordSystem& k2,
                                const ZtCoordSystem& k3, float t1, float t2, float t3, float t)
{
    ZtInterpolateCoordSystem(out, k1, k2, k3, t1, t2, t3, t);
}

template <class T>
class ZtCatmullRomSpline
{
public:
    ZtCatmullRomSpline(const ZtArray<float>& parameters, const ZtArray<T>& values)
        : parameters_(parameters), values_(&values)
    {
    }
    virtual ~ZtCatmullRomSpline() {}

    // Adjusts each parabola's value before two are blended; nothing here.
    virtual void hook(T&) {}

    // The curve's value at t; nothing is written without keys.
    void valueAt(T& out, float t)
    {
        const int n = parameters_.count() < values_->count() ? parameters_.count() : values_->count();
        const ZtArray<float>& p = parameters_;
        const ZtArray<T>& k = *values_;
        if (n <= 0)
            return;
        if (n == 1) {
            out = k[0];
        } else if (n == 2) {
            ZtSplineInterpolate(out, k[0], k[1], (t - p[0]) / (p[1] - p[0]));
        } else if (n == 3) {
            ZtSplineInterpolate(out, k[0], k[1], k[2], p[0], p[1], p[2], t);
        } else if (t <= p[2]) {
            segment(out, 0, t);
        } else if (t >= p[n - 3]) {
            segment(out, n - 4, t);
        } else {
            // On a boundary the later segment's value stands.
            for (int j = 2; j <= n - 4; ++j)
                if (p[j] <= t && t <= p[j + 1])
                    segment(out, j - 1, t);
        }
    }

    // One segment of keys k1..k4 at q1..q4.
    void blendSegment(T& out, const T& k1, const T& k2, const T& k3, const T& k4, float q1, float q2, float q3,
                      float q4, float t)
    {
        if (t < q2) {
            ZtSplineInterpolate(out, k1, k2, k3, q1, q2, q3, t);
        } else if (t > q3) {
            ZtSplineInterpolate(out, k2, k3, k4, q2, q3, q4, t);
        } else {
            T first, second;
            ZtSplineInterpolate(first, k1, k2, k3, q1, q2, q3, t);
            hook(first);
            ZtSplineInterpolate(second, k2, k3, k4, q2, q3, q4, t);
            hook(second);
            ZtSplineInterpolate(out, first, second, (t - q2) / (q3 - q2));
        }
    }

private:
    void segment(T& out, int first, float t)
    {
        const ZtArray<float>& p = parameters_;
        const ZtArray<T>& k = *values_;
        blendSegment(out, k[first], k[first + 1], k[first + 2], k[first + 3], p[first], p[first + 1],
                     p[first + 2], p[first + 3], t);
    }

    ZtArray<float> parameters_;
    const ZtArray<T>* values_;
};

#endif
