/*
 * Holds the channel and vector values of a character map in compact form and converts them to and
 * from the map's tagged text. A channel keeps its number, type and specified flag inline, and its
 * curve, texts and range in a heap block made on demand; ZaCMDVectorSlot does the same for whole
 * vectors. Writers pick one line or a block by content, and readers accept entries in any order.
 * Channel readers report failure through the global status, which the vector readers query after a
 * component. The text helpers at the end turn line feeds and quotes into escapes and back.
 */
#include "ZaCMDChannelValue.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

#include "ZaCMDRules.h"
#include "ZaCMDTagMatch.h"
#include "ZaCMDTextStream.h"
#include "ZaCMDVisitor.h"
#include "ZaCMDWriter.h"
#include "ZtFCurveFile.h"
#include "ZtKeyTangents.h"
#include "ZtStatus.h"
#include "ZtTokenReader.h"

namespace {

// unescapeNewlines of an entry's text; a text without a zero byte and without a
// backslash-n pair is its own result and is shared instead of copied.
ZtStr readExpressionText(const ZtStr& text)
{
    const char* p = text.chars();
    const size_t n = static_cast<size_t>(text.length());
    if (std::memchr(p, '\0', n))
        return unescapeNewlines(text);
    // Looks at backslashes one after another, with each new search covering just the bytes after
    // the last hit. In a text of length 2 that ends in a backslash, b is at offset 1, the bound
    // test stops b[1] from being read past the text, and the next search gets length 0 and ends
    // the loop.
    for (const char* b = static_cast<const char*>(std::memchr(p, '\\', n)); b;
         b = static_cast<const char*>(std::memchr(b + 1, '\\', n - static_cast<size_t>(b + 1 - p)))) {
        if (b + 1 < p + n && b[1] == 'n')
            return unescapeNewlines(text);
    }
    return text;
}

// The state a RANGE section starts from: no bounds, but enforced. MIN and MAX set their flag only
// after the number was read, so an absent bound stays off with the value 0, and an absent ENFORCE
// means yes.
struct RangeFields
{
    bool hasMin = false;
    float min = 0.0f;
    bool hasMax = false;
    float max = 0.0f;
    bool enforce = true;
};

bool readRange(std::istream& in, RangeFields& range)
{
    ZtStr tag, value;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, value, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "MIN")) {
            if (!cmdReadFloat(value, &range.min)) {
                ZtError("Unable to read value for %s.", tag.chars());
                return false;
            }
            range.hasMin = true;
        } else if (cmdTagIs(tag, "MAX")) {
            if (!cmdReadFloat(value, &range.max)) {
                ZtError("Unable to read value for %s.", tag.chars());
                return false;
            }
            range.hasMax = true;
        } else if (cmdTagIs(tag, "ENFORCE")) {
            if (!cmdReadBoolWord(value, range.enforce)) {
                ZtError("Unable to read value for %s.", tag.chars());
                return false;
            }
        }
    }
    return r == ZtEntryResult::End;   // not a malformed entry
}

}  // namespace

// ZaCMDChannelValue

ZaCMDChannelValue::ZaCMDChannelValue() : ZaCMDChannelValue(0.0f) {}

const ZaCMDChannelExtras ZaCMDChannelValue::noExtras_;

// A null extras_ stands for the default curve, texts and range, so a plain channel costs no heap
// block. The object owns the block: copies clone it, moves hand it over and the destructor deletes
// it.
ZaCMDChannelValue::ZaCMDChannelValue(float initialValue)
    : value(initialValue), type(Interactive), specified(false), extras_(nullptr)
{
}

ZaCMDChannelValue::ZaCMDChannelValue(const ZaCMDChannelValue& other)
    : value(other.value), type(other.type), specified(other.specified),
      extras_(other.extras_ ? new ZaCMDChannelExtras(*other.extras_) : nullptr)
{
}

ZaCMDChannelValue& ZaCMDChannelValue::operator=(const ZaCMDChannelValue& other)
{
    if (this == &other)
        return *this;
    value = other.value;
    type = other.type;
    specified = other.specified;
    if (!other.extras_) {
        delete extras_;
        extras_ = nullptr;
    } else if (extras_) {
        *extras_ = *other.extras_;
    } else {
        extras_ = new ZaCMDChannelExtras(*other.extras_);
    }
    return *this;
}

