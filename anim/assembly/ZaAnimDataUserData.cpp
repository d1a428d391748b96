// The user data of an animation description: every entry the file does not name, kept in a
// tagged-block tree, and the typed tags read and set through it.
#include <stdarg.h>

#include "ZaAnimData.h"
#include "ZtSStream.h"
#include "ZtStatus.h"
#include "ZtSystemEnv.h"

namespace {

// Keeps the untyped entries as text in one tree and converts to points, numbers and paths at the
// edge. The typed getters look an entry up through findUserData and fall back to a default when it
// has no usable text; the typed setters turn their argument into text and pass it to setUserData,
// which checks it and marks the data modified when the tree changes. Reading goes through
// readUserDataEntry instead, which fills the same tree without marking anything modified.
// WAVEFRONT_OBJ is also held as an expanded path in wavefrontObj, so both copies must change
// together.
const ZtPoint kOrigin(0.0f, 0.0f, 0.0f);
const ZtPoint kUnitScale(1.0f, 1.0f, 1.0f);

// A found node may still be a block that has children but a null value, so getters that parse text
// test this as well.
bool hasValue(const ZtTaggedBlock* node)
{
    return node && !node->value().isNull();
}

bool samePoint(const ZtPoint& a, const ZtPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

ZtStr collapsedDataPath(const ZtStr& path)
{
    ZtStr collapsed = path;
    collapsed.collapseEnvVar(ZtDataDirVariableName());
    return collapsed;
}

}  // namespace

// The default point becomes an empty text, which findUserData treats as no entry. With the origin
// as default, (0.5, 0, 2) gives "0.5 0 2" and (0, 0, 0) gives "". Nine significant digits are
// enough for a float to read back exactly.
ZtStr ZaFormatPointText(const ZtPoint& p, const ZtPoint& defaultPoint)
{
    if (samePoint(p, defaultPoint))
        return ZtStr("");
    ZtStr text;
    text.format("%.9g %.9g %.9g", static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
    return text;
}

bool ZaReadPointText(const ZtStr& text, ZtPoint& out)
{
    ZtStr rest = text;
    if (!rest.readPoint(out, ZtGlobalStatus()))
        return false;
    // Only blanks may follow the three numbers: "1 2 3 " is accepted, "1 2 3 x" is not.
    rest.stripLeadingSpace();
    return rest.length() == 0;
}

// ---------------------------------------------------------------------------------------
// The tree

ZtTaggedBlock* ZaAnimData::findUserData(const ZtStr& tag)
{
    ZtTaggedBlock* node = userData.find(tag);
    // An entry without text or children counts as absent. This is what makes storing an empty text
    // work as removal.
    if (node && (node->value().isNull() || node->value().length() == 0) && node->childCount() == 0)
        return nullptr;
    return node;
}

const ZtTaggedBlock* ZaAnimData::findUserData(const ZtStr& tag) const
{
    return const_cast<ZaAnimData*>(this)->findUserData(tag);
}

bool ZaAnimData::readTypedPoint(const char* tag, const ZtStr& value, ZtPoint& out) const
{
    if (!ZaReadPointText(value, out)) {
        ZtError(ZtStr("Invalid value \"") + ZtMessageQuote(value) + "\" for " + tag + ".");
        return false;
    }
    // Zero is refused as well as negative values, so "1 0 1" fails for SCALE although it is a
    // valid point.
    if (ZtStr(tag) == "SCALE" && (out.x <= 0.0f || out.y <= 0.0f || out.z <= 0.0f)) {
        ZtError("Animation SCALE components must be greater than zero.");
        return false;
    }
    return true;
}

void ZaAnimData::setUserData(const ZtStr& tag, const ZtStr& value)
{
    // Null and empty both mean clearing the entry, so they skip the point check below.
    const bool empty = value.isNull() || value.length() == 0;
    if (!empty && (tag == "TRANSLATION" || tag == "ROTATION" || tag == "SCALE")) {
        ZtPoint p;
        // A text that does not parse leaves the old entry and the modified state as they were.
        if (!readTypedPoint(tag.chars(), value, p))
            return;
    }
    if (tag == "WAVEFRONT_OBJ") {
        if (!empty) {
            ZtStr expanded = ZtExpandPathVars(value);
            // The comparison is between expanded paths, so another spelling of the same file keeps
            // the current wavefrontObj.
            if (expanded != wavefrontObj.path()) {
                wavefrontObj = ZtPath(expanded);
                setModified(true);
            }
        } else if (!wavefrontObj.path().isNull()) {
            wavefrontObj = ZtPath();
            setModified(true);
        }
    }
    // The copy lets the whole tree be compared afterwards, so setting the text an entry already
    // has does not mark the data modified.
    const ZtTaggedBlock before(userData);
    userData.setValue(tag, empty ? ZtStr("") : value);
    if (userData != before)
        setModified(true);
}

void ZaAnimData::setUserDataFormatted(const ZtStr& tag, const char* format, ...)
{
    ZtStr text;
    va_list args;
    va_start(args, format);
    text.formatV(format, args);
    va_end(args);
    setUserData(tag, text);
}

void ZaAnimData::removeUserData(const ZtStr& tag)
{
    userData.setValue(tag, ZtStr(""));
}

void ZaAnimData::readUserDataEntry(const ZtStr& tag, const ZtStr& value, bool isValueLine)
{
    if (!isValueLine) {
        // For a block, value is the block's inner text, which the new node parses into its own
        // children.
        if (ZtTaggedBlock* node = userData.add(tag)) {
            ZtISStream in(value.chars());
            node->read(in);
        }
        return;
    }
    if (tag.isNull() || tag.length() == 0) {
        ZtError("Expecting tag name before ':' character.");
        return;
    }
    if (tag == "WAVEFRONT_OBJ" && !value.isNull() && value.length() > 0) {
        ZtStr expanded = ZtExpandPathVars(value);
        wavefrontObj = ZtPath(expanded);
        wavefrontObj.updateTime(false);
        // The tree keeps the path with the data directory variable put back, while wavefrontObj
        // holds the expanded one.
        userData.setValue(tag, collapsedDataPath(expanded));
        return;
    }
    // A null value would make the entry look like a block, so a value line without text is stored
    // as empty.
    userData.setValue(tag, value.isNull() ? ZtStr("") : value);
}

// ---------------------------------------------------------------------------------------
// Typed getters

ZtStr ZaAnimData::name() const
{
    const ZtTaggedBlock* node = findUserData("NAME");
    return node ? node->value() : ZtStr();
}

void ZaAnimData::translation(ZtPoint& out) const
{
    out = kOrigin;
    const ZtTaggedBlock* node = findUserData("TRANSLATION");
    if (hasValue(node))
        readTypedPoint("TRANSLATION", node->value(), out);
}

void ZaAnimData::rotation(ZtPoint& out) const
{
    out = kOrigin;
    const ZtTaggedBlock* node = findUserData("ROTATION");
    if (hasValue(node))
        readTypedPoint("ROTATION", node->value(), out);
}

void ZaAnimData::scale(ZtPoint& out) const
{
    out = kUnitScale;
    const ZtTaggedBlock* node = findUserData("SCALE");
    if (hasValue(node))
        readTypedPoint("SCALE", node->value(), out);
}

ZtStr ZaAnimData::wavefrontObjUnits() const
{
    const ZtTaggedBlock* node = findUserData("WAVEFRONT_OBJ_UNITS");
    return node ? node->value() : ZtStr();
}

// Gives 0 both for a missing entry and for text that is not an integer.
int ZaAnimData::frameOffset() const
{
    const ZtTaggedBlock* node = findUserData("FRAME_OFFSET");
    int offset = 0;
    if (!hasValue(node) || !node->value().toInt(&offset))
        return 0;
    return offset;
}

bool ZaAnimData::hasFrameRateOverride() const
{
    return hasValue(findUserData("FRAME_RATE_OVERRIDE"));
}

// The result is 1.0 both without an override and with an unreadable one; only invalid tells them
// apart. The text "abc" gives 1.0 and sets it, a missing entry gives 1.0 and leaves it false.
float ZaAnimData::frameRateOverride(bool* invalid) const
{
    if (invalid)
        *invalid = false;
    const ZtTaggedBlock* node = findUserData("FRAME_RATE_OVERRIDE");
    if (!hasValue(node))
        return 1.0f;
    float rate = 1.0f;
    if (node->value().toFloat(&rate))
        return rate;
    if (invalid)
        *invalid = true;
    return 1.0f;
}

// ---------------------------------------------------------------------------------------
// Typed setters

namespace {

// Sets a point entry (the default point as an empty value); a changed point marks the data
// modified.
void setPointEntry(ZaAnimData& data, const char* tag, void (ZaAnimData::*current)(ZtPoint&) const,
                   const ZtPoint& p, const ZtPoint& defaultPoint)
{
    ZtPoint old;
    (data.*current)(old);
    data.setUserData(tag, ZaFormatPointText(p, defaultPoint));
    if (!samePoint(old, p))
        data.setModified(true);
}

}  // namespace

void ZaAnimData::setName(const ZtStr& value)
{
    setUserData("NAME", value);
}

void ZaAnimData::setTranslation(const ZtPoint& p)
{
    setPointEntry(*this, "TRANSLATION", &ZaAnimData::translation, p, kOrigin);
}

void ZaAnimData::setRotation(const ZtPoint& p)
{
    setPointEntry(*this, "ROTATION", &ZaAnimData::rotation, p, kOrigin);
}

void ZaAnimData::setScale(const ZtPoint& p)
{
    setPointEntry(*this, "SCALE", &ZaAnimData::scale, p, kUnitScale);
}

// The path is collapsed for the tree, and setUserData expands it again for wavefrontObj. A null
// path clears both.
void ZaAnimData::setWavefrontObj(const char* objPath)
{
    setUserData("WAVEFRONT_OBJ", objPath ? collapsedDataPath(ZtStr(objPath)) : ZtStr(""));
}

void ZaAnimData::setWavefrontObjUnits(const char* units)
{
    setUserData("WAVEFRONT_OBJ_UNITS", ZtStr(units ? units : ""));
}

void ZaAnimData::setFrameOffset(int offset)
{
    if (offset == frameOffset())
        return;
    // Offset 0 is the getter's default, so it is stored as no entry rather than as "0".
    if (offset == 0)
        setUserData("FRAME_OFFSET", ZtStr(""));
    else
        setUserDataFormatted("FRAME_OFFSET", "%d", offset);
    setModified(true);
}

void ZaAnimData::setFrameRateOverride(float rate)
{
    // Unlike a zero frame offset, a rate of 1.0 is stored, as "1.000000", and counts as an
    // override. Six decimals are kept, so 29.97f is stored as "29.969999".
    setUserDataFormatted("FRAME_RATE_OVERRIDE", "%f", static_cast<double>(rate));
}

void ZaAnimData::clearFrameRateOverride()
{
    if (hasValue(findUserData("FRAME_RATE_OVERRIDE")))
        setUserData("FRAME_RATE_OVERRIDE", ZtStr(""));
}
