// Channel values of a character map: one animatable value (a constant, a key curve, an
// explicit expression or a driven curve, with an optional range), the three-channel
// vector value, the source-body reference of an expression, and the channel text I/O
// that every block reader and writer of the character-map file shares.
//
// Expression texts are held unescaped (real line feeds); the file holds them with each
// line feed written as a backslash and n. Readers report every failure as an error in
// the global status chain; callers test ZtLastStatusIsError() afterwards and add their
// own message naming the entry. Writers write at the shared indentation (ZaCMDWriter.h)
// and never fail; numbers are written in the stream's default format.
#ifndef ZACMDCHANNELVALUE_H
#define ZACMDCHANNELVALUE_H

#include <cstdint>
#include <iosfwd>

#include "ZtRecordPool.h"
#include "ZtCheckWord.h"
#include "ZtFCurve.h"
#include "ZtStr.h"

// What few channels hold: keys, the expression texts and a range (RANGE MIN, MAX,
// ENFORCE).
struct ZaCMDChannelExtras
{
    ZT_POOLED_RECORD(ZaCMDChannelExtras)

    ZtFCurve curve;           // KEY entries; empty for a constant
    ZtStr expression;         // EXPRESSION; null when none
    ZtStr driverExpression;   // DRIVER_EXPRESSION; null and "frame_id" mean the frame
    float min = 0.0f;         // the range: bounds first, then the flags
    float max = 0.0f;
    bool hasMin = false;
    bool hasMax = false;
    bool enforce = true;
};

// One channel. Copied by value; owned by the expression, variable or vector holding it.
// The keys, texts and range are held out of line, made when one of them is first set:
// most channels have none, and a channel is then three words. Nothing outside sees the
// layout.
class ZaCMDChannelValue
{
public:
    enum : uint64_t { CheckWord = 0xF00FAE };
    enum Type { Interactive = 0, Explicit = 1 };

    // No keys, null texts, not specified, interactive, no range, enforce true.
    ZaCMDChannelValue();
    explicit ZaCMDChannelValue(float initialValue);
    // Every field but the check word, which is set, not copied.
    ZaCMDChannelValue(const ZaCMDChannelValue& other);
    ZaCMDChannelValue& operator=(const ZaCMDChannelValue& other);
    // Moves leave the other a valid channel (what it holds then is unspecified).
    ZaCMDChannelValue(ZaCMDChannelValue&& other) noexcept;
    ZaCMDChannelValue& operator=(ZaCMDChannelValue&& other) noexcept;
    ~ZaCMDChannelValue();

    // Type, curve, value, both texts, specified and the five range fields exactly equal
    // (floats with ==, so a NaN never is; a null text equals only a null text).
    bool operator==(const ZaCMDChannelValue& other) const;
    bool operator!=(const ZaCMDChannelValue& other) const { return !(*this == other); }

    bool isValid() const { return checkWord.isValid(); }
    bool isExplicit() const { return type == Explicit; }
    // Live, and every field as a channel constructed with no argument holds it (value +0
    // bit for bit, nothing held out of line).
    bool holdsDefaults() const;

    // The keys, the texts and the range.
    const ZtFCurve& curve() const { return extras().curve; }
    ZtFCurve& editCurve() { return editExtras().curve; }
    void setCurve(const ZtFCurve& keys);
    const ZtStr& expression() const { return extras().expression; }
    const ZtStr& driverExpression() const { return extras().driverExpression; }
    bool hasMin() const { return extras().hasMin; }
    float min() const { return extras().min; }
    bool hasMax() const { return extras().hasMax; }
    float max() const { return extras().max; }
    bool enforce() const { return extras().enforce; }
    void setExpression(const ZtStr& text);
    void setDriverExpression(const ZtStr& text);
    void setHasMin(bool set) { if (set != hasMin()) editExtras().hasMin = set; }
    void setMin(float bound);
    void setHasMax(bool set) { if (set != hasMax()) editExtras().hasMax = set; }
    void setMax(float bound);
    void setEnforce(bool set) { if (set != enforce()) editExtras().enforce = set; }
    // The expression to change in place; null when it is null.
    ZtStr* editExpression() { return extras_ && !extras_->expression.isNull() ? &extras_->expression : nullptr; }
    // False while the keys, texts and range have no room of their own (all at their defaults).
    bool hasExtras() const { return extras_ != nullptr; }

    ZtCheckWord<CheckWord, uint32_t> checkWord;
    float value;       // VALUE (also written when keys exist)
    int32_t type;      // Interactive or Explicit (TYPE)
    bool specified;    // set by reading, never written

private:
    const ZaCMDChannelExtras& extras() const { return extras_ ? *extras_ : noExtras_; }
    ZaCMDChannelExtras& editExtras();

    static const ZaCMDChannelExtras noExtras_;

    ZaCMDChannelExtras* extras_;   // null: the defaults
};

// Three channels X, Y, Z.
class ZaCMDVectorValue
{
public:
    enum : uint64_t { CheckWord = 0x8AC73A };
    ZT_POOLED_RECORD(ZaCMDVectorValue)