ZaCMDChannelValue::ZaCMDChannelValue(ZaCMDChannelValue&& other) noexcept
    : value(other.value), type(other.type), specified(other.specified), extras_(other.extras_)
{
    other.extras_ = nullptr;
}

ZaCMDChannelValue& ZaCMDChannelValue::operator=(ZaCMDChannelValue&& other) noexcept
{
    value = other.value;
    type = other.type;
    specified = other.specified;
    // The blocks are swapped, not deleted: this channel's old one goes to other and is freed with
    // it. A self-move therefore leaves the pointer as it was.
    ZaCMDChannelExtras* old = extras_;
    extras_ = other.extras_;
    other.extras_ = old;
    return *this;
}

ZaCMDChannelValue::~ZaCMDChannelValue()
{
    delete extras_;
}

ZaCMDChannelExtras& ZaCMDChannelValue::editExtras()
{
    if (!extras_)
        extras_ = new ZaCMDChannelExtras;
    return *extras_;
}

void ZaCMDChannelValue::setCurve(const ZtFCurve& keys)
{
    // A curve as a new one is (no keys, the default end) needs no room of its own.
    static const ZtFCurve fresh;
    // Slopes are compared by their bytes because == treats -0 and +0 as equal and could drop a
    // sign. Once a block exists the curve is stored in any case, so that a fresh curve can replace
    // one with keys.
    const float slope = keys.endSlope();
    const float freshSlope = fresh.endSlope();
    if (extras_ || keys.keyCount() > 0 || keys.endType() != fresh.endType() ||
        std::memcmp(&slope, &freshSlope, sizeof slope) != 0)
        editExtras().curve = keys;
}

void ZaCMDChannelValue::setExpression(const ZtStr& text)
{
    if (extras_ || !text.isNull())
        editExtras().expression = text;
}

void ZaCMDChannelValue::setDriverExpression(const ZtStr& text)
{
    if (extras_ || !text.isNull())
        editExtras().driverExpression = text;
}

namespace {

// The default bound, +0 (a -0 is kept: it is written as "-0").
bool isDefaultBound(float bound)
{
    return bound == 0.0f && !std::signbit(bound);
}

}  // namespace

void ZaCMDChannelValue::setMin(float bound)
{
    // Without a block the bound is the default already, so nothing is allocated for it. With a
    // block it must be stored, or an earlier bound of 5 would survive a reset to 0.
    if (extras_ || !isDefaultBound(bound))
        editExtras().min = bound;
}

void ZaCMDChannelValue::setMax(float bound)
{
    if (extras_ || !isDefaultBound(bound))
        editExtras().max = bound;
}

bool ZaCMDChannelValue::holdsDefaults() const
{
    // True only if the channel can be replaced by a new one without loss, which ZaCMDVectorSlot
    // relies on when it drops a vector. The test is stricter than operator==: a value of -0 equals
    // 0 there but gives false here, and so does an extras block, whatever it holds.
    return checkWord.isValid() && !extras_ && type == Interactive && !specified && isDefaultBound(value);
}

bool ZaCMDChannelValue::operator==(const ZaCMDChannelValue& other) const
{
    const ZaCMDChannelExtras& a = extras();
    const ZaCMDChannelExtras& b = other.extras();
    return type == other.type && a.curve == b.curve && value == other.value &&
           a.expression == b.expression && a.driverExpression == b.driverExpression &&
           specified == other.specified && a.hasMin == b.hasMin && a.min == b.min &&
           a.hasMax == b.hasMax && a.max == b.max && a.enforce == b.enforce;
}

// ZaCMDVectorValue

ZaCMDVectorValue::ZaCMDVectorValue() : x(), y(), z() {}

ZaCMDVectorValue::ZaCMDVectorValue(float xValue, float yValue, float zValue)
    : x(xValue), y(yValue), z(zValue)
{
}

bool ZaCMDVectorValue::operator==(const ZaCMDVectorValue& other) const
{
    return x == other.x && y == other.y && z == other.z;
}

