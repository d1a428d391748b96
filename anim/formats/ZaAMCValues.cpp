/*
 * Converts node lines, a name followed by values, between text and groups of typed channel values,
 * and does the same for sample timecodes. A line is joined and trimmed, then parsed by channel
 * (name=value) or by position. Writing picks its layout by the same header test as reading and
 * runs one set of templates over a stream or a text block. A channel value stays small by keeping
 * its text in a separate block, reached through a tagged pointer in its channel name. The node
 * parsers report to the global status chain, and errors added there decide whether a line counts
 * as read.
 */
#include "ZaAMCValues.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "ZaAMCHeader.h"
#include "ZtCharClass.h"
#include "ZtNumberText.h"
#include "ZtStatus.h"
#include "ZtStreamNumber.h"
#include "ZtTextBlock.h"
#include "ZtTimecode.h"

// The block starts with a count of one, which belongs to the caller; whoever stores the pointer
// must not raise the count again.
ZaOptionalText::Rep* ZaOptionalText::newRep(const char* text, size_t n)
{
    return new Rep{1, std::string(text, n)};
}

// The string is allocated once and not deleted, so a reference to it stays valid even while static
// objects are being destroyed at exit.
const std::string& ZaOptionalText::emptyText()
{
    static const std::string* const empty = new std::string();
    return *empty;
}

// Gives up this object's share and frees the block with the last one. The pointer is cleared
// afterwards, so a second call does nothing.
void ZaOptionalText::release()
{
    if (rep_ && --rep_->refs == 0)
        delete rep_;
    rep_ = nullptr;
}

// Makes both objects share one block instead of copying the text. When they already share it,
// self-assignment included, the count is right and nothing is touched.
ZaOptionalText& ZaOptionalText::operator=(const ZaOptionalText& o)
{
    if (rep_ != o.rep_) {
        // The new block is counted before the old one is let go, and the pointer is kept in a
        // local because release() clears rep_.
        Rep* const held = o.rep_;
        if (held)
            ++held->refs;
        release();
        rep_ = held;
    }
    return *this;
}

// Takes over the source's share without touching the count and leaves the source unset. The test
// for self-assignment is needed because release() would otherwise drop the very block being moved.
ZaOptionalText& ZaOptionalText::operator=(ZaOptionalText&& o) noexcept
{
    if (this != &o) {
        release();
        rep_ = o.rep_;
        o.rep_ = nullptr;
    }
    return *this;
}

void ZaOptionalText::reset()
{
    release();
}

// Puts the text in a fresh block with its own count, so other objects sharing the old block keep
// the old text. With n equal to 0 it still holds a block, which differs from the state after
// reset(). If the allocation throws, the old text is still in place.
ZaOptionalText& ZaOptionalText::assign(const char* text, size_t n)
{
    Rep* const made = newRep(text, n);   // text may be this one's own
    release();
    rep_ = made;
    return *this;
}

// A null string leaves no block, while an empty one gets a block with an empty text, so the
// difference between the two survives the conversion.
ZaOptionalText& ZaOptionalText::operator=(const ZtStr& s)
{
    if (s.isNull())
        reset();
    else
        assign(s.chars(), static_cast<size_t>(s.length()));
    return *this;
}

// Orders unset before set, so an unset text sorts before a set but empty one. Only when both are
// in the same state do the characters decide.
bool ZaOptionalText::operator<(const ZaOptionalText& o) const
{
    if (isSet() != o.isSet())
        return !isSet();
    return text() < o.text();
}

// ----------------------------------------------------------------------------------------
// Channel values: the channel name and the text in a block of their own

static_assert(sizeof(ZaAMCChannelValue) == 24, "a channel value stays compact");

namespace {

// Stands in for the block of a value that has none, so that text() can return a reference in both
// cases. It is shared by all such values, hence const.
const ZaAMCValueExtra& emptyExtra()
{
    static const ZaAMCValueExtra* const empty = new ZaAMCValueExtra();
    return *empty;
}

}  // namespace

// Returns the separate block and creates it on first use. Until then held_ holds the channel name
// directly; afterwards the name lives in the block and held_.rep_ holds the block's address with
// its lowest bit set. Heap blocks are aligned, so that bit is free to serve as the mark.
ZaAMCValueExtra& ZaAMCChannelName::extra()
{
    ZaAMCValueExtra* block = extraBlock();
    if (!block) {
        block = new ZaAMCValueExtra();
        // The name moves first, which leaves held_ empty. Storing the tagged address over a
        // pointer still held would lose that share of the name.
        block->channel = std::move(held_);
        held_.rep_ = reinterpret_cast<ZaOptionalText::Rep*>(reinterpret_cast<uintptr_t>(block) | 1u);
    }
    return *block;
}

// Undoes extra() once the text is null: the name goes back into held_ and the block is freed, so a
// value without text costs no extra allocation.
void ZaAMCChannelName::dropEmptyExtra()
{
    ZaAMCValueExtra* const block = extraBlock();
    if (block && block->text.isNull()) {
        // The tagged address must go before the move assignment, which releases what held_ points
        // to and would take the tagged address for a real name block.
        held_.rep_ = nullptr;
        held_ = std::move(block->channel);
        delete block;
    }
}

// Frees the block together with the name and text in it. Without a block it does nothing, so a
// name held directly stays and has to be reset separately.
void ZaAMCChannelName::dropExtra()
{
    ZaAMCValueExtra* const block = extraBlock();
    if (block) {
        // Cleared so that held_ does not keep a tagged address of freed memory, which a later
        // release would follow.
        held_.rep_ = nullptr;
        delete block;
    }
}

