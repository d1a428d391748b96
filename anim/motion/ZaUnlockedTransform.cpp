/*
 * Gives the four transform kinds their amount, their write-back and their text. A simple kind
 * reads one frame variable by id, and a combination kind takes its amount from the ZaSysVarComb it
 * also inherits; both hand it to applyAmount, which turns it into one rotation or translation of a
 * coordinate system. Base-class code recovers the concrete type by switching on kind_, so kind_
 * has to match the object's real class. The functions at the end name kinds, and turn DOF codes
 * into names and back.
 */
#include "ZaUnlockedTransform.h"

#include <ostream>

#include "ZaFrame.h"
#include "ZtCoordSystem.h"
#include "ZtMatrix3.h"
#include "ZtPlaneClipper.h"
#include "ZtStr.h"
#include "ZtStreamTokenizer.h"

namespace {

// One per concrete kind; the system installs none.
ZaTransformKindHook translationHook = nullptr;
ZaTransformKindHook rotationHook = nullptr;
ZaTransformKindHook combTranslationHook = nullptr;
ZaTransformKindHook combRotationHook = nullptr;

bool callHook(ZaTransformKindHook hook, void* argument)
{
    // Without a hook the answer is false and the argument is not looked at.
    return hook ? hook(argument) : false;
}

// The toolkit's axis writer (ZtPlaneClipper.h) takes the axis enumeration; any axis but 0
// and 1 is Z there.
ZtAxis axisValue(int axis)
{
    return axis == 0 ? ZtXAxis : axis == 1 ? ZtYAxis : ZtZAxis;
}

bool holdsSimple(const ZaFrame& frame, int id)
{
    // Ids start at 1, so variable 1 sits in frame[0]. Id 0, a locked channel, fails this test and
    // therefore reads as 0 and ignores writes.
    return id >= 1 && id <= frame.count();
}

// A simple transform's amount: 0 for an id the frame does not hold.
float simpleValue(const ZaFrame& frame, int id)
{
    return holdsSimple(frame, id) ? frame[id - 1].value : 0.0f;
}

void setSimpleValue(ZaFrame& frame, int id, float x)
{
    // The frame is not grown for an id beyond its count; the write is dropped.
    if (holdsSimple(frame, id))
        frame[id - 1] = x;
}

}  // namespace

// ---------------------------------------------------------------- base

bool ZaUnlockedTransform::operator==(const ZaUnlockedTransform& other) const
{
    return kind_ == other.kind_ && axis_ == other.axis_;
}

ZaSysVarComb* ZaUnlockedTransform::combination()
{
    // The cast goes through the concrete class because the combination is a second base, which may
    // lie at another address than the transform; static_cast makes that adjustment.
    switch (kind_) {
    case ZaKindCombTranslation: return static_cast<ZaCombTranslation*>(this);
    case ZaKindCombRotation: return static_cast<ZaCombRotation*>(this);
    default: return nullptr;
    }
}

const ZaSysVarComb* ZaUnlockedTransform::combination() const
{
    return const_cast<ZaUnlockedTransform*>(this)->combination();
}

ZtDArray<int> ZaUnlockedTransform::sysVarIds() const
{
    ZtDArray<int> ids;
    switch (kind_) {
    case ZaKindTranslation:
    case ZaKindRotation: {
        // Ids of 0 and below are left out, so a locked transform gives an empty array and callers
        // have to test the count before taking ids[0].
        int id = static_cast<const ZaSimpleTransform*>(this)->sysVarId();
        if (id > 0)
            ids.append(id);
        break;
    }
    default:
        if (const ZaSysVarComb* comb = combination())
            ids = comb->ids();
        break;
    }
    return ids;
}

bool ZaUnlockedTransform::usesSysVar(int id) const
{
    const ZtDArray<int> ids = sysVarIds();
    for (int i = 0; i < ids.count(); ++i)
        if (ids[i] == id)
            return true;
    return false;
}

void ZaUnlockedTransform::setSysVarId(int id)
{
    // A combination has no single id to replace, so the call leaves it as it is.
    if (kind_ == ZaKindTranslation || kind_ == ZaKindRotation)
        static_cast<ZaSimpleTransform*>(this)->setSysVarId(id);
}