void ZaCMDVectorValue::clear()
{
    // Resets value, flag, keys, type and driver of the three channels; expression and range are
    // left as they are. The key count is asked first so that a curve is opened for editing only
    // when it has keys to remove.
    ZaCMDChannelValue* channels[] = {&x, &y, &z};
    for (ZaCMDChannelValue* c : channels) {
        c->value = 0.0f;
        c->specified = false;
        if (c->curve().keyCount() > 0)
            c->editCurve().clearKeys();
        c->type = ZaCMDChannelValue::Interactive;
        c->setDriverExpression(ZtStr());
    }
}

bool ZaCMDVectorValue::isValid() const
{
    return checkWord.isValid() && x.isValid() && y.isValid() && z.isValid();
}

// ZaCMDVectorSlot

namespace {

bool holdsDefaults(const ZaCMDVectorValue& v)
{
    return v.checkWord.isValid() && v.x.holdsDefaults() && v.y.holdsDefaults() && v.z.holdsDefaults();
}

}  // namespace

const ZaCMDVectorValue& ZaCMDVectorSlot::defaultVector()
{
    static const ZaCMDVectorValue* const shared = new ZaCMDVectorValue();   // never freed
    return *shared;
}

ZaCMDVectorSlot::ZaCMDVectorSlot(const ZaCMDVectorSlot& other)
    : vector_(other.vector_ ? new ZaCMDVectorValue(*other.vector_) : nullptr)
{
}

ZaCMDVectorSlot& ZaCMDVectorSlot::operator=(const ZaCMDVectorSlot& other)
{
    if (this != &other)
        *this = *other;
    return *this;
}

ZaCMDVectorSlot& ZaCMDVectorSlot::operator=(ZaCMDVectorSlot&& other) noexcept
{
    ZaCMDVectorValue* old = vector_;
    vector_ = other.vector_;
    other.vector_ = old;
    return *this;
}

ZaCMDVectorSlot::~ZaCMDVectorSlot()
{
    delete vector_;
}

ZaCMDVectorSlot& ZaCMDVectorSlot::operator=(const ZaCMDVectorValue& value)
{
    // The value may be this slot's own vector. Going on would delete it or assign it to itself, so
    // the slot is left as it is.
    if (vector_ == &value)
        return *this;
    if (holdsDefaults(value)) {
        delete vector_;
        vector_ = nullptr;
    } else if (vector_) {
        *vector_ = value;
    } else {
        vector_ = new ZaCMDVectorValue(value);
    }
    return *this;
}

ZaCMDVectorSlot& ZaCMDVectorSlot::operator=(ZaCMDVectorValue&& value)
{
    if (vector_ != &value)
        take(std::move(value));
    return *this;
}

// Const so that visit can call it, which works because vector_ may change in a const slot. Default
// contents free the vector and leave a null pointer; other contents reuse the allocation if there
// is one.
void ZaCMDVectorSlot::take(ZaCMDVectorValue&& value) const
{
    if (holdsDefaults(value)) {
        delete vector_;
        vector_ = nullptr;
    } else if (vector_) {
        *vector_ = std::move(value);
    } else {
        vector_ = new ZaCMDVectorValue(std::move(value));
    }
}

ZaCMDVectorValue& ZaCMDVectorSlot::edit()
{
    if (!vector_)
        vector_ = new ZaCMDVectorValue();
    return *vector_;
}

void ZaCMDVectorSlot::visit(ZaCMDConstChannelVisitor& visitor) const
{
    if (vector_) {
        visitor.visit(vector_->x);
        visitor.visit(vector_->y);
        visitor.visit(vector_->z);
        return;
    }
    if (visitor.ignoresDefaults())
        return;
    // An empty slot has no channels to show, so a temporary default vector is visited and kept
    // only if something other than defaults is in it afterwards. The channels are locals of this
    // call: a visitor must not hold on to their addresses.
    ZaCMDVectorValue visited;
    visitor.visit(visited.x);
    visitor.visit(visited.y);
    visitor.visit(visited.z);
    if (!holdsDefaults(visited))
        take(std::move(visited));
}

// ZaCMDSourceBody

ZaCMDSourceBody::ZaCMDSourceBody() : kind(Named), name(), sameAsTarget(false) {}

bool ZaCMDSourceBody::operator==(const ZaCMDSourceBody& other) const
{
    return kind == other.kind && name == other.name && sameAsTarget == other.sameAsTarget;
}

// Writing channels