// Gives this name its own copy of the other's block, since a block has a single owner, while a
// name held directly is merely shared through its count. The destination must be empty on entry:
// the block case overwrites held_.rep_ without releasing anything.
void ZaAMCChannelName::copyFrom(const ZaAMCChannelName& o)
{
    const ZaAMCValueExtra* const block = o.extraBlock();
    if (block) {
        ZaAMCValueExtra* const copied = new ZaAMCValueExtra(*block);
        held_.rep_ = reinterpret_cast<ZaOptionalText::Rep*>(reinterpret_cast<uintptr_t>(copied) | 1u);
    } else {
        held_ = o.held_;
    }
}

// Stores the name wherever it currently lives. Assigning to held_ while a block exists would
// release a tagged address, so the block has to be asked for first.
ZaAMCChannelName& ZaAMCChannelName::operator=(const ZaOptionalText& name)
{
    ZaAMCValueExtra* const block = extraBlock();
    if (block)
        block->channel = name;
    else
        held_ = name;
    return *this;
}

ZaAMCChannelName& ZaAMCChannelName::operator=(ZaOptionalText&& name)
{
    ZaAMCValueExtra* const block = extraBlock();
    if (block)
        block->channel = std::move(name);
    else
        held_ = std::move(name);
    return *this;
}

// Returns a reference into the value's block, or to the shared empty one. The reference must not
// be used after the value's text is set or the value is assigned or destroyed, since each of these
// may free the block.
const ZtStr& ZaAMCChannelValue::text() const
{
    const ZaAMCValueExtra* extra = channel.extraBlock();
    return extra ? extra->text : emptyExtra().text;
}

// Setting a null text on a value that has no block needs no work. Otherwise the block is made or
// reused, and a null text then lets dropEmptyExtra() remove it again, so a block remains only
// beside a text that is not null.
void ZaAMCChannelValue::setText(const ZtStr& text)
{
    if (!text.isNull() || channel.extraBlock()) {
        channel.extra().text = text;
        channel.dropEmptyExtra();
    }
}

// The new value's channel is empty at this point, as copyFrom() requires.
ZaAMCChannelValue::ZaAMCChannelValue(const ZaAMCChannelValue& o)
    : type(o.type), unknown(o.unknown), number(o.number)
{
    channel.copyFrom(o.channel);
}

ZaAMCChannelValue::ZaAMCChannelValue(ZaAMCChannelValue&& o) noexcept
    : type(o.type), unknown(o.unknown), number(o.number)
{
    channel.take(o.channel);
}

ZaAMCChannelValue& ZaAMCChannelValue::operator=(const ZaAMCChannelValue& o)
{
    if (this == &o)
        return *this;
    // The copy is made in a local before anything of this value is freed, so an allocation that
    // throws leaves the value as it was.
    ZaAMCChannelName copied;
    copied.copyFrom(o.channel);
    // dropExtra() has to run before reset(): it removes a tagged address from held_, which reset()
    // would otherwise treat as a name block. With no block present, reset() is the step that
    // releases the name.
    channel.dropExtra();
    channel.held_.reset();
    channel.take(copied);
    type = o.type;
    unknown = o.unknown;
    number = o.number;
    return *this;
}

ZaAMCChannelValue& ZaAMCChannelValue::operator=(ZaAMCChannelValue&& o) noexcept
{
    // Moving a value onto itself must stop here, because the next two lines free the name and text
    // about to be taken.
    if (this == &o)
        return *this;
    // Same order as in the copy assignment: the block goes first, then a name held directly.
    channel.dropExtra();
    channel.held_.reset();
    channel.take(o.channel);
    type = o.type;
    unknown = o.unknown;
    number = o.number;
    return *this;
}

ZaAMCChannelValue::~ZaAMCChannelValue() {}

// ----------------------------------------------------------------------------------------
// Values written

// Where a value or a node line goes: the stream itself (each piece as operator<< inserts
// it, so a field width pads it), or a text block handed to a stream of the default format.
namespace {

// Used where the caller hands over a stream; its state can be tested after each piece, which lets
// writeGroup() stop early.
class StreamSink
{
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void text(const char* t) { out_ << t; }
    void text(const std::string& t) { out_ << t; }
    void character(char c) { out_ << c; }
    void str(const ZtStr& t)
    {
        if (!t.isNull())
            t.printOn(out_);
    }
    // The text of a number (room for one more byte after it).
    void number(char* t, int length)
    {
        // Without a field width the digits go straight to the stream. With one, the number has to
        // pass through operator<< to be padded, which needs a terminated text; that is why callers
        // leave one byte free after the digits.
        if (out_.width() == 0) {
            ZtPutText(out_, t, static_cast<size_t>(length));
        } else {
            t[length] = '\0';
            out_ << t;
        }
    }
    void general(double value, int precision)
    {
        char t[ZtGeneralTextRoom + 1];
        number(t, ZtGeneralText(value, precision, t));
    }
    void fixed(double value)
    {
        char t[ZtFixedTextRoom + 1];
        number(t, ZtFixedText(value, 0, t));
    }
    bool failed() const { return !out_; }

private:
    std::ostream& out_;
};

// Offers the same operations as StreamSink but appends to memory, so field widths play no part.
class BlockSink
{
public:
    explicit BlockSink(ZtTextBlock& block) : block_(block) {}
    void text(const char* t) { block_.add(t); }
    void text(const std::string& t) { block_.add(t.data(), t.size()); }
    void character(char c) { block_.add(c); }
    void str(const ZtStr& t)
    {
        if (!t.isNull())
            block_.add(t.chars(), static_cast<size_t>(t.length()));
    }
    void number(char* t, int length) { block_.add(t, static_cast<size_t>(length)); }
    void general(double value, int precision)
    {
        // The number is formatted directly in the block's own storage: room() provides space for
        // the longest text, and commit() keeps only the length actually written.
        block_.commit(static_cast<size_t>(ZtGeneralText(value, precision, block_.room(ZtGeneralTextRoom))));
    }
    void fixed(double value) { block_.addFixed(value, 0); }
    // The stream is looked at once the block is handed over.
    bool failed() const { return false; }

private:
    ZtTextBlock& block_;
};

}  // namespace

