// The small parts of a motion-capture sample file: optional texts, channel values, the
// values of one node in one sample, sample timecodes and timecode stream entries, with
// their text forms as read and written.
//
// Readers report to the global status chain (or the chain they are given) and stop at
// their first error; callers judge each step by a status mark.
#ifndef ZAAMCVALUES_H
#define ZAAMCVALUES_H

#include <climits>
#include <iosfwd>
#include <string>
#include <vector>

#include "ZtStr.h"

class ZtStatusChain;
class ZaAMCHeader;

// A text with an unset state distinct from the empty text. A new one is unset.
class ZaOptionalText
{
public:
    ZaOptionalText() : set_(false) {}
    explicit ZaOptionalText(const ZtStr& s) : set_(false) { *this = s; }
    explicit ZaOptionalText(const std::string& s) : text_(s), set_(true) {}

    void reset() { text_.clear(); set_ = false; }
    ZaOptionalText& operator=(const ZtStr& s);   // a null string unsets
    ZaOptionalText& operator=(const std::string& s) { text_ = s; set_ = true; return *this; }

    bool isSet() const { return set_; }
    const std::string& text() const { return text_; }
    // The text as a string; null when unset.
    ZtStr str() const { return set_ ? ZtStr(text_.c_str()) : ZtStr(); }

    bool operator==(const ZaOptionalText& o) const { return set_ == o.set_ && text_ == o.text_; }
    bool operator!=(const ZaOptionalText& o) const { return !(*this == o); }
    // Unset before every set text; set texts by bytes.
    bool operator<(const ZaOptionalText& o) const;

private:
    std::string text_;
    bool set_;
};

// One value of a node line.
class ZaAMCChannelValue
{
public:
    enum Type { Float = 0, Double = 1, Integer = 2, Boolean = 3, Quoted = 4, Word = 5 };

    ZaAMCChannelValue() : type(Double), unknown(false), number(0.0) {}
    virtual ~ZaAMCChannelValue() {}

    // One value: "unknown" first; then by type (see the writer). A value that is not a
    // finite number in types 0 and 1 writes nothing and reports.
    void write(std::ostream& out, ZtStatusChain& status) const;
    void write(std::ostream& out) const;
    // As write, with a quoted text escaped (backslashes doubled, then quotes escaped).
    void writeEscaped(std::ostream& out, ZtStatusChain& status) const;
    // Type 0 or 1 holding an infinite number or not a number (type 0 tested as a float).
    bool isNotFinite() const;

    ZaOptionalText channel;   // set in by-channel data
    int type;
    bool unknown;
    ZtStr text;               // types 4 and 5
    double number;            // types 0..3
};

// The values of one node in one sample. The name points into the document's node names.
class ZaAMCDOFGroup
{
public:
    ZaAMCDOFGroup() : name(nullptr) {}

    // The node name, a blank and the values (by channel only from version 2.1 in data
    // mode 1), without a line break.
    void write(std::ostream& out, const ZaAMCHeader& header, ZtStatusChain& status) const;
    // True when a value is not finite; reports into status (every value by channel,
    // else the first one).
    bool checkFiniteValues(const ZaAMCHeader& header, ZtStatusChain& status) const;
    // The name's text, "" when there is none.
    const char* nameText() const;
    // The values the node line held: those kept and those read past them.
    int valueCount() const { return static_cast<int>(values.size()) + omittedValues; }

    const ZaOptionalText* name;
    std::vector<ZaAMCChannelValue> values;
    int omittedValues = 0;   // values read but not kept (a node line read for a skeleton)
};

// True when a node line is read by channel: version 2.1 or later in data mode 1.
bool ZaAMCReadsByChannel(float version, int dataMode);

// The values of a node line (continuations already joined) into the group's values.
// Read by position, the values past the first keptValues are read (with their messages)
// and counted in omittedValues but not kept; read by channel, every value is kept.
// False after an error on the global chain; the values read before it stay.
bool ZaAMCParseNodeValues(const ZtStr& line, bool byChannel, ZaAMCDOFGroup& group,
                          int keptValues = INT_MAX);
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
// An optional '-' and at least one decimal digit, nothing else.
bool ZaAMCIsSampleNumber(const ZtStr& word, int* number);
// The text before the first '#' with trailing white space removed.
ZtStr ZaAMCStripComment(const ZtStr& text);
// Backslashes doubled, then quotes escaped.
ZtStr ZaAMCEscapeText(const ZtStr& text);

#endif
