// The small parts of a motion-capture sample file: optional texts, channel values, the
// values of one node in one sample, sample timecodes and timecode stream entries, with
// their text forms as read and written.
//
// Readers report to the global status chain (or the chain they are given) and stop at
// their first error; callers judge each step by the newest message of the chain.
#ifndef ZAAMCVALUES_H
#define ZAAMCVALUES_H

#include <climits>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "ZtCharClass.h"
#include "ZtRecordPool.h"
#include "ZtStr.h"

class ZtStatusChain;
class ZtTextBlock;
class ZaAMCHeader;

// A text with an unset state distinct from the empty text. A new one is unset. Copies
// share one block of text (one thread), so a name copied into many places is held once.
class ZaOptionalText
{
public:
    ZaOptionalText() : rep_(nullptr) {}
    explicit ZaOptionalText(const ZtStr& s) : rep_(nullptr) { *this = s; }
    explicit ZaOptionalText(const std::string& s) : rep_(newRep(s.data(), s.size())) {}
    // Set, to the n bytes at text.
    ZaOptionalText(const char* text, size_t n) : rep_(newRep(text, n)) {}
    ZaOptionalText(const ZaOptionalText& o) : rep_(o.rep_) { hold(); }
    ZaOptionalText(ZaOptionalText&& o) noexcept : rep_(o.rep_) { o.rep_ = nullptr; }
    ~ZaOptionalText() { release(); }
    ZaOptionalText& operator=(const ZaOptionalText& o);
    ZaOptionalText& operator=(ZaOptionalText&& o) noexcept;

    void reset();
    ZaOptionalText& operator=(const ZtStr& s);   // a null string unsets
    ZaOptionalText& operator=(const std::string& s) { return assign(s.data(), s.size()); }
    ZaOptionalText& assign(const char* text, size_t n);

    bool isSet() const { return rep_ != nullptr; }
    const std::string& text() const { return rep_ ? rep_->text : emptyText(); }
    // The text as a string; null when unset.
    ZtStr str() const { return rep_ ? ZtStr(rep_->text.c_str()) : ZtStr(); }

    bool operator==(const ZaOptionalText& o) const
    {
        return rep_ == o.rep_ || (rep_ && o.rep_ && rep_->text == o.rep_->text);
    }
    bool operator!=(const ZaOptionalText& o) const { return !(*this == o); }
    // Unset before every set text; set texts by bytes.
    bool operator<(const ZaOptionalText& o) const;

private:
    struct Rep
    {
        size_t refs;
        std::string text;
    };
    static Rep* newRep(const char* text, size_t n);
    static const std::string& emptyText();
    void hold()
    {
        if (rep_)
            ++rep_->refs;
    }
    void release();

    friend class ZaAMCChannelName;   // keeps a tagged block in rep_ (see there)
    Rep* rep_;
};

class ZaAMCChannelValue;
// What a channel value holds besides its number when it has a text: the channel name and
// the text together.
struct ZaAMCValueExtra
{
    ZaOptionalText channel;
    ZtStr text;
};

// The channel name of a channel value, used as a ZaOptionalText. A value without a text
// holds its name's shared block itself; one with a text keeps name and text in an extra
// block, which the value copies and frees.
class ZaAMCChannelName
{
public:
    ZaAMCChannelName() {}
    ZaAMCChannelName(const ZaAMCChannelName&) = delete;
    ~ZaAMCChannelName() { dropExtra(); }

    const ZaOptionalText& get() const
    {
        const ZaAMCValueExtra* extra = extraBlock();
        return extra ? extra->channel : held_;
    }
    operator const ZaOptionalText&() const { return get(); }
    bool isSet() const { return get().isSet(); }
    const std::string& text() const { return get().text(); }
    ZtStr str() const { return get().str(); }
    bool operator==(const ZaAMCChannelName& o) const { return get() == o.get(); }
    bool operator!=(const ZaAMCChannelName& o) const { return !(*this == o); }