void writeChannelKeys(std::ostream& out, const ZtFCurve& curve)
{
    ZtFCurveData data;
    curve.getData(data);   // slopes brought up to date first
    for (const ZtFCurveData::Key& key : data.keys()) {
        cmdOpenBlock(out, "KEY");
        cmdWriteEntry(out, "TIME", key.time);
        cmdWriteEntry(out, "VALUE", key.value);
        ZtWriteKeyTangents(out, key.tangents, cmdIndent().indent);
        cmdCloseBlock(out);
    }
}

void writeChannelValue(std::ostream& out, const ZtStr& name, const ZaCMDChannelValue& c, bool rangeAllowed)
{
    cmdWriteChannel(out, name.chars(), c, rangeAllowed);
}

namespace {

// A driver other than the frame.
bool isDriven(const ZaCMDChannelValue& c)
{
    // A frame_id driver counts as none and is not written: a channel with just that driver and the
    // value 2.5 takes the one-line form.
    return !c.driverExpression().isNull() && c.driverExpression() != "frame_id";
}

// A channel written as a block rather than as the one line "name: value".
bool writtenAsBlock(const ZaCMDChannelValue& c, bool range)
{
    return c.curve().keyCount() > 0 || !c.expression().isNull() || range;
}

}  // namespace

bool cmdChannelIsOneLine(const ZaCMDChannelValue& c, bool rangeAllowed)
{
    return !writtenAsBlock(c, rangeAllowed && (c.hasMin() || c.hasMax())) && !isDriven(c);
}

void cmdWriteChannel(std::ostream& out, const char* name, const ZaCMDChannelValue& c, bool rangeAllowed)
{
    // Three forms follow. Keys, an expression or an allowed range give the full block with TYPE; a
    // driver alone gives a short block of DRIVER_EXPRESSION and VALUE; everything else is a single
    // line. cmdChannelIsOneLine predicts the last form from the same tests and has to change
    // together with this method.
    const bool range = rangeAllowed && (c.hasMin() || c.hasMax());
    const bool driven = isDriven(c);
    if (writtenAsBlock(c, range)) {
        cmdOpenBlock(out, name);
        cmdWriteLine(out, c.type == ZaCMDChannelValue::Explicit ? "TYPE: EXPLICIT" : "TYPE: INTERACTIVE");
        if (range) {
            cmdOpenBlock(out, "RANGE");
            if (c.hasMin())
                cmdWriteEntry(out, "MIN", c.min());
            if (c.hasMax())
                cmdWriteEntry(out, "MAX", c.max());
            cmdWriteYesNoEntry(out, "ENFORCE", c.enforce());
            cmdCloseBlock(out);
        }
        if (driven)
            writeExpressionLine(out, "DRIVER_EXPRESSION", c.driverExpression());
        cmdWriteEntry(out, "VALUE", c.value);
        if (!c.expression().isNull())
            writeExpressionLine(out, "EXPRESSION", c.expression());
        writeChannelKeys(out, c.curve());
        cmdCloseBlock(out);
    } else if (!driven) {
        cmdWriteEntry(out, name, c.value);
    } else {
        cmdOpenBlock(out, name);
        writeExpressionLine(out, "DRIVER_EXPRESSION", c.driverExpression());
        cmdWriteEntry(out, "VALUE", c.value);
        cmdCloseBlock(out);
    }
}

void writeVectorValue(std::ostream& out, const ZtStr& name, const ZaCMDVectorValue& v, bool onlySpecified)
{
    cmdWriteVector(out, name.chars(), v, onlySpecified);
}