    ZaCMDVectorValue();                           // values 0, 0, 0
    ZaCMDVectorValue(float x, float y, float z);
    ZaCMDVectorValue(const ZaCMDVectorValue& other) = default;
    ZaCMDVectorValue& operator=(const ZaCMDVectorValue& other) = default;   // channel by channel
    ZaCMDVectorValue(ZaCMDVectorValue&& other) = default;
    ZaCMDVectorValue& operator=(ZaCMDVectorValue&& other) = default;

    // x, y and z equal (check words not compared).
    bool operator==(const ZaCMDVectorValue& other) const;
    bool operator!=(const ZaCMDVectorValue& other) const { return !(*this == other); }

    // Each channel: value 0, not specified, no keys, interactive, null driver. The
    // expressions, ranges and enforce flags stay.
    void clear();

    // The vector's check word and its three channels' check words.
    bool isValid() const;

    ZtCheckWord<CheckWord> checkWord;
    ZaCMDChannelValue x;
    ZaCMDChannelValue y;
    ZaCMDChannelValue z;
};

class ZaCMDConstChannelVisitor;

// A vector field of a record whose initial values are 0, 0, 0. The vector is held out
// of line, and not at all while it holds its defaults (as most offsets of most
// expressions do); it then reads as a shared default vector. Reading goes through * and
// ->, changing through edit(), which gives the field a vector of its own. Copies copy
// the vector. Nothing outside sees the difference from a vector held inline.
class ZaCMDVectorSlot
{
public:
    ZaCMDVectorSlot() noexcept : vector_(nullptr) {}
    ZaCMDVectorSlot(const ZaCMDVectorSlot& other);
    ZaCMDVectorSlot& operator=(const ZaCMDVectorSlot& other);
    ZaCMDVectorSlot(ZaCMDVectorSlot&& other) noexcept : vector_(other.vector_) { other.vector_ = nullptr; }
    ZaCMDVectorSlot& operator=(ZaCMDVectorSlot&& other) noexcept;
    ~ZaCMDVectorSlot();

    // The field becomes the value (held only when it is not the default).
    ZaCMDVectorSlot& operator=(const ZaCMDVectorValue& value);
    ZaCMDVectorSlot& operator=(ZaCMDVectorValue&& value);

    const ZaCMDVectorValue& operator*() const { return vector_ ? *vector_ : defaultVector(); }
    const ZaCMDVectorValue* operator->() const { return &**this; }
    // The field's own vector, made when it has none.
    ZaCMDVectorValue& edit();

    // The vectors equal (ZaCMDVectorValue::operator==).
    bool operator==(const ZaCMDVectorSlot& other) const { return **this == *other; }
    bool operator!=(const ZaCMDVectorSlot& other) const { return !(*this == other); }
    bool isValid() const { return (**this).isValid(); }
    // True while the field holds no vector of its own.
    bool isShared() const { return vector_ == nullptr; }

    // X, Y and Z to the visitor. A field without a vector of its own hands over the
    // channels of a default vector made for the visit and keeps them when the visitor
    // changed them (so a visitor may not hold on to a channel after its visit).
    void visit(ZaCMDConstChannelVisitor& visitor) const;

    static const ZaCMDVectorValue& defaultVector();

private:
    void take(ZaCMDVectorValue&& value) const;

    mutable ZaCMDVectorValue* vector_;   // null: the defaults
};

// The source body of an expression (SOURCE_BODY).
class ZaCMDSourceBody
{
public:
    enum : uint64_t { CheckWord = 0x819AC3 };
    enum Kind { Named = 0, SameAsTargetKind = 1 };

    ZaCMDSourceBody();   // kind 0, null name, not same as target
    ZaCMDSourceBody(const ZaCMDSourceBody& other) = default;              // fields, not the check word
    ZaCMDSourceBody& operator=(const ZaCMDSourceBody& other) = default;   // fields, not the check word

    // kind, name and sameAsTarget equal.
    bool operator==(const ZaCMDSourceBody& other) const;
    bool operator!=(const ZaCMDSourceBody& other) const { return !(*this == other); }

    bool isValid() const { return checkWord.isValid(); }

    ZtCheckWord<CheckWord, uint32_t> checkWord;
    int32_t kind;        // 1 when the source body is the target body itself
    ZtStr name;          // SOURCE_BODY
    bool sameAsTarget;   // SAME_AS_TARGET given as true
};

// Channel text I/O.

// Writes the channel as one entry named name: the line "name: value" when it has no
// keys, no expression, no range to write and no driver (or the driver "frame_id");
// a driven constant as a block of DRIVER_EXPRESSION and VALUE; otherwise the full block
// (TYPE, RANGE when rangeAllowed and a bound is set, DRIVER_EXPRESSION, VALUE,
// EXPRESSION, one KEY block per key with its TANGENTS block, tangents recomputed first).
void writeChannelValue(std::ostream& out, const ZtStr& name, const ZaCMDChannelValue& value,
                       bool rangeAllowed);

// writeChannelValue and writeVectorValue for a name given as characters.
void cmdWriteChannel(std::ostream& out, const char* name, const ZaCMDChannelValue& value,
                     bool rangeAllowed);
