/*
 * Keeps a curve as keys in ascending time and evaluates it as cubic segments between them, with
 * straight lines beyond the first and last key. The template holds the keys and the arithmetic;
 * Impl adds a tangent record for each key with the types the caller sees. Edits mark the slopes as
 * outdated through the recompute flag, and evaluation calls update() first, which runs
 * computeSlopes(). Slopes of fixed sides are input, the others are derived from kinds and
 * neighbours.
 */
#include "ZtFCurve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <vector>

#include "ZtFatal.h"
#include "ZtFCurveFile.h"
#include "ZtKeyTangents.h"

namespace {


// Translates a tangent type into the kind the slope pass works with. On 0, setTangentType() leaves
// the key's kinds alone and setEndType() lets the end keys follow their own kinds.
int kindOfType(int type)
{
    switch (type) {
    case ZtTangentSpline:
        return ZtKeyKindSpline;
    case ZtTangentFixed:
        return ZtKeyKindFixed;
    case ZtTangentFlat:
        return ZtKeyKindFlat;
    case ZtTangentLinear:
        return ZtKeyKindLinear;
    default:
        return 0;
    }
}

int typeOfKind(int kind)
{
    switch (kind) {
    case ZtKeyKindSpline:
        return ZtTangentSpline;
    case ZtKeyKindFixed:
        return ZtTangentFixed;
    case ZtKeyKindFlat:
        return ZtTangentFlat;
    case ZtKeyKindLinear:
        return ZtTangentLinear;
    default:
        return 0;
    }
}

template <class T>
void include(T value, T& low, T& high)
{
    // Two separate tests, since the first value of a range has to replace both starting bounds. A
    // NaN fails both and changes nothing.
    if (value < low)
        low = value;
    if (value > high)
        high = value;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ZtBasicCurve

template <class T>
int ZtBasicCurve<T>::lowerBound(T t, bool* hit) const
{
    // Binary search for the first key at or after t, which needs ascending times. With keys at 0,
    // 10 and 20, t = 10 gives 1 with a hit, t = 11 gives 2, and t = 25 gives 3, the key count.
    int low = 0;
    int high = keys.count();
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (keys[middle].time < t)
            low = middle + 1;
        else
            high = middle;
    }
    if (hit)
        *hit = low < keys.count() && keys[low].time == t;
    return low;
}

// Finds the keys on either side of t. The indices are equal on a key and beyond the ends, and
// differ by one only inside a segment. With keys at 0, 10 and 20, t = 5 gives 0 and 1, t = 10
// gives 1 and 1, t = 25 gives 2 and 2.
template <class T>
void ZtBasicCurve<T>::bracket(T t, int& a, int& b) const
{
    bool hit = false;
    int lower = lowerBound(t, &hit);
    if (hit) {
        a = b = lower;
        return;
    }
    a = lower == 0 ? 0 : lower - 1;
    b = lower == keys.count() ? keys.count() - 1 : lower;
}

// Coefficients of the cubic Hermite segment from key i to key i + 1, for s running from 0 to 1.
// Slopes are per unit of time, so they are multiplied by span first. Between (0, 0) and (10, 5)
// with both slopes 0, a3 is -10 and a2 is 15, which gives 2.5 at s = 0.5.
template <class T>
void ZtBasicCurve<T>::segment(int i, T& a3, T& a2, T& m0, T& span) const
{
    const Key& A = keys[i];
    const Key& B = keys[i + 1];
    span = B.time - A.time;
    m0 = A.outSlope * span;
    T m1 = B.inSlope * span;
    a3 = T(2) * A.value - T(2) * B.value + m0 + m1;
    a2 = T(3) * B.value - T(3) * A.value - T(2) * m0 - m1;
}

template <class T>
T ZtBasicCurve<T>::segmentValue(int i, T s) const
{
    T a3, a2, m0, span;
    segment(i, a3, a2, m0, span);
    return ((a3 * s + a2) * s + m0) * s + keys[i].value;
}

template <class T>
T ZtBasicCurve<T>::valueAt(T t) const
{
    int a, b;
    bracket(t, a, b);
    const Key& A = keys[a];
    const Key& B = keys[b];
    if (t < A.time)
        return A.value + A.inSlope * (t - A.time);
    // The >= also takes a time exactly on a key, where a and b are equal and there is no segment
    // to evaluate: the offset is 0 and the key's value comes out.
    if (t >= B.time)
        return B.value + B.outSlope * (t - B.time);
    T a3, a2, m0, span;
    segment(a, a3, a2, m0, span);
    T s = (t - A.time) / span;
    return ((a3 * s + a2) * s + m0) * s + A.value;
}

template <class T>
T ZtBasicCurve<T>::derivativeAt(T t) const
{
    int a, b;
    bracket(t, a, b);
    const Key& A = keys[a];
    const Key& B = keys[b];
    // The two sides of a key may differ, so their mean is returned: slopes 0 and 1 give 0.5.
    if (a == b && A.time == t)
        return (A.inSlope + A.outSlope) / T(2);
    if (t < A.time)
        return A.inSlope;
    if (t > B.time)
        return B.outSlope;
    T a3, a2, m0, span;
    segment(a, a3, a2, m0, span);
    T s = (t - A.time) / span;
    // The cubic is differentiated by s, so dividing by span gives a slope per unit of time.
    return (T(3) * a3 * s * s + T(2) * a2 * s + m0) / span;
}

// Widens low and high by the values segment i takes between t0 and t1. Extremes can stand where
// the derivative is zero, at the keys, or where the interval cuts the segment.
template <class T>
void ZtBasicCurve<T>::segmentRange(int i, T t0, T t1, T& low, T& high) const
{
    const Key& P = keys[i];
    const Key& Q = keys[i + 1];
    T a3, a2, m0, span;
    segment(i, a3, a2, m0, span);

    T roots[2];
    int rootCount = 0;
    // Zeros of the derivative 3 * a3 * s * s + 2 * a2 * s + m0. With a3 zero it is linear and has
    // one root; with a2 zero as well it is constant, and the ends of the piece are enough. A
    // negative d means no turning point.
    if (a3 != T(0)) {
        T d = (T(2) * a2) * (T(2) * a2) - T(12) * a3 * m0;
        if (d >= T(0)) {
            double root = std::sqrt(static_cast<double>(d));
            roots[rootCount++] = static_cast<T>((-2.0 * a2 - root) / (6.0 * a3));
            roots[rootCount++] = static_cast<T>((-2.0 * a2 + root) / (6.0 * a3));
        }
    } else if (a2 != T(0)) {
        roots[rootCount++] = -m0 / (T(2) * a2);
    }
    for (int r = 0; r < rootCount; ++r) {
        T s = roots[r];
        // Written as a negated test so that a NaN root is dropped as well.
        if (!(s >= T(0) && s <= T(1)))
            continue;
        T time = (T(1) - s) * P.time + s * Q.time;
        if (time > t0 && time < t1)
            include(segmentValue(i, s), low, high);
    }
    if (t0 <= P.time && P.time <= t1)
        include(P.value, low, high);
    if (t0 <= Q.time && Q.time <= t1)
        include(Q.value, low, high);
    // Here t0 falls inside this segment, so the curve is evaluated at the cut. Called from
    // valueRange(), this concerns the first segment at most, and the test below the last.
    if (t0 > P.time)
        include(segmentValue(i, (t0 - P.time) / span), low, high);
    if (t1 < Q.time)
        include(segmentValue(i, (t1 - P.time) / span), low, high);
}

// Expects t0 not after t1. Segments i to j - 1 cover the part between keys: with keys at 0, 10 and
// 20, the interval 5 to 15 takes segments 0 and 1. The straight lines beyond the end keys are
// added separately; their extremes lie at their ends, so two values are enough for each.
template <class T>
std::pair<T, T> ZtBasicCurve<T>::valueRange(T t0, T t1) const
{
    int i, j, unused;
    bracket(t0, i, unused);
    bracket(t1, unused, j);

    T low = std::numeric_limits<T>::max();
    T high = -std::numeric_limits<T>::max();
    // A single instant at a key: the key's value (no segment or end line covers it).
    bool hit = false;
    lowerBound(t0, &hit);
    if (t0 == t1 && i == j && hit)
        low = high = keys[i].value;

    const Key& F = keys[0];
    if (t0 < F.time) {
        auto g = [&F](T t) { return F.value + F.inSlope * (t - F.time); };
        if (t1 >= F.time) {
            include(F.value, low, high);
            include(g(t0), low, high);
        } else {
            include(g(t0), low, high);
            include(g(t1), low, high);
        }
    }
    const Key& L = keys[keys.count() - 1];
    if (t1 > L.time) {
        auto g = [&L](T t) { return L.value + L.outSlope * (t - L.time); };
        if (L.time >= t0) {
            include(L.value, low, high);
            include(g(t1), low, high);
        } else {
            include(g(t0), low, high);
            include(g(t1), low, high);
        }
    }
    for (int k = i; k < j; ++k)
        segmentRange(k, t0, t1, low, high);
    return std::make_pair(low, high);
}

// Derives slopes from the kinds and leaves fixed sides as they are, apart from an outer side that
// takes the end slope. End keys are handled apart from interior ones, because they lack a
// neighbour on one side and may take their outer kind from endKind.
template <class T>
void ZtBasicCurve<T>::computeSlopes()
{
    const int n = keys.count();
    for (int i = 1; i + 1 < n; ++i) {
        const Key& P = keys[i - 1];
        Key& K = keys[i];
        const Key& N = keys[i + 1];
        if (K.inKind == ZtKeyKindSpline && K.outKind == ZtKeyKindSpline) {
            // Slope of the chord between the neighbours: with (0, 0) before the key and (20, 10)
            // after it the slope is 0.5, whatever the key's own value.
            T slope = N.time == P.time ? T(0) : (N.value - P.value) / (N.time - P.time);
            K.inSlope = slope;
            K.outSlope = slope;
            continue;
        }
        if (K.inKind == ZtKeyKindFlat)
            K.inSlope = T(0);
        if (K.outKind == ZtKeyKindFlat)
            K.outSlope = T(0);
        if (K.inKind == ZtKeyKindLinear)
            K.inSlope = K.time > P.time ? (K.value - P.value) / (K.time - P.time) : T(0);
        if (K.outKind == ZtKeyKindLinear)
            K.outSlope = N.time > K.time ? (N.value - K.value) / (N.time - K.time) : T(0);
        // A spline side next to another kind continues that side's slope, so this must follow the
        // flat and linear cases, which set it.
        if (K.inKind == ZtKeyKindSpline)
            K.inSlope = K.outSlope;
        if (K.outKind == ZtKeyKindSpline)
            K.outSlope = K.inSlope;
    }
    if (n == 0)
        return;

    Key& F = keys[0];
    Key& L = keys[n - 1];
    // A nonzero endKind replaces the outer kinds for this pass only; the kinds stored in the keys
    // stay.
    const int fo = endKind != 0 ? endKind : F.inKind;
    const int lo = endKind != 0 ? endKind : L.outKind;
    auto slopeBetween = [](const Key& a, const Key& b) {
        return (b.value - a.value) / (b.time - a.time);
    };

    // Flat and linear both hold the curve level outside the keys, since there is no further key to
    // aim at.
    if (fo == ZtKeyKindFlat || fo == ZtKeyKindLinear)
        F.inSlope = T(0);
    else if (fo == ZtKeyKindFixed && hasEndSlope)
        F.inSlope = endSlope;
    if (lo == ZtKeyKindFlat || lo == ZtKeyKindLinear)
        L.outSlope = T(0);
    else if (lo == ZtKeyKindFixed && hasEndSlope)
        L.outSlope = endSlope;

    if (n >= 2) {
        if (F.outKind == ZtKeyKindLinear)
            F.outSlope = slopeBetween(F, keys[1]);
        else if (F.outKind == ZtKeyKindFlat)
            F.outSlope = T(0);
        if (L.inKind == ZtKeyKindLinear)
            L.inSlope = slopeBetween(keys[n - 2], L);
        else if (L.inKind == ZtKeyKindFlat)
            L.inSlope = T(0);
    }

    // The two sides of an end key are joined last, when flat, linear and fixed slopes are in
    // place. Two spline sides share the slope of the line to the one neighbour, or 0 for a single
    // key; a lone spline side takes over the slope of the other.
    if (fo == ZtKeyKindSpline) {
        if (F.outKind == ZtKeyKindSpline) {
            T slope = n >= 2 ? slopeBetween(F, keys[1]) : T(0);
            F.inSlope = slope;
            F.outSlope = slope;
        } else {
            F.inSlope = F.outSlope;
        }
    } else if (F.outKind == ZtKeyKindSpline) {
        F.outSlope = F.inSlope;
    }

    if (L.inKind == ZtKeyKindSpline) {
        if (lo == ZtKeyKindSpline) {
            T slope = n >= 2 ? slopeBetween(keys[n - 2], L) : T(0);
            L.inSlope = slope;
            L.outSlope = slope;
        } else {
            L.inSlope = L.outSlope;
        }
    } else if (lo == ZtKeyKindSpline) {
        L.outSlope = L.inSlope;
    }
}

// Mirrors the keys in time within the same range: keys at 0, 3 and 10 end up at 0, 7 and 10. The
// sides of each key trade places, and slopes change sign because time runs the other way.
template <class T>
void ZtBasicCurve<T>::reverseKeys()
{
    const int n = keys.count();
    if (n == 0)
        return;
    const T first = keys[0].time;
    const T last = keys[n - 1].time;
    for (int i = 0; i < n / 2; ++i) {
        Key swap = keys[i];
        keys[i] = keys[n - 1 - i];
        keys[n - 1 - i] = swap;
    }
    for (int i = 0; i < n; ++i) {
        Key& k = keys[i];
        k.time = first + last - k.time;
        int kind = k.inKind;
        k.inKind = k.outKind;
        k.outKind = kind;
        T in = k.inSlope;
        k.inSlope = -k.outSlope;
        k.outSlope = -in;
    }
}

template class ZtBasicCurve<float>;

// ---------------------------------------------------------------------------------------
// ZtFCurve::Impl

struct ZtFCurve::Impl : public ZtBasicCurve<float>
{
    // The tangent types of one key (ZtKeyTangents.h numbering).
    struct Tangent
    {
        bool tied = true;
        int inType = 0;
        int outType = 0;
    };