void cmdWriteVector(std::ostream& out, const char* name, const ZaCMDVectorValue& v, bool onlySpecified)
{
    // Channels that are one line each: the block written at once when the stream allows.
    ZaCMDBlockEntry entries[3];
    int count = 0;
    bool lines = name != nullptr;
    const ZaCMDChannelValue* channels[3] = {&v.x, &v.y, &v.z};
    static const char* const keys[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3 && lines; ++i) {
        const ZaCMDChannelValue& c = *channels[i];
        if (onlySpecified && !c.specified)
            continue;
        // The same condition under which cmdWriteChannel writes one line, without a range because
        // the calls below pass rangeAllowed as false. A channel that fails it ends the loop and
        // sends the whole vector down the slower path, where the collected entries are not used.
        lines = !writtenAsBlock(c, false) && !isDriven(c);
        entries[count++] = ZaCMDBlockEntry{keys[i], 1, c.value};
    }
    if (lines && cmdPutBlock(out, name, strlen(name), entries, count))
        return;
    // Reached when a channel needs a block or cmdPutBlock returned false. The whole block is
    // written from its start here, so cmdPutBlock must not have put out a part of it before
    // returning false.
    cmdOpenBlock(out, name);
    if (!onlySpecified || v.x.specified)
        cmdWriteChannel(out, "X", v.x, false);
    if (!onlySpecified || v.y.specified)
        cmdWriteChannel(out, "Y", v.y, false);
    if (!onlySpecified || v.z.specified)
        cmdWriteChannel(out, "Z", v.z, false);
    cmdCloseBlock(out);
}

// Reading channels

bool readChannelKey(std::istream& in, ZtFCurve& curve)
{
    float time = 0.0f;
    float value = 0.0f;
    bool hasTime = false;
    bool hasValue = false;
    ZtKeyTangents tangents;
    // A key without a TANGENTS section ends up tied, with the spline type on both sides.
    tangents.tied = true;
    tangents.tiedType = ZtTangentSpline;

    ZtStr tag, text;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, text, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "TIME")) {
            if (!cmdReadFloat(text, &time)) {
                ZtError("Unable to read value for %s.", tag.chars());
                return false;
            }
            hasTime = true;
        } else if (cmdTagIs(tag, "VALUE")) {
            if (!cmdReadFloat(text, &value)) {
                ZtError("Unable to read value for %s.", tag.chars());
                return false;
            }
            hasValue = true;
        } else if (cmdTagIs(tag, "TANGENTS")) {
            ZaCMDTextStream body(text.chars());
            ZtReadKeyTangents(body, tangents, 3, ZtGlobalStatus());
            if (ZtLastStatusIsError()) {
                ZtError("Unable to read %s section.", tag.chars());
                return false;
            }
        }
    }
    if (r == ZtEntryResult::Malformed)
        return false;
    if (!hasTime) {
        ZtError("No TIME specified.");
        return false;
    }
    if (!hasValue) {
        ZtError("No VALUE specified.");
        return false;
    }

    // The index depends on where the key lands in the curve, so it is looked up by time before
    // tangents can be set. Side 3 means both tangents, 1 the incoming and 2 the outgoing one. A
    // tangent value is stored only for the fixed type.
    curve.setKey(ZtTangentSpline, nullptr, time, value);
    const int index = curve.findKey(time);
    curve.setTangentsTied(index, tangents.tied);
    if (tangents.tied) {
        curve.setTangentType(index, 3, tangents.tiedType);
        if (tangents.tiedType == ZtTangentFixed)
            curve.setTangentValue(index, 3, tangents.tiedValue);
        return true;
    }
    // A split key that names only one side keeps the curve's own type on the other.
    if (tangents.inType != 0) {
        curve.setTangentType(index, 1, tangents.inType);
        if (tangents.inType == ZtTangentFixed)
            curve.setTangentValue(index, 1, tangents.inValue);
    }
    if (tangents.outType != 0) {
        curve.setTangentType(index, 2, tangents.outType);
        if (tangents.outType == ZtTangentFixed)
            curve.setTangentValue(index, 2, tangents.outValue);
    }
    return true;
}

void setSimpleChannelValue(ZaCMDChannelValue& channel, double number, bool readFailed)
{
    // A number beyond the float range would be kept as an infinity no reader takes.
    if (readFailed || !std::isfinite(number) || std::fabs(number) > FLT_MAX) {
        ZtError("Unable to read float value.");
        return;
    }
    // Only a finite number within the float range gets here: 1e39 was refused above with the
    // channel untouched, while 1e-50 passes and becomes 0. Curve, texts and range keep their old
    // contents, which matters to a caller that reuses a channel.
    channel.value = static_cast<float>(number);
    channel.type = ZaCMDChannelValue::Interactive;
    channel.specified = true;
}