void cmdWriteVector(std::ostream& out, const char* name, const ZaCMDVectorValue& value,
                    bool onlySpecified);
// True when cmdWriteChannel writes the channel as the one line "name: value".
bool cmdChannelIsOneLine(const ZaCMDChannelValue& value, bool rangeAllowed);

// Reads one channel from a stream on the entry's value: a number for a simple entry
// (only value, type and specified change), the block's inner text otherwise (a RANGE
// block only when rangeAllowed). On failure the channel keeps its contents, except range
// fields of a completed RANGE block. Messages: "Unable to read float value.",
// "Unexpected value (%s) for TYPE.", "Unable to read value for %s.", "Unable to read %s
// section.", "No TIME specified.", "No VALUE specified.", "Unable to read KEY section.",
// "Invalid value for EXPRESSION '%s'.", "Invalid value for DRIVER_EXPRESSION '%s'.",
// "Unable to read RANGE section.". Callers test the newest message afterwards: an error
// left there before the call fails their entry as well.
void readChannelValue(std::istream& in, ZaCMDChannelValue& value, bool simpleEntry, bool rangeAllowed);
// The number of a simple entry becomes the channel's constant interactive value; a failed
// read or a number beyond the float range gives "Unable to read float value." instead.
void setSimpleChannelValue(ZaCMDChannelValue& value, double number, bool readFailed);

// The inner text of one KEY block into the curve (spline key at TIME with VALUE, then
// the TANGENTS block's tie and types; a side whose type is 0 keeps the curve's own).
// False after reporting "Unable to read value for %s.", "Unable to read %s section.",
// "No TIME specified." or "No VALUE specified." (the caller adds "Unable to read KEY
// section."). The curve is unchanged on failure.
bool readChannelKey(std::istream& in, ZtFCurve& curve);

// One KEY block per key of the curve at the current indentation (TIME, VALUE, TANGENTS).
// Slopes are recomputed on a copy first.
void writeChannelKeys(std::ostream& out, const ZtFCurve& curve);

// "name {", the X, Y and Z channels (no range; when onlySpecified only those whose
// specified flag is set), "}".
void writeVectorValue(std::ostream& out, const ZtStr& name, const ZaCMDVectorValue& value,
                      bool onlySpecified);

// One X, Y or Z entry into the vector (other tags ignored): a fresh default channel is
// read from the text (no range) and replaces the component. A failure reports
// "Unable to read value for %s." (simple entry) or "Unable to read %s section." (block)
// with the tag and leaves the vector unchanged; an error already newest when it starts
// fails it so.
void readVectorComponent(const ZtStr& tag, const ZtStr& text, bool simpleEntry, ZaCMDVectorValue& value);
// Entries of a vector block's inner text until the text ends or the newest message is
// an error after an entry.
void readVectorValue(std::istream& in, ZaCMDVectorValue& value);
// As readVectorValue; a COORDINATE_SYSTEM entry sets coordinateSystem to its value.
void readVectorValueWithSystem(std::istream& in, ZtStr& coordinateSystem, ZaCMDVectorValue& value);

// Expression texts.

// Every line feed as the two characters backslash and n.
ZtStr escapeNewlines(const ZtStr& text);
// Every backslash-n pair as a line feed (how EXPRESSION, DRIVER_EXPRESSION and explicit
// VALUE texts are read).
ZtStr unescapeNewlines(const ZtStr& text);
// A double quote, escapeNewlines of the text, a double quote.
ZtStr quoteEscaped(const ZtStr& text);
// The line "key: text" at the current indentation with escapeNewlines of the text; a
// text ending in a backslash gets one blank after it, so that the reader (which trims
// it) does not join the next line to the value.
void writeExpressionLine(std::ostream& out, const char* key, const ZtStr& text);
// False when the text has at least two characters and begins and ends with '"'.
bool isUnquoted(const ZtStr& text);

// Quoted texts (PASS_NAME, DESCRIPTION, explicit VALUE).

// The text as written between double quotes, the inverse of the quoted readers: '\' as
// "\\", '"' as "\"" and a line feed as "\n" (in that order). No quotes added. With
// newlinePairs false (PASS_NAME, DESCRIPTION: their reader turns no backslash-n pair into
// a line feed) a line feed is written as a backslash and a real line feed instead, which
// the entry reader joins back into the value.
ZtStr escapeQuotedText(const ZtStr& text, bool newlinePairs = true);
// A double quote, escapeQuotedText of the text, a double quote.
ZtStr quoteText(const ZtStr& text, bool newlinePairs = true);
// True when the reader gives the text back from quoteText(text, newlinePairs). With
// newlinePairs the reader first turns backslash-n pairs into line feeds (explicit
// VALUE), so a backslash directly before an n cannot be written.
bool quotedTextReadsBack(const ZtStr& text, bool newlinePairs);
// The reader's side: the inner text of a double-quoted value, backslash-quote as a quote
// and a backslash pair as one backslash. False after the token reader's message when
// the value is not quoted or not closed.
bool readQuotedText(const ZtStr& value, ZtStr& text);

#endif