    int slopeRule = 1;       // interior spline keys: slope of the neighbours' chord
    bool recompute = true;   // slopes must be recomputed before use
    // One record for each key, at the key's index; inserting, removing and reversing must change
    // both arrays.
    ZtDArray<Tangent> tangents;

    void computeTangents()
    {
        computeSlopes();
        recompute = false;
    }
    void update()
    {
        if (recompute)
            computeTangents();
    }

    bool isOuterSide(int index, int side) const
    {
        return (side == 1 && index == 0) || (side == 2 && index == keys.count() - 1);
    }
    void bracketKeys(float t, int& a, int& b) const { bracket(t, a, b); }
    // The same tangent types, key for key.
    bool sameTangentTypes(const Impl& other) const
    {
        if (tangents.count() != other.tangents.count())
            return false;
        for (int i = 0; i < tangents.count(); ++i) {
            const Tangent& x = tangents[i];
            const Tangent& y = other.tangents[i];
            if (x.tied != y.tied || x.inType != y.inType || x.outType != y.outType)
                return false;
        }
        return true;
    }

    int setKey(int inType, int outType, bool* inserted, bool tied, float time, float value);
    void setKeyTangents(int index, int inType, int outType, bool tied);
    void insertTiedTangents(int index, int type) { setKeyTangents(index, type, type, true); }
    void setTangentType(int index, int side, int type);
    void setKinds(int index, int inKind, int outKind);
    void setTied(int index, bool tied);
    void setTangentValue(int index, int side, float slope);
    void setEndType(int type);
    void setEndSlope(float slope);
    void removeAt(int index);
    void clearAll();
};

// Finds the key at time or inserts one in order. On a hit only the value changes: the types and
// the tie passed in are ignored.
int ZtFCurve::Impl::setKey(int inType, int outType, bool* inserted, bool tied, float time,
                           float value)
{
    bool hit = false;
    int index = lowerBound(time, &hit);
    if (!hit) {
        if (index == keys.count()) {
            keys.append(Key());
        } else {
            // The new slot starts as a copy of the key it displaces, so time, value and slopes are
            // reset below; the kinds are left to setKeyTangents().
            Key displaced = keys[index];
            keys.insert(index, displaced);
        }
        Key& key = keys[index];
        key.time = time;
        key.value = 0.0f;
        key.inSlope = 0.0f;
        key.outSlope = 0.0f;
        recompute = true;
    }
    keys[index].value = value;
    recompute = true;
    if (inserted)
        *inserted = !hit;
    if (!hit)
        setKeyTangents(index, inType, outType, tied);
    return index;
}

// Adds the record of a key that setKey() has just inserted, then applies the types. Side 2 comes
// last and wins a conflict: with untied spline and flat, both sides first become spline, then the
// flat out side turns the in side into fixed.
void ZtFCurve::Impl::setKeyTangents(int index, int inType, int outType, bool tied)
{
    Tangent record;
    record.tied = tied;
    record.inType = inType;
    record.outType = outType;
    tangents.insert(index, record);
    setTangentType(index, 1, inType);
    setTangentType(index, 2, outType);
}

// A fixed side keeps the slope it has, so outdated slopes are computed under the old kinds before
// the change. A spline key between (0, 0) and (20, 10) thus keeps 0.5 when it becomes fixed.
void ZtFCurve::Impl::setKinds(int index, int inKind, int outKind)
{
    if ((inKind == ZtKeyKindFixed || outKind == ZtKeyKindFixed) && recompute)
        computeTangents();
    keys[index].inKind = inKind;
    keys[index].outKind = outKind;
    recompute = true;
}

// Sets the type of one side, or of both for side 3 or a tied key. The record holds the type shown
// to the caller, the key the kind used by the slope pass; both are set here. Spline spans both
// sides of a key, so choosing or replacing it on one side also affects the other.
void ZtFCurve::Impl::setTangentType(int index, int side, int type)
{
    Tangent& record = tangents[index];
    if (record.tied || side == 3) {
        if (type == 0)
            ZtFatal("ZtFCurve::setTangentType(): tangent type 0 is no type.");
        record.inType = type;
        record.outType = type;
        switch (type) {
        case ZtTangentSpline:
            setKinds(index, ZtKeyKindSpline, ZtKeyKindSpline);
            break;
        case ZtTangentFixed:
            setKinds(index, ZtKeyKindFixed, ZtKeyKindFixed);
            break;
        case ZtTangentFlat:
            setKinds(index, ZtKeyKindFlat, ZtKeyKindFlat);
            break;
        case ZtTangentLinear:
            // Each side aims at its own neighbour, so the slopes may differ and the tie is
            // dropped.
            record.tied = false;
            setKinds(index, ZtKeyKindLinear, ZtKeyKindLinear);
            break;
        default:
            break;   // no tangent type: stored, kinds left alone
        }
        return;
    }
    if (side == 0)
        ZtFatal("ZtFCurve::setTangentType(): side 0 is no side.");
    if (side != 1 && side != 2)
        return;
    if (type == 0)
        ZtFatal("ZtFCurve::setTangentType(): tangent type 0 is no type.");

    // Side 1 and its mirror image, side 2.
    int& thisType = side == 1 ? record.inType : record.outType;
    int& otherType = side == 1 ? record.outType : record.inType;
    thisType = type;
    if (type == ZtTangentSpline) {
        otherType = ZtTangentSpline;
        setKinds(index, ZtKeyKindSpline, ZtKeyKindSpline);
        return;
    }
    int kind = kindOfType(type);
    if (kind == 0)
        return;
    int otherKind = side == 1 ? keys[index].outKind : keys[index].inKind;
    // Spline cannot stay on one side alone, so the other side turns fixed and holds its current
    // slope. Setting the in side of an untied spline key to flat thus gives flat and fixed.
    if (otherKind == ZtKeyKindSpline) {
        otherType = ZtTangentFixed;
        otherKind = ZtKeyKindFixed;
    }
    if (side == 1)
        setKinds(index, kind, otherKind);
    else
        setKinds(index, otherKind, kind);
}

// Untying changes the flag alone. Tying keeps the types only if both sides are spline, both flat,
// or both fixed with the same slope; other pairs, two linear sides included, become spline.
void ZtFCurve::Impl::setTied(int index, bool tied)
{
    Tangent& record = tangents[index];
    if (record.tied == tied)
        return;
    record.tied = tied;
    if (!tied)
        return;
    const Key& key = keys[index];
    if (record.inType == record.outType &&
        (record.inType == ZtTangentSpline || record.inType == ZtTangentFlat ||
         (record.inType == ZtTangentFixed && key.inSlope == key.outSlope)))
        return;
    setTangentType(index, 3, ZtTangentSpline);
}

// The value lasts on a fixed side. On a spline, flat or linear side of an interior key the slope
// pass scheduled here writes the derived slope over it, so the type has to be set to fixed first.
void ZtFCurve::Impl::setTangentValue(int index, int side, float slope)
{
    update();
    Key& key = keys[index];
    switch (side) {
    case 0:
        ZtFatal("ZtFCurve::setTangentValue(): side 0 is no side.");
    case 1:
        key.inSlope = slope;
        break;
    case 2:
        key.outSlope = slope;
        break;
    case 3:
        key.inSlope = slope;
        key.outSlope = slope;
        break;
    default:
        return;
    }
    recompute = true;
}

// A type without a kind, such as 0, ends the override, and the end keys follow their own kinds
// again.
void ZtFCurve::Impl::setEndType(int type)
{
    int kind = kindOfType(type);
    if (kind == ZtKeyKindFixed && recompute)
        computeTangents();
    endKind = kind;
    // The outer slopes of the end keys depend on the end type.
    recompute = true;
}

// The slope pass uses this wherever an outer side is fixed, be it through the end type or through
// the end key's own kind.
void ZtFCurve::Impl::setEndSlope(float slope)
{
    endSlope = slope;
    hasEndSlope = true;
    recompute = true;
}

// Closes the gap in both arrays, so that records and keys still match by index. Slopes of the
// former neighbours may depend on the removed key, hence the new slope pass.
void ZtFCurve::Impl::removeAt(int index)
{
    const int n = keys.count();
    for (int i = index; i + 1 < n; ++i)
        keys[i] = keys[i + 1];
    keys.resize(n - 1);
    recompute = true;
    const int m = tangents.count();
    for (int i = index; i + 1 < m; ++i)
        tangents[i] = tangents[i + 1];
    tangents.resize(m - 1);
}

// Drops keys and records only; the end type and end slope still apply to keys added later.
void ZtFCurve::Impl::clearAll()
{
    keys.resize(0);
    tangents.resize(0);
    recompute = true;
}

// ---------------------------------------------------------------------------------------
// ZtFCurve

// A curve has no state of its own until it first changes: most curves of a document
// stay empty, and a null state stands for a new one.
ZtFCurve::ZtFCurve() : impl_(nullptr) {}

ZtFCurve::ZtFCurve(const ZtFCurve& other) : impl_(other.impl_ ? new Impl(*other.impl_) : nullptr) {}

ZtFCurve& ZtFCurve::operator=(const ZtFCurve& other)
{
    if (this == &other)
        return *this;
    // Dropping the state makes this curve a new one again, end type and end slope included.
    if (!other.impl_) {
        delete impl_;
        impl_ = nullptr;
    } else if (impl_) {
        *impl_ = *other.impl_;
    } else {
        impl_ = new Impl(*other.impl_);
    }
    return *this;
}

ZtFCurve::~ZtFCurve()
{
    if (!impl_)
        return;
    impl_->tangents.resize(0);
    impl_->keys.resize(0);
    delete impl_;
}

ZtFCurve::Impl* ZtFCurve::impl()
{
    if (!impl_)
        impl_ = new Impl;
    return impl_;
}

// Const methods get a writable state because update() fills in slopes on demand. The empty one is
// shared between curves, so const methods must write nothing to it beyond what update() does.
ZtFCurve::Impl* ZtFCurve::impl() const
{
    if (impl_)
        return impl_;
    // The state of every curve without its own: no keys, so the slope pass that readers
    // start finds nothing to change.
    static Impl empty;
    return &empty;
}

int ZtFCurve::validTangentType(int type)
{
    return type >= 1 && type <= 4 ? type : 0;
}

int ZtFCurve::keyCount() const
{
    return impl()->keys.count();
}

void ZtFCurve::getKey(float& time, float& value, int index) const
{
    impl()->update();
    time = impl()->keys[index].time;
    value = impl()->keys[index].value;
}

float ZtFCurve::keyTime(int index) const
{
    impl()->update();
    return impl()->keys[index].time;
}

float ZtFCurve::keyValue(int index) const
{
    impl()->update();
    return impl()->keys[index].value;
}

bool ZtFCurve::timeRange(float& first, float& last) const
{
    const int n = impl()->keys.count();
    if (n == 0)
        return false;
    first = impl()->keys[0].time;
    last = impl()->keys[n - 1].time;
    return true;
}

int ZtFCurve::findKey(float time) const
{
    bool hit = false;
    int index = impl()->lowerBound(time, &hit);
    return hit ? index : -1;
}

bool ZtFCurve::hasKey(float time) const
{
    bool hit = false;
    impl()->lowerBound(time, &hit);
    return hit;
}

// First key strictly after time. With keys at 0, 10 and 20, time 10 gives 2 and time 20 gives -1.
int ZtFCurve::nextKey(float time) const
{
    bool hit = false;
    int index = impl()->lowerBound(time, &hit);
    if (hit)
        ++index;
    return index == impl()->keys.count() ? -1 : index;
}

// Last key strictly before time; -1 results when there is none, since lowerBound() then returns 0.
int ZtFCurve::previousKey(float time) const
{
    return impl()->lowerBound(time, nullptr) - 1;
}

int ZtFCurve::setKey(int type, bool* inserted, float time, float value)
{
    return impl()->setKey(type, type, inserted, type != ZtTangentLinear, time, value);
}

int ZtFCurve::setKey(int inType, int outType, bool* inserted, float time, float value)
{
    return impl()->setKey(inType, outType, inserted, false, time, value);
}

// Value and slope are read before the key exists, so the new key lies on the curve as it was. Only
// a fixed key is also given the old slope; for the other types the slope pass derives one, and the
// shape nearby may change.
int ZtFCurve::insertKey(int type, bool* inserted, float time)
{
    float value = evaluate(time);
    int found = findKey(time);
    if (found >= 0) {
        if (inserted)
            *inserted = false;
        return found;
    }
    float slope = slopeAt(time);
    int index = setKey(type, nullptr, time, value);
    if (type == ZtTangentFixed)
        impl()->setTangentValue(index, 3, slope);
    if (inserted)
        *inserted = true;
    return index;
}

// Puts a copy of the key at its time plus offset, overwriting a key already there. Tie and types
// are carried over, but slopes only for fixed sides; the others are derived from the new
// neighbours.
void ZtFCurve::copyKey(const ZtFCurve& source, int index, float offset)
{
    // Everything is read from the source first, so that the source may be this curve.
    source.impl()->update();
    const Impl::Key key = source.impl()->keys[index];
    const Impl::Tangent record = source.impl()->tangents[index];
    const float value = key.value;
    const float time = key.time + offset;

    int target = findKey(time);
    if (target >= 0) {
        setKeyValue(target, value);
        if (record.tied) {
            if (!impl()->tangents[target].tied)
                impl()->setTied(target, true);
            impl()->setTangentType(target, 3, record.inType);
            if (record.inType == ZtTangentFixed)
                impl()->setTangentValue(target, 3, key.inSlope);
        } else {
            // Untied first, because setTangentType() on a tied key would set both sides at once.
            if (impl()->tangents[target].tied)
                impl()->setTied(target, false);
            impl()->setTangentType(target, 1, record.inType);
            if (record.inType == ZtTangentFixed)
                impl()->setTangentValue(target, 1, key.inSlope);
            impl()->setTangentType(target, 2, record.outType);
            if (record.outType == ZtTangentFixed)
                impl()->setTangentValue(target, 2, key.outSlope);
        }
        return;
    }
    if (record.tied) {
        target = setKey(record.inType, nullptr, time, value);
        if (record.inType == ZtTangentFixed)
            impl()->setTangentValue(target, 3, key.inSlope);
    } else {
        target = setKey(record.inType, record.outType, nullptr, time, value);
        if (record.inType == ZtTangentFixed)
            impl()->setTangentValue(target, 1, key.inSlope);
        if (record.outType == ZtTangentFixed)
            impl()->setTangentValue(target, 2, key.outSlope);
    }
}

void ZtFCurve::setKeyValue(int index, float value)
{
    // Slopes of this key and its neighbours can depend on the value, so they become outdated too.
    impl()->keys[index].value = value;
    impl()->recompute = true;
}

void ZtFCurve::setValueAtTime(float time, float value)
{
    int index = impl()->lowerBound(time, nullptr);
    impl()->keys[index].value = value;
    impl()->recompute = true;
}

void ZtFCurve::removeKey(float time)
{
    impl()->removeAt(impl()->lowerBound(time, nullptr));
}

void ZtFCurve::clear()
{
    impl()->clearAll();
}

void ZtFCurve::clearKeys()
{
    impl()->clearAll();
}

void ZtFCurve::setTangentType(int index, int side, int type)
{
    impl()->setTangentType(index, side, type);
}

int ZtFCurve::tangentType(int index, int side) const
{
    const Impl::Tangent& record = impl()->tangents[index];
    switch (side) {
    case 0:
        ZtFatal("ZtFCurve::tangentType(): side 0 is no side.");
    case 1:
    case 3:
        return record.inType;
    case 2:
        return record.outType;
    default:
        return ZtTangentSpline;
    }
}

void ZtFCurve::setTangentValue(int index, int side, float slope)
{
    impl()->setTangentValue(index, side, slope);
}

float ZtFCurve::tangentValue(int index, int side) const
{
    impl()->update();
    const Impl::Key& key = impl()->keys[index];
    switch (side) {
    case 0:
        ZtFatal("ZtFCurve::tangentValue(): side 0 is no side.");
    case 1:
    case 3:
        return key.inSlope;
    case 2:
        return key.outSlope;
    default:
        return 0.0f;
    }
}

void ZtFCurve::setTangentsTied(int index, bool tied)
{
    impl()->setTied(index, tied);
}

bool ZtFCurve::isTied(int index) const
{
    return impl()->tangents[index].tied;
}

// On an end key the end type governs the outer side, so the tie holds only if that type matches
// the key's own: a tied spline key under a flat end type gives false. A fixed end type breaks the
// tie regardless of the key's type.
bool ZtFCurve::isEffectivelyTied(int index) const
{
    const Impl::Tangent& record = impl()->tangents[index];
    const int last = impl()->keys.count() - 1;
    if (record.tied && impl()->endKind != 0 && (index == 0 || index == last)) {
        if (impl()->endKind == ZtKeyKindFixed)
            return false;
        return typeOfKind(impl()->endKind) == record.inType;
    }
    return record.tied;
}

void ZtFCurve::setEndType(int type)
{
    impl()->setEndType(type);
}

int ZtFCurve::endType() const
{
    return typeOfKind(impl()->endKind);
}

void ZtFCurve::setEndSlope(float slope)
{
    impl()->setEndSlope(slope);
}

float ZtFCurve::endSlope() const
{
    return impl()->endSlope;
}

float ZtFCurve::evaluate(float time) const
{
    impl()->update();
    return impl()->valueAt(time);
}

float ZtFCurve::slopeAt(float time) const
{
    impl()->update();
    return impl()->derivativeAt(time);
}

std::pair<float, float> ZtFCurve::valueRange(float t0, float t1) const
{
    impl()->update();
    return impl()->valueRange(t0, t1);
}

void ZtFCurve::reverse()
{
    Impl& c = *impl();
    if (c.keys.count() == 0) {
        c.recompute = false;
        return;
    }
    // Slopes are brought up to date before reverseKeys() swaps and negates them. The loops below
    // then mirror the records in the same way, so that types stay with their kinds.
    c.update();
    c.reverseKeys();
    c.recompute = true;
    const int n = c.tangents.count();
    for (int i = 0; i < n / 2; ++i) {
        Impl::Tangent swap = c.tangents[i];
        c.tangents[i] = c.tangents[n - 1 - i];
        c.tangents[n - 1 - i] = swap;
    }
    for (int i = 0; i < n; ++i) {
        Impl::Tangent& record = c.tangents[i];
        int type = record.inType;
        record.inType = record.outType;
        record.outType = type;
    }
}

// Passes on the keys alone; the end type and end slope are not handed to data.
void ZtFCurve::getData(ZtFCurveData& data) const
{
    impl()->update();
    const int n = impl()->keys.count();
    std::vector<ZtFCurveData::Key> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Impl::Key& key = impl()->keys[i];
        const Impl::Tangent& tangent = impl()->tangents[i];
        ZtFCurveData::Key& record = records[static_cast<size_t>(i)];
        record.time = key.time;
        record.value = key.value;
        ZtFCurveKeyTangents& t = record.tangents;
        if (tangent.tied) {
            // A tie that the end type breaks is kept, with the first key's out side (the
            // inner one); otherwise, and for the last key, the in side.
            bool firstOuter = i == 0 && !isEffectivelyTied(i);
            t.tied = true;
            // A tied fixed first key of slope 0.5 under a flat end type has in slope 0 and out
            // slope 0.5; the 0.5 is stored for both sides.
            t.inType = t.outType = validTangentType(firstOuter ? tangent.outType : tangent.inType);
            t.inValue = t.outValue = firstOuter ? key.outSlope : key.inSlope;
        } else {
            t.tied = false;
            t.inType = validTangentType(tangent.inType);
            t.outType = validTangentType(tangent.outType);
            t.inValue = key.inSlope;
            t.outValue = key.outSlope;
        }
    }
    data.setKeys(records);
}