ZtStr ZaAMCEscapeText(const ZtStr& text)
{
    if (text.isNull())
        return ZtStr("");
    ZtStr out(text.chars());
    // Backslashes are doubled before quotes are escaped. The other way round, the backslash added
    // for a quote would be doubled too, and a single quote would come out as two backslashes and a
    // quote.
    out.replaceAll("\\", "\\\\");
    out.replaceAll("\"", "\\\"");
    return out;
}

namespace {

// Writes one value without any separator. A number that cannot be written adds an error to status
// and produces no text, so callers have to look at the chain afterwards. The escape flag affects
// quoted texts only: by-channel reading removes escapes and by-position reading keeps them, so
// each layout has to write accordingly.
template <class Sink>
void writeValue(const ZaAMCChannelValue& v, Sink& out, ZtStatusChain& status, bool escape)
{
    // The flag wins over the type, so whatever type and number the value still carries are
    // ignored.
    if (v.unknown) {
        out.text("unknown");
        return;
    }
    switch (v.type) {
    case ZaAMCChannelValue::Float: {
        // Narrowed before the checks, because a number that is finite as a double can be infinite
        // as a float: 1e300 is reported here instead of being written.
        const float f = static_cast<float>(v.number);
        if (std::isnan(f))
            status.error("Single precision floating point value is not a number (nan).");
        else if (std::isinf(f))
            status.error("Invalid single precision floating point value (inf).");
        else
            out.general(static_cast<double>(f), 9);
        return;
    }
    case ZaAMCChannelValue::Double:
        if (std::isnan(v.number))
            status.error("Double precision floating point value is not a number (nan).");
        else if (std::isinf(v.number))
            status.error("Invalid double precision floating point value (inf).");
        else
            out.general(v.number, 16);
        return;
    case ZaAMCChannelValue::Integer: {
        // Rounds to the nearest whole number with halves going up, so 2.5 gives 3 and -2.5 gives
        // -2. The number passes through float first, which limits exactness above 2^24: 16777217
        // comes out as 16777216.
        const double rounded = std::floor(static_cast<double>(static_cast<float>(v.number)) + 0.5);
        if (std::isfinite(rounded)) {
            out.fixed(rounded);
        } else {
            // A number that is not finite is written as 0 without an error. The array has two
            // bytes because StreamSink::number() may put a terminator after the digit.
            char zero[2] = {'0', '\0'};
            out.number(zero, 1);
        }
        return;
    }
    case ZaAMCChannelValue::Boolean:
        // Any number other than zero counts as true, and so does not-a-number.
        out.text(v.number != 0.0 || std::isnan(v.number) ? "true" : "false");
        return;
    case ZaAMCChannelValue::Quoted:
        out.character('"');
        if (escape)
            out.str(ZaAMCEscapeText(v.text()));
        else
            out.str(v.text());
        out.character('"');
        return;
    case ZaAMCChannelValue::Word:
        out.str(v.text());
        return;
    default:
        return;
    }
}

// Writes the name, a blank and the values, with no line end. By channel the values are separated
// by blanks, as in "root TX=1 TY=2"; by position each value is followed by a blank, as in "root 1
// 2 ". An error stops the line where it is, and what was already written stays in the sink.
template <class Sink>
void writeGroup(const ZaAMCDOFGroup& group, Sink& out, const ZaAMCHeader& header, ZtStatusChain& status)
{
    const char* const name = group.nameText();
    out.text(name);
    out.character(' ');
    if (out.failed()) {
        status.error("Unable to write name.");
        return;
    }
    const ZaAMCValueList& values = group.values;
    // By channel only where the reader reads by channel, so what is written reads back.
    if (ZaAMCReadsByChannel(header.version, header.dataMode)) {
        for (size_t i = 0; i < values.size(); ++i) {
            const ZaAMCChannelValue& v = values[i];
            if (i > 0)
                out.character(' ');
            out.text(v.channel.text());
            out.character('=');
            writeValue(v, out, status, true);
            if (status.lastIsError()) {
                ZtGlobalStatus().error("Unable to write value for channel \"%s\" of \"%s\".",
                                       v.channel.text().c_str(), name);
                return;
            }
        }
        // A line that ends in a backslash would be read as continued on the next one.
        if (!values.empty()) {
            // Only a bare word can end in a backslash here, since a quoted text ends in its quote.
            // The added blank becomes the last character of the line, so ZaAMCReadNodeLine() sees
            // no continuation, and nodeLineText() strips it again. The by-position layout needs no
            // such step because it ends in a blank anyway.
            const ZaAMCChannelValue& last = values.back();
            if (!last.unknown && last.type == ZaAMCChannelValue::Word && last.text().length() > 0 &&
                last.text().chars()[last.text().length() - 1] == '\\')
                out.character(' ');
        }
        return;
    }
    // Texts go out without escaping because parseByPosition() keeps the backslashes of a quoted
    // text, and escaping them again would double them on every pass.
    for (const ZaAMCChannelValue& v : values) {
        writeValue(v, out, status, false);
        if (status.lastIsError()) {
            status.error("Unable to write value for \"%s\".", name);
            return;
        }
        out.character(' ');
        if (out.failed()) {
            status.error("Unable to write value.");
            return;
        }
    }
}

}  // namespace

void ZaAMCChannelValue::write(std::ostream& out, ZtStatusChain& status) const
{
    StreamSink sink(out);
    writeValue(*this, sink, status, false);
}

// For callers with no chain of their own; errors go to the global one.
void ZaAMCChannelValue::write(std::ostream& out) const
{
    StreamSink sink(out);
    writeValue(*this, sink, ZtGlobalStatus(), false);
}

void ZaAMCChannelValue::writeEscaped(std::ostream& out, ZtStatusChain& status) const
{
    StreamSink sink(out);
    writeValue(*this, sink, status, true);
}

