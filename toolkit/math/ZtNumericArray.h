// Arrays of int and float with element-wise arithmetic.
//
// Operations with another array run over this array's count. A right operand with fewer
// elements is refused: the array stays unchanged and an error is added to the global
// status chain. Comparison with a shorter array answers false; a longer one has its extra
// elements ignored, so an array equals any longer array that begins with its elements.
// Integer arithmetic wraps as 32-bit arithmetic does; integer division truncates towards
// zero and a zero divisor is the caller's to avoid. Float arithmetic is single precision;
// float equality is exact (a NaN is never equal).
#ifndef ZTNUMERICARRAY_H
#define ZTNUMERICARRAY_H

#include "ZtArray.h"

class ZtIntArray : public ZtArray<int>
{
public:
    // count elements: start, start + step, start + 2·step, ... (each the previous plus step).
    // count must not be negative.
    ZtIntArray(int count, int start, int step);
    ZtIntArray(const ZtIntArray& other) : ZtArray<int>(other) {}
    ZtIntArray& operator=(const ZtIntArray& other)
    {
        ZtArray<int>::operator=(other);
        return *this;
    }
    ~ZtIntArray() override;

    ZtIntArray& operator+=(int s);
    ZtIntArray& operator-=(int s);
    ZtIntArray& operator*=(int s);
    ZtIntArray& operator/=(int s);
    ZtIntArray& operator+=(const ZtIntArray& b);
    ZtIntArray& operator-=(const ZtIntArray& b);
    ZtIntArray& operator*=(const ZtIntArray& b);
    ZtIntArray& operator/=(const ZtIntArray& b);

    // Every element equals s (true when empty).
    bool operator==(int s) const;
    // Every element equals the element of b at its index (true when empty).
    bool operator==(const ZtIntArray& b) const;
};

class ZtFloatArray : public ZtArray<float>
{
public:
    // count elements: element i is start + s_i with s_0 = 0 and s_i = s_(i-1) + step,
    // accumulated in float. count must not be negative.
    ZtFloatArray(int count, float start, float step);
    ZtFloatArray(const ZtFloatArray& other) : ZtArray<float>(other) {}
    ZtFloatArray& operator=(const ZtFloatArray& other)
    {
        ZtArray<float>::operator=(other);
        return *this;
    }
    ~ZtFloatArray() override;

    ZtFloatArray& operator+=(float s);
    ZtFloatArray& operator-=(float s);
    ZtFloatArray& operator*=(float s);
    ZtFloatArray& operator/=(float s);
    ZtFloatArray& operator+=(const ZtFloatArray& b);
    ZtFloatArray& operator-=(const ZtFloatArray& b);
    ZtFloatArray& operator*=(const ZtFloatArray& b);
    ZtFloatArray& operator/=(const ZtFloatArray& b);

    bool operator==(float s) const;
    bool operator==(const ZtFloatArray& b) const;
};

// New arrays: a copy of the left operand with the operation applied.
ZtIntArray operator+(const ZtIntArray& a, int s);
ZtIntArray operator-(const ZtIntArray& a, int s);
ZtIntArray operator*(const ZtIntArray& a, int s);
ZtIntArray operator/(const ZtIntArray& a, int s);
ZtIntArray operator+(const ZtIntArray& a, const ZtIntArray& b);
ZtIntArray operator-(const ZtIntArray& a, const ZtIntArray& b);
ZtIntArray operator*(const ZtIntArray& a, const ZtIntArray& b);
ZtIntArray operator/(const ZtIntArray& a, const ZtIntArray& b);

ZtFloatArray operator+(const ZtFloatArray& a, float s);
ZtFloatArray operator-(const ZtFloatArray& a, float s);
ZtFloatArray operator*(const ZtFloatArray& a, float s);
ZtFloatArray operator/(const ZtFloatArray& a, float s);
ZtFloatArray operator+(const ZtFloatArray& a, const ZtFloatArray& b);
ZtFloatArray operator-(const ZtFloatArray& a, const ZtFloatArray& b);
ZtFloatArray operator*(const ZtFloatArray& a, const ZtFloatArray& b);
ZtFloatArray operator/(const ZtFloatArray& a, const ZtFloatArray& b);

#endif
