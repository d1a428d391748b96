/*
 * Keeps, compares and serialises the transforms and attributes through which a frame drives one
 * body. An attribute's value goes to a frame variable when the frame holds its id and to a text
 * tag otherwise, and storing and reading make the same choice. The record functions are a pair:
 * read builds the transforms in temporary slots by DOF code and fills the list only after the last
 * check, and write, to be called once isWritable has returned true, emits the layout read parses.
 * The wrappers borrow a body map and a fixed set and filter ids through them.
 */
#include "ZaUnlockedBodyMap.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "ZaBody.h"
#include "ZaBodyCoordSystem.h"
#include "ZaFixedSysVarSet.h"
#include "ZaFrame.h"
#include "ZaTransformValueSetter.h"
#include "ZtNumberText.h"
#include "ZtQuaternion.h"
#include "ZtStatus.h"
#include "ZtSStream.h"

// ---------------------------------------------------------------- attributes

namespace {

// The float of a double; a finite value beyond the float range becomes an infinity.
float narrowed(double value)
{
    // Casting a finite double beyond the float range is undefined in C++, so the infinity is
    // chosen by hand; infinities and NaN go through the plain cast.
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX))
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(value);
}

}  // namespace

ZtStr ZaBodyMapAttribute::tagName(int bodyId) const
{
    ZtStr tag;
    tag.format("body%d.", bodyId);
    return tag + name;
}

void ZaBodyMapAttribute::storeValue(ZaFrame& frame, int bodyId, double value) const
{
    // Ids count from 1, frame slots from 0. An id beyond the frame's count takes the tag path just
    // as id 0 does, so where the value lands depends on the frame passed in.
    const int n = sysVarId;
    if (n >= 1 && n <= frame.count()) {
        // Halves round upward: 2.5 gives 3 and -2.5 gives -2. A huge double arrives here as an
        // infinity, which the saturation below turns into an int limit.
        const double rounded = std::floor(double(narrowed(value)) + 0.5);
        float stored;
        // The int of a rounded value; beyond the int range it saturates, NaN gives 0.
        const double whole = !(rounded == rounded)       ? 0.0
                             : rounded <= double(INT_MIN) ? double(INT_MIN)
                             : rounded >= double(INT_MAX) ? double(INT_MAX)
                                                          : rounded;
        // whole is finite and within the int range by now, so the int cast below is defined. For a
        // boolean, 0.4 stores 0, 0.5 stores 1 and -3 stores 0. Types other than these two keep
        // their fraction.
        if (type == Boolean)
            stored = whole < 0.0 ? 0.0f : whole > 1.0 ? 1.0f : float(whole);
        else if (type == Int)
            stored = float(int(whole));
        else
            stored = narrowed(value);
        frame[n - 1] = stored;
        return;
    }
    // The tag gets the double as passed in; rounding and clamping apply to frame variables only.
    ZtOSStream text;
    ZtWriteDouble(text, value);
    ZaSetTag(frame.tags, tagName(bodyId), ZtStr(text.text()));
}

bool ZaBodyMapAttribute::value(double& out, int bodyId, const ZaFrame& frame) const
{
    // The same test as in storeValue, so a stored value is found again as long as the frame's
    // count has not crossed the id in between.
    if (sysVarId >= 1 && sysVarId <= frame.count()) {
        out = frame[sysVarId - 1].value;
        return true;
    }
    if (!frame.tags)
        return false;
    const ZtStr text = frame.tags->findTag(tagName(bodyId));
    if (text.isNull())
        return false;
    // Parsed into a local so that out keeps its old value when the text is refused.
    double parsed = 0.0;
    if (!text.toDouble(&parsed, false))
        return false;
    out = parsed;
    return true;
}

// ---------------------------------------------------------------- body map

ZaUnlockedBodyMap::ZaUnlockedBodyMap(int id, const ZtList<int>& dofCodes, const ZtList<int>& sysVarIds)
    : bodyId(id), scaleX(0), scaleY(0), scaleZ(0)
{
    setTransforms(dofCodes, sysVarIds);
}