// Applies the same narrowing as writeValue(), so a Float value of 1e300 is found here too. Other
// types give false whatever their number holds.
bool ZaAMCChannelValue::isNotFinite() const
{
    if (type == Float)
        return !std::isfinite(static_cast<float>(number));
    if (type == Double)
        return !std::isfinite(number);
    return false;
}

// Gives an empty text when there is no name object or it is unset, so the result can go into a
// message as it is. The pointer belongs to the name and lasts only as long as that text does.
const char* ZaAMCDOFGroup::nameText() const
{
    return name && name->isSet() ? name->text().c_str() : "";
}

void ZaAMCDOFGroup::write(std::ostream& out, const ZaAMCHeader& header, ZtStatusChain& status) const
{
    StreamSink sink(out);
    writeGroup(*this, sink, header, status);
}

void ZaAMCDOFGroup::write(ZtTextBlock& text, const ZaAMCHeader& header, ZtStatusChain& status) const
{
    BlockSink sink(text);
    writeGroup(*this, sink, header, status);
}

// Returns true when a bad value was found, not when all are in order. In data mode 1 there is a
// message for each bad channel; in the others the message names only the bone, so the search ends
// at the first one.
bool ZaAMCDOFGroup::checkFiniteValues(const ZaAMCHeader& header, ZtStatusChain& status) const
{
    bool bad = false;
    for (const ZaAMCChannelValue& v : values) {
        if (!v.isNotFinite())
            continue;
        bad = true;
        if (header.dataMode == 1) {
            status.error("Channel \"%s\" of \"%s\" has an invalid floating point value.",
                         v.channel.text().c_str(), nameText());
        } else {
            status.error("Bone \"%s\" has an invalid floating point value.", nameText());
            break;
        }
    }
    return bad;
}

// ----------------------------------------------------------------------------------------
// Node lines read

namespace {

// A number covering the whole word as strtod reads it (infinite and not-a-number forms
// included), in the "C" locale. A plain decimal word is converted in place; others (a
// hexadecimal form, the inf and nan words) by the "C" locale's strtod.
bool parseWholeNumber(std::string_view word, double& value)
{
    // An empty word is refused here because the code below reads the first character
    // unconditionally.
    if (word.empty())
        return false;
    const char* const first = word.data();
    const char* const last = first + word.size();
    const char* p = first;
    if (*p == '+' || *p == '-')
        ++p;
    // Digits on both sides of the point are counted together, so "5." and ".5" are plain numbers
    // while a lone "." is not.
    int digits = 0;
    for (; p != last && ZtIsDigitByte(*p); ++p)
        ++digits;
    if (p != last && *p == '.')
        for (++p; p != last && ZtIsDigitByte(*p); ++p)
            ++digits;
    // An exponent needs at least one digit of its own. "1.5e" is therefore not plain and goes to
    // strtod, which stops before the "e", so the word is refused as a whole.
    bool plain = digits > 0;
    if (plain && p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != last && (*p == '+' || *p == '-'))
            ++p;
        const char* const exponent = p;
        while (p != last && ZtIsDigitByte(*p))
            ++p;
        plain = p != exponent;
    }
    if (plain && p == last) {
        value = ZtDecimalValue(first, last);
        return true;
    }
    // The copy supplies the terminating zero strtod needs, since the view may end in the middle of
    // a line. The value is overwritten even when the result is false, so callers must test the
    // result first.
    const std::string text(word);
    char* end = nullptr;
    value = ZtClassicStrtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// A double quote inside a bare word that no backslash escapes.
bool hasBareQuote(std::string_view word)
{
    for (size_t i = 0; i < word.size(); ++i)
        if (word[i] == '"' && (i == 0 || word[i - 1] != '\\'))
            return true;
    return false;
}

// From s[pos] == '"': the position after the closing quote, a backslash taking the next
// character; npos without one. raw (when given) gets the text between the quotes.
size_t scanQuoted(std::string_view s, size_t pos, std::string* raw)
{
    // The text is kept as written, backslashes included; undoing the escapes is left to the
    // caller.
    if (raw)
        raw->clear();
    for (size_t i = pos + 1; i < s.size(); ++i) {
        if (s[i] == '"')
            return i + 1;
        // A backslash and the character after it are taken as a pair, so an escaped quote does not
        // end the text. For "a\"b" from position 0, the steps are at 1, 2 (two characters) and 4,
        // the quote at 5 ends it, and the result is 6. A backslash at the very end has no partner
        // and is taken alone.
        const size_t taken = s[i] == '\\' && i + 1 < s.size() ? 2 : 1;
        if (raw)
            raw->append(s.data() + i, taken);
        i += taken - 1;
    }
    return std::string_view::npos;
}

// The number of values a node line read by position holds, counted as parseByPosition
// splits them, so that the values get their storage at once.
size_t countByPosition(std::string_view s)
{
    // Follows the same rules for blanks, '#' and quotes as the parser. The result only sizes the
    // storage, and an unclosed quoted text is counted although parsing will fail on it.
    size_t count = 0;
    size_t pos = 0;
    while (true) {
        while (pos < s.size() && ZtIsSpaceByte(s[pos]))
            ++pos;
        if (pos >= s.size() || s[pos] == '#')
            return count;
        ++count;
        if (s[pos] == '"') {
            pos = scanQuoted(s, pos, nullptr);
            if (pos == std::string_view::npos)
                return count;
        } else {
            while (pos < s.size() && !ZtIsSpaceByte(s[pos]))
                ++pos;
        }
    }
}

// Equal to the word ignoring case, as ZtStr::compareNoCase compares.
bool equalsNoCase(std::string_view word, const char* other)
{
    const size_t n = std::strlen(other);
    if (word.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != std::toupper(static_cast<unsigned char>(other[i])))
            return false;
    return true;
}

// The end of a channel name starting at pos (an identifier, further identifiers joined
// by '.' or ':'); npos after the message for a joining character with no identifier.
size_t channelNameEnd(std::string_view s, size_t pos)
{
    // The caller has already checked the first character. For "a.b:c=1" the loop passes both
    // joining characters and returns the position of '='.
    const size_t nameStart = pos;
    while (true) {
        while (pos < s.size() && ZtIsLocaleNameChar(s[pos]))
            ++pos;
        if (pos < s.size() && (s[pos] == '.' || s[pos] == ':')) {
            if (pos + 1 >= s.size() || !ZtIsLocaleNameStart(s[pos + 1])) {
                // The message should show the whole faulty name, so the end is searched up to the
                // next blank or '='; for "a.=1" it shows "a.".
                size_t end = pos + 1;
                while (end < s.size() && !ZtIsSpaceByte(s[end]) && s[end] != '=')
                    ++end;
                ZtGlobalStatus().error("Invalid channel name \"%s\".",
                                       std::string(s.substr(nameStart, end - nameStart)).c_str());
                return std::string_view::npos;
            }
            ++pos;
            continue;
        }
        return pos;
    }
}

// The channel name for a value: the one of the previous line of this node where it is the
// same, so that lines share their names.
ZaOptionalText sharedChannel(std::string_view channel, const ZaAMCPreviousChannels* previous, size_t index)
{
    // Looks only at the same position in the previous line, first in its group and otherwise in
    // the list of names. Lines with their channels in the same order thus share every name, and
    // others still parse correctly with blocks of their own.
    const ZaOptionalText* earlier = nullptr;
    if (previous && previous->group && index < previous->group->values.size())
        earlier = &previous->group->values[index].channel.get();
    else if (previous && previous->names && index < previous->count)
        earlier = &previous->names[index];
    // The comparison heeds case, so a name written differently from the line before keeps its own
    // spelling. Returning the earlier object shares its block through the count.
    if (earlier && earlier->isSet() && earlier->text() == channel)
        return *earlier;
    return ZaOptionalText(channel.data(), channel.size());
}

// One value of a by-channel line at pos (after "=" and its blanks) into value; the
// position after it, npos after the messages.
size_t channelValue(std::string_view s, size_t pos, std::string_view channel, ZaAMCChannelValue& value)
{
    ZtStatusChain& status = ZtGlobalStatus();
    if (s[pos] == '"') {
        std::string raw;
        const size_t after = scanQuoted(s, pos, &raw);
        if (after == std::string_view::npos) {
            status.error("No closing '%c' found.", '"');
            status.error("Unable to read value for \"%s\".", std::string(channel).c_str());
            return after;
        }
        // Undoes what ZaAMCEscapeText() does when a line is written by channel, so the value holds
        // the plain text.
        raw = ZaAMCReplaceAll(raw, "\\\"", "\"");
        raw = ZaAMCReplaceAll(raw, "\\\\", "\\");
        value.type = ZaAMCChannelValue::Quoted;
        value.setText(raw.c_str());
        // Parsing goes on right after the closing quote, so the next channel name may follow
        // without a blank.
        return after;
    }
    size_t end = pos;
    while (end < s.size() && !ZtIsSpaceByte(s[end]))
        ++end;
    const std::string_view word = s.substr(pos, end - pos);
    double number = 0.0;
    // Only finite numbers become numbers. Words such as "inf" and "nan" are kept as words here,
    // whereas the by-position parser reports them as errors.
    if (parseWholeNumber(word, number) && std::isfinite(number)) {
        value.type = ZaAMCChannelValue::Double;
        value.number = number;
    } else {
        if (hasBareQuote(word)) {
            status.error("Unexpected '\"' encountered.");
            return std::string_view::npos;
        }
        value.type = ZaAMCChannelValue::Word;
        value.setText(std::string(word).c_str());
    }
    return end;
}

// The channel names of the values read so far on a line, for the check that none is given
// twice ignoring case: the values' positions in an open-addressed table, each beside the 32-bit
// hash of its name that also places it, so that neither a probe nor a growth reads a value's
// name unless the hashes agree.
class ChannelNameSet
{
public:
    explicit ChannelNameSet(const ZaAMCValueList& values) : values_(values) {}

