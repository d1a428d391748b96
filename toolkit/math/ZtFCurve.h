// Function curves: a float value as a function of time, given by keys. Between two keys
// the curve is a cubic Hermite segment shaped by the keys' slopes; before the first key
// and after the last it is a straight line along the end key's outer slope.
//
// Each key side has a tangent type (ZtKeyTangents.h: 1 spline, 2 fixed, 3 flat,
// 4 linear); the slopes are derived from the types lazily, the first time a value is
// asked for after a change. Slopes are in value units per time unit.
#ifndef ZTFCURVE_H
#define ZTFCURVE_H

#include <cstddef>
#include <iosfwd>
#include <utility>

#include "ZtArray.h"

class ZtFCurveData;

// Key kinds, the numbers kept in the key records (the tangent types in another order).
enum ZtCurveKeyKind
{
    ZtKeyKindFlat = 1,
    ZtKeyKindSpline = 2,
    ZtKeyKindFixed = 3,
    ZtKeyKindLinear = 4
};

// The key storage of a curve and the arithmetic on it: key search, the slope
// computation from the key kinds, and the Hermite segments. Keys are kept in strictly
// rising time order.
template <class T>
class ZtBasicCurve
{
public:
    struct Key
    {
        T value = T();
        T time = T();
        T inSlope = T();
        T outSlope = T();
        int inKind = ZtKeyKindSpline;    // new key slots are spline on both sides
        int outKind = ZtKeyKindSpline;
    };

    ZtBasicCurve() = default;
    virtual ~ZtBasicCurve() = default;

    // The first key whose time is not less than t (the key count when none); *hit tells
    // whether that key lies exactly at t.
    int lowerBound(T t, bool* hit) const;
    // The two keys around t: both the key at t on a hit; otherwise the key before the
    // lower bound (the first key at 0) and the key at it (the last key at the count).
    // Needs at least one key.
    void bracket(T t, int& a, int& b) const;

    // Value and derivative at t. Needs at least one key and current slopes.
    T valueAt(T t) const;
    T derivativeAt(T t) const;
    // Smallest and largest value over [t0, t1]. Needs at least one key and current slopes.
    std::pair<T, T> valueRange(T t0, T t1) const;

    // Recomputes every slope that the kinds, the end type and the end slope decide.
    void computeSlopes();

    // Reverses the key order, mirroring each time over the key range and swapping and
    // negating the slopes and swapping the kinds.
    void reverseKeys();

    ZtDArray<Key> keys;
    int endKind = ZtKeyKindFlat;   // kind of the outer sides of the end keys; 0 = none
    bool hasEndSlope = false;      // endSlope is used for fixed outer sides when set
    T endSlope = T();

protected:
    // The cubic coefficients of the segment from key i to key i + 1: value at s in [0, 1]
    // is ((a3 s + a2) s + m0) s + A.value with m0, m1 the scaled slopes.
    void segment(int i, T& a3, T& a2, T& m0, T& span) const;
    T segmentValue(int i, T s) const;
    void segmentRange(int i, T t0, T t1, T& low, T& high) const;
};

extern template class ZtBasicCurve<float>;

class ZtFCurve
{
public:
    struct Impl;

    ZtFCurve();   // no keys, end type flat, no end slope
    ZtFCurve(const ZtFCurve& other);
    ZtFCurve& operator=(const ZtFCurve& other);
    // Moves take the other's keys; the other is left a valid curve.
    ZtFCurve(ZtFCurve&& other) noexcept : impl_(other.impl_) { other.impl_ = nullptr; }
    ZtFCurve& operator=(ZtFCurve&& other) noexcept
    {
        Impl* old = impl_;
        impl_ = other.impl_;
        other.impl_ = old;
        return *this;
    }
    ~ZtFCurve();

    // 1..4 stay, anything else is 0.
    static int validTangentType(int type);

    // Keys. Indexes run from 0 and must be valid; times are exact.
    int keyCount() const;
    void getKey(float& time, float& value, int index) const;
    float keyTime(int index) const;
    float keyValue(int index) const;
    // First and last key time; false, outputs untouched, without keys.
    bool timeRange(float& first, float& last) const;
    int findKey(float time) const;       // index of the key at time, else -1
    bool hasKey(float time) const;
    int nextKey(float time) const;       // first key later than time, else -1
    int previousKey(float time) const;   // last key earlier than time, else -1

    // Sets the value of the key at time, or inserts a key with the type on both sides,
    // tied unless linear. *inserted (may be null) tells which. Returns the key's index.
    // An existing key keeps its tangent types and tie.
    int setKey(int type, bool* inserted, float time, float value);
    // The same with an in and an out type; an inserted key is untied.
    int setKey(int inType, int outType, bool* inserted, float time, float value);
    // Inserts a key on the curve at time (the curve's value there; a fixed key takes the
    // curve's slope). Needs at least one key.
    int insertKey(int type, bool* inserted, float time);
    // Copies a source key (value, tangent types, fixed slopes) to its time plus offset.
    // The source may be this curve.
    void copyKey(const ZtFCurve& source, int index, float offset);
    void setKeyValue(int index, float value);
    void setValueAtTime(float time, float value);   // a key must lie at time
    void removeKey(float time);                      // a key must lie at time
    void clear();
    void clearKeys();

    // Tangents. Sides: 1 in, 2 out, 3 both; side 0 and type 0 abort.
    void setTangentType(int index, int side, int type);
    int tangentType(int index, int side) const;   // side 1/3 in, 2 out, other 1
    void setTangentValue(int index, int side, float slope);
    float tangentValue(int index, int side) const;   // current slope; other side 0
    void setTangentsTied(int index, bool tied);
    bool isTied(int index) const;
    // The tie as the files see it: an end type other than the key's type breaks the tie
    // of a tied first or last key, and so does a fixed end type.
    bool isEffectivelyTied(int index) const;

    // End type: the tangent type of the outer sides of the end keys (0 = the keys' own).
    void setEndType(int type);
    int endType() const;
    // Slope of fixed outer sides of the end keys.
    void setEndSlope(float slope);
    float endSlope() const;

    // Evaluation; each needs at least one key.
    float evaluate(float time) const;
    float slopeAt(float time) const;   // at a key the mean of its two slopes
    std::pair<float, float> valueRange(float t0, float t1) const;   // (smallest, largest)

    // Mirrors the curve in time over its own key range.
    void reverse();

    // Export and import of the keys as file records.
    void getData(ZtFCurveData& data) const;
    void setData(const ZtFCurveData& data);
    // The exported keys as a function-curve file body at indent 0, without header.
    void write(std::ostream& out) const;

    // Keys (with current slopes) and tangent records exactly equal; end type, end slope
    // and slope rule are not compared.
    bool operator==(const ZtFCurve& other) const;
    bool operator!=(const ZtFCurve& other) const { return !(*this == other); }
    // Times, values and slopes within 1e-4, kinds and tangent records equal.
    bool isClose(const ZtFCurve& other) const;

    // Bytes held: the implementation plus one key and one tangent record per key.
    size_t memorySize() const;

private:
    Impl* impl();         // the own state, made on the first use that may change it
    Impl* impl() const;   // the own state, or the shared one of a curve without keys

    Impl* impl_;          // null until first needed
};

#endif
