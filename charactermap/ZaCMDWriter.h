// The shared writing state of the character-map writers: one process-wide indentation
// string (two blanks per open block) and the line helpers every block writer uses.
//
// Every line a writer produces is the current indentation, the text and a line feed.
// Nothing here checks the stream: a failed write (or a null name, which sets the
// stream's bad state) is found by the saver after the whole document is written.
// Only one character map is written at a time.
#ifndef ZACMDWRITER_H
#define ZACMDWRITER_H

#include <stddef.h>
#include <string.h>

#include <iosfwd>

#include "ZaCMAxisMap.h"
#include "ZtArray.h"
#include "ZtStr.h"
#include "ZtTaggedBlockWriter.h"

// The indentation record: the string (empty at first) and a count of extra steps that
// the top-level writer adds at its start (0 in this system).
struct ZaCMDIndent
{
    ZaCMDIndent() : indent(""), count(0) {}

    ZtStr indent;
    int count;
};

// The record, created on first use and deleted at program exit.
ZaCMDIndent& cmdIndent();
// Two blanks more / the first two characters dropped.
void cmdIndentMore();
void cmdIndentLess();
// Deletes the record (the exit guard calls it; a later use creates a new one).
void releaseCmdIndent();

// The save check: while one lives, every text value the helpers below write (and every
// value a writer hands to cmdCheckValue) is judged by ZtLineCarriesValue; the first that
// would not read back unchanged is kept. One check at a time.
class ZaCMDValueCheck
{
public:
    ZaCMDValueCheck();
    ~ZaCMDValueCheck();
    ZaCMDValueCheck(const ZaCMDValueCheck&) = delete;
    ZaCMDValueCheck& operator=(const ZaCMDValueCheck&) = delete;

    bool failed() const { return failed_; }
    // The error "Unable to write the %s \"%s\" of %s: it would not read back unchanged."
    // for the first failed value (entry, value, owner); nothing when none failed.
    void report() const;
    // Keeps the failure unless an earlier one is kept.
    void fail(const char* what, const ZtStr& value);

private:
    bool failed_;
    ZtStr what_;
    ZtStr value_;
    ZtStr owner_;
};

// Names the owner of the values written while it lives, for the check's message: a pass,
// a body (in the enclosing owner's pass), or a section given as text ("the APPLY_TIMECODE
// section"). The names are referred to, not copied, and must outlive the owner.
class ZaCMDValueOwner
{
public:
    enum Kind { Pass, Body };
    explicit ZaCMDValueOwner(const char* text);
    ZaCMDValueOwner(Kind kind, const ZtStr& name);
    ~ZaCMDValueOwner();
    ZaCMDValueOwner(const ZaCMDValueOwner&) = delete;
    ZaCMDValueOwner& operator=(const ZaCMDValueOwner&) = delete;

    // 'pass "p"', 'body "b" in pass "p"', the text, or "the character map" without owner.
    static ZtStr innermostText();

private:
    const char* text_;
    const ZtStr* pass_;
    const ZtStr* body_;
    const ZaCMDValueOwner* outer_;
};

// True while a save check runs.
bool cmdCheckingValues();
// Judges the value (named by what in the message) at the place while a check runs.
void cmdCheckValue(const char* what, const ZtStr& value, ZtValuePlace place);
// Judges the raw text after "key: " as written (a line feed in it must follow a backslash,
// as in a quoted text); value is the text the message shows.
void cmdCheckWrittenText(const char* what, const ZtStr& value, const char* written);

// "YES" or "NO".
void writeYesNo(std::ostream& out, bool value);

// The writers below take their key's length beside it: the inline forms measure it where
// the key is written, so a literal key's length is known when compiled. cmdNullKey stands
// for a null key (which writes like a null piece of a ZaCMDLine).
const size_t cmdNullKey = static_cast<size_t>(-1);
inline size_t cmdKeyLength(const char* key)
{
    return key ? strlen(key) : cmdNullKey;
}