    // The hash of a name, the same for every case of its letters.
    static uint32_t hashOf(std::string_view name)
    {
        // Letters are folded with toupper just as in equalsNoCase(); two names that are equal
        // ignoring case must hash alike, or contains() would miss the duplicate. Only the upper
        // half of the 64 bits is kept.
        uint64_t h = 14695981039346656037ull;
        for (char c : name) {
            h ^= static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
            h *= 1099511628211ull;
        }
        return static_cast<uint32_t>(h >> 32);
    }

    // True when a value already read has the name (of that hash), ignoring case.
    bool contains(std::string_view name, uint32_t hash) const
    {
        if (slots_.empty())
            return false;
        const size_t mask = slots_.size() - 1;
        // Linear probing that ends at the first empty slot. There always is one, because add()
        // keeps the table at most half full.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint64_t slot = slots_[i];
            if (slot == 0)
                return false;
            // The upper half of a slot is the hash and the lower half the position plus one, so
            // the name is compared only when the hashes match, and one is subtracted to reach the
            // value.
            if ((slot >> 32) == hash &&
                equalsNoCase(name, values_[static_cast<uint32_t>(slot) - 1].channel.text()))
                return true;
        }
    }
    // Adds the name of the value at index, of that hash.
    void add(size_t index, uint32_t hash)
    {
        // Grows before the table would be more than half full: the ninth name makes 18 against 16
        // slots, so the size goes to 32. Sizes stay powers of two, which the masks depend on.
        if ((count_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        // The position is stored plus one so that a slot in use is never 0, even for the first
        // value with a hash of 0.
        place(uint64_t(hash) << 32 | static_cast<uint32_t>(index + 1));
        ++count_;
    }

private:
    static bool equalsNoCase(std::string_view a, const std::string& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    }
    void place(uint64_t slot)
    {
        const size_t mask = slots_.size() - 1;
        // Starts from the same hash bits as contains(), otherwise a stored name would not be found
        // again.
        size_t i = (slot >> 32) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
    void rehash(size_t size)
    {
        std::vector<uint64_t> old;
        old.swap(slots_);
        slots_.assign(size, 0);
        // The mask changes with the size, so every slot has to be placed anew. The stored hash is
        // enough for that, and no name is read.
        for (uint64_t slot : old)
            if (slot != 0)
                place(slot);
    }

    const ZaAMCValueList& values_;
    std::vector<uint64_t> slots_;   // the name's hash, then value position + 1; 0 for an empty slot
    size_t count_ = 0;
};

// Each turn of the loop reads one name, '=' and value. An empty line is valid and gives no values.
// After an error the values read before it remain in the group, so callers must go by the result.
bool parseByChannel(std::string_view s, ZaAMCDOFGroup& group, const ZaAMCPreviousChannels* previous)
{
    ZtStatusChain& status = ZtGlobalStatus();
    group.values.clear();
    group.omittedValues = 0;
    // Refers to the group's own list and stores positions rather than addresses, so it stays
    // correct when the list grows and its values move.
    ChannelNameSet seen(group.values);
    size_t pos = 0;
    while (true) {
        while (pos < s.size() && ZtIsSpaceByte(s[pos]))
            ++pos;
        if (pos >= s.size())
            return true;
        if (!ZtIsLocaleNameStart(s[pos])) {
            status.error("Invalid identifier.");
            return false;
        }
        const size_t nameStart = pos;
        pos = channelNameEnd(s, pos);
        if (pos == std::string_view::npos)
            return false;
        const std::string_view channelText = s.substr(nameStart, pos - nameStart);
        const uint32_t hash = ChannelNameSet::hashOf(channelText);
        if (seen.contains(channelText, hash)) {
            status.error("Channel name \"%s\" used more than once.", std::string(channelText).c_str());
            return false;
        }
        // Only blanks and tabs may stand around '=', so "TX = 1" and "TX=1" read the same.
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        if (pos >= s.size() || s[pos] != '=') {
            status.error("'%s' expected.", "=");
            return false;
        }
        ++pos;
        while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
            ++pos;
        // This check also guarantees channelValue() a character to look at, which it reads without
        // testing the position.
        if (pos >= s.size() || ZtIsSpaceByte(s[pos])) {
            status.error("No value given for \"%s\".", std::string(channelText).c_str());
            return false;
        }
        ZaAMCChannelValue value;
        // The current size is the position this value will get, and so the position to compare
        // with in the previous line.
        value.channel = sharedChannel(channelText, previous, group.values.size());
        pos = channelValue(s, pos, channelText, value);
        if (pos == std::string_view::npos)
            return false;
        group.values.push_back(std::move(value));
        // Added only after the value is in the list, since the set looks names up there.
        seen.add(group.values.size() - 1, hash);
    }
}

// One word of a by-position line into value; false after the message.
bool positionWord(std::string_view word, ZaAMCChannelValue& value)
{
    ZtStatusChain& status = ZtGlobalStatus();
    if (hasBareQuote(word)) {
        status.error("Unexpected '\"' encountered.");
        return false;
    }
    double number = 0.0;
    // Matched ignoring case and before any other reading, so the word sets the flag and leaves
    // type and number at their defaults.
    if (equalsNoCase(word, "unknown")) {
        value.unknown = true;
    } else if (parseWholeNumber(word, number)) {
        // A word that reads as a number but is not finite makes the line fail, instead of being
        // kept as a word.
        if (std::isnan(number)) {
            status.error("Invalid floating point value (nan).");
            return false;
        }
        if (std::isinf(number)) {
            status.error("Invalid floating point value (inf).");
            return false;
        }
        value.type = ZaAMCChannelValue::Double;
        value.number = number;
    } else {
        value.type = ZaAMCChannelValue::Word;
        value.setText(std::string(word).c_str());
    }
    return true;
}

// Reads all values of the line but stores only the first keptValues; the rest are still checked
// for errors and counted. With five values and keptValues of 3, three are stored and omittedValues
// is 2. A negative limit stores none.
bool parseByPosition(std::string_view s, ZaAMCDOFGroup& group, int keptValues)
{
    group.values.clear();
    group.omittedValues = 0;
    const size_t kept = keptValues < 0 ? 0 : static_cast<size_t>(keptValues);
    // Limited by the number kept, so a long line does not reserve storage for values that will
    // only be counted.
    group.values.reserve(std::min(countByPosition(s), kept));
    size_t pos = 0;
    while (true) {
        while (pos < s.size() && ZtIsSpaceByte(s[pos]))
            ++pos;
        // A comment starts only where a value could start; a '#' inside a word, as in "a#b",
        // belongs to that word.
        if (pos >= s.size() || s[pos] == '#')
            return true;
        ZaAMCChannelValue value;
        if (s[pos] == '"') {
            std::string raw;
            const size_t after = scanQuoted(s, pos, &raw);
            if (after == std::string_view::npos) {
                ZtGlobalStatus().error("Expected ending double quote for string value.");
                return false;
            }
            value.type = ZaAMCChannelValue::Quoted;
            value.setText(raw.c_str());
            pos = after;
        } else {
            size_t end = pos;
            while (end < s.size() && !ZtIsSpaceByte(s[end]))
                ++end;
            const std::string_view word = s.substr(pos, end - pos);
            pos = end;
            if (!positionWord(word, value))
                return false;
        }
        // The count stops at INT_MAX instead of overflowing.
        if (group.values.size() < kept)
            group.values.push_back(std::move(value));
        else if (group.omittedValues < INT_MAX)
            ++group.omittedValues;
    }
}

// The text of a node line: by channel cut at its first '#' (without the white space
// before it).
bool parseNodeText(std::string_view text, bool byChannel, ZaAMCDOFGroup& group, int keptValues,
                   const ZaAMCPreviousChannels* previous)
{
    // Taken before parsing starts, since it is what decides the result; the parsers' own return
    // values are not used.
    ZtStatusMark mark;
    if (byChannel) {
        const size_t hash = text.find('#');
        if (hash != std::string_view::npos) {
            text = text.substr(0, hash);
            while (!text.empty() && ZtIsLocaleSpace(text.back()))
                text.remove_suffix(1);
        }
        parseByChannel(text, group, previous);
    } else {
        parseByPosition(text, group, keptValues);
    }
    return !mark.failed();
}

// A joined node line as read: trailing white space removed, then cut at a zero byte (the
// line is a text).
std::string_view nodeLineText(std::string_view text)
{
    // Runs after continued lines are joined, so it also removes the blank that writeGroup() puts
    // after a final backslash.
    while (!text.empty() && ZtIsSpaceByte(text.back()))
        text.remove_suffix(1);
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    return text;
}

}  // namespace

// For a text already at hand whose layout the caller knows. A null line is treated as an empty
// one, and there is no previous line to share names with.
bool ZaAMCParseNodeValues(const ZtStr& line, bool byChannel, ZaAMCDOFGroup& group, int keptValues)
{
    const std::string_view text = line.isNull() ? std::string_view() : std::string_view(line.chars());
    return parseNodeText(text, byChannel, group, keptValues, nullptr);
}

// Takes the characters from first up to but not including last. The header decides the layout, and
// previous lets channel names be shared with the line before.
bool ZaAMCParseNodeLine(const char* first, const char* last, const ZaAMCHeader& header, ZaAMCDOFGroup& group,
                        int keptValues, const ZaAMCPreviousChannels& previous)
{
    return parseNodeText(nodeLineText(std::string_view(first, static_cast<size_t>(last - first))),
                         ZaAMCReadsByChannel(header.version, header.dataMode), group, keptValues, &previous);
}

// Reads one logical line, which may span several physical ones. At the end of the stream with
// nothing left to read it parses an empty text, so callers must check for the end themselves.
bool ZaAMCReadNodeLine(std::istream& in, const ZaAMCHeader& header, ZaAMCDOFGroup& group, int keptValues)
{
    std::string joined;
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        any = true;
        // The carriage return goes first, because with CR LF line ends it would hide a backslash
        // before it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool continued = !line.empty() && line.back() == '\\';
        if (continued)
            line.pop_back();
        // The pieces are joined with nothing between them, so "1 2\" followed by "3" reads as "1
        // 23". The swap saves a copy in the usual case of a single line.
        if (joined.empty())
            joined.swap(line);
        else
            joined += line;
        if (!continued)
            break;
    }
    // Nothing read without reaching the end means that the stream itself failed or was already in
    // a failed state.
    if (!any && !in.eof()) {
        ZtGlobalStatus().error("Unable to read values for root/bone.");
        return false;
    }
    // A getline that finds nothing sets the fail bit along with the end bit. Only the end bit is
    // kept, so callers see an ended stream and not a failed one.
    if (in.eof())
        in.clear(std::ios::eofbit);
    return parseNodeText(nodeLineText(joined), ZaAMCReadsByChannel(header.version, header.dataMode), group,
                         keptValues, nullptr);
}

// ----------------------------------------------------------------------------------------
// Timecodes

static std::string fractionText(float fraction)
{
    char buffer[ZtFixedTextRoom + 5];
    buffer[ZtFixedText(static_cast<double>(fraction), 4, buffer)] = '\0';
    // Drops the digits before the point, so that the rest can be appended directly to the frame
    // number.
    const char* point = std::strchr(buffer, '.');
    return point ? std::string(point) : std::string();
}

void ZaAMCSampleTimecode::toString(ZtStr& out) const
{
    std::string text;
    if (unset) {
        text = semicolon ? "--:--:--;--" : "--:--:--:--";
    } else {
        ZtTimecode tc;
        ZtUnpackTimecode(timecode, tc);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d%c%02d", tc.hour, tc.minute, tc.second,
                      semicolon ? ';' : ':', tc.frame);
        text = buffer;
    }
    // A fraction of -1 means none was given, so only values above zero add text; a fraction of
    // exactly 0 is not shown.
    if (fraction > 0.0f)
        text += fractionText(fraction);
    out = text.c_str();
}