    ZaAMCChannelName& operator=(const ZaAMCChannelName& o) { return *this = o.get(); }
    ZaAMCChannelName& operator=(const ZaOptionalText& name);
    ZaAMCChannelName& operator=(ZaOptionalText&& name);
    ZaAMCChannelName& operator=(const std::string& name) { return *this = ZaOptionalText(name); }
    ZaAMCChannelName& operator=(const ZtStr& name) { return *this = ZaOptionalText(name); }

private:
    friend class ZaAMCChannelValue;
    // The extra block, when the value has a text: held_'s pointer with its low bit set.
    ZaAMCValueExtra* extraBlock() const
    {
        const uintptr_t bits = reinterpret_cast<uintptr_t>(held_.rep_);
        return bits & 1u ? reinterpret_cast<ZaAMCValueExtra*>(bits & ~static_cast<uintptr_t>(1u)) : nullptr;
    }
    // The extra block, made from the name held when there is none.
    ZaAMCValueExtra& extra();
    // Back to the name alone when the text is null.
    void dropEmptyExtra();
    // Frees the extra block (name and text with it); held_ is then unset.
    void dropExtra();
    // Takes o's contents (o is left unset); this one must hold nothing.
    void take(ZaAMCChannelName& o) noexcept
    {
        held_.rep_ = o.held_.rep_;
        o.held_.rep_ = nullptr;
    }
    void copyFrom(const ZaAMCChannelName& o);

    ZaOptionalText held_;   // the name, or the tagged extra block
};

// One value of a node line. Its fields take 24 bytes: a value without a channel name and
// a text allocates nothing.
class ZaAMCChannelValue
{
public:
    enum Type { Float = 0, Double = 1, Integer = 2, Boolean = 3, Quoted = 4, Word = 5 };

    ZaAMCChannelValue() : type(Double), unknown(false), number(0.0) {}
    ZaAMCChannelValue(const ZaAMCChannelValue& o);
    ZaAMCChannelValue(ZaAMCChannelValue&& o) noexcept;
    ZaAMCChannelValue& operator=(const ZaAMCChannelValue& o);
    ZaAMCChannelValue& operator=(ZaAMCChannelValue&& o) noexcept;
    ~ZaAMCChannelValue();

    // One value: "unknown" first; then by type (see the writer). A value that is not a
    // finite number in types 0 and 1 writes nothing and reports.
    void write(std::ostream& out, ZtStatusChain& status) const;
    void write(std::ostream& out) const;
    // As write, with a quoted text escaped (backslashes doubled, then quotes escaped).
    void writeEscaped(std::ostream& out, ZtStatusChain& status) const;
    // Type 0 or 1 holding an infinite number or not a number (type 0 tested as a float).
    bool isNotFinite() const;
    // Type 1, not unknown, without a text (a channel name or not).
    bool isNumberWithoutText() const { return type == Double && !unknown && !channel.extraBlock(); }
    // The text (types 4 and 5); null when there is none. It is kept in the channel name's
    // extra block, which a null text frees again.
    const ZtStr& text() const;
    void setText(const ZtStr& text);

    ZaAMCChannelName channel;   // set in by-channel data
    int type;
    bool unknown;
    // text(): types 4 and 5
    double number;              // types 0..3
};

// The values of a node line, each array without an allocation header of its own.
typedef std::vector<ZaAMCChannelValue, ZtRecordAllocator<ZaAMCChannelValue>> ZaAMCValueList;

// The values of one node in one sample. The name points into the document's node names.
class ZaAMCDOFGroup
{
public:
    ZaAMCDOFGroup() : name(nullptr) {}

    // The node name, a blank and the values (by channel only from version 2.1 in data
    // mode 1), without a line break.
    void write(std::ostream& out, const ZaAMCHeader& header, ZtStatusChain& status) const;
    // The same text into a block for a stream of the default format.
    void write(ZtTextBlock& text, const ZaAMCHeader& header, ZtStatusChain& status) const;
    // True when a value is not finite; reports into status (every value by channel,
    // else the first one).
    bool checkFiniteValues(const ZaAMCHeader& header, ZtStatusChain& status) const;
    // The name's text, "" when there is none.
    const char* nameText() const;
    // The values the node line held: those kept and those read past them.
    int valueCount() const { return static_cast<int>(values.size()) + omittedValues; }

    const ZaOptionalText* name;
    ZaAMCValueList values;
    int omittedValues = 0;   // values read but not kept (a node line read for a skeleton)
};

// True when a node line is read by channel: version 2.1 or later in data mode 1.
inline bool ZaAMCReadsByChannel(float version, int dataMode)
{
    return version >= 2.1f && dataMode == 1;
}

