/*
 * Implements the filling constructors, element-wise operators and comparisons of the int and float
 * arrays. Compound operators pass a small function object to one of two template loops, one for a
 * scalar and one for an array operand, and the binary operators copy the left operand and apply
 * the compound one to the copy. The length check and its error report therefore sit in one place,
 * and a refused binary operation returns an unchanged copy of the left operand. Integer sums,
 * differences and products go through unsigned arithmetic, because signed overflow is undefined.
 */
#include "ZtNumericArray.h"

#include <cstdint>
#include <cstdlib>

#include "ZtStatus.h"

namespace {

// Storage for count elements; a negative count is a failed storage request.
template <class A, class T>
void sizeArray(A& a, int count)
{
    // The check comes before setSize, so a negative count is reported together with the element
    // size.
    if (count < 0)
        ZtArrayReportAllocationFailure(count, sizeof(T));
    a.setSize(count);
}

// Wrapping 32-bit integer arithmetic.
int wrapAdd(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int wrapSub(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// The low 32 bits of a product are the same for signed and unsigned factors, so 65536 * 65536
// gives 0 and -3 * 2 still gives -6.
int wrapMul(int a, int b) { return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

struct IntAdd { int operator()(int a, int b) const { return wrapAdd(a, b); } };
struct IntSub { int operator()(int a, int b) const { return wrapSub(a, b); } };
struct IntMul { int operator()(int a, int b) const { return wrapMul(a, b); } };
// Stays signed, unlike the three above: as unsigned values -6 / 2 would give 2147483645 instead of
// -3.
struct IntDiv { int operator()(int a, int b) const { return a / b; } };
struct FloatAdd { float operator()(float a, float b) const { return a + b; } };
struct FloatSub { float operator()(float a, float b) const { return a - b; } };
struct FloatMul { float operator()(float a, float b) const { return a * b; } };
struct FloatDiv { float operator()(float a, float b) const { return a / b; } };

// s is a copy, so dividing an array by its own first element uses the original value throughout,
// even after that element has become 1.
template <class A, class T, class Op>
A& applyScalar(A& a, T s, Op op)
{
    for (int i = 0; i < a.count(); ++i)
        a[i] = op(a[i], s);
    return a;
}

// Refuses a right operand shorter than the left (the left stays unchanged).
template <class A, class Op>
A& applyArray(A& a, const A& b, Op op, const char* name)
{
    // Tested before the first write, so a refusal never leaves the array half changed. Three
    // elements on the left and two on the right are refused; two on the left and three on the
    // right work, with the third ignored.
    if (b.count() < a.count()) {
        ZtError("%s: the right operand holds %d elements, fewer than the %d of the left; "
                "the array is left unchanged.",
                name, b.count(), a.count());
        return a;
    }
    // Element i depends on index i of both operands alone, so b may be the same array as a.
    for (int i = 0; i < a.count(); ++i)
        a[i] = op(a[i], b[i]);
    return a;
}

// Not symmetric: [1, 2] equals [1, 2, 3], but [1, 2, 3] does not equal [1, 2].
template <class A>
bool equalArrays(const A& a, const A& b)
{
    if (b.count() < a.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------

ZtIntArray::ZtIntArray(int count, int start, int step)
{
    // The element type cannot be deduced from the arguments, so both template arguments are
    // spelled out.
    sizeArray<ZtIntArray, int>(*this, count);
    int value = start;
    for (int i = 0; i < count; ++i) {
        items_[i] = value;
        // Also runs after the last element: count 3, start 5, step 2 stores 5, 7, 9 and computes
        // an unused 11. Wrapping keeps that extra step defined near the integer limits.
        value = wrapAdd(value, step);
    }
}

ZtIntArray::~ZtIntArray() {}

ZtIntArray& ZtIntArray::operator+=(int s) { return applyScalar(*this, s, IntAdd()); }
ZtIntArray& ZtIntArray::operator-=(int s) { return applyScalar(*this, s, IntSub()); }
ZtIntArray& ZtIntArray::operator*=(int s) { return applyScalar(*this, s, IntMul()); }
ZtIntArray& ZtIntArray::operator/=(int s) { return applyScalar(*this, s, IntDiv()); }

ZtIntArray& ZtIntArray::operator+=(const ZtIntArray& b)
{
    return applyArray(*this, b, IntAdd(), "ZtIntArray::operator+=");
}
ZtIntArray& ZtIntArray::operator-=(const ZtIntArray& b)
{
    return applyArray(*this, b, IntSub(), "ZtIntArray::operator-=");
}
ZtIntArray& ZtIntArray::operator*=(const ZtIntArray& b)
{
    return applyArray(*this, b, IntMul(), "ZtIntArray::operator*=");
}
ZtIntArray& ZtIntArray::operator/=(const ZtIntArray& b)
{
    return applyArray(*this, b, IntDiv(), "ZtIntArray::operator/=");
}

bool ZtIntArray::operator==(int s) const
{
    // The first element against the scalar, every further one against the first.
    if (count_ == 0)
        return true;
    if (items_[0] != s)
        return false;
    for (int i = 1; i < count_; ++i)
        if (items_[i] != items_[0])
            return false;
    return true;
}

bool ZtIntArray::operator==(const ZtIntArray& b) const { return equalArrays(*this, b); }

// ---------------------------------------------------------------------------------------

ZtFloatArray::ZtFloatArray(int count, float start, float step)
{
    sizeArray<ZtFloatArray, float>(*this, count);
    // The offset is summed apart from start, so small steps are not lost against a large start.
    // With start 1e8 and step 1, adding to the value itself would stay at 1e8, as floats there are
    // 8 apart, whereas offset 5 already gives 100000008.
    float offset = 0.0f;
    for (int i = 0; i < count; ++i) {
        items_[i] = start + offset;
        offset += step;
    }
}

ZtFloatArray::~ZtFloatArray() {}

ZtFloatArray& ZtFloatArray::operator+=(float s) { return applyScalar(*this, s, FloatAdd()); }
ZtFloatArray& ZtFloatArray::operator-=(float s) { return applyScalar(*this, s, FloatSub()); }
ZtFloatArray& ZtFloatArray::operator*=(float s) { return applyScalar(*this, s, FloatMul()); }
ZtFloatArray& ZtFloatArray::operator/=(float s) { return applyScalar(*this, s, FloatDiv()); }

ZtFloatArray& ZtFloatArray::operator+=(const ZtFloatArray& b)
{
    return applyArray(*this, b, FloatAdd(), "ZtFloatArray::operator+=");
}
ZtFloatArray& ZtFloatArray::operator-=(const ZtFloatArray& b)
{
    return applyArray(*this, b, FloatSub(), "ZtFloatArray::operator-=");
}
ZtFloatArray& ZtFloatArray::operator*=(const ZtFloatArray& b)
{
    return applyArray(*this, b, FloatMul(), "ZtFloatArray::operator*=");
}
ZtFloatArray& ZtFloatArray::operator/=(const ZtFloatArray& b)
{
    return applyArray(*this, b, FloatDiv(), "ZtFloatArray::operator/=");
}

bool ZtFloatArray::operator==(float s) const
{
    // Written as a negated equality, so a NaN in the array or as s answers false; an empty array
    // skips the loop and answers true.
    for (int i = 0; i < count_; ++i)
        if (!(items_[i] == s))
            return false;
    return true;
}

bool ZtFloatArray::operator==(const ZtFloatArray& b) const { return equalArrays(*this, b); }

// ---------------------------------------------------------------------------------------

ZtIntArray operator+(const ZtIntArray& a, int s) { ZtIntArray r(a); r += s; return r; }
ZtIntArray operator-(const ZtIntArray& a, int s) { ZtIntArray r(a); r -= s; return r; }
ZtIntArray operator*(const ZtIntArray& a, int s) { ZtIntArray r(a); r *= s; return r; }
ZtIntArray operator/(const ZtIntArray& a, int s) { ZtIntArray r(a); r /= s; return r; }
// The result has the left operand's length. With a shorter b, the error comes from the compound
// operator and carries its name.
ZtIntArray operator+(const ZtIntArray& a, const ZtIntArray& b) { ZtIntArray r(a); r += b; return r; }
ZtIntArray operator-(const ZtIntArray& a, const ZtIntArray& b) { ZtIntArray r(a); r -= b; return r; }
ZtIntArray operator*(const ZtIntArray& a, const ZtIntArray& b) { ZtIntArray r(a); r *= b; return r; }
ZtIntArray operator/(const ZtIntArray& a, const ZtIntArray& b) { ZtIntArray r(a); r /= b; return r; }

ZtFloatArray operator+(const ZtFloatArray& a, float s) { ZtFloatArray r(a); r += s; return r; }
ZtFloatArray operator-(const ZtFloatArray& a, float s) { ZtFloatArray r(a); r -= s; return r; }
ZtFloatArray operator*(const ZtFloatArray& a, float s) { ZtFloatArray r(a); r *= s; return r; }
ZtFloatArray operator/(const ZtFloatArray& a, float s) { ZtFloatArray r(a); r /= s; return r; }
ZtFloatArray operator+(const ZtFloatArray& a, const ZtFloatArray& b) { ZtFloatArray r(a); r += b; return r; }
ZtFloatArray operator-(const ZtFloatArray& a, const ZtFloatArray& b) { ZtFloatArray r(a); r -= b; return r; }
ZtFloatArray operator*(const ZtFloatArray& a, const ZtFloatArray& b) { ZtFloatArray r(a); r *= b; return r; }
ZtFloatArray operator/(const ZtFloatArray& a, const ZtFloatArray& b) { ZtFloatArray r(a); r /= b; return r; }