ZaUnlockedBodyMap::ZaUnlockedBodyMap(const ZaUnlockedBodyMap& other)
    : ZaUnlockedTransformList(other),
      bodyId(other.bodyId),
      scaleX(other.scaleX),
      scaleY(other.scaleY),
      scaleZ(other.scaleZ),
      attributes(other.attributes)
{
}

ZaUnlockedBodyMap& ZaUnlockedBodyMap::operator=(const ZaUnlockedBodyMap& other)
{
    if (this == &other)
        return *this;
    ZaUnlockedTransformList::operator=(other);
    bodyId = other.bodyId;
    attributes = other.attributes;
    return *this;
}

ZaUnlockedBodyMap::~ZaUnlockedBodyMap()
{
    clear();
}

void ZaUnlockedBodyMap::clear()
{
    destroyTransforms();
    scaleX = scaleY = scaleZ = 0;
}

namespace {

std::vector<int> valuesOf(const ZtList<int>& list)
{
    // The copy gives setTransforms indexed access, which it needs because ids are picked by code
    // and not by position.
    std::vector<int> values;
    for (ZtList<int>::ReadRange r(list); r.begin != r.end; r.begin.next())
        values.push_back(ZtList<int>::cell(r.begin));
    return values;
}

}  // namespace

void ZaUnlockedBodyMap::setTransforms(const ZtList<int>& dofCodes, const ZtList<int>& sysVarIds)
{
    clear();
    const std::vector<int> codes = valuesOf(dofCodes);
    const std::vector<int> ids = valuesOf(sysVarIds);
    // List order follows dofCodes, while the id comes from the code's own slot: codes 3, 1 with
    // ids 10, 11, 12 append code 3 with id 12, then code 1 with id 10. Codes after the sixth are
    // ignored.
    for (size_t i = 0; i < 6 && i < codes.size(); ++i) {
        const int code = codes[i];
        // code >= 1 has to be tested first: for code 0 the index code - 1 would wrap to a huge
        // unsigned number.
        if (code >= 1 && code <= 6 && static_cast<size_t>(code) <= ids.size())
            append(code, ids[static_cast<size_t>(code) - 1]);
    }
}