void ZaAMCSampleTimecode::printOn(std::ostream& out) const
{
    ZtStr text;
    toString(text);
    text.printOn(out);
}

namespace {

// "--" gives -1; otherwise a whole decimal integer.
bool timecodePart(const std::string& text, int& value)
{
    if (text == "--") {
        value = -1;
        return true;
    }
    // At most nine digits are accepted after an optional sign, so atoi stays within int: the
    // largest is 999999999.
    if (text.empty())
        return false;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i >= text.size() || text.size() - i > 9)
        return false;
    for (size_t j = i; j < text.size(); ++j)
        if (!ZtIsDigitByte(static_cast<unsigned char>(text[j])))
            return false;
    value = std::atoi(text.c_str());
    return true;
}

}  // namespace

// Reads one word and stores it in this object, whose members are set only on success. The flag
// adjusted is set to true when the frame number had to be lowered but is not cleared, so the
// caller must start it at false.
bool ZaAMCSampleTimecode::read(std::istream& in, const ZaAMCTimecodeSpec& stream, bool& adjusted,
                               ZtStatusChain& status)
{
    std::string word;
    if (!(in >> word)) {
        status.error("Unable to read timecode.");
        return false;
    }
    auto invalid = [&]() {
        ZtGlobalStatus().error("Invalid value \"%s\" for timecode.", word.c_str());
        return false;
    };
    const float rate = stream.rateUnknown ? -1.0f : stream.rate;

    size_t first = word.find(':');
    if (first == std::string::npos)
        return invalid();
    size_t second = word.find(':', first + 1);
    if (second == std::string::npos)
        return invalid();
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    if (!timecodePart(word.substr(0, first), hours) ||
        !timecodePart(word.substr(first + 1, second - first - 1), minutes))
        return invalid();
    // For "01:02:03;04.5" the rest is "03;04.5", the seconds are "03" and the frame text is
    // "04.5". The last separator may be ':' or ';', and a ';' is remembered so that toString() can
    // write it back.
    const std::string rest = word.substr(second + 1);
    const bool semi = rest.find(';') != std::string::npos;
    const size_t third = rest.find_first_of(":;");
    if (third == std::string::npos)
        return invalid();
    if (!timecodePart(rest.substr(0, third), seconds))
        return invalid();
    std::string framesText = rest.substr(third + 1);
    bool hasFraction = false;
    float fractionValue = -1.0f;
    const size_t point = framesText.find('.');
    if (point != std::string::npos) {
        // The digits after the point are parsed as a number of their own: ".5" becomes "0.5", and
        // a point with nothing after it gives 0.
        const std::string digits = "0." + framesText.substr(point + 1);
        framesText = framesText.substr(0, point);
        double f = 0.0;
        if (!parseWholeNumber(digits, f) || !std::isfinite(f))
            return invalid();
        float ff = static_cast<float>(f);
        // Digits such as .99999999 round up to 1 as a float. They are moved to the largest float
        // below 1 so that the fraction does not turn into a whole frame.
        if (ff == 1.0f)
            ff = std::nextafter(1.0f, 0.0f);
        // Still needed after the step above, because an exponent can follow the digits: "5e3"
        // would give 500.
        if (!(ff >= 0.0f && ff < 1.0f))
            return invalid();
        hasFraction = true;
        fractionValue = ff;
    }
    // Three "--" parts make an unset timecode, which cannot have a fraction. The separator is kept
    // so that the dashes are written back in the same form.
    if (hours == -1 && minutes == -1 && seconds == -1) {
        if (hasFraction)
            return invalid();
        unset = true;
        timecode = 0;
        fraction = -1.0f;
        semicolon = semi;
        return true;
    }
    if (!timecodePart(framesText, frames))
        return invalid();
    // A rate that a packed timecode cannot carry is refused before it is made an int.
    const float roundedRate = rate == -1.0f ? 30.0f : std::floor(rate + 0.5f);
    // Written as a negated range so that a rate that is not a number fails as well, since every
    // comparison with it is false.
    if (!(roundedRate >= 1.0f && roundedRate < 158.0f))
        return invalid();
    const int wholeRate = static_cast<int>(roundedRate);
    ZtTimecode tc(hours, minutes, seconds, frames, wholeRate);
    // The frame number alone may be corrected: at a rate of 25, frame 30 becomes 24 and adjusted
    // is set. If the timecode is still invalid, another part is at fault and the word is refused.
    if (!tc.isValid()) {
        tc.frame = wholeRate - 1;
        if (!tc.isValid())
            return invalid();
        adjusted = true;
    }
    int packed = 0;
    tc.pack(packed);
    unset = false;
    timecode = packed;
    fraction = hasFraction ? fractionValue : -1.0f;
    semicolon = semi;
    return true;
}