int ZaUnlockedTransform::dofCode() const
{
    const unsigned first = isRotation() ? ZtDOF_RX : ZtDOF_TX;
    // Relies on the X, Y and Z channels being consecutive: a rotation with axis 2 uses ZtDOF_RX +
    // 2. Any other axis value falls back to offset 0, the X channel, so a caller that has to
    // notice it must look at the axis itself, as isWritable does.
    const unsigned offset = axis_ == 1 || axis_ == 2 ? static_cast<unsigned>(axis_) : 0u;
    return ZtDOFChannelToNumber(first + offset);
}

int ZaUnlockedTransform::channelIndex() const
{
    // Unlike dofCode, this does not fold an axis outside 0..2 into X. For the valid axes the
    // result is the channel value, not the 1..6 code.
    if (axis_ < 0 || axis_ > 2)
        return 3;
    const unsigned first = isRotation() ? ZtDOF_RX : ZtDOF_TX;
    return static_cast<int>(first) + axis_;
}

const char* ZaUnlockedTransform::kindName(bool abbreviated) const
{
    return ZaTransformKindName(kind_, abbreviated);
}

const char* ZaUnlockedTransform::axisName(bool abbreviated) const
{
    static const char* const full[] = {"XAxis", "YAxis", "ZAxis"};
    static const char* const brief[] = {"X", "Y", "Z"};
    if (axis_ < 0 || axis_ > 2)
        return "";
    return abbreviated ? brief[axis_] : full[axis_];
}

void ZaUnlockedTransform::applyAmount(float v, ZtCoordSystem& cs) const
{
    const bool rotation = isRotation();
    // An axis outside 0..2 leaves cs unchanged. Each call adds one step to cs, so the order in
    // which a list's transforms are applied matters.
    switch (axis_) {
    case 0: rotation ? cs.rotateX(v) : cs.translateX(v); break;
    case 1: rotation ? cs.rotateY(v) : cs.translateY(v); break;
    case 2: rotation ? cs.rotateZ(v) : cs.translateZ(v); break;
    default: break;
    }
}

// ---------------------------------------------------------------- simple kinds

void ZaSimpleTransform::applyTo(const ZaFrame& frame, ZtCoordSystem& cs) const
{
    // A locked channel is skipped outright. An id the frame is too short for passes this test and
    // applies an amount of 0.
    if (id_ == 0)
        return;
    applyAmount(value(frame), cs);
}

float ZaSimpleTransform::value(const ZaFrame& frame) const
{
    return simpleValue(frame, id_);
}

void ZaSimpleTransform::setValue(ZaFrame& frame, float x) const
{
    setSimpleValue(frame, id_, x);
}

void ZaSimpleTransform::printTitled(std::ostream& out, const char* title) const
{
    // axisValue turns the int into the toolkit's enumeration, so that its axis writer is used and
    // not the plain integer output.
    out << title << "  " << axisValue(axis()) << "  " << id_;
}

bool ZaSimpleTransform::operator==(const ZaUnlockedTransform& other) const
{
    // The base comparison has to come first: the && stops at a different kind, so the cast is
    // reached only when other is a simple transform too.
    return ZaUnlockedTransform::operator==(other) &&
           id_ == static_cast<const ZaSimpleTransform&>(other).id_;
}

// Starts locked, with id 0, until setSysVarId gives it a variable.
ZaTranslation::ZaTranslation(int axis) : ZaSimpleTransform(ZaKindTranslation, axis, 0) {}

ZaTranslation::ZaTranslation(int axis, int id) : ZaSimpleTransform(ZaKindTranslation, axis, id) {}

bool ZaTranslation::kindHook(void* argument)
{
    // Each concrete class passes its own hook variable, so a hook is asked about one kind only.
    return callHook(translationHook, argument);
}

void ZaTranslation::printOn(std::ostream& out) const
{
    printTitled(out, "Translation");
}

ZaRotation::ZaRotation(int axis, int id) : ZaSimpleTransform(ZaKindRotation, axis, id) {}