void readChannelValue(std::istream& in, ZaCMDChannelValue& channel, bool simpleEntry, bool rangeAllowed)
{
    if (simpleEntry) {
        double number = 0.0;
        in >> number;
        setSimpleChannelValue(channel, number, in.fail());
        return;
    }

    // Entries are collected in locals and stored after the last one, so a failure on the way
    // leaves the channel's value, type, curve and texts alone. RANGE is the exception: it goes
    // into the channel as soon as it is read. A missing VALUE gives 0, and when an entry repeats
    // the last one wins, except that KEY sections add to one curve.
    ZtFCurve curve;
    ZtStr expression;
    ZtStr driver;
    float value = 0.0f;
    bool isExplicit = false;

    ZtStr tag, text;
    bool isLine;
    ZtEntryResult r;
    while ((r = ZtNextEntry(in, tag, text, isLine)) == ZtEntryResult::Entry) {
        if (cmdTagIs(tag, "TYPE")) {
            if (text == "INTERACTIVE") {
                isExplicit = false;
            } else if (text == "EXPLICIT") {
                isExplicit = true;
            } else {
                ZtError("Unexpected value (%s) for TYPE.", text.chars());
                return;
            }
        } else if (cmdTagIs(tag, "KEY")) {
            ZaCMDTextStream body(text.chars());
            if (!readChannelKey(body, curve)) {
                ZtError("Unable to read KEY section.");
                return;
            }
        } else if (cmdTagIs(tag, "EXPRESSION")) {
            ZtStr unescaped = readExpressionText(text);
            if (!isUnquoted(unescaped)) {
                ZtError("Invalid value for EXPRESSION '%s'.", unescaped.chars());
                return;
            }
            expression = unescaped;
        } else if (rangeAllowed && cmdTagIs(tag, "RANGE")) {
            ZaCMDTextStream body(text.chars());
            RangeFields range;
            if (!readRange(body, range)) {
                ZtError("Unable to read RANGE section.");
                return;
            }
            channel.setHasMin(range.hasMin);
            channel.setMin(range.min);
            channel.setHasMax(range.hasMax);
            channel.setMax(range.max);
            channel.setEnforce(range.enforce);
        } else if (cmdTagIs(tag, "VALUE")) {
            if (!cmdReadFloat(text, &value)) {
                ZtError("Unable to read value for %s.", tag.chars());
                return;
            }
        } else if (cmdTagIs(tag, "DRIVER_EXPRESSION")) {
            ZtStr unescaped = readExpressionText(text);
            if (!isUnquoted(unescaped)) {
                ZtError("Invalid value for DRIVER_EXPRESSION '%s'.", unescaped.chars());
                return;
            }
            driver = unescaped;
        }
    }
    // The loop also ends on a malformed entry, and what the locals hold by then is dropped.
    if (r == ZtEntryResult::Malformed)
        return;
    if (curve.keyCount() > 0)
        channel.editCurve() = std::move(curve);   // what setCurve stores, without the copy
    else
        channel.setCurve(curve);
    channel.setExpression(expression);
    channel.setDriverExpression(driver);
    channel.value = value;
    channel.specified = true;
    channel.type = isExplicit ? ZaCMDChannelValue::Explicit : ZaCMDChannelValue::Interactive;
}

namespace {

void vectorComponentFailed(const ZtStr& tag, bool simpleEntry)
{
    if (simpleEntry)
        ZtError("Unable to read value for %s.", tag.chars());
    else
        ZtError("Unable to read %s section.", tag.chars());
}

}  // namespace

void readVectorComponent(const ZtStr& tag, const ZtStr& text, bool simpleEntry, ZaCMDVectorValue& v)
{
    ZaCMDChannelValue* target = nullptr;
    if (cmdTagIs(tag, "X"))
        target = &v.x;
    else if (cmdTagIs(tag, "Y"))
        target = &v.y;
    else if (cmdTagIs(tag, "Z"))
        target = &v.z;
    else
        return;
    // An error already newest fails the component whatever the reader makes of the text:
    // it reads into a fresh channel then, which replaces the component only when the
    // newest message is no longer an error.
    if (ZtLastStatusIsError()) {
        ZaCMDChannelValue fresh;
        cmdReadChannelText(text.chars(), fresh, simpleEntry, false);
        if (ZtLastStatusIsError())
            vectorComponentFailed(tag, simpleEntry);
        else
            *target = std::move(fresh);
        return;
    }
    // Without a range the reader changes nothing when it fails, and on success it sets
    // every field of the component but those reset here to a fresh channel's.
    cmdReadChannelText(text.chars(), *target, simpleEntry, false);
    if (ZtLastStatusIsError()) {
        vectorComponentFailed(tag, simpleEntry);
        return;
    }
    if (!target->hasExtras())
        return;   // keys, texts and range already a fresh channel's
    // A simple entry sets only value, type and flag, so curve and texts from an earlier block
    // entry have to be cleared here; a block entry has replaced them itself.
    if (simpleEntry) {
        static const ZtFCurve noKeys;
        target->setCurve(noKeys);
        target->setExpression(ZtStr());
        target->setDriverExpression(ZtStr());
    }
    // Ranges are not read for vector components, so a range that the channel had before is put
    // back to a fresh channel's in both cases. Without this it would outlive the contents it came
    // with.
    target->setMin(0.0f);
    target->setMax(0.0f);
    target->setHasMin(false);
    target->setHasMax(false);
    target->setEnforce(true);
}

