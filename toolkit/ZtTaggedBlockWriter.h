// Writer of the tagged-block keyword text: each line begins with the current indentation
// (two blanks per block level) and ends with a line feed.
#ifndef ZTTAGGEDBLOCKWRITER_H
#define ZTTAGGEDBLOCKWRITER_H

#include <iosfwd>

#include "ZtStr.h"

class ZtPoint;

class ZtTaggedBlockWriter
{
public:
    // The stream is not owned; depth is the starting block level.
    explicit ZtTaggedBlockWriter(std::ostream& out, int depth = 0);

    std::ostream& stream() const { return out_; }
    int depth() const { return depth_; }
    const ZtStr& indentation() const { return indent_; }

    // One level deeper / back out (never above the starting level's left margin).
    void indent();
    void outdent();

    // tag, ": ", the value's non-empty lines joined by a backslash and a line feed.
    // A null value writes like an empty one.
    void writeEntry(const ZtStr& tag, const char* value);
    // tag, " {", the non-empty lines of text one level deeper, "}".
    void writeBlock(const ZtStr& tag, const ZtStr& text);
    // The opening line "tag {" and one level deeper; closeBlock writes "}" at the outer level.
    void openBlock(const ZtStr& tag);
    void closeBlock();
    // Each non-empty line on its own indented line; null or empty text writes nothing.
    void writeLines(const ZtStr& text);
    // The path, with a leading data directory written as a reference to its variable.
    void writePath(const ZtStr& tag, const ZtStr& path);
    // The timecode's text form, with or without its rate.
    void writeTimecode(const ZtStr& tag, const int& timecode, bool withRate);
    // tag, ": ", x, " ", y, " ", z in the stream's number format.
    void writePoint(const ZtStr& tag, const ZtPoint& point);
    // tag, ": ", "0x" when prefix is set, the number in lower-case hexadecimal.
    void writeHex(const ZtStr& tag, unsigned long number, bool prefix);
    // tag, ": ", the text quoted by ZtWriteQuoted.
    void writeQuoted(const ZtStr& tag, const char* text);

private:
    void startLine();

    std::ostream& out_;
    ZtStr indent_;
    int depth_;
};

// Where a written value stands in a block: after "tag: " on an entry line (line feeds
// continued by a backslash, a final backslash followed by a blank), alone on a list line
// (blanks around it trimmed), or as one word of a list split at blanks, tabs, line breaks.
enum class ZtValuePlace { EntryLine, ListLine, ListWord };

// True when the value, written at that place, reads back unchanged through the entry
// reader. A null or empty value reads back only as an entry line's empty value.
bool ZtLineCarriesValue(const ZtStr& value, ZtValuePlace place);
// The same for the length bytes at text (a null text only with length 0).
bool ZtLineCarriesValue(const char* text, size_t length, ZtValuePlace place);

// A double quote, the text with every backslash doubled and every double quote preceded
// by a backslash, a double quote; no line feed. A null text writes as the empty text.
void ZtWriteQuoted(std::ostream& out, const char* text);

#endif