// Replaces the keys, while the end type and end slope stay. Keys may come in any order, and of two
// with the same time the later one wins.
void ZtFCurve::setData(const ZtFCurveData& data)
{
    Impl& c = *impl();
    c.clearAll();
    for (const ZtFCurveData::Key& record : data.keys()) {
        // Each key starts as a tied spline and then gets its tie and types. A side turned fixed
        // first holds a slope derived from the keys read so far, which the stored value replaces
        // at once.
        c.setKey(ZtTangentSpline, ZtTangentSpline, nullptr, true, record.time, record.value);
        int index = findKey(record.time);
        const ZtFCurveKeyTangents& t = record.tangents;
        c.setTied(index, t.tied);
        if (t.tied) {
            int type = validTangentType(t.inType);
            c.setTangentType(index, 3, type);
            if (type == ZtTangentFixed)
                c.setTangentValue(index, 3, t.inValue);
        } else {
            int inType = validTangentType(t.inType);
            c.setTangentType(index, 1, inType);
            if (inType == ZtTangentFixed)
                c.setTangentValue(index, 1, t.inValue);
            int outType = validTangentType(t.outType);
            c.setTangentType(index, 2, outType);
            if (outType == ZtTangentFixed)
                c.setTangentValue(index, 2, t.outValue);
        }
    }
}