bool ZaRotation::kindHook(void* argument)
{
    return callHook(rotationHook, argument);
}

void ZaRotation::printOn(std::ostream& out) const
{
    printTitled(out, "Rotation");
}

// ---------------------------------------------------------------- combination kinds

ZaCombTransform::ZaCombTransform(int kind, int axis, const ZtArray<float>& coefficients,
                                 const ZtArray<int>& ids, float constant)
    : ZaUnlockedTransform(kind, axis), ZaSysVarComb(constant, coefficients, ids)
{
}

void ZaCombTransform::applyTo(const ZaFrame& frame, ZtCoordSystem& cs) const
{
    // There is no shortcut for a combination without terms, since its constant can still be an
    // amount to apply.
    applyAmount(value(frame), cs);
}

float ZaCombTransform::value(const ZaFrame& frame) const
{
    // The qualified name reaches the inherited combination; a plain value(frame) would call this
    // method again without end. setValue below needs it for the same reason.
    return ZaSysVarComb::value(frame);
}

void ZaCombTransform::setValue(ZaFrame& frame, float x) const
{
    ZaSysVarComb::setValue(frame, x);
}

void ZaCombTransform::printTitled(std::ostream& out, const char* title) const
{
    // The title has a line of its own, ended and flushed by std::endl, and the combination's text
    // follows it.
    out << title << "  " << axisValue(axis()) << "  " << std::endl;
    ZaSysVarComb::printOn(out);
}

bool ZaCombTransform::operator==(const ZaUnlockedTransform& other) const
{
    // Kinds are compared first here as well. Once they match, both sides are combinations and
    // neither combination() call returns null, so the dereferences hold.
    return ZaUnlockedTransform::operator==(other) && *combination() == *other.combination();
}

ZaCombTranslation::ZaCombTranslation(int axis, const ZtArray<float>& coefficients,
                                     const ZtArray<int>& ids, float constant)
    : ZaCombTransform(ZaKindCombTranslation, axis, coefficients, ids, constant)
{
}

bool ZaCombTranslation::kindHook(void* argument)
{
    return callHook(combTranslationHook, argument);
}

void ZaCombTranslation::printOn(std::ostream& out) const
{
    printTitled(out, "CombTranslation");
}

ZaCombRotation::ZaCombRotation(int axis, const ZtArray<float>& coefficients,
                               const ZtArray<int>& ids, float constant)
    : ZaCombTransform(ZaKindCombRotation, axis, coefficients, ids, constant)
{
}

bool ZaCombRotation::kindHook(void* argument)
{
    return callHook(combRotationHook, argument);
}

void ZaCombRotation::printOn(std::ostream& out) const
{
    printTitled(out, "CombRotation");
}

// ---------------------------------------------------------------- names

const char* ZaTransformKindName(int kind, bool abbreviated)
{
    // Both tables are indexed by the kind value, 0 to 3. A new kind needs an entry at its own
    // position in each table and a wider bound in the test below.
    static const char* const full[] = {"Translation", "Combination Translation", "Rotation",
                                       "Combination Rotation"};
    static const char* const brief[] = {"T", "CT", "R", "CR"};
    if (kind < 0 || kind > 3)
        return "";
    return abbreviated ? brief[kind] : full[kind];
}

const char* ZaDOFName(int code)
{
    if (code < 1 || code > 6)
        return "";
    // Turns the code back into its channel, the reverse of the last step in dofCode, because the
    // toolkit's names are looked up by channel.
    return ZtDOFChannelName(static_cast<int>(ZtDOFChannelFromNumber(static_cast<unsigned>(code))), true);
}

int ZaDOFCodeFromName(const char* name)
{
    if (!name)
        return -1;
    const ZtStr text(name);
    // Compares with what ZaDOFName returns and keeps no table of its own, so the two directions
    // cannot drift apart. Case is ignored, and a name without a match gives -1, which is no DOF
    // code.
    for (int code = 1; code <= 6; ++code)
        if (text.compareNoCase(ZaDOFName(code)) == 0)
            return code;
    return -1;
}