// The values of a node line (continuations already joined) into the group's values.
// Read by position, the values past the first keptValues are read (with their messages)
// and counted in omittedValues but not kept; read by channel, every value is kept.
// False after an error on the global chain; the values read before it stay.
bool ZaAMCParseNodeValues(const ZtStr& line, bool byChannel, ZaAMCDOFGroup& group,
                          int keptValues = INT_MAX);
// The channel names of the same node's line in an earlier sample, which the values of a
// line read by channel share where they are the same: that line's group, or an array of
// count names; neither when there is none.
struct ZaAMCPreviousChannels
{
    const ZaAMCDOFGroup* group = nullptr;
    const ZaOptionalText* names = nullptr;
    size_t count = 0;
};

// One physical node line [first, last) without its line break, read as ZaAMCReadNodeLine
// reads a line that is not continued, its channel names shared with previous's.
bool ZaAMCParseNodeLine(const char* first, const char* last, const ZaAMCHeader& header, ZaAMCDOFGroup& group,
                        int keptValues, const ZaAMCPreviousChannels& previous);
// Reads the rest of a node line from the stream, following '\' continuations, and parses
// it as ZaAMCParseNodeValues does. False after an error (its context message included).
bool ZaAMCReadNodeLine(std::istream& in, const ZaAMCHeader& header, ZaAMCDOFGroup& group,
                       int keptValues = INT_MAX);

// One timecode of a sample.
class ZaAMCSampleTimecode
{
public:
    ZaAMCSampleTimecode() : unset(true), timecode(0), fraction(-1.0f), semicolon(false) {}

    void toString(ZtStr& out) const;
    void printOn(std::ostream& out) const;
    // One word for a timecode stream of that entry; adjusted becomes true when the frames were lowered to
    // the last frame of the second. False after an error.
    bool read(std::istream& in, const class ZaAMCTimecodeSpec& stream, bool& adjusted,
              ZtStatusChain& status);

    bool unset;
    int timecode;     // packed
    float fraction;   // not above 0: none; -1 when not given
    bool semicolon;
};

// One timecode stream entry of an AMC header.
class ZaAMCTimecodeSpec
{
public:
    ZaAMCTimecodeSpec() : rateUnknown(true), rate(0.0f), dropFrameUnknown(true), dropFrame(false) {}

    // "name rate[df|--] bodies..." without indentation and line break.
    void printOn(std::ostream& out) const;

    ZtStr name;
    bool rateUnknown;
    float rate;
    bool dropFrameUnknown;
    bool dropFrame;
    std::vector<ZtStr> bodies;
};

// One quoted string, quotes and escapes kept. A quote after an even run of backslashes
// ends it. Errors to the global chain.
void ZaAMCReadQuotedString(std::istream& in, ZtStr& out);
// The text between the quotes of a raw quoted string ("" for two quotes alone).
ZtStr ZaAMCStripQuotes(const ZtStr& raw);
// s with every occurrence of from replaced by to, left to right, never rescanning a replacement.
std::string ZaAMCReplaceAll(std::string s, const std::string& from, const std::string& to);
// An optional '-' and at least one decimal digit, nothing else. The number (when number is
// not null) is held to INT_MIN + 1 .. INT_MAX.
inline bool ZaAMCIsSampleNumber(const char* first, const char* last, int* number)
{
    const bool negative = first != last && *first == '-';
    const char* p = first + (negative ? 1 : 0);
    if (p == last)
        return false;
    // Past 12 digits the value is beyond int either way.
    long long value = 0;
    bool beyond = false;
    for (; p != last; ++p) {
        if (!ZtIsDigitByte(static_cast<unsigned char>(*p)))
            return false;
        if (value > 100000000000LL)
            beyond = true;
        else
            value = value * 10 + (*p - '0');
    }
    if (!number)
        return true;
    if (negative)
        value = -value;
    if (beyond)
        *number = negative ? INT_MIN + 1 : INT_MAX;
    else
        *number = value > INT_MAX ? INT_MAX : value < INT_MIN + 1 ? INT_MIN + 1 : static_cast<int>(value);
    return true;
}
// The same test of a string up to its first zero byte; false for a null string.
bool ZaAMCIsSampleNumber(const ZtStr& word, int* number);
// The text before the first '#' with trailing white space removed.
ZtStr ZaAMCStripComment(const ZtStr& text);
// Backslashes doubled, then quotes escaped.
ZtStr ZaAMCEscapeText(const ZtStr& text);

#endif