// The indentation, the text, a line feed.
void cmdWriteLineN(std::ostream& out, const char* text, size_t length);
inline void cmdWriteLine(std::ostream& out, const char* text)
{
    cmdWriteLineN(out, text, cmdKeyLength(text));
}
// The indentation, key, ": ", the value, a line feed. A line feed inside the value
// continues it on the next line (a backslash before it, as the entry reader joins lines),
// and a value ending in a backslash gets one blank, so that every value reads back
// unchanged. A null value writes nothing for itself and sets the stream's bad state.
void cmdWriteEntryN(std::ostream& out, const char* key, size_t keyLength, const ZtStr& value);
void cmdWriteEntryN(std::ostream& out, const char* key, size_t keyLength, int value);
// Widened to double in the stream's default format (six significant digits).
void cmdWriteEntryN(std::ostream& out, const char* key, size_t keyLength, float value);
inline void cmdWriteEntry(std::ostream& out, const char* key, const ZtStr& value)
{
    cmdWriteEntryN(out, key, cmdKeyLength(key), value);
}
inline void cmdWriteEntry(std::ostream& out, const char* key, int value)
{
    cmdWriteEntryN(out, key, cmdKeyLength(key), value);
}
inline void cmdWriteEntry(std::ostream& out, const char* key, float value)
{
    cmdWriteEntryN(out, key, cmdKeyLength(key), value);
}
// The value alone, widened to double, exactly as the stream's default format writes it.
void cmdWriteFloat(std::ostream& out, float value);
void cmdWriteYesNoEntryN(std::ostream& out, const char* key, size_t keyLength, bool value);
inline void cmdWriteYesNoEntry(std::ostream& out, const char* key, bool value)
{
    cmdWriteYesNoEntryN(out, key, cmdKeyLength(key), value);
}
// cmdWriteEntry of ZtStr(text): the characters up to the zero byte, continued and ended
// as there.
void cmdWriteTextEntryN(std::ostream& out, const char* key, size_t keyLength, const char* text);
inline void cmdWriteTextEntry(std::ostream& out, const char* key, const char* text)
{
    cmdWriteTextEntryN(out, key, cmdKeyLength(key), text);
}
// The indentation, key, ": ", the word up to its first zero byte, a line feed.
void cmdWriteWordEntryN(std::ostream& out, const char* key, size_t keyLength, const char* word);
inline void cmdWriteWordEntry(std::ostream& out, const char* key, const char* word)
{
    cmdWriteWordEntryN(out, key, cmdKeyLength(key), word);
}
// The indentation, name, " {", a line feed; then one step more.
void cmdOpenBlockN(std::ostream& out, const char* name, size_t length);
inline void cmdOpenBlock(std::ostream& out, const char* name)
{
    cmdOpenBlockN(out, name, cmdKeyLength(name));
}
// One step less; then the indentation, "}", a line feed.
void cmdCloseBlock(std::ostream& out);

// One entry of a block written at once: its key (keyLength characters) and either a
// word written as it is, up to its zero byte (cmdWriteWordEntry without the check unless
// checked is set; as cmdWriteLine of "key: word" without it), or, without a word, the
// number value (cmdWriteEntry).
struct ZaCMDBlockEntry
{
    const char* key;
    size_t keyLength;
    float value;
    const char* word = nullptr;
    bool checked = false;
};
// The block cmdOpenBlock(name), the count entries, cmdCloseBlock write, stored at once
// in the stream's buffer; false, with nothing written, when the lines must be written one
// by one (the stream's state, format or room, or the indentation, ask for the general
// way). The checked words are judged first, as cmdWriteWordEntry judges them, either way.
bool cmdPutBlock(std::ostream& out, const char* name, size_t nameLength, const ZaCMDBlockEntry* entries, int count);

// cmdWriteEntry of key and axisMapText(axisMap): the three axis names between blanks.
void cmdWriteAxisMapEntry(std::ostream& out, const char* key, const ZtArray<ZaCMAxisMap::Type_t>& axisMap);

// One line built and handed to the stream at once: the indentation, the pieces added, a
// line feed. While the stream is good, unbuffered in no way (no tied stream, not unit
// buffered) and its buffer has room, the line is built straight in the buffer's put area
// and taken by stepping the put position; otherwise in a buffer of its own and written
// with one ZtPutText. Nothing else may write to the stream between construction and
// write(). Use it where the stream has no field width (cmdPlainStream); a width pads the
// first piece of a line written piece by piece, which this does not do. A null piece ends
// the line as a stream insertion of it does: what came before is written, no line feed,
// and the stream goes bad.
class ZaCMDLine
{
public:
    explicit ZaCMDLine(std::ostream& out);   // starts with the indentation
    ~ZaCMDLine();
    ZaCMDLine(const ZaCMDLine&) = delete;
    ZaCMDLine& operator=(const ZaCMDLine&) = delete;

    ZaCMDLine& add(const char* text)   // up to its zero byte
    {
        if (!text)
            broken_ = true;
        return broken_ ? *this : add(text, strlen(text));
    }
    ZaCMDLine& add(const char* text, size_t length)
    {
        if (broken_)
            return *this;
        if (length > static_cast<size_t>(end_ - put_))
            grow(length);
        memcpy(put_, text, length);
        put_ += length;
        return *this;
    }
    ZaCMDLine& add(char c)
    {
        if (broken_)
            return *this;
        if (put_ == end_)
            grow(1);
        *put_++ = c;
        return *this;
    }
    // The text with every line feed replaced by the two characters of feed, then a
    // blank when the text ends in a backslash (so that it is not read as a
    // continuation).
    ZaCMDLine& addValue(const char* text, size_t length, const char feed[2]);
    // Adds the line feed and writes the line.
    void write();

private:
    void grow(size_t more);

    std::ostream& out_;
    std::streambuf* direct_;   // the buffer whose put area holds the line; null: in local_ or the heap
    char* start_;
    char* put_;
    char* end_;
    bool broken_;
    char local_[256];
};

// True when the stream pads nothing (field width 0).
bool cmdPlainStream(const std::ostream& out);

#endif