// Writes the name, the rate and the bodies on one line. The blanks are written even for a null
// name or body, so the fields keep their places. The drop-frame mark follows the rate directly:
// "df", "--" when unknown, or nothing.
void ZaAMCTimecodeSpec::printOn(std::ostream& out) const
{
    if (!name.isNull())
        name.printOn(out);
    out << ' ';
    if (rateUnknown) {
        out << "unknown";
    } else {
        char buffer[ZtFixedTextRoom + 4];
        buffer[ZtFixedText(static_cast<double>(rate), 3, buffer)] = '\0';
        out << buffer << (dropFrameUnknown ? "--" : dropFrame ? "df" : "");
    }
    for (const ZtStr& body : bodies) {
        out << ' ';
        if (!body.isNull())
            body.printOn(out);
    }
}

// ----------------------------------------------------------------------------------------
// Small text helpers

void ZaAMCReadQuotedString(std::istream& in, ZtStr& out)
{
    in >> std::ws;
    // The character is only looked at, so when it is no quote it stays in the stream and out is
    // left unchanged.
    if (in.peek() != '"') {
        ZtGlobalStatus().error("Expected beginning double quote for string value.");
        return;
    }
    std::string raw;
    raw += static_cast<char>(in.get());
    int c;
    bool escaped = false;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
        raw += static_cast<char>(c);
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // text. Quotes and backslashes all stay in the result; ZaAMCStripQuotes() removes the
        // outer pair.
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            out = raw.c_str();
            return;
        }
    }
    ZtGlobalStatus().error("Expected ending double quote for string value.");
    // The unfinished text is still handed over, beginning with its opening quote, so callers have
    // to look at the status.
    out = raw.c_str();
}

// Removes the first and last characters without checking that they are quotes, and leaves escapes
// alone. Anything shorter than two characters gives an empty text.
ZtStr ZaAMCStripQuotes(const ZtStr& raw)
{
    if (raw.isNull() || raw.length() < 2)
        return ZtStr("");
    return raw.substring(1, raw.length() - 2);
}

bool ZaAMCIsSampleNumber(const ZtStr& word, int* number)
{
    if (word.isNull())
        return false;
    const char* s = word.chars();
    return ZaAMCIsSampleNumber(s, s + std::strlen(s), number);
}

// Trailing white space is removed only when a '#' was found; a text without one comes back
// unchanged, and a null one stays null.
ZtStr ZaAMCStripComment(const ZtStr& text)
{
    if (text.isNull())
        return text;
    int position = 0;
    if (!text.find('#', &position))
        return text;
    ZtStr out = text.substring(0, position);
    out.stripTrailingSpace();
    return out;
}

// Works from left to right on its own copy of s. The text from must not be empty, since an empty
// text is found at every position.
std::string ZaAMCReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Skips the text just inserted. Otherwise replacing one backslash by two would find its
        // own result again and never end.
        pos += to.size();
    }
    return s;
}