void ZtFCurve::write(std::ostream& out) const
{
    ZtFCurveData data;
    getData(data);
    ZtWriteFCurveBody(data, out, 0);
}

bool ZtFCurve::operator==(const ZtFCurve& other) const
{
    // Slopes are compared as the curves evaluate, not as they happen to be stored.
    impl()->update();
    other.impl()->update();
    const Impl& a = *impl();
    const Impl& b = *other.impl();
    if (a.keys.count() != b.keys.count())
        return false;
    for (int i = 0; i < a.keys.count(); ++i) {
        const Impl::Key& x = a.keys[i];
        const Impl::Key& y = b.keys[i];
        if (x.value != y.value || x.time != y.time || x.inSlope != y.inSlope ||
            x.outSlope != y.outSlope || x.inKind != y.inKind || x.outKind != y.outKind)
            return false;
    }
    return a.sameTangentTypes(b);
}

bool ZtFCurve::isClose(const ZtFCurve& other) const
{
    if (this == &other)
        return true;
    const Impl& a = *impl();
    const Impl& b = *other.impl();
    if (a.keys.count() != b.keys.count())
        return false;
    impl()->update();
    other.impl()->update();
    const float tolerance = 1e-4f;
    for (int i = 0; i < a.keys.count(); ++i) {
        const Impl::Key& x = a.keys[i];
        const Impl::Key& y = b.keys[i];
        // The negated <= makes a NaN difference count as not close. The tolerance is absolute,
        // while kinds and tangent types must match exactly.
        if (!(std::fabs(x.time - y.time) <= tolerance) ||
            !(std::fabs(x.value - y.value) <= tolerance) || x.inKind != y.inKind ||
            x.outKind != y.outKind || !(std::fabs(x.inSlope - y.inSlope) <= tolerance) ||
            !(std::fabs(x.outSlope - y.outSlope) <= tolerance))
            return false;
    }
    return a.sameTangentTypes(b);
}

size_t ZtFCurve::memorySize() const
{
    // Counts the elements in use. A curve without a state of its own still reports the size of one
    // empty state.
    return sizeof(Impl) + static_cast<size_t>(impl()->keys.count()) * sizeof(Impl::Key) +
           static_cast<size_t>(impl()->tangents.count()) * sizeof(Impl::Tangent);
}