void readVectorValue(std::istream& in, ZaCMDVectorValue& v)
{
    ZtStatusChain& status = ZtGlobalStatus();
    ZtStr tag, text;
    bool isLine;
    while (ZtNextEntry(in, tag, text, isLine, status) == ZtEntryResult::Entry) {
        readVectorComponent(tag, text, isLine, v);
        // Stops at the first entry after which the newest status is an error. Components read
        // before it keep their new values, so v can be partly updated; those not named in the text
        // keep their old ones.
        if (ZtLastStatusIsError())
            return;
    }
}

void readVectorValueWithSystem(std::istream& in, ZtStr& coordinateSystem, ZaCMDVectorValue& v)
{
    ZtStatusChain& status = ZtGlobalStatus();
    ZtStr tag, text;
    bool isLine;
    while (ZtNextEntry(in, tag, text, isLine, status) == ZtEntryResult::Entry) {
        // This entry is taken as plain text and may stand anywhere among the components. Without
        // it coordinateSystem keeps what the caller put in.
        if (cmdTagIs(tag, "COORDINATE_SYSTEM"))
            coordinateSystem = text;
        else
            readVectorComponent(tag, text, isLine, v);
        if (ZtLastStatusIsError())
            return;
    }
}

// Texts

namespace {

// True when the text holds no zero byte: its escaped form can then be built in one
// standard string and turned into a ZtStr at once.
bool hasNoZeroByte(const ZtStr& text)
{
    return !std::memchr(text.chars(), '\0', static_cast<size_t>(text.length()));
}

// A std::string's append and push_back into a ZtStr, which keeps the zero bytes that a
// ZtStr made from c_str() would cut at.
struct StrBuilder
{
    ZtStr text{""};
    void append(const char* more) { text.append(more); }
    void push_back(char c) { text.insert(text.length(), c); }
};

// The text build(out) appends: in one std::string when the source text has no zero
// byte, else character by character in a ZtStr.
template <class Build>
ZtStr buildText(const ZtStr& text, size_t reserve, Build build)
{
    if (hasNoZeroByte(text)) {
        std::string built;
        built.reserve(reserve);
        build(built);
        // Going through c_str() loses nothing here, because the source text has no zero byte and
        // the builders add none.
        return ZtStr(built.c_str());
    }
    StrBuilder built;
    build(built);
    return built.text;
}

}  // namespace

ZtStr escapeNewlines(const ZtStr& text)
{
    if (text.isNull())
        return text;
    const char* p = text.chars();
    const int n = text.length();
    return buildText(text, static_cast<size_t>(n) + 8, [p, n](auto& out) {
        // A line feed becomes the two characters backslash and n, so the 3 characters a, line
        // feed, b turn into 4. Backslashes are copied as they are, unlike in escapeQuotedText.
        for (int i = 0; i < n; ++i) {
            if (p[i] == '\n')
                out.append("\\n");
            else
                out.push_back(p[i]);
        }
    });
}

ZtStr unescapeNewlines(const ZtStr& text)
{
    if (text.isNull())
        return text;
    const char* p = text.chars();
    const int n = text.length();
    return buildText(text, static_cast<size_t>(n), [p, n](auto& out) {
        for (int i = 0; i < n; ++i) {
            // The bound test lets a backslash at the end of the text stand for itself. For a
            // matched pair the extra ++i steps over the n, which would otherwise be copied after
            // the line feed.
            if (p[i] == '\\' && i + 1 < n && p[i + 1] == 'n') {
                out.push_back('\n');
                ++i;
            } else {
                out.push_back(p[i]);
            }
        }
    });
}