const ZaBodyMapAttribute* ZaUnlockedBodyMap::findAttribute(const ZtStr& name, int* index) const
{
    for (int i = 0; i < attributes.count(); ++i) {
        if (attributes[i].name.compareNoCase(name.chars()) == 0) {
            if (index)
                *index = i;
            // Points into the attributes array itself, so a change made through the non-const
            // overload changes this body map.
            return &attributes[i];
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

ZaBodyMapAttribute* ZaUnlockedBodyMap::findAttribute(const ZtStr& name, int* index)
{
    // Without the static_cast the call would pick this overload again and recurse. The object is
    // not const here, so the const_cast only gives back access the caller already has.
    return const_cast<ZaBodyMapAttribute*>(static_cast<const ZaUnlockedBodyMap*>(this)->findAttribute(name, index));
}

bool ZaUnlockedBodyMap::hasNumericAttribute() const
{
    // Relies on the enum order: Float, Double, Int and Boolean are the consecutive values 1 to 4.
    // A type added between them would count as numeric.
    for (int i = 0; i < attributes.count(); ++i)
        if (attributes[i].type >= ZaBodyMapAttribute::Float && attributes[i].type <= ZaBodyMapAttribute::Boolean)
            return true;
    return false;
}

void ZaUnlockedBodyMap::printOn(std::ostream& out) const
{
    out << bodyId << "  ";
    for (int i = 0; i < count(); ++i) {
        if (i > 0)
            out << '\n' << std::flush;
        (*this)[i]->printOn(out);
    }
}

std::ostream& operator<<(std::ostream& out, const ZaUnlockedBodyMap& bodyMap)
{
    bodyMap.printOn(out);
    return out;
}

bool ZaUnlockedBodyMap::operator==(const ZaUnlockedBodyMap& other) const
{
    return bodyId == other.bodyId && equalContents(other);
}

bool ZaUnlockedBodyMap::equalContents(const ZaUnlockedBodyMap& other) const
{
    if (count() != other.count())
        return false;
    // The counts are equal by now, so i is valid in both lists. The transforms are compared, not
    // their pointers, since two maps hold separate objects.
    for (int i = 0; i < count(); ++i)
        if (*(*this)[i] != *other[i])
            return false;
    if (attributes.count() != other.attributes.count())
        return false;
    for (int i = 0; i < attributes.count(); ++i) {
        const ZaBodyMapAttribute& a = attributes[i];
        const ZaBodyMapAttribute& b = other.attributes[i];
        // An attribute's value is no part of the comparison, because it lives in a frame and not
        // in the body map.
        if (!(a.name == b.name) || a.sysVarId != b.sysVarId || a.type != b.type)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- the record

namespace {

// The last transform of the DOF code, or null.
const ZaUnlockedTransform* lastForDOF(const ZaUnlockedTransformList& list, int dof)
{
    // The search does not stop at the first match, so a later duplicate wins. In a list that
    // passes isWritable each code occurs once and this makes no difference.
    const ZaUnlockedTransform* found = nullptr;
    for (int i = 0; i < list.count(); ++i)
        if (list[i]->dofCode() == dof)
            found = list[i];
    return found;
}

// Reads one number of the record; false when the stream failed.
template <class T>
bool extract(std::istream& in, T& value)
{
    in >> value;
    return !in.fail();
}

// A number read as a double that a float holds (the record stores floats).
bool fitsFloat(double value)
{
    // NaN and infinities fail too, so the float casts in read stay within range.
    return std::isfinite(value) && std::fabs(value) <= double(FLT_MAX);
}

}  // namespace

bool ZaUnlockedBodyMap::isWritable() const
{
    if (count() != 6)
        return false;
    // Six transforms without a repeated code cover all six codes. The axis has to be tested before
    // dofCode is relied on, because dofCode reports an axis outside 0..2 as X and would hide it.
    bool present[7] = {false, false, false, false, false, false, false};
    for (int i = 0; i < count(); ++i) {
        const ZaUnlockedTransform* t = (*this)[i];
        if (t->axis() < 0 || t->axis() > 2 || present[t->dofCode()])
            return false;
        present[t->dofCode()] = true;
        if (const ZaSysVarComb* comb = t->combination()) {
            // The same bounds on term ids and numbers that read enforces, so that a written
            // combination can be read back.
            if (!std::isfinite(comb->constant()))
                return false;
            for (int k = 0; k < comb->termCount(); ++k)
                if (!std::isfinite(comb->termCoefficient(k)) || comb->termId(k) < 1 ||
                    comb->termId(k) > ZaMaxSysVarId)
                    return false;
        } else if (simpleId(t) < 0 || simpleId(t) > ZaMaxSysVarId) {
            // A negative id would be taken by read for the head of a combination.
            return false;
        }
    }
    return true;
}

void ZaUnlockedBodyMap::write(std::ostream& out) const
{
    // The caller's precision and flags are put back at the end. With floatfield cleared, numbers
    // are written in general notation with at most six significant digits: 0.1234567 becomes
    // 0.123457.
    const std::streamsize precision = out.precision(6);
    const std::ios_base::fmtflags flags = out.flags();
    out.unsetf(std::ios_base::floatfield);

    out << bodyId << '\n' << std::flush;
    for (int i = 0; i < count(); ++i) {
        if (i > 0)
            out << ' ';
        out << (*this)[i]->dofCode();
    }
    out << '\n' << std::flush;
    // Value lines go by DOF code, whatever the list order; the line of codes just written is what
    // preserves that order.
    for (int dof = 1; dof <= 6; ++dof) {
        const ZaUnlockedTransform* t = lastForDOF(*this, dof);
        const ZaSysVarComb* comb = t ? t->combination() : nullptr;
        if (!comb) {
            out << (t ? simpleId(t) : 0);
        } else {
            // The negative head tells a combination from an id and carries its length: 0.5 *
            // variable 7 - 2 * variable 8 + 1.5 is written as -3 1.5 7 0.5 8 -2. The extra 1 keeps
            // a combination without terms, head -1, apart from id 0.
            out << -(comb->termCount() + 1) << ' ' << double(comb->constant()) << ' ';
            for (int k = 0; k < comb->termCount(); ++k)
                out << comb->termId(k) << ' ' << double(comb->termCoefficient(k)) << ' ';
        }
        out << '\n' << std::flush;
    }

    out.flags(flags);
    out.precision(precision);
}

bool ZaUnlockedBodyMap::read(std::istream& in)
{
    // The old transforms go first, so every failure below leaves the list empty. Using
    // destroyTransforms and not clear keeps the scale ids.
    destroyTransforms();
    int id = 0;
    if (!extract(in, id)) {
        ZtError("Error reading body id\n");
        return false;
    }
    if (id < 0 || id > ZaMaxBodyId) {
        ZtError("Invalid body id %d: body ids run from 0 to %d.", id, ZaMaxBodyId);
        return false;
    }
    // Set before the rest is checked, so a record refused further down still leaves its body id
    // here.
    bodyId = id;

    int codes[6];
    bool seen[7] = {false, false, false, false, false, false, false};
    for (int i = 0; i < 6; ++i) {
        if (!extract(in, codes[i])) {
            ZtError("Cannot read transformation type for body id %d.", id);
            return false;
        }
        // The range test guards the index into seen. Six distinct codes in 1..6 are a permutation,
        // so the last loop takes each slot of read exactly once.
        if (codes[i] < 1 || codes[i] > 6) {
            ZtError("Invalid transformation type (%d) for body id %d.", codes[i], id);
            return false;
        }
        if (seen[codes[i]]) {
            ZtError("Duplicate transformation type (%d) for body id %d.", codes[i], id);
            return false;
        }
        seen[codes[i]] = true;
    }

    // The transform read for each DOF code 1..6, owned here until appended.
    std::unique_ptr<ZaUnlockedTransform> read[7];
    // k is the DOF code itself, not a position in the list, since value lines come in code order.
    for (int k = 1; k <= 6; ++k) {
        int v = 0;
        if (!extract(in, v)) {
            ZtError("Unable to read system variable id for transform #%d, body %d.", k, id);
            return false;
        }
        if (v > ZaMaxSysVarId) {
            ZtError("Invalid system variable id %d for transform #%d, body %d.", v, k, id);
            return false;
        }
        if (v >= 0) {
            read[k].reset(ZaNewTransform(k, v));
            continue;
        }
        // A combination of -v - 1 terms (v = INT_MIN included); pairs are read as they come.
        const long long terms = -static_cast<long long>(v) - 1;
        double constant = 0.0;
        if (!extract(in, constant) || !fitsFloat(constant)) {
            ZtError("Unable to read constant for linear combination for transform #%d, body %d.", k, id);
            return false;
        }
        ZtDArray<int> ids;
        ZtDArray<float> coefficients;
        for (long long term = 0; term < terms; ++term) {
            int termId = 0;
            double coefficient = 0.0;
            in >> termId >> coefficient;
            // The coefficient is checked as a double, so 1e39 is refused here and does not become
            // an infinity in the cast below.
            if (in.fail() || !fitsFloat(coefficient)) {
                ZtError("Cannot read sysvar/coefficent pair for transform #%d, body id %d.", k, id);
                return false;
            }
            if (termId < 1) {
                ZtError("Invalid system variable id in linear combination for transform #%d, body id %d.", k,
                        id);
                return false;
            }
            if (termId > ZaMaxSysVarId) {
                ZtError("Invalid system variable id %d for transform #%d, body %d.", termId, k, id);
                return false;
            }
            ids.append(termId);
            coefficients.append(float(coefficient));
        }
        read[k].reset(ZaNewCombTransform(k, ids, coefficients, float(constant)));
    }

    // Nothing enters the list until the whole record is accepted. release passes each transform
    // from its unique_ptr to the list, in the order of the codes line. The qualified name selects
    // the array's append of a pointer, not the list's append of a code and an id.
    for (int i = 0; i < 6; ++i)
        ZtDArray<ZaUnlockedTransform*>::append(read[codes[i]].release());
    normalize();
    return true;
}

ZaUnlockedBodyMap* ZaReadBodyMap(std::istream& in)
{
    // The unique_ptr deletes the map when read fails; after a successful read the caller owns it.
    std::unique_ptr<ZaUnlockedBodyMap> bodyMap(new ZaUnlockedBodyMap(-1));
    if (!bodyMap->read(in))
        return nullptr;
    return bodyMap.release();
}

// ---------------------------------------------------------------- wrappers

bool ZaWritableBodyMapWrapper::isFixed(int id) const
{
    return ZaIsFixedSysVar(fixedSet, id);
}

void ZaWritableBodyMapWrapper::freeSysVarIds(ZtDArray<int>& out) const
{
    if (!bodyMap)
        return;
    // out is added to and not cleared, so one array can gather the ids of several wrappers.
    ZtDArray<int> ids;
    bodyMap->sysVarIds(ids);
    for (int i = 0; i < ids.count(); ++i)
        if (!isFixed(ids[i]))
            out.append(ids[i]);
}

namespace {

void appendFree(const ZaUnlockedBodyMap* bodyMap, const ZaFixedSysVarSet* fixed, bool rotations,
                ZtDArray<int>& out)
{
    if (!bodyMap)
        return;
    for (int i = 0; i < bodyMap->count(); ++i) {
        const ZaUnlockedTransform& t = *(*bodyMap)[i];
        if (t.isRotation() != rotations)
            continue;
        // A temporary setter filters the ids of this one transform, so a combination with some
        // fixed terms still contributes its free ones.
        const ZtDArray<int> free = ZaTransformValueSetter(t, fixed).freeSysVarIds();
        for (int k = 0; k < free.count(); ++k)
            out.append(free[k]);
    }
}

bool absentOrEmpty(const ZaFixedSysVarSet* set)
{
    // The enabled flag plays no part: a disabled set that holds ids counts as present and so
    // differs from an absent one.
    return !set || set->ids.empty();
}

}  // namespace

void ZaWritableBodyMapWrapper::freeTranslationSysVarIds(ZtDArray<int>& out) const
{
    appendFree(bodyMap, fixedSet, false, out);
}

void ZaWritableBodyMapWrapper::freeRotationSysVarIds(ZtDArray<int>& out) const
{
    appendFree(bodyMap, fixedSet, true, out);
}

bool ZaWritableBodyMapWrapper::sameFixedSet(const ZaWritableBodyMapWrapper& other) const
{
    const bool mine = absentOrEmpty(fixedSet);
    const bool theirs = absentOrEmpty(other.fixedSet);
    if (mine || theirs)
        return mine && theirs;
    // Both pointers are non-null here, because an absent set on either side has already returned.
    return fixedSet->enabled == other.fixedSet->enabled && fixedSet->ids == other.fixedSet->ids;
}

void ZaUnlockedBodyMap::localRotation(ZtQuaternion& out, const ZaFrame& frame) const
{
    // The whole local system is built first; only its rotation matrix is passed on, so the
    // translation has no effect on the result.
    ZtCoordSystem local;
    ZaLocalCoordSystem(local, frame, *this);
    ZtMatrix3 rotation;
    local.getRotation(rotation);
    ZtQuaternionFromRotation(rotation, out);
}
