// Weight curves over [0, 1]: the abstract curve and the curve given by an array of samples,
// which the animation's transitions use to reshape their blending weights.
#ifndef ZTINTERPCURVE_H
#define ZTINTERPCURVE_H

#include "ZtArray.h"

class ZtInterpCurve
{
public:
    virtual ~ZtInterpCurve() {}
    virtual bool isEmpty() const = 0;
    // The weight at t.
    virtual float valueAt(float t) const = 0;
    // A new copy, owned by the caller.
    virtual ZtInterpCurve* clone() const = 0;
};

// n samples spread evenly over [0, 1]; the value at t is 1 minus the sample interpolated
// linearly at t × (n − 1). t is clamped to [0, 1] (NaN counts as 0); a curve without
// samples gives t itself.
class ZtInterpFloatArrayCurve : public ZtInterpCurve
{
public:
    ZtInterpFloatArrayCurve() {}
    explicit ZtInterpFloatArrayCurve(const ZtArray<float>& samples) : samples(samples) {}

    bool isEmpty() const override { return samples.count() == 0; }
    float valueAt(float t) const override;
    ZtInterpCurve* clone() const override { return new ZtInterpFloatArrayCurve(*this); }

    ZtDArray<float> samples;
};

#endif