ZtStr quoteEscaped(const ZtStr& text)
{
    ZtStr result("\"");
    result.append(escapeNewlines(text).chars());
    result.append("\"");
    return result;
}

void writeExpressionLine(std::ostream& out, const char* key, const ZtStr& text)
{
    if (cmdCheckingValues())
        cmdCheckValue(key, escapeNewlines(text), ZtValuePlace::EntryLine);
    const char* p = text.chars();
    const size_t n = static_cast<size_t>(text.length());
    if (cmdPlainStream(out) && !std::memchr(p, '\0', n)) {
        // The escaped text built in the line: a line feed as a backslash and an n.
        ZaCMDLine line(out);
        line.add(key).add(": ", 2).addValue(p, n, "\\n");
        line.write();
        return;
    }
    ZtStr escaped = escapeNewlines(text);
    out << cmdIndent().indent.chars() << key << ": " << escaped.chars();
    // A backslash right before the line feed would join this line to the next one when read, so a
    // space is put between them.
    if (escaped.length() > 0 && escaped.chars()[escaped.length() - 1] == '\\')
        out << ' ';
    out << '\n';
}

bool isUnquoted(const ZtStr& text)
{
    const int n = text.length();
    // The quotes must be two different characters: a lone quote has length 1 and counts as
    // unquoted, while two quotes with nothing between them count as quoted.
    return !(n >= 2 && text.chars()[0] == '"' && text.chars()[n - 1] == '"');
}

ZtStr escapeQuotedText(const ZtStr& text, bool newlinePairs)
{
    const char* p = text.chars();
    const int n = text.length();
    return buildText(text, static_cast<size_t>(n) + 8, [p, n, newlinePairs](auto& out) {
        for (int i = 0; i < n; ++i) {
            // Backslash and quote get a backslash in front. A line feed becomes backslash and n
            // with newlinePairs, else a backslash followed by the real line feed, a pair that the
            // entry reader joins into one line feed.
            switch (p[i]) {
            case '\\':
                out.append("\\\\");
                break;
            case '"':
                out.append("\\\"");
                break;
            case '\n':
                out.append(newlinePairs ? "\\n" : "\\\n");
                break;
            default:
                out.push_back(p[i]);
                break;
            }
        }
    });
}

ZtStr quoteText(const ZtStr& text, bool newlinePairs)
{
    ZtStr result("\"");
    result.append(escapeQuotedText(text, newlinePairs).chars());
    result.append("\"");
    return result;
}

bool quotedTextReadsBack(const ZtStr& text, bool newlinePairs)
{
    // Without a backslash, a quote, a line feed or a zero byte the quoted text is the
    // text between two quotes, which reads back as it is.
    const char* p = text.chars();
    const char* end = p + text.length();
    while (p < end && *p != '\\' && *p != '"' && *p != '\n' && *p != '\0')
        ++p;
    if (p == end)
        return true;
    // Replays writing and reading. With newlinePairs, a text of a backslash and an n shows the
    // need: quoting doubles the backslash, and unescapeNewlines then takes the second one with the
    // n as a line feed, so the pair is lost before the quotes are read.
    ZtStr written = quoteText(text, newlinePairs);
    if (newlinePairs)
        written = unescapeNewlines(written);
    else
        written.replaceAll("\\\n", "\n");   // the entry reader's joined lines
    // A local chain takes the messages of this trial, to keep them apart from the global status
    // that the readers test.
    ZtStatusChain quiet;
    ZtStr read;
    if (!ZtReadQuoted(written, read, quiet))
        return false;
    // quoteText appends through chars() and so stops at a zero byte; the expected text is cut the
    // same way before comparing.
    return read == ZtStr(text.chars());
}

bool readQuotedText(const ZtStr& value, ZtStr& text)
{
    // ZtReadQuoted works on a copy, so the caller's value stays as it was. Unlike in
    // quotedTextReadsBack, messages go to the global status.
    ZtStr rest = value;
    return ZtReadQuoted(rest, text, ZtGlobalStatus());
}
